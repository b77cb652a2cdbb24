#include "testsupport/FakeSefaz.h"

#include "testsupport/TestCertificates.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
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

const QByteArray kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray kVerAplic = "FAKE-SEFAZ-1.0";

QByteArray agoraBrasilia()
{
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1();
}

QByteArray semResultado()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body/></soap:Envelope>";
}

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
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 563: return "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
    default: return "Rejeicao: Duplicidade de NF-e";
    }
}

// Every element of that name (with its content) in a text, in order.
QList<QByteArray> elementos(const QByteArray &xml, const QByteArray &nome)
{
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
        if (c != ' ' && c != '>') {
            i += abre.size();
            continue;
        }
        const qsizetype f = xml.indexOf(fecha, i);
        if (f < 0)
            break;
        out << xml.mid(i, f + fecha.size() - i);
        i = f + fecha.size();
    }
    return out;
}

QByteArray atributo(const QByteArray &xml, const QByteArray &nome)
{
    const QRegularExpression re(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QString::fromLatin1(nome)));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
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
    m_tmp = std::make_unique<QTemporaryDir>();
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
    m_falha = Falha::Nenhuma;
    m_atrasoMs = 0;
    m_requests.clear();
    m_problemas.clear();
    m_cenario = Cenario();
    m_autorizadas.clear();
    m_ordemAutorizadas.clear();
    m_lotes.clear();
    m_inutilizadas.clear();
    instalarPadroes();
}

void FakeSefaz::instalarPadroes()
{
    m_porServico.insert(QStringLiteral("nfestatusservico4"), [this](const FakeHttpRequest &r) { return statusVerificado(r); });
    m_porServico.insert(QStringLiteral("nfeautorizacao4"), [this](const FakeHttpRequest &r) { return autorizacao(r); });
    m_porServico.insert(QStringLiteral("nferetautorizacao4"), [this](const FakeHttpRequest &r) { return retAutorizacao(r); });
    m_porServico.insert(QStringLiteral("nfeconsultaprotocolo4"),
                        [this](const FakeHttpRequest &r) { return consultaProtocolo(r); });
    m_porServico.insert(QStringLiteral("nfeinutilizacao4"), [this](const FakeHttpRequest &r) { return inutilizacao(r); });
}

void FakeSefaz::setCenario(const Cenario &cenario)
{
    QMutexLocker lock(&m_mutex);
    m_cenario = cenario;
}

QList<FakeSefaz::Autorizada> FakeSefaz::autorizadas() const
{
    QMutexLocker lock(&m_mutex);
    QList<Autorizada> out;
    for (const QString &k : m_ordemAutorizadas)
        out << m_autorizadas.value(k);
    return out;
}

QStringList FakeSefaz::inutilizadas() const
{
    QMutexLocker lock(&m_mutex);
    return m_inutilizadas;
}

QString FakeSefaz::pastaSchemas()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../data/schemas/nfe-PL_010b_V1.30/");
}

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

bool FakeSefaz::validarSchema(const QByteArray &xml, const QString &xsd, QString &erro)
{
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
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + wsdl;
    QStringList erros;
    const QByteArray acao = req.header("SOAPAction");
    const QByteArray acaoEsperada = '"' + (ns + QLatin1Char('/') + operacao).toUtf8() + '"';
    if (acao != acaoEsperada)
        erros << QStringLiteral("SOAPAction %1, esperada %2").arg(QString::fromUtf8(acao), QString::fromUtf8(acaoEsperada));

    QXmlStreamReader r(req.body);
    int nivel = 0;
    bool envelope = false, corpo = false, dados = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++nivel;
            const QString nsEnv = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
            if (nivel == 1)
                envelope = r.name() == QLatin1String("Envelope") && r.namespaceUri() == nsEnv;
            else if (nivel == 2 && r.name() == QLatin1String("Header") && r.namespaceUri() == nsEnv)
                erros << QStringLiteral("cabeçalho SOAP no leiaute 4.00");
            else if (nivel == 2 && r.name() == QLatin1String("Body") && r.namespaceUri() == nsEnv)
                corpo = true;
            else if (nivel == 3 && corpo && !dados)
                dados = r.name() == QLatin1String("nfeDadosMsg") && r.namespaceUri() == ns;
        } else if (t == QXmlStreamReader::EndElement) {
            --nivel;
        }
    }
    if (r.hasError())
        erros << QStringLiteral("envelope ilegível: ") + r.errorString();
    if (!envelope || !corpo || !dados)
        erros << QStringLiteral("envelope sem soap12:Envelope/Body/nfeDadosMsg em ") + ns;

    QByteArray msg;
    const qsizetype ini = req.body.indexOf("<nfeDadosMsg");
    const qsizetype abre = ini < 0 ? -1 : req.body.indexOf('>', ini);
    const qsizetype fim = req.body.lastIndexOf("</nfeDadosMsg>");
    if (abre > 0 && fim > abre)
        msg = req.body.mid(abre + 1, fim - abre - 1);
    QString erroSchema;
    if (erros.isEmpty() && !validarSchema(msg, xsd, erroSchema))
        erros << QStringLiteral("mensagem fora do schema %1: %2").arg(xsd, erroSchema);
    if (erros.isEmpty() && valorTag(msg, "tpAmb") != "2")
        erros << QStringLiteral("tpAmb diferente de homologação");
    if (!erros.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_problemas << erros;
        return {};
    }
    return msg;
}

