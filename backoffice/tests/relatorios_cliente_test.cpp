// The customer reports: the purchase history with its filters, kinds and totals, the manual account
// movements up to 00:00 of the day after "Fim", and the birthdays of a month.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uRelatoriosCliente.h"
#include "platform/reports/Format.h"

using namespace backoffice;
using core::Currency;

namespace {

// Each test builds its own form and reads the rows seeded here. SetUp mixes rows that must appear
// with near misses that must not, so a changed date, status or amount here shifts the counts and
// totals expected below.
class RelatoriosCliente : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run first: the updates below change sale 1 and customers 1 and 2, which the
        // inserts here do not create.
        relatorios::preparaMes();
        // Sales 40 to 44 differ mainly in type (ven_024) and status (sit_001): 1 is closed, 8 is
        // open, and 2 and 3 are the ones the history leaves out. The three tables are emptied
        // first, so the movement counts depend on these six rows alone. Of those, one is not
        // manual and two fall on 1 April, one of them exactly at 00:00.
        relatorios::exec(QStringLiteral(
            "delete from movimentocontacliente; delete from desc_tamanho_material; delete from convenio;"
            "insert into convenio (id_convenio, id_empresa, descricao) values (1, 1, 'EMPRESA AMIGA');"
            "update clientes set cli_012 = '1111', id_convenio = 1, data_nascimento = '2000-02-29', saldo_atual = 12.5, "
            "  limite_credito = 100 where cli_001 = 1;"
            "update clientes set data_nascimento = '1990-02-03' where cli_001 = 2;"
            "insert into clientes (cli_001, emp_001, cli_002, data_nascimento) values (3, 1, 'CARLA', '1985-03-29');"
            "update venda set ven_007 = 1 where ven_001 = 1 and emp_001 = 1;"
            "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_007, ven_008, ven_024, sit_001, usu_001_1, cli_001, ven_029) values "
            "  (40, 1, '2026-03-12 19:00', 20, 0, 2, 'D', 1, 10, 1, 40),"
            "  (41, 1, '2026-03-20 12:00', 30, 0, 0, 'B', 1, 10, 1, 41),"
            "  (42, 1, '2026-03-21 12:00', 15, 0, 0, 'D', 8, 10, 1, 42),"
            "  (43, 1, '2026-03-22 12:00', 15, 0, 0, 'D', 3, 10, 1, 43),"
            "  (44, 1, '2026-03-23 12:00', 15, 0, 0, 'D', 2, 10, 1, 44);"
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, tamanho, b_venda_tamanho) values "
            "  (1, 40, 1, 2, 1, 20, 20, 4, 'G', true);"
            "insert into movimentocontacliente (id_empresa, id_cliente, id_usuario, valor, tipo_movimento, observacao, data, lancamento_manual) values "
            "  (1, 1, 10, 50, 'E', 'DEPOSITO', '2026-03-05 10:00', true),"
            "  (1, 1, 10, 20, 'S', 'AJUSTE', '2026-04-01 00:00', true),"
            "  (1, 1, 10, 30, 'S', 'VENDA 1', '2026-03-10 12:00', false),"
            "  (1, 2, 10, 10, 'E', 'DEPOSITO', '2026-03-20 09:00', true),"
            "  (1, 1, 10, 15, 'S', 'ULTIMO SEGUNDO', '2026-03-31 23:59:59.5', true),"
            "  (1, 1, 10, 5, 'E', 'TARDE DEMAIS', '2026-04-01 00:00:01', true)"));
    }
    // Both ends are whole days, so rows late on 31 March test how the forms extend the end date to
    // the close of that day.
    void periodo(QDateEdit *a, QDateEdit *b)
    {
        a->setDate(QDate(2026, 3, 1));
        b->setDate(QDate(2026, 3, 31));
    }
    testsupport::PastaAplicacao pasta;
    // Collects the messages the forms show, so tests can compare the whole list. As a fixture
    // member it outlives the form, which is local to the test body.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST(PeriodoAtalho, QuickButtonsOfTheHistory)
{
    // Filled by periodoAtalho as first and last day, both inclusive. The reference day is passed
    // in, so the results do not depend on the day the test runs.
    QDate a, b;
    // January must step back over the year: 15/01/2026 gives 01/12/2025 to 31/12/2025.
    periodoAtalho(AtalhoData::MesAnterior, QDate(2026, 1, 15), a, b);
    EXPECT_EQ(a, QDate(2025, 12, 1));
    EXPECT_EQ(b, QDate(2025, 12, 31));
    // The month ends on its real last day, not on the reference day: 10/02/2024 gives 29 February,
    // 2024 being a leap year.
    periodoAtalho(AtalhoData::MesAtual, QDate(2024, 2, 10), a, b);
    EXPECT_EQ(a, QDate(2024, 2, 1));
    EXPECT_EQ(b, QDate(2024, 2, 29));
    // Yesterday is a one-day period, and from 1 March 2026 it crosses into a February of 28 days.
    periodoAtalho(AtalhoData::Ontem, QDate(2026, 3, 1), a, b);
    EXPECT_EQ(a, QDate(2026, 2, 28));
    EXPECT_EQ(b, QDate(2026, 2, 28));
    periodoAtalho(AtalhoData::Hoje, QDate(2026, 3, 1), a, b);
    EXPECT_EQ(a, QDate(2026, 3, 1));
    EXPECT_EQ(b, QDate(2026, 3, 1));
}

