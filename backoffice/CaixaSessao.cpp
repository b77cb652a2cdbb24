/*
 * Keeps the cash register sessions: opens, closes and reopens them, and turns their rows into
 * figures and receipt texts. The functions whose names start with sql only build statements with
 * named parameters; those that take a Connection run them. A row of the session list becomes a
 * ResumoCaixa through resumoDaLinha, and that record feeds the short text directly and the
 * detailed one through CarregaDetalhado, which adds products, payments, movements and
 * cancellations. Several readers take columns by position, so a select list and its reader have to
 * change together. The one state kept between calls is the replaceable print function.
 */
#include "backoffice/CaixaSessao.h"

#include "backoffice/RelatorioVendas.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QMap>

namespace backoffice {

using namespace core;

namespace {

const QString kFim = QStringLiteral("\r\n");
// The dashed rule has the 42 columns of the paper that the fixed layouts below are drawn for; the
// widths in one of their lines must not add up to more.
const QString kTraco = QString(42, QLatin1Char('-'));

// Three shorthands for AcertaTexto, differing in the alignment code; n is the width in columns of
// the field.
QString E(const QString &t, int n) { return AcertaTexto(t, QStringLiteral("E"), n); }
QString D(const QString &t, int n) { return AcertaTexto(t, QStringLiteral("D"), n); }
QString C(const QString &t, int n) { return AcertaTexto(t, QStringLiteral("C"), n); }
QString rs(Currency v) { return QStringLiteral("R$ ") + valor2(v); }

// A percentage of a total with two decimals; 0 when the total is zero.
Currency percentual(Currency parte, Currency total)
{
    // The multiplication comes before the division so that the quotient keeps its decimals: 25.00
    // of 200.00 is 2500 / 200 = 12.50. The test for zero avoids dividing by it in a session
    // without sales.
    return total.isZero() ? Currency() : parte.mul(Currency::fromInt(100)).div(total).round2();
}

// An invalid date gives an empty text, so the receipt line keeps its label and shows nothing after
// it.
QString dataHora(const QDateTime &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString(); }

} // namespace

QString valor2(Currency v) { return v.toBr(2, false); }

namespace {
// The function lives in a local static, created at the first call, and is returned by reference so
// that the setter and the printing work on the same object.
std::function<bool(const QString &)> &impressaoCaixa()
{
    static std::function<bool(const QString &)> f;
    return f;
}
} // namespace

// An installed function takes the place of the printer completely and its result is what the
// caller gets; otherwise the text goes out with the CAIXA layout.
bool ImprimeTextoCaixa(const QString &texto)
{
    if (impressaoCaixa())
        return impressaoCaixa()(texto);
    return settings_print::ImprimirTextoPOS(QStringLiteral("CAIXA"), texto);
}

// Passing an empty function brings the printer back, because ImprimeTextoCaixa tests whether it
// holds a target.
void setImpressaoTextoCaixa(std::function<bool(const QString &texto)> impressao)
{
    impressaoCaixa() = std::move(impressao);
}

// The position in this list is the number that periodoPorHora returns, so the two have to keep the
// same order.
QStringList nomesPeriodos()
{
    return {QStringLiteral("Manhã"), QStringLiteral("Tarde"), QStringLiteral("Noite")};
}

// Both limits belong to their period: 6 to 11 gives 0, 12 to 18 gives 1, and the rest gives 2. So
// 11 is morning, 12 and 18 are afternoon, and 19 to 23 as well as 0 to 5 are night.
int periodoPorHora(int hora)
{
    if (hora >= 6 && hora <= 11)
        return 0;
    if (hora >= 12 && hora <= 18)
        return 1;
    return 2;
}

// The column goes into the statement as text, so it has to be an expression written in the code,
// not something typed by a user. A null or unknown letter falls to 'Outro'.
QString sqlTipoVenda(const QString &coluna)
{
    return QStringLiteral("(case %1 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
                          "when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end)")
        .arg(coluna);
}

// Both arguments are pasted in as SQL text, which lets them be parameter names or columns of an
// outer query. One sale can have several entries in a session, hence the distinct; entries without
// a sale, such as supplies and withdrawals, are left out.
QString vendasDaSessao(const QString &caixa, const QString &empresa)
{
    return QStringLiteral("select distinct cs.id_venda from caixaitem cs where cs.id_caixa = %1 and cs.id_empresa = %2 "
                          "and cs.id_venda is not null")
        .arg(caixa, empresa);
}

// The closings that stand are those in status 1. A sale appears once for each of its standing
// closings in the session, so fechadasNaSessao puts a distinct around this before counting or
// summing.
QString vendasFechadasNaSessao(const QString &caixa, const QString &empresa)
{
    return QStringLiteral("select ev.ven_001 from encerravenda ev where ev.id_caixa = %1 and ev.emp_001 = %2 and ev.sit_001 = 1")
        .arg(caixa, empresa);
}

// The names have to match the :id_caixa and :emp written in the statements of a single session.
// The session list uses other parameters.
Params parametrosSessao(int id_caixa, int emp)
{
    return {{QStringLiteral("id_caixa"), id_caixa}, {QStringLiteral("emp"), emp}};
}

// Builds the session list from :id_empresa, :data1 and :data2. The start is included and the end
// is not, so the whole of 10 March goes from 10 March 00:00 to 11 March 00:00. Each figure is
// summed in its own part by session and joined at the end, because joining entries, closings and
// sales directly would multiply the amounts.
QString sqlListaCaixas()
{
    // The signed value is put right after the word sum, so valorComSinal has to give an expression
    // in its own parentheses. The filter lets one pass over the rows fill a column for each sale
    // type.
    auto porTipo = [](const char *tipo) {
        return QStringLiteral("coalesce(sum%1 filter (where v.ven_024 = '%2'), 0)").arg(valorComSinal(), QLatin1String(tipo));
    };
    // Distinct, because a sale with several standing closings in the session is still one sale.
    auto contaTipo = [](const char *tipo) {
        return QStringLiteral("count(distinct ev.ven_001) filter (where v.ven_024 = '%1')").arg(QLatin1String(tipo));
    };
    // The entry's direction and class together choose the column: E with S is a supply, S with R a
    // withdrawal, E with C another credit, S with D another debit, S with E a reversal. The
    // amounts are summed as stored, without a sign.
    auto movimento = [](const char *tipo, const char *classe) {
        return QStringLiteral("coalesce(sum(ci.valor) filter (where ci.tipo_movimento = '%1' and ci.classificacao = '%2'), 0)")
            .arg(QLatin1String(tipo), QLatin1String(classe));
    };
    // What the sales brought in by the forms the condition picks: every entry tied to a sale, money in less
    // money out (an advance payment and its reversal, a card payment and the change it gave in cash).
    auto pagamento = [](const QString &condicao) {
        // For a sale of 40.00 paid with 50.00 on the card and 10.00 given back in cash, the card
        // column gets 50.00 and the cash column -10.00, which together make the 40.00 of the sale.
        return QStringLiteral("coalesce(sum%1 filter (where ci.id_venda is not null and %2), 0)").arg(valorComSinal(), condicao);
    };
    // A session without rows in a part shows zero there.
    auto zero = [](const QString &parte, const QStringList &colunas) {
        // The parts are left joined, so a session without a row in one of them has nulls there;
        // each column is wrapped in a coalesce and keeps its own name.
        QStringList l;
        for (const QString &c : colunas)
            l << QStringLiteral("coalesce(%1.%2, 0) as %2").arg(parte, c);
        return l.join(QStringLiteral(", "));
    };
    // These names are used three times: as aliases in the parts, in the final select, and as the
    // names resumoDaLinha reads. Renaming one means changing all three.
    const QStringList colunasT = {QStringLiteral("total_mesa"), QStringLiteral("total_delivery"), QStringLiteral("total_balcao"),
                                  QStringLiteral("total_comanda"), QStringLiteral("total_pdv")};
    const QStringList colunasQ = {QStringLiteral("qtde_vendas_mesa"), QStringLiteral("qtde_vendas_delivery"),
                                  QStringLiteral("qtde_vendas_balcao"), QStringLiteral("qtde_vendas_comanda"),
                                  QStringLiteral("qtde_vendas_pdv")};
    // The service amount is the sale's surcharge without the cover charge it contains. With
    // ven_008 at 30.00 and covers of 8.00 and 4.00, acrescimo_venda gets 18.00 and valor_couvert
    // 12.00, so the two can be added without counting the cover twice.
    const QStringList colunasS = {QStringLiteral("total_desconto_item"), QStringLiteral("total_desconto_venda"),
                                  QStringLiteral("nro_pessoas"),         QStringLiteral("nro_couvert_f"),
                                  QStringLiteral("nro_couvert_m"),       QStringLiteral("acrescimo_venda"),
                                  QStringLiteral("valor_couvert")};
    const QStringList colunasM = {QStringLiteral("total_suprimento"), QStringLiteral("total_retirada"),
                                  QStringLiteral("total_outros_creditos"), QStringLiteral("total_outros_debitos"),
                                  QStringLiteral("total_estorno")};
    // The sessions of the period and their entries are read once; the closings, closing items and sales the
    // entries point at, and the sales of the sessions' closings, as ranges of neighbouring keys joined by hash.
    const QString partes =
        QStringLiteral("with cx as materialized (select c.id_caixa, c.id_empresa from caixa c where c.id_empresa = :id_empresa "
                       "and c.data_abertura >= :data1 and c.data_abertura < :data2), "
                       "ci as materialized (select ci.id_caixa, ci.tipo_movimento, ci.classificacao, ci.valor, ci.id_venda, "
                       "ci.id_encerravenda, ci.item_encerravenda, ci.id_formapgto from caixaitem ci "
                       "join cx on cx.id_caixa = ci.id_caixa and cx.id_empresa = ci.id_empresa), "
                       "rc as materialized (select * from ci where ") +
        condicaoRecebimentoVenda() + QStringLiteral("), ") +
        ctesDosRecebimentos(QStringLiteral("r"), QStringLiteral("id_empresa"), QStringLiteral("ven_001, ven_024")) +
        // The closings that stand, made in the sessions.
        QStringLiteral(", fe as materialized (select ev.id_caixa, ev.ven_001 from encerravenda ev "
                       "join cx on cx.id_caixa = ev.id_caixa and cx.id_empresa = ev.emp_001 where ev.sit_001 = 1), ") +
        cteVizinhos(QStringLiteral("fv"),
                    QStringLiteral("ven_001, ven_024, sit_001, ven_007, ven_008, nro_pessoas, nro_couvert_f, nro_couvert_m, "
                                   "valor_couvert_f, valor_couvert_m"),
                    QStringLiteral("venda"), QStringLiteral("emp_001 = :id_empresa and sit_001 <> 2"), QStringLiteral("ven_001"),
                    QStringLiteral("fe"), QStringLiteral("ven_001")) +
        // The totals are the money the session received for sales whose closing stands (status 1), an advance
        // payment in the session that received it.
        QStringLiteral(", t as (select ci.id_caixa, ") +
        porTipo("M") + QStringLiteral(" as total_mesa, ") + porTipo("D") + QStringLiteral(" as total_delivery, ") + porTipo("B") +
        QStringLiteral(" as total_balcao, ") + porTipo("C") + QStringLiteral(" as total_comanda, ") + porTipo("P") +
        QStringLiteral(" as total_pdv from rc ci join rev ev on ev.enc_001 = ci.id_encerravenda "
                       "join rei ei on ei.enc_001 = ci.id_encerravenda and ei.ite_001 = ci.item_encerravenda "
                       "join rv v on v.ven_001 = ci.id_venda group by ci.id_caixa), "
                       // Each such sale counted once, in the session its closing was made in.
                       "q as (select ev.id_caixa, ") +
        contaTipo("M") + QStringLiteral(" as qtde_vendas_mesa, ") + contaTipo("D") + QStringLiteral(" as qtde_vendas_delivery, ") +
        contaTipo("B") + QStringLiteral(" as qtde_vendas_balcao, ") + contaTipo("C") + QStringLiteral(" as qtde_vendas_comanda, ") +
        contaTipo("P") +
        QStringLiteral(" as qtde_vendas_pdv from fe ev join fv v on v.ven_001 = ev.ven_001 group by ev.id_caixa), "
                       "s as (select x.id_caixa, coalesce(sum((select sum(coalesce(vi.desconto, 0)) from vendaitem vi "
                       "where vi.ven_001 = v.ven_001 and vi.emp_001 = :id_empresa)), 0) as total_desconto_item, "
                       "coalesce(sum(v.ven_007), 0) as total_desconto_venda, coalesce(sum(v.nro_pessoas), 0) as nro_pessoas, "
                       "coalesce(sum(v.nro_couvert_f), 0) as nro_couvert_f, coalesce(sum(v.nro_couvert_m), 0) as nro_couvert_m, "
                       "coalesce(sum(coalesce(v.ven_008, 0) - coalesce(v.valor_couvert_f, 0) - coalesce(v.valor_couvert_m, 0)), 0) "
                       "as acrescimo_venda, "
                       "coalesce(sum(coalesce(v.valor_couvert_f, 0) + coalesce(v.valor_couvert_m, 0)), 0) as valor_couvert "
                       "from (select distinct id_caixa, ven_001 from fe) x join fv v on v.ven_001 = x.ven_001 "
                       "where v.sit_001 = 1 group by x.id_caixa), "
                       "m as (select ci.id_caixa, ") +
        movimento("E", "S") + QStringLiteral(" as total_suprimento, ") + movimento("S", "R") + QStringLiteral(" as total_retirada, ") +
        movimento("E", "C") + QStringLiteral(" as total_outros_creditos, ") + movimento("S", "D") +
        QStringLiteral(" as total_outros_debitos, ") + movimento("S", "E") +
        QStringLiteral(" as total_estorno from ci group by ci.id_caixa), "
                       "p as (select ci.id_caixa, ") +
        pagamento(QStringLiteral("f.sfi_codigo = 1 and not f.b_fiado")) + QStringLiteral(" as total_pagamento_dinheiro, ") +
        pagamento(QStringLiteral("f.sfi_codigo = 2 and not f.b_fiado")) + QStringLiteral(" as total_pagamento_cheque, ") +
        pagamento(QStringLiteral("f.sfi_codigo = 3 and not f.b_fiado")) + QStringLiteral(" as total_pagamento_credito, ") +
        pagamento(QStringLiteral("f.sfi_codigo = 4 and not f.b_fiado")) + QStringLiteral(" as total_pagamento_debito, ") +
        pagamento(QStringLiteral("f.sfi_codigo not in (1, 2, 3, 4) and not f.b_fiado")) +
        QStringLiteral(" as total_pagamento_outra, ") + pagamento(QStringLiteral("f.b_fiado")) +
        QStringLiteral(" as total_pagamento_fiado from ci join formapgto f on f.for_001 = ci.id_formapgto "
                       "and f.emp_001 = :id_empresa group by ci.id_caixa) ");
    // The inner select gives one row per session. Declared amounts that are null count as zero,
    // and the cash column starts from the opening amount, so an idle session opened with 100.00
    // shows 100.00. It is wrapped in an outer select because an alias cannot be used beside its
    // own definition: 480.00 declared against a balance of 500.00 gives a diferenca of -20.00.
    const QString interno =
        QStringLiteral("select c.id_empresa, c.id_caixa, c.data_abertura, c.data_fechamento, c.hora_abertura, c.hora_fechamento, "
                       "c.valor_inicial, coalesce(c.valor_informado_dinheiro, 0) as valor_informado_dinheiro, "
                       "coalesce(c.valor_informado_cartao, 0) as valor_informado_cartao, "
                       "coalesce(c.valor_informado_cheque, 0) as valor_informado_cheque, "
                       "coalesce(c.valor_informado_outros, 0) as valor_informado_outros, c.terminal, c.id_situacao, "
                       "coalesce(c.valor_informado_dinheiro, 0) + coalesce(c.valor_informado_cartao, 0) + "
                       "coalesce(c.valor_informado_cheque, 0) + coalesce(c.valor_informado_outros, 0) as total_informado, ") +
        zero(QStringLiteral("t"), colunasT) + QStringLiteral(", ") + zero(QStringLiteral("q"), colunasQ) + QStringLiteral(", ") +
        zero(QStringLiteral("s"), colunasS) +
        QStringLiteral(", coalesce(s.total_desconto_item, 0) + coalesce(s.total_desconto_venda, 0) as total_descontos, ") +
        zero(QStringLiteral("m"), colunasM) +
        QStringLiteral(", coalesce(p.total_pagamento_dinheiro, 0) + c.valor_inicial as total_pagamento_dinheiro, ") +
        zero(QStringLiteral("p"), {QStringLiteral("total_pagamento_cheque"), QStringLiteral("total_pagamento_credito"),
                                   QStringLiteral("total_pagamento_debito"), QStringLiteral("total_pagamento_outra"),
                                   QStringLiteral("total_pagamento_fiado")}) +
        QStringLiteral(", fn_saldo_caixa(c.id_caixa, c.id_empresa) as saldo, uo.usu_002 as nome_usuario, "
                       "uf.usu_002 as nome_usuario_fechamento, fn_situacoes(c.id_situacao) as desc_status, "
                       "left(coalesce(c.observacao, ''), 200) as observacao "
                       "from cx join caixa c on c.id_caixa = cx.id_caixa and c.id_empresa = cx.id_empresa "
                       "left join usuarios uo on uo.usu_001 = c.id_usuario "
                       "left join usuarios uf on uf.usu_001 = c.id_usuario_fechamento "
                       "left join t on t.id_caixa = c.id_caixa left join q on q.id_caixa = c.id_caixa "
                       "left join s on s.id_caixa = c.id_caixa left join m on m.id_caixa = c.id_caixa "
                       "left join p on p.id_caixa = c.id_caixa");
    // The difference is shown as the declared total less the balance.
    return partes + QStringLiteral("select x.*, x.total_informado - x.saldo as diferenca from (") + interno +
           QStringLiteral(") x order by x.data_abertura");
}

namespace {
// The session's entries (`ci`: :id_caixa, :emp) and the sales they point at that are not cancelled (`v`, with
// `colunasVenda`), read once each: the sales as one range of neighbouring keys.
QString entradasESuasVendas(const QString &colunasVenda)
{
    // Opens a with clause and ends in a space, so the caller goes straight on with its select.
    // `ci` still holds the entries without a sale and those of cancelled sales; it is the join
    // with `v` that drops them. The columns asked for have to include ven_001, which the callers
    // join on.
    return QStringLiteral("with ci as materialized (select ci.tipo_movimento, ci.classificacao, ci.valor, ci.id_formapgto, "
                          "ci.id_venda from caixaitem ci where ci.id_caixa = :id_caixa and ci.id_empresa = :emp), ") +
           cteVizinhos(QStringLiteral("v"), colunasVenda, QStringLiteral("venda"), QStringLiteral("emp_001 = :emp and sit_001 <> 2"),
                       QStringLiteral("ven_001"), QStringLiteral("ci"), QStringLiteral("id_venda")) +
           QLatin1Char(' ');
}
} // namespace

// Gives one row for each combination of payment form, direction and sale type, with the entries of
// type E before those of type S and the forms in order of name within each. The form is left
// joined, so an entry whose form is not found stays in the total under an empty name.
QString sqlTotalizadorFormaPag()
{
    // Money out tied to a sale (an advance payment's reversal, change given in cash) counts negative, so the
    // rows add up to what the sales left in the drawer.
    return entradasESuasVendas(QStringLiteral("ven_001, ven_024")) +
           QStringLiteral("select coalesce(f.for_002, '') as desc_forma, ci.tipo_movimento, ") + sqlTipoVenda(QStringLiteral("v.ven_024")) +
           QStringLiteral(" as tipo_venda, sum") + valorComSinal() +
           QStringLiteral(" as total_forma from ci join v on v.ven_001 = ci.id_venda "
                          "left join formapgto f on f.for_001 = ci.id_formapgto and f.emp_001 = :emp "
                          "group by 1, 2, 3 order by 2, 1, 3");
}

namespace {
// The sales whose standing closing was made in the session (:id_caixa, :emp), each once (`fe`), opening a
// with clause.
QString fechadasNaSessao()
{
    // The text ends in a comma, so the caller has to add at least one more part to the with clause
    // before its select.
    return QStringLiteral("with fe as materialized (select distinct x.ven_001 from (") + vendasFechadasNaSessao() +
           QStringLiteral(") x), ");
}
} // namespace

// The rows come ordered by category, then by falling quantity, then by name; the category totals
// of the detailed text depend on the first of these. The cost is mat_012 plus mat_006: 3 units
// sold for 30.00 at a cost of 4.00 + 1.00 leave 30.00 - 15.00 = 15.00 of profit. Sales or items
// that are cancelled do not count.
QString sqlProdutosVendidos()
{
    // The session's items summed per product, then each product read once by its key (not once per item sold,
    // nor the whole catalogue); the profit is the amount less the quantity at the product's cost (the quantity
    // is never null).
    // The sales and their items are read as ranges of neighbouring keys.
    return fechadasNaSessao() +
           cteVizinhos(QStringLiteral("fv"), QStringLiteral("ven_001"), QStringLiteral("venda"),
                       QStringLiteral("emp_001 = :emp and sit_001 = 1"), QStringLiteral("ven_001"), QStringLiteral("fe"),
                       QStringLiteral("ven_001")) +
           QStringLiteral(", ") +
           cteVizinhos(QStringLiteral("fi"), QStringLiteral("ven_001, emp_001, mat_001, ite_002, ite_005"), QStringLiteral("vendaitem"),
                       QStringLiteral("emp_001 = :emp and sit_001 not in (0, 1, 2, 3)"), QStringLiteral("ven_001"),
                       QStringLiteral("fe"), QStringLiteral("ven_001")) +
           QStringLiteral(" select m.mat_004 as codigo, m.mat_003 as desc_produto, coalesce(cat.cat_002, '') as desc_categoria, "
                          "vi.qtde_total_item, vi.valor_total_item, "
                          "vi.valor_lucro - (coalesce(m.mat_012, 0) + coalesce(m.mat_006, 0)) * vi.qtde_total_item as lucro "
                          "from (select vi.mat_001, vi.emp_001, sum(vi.ite_002) as qtde_total_item, "
                          "sum(vi.ite_005) as valor_total_item, sum(coalesce(vi.ite_005, 0)) as valor_lucro "
                          "from fi vi join fe on fe.ven_001 = vi.ven_001 join fv v on v.ven_001 = vi.ven_001 "
                          "group by vi.mat_001, vi.emp_001) vi "
                          "cross join lateral (select m.mat_004, m.mat_003, m.cat_001, m.emp_001, m.mat_012, m.mat_006 "
                          "from materiais m where m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 limit 1) m "
                          "left join categoria cat on cat.cat_001 = m.cat_001 and cat.emp_001 = m.emp_001 "
                          "order by 3, 4 desc, 2");
}

// The one flag chooses both the direction and the classes, so supplies and other credits come in
// one list, withdrawals and other debits in the other. AbreCaixa writes its opening entry without
// a class, and sale reversals have class E, so neither is selected by these conditions. The order
// is that of entry.
QString sqlMovimentosCaixa(bool entradas)
{
    return QStringLiteral("select ci.valor, coalesce(ci.observacao, '') as observacao, c.data_abertura "
                          "from caixaitem ci join caixa c on c.id_caixa = ci.id_caixa and c.id_empresa = ci.id_empresa "
                          "where ci.id_caixa = :id_caixa and ci.id_empresa = :emp and ") +
           (entradas ? QStringLiteral("ci.tipo_movimento = 'E' and ci.classificacao in ('S', 'C') ")
                     : QStringLiteral("ci.tipo_movimento = 'S' and ci.classificacao in ('R', 'D') ")) +
           QStringLiteral("order by ci.item");
}

// The union, unlike union all, drops an item that both halves find. The 10 in the group by is the
// position of the reason column, so a column inserted before it moves that number. Two cancelled
// lines of one product in the same sale with the same reason become one row of quantity 2;
// different reasons stay apart. For a cancelled sale whose own reason is blank, the item's reason
// is used.
QString sqlCancelamentos()
{
    // Each item once: an item of a cancelled sale carries the sale's reason, a cancelled item its own. A
    // sale's cancelled items belong to the session its closing was made in, however many sessions hold its
    // money; a cancelled sale's items to the session it was opened in.
    return fechadasNaSessao() +
           cteVizinhos(QStringLiteral("fi"), QStringLiteral("emp_001, ven_001, ite_001"), QStringLiteral("vendaitem"),
                       QStringLiteral("emp_001 = :emp and sit_001 = 2"), QStringLiteral("ven_001"), QStringLiteral("fe"),
                       QStringLiteral("ven_001")) +
           QStringLiteral(
               ", itens as ("
               "select vi.emp_001, vi.ven_001, vi.ite_001 from fi vi join fe on fe.ven_001 = vi.ven_001 "
               "union "
               "select vi.emp_001, vi.ven_001, vi.ite_001 "
               "from vendaitem vi join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
               "where v.emp_001 = :emp and v.sit_001 = 2 and v.id_caixa_abertura = :id_caixa) "
               "select v.ven_001 as id_venda, coalesce(cast(v.ven_029 as varchar), '') || ' ' || "
               "(case v.ven_024 when 'M' then coalesce(me.mes_002, '') when 'C' then 'COMANDA' when 'B' then 'BALCÃO' "
               "when 'D' then 'DELIVERY' when 'P' then 'PDV' else 'OUTRO' end) as desc_venda, "
               "coalesce(me.mes_002, '') as mesa, v.numero_cupom, v.ven_004 as data_abertura_venda, "
               "m.mat_004 as codigo, m.mat_003 as desc_produto, sum(vi.ite_002) as qtde_total_item, "
               "sum(vi.ite_005) as valor_total_item, "
               "case when v.sit_001 = 2 then coalesce(nullif(v.justificativa_cancelamento, ''), vi.justificativa_cancelamento, '') "
               "else coalesce(vi.justificativa_cancelamento, '') end as observacao_cancelamento, "
               "(select u.usu_002 from caixa cx left join usuarios u on u.usu_001 = cx.id_usuario "
               "where cx.id_caixa = :id_caixa and cx.id_empresa = :emp) as nome_usuario "
               "from itens i join vendaitem vi on vi.emp_001 = i.emp_001 and vi.ven_001 = i.ven_001 and vi.ite_001 = i.ite_001 "
               "join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
               "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
               "left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001 "
               "group by v.ven_001, v.ven_029, v.ven_024, me.mes_002, v.numero_cupom, v.ven_004, m.mat_004, m.mat_003, 10 "
               "order by v.ven_001, m.mat_003");
}

// ---- expected amounts ----
// What the drawer should hold: a credit-account ("fiado") sale brings no money, so its form is left out. The
// entries of a sale count money in less money out (an advance payment less its reversal, a card payment less
// the change it gave in cash), as fn_saldo_caixa counts them; a cancelled sale's entries not at all.

QVector<LinhaFormaCaixa> MovimentosForma(Connection &c, int id_caixa, int emp, bool mostrar_pagamentos)
{
    Params p = parametrosSessao(id_caixa, emp);
    // With the flag at 0 the total_forma column becomes zero while total_forma_db keeps the
    // amount, so the expected values can be held back from the user and still be compared.
    p.append({QStringLiteral("flag"), mostrar_pagamentos ? 1 : 0});
    // Three sources are added: supplies and withdrawals, the opening amount under the name
    // DINHEIRO and code 1, and the entries of sales. The opening amount comes from the session
    // row, as its entry has no class for the first source to match. Opened with 100.00, a cash
    // sale of 50.00 with 10.00 given back and a withdrawal of 30.00 leave 110.00 expected in cash.
    const Result r = c.exec(
        entradasESuasVendas(QStringLiteral("ven_001")) +
            QStringLiteral("select desc_forma, sfi_codigo, sum(valor) * :flag as total_forma, sum(valor) as total_forma_db from ("
                           "select f.for_002 as desc_forma, f.sfi_codigo, ") +
            valorComSinal() +
            QStringLiteral(" as valor from ci join formapgto f on f.for_001 = ci.id_formapgto and f.emp_001 = :emp "
                           "where ci.id_venda is null "
                           "and ((ci.tipo_movimento = 'E' and ci.classificacao in ('S', 'C')) "
                           "or (ci.tipo_movimento = 'S' and ci.classificacao in ('R', 'D'))) "
                           "union all "
                           "select 'DINHEIRO', 1, c.valor_inicial from caixa c where c.id_caixa = :id_caixa and c.id_empresa = :emp "
                           "union all "
                           "select f.for_002, f.sfi_codigo, ") +
            valorComSinal() +
            QStringLiteral(" from ci join formapgto f on f.for_001 = ci.id_formapgto and f.emp_001 = :emp "
                           "join v on v.ven_001 = ci.id_venda where not f.b_fiado"
                           ") x group by desc_forma, sfi_codigo order by desc_forma"),
        p);
    // The columns are taken by position: description, code, shown total, real total.
    QVector<LinhaFormaCaixa> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.field(i, 0).asString(), r.field(i, 1).asInt(), r.field(i, 2).asCurrency(), r.field(i, 3).asCurrency()});
    return out;
}

