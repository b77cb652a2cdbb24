/*
 * Reads and writes a delivery order and its items, from the opening of the sale to the copy of
 * items from the customer's earlier orders. novaVendaDetalhe inserts the sale row at once, so
 * items can be written under its id while the order is still being typed; descartaVendaNova and
 * restauraInstantaneo are the ways back. A typed code goes through interpretaCodigo and the
 * validations before an insert, and the inserts take their item and group numbers from the tables
 * helpers. Totals live in VendaDetalhe and reach the database only through insereVendaDetalhe and
 * atualizaVendaDetalhe, so a change of items does not update the sale by itself. The item lists
 * leave out sit_001 0 to 3, which is how a cancelled item disappears without being deleted.
 */
#include "delivery/RegrasDetalheVenda.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesVenda.h"
#include "delivery/RegrasDeliveryFechamento.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/LancamentoItem.h"
#include "tables/VendaMesa.h"

#include <QMap>

namespace delivery {

using core::Params;
using core::Result;
namespace chaves = settings_print::chaves;

namespace {

// Currency and Quantity are not types QVariant has constructors for, so they are wrapped
// explicitly before they are bound as parameters.
QVariant v(Currency c) { return QVariant::fromValue(c); }
QVariant v(Quantity q) { return QVariant::fromValue(q); }
// For optional ids, where 0 means none: the column gets NULL instead of a 0 that refers to no row.
// leVendaDetalhe turns the NULL back into 0 with coalesce.
QVariant nuloSeZero(int n) { return n > 0 ? QVariant(n) : QVariant(); }
QVariant nuloSeVazio(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }

// The two parameters that identify a sale. A sale is looked up by company and number together, so
// the statements that use this must name both :emp and :venda.
Params pv(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

} // namespace

ConfigDetalheVenda CarregaParametrosConfig(core::Connection &c, int id_usuario)
{
    ConfigDetalheVenda cfg;
    // Starts as false, so the price stays locked unless the user's row grants the right.
    bool direito = false;
    core::BuscaCampo(c, direito, QStringLiteral("select b_alteracao_precou_venda from usuarios where usu_001 = :u"), {}, false,
                     Params{{QStringLiteral("u"), id_usuario}});
    // Both are needed: the user's own right and the terminal's setting. Either one alone leaves
    // the unit price read-only.
    cfg.precoEditavel = direito && chaves::CKHABILITARALTERARVALORUNITARIODL.ler();
    cfg.fracionadoMaiorValor = chaves::CKFACIONADOMAIORVALORDELIVERY.ler();
    cfg.numeroPorCaixa = chaves::CKNUMEROVENDAPORCAIXADELIVERY.ler();
    cfg.utilizaBalanca = chaves::CKUTILIZABALANCA.ler();
    cfg.timeOutBalanca = chaves::EDBALANCATIMEOUT.ler();
    cfg.etiqueta.largura = chaves::EDBALANCALARGURACODIGOBARRAS.ler();
    cfg.etiqueta.larguraProduto = chaves::EDBALANCALARGURACODIGOPRODUTO.ler();
    cfg.etiqueta.digitoInicial = chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.ler();
    // Fixed here and not read from a setting, unlike the widths and the first digit of the label:
    // delivery reads the label's value as a weight.
    cfg.etiqueta.peso = true;
    cfg.exige70pc = chaves::CKEXIGIR70PCVALORUNITDELIVERY.ler();
    cfg.fracionado70pcCatDiff = chaves::CKFRACIONADO70PCCATDIFFDELIVERY.ler();
    cfg.taxaPadrao = chaves::CKTAXADELIVERYPADRAO.ler();
    cfg.selecaoPrecos = chaves::CKUTILIZAR_SELECAO_PRECOS.ler();
    cfg.permiteAlterarTaxa = chaves::CKPERMITEALTERARTAXADELIVERY.ler();
    return cfg;
}

// ---- customer and fee ----

std::optional<ClienteDelivery> leClienteDelivery(core::Connection &c, int id_empresa, int id_cliente)
{
    // A neighbourhood fee of 0 is a neighbourhood without a fee: the company's default applies then.
    const Result r = c.exec(
        QStringLiteral(
            "select c.cli_001, c.cli_002, c.cli_012, c.cli_013, c.celular1, c.celular2, c.cli_014, c.cep_004, c.cli_008, "
            " c.cli_009, c.cep_003, c.cidade_desc, c.cep_002, c.cli_007, coalesce(c.pontos_atuais, 0), "
            " (select count(*) from venda v where v.cli_001 = c.cli_001 and v.emp_001 = c.emp_001 and v.sit_001 = 1) + 1, "
            " coalesce(nullif(b.bai_003, 0), e.taxadeliverypadrao, 0), c.cli_004 "
            "from clientes c left join bairro b on b.bai_001 = c.bai_001 and b.emp_001 = c.emp_001 "
            " left join empresas e on e.emp_001 = c.emp_001 "
            "where c.cli_001 = :cli and c.emp_001 = :emp"),
        Params{{QStringLiteral("cli"), id_cliente}, {QStringLiteral("emp"), id_empresa}});
    // The customer is searched by id and company together, so an id that belongs to another
    // company also ends here.
    if (r.isEmpty())
        return std::nullopt;
    ClienteDelivery cl;
    // The columns are read by position, in the order of the select. A column added in the middle
    // of the statement needs its read at the same place below, or every later field shifts by one.
    int k = 0;
    cl.id_cliente = r.field(0, k++).asInt();
    // The thirteen text columns from cli_002 to cli_007, each pointer in the place of its column.
    for (QString *t : {&cl.nome, &cl.telefone1, &cl.telefone2, &cl.celular1, &cl.celular2, &cl.celular3, &cl.endereco,
                       &cl.endereco_numero, &cl.endereco_complemento, &cl.bairro, &cl.cidade, &cl.cep, &cl.endereco_referencia})
        *t = r.field(0, k++).asString();
    cl.pontos_atuais = r.field(0, k++).asInt();
    // The statement adds 1 to the count of the customer's sales with sit_001 1, so that the
    // present order is included: 4 such sales give 5.
    cl.nro_vendas = r.field(0, k++).asInt();
    cl.taxa_delivery = r.field(0, k++).asCurrency();
    cl.cpf = r.field(0, k++).asString();
    return cl;
}

Currency taxaPadraoEmpresa(core::Connection &c, int id_empresa)
{
    Currency taxa;
    core::BuscaCampo(c, taxa, QStringLiteral("select taxadeliverypadrao from empresas where emp_001 = :emp_001"), {}, false,
                     Params{{QStringLiteral("emp_001"), id_empresa}});
    return taxa;
}

Currency taxaEntrega(bool b_taxa_entrega, const ClienteDelivery *cliente, bool taxaPadrao, Currency padraoEmpresa)
{
    // Without the fee flag or without a customer there is no fee. The null pointer has to be
    // tested here because the customer's own fee is read just below.
    if (!b_taxa_entrega || !cliente)
        return Currency();
    // The company's default replaces the customer's fee when the setting asks for it, even if the
    // neighbourhood has a fee of its own.
    const Currency t = taxaPadrao ? padraoEmpresa : cliente->taxa_delivery;
    // A negative fee counts as none, so it can never lower the total of the sale.
    return t < Currency() ? Currency() : t;
}

// ---- the order record ----

void VendaDetalhe::AtualizaTotal(Currency itens)
{
    // The surcharge and the discount in money are taken as they stand: items of 40.00, a surcharge
    // of 5.00 and a discount of 2.00 give 43.00. A percentage discount does not follow the new
    // items until recalculaDesconto is called, and the total must then be computed again.
    total_itens = itens;
    total_venda = valorTotalVenda(total_itens, acrescimo, desconto);
}

void VendaDetalhe::recalculaPercentual()
{
    // The percentage is taken over items plus surcharge: items of 40.00, a surcharge of 10.00 and
    // a discount of 5.00 give 500 / 50 = 10 percent. Multiplying by 100 before the division keeps
    // the decimals. Without items, or with a base of zero or less, the result is 0, which also
    // avoids a division by zero.
    const Currency base = acrescimo + total_itens;
    desconto_percent = total_itens <= Currency() || base <= Currency() ? Currency() : (desconto * 100).div(base);
}

void VendaDetalhe::recalculaDesconto()
{
    // The inverse of recalculaPercentual, over the same base: 10 percent of 40.00 + 10.00 is 5.00.
    // The total is not touched, so AtualizaTotal has to follow.
    desconto = (acrescimo + total_itens).mul(desconto_percent).divInt(100);
}

std::optional<VendaDetalhe> leVendaDetalhe(core::Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(
        QStringLiteral("select ven_001, emp_001, coalesce(ven_029, 0), coalesce(cli_001, 0), dat_001_1, coalesce(ven_024, ''), "
                       " coalesce(ven_002, 0), coalesce(ven_007, 0), coalesce(ven_008, 0), coalesce(ven_009, 0), sit_001, "
                       " coalesce(usu_001_1, 0), fn_situacoes(sit_001), coalesce(id_caixa_abertura, 0), cpf_cliente, ven_027, "
                       " b_taxa_entrega, terminal_abertura, data_agendamento, hora_agendamento "
                       "from venda where ven_001 = :venda and emp_001 = :emp"),
        pv(id_empresa, id_venda));
    // No sale with this number in this company; the caller gets an empty optional and not a record
    // of zeros.
    if (r.isEmpty())
        return std::nullopt;
    VendaDetalhe d;
    d.ven_001 = r.field(0, 0).asInt();
    d.emp_001 = r.field(0, 1).asInt();
    d.nro_venda = r.field(0, 2).asInt();
    d.id_cliente = r.field(0, 3).asInt();
    d.data_cadastro = r.field(0, 4).asDateTime();
    d.tipo_venda = r.field(0, 5).asString();
    d.venda_orcamento = r.field(0, 6).asInt();
    d.desconto = r.field(0, 7).asCurrency();
    d.acrescimo = r.field(0, 8).asCurrency();
    d.total_venda = r.field(0, 9).asCurrency();
    d.sit_001 = r.field(0, 10).asInt();
    d.usu_001_1 = r.field(0, 11).asInt();
    d.status_desc = r.field(0, 12).asString();
    d.id_caixa_abertura = r.field(0, 13).asInt();
    d.cpf_cliente = r.field(0, 14).asString();
    d.observacao = r.field(0, 15).asString();
    d.b_taxa_entrega = r.field(0, 16).asBool();
    d.terminal_abertura = r.field(0, 17).asString();
    d.data_agendamento = r.field(0, 18).asDate();
    d.hora_agendamento = r.field(0, 19).asTime();
    // The items' total is not read from a column but recovered by undoing valorTotalVenda: 43.00 -
    // 5.00 + 2.00 = 40.00. Without it the next recalculation would start from items of zero.
    d.total_itens = d.total_venda - d.acrescimo + d.desconto;
    d.desconto_percent = d.total_venda.isZero() ? Currency() : (d.desconto * 100).div(d.total_venda);
    return d;
}

namespace {

// One parameter list serves both the insert and the update, and both statements name all of these
// parameters. A new column therefore needs its entry here and its place in both. Missing ids,
// empty texts and invalid dates go in as NULL, and the notes are cut to 200 characters.
Params camposVenda(const VendaDetalhe &d)
{
    return Params{{QStringLiteral("ven_001"), d.ven_001},
                  {QStringLiteral("emp_001"), d.emp_001},
                  {QStringLiteral("ven_002"), d.venda_orcamento},
                  {QStringLiteral("cli_001"), nuloSeZero(d.id_cliente)},
                  {QStringLiteral("sit_001"), d.sit_001},
                  {QStringLiteral("b_taxa_entrega"), d.b_taxa_entrega},
                  {QStringLiteral("usu_001_1"), nuloSeZero(d.usu_001_1)},
                  {QStringLiteral("dat_001_1"), d.data_cadastro.isValid() ? QVariant(d.data_cadastro) : QVariant()},
                  {QStringLiteral("ven_009"), v(d.total_venda)},
                  {QStringLiteral("ven_024"), d.tipo_venda},
                  {QStringLiteral("ven_007"), v(d.desconto)},
                  {QStringLiteral("ven_008"), v(d.acrescimo)},
                  {QStringLiteral("id_caixa_abertura"), nuloSeZero(d.id_caixa_abertura)},
                  {QStringLiteral("ven_027"), nuloSeVazio(d.observacao.left(200))},
                  {QStringLiteral("cpf_cliente"), nuloSeVazio(d.cpf_cliente)},
                  {QStringLiteral("ven_029"), d.nro_venda},
                  {QStringLiteral("terminal_abertura"), nuloSeVazio(d.terminal_abertura)},
                  {QStringLiteral("data_agendamento"), d.data_agendamento.isValid() ? QVariant(d.data_agendamento) : QVariant()},
                  {QStringLiteral("hora_agendamento"), d.hora_agendamento.isValid() ? QVariant(d.hora_agendamento) : QVariant()}};
}

// The sale's total less the company's reduction, from the total written beside it.
QString totalReduzido() { return core::sqlTotalReduzido(QStringLiteral(":ven_009"), QStringLiteral(":emp_001")); }

} // namespace

void insereVendaDetalhe(core::Connection &c, const VendaDetalhe &d)
{
    // Two columns are set only here: ven_004, the opening time by the database clock, by which the
    // earlier orders are sorted, and ven_023. The update leaves both alone. total_venda is
    // computed by the database from the same :ven_009 that is written beside it, so the two cannot
    // come from different totals.
    c.exec(QStringLiteral(
               "insert into venda (ven_001, ven_004, emp_001, ven_002, cli_001, sit_001, ven_023, b_taxa_entrega, usu_001_1, "
               " dat_001_1, ven_009, total_venda, ven_024, ven_007, ven_008, id_caixa_abertura, ven_027, cpf_cliente, ven_029, "
               " terminal_abertura, data_agendamento, hora_agendamento) "
               "values (:ven_001, localtimestamp, :emp_001, :ven_002, :cli_001, :sit_001, 'N', :b_taxa_entrega, :usu_001_1, "
               " :dat_001_1, :ven_009, %1, :ven_024, :ven_007, :ven_008, :id_caixa_abertura, :ven_027, :cpf_cliente, :ven_029, "
               " :terminal_abertura, :data_agendamento, :hora_agendamento)")
               .arg(totalReduzido()),
           camposVenda(d));
}

void atualizaVendaDetalhe(core::Connection &c, const VendaDetalhe &d)
{
    // Each column listed is overwritten from the record, so d must be a complete one, from
    // leVendaDetalhe or novaVendaDetalhe; a record filled only in part would blank the other
    // columns. The key is company and number, and an update that finds no row does not raise an
    // error here.
    c.exec(QStringLiteral(
               "update venda set ven_002 = :ven_002, cli_001 = :cli_001, sit_001 = :sit_001, usu_001_1 = :usu_001_1, "
               " dat_001_1 = :dat_001_1, ven_009 = :ven_009, total_venda = %1, ven_024 = :ven_024, ven_007 = :ven_007, "
               " ven_008 = :ven_008, id_caixa_abertura = :id_caixa_abertura, ven_027 = :ven_027, cpf_cliente = :cpf_cliente, "
               " b_taxa_entrega = :b_taxa_entrega, ven_029 = :ven_029, terminal_abertura = :terminal_abertura, "
               " data_agendamento = :data_agendamento, hora_agendamento = :hora_agendamento "
               "where ven_001 = :ven_001 and emp_001 = :emp_001")
               .arg(totalReduzido()),
           camposVenda(d));
}

VendaDetalhe novaVendaDetalhe(core::Connection &c, const core::Sessao &s, const ConfigDetalheVenda &cfg, int id_cliente,
                              const QString &tipo_venda, int id_caixa)
{
    VendaDetalhe d;
    // The id is taken and the row inserted within one transaction, so a failure in between leaves
    // no half-opened sale.
    core::Transaction t(c);
    d.ven_001 = core::NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_001"), s.iEmp, QStringLiteral("emp_001"));
    d.emp_001 = s.iEmp;
    d.venda_orcamento = 0;
    d.data_cadastro = core::DataServer(c);
    // The sale stays in this state while it is being typed; situacaoAposPagamento is what takes it
    // out of it.
    d.sit_001 = situacao_delivery::Digitando;
    d.usu_001_1 = s.iUsuario;
    d.tipo_venda = tipo_venda.toUpper();
    d.b_taxa_entrega = true;
    d.id_caixa_abertura = id_caixa;
    d.terminal_abertura = core::NomeDoTerminal();
    // The visible number is the sale's id unless a number per cash register replaces it below.
    d.nro_venda = d.ven_001;
    // Without a customer the sale is still opened, but with no customer id, CPF or fee, and its
    // number stays the id even when numbers per cash register are on.
    if (const auto cli = leClienteDelivery(c, s.iEmp, id_cliente)) {
        d.id_cliente = id_cliente;
        d.cpf_cliente = cli->cpf;
        d.acrescimo = taxaEntrega(true, &*cli, cfg.taxaPadrao, taxaPadraoEmpresa(c, s.iEmp));
        // The number is taken among the delivery sales opened under the same cash register,
        // because of the extra condition on ven_024 and id_caixa_abertura, so different registers
        // can hold the same number.
        if (cfg.numeroPorCaixa)
            d.nro_venda = core::NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_029"), s.iEmp, QStringLiteral("emp_001"),
                                       QStringLiteral(" ven_024='D' and id_caixa_abertura=%1 ").arg(id_caixa));
    }
    // There are no items yet, so the total is the fee alone: a fee of 7.00 opens the sale with
    // 7.00. It must come before the insert, which writes total_venda.
    d.AtualizaTotal(Currency());
    insereVendaDetalhe(c, d);
    t.commit();
    // The description comes from the database function fn_situacoes, so the sale is read back once
    // it is written. If the read finds nothing, value_or keeps the record as it is, with an empty
    // description.
    d.status_desc = leVendaDetalhe(c, s.iEmp, d.ven_001).value_or(d).status_desc;
    return d;
}

int situacaoAposPagamento(int sit_001, bool agendada)
{
    // Only an order still being typed moves on. One that is already in process, in transit or
    // scheduled keeps its state when it is paid again or changed.
    if (sit_001 != situacao_delivery::Digitando)
        return sit_001;
    return agendada ? situacao_delivery::Agendada : situacao_delivery::EmProcesso;
}

namespace {

// Removes the items of a sale whatever their state. It opens no transaction of its own: both
// callers run it inside theirs, together with what has to succeed along with it. The options go
// first, since they refer to the items by number.
void apagaItens(core::Connection &c, int id_empresa, int id_venda)
{
    c.exec(QStringLiteral("delete from vendaitemopcional where id_venda = :venda and id_empresa = :emp"), pv(id_empresa, id_venda));
    c.exec(QStringLiteral("delete from vendaitem where ven_001 = :venda and emp_001 = :emp"), pv(id_empresa, id_venda));
}

core::ClientDataSet leDataSet(core::Connection &c, const QString &sql, const Params &p)
{
    // The column names come from the result, so a "select *" follows the table without a change
    // here.
    const Result r = c.exec(sql, p);
    core::ClientDataSet ds;
    for (int k = 0; k < r.columnCount(); ++k)
        ds.fieldNames << r.columnName(k);
    for (int i = 0; i < r.rowCount(); ++i) {
        QVariantList linha;
        // Values are kept as text, and NULL stays an invalid QVariant. Without that distinction a
        // NULL would come back as an empty text when the rows are inserted again.
        for (int k = 0; k < r.columnCount(); ++k)
            linha << (r.field(i, k).isNull() ? QVariant() : QVariant(r.field(i, k).asString()));
        ds.append(linha);
    }
    return ds;
}

} // namespace

void descartaVendaNova(core::Connection &c, int id_empresa, int id_venda)
{
    // Items, options and the sale go together or not at all; otherwise a failure halfway could
    // leave a sale stripped of its items.
    core::Transaction t(c);
    apagaItens(c, id_empresa, id_venda);
    c.exec(QStringLiteral("delete from venda where ven_001 = :venda and emp_001 = :emp"), pv(id_empresa, id_venda));
    t.commit();
}

InstantaneoItens leInstantaneo(core::Connection &c, int id_empresa, int id_venda)
{
    InstantaneoItens inst;
    // Unlike the lists shown to the user, the snapshot has no filter on sit_001, so cancelled
    // items are kept as well and come back as cancelled.
    inst.cdsVendaItemFull = leDataSet(c, QStringLiteral("select * from vendaitem where ven_001 = :venda and emp_001 = :emp order by ite_001"),
                                      pv(id_empresa, id_venda));
    inst.cdsVendaItemOpcionalFull =
        leDataSet(c, QStringLiteral("select * from vendaitemopcional where id_venda = :venda and id_empresa = :emp"), pv(id_empresa, id_venda));
    return inst;
}

void restauraInstantaneo(core::Connection &c, int id_empresa, int id_venda, const InstantaneoItens &inst)
{
    // The present items are deleted and those of the snapshot inserted in one transaction, so a
    // failure brings back the state before the call. Items added since the snapshot are lost, and
    // changed or cancelled ones return to what they were. The items go in before the options that
    // refer to them. The sale's own row, with its totals, is not restored here.
    core::Transaction t(c);
    apagaItens(c, id_empresa, id_venda);
    core::insereClientDataSet(c, inst.cdsVendaItemFull, QStringLiteral("vendaitem"));
    core::insereClientDataSet(c, inst.cdsVendaItemOpcionalFull, QStringLiteral("vendaitemopcional"));
    t.commit();
}

// ---- lists ----

namespace {

// The size caption of an item vi sold by size, from the company's names d; empty for another item.
const QString kDescTamanho = QStringLiteral(
    " case when vi.b_venda_tamanho then case vi.tamanho when 'P' then d.tamanho_p when 'M' then d.tamanho_m "
    "   when 'G' then d.tamanho_g when 'GG' then d.tamanho_gg when 'E' then d.tamanho_extra end else '' end ");

} // namespace

QList<ItemDetalhe> lerItensDetalhe(core::Connection &c, int id_empresa, int id_venda)
{
    // row_number runs after the where, so it counts only the rows shown: if item 2 of 1, 2, 3 was
    // cancelled, items 1 and 3 appear as 1 and 2. nro_item remains the key for later statements,
    // while ordem_item is only a position. The left joins keep an item whose product or size names
    // are missing.
    const Result r = c.exec(
        QStringLiteral(
            "select vi.ite_001, row_number() over (order by vi.ite_001), vi.ite_002, coalesce(vi.ite_003, 0), "
            " coalesce(vi.acrescimo, 0), m.mat_003, vi.ite_006, vi.data_hora_lancamento, vi.sit_001, fn_situacoes(vi.sit_001), "
            " coalesce(vi.desconto, 0), coalesce(vi.ite_005, 0), coalesce(vi.mat_001, 0), coalesce(vi.item_fracionado, 0), ") +
            kDescTamanho +
            QStringLiteral("from vendaitem vi left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            " left join desc_tamanho_material d on d.id_empresa = vi.emp_001 "
            "where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) order by vi.ite_001"),
        pv(id_empresa, id_venda));
    QList<ItemDetalhe> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemDetalhe it;
        it.nro_item = r.field(i, 0).asInt();
        it.ordem_item = r.field(i, 1).asInt();
        it.qtdevenda = r.field(i, 2).asQuantity();
        it.vlrvenda = r.field(i, 3).asCurrency();
        it.acrescimo = r.field(i, 4).asCurrency();
        it.descricao_item = r.field(i, 5).asString();
        it.observacao = r.field(i, 6).asString();
        it.data_hora_lancamento = r.field(i, 7).asDateTime();
        it.cod_status = r.field(i, 8).asInt();
        it.status = r.field(i, 9).asString();
        it.desconto = r.field(i, 10).asCurrency();
        it.valor_total = r.field(i, 11).asCurrency();
        it.id_material = r.field(i, 12).asInt();
        it.item_fracionado = r.field(i, 13).asInt();
        it.desc_tamanho = r.field(i, 14).asString();
        // The item stores its discount as a percentage; the amount is worked out here for display:
        // 2 x 15.00 at 10 percent gives 3.00.
        it.valor_desconto = (it.qtdevenda * it.vlrvenda).mul(it.desconto).divInt(100);
        out << it;
    }
    return out;
}

