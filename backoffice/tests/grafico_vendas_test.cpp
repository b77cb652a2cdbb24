// The sales charts: the first N products by quantity with ties by code, the forced "Valor", the period of
// the closing up to 00:00 of the day after the end (left out), the monthly result with its 13-month limit,
// the legend texts, a PNG of the chart and the print preview.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uGraficoVendas.h"
#include "testsupport/report_helpers.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QtCharts/QLegend>
#include <QtCharts/QPieSlice>

using namespace backoffice;

namespace {

class GraficoVendas : public ::testing::Test {
protected:
    void SetUp() override
    {
        relatorios::preparaMes();
        // 25 products sold on 5 March with quantities 1 to 5 (five of each), sale 6 closed at 00:00 of April,
        // and a received receivable equal to a day's closings.
        QString sql = QStringLiteral(
            "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_024, sit_001, usu_001_1) values "
            "  (50, 1, '2026-03-05 12:00', 100, 'M', 1, 10);"
            "insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001) values "
            "  (50, 1, 50, '2026-03-05 13:00', 100, 1), (6, 1, 6, '2026-04-01 00:00', 99, 1);"
            "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, classificacao, id_venda, data) values "
            "  (1, 1, 10, 'E', 100, 'V', 50, '2026-03-05 13:00'), (2, 1, 10, 'E', 99, 'V', 6, '2026-04-01 00:00');"
            "delete from creceber; insert into creceber (id_empresa, data, valor, id_situacao) values (1, '2026-03-10 15:00', 50, 7);");
        for (int k = 101; k <= 125; ++k)
            sql += QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001) values "
                                  "(%1, 1, 'PRODUTO %1', 'P%1', 1, 1);"
                                  "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                  "values (1, 50, %1, %1, %2, 1, %2, 4);")
                       .arg(k)
                       .arg(k % 5 + 1);
        relatorios::exec(sql);
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(GraficoVendas, LeastSoldTwentyByQuantityWithTiesByCode)
{
    TfrmGraficoVendas t(nullptr, 1);
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    t.btAbrirRegistroClick();
    const QPieSeries *s = t.serie(1);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->count(), 20);
    const QStringList r = t.legenda(1);
    // The five 1s (105, 110, ...), then the 2s (101, 106, ...), the 3s with X-BURGER (3 in sales 1 and 2,
    // sale 1 once though two sessions hold its money: its code after theirs) and the first 4s; the 5s and
    // REFRIGERANTE LATA (4) are out.
    EXPECT_EQ(r[0], QStringLiteral("PRODUTO 105  1"));
    EXPECT_EQ(r[4], QStringLiteral("PRODUTO 125  1"));
    EXPECT_EQ(r[5], QStringLiteral("PRODUTO 101  2"));
    EXPECT_EQ(r[15], QStringLiteral("X-BURGER  3"));
    EXPECT_EQ(r[19], QStringLiteral("PRODUTO 118  4"));
    EXPECT_FALSE(r.join(QLatin1Char(',')).contains(QStringLiteral("PRODUTO 104")));
    EXPECT_FALSE(r.join(QLatin1Char(',')).contains(QStringLiteral("REFRIGERANTE")));
    EXPECT_DOUBLE_EQ(s->slices()[19]->value(), 4);
    EXPECT_TRUE(t.DBChart1->chart()->legend()->isVisible());
    EXPECT_FALSE(t.DBChart2->isVisibleTo(&t));

