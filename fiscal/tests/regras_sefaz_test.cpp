// Sales closed through the table closing (tables::FechaVenda) and the checkout's closing, issued against the fake
// authority (which refuses what breaks its validation rules) and the fake SAT device: every NFC-e holds the rules
// 528, 531, 532, 610 and 629, its payments pay its total, its issue moment is the real one in the state's zone
// whatever the machine's zone; the CF-e of the same sale holds the same totals. The expected values are worked out
// here from each case, in whole cents and hundredths of a percent.
#include "ApoioNFCeEmitida.h"
#include "ApoioSAT.h"
#include "core/ServicosMenu.h"
#include "counter/uPDVFechamento.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/untConstSAT.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/FechamentoVenda.h"
#include "tables/RegrasFechamento.h"
#include "tables/uControleMesaFechamento.h"
#include "tables/uControleMesaRelatorios.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/RegrasNFe.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

using apoio_nfce::conteudo;
using apoio_nfce::ferramenta;
using core::Currency;
using testsupport::FakeSefaz;
using testsupport::LeituraNFe;
namespace ch = settings_print::chaves;

namespace {

// ---- The test's own arithmetic ----------------------------------------------------------------------------

// A decimal text as a whole number of `casas` decimals ("12.5" -> 1250 with 2).
qint64 escala(const QString &texto, int casas)
{
    // Reads the digits without floating point: "-1.5" with 2 decimals is split into 1 and 5,
    // padded to 150 and given its sign back, -150. Digits past the wanted decimals are cut, not
    // rounded, so "8.3333" gives 833. An empty text is 0, and the checks below count on that for
    // tags the document leaves out.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    // The sign is kept apart because a whole part of "-0" would lose it in the conversion.
    const bool negativo = t.startsWith(QLatin1Char('-'));
    const QStringList partes = (negativo ? t.mid(1) : t).split(QLatin1Char('.'));
    qint64 r = partes.value(0).toLongLong();
    QString fracao = partes.value(1);
    // Cut first and padded after, so that exactly `casas` digits are left for the loop.
    fracao = fracao.left(casas).leftJustified(casas, QLatin1Char('0'));
    for (QChar c : fracao)
        r = r * 10 + c.digitValue();
    return negativo ? -r : r;
}
qint64 centavos(const QString &t) { return escala(t, 2); }
qint64 centavos(const char *t) { return escala(QString::fromLatin1(t), 2); }
// A rate in hundredths of a percent ("33.33" -> 3333).
qint64 centesimos(const char *t) { return escala(QString::fromLatin1(t), 2); }

// n / d to the nearest whole number, an exact half to the even one (n >= 0).
qint64 divPar(qint64 n, qint64 d)
{
    // 8555 / 10 leaves 855 and a remainder of 5, an exact half; 855 is odd, so the result is 856.
    // For 25 / 10 the quotient 2 is even already and stays. Comparing twice the remainder with d
    // keeps the test in whole numbers.
    qint64 q = n / d;
    const qint64 r = n % d;
    if (2 * r > d || (2 * r == d && q % 2 != 0))
        ++q;
    return q;
}

// `taxa` (hundredths of a percent) of `base` cents, in cents; a positive value under a cent is a cent.
qint64 porcentagem(qint64 base, qint64 taxa)
{
    // 23.70 with 66.67 % is 2370 x 6667 = 15800790, which gives 1580 cents. 1.00 at 0.40 % is 100
    // x 40 = 4000, less than a cent, and gives 1. A product of zero stays zero.
    const qint64 exato = base * taxa; // cents x 10000
    if (exato > 0 && exato < 10000)
        return 1;
    return divPar(exato, 10000);
}

// The program's way of writing money: 9411 becomes "94,11" and 5 becomes "0,05". It is for amounts
// from zero up and puts no point between the thousands.
QString brl(qint64 c) { return QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')); }
// As std::string, GoogleTest prints the text readably when a comparison fails.
std::string texto(const QString &t) { return t.toStdString(); }

// ---- The cases -------------------------------------------------------------------------------------------

// The products: CST by the normal regime (CRT 3), CSOSN by Simples Nacional (CRT 1).
enum Produto { P00, P20, P40, P41, P60, PESADO, S101, S102, S500, S900, NPRODUTOS };
// The CST is used with the company of the normal regime and the CSOSN with the Simples Nacional
// one. The rate called icms is the ICMS rate for the former and, with CSOSN 101, the credit rate.
struct DadosProduto {
    const char *descricao;
    int cst, csosn;
    const char *icms, *reducao;
};
// The rows follow the order of the Produto enum, which indexes them. A new product needs its row
// at the same place, and one of the Simples Nacional company must come from S101 on, as SetUp
// picks the company by that limit.
const DadosProduto kProdutos[NPRODUTOS] = {
    {"PIZZA", 0, 102, "18", "0"},          {"REFRIGERANTE", 20, 102, "18", "33.33"}, {"SOBREMESA", 40, 102, "0", "0"},
    {"AGUA", 41, 102, "0", "0"},           {"CERVEJA", 60, 102, "0", "0"},           {"SALADA KG", 0, 102, "12", "0"},
    {"PRATO", 0, 101, "2.56", "0"},        {"SUCO", 0, 102, "0", "0"},               {"LATA", 0, 500, "0", "0"},
    {"PORCAO", 0, 900, "0", "0"}};

// The values index the four entries of Formas, so their number and that array's size go together.
enum Forma { DINHEIRO, DEBITO, CREDITO, PIX };

struct ItemCaso {
    Produto produto;
    // The total already includes the item's own discount and surcharge: 3 x 3.33 less 1.00 is
    // 8.99, and 3 x 10.00 plus an optional of 1.00 is 31.00. It is the figure the expected values
    // start from; quantity and unit value alone do not give it.
    const char *quantidade, *unitario, *total;
    const char *desconto = "0", *acrescimo = "0"; // the item's own (an optional's value in acrescimo)
    const char *reducaoItem = nullptr;            // the reduction stored on the sale item
};
struct PagamentoCaso {
    Forma forma;
    const char *valor;
};
// All amounts are texts, so that a case reads as it would be typed and is turned into cents in one
// place.
struct Caso {
    const char *nome;
    bool simples;
    std::vector<ItemCaso> itens;
    const char *desconto, *acrescimo; // the sale's
    bool taxaServico;                 // 10 % of the items
    std::vector<PagamentoCaso> pagamentos;
    // The sale is closed offline, with the document sent in a later step by the test.
    bool contingencia;
};

const std::vector<Caso> &casos()
{
    // Built at the first call and kept until the process ends, so the tests can hold references to
    // its cases.
    static const std::vector<Caso> c = {
        {"CST 00, 20, 40, 41 e 60", false,
         {{P00, "1", "25.00", "25.00"}, {P20, "1", "23.70", "23.70"}, {P40, "2", "10.00", "20.00"}, {P41, "1", "5.00", "5.00"},
          {P60, "1", "7.50", "7.50"}},
         "0", "0", false, {{DINHEIRO, "81.20"}}, false},
        {"12 por 100,00", false, {{P00, "12", "8.3333", "100.00"}}, "0", "0", false, {{DEBITO, "100.00"}}, false},
        {"um opcional de 1,00 numa linha de 3 x 10,00", false, {{P20, "3", "10.00", "31.00", "0", "1.00"}}, "0", "0", false,
         {{PIX, "31.00"}}, false},
        {"10 % de desconto no item de 3 x 3,33", false, {{P00, "3", "3.33", "8.99", "1.00"}}, "0", "0", false,
         {{DINHEIRO, "10.00"}}, false},
        {"pesados com três casas", false, {{PESADO, "0.375", "45.90", "17.21"}, {PESADO, "1.234", "39.90", "49.24"}}, "0", "0",
         false, {{DINHEIRO, "70.00"}}, false},
        {"desconto e acréscimo da venda, dinheiro com troco, débito e PIX", false,
         {{P00, "1", "10.00", "10.00"}, {P20, "2", "10.00", "20.00"}, {P40, "1", "30.30", "30.30"}}, "7.00", "2.00", false,
         {{DINHEIRO, "21.00"}, {DEBITO, "20.00"}, {PIX, "15.00"}}, false},
        {"taxa de serviço de 10 % sobre 85,55", false, {{P00, "1", "50.00", "50.00"}, {P20, "1", "35.55", "35.55"}}, "0", "0",
         true, {{DINHEIRO, "100.00"}}, false},
        {"redução gravada no item", false, {{P20, "1", "40.00", "40.00", "0", "0", "50"}}, "0", "0", false, {{CREDITO, "40.00"}},
         false},
        {"10 % de desconto da venda sobre CST 00, 20 e 40, um centavo a tirar do primeiro", false,
         {{P00, "1", "25.95", "25.95"}, {P20, "3", "6.15", "18.45"}, {P40, "1", "12.95", "12.95"}}, "5.74", "0", false,
         {{DINHEIRO, "51.61"}}, false},
        {"Simples Nacional: CSOSN 101, 102, 500 e 900", true,
         {{S101, "1", "29.70", "29.70"}, {S102, "1", "10.00", "10.00"}, {S500, "1", "5.00", "5.00"}, {S900, "1", "12.00", "12.00"}},
         "0", "0", false, {{DINHEIRO, "30.00"}, {PIX, "26.70"}}, false},
        {"emitida em contingência e enviada depois", false, {{P00, "2", "12.50", "25.00"}, {P20, "1", "23.70", "23.70"}}, "0", "0",
         false, {{DINHEIRO, "48.70"}}, true},
    };
    return c;
}

// What the case gives, worked out from it.
struct Esperado {
    qint64 produtos = 0, servico = 0, desconto = 0, acrescimo = 0, total = 0, troco = 0;
};
Esperado esperado(const Caso &c)
{
    Esperado e;
    for (const ItemCaso &i : c.itens)
        e.produtos += centavos(i.total);
    // Taken on the sum of the items and not item by item: 85.55 gives 8.555, which becomes 8.56.
    e.servico = c.taxaServico ? divPar(e.produtos, 10) : 0; // 10 %, rounded once
    qint64 d = centavos(c.desconto), a = centavos(c.acrescimo) + e.servico;
    // Discount and surcharge offset each other, so at most one of the two is left. A discount of
    // 7.00 and a surcharge of 2.00 on items of 60.30 leave a discount of 5.00 and a total of
    // 55.30.
    if (d > 0 && a > 0) {
        const qint64 menor = std::min(d, a);
        d -= menor;
        a -= menor;
    }
    e.desconto = d;
    e.acrescimo = a;
    e.total = e.produtos - d + a;
    qint64 pago = 0;
    for (const PagamentoCaso &p : c.pagamentos)
        pago += centavos(p.valor);
    // What was paid beyond the total: 21.00 + 20.00 + 15.00 against 55.30 gives 0.70. The cases of
    // the shared table pay at least their total, so it is not negative there.
    e.troco = pago - e.total;
    return e;
}

// Each item's share of `montante` cents by its value (value x amount / the items' sum, a half to the even cent),
// the cents the rounding leaves on the first item.
std::vector<qint64> rateio(const Caso &c, qint64 montante)
{
    std::vector<qint64> partes;
    qint64 soma = 0, rateado = 0;
    for (const ItemCaso &i : c.itens)
        soma += centavos(i.total);
    for (const ItemCaso &i : c.itens) {
        // 5.74 over 25.95, 18.45 and 12.95 gives 2.60, 1.85 and 1.30, which is 5.75. Items worth
        // nothing at all get a share of zero instead of a division by zero.
        partes.push_back(soma == 0 ? 0 : divPar(centavos(i.total) * montante, soma));
        rateado += partes.back();
    }
    if (!partes.empty())
        partes.front() += montante - rateado;
    return partes;
}

// Each item's base of its `grupo` ("PIS", "COFINS") in a document's text, in cents, in the items' order (-1 for a
// group without a base).
QList<qint64> basesDoGrupo(const QByteArray &x, const char *grupo)
{
    QList<qint64> r;
    const QByteArray abre = QByteArray("<") + grupo + '>', fecha = QByteArray("</") + grupo + '>';
    // The space after "det" matters: without it the search would also stop at the detPag tags of
    // the payments.
    for (qsizetype i = x.indexOf("<det "); i >= 0; i = x.indexOf("<det ", i + 1)) {
        const qsizetype ini = x.indexOf(abre, i);
        const QByteArray g = ini < 0 ? QByteArray() : x.mid(ini, x.indexOf(fecha, ini) - ini);
        const qsizetype b = g.indexOf("<vBC>");
        // The 5 is the length of the opening vBC tag; the number runs from there to the next angle
        // bracket.
        r << (b < 0 ? -1 : centavos(QString::fromLatin1(g.mid(b + 5, g.indexOf('<', b + 5) - b - 5))));
    }
    return r;
}

// The machine's zone for a while.
class FusoDaMaquina {
public:
    explicit FusoDaMaquina(const char *zona)
    {
        const char *antes = std::getenv("TZ");
        // An unset TZ and an empty one are different things, so it is remembered whether there was
        // one. The text is copied into a string because the pointer from getenv need not stay
        // valid once setenv runs.
        m_tinha = antes != nullptr;
        if (antes)
            m_antes = antes;
        setenv("TZ", zona, 1);
        // Changing the variable is not enough by itself; tzset makes the C library take the new
        // zone. Both act on the whole process, so the zone holds for all code that runs while this
        // object lives.
        tzset();
    }
    ~FusoDaMaquina()
    {
        // Puts back the former state, which may be having no TZ at all.
        if (m_tinha)
            setenv("TZ", m_antes.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_tinha = false;
    std::string m_antes;
};

// The issuer of the program with the route of the fiscal choice given by the test.
class EmissorComEscolha : public fiscal::EmissorNFCe {
public:
    // Answers at once with the route the test has set, where a person would be asked, so closings
    // can run unattended. The tests change `rota` between sales to have the same case issued as an
    // NFC-e or as a CF-e.
    std::optional<QString> escolheFiscal(QWidget *) override { return rota; }
    QString rota = core::rota::NFCE;
};

constexpr int CAIXA = 5;
constexpr int EMPRESA = 891, EMPRESA_SIMPLES = 892;

class RegrasSefaz : public testsupport::TesteLojaNFCe {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        // Grows from test to test within the process, beginning at 891, so the document numbering
        // of one test does not go on from that of another in the same database.
        static int serie = 890;
        abreLoja(testsupport::db(), ++serie, 11, EMPRESA);
        testsupport::DadosEmpresa simples;
        simples.regime = 1;
        // The second company differs from the shop's own by its tax regime. The cases marked
        // `simples` are sold by it.
        simplesNacional = std::make_unique<testsupport::VendaFechada>(testsupport::db(), EMPRESA_SIMPLES, simples);
        for (testsupport::VendaFechada *e : {empresa, simplesNacional.get()}) {
            // The company ids are the same in each test while the database is shared, so a row
            // left by an earlier test is accepted as it is.
            testsupport::db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) "
                                                  "values (:c, :e, 1, 4, 0) on conflict do nothing"),
                                   core::Params{{QStringLiteral("c"), CAIXA}, {QStringLiteral("e"), e->empresa()}});
            testsupport::db().exec(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) "
                                                  "values (0, :e, 'GERAL', 4), (1, :e, 'ALMOXARIFADO', 4) on conflict do nothing"),
                                   core::Params{{QStringLiteral("e"), e->empresa()}});
            // Index 0 is the company of the normal regime and 1 the Simples Nacional one. The
            // payment forms are kept by company, since each of them has ids of its own.
            Formas &f = formas[e == empresa ? 0 : 1];
            f[DINHEIRO] = e->formaDinheiro();
            f[CREDITO] = e->formaCartao();
            f[DEBITO] = e->forma(4, QStringLiteral("DEBITO"));
            f[PIX] = e->forma(17, QStringLiteral("PIX"));
        }
        for (int p = 0; p < NPRODUTOS; ++p) {
            const DadosProduto &d = kProdutos[p];
            testsupport::ProdutoFiscal f;
            f.descricao = QString::fromUtf8(d.descricao);
            f.cst = d.cst;
            f.csosn = d.csosn;
            f.icms = Currency::fromString(QString::fromLatin1(d.icms));
            f.redBc = Currency::fromString(QString::fromLatin1(d.reducao));
            // Relies on the order of the enum: the products from S101 on are created for the
            // Simples Nacional company, the ones before it for the shop.
            produtos[p] = (p >= S101 ? simplesNacional.get() : empresa)->produto(f);
        }
        // The user and the cash desk of the session are the same for all cases. The company is not
        // set here, because it depends on the case and is set right before each closing.
        core::RecProj().iUsuario = 1;
        core::RecProj().iIDCaixa = CAIXA;
        preparaSat();
    }
    void TearDown() override
    {
        // These globals hold hooks that refer to this fixture, so they are emptied before the base
        // class takes its part down.
        fiscal::ambienteSAT() = {};
        fiscal::constSAT() = {};
        testsupport::TesteLojaNFCe::TearDown();
    }

    // The fake SAT device, its extract on the test's cash-desk printer.
    void preparaSat()
    {
        apoio_sat::apontaSATParaFake();
        // Emptied first, so that nothing but the two hooks given here is set. The printer hook
        // returns the fixture's own printer, whose prints the tests can count.
        fiscal::ambienteSAT() = {};
        fiscal::ambienteSAT().impressoraCaixa = [this] { return &impressora; };
        fiscal::ambienteSAT().configuraImpressora = [](const QString &) { return true; };
        fakeSat.reset();
    }

    testsupport::VendaFechada &empresaDo(const Caso &c) { return c.simples ? *simplesNacional : *empresa; }

    // The case's sale, still open (kind `tipo`), with its items; its id.
    int abreVenda(const Caso &c, const QString &tipo = QStringLiteral("M"))
    {
        // Sales are numbered within their company, so the next number is looked up there. An empty
        // table gives 1 through the coalesce.
        const int emp = empresaDo(c).empresa();
        const int id = testsupport::db()
                           .exec(QStringLiteral("select coalesce(max(ven_001), 0) + 1 from venda where emp_001 = :e"),
                                 core::Params{{QStringLiteral("e"), emp}})
                           .field(0, 0)
                           .asInt();
        // The sale is written in situation 8, still open, with the plain sum of its items as the
        // total. Discount, surcharge and service charge are not in it yet; the closing is what
        // brings the row to the final total.
        testsupport::db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_009, dat_001_1) "
                                              "values (:v, :v, :e, :t, 8, 0, :total, localtimestamp)"),
                               core::Params{{QStringLiteral("v"), id},
                                            {QStringLiteral("e"), emp},
                                            {QStringLiteral("t"), tipo},
                                            {QStringLiteral("total"), QVariant::fromValue(Currency::fromCents(esperado(c).produtos))}});
        int n = 0;
        // The amounts go in as text, so 8.3333 or 1.234 reach the database as written. An item
        // without a reduction of its own stores NULL, which leaves the product's reduction in
        // force.
        for (const ItemCaso &i : c.itens)
            testsupport::db().exec(
                QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, "
                               "redbasecalcicms, sit_001) values (:e, :v, :n, :m, :q, :u, :t, :d, :a, :r, 4)"),
                core::Params{{QStringLiteral("e"), emp},
                             {QStringLiteral("v"), id},
                             {QStringLiteral("n"), ++n},
                             {QStringLiteral("m"), produtos[i.produto]},
                             {QStringLiteral("q"), QString::fromLatin1(i.quantidade)},
                             {QStringLiteral("u"), QString::fromLatin1(i.unitario)},
                             {QStringLiteral("t"), QString::fromLatin1(i.total)},
                             {QStringLiteral("d"), QString::fromLatin1(i.desconto)},
                             {QStringLiteral("a"), QString::fromLatin1(i.acrescimo)},
                             {QStringLiteral("r"), i.reducaoItem ? QVariant(QString::fromLatin1(i.reducaoItem)) : QVariant()}});
        return id;
    }

    // The closing of the case as the closing screen hands it to the closing rule.
    tables::DadosFechamento fechamento(const Caso &c, int venda, const QString &rota)
    {
        // The expected values supply what a person would see on the screen: the net total and the
        // change.
        const Esperado e = esperado(c);
        tables::DadosFechamento d;
        d.id_venda = venda;
        d.id_empresa = empresaDo(c).empresa();
        d.nro_venda = venda;
        d.id_caixa = CAIXA;
        d.valor = Currency::fromCents(e.total);
        // Surcharge and discount are handed over whole and not offset: with 7.00 and 2.00, both
        // figures go in and the document has to come out with 5.00 of discount. Using e.acrescimo
        // here would do beforehand the work that is being tested.
        d.valor_acrescimos = Currency::fromCents(centavos(c.acrescimo) + e.servico);
        d.valor_descontos = Currency::fromCents(centavos(c.desconto));
        for (const PagamentoCaso &p : c.pagamentos) {
            tables::LinhaPagamento l;
            // The id must be the one of the selling company, as the same kind of payment has
            // another id in the other company.
            l.id_formapgto = formas[c.simples ? 1 : 0][p.forma];
            l.valor = Currency::fromCents(centavos(p.valor));
            l.dinheiro = p.forma == DINHEIRO;
            d.pagamentos << l;
        }
        d.troco = Currency::fromCents(e.troco);
        // Which payment line gives the change is decided by the program's own rule. It needs the
        // complete list of payments, the total and the change, so it is called after those are
        // filled in.
        d.linha_troco = tables::verificaPagamento(d.pagamentos, d.valor, d.troco, false).linha_troco;
        d.rota = rota;
        // Offline issue is a matter of the NFC-e. The same case on the SAT route is closed in the
        // ordinary way.
        d.nfce_contingencia = c.contingencia && rota == core::rota::NFCE;
        return d;
    }

    tables::ResultadoFechamento fecha(const Caso &c, int venda, const QString &rota)
    {
        // The cases alternate between two companies, so the company of the session has to follow
        // the sale before the closing runs.
        core::RecProj().iEmp = empresaDo(c).empresa();
        return tables::FechaVenda(testsupport::db(), core::sessaoAtual(), emissor, dialogos, fechamento(c, venda, rota));
    }

    core::Result linhaVenda(int venda, int emp)
    {
        // The callers read by position: 0 the sale's total, 1 the document key, 2 the situation, 3
        // the total and 4 the surcharge of the closing row. The inner join gives no row at all
        // when the closing left none, which is why they check for an empty result first.
        return testsupport::db().exec(QStringLiteral("select v.ven_009, v.ven_038, v.sit_001, e.enc_003, e.enc_006, e.enc_007 from venda v "
                                                     "join encerravenda e on e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001 "
                                                     "where v.ven_001 = :v and v.emp_001 = :e"),
                                      core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), emp}});
    }

    // The processed document of a key, as the terminal filed it.
    QString arquivoNFCe(const QString &chave) const
    {
        // An empty text means that no file with this key was found; the callers assert on it
        // before they read anything.
        const QStringList a = testsupport::arquivosEm(pasta.caminho() + QStringLiteral("/NFCe/NFCeVenda"), chave + QStringLiteral("-nfe.xml"));
        return a.isEmpty() ? QString() : a.first();
    }
    QString arquivoCFe(const QString &chave) const
    {
        // The file name has the prefix CFe before the key, which the sale row stores without it.
        const QStringList a = testsupport::arquivosEm(pasta.caminho() + QStringLiteral("/CFeVenda"), QStringLiteral("CFe") + chave + QStringLiteral(".xml"));
        return a.isEmpty() ? QString() : a.first();
    }

    // Every rule of the case checked on the issued NFC-e, with the values worked out from the case.
    void confereNFCe(const Caso &c, const QString &arquivo, bool contingencia)
    {
        SCOPED_TRACE(c.nome);
        QByteArray saida;
        // Checked by a tool outside the program against the schema of the processed document, with
        // network access switched off. A fatal failure here leaves this method but not the calling
        // test, whose loop goes on with the next case.
        ASSERT_EQ(ferramenta(QStringLiteral("xmllint"),
                             {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                              FakeSefaz::pastaSchemas() + QStringLiteral("procNFe_v4.00.xsd"), arquivo},
                             &saida),
                  0)
            << saida.constData();
        const LeituraNFe d = LeituraNFe::ler(conteudo(arquivo));
        ASSERT_TRUE(d.lido);
        const Esperado e = esperado(c);
        // A service charge must not add an item here: it is shared out over the items as a
        // surcharge, so the document has as many as the case.
        ASSERT_EQ(d.itens.size(), int(c.itens.size()));

        qint64 somaBC = 0, somaICMS = 0, somaDesc = 0, somaOutro = 0;
        // The expected shares come from the case alone. The document's figures are compared with
        // them and are not used to work them out.
        const std::vector<qint64> descontos = rateio(c, e.desconto), outros = rateio(c, e.acrescimo);
        for (int k = 0; k < d.itens.size(); ++k) {
            const LeituraNFe::Item &it = d.itens[k];
            const ItemCaso &ic = c.itens[size_t(k)];
            const DadosProduto &p = kProdutos[ic.produto];
            SCOPED_TRACE(p.descricao);
            const qint64 vProd = centavos(ic.total);
            // The amount sold, and quantity x unit value within a cent of it (629).
            EXPECT_EQ(centavos(it.prod.value(QStringLiteral("vProd"))), vProd);
            // Four decimals times ten decimals make a number with fourteen, the scale used for the
            // comparison below.
            const qint64 q = escala(it.prod.value(QStringLiteral("qCom")), 4), u = escala(it.prod.value(QStringLiteral("vUnCom")), 10);
            const __int128 produto = __int128(q) * u;                    // 14 decimals
            // Cents have two decimals, so twelve more zeros bring them to the same fourteen. At
            // that scale an amount above some 92,000 would no longer fit into 64 bits, hence the
            // 128-bit type.
            const __int128 diferenca = produto - __int128(vProd) * 1000000000000LL;
            // 10^12 at fourteen decimals is one cent, and a difference of exactly one cent still
            // passes.
            EXPECT_LE(diferenca < 0 ? -diferenca : diferenca, __int128(1000000000000LL))
                << it.prod.value(QStringLiteral("qCom")).toStdString() << " x " << it.prod.value(QStringLiteral("vUnCom")).toStdString();
            EXPECT_EQ(escala(it.prod.value(QStringLiteral("qCom")), 3), escala(QString::fromLatin1(ic.quantidade), 3));
            // Compared as text: the goods are taxed in the unit they are sold in, so both tags
            // must be written alike.
            EXPECT_EQ(it.prod.value(QStringLiteral("vUnTrib")), it.prod.value(QStringLiteral("vUnCom")));

            // Its share of the sale's discount and surcharge; the operation's value, the base of its taxes.
            EXPECT_EQ(centavos(it.prod.value(QStringLiteral("vDesc"))), descontos[size_t(k)]);
            EXPECT_EQ(centavos(it.prod.value(QStringLiteral("vOutro"))), outros[size_t(k)]);
            // With items of 50.00 and 35.55 and a service charge of 8.56, the shares are 5.00 and
            // 3.56, so the operations are worth 55.00 and 39.11.
            const qint64 operacao = vProd - descontos[size_t(k)] + outros[size_t(k)];

            // The item's ICMS: the group of its code, the reduced base, the value as that base times the rate (528).
            qint64 vBC = 0, vICMS = 0;
            if (!c.simples) {
                // CST 40 and 41 share one group, ICMS40; the code inside it tells them apart.
                const char *grupo = p.cst == 0 ? "ICMS00" : p.cst == 20 ? "ICMS20" : p.cst == 60 ? "ICMS60" : "ICMS40";
                EXPECT_EQ(it.grupoICMS, QString::fromLatin1(grupo));
                if (p.cst == 0 || p.cst == 20) {
                    // The reduction stored on the sale item goes before the product's. For the
                    // 40.00 item with 50 % stored, the base is 20.00 and the value 3.60, where the
                    // product's 33.33 % would give 26.67.
                    const qint64 reducao = p.cst == 20 ? centesimos(ic.reducaoItem ? ic.reducaoItem : p.reducao) : 0;
                    vBC = porcentagem(operacao, 10000 - reducao);
                    // The rate is applied to the base already rounded to cents, because the
                    // receiver recomputes the value from the base printed in the document.
                    vICMS = porcentagem(vBC, centesimos(p.icms));
                    if (p.cst == 20) {
                        EXPECT_EQ(escala(it.icms.value(QStringLiteral("pRedBC")), 2), reducao);
                    }
                    EXPECT_EQ(centavos(it.icms.value(QStringLiteral("vBC"))), vBC);
                    EXPECT_EQ(centavos(it.icms.value(QStringLiteral("vICMS"))), vICMS);
                    EXPECT_EQ(escala(it.icms.value(QStringLiteral("pICMS")), 2), centesimos(p.icms));
                } else {
                    // Codes 40, 41 and 60 carry neither a base nor a value, and the tags must be
                    // missing, not zero.
                    EXPECT_FALSE(it.icms.contains(QStringLiteral("vBC")));
                    EXPECT_FALSE(it.icms.contains(QStringLiteral("vICMS")));
                }
            } else {
                EXPECT_EQ(it.grupoICMS, QStringLiteral("ICMSSN%1").arg(p.csosn));
                EXPECT_EQ(it.icms.value(QStringLiteral("CSOSN")), QString::number(p.csosn));
                // No ICMS of its own; the CSOSN 101 rate is the credit.
                EXPECT_FALSE(it.icms.contains(QStringLiteral("vBC")));
                EXPECT_FALSE(it.icms.contains(QStringLiteral("vICMS")));
                if (p.csosn == 101) {
                    EXPECT_EQ(escala(it.icms.value(QStringLiteral("pCredSN")), 2), centesimos(p.icms));
                    // 29.70 at 2.56 % is 0.76032, so the credit is 0.76. It enters none of the
                    // sums below.
                    EXPECT_EQ(centavos(it.icms.value(QStringLiteral("vCredICMSSN"))), porcentagem(operacao, centesimos(p.icms)));
                }
            }
            // Items without ICMS of their own add zero, so the sums hold what the totals of the
            // document must show.
            somaBC += vBC;
            somaICMS += vICMS;
            const qint64 vDesc = centavos(it.prod.value(QStringLiteral("vDesc")));
            const qint64 vOutro = centavos(it.prod.value(QStringLiteral("vOutro")));
            EXPECT_GE(vDesc, 0);
            // The cent that the rounding leaves on the first item must not take its discount above
            // the item's value, nor either share below zero.
            EXPECT_LE(vDesc, vProd);
            EXPECT_GE(vOutro, 0);
            somaDesc += vDesc;
            somaOutro += vOutro;
        }
        // The totals: the sums of the items (531, 532) and the document total of its parts (610).
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vBC"))), somaBC);
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vICMS"))), somaICMS);
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vProd"))), e.produtos);
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vDesc"))), e.desconto);
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vOutro"))), e.acrescimo);
        // Summed from the document's own items and compared with the case, so a cent lost in the
        // sharing out shows up here even if the total was written correctly.
        EXPECT_EQ(somaDesc, e.desconto);
        EXPECT_EQ(somaOutro, e.acrescimo);
        EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vNF"))), e.total);

        // The payments as they were handed over (the card that gave the change at its whole amount), the change
        // the document's vTroco, so that they pay the total exactly; PIX by its own code, nothing nobody paid.
        ASSERT_EQ(d.pagamentos.size(), int(c.pagamentos.size()));
        qint64 pago = 0;
        for (int k = 0; k < d.pagamentos.size(); ++k) {
            const LeituraNFe::Pagamento &pg = d.pagamentos[k];
            const PagamentoCaso &pc = c.pagamentos[size_t(k)];
            const char *tPag = pc.forma == DINHEIRO ? "01" : pc.forma == DEBITO ? "04" : pc.forma == CREDITO ? "03" : "17";
            EXPECT_EQ(pg.tPag, QString::fromLatin1(tPag));
            // The card group belongs to debit and credit; cash and PIX must come without it.
            EXPECT_EQ(pg.cartao, pc.forma == DEBITO || pc.forma == CREDITO);
            EXPECT_EQ(centavos(pg.vPag), centavos(pc.valor));
            pago += centavos(pg.vPag);
        }
        // Without change the tag has to be missing altogether; a vTroco of 0.00 would fail here.
        if (e.troco > 0)
            EXPECT_EQ(centavos(d.vTroco), e.troco);
        else
            EXPECT_TRUE(d.vTroco.isEmpty());
        EXPECT_EQ(pago - e.troco, e.total);

        // The issue moment: the real one, in the state's zone (Sao Paulo, -03:00).
        const QString dhEmi = d.ide.value(QStringLiteral("dhEmi"));
        // The tests run with the machine in other zones, so this ending can only come from the
        // state of the issuer.
        EXPECT_TRUE(dhEmi.endsWith(QStringLiteral("-03:00"))) << dhEmi.toStdString();
        const QDateTime emissao = QDateTime::fromString(dhEmi, Qt::ISODate);
        ASSERT_TRUE(emissao.isValid()) << dhEmi.toStdString();
        // Compares instants, whatever offset they are written with. A local time stamped with the
        // wrong offset would be out by whole hours, far beyond the minute allowed for the run.
        EXPECT_LE(qAbs(emissao.secsTo(QDateTime::currentDateTimeUtc())), 60) << dhEmi.toStdString();
        // A document issued offline has emission type 9 and the moment the contingency began, and
        // keeps both after it has been sent.
        if (contingencia) {
            EXPECT_EQ(d.ide.value(QStringLiteral("tpEmis")), QStringLiteral("9"));
            const QString dhCont = d.ide.value(QStringLiteral("dhCont"));
            EXPECT_TRUE(dhCont.endsWith(QStringLiteral("-03:00"))) << dhCont.toStdString();
            EXPECT_LE(qAbs(QDateTime::fromString(dhCont, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 60)
                << dhCont.toStdString();
        } else {
            EXPECT_EQ(d.ide.value(QStringLiteral("tpEmis")), QStringLiteral("1"));
        }
        // And nothing the authority's rules refuse.
        for (const testsupport::Rejeicao &r : testsupport::regrasNFe(d, QDateTime::currentDateTimeUtc()))
            ADD_FAILURE() << r.cStat << " " << r.motivo.toStdString();
    }

    // The DANFE printed at the issue: the amount to pay, each payment as handed over and the change, as the case
    // gives them.
    static void confereDANFE(const Caso &c, const QStringList &linhas)
    {
        // Reads the receipt as printed lines and knows nothing of the document behind it, so the
        // figures the customer sees are checked against the case directly.
        SCOPED_TRACE(c.nome);
        const Esperado e = esperado(c);
        // The lines from the payments' heading on, without their tags and padding.
        QStringList pagamentos;
        QString total;
        for (const QString &l : linhas) {
            QString t = l;
            t.remove(QRegularExpression(QStringLiteral("</?[a-z_]+>")));
            t = t.simplified();
            // An adjusted sale can print both lines, and the amount to pay wins in either order:
            // it replaces a total found before it, and a total is taken only while nothing has
            // been found.
            if (t.startsWith(QStringLiteral("Valor a Pagar R$")) || (total.isEmpty() && t.startsWith(QStringLiteral("Valor total R$"))))
                total = t;
            // Once the heading is seen, all later lines are collected. The heading is at position
            // 0, so payment k is at k + 1.
            if (!pagamentos.isEmpty() || t.startsWith(QStringLiteral("FORMA DE PAGAMENTO")))
                pagamentos << t;
        }
        // Each item's line: the quantity times the unit value printed comes to the item's value printed, to the cent.
        const QRegularExpression linhaItem(
            QStringLiteral("^([0-9.]+(?:,[0-9]+)?) \\S+ X ([0-9.]+,[0-9]+) ([0-9.]+,[0-9]{2})$"));
        // "1.234,50" becomes "1234.50". The points go first; done the other way round, the new
        // decimal point would be removed as well.
        const auto numero = [](QString t) { return t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')); };
        int itens = 0;
        for (const QString &l : linhas) {
            QString t = l;
            t.remove(QRegularExpression(QStringLiteral("</?[a-z_]+>")));
            const QRegularExpressionMatch m = linhaItem.match(t.simplified());
            if (!m.hasMatch())
                continue;
            ++itens;
            const qint64 q = escala(numero(m.captured(1)), 4), u = escala(numero(m.captured(2)), 10);
            const qint64 totalItem = centavos(numero(m.captured(3)));
            const __int128 diferenca = __int128(q) * u - __int128(totalItem) * 1000000000000LL; // 14 decimals
            // 5 x 10^11 at fourteen decimals is half a cent, and the difference has to be under
            // it, so the printed product rounds to the printed value. This is tighter than the
            // whole cent allowed in the document.
            EXPECT_LT(diferenca < 0 ? -diferenca : diferenca, __int128(500000000000LL)) << t.simplified().toStdString();
        }
        // Without the count, a changed line layout would match nothing and the check above would
        // pass unseen.
        EXPECT_EQ(itens, int(c.itens.size())) << linhas.join(QLatin1Char('\n')).toStdString();
        const bool ajustado = e.desconto > 0 || e.acrescimo > 0;
        // A sale with a discount or surcharge left over shows the amount to pay, any other the
        // plain total. Where the two offset each other completely, the plain total is expected.
        EXPECT_EQ(texto(total), texto((ajustado ? QStringLiteral("Valor a Pagar R$ ") : QStringLiteral("Valor total R$ ")) + brl(e.total)));
        // The heading and one line for each payment; whether another line follows depends on the
        // change.
        ASSERT_GE(pagamentos.size(), int(c.pagamentos.size()) + 1);
        for (size_t k = 0; k < c.pagamentos.size(); ++k) {
            const PagamentoCaso &p = c.pagamentos[k];
            const char *forma = p.forma == DINHEIRO ? "Dinheiro" : p.forma == DEBITO ? "Cartão de Débito"
                                                    : p.forma == CREDITO ? "Cartão de Crédito" : "PIX - Dinâmico";
            EXPECT_EQ(texto(pagamentos.value(int(k) + 1)), texto(QString::fromUtf8(forma) + QLatin1Char(' ') + brl(centavos(p.valor))));
        }
        // The line right after the last payment. If the print ends there, value gives an empty
        // text, which passes as having no change.
        const QString depois = pagamentos.value(int(c.pagamentos.size()) + 1);
        if (e.troco > 0)
            EXPECT_EQ(texto(depois), texto(QStringLiteral("Troco R$ ") + brl(e.troco)));
        else
            EXPECT_FALSE(depois.startsWith(QStringLiteral("Troco"))) << depois.toStdString();
    }

    // The CF-e of the case: every item worth its amount sold, the document the sale's total, the payments'
    // change the rest.
    void confereCFe(const Caso &c, const QString &arquivo)
    {
        // Works on the text of the file, apart from the program's own reader of the format.
        SCOPED_TRACE(c.nome);
        const QByteArray x = conteudo(arquivo);
        ASSERT_FALSE(x.isEmpty()) << arquivo.toStdString();
        const Esperado e = esperado(c);
        // Collects the amounts of all tags with exactly this name, in document order and in cents.
        // The closing bracket is part of the search, so vProd does not find longer names that
        // begin alike.
        const auto valores = [&x](const char *tag) {
            QList<qint64> v;
            const QByteArray abre = QByteArray("<") + tag + '>';
            for (qsizetype i = x.indexOf(abre); i >= 0; i = x.indexOf(abre, i + 1)) {
                const qsizetype ini = i + abre.size();
                v << centavos(QString::fromLatin1(x.mid(ini, x.indexOf('<', ini) - ini)));
            }
            return v;
        };
        const QList<qint64> itens = valores("vItem"), produtos = valores("vProd");
        ASSERT_EQ(itens.size(), int(c.itens.size()));
        ASSERT_EQ(produtos.size(), int(c.itens.size()) + 1); // the items' and the total's
        for (size_t k = 0; k < c.itens.size(); ++k) {
            const ItemCaso &i = c.itens[k];
            // The item's value holds its own discount or surcharge: 8.99 for 3 x 3.33 less 1.00.
            EXPECT_EQ(itens[int(k)], centavos(i.total)) << i.total;
            // An item without a discount or surcharge of its own is worth its product value: the unit value carries
            // the third decimal the quantity needs to come to it (12 x 8,333).
            if (centavos(i.desconto) == 0 && centavos(i.acrescimo) == 0) {
                EXPECT_EQ(produtos[int(k)], centavos(i.total)) << i.quantidade << " x " << i.unitario;
            }
        }
        ASSERT_EQ(valores("vCFe").size(), 1);
        EXPECT_EQ(valores("vCFe").first(), e.total);
        const QList<qint64> acresc = valores("vAcresSubtot"), desc = valores("vDescSubtot");
        // The CF-e leaves out an adjustment that is not there, which counts as zero. These are the
        // amounts after offsetting, the same as on the NFC-e.
        EXPECT_EQ(acresc.isEmpty() ? 0 : acresc.first(), e.acrescimo);
        EXPECT_EQ(desc.isEmpty() ? 0 : desc.first(), e.desconto);
        qint64 pago = 0;
        for (qint64 v : valores("vMP"))
            pago += v;
        // Exactly one change tag is expected in all cases, also when nothing is given back,
        // whereas the NFC-e leaves its tag out then.
        ASSERT_EQ(valores("vTroco").size(), 1);
        EXPECT_EQ(pago - valores("vTroco").first(), e.total);
        for (const PagamentoCaso &p : c.pagamentos) {
            if (p.forma == PIX) {
                // PIX goes by its code 17 on this document too.
                EXPECT_TRUE(x.contains("<cMP>17</cMP>"));
            }
        }
    }

    // Owned here, while the normal company comes from the base class; the pointer is set again for
    // each test.
    std::unique_ptr<testsupport::VendaFechada> simplesNacional;
    using Formas = std::array<int, 4>;
    // First index the company (0 normal regime, 1 Simples Nacional), second the Forma.
    Formas formas[2] = {};
    // Product ids by Produto, filled in SetUp. An id belongs to one company, so a case may only
    // use products of its own regime.
    int produtos[NPRODUTOS] = {};
    EmissorComEscolha emissor;
    testsupport::FakeSat fakeSat{QStringLiteral(FAKESAT_PATH)};
};

} // namespace

TEST_F(RegrasSefaz, VendasFechadasDaoNFCeQueAAutoridadeAceitaEmQualquerFusoDaMaquina)
{
    // Neither zone is at -03:00, so a moment taken from the machine's zone would show in both
    // rounds.
    for (const char *zona : {"UTC", "America/Manaus"}) {
        // Lives for one round of the loop; the former zone is back before the next one is set,
        // also when an assertion leaves the test.
        FusoDaMaquina fuso(zona);
        for (const Caso &c : casos()) {
            SCOPED_TRACE(std::string(zona) + ": " + c.nome);
            const int venda = abreVenda(c);
            // The printer goes on collecting across the cases, so the new print is found by
            // counting from here.
            const int impressos = int(impressora.impressoes.size());
            const tables::ResultadoFechamento r = fecha(c, venda, core::rota::NFCE);
            ASSERT_EQ(r.desfecho, tables::DesfechoFechamento::Fechado) << dialogos.messages().join(QLatin1Char('\n')).toStdString();
            // Exactly one print for each closing, also offline, where the customer gets the
            // receipt before the authority has seen the document.
            ASSERT_EQ(int(impressora.impressoes.size()), impressos + 1);
            confereDANFE(c, impressora.impressoes.last().linhas);
            const int emp = empresaDo(c).empresa();
            if (c.contingencia) {
                // Sent later with its stored bytes: the authority takes it under the same rules.
                fiscal::GerarNFCe g(testsupport::db());
                // Done by a new generator, which has nothing from the closing but what was stored.
                // It comes before the sale is read back and the file is checked, so those see the
                // document in its final state.
                ASSERT_TRUE(g.TransmitirContingencia(venda, emp)) << g.mensagem.toStdString();
            }
            const core::Result v = linhaVenda(venda, emp);
            ASSERT_FALSE(v.isEmpty());
            const Esperado e = esperado(c);
            // One total on the sale, its closing row and the document.
            EXPECT_EQ(centavos(v.field(0, 0).asString()), e.total);
            EXPECT_EQ(centavos(v.field(0, 3).asString()), e.total);
            // The closing row keeps the surcharge as it was charged, service charge included and
            // before any offsetting. With 7.00 of discount and 2.00 of surcharge it holds 2.00,
            // although the document shows no surcharge.
            EXPECT_EQ(centavos(v.field(0, 4).asString()), centavos(c.acrescimo) + e.servico);
            const QString chave = v.field(0, 1).asString();
            // The access key of an NF-e has 44 digits; the file is looked up by it.
            ASSERT_EQ(chave.size(), 44);
            const QString arquivo = arquivoNFCe(chave);
            ASSERT_FALSE(arquivo.isEmpty()) << chave.toStdString();
            confereNFCe(c, arquivo, c.contingencia);
        }
    }
    // Eleven cases in two zones make 22. The offline one counts once in each round: it is
    // authorised when sent later and not a second time.
    EXPECT_EQ(sefaz->autorizadas().size(), int(2 * casos().size()));
}

TEST_F(RegrasSefaz, OCFeDasMesmasVendasTemOsMesmosTotais)
{
    // The issuer's answer and the route handed to the closing are set alike, as they would be
    // after a choice on the screen.
    emissor.rota = core::rota::SAT;
    for (const Caso &c : casos()) {
        SCOPED_TRACE(c.nome);
        const int venda = abreVenda(c);
        const tables::ResultadoFechamento r = fecha(c, venda, core::rota::SAT);
        ASSERT_EQ(r.desfecho, tables::DesfechoFechamento::Fechado) << dialogos.messages().join(QLatin1Char('\n')).toStdString();
        const core::Result v = linhaVenda(venda, empresaDo(c).empresa());
        EXPECT_EQ(centavos(v.field(0, 0).asString()), esperado(c).total);
        // The key is stored in the same column of the sale as that of an NFC-e, so one query
        // serves both routes.
        confereCFe(c, arquivoCFe(v.field(0, 1).asString()));
    }
}

TEST_F(RegrasSefaz, OCFeTemAsBasesDePISECOFINSDaNFCeDaMesmaVenda)
{
    // Each item's PIS and COFINS base is its operation's value, its value less its share of the sale's discount
    // plus its share of the surcharge, on the NFC-e and on the CF-e of the same closing.
    const Caso casos[] = {
        {"desconto de 7,00 e acréscimo de 2,00", false,
         {{P00, "1", "10.00", "10.00"}, {P20, "2", "10.00", "20.00"}, {P40, "1", "30.30", "30.30"}}, "7.00", "2.00", false,
         {{DINHEIRO, "60.00"}}, false},
        // 5,74 of 57,35: 2,60 + 1,85 + 1,30 = 5,75, the cent taken from the first item.
        {"desconto de 5,74 com um centavo a tirar do primeiro", false,
         {{P00, "1", "25.95", "25.95"}, {P20, "3", "6.15", "18.45"}, {P40, "1", "12.95", "12.95"}}, "5.74", "0", false,
         {{DINHEIRO, "51.61"}}, false},
        {"taxa de serviço de 10 % sobre 85,55 e um item com desconto próprio", false,
         {{P00, "1", "50.00", "50.00"}, {P20, "3", "3.33", "8.99", "1.00"}, {P20, "1", "35.55", "35.55"}}, "0", "0", true,
         {{DINHEIRO, "110.00"}}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Esperado e = esperado(c);
        // One of the two lists is all zeros, because the expected discount and surcharge are
        // already offset.
        const std::vector<qint64> descontos = rateio(c, e.desconto), acrescimos = rateio(c, e.acrescimo);
        QList<qint64> bases;
        for (size_t k = 0; k < c.itens.size(); ++k)
            bases << centavos(c.itens[k].total) - descontos[k] + acrescimos[k];

        for (const QString &rota : {core::rota::NFCE, core::rota::SAT}) {
            SCOPED_TRACE(rota.toStdString());
            emissor.rota = rota;
            // Each route gets a new sale with the same items, since closing uses a sale up.
            const int venda = abreVenda(c);
            const tables::ResultadoFechamento r = fecha(c, venda, rota);
            ASSERT_EQ(r.desfecho, tables::DesfechoFechamento::Fechado) << dialogos.messages().join(QLatin1Char('\n')).toStdString();
            const QString chave = linhaVenda(venda, empresa->empresa()).field(0, 1).asString();
            const QString arquivo = rota == core::rota::NFCE ? arquivoNFCe(chave) : arquivoCFe(chave);
            ASSERT_FALSE(arquivo.isEmpty()) << chave.toStdString();
            const QByteArray x = conteudo(arquivo);
            // The lists are compared whole, so the order counts and an item without a base, read
            // as -1, fails as well.
            EXPECT_EQ(basesDoGrupo(x, "PIS"), bases);
            EXPECT_EQ(basesDoGrupo(x, "COFINS"), bases);
        }
    }
}

TEST_F(RegrasSefaz, PagamentosQueNaoCobremODocumentoSaoRecusadosAntesDoEnvio)
{
    // A closing that carries the service charge of 85.55 unrounded (8.555) against payments of its rounded
    // total: the stored surcharge makes a document of 94.11 that 94.10 does not pay.
    Caso c{"pagamentos abaixo do total", false, {{P00, "1", "50.00", "50.00"}, {P20, "1", "35.55", "35.55"}}, "0", "0", false,
           {{DINHEIRO, "94.10"}}, false};
    const int venda = abreVenda(c);
    // Starts from a regular closing and then replaces the amounts. The case itself has no service
    // charge, so its own figures would make 85.55 the total and give 8.55 of change.
    tables::DadosFechamento d = fechamento(c, venda, core::rota::NFCE);
    d.valor = Currency::fromString(QStringLiteral("94.10"));
    d.valor_acrescimos = Currency::fromString(QStringLiteral("8.555"));
    // To the screen the payments match the total of 94.10 exactly, so there is no change and no
    // line that gives it.
    d.troco = Currency();
    d.linha_troco = -1;
    // Read before the attempt, to show afterwards that no number was used up.
    const int contador = loja->sequencial();
    core::RecProj().iEmp = empresa->empresa();
    // Called directly, because the helper `fecha` would build the closing from the case again and
    // lose the changed amounts.
    const tables::ResultadoFechamento r = tables::FechaVenda(testsupport::db(), core::sessaoAtual(), emissor, dialogos, d);
    EXPECT_EQ(r.desfecho, tables::DesfechoFechamento::Falhou);
    // The whole list is compared: one message, with both the amount paid and the amount due, and
    // nothing else shown.
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Problema ao gerar NFCe. Detalhes do erro:\r\n") +
                          fiscal::textoPagamentoInsuficiente(Currency::fromString(QStringLiteral("94.10")),
                                                             Currency::fromString(QStringLiteral("94.11")))});
    // Nothing sent, no number drawn, the closing undone and the sale still open.
    for (const testsupport::FakeHttpRequest &q : sefaz->requests())
        EXPECT_FALSE(q.path().endsWith("/NFeAutorizacao4"));
    EXPECT_EQ(loja->sequencial(), contador);
    const core::Result v = testsupport::db().exec(
        QStringLiteral("select sit_001, nfce_numero, ven_038, (select count(*) from encerravenda e where e.ven_001 = v.ven_001 and "
                       "e.emp_001 = v.emp_001) from venda v where ven_001 = :v and emp_001 = :e"),
        core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), empresa->empresa()}});
    // Back at the situation abreVenda gave it. With no number, no key and no closing row, the sale
    // can be closed again.
    EXPECT_EQ(v.field(0, 0).asInt(), 8);
    EXPECT_TRUE(v.field(0, 1).isNull());
    EXPECT_TRUE(v.field(0, 2).isNull());
    EXPECT_EQ(v.field(0, 3).asInt(), 0);
}

