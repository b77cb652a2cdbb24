// The receipt and bill text at 48 and 42 columns, its printing and preview, and the cash drawer.
#include "settings_print/ImpressaoCupom.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TextoGolden.h"
#include "testsupport/Dinheiro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;
using core::Currency;
using core::Quantity;

namespace {

using testsupport::M;
// Pads on the right with f, or cuts on the right, so that the result has exactly n characters.
// qMax keeps the padding count at zero for a text already longer than n, and left(n) then does the
// cutting. For example esq("120", 8) gives "120" and five blanks, and the 19 characters of "Taxa
// de serviço (+)" at width 38 with '.' get 19 dots.
QString esq(const QString &s, int n, QChar f = QLatin1Char(' '))
{
    return QString(s + QString(qMax(0, n - int(s.size())), f)).left(n);
}
// The mirror of esq for amounts: blanks go in front and the last n characters are kept, so
// dir("5,75", 9) is five blanks and "5,75". A text longer than n loses its leading characters, not
// its trailing ones.
QString dir(const QString &s, int n)
{
    return QString(QString(qMax(0, n - int(s.size())), QLatin1Char(' ')) + s).right(n);
}

// The same company, operator and version go into each text built here, and the golden texts
// contain them. Changing a value means changing the golden texts and the searches for
// "RESTAURANTE" and "Versão" in the rule test.
ContextoCupom contexto()
{
    ContextoCupom c;
    // Filled by position. The expected pre-bill shows the order: name, street, number, district,
    // phone.
    c.empresa = {QStringLiteral("RESTAURANTE BOM SABOR"), QStringLiteral("RUA DAS FLORES"), QStringLiteral("120"),
                 QStringLiteral("CENTRO"), QStringLiteral("1133334444")};
    c.operador = QStringLiteral("MARIA");
    c.infoSistema = QStringLiteral("Sistema Vantora");
    c.versao = QStringLiteral("1.0.0");
    return c;
}

// The total is given by the caller and not worked out from price and quantity, so a new item must
// be kept consistent by hand, as in 6.00 x 2 = 12.00. Numbers are written with a decimal point
// here and appear with a comma in the printed text.
CupomItem item(const char *desc, const char *preco, const char *qtd, const char *total, QStringList opc = {})
{
    CupomItem i;
    i.descricao_item = QString::fromUtf8(desc);
    i.vlrvenda = M(preco);
    i.qtdevenda = Quantity::fromString(QLatin1String(qtd));
    i.valor_total = M(total);
    i.opcionais = std::move(opc);
    return i;
}

// Builds one half of a split product. The price is that of the whole product and the total that of
// the half: 50.00 x 0.5 = 25.00. Halves that belong together must get the same grupo, and the
// printed fraction is a text of its own beside the numeric 0.5.
CupomItem fracao(int grupo, const char *desc, const char *preco, const char *total, QStringList opc = {})
{
    CupomItem i = item(desc, preco, "0.5", total, std::move(opc));
    i.item_fracionado = grupo;
    i.qtd_fracao = QStringLiteral("1/2");
    return i;
}

// A table's pre-bill: two items, one with an optional; service charge; cover and tip 0.
DadosCupom preContaMesa()
{
    // The amounts add up: 45.50 + 12.00 = 57.50, a 10% service charge of 5.75 makes 63.25, and
    // 63.25 / 2 people is 31.625, given rounded up as 31.63. The line-by-line test repeats these
    // numbers, so a change here has to be made there as well.
    DadosCupom d;
    CupomVenda &v = d.venda;
    v.tipo_venda = QStringLiteral("m");
    v.descricao_mesa = QStringLiteral("MESA 05");
    v.garcon = QStringLiteral("JOAO");
    v.data_abertura = QDateTime(QDate(2026, 12, 17), QTime(20, 15));
    v.data_atual = QDateTime(QDate(2026, 12, 17), QTime(21, 40));
    v.total_itens = M("57.50");
    v.valor_tx = M("5.75");
    v.valor_total_venda = M("63.25");
    v.nro_itens = 2;
    v.nro_pessoas = 2;
    v.valor_pessoa = M("31.63");
    d.itens << item("FILE A PARMEGIANA", "45.50", "1", "45.50", {QStringLiteral("SEM QUEIJO")})
            << item("REFRIGERANTE LATA", "6.00", "2", "12.00");
    // The payment carries the full total, which the text prints as "TOTAL EM PAGAMENTO PENDENTE".
    d.pagamentos << CupomPagamento{QStringLiteral("PAGAMENTO PENDENTE"), M("63.25")};
    return d;
}
OpcoesCupom opcoesPreConta()
{
    // The cover label is set although the bill has no cover charge. That lets the rule test show
    // that a zero amount, and not a missing label, keeps the line out.
    OpcoesCupom o;
    o.variacao_relatorio = 1;
    o.mensagem_couvert = QStringLiteral("Couvert (+):");
    o.mensagem_final = QStringLiteral("Taxa de serviço opcional");
    o.Pre_Fechamento = true;
    return o;
}

// A table's receipt: customer, a pizza in halves, cover charge and tip, a discount.
DadosCupom reciboMesa()
{
    // Starts from a copy of the pre-bill, so whatever is not set again stays as it was: table,
    // waiter, dates, number of people and the 31.63 per person. The two halves of 25.00 raise the
    // items from 57.50 to 107.50. The total is then 107.50 + 10.75 + 20.00 + 5.00 - 2.00 = 141.25,
    // and 150.00 paid leaves 8.75 in change.
    DadosCupom d = preContaMesa();
    CupomVenda &v = d.venda;
    v.numero_cupom = QStringLiteral("000123");
    v.total_couvert = M("20.00");
    v.gorjeta = M("5.00");
    v.desconto = M("2.00");
    // Not part of the sum above: the total of 141.25 comes out without taking this 1.50 off.
    v.valor_desconto_itens = M("1.50");
    v.total_itens = M("107.50");
    v.valor_tx = M("10.75");
    v.valor_total_venda = M("141.25");
    v.nro_itens = 4;
    v.valor_troco = M("8.75");
    // Filled by position, so the empty braces hold the places of the fields left blank. Dropping
    // one would shift the district, city and phone into the wrong fields.
    d.cliente = CupomCliente{QStringLiteral("ANA PAULA"), QStringLiteral("RUA B, 10"), {}, {}, {}, QStringLiteral("JARDIM"),
                             QStringLiteral("CAMPINAS"), QStringLiteral("1999998888"), {}, {}, QStringLiteral("12345678909")};
    // Both halves are in group 1, and the second one alone has an optional, so the text has to
    // attach it to the right half.
    d.fracionados << fracao(1, "PIZZA CALABRESA", "50.00", "25.00")
                  << fracao(1, "PIZZA MUSSARELA", "50.00", "25.00", {QStringLiteral("BORDA RECHEADA")});
    // Assigns a new list instead of appending, because the copied pre-bill already holds the
    // pending payment of 63.25.
    d.pagamentos = {CupomPagamento{QStringLiteral("DINHEIRO"), M("150.00")}};
    return d;
}

// A delivery picked up at the counter: no fee line amount, change "TROCO", courier.
DadosCupom deliveryRetirada()
{
    DadosCupom d;
    CupomVenda &v = d.venda;
    v.tipo_venda = QStringLiteral("D");
    v.nro_venda = QStringLiteral("4512");
    v.numero_cupom = QStringLiteral("000777");
    v.nome_cliente = QStringLiteral("CARLOS SOUZA");
    v.endereco = QStringLiteral("AV BRASIL");
    // With this flag off the notes begin with "RETIRADA NO BALCÃO", before the text typed in
    // observacoes. The total equals the items, 38.00, and 50.00 in cash gives the 12.00 in change.
    v.b_taxa_entrega = false;
    v.observacoes = QStringLiteral("SEM CEBOLA");
    v.data_abertura = QDateTime(QDate(2026, 12, 17), QTime(19, 5));
    v.data_atual = QDateTime(QDate(2026, 12, 17), QTime(19, 30));
    v.total_itens = M("38.00");
    v.valor_total_venda = M("38.00");
    v.nro_itens = 1;
    v.valor_troco = M("12.00");
    // The street is left empty here and stands in the sale's endereco instead, while number,
    // complement and reference come from the customer. The ticket therefore has to draw on both.
    d.cliente = CupomCliente{QStringLiteral("CARLOS SOUZA"), {}, QStringLiteral("1500"), QStringLiteral("APTO 12"),
                             QStringLiteral("PERTO DA PADARIA"), QStringLiteral("VILA NOVA"), QStringLiteral("SANTOS"),
                             QStringLiteral("1332221111"), QStringLiteral("1332221112"), QStringLiteral("13988887777"), {}};
    d.itens << item("X-TUDO", "38.00", "1", "38.00");
    d.pagamentos << CupomPagamento{QStringLiteral("DINHEIRO"), M("50.00")};
    return d;
}

// A counter sale on credit with two instalments.
DadosCupom fiadoDuasParcelas()
{
    // The surcharge makes 100.00 + 3.00 = 103.00, and the two instalments of 51.50 add up to that
    // same amount. Both dates of the sale are equal.
    DadosCupom d;
    CupomVenda &v = d.venda;
    v.tipo_venda = QStringLiteral("B");
    v.nro_venda = QStringLiteral("981");
    v.numero_cupom = QStringLiteral("000981");
    v.data_abertura = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    v.data_atual = v.data_abertura;
    v.total_itens = M("100.00");
    v.acrescimo = M("3.00");
    v.valor_total_venda = M("103.00");
    v.nro_itens = 1;
    // The 37 characters of this description are more than the 23 that the item line gives it at 48
    // columns, so the golden texts also pin down what happens to a long name.
    d.itens << item("MARMITEX GRANDE COM FEIJOADA COMPLETA", "25.00", "4", "100.00");
    d.pagamentos << CupomPagamento{QStringLiteral("FIADO"), M("103.00")};
    d.parcelas << CupomParcela{QStringLiteral("981/1"), QDate(2027, 1, 17), M("51.50")}
               << CupomParcela{QStringLiteral("981/2"), QDate(2027, 2, 17), M("51.50")};
    return d;
}

// A checkout sale with the company header and footer left out.
DadosCupom checkoutSemCabecalho()
{
    // data_atual is not set, unlike in the other sales. Leaving out the header is not a property
    // of this data: it comes from suprimir_cabecalho_rodape_cupom in the options that go with it.
    DadosCupom d;
    CupomVenda &v = d.venda;
    v.tipo_venda = QStringLiteral("P");
    v.nro_venda = QStringLiteral("55");
    v.numero_cupom = QStringLiteral("000055");
    v.nome_vendedor = QStringLiteral("PEDRO");
    v.data_abertura = QDateTime(QDate(2026, 12, 17), QTime(9, 7));
    v.total_itens = M("9.90");
    v.valor_total_venda = M("9.90");
    v.nro_itens = 1;
    d.itens << item("CAFE EXPRESSO", "4.95", "2", "9.90");
    d.pagamentos << CupomPagamento{QStringLiteral("CARTAO DEBITO"), M("9.90")};
    return d;
}

// One row of the golden comparison. dados is a function and not a finished value, so each width
// gets freshly built data. nome is the first part of the golden text's name.
struct Caso {
    const char *nome;
    DadosCupom (*dados)();
    OpcoesCupom opcoes;
};

// Pairs each sale with the options it is compared under. The names must match the golden texts:
// "recibo_mesa" is looked up as recibo_mesa_48 and recibo_mesa_42, so a new row needs two golden
// texts.
QList<Caso> casos()
{
    OpcoesCupom recibo;
    recibo.mensagem_couvert = QStringLiteral("Couvert artístico");
    recibo.mensagem_comanda = QStringLiteral("VOLTE SEMPRE");
    OpcoesCupom delivery;
    delivery.entregador_delivery = QStringLiteral("RONALDO");
    OpcoesCupom fiado;
    fiado.variacao_relatorio = 1;
    OpcoesCupom semCabecalho;
    semCabecalho.suprimir_cabecalho_rodape_cupom = true;
    return {{"pre_conta_mesa", preContaMesa, opcoesPreConta()},
            {"recibo_mesa", reciboMesa, recibo},
            {"delivery_retirada", deliveryRetirada, delivery},
            {"fiado_duas_parcelas", fiadoDuasParcelas, fiado},
            {"checkout_sem_cabecalho", checkoutSemCabecalho, semCabecalho}};
}

QString golden(const QString &nome)
{
    return testsupport::textoGolden(QStringLiteral("cupom/") + nome);
}
// Keeps what the code built beside the build for review when it differs from the golden text.
void guarda(const QString &nome, const QString &texto)
{
    testsupport::guardaSaida(QStringLiteral("cupom/") + nome, texto);
}

// Gives each printing test its own program folder, printers and scripted dialogs. The program
// reaches the folder, the project record, the printers and the monitor through global state, so
// SetUp sets it and TearDown puts it back, or one test would leak into the next.
class Cupom : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and skips the test body, so nothing runs with a program folder
        // that does not exist.
        ASSERT_TRUE(pasta.isValid());
        core::setAppDir(pasta.path());
        core::RecProj() = core::Projeto{};
        setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed. Without it the program would keep a pointer to
        // printers that no longer exist.
        setImpressorasPOS(nullptr);
        // The monitor test installs callbacks that hold references to its local variables, which
        // are gone by now, so they must be removed.
        setMonitorImpressao({});
        core::RecProj() = core::Projeto{};
        core::setAppDir(QString());
    }
    // The order of these members matters: captura is built from the folder's path, so pasta comes
    // first. Members are destroyed in reverse, which lets captura go before the printers it
    // observes.
    QTemporaryDir pasta;
    ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.path()};
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// The pre-bill of a table at 48 columns, line by line as the layout gives it.
TEST(TextoCupom, PreContaDeMesaEm48Colunas)
{
    const QString R = QStringLiteral("</linha_simples>");
    const QStringList esperado{
        QStringLiteral("</zera>"),
        QStringLiteral("</ce><n>*** CUPOM PARA SIMPLES CONFERENCIA ***"),
        QStringLiteral("</ce>*** NAO É DOCUMENTO FISCAL *** </n>"),
        QStringLiteral("</ae>RESTAURANTE BOM SABOR"),
        esq(QStringLiteral("RUA DAS FLORES"), 40) + esq(QStringLiteral("120"), 8),
        esq(QStringLiteral("CENTRO"), 48),
        QStringLiteral("FONE: ") + esq(QStringLiteral("1133334444"), 40),
        R,
        QStringLiteral("<n>MESA 05</n>"),
        QStringLiteral("Cliente:    "),
        QStringLiteral("Garçon:     JOAO"),
        QStringLiteral("Abertura:   17/12/2026 20:15"),
        QStringLiteral("Fechamento: 17/12/2026 21:40"),
        R,
        QStringLiteral("Descrição do item          Valor  Qtde.    Total"),
        R,
        esq(QStringLiteral("FILE A PARMEGIANA"), 23) + dir(QStringLiteral("45,50"), 9) + dir(QStringLiteral("1,000"), 7)
            + dir(QStringLiteral("45,50"), 9),
        QStringLiteral("<n>    ") + esq(QStringLiteral("SEM QUEIJO"), 44) + QStringLiteral("</n>"),
        esq(QStringLiteral("REFRIGERANTE LATA"), 23) + dir(QStringLiteral("6,00"), 9) + dir(QStringLiteral("2,000"), 7)
            + dir(QStringLiteral("12,00"), 9),
        R,
        QStringLiteral("Sub total.............................:") + dir(QStringLiteral("57,50"), 9),
        QStringLiteral("    Desconto nos itens: 0,00"),
        esq(QStringLiteral("Taxa de serviço (+)"), 38, QLatin1Char('.')) + QStringLiteral(":") + dir(QStringLiteral("5,75"), 9),
        dir(QStringLiteral("_______________"), 48),
        QStringLiteral("<n><e>TOTAL PEDIDO") + dir(QStringLiteral("R$ 63,25"), 12) + QStringLiteral("</e></n>"),
        R,
        QStringLiteral("Qtde. de itens: 2"),
        QStringLiteral("Qtde. de pessoas: 2"),
        QStringLiteral("Total por pessoa: R$31,63"),
        R,
        esq(QStringLiteral("TOTAL EM PAGAMENTO PENDENTE"), 39) + dir(QStringLiteral("63,25"), 9),
        R,
        QStringLiteral("</ce><n>Taxa de serviço opcional</n>"),
        R,
        QStringLiteral("</ce>Sistema Vantora"),
        QStringLiteral("Versão 1.0.0"),
        R,
        QString(),
        QStringLiteral("</corte_total>"),
    };
    const QString texto = TextoCupomPOS(preContaMesa(), opcoesPreConta(), 48, contexto());
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    // Runs to the longer of the two lists. value(i) gives an empty text past the end, so an extra
    // or lost line shows up as a difference instead of an index error.
    for (int i = 0; i < qMax(linhas.size(), esperado.size()); ++i)
        EXPECT_EQ(linhas.value(i).toStdString(), esperado.value(i).toStdString()) << "line " << i;
    // Lines end in CR LF only.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
}

