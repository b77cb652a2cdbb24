/*
 * Computes the taxes and totals of invoice items and keeps a note's stored rows in step with them.
 * The calculation functions work on an ItemNota in memory; the stored-row functions load one by
 * column position, run the same calculations and write the results back. Freight and insurance are
 * apportioned before the header is summed, because the ICMS of outgoing items depends on those
 * shares. tabelasNota supplies table and key names, so one SQL text serves incoming and outgoing
 * notes. Removal calls the renumbering inside its own transaction, so Connection::transaction has
 * to accept nesting.
 */
#include "invoices/CalculoNota.h"

#include "fiscal/AutorizarNFCe.h"

#include <QStringList>
#include <QVector>

namespace invoices {

using core::Connection;
using core::Params;
using core::Result;
using core::RoundMode;

namespace {

// A half goes to the even neighbour: at four decimals 0.00005 becomes 0.0000 and 0.00015 becomes
// 0.0002.
constexpr auto Par = RoundMode::HalfEven;

// value x pct / 100 in four decimals, halves to even.
Currency pctDe(Currency valor, Currency pct) { return valor.percent(pct, Par); }

// The names :id and :emp must match the placeholders of the statements that use this; callers
// append further parameters such as :item.
Params chave(int id_nota, int id_empresa)
{
    return Params{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), id_empresa}};
}

// Only the note's own tables are ever named in the SQL text.
QString tabelaFilha(TipoNota tipo, const QString &tabela)
{
    const TabelasNota &t = tabelasNota(tipo);
    // A table name cannot be bound as a parameter, so it is compared with the three child tables
    // of this kind of note. With TipoNota::Saida, "nota_entrada_item" throws before a statement is
    // built.
    if (tabela != t.item && tabela != t.docReferenciado && tabela != t.duplicata)
        throw core::DbError(QStringLiteral("Tabela de itens desconhecida: ") + tabela);
    return tabela;
}

} // namespace

// Mixes two-digit CST codes with the three-digit CSOSN 101. The comparison is by text, so "0" does
// not match "00"; codigoTributacao pads the numbers for this reason.
bool codigoComIcmsProprio(const QString &codigo)
{
    static const QStringList codigos{QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("51"),
                                     QStringLiteral("70"), QStringLiteral("90"), QStringLiteral("101")};
    return codigos.contains(codigo);
}

// Code 101 has a computable value, which creditoSimplesNacional uses, but the item's own ICMS
// fields stay at zero for it.
bool icmsProprioNaNFe(const QString &codigo)
{
    return codigo != QLatin1String("101") && codigoComIcmsProprio(codigo);
}

namespace {

// The codes whose ICMS base the reduction applies to.
bool codigoComReducao(const QString &codigo)
{
    // This list serves CalcularICMS. icmsItemSaida keeps its own list, which also holds 51, so a
    // change here does not reach outgoing items.
    return codigo == QLatin1String("20") || codigo == QLatin1String("70") || codigo == QLatin1String("90");
}

} // namespace

// Under code 20 with a value of 100.00, a reduction of 10 and a rate of 18, the base is 90.00 and
// the result 16.20. A code without own ICMS gives zero. `baseReduzida` may be null and is written
// just for the reducing codes, so the caller must initialise its variable.
Currency CalcularICMS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency pr_RedBc,
                      Currency *baseReduzida)
{
    Currency valor;
    if (codigoComIcmsProprio(ps_CST)) {
        Currency base = pr_ValorProd;
        if (codigoComReducao(ps_CST)) {
            base = pctDe(pr_ValorProd, Currency::fromInt(100) - pr_RedBc);
            if (baseReduzida)
                *baseReduzida = base;
        }
        valor = pctDe(base, pr_Aliq);
        // A positive tax below one cent is raised to a cent: 0.02 at 18 % is 0.0036 and gives
        // 0.01. A zero rate or value stays zero.
        if (valor > Currency() && valor < Currency::fromCents(1))
            valor = Currency::fromCents(1);
    }
    return centavos(valor);
}

Currency creditoSimplesNacional(Currency aliquota, Currency valor)
{
    // Code 101 takes no reduction, so the base is the full value: 1000.00 at 1.25 % gives 12.50.
    // The one-cent minimum of CalcularICMS applies here too.
    return CalcularICMS(QStringLiteral("101"), aliquota, valor, Currency());
}