    // The legend as a percentage, hidden on request; N is bound as an integer.
    t.rgFiltroGraficoTipoValor->button(0)->setChecked(true);
    t.ckMostraLegenda->setChecked(false);
    t.edNroRec->setValue(2);
    t.btAbrirRegistroClick();
    ASSERT_EQ(t.serie(1)->count(), 2);
    EXPECT_EQ(t.legenda(1), (QStringList{QStringLiteral("PRODUTO 105  50%"), QStringLiteral("PRODUTO 110  50%")}));
    EXPECT_FALSE(t.DBChart1->chart()->legend()->isVisible());
}

TEST_F(GraficoVendas, ProfitForcesValueAndASaleClosedAtMidnightIsTheNextDays)
{
    TfrmGraficoVendas t(nullptr, 0);
    EXPECT_EQ(t.rgFiltroTipo->checkedId(), 0);
    t.cbRelatorio->setCurrentIndex(3);
    EXPECT_EQ(t.rgFiltroTipo->checkedId(), 1);
    EXPECT_FALSE(t.grAnalisar->isEnabled());
    t.cbRelatorio->setCurrentIndex(0);
    EXPECT_TRUE(t.grAnalisar->isEnabled());
    t.rgFiltroTipo->button(0)->setChecked(true);

    // One day: sale 2 closed at 23:59:59; sale 6, closed at 00:00 of the next day, is that day's.
    relatorios::exec(QStringLiteral("update encerravenda set enc_002 = '2026-03-31 23:59:59' where enc_001 = 2 and emp_001 = 1"));
    t.dtpDataInicial->setDate(QDate(2026, 3, 31));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    t.btAbrirRegistroClick();
    ASSERT_EQ(t.serie(1)->count(), 2);
    EXPECT_EQ(t.legenda(1), (QStringList{QStringLiteral("REFRIGERANTE LATA  2"), QStringLiteral("X-BURGER  1")}));
    t.rgFiltroTipo->button(1)->setChecked(true);
    t.btAbrirRegistroClick();
    EXPECT_EQ(t.legenda(1), (QStringList{QStringLiteral("X-BURGER  R$ 20,00"), QStringLiteral("REFRIGERANTE LATA  R$ 10,00")}));
    t.dtpDataInicial->setDate(QDate(2026, 4, 1));
    t.dtpDataFinal->setDate(QDate(2026, 4, 1));
    t.btAbrirRegistroClick();
    EXPECT_EQ(t.legenda(1), QStringList{QStringLiteral("X-BURGER  R$ 99,00")});

    // Nothing: the message, the empty chart shown.
    t.dtpDataInicial->setDate(QDate(2025, 1, 1));
    t.dtpDataFinal->setDate(QDate(2025, 1, 1));
    dialogos.clear();
    t.btAbrirRegistroClick();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados para exibir com estes critérios de pesquisa!")});
    EXPECT_EQ(t.serie(1)->count(), 0);
    dialogos.clear();
    t.btImprimirClick();
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(GraficoVendas, MonthlyResultWithinThirteenMonths)
{
    EXPECT_EQ(rotuloMes(QStringLiteral("3/2026")), QStringLiteral("03/2026"));
    EXPECT_EQ(rotuloMes(QStringLiteral("11/2026")), QStringLiteral("11/2026"));
    TfrmGraficoVendas t(nullptr, 5);
    EXPECT_TRUE(t.grPeriodo->isVisibleTo(&t));
    EXPECT_FALSE(t.grFiltrar->isVisibleTo(&t));
    t.cbMesInicial->setCurrentIndex(0);
    t.cbAnoInicial->setCurrentText(QStringLiteral("2026"));
    t.cbMesFinal->setCurrentIndex(1);
    t.cbAnoFinal->setCurrentText(QStringLiteral("2027"));
    t.btAbrirRegistroClick();
    EXPECT_TRUE(dialogos.messages().isEmpty());
    const QPieSeries *s = t.serie(2);
    ASSERT_TRUE(s);
    // March: closings 50 + 30 + 100 and a receivable of 50 equal to a day's closing, less payables 12 + 8;
    // April: sale 6, closed at its first midnight.
    ASSERT_EQ(s->count(), 2);
    EXPECT_EQ(s->slices()[0]->label(), QStringLiteral("03/2026"));
    EXPECT_EQ(t.legenda(2), (QStringList{QStringLiteral("03/2026  R$ 210,00"), QStringLiteral("04/2026  R$ 99,00")}));

    t.cbMesFinal->setCurrentIndex(2);
    t.btAbrirRegistroClick();
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALERTA"));
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("INFORME UM PERÍODO MÁXIMO DE 13 MESES")});

    t.cbAnoFinal->setCurrentText(QString());
    dialogos.clear();
    t.btAbrirRegistroClick();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("INFORME UM ANO VÁLIDO")});
}

