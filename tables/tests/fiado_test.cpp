// The credit-account checks of the closing confirmation.
#include "tables/FiadoFechamento.h"

#include "mesa_apoio.h"
#include "testsupport/ServicosFechamentoRoteirizados.h"

using namespace mesa;
using core::Currency;

namespace {

// Runs tables::verificaFiado for customer 70 and checks what it accepts, what it refuses and which
// messages it shows. SetUp leaves the customer in a state that passes the checks, so a test
// changes one condition and looks at the outcome. Requests go through verifica(), which completes
// them and hands over a counting customer lookup and the scripted installment plan. Answers to
// dialogs have to be queued before the call that asks for them.
class Fiado : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // No receivables, a balance of 0 and a limit of 500 let a charge of up to 500 through.
        // Situation 1 is the one missing from the refusal table further down.
        db().execRaw(QStringLiteral("delete from creceber; update clientes set limite_credito = 500, b_limite_fiado = true, "
                                    "saldo_atual = 0, id_situacao_spc = 1 where cli_001 = 70;"));
        // Lia holds the right to release a sale with overdue accounts; the overdue test sets her
        // against SARA, who lacks it.
        apoio::insere({9, QStringLiteral("Lia"), QStringLiteral("LIA"), QStringLiteral("lib"), true, 4, false,
                       {QStringLiteral("b_libera_venda_conta_atraso")}});
        plano.parcelas = {{Currency::fromInt(100), QDate(2027, 1, 17), QStringLiteral("1/1")}};
    }
    tables::ChecagemFiado verifica(tables::PedidoFiado p, int buscado = 0)
    {
        // p is a copy, so the values filled in here don't reach the request a test keeps and
        // changes between calls.
        p.id_venda = 60;
        // Zero counts as "not set" and becomes 100, so a charge of zero can't be tested through
        // this helper.
        if (p.valor_fiado.isZero())
            p.valor_fiado = Currency::fromInt(100);
        p.nome_cliente = QStringLiteral("MARIA CLIENTE");
        // The count restarts with every call, while plano.chamadas keeps growing; that is why
        // later checks read its last entry.
        buscas = 0;
        return tables::verificaFiado(db(), dialogos, EMP, p, [&] { ++buscas; return buscado; }, &plano, nullptr);
    }
    testsupport::PlanoFiadoRoteirizado plano;
    int buscas = 0;
};

} // namespace

TEST_F(Fiado, DefaultCustomerIsChargedAndThePlanConfirmsUnseen)
{
    tables::PedidoFiado p;
    p.cliente_padrao = QStringLiteral("70");
    const auto r = verifica(p);
    EXPECT_TRUE(r.aceito);
    // The request had no id_cliente and the lookup wasn't called, so this id can only come from
    // the text "70".
    EXPECT_EQ(r.id_cliente, CLIENTE);
    EXPECT_EQ(r.parcelas.size(), 1);
    ASSERT_EQ(plano.chamadas.size(), 1);
    EXPECT_FALSE(plano.chamadas[0].mostrado);
    EXPECT_EQ(buscas, 0);
    EXPECT_TRUE(dialogos.shown().isEmpty());

    // Without a default customer the plan is shown; a text that is no number is ignored.
    p.cliente_padrao = QStringLiteral("abc");
    p.id_cliente = CLIENTE;
    EXPECT_TRUE(verifica(p).aceito);
    // Even the unreadable "abc" keeps the plan hidden, with the customer taken from id_cliente.
    // The plan appears once the text is empty.
    EXPECT_FALSE(plano.chamadas.last().mostrado);
    p.cliente_padrao.clear();
    EXPECT_TRUE(verifica(p).aceito);
    EXPECT_TRUE(plano.chamadas.last().mostrado);
}

TEST_F(Fiado, CustomerSituationsRefuse)
{
    const struct {
        int situacao;
        const char *texto;
    } casos[] = {
        {2, "Não foi possível fazer a venda, cadastro do cliente está em observação!"},
        {3, "Não foi possível fazer a venda, cadastro do cliente está inativo!"},
        {4, "Não foi possível fazer a venda, cadastro do cliente está no SPC!"},
        {5, "Não foi possível fazer a venda, cadastro do cliente está Bloqueado!"},
    };
    tables::PedidoFiado p;
    p.id_cliente = CLIENTE;
    for (const auto &c : casos) {
        db().exec(QStringLiteral("update clientes set id_situacao_spc = :s where cli_001 = 70"), core::Params{{QStringLiteral("s"), c.situacao}});
        dialogos.clear();
        EXPECT_FALSE(verifica(p).aceito);
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(c.texto)});
    }
    // The situation is refused before the plan is asked for anything.
    EXPECT_TRUE(plano.chamadas.isEmpty());
}

TEST_F(Fiado, NoCustomerOpensTheLookup)
{
    tables::PedidoFiado p;
    // A lookup returning 0 means nobody was chosen: the charge is refused without a message.
    EXPECT_FALSE(verifica(p, 0).aceito);
    EXPECT_EQ(buscas, 1);
    EXPECT_TRUE(dialogos.shown().isEmpty());
    const auto r = verifica(p, CLIENTE);
    EXPECT_TRUE(r.aceito);
    EXPECT_EQ(r.id_cliente, CLIENTE);
}

TEST_F(Fiado, OverdueReceivablesNeedTheSupervisor)
{
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, id_cliente, valor, id_situacao, data_vencimento) "
                                "values (10, 70, 30, 4, '2020-01-01')"));
    tables::PedidoFiado p;
    p.id_cliente = CLIENTE;
    EXPECT_TRUE(verifica(p).aceito); // the company does not control it
    p.utiliza_controle_cliente = true;
    dialogos.answer(core::MsgResult::No);
    EXPECT_FALSE(verifica(p).aceito);
    EXPECT_EQ(mensagens(dialogos).last(),
              QStringLiteral("O cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   "));
    dialogos.answer(core::MsgResult::Yes);
    // Yes leads on to a password request, so two answers are queued here; after No, one is enough.
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup")); // no release right
    EXPECT_FALSE(verifica(p).aceito);
    dialogos.answer(core::MsgResult::Yes);
    respondeSenha(dialogos, QStringLiteral("LIA"), QStringLiteral("lib"));
    EXPECT_TRUE(verifica(p).aceito);
}

TEST_F(Fiado, LimitAndPlanRefusals)
{
    tables::PedidoFiado p;
    p.id_cliente = CLIENTE;
    // One cent above the limit is refused, and exactly 500 below passes this check, so there the
    // plan's own refusal is what stops the charge.
    p.valor_fiado = Currency::fromString(QStringLiteral("500.01"));
    EXPECT_FALSE(verifica(p).aceito);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("O cliente MARIA CLIENTE não possui saldo suficiente!\r\nSaldo: R$ 0,00\r\nLimite: R$ 500,00")});
    p.valor_fiado = Currency::fromInt(500);
    plano.recusa = QStringLiteral("Informe as parcelas!");
    dialogos.clear();
    EXPECT_FALSE(verifica(p).aceito);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Informe as parcelas!")});
    dialogos.clear();
    // Called directly to pass a null plan, which verifica() can't do. The empty lookup is not
    // needed because p already names the customer.
    EXPECT_FALSE(tables::verificaFiado(db(), dialogos, EMP, p, {}, nullptr, nullptr).aceito);
    EXPECT_EQ(mensagens(dialogos).size(), 1);
}
