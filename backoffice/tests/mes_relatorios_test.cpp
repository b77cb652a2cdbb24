// The seeded month (mes_apoio.h) through every report that sums it, each run as its screen runs it: the
// figures each report must show are computed here from the month's own data, by the reports' definitions,
// for the company filter and at the month's edges (00:00 of the 1st belongs to March, 00:00 of April does
// not; a sale closed after midnight in a session opened before it).
#include "backoffice/tests/mes_apoio.h"

#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/uCaixaStatus.h"
#include "backoffice/uGraficoVendas.h"
#include "backoffice/uRelatorioABC.h"
#include "backoffice/uRelatorioEstoque.h"
#include "backoffice/uRelatorioVendas.h"
#include "backoffice/uRelatoriosAvulsos.h"
#include "backoffice/uRelatoriosCliente.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/report_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>
#include <QtCharts/QPieSlice>

#include <gtest/gtest.h>

#include <ostream>

using namespace backoffice;
using namespace mes;

// GoogleTest finds PrintTo by argument-dependent lookup, and QString is declared in the global
// namespace, so this overload stays outside the anonymous namespace below. With it a failed
// comparison shows the string as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Label -> figure, as "label=1234.50" lines in order, for readable failures.
using Figuras = QMap<QString, Currency>;
// Both sides of a comparison pass through here, so two sets are equal when their labels and their
// amounts at two decimals agree. QMap walks its keys sorted, which makes the order of a report's
// rows irrelevant: b=2 and a=1 give "a=1.00; b=2.00".
QString texto(const Figuras &f)
{
    QStringList l;
    for (auto it = f.begin(); it != f.end(); ++it)
        l << it.key() + QLatin1Char('=') + it.value().toString(2);
    return l.join(QStringLiteral("; "));
}

// Takes the field as raw units of four decimals. A value that yields no number counts as zero, so
// it surfaces as a wrong figure in the comparison instead of stopping the test.
Currency moeda(const QVariant &v) { return Currency::fromRaw(reports::toRaw4(v).value_or(0)); }

// These labels become part of the keys matched against the reports' tipo_venda field, so their
// spelling, accent included, must be the one the reports use.
QString tipoTexto(char t)
{
    switch (t) {
    case 'M': return QStringLiteral("Mesa");
    case 'B': return QStringLiteral("Balcão");
    case 'C': return QStringLiteral("Comanda");
    case 'D': return QStringLiteral("Delivery");
    case 'P': return QStringLiteral("PDV");
    default: return QStringLiteral("Outro");
    }
}

// Drops the time of day: the comanda closed at 00:30 of the 15th gives "15/03/2026", although it
// was opened on the 14th. Kinds 4 and 5 are matched on this exact format in their dia field.
QString dia(const QDateTime &d) { return d.date().toString(QStringLiteral("dd/MM/yyyy")); }

QString textoPdf(const reports::PreparedReport &r)
{
    // The directory and the PDF in it are deleted when this function returns, so the text is
    // extracted before that and only the text leaves.
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/rel.pdf");
    reports::exportPdf(r, pdf);
    return reptest::pdfText(pdf);
}

// The rows of a report's data as figures: the key built from the row, the value from one field.
template <typename Chave>
Figuras figuras(const reports::DataSource &d, Chave chave, const char *campo)
{
    // Rows with the same key add up instead of replacing one another, so a sale that a query
    // joined twice shows a doubled figure. A row whose amount is zero still creates its label, so
    // an unexpected row fails the comparison too.
    Figuras f;
    for (int i = 0; i < d.rowCount(); ++i)
        f[chave(i)] += moeda(d.value(i, QLatin1String(campo)));
    return f;
}

// Sale numbers repeat between the companies (both have a sale 1 and a sale 2), so the company is
// filtered here before anything is keyed by sale or product.
QList<Venda> daEmpresa(int emp)
{
    QList<Venda> out;
    for (const Venda &v : vendas())
        if (v.emp == emp)
            out << v;
    return out;
}

// The sales a closing-based report sums: closed and not cancelled, closed within March.
QList<Venda> fechadasNoMes(int emp)
{
    QList<Venda> out;
    // For company 1 this leaves sales 1, 10, 2, 3, 5 and 6. Sale 10 was opened in February but
    // closed at 00:00 of the 1st, so it is in; sale 7 was opened on March 31 but closed at 00:00
    // of April, so it is out; sale 4 closed in March but was cancelled.
    for (const Venda &v : daEmpresa(emp))
        if (v.fechamentoValido() && noMes(v.fechamento))
            out << v;
    return out;
}

