/*
 * Downloads the NCM nomenclature as JSON and uses it either to rebuild the table ncm or to clear
 * product codes the list lacks. Both button handlers go through baixaLista, which fetches the file
 * with Get and parses it with LeNomenclaturaNCM. The two database functions know nothing of the
 * form: they take a connection and an optional progress callback, and each works in a single
 * transaction. Both depend on the eight-character rule of CodigosNCMValidos, and a list with no
 * such code stops them before a row is touched.
 */
#include "fiscal/uVerificaNCM.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

using namespace core;

namespace {

// Valid JSON whose top level is not an object, such as an array, is refused just like broken
// syntax.
QJsonObject objeto(const QString &json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isObject())
        throw ErroNomenclatura(QStringLiteral("Arquivo de NCM inválido: %1").arg(e.errorString()).toStdString());
    return d.object();
}

const QString semCodigos =
    QStringLiteral("A lista de NCM baixada não contém nenhum código de 8 dígitos. Nada foi alterado.");

} // namespace

QString TNomenclaturasClass::ToJsonString() const
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("Descricao"), Descricao}})
            .toJson(QJsonDocument::Compact));
}

// A missing or non-text member becomes an empty string, not an error.
TNomenclaturasClass TNomenclaturasClass::FromJsonString(const QString &json)
{
    const QJsonObject o = objeto(json);
    return {o.value(QStringLiteral("Codigo")).toString(), o.value(QStringLiteral("Descricao")).toString()};
}

QString TPegaCodigoNCM::ToJsonString() const
{
    QJsonArray a;
    // The entries are built as JSON objects here, because the entry's own ToJsonString returns
    // text, which would be nested as a quoted string.
    for (const TNomenclaturasClass &n : Nomenclaturas)
        a.append(QJsonObject{{QStringLiteral("Codigo"), n.Codigo}, {QStringLiteral("Descricao"), n.Descricao}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Data_Ultima_Atualizacao_NCM"),
                                                        Data_Ultima_Atualizacao_NCM},
                                                       {QStringLiteral("Nomenclaturas"), a}})
                                 .toJson(QJsonDocument::Compact));
}

TPegaCodigoNCM TPegaCodigoNCM::FromJsonString(const QString &json)
{
    const QJsonObject o = objeto(json);
    TPegaCodigoNCM r;
    r.Data_Ultima_Atualizacao_NCM = o.value(QStringLiteral("Data_Ultima_Atualizacao_NCM")).toString();
    // A missing "Nomenclaturas" member gives an empty list, and an entry that is not an object
    // gives an empty code. Neither fails here; the eight-character rule filters them out later.
    for (const QJsonValue &v : o.value(QStringLiteral("Nomenclaturas")).toArray()) {
        const QJsonObject n = v.toObject();
        r.Nomenclaturas.append({n.value(QStringLiteral("Codigo")).toString(), n.value(QStringLiteral("Descricao")).toString()});
    }
    return r;
}

TPegaCodigoNCM LeNomenclaturaNCM(const QByteArray &arquivo)
{
    QString texto = QString::fromUtf8(arquivo);
    // The dots go before parsing, so "0101.21.00" is read as "01012100". The removal covers the
    // whole text, so descriptions lose their dots too.
    texto.remove(QLatin1Char('.'));
    return TPegaCodigoNCM::FromJsonString(texto);
}

// Shorter heading codes such as "0101" drop out. Only the length is tested, not whether the
// characters are digits.
QSet<QString> CodigosNCMValidos(const TPegaCodigoNCM &lista)
{
    QSet<QString> r;
    for (const TNomenclaturasClass &n : lista.Nomenclaturas)
        if (n.Codigo.size() == 8)
            r.insert(n.Codigo);
    return r;
}