TEST_F(RegrasSefaz, NoFechamentoDoCaixaAsMesmasRegras)
{
    // The checkout's own closing screen: cash with change, debit and PIX on items of CST 00 and 20.
    const Caso c{"fechamento do PDV", false, {{P00, "1", "32.40", "32.40"}, {P20, "2", "11.95", "23.90"}}, "0", "0", false,
                 {{DINHEIRO, "20.00"}, {DEBITO, "30.00"}, {PIX, "10.00"}}, false};
    core::RecProj().iEmp = empresa->empresa();
    const int venda = abreVenda(c, QStringLiteral("P"));
    // The checkout's screen gets its sale in situation 0, where abreVenda leaves the 8 of a table
    // sale.
    testsupport::db().exec(QStringLiteral("update venda set sit_001 = 0 where ven_001 = :v and emp_001 = :e"),
                           core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), empresa->empresa()}});
    // The screen finds its issuer through this global and not through an argument, so it has to be
    // there before the screen is used.
    core::servicosMenu().emissorFiscal = &emissor;
    {
        // The inner block ends the screen before the global services are emptied below.
        counter::TfrmPDVFechamento f(nullptr, venda);
        int linha = 0;
        for (const PagamentoCaso &p : c.pagamentos) {
            QComboBox *cb = f.cbFormaPgto[size_t(linha)];
            cb->setEnabled(true);
            f.edValorPagamento[size_t(linha)]->setEnabled(true);
            // Chosen by the id of the payment form kept as the entry's data, so the position and
            // the wording in the list do not matter.
            cb->setCurrentIndex(cb->findData(formas[0][p.forma]));
            f.edValorPagamento[size_t(linha)]->setText(brl(centavos(p.valor)));
            // The handler counts the rows from 1 while the arrays count from 0; the increment
            // serves both, giving this row's number and moving on to the next. It is called by
            // hand because setting the text does not make the field lose the focus.
            f.edValorPagamentoExit(++linha);
        }
        core::guarded([&] { f.btConfirmaClick(); });
        // 1 says that the closing was confirmed. On a failure the messages shown on the way are
        // printed with it.
        EXPECT_EQ(f.Tag, 1) << dialogos.messages().join(QLatin1Char('\n')).toStdString();
    }
    core::servicosMenu() = {};
    const core::Result v = linhaVenda(venda, empresa->empresa());
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(centavos(v.field(0, 0).asString()), esperado(c).total);
    const QString arquivo = arquivoNFCe(v.field(0, 1).asString());
    ASSERT_FALSE(arquivo.isEmpty());
    // Items of 56.30 paid with 60.00: the document must carry 3.70 of change beside the three full
    // payments.
    confereNFCe(c, arquivo, false);
}