// Seeds the month anew for each test, so a test may change the session or the data without
// touching the next one. The tests compute their expected figures from the lists in mes_apoio.h,
// run the screen or report function against the database and compare the two.
class MesRelatorios : public ::testing::Test {
protected:
    // The connection is set before the seeding, and the folder is checked first: a failed ASSERT
    // here makes GoogleTest skip the test body, so no report runs on a half-prepared month.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&apoio::db());
        semeia();
    }
    // Resets the shared state behind RecProj() to its defaults, so that what one test leaves there
    // does not reach the next.
    void TearDown() override { core::RecProj() = {}; }

    // Runs a kind of the sales report dialog over March of the session's company, as its button does.
    const RelatorioPronto *roda(int tipo, int tipoVenda = 0)
    {
        // Assigning the new form destroys the one of the previous call, so a caller must finish
        // with an earlier report before calling again. The kind goes to the constructor and also
        // to the combo box below, whose index must therefore equal the kind's number.
        frm = std::make_unique<TfrmRelatorioVendas>(nullptr, tipo);
        frm->show();
        frm->dtpDataInicial->setDate(QDate(2026, 3, 1));
        frm->dtpDataFinal->setDate(QDate(2026, 3, 31));
        frm->cbRelatorio->setCurrentIndex(tipo);
        frm->rgFiltro->button(tipoVenda)->setChecked(true);
        // Forgets the messages of earlier runs, so that a test reading messages() sees what this
        // run produced. The answer for the dialog has to be scripted before click(), which runs
        // the button's handler to its end before it returns.
        dialogos.clear();
        dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        frm->btImprimir->click();
        return frm->ultimoRelatorio();
    }

    // Members are destroyed in reverse order: the form goes first, while the dialog script and the
    // application folder it may use still exist. Keep frm last.
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    std::unique_ptr<TfrmRelatorioVendas> frm;
};

} // namespace

TEST_F(MesRelatorios, ServiceChargeCountsEachSaleOnceOnTheDayOfItsClosing)
{
    for (int emp : {1, 2}) {
        SCOPED_TRACE(emp);
        // The report takes its company from the session, so the session is switched before roda()
        // builds the form.
        apoio::sessao(MARIA, nomeUsuario(MARIA), QStringLiteral("MARIA"), emp);
        for (int filtro : {0, 1}) { // all kinds, tables only
            Figuras taxa, qtde, total, couvert;
            for (const Venda &v : fechadasNoMes(emp)) {
                if (filtro == 1 && v.tipo != 'M')
                    continue;
                // The charge belongs to the courier when the sale has one, otherwise to the sale's
                // user: delivery 3 counts for CARLOS, not for MARIA who registered it.
                const QString pessoa = nomeUsuario(v.entregador ? v.entregador : v.usuario);
                const QString chave = pessoa + QLatin1Char('|') + tipoTexto(v.tipo) + QLatin1Char('|') + dia(v.fechamento);
                // A sale without service charge must give no row here: checkout sale 5 and sale 2
                // of company 2 add nothing to the three maps. The total is the whole sale's, so
                // table 1 brings 7.50 of charge, a count of 1 and a total of 89.50.
                if (v.servico > Currency()) {
                    taxa[chave] += v.servico;
                    qtde[chave] += Currency::fromInt(1);
                    total[chave] += v.total();
                }
                // Couvert is kept apart from the service charge and has no person in its key.
                // Table 1 is the one sale with it: 3 + 4 = 7.00 under "Mesa|01/03/2026".
                if (v.couvert() > Currency())
                    couvert[tipoTexto(v.tipo) + QLatin1Char('|') + dia(v.fechamento)] += v.couvert();
            }
            const RelatorioPronto *r = roda(4, filtro);
            ASSERT_TRUE(r);
            const auto chave = [r](int i) -> QString {
                return r->dados->value(i, QStringLiteral("pessoa")).toString() + QLatin1Char('|') +
                       r->dados->value(i, QStringLiteral("tipo_venda")).toString() + QLatin1Char('|') +
                       r->dados->value(i, QStringLiteral("dia")).toString();
            };
            // Charge, count and total are compared separately, because a sale repeated by a join
            // would raise the count and the total even if the charge had been corrected for it.
            EXPECT_EQ(texto(figuras(*r->dados, chave, "total_acrescimo_venda")), texto(taxa));
            EXPECT_EQ(texto(figuras(*r->dados, chave, "qtd_venda")), texto(qtde));
            EXPECT_EQ(texto(figuras(*r->dados, chave, "total_venda")), texto(total));

            const RelatorioPronto *c = roda(5, filtro);
            // Company 2 has no couvert under either filter, so this branch expects the "no data"
            // message and nothing else; roda() has cleared the messages of the run before.
            if (couvert.isEmpty()) {
                EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período selecionado!")});
                continue;
            }
            ASSERT_TRUE(c);
            const auto chaveCouvert = [c](int i) -> QString {
                return c->dados->value(i, QStringLiteral("tipo_venda")).toString() + QLatin1Char('|') +
                       c->dados->value(i, QStringLiteral("dia")).toString();
            };
            EXPECT_EQ(texto(figuras(*c->dados, chaveCouvert, "total_acrescimo_venda")), texto(couvert));
        }
    }
}

