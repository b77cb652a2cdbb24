#pragma once
// The ABC curves of the sales (by product or category, and by payment form) and the audit log report.
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QTableWidget>

#include <memory>

namespace backoffice {

// "Análise por": 0 "Quantidade", 1 "Lucro", 2 "Valor de venda". "Agrupar": 0 "Produto", 1 "Categoria".
struct FiltroABC {
    int empresa = 0;
    QDate inicial, final_;
    int analise = 0;
    int grupo = 0;
};

// The product/category rows; none when the measure sums to 0 over the period.
ConsultaRelatorio MontaSqlABC(const FiltroABC &f);
// The payment-form rows; none when the payments sum to 0.
ConsultaRelatorio MontaSqlABCPagamentos(int empresa, const QDate &inicial, const QDate &final_);
// The audit rows of the period (dates compared as dates), of one sale kind (1..5) or all (0).
ConsultaRelatorio MontaSqlAuditoria(const QDate &inicial, const QDate &final_, int tipoVenda);

QString textoAnaliseABC(int analise);

// The period, the grid of the rows and "Filtrar", "Imprimir", "Sair" of the ABC screens; "Imprimir" uses the
// rows of the last "Filtrar".
class TfrmRelatorioFiltrado : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmRelatorioFiltrado(QWidget *owner, const QString &titulo);
    ~TfrmRelatorioFiltrado() override;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QTableWidget *grid;
    QPushButton *btPesquisar, *btImprimir, *btSair;

    virtual void btPesquisarClick() = 0;
    virtual void btImprimirClick() = 0;
    const RelatorioPronto *ultimoRelatorio() const { return m_pronto.get(); }
    const reports::DataSource *linhas() const { return m_pronto ? m_pronto->dados.get() : nullptr; }

protected:
    // Adds a group box above the grid.
    void acrescenta(QWidget *w);
    std::unique_ptr<RelatorioPronto> m_pronto;
};

class TfrmRelatorioABC : public TfrmRelatorioFiltrado {
    Q_OBJECT
public:
    explicit TfrmRelatorioABC(QWidget *owner);
    QGroupBox *gbAnalise, *gbGrupo;
    QButtonGroup *rgTipoAnalise, *rgTipoGrupo;
    void btPesquisarClick() override;
    void btImprimirClick() override;

private:
    FiltroABC m_filtrado;
};

class TfrmRelatorioABCPagamentos : public TfrmRelatorioFiltrado {
    Q_OBJECT
public:
    explicit TfrmRelatorioABCPagamentos(QWidget *owner);
    void btPesquisarClick() override;
    void btImprimirClick() override;

private:
    QDate m_inicial, m_final;
};

class TFmRelAuditoria : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TFmRelAuditoria(QWidget *owner);
    ~TFmRelAuditoria() override;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *gbFiltro;
    QButtonGroup *rgFiltro;
    QPushButton *btImprimir, *btSair;

    void btImprimirClick();
    const RelatorioPronto *ultimoRelatorio() const { return m_pronto.get(); }

private:
    std::unique_ptr<RelatorioPronto> m_pronto;
};

} // namespace backoffice
