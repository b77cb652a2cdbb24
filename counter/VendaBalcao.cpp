/*
 * Stores counter and checkout sales, with their items, and reads the codes typed or scanned to
 * launch a product. ArmazemVenda keeps the header row: novaVenda inserts it, le reads it back,
 * grava rewrites it and AtualizaTotalVenda recomputes the total once the items are written.
 * EscritorItemVenda checks and numbers the items under a lock on the sale row and sends the stock
 * notices after the commit. A code passes through leCodigoBalcao or leCodigoPDV, then the matching
 * product search, and becomes an ItemVenda for the writer. importaOrcamento joins both classes in
 * one transaction to turn a quote into a checkout sale.
 */
#include "counter/VendaBalcao.h"

#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoesVenda.h"
#include "core/uMenu.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"

using core::Currency;
using core::Params;
using core::Quantity;
using core::Result;

namespace counter {

namespace {

QVariant v(Currency c) { return QVariant::fromValue(c); }
// An id of 0 or less is stored as null; le turns the null back into 0 with coalesce, so the header
// never has to tell the two apart.
QVariant nuloSeZero(int id) { return id > 0 ? QVariant(id) : QVariant(); }

// The statements that use these parameters must name them :emp and :venda.
Params pv(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

// The header value of a column of the insert and update lists.
QVariant valorColuna(const CabecalhoVenda &h, const QString &col)
{
    // Built once, on first use. Each column of colunasInsert and colunasUpdate needs an entry
    // here, except ven_004, which novaVenda writes as SQL: an unknown name yields an empty
    // function, and calling it throws std::bad_function_call. Empty texts become null, and the
    // customer's name is cut to 90 characters.
    static const QHash<QString, std::function<QVariant(const CabecalhoVenda &)>> valores{
        {QStringLiteral("ven_001"), [](const CabecalhoVenda &x) { return QVariant(x.ven_001); }},
        {QStringLiteral("emp_001"), [](const CabecalhoVenda &x) { return QVariant(x.emp_001); }},
        {QStringLiteral("ven_002"), [](const CabecalhoVenda &x) { return QVariant(x.venda_orcamento); }},
        {QStringLiteral("cli_001"), [](const CabecalhoVenda &x) { return nuloSeZero(x.id_cliente); }},
        {QStringLiteral("sit_001"), [](const CabecalhoVenda &x) { return QVariant(x.sit_001); }},
        {QStringLiteral("ven_023"), [](const CabecalhoVenda &) { return QVariant(QStringLiteral("N")); }},
        {QStringLiteral("b_taxa_entrega"), [](const CabecalhoVenda &x) { return QVariant(x.b_taxa_entrega); }},
        {QStringLiteral("usu_001_1"), [](const CabecalhoVenda &x) { return nuloSeZero(x.usu_001_1); }},
        {QStringLiteral("dat_001_1"), [](const CabecalhoVenda &x) { return x.data_cadastro.isValid() ? QVariant(x.data_cadastro) : QVariant(); }},
        {QStringLiteral("ven_009"), [](const CabecalhoVenda &x) { return v(x.total_venda); }},
        {QStringLiteral("ven_024"), [](const CabecalhoVenda &x) { return QVariant(x.tipo_venda); }},
        {QStringLiteral("ven_007"), [](const CabecalhoVenda &x) { return v(x.desconto); }},
        {QStringLiteral("ven_008"), [](const CabecalhoVenda &x) { return v(x.acrescimo); }},
        {QStringLiteral("id_caixa_abertura"), [](const CabecalhoVenda &x) { return nuloSeZero(x.id_caixa_abertura); }},
        {QStringLiteral("ven_027"), [](const CabecalhoVenda &x) { return x.observacao.isEmpty() ? QVariant() : QVariant(x.observacao); }},
        {QStringLiteral("cpf_cliente"), [](const CabecalhoVenda &x) { return x.cpf_cliente.isEmpty() ? QVariant() : QVariant(x.cpf_cliente); }},
        {QStringLiteral("terminal_abertura"), [](const CabecalhoVenda &x) { return QVariant(x.terminal_abertura); }},
        {QStringLiteral("ven_029"), [](const CabecalhoVenda &x) { return QVariant(x.nro_venda); }},
        {QStringLiteral("nome_cliente"), [](const CabecalhoVenda &x) { return x.nome_cliente.isEmpty() ? QVariant() : QVariant(x.nome_cliente.left(90)); }},
        {QStringLiteral("id_vendedor"), [](const CabecalhoVenda &x) { return nuloSeZero(x.id_vendedor); }},
        {QStringLiteral("id_orcamento"), [](const CabecalhoVenda &x) { return nuloSeZero(x.id_orcamento); }},
    };
    return valores.value(col)(h);
}

// Locks the sale row until the transaction ends: item numbers and groups are drawn one writer at a time.
void travaVenda(core::Connection &c, int id_empresa, int id_venda)
{
    c.exec(QStringLiteral("select 1 from venda where ven_001 = :venda and emp_001 = :emp for update"), pv(id_empresa, id_venda));
}

// The highest item number of the sale, 0 when it has none, so that numbering starts at 1. It holds
// for numbering only while travaVenda's lock is held; otherwise another terminal could draw the
// same number.
int maiorItem(core::Connection &c, int id_empresa, int id_venda)
{
    return c.exec(QStringLiteral("select coalesce(max(ite_001), 0) from vendaitem where emp_001 = :emp and ven_001 = :venda"),
                  pv(id_empresa, id_venda))
        .field(0, 0)
        .asInt();
}

// With ativos, items in situations 0 to 3 are left out, and so are those with a null situation,
// since "not in" is not true for null.
int contaItens(core::Connection &c, int id_empresa, int id_venda, bool ativos)
{
    return c.exec(QStringLiteral("select count(*) from vendaitem where emp_001 = :emp and ven_001 = :venda") +
                      (ativos ? QStringLiteral(" and sit_001 not in (0, 1, 2, 3)") : QString()),
                  pv(id_empresa, id_venda))
        .field(0, 0)
        .asInt();
}

} // namespace

QString tipoVendaTela(TelaVenda t)
{
    return t == TelaVenda::Balcao ? QStringLiteral("B") : QStringLiteral("P");
}

// Divides first and then scales: a discount of 5 on a total of 50 gives 0,1 and then 10 percent. A
// zero total answers zero, which avoids the division.
Currency CabecalhoVenda::desconto_percent() const
{
    if (total_venda.isZero())
        return {};
    return desconto.div(total_venda).mul(Currency::fromInt(100));
}

ArmazemVenda::ArmazemVenda(core::Connection &c, const core::Sessao &s, TelaVenda tela) : m_c(c), m_s(s), m_tela(tela) {}

// The discount, ven_007, is not among the inserted columns; a sale that starts with one needs a
// grava after novaVenda, as importaOrcamento does. The quote id is written for the checkout alone.
QStringList ArmazemVenda::colunasInsert(TelaVenda t)
{
    QStringList l{QStringLiteral("ven_001"),  QStringLiteral("ven_004"),        QStringLiteral("emp_001"),
                  QStringLiteral("ven_002"),  QStringLiteral("cli_001"),        QStringLiteral("sit_001"),
                  QStringLiteral("ven_023"),  QStringLiteral("b_taxa_entrega"), QStringLiteral("usu_001_1"),
                  QStringLiteral("dat_001_1"), QStringLiteral("ven_009"),       QStringLiteral("ven_024"),
                  QStringLiteral("ven_008"),  QStringLiteral("id_caixa_abertura"), QStringLiteral("ven_027"),
                  QStringLiteral("cpf_cliente"), QStringLiteral("terminal_abertura"), QStringLiteral("ven_029"),
                  QStringLiteral("nome_cliente"), QStringLiteral("id_vendedor")};
    if (t == TelaVenda::PDV)
        l << QStringLiteral("id_orcamento");
    return l;
}

// The key columns and ven_004 are absent, so an update leaves them as inserted. The checkout also
// leaves out ven_029, which novaVenda set to the sale id, and adds the seller and the quote; at
// the counter a seller changed in the header later is not saved by grava.
QStringList ArmazemVenda::colunasUpdate(TelaVenda t)
{
    QStringList l{QStringLiteral("ven_002"),  QStringLiteral("cli_001"),     QStringLiteral("sit_001"),
                  QStringLiteral("usu_001_1"), QStringLiteral("dat_001_1"),  QStringLiteral("ven_009"),
                  QStringLiteral("ven_024"),  QStringLiteral("ven_007"),     QStringLiteral("ven_008"),
                  QStringLiteral("id_caixa_abertura"), QStringLiteral("ven_027"), QStringLiteral("cpf_cliente"),
                  QStringLiteral("b_taxa_entrega"), QStringLiteral("terminal_abertura"), QStringLiteral("ven_029"),
                  QStringLiteral("nome_cliente")};
    if (t == TelaVenda::PDV) {
        l.removeAll(QStringLiteral("ven_029"));
        l << QStringLiteral("id_vendedor") << QStringLiteral("id_orcamento");
    }
    return l;
}

int ArmazemVenda::NovoNumeroVenda(core::Connection &c, int id_empresa)
{
    // Reserved as the ids are, so two terminals opening counter sales at once never show the same number.
    return core::NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_029"), id_empresa, QStringLiteral("emp_001"),
                        QStringLiteral("ven_024 = 'B'"));
}

// Reserves the id, fills the header in memory, inserts it and reads the row back, so that the
// caller also gets the fields that come from joins, such as the customer's name and the situation
// text. If the row cannot be read back, the header built here is returned.
CabecalhoVenda ArmazemVenda::novaVenda(const NovaVenda &n, int id_caixa, const QString &terminal)
{
    CabecalhoVenda h;
    h.emp_001 = m_s.iEmp;
    h.ven_001 = core::NovoId(m_c, QStringLiteral("venda"), QStringLiteral("ven_001"), m_s.iEmp, QStringLiteral("emp_001"));
    h.data_cadastro = QDateTime::currentDateTime();
    // Drops the milliseconds: 10:15:30.482 is kept as 10:15:30.
    h.data_cadastro.setTime(QTime(h.data_cadastro.time().hour(), h.data_cadastro.time().minute(), h.data_cadastro.time().second()));
    h.usu_001_1 = m_s.iUsuario;
    h.tipo_venda = tipoVendaTela(m_tela);
    h.id_caixa_abertura = id_caixa;
    h.terminal_abertura = terminal;
    h.id_cliente = n.id_cliente;
    h.id_orcamento = m_tela == TelaVenda::PDV ? n.id_orcamento : 0;
    h.id_vendedor = n.id_vendedor;
    // The checkout shows the sale id itself as its number; the counter draws from a separate
    // series that looks at sales of type 'B' alone.
    h.nro_venda = m_tela == TelaVenda::PDV ? h.ven_001 : NovoNumeroVenda(m_c, m_s.iEmp);
    const QStringList cols = colunasInsert(m_tela);
    QStringList valores;
    Params p;
    for (const QString &col : cols) {
        if (col == QLatin1String("ven_004")) {
            // The database server's clock fills this column, so it takes no parameter and has no
            // entry in valorColuna.
            valores << QStringLiteral("localtimestamp");
            continue;
        }
        valores << QLatin1Char(':') + col;
        p.append({col, valorColuna(h, col)});
    }
    m_c.exec(QStringLiteral("insert into venda (%1) values (%2)").arg(cols.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))), p);
    return le(h.ven_001).value_or(h);
}

