// Issuing the NFC-e of closed sales through the fiscal issuer against the fake tax authority over TLS with
// the test client certificate: authorisation, refusal, offline contingency, pending outcomes, numbering
// across connections, the write-back, printing and the cloud copy.
#include "ApoioNFCeEmitida.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/EmissorFiscal.h"
#include "core/Projeto.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/LojaNFCe.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using apoio_nfce::arquivosEm;
using apoio_nfce::ferramenta;
using core::Currency;
using core::ResultadoFiscal;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpResponse;
using testsupport::FakeSefaz;
using testsupport::VendaFechada;
namespace ch = settings_print::chaves;

namespace {

// Builds amounts from decimal text, so that values such as 33.33 do not pass through a binary
// floating-point number on the way.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Checks a document with two outside programs, first its structure against the schema and then its
// signature. Both are EXPECTs, so one run reports both, each with the program's own output.
void verificaArquivo(const QString &arquivo, const QString &xsd)
{
    QByteArray saida;
    // --nonet keeps xmllint from fetching anything over the network, so the schemas must be
    // present in the local folder.
    EXPECT_EQ(ferramenta(QStringLiteral("xmllint"),
                         {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                          FakeSefaz::pastaSchemas() + xsd, arquivo},
                         &saida),
              0)
        << saida.constData();
    // The signature refers to infNFe by its Id attribute. Without a DTD xmlsec1 does not know that
    // the attribute is an identifier, so it has to be told, with the namespace. The certificate
    // must chain to the fake authority's bundle.
    EXPECT_EQ(ferramenta(QStringLiteral("xmlsec1"),
                         {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), FakeSefaz::caBundle(),
                          QStringLiteral("--id-attr:Id"), kNS + QStringLiteral(":infNFe"), arquivo},
                         &saida),
              0)
        << saida.constData();
}

// Gives 601, 602 and so on. A company per test keeps its sales apart from those of the tests that
// ran before in the same process.
int proximaEmpresa()
{
    static int n = 600;
    return ++n;
}

// Gives 501, 502 and so on. A series per test means a counter of its own. The value must stay
// within three digits, the room the access key has for it.
int proximaSerie()
{
    static int n = 500;
    return ++n;
}