QList<DetalheItemDelivery> lerDetalhesDelivery(core::Connection &c, int id_empresa, int id_venda)
{
    // Two kinds of lines in one list, linked to their item by number: ordem 0 for the notes and 1
    // for the options, so the sort puts the notes first under each item. to_char writes 1,234.50
    // and translate swaps the two signs, giving 1.234,50. Items without notes give no line.
    const Result r = c.exec(
        QStringLiteral(
            "select x.item, x.ordem, x.texto from ( "
            " select vi.ite_001 as item, 0 as ordem, 'Observações: ' || vi.ite_006 as texto from vendaitem vi "
            "  where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) and coalesce(vi.ite_006, '') <> '' "
            " union all "
            " select vo.id_vendaitem, 1, 'Opcional: ' || coalesce(o.descricao, '') || ' (' || "
            "   translate(to_char(coalesce(o.valor, 0), 'FM999,999,990.00'), ',.', '.,') || ')' "
            "  from vendaitemopcional vo left join opcional o on o.id_opcional = vo.id_opcional and o.id_empresa = vo.id_empresa "
            "  where vo.id_venda = :venda and vo.id_empresa = :emp) x order by x.item, x.ordem, x.texto"),
        pv(id_empresa, id_venda));
    QList<DetalheItemDelivery> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << DetalheItemDelivery{r.field(i, 0).asInt(), r.field(i, 1).asInt(), r.field(i, 2).asString()};
    return out;
}

