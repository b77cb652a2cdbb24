#pragma once
// What a closed sale still gets after its success steps: the receipt, the order-number ticket, the change
// given to a waiter and the drawer. Their failures are shown and never undo the closed sale.
#include "core/Currency.h"

#include <QString>

#include <functional>

class QWidget;

namespace core {
class Connection;
class DialogService;
} // namespace core

namespace tables {

struct FinalFechamento {
    int id_venda = 0, id_empresa = 0, id_caixa = 0, nro_venda = 0;
    QString tipo_venda;
    bool documento_fiscal = false;
    bool utiliza_painel_senha = false;
    bool cede_troco_garcom = false;
    bool utiliza_gaveta = false;
    core::Currency troco;
    std::function<void()> imprimeRecibo; // empty: no receipt
};

void finalizaFechamento(core::Connection &c, core::DialogService &dialogos, QWidget *owner, const FinalFechamento &f);

} // namespace tables