// Returns nothing when the session's company has no such sale. The left joins keep a sale without
// customer or seller. The name falls back to the customer's registration, and grava would then
// store that shown name in the sale itself; the same goes for the CPF at the checkout. total_itens
// is not read here, as AtualizaTotalVenda computes it.
std::optional<CabecalhoVenda> ArmazemVenda::le(int ven_001) const
{
    const Result r = m_c.exec(
        QStringLiteral("select v.ven_001, v.emp_001, coalesce(v.cli_001, 0), v.dat_001_1, v.ven_024, coalesce(v.ven_002, 0), "
                       " coalesce(v.ven_007, 0), coalesce(v.ven_008, 0), coalesce(v.ven_009, 0), v.sit_001, coalesce(v.usu_001_1, 0), "
                       " fn_situacoes(v.sit_001), coalesce(v.id_caixa_abertura, 0), %1, "
                       " coalesce(v.ven_027, ''), coalesce(v.b_taxa_entrega, false), "
                       " left(coalesce(nullif(v.nome_cliente, ''), c.cli_002, ''), 90), coalesce(v.terminal_abertura, ''), "
                       " coalesce(v.ven_029, 0), coalesce(v.id_vendedor, 0), coalesce(u.usu_002, ''), coalesce(v.id_orcamento, 0) "
                       "from venda v left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001 "
                       "left join usuarios u on u.usu_001 = v.id_vendedor "
                       "where v.ven_001 = :venda and v.emp_001 = :emp")
            // The checkout shows the customer's CPF when the sale has none.
            .arg(m_tela == TelaVenda::PDV ? QStringLiteral("coalesce(nullif(v.cpf_cliente, ''), c.cli_004, '')")
                                          : QStringLiteral("coalesce(v.cpf_cliente, '')")),
        pv(m_s.iEmp, ven_001));
    if (r.isEmpty())
        return std::nullopt;
    CabecalhoVenda h;
    // The fields are read by position, so this sequence must follow the select list exactly; a
    // column added or moved in one has to be added or moved in the other.
    int k = 0;
    h.ven_001 = r.field(0, k++).asInt();
    h.emp_001 = r.field(0, k++).asInt();
    h.id_cliente = r.field(0, k++).asInt();
    h.data_cadastro = r.field(0, k++).asDateTime();
    h.tipo_venda = r.field(0, k++).asString().trimmed();
    h.venda_orcamento = r.field(0, k++).asInt();
    h.desconto = r.field(0, k++).asCurrency();
    h.acrescimo = r.field(0, k++).asCurrency();
    h.total_venda = r.field(0, k++).asCurrency();
    h.sit_001 = r.field(0, k++).asInt();
    h.usu_001_1 = r.field(0, k++).asInt();
    h.status_desc = r.field(0, k++).asString();
    h.id_caixa_abertura = r.field(0, k++).asInt();
    h.cpf_cliente = r.field(0, k++).asString();
    h.observacao = r.field(0, k++).asString();
    h.b_taxa_entrega = r.field(0, k++).asBool();
    h.nome_cliente = r.field(0, k++).asString();
    h.terminal_abertura = r.field(0, k++).asString();
    h.nro_venda = r.field(0, k++).asInt();
    h.id_vendedor = r.field(0, k++).asInt();
    h.nome_vendedor = r.field(0, k++).asString();
    h.id_orcamento = r.field(0, k++).asInt();
    return h;
}

