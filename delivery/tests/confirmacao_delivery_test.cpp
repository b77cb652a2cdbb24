// The delivery closing's confirmation on the real database: the checks, payment mode's writes, the full
// closing through the shared closing rule with its fiscal outcomes, and the steps after it.
#include "delivery/ConfirmacaoDelivery.h"

#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/EmissorFiscal.h"
#include "core/ServicosMenu.h"
#include "core/TravaFechamento.h"
#include "testsupport/TestDatabase.h"
#include "core/uFuncoesConfig.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ServicosFechamentoRoteirizados.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/report_helpers.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/Dinheiro.h"

#include <QTemporaryDir>
#include <thread>
#include <gtest/gtest.h>

using core::Currency;
using core::ResultadoFiscal;
using delivery::PedidoDelivery;
using tables::DesfechoFechamento;

namespace {

// These ids match the rows SetUp inserts: company 10, cash session 5, customer 70, sale 80 and
// user 2. Changing one here means changing the SQL text too, because the statements carry the
// numbers literally.
constexpr int EMP = 10, CAIXA = 5, CLIENTE = 70, VENDA = 80, ENTREGADOR = 2;
// Values of formapgto.for_001 in the fixture. OUTRA_NFCE is the one form stored with emite_fiscal
// true, so a payment in it leads the closing to an NFC-e even when the fiscal menu is hidden.
constexpr int DINHEIRO = 1, VISA = 2, FIADO = 3, OUTRA_NFCE = 4, CHEQUE = 6;

// Shared test connection. Tests that need a second terminal open another one through
// TestDatabase::instance().connect().
core::Connection &db() { return testsupport::db(); }

using apoio::linhas;

using testsupport::M;

// Builds a payment line with the flags the closing rules read. They follow from the form id alone:
// DINHEIRO sets dinheiro, FIADO sets fiado and account 9, the same id_conta its formapgto row
// holds.
tables::LinhaPagamento linha(int forma, const char *valor)
{
    tables::LinhaPagamento l;
    l.id_formapgto = forma;
    l.valor = M(valor);
    l.dinheiro = forma == DINHEIRO;
    l.fiado = forma == FIADO;
    l.id_conta = l.fiado ? 9 : 0;
    return l;
}

// Fixture where each test starts from one open delivery sale, 80, with a scripted issuer, scripted
// dialogs and a scripted instalment plan. Tests either call confirmaDelivery through confirma() or
// drive the form itself, then compare the database rows as text.
class ConfirmacaoDelivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application directory is a temporary one per test, so configuration written by one
        // test does not reach the next. TearDown sets it back to empty.
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        apoio::limpa();
        // Items 1 and 2 (40 + 10) plus the fee of 10 make the total of 60. Item 3 has sit_001 2
        // instead of 4 and stays out of the total and the stock movements. The advance payment of
        // 99 matches no amount used by the tests, so finding it unchanged shows that payment mode
        // wrote nothing.
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber; delete from trocogarcom;
delete from movimentocontacliente; delete from sat_monitor; delete from movimentoestoque; delete from venda_pag_antecipado;
delete from vendaitem; delete from venda; delete from clientes; delete from formapgto where emp_001 = 10;
delete from materiais where emp_001 = 10; delete from empresas where emp_001 = 10;
insert into empresas (emp_001, emp_002, emp_003, b_utiliza_controle_cliente) values (10, 'RESTAURANTE', 'RESTAURANTE', true);
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, bandeira_cartao, b_fiado, id_conta, emite_fiscal, tipo_fiscal) values
  (1, 10, 'DINHEIRO', 4, 1, null, false, null, false, 0), (2, 10, 'VISA CREDITO', 4, 3, 'V', false, null, false, 0),
  (3, 10, 'FIADO', 4, 5, null, true, 9, false, 0), (4, 10, 'VALE NFCE', 4, 5, null, false, null, true, 3),
  (6, 10, 'CHEQUE', 4, 2, null, false, null, false, 0);
insert into materiais (mat_001, emp_001, mat_003, sit_001) values (1, 10, 'PIZZA', 4), (2, 10, 'REFRIGERANTE', 4);
insert into clientes (cli_001, emp_001, cli_002, sit_001, limite_credito, id_situacao_spc) values (70, 10, 'MARIA', 4, 500, 1);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_008, ven_007, dat_001_1)
  values (80, 80, 10, 'D', 8, 70, 10, 0, localtimestamp);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011) values
  (10, 80, 1, 1, 1, 40, 40, 4, 'N', 'N'), (10, 80, 2, 2, 2, 5, 10, 4, 'S', 'N'), (10, 80, 3, 2, 1, 5, 5, 2, 'N', 'N');
insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_formapgto) values (80, 10, 99, 1);
)"));
        apoio::insere({1, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana")});
        apoio::insere({ENTREGADOR, QStringLiteral("Caio"), QStringLiteral("CAIO"), QStringLiteral("cai")});
        apoio::sessao(1, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
        // Has to be the caixa row inserted above; the closing rows are later checked for this same
        // id.
        core::RecProj().iIDCaixa = CAIXA;
        // With this on, the scripted issuer also writes to the sale, and tests read tipofiscal
        // 'NFCE' back from venda after an issue.
        emissor.gravaColunas = true;
        // The scripted plan splits 25 into an instalment of 20 and a balance of 5. The last field
        // marks the balance row, which must not become a receivable.
        plano.parcelas = {tables::ParcelaFiado{M("20"), QDate(2027, 1, 10), QStringLiteral("80-1"), false},
                          tables::ParcelaFiado{M("5"), QDate(2027, 1, 10), QStringLiteral("SALDO"), true}};
    }
    void TearDown() override { core::setAppDir({}); }

    // A sale of total 60 (items 50, fee 10) paid by `pagamentos`.
    PedidoDelivery pedido(QList<tables::LinhaPagamento> pagamentos, bool concluida = true)
    {
        PedidoDelivery p;
        p.id_venda = VENDA;
        p.id_empresa = EMP;
        p.nro_venda = VENDA;
        p.id_caixa = CAIXA;
        p.id_cliente = CLIENTE;
        // Status 8 is the open sale; a completed closing moves it to 1.
        p.sit_001 = 8;
        p.nome_cliente = QStringLiteral("MARIA");
        p.cpf_cliente = QStringLiteral("52998224725");
        p.valor_tx = M("10");
        p.valor_total_venda = M("60");
        for (const auto &l : pagamentos)
            p.total_pago += l.valor;
        // Change never goes negative: 70 paid on 60 gives 10, while 59.99 gives zero and is left
        // for the confirmation to refuse.
        p.valor_troco = p.total_pago > p.valor_total_venda ? p.total_pago - p.valor_total_venda : Currency();
        p.pagamentos = pagamentos;
        p.venda_concluida = concluida;
        // With the menu hidden the fiscal route comes from the payment forms alone. Tests about
        // the choice itself set this back to false.
        p.ocultar_menu_fiscal = true;
        // The ticket and drawer callbacks only count their calls. They capture the fixture, so the
        // order must not outlive the test.
        p.imprimeCupom = [this] { ++cupons; };
        p.abreGaveta = [this] { ++gavetas; };
        return p;
    }
    // Runs the confirmation with the fixture's doubles on the shared connection. The plan goes in
    // by pointer, and its recorded calls show whether it was opened.
    delivery::ResultadoDelivery confirma(const PedidoDelivery &p)
    {
        return delivery::confirmaDelivery(db(), core::sessaoAtual(), emissor, dialogos, &plano, p);
    }
    // Messages shown since the last dialogos.clear(), in order. Loops clear first so that each
    // case sees only its own.
    QStringList mensagens() const { return apoio::mensagens(dialogos); }
    // Two halves of one fractional item and a receivable of the sale.
    static void insereFracionadosEParcela()
    {
        // Each half is 0.5 x 30 = 15, and both share item_fracionado 1, which makes them parts of
        // one item. The receivable carries a document number and a due date that the ticket tests
        // look for.
        db().execRaw(QStringLiteral(R"(
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011, item_fracionado) values
  (10, 80, 4, 1, 0.5, 30, 15, 4, 'S', 'N', 1), (10, 80, 5, 1, 0.5, 30, 15, 4, 'S', 'N', 1);
insert into creceber (id_empresa, data, id_cliente, id_venda, valor, valor_pago, data_vencimento, id_situacao, documento)
  values (10, localtimestamp, 70, 80, 25, 0, '2027-02-10', 4, 'PARC-80/1');
)"));
    }
    // Fingerprint of what a closing writes, used to prove that a refusal or an undo left nothing
    // behind.
    static QString escritas()
    {
        // The order is closing, closing items, cash items, receivables, customer account
        // movements, stock movements, then the sale's status. "0,0,0,0,0,0,8" is the untouched
        // sale. The counts cover whole tables, which works because SetUp empties them.
        return linhas(QStringLiteral("select (select count(*) from encerravenda) || ',' || (select count(*) from encerravendaitem) || ',' "
                                     "|| (select count(*) from caixaitem) || ',' || (select count(*) from creceber) || ',' || "
                                     "(select count(*) from movimentocontacliente) || ',' || (select count(*) from movimentoestoque) || ',' || "
                                     "(select sit_001 from venda where ven_001 = 80)"));
    }

    QTemporaryDir dir;
    // The forms take no dialogs argument, yet their messages and questions arrive here as well.
    // Answers have to be queued before the call that asks.
    testsupport::ScriptedDialogs dialogos;
    testsupport::EmissorFiscalRoteirizado emissor;
    testsupport::PlanoFiadoRoteirizado plano;
    int cupons = 0, gavetas = 0;
};

} // namespace

// Ten refusals, each run in payment mode and in full closing, since both modes share the same
// checks. In the mixed payment 5 + 65 the change would be 10 but the cash is only 5, so it gets a
// different message from a payment with no cash at all.
TEST_F(ConfirmacaoDelivery, RefusalsWriteNothing)
{
    const struct {
        QList<tables::LinhaPagamento> pagamentos;
        int spc;
        const char *mensagem;
        bool trocoTodasFormas = false; // the company lets change come from every form
    } casos[] = {
        {{linha(DINHEIRO, "59.99")}, 1, "O valor recebido é inferior ao valor da venda!"},
        {{linha(VISA, "70")}, 1, "O valor recebido é superior ao valor da venda!"},
        // A delivery gives change only from cash, whatever the company lets the other closings do.
        {{linha(VISA, "70")}, 1, "O valor recebido é superior ao valor da venda!", true},
        {{linha(CHEQUE, "70")}, 1, "O valor recebido é superior ao valor da venda!", true},
        {{linha(DINHEIRO, "5"), linha(VISA, "65")}, 1, "Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!"},
        {{linha(DINHEIRO, "5"), linha(VISA, "65")}, 1, "Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!", true},
        {{linha(FIADO, "60")}, 2, "Não foi possível fazer a venda, cadastro do cliente está em observação!"},
        {{linha(FIADO, "60")}, 3, "Não foi possível fazer a venda, cadastro do cliente está inativo!"},
        {{linha(FIADO, "60")}, 4, "Não foi possível fazer a venda, cadastro do cliente está no SPC!"},
        {{linha(FIADO, "60")}, 5, "Não foi possível fazer a venda, cadastro do cliente está Bloqueado!"},
    };
    // false is payment mode, true the full closing.
    for (bool concluida : {false, true})
        for (const auto &k : casos) {
            dialogos.clear();
            // Written for each case, including the value 1, so a status left by an earlier case
            // cannot cause the refusal being checked.
            db().exec(QStringLiteral("update clientes set id_situacao_spc = :s where cli_001 = 70"), core::Params{{QStringLiteral("s"), k.spc}});
            db().exec(QStringLiteral("update empresas set b_permite_troco_todas_formas = :t where emp_001 = 10"),
                      core::Params{{QStringLiteral("t"), k.trocoTodasFormas}});
            const auto r = confirma(pedido(k.pagamentos, concluida));
            EXPECT_FALSE(r.confirmado) << k.mensagem;
            EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(k.mensagem)});
            EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
            // The advance payment is checked apart from escritas(), which does not count that
            // table; payment mode would have replaced this row.
            EXPECT_EQ(linhas(QStringLiteral("select valor from venda_pag_antecipado")), QStringLiteral("99.00"));
        }
    // Checked after the loop, so it holds for all twenty runs: the refusal comes before the issuer
    // or the instalment plan is reached.
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    EXPECT_TRUE(plano.chamadas.isEmpty());
}