// One fake authority serves the whole suite, while store, company, series, printer and cloud
// server are made anew for each test. A test writes a closed sale, hands it to the issuer and then
// looks at four places: the result, the sale's row, the files and what the authority received.
class Emissao : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sefaz = new FakeSefaz(); }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        // The counter starts at 41, so the first number drawn in a test is 42, the figure most
        // checks below rely on.
        loja = std::make_unique<testsupport::LojaNFCe>(testsupport::db(), *sefaz, &impressora, proximaSerie(), 41,
                                                       proximaEmpresa());
        // Points into the store, so it is valid only until TearDown resets it.
        empresa = &loja->empresa();
        serie = loja->serie();
        // Sends the cloud copy to the local server of this fixture. The port is asked for when the
        // function is called, and the CA has to be the test one because that server presents a
        // test certificate.
        fiscal::ambienteNFCe().servidorNuvem = [this] {
            core::ServicosFabricante c;
            c.caBundle = testsupport::TestCertificates::instance().caCert;
            c.eHost = QStringLiteral("127.0.0.1");
            c.ePort = QString::number(nuvem.port());
            c.usuarioNuvem = QStringLiteral("nuvem");
            c.senhaNuvem = QStringLiteral("segredo");
            return c;
        };
        // Two copies per sale, hence the two prints expected after an issue.
        ch::EDNFCENUMEROVIAS.gravar(2);

        // The three products take different tax paths: the full rate, a reduced base and an
        // exemption. The item table in the first test is worked out from these rates.
        testsupport::ProdutoFiscal a1;
        a1.descricao = QStringLiteral("PIZZA");
        a1.cst = 0;
        a1.icms = C("18");
        a1.pis = C("1.65");
        a1.cofins = C("7.6");
        a1.ean = QStringLiteral("7891000315507");
        testsupport::ProdutoFiscal a2;
        a2.descricao = QStringLiteral("REFRIGERANTE");
        a2.cst = 20;
        a2.icms = C("12");
        a2.redBc = C("33.33");
        a2.origem = 2;
        // Set on this product alone; the other two leave it out and are expected to be recorded
        // with 5102.
        a2.cfop = QStringLiteral("5405");
        testsupport::ProdutoFiscal a3;
        a3.descricao = QStringLiteral("SOBREMESA");
        a3.cst = 40;
        a3.pisCst = 7;
        a3.cofinsCst = 7;
        a3.ncm = QStringLiteral("19059090");
        p1 = empresa->produto(a1);
        p2 = empresa->produto(a2);
        p3 = empresa->produto(a3);
        empresa->ibpt(QStringLiteral("21069090"), C("13.45"), C("18"), C("0"));
    }

    // The store goes first, while the printer and the authority it was given still exist.
    void TearDown() override { loja.reset(); }

    // Writes a new closed sale on each call and returns its number. The order of the items is the
    // order in which the checks read their rows back.
    int venda()
    {
        VendaFechada::Venda v;
        v.itens = {{p1, C("1"), C("40.00")}, {p2, C("2"), C("10.00")}, {p3, C("1"), C("12.00")}};
        v.desconto = C("2.00");
        v.pagamentos = {{empresa->formaDinheiro(), C("50.00")}, {empresa->formaCartao(), C("20.00")}};
        return empresa->grava(v);
    }

    // Despite the shared name this overload only reads. It queries again on each call, so it shows
    // the row as it is at that moment, even in the middle of an issue.
    core::Result venda(int id)
    {
        return testsupport::db().exec(
            QStringLiteral("select * from venda where ven_001 = :v and emp_001 = :e"),
            core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    }

    // Counts authorisations alone, so a query about a document does not raise the figure.
    int pedidosAutorizacao() const
    {
        int n = 0;
        for (const FakeHttpRequest &r : sefaz->requests())
            n += r.path().endsWith("/NFeAutorizacao4") ? 1 : 0;
        return n;
    }

    static FakeSefaz *sefaz;
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    // A printer that lets the test look at the sale when a print starts.
    struct Impressora : testsupport::RecordingPosPrinter {
        // Optional hook. It is tested before use because calling an empty std::function throws.
        std::function<void()> antes;
        void Imprimir(const QString &texto, bool pularLinha, bool decodificarTags, bool codificarPagina,
                      int copias) override
        {
            if (antes)
                antes();
            // Recording comes after the hook, so the hook sees the sale as it stood when the print
            // was asked for.
            RecordingPosPrinter::Imprimir(texto, pularLinha, decodificarTags, codificarPagina, copias);
        }
    };
    Impressora impressora;
    // Answers success to whatever it is sent. The second argument is a lambda called on the spot,
    // which lets the TLS settings be filled in within a member initialiser.
    testsupport::FakeHttpServer nuvem{[](const FakeHttpRequest &) { return FakeHttpResponse::json(R"({"result":true})", 200); },
                                      [] {
                                          testsupport::LoopbackTls t;
                                          t.certFile = testsupport::TestCertificates::instance().serverCert;
                                          t.keyFile = testsupport::TestCertificates::instance().serverKey;
                                          return t;
                                      }()};
    // Declared after the printer whose address it receives. Members are destroyed in reverse
    // order, so the store would go first even without the reset in TearDown.
    std::unique_ptr<testsupport::LojaNFCe> loja;
    VendaFechada *empresa = nullptr;
    int serie = 0, p1 = 0, p2 = 0, p3 = 0;
    fiscal::EmissorNFCe emissor;
};

// A static data member that is not inline needs this definition outside the class.
FakeSefaz *Emissao::sefaz = nullptr;

