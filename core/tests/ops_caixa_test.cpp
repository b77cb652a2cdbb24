/*
 * Runs the cash session, customer account, bank account and receivable operations against the test
 * database and checks the rows and balances they leave behind. A test calls the operation under
 * test on db(), then reads the tables back on that same connection as text through linhas, texto
 * or conta, so the expected values are literal strings. SetUp rebuilds company 901 before each
 * test, which is why ids, balances and item numbers can be written out. Cleanup covers that
 * company alone, so tests that add rows for company 902 delete them themselves.
 */
#include "core/uFuncoesCaixa.h"
#include "ops_apoio.h"

using namespace core;
using namespace ops;

namespace {

// The list follows item order, so with numbering from 1 the row at index n is item n + 1. Expected
// strings in the tests depend on this exact column order; a column added or moved here changes
// every one of them.
QStringList itensCaixa(int caixa = CAIXA_ABERTO)
{
    return linhas(QStringLiteral("select item, tipo_movimento, valor, observacao, id_formapgto, id_venda, item_encerravenda, "
                                 "id_encerravenda, classificacao, antecipado, id_cpagar, id_creceber "
                                 "from caixaitem where id_empresa=%1 and id_caixa=%2 order by item").arg(EMP).arg(caixa));
}

// Amounts are parsed from text with a dot as decimal separator, so a value such as 12.34 never
// passes through a binary double.
Currency m(const char *v)
{
    return Currency::fromString(QLatin1String(v));
}

} // namespace

TEST_F(OpsTest, CashItemsAreNumberedWithinTheSession)
{
    // The fixture creates both sessions without items, so the first insert returns 1.
    EXPECT_EQ(InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, m("100.00"), "E", "Abertura de caixa", 0, 0, 0, false, "S", 0, 0), 1);
    EXPECT_EQ(InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, m("10.00"), "E", "", 0, 0, 0, false, "V", 0, 0), 2);
    EXPECT_EQ(InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, m("5.00"), "S", "", 0, 0, 0, false, "R", 0, 0), 3);
    // Another session and another company number on their own.
    EXPECT_EQ(InserirCaixaItem(db(), s, CAIXA_FECHADO, DINHEIRO, m("1.00"), "E", "", 0, 0, 0, false, "V", 0, 0), 1);
    // The insert into the other session did not advance this one: the open session goes from 3 to
    // 4. The lower case type is accepted as well.
    EXPECT_EQ(InserirCaixaItem(db(), s, CAIXA_ABERTO, CARTAO, m("7.50"), "e", "", 0, 0, 0, false, "V", 0, 0), 4);
}

TEST_F(OpsTest, CashItemNullRules)
{
    // Zero is not treated alike in all columns: payment form 0 is stored as 0, while sale,
    // closing, closing item, payable and receivable 0 become null.
    InserirCaixaItem(db(), s, CAIXA_ABERTO, 0, m("12.34"), "e", "obs", 0, 0, 0, false, "C", 0, 0);
    // The call takes sale 40, closing 10 and closing item 2 in that order, but itensCaixa selects
    // the closing item before the closing, hence 40|2|10 in the expected row.
    InserirCaixaItem(db(), s, CAIXA_ABERTO, CARTAO, m("50.00"), "E", "", 40, 10, 2, true, "V", 6, 8);
    // The lower case type comes back as E, and the empty observation of the second row stays an
    // empty string, since linhas would show a null as <null>.
    EXPECT_EQ(itensCaixa(), (QStringList{"1|E|12.34|obs|0|<null>|<null>|<null>|C|false|<null>|<null>",
                                         "2|E|50.00||2|40|2|10|V|true|6|8"}));
    // The server's date and time of the insert.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from caixaitem where id_empresa=%1 and data is not null and hora is not null "
                                   "and data > localtimestamp - interval '1 hour'").arg(EMP)),
              2);
}

