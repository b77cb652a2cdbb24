/*
 * Backs the one-off tools of the settings screen, which act at once on the database, the disk or a
 * remote service and report through a return value or an exception. The functions keep no state
 * between calls; each works from its arguments, except the cloud defaults, which read the
 * installation's configuration. For the waiter app the steps follow each other: the download
 * leaves a verified xampp.zip in the program's folder, the extraction unpacks that archive, and
 * only then is there a server to start. Database tools that need several statements to agree run
 * them in one transaction, so an exception inside leaves nothing half done.
 */
#include "settings_print/FerramentasConfiguracao.h"

#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "platform/ClienteLumerio.h"
#include "platform/Compactacao.h"
#include "settings_print/uConfiguracao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace settings_print {

using core::Params;

namespace {

// The web-server package is a few hundred megabytes at most.
constexpr qsizetype kLimitePacote = qsizetype(2) * 1024 * 1024 * 1024 - 1;

// Lower-case hexadecimal SHA-256 of the file, read from the device rather than loaded whole. A
// file that cannot be opened gives an empty string, which can never equal the 64-character digest
// the caller expects.
QString hashArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// The path of an archive entry inside the folder, or nothing when the name is absolute or leaves it.
std::optional<QString> destinoSeguro(const QDir &pasta, const QString &nome)
{
    // Backslashes become slashes first, so both separators are judged alike, and a colon is
    // refused because it could name a drive. With the folder at /app, "htdocs/a.php" gives
    // /app/htdocs/a.php, while "a/../../x" cleans to /x and is refused.
    QString n = nome;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':')))
        return std::nullopt;
    const QString base = QDir::cleanPath(pasta.absolutePath());
    const QString alvo = QDir::cleanPath(base + QLatin1Char('/') + n);
    // The slash after the base matters: without it /app2/x would pass as being inside /app. An
    // entry that resolves to the folder itself is refused too.
    if (alvo == base || !alvo.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return alvo;
}

} // namespace

// ---- keyboard map ----

int InsereTeclado(core::Connection &c, const QString &descricao)
{
    return c.exec(QStringLiteral("insert into teclados (descricao) values (:d) returning id"),
                  Params{{QStringLiteral("d"), descricao}})
        .field(0, 0)
        .asInt();
}

std::optional<ProdutoTecla> BuscaProdutoTecla(core::Connection &c, int codigo, int id_empresa)
{
    // The left join keeps a product that has no key. The join does not look at the keyboard, so a
    // product bound on several keyboards shows the binding with the lowest id.
    const core::Result r = c.exec(
        QStringLiteral("select m.mat_001, m.mat_003, trim(t.tecla) from materiais m "
                       "left join teclados_teclas t on t.parametro = m.mat_001 and trim(t.acao) = 'Produto' "
                       "where m.mat_001 = :cod and m.emp_001 = :emp and m.sit_001 in (3, 4) order by t.id limit 1"),
        Params{{QStringLiteral("cod"), codigo}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    return ProdutoTecla{r.field(0, 0).asInt(), r.field(0, 1).asString(), r.field(0, 2).asString()};
}

ResultadoGravaTecla GravaTecla(core::Connection &c, int teclado_id, const QString &tecla, const QString &acao, int parametro)
{
    ResultadoGravaTecla resultado = ResultadoGravaTecla::Gravada;
    // The lock, the check and the insert must share this transaction, because the advisory lock is
    // held until it ends. The lock is taken per keyboard id, so saves on different keyboards do
    // not wait for each other.
    c.transaction([&] {
        // Two terminals saving the same key at once: the second waits and then sees the first's row.
        c.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('teclados_teclas'), :t)"),
               Params{{QStringLiteral("t"), teclado_id}});
        // Both sides are trimmed, so a stored value padded with blanks still counts as the same
        // key. The parameter is not compared: a key already bound to 'Produto' with product 10 is
        // reported as bound when product 20 is tried.
        const bool existe = !c.exec(QStringLiteral("select 1 from teclados_teclas where trim(tecla) = :tecla "
                                                   "and teclado_id = :t and trim(acao) = :acao"),
                                    Params{{QStringLiteral("tecla"), tecla.trimmed()},
                                           {QStringLiteral("t"), teclado_id},
                                           {QStringLiteral("acao"), acao.trimmed()}})
                                 .isEmpty();
        if (existe) {
            resultado = ResultadoGravaTecla::JaConfigurada;
            // Leaves only the lambda; the function still goes on to return JaConfigurada.
            return;
        }
        c.exec(QStringLiteral("insert into teclados_teclas (teclado_id, acao, parametro, tecla) values (:t, :acao, :p, :tecla)"),
               Params{{QStringLiteral("t"), teclado_id},
                      {QStringLiteral("acao"), acao},
                      {QStringLiteral("p"), parametro},
                      {QStringLiteral("tecla"), tecla}});
    });
    return resultado;
}

