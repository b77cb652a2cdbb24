// Receipt of credit-account receivables: the interest rules and amount due under a fixed clock, the
// balance credits, and the bookings on the real database (rows, refusals, two terminals, a failure midway,
// the POS receipt).
#include "counter/tests/venda_apoio.h"

#include "core/AppContext.h"
#include "counter/RecebimentoFiado.h"
#include "testsupport/TestDatabase.h"

#include <thread>

using namespace core;
using namespace counter;
using namespace venda;

namespace {

Currency M(const char *t)
{
    return Currency::fromString(QString::fromLatin1(t));
}

QString linhas(const QString &sql)
{
    const Result r = db().exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList campos;
        for (int k = 0; k < r.columnCount(); ++k)
            campos << r.field(i, k).asString();
        out << campos.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

TEST(recebimento_juros, InterestAndAmountDueUnderAFixedClock)
{
    struct Caso {
        int regra;
        const char *valor;
        const char *pago_antes;
        QDate vencimento;
        QDate hoje;
        const char *juros;
        const char *devido; // nullptr: not checked
    };
    const QDate v(2026, 1, 10);
    const Caso casos[] = {
        {1, "150.00", "0", v, v.addDays(1), "3.00", "153.00"},
        {1, "150.00", "0", v, v, "0.00", "150.00"},
        {2, "100.00", "0", v, QDate(2026, 2, 10), "0.00", nullptr},
        {2, "100.00", "0", v, QDate(2026, 2, 11), "2.00", nullptr},
        {2, "100.00", "0", v, QDate(2026, 3, 11), "4.04", nullptr},
        {1, "100.00", "40.00", v, QDate(2026, 4, 1), "2.00", "62.00"},
        {3, "100.00", "0", v, QDate(2026, 4, 1), "0.00", "100.00"},
    };
    for (const Caso &k : casos) {
        ContaRecebimento r;
        r.valor = M(k.valor);
        r.valor_pago_db = M(k.pago_antes);
        r.data_vencimento = k.vencimento;
        r.taxa_juros = M("2");
        recalcula(r, k.regra, k.hoje);
        EXPECT_EQ(r.valor_juros.toString(2), QString::fromLatin1(k.juros)) << k.regra << " " << k.hoje.toString().toStdString();
        if (k.devido) {
            EXPECT_EQ(r.valor_restante_calc.toString(2), QString::fromLatin1(k.devido));
        }
        // The row starts paid in full.
        EXPECT_EQ(r.valor_pago, r.valor_restante_calc);
    }
}

TEST(recebimento_juros, CompoundMonthsRoundHalfToEvenWithoutDouble)
{
    EXPECT_EQ(mesesAtraso(QDate(2026, 1, 31), QDate(2026, 3, 1)), 0); // yesterday is 28 February
    EXPECT_EQ(mesesAtraso(QDate(2025, 1, 10), QDate(2026, 1, 11)), 12);
    // 100 * 1.02^3 - 100 = 6.1208; 0.005 ties: 50.25 * 1.1 - 50.25 = 5.025 -> 5.02.
    EXPECT_EQ(jurosAtraso(2, M("2"), M("100.00"), 60, 3).toString(2), QStringLiteral("6.12"));
    EXPECT_EQ(jurosAtraso(2, M("10"), M("50.25"), 40, 1).toString(2), QStringLiteral("5.02"));
    EXPECT_EQ(jurosAtraso(1, M("10"), M("50.35"), 1, 0).toString(2), QStringLiteral("5.04"));
    EXPECT_THROW(jurosAtraso(2, M("50"), M("100.00"), 0, 100000), std::overflow_error);
}

TEST(recebimento_juros, PaidInFullStaysPaidInFullAndPartialStays)
{
    ContaRecebimento r;
    r.valor = M("100.00");
    r.data_vencimento = QDate(2026, 1, 10);
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("100.00"));
    r.valor_desconto = M("10.00");
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("90.00"));
    r.valor_pago = M("30.00");
    r.valor_acrescimo = M("-5.00"); // a negative surcharge becomes 0
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("30.00"));
    EXPECT_EQ(r.valor_acrescimo, Currency());
}

