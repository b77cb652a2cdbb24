// Issuing and cancelling the SAT CF-e of closed sales against the fake SAT device library (mini-SAT
// mode): the request the generator writes, what the device received, the files, the columns written
// back before the extract is printed, refusals, the shared queue, the lost answer, and the CF-e the device
// issued meeting a lost connection or a sale that refuses it on its way back to the sale.
#include "ApoioSAT.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/EmissorFiscal.h"
#include "core/FilaSAT.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/GerarCFe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/untConstSAT.h"
#include "platform/reports/Output.h"
#include "sat/DAZuSAT.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/PastaAplicacao.h"
#include "tables/FechamentoVenda.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/fakesat/FakeSat.h"
#include "testsupport/report_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <dlfcn.h>

using core::Currency;
using core::ResultadoFiscal;
using testsupport::VendaFechada;
namespace ch = settings_print::chaves;

namespace {

// Amounts go in as text and become exact decimal Currency values, so comparisons such as 16.32 or
// 1.20 carry no binary fraction error. The text is read as Latin-1, which is enough for digits,
// sign and point.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

// The code the tests pass when they call the fake library directly. It has to equal the one the
// configuration gives the engine: one test compares it with CODIGO_ATIVACAO_SAT and another with
// the second argument the device received.
const char *kAtivacao = "12345678";

// A status answer of the device dated `dia` (28 fields, DH_ATUAL at field 17).
QByteArray status(const QDate &dia)
{
    // The same instant fills three date fields of the answer. The hour is fixed at 10:00, so two
    // status answers differ by their day alone, which is what the engine's date check compares
    // with the computer's date.
    const QByteArray quando = QDateTime(dia, QTime(10, 0, 0)).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    return "{S}|10000|Resposta com Sucesso.|||900004019|DHCP|192.168.0.50|00:11:22:33:44:55|255.255.255.0|192.168.0.1|"
           "8.8.8.8|8.8.4.4|CONECTADO|ALTO|4 Gbyte|120 Mbyte|" +
           quando + "|01.00.00|00.08|0|35240500000000000000059900004019000000000000|"
                    "35240500000000000000059900004019999999999999|" +
           quando + '|' + quando + "|20240101|20290101|0";
}

// Works out the modulo 11 check digit of a 43-digit key independently of the engine, so that a key
// filed with a wrong last digit is noticed. The first 43 digits go in and the result is compared
// with the 44th.
int digitoChave(const QString &chave43)
{
    int soma = 0, peso = 2;
    for (int i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43[i].digitValue() * peso;
        // Weights run 2, 3, ... 9 from the rightmost digit leftwards and start again at 2, so the
        // loop has to go from the end of the key to its beginning.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    // A remainder of 0 gives 11 and a remainder of 1 gives 10; neither fits in one digit, so both
    // become 0. A remainder of 5 gives 6.
    return dv >= 10 ? 0 : dv;
}

// The last request the engine logged for the operation ("autorizarSAT" or "cancelarSAT").
QJsonObject ultimoPedido(const QString &operacao)
{
    // The log is named after the day told by core::agora(), so a test that moves the clock also
    // moves the file read here. The folder and the name are simply joined, so PATH_LOG has to end
    // in a slash.
    QFile f(fiscal::constSAT().PATH_LOG + QStringLiteral("ServerSAT_") + core::agora().toString(QStringLiteral("ddMMyyyy")) +
            QStringLiteral(".log"));
    // A log that cannot be opened gives an empty object, the same result as a log without the
    // operation. Callers that compare it must make sure that the expected side is not empty too.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonObject ultimo;
    // The opening brace is part of the marker, so a line that names the operation without a
    // request after it does not match. The brace itself must survive into the parser:
    // "autorizarSAT   {" has 16 characters, so the JSON starts 15 after the match, hence the minus
    // 1 below.
    const QString marca = operacao + QStringLiteral("   {");
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
        const int i = int(linha.indexOf(marca));
        // Each match replaces the one before, so what is left after the loop is the latest request
        // of the day and not the first.
        if (i >= 0)
            ultimo = QJsonDocument::fromJson(linha.mid(i + marca.size() - 1).toUtf8()).object();
    }
    return ultimo;
}

// A driver that records, in each print, whether the sale already held its key.
class ImpressoraQueConfere : public testsupport::RecordingPosPrinter {
public:
    // The column is read before the base class records the text, over the same connection the
    // issuing uses. That catches the state of the sale at the moment of printing; reading it after
    // the test's call returned could not tell whether the key was written before or after the
    // extract.
    void Imprimir(const QString &texto = QString(), bool pularLinha = false, bool decodificarTags = true,
                  bool codificarPagina = true, int copias = 1) override
    {
        if (venda > 0)
            chaveNaImpressao = testsupport::db()
                                   .exec(QStringLiteral("select ven_038 from venda where ven_001 = :v and emp_001 = :e"),
                                         core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), empresa}})
                                   .field(0, 0)
                                   .asString();
        RecordingPosPrinter::Imprimir(texto, pularLinha, decodificarTags, codificarPagina, copias);
    }
    // Zero switches the check off: the tests that do not care about the order leave it so and
    // chaveNaImpressao stays empty. It must be set, with empresa, before the sale is issued.
    int venda = 0;
    int empresa = 0;
    QString chaveNaImpressao;
};

// Prints band reports to a PDF file.
class PdfTarget : public reports::PrintTarget {
public:
    // Registers itself as the process-wide print target for as long as it lives, so it has to be
    // created before the sale is issued and be the one target in use. The destructor puts null
    // back, otherwise later reports would go to a destroyed object.
    explicit PdfTarget(QString arquivo) : m_arquivo(std::move(arquivo)) { reports::setPrintTarget(this); }
    ~PdfTarget() override { reports::setPrintTarget(nullptr); }
    void print(const reports::PreparedReport &r, const reports::PrintJob &) override
    {
        // Each print writes to the same path, so a second report would replace the first. The
        // counter is what shows that there was exactly one.
        reports::exportPdf(r, m_arquivo);
        ++impressos;
    }
    int impressos = 0;

private:
    QString m_arquivo;
};

// Hands out 901, 902 and so on, one company per test, because the tests of this program share a
// database. Sales, products and tax rates of one test are thus kept apart from those of another.
// The queue test's second company is number 2, outside this range.
int proximaEmpresa()
{
    static int n = 900;
    return ++n;
}

