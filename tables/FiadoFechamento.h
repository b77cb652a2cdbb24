#pragma once
// The credit-account checks of a closing's confirmation: the default customer, the customer's credit
// situation, overdue receivables with the supervisor's release, the credit limit and the instalment plan.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "tables/FechamentoVenda.h"

#include <functional>

class QWidget;

namespace core {
class Connection;
class DialogService;
} // namespace core

namespace tables {

class PlanoFiado;

struct PedidoFiado {
    int id_venda = 0;
    int id_cliente = 0;              // the sale's customer, 0 when none
    QString nome_cliente;            // the sale's nome_cliente, for the limit message
    core::Currency valor_fiado;
    bool utiliza_controle_cliente = false; // company flag b_utiliza_controle_cliente
    QString cliente_padrao;          // setting CODCLIENTEPADRAO
    // The refusal of a customer's credit situation (2 to 5); empty: the table closing's texts.
    std::function<QString(int situacao)> textoSituacao;
    QString textoAtraso;             // the overdue question; empty: the table closing's text
    bool sem_plano = false;          // the checks only: no instalment plan is opened
};

struct ChecagemFiado {
    bool aceito = false;
    int id_cliente = 0;
    QList<ParcelaFiado> parcelas;
};

// Runs the checks in order; a refusal shows its message (some refuse silently) and gives aceito false.
// `buscaCliente` is the screen's customer lookup (returns the chosen customer, 0 for none); `plano` the
// instalment plan (none installed: refused with a message).
ChecagemFiado verificaFiado(core::Connection &c, core::DialogService &dialogos, int id_empresa, const PedidoFiado &p,
                            const std::function<int()> &buscaCliente, PlanoFiado *plano, QWidget *owner);

} // namespace tables