TEST(recebimento_saldo, CreditIsThePrincipalSettled)
{
    struct Caso {
        const char *valor, *desconto, *pago_antes, *pagamento;
        bool quita;
        const char *credito;
    };
    const Caso casos[] = {
        {"100.00", "10.00", "0", "90.00", true, "100.00"},  // discount given back when settled
        {"100.00", "0", "0", "105.00", true, "100.00"},     // surcharge never reaches the balance
        {"100.00", "0", "0", "2.00", false, "2.00"},        // payment below the interest
        {"100.00", "0", "0", "40.00", false, "40.00"},
        {"100.00", "0", "40.00", "62.00", true, "60.00"},   // interest of the second payment left out
        {"100.00", "0", "100.00", "3.00", true, "0.00"},    // only interest left: nothing, never negative
    };
    for (const Caso &k : casos)
        EXPECT_EQ(creditoSaldo(M(k.valor), M(k.desconto), M(k.pago_antes), M(k.pagamento), k.quita).toString(2),
                  QString::fromLatin1(k.credito))
            << k.valor << " " << k.pagamento;
}

class recebimento : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from creceber_parcela; delete from creceber; delete from movimentocontacliente;
delete from caixa where id_caixa = 5;
delete from formapgto where emp_001 = 10;
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, sit_001) values (1, 10, 'DINHEIRO', 1, false, 4);
update empresas set b_utiliza_controle_cliente = true, taxa_juros = 2, tipo_calculo_juros = 1,
  cep_004 = 'RUA DO COMERCIO', emp_007 = '55', cep_003 = 'CENTRO', emp_013 = '3333-4444' where emp_001 = 10;
update clientes set saldo_atual = -300.00, taxa_juros = 0 where emp_001 = 10;
insert into creceber (id_creceber, id_empresa, id_cliente, id_venda, nota, documento, valor_nota, valor, valor_pago,
                      data_vencimento, id_situacao) values
  (501, 10, 12, 20, 20, '20/1', 100.00, 100.00, 0, '2026-04-10', 4),
  (502, 10, 12, 21, 21, '21/1', 120.00, 120.00, 0, '2026-04-20', 4),
  (503, 10, 12, 22, 22, '22/1', 80.00, 80.00, 0, '2026-05-10', 4),
  (504, 10, 12, 22, 22, '22/2', 100.00, 100.00, 0, '2026-03-01', 4);
)"));
    }
    void TearDown() override
    {
        db().execRaw(QStringLiteral("delete from caixaitem; delete from creceber_parcela; delete from creceber; "
                                    "delete from movimentocontacliente;"));
        setRelogio({});
    }

    static Recebimento recebimentoPadrao()
    {
        Recebimento r;
        r.id_empresa = EMP;
        r.id_usuario = SUPERVISOR;
        r.id_caixa = 5;
        r.id_formapgto = 1;
        r.observacao = QStringLiteral("RECEBIDO NO BALCAO");
        return r;
    }

    static QList<ContaRecebimento> contas(const QList<int> &ids)
    {
        return carregaContas(db(), EMP, ids, agora().date()).contas;
    }

    static QString saldo() { return linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 12 and emp_001 = 10")); }
};

