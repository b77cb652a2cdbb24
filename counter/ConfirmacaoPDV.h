#pragma once
// The checks of the checkout closing's "Confirma" before the customer and the fiscal choice: the discount
// allowed, the amount received, the change row, repeated and missing payment forms, and the credit amount.
#include "counter/FechamentoPDV.h"

#include <array>

namespace core {
class Connection;
}

namespace counter {

// The screen's three payment rows with what their forms are (cash, credit account and its account), read
// from the company's payment forms; a row without a form is not cash.
QList<LinhaTela> linhasTela(core::Connection &c, int id_empresa, const std::array<int, 3> &formas,
                            const std::array<core::Currency, 3> &valores);

struct PedidoPagamentos {
    QList<LinhaTela> linhas;
    core::Currency valor_total_venda, desconto;
    bool permite_desconto = false;
    bool permite_troco_todas_formas = false;
};

struct ChecagemPagamentos {
    bool aceito = false;
    QString mensagem;       // the refusal's text
    int foco_forma = 0;     // the form box (1..3) to focus after a refusal, 0 for none
    ValorPago pago;
    int linha_troco = -1;   // 0..2
    Fiado fiado;
};

// The checks in order; the first refusal gives its message.
ChecagemPagamentos verificaPagamentos(const PedidoPagamentos &p);

} // namespace counter
