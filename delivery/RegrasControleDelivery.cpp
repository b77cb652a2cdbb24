/*
 * Supplies the delivery desk with its queries, updates and decisions, from the customer search to
 * the cancel check and the caller-id settings. lePedidos loads a company's deliveries once, with
 * their ages computed by the database; filtraPedidos and corIdade then work on that list in
 * memory. For an exit that may have to be undone, leSaida must run before registraSaida, because
 * the exit overwrites the values desfazSaida puts back. No function here opens a transaction, and
 * refusals and questions are returned as text for the caller to show.
 */
#include "delivery/RegrasControleDelivery.h"

#include "fiscal/uReimpressaoCupom.h"
#include "settings_print/ChavesConfiguracao.h"

namespace delivery {

using core::Params;
using core::Result;
namespace chaves = settings_print::chaves;

namespace {

// Short form for the column names below, which are plain ASCII and so unaffected by the Latin-1
// reading.
QString p(const char *s) { return QString::fromLatin1(s); }

} // namespace

// ---- customers ----

QString sqlBuscaClientes(TipoBuscaCliente tipo)
{
    // The condition line between the status and the order; each phone without its separators, the expression
    // of its index.
    QStringList telefones;
    // A stored "(11) 5555-0000" is compared as "1155550000". Only the columns are stripped, so the
    // search text must arrive without separators. The expression has to stay identical to the
    // indexed one, because PostgreSQL uses an expression index only for a matching expression.
    for (const char *coluna : {"cli_012", "cli_013", "cli_014", "celular1", "celular2"})
        telefones << QStringLiteral("upper(replace(replace(replace(replace(coalesce(%1, ''), '-', ''), ' ', ''), '(', ''), ')', '')) "
                                    "like upper(:filtro)")
                         .arg(p(coluna));
    // The parentheses hold the five phone tests together. Without them "and" would bind tighter
    // than "or", and the status condition would apply to the first phone only.
    const QString condicao = tipo == TipoBuscaCliente::Telefone ? QStringLiteral("(") + telefones.join(QStringLiteral(" or ")) + QStringLiteral(")")
                                                                : QStringLiteral("upper(cli_002) like upper(:filtro)");
    // Status 5, the blocked customers, is included on purpose of the list: they can be found here
    // and are refused by recusaClienteBloqueado. The search covers all companies, with emp_001
    // telling which one a row belongs to. The credit column is a constant 0.00, not the customer's
    // balance.
    return QStringLiteral("select cli_001, emp_001, cli_002 as nome, cli_012 as telefone1, cli_013 as telefone2, "
                          "celular1, celular2, cli_014 as celular3, cep_004 as endereco, cli_008 as endereco_numero, "
                          "cli_009 as complemento, cep_003 as bairro, cidade_desc as cidade, cep_002 as cep, "
                          "0.00 as credito_cliente, sit_001 as status, obs_bloqueio from clientes "
                          "where sit_001 in (4, 5) and ") +
           condicao + QStringLiteral(" order by cli_002, cli_001");
}

Params parametrosBuscaClientes(const QString &texto)
{
    // The text may stand anywhere in the column. An empty text becomes "%%", which matches any
    // value that is not NULL, and a typed "%" or "_" acts as a wildcard.
    return Params{{QStringLiteral("filtro"), QVariant(QStringLiteral("%") + texto + QStringLiteral("%"))}};
}

QList<ClienteBusca> buscaClientes(core::Connection &c, TipoBuscaCliente tipo, const QString &texto)
{
    // The fields are read by alias, so the select's columns may change order, but an alias must be
    // changed in both places.
    const Result r = c.exec(sqlBuscaClientes(tipo), parametrosBuscaClientes(texto));
    QList<ClienteBusca> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ClienteBusca b;
        b.cli_001 = r.field(i, p("cli_001")).asInt();
        b.emp_001 = r.field(i, p("emp_001")).asInt();
        b.nome = r.field(i, p("nome")).asString();
        b.telefone1 = r.field(i, p("telefone1")).asString();
        b.telefone2 = r.field(i, p("telefone2")).asString();
        b.celular1 = r.field(i, p("celular1")).asString();
        b.celular2 = r.field(i, p("celular2")).asString();
        b.celular3 = r.field(i, p("celular3")).asString();
        b.endereco = r.field(i, p("endereco")).asString();
        b.endereco_numero = r.field(i, p("endereco_numero")).asString();
        b.complemento = r.field(i, p("complemento")).asString();
        b.bairro = r.field(i, p("bairro")).asString();
        b.cidade = r.field(i, p("cidade")).asString();
        b.cep = r.field(i, p("cep")).asString();
        b.credito_cliente = r.field(i, p("credito_cliente")).asCurrency();
        b.status = r.field(i, p("status")).asInt();
        out << b;
    }
    return out;
}

