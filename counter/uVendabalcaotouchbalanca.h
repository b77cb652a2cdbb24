#pragma once
// TfrmVendabalcaotouchbalanca: the weight of a weighed product typed by hand on a numeric pad. The caller
// reads quantidade (weight − tare) and resultado ((weight − tare) × price) when Tag is 1.
#include "core/Currency.h"
#include "core/uModelo.h"

class QLineEdit;

namespace core {
class TecladoNumerico;
}

namespace counter {

class TfrmVendabalcaotouchbalanca : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmVendabalcaotouchbalanca(QWidget *owner, int id_produto);

    int Tag = 0;
    core::Quantity quantidade;
    core::Currency resultado;

    QLineEdit *edPrecoKg = nullptr, *edTara = nullptr, *edPeso = nullptr, *edTotal = nullptr;
    core::TecladoNumerico *teclado = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    void calculo_balanca();
    void btConfirmaClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    [[noreturn]] void recusa(const QString &texto, bool limpaPeso = false);
    // The weight typed; a text that does not read is refused naming the box.
    core::Quantity peso() const;
    core::Currency m_preco;
    core::Quantity m_tara;
};

} // namespace counter
