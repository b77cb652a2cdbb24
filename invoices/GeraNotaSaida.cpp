/*
 * Builds an outgoing invoice from a quote or from closed sales. Both sources are first reduced to
 * one OrigemNota: geraNotaDeOrcamento fills it and passes it straight to gravaNotaGerada, while
 * leVendasParaNota only reads and hands it back to the caller. gravaNotaGerada then inserts
 * header, referenced keys and items, recalculates, compares the result with the source's total
 * and, when they differ, spreads the difference over the items and recalculates once more. The
 * order matters because the recalculation works on the stored rows, so they must be in the
 * database before it runs.
 */
#include "invoices/GeraNotaSaida.h"

#include "invoices/CalculoNota.h"
#include "settings_print/ChavesConfiguracao.h"

namespace invoices {

using core::Connection;
using core::Currency;
using core::Params;
using core::Result;

// The setting is trimmed before the blank test, so one holding only spaces also falls back to the
// default. It is read again on each call, so a changed setting applies to the next invoice.
QString cfopSaidaPadrao()
{
    const QString cfop = settings_print::chaves::EDNFECFOPSAIDAPADRAO.ler().trimmed();
    return cfop.isEmpty() ? QStringLiteral("5102") : cfop;
}

// Works on the magnitude of the difference, so the share comes out the same whether the invoice is
// above or below its source; the caller picks the column by the sign. With a base of 30.00, an
// invoice total of 100.00 and a difference of 1.00 the share is 0.30. With a base of 25.00 and a
// difference of 0.10 it is 2.5 cents, which goes to the even 0.02.
Currency parcelaCorrecao(Currency base, Currency totalNota, Currency diferenca)
{
    // Also keeps the division below from a zero divisor. The caller then finds nothing shared out
    // and puts the whole difference on one item.
    if (totalNota <= Currency())
        return Currency();
    const int64_t d = diferenca.raw() < 0 ? -diferenca.raw() : diferenca.raw();
    // The product of two raw amounts can pass 64 bits, hence the 128-bit operands. Dividing by a
    // further 100 turns raw units into cents within the same single rounding; dividing first and
    // rounding to cents afterwards would round twice.
    const int64_t centavos =
        core::divRound(__int128(base.raw()) * d, __int128(totalNota.raw()) * 100, core::RoundMode::HalfEven);
    return Currency::fromCents(centavos);
}

namespace {

// Wraps the Currency itself in the QVariant, so the amount is bound without passing through a
// floating-point number.
QVariant v(Currency x) { return QVariant::fromValue(x); }

// Recalculates every item, then writes the header totals from them; the new total.
Currency recalculaNota(Connection &c, int id, int emp, int itens, const ProgressoNota &progresso)
{
    // Counts on the items being numbered 1 to itens without gaps, which gravaNotaGerada ensures by
    // storing i + 1.
    for (int i = 1; i <= itens; ++i) {
        RecalculaItemSaida(c, id, emp, i);
        if (progresso)
            progresso(i, itens);
    }
    // Must follow the loop: the totals are taken after each item has its recalculated values.
    const TotaisNota t = AtualizaTotalNota(c, TipoNota::Saida, id, emp, Currency(), Currency());
    c.exec(QStringLiteral("update nota_saida set valor_icms = :icms, valor_base_icms = :bicms, valor_icms_sub = :st, "
                          "valor_base_icms_sub = :bst, valor_ipi = :ipi, valor_despesas = :desp, "
                          "valor_desconto = :desc, valor_pis = :pis, valor_cofins = :cof, valor_icms_retido = 0, "
                          "valor_produtos = :prod, valor_total = :total "
                          "where id_nota_saida = :id and id_empresa = :emp"),
           Params{{QStringLiteral("icms"), v(t.valor_icms)},
                  {QStringLiteral("bicms"), v(t.valor_base_icms)},
                  {QStringLiteral("st"), v(t.valor_icms_sub)},
                  {QStringLiteral("bst"), v(t.valor_base_icms_sub)},
                  {QStringLiteral("ipi"), v(t.valor_ipi)},
                  {QStringLiteral("desp"), v(t.valor_despesas)},
                  {QStringLiteral("desc"), v(t.valor_desconto)},
                  {QStringLiteral("pis"), v(t.valor_pis)},
                  {QStringLiteral("cof"), v(t.valor_cofins)},
                  {QStringLiteral("prod"), v(t.valor_produtos)},
                  {QStringLiteral("total"), v(t.valor_total)},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("emp"), emp}});
    return t.valor_total;
}

} // namespace

