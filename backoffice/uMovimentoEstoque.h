#pragma once
// TfrmMovimentoEstoque: one stock entry or exit of a product or an ingredient into a stock sector, with
// supplier, date, note, cost and sale price. Opened from the ribbon (several products in a row) or from the
// product and ingredient edit forms (that one item).
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "registers/Cadastro.h"

#include <QHash>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace backoffice {

class TfrmMovimentoEstoque : public core::TfrmModelo {
    Q_OBJECT
public:
    // id < 1: no item (several movements in a row); tipo 'M' product, 'C' ingredient. Throws core::Abort
    // after its message when the user may not move stock or the item is not in the company.
    TfrmMovimentoEstoque(QWidget *owner, int id, const QString &tipo);

    QLineEdit *edFornecedor, *edCodProduto, *edSetor;
    QLabel *lbFornecedor, *lbProduto, *lbSetor;
    QPushButton *btFornecedor, *btProduto, *btSetorBusca;
    QDateEdit *dtpData;
    core::CampoNumero *edQuantidade;
    QRadioButton *rbEntrada, *rbSaida;
    core::CampoNumero *edValorCusto, *edValorVenda, *edMargem;
    QLineEdit *edObservacao;
    QCheckBox *ckAtualizaItensComposicao;
    QPushButton *btConfirma, *btCancela, *btnentradanota;

    // Run when their field is left.
    void edCodProdutoExit();
    void edFornecedorExit();
    void edSetorExit();
    // Lookup buttons.
    void btProdutoClick();
    void btFornecedorClick();
    void btSetorClick();
    void btConfirmaClick();
    void btCancelaClick();
    void btnentradanotaClick();

    int idItem() const { return m_idItem; }
    int idSetor() const { return m_idSetor; }
    int idFornecedor() const { return m_idFornecedor; }
    bool combo() const { return m_combo; }

private:
    void edMargemChange();
    void edValorCustoChange();
    void edValorVendaChange();
    // The cost changed (with a margin: new sale price) or the sale price changed (new margin).
    void recalcula(bool peloCusto);
    void escreve(core::CampoNumero *ed, const core::Currency &v);
    // Connects a price field's handler, run when the field is left with a text other than the one last handled.
    void aoSairAlterado(core::CampoNumero *ed, void (TfrmMovimentoEstoque::*handler)());
    // The sale price to write: the item's own, unless the user typed a price or margin, or confirms the one the
    // cost gave.
    bool confirmaPrecoVenda(core::Currency venda);
    void limpaItem();

    QString m_tipo;
    int m_idItem = 0, m_idSetor = 0, m_idFornecedor = 0;
    bool m_combo = false, m_unico = false;
    core::Currency m_vendaOriginal;                 // the item's sale price when it was chosen
    std::optional<core::Currency> m_vendaDoUsuario; // the price the user set (typed, or from the margin typed)
    QHash<const QObject *, QString> m_textoTratado; // the text each price field had when last handled
    QWidget *m_origem;
};

// The opener the product and ingredient edit forms reach through registers::servicosCadastros().
class AberturaMovimentoEstoque : public registers::MovimentoEstoque {
public:
    void abre(QWidget *owner, const QString &tipoItem, int id) override;
};

} // namespace backoffice
