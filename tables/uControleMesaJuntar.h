#pragma once
// TfrmControleMesaJuntar ("Juntar Mesas / Comandas"): joins other open sales of the same kind into one sale.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "tables/TransferenciaMesa.h"

class QLabel;
class QTableWidget;
class QGroupBox;

namespace tables {

class TfrmControleMesaJuntar : public core::TfrmModelo {
    Q_OBJECT
public:
    // With no other open sale of the kind: the message and core::Abort.
    TfrmControleMesaJuntar(QWidget *owner, int id_venda, const QString &tipo_venda, const QString &descricao_mesa_comanda,
                           core::Currency valor);

    int Tag = 0;
    const QList<VendaJuntar> &cdsVenda() const { return m_vendas; }
    // The ticked sales' ids, in list order.
    QList<int> RegistrosSelecionados() const;
    void marca(int linha, bool marcado);

    QGroupBox *gbPrincipal = nullptr, *gbLista = nullptr;
    QLabel *lbPrincipal = nullptr;
    QTableWidget *grdVendas = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    void btConfirmaClick();
    void btCancelarClick();

private:
    int m_idVenda;
    QString m_tipo, m_descricao;
    QList<VendaJuntar> m_vendas;
};

} // namespace tables