// Common ground of the tests: a temporary application folder, the configuration pointed at the
// fake device, a recording printer, scripted dialogs and a company with three products of
// different tax treatment. SetUp and TearDown also reset the globals the engine keeps (clock,
// project record, SAT constants and hooks), since these outlive a single test and would carry
// state into the next.
class Sat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        // Expected texts such as "R$ 30.00" hold a decimal point. Fixing the C locale keeps them
        // independent of the machine's settings; TearDown returns to the system's.
        QLocale::setDefault(QLocale::c());
        core::RecProj() = {};
        core::setRelogio({});
        apoio_sat::apontaSATParaFake();
        // Mode 1 sends the extract to the cash-desk driver. The report test writes 0 afterwards
        // and gets the extract through the report target instead, with nothing on this driver.
        ch::CXMODOIMPCAIXA.gravar(1);
        fiscal::ambienteSAT() = {};
        // The hook hands out the address of a fixture member and captures this, so it must not
        // survive the test: TearDown empties ambienteSAT() while the fixture still exists.
        fiscal::ambienteSAT().impressoraCaixa = [this] { return &impressora; };
        // The flag is read when the engine calls, not when the hook is set, so a test can still
        // turn it to false after SetUp and make the printer fail to start.
        fiscal::ambienteSAT().configuraImpressora = [this](const QString &) { return impressoraConfigura; };
        // Journal counts start from here. Tests expect exact numbers of calls, so calls left from
        // an earlier test would break them.
        fake.reset();

        // Built here rather than in a constructor because dadosEmpresa() is virtual: during
        // construction of the base class an override in a derived fixture would not be reached.
        empresa = std::make_unique<VendaFechada>(testsupport::db(), proximaEmpresa(), dadosEmpresa());
        // The three products cover different paths of the tax rules: a1 is fully taxed at 18%, a2
        // has its base reduced by 33.33% at 12% with its own origin, CEST and CFOP, and a3 is CST
        // 40 with PIS and COFINS 07. An item that received a neighbour's classification would
        // therefore show in the columns written back.
        testsupport::ProdutoFiscal a1;
        a1.descricao = QStringLiteral("PIZZA");
        a1.cst = 0;
        a1.icms = C("18");
        a1.pis = C("1.65");
        a1.cofins = C("7.6");
        testsupport::ProdutoFiscal a2;
        a2.descricao = QStringLiteral("REFRIGERANTE");
        a2.ncm = QStringLiteral("22021000");
        a2.cest = QStringLiteral("0300700");
        a2.cst = 20;
        a2.icms = C("12");
        a2.redBc = C("33.33");
        a2.origem = 2;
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
        // Rates for one NCM, adding up to 31.45%. The other two products have NCMs without rates
        // of their own and fall back on the company's defaults.
        empresa->ibpt(QStringLiteral("21069090"), C("13.45"), C("18"), C("0"));
    }

    void TearDown() override
    {
        // Emptied first, as its hooks point into this fixture and in some tests into local
        // variables. Clearing constSAT() as well drops the serial number the engine learned, which
        // would otherwise change how many status queries the next test sees.
        fiscal::ambienteSAT() = {};
        fiscal::constSAT() = {};
        core::setRelogio({});
        core::RecProj() = {};
        QLocale::setDefault(QLocale::system());
    }

    // Fallback tax shares, 10 + 5 + 2 = 17%, for products whose NCM has no rates. The queue test
    // passes the same data to its second company.
    virtual testsupport::DadosEmpresa dadosEmpresa()
    {
        testsupport::DadosEmpresa d;
        d.aliqFedPadrao = C("10");
        d.aliqEstPadrao = C("5");
        d.aliqMunPadrao = C("2");
        return d;
    }

    // The amounts have to close: the third value of an item is the line total, not the unit price,
    // so 40.00 + 10.00 + 12.00 = 62.00, less 2.00 of discount gives 60.00, paid as 42.00 in cash
    // and 18.00 by card. The 8.00 beside the cash is change, so 50.00 was handed over. Cases that
    // alter items, discount or surcharge must also alter the payments.
    VendaFechada::Venda vendaPadrao()
    {
        VendaFechada::Venda v;
        v.itens = {{p1, C("1"), C("40.00")}, {p2, C("2"), C("10.00")}, {p3, C("1"), C("12.00")}};
        v.desconto = C("2.00");
        v.pagamentos = {{empresa->formaDinheiro(), C("42.00"), C("8.00")}, {empresa->formaCartao(), C("18.00")}};
        testsupport::ConsumidorVenda k;
        k.nome = QStringLiteral("MARIA DA SILVA");
        k.documento = QStringLiteral("12345678909");
        k.logradouro = QStringLiteral("RUA DAS FLORES");
        k.numero = QStringLiteral("12");
        k.municipio = QStringLiteral("SAO PAULO");
        k.uf = QStringLiteral("SP");
        v.consumidor = k; // no district: the delivery address is dropped
        return v;
    }

    // Sale columns together with the fiscal state kept on its closing row. The inner join gives no
    // row for a sale without a closing, so it suits saved, closed sales. Company is part of the
    // condition because sale numbers are counted per company.
    core::Result venda(int id)
    {
        return testsupport::db().exec(QStringLiteral("select v.*, e.ven_satstatus, e.situacao_fiscal, e.chave_fiscal from venda v "
                                                     "join encerravenda e on e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001 "
                                                     "where v.ven_001 = :v and v.emp_001 = :e"),
                                      core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    }

    // Position 0 of a journal entry is the name of the library function. The count covers the
    // whole test, including calls made by several sales.
    int chamadas(const QString &funcao) const
    {
        int n = 0;
        for (const QStringList &e : fake.journal())
            n += e.value(0) == funcao ? 1 : 0;
        return n;
    }

    // Gives the latest call of that function: position 1 is its session, 2 the activation code and
    // 3 the argument proper, be it the sale data, the key to cancel or the session asked for. With
    // no such call the list is empty and value() yields empty strings, so the comparison fails
    // instead of the test crashing.
    QStringList entrada(const QString &funcao) const
    {
        QStringList ultima;
        for (const QStringList &e : fake.journal())
            if (e.value(0) == funcao)
                ultima = e;
        return ultima;
    }

    // The answer the fake gave to a session, through the library itself.
    QByteArray respostaDaSessao(int sessao)
    {
        // Opening a library that is already loaded under the same path returns the same instance,
        // so the fake's memory of past sessions is available here. The text is copied into the
        // QByteArray before dlclose, and a missing symbol gives an empty answer. 999999 is the
        // number of this query's own session, apart from the session it asks about.
        void *h = dlopen(FAKESAT_PATH, RTLD_NOW);
        auto f = reinterpret_cast<char *(*)(int, const char *, int)>(dlsym(h, "ConsultarNumeroSessao"));
        const QByteArray r = f ? QByteArray(f(999999, kAtivacao, sessao)) : QByteArray();
        dlclose(h);
        return r;
    }

    // Runs the whole issue synchronously, printing included, so the database, the files and the
    // printer can be checked as soon as it returns.
    ResultadoFiscal autoriza(int id, bool viaMonitor = false)
    {
        return emissor.AutorizarSAT(testsupport::db(), id, empresa->empresa(), viaMonitor);
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the fake, the
    // printer and the company that come after it.
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    ImpressoraQueConfere impressora;
    bool impressoraConfigura = true;
    fiscal::EmissorNFCe emissor;
    std::unique_ptr<VendaFechada> empresa;
    int p1 = 0, p2 = 0, p3 = 0;
};

// Follows one sale from the request to the printed extract: the logged request, the data the
// device received, the filed document, the columns of sale, items and payments, and last the
// moment of printing. Expected values are taken from the device's own answer wherever the engine
// must copy them unchanged.
TEST_F(Sat, AutorizaVendaGravaArquivoEColunasAntesDeImprimir)
{
    const int id = empresa->grava(vendaPadrao());
    // The driver needs the sale's number before issuing starts, as it looks the key up during the
    // print.
    impressora.venda = id;
    impressora.empresa = empresa->empresa();
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();

    // The request, against the reviewed golden file (company-specific codes filled in).
    QFile g(qEnvironmentVariable("VANTORA_TEST_DATA") + QStringLiteral("/sat_pedido_venda.json"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    QByteArray golden = g.readAll();
    // Product codes are given by the database and differ from run to run, so the golden file holds
    // markers that are replaced before it is parsed.
    golden.replace("@P1@", QByteArray::number(p1)).replace("@P2@", QByteArray::number(p2)).replace("@P3@", QByteArray::number(p3));
    const QJsonObject esperado = QJsonDocument::fromJson(golden).object();
    const QJsonObject pedido = ultimoPedido(QStringLiteral("autorizarSAT"));
    // A golden file that does not parse and a log without the request both come out as an empty
    // object and would compare equal. This check keeps that from passing.
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(pedido, esperado) << QJsonDocument(pedido).toJson().toStdString();

    // What the device received: the sale data the component built from the request.
    ASSERT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
    const QStringList env = entrada(QStringLiteral("EnviarDadosVenda"));
    const QString dados = env.value(3);
    EXPECT_EQ(env.value(2), QString::fromLatin1(kAtivacao));
    // Worked numbers: cash is 42.00 plus 8.00 of change, hence 50.00. The taxes shown to the
    // consumer are 31.45% of the 40.00 pizza, 12.58, plus the default 17% of the remaining 22.00,
    // 3.74, together 16.32; the discount does not reduce them.
    for (const char *t : {"<CNPJ>16716114000172</CNPJ>", "<CNPJ>11222333000181</CNPJ>", "<IE>111222333444</IE>", "<CPF>12345678909</CPF>",
                          "<cMP>01</cMP><vMP>50.00</vMP>", "<cMP>03</cMP><vMP>18.00</vMP>", "<vDescSubtot>2.00</vDescSubtot>",
                          "xCampoDet=\"Cod. CEST\"", "<xTextoDet>0300700</xTextoDet>", "<vCFeLei12741>16.32</vCFeLei12741>"})
        EXPECT_TRUE(dados.contains(QString::fromUtf8(t))) << t << "\n" << dados.toStdString();
    EXPECT_FALSE(dados.contains(QStringLiteral("<entrega>")));

    // The filed CF-e is the one the fake returned, and its key's check digit is right.
    const core::Result v = venda(id);
    const QString chave = v.field(0, QStringLiteral("ven_038")).asString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(r.chave, chave);
    EXPECT_EQ(chave.right(1).toInt(), digitoChave(chave.left(43)));
    const int sessao = env.value(1).toInt();
    const QStringList campos = QString::fromUtf8(respostaDaSessao(sessao)).split(QLatin1Char('|'));
    ASSERT_GT(campos.size(), 6);
    // Field 6 of a successful answer is the issued CF-e in base64. It is fetched again from the
    // device by session number, so the file is compared with what was returned and not with the
    // engine's own copy.
    const QByteArray devolvido = QByteArray::fromBase64(campos[6].toLatin1());
    // The year and month folder comes from the issue date written on the sale, so the path also
    // checks that the file and ven_037 agree.
    const QDateTime emissao = v.field(0, QStringLiteral("ven_037")).asDateTime();
    QFile arq(pasta.caminho() + QStringLiteral("/CFeVenda/") + emissao.toString(QStringLiteral("yyyy/MM/")) + QStringLiteral("CFe") +
              chave + QStringLiteral(".xml"));
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly)) << arq.fileName().toStdString();
    // Byte for byte, after the declaration the component puts before a returned document that has none.
    QByteArray gravado = arq.readAll();
    if (!devolvido.startsWith("<?xml"))
        gravado.remove(0, gravado.indexOf("?>") + 2);
    EXPECT_EQ(gravado, devolvido);

    // The write-back columns.
    sat::dznCFe::TCFe cfe;
    // The device's document is parsed to give the expected date, coupon number and tax per item.
    // ven_033 holds the session of the sending call, which is what lets an answer be looked up
    // again later.
    cfe.SetXMLString(devolvido);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_033")).asString(), QString::number(sessao));
    EXPECT_EQ(v.field(0, QStringLiteral("ven_036")).asString(), QStringLiteral("900004019"));
    EXPECT_EQ(emissao, QDateTime(cfe.ide.dEmi(), cfe.ide.hEmi()));
    EXPECT_EQ(v.field(0, QStringLiteral("numero_cupom")).asInt(), cfe.ide.nCFe);
    EXPECT_EQ(v.field(0, QStringLiteral("crt_codigo")).asInt(), 1);
    EXPECT_EQ(v.field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("SAT"));
    EXPECT_EQ(v.field(0, QStringLiteral("pdv_codigo")).asInt(), 1);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_satstatus")).asInt(), 23);
    const core::Result itens = testsupport::db().exec(
        QStringLiteral("select ite_001, cst_consumidor, cso_codigo, orm_codigo, icms_perc, icms_valor, pis_codigo_saida, "
                       "cof_codigo_saida, cfop_consumidor, redbasecalcicms from vendaitem where ven_001 = :v and emp_001 = :e "
                       "order by ite_001"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    ASSERT_EQ(itens.rowCount(), 3);
    // Each item gets its own classification, as the authorised CF-e carries it.
    ASSERT_EQ(cfe.Det.Count(), 3);
    // Expected codes in the order of the items. The CSOSN column must stay null, because these
    // products are classified by CST and an item carries one or the other.
    const int cst[] = {0, 20, 40};
    const int pis[] = {1, 1, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(itens.field(i, 1).asInt(), cst[i]) << i;
        EXPECT_TRUE(itens.field(i, 2).isNull()) << i;
        EXPECT_EQ(itens.field(i, 6).asInt(), pis[i]) << i;
        EXPECT_EQ(itens.field(i, 7).asInt(), pis[i]) << i;
        EXPECT_EQ(itens.field(i, 5).asCurrency(), cfe.Det[i].Imposto.ICMS.vICMS) << i;
    }
    EXPECT_EQ(itens.field(1, 3).asInt(), 2);
    EXPECT_EQ(itens.field(1, 4).asCurrency(), C("12"));
    EXPECT_EQ(itens.field(1, 8).asString(), QStringLiteral("5405"));
    EXPECT_EQ(itens.field(1, 9).asCurrency(), C("33.33"));
    EXPECT_EQ(itens.field(0, 9).asCurrency(), Currency());
    // 18% of 40.00. The sale's discount of 2.00 is not taken off the base that is written back.
    EXPECT_EQ(itens.field(0, 5).asCurrency(), C("7.20"));
    const core::Result pags = testsupport::db().exec(
        QStringLiteral("select p.sfi_codigo, f.sfi_codigo from encerravendaitem p join formapgto f on f.for_001 = p.id_formapgto "
                       "and f.emp_001 = p.emp_001 join encerravenda e on e.enc_001 = p.enc_001 and e.emp_001 = p.emp_001 "
                       "where e.ven_001 = :v and e.emp_001 = :e order by p.ite_001"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    ASSERT_EQ(pags.rowCount(), 2);
    // Both selected columns are called sfi_codigo, so they are read by position: 0 is the code
    // written on the payment, 1 the code of its payment form.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pags.field(i, 0).asInt(), pags.field(i, 1).asInt());

    // Printed afterwards, on the cash-desk driver, with the key already on the sale.
    ASSERT_FALSE(impressora.impressoes.isEmpty());
    // The value was read while the extract was being printed. An empty text here would mean that
    // the sale got its key too late.
    EXPECT_EQ(impressora.chaveNaImpressao, chave);
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('\n')).toStdString();
}

// Once the device has authorised the sale, a printer fault must not turn the result into a
// failure: the key and status stay on the sale, nothing is printed, and the operator gets one
// warning with the driver's reason. Reporting a failure would invite issuing the same sale twice.
TEST_F(Sat, ImpressoraQueFalhaDepoisDaAutorizacaoNaoDesfazAVenda)
{
    const int id = empresa->grava(vendaPadrao());
    impressora.setAtivoNaAtivacao(false);
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    const core::Result v = venda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), r.chave);
    EXPECT_EQ(v.field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("SAT"));
    EXPECT_EQ(v.field(0, QStringLiteral("ven_satstatus")).asInt(), 23);
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("extrato não foi impresso"))) << dialogos.shown()[0].text.toStdString();
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("Não está Ativo")));
}

