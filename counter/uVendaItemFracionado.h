#pragma once
// TfrmVendaItemFracionado: the keyboard composer of a fractional item (two to four flavours, each a product
// typed by reference code or chosen with F2). It writes nothing: the caller reads Tag (1 confirmed) and
// cdsItens. The caller passes its price context in place of the screens the composer would look for.
#include "core/CampoNumero.h"
#include "core/uModelo.h"
#include "counter/ComposicaoFracionada.h"
#include "tables/SeletoresItem.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace counter {

class TfrmVendaItemFracionado : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmVendaItemFracionado(QWidget *owner, bool preco_editavel, bool b_item_maior_valor,
                            bool b_70pc_categoria_diferente, const tables::ContextoPreco &contexto = {});

    int Tag = 0;
    ComposicaoFracionada composicao;
    QVector<tables::ItemFracionado> &cdsItens = composicao.cdsItens;
    const QString &tamanho = composicao.tamanho; // the composition's size code

    QLineEdit *edCodigo = nullptr;
    QToolButton *btBuscaProduto = nullptr;
    QLabel *lbProduto = nullptr;
    core::CampoNumero *edValor = nullptr;
    QPushButton *btInserir = nullptr;
    QTableWidget *cxGrid = nullptr;
    QPlainTextEdit *edObservacao = nullptr;
    QLabel *lbTotal = nullptr;
    QPushButton *btCancelar = nullptr, *btConfirmar = nullptr;

    // Whether a product row is open (found and not yet added).
    bool produtoAberto() const { return composicao.estado == ComposicaoFracionada::Aberto; }

    void edCodigoExit();
    void btBuscaProdutoClick();
    void btInserirClick();
    void btExcluirClick(int linha);
    void btConfirmarClick();
    void btCancelarClick();

private:
    void buscaProduto(const QString &codigo);
    void fechaProduto();
    void rateia();
    void mostraLista();
    void edObservacaoChange();
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);

    bool m_precoEditavel;
    tables::ContextoPreco m_contexto;
    bool m_buscando = false;
    QString m_codigoBuscado;
};

} // namespace counter
