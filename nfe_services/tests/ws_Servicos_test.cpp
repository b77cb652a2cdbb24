// The NF-e services against the fake tax authority over TLS with the test client certificate:
// status, synchronous and asynchronous authorisation with receipt polling, protocol query and
// number-range voiding. Files the services write are checked with xmllint against the official
// schemas and with xmlsec1, apart from the program.
#include "testsupport/nfe_Documentos.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznProcNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/dznConsReciDFe.h"
#include "nfe_services/DAZuNFeInutilizacao.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeStatusServico.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "platform/Compactacao.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/FakeSefaz.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace nfe;
using nfe_test::C;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;
using testsupport::arquivosEm;

namespace {

const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Heading that the status service puts in front of its failures; the expected texts below append
// the detail after a line break. The protocol query reports the same empty reply without this
// heading.
const QString kInoperante = QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");

// Runs f and turns the component's exception into its text, so a test can compare messages
// directly. Other exception types pass through to gtest. If nothing is thrown, the text returned
// matches none of the expected messages, so a missing refusal shows up as a readable mismatch.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const dfe::EDAZuDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<nada lançado>");
}

// Runs an external program and returns its exit code. A failed start, a run longer than 30 seconds
// or a crash gives -1, which no caller accepts since they compare with 0. When the wait fails,
// saida is left untouched.
int ferramenta(const QString &programa, const QStringList &args, QByteArray *saida)
{
    QProcess p;
    // The tools write their diagnostics to standard error; merging the channels lets readAll()
    // pick them up for the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(30000))
        return -1;
    *saida = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Validates a file against one of the official schemas; 0 means valid. With --nonet nothing is
// fetched from the network, so schemas included by xsd have to resolve from the local folder.
int xmllint(const QString &arquivo, const QString &xsd, QByteArray *saida)
{
    return ferramenta(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                       FakeSefaz::pastaSchemas() + xsd, arquivo},
                      saida);
}

// Verifies the signature inside a file; 0 means it holds. noComId is the local name of the signed
// element, such as infNFe or infInut. Without a DTD the parser does not know that its Id attribute
// is an identifier, so --id-attr has to say so, or the signature's reference to it could not be
// resolved.
int xmlsec(const QString &arquivo, const QString &noComId, QByteArray *saida)
{
    return ferramenta(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), FakeSefaz::caBundle(),
                       QStringLiteral("--id-attr:Id"), kNS + QLatin1Char(':') + noComId, arquivo},
                      saida);
}

// A file that is missing or cannot be opened reads as empty. Equality checks against a document
// then fail, while checks that some text is absent pass, which suits the refusal tests where no
// file needs to exist.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fake's address table, with extra lines placed at the start of one section.
QStringList tabela(const FakeSefaz &sefaz, const QString &secao, const QStringList &extras)
{
    QStringList linhas = sefaz.tabelaServicos().split(QLatin1Char('\n'));
    // secao has to name a section that is in the table, because the insert position is counted
    // from its heading line. With the heading at index 4, two extras land at 5 and 6, in the order
    // given and ahead of the section's own entries.
    const int i = int(linhas.indexOf(QLatin1Char('[') + secao + QLatin1Char(']')));
    for (int k = 0; k < extras.size(); ++k)
        linhas.insert(i + 1 + k, extras[k]);
    return linhas;
}

// Fixture for the service tests. One fake server lives for the whole suite and is reset before
// each test, while the component, the temporary folder and the recorded waits and statuses are new
// for each test. Tests drive c and then compare three views of the outcome: the component's state,
// what the fake received, and the files written.
class ws_Servicos : public ::testing::Test {
protected:
    // Runs once before the first test. The server is started here and not in SetUp(), so its state
    // carries over between tests unless it is reset.
    static void SetUpTestSuite()
    {
        nfe::InicializarConversaoNFe();
        sefaz = new FakeSefaz();
    }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }

    // The folder is checked before configurar() builds the save paths from it. The hooks are set
    // on c alone; a second component made by a test gets the settings from configurar() but
    // neither hook.
    void SetUp() override
    {
        sefaz->reset();
        ASSERT_TRUE(pasta.isValid());
        configurar(c);
        // Takes the place of the pause before a receipt query: the milliseconds are noted and the
        // call returns at once. Polling tests can so compare the exact waits without spending the
        // time.
        c.WebServices().Retorno().Aguardar = [this](unsigned ms) { esperas << ms; };
        // Notes the status at each change. One service run leaves two entries, the service's own
        // status and then stIdle, also when the run ends in an exception.
        c.OnStatusChange = [this](dfe::TDAZuDFe &) { estados << c.Status(); };
    }

    // Takes the component as a parameter so that tests which need a second, independent one can
    // give it the same settings, certificate and folders as c.
    void configurar(TDAZuNFe &comp)
    {
        TConfiguracoesNFe &cfg = comp.Configuracoes();
        cfg.Geral().SetSSLLib(dfe::TSSLLib::libOpenSSL);
        cfg.Geral().SetModeloDF(TdznModeloDF::moNFCe);
        cfg.Geral().SetCSC(kCSC);
        cfg.Geral().SetIdCSC(QStringLiteral("000001"));
        // This switch differs from Arquivos().Salvar further down, which is on. It stays off here,
        // and the test on unreadable replies turns it on to find the received replies below the
        // salvar folder.
        cfg.Geral().Salvar = false;
        cfg.WebServices().SetUF(QStringLiteral("SP"));
        cfg.WebServices().Ambiente = dfe::TdznTipoAmbiente::taHomologacao;
        cfg.WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
        // The service addresses come from the fake's own table. The extra lines add the two public
        // NFC-e addresses to the section that agrees with the settings above: model NFC-e, state
        // SP, homologation.
        cfg.WebServices().Params =
            tabela(*sefaz, QStringLiteral("NFCe_SP_H"),
                   {QStringLiteral("URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                    QStringLiteral("URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")});
        // Lets the client accept the fake's server certificate. xmlsec() is given the same bundle
        // as its trust anchor for the signatures.
        cfg.WebServices().SetArquivoCA(FakeSefaz::caBundle());
        cfg.WebServices().SetTimeOut(30000);
        cfg.Arquivos().SetPathSchemas(FakeSefaz::pastaSchemas());
        // The output folders lie below the test's temporary folder, so they go away with it and
        // files of one test cannot be found by another.
        cfg.Arquivos().SetPathSalvar(pasta.path() + QStringLiteral("/salvar"));
        cfg.Arquivos().PathNFe = pasta.path() + QStringLiteral("/nfe");
        cfg.Arquivos().PathInu = pasta.path() + QStringLiteral("/inu");
        cfg.Arquivos().Salvar = true;
        // The one certificate the component gets: it serves both as the client certificate of the
        // TLS connection and as the signing key of the documents.
        cfg.Certificados().SetArquivoPFX(FakeSefaz::clientP12());
        cfg.Certificados().SetSenha(FakeSefaz::clientP12Senha());
    }

    // Holds after each test. The fake notes messages that fail its own checks, so a test can fail
    // here although the reply looked good. A test that provokes such problems on purpose has to
    // reset the fake before it ends. The status has to be back at stIdle even after an exception.
    void TearDown() override
    {
        EXPECT_TRUE(sefaz->problemas().isEmpty()) << sefaz->problemas().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(c.Status(), TStatusDAZuNFe::stIdle);
    }

    // Adds a document ready to be sent, with one item, to c's list. The list keeps ownership and
    // the reference ends with Clear(). A caller may hold one reference while adding the next
    // document, as the asynchronous lot test does, so the list must not move its items.
    NotaFiscal &adicionar(int modelo, int numero = 123)
    {
        NotaFiscal &n = c.NotasFiscais().Add();
        nfe_test::preencherBase(n.NFe(), modelo);
        // The number is part of the access key, so documents of one lot need different numbers;
        // the default suits tests with a single document.
        n.NFe().Ide.nNF = numero;
        nfe_test::adicionarItem(n.NFe());
        nfe_test::emitidaParaEnvio(n.NFe());
        // The totals are set by hand to go with the one item: a tax of 1.80 is 18 percent of the
        // base of 10.
        n.NFe().Total.ICMSTot.vBC = C("10");
        n.NFe().Total.ICMSTot.vICMS = C("1.80");
        return n;
    }

    // Counts the requests since the last reset whose path ends in the given service name. The
    // slash in front makes the whole last path segment match, as in /NFCe-SP/NFeStatusServico4,
    // whatever the authority part before it.
    int pedidos(const QString &wsdl) const
    {
        int n = 0;
        for (const FakeHttpRequest &r : sefaz->requests())
            n += r.path().endsWith(QByteArray("/" + wsdl.toLatin1())) ? 1 : 0;
        return n;
    }

    static FakeSefaz *sefaz;
    QTemporaryDir pasta;
    TDAZuNFe c;
    QList<unsigned> esperas;
    QList<TStatusDAZuNFe> estados;
};

FakeSefaz *ws_Servicos::sefaz = nullptr;

} // namespace

// ---------------------------------------------------------------- status

TEST_F(ws_Servicos, status_107_sem_cabecalho_soap_e_ajuste_da_espera)
{
    // With this on, the reply's average time tMed, given in seconds, becomes the wait before the
    // first receipt query in milliseconds: tMed 1 gives 1000. The 3.10 test leaves it off, and
    // there a tMed of 3 leaves the wait at 0.
    c.Configuracoes().WebServices().AjustaAguardaConsultaRet = true;
    TNFeStatusServico &st = c.WebServices().StatusServico();
    ASSERT_TRUE(st.Executar()) << st.Msg().toStdString();
    EXPECT_EQ(st.cStat(), 107);
    EXPECT_EQ(st.xMotivo(), QStringLiteral("Servico em Operacao"));
    EXPECT_EQ(st.Msg(), QStringLiteral("Servico em Operacao\r\n")); // no remarks in the reply
    EXPECT_EQ(st.cUF(), 35);
    EXPECT_EQ(st.versao(), QStringLiteral("4.00"));
    EXPECT_EQ(st.TMed(), 1);
    EXPECT_EQ(c.Configuracoes().WebServices().AguardarConsultaRet, 1000u);
    // Layout 4.00 sends no SOAP header at all, yet the service still knows the name the element
    // would have; the next test shows it in use under 3.10.
    EXPECT_FALSE(st.EnvelopeSoap().contains("Header"));
    EXPECT_EQ(st.HeaderElement(), QStringLiteral("nfeCabecMsg"));
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeStatusServico, TStatusDAZuNFe::stIdle}));

    const QList<FakeHttpRequest> reqs = sefaz->requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].path(), QByteArray("/NFCe-SP/NFeStatusServico4"));
    // The subject as the server saw it in the handshake, which shows that the client certificate
    // was really presented and not just loaded.
    EXPECT_EQ(reqs[0].clientCertSubject, QStringLiteral("Vantora Test Client"));

    // The fake's reply follows the published schema.
    QString erro;
    EXPECT_TRUE(c.SSL().Validar(st.RetWS(), FakeSefaz::pastaSchemas() + QStringLiteral("retConsStatServ_v4.00.xsd"), erro))
        << erro.toStdString();
}