TEST_F(Sat, ArquivoQueNaoPodeSerGravadoNaoImpedeORegistro)
{
    // The device answers; a folder already stands where the CF-e's file would go.
    const QString pastaVenda = fiscal::constSAT().PATH_CFE_VENDA;
    // Takes the place of the sending step: passes the data to the fake under the component's own
    // session number and keeps its answer, then spoils the target path before the engine tries to
    // write.
    fiscal::ambienteSAT().enviarDadosVenda = [pastaVenda](sat::TDAZuSAT &componente, const QByteArray &dados) -> QByteArray {
        void *h = dlopen(FAKESAT_PATH, RTLD_NOW);
        auto enviar = reinterpret_cast<char *(*)(int, const char *, const char *)>(dlsym(h, "EnviarDadosVenda"));
        const QByteArray resposta(enviar(componente.numeroSessao(), kAtivacao, dados.constData()));
        dlclose(h);
        // Field 8 holds the key with the prefix "CFe"; dropping three characters leaves the 44
        // digits that the file name is built from.
        const QString chave = QString::fromLatin1(resposta.split('|').value(8)).mid(3);
        // A directory with the exact name of the XML file makes opening that file for writing
        // fail, whatever the user's rights are.
        QDir().mkpath(pastaVenda + QDate::currentDate().toString(QStringLiteral("yyyy/MM/")) + QStringLiteral("CFe") + chave +
                      QStringLiteral(".xml"));
        return resposta;
    };
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    const core::Result v = venda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), r.chave);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_satstatus")).asInt(), 23);
    // The extract is still printed and the key still recorded; the unsaved file shows up as a
    // single warning.
    EXPECT_EQ(impressora.impressoes.size(), 1);
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("arquivo do cupom não foi gravado"))) << dialogos.shown()[0].text.toStdString();
}

// The printer is tried before the sale goes to the device. When it will not start the sale is left
// without a key and no CF-e exists, so the operator can simply try again; the result is a
// communication failure and not a refusal by the device.
TEST_F(Sat, ImpressoraQueNaoIniciaRecusaAntesDoSat)
{
    const int id = empresa->grava(vendaPadrao());
    impressoraConfigura = false;
    const ResultadoFiscal r = autoriza(id);
    EXPECT_EQ(r.situacao, ResultadoFiscal::FalhaComunicacao);
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Não foi possível iniciar a impressora!"))) << r.mensagem.toStdString();
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 0);
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
}

TEST_F(Sat, ExtratoEmRelatorioGeraPdfComAChave)
{
    ch::CXMODOIMPCAIXA.gravar(0);
    const QString pdf = pasta.caminho() + QStringLiteral("/extrato.pdf");
    // Must exist before the sale is issued, since it becomes the report target when constructed.
    PdfTarget alvo(pdf);
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    ASSERT_EQ(alvo.impressos, 1);
    QString texto = reptest::pdfText(pdf);
    // Spaces or line breaks among the digits in the extracted text would keep the 44-digit key
    // from being found, so they are removed before the search.
    texto.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(texto.contains(r.chave)) << texto.toStdString();
    EXPECT_TRUE(impressora.impressoes.isEmpty());
}

TEST_F(Sat, DataDoSatDiferenteRecusaAntesDeEnviar)
{
    // A status answer dated yesterday. The engine stops at the comparison of days: the return code
    // stays 0, as the refusal is its own and not the device's, and the sale data is not sent.
    fake.pushAnswer(status(QDate::currentDate().addDays(-1)));
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado);
    EXPECT_EQ(r.codigoRet, 0);
    EXPECT_EQ(r.mensagem, QStringLiteral("A data do computador (%1) é diferente da data do SAT (%2)")
                              .arg(core::agora().date().toString(QStringLiteral("dd/MM/yyyy")),
                                   QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 0);
}

TEST_F(Sat, StatusRecusadoPeloSatMostraAMensagemDoEquipamento)
{
    // The status query refused, in the device's five fields and with an empty field more: its own reason.
    for (const QByteArray &resposta : {QByteArray("{S}|10001|Código de ativação inválido||"),
                                      QByteArray("{S}|10001|Código de ativação inválido|||")}) {
        SCOPED_TRACE(resposta.toStdString());
        fake.pushAnswer(resposta);
        // Each answer gets a new sale. The text shown has to be the device's own reason, picked by
        // CopiaMensagem whether the answer has five fields or six.
        const ResultadoFiscal r = autoriza(empresa->grava(vendaPadrao()));
        ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado);
        EXPECT_EQ(r.mensagem, QStringLiteral("Código de ativação inválido"));
    }
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 0);
}

TEST_F(Sat, RecusaDoSatDevolveCodigoEMensagem)
{
    // With the serial number already known the engine makes one status query per sale instead of
    // two, so the two queued answers meet the calls they are meant for: the status first, then the
    // refusal of the sale.
    fiscal::constSAT().NUM_SERIE_EQUIP = QStringLiteral("900004019");
    // The device's refusal, with the 4-digit error field or, as some devices answer, without it.
    const struct {
        QByteArray resposta;
        int codigo;
        const char *mensagem;
    } casos[] = {
        {"{S}|06010|1999|Erro de validação do conteúdo.|||", 6010, "Erro de validação do conteúdo."},
        {"{S}|06001|Código de ativação inválido||", 6001, "Código de ativação inválido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta.toStdString());
        fake.pushAnswer(status(QDate::currentDate()));
        fake.pushAnswer(c.resposta);
        const int id = empresa->grava(vendaPadrao());
        const ResultadoFiscal r = autoriza(id);
        ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado);
        // The code arrives as text with a leading zero and is returned as a number: "06010"
        // becomes 6010. The sale keeps no key and nothing is printed.
        EXPECT_EQ(r.codigoRet, c.codigo);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
        EXPECT_TRUE(impressora.impressoes.isEmpty());
        // The sale data as sent is kept among the component's failed documents.
        QDir log(fiscal::constSAT().PATH_LOG_DAZU);
        EXPECT_GE(log.entryList({QStringLiteral("CFe*_autorizacao.xml")}, QDir::Files).size(), 1);
    }
}

// The tax regime is needed to build the document, so the engine stops before sending. The null
// column appears in the message as 0, and the return code is 0 because the device refused nothing.
TEST_F(Sat, EmpresaSemRegimeFalhaNoMotorComCodigoZero)
{
    testsupport::db().exec(QStringLiteral("update empresas set crt_codigo = null where emp_001 = :e"),
                           core::Params{{QStringLiteral("e"), empresa->empresa()}});
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado);
    EXPECT_EQ(r.codigoRet, 0);
    EXPECT_EQ(r.mensagem, QStringLiteral("Regime Tributário não cadastrado [0]."));
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 0);
}

TEST_F(Sat, VendaComDocumentoFiscalVivoNaoChamaOSat)
{
    const int id = empresa->grava(vendaPadrao());
    // Gives the sale a document of another kind, as if an NFC-e had been issued for it. The
    // refusal must come before any contact with the device, which is why the whole journal is
    // expected empty, status query included.
    testsupport::db().exec(QStringLiteral("update venda set tipofiscal = 'NFCE', ven_038 = '35000000000000000000650010000000011000000017' "
                                          "where ven_001 = :v and emp_001 = :e"),
                           core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    const ResultadoFiscal r = autoriza(id);
    ASSERT_EQ(r.situacao, ResultadoFiscal::Recusado);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("já possui documento fiscal"))) << r.mensagem.toStdString();
    EXPECT_TRUE(fake.journal().isEmpty());
}

TEST_F(Sat, ModeloMFeERecusadoComMensagemClara)
{
    ch::RGTIPOSISSAT.gravar(1);
    // The device model is read from the configuration into constSAT(), so writing the key is not
    // enough; the constants have to be loaded again. Loading makes the MFE folders, yet issuing is
    // refused without a single call to the library.
    fiscal::untConstSAT::Inicializar();
    EXPECT_TRUE(QDir(pasta.caminho() + QStringLiteral("/MFE/MFEVenda")).exists());
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    EXPECT_EQ(r.situacao, ResultadoFiscal::FalhaComunicacao);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("MF-e"))) << r.mensagem.toStdString();
    EXPECT_TRUE(fake.journal().isEmpty());
}

// ---- Edge cases of the request, read from the request the engine logged ------------------------------

struct CasoPedido {
    // One variation of the standard sale. ajusta changes it before it is saved and confere
    // examines the request that was logged. The product codes are passed as arguments because the
    // table of cases is built before any test runs, when the products do not exist yet.
    const char *nome;
    std::function<void(VendaFechada::Venda &, int p1, int p2, int p3)> ajusta;
    std::function<void(const QJsonObject &pedido)> confere;
};
// Found by GoogleTest when it describes a parameter; without it a failing case would be shown as
// raw bytes instead of by its name.
void PrintTo(const CasoPedido &c, std::ostream *os) { *os << c.nome; }

class SatPedido : public Sat, public ::testing::WithParamInterface<CasoPedido> {};

// Saves the altered sale, issues it and hands the last logged request to the case. The
// authorisation is a fatal check, since after a failure the log might hold no request or an older
// one.
TEST_P(SatPedido, Caso)
{
    VendaFechada::Venda v = vendaPadrao();
    GetParam().ajusta(v, p1, p2, p3);
    const int id = empresa->grava(v);
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
    GetParam().confere(ultimoPedido(QStringLiteral("autorizarSAT")));
}