// ---- waiter web application ----

bool GaranteConfigMobile(core::Connection &c)
{
    // The condition looks for a row of any id, so an existing configuration is never touched. If
    // two terminals pass that test together, the conflict clause makes the second insert nothing
    // and the function returns false there.
    return c.exec(QStringLiteral(
                      "insert into config_mobile (id, ordenacao_produtos, tipo_ordenacao, tipo_comanda, pagina_inicial, "
                      "permite_reimpressao, exibe_botao_adicionar_rodape, calcular_taxa_mesa, calcular_taxa_comanda, "
                      "cobrar_maior_valor_fracionado, exibe_imagem_cardapio, venda_escolha_sabores, habilita_etapa, "
                      "monitora_cozinha) "
                      "select 1, 'DESCRICAO', 'ASC', 2, 'MESAS', false, true, false, false, true, false, true, false, false "
                      "where not exists (select 1 from config_mobile) on conflict do nothing"))
               .rowsAffected()
        > 0;
}

QString EnderecoComandaMobile(const QString &ip)
{
    return QStringLiteral("http://") + ip + QStringLiteral("/comanda/");
}

QString TextoQRCodeComanda(const QString &endereco)
{
    return QStringLiteral("</ce><qrcode>") + endereco + QStringLiteral("</qrcode></corte_total>");
}

bool BaixaPacoteMobile(const PacoteMobile &p)
{
    // toHex() produces lower case, so the expected digest is brought to the same form. Requiring
    // 64 characters also keeps an empty expected value from matching the empty string hashArquivo
    // gives for an unreadable file.
    const QString esperado = p.sha256.trimmed().toLower();
    if (p.url.trimmed().isEmpty() || esperado.size() != 64)
        return false;
    const QString destino = QDir(p.pasta).filePath(QStringLiteral("xampp.zip"));
    // The download goes to a side name, so xampp.zip is not replaced by an incomplete or
    // unverified file. A leftover from an interrupted run is removed first.
    const QString parcial = destino + QStringLiteral(".baixando");
    QFile::remove(parcial);
    platform::HttpRequest req;
    req.url = p.url;
    req.tls = p.tls;
    req.followRedirects = true;
    const platform::HttpResponse r = platform::HttpClient().download(req, parcial);
    if (!r.ok() || hashArquivo(parcial) != esperado) {
        QFile::remove(parcial);
        return false;
    }
    // QFile::rename does not overwrite, so the earlier archive has to go first, and this happens
    // only once the new one has matched its digest.
    QFile::remove(destino);
    if (!QFile::rename(parcial, destino)) {
        QFile::remove(parcial);
        return false;
    }
    return true;
}

void ExtraiPacoteMobile(const QString &arquivoZip, const QString &pasta)
{
    QFile f(arquivoZip);
    if (!f.exists())
        throw ErroPacoteMobile(QStringLiteral("Não encontrei: ") + arquivoZip);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroPacoteMobile(QStringLiteral("Não foi possível ler ") + arquivoZip + QStringLiteral(": ") + f.errorString());
    // The whole archive and its unpacked members are held in memory, so the peak use is well above
    // the size of the ZIP file.
    const QList<platform::MembroArquivoZip> membros = platform::MembrosZip(f.readAll(), kLimitePacote);
    const QDir dir(pasta);
    // Filled in the same order as the members, so index i means the same entry in both lists. This
    // loop must finish before the writing loop starts, since a refused name may be the last one.
    QList<QString> destinos;
    for (const platform::MembroArquivoZip &m : membros) {
        const std::optional<QString> d = destinoSeguro(dir, m.nome);
        if (!d)
            throw ErroPacoteMobile(QStringLiteral("O pacote contém um caminho não permitido: ") + m.nome);
        destinos << *d;
    }
    for (int i = 0; i < membros.size(); ++i) {
        const platform::MembroArquivoZip &m = membros.at(i);
        if (m.pasta) {
            QDir().mkpath(destinos.at(i));
            continue;
        }
        // An archive need not list a folder before the files in it, so the parent is created for
        // every file.
        QDir().mkpath(QFileInfo(destinos.at(i)).absolutePath());
        // QSaveFile replaces the target only on commit, so a failed write leaves that file as it
        // was. Files written before the failure stay in place.
        QSaveFile out(destinos.at(i));
        if (!out.open(QIODevice::WriteOnly) || out.write(m.dados) != m.dados.size() || !out.commit())
            throw ErroPacoteMobile(QStringLiteral("Não foi possível gravar ") + destinos.at(i));
    }
}

bool IniciaServidorMobile(const QString &comando, const QStringList &argumentos, const QString &pasta)
{
    if (comando.trimmed().isEmpty())
        return false;
    // The detached process outlives this program. True means that the process started, not that
    // the server already answers.
    return QProcess::startDetached(comando.trimmed(), argumentos, pasta);
}