TEST_F(ws_Servicos, status_em_3_10_leva_cabecalho_e_o_elemento_volta)
{
    TConfiguracoesNFe &cfg = c.Configuracoes();
    cfg.Geral().SetVersaoDF(TdznVersaoDF::ve310);
    // Nothing needs to listen at this address: it gives the 3.10 lookup an entry to find, while
    // OnTransmit below answers in place of the network.
    cfg.WebServices().Params = tabela(*sefaz, QStringLiteral("NFCe_SP_H"),
                                      {QStringLiteral("NfeStatusServico_3.10=https://127.0.0.1:1/NfeStatusServico2")});
    QByteArray enviado;
    QString acao;
    // The hook stands in for the transport: it gets the finished envelope and the SOAP action and
    // fills in the raw reply. Returning 0 reports success, after which the service parses the
    // reply as if it had come over the wire.
    c.OnTransmit = [&](const QByteArray &env, const QString &, const QString &a, QByteArray &retorno) {
        enviado = env;
        acao = a;
        retorno = FakeSefaz::envelopeResposta(
            QStringLiteral("NfeStatusServico2"),
            "<retConsStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
            "<verAplic>X</verAplic><cStat>108</cStat><xMotivo>Servico Paralisado Momentaneamente</xMotivo>"
            "<cUF>35</cUF><dhRecbto>2026-12-17T10:00:00-03:00</dhRecbto><tMed>3</tMed><xObs>Manutencao</xObs>"
            "</retConsStatServ>");
        return 0;
    };
    TNFeStatusServico &st = c.WebServices().StatusServico();
    // A readable reply with another status than 107 makes Executar() return false without
    // throwing; exceptions are kept for replies that are missing or cannot be used.
    EXPECT_FALSE(st.Executar()); // 108: not in operation
    EXPECT_EQ(st.cStat(), 108);
    // The message is the reason, a line break and the remark from xObs. Without a remark the line
    // break stays at the end, as the 107 test expects.
    EXPECT_EQ(st.Msg(), QStringLiteral("Servico Paralisado Momentaneamente\r\nManutencao"));
    EXPECT_EQ(st.VersaoServico(), QStringLiteral("3.10"));
    EXPECT_TRUE(enviado.contains("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                 "NfeStatusServico2\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"
                                 "</soap12:Header>"))
        << enviado.toStdString();
    // In 3.10 the action is just the namespace of the service. In 4.00 the operation name follows
    // it, as the compressed lot test shows.
    EXPECT_EQ(acao, QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2"));
    EXPECT_EQ(st.HeaderElement(), QStringLiteral("nfeCabecMsg"));
    EXPECT_EQ(c.Configuracoes().WebServices().AguardarConsultaRet, 0u); // adjusting is off
}

TEST_F(ws_Servicos, hora_do_autorizador_virtual_adiantada_uma_hora_e_corrigida)
{
    const QString svrs = QStringLiteral("https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");
    const QString sp = QStringLiteral("https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx");
    // On the virtual authority's address, 13:10 against a clock of 12:00 is moved back to 12:10,
    // and 10:49, which is 71 minutes off the other way, to 9:49. At 12:50 the gap is under an hour
    // and the time stays. It also stays in the daylight saving row, and on the state's own address
    // even at six hours off.
    const struct {
        QString url;
        QDateTime agora;
        QString dhRecbto; // as the authority writes it
        QDateTime esperado;
    } casos[] = {
        {svrs, QDateTime(QDate(2026, 12, 17), QTime(12, 0)), QStringLiteral("2026-12-17T13:10:00-03:00"),
         QDateTime(QDate(2026, 12, 17), QTime(12, 10))},
        {svrs, QDateTime(QDate(2026, 12, 17), QTime(12, 0)), QStringLiteral("2026-12-17T12:50:00-03:00"),
         QDateTime(QDate(2026, 12, 17), QTime(12, 50))},
        {svrs, QDateTime(QDate(2026, 12, 17), QTime(12, 0)), QStringLiteral("2026-12-17T10:49:00-03:00"),
         QDateTime(QDate(2026, 12, 17), QTime(9, 49))},
        // São Paulo kept daylight saving time in December 2018.
        {svrs, QDateTime(QDate(2018, 12, 17), QTime(12, 0)), QStringLiteral("2018-12-17T13:10:00-02:00"),
         QDateTime(QDate(2018, 12, 17), QTime(13, 10))},
        {sp, QDateTime(QDate(2026, 12, 17), QTime(12, 0)), QStringLiteral("2026-12-17T18:00:00-03:00"),
         QDateTime(QDate(2026, 12, 17), QTime(18, 0))},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dhRecbto.toStdString());
        // The whole table is replaced by a single address. LerParamsIni() has to follow in each
        // pass, because the same component has already read the table of the pass before. The
        // public address is looked up but not contacted, as OnTransmit answers.
        c.Configuracoes().WebServices().Params = {QStringLiteral("[NFCe_SP_H]"),
                                                  QStringLiteral("NfeStatusServico_4.00=") + caso.url};
        c.LerParamsIni();
        const QDateTime agora = caso.agora;
        // Fixes the program's clock to the row's time, so the gap to dhRecbto does not depend on
        // when the test runs.
        core::setRelogio([agora] { return agora; });
        const QByteArray dh = caso.dhRecbto.toLatin1();
        c.OnTransmit = [dh](const QByteArray &, const QString &, const QString &, QByteArray &retorno) {
            retorno = FakeSefaz::envelopeResposta(
                QStringLiteral("NFeStatusServico4"),
                "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
                "<verAplic>RS</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
                "<dhRecbto>" + dh + "</dhRecbto><tMed>1</tMed></retConsStatServ>");
            return 0;
        };
        TNFeStatusServico &st = c.WebServices().StatusServico();
        EXPECT_TRUE(st.Executar());
        // Date and time are compared apart, which leaves the time zone held by the QDateTime out
        // of the comparison.
        EXPECT_EQ(st.dhRecbto().date(), caso.esperado.date());
        EXPECT_EQ(st.dhRecbto().time(), caso.esperado.time());
    }
    // The clock is global, so the last row's fixed time would otherwise leak into later tests. The
    // loop uses EXPECT and no ASSERT: a fatal failure would return before this line.
    core::setRelogio({});
}

