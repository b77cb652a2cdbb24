// SOAP 1.2 calls against the fake tax authority on loopback: envelope, content type and action,
// client certificate, server verification, time-outs, HTTP errors, saved copies, FinalizarServico.
#include "core/AppContext.h"
#include "dfe_base/DAZuDFeSendThread.h"
#include "dfe_base/DAZuDFeWebService.h"
#include "testsupport/ssl_TestCertificados.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dfe;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpResponse;
using testsupport::FakeSefaz;

namespace {

// The envelope and three of the four saved copies start with this declaration. DadosMsg,
// EnvelopeSoap and RetWS come without it, so the tests put it in front before they compare.
const QByteArray kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QString kNsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Supplies the two values the abstract component asks for. The model name is part of the service
// lookup: with UF SP in homologação, the session searched is "NFe_SP_H".
class ComponenteNFe : public TDAZuDFe {
public:
    QString GetNomeModeloDFe() override { return QStringLiteral("NFe"); }
    QString GetNameSpaceURI() override { return kNsNFe; }
};

// A status query written on the skeleton, as the NF-e services are.
class StatusServico : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;
    QString ClassName() const override { return QStringLiteral("TStatusServicoTeste"); }

    // Counts the FinalizarServico calls of this object. Tests expect exactly 1 once the send stage
    // was reached, even when it failed, and 0 when the address could not be found.
    int finalizados = 0;
    QString cStat;
    // Key of the address lookup. One test sets a name that the table lacks, to make the lookup
    // fail.
    QString nomeServico = QStringLiteral("NfeStatusServico");
    // When false, the header element name is cleared and the envelope goes out without a
    // soap12:Header.
    bool comCabecalho = false;
    bool semURL = false;

protected:
    void DefinirURL() override
    {
        // FPURL stays unset here, which must end in the "URL não definida para:" error carrying
        // ClassName.
        if (semURL)
            return;
        // The number goes through the lookup and becomes the text "4.00" in FPVersaoServico, which
        // GerarVersaoDadosSoap later writes into the header. The lookup must therefore come before
        // the conversion.
        double versao = 4.00;
        FPDFeOwner.LerServicoDeParams(FPDFeOwner.GetNomeModeloDFe(), FPConfiguracoes->WebServices().UF(),
                                      FPConfiguracoes->WebServices().Ambiente, nomeServico, versao, FPURL);
        FPVersaoServico = FPDFeOwner.VersaoSchemaDoubleToString(versao);
    }
    void DefinirServicoEAction() override
    {
        // This one string has two uses: it is the xmlns of nfeDadosMsg in the envelope and the
        // first part of the SOAP action. Changing it changes both.
        FPServico = GetUrlWsd() + QStringLiteral("NFeStatusServico4");
        FPSoapAction = FPServico + QStringLiteral("/nfeStatusServicoNF");
        if (!comCabecalho)
            FPHeaderElement.clear();
    }
    void DefinirDadosMsg() override
    {
        // tpAmb is a fixed 2, which agrees with the taHomologacao set in SetUp, while cUF follows
        // the configured state: SP gives 35.
        FPDadosMsg = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                     "<cUF>" +
                     QByteArray::number(FPConfiguracoes->WebServices().UFCodigo()) +
                     "</cUF><xServ>STATUS</xServ></consStatServ>";
    }
    QString GerarVersaoDadosSoap() override
    {
        return QStringLiteral("<versaoDados>") + FPVersaoServico + QStringLiteral("</versaoDados>");
    }
    bool TratarResposta() override
    {
        // The result is cut out of the SOAP answer by plain text search. It starts at the opening
        // tag, written without its ">" so that attributes may follow.
        const int i = FPRetornoWS.indexOf("<retConsStatServ");
        const int f = FPRetornoWS.indexOf("</retConsStatServ>");
        // 18 is the length of "</retConsStatServ>", so the cut includes the closing tag. For
        // "<x><retConsStatServ><cStat>107</cStat></retConsStatServ></x>", i is 3 and f is 38,
        // which takes 53 bytes. A missing tag, or tags in the wrong order, gives an empty result.
        FPRetWS = i >= 0 && f > i ? FPRetornoWS.mid(i, f + 18 - i) : QByteArray();
        // Placed after the cut and before the tags are read, so that an empty answer ends in an
        // error and not in a blank cStat.
        VerificarSemResposta();
        cStat = QString::fromUtf8(FakeSefaz::valorTag(FPRetWS, "cStat"));
        FPMsg = QString::fromUtf8(FakeSefaz::valorTag(FPRetWS, "xMotivo"));
        // Any other cStat counts as a refusal, even if the exchange itself went well.
        return cStat == QLatin1String("107");
    }
    // Written to the log after the answer was treated, so cStat is already filled. With Visualizar
    // on, the same text goes to OnExibirMensagem.
    QString GerarMsgLog() override { return QStringLiteral("Status: ") + cStat; }
    // Used as the first line of the error text; the cause follows after a line break. The
    // exception passed in is ignored, so the prefix is the same for any cause.
    QString GerarMsgErro(const std::exception &) override { return QStringLiteral("WebService Consulta Status serviço:"); }
    void FinalizarServico() override { ++finalizados; }

public:
    // The names are protected members of the base, so tests set them through here. "ped-sta" names
    // what is sent and "sta" what comes back; the time prefix, "-soap" and ".xml" are added when
    // the files are written.
    void usarArquivos()
    {
        FPArqEnv = QStringLiteral("ped-sta");
        FPArqResp = QStringLiteral("sta");
    }
};

