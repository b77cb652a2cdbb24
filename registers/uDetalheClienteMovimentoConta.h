#pragma once
// TfrmDetalheClienteMovimentoConta: a manual credit or debit on the customer account.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace registers {

class TfrmDetalheClienteMovimentoConta : public core::TfrmModelo {
    Q_OBJECT
public:
    // tipo_movimento 'C' credits; any other value debits.
    TfrmDetalheClienteMovimentoConta(QWidget *owner, const QString &tipo_movimento, int id_cliente);

    int Tag = 0; // 1 confirmed, 0 cancelled
    QRadioButton *rbDebito, *rbCredito;
    core::CampoNumero *edValor;
    QPlainTextEdit *memObservacao;
    QPushButton *btConfirma, *btCancela;

    void btConfirmaClick();
    void btCancelaClick();

private:
    QString m_tipo;
    int m_cliente;
};

// Money as the messages show it: "R$ 1.000,00", "-R$ 900,00".
QString textoMoeda(const core::Currency &valor);

} // namespace registers