// ---- item entry ----

std::optional<CodigoDigitado> interpretaCodigo(const QString &texto, const platform::RegraEtiquetaLargura &regra)
{
    // The text is read in three ways, tried in order: a quantity and a code joined by an asterisk,
    // a scale label, and otherwise a plain code. informada tells the caller that the quantity came
    // with the text, and etiqueta that it came from a label.
    const QString t = texto.trimmed();
    CodigoDigitado d;
    d.codigo = t;
    // An empty field is no error: it returns nothing and shows no message, unlike the refusals
    // below.
    if (t.isEmpty())
        return std::nullopt;
    // "2*15" gives quantity 2 and code 15. A text with an asterisk is never tried as a label. The
    // code may come out empty, as in "2*", and the quantity is only parsed here; its range is the
    // matter of validaQuantidade.
    if (const int asterisco = t.indexOf(QLatin1Char('*')); asterisco >= 0) {
        const auto q = Quantity::parse(t.left(asterisco).trimmed());
        if (!q) {
            core::informacao(QStringLiteral("Informações inválidas!"));
            return std::nullopt;
        }
        d.quantidade = *q;
        d.codigo = t.mid(asterisco + 1).trimmed();
        d.informada = true;
        return d;
    }
    std::optional<platform::EtiquetaLargura> e;
    // A text that the label reader rejects with an exception ends in a message and an empty
    // result, so the exception does not reach the form.
    try {
        e = platform::LeEtiquetaLargura(t, regra);
    } catch (const platform::EDAZuInStoreException &ex) {
        core::informacao(QString::fromUtf8(ex.what()));
        return std::nullopt;
    }
    // No label means the text is an ordinary code: d still holds the trimmed text, and informada
    // stays as it was.
    if (e) {
        // The label's code is a number, so as text it has no leading zeros.
        d.codigo = QString::number(e->codigo);
        d.quantidade = e->quantidade;
        d.informada = true;
        d.etiqueta = true;
    }
    return d;
}