FakeHttpResponse FakeSefaz::statusVerificado(const FakeHttpRequest &req)
{
    if (mensagem(req, QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"),
                 QStringLiteral("consStatServ_v4.00.xsd"))
            .isEmpty())
        return soap(500, falhaSoap());
    return respostaStatus(req);
}

QByteArray FakeSefaz::protocolo(const QString &chave, const QString &digVal, bool guardar)
{
    QMutexLocker lock(&m_mutex);
    const int cStat = m_cenario.cStatProtocolo;
    const QByteArray motivo =
        m_cenario.xMotivoProtocolo.isEmpty() ? motivoPadrao(cStat) : m_cenario.xMotivoProtocolo.toUtf8();
    QString chaveProt = chave;
    if (m_cenario.protocoloDeOutraChave) {
        // Another document number, with a right check digit.
        QString base = chave.left(43);
        base.replace(25, 9, QStringLiteral("%1").arg(base.mid(25, 9).toLongLong() + 1, 9, 10, QLatin1Char('0')));
        chaveProt = base + QString::number(digitoChave(base));
    }
    const bool autorizado = cStat == 100 || cStat == 150;
    const QByteArray nProt = autorizado ? QByteArray("13526") + QByteArray::number(++m_sequencia).rightJustified(10, '0')
                                        : QByteArray();
    QByteArray p = "<protNFe versao=\"4.00\"><infProt";
    if (autorizado)
        p += " Id=\"ID" + nProt + "\"";
    p += "><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><chNFe>" + chaveProt.toLatin1() +
         "</chNFe><dhRecbto>" + agoraBrasilia() + "</dhRecbto>";
    const QString digest = m_cenario.digValEmMaiusculas ? digVal.toUpper() : digVal;
    if (autorizado)
        p += "<nProt>" + nProt + "</nProt><digVal>" + digest.toLatin1() + "</digVal>";
    p += "<cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protNFe>";
    if (autorizado && guardar) {
        m_autorizadas.insert(chaveProt, Autorizada{chaveProt, QString::fromLatin1(nProt), digest, p});
        m_ordemAutorizadas << chaveProt;
    }
    return p;
}

FakeHttpResponse FakeSefaz::autorizacao(const FakeHttpRequest &req)
{
    const QByteArray msg = mensagem(req, QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"),
                                    QStringLiteral("enviNFe_v4.00.xsd"));
    if (msg.isEmpty())
        return soap(500, falhaSoap());

    QList<QPair<QString, QString>> docs;
    bool ok = true;
    for (const QByteArray &nfe : elementos(msg, "NFe")) {
        const QString id = QString::fromLatin1(atributo(nfe, "Id"));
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
        if (!nfe.contains(decl))
            doc.replace(QByteArray("<NFe"), QByteArray(QByteArray("<NFe ") + decl));
        if (!verificarAssinatura(doc, QStringLiteral("infNFe")))
            ok = false;
        docs.append({chave, QString::fromLatin1(valorTag(nfe, "DigestValue"))});
    }
    if (!ok)
        return soap(500, falhaSoap());

    const bool sincrono = valorTag(msg, "indSinc") == "1";
    Cenario c;
    {
        QMutexLocker lock(&m_mutex);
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
        const QByteArray prot = docs.isEmpty() ? QByteArray() : protocolo(docs[0].first, docs[0].second, true);
        ret += "<cStat>104</cStat><xMotivo>" + motivoPadrao(104) + "</xMotivo>" + cabecalho + prot;
    }
    ret += "</retEnviNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeAutorizacao4"), ret));
}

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
    for (const auto &d : docs)
        ret += protocolo(d.first, d.second, true);
    ret += "</retConsReciNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeRetAutorizacao4"), ret));
}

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
    {
        QMutexLocker lock(&m_mutex);
        prot = m_autorizadas.value(chave).protNFe;
    }
    const int cStat = prot.isEmpty() ? 217 : 100;
    const QByteArray ret = "<retConsSitNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>" +
                           kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                           motivoPadrao(cStat) + "</xMotivo><cUF>" + chave.left(2).toLatin1() + "</cUF><dhRecbto>" +
                           agoraBrasilia() + "</dhRecbto><chNFe>" + chave.toLatin1() + "</chNFe>" + prot +
                           "</retConsSitNFe>";
    return soap(200, envelopeResposta(QStringLiteral("NFeConsultaProtocolo4"), ret));
}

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
    if (falha == Falha::SemResultado)
        return soap(200, semResultado());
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