TEST_F(RegrasSefaz, TaxaDeServicoDeMeioCentavoEUmSoTotalDaVendaAoCFe)
{
    // Items of 85.55: a service charge of 8.555, rounded once to 8.56 (the even cent); the total 94.11 on the sale
    // row, the closing row, the bill, the receipt, the NFC-e and the CF-e.
    const Caso c{"taxa de serviço de meio centavo", false, {{P00, "1", "50.00", "50.00"}, {P20, "1", "35.55", "35.55"}}, "0", "0",
                 true, {{DINHEIRO, "100.00"}}, false};
    const Esperado e = esperado(c);
    // Fixes the test's own arithmetic before anything is compared with it: 855.5 cents go to 856,
    // as 855 is odd, and 8555 + 856 is 9411.
    ASSERT_EQ(e.servico, 856);
    ASSERT_EQ(e.total, 9411);
    core::RecProj().iEmp = empresa->empresa();
    // The settings are written before the bill and the screens below are created.
    ch::TAXAADICIONAL.gravar(true);
    ch::CKIMPRIMIRVARIASVIASCUPOMMESA.gravar(true);
    ch::PRE_FECHAMENTOMESACKIMPCUPOM.gravar(true);
    settings_print::ImpressorasPOS impressoras;
    // The global takes the address of a local, so it has to be cleared before that local ends.
    settings_print::setImpressorasPOS(&impressoras);
    testsupport::CapturePrinter captura(pasta.caminho());
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    core::servicosMenu().emissorFiscal = &emissor;
    // Clears the globals in a destructor, so it also happens when an assertion leaves the test
    // early. Declared after the printers, it is destroyed before them, and nothing global points
    // at them once they are gone.
    struct Restaura {
        ~Restaura()
        {
            core::servicosMenu() = {};
            settings_print::setImpressorasPOS(nullptr);
        }
    } restaura;

    // The line of a print holding `rotulo`.
    const auto linha = [](const QByteArray &impresso, const QString &rotulo) {
        // Gives the first line with the label, or an empty text, on which the checks fail. The
        // labels asked for stop before the first accented letter, so they match whatever code page
        // the printer uses.
        for (const QString &l : QString::fromLatin1(impresso).split(QLatin1Char('\n')))
            if (l.contains(rotulo))
                return l;
        return QString();
    };
    const QString servico = brl(e.servico), total = brl(e.total);

    for (const QString &rota : {core::rota::NFCE, core::rota::SAT}) {
        SCOPED_TRACE(rota.toStdString());
        emissor.rota = rota;
        const int venda = abreVenda(c);
        // Counts the prints of the captured table printer. The fiscal document goes to the
        // fixture's own printer and is not among them.
        const int impressos = int(captura.impressoes().size());
        // The bill.
        tables::TfrmControleMesaRelatorios relatorios;
        // Printed while the sale is still open, so the service charge on the bill is worked out
        // before there is a closing row to take it from.
        ASSERT_TRUE(relatorios.ImprimeVenda(venda, false));
        ASSERT_EQ(int(captura.impressoes().size()), impressos + 1);
        const QByteArray conta = captura.impressoes().last();
        EXPECT_TRUE(linha(conta, QStringLiteral("Taxa de servi")).endsWith(servico)) << conta.constData();
        EXPECT_TRUE(linha(conta, QStringLiteral("TOTAL PEDIDO")).contains(QStringLiteral("R$ ") + total)) << conta.constData();

        // The closing screen, its receipt (a second copy besides the fiscal document).
        {
            tables::TfrmControleMesaFechamento t(nullptr, venda, false);
            // The screen must hold the charge already rounded to 8.56. With 8.555 kept here, the
            // sums that follow could differ by a cent from the bill.
            EXPECT_EQ(t.cdsVendaMesa.conta.valor_tx, Currency::fromCents(e.servico));
            t.edValorPagamento->setText(brl(centavos(c.pagamentos[0].valor)));
            t.btDinheiro->click();
            t.ckImprimirCupom->setChecked(true);
            // The answer is laid ready first, because the click on the confirm button does not
            // return until its question has been answered.
            dialogos.answerPrompt(QStringLiteral("2"));
            t.btConfirma->click();
            ASSERT_EQ(t.Tag, 1) << dialogos.messages().join(QLatin1Char('\n')).toStdString();
        }
        // The bill and the receipt: one more print than after the bill.
        ASSERT_EQ(int(captura.impressoes().size()), impressos + 2);
        const QByteArray recibo = captura.impressoes().last();
        EXPECT_TRUE(linha(recibo, QStringLiteral("Taxa de servi")).endsWith(servico)) << recibo.constData();
        EXPECT_TRUE(linha(recibo, QStringLiteral("TOTAL PEDIDO")).contains(QStringLiteral("R$ ") + total)) << recibo.constData();

        const core::Result v = linhaVenda(venda, empresa->empresa());
        ASSERT_FALSE(v.isEmpty());
        EXPECT_EQ(centavos(v.field(0, 0).asString()), e.total);   // the sale
        EXPECT_EQ(centavos(v.field(0, 3).asString()), e.total);   // its closing row
        // The charge by itself, as there is no other surcharge in this case.
        EXPECT_EQ(centavos(v.field(0, 4).asString()), e.servico);
        const QString chave = v.field(0, 1).asString();
        if (rota == core::rota::NFCE) {
            const QString arquivo = arquivoNFCe(chave);
            ASSERT_FALSE(arquivo.isEmpty()) << chave.toStdString();
            confereNFCe(c, arquivo, false);
        } else {
            confereCFe(c, arquivoCFe(chave));
        }
    }
}