// An index past the end gives an undefined value and so an empty object; its numbers read as 0 and
// the expectation fails without a crash.
QJsonObject produto(const QJsonObject &pedido, int i) { return pedido.value(QStringLiteral("SecProdutos")).toArray().at(i).toObject(); }

// The function at the end turns the case name into the test name. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Casos, SatPedido,
    ::testing::Values(
        CasoPedido{"DescontoMaiorQueAcrescimoVaiLiquido",
                   [](VendaFechada::Venda &v, int, int, int) {
                       // 62.00 - 5.00 + 2.00 = 59.00. The document takes a discount or a surcharge
                       // on the subtotal but not both here, so the difference of 3.00 goes as
                       // discount.
                       v.desconto = C("5.00");
                       v.acrescimo = C("2.00");
                       v.pagamentos = {{v.pagamentos[0].forma, C("59.00")}};
                   },
                   [](const QJsonObject &p) {
                       EXPECT_EQ(p.value(QStringLiteral("DescSubtotal")).toDouble(), 3.0);
                       EXPECT_FALSE(p.contains(QStringLiteral("AcrescSubtotal")));
                   }},
        CasoPedido{"SoAcrescimo",
                   [](VendaFechada::Venda &v, int, int, int) {
                       // 62.00 + 2.00 = 64.00. Without a discount to set against it the surcharge
                       // goes whole, and the discount member is left out instead of being sent as
                       // zero.
                       v.desconto = Currency();
                       v.acrescimo = C("2.00");
                       v.pagamentos = {{v.pagamentos[0].forma, C("64.00")}};
                   },
                   [](const QJsonObject &p) {
                       EXPECT_EQ(p.value(QStringLiteral("AcrescSubtotal")).toDouble(), 2.0);
                       EXPECT_FALSE(p.contains(QStringLiteral("DescSubtotal")));
                   }},
        CasoPedido{"QuantidadeFracionadaArredondaAntesDoDesconto",
                   [](VendaFechada::Venda &v, int p1, int, int) {
                       // The unit price is derived from the line: 3.333 / 0.3333 = 10. The line
                       // itself is rounded to cents, 3.33, before it serves as the PIS base, so
                       // the third decimal reaches neither the base nor the payment.
                       v.itens = {{p1, C("0.3333"), C("3.333")}};
                       v.desconto = Currency();
                       v.pagamentos = {{v.pagamentos[0].forma, C("3.33")}};
                   },
                   [](const QJsonObject &p) {
                       EXPECT_EQ(produto(p, 0).value(QStringLiteral("Prod_Unitario")).toDouble(), 10.0);
                       EXPECT_EQ(produto(p, 0).value(QStringLiteral("PIS_vBC")).toDouble(), 3.33);
                   }},
        CasoPedido{"TrocoSomadoAoValorEntregue",
                   [](VendaFechada::Venda &, int, int, int) {},
                   [](const QJsonObject &p) {
                       const QJsonArray pags = p.value(QStringLiteral("SecFormasPagtos")).toArray();
                       ASSERT_EQ(pags.size(), 2);
                       // 42.00 kept plus 8.00 returned: the request states what the customer
                       // handed over, and the device can work out the change from it.
                       EXPECT_EQ(pags[0].toObject().value(QStringLiteral("valor")).toDouble(), 50.0);
                       EXPECT_EQ(pags[0].toObject().value(QStringLiteral("admCartao")).toInt(), 999);
                   }},
        CasoPedido{"EnderecoCompletoVaiNoPedido",
                   [](VendaFechada::Venda &v, int, int, int) { v.consumidor->bairro = QStringLiteral("CENTRO"); },
                   [](const QJsonObject &p) {
                       // The standard sale has no district and loses its address. Filling in that
                       // one field is enough for the whole address to go.
                       EXPECT_EQ(p.value(QStringLiteral("Bairro")).toString(), QStringLiteral("CENTRO"));
                       EXPECT_EQ(p.value(QStringLiteral("Logradouro")).toString(), QStringLiteral("RUA DAS FLORES"));
                   }},
        CasoPedido{"ParcelasNoTextoAdicional",
                   [](VendaFechada::Venda &v, int, int, int) {
                       // The installment list is put before the tax text in the additional
                       // information. The check looks at the beginning alone, because the tax text
                       // goes on after it.
                       v.parcelas = {{QStringLiteral("DOC1"), QDate(2030, 1, 15), C("30.00")}};
                   },
                   [](const QJsonObject &p) {
                       EXPECT_TRUE(p.value(QStringLiteral("InfAdicCFe"))
                                       .toString()
                                       .startsWith(QStringLiteral("Documento    Vencimento    Valor;DOC1............15/01/2030......R$ 30.00; ;"
                                                                  "Tributos Incidentes")))
                           << p.value(QStringLiteral("InfAdicCFe")).toString().toStdString();
                   }}),
    [](const ::testing::TestParamInfo<CasoPedido> &i) { return std::string(i.param.nome); });

// ---- The arithmetic and the answer message -----------------------------------------------------------

TEST(SatCalculo, CalcularICMS)
{
    // Traced: 10.00 less 33.33% is 6.667, and 18% of that is 1.20. CST 40 and 60 give no tax
    // whatever the rate. In the last "00" row 0.1% of 0.05 is 0.00005 and one cent is still
    // expected, so a tax that is due does not round away to zero.
    struct {
        const char *codigo, *aliquota, *subtotal, *reducao, *valor;
    } casos[] = {{"20", "18", "10.00", "33.33", "1.20"}, {"00", "18", "10.00", "0", "1.80"},   {"40", "18", "10.00", "0", "0"},
                 {"90", "10", "1.00", "50", "0.05"},     {"101", "0.5", "1.00", "0", "0.01"}, {"00", "0.1", "0.05", "0", "0.01"},
                 {"60", "18", "10.00", "0", "0"}};
    for (const auto &c : casos)
        EXPECT_EQ(fiscal::GerarCFe::CalcularICMS(QString::fromLatin1(c.codigo), C(c.aliquota), C(c.subtotal), C(c.reducao)), C(c.valor))
            << c.codigo << " " << c.aliquota;
    // Halves go away from zero on both sides: 2.345 becomes 2.35 and -2.345 becomes -2.35.
    EXPECT_EQ(fiscal::Arredondar(C("2.345"), 2), C("2.35"));
    EXPECT_EQ(fiscal::Arredondar(C("-2.345"), 2), C("-2.35"));
}

TEST(SatCalculo, CopiaMensagem)
{
    // An answer of just three fields is returned whole, joined by line breaks, so that nothing the
    // device said is lost.
    EXPECT_EQ(fiscal::CopiaMensagem({QStringLiteral("1"), QStringLiteral("06001"), QStringLiteral("texto")}),
              QStringLiteral("1\r\n06001\r\ntexto"));
    QStringList nove;
    for (int i = 0; i < 9; ++i)
        nove << QStringLiteral("c%1").arg(i);
    // Four digits at index 2 are the error field, which pushes the message to index 3; so c3 is
    // expected. Without such a field the message stands at index 2 itself.
    nove[2] = QStringLiteral("1999");
    EXPECT_EQ(fiscal::CopiaMensagem(nove), QStringLiteral("c3"));
    // Failure answers as devices give them, with and without the 4-digit error field.
    const struct {
        // The same error is listed with and without the 4-digit field, and the last row is a
        // success answer, whose "0000" also counts as that field. In each row the text alone must
        // come out, with no code and no empty trailing fields.
        const char *resposta;
        const char *mensagem;
    } casos[] = {
        {"123456|06001|1000|Código de ativação inválido|0|", "Código de ativação inválido"},
        {"123456|06001|Código de ativação inválido||", "Código de ativação inválido"},
        {"123456|07002|Cupom inválido||", "Cupom inválido"},
        {"123456|07002|1999|Cupom inválido|", "Cupom inválido"},
        {"123456|08098|SAT em processamento|", "SAT em processamento"},
        {"123456|10001|Código de ativação inválido|||", "Código de ativação inválido"},
        {"123456|06000|0000|Emitido com sucesso + conteúdo notas.|0||PENhbWVudG8+|x", "Emitido com sucesso + conteúdo notas."},
    };
    for (const auto &c : casos)
        EXPECT_EQ(fiscal::CopiaMensagem(QString::fromUtf8(c.resposta).split(QLatin1Char('|'))), QString::fromUtf8(c.mensagem))
            << c.resposta;
}

// ---- The engine on requests of its own ------------------------------------------------------------

class SatMotor : public Sat {
protected:
    // The smallest request used here that the engine accepts: one unit at 10, one payment of 10
    // and a total of 10. The error tests spoil one member of it at a time, so the message they get
    // can come from that member alone.
    QJsonObject pedido()
    {
        QJsonObject prod{{QStringLiteral("Prod_Codigo"), QStringLiteral("1")},
                         {QStringLiteral("Prod_Descricao"), QStringLiteral("PRODUTO")},
                         {QStringLiteral("Prod_NCM"), QStringLiteral("21069090")},
                         {QStringLiteral("Prod_CEST"), QStringLiteral("0300700")},
                         {QStringLiteral("Prod_CFOP"), QStringLiteral("5102")},
                         {QStringLiteral("Prod_Unidade"), QStringLiteral("UN")},
                         {QStringLiteral("Prod_Quantidade"), 1},
                         {QStringLiteral("Prod_Unitario"), 10},
                         {QStringLiteral("Prod_ArredTrunc"), QStringLiteral("A")},
                         {QStringLiteral("ICMS_Origem"), QStringLiteral("0")},
                         {QStringLiteral("ICMS_CSTCSOSN"), QStringLiteral("102")},
                         {QStringLiteral("PIS_CST"), QStringLiteral("49")},
                         {QStringLiteral("COFINS_CST"), QStringLiteral("49")},
                         {QStringLiteral("codigo_anp"), QString()}};
        return QJsonObject{{QStringLiteral("NumeroCaixa"), 1},
                           {QStringLiteral("Ambiente"), QStringLiteral("H")},
                           {QStringLiteral("Emit_CNPJ"), QStringLiteral("11.222.333/0001-81")},
                           {QStringLiteral("Emit_InscEst"), QStringLiteral("111.222.333.444")},
                           {QStringLiteral("Emit_RegTrib"), 1},
                           {QStringLiteral("totCFe"), 10},
                           {QStringLiteral("SecProdutos"), QJsonArray{prod}},
                           {QStringLiteral("SecFormasPagtos"),
                            QJsonArray{QJsonObject{{QStringLiteral("formaPagto"), 1}, {QStringLiteral("valor"), 10}, {QStringLiteral("admCartao"), 999}}}}};
    }
    // The helpers take the request by value and return the changed copy, so calls can be nested
    // and the original stays as it was. This one replaces the whole payment list by a single
    // payment of 10 in the given form.
    static QJsonObject comPagamento(QJsonObject p, int forma)
    {
        p.insert(QStringLiteral("SecFormasPagtos"),
                 QJsonArray{QJsonObject{{QStringLiteral("formaPagto"), forma}, {QStringLiteral("valor"), 10}}});
        return p;
    }
    static QJsonObject semMembro(QJsonObject p, const char *m)
    {
        p.remove(QLatin1String(m));
        return p;
    }
    static QJsonObject comProduto(QJsonObject p, const char *m, const QJsonValue &v)
    {
        QJsonArray a = p.value(QStringLiteral("SecProdutos")).toArray();
        QJsonObject o = a[0].toObject();
        o.insert(QLatin1String(m), v);
        // Qt's JSON containers are values: o and a are copies, so the product has to be put back
        // into the array and the array back into the request, or the change would be lost.
        a[0] = o;
        p.insert(QStringLiteral("SecProdutos"), a);
        return p;
    }
};