// The tax code has no influence on the result; a caller that wants no PIS must pass a zero rate.
// 200.00 at 1.65 % gives a base of 200.00 and a value of 3.30. There is no one-cent minimum as in
// CalcularICMS.
void CalcularPIS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency &pr_BaseCalc,
                 Currency &pr_Valor)
{
    (void)ps_CST;
    pr_BaseCalc = pr_ValorProd;
    pr_Valor = centavos(pctDe(pr_ValorProd, pr_Aliq));
}

void CalcularCOFINS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency &pr_BaseCalc,
                    Currency &pr_Valor)
{
    // The arithmetic is the same and just the rate differs, so both taxes have the same base for
    // the same value.
    CalcularPIS(ps_CST, pr_Aliq, pr_ValorProd, pr_BaseCalc, pr_Valor);
}

// Regime 3 reads the CST padded to two digits, so 0 becomes "00"; other regimes, including an
// unset 0, read the CSOSN padded to three.
QString codigoTributacao(const ItemNota &it, int regime_empresa)
{
    if (regime_empresa == 3)
        return QStringLiteral("%1").arg(it.cst, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(it.csosn, 3, 10, QLatin1Char('0'));
}

Currency subtotalItem(const ItemNota &it)
{
    // Multiplying two raw amounts multiplies their scales, and dividing by Quantity::Scale leaves
    // Currency's own. For 1.5 x 10.00 that is 1500 x 100000 / 1000 = 150000, or 15.0000. The
    // 128-bit product avoids overflow before the division.
    return Currency::fromRaw(core::divRound(__int128(it.quantidade.raw()) * it.valor_unitario.raw(), Quantity::Scale, Par));
}

Currency totalItem(const ItemNota &it)
{
    // 15.00 less a discount of 1.00 plus expenses of 0.50 gives 14.50. Freight and insurance are
    // left out; AtualizaTotalNota adds them to the note.
    return centavos(subtotalItem(it) - it.valor_desconto + it.valor_despesas);
}

// Undoes totalItem in SQL: 14.50 - 0.50 + 1.00 gives back 15.00. A non-empty alias needs its dot,
// as in "i.", since it is put directly before each column name.
QString sqlValorProdutosItem(const QString &alias)
{
    return QStringLiteral("(%1valor_total - %1valor_despesas + %1valor_desconto)").arg(alias);
}

Currency percentualDesconto(const ItemNota &it)
{
    const Currency bruto = subtotalItem(it) + it.valor_despesas;
    // A gross of zero or less cannot be divided by and reports 100 %. Otherwise a discount of 5.00
    // on 50.00 gives 10.
    if (bruto <= Currency())
        return Currency::fromInt(100);
    return (it.valor_desconto * 100).div(bruto, Par);
}

Currency reducaoDoItem(Currency digitada, Currency doProduto)
{
    // Zero counts as "not typed", so a zero on the item cannot override a reduction set on the
    // product.
    return digitada > Currency() ? digitada : doProduto;
}

fiscal::ICMSItem icmsItemSaida(const QString &codigo, Currency aliquota, Currency operacao, Currency reducao)
{
    // The default result carries no base and no value, which the caller copies into the item as
    // zeros.
    if (!icmsProprioNaNFe(codigo))
        return {};
    static const QStringList reduzem{QStringLiteral("20"), QStringLiteral("51"), QStringLiteral("70"),
                                     QStringLiteral("90")};
    // A reduction counts if it is positive and the code admits one. In other cases the calculation
    // runs as code "00" on the full base: code 20 with no reduction and code 10 with a reduction
    // of 5 both end there.
    const bool reduz = reducao > Currency() && reduzem.contains(codigo);
    return fiscal::CalcularICMS(reduz ? codigo : QStringLiteral("00"), aliquota, operacao, reduz ? reducao : Currency(),
                                Par);
}

namespace {

// The ICMS of an outgoing item whose value less its discount plus its other expenses is `total`, on its operation's
// value: the reduction used, the base (unless typed by hand) and the value; none under CFOP 1917/2917.
void calculaIcmsSaida(ItemNota &it, const QString &codigo, Currency total, bool valoresManuais)
{
    // `total` already contains discount and expenses, so it is first taken back to the value of
    // the goods; valorOperacao receives those two as arguments of their own, together with the
    // item's freight and insurance shares.
    const Currency operacao = fiscal::valorOperacao(valorProdutosItem(total, it.valor_despesas, it.valor_desconto),
                                                    it.valor_desconto, it.valor_despesas, it.valor_frete, it.valor_seguro);
    const fiscal::ICMSItem icms =
        icmsItemSaida(codigo, it.icms_aliq, operacao, reducaoDoItem(it.icms_aliq_reducao, it.reducao_produto));
    // The reduction actually used replaces the item's. Once it is above zero, the next calculation
    // reads it as the item's own and no longer looks at the product's.
    it.icms_aliq_reducao = icms.pRedBC;
    if (!valoresManuais)
        it.valor_base_icms = icms.vBC;
    it.valor_icms = icms.vICMS;
    // Comes after the assignments above so that it also clears a base typed by hand.
    if (it.cfop == QLatin1String("1917") || it.cfop == QLatin1String("2917")) {
        it.valor_base_icms = Currency();
        it.valor_icms = Currency();
    }
}

} // namespace

// Fills the item in place from quantity, price, discount, expenses, codes, rates and shares. With
// `valoresManuais` the ICMS base and the total stay as typed, but the tax values are still
// computed from the calculated amounts.
void CalculaItemSaida(ItemNota &it, int regime_empresa, bool valoresManuais)
{
    it.valor_subtotal = subtotalItem(it);
    const QString codigo = codigoTributacao(it, regime_empresa);
    const Currency total = totalItem(it);
    // With calculations switched off the stored taxes are kept; subtotal and discount percentage
    // are still refreshed.
    if (it.efetuar_calculos) {
        calculaIcmsSaida(it, codigo, total, valoresManuais);
        Currency basePis, pis, baseCofins, cofins;
        CalcularPIS(QStringLiteral("%1").arg(it.cst_pis, 2, 10, QLatin1Char('0')), it.pis_aliq, total, basePis, pis);
        CalcularCOFINS(QStringLiteral("%1").arg(it.cst_cofins, 2, 10, QLatin1Char('0')), it.cofins_aliq, total,
                       baseCofins, cofins);
        // One field serves as the base of both taxes, which works because both were computed on
        // the same total.
        it.valor_base_pis_cofins = centavos(basePis);
        it.valor_pis = pis;
        it.valor_cofins = cofins;
    }
    // Stands outside the block above, so a code without own ICMS loses base and value even when
    // calculations are off or the values are manual.
    if (!icmsProprioNaNFe(codigo)) {
        it.valor_base_icms = Currency();
        it.valor_icms = Currency();
    }
    it.valor_desconto_perc = percentualDesconto(it);
    if (!valoresManuais)
        it.valor_total = total;
}

// Unlike the outgoing calculation, this works on the item total without freight or insurance,
// takes the reduction from the item alone and does not look at `efetuar_calculos`.
void CalculaItemEntrada(ItemNota &it, int regime_empresa, bool flag_calcula_bases)
{
    it.valor_subtotal = subtotalItem(it);
    const QString codigo = codigoTributacao(it, regime_empresa);
    const Currency total = totalItem(it);
    const Currency icms = CalcularICMS(codigo, it.icms_aliq, total, it.icms_aliq_reducao);
    Currency basePis, pis, baseCofins, cofins;
    CalcularPIS(QString::number(it.cst_pis), it.pis_aliq, total, basePis, pis);
    CalcularCOFINS(QString::number(it.cst_cofins), it.cofins_aliq, total, baseCofins, cofins);
    // With the flag off, bases already in the item stay, for example those typed from the
    // supplier's note, while values, percentage and total are computed anew.
    if (flag_calcula_bases) {
        it.valor_base_icms = total;
        it.valor_base_pis_cofins = basePis;
    }
    it.valor_icms = icms;
    it.valor_pis = pis;
    it.valor_cofins = cofins;
    it.valor_desconto_perc = percentualDesconto(it);
    it.valor_total = total;
}

namespace {

// The stored outgoing items of a note as the calculation reads them, with the company's regime.
const char *const kItensSaida =
    "select i.item, i.quantidade, i.valor_unitario, i.valor_desconto, i.valor_despesas, i.cst, i.csosn, i.cst_pis, "
    "i.cst_cofins, i.cfop, i.icms_aliq, i.icms_aliq_reducao, i.valor_base_icms, i.valor_icms, i.pis_aliq, "
    "i.cofins_aliq, i.valor_base_pis_cofins, i.valor_pis, i.valor_cofins, i.efetuar_calculos, i.valor_frete, "
    "i.valor_seguro, i.valor_total, coalesce(m.redbasecalcicms, 0), coalesce(e.crt_codigo, 0) "
    "from nota_saida_item i join empresas e on e.emp_001 = i.id_empresa "
    "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
    "where i.id_nota_saida = :id and i.id_empresa = :emp";

// Reads by position, so the indexes must follow the column order of kItensSaida; a column inserted
// in the middle shifts those after it. Column 0 is read by the callers and column 24 by
// regimeDaLinha. `valor_subtotal` is not loaded, so it has to be computed before use.
ItemNota itemSaidaDaLinha(const Result &r, int l)
{
    ItemNota it;
    it.quantidade = r.field(l, 1).asQuantity();
    it.valor_unitario = r.field(l, 2).asCurrency();
    it.valor_desconto = r.field(l, 3).asCurrency();
    it.valor_despesas = r.field(l, 4).asCurrency();
    it.cst = r.field(l, 5).asInt();
    it.csosn = r.field(l, 6).asInt();
    it.cst_pis = r.field(l, 7).asInt();
    it.cst_cofins = r.field(l, 8).asInt();
    it.cfop = r.field(l, 9).asString();
    it.icms_aliq = r.field(l, 10).asCurrency();
    it.icms_aliq_reducao = r.field(l, 11).asCurrency();
    it.valor_base_icms = r.field(l, 12).asCurrency();
    it.valor_icms = r.field(l, 13).asCurrency();
    it.pis_aliq = r.field(l, 14).asCurrency();
    it.cofins_aliq = r.field(l, 15).asCurrency();
    it.valor_base_pis_cofins = r.field(l, 16).asCurrency();
    it.valor_pis = r.field(l, 17).asCurrency();
    it.valor_cofins = r.field(l, 18).asCurrency();
    // A null flag counts as "calculate", so rows without a setting are still recalculated.
    it.efetuar_calculos = r.field(l, 19).isNull() || r.field(l, 19).asBool();
    it.valor_frete = r.field(l, 20).asCurrency();
    it.valor_seguro = r.field(l, 21).asCurrency();
    it.valor_total = r.field(l, 22).asCurrency();
    it.reducao_produto = r.field(l, 23).asCurrency();
    return it;
}

// The query turns a missing regime into 0, which codigoTributacao treats as a CSOSN regime.
int regimeDaLinha(const Result &r, int l) { return r.field(l, 24).asInt(); }

// Stores the calculated columns alone; quantity, price, rates and freight shares are left as they
// are in the row. The short names given to `v` must match the placeholders of the update.
void gravaItemSaida(Connection &c, int id_nota, int id_empresa, int item, const ItemNota &it)
{
    Params p{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("item"), item}};
    auto v = [&p](const char *n, Currency x) { p.append({QString::fromLatin1(n), QVariant::fromValue(x)}); };
    v("red", it.icms_aliq_reducao);
    v("base", it.valor_base_icms);
    v("icms", it.valor_icms);
    v("bpc", it.valor_base_pis_cofins);
    v("pis", it.valor_pis);
    v("cof", it.valor_cofins);
    v("total", it.valor_total);
    c.exec(QStringLiteral("update nota_saida_item set icms_aliq_reducao = :red, valor_base_icms = :base, "
                          "valor_icms = :icms, valor_base_pis_cofins = :bpc, valor_pis = :pis, valor_cofins = :cof, "
                          "valor_total = :total where id_nota_saida = :id and id_empresa = :emp and item = :item"),
           p);
}

// The ICMS of the outgoing items given again, on the operation's values their new shares give.
void recalculaIcmsDasPartes(Connection &c, int id_nota, int id_empresa, const QList<int> &itens)
{
    // Reads the rows again after RateiaFreteSeguro has updated them; on the same connection its
    // uncommitted shares are already visible.
    const Result r = c.exec(QString::fromLatin1(kItensSaida), chave(id_nota, id_empresa));
    for (int l = 0; l < r.rowCount(); ++l) {
        const int item = r.field(l, 0).asInt();
        ItemNota it = itemSaidaDaLinha(r, l);
        // Skips items whose share did not change and those with calculations off, whose stored
        // ICMS must survive a change of freight.
        if (!itens.contains(item) || !it.efetuar_calculos)
            continue;
        const QString codigo = codigoTributacao(it, regimeDaLinha(r, l));
        if (!icmsProprioNaNFe(codigo))
            continue;
        // Uses the stored total rather than computing it again, so a total typed by hand still
        // holds. The base is computed anew, because it contains the freight and insurance shares.
        calculaIcmsSaida(it, codigo, it.valor_total, false);
        gravaItemSaida(c, id_nota, id_empresa, item, it);
    }
}

} // namespace

