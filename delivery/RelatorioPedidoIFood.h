#pragma once
// The iFood order report ("Imprimir", and after a dispatch or a pickup): the order, its items with their
// complements, the totals, the payment and the delivery block, on a receipt-width page.
#include "core/Database.h"
#include "platform/reports/Report.h"

#include <QStringList>

#include <memory>

namespace delivery {

struct RelatorioPedidoIFood {
    reports::Report relatorio;
    QStringList itens; // one text per item with its observation and complements
    // The report's value "PAGAMENTOS": one line per payment (issuer, code, value), lines separated by CR.
    QString pagamentos;
};

// Reads the order's rows (on the given connection) and lays out the report; nullptr when the order is unknown.
std::unique_ptr<RelatorioPedidoIFood> MontaRelatorioPedidoIFood(core::Connection &c, const QString &orderId);

} // namespace delivery