TEST_F(MesRelatorios, ServiceChargeScreenShowsTheSameFullChargeOnce)
{
    // Sales 1, 10, 2, 3 and 6 give 7.50 + 1 + 4.95 + 6 + 6 = 25.45. The 7.00 of couvert of table 1
    // stays out, and a charge shared out over several rows passes as long as the rows add up to
    // the full amount.
    Currency esperado;
    for (const Venda &v : fechadasNoMes(1))
        esperado += v.servico;
    TFmRelTaxas t(nullptr);
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    t.cbRelatorio->button(0)->setChecked(true);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    t.btImprimirClick();
    ASSERT_TRUE(t.ultimoRelatorio());
    Currency soma;
    for (int i = 0; i < t.ultimoRelatorio()->linhas(); ++i)
        soma += moeda(t.ultimoRelatorio()->dados->value(i, QStringLiteral("total_acrescimo_venda")));
    EXPECT_EQ(soma, esperado);
}

TEST_F(MesRelatorios, ChartsCountEachSaleOnceInThePeriodOfItsClosing)
{
    // Products by quantity and by value, customers by number of sales, service charge per person by value.
    Figuras quantidade, valor, clientes, taxa;
    for (const Venda &v : fechadasNoMes(1)) {
        for (const Item &i : v.itens)
            if (i.ativo()) {
                // The chart's labels carry the first 25 characters of a name, so the long one
                // becomes "PIZZA GRANDE DE CALABRESA". Cancelled items are skipped: table 1 adds
                // no BATATA FRITA.
                quantidade[produto(i.produto).nome.left(25)] += platform::toCurrency(i.qtd);
                valor[produto(i.produto).nome.left(25)] += i.total();
            }
        if (v.cliente)
            clientes[QStringLiteral("%1 %2").arg(v.cliente).arg(v.cliente == 1 ? QStringLiteral("ANA CLIENTE") : QStringLiteral("BRUNO CLIENTE"))] +=
                Currency::fromInt(1);
        // Unlike the service charge report, this chart includes couvert and credits the waiter of
        // the first item when there is no courier. JOAO gets 14.50 + 4.95 + 6 = 25.45, CARLOS
        // 6.00, and counter sale 10, which has no waiter, puts 1.00 under an empty label.
        if (v.acrescimo() > Currency()) {
            const int pessoa = v.entregador ? v.entregador : v.itens.first().garcom;
            taxa[pessoa ? nomeUsuario(pessoa) : QString()] += v.acrescimo();
        }
    }
    const struct {
        int tipo;
        bool porValor;
        Figuras esperado;
    } casos[] = {{0, false, quantidade}, {0, true, valor}, {2, false, clientes}, {4, true, taxa}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        TfrmGraficoVendas g(nullptr, c.tipo);
        g.dtpDataInicial->setDate(QDate(2026, 3, 1));
        g.dtpDataFinal->setDate(QDate(2026, 3, 31));
        g.rgFiltroTipo->button(c.porValor ? 1 : 0)->setChecked(true);
        g.btAbrirRegistroClick();
        ASSERT_TRUE(g.serie(1));
        Figuras obtido;
        // Slices with the same label are added up, so a person or product split over two slices
        // still compares by its total, while a sale counted twice shows as too much.
        for (const QPieSlice *s : g.serie(1)->slices())
            obtido[s->label()] += Currency::fromDouble(s->value());
        EXPECT_EQ(texto(obtido), texto(c.esperado));
    }

    // The monthly result: money in once (the credit-account sale when it is received), less the payables paid.
    Currency receitas;
    // Sale 5 was put on the credit account, so its 57 is left out here and enters below as the
    // receivable paid. Counting both would show the same money twice. The loop gives 89.50 + 21 +
    // 59.95 + 30 + 70 = 270.45.
    for (const Venda &v : fechadasNoMes(1))
        for (const Pagamento &p : v.pagamentos)
            if (p.forma != CREDIARIO)
                receitas += p.valor;
    receitas += R("57"); // the receivable of sale 5, received on the 31st
    Currency despesas;
    // Selects by the payable's creation date: the 12 of March 10 counts, the 8 created at 00:00 of
    // April does not. The expected result is 270.45 + 57 - 12 = 315.45.
    for (const Conta &c : contasPagas())
        if (noMes(c.data))
            despesas += c.valor;
    TfrmGraficoVendas g(nullptr, 5);
    // The month combos count from zero, so index 2 is March, as the slice label "03/2026" below
    // confirms.
    g.cbMesInicial->setCurrentIndex(2);
    g.cbAnoInicial->setCurrentText(QStringLiteral("2026"));
    g.cbMesFinal->setCurrentIndex(2);
    g.cbAnoFinal->setCurrentText(QStringLiteral("2026"));
    g.btAbrirRegistroClick();
    ASSERT_TRUE(g.serie(2));
    ASSERT_EQ(g.serie(2)->count(), 1);
    EXPECT_EQ(g.serie(2)->slices()[0]->label(), QStringLiteral("03/2026"));
    EXPECT_EQ(Currency::fromDouble(g.serie(2)->slices()[0]->value()), receitas - despesas);
}