// Brings one stored outgoing item up to date after its inputs changed. A missing item is ignored.
// The base and total are overwritten even if they had been typed by hand, and the note's header is
// not touched.
void RecalculaItemSaida(Connection &c, int id_nota, int id_empresa, int item)
{
    Params k = chave(id_nota, id_empresa);
    k.append({QStringLiteral("item"), item});
    // The extra condition can be appended because kItensSaida ends inside its where clause.
    const Result r = c.exec(QString::fromLatin1(kItensSaida) + QStringLiteral(" and i.item = :item"), k);
    if (r.isEmpty())
        return;
    ItemNota it = itemSaidaDaLinha(r, 0);
    CalculaItemSaida(it, regimeDaLinha(r, 0), false);
    gravaItemSaida(c, id_nota, id_empresa, item, it);
}

// Clears rates as well as bases and values, so a later calculation gives zero taxes until new
// rates are set. Tax codes, discount and totals stay.
void LimpaTributos(ItemNota &it)
{
    it.icms_aliq = it.valor_base_icms = it.icms_aliq_reducao = it.valor_icms = Currency();
    it.valor_base_pis_cofins = it.pis_aliq = it.valor_pis = it.cofins_aliq = it.valor_cofins = Currency();
}

// The strings are assigned by position, so their order must follow the fields of TabelasNota. The
// returned reference points to a static object and may be kept.
const TabelasNota &tabelasNota(TipoNota tipo)
{
    static const TabelasNota saida{QStringLiteral("nota_saida"), QStringLiteral("nota_saida_item"),
                                   QStringLiteral("nota_saida_doc_referenciado"), QStringLiteral("nota_saida_duplicata"),
                                   QStringLiteral("id_nota_saida")};
    static const TabelasNota entrada{QStringLiteral("nota_entrada"), QStringLiteral("nota_entrada_item"),
                                     QStringLiteral("nota_entrada_doc_referenciado"),
                                     QStringLiteral("nota_entrada_duplicata"), QStringLiteral("id_nota_entrada")};
    return tipo == TipoNota::Saida ? saida : entrada;
}