TEST_F(Emissao, VendaAutorizadaGravadaImpressaEEnviadaANuvem)
{
    core::RecProj().SincronizaNFCe = true;
    const int id = venda();
    // What the first print finds on the sale.
    QString chaveNaImpressao;
    // Keeps what the first print finds and ignores the second copy, as the text is no longer empty
    // by then. Key and tax regime are joined by a bar and compared at the end of the test.
    impressora.antes = [&] {
        if (chaveNaImpressao.isEmpty())
            chaveNaImpressao = venda(id).field(0, QStringLiteral("ven_038")).asString() + QLatin1Char('|') +
                               venda(id).field(0, QStringLiteral("crt_codigo")).asString();
    };
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Motivo: "))) << r.mensagem.toStdString();
    EXPECT_EQ(r.codigoRet, 0);
    const QList<FakeSefaz::Autorizada> aut = sefaz->autorizadas();
    ASSERT_EQ(aut.size(), 1);
    EXPECT_EQ(aut[0].chave, r.chave);
    // The last of the 44 digits of a key is a check digit worked out from the 43 before it.
    EXPECT_EQ(FakeSefaz::digitoChave(r.chave.left(43)), r.chave.right(1).toInt());
    // Positions 22 to 24 of the key, counted from zero, hold the series, and the nine from 25 on
    // hold the number, here 41 + 1 = 42.
    EXPECT_EQ(r.chave.mid(22, 3).toInt(), serie);
    EXPECT_EQ(r.chave.mid(25, 9).toInt(), 42);

    // The document sent verifies on its own.
    const QByteArray corpo = [&] {
        for (const FakeHttpRequest &q : sefaz->requests())
            if (q.path().endsWith("/NFeAutorizacao4"))
                return q.body;
        return QByteArray();
    }();
    // Cuts the NFe element out of the envelope, since schema and signature are checked on the
    // element alone. The 6 added further down is the length of its closing tag.
    const qsizetype i = corpo.indexOf("<NFe"), f = corpo.indexOf("</NFe>");
    // Position zero is refused too: the element has to lie inside an envelope, not at the start of
    // the body.
    ASSERT_GT(i, 0);
    QTemporaryDir tmp;
    const QString enviado = tmp.filePath(QStringLiteral("enviado.xml"));
    {
        // The inner scope closes the file, and so writes it out, before the outside programs open
        // it.
        QFile out(enviado);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(corpo.mid(i, f + 6 - i));
    }
    // The document as sent has no protocol, so it is held against the plain NFe schema; the stored
    // file carries one and uses the procNFe schema below.
    verificaArquivo(enviado, QStringLiteral("nfe_v4.00.xsd"));

    // The authorised file of the month.
    const QStringList arquivos = arquivosEm(pasta.caminho() + QStringLiteral("/NFCe/NFCeVenda"));
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos[0].endsWith(core::agora().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + r.chave +
                                     QStringLiteral("-nfe.xml")))
        << arquivos[0].toStdString();
    verificaArquivo(arquivos[0], QStringLiteral("procNFe_v4.00.xsd"));

    // The write-back.
    core::Result v = venda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), r.chave);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_036")).asString(), QString::number(serie));
    EXPECT_EQ(v.field(0, QStringLiteral("numero_cupom")).asInt(), 42);
    EXPECT_FALSE(v.field(0, QStringLiteral("nfce_contingencia")).asBool());
    EXPECT_EQ(v.field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("NFCE"));
    EXPECT_EQ(v.field(0, QStringLiteral("pdv_codigo")).asInt(), 1);
    EXPECT_EQ(v.field(0, QStringLiteral("crt_codigo")).asInt(), 2);
    EXPECT_TRUE(v.field(0, QStringLiteral("ven_037")).asDateTime().isValid());
    // The key is stored as pending while the outcome is open and must be cleared once the sale has
    // its final key.
    EXPECT_TRUE(v.field(0, QStringLiteral("nfce_chave_pendente")).isNull());
    EXPECT_EQ(loja->sequencial(), 42);
    core::Result enc = testsupport::db().exec(
        QStringLiteral("select ven_satstatus from encerravenda where ven_001 = :v and emp_001 = :e"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    EXPECT_EQ(enc.field(0, 0).asInt(), 23);
    core::Result itens = testsupport::db().exec(
        QStringLiteral("select orm_codigo, cst_consumidor, cso_codigo, icms_perc, icms_valor, pis_codigo_saida, pis_perc, "
                       "pis_valor, cof_codigo_saida, cofins_perc, cofins_valor, mod_codigo, cfop_consumidor, "
                       "redbasecalcicms, redbasecalcst from vendaitem where ven_001 = :v and emp_001 = :e order by ite_001"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    // An ASSERT, because the loop below reads three rows by index.
    ASSERT_EQ(itens.rowCount(), 3);
    const struct {
        int orm, cst;
        const char *perc, *valor;
        int pisCst;
        const char *pisValor;
        const char *cfop, *red;
    } esperados[] = {
        // The 2.00 discount over 40.00 + 10.00 + 12.00 by value: 1.29, 0.32 and 0.39. The taxes are on the value
        // less its share: 18 % of 38.71 and 1.65 % of it; 12 % of 9.68 reduced by 33.33 % (6.45).
        {0, 0, "18.00", "6.97", 1, "0.64", "5102", "0.00"},
        {2, 20, "12.00", "0.77", 1, "0.00", "5405", "33.33"},
        {0, 40, "0.00", "0.00", 7, "0.00", "5102", "0.00"},
    };
    // Fields are read by their position in the select. The PIS rate and the three COFINS columns,
    // 6 and 8 to 10, are fetched but not compared.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(itens.field(k, 0).asInt(), esperados[k].orm);
        EXPECT_EQ(itens.field(k, 1).asInt(), esperados[k].cst);
        // The products are classified by CST, so the CSOSN column has to stay null.
        EXPECT_TRUE(itens.field(k, 2).isNull());
        EXPECT_EQ(itens.field(k, 3).asCurrency(), C(esperados[k].perc));
        EXPECT_EQ(itens.field(k, 4).asCurrency(), C(esperados[k].valor));
        EXPECT_EQ(itens.field(k, 5).asInt(), esperados[k].pisCst);
        EXPECT_EQ(itens.field(k, 7).asCurrency(), C(esperados[k].pisValor));
        EXPECT_EQ(itens.field(k, 11).asInt(), 0);
        EXPECT_EQ(itens.field(k, 12).asString(), QString::fromLatin1(esperados[k].cfop));
        EXPECT_EQ(itens.field(k, 13).asCurrency(), C(esperados[k].red));
        EXPECT_EQ(itens.field(k, 14).asCurrency(), Currency());
    }
    core::Result pags = testsupport::db().exec(
        QStringLiteral("select p.sfi_codigo from encerravendaitem p join encerravenda e on e.enc_001 = p.enc_001 "
                       "and e.emp_001 = p.emp_001 where e.ven_001 = :v and e.emp_001 = :e order by p.ite_001"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    ASSERT_EQ(pags.rowCount(), 2);
    // Cash is recorded as 1 and card as 3, in the order in which the sale was paid.
    EXPECT_EQ(pags.field(0, 0).asInt(), 1);
    EXPECT_EQ(pags.field(1, 0).asInt(), 3);

    // Two copies on the cash-desk printer, and the file at the cloud server.
    EXPECT_EQ(impressora.impressoes.size(), 2);
    // value(0) gives an empty entry when nothing was printed, so the check fails instead of
    // reading past the end.
    EXPECT_TRUE(impressora.impressoes.value(0).linhas.join(QLatin1Char('\n')).contains(QStringLiteral("PIZZA")));
    ASSERT_EQ(nuvem.requestCount(), 1);
    EXPECT_TRUE(nuvem.requests()[0].body.contains(r.chave.toLatin1()));
    // The first print already found the key and the regime on the sale, so the write-back comes
    // before printing.
    EXPECT_EQ(chaveNaImpressao, r.chave + QStringLiteral("|2"));
}

TEST_F(Emissao, RecusaDepoisContingenciaComOMesmoNumero)
{
    core::RecProj().SincronizaNFCe = true;
    const int id = venda();
    FakeSefaz::Cenario c;
    // The request itself succeeds and the refusal sits in the document's protocol; that status,
    // not a general error, must come out as codigoRet.
    c.cStatProtocolo = 225;
    c.xMotivoProtocolo = QStringLiteral("Rejeicao: Falha no Schema XML");
    sefaz->setCenario(c);
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado) << r.mensagem.toStdString();
    EXPECT_EQ(r.codigoRet, 225);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Falha no Schema XML"))) << r.mensagem.toStdString();
    core::Result v = venda(id);
    // A refusal leaves no key, no fiscal type and nothing pending.
    EXPECT_TRUE(v.field(0, QStringLiteral("ven_038")).isNull());
    EXPECT_TRUE(v.field(0, QStringLiteral("tipofiscal")).isNull());
    EXPECT_TRUE(v.field(0, QStringLiteral("nfce_chave_pendente")).isNull());
    // The number stays on the sale although it was refused. The next attempt takes it from here,
    // so a refusal does not leave a gap in the numbering.
    EXPECT_EQ(v.field(0, QStringLiteral("nfce_numero")).asInt(), 42);
    EXPECT_EQ(loja->sequencial(), 42);
    EXPECT_TRUE(impressora.impressoes.isEmpty());

    // The same sale in contingency: the same number, the counter where it was.
    sefaz->reset();
    // Switches on the question before printing, to show that the offline issue prints its copies
    // without asking.
    ch::OPT_PERGUNTAR_IMPRIMIR_NFCE.gravar(true);
    const ResultadoFiscal k = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), true);
    ASSERT_TRUE(k.ehAutorizado()) << k.mensagem.toStdString();
    EXPECT_EQ(k.chave.mid(25, 9).toInt(), 42);
    // The digit at position 34 is the form of issue; 9 stands for an NFC-e issued offline.
    EXPECT_EQ(k.chave.mid(34, 1), QStringLiteral("9"));
    EXPECT_EQ(loja->sequencial(), 42);
    // The list was emptied by the reset, so this covers the offline issue alone: the authority was
    // not contacted.
    EXPECT_TRUE(sefaz->requests().isEmpty());
    const QStringList arquivos = arquivosEm(pasta.caminho() + QStringLiteral("/NFCe/NFCeContingencia"));
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos[0].endsWith(core::agora().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + k.chave +
                                     QStringLiteral("-nfe.xml")));
    // Offline the document is signed but has no protocol, so the stored file must match the plain
    // NFe schema.
    verificaArquivo(arquivos[0], QStringLiteral("nfe_v4.00.xsd"));
    core::Result w = venda(id);
    EXPECT_TRUE(w.field(0, QStringLiteral("nfce_contingencia")).asBool());
    EXPECT_EQ(w.field(0, QStringLiteral("ven_038")).asString(), k.chave);
    EXPECT_EQ(impressora.impressoes.size(), 2);
    EXPECT_EQ(dialogos.count(), 0); // printed without the question, nothing uploaded
    // The cloud copy is switched on for this test and still does not go for an offline document.
    EXPECT_EQ(nuvem.requestCount(), 0);
}