TEST_F(MesRelatorios, AbcLeavesCancelledItemsOutAndTakesMarchFromItsFirstMidnight)
{
    // Closed sales opened in March; active items with a price.
    Figuras quantidade;
    Currency soma;
    // Selection goes by the opening here, not the closing: sale 7, opened at 23:50 of the 31st and
    // closed in April, is in, and sale 10, opened in February, is out. The quantities are 11
    // REFRIGERANTE LATA, 6 X-BURGER, 2 pizzas and 2 BATATA FRITA, 21 in total.
    for (const Venda &v : daEmpresa(1))
        if (v.sit == 1 && noMes(v.abertura))
            for (const Item &i : v.itens)
                if (i.ativo() && i.unitario > Currency()) {
                    quantidade[produto(i.produto).codigo] += platform::toCurrency(i.qtd);
                    soma += platform::toCurrency(i.qtd);
                }
    TfrmRelatorioABC t(nullptr);
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    t.rgTipoAnalise->button(0)->setChecked(true);
    t.rgTipoGrupo->button(0)->setChecked(true);
    t.btPesquisarClick();
    ASSERT_TRUE(t.linhas());
    const auto &d = *t.linhas();
    EXPECT_EQ(texto(figuras(d, [&d](int i) -> QString { return d.value(i, QStringLiteral("cod_ref")).toString(); }, "total_quantidade")),
              texto(quantidade));
    // The share is of the quantity, not of the value: X01 has 6 of 21, so 6 × 100 / 21 rounds to
    // 28.57. Both sides are rounded to two decimals before they are compared.
    for (int i = 0; i < d.rowCount(); ++i) {
        const QString codigo = d.value(i, QStringLiteral("cod_ref")).toString();
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("percent"))).round2(),
                  quantidade[codigo].mul(Currency::fromInt(100)).div(soma).round2())
            << codigo.toStdString();
    }
}

TEST_F(MesRelatorios, ProductsSoldByLaunchAndBySaleDateWithTheStockOfEverySector)
{
    // Balances of one product in several sectors are summed: REFRIGERANTE LATA has 10 + 5 = 15.
    Figuras estoque;
    for (const Produto &p : produtos())
        if (p.emp == 1)
            for (const auto &[setor, qtd] : p.setores)
                estoque[p.codigo] += platform::toCurrency(qtd);
    // Kind 0: items launched in March (the sale's opening here) of closed sales; kind 1: closed sales opened in
    // March. Both the same rows in this month, as every item was launched when its sale opened.
    Figuras quantidade, total;
    for (const Venda &v : daEmpresa(1))
        if (v.sit == 1 && noMes(v.abertura))
            for (const Item &i : v.itens)
                if (i.ativo()) {
                    quantidade[produto(i.produto).codigo] += platform::toCurrency(i.qtd);
                    total[produto(i.produto).codigo] += i.total();
                }
    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        const RelatorioPronto *r = roda(tipo);
        ASSERT_TRUE(r);
        const auto &d = *r->dados;
        const auto codigo = [&d](int i) -> QString { return d.value(i, QStringLiteral("codigo")).toString(); };
        EXPECT_EQ(texto(figuras(d, codigo, "quantidade")), texto(quantidade));
        EXPECT_EQ(texto(figuras(d, codigo, "total")), texto(total));
        Figuras est;
        // Assigned, not added: the balance belongs to the product, so it would be multiplied if a
        // product came on more than one row.
        for (int i = 0; i < d.rowCount(); ++i)
            est[codigo(i)] = moeda(d.value(i, QStringLiteral("estoque")));
        // Walks the products the report shows. X-BURGER is in no sector, so value() returns a
        // default Currency and the report must show zero for it.
        for (auto it = est.begin(); it != est.end(); ++it)
            EXPECT_EQ(it.value(), estoque.value(it.key())) << it.key().toStdString();
    }
}