// Brings the expected rows to the four amounts that a closing declares. It adds total_forma, so
// rows read with the flag at 0 give zeros.
ValoresInformados SomaPorCodigo(const QVector<LinhaFormaCaixa> &linhas)
{
    ValoresInformados v;
    for (const LinhaFormaCaixa &l : linhas) {
        switch (l.sfi_codigo) {
        case 1:
            v.dinheiro += l.total_forma;
            break;
        case 2:
            v.cheque += l.total_forma;
            break;
        // Codes 3 and 4, which the session list shows apart as credit and debit, share one sum
        // because the closing declares a single card amount.
        case 3:
        case 4:
            v.cartao += l.total_forma;
            break;
        // Any other code, including one added later to the payment forms, is counted here and not
        // lost.
        default:
            v.outros += l.total_forma;
        }
    }
    return v;
}

// ---- opening, closing and reopening ----

int AbreCaixa(Connection &c, const AberturaCaixa &a)
{
    // Declared outside the transaction so that the number given to the session inside it can be
    // returned after it ends.
    int id = 0;
    // The session and its first entry are written together: if the second insert fails, the first
    // is undone too, and no session is left without its opening entry.
    c.transaction([&] {
        id = NovoId(c, QStringLiteral("caixa"), QStringLiteral("id_caixa"), a.emp, QStringLiteral("id_empresa"));
        // Status 4 is the open session that FechaCaixa and TerminalCaixaAbertoDoUsuario look for.
        // Both date and time come from the database clock, so terminals with different clocks
        // agree.
        c.exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, "
                              "id_situacao, periodo_abertura, terminal) values (:id, :emp, localtimestamp, localtime, :valor, "
                              ":usuario, 4, :periodo, :terminal)"),
               Params{{QStringLiteral("id"), id},
                      {QStringLiteral("emp"), a.emp},
                      {QStringLiteral("valor"), QVariant::fromValue(a.valor_inicial)},
                      {QStringLiteral("usuario"), a.id_usuario},
                      {QStringLiteral("periodo"), a.periodo},
                      {QStringLiteral("terminal"), a.terminal}});
        // The opening amount is also entry number 1 of the session, with the user's note, which is
        // kept here and not in the session row. The entry gets neither a class nor a payment form,
        // which keeps it out of the supply lists and the totals by form.
        c.exec(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, data, hora, observacao, "
                              "id_usuario) values (:id, :emp, 1, 'E', :valor, localtimestamp, localtime, :obs, :usuario)"),
               Params{{QStringLiteral("id"), id},
                      {QStringLiteral("emp"), a.emp},
                      {QStringLiteral("valor"), QVariant::fromValue(a.valor_inicial)},
                      {QStringLiteral("obs"), a.observacao},
                      {QStringLiteral("usuario"), a.id_usuario}});
    });
    return id;
}

