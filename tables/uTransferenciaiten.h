#pragma once
// TfrmTransferenciaitem ("Transferência de itens"): moves chosen items of an open sale to another open sale
// of the same kind.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "tables/TransferenciaMesa.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QTableWidget;

namespace tables {

class TfrmTransferenciaitem : public core::TfrmModelo {
    Q_OBJECT
public:
    // usuarioLog: the user recorded in the audit rows.
    TfrmTransferenciaitem(QWidget *owner, int id_venda_origem, int usuarioLog);

    int Tag = 0;
    int id_venda_destino = 0;
    QString tipo_venda;
    const QList<ItemTransferir> &cdsitem() const { return m_itens; }
    const QList<DestinoTransferencia> &destinos() const { return m_destinos; }
    void marca(int linha, bool marcado);
    QList<int> marcados() const; // item numbers of the ticked rows

    // Whether the items left (not ticked now) cover the sale's active advance payments; gives their total.
    bool validaPagamentoAntecipado(core::Currency &antecipado) const;

    QGroupBox *gbDestino = nullptr;
    QLabel *lbDestino = nullptr;
    QComboBox *cbDestino = nullptr;
    QTableWidget *grdItens = nullptr;
    QPushButton *btConfirmar = nullptr, *btCancelar = nullptr;

    void btConfirmarClick();
    void btCancelarClick();

private:
    int m_origem, m_usuario;
    QList<ItemTransferir> m_itens;
    QList<DestinoTransferencia> m_destinos;
};

} // namespace tables