TEST_F(SatMotor, RespostasDeErroDoMotor)
{
    // Each entry breaks one rule that the engine checks by itself before sending: unknown codes, a
    // missing section, an empty obligatory field. A removed member is answered like a blank one.
    struct {
        QJsonObject pedido;
        QString mensagem;
    } casos[] = {
        {comPagamento(pedido(), 11), QStringLiteral("Forma de Pagamento não cadastrado [11].")},
        {semMembro(pedido(), "SecProdutos"), QStringLiteral("Não foi encontrado os produtos.")},
        {semMembro(pedido(), "SecFormasPagtos"), QStringLiteral("Não foi encontrado as formas de pagamento.")},
        {semMembro(pedido(), "Emit_InscEst"), QStringLiteral("Campo Obrigatório com valor em branco [Emit_InscEst].")},
        {comProduto(pedido(), "ICMS_CSTCSOSN", QStringLiteral("99")), QStringLiteral("CST/CSOSN do Produto não cadastrado [99].")},
        {comProduto(pedido(), "ICMS_Origem", QStringLiteral("9")), QStringLiteral("Origem do Produto não cadastrado [9].")},
        {comProduto(pedido(), "PIS_CST", QStringLiteral("10")), QStringLiteral("PIS CST do Produto não cadastrado [10].")},
        {comProduto(pedido(), "Prod_ArredTrunc", QStringLiteral("X")),
         QStringLiteral("Índice de Arredondamento/Truncamento não cadastrado [X].")},
    };
    for (const auto &c : casos) {
        const QJsonObject r = fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, c.pedido);
        EXPECT_EQ(r.value(QStringLiteral("mensagem")).toString(), c.mensagem);
        // isNull() is true for a member that is present with the value null, not for an absent
        // one. So the answer must carry codigoDeRetorno even when the device was not asked.
        EXPECT_TRUE(r.value(QStringLiteral("codigoDeRetorno")).isNull());
        EXPECT_EQ(r.value(QStringLiteral("tipo_fiscal")).toString(), QStringLiteral("SAT"));
    }
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 0);
}

TEST_F(SatMotor, CodigosAceitosChegamAoSat)
{
    // Payment 10 is sent as "99"; PIS and COFINS 62/74 keep their numbers; the CEST note follows the layout.
    QJsonObject p = comProduto(comProduto(comPagamento(pedido(), 10), "PIS_CST", QStringLiteral("62")), "COFINS_CST", QStringLiteral("74"));
    QJsonObject r = fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, p);
    // 6000 is the numeric form of the device's "06000" and marks the sale as issued. The check is
    // fatal because the data examined next exists only if the sale was sent.
    ASSERT_EQ(r.value(QStringLiteral("codigoDeRetorno")).toInt(), 6000) << r.value(QStringLiteral("mensagem")).toString().toStdString();
    QString dados = entrada(QStringLiteral("EnviarDadosVenda")).value(3);
    EXPECT_TRUE(dados.contains(QStringLiteral("<cMP>99</cMP>"))) << dados.toStdString();
    EXPECT_TRUE(dados.contains(QStringLiteral("<CST>62</CST>")));
    EXPECT_TRUE(dados.contains(QStringLiteral("<CST>74</CST>")));
    EXPECT_TRUE(dados.contains(QStringLiteral("Cod. CEST")));
    EXPECT_EQ(r.value(QStringLiteral("serieSAT")).toString(), QStringLiteral("900004019"));
    EXPECT_EQ(r.value(QStringLiteral("Chave")).toString().size(), 44);

    ch::EDSATVERSAOLAYOUT.gravar(QStringLiteral("0.08"));
    // The layout version is kept in constSAT(), so the new value counts only after the
    // configuration is read again. With layout 0.08 the CEST note must no longer appear.
    fiscal::untConstSAT::lerDadosConfig();
    r = fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    ASSERT_EQ(r.value(QStringLiteral("codigoDeRetorno")).toInt(), 6000);
    // entrada() gives the latest call, so this is the data of the second sale.
    dados = entrada(QStringLiteral("EnviarDadosVenda")).value(3);
    EXPECT_FALSE(dados.contains(QStringLiteral("Cod. CEST")));
}

TEST_F(SatMotor, PrimeiraVendaAposInicializarBuscaONumeroDeSerie)
{
    // The first sale makes two status queries, one of them to learn the serial number; the second
    // sale makes one, for a total of 3. Inicializar() empties the serial number, so the next sale
    // makes two again and the total is 5.
    fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    EXPECT_EQ(chamadas(QStringLiteral("ConsultarStatusOperacional")), 3);
    fiscal::untConstSAT::Inicializar();
    EXPECT_TRUE(fiscal::constSAT().NUM_SERIE_EQUIP.isEmpty());
    fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    EXPECT_EQ(chamadas(QStringLiteral("ConsultarStatusOperacional")), 5);
}

TEST_F(SatMotor, SegundoComandoEnquantoUmAguardaRecebeSatOcupado)
{
    // Knowing the serial number leaves a single status query, so the session seen in the journal
    // is without doubt the one being waited for.
    fiscal::constSAT().NUM_SERIE_EQUIP = QStringLiteral("900004019");
    QJsonObject segunda;
    bool feito = false;
    // The hook runs while the first command waits for the device and starts a second one from
    // inside that wait. It may run many times, and feito is set before the nested call so that it
    // cannot start a third.
    fiscal::ambienteSAT().aoAguardar = [&] {
        if (feito)
            return;
        feito = true;
        segunda = fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    };
    const QJsonObject primeira = fiscal::TNotaFiscal::Transmitir(fiscal::Enum_Operacao::opAutorizar, pedido());
    // The hook refers to local variables of this test, so it is removed as soon as the first
    // command is over.
    fiscal::ambienteSAT().aoAguardar = {};
    // The nested command was turned away before reaching the library, so the last status query in
    // the journal belongs to the first command; its session must be the one named in the message.
    const int sessao = entrada(QStringLiteral("ConsultarStatusOperacional")).value(1).toInt();
    EXPECT_EQ(segunda.value(QStringLiteral("mensagem")).toString(),
              QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(sessao));
    EXPECT_TRUE(segunda.value(QStringLiteral("codigoDeRetorno")).isNull());
    EXPECT_EQ(primeira.value(QStringLiteral("codigoDeRetorno")).toInt(), 6000);
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
}

TEST_F(Sat, ConfiguracaoCriaPastasEAvisaSemArquivo)
{
    for (const char *p : {"/CFeVenda", "/CFeCanc", "/Log/SAT", "/Log/LogDazu"})
        EXPECT_TRUE(QDir(pasta.caminho() + QLatin1String(p)).exists()) << p;
    EXPECT_TRUE(fiscal::constSAT().PATH_CFE_VENDA.endsWith(QLatin1Char('/')));
    EXPECT_EQ(fiscal::constSAT().CODIGO_ATIVACAO_SAT, QString::fromLatin1(kAtivacao));
    // With the configuration file gone, reading it again must warn once and leave the constants
    // already loaded as they are, the activation code among them.
    QFile::remove(settings_print::ArquivoConfiguracaoChaves());
    dialogos.clear();
    fiscal::untConstSAT::lerDadosConfig();
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Arquivo de configuração não encontrado!"));
    EXPECT_EQ(fiscal::constSAT().CODIGO_ATIVACAO_SAT, QString::fromLatin1(kAtivacao));
}

// ---- Cancellation ------------------------------------------------------------------------------------

class SatCancelamento : public Sat {
protected:
    // Issues the sale that the tests then cancel and keeps its key. It returns a value, so it
    // cannot use the fatal ASSERT checks, which need a void function. The printed list is emptied
    // so that what is counted afterwards is the cancellation's extract.
    int autorizada()
    {
        const int id = empresa->grava(vendaPadrao());
        const ResultadoFiscal r = autoriza(id);
        EXPECT_TRUE(r.ehAutorizado()) << r.mensagem.toStdString();
        chave = r.chave;
        impressora.impressoes.clear();
        return id;
    }
    // The generator is passed in so that the caller can still read its message, code and key after
    // the call.
    bool cancela(int id, fiscal::GerarCFe &g) { return g.Cancelar(id, empresa->empresa(), false); }
    QString chave;
};

TEST_F(SatCancelamento, CancelaAUltimaVenda)
{
    const int id = autorizada();
    fiscal::GerarCFe g(testsupport::db());
    ASSERT_TRUE(cancela(id, g)) << g.mensagem.toStdString();
    const core::Result v = venda(id);
    // A cancellation has a key of its own, stored in ven_034, while ven_038 keeps the key of the
    // sale. The file, in turn, is named after the sale's key with the prefix CANC_.
    const QString canc = v.field(0, QStringLiteral("ven_034")).asString();
    ASSERT_EQ(canc.size(), 44);
    EXPECT_EQ(canc, g.chave);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), chave);
    const QString mes = core::agora().toString(QStringLiteral("yyyy/MM/"));
    EXPECT_TRUE(QFile::exists(pasta.caminho() + QStringLiteral("/CFeCanc/") + mes + QStringLiteral("CANC_CFe") + chave + QStringLiteral(".xml")));
    EXPECT_EQ(impressora.impressoes.size(), 1);
    const QStringList env = entrada(QStringLiteral("CancelarUltimaVenda"));
    EXPECT_EQ(env.value(3), QStringLiteral("CFe") + chave);
    // The session column now holds the cancellation's session, having replaced that of the sale.
    EXPECT_EQ(v.field(0, QStringLiteral("ven_033")).asString(), env.value(1));
}