QString palavraBusca(TipoBuscaCliente tipo)
{
    return tipo == TipoBuscaCliente::Telefone ? QStringLiteral("Telefone") : QStringLiteral("Cliente");
}

std::optional<QString> recusaClienteBloqueado(core::Connection &c, int id_cliente, int id_empresa)
{
    const Result r = c.exec(QStringLiteral("select sit_001 = 5 as bloq, cli_002 as nome, obs_bloqueio from clientes "
                                           "where cli_001 = :c and emp_001 = :e"),
                            Params{{QStringLiteral("c"), id_cliente}, {QStringLiteral("e"), id_empresa}});
    // A customer that is not found counts as not blocked. The test for an empty result must come
    // first, since there would be no row to read.
    if (r.isEmpty() || !r.field(0, 0).asBool())
        return std::nullopt;
    return QStringLiteral("Não é possível abrir a venda para este cliente pois o mesmo encontra-se BLOQUEADO! Motivo do bloqueio:\r\n") +
           r.field(0, 2).asString();
}

std::optional<QString> perguntaVendaAberta(core::Connection &c, int id_cliente, int id_empresa)
{
    // Looks for delivery sales of this customer in four open statuses. With several, the lowest
    // ven_001 comes first and it alone decides the wording of the question.
    const Result r = c.exec(QStringLiteral("select v.sit_001, (select cli_002 from clientes where cli_001 = :c and emp_001 = :e) "
                                           "from venda v where v.cli_001 = :c and v.sit_001 in (4, 6, 8, 19) and v.ven_024 = 'D' "
                                           "and v.emp_001 = :e order by v.ven_001"),
                            Params{{QStringLiteral("c"), id_cliente}, {QStringLiteral("e"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    // Three of the statuses have a word of their own; the remaining one reads "ativa". The result
    // is a question and not a refusal, so the user may still open another sale.
    const int s = r.field(0, 0).asInt();
    const QString estado = s == situacao_delivery::EmTransito  ? QStringLiteral("em trânsito")
                           : s == situacao_delivery::EmProcesso ? QStringLiteral("em processo")
                           : s == situacao_delivery::Agendada   ? QStringLiteral("agendada")
                                                            : QStringLiteral("ativa");
    return QStringLiteral("Já existe uma venda %1 para o cliente %2, gostaria de abrir uma nova venda mesmo assim?")
        .arg(estado, r.field(0, 1).asString());
}

// ---- the order list ----

QList<PedidoDesk> lePedidos(core::Connection &c, int id_empresa)
{
    // Ages are taken from the server's clock, so every terminal sees the same minutes. troco is
    // the advance payments minus the sale: 100.00 paid on 82.50 gives 17.50, and nothing paid
    // gives -82.50. The payments are summed in a subquery because a join would repeat the sale
    // once per payment. A sale without its customer row is left out by the inner join, while one
    // without a courier stays.
    const Result r = c.exec(QStringLiteral(R"(
select v.ven_001 as id_venda, v.ven_029 as nro_venda, c.cli_002 as nome_cliente, v.ven_004 as data_hora,
  round(extract(epoch from (localtimestamp - v.ven_004)) / 60) as minutos,
  round(extract(epoch from (localtimestamp - v.data_saida)) / 60) as minutos_saida,
  to_char(localtimestamp - v.ven_004, 'HH24:MI') as minutos_desc,
  to_char(localtimestamp - v.data_saida, 'HH24:MI') as minutos_saida_desc,
  v.sit_001, u.usu_002 as nome_entregador, v.data_saida,
  case when v.b_taxa_entrega then '' else 'SIM' end as retirada_balcao,
  v.ven_009 as valor_venda, c.cli_012 as telefone1, c.cli_013 as telefone2, c.celular1, c.celular2, c.cli_014 as celular3,
  coalesce((select sum(pa.valor) from venda_pag_antecipado pa where pa.id_venda = v.ven_001 and pa.id_empresa = v.emp_001), 0)
    - coalesce(v.ven_009, 0) as troco,
  v.data_agendamento, v.hora_agendamento, c.observacao, c.cep_003,
  v.ven_038, v.terminal_abertura, v.correlation_id_hot as vendalumerio
from venda v
join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001
left join usuarios u on u.usu_001 = v.id_entregador
where v.ven_024 = 'D' and v.sit_001 not in (1, 2, 3) and v.emp_001 = :id_empresa
order by v.data_agendamento nulls last, v.ven_029, v.ven_001)"),
                            Params{{QStringLiteral("id_empresa"), id_empresa}});
    QList<PedidoDesk> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        PedidoDesk d;
        d.id_venda = r.field(i, p("id_venda")).asInt();
        d.nro_venda = r.field(i, p("nro_venda")).asInt();
        d.nome_cliente = r.field(i, p("nome_cliente")).asString();
        d.data_hora = r.field(i, p("data_hora")).asDateTime();
        // A NULL age leaves the optional unset, which corIdade must be able to tell from an age of
        // 0 minutes.
        if (!r.field(i, p("minutos")).isNull())
            d.minutos = r.field(i, p("minutos")).asInt();
        // Unset as long as the sale has no exit time.
        if (!r.field(i, p("minutos_saida")).isNull())
            d.minutos_saida = r.field(i, p("minutos_saida")).asInt();
        d.minutos_desc = r.field(i, p("minutos_desc")).asString();
        d.minutos_saida_desc = r.field(i, p("minutos_saida_desc")).asString();
        d.sit_001 = r.field(i, p("sit_001")).asInt();
        d.nome_entregador = r.field(i, p("nome_entregador")).asString();
        d.data_saida = r.field(i, p("data_saida")).asDateTime();
        d.retirada_balcao = r.field(i, p("retirada_balcao")).asString();
        d.valor_venda = r.field(i, p("valor_venda")).asCurrency();
        d.telefone1 = r.field(i, p("telefone1")).asString();
        d.telefone2 = r.field(i, p("telefone2")).asString();
        d.celular1 = r.field(i, p("celular1")).asString();
        d.celular2 = r.field(i, p("celular2")).asString();
        d.celular3 = r.field(i, p("celular3")).asString();
        d.troco = r.field(i, p("troco")).asCurrency();
        d.data_agendamento = r.field(i, p("data_agendamento")).asDate();
        d.hora_agendamento = r.field(i, p("hora_agendamento")).asTime();
        d.observacao = r.field(i, p("observacao")).asString();
        d.cep_003 = r.field(i, p("cep_003")).asString();
        d.ven_038 = r.field(i, p("ven_038")).asString();
        d.terminal_abertura = r.field(i, p("terminal_abertura")).asString();
        d.vendaLumerio = r.field(i, p("vendalumerio")).asInt64();
        out << d;
    }
    return out;
}

ContagemPedidos contaPedidos(core::Connection &c, int id_empresa)
{
    // Without grouping there is always one row, with zeros when nothing matches. The three counts
    // fill ContagemPedidos by position, so the select's order must follow the order of its fields.
    const Result r = c.exec(QStringLiteral("select count(*) filter (where sit_001 = 8), count(*) filter (where sit_001 = 6), "
                                           "count(*) filter (where sit_001 = 19) from venda v where ven_024 = 'D' and v.emp_001 = :e "
                                           "and sit_001 in (6, 8, 19)"),
                            Params{{QStringLiteral("e"), id_empresa}});
    return {r.field(0, 0).asInt(), r.field(0, 1).asInt(), r.field(0, 2).asInt()};
}

int situacaoDoEstado(EstadoLista e)
{
    switch (e) {
    case EstadoLista::EmTransito:
        return situacao_delivery::EmTransito;
    case EstadoLista::EmAgendamento:
        return situacao_delivery::Agendada;
    case EstadoLista::EmProcesso:
        break;
    }
    // Reached by EmProcesso and by any value outside the enum. The switch has no default, so a
    // compiler can warn when a new state is added and not handled.
    return situacao_delivery::EmProcesso;
}

// The number is the one handed in, not the length of a filtered list.
QString legendaEstado(EstadoLista e, const ContagemPedidos &n)
{
    switch (e) {
    case EstadoLista::EmTransito:
        return QStringLiteral("EM TRÂNSITO (%1)").arg(n.emTransito);
    case EstadoLista::EmAgendamento:
        return QStringLiteral("EM AGENDAMENTO (%1)").arg(n.emAgendamento);
    case EstadoLista::EmProcesso:
        break;
    }
    return QStringLiteral("EM PROCESSO (%1)").arg(n.emProcesso);
}

bool menuSaidaEAlterar(EstadoLista e) { return e != EstadoLista::EmTransito; }

bool passaFiltroRapido(const PedidoDesk &d, const QString &texto)
{
    // An empty filter lets every order through.
    if (texto.isEmpty())
        return true;
    if (d.nome_cliente.contains(texto, Qt::CaseInsensitive))
        return true;
    // Phones are compared as stored, separators included, unlike in the customer search:
    // "55550000" does not find "5555-0000". The loop goes over pointers so that the five strings
    // are not copied.
    for (const QString *tel : {&d.telefone1, &d.telefone2, &d.celular1, &d.celular2, &d.celular3})
        if (tel->contains(texto))
            return true;
    return false;
}

// Both conditions must hold, and the order given by lePedidos is kept. A loaded sale whose status
// is none of the three states appears under none of them.
QList<PedidoDesk> filtraPedidos(const QList<PedidoDesk> &todos, EstadoLista e, const QString &filtro)
{
    const int sit = situacaoDoEstado(e);
    QList<PedidoDesk> out;
    for (const PedidoDesk &d : todos)
        if (d.sit_001 == sit && passaFiltroRapido(d, filtro))
            out << d;
    return out;
}

CorIdade corIdade(const PedidoDesk &d, bool porSaida)
{
    // Comes before any age, so a counter pickup keeps its colour however long it waits.
    if (d.retirada())
        return CorIdade::Balcao;
    // The age runs from the exit or from the opening of the sale, as the caller chooses. A sale
    // with no exit time therefore gets the plain row colour when exits are asked for.
    const std::optional<int> v = porSaida ? d.minutos_saida : d.minutos;
    if (!v)
        return CorIdade::Zebra;
    // The limits are tested from the highest down, and each one belongs to the stronger colour: 14
    // is plain, 15 green, 44 yellow and 45 red. Tested from the lowest up, 50 minutes would come
    // out green.
    if (*v >= 45)
        return CorIdade::Vermelho;
    if (*v >= 30)
        return CorIdade::Amarelo;
    if (*v >= 15)
        return CorIdade::Verde;
    return CorIdade::Zebra;
}

QColor rgbCor(CorIdade c)
{
    switch (c) {
    case CorIdade::Verde:
        return QColor(100, 255, 100);
    case CorIdade::Amarelo:
        return QColor(255, 255, 50);
    case CorIdade::Vermelho:
        return QColor(255, 100, 100);
    case CorIdade::Balcao:
        return QColor(108, 179, 255);
    case CorIdade::Zebra:
        break;
    }
    // The plain row colour, also returned for a value outside the enum.
    return QColor(232, 243, 255);
}

// A deeper blue than the one rgbCor gives to counter rows; changing one does not change the other.
QColor rgbLegendaBalcao() { return QColor(60, 152, 255); }

// ---- exit and finish ----

QList<Entregador> leEntregadores(core::Connection &c)
{
    // Only users with status 4 and the courier flag are offered. The id as second sort key keeps
    // couriers of the same name in a fixed order.
    const Result r = c.exec(QStringLiteral("select usu_001 as id_usuario, usu_002 as nome from usuarios "
                                           "where sit_001 = 4 and b_funcao_entregador order by usu_002, usu_001"));
    QList<Entregador> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << Entregador{r.field(i, 0).asInt(), r.field(i, 1).asString()};
    return out;
}

// Overwrites courier, status and exit time whatever the sale's current status is, so any check
// belongs before the call. Repeating it restarts the exit time.
void registraSaida(core::Connection &c, int id_empresa, int id_venda, int id_entregador)
{
    c.exec(QStringLiteral("update venda set id_entregador = :u, sit_001 = 6, data_saida = localtimestamp "
                          "where ven_001 = :v and emp_001 = :e"),
           Params{{QStringLiteral("u"), id_entregador}, {QStringLiteral("v"), id_venda}, {QStringLiteral("e"), id_empresa}});
}

SaidaVenda leSaida(core::Connection &c, int id_empresa, int id_venda)
{
    // The values are kept as variants so that a NULL courier or exit time can be written back as
    // NULL. A sale that is not found gives an empty SaidaVenda.
    const Result r = c.exec(QStringLiteral("select sit_001, id_entregador, data_saida from venda where ven_001 = :v and emp_001 = :e"),
                            Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("e"), id_empresa}});
    if (r.isEmpty())
        return {};
    return {r.field(0, 0).value(), r.field(0, 1).value(), r.field(0, 2).value()};
}

// Undoes the exit only while it still stands. If the sale went out with courier 7 and was
// meanwhile given to courier 9 or closed, the condition matches no row and the newer state is
// kept. id_entregador must be the one passed to registraSaida; the caller is not told whether a
// row changed.
void desfazSaida(core::Connection &c, int id_empresa, int id_venda, int id_entregador, const SaidaVenda &antes)
{
    c.exec(QStringLiteral("update venda set sit_001 = :s, id_entregador = :u_antes, data_saida = :d "
                          "where ven_001 = :v and emp_001 = :e and sit_001 = 6 and id_entregador = :u"),
           Params{{QStringLiteral("s"), antes.sit_001},
                  {QStringLiteral("u_antes"), antes.id_entregador},
                  {QStringLiteral("d"), antes.data_saida},
                  {QStringLiteral("v"), id_venda},
                  {QStringLiteral("e"), id_empresa},
                  {QStringLiteral("u"), id_entregador}});
}

// Status 1 is among those lePedidos leaves out, so the sale disappears from the list at the next
// load. Nothing but the status is written.
void fechaVendaComCupom(core::Connection &c, int id_empresa, int id_venda)
{
    c.exec(QStringLiteral("update venda set sit_001 = 1 where emp_001 = :emp and ven_001 = :id_venda"),
           Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("id_venda"), id_venda}});
}

