#pragma once
// Production tickets: the pass that prints every sale item marked to print on its production printer (kitchen,
// bar, ...) and marks it printed, the event mode of the touch counter (one ticket per unit on the cash-desk
// printer) and the pre-bills the waiter app requests.
#include "core/Currency.h"
#include "core/ServicosMenu.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>

namespace reports {
class Report;
}

namespace settings_print {

using core::Quantity;

// Waits of the passes (1 s per ESC/POS copy, 0.5 s per graphic copy). The program's wait keeps the screen
// repainted; tests install a recorder. Empty restores the program's wait.
using Espera = std::function<void(int ms)>;
void setEspera(Espera espera);
void espera(int ms);

// The account print of a sale (the table subsystem's account printer), used by the pre-bills the waiter app
// requests. True when the account went out.
class ImpressaoConta {
public:
    virtual ~ImpressaoConta() = default;
    virtual bool ImprimeVenda(int id_venda, bool pre_visualizar) = 0;
};
// Installed by the program; without one the requests stay pending.
void setImpressaoConta(ImpressaoConta *conta);

// One item line of a ticket with its ingredients and notes.
struct IngredienteTicket {
    QString descricao;
    QString unidade;
    QString quantidade; // "%.3f" with the decimal comma
};
struct ItemTicket {
    int item = 0;
    int cod_produto = 0;
    QString produto;
    QString valor;        // "R$ #,##0.00"
    QString quantidade;   // "1/2", "1/3", "1/4" or "%.3f" with the decimal comma
    Quantity qtdNumerica; // the quantity to print
    int item_fracionado = 0;
    QList<IngredienteTicket> ingredientes;
    QStringList observacoes; // "OBS.: ..." and "OPC.: ..."
};
struct Ticket {
    QString mesa_delivery;
    QString nro_venda;
    QString local;
    QString garcom;
    QString tipo_venda;
    QString nome_mesa;
    bool b_taxa_entrega = true;
    QDate data_agendamento;
    QTime hora_agendamento;
    bool temCliente = false;
    QString cli_002, cep_004, cep_003;
    QList<ItemTicket> itens;
};

// How a ticket is laid out (settings of the pass and the printer's layout file).
struct FormatoTicket {
    bool expandido = false;       // large font: <e>...</e> and 24 columns
    int colunas = 0;              // COLUNAS of the layout file
    bool valores = false;         // item lines show the item's total
    bool enderecoCliente = false; // customer's address and neighbourhood
    int largura() const { return expandido ? 24 : colunas; }
};

// "PLACE" of the ticket heading; in event mode an unknown kind reads "<mesa_delivery> Balcão".
QString LocalTicket(const Ticket &t, bool modoEvento = false);
// The whole ESC/POS ticket of a printer row.
QString TextoTicketProducao(const Ticket &t, const FormatoTicket &f, const QString &dataHora);
// The one-item ticket of a second printer.
QString TextoTicketSegundaImpressora(const Ticket &t, const ItemTicket &item, const FormatoTicket &f, const QString &dataHora);
// The event-mode header and the text of one item (fresh for each item; primeiro: the first item of the pass).
QString CabecalhoTicketEvento(const Ticket &t, const FormatoTicket &f, const QString &dataHora);
QString ItemTicketEvento(const ItemTicket &item, const FormatoTicket &f, bool primeiro, int &ultimoGrupo);
// The graphic ticket (receipt roll) of the same data.
std::unique_ptr<reports::Report> repImpressaoCozinha(const Ticket &t, const QString &dataHora);

// SQL expression of an item's product name followed by " (" + the company's size label + ")" for items sold by
// size; `item` and `material` are the aliases of vendaitem and materiais, "dt" the company's desc_tamanho_material.
QString SqlProdutoComTamanho(const QString &item, const QString &material);

// The quantity text of a ticket: fractions of a fractional item, else three decimals.
QString QuantidadeTicket(Quantity q, bool fracionado);

class ImpressaoPedidos : public core::ImpressaoProducao {
public:
    // When this terminal prints production orders (CKIMPRIMEPEDIDOSCOZINHA): a pass, then the requested pre-bills.
    void TmImpMobileTimer() override;
    void ImprimePedidoProducao();
    void ImprimePedidosModoEvento();
    void ImprimePrefechamentoMobile();
};

// The process-wide poller (app/ installs it in core::servicosMenu().impressaoProducao).
ImpressaoPedidos &impressaoPedidos();

} // namespace settings_print
