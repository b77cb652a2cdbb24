#include "testsupport/FakeSefaz.h"

#include "testsupport/TestCertificates.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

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

QByteArray serializar(const FakeHttpResponse &resp)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonOf(resp.status) + "\r\n";
    for (const auto &h : resp.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += resp.cutAfter >= 0 ? resp.body.left(resp.cutAfter) : resp.body;
    return out;
}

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

void FakeSefaz::setHandlerPath(const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_porPath.insert(path, std::move(handler));
}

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

void FakeSefaz::reset()
{
    QMutexLocker lock(&m_mutex);
    m_porPath.clear();
    m_porServico.clear();
    m_porServico.insert(QStringLiteral("nfestatusservico4"), &FakeSefaz::respostaStatus);
    m_falha = Falha::Nenhuma;
    m_atrasoMs = 0;
    m_requests.clear();
    m_problemas.clear();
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
    };
    QStringList out;
    const QStringList ambientes = {QStringLiteral("H"), QStringLiteral("P")};
    const QStringList nfe = {uf, QStringLiteral("SVRS"), QStringLiteral("SVAN"), QStringLiteral("SVC-AN"),
                             QStringLiteral("SVC-RS")};
    for (const QString &amb : ambientes) {
        for (const QString &modelo : {QStringLiteral("NFe"), QStringLiteral("NFCe")}) {
            for (const QString &aut : nfe) {
                if (modelo == QLatin1String("NFCe") && aut.startsWith(QLatin1String("SVC")))
                    continue;
                out << QStringLiteral("[%1_%2_%3]").arg(modelo, aut, amb);
                for (const auto &s : servicos)
                    out << QString::fromLatin1(s.chave) + QLatin1Char('=') +
                               url(modelo + QLatin1Char('-') + aut, QString::fromLatin1(s.wsdl));
                out << QString();
            }
        }
        out << QStringLiteral("[NFe_AN_%1]").arg(amb)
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

QByteArray FakeSefaz::valorTag(const QByteArray &xml, const QByteArray &tag)
{
    const QRegularExpression re(QStringLiteral("<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?>([^<]*)</").arg(QString::fromLatin1(tag)));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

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

FakeHttpResponse FakeSefaz::responder(const FakeHttpRequest &req)
{
    Handler h;
    Falha falha;
    {
        QMutexLocker lock(&m_mutex);
        falha = m_falha;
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
        h = m_porPath.value(req.path());
        if (!h)
            h = m_porServico.value(ultimoSegmento(req.path()).toLower());
    }
    if (falha == Falha::Http500)
        return soap(500, falhaSoap());
    if (falha == Falha::RespostaVazia)
        return soap(200, {});
    if (!h)
        return FakeHttpResponse::text(404, "servico desconhecido");
    return h(req);
}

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
        if (buffer->size() < end + 4 + length)
            return;
        req.body = buffer->mid(end + 4, length);
        buffer->clear();
        const QSslCertificate peer = s->peerCertificate();
        if (!peer.isNull())
            req.clientCertSubject = peer.subjectInfo(QSslCertificate::CommonName).value(0);
        int atraso = 0;
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(req);
            if (m_falha == Falha::Atraso)
                atraso = m_atrasoMs;
        }
        const QByteArray out = serializar(responder(req));
        if (atraso <= 0) {
            s->write(out);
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