// The result has three meanings: empty when the user has no open session, a single space when
// there is one without a terminal name, otherwise the name. A caller has to test for empty before
// trimming. If several sessions are open, the one opened last counts.
QString TerminalCaixaAbertoDoUsuario(Connection &c, int emp, int id_usuario)
{
    const Result r = c.exec(QStringLiteral("select coalesce(terminal, '') from caixa where id_empresa = :emp and id_usuario = :usuario "
                                           "and id_situacao = 4 order by data_abertura desc limit 1"),
                            Params{{QStringLiteral("emp"), emp}, {QStringLiteral("usuario"), id_usuario}});
    return r.isEmpty() ? QString() : (r.field(0, 0).asString().isEmpty() ? QStringLiteral(" ") : r.field(0, 0).asString());
}

// Removes sales in status 8 that have neither a value nor an item, and returns how many went. The
// five minutes spare a sale that another terminal has just opened and not yet filled. When both
// dates are null the comparison is null as well, and the sale stays.
int ExcluiVendasVazias(Connection &c, int emp)
{
    const Result r = c.exec(QStringLiteral("delete from venda v where v.emp_001 = :emp and v.sit_001 = 8 and v.ven_009 is null "
                                           "and not exists (select 1 from vendaitem vi where vi.ven_001 = v.ven_001 "
                                           "and vi.emp_001 = v.emp_001) "
                                           "and coalesce(v.ven_004, v.dat_001_1) < localtimestamp - interval '5 minutes'"),
                            Params{{QStringLiteral("emp"), emp}});
    return int(r.rowsAffected());
}

