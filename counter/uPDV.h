#pragma once
// TfrmPDV: the checkout sale screen (kind 'P', full screen), on the keyboard counter's base: the checkout's
// code rules (width labels, inactive products, quantity*code inserted at once), the item cancellation with a
// reason, the comanda and quote imports, the customer-account desk and the fiscal coupon screens.
#include "counter/uVendaBalcao.h"

namespace counter {

class TfrmPDV : public TfrmVendaBase {
    Q_OBJECT
public:
    // Refuses (its message, then core::Abort) without the checkout right or an open cash register.
    explicit TfrmPDV(QWidget *owner);

    QLabel *lbStatus = nullptr, *imgLogo = nullptr;
    QAction *acImportaOrcamento = nullptr, *acImportaComanda = nullptr, *acRecebimentoCliente = nullptr,
            *acAbreCancelamentoCupom = nullptr, *acAbreCancelamentoSAT = nullptr, *acAbreMenuFiscalECF = nullptr;

    void acCancelaItemExecute();
    void acImportaComandaExecute();
    void acImportaOrcamentoExecute();
    void acRecebimentoClienteExecute();
    void acAbreCancelamentoCupomExecute();
    void acAbreCancelamentoSATExecute();
    void acAbreMenuFiscalECFExecute();

protected:
    bool teclaCodigo(QKeyEvent *ev) override;
    void mostraEstado() override;
};

} // namespace counter
