#pragma once
// What the customer register uses from outside this folder: the receipt reprint of the checkout closing
// (wired by app/ once that screen exists) and the CNPJ registry client (none: the lookup reports that the
// captcha cannot be loaded and the record is completed by hand).
#include <memory>

class QWidget;

namespace platform {
class CnpjRegistry;
}

namespace registers {

class ReimpressaoCupomVenda {
public:
    virtual ~ReimpressaoCupomVenda() = default;
    // Reprints the receipt of the sale (the checkout closing form's ReimpressaoCupom); its own messages
    // (no open cash register, ...) stop it.
    virtual void ReimpressaoCupom(QWidget *owner, int id_venda) = 0;
};

// The installed reprint; nullptr when none (the menu answers that the reprint is not available).
ReimpressaoCupomVenda *reimpressaoCupom();
void defineReimpressaoCupom(ReimpressaoCupomVenda *servico);

// The installed registry client; nullptr when none.
platform::CnpjRegistry *registroCnpj();
void defineRegistroCnpj(std::shared_ptr<platform::CnpjRegistry> registro);

} // namespace registers