int AtualizaTabelaNCM(Connection &c, const TPegaCodigoNCM &lista, const std::function<void(int, int)> &progresso)
{
    // This test comes before the transaction, so an unusable list never reaches the delete.
    if (CodigosNCMValidos(lista).isEmpty())
        throw ErroNomenclatura(semCodigos.toStdString());
    int n = 0;
    const int total = lista.Nomenclaturas.size();
    c.transaction([&] {
        // The delete shares the transaction with the inserts, so a failure halfway does not leave
        // the table empty or partly filled.
        c.exec(QStringLiteral("delete from ncm"));
        QSet<QString> gravados;
        for (int i = 0; i < total; ++i) {
            const TNomenclaturasClass &item = lista.Nomenclaturas.at(i);
            // A code listed twice is loaded once (the table's key).
            if (item.Codigo.size() == 8 && !gravados.contains(item.Codigo)) {
                c.exec(QStringLiteral("insert into ncm (ncm_codigo, ncm_descricao) values (:codigo, :descricao)"),
                       Params{{QStringLiteral("codigo"), item.Codigo}, {QStringLiteral("descricao"), item.Descricao.left(499)}});
                gravados.insert(item.Codigo);
                ++n;
            }
            // Progress counts list entries, not inserted rows. For "0101", "01012100" and
            // "01012100" again, the callback ends at 3 of 3 while the function returns 1.
            if (progresso)
                progresso(i + 1, total);
        }
    });
    return n;
}

QStringList VerificaNCMProdutos(Connection &c, const QSet<QString> &validos, const std::function<void(int, int)> &progresso)
{
    // With an empty set every product code would look invalid and be wiped, so this stops first.
    if (validos.isEmpty())
        throw ErroNomenclatura(semCodigos.toStdString());
    QStringList relatorio;
    c.transaction([&] {
        // Products with a null or empty code are not checked or reported. The order by mat_003 is
        // also the order of the report lines.
        const Result r = c.exec(QStringLiteral("select ncm, mat_001, mat_003, emp_001 from materiais "
                                               "where coalesce(ncm, '') <> '' order by mat_003"));
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString ncm = r.field(i, 0).asString();
            // The match is on the exact text, against codes that had their dots removed.
            if (!validos.contains(ncm)) {
                relatorio << QStringLiteral("O NCM %1 do item %2 - %3 está inválido e foi excluído!")
                                 .arg(ncm, r.field(i, 1).asString(), r.field(i, 2).asString());
                // Item and company together pick the row, so the same item number in another
                // company is judged on its own code.
                c.exec(QStringLiteral("update materiais set ncm = null where mat_001 = :id and emp_001 = :emp"),
                       Params{{QStringLiteral("id"), r.field(i, 1).asInt()}, {QStringLiteral("emp"), r.field(i, 3).asInt()}});
            }
            if (progresso)
                progresso(i + 1, r.rowCount());
        }
    });
    return relatorio;
}

