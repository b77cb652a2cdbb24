/*
 * Answers the NF-e web services over loopback TLS, checking what a client sends and keeping enough
 * state for later calls to agree with earlier ones. session collects the HTTP request, records it,
 * applies per-request faults, delays and holds, and calls responder, which checks the transport
 * and picks a handler by exact path or by the last path segment. The built-in handlers pass the
 * request through mensagem, where envelope, schema and environment are checked, and answer from
 * m_cenario and the stored documents, batches, protocols and events. A failed check is added to
 * m_problemas and answered with a SOAP fault. Test code sets and reads this state while calls are
 * served, so m_mutex guards it; handlers take that mutex themselves and must be called without it
 * held.
 */
#include "testsupport/FakeSefaz.h"

#include "testsupport/TestCertificates.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace testsupport {

namespace {

const char *reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Content-Length is computed from the full body even when cutAfter shortens what is sent. With a
// body of 500 bytes and cutAfter 100 the client is promised 500 bytes, gets 100 and then sees the
// connection close. A negative cutAfter sends the body whole, while 0 sends headers alone.
QByteArray serializar(const FakeHttpResponse &resp)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonOf(resp.status) + "\r\n";
    for (const auto &h : resp.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += resp.cutAfter >= 0 ? resp.body.left(resp.cutAfter) : resp.body;
    return out;
}

// An empty body gets no Content-Type, so soap(200, {}) stands for an answer that arrived with
// success but carries nothing. The fault and lost-answer paths rely on that form.
FakeHttpResponse soap(int status, const QByteArray &body)
{
    FakeHttpResponse r;
    r.status = status;
    r.body = body;
    if (!body.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/soap+xml; charset=utf-8")));
    return r;
}

QByteArray falhaSoap()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code>"
           "<soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">"
           "Erro interno do servidor</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

const QByteArray kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray kVerAplic = "FAKE-SEFAZ-1.0";

// The offset is fixed at three hours behind UTC, whatever the time zone of the machine running the
// tests. The text therefore ends in -03:00 and has whole seconds, as in 2026-12-01T10:00:00-03:00.
QByteArray agoraBrasilia()
{
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1();
}

// A well-formed envelope whose Body is empty: the HTTP status and the XML both look right, and the
// client finds out only when it looks for the result element.
QByteArray semResultado()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body/></soap:Envelope>";
}

// Codes without a case of their own fall to the duplicate text, so a scenario that answers with
// another code gets a reason that does not describe it. For a document's protocol the scenario's
// xMotivoProtocolo replaces this text; the batch, query and number-voiding answers use it as it
// stands.
QByteArray motivoPadrao(int cStat)
{
    switch (cStat) {
    case 100: return "Autorizado o uso da NF-e";
    case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
    case 102: return "Inutilizacao de numero homologado";
    case 103: return "Lote recebido com sucesso";
    case 104: return "Lote processado";
    case 105: return "Lote em processamento";
    case 106: return "Lote nao localizado";
    case 101: return "Cancelamento de NF-e homologado";
    case 110: return "Uso Denegado";
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 302: return "Uso Denegado: Irregularidade fiscal do destinatario";
    case 303: return "Uso Denegado: Destinatario nao habilitado a operar na UF";
    case 539: return "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso";
    case 563: return "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
    default: return "Rejeicao: Duplicidade de NF-e";
    }
}

// Every element of that name (with its content) in a text, in order.
QList<QByteArray> elementos(const QByteArray &xml, const QByteArray &nome)
{
    // The search works on bytes and returns untouched slices, because the signature is checked
    // over these pieces and rebuilding the XML could change them. It does not track nesting: an
    // element holding another of the same name would end at the inner closing tag.
    QList<QByteArray> out;
    const QByteArray abre = '<' + nome;
    const QByteArray fecha = "</" + nome + '>';
    qsizetype i = 0;
    for (;;) {
        i = xml.indexOf(abre, i);
        if (i < 0)
            break;
        const qsizetype j = i + abre.size();
        const char c = j < xml.size() ? xml.at(j) : '\0';
        // Only a space or '>' may follow the name, so a longer name that starts the same way is
        // passed over: looking for "evento" does not stop at "<eventoX>". An opening tag that
        // breaks the line right after its name is not found either.
        if (c != ' ' && c != '>') {
            i += abre.size();
            continue;
        }
        const qsizetype f = xml.indexOf(fecha, i);
        // An element with no closing tag ends the search, and the elements found before it are
        // still returned.
        if (f < 0)
            break;
        out << xml.mid(i, f + fecha.size() - i);
        i = f + fecha.size();
    }
    return out;
}

// A compressed message (Base64 of a gzip stream) opened by the gzip program; empty when it is not one.
QByteArray gunzipBase64(const QByteArray &texto)
{
    // Bad characters abort the decoding instead of being skipped, so damaged Base64 yields an
    // empty result rather than a shorter gzip stream. Blanks around the text are removed first
    // because they would count as errors.
    const auto b64 = QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!b64 || b64.decoded.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    if (!p.waitForStarted(30000))
        return {};
    p.write(b64.decoded);
    // Closing the input tells gzip that the stream is over; without it the program would keep
    // waiting for more and the wait below would run into its timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Takes the first match in the text, whichever element carries it, so for an NFe the "Id" found is
// the one that comes first in the document. The required blank before the name keeps "Id" from
// matching the tail of a longer attribute name. The name goes into the pattern unescaped, and an
// absent attribute looks the same as an empty one.
QByteArray atributo(const QByteArray &xml, const QByteArray &nome)
{
    const QRegularExpression re(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QString::fromLatin1(nome)));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

// "/NFe-SP/NFeAutorizacao4" gives "NFeAutorizacao4", and a path without a slash is returned whole.
// The case is kept, so callers lower it before looking into the maps keyed by service.
QString ultimoSegmento(const QByteArray &path)
{
    const int p = path.lastIndexOf('/');
    return QString::fromLatin1(p < 0 ? path : path.mid(p + 1));
}

} // namespace

FakeSefaz::FakeSefaz()
{
    const TestCertificates &c = TestCertificates::instance();
    LoopbackTls tls;
    tls.enabled = true;
    tls.immediate = true;
    tls.certFile = c.serverCert;
    tls.keyFile = c.serverKey;
    tls.caFile = c.caCert;
    tls.requireClientCert = true;
    m_tmp = std::make_unique<QTemporaryDir>();
    // The handlers and the temporary folder must exist before the server does: once LoopbackServer
    // is constructed a connection may call session, which needs the handler map, and checking a
    // message writes to m_tmp.
    reset();
    m_server = std::make_unique<LoopbackServer>(tls, [this](QSslSocket *s) { session(s); });
}

FakeSefaz::~FakeSefaz() = default;

quint16 FakeSefaz::port() const
{
    return m_server->port();
}

QString FakeSefaz::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

// The authority is the first path segment and the service the last. Handlers set by service answer
// for any authority, while setHandlerPath can script a single one, for instance
// "/NFe-SP/NFeAutorizacao4" without touching "/NFe-SVRS/NFeAutorizacao4".
QString FakeSefaz::url(const QString &autoridade, const QString &wsdl) const
{
    return baseUrl() + QLatin1Char('/') + autoridade + QLatin1Char('/') + wsdl;
}

QString FakeSefaz::caBundle()
{
    return TestCertificates::instance().caCert;
}

QString FakeSefaz::clientP12()
{
    return TestCertificates::instance().clientP12;
}

QByteArray FakeSefaz::clientP12Senha()
{
    return TestCertificates::instance().clientP12Password.toUtf8();
}

// The path must match exactly, case included, and it wins over a handler set for the service. It
// stays in force until reset.
void FakeSefaz::setHandlerPath(const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_porPath.insert(path, std::move(handler));
}

// The name is stored in lower case, as responder looks it up, so the caller may write it in any
// case. Setting a service that already has a built-in handler replaces that handler until reset
// installs it again.
void FakeSefaz::setHandlerServico(const QString &wsdl, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_porServico.insert(wsdl.toLower(), std::move(handler));
}

void FakeSefaz::setFalha(Falha falha, int atrasoMs)
{
    QMutexLocker lock(&m_mutex);
    m_falha = falha;
    m_atrasoMs = atrasoMs;
}

// The function is chosen by service and called for each request to it, from session and outside
// the mutex, so it may call the public methods that lock. It is asked before responder runs, and
// the faults that replace the answer keep the handler from running at all.
void FakeSefaz::setFalhaPorPedido(const QString &wsdl, std::function<FalhaPedido(const FakeHttpRequest &)> escolha)
{
    QMutexLocker lock(&m_mutex);
    m_falhaPorPedido.insert(wsdl.toLower(), std::move(escolha));
}

// With a limit above zero, responder checks on each call it accepts whether the application's
// event loop gets to run within that time, and janelaRodou gains one entry for the result. Zero
// turns the check off.
void FakeSefaz::setEsperaJanela(int limiteMs)
{
    QMutexLocker lock(&m_mutex);
    m_esperaJanelaMs = limiteMs;
}

QList<bool> FakeSefaz::janelaRodou() const
{
    QMutexLocker lock(&m_mutex);
    return m_janelaRodou;
}

// Holds one service at a time. Naming another one releases the answers held for the first, since
// their timers compare the name they were held under with the current one.
void FakeSefaz::reterRespostas(const QString &wsdl)
{
    QMutexLocker lock(&m_mutex);
    m_servicoRetido = wsdl.toLower();
}

void FakeSefaz::liberarRespostas()
{
    QMutexLocker lock(&m_mutex);
    m_servicoRetido.clear();
}

// Counts the calls held since the last reset and does not go down when they are released. A call
// is counted before its handler runs, so the count alone does not show that the state of that call
// has been stored yet.
int FakeSefaz::respostasRetidas() const
{
    QMutexLocker lock(&m_mutex);
    return m_retidas;
}

// Clears the state and installs the built-in handlers again, dropping those the test had set.
// Clearing m_servicoRetido also lets go of answers still being held. m_sequencia is left alone, so
// protocol and receipt numbers continue and are not reused after a reset on the same object.
void FakeSefaz::reset()
{
    QMutexLocker lock(&m_mutex);
    m_porPath.clear();
    m_porServico.clear();
    m_falhaPorPedido.clear();
    m_falha = Falha::Nenhuma;
    m_atrasoMs = 0;
    m_esperaJanelaMs = 0;
    m_janelaRodou.clear();
    m_servicoRetido.clear();
    m_retidas = 0;
    m_requests.clear();
    m_problemas.clear();
    m_cenario = Cenario();
    m_autorizadas.clear();
    m_ordemAutorizadas.clear();
    m_rejeicoes.clear();
    m_denegadas.clear();
    m_documentos.clear();
    m_lotes.clear();
    m_inutilizadas.clear();
    m_eventos.clear();
    instalarPadroes();
}

// Runs with m_mutex already held by reset and takes no lock itself. The keys must be in lower
// case, because the lookup lowers the last path segment; a key with a capital letter would not be
// found and the service would answer 404.
void FakeSefaz::instalarPadroes()
{
    m_porServico.insert(QStringLiteral("nfestatusservico4"), [this](const FakeHttpRequest &r) { return statusVerificado(r); });
    m_porServico.insert(QStringLiteral("nfeautorizacao4"), [this](const FakeHttpRequest &r) { return autorizacao(r); });
    m_porServico.insert(QStringLiteral("nferetautorizacao4"), [this](const FakeHttpRequest &r) { return retAutorizacao(r); });
    m_porServico.insert(QStringLiteral("nfeconsultaprotocolo4"),
                        [this](const FakeHttpRequest &r) { return consultaProtocolo(r); });
    m_porServico.insert(QStringLiteral("nfeinutilizacao4"), [this](const FakeHttpRequest &r) { return inutilizacao(r); });
    m_porServico.insert(QStringLiteral("nferecepcaoevento4"), [this](const FakeHttpRequest &r) { return evento(r); });
    m_porServico.insert(QStringLiteral("nfedistribuicaodfe"), [this](const FakeHttpRequest &r) { return distribuicao(r); });
    m_porServico.insert(QStringLiteral("cadconsultacadastro4"), [this](const FakeHttpRequest &r) { return cadastro(r); });
    m_porServico.insert(QStringLiteral("cscnfce"), [this](const FakeHttpRequest &r) { return csc(r); });
}

QList<FakeSefaz::EventoRegistrado> FakeSefaz::eventos() const
{
    QMutexLocker lock(&m_mutex);
    return m_eventos;
}

void FakeSefaz::setCenario(const Cenario &cenario)
{
    QMutexLocker lock(&m_mutex);
    m_cenario = cenario;
}

// The hash has no order of its own, so m_ordemAutorizadas supplies the order in which the keys
// were registered. The list is built from copies under the lock and stays valid after later calls
// change the state.
QList<FakeSefaz::Autorizada> FakeSefaz::autorizadas() const
{
    QMutexLocker lock(&m_mutex);
    QList<Autorizada> out;
    for (const QString &k : m_ordemAutorizadas)
        out << m_autorizadas.value(k);
    return out;
}

// The list follows the hash, so its order means nothing; tests should look an entry up by its key
// instead of by position.
QList<FakeSefaz::Autorizada> FakeSefaz::denegadas() const
{
    QMutexLocker lock(&m_mutex);
    return m_denegadas.values();
}

QStringList FakeSefaz::inutilizadas() const
{
    QMutexLocker lock(&m_mutex);
    return m_inutilizadas;
}

// The folder comes from a macro that the build must define. validarSchema joins it to the file
// name with nothing in between, so the value has to end with a slash.
QString FakeSefaz::pastaSchemas()
{
    return QStringLiteral(VANTORA_PASTA_SCHEMAS);
}

// Modulo 11 check digit: from the right the digits are multiplied by 2 to 9, starting again at 2
// after 9, and added up. For the 43 digits built in chaveDistribuida the sum is 633, 633 % 11 is 6
// and the digit is 11 - 6 = 5. Remainders 0 and 1 would give 11 and 10, which are not single
// digits, so both become 0. The input must be digits alone, as digitValue returns -1 for other
// characters.
int FakeSefaz::digitoChave(const QString &chave43)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

void FakeSefaz::problema(const QString &texto)
{
    QMutexLocker lock(&m_mutex);
    m_problemas << texto;
}

// Writes the message to a file and runs xmllint on it, without network access for included
// schemas. True needs a normal exit with code 0 within 30 seconds, so a missing xmllint or a
// timeout counts as an invalid message. erro receives the program's output in either case, and
// after a program that did not start it is empty.
bool FakeSefaz::validarSchema(const QByteArray &xml, const QString &xsd, QString &erro)
{
    // The counter is shared by all instances and atomic, so two checks in the same process do not
    // write to the same file name.
    static QAtomicInt n;
    const QString arq = m_tmp->path() + QStringLiteral("/msg%1.xml").arg(n.fetchAndAddRelaxed(1));
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly)) {
        erro = QStringLiteral("não gravou ") + arq;
        return false;
    }
    f.write(xml);
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                        pastaSchemas() + xsd, arq});
    const bool fim = p.waitForFinished(30000);
    erro = QString::fromUtf8(p.readAll());
    QFile::remove(arq);
    return fim && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs xmlsec1 on the document, trusting the test CA alone, so the signing certificate has to
