#pragma once
// A month's money in and out day by day (TfrmAnalisefinanceira): closed sales and received receivables as
// income, paid payables as expenses, the running balance, and the report.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"
#include "platform/reports/DataSource.h"
#include "platform/reports/Report.h"

#include <QDate>
#include <QVector>

#include <memory>

class QComboBox;
class QLabel;
class QTableWidget;

namespace registers {

struct DiaAnalise {
    QDate data_emissao;
    core::Currency receita, despesa, saldo_total, saldo_acumulado;
};
// The days of the month with any movement, each source summed per day and the sums added.
QVector<DiaAnalise> AnaliseFinanceira(core::Connection &c, int id_empresa, int mes, int ano);

struct TotaisAnalise {
    core::Currency receitas, despesas, saldo;
};
TotaisAnalise TotalizaAnalise(const QVector<DiaAnalise> &dias);
// "+1.234,56", "-1.234,56", and the balance with "+", one "-", or no sign when zero.
QString TextoReceitas(core::Currency v);
QString TextoDespesas(core::Currency v);
QString TextoSaldo(core::Currency v);
QString NomeMes(int mes);

struct RelatorioAnalise {
    reports::MemTable dados;
    reports::Report relatorio;
};
std::unique_ptr<RelatorioAnalise> MontaRelatorioAnalise(const QVector<DiaAnalise> &dias, int mes, int ano);

class TfrmAnalisefinanceira : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmAnalisefinanceira(QWidget *owner, const core::ArgumentosTela &args = {});

    int id_usuario = 0;
    QVector<DiaAnalise> dias;
    QComboBox *cbMes, *cbAno;
    QTableWidget *gdAnalise;
    QLabel *lbReceitas, *lbDespesas, *lbSaldo;
    QPushButton *btPesquisar, *btImprimir, *btSair;

    void btPesquisarClick();
    void btImprimirClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    bool m_mostrado = false;
};

} // namespace registers
