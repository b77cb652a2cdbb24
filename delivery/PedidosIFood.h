#pragma once
// The local copy of iFood orders (pedidos_ifood and its item, complement, payment and benefit rows) and the
// event log (ifood_ped_evento, ifood_ped_status): storing polled events, importing and replacing orders,
// and the local progress of an order. Every write of several rows runs in one transaction.
#include "core/Database.h"
#include "platform/ClienteIFood.h"
#include "platform/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace delivery {

using platform::Currency;

// "PLC" -> "NOVO PEDIDO", ... ; an unknown code as it stands.
QString textoEventoIFood(const QString &codigo);
// The card colour of an event code ("#307D7E"); empty for an unknown code.
QString corEventoIFood(const QString &codigo);
// "DELIVERY" for "DELIVERY_TYPE", otherwise "RETIRADA".
QString tipoCartaoIFood(const QString &tipoPed);
// An order whose current code is one of these cannot be cancelled from the screen.
bool cancelamentoRecusadoIFood(const QString &codigo);

// The payment text: "Cartão Débito " / "Cartão Crédito " (or nothing) + issuer, then " Pagto Online Via Ifood"
// or " - Cobrar do Cliente", trimmed.
QString textoPagamentoIFood(const QString &name, const QString &issuer, const QString &tipoPagto);
// The kind label of the order details.
QString textoTipoEntregaIFood(const QString &tipoPed, const QString &tipEntrega, const QString &tipDelivery,
                              const QString &mesa);
// "R$ 0.00##": two to four decimals.
QString formataReaisIFood(Currency valor);
// The scheduled date and time check of a dispatch (retirada false) or a pickup: the refusal text, or empty.
QString recusaAgendamentoIFood(const QDateTime &agora, const QDate &dataAgendada, const QTime &horaAgendada,
                               const QString &tipDelivery, bool retirada);

bool eventoIFoodGravado(core::Connection &c, const QString &idEvento);
bool pedidoIFoodGravado(core::Connection &c, const QString &orderId);

// Stores one polled event with its log row and, unless the order is already stored, imports the order,
// all in one transaction: a failure leaves neither (the event stays unacknowledged and comes again).
// False when the event was already stored (nothing written).
bool gravaEventoIFood(core::Connection &c, const platform::EventoIFood &ev, const platform::PedidoIFood &pedido,
                      const QDateTime &agora);

// Writes the order's header, benefits, items, complements and payment (Insere_Pedido), inside the caller's
// transaction. `agora` gives today and the current time.
void inserePedidoIFood(core::Connection &c, const platform::PedidoIFood &pedido, const QDateTime &criadoEm,
                       const QDateTime &agora);

// The acceptance: removes every copy row of the order and writes it again, in one transaction; the local
// status and the delivery time of the earlier copy are kept.
void substituiPedidoIFood(core::Connection &c, const platform::PedidoIFood &pedido, const QDateTime &criadoEm,
                          const QDateTime &agora);

// Local progress: 1 dispatched, 2 ready for pickup, 3 delivered (dataentrega = agora).
void defineStatusPedidoIFood(core::Connection &c, const QString &orderId, int status, const QDateTime &agora);

// Orders whose current code is "PLC" (all days).
int pedidosIFoodParaConfirmar(core::Connection &c);
// Today's orders (by the view's data_ifood) whose current code is "PLC", newest first.
QStringList pedidosIFoodTocando(core::Connection &c, const QDate &hoje);

} // namespace delivery