// chain to it. A signature that does not verify is also added to m_problemas with the program's
// output. problema takes m_mutex, so the caller must not be holding it.
bool FakeSefaz::verificarAssinatura(const QByteArray &xml, const QString &noComId)
{
    static QAtomicInt n;
    const QString arq = m_tmp->path() + QStringLiteral("/sig%1.xml").arg(n.fetchAndAddRelaxed(1));
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(xml);
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The signature points at the signed element by its Id, and without a DTD the library does not
    // know which attribute is an identifier. The --id-attr option names it, together with the
    // namespace and name of the element that carries it; otherwise the reference could not be
    // resolved.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), caBundle(),
                                        QStringLiteral("--id-attr:Id"),
                                        QString::fromLatin1(kNsNFe) + QLatin1Char(':') + noComId, arq});
    const bool fim = p.waitForFinished(30000);
    const QString saida = QString::fromUtf8(p.readAll());
    QFile::remove(arq);
    const bool ok = fim && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        problema(QStringLiteral("assinatura de %1 não confere: %2").arg(noComId, saida));
    return ok;
}

QByteArray FakeSefaz::mensagem(const FakeHttpRequest &req, const QString &wsdl, const QString &operacao,
                               const QString &xsd)
{
    return mensagem(req, wsdl, operacao, xsd, Envelope());
}

