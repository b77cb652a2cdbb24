#pragma once
// TfrmVinculaProdutos: the products of the delivery app's menu beside a picker of the company's own products.
#include "core/uModelo.h"

class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace registers {

class TfrmVinculaProdutos : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmVinculaProdutos(QWidget *owner);

    QPushButton *btListar, *btBuscaProduto, *btVincular, *btGravarVinculos, *btFechar;
    QTableView *gridProdutos;
    QStandardItemModel *tbProdutos; // the answer's fields, one column each
    QLineEdit *edIdProduto, *edNome, *edCodExterno, *edCodigoLocal;
    bool Atualizar = false;

    void btListarClick();
    void btBuscaProdutoClick();
    void btVincularClick();

    // The column of a field of the answer; -1 when the answer had none.
    int coluna(const QString &campo) const;

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void mostraLinha();
};

} // namespace registers
