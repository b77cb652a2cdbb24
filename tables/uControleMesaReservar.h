#pragma once
// TfrmControleMesaReservar: records or clears the reservation of a table that holds no open sale
// (name, phone, date and time on the table row, with the table's status 19 while reserved).
#include "core/uModelo.h"

#include <QDate>
#include <QTime>
#include <QVector>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

namespace tables {

class TfrmControleMesaReservar : public core::TfrmModelo {
    Q_OBJECT
public:
    // numero_mesa: the caller's current table; the list starts on it when it is offered.
    TfrmControleMesaReservar(QWidget *owner, int numero_mesa);

    // One table of the list `qrListamesa`.
    struct MesaReserva {
        int mes_001 = 0;
        QString mes_002;
        int mes_003 = 0;
        QString nome_reserva, telefone_reserva;
        QDate data_reserva;
        QTime hora_reserva;
        int sit_001 = 0;
        QString desc_status;
    };
    const QVector<MesaReserva> &qrListamesa() const { return m_mesas; }
    int mesaAtual() const; // mes_001 of the current row, 0 when the list is empty
    bool editando() const { return m_editando; }

    QComboBox *cbMesas = nullptr;
    QLabel *lbStatus = nullptr;
    QLineEdit *edNomeReserva = nullptr;
    QDateTimeEdit *edData = nullptr;
    QDateTimeEdit *edHora = nullptr;
    QLineEdit *edTelefone = nullptr;
    QPushButton *btSalvar = nullptr, *btLimpar = nullptr, *btCancelar = nullptr;

    void btSalvarClick();
    void btLimparClick();
    void btCancelarClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void abreLista(int numero_mesa);
    void cbMesasChange(int indice);
    void carregaLinha();
    void iniciaEdicao();
    void fimEdicao();
    void grava(const QVariantList &valores, int situacao);

    QVector<MesaReserva> m_mesas;
    int m_atual = -1;
    bool m_editando = false;
    bool m_carregando = false;
};

} // namespace tables