TEST_F(Emissao, RespostaPerdidaFicaPendenteEAResolucaoRegistra)
{
    const int id = venda();
    FakeSefaz::Cenario c;
    // The authority records the document and its answer gets lost, so the program cannot tell an
    // acceptance from a failure.
    c.perderRespostaAutorizacao = true;
    sefaz->setCenario(c);
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_TRUE(r.ehPendente()) << r.mensagem.toStdString();
    // The key exists before anything is sent, so it is known even though no answer came.
    EXPECT_EQ(r.chave.size(), 44);
    // An open outcome is kept apart from a final one: the key goes to the pending column and
    // ven_038 stays null.
    EXPECT_EQ(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).asString(), r.chave);
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());

    sefaz->setCenario({});
    // Settles the sale through the pending key once the authority answers again.
    const ResultadoFiscal s = emissor.ResolvePendente(testsupport::db(), id, empresa->empresa(), r.chave);
    ASSERT_TRUE(s.ehAutorizado()) << s.mensagem.toStdString();
    EXPECT_EQ(s.chave, r.chave);
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_038")).asString(), r.chave);
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).isNull());
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
    // Still one authorisation request: the case was settled by asking, without sending the
    // document a second time.
    EXPECT_EQ(pedidosAutorizacao(), 1);
    EXPECT_EQ(loja->sequencial(), 42);
}

