// Financial analysis: the three sources per day, the running balance, the labels' signs and the report.
#include "registers/tests/financeiro_apoio.h"

#include "platform/reports/Output.h"
#include "registers/uAnalisefinanceira.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace core;
using namespace registers;
using cadastros::valor;
using financeiro::exec;

namespace {

// Fixture with a row builder for each of the three tables the screen adds up, and helpers that run
// a search and read the grid. encerravenda and creceber feed the income, cpagar the expenses. The
// default situacao values are the ones that count, so a test passes another only to have the row
// left out.
class analise : public financeiro::Teste {
protected:
    static void venda(int enc, int emp, const char *quando, const char *valor, int situacao = 1)
    {
        // %1 appears twice, so one number fills both enc_001 and ven_001.
        exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001) values "
                            "(%1, %2, %1, '%3', %4, %5)")
                 .arg(enc)
                 .arg(emp)
                 .arg(QLatin1String(quando), QLatin1String(valor))
                 .arg(situacao));
    }
    static void recebida(int emp, const char *quando, const char *valor, int situacao = 7)
    {
        exec(QStringLiteral("insert into creceber (id_empresa, data, valor, id_situacao) values (%1, '%2', %3, %4)")
                 .arg(emp)
                 .arg(QLatin1String(quando), QLatin1String(valor))
                 .arg(situacao));
    }
    // The bill's amount and the amount paid are separate because the screen adds up the former:
    // 80.00 with 75.00 paid is expected as 80,00.
    static void paga(int emp, const char *quando, const char *valor, const char *pago, int situacao = 7)
    {
        exec(QStringLiteral("insert into cpagar (id_empresa, data_pagamento, valor, valor_pago, id_situacao) values "
                            "(%1, '%2', %3, %4, %5)")
                 .arg(emp)
                 .arg(QLatin1String(quando), QLatin1String(valor), QLatin1String(pago))
                 .arg(situacao));
    }
    std::unique_ptr<TfrmAnalisefinanceira> pesquisa(int mes, int ano)
    {
        std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmAnalisefinanceira"), financeiro::confirmado()));
        // Ownership moves to the typed pointer. The cast is unchecked and relies on the factory
        // for this name building exactly this class.
        auto f = std::unique_ptr<TfrmAnalisefinanceira>(static_cast<TfrmAnalisefinanceira *>(d.release()));
        f->show();
        // Months are passed from 1 but the combo counts from 0, so March is index 2.
        f->cbMes->setCurrentIndex(mes - 1);
        f->cbAno->setCurrentText(QString::number(ano));
        f->btPesquisar->click();
        return f;
    }
    static QStringList linhas(const TfrmAnalisefinanceira &f)
    {
        // Each grid row becomes one text with its cells separated by spaces: date, income,
        // expenses, balance of the day, running balance.
        QStringList l;
        for (int i = 0; i < f.gdAnalise->rowCount(); ++i) {
            QStringList c;
            for (int j = 0; j < f.gdAnalise->columnCount(); ++j)
                c << f.gdAnalise->item(i, j)->text();
            l << c.join(QLatin1Char(' '));
        }
        return l;
    }
};

} // namespace

