#pragma once
// The keyboard sale screens: TfrmVendaBalcao (the counter, kind 'B') and, on the same base, the checkout
// TfrmPDV (kind 'P', uPDV.h). The cashier types codes (quantity*code, scale labels) into the code box; each
// item is written the moment it is confirmed; the sale is held, resumed, cancelled or finished through the
// checkout closing (the flow shared with the touch counter is FluxoVenda's). Item entry is a state machine over the boxes code -> quantity -> unit price -> note (the
// checkout: code -> unit price -> quantity), driven by Enter in each box.
#include "core/uModelo.h"
#include "counter/FluxoVenda.h"
#include "counter/VendaBalcao.h"
#include "platform/DAZuBAL.h"

#include <QColor>

#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace counter {

// An item line of the list (qrVendaItem) and a detail line under it (qrVendaItemOpcional).
struct ItemVendaTela {
    int nro_item = 0, ordem_item = 0, id_material = 0;
    core::Quantity qtdevenda;
    core::Currency vlrvenda, desconto, valor_total;
    QString descricao_item, observacao;
};
struct DetalheVendaTela {
    int nro_item = 0, ordem = 0;
    QString texto;
    core::Currency valor;
};
// The active items of the sale by item number (the description with its size name when `comTamanho`), and
// the note and optional lines under them.
QList<ItemVendaTela> lerItensVendaTela(core::Connection &c, int id_empresa, int id_venda, bool comTamanho);
QList<DetalheVendaTela> lerDetalhesVendaTela(core::Connection &c, int id_empresa, int id_venda);
// The item's row of the list, highlighted when discounted, with its detail lines under it (their value in the
// total column when `valorDetalhe`).
QTreeWidgetItem *linhaItemVenda(QTreeWidget *grade, const ItemVendaTela &it, const QList<DetalheVendaTela> &detalhes,
                                bool valorDetalhe);

class TfrmVendaBase : public core::TfrmModelo, public FluxoVenda {
    Q_OBJECT
public:
    ~TfrmVendaBase() override;

    const TelaVenda tela;
    bool pdv() const { return tela == TelaVenda::PDV; }

    // Settings and rights of item entry, read at creation (the sale flow's are FluxoVenda's).
    bool bSenhaCancelamentoItens = false, bAlteraValorUnitario = false, bPermiteDescontoItem = false;
    bool bUtilizaSelecaoPrecos = false, bUtilizaBalanca = false;
    bool bVendaRapida = false, bAlteraQuantidade = false, bAlteraQuantidadeBalanca = false;
    bool bAlteracaoPrecoUsuario = false;
    int iTimeOutBalanca = 0;
    QString sCodificacaoEtiqueta;
    platform::RegraEtiquetaLargura regraEtiqueta;
    std::unique_ptr<platform::TDAZuBAL> balanca;

    // The items of the sale open on the screen and their detail lines.
    QList<ItemVendaTela> qrVendaItem;
    QList<DetalheVendaTela> qrVendaItemOpcional;

    // The product being entered.
    std::optional<tables::ProdutoLancamento> qrBuscaItem;
    bool b_flag_busca_valida = false, tamanhoSelecionado = false, flag_etiqueta_balanca = false;
    QString sValorTotalBalanca, squantidade;
    QString sLetraPesquisa; // the checkout's last letter typed in the code box

    enum class Etapa { Codigo, Quantidade, Valor, Observacao };
    Etapa etapa() const { return m_etapa; }

    QLineEdit *edCodProduto = nullptr, *edQuantidade = nullptr, *edValorUnitario = nullptr, *edObservacaoItem = nullptr;
    QLabel *lbDescricaoProduto = nullptr, *lbTotalProduto = nullptr;
    QTreeWidget *grdItens = nullptr;
    QLabel *lbTotal = nullptr, *lbData = nullptr, *lbCliente = nullptr, *lbCpf = nullptr, *lbNroVenda = nullptr;
    QLabel *imgFundo = nullptr;
    QPushButton *btSair = nullptr;
    QMenu *pmVenda = nullptr;

