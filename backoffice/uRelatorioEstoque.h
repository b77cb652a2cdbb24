#pragma once
// TfrmRelatorioEstoque ("Relatórios de estoque"): sixteen reports on products, ingredients, stock per
// sector, stock movements and purchase invoices, previewed or written as a spreadsheet.
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <memory>

namespace backoffice {

constexpr int QtdeRelatoriosEstoque = 16;
QStringList textosRelatoriosEstoque();

struct FiltrosEstoque {
    int empresa = 0;
    QDate inicial, final_;
    QVariant categoria;      // a category id, or invalid for all
    QVariant setor;          // a sector id, or invalid for all
    int tipoMovimento = 0;   // 0 all, 1 'E', 2 'S'
    int fornecedor = 0;      // 0 none
    bool somentePositivo = false; // "Somente Estoque positivo": only balances above 0 (kinds of listaSaldosEstoque)
};

// The kinds whose rows are stock balances of a product or an ingredient in a sector: those that offer
// "Somente Estoque positivo".
bool listaSaldosEstoque(int tipo);

// The kind's query with its bound values.
ConsultaRelatorio MontaSqlEstoque(int tipo, const FiltrosEstoque &f);
// The kind's template (columns, groups, footers).
ModeloRelatorio modeloEstoque(int tipo, const FiltrosEstoque &f);
// The kind's rows with its template; null when there is no row.
std::unique_ptr<RelatorioPronto> RelatorioEstoque(core::Connection &c, int tipo, const FiltrosEstoque &f);

class TfrmRelatorioEstoque : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmRelatorioEstoque(QWidget *owner, int tipo);
    ~TfrmRelatorioEstoque() override;

    QComboBox *cbRelatorio;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *gbCategoria, *gbSetor, *gbMovimento, *gbDatas, *gbGeracao;
    QRadioButton *ckTodasCategoria, *ckCategoria, *ckTodosSetor, *ckSetor;
    QComboBox *cbCategoria, *cbSetor;
    QGroupBox *gbTipoMovimento;
    QButtonGroup *rgTipoMovimento;
    QLineEdit *edCodFornecedor;
    QToolButton *btBuscaFornecedor;
    QLabel *lbFornecedor;
    QCheckBox *CBestPositivo;
    QButtonGroup *rgTipoGeracaoRelatorio;
    QPushButton *btConfirma, *btCancelar;

    int cod_fornecedor = 0;

    void cbRelatorioChange();
    void btConfirmaClick();
    void acBuscaFornecedorExecute();
    void edCodFornecedorExit();
    FiltrosEstoque filtros() const;
    const RelatorioPronto *ultimoRelatorio() const { return m_ultimo.get(); }

private:
    std::unique_ptr<RelatorioPronto> m_ultimo;
    QHash<int, bool> m_somentePositivo; // the box's choice per kind; at first ticked for the inventory only
};

} // namespace backoffice