QString validaQuantidade(const std::optional<Quantity> &q)
{
    // A text that could not be parsed arrives as an empty optional and is refused like a zero. The
    // upper limit itself is accepted: 999999 passes. An empty return means valid.
    if (!q || *q <= Quantity() || *q > Quantity::fromInt(999999))
        return QStringLiteral("Quantidade inválida!");
    return {};
}

QString validaValorUnitario(const std::optional<Currency> &v)
{
    // Same convention as validaQuantidade: the message when refused, an empty text when valid.
    // Zero is refused, so an item cannot be entered with a price of nothing.
    if (!v || *v <= Currency() || *v > Currency::fromInt(99999999))
        return QStringLiteral("Valor unitário inválido!");
    return {};
}

namespace {

// ite_004 takes the line's total before a promotion and ite_005 the one after it. The quantity is
// bound twice, because quantidade_impressao starts equal to ite_002. A new item gets sit_001 4,
// outside the 0 to 3 that the lists leave out, and no surcharge.
const QString kInsereItem = QStringLiteral(
    "insert into vendaitem (emp_001, ven_001, mat_001, ite_002, ite_003, ite_004, ite_005, ite_006, ite_001, ite_013, ite_012, "
    " sit_001, ite_011, ite_008, tamanho, b_venda_tamanho, item_fracionado, acrescimo, quantidade_impressao, desconto, "
    " b_70pc_valor_unit) "
    "values (:emp, :venda, :mat, :qtd, :unit, :total_aux, :total, :obs, :item, :impressora, 'N', 4, 'N', 'N', :tamanho, "
    " :b_tamanho, :fracao, 0, :qtd, :desconto, :b70)");

// The single place where an item row is written, for typed, fractional and copied items alike. It
// neither picks the item number nor opens a transaction; both are the caller's part. A null fracao
// marks an ordinary item, which the reading statements turn into 0.
void gravaItem(core::Connection &c, int id_empresa, const NovoItemDelivery &n, int item, const QVariant &fracao, Currency desconto,
               Currency total, Currency totalAux)
{
    c.exec(kInsereItem, Params{{QStringLiteral("emp"), id_empresa},
                               {QStringLiteral("venda"), n.id_venda},
                               {QStringLiteral("mat"), n.id_material},
                               {QStringLiteral("qtd"), v(n.quantidade)},
                               {QStringLiteral("unit"), v(n.valor_unit)},
                               {QStringLiteral("total_aux"), v(totalAux)},
                               {QStringLiteral("total"), v(total)},
                               {QStringLiteral("obs"), n.observacao.left(1000)},
                               {QStringLiteral("item"), item},
                               {QStringLiteral("impressora"), n.impressora},
                               {QStringLiteral("tamanho"), nuloSeVazio(n.tamanho.trimmed())},
                               {QStringLiteral("b_tamanho"), n.b_venda_tamanho},
                               {QStringLiteral("fracao"), fracao},
                               {QStringLiteral("desconto"), v(desconto)},
                               {QStringLiteral("b70"), n.b_70pc_valor_unit}});
}

// The item with the promotion of its product, size and the delivery kind when one applies.
void gravaComPromocao(core::Connection &c, const core::Sessao &s, const NovoItemDelivery &n, int item, const QVariant &fracao)
{
    // The discount starts at zero and the total at the full line, and both are handed over for the
    // promotion to change. n.valor_total itself is not altered, so it can still be stored as the
    // total before the promotion.
    Currency desconto;
    Currency total = n.valor_total;
    tables::aplicaPromocaoItem(c, s, n.b_venda_tamanho, n.tamanho, QStringLiteral("D"), n.id_material, n.quantidade,
                               n.valor_unit, desconto, total);
    gravaItem(c, s.iEmp, n, item, fracao, desconto, total, n.valor_total);
}

} // namespace