TEST_F(SatCancelamento, CancelamentoRecusadoNaoGravaNemImprime)
{
    const int id = autorizada();
    const struct {
        QByteArray resposta;
        int codigo;
        const char *mensagem;
    } casos[] = {
        {"{S}|07007|1999|CF-e-SAT informado não corresponde ao último emitido.|||", 7007,
         "CF-e-SAT informado não corresponde ao último emitido."},
        {"{S}|07002|Cupom inválido||", 7002, "Cupom inválido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta.toStdString());
        // Authorising the sale has already given the engine its serial number, so one status query
        // precedes the cancellation and the refusal is the second answer consumed.
        fake.pushAnswer(status(QDate::currentDate()));
        fake.pushAnswer(c.resposta);
        // A new generator for each case, so that neither code nor message can be left over from
        // the previous one.
        fiscal::GerarCFe g(testsupport::db());
        EXPECT_FALSE(cancela(id, g));
        EXPECT_EQ(g.codigoRet, c.codigo);
        EXPECT_EQ(g.mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_034")).isNull());
        EXPECT_TRUE(impressora.impressoes.isEmpty());
        EXPECT_TRUE(QDir(pasta.caminho() + QStringLiteral("/CFeCanc/")).entryList({QStringLiteral("CANC_*")}, QDir::Files).isEmpty());
    }
}

TEST_F(SatCancelamento, CanceladaNoMesSeguinteAchaOArquivoDoMesDaVenda)
{
    const int id = autorizada();
    const QDate hoje = core::agora().date();
    // Going back to day 1 before adding the month gives a plain next month from any day: 31
    // January leads to 1 February.
    const QDate seguinte = QDate(hoje.year(), hoje.month(), 1).addMonths(1);
    core::setRelogio([seguinte] { return QDateTime(seguinte, QTime(8, 0)); });
    // The fake would answer with today's date and the engine, now in the following month, would
    // refuse the difference. This status agrees with the moved clock.
    fake.pushAnswer(status(seguinte));
    fiscal::GerarCFe g(testsupport::db());
    ASSERT_TRUE(cancela(id, g)) << g.mensagem.toStdString();
    // The extract needs the sale's XML, which lies in the folder of the month of the sale. One
    // print and no warning show that it was found there, while the cancellation's file goes to the
    // new month.
    EXPECT_EQ(impressora.impressoes.size(), 1);
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(pasta.caminho() + QStringLiteral("/CFeCanc/") + seguinte.toString(QStringLiteral("yyyy/MM/")) +
                              QStringLiteral("CANC_CFe") + chave + QStringLiteral(".xml")));
    EXPECT_FALSE(venda(id).field(0, QStringLiteral("ven_034")).isNull());
}

TEST_F(SatCancelamento, SemOArquivoDaVendaOCancelamentoAceitoEGravado)
{
    const int id = autorizada();
    // The files sit in year and month subfolders, so the search has to go down into them.
    QDirIterator it(pasta.caminho() + QStringLiteral("/CFeVenda"), {QStringLiteral("CFe*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
    fiscal::GerarCFe g(testsupport::db());
    // The device accepted the cancellation, so it is recorded in any case. The missing sale file
    // costs the extract alone, and a single warning says so.
    ASSERT_TRUE(cancela(id, g)) << g.mensagem.toStdString();
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_034")).asString(), g.chave);
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("extrato não foi impresso")));
}

// ---- The shared queue ----------------------------------------------------------------------------------

class SatFila : public Sat {
protected:
    testsupport::DadosEmpresa dadosEmpresa() override { return Sat::dadosEmpresa(); }
    // Queues a sale the way a terminal asks for it. The row carries the sale number but no
    // company, so the company has to be worked out when the job is served. Returns the job's id
    // for job().
    int enfileira(int id)
    {
        return testsupport::db()
            .exec(QStringLiteral("insert into sat_monitor (comando, executado, codvenda, datahora) values ('ENVIASAT', 'N', :v, now()) "
                                 "returning id"),
                  core::Params{{QStringLiteral("v"), id}})
            .field(0, 0)
            .asInt();
    }
    // Columns are read by position: 0 done flag, 1 answer text, 2 terminal, 3 session.
    core::Result job(int j)
    {
        return testsupport::db().exec(QStringLiteral("select executado, resposta, terminal, sessao from sat_monitor where id = :j"),
                                      core::Params{{QStringLiteral("j"), j}});
    }
    void SetUp() override
    {
        Sat::SetUp();
        // Earlier jobs of this program are done.
        testsupport::db().exec(QStringLiteral("update sat_monitor set executado = 'S'"));
        // Makes this terminal the monitor PC, and the next line confirms that the rule sees it so.
        // The older jobs were closed first because a pass would serve them too and upset the
        // expected counts.
        ch::EDITMONITORPC.gravar(core::NomeDoTerminal());
        ASSERT_TRUE(core::EhPCMonitorSAT(ch::EDITMONITORPC.ler(), core::NomeDoTerminal()));
    }
};

TEST_F(SatFila, VendaDeOutraEmpresaEEmitidaComoDelaERespondeAFila)
{
    // A second company with its own product, payment form and sale, while the fixture's company
    // remains the one of the test. The sale must be issued under company 2 and its job answered.
    VendaFechada empresa2(testsupport::db(), 2, dadosEmpresa());
    testsupport::ProdutoFiscal pf;
    pf.cst = 0;
    pf.icms = C("18");
    const int prod = empresa2.produto(pf);
    VendaFechada::Venda v;
    v.itens = {{prod, C("1"), C("25.00")}};
    v.pagamentos = {{empresa2.formaDinheiro(), C("25.00")}};
    const int id = empresa2.grava(v);
    const int j = enfileira(id);
    const core::ResultadoFilaSAT r = core::ProcessaFilaSAT(testsupport::db(), emissor);
    EXPECT_EQ(r.emitidos, 1);
    const core::Result jr = job(j);
    EXPECT_EQ(jr.field(0, 0).asString(), QStringLiteral("S"));
    const core::Result vr = testsupport::db().exec(QStringLiteral("select ven_038, tipofiscal from venda where ven_001 = :v and emp_001 = 2"),
                                                   core::Params{{QStringLiteral("v"), id}});
    const QString chave = vr.field(0, 0).asString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(jr.field(0, 1).asString(), QStringLiteral("Emitido com sucesso: ") + chave);
    // The terminal column takes the serial number of the device that issued, and the session
    // column the session of the sending call.
    EXPECT_EQ(jr.field(0, 2).asString(), QStringLiteral("900004019"));
    EXPECT_EQ(jr.field(0, 3).asString(), entrada(QStringLiteral("EnviarDadosVenda")).value(1));
    EXPECT_TRUE(entrada(QStringLiteral("EnviarDadosVenda")).value(3).contains(QStringLiteral("<vMP>25.00</vMP>")));
}

TEST_F(SatFila, FilaEsperaEnquantoOSatAtendeOutraVenda)
{
    const int id = empresa->grava(vendaPadrao());
    const int j = enfileira(id);
    core::ResultadoFilaSAT durante;
    bool feito = false;
    // Runs a pass of the queue from inside the wait of another sale. The pass must count nothing
    // and leave the job at 'N': a busy device is no reason to mark the job as failed.
    fiscal::ambienteSAT().aoAguardar = [&] {
        if (feito)
            return;
        feito = true;
        durante = core::ProcessaFilaSAT(testsupport::db(), emissor);
    };
    ASSERT_TRUE(autoriza(empresa->grava(vendaPadrao())).ehAutorizado());
    fiscal::ambienteSAT().aoAguardar = {};
    EXPECT_TRUE(feito);
    EXPECT_EQ(durante.emitidos + durante.falhas + durante.aguardando, 0);
    EXPECT_EQ(job(j).field(0, 0).asString(), QStringLiteral("N"));
    // Afterwards the queue is served.
    EXPECT_EQ(core::ProcessaFilaSAT(testsupport::db(), emissor).emitidos, 1);
    EXPECT_FALSE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
}

TEST_F(SatFila, RecusaDeixaCodigoEMensagemNaResposta)
{
    // Leaves one status query per sale, so that the refusal queued second meets the sending of the
    // sale.
    fiscal::constSAT().NUM_SERIE_EQUIP = QStringLiteral("900004019");
    const int id = empresa->grava(vendaPadrao());
    const int j = enfileira(id);
    fake.pushAnswer(status(QDate::currentDate()));
    fake.pushAnswer("{S}|06010|1999|Erro de validação do conteúdo.|||");
    const core::ResultadoFilaSAT r = core::ProcessaFilaSAT(testsupport::db(), emissor);
    EXPECT_EQ(r.falhas, 1);
    const core::Result jr = job(j);
    // A refusal also closes the job. Its answer gives the code without the leading zero, 6010,
    // followed by the device's message.
    EXPECT_EQ(jr.field(0, 0).asString(), QStringLiteral("S"));
    EXPECT_EQ(jr.field(0, 1).asString(), QStringLiteral("Código erro SAT: 6010 - Erro de validação do conteúdo."));
}

TEST_F(SatFila, VendaQueJaTemChaveNaoVaiDeNovoAoSat)
{
    const int id = empresa->grava(vendaPadrao());
    // Issued directly first, so the job finds a sale that already has its key. It counts as issued
    // and gets the same success text with the existing key, while the device has still been sent
    // one sale.
    ASSERT_TRUE(autoriza(id).ehAutorizado());
    const QString chave = venda(id).field(0, QStringLiteral("ven_038")).asString();
    const int j = enfileira(id);
    const core::ResultadoFilaSAT r = core::ProcessaFilaSAT(testsupport::db(), emissor);
    EXPECT_EQ(r.emitidos, 1);
    const core::Result jr = job(j);
    EXPECT_EQ(jr.field(0, 0).asString(), QStringLiteral("S"));
    EXPECT_EQ(jr.field(0, 1).asString(), QStringLiteral("Emitido com sucesso: ") + chave);
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
}

// ---- A lost answer ------------------------------------------------------------------------------------

TEST_F(Sat, RespostaPerdidaEResolvidaPelaUltimaSessaoFiscal)
{
    // The device authorises the sale and its answer never arrives.
    fiscal::ambienteSAT().enviarDadosVenda = [](sat::TDAZuSAT &componente, const QByteArray &dados) -> QByteArray {
        void *h = dlopen(FAKESAT_PATH, RTLD_NOW);
        auto enviar = reinterpret_cast<char *(*)(int, const char *, const char *)>(dlsym(h, "EnviarDadosVenda"));
        // The fake stores the coupon under this session, and its answer is thrown away. To the
        // engine the exception looks like a timeout, which does not tell whether the sale was
        // authorised.
        enviar(componente.numeroSessao(), kAtivacao, dados.constData());
        dlclose(h);
        throw std::runtime_error("Tempo de espera da resposta do SAT esgotado.");
    };
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    // Pending is neither success nor refusal: no key is written, and 'P' on the closing row keeps
    // the sale marked until the device has been asked.
    ASSERT_TRUE(r.ehPendente()) << r.mensagem.toStdString();
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
    EXPECT_EQ(venda(id).field(0, QStringLiteral("situacao_fiscal")).asString(), QStringLiteral("P"));
    fiscal::ambienteSAT().enviarDadosVenda = {};

    // The key returned with the pending result is handed back to find out what became of the sale.
    // The coupon is read from the device's last fiscal session, and the original sending session
    // is recorded on the sale.
    const ResultadoFiscal resolvido = emissor.ResolvePendente(testsupport::db(), id, empresa->empresa(), r.chave);
    ASSERT_TRUE(resolvido.ehAutorizado()) << resolvido.mensagem.toStdString();
    const core::Result v = venda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), resolvido.chave);
    EXPECT_EQ(v.field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("SAT"));
    EXPECT_EQ(v.field(0, QStringLiteral("ven_033")).asString(), entrada(QStringLiteral("EnviarDadosVenda")).value(1));
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
    EXPECT_EQ(chamadas(QStringLiteral("ConsultarUltimaSessaoFiscal")), 1);
    EXPECT_EQ(impressora.impressoes.size(), 1);

    // Issuing again finds the coupon on the sale and never sends a second one.
    EXPECT_EQ(autoriza(id).situacao, ResultadoFiscal::Recusado);
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
}

