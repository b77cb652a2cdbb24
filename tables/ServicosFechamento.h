#pragma once
// What a closing calls in the counter subsystem, built later: the instalment plan of a credit-account
// payment and the hidden counter closing that prints a counter sale's receipt. The counter installs them
// (app/ wires it); until then no plan is available and the closing prints its own receipt.
#include "core/Currency.h"
#include "tables/FechamentoVenda.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tables {

// The instalment plan dialog (TfrmVendaFiadoCrediario).
class PlanoFiado {
public:
    virtual ~PlanoFiado() = default;
    struct Resultado {
        bool confirmado = false;       // its Tag 1
        int id_cliente = 0;            // the customer the plan was confirmed for
        QList<ParcelaFiado> parcelas;  // cdsParcelasFiado
    };
    // With `mostrar` false its confirmation runs at once, unseen; a refusal by the plan's own checks shows
    // the plan's own message and gives confirmado false.
    virtual Resultado executa(QWidget *owner, int id_venda, int id_cliente, core::Currency valor_fiado, bool mostrar) = 0;
};

// The hidden counter closing (TfrmPDVFechamento) of a counter sale on a terminal out of touch mode.
class FechamentoBalcaoOculto {
public:
    virtual ~FechamentoBalcaoOculto() = default;
    virtual void insereParcela(int id_formapgto, const QString &descricao, core::Currency valor) = 0;
    // Prints the receipt without preview, with the closing's receipt number, change and discount.
    virtual void ImprimeCupom(int vias, int numero_cupom, core::Currency troco, core::Currency desconto) = 0;
};
using FabricaFechamentoBalcao = std::function<std::unique_ptr<FechamentoBalcaoOculto>(QWidget *owner, int id_venda)>;

struct ServicosFechamento {
    PlanoFiado *planoFiado = nullptr;
    FabricaFechamentoBalcao fechamentoBalcao;
};
// The installed services (empty until the counter subsystem is wired; tests fill their own and reset with `= {}`).
ServicosFechamento &servicosFechamento();

} // namespace tables
