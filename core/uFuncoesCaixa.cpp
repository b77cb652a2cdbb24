/*
 * Records movements of cash sessions, customer accounts and bank accounts, and changes the account
 * balances in the same transaction as the movement rows. Both cash insert overloads and the
 * reversal end in one insert, so its numbering lock covers them all. Direction travels in the
 * movement type, "E" or "S", and amounts are not negated to show it. The two SQL-text functions
 * supply the net card amount that Atualiza_Saldo_Conta subtracts.
 */
#include "core/uFuncoesCaixa.h"

#include "core/Database.h"

namespace core {

namespace {

// Callers pass 0 for a missing link; it must reach the table as NULL, or it would be stored as a
// reference to a row numbered 0.
QVariant idOuNulo(int id)
{
    return id != 0 ? QVariant(id) : QVariant();
}

QVariant dinheiro(Currency v)
{
    return QVariant::fromValue(v);
}

// An unset date is sent as an explicit null and is not replaced by the current time.
QVariant dataOuNula(const QDateTime &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

// Computes the number inside the insert and gets it back through returning. With items 1 to 3 in
// the session the new entry gets 4; in an empty session coalesce gives 0 and the entry gets 1. The
// company comes from s, but the user comes from it.id_usuario.
int InserirCaixaItem(Connection &c, const Sessao &s, const CaixaItem &it)
{
    int item = 0;
    // The lock must be a statement of its own before the insert: at PostgreSQL's default isolation
    // level the insert then takes its snapshot after the wait and sees the other terminal's
    // committed number. It is held until the outermost transaction ends, so a long caller
    // transaction keeps other writers to that session waiting.
    c.transaction([&] {
        // Terminals writing into one session take turns to draw the next number.
        c.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('caixaitem'), :id_caixa)"),
               Params{{QStringLiteral("id_caixa"), it.id_caixa}});
        // The column item gets the subselect's number, while the parameter :item carries
        // item_encerravenda.
        const Result r = c.exec(
            QStringLiteral(" insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, "
                           " valor, data, hora, observacao, id_formapgto, "
                           " id_venda, item_encerravenda, id_encerravenda, classificacao, antecipado, id_cpagar, id_creceber, id_usuario ) "
                           " values (:id_caixa, :emp, "
                           " (select coalesce(max(item),0)+1 as item from caixaitem where id_empresa=:emp and id_caixa=:id_caixa), "
                           " :tipo_mov , :valor, localtimestamp, localtime, :obs, :id_formapgto, :id_venda, :item, "
                           " :id_encerravenda , :classificacao_mov, :antecipado, :id_cpagar, :id_creceber, :id_usuario ) returning item"),
            Params{{QStringLiteral("id_caixa"), it.id_caixa},
                   {QStringLiteral("emp"), s.iEmp},
                   {QStringLiteral("tipo_mov"), it.tipo_mov.toUpper()},
                   {QStringLiteral("valor"), dinheiro(it.valor)},
                   {QStringLiteral("obs"), it.obs},
                   {QStringLiteral("id_formapgto"), it.id_formapgto},
                   {QStringLiteral("id_venda"), idOuNulo(it.id_venda)},
                   {QStringLiteral("item"), idOuNulo(it.item_encerravenda)},
                   {QStringLiteral("id_encerravenda"), idOuNulo(it.id_encerravenda)},
                   {QStringLiteral("classificacao_mov"), it.classificacao_mov},
                   {QStringLiteral("antecipado"), it.antecipado},
                   {QStringLiteral("id_cpagar"), idOuNulo(it.id_cpagar)},
                   {QStringLiteral("id_creceber"), idOuNulo(it.id_creceber)},
                   {QStringLiteral("id_usuario"), idOuNulo(it.id_usuario)}});
        item = r.field(0, 0).asInt();
    });
    return item;
}

// Packs the arguments into a CaixaItem for the other overload. It takes no user, so id_usuario
// stays 0 and is stored as NULL. Note that id_encerravenda comes before item_encerravenda; the
// compiler cannot catch a swap of two ints.
int InserirCaixaItem(Connection &c, const Sessao &s, int id_caixa, int id_formapgto, Currency valor,
                     const QString &tipo_mov, const QString &obs, int id_venda, int id_encerravenda,
                     int item_encerravenda, bool antecipado, const QString &classificacao_mov, int id_cpagar,
                     int id_creceber)
{
    CaixaItem it;
    it.id_caixa = id_caixa;
    it.id_formapgto = id_formapgto;
    it.valor = valor;
    it.tipo_mov = tipo_mov;
    it.obs = obs;
    it.id_venda = id_venda;
    it.id_encerravenda = id_encerravenda;
    it.item_encerravenda = item_encerravenda;
    it.antecipado = antecipado;
    it.classificacao_mov = classificacao_mov;
    it.id_cpagar = id_cpagar;
    it.id_creceber = id_creceber;
    return InserirCaixaItem(c, s, it);
}

// Reads the original entry, turns its direction round and inserts the result as a new entry,
// leaving the original row unchanged. The filter on id_situacao makes a closed session give no
// row, just like an unknown item.
bool EstornoCaixaItem(Connection &c, const Sessao &s, int id_caixa, int caixaitem, int id_empresa)
{
    bool estornado = false;
    c.transaction([&] {
        // The session row is held so that it cannot be closed under the reversal.
        const Result r = c.exec(
            QStringLiteral(" select ci.id_formapgto, ci.valor,  ci.id_cpagar, ci.id_creceber, ci.item_encerravenda, "
                           " ci.id_encerravenda,   ci.antecipado, ci.tipo_movimento, ci.id_venda, ci.classificacao "
                           " from caixaitem ci  join caixa c on c.id_caixa=ci.id_caixa and c.id_empresa=ci.id_empresa "
                           " where c.id_situacao=4  and ci.id_caixa=%1 and ci.item=%2 and ci.id_empresa=%3 for share of c")
                .arg(id_caixa)
                .arg(caixaitem)
                .arg(id_empresa));
        // Leaves only the lambda: nothing is written and estornado stays false.
        if (r.isEmpty())
            return;
        CaixaItem it;
        it.id_caixa = id_caixa;
        const QString classificacao = r.field(0, QStringLiteral("classificacao")).asString();
        // Type and classification change together. A withdrawal 'S'/'R' becomes 'E'/'C', change
        // 'S'/'T' becomes 'E'/'T', a sale's payment 'E'/'V' becomes 'S'/'E' and a supply 'E'/'S'
        // becomes 'S'/'D'.
        if (r.field(0, QStringLiteral("tipo_movimento")).asString() == QLatin1String("S")) {
            it.tipo_mov = QStringLiteral("E");
            // The change taken back stays a change movement, not another credit.
            it.classificacao_mov = classificacao == QLatin1String(classificacaoCaixa::TROCO) ? classificacao : QStringLiteral("C");
        } else {
            it.tipo_mov = QStringLiteral("S");
            it.classificacao_mov = classificacao == QLatin1String("V") ? QStringLiteral("E") : QStringLiteral("D");
        }
        // Copied with its sign, because the opposite type alone cancels the entry; negating the
        // amount as well would undo the reversal.
        it.valor = r.field(0, QStringLiteral("valor")).asCurrency();
        it.id_formapgto = r.field(0, QStringLiteral("id_formapgto")).asInt();
        it.id_venda = r.field(0, QStringLiteral("id_venda")).asInt();
        it.id_encerravenda = r.field(0, QStringLiteral("id_encerravenda")).asInt();
        it.item_encerravenda = r.field(0, QStringLiteral("item_encerravenda")).asInt();
        it.antecipado = r.field(0, QStringLiteral("antecipado")).asBool();
        it.id_cpagar = r.field(0, QStringLiteral("id_cpagar")).asInt();
        it.id_creceber = r.field(0, QStringLiteral("id_creceber")).asInt();
        it.obs = QStringLiteral("Estorno do movimento %1").arg(caixaitem);
        // The insert takes its company from the Sessao, so one is built with id_empresa: the
        // reversal must land beside the entry read above even when s carries another company. It
        // runs inside this transaction, while the session row is still held.
        InserirCaixaItem(c, Sessao{id_empresa, s.iUsuario}, it);
        estornado = true;
    });
    return estornado;
}

// Works in up to three steps: movement row, customer balance, then the receivable if asked for.
// All amounts are net of interest, so a receipt of 110.00 with 10.00 interest moves 100.00.
void InserirMovimentoContaCliente(Connection &c, const MovimentoContaCliente &m)
{
    // The comparisons below are case-sensitive; a lower-case "e" left as it is would be
    // subtracted.
    const QString tipo = m.tipo_movimento.toUpper();
    // Interest paid with a credit-account receipt is not part of the account movement.
    const Currency valor = m.valor - m.juros;
    c.transaction([&] {
        c.exec(QStringLiteral(" insert into movimentocontacliente (id_empresa, id_cliente, id_usuario, "
                              " valor, tipo_movimento, observacao, data, id_venda, lancamento_manual) "
                              " values (:emp,:idcc,:iduser,:valor,:tipomov,:obs, :data, :id_venda, :lancamento_manual )"),
               Params{{QStringLiteral("emp"), m.id_empresa},
                      {QStringLiteral("idcc"), m.id_cliente},
                      {QStringLiteral("iduser"), m.id_usuario},
                      {QStringLiteral("valor"), dinheiro(valor)},
                      {QStringLiteral("tipomov"), tipo},
                      {QStringLiteral("obs"), m.observacao},
                      {QStringLiteral("data"), dataOuNula(m.data)},
                      {QStringLiteral("id_venda"), idOuNulo(m.id_venda)},
                      {QStringLiteral("lancamento_manual"), m.lancamento_manual}});
        // Only the sign is put into the text; the values stay bound parameters. A balance of 50.00
        // with an "S" of 80.00 ends at -30.00, a negative balance being what the customer owes.
        // Without coalesce a NULL balance would stay NULL whatever was added.
        c.exec(QStringLiteral(" update clientes set saldo_atual = coalesce(saldo_atual,0.00) %1 :valor "
                              " where emp_001=:emp and cli_001=:idcc")
                   .arg(tipo == QLatin1String("E") ? QLatin1Char('+') : QLatin1Char('-')),
               Params{{QStringLiteral("valor"), dinheiro(valor)},
                      {QStringLiteral("emp"), m.id_empresa},
                      {QStringLiteral("idcc"), m.id_cliente}});
        if (!m.gera_contas_receber)
            return;
        if (tipo == QLatin1String("E")) {
            // Receivables are cancelled by sale, so a credit without one stops here with its
            // movement and balance already written.
            if (m.id_venda == 0)
                return;
            // Receivables already cancelled keep who cancelled them and when.
            c.exec(QStringLiteral(" update creceber set id_situacao=2 , data_cancelamento=localtimestamp, "
                                  " id_usuario_cancelamento=:usuario "
                                  " where id_venda=:id_venda and id_empresa=:emp and id_situacao not in (2, 7)"),
                   Params{{QStringLiteral("usuario"), m.id_usuario},
                          {QStringLiteral("id_venda"), m.id_venda},
                          {QStringLiteral("emp"), m.id_empresa}});
        } else if (tipo == QLatin1String("S")) {
            // Both stay null in the receivable when there is no sale, the sale is not found or its
            // column is NULL.
            QVariant nota, valorNota;
            if (m.id_venda != 0) {
                const Result v = c.exec(QStringLiteral("select Ven_029, ven_009 from venda where ven_001=%1 and emp_001=%2")
                                            .arg(m.id_venda)
                                            .arg(m.id_empresa));
                if (!v.isEmpty()) {
                    if (!v.field(0, 0).isNull())
                        nota = v.field(0, 0).asInt();
                    if (!v.field(0, 1).isNull())
                        valorNota = dinheiro(v.field(0, 1).asCurrency());
                }
            }
            // The receivable opens with nothing paid and falls due at once. A note number of 152
            // gives the description "Venda 152"; without a number only the word and its space
            // remain. A type other than "E" or "S" lowers the balance above but opens nothing
            // here.
            c.exec(QStringLiteral(" insert into creceber (id_empresa, data, id_cliente, id_conta, id_usuario, id_venda, "
                                  " nota, descricao, valor_nota, valor, valor_pago, data_vencimento, id_situacao) "
                                  " values (:emp, localtimestamp, :id_cliente,:id_cont, :id_user, :id_venda , :nota, :desc, "
                                  " :valor_nota, :valor,0, localtimestamp, 4  )"),
                   Params{{QStringLiteral("emp"), m.id_empresa},
                          {QStringLiteral("id_cliente"), m.id_cliente},
                          {QStringLiteral("id_cont"), m.conta_formapag},
                          {QStringLiteral("id_user"), m.id_usuario},
                          {QStringLiteral("id_venda"), idOuNulo(m.id_venda)},
                          {QStringLiteral("nota"), nota},
                          {QStringLiteral("desc"), QStringLiteral("Venda %1").arg(nota.isValid() ? QString::number(nota.toInt()) : QString())},
                          {QStringLiteral("valor_nota"), valorNota},
                          {QStringLiteral("valor"), dinheiro(valor)}});
        }
    });
}

int InserirMovimentoContaCorrente(Connection &c, const MovimentoContaCorrente &m)
{
    const QString tipo = m.tipo_movimento.toUpper();
    int id = 0;
    c.transaction([&] {
        const Result r = c.exec(QStringLiteral(" insert into movimentocontacorrente (id_empresa, id_contacorrente, id_cpagar, "
                              " id_creceber,  valor, tipo_movimento, id_usuario, observacao, data) "
                              " values (:emp,:idcc,:idcpagar,:idcreceber,:valor,:tipomov, :iduser, :obs, :data) "
                              " returning id_movimento"),
               Params{{QStringLiteral("emp"), m.id_empresa},
                      {QStringLiteral("idcc"), m.id_contacorrente},
                      {QStringLiteral("idcpagar"), idOuNulo(m.id_cpagar)},
                      {QStringLiteral("idcreceber"), idOuNulo(m.id_creceber)},
                      {QStringLiteral("valor"), dinheiro(m.valor)},
                      {QStringLiteral("tipomov"), tipo},
                      {QStringLiteral("iduser"), m.id_usuario},
                      {QStringLiteral("obs"), m.observacao},
                      {QStringLiteral("data"), dataOuNula(m.data)}});
        id = r.field(0, 0).asInt();
        // A balance never set counts as zero rather than swallowing every movement.
        c.exec(QStringLiteral("update contacorrente set saldo = coalesce(saldo, 0) %1 :valor "
                              " where id_empresa=:emp and id_contacorrente=:idcc")
                   .arg(tipo == QLatin1String("E") ? QLatin1Char('+') : QLatin1Char('-')),
               Params{{QStringLiteral("valor"), dinheiro(m.valor)},
                      {QStringLiteral("emp"), m.id_empresa},
                      {QStringLiteral("idcc"), m.id_contacorrente}});
    });
    return id;
}

bool VerificaSaldoFiado(Connection &c, Currency &saldo, Currency &limite, int id_cliente, int id_empresa, Currency valor)
{
    const Result r = c.exec(QStringLiteral(" select coalesce(limite_credito, 0.00) as limite, "
                                           " coalesce(saldo_atual,0.00) as saldo , b_limite_fiado "
                                           " from clientes where cli_001=%1 and emp_001=%2")
                                .arg(id_cliente)
                                .arg(id_empresa));
    if (r.isEmpty())
        return false;
    saldo = r.field(0, QStringLiteral("saldo")).asCurrency();
    limite = r.field(0, QStringLiteral("limite")).asCurrency();
    // Without the limit flag any amount passes; the test comes after both outputs are filled so
    // the caller still gets them.
    if (!r.field(0, QStringLiteral("b_limite_fiado")).asBool())
        return true;
    return saldo - valor >= -limite;
}

// count returns a row even when nothing matches, so row 0 can be read without an isEmpty test.
bool VerificaContasReceber(Connection &c, const Sessao &s, int iVenda)
{
    const Result r = c.exec(QStringLiteral("select count(1) as qtde from creceber where id_empresa=%1 and id_venda=%2")
                                .arg(s.iEmp)
                                .arg(iVenda));
    return r.field(0, 0).asInt() > 0;
}

// The outer parentheses are needed because sqlLiquidoCartao multiplies this text by the fee;
// without them only the change would be multiplied. A payment of 80.00 with 20.00 change gives
// 100.00.
QString sqlValorRecebidoPagamento(const QString &pagamento)
{
    return QStringLiteral("(%1.ite_003 + coalesce(%1.troco_dinheiro, 0))").arg(pagamento);
}

// For 100.00 brought in and a fee of 2.5 percent the result is 97.50. The cast wraps the whole
// expression, so rounding happens once, on the net amount.
QString sqlLiquidoCartao(const QString &pagamento, const QString &forma)
{
    return QStringLiteral("cast(%1 - %1 * coalesce(%2.taxa_cartao, 0) / 100 as numeric(15,2))")
        .arg(sqlValorRecebidoPagamento(pagamento), forma);
}

// Picks the sale's rows with compensado = 0 whose payment form uses card control and names an
// account. The rows are not marked afterwards, so a second call for the same sale subtracts the
// amounts again.
void Atualiza_Saldo_Conta(Connection &c, const Sessao &s, int idvenda)
{
    c.transaction([&] {
        // Closing and payment form are matched within the sale's company.
        const Result r = c.exec(
            QStringLiteral("select ") + sqlLiquidoCartao(QStringLiteral("i"), QStringLiteral("f")) +
            QStringLiteral(" as valor, "
                           " f.id_contacorrente from encerravendaitem i "
                           " inner join encerravenda e on e.enc_001 = i.enc_001 and e.emp_001 = i.emp_001 "
                           " inner join formapgto f on f.for_001 = i.id_formapgto and f.emp_001 = i.emp_001 "
                           " where e.ven_001 = :idvenda and i.emp_001 = :idempresa and i.compensado = 0 "
                           " and f.utiliza_controle_cartao = true and f.id_contacorrente > 0 "
                           " order by i.enc_001, i.ite_001"),
            Params{{QStringLiteral("idvenda"), idvenda}, {QStringLiteral("idempresa"), s.iEmp}});
        // One update per payment, so two cards on the same account both count: 97.50 and 48.75
        // lower it by 146.25.
        for (int i = 0; i < r.rowCount(); ++i)
            c.exec(QStringLiteral("update contacorrente set saldo = coalesce(saldo, 0) - :valor "
                                  " where id_contacorrente = :id_contacorrente and id_empresa = :id_empresa"),
                   Params{{QStringLiteral("valor"), dinheiro(r.field(i, QStringLiteral("valor")).asCurrency())},
                          {QStringLiteral("id_contacorrente"), r.field(i, QStringLiteral("id_contacorrente")).asInt()},
                          {QStringLiteral("id_empresa"), s.iEmp}});
    });
}

} // namespace core