// Writes the whole update list from the header, changed or not, so start from a header freshly
// given by le or novaVenda: an old copy would put back old values, the situation included. The
// total goes to ven_009 only; the column total_venda is left to AtualizaTotalVenda.
void ArmazemVenda::grava(const CabecalhoVenda &h)
{
    QStringList sets;
    Params p{{QStringLiteral("venda"), h.ven_001}, {QStringLiteral("emp"), h.emp_001}};
    for (const QString &col : colunasUpdate(m_tela)) {
        sets << col + QStringLiteral(" = :") + col;
        p.append({col, valorColuna(h, col)});
    }
    m_c.exec(QStringLiteral("update venda set %1 where ven_001 = :venda and emp_001 = :emp").arg(sets.join(QStringLiteral(", "))), p);
}

// Sums the items from the database but takes surcharge and discount from the header in memory:
// items 100, surcharge 5 and discount 10 give 95. Call it after the items are written. It stores
// the total alone, in ven_009 and, through sqlTotalReduzido, in total_venda; a changed discount or
// surcharge still needs grava.
void ArmazemVenda::AtualizaTotalVenda(CabecalhoVenda &h, bool bFracionadoMaiorValor)
{
    h.total_itens = core::TotalItensVenda(m_c, m_s, h.ven_001, bFracionadoMaiorValor);
    h.total_venda = h.acrescimo + h.total_itens - h.desconto;
    m_c.exec(QStringLiteral("update venda set ven_009 = :total, total_venda = %1 where ven_001 = :venda and emp_001 = :emp")
                 .arg(core::sqlTotalReduzido(QStringLiteral(":total"), QStringLiteral(":emp"))),
             Params{{QStringLiteral("total"), v(h.total_venda)}, {QStringLiteral("venda"), h.ven_001}, {QStringLiteral("emp"), h.emp_001}});
}