TEST_F(RelatoriosCliente, ClosedDeliverySalesOnly)
{
    TfrmRelatorioHistoricoVendasCliente t(nullptr);
    periodo(t.dtpDataInicial, t.dtpDataFinal);
    t.rgFiltroSituacao->button(2)->setChecked(true); // Encerradas
    t.rgFiltroVenda->button(2)->setChecked(true);    // Delivery
    t.btPesquisar->click();
    // The ASSERT ends the test on a null query, before the lines below dereference it.
    ASSERT_TRUE(t.qrVenda());
    // Sale 2 on the last day at 23:59:59 and sale 40; open, deleted and cancelled ones never.
    ASSERT_EQ(t.qrVenda()->rowCount(), 2);
    EXPECT_EQ(t.qrVenda()->value(0, QStringLiteral("ven_001")).toInt(), 40);
    EXPECT_EQ(t.qrVenda()->value(1, QStringLiteral("ven_001")).toInt(), 2);
    EXPECT_EQ(t.qrVenda()->value(0, QStringLiteral("tipo_venda")).toString(), QStringLiteral("Delivery"));
    EXPECT_EQ(t.lbNroVendas->text(), QStringLiteral("Nro. vendas: 2"));
    // Sale 40 brings 20, so sale 2 brings the other 30. Sale 41, also 30 and closed, is of type
    // 'B' and must not be added.
    EXPECT_EQ(t.lbValorTotal->text(), QStringLiteral("Valor Total: 50,00"));
    // Sale 40 carries 2 in ven_008, and sale 2 the remaining 4.
    EXPECT_EQ(t.lbTotalAcrescimo->text(), QStringLiteral("Total Acréscimo: 6,00"));
    // "Em aberto": sale 42 only among the deliveries.
    t.rgFiltroSituacao->button(1)->setChecked(true);
    t.btPesquisar->click();
    ASSERT_EQ(t.qrVenda()->rowCount(), 1);
    EXPECT_EQ(t.qrVenda()->value(0, QStringLiteral("ven_001")).toInt(), 42);

    // A customer code that does not exist: no warning, every customer.
    t.cliente.edCodCliente->setText(QStringLiteral("77"));
    // The typed code takes effect through sai(), so it must follow each setText before cod_cliente
    // or the name is read.
    t.cliente.sai();
    EXPECT_EQ(t.cliente.cod_cliente, 0);
    EXPECT_TRUE(t.cliente.lbCliente->text().isEmpty());
    EXPECT_TRUE(dialogos.messages().isEmpty());
    t.cliente.edCodCliente->setText(QStringLiteral("1"));
    t.cliente.sai();
    EXPECT_EQ(t.cliente.lbCliente->text(), QStringLiteral("ANA CLIENTE"));
}

