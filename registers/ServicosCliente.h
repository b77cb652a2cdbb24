#pragma once
// What the customer register uses from outside this folder: the receipt reprint of the checkout closing and
// the CNPJ registry client, both installed by app/ (the registry only when the installation names its gateway;
// without one the lookup says how to enable it and the record is completed by hand).
#include <QString>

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
// What "Novo Sintegra (F1)" and "Atualizar Sintegra" say when there is none: the setting that enables it.
QString textoConsultaCnpjNaoConfigurada();
platform::CnpjRegistry *registroCnpj();
void defineRegistroCnpj(std::shared_ptr<platform::CnpjRegistry> registro);

} // namespace registers