// An empty result means that the session may be closed. The sales looked at are those of the whole
// company outside statuses 0 to 3, not just those opened in the session being closed.
QString MensagemVendasAbertas(Connection &c, int emp, bool permite_venda_aberta, bool permite_pag_antecipado)
{
    const Result r = c.exec(
        QStringLiteral("select v.ven_001, coalesce(u.usu_002, ''), v.ven_009, ") +
            QStringLiteral("(case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
                           "when 'D' then 'Delivery' else 'Outro' end), ") +
            QStringLiteral("coalesce((select sum(p.valor) from venda_pag_antecipado p where p.id_venda = v.ven_001 "
                           "and p.id_empresa = v.emp_001 and p.id_situacao = 4), 0) "
                           "from venda v left join usuarios u on u.usu_001 = v.usu_001_1 "
                           "where v.emp_001 = :emp and v.sit_001 not in (0, 1, 2, 3) order by v.ven_001"),
        Params{{QStringLiteral("emp"), emp}});
    if (r.isEmpty())
        return {};
    // One sale with an active advance payment (status 4) is enough to set this for the whole
    // closing.
    bool antecipado = false;
    QStringList linhas;
    for (int i = 0; i < r.rowCount(); ++i) {
        if (r.field(i, 4).asCurrency() > Currency())
            antecipado = true;
        // After the first arg has filled the number, the three texts go in with a single call, so
        // a percent sign followed by a digit in a user's name is not taken for a placeholder. The
        // type comes from column 3 and the value from column 2, in the order of the text.
        linhas << QStringLiteral("Venda: %1 | Resp.: %2 | Tipo: %3 | Valor: R$ %4 ")
                      .arg(r.field(i, 0).asInt())
                      .arg(r.field(i, 1).asString(), r.field(i, 3).asString(), valor2(r.field(i, 2).asCurrency()));
    }
    // When advance payments are allowed, a sale with one is treated like any other open sale, and
    // the message does not mention the payment either.
    if (permite_pag_antecipado)
        antecipado = false;
    // This has to follow the step above. With open sales allowed and advance payments not, a sale
    // without payments lets the closing go on, but one that has received money still stops it.
    if (permite_venda_aberta && !antecipado)
        return {};
    // Once the closing is refused, the list names the open sales without distinction, including
    // those that received no payment.
    return QStringLiteral("Não é possível fechar este caixa pois existem vendas em aberto ") +
           (antecipado ? QStringLiteral("que já receberam pagamento (pagamento parcial)") : QString()) + QStringLiteral(":") +
           QStringLiteral("\r\n") + linhas.join(QStringLiteral("\r\n")).trimmed();
}