void RateiaFreteSeguro(Connection &c, TipoNota tipo, int id_nota, int id_empresa, Currency frete, Currency seguro)
{
    const TabelasNota &t = tabelasNota(tipo);
    // Items in another situation than 4 take no part: they receive no share and keep the one they
    // have.
    const QString filtro = QStringLiteral(" where %1 = :id and id_empresa = :emp and id_situacao = 4").arg(t.chave);
    c.transaction([&] {
        // "for update" locks the rows until the transaction ends, so the values cannot change
        // between reading and writing the shares. The fixed order makes a repeated run hand the
        // same share to the same item.
        const Result r = c.exec(QStringLiteral("select item, quantidade, peso_unitario_bruto, %2, valor_frete, "
                                               "valor_seguro from %1")
                                        .arg(t.item, sqlValorProdutosItem())
                                    + filtro + QStringLiteral(" order by item for update"),
                                chave(id_nota, id_empresa));
        if (r.isEmpty())
            return;
        std::vector<Currency> valores, pesos;
        Currency pesoTotal;
        for (int i = 0; i < r.rowCount(); ++i) {
            valores.push_back(r.field(i, 3).asCurrency());
            // Gross weight x quantity in millionths, held as a raw amount: only the proportions count.
            pesos.push_back(Currency::fromRaw(r.field(i, 2).asQuantity().raw() * r.field(i, 1).asQuantity().raw()));
            pesoTotal += pesos.back();
        }
        // Freight goes by weight as soon as one item has one, otherwise by value of goods. A
        // freight of 30.00 on weights 2 and 4 gives 10.00 and 20.00. Insurance goes by value in
        // both cases.
        const std::vector<Currency> fretes = fiscal::rateiaPorValor(pesoTotal > Currency() ? pesos : valores, frete);
        const std::vector<Currency> seguros = fiscal::rateiaPorValor(valores, seguro);
        QList<int> mudaram;
        for (int i = 0; i < r.rowCount(); ++i) {
            const Currency f = fretes[size_t(i)], s = seguros[size_t(i)];
            // Unchanged rows are not written, which also spares their ICMS from being
            // recalculated. Null is tested separately so that a share of zero still replaces it.
            if (f == r.field(i, 4).asCurrency() && s == r.field(i, 5).asCurrency() && !r.field(i, 4).isNull() &&
                !r.field(i, 5).isNull())
                continue;
            const int item = r.field(i, 0).asInt();
            c.exec(QStringLiteral("update %1 set valor_frete = :f, valor_seguro = :s").arg(t.item) + filtro
                       + QStringLiteral(" and item = :item"),
                   Params{{QStringLiteral("f"), QVariant::fromValue(f)}, {QStringLiteral("s"), QVariant::fromValue(s)},
                          {QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), id_empresa},
                          {QStringLiteral("item"), item}});
            mudaram << item;
        }
        // Incoming items compute their ICMS without these shares, so just outgoing ones need it
        // again. Being inside the transaction, shares and ICMS are stored together or not at all.
        if (tipo == TipoNota::Saida && !mudaram.isEmpty())
            recalculaIcmsDasPartes(c, id_nota, id_empresa, mudaram);
    });
}