// Runs the call and returns the text of its error. The marker returned when nothing was thrown
// keeps success apart from an empty message. Exceptions of other types are not caught and fail the
// test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<nada lançado>");
}

// One fake server serves the whole suite, while the component and the folder are new for each
// test. dir is declared before dfe, so the component is destroyed first and its folder is still
// there at that moment.
class ws_WebService : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sefaz = new FakeSefaz(); }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }
    void SetUp() override
    {
        // The server outlives the test, and several tests leave a failure mode or a handler set.
        // Without the reset, these and the old request list would leak into the next test's
        // counts.
        sefaz->reset();
        ASSERT_TRUE(dir.isValid());
        TConfiguracoes &cfg = dfe.Configuracoes();
        cfg.Geral().SetSSLLib(TSSLLib::libOpenSSL);
        // Saving is off by default; tests about files switch it on themselves.
        cfg.Geral().Salvar = false;
        cfg.WebServices().SetUF(QStringLiteral("SP"));
        cfg.WebServices().Ambiente = TdznTipoAmbiente::taHomologacao;
        cfg.WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
        // The address table is passed as a list with one line per entry. ResourceName above is the
        // name quoted in the message when a service is missing from it.
        cfg.WebServices().Params = sefaz->tabelaServicos().split(QLatin1Char('\n'));
        // Must be the bundle that covers the fake's own certificate, or the calls stop at server
        // verification.
        cfg.WebServices().SetArquivoCA(FakeSefaz::caBundle());
        cfg.WebServices().SetTimeOut(30000);
        cfg.Arquivos().SetPathSalvar(dir.path());
        // The fake demands a client certificate, so the file and its password are needed for a
        // normal call.
        cfg.Certificados().SetArquivoPFX(FakeSefaz::clientP12());
        cfg.Certificados().SetSenha(FakeSefaz::clientP12Senha());
    }
    // The clock is set through a free function and would outlast the test object. The empty
    // function drops whatever clock a test installed.
    void TearDown() override { core::setRelogio({}); }

    static FakeSefaz *sefaz;
    QTemporaryDir dir;
    ComponenteNFe dfe;
};

FakeSefaz *ws_WebService::sefaz = nullptr;

} // namespace

TEST_F(ws_WebService, consulta_status_envia_o_envelope_exato_com_certificado)
{
    StatusServico ws(dfe);
    // ASSERT rather than EXPECT: the checks below read the answer and the first request, which
    // exist only if the call went through.
    ASSERT_TRUE(ws.Executar());
    EXPECT_EQ(ws.cStat, QStringLiteral("107"));
    EXPECT_EQ(ws.Msg(), QStringLiteral("Servico em Operacao"));
    EXPECT_EQ(ws.finalizados, 1);

    const QList<FakeHttpRequest> reqs = sefaz->requests();
    ASSERT_EQ(reqs.size(), 1);
    const FakeHttpRequest &r = reqs.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path(), QByteArray("/NFe-SP/NFeStatusServico4"));
    // Compared byte for byte, so a change in attribute order, spacing or namespaces shows up.
    // There is no Header element, because comCabecalho is false.
    EXPECT_EQ(r.body,
              kDeclaracao + "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                            "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/soap+xml; charset=utf-8"));
    // The double quotes are part of the header value.
    EXPECT_EQ(r.header("SOAPAction"),
              QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\""));
    // The subject comes from the TLS connection, which proves that the configured certificate was
    // really presented.
    EXPECT_EQ(r.clientCertSubject, QStringLiteral("Vantora Test Client"));
    EXPECT_TRUE(sefaz->problemas().isEmpty()) << sefaz->problemas().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dfe.SSL().HTTPResultCode(), 200);
}