// The balance is computed by the database within the update itself, from the entries at that
// moment, and not passed in by the caller. The declared amounts are stored as given; a difference
// from the balance does not stop the closing.
bool FechaCaixa(Connection &c, int emp, int id_caixa, const ValoresInformados &v, int periodo, int id_usuario)
{
    // Only an open session: a closing that waited on another terminal's finds the row closed and changes nothing.
    const Result r =
        c.exec(QStringLiteral("update caixa set id_situacao = 1, valor_total = fn_saldo_caixa(id_caixa, id_empresa), "
                              "data_fechamento = localtimestamp, hora_fechamento = localtime, valor_informado_dinheiro = :din, "
                              "valor_informado_cartao = :car, valor_informado_cheque = :che, valor_informado_outros = :out, "
                              "periodo_fechamento = :periodo, id_usuario_fechamento = :usuario "
                              "where id_caixa = :id_caixa and id_empresa = :emp and id_situacao = 4"),
               Params{{QStringLiteral("din"), QVariant::fromValue(v.dinheiro)},
                      {QStringLiteral("car"), QVariant::fromValue(v.cartao)},
                      {QStringLiteral("che"), QVariant::fromValue(v.cheque)},
                      {QStringLiteral("out"), QVariant::fromValue(v.outros)},
                      {QStringLiteral("periodo"), periodo},
                      {QStringLiteral("usuario"), id_usuario},
                      {QStringLiteral("id_caixa"), id_caixa},
                      {QStringLiteral("emp"), emp}});
    // False means that no row matched: the session is no longer open, or the number does not exist
    // in this company. The caller must not go on as if its amounts had been stored.
    return r.rowsAffected() == 1;
}

// Takes back what FechaCaixa wrote: date, time, period and user go to null, the declared amounts
// and the total to zero. resumoDaLinha tells a closed session by its closing date, so that field
// has to be cleared along with the status. The row is found by number and company, whatever its
// status.
void ReabreCaixa(Connection &c, int emp, int id_caixa)
{
    c.exec(QStringLiteral("update caixa set data_fechamento = null, hora_fechamento = null, periodo_fechamento = null, "
                          "id_usuario_fechamento = null, id_situacao = 4, valor_informado_dinheiro = 0.00, "
                          "valor_informado_cartao = 0.00, valor_informado_cheque = 0.00, valor_informado_outros = 0.00, "
                          "valor_total = 0.00 where id_caixa = :id_caixa and id_empresa = :emp"),
           parametrosSessao(id_caixa, emp));
}

// ---- receipt texts ----

QVector<LinhaTotalizador> TotalizadorFormaPag(Connection &c, int id_caixa, int emp)
{
    // The columns are read by position, so this goes with the select list of
    // sqlTotalizadorFormaPag: form, direction, sale type, total.
    const Result r = c.exec(sqlTotalizadorFormaPag(), parametrosSessao(id_caixa, emp));
    QVector<LinhaTotalizador> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.field(i, 0).asString(), r.field(i, 1).asString(), r.field(i, 2).asString(), r.field(i, 3).asCurrency()});
    return out;
}

// One layout serves both the opening and the closing of a session; the list by payment form is
// added just for a closing. The texts in angle brackets are commands for the printer and take up
// no column on the paper.
QString TextoAberturaFechamento(const ImpressaoAberturaFechamento &d)
{
    QString t;
    // Each line is ended here, so a caller gives just its content. The last piece is added to the
    // text directly, with the paper cut right after the date.
    auto l = [&t](const QString &s) { t += s + kFim; };
    l(QStringLiteral("</zera>") + kTraco);
    l(C(d.titulo, 42));
    l(kTraco);
    l(QStringLiteral("DATA/HORA ABERTURA: ") + dataHora(d.abertura));
    l(QStringLiteral("USUARIO ABERTURA:   ") + d.usuarioAbertura);
    l(QStringLiteral("USUARIO FECHAMENTO: ") + d.usuarioFechamento);
    l(QStringLiteral("TERMINAL:           ") + d.terminal);
    l(kTraco);
    l(QStringLiteral("           VALOR INFORMADO                "));
    l(kTraco);
    // Each label is filled up to 10 characters, so the four amounts end in the same column, 28.
    l(QStringLiteral("DINHEIRO: ") + D(valor2(d.valores.dinheiro), 18));
    l(QStringLiteral("CARTAO:   ") + D(valor2(d.valores.cartao), 18));
    l(QStringLiteral("CHEQUE:   ") + D(valor2(d.valores.cheque), 18));
    l(QStringLiteral("OUTROS:   ") + D(valor2(d.valores.outros), 18));
    l(kTraco);
    l(QStringLiteral("OBSERVACOES                               "));
    // The note fits the 42 columns of the paper.
    l(E(d.observacao, 42));
    l(kTraco);
    if (d.fechamento) {
        l(QStringLiteral("     TOTALIZADOR - FORMA DE PAGAMENTO     "));
        l(kTraco);
        l(QStringLiteral("FORMA           E/S T.VENDA          VALOR"));
        l(QStringLiteral("--------------- --- ----------- ----------"));
        Currency total;
        for (const LinhaTotalizador &r : d.totalizador) {
            // The widths make a full line: 16 + 3 + 1 + 11 + 11 = 42. The amounts carry their
            // sign, so money that went out lowers the total below.
            l(E(r.desc_forma, 16) + C(r.tipo_movimento, 3) + QStringLiteral(" ") + E(r.tipo_venda, 11) + D(valor2(r.total_forma), 11));
            total += r.total_forma;
        }
        l(QStringLiteral("                              -----------"));
        l(QStringLiteral("TOTAL:") + D(valor2(total), 35));
        l(kTraco);
    }
    t += QStringLiteral("DATA: ") + dataHora(d.agora) + QStringLiteral("</corte_total>");
    return t;
}

// The slip for a single supply or withdrawal. The amount comes in already formatted in valorTexto
// and is printed as it is, so the caller decides how it looks.
QString TextoMovimentoCaixa(const ImpressaoMovimento &d)
{
    QString t;
    auto l = [&t](const QString &s) { t += s + kFim; };
    l(QStringLiteral("</zera>"));
    l(QStringLiteral("<n>") + C(d.titulo, 42) + QStringLiteral("</n>"));
    l(kTraco);
    l(QStringLiteral("USUARIO DO CAIXA:  ") + d.usuario + QStringLiteral("  CAIXA N:") + QString::number(d.id_caixa));
    l(QStringLiteral("DATA ABERTURA:   ") + dataHora(d.abertura));
    l(QStringLiteral("DATA LANCAMENTO :  ") + dataHora(d.agora));
    l(d.categoria + QStringLiteral(" :R$") + d.valorTexto);
    l(kTraco);
    l(QStringLiteral("OBSERVAÇÃO"));
    l(E(d.observacao, 42));
    // The three empty lines leave room to sign above the rule.
    l(QString());
    l(QString());
    l(QString());
    l(kTraco);
    l(QStringLiteral("ASSINATURA"));
    l(QStringLiteral("</corte_total>"));
    return t;
}