TEST_F(Emissao, ChaveNaoRecebidaEReenviadaComOMesmoDocumento)
{
    const int id = venda();
    // Unlike a lost answer, here the authority keeps nothing, as the empty list below shows. The
    // program sees no usable answer in either case, so the sale must be pending again.
    sefaz->setFalha(FakeSefaz::Falha::RespostaVazia);
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_TRUE(r.ehPendente()) << r.mensagem.toStdString();
    EXPECT_TRUE(sefaz->autorizadas().isEmpty());
    sefaz->setFalha(FakeSefaz::Falha::Nenhuma);
    // The next issue of the sale resolves first and sends the signed document again.
    const ResultadoFiscal s = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_TRUE(s.ehAutorizado()) << s.mensagem.toStdString();
    // The same key means the same document: a newly built one would have taken another number and
    // moved the counter past 42.
    EXPECT_EQ(s.chave, r.chave);
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
    EXPECT_EQ(loja->sequencial(), 42);
}

TEST_F(Emissao, RecusasAntesDeSortearOuEnviar)
{
    // Origin 9 and CST 99: a communication failure with the code's message, nothing sent.
    testsupport::ProdutoFiscal o;
    o.origem = 9;
    testsupport::ProdutoFiscal q;
    q.cst = 99;
    // Each product is valid except for one code, so the message must name that code and its value.
    const struct {
        int produto;
        QString texto;
    } casos[] = {{empresa->produto(o), QStringLiteral("Origem do Produto não cadastrado [9].")},
                 {empresa->produto(q), QStringLiteral("CST/CSOSN do Produto não cadastrado [99].")}};
    for (const auto &c : casos) {
        VendaFechada::Venda v;
        v.itens = {{c.produto, C("1"), C("10.00")}};
        v.pagamentos = {{empresa->formaDinheiro(), C("10.00")}};
        // The refusal comes while the document is being put together, and is reported as a
        // communication failure rather than as a refusal by the authority.
        const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), empresa->grava(v), empresa->empresa(), false);
        EXPECT_EQ(r.situacao, ResultadoFiscal::FalhaComunicacao);
        EXPECT_EQ(r.mensagem, c.texto);
    }
    EXPECT_TRUE(sefaz->requests().isEmpty());

    // A sale already holding a live NFC-e, and a series without its row: nothing drawn or sent.
    const int antes = loja->sequencial();
    const int viva = venda();
    // Puts a key straight on the sale, as if it had been issued before. The issuer must stop
    // there, since a second document would be drawn for the same sale.
    testsupport::db().exec(QStringLiteral("update venda set ven_038 = '35261211222333000181650010000000011000000010' "
                                          "where ven_001 = :v and emp_001 = :e"),
                           core::Params{{QStringLiteral("v"), viva}, {QStringLiteral("e"), empresa->empresa()}});
    const ResultadoFiscal r1 = emissor.AutorizarNFCe(testsupport::db(), viva, empresa->empresa(), false);
    EXPECT_EQ(r1.situacao, ResultadoFiscal::Recusado);
    EXPECT_TRUE(r1.mensagem.contains(QStringLiteral("já possui documento fiscal"))) << r1.mensagem.toStdString();
    // Points the terminal at a series that has no row, so there is no counter to draw from.
    ch::CODSERIENFCE.gravar(QStringLiteral("987"));
    const int semSerie = venda();
    const ResultadoFiscal r2 = emissor.AutorizarNFCe(testsupport::db(), semSerie, empresa->empresa(), false);
    // Only the lack of an authorisation and the series in the message are required; the exact kind
    // of failure is left open.
    EXPECT_TRUE(r2.naoAutorizado());
    EXPECT_TRUE(r2.mensagem.contains(QStringLiteral("987"))) << r2.mensagem.toStdString();
    EXPECT_TRUE(venda(semSerie).field(0, QStringLiteral("nfce_numero")).isNull());
    // Covers both sales above: neither moved the counter of the store's own series.
    EXPECT_EQ(loja->sequencial(), antes);
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