TEST_F(Sat, RespostaPerdidaSemCupomNoSatNaoEAutorizada)
{
    fake.pushAnswer(status(QDate::currentDate()));
    fiscal::constSAT().NUM_SERIE_EQUIP = QStringLiteral("900004019");
    // Here the fake gives no answer to the sending and holds no coupon for it. The first result is
    // the same as with a lost answer, pending; asking the device then ends in a refusal and the
    // sale remains without a key.
    fake.pushAnswer("{NULL}");
    const int id = empresa->grava(vendaPadrao());
    const ResultadoFiscal r = autoriza(id);
    ASSERT_TRUE(r.ehPendente()) << r.mensagem.toStdString();
    const ResultadoFiscal resolvido = emissor.ResolvePendente(testsupport::db(), id, empresa->empresa(), r.chave);
    EXPECT_EQ(resolvido.situacao, ResultadoFiscal::Recusado);
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
}

// ---- The CF-e on its way back to the sale ------------------------------------------------------------

// The device's answer to the sale handed back once `depois` ran (the fault between the device and the write-back).
void depoisDoSat(std::function<void()> depois)
{
    // depois is captured by value, because the hook is called after this function has returned. It
    // runs when the device has already issued but the engine has not yet seen the answer, and it
    // stays in place for later sales of the same test.
    fiscal::ambienteSAT().enviarDadosVenda = [depois](sat::TDAZuSAT &componente, const QByteArray &dados) -> QByteArray {
        void *h = dlopen(FAKESAT_PATH, RTLD_NOW);
        auto enviar = reinterpret_cast<char *(*)(int, const char *, const char *)>(dlsym(h, "EnviarDadosVenda"));
        const QByteArray resposta(enviar(componente.numeroSessao(), kAtivacao, dados.constData()));
        dlclose(h);
        depois();
        return resposta;
    };
}

// This test's own session of the shared connection ended, from a session of its own.
std::function<void()> encerraConexaoDoTeste()
{
    // The session's pid is taken now and not when the fault is produced, so the one ended is the
    // session in use at this point. A separate connection does it, since the shared one is the
    // victim.
    const int pid = testsupport::pidDe(testsupport::db());
    return [pid] {
        auto admin = testsupport::TestDatabase::instance().connect();
        testsupport::encerraSessao(*admin, pid);
    };
}

// A sale the database refuses its key (ven_038) or its cancellation key (ven_034) while it lives.
class VendaRecusaColuna {
public:
    // The trigger fires for updates that name the given column, so other columns of the sale can
    // still be written. That is why a pending key can be stored while ven_038 is refused. The
    // exception makes the whole update fail, including the columns that travel with the refused
    // one.
    explicit VendaRecusaColuna(const char *coluna)
    {
        testsupport::db().execRaw(QStringLiteral("create or replace function tg_recusa_cfe() returns trigger as $$ begin "
                                                 "raise exception 'venda indisponivel'; end; $$ language plpgsql; "
                                                 "create trigger tg_recusa_cfe before update of %1 on venda for each row "
                                                 "execute function tg_recusa_cfe()")
                                      .arg(QLatin1String(coluna)));
    }
    // The trigger lives in the shared database. Dropping it here covers a test that leaves early
    // on a fatal check; otherwise the sales of later tests would be refused too.
    ~VendaRecusaColuna() { libera(); }
    void libera()
    {
        // Can be called by the test and again by the destructor: the flag makes the second call do
        // nothing, since dropping a trigger that is gone would be an error.
        if (m_ativa)
            testsupport::db().execRaw(QStringLiteral("drop trigger tg_recusa_cfe on venda; drop function tg_recusa_cfe()"));
        m_ativa = false;
    }

private:
    bool m_ativa = true;
};

// The key of the CF-e the device issued in the session the last sale went in.
QString chaveDaSessao(const QByteArray &resposta)
{
    const QList<QByteArray> campos = resposta.split('|');
    // Accepts only a successful sale answer that reaches field 6, the base64 document. Anything
    // else gives an empty key, and callers check for 44 characters before comparing.
    if (campos.size() < 7 || campos[1] != "06000")
        return {};
    const QByteArray xml = QByteArray::fromBase64(campos[6]);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Id=\"CFe(\\d{44})\"")).match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Ties the cash register row inserted in SetUp to the closing data that refers to it.
constexpr int CAIXA_SAT = 77;

// A table sale closed through the closing rule with the SAT route: one pizza of 40.00 paid in cash.
class SatFechamento : public Sat {
protected:
    // Inserts the rows a closing depends on, then an open sale with one item. Unlike
    // vendaPadrao(), which is saved as already closed, this sale is closed by the rule under test.
    void SetUp() override
    {
        Sat::SetUp();
        testsupport::db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) "
                                              "values (:c, :e, 1, 4, 0) on conflict do nothing"),
                               core::Params{{QStringLiteral("c"), CAIXA_SAT}, {QStringLiteral("e"), empresa->empresa()}});
        testsupport::db().exec(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) "
                                              "values (0, :e, 'GERAL', 4), (1, :e, 'ALMOXARIFADO', 4) on conflict do nothing"),
                               core::Params{{QStringLiteral("e"), empresa->empresa()}});
        const core::Params e{{QStringLiteral("e"), empresa->empresa()}};
        // The next sale number of this company; coalesce makes it 1 for a company with no sales.
        id = testsupport::db().exec(QStringLiteral("select coalesce(max(ven_001), 0) + 1 from venda where emp_001 = :e"), e).field(0, 0).asInt();
        core::Params p = e;
        p << qMakePair(QStringLiteral("v"), QVariant(id)) << qMakePair(QStringLiteral("m"), QVariant(p1));
        testsupport::db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_009, dat_001_1) "
                                              "values (:v, :v, :e, 'M', 8, 0, 40, localtimestamp)"),
                               p);
        testsupport::db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                              "values (:e, :v, 1, :m, 1, 40, 40, 4)"),
                               p);
    }

    // With `servico` as the closing's surcharge, paid in full.
    tables::ResultadoFechamento fecha(Currency servico = Currency())
    {
        // With the default the total is 40.00; with C("4.00") it is 44.00, and the single cash
        // payment always equals the total. The change line is found by the same function the
        // closing rule offers, and the SAT route is what makes the closing issue a CF-e.
        tables::DadosFechamento d;
        d.id_venda = id;
        d.id_empresa = empresa->empresa();
        d.nro_venda = id;
        d.id_caixa = CAIXA_SAT;
        d.valor = C("40.00") + servico;
        d.valor_acrescimos = servico;
        tables::LinhaPagamento l;
        l.id_formapgto = empresa->formaDinheiro();
        l.valor = d.valor;
        l.dinheiro = true;
        d.pagamentos << l;
        d.linha_troco = tables::verificaPagamento(d.pagamentos, d.valor, Currency(), false).linha_troco;
        d.rota = core::rota::SAT;
        return tables::FechaVenda(testsupport::db(), sessao(), emissor, dialogos, d);
    }

    core::Sessao sessao() const { return core::Sessao{empresa->empresa(), 1}; }

    // Key, pending key, status, and the closing row's mark.
    QString estado()
    {
        // Puts five values into one text so that a single comparison shows a half-written sale.
        // Completed it reads key, nothing pending, 1, A, key; left pending it reads no key,
        // pending key, 8, P, pending key. Nulls of the text columns become empty, as one null
        // would turn the whole text into null.
        return testsupport::db()
            .exec(QStringLiteral("select coalesce(v.ven_038, '') || '|' || coalesce(v.nfce_chave_pendente, '') || '|' || v.sit_001 || '|' || "
                                 "coalesce(e.situacao_fiscal, '') || '|' || coalesce(e.chave_fiscal, '') from venda v "
                                 "join encerravenda e on e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001 "
                                 "where v.ven_001 = :v and v.emp_001 = :e"),
                  core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}})
            .field(0, 0)
            .asString();
    }

    int sessaoEnviada() const { return entrada(QStringLiteral("EnviarDadosVenda")).value(1).toInt(); }

    int id = 0;
};

TEST_F(SatFechamento, LostConnectionBetweenTheDeviceAndTheWriteBackStillPutsTheCFeOnTheSale)
{
    // A different pid afterwards proves that the shared connection was really lost and replaced;
    // without it the test could pass with the fault never having happened.
    const int pid = testsupport::pidDe(testsupport::db());
    depoisDoSat(encerraConexaoDoTeste());
    const tables::ResultadoFechamento r = fecha();
    EXPECT_NE(testsupport::pidDe(testsupport::db()), pid);
    EXPECT_EQ(r.desfecho, tables::DesfechoFechamento::Fechado);
    EXPECT_TRUE(dialogos.texts().isEmpty()) << dialogos.texts().join(QLatin1Char('\n')).toStdString();
    // One sending is the heart of it: the answer is written over the new connection, and the sale
    // is not issued a second time to make up for the lost one.
    ASSERT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
    const QString chave = chaveDaSessao(respostaDaSessao(sessaoEnviada()));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(estado(), chave + QStringLiteral("||1|A|") + chave);
    EXPECT_EQ(venda(id).field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("SAT"));
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_033")).asString(), QString::number(sessaoEnviada()));
    EXPECT_EQ(impressora.impressoes.size(), 1);
}