TEST_F(ws_WebService, resposta_do_fake_segue_o_schema_oficial)
{
    StatusServico ws(dfe);
    ASSERT_TRUE(ws.Executar());
    // The schema folder is found relative to the test data folder, so the environment variable
    // must be set for this test to find its file.
    const QString schemas = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA")) +
                                            QStringLiteral("/../../../data/schemas/nfe-PL_010b_V1.30"));
    // Checking the fake's own answer against the schema keeps the other tests from passing on a
    // reply that the real format would not allow.
    QString msg;
    EXPECT_TRUE(dfe.SSL().Validar(ws.RetWS(), schemas + QStringLiteral("/retConsStatServ_v4.00.xsd"), msg))
        << msg.toStdString();
}

TEST_F(ws_WebService, servidor_fora_do_pacote_de_CAs_e_recusado)
{
    dfe_test::TestCertificados outraAC; // a CA that did not issue the fake's certificate
    ASSERT_TRUE(outraAC.ok()) << outraAC.erro().toStdString();
    // Only the trust side changes; the client certificate from SetUp stays valid. The failure can
    // then come only from checking the server.
    dfe.Configuracoes().WebServices().SetArquivoCA(outraAC.caPem());
    StatusServico ws(dfe);
    const QString msg = mensagemDe([&] { ws.Executar(); });
    // "Erro HTTP: 0" shows that no HTTP status was received: the connection ended before a request
    // was sent.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Consulta Status serviço:\r\nErro Interno: 60\r\nErro HTTP: 0\r\nURL: ") +
                               sefaz->url(QStringLiteral("NFe-SP"), QStringLiteral("NFeStatusServico4"))))
        << msg.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());
    // A failure during the send still runs the final step, once.
    EXPECT_EQ(ws.finalizados, 1);
}

TEST_F(ws_WebService, servidor_exige_certificado_do_cliente)
{
    // Keeps the client certificate out of the connection, although it is still configured.
    dfe.SSL().UseCertificateHTTP = false;
    StatusServico ws(dfe);
    const QString msg = mensagemDe([&] { ws.Executar(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("Erro Interno: "))) << msg.toStdString();
    // The exact code is left open; it just must not be 0, which would mean that the transport
    // reported no error.
    EXPECT_FALSE(msg.contains(QStringLiteral("Erro Interno: 0\r\n"))) << msg.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());
    EXPECT_EQ(ws.finalizados, 1);
}

TEST_F(ws_WebService, resposta_depois_do_timeout)
{
    // With the send thread: the Part's time-out message after about TimeOut (whole seconds).
    // The answer comes long after the limit: the call must end at the limit, not wait for it.
    // Bounds far apart so a loaded machine cannot blur them: the limit 1 s, the answer after a minute.
    sefaz->setFalha(FakeSefaz::Falha::Atraso, 60000);
    // Applies to both halves of the test; only the way the limit is enforced changes between them.
    dfe.Configuracoes().WebServices().SetTimeOut(1000);
    dfe.Configuracoes().WebServices().SetTimeOutPorThread(true);
    {
        StatusServico ws(dfe);
        QElapsedTimer t;
        t.start();
        const QString msg = mensagemDe([&] { ws.Executar(); });
        const qint64 ms = t.elapsed();
        EXPECT_EQ(msg, QStringLiteral("WebService Consulta Status serviço:\r\n"
                                      "Timeout - Não foi possível obter a resposta do servidor"));
        // The lower bound proves that the call really waited. The upper one, half the server's
        // delay, proves that it did not wait for the answer.
        EXPECT_GE(ms, 900);
        EXPECT_LT(ms, 30000);
        EXPECT_EQ(ws.finalizados, 1);
    }
    // Without it, the transport's own limit ends the call with its error text.
    dfe.Configuracoes().WebServices().SetTimeOutPorThread(false);
    {
        StatusServico ws(dfe);
        QElapsedTimer t;
        t.start();
        const QString msg = mensagemDe([&] { ws.Executar(); });
        // Here the error has the transport's form, with an internal code, instead of the fixed
        // sentence of the send thread.
        EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Consulta Status serviço:\r\nErro Interno: 28\r\n")))
            << msg.toStdString();
        EXPECT_LT(t.elapsed(), 30000);
        EXPECT_EQ(ws.finalizados, 1);
    }
    // A later call on the same component is answered normally once the server is quick again.
    sefaz->setFalha(FakeSefaz::Falha::Nenhuma);
    dfe.Configuracoes().WebServices().SetTimeOutPorThread(true);
    dfe.Configuracoes().WebServices().SetTimeOut(30000);
    // Uses the same component as the two timed-out calls, so a leftover lock or connection state
    // from them would show here.
    StatusServico ws(dfe);
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(dfe.SSL().HTTPResultCode(), 200);
}

