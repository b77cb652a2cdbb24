/*
 * Reads sale, item and optional rows from the database and works out the values the screens show
 * without storing them. The read functions run a query bound by chaveVenda and pass each row
 * through vendaDe or itemDe, so the structs are plain copies that do not follow later changes in
 * the database. Amounts such as the service charge and the discount percentage are pure
 * calculations on those copies. Totals and new numbers go the other way: the database computes
 * them, so a caller changes the items, runs AtualizaTotalVenda and reads the sale again to see the
 * new totals.
 */
#include "tables/VendaMesa.h"

#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"

namespace tables {

using core::Connection;
using core::Params;
using core::Result;

// Ignores case but not spaces: "c" is a comanda, " C" is not. Callers here treat every kind that
// fails this test as a table, so counter, delivery and PDV sales also take the table wording and
// the table setting.
bool ehComanda(const QString &tipo)
{
    return tipo.compare(tipo_venda::Comanda, Qt::CaseInsensitive) == 0;
}

QString nomeTipo(const QString &tipo)
{
    return ehComanda(tipo) ? QStringLiteral("comanda") : QStringLiteral("mesa");
}

int situacaoExibida(int sit_001, int ven_015)
{
    // The && binds tighter than the ?:, so both conditions must hold to give 15. For example (1,
    // 1) gives 15, (1, 0) stays 1 and (8, 1) stays 8.
    return sit_001 == situacao::Fechada && ven_015 == 1 ? situacao::AguardandoLiberacao : sit_001;
}

bool itemAtivo(int sit_001)
{
    // Active is whatever lies outside 0 to 3, so 4 and 8 both pass. The SQL of the open sales
    // query counts only status 4, which makes this test the wider of the two.
    return sit_001 < situacao::EmDigitacao || sit_001 > situacao::Inativa;
}

QStringList nomesImpressorasProducao()
{
    // The position in this list is the printer code. "Nenhum" must stay first to hold code 0, and
    // the printers must keep the order of their codes, or stored items would show another
    // printer's name.
    QStringList nomes{QStringLiteral("Nenhum")};
    for (const settings_print::ImpressoraLogica &i : settings_print::ImpressorasProducao())
        nomes << i.legenda;
    return nomes;
}

QString nomeImpressoraProducao(int codigo)
{
    // The limit is the length of the list just built, so -1 or a code past the last printer gives
    // an empty string instead of an index out of range.
    const QStringList nomes = nomesImpressorasProducao();
    return codigo >= 0 && codigo < nomes.size() ? nomes[codigo] : QString();
}

QString TamanhosEmpresa::nome(const QString &letra) const
{
    // Normalising first lets " gg " match "GG". The whole text is compared, so "GG" can never be
    // taken for "G".
    const QString l = letra.trimmed().toUpper();
    if (l == QLatin1String("P"))
        return p;
    if (l == QLatin1String("M"))
        return m;
    if (l == QLatin1String("G"))
        return g;
    if (l == QLatin1String("GG"))
        return gg;
    if (l == QLatin1String("E"))
        return extra;
    return {};
}

TamanhosEmpresa lerTamanhos(Connection &c, int id_empresa)
{
    TamanhosEmpresa t;
    const Result r = c.exec(QStringLiteral("select tamanho_p, tamanho_m, tamanho_g, tamanho_gg, tamanho_extra "
                                           "from desc_tamanho_material where id_empresa = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    // The defaults set in the struct survive only when the company has no row. An existing row
    // replaces all five names together.
    if (r.isEmpty())
        return t;
    // Fields are read by position, so the numbers 0 to 4 must follow the column order of the
    // select above.
    t.p = r.field(0, 0).asString();
    t.m = r.field(0, 1).asString();
    t.g = r.field(0, 2).asString();
    t.gg = r.field(0, 3).asString();
    t.extra = r.field(0, 4).asString();
    return t;
}

QString descricaoItem(const QString &produto, bool vendaTamanho, const QString &tamanho, const TamanhosEmpresa &t)
{
    // The size letter is ignored for a product not sold by size. With the default names, "Pizza"
    // sold by size with letter "g" becomes "Pizza (GRANDE)".
    if (!vendaTamanho)
        return produto;
    return produto + QStringLiteral(" (") + t.nome(tamanho) + QStringLiteral(")");
}

namespace {

// Keeps null apart from 0, which a plain int could not do. It serves the columns where null has a
// meaning: no table, no comanda or no fraction group.
QVariant nuloOuInt(const core::Field &f)
{
    return f.isNull() ? QVariant() : QVariant(f.asInt());
}

// Row i must exist. Columns are found by name, so the select * in lerVenda does not depend on the
// order of the columns in the table.
Venda vendaDe(const Result &r, int i)
{
    Venda v;
    v.ven_001 = r.field(i, QStringLiteral("ven_001")).asInt();
    v.emp_001 = r.field(i, QStringLiteral("emp_001")).asInt();
    v.ven_029 = r.field(i, QStringLiteral("ven_029")).asInt();
    v.ven_024 = r.field(i, QStringLiteral("ven_024")).asString();
    v.ven_025 = nuloOuInt(r.field(i, QStringLiteral("ven_025")));
    v.ven_026 = nuloOuInt(r.field(i, QStringLiteral("ven_026")));
    v.sit_001 = r.field(i, QStringLiteral("sit_001")).asInt();
    v.ven_015 = r.field(i, QStringLiteral("ven_015")).asInt();
    v.ven_002 = r.field(i, QStringLiteral("ven_002")).asInt();
    v.ven_023 = r.field(i, QStringLiteral("ven_023")).asString();
    v.dat_001_1 = r.field(i, QStringLiteral("dat_001_1")).asDateTime();
    v.ven_004 = r.field(i, QStringLiteral("ven_004")).asDateTime();
    v.usu_001_1 = r.field(i, QStringLiteral("usu_001_1")).asInt();
    v.cli_001 = r.field(i, QStringLiteral("cli_001")).asInt();
    v.id_caixa_abertura = r.field(i, QStringLiteral("id_caixa_abertura")).asInt();
    v.terminal_abertura = r.field(i, QStringLiteral("terminal_abertura")).asString();
    v.ven_027 = r.field(i, QStringLiteral("ven_027")).asString();
    v.ven_009 = r.field(i, QStringLiteral("ven_009")).asCurrency();
    v.total_venda = r.field(i, QStringLiteral("total_venda")).asCurrency();
    v.nro_pessoas = r.field(i, QStringLiteral("nro_pessoas")).asInt();
    v.nro_couvert_m = r.field(i, QStringLiteral("nro_couvert_m")).asInt();
    v.nro_couvert_f = r.field(i, QStringLiteral("nro_couvert_f")).asInt();
    v.cpf_cliente = r.field(i, QStringLiteral("cpf_cliente")).asString();
    return v;
}

VendaItem itemDe(const Result &r, int i)
{
    VendaItem it;
    it.ite_001 = r.field(i, QStringLiteral("ite_001")).asInt();
    it.mat_001 = r.field(i, QStringLiteral("mat_001")).asInt();
    it.ite_002 = r.field(i, QStringLiteral("ite_002")).asQuantity();
    it.ite_003 = r.field(i, QStringLiteral("ite_003")).asCurrency();
    it.ite_005 = r.field(i, QStringLiteral("ite_005")).asCurrency();
    it.desconto = r.field(i, QStringLiteral("desconto")).asCurrency();
    it.acrescimo = r.field(i, QStringLiteral("acrescimo")).asCurrency();
    it.ite_006 = r.field(i, QStringLiteral("ite_006")).asString();
    it.sit_001 = r.field(i, QStringLiteral("sit_001")).asInt();
    it.ite_013 = r.field(i, QStringLiteral("ite_013")).asInt();
    it.ite_011 = r.field(i, QStringLiteral("ite_011")).asString();
    it.ite_008 = r.field(i, QStringLiteral("ite_008")).asString();
    it.ite_012 = r.field(i, QStringLiteral("ite_012")).asString();
    it.quantidade_impressao = r.field(i, QStringLiteral("quantidade_impressao")).asQuantity();
    it.gar_001 = r.field(i, QStringLiteral("gar_001")).asInt();
    it.tamanho = r.field(i, QStringLiteral("tamanho")).asString();
    it.b_venda_tamanho = r.field(i, QStringLiteral("b_venda_tamanho")).asBool();
    it.item_fracionado = nuloOuInt(r.field(i, QStringLiteral("item_fracionado")));
    it.b_70pc_valor_unit = r.field(i, QStringLiteral("b_70pc_valor_unit")).asBool();
    it.data_hora_lancamento = r.field(i, QStringLiteral("data_hora_lancamento")).asDateTime();
    it.id_usuario_cancelamento = r.field(i, QStringLiteral("id_usuario_cancelamento")).asInt();
    it.justificativa_cancelamento = r.field(i, QStringLiteral("justificativa_cancelamento")).asString();
    it.data_hora_cancelamento = r.field(i, QStringLiteral("data_hora_cancelamento")).asDateTime();
    return it;
}

// The names emp and venda must match the placeholders of each query that uses this pair.
Params chaveVenda(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

} // namespace

Currency VendaItem::percentualDesconto() const
{
    // The tables:: prefix is required: inside the struct the member of the same name hides the
    // free function, and the call with four arguments would not compile.
    return tables::percentualDesconto(desconto, ite_002, ite_003, acrescimo);
}

std::optional<Venda> lerVenda(Connection &c, int id_empresa, int id_venda)
{
    // Sale ids are numbered per company, so the id alone could match another company's sale. Both
    // keys are needed here and in the other queries.
    const Result r = c.exec(QStringLiteral("select * from venda where emp_001 = :emp and ven_001 = :venda"),
                            chaveVenda(id_empresa, id_venda));
    if (r.isEmpty())
        return std::nullopt;
    return vendaDe(r, 0);
}

QList<VendaItem> lerItens(Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select * from vendaitem where emp_001 = :emp and ven_001 = :venda order by ite_001"),
                            chaveVenda(id_empresa, id_venda));
    QList<VendaItem> itens;
    for (int i = 0; i < r.rowCount(); ++i)
        itens << itemDe(r, i);
    return itens;
}

QList<VendaItemOpcional> lerOpcionais(Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select id_venda, id_empresa, id_vendaitem, id_opcional from vendaitemopcional "
                                           "where id_empresa = :emp and id_venda = :venda order by id_vendaitem, id_opcional"),
                            chaveVenda(id_empresa, id_venda));
    QList<VendaItemOpcional> opcionais;
    // The braces fill the struct in its declaration order, sale, company, item, optional, and the
    // select lists its columns in that same order. Change both together.
    for (int i = 0; i < r.rowCount(); ++i)
        opcionais << VendaItemOpcional{r.field(i, 0).asInt(), r.field(i, 1).asInt(), r.field(i, 2).asInt(), r.field(i, 3).asInt()};
    return opcionais;
}

bool temItens(Connection &c, int id_empresa, int id_venda)
{
    // Stops at the first row found. There is no status filter, so a sale whose items are all
    // cancelled still answers true.
    return !c.exec(QStringLiteral("select 1 from vendaitem where emp_001 = :emp and ven_001 = :venda limit 1"),
                   chaveVenda(id_empresa, id_venda))
                .isEmpty();
}

Currency taxaServicoItem(Currency ite_005, bool aplica)
{
    // With the charge on, an item of 50.00 gives 5.00, and totalComTaxaItem then gives 55.00. With
    // it off, the charge is zero and the total stays 50.00.
    return aplica ? ite_005.percent(Currency::fromInt(10)) : Currency();
}

Currency totalComTaxaItem(Currency ite_005, bool aplica)
{
    return ite_005 + taxaServicoItem(ite_005, aplica);
}

bool taxaServicoDoTipo(const QString &tipo)
{
    return ehComanda(tipo) ? settings_print::chaves::TAXAADICIONALCOMANDA.ler() : settings_print::chaves::TAXAADICIONAL.ler();
}

Currency valorPendente(Currency ven_009, Currency antecipado)
{
    // The result is not clamped: 100.00 less 30.00 gives 70.00, and advances above the total give
    // a negative amount.
    return ven_009 - antecipado;
}

Currency percentualDesconto(Currency desconto, Quantity quantidade, Currency valorUnitario, Currency acrescimo)
{
    if (valorUnitario.isZero())
        return {};
    // The addition is part of the gross value. A discount of 5.00 on 2 x 10.00 plus 5.00 is 500 /
    // 25.00, which gives 20 percent.
    const Currency bruto = quantidade * valorUnitario + acrescimo;
    return (desconto * 100).div(bruto);
}

Currency valorAntecipado(Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select coalesce(sum(valor), 0) from venda_pag_antecipado "
                                           "where id_empresa = :emp and id_venda = :venda and id_situacao = 4"),
                            chaveVenda(id_empresa, id_venda));
    // An aggregate without group by returns one row even when nothing matches, and the coalesce
    // turns its null sum into 0, so no empty check is needed before reading the field.
    return r.field(0, 0).asCurrency();
}