// Every edge case at both widths against its golden text.
TEST(TextoCupom, CasosEm48E42Colunas)
{
    for (const Caso &c : casos()) {
        for (int colunas : {48, 42}) {
            const QString nome = QStringLiteral("%1_%2").arg(QLatin1String(c.nome)).arg(colunas);
            SCOPED_TRACE(nome.toStdString());
            const QString texto = TextoCupomPOS(c.dados(), c.opcoes, colunas, contexto());
            const QString esperado = golden(nome);
            if (texto != esperado)
                guarda(nome, texto);
            // Needed beside the comparison: if the golden text were missing and the code returned
            // nothing, two empty texts would compare equal.
            EXPECT_FALSE(esperado.isEmpty()) << "golden text missing";
            EXPECT_EQ(texto.toStdString(), esperado.toStdString());
        }
    }
}

TEST(TextoCupom, RegrasDosCasos)
{
    const ContextoCupom ctx = contexto();
    // Pre-bill: no discount, change or instalment lines.
    const QString pre = TextoCupomPOS(preContaMesa(), opcoesPreConta(), 48, ctx);
    // The search includes "(-)" because the pre-bill does contain the word: its line "Desconto nos
    // itens: 0,00" stays.
    EXPECT_FALSE(pre.contains(QStringLiteral("Desconto (-)")));
    EXPECT_FALSE(pre.contains(QStringLiteral("TROCO")));
    // Cover and tip 0: neither line; with amounts both lines, 48 wide even on the 42-column layout.
    EXPECT_FALSE(pre.contains(QStringLiteral("GORJETA")));
    EXPECT_FALSE(pre.contains(QStringLiteral("Couvert")));
    OpcoesCupom o;
    o.mensagem_couvert = QStringLiteral("Couvert artístico");
    const QString r42 = TextoCupomPOS(reciboMesa(), o, 42, ctx);
    // The line is 38 + 1 + 9 = 48 characters long. The CR LF at the end of the search makes sure
    // that nothing follows the amount.
    EXPECT_TRUE(r42.contains(esq(QStringLiteral("GORJETA OFERECIDA"), 38, QLatin1Char('.')) + QStringLiteral(":")
                             + dir(QStringLiteral("5,00"), 9) + QStringLiteral("\r\n")));
    // Delivery without fee: OBS starts with the pick-up text, payments without "TOTAL EM ", change "TROCO".
    const QString dl = TextoCupomPOS(deliveryRetirada(), {}, 48, ctx);
    EXPECT_TRUE(dl.contains(QStringLiteral("<n>OBS.: RETIRADA NO BALCÃO\r\nSEM CEBOLA\r\n")));
    EXPECT_TRUE(dl.contains(esq(QStringLiteral("DINHEIRO"), 39) + dir(QStringLiteral("50,00"), 9)));
    EXPECT_TRUE(dl.contains(QStringLiteral("<n><e>") + esq(QStringLiteral("TROCO"), 16) + dir(QStringLiteral("12,00"), 8)));
    // The 42-column delivery ticket drops the company and sale headers.
    const QString dl42 = TextoCupomPOS(deliveryRetirada(), {}, 42, ctx);
    EXPECT_FALSE(dl42.contains(QStringLiteral("RESTAURANTE")));
    // With the headers dropped, the reset tag is followed at once by the banner.
    EXPECT_TRUE(dl42.startsWith(QStringLiteral("</zera>\r\n</ce><n>*** CUPOM")));
    // Instalments: table and signature.
    const QString fi = TextoCupomPOS(fiadoDuasParcelas(), {}, 48, ctx);
    // The instalment row fills 48 columns: 18 for the number with its dots, 10 for the date, 15
    // dots and the 5 characters of "51,50".
    EXPECT_TRUE(fi.contains(esq(QStringLiteral("981/1"), 18, QLatin1Char('.')) + QStringLiteral("17/01/2027")
                            + QString(15, QLatin1Char('.')) + QStringLiteral("51,50")));
    EXPECT_TRUE(fi.contains(QStringLiteral("</ce>") + QString(40, QLatin1Char('_')) + QStringLiteral("\r\nAssinatura do Cliente")));
    // Header suppressed: the banner stays, company and footer go.
    OpcoesCupom sup;
    sup.suprimir_cabecalho_rodape_cupom = true;
    const QString sc = TextoCupomPOS(checkoutSemCabecalho(), sup, 48, ctx);
    EXPECT_TRUE(sc.contains(QStringLiteral("*** NAO É DOCUMENTO FISCAL ***")));
    EXPECT_FALSE(sc.contains(QStringLiteral("RESTAURANTE")));
    EXPECT_FALSE(sc.contains(QStringLiteral("Versão")));
    // The touch counter's mark turns a counter sale's charge line into the service label at 48 columns only.
    ContextoCupom touch = ctx;
    touch.usa_touch = true;
    DadosCupom balcao = fiadoDuasParcelas();
    // The sale now has two different charges, 7.00 here and the surcharge of 3.00, so the printed
    // amount tells which field was used. At 48 columns the line shows 7,00 and at 42 columns 3,00,
    // there with the label cut to 32 so that 32 + 1 + 9 = 42.
    balcao.venda.valor_tx = M("7.00");
    EXPECT_TRUE(TextoCupomPOS(balcao, {}, 48, touch).contains(esq(QStringLiteral("Acréscimos (+)"), 38, QLatin1Char('.'))
                                                              + QStringLiteral(":") + dir(QStringLiteral("7,00"), 9)));
    EXPECT_TRUE(TextoCupomPOS(balcao, {}, 42, touch).contains(esq(QStringLiteral("Acréscimos (+)"), 32, QLatin1Char('.'))
                                                              + QStringLiteral(":") + dir(QStringLiteral("3,00"), 9)));
    // Any other width: nothing.
    EXPECT_TRUE(TextoCupomPOS(preContaMesa(), {}, 40, ctx).isEmpty());
}

