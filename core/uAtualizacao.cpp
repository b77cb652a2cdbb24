/*
 * Finds out whether a newer program version is on offer, opens the form that presents it, and
 * downloads the executable together with its signature; a separate path uploads one file to a
 * cloud server. The version path reads the offered version over HTTP, compares it number by number
 * with the highest one recorded in the database, and fills a TFrmDownload. A ServicosFabricante
 * carries the addresses, credentials and key between the steps. ServicosDaInstalacao fills the
 * update settings and LeServidorNuvem the cloud host and port, so the matching one has to run
 * before the request that depends on it.
 */
#include "core/uAtualizacao.h"

#include "core/ConfiguracaoXML.h"
#include "core/Database.h"
#include "core/uFuncoesConfig.h"
#include "core/Dialogs.h"
#include "core/uDownload.h"
#include "core/uLogin.h"
#include "platform/AssinaturaArquivo.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace core {

namespace {

QString semBarraFinal(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

bool https(const QString &url)
{
    // An empty or relative address has an empty scheme and is therefore refused as well.
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

platform::TlsOptions tlsDe(const ServicosFabricante &cfg)
{
    platform::TlsOptions t;
    t.caBundle = cfg.caBundle;
    return t;
}

} // namespace

// Overwrites only eHost and ePort and leaves the rest of cfg as it was. An empty caminhoXML
// selects the terminal's own configuration file. The port stays text here; UploadXml converts it
// and rejects a bad value.
void LeServidorNuvem(ServicosFabricante &cfg, const QString &caminhoXML)
{
    const QString xml = caminhoXML.isEmpty() ? CaminhoConfiguracaoTerminal() : caminhoXML;
    cfg.eHost = LerStringConfig(QStringLiteral("eHost"), xml, QString());
    cfg.ePort = LerStringConfig(QStringLiteral("ePort"), xml, QString());
}

// Returns -1, 0 or 1, comparing part by part as numbers, so "1.10" is above "1.9" although it
// sorts below it as text.
int ComparaVersoes(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = qMax(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        // A missing part counts as 0, which makes "1.2" equal to "1.2.0". A part that is not a
        // number also becomes 0, so an empty version ranks below "0.1" instead of causing an
        // error.
        const qint64 x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Meant for building the file name, not for ordering: "1.2.0" gives 120 and "1.10" gives 110,
// although 1.10 is the newer of the two.
QString VersaoSemPontos(const QString &versao)
{
    QString v = versao.trimmed();
    v.remove(QLatin1Char('.'));
    return v;
}

// Returns the offered version, or nullopt with the reason in erro when the caller passed a
// pointer. Failures are reported this way and not by a message, so the silent and the interactive
// callers can share it.
std::optional<VersaoDisponivel> ConsultaVersao(const ServicosFabricante &cfg, QString *erro)
{
    auto falha = [erro](const QString &t) -> std::optional<VersaoDisponivel> {
        if (erro)
            *erro = t;
        return std::nullopt;
    };
    const QString url = semBarraFinal(cfg.urlVersao) + QStringLiteral("/ami/versao/1");
    // Checked before the request is built, so the Authorization header never goes to a plain HTTP
    // address.
    if (!https(url))
        return falha(QStringLiteral("O serviço de versões deve ser acessado por HTTPS"));
    platform::HttpRequest req;
    req.url = url;
    // autorizacaoVersao is sent as it stands after "Basic ", so it has to be stored already
    // encoded.
    req.headers = {{"Authorization", "Basic " + cfg.autorizacaoVersao.toUtf8()}, {"Accept", "application/json"}};
    req.tls = tlsDe(cfg);
    req.timeoutMs = 30000;
    const platform::HttpResponse resp = platform::HttpClient().send(req);
    if (!resp.ok())
        return falha(resp.errorText());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return falha(QStringLiteral("Resposta inválida do serviço de versões"));
    const QJsonValue dados = doc.object().value(QStringLiteral("data"));
    // "data" may be an object or an array, of which only the first element counts. With anything
    // else linha stays empty and the missing version is reported below.
    QJsonObject linha;
    if (dados.isArray() && !dados.toArray().isEmpty())
        linha = dados.toArray().first().toObject();
    else if (dados.isObject())
        linha = dados.toObject();
    const QString versao = linha.value(QStringLiteral("versao")).toString().trimmed();
    if (versao.isEmpty())
        return falha(QStringLiteral("A resposta não informa a versão"));
    // ComparaVersoes would quietly read a bad part as 0, so text such as "5.x" or "5..1" is turned
    // away here.
    for (const QString &parte : versao.split(QLatin1Char('.'))) {
        bool ok = false;
        parte.toLongLong(&ok);
        if (!ok)
            return falha(QStringLiteral("version \"%1\" is not numeric").arg(versao));
    }
    return VersaoDisponivel{versao, linha.value(QStringLiteral("descriacao")).toString()};
}

QString VersaoBDLocal(Connection &c)
{
    // Rows are compared in code because a text maximum in SQL would put "9.0" above "10.0". With
    // no usable row the result is an empty string.
    Result r = c.exec(QStringLiteral("select versao from log_versao where versao is not null"));
    QString maior;
    for (r.first(); !r.eof(); r.next()) {
        const QString v = r[0].asString().trimmed();
        if (maior.isEmpty() || ComparaVersoes(v, maior) > 0)
            maior = v;
    }
    return maior;
}

// Gives no reason for an empty result: a failed query, an unknown local version and an up-to-date
// system all return nullopt.
std::optional<VersaoDisponivel> VersaoMaisNova(const ServicosFabricante &cfg, const QString &versaoLocal)
{
    const auto oferecida = ConsultaVersao(cfg);
    if (!oferecida || versaoLocal.trimmed().isEmpty())
        return std::nullopt;
    if (ComparaVersoes(versaoLocal, oferecida->versao) < 0)
        return oferecida;
    return std::nullopt;
}

namespace {

void descreveVersao(TFrmDownload &frm, const VersaoDisponivel &nova)
{
    // The two-argument arg() substitutes both values in one pass, so a "%1" inside the description
    // is left alone.
    frm.meInformacoes->appendPlainText(
        QStringLiteral("\n\nVantora - Nova versão disponível: %1\n\n\n%2").arg(nova.versao, nova.descricao));
}

} // namespace

// Silent variant of the check: any exception, from the database or from the form, ends as nullopt.
// A version is returned once the dialog has closed, whatever was chosen in it.
std::optional<VersaoDisponivel> UltimaVersao(const ServicosFabricante &cfg, Connection &c, QWidget *parent)
{
    try {
        const auto nova = VersaoMaisNova(cfg, VersaoBDLocal(c));
        if (!nova)
            return std::nullopt;
        TFrmDownload frm(parent, cfg, nova->versao);
        descreveVersao(frm, *nova);
        dialogs().exec(&frm);
        return nova;
    } catch (...) {
        return std::nullopt;
    }
}

// Does not set eHost, ePort or the cloud user and password, which UploadXml also reads.
ServicosFabricante ServicosDaInstalacao()
{
    const ConfiguracaoInstalacao &inst = instalacao();
    ServicosFabricante cfg;
    cfg.urlVersao = inst.servidorFabricante;
    cfg.autorizacaoVersao = inst.codigoAutorizacao;
    cfg.urlAtualizacoes = inst.urlAtualizacoes;
    cfg.chavePublicaAtualizacao = inst.chavePublicaAtualizacao;
    cfg.caBundle = inst.caCertificados;
    return cfg;
}

// Interactive variant: each early exit shows a message and then throws Abort, so a normal return
// always carries a new form, which is not yet shown.
TFrmDownload *CriaTelaDownload(const ServicosFabricante &cfg, Connection &c, QWidget *parent)
{
    if (cfg.urlVersao.trimmed().isEmpty()) {
        aviso(QStringLiteral("O serviço de atualizações não está configurado nesta instalação."));
        throw Abort();
    }
    QString falha;
    const auto oferecida = ConsultaVersao(cfg, &falha);
    if (!oferecida) {
        erro(QStringLiteral("Não foi possível consultar a versão disponível.\r\n\r\n") + falha);
        throw Abort();
    }
    const QString local = VersaoBDLocal(c);
    // An empty local version compares as 0, so the form is still offered here, whereas
    // VersaoMaisNova stops in that case.
    if (ComparaVersoes(local, oferecida->versao) >= 0) {
        informacao(QStringLiteral("O sistema já está na versão mais recente (%1).").arg(local));
        throw Abort();
    }
    auto *frm = new TFrmDownload(parent, cfg, oferecida->versao);
    descreveVersao(*frm, *oferecida);
    return frm;
}

QString UrlAtualizacao(const ServicosFabricante &cfg, const QString &versao)
{
    // Version "5.10.2" gives an address ending in "/5102.exe".
    return semBarraFinal(cfg.urlAtualizacoes) + QStringLiteral("/atualizacoes/Vantora/") + VersaoSemPontos(versao)
           + QStringLiteral(".exe");
}

// Success means the file is at destino and its signature matched. Once the download has started,
// each failure handled here deletes destino, so no partial or unverified file is left to be run.
ResultadoDownload BaixaAtualizacao(const ServicosFabricante &cfg, const QString &versao, const QString &destino,
                                   const platform::HttpProgress &progresso)
{
    ResultadoDownload r;
    // An older file goes first, even if the address is then refused, so it cannot be mistaken for
    // the new download.
    if (QFileInfo::exists(destino) && !QFile::remove(destino)) {
        r.erro = QStringLiteral("Não foi possível substituir %1").arg(destino);
        return r;
    }
    const QString url = UrlAtualizacao(cfg, versao);
    if (!https(url)) {
        r.erro = QStringLiteral("A atualização deve ser baixada por HTTPS");
        return r;
    }
    platform::HttpRequest req;
    req.url = url;
    req.headers = {{"Accept", "application/json"}};
    req.userAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    req.followRedirects = true;
    req.readTimeoutSeconds = 30;
    req.tls = tlsDe(cfg);
    req.progress = progresso;
    const platform::HttpResponse resp = platform::HttpClient().download(req, destino);
    if (!resp.ok()) {
        QFile::remove(destino);
        r.erro = resp.errorText();
        return r;
    }
    // The copy keeps the TLS settings, headers and time limit; progress is cleared so the small
    // signature request does not report to the caller's progress callback.
    platform::HttpRequest reqAss = req;
    reqAss.url = url + QStringLiteral(".sig");
    reqAss.progress = {};
    const platform::HttpResponse ass = platform::HttpClient().send(reqAss);
    QString erro;
    // The fixed prefix keeps erro non-empty on failure even if the verification gives no reason,
    // and the test below depends on that.
    if (!ass.ok())
        erro = QStringLiteral("Assinatura da atualização indisponível: ") + ass.errorText();
    else if (!platform::verificaAssinaturaArquivo(destino, ass.body, cfg.chavePublicaAtualizacao, &erro))
        erro = QStringLiteral("O arquivo baixado não passou na conferência de autenticidade: ") + erro;
    if (!erro.isEmpty()) {
        QFile::remove(destino);
        r.erro = erro;
        return r;
    }
    r.ok = true;
    r.assinatura = ass.body;
    return r;
}

// Returns false only when the server answers but does not confirm; a bad port, an unreadable file
// or a failed request throws instead.
bool UploadXml(const ServicosFabricante &cfg, const QString &arquivo, const QString &diretorio, const QString &chave,
               const QString &modelo, const QString &serie, const QString &numero, const QString &caminho,
               const QString &cnpj, const QString &data)
{
    bool portaOk = false;
    const int porta = cfg.ePort.trimmed().toInt(&portaOk);
    if (!portaOk)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(cfg.ePort).toStdString());
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1").arg(arquivo).toStdString());
    const QByteArray conteudo = f.readAll();

    // The event's input parameters, in their declared order.
    QJsonArray parametros;
    auto param = [&parametros](const QString &nome, const QString &tipo, const QJsonValue &valor) {
        parametros.append(QJsonObject{{QStringLiteral("nome"), nome}, {QStringLiteral("tipo"), tipo},
                                      {QStringLiteral("valor"), valor}});
    };
    param(QStringLiteral("Arquivo"), QStringLiteral("texto"), arquivo);
    param(QStringLiteral("Diretorio"), QStringLiteral("texto"), diretorio);
    // JSON cannot hold raw bytes, so the content travels as Base64, 4 characters for every 3
    // bytes, with the whole file in memory.
    param(QStringLiteral("FileSend"), QStringLiteral("binario"), QString::fromLatin1(conteudo.toBase64()));
    param(QStringLiteral("Data"), QStringLiteral("data"), data);
    param(QStringLiteral("CNPJ"), QStringLiteral("texto"), cnpj);
    param(QStringLiteral("CAMINHO"), QStringLiteral("texto"), caminho);
    param(QStringLiteral("Numero"), QStringLiteral("texto"), numero);
    param(QStringLiteral("serie"), QStringLiteral("texto"), serie);
    param(QStringLiteral("modelo"), QStringLiteral("texto"), modelo);
    param(QStringLiteral("chave"), QStringLiteral("texto"), chave);
    const QJsonObject corpo{{QStringLiteral("evento"), QStringLiteral("SendReplicationFile")},
                            {QStringLiteral("parametros"), parametros}};

    platform::HttpRequest req;
    req.method = "POST";
    req.url = QStringLiteral("https://%1:%2/SendReplicationFile").arg(cfg.eHost.trimmed()).arg(porta);
    req.body = QJsonDocument(corpo).toJson(QJsonDocument::Compact);
    req.headers = {{"Content-Type", "application/json; charset=utf-8"},
                   {"Accept", "application/json"},
                   {"Authorization", platform::basicAuthorization(cfg.usuarioNuvem, cfg.senhaNuvem)}};
    req.timeoutMs = 60000;
    req.tls = tlsDe(cfg);
    const platform::HttpResponse resp = platform::HttpClient().send(req);
    // Without a completed exchange there is no HTTP status to describe, so the transport error is
    // used; the next test covers error statuses.
    if (!resp.completed())
        throw std::runtime_error(resp.error.toStdString());
    if (!resp.ok())
        throw std::runtime_error(resp.errorText().toStdString());

    const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
    bool resultado = false;
    QString mensagemErro;
    const QJsonObject obj = doc.object();
    // Keys are matched without regard to case. A body that is not a JSON object yields no keys, so
    // resultado stays false; "result" must be a real boolean, as toBool() turns the string "true"
    // into false.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key().compare(QLatin1String("result"), Qt::CaseInsensitive) == 0)
            resultado = it.value().toBool();
        else if (it.key().compare(QLatin1String("erro"), Qt::CaseInsensitive) == 0
                 || it.key().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
            mensagemErro = it.value().toString();
    }
    // A non-empty error text outweighs a true result.
    if (!mensagemErro.isEmpty() || !resultado)
        return false;
    informacao(QStringLiteral("Upload concluído..."));
    return true;
}

} // namespace core
