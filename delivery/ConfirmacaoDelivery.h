#pragma once
// "Confirma" of the delivery closing: the checks (amount, change, the customer's credit), then either the
// payments stored as advance payments of the open order (payment mode) or the full closing under the
// closing rule every closing shares, with the steps after it (ticket, change to the courier, drawer).
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "tables/FechamentoVenda.h"
#include "tables/RegrasFechamento.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace core {
class Connection;
class DialogService;
class EmissorFiscal;
} // namespace core

namespace tables {
class PlanoFiado;
}

namespace delivery {

struct PedidoDelivery {
    int id_venda = 0, id_empresa = 0, nro_venda = 0, id_caixa = 0, id_cliente = 0;
    int sit_001 = 0; // the sale's status when the form was created
    QString nome_cliente, cpf_cliente;
    core::Currency valor_total_venda, total_pago, valor_troco, desconto, valor_tx;
    QList<tables::LinhaPagamento> pagamentos;
    bool venda_concluida = false;
    bool bGlbSoSAT = false;
    int id_entregador = 0;
    QString nome_entregador;
    // Settings.
    bool imprimir_cozinha = true, ocultar_menu_fiscal = false;
    bool nfce_contingencia = false, sugerir_nfce_contingencia = false, clube_pontos = false;
    bool imprime_cupom_fechamento = false, cede_troco_entregador = false, utiliza_gaveta = false;
    bool imprimir_cupom = false; // "Imprimir cupom" (payment mode)
    // The ticket (not the courier's receipt, one copy) and the cash drawer.
    std::function<void()> imprimeCupom;
    std::function<void()> abreGaveta;
    QWidget *owner = nullptr;
};

struct ResultadoDelivery {
    bool confirmado = false;  // Tag 1: payments registered or the sale closed
    bool encerra_form = false; // the run ended: closed, pending, closed elsewhere, or its fiscal document failed
    tables::ResultadoFechamento fechamento;
};

// Payment mode's writes in one transaction: the sale's discount, total (and reduced total) and consumer tax id, its advance
// payments replaced by the payment rows, and the unprinted items released to production.
void gravaPagamentoAntecipado(core::Connection &c, const PedidoDelivery &p);

// "Esta venda já possui documento fiscal autorizado..." when the sale holds an authorised document.
QString textoVendaComDocumento();

// Runs the confirmation. Every refusal shows its message through `dialogos` and writes nothing.
ResultadoDelivery confirmaDelivery(core::Connection &c, const core::Sessao &s, core::EmissorFiscal &emissor,
                                   core::DialogService &dialogos, tables::PlanoFiado *plano, const PedidoDelivery &p);

} // namespace delivery