int insereItemDelivery(core::Connection &c, const core::Sessao &s, const NovoItemDelivery &n)
{
    // The number is taken and used inside the same transaction, so the row is written with the
    // number just read and a failure leaves nothing behind.
    core::Transaction t(c);
    const int item = tables::proximoItem(c, s.iEmp, n.id_venda);
    gravaComPromocao(c, s, n, item, QVariant());
    t.commit();
    return item;
}

QList<int> insereFracionadoDelivery(core::Connection &c, const core::Sessao &s, int id_venda,
                                    const QVector<tables::ItemFracionado> &partes, bool maiorValor)
{
    QList<int> numeros;
    // Without parts there is no highest price to look for, and partes[0] below would be out of
    // range. No group number is used up either.
    if (partes.isEmpty())
        return numeros;
    // The highest-priced part (the first of equal ones).
    int maior = 0;
    // The strict comparison keeps the first of equal prices: for 30.00, 45.00 and 45.00 the result
    // is the second part.
    for (int i = 1; i < partes.size(); ++i)
        if (partes[i].valor_unit > partes[maior].valor_unit)
            maior = i;
    const int produtoMaior = partes[maior].id_material;
    core::Transaction t(c);
    // One group number for all the parts, taken once before the loop. It is what itensDoGrupo
    // later uses to find them together.
    const int grupo = tables::proximoFracionado(c, s.iEmp, id_venda);
    for (const tables::ItemFracionado &p : partes) {
        NovoItemDelivery n;
        n.id_venda = id_venda;
        n.id_material = p.id_material;
        n.quantidade = p.quantidade;
        n.valor_unit = p.valor_unit;
        // When the highest price rules, only the parts of the dearest product carry an amount and
        // the others are written with a total of zero, though they keep their unit price. The test
        // is by product and not by position, so a product that appears in two parts keeps its
        // amount in both.
        n.valor_total = maiorValor && p.id_material != produtoMaior ? Currency() : p.valor_fracionado;
        n.observacao = p.observacao;
        n.impressora = p.cod_impressora;
        n.tamanho = p.tamanho.trimmed();
        // A part has no flag of its own for sale by size; a size that is not blank implies it. The
        // trim above matters, since a size of spaces would otherwise count.
        n.b_venda_tamanho = !n.tamanho.isEmpty();
        n.b_70pc_valor_unit = p.b_70pc_valor_unit;
        // Asked again for each part, after the previous one was inserted, so that every part gets
        // its own number.
        const int item = tables::proximoItem(c, s.iEmp, id_venda);
        gravaComPromocao(c, s, n, item, grupo);
        numeros << item;
    }
    t.commit();
    return numeros;
}

