#pragma once
// TfrmGraficoVendas ("Gráficos"): the pie charts of the company's sales (best and worst selling products,
// most frequent customers, product profit, service charge per person) and of the monthly net result.
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>

#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>

namespace backoffice {

struct FiltroGrafico {
    int empresa = 0;
    int tipo = 0;          // 0..4
    QDate inicial, final_;
    int tipoVenda = 0;     // 0 all, 1..5 'M', 'D', 'B', 'C', 'P'
    bool porValor = false; // "Analisar por": "Valor" (else "Quantidade")
    int registros = 20;    // N
};

// Kinds 0 to 4: rows (descricao, valor), at most N of them.
ConsultaRelatorio MontaSqlGrafico(const FiltroGrafico &f);
// Kind 5: one row per month (mes "m/yyyy", saldo_acumulado) from the first day of the start month to the
// last day of the end month.
ConsultaRelatorio MontaSqlFinanceiroAcumulado(int empresa, const QDate &inicial, const QDate &final_);
// Whole months of 30.4375 days between the two dates, rounded down.
int mesesEntre(const QDate &inicial, const QDate &final_);
// A month label with its leading zero ("3/2026" becomes "03/2026").
QString rotuloMes(const QString &mes);

class TfrmGraficoVendas : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmGraficoVendas(QWidget *owner, int i_grafico);
    ~TfrmGraficoVendas() override;

    QComboBox *cbRelatorio;
    QLabel *lblInicio, *lblFim;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *grFiltrar, *grAnalisar, *grOpcoes, *grPeriodo;
    QButtonGroup *rgFiltro, *rgFiltroTipo, *rgFiltroGraficoTipoValor;
    QSpinBox *edNroRec;
    QCheckBox *ckMostraLegenda;
    QComboBox *cbMesInicial, *cbAnoInicial, *cbMesFinal, *cbAnoFinal;
    QStackedWidget *stFiltros;  // the sales kinds' filters, or the months of the monthly result
    QStackedWidget *stGraficos; // DBChart1 or DBChart2
    QChartView *DBChart1, *DBChart2;
    QPushButton *btAbrirRegistro, *btImprimir, *btCancelar;

    void FormShow();
    void cbRelatorioChange();
    void btAbrirRegistroClick();
    void btImprimirClick();

    // The series the visible chart shows (nullptr before the first drawing).
    QPieSeries *serie(int grafico) const;
    // The legend's texts: the label with the value or the share to its right.
    QStringList legenda(int grafico) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void desenha(QChartView *view, const core::Result &linhas, const QString &campoRotulo, const QString &campoValor,
                 bool porValor);
    bool m_mostrado = false;
};

} // namespace backoffice