TEST_F(RelatoriosCliente, SummedHistoryGivesOneLinePerCustomerAndStatus)
{
    TfrmRelatorioHistoricoVendasCliente t(nullptr);
    periodo(t.dtpDataInicial, t.dtpDataFinal);
    t.cliente.edCodCliente->setText(QStringLiteral("1"));
    t.cliente.sai();
    // The enum value is used as the combo index, so the enum and the combo's items must keep the
    // same order.
    t.cbRelatorio->setCurrentIndex(Somatoria);
    t.rgFiltroSituacao->button(2)->setChecked(true);
    t.btPesquisar->click();
    ASSERT_EQ(t.qrVenda()->rowCount(), 1);
    EXPECT_EQ(t.qrVenda()->value(0, QStringLiteral("total_venda")).value<Currency>(), Currency::fromInt(100)); // 50 + 20 + 30
    // Only sale 1 has a discount, the 1 that SetUp writes to ven_007; sales 40 and 41 have 0.
    EXPECT_EQ(t.qrVenda()->value(0, QStringLiteral("desconto")).value<Currency>(), Currency::fromInt(1));
    EXPECT_TRUE(t.grid->isColumnHidden(0));
    // Closed and open sales: one line per status.
    t.rgFiltroSituacao->button(0)->setChecked(true);
    t.btPesquisar->click();
    // Sales 1, 40 and 41 fold into the line of status 1, and sale 42 makes the line of status 8.
    // Sales 43 and 44 stay out even with the first filter button, or there would be four lines.
    EXPECT_EQ(t.qrVenda()->rowCount(), 2);

    t.cbRelatorio->setCurrentIndex(SomatoriaConvenio);
    // Confirming runs the query for the newly chosen kind by itself, with no search click before
    // it. Customer 1 belongs to agreement 1, hence the group heading checked below.
    t.btConfirma->click();
    ASSERT_TRUE(t.ultimoRelatorio());
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("HISTÓRICO DE VENDAS - SOMATÓRIO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Convenio: EMPRESA AMIGA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Total por Convenio")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Período de 01/03/2026 a 31/03/2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1")));
}