TEST_F(SatFechamento, CFeTheSaleRefusesLeavesTheClosingPendingUntilTheNextOpeningWritesIt)
{
    VendaRecusaColuna recusa("ven_038");
    const tables::ResultadoFechamento r = fecha();
    // Released before the state is checked and before the recovery, which has to be able to write
    // the key.
    recusa.libera();
    EXPECT_EQ(r.desfecho, tables::DesfechoFechamento::Pendente);
    ASSERT_EQ(dialogos.shown().size(), 1) << dialogos.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogos.shown().first().text, tables::textoFechamentoPendente());
    EXPECT_TRUE(dialogos.shown().first().details.contains(QStringLiteral("venda indisponivel")))
        << dialogos.shown().first().details.toStdString();
    // Nothing reports it done: the sale is still open, holds only the session it went in, and no extract was printed.
    const int sessao = sessaoEnviada();
    // The pending key is built from the session number, so the sale remembers which session of the
    // device to ask about.
    const QString pendente = fiscal::chavePendenteSAT(sessao);
    EXPECT_EQ(estado(), QStringLiteral("|") + pendente + QStringLiteral("|8|P|") + pendente);
    EXPECT_TRUE(impressora.impressoes.isEmpty());

    // Another sale issued meanwhile: the device's last session is not this one, so its own session is asked for.
    ASSERT_TRUE(autoriza(empresa->grava(vendaPadrao())).ehAutorizado());
    dialogos.clear();
    EXPECT_EQ(tables::recuperaFechamento(testsupport::db(), this->sessao(), emissor, dialogos, empresa->empresa(), id, false),
              tables::Recuperacao::Concluida);
    EXPECT_EQ(dialogos.texts(), QStringList{tables::textoFechamentoConcluido()});
    const QString chave = chaveDaSessao(respostaDaSessao(sessao));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(estado(), chave + QStringLiteral("||1|A|") + chave);
    // Two sendings and two extracts in all: one of each belongs to the other sale issued in
    // between. The recovery itself sends nothing and prints the extract that was held back.
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 2);
    EXPECT_EQ(entrada(QStringLiteral("ConsultarNumeroSessao")).value(3), QString::number(sessao));
    EXPECT_EQ(impressora.impressoes.size(), 2);
    // One stock movement for the one item: the closing took the goods out of stock once, although
    // it was finished in two steps.
    EXPECT_EQ(testsupport::db()
                  .exec(QStringLiteral("select count(*) from movimentoestoque where id_venda = :v"), core::Params{{QStringLiteral("v"), id}})
                  .field(0, 0)
                  .asInt(),
              1);
    // Opening it again settles nothing more.
    EXPECT_EQ(tables::recuperaFechamento(testsupport::db(), this->sessao(), emissor, dialogos, empresa->empresa(), id, false),
              tables::Recuperacao::Nenhuma);
}

TEST_F(SatFechamento, CFeOfAClosingWithAServiceChargeLeftPendingIsWrittenNotIssuedAgain)
{
    // The sale row holds the items' 40.00 until the closing ends; the CF-e carries the 10% charge on top.
    VendaRecusaColuna recusa("ven_038");
    // Items of 40.00 plus a charge of 4.00 give a CF-e of 44.00, while the row of the sale still
    // says 40.00. The recovery has to recognise the document as this sale's in spite of that
    // difference.
    EXPECT_EQ(fecha(C("4.00")).desfecho, tables::DesfechoFechamento::Pendente);
    recusa.libera();
    const int sessao = sessaoEnviada();
    const QString chave = chaveDaSessao(respostaDaSessao(sessao));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(respostaDaSessao(sessao).contains("|44.00|")) << respostaDaSessao(sessao).left(300).toStdString();

    dialogos.clear();
    EXPECT_EQ(tables::recuperaFechamento(testsupport::db(), this->sessao(), emissor, dialogos, empresa->empresa(), id, false),
              tables::Recuperacao::Concluida);
    EXPECT_EQ(dialogos.texts(), QStringList{tables::textoFechamentoConcluido()});
    EXPECT_EQ(estado(), chave + QStringLiteral("||1|A|") + chave);
    // The sale's total becomes 44.00 when the closing is completed, and the single sending shows
    // that the existing CF-e was used.
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_009")).asCurrency(), C("44.00"));
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
}

TEST_F(SatFila, QueuedJobWhoseAnswerMeetsALostConnectionIsWrittenOnAFreshOne)
{
    const int id = empresa->grava(vendaPadrao());
    const int j = enfileira(id);
    // The connection is lost during a queue pass, so both the sale and the job's row have to be
    // written over the new one.
    depoisDoSat(encerraConexaoDoTeste());
    const core::ResultadoFilaSAT r = core::ProcessaFilaSAT(testsupport::db(), emissor);
    EXPECT_EQ(r.emitidos, 1);
    EXPECT_TRUE(dialogos.texts().isEmpty()) << dialogos.texts().join(QLatin1Char('\n')).toStdString();
    const QString chave = venda(id).field(0, QStringLiteral("ven_038")).asString();
    ASSERT_EQ(chave.size(), 44);
    // Compares the key on the sale with that of the document the device kept for the sending
    // session, which shows that it is the same CF-e and not a second one.
    EXPECT_EQ(chave, chaveDaSessao(respostaDaSessao(entrada(QStringLiteral("EnviarDadosVenda")).value(1).toInt())));
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).isNull());
    const core::Result jr = job(j);
    EXPECT_EQ(jr.field(0, 0).asString(), QStringLiteral("S"));
    EXPECT_EQ(jr.field(0, 1).asString(), QStringLiteral("Emitido com sucesso: ") + chave);
}

TEST_F(SatFila, QueuedCFeTheSaleRefusesWaitsInTheQueueUntilItsNextPassWritesIt)
{
    const int id = empresa->grava(vendaPadrao());
    const int j = enfileira(id);
    VendaRecusaColuna recusa("ven_038");
    const core::ResultadoFilaSAT r = core::ProcessaFilaSAT(testsupport::db(), emissor);
    recusa.libera();
    EXPECT_EQ(r.emitidos, 0);
    // Neither issued nor failed: the job stays at 'N', the sale holds the pending key of its
    // session, and nothing is printed. Closing the job here would leave the coupon without anyone
    // to write it.
    EXPECT_EQ(r.aguardando, 1);
    const int sessao = entrada(QStringLiteral("EnviarDadosVenda")).value(1).toInt();
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_038")).isNull());
    EXPECT_EQ(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).asString(), fiscal::chavePendenteSAT(sessao));
    EXPECT_EQ(job(j).field(0, 0).asString(), QStringLiteral("N"));
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    // A sales screen opening elsewhere leaves it to the queue.
    EXPECT_EQ(tables::recuperaDocumentosNaoGravados(testsupport::db(), core::Sessao{empresa->empresa(), 1}, emissor, dialogos,
                                                    empresa->empresa()),
              0);
    // The sweep returned 0 and did not even ask the device about the session, so it cannot compete
    // with the queue for the same document.
    EXPECT_EQ(chamadas(QStringLiteral("ConsultarUltimaSessaoFiscal")) + chamadas(QStringLiteral("ConsultarNumeroSessao")), 0);

    // The second pass finds the pending key, asks for that session's document and completes sale
    // and job. The job records the original session, and there is still one sending.
    const core::ResultadoFilaSAT depois = core::ProcessaFilaSAT(testsupport::db(), emissor);
    EXPECT_EQ(depois.emitidos, 1);
    const QString chave = chaveDaSessao(respostaDaSessao(sessao));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_038")).asString(), chave);
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).isNull());
    const core::Result jr = job(j);
    EXPECT_EQ(jr.field(0, 0).asString(), QStringLiteral("S"));
    EXPECT_EQ(jr.field(0, 1).asString(), QStringLiteral("Emitido com sucesso: ") + chave);
    EXPECT_EQ(jr.field(0, 3).asString(), QString::number(sessao));
    EXPECT_EQ(chamadas(QStringLiteral("EnviarDadosVenda")), 1);
    EXPECT_EQ(impressora.impressoes.size(), 1);
}

TEST_F(SatCancelamento, AcceptedCancellationTheSaleRefusesIsWrittenByTheNextCancellation)
{
    const int id = empresa->grava(vendaPadrao());
    ASSERT_TRUE(autoriza(id).ehAutorizado());
    // Refuses the cancellation key alone; the sale was authorised before this and already holds
    // its own key.
    VendaRecusaColuna recusa("ven_034");
    {
        fiscal::GerarCFe g(testsupport::db());
        // The device has accepted, so returning false would wrongly say that the sale still
        // stands, and true that the sale holds the cancellation. An exception whose text says it
        // was accepted is the expected way out.
        try {
            g.Cancelar(id, empresa->empresa(), false);
            ADD_FAILURE() << "a cancellation the sale does not hold was reported done";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("aceito pelo SAT"))) << e.what();
        }
    }
    recusa.libera();
    ASSERT_EQ(chamadas(QStringLiteral("CancelarUltimaVenda")), 1);
    const int sessao = entrada(QStringLiteral("CancelarUltimaVenda")).value(1).toInt();
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("ven_034")).isNull());
    // The pending mark of a cancellation is built by a different function from that of a sale,
    // which lets the recovery of closings tell them apart and leave this one alone.
    EXPECT_EQ(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).asString(), fiscal::chaveCancelamentoPendenteSAT(sessao));
    // Not a closing's document: the sweep of the sales screens leaves it alone.
    EXPECT_EQ(tables::recuperaDocumentosNaoGravados(testsupport::db(), core::Sessao{empresa->empresa(), 1}, emissor, dialogos,
                                                    empresa->empresa()),
              0);

    // Calling the same operation again is the way to finish: it finds the pending session, takes
    // the accepted cancellation from the device and writes it. The count of 1 shows that no second
    // cancellation was sent, and ven_033 receives the first one's session.
    fiscal::GerarCFe g(testsupport::db());
    EXPECT_TRUE(g.Cancelar(id, empresa->empresa(), false)) << g.mensagem.toStdString();
    EXPECT_EQ(chamadas(QStringLiteral("CancelarUltimaVenda")), 1);
    const QString canc = venda(id).field(0, QStringLiteral("ven_034")).asString();
    EXPECT_EQ(canc.size(), 44);
    EXPECT_EQ(canc, g.chave);
    EXPECT_EQ(venda(id).field(0, QStringLiteral("ven_033")).asString(), QString::number(sessao));
    EXPECT_TRUE(venda(id).field(0, QStringLiteral("nfce_chave_pendente")).isNull());
}

} // namespace
