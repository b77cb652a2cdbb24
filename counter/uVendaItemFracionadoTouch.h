#pragma once
// TfrmVendaItemFracionadoTouch: the touch composer of a fractional item. Flavours come from a category grid
// and a product grid (or a code search); each can carry optionals marked in the optional list. The caller
// reads Tag (1 confirmed), cdsItens and cdsVendaItemOpcional.
#include "counter/ComposicaoFracionada.h"
#include "tables/SeletoresItem.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace core {
class GradePaineis;
class TecladoLetras;
}

namespace counter {

class TfrmVendaItemFracionadoTouch : public QDialog {
    Q_OBJECT
public:
    // tipo_venda: the sale kind of the happy-hour prices.
    TfrmVendaItemFracionadoTouch(QWidget *owner, bool b_item_maior_valor, bool b_70pc_categoria_diferente,
                                 const QString &tipo_venda = QStringLiteral("M"));

    int Tag = 0;
    ComposicaoFracionada composicao;
    QVector<tables::ItemFracionado> &cdsItens = composicao.cdsItens;
    QVector<tables::OpcionalFracionado> cdsVendaItemOpcional; // by flavour, kind, description

    core::GradePaineis *grdCategorias = nullptr, *grdProdutos = nullptr;
    QPushButton *btCatAnterior = nullptr, *btCatProximo = nullptr, *btProdAnterior = nullptr, *btProdProximo = nullptr;
    QLineEdit *edCodigo = nullptr;
    QPushButton *btBuscar = nullptr, *btLimpar = nullptr;
    QListWidget *lstOpcionais = nullptr; // checked items are the marked optionals
    QVector<QPushButton *> btTipos;
    QLabel *lbProduto = nullptr, *lbComplementos = nullptr, *lbTotal = nullptr;
    QPlainTextEdit *edObservacao = nullptr;
    core::TecladoLetras *teclado = nullptr;
    QPushButton *btAdicionar = nullptr;
    QTableWidget *cxGrid = nullptr;
    QPushButton *btConfirmar = nullptr, *btCancelar = nullptr;

    // The products listed now (ids, in order).
    QVector<int> produtosListados() const;
    // The optionals of the chosen product shown now (ids, in order).
    QVector<int> opcionaisListados() const;
    void marcaOpcional(int id_opcional, bool marcado);

    void categoriaClick(int id_categoria);
    void btBuscarClick();
    void produtoClick(int id_material);
    void filtraTipo(int tipo); // -1: none
    void btAdicionarClick();
    void btExcluirClick(int linha);
    void btConfirmarClick();
    core::Currency SomaOpcionais();

protected:
    void resizeEvent(QResizeEvent *ev) override;

private:
    void listaProdutos(const QString &condicao, const core::Params &params);
    void carregaOpcionais(int id_material);
    void fechaOpcionais();
    void rateia();
    void mostraLista();

    QString m_tipoVenda;
    struct Opcional {
        int id = 0;
        QString descricao;
        core::Currency valor;
        int tipo = 0;
        bool marcado = false;
    };
    QVector<Opcional> m_opcionais;
    int m_filtroTipo = -1;
    bool m_porTipo = false;
};

} // namespace counter