TotaisNota AtualizaTotalNota(Connection &c, TipoNota tipo, int id_nota, int id_empresa, Currency frete,
                             Currency seguro)
{
    // Must come before the sum, since it can change the ICMS base and value of the items about to
    // be added up.
    RateiaFreteSeguro(c, tipo, id_nota, id_empresa, frete, seguro);
    const TabelasNota &t = tabelasNota(tipo);
    // An aggregate without "group by" returns one row even for a note without items, and coalesce
    // turns its nulls into zeros, so row 0 can be read without a check.
    const Result r = c.exec(
        QStringLiteral("select coalesce(sum(valor_base_icms),0), coalesce(sum(valor_icms),0), "
                       "coalesce(sum(valor_base_icms_sub),0), coalesce(sum(valor_icms_sub),0), "
                       "coalesce(sum(valor_total),0), coalesce(sum(%3),0), "
                       "coalesce(sum(valor_desconto),0), coalesce(sum(valor_despesas),0), coalesce(sum(valor_ipi),0), "
                       "coalesce(sum(valor_pis),0), coalesce(sum(valor_cofins),0) from %1 "
                       "where %2 = :id and id_empresa = :emp")
            .arg(t.item, t.chave, sqlValorProdutosItem()),
        chave(id_nota, id_empresa));
    // Column 4, the sum of the item totals, goes into the note's total. Items of 14.50 with
    // freight 2.00, insurance 1.00, substitution ICMS 3.00 and IPI 0.50 make 21.00. Freight and
    // insurance are the amounts passed in, not the sum of the stored shares.
    TotaisNota n;
    n.valor_base_icms = r.field(0, 0).asCurrency();
    n.valor_icms = r.field(0, 1).asCurrency();
    n.valor_base_icms_sub = r.field(0, 2).asCurrency();
    n.valor_icms_sub = r.field(0, 3).asCurrency();
    n.valor_produtos = r.field(0, 5).asCurrency();
    n.valor_desconto = r.field(0, 6).asCurrency();
    n.valor_despesas = r.field(0, 7).asCurrency();
    n.valor_ipi = r.field(0, 8).asCurrency();
    n.valor_pis = r.field(0, 9).asCurrency();
    n.valor_cofins = r.field(0, 10).asCurrency();
    // The items' totals hold their goods less their discounts plus their other expenses.
    n.valor_total = r.field(0, 4).asCurrency() + frete + seguro + n.valor_icms_sub + n.valor_ipi;
    return n;
}