TEST_F(recebimento, TwoPaidInFullGiveTheirRowsAndOneReceipt)
{
    const QList<ContaRecebimento> cs = contas({502, 501});
    ASSERT_EQ(cs.size(), 2);
    EXPECT_EQ(cs[0].id_creceber, 501); // by due date
    EXPECT_EQ(cs[0].tipo_venda, QStringLiteral("Balcão"));
    EXPECT_EQ(gravaRecebimento(db(), recebimentoPadrao(), cs), 2);
    EXPECT_EQ(linhas(QStringLiteral("select id_creceber, parcela, valor, id_situacao, id_usuario from creceber_parcela order by 1")),
              QStringLiteral("501|1|100.00|4|5;502|1|120.00|4|5"));
    EXPECT_EQ(linhas(QStringLiteral("select id_creceber, id_situacao, valor_pago, valor_total, id_usuario_pagamento from creceber "
                                    "where id_creceber in (501, 502) order by 1")),
              QStringLiteral("501|7|100.00|100.00|5;502|7|120.00|120.00|5"));
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, classificacao, valor, id_creceber, id_formapgto from caixaitem "
                                    "where id_caixa = 5 order by id_creceber")),
              QStringLiteral("E|C|100.00|501|1;E|C|120.00|502|1"));
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, valor, observacao from movimentocontacliente order by valor")),
              QStringLiteral("E|100.00|Pagamento de conta ;E|120.00|Pagamento de conta "));
    EXPECT_EQ(saldo(), QStringLiteral("-80.00"));

    const QString recibo = reciboPagamentoPOS(db(), EMP, cs, QStringLiteral("DINHEIRO"), M("220.00"),
                                              QStringLiteral("www.revenda.example"), QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(recibo.startsWith(QStringLiteral("</zera>\r\n<e>**RECIBO DE PAGAMENTO**</e>\r\n</linha_dupla>\r\n</ae>RESTAURANTE\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("RUA DO COMERCIO                         55      \r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("Cliente:  JOSE DA SILVA\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("<n>Data do pagamento: 10/03/2026 15:00</n>")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("</ae>20/1...........10/04/2026            R$ 100.00\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("</ae>21/1...........20/04/2026            R$ 120.00\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("Forma de Pgto:DINHEIRO     R$ 220.00\r\n")));
    EXPECT_TRUE(recibo.endsWith(QStringLiteral("</ce>www.revenda.example\r\nVersão 1.2.3.4\r\n</linha_simples>\r\n\r\n\r\n</corte_total>")));
}

TEST_F(recebimento, PartialPaymentKeepsTheReceivableOpen)
{
    QList<ContaRecebimento> cs = contas({503});
    cs[0].valor_pago = M("30.00");
    gravaRecebimento(db(), recebimentoPadrao(), cs);
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 503")), QStringLiteral("4|30.00"));
    cs = contas({503});
    EXPECT_EQ(cs[0].valor_pago_db, M("30.00"));
    EXPECT_EQ(cs[0].valor_pago, M("50.00"));
    gravaRecebimento(db(), recebimentoPadrao(), cs);
    EXPECT_EQ(linhas(QStringLiteral("select parcela, valor from creceber_parcela where id_creceber = 503 order by 1")),
              QStringLiteral("1|30.00;2|50.00"));
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 503")), QStringLiteral("7|80.00"));
    EXPECT_EQ(saldo(), QStringLiteral("-220.00"));
}

TEST_F(recebimento, OverPaymentIsRefusedWithItsItemAndNothingWritten)
{
    QList<ContaRecebimento> cs = contas({501, 502});
    cs[1].valor_pago += M("10.00");
    try {
        gravaRecebimento(db(), recebimentoPadrao(), cs);
        FAIL() << "accepted";
    } catch (const RecebimentoRecusado &e) {
        EXPECT_EQ(e.mensagens, QStringList{QStringLiteral("O valor de pagamento informado do item 2 é superior ao valor da conta!")});
    }
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")) + linhas(QStringLiteral("select count(*) from caixaitem")) +
                  linhas(QStringLiteral("select count(*) from movimentocontacliente")),
              QStringLiteral("000"));
    cs[1].valor_pago = M("-1.00");
    EXPECT_EQ(verificaPagamentos(cs), QStringList{QStringLiteral("O valor de pagamento informado do item 2 é inváilido!")});
}

TEST_F(recebimento, BalanceMovesByThePrincipalOnly)
{
    struct Pagamento {
        const char *taxa, *valor;
    };
    struct Caso {
        const char *desconto, *acrescimo;
        QList<Pagamento> pagamentos;
        QStringList movimentos;
    };
    // 504 is overdue since 1 March: rule 1 charges the rate once.
    const Caso casos[] = {
        {"10.00", "0", {{"0", "90.00"}}, {"100.00"}},
        {"0", "5.00", {{"0", "105.00"}}, {"100.00"}},
        {"0", "0", {{"3", "2.00"}}, {"2.00"}},
        {"0", "0", {{"0", "40.00"}, {"2", "62.00"}}, {"40.00", "60.00"}},
    };
    for (const Caso &k : casos) {
        db().execRaw(QStringLiteral("delete from caixaitem; delete from creceber_parcela; delete from movimentocontacliente; "
                                    "update creceber set valor_pago = 0, id_situacao = 4 where id_creceber = 504;"));
        QStringList movimentos;
        for (const Pagamento &p : k.pagamentos) {
            QList<ContaRecebimento> cs = contas({504});
            cs[0].valor_desconto = M(k.desconto);
            cs[0].valor_acrescimo = M(k.acrescimo);
            cs[0].taxa_juros = M(p.taxa);
            recalcula(cs[0], 1, agora().date());
            cs[0].valor_pago = M(p.valor);
            gravaRecebimento(db(), recebimentoPadrao(), cs);
            movimentos << linhas(QStringLiteral("select valor from movimentocontacliente order by id_movimento desc limit 1"));
        }
        EXPECT_EQ(movimentos, k.movimentos) << k.pagamentos.first().valor;
    }
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_juros, valor_total from creceber where id_creceber = 504")),
              QStringLiteral("7|2.00|102.00"));
}

TEST_F(recebimento, TwoTerminalsOnTheSameReceivableBookItOnce)
{
    Connection outra;
    outra.open(db().params());
    const QList<ContaRecebimento> a = contas({502});
    const QList<ContaRecebimento> b = carregaContas(outra, EMP, {502}, agora().date()).contas;
    db().begin();
    db().exec(QStringLiteral("select 1 from creceber where id_creceber = 502 for update"));
    std::exception_ptr erroOutra;
    std::thread t([&] {
        try {
            gravaRecebimento(outra, recebimentoPadrao(), b);
        } catch (...) {
            erroOutra = std::current_exception();
        }
    });
    // The other terminal waits on the lock while this one books.
    gravaRecebimento(db(), recebimentoPadrao(), a);
    db().commit();
    t.join();
    ASSERT_TRUE(erroOutra);
    try {
        std::rethrow_exception(erroOutra);
    } catch (const RecebimentoRecusado &e) {
        EXPECT_EQ(e.mensagens, QStringList{QStringLiteral("O valor de pagamento informado do item 1 é superior ao valor da conta!")});
    }
    EXPECT_EQ(linhas(QStringLiteral("select count(*), sum(valor) from creceber_parcela where id_creceber = 502")), QStringLiteral("1|120.00"));
    EXPECT_EQ(saldo(), QStringLiteral("-180.00"));
}

TEST_F(recebimento, FailureAfterThePartialPaymentLeavesNothing)
{
    db().execRaw(QStringLiteral(R"(
create or replace function fn_teste_falha_caixaitem() returns trigger language plpgsql as $$
begin raise exception 'caixa recusado'; end $$;
drop trigger if exists tg_teste_falha_caixaitem on caixaitem;
create trigger tg_teste_falha_caixaitem before insert on caixaitem for each row execute function fn_teste_falha_caixaitem();
)"));
    EXPECT_THROW(gravaRecebimento(db(), recebimentoPadrao(), contas({501})), DbError);
    db().execRaw(QStringLiteral("drop trigger tg_teste_falha_caixaitem on caixaitem;"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")), QStringLiteral("0"));
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 501")), QStringLiteral("4|0.00"));
    EXPECT_EQ(saldo(), QStringLiteral("-300.00"));
}

} // namespace