TEST_F(GraficoVendas, TheChartIsDrawnAndPrinted)
{
    TfrmGraficoVendas t(nullptr, 0);
    t.resize(1200, 700);
    t.show();
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    t.edNroRec->setValue(6);
    dialogos.clear();
    t.btAbrirRegistro->click();
    ASSERT_EQ(t.serie(1)->count(), 6);
    EXPECT_EQ(t.serie(1)->slices()[0]->label(), QStringLiteral("PRODUTO 104"));
    QCoreApplication::processEvents();
    QImage imagem = t.DBChart1->grab().toImage();
    ASSERT_FALSE(imagem.isNull());
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/grafico_vendas.png");
    ASSERT_TRUE(imagem.save(png));
    reptest::keep(png);
    // The slices paint several colours.
    QSet<QRgb> cores;
    for (int y = 0; y < imagem.height(); y += 4)
        for (int x = 0; x < imagem.width(); x += 4)
            cores.insert(imagem.pixel(x, y));
    EXPECT_GT(cores.size(), 6);

    t.btImprimir->click();
    EXPECT_EQ(dialogos.count(), 1); // the print preview
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

TEST_F(GraficoVendas, ACourtesySaleClosedWithNothingReceivedCountsInTheChartsAsInTheReports)
{
    // Sale 51, a table of 6 March fully discounted (items 9.00 and a service charge of 3.00, discount 12.00),
    // closed in session 1 with nothing received: no receipt entry.
    relatorios::exec(QStringLiteral(
        "insert into venda (ven_001, emp_001, ven_004, ven_007, ven_008, ven_009, ven_024, sit_001, usu_001_1) values "
        "  (51, 1, '2026-03-06 12:00', 12, 3, 0, 'M', 1, 11);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, gar_001, data_hora_lancamento) "
        "  values (1, 51, 1, 101, 9, 1, 9, 4, 11, '2026-03-06 12:00');"
        "insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001, id_caixa) values "
        "  (51, 1, 51, '2026-03-06 13:00', 0, 1, 1);"));
    FiltrosRelatorio f;
    f.empresa = 1;
    f.inicial = f.final_ = QDate(2026, 3, 6);
    const auto produtos = executaRelatorio(apoio::db(), 0, f);
    ASSERT_TRUE(produtos);
    ASSERT_EQ(produtos->linhas(), 1);
    EXPECT_EQ(produtos->dados->value(0, QStringLiteral("codigo")).toString(), QStringLiteral("P101"));
    EXPECT_EQ(produtos->dados->value(0, QStringLiteral("quantidade")).value<core::Currency>(), core::Currency::fromInt(9));

    TfrmGraficoVendas t(nullptr, 0);
    t.dtpDataInicial->setDate(f.inicial);
    t.dtpDataFinal->setDate(f.final_);
    t.btAbrirRegistroClick();
    ASSERT_TRUE(t.serie(1));
    EXPECT_EQ(t.legenda(1), QStringList{QStringLiteral("PRODUTO 101  9")});

    // Its service charge, under its waiter, in the service-charge report.
    const auto taxas = executaRelatorio(apoio::db(), 4, f);
    ASSERT_TRUE(taxas);
    ASSERT_EQ(taxas->linhas(), 1);
    EXPECT_EQ(taxas->dados->value(0, QStringLiteral("pessoa")).toString(), QStringLiteral("JOAO GARCOM"));
    EXPECT_EQ(taxas->dados->value(0, QStringLiteral("qtd_venda")).toInt(), 1);
    EXPECT_EQ(taxas->dados->value(0, QStringLiteral("total_acrescimo_venda")).value<core::Currency>(),
              core::Currency::fromInt(3));
}

TEST_F(GraficoVendas, TheClosedSalesOfAPeriodAreReadByTheClosingsDate)
{
    // With sequential scans priced out, the period's closings come from their date's index and no sale's
    // receipts are read to find its session.
    FiltroGrafico g;
    g.empresa = 1;
    g.inicial = g.final_ = QDate(2026, 3, 10);
    g.tipo = 0;
    g.registros = 10;
    const ConsultaRelatorio q = MontaSqlGrafico(g);
    apoio::db().execRaw(QStringLiteral("set enable_seqscan = off"));
    const core::Result r = apoio::db().exec(QStringLiteral("explain ") + q.sql, q.params);
    apoio::db().execRaw(QStringLiteral("reset enable_seqscan"));
    QString plano;
    for (int i = 0; i < r.rowCount(); ++i)
        plano += r.field(i, 0).asString() + QLatin1Char('\n');
    EXPECT_TRUE(plano.contains(QStringLiteral("ix_encerravenda_data"))) << qPrintable(plano);
    EXPECT_FALSE(plano.contains(QStringLiteral("caixaitem"))) << qPrintable(plano);
}