TEST_F(MesRelatorios, MarginsUsersAndDailySalesLeaveCancelledSalesOutAndKeepToTheCompany)
{
    // Kind 20: one row per active item of the sales with a fiscal document issued in March, not cancelled.
    int linhas20 = 0;
    Figuras porUsuario, porDia;
    for (const Venda &v : daEmpresa(1)) {
        if (v.sit == 2)
            continue;
        // Sales 1, 3 and 6 qualify with 3, 1 and 2 active items, so six rows are expected. Sale 4
        // also has a fiscal document, but the check above has dropped it as cancelled.
        if (!v.fiscal.isEmpty() && noMes(v.fechamento))
            for (const Item &i : v.itens)
                linhas20 += i.ativo() ? 1 : 0;
        // The sales by user include the open table 8, with its 20.00 of items and no charges; the
        // daily sales leave it out and take the full total. MARIA sums 255.00 and JOAO 55.00;
        // March 14 shows 59.95 + 30 = 89.95.
        if (noMes(v.abertura)) {
            porUsuario[nomeUsuario(v.usuario)] += v.itensAtivos();
            if (v.sit != 8)
                porDia[dia(v.criacao())] += v.total();
        }
    }
    const RelatorioPronto *r = roda(20);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->linhas(), linhas20);

    r = roda(28);
    ASSERT_TRUE(r);
    EXPECT_EQ(texto(figuras(*r->dados, [r](int i) -> QString { return r->dados->value(i, QStringLiteral("nome")).toString(); }, "total")),
              texto(porUsuario));

    r = roda(30);
    ASSERT_TRUE(r);
    EXPECT_EQ(texto(figuras(*r->dados, [r](int i) -> QString { return dia(QDateTime(r->dados->value(i, QStringLiteral("data")).toDate(), QTime())); }, "sum")),
              texto(porDia));
}

TEST_F(MesRelatorios, DailyFinancialSummaryPutsAReceiptOnTheDayOfItsSession)
{
    struct Dia {
        int caixas = 0;
        Currency inicial, vendas, suprimentos, retiradas;
    };
    QMap<QDate, Dia> dias;
    QMap<int, QDate> diaDaSessao;
    // A day is defined by the opening of its sessions, so sessions 2 and 3 share March 14: two
    // sessions and 50 + 80 = 130 of opening money. This map also sends the receipts taken after
    // midnight in session 3 back to the 14th.
    for (const Sessao &s : sessoes())
        if (s.emp == 1 && noMes(s.abertura)) {
            Dia &d = dias[s.abertura.date()];
            ++d.caixas;
            d.inicial += s.inicial;
            diaDaSessao[s.id] = s.abertura.date();
        }
    QMap<QString, Currency> formas;
    const QStringList nomesFormas{QString(), QStringLiteral("DINHEIRO"), QStringLiteral("CARTAO CREDITO"), QStringLiteral("CHEQUE"),
                                  QStringLiteral("CREDIARIO")};
    // The filter is the session, not the closing date, and the credit-account receipt counts as a
    // sale here. Sale 7 drops out because session 5 opened in April, and the advance of table 8
    // because that sale has no closing.
    for (const Venda &v : daEmpresa(1))
        if (v.fechamentoValido())
            for (const Pagamento &p : v.pagamentos)
                if (v.vinculado(p) && diaDaSessao.contains(p.caixa)) {
                    dias[diaDaSessao[p.caixa]].vendas += p.valor;
                    formas[nomesFormas[p.forma]] += p.valor;
                }
    // Entries of type 'E' go to the supplies column whatever their class, so the receivable of 57
    // joins the 25 of change on the 31st, giving 82.
    for (const mes::MovimentoCaixa &m : movimentosCaixa())
        if (m.emp == 1 && diaDaSessao.contains(m.caixa))
            (m.tipo == 'E' ? dias[diaDaSessao[m.caixa]].suprimentos : dias[diaDaSessao[m.caixa]].retiradas) += m.valor;

    const RelatorioPronto *r = roda(32);
    ASSERT_TRUE(r);
    const auto &d = *r->dados;
    ASSERT_EQ(d.rowCount(), dias.size());
    Currency acumulado, somaVendas;
    int i = 0;
    // QMap yields the days in ascending order, so row i must be the i-th day for the running
    // balance to match. The days close at 210.50, 130 + 89.95 + 10 - 5 = 224.95 and 314.00, which
    // accumulate to 210.50, 435.45 and 749.45.
    for (auto it = dias.begin(); it != dias.end(); ++it, ++i) {
        SCOPED_TRACE(it.key().toString(Qt::ISODate).toStdString());
        const Dia &e = it.value();
        const Currency saldo = e.inicial + e.vendas + e.suprimentos - e.retiradas;
        acumulado += saldo;
        somaVendas += e.vendas;
        EXPECT_EQ(d.value(i, QStringLiteral("data_abertura")).toDate(), it.key());
        EXPECT_EQ(d.value(i, QStringLiteral("caixas_qtd")).toInt(), e.caixas);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("inicial"))), e.inicial);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("total_vendas"))), e.vendas);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("suprimentos"))), e.suprimentos);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("retiradas"))), e.retiradas);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("saldo"))), saldo);
        EXPECT_EQ(moeda(d.value(i, QStringLiteral("acumulado"))), acumulado);
    }
    // The page's form totals are the same receipts as its sales column.
    Currency somaFormas;
    for (auto it = formas.begin(); it != formas.end(); ++it)
        somaFormas += it.value();
    EXPECT_EQ(somaFormas, somaVendas);
    const QString pdf = textoPdf(r->relatorio->prepared());
    // Checks the printed page as well as the data: DINHEIRO 160.50, CARTAO CREDITO 79.95, CHEQUE
    // 30 and CREDIARIO 57 make the 327.45 of the sales column.
    for (auto it = formas.begin(); it != formas.end(); ++it)
        EXPECT_TRUE(pdf.contains(it.key() + QStringLiteral(": ") + it.value().toBr())) << it.key().toStdString() << pdf.toStdString();
}