TEST_F(Emissao, FalhasDepoisDaAutorizacaoNaoDesfazemNada)
{
    // The classification write fails and the printer does not open: still authorised and recorded.
    testsupport::db().execRaw(QStringLiteral(
        "create or replace function tg_falha_classificacao() returns trigger as $$ begin "
        "raise exception 'classificacao indisponivel'; end; $$ language plpgsql"));
    // Removes a trigger left by an interrupted run; creating it again under the same name would
    // fail.
    testsupport::db().execRaw(QStringLiteral("drop trigger if exists tg_falha on vendaitem"));
    testsupport::db().execRaw(QStringLiteral(
        "create trigger tg_falha before update of cst_consumidor on vendaitem for each row "
        "execute function tg_falha_classificacao()"));
    // The printer stays inactive even after it is told to start, so the printing step fails as
    // well.
    impressora.setAtivoNaAtivacao(false);
    const int id = venda();
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    // Dropped before the first ASSERT. A failed ASSERT leaves the test at once, and the trigger
    // would then break the item updates of later tests on the same database.
    testsupport::db().execRaw(QStringLiteral("drop trigger tg_falha on vendaitem"));
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    // The failure is reported at the front of the message while the outcome stays authorised: the
    // authority has the document, and a local error cannot take that back.
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("AtualizarDadosVendaCFe erro => "))) << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("classificacao indisponivel")));
    core::Result v = venda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), r.chave);
    EXPECT_TRUE(v.field(0, QStringLiteral("crt_codigo")).isNull()); // the classification went back as one
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    // Shows that printing was tried, so the empty list above is not due to the step being skipped.
    EXPECT_GE(impressora.ativacoes, 1);
}