// Checks a request and returns the inner message, or an empty array after adding what it found to
// m_problemas. Callers treat empty as failure and answer a fault. The envelope is parsed to check
// its structure, but the message itself is cut out of the raw body so that its bytes stay as they
// were signed.
QByteArray FakeSefaz::mensagem(const FakeHttpRequest &req, const QString &wsdl, const QString &operacao,
                               const QString &xsd, const Envelope &opcoes)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + wsdl;
    QStringList erros;
    const QByteArray acao = req.header("SOAPAction");
    // The expected header includes the quotes: the service namespace, a slash and the operation,
    // between double quotes. An action sent without them is reported.
    const QByteArray acaoEsperada = '"' + (ns + QLatin1Char('/') + operacao).toUtf8() + '"';
    if (acao != acaoEsperada)
        erros << QStringLiteral("SOAPAction %1, esperada %2").arg(QString::fromUtf8(acao), QString::fromUtf8(acaoEsperada));

    QXmlStreamReader r(req.body);
    // nivel is the depth of the element just opened: 1 must be the Envelope, 2 the Header or Body,
    // 3 the wrapper named in opcoes.corpo, in the namespace of the service. Once a right wrapper
    // has been seen, dados stays true, so a sibling after it does not undo the result.
    int nivel = 0;
    bool envelope = false, corpo = false, dados = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++nivel;
            const QString nsEnv = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
            if (nivel == 1)
                envelope = r.name() == QLatin1String("Envelope") && r.namespaceUri() == nsEnv;
            else if (nivel == 2 && r.name() == QLatin1String("Header") && r.namespaceUri() == nsEnv && !opcoes.cabecalho)
                erros << QStringLiteral("cabeçalho SOAP no leiaute 4.00");
            else if (nivel == 2 && r.name() == QLatin1String("Body") && r.namespaceUri() == nsEnv)
                corpo = true;
            else if (nivel == 3 && corpo && !dados)
                dados = r.name() == opcoes.corpo && r.namespaceUri() == ns;
        } else if (t == QXmlStreamReader::EndElement) {
            --nivel;
        }
    }
    if (r.hasError())
        erros << QStringLiteral("envelope ilegível: ") + r.errorString();
    if (!envelope || !corpo || !dados)
        erros << QStringLiteral("envelope sem soap12:Envelope/Body/%1 em ").arg(opcoes.corpo) + ns;

    QByteArray msg;
    const QByteArray elemento = opcoes.compactada ? QByteArray("nfeDadosMsgZip") : QByteArray("nfeDadosMsg");
    // The opening tag may carry attributes, so the message starts after its '>'. The closing tag
    // is searched from the end and must be written without a prefix, as must the opening one. If
    // either is missing msg stays empty and is reported below.
    const qsizetype ini = req.body.indexOf(QByteArray("<" + elemento));
    const qsizetype abre = ini < 0 ? -1 : req.body.indexOf('>', ini);
    const qsizetype fim = req.body.lastIndexOf(QByteArray("</" + elemento + ">"));
    if (abre > 0 && fim > abre)
        msg = req.body.mid(abre + 1, fim - abre - 1);
    if (opcoes.compactada && !msg.isEmpty()) {
        // The declared XML, gzip, Base64.
        const QByteArray xml = gunzipBase64(msg);
        const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        if (!xml.startsWith(declaracao))
            erros << QStringLiteral("mensagem compactada ilegível ou sem a declaração XML");
        // The declaration is dropped so that a compressed message continues in the same form as a
        // plain one. When decompression fails xml is empty, and two problems are recorded: the
        // unreadable content and the empty message.
        msg = xml.mid(declaracao.size());
    }
    QString erroSchema;
    if (msg.isEmpty())
        erros << QStringLiteral("mensagem vazia");
    // The schema is tried only when the envelope raised nothing, which avoids running xmllint on a
    // bad cut, and the tpAmb check comes only after the schema passed. An empty xsd skips
    // validation, as the CSC service needs. All this runs before the lock is taken, since the
    // program may take seconds.
    if (erros.isEmpty() && !xsd.isEmpty() && !validarSchema(msg, xsd, erroSchema))
        erros << QStringLiteral("mensagem fora do schema %1: %2").arg(xsd, erroSchema);
    if (erros.isEmpty() && opcoes.tpAmb && valorTag(msg, "tpAmb") != "2")
        erros << QStringLiteral("tpAmb diferente de homologação");
    if (!erros.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_problemas << erros;
        return {};
    }
    return msg;
}

// The built-in handler for the status service: it adds the checks and leaves the answer to
// respostaStatus, which performs none and can answer an incomplete request.
FakeHttpResponse FakeSefaz::statusVerificado(const FakeHttpRequest &req)
{
    if (mensagem(req, QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"),
                 QStringLiteral("consStatServ_v4.00.xsd"))
            .isEmpty())
        return soap(500, falhaSoap());
    return respostaStatus(req);
}

// Decides the outcome for one document and returns its protNFe. A duplicate number comes first,
// then a broken rule stored by autorizacao, then the scenario's code. With guardar the result is
// also stored for later queries. It takes m_mutex for its whole length, so callers must have
// released it.
QByteArray FakeSefaz::protocolo(const QString &chave, const QString &digVal, bool guardar)
{
    QMutexLocker lock(&m_mutex);
    int cStat = m_cenario.cStatProtocolo;
    // Issuer, model, series and number already authorised under another key: refused as a duplicate.
    QString outra;
    // Characters 6 to 33 of the key hold the issuer (14), model (2), series (3) and number (9).
    // The first six, state and month, and the last ten, emission type, random code and check
    // digit, may differ while the number is still the same. Denied keys count too, because a
    // denial uses up the number. The same key sent again is not treated as a duplicate here.
    for (const QHash<QString, Autorizada> *guardadas : {&m_autorizadas, &m_denegadas})
        for (const Autorizada &a : *guardadas)
            if (a.chave != chave && a.chave.mid(6, 28) == chave.mid(6, 28)) {
                cStat = 539;
                outra = a.chave;
            }
    QByteArray motivo = m_cenario.xMotivoProtocolo.toUtf8();
    const auto regra = m_rejeicoes.constFind(chave);
    if (regra != m_rejeicoes.cend() && outra.isEmpty()) {
        cStat = regra->cStat;
        motivo = regra->motivo.toUtf8();
    }
    // A reason given by the scenario or by a rule is kept; otherwise the text follows the code,
    // and a duplicate names the key that holds the number, in the form " [chNFe:...]".
    if (motivo.isEmpty())
        motivo = motivoPadrao(cStat) + (outra.isEmpty() ? QByteArray() : " [chNFe:" + outra.toLatin1() + "]");
    QString chaveProt = chave;
    if (m_cenario.protocoloDeOutraChave) {
        // Another document number, with a right check digit.
        QString base = chave.left(43);
        // Position 25 is where the nine-digit number starts: 6 + 14 + 2 + 3. It goes up by one
        // with its zeros kept, 000004321 becoming 000004322, and the check digit is computed again
        // so that the key is wrong only in not being the one sent.
        base.replace(25, 9, QStringLiteral("%1").arg(base.mid(25, 9).toLongLong() + 1, 9, 10, QLatin1Char('0')));
        chaveProt = base + QString::number(digitoChave(base));
    }
    // Base64 distinguishes case, so the digest in capitals is a different value, though a
    // comparison that ignores case would accept it.
    QString digest = m_cenario.digValEmMaiusculas ? digVal.toUpper() : digVal;
    if (m_cenario.digValDeOutroDocumento)
        digest = QString::fromLatin1(QCryptographicHash::hash(digVal.toLatin1(), QCryptographicHash::Sha1).toBase64());
    // The protocol number decides the shape: with one the answer carries the Id, nProt and digVal,
    // and without one it is a plain refusal. It is called again below when what is stored must
    // differ from what is answered.
    const auto montar = [&](int status, const QByteArray &texto, const QByteArray &nProt) {
        QByteArray p = "<protNFe versao=\"4.00\"><infProt";
        if (!nProt.isEmpty())
            p += " Id=\"ID" + nProt + "\"";
        p += "><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><chNFe>" + chaveProt.toLatin1() +
             "</chNFe><dhRecbto>" + agoraBrasilia() + "</dhRecbto>";
        if (!nProt.isEmpty())
            p += "<nProt>" + nProt + "</nProt><digVal>" + digest.toLatin1() + "</digVal>";
        p += "<cStat>" + QByteArray::number(status) + "</cStat><xMotivo>" + texto + "</xMotivo></infProt></protNFe>";
        return p;
    };
    const bool autorizado = cStat == 100 || cStat == 150;
    // A denial spends the number: it comes with a protocol, and the key is kept as denied.
    const bool denegado = cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
    // rejeitadaJaAutorizada answers a refusal while the key is registered as authorised, as if an
    // earlier sending had gone through and the client had not learnt of it. A number held by
    // another key is excluded from this.
    const bool registrar = guardar && (autorizado || (m_cenario.rejeitadaJaAutorizada && outra.isEmpty()));
    // Fifteen digits: the fixed start and the sequence padded to ten, so sequence 7 gives
    // 135260000000007. The sequence moves only when something is going to be stored, and it also
    // feeds receipts, events and voided numbers.
    const QByteArray nProt = registrar || (guardar && denegado)
                                 ? QByteArray("13526") + QByteArray::number(++m_sequencia).rightJustified(10, '0')
                                 : QByteArray();
    const QByteArray p = montar(cStat, motivo, autorizado || denegado ? nProt : QByteArray());
    if (guardar && denegado)
        m_denegadas.insert(chaveProt, Autorizada{chaveProt, QString::fromLatin1(nProt), digest, p});
    if (registrar) {
        // For a refusal that is registered all the same, the answer has no protocol, but the
        // stored copy is built with code 100 and the new number. A later query on the key then
        // finds an ordinary authorisation. The entry goes under chaveProt, which differs from the
        // key sent when protocoloDeOutraChave is on.
        const QByteArray guardado = autorizado ? p : montar(100, motivoPadrao(100), nProt);
        m_autorizadas.insert(chaveProt, Autorizada{chaveProt, QString::fromLatin1(nProt), digest, guardado});
        m_ordemAutorizadas << chaveProt;
    }
    return p;
}