bool temPagamentoAntecipado(Connection &c, int id_empresa, int id_venda)
{
    // Uses the same situation filter as valorAntecipado; keep the two equal, or a sale could show
    // an advance amount while this answers false.
    return !c.exec(QStringLiteral("select 1 from venda_pag_antecipado "
                                  "where id_empresa = :emp and id_venda = :venda and id_situacao = 4 limit 1"),
                   chaveVenda(id_empresa, id_venda))
                .isEmpty();
}

void AtualizaTotalVenda(Connection &c, int id_empresa, int id_venda)
{
    // The select is run for its effect on the stored sale and its result is dropped. A Venda read
    // before this call keeps its old ven_009 and total_venda.
    c.exec(QStringLiteral("select fn_calcula_total_venda(:idvenda, :idempresa);"),
           Params{{QStringLiteral("idvenda"), id_venda}, {QStringLiteral("idempresa"), id_empresa}});
}

int proximoItem(Connection &c, int id_empresa, int id_venda)
{
    // The extra condition narrows the numbering to one sale, so item numbers start afresh in each
    // sale. The id is an int, so only a number is placed in the text.
    return core::NovoId(c, QStringLiteral("vendaitem"), QStringLiteral("ite_001"), id_empresa, QStringLiteral("emp_001"),
                        QStringLiteral(" ven_001 = %1").arg(id_venda));
}

int proximoFracionado(Connection &c, int id_empresa, int id_venda)
{
    // The number names a group rather than a row: draw it once and give it to every fraction of
    // the same item, since a second call would start another group.
    return core::NovoId(c, QStringLiteral("vendaitem"), QStringLiteral("item_fracionado"), id_empresa,
                        QStringLiteral("emp_001"), QStringLiteral(" ven_001 = %1").arg(id_venda));
}

} // namespace tables
