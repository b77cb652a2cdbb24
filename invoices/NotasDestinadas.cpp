/*
 * Keeps the list of invoices issued to the company in nfe_manifestacao and sends the recipient's
 * manifestation events about them. configuraComponenteDestinadas prepares the NF-e component from
 * the terminal settings and an INI file, and must run before enviaManifestacao, which takes the
 * environment from that component. Documents received from the service are stored by one of two
 * routes: one finds the row in the table and derives its status from nota_entrada, the other
 * relies on a map from the caller and sets a fixed status. Sending an event writes nothing to the
 * database; gravaManifestacao is a separate step for the caller.
 */
#include "invoices/NotasDestinadas.h"

#include "core/AppContext.h"
#include "core/Funcao_DB.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/ConfiguraNFeSaida.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeEnvEvento.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznRetDistDFeInt.h"
#include "nfe_services/dznRetEnvEventoNFe.h"
#include "platform/SecretBox.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>

#include <stdexcept>

namespace invoices {

using core::Connection;
using core::Params;

const QString kSemCodigoMunicipio = QStringLiteral("Código do Município precisa ser informado no cadastro de Cidades.");

QString pastaComprasXML()
{
    return core::appPath(QStringLiteral("ComprasXML"));
}

// A key that fails the pattern gives an empty string, which the caller has to test before using it
// as a path.
QString arquivoComprasXML(const QString &chave)
{
    // The key comes from the service's answer: only a real key names a file of the folder.
    static const QRegularExpression chaveValida(QStringLiteral("^[0-9]{44}$"));
    if (!chaveValida.match(chave).hasMatch())
        return {};
    return pastaComprasXML() + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml");
}

QString arquivoBusca()
{
    return core::appPath(QStringLiteral("BUSCA.INI"));
}

// An entry that was never written reads as "0", so callers cannot tell it from a stored zero.
QString LerINI(const QString &secao, const QString &chave)
{
    QSettings ini(arquivoBusca(), QSettings::IniFormat);
    return ini.value(secao + QLatin1Char('/') + chave, QStringLiteral("0")).toString();
}

void GravaINI(const QString &secao, const QString &chave, const QString &valor)
{
    QSettings ini(arquivoBusca(), QSettings::IniFormat);
    ini.setValue(secao + QLatin1Char('/') + chave, valor);
    // QSettings would otherwise write later, at the latest in its destructor, where a failure
    // could not be reported. The status is therefore read only after this sync.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivoBusca()).toStdString());
}

QString arquivoConfiguracaoComponente()
{
    return core::appPath(QStringLiteral("vantora.ini"));
}

// Reading can also write: a proxy password found in plain text is replaced in the file by its
// protected form.
ConfiguracaoComponente lerConfiguracaoComponente()
{
    QSettings ini(arquivoConfiguracaoComponente(), QSettings::IniFormat);
    ConfiguracaoComponente c;
    bool ok = false;
    const int t = ini.value(QStringLiteral("WebService/TimeOut"), 6000).toInt(&ok);
    // The default in value() covers a missing entry, and this line covers text that is not a
    // number: "abc" gives 6000. A number is taken as it stands, zero and negatives included.
    c.timeOut = ok ? t : 6000;
    c.proxyHost = ini.value(QStringLiteral("Proxy/Host")).toString();
    c.proxyPorta = ini.value(QStringLiteral("Proxy/Porta")).toString();
    c.proxyUser = ini.value(QStringLiteral("Proxy/User")).toString();
    const QString guardada = ini.value(QStringLiteral("Proxy/Pass")).toString();
    c.proxyPass = platform::SecretBox::machine().unprotect(guardada);
    // Without the isProtected test, a password already protected would be protected again on each
    // read. An empty one is left alone, so no entry is created for it.
    if (!guardada.isEmpty() && !platform::SecretBox::isProtected(guardada)) {
        ini.setValue(QStringLiteral("Proxy/Pass"), platform::SecretBox::machine().protect(guardada));
        ini.sync();
    }
    return c;
}

// Uses the same machine() box that lerConfiguracaoComponente unprotects with; the two must change
// together or the stored password can no longer be read.
void gravaSenhaProxy(const QString &senha)
{
    QSettings ini(arquivoConfiguracaoComponente(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Proxy/Pass"), platform::SecretBox::machine().protect(senha));
    ini.sync();
}

// Applies the settings to the component and also returns the values it used, so the caller need
// not read them again. Throws when a library setting is outside its list.
ConfiguracaoDestinadas configuraComponenteDestinadas(nfe::TDAZuNFe &nfe)
{
    namespace chaves = settings_print::chaves;
    ConfiguracaoDestinadas c;
    c.ini = lerConfiguracaoComponente();
    c.senha = chaves::EDNFCESENHACERTIFICADO.ler().toUtf8();
    c.serie = chaves::EDNFCENUMSERIECERTIFICADO.ler().trimmed();
    c.pasta = pastaComprasXML();
    c.schemas = pastasNFe().schemas;
    nfe::TConfiguracoesNFe &cfg = nfe.Configuracoes();
    // The certificate file is obtained with the password, so c.senha must be filled before this
    // call.
    cfg.Certificados().SetArquivoPFX(arquivoCertificadoConfigurado(c.senha));
    cfg.Certificados().SetSenha(c.senha);

    // Checks a stored number before it is cast to an enum, as the cast itself would accept any
    // value. With a last index of 5, 0 to 5 pass while -1 and 6 throw.
    auto indice = [](int valor, int ultimo) {
        if (valor < 0 || valor > ultimo)
            throw std::runtime_error(QStringLiteral("Valor de configuração fora da lista: %1").arg(valor).toStdString());
        return valor;
    };
    // The libraries in this order: a later one overrides what the SSL library's preset chose.
    cfg.Geral().SetSSLLib(dfe::TSSLLib(indice(chaves::CBNFCETIPOEMISSAOSSLLIB.ler(), 5)));
    cfg.Geral().SetSSLCryptLib(dfe::TSSLCryptLib(indice(chaves::CBNFCECRYPTLIB.ler(), 3)));
    cfg.Geral().SetSSLHttpLib(dfe::TSSLHttpLib(indice(chaves::CBNFCEHTTPLIB.ler(), 4)));
    // Only the component's own exception is tolerated. A number outside the list still stops the
    // setup, because indice throws std::runtime_error, which this handler does not name.
    try {
        cfg.Geral().SetSSLXmlSignLib(dfe::TSSLXmlSignLib(indice(chaves::CBNFCEXMLSIGNLIB.ler(), 4)));
    } catch (const dfe::EDAZuDFeException &) {
        // a signer this build lacks: the libxml2 signer took its place
    }
    cfg.Geral().FormaEmissao = dfe::TdznTipoEmissao::teNormal;
    cfg.Geral().SetModeloDF(nfe::TdznModeloDF::moNFe);
    cfg.Geral().SetVersaoDF(nfe::TdznVersaoDF::ve400);
    cfg.Geral().Salvar = true;
    cfg.WebServices().SetSSLType(dfe::TSSLType::LT_TLSv1_2);
    cfg.WebServices().SetUF(chaves::CBNFCEUF.ler().trimmed());
    // Only the value 1 selects the test environment; any other value means production.
    cfg.WebServices().Ambiente = chaves::RGNFCETIPOAMB.ler() == 1 ? dfe::TdznTipoAmbiente::taHomologacao
                                                                   : dfe::TdznTipoAmbiente::taProducao;
    cfg.WebServices().SetArquivoCA(chaves::EDNFCEARQUIVOCA.ler().trimmed());
    cfg.WebServices().SetTimeOut(c.ini.timeOut);
    cfg.WebServices().SetProxyHost(c.ini.proxyHost);
    cfg.WebServices().SetProxyPort(c.ini.proxyPorta);
    cfg.WebServices().SetProxyUser(c.ini.proxyUser);
    cfg.WebServices().SetProxyPass(c.ini.proxyPass);
    cfg.Arquivos().Salvar = true;
    // Saved files and downloads share one folder, the same one arquivoComprasXML builds its paths
    // in.
    cfg.Arquivos().SetPathSalvar(c.pasta);
    cfg.Arquivos().SetPathSchemas(c.schemas);
    cfg.Arquivos().DownloadDFe.PathDownload = c.pasta;
    return c;
}

// Letters are kept along with digits, so "AB.123.CDE/0001-00" becomes "AB123CDE000100".
QString somenteCnpj(const QString &cnpj)
{
    QString s = cnpj;
    s.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    return s.trimmed();
}

// The left join keeps a company that has no city. The encontrada flag tells a missing company from
// one whose fields are blank.
EmpresaDestinataria lerEmpresa(Connection &c, int empresa)
{
    const core::Result r = c.exec(QStringLiteral("select e.emp_002, e.emp_004, c.cid_003 as cod_ibge from empresas e "
                                                 "left join cidades c on c.cid_001 = e.cid_001 where e.emp_001 = :emp"),
                                  Params{{QStringLiteral("emp"), empresa}});
    EmpresaDestinataria e;
    if (r.rowCount() == 0)
        return e;
    e.encontrada = true;
    e.nome = r.field(0, 0).asString();
    e.cnpj = r.field(0, 1).asString();
    e.codigoIbge = r.field(0, 2).asString().trimmed();
    return e;
}

// Despite the name, the result is the two-digit state prefix of the IBGE code: 3550308 gives 35. A
// missing company throws the same message as a blank code, since lerEmpresa leaves codigoIbge
// empty for it.
int GetCodigoMunicipio(Connection &c, int empresa)
{
    const QString ibge = lerEmpresa(c, empresa).codigoIbge;
    bool ok = false;
    const int uf = ibge.left(2).toInt(&ok);
    if (ibge.isEmpty() || !ok)
        throw std::runtime_error(kSemCodigoMunicipio.toStdString());
    return uf;
}

namespace {

// Denied and cancelled have their own letters; every other status, including one added to the enum
// later, becomes "A".
QString situacao(dfe::TSituacaoDFe s)
{
    switch (s) {
    case dfe::TSituacaoDFe::snDenegado: return QStringLiteral("D");
    case dfe::TSituacaoDFe::snCancelado: return QStringLiteral("C");
    default: return QStringLiteral("A");
    }
}

// Values shared by the insert and the update, so the names must match the placeholders of both
// statements. An invalid issue date is stored as null, and listaManifestacao then leaves the row
// out, because a null date matches no period. The code and the status are appended by the callers,
// which treat them differently.
Params valores(const nfe::TdocZipCollectionItem &item, int empresa)
{
    const nfe::TresDFe &r = item.resDFe;
    return Params{{QStringLiteral("emissao"), r.dhEmi.isValid() ? QVariant(r.dhEmi.date()) : QVariant()},
                  {QStringLiteral("razao"), r.xNome.left(100)},
                  {QStringLiteral("cnpj"), r.CNPJCPF.left(20)},
                  {QStringLiteral("ie"), r.IE.left(20)},
                  {QStringLiteral("chave"), r.chDFe},
                  {QStringLiteral("nsu"), item.NSU},
                  {QStringLiteral("valor"), QVariant::fromValue(r.vNF)},
                  {QStringLiteral("situacao"), situacao(r.cSitDFe)},
                  {QStringLiteral("empresa"), QString::number(empresa)}};
}

// Has no where clause: each use must append one, or the update would hit the whole table. It ends
// inside the set list so that a caller can first add another column, as gravaDocumentoNSUDigitado
// does with the status.
const QString kAtualiza = QStringLiteral(
    "update nfe_manifestacao set data_emissao = :emissao, emitente_razao_social = :razao, emitente_cnpj = :cnpj, "
    "emitente_ie = :ie, chave = :chave, nsu = :nsu, valor = :valor, situacao = :situacao, codigo_empresa = :empresa");

// Takes the parameters by copy, so appending here leaves the caller's list unchanged. An empty
// status is stored as null.
int insere(Connection &c, Params p, const QString &status)
{
    const int codigo = core::NovoIdTabela(c, QStringLiteral("nfe_manifestacao"), QStringLiteral("codigo"));
    p.append({QStringLiteral("codigo"), QVariant(codigo)});
    p.append({QStringLiteral("status"), QVariant(status.isEmpty() ? QVariant() : QVariant(status))});
    c.exec(QStringLiteral("insert into nfe_manifestacao (codigo, data_emissao, emitente_razao_social, emitente_cnpj, "
                          "emitente_ie, chave, nsu, valor, situacao, codigo_empresa, status) values (:codigo, :emissao, "
                          ":razao, :cnpj, :ie, :chave, :nsu, :valor, :situacao, :empresa, :status)"),
           p);
    return codigo;
}

} // namespace

// Looks the key up in the table, so receiving the same document again updates its row instead of
// adding another. If several rows share the key, the one with the lowest code is updated.
int gravaDocumentoUltimoNSU(Connection &c, const nfe::TdocZipCollectionItem &item, int empresa)
{
    const core::Result r = c.exec(QStringLiteral("select codigo from nfe_manifestacao where chave = :chave order by codigo limit 1"),
                                  Params{{QStringLiteral("chave"), item.resDFe.chDFe}});
    Params p = valores(item, empresa);
    int codigo;
    if (r.rowCount() > 0) {
        codigo = r.field(0, 0).asInt();
        p.append({QStringLiteral("codigo"), QVariant(codigo)});
        c.exec(kAtualiza + QStringLiteral(" where codigo = :codigo"), p);
    } else {
        codigo = insere(c, p, QString());
    }
    // Must come after the insert, because it updates by key and would find no row before it. It
    // also fills the status that a new row was just given as null.
    SetNotaConfirmada(c, item.resDFe.chDFe);
    return codigo;
}

// The caller's map from key to code decides between update and insert; the table itself is not
// searched, so a key absent from the map always adds a row. Either way the status becomes
// kEntradaNaoConfirmada, without consulting nota_entrada.
int gravaDocumentoNSUDigitado(Connection &c, const nfe::TdocZipCollectionItem &item, int empresa,
                              const QHash<QString, int> &listadas)
{
    Params p = valores(item, empresa);
    const auto i = listadas.constFind(item.resDFe.chDFe);
    if (i == listadas.constEnd())
        return insere(c, p, kEntradaNaoConfirmada);
    p.append({QStringLiteral("codigo"), QVariant(i.value())});
    p.append({QStringLiteral("status"), QVariant(kEntradaNaoConfirmada)});
    c.exec(kAtualiza + QStringLiteral(", status = :status where codigo = :codigo"), p);
    return i.value();
}

// Derives the status from whether nota_entrada holds an invoice with this key, replacing whatever
// status was there. The update goes by key, so all rows sharing it change together.
void SetNotaConfirmada(Connection &c, const QString &chave)
{
    const core::Result r = c.exec(QStringLiteral("select data_entrada from nota_entrada where chave_autorizacao = :chave "
                                                 "order by id_nota_entrada limit 1"),
                                  Params{{QStringLiteral("chave"), chave}});
    // An invoice without an entry date still counts as confirmed, with a null date. When there is
    // no invoice, the date is cleared so that none remains from an earlier state.
    if (r.rowCount() > 0)
        c.exec(QStringLiteral("update nfe_manifestacao set status = :status, data_entrada = :data where chave = :chave"),
               Params{{QStringLiteral("status"), kEntradaConfirmada},
                      {QStringLiteral("data"), r.field(0, 0).isNull() ? QVariant() : QVariant(r.field(0, 0).asDate())},
                      {QStringLiteral("chave"), chave}});
    else
        c.exec(QStringLiteral("update nfe_manifestacao set status = :status, data_entrada = null where chave = :chave"),
               Params{{QStringLiteral("status"), kEntradaNaoConfirmada}, {QStringLiteral("chave"), chave}});
}

// Both ends of the period are included. "Todas" adds no status condition.
core::Result listaManifestacao(Connection &c, const QDate &inicio, const QDate &fim, const QString &filtro)
{
    QString sql = QStringLiteral("select codigo, chave, nsu, emitente_cnpj, emitente_razao_social, emitente_ie, "
                                 "data_emissao, valor, situacao, status, manifestacao, codigo_empresa, data_entrada "
                                 "from nfe_manifestacao where data_emissao between :ini and :fim");
    Params p{{QStringLiteral("ini"), inicio}, {QStringLiteral("fim"), fim}};
    if (filtro == QLatin1String("REMOVER_SOMENTE_ARQUIVADAS")) {
        // A plain "<>" would drop rows whose status is null; "is distinct from" keeps them.
        sql += QStringLiteral(" and status is distinct from :status");
        p.append({QStringLiteral("status"), QVariant(kNotaArquivada)});
    } else if (filtro != QLatin1String("Todas")) {
        // Any text not matched here, a misspelt filter included, lists the unconfirmed notes.
        const QString status = filtro == QLatin1String("Entrada Confirmada") ? kEntradaConfirmada
                               : filtro == QLatin1String("Nota Arquivada")   ? kNotaArquivada
                                                                             : kEntradaNaoConfirmada;
        sql += QStringLiteral(" and status = :status");
        p.append({QStringLiteral("status"), QVariant(status)});
    }
    // The code breaks ties between notes of the same day, which keeps their order stable.
    sql += QStringLiteral(" order by data_emissao, codigo");
    return c.exec(sql, p);
}

// Puts the archiving date in data_entrada, the column that holds the entry date for confirmed
// notes, so its meaning depends on the status.
void arquivaNota(Connection &c, int codigo, const QDate &hoje)
{
    c.exec(QStringLiteral("update nfe_manifestacao set status = :status, data_entrada = :hoje where codigo = :codigo"),
           Params{{QStringLiteral("status"), kNotaArquivada}, {QStringLiteral("hoje"), hoje}, {QStringLiteral("codigo"), codigo}});
}

// Empty text clears the column to null, and longer text is cut to 60 characters.
void gravaManifestacao(Connection &c, int codigo, const QString &manifestacao)
{
    c.exec(QStringLiteral("update nfe_manifestacao set manifestacao = :m where codigo = :codigo"),
           Params{{QStringLiteral("m"), manifestacao.isEmpty() ? QVariant() : QVariant(manifestacao.left(60))},
                  {QStringLiteral("codigo"), codigo}});
}

// The order matters: enviaManifestacao compares against positions 0 to 2 and treats the rest as
// the last type. Swapping two entries would send the wrong event for the chosen text.
QStringList tiposManifesto()
{
    return {QStringLiteral("Confirmar operação"), QStringLiteral("Operação desconhecida"),
            QStringLiteral("Operação Não Realizada"), QStringLiteral("Ciência da operação")};
}

// Any other code leaves registrada false in enviaManifestacao, so a refusal comes back as an
// ordinary result with its reason, not as an exception.
bool eventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 573;
}

// Builds one event, sends it and returns the service's answer. Throws when the answer holds no
// event result or belongs to another key, as the outcome for this invoice is then unknown.
ResultadoManifestacao enviaManifestacao(nfe::TDAZuNFe &nfe, const QString &chave, const QString &cnpj, const QString &tipo)
{
    // The component is reused between calls. An event left from an earlier one would be sent
    // again, and the first result read below might not belong to this key.
    nfe.EventoNFe().Evento().Clear();
    nfe.NotasFiscais().Clear();
    nfe::TInfEvento &ev = nfe.EventoNFe().Evento().New().InfEvento;
    // The same code goes to MomentoNaUF below, so the two must be changed together.
    ev.SetcOrgao(91);
    ev.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    ev.chNFe = chave;
    ev.CNPJ = cnpj;
    ev.dhEvento = nfe::MomentoNaUF(QDateTime::currentDateTime(), 91);
    ev.nSeqEvento = 1;
    ev.detEvento.xJust.clear();
    const QStringList tipos = tiposManifesto();
    // The text must match the list exactly; anything unknown falls through to the last branch and
    // is sent as Ciência. Only the third type carries a justification, which is why xJust is
    // cleared beforehand.
    if (tipo == tipos[0])
        ev.tpEvento = dfe::TdznTpEvento::teManifDestConfirmacao;
    else if (tipo == tipos[1])
        ev.tpEvento = dfe::TdznTpEvento::teManifDestDesconhecimento;
    else if (tipo == tipos[2]) {
        ev.tpEvento = dfe::TdznTpEvento::teManifDestOperNaoRealizada;
        ev.detEvento.xJust = QStringLiteral("Entrega não realizada completamente");
    } else
        ev.tpEvento = dfe::TdznTpEvento::teManifDestCiencia;

    // The answer is read from the component right after this, so the call has to return only once
    // the sending has finished.
    fiscal::executaForaDaJanela([&nfe] { nfe.EnviarEvento(1); });

    const nfe::TRetEventoNFe &ret = nfe.WebServices().EnvEvento().EventoRetorno();
    ResultadoManifestacao r;
    if (ret.retEvento.Count() == 0)
        throw std::runtime_error("A resposta do evento não trouxe o resultado do evento.");
    const nfe::TRetInfEvento &i = ret.retEvento.Items(0).RetInfEvento;
    // An answer without a key is accepted; only a different, non-empty key is rejected.
    if (!i.chNFe.isEmpty() && i.chNFe != chave)
        throw std::runtime_error(QStringLiteral("A resposta do evento é de outra chave (%1).").arg(i.chNFe).toStdString());
    r.cStat = i.cStat;
    r.xMotivo = i.xMotivo;
    r.xEvento = i.xEvento;
    r.registrada = eventoRegistrado(i.cStat);
    // Lines are separated by a carriage return alone, so code that splits this text on a line feed
    // would see a single line.
    const QString cr = QStringLiteral("\r");
    r.texto = QStringLiteral("Id: ") + i.Id + cr + QStringLiteral("tpAmb: ") + dfe::TpAmbToStr(i.tpAmb) + cr +
              QStringLiteral("verAplic: ") + i.verAplic + cr + QStringLiteral("cOrgao: ") + QString::number(i.cOrgao) + cr +
              QStringLiteral("cStat: ") + QString::number(i.cStat) + cr + QStringLiteral("xMotivo: ") + i.xMotivo + cr +
              QStringLiteral("chNFe: ") + i.chNFe + cr + QStringLiteral("tpEvento: ") + dfe::TpEventoToStr(i.tpEvento) + cr +
              QStringLiteral("xEvento: ") + i.xEvento + cr + QStringLiteral("nSeqEvento: ") + QString::number(i.nSeqEvento) +
              cr + QStringLiteral("CNPJDest: ") + i.CNPJDest + cr + QStringLiteral("emailDest: ") + i.emailDest + cr +
              QStringLiteral("dhRegEvento: ") + i.dhRegEvento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + cr +
              QStringLiteral("nProt: ") + i.nProt;
    return r;
}

QString enderecoConsultaCompleta(const QString &chave)
{
    QString base = settings_print::chaves::EDURLPORTALNFE.ler().trimmed();
    // Removes every trailing slash, since the path added below starts with one: "host//" becomes
    // "host/portal/...".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/portal/consultaRecaptcha.aspx?tipoConsulta=completa&tipoConteudo=XbSeqxE8pl8=&nfe=") +
           chave;
}

} // namespace invoices