// An unpaid receivable three days past due makes a credit sale ask first. Payment mode asks too,
// and No leaves the advance payment as it was.
TEST_F(ConfirmacaoDelivery, OverdueCustomerAnsweredNoWritesNothing)
{
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, data, id_cliente, valor, valor_pago, data_vencimento, id_situacao) "
                                "values (10, localtimestamp, 70, 30, 0, localtimestamp - interval '3 days', 4)"));
    dialogos.answer(core::MsgResult::No);
    const auto r = confirma(pedido({linha(FIADO, "60")}, false));
    EXPECT_FALSE(r.confirmado);
    // The question ends in three spaces, and the comparison is exact.
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   ")});
    EXPECT_EQ(linhas(QStringLiteral("select valor from venda_pag_antecipado")), QStringLiteral("99.00"));
}

// Payment mode stores the payments as advance payments and the sale's figures, but produces no
// closing rows and leaves the sale open.
TEST_F(ConfirmacaoDelivery, PaymentModeReplacesAdvancePaymentsAndReleasesUnprintedItems)
{
    PedidoDelivery p = pedido({linha(DINHEIRO, "30"), linha(FIADO, "30")}, false);
    // The authorisation number is stored in observacao; the credit line has none, so its column
    // reads back empty.
    p.pagamentos[0].nro_autorizacao = QStringLiteral("AUT1");
    p.desconto = M("2");
    p.imprimir_cupom = true;
    const auto r = confirma(p);
    EXPECT_TRUE(r.confirmado);
    EXPECT_TRUE(plano.chamadas.isEmpty()); // no instalment plan in payment mode
    EXPECT_EQ(linhas(QStringLiteral("select id_formapgto, valor, observacao, id_situacao from venda_pag_antecipado order by id_formapgto")),
              QStringLiteral("1|30.00|AUT1|4;3|30.00||4"));
    // Only rows with ite_008 'N' are released: items 1 and 3 turn to 'S', while item 2, already
    // 'S' in ite_008, keeps its 'N'. The item's sit_001 plays no part, as item 3 shows.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_011 from vendaitem order by ite_001")), QStringLiteral("1|S;2|N;3|S"));
    // The discount of 2 goes to ven_007 and the total to ven_009. The total stays 60.00 because
    // the order's valor_total_venda is stored as given, without taking the discount off again.
    EXPECT_EQ(linhas(QStringLiteral("select ven_007, ven_009, cpf_cliente, sit_001 from venda")), QStringLiteral("2.00|60.00|52998224725|8"));
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
    EXPECT_EQ(cupons, 1);

    // Without release to production the items stay as they were.
    db().execRaw(QStringLiteral("update vendaitem set ite_011 = 'N'"));
    // The first run left this flag at its default and released the items, so the default is to
    // release.
    p.imprimir_cozinha = false;
    p.imprimir_cupom = false;
    EXPECT_TRUE(confirma(p).confirmado);
    EXPECT_EQ(linhas(QStringLiteral("select ite_011 from vendaitem order by ite_001")), QStringLiteral("N;N;N"));
    // Still 1 from the first run: without imprimir_cupom payment mode prints nothing.
    EXPECT_EQ(cupons, 1);
}

// Full closing in cash with change: 50 + 20 = 70 received for 60. It checks the closing rows, the
// cash session, the sale, stock, points, the courier's change, the ticket and the drawer.
TEST_F(ConfirmacaoDelivery, FullClosingWritesTheClosingRowsAndClosesTheSale)
{
    PedidoDelivery p = pedido({linha(DINHEIRO, "50"), linha(DINHEIRO, "20")});
    p.pagamentos[1].id_formapgto = DINHEIRO;
    p.id_entregador = ENTREGADOR;
    p.nome_entregador = QStringLiteral("Caio");
    p.cede_troco_entregador = true;
    p.utiliza_gaveta = true;
    p.imprime_cupom_fechamento = true;
    p.clube_pontos = true;
    // Queued before confirma(), which asks about the change while it runs.
    dialogos.answer(core::MsgResult::Yes); // the change to the courier
    const auto r = confirma(p);
    ASSERT_TRUE(r.confirmado);
    EXPECT_EQ(r.fechamento.desfecho, DesfechoFechamento::Fechado);
    // The closing row keeps the cash session it was made in.
    EXPECT_EQ(linhas(QStringLiteral("select enc_003, enc_006, enc_007, for_001, ven_cpfconsum, id_caixa from encerravenda")),
              QStringLiteral("60.00|10.00|0.00|1|52998224725|5"));
    // The change comes off the first cash line: 50 - 10 = 40 with 10 recorded as troco_dinheiro,
    // and the second stays 20. The rows therefore add up to the sale's 60 and not to the 70
    // received.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_003, troco_dinheiro from encerravendaitem order by ite_001")),
              QStringLiteral("1|40.00|10.00;2|20.00|0.00"));
    // The cash session receives the same net amounts, one entry per payment line, so 60 enters the
    // register.
    EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_caixa from caixaitem order by item")),
              QStringLiteral("40.00|E|V|5;20.00|E|V|5"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_009, ven_008, ven_007, numero_cupom is not null from venda")),
              QStringLiteral("1|60.00|10.00|0.00|t"));
    // All three items are marked, including item 3, which was not part of the total.
    EXPECT_EQ(linhas(QStringLiteral("select ite_012 from vendaitem order by ite_001")), QStringLiteral("S;S;S"));
    // One movement each for items 1 and 2; item 3, with sit_001 2, moves no stock.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("2"));
    EXPECT_EQ(linhas(QStringLiteral("select pontos_atuais from clientes")), QStringLiteral("1"));
    // The Yes answer is what records the 10 of change against the courier, in the same cash
    // session. HiddenFormClosesTheSaleWhenItsCallerClicksConfirma covers the No answer.
    EXPECT_EQ(linhas(QStringLiteral("select id_caixa, id_usuario, id_venda, valor from trocogarcom")), QStringLiteral("5|2|80|10.00"));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja ceder o troco de RS 10,00 ao entregador Caio?")});
    EXPECT_EQ(cupons, 1);
    EXPECT_EQ(gavetas, 1);
    // Cash is stored with emite_fiscal false and the menu is hidden, so the closing completes
    // without a document.
    EXPECT_TRUE(emissor.chamadas.isEmpty());
}