// Each session's totals by kind are the money it received for sales whose closing stands (the comanda's advance
// in the day session, its card after midnight in the night session); each such sale, with its service charge,
// couvert and products, counts once, in the session its closing was made in; cancelled sales nowhere.
TEST_F(MesRelatorios, SessionListTakesTheMoneyEachSessionReceivedAndEachSaleOnceInTheSessionOfItsClosing)
{
    TfrmCaixaStatus s(nullptr, false);
    s.dtpDataInicial->setDate(QDate(2026, 3, 1));
    s.dtpDataFinal->setDate(QDate(2026, 3, 31));
    s.FiltraCaixaData();
    QList<int> esperadas;
    for (const Sessao &x : sessoes())
        if (x.emp == 1 && noMes(x.abertura))
            esperadas << x.id;
    ASSERT_EQ(s.qrCaixa().rowCount(), esperadas.size()); // the session opened at 00:00 of April is April's
    // The two arrays run in parallel: the letter at position k is the sale type whose columns end
    // in nomes[k]. A change to one needs the same change in the other.
    const char *tipos = "MDBCP";
    const char *nomes[] = {"mesa", "delivery", "balcao", "comanda", "pdv"};
    bool repartida = false; // a sale whose money two sessions received
    for (int id : esperadas) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(s.posicionaCaixa(id));
        Currency servico, couvert, produtos;
        for (int k = 0; k < 5; ++k) {
            Currency total;
            int contadas = 0;
            for (const Venda &v : daEmpresa(1)) {
                if (v.tipo != tipos[k] || !v.fechamentoValido())
                    continue;
                // Money goes to the session that received it, while the count, charges and
                // products below go to the session of the closing. Comanda 2 gives session 2 a
                // total of 20.00 with a count of 0, and session 3 a total of 39.95 with a count of
                // 1.
                for (const Pagamento &p : v.pagamentos)
                    if (p.caixa == id && v.vinculado(p)) {
                        total += p.valor;
                        repartida |= p.caixa != v.caixaFechamento();
                    }
                if (v.caixaFechamento() == id) {
                    ++contadas;
                    servico += v.servico;
                    couvert += v.couvert();
                    produtos += v.itensAtivos();
                }
            }
            const QString n = QLatin1String(nomes[k]);
            EXPECT_EQ(s.qrCaixa().field(s.linhaSelecionada(), QStringLiteral("total_") + n).asCurrency(), total) << nomes[k];
            EXPECT_EQ(s.qrCaixa().field(s.linhaSelecionada(), QStringLiteral("qtde_vendas_") + n).asInt(), contadas) << nomes[k];
        }
        const ResumoCaixa r = s.resumoSelecionado();
        EXPECT_EQ(r.acrescimo_venda, servico);
        EXPECT_EQ(r.valor_couvert, couvert);
        Currency vendidos;
        for (const ProdutoVendido &p : CarregaDetalhado(apoio::db(), r).produtos)
            vendidos += p.valor;
        EXPECT_EQ(vendidos, produtos);
    }
    // Guards the data itself: without a sale paid across two sessions, the loop could not tell the
    // two rules apart.
    EXPECT_TRUE(repartida);
}

