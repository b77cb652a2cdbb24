#pragma once
// TfrmControlePDVCancItem: cancels one item of the open checkout sale, or every row of its fraction
// group, with the acting user and the reason typed. The item is chosen by the number the sale screen
// shows (1, 2, 3 ... over the active items), not by its stored item number. Tag is 1 after a cancellation.
#include "core/ResultModel.h"
#include "core/uModelo.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace counter {

class TfrmControlePDVCancItem : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmControlePDVCancItem(QWidget *owner, int id_usuario_acao, int id_venda);

    int Tag = 0;
    int id_usuario_acao = 0;
    QString nNomeUsuario;

    // The sale's active items.
    core::ResultModel *cdsItens = nullptr;

    QLineEdit *edItem = nullptr;
    QLabel *lbDescricao = nullptr;
    QLineEdit *edMotivo = nullptr;
    QLabel *lbUsuario = nullptr; // the acting user's name
    QTableView *cxGrid = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    // The list row of the chosen item (-1 when none).
    int linhaAtual() const { return m_linha; }

    // Leaving the item box: finds the row shown with the number typed; false when there is none.
    bool edItemExit();
    void btConfirmaClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void abreItens();
    void defineLinha(int linha);
    int m_idVenda;
    int m_linha = -1;
};

} // namespace counter