// Card 35 plus credit 25. Only the credit share goes through the instalment plan and the
// customer's account.
TEST_F(ConfirmacaoDelivery, CreditAccountClosingWritesInstalmentsAndDebitsAfterTheDocument)
{
    PedidoDelivery p = pedido({linha(VISA, "35"), linha(FIADO, "25")});
    p.imprime_cupom_fechamento = true;
    const auto r = confirma(p);
    ASSERT_TRUE(r.confirmado);
    ASSERT_EQ(plano.chamadas.size(), 1);
    // The plan is asked to split the credit part, 25, not the sale's 60.
    EXPECT_EQ(plano.chamadas[0].valor, M("25"));
    // The balance row of the plan gives no receivable.
    EXPECT_EQ(linhas(QStringLiteral("select valor, valor_nota, documento, id_conta, descricao from creceber")),
              QStringLiteral("20.00|25.00|80-1|9|Venda 80"));
    // The account is debited by the full 25 in one movement, balance row included, although only
    // 20 became a receivable.
    EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento from movimentocontacliente")), QStringLiteral("25.00|S"));
    EXPECT_EQ(cupons, 1); // a credit payment always gets the ticket
}

// One NFC-e form among three payments is enough to route the sale to an NFC-e. When the document
// fails, the rows already written for the attempt are taken back.
TEST_F(ConfirmacaoDelivery, RouteFromPaymentFormsAndFailedDocumentUndone)
{
    // A receivable for the same sale that the closing did not create. It falls due in three days
    // so that it does not raise the overdue question.
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, data, id_cliente, id_venda, valor, valor_pago, data_vencimento, id_situacao) "
                                "values (10, localtimestamp, 70, 80, 7, 0, localtimestamp + interval '3 days', 4)"));
    const struct {
        ResultadoFiscal r;
        const char *mensagem;
    } casos[] = {
        {ResultadoFiscal::recusado(539, QStringLiteral("Duplicidade")), "Código erro NFCe: 539\r\nDuplicidade"},
        {ResultadoFiscal::falha(QStringLiteral("sem rede")), "Problema ao gerar NFCe. Detalhes do erro:\r\nsem rede"},
    };
    // Both cases close the same sale, so the second also shows that an undone attempt can be
    // repeated.
    for (const auto &k : casos) {
        dialogos.clear();
        emissor.chamadas.clear();
        emissor.joga(k.r);
        const auto r = confirma(pedido({linha(VISA, "35"), linha(OUTRA_NFCE, "5"), linha(FIADO, "20")}));
        EXPECT_FALSE(r.confirmado);
        EXPECT_EQ(r.fechamento.desfecho, DesfechoFechamento::Falhou);
        EXPECT_TRUE(r.encerra_form); // the run ended: the form closes with Tag 0
        ASSERT_EQ(emissor.chamadas.size(), 1);
        EXPECT_EQ(emissor.chamadas[0].tipo, QStringLiteral("NFCE"));
        // A rejection shows its code and reason; a failure with no answer shows the error detail
        // under a different heading.
        EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(k.mensagem)});
        // Only the receivable written by another path stays; the coupon number stays assigned.
        EXPECT_EQ(escritas(), QStringLiteral("0,0,0,1,0,0,8"));
        EXPECT_EQ(linhas(QStringLiteral("select valor from creceber")), QStringLiteral("7.00"));
        EXPECT_EQ(linhas(QStringLiteral("select numero_cupom is not null from venda")), QStringLiteral("t"));
    }
}

// A sale whose tipofiscal is already filled cannot be closed again. The refusal comes early enough
// that no coupon number is assigned, unlike a failed document, which leaves one behind.
TEST_F(ConfirmacaoDelivery, SaleWithAnAuthorisedDocumentIsRefusedBeforeAnyWrite)
{
    // Simulates an authorised document by writing the column directly.
    db().execRaw(QStringLiteral("update venda set tipofiscal = 'NFCE'"));
    const auto r = confirma(pedido({linha(VISA, "40"), linha(FIADO, "20")}));
    EXPECT_FALSE(r.confirmado);
    EXPECT_EQ(mensagens(), QStringList{delivery::textoVendaComDocumento()});
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
    EXPECT_EQ(linhas(QStringLiteral("select numero_cupom is null from venda")), QStringLiteral("t"));
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    EXPECT_TRUE(plano.chamadas.isEmpty()); // refused before the instalment plan opens
}

// With bGlbSoSAT the document is issued and the closing steps run, but the sale keeps status 8.
// Status alone therefore cannot mean an unfinished closing, or the recovery would run those steps
// twice.
TEST_F(ConfirmacaoDelivery, FiscalCouponAheadKeepsTheStatusAndIsNotRecoveredAgain)
{
    PedidoDelivery p = pedido({linha(OUTRA_NFCE, "60")});
    p.bGlbSoSAT = true;
    // There is no change to hand over, 60 paid on 60, so the courier question must not appear; the
    // empty message list at the end checks it.
    p.cede_troco_entregador = true;
    const auto r = confirma(p);
    ASSERT_TRUE(r.confirmado);
    EXPECT_EQ(emissor.chamadas.size(), 1);
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, tipofiscal from venda")), QStringLiteral("8|NFCE"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_012 from vendaitem order by ite_001")), QStringLiteral("S;S;S"));
    // Nenhuma and the unchanged stock count of 2 show that the recovery found nothing left to do
    // on this sale.
    const tables::Recuperacao rec = tables::recuperaFechamento(db(), core::sessaoAtual(), emissor, dialogos, EMP, VENDA, false);
    EXPECT_EQ(rec, tables::Recuperacao::Nenhuma);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("2"));
    EXPECT_TRUE(mensagens().isEmpty());
}

// The form, headless.
#include "delivery/uControleDeliveryFechamento.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

using delivery::TfrmControleDeliveryFechamento;