// A sale's cancelled items are cancellations of the session its closing was made in, whatever sessions hold
// its money (the split comanda's in the night session only); a cancelled sale's items, of the session it was
// opened in. The session report and the detailed receipt's audit list the same rows, each once.
TEST_F(MesRelatorios, CancelledItemsAreListedInTheSessionOfTheSalesClosingOnly)
{
    bool repartida = false; // a sale with a cancelled item whose money two sessions received
    for (const Sessao &x : sessoes()) {
        if (x.emp != 1)
            continue;
        SCOPED_TRACE(x.id);
        QStringList esperado, auditoria;
        for (const Venda &v : daEmpresa(1)) {
            const bool cancelada = v.sit == 2;
            // Comanda 2 is listed in session 3, where its closing was made, though session 2 holds
            // its advance. Cancelled sale 4 goes to session 2, and sale 9, which has no receipt,
            // to session 4.
            if (cancelada ? v.caixaAbertura() != x.id : !(v.fechamentoValido() && v.caixaFechamento() == x.id))
                continue;
            // A cancelled sale contributes its whole list of items, a standing one just the
            // cancelled items, summed by product. Sale 2 gives "2|BATATA FRITA|1.000|12.00"; the
            // audit row is the same without the sale number.
            QMap<int, QPair<Quantity, Currency>> porProduto;
            for (const Item &i : v.itens)
                if (cancelada || !i.ativo()) {
                    porProduto[i.produto].first += i.qtd;
                    porProduto[i.produto].second += i.total();
                }
            for (auto it = porProduto.begin(); it != porProduto.end(); ++it) {
                const QString linha = produto(it.key()).nome + QLatin1Char('|') + it.value().first.toString(3) + QLatin1Char('|') +
                                      it.value().second.toString(2);
                esperado << QString::number(v.id) + QLatin1Char('|') + linha;
                auditoria << linha;
            }
            if (!cancelada && !porProduto.isEmpty())
                for (const Pagamento &p : v.pagamentos)
                    repartida |= p.caixa != x.id;
        }
        ResumoCaixa s;
        s.id_caixa = x.id;
        s.id_empresa = 1;
        s.nome_usuario = nomeUsuario(MARIA);
        s.data_abertura = x.abertura.date();
        auto r = RelatorioSessao(apoio::db(), relProdutosCancelados, 0, s);
        // Session 5 has no cancelled item, so the report object must exist even when it has zero
        // rows.
        ASSERT_TRUE(r);
        QStringList obtido;
        for (int i = 0; i < r->linhas(); ++i)
            obtido << r->dados->value(i, QStringLiteral("id_venda")).toString() + QLatin1Char('|') +
                          r->dados->value(i, QStringLiteral("desc_produto")).toString() + QLatin1Char('|') +
                          moeda(r->dados->value(i, QStringLiteral("qtde_total_item"))).toString(3) + QLatin1Char('|') +
                          moeda(r->dados->value(i, QStringLiteral("valor_total_item"))).toString(2);
        // Sorting leaves the row order out of the test but keeps repetitions, so a row listed
        // twice still fails.
        std::sort(esperado.begin(), esperado.end());
        std::sort(obtido.begin(), obtido.end());
        EXPECT_EQ(obtido, esperado);
        QStringList audit;
        for (const Cancelamento &k : CarregaDetalhado(apoio::db(), s).cancelamentos)
            audit << k.desc_produto + QLatin1Char('|') + k.qtde.toString(3) + QLatin1Char('|') + k.valor.toString(2);
        std::sort(auditoria.begin(), auditoria.end());
        std::sort(audit.begin(), audit.end());
        EXPECT_EQ(audit, auditoria);
    }
    EXPECT_TRUE(repartida);
}

