#pragma once
// TfrmControleMesaJuntarTransferir ("Controle de mesa - Mover"): moves the open sale of a table to a free table.
#include "core/uModelo.h"
#include "tables/TransferenciaMesa.h"

class QComboBox;
class QLabel;

namespace tables {

class TfrmControleMesaJuntarTransferir : public core::TfrmModelo {
    Q_OBJECT
public:
    // id_usuario_tranferencia: the user whose right `b_transferencia_mesa` is checked (0: the logged user).
    // Without the right: "Acesso negado para o usuário <logged user>!" and core::Abort.
    TfrmControleMesaJuntarTransferir(QWidget *owner, int id_venda, int nro_mesa, int id_usuario_tranferencia);

    int Tag = 0;
    int id_mesa_destino = 0;
    const QList<MesaMover> &qrListaNomeMesa() const { return m_candidatas; }

    QLabel *lbOrigem = nullptr, *lbDestino = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr;
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;

    void btSalvarClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void carregaCandidatas();
    void escolhaMudou();
    int m_idVenda, m_nroMesa;
    QList<MesaMover> m_candidatas;
    bool m_mostrado = false;
};

} // namespace tables
