#pragma once
// The outgoing invoices built from a quote and from closed sales: the header, the referenced NFC-e keys,
// the items, their recalculation, the totals and the correction to the source's total, written in one
// transaction with the number taken from the company's counter.
#include "core/Currency.h"
#include "core/Database.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace invoices {

// The default CFOP of outgoing invoices (the setting, "5102" when blank).
QString cfopSaidaPadrao();

struct ItemOrigemNota {
    int id_material = 0;
    core::Quantity quantidade;
    core::Currency valor_unitario, valor_desconto, valor_despesas;
};

struct OrigemNota {
    int id_empresa = 0, id_cliente = 0, id_usuario = 0;
    QString cfop;                  // the invoice's CFOP
    bool cfopFixoNosItens = false; // every item takes the invoice's CFOP (else the product's, or the invoice's)
    bool efetuar_calculos = true;  // item taxes computed
    std::optional<QDateTime> data_saida;
    std::optional<int> id_orcamento;
    QStringList chavesReferenciadas; // NFC-e keys, one referenced document each
    QVector<ItemOrigemNota> itens;
    core::Currency totalOrigem;    // the total the invoice is brought to
};

struct NotaGerada {
    int id_nota_saida = 0;
    int numero = 0;
};

// Progress of the item passes: (done, total); total 0 hides it.
using ProgressoNota = std::function<void(int feito, int total)>;

// One share of the correction: base / total x |difference|, in cents (halves to the even cent); 0 when
// the total is not above 0.
core::Currency parcelaCorrecao(core::Currency base, core::Currency totalNota, core::Currency diferenca);

// Writes the invoice, brought to the source's total: the difference shared over the items as discounts (or other
// expenses), the cents their rounding leaves on the item of the largest share. Everything in one transaction (a savepoint inside the caller's); the id comes from
// RETURNING and the number from the company's counter, so two terminals never share either.
NotaGerada gravaNotaGerada(core::Connection &c, const OrigemNota &o, const ProgressoNota &progresso = {});

// The quote made into an invoice: refused with the number of an invoice already made from it (whatever
// its status).
struct ResultadoOrcamento {
    std::optional<NotaGerada> nota;
    int notaExistente = 0; // the number of the invoice already made from the quote
};
ResultadoOrcamento geraNotaDeOrcamento(core::Connection &c, int id_orcamento, int id_empresa, int id_usuario);

// The sales' data for the invoice built from them.
struct VendasParaNota {
    OrigemNota origem;               // without a customer when none of the sales has one
    QList<int> vendasEmContingencia; // sales whose NFC-e was issued in contingency and not yet sent
};
// Reads the company's sales of those ids (in id order) and their active items (in item-number order).
VendasParaNota leVendasParaNota(core::Connection &c, const QList<int> &vendas, int id_empresa);

} // namespace invoices
