#pragma once
// TfrmJuncaoefechamentocomanda ("FECHAMENTO DE CONTAS - JUNÇÃO DE COMANDAS"): the cashier loads a main comanda,
// gathers further comandas of the party in memory, prints a conference account, saves the join into the
// main comanda's sale and closes it through the closing screen.
#include "core/uModelo.h"
#include "tables/JuncaoComandas.h"

class QAction;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tables {

class TfrmJuncaoefechamentocomanda : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (core::Abort) without comanda access or an open cash register.
    explicit TfrmJuncaoefechamentocomanda(QWidget *owner);

    int venda_principal = 0;
    bool b_taxa_adicional_comanda = false;
    bool b_agrupar_itens_iguais = false;
    bool b_exige_senha_cancelamento_item_comanda = false;
    QString mensagem_taxa_cupom;
    int numero_colunas_impressora = 48;

    // Every loaded item (any status), in load order; the grid and the totals show the active ones.
    QList<ItemJuncao> cdsVendaitem;
    QList<ItemJuncao> ativos() const;
    TotaisJuncao totais() const;
    // The conference text of the loaded items.
    QString textoConta() const;

    QLineEdit *edComanda = nullptr, *edComandaJuntar = nullptr;
    QTableWidget *grdItens = nullptr;
    QLabel *lbProdutos = nullptr, *lbServicos = nullptr, *lbDescontos = nullptr, *lbTotal = nullptr;
    QAction *acPesquisar = nullptr, *acExcluir = nullptr, *acTransferir = nullptr, *acConta = nullptr, *acFechar = nullptr,
            *acSalvar = nullptr;
    QPushButton *btSair = nullptr;

    void edComandaReturn();
    void edComandaJuntarReturn();
    void acPesquisarExecute();
    void acExcluirExecute();
    void acTransferirExecute();
    void acContaExecute();
    void acFecharExecute();
    void acSalvarExecute();

protected:
    void reject() override;
    void showEvent(QShowEvent *ev) override;

private:
    void carregaPrincipal(int numero);
    void recarrega();
    void limpa();
    void estados();
    void mostra();
    bool semItens();
};

} // namespace tables