// An exit time already recorded is kept; a sale that never went out gets the delivery moment for
// both, since localtimestamp is constant within a statement. An id of 0 or less stores NULL and so
// clears the courier. The status is not touched.
void registraEntrega(core::Connection &c, int id_empresa, int id_venda, const QString &observacao, int id_entregador)
{
    c.exec(QStringLiteral("update venda set ven_027 = :obs, id_entregador = :u, data_entrega = localtimestamp, "
                          "data_saida = coalesce(data_saida, localtimestamp) where ven_001 = :v and emp_001 = :e"),
           Params{{QStringLiteral("obs"), observacao},
                  {QStringLiteral("u"), id_entregador > 0 ? QVariant(id_entregador) : QVariant()},
                  {QStringLiteral("v"), id_venda},
                  {QStringLiteral("e"), id_empresa}});
}

int situacaoVenda(core::Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"),
                            Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("e"), id_empresa}});
    // -1 means that the sale does not exist in this company, which the caller must tell from a
    // real status.
    return r.isEmpty() ? -1 : r.field(0, 0).asInt();
}

// ---- cancel ----

std::optional<QString> recusaCancelamentoFiscal(core::Connection &c, int id_empresa, int id_venda)
{
    const fiscal::SituacaoFiscalVenda s = fiscal::LeSituacaoFiscalVenda(c, id_empresa, id_venda);
    // Tested first, because a cancelled document may still carry its original key and would
    // otherwise block the sale below.
    if (!s.existe || !s.chaveCancelamento.isEmpty())
        return std::nullopt;
    const QString t = s.tipoFiscal.toUpper();
    const bool eletronico = t == QLatin1String("NFCE") || t == QLatin1String("SAT") || t == QLatin1String("MFE");
    // An electronic document with a key and no cancellation is still valid, so the sale cannot be
    // cancelled beneath it. The type is compared in upper case, so "nfce" counts as well.
    if (eletronico && !s.chave.isEmpty())
        return fiscal::textoDocumentoFiscalVivo(s);
    // Applies to any document type: SEFAZ may still authorise what was sent, and the document
    // would then belong to a cancelled sale.
    if (!s.chavePendente.isEmpty())
        return QStringLiteral("O documento fiscal desta venda foi enviado e ainda aguarda a resposta da SEFAZ (chave pendente %1). "
                              "Não é possível cancelar a venda enquanto essa situação não for resolvida.")
            .arg(s.chavePendente);
    return std::nullopt;
}

// ---- caller id ----

platform::ConfiguracaoIdChamada configuracaoIdChamada()
{
    // The settings are read at each call and no copy is kept here.
    platform::ConfiguracaoIdChamada cfg;
    cfg.porta = chaves::EDPORTAIDCHAMADA.ler();
    cfg.baud = chaves::CBBAUDIDCHAMADA.ler();
    cfg.dataBits = chaves::CBDATABIDCHAMADA.ler();
    cfg.stopBits = chaves::CBSTOPIDCHAMADA.ler();
    cfg.paridade = chaves::CBPARIDADEIDCHAMADA.ler();
    cfg.fluxo = chaves::CBFLOWCONTROLIDCHAMADA.ler();
    return cfg;
}

QString textoChamada(const QString &numero) { return QStringLiteral("CHAMADA IDENTIFICADA\r\n") + numero; }

// Only this exact text, with its accent and capitals, counts as a withheld number. Anything else,
// even an empty text, is taken as identified.
bool chamadaIdentificada(const QString &numero) { return numero != QStringLiteral("NÚMERO PRIVADO"); }

} // namespace delivery