TEST_F(Cupom, ImprimeAsViasNaImpressora)
{
    // The layout is saved as "CAIXA" while the options ask for "caixa": the printer name is
    // matched without regard to case.
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    OpcoesCupom o = opcoesPreConta();
    o.impressora = QStringLiteral("caixa");
    o.numero_vias = 3;
    ImprimeCupomPOS(preContaMesa(), o, contexto());
    // Three copies arrive as three separate prints. This has to stop the test on a wrong count,
    // because the next lines index into the list.
    ASSERT_EQ(captura.impressoes().size(), 3);
    EXPECT_EQ(captura.impressoes()[1], captura.impressoes()[0]);
    EXPECT_EQ(captura.impressoes()[2], captura.impressoes()[0]);
    // The bytes of the pre-bill: what the driver makes of the golden text, in Windows-1252 with the cut at the end.
    const QByteArray b = captura.impressoes()[0];
    // A second driver with the same layout translates the golden text, so the comparison covers
    // the whole path from data to bytes. The checks after it look for single commands, which would
    // still catch an error that both drivers share.
    platform::TDAZuPosPrinter ref;
    AplicaLayoutImpressora(ref, LerLayoutImpressora(CaminhoLayoutImpressora(QStringLiteral("CAIXA"))), 6);
    EXPECT_EQ(b, ref.TraduzirTagsTexto(golden(QStringLiteral("pre_conta_mesa_48"))));
    EXPECT_TRUE(b.contains(QByteArray("\x1b@", 2)));
    EXPECT_TRUE(b.contains(QByteArray("NAO \xc9 DOCUMENTO")));
    // The length is given because the command ends in a zero byte, at which a plain C string would
    // stop.
    EXPECT_TRUE(b.contains(QByteArray("\x1d" "V\x00", 3)));
    EXPECT_FALSE(b.contains("<n>"));
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Cupom, LarguraNaoSuportadaNaoImprimeEAvisa)
{
    // 40 columns is a width for which TextoCupomPOS returns an empty text. The receipt must then
    // end in an error that names the width, and not in a blank print.
    captura.gravaLayout(QStringLiteral("CAIXA"), 40);
    ImprimeCupomPOS(preContaMesa(), opcoesPreConta(), contexto());
    EXPECT_TRUE(captura.impressoes().isEmpty());
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro ao iniciar a impressora:CAIXA! Detalhes:\n")));
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("40")));

    // With the print monitor: two log lines and a beep, no box.
    QStringList linhas;
    int bipes = 0;
    // The first callback takes a log line, the second one the beep. Installing them is not enough:
    // MonitorImpressao in the project record is switched on as well.
    setMonitorImpressao({[&](const QString &l) { linhas << l; }, [&] { ++bipes; }});
    core::RecProj().MonitorImpressao = true;
    dialogos.clear();
    ImprimeCupomPOS(preContaMesa(), opcoesPreConta(), contexto());
    EXPECT_EQ(dialogos.count(), 0);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0], QStringLiteral("Erro ao iniciar a impressora:CAIXA ! Detalhes: "));
    EXPECT_EQ(bipes, 1);
    EXPECT_TRUE(captura.impressoes().isEmpty());
}

