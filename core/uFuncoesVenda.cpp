/*
 * Cancels sales and reverses what they moved, computes a sale's item total, marks its account as
 * printed and re-applies the free-item rule. A cancellation is checked twice: once without a lock,
 * before the operator is asked for a reason, and again on the locked row inside the transaction
 * that runs estornarVenda. The queries that touch a sale are limited to the session's company, so
 * s.iEmp must be set before a call here. The state lives in the database rows: the free-item rule
 * reads back the flags and amounts that its previous run stored in vendaitem.
 */
#include "core/uFuncoesVenda.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "core/uMemo.h"

namespace core {

namespace {

// The same value is written as a literal 2 in the update statements of estornarVenda, so a change
// here must be made there too.
constexpr int kSituacaoCancelada = 2;

// Status of the sale; empty when it does not exist.
std::optional<int> situacaoVenda(Connection &c, int emp, int venda, bool bloquear)
{
    // With bloquear the row stays locked until the surrounding transaction ends, so that form is
    // only useful inside c.transaction. The plain form reads the status without holding anybody
    // up.
    const Result r = c.exec(QStringLiteral("select sit_001 from venda where emp_001 = :emp and ven_001 = :venda%1")
                                .arg(bloquear ? QStringLiteral(" for update") : QString()),
                            Params{{QStringLiteral("emp"), emp}, {QStringLiteral("venda"), venda}});
    if (r.isEmpty())
        return std::nullopt;
    return r.field(0, 0).asInt();
}

// The refusal message for a sale that cannot be cancelled; empty when it can.
QString recusa(const std::optional<int> &situacao)
{
    // The missing sale must be tested first, because the next test dereferences the optional.
    if (!situacao)
        return QStringLiteral("Venda não encontrada!");
    if (*situacao == kSituacaoCancelada)
        return QStringLiteral("Esta venda já está cancelada!");
    return {};
}

// Expects to run inside the caller's transaction, on a sale whose row is locked and not yet
// cancelled, with a reason that is already trimmed and not empty. The sale, its receivables and
// its closing row are always handled; cash, stock and customer account follow the flags in cv.
void estornarVenda(Connection &c, const Sessao &s, const CancelamentoVenda &cv, const QString &just)
{
    const int emp = s.iEmp;
    const int venda = cv.id_venda;
    // Read once so that both dates written to the sale are identical.
    const QDateTime agoraServidor = DataServer(c);

    // The reason is appended to ven_027, so 'mesa 4' with the reason 'erro' becomes 'mesa 4 erro'.
    // concat treats a null ven_027 as empty, where the || operator would turn the whole text into
    // null. The ::text cast gives the parameter a type, which PostgreSQL cannot infer from an
    // argument of concat.
    c.exec(QStringLiteral(" UPDATE VENDA     SET SIT_001 = 2       , dat_001_2 = :DATA      , dat_001_3 = :DATA "
                          "      , usu_001_2 = :USU      , usu_001_3 = :USU      , ven_027   = concat(ven_027, ' ', :JUST::text) "
                          " WHERE EMP_001 = :EMP_001    AND VEN_001 = :VEN_001 "),
           Params{{QStringLiteral("DATA"), agoraServidor},
                  {QStringLiteral("USU"), cv.id_usuario},
                  {QStringLiteral("JUST"), just},
                  {QStringLiteral("EMP_001"), emp},
                  {QStringLiteral("VEN_001"), venda}});

    if (VerificaContasReceber(c, s, venda)) {
        c.exec(QStringLiteral(" update creceber set id_situacao=2, id_usuario_cancelamento=%1, "
                              " data_cancelamento=localtimestamp where id_empresa=%2 and id_venda=%3")
                   .arg(cv.id_usuario)
                   .arg(emp)
                   .arg(venda));
        // Only instalments in status 4 become 2; those in another status keep it, although their
        // parent creceber row is cancelled. The second arg() fills both occurrences of %2, so the
        // sale must come first and the company second.
        c.exec(QStringLiteral(" update creceber_parcela set id_situacao=2 where id_situacao=4 and "
                              " id_creceber in  (select id_creceber from creceber where id_venda=%1 and id_empresa=%2)"
                              " and id_empresa=%2")
                   .arg(venda)
                   .arg(emp));
    }

    // Runs without a check, since a sale that has no row in encerravenda simply updates nothing.
    c.exec(QStringLiteral("update encerravenda set sit_001=2 where ven_001=%1 and emp_001=%2").arg(venda).arg(emp));

    if (cv.estorna_caixa) {
        // The entries are selected once, before the first reversal, so rows added while the loop
        // runs do not become part of it.
        const Result itens = c.exec(QStringLiteral(" select id_caixa, item from caixaitem where id_venda=%1 and id_empresa=%2"
                                                   " order by id_caixa, item")
                                        .arg(venda)
                                        .arg(emp));
        for (int i = 0; i < itens.rowCount(); ++i)
            EstornoCaixaItem(c, s, itens.field(i, 0).asInt(), itens.field(i, 1).asInt(), emp);
    }

    if (cv.estorna_estoque) {
        // Only the sale's exits: entries of the sale are reversals, never put back twice.
        const Result movs = c.exec(QStringLiteral(" select id_material, quantidade, cast(observacao as varchar(1000)) as observacao , "
                                                  " id_vendaitem, id_setor  from movimentoestoque where id_venda=%1 and id_empresa=%2"
                                                  " and tipo_movimento = 'S' order by id_movimento")
                                       .arg(venda)
                                       .arg(emp));
        // Each exit gets an entry of its own with the same product, quantity, sector and sale
        // item, so the reversal can be matched line by line with what left the stock.
        for (int i = 0; i < movs.rowCount(); ++i) {
            MovimentoProduto m;
            m.id_produto = movs.field(i, QStringLiteral("id_material")).asInt();
            m.quantidade = movs.field(i, QStringLiteral("quantidade")).asQuantity();
            m.tipo_mov = QStringLiteral("E");
            // The prefix takes 17 characters, so at most 483 characters of the original note
            // survive the cut at 500.
            m.observacao = QString(QStringLiteral("ESTORNO DE VENDA ") + movs.field(i, QStringLiteral("observacao")).asString().trimmed())
                               .left(500);
            m.id_usuario = cv.id_usuario;
            m.id_venda = venda;
            m.id_vendaitem = movs.field(i, QStringLiteral("id_vendaitem")).asInt();
            m.tipo_item_mov = QStringLiteral("M");
            m.movimenta_composicao = true;
            m.id_setor_movimento = movs.field(i, QStringLiteral("id_setor")).asInt();
            InserirMovimentoProduto(c, s, m);
        }
    }

    if (cv.estorna_fiado) {
        // Only the debits ('S') of this sale are read. The credits written below carry the same
        // id_venda but type 'E', so they would not match this query.
        const Result debitos = c.exec(QStringLiteral(" select id_cliente, valor from movimentocontacliente where id_venda = %1 "
                                                     " and tipo_movimento = 'S' and id_empresa=%2 order by id_movimento")
                                          .arg(venda)
                                          .arg(emp));
        for (int i = 0; i < debitos.rowCount(); ++i) {
            MovimentoContaCliente m;
            m.id_empresa = emp;
            m.id_cliente = debitos.field(i, QStringLiteral("id_cliente")).asInt();
            // These entries are booked under the session's user, whereas the stock entries above
            // carry cv.id_usuario.
            m.id_usuario = s.iUsuario;
            m.valor = debitos.field(i, QStringLiteral("valor")).asCurrency();
            m.tipo_movimento = QStringLiteral("E");
            m.observacao = QStringLiteral("Estono de venda");
            m.data = agora();
            m.id_venda = venda;
            m.gera_contas_receber = true;
            InserirMovimentoContaCliente(c, m);
        }
    }

    // Called last and whichever flags are set, so that it runs after all the entries above have
    // been written in this transaction.
    Atualiza_Saldo_Conta(c, s, venda);
}

} // namespace

bool CancelaVenda(Connection &c, const Sessao &s, const CancelamentoVenda &cv)
{
    // This early check spares the operator from typing a reason for a sale that cannot be
    // cancelled. It takes no lock, so no row is held while the dialog is open, and its answer may
    // be out of date by the time the transaction starts.
    const QString antes = recusa(situacaoVenda(c, s.iEmp, cv.id_venda, false));
    if (!antes.isEmpty()) {
        informacao(antes);
        return false;
    }

    // A reason made only of blanks counts as missing. The operator is asked only in that case, and
    // the answer is trimmed by the same rule.
    QString just = cv.sJust.trimmed();
    if (just.isEmpty())
        just = Chama_Justificativa(QStringLiteral("Justificativa da Inativação da Venda"), QStringLiteral("Venda"),
                                   QString::number(cv.id_venda), QStringLiteral("Cancelamento da Nota de Balcao"))
                   .trimmed();
    if (just.isEmpty()) {
        informacao(QStringLiteral("É necessário uma justificativa!"));
        return false;
    }

    // Declared outside the transaction so that the refusal can leave the lambda. The message is
    // shown after the transaction has ended, which keeps the row lock from lasting until the
    // operator closes the dialog.
    QString recusada;
    c.transaction([&] {
        // The row lock makes a second terminal cancelling at the same time wait and then refuse.
        recusada = recusa(situacaoVenda(c, s.iEmp, cv.id_venda, true));
        // On a refusal nothing is written and the transaction ends normally; an exception from
        // estornarVenda instead passes through to the caller, and the success message is not
        // reached.
        if (recusada.isEmpty())
            estornarVenda(c, s, cv, just);
    });
    if (!recusada.isEmpty()) {
        informacao(recusada);
        return false;
    }
    informacao(QStringLiteral("Venda cancelada com sucesso!"));
    return true;
}

bool CancelaVenda(Connection &c, const Sessao &s, int id_venda, int id_usuario, const QString &sJust,
                  bool estorna_caixa, bool estorna_estoque, bool estorna_fiado)
{
    // The values are matched to the struct by position. Reordering the fields of CancelamentoVenda
    // would swap the flags here without a compile error, as they are all bool.
    return CancelaVenda(c, s, CancelamentoVenda{id_venda, id_usuario, sJust, estorna_caixa, estorna_estoque, estorna_fiado});
}

QString sqlTotalReduzido(const QString &total, const QString &empresa)
{
    // A total of 200 with perc_red 10 gives 200 - 200 * 10 / 100 = 180; a null percentage or an
    // unknown company counts as 0 and leaves the total unchanged. Both arguments are pasted in as
    // SQL text and %1 is not put in parentheses, so a compound total such as a + b must bring its
    // own.
    return QStringLiteral("%1 - %1 * coalesce((select perc_red from empresas where emp_001 = %2), 0) / 100").arg(total, empresa);
}

// The plain form asks a database function and changes nothing here. The other form first rewrites
// the items that have optionals and then sums the stored amounts, so it has a lasting effect on
// vendaitem.
Currency TotalItensVenda(Connection &c, const Sessao &s, int iVenda, bool bFracionadoMaiorValor)
{
    if (!bFracionadoMaiorValor) {
        const Result r = c.exec(QStringLiteral("SELECT fn_total_itens_venda(%1, %2) AS VLR").arg(iVenda).arg(s.iEmp));
        const Currency v = r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
        // A missing row or a negative result is returned as zero.
        return v > Currency() ? v : Currency();
    }
    Currency total;
    // The updates and the sum share one transaction, so the total matches the amounts just written
    // and an error undoes them together.
    c.transaction([&] {
        // The inner joins return only items that have optionals; other items keep their stored
        // ite_005. The numbers in Group By are column positions, so inserting or moving a selected
        // column means renumbering them.
        const Result op = c.exec(
            QStringLiteral("Select Sum(o.valor) as total_op_item, vio.id_vendaitem, vi.ven_001, vi.ite_004, vi.ite_005, "
                           "COALESCE(vi.desconto, 0.0) as desconto From vendaitemopcional vio "
                           "Join opcional o on (o.id_opcional = vio.id_opcional) and (vio.id_empresa = o.id_empresa) "
                           "Join vendaitem vi on (vio.id_venda = vi.ven_001) and (vio.id_vendaitem = vi.ite_001) "
                           "and (vio.id_empresa = vi.emp_001) "
                           "Where (vio.id_venda = :ID_VENDA) and (vio.id_empresa = :ID_EMPRESA) "
                           "Group By 2,3,4,5,6 Order By vio.id_vendaitem"),
            Params{{QStringLiteral("ID_VENDA"), iVenda}, {QStringLiteral("ID_EMPRESA"), s.iEmp}});
        for (int i = 0; i < op.rowCount(); ++i) {
            const Currency opcionais = op.field(i, QStringLiteral("total_op_item")).asCurrency();
            // Starts from ite_004 and not from the stored ite_005, so repeated calls give the same
            // amount. With ite_004 = 30.00, optionals of 5.00 and a discount of 2.00, ite_005
            // becomes 33.00 each time and acrescimo 5.00.
            const Currency item = op.field(i, QStringLiteral("ite_004")).asCurrency() + opcionais
                                  - op.field(i, QStringLiteral("desconto")).asCurrency();
            c.exec(QStringLiteral("update vendaitem set ite_005 = :ite_005, acrescimo = :acrescimo "
                                  "where (ven_001 = :ven_001) and (emp_001 = :emp_001) and (ite_001 = :ite_001)"),
                   Params{{QStringLiteral("ite_005"), QVariant::fromValue(item.round2())},
                          {QStringLiteral("acrescimo"), QVariant::fromValue(opcionais.round2())},
                          {QStringLiteral("ven_001"), iVenda},
                          {QStringLiteral("emp_001"), s.iEmp},
                          {QStringLiteral("ite_001"), op.field(i, QStringLiteral("id_vendaitem")).asInt()}});
        }
        // Items in status 0 to 3 are left out, and so are items with a null status, because the
        // negated test is then null rather than true.
        const Result r = c.exec(QStringLiteral("Select SUM(COALESCE(ITE.ITE_005, 0.00)) as total_itens From VENDAITEM ITE "
                                               "Where (ITE.EMP_001 = :EMP_001) and (ITE.VEN_001 = :VEN_001) and "
                                               "(not ITE.SIT_001 in (0,1,2,3))"),
                                Params{{QStringLiteral("EMP_001"), s.iEmp}, {QStringLiteral("VEN_001"), iVenda}});
        total = r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
    });
    return total;
}

void MudaStatusVendaImpresso(Connection &c, const Sessao &s, int iVenda)
{
    // The where clause names the sale but not its current status, so deciding which sales may be
    // marked is up to the caller. An unknown sale changes nothing.
    c.exec(QStringLiteral(" UPDATE VENDA     SET SIT_001 = 21       , DAT_001_2 = :DATA      , USU_001_2 = :USU "
                          " WHERE EMP_001 = :EMP_001    AND VEN_001 = :VEN_001 "),
           Params{{QStringLiteral("DATA"), DataServer(c)},
                  {QStringLiteral("USU"), s.iUsuario},
                  {QStringLiteral("EMP_001"), s.iEmp},
                  {QStringLiteral("VEN_001"), iVenda}});
}

namespace {

// Works on groups of the same product and size within the sale. In each group every (n + 1)th
// active item becomes free, and items that were free but no longer fall on such a position get
// their price back. It runs inside the transaction opened by RecalcularGratis.
void recalcularGratis(Connection &c, const Sessao &s, int iVenda)
{
    // The test on m.b_proximogratis drops items whose product is missing despite the left join,
    // and distinct leaves one row per product and size.
    const Result pares = c.exec(
        QStringLiteral("select distinct v.mat_001, v.tamanho, m.b_proximogratis, m.qtdeproximogratis from vendaitem v "
                       "left join materiais m on m.mat_001 = v.mat_001 and m.emp_001 = v.emp_001 "
                       "where v.emp_001 = :emp and v.sit_001 = 4 and v.ven_001 = :id_venda and m.b_proximogratis "
                       "order by v.mat_001, v.tamanho"),
        Params{{QStringLiteral("emp"), s.iEmp}, {QStringLiteral("id_venda"), iVenda}});
    for (int p = 0; p < pares.rowCount(); ++p) {
        const int n = pares.field(p, QStringLiteral("qtdeproximogratis")).asInt();
        // A negative count is skipped, as -1 would make the divisor n + 1 below zero. A count of 0
        // passes and makes every item of the group free.
        if (n < 0)
            continue;
        // A null size is passed on as null, not as an empty string, so that "is not distinct from"
        // finds exactly the rows without a size. The ::varchar cast gives that null a type.
        const Field tamanho = pares.field(p, QStringLiteral("tamanho"));
        // Items without a size form one group too.
        const Result itens = c.exec(
            QStringLiteral("select v.*, m.valor_tam_p, m.valor_tam_m, m.valor_tam_g, m.valor_tam_gg, m.valor_tam_extra, "
                           "m.mat_008 as valor_produto from vendaitem v left join materiais m on m.mat_001 = v.mat_001 "
                           "and m.emp_001 = v.emp_001 where v.mat_001 = :id and v.EMP_001 = :emp and v.sit_001 = 4 "
                           "and v.ven_001 = :id_venda and v.tamanho is not distinct from :tamanho::varchar "
                           "order by v.ite_001"),
            Params{{QStringLiteral("id"), pares.field(p, QStringLiteral("mat_001")).asInt()},
                   {QStringLiteral("emp"), s.iEmp},
                   {QStringLiteral("id_venda"), iVenda},
                   {QStringLiteral("tamanho"), tamanho.isNull() ? QVariant() : QVariant(tamanho.asString())}});
        for (int k = 1; k <= itens.rowCount(); ++k) {
            const int i = k - 1;
            const Currency acrescimo = itens.field(i, QStringLiteral("acrescimo")).asCurrency();
            const Currency desconto = itens.field(i, QStringLiteral("desconto")).asCurrency();
            QVariant nota;
            Currency unitario, total;
            bool gratis;
            // With n = 3 the items at positions 4, 8, 12 of the group are free. This test comes
            // before the b_gratis one, so an item that was free and still falls on such a position
            // is written again as free.
            if (k % (n + 1) == 0) {
                nota = QStringLiteral("Gratis");
                // Optionals are still charged on a free item: a surcharge of 5.00 and a discount
                // of 2.00 leave 3.00. The unit price stays at the zero it was created with.
                total = acrescimo - desconto;
                gratis = true;
            } else if (itens.field(i, QStringLiteral("b_gratis")).asBool()) {
                // The stored price is only the starting value; it remains when the item is sold by
                // size and the size is not one of those listed below.
                unitario = itens.field(i, QStringLiteral("ite_003")).asCurrency();
                if (itens.field(i, QStringLiteral("b_venda_tamanho")).asBool()) {
                    const QString t = itens.field(i, QStringLiteral("tamanho")).asString();
                    const char *coluna = t == QLatin1String("P")    ? "valor_tam_p"
                                         : t == QLatin1String("M")  ? "valor_tam_m"
                                         : t == QLatin1String("G")  ? "valor_tam_g"
                                         : t == QLatin1String("GG") ? "valor_tam_gg"
                                         : t == QLatin1String("E")  ? "valor_tam_extra"
                                                                    : nullptr;
                    if (coluna)
                        unitario = itens.field(i, QLatin1String(coluna)).asCurrency();
                } else {
                    unitario = itens.field(i, QStringLiteral("valor_produto")).asCurrency();
                }
                // While an item is free its ite_005 holds surcharge less discount, so adding it
                // restores the full amount: 2 units at 10.00 plus 3.00 give 23.00. Clearing
                // b_gratis in the same update keeps a later run from adding the price again.
                total = (itens.field(i, QStringLiteral("ite_002")).asQuantity() * unitario
                         + itens.field(i, QStringLiteral("ite_005")).asCurrency())
                            .round2();
                gratis = false;
            } else {
                // An item that was paid and stays paid is not touched and keeps its stored price
                // and total.
                continue;
            }
            // For an item that goes back to paid, nota is still a null QVariant, which clears the
            // "Gratis" mark in ite_006.
            c.exec(QStringLiteral("update vendaitem set ite_006 = :ite_006, ite_003 = :ite_003, ite_005 = :ite_005, "
                                  "b_gratis = :b_gratis where emp_001 = :emp and ven_001 = :venda and ite_001 = :item"),
                   Params{{QStringLiteral("ite_006"), nota},
                          {QStringLiteral("ite_003"), QVariant::fromValue(unitario)},
                          {QStringLiteral("ite_005"), QVariant::fromValue(total)},
                          {QStringLiteral("b_gratis"), gratis},
                          {QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("venda"), iVenda},
                          {QStringLiteral("item"), itens.field(i, QStringLiteral("ite_001")).asInt()}});
        }
    }
}

} // namespace

void RecalcularGratis(Connection &c, const Sessao &s, int iVenda)
{
    try {
        // One transaction covers all the groups, so an error in a later product also undoes the
        // changes to earlier ones. The exception ends here: the caller gets neither an error nor a
        // return value, only the operator sees the message.
        c.transaction([&] { recalcularGratis(c, s, iVenda); });
    } catch (const std::exception &) {
        informacao(QStringLiteral("Não foi possível recalcular os itens!"));
    }
}

} // namespace core
