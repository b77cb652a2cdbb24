/*
 * Declares the price adjustment form, whose grid pairs the current cost, sale and credit prices
 * with columns for the new ones. The six radio buttons sit beside opcaoEscolhida(), which returns
 * an OpcaoReajuste, and the rows are kept in m_linhas as LinhaReajuste values.
 */
#pragma once
// TfrmProdutoReajustePreco: raises the cost, sale or credit price of many products of the company at once.
#include "core/CampoNumero.h"
#include "core/uModelo.h"
#include "registers/ProdutoFerramentas.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace registers {

class TfrmProdutoReajustePreco : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmProdutoReajustePreco(QWidget *owner);

    QLineEdit *edCodigo;
    core::CampoNumero *edAjuste;
    QLabel *lbDescricao;
    QPushButton *btBuscaProduto, *btFiltrar, *btEditar, *btSalvar, *btCancelarEdicao, *btConfirma, *btCancelar;
    QComboBox *cbCategoria;
    QCheckBox *ckSomenteAtivos;
    QRadioButton *rbTipoAjuste[6];
    QTableWidget *gridProdutos;
    QLineEdit *edMargem, *edValorCusto, *edValorVenda, *edValorPrazo;

    // Grid columns.
    enum Coluna { ColMarca, ColCodigo, ColDescricao, ColCusto, ColVenda, ColPrazo, ColMargem, ColNovoCusto,
                  // NumColunas comes last, so it equals the number of real columns, here 10
                  // (ColMarca is 0, ColNovoPrazo is 9). New columns must go before it.
                  ColNovaVenda, ColNovoPrazo, NumColunas };

    void btFiltrarClick();
    void btBuscaProdutoClick();
    void edCodigoExit();
    void btEditarClick();
    void btSalvarClick();
    void btCancelarEdicaoClick();
    void btConfirmaClick();

    // Returns a reference to the form's own list, so it must not outlive the form.
    const QList<LinhaReajuste> &linhas() const { return m_linhas; }
    bool listaCarregada() const { return m_carregada; }

private:
    OpcaoReajuste opcaoEscolhida() const;
    void mostraLista();
    void estadoEdicao(bool editando);
    void limpaLista();
    QList<LinhaReajuste> m_linhas;
    OpcaoReajuste m_opcao = OpcaoReajuste::Venda;
    bool m_carregada = false;
    bool m_preenchendo = false;
};

} // namespace registers
