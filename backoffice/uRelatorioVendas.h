#pragma once
// TfrmRelatorioVendas: the back office's sales report dialog ("Relatórios"): the kind, the period and the
// filters each kind reads; "Imprimir" runs the kind and shows its template in the preview.
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

namespace backoffice {

// The category list of the report screens: "(TODAS)" with an empty value first, then the company's
// categories with their ids; nothing selected.
void carregaCategorias(QComboBox *cb, int empresa);
SelecaoCategoria selecaoCategoria(const QComboBox *cb);

// The period pickers of the screens in a row, named dtpDataInicial and dtpDataFinal.
void novoPeriodo(QWidget *pai, QBoxLayout *l, QDateEdit *&inicial, QDateEdit *&final_);
// The period becomes the first day of the current month to today.
void periodoMesAtual(QDateEdit *inicial, QDateEdit *final_);

// A radio group of the screens ("Filtrar por", "Impressora").
QButtonGroup *novoGrupoRadio(QGroupBox *caixa, const QStringList &opcoes);

class TfrmRelatorioVendas : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmRelatorioVendas(QWidget *owner, int i_relatorio);
    ~TfrmRelatorioVendas() override;

    QComboBox *cbRelatorio;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *gbImpressora;
    QButtonGroup *rgImpressora;
    QGroupBox *gbFiltroTipoVenda;
    QButtonGroup *rgFiltro;
    QLabel *lbFiltroCategoria;
    QComboBox *cbFiltroCategoria;
    QCheckBox *CBTotalVendas;
    QGroupBox *gbFiltroNFe;
    QLineEdit *edCodCliente, *edCFOP;
    QToolButton *btBuscaCliente, *btBuscaCFOP;
    QLabel *lbCliente, *lbCFOP;
    QGroupBox *gbFornecedor;
    QLineEdit *edCodigofornecedor;
    QToolButton *btBuscafornecedor;
    QLabel *lblFornecedor;
    QGroupBox *gbCliente;
    QLineEdit *edCodigoCliente;
    QToolButton *btCliente;
    QLabel *lblCliente;
    QPushButton *btImprimir, *btCancelar;

    int cod_cliente = 0;
    int cfop = 0;

    void cbRelatorioChange();
    void btImprimirClick();
    void btCancelarClick();
    void acBuscaClienteExecute();
    void acBuscaCFOPExecute();
    void acBuscafornecedorExecute();
    void acClienteExecute();
    void edCodClienteExit();
    void edCFOPExit();
    void edCodigofornecedorExit();
    void edCodigoClienteExit();

    // The consumer-document and outgoing-invoice lists: shown, or written as PDF (folders created, file
    // replaced). True only when there were rows.
    bool GeraRelatorioCFe(int indice_rel, const QDate &data_inicial, const QDate &data_final, const QString &tipo_fiscal,
                          bool exporta_pdf, const QString &caminho_pdf, const QString &cfop_rep);

    // The filters as the selected kind reads them.
    FiltrosRelatorio filtros() const;
    // The report last shown (tests read it).
    const RelatorioPronto *ultimoRelatorio() const { return m_ultimo.get(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void mostra(std::unique_ptr<RelatorioPronto> r, const QString &titulo);
    std::unique_ptr<RelatorioPronto> m_ultimo;
    bool m_mostrado = false;
};

} // namespace backoffice