namespace {

// A document that holds every rule of the fake authority: an item of 3 x 3.3333333333 = 10.00 with its freight,
// insurance, discount, other charges, own ICMS and ST, IPI, II, PIS and COFINS, one of 5.00 without ICMS of its
// own; the totals their sums, vNF = 15.00 - 1.00 + 0.54 + 0.40 + 0.30 + 0.20 + 0.10 + 0.50 = 16.04, paid with 20.00
// and 3.96 of change.
QByteArray documentoRegras(const QString &mod, const QString &tpEmis, const QString &dhEmi, const QString &dhCont)
{
    // The fragments have to stay unique and in this order: the cases below change the document by
    // searching for short runs of tags, and each must be found exactly once. The first item's ST
    // is 18 % of 12.00 less its own 1.62, which is 0.54, and 1.11 + 0.50 make the 1.61 of
    // approximate taxes. An empty dhCont leaves its tag out.
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide><cUF>35</cUF><mod>%1</mod>"
               "<dhEmi>%3</dhEmi><tpEmis>%2</tpEmis>%4</ide>"
               "<det nItem=\"1\"><prod><qCom>3.0000</qCom><vUnCom>3.3333333333</vUnCom><vProd>10.00</vProd>"
               "<qTrib>3.0000</qTrib><vUnTrib>3.3333333333</vUnTrib><vFrete>0.40</vFrete><vSeg>0.30</vSeg>"
               "<vDesc>1.00</vDesc><vOutro>0.20</vOutro><indTot>1</indTot></prod><imposto><vTotTrib>1.11</vTotTrib>"
               "<ICMS><ICMS10><orig>0</orig><CST>10</CST><vBC>9.00</vBC><pICMS>18.00</pICMS><vICMS>1.62</vICMS>"
               "<vBCST>12.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>0.54</vICMSST></ICMS10></ICMS>"
               "<IPI><IPITrib><CST>50</CST><vBC>5.00</vBC><pIPI>10.00</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>"
               "<II><vBC>1.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.10</vII><vIOF>0.00</vIOF></II>"
               "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.65</pPIS><vPIS>0.07</vPIS></PISAliq></PIS>"
               "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>3.00</pCOFINS><vCOFINS>0.30</vCOFINS>"
               "</COFINSAliq></COFINS></imposto></det>"
               "<det nItem=\"2\"><prod><qCom>1.0000</qCom><vUnCom>5.00</vUnCom><vProd>5.00</vProd><qTrib>1.0000</qTrib>"
               "<vUnTrib>5.00</vUnTrib><indTot>1</indTot></prod><imposto><vTotTrib>0.50</vTotTrib><ICMS><ICMS40>"
               "<orig>0</orig><CST>40</CST></ICMS40></ICMS></imposto></det>"
               "<total><ICMSTot><vBC>9.00</vBC><vICMS>1.62</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
               "<vBCST>12.00</vBCST><vST>0.54</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>15.00</vProd>"
               "<vFrete>0.40</vFrete><vSeg>0.30</vSeg><vDesc>1.00</vDesc><vII>0.10</vII><vIPI>0.50</vIPI>"
               "<vIPIDevol>0.00</vIPIDevol><vPIS>0.07</vPIS><vCOFINS>0.30</vCOFINS><vOutro>0.20</vOutro>"
               "<vNF>16.04</vNF><vTotTrib>1.61</vTotTrib></ICMSTot></total>"
               "<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><vTroco>3.96</vTroco></pag></infNFe></NFe>")
        .arg(mod, tpEmis, dhEmi, dhCont.isEmpty() ? QString() : QStringLiteral("<dhCont>%1</dhCont>").arg(dhCont))
        .toUtf8();
}

} // namespace