// ---- cancelling ----

QList<int> itensDoGrupo(core::Connection &c, int id_empresa, int id_venda, int grupo)
{
    // Gives the items of one fractional group that are still in force, in item order, so that a
    // group can be cancelled as a whole. The list is empty when all of them were already
    // cancelled.
    const Result r = c.exec(QStringLiteral("select ite_001 from vendaitem where ven_001 = :venda and emp_001 = :emp "
                                           " and item_fracionado = :grupo and sit_001 not in (0, 1, 2, 3) order by ite_001"),
                            Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("grupo"), grupo}});
    QList<int> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.field(i, 0).asInt();
    return out;
}

void cancelaItensDelivery(core::Connection &c, int id_empresa, int id_venda, const QList<int> &itens, int id_usuario,
                          const QString &justificativa)
{
    // All the items are cancelled or none, which matters for a fractional group. The rows stay in
    // the table with sit_001 2, the user, the reason cut to 200 characters and the time of the
    // database clock. The present state is not tested, so an item passed twice gets the later
    // details. The totals of the sale are left for the caller to recompute.
    core::Transaction t(c);
    for (int item : itens)
        c.exec(QStringLiteral("update vendaitem set sit_001 = 2, id_usuario_cancelamento = :usuario, "
                              " justificativa_cancelamento = :just, data_hora_cancelamento = localtimestamp "
                              "where ven_001 = :venda and emp_001 = :emp and ite_001 = :item"),
               Params{{QStringLiteral("usuario"), nuloSeZero(id_usuario)},
                      {QStringLiteral("just"), justificativa.left(200)},
                      {QStringLiteral("venda"), id_venda},
                      {QStringLiteral("emp"), id_empresa},
                      {QStringLiteral("item"), item}});
    t.commit();
}