void ReordenaItensNf(Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa)
{
    const QString tab = tabelaFilha(tipo, tabela);
    const QString k = tabelasNota(tipo).chave;
    c.transaction([&] {
        // Moves the old numbers out of the way so that a new number does not meet a row still
        // holding it. Items 1, 3 and 4 become 10001, 10003 and 10004, then 1, 2 and 3. This holds
        // for notes of up to 10000 rows.
        c.exec(QStringLiteral("update %1 set item = item + 10000 where %2 = :id and id_empresa = :emp").arg(tab, k),
               chave(id_nota, id_empresa));
        const Result r = c.exec(
            QStringLiteral("select item from %1 where %2 = :id and id_empresa = :emp order by item").arg(tab, k),
            chave(id_nota, id_empresa));
        // The rows come sorted by their shifted number, so their relative order is kept while the
        // gaps close.
        for (int i = 0; i < r.rowCount(); ++i)
            c.exec(QStringLiteral("update %1 set item = :novo where %2 = :id and id_empresa = :emp and item = :item")
                       .arg(tab, k),
                   Params{{QStringLiteral("novo"), i + 1}, {QStringLiteral("id"), id_nota},
                          {QStringLiteral("emp"), id_empresa}, {QStringLiteral("item"), r.field(i, 0).asInt()}});
    });
}

