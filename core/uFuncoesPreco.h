#pragma once
// Price rules applied when an item enters a sale: the happy-hour price, the weekly promotion and the
// item discount arithmetic.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QString>

namespace core {

class Connection;

// True, with valor = the happy-hour price, when the product's happy hour runs now for the kind of
// sale ("M", "C", "D", "B", any other: checkout). The weekday is the server's, the time of day the
// terminal's clock (core::agora()), to the second; both ends of the interval count.
bool BuscaHappyHour(Connection &c, const Sessao &s, const QString &tipo_venda, int id_produto, Currency &valor);

// True, with the discount and its type (0 percent, 1 amount), when a promotion of the product applies
// today to the kind of sale. The size ("P", "M", "G", "GG", "E" or empty) picks the discount column
// of an item sold by size. Of several matching promotions the oldest wins.
bool BuscaPromocao(Connection &c, const Sessao &s, bool venda_tamanho, const QString &tamanho,
                   const QString &tipo_venda, int id_material, Currency &desconto, int &tipo_desconto);

// Discount amount and total of an item: tipo 0 percent of (unit * quantity + addition), 1 amount per
// unit, other: none. Every rounding is to the even cent; the cents a 2-decimal unit price cannot
// carry move into the discount, so that total = unit * quantity.
void CalculaDescontoItem(int tipo, Currency desconto, Quantity quantidade, Currency valor_unitario,
                         Currency acrescimo, Currency &desconto_valor, Currency &valor_total);

} // namespace core