TEST_F(MesRelatorios, DetailedReceiptBalanceIsTheDrawersAsTheStatusScreenShowsIt)
{
    // Session 4 holds a credit-account sale and a card sale: the drawer's balance is its money in less its
    // money out, the credit-account sale left out.
    Currency saldo;
    // The opening money is 120; the movements below add 25 + 57 - 15, and the receipts 30 + 40 +
    // 10, for a balance of 267.00.
    for (const Sessao &x : sessoes())
        if (x.emp == 1 && x.id == 4)
            saldo += x.inicial;
    for (const mes::MovimentoCaixa &m : movimentosCaixa())
        if (m.emp == 1 && m.caixa == 4)
            saldo += m.tipo == 'E' ? m.valor : -m.valor;
    bool credito = false, cartao = false;
    // Open sales count too, because the advance of table 8 is already in the drawer. No reversal
    // is needed here, as session 4 holds no receipt of a cancelled sale.
    for (const Venda &v : daEmpresa(1))
        for (const Pagamento &p : v.pagamentos)
            if (p.caixa == 4) {
                credito |= p.forma == CREDIARIO;
                cartao |= p.forma == CARTAO;
                if (p.forma != CREDIARIO)
                    saldo += p.valor;
            }
    // Keeps the case meaningful: the session must hold both a credit-account receipt to leave out
    // and a card receipt to keep in.
    ASSERT_TRUE(credito && cartao);

    TfrmCaixaStatus s(nullptr, false);
    s.dtpDataInicial->setDate(QDate(2026, 3, 1));
    s.dtpDataFinal->setDate(QDate(2026, 3, 31));
    s.FiltraCaixaData();
    ASSERT_TRUE(s.posicionaCaixa(4));
    EXPECT_EQ(s.valorMostrado(QStringLiteral("SALDO ATUAL")), saldo.toBr(2, true));
    const QString detalhado = TextoDetalhadoCaixa(CarregaDetalhado(apoio::db(), s.resumoSelecionado()));
    EXPECT_TRUE(detalhado.contains(QStringLiteral("<n>SALDO DO CAIXA</n>:   <e>R$ ") + saldo.toBr(2, false)))
        << detalhado.toStdString();
    // The difference is the declared total less that balance.
    EXPECT_TRUE(detalhado.contains(QStringLiteral("DIFERENCA:        </n><e>R$ ") + (-saldo).toBr(2, false))) << detalhado.toStdString();
    // The amounts to confer are the drawer's, by form: their system total is that balance, and the
    // credit-account form is none of them.
    const QString conferencia = detalhado.mid(detalhado.indexOf(QStringLiteral("VALORES DE CONFERENCIA")));
    QString totalGeral;
    for (const QString &l : conferencia.split(QStringLiteral("\r\n")))
        if (l.startsWith(QStringLiteral("TOTAL GERAL  ")))
            totalGeral = l.mid(13, 9).trimmed();
    EXPECT_EQ(totalGeral, saldo.toBr(2, false)) << conferencia.toStdString();
    EXPECT_FALSE(conferencia.contains(QStringLiteral("CREDIARIO"))) << conferencia.toStdString();
}

TEST_F(MesRelatorios, StockAndCustomerAccountMovementsFromMidnightOfTheFirstToMidnightOfApril)
{
    // Two movements fall in March, at 00:00 of the 1st and at 23:59:59.500 of the 31st. The final
    // date of the filter must therefore cover its whole day, yet leave out 00:00 of April.
    int estoque = 0;
    for (const MovimentoEstoque &m : movimentosEstoque())
        estoque += noMes(m.momento) ? 1 : 0;
    FiltrosEstoque f;
    f.empresa = 1;
    f.inicial = QDate(2026, 3, 1);
    f.final_ = QDate(2026, 3, 31);
    auto r = RelatorioEstoque(apoio::db(), 1, f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->linhas(), estoque);

    Figuras conta;
    // One figure remains, 30 + 5 = 35.00 under "1E". The generated 99 is not manual, and the two
    // withdrawals lie just outside the month.
    for (const MovimentoConta &m : movimentosConta())
        if (m.manual && noMes(m.momento))
            conta[QString::number(m.cliente) + QLatin1Char(m.tipo)] += m.valor;
    TfrmRelatorioMovimentoContaCliente t(nullptr);
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    t.btConfirmaClick();
    ASSERT_TRUE(t.ultimoRelatorio());
    const auto &d = *t.ultimoRelatorio()->dados;
    EXPECT_EQ(texto(figuras(d,
                            [&d](int i) -> QString {
                                // The report names the type in words while the data uses letters:
                                // "Crédito" is turned back into 'E' and other text into 'S', so
                                // the keys match those built above.
                                return d.value(i, QStringLiteral("id_cliente")).toString() +
                                       (d.value(i, QStringLiteral("tipo")).toString() == QStringLiteral("Crédito") ? QStringLiteral("E")
                                                                                                                : QStringLiteral("S"));
                            },
                            "valor")),
              texto(conta));
}