TEST_F(ws_WebService, http_500_e_resposta_vazia)
{
    const QString url = sefaz->url(QStringLiteral("NFe-SP"), QStringLiteral("NFeStatusServico4"));
    {
        sefaz->setFalha(FakeSefaz::Falha::Http500);
        StatusServico ws(dfe);
        const QString msg = mensagemDe([&] { ws.Executar(); });
        // Internal code 0 with HTTP 500 means that the transport worked and the server refused.
        // The answer's body follows the URL after a blank line, so the SOAP fault stays readable
        // for the user.
        EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Consulta Status serviço:\r\nErro Interno: 0\r\n"
                                                  "Erro HTTP: 500\r\nURL: ") +
                                   url + QStringLiteral("\r\n\r\n<?xml")))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("soap:Fault")));
        EXPECT_EQ(ws.finalizados, 1);
    }
    {
        sefaz->setFalha(FakeSefaz::Falha::RespostaVazia);
        StatusServico ws(dfe);
        const QString msg = mensagemDe([&] { ws.Executar(); });
        // With no body to show, the text has neither codes nor URL.
        EXPECT_EQ(msg, QStringLiteral("WebService Consulta Status serviço:\r\nErro ao obter resposta do webservice."));
        EXPECT_EQ(ws.finalizados, 1);
    }
}

TEST_F(ws_WebService, status_202_aceito_e_203_recusado)
{
    for (int status : {202, 203}) {
        // status is captured by value because the server keeps the handler and runs it later,
        // outside this statement. The body is the normal valid answer, so only the status code can
        // decide the outcome.
        sefaz->setHandlerServico(QStringLiteral("NFeStatusServico4"), [status](const FakeHttpRequest &r) {
            FakeHttpResponse resp = FakeSefaz::respostaStatus(r);
            resp.status = status;
            return resp;
        });
        StatusServico ws(dfe);
        const QString msg = mensagemDe([&] { ws.Executar(); });
        if (status == 202) {
            EXPECT_EQ(msg, QStringLiteral("<nada lançado>"));
        } else {
            // A 203 is refused although it belongs to the 2xx range and carries a good cStat. The
            // answer still appears in the message.
            EXPECT_TRUE(msg.contains(QStringLiteral("Erro HTTP: 203"))) << msg.toStdString();
            EXPECT_TRUE(msg.contains(QStringLiteral("<cStat>107</cStat>")));
        }
        EXPECT_EQ(ws.finalizados, 1);
    }
}