// ---- delivery app ----

QString PegaTokenAplicativo(const QString &email, const QString &senhaArmazenada, const QString &enderecoBase,
                            const platform::TlsOptions &tls)
{
    // The key holds the server's address; the API lives under "api/".
    platform::ClienteLumerio cliente({platform::enderecoApiLumerio(enderecoBase), tls});
    // The login stores the token in the client, so it has to come before token() is read.
    cliente.LoginAPI(email, SenhaAplicativoParaEnvio(senhaArmazenada));
    return cliente.token();
}

// ---- cloud ----

std::optional<PadraoNuvem> PadraoNuvemInstalacao(const QString &marca)
{
    if (marca.toUpper() == QLatin1String("DALVIX"))
        return std::nullopt;
    const core::ConfiguracaoInstalacao &inst = core::instalacao();
    return PadraoNuvem{inst.nuvemHost, QStringLiteral("9096"), inst.nuvemUsuario, inst.nuvemSenha};
}

// ---- Geral / Financeiro ----

void ExcluiProdutoForcado(core::Connection &c, int id_produto, int id_empresa, const QString &usuario)
{
    c.transaction([&] {
        // The row lock keeps another session from changing or deleting the product until the
        // transaction ends. The name is read now because the audit text needs it after the row is
        // gone.
        const core::Result prod = c.exec(QStringLiteral("select mat_003 from materiais where mat_001 = :m and emp_001 = :e for update"),
                                         Params{{QStringLiteral("m"), id_produto}, {QStringLiteral("e"), id_empresa}});
        if (prod.isEmpty())
            throw std::runtime_error("Produto não encontrado!");
        struct Referencia {
            const char *sql;
            const char *motivo;
        };
        static const Referencia referencias[] = {
            {"select 1 from vendaitem where mat_001 = :m and emp_001 = :e limit 1", "ele já foi vendido"},
            {"select 1 from movimentoestoque where id_material = :m and id_empresa = :e limit 1", "ele tem movimentos de estoque"},
            {"select 1 from nota_entrada_item where id_material = :m and id_empresa = :e limit 1",
             "ele consta em notas de entrada"},
        };
        // The first query that finds a row supplies the reason, so a product both sold and moved
        // is reported as sold. A new entry must use the same :m and :e parameters; its reason is
        // UTF-8 and completes the sentence after "porque".
        for (const Referencia &r : referencias)
            if (!c.exec(QString::fromLatin1(r.sql), Params{{QStringLiteral("m"), id_produto}, {QStringLiteral("e"), id_empresa}})
                     .isEmpty())
                throw std::runtime_error(QStringLiteral("O produto não pode ser excluído porque %1.")
                                             .arg(QString::fromUtf8(r.motivo))
                                             .toStdString());
        const Params p{{QStringLiteral("m"), id_produto}, {QStringLiteral("e"), id_empresa}};
        c.exec(QStringLiteral("delete from setor_estoque_material where id_material = :m and id_empresa = :e"), p);
        c.exec(QStringLiteral("delete from materiais where mat_001 = :m and emp_001 = :e"), p);
        // The name is substituted last, so a percent sign followed by a digit inside it is not
        // taken for a placeholder.
        core::Auditoria(c, usuario, QStringLiteral("3"),
                        QStringLiteral("Exclusão forçada do produto %1 - %2").arg(id_produto).arg(prod.field(0, 0).asString()),
                        QStringLiteral("materiais"), QString::number(id_empresa), QStringLiteral("E"));
    });
}

int AplicaReducaoVendas(core::Connection &c, int id_empresa, const QDate &inicio, const QDate &fim, const QString &usuario)
{
    int n = 0;
    c.transaction([&] {
        // The select is run for the function it calls on each sale; only the number of rows is
        // used. The upper bound is the start of the day after fim: from 01/03 to 31/03, a sale at
        // 23:59 on 31/03 is included and one at 00:00 on 01/04 is not. A period without sales
        // returns 0 and still writes the audit row.
        n = c.exec(QStringLiteral("select fn_calcula_total_venda(ven_001, emp_001) from venda where emp_001 = :e "
                                  "and ven_004 >= :ini and ven_004 < :fim"),
                   Params{{QStringLiteral("e"), id_empresa},
                          {QStringLiteral("ini"), inicio.startOfDay()},
                          {QStringLiteral("fim"), fim.addDays(1).startOfDay()}})
                .rowCount();
        core::Auditoria(c, usuario, QStringLiteral("2"),
                        QStringLiteral("Redução aplicada às vendas de %1 a %2 (%3 vendas)")
                            .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")))
                            .arg(n),
                        QStringLiteral("venda"), QString::number(id_empresa), QStringLiteral("A"));
    });
    return n;
}

} // namespace settings_print