// Drives the form without showing it: loading, adding payments by button and menu, overpaying,
// deleting and refusing an empty amount.
TEST_F(ConfirmacaoDelivery, FormEntersPaymentsByItsButtonsAndMenus)
{
    // Changed before the form is built, since the constructor loads the advance payments. 20 of 60
    // leaves 40 to pay.
    db().execRaw(QStringLiteral("update venda_pag_antecipado set valor = 20"));
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Delivery - Fechamento"));
    EXPECT_EQ(f.cdsVenda.valor_total_venda(), M("60"));
    ASSERT_EQ(f.cdsParcelasPagamentos.linhas().size(), 1);
    EXPECT_TRUE(f.cdsParcelasPagamentos.linhas()[0].antecipado);
    EXPECT_EQ(f.cdsVenda.valor_restante, M("40"));
    EXPECT_EQ(f.lbRestante->text(), QStringLiteral("40,00")); // money with two decimals, not "40,000"
    // Each button's Tag holds the id of the payment form it enters, found among the company's
    // forms.
    EXPECT_EQ(f.btDinheiro->property("Tag").toInt(), DINHEIRO);
    EXPECT_EQ(f.btFiado->property("Tag").toInt(), FIADO);
    // Card menu entries are enabled only where the company has a matching form. The fixture has a
    // Visa credit form and no MasterCard one.
    EXPECT_TRUE(f.itensCredito[delivery::Visa]->isEnabled());
    EXPECT_FALSE(f.itensCredito[delivery::MasterCard]->isEnabled());
    // Forms that have a button or card entry of their own are left out of this menu, so only the
    // voucher remains.
    ASSERT_EQ(f.pmOutros->actions().size(), 1);
    EXPECT_EQ(f.pmOutros->actions()[0]->text(), QStringLiteral("VALE NFCE"));

    // Cash goes into the advance cash row.
    f.edValorPagamento->setText(QStringLiteral("10,00"));
    f.btDinheiro->click();
    ASSERT_EQ(f.cdsParcelasPagamentos.linhas().size(), 1);
    // 20 in advance plus 10 now: the amount is added to the existing cash row and no second row
    // appears.
    EXPECT_EQ(f.cdsParcelasPagamentos.linhas()[0].valor, M("30"));

    // Paying more than what remains: nothing left, the change shown as money (two decimals), the buttons disabled.
    f.edValorPagamento->setText(QStringLiteral("40,5"));
    // 30 + 40.5 = 70.5 on a sale of 60, so the remainder stops at zero and 10.5 becomes change.
    f.itensCredito[delivery::Visa]->trigger();
    ASSERT_EQ(f.cdsParcelasPagamentos.linhas().size(), 2);
    // The description comes from the menu entry, not from the stored name "VISA CREDITO", while
    // the id is still that form's.
    EXPECT_EQ(f.cdsParcelasPagamentos.linhas()[1].descricao, QStringLiteral("Crédito Visa"));
    EXPECT_EQ(f.cdsParcelasPagamentos.linhas()[1].id_formapgto, VISA);
    EXPECT_EQ(f.cdsVenda.valor_restante, Currency());
    EXPECT_EQ(f.cdsVenda.valor_troco, M("10.5"));
    EXPECT_EQ(f.lbTroco->text(), QStringLiteral("10,50"));
    EXPECT_EQ(f.lbRestante->text(), QStringLiteral("0,00"));
    for (QPushButton *b : {f.btDinheiro, f.btDebito, f.BtCredito, f.btCheque, f.btOutros, f.btFiado})
        EXPECT_FALSE(b->isEnabled());

    // Deleting a payment asks, then enables them again.
    dialogos.answer(core::MsgResult::Yes);
    // Row 1 is the Visa payment; column 2 holds the delete button of each row.
    qobject_cast<QPushButton *>(f.grdPagamentos->cellWidget(1, 2))->click();
    EXPECT_EQ(f.cdsParcelasPagamentos.linhas().size(), 1);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja excluir o registro?")});
    EXPECT_TRUE(f.btDinheiro->isEnabled());
    // The amount field is refilled with what remains, 60 - 30, ready for the next payment.
    EXPECT_EQ(f.edValorPagamento->text(), QStringLiteral("30,00"));

    // Nothing typed: refused.
    dialogos.clear();
    f.edValorPagamento->setText(QStringLiteral("0"));
    f.btCheque->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Valor inválido!")});
    EXPECT_EQ(f.cdsParcelasPagamentos.linhas().size(), 1);
}

// Confirms through the form in payment mode, which applies because venda_concluida is not set. It
// also covers the tax id check and the authorisation number.
TEST_F(ConfirmacaoDelivery, FormConfirmsPaymentModeAndChecksTheTaxId)
{
    // Without advance payments the form opens with the whole 60 still to pay.
    db().execRaw(QStringLiteral("delete from venda_pag_antecipado"));
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false);
    // The form is never shown, so isVisible() would be false here; isVisibleTo() tells whether the
    // box would appear with it.
    EXPECT_TRUE(f.ckImprimirCupom->isVisibleTo(&f));
    f.alteraCpfCliente(QStringLiteral("123"));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("CPF/CNPJ inválido")});
    // An invalid tax id only raises a message: the typed value is kept, so the user can correct
    // it.
    EXPECT_EQ(f.cdsVenda.cpf_cliente, QStringLiteral("123"));
    dialogos.clear();
    f.edCpfCliente->setText(QStringLiteral("12ABC34501DE35")); // alphanumeric CNPJ
    f.edValorPagamento->setText(QStringLiteral("60"));
    f.edNroAutorizacao->setText(QStringLiteral("777"));
    f.btCheque->click();
    f.btConfirma->click();
    EXPECT_TRUE(mensagens().isEmpty());
    // Tag 1 tells the caller that the payment was confirmed.
    EXPECT_EQ(f.Tag, 1);
    EXPECT_TRUE(f.btConfirma->isEnabled());
    EXPECT_EQ(linhas(QStringLiteral("select id_formapgto, valor, observacao from venda_pag_antecipado")), QStringLiteral("6|60.00|777"));
    EXPECT_EQ(linhas(QStringLiteral("select cpf_cliente from venda")), QStringLiteral("12ABC34501DE35"));
}