// ---- earlier orders ----

QList<ItemVendaAnterior> lerVendasAnteriores(core::Connection &c, int id_empresa, int id_venda_atual, int id_cliente)
{
    // One row per item, with the sale's data repeated on each. The newest sale comes first, and
    // ven_001 in the sort keeps the items of a sale together even when two sales share the same
    // time. The sale being typed is left out. Only the state of the items is tested, not that of
    // the sale.
    const Result r = c.exec(
        QStringLiteral(
            "select row_number() over (order by v.ven_004 desc, v.ven_001, vi.ite_001), "
            " coalesce(v.ven_009, 0), "
            " v.ven_001, coalesce(v.ven_029, 0), v.ven_004, vi.ite_001, vi.ite_002, coalesce(vi.ite_003, 0), "
            " coalesce(vi.acrescimo, 0), coalesce(vi.desconto, 0), coalesce(vi.ite_005, 0), m.mat_003, vi.ite_006, "
            " coalesce(vi.mat_001, 0), coalesce(vi.item_fracionado, 0), "
            " exists (select 1 from vendaitemopcional o where o.id_venda = vi.ven_001 and o.id_empresa = vi.emp_001 "
            "   and o.id_vendaitem = vi.ite_001), ") +
            kDescTamanho +
            QStringLiteral("from venda v join vendaitem vi on vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 "
            " left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            " left join desc_tamanho_material d on d.id_empresa = v.emp_001 "
            "where v.emp_001 = :emp and v.ven_024 = 'D' and v.cli_001 = :cli and v.ven_001 <> :atual "
            " and vi.sit_001 not in (0, 1, 2, 3) "
            "order by v.ven_004 desc, v.ven_001, vi.ite_001"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cli"), id_cliente}, {QStringLiteral("atual"), id_venda_atual}});
    QList<ItemVendaAnterior> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemVendaAnterior a;
        a.ordem_item = r.field(i, 0).asInt();
        a.id_venda = r.field(i, 2).asInt();
        a.nro_venda = r.field(i, 3).asInt();
        a.data_venda = r.field(i, 4).asDateTime();
        // The text is built from the sale's columns alone, so it is identical on all the items of
        // one sale. Field 1, the sale's total, is read only for this.
        a.desc_venda = QString(QString::number(a.nro_venda) + QStringLiteral(" Data: ") + a.data_venda.toString(QStringLiteral("dd/MM/yyyy")) +
                        QStringLiteral(" Total venda: ") + r.field(i, 1).asCurrency().toBr(2))
                           .left(200);
        a.nro_item = r.field(i, 5).asInt();
        a.qtdevenda = r.field(i, 6).asQuantity();
        a.vlrvenda = r.field(i, 7).asCurrency();
        a.acrescimo = r.field(i, 8).asCurrency();
        a.desconto = r.field(i, 9).asCurrency();
        a.valor_total = r.field(i, 10).asCurrency();
        a.descricao_item = r.field(i, 11).asString();
        a.observacao = r.field(i, 12).asString();
        a.id_material = r.field(i, 13).asInt();
        a.item_fracionado = r.field(i, 14).asInt();
        a.possui_opcional = r.field(i, 15).asBool();
        a.desc_tamanho = r.field(i, 16).asString();
        out << a;
    }
    return out;
}

QString MontaFiltroItens(const QVector<ItemVenda> &itens, bool fracionados, core::Params &params)
{
    // A fractional choice is matched by group number, so one chosen part brings its whole group; a
    // simple one is matched by item number.
    const QString campo = fracionados ? QStringLiteral("vi.item_fracionado") : QStringLiteral("vi.ite_001");
    QStringList runs;
    int i = 0;
    // Each run of neighbouring items of one sale becomes one condition; the inner loop moves the
    // same index forward. Items 1 and 2 of sale 10 and item 5 of sale 12 give two conditions
    // joined by "or". A sale that turns up again later only makes another condition, with the same
    // result.
    while (i < itens.size()) {
        const int venda = itens[i].id_venda;
        // The names come from the size of the list, which grows with each parameter, so none
        // repeats. If params already holds :emp, the first sale is :fv1 and its items are :fi2 and
        // :fi3.
        const QString nomeVenda = QStringLiteral("fv%1").arg(params.size());
        params << qMakePair(nomeVenda, QVariant(venda));
        QStringList valores;
        for (; i < itens.size() && itens[i].id_venda == venda; ++i) {
            const QString nome = QStringLiteral("fi%1").arg(params.size());
            params << qMakePair(nome, QVariant(fracionados ? itens[i].item_fracionado : itens[i].item_venda));
            valores << QLatin1Char(':') + nome;
        }
        runs << QStringLiteral("( vi.ven_001=:%1 and %2 in(%3) )").arg(nomeVenda, campo, valores.join(QLatin1Char(',')));
    }
    return runs.join(QStringLiteral(" or "));
}

namespace {

// The price of a copied item today: its size's price for an item sold by size, else the product's price.
Currency precoAtual(const Result &r, int i)
{
    // An item not sold by size ignores the size columns, whatever its tamanho holds.
    if (!r.field(i, QStringLiteral("b_venda_tamanho")).asBool())
        return r.field(i, QStringLiteral("valor_unit")).asCurrency();
    const QString t = r.field(i, QStringLiteral("tamanho")).asString().trimmed().toUpper();
    // A size other than P, M, G or GG takes the extra price; 'E' is the code the size captions use
    // for it.
    const char *coluna = t == QLatin1String("P")    ? "valor_tam_p"
                         : t == QLatin1String("M")  ? "valor_tam_m"
                         : t == QLatin1String("G")  ? "valor_tam_g"
                         : t == QLatin1String("GG") ? "valor_tam_gg"
                                                    : "valor_tam_extra";
    return r.field(i, QLatin1String(coluna)).asCurrency();
}

// Copies the source rows of one list; each source group of a fractional list (a sale and its group) takes a new
// group number of the sale.
int copiaLista(core::Connection &c, int id_empresa, int id_venda, const QVector<ItemVenda> &lista, bool fracionados)
{
    // An empty list would leave an empty pair of parentheses in the statement, which is not valid
    // SQL.
    if (lista.isEmpty())
        return 0;
    Params p{{QStringLiteral("emp"), id_empresa}};
    // Also adds its own parameters to p, so it must run before the statement is executed, and
    // after :emp is in the list so that the numbering starts behind it.
    const QString filtro = MontaFiltroItens(lista, fracionados, p);
    // Only what was ordered comes from the old item: product, quantity, notes, printer and size.
    // The prices come from materiais as it is now. The sort by sale and group puts the parts of a
    // group side by side, which the change of group in the loop depends on.
    const Result r = c.exec(
        QStringLiteral(
            "select vi.ven_001 as id_venda_original, vi.ite_001 as id_item_original, vi.mat_001 as id_material, "
            " vi.ite_002 as quantidade, coalesce(m.mat_008, 0) as valor_unit, coalesce(m.valor_tam_p, 0) as valor_tam_p, "
            " coalesce(m.valor_tam_m, 0) as valor_tam_m, coalesce(m.valor_tam_g, 0) as valor_tam_g, "
            " coalesce(m.valor_tam_gg, 0) as valor_tam_gg, coalesce(m.valor_tam_extra, 0) as valor_tam_extra, "
            " vi.ite_006 as observacao, coalesce(vi.ite_013, 0) as cod_impressora, vi.tamanho, vi.b_venda_tamanho, "
            " coalesce(vi.item_fracionado, 0) as item_fracionado "
            "from vendaitem vi left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            "where vi.emp_001 = :emp and (") + filtro +
            QStringLiteral(") order by vi.ven_001, coalesce(vi.item_fracionado, 0), vi.ite_001"),
        p);
    int anteriorVenda = -1, anteriorGrupo = -1, grupo = 0;
    for (int i = 0; i < r.rowCount(); ++i) {
        const int vendaOrigem = r.field(i, QStringLiteral("id_venda_original")).asInt();
        const int grupoOrigem = r.field(i, QStringLiteral("item_fracionado")).asInt();
        // A new number is taken when the sale or the group changes. The sale must be compared too,
        // as group 1 of sale 10 and group 1 of sale 12 are different groups and become two here.
        if (fracionados && (i == 0 || vendaOrigem != anteriorVenda || grupoOrigem != anteriorGrupo))
            grupo = tables::proximoFracionado(c, id_empresa, id_venda);
        anteriorVenda = vendaOrigem;
        anteriorGrupo = grupoOrigem;
        NovoItemDelivery n;
        n.id_venda = id_venda;
        n.id_material = r.field(i, QStringLiteral("id_material")).asInt();
        n.quantidade = r.field(i, QStringLiteral("quantidade")).asQuantity();
        n.valor_unit = precoAtual(r, i);
        // Computed again from today's price, so the old line's total and discount are not carried
        // over.
        n.valor_total = tables::totalLinha(n.quantidade, n.valor_unit);
        n.observacao = r.field(i, QStringLiteral("observacao")).asString();
        n.impressora = r.field(i, QStringLiteral("cod_impressora")).asInt();
        n.tamanho = r.field(i, QStringLiteral("tamanho")).asString().trimmed();
        n.b_venda_tamanho = r.field(i, QStringLiteral("b_venda_tamanho")).asBool();
        const int item = tables::proximoItem(c, id_empresa, id_venda);
        // Written directly and not through gravaComPromocao: the copy gets no promotion, so its
        // discount is zero and both totals are the same.
        gravaItem(c, id_empresa, n, item, fracionados ? QVariant(grupo) : QVariant(), Currency(), n.valor_total, n.valor_total);
        // The options follow their item, from the old item number to the new one, within the same
        // company. They are copied as references only, so their description and price are read
        // from opcional when they are listed.
        c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_vendaitem, id_empresa, id_opcional) "
                              " select :venda, :item, id_empresa, id_opcional from vendaitemopcional "
                              " where id_venda = :origem and id_vendaitem = :item_origem and id_empresa = :emp"),
               Params{{QStringLiteral("venda"), id_venda},
                      {QStringLiteral("item"), item},
                      {QStringLiteral("origem"), vendaOrigem},
                      {QStringLiteral("item_origem"), r.field(i, QStringLiteral("id_item_original")).asInt()},
                      {QStringLiteral("emp"), id_empresa}});
    }
    // The number of items written. For fractional choices it can be larger than the list, because
    // a group brings all its parts.
    return r.rowCount();
}

} // namespace

int copiaItensAnteriores(core::Connection &c, int id_empresa, int id_venda, const QVector<ItemVenda> &fracionados,
                         const QVector<ItemVenda> &simples)
{
    // Both lists are copied in one transaction, so an error in the second also undoes the first.
    // The fractional items go first and therefore take their item numbers before the simple ones.
    // The result is the sum of the items written from both lists; the sale's total is not updated
    // here.
    core::Transaction t(c);
    int n = copiaLista(c, id_empresa, id_venda, fracionados, true);
    n += copiaLista(c, id_empresa, id_venda, simples, false);
    t.commit();
    return n;
}

} // namespace delivery
