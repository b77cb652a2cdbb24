/*
 * Receives payments on customers' receivables and produces the receipts. carregaContas reads the
 * chosen receivables and passes each through recalcula, which derives the delay, the interest and
 * the remaining amount. gravaRecebimento takes those rows with their payments, locks the
 * receivables, refreshes what was already paid, checks again and then writes the instalment, the
 * receivable, the cash entry and the customer's account movement inside one transaction. The two
 * receipt builders only read the database: one returns tagged text for the receipt printer, the
 * other a report for mostraReciboPagamento to preview.
 */
#include "counter/RecebimentoFiado.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesCaixa.h"
#include "counter/ParcelasFiado.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"

#include <stdexcept>

namespace counter {

using core::Connection;
using core::Currency;
using core::Params;
using core::Result;

namespace {

// The ids travel as one text parameter that the queries split back into an integer array, so the
// same statement serves a selection of one or many receivables.
QString idsTexto(const QList<int> &ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

Currency dinheiro(const core::Field &f)
{
    return f.asCurrency();
}

} // namespace

// Days past the due date; a date still ahead gives a negative count, which becomes 0. An invalid
// date on either side also counts as not late.
int diasAtraso(const QDate &vencimento, const QDate &hoje)
{
    if (!vencimento.isValid() || !hoje.isValid())
        return 0;
    return static_cast<int>(qMax<qint64>(0, vencimento.daysTo(hoje)));
}

int mesesAtraso(const QDate &vencimento, const QDate &hoje)
{
    if (!vencimento.isValid() || !hoje.isValid() || hoje <= vencimento)
        return 0;
    // Counting up to yesterday means a month is complete only on the day after the due day comes
    // round. Due on 10 January, 10 February still gives 0 months, since yesterday was the 9th, and
    // 11 February gives 1.
    const QDate ontem = hoje.addDays(-1);
    int meses = (ontem.year() - vencimento.year()) * 12 + (ontem.month() - vencimento.month());
    if (ontem.day() < vencimento.day())
        --meses;
    return qMax(0, meses);
}

// Type 1 charges the rate once from the first day late, however long the delay: 100.00 at 2% owes
// 2.00 after one day or after forty. Type 2 compounds the rate over whole months, so the same debt
// owes 4.04 after two months and nothing before the first is complete. Other types charge no
// interest.
Currency jurosAtraso(int tipo_calculo_juros, Currency taxa, Currency valor, int dias, int meses)
{
    if (tipo_calculo_juros == 1)
        return percentualCentavos(valor, dias >= 1 ? taxa : Currency());
    if (tipo_calculo_juros != 2 || meses <= 0)
        return Currency();
    // The amount with twelve decimals, times (1 + rate / 100) per month: the rate's raw value is the
    // factor's fraction in millionths.
    constexpr __int128 escala = 100000000; // raw (four decimals) to twelve decimals
    // A rate of 2% has the raw value 20000, so the factor is 1020000 millionths, or 1.02.
    const __int128 fator = __int128(1000000) + taxa.raw();
    // The bound leaves room for the next multiplication: a value up to 2^100 times a factor below
    // 2^27 still fits in a signed 128-bit integer.
    const __int128 limite = __int128(1) << 100;
    __int128 v = __int128(valor.raw()) * escala;
    for (int i = 0; i < meses; ++i) {
        // Each month is rounded at twelve decimals and only the final interest at cents, so that
        // cent roundings don't pile up from month to month.
        v = divideParDeCima(v * fator, 1000000);
        // Past the bound the calculation stops with an exception, which also leaves recalcula and
        // carregaContas, so callers get no partial figure.
        if (v > limite || v < -limite)
            throw std::overflow_error("juros fora do alcance");
    }
    // Only the growth over the original amount is interest; the principal is taken off before
    // rounding to cents.
    const __int128 juros = v - __int128(valor.raw()) * escala;
    // Twelve decimals to cents.
    return Currency::fromCents(static_cast<int64_t>(divideParDeCima(juros, __int128(10000000000))));
}

// Brings the derived fields of one receivable up to date from its inputs: amount, discount,
// surcharge, rate and what was already paid. It has to run again after an input changes, because
// the remaining amount is stored in the row and not computed on reading.
void recalcula(ContaRecebimento &r, int tipo_calculo_juros, const QDate &hoje)
{
    // Negative inputs become 0, so a discount can't raise the remaining amount and a surcharge or
    // rate can't lower it.
    if (r.valor_desconto.isNegative())
        r.valor_desconto = Currency();
    if (r.valor_acrescimo.isNegative())
        r.valor_acrescimo = Currency();
    if (r.taxa_juros.isNegative())
        r.taxa_juros = Currency();
    // This must be read before the remaining amount is replaced. A payment equal to the old
    // remaining amount means paying in full and follows the new one: with 100.00 in both, a
    // surcharge of 5.00 moves both to 105.00, while a partial payment of 40.00 stays 40.00. Two
    // zeros also count as equal, so the payment then becomes the whole remaining amount.
    const bool quitado = r.valor_pago == r.valor_restante_calc;
    r.dias_vencimento = diasAtraso(r.data_vencimento, hoje);
    r.meses_vencimento = mesesAtraso(r.data_vencimento, hoje);
    // Interest is charged on the full original amount; earlier partial payments don't reduce its
    // base.
    r.valor_juros = jurosAtraso(tipo_calculo_juros, r.taxa_juros, r.valor, r.dias_vencimento, r.meses_vencimento);
    // For example, 100.00 with 20.00 already paid, a discount of 5.00 and interest of 2.00 leaves
    // 77.00.
    r.valor_restante_calc = r.valor - r.valor_pago_db - r.valor_desconto + r.valor_acrescimo + r.valor_juros;
    if (quitado)
        r.valor_pago = r.valor_restante_calc;
}

// Loads the receivables of one company by id, ordered by due date and then id. The interest type
// is returned along with the rows because later calls to recalcula need the same one.
ContasRecebimento carregaContas(Connection &c, int id_empresa, const QList<int> &ids, const QDate &hoje)
{
    ContasRecebimento out;
    const Result e = c.exec(QStringLiteral("select coalesce(tipo_calculo_juros, 0) as tipo, "
                                           " coalesce(b_utiliza_controle_cliente, false) as controle, "
                                           " coalesce(taxa_juros, 0) as taxa from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    // Without the company's row there are no interest settings, so the result comes back with no
    // receivables.
    if (e.isEmpty())
        return out;
    out.tipo_calculo_juros = e.field(0, QStringLiteral("tipo")).asInt();
    const bool controle = e.field(0, QStringLiteral("controle")).asBool();
    const Currency taxaEmpresa = dinheiro(e.field(0, QStringLiteral("taxa")));
    // The left joins keep a receivable that has no matching customer or sale; its customer rate is
    // then 0 and its sale type 'Outro'. The amount already paid is summed from the instalments,
    // not read from the receivable's own valor_pago.
    const Result r = c.exec(
        QStringLiteral(
            " select cr.id_creceber, cr.id_cliente, coalesce(cr.nota, 0) as nota, cr.documento, cr.descricao, "
            " cr.data_vencimento, cr.valor, coalesce(cr.valor_desconto, 0) as valor_desconto, "
            " coalesce(cr.valor_acrescimo, 0) as valor_acrescimo, "
            " (select coalesce(sum(p.valor), 0) from creceber_parcela p where p.id_creceber = cr.id_creceber "
            "   and p.id_empresa = cr.id_empresa) as valor_pago_db, "
            " coalesce(cl.taxa_juros, 0) as taxa_cliente, "
            " case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
            "   when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end as tipo_venda "
            " from creceber cr "
            " left join clientes cl on cl.cli_001 = cr.id_cliente and cl.emp_001 = cr.id_empresa "
            " left join venda v on v.ven_001 = cr.id_venda and v.emp_001 = cr.id_empresa "
            " where cr.id_empresa = :emp and cr.id_creceber = any(string_to_array(:ids, ',')::int[]) "
            " order by cr.data_vencimento, cr.id_creceber"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("ids"), idsTexto(ids)}});
    for (int i = 0; i < r.rowCount(); ++i) {
        ContaRecebimento k;
        k.id_creceber = r.field(i, QStringLiteral("id_creceber")).asInt();
        k.id_cliente = r.field(i, QStringLiteral("id_cliente")).asInt();
        k.nota = r.field(i, QStringLiteral("nota")).asInt();
        k.documento = r.field(i, QStringLiteral("documento")).asString();
        k.descricao = r.field(i, QStringLiteral("descricao")).asString();
        k.data_vencimento = r.field(i, QStringLiteral("data_vencimento")).asDate();
        k.tipo_venda = r.field(i, QStringLiteral("tipo_venda")).asString();
        k.valor = dinheiro(r.field(i, QStringLiteral("valor")));
        k.valor_desconto = dinheiro(r.field(i, QStringLiteral("valor_desconto")));
        k.valor_acrescimo = dinheiro(r.field(i, QStringLiteral("valor_acrescimo")));
        k.valor_pago_db = dinheiro(r.field(i, QStringLiteral("valor_pago_db")));
        // With the customer control on, the customer's own rate wins and a rate of 0 falls back to
        // the company's. With it off, neither rate is applied to the row.
        if (controle) {
            const Currency taxaCliente = dinheiro(r.field(i, QStringLiteral("taxa_cliente")));
            k.taxa_juros = taxaCliente.isZero() ? taxaEmpresa : taxaCliente;
        }
        // This comes last because it needs the amounts, the earlier payments, the due date and the
        // rate already filled in.
        recalcula(k, out.tipo_calculo_juros, hoje);
        out.contas << k;
    }
    return out;
}

// Returns one message per problem and an empty list when the payments are acceptable. The item
// number is the row's position in the list, starting at 1, so the order passed in decides what the
// user reads.
QStringList verificaPagamentos(const QList<ContaRecebimento> &contas)
{
    QStringList out;
    for (int i = 0; i < contas.size(); ++i) {
        const ContaRecebimento &k = contas[i];
        // Both sides are rounded to cents first, so a difference below the cent doesn't refuse a
        // payment in full.
        if (round2(k.valor_restante_calc) < round2(k.valor_pago))
            out << QStringLiteral("O valor de pagamento informado do item %1 é superior ao valor da conta!").arg(i + 1);
        if (round2(k.valor_pago).isNegative())
            out << QStringLiteral("O valor de pagamento informado do item %1 é inváilido!").arg(i + 1);
    }
    return out;
}

// The part of a payment that goes back to the customer's account covers principal only, so
// interest and surcharge add nothing to it. With an amount of 100.00, a discount of 10.00 and
// 40.00 paid before, a settling payment of 55.00 that includes 5.00 of interest credits 50.00 of
// principal plus the 10.00 discount.
Currency creditoSaldo(Currency valor, Currency desconto, Currency pago_antes, Currency pagamento, bool quita)
{
    const Currency principal = qMax(Currency(), valor - desconto);
    // Earlier payments are taken to have covered principal first, up to its full value; only what
    // they left open can still be credited.
    const Currency anterior = qMax(Currency(), qMin(pago_antes, principal));
    Currency credito = qMax(Currency(), qMin(pagamento, principal - anterior));
    // The discount is credited once, on the settling payment. In the example above the 60.00 joins
    // the 40.00 credited earlier and restores the whole 100.00.
    if (quita)
        credito += qMax(Currency(), qMin(desconto, valor));
    return credito;
}

// Keeps the messages as a list for callers that show them one by one, and joined by line breaks as
// the exception's text.
RecebimentoRecusado::RecebimentoRecusado(const QStringList &m)
    : std::runtime_error(m.join(QLatin1Char('\n')).toStdString()), mensagens(m)
{
}

// Writes the payments and returns how many receivables received one. The discount, surcharge and
// interest are the caller's, as last calculated; only the paid and remaining amounts are refreshed
// from the database. A refusal is thrown as RecebimentoRecusado before the first insert.
int gravaRecebimento(Connection &c, const Recebimento &r, const QList<ContaRecebimento> &contas)
{
    int gravados = 0;
    c.transaction([&] {
        QList<int> ids;
        for (const ContaRecebimento &k : contas)
            ids << k.id_creceber;
        // The same company and ids serve both the locking query and the sum. Locking in id order
        // keeps two terminals with overlapping selections from each holding a row the other is
        // waiting for.
        const Params chave{{QStringLiteral("emp"), r.id_empresa}, {QStringLiteral("ids"), idsTexto(ids)}};
        // Terminals receiving the same receivables wait here; the figures are read again afterwards.
        const Result travadas = c.exec(QStringLiteral(" select id_creceber, id_situacao from creceber where id_empresa = :emp "
                                                      " and id_creceber = any(string_to_array(:ids, ',')::int[]) "
                                                      " order by id_creceber for update"),
                                       chave);
        QHash<int, int> situacao;
        for (int i = 0; i < travadas.rowCount(); ++i)
            situacao.insert(travadas.field(i, 0).asInt(), travadas.field(i, 1).asInt());
        const Result pagos = c.exec(QStringLiteral(" select id_creceber, coalesce(sum(valor), 0) from creceber_parcela "
                                                   " where id_empresa = :emp "
                                                   " and id_creceber = any(string_to_array(:ids, ',')::int[]) "
                                                   " group by id_creceber"),
                                    chave);
        // A receivable without instalments has no row in the grouped result, so the lookup below
        // falls back to a zero amount.
        QHash<int, Currency> pagoAtual;
        for (int i = 0; i < pagos.rowCount(); ++i)
            pagoAtual.insert(pagos.field(i, 0).asInt(), pagos.field(i, 1).asCurrency());

        // The checks work on a copy, which leaves the caller's rows as they were and keeps their
        // order, so item numbers in the messages match the caller's list.
        QList<ContaRecebimento> atuais = contas;
        QStringList recusas;
        for (int i = 0; i < atuais.size(); ++i) {
            ContaRecebimento &k = atuais[i];
            // An id that the locking query didn't return, for instance one of another company,
            // gets 0 here and is refused like status 2. Rows without a payment don't trigger this
            // refusal.
            const int st = situacao.value(k.id_creceber, 0);
            if (round2(k.valor_pago) > Currency() && (st == 2 || st == 0))
                recusas << QStringLiteral("Não é possível efetuar o recebimento pois uma conta cancelada foi selecionada!");
            // If another terminal received 40.00 of a 100.00 debt in the meantime, the remaining
            // amount drops to 60.00 and a payment of 100.00 typed earlier is refused by the check
            // below.
            k.valor_pago_db = pagoAtual.value(k.id_creceber);
            k.valor_restante_calc = k.valor - k.valor_pago_db - k.valor_desconto + k.valor_acrescimo + k.valor_juros;
        }
        recusas << verificaPagamentos(atuais);
        // Refusals from the whole list are gathered before throwing, so the user sees them
        // together.
        if (!recusas.isEmpty())
            throw RecebimentoRecusado(recusas);

        const core::Sessao sessao{r.id_empresa, r.id_usuario};
        for (const ContaRecebimento &k : atuais) {
            // A payment that rounds to zero cents, such as 0.004, is skipped: it writes nothing
            // and isn't counted.
            if (!(round2(k.valor_pago) > Currency()))
                continue;
            // The whole debt before payments, to be compared with the sum of instalments and not
            // with the remaining amount.
            const Currency valorConta = k.valor + k.valor_acrescimo + k.valor_juros - k.valor_desconto;
            const Params conta{{QStringLiteral("id_creceber"), k.id_creceber}, {QStringLiteral("id_empresa"), r.id_empresa}};
            Params parcela = conta;
            parcela << qMakePair(QStringLiteral("valor"), QVariant::fromValue(k.valor_pago))
                    << qMakePair(QStringLiteral("id_user"), QVariant(r.id_usuario));
            // The instalment number is the highest one of this receivable plus 1, starting at 1.
            // The lock taken above keeps another receipt of the same receivable from working out
            // the same number at the same time.
            c.exec(QStringLiteral(" insert into creceber_parcela (parcela, id_creceber, id_empresa, valor, data, id_situacao, id_usuario) "
                                  " values ((select coalesce(max(parcela), 0)+1 from creceber_parcela "
                                  "   where id_creceber = :id_creceber and id_empresa = :id_empresa), "
                                  "  :id_creceber, :id_empresa, :valor, localtimestamp, 4, :id_user)"),
                   parcela);
            // Read after the insert, so the sum already includes this payment.
            const Currency pagoAgora = c.exec(QStringLiteral(" select coalesce(sum(valor), 0) from creceber_parcela "
                                                             " where id_creceber = :id_creceber and id_empresa = :id_empresa "
                                                             " and id_situacao = 4"),
                                              conta)
                                           .field(0, 0)
                                           .asCurrency();
            // Settled means equal in cents: a debt of 105.00 with 40.00 paid before and 65.00 now
            // gets status 7, while any other sum leaves it at 4.
            const bool quita = round2(valorConta) == round2(pagoAgora);
            Params atualiza = conta;
            atualiza << qMakePair(QStringLiteral("usuario"), QVariant(r.id_usuario))
                     << qMakePair(QStringLiteral("descricao"), QVariant(k.descricao))
                     << qMakePair(QStringLiteral("pago"), QVariant::fromValue(pagoAgora))
                     << qMakePair(QStringLiteral("situacao"), QVariant(quita ? 7 : 4))
                     << qMakePair(QStringLiteral("juros"), QVariant::fromValue(k.valor_juros))
                     << qMakePair(QStringLiteral("total"), QVariant::fromValue(valorConta))
                     << qMakePair(QStringLiteral("desconto"), QVariant::fromValue(k.valor_desconto))
                     << qMakePair(QStringLiteral("acrescimo"), QVariant::fromValue(k.valor_acrescimo));
            // valor_pago stores the sum of the instalments so far, not just this payment, and
            // valor_total the debt with its discount, surcharge and interest.
            c.exec(QStringLiteral(" update creceber set id_usuario_pagamento = :usuario, descricao = :descricao, "
                                  " valor_pago = :pago, data_pagamento = localtimestamp, id_situacao = :situacao, "
                                  " valor_juros = :juros, valor_total = :total, valor_desconto = :desconto, "
                                  " valor_acrescimo = :acrescimo "
                                  " where id_creceber = :id_creceber and id_empresa = :id_empresa"),
                   atualiza);

            // Each receivable gets its own cash entry, holding only what was paid now and linked
            // by id_creceber, even when several are received together.
            core::CaixaItem item;
            item.id_caixa = r.id_caixa;
            item.id_formapgto = r.id_formapgto;
            item.valor = k.valor_pago;
            item.tipo_mov = QStringLiteral("E");
            item.obs = r.observacao;
            item.classificacao_mov = QStringLiteral("C");
            item.id_creceber = k.id_creceber;
            core::InserirCaixaItem(c, sessao, item);

            // valor_pago_db still holds the sum from before this payment, as creditoSaldo needs;
            // pagoAgora would count the payment twice.
            const Currency credito = creditoSaldo(k.valor, k.valor_desconto, k.valor_pago_db, k.valor_pago, quita);
            // A payment that covers only interest or surcharge yields no credit, and then no
            // account movement is written.
            if (credito > Currency()) {
                core::MovimentoContaCliente m;
                m.id_empresa = r.id_empresa;
                m.id_cliente = k.id_cliente;
                m.id_usuario = r.id_usuario;
                m.valor = credito;
                m.tipo_movimento = QStringLiteral("E");
                m.observacao = QStringLiteral("Pagamento de conta ");
                m.data = core::agora();
                core::InserirMovimentoContaCliente(c, m);
            }
            ++gravados;
        }
    });
    return gravados;
}

// Builds the receipt as text with printer tags in a fixed order: company, customer, date, one line
// per receivable, payment method and footer. Nothing is printed here; the caller gets the text.
QString reciboPagamentoPOS(Connection &c, int id_empresa, const QList<ContaRecebimento> &contas,
                           const QString &forma_pagamento, Currency valor_entregue, const QString &sisDev,
                           const QString &versao)
{
    const QString nl = QStringLiteral("\r\n");
    QString t = QStringLiteral("</zera>\r\n<e>**RECIBO DE PAGAMENTO**</e>\r\n</linha_dupla>\r\n</ae>");
    const Result e = c.exec(QStringLiteral("select emp_003, cep_004, emp_007, cep_003, emp_013 from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    // A missing company row gives empty texts, so the receipt is still built with its labels.
    auto ce = [&](const char *campo) { return e.isEmpty() ? QString() : e.field(0, QLatin1String(campo)).asString(); };
    t += ce("emp_003") + nl;
    // Street and number take 40 + 8 characters, the same 48 as the district line below.
    t += core::AcertaTexto(ce("cep_004"), QStringLiteral("E"), 40) + core::AcertaTexto(ce("emp_007"), QStringLiteral("E"), 8) + nl;
    t += core::AcertaTexto(ce("cep_003"), QStringLiteral("E"), 48) + nl;
    t += QStringLiteral("FONE: ") + core::AcertaTexto(ce("emp_013"), QStringLiteral("E"), 40) + nl;
    t += QStringLiteral("</linha_simples>") + nl;

    // The customer printed is the first receivable's, so the list is expected to belong to a
    // single customer. An empty list looks up id 0.
    const int id_cliente = contas.isEmpty() ? 0 : contas.first().id_cliente;
    const Result cl = c.exec(QStringLiteral("select cli_002, trim(coalesce(cep_004, '') || ' ' || coalesce(cli_008, '')) as endereco, "
                                            " cep_003, cidade_desc, cli_012, cli_004 from clientes "
                                            " where cli_001 = :cli and emp_001 = :emp"),
                             Params{{QStringLiteral("cli"), id_cliente}, {QStringLiteral("emp"), id_empresa}});
    auto cc = [&](const char *campo) { return cl.isEmpty() ? QString() : cl.field(0, QLatin1String(campo)).asString(); };
    t += QStringLiteral("Cliente:  ") + cc("cli_002") + nl;
    t += QStringLiteral("Endereço: ") + cc("endereco") + nl;
    t += QStringLiteral("Bairro:   ") + cc("cep_003") + nl;
    t += QStringLiteral("Cidade:   ") + cc("cidade_desc") + nl;
    t += QStringLiteral("Telefone: ") + cc("cli_012") + nl;
    t += QStringLiteral("CPF:      ") + cc("cli_004") + nl;
    t += QStringLiteral("</ae></linha_dupla>") + nl;
    // This is the moment the receipt is built, not the payment date stored in the database, so a
    // receipt built later shows the later time.
    t += QStringLiteral("<n>Data do pagamento: ") + core::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
         QStringLiteral("</n>") + nl;
    t += QStringLiteral("</linha_simples>") + nl + QStringLiteral("Documento      Dt Vencimento        Valor pago") + nl;
    // Every receivable passed in gets a line, even one whose payment is zero. The columns take 15,
    // 13 and 18 characters and have to match the caption line above.
    for (const ContaRecebimento &k : contas)
        t += QStringLiteral("</ae>") + core::AcertaTexto(k.documento, QStringLiteral("E"), 15, QLatin1Char('.')) +
             core::AcertaTexto(k.data_vencimento.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("E"), 13) +
             core::AcertaTexto(QStringLiteral("R$ ") + k.valor_pago.toString(2), QStringLiteral("D"), 18) + nl;
    // The amount beside the payment method is the one the caller passes and isn't checked against
    // the sum of the lines.
    t += QStringLiteral("</linha_simples>") + nl + QStringLiteral("Forma de Pgto:") + forma_pagamento +
         QStringLiteral("     R$ ") + valor_entregue.toString(2) + nl;
    t += QStringLiteral("</linha_simples>") + nl + QStringLiteral("</ce>") + sisDev + nl;
    t += QStringLiteral("Versão ") + versao + nl + QStringLiteral("</linha_simples>") + nl + nl + nl +
         QStringLiteral("</corte_total>");
    return t;
}

RelatorioFiado::RelatorioFiado() = default;
RelatorioFiado::RelatorioFiado(RelatorioFiado &&) noexcept = default;
RelatorioFiado::~RelatorioFiado() = default;

// Adds a text label 16 high, one less than the 17 step between the receipt's rows. Text in square
// brackets is a field or variable that the report fills in.
reports::Label *rotuloRelatorio(reports::Panel &b, const QString &nome, const QString &texto, double x, double y, double w,
                                bool negrito, bool direita)
{
    auto &l = b.add<reports::Label>(nome);
    l.text = texto;
    l.rect = QRectF(x, y, w, 16);
    l.font.bold = negrito;
    if (direita)
        l.textAlign = Qt::AlignRight | Qt::AlignTop;
    return &l;
}

// Builds the same kind of receipt as a report over an in-memory table. The result carries both the
// table and the report, because the report reads its rows from that table.
RelatorioFiado reciboPagamentoRelatorio(Connection &c, int id_empresa, const QList<ContaRecebimento> &contas,
                                        const QString &forma_pagamento, const QString &sDataPagamento,
                                        const QString &sSisDev)
{
    using reports::FieldType;
    RelatorioFiado out;
    out.dados = std::make_unique<reports::MemTable>(QVector<reports::MemTable::Field>{
        {QStringLiteral("documento"), FieldType::Text},
        {QStringLiteral("data_vencimento"), FieldType::Date},
        {QStringLiteral("valor_pago"), FieldType::Decimal}});
    for (const ContaRecebimento &k : contas)
        out.dados->append(QVariantList{k.documento, k.data_vencimento, QVariant::fromValue(k.valor_pago)});
    const Result e = c.exec(QStringLiteral("select emp_003, trim(coalesce(cep_004, '') || ' ' || coalesce(emp_007, '')) as endereco, "
                                           " cep_003, emp_013 from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    const Result cl = c.exec(QStringLiteral("select cli_002, trim(coalesce(cep_004, '') || ' ' || coalesce(cli_008, '')) as endereco, "
                                            " cep_003, cidade_desc, cli_012, cli_004 from clientes where cli_001 = :cli and emp_001 = :emp"),
                             Params{{QStringLiteral("cli"), contas.isEmpty() ? 0 : contas.first().id_cliente},
                                    {QStringLiteral("emp"), id_empresa}});
    auto ce = [&](const char *f) { return e.isEmpty() ? QString() : e.field(0, QLatin1String(f)).asString(); };
    auto cc = [&](const char *f) { return cl.isEmpty() ? QString() : cl.field(0, QLatin1String(f)).asString(); };

    out.rep = std::make_unique<reports::Report>();
    reports::Report &rep = *out.rep;
    rep.page = reports::PageSetup::roll(302);
    rep.title = QStringLiteral("*** RECIBO DE PAGAMENTO ***");
    // The labels refer to these values by name in square brackets, so a key renamed here must be
    // renamed in its label too.
    rep.variables.insert(QStringLiteral("sDataPagamento"), sDataPagamento);
    rep.variables.insert(QStringLiteral("sSisDev"), sSisDev);
    rep.variables.insert(QStringLiteral("sFormaPag"), forma_pagamento);
    reports::Band &t = rep.titleBand();
    const QStringList cabecalho{rep.title,
                                ce("emp_003"),
                                ce("endereco"),
                                ce("cep_003"),
                                QStringLiteral("Fone.: ") + ce("emp_013"),
                                QStringLiteral("Data do pagamento: [sDataPagamento]"),
                                QStringLiteral("Cliente: ") + cc("cli_002"),
                                QStringLiteral("Endereço: ") + cc("endereco"),
                                QStringLiteral("Bairro: ") + cc("cep_003"),
                                QStringLiteral("Cidade: ") + cc("cidade_desc"),
                                QStringLiteral("Telefone: ") + cc("cli_012"),
                                QStringLiteral("CPF: ") + cc("cli_004")};
    // The 12 heading lines stand 17 apart, which puts the column captions at 204 and makes the
    // band 221 high. Adding a line to the list moves both along, since they are computed from its
    // size.
    for (int i = 0; i < cabecalho.size(); ++i)
        rotuloRelatorio(t, QStringLiteral("lbCab%1").arg(i), cabecalho[i], 0, i * 17, 280, i == 0);
    rotuloRelatorio(t, QStringLiteral("lbDocumento"), QStringLiteral("Documento"), 0, cabecalho.size() * 17, 100, true);
    rotuloRelatorio(t, QStringLiteral("lbVenc"), QStringLiteral("Dt. Venc"), 100, cabecalho.size() * 17, 80, true);
    rotuloRelatorio(t, QStringLiteral("lbValorPago"), QStringLiteral("Valor pago"), 180, cabecalho.size() * 17, 100, true, true);
    t.height = (cabecalho.size() + 1) * 17;
    // The section holds a plain pointer to the table, so out.dados must live as long as the
    // report. Moving the result keeps the pointer valid, because the table itself stays where it
    // is.
    reports::DataSection &d = rep.addData(QStringLiteral("dados"), out.dados.get());
    d.detail.height = 17;
    // The left edges 0, 100 and 180 repeat those of the captions, and the amount is right-aligned
    // in both, so the columns line up.
    rotuloRelatorio(d.detail, QStringLiteral("lbDoc"), QStringLiteral("[documento]"), 0, 0, 100);
    rotuloRelatorio(d.detail, QStringLiteral("lbDataVenc"), QStringLiteral("[data_vencimento|dd/mm/yyyy]"), 100, 0, 80);
    rotuloRelatorio(d.detail, QStringLiteral("lbPago"), QStringLiteral("[valor_pago|#,##0.00]"), 180, 0, 100, false, true);
    reports::Band &s = rep.summary();
    s.height = 40;
    rotuloRelatorio(s, QStringLiteral("lbForma"), QStringLiteral("[sFormaPag]"), 0, 2, 160);
    // The total is summed by the report from the table rows, unlike the text receipt, which prints
    // the amount it is given.
    rotuloRelatorio(s, QStringLiteral("lbSoma"), QStringLiteral("[SUM(valor_pago)|#,##0.00]"), 180, 2, 100, true, true);
    rotuloRelatorio(s, QStringLiteral("lbSisDev"), QStringLiteral("[sSisDev]"), 0, 22, 280);
    return out;
}

// r must still own its report and its table, since the pages are prepared here from the table's
// rows. The title serves both the preview and the print job.
void mostraReciboPagamento(RelatorioFiado &r)
{
    reports::PreviewOptions opcoes;
    opcoes.title = r.rep->title;
    opcoes.job.showDialog = true;
    opcoes.job.title = r.rep->title;
    reports::showPreview(r.rep->prepare(), opcoes);
}

} // namespace counter