namespace {

// The first transaction of a closing, as an attempt stopped right after it leaves it.
int primeiraTransacao(const QList<tables::LinhaPagamento> &pagamentos)
{
    // Calls gravaFechamento directly and stops there, so the closing rows exist while the sale
    // still has status 8 and no document. One payment line leaves the fingerprint "1,1,1,0,0,0,8".
    tables::DadosFechamento d;
    d.id_venda = VENDA;
    d.id_empresa = EMP;
    d.nro_venda = VENDA;
    d.id_caixa = CAIXA;
    d.id_cliente = CLIENTE;
    d.valor = M("60");
    d.valor_acrescimos = M("10");
    d.pagamentos = pagamentos;
    d.grava_dados_mesa = false;
    d.cupom_no_fechamento = true;
    return tables::gravaFechamento(db(), core::sessaoAtual(), d);
}

} // namespace

// Loading the form settles a closing that stopped after its first transaction. The outcome depends
// on whether the sale has an authorised document: without one the attempt is undone, with one it
// is completed.
TEST_F(ConfirmacaoDelivery, LoadingTheFormSettlesAnInterruptedClosing)
{
    // The form gets its issuer from this global, not from an argument. It points at a fixture
    // member, so the test resets it at the end.
    core::servicosMenu().emissorFiscal = &emissor;
    // No authorised document: the attempt is undone and the form opens.
    primeiraTransacao({linha(VISA, "60")});
    EXPECT_EQ(escritas(), QStringLiteral("1,1,1,0,0,0,8"));
    {
        // The constructor does the settling, so just building the form is enough.
        TfrmControleDeliveryFechamento f(nullptr, VENDA, true);
        EXPECT_EQ(f.cdsVenda.id_venda, VENDA);
    }
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));

    // An authorised document: only the success steps run, once, without calling the issuer.
    primeiraTransacao({linha(VISA, "60")});
    db().execRaw(QStringLiteral("update venda set tipofiscal = 'NFCE'"));
    // Completing the closing leaves no payment to take, so the constructor gives up with
    // core::Abort instead of opening the form.
    EXPECT_THROW(TfrmControleDeliveryFechamento(nullptr, VENDA, true), core::Abort);
    // The closing rows of the attempt are kept; the added parts are the two stock movements and
    // status 1.
    EXPECT_EQ(escritas(), QStringLiteral("1,1,1,0,0,2,1"));
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    // Nothing is left to settle: the ticket-only form still loads the closed sale's data.
    EXPECT_NO_THROW(TfrmControleDeliveryFechamento(nullptr, VENDA, true, false));
    // Unchanged from before: loading again must not move stock a second time.
    EXPECT_EQ(escritas(), QStringLiteral("1,1,1,0,0,2,1"));
    core::servicosMenu() = {};
}

// The same half-written closing as above, but with its lock held, so it may still be running
// elsewhere. The form must neither undo nor complete it.
TEST_F(ConfirmacaoDelivery, SaleBeingClosedElsewhereIsLeftAlone)
{
    core::servicosMenu().emissorFiscal = &emissor;
    primeiraTransacao({linha(VISA, "60")});
    // The lock is taken on a separate connection, standing for another terminal. It is declared
    // after the connection, so it is released first when the test ends.
    auto outra = testsupport::TestDatabase::instance().connect();
    core::TravaFechamento trava(*outra, EMP, VENDA);
    ASSERT_TRUE(trava.obtida());
    EXPECT_THROW(TfrmControleDeliveryFechamento(nullptr, VENDA, false), core::Abort);
    EXPECT_EQ(mensagens(), QStringList{core::textoVendaEmFechamento()});
    // The rows stay exactly as the other terminal left them, where an abandoned attempt would have
    // been undone.
    EXPECT_EQ(escritas(), QStringLiteral("1,1,1,0,0,0,8"));
    core::servicosMenu() = {};
}

// Checks the ticket's data first and then the text made from it, so a failure tells whether
// loading or layout is wrong.
TEST_F(ConfirmacaoDelivery, TicketCarriesMissingAddressFractionsAndInstalments)
{
    insereFracionadosEParcela();
    // The last argument, false, opens the form for its ticket only.
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false, false);
    const settings_print::DadosCupom d = f.DadosCupomDelivery();
    EXPECT_EQ(d.venda.endereco, QStringLiteral("** SEM ENDEREÇO **"));
    ASSERT_EQ(d.fracionados.size(), 2);
    // A quantity of 0.5 is shown as a fraction of the item.
    EXPECT_EQ(d.fracionados[0].qtd_fracao, QStringLiteral("1/2"));
    ASSERT_EQ(d.parcelas.size(), 1);
    const QString texto = settings_print::TextoCupomPOS(d, settings_print::OpcoesCupom{}, 48, settings_print::ContextoCupom{});
    EXPECT_TRUE(texto.contains(QStringLiteral("** SEM ENDEREÇO **"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("1/2"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("PARC-80/1"))) << texto.toStdString();

    // By default only the delivery printer is used; imprime_todas adds the other four, with
    // DELIVERY last. The graphic ticket test relies on this order.
    EXPECT_EQ(f.impressorasCupom(), QStringList{QStringLiteral("DELIVERY")});
    f.imprime_todas = true;
    EXPECT_EQ(f.impressorasCupom(), (QStringList{QStringLiteral("BALCAO"), QStringLiteral("COZINHA"), QStringLiteral("CAIXA"),
                                                 QStringLiteral("BAR"), QStringLiteral("DELIVERY")}));
}

// Prints two copies in text mode and inspects the bytes that reach the printer.
TEST_F(ConfirmacaoDelivery, PosTicketPrintsTheTaggedTextOnTheDeliveryPrinter)
{
    insereFracionadosEParcela();
    settings_print::ImpressorasPOS impressoras;
    // Registers a local object as the global printer set, so it must be cleared again before the
    // object goes out of scope.
    settings_print::setImpressorasPOS(&impressoras);
    testsupport::CapturePrinter captura(dir.path());
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("DELIVERY"), 48);
    // Selects the text mode for the delivery printer; the graphic ticket test leaves this setting
    // alone.
    settings_print::chaves::CXMODOIMPDELIVERY.gravar(1);
    // Catches graphic print jobs, so an unexpected one shows up in the check below.
    testsupport::RecordingPrintTarget alvo;
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false, false);
    f.ImprimirRelatorio(false, 2);
    settings_print::setImpressorasPOS(nullptr);
    EXPECT_TRUE(alvo.jobs.isEmpty()); // no graphic report in this mode
    EXPECT_TRUE(mensagens().isEmpty());
    ASSERT_EQ(captura.impressoes().size(), 2);
    EXPECT_EQ(captura.impressoes()[1], captura.impressoes()[0]);
    const QByteArray b = captura.impressoes()[0];
    // The tags went to the driver and were turned into commands, the text into the printer's code page.
    EXPECT_FALSE(b.contains("<n>")) << b.toStdString();
    // The ESC/POS paper cut. Its length is passed explicitly because the last byte is zero and
    // would otherwise end the string.
    EXPECT_TRUE(b.contains(QByteArray("\x1d" "V\x00", 3)));
    // The accented letter is expected as the single byte C7, not as the two bytes of UTF-8.
    EXPECT_TRUE(b.contains(QByteArray("** SEM ENDERE\xc7O **"))) << b.toStdString();
    // One per half of the fractional item.
    EXPECT_EQ(b.count("1/2"), 2) << b.toStdString();
    EXPECT_TRUE(b.contains("PARC-80/1")) << b.toStdString();
    EXPECT_TRUE(b.contains("10/02/2027")) << b.toStdString();
    EXPECT_TRUE(b.contains("Assinatura do Cliente")) << b.toStdString();
}