TEST_F(Cupom, PreVisualizacaoNaoImprime)
{
    captura.gravaLayout(QStringLiteral("CAIXA"), 42);
    OpcoesCupom o = opcoesPreConta();
    o.pre_visualizar_relatorio = true;
    QString memo;
    // Stands in for the user at the preview window: it takes the window's text and closes it with
    // Rejected. If another kind of dialog opened, memo would stay empty and the last comparison
    // would fail.
    dialogos.answerDialog([&](QDialog *d) {
        auto *t = qobject_cast<TfrmVisualizaRelatorioTexto *>(d);
        if (t)
            memo = t->str_impressao;
        return int(QDialog::Rejected);
    });
    ImprimeCupomPOS(preContaMesa(), o, contexto());
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // The preview window is handed the same text, tags included, that the 42-column layout gives
    // for printing.
    EXPECT_EQ(memo.toStdString(), golden(QStringLiteral("pre_conta_mesa_42")).toStdString());
}

TEST_F(Cupom, MarcacaoNoTextoDosDadosSaiComoDigitada)
{
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    DadosCupom d = deliveryRetirada();
    // The note holds the very tags the layout uses, among them the one for the cut. Taken as
    // markup, it would cut the paper in the middle of the receipt.
    d.venda.observacoes = QStringLiteral("</corte_total> <n>NAO</n>");
    OpcoesCupom o;
    ImprimeCupomPOS(d, o, contexto());
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QByteArray b = captura.impressoes()[0];
    EXPECT_TRUE(b.contains("</corte_total> <n>NAO</n>"));
    // Only the receipt's own cut.
    EXPECT_EQ(b.count(QByteArray("\x1d" "V\x00", 3)), 1);
    // The preview shows the note as typed too.
    EXPECT_TRUE(removeTagsDAZU(TextoCupomPOS(d, o, 48, contexto()), 48).contains(QStringLiteral("</corte_total> <n>NAO</n>")));
}

