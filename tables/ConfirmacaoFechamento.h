#pragma once
// Choices of a closing's confirmation before any write: the fiscal route and the receipt copies.
#include "core/SessaoOperacao.h"
#include "tables/FechamentoVenda.h"
#include "tables/FiadoFechamento.h"
#include "tables/FinalFechamento.h"
#include "tables/RegrasFechamento.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace core {
class Connection;
class DialogService;
class EmissorFiscal;
} // namespace core

namespace tables {

struct EscolhaRota {
    bool prossegue = false; // false: the fiscal choice was left without a choice, nothing is written
    QString rota;           // core::rota, empty for no fiscal document
};

// Without `emite_fiscal` no fiscal document; with the fiscal menu hidden, the route of the first payment
// line whose form issues a fiscal document (tipo_fiscal 1 SAT, 2 fiscal printer, 3 NFC-e); otherwise the
// issuer's fiscal choice.
EscolhaRota escolheRota(core::Connection &c, int id_empresa, core::EmissorFiscal &emissor, const QList<LinhaPagamento> &linhas, bool emite_fiscal,
                        bool ocultar_menu_fiscal, QWidget *owner);

// The receipt copies: asked ("2" proposed) until a whole number from 1 to 3 when `pergunta`; Cancel gives 1.
int numeroVias(core::DialogService &dialogos, bool pergunta);


// The closing screen's state at "Confirma".
struct PedidoConfirmacao {
    DadosFechamento dados;            // linha_troco, id_cliente, parcelas and rota are filled by the confirmation
    bool permite_troco_todas_formas = false;
    PedidoFiado fiado;                // id_venda, id_cliente, nome_cliente and valor_fiado are filled from `dados`
    bool emite_fiscal = true;
    bool ocultar_menu_fiscal = false;
    bool imprimir_cupom = false;
    bool imprime_varias_vias = false;
    FinalFechamento final;            // flags of the steps after the closing
    std::function<int()> buscaCliente;
    // The receipt with its copies and the closing's receipt number (empty: none).
    std::function<void(int vias, int numero_cupom)> imprimeRecibo;
    QWidget *owner = nullptr;
};

struct ResultadoConfirmacao {
    bool fechado = false;
    ResultadoFechamento fechamento;
    int vias_recibo = 0; // receipt copies printed (0: none)
};

// The receipt copies after a closing: without a fiscal document all of them; with one, the fiscal
// document counts as a copy, except that a credit payment always gets one receipt.
int viasRecibo(bool imprimir_cupom, bool documento_fiscal, bool fiado, int numero_vias);

// "Confirma": the checks in order (amount, change, credit account, fiscal route, copies), then the closing
// rule and the steps after it. Refusals write nothing.
ResultadoConfirmacao ConfirmaFechamento(core::Connection &c, const core::Sessao &s, core::EmissorFiscal &emissor,
                                        core::DialogService &dialogos, PedidoConfirmacao p);

} // namespace tables