// Graphic tickets on all five printers, then the contents of the customer's and the courier's
// versions compared through PDF text.
TEST_F(ConfirmacaoDelivery, GraphicTicketOnEveryPrinterWithThePickupNoteOnlyOnTheCustomersTicket)
{
    // A sale without delivery fee flag is a pickup, which is what brings the counter note onto the
    // ticket.
    db().execRaw(QStringLiteral("update venda set b_taxa_entrega = false"));
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false, false);
    f.nome_entregador = QStringLiteral("Caio");
    f.imprime_todas = true;
    f.sCamImpDelivery = QStringLiteral("fila-delivery");
    f.sCamImpCozinha = QStringLiteral("fila-cozinha");
    testsupport::RecordingPrintTarget alvo;
    f.ImprimirRelatorio(false, 2);
    ASSERT_EQ(alvo.jobs.size(), 10); // five printers, two copies each
    // Copies are grouped by printer in the order of impressorasCupom(): jobs 0 and 1 go to BALCAO,
    // 2 and 3 to COZINHA, and 8 and 9 to DELIVERY.
    EXPECT_EQ(alvo.jobs[2].job.printerName, QStringLiteral("fila-cozinha"));
    EXPECT_EQ(alvo.jobs[9].job.printerName, QStringLiteral("fila-delivery"));
    // Zero copies prints nothing, so the job count stays at ten.
    f.ImprimirRelatorio(false, 0);
    EXPECT_EQ(alvo.jobs.size(), 10);

    const QString pdf = dir.filePath(QStringLiteral("cliente.pdf"));
    reports::exportPdf(f.RepFechaConta(f.DadosCupomDelivery(), false)->prepare(), pdf);
    // simplified() folds line breaks and runs of spaces into single spaces, so the searched
    // phrases match however the PDF text is broken up.
    const QString cliente = reptest::pdfText(pdf).simplified();
    EXPECT_TRUE(cliente.contains(QStringLiteral("RETIRADA NO BALCÃO"))) << cliente.toStdString();
    EXPECT_TRUE(cliente.contains(QStringLiteral("** SEM ENDEREÇO **"))) << cliente.toStdString();
    EXPECT_TRUE(cliente.contains(QStringLiteral("TOTAL DO PEDIDO: 60,00"))) << cliente.toStdString();
    // The courier's name is set on the form, so its absence here comes from the customer's
    // version, not from missing data.
    EXPECT_FALSE(cliente.contains(QStringLiteral("Entregador:")));

    const QString pdf2 = dir.filePath(QStringLiteral("entregador.pdf"));
    reports::exportPdf(f.RepFechaConta(f.DadosCupomDelivery(), true)->prepare(), pdf2);
    const QString entregador = reptest::pdfText(pdf2).simplified();
    EXPECT_FALSE(entregador.contains(QStringLiteral("RETIRADA NO BALCÃO"))) << entregador.toStdString();
    EXPECT_TRUE(entregador.contains(QStringLiteral("Entregador: Caio"))) << entregador.toStdString();
}

// Two sales closed at the same time from two threads must not share a closing id or a coupon
// number.
TEST_F(ConfirmacaoDelivery, TwoTerminalsClosingTwoSalesGetDifferentIdsAndCouponNumbers)
{
    db().execRaw(QStringLiteral(R"(
insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_008, ven_007, dat_001_1)
  values (81, 81, 10, 'D', 8, 70, 10, 0, localtimestamp);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011) values
  (10, 81, 1, 1, 1, 50, 50, 4, 'S', 'N');
)"));
    // Each thread needs its own connection, as two terminals would have; one connection cannot run
    // both transactions at once.
    auto outra = testsupport::TestDatabase::instance().connect();
    const PedidoDelivery p1 = pedido({linha(VISA, "60")});
    PedidoDelivery p2 = pedido({linha(DINHEIRO, "60")});
    // Sale 81 also totals 60 (item 50 plus fee 10), so the amounts from pedido() hold and only the
    // ids change.
    p2.id_venda = p2.nro_venda = 81;
    // Read once before the thread starts, so both closings use the same session.
    const core::Sessao sessao = core::sessaoAtual();
    delivery::ResultadoDelivery r2;
    std::thread terminal([&] { r2 = delivery::confirmaDelivery(*outra, sessao, emissor, dialogos, &plano, p2); });
    const delivery::ResultadoDelivery r1 = delivery::confirmaDelivery(db(), sessao, emissor, dialogos, &plano, p1);
    // r2 is written by the other thread and may only be read after this join.
    terminal.join();
    ASSERT_TRUE(r1.confirmado);
    ASSERT_TRUE(r2.confirmado);
    EXPECT_NE(r1.fechamento.id_encerravenda, r2.fechamento.id_encerravenda);
    EXPECT_NE(r1.fechamento.numero_cupom, r2.fechamento.numero_cupom);
    EXPECT_EQ(linhas(QStringLiteral("select count(distinct numero_cupom) from venda where sit_001 = 1")), QStringLiteral("2"));
}