// Checks the batch document by document, stores each one and its first broken rule, and then
// answers as the scenario asks: a batch code, a receipt, or the protocol at once. The checks go on
// after a failure, so m_problemas covers the whole batch before the fault is returned.
FakeHttpResponse FakeSefaz::autorizacao(const FakeHttpRequest &req)
{
    // A compressed batch comes in nfeDadosMsgZip under the action with "ZIP" appended.
    Envelope envelope;
    envelope.compactada = req.body.contains("<nfeDadosMsgZip");
    if (envelope.compactada)
        envelope.corpo = QStringLiteral("nfeDadosMsgZip");
    const QByteArray msg = mensagem(req, QStringLiteral("NFeAutorizacao4"),
                                    envelope.compactada ? QStringLiteral("nfeAutorizacaoLoteZIP")
                                                        : QStringLiteral("nfeAutorizacaoLote"),
                                    QStringLiteral("enviNFe_v4.00.xsd"), envelope);
    if (msg.isEmpty())
        return soap(500, falhaSoap());

    QList<QPair<QString, QString>> docs;
    bool ok = true;
    for (const QByteArray &nfe : elementos(msg, "NFe")) {
        const QString id = QString::fromLatin1(atributo(nfe, "Id"));
        // The Id is "NFe" followed by the 44 digits of the key, so the key starts at position 3
        // and its last digit must be the one computed from the other 43.
        const QString chave = id.mid(3);
        if (!id.startsWith(QLatin1String("NFe")) || chave.size() != 44 ||
            digitoChave(chave.left(43)) != chave.right(1).toInt()) {
            problema(QStringLiteral("chave com dígito errado: ") + id);
            ok = false;
        }
        if (valorTag(nfe, "tpAmb") != "2") {
            problema(QStringLiteral("documento fora de homologação: ") + id);
            ok = false;
        }
        QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe;
        const QByteArray decl = QByteArray("xmlns=\"") + kNsNFe + '"';
        // A document cut out of enviNFe loses the namespace it inherited from there. It is
        // declared again on the NFe element before the check, since the signed content includes
        // the namespace in scope and xmlsec1 looks for infNFe within it.
        if (!nfe.contains(decl))
            doc.replace(QByteArray("<NFe"), QByteArray(QByteArray("<NFe ") + decl));
        if (!verificarAssinatura(doc, QStringLiteral("infNFe")))
            ok = false;
        docs.append({chave, QString::fromLatin1(valorTag(nfe, "DigestValue"))});
        // The authority's rules beyond the schema: a document that breaks one is refused with its first.
        const QList<Rejeicao> regras = regrasNFe(doc, QDateTime::currentDateTimeUtc());
        {
            QMutexLocker lock(&m_mutex);
            // Stored from the NFe tag on, without the XML declaration, because distribuicao places
            // it inside nfeProc and a declaration is not allowed in the middle of a document.
            m_documentos.insert(chave, doc.mid(doc.indexOf("<NFe")));
            // A document that now passes clears the refusal kept from an earlier sending under the
            // same key; without this the corrected document would still be refused by protocolo.
            if (regras.isEmpty())
                m_rejeicoes.remove(chave);
            else
                m_rejeicoes.insert(chave, regras.first());
        }
    }
    if (!ok)
        return soap(500, falhaSoap());

    const bool sincrono = valorTag(msg, "indSinc") == "1";
    Cenario c;
    {
        QMutexLocker lock(&m_mutex);
        // A copy taken under the lock lets the rest of the method choose its path from one
        // consistent scenario, even if the test changes it meanwhile. protocolo does not use this
        // copy: it reads m_cenario again.
        c = m_cenario;
    }
    QByteArray ret = "<retEnviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>" + kVerAplic +
                     "</verAplic>";
    const QByteArray cabecalho = "<cUF>35</cUF><dhRecbto>" + agoraBrasilia() + "</dhRecbto>";
    if (c.cStatLote != 0) {
        ret += "<cStat>" + QByteArray::number(c.cStatLote) + "</cStat><xMotivo>" + motivoPadrao(c.cStatLote) +
               "</xMotivo>" + cabecalho;
    } else if (!sincrono || c.recebidoParaSincrono) {
        QByteArray nRec;
        {
            QMutexLocker lock(&m_mutex);
            nRec = "351" + QByteArray::number(++m_sequencia).rightJustified(12, '0');
            m_lotes.insert(QString::fromLatin1(nRec), Lote{c.rodadas105, docs});
        }
        ret += "<cStat>103</cStat><xMotivo>" + motivoPadrao(103) + "</xMotivo>" + cabecalho + "<infRec><nRec>" + nRec +
               "</nRec><tMed>1</tMed></infRec>";
    } else {
        // A synchronous request gets the protocol of the first document alone, and a batch without
        // documents would get the batch code with no protocol.
        const QByteArray prot = docs.isEmpty() ? QByteArray() : protocolo(docs[0].first, docs[0].second, true);
        ret += "<cStat>104</cStat><xMotivo>" + motivoPadrao(104) + "</xMotivo>" + cabecalho + prot;
    }
    ret += "</retEnviNFe>";
    // The answer is dropped only here, after documents, batch and protocols were stored, so the
    // client is left without a result while a later query finds the outcome.
    if (c.perderRespostaAutorizacao)
        return soap(200, {});
    return soap(200, envelopeResposta(QStringLiteral("NFeAutorizacao4"), ret));
}

// Looks the receipt up: an unknown one answers 106, a known one 105 while restantes105 is above
// zero, and then 104 with the protocols. With rodadas105 at 2 the first two queries get 105 and
// the third gets 104. The batch is not removed, so a later query answers 104 as well.
FakeHttpResponse FakeSefaz::retAutorizacao(const FakeHttpRequest &req)
{
    const QByteArray msg = mensagem(req, QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("nfeRetAutorizacaoLote"),
                                    QStringLiteral("consReciNFe_v4.00.xsd"));
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    const QString nRec = QString::fromLatin1(valorTag(msg, "nRec"));
    int cStat = 106;
    QList<QPair<QString, QString>> docs;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_lotes.find(nRec);
        if (it != m_lotes.end()) {
            if (it->restantes105 > 0) {
                --it->restantes105;
                cStat = 105;
            } else {
                cStat = 104;
                docs = it->documentos;
            }
        }
    }
    QByteArray ret = "<retConsReciNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>" +
                     kVerAplic + "</verAplic><nRec>" + nRec.toLatin1() + "</nRec><cStat>" + QByteArray::number(cStat) +
                     "</cStat><xMotivo>" + motivoPadrao(cStat) + "</xMotivo><cUF>35</cUF><dhRecbto>" +
                     agoraBrasilia() + "</dhRecbto>";
    // Done after the lock above is released, because protocolo takes the same mutex for each
    // document.
    for (const auto &d : docs)
        ret += protocolo(d.first, d.second, true);
    ret += "</retConsReciNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeRetAutorizacao4"), ret));
}