void RemoveItemNf(Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa, int item)
{
    const QString tab = tabelaFilha(tipo, tabela);
    // Deletion and renumbering share one transaction, so a failure in the second restores the
    // deleted row. An item that does not exist deletes nothing, and the renumbering still runs.
    c.transaction([&] {
        c.exec(QStringLiteral("delete from %1 where %2 = :id and id_empresa = :emp and item = :item")
                   .arg(tab, tabelasNota(tipo).chave),
               Params{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("item"), item}});
        ReordenaItensNf(c, tipo, tab, id_nota, id_empresa);
    });
}

// Gives 1 for a note without rows and 6 after items 1, 2 and 5, as gaps are not filled. Nothing is
// reserved: the number is taken when the caller inserts the row.
int proximoItem(Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa)
{
    const QString tab = tabelaFilha(tipo, tabela);
    const Result r = c.exec(QStringLiteral("select coalesce(max(item),0) + 1 from %1 where %2 = :id and id_empresa = :emp")
                                .arg(tab, tabelasNota(tipo).chave),
                            chave(id_nota, id_empresa));
    return r.field(0, 0).asInt();
}

// A suggestion for the screen: with 41 stored it gives 42 and changes nothing. The number is taken
// by reservaNumeroNfe, so the final one may differ.
int numeroNfeProposto(Connection &c, int id_empresa)
{
    const Result r = c.exec(QStringLiteral("select coalesce(numero_nfe,0) + 1 from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    return r.isEmpty() ? 1 : r.field(0, 0).asInt();
}

int serieNfe(Connection &c, int id_empresa)
{
    // nullif turns a stored 0 into null, so both an unset and a zero series become 1.
    const Result r = c.exec(QStringLiteral("select coalesce(nullif(serie_nfe,0),1) from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    return r.isEmpty() ? 1 : r.field(0, 0).asInt();
}

int reservaNumeroNfe(Connection &c, int id_empresa, std::optional<int> numeroDigitado)
{
    if (!numeroDigitado) {
        // Increment and read are one statement, and the row lock makes a second caller wait for
        // the first, so two notes do not draw the same number. A company without a row is an error
        // here, whereas numeroNfeProposto answers 1.
        const Result r = c.exec(QStringLiteral("update empresas set numero_nfe = coalesce(numero_nfe,0) + 1 "
                                               "where emp_001 = :emp returning numero_nfe"),
                                Params{{QStringLiteral("emp"), id_empresa}});
        if (r.isEmpty())
            throw core::DbError(QStringLiteral("Empresa não encontrada!"));
        return r.field(0, 0).asInt();
    }
    // The counter moves forward and not back: with 50 stored, a typed 40 leaves 50 and a typed 60
    // makes it 60. The typed number is returned as given, without a check for earlier use.
    c.exec(QStringLiteral("update empresas set numero_nfe = greatest(coalesce(numero_nfe,0), :n) where emp_001 = :emp"),
           Params{{QStringLiteral("n"), *numeroDigitado}, {QStringLiteral("emp"), id_empresa}});
    return *numeroDigitado;
}

// Sums the stored instalments, zero when there are none, so that a caller can compare them with
// the note's total.
Currency somaDuplicatas(Connection &c, TipoNota tipo, int id_nota, int id_empresa)
{
    const TabelasNota &t = tabelasNota(tipo);
    const Result r = c.exec(QStringLiteral("select coalesce(sum(valor),0) from %1 where %2 = :id and id_empresa = :emp")
                                .arg(t.duplicata, t.chave),
                            chave(id_nota, id_empresa));
    return r.field(0, 0).asCurrency();
}

} // namespace invoices