TEST_F(OpsTest, CashReversalTypesAndClasses)
{
    // A reversal swaps E and S. The class depends on the original type too: V received becomes E,
    // but V paid out becomes C. The other incoming classes here, C and S, become D; the outgoing D
    // and R become C; T is kept.
    struct Caso {
        const char *tipo, *classe, *tipoEstorno, *classeEstorno;
    } casos[] = {
        {"E", "V", "S", "E"}, {"S", "D", "E", "C"}, {"E", "C", "S", "D"},
        {"E", "S", "S", "D"}, {"S", "R", "E", "C"}, {"S", "V", "E", "C"},
        // The change handed over in cash, taken back by a cancelled sale: still a change movement.
        {"S", "T", "E", "T"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QLatin1String(c.tipo), QLatin1String(c.classe)).toStdString());
        // Starting over for each case empties the session, so the original is item 2 and its
        // reversal item 3 every time.
        criaFixture();
        // The opening entry takes number 1, so the reversed item's number differs from the first
        // one and the text "Estorno do movimento 2" proves which item was reversed.
        InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, m("1.00"), "E", "abertura", 0, 0, 0, false, "S", 0, 0);
        const int item = InserirCaixaItem(db(), s, CAIXA_ABERTO, CARTAO, m("50.00"), QLatin1String(c.tipo), "original",
                                          40, 10, 3, true, QLatin1String(c.classe), 6, 8);
        EXPECT_TRUE(EstornoCaixaItem(db(), s, CAIXA_ABERTO, item, EMP));
        // The reversal keeps the amount positive and copies payment form, sale, closing, advance
        // flag, payable and receivable from the original. value(2) yields an empty string when the
        // third row is missing, so the case fails by comparison instead of by an index out of
        // range.
        EXPECT_EQ(itensCaixa().value(2), QStringLiteral("3|%1|50.00|Estorno do movimento 2|2|40|3|10|%2|true|6|8")
                                             .arg(QLatin1String(c.tipoEstorno), QLatin1String(c.classeEstorno)));
    }
}

TEST_F(OpsTest, ReversalRefusedForAClosedSessionOrAMissingItem)
{
    // Item 1 exists only in the closed session. The three calls below therefore fail for different
    // reasons: the session is closed, the open session has no item 1, and the other company has no
    // such session.
    InserirCaixaItem(db(), s, CAIXA_FECHADO, DINHEIRO, m("30.00"), "E", "", 0, 0, 0, false, "V", 0, 0);
    EXPECT_FALSE(EstornoCaixaItem(db(), s, CAIXA_FECHADO, 1, EMP));
    EXPECT_FALSE(EstornoCaixaItem(db(), s, CAIXA_ABERTO, 1, EMP));
    EXPECT_FALSE(EstornoCaixaItem(db(), s, CAIXA_FECHADO, 1, EMP + 1));
    // Still the one original row: a refused reversal inserts nothing.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from caixaitem where id_empresa=%1").arg(EMP)), 1);
}

TEST_F(OpsTest, CreditLimitCheck)
{
    // With the limit enforced, the sale passes while balance + limit - amount is not below zero:
    // -80.00 + 100.00 leaves 20.00, so 20.00 passes and 20.01 does not. A positive balance adds to
    // the limit, 10.00 + 50.00 = 60.00. Without enforcement even a balance of -500.00 with limit 0
    // passes.
    struct Caso {
        const char *limite;
        bool imposto;
        const char *saldo, *valor;
        bool pode;
    } casos[] = {
        {"100.00", true, "-80.00", "20.00", true},
        {"100.00", true, "-80.00", "20.01", false},
        {"0", true, "0", "0.01", false},
        {"0", true, "0", "0", true},
        {"0", false, "-500.00", "100.00", true},
        {"50.00", true, "10.00", "60.00", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.limite), QLatin1String(c.saldo), QLatin1String(c.valor)).toStdString());
        // Each case overwrites all three columns of the same customer, so nothing carries over
        // from the case before.
        db().exec(QStringLiteral("update clientes set limite_credito=:l, b_limite_fiado=:b, saldo_atual=:s where cli_001=300 and emp_001=:e"),
                  Params{{"l", QVariant::fromValue(m(c.limite))}, {"b", c.imposto}, {"s", QVariant::fromValue(m(c.saldo))}, {"e", EMP}});
        Currency saldo, limite;
        EXPECT_EQ(VerificaSaldoFiado(db(), saldo, limite, CLIENTE, EMP, m(c.valor)), c.pode);
        // Both outputs are filled on refusal too, as in the 20.01 case.
        EXPECT_EQ(saldo, m(c.saldo));
        EXPECT_EQ(limite, m(c.limite));
    }
    // NULLs read as zero; an unknown customer leaves the outputs alone.
    db().exec(QStringLiteral("update clientes set limite_credito=null, saldo_atual=null, b_limite_fiado=true where cli_001=300 and emp_001=:e"),
              Params{{"e", EMP}});
    // Starting from values other than zero tells an output written as zero apart from one never
    // written.
    Currency saldo = m("9.99"), limite = m("8.88");
    EXPECT_TRUE(VerificaSaldoFiado(db(), saldo, limite, CLIENTE, EMP, Currency()));
    EXPECT_EQ(saldo, Currency());
    EXPECT_EQ(limite, Currency());
    saldo = m("9.99");
    limite = m("8.88");
    EXPECT_FALSE(VerificaSaldoFiado(db(), saldo, limite, CLIENTE, EMP + 1, Currency()));
    EXPECT_EQ(saldo, m("9.99"));
    EXPECT_EQ(limite, m("8.88"));
}