    QAction *acPesquisarItem = nullptr, *acCancelaItem = nullptr, *acAbreBuscaCliente = nullptr, *acFecharVenda = nullptr,
            *acConsultarProduto = nullptr, *acCancelarVenda = nullptr, *acDescontoItem = nullptr, *acAbreGaveta = nullptr,
            *acAberturaVenda = nullptr, *acSalvaVenda = nullptr, *acBuscarVenda = nullptr;

    // The highlight of a discounted item row.
    static QColor corDesconto();

    // ---- sale ----
    // Starts a sale (the seller picker when the setting asks and none is given).
    void NovoRegistro(const NovaVenda &n = {});
    void acAberturaVendaExecute();
    // Rereads the item list and its detail lines.
    void carregaItens();
    void acSalvaVendaExecute();
    void acCancelarVendaExecute();
    void acFecharVendaExecute();

    // ---- item entry ----
    void edCodProdutoEnter();
    void edQuantidadeEnter();
    void edValorUnitarioEnter();
    void edObservacaoItemEnter();
    void acPesquisarItemExecute();
    void acConsultarProdutoExecute();
    void PesquisaProduto(const QString &texto);
    void acDescontoItemExecute();

    void reject() override;

protected:
    TfrmVendaBase(QWidget *owner, TelaVenda tela);
    // Creation: settings, the right, the open cash register, this terminal's sale being typed, the scale.
    void inicia(const char *direito);
    void criaTela();
    // The handler keeps the class that declares it (this one or the sale flow).
    template <typename Dono>
    QAction *novaAcao(const char *nome, const QString &texto, const QKeySequence &tecla, void (Dono::*h)())
    {
        return core::novaAcao(this, nome, texto, tecla, h);
    }
    void abreVenda(int id_venda) override;
    void fechaVenda() override;
    void mostraVenda() override;
    void ValidaAcoes();
    // Buttons of the actions (their captions are the keys' help texts), in rows of `colunas`, under the item
    // list or beside it.
    void criaBotoes(const QList<QAction *> &acoes, int colunas, bool lateral);
    void fechaBusca();
    void mostraBusca();
    void vaiPara(Etapa e);
    bool podeReceber(Etapa e) const;
    void edCodProdutoExit(const QString &texto);
    // The item of the product line: checked, written, the total updated.
    void insereItem(bool limpaObservacao);
    void abreAcoesItem(int modo, int id_usuario, bool total);
    bool listaComItens();
    // The user of an item cancellation: the sale must have items; with the setting, the supervisor who
    // confirmed the screen's cancel right (nothing when not confirmed), else the logged user.
    std::optional<int> usuarioCancelamentoItem();
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // A key typed in the code box other than Enter; true when the screen took it.
    virtual bool teclaCodigo(QKeyEvent *) { return false; }
    // Letters typed in the code box go on into it until typing pauses (or Enter), and then the product search opens
    // with all of it: a search opened at the first key would lose the keys typed while its window opens.
    void adiaBuscaLetras();
    void abreBuscaLetras();
    bool buscaLetrasPendente() const;
    virtual void mostraEstado() {}

    QHBoxLayout *m_meio = nullptr; // the item list and the side panel
    QList<QAction *> m_acoesVendaAberta; // the screen's own actions enabled only while a sale is open
    Etapa m_etapa = Etapa::Codigo;
    bool m_mostrado = false;
    bool m_entrando = false;
    bool m_insercaoDireta = false;
    QTimer *m_buscaLetras = nullptr;
};

class TfrmVendaBalcao : public TfrmVendaBase {
    Q_OBJECT
public:
    // Refuses (its message, then core::Abort) without the counter right or an open cash register.
    explicit TfrmVendaBalcao(QWidget *owner);

    QAction *acInsereProdutoFracionado = nullptr, *acObservacaoItem = nullptr, *acOpcionaisItem = nullptr,
            *acDelivery = nullptr, *acProdutos = nullptr;

    void acInsereProdutoFracionadoExecute();
    void acCancelaItemExecute();
    void acObservacaoItemExecute();
    void acOpcionaisItemExecute();
    void acDeliveryExecute();
    void acProdutosExecute();
};

} // namespace counter