// Reads one row of sqlListaCaixas by column name, so the order of its select list does not matter,
// but the names do. The amounts are taken as the query computed them, with no calculation here.
ResumoCaixa resumoDaLinha(const Result &r, int i)
{
    auto cur = [&](const char *c) { return r.field(i, QLatin1String(c)).asCurrency(); };
    auto txt = [&](const char *c) { return r.field(i, QLatin1String(c)).asString(); };
    auto num = [&](const char *c) { return r.field(i, QLatin1String(c)).asInt(); };
    ResumoCaixa s;
    s.id_caixa = num("id_caixa");
    s.id_empresa = num("id_empresa");
    s.data_abertura = r.field(i, QStringLiteral("data_abertura")).asDateTime().date();
    s.hora_abertura = r.field(i, QStringLiteral("hora_abertura")).asTime();
    // A session counts as closed when it has a closing date. For an open one the closing date and
    // time keep their defaults, so whoever prints them has to look at this flag first.
    s.fechado = !r.field(i, QStringLiteral("data_fechamento")).isNull();
    if (s.fechado) {
        s.data_fechamento = r.field(i, QStringLiteral("data_fechamento")).asDateTime().date();
        s.hora_fechamento = r.field(i, QStringLiteral("hora_fechamento")).asTime();
    }
    s.nome_usuario = txt("nome_usuario");
    s.nome_usuario_fechamento = txt("nome_usuario_fechamento");
    s.terminal = txt("terminal");
    s.observacao = txt("observacao");
    s.desc_status = txt("desc_status");
    s.valor_inicial = cur("valor_inicial");
    // Of the four declared amounts only the cash one is kept by itself, for the conference in the
    // detailed text; the others are within total_informado.
    s.valor_informado_dinheiro = cur("valor_informado_dinheiro");
    s.total_mesa = cur("total_mesa");
    s.total_delivery = cur("total_delivery");
    s.total_balcao = cur("total_balcao");
    s.total_comanda = cur("total_comanda");
    s.total_pdv = cur("total_pdv");
    s.qtde_vendas_mesa = num("qtde_vendas_mesa");
    s.qtde_vendas_delivery = num("qtde_vendas_delivery");
    s.qtde_vendas_balcao = num("qtde_vendas_balcao");
    s.qtde_vendas_comanda = num("qtde_vendas_comanda");
    s.qtde_vendas_pdv = num("qtde_vendas_pdv");
    s.acrescimo_venda = cur("acrescimo_venda");
    s.valor_couvert = cur("valor_couvert");
    s.total_desconto_venda = cur("total_desconto_venda");
    s.total_descontos = cur("total_descontos");
    s.total_suprimento = cur("total_suprimento");
    s.total_retirada = cur("total_retirada");
    s.total_outros_creditos = cur("total_outros_creditos");
    s.total_outros_debitos = cur("total_outros_debitos");
    s.total_estorno = cur("total_estorno");
    s.total_pagamento_dinheiro = cur("total_pagamento_dinheiro");
    s.total_pagamento_debito = cur("total_pagamento_debito");
    s.total_pagamento_credito = cur("total_pagamento_credito");
    s.total_pagamento_cheque = cur("total_pagamento_cheque");
    s.total_pagamento_fiado = cur("total_pagamento_fiado");
    s.total_pagamento_outra = cur("total_pagamento_outra");
    s.saldo = cur("saldo");
    s.total_informado = cur("total_informado");
    s.diferenca = cur("diferenca");
    return s;
}

// Runs the five readings of the detailed report for the session in r. The summary itself is copied
// and not read again, so its balance and totals are as old as the row the caller passes in.
DadosDetalhado CarregaDetalhado(Connection &c, const ResumoCaixa &r)
{
    DadosDetalhado d;
    d.r = r;
    const Params p = parametrosSessao(r.id_caixa, r.id_empresa);
    // The products stay in the order of the query, by category, which the section with the
    // category totals needs.
    const Result pr = c.exec(sqlProdutosVendidos(), p);
    for (int i = 0; i < pr.rowCount(); ++i)
        d.produtos.append({pr.field(i, 0).asString(), pr.field(i, 1).asString(), pr.field(i, 2).asString(),
                           pr.field(i, 3).asQuantity(), pr.field(i, 4).asCurrency()});
    d.totalizador = TotalizadorFormaPag(c, r.id_caixa, r.id_empresa);
    // The first round reads supplies and other credits, the second withdrawals and other debits;
    // the same flag chooses the statement and the list that receives its rows.
    for (bool entradas : {true, false}) {
        const Result m = c.exec(sqlMovimentosCaixa(entradas), p);
        for (int i = 0; i < m.rowCount(); ++i)
            (entradas ? d.suprimentos : d.retiradas)
                .append({m.field(i, 0).asCurrency(), m.field(i, 1).asString(), m.field(i, 2).asDateTime()});
    }
    const Result ca = c.exec(sqlCancelamentos(), p);
    for (int i = 0; i < ca.rowCount(); ++i) {
        Cancelamento k;
        k.mesa = ca.field(i, QStringLiteral("mesa")).asString();
        k.nome_usuario = ca.field(i, QStringLiteral("nome_usuario")).asString();
        k.desc_produto = ca.field(i, QStringLiteral("desc_produto")).asString();
        k.motivo = ca.field(i, QStringLiteral("observacao_cancelamento")).asString();
        k.data_abertura_venda = ca.field(i, QStringLiteral("data_abertura_venda")).asDateTime();
        k.qtde = ca.field(i, QStringLiteral("qtde_total_item")).asQuantity();
        k.valor = ca.field(i, QStringLiteral("valor_total_item")).asCurrency();
        d.cancelamentos.append(k);
    }
    // The system values to confer are the closing's expected amounts, one row per form description: they add up
    // to the drawer's balance.
    for (const LinhaFormaCaixa &l : MovimentosForma(c, r.id_caixa, r.id_empresa, true)) {
        // The rows come ordered by description, so comparing with the last one is enough to find
        // equal names. A form name used by two codes becomes one row: 100.00 under code 3 and
        // 40.00 under code 4 give 140.00.
        if (!d.conferencia.isEmpty() && d.conferencia.last().desc_forma == l.desc_forma) {
            d.conferencia.last().total_forma += l.total_forma_db;
            d.conferencia.last().total_forma_db += l.total_forma_db;
        } else {
            // A row may stand for several codes, so the code is set to 0. Both totals take the
            // real amount, and the report does not depend on the flag that can zero total_forma.
            d.conferencia.append({l.desc_forma, 0, l.total_forma_db, l.total_forma_db});
        }
    }
    // The sum is wrapped in a coalesce and has no group by, so one row comes back even when
    // nothing matches, and the field read below exists.
    const Result tr = c.exec(QStringLiteral("select coalesce(sum(t.valor), 0) from trocogarcom t join venda v on v.ven_001 = t.id_venda "
                                            "and v.emp_001 = t.id_empresa where t.id_caixa = :id_caixa and t.id_empresa = :emp "
                                            "and v.sit_001 = 1"),
                             p);
    d.troco_deixado = tr.field(0, 0).asCurrency();
    return d;
}