TEST_F(Cupom, GavetaRecebeOPulsoNaSuaPorta)
{
    // A plain file serves as the drawer's port, so the bytes sent can be read back after the call.
    const QString porta = pasta.filePath(QStringLiteral("gaveta.prn"));
    chaves::CBPORTAIMPGAVETA.gravar(porta);
    chaves::CBMODELOIMPGAVETA.gravar(int(platform::ppEscPosEpson));
    EXPECT_TRUE(AbrirGaveta(true));
    QFile f(porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ESC p 0 is the ESC/POS drawer pulse. It ends in a zero byte, hence the explicit length.
    EXPECT_TRUE(f.readAll().startsWith(QByteArray("\x1bp\x00", 3)));
    EXPECT_FALSE(impressoras.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Cupom, GavetaComFalhaAvisaEInterrompeQuandoPedido)
{
    // The folder of this port does not exist, so opening it fails. The argument of AbrirGaveta
    // decides what follows the warning: false returns false to the caller, true throws
    // core::Abort.
    chaves::CBPORTAIMPGAVETA.gravar(pasta.filePath(QStringLiteral("nao/existe/gaveta.prn")));
    chaves::CBMODELOIMPGAVETA.gravar(int(platform::ppEscPosEpson));
    EXPECT_FALSE(AbrirGaveta(false));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Warning);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(
        QStringLiteral("Erro ao abrir a gaveta, verifique as configurações! Detalhes do erro:\n")));
    bool continuou = false;
    EXPECT_THROW(
        {
            AbrirGaveta(true);
            continuou = true;
        },
        core::Abort);
    EXPECT_FALSE(continuou);
    // One warning for each of the two calls: the one that throws has told the user first.
    EXPECT_EQ(dialogos.count(), 2);
}