TEST_F(ws_WebService, sem_endereco_falha_antes_de_enviar_e_sem_finalizar)
{
    StatusServico ws(dfe);
    ws.nomeServico = QStringLiteral("ServicoInexistente");
    ws.usarArquivos();
    // With saving on and file names set, the empty folder checked at the end proves that the
    // failure came before any copy was written.
    dfe.Configuracoes().Geral().Salvar = true;
    const QString msg = mensagemDe([&] { ws.Executar(); });
    // The text lacks the GerarMsgErro prefix, since the lookup fails before the stage that adds
    // it. This is also why FinalizarServico is not called.
    EXPECT_EQ(msg, QStringLiteral("URL para o serviço \"ServicoInexistente\" não encontrada na sessão \"NFe_SP_H\" no "
                                  "arquivo \"DAZuNFeServicos\""));
    EXPECT_EQ(ws.finalizados, 0);

    StatusServico semUrl(dfe);
    semUrl.semURL = true;
    semUrl.usarArquivos();
    EXPECT_EQ(mensagemDe([&] { semUrl.Executar(); }), QStringLiteral("URL não definida para: TStatusServicoTeste"));
    EXPECT_EQ(semUrl.finalizados, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

TEST_F(ws_WebService, certificado_vencido_nao_envia_salvo_sem_verificacao)
{
    // The date is read from the test certificate, so the test needs no fixed date and survives a
    // new certificate.
    const QDateTime venc = dfe.SSL().CertDataVenc();
    // Moves the program's clock one day past the expiry; the certificate itself does not change.
    core::setRelogio([venc] { return venc.addDays(1); });
    {
        StatusServico ws(dfe);
        const QString msg = mensagemDe([&] { ws.Executar(); });
        EXPECT_EQ(msg, QStringLiteral("WebService Consulta Status serviço:\r\nData de Validade do Certificado já "
                                      "expirou: ") +
                           venc.toString(QStringLiteral("dd/MM/yyyy")));
        // The check comes before the send, so the server sees nothing, but the service is still
        // finalised.
        EXPECT_TRUE(sefaz->requests().isEmpty());
        EXPECT_EQ(ws.finalizados, 1);
    }
    // The clock still stands after the expiry, so this switch alone makes the difference.
    dfe.Configuracoes().Certificados().VerificarValidade = false;
    StatusServico ws(dfe);
    EXPECT_TRUE(ws.Executar());
    // Counts both attempts: the one request is the second, and the first added none.
    EXPECT_EQ(sefaz->requests().size(), 1);
}

TEST_F(ws_WebService, quatro_copias_com_o_prefixo_da_hora)
{
    // A fixed clock makes the file names predictable: 17/12/2026 14:05:09 becomes the prefix
    // 20261217140509.
    core::setRelogio([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
    dfe.Configuracoes().Geral().Salvar = true;
    dfe.Configuracoes().WebServices().Salvar = true;
    StatusServico ws(dfe);
    ws.usarArquivos();
    ASSERT_TRUE(ws.Executar());
    const QString p = dir.path() + QStringLiteral("/20261217140509-");
    QFile pedido(p + QStringLiteral("ped-sta.xml"));
    ASSERT_TRUE(pedido.open(QIODevice::ReadOnly));
    EXPECT_EQ(pedido.readAll(), kDeclaracao + ws.DadosMsg());
    QFile envelope(p + QStringLiteral("ped-sta-soap.xml"));
    ASSERT_TRUE(envelope.open(QIODevice::ReadOnly));
    EXPECT_EQ(envelope.readAll(), kDeclaracao + ws.EnvelopeSoap());
    QFile ret(p + QStringLiteral("sta.xml"));
    ASSERT_TRUE(ret.open(QIODevice::ReadOnly));
    EXPECT_EQ(ret.readAll(), kDeclaracao + ws.RetWS());
    QFile retSoap(p + QStringLiteral("sta-soap.xml"));
    ASSERT_TRUE(retSoap.open(QIODevice::ReadOnly));
    // The raw answer is kept as received, with no declaration put in front, unlike the three
    // copies above.
    EXPECT_EQ(retSoap.readAll(), ws.RetornoWS());
    // Catches an extra file, which the four checks by name would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

TEST_F(ws_WebService, proxy_configurado_e_usado)
{
    // A proxy on a port where nobody listens: the call fails to connect and the authority sees nothing.
    dfe.Configuracoes().WebServices().SetProxyHost(QStringLiteral("127.0.0.1"));
    dfe.Configuracoes().WebServices().SetProxyPort(QStringLiteral("1"));
    StatusServico ws(dfe);
    const QString msg = mensagemDe([&] { ws.Executar(); });
    // The code differs from those of the time-out and certificate tests: the proxy could not be
    // reached, and there was no direct attempt instead.
    EXPECT_TRUE(msg.contains(QStringLiteral("Erro Interno: 7\r\n"))) << msg.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

TEST_F(ws_WebService, envelope_com_cabecalho_pela_transmissao_propria)
{
    QByteArray enviado;
    QString acao;
    // Replaces the transport: it receives the envelope, fills retorno and returns 0 for success.
    // The <x> wrapper makes TratarResposta cut the result out, as it does with a real envelope.
    dfe.OnTransmit = [&](const QByteArray &env, const QString &, const QString &a, QByteArray &retorno) {
        enviado = env;
        acao = a;
        retorno = "<x><retConsStatServ><cStat>107</cStat></retConsStatServ></x>";
        return 0;
    };
    StatusServico ws(dfe);
    ws.comCabecalho = true;
    EXPECT_TRUE(ws.Executar());
    // cUF comes from the configured state and versaoDados from GerarVersaoDadosSoap. The header
    // must stand before the Body.
    EXPECT_TRUE(enviado.contains(
        "<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><cUF>35</cUF>"
        "<versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"))
        << enviado.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());

    // A non-zero return value is a failed transmission, whatever was put in retorno.
    dfe.OnTransmit = [](const QByteArray &, const QString &, const QString &, QByteArray &) { return 12; };
    StatusServico falha(dfe);
    EXPECT_EQ(mensagemDe([&] { falha.Executar(); }),
              QStringLiteral("WebService Consulta Status serviço:\r\nErro ao Transmitir"));
    EXPECT_EQ(falha.finalizados, 1);
}

TEST_F(ws_WebService, thread_de_envio_recusa_parametros_invalidos)
{
    // Set directly on the SSL object because Enviar is called without a service, which also
    // explains why the message has no service prefix.
    dfe.SSL().TimeOutPorThread = true;
    QByteArray vazio;
    EXPECT_EQ(mensagemDe([&] { dfe.SSL().Enviar(vazio, sefaz->baseUrl(), QStringLiteral("a")); }),
              QStringLiteral("TDFeSendThread, parâmetros inválidos"));
}

TEST_F(ws_WebService, envios_da_mesma_fachada_sao_um_por_vez)
{
    std::atomic<int> emCurso{0};
    std::atomic<int> maximo{0};
    sefaz->setHandlerServico(QStringLiteral("NFeStatusServico4"), [&](const FakeHttpRequest &r) {
        // Each request counts itself while it is in the handler. The 100 ms pause gives the other
        // threads time to arrive, so overlapping sends would push the count above 1.
        const int n = ++emCurso;
        maximo = std::max(maximo.load(), n);
        QThread::msleep(100);
        --emCurso;
        return FakeSefaz::respostaStatus(r);
    });
    const QString url = sefaz->url(QStringLiteral("NFe-SP"), QStringLiteral("NFeStatusServico4"));
    QByteArray primeiro("<consStatServ/>");
    ASSERT_FALSE(dfe.SSL().Enviar(primeiro, url, QStringLiteral("x")).isEmpty()); // loads the certificate
    std::vector<std::thread> ts;
    std::atomic<int> ok{0};
    for (int i = 0; i < 3; ++i) {
        ts.emplace_back([&] {
            QByteArray corpo("<consStatServ/>");
            // An exception that leaves a thread's function ends the whole program. Here a failed
            // send is merely not counted, and the check on ok reports it.
            try {
                if (!dfe.SSL().Enviar(corpo, url, QStringLiteral("x")).isEmpty())
                    ++ok;
            } catch (...) {
            }
        });
    }
    // The threads use the locals by reference, so they must finish before the results are read and
    // before the test returns.
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(ok.load(), 3);
    EXPECT_EQ(maximo.load(), 1);
    // One request to load the certificate plus three from the threads.
    EXPECT_EQ(sefaz->requests().size(), 4);
}

TEST_F(ws_WebService, visualizar_mostra_o_resumo_e_nunca_o_inicio)
{
    testsupport::ScriptedDialogs dialogos;
    QStringList logados, exibidos;
    dfe.OnGerarLog = [&](const QString &msg, bool &) { logados << msg; };
    dfe.OnExibirMensagem = [&](const QString &msg) { exibidos << msg; };
    StatusServico ws(dfe);
    ASSERT_TRUE(ws.Executar());
    EXPECT_TRUE(exibidos.isEmpty()); // Visualizar off
    // The start entry is built from ClassName before the send, the second one from GerarMsgLog
    // after the answer.
    EXPECT_EQ(logados, QStringList({QStringLiteral("Inicio TStatusServicoTeste"), QStringLiteral("Status: 107")}));

    dfe.Configuracoes().WebServices().Visualizar = true;
    StatusServico ws2(dfe);
    ASSERT_TRUE(ws2.Executar());
    // Handed to the caller; the fiscal base itself shows nothing.
    EXPECT_EQ(exibidos, QStringList({QStringLiteral("Status: 107")}));
    // The scripted dialogs would have counted any window opened on the way; the summary must go
    // through the callback alone.
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(ws_WebService, componente_destruido_com_envio_abandonado)
{
    sefaz->setFalha(FakeSefaz::Falha::Atraso, 60000);
    QElapsedTimer t;
    t.start();
    {
        // Lives in an inner block so that its destruction falls within the time measured. The
        // fixture's component would be destroyed only after the test body.
        ComponenteNFe local;
        // The fixture's settings do not reach this object, so what the call needs is repeated,
        // with a one-second limit. UF and Ambiente keep their defaults.
        TConfiguracoes &cfg = local.Configuracoes();
        cfg.Geral().SetSSLLib(TSSLLib::libOpenSSL);
        cfg.WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
        cfg.WebServices().Params = sefaz->tabelaServicos().split(QLatin1Char('\n'));
        cfg.WebServices().SetArquivoCA(FakeSefaz::caBundle());
        cfg.WebServices().SetTimeOut(1000);
        cfg.WebServices().SetTimeOutPorThread(true);
        cfg.Arquivos().SetPathSalvar(dir.path());
        cfg.Certificados().SetArquivoPFX(FakeSefaz::clientP12());
        cfg.Certificados().SetSenha(FakeSefaz::clientP12Senha());
        StatusServico ws(local);
        EXPECT_TRUE(mensagemDe([&] { ws.Executar(); }).contains(QStringLiteral("Timeout - ")));
    }
    // The abandoned send was aborted: the component went without waiting for the server's answer (a minute).
    EXPECT_LT(t.elapsed(), 30000);
    // The request did reach the server, so the send was under way when the component was
    // destroyed.
    EXPECT_EQ(sefaz->requests().size(), 1);
}

TEST(ws_HTTPGet, baixa_pelo_transporte_verificando_o_servidor)
{
    const testsupport::TestCertificates &c = testsupport::TestCertificates::instance();
    testsupport::LoopbackTls tls;
    tls.certFile = c.serverCert;
    tls.keyFile = c.serverKey;
    testsupport::FakeHttpServer servidor(
        [](const FakeHttpRequest &r) {
            return r.path() == "/cert.pfx" ? FakeHttpResponse::text(200, "PFXDATA", "application/x-pkcs12")
                                           : FakeHttpResponse::text(404, "nao ha");
        },
        tls);
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    // No client certificate is configured here, so none may be asked for; the server is still
    // checked against ArquivoCA.
    ssl.UseCertificateHTTP = false;
    ssl.ArquivoCA = c.caCert;
    EXPECT_EQ(ssl.HTTPGet(servidor.baseUrl() + QStringLiteral("/cert.pfx")), QByteArray("PFXDATA"));
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    // Unlike a service call, the download does not raise an error on a refused status. It returns
    // the body, and the caller has to look at HTTPResultCode.
    EXPECT_EQ(ssl.HTTPGet(servidor.baseUrl() + QStringLiteral("/outro")), QByteArray("nao ha"));
    EXPECT_EQ(ssl.HTTPResultCode(), 404);
    ASSERT_EQ(servidor.requests().size(), 2);
    EXPECT_EQ(servidor.requests().first().method, QByteArray("GET"));
}

TEST_F(ws_WebService, timeout_abaixo_de_um_segundo_expira_na_hora)
{
    // The send thread counts whole seconds: 500 ms is 0 seconds, so the limit has passed before
    // the first wait.
    dfe.Configuracoes().WebServices().SetTimeOut(500);
    dfe.Configuracoes().WebServices().SetTimeOutPorThread(true);
    QByteArray corpo("<consStatServ/>");
    // The fake answers at once: only a limit that has already run out gives the time-out.
    EXPECT_EQ(mensagemDe([&] {
                  dfe.SSL().Enviar(corpo, sefaz->url(QStringLiteral("NFe-SP"), QStringLiteral("NFeStatusServico4")),
                                   QStringLiteral("x"));
              }),
              QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
}
