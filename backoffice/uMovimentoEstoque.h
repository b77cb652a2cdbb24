#pragma once
// TfrmMovimentoEstoque: one stock entry or exit of a product or an ingredient into a stock sector, with
// supplier, date, note, cost and sale price. Opened from the ribbon (several products in a row) or from the
// product and ingredient edit forms (that one item).
#include "core/Currency.h"
#include "core/uModelo.h"
#include "registers/Cadastro.h"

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
    QLineEdit *edQuantidade;
    QRadioButton *rbEntrada, *rbSaida;
    QLineEdit *edValorCusto, *edValorVenda, *edMargem;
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
    void escreve(QLineEdit *ed, const core::Currency &v);
    void limpaItem();

    QString m_tipo;
    int m_idItem = 0, m_idSetor = 0, m_idFornecedor = 0;
    bool m_combo = false, m_unico = false, m_guarda = false;
    QWidget *m_origem;
};

// The opener the product and ingredient edit forms reach through registers::servicosCadastros().
class AberturaMovimentoEstoque : public registers::MovimentoEstoque {
public:
    void abre(QWidget *owner, const QString &tipoItem, int id) override;
};

} // namespace backoffice
