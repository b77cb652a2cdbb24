#pragma once
// The launch of an incoming invoice into stock and payables: one stock entry per live item, one payable
// per installment on the company's default payables account, then status 1 — all in one transaction, so a
// failure leaves the invoice unlaunched and a later launch never repeats anything.
#include "core/SessaoOperacao.h"

#include <QString>

namespace core {
class Connection;
}

namespace invoices {

enum class ResultadoLancamento {
    NaoEncontrada, // no such invoice of the company
    JaLancada,     // launched before (by another terminal too)
    SemItens,      // nothing written
    Lancada,
};

struct Lancamento {
    ResultadoLancamento resultado = ResultadoLancamento::NaoEncontrada;
    int contasPagar = 0;      // payables written
    bool semContaPadrao = false; // installments left without payables: the company has no default account
};

// The launch itself, with no message. `setorPorItem` is the terminal setting CkSetorEstoque: each item
// enters its product's or ingredient's own sector, otherwise sector 1. Database errors are thrown with
// nothing written.
Lancamento LancaNotaEntrada(core::Connection &c, const core::Sessao &s, int id_nota_entrada, int id_usuario,
                            bool atualiza_preco_venda, bool setorPorItem);

// The launch as the list and the import call it: CkSetorEstoque from the terminal settings, "Esta nota não
// possui itens!" when the invoice has no live item. True when the invoice was launched.
bool LancarNota(int id_nota_entrada, int id_usuario, bool atualiza_preco_venda, Lancamento *detalhe = nullptr);

} // namespace invoices