// The callback sees up to three passes over the items: the insertion, the first recalculation and,
// when a correction is needed, the second one. An empty callback is allowed and is tested before
// each use.
NotaGerada gravaNotaGerada(Connection &c, const OrigemNota &o, const ProgressoNota &progresso)
{
    NotaGerada g;
    c.transaction([&] {
        g.numero = reservaNumeroNfe(c, o.id_empresa, std::nullopt);
        const int serie = serieNfe(c, o.id_empresa);
        // The amounts start at zero because recalculaNota fills them once the items exist.
        // Departure date and quote id are stored as null when the source has none.
        g.id_nota_saida =
            c.exec(QStringLiteral(
                       "insert into nota_saida (id_empresa, id_cliente, id_usuario, numero, modelo_especie, data_emissao, "
                       "cfop, serie, data_saida, id_orcamento, valor_icms, valor_base_icms, valor_icms_sub, "
                       "valor_base_icms_sub, valor_frete, valor_seguro, valor_ipi, valor_despesas, valor_desconto, "
                       "valor_total, valor_produtos, valor_icms_retido, valor_pis, valor_cofins, finalidade, "
                       "tipo_pagamento, transp_peso_liquido, transp_peso_bruto, transp_modalidade) values "
                       "(:emp, :cli, :usu, :num, 6, current_date, :cfop, :serie, :saida, :orc, 0, 0, 0, 0, 0, 0, 0, 0, "
                       "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) returning id_nota_saida"),
                   Params{{QStringLiteral("emp"), o.id_empresa},
                          {QStringLiteral("cli"), o.id_cliente},
                          {QStringLiteral("usu"), o.id_usuario},
                          {QStringLiteral("num"), g.numero},
                          {QStringLiteral("cfop"), o.cfop},
                          {QStringLiteral("serie"), serie},
                          {QStringLiteral("saida"), o.data_saida ? QVariant(o.data_saida->date()) : QVariant()},
                          {QStringLiteral("orc"), o.id_orcamento ? QVariant(*o.id_orcamento) : QVariant()}})
                .field(0, 0)
                .asInt();
        const Params chave{{QStringLiteral("id"), g.id_nota_saida}, {QStringLiteral("emp"), o.id_empresa}};

        // The next item number is asked for inside the loop, after the previous key's row is in,
        // so that several keys get successive numbers.
        for (const QString &nfce : o.chavesReferenciadas)
            c.exec(QStringLiteral("insert into nota_saida_doc_referenciado (id_nota_saida, id_empresa, item, tipo_doc, "
                                  "chave_nfe, id_situacao) values (:id, :emp, :item, 'NFE', :chave, 4)"),
                   chave + Params{{QStringLiteral("item"), proximoItem(c, TipoNota::Saida,
                                                                       QStringLiteral("nota_saida_doc_referenciado"),
                                                                       g.id_nota_saida, o.id_empresa)},
                                  {QStringLiteral("chave"), nfce}});

        const int n = int(o.itens.size());
        for (int i = 0; i < n; ++i) {
            const ItemOrigemNota &it = o.itens[i];
            // The row is built by selecting from the product's register, so an unknown product
            // inserts nothing instead of failing. The left join keeps a product whose unit is not
            // registered, leaving the unit null. The CFOP is the invoice's when fixed; otherwise
            // the product's own, and the invoice's again when that is null or blank.
            const Result r = c.exec(
                QStringLiteral(
                    "insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, cfop, quantidade, "
                    "valor_unitario, valor_desconto, valor_despesas, ncm, unidade, csosn, pis_aliq, cofins_aliq, "
                    "cst_pis, cst_cofins, cest, id_situacao, efetuar_calculos, b_icms_retido) "
                    "select :id, :emp, :item, m.mat_001, coalesce(m.cst_consumidor, 0), "
                    "case when :fixo then :cfop else coalesce(nullif(trim(m.cfop_consumidor), ''), :cfop) end, "
                    ":qtd, :unit, :desc, :desp, m.ncm, u.uni_003, coalesce(m.cso_codigo, 0), coalesce(m.pis, 0), "
                    "coalesce(m.cofins, 0), coalesce(m.pis_codigo_saida, 0), coalesce(m.cof_codigo_saida, 0), m.cest, "
                    "4, :calc, false from materiais m "
                    "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                    "where m.mat_001 = :mat and m.emp_001 = :emp"),
                chave + Params{{QStringLiteral("item"), i + 1},
                               {QStringLiteral("fixo"), o.cfopFixoNosItens},
                               {QStringLiteral("cfop"), o.cfop},
                               {QStringLiteral("qtd"), QVariant::fromValue(it.quantidade)},
                               {QStringLiteral("unit"), v(it.valor_unitario)},
                               {QStringLiteral("desc"), v(it.valor_desconto)},
                               {QStringLiteral("desp"), v(it.valor_despesas)},
                               {QStringLiteral("calc"), o.efetuar_calculos},
                               {QStringLiteral("mat"), it.id_material}});
            // This is where a product unknown to the company is detected. Throwing from inside the
            // transaction keeps a partly filled invoice from being committed.
            if (r.rowsAffected() != 1)
                throw core::DbError(QStringLiteral("Produto %1 não encontrado!").arg(it.id_material));
            if (progresso)
                progresso(i + 1, n);
        }

        const Currency total = recalculaNota(c, g.id_nota_saida, o.id_empresa, n, progresso);
        // Positive when the invoice came out above its source, which calls for a discount;
        // negative when below, which calls for other expenses. For 101.00 against 100.00 it is
        // 1.00 and becomes discounts.
        const Currency diferenca = total - o.totalOrigem;
        if (diferenca != Currency()) {
            const Result itens = c.exec(QStringLiteral("select item, valor_unitario, quantidade from nota_saida_item "
                                                       "where id_nota_saida = :id and id_empresa = :emp order by item"),
                                        chave);
            // Each item's share of the difference, rounded once; the cents the rounding leaves go to the item of the
            // largest share (the first of them), so that the invoice comes to the source's total.
            QVector<Currency> parcelas;
            Currency rateado, maiorBase;
            int maior = 0;
            for (int i = 0; i < itens.rowCount(); ++i) {
                const Currency base = itens.field(i, 2).asQuantity() * itens.field(i, 1).asCurrency();
                parcelas << parcelaCorrecao(base, total, diferenca);
                rateado += parcelas.last();
                // The strict comparison keeps the first item when bases tie. The largest base also
                // has the largest share, where a leftover cent weighs least.
                if (i == 0 || base > maiorBase) {
                    maior = i;
                    maiorBase = base;
                }
            }
            const bool abaixo = diferenca < Currency();
            // Three equal items of 10.00 with a difference of 0.10 get 0.03 each, 0.09 in all; the
            // missing 0.01 goes to the first, which ends with 0.04. The leftover may also be
            // negative, when the shares were rounded up.
            if (!parcelas.isEmpty())
                parcelas[maior] += (abaixo ? Currency() - diferenca : diferenca).round2(core::RoundMode::HalfEven) - rateado;
            for (int i = 0; i < itens.rowCount(); ++i)
                c.exec(QStringLiteral("update nota_saida_item set valor_desconto = :desc, valor_despesas = :desp "
                                      "where id_nota_saida = :id and id_empresa = :emp and item = :item"),
                       chave + Params{{QStringLiteral("desc"), v(abaixo ? Currency() : parcelas[i])},
                                      {QStringLiteral("desp"), v(abaixo ? parcelas[i] : Currency())},
                                      {QStringLiteral("item"), itens.field(i, 0).asInt()}});
            // The first totals were computed before the correction, so items and header have to be
            // calculated again from the new discounts and expenses.
            recalculaNota(c, g.id_nota_saida, o.id_empresa, n, progresso);
        }
        if (progresso)
            progresso(0, 0);
    });
    return g;
}

// Three outcomes: nota filled when the invoice was made, notaExistente filled when one was already
// there, and both left at their defaults when the quote does not exist or has no items.
// gravaNotaGerada runs inside this transaction, so the quote stays locked until the invoice is
// written.
ResultadoOrcamento geraNotaDeOrcamento(Connection &c, int id_orcamento, int id_empresa, int id_usuario)
{
    ResultadoOrcamento res;
    c.transaction([&] {
        const Params k{{QStringLiteral("orc"), id_orcamento}, {QStringLiteral("emp"), id_empresa}};
        // The quote's row lock keeps two terminals from invoicing it at once.
        const Result orc = c.exec(QStringLiteral("select id_cliente, valor_total from orcamento "
                                                 "where id_orcamento = :orc and id_empresa = :emp for update"),
                                  k);
        if (orc.isEmpty())
            return;
        // Has to come after the row lock. A second terminal waits at the lock and then finds the
        // invoice the first one made; checked before it, both could find none.
        const Result existente = c.exec(QStringLiteral("select numero from nota_saida where id_orcamento = :orc "
                                                       "and id_empresa = :emp order by id_nota_saida limit 1"),
                                        k);
        const Result itens = c.exec(QStringLiteral("select id_material, quantidade, valor_unitario, valor_desconto, "
                                                   "valor_acrescimo from orcamento_item where id_orcamento = :orc "
                                                   "and id_empresa = :emp order by item"),
                                    k);
        // Tested before the existing invoice, so a quote without items gives the empty result even
        // if an invoice was made from it.
        if (itens.isEmpty())
            return;
        if (!existente.isEmpty()) {
            res.notaExistente = existente.field(0, 0).asInt();
            return;
        }
        OrigemNota o;
        o.id_empresa = id_empresa;
        o.id_cliente = orc.field(0, 0).asInt();
        o.id_usuario = id_usuario;
        o.cfop = cfopSaidaPadrao();
        o.id_orcamento = id_orcamento;
        o.totalOrigem = orc.field(0, 1).asCurrency();
        for (int i = 0; i < itens.rowCount(); ++i)
            o.itens.append({itens.field(i, 0).asInt(), itens.field(i, 1).asQuantity(), itens.field(i, 2).asCurrency(),
                            itens.field(i, 3).asCurrency(), itens.field(i, 4).asCurrency()});
        res.nota = gravaNotaGerada(c, o);
    });
    return res;
}

// Takes no lock and writes nothing. An empty id list becomes the array {} and matches no sale,
// which gives an origin without items and with a zero total.
VendasParaNota leVendasParaNota(Connection &c, const QList<int> &vendas, int id_empresa)
{
    VendasParaNota r;
    OrigemNota &o = r.origem;
    o.id_empresa = id_empresa;
    o.efetuar_calculos = false;
    QStringList numeros;
    for (int id : vendas)
        numeros << QString::number(id);
    // Builds a PostgreSQL array literal, such as {3,7} for sales 3 and 7, so one bound parameter
    // carries any number of ids.
    const QString lista = QLatin1Char('{') + numeros.join(QLatin1Char(',')) + QLatin1Char('}');
    const Params k{{QStringLiteral("ids"), lista}, {QStringLiteral("emp"), id_empresa}};
    const Result vs = c.exec(QStringLiteral("select ven_001, ven_004, cli_001, usu_001_1, ven_009, ven_038, "
                                            "coalesce(nfce_contingencia, false), coalesce(nfce_contingencia_enviada, false) "
                                            "from venda where emp_001 = :emp and ven_001 = any(cast(:ids as integer[])) "
                                            "order by ven_001"),
                             k);
    bool comChave = false;
    for (int i = 0; i < vs.rowCount(); ++i) {
        o.totalOrigem += vs.field(i, 4).asCurrency();
        // User and departure date are overwritten on each pass, so those of the highest sale id
        // stay. The customer below works the other way: the first sale that has one decides.
        o.id_usuario = vs.field(i, 3).asInt();
        o.data_saida = vs.field(i, 1).asDateTime();
        const QString chave = vs.field(i, 5).asString().trimmed();
        const bool contingencia = vs.field(i, 6).asBool(), enviada = vs.field(i, 7).asBool();
        // A sale without a key lands in neither list, and one issued in contingency is referenced
        // only once sent.
        if (!chave.isEmpty()) {
            if (!contingencia || enviada) {
                comChave = true;
                o.chavesReferenciadas << chave;
            } else {
                r.vendasEmContingencia << vs.field(i, 0).asInt();
            }
        }
        if (o.id_cliente == 0 && vs.field(i, 2).asInt() != 0)
            o.id_cliente = vs.field(i, 2).asInt();
    }
    // A single referenced key is enough to change the CFOP of the whole invoice and to impose it
    // on the items, including those from sales without a key.
    o.cfop = comChave ? QStringLiteral("5929") : cfopSaidaPadrao();
    o.cfopFixoNosItens = comChave;
    // Only active items: an item cancelled in its sale is not invoiced.
    const Result its = c.exec(QStringLiteral("select mat_001, ite_002, ite_003, coalesce(desconto, 0), "
                                             "coalesce(acrescimo, 0) from vendaitem where emp_001 = :emp and "
                                             "ven_001 = any(cast(:ids as integer[])) and sit_001 = 4 "
                                             "order by ite_001, ven_001"),
                              k);
    for (int i = 0; i < its.rowCount(); ++i)
        o.itens.append({its.field(i, 0).asInt(), its.field(i, 1).asQuantity(), its.field(i, 2).asCurrency(),
                        its.field(i, 3).asCurrency(), its.field(i, 4).asCurrency()});
    return r;
}

} // namespace invoices