// Writes the whole report from the data already loaded, without touching the database. The
// numbered sections follow the order on the paper, and some sums are carried further down: the
// product total of section 2 is the base of the percentages in section 7.
QString TextoDetalhadoCaixa(const DadosDetalhado &d)
{
    const ResumoCaixa &r = d.r;
    QString t;
    auto l = [&t](const QString &s) { t += s + kFim; };
    // With ok false these two give an empty text. That is how an open session prints the closing
    // labels with nothing after them.
    auto hora = [](const QTime &h, bool ok) { return ok ? h.toString(QStringLiteral("hh:mm")) : QString(); };
    auto data = [](const QDate &dt, bool ok) { return ok ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };

    // 1. Header
    l(QStringLiteral("</zera>************INFORMACOES CAIXA ************"));
    l(QStringLiteral("RESPONSAVEL CAIXA:") + E(r.nome_usuario, 22));
    l(QStringLiteral("DATA ABERTURA:    ") + E(data(r.data_abertura, true), 12) + QStringLiteral("HRS:") +
      E(hora(r.hora_abertura, true), 6));
    l(QStringLiteral("DATA FECHAMENTO:  ") + E(data(r.data_fechamento, r.fechado), 12) + QStringLiteral("HRS:") +
      E(hora(r.hora_fechamento, r.fechado), 5));
    l(kTraco);

    // 2. Money position
    Currency produtos;
    for (const ProdutoVendido &p : d.produtos)
        produtos += p.valor;
    // Label and amount fill the 42 columns (29 + 13), and a rule follows each line. The label is
    // read as UTF-8 because one of them has an accent.
    auto posicao = [&](const char *rotulo, Currency v) {
        l(E(QString::fromUtf8(rotulo), 29) + D(rs(v), 13));
        l(kTraco);
    };
    l(QStringLiteral("ENTRADAS(+)"));
    l(kTraco);
    posicao("Produtos:", produtos);
    posicao("Servicos:", r.acrescimo_venda);
    posicao("Couvert:", r.valor_couvert);
    posicao("Entradas:", r.total_suprimento);
    posicao("Pagamentos Conta:", r.total_outros_creditos);
    posicao("Abertura:", r.valor_inicial);
    l(QStringLiteral("SAIDAS(-)"));
    l(kTraco);
    // This is the discount given on the sale as a whole; the discounts on items, which
    // total_descontos includes, are not taken off here.
    posicao("Descontos:", r.total_desconto_venda);
    posicao("Saidas:", r.total_retirada);
    posicao("Outros Débitos:", r.total_outros_debitos);
    posicao("Deixado Conta:", d.troco_deixado);
    // With products 500.00, service 50.00, supplies 100.00, cover 20.00 and other credits 30.00
    // the sum is 700.00; less discounts 10.00, withdrawals 200.00 and other debits 40.00 it leaves
    // 450.00. An opening amount of 100.00 then makes totalCaixa 550.00.
    const Currency liquido = produtos + r.acrescimo_venda + r.total_suprimento + r.valor_couvert + r.total_outros_creditos -
                             r.total_desconto_venda - r.total_retirada - r.total_outros_debitos;
    const Currency totalCaixa = r.valor_inicial + liquido;
    l(QStringLiteral("Resultado(=)"));
    l(kTraco);
    posicao("Faturamento Liquido:", liquido);
    posicao("Total Caixa:", totalCaixa);

    // 3. Financial position
    l(QStringLiteral(" "));
    l(QStringLiteral("-----------POSICAO FINANCEIRA-------------"));
    l(QStringLiteral("DESCRICAO                  VALOR     PERC."));
    l(kTraco);
    l(QStringLiteral("Valor Abertura:    ") + D(rs(r.valor_inicial), 13));
    l(QStringLiteral(" "));
    l(QStringLiteral("VENDA LIQUIDA"));
    // The grand total has to be known before the first form is printed, since each line shows its
    // share of it.
    Currency geral;
    for (const LinhaTotalizador &x : d.totalizador)
        geral += x.total_forma;
    QString forma;
    Currency soma;
    // Prints the group as it stands at the moment of the call, because the name and the sum are
    // captured by reference. The columns are 20 + 12 + 10 = 42.
    auto linhaForma = [&] {
        l(E(forma, 20) + D(valor2(soma), 12) + D(valor2(percentual(soma, geral)) + QStringLiteral("%"), 10));
    };
    // Adjoining rows with the same form are summed, and a line goes out when the name changes.
    // DINHEIRO with 60.00 at tables and 40.00 at the counter, then PIX with 100.00, print 100.00
    // and 50.00% each. Before the first row there is no group to print, hence the test on i.
    for (int i = 0; i < d.totalizador.size(); ++i) {
        if (i > 0 && d.totalizador[i].desc_forma != forma) {
            linhaForma();
            soma = Currency();
        }
        forma = d.totalizador[i].desc_forma;
        soma += d.totalizador[i].total_forma;
    }
    // No change of name follows the last group, so it is printed after the loop. In a session
    // without payments this gives a line with no name, 0.00 and 0.00%.
    linhaForma();
    l(QStringLiteral("                    ------------"));
    l(QStringLiteral("TOTAL VENDA LIQUIDA: ") + D(rs(geral), 11));
    l(QStringLiteral(" "));
    l(kTraco);

    // 4 and 5. Supplies and withdrawals
    auto movimentos = [&](const QVector<MovimentoCaixa> &lista, const char *titulo, const char *colunas, const char *total,
                          bool tracoFinal) {
        // An empty list prints nothing, not even its title.
        if (lista.isEmpty())
            return;
        l(QString::fromUtf8(titulo));
        l(QString::fromUtf8(colunas));
        l(kTraco);
        Currency s;
        for (const MovimentoCaixa &m : lista) {
            l(E(dataHora(m.data_abertura), 27) + D(valor2(m.valor), 13));
            l(QStringLiteral("MOTIVO: ") + E(m.observacao, 28));
            l(kTraco);
            s += m.valor;
        }
        l(QString::fromUtf8(total) + E(rs(s), 10));
        l(QStringLiteral(" "));
        // Only the second of the two lists closes with a rule, ahead of the service figures.
        if (tracoFinal)
            l(kTraco);
    };
    movimentos(d.suprimentos, "-----------ENTRADA DE CAIXA---------------", "DATA/HORA           MOTIVO           VALOR",
               "TOTAL ENTRADAS:  ", false);
    movimentos(d.retiradas, "------------------SAIDA DE CAIXA----------", "DATA/HORA        MOTIVO              VALOR",
               "TOTAL SAIDAS:    ", true);

    // 6. Service figures
    l(QStringLiteral("---------INFORMACOES ATENDIMENTOS---------"));
    l(QStringLiteral("TIPO ATEND.      QTDE.  MEDIA        TOTAL"));
    l(kTraco);
    // The labels are filled to 13 characters, which with the fields of 7, 9 and 13 makes up the 42
    // columns.
    const struct {
        const char *rotulo;
        int qtde;
        Currency total;
    } tipos[] = {{"MESA         ", r.qtde_vendas_mesa, r.total_mesa},
                 {"DELIVERY     ", r.qtde_vendas_delivery, r.total_delivery},
                 {"BALCAO       ", r.qtde_vendas_balcao, r.total_balcao},
                 {"COMANDA      ", r.qtde_vendas_comanda, r.total_comanda},
                 {"PDV          ", r.qtde_vendas_pdv, r.total_pdv}};
    int qtdes = 0;
    Currency totais;
    for (const auto &k : tipos) {
        // Zero sales must not divide. This can happen with money present: the amount belongs to
        // the session that received it and the count to the one that closed the sale, so an
        // advance payment of 30.00 for a sale closed in a later session shows quantity 0, average
        // 0.00 and total 30.00.
        const Currency media = k.qtde > 0 ? k.total.divInt(k.qtde).round2() : Currency();
        l(QString::fromLatin1(k.rotulo) + D(QString::number(k.qtde), 7) + D(valor2(media), 9) + D(valor2(k.total), 13));
        qtdes += k.qtde;
        totais += k.total;
    }
    l(kTraco);
    // The general average is taken from the sums and is not an average of the averages: 450.00
    // over 10 sales gives 45.00. With no sales counted, the total itself is shown.
    const Currency mediaGeral = qtdes > 0 ? totais.divInt(qtdes).round2() : totais;
    l(QStringLiteral("TOTAL:         ") + D(QString::number(qtdes), 5) + D(valor2(mediaGeral), 9) + D(valor2(totais), 13));
    l(kTraco);
    l(QStringLiteral("TAXA DE SERVICO/ENTREGA:") + D(rs(r.acrescimo_venda), 13));
    l(QStringLiteral("COUVERT:               ") + D(rs(r.valor_couvert), 13));
    l(kTraco);

    // 7. Products by revenue
    l(QStringLiteral("---- PRODUTOS VENDIDOS POR FATURAMENTO ---"));
    l(QStringLiteral("PROD/SERV.            QTDE. VL.TOTAL PERC."));
    l(kTraco);
    // The sort works on a copy, since the next section still needs the products by category. Being
    // stable, it leaves products of equal value in the order of the query.
    QVector<ProdutoVendido> porValor = d.produtos;
    std::stable_sort(porValor.begin(), porValor.end(), [](const ProdutoVendido &a, const ProdutoVendido &b) { return a.valor > b.valor; });
    for (const ProdutoVendido &p : porValor) {
        // When the products add up to zero or less there is no meaningful share, and each line
        // shows 100.
        const Currency perc = produtos > Currency() ? percentual(p.valor, produtos) : Currency::fromInt(100);
        // The widths are 19 + 8 + 9 + 6 = 42. The quantity has two decimals here and one in the
        // category section.
        l(E(p.desc_produto, 19) + D(p.qtde.toBr(2), 8) + D(valor2(p.valor), 9) + D(valor2(perc), 6));
    }

    // 8. Sales by category
    l(QStringLiteral(" "));
    l(QStringLiteral("-----------VENDAS POR CATEGORIA-----------"));
    l(QStringLiteral("PRODUTO                QTE.    VALOR TOTAL"));
    l(kTraco);
    Quantity qtdeTotal;
    Currency valorTotal;
    QString categoria;
    Quantity qtdeCat;
    Currency valorCat;
    // Prints the category collected so far, from the variables as they are at the call; 19 + 7 +
    // 16 = 42 columns.
    auto linhaCategoria = [&] { l(E(categoria, 19) + D(qtdeCat.toBr(1), 7) + D(valor2(valorCat), 16)); };
    for (int i = 0; i < d.produtos.size(); ++i) {
        const ProdutoVendido &p = d.produtos[i];
        // The rows of a category lie together, so a change of name closes the group and the sums
        // start again from zero. The two grand totals are not reset.
        if (i > 0 && p.desc_categoria != categoria) {
            linhaCategoria();
            qtdeCat = Quantity();
            valorCat = Currency();
        }
        categoria = p.desc_categoria;
        qtdeCat += p.qtde;
        valorCat += p.valor;
        qtdeTotal += p.qtde;
        valorTotal += p.valor;
    }
    // Prints the last category, which no change of name closes. With no products there is no
    // group, and just the totals follow.
    if (!d.produtos.isEmpty())
        linhaCategoria();
    l(QStringLiteral("                   ------- ---------------"));
    l(QStringLiteral("TOTAL PRODUTOS:    ") + D(qtdeTotal.toBr(1), 7) + D(valor2(valorTotal), 16));
    l(QStringLiteral(" "));

    // 9. Audit
    if (!d.cancelamentos.isEmpty()) {
        // The audit section, with its headings, is printed only when there are cancelled items.
        l(kTraco);
        l(QStringLiteral("               AUDITORIA                  "));
        l(kTraco);
        l(QStringLiteral(" "));
        l(QStringLiteral("-----------EXCLUSAO DE PRODUTOS-----------"));
        l(QStringLiteral("ORIGEM     FUNC.             AUTORIZ.     "));
        l(QStringLiteral("DATA/HORA PED.             DATA/HORA EXCL."));
        l(QStringLiteral("PRODUTO            QTDE.             VALOR"));
        l(QStringLiteral("MOTIVO                                    "));
        l(kTraco);
        for (const Cancelamento &k : d.cancelamentos) {
            l(E(k.mesa, 11) + E(k.nome_usuario, 18) + E(k.nome_usuario, 13));
            l(E(dataHora(k.data_abertura_venda), 21) + E(dataHora(k.data_abertura_venda), 21));
            // The widths are 18 + 6 + 18 = 42, and the reason gets a line of its own below.
            l(E(k.desc_produto, 18) + D(k.qtde.toBr(1), 6) + D(valor2(k.valor), 18));
            l(QStringLiteral("MOTIVO: ") + E(k.motivo, 27));
            l(kTraco);
        }
    }

    // 10. Conference
    l(QStringLiteral("---------VALORES DE CONFERENCIA-----------"));
    l(QStringLiteral("FORMA PAG.    VL SIST.  VL. INFO  DIFEREN."));
    l(kTraco);
    Currency somaSist, somaInfo, somaDif;
    for (const LinhaFormaCaixa &f : d.conferencia) {
        const Currency sist = f.total_forma;
        // Only the cash is checked against what was declared; the other forms repeat the system
        // value, so their difference is zero. The cash row is found by the name DINHEIRO, the one
        // under which MovimentosForma adds the opening amount. With 110.00 expected and 100.00
        // declared the difference is -10.00.
        const Currency info = f.desc_forma == QLatin1String("DINHEIRO") ? r.valor_informado_dinheiro : sist;
        const Currency dif = info - sist;
        l(E(f.desc_forma, 13) + D(valor2(sist), 9) + D(valor2(info), 10) + D(valor2(dif), 10));
        somaSist += sist;
        somaInfo += info;
        somaDif += dif;
    }
    l(QStringLiteral("             --------- --------- ---------"));
    l(QStringLiteral("TOTAL GERAL  ") + D(valor2(somaSist), 9) + D(valor2(somaInfo), 10) + D(valor2(somaDif), 10));
    l(kTraco);

    // 11. Closing lines: the drawer's balance, as the status screen shows it ("Total Caixa" above counts the
    // sales on credit account too).
    l(QStringLiteral("<n>SALDO DO CAIXA</n>:   ") + E(QStringLiteral("<e>") + rs(r.saldo), 13) + QStringLiteral("</e>"));
    l(kTraco);
    // The opening <e> tag is part of the text that is fitted to 13 columns and uses three of them;
    // the closing tag is added after.
    l(QStringLiteral("<n>") + QStringLiteral("SALDO INFORMADO:  </n>") + E(QStringLiteral("<e>") + rs(r.total_informado), 13) +
      QStringLiteral("</e>"));
    l(kTraco);
    l(QStringLiteral("<n>") + QStringLiteral("DIFERENCA:        </n>") + E(QStringLiteral("<e>") + rs(r.diferenca), 13) +
      QStringLiteral("</e>"));
    l(kTraco);
    // The cut comes last and without a line end, after everything has been written.
    t += QStringLiteral("</corte_total>");
    return t;
}