// In March, day 5 adds a closing of 150 and a receipt of 150 for 300, day 6 takes 80 and leaves
// 220, and day 31 takes 400 and leaves -180. The three rows of day 7 must all be missing, and so
// must the day itself.
TEST_F(analise, SourcesPerDayRunningBalanceAndLabels)
{
    venda(1, 1, "2026-03-05 12:00", "150.00");
    recebida(1, "2026-03-05 18:00", "150.00");
    paga(1, "2026-03-06 09:00", "80.00", "75.00");
    venda(2, 1, "2026-03-07 12:00", "500.00", 2);   // cancelled closing
    recebida(1, "2026-03-07 12:00", "40.00", 4);    // not received
    paga(1, "2026-03-07 12:00", "90.00", "0", 4);   // not paid
    venda(3, 2, "2026-03-07 12:00", "70.00");       // another company
    venda(4, 1, "2026-04-01 00:00", "10.00");       // next month
    // The last minute of March still belongs to March, while the closing at midnight on 1 April
    // belongs to April.
    paga(1, "2026-03-31 23:59", "400.00", "400.00");
    const struct {
        int mes;
        QStringList linhas;
        const char *receitas, *despesas, *saldo;
    } casos[] = {
        {3,
         {"05/03/2026 300,00 0,00 +300,00 +300,00", "06/03/2026 0,00 80,00 -80,00 +220,00",
          "31/03/2026 0,00 400,00 -400,00 -180,00"},
         "+300,00", "-480,00", "-180,00"},
        {4, {"01/04/2026 10,00 0,00 +10,00 +10,00"}, "+10,00", "-0,00", "+10,00"},
        {5, {}, "+0,00", "-0,00", "0,00"},
    };
    // April starts again at +10,00, so March's -180,00 is not carried over. For the empty month
    // the income and expense labels keep their fixed signs, "+0,00" and "-0,00", while a zero
    // balance has none.
    for (const auto &c : casos) {
        auto f = pesquisa(c.mes, 2026);
        EXPECT_EQ(linhas(*f), c.linhas) << c.mes;
        EXPECT_EQ(f->lbReceitas->text(), QString::fromLatin1(c.receitas)) << c.mes;
        EXPECT_EQ(f->lbDespesas->text(), QString::fromLatin1(c.despesas)) << c.mes;
        EXPECT_EQ(f->lbSaldo->text(), QString::fromLatin1(c.saldo)) << c.mes;
    }
    // An empty month prints nothing.
    auto vazio = pesquisa(5, 2026);
    // Cleared so that the count below covers only what the print button shows.
    dialogos.clear();
    vazio->btImprimir->click();
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(analise, SearchChecksAndTheOpening)
{
    TfrmAnalisefinanceira f(nullptr, financeiro::confirmado());
    f.show();
    EXPECT_EQ(f.cbMes->currentText(), QStringLiteral("Março"));
    EXPECT_EQ(f.cbAno->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Análise Financeiro"));
    // Index -1 leaves no month selected. The second attempt picks a valid month so that the check
    // of the year is reached, and each refused search shows one message.
    f.cbMes->setCurrentIndex(-1);
    f.btPesquisar->click();
    f.cbMes->setCurrentIndex(0);
    f.cbAno->setCurrentText(QString());
    f.btPesquisar->click();
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("INFORME UM MÊS VÁLIDO"), QStringLiteral("INFORME UM ANO VÁLIDO")}));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALERTA"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Question);
    dialogos.clear();
    // The answer has to be queued before the constructor runs, because the password dialog opens
    // inside it. Without a prior confirmation, rejecting that dialog makes the constructor throw.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_THROW(TfrmAnalisefinanceira(nullptr, ArgumentosTela{}), Abort);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("core::TfrmConfirmacaoSenha"));
}

TEST_F(analise, ReportHoldsTitleRowsAndTotals)
{
    venda(1, 1, "2026-03-05 12:00", "1500.00");
    paga(1, "2026-03-06 09:00", "80.00", "80.00");
    auto f = pesquisa(3, 2026);
    dialogos.clear();
    f->btImprimir->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    // The click above only proves that a modal dialog opens. The content is checked on a report
    // built from the days the search left in the form, exported to PDF and read back as text.
    const auto rel = MontaRelatorioAnalise(f->dias, 3, 2026);
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/analise.pdf");
    reports::exportPdf(rel->relatorio.prepare(), pdf);
    const QString t = financeiro::pdfTexto(pdf);
    // The amounts also cover the thousands separator: 1500 less 80 must print as +1.420,00.
    for (const char *s : {"ANÁLISE FINANCEIRO - MARÇO/2026", "RECEITAS", "DESPESAS", "SALDO", "+1.500,00", "-80,00",
                          "+1.420,00", "Acumulado", "05/03/2026", "06/03/2026", "Página 1 de 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << '\n' << t.toStdString();
    // Finding both dates does not show their order, so their positions are compared too.
    EXPECT_LT(t.indexOf(QStringLiteral("05/03/2026")), t.indexOf(QStringLiteral("06/03/2026")));
}