TEST_F(Emissao, DuasConexoesNumerosSeguidos)
{
    const int a = venda(), b = venda();
    auto outra = testsupport::TestDatabase::instance().connect();
    // Two terminals draw their numbers at the same moment, each on its own connection.
    int na = 0, nb = 0;
    // Draws for sale b on the second connection while the main thread draws for sale a. Each
    // thread writes its own variable, and both are read only after the join.
    std::thread t([&] {
        fiscal::GerarNFCe g(*outra);
        g.id_venda = b;
        g.id_empresa = empresa->empresa();
        nb = g.reservarNumero(serie);
    });
    {
        fiscal::GerarNFCe g(testsupport::db());
        g.id_venda = a;
        g.id_empresa = empresa->empresa();
        na = g.reservarNumero(serie);
    }
    t.join();
    // Either thread may come first, so the pair is sorted before comparing. 42 and 43 mean no
    // number was given twice and none was skipped.
    QList<int> numeros{na, nb};
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, (QList<int>{42, 43}));
    // Each sale is then issued with the number it drew.
    const ResultadoFiscal ra = emissor.AutorizarNFCe(testsupport::db(), a, empresa->empresa(), false);
    // The draw above already put a number on each sale; issuing has to use it instead of taking 44
    // and 45.
    const ResultadoFiscal rb = emissor.AutorizarNFCe(*outra, b, empresa->empresa(), false);
    ASSERT_TRUE(ra.ehAutorizado()) << ra.mensagem.toStdString();
    ASSERT_TRUE(rb.ehAutorizado()) << rb.mensagem.toStdString();
    EXPECT_EQ(ra.chave.mid(25, 9).toInt(), na);
    EXPECT_EQ(rb.chave.mid(25, 9).toInt(), nb);
    EXPECT_EQ(sefaz->autorizadas().size(), 2);

    // While the authority holds its answer, another connection draws the next number.
    sefaz->reterRespostas(QStringLiteral("NFeAutorizacao4"));
    const int c = venda();
    ResultadoFiscal rc;
    // Atomic because this thread polls it while the other one sets it. The result rc is not, and
    // is read only after the join.
    std::atomic<bool> emitida{false};
    std::thread u([&] {
        rc = emissor.AutorizarNFCe(*outra, c, empresa->empresa(), false);
        emitida = true;
    });
    // The wait ends when an answer is being held, when the issue finishes by itself or after a
    // minute, so a failure cannot hang the test.
    QDeadlineTimer prazo(60000);
    while (sefaz->respostasRetidas() == 0 && !emitida && !prazo.hasExpired())
        QThread::msleep(10);
    // Stored instead of asserted. Leaving the test here would destroy a thread that has not been
    // joined, which ends the whole program.
    const bool retida = sefaz->respostasRetidas() == 1;
    // The key is on the sale before the document leaves.
    const bool chavePendente = !venda(c).field(0, QStringLiteral("nfce_chave_pendente")).isNull();
    int numero = 0;
    if (retida) {
        fiscal::GerarNFCe g(testsupport::db());
        // A further sale, which has no number yet. The one being sent holds 44, so 45 is expected.
        g.id_venda = venda();
        g.id_empresa = empresa->empresa();
        numero = g.reservarNumero(serie);
    }
    // Taken before the answers are released, so a true value shows the other issue was still
    // waiting when the number was drawn.
    const bool aindaNoEnvio = !emitida;
    // Has to come before the join: the thread is waiting for this answer and would not end
    // otherwise.
    sefaz->liberarRespostas();
    u.join();
    ASSERT_TRUE(retida) << "no authorisation request held within a minute: " << rc.mensagem.toStdString();
    EXPECT_TRUE(chavePendente);
    EXPECT_EQ(numero, 45);
    EXPECT_TRUE(aindaNoEnvio); // the draw did not wait for the answer
    ASSERT_TRUE(rc.ehAutorizado()) << rc.mensagem.toStdString();
    EXPECT_EQ(rc.chave.mid(25, 9).toInt(), 44);
}

