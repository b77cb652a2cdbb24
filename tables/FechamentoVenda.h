#pragma once
// The closing rule of a sale (tables, comandas and the sales closed through this closing), under the
// sale's closing lock: the closing rows in one transaction committed before the fiscal call; the fiscal
// call with no transaction open; on an authorised document (or none) the success steps in a second
// transaction; not authorised, the attempt undone in one transaction; unknown, nothing undone and the
// pending key kept. Once a document is authorised nothing of the closing is undone. A closing left
// between its steps is finished or undone by recuperaFechamento at the next opening of the sale.
#include "core/Currency.h"
#include "core/EmissorFiscal.h"
#include "core/SessaoOperacao.h"
#include "tables/RegrasFechamento.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace core {
class Connection;
class DialogService;
} // namespace core

namespace tables {

// An instalment of the credit-account plan.
struct ParcelaFiado {
    core::Currency valor;
    QDate vencimento;
    QString documento;
    bool parcela_saldo_cliente = false; // kept on the customer's balance: no receivable
};

struct DadosFechamento {
    int id_venda = 0, id_empresa = 0, nro_venda = 0;
    int id_caixa = 0;
    int id_cliente = 0;
    QString cpf_consum, nome_cliente;
    core::Currency valor_couvert_m, valor_couvert_f;
    core::Currency valor;            // the closing total
    core::Currency troco;
    core::Currency valor_acrescimos, valor_descontos;
    int aguarda_liberacao = 0;
    QList<LinhaPagamento> pagamentos;
    int linha_troco = -1;            // the one line carrying the change (verificaPagamento)
    QList<ParcelaFiado> parcelas;    // credit-account plan
    QString rota;                    // the fiscal route (core::rota), empty for none
    bool nfce_contingencia = false;
    bool sugerir_nfce_contingencia = false;
    bool clube_pontos = false;
    // Where the counter and checkout closing differs from the table's:
    bool cupom_no_fechamento = false;  // the receipt number drawn in the first transaction (kept after a failure)
    bool conta_fiado_primeira = false; // the credit charged on the account of the first credit line (else the last)
    bool grava_dados_mesa = true;      // the sale update also writes the customer's name and the couvert values
    // A communication failure of the NFC-e or the fiscal printer asks "Deseja finalizar a venda e depois Gerar
    // NFCe/SAT?" (Yes closes the sale without the document), and the contingency question shows a refusal's code.
    bool pergunta_finalizar = false;
    std::function<void(const QString &)> informa; // the screen's information line (the NFC-e progress)
};

// The sum of the credit-account lines and the account of the last one (of the first with `primeira`).
core::Currency valorFiado(const QList<LinhaPagamento> &linhas, int *id_conta = nullptr, bool primeira = false);

// The NFC-e of the sale with the closing's messages and its contingency question (asked once, after a first
// failure not closed without the document, when suggesting contingency is on and issuing in it is off); the
// coupon reprint screen's late NFC-e too. `sem_documento`: the user chose to close without it.
core::ResultadoFiscal EmiteNFCe(core::EmissorFiscal &e, core::Connection &c, core::DialogService &d, const DadosFechamento &f,
                                bool &sem_documento);

// The closing rows (sale row, encerravenda with the cash session it is made in, encerravendaitem, cash entries,
// each advance line tied to its payment's entry in whatever session received it, receivables carrying the
// closing's id, the MONITOR queue row) in one transaction; the closing's id. With
// `cupom_no_fechamento` the receipt number is drawn in it too (into *numero_cupom). The change line's
// closing row holds what it paid of the sale and the change; its cash entry nets the change when it is a
// cash line typed at the closing. Change given from any other line (a card, a cheque, an advance payment)
// leaves the drawer: that line's entry keeps its whole amount and a cash entry 'S' classified 'T' takes the
// change out, tied to the same closing item.
int gravaFechamento(core::Connection &c, const core::Sessao &s, const DadosFechamento &d, int *numero_cupom = nullptr);
// Undoes an attempt in one transaction: its cash entries (the advance ones unlinked), its closing rows,
// its receivables and its queue row.
void desfazFechamento(core::Connection &c, int id_empresa, int id_venda, int id_encerravenda);
// Gives the sale the company's next receipt number (drawn with core::NovoId, which reserves it); returns it.
int AtualizaNumeroCupom(core::Connection &c, int id_empresa, int id_venda);
// The success steps in one transaction, from what the closing rows hold: the receipt number of a sale
// without a fiscal document (numera_cupom; returned, else 0), stock out per active item, every item paid,
// the sale closed with its totals, the quote it came from marked imported, the customer-account debit of the
// credit payment and the loyalty point.
int concluiFechamento(core::Connection &c, const core::Sessao &s, int id_empresa, int id_venda, int id_encerravenda,
                      bool clube_pontos, bool numera_cupom);

enum class DesfechoFechamento {
    EmOutroTerminal, // locked elsewhere: nothing written
    Fechado,         // closed (with its fiscal document, when one was asked for)
    Falhou,          // not authorised: the attempt was undone
    Pendente         // outcome unknown: the closing rows and the pending key stay
};

struct ResultadoFechamento {
    DesfechoFechamento desfecho = DesfechoFechamento::Falhou;
    int id_encerravenda = 0;
    bool documento_fiscal = false; // a route issuing a document was taken (also when closed without it)
    int numero_cupom = 0; // the receipt number given to the sale by this closing (0: none)
};

// The pending-outcome message, and the one of a closing the recovery finished.
QString textoFechamentoPendente();
QString textoFechamentoConcluido();
// A closing whose writes after the authority answered could not be made, even on a fresh connection: pending.
QString textoFechamentoNaoGravado();
// A closed sale whose authorised document the recovery wrote on it.
QString textoDocumentoGravado();
// The refusal of a new closing while one of the sale is left between its steps.
QString textoFechamentoInterrompido();
// The refusal of a change given from a card (or another form) when the company has no cash form to give it by.
QString textoSemFormaDinheiroTroco();

// Closes the sale: lock, closing rows, the fiscal call (with its messages and the NFC-e contingency
// question through the dialog service), then the success steps or the undo. A route the issuer does not
// offer is refused with a message before any write (desfecho Falhou, nothing written); a sale with a closing
// left between its steps is refused too (desfecho Pendente, nothing written): its next opening settles it.
// The writes after the fiscal answer run again on a fresh connection (the lock taken again first) after a lost
// one, and a deadlock runs a transaction again; when they still cannot be made the closing ends Pendente
// with the user told so.
ResultadoFechamento FechaVenda(core::Connection &c, const core::Sessao &s, core::EmissorFiscal &emissor,
                               core::DialogService &dialogos, const DadosFechamento &d);

enum class Recuperacao {
    Nenhuma,         // no interrupted closing on the sale
    EmOutroTerminal, // locked elsewhere: left alone, the user told so
    Pendente,        // the key is still unknown: nothing changed, the user told so
    Desfeita,        // no authorised document: the attempt was undone
    Concluida        // an authorised document: the success steps ran
};

// Looks for a closing row on a sale still open (status 0, 6, 8, 19 or 21) whose items are not paid, and
// finishes or undoes it; and for a document the sale does not hold (its key only pending on the sale, or a
// closing row saying an NFC-e was authorised that the sale lacks), whatever the sale's state. A pending key is
// resolved first: nothing is concluded or undone before the authority's answer is known and, when authorised,
// written on the sale.
Recuperacao recuperaFechamento(core::Connection &c, const core::Sessao &s, core::EmissorFiscal &emissor,
                               core::DialogService &dialogos, int id_empresa, int id_venda, bool clube_pontos);

// The company's closed sales whose document the sale does not hold (its key left pending on the sale), settled
// one by one as above (run when a sales screen opens); a message only for those still pending. Never throws: a sale that fails is left for the
// next opening. The number whose document was written.
int recuperaDocumentosNaoGravados(core::Connection &c, const core::Sessao &s, core::EmissorFiscal &emissor,
                                  core::DialogService &dialogos, int id_empresa);
// The sales that sweep settles (parameter :emp), read through their own index and never from the history.
QString sqlDocumentosNaoGravados();

} // namespace tables