// Gives the summary as pairs of label and value in the order they are shown. A pair with both
// parts empty marks the end of a group, so whoever goes through the list has to look for an empty
// label before laying out a line.
QVector<QPair<QString, QString>> CamposResumoCaixa(const ResumoCaixa &r)
{
    QVector<QPair<QString, QString>> c;
    auto t = [&c](const char *rotulo, const QString &valor) { c.append({QString::fromUtf8(rotulo), valor}); };
    auto m = [&](const char *rotulo, Currency v) { t(rotulo, rs(v)); };
    auto n = [&](const char *rotulo, int v) { t(rotulo, QString::number(v)); };
    auto fim = [&c] { c.append({QString(), QString()}); };
    t("STATUS", r.desc_status);
    t("DATA DE ABERTURA", r.data_abertura.toString(QStringLiteral("dd/MM/yyyy")));
    // The closing date and time of an open session are given as empty texts, so the labels keep
    // their place in the list.
    t("DATA DE FECHAMENTO", r.fechado ? r.data_fechamento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    t("HORA DE ABERTURA", r.hora_abertura.toString(QStringLiteral("hh:mm")));
    t("HORA DE FECHAMENTO", r.fechado ? r.hora_fechamento.toString(QStringLiteral("hh:mm")) : QString());
    m("CAIXA INICIAL", r.valor_inicial);
    fim();
    m("VENDAS MESA", r.total_mesa);
    m("VENDAS DELIVERY", r.total_delivery);
    m("VENDAS BALCÃO", r.total_balcao);
    m("VENDAS COMANDA", r.total_comanda);
    m("VENDAS PDV", r.total_pdv);
    fim();
    m("TX. SERVIÇO / ENTREGA", r.acrescimo_venda);
    m("COUVERT ARTÍSTICO", r.valor_couvert);
    // This one includes the discounts on items as well as those on whole sales, so it can be
    // higher than the discount line of the detailed text.
    m("DESCONTOS", r.total_descontos);
    fim();
    // The cash amount already contains the opening amount, added by the session list; adding CAIXA
    // INICIAL to it would count that twice.
    m("DINHEIRO", r.total_pagamento_dinheiro);
    m("CARTAO DÉBITO", r.total_pagamento_debito);
    m("CARTÃO CRÉDITO", r.total_pagamento_credito);
    m("CHEQUE", r.total_pagamento_cheque);
    m("CREDIÁRIO", r.total_pagamento_fiado);
    m("OUTRA FORMA", r.total_pagamento_outra);
    fim();
    m("SUPRIMENTO", r.total_suprimento);
    m("RETIRADA", r.total_retirada);
    fim();
    m("OUTROS DÉBITOS", r.total_outros_debitos);
    m("OUTROS CRÉDITOS", r.total_outros_creditos);
    m("ESTORNO DE VENDAS", r.total_estorno);
    fim();
    m("SALDO ATUAL", r.saldo);
    m("SALDO INFORMADO", r.total_informado);
    m("DIFERENÇA", r.diferenca);
    fim();
    n("QTD. VENDAS MESA", r.qtde_vendas_mesa);
    n("QTD. VENDAS DELIVERY", r.qtde_vendas_delivery);
    n("QTD. VENDAS BALCÃO", r.qtde_vendas_balcao);
    n("QTD. VENDAS COMANDA", r.qtde_vendas_comanda);
    n("QTD. VENDAS PDV", r.qtde_vendas_pdv);
    fim();
    t("USUÁRIO", r.nome_usuario);
    t("USUÁRIO FECH.", r.nome_usuario_fechamento);
    t("TERMINAL", r.terminal);
    fim();
    return c;
}

// Lays the pairs out for a paper of any width: the title is centred between asterisks over all the
// columns. The width has to leave room after the longest label, "TX. SERVIÇO / ENTREGA", which has
// 21 characters.
QString TextoResumidoCaixa(const ResumoCaixa &r, int colunas)
{
    QString t = QStringLiteral("</zera>") + AcertaTexto(QStringLiteral(" INFORMACÕES CAIXA "), QStringLiteral("C"), colunas, QLatin1Char('*')) +
                kFim + QStringLiteral("</linha_simples>") + kFim;
    // The value is fitted to the right in what the label leaves: "CAIXA INICIAL" has 13
    // characters, so on 48 columns the amount gets 35. The size counts the characters of the
    // QString, where an accented letter here is one, so labels with accents line up with the
    // others. A pair without a label becomes a rule.
    for (const auto &[rotulo, valor] : CamposResumoCaixa(r))
        t += (rotulo.isEmpty() ? QStringLiteral("</linha_simples>") : rotulo + D(valor, colunas - int(rotulo.size()))) + kFim;
    // The session's note is not fitted to the columns; the session list has already cut it to 200
    // characters.
    t += r.observacao + QStringLiteral("</linha_simples></corte_total>") + kFim;
    return t;
}

} // namespace backoffice