// Answers the situation of a key from what was stored: authorised first, then denied, and 217 when
// neither is known. An authorised key is reported as 100 even if its protocol says 150; a denied
// one repeats the code in its stored protocol.
FakeHttpResponse FakeSefaz::consultaProtocolo(const FakeHttpRequest &req)
{
    const QByteArray msg = mensagem(req, QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"),
                                    QStringLiteral("consSitNFe_v4.00.xsd"));
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    const QString chave = QString::fromLatin1(valorTag(msg, "chNFe"));
    if (digitoChave(chave.left(43)) != chave.right(1).toInt()) {
        problema(QStringLiteral("chave consultada com dígito errado: ") + chave);
        return soap(500, falhaSoap());
    }
    QByteArray prot;
    int cStat = 217;
    {
        QMutexLocker lock(&m_mutex);
        prot = m_autorizadas.value(chave).protNFe;
        if (!prot.isEmpty()) {
            cStat = 100;
        } else if (m_denegadas.contains(chave)) {
            // A denied key answers its denial, with the protocol of the denial.
            prot = m_denegadas.value(chave).protNFe;
            cStat = valorTag(prot, "cStat").toInt();
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        // A registered cancellation (110111) turns 100 into 101, while the protocol sent along
        // remains the one of the authorisation. Denied and unknown keys are left as they are.
        for (const EventoRegistrado &e : std::as_const(m_eventos))
            if (cStat == 100 && e.chave == chave && e.tpEvento == QLatin1String("110111"))
                cStat = 101;
        // A code forced by the scenario wins over the stored state and removes the protocol. With
        // prot empty the events below are left out too, even when eventosNaConsulta is set.
        if (m_cenario.cStatConsulta != 0) {
            cStat = m_cenario.cStatConsulta;
            prot.clear();
        }
    }
    // The events registered on the key, each as its processed event, when the scenario asks for them.
    QByteArray eventos;
    {
        QMutexLocker lock(&m_mutex);
        if (m_cenario.eventosNaConsulta && !prot.isEmpty())
            for (const EventoRegistrado &e : std::as_const(m_eventos))
                if (e.chave == chave) {
                    QByteArray evento = e.evento;
                    if (!evento.contains("xmlns="))
                        evento.replace(QByteArray("<evento "), QByteArray("<evento xmlns=\"" + kNsNFe + "\" "));
                    eventos += "<procEventoNFe versao=\"1.00\" xmlns=\"" + kNsNFe + "\">" + evento + e.retEvento +
                               "</procEventoNFe>";
                }
    }
    const QByteArray ret = "<retConsSitNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>" +
                           kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                           motivoPadrao(cStat) + "</xMotivo><cUF>" + chave.left(2).toLatin1() + "</cUF><dhRecbto>" +
                           agoraBrasilia() + "</dhRecbto><chNFe>" + chave.toLatin1() + "</chNFe>" + prot + eventos +
                           "</retConsSitNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeConsultaProtocolo4"), ret));
}

// Answers a request to void a range of numbers. The signature and the Id are both checked before
// the fault is returned, so one call can record both problems. Only code 102 stores the Id and
// gives a protocol; the range is then listed by inutilizadas, and authorising a number inside it
// is not prevented.
FakeHttpResponse FakeSefaz::inutilizacao(const FakeHttpRequest &req)
{
    const QByteArray msg = mensagem(req, QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF"),
                                    QStringLiteral("inutNFe_v4.00.xsd"));
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    const QByteArray id = atributo(msg, "Id");
    const QByteArray cUF = valorTag(msg, "cUF"), ano = valorTag(msg, "ano"), cnpj = valorTag(msg, "CNPJ"),
                     mod = valorTag(msg, "mod"), serie = valorTag(msg, "serie"), ini = valorTag(msg, "nNFIni"),
                     fim = valorTag(msg, "nNFFin");
    // The message carries series and numbers without leading zeros, but the Id needs them at full
    // width. Series 1, numbers 5 to 7 end the Id with 001000000005000000007.
    const QByteArray esperado = "ID" + cUF + ano + cnpj + mod + serie.rightJustified(3, '0') +
                                ini.rightJustified(9, '0') + fim.rightJustified(9, '0');
    bool ok = verificarAssinatura("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + msg, QStringLiteral("infInut"));
    if (id != esperado) {
        problema(QStringLiteral("Id da inutilização %1, esperado %2").arg(QString::fromLatin1(id), QString::fromLatin1(esperado)));
        ok = false;
    }
    if (!ok)
        return soap(500, falhaSoap());

    int cStat;
    QByteArray nProt;
    {
        QMutexLocker lock(&m_mutex);
        cStat = m_cenario.cStatInutilizacao;
        if (cStat == 102) {
            m_inutilizadas << QString::fromLatin1(id);
            nProt = "13526" + QByteArray::number(++m_sequencia).rightJustified(10, '0');
        }
    }
    QByteArray ret = "<retInutNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>" +
                     kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                     motivoPadrao(cStat) + "</xMotivo><cUF>" + cUF + "</cUF><ano>" + ano + "</ano><CNPJ>" + cnpj +
                     "</CNPJ><mod>" + mod + "</mod><serie>" + serie + "</serie><nNFIni>" + ini + "</nNFIni><nNFFin>" +
                     fim + "</nNFFin><dhRecbto>" + agoraBrasilia() + "</dhRecbto>";
    if (!nProt.isEmpty())
        ret += "<nProt>" + nProt + "</nProt>";
    ret += "</infInut></retInutNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeInutilizacao4"), ret));
}

namespace {

QByteArray motivoEvento(int cStat)
{
    switch (cStat) {
    case 128: return "Lote de evento processado";
    case 135: return "Evento registrado e vinculado a NF-e";
    case 136: return "Evento registrado, mas nao vinculado a NF-e";
    case 155: return "Cancelamento homologado fora de prazo";
    case 573: return "Rejeicao: Duplicidade de evento";
    default: return "Rejeicao: Duplicidade de evento";
    }
}

// gzip made by the gzip program, then Base64.
QByteArray gzipBase64(const QByteArray &dados)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    p.waitForStarted(30000);
    p.write(dados);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toBase64();
}

// This service wraps its result in a Response and a Result element named after the operation, not
// in the nfeResultMsg that envelopeResposta writes, so the two helpers cannot be exchanged.
QByteArray envelopeDistribuicao(const QByteArray &resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeDistDFeInteresseResponse "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult>" +
           resultado + "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
}

} // namespace

QString FakeSefaz::cnpjEmitenteDistribuido()
{
    return QStringLiteral("11444777000161");
}

// A fixed key, the same on each call, so a test can compare it with what the client stored. Its
// check digit comes out as 5.
QString FakeSefaz::chaveDistribuida()
{
    // state 35, December 2026, the issuer, model 55, series 1, number 4321, normal emission.
    const QString chave43 = QStringLiteral("352612") + cnpjEmitenteDistribuido() + QStringLiteral("55001000004321112345678");
    return chave43 + QString::number(digitoChave(chave43));
}