TEST_F(Emissao, SerieRepetidaPorVersaoAntigaAvancaUmaLinhaSo)
{
    // Two rows of the terminal's series, as older versions could store: each issue advances exactly one row,
    // the one furthest ahead, so no number comes twice and none is skipped.
    auto &c = testsupport::db();
    const core::Params s{{QStringLiteral("s"), serie}};
    // The row made by the store, whose counter stands at 41; a second row for the same series is
    // added below with 30.
    const int primeira = c.exec(QStringLiteral("select id from series where serie = :s"), s).field(0, 0).asInt();
    c.exec(QStringLiteral("insert into series (id, serie, sequencial) "
                          "values ((select max(id) + 1 from series), :s, 30)"),
           s);
    // The row just inserted took the highest id, so it is found as the maximum.
    const int segunda = c.exec(QStringLiteral("select max(id) from series")).field(0, 0).asInt();
    const auto sequencial = [&](int id) {
        return c.exec(QStringLiteral("select sequencial from series where id = :id"),
                      core::Params{{QStringLiteral("id"), id}})
            .field(0, 0)
            .asInt();
    };
    // Issues a new sale and returns the number read from its key, the one that really went into
    // the document.
    const auto emitir = [&] {
        const ResultadoFiscal r = emissor.AutorizarNFCe(c, venda(), empresa->empresa(), false);
        EXPECT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
        return r.chave.mid(25, 9).toInt();
    };
    // In the first case 41 is ahead of 30, so the numbers are 42 to 44 and the other row stays at
    // 30. In the second that row is set to 60, which gives 61 to 63 while the first stays at 44.
    const struct {
        int adiante;           // the row furthest ahead
        QList<int> numeros;    // drawn by three issues in turn
        int sequencialAdiante; // its counter afterwards
        int sequencialAtras;
    } casos[] = {{primeira, {42, 43, 44}, 44, 30}, {segunda, {61, 62, 63}, 63, 44}};
    // The cases depend on their order: the 44 expected in the second is what the first one left
    // behind.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.adiante == primeira ? "primeira linha adiante" : "segunda linha adiante");
        // Moves the second row ahead just before its case. Done earlier, it would already have
        // been the leading row in the first.
        if (caso.adiante == segunda)
            c.exec(QStringLiteral("update series set sequencial = 60 where id = :id"),
                   core::Params{{QStringLiteral("id"), segunda}});
        QList<int> numeros;
        for (int i = 0; i < 3; ++i)
            numeros << emitir();
        EXPECT_EQ(numeros, caso.numeros);
        EXPECT_EQ(sequencial(caso.adiante), caso.sequencialAdiante);
        EXPECT_EQ(sequencial(caso.adiante == primeira ? segunda : primeira), caso.sequencialAtras);
    }
}

TEST_F(Emissao, ModoDeImpressaoSemRenderizadorEmiteSemImprimir)
{
    // With this print mode the document is authorised as usual but nothing reaches the printer,
    // and that must not count as a failure.
    ch::CXMODOIMPCAIXA.gravar(2);
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), venda(), empresa->empresa(), false);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    EXPECT_TRUE(impressora.impressoes.isEmpty());
}

// Works on a bare issuer without the store fixture, as the routes on offer do not depend on a
// sale.
TEST(EmissorFiscal, OfereceAsRotasFiscaisEAEscolhaDoMenuFiscal)
{
    fiscal::EmissorNFCe e;
    EXPECT_TRUE(e.oferece(core::rota::NFCE));
    EXPECT_TRUE(e.oferece(core::rota::IMP));
    EXPECT_TRUE(e.oferece(core::rota::SAT));
    EXPECT_TRUE(e.oferece(core::rota::ECF));
    // The choice is the route chooser's: closed without a choice it answers none.
    testsupport::ScriptedDialogs dialogos;
    // No answer is scripted, so the dialog closes without a choice. The empty result must come
    // after one dialog was shown, not because none was opened.
    EXPECT_EQ(e.escolheFiscal(nullptr), std::nullopt);
    EXPECT_EQ(dialogos.count(), 1);
    // The route is on offer, yet this call must not report an authorisation; the reason is left
    // open.
    EXPECT_TRUE(e.AutorizarSAT(testsupport::db(), 1, 1, false).naoAutorizado());
}

} // namespace

// With no CA bundle from the environment, the terminal setting's bundle verifies the authority.
TEST_F(Emissao, CertificadoraDaConfiguracaoDoTerminal)
{
    // Leaves the terminal setting as the place to find a bundle; with the environment's value
    // still there, the setting would not be put to the test.
    fiscal::ambienteNFCe().arquivoCA.clear();
    // Has to be stored before the issue. The connection runs over TLS, so an authorisation shows
    // that the bundle from the setting was accepted for the fake authority's certificate.
    settings_print::chaves::EDNFCEARQUIVOCA.gravar(FakeSefaz::caBundle());
    const int id = venda();
    const ResultadoFiscal r = emissor.AutorizarNFCe(testsupport::db(), id, empresa->empresa(), false);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
}
