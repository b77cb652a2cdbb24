#pragma once
// TfrmVendaBalcaoTouch: the counter sale (kind 'B') on a touch screen. Products are picked from a category
// grid and a product grid (or by code, scale labels included), typed with on-screen keypads, weighed on the
// serial scale or by hand; each item is written the moment it is inserted, with the observation and
// optionals chosen for it, or as a fractional item from the touch composer. The sale is held, resumed,
// cancelled, and closed through the table closing screen in touch mode, by the flow it shares with the keyboard
// screens (FluxoVenda).
#include "core/uModelo.h"
#include "counter/FluxoVenda.h"
#include "counter/VendaBalcao.h"
#include "counter/uVendaBalcao.h"
#include "counter/uVendaComplementoTouch.h"
#include "platform/DAZuBAL.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace core {
class GradePaineis;
class TecladoLetras;
class TecladoQuantidadeValor;
} // namespace core

namespace counter {

class TfrmVendaBalcaoTouch : public core::TfrmModelo, public FluxoVenda {
    Q_OBJECT
public:
    // Refuses (its message, then core::Abort) without the counter right or an open cash register.
    explicit TfrmVendaBalcaoTouch(QWidget *owner);
    ~TfrmVendaBalcaoTouch() override;

    // Settings and rights of this screen, read at creation (the sale flow's are FluxoVenda's).
    bool bAlteraValorUnitario = false, bAlteracaoPrecoUsuario = false, bUtilizaSelecaoPrecos = false;
    bool bFracionado70pcCatDiff = false, bModoTouch = false, bExibeCodProduto = false, bOcultaObsTeclado = false;
    bool bUtilizaBalanca = false, bBalcaoEvento = false;
    int iTimeOutBalanca = 0;
    platform::RegraEtiquetaLargura regraEtiqueta;
    std::unique_ptr<platform::TDAZuBAL> balanca;
    // The event-mode production print run after a closing; by default the process-wide poller's.
    std::function<void()> imprimeModoEvento;

    // The items of the sale open on the screen and their detail lines.
    QList<ItemVendaTela> qrVendaItem;
    QList<DetalheVendaTela> qrVendaItemOpcional;

    // The product list (none before a category or code, and after each insertion) and the chosen product.
    std::optional<QList<tables::ProdutoLancamento>> qrBuscaItem;
    int produtoAtual = -1;
    tables::ProdutoLancamento *atual();
    // The observation and optionals of the next item.
    QString observacao_item;
    QVector<OpcionalSelecionado> cdsOpcionais;

    core::GradePaineis *grdCategorias = nullptr, *grdProdutos = nullptr;
    QPushButton *btCatAnterior = nullptr, *btCatProximo = nullptr, *btProdAnterior = nullptr, *btProdProximo = nullptr;
    QLabel *lbProdutosLocalizados = nullptr, *lbProduto = nullptr, *lbObservacao = nullptr, *lbTotal = nullptr;
    QWidget *pnCodigo = nullptr, *pnDados = nullptr, *pnAcoes = nullptr;
    QLineEdit *edCodProduto = nullptr, *edQuantidade = nullptr, *edValor = nullptr;
    QPushButton *btClienteCodigo = nullptr, *btInserir = nullptr, *btObservacao = nullptr, *btOpcionais = nullptr,
                *btInserirFracionado = nullptr;
    core::TecladoQuantidadeValor *tecladoNumerico = nullptr;
    core::TecladoLetras *tecladoLetras = nullptr;
    QTreeWidget *grdItens = nullptr;
    QSpinBox *edPainelSenha = nullptr;
    QPushButton *btFecharVenda = nullptr, *btCancelarVenda = nullptr, *btSalvarVenda = nullptr, *btInserirCliente = nullptr,
                *btBuscarVenda = nullptr, *btSair = nullptr;
    QAction *acFecharVenda = nullptr, *acCancelarVenda = nullptr, *acAbreBuscaCliente = nullptr, *acOpcionaisItem = nullptr,
            *acAbreGaveta = nullptr, *acAberturaVenda = nullptr;
    // The page step of both grids (9, or 12 in the wide layout).
    int passoGrade = 9;
    // A second touch on the same product within this many milliseconds inserts it (-1: the desktop's interval).
    int janelaToqueDuplo = -1;

    // ---- sale ----
    void NovoRegistro();
    void acAberturaVendaExecute();
    void carregaItens();
    void acSalvaVendaExecute();
    void acCancelarVendaExecute();
    void acFecharVendaExecute();
    void acOpcionaisItemExecute();
    void reject() override;

    // ---- item entry ----
    void categoriaClick(int id_categoria);
    void produtoClick(int indice);
    void edCodProdutoExit();
    void btInserirClick();
    void btInserirFracionadoClick();
    void btObservacaoClick();
    void btOpcionaisClick();
    // The row button of the item list: the item, or its whole fraction group, after the question.
    void removeItem(int ite_001);

protected:
    void abreVenda(int id_venda) override;
    void fechaVenda() override;
    void mostraVenda() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // A main form captioned after a reseller ("BREVON", "QUADREL") puts that reseller's brand texts in the
    // session record.
    void showEvent(QShowEvent *ev) override;

private:
    void leConfiguracoes();
    void criaTela();
    void aplicaLayout();
    void ValidaAcoesVenda();
    void abreProdutos(const QList<tables::ProdutoLancamento> &lista);
    void fechaProdutos();
    void mostraProduto();
    void focaCodigo();
    void focaQuantidade();
    void depoisDaInsercao();
    // The handler keeps the class that declares it (this one or the sale flow).
    template <typename Dono>
    QAction *novaAcao(const char *nome, const QString &texto, const QKeySequence &tecla, void (Dono::*h)())
    {
        return core::novaAcao(this, nome, texto, tecla, h);
    }

    QElapsedTimer m_toque;
    int m_ultimoToque = -1;
    bool m_entrando = false;
    QString m_codigoLido; // the code last read, so leaving the box again does not read it twice
};

} // namespace counter