// The latest sale in situation 0 opened at this terminal, or 0 when there is none. Sales without a
// date come last and the higher id wins a tie. The sale type is not tested, so a sale taken over
// by importaComanda is found too.
int ArmazemVenda::vendaEmDigitacao(const QString &terminal) const
{
    const Result r = m_c.exec(QStringLiteral("select ven_001 from venda where emp_001 = :emp and sit_001 = 0 and terminal_abertura = :t "
                                             "order by dat_001_1 desc nulls last, ven_001 desc limit 1"),
                              Params{{QStringLiteral("emp"), m_s.iEmp}, {QStringLiteral("t"), terminal}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

int ArmazemVenda::itensAtivos(int ven_001) const { return contaItens(m_c, m_s.iEmp, ven_001, true); }
int ArmazemVenda::itensTodos(int ven_001) const { return contaItens(m_c, m_s.iEmp, ven_001, false); }

// In situation 21 the sale is no longer found by vendaEmDigitacao; importaComanda accepts that
// situation for sales of type 'C'.
void ArmazemVenda::colocaEmEspera(int ven_001)
{
    m_c.exec(QStringLiteral("update venda set sit_001 = 21 where ven_001 = :venda and emp_001 = :emp"), pv(m_s.iEmp, ven_001));
}

// The test for items and the delete are one statement. Any item row, whatever its situation, keeps
// the sale. False means that it has items or does not exist.
bool ArmazemVenda::excluiVendaVazia(int ven_001)
{
    return m_c.exec(QStringLiteral("delete from venda v where v.ven_001 = :venda and v.emp_001 = :emp and not exists "
                                   "(select 1 from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001)"),
                    pv(m_s.iEmp, ven_001))
               .rowsAffected() == 1;
}

void ArmazemVenda::marcaProducao(int ven_001)
{
    m_c.exec(QStringLiteral("update vendaitem set ite_011 = 'S' where ven_001 = :venda and emp_001 = :emp and ite_008 = 'N'"),
             pv(m_s.iEmp, ven_001));
}

// The update itself claims the sale: its condition asks for situation 8 or 21 and its effect sets
// 0. When two terminals try at once, the second finds the condition no longer met, changes no row
// and gets false.
bool ArmazemVenda::importaComanda(int ven_001, const QString &terminal)
{
    return m_c.exec(QStringLiteral("update venda set sit_001 = 0, terminal_abertura = :t where ven_001 = :venda and emp_001 = :emp "
                                   "and ven_024 = 'C' and sit_001 in (8, 21)"),
                    Params{{QStringLiteral("t"), terminal}, {QStringLiteral("venda"), ven_001}, {QStringLiteral("emp"), m_s.iEmp}})
               .rowsAffected() == 1;
}

// ---- items ----

QString textoErroItem(ErroItem e)
{
    switch (e) {
    case ErroItem::Quantidade: return QStringLiteral("Quantidade inválida!");
    case ErroItem::ValorUnitario: return QStringLiteral("Valor unitário inválido!");
    case ErroItem::Nenhum: break;
    }
    return {};
}

// The message goes to what(), while erro keeps the kind, so a caller can tell a bad quantity from
// a bad price without comparing texts.
ItemRecusado::ItemRecusado(ErroItem e) : std::runtime_error(textoErroItem(e).toStdString()), erro(e) {}

// Quantity and price come from the caller, the rest from the product, whose default size is taken.
// valor_total and desconto keep their defaults.
ItemVenda itemDoProduto(const tables::ProdutoLancamento &p, int id_venda, Quantity quantidade, Currency valor_unit,
                        const QString &observacao)
{
    ItemVenda i;
    i.id_venda = id_venda;
    i.id_material = p.id_material;
    i.quantidade = quantidade;
    i.valor_unit = valor_unit;
    i.tamanho = p.tamanho_padrao;
    i.b_venda_tamanho = p.b_venda_tamanho;
    i.observacao = observacao;
    i.cod_impressora = p.cod_impressora;
    i.id_categoria = p.id_categoria;
    return i;
}

// The default notice goes to the main menu and does nothing when there is no menu. The function
// can be replaced, or emptied to silence the notices.
EscritorItemVenda::EscritorItemVenda(core::Connection &c, const core::Sessao &s, TelaVenda tela) : m_c(c), m_s(s), m_tela(tela)
{
    avisoEstoque = [](int id_material, const QString &tipo, Quantity q) {
        if (core::TfrmMenu *m = core::frmMenu())
            m->AvisaEsoqueMinimo(id_material, tipo, q.toDouble());
    };
}

// Quantities from 0,001, the smallest step of Quantity, to 999999 and prices above zero up to
// 99999999 pass, upper limits included. The quantity is tested first, so it is the one reported
// when both are bad. leQuantidadeValor and gravaItens share these limits.
ErroItem EscritorItemVenda::verifica(Quantity quantidade, Currency valor_unit)
{
    if (quantidade < Quantity::fromRaw(1) || quantidade > Quantity::fromInt(999999))
        return ErroItem::Quantidade;
    if (valor_unit <= Currency() || valor_unit > Currency::fromInt(99999999))
        return ErroItem::ValorUnitario;
    return ErroItem::Nenhum;
}

// One above the highest group of the sale: after groups 1 and 2 it gives 3, and 1 when no item has
// a group. The sale must be locked first, or two writers could get the same group.
int EscritorItemVenda::proximoGrupo(int id_venda) const
{
    return m_c.exec(QStringLiteral("select coalesce(max(item_fracionado), 0) + 1 from vendaitem where emp_001 = :emp and ven_001 = :venda"),
                    pv(m_s.iEmp, id_venda))
        .field(0, 0)
        .asInt();
}

// Writes the items and returns their numbers in the same order. It opens no transaction: the
// caller must hold one, because the lock taken here lasts only until that transaction ends. The
// items must belong to one sale, as the lock and the numbering use the first item's id_venda. A
// group of 0 means none.
QList<int> EscritorItemVenda::gravaItens(const QVector<ItemVenda> &itens, int grupo)
{
    // The whole list is checked before the first write, so a refused item leaves no earlier one
    // written by this call.
    for (const ItemVenda &i : itens)
        if (const ErroItem e = verifica(i.quantidade, i.valor_unit); e != ErroItem::Nenhum)
            throw ItemRecusado(e);
    QList<int> numeros;
    if (itens.isEmpty())
        return numeros;
    travaVenda(m_c, m_s.iEmp, itens.first().id_venda);
    // The highest number is read once and counted up here: after item 7, three new items get 8, 9
    // and 10.
    int item = maiorItem(m_c, m_s.iEmp, itens.first().id_venda);
    const QString tipo = tipoVendaTela(m_tela);
    for (const ItemVenda &i : itens) {
        tables::NovoItemMesa n;
        n.id_venda = i.id_venda;
        n.tipo_venda = tipo;
        n.id_material = i.id_material;
        n.quantidade = i.quantidade;
        n.valor_unit = i.valor_unit;
        n.valor_total = i.valor_total;
        // Checkout items carry neither a note nor a printer; at the counter the note is cut to 200
        // characters.
        n.observacao = m_tela == TelaVenda::PDV ? QString() : i.observacao.left(200);
        n.impressora = m_tela == TelaVenda::PDV ? 0 : i.cod_impressora;
        n.tamanho = i.tamanho;
        n.b_venda_tamanho = i.b_venda_tamanho;
        // The promotion works on local copies, so the caller's item stays as given, and
        // n.valor_total keeps the total from before the promotion.
        Currency desconto = i.desconto;
        Currency total = i.valor_total;
        if (aplicaPromocao)
            tables::aplicaPromocaoItem(m_c, m_s, i.b_venda_tamanho, i.tamanho, tipo, i.id_material, i.quantidade, i.valor_unit,
                                       desconto, total);
        // Without a group the column stays null, and proximoGrupo's max passes over it.
        tables::gravaLinhaVendaItem(m_c, m_s.iEmp, n, ++item, grupo > 0 ? QVariant(grupo) : QVariant(), desconto, total);
        numeros << item;
    }
    return numeros;
}

// Called after the commit, so that no notice goes out for items that were not stored and the sale
// row is no longer locked meanwhile.
void EscritorItemVenda::avisa(const QVector<ItemVenda> &itens) const
{
    if (!avisoEstoque)
        return;
    for (const ItemVenda &i : itens)
        avisoEstoque(i.id_material, tipoVendaTela(m_tela), i.quantidade);
}

// A refused item throws ItemRecusado before the commit and the notice are reached.
int EscritorItemVenda::InsereVendaItem(const ItemVenda &i)
{
    core::Transaction t(m_c);
    const QList<int> n = gravaItens({i}, 0);
    t.commit();
    avisa({i});
    return n.first();
}

QList<int> EscritorItemVenda::insereFracionado(const QVector<ItemVenda> &sabores)
{
    if (sabores.isEmpty())
        return {};
    core::Transaction t(m_c);
    // The lock comes before proximoGrupo reads the highest group, since gravaItens would take it
    // only after that argument was evaluated. Its own lock then repeats this one in the same
    // transaction and does not wait.
    travaVenda(m_c, m_s.iEmp, sabores.first().id_venda);
    const QList<int> n = gravaItens(sabores, proximoGrupo(sabores.first().id_venda));
    t.commit();
    avisa(sabores);
    return n;
}

// ---- codes ----

CodigoRecusado::CodigoRecusado(const QString &m) : std::runtime_error(m.toStdString()), mensagem(m) {}

namespace {

// quantity*code: the quantity before the first asterisk (decimal comma), the code after it.
CodigoLido leAsterisco(const QString &t)
{
    // The text must contain an asterisk. The split is at the first one: "0,5*101" gives quantity
    // 0,5 and code 101, while "2*3*10" gives quantity 2 and code "3*10".
    const int k = t.indexOf(QLatin1Char('*'));
    CodigoLido l;
    l.quantidade = quantidadeDoCodigo(t.left(k));
    l.codigo = t.mid(k + 1).trimmed();
    return l;
}

} // namespace

Quantity quantidadeDoCodigo(const QString &texto)
{
    const QString t = texto.trimmed();
    const QString campo = QStringLiteral("Quantidade");
    // A point before the "*" is a decimal point typed by mistake, not thousands: refused, never 1.500 for "1.5".
    if (t.contains(QLatin1Char('.')))
        throw CodigoRecusado(QStringLiteral("\"%1\" não é um valor válido para \"%2\". Digite a quantidade antes do \"*\" só "
                                            "com números, com vírgula antes das casas decimais (ex.: 0,5*101).")
                                 .arg(t, campo));
    // Two readings: the normal one decides and leaves its reason in motivo; the second, to four
    // decimals, serves only to recognise a quantity that is positive but too small.
    QString motivo;
    if (const auto q = core::leNumero(t, core::FormatoNumero::quantidade(), campo, &motivo))
        return toQuantity(*q);
    // Below 0,001 it is refused later as a quantity out of range, not rounded up into it.
    const auto exata = core::leNumero(t, core::FormatoNumero::quantidade(4), campo);
    // Currency counts ten-thousandths, so raw 10 is 0,001. "0,0005" is raw 5 and returns quantity
    // 0, which verifica later refuses; any other failure throws the first reading's reason.
    if (exata && *exata > Currency() && *exata < Currency::fromRaw(10))
        return Quantity();
    throw CodigoRecusado(motivo);
}

// q is written only when the result is true; a refused text leaves it untouched.
bool quantidadeValida(const QString &texto, Quantity &q)
{
    // Read to four decimals, so that 0,0005 is not rounded up into range.
    const auto exata = Currency::parse(texto.trimmed());
    if (!exata || *exata < Currency::fromRaw(10) || *exata > Currency::fromInt(999999))
        return false;
    q = Quantity::fromString(texto.trimmed());
    return true;
}

// valor_total takes the flavour's fractional value. Unlike itemDoProduto, which copies the
// product's flag, the sale by size is deduced here from the size text: one made of blanks alone
// counts as none.
ItemVenda itemDoSabor(const tables::ItemFracionado &sabor, int id_venda)
{
    ItemVenda i;
    i.id_venda = id_venda;
    i.id_material = sabor.id_material;
    i.quantidade = sabor.quantidade;
    i.valor_unit = sabor.valor_unit;
    i.valor_total = sabor.valor_fracionado;
    i.tamanho = sabor.tamanho.trimmed();
    i.b_venda_tamanho = !i.tamanho.isEmpty();
    i.observacao = sabor.observacao;
    i.cod_impressora = sabor.cod_impressora;
    i.id_categoria = sabor.id_categoria;
    return i;
}

// The quantity is judged before the price. The outputs count only when the answer is Nenhum: q may
// already be set when the price fails, and valor_unit is set before its range is tested.
ErroItem leQuantidadeValor(const QString &quantidade, const QString &valor, Quantity &q, Currency &valor_unit)
{
    if (!quantidadeValida(quantidade, q))
        return ErroItem::Quantidade;
    const auto unit = Currency::parse(valor.trimmed());
    if (!unit)
        return ErroItem::ValorUnitario;
    valor_unit = *unit;
    return EscritorItemVenda::verifica(q, valor_unit);
}

// Digits, commas and asterisks only: "0,5*101" is a code, "1.5*101" is not. An empty text answers
// true, so the caller has to handle it.
bool ehCodigo(const QString &texto)
{
    for (const QChar ch : texto)
        if (!ch.isDigit() && ch != QLatin1Char(',') && ch != QLatin1Char('*'))
            return false;
    return true;
}

CodigoLido leCodigoBalcao(core::Connection &c, int id_empresa, const QString &texto, const QString &mascara)
{
    const QString t = texto.trimmed();
    // An asterisk settles the form before any label decoding. Here direto keeps its default for
    // such an entry, while leCodigoPDV sets it.
    if (t.contains(QLatin1Char('*')))
        return leAsterisco(t);
    CodigoLido l;
    l.codigo = t;
    // A refused label shows the decoder's message and abandons the entry (core::Abort).
    const auto e = settings_print::DesmembraEtiquetaBalanca(c, id_empresa, t, mascara);
    if (!e)
        return l; // any other text, also a '2' code outside the mask's prefix: quantity 1
    // The label's own code replaces the scanned text, and its weight and total are both kept.
    l.etiqueta = true;
    l.codigo = e->codigo;
    l.quantidade = e->peso;
    l.total_etiqueta = e->total;
    l.direto = true;
    return l;
}

// Gathers the label settings into one value that leEtiquetaLargura and leCodigoPDV receive as a
// parameter.
platform::RegraEtiquetaLargura regraEtiquetaConfigurada()
{
    namespace chaves = settings_print::chaves;
    platform::RegraEtiquetaLargura r;
    r.largura = chaves::EDBALANCALARGURACODIGOBARRAS.ler();
    r.larguraProduto = chaves::EDBALANCALARGURACODIGOPRODUTO.ler();
    r.digitoInicial = chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.ler();
    r.peso = chaves::RBCODBARRAPESO.ler();
    return r;
}

// An empty result means that the text is not a label and can be read as a plain code. A label
// refused by the decoder becomes a CodigoRecusado with the same message, so callers handle a
// single kind of refusal.
std::optional<platform::EtiquetaLargura> leEtiquetaLargura(const QString &texto, const platform::RegraEtiquetaLargura &regra)
{
    try {
        return platform::LeEtiquetaLargura(texto, regra);
    } catch (const platform::EDAZuInStoreException &x) {
        throw CodigoRecusado(x.message());
    }
}

// Tries the asterisk form, then the label, and otherwise keeps the trimmed text as the code. A
// text that looks like a label but matches no weight-exporting product is also kept whole as a
// plain code.
CodigoLido leCodigoPDV(core::Connection &c, int id_empresa, const QString &texto, const platform::RegraEtiquetaLargura &regra)
{
    const QString t = texto.trimmed();
    if (t.contains(QLatin1Char('*'))) {
        CodigoLido l = leAsterisco(t);
        l.direto = true;
        return l;
    }
    CodigoLido l;
    l.codigo = t;
    const std::optional<platform::EtiquetaLargura> e = leEtiquetaLargura(t, regra);
    if (!e)
        return l;
    // A label only when the company's product of that code exports its weight.
    const Result r = c.exec(QStringLiteral("select 1 from materiais where mat_004 = :cod and emp_001 = :emp and b_exporta_peso_balanca"),
                            Params{{QStringLiteral("cod"), QString::number(e->codigo)}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return l;
    l.etiqueta = true;
    // The code is a number in the label, so leading zeros are gone: 00101 is searched and returned
    // as "101", and mat_004 must hold it in that form.
    l.codigo = QString::number(e->codigo);
    if (e->peso) {
        l.peso_etiqueta = true;
        l.quantidade = e->quantidade;
        l.direto = true;
    } else {
        // A label with a total has no quantity yet: it needs the product's unit price, so
        // quantidadeEtiquetaPDV works it out after the product is found.
        l.total_etiqueta = e->total;
    }
    return l;
}

// Takes whatever the shared search finds, also a product matched by its id, which buscaProdutoPDV
// turns down.
std::optional<tables::ProdutoLancamento> buscaProdutoBalcao(core::Connection &c, int id_empresa, int id_venda, const QString &codigo)
{
    return tables::buscaProdutoLancamento(c, id_empresa, id_venda, codigo);
}

std::optional<tables::ProdutoLancamento> buscaProdutoPDV(core::Connection &c, int id_empresa, int id_venda, const QString &codigo)
{
    auto p = tables::buscaProdutoLancamento(c, id_empresa, id_venda, codigo);
    // The reference code must equal the typed code, blanks at the ends aside. If "57" finds the
    // product with id 57 whose cod_ref is "900", the checkout treats it as not found.
    if (!p || p->cod_ref.trimmed() != codigo.trimmed())
        return std::nullopt; // found by its id only
    return p;
}

// Completes the reading of leCodigoPDV once the product is known. A weight is converted to the
// product's unit, a total is turned into a quantity with the unit price, and any other code keeps
// the quantity already read. A total that cannot be converted is refused as CodigoRecusado.
Quantity quantidadeEtiquetaPDV(const CodigoLido &l, const tables::ProdutoLancamento &p)
{
    if (l.peso_etiqueta)
        return platform::QuantidadeUnidade(l.quantidade, p.unidade);
    if (l.total_etiqueta) {
        try {
            return platform::QuantidadeDoTotal(*l.total_etiqueta, p.valor_unit);
        } catch (const platform::EDAZuInStoreException &x) {
            throw CodigoRecusado(x.message());
        }
    }
    return l.quantidade;
}

// ---- quote import ----

QString textoOrcamentoImportado() { return QStringLiteral("Este orçamento já foi importado em outra venda!"); }
QString textoComandaImportada() { return QStringLiteral("Esta comanda já foi importada em outro terminal!"); }

// Returns 0 both for a quote that does not exist in the company and for one without a user.
int usuarioOrcamento(core::Connection &c, int id_empresa, int id_orcamento)
{
    const Result r = c.exec(QStringLiteral("select coalesce(id_usuario, 0) from orcamento where id_orcamento = :orc and id_empresa = :emp"),
                            Params{{QStringLiteral("orc"), id_orcamento}, {QStringLiteral("emp"), id_empresa}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

// Creates the checkout sale from a quote and returns its id. It returns 0, with nothing written,
// when the quote is missing or has no usable items, and throws when it was already imported. An
// item outside verifica's limits throws before the commit.
int importaOrcamento(core::Connection &c, const core::Sessao &s, int id_orcamento, int id_caixa, const QString &terminal,
                     int id_vendedor)
{
    core::Transaction t(c);
    // The row lock on the quote puts two imports in line: the second waits here, then finds the
    // first one's sale in the next query and is refused.
    const Result o = c.exec(QStringLiteral("select coalesce(id_cliente, 0), coalesce(id_usuario, 0), coalesce(valor_desconto, 0), "
                                           " coalesce(valor_acrescimo, 0) from orcamento where id_orcamento = :orc and id_empresa = :emp for update"),
                            Params{{QStringLiteral("orc"), id_orcamento}, {QStringLiteral("emp"), s.iEmp}});
    if (o.isEmpty())
        return 0;
    // Sales in situations 2 and 3 do not count, so a quote whose earlier sale ended in one of them
    // can be imported again.
    const Result ja = c.exec(QStringLiteral("select 1 from venda where emp_001 = :emp and id_orcamento = :orc and sit_001 not in (2, 3)"),
                             Params{{QStringLiteral("orc"), id_orcamento}, {QStringLiteral("emp"), s.iEmp}});
    if (!ja.isEmpty())
        throw CodigoRecusado(textoOrcamentoImportado());
    // The inner join leaves out lines whose product is not registered in the company. The quote's
    // item number only gives the order: items 1, 3 and 7 become 1, 2 and 3 in the sale.
    const Result it = c.exec(
        QStringLiteral("select oi.id_material, oi.item, oi.quantidade, oi.valor_unitario, oi.valor_total, coalesce(oi.valor_desconto, 0), "
                       " coalesce(m.cat_001, 0) from orcamento_item oi join materiais m on m.mat_001 = oi.id_material and m.emp_001 = oi.id_empresa "
                       "where oi.id_orcamento = :orc and oi.id_empresa = :emp order by oi.item"),
        Params{{QStringLiteral("orc"), id_orcamento}, {QStringLiteral("emp"), s.iEmp}});
    if (it.isEmpty())
        return 0;
    ArmazemVenda a(c, s, TelaVenda::PDV);
    NovaVenda n;
    n.id_cliente = o.field(0, 0).asInt();
    // The quote's user becomes the seller; the id_vendedor passed in serves only when the quote
    // has none.
    n.id_vendedor = o.field(0, 1).asInt() > 0 ? o.field(0, 1).asInt() : id_vendedor;
    n.id_orcamento = id_orcamento;
    CabecalhoVenda h = a.novaVenda(n, id_caixa, terminal);
    // novaVenda does not insert the discount, so both amounts are set now and saved by grava. They
    // must also stay in h, because AtualizaTotalVenda takes them from there.
    h.desconto = o.field(0, 2).asCurrency();
    h.acrescimo = o.field(0, 3).asCurrency();
    a.grava(h);
    QVector<ItemVenda> itens;
    for (int i = 0; i < it.rowCount(); ++i) {
        ItemVenda x;
        x.id_venda = h.ven_001;
        x.id_material = it.field(i, 0).asInt();
        x.quantidade = it.field(i, 2).asQuantity();
        x.valor_unit = it.field(i, 3).asCurrency();
        x.valor_total = it.field(i, 4).asCurrency();
        x.desconto = it.field(i, 5).asCurrency();
        x.id_categoria = it.field(i, 6).asInt();
        itens << x;
    }
    EscritorItemVenda e(c, s, TelaVenda::PDV);
    // gravaItens is called directly, inside the transaction already open, because InsereVendaItem
    // would open one of its own for each item.
    e.gravaItens(itens, 0);
    // Comes after the items, whose sum it reads from the database, and before the commit, so the
    // sale becomes visible with its final total.
    a.AtualizaTotalVenda(h);
    t.commit();
    e.avisa(itens);
    return h.ven_001;
}

} // namespace counter