// A failure inside the first transaction must roll back all of it, release the lock and never
// reach the issuer.
TEST_F(ConfirmacaoDelivery, DatabaseErrorAmongTheWritesBeforeTheDocumentLeavesNothing)
{
    // The trigger lets the first closing item in and fails on the second, so there is already
    // something to roll back. This is why the order below has two payments.
    db().execRaw(QStringLiteral(R"(
create function falha_item_delivery() returns trigger language plpgsql as $$
begin if new.ite_001 = 2 then raise exception 'falha injetada'; end if; return new; end $$;
create trigger tg_falha_item_delivery before insert on encerravendaitem for each row execute function falha_item_delivery();
)"));
    EXPECT_THROW(confirma(pedido({linha(VISA, "30"), linha(OUTRA_NFCE, "30")})), core::DbError);
    // The trigger goes before the function it depends on, and both go before the retry, which
    // would fail again otherwise.
    db().execRaw(QStringLiteral("drop trigger tg_falha_item_delivery on encerravendaitem; drop function falha_item_delivery();"));
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
    // Here the coupon number is rolled back with the rest, whereas a failed document comes after
    // the commit and leaves it assigned.
    EXPECT_EQ(linhas(QStringLiteral("select numero_cupom is null from venda")), QStringLiteral("t"));
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    // The lock went with the failed attempt: the closing can be tried again.
    EXPECT_TRUE(confirma(pedido({linha(VISA, "30"), linha(OUTRA_NFCE, "30")})).confirmado);
}

// With the menu shown, the fiscal choice decides the route: leaving it stops the closing, and
// MONITOR queues the sale.
TEST_F(ConfirmacaoDelivery, FiscalChoiceLeftOrMonitor)
{
    // Left without a choice: nothing written.
    emissor.escolhe(std::nullopt);
    PedidoDelivery sem = pedido({linha(VISA, "60")});
    sem.ocultar_menu_fiscal = false;
    const auto semEscolha = confirma(sem);
    EXPECT_FALSE(semEscolha.confirmado);
    EXPECT_FALSE(semEscolha.encerra_form); // "Confirma" is enabled again on the open form
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
    EXPECT_TRUE(mensagens().isEmpty());

    // "MONITOR" from the fiscal choice: the queue row carries the sale's company, no document is issued.
    emissor.escolhe(core::rota::MONITOR);
    PedidoDelivery p = pedido({linha(VISA, "60")});
    p.ocultar_menu_fiscal = false;
    ASSERT_TRUE(confirma(p).confirmado);
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    // The queue row is still waiting: executado is 'N'.
    EXPECT_EQ(linhas(QStringLiteral("select comando, executado, codvenda, id_empresa from sat_monitor")), QStringLiteral("ENVIASAT|N|80|10"));
}

// When an NFC-e fails, the user may be offered contingency. No undoes the closing; Yes issues
// again in contingency and completes it.
TEST_F(ConfirmacaoDelivery, ContingencyAnsweredNoUndoesAndYesIssuesWithTheRowsSeenFromTheIssuersConnection)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    QStringList vistas;
    // Runs during each issue and counts the closing items from another connection. That connection
    // can see the row only if the closing was committed before the issuer was called.
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        const core::Result r = outra->exec(QStringLiteral("select count(*) from encerravendaitem"));
        vistas << r.field(0, 0).asString();
    };
    PedidoDelivery p = pedido({linha(OUTRA_NFCE, "60")});
    p.sugerir_nfce_contingencia = true;
    emissor.joga(ResultadoFiscal::falha(QStringLiteral("sem rede")));
    dialogos.answer(core::MsgResult::No);
    EXPECT_FALSE(confirma(p).confirmado);
    EXPECT_EQ(escritas(), QStringLiteral("0,0,0,0,0,0,8"));
    ASSERT_EQ(mensagens().size(), 1);
    // Only the start is compared, because the error detail follows the question.
    EXPECT_TRUE(mensagens()[0].startsWith(QStringLiteral("Problema ao gerar NFCe. Gostaria de tentar emitir em contingência?")));

    dialogos.clear();
    emissor.chamadas.clear();
    // Only the first attempt of this run is scripted to fail; the contingency attempt gets the
    // issuer's default result, which authorises.
    emissor.joga(ResultadoFiscal::falha(QStringLiteral("sem rede")));
    dialogos.answer(core::MsgResult::Yes);
    EXPECT_TRUE(confirma(p).confirmado);
    ASSERT_EQ(emissor.chamadas.size(), 2);
    EXPECT_FALSE(emissor.chamadas[0].contingencia);
    EXPECT_TRUE(emissor.chamadas[1].contingencia);
    // Three issues in all: one in the run answered No and two in the run answered Yes. The list is
    // not cleared between them, unlike emissor.chamadas.
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, tipofiscal from venda")), QStringLiteral("1|NFCE"));
}

// The form is filled in and confirmed by its caller without being shown, and here it performs the
// full closing.
TEST_F(ConfirmacaoDelivery, HiddenFormClosesTheSaleWhenItsCallerClicksConfirma)
{
    core::servicosMenu().emissorFiscal = &emissor;
    settings_print::chaves::CKOCULTAR_MENU_FISCAL.gravar(true);
    settings_print::chaves::CKCEDERTROCOENTREGADORDELIVERY.gravar(true);
    // 70 already paid on 60 gives 10 of change as soon as the form loads.
    db().execRaw(QStringLiteral("update venda_pag_antecipado set valor = 70"));
    TfrmControleDeliveryFechamento f(nullptr, VENDA, false);
    EXPECT_EQ(f.cdsVenda.valor_troco, M("10"));
    // This switches the confirm button from payment mode to the full closing; the courier fields
    // are used by the question about the change.
    f.venda_concluida = true;
    f.id_entregador = ENTREGADOR;
    f.nome_entregador = QStringLiteral("Caio");
    dialogos.answer(core::MsgResult::No); // the change stays with the shop
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja ceder o troco de RS 10,00 ao entregador Caio?")});
    // The cash row holds the net 60 with the 10 of change beside it, the same split as when the
    // courier takes the change.
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem")), QStringLiteral("60.00|10.00"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda")), QStringLiteral("1"));
    // After No there is no trocogarcom row, and the sale is still closed.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from trocogarcom")), QStringLiteral("0"));
    // The assigned number is copied back into the form's data, where the caller can read it.
    EXPECT_GT(f.cdsVenda.numero_cupom, 0);
    core::servicosMenu() = {};
}