TEST_F(OpsTest, CustomerDebitOpensTheSaleReceivableAndCreditCancelsTheOpenOnes)
{
    // The note number 4321 and the total 130.00 reappear in the receivable as nota and valor_nota,
    // while its own valor is the 80.00 debited.
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_029, ven_009, sit_001) values (55, 901, 4321, 130.00, 1)"));
    MovimentoContaCliente d;
    d.id_empresa = EMP;
    d.id_cliente = CLIENTE;
    d.id_usuario = USU;
    d.valor = m("80.00");
    d.tipo_movimento = QStringLiteral("s");
    d.data = AGORA();
    d.id_venda = 55;
    d.gera_contas_receber = true;
    d.conta_formapag = 5;
    InserirMovimentoContaCliente(db(), d);

    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, id_usuario, valor, tipo_movimento, observacao, data, id_venda, lancamento_manual "
                                    "from movimentocontacliente where id_empresa=%1").arg(EMP)),
              QStringList{"300|77|80.00|S||2026-12-16 14:05:33|55|false"});
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "-80.00");
    // The due date is compared inside the query because it follows the server's current date, not
    // the fixed 2026 date given in the movement.
    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, id_conta, id_usuario, id_venda, nota, descricao, valor_nota, valor, valor_pago, "
                                    "data_vencimento = current_date, id_situacao from creceber where id_empresa=%1").arg(EMP)),
              QStringList{"300|5|77|55|4321|Venda 4321|130.00|80.00|0.00|true|4"});

    // A paid receivable of the sale stays paid when the customer is credited back.
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, id_venda, valor, id_situacao) values (901, 55, 10, 7)"));
    // The copy keeps sale 55 and gera_contas_receber set. The two rows expected below show that a
    // credit opens no further receivable even so.
    MovimentoContaCliente e = d;
    e.tipo_movimento = QStringLiteral("E");
    e.id_usuario = 12;
    InserirMovimentoContaCliente(db(), e);
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "0.00");
    // The open receivable goes from status 4 to 2 and records user 12, who made the credit, not
    // user 77 of the debit.
    EXPECT_EQ(linhas(QStringLiteral("select valor, id_situacao, id_usuario_cancelamento, data_cancelamento is not null "
                                    "from creceber where id_empresa=%1 order by id_creceber").arg(EMP)),
              (QStringList{"80.00|2|12|true", "10.00|7|<null>|false"}));
}

TEST_F(OpsTest, CustomerMovementWithoutSaleOrReceivable)
{
    MovimentoContaCliente d;
    d.id_empresa = EMP;
    d.id_cliente = CLIENTE;
    d.id_usuario = USU;
    d.valor = m("25.00");
    d.tipo_movimento = QStringLiteral("S");
    d.observacao = QStringLiteral("ajuste");
    d.data = AGORA();
    d.lancamento_manual = true;
    // gera_contas_receber is still at its default here, and this first debit opens no receivable.
    InserirMovimentoContaCliente(db(), d);
    // No sale: a debit with gera_contas_receber still opens a receivable without a number.
    d.gera_contas_receber = true;
    d.lancamento_manual = false;
    InserirMovimentoContaCliente(db(), d);
    EXPECT_EQ(linhas(QStringLiteral("select valor, id_venda, lancamento_manual from movimentocontacliente where id_empresa=%1 "
                                    "order by id_movimento").arg(EMP)),
              (QStringList{"25.00|<null>|true", "25.00|<null>|false"}));
    // One row for two debits. Without a sale the note number is null, so the description ends
    // after "Venda " with its trailing space.
    EXPECT_EQ(linhas(QStringLiteral("select id_venda, nota, descricao, valor_nota, valor from creceber where id_empresa=%1").arg(EMP)),
              QStringList{"<null>|<null>|Venda |<null>|25.00"});
    // Both debits count, with or without a receivable: 0 - 25.00 - 25.00.
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "-50.00");
}

TEST_F(OpsTest, InterestOfACreditAccountReceiptStaysOutOfTheAccount)
{
    db().execRaw(QStringLiteral("update clientes set saldo_atual = -150 where cli_001=300 and emp_001=901"));
    MovimentoContaCliente r;
    r.id_empresa = EMP;
    r.id_cliente = CLIENTE;
    r.id_usuario = USU;
    // The amount includes the interest: of 110.00 received, 10.00 is interest, so 100.00 is
    // recorded and the balance goes from -150 to -50.00.
    r.valor = m("110.00");
    r.juros = m("10.00");
    r.tipo_movimento = QStringLiteral("E");
    r.observacao = QStringLiteral("Pagamento de conta ");
    r.data = AGORA();
    InserirMovimentoContaCliente(db(), r);
    EXPECT_EQ(texto(QStringLiteral("select valor from movimentocontacliente where id_empresa=%1").arg(EMP)), "100.00");
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "-50.00");
    // The next movement carries no interest of its own.
    r.juros = Currency();
    r.valor = m("20.00");
    // The struct is reused, so the interest had to be cleared first; otherwise only 10.00 of these
    // 20.00 would reach the account. Now -50.00 + 20.00 = -30.00.
    InserirMovimentoContaCliente(db(), r);
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "-30.00");
}

