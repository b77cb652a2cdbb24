#pragma once
// TfrmVendaTouchInsercao: the touch screen on which a waiter picks the items of one order for an open table
// or comanda (categories, products, code search, quantity, optionals, observation, fractional items). It
// writes nothing: a confirmed screen hands over its two lists (PedidoTouch), which the caller writes.
#include "core/uModelo.h"
#include "platform/DAZuBAL.h"
#include "tables/LancamentoItem.h"
#include "tables/PedidoTouch.h"

#include <QElapsedTimer>
#include <QVector>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace core {
class GradePaineis;
class TecladoLetras;
} // namespace core

namespace tables {

class TfrmVendaTouchInsercao : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmVendaTouchInsercao(QWidget *owner, int id_garcom, int id_venda);
    ~TfrmVendaTouchInsercao() override;

    int Tag = 0;
    int id_garcom = 0;
    int id_venda = 0;
    QString tipo_venda;   // 'M' or 'C'
    int item_atual = 1;
    Currency total_opcionais;

    // Options, read at creation (the table or comanda key by the sale's kind).
    bool bFracionadoMaiorValor = false;
    bool bExige70pc = false;
    bool bEexige70pcFracionadoCatDiff = false;
    bool b_habilitar_quantidade = true;
    bool bUtilizaBalanca = false;
    bool bUtilizaSelecaoPrecos = false;
    int larguraEtiqueta = 0, larguraProdutoEtiqueta = 0, digitoInicialEtiqueta = 0;
    int timeOutBalanca = 0;

    using Categoria = CategoriaTouch;
    QVector<Categoria> qrCategoria;

    // A listed product with its line's computed fields.
    struct ProdutoTouch {
        ProdutoLancamento p;
        Currency valor_acrescimo, valor_total;
    };
    // The product list: nothing while closed (before a category or search, and after each added item).
    std::optional<QList<ProdutoTouch>> qrBuscaItem;
    int produtoAtual = -1;
    ProdutoTouch *atual();

    struct Opcional {
        int id_opcional = 0;
        QString descricao;
        Currency valor;
        int tipo = 0;
        QString descricao_valor;
        bool selecionado = false;
    };
    QList<Opcional> cdsOpcional;
    int filtroTipoOpcional = -1; // -1: every type shown

    // The order picked so far (cdsItensInseridos, cdsOpcionaisInseridos).
    PedidoTouch pedido;

    QLabel *lbGarcom = nullptr, *lbMesa = nullptr, *lbProdutosLocalizados = nullptr, *lbTotalParcial = nullptr;
    core::GradePaineis *grdCategorias = nullptr, *grdProdutos = nullptr;
    QPushButton *btCategoriaAnterior = nullptr, *btCategoriaProxima = nullptr;
    QPushButton *btProdutoAnterior = nullptr, *btProdutoProximo = nullptr;
    QLineEdit *edCodigo = nullptr, *edQuantidade = nullptr;
    QPushButton *btBuscar = nullptr, *btLimparCodigo = nullptr;
    QPushButton *btMais = nullptr, *btMenos = nullptr, *btMeio = nullptr, *btTerco = nullptr, *btQuarto = nullptr;
    QWidget *pnOpcionais = nullptr, *pnFiltrosOpcionais = nullptr;
    QVector<QPushButton *> btOpcionais;
    QPlainTextEdit *edObservacao = nullptr;
    core::TecladoLetras *tecladoLetras = nullptr;
    QWidget *tecladoDigitos = nullptr;
    QTableWidget *grdItens = nullptr;
    QPushButton *btAdicionar = nullptr, *btFracionado = nullptr, *btConfirmar = nullptr, *btCancelar = nullptr;
    // A second touch on the same product within this many milliseconds adds it (-1: the desktop's double-click
    // interval; 0: never).
    int janelaToqueDuplo = -1;

    // The digit pad's keys: "0" to "9" and ",".
    QPushButton *teclaDigito(const QString &rotulo) const;

    void carregaCategorias();
    void categoriaClick(int id_categoria);
    void btBuscarClick();
    void produtoClick(int indice);
    void setQuantidade(Quantity q);
    void btMaisClick();
    void btMenosClick();
    void fracaoClick(int partes); // 2, 3 or 4
    void opcionalClick(int indice);
    void filtraOpcionais(int tipo);
    void btAdicionarClick();
    void excluiItem(int item);
    void btFracionadoClick();
    void btConfirmarClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QElapsedTimer m_toque;
    int m_ultimoToque = -1;
    void leOpcoes();
    void criaTela();
    void abreProdutos(const QList<ProdutoLancamento> &lista);
    void mostraProdutos();
    void mostraOpcionais();
    void mostraItens();
    void recalculaLinha();
    void acertaPreco(ProdutoTouch &pt);
    void carregaOpcionais(int id_material);
    void acrescentaItem(const ItemInserido &base, bool promocao);
    Quantity lePesoBalanca(Quantity tara);
    void focaCodigo();

    std::unique_ptr<platform::TDAZuBAL> m_balanca;
};

} // namespace tables