TEST_F(ws_Servicos, falhas_do_fake_dao_a_mensagem_do_servico)
{
    const QString url = sefaz->url(QStringLiteral("NFCe-SP"), QStringLiteral("NFeStatusServico4"));
    // inicio is just the start of the message, as the rest can vary, for instance the reply's text
    // after the XML declaration. In the HTTP 500 row the internal error is 0: the connection
    // itself worked and the server refused.
    const struct {
        FakeSefaz::Falha falha;
        bool porThread;
        QString inicio;
    } casos[] = {
        {FakeSefaz::Falha::Http500, false,
         kInoperante + QStringLiteral("\r\nErro Interno: 0\r\nErro HTTP: 500\r\nURL: ") + url},
        {FakeSefaz::Falha::RespostaVazia, false, kInoperante + QStringLiteral("\r\nErro ao obter resposta do webservice.")},
        {FakeSefaz::Falha::SemResultado, false,
         kInoperante + QStringLiteral("\r\nErro ao obter resposta do webservice.\r\n<?xml")},
        {FakeSefaz::Falha::Atraso, true,
         kInoperante + QStringLiteral("\r\nTimeout - Não foi possível obter a resposta do servidor")},
    };
    for (const auto &caso : casos) {
        // Only the delayed answer is meant to outlast the time-out, by a minute (the client drops it unread);
        // the others get room on a loaded machine.
        const bool atraso = caso.falha == FakeSefaz::Falha::Atraso;
        c.Configuracoes().WebServices().SetTimeOut(atraso ? 1000 : 30000);
        c.Configuracoes().WebServices().SetTimeOutPorThread(caso.porThread);
        sefaz->setFalha(caso.falha, atraso ? 60000 : 0);
        // Cleared in each pass so that the count of two below belongs to this failure alone: into
        // stNFeStatusServico and back to stIdle, although Executar() threw.
        estados.clear();
        const QString msg = mensagemDe([&] { c.WebServices().StatusServico().Executar(); });
        EXPECT_TRUE(msg.startsWith(caso.inicio)) << msg.toStdString();
        EXPECT_EQ(c.Status(), TStatusDAZuNFe::stIdle);
        EXPECT_EQ(estados.size(), 2);
    }
    sefaz->setFalha(FakeSefaz::Falha::Nenhuma);
    c.Configuracoes().WebServices().SetTimeOut(30000); // the failures below are not time-outs
    c.Configuracoes().WebServices().SetTimeOutPorThread(false);

    // Services without a heading of their own give only the failure's message.
    sefaz->setFalha(FakeSefaz::Falha::RespostaVazia);
    TNFeConsulta &con = c.WebServices().Consulta();
    // right(44) keeps the last 44 characters, the length of an access key, and drops whatever the
    // generated identifier has in front of them.
    con.SetNFeChave(dfe::GerarChaveAcesso(35, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, 5, 1,
                                          12345678, 65).right(44));
    EXPECT_EQ(mensagemDe([&] { con.Executar(); }), QStringLiteral("Erro ao obter resposta do webservice."));
    // The server is shared by the suite, so the failure mode is switched off again before the test
    // ends.
    sefaz->setFalha(FakeSefaz::Falha::Nenhuma);
}