TEST_F(RelatoriosCliente, DetailedHistoryListsTheItems)
{
    // Must precede the report, as SetUp left this table empty. The row names just the company, so
    // the word GRANDE for size 'G' is not set by this test.
    relatorios::exec(QStringLiteral("insert into desc_tamanho_material (id_empresa) values (1)"));
    TfrmRelatorioHistoricoVendasCliente t(nullptr);
    periodo(t.dtpDataInicial, t.dtpDataFinal);
    t.rgFiltroSituacao->button(2)->setChecked(true);
    t.cliente.edCodCliente->setText(QStringLiteral("1"));
    t.cliente.sai();
    t.cbRelatorio->setCurrentIndex(Detalhado);
    t.btConfirma->click();
    ASSERT_TRUE(t.qrVendaItem());
    // Sale 1's two sold items (its cancelled item left out) and sale 40's item by size.
    ASSERT_EQ(t.qrVendaItem()->rowCount(), 3);
    // Index 2 is sale 40's item: the rows follow the sales, and sale 1's two items come first.
    // Sale 41 has no items and adds no row.
    EXPECT_EQ(t.qrVendaItem()->value(2, QStringLiteral("descricao_item")).toString(), QStringLiteral("X-BURGER [GRANDE]"));
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("HISTÓRICO DE VENDAS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("REFRIGERANTE LATA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("X-BURGER [GRANDE]"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Total: 100,00")));

    // "Resumido" reads no items.
    t.cbRelatorio->setCurrentIndex(Resumido);
    t.btConfirma->click();
    // The item query still exists here but is empty, while the report's three rows are now sales
    // 1, 40 and 41.
    EXPECT_EQ(t.qrVendaItem()->rowCount(), 0);
    EXPECT_EQ(t.ultimoRelatorio()->linhas(), 3);

    // Nothing in the period.
    t.dtpDataInicial->setDate(QDate(2025, 1, 1));
    t.dtpDataFinal->setDate(QDate(2025, 1, 1));
    // Drops earlier messages, since the check below compares the whole list and so also proves
    // that exactly one was shown.
    dialogos.clear();
    t.btConfirma->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados para exibir no relatório!")});
}

TEST_F(RelatoriosCliente, ManualAccountMovementsUpToMidnightAfterTheEndLeftOut)
{
    TfrmRelatorioMovimentoContaCliente t(nullptr);
    periodo(t.dtpDataInicial, t.dtpDataFinal);
    t.btConfirma->click();
    ASSERT_TRUE(t.ultimoRelatorio());
    // Borrowed from the last report, so it is read only before the next confirm, which puts
    // another report in its place.
    const reports::DataSource *d = t.ultimoRelatorio()->dados.get();
    // The deposits of 50 and 10 and the debit of 15 remain. "VENDA 1" is dated in March but is not
    // manual, and "TARDE DEMAIS" comes one second after midnight.
    ASSERT_EQ(d->rowCount(), 3);
    // Type 'E' is shown as credit and 'S' as debit.
    EXPECT_EQ(d->value(0, QStringLiteral("tipo")).toString(), QStringLiteral("Crédito"));
    // The last half second of March is in; 00:00 of 1 April ("AJUSTE") is April's.
    EXPECT_EQ(d->value(1, QStringLiteral("observacao")).toString(), QStringLiteral("ULTIMO SEGUNDO"));
    EXPECT_EQ(d->value(1, QStringLiteral("tipo")).toString(), QStringLiteral("Débito"));
    // Rows are grouped by customer before date: customer 2's deposit of 20 March comes after
    // customer 1's debit of 31 March. The customer headings of the printed report rely on this.
    EXPECT_EQ(d->value(2, QStringLiteral("id_cliente")).toInt(), 2);
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE MOVIMENTO CONTA DO CLIENTE")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CLIENTE: ANA CLIENTE")));
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL Débito")));

    t.cliente.edCodCliente->setText(QStringLiteral("2"));
    t.cliente.sai();
    t.btConfirma->click();
    // Customer 2 has a single movement, the deposit of 10.
    EXPECT_EQ(t.ultimoRelatorio()->linhas(), 1);

    t.dtpDataInicial->setDate(QDate(2025, 1, 1));
    t.dtpDataFinal->setDate(QDate(2025, 1, 1));
    dialogos.clear();
    t.btConfirma->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados para exibir!")});
}

TEST_F(RelatoriosCliente, BirthdaysOfFebruaryIncludeThe29th)
{
    TfrmRelatorioAniversariantes t(nullptr);
    EXPECT_EQ(t.cbMes->currentIndex(), QDate::currentDate().month() - 1);
    // The combo counts months from 0, so index 1 is February.
    t.cbMes->setCurrentIndex(1);
    t.btConfirma->click();
    ASSERT_TRUE(t.ultimoRelatorio());
    const reports::DataSource *d = t.ultimoRelatorio()->dados.get();
    ASSERT_EQ(d->rowCount(), 2);
    // Bruno (3 February) comes before Ana (29 February), so the list is not in name order. Carla,
    // born on 29 March, shows that the month is what selects.
    EXPECT_EQ(d->value(0, QStringLiteral("cli_002")).toString(), QStringLiteral("BRUNO CLIENTE"));
    EXPECT_EQ(d->value(1, QStringLiteral("cli_002")).toString(), QStringLiteral("ANA CLIENTE"));
    // This is the date of sale 44, of status 2: the last purchase counts a sale that the history
    // leaves out.
    EXPECT_EQ(d->value(1, QStringLiteral("ultima_compra")).toDateTime(), QDateTime(QDate(2026, 3, 23), QTime(12, 0)));
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE ANIVERSARIANTES")));
    EXPECT_TRUE(texto.contains(QStringLiteral("29/02/2000")));

    // Index 6 is July, when none of the customers has a birthday.
    t.cbMes->setCurrentIndex(6);
    dialogos.clear();
    t.btConfirma->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Nenhum registro encontrado!")});
}