// Each rule refuses the document that breaks it, and only those rules; a document that holds them all passes.
TEST(RegrasDaAutoridade, CadaRegraRecusaODocumentoQueAQuebra)
{
    // Taken once, so that all moments below are counted from the same receipt and the time the
    // test takes does not matter.
    const QDateTime recebimento = QDateTime::currentDateTimeUtc();
    // The moment is written at -03:00, while the receipt is held in UTC; the rules have to compare
    // the instants.
    const auto momento = [&](int segundos) { return recebimento.addSecs(segundos).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate); };
    const struct {
        // `de` is replaced by `para` in the valid document. Neighbouring tags are included where
        // an amount occurs twice: vICMS followed by vICMSDeson is the total, not the item. Some
        // changes break two rules, as a total of ST of 0.55 disagrees both with the items (534)
        // and with vNF (610). With vNF at 16.05, the change due on 20.00 would be 3.95, so 869
        // comes with 610.
        const char *nome, *de, *para;
        QList<int> rejeicoes;
    } casos[] = {
        {"íntegro", "", "", {}},
        {"ICMS do item", "<pICMS>18.00</pICMS><vICMS>1.62</vICMS>", "<pICMS>18.00</pICMS><vICMS>1.65</vICMS>", {528, 532}},
        {"valor unitário comercial", "<vUnCom>3.3333333333</vUnCom>", "<vUnCom>3.3200000000</vUnCom>", {629}},
        {"valor unitário tributável", "<vUnTrib>3.3333333333</vUnTrib>", "<vUnTrib>3.3200000000</vUnTrib>", {630}},
        {"total da base", "<ICMSTot><vBC>9.00</vBC>", "<ICMSTot><vBC>9.01</vBC>", {531}},
        {"total do ICMS", "<vICMS>1.62</vICMS><vICMSDeson>", "<vICMS>1.63</vICMS><vICMSDeson>", {532}},
        {"total da base da ST", "<vBCST>12.00</vBCST><vST>", "<vBCST>12.01</vBCST><vST>", {533}},
        {"total da ST", "<vST>0.54</vST>", "<vST>0.55</vST>", {534, 610}},
        {"total do frete", "<vProd>15.00</vProd><vFrete>0.40</vFrete>", "<vProd>15.00</vProd><vFrete>0.41</vFrete>", {535, 610}},
        {"total do seguro", "<vSeg>0.30</vSeg><vDesc>1.00</vDesc><vII>", "<vSeg>0.31</vSeg><vDesc>1.00</vDesc><vII>", {536, 610}},
        {"total do desconto", "<vDesc>1.00</vDesc><vII>", "<vDesc>0.99</vDesc><vII>", {537, 610}},
        {"total do IPI", "<vIPI>0.50</vIPI><vIPIDevol>", "<vIPI>0.51</vIPI><vIPIDevol>", {538, 610}},
        {"total dos produtos", "<vProd>15.00</vProd>", "<vProd>15.01</vProd>", {564, 610}},
        {"total do II", "<vII>0.10</vII><vIPI>", "<vII>0.11</vII><vIPI>", {601, 610}},
        {"total do PIS", "<vPIS>0.07</vPIS><vCOFINS>", "<vPIS>0.08</vPIS><vCOFINS>", {602}},
        {"total da COFINS", "<vCOFINS>0.30</vCOFINS><vOutro>", "<vCOFINS>0.31</vCOFINS><vOutro>", {603}},
        {"total de outras despesas", "<vOutro>0.20</vOutro><vNF>", "<vOutro>0.21</vOutro><vNF>", {604, 610}},
        {"total da nota", "<vNF>16.04</vNF>", "<vNF>16.05</vNF>", {610, 869}},
        {"total dos tributos aproximados", "<vTotTrib>1.61</vTotTrib>", "<vTotTrib>1.62</vTotTrib>", {685}},
        {"pagamentos abaixo do total", "<vPag>20.00</vPag>", "<vPag>16.03</vPag>", {865}},
        {"pagamentos acima do total sem troco", "<vTroco>3.96</vTroco>", "", {866}},
        {"troco errado", "<vTroco>3.96</vTroco>", "<vTroco>3.95</vTroco>", {869}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray xml = documentoRegras(QStringLiteral("65"), QStringLiteral("1"), momento(0), QString());
        // The first case has nothing to replace and shows that the document passes as it stands.
        if (*c.de) {
            // Guards the table itself: a fragment not found would leave the document valid, and
            // one found twice would change more than the case names.
            ASSERT_EQ(xml.count(c.de), 1) << c.de;
            xml.replace(c.de, c.para);
        }
        QList<int> rejeicoes;
        for (const testsupport::Rejeicao &r : testsupport::regrasNFe(xml, recebimento))
            rejeicoes << r.cStat;
        // Compared as lists, so a further refusal fails the case just as a missing one does, and
        // the order of the codes counts.
        EXPECT_EQ(rejeicoes, c.rejeicoes);
    }

    // The moments: issue no later than the receipt (five minutes of tolerance), an NFC-e issued normally no more
    // than five minutes before it, the contingency moment no later than the receipt.
    const struct {
        const char *nome, *mod, *tpEmis;
        // Four and six minutes lie on either side of the five that are tolerated. An hour's delay
        // passes for an NFC-e issued offline and for an NF-e, model 55, since the limit on late
        // arrival is for an NFC-e of normal emission.
        int emissao, contingencia; // seconds from the receipt; contingencia 0: none
        QList<int> rejeicoes;
    } momentos[] = {
        {"NFC-e emitida há quatro minutos", "65", "1", -240, 0, {}},
        {"NFC-e emitida daqui a quatro minutos", "65", "1", 240, 0, {}},
        {"NFC-e emitida daqui a seis minutos", "65", "1", 360, 0, {703}},
        {"NFC-e emitida há seis minutos", "65", "1", -360, 0, {704}},
        {"NFC-e emitida há uma hora em contingência", "65", "9", -3600, -3600, {}},
        {"NF-e emitida há uma hora", "55", "1", -3600, 0, {}},
        {"contingência daqui a seis minutos", "65", "9", -60, 360, {558}},
    };
    for (const auto &m : momentos) {
        SCOPED_TRACE(m.nome);
        QList<int> rejeicoes;
        for (const testsupport::Rejeicao &r :
             testsupport::regrasNFe(documentoRegras(QString::fromLatin1(m.mod), QString::fromLatin1(m.tpEmis), momento(m.emissao),
                                                    m.contingencia ? momento(m.contingencia) : QString()),
                                    recebimento))
            rejeicoes << r.cStat;
        EXPECT_EQ(rejeicoes, m.rejeicoes);
    }
}