TEST_F(ws_Servicos, certificado_do_cliente_que_o_fake_nao_aceita)
{
    // A client certificate from an authority the fake does not trust: the handshake is refused.
    QTemporaryDir outra;
    ASSERT_TRUE(outra.isValid());
    QByteArray saida;
    const QString d = outra.path();
    // Makes a self-signed certificate with a new key, so no chain leads from it to an authority
    // the fake knows. Two days of validity are ample for one run and rule out expiry as the cause
    // of the refusal.
    ASSERT_EQ(ferramenta(QStringLiteral("openssl"),
                         {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                          d + QStringLiteral("/k.pem"), QStringLiteral("-out"), d + QStringLiteral("/c.pem"),
                          QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=Estranho")},
                         &saida),
              0)
        << saida.constData();
    // Packs key and certificate into the PFX form that the component loads. The password given
    // here has to agree with the one set below.
    ASSERT_EQ(ferramenta(QStringLiteral("openssl"),
                         {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                          d + QStringLiteral("/k.pem"), QStringLiteral("-in"), d + QStringLiteral("/c.pem"),
                          QStringLiteral("-out"), d + QStringLiteral("/c.pfx"), QStringLiteral("-passout"),
                          QStringLiteral("pass:teste")},
                         &saida),
              0)
        << saida.constData();
    c.Configuracoes().Certificados().SetArquivoPFX(d + QStringLiteral("/c.pfx"));
    c.Configuracoes().Certificados().SetSenha(QByteArray("teste"));
    const QString msg = mensagemDe([&] { c.WebServices().StatusServico().Executar(); });
    EXPECT_TRUE(msg.startsWith(kInoperante + QStringLiteral("\r\nErro Interno: "))) << msg.toStdString();
    // An internal error other than 0 tells a failed handshake from an HTTP error, which reports 0
    // there. The fake must also have seen no request, since the connection ended before HTTP
    // began.
    EXPECT_FALSE(msg.contains(QStringLiteral("Erro Interno: 0\r\n"))) << msg.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

// ---------------------------------------------------------------- synchronous authorisation

TEST_F(ws_Servicos, nfce_sincrona_autorizada_vira_nfeProc_valido)
{
    NotaFiscal &n = adicionar(65);
    // The third argument asks for synchronous processing: the protocol comes back in the answer to
    // the send itself, so no receipt query may follow.
    ASSERT_TRUE(c.Enviar(QStringLiteral("1"), false, true));

    const QList<FakeSefaz::Autorizada> aut = sefaz->autorizadas();
    ASSERT_EQ(aut.size(), 1);
    EXPECT_EQ(aut[0].chave, n.NumID());
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(n.NFe().procNFe.nProt, aut[0].nProt);
    // The protocol repeats the digest of the document it authorises; equality with the signature's
    // digest ties the two together.
    EXPECT_EQ(n.NFe().procNFe.digVal, n.NFe().signature.DigestValue);
    EXPECT_EQ(c.WebServices().Enviar().Protocolo(), aut[0].nProt);
    EXPECT_TRUE(n.Confirmada());
    // After authorisation the document's text is no longer the bare NFe but the nfeProc that joins
    // it with its protocol, and the saved file has to hold the same bytes.
    EXPECT_TRUE(n.XMLOriginal().contains(QStringLiteral("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(pedidos(QStringLiteral("NFeRetAutorizacao4")), 0);
    EXPECT_TRUE(sefaz->requests()[0].body.contains("<indSinc>1</indSinc>"));

    const QString arquivo = n.CalcularNomeArquivoCompleto();
    EXPECT_EQ(lerArquivo(arquivo), n.XMLOriginal().toUtf8());
    QByteArray saida;
    EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    // Checked on the finished nfeProc: wrapping the signed NFe and adding the protocol must not
    // change a character inside infNFe, or the signature would no longer hold.
    EXPECT_EQ(xmlsec(arquivo, QStringLiteral("infNFe"), &saida), 0) << saida.constData();
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeRecepcao, TStatusDAZuNFe::stIdle}));
}

TEST_F(ws_Servicos, nfce_pedida_assincrona_e_enviada_sincrona)
{
    // An NFC-e goes out synchronously even when the caller asks for the other way: the request is
    // passed as false, yet Sincrono ends up true and indSinc is 1.
    adicionar(65);
    ASSERT_TRUE(c.Enviar(QStringLiteral("2"), false, false));
    EXPECT_TRUE(c.WebServices().Enviar().Sincrono);
    EXPECT_TRUE(sefaz->requests()[0].body.contains("<indSinc>1</indSinc>"));
    EXPECT_EQ(pedidos(QStringLiteral("NFeRetAutorizacao4")), 0);
}

// The nfeProc without its protocol: the signed NFe and what surrounds it.
QString semProtocolo(const QString &nfeProc)
{
    // Cuts from the start of the protNFe element through its end tag, whose 10 characters are the
    // offset added. Text without a complete protocol gives an empty string.
    const int i = nfeProc.indexOf(QLatin1String("<protNFe"));
    const int f = nfeProc.indexOf(QLatin1String("</protNFe>"));
    return i >= 0 && f > i ? nfeProc.left(i) + nfeProc.mid(f + 10) : QString();
}

TEST_F(ws_Servicos, lote_compactado_e_autorizado_como_o_simples)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    NotaFiscal &simples = adicionar(55, 41);
    // The fourth argument chooses compression. This plain send gives the reference text for the
    // compressed one below.
    ASSERT_TRUE(c.Enviar(QStringLiteral("1"), false, true, false));
    const QString procSimples = simples.XMLOriginal();
    ASSERT_TRUE(procSimples.contains(QLatin1String("<nfeProc")));
    EXPECT_FALSE(sefaz->requests()[0].body.contains("nfeDadosMsgZip"));

    // The text was copied into procSimples first, because Clear() ends the life of the document
    // that simples refers to. The fake is reset as well, so the same key can be authorised a
    // second time and the counts below start at zero.
    sefaz->reset();
    c.NotasFiscais().Clear();
    // Same model and number as before, so both sends carry the same key and their processed texts
    // can be compared, signature included.
    NotaFiscal &n = adicionar(55, 41);
    ASSERT_TRUE(c.Enviar(QStringLiteral("1"), false, true, true)) << c.WebServices().Enviar().Msg().toStdString();

    const QList<FakeHttpRequest> reqs = sefaz->requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].header("SOAPAction"),
              QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP\""));
    EXPECT_TRUE(reqs[0].body.contains("<nfeDadosMsgZip xmlns="));
    EXPECT_FALSE(reqs[0].body.contains("<enviNFe")); // only the compressed text travels
    const QList<FakeSefaz::Autorizada> aut = sefaz->autorizadas();
    ASSERT_EQ(aut.size(), 1);
    EXPECT_EQ(aut[0].chave, n.NumID());
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(n.NFe().procNFe.nProt, aut[0].nProt);
    // The same document, the same processed text; only the protocol (number, time) is the authority's new one.
    EXPECT_EQ(semProtocolo(n.XMLOriginal()), semProtocolo(procSimples));
    EXPECT_TRUE(n.XMLOriginal().contains(QString::fromLatin1(aut[0].protNFe)));

    const QString arquivo = n.CalcularNomeArquivoCompleto();
    EXPECT_EQ(lerArquivo(arquivo), n.XMLOriginal().toUtf8());
    QByteArray saida;
    EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(arquivo, QStringLiteral("infNFe"), &saida), 0) << saida.constData();
}

TEST_F(ws_Servicos, limite_do_lote_vale_para_o_texto_compactado)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    NotaFiscal &n = adicionar(55, 42);
    // Replaces the document's text with a small skeleton around the given filler. One more letter
    // of filler is then one more character in the message, which lets the test hit the limit
    // exactly.
    const auto comRecheio = [&](const QString &recheio) {
        n.SetXMLOriginal(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><infCpl>") +
                         recheio + QStringLiteral("</infCpl></infNFe><Signature></Signature></NFe>"));
    };
    QByteArray enviado;
    // Answers with a rejection on purpose. The message of status 225 thus means that the size
    // check passed and the lot was transmitted, while an empty enviado means it was stopped
    // before.
    c.OnTransmit = [&](const QByteArray &env, const QString &, const QString &, QByteArray &retorno) {
        enviado = env;
        retorno = FakeSefaz::envelopeResposta(
            QStringLiteral("NFeAutorizacao4"),
            "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<verAplic>X</verAplic><cStat>225</cStat><xMotivo>Rejeicao: Falha no Schema XML</xMotivo>"
            "<cUF>35</cUF><dhRecbto>2026-12-17T10:00:00-03:00</dhRecbto></retEnviNFe>");
        return 0;
    };
    const QString prefixo = QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ");

    // The limit itself, as plain text: 512000 characters pass, one more is refused.
    comRecheio(QStringLiteral("B"));
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); }),
              QStringLiteral("Rejeicao: Falha no Schema XML"));
    // base is the message size with one letter of filler, so 1 + 512000 - base letters give
    // exactly 512000. If base were 700, the fixed part would be 699 and the filler 511301.
    const qsizetype base = c.WebServices().Enviar().DadosMsg().size();
    comRecheio(QString(1 + 512000 - base, QLatin1Char('B')));
    enviado.clear();
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); }),
              QStringLiteral("Rejeicao: Falha no Schema XML"));
    EXPECT_EQ(c.WebServices().Enviar().DadosMsg().size(), 512000);
    EXPECT_FALSE(enviado.isEmpty());
    // One letter more gives 512001 characters. The message shows whole Kbytes, so it still says
    // 500 although the limit has been passed.
    comRecheio(QString(2 + 512000 - base, QLatin1Char('B')));
    enviado.clear();
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); }),
              prefixo + QStringLiteral("500 Kbytes"));
    EXPECT_TRUE(enviado.isEmpty());

    // Over the limit as plain text, far under it compressed: only the plain send is refused.
    enviado.clear();
    comRecheio(QString(600000, QLatin1Char('A')));
    const QString plano = mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); });
    EXPECT_TRUE(plano.startsWith(prefixo)) << plano.toStdString();
    EXPECT_TRUE(enviado.isEmpty());
    // The third argument of Envia() turns compression on. The same 600000 letters, refused as
    // plain text just before, now reach OnTransmit.
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, true); }),
              QStringLiteral("Rejeicao: Falha no Schema XML"));
    // Takes the content between the end of the opening tag and the closing tag. The search for the
    // bracket starts at ini, because the envelope has earlier tags of its own.
    const int ini = int(enviado.indexOf("<nfeDadosMsgZip"));
    const int abre = int(enviado.indexOf('>', ini));
    const int fim = int(enviado.indexOf("</nfeDadosMsgZip>"));
    ASSERT_TRUE(ini >= 0 && fim > abre) << enviado.left(300).constData();
    const QByteArray compactado = enviado.mid(abre + 1, fim - abre - 1);
    EXPECT_LT(compactado.size(), 512000);
    // Undoes the two layers: base64 first, then gzip. For zlib, window bits of 15 plus 16 mean the
    // largest window with a gzip header.
    const QByteArray aberto = platform::Inflar(QByteArray::fromBase64(compactado), 15 + 16, 10 * 1024 * 1024);
    EXPECT_TRUE(aberto.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe xmlns=")) << aberto.left(120).constData();
    EXPECT_TRUE(aberto.contains(QString(600000, QLatin1Char('A')).toLatin1()));

    // Text that does not compress: refused on the compressed size, before anything is sent.
    enviado.clear();
    QString aleatorio;
    // A xorshift generator with a fixed start value gives the same letters in each run, so the
    // outcome is repeatable. With 26 letters, coding takes about 4.8 bits each: 800000 letters
    // shrink to some 477000 bytes, and base64 brings them to about 636000 characters, over the
    // limit. The size has to be taken after base64 for the refusal to come.
    quint32 x = 2463534242u;
    for (int i = 0; i < 800000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        aleatorio += QLatin1Char(char('A' + x % 26));
    }
    comRecheio(aleatorio);
    const QString compacto = mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true, true); });
    EXPECT_TRUE(compacto.startsWith(prefixo)) << compacto.toStdString();
    // Reads the number between the prefix and the unit. It has to lie from 500 up to below 781,
    // which is 800000 / 1024, the size the plain letters alone would have.
    const int kbytes = compacto.mid(prefixo.size()).section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GE(kbytes, 500);
    EXPECT_LT(kbytes, 800000 / 1024); // the compressed text, not the plain one
    EXPECT_TRUE(enviado.isEmpty());
}