// Handles a batch of events: one bad key or signature refuses the whole batch, but after that each
// event gets its own code. Registered events go into m_eventos, where consultaProtocolo finds
// cancellations and the events it attaches. The key does not have to be known here for its event
// to be registered.
FakeHttpResponse FakeSefaz::evento(const FakeHttpRequest &req)
{
    const QByteArray msg = mensagem(req, QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"),
                                    QStringLiteral("envEvento_v1.00.xsd"));
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    const QList<QByteArray> eventos = elementos(msg, "evento");
    bool ok = !eventos.isEmpty();
    for (const QByteArray &ev : eventos) {
        const QString chave = QString::fromLatin1(valorTag(ev, "chNFe"));
        if (chave.size() != 44 || digitoChave(chave.left(43)) != chave.right(1).toInt()) {
            problema(QStringLiteral("evento com chave de dígito errado: ") + chave);
            ok = false;
        }
        // The element is checked as it was cut out, with no namespace added as autorizacao does,
        // so an event has to declare its own to be verified.
        if (!verificarAssinatura("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ev, QStringLiteral("infEvento")))
            ok = false;
    }
    if (!ok)
        return soap(500, falhaSoap());

    Cenario c;
    {
        QMutexLocker lock(&m_mutex);
        c = m_cenario;
    }
    const QByteArray cOrgao = eventos.isEmpty() ? QByteArray("35") : valorTag(eventos[0], "cOrgao");
    QByteArray ret = "<retEnvEvento xmlns=\"" + kNsNFe + "\" versao=\"1.00\"><idLote>" + valorTag(msg, "idLote") +
                     "</idLote><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" + cOrgao +
                     "</cOrgao><cStat>" + QByteArray::number(c.cStatLoteEvento) + "</cStat><xMotivo>" +
                     motivoEvento(c.cStatLoteEvento) + "</xMotivo>";
    // With any other batch code the answer carries no retEvento and nothing is registered, even
    // though the events were checked.
    if (c.cStatLoteEvento == 128) {
        QList<QByteArray> itens;
        for (const QByteArray &ev : eventos) {
            // An event dated after its receipt is refused (578).
            const QDateTime dhEvento = QDateTime::fromString(QString::fromLatin1(valorTag(ev, "dhEvento")), Qt::ISODate);
            // Five minutes of difference between clocks are tolerated: an event dated 4 minutes
            // ahead passes and one dated 6 minutes ahead gets 578, whatever cStatEvento says. The
            // comparison is between instants, so the offset in dhEvento is taken into account. A
            // date that cannot be read is not refused here.
            const bool futuro = dhEvento.isValid() && dhEvento > QDateTime::currentDateTimeUtc().addSecs(5 * 60);
            const int cStat = futuro ? 578 : c.cStatEvento;
            const QByteArray motivo = futuro ? "Rejeicao: A data do evento nao pode ser maior que a data do processamento [dhEvento " +
                                                   valorTag(ev, "dhEvento") + ", recebimento " + agoraBrasilia() + "]"
                                             : motivoEvento(cStat);
            // These three codes mean that the event was registered, so they bring a protocol
            // number and an entry in m_eventos. For other codes the item has neither Id nor nProt.
            const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
            QByteArray nProt;
            const QByteArray chave = valorTag(ev, "chNFe"), tipo = valorTag(ev, "tpEvento"),
                             seq = valorTag(ev, "nSeqEvento");
            if (registrado) {
                QMutexLocker lock(&m_mutex);
                nProt = "13526" + QByteArray::number(++m_sequencia).rightJustified(10, '0');
            }
            QByteArray item = "<retEvento versao=\"1.00\"><infEvento";
            if (registrado)
                item += " Id=\"ID" + nProt + "\"";
            item += "><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" + valorTag(ev, "cOrgao") +
                    "</cOrgao><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + motivo +
                    "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo +
                    "</tpEvento><xEvento>" + valorTag(ev, "descEvento") + "</xEvento><nSeqEvento>" + seq +
                    "</nSeqEvento><dhRegEvento>" + agoraBrasilia() + "</dhRegEvento>";
            if (registrado)
                item += "<nProt>" + nProt + "</nProt>";
            item += "</infEvento></retEvento>";
            itens << item;
            if (registrado) {
                QMutexLocker lock(&m_mutex);
                // The event as sent and its answer are kept together, because consultaProtocolo
                // joins the two into one procEventoNFe.
                m_eventos.append({QString::fromLatin1(chave), QString::fromLatin1(tipo), QString::fromLatin1(nProt),
                                  seq.toInt(), ev, item});
            }
        }
        // Only the answer is reversed; m_eventos keeps the order of arrival. A client has to pair
        // the answers by key, type and sequence, since going by position would give an event the
        // result of another.
        if (c.eventosInvertidos)
            std::reverse(itens.begin(), itens.end());
        for (const QByteArray &i : itens)
            ret += i;
    }
    ret += "</retEnvEvento>";
    return soap(200, envelopeResposta(QStringLiteral("NFeRecepcaoEvento4"), ret));
}

// Serves two kinds of request. A query by key returns a document really authorised in this
// session, while a query by NSU returns a fixed set of four, compressed one by one. Both leave the
// stored state unchanged.
FakeHttpResponse FakeSefaz::distribuicao(const FakeHttpRequest &req)
{
    Envelope e;
    e.corpo = QStringLiteral("nfeDistDFeInteresse");
    const QByteArray msg = mensagem(req, QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("nfeDistDFeInteresse"),
                                    QStringLiteral("distDFeInt_v1.01.xsd"), e);
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    Cenario c;
    {
        QMutexLocker lock(&m_mutex);
        c = m_cenario;
    }
    const QByteArray agora = agoraBrasilia();
    // A query by key: the processed document authorised here under that key, or 137.
    const QByteArray chaveConsultada = valorTag(msg, "chNFe");
    if (msg.contains("consChNFe")) {
        QByteArray nfe, prot;
        {
            QMutexLocker lock(&m_mutex);
            const QString k = QString::fromLatin1(chaveConsultada);
            // Both halves are needed to build nfeProc: the document as sent and the protocol of
            // its key. A denied or refused key has no entry in m_autorizadas and therefore gets
            // 137, although its document was stored.
            if (m_autorizadas.contains(k) && m_documentos.contains(k)) {
                nfe = m_documentos.value(k);
                prot = m_autorizadas.value(k).protNFe;
            }
        }
        QByteArray ret = "<retDistDFeInt xmlns=\"" + kNsNFe + "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>" +
                         kVerAplic + "</verAplic>";
        if (nfe.isEmpty()) {
            ret += "<cStat>137</cStat><xMotivo>Nenhum documento localizado</xMotivo><dhResp>" + agora +
                   "</dhResp><ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU></retDistDFeInt>";
            return soap(200, envelopeDistribuicao(ret));
        }
        const QByteArray proc = "<nfeProc xmlns=\"" + kNsNFe + "\" versao=\"4.00\">" + nfe + prot + "</nfeProc>";
        ret += "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>" + agora +
               "</dhResp><ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU><loteDistDFeInt>"
               "<docZip NSU=\"000000000000001\" schema=\"procNFe_v4.00.xsd\">" + gzipBase64(proc) +
               "</docZip></loteDistDFeInt></retDistDFeInt>";
        return soap(200, envelopeDistribuicao(ret));
    }
    const QByteArray chave = chaveDistribuida().toLatin1();
    const QByteArray cnpj = cnpjEmitenteDistribuido().toLatin1();
    // In this scenario the key and the issuer's name are replaced by a relative path, for testing
    // a client that builds file names from either of them.
    const bool caminho = c.distribuicao == Cenario::Distribuicao::NomesComCaminho;
    const QByteArray chaveDoc = caminho ? QByteArray("../../x") : chave;
    // The accented letters come as numeric character references, so a client that reads the text
    // without decoding XML would show "S&#227;o" instead of the name.
    const QByteArray nome = caminho ? QByteArray("../../x") : QByteArray("Padaria S&#227;o Jo&#227;o Ltda");

    const QByteArray resNFe = "<resNFe xmlns=\"" + kNsNFe + "\" versao=\"1.01\"><chNFe>" + chaveDoc + "</chNFe><CNPJ>" +
                              cnpj + "</CNPJ><xNome>" + nome + "</xNome><IE>111111111111</IE><dhEmi>" + agora +
                              "</dhEmi><tpNF>1</tpNF><vNF>150.75</vNF><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal>"
                              "<dhRecbto>" + agora + "</dhRecbto><nProt>135260000000001</nProt><cSitNFe>1</cSitNFe>"
                              "</resNFe>";
    // Holds just a handful of fields and no signature, so it would not pass the schema named
    // beside it in docs. It suits a client that reads the fields, not one that validates the
    // document.
    const QByteArray nfeProc = "<nfeProc xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chaveDoc +
                               "\" versao=\"4.00\"><ide><cUF>35</cUF><dhEmi>" + agora +
                               "</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>" + cnpj + "</CNPJ><xNome>" + nome +
                               "</xNome><IE>111111111111</IE></emit><total><ICMSTot><vNF>150.75</vNF></ICMSTot>"
                               "</total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" +
                               chaveDoc + "</chNFe><dhRecbto>" + agora +
                               "</dhRecbto><nProt>135260000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
                               "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    const QByteArray resEvento = "<resEvento xmlns=\"" + kNsNFe + "\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>" +
                                 cnpj + "</CNPJ><chNFe>" + chaveDoc + "</chNFe><dhEvento>" + agora +
                                 "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>"
                                 "Cancelamento</xEvento><dhRecbto>" + agora +
                                 "</dhRecbto><nProt>135260000000002</nProt></resEvento>";
    const QByteArray idEvento = "ID110110" + chaveDoc + "01";
    const QByteArray procEvento =
        "<procEventoNFe xmlns=\"" + kNsNFe + "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + idEvento +
        "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + chaveDoc + "</chNFe><dhEvento>" +
        agora + "</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
        "<detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento><xCorrecao>Endere&#231;o corrigido"
        "</xCorrecao></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000003\">"
        "<tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>"
        "Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + chaveDoc + "</chNFe><tpEvento>110110</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><dhRegEvento>" + agora + "</dhRegEvento><nProt>135260000000003</nProt>"
        "</infEvento></retEvento></procEventoNFe>";

    // The position in this array is the NSU, starting at 1. Adding or moving an entry changes the
    // NSU sent, and the limit of 4, the ultNSU and maxNSU texts and the scenario that damages the
    // third must then follow.
    const struct {
        const char *schema;
        QByteArray doc;
    } docs[] = {{"resNFe_v1.01.xsd", resNFe},
                {"procNFe_v4.00.xsd", nfeProc},
                {"resEvento_v1.01.xsd", resEvento},
                {"procEventoNFe_v1.00.xsd", procEvento}};
    const qint64 ult = valorTag(msg, "ultNSU").toLongLong();
    const bool porNSU = !valorTag(msg, "NSU").isEmpty();
    // The four documents go out together or not at all: an ultNSU of 0, 2 or 3 gets all of them
    // again and 4 gets 137. A query for a single NSU also receives the full set, whatever number
    // it asks for. The search for "NSU" does not match the ultNSU element, because the whole name
    // has to agree.
    const bool haDocumentos = porNSU || ult < 4;
    QByteArray ret = "<retDistDFeInt xmlns=\"" + kNsNFe + "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>" + kVerAplic +
                     "</verAplic>";
    if (!haDocumentos) {
        ret += "<cStat>137</cStat><xMotivo>Nenhum documento localizado</xMotivo><dhResp>" + agora +
               "</dhResp><ultNSU>000000000000004</ultNSU><maxNSU>000000000000004</maxNSU></retDistDFeInt>";
        return soap(200, envelopeDistribuicao(ret));
    }
    ret += "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>" + agora +
           "</dhResp><ultNSU>000000000000004</ultNSU><maxNSU>000000000000004</maxNSU><loteDistDFeInt>";
    int nsu = 0;
    for (const auto &d : docs) {
        ++nsu;
        QByteArray conteudo = gzipBase64(d.doc);
        // '@' is outside the Base64 alphabet, so strict decoding of the third document fails while
        // the ones around it stay readable. This shows whether the client keeps the others when
        // one is damaged.
        if (nsu == 3 && c.distribuicao == Cenario::Distribuicao::TerceiroCorrompido)
            conteudo = "H4sI@@@@corrompido@@@@";
        ret += "<docZip NSU=\"" + QByteArray::number(nsu).rightJustified(15, '0') + "\" schema=\"" + d.schema + "\">" +
               conteudo + "</docZip>";
    }
    ret += "</loteDistDFeInt></retDistDFeInt>";
    return soap(200, envelopeDistribuicao(ret));
}

// Answers the taxpayer registry query. The code comes from the scenario, and 111 adds one fixed
// registration that takes up the state and CNPJ of the request. State MT gets cUF 51, and other
// states get 35.
FakeHttpResponse FakeSefaz::cadastro(const FakeHttpRequest &req)
{
    Envelope e;
    // The message of this service has no tpAmb, so the homologation check in mensagem has to be
    // off or each request would be refused.
    e.tpAmb = false;
    // Two body shapes are accepted: the one Envelope describes by default, and one with a
    // consultaCadastro element right inside the Body. The second is recognised literally, with a
    // prefixed Body tag and no space before the element.
    if (req.body.contains(":Body><consultaCadastro"))
        e.corpo = QStringLiteral("consultaCadastro");
    const QByteArray msg = mensagem(req, QStringLiteral("CadConsultaCadastro4"), QStringLiteral("consultaCadastro"),
                                    QStringLiteral("consCad_v2.00.xsd"), e);
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    int cStat;
    {
        QMutexLocker lock(&m_mutex);
        cStat = m_cenario.cStatCadastro;
    }
    const QByteArray uf = valorTag(msg, "UF");
    QByteArray ret = "<retConsCad xmlns=\"" + kNsNFe + "\" versao=\"2.00\"><infCons><verAplic>" + kVerAplic +
                     "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                     (cStat == 111 ? QByteArray("Consulta cadastro com uma ocorrencia") : QByteArray("Rejeicao")) +
                     "</xMotivo><UF>" + uf + "</UF>";
    const QByteArray cnpj = valorTag(msg, "CNPJ");
    if (!cnpj.isEmpty())
        ret += "<CNPJ>" + cnpj + "</CNPJ>";
    ret += "<dhCons>" + agoraBrasilia() + "</dhCons><cUF>" + QByteArray::number(uf == "MT" ? 51 : 35) + "</cUF>";
    if (cStat == 111)
        ret += "<infCad><IE>111111111111</IE><CNPJ>" + (cnpj.isEmpty() ? QByteArray("11222333000181") : cnpj) +
               "</CNPJ><UF>" + uf + "</UF><cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
               "<xNome>Restaurante Teste Ltda</xNome><xRegApur>NORMAL</xRegApur><CNAE>5611201</CNAE>"
               "<ender><xLgr>Rua A</xLgr><nro>10</nro><xBairro>Centro</xBairro><cMun>3550308</cMun>"
               "<xMun>Sao Paulo</xMun><CEP>01001000</CEP></ender></infCad>";
    ret += "</infCons></retConsCad>";
    return soap(200, envelopeResposta(QStringLiteral("CadConsultaCadastro4"), ret));
}

// Answers the management of CSC codes. This service is the one that allows a SOAP header, and it
// goes on to require it: without nfeCabecMsg holding cUF and versaoDados the request is refused.
FakeHttpResponse FakeSefaz::csc(const FakeHttpRequest &req)
{
    Envelope e;
    e.cabecalho = true;
    // No published schema of this message is at hand: its structure is checked here.
    const QByteArray msg = mensagem(req, QStringLiteral("CscNFCe"), QStringLiteral("admCscNFCe"), QString(), e);
    if (msg.isEmpty())
        return soap(500, falhaSoap());
    // The piece between the first ":Header>" and the first ":Body>" runs from the opening of the
    // header to the opening of the body, so the cUF and versaoDados found are those of the header
    // and not of the message.
    const QByteArray cabecalho = req.body.mid(req.body.indexOf(":Header>"), req.body.indexOf(":Body>") - req.body.indexOf(":Header>"));
    if (!cabecalho.contains("<nfeCabecMsg") || valorTag(cabecalho, "cUF").isEmpty() ||
        valorTag(cabecalho, "versaoDados").isEmpty()) {
        problema(QStringLiteral("envelope do CSC sem nfeCabecMsg com cUF e versaoDados"));
        return soap(500, falhaSoap());
    }
    const QByteArray indOp = valorTag(msg, "indOp");
    // The root of the CNPJ is its first 8 digits. Operation 3 must also name the code it acts on,
    // as exactly six digits such as 000001; for the other operations idCsc is not looked at.
    if (!msg.startsWith("<admCscNFCe") || valorTag(msg, "raizCNPJ").size() != 8 ||
        (indOp == "3" && !QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(QString::fromLatin1(valorTag(msg, "idCsc"))).hasMatch())) {
        problema(QStringLiteral("admCscNFCe malformado: ") + QString::fromUtf8(msg));
        return soap(500, falhaSoap());
    }
    int cStat;
    {
        QMutexLocker lock(&m_mutex);
        cStat = m_cenario.cStatCSC;
    }
    // The texts are chosen here because motivoPadrao gives 150 another meaning. Codes 150 to 153
    // count as success, and only 150 brings the list of two codes.
    QByteArray ret = "<retAdmCscNFCe xmlns=\"" + kNsNFe + "\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>" + indOp +
                     "</indOp><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                     (cStat >= 150 && cStat <= 153 ? QByteArray("Consulta realizada com sucesso") : QByteArray("Rejeicao")) +
                     "</xMotivo>";
    if (cStat == 150)
        ret += "<dadosCsc><idCsc>000001</idCsc><codigoCsc>SEGREDO0CSC0UM0000000000000000000001</codigoCsc></dadosCsc>"
               "<dadosCsc><idCsc>000002</idCsc><codigoCsc>SEGREDO0CSC0DOIS00000000000000000002</codigoCsc></dadosCsc>";
    ret += "</retAdmCscNFCe>";
    const QByteArray env = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><admCscNFCeResult "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe\">" +
                           ret + "</admCscNFCeResult></soap:Body></soap:Envelope>";
    return soap(200, env);
}

QList<FakeHttpRequest> FakeSefaz::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList FakeSefaz::problemas() const
{
    QMutexLocker lock(&m_mutex);
    return m_problemas;
}

// Builds an INI text that sends a client's services to this server, for the given state and the
// shared authorities. A section [NFe_SP_H] gets lines such as NfeAutorizacao_4.00 pointing at
// /NFe-SP/NFeAutorizacao4. The H and P environments use the same addresses, so a client set to
// production also ends up here. The port is written in, so the text is valid for this object
// alone.
QString FakeSefaz::tabelaServicos(const QString &uf) const
{
    static const struct {
        const char *chave;
        const char *wsdl;
    } servicos[] = {
        {"NfeStatusServico_4.00", "NFeStatusServico4"},
        {"NfeAutorizacao_4.00", "NFeAutorizacao4"},
        {"NfeRetAutorizacao_4.00", "NFeRetAutorizacao4"},
        {"NfeConsultaProtocolo_4.00", "NFeConsultaProtocolo4"},
        {"NfeInutilizacao_4.00", "NFeInutilizacao4"},
        {"RecepcaoEvento_4.00", "NFeRecepcaoEvento4"},
        {"NfeConsultaCadastro_4.00", "CadConsultaCadastro4"},
        {"EventoEPEC_4.00", "NFeRecepcaoEvento4"},
        {"AdministrarCSCNFCe_4.00", "CscNFCe"},
    };
    QStringList out;
    const QStringList ambientes = {QStringLiteral("H"), QStringLiteral("P")};
    const QStringList nfe = {uf, QStringLiteral("SVRS"), QStringLiteral("SVAN"), QStringLiteral("SVC-AN"),
                             QStringLiteral("SVC-RS")};
    for (const QString &amb : ambientes) {
        for (const QString &modelo : {QStringLiteral("NFe"), QStringLiteral("NFCe")}) {
            for (const QString &aut : nfe) {
                // The two contingency authorities get sections for NFe but not for NFCe, which
                // leaves NFCe with the state, SVRS and SVAN.
                if (modelo == QLatin1String("NFCe") && aut.startsWith(QLatin1String("SVC")))
                    continue;
                out << QStringLiteral("[%1_%2_%3]").arg(modelo, aut, amb);
                for (const auto &s : servicos)
                    out << QString::fromLatin1(s.chave) + QLatin1Char('=') +
                               url(modelo + QLatin1Char('-') + aut, QString::fromLatin1(s.wsdl));
                out << QString();
            }
        }
        for (const QString &modelo : {QStringLiteral("NFe"), QStringLiteral("NFCe")})
            out << QStringLiteral("[%1_AN_%2]").arg(modelo, amb)
                << QStringLiteral("RecepcaoEvento_4.00=") + url(QStringLiteral("AN"), QStringLiteral("NFeRecepcaoEvento4"))
                << QStringLiteral("NFeDistribuicaoDFe_1.01=") +
                       url(QStringLiteral("AN"), QStringLiteral("NFeDistribuicaoDFe"))
                << QString();
    }
    return out.join(QLatin1Char('\n'));
}

QByteArray FakeSefaz::envelopeResposta(const QString &wsdl, const QByteArray &resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           wsdl.toLatin1() + "\">" + resultado + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Returns the text of the first element with that exact name, with or without a prefix, at any
// depth. Only an element with plain text matches, so one that holds children is passed over.
// Entities are not decoded, and an absent element gives the same empty result as an empty one.
// Where a name can occur in several places, callers pass a smaller piece of XML.
QByteArray FakeSefaz::valorTag(const QByteArray &xml, const QByteArray &tag)
{
    const QRegularExpression re(QStringLiteral("<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?>([^<]*)</").arg(QString::fromLatin1(tag)));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

// Repeats the environment and state found in the request, falling back to 2 and 35 when they are
// missing, so it gives a complete answer even to a body that was not checked.
FakeHttpResponse FakeSefaz::respostaStatus(const FakeHttpRequest &req)
{
    QByteArray tpAmb = valorTag(req.body, "tpAmb");
    QByteArray cUF = valorTag(req.body, "cUF");
    if (tpAmb.isEmpty())
        tpAmb = "2";
    if (cUF.isEmpty())
        cUF = "35";
    const QDateTime agora = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600);
    const QByteArray ret = "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                           tpAmb + "</tpAmb><verAplic>FAKE-SEFAZ-1.0</verAplic><cStat>107</cStat>"
                                   "<xMotivo>Servico em Operacao</xMotivo><cUF>" +
                           cUF + "</cUF><dhRecbto>" + agora.toString(Qt::ISODate).toLatin1() +
                           "</dhRecbto><tMed>1</tMed></retConsStatServ>";
    return soap(200, envelopeResposta(QStringLiteral("NFeStatusServico4"), ret));
}

// Checks method, content type and client certificate, applies the fault set for the whole server,
// and calls the handler. A fault at this point keeps the handler from running, so nothing is
// stored, unlike the lost answers, where the work is done first. A delay is not dealt with here
// but in session.
FakeHttpResponse FakeSefaz::responder(const FakeHttpRequest &req)
{
    Handler h;
    Falha falha;
    int esperaJanela = 0;
    {
        QMutexLocker lock(&m_mutex);
        falha = m_falha;
        esperaJanela = m_esperaJanelaMs;
        QStringList problemas;
        if (req.method != "POST")
            problemas << QStringLiteral("método %1").arg(QString::fromLatin1(req.method));
        const QByteArray tipo = req.header("Content-Type").toLower();
        if (!tipo.startsWith("application/soap+xml") || !tipo.contains("charset=utf-8"))
            problemas << QStringLiteral("Content-Type %1").arg(QString::fromLatin1(req.header("Content-Type")));
        if (req.clientCertSubject.isEmpty())
            problemas << QStringLiteral("sem certificado do cliente");
        if (!problemas.isEmpty()) {
            m_problemas << problemas;
            return soap(500, falhaSoap());
        }
        // The handler is copied out under the lock and called after it is released. The built-in
        // ones lock m_mutex themselves, and a test may replace a handler while a call is running.
        h = m_porPath.value(req.path());
        if (!h)
            h = m_porServico.value(ultimoSegmento(req.path()).toLower());
    }
    if (esperaJanela > 0 && QCoreApplication::instance()) {
        // A function queued to the application's thread releases the semaphore when its event loop
        // runs; if the client is blocking that loop while it waits for this answer, the time runs
        // out and false is recorded. The semaphore is shared because the function may run after
        // this method has given up and returned.
        auto rodou = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [rodou] { rodou->release(); }, Qt::QueuedConnection);
        const bool aTempo = rodou->tryAcquire(1, esperaJanela);
        QMutexLocker lock(&m_mutex);
        m_janelaRodou << aTempo;
    }
    if (falha == Falha::Http500)
        return soap(500, falhaSoap());
    if (falha == Falha::RespostaVazia)
        return soap(200, {});
    if (falha == Falha::SemResultado)
        return soap(200, semResultado());
    if (!h)
        return FakeHttpResponse::text(404, "servico desconhecido");
    return h(req);
}

// Serves one connection. Data may arrive in several pieces, so the buffer outlives each readyRead
// and the request is handled once it is complete. The connection is closed after the answer, so it
// carries a single request.
void FakeSefaz::session(QSslSocket *s)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(s, &QIODevice::readyRead, s, [this, s, buffer] {
        buffer->append(s->readAll());
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeHttpRequest req;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const qint64 length = req.header("Content-Length").toLongLong();
        // The four bytes are the blank line that ends the headers. With 200 bytes of headers and a
        // Content-Length of 1000, nothing happens until 1204 bytes are there; the headers are then
        // parsed again from the start. Without a Content-Length the body is taken as empty.
        if (buffer->size() < end + 4 + length)
            return;
        req.body = buffer->mid(end + 4, length);
        buffer->clear();
        // Without a client certificate the subject stays empty, and responder turns that into a
        // recorded problem and a fault.
        const QSslCertificate peer = s->peerCertificate();
        if (!peer.isNull())
            req.clientCertSubject = peer.subjectInfo(QSslCertificate::CommonName).value(0);
        int atraso = 0;
        QString retido;
        std::function<FalhaPedido(const FakeHttpRequest &)> escolha;
        {
            QMutexLocker lock(&m_mutex);
            // The request is recorded before any check or fault, so requests() also lists the
            // calls that were refused, delayed or left without an answer.
            m_requests.append(req);
            if (m_falha == Falha::Atraso)
                atraso = m_atrasoMs;
            if (!m_servicoRetido.isEmpty() && ultimoSegmento(req.path()).toLower() == m_servicoRetido) {
                retido = m_servicoRetido;
                ++m_retidas;
            }
            escolha = m_falhaPorPedido.value(ultimoSegmento(req.path()).toLower());
        }
        // Called outside the lock, on a copy of the function. Http500, RespostaVazia and
        // SemResultado replace the answer without going through responder, so those requests
        // change no state and their method, content type and certificate are not checked.
        const FalhaPedido pedido = escolha ? escolha(req) : FalhaPedido();
        FakeHttpResponse resposta;
        if (pedido.falha == Falha::Http500)
            resposta = soap(500, falhaSoap());
        else if (pedido.falha == Falha::RespostaVazia)
            resposta = soap(200, {});
        else if (pedido.falha == Falha::SemResultado)
            resposta = soap(200, semResultado());
        else
            resposta = responder(req);
        // Here responder may already have run: a document can be authorised and stored while its
        // client receives an empty answer.
        if (pedido.perderResposta)
            resposta = soap(200, {});
        // The delay chosen for this request replaces the one set for the server, even when it is
        // shorter. An answer that is being held ignores both.
        if (pedido.falha == Falha::Atraso)
            atraso = pedido.atrasoMs;
        const QByteArray out = serializar(resposta);
        if (!retido.isEmpty()) {
            // Looked at from the server's thread until released; a client that gives up first closes the socket.
            auto *espera = new QTimer(s);
            const QDeadlineTimer limite(60000);
            QObject::connect(espera, &QTimer::timeout, s, [this, s, espera, out, retido, limite] {
                {
                    QMutexLocker lock(&m_mutex);
                    if (m_servicoRetido == retido && !limite.hasExpired())
                        return;
                }
                espera->stop();
                if (s->state() != QAbstractSocket::ConnectedState)
                    return;
                s->write(out);
                s->disconnectFromHost();
            });
            espera->start(10);
            return;
        }
        if (atraso <= 0) {
            s->write(out);
            // disconnectFromHost closes only after the bytes waiting to be written have gone, so
            // the answer is not cut short.
            s->disconnectFromHost();
            return;
        }
        // The answer leaves later; a client that gives up first closes the socket and it is dropped.
        QTimer::singleShot(atraso, s, [s, out] {
            if (s->state() != QAbstractSocket::ConnectedState)
                return;
            s->write(out);
            s->disconnectFromHost();
        });
    });
}

} // namespace testsupport
