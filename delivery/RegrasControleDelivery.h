#pragma once
// The rules of the delivery desk and its exit and finish dialogs: the customer search, the checks before a new
// order, the open orders with their counts, states, quick filter and age colours, the courier's exit, the finish
// of an order whose coupon was already issued, the refusal to cancel a sale with a live fiscal document, and the
// caller-id settings. The desk and the dialogs only drive them.
#include "core/Currency.h"
#include "core/Database.h"
#include "delivery/RegrasDetalheVenda.h"
#include "platform/LeitorIdChamada.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace delivery {

// ---- customers ----

enum class TipoBuscaCliente { Telefone, Nome };

// One row of the customer search (qrBuscaCliente).
struct ClienteBusca {
    int cli_001 = 0, emp_001 = 0;
    QString nome, telefone1, telefone2, celular1, celular2, celular3;
    QString endereco, endereco_numero, complemento, bairro, cidade, cep;
    core::Currency credito_cliente;
    int status = 0;
};

// Active and blocked customers of every company, by name, whose phones (without "-", " ", "(" and ")") or name
// hold the typed text; the text is a bound parameter.
QList<ClienteBusca> buscaClientes(core::Connection &c, TipoBuscaCliente tipo, const QString &texto);
// The statement of the search and its parameter `filtro`. Each phone is compared as the trigram indexes of the
// customers' phones hold it (core/sql/2.87.sql), so that the search reads only the customers it finds.
QString sqlBuscaClientes(TipoBuscaCliente tipo);
core::Params parametrosBuscaClientes(const QString &texto);
// "Telefone" or "Cliente": the word of the "não encontrado" question.
QString palavraBusca(TipoBuscaCliente tipo);

// A blocked customer: the refusal with his block reason.
std::optional<QString> recusaClienteBloqueado(core::Connection &c, int id_cliente, int id_empresa);
// An open delivery order of the customer (4, 6, 8 or 19): the question whether to open another one.
std::optional<QString> perguntaVendaAberta(core::Connection &c, int id_cliente, int id_empresa);

// ---- the order list ----

// One open delivery order (qrVendaDelivery).
struct PedidoDesk {
    int id_venda = 0, nro_venda = 0, sit_001 = 0;
    QString nome_cliente;
    QDateTime data_hora;
    std::optional<int> minutos, minutos_saida; // minutes since the order and since the exit (none without exit)
    QString minutos_desc, minutos_saida_desc;
    QString nome_entregador;
    QDateTime data_saida;
    QString retirada_balcao; // "SIM" when collected at the counter
    core::Currency valor_venda, troco;
    QString telefone1, telefone2, celular1, celular2, celular3;
    QDate data_agendamento;
    QTime hora_agendamento;
    QString observacao, cep_003;
    QString ven_038;
    QString terminal_abertura;
    qint64 vendaLumerio = 0; // the app's order id (correlation_id_hot)

    // The sale's fiscal coupon was already issued.
    bool cupomEmitido() const { return !ven_038.trimmed().isEmpty(); }
    bool retirada() const { return !retirada_balcao.trimmed().isEmpty(); }
    bool doAplicativo() const { return terminal_abertura == QLatin1String("LUMERIO"); }
};

// The company's delivery sales that are not closed, cancelled or deleted (the desk's states never show those),
// by scheduled day (none last) then number.
QList<PedidoDesk> lePedidos(core::Connection &c, int id_empresa);

struct ContagemPedidos {
    int emProcesso = 0, emTransito = 0, emAgendamento = 0;
};
ContagemPedidos contaPedidos(core::Connection &c, int id_empresa);

// The three states of the list, in the selector's order.
enum class EstadoLista { EmProcesso = 0, EmTransito = 1, EmAgendamento = 2 };
int situacaoDoEstado(EstadoLista e);
// "EM PROCESSO (3)" ...
QString legendaEstado(EstadoLista e, const ContagemPedidos &n);
// The menu shows "Confirmar Saída" and "Alterar" except in transit.
bool menuSaidaEAlterar(EstadoLista e);

// The quick filter on a loaded row: the customer's name (case-insensitive) or a phone holding the text; an
// empty text lets every row pass.
bool passaFiltroRapido(const PedidoDesk &p, const QString &texto);

// The rows of a state that pass the quick filter, in their order.
QList<PedidoDesk> filtraPedidos(const QList<PedidoDesk> &todos, EstadoLista e, const QString &filtro);

// The age colours of the order grid and its legend.
enum class CorIdade { Zebra, Verde, Amarelo, Vermelho, Balcao };
// A pickup order is blue; else by the minutes since the order (or since the exit with porSaida): 45 and over red,
// 30 to 44 yellow, 15 to 29 green, otherwise (also without an exit) plain.
CorIdade corIdade(const PedidoDesk &p, bool porSaida);
QColor rgbCor(CorIdade c);
// The legend's square of "Retirada no balcão" (a darker blue than the rows').
QColor rgbLegendaBalcao();

// ---- exit and finish ----

struct Entregador {
    int id = 0;
    QString nome;
};
// Active couriers of every company, by name.
QList<Entregador> leEntregadores(core::Connection &c);

// The order is in transit with the courier from now (database clock).
void registraSaida(core::Connection &c, int id_empresa, int id_venda, int id_entregador);
// The exit columns of a sale as they were before an exit, to undo it.
struct SaidaVenda {
    QVariant sit_001, id_entregador, data_saida;
};
SaidaVenda leSaida(core::Connection &c, int id_empresa, int id_venda);
// Puts the sale back as it was before the exit with `id_entregador`; a sale changed since then is left alone.
void desfazSaida(core::Connection &c, int id_empresa, int id_venda, int id_entregador, const SaidaVenda &antes);
// A sale whose coupon was already issued is closed by its status alone.
void fechaVendaComCupom(core::Connection &c, int id_empresa, int id_venda);
// The notes, the courier and the delivery time (now); the exit time is set to now when it is empty.
void registraEntrega(core::Connection &c, int id_empresa, int id_venda, const QString &observacao, int id_entregador);
int situacaoVenda(core::Connection &c, int id_empresa, int id_venda);

// ---- cancel ----

// The refusal of a cancel: a live NFC-e or CF-e is cancelled in the coupon console; a pending key waits for its
// answer. None when the sale has no fiscal document in force.
std::optional<QString> recusaCancelamentoFiscal(core::Connection &c, int id_empresa, int id_venda);

// ---- caller id ----

// The caller-id line from the terminal settings.
platform::ConfiguracaoIdChamada configuracaoIdChamada();
// "CHAMADA IDENTIFICADA\r\n" and the number (or "NÚMERO PRIVADO").
QString textoChamada(const QString &numero);
// The reader's number of an identified call (not "NÚMERO PRIVADO").
bool chamadaIdentificada(const QString &numero);

} // namespace delivery