TEST_F(ws_Servicos, recusas_da_autorizacao_sincrona_nao_gravam_nada)
{
    // The scenarios are filled by position, so the order of Cenario's fields matters. The second
    // value is the protocol's status, the fourth answers for another key, the fifth refuses the
    // lot as a whole and the sixth acknowledges it without a result.
    const struct {
        const char *nome;
        FakeSefaz::Cenario cenario;
        QString mensagem; // empty: starts with the protocol's key message
    } casos[] = {
        {"rejeicao", {0, 539, QStringLiteral("Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso")},
         QStringLiteral("Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso")},
        {"lote recusado", {0, 100, {}, false, 225}, QStringLiteral("Rejeicao: Duplicidade de NF-e")},
        {"recebido para processar", {0, 100, {}, false, 0, true}, QStringLiteral("Lote recebido com sucesso")},
        {"protocolo de outra chave", {0, 100, {}, true}, {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz->reset();
        c.NotasFiscais().Clear();
        NotaFiscal &n = adicionar(65);
        sefaz->setCenario(caso.cenario);
        const QString msg = mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, true); });
        if (caso.mensagem.isEmpty())
            EXPECT_TRUE(msg.startsWith(QStringLiteral("Protocolo recebido para a chave "))) << msg.toStdString();
        else
            EXPECT_EQ(msg, caso.mensagem);
        // Whatever the reason for the refusal, the document must look as it did before the send:
        // no status, no number, text still without nfeProc. The signed NFe itself may be on disk,
        // so the file is checked just for the absence of nfeProc.
        EXPECT_EQ(n.NFe().procNFe.cStat, 0);
        EXPECT_TRUE(n.NFe().procNFe.nProt.isEmpty());
        EXPECT_FALSE(n.XMLOriginal().contains(QStringLiteral("nfeProc")));
        EXPECT_FALSE(lerArquivo(n.CalcularNomeArquivoCompleto()).contains("nfeProc"));
        // Even the lot that was merely received for processing leads to no receipt query, since
        // the send asked for a synchronous answer.
        EXPECT_EQ(pedidos(QStringLiteral("NFeRetAutorizacao4")), 0);
        EXPECT_EQ(c.Status(), TStatusDAZuNFe::stIdle);
    }
}

// A denial of use is no authorisation: the send fails with the authority's reason, but the document keeps the
// denial's protocol and is saved with it, as the number is spent; synchronous and through the receipt alike.
TEST_F(ws_Servicos, denegacao_guarda_o_protocolo_e_o_documento_e_falha_o_envio)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    const struct {
        int cStat;
        bool sincrono;
        const char *motivo;
    } casos[] = {{110, true, "Uso Denegado"},
                 {301, true, "Uso Denegado: Irregularidade fiscal do emitente"},
                 {302, false, "Uso Denegado: Irregularidade fiscal do destinatario"},
                 {303, true, "Uso Denegado: Destinatario nao habilitado a operar na UF"}};
    int numero = 70;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.cStat);
        sefaz->reset();
        c.NotasFiscais().Clear();
        // Numbers 71 to 74 give each row its own key and file name. The folder lasts for the whole
        // test, so with one number a file left by an earlier row could meet the checks of the
        // next.
        NotaFiscal &n = adicionar(55, ++numero);
        FakeSefaz::Cenario cen;
        cen.cStatProtocolo = caso.cStat;
        sefaz->setCenario(cen);
        const QString msg = mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, caso.sincrono); });
        const QList<FakeSefaz::Autorizada> denegadas = sefaz->denegadas();
        ASSERT_EQ(denegadas.size(), 1);
        EXPECT_TRUE(sefaz->autorizadas().isEmpty());
        EXPECT_TRUE(msg.contains(QLatin1String(caso.motivo))) << msg.toStdString();
        // A denied document counts as Denegada() and not as Confirmada(), although its protocol is
        // filled in; code that asks only whether there is a protocol would mix up the two.
        EXPECT_FALSE(n.Confirmada());
        EXPECT_TRUE(n.Denegada());
        EXPECT_EQ(n.NFe().procNFe.cStat, caso.cStat);
        EXPECT_EQ(n.NFe().procNFe.chNFe, n.NumID());
        EXPECT_EQ(n.NFe().procNFe.nProt, denegadas[0].nProt);
        EXPECT_FALSE(n.NFe().procNFe.nProt.isEmpty());
        const QString arquivo = n.CalcularNomeArquivoCompleto();
        const QByteArray gravado = lerArquivo(arquivo);
        EXPECT_TRUE(gravado.contains("<nfeProc")) << arquivo.toStdString();
        const QByteArray status = "<cStat>" + QByteArray::number(caso.cStat) + "</cStat>";
        EXPECT_TRUE(gravado.contains(status));
        QByteArray saida;
        EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    }
}

TEST_F(ws_Servicos, lote_de_nfce_com_duas_notas_e_recusado_antes_de_enviar)
{
    // The limit depends on the model: one document for NFC-e, fifty for NF-e. Both are checked
    // before anything is sent, and so is the empty lot.
    adicionar(65, 1);
    adicionar(65, 2);
    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, true); }),
              QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2"));
    EXPECT_TRUE(sefaz->requests().isEmpty());

    c.NotasFiscais().Clear();
    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, true); }),
              QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));

    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    // 51 documents, one above the NF-e limit. Envia() is tried as well as Enviar(), since a caller
    // can go straight to the web services and has to meet the same check.
    for (int i = 1; i <= 51; ++i)
        adicionar(55, i);
    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, false); }),
              QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51"));
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1")); }),
              QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51"));
}

TEST_F(ws_Servicos, ambiente_do_documento_diferente_nao_envia)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    NotaFiscal &n = adicionar(55);
    // Changed after adicionar() and before Assinar(), so the signed text says production while the
    // component is set to homologation. The send has to stop on that difference before it reaches
    // the network.
    n.NFe().Ide.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    n.Assinar();
    EXPECT_EQ(mensagemDe([&] { c.WebServices().Envia(QStringLiteral("1"), true); }),
              QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                             "(Configuracoes.WebServices.Ambiente)"));
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