TfrmVerificaNCM::TfrmVerificaNCM(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Verificar NCM"));
    auto *v = new QVBoxLayout(this);
    lbBytes = new QLabel(QStringLiteral("Bytes"), this);
    pbCodigos = new QProgressBar(this);
    pbProdutos = new QProgressBar(this);
    mmRelatorio = new QPlainTextEdit(this);
    mmRelatorio->setReadOnly(true);
    v->addWidget(lbBytes);
    v->addWidget(pbCodigos);
    v->addWidget(pbProdutos);
    v->addWidget(mmRelatorio);
    auto *h = new QHBoxLayout;
    btVerificar = new QPushButton(QStringLiteral("Verificar NCM"), this);
    btAtualizar = new QPushButton(QStringLiteral("Atualizar Tabela NCM"), this);
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    h->addWidget(btVerificar);
    h->addWidget(btAtualizar);
    h->addStretch();
    h->addWidget(btSair);
    v->addLayout(h);
    conecta(btVerificar, this, &TfrmVerificaNCM::btVerificarClick);
    conecta(btAtualizar, this, &TfrmVerificaNCM::btAtualizarClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmVerificaNCM::EnderecoNomenclatura()
{
    QString host = settings_print::chaves::EDURLNOMENCLATURANCM.ler().trimmed();
    // Every trailing slash is removed, since the path added below starts with one.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/classif/api/publico/nomenclatura/download/json");
}

QString TfrmVerificaNCM::ArquivoNomenclatura()
{
    return appDir() + QStringLiteral("/tmp/ListaNCM.json");
}

bool TfrmVerificaNCM::Get(const QString &origem, const QString &destino)
{
    QDir().mkpath(QFileInfo(destino).absolutePath());
    lbBytes->setText(QStringLiteral("0 Kb de 0 Mb"));
    setWindowTitle(QStringLiteral("0% de ") + origem);
    platform::HttpRequest req;
    req.url = origem;
    req.followRedirects = true;
    req.tls = tls;
    // Both figures use whole-number division: 1572864 of 3145728 bytes shows "1536 Kb de 3 Mb" and
    // 50%. When the total is not known, the percentage is skipped, which also avoids dividing by
    // zero.
    req.progress = [this, origem](qint64 recebido, qint64 total) {
        lbBytes->setText(QStringLiteral("%1 Kb de %2 Mb").arg(recebido / 1024).arg(total / (1024 * 1024)));
        if (total > 0)
            setWindowTitle(QString::number(recebido * 100 / total) + QStringLiteral("% de ") + origem);
        return true;
    };
    // The old file goes first, so that a failed download cannot leave an earlier list to be read
    // as the new one. The removal after a failure does the same for a partial file.
    QFile::remove(destino);
    const platform::HttpResponse resp = platform::HttpClient().download(req, destino);
    if (resp.ok())
        return true;
    QFile::remove(destino);
    erro(QStringLiteral("Erro ao realizar o download.\r\n\r\n") + resp.errorText());
    reject();
    return false;
}

// An empty result means the download failed and the user has been told. A file that cannot be
// opened or parsed throws ErroNomenclatura instead.
std::optional<TPegaCodigoNCM> TfrmVerificaNCM::baixaLista()
{
    const QString origem = EnderecoNomenclatura();
    const QString destino = ArquivoNomenclatura();
    if (!Get(origem, destino)) {
        aviso(QStringLiteral("Erro ao baixar o arquivo ") + origem);
        return std::nullopt;
    }
    informacao(QStringLiteral("Download concluído com sucesso!"));
    QFile f(destino);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroNomenclatura(QStringLiteral("Não foi possível ler %1").arg(destino).toStdString());
    return LeNomenclaturaNCM(f.readAll());
}

void TfrmVerificaNCM::btAtualizarClick()
{
    const auto lista = baixaLista();
    if (!lista)
        return;
    try {
        AtualizaTabelaNCM(conexao(), *lista, [this](int i, int total) {
            // The maximum is set on each call because the total is known only once the list has
            // been read.
            pbCodigos->setMaximum(total);
            pbCodigos->setValue(i);
        });
    } catch (const ErroNomenclatura &e) {
        aviso(QString::fromStdString(e.what()));
        return;
    }
    informacao(QStringLiteral("Atualização Concluída!"));
}

void TfrmVerificaNCM::btVerificarClick()
{
    const auto lista = baixaLista();
    if (!lista)
        return;
    QStringList relatorio;
    try {
        // Products are checked against the list just downloaded, not against the table ncm, so
        // this button does not need the table to be updated first.
        relatorio = VerificaNCMProdutos(conexao(), CodigosNCMValidos(*lista), [this](int i, int total) {
            pbProdutos->setMaximum(total);
            pbProdutos->setValue(i);
        });
    } catch (const ErroNomenclatura &e) {
        aviso(QString::fromStdString(e.what()));
        return;
    }
    // Lines are added below those of earlier runs in the same form.
    for (const QString &l : relatorio)
        mmRelatorio->appendPlainText(l);
    informacao(QStringLiteral("Verificação Concluída!"));
}

} // namespace fiscal