TEST_F(OpsTest, BankAccountMovements)
{
    // The cases share one account and their order matters, as each balance builds on the last:
    // 1000.00 + 100.00 = 1100.00, - 30.50 = 1069.50, - 0.50 = 1069.00. Type T lowers the balance
    // just as S does.
    struct Caso {
        const char *tipo, *valor;
        int cpagar, creceber;
        const char *linha, *saldo;
    } casos[] = {
        {"e", "100.00", 0, 7, "1|<null>|7|100.00|E|77|x", "1100.00"},
        {"S", "30.50", 4, 0, "1|4|<null>|30.50|S|77|x", "1069.50"},
        {"T", "0.50", 0, 0, "1|<null>|<null>|0.50|T|77|x", "1069.00"},
    };
    for (const Caso &c : casos) {
        MovimentoContaCorrente mv;
        mv.id_empresa = EMP;
        mv.id_contacorrente = CONTA;
        mv.id_usuario = USU;
        mv.valor = m(c.valor);
        mv.tipo_movimento = QLatin1String(c.tipo);
        mv.observacao = QStringLiteral("x");
        mv.data = AGORA();
        mv.id_cpagar = c.cpagar;
        mv.id_creceber = c.creceber;
        // The returned id is the key of the new movement, used below to read back that row alone.
        const int id = InserirMovimentoContaCorrente(db(), mv);
        EXPECT_EQ(linhas(QStringLiteral("select id_contacorrente, id_cpagar, id_creceber, valor, tipo_movimento, id_usuario, observacao "
                                        "from movimentocontacorrente where id_movimento=%1").arg(id)),
                  QStringList{QLatin1String(c.linha)});
        EXPECT_EQ(texto(QStringLiteral("select saldo from contacorrente where id_contacorrente=1 and id_empresa=%1").arg(EMP)),
                  QLatin1String(c.saldo));
    }
}

TEST_F(OpsTest, ReceivablesOfASaleAnyStatus)
{
    EXPECT_FALSE(VerificaContasReceber(db(), s, 70));
    // Status 2 on sale 70 still counts as a receivable. Sale 71 has one only under company 902, so
    // the session's company must not see it.
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, id_venda, valor, id_situacao) values (901, 70, 10, 2), (902, 71, 10, 4)"));
    EXPECT_TRUE(VerificaContasReceber(db(), s, 70));
    EXPECT_FALSE(VerificaContasReceber(db(), s, 71));
    db().execRaw(QStringLiteral("delete from creceber where id_empresa = 902"));
}

TEST_F(OpsTest, CardAmountsTakenBackFromTheBankWithinTheCompany)
{
    // Closing number 11 exists in both companies: for sale 61 in 901 and for sale 60 in 902.
    // Matching closings to items by number alone would pull the 70.00 card into sale 60 and take
    // back another 68.25. The 2.50 percent fee and account 1 come from the fixture's card payment
    // form.
    db().execRaw(QStringLiteral(R"(
insert into encerravenda (enc_001, emp_001, ven_001) values (10, 901, 60), (11, 901, 61);
insert into encerravendaitem (enc_001, emp_001, ite_001, ite_003, id_formapgto, compensado, troco_dinheiro) values
  (10, 901, 1, 100.00, 2, 0, 0),   -- card credited to the account: 97.50 back
  (10, 901, 2, 40.00, 2, 1, 0),    -- card still pending, never credited
  (10, 901, 3, 33.33, 2, 0, 0),    -- 33.33 - 0.833 = 32.4967 -> 32.50
  (10, 901, 4, 20.00, 1, 0, 0),    -- cash
  (10, 901, 5, 42.90, 2, 0, 7.10), -- card of 50.00 that gave 7.10 change: 50.00 - 1.25 = 48.75
  (11, 901, 1, 70.00, 2, 0, 0);    -- card of another sale
insert into empresas (emp_001, emp_002) values (902, 'OUTRA');
insert into encerravenda (enc_001, emp_001, ven_001) values (11, 902, 60);
)"));
    Atualiza_Saldo_Conta(db(), s, 60);
    // 1000.00 - 97.50 - 32.50 - 48.75
    EXPECT_EQ(texto(QStringLiteral("select saldo from contacorrente where id_contacorrente=1 and id_empresa=%1").arg(EMP)), "821.25");
    db().execRaw(QStringLiteral("delete from encerravenda where emp_001 = 902; delete from empresas where emp_001 = 902"));
}