// ---------------------------------------------------------------- asynchronous authorisation

TEST_F(ws_Servicos, lote_assincrono_de_duas_nfe_consulta_o_recibo_ate_104)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    // The wait before the first query is separate from the interval between repeats. The interval
    // of 500 is raised to 1000, so two rounds of status 105 followed by the result make three
    // queries with waits of 250, 1000 and 1000.
    c.Configuracoes().WebServices().AguardarConsultaRet = 250;
    c.Configuracoes().WebServices().SetIntervaloTentativas(500); // a second at least
    FakeSefaz::Cenario cen;
    cen.rodadas105 = 2;
    sefaz->setCenario(cen);
    NotaFiscal &a = adicionar(55, 1);
    NotaFiscal &b = adicionar(55, 2);

    ASSERT_TRUE(c.Enviar(QStringLiteral("7"), false, false));

    EXPECT_EQ(pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(pedidos(QStringLiteral("NFeRetAutorizacao4")), 3);
    EXPECT_EQ(esperas, (QList<unsigned>{250, 1000, 1000}));
    EXPECT_TRUE(sefaz->requests()[0].body.contains("<idLote>7</idLote><indSinc>0</indSinc>"));

    const QList<FakeSefaz::Autorizada> aut = sefaz->autorizadas();
    ASSERT_EQ(aut.size(), 2);
    // The fake lists its authorisations in the order of the lot. The differing numbers checked
    // below show that the protocols are matched by document and not copied from one to the other.
    EXPECT_EQ(a.NFe().procNFe.nProt, aut[0].nProt);
    EXPECT_EQ(b.NFe().procNFe.nProt, aut[1].nProt);
    EXPECT_NE(aut[0].nProt, aut[1].nProt);
    TNFeRetRecepcao &ret = c.WebServices().Retorno();
    // After a processed lot the service reports the status, key and protocol of the first
    // document, not the lot's own 104.
    EXPECT_EQ(ret.cStat(), 100);
    EXPECT_EQ(ret.ChaveNFe(), a.NumID());
    EXPECT_EQ(ret.Protocolo(), aut[0].nProt);
    EXPECT_EQ(ret.Recibo(), c.WebServices().Enviar().Recibo());
    for (NotaFiscal *n : {&a, &b}) {
        EXPECT_TRUE(n->Confirmada());
        QByteArray saida;
        EXPECT_EQ(xmllint(n->CalcularNomeArquivoCompleto(), QStringLiteral("procNFe_v4.00.xsd"), &saida), 0)
            << saida.constData();
    }
    // The three queries count as a single run of the receipt service, so the status changes once
    // to stNFeRetRecepcao and not three times.
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeRecepcao, TStatusDAZuNFe::stIdle,
                                              TStatusDAZuNFe::stNFeRetRecepcao, TStatusDAZuNFe::stIdle}));
}

TEST_F(ws_Servicos, lote_que_fica_em_processamento_esgota_as_tentativas)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    // The setting counts repeats and not queries: 2 attempts after the first make 3 queries. The
    // first wait is 0 because no initial wait is set here. Ten rounds of 105 are more than the
    // service will ask for.
    c.Configuracoes().WebServices().SetTentativas(2);
    c.Configuracoes().WebServices().SetIntervaloTentativas(3000);
    FakeSefaz::Cenario cen;
    cen.rodadas105 = 10;
    sefaz->setCenario(cen);
    NotaFiscal &n = adicionar(55, 1);

    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("8"), false, false); }),
              QStringLiteral("Lote em processamento"));
    EXPECT_EQ(pedidos(QStringLiteral("NFeRetAutorizacao4")), 3);
    EXPECT_EQ(esperas, (QList<unsigned>{0, 3000, 3000}));
    EXPECT_EQ(c.WebServices().Retorno().cStat(), 105);
    // The receipt survives the failure, so the caller can ask for the lot again later, as the next
    // test does.
    EXPECT_FALSE(c.WebServices().Retorno().Recibo().isEmpty());
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
}

TEST_F(ws_Servicos, consulta_avulsa_do_recibo_nao_mexe_nos_documentos)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    c.Configuracoes().WebServices().SetTentativas(1);
    FakeSefaz::Cenario cen;
    // One attempt means two queries, which use up exactly the two rounds of 105. The separate
    // query below is therefore the third and gets the finished result.
    cen.rodadas105 = 2;
    sefaz->setCenario(cen);
    NotaFiscal &n = adicionar(55, 1);
    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("3"), false, false); }), QStringLiteral("Lote em processamento"));
    const QString recibo = c.WebServices().Retorno().Recibo();
    ASSERT_EQ(recibo.size(), 15);

    estados.clear();
    // This service just reads the result for a receipt. The protocol is found in its reply, while
    // the document in the list keeps status 0.
    TNFeRecibo &rec = c.WebServices().Recibo();
    rec.SetRecibo(recibo);
    ASSERT_TRUE(rec.Executar()) << rec.Msg().toStdString();
    EXPECT_EQ(rec.cStat(), 104);
    EXPECT_EQ(rec.Msg(), QStringLiteral("Lote processado"));
    EXPECT_EQ(rec.NFeRetorno().ProtDFe.Count(), 1);
    EXPECT_EQ(rec.NFeRetorno().ProtDFe[0].chDFe, n.NumID());
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeRecibo, TStatusDAZuNFe::stIdle}));

    // A receipt the fake did not issue: status 106 comes back as a false result, not as an
    // exception.
    rec.SetRecibo(QStringLiteral("351999999999999"));
    EXPECT_FALSE(rec.Executar());
    EXPECT_EQ(rec.cStat(), 106);
}

TEST_F(ws_Servicos, protocolo_de_outra_chave_na_consulta_do_recibo_e_erro)
{
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    FakeSefaz::Cenario cen;
    cen.protocoloDeOutraChave = true;
    sefaz->setCenario(cen);
    NotaFiscal &n = adicionar(55, 1);
    const QString msg = mensagemDe([&] { c.Enviar(QStringLiteral("9"), false, false); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Protocolo recebido para a chave "))) << msg.toStdString();
    // The message names the foreign key it received, so the key of the document sent must not
    // appear in it.
    EXPECT_FALSE(msg.contains(n.NumID()));
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_FALSE(n.Confirmada());
}

// ---------------------------------------------------------------- protocol query

TEST_F(ws_Servicos, consulta_transforma_nota_carregada_em_nfeProc)
{
    NotaFiscal &enviada = adicionar(65);
    ASSERT_TRUE(c.Enviar(QStringLiteral("1"), false, true));
    const QString chave = enviada.NumID();
    const QString proc = enviada.XMLOriginal();
    // Cuts the signed NFe out of the nfeProc, from its start tag through the 6 characters of its
    // end tag, to get a document as it stood before its protocol arrived.
    const QString nfe = proc.mid(proc.indexOf(QStringLiteral("<NFe ")),
                                 proc.indexOf(QStringLiteral("</NFe>")) + 6 - proc.indexOf(QStringLiteral("<NFe ")));

    TDAZuNFe outro;
    configurar(outro);
    // A folder of its own, so the file checked below cannot be the one the first component saved
    // when it sent the document.
    outro.Configuracoes().Arquivos().PathNFe = pasta.path() + QStringLiteral("/consulta");
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(nfe));
    NotaFiscal &carregada = outro.NotasFiscais()[0];
    EXPECT_FALSE(carregada.XMLOriginal().contains(QStringLiteral("nfeProc")));

    TNFeConsulta &con = outro.WebServices().Consulta();
    con.SetNFeChave(chave);
    // The query finds the loaded document by its key, adds the protocol from the reply and saves
    // the result, just as a send would have done.
    ASSERT_TRUE(con.Executar()) << con.Msg().toStdString();
    EXPECT_EQ(con.cStat(), 100);
    EXPECT_EQ(con.Protocolo(), sefaz->autorizadas()[0].nProt);
    EXPECT_EQ(con.Msg(), QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_EQ(carregada.NFe().procNFe.nProt, con.Protocolo());
    EXPECT_TRUE(carregada.XMLOriginal().contains(QStringLiteral("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(outro.Status(), TStatusDAZuNFe::stIdle);

    const QString arquivo = carregada.CalcularNomeArquivoCompleto();
    EXPECT_TRUE(arquivo.startsWith(pasta.path() + QStringLiteral("/consulta/")));
    QByteArray saida;
    EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(arquivo, QStringLiteral("infNFe"), &saida), 0) << saida.constData();
}

TEST_F(ws_Servicos, digest_que_difere_so_na_caixa_recusa_a_autorizacao_mas_nao_a_consulta)
{
    FakeSefaz::Cenario cen;
    // The fake returns the right digest in capitals. Base64 depends on case, so the authorisation
    // treats it as a different digest and refuses it.
    cen.digValEmMaiusculas = true;
    sefaz->setCenario(cen);
    NotaFiscal &n = adicionar(65);
    n.Assinar();
    // Guards the test itself: a digest without small letters would be the same in capitals, and
    // nothing would be shown.
    ASSERT_NE(n.NFe().signature.DigestValue, n.NFe().signature.DigestValue.toUpper());
    const QString assinado = n.XMLAssinado();
    EXPECT_EQ(mensagemDe([&] { c.Enviar(QStringLiteral("1"), false, true); }),
              QStringLiteral("DigestValue do documento ") + n.NumID() + QStringLiteral(" não confere."));
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_FALSE(n.XMLOriginal().contains(QStringLiteral("nfeProc")));

    // The protocol query compares digests without regard to letter case.
    TDAZuNFe outro;
    configurar(outro);
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(assinado));
    TNFeConsulta &con = outro.WebServices().Consulta();
    con.SetNFeChave(n.NumID());
    EXPECT_TRUE(con.Executar());
    EXPECT_EQ(outro.NotasFiscais()[0].NFe().procNFe.cStat, 100);
    EXPECT_TRUE(outro.NotasFiscais()[0].XMLOriginal().contains(QStringLiteral("<nfeProc")));
}

TEST_F(ws_Servicos, consulta_de_chave_desconhecida_e_de_chave_invalida)
{
    TNFeConsulta &con = c.WebServices().Consulta();
    // A key that is well formed but was not sent to the fake, hence status 217. The query returns
    // false, and no XML file may appear although saving is on.
    const QString chave =
        dfe::GerarChaveAcesso(35, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, 77, 1, 12345678, 65).right(44);
    con.SetNFeChave(chave);
    EXPECT_FALSE(con.Executar());
    EXPECT_EQ(con.cStat(), 217);
    EXPECT_TRUE(con.Protocolo().isEmpty());
    EXPECT_TRUE(arquivosEm(pasta.path(), QStringLiteral("*.xml")).isEmpty());

    // A key that fails the check throws before it is stored, so the valid one set before remains.
    EXPECT_EQ(mensagemDe([&] { con.SetNFeChave(QStringLiteral("1234")); }), QStringLiteral("Chave \"1234\" inválida."));
    EXPECT_EQ(con.NFeChave(), chave);
    // An empty key gives the configured model, and otherwise the key's own digits decide, if they
    // name a model this component handles.
    EXPECT_EQ(con.ModeloDFe(QString()), TdznModeloDF::moNFCe);
    EXPECT_EQ(con.ModeloDFe(chave), TdznModeloDF::moNFCe);
    QString cte = chave;
    // Positions 20 and 21, counted from zero, hold the model. 57 is neither 55 nor 65, so the
    // configured model applies. That setting is changed to NF-e first, as the earlier NFC-e would
    // not show where the answer came from.
    cte.replace(20, 2, QStringLiteral("57"));
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    EXPECT_EQ(con.ModeloDFe(cte), TdznModeloDF::moNFe);
}

// ---------------------------------------------------------------- number-range voiding

TEST_F(ws_Servicos, inutilizacao_102_gera_procInutNFe_valido)
{
    // Given with punctuation and outer blanks on purpose: the service reduces the CNPJ to its
    // digits and trims the reason before it checks and sends them.
    c.WebServices().Inutiliza(QStringLiteral("11.222.333/0001-81"), QStringLiteral("  Faixa pulada 10  "), 2026, 65, 1,
                              10, 20);
    TNFeInutilizacao &inu = c.WebServices().Inutilizacao();
    EXPECT_EQ(inu.cStat(), 102);
    EXPECT_EQ(inu.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(inu.Justificativa(), QStringLiteral("Faixa pulada 10")); // 15 characters pass
    // Built from fixed-width parts: state 35, year 26, the 14 digits of the CNPJ, model 65, series
    // 001, and the first and last number in nine digits each. The file name below uses the same
    // text without the two letters in front.
    EXPECT_EQ(inu.ID(), QStringLiteral("ID35261122233300018165001000000010000000020"));
    EXPECT_EQ(sefaz->inutilizadas(), QStringList{inu.ID()});
    EXPECT_FALSE(inu.Protocolo().isEmpty());
    EXPECT_EQ(inu.NomeArquivo(), pasta.path() + QStringLiteral("/inu/") + inu.ID().mid(2) +
                                     QStringLiteral("-procInutNFe.xml"));
    EXPECT_EQ(lerArquivo(inu.NomeArquivo()), inu.XML_ProcInutNFe().toUtf8());
    QByteArray saida;
    EXPECT_EQ(xmllint(inu.NomeArquivo(), QStringLiteral("procInutNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(inu.NomeArquivo(), QStringLiteral("infInut"), &saida), 0) << saida.constData();
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeInutilizacao, TStatusDAZuNFe::stIdle}));
}

TEST_F(ws_Servicos, inutilizacao_563_guarda_o_arquivo_e_recusa)
{
    FakeSefaz::Cenario cen;
    cen.cStatInutilizacao = 563;
    sefaz->setCenario(cen);
    EXPECT_EQ(mensagemDe([&] {
                  c.WebServices().Inutiliza(QStringLiteral("11222333000181"), QStringLiteral("Numeracao pulada"), 2026,
                                            65, 1, 10, 20);
              }),
              QStringLiteral("Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao"));
    // Unlike a rejected authorisation, a refused voiding keeps its record: the exception is thrown
    // after the text has been built and the file written.
    const TNFeInutilizacao &inu = c.WebServices().Inutilizacao();
    EXPECT_EQ(inu.cStat(), 563);
    EXPECT_FALSE(inu.XML_ProcInutNFe().isEmpty());
    EXPECT_TRUE(QFile::exists(inu.NomeArquivo()));
    EXPECT_TRUE(sefaz->inutilizadas().isEmpty());
}

TEST_F(ws_Servicos, inutilizacao_recusa_antes_de_enviar)
{
    // The first CNPJ has 0 as its last check digit in place of 1. The second reason has 14
    // characters once trimmed, one too few, though 18 as typed. The blank reason counts as missing
    // and has its own message.
    const struct {
        QString cnpj, just;
        int modelo;
        QString mensagem;
    } casos[] = {
        {QStringLiteral("11222333000180"), QStringLiteral("Numeracao pulada"), 65,
         QStringLiteral("CNPJ: 11222333000180, inválido.")},
        {QStringLiteral("11222333000181"), QStringLiteral("  Faixa pulada 1  "), 65,
         QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletrônica deve ter no mínimo 15 "
                        "caracteres")},
        {QStringLiteral("11222333000181"), QStringLiteral("   "), 65,
         QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletrônica")},
        {QStringLiteral("11222333000181"), QStringLiteral("Numeracao pulada"), 59, QStringLiteral("Modelo Inválido: 59")},
    };
    for (const auto &caso : casos) {
        EXPECT_EQ(mensagemDe([&] { c.WebServices().Inutiliza(caso.cnpj, caso.just, 2026, caso.modelo, 1, 10, 20); }),
                  caso.mensagem);
        EXPECT_EQ(c.Status(), TStatusDAZuNFe::stIdle);
    }
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

// ---------------------------------------------------------------- the fake's own checks

TEST_F(ws_Servicos, fake_recusa_mensagem_adulterada)
{
    NotaFiscal &n = adicionar(65);
    n.Assinar();
    const QString assinado = n.XMLAssinado();
    // Starts at the NFe element, which drops anything before it: an XML declaration may not stand
    // in the middle of the envelope.
    const QString nfe = assinado.mid(assinado.indexOf(QStringLiteral("<NFe ")));
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4");
    // Builds the envelope by hand, because the messages below are ones the services would not
    // send. The header is optional so that one case can add it where layout 4.00 has none.
    const auto envelope = [&](const QString &msg, bool cabecalho) {
        return (QStringLiteral("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">") +
                (cabecalho ? QStringLiteral("<soap12:Header><nfeCabecMsg xmlns=\"") + ns +
                                 QStringLiteral("\"><cUF>35</cUF></nfeCabecMsg></soap12:Header>")
                           : QString()) +
                QStringLiteral("<soap12:Body><nfeDadosMsg xmlns=\"") + ns + QStringLiteral("\">") + msg +
                QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>"))
            .toUtf8();
    };
    // Passing an empty idLote leaves the element out, which is how the case outside the schema is
    // made.
    const auto lote = [&](const QString &doc, const QString &idLote = QStringLiteral("<idLote>1</idLote>")) -> QString {
        return QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + idLote +
               QStringLiteral("<indSinc>1</indSinc>") + doc + QStringLiteral("</enviNFe>");
    };
    QString alterado = nfe;
    // The new value still fits the schema, so the signature is what gives the change away. The
    // ASSERT makes sure the text was really found and replaced.
    alterado.replace(QStringLiteral("<cNF>12345678</cNF>"), QStringLiteral("<cNF>12345679</cNF>"));
    ASSERT_NE(alterado, nfe);
    const QString chave = n.NumID();
    QString digitoErrado = nfe;
    // Raises the last digit of the key by one, with 9 going to 0, so that it can no longer be the
    // right check digit. The key is replaced wherever it occurs in the document.
    digitoErrado.replace(chave, chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10));

    const struct {
        const char *nome;
        QByteArray corpo;
        QString problema;
    } casos[] = {
        {"conteúdo alterado depois da assinatura", envelope(lote(alterado), false), QStringLiteral("assinatura de infNFe")},
        {"dígito da chave", envelope(lote(digitoErrado), false), QStringLiteral("chave com dígito errado")},
        {"fora do schema", envelope(lote(nfe, QString()), false), QStringLiteral("mensagem fora do schema")},
        {"cabeçalho em 4.00", envelope(lote(nfe), true), QStringLiteral("cabeçalho SOAP no leiaute 4.00")},
    };
    const QString url = sefaz->url(QStringLiteral("NFCe-SP"), QStringLiteral("NFeAutorizacao4"));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz->reset();
        QByteArray corpo = caso.corpo;
        // Sent through the SSL layer directly, so that the checks the services make before sending
        // do not stop the message and the fake has to find the problem itself.
        const QString msg = mensagemDe([&] { c.SSL().Enviar(corpo, url, ns + QStringLiteral("/nfeAutorizacaoLote")); });
        EXPECT_TRUE(msg.contains(QStringLiteral("Erro HTTP: 500"))) << msg.toStdString();
        const QString problemas = sefaz->problemas().join(QLatin1Char('\n'));
        EXPECT_TRUE(problemas.contains(caso.problema)) << problemas.toStdString();
        EXPECT_TRUE(sefaz->autorizadas().isEmpty());
    }
    // TearDown() fails on noted problems, and the last case has left some on purpose.
    sefaz->reset();
}

// ---------------------------------------------------------------- replies that cannot be read

TEST_F(ws_Servicos, resposta_ilegivel_e_erro_do_servico_com_a_resposta_guardada)
{
    c.Configuracoes().Geral().Salvar = true;
    struct Resposta {
        const char *nome;
        QByteArray corpo;  // what the authority puts inside nfeResultMsg
        QString motivo;    // how the reason starts
    };
    // One reply is well-formed XML with a foreign root element, the other is no XML at all. The
    // first expected text breaks off at the bracket, since the element expected there depends on
    // the service.
    const Resposta respostas[] = {
        {"outra raiz", "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cStat>137</cStat>"
                       "</retDistDFeInt>",
         "elemento raiz <retDistDFeInt> encontrado, esperado <"},
        {"sem elemento", "Servico temporariamente indisponivel", "XML mal formado (linha 1, coluna 1)"},
    };
    struct Servico {
        const char *wsdl;
        std::function<void()> chamar;
    };
    const Servico servicos[] = {
        {"NFeStatusServico4", [&] { c.WebServices().StatusServico().Executar(); }},
        {"NFeConsultaProtocolo4",
         [&] {
             TNFeConsulta &con = c.WebServices().Consulta();
             con.SetNFeChave(dfe::GerarChaveAcesso(35, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, 5, 1,
                                                   12345678, 65)
                                 .right(44));
             con.Executar();
         }},
        {"NFeInutilizacao4",
         [&] {
             c.WebServices().Inutiliza(QStringLiteral("11222333000181"), QStringLiteral("Numeracao pulada"), 2026, 65,
                                       1, 10, 20);
         }},
        {"NFeAutorizacao4",
         [&] {
             // Each service runs once per reply. Without clearing, the second run would hold two
             // NFC-e and be refused for its count before anything was sent.
             c.NotasFiscais().Clear();
             adicionar(65);
             c.Enviar(QStringLiteral("1"), false, true);
         }},
    };
    for (const Servico &s : servicos) {
        for (const Resposta &r : respostas) {
            SCOPED_TRACE(std::string(s.wsdl) + ": " + r.nome);
            const QString wsdl = QString::fromLatin1(s.wsdl);
            const QByteArray corpo = r.corpo;
            // The handler replaces the fake's normal answer for this one service. It holds copies
            // of the name and the body, so it does not depend on variables of this loop pass.
            sefaz->setHandlerServico(wsdl, [wsdl, corpo](const FakeHttpRequest &) {
                testsupport::FakeHttpResponse resp;
                resp.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/soap+xml; charset=utf-8"));
                resp.body = FakeSefaz::envelopeResposta(wsdl, corpo);
                return resp;
            });
            // Both services and replies change from pass to pass, but the same reply comes again
            // with the next service. Emptying the folder keeps an older file from passing as the
            // one just saved.
            QDir(pasta.path() + QStringLiteral("/salvar")).removeRecursively();
            const QString msg = mensagemDe(s.chamar);
            EXPECT_TRUE(msg.contains(QStringLiteral("Resposta do webservice inválida: ") + r.motivo)) << msg.toStdString();
            // The reply as received is kept in its file.
            bool guardada = false;
            QStringList lista;
            // Searched with subfolders and without assuming a file name: what counts is that some
            // file holds the reply unchanged. The names are gathered for the failure message.
            QDirIterator it(pasta.path() + QStringLiteral("/salvar"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                guardada = guardada || (f.open(QIODevice::ReadOnly) && f.readAll().contains(corpo));
                lista << f.fileName();
            }
            EXPECT_TRUE(guardada) << lista.join(' ').toStdString();
        }
    }
}
