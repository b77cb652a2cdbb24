// The closing rule on the real database: the rows each case writes, the fiscal outcomes (authorised,
// refused, communication failure, unknown) with the recovery at the next opening, and the closing lock.
#include "tables/ConfirmacaoFechamento.h"
#include "tables/FechamentoVenda.h"
#include "tables/ServicosFechamento.h"

#include "core/ServicosMenu.h"
#include "core/TravaFechamento.h"
#include "tables/RegrasMesa.h"
#include "mesa_apoio.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/ServicosFechamentoRoteirizados.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TestDatabase.h"

#include <atomic>
#include <thread>

using namespace mesa;
using core::Currency;
using core::ResultadoFiscal;
using tables::DesfechoFechamento;
using tables::LinhaPagamento;
using tables::Recuperacao;

namespace {

// The raw SQL in the cases repeats these sale ids as the literals 60 and 61, so a change here has
// to be carried into those strings.
constexpr int VENDA = 60, VENDA2 = 61;
// These ids are the for_001 values that SetUp inserts, and linha() derives the cash and credit
// flags from them.
constexpr int DINHEIRO = 1, CHEQUE = 2, CREDITO = 3, DEBITO = 4, FIADO = 5, PIX = 6;

// Base of the closing cases. It prepares two open sales of 100.00, builds the closing request and
// reads the result back as short strings. The issuer and the dialogs are scripted, while the rows
// come from a real database.
class Fechamento : public Fixture {
protected:
    // Some cases call this again halfway through to start afresh, so it has to be repeatable: the
    // deletes run before the inserts, and the stock sector, which is not deleted here, is inserted
    // where it does not exist yet.
    void SetUp() override
    {
        Fixture::SetUp();
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber;
delete from movimentocontacliente; delete from sat_monitor; delete from movimentoestoque; delete from formapgto where emp_001 = 10;
delete from materiais where emp_001 = 10;
insert into formapgto (for_001, emp_001, for_002, sit_001, b_fiado) values
  (1, 10, 'DINHEIRO', 4, false), (2, 10, 'CHEQUE', 4, false), (3, 10, 'CARTAO CREDITO', 4, false),
  (4, 10, 'CARTAO DEBITO', 4, false), (5, 10, 'FIADO', 4, true), (6, 10, 'PIX', 4, false);
insert into materiais (mat_001, emp_001, mat_003, sit_001, nao_cobra_tx_servico) values (1, 10, 'AGUA', 4, true);
update clientes set limite_credito = 500 where cli_001 = 70;
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
)"));
        // Situation 8 is what the cases expect of a sale still open; a finished closing turns it
        // into 1. The total in ven_009 is set to 100 to agree with the value that dados() puts in
        // the request.
        for (int v : {VENDA, VENDA2}) {
            insereVenda(v, QStringLiteral("M"), v == VENDA ? 11 : 12, 8);
            insereItem(v, 1, QStringLiteral("100"));
            db().exec(QStringLiteral("update venda set ven_009 = 100 where ven_001 = :v"), core::Params{{QStringLiteral("v"), v}});
        }
        // The scripted issuer writes the document's columns itself during the call. The two cases
        // that cut the connection inside the call switch this off.
        emissor.gravaColunas = true;
    }

    // The amount is text so that cents are exact, as in "99.99". The cash and credit flags follow
    // from the form alone, and a credit line is the one that gets an account, number 9.
    static LinhaPagamento linha(int forma, const char *valor, bool antecipado = false)
    {
        LinhaPagamento l;
        l.id_formapgto = forma;
        l.valor = Currency::fromString(QString::fromLatin1(valor));
        l.dinheiro = forma == DINHEIRO;
        l.antecipado = antecipado;
        l.fiado = forma == FIADO;
        l.id_conta = l.fiado ? 9 : 0;
        return l;
    }

    // Builds a request for a total fixed at 100, whatever the sale. Payments above 100 produce
    // change and payments below it produce none, so a case controls the change through its payment
    // lines.
    tables::DadosFechamento dados(QList<LinhaPagamento> linhas, const QString &rota = core::rota::IMP, int venda = VENDA)
    {
        tables::DadosFechamento d;
        d.id_venda = venda;
        d.id_empresa = EMP;
        d.nro_venda = venda;
        d.id_caixa = CAIXA;
        d.valor = Currency::fromInt(100);
        d.pagamentos = std::move(linhas);
        Currency pago;
        // The sum reads d.pagamentos because linhas has already been moved from at this point.
        for (const LinhaPagamento &l : d.pagamentos)
            pago += l.valor;
        // Card 80 and cash 30 make 110 paid, so the change is 10. With 99.99 paid the change stays
        // zero instead of going negative.
        d.troco = pago > d.valor ? pago - d.valor : Currency();
        // Needs the change computed just above. It tells which payment line gives the change, and
        // the closing takes that from the request.
        d.linha_troco = tables::verificaPagamento(d.pagamentos, d.valor, d.troco, true).linha_troco;
        d.rota = rota;
        d.clube_pontos = true;
        return d;
    }

    // Runs a whole closing on the fixture's own connection. Calling it twice with the same request
    // stands for the operator confirming again after a failure.
    tables::ResultadoFechamento fecha(const tables::DadosFechamento &d)
    {
        return tables::FechaVenda(db(), core::sessaoAtual(), emissor, dialogos, d);
    }
    // Stands for the next opening of the sale. The connection is a parameter because recovery
    // belongs to whichever session opens the sale, not to the one that started the closing.
    Recuperacao recupera(core::Connection &c, int venda = VENDA)
    {
        return tables::recuperaFechamento(c, core::sessaoAtual(), emissor, dialogos, EMP, venda, true);
    }

    // Rows a closing attempt leaves behind (cash entries of the advance payments apart).
    static QString rastros()
    {
        // Five counts in a fixed order: closings, closing items, receivables tied to a closing,
        // customer account movements and cash entries that are not advance payments. One cash
        // payment gives "1,1,0,0,1" and an undone attempt gives "0,0,0,0,0". Receivables without a
        // closing are left out, as they do not come from the attempt.
        return linhas(QStringLiteral("select (select count(*) from encerravenda) || ',' || (select count(*) from encerravendaitem) || ',' "
                                     "|| (select count(*) from creceber where id_encerravenda is not null) || ',' || "
                                     "(select count(*) from movimentocontacliente) || ',' || (select count(*) from caixaitem where not antecipado)"));
    }
    // Situation, total, release flag, surcharge and discount, in that order. An untouched sale
    // reads "8|100.00|0|0.00|0.00".
    static QString venda(int v = VENDA)
    {
        return linhas(QStringLiteral("select sit_001, ven_009, ven_015, ven_008, ven_007 from venda where ven_001 = %1").arg(v));
    }

    // An outcome queued with joga serves one issuing call; with nothing queued the document is
    // authorised. That is why a second attempt succeeds without any further script. The recorded
    // calls are not cleared by SetUp.
    testsupport::EmissorFiscalRoteirizado emissor;
};

} // namespace

// Compares the two records of a payment. The closing item holds what the line paid towards the
// sale, with its change beside it, while the drawer holds the money that moved.
TEST_F(Fechamento, RowsOfEachPaymentCase)
{
    const struct {
        const char *caso;
        QList<LinhaPagamento> linhas;
        // The values add up to 100 in each case: card 80 and cash 30 give 80 and 20, with the 10
        // of change noted on the cash line.
        const char *itens; // encerravendaitem: value, change
        // When the cash line gives its own change the entry is already net, 20 for the 30
        // received. When another form gives it, the entry stays whole and an exit follows: 5 + 105
        // - 10 = 100.
        const char *caixa; // caixaitem: value, direction, classification, form, closing item
    } casos[] = {
        {"exact", {linha(CREDITO, "100")}, "100.00|0.00", "100.00|E|V|3|1"},
        {"cash 150", {linha(DINHEIRO, "150")}, "100.00|50.00", "100.00|E|V|1|1"},
        {"card 80 and cash 30", {linha(CREDITO, "80"), linha(DINHEIRO, "30")}, "80.00|0.00;20.00|10.00", "80.00|E|V|3|1;20.00|E|V|1|2"},
        // The card's change leaves the drawer: the card at what it paid, the change in cash of the cash line's form.
        {"cash 5 and card 105", {linha(DINHEIRO, "5"), linha(DEBITO, "105")}, "5.00|0.00;95.00|10.00",
         "5.00|E|V|1|1;105.00|E|V|4|2;10.00|S|T|1|2"},
        // Without a cash line, in the company's first cash form.
        {"cheque 110", {linha(CHEQUE, "110")}, "100.00|10.00", "110.00|E|V|2|1;10.00|S|T|1|1"},
    };
    int vez = 0;
    for (const auto &c : casos) {
        // Clears the rows of the previous case and opens sale 60 again, since each case closes
        // that same sale.
        SetUp();
        const tables::ResultadoFechamento r = fecha(dados(c.linhas));
        EXPECT_EQ(r.desfecho, DesfechoFechamento::Fechado) << c.caso;
        EXPECT_FALSE(r.documento_fiscal);
        // The closing itself carries the form of the first payment line, even when a later line
        // paid more: cash 5 and card 105 record form 1.
        EXPECT_EQ(linhas(QStringLiteral("select enc_003, for_001 from encerravenda")),
                  QStringLiteral("100.00|%1").arg(c.linhas.first().id_formapgto))
            << c.caso;
        EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem order by ite_001")), QString::fromLatin1(c.itens))
            << c.caso;
        EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_formapgto, item_encerravenda from caixaitem "
                                        "order by item")),
                  QString::fromLatin1(c.caixa))
            << c.caso;
        // The drawer's balance is the sale's total whichever form gave the change.
        EXPECT_EQ(linhas(QStringLiteral("select fn_saldo_caixa(5, 10)")), QStringLiteral("100.00")) << c.caso;
        ++vez;
    }
    // Proves that the loop went through the whole table, as the expectations inside it would pass
    // unseen if it never ran.
    EXPECT_EQ(vez, 5);
    EXPECT_TRUE(emissor.chamadas.isEmpty()); // "IMP" issues nothing
}

// An advance payment in cash worth more than the total after a discount gives the change: its entry stays
// as it was received and the change leaves the drawer; a failed attempt takes the change entry back.
TEST_F(Fechamento, ChangeFromAnAdvancePaymentLeavesTheDrawerAndGoesWithAFailedAttempt)
{
    // The advance payment is already in the drawer before the closing starts, so the closing has
    // to tie this row to itself instead of inserting another.
    db().execRaw(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, antecipado, classificacao) "
                                "values (5, 10, 1, 'E', 110, 1, 60, true, 'V')"));
    // 110 received against a total of 100 leaves 10 of change, although the line is marked as an
    // advance payment.
    auto d = dados({linha(DINHEIRO, "110", true)}, core::rota::NFCE);
    // The refusal applies to the first attempt; the second finds the queue empty and is
    // authorised.
    emissor.joga(ResultadoFiscal::recusado(999, QStringLiteral("Rejeição")));
    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Falhou);
    // One row is left, the advance payment at its full 110, with no closing tied to it. The change
    // entry written before the issuer was called is gone.
    EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, coalesce(id_encerravenda, 0) from caixaitem order by item")),
              QStringLiteral("110.00|E|0"));

    dialogos.clear();
    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Fechado);
    // The item is net of the change, 110 - 10 = 100, while the drawer entry checked next keeps the
    // 110.
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem")), QStringLiteral("100.00|10.00"));
    EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_formapgto, antecipado, item_encerravenda from caixaitem "
                                    "order by item")),
              QStringLiteral("110.00|E|V|1|t|1;10.00|S|T|1|f|1"));
    EXPECT_EQ(linhas(QStringLiteral("select fn_saldo_caixa(5, 10)")), QStringLiteral("100.00"));
}

// A company without a cash form cannot hand over a card's change: the closing asks for the exact amount and
// writes nothing.
TEST_F(Fechamento, ChangeFromACardWithoutACashFormIsRefusedBeforeAnyWrite)
{
    // Giving every form of the company the same code leaves none that the closing can recognise as
    // cash.
    db().execRaw(QStringLiteral("update formapgto set sfi_codigo = 3 where emp_001 = 10"));
    auto d = dados({linha(CREDITO, "110")});
    d.pagamentos[0].dinheiro = false;
    const tables::ResultadoFechamento r = fecha(d);
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Falhou);
    // The exact list also proves that no other message was shown. The text comes from the function
    // that the closing uses, so rewording it does not break the case.
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoSemFormaDinheiroTroco()});
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(venda(), QStringLiteral("8|100.00|0|0.00|0.00"));
}

// The success steps belong to one finished closing: the sale's situation and amounts, the paid
// mark on its item, the stock movement and the customer's points.
TEST_F(Fechamento, SuccessMovesStockMarksItemsPaidAndClosesTheSale)
{
    db().execRaw(QStringLiteral("update venda set cli_001 = 70 where ven_001 = 60"));
    auto d = dados({linha(DINHEIRO, "100")});
    d.id_cliente = CLIENTE;
    // Surcharge and discount are recorded as given and do not alter the total: ven_009 stays at
    // 100 with 10 and 3 beside it.
    d.valor_acrescimos = Currency::fromInt(10);
    d.valor_descontos = Currency::fromInt(3);
    d.aguarda_liberacao = 1;
    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Fechado);
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|1|10.00|3.00"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_012 from vendaitem where ven_001 = 60")), QStringLiteral("S"));
    // The movement points back to the sale and its item, which is how it can be traced to what was
    // sold.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, id_venda, id_vendaitem from movimentoestoque")), QStringLiteral("1|60|1"));
    // The point depends on the request naming a customer and on clube_pontos, which dados()
    // switches on.
    EXPECT_EQ(linhas(QStringLiteral("select pontos_atuais from clientes where cli_001 = 70")), QStringLiteral("1"));
}

// Receivables are written in the first transaction and vanish with a refused attempt. The
// customer's account is debited among the success steps, so a refusal has no debit to reverse.
TEST_F(Fechamento, CreditPaymentWritesReceivablesWithTheClosingAndDebitsOnSuccessOnly)
{
    auto d = dados({linha(FIADO, "100")}, core::rota::NFCE);
    d.id_cliente = CLIENTE;
    // The instalments add up to the credit line, 60 + 40 = 100.
    d.parcelas = {{Currency::fromInt(60), QDate(2027, 1, 17), QStringLiteral("60-1")},
                  {Currency::fromInt(40), QDate(2027, 2, 17), QStringLiteral("60-2")}};
    // A receivable of the same sale written by another path.
    db().execRaw(QStringLiteral("insert into creceber (id_empresa, id_cliente, id_venda, valor, id_situacao) values (10, 70, 60, 7, 4)"));
    emissor.joga(ResultadoFiscal::recusado(539, QStringLiteral("Duplicidade")));
    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Falhou);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    // The 7.00 has no closing id, so undoing must select receivables by closing. Selecting them by
    // sale would delete this one too.
    EXPECT_EQ(linhas(QStringLiteral("select valor from creceber")), QStringLiteral("7.00"));

    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Fechado);
    // Joining on true is enough because a single closing exists here. Each instalment keeps its
    // own value and repeats the whole 100.00 in valor_nota.
    EXPECT_EQ(linhas(QStringLiteral("select e.enc_001 = c.id_encerravenda, c.valor, c.valor_nota, c.nota, c.descricao, c.documento "
                                    "from creceber c join encerravenda e on true where c.id_encerravenda is not null order by c.valor desc")),
              QStringLiteral("t|60.00|100.00|60|Venda 60|60-1;t|40.00|100.00|60|Venda 60|60-2"));
    // The account gets one debit for the whole credit, not one for each instalment.
    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, valor, tipo_movimento from movimentocontacliente")), QStringLiteral("70|100.00|S"));
}

// The same request is refused twice. Answering No undoes the attempt, and answering Yes issues
// again in contingency within the same closing.
TEST_F(Fechamento, RefusedNfceAsksForContingencyOnce)
{
    // An advance payment of 40 in cash, then 60 by card.
    db().execRaw(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, antecipado, classificacao) "
                                "values (5, 10, 1, 'E', 40, 1, 60, true, 'V')"));
    // 40 + 60 cover the 100 exactly, so no change entry mixes with the rows being checked.
    auto d = dados({linha(DINHEIRO, "40", true), linha(CREDITO, "60")}, core::rota::NFCE);
    d.sugerir_nfce_contingencia = true;
    emissor.joga(ResultadoFiscal::recusado(999, QStringLiteral("Rejeição"), true));
    // The answer has to be queued before the closing starts, because the question is asked inside
    // that call.
    dialogos.answer(core::MsgResult::No);
    EXPECT_EQ(fecha(d).desfecho, DesfechoFechamento::Falhou);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_TRUE(mensagens(dialogos)[0].startsWith(QStringLiteral("Problema ao gerar NFCe. Gostaria de tentar emitir em contingência?")));
    EXPECT_TRUE(mensagens(dialogos)[0].contains(QStringLiteral("Rejeição\r\n\r\nEmitir em contingência?")));
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    // The advance payment was received before the closing, so undoing unties it and does not
    // delete it. rastros() leaves this row out, hence the separate check.
    EXPECT_EQ(linhas(QStringLiteral("select coalesce(id_encerravenda, 0), coalesce(item_encerravenda, 0) from caixaitem")), QStringLiteral("0|0"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 60")), QStringLiteral("8"));

    dialogos.clear();
    emissor.joga(ResultadoFiscal::recusado(999, QStringLiteral("Rejeição"), true));
    dialogos.answer(core::MsgResult::Yes);
    const tables::ResultadoFechamento r = fecha(d);
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Fechado);
    // Call 0 is the attempt answered with No, call 1 the second refusal and call 2 the contingency
    // issue that followed Yes.
    ASSERT_EQ(emissor.chamadas.size(), 3);
    EXPECT_FALSE(emissor.chamadas[1].contingencia);
    EXPECT_TRUE(emissor.chamadas[2].contingencia);
    EXPECT_EQ(mensagens(dialogos).size(), 1);
    // The advance payment was the first payment line, so it becomes item 1 of the closing that
    // went through.
    EXPECT_EQ(linhas(QStringLiteral("select item_encerravenda, id_encerravenda = %1 from caixaitem where antecipado").arg(r.id_encerravenda)),
              QStringLiteral("1|t"));
    EXPECT_EQ(linhas(QStringLiteral("select situacao_fiscal, chave_fiscal from encerravenda")), QStringLiteral("A|CHAVE60"));
}

// Each route words a refusal and a communication failure differently. SAT and NFC-e put the code
// before the refusal text, while ECF shows the text alone.
TEST_F(Fechamento, FailureTextsOfEachRoute)
{
    const struct {
        QString rota;
        ResultadoFiscal resultado;
        const char *texto;
    } casos[] = {
        {core::rota::SAT, ResultadoFiscal::recusado(1999, QStringLiteral("Rejeitado")), "Código erro SAT: 1999\r\nRejeitado"},
        {core::rota::SAT, ResultadoFiscal::falha(QStringLiteral("sem resposta")), "Problema ao comunicar-se com o SAT. Detalhes do erro:\r\nsem resposta"},
        {core::rota::NFCE, ResultadoFiscal::recusado(539, QStringLiteral("Duplicidade")), "Código erro NFCe: 539\r\nDuplicidade"},
        {core::rota::NFCE, ResultadoFiscal::falha(QStringLiteral("timeout de conexão")), "Problema ao gerar NFCe. Detalhes do erro:\r\ntimeout de conexão"},
        {core::rota::ECF, ResultadoFiscal::recusado(0, QStringLiteral("Sem papel")), "Sem papel"},
        {core::rota::ECF, ResultadoFiscal::falha(QStringLiteral("porta fechada")), "Problema ao gerar cupom fiscal. Detalhes do erro:\r\nporta fechada"},
    };
    for (const auto &c : casos) {
        // Without this the exact comparison of messages would also see those of the earlier
        // routes.
        dialogos.clear();
        emissor.joga(c.resultado);
        // Every outcome here is a failure that undoes its rows, so the same sale serves all the
        // cases without another SetUp.
        EXPECT_EQ(fecha(dados({linha(PIX, "100")}, c.rota)).desfecho, DesfechoFechamento::Falhou) << c.texto;
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(c.texto)});
        EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0")) << c.texto;
    }
}

// The receipt number comes from a counter that fiscal closings neither use nor advance: sale 60
// gets 1, the NFC-e sale gets 0 and the next sale without a document gets 2, not 3.
TEST_F(Fechamento, ReceiptNumbersOnlyWithoutAFiscalDocument)
{
    const auto primeiro = fecha(dados({linha(DINHEIRO, "100")}));
    EXPECT_EQ(primeiro.numero_cupom, 1);
    const auto nfce = fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE, VENDA2));
    EXPECT_EQ(nfce.numero_cupom, 0);
    EXPECT_EQ(linhas(QStringLiteral("select ven_001, coalesce(numero_cupom, 0) from venda where ven_001 in (60, 61) order by 1")),
              QStringLiteral("60|1;61|0"));
    // Sales 60 and 61 are closed by now, so the third closing needs a sale of its own.
    insereVenda(62, QStringLiteral("M"), 15, 8);
    EXPECT_EQ(fecha(dados({linha(DINHEIRO, "100")}, core::rota::SEMIMPRESSAO, 62)).numero_cupom, 2);
}

// On this route the sale closes as soon as the job is queued. The job is still marked N at that
// point, so the closing does not wait for the document.
TEST_F(Fechamento, MonitorRouteQueuesOneJobWithTheCompanyAndCallsNoGenerator)
{
    EXPECT_EQ(fecha(dados({linha(DINHEIRO, "100")}, core::rota::MONITOR)).desfecho, DesfechoFechamento::Fechado);
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("select comando, executado, codvenda, id_empresa from sat_monitor")), QStringLiteral("ENVIASAT|N|60|10"));
}

// The same issuer serves both calls. It turns NFC-e down and lets "IMP" through, which shows that
// the refusal depends on the route and not on the issuer as a whole.
TEST_F(Fechamento, RouteNotOfferedIsRefusedBeforeAnyWrite)
{
    core::EmissorSemFiscal semFiscal;
    const auto r = tables::FechaVenda(db(), core::sessaoAtual(), semFiscal, dialogos, dados({linha(PIX, "100")}, core::rota::NFCE));
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Falhou);
    EXPECT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(tables::FechaVenda(db(), core::sessaoAtual(), semFiscal, dialogos, dados({linha(PIX, "100")})).desfecho,
              DesfechoFechamento::Fechado);
}

// The first transaction has to be committed before the issuer is called, and the lock has to last
// through the call. Otherwise another terminal could take the waiting closing for an interrupted
// one and undo its rows.
TEST_F(Fechamento, IssuerSeesTheCommittedRowsAndAnotherTerminalIsKeptOut)
{
    // A separate session sees committed rows alone, so its counts show what would survive if the
    // closing terminal stopped during the call.
    auto outra = testsupport::TestDatabase::instance().connect();
    QString vistas;
    Recuperacao daOutra = Recuperacao::Nenhuma;
    QString escritasDaOutra;
    // Runs inside the issuing call, when the rows are written, the lock is held and the outcome is
    // not known yet.
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        vistas = linhas(*outra, QStringLiteral("select (select count(*) from encerravenda where ven_001 = 60) || ',' || "
                                               "(select count(*) from encerravendaitem) || ',' || (select count(*) from caixaitem)"));
        testsupport::ScriptedDialogs *ds = &dialogos;
        daOutra = tables::recuperaFechamento(*outra, core::sessaoAtual(), emissor, *ds, EMP, VENDA, true);
        // Taken right after the refused recovery, to show that it left the rows of the running
        // closing alone.
        escritasDaOutra = rastros();
    };
    EXPECT_EQ(fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE)).desfecho, DesfechoFechamento::Fechado);
    EXPECT_EQ(vistas, QStringLiteral("1,1,1"));
    EXPECT_EQ(daOutra, Recuperacao::EmOutroTerminal);
    EXPECT_EQ(escritasDaOutra, QStringLiteral("1,1,0,0,1"));
    // Both terminals share these dialogs. The one message belongs to the terminal kept out, and
    // the successful closing shows none.
    EXPECT_EQ(mensagens(dialogos), QStringList{core::textoVendaEmFechamento()});
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
}

// A second closing starts and finishes while the first waits for its issuer. The lock is per sale,
// so the two do not block each other, and their closing ids must still differ.
TEST_F(Fechamento, TwoSalesClosedAtOnceGetDifferentClosingIds)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    int encOutra = 0;
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &ch) {
        // The inner closing uses the same issuer and enters this callback too. Without the check
        // on the sale it would start itself again without end.
        if (ch.id_venda == VENDA)
            encOutra = tables::FechaVenda(*outra, core::sessaoAtual(), emissor, dialogos, dados({linha(PIX, "100")}, core::rota::NFCE, VENDA2))
                           .id_encerravenda;
    };
    const int enc = fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE)).id_encerravenda;
    EXPECT_GT(enc, 0);
    EXPECT_GT(encOutra, 0);
    EXPECT_NE(enc, encOutra);
    EXPECT_EQ(linhas(QStringLiteral("select count(distinct enc_001) from encerravenda")), QStringLiteral("2"));
}

// Here the closings run on real threads, each with its own connection, so both may ask for the
// next closing id and receipt number at the same moment.
TEST_F(Fechamento, TwoTerminalsClosingAtTheSameTimeGetDifferentNumbers)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    // Both requests and the session are prepared before the thread starts, which leaves nothing
    // but the closings to run in parallel.
    const tables::DadosFechamento d1 = dados({linha(DINHEIRO, "100")});
    const tables::DadosFechamento d2 = dados({linha(PIX, "100")}, core::rota::IMP, VENDA2);
    const core::Sessao sessao = core::sessaoAtual();
    tables::ResultadoFechamento r2;
    // The "IMP" route does not call the issuer, so the two threads do not meet in its script.
    std::thread terminal([&] { r2 = tables::FechaVenda(*outra, sessao, emissor, dialogos, d2); });
    const tables::ResultadoFechamento r1 = tables::FechaVenda(db(), sessao, emissor, dialogos, d1);
    // r2 is written by the other thread and may be read once that thread has ended.
    terminal.join();
    EXPECT_EQ(r1.desfecho, DesfechoFechamento::Fechado);
    EXPECT_EQ(r2.desfecho, DesfechoFechamento::Fechado);
    EXPECT_NE(r1.id_encerravenda, r2.id_encerravenda);
    EXPECT_NE(r1.numero_cupom, r2.numero_cupom);
    // Which terminal gets number 1 depends on timing, so the sum is compared and not each value.
    EXPECT_EQ(r1.numero_cupom + r2.numero_cupom, 3); // 1 and 2
    EXPECT_EQ(linhas(QStringLiteral("select count(distinct enc_001) from encerravenda")), QStringLiteral("2"));
}

// The first transaction is all or nothing: an error at the second payment line also takes back the
// closing, the first line and the consumer's CPF on the sale.
TEST_F(Fechamento, FailureInTheMiddleOfTheWritesLeavesNothing)
{
    // The trigger lets item 1 through and fails on item 2, so that there is something to roll
    // back.
    db().execRaw(QStringLiteral(R"(
create function falha_item() returns trigger language plpgsql as $$
begin if new.ite_001 = 2 then raise exception 'falha injetada'; end if; return new; end $$;
create trigger tg_falha_item before insert on encerravendaitem for each row execute function falha_item();
)"));
    auto d = dados({linha(CREDITO, "50"), linha(DINHEIRO, "50")}, core::rota::NFCE);
    // The CPF goes to the sale and not to the closing tables, so rastros() would not show it if it
    // stayed behind.
    d.cpf_consum = QStringLiteral("12345678909");
    EXPECT_THROW(fecha(d), core::DbError);
    db().execRaw(QStringLiteral("drop trigger tg_falha_item on encerravendaitem; drop function falha_item();"));
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(linhas(QStringLiteral("select coalesce(cpf_cliente, '') from venda where ven_001 = 60")), QString());
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    // The lock went with the failed attempt.
    auto outra = testsupport::TestDatabase::instance().connect();
    // Asked for on a second connection, as another terminal would do.
    core::TravaFechamento t(*outra, EMP, VENDA);
    EXPECT_TRUE(t.obtida());
}

// Once the document is authorised the rows must stay, even if the steps after it fail. The next
// opening finishes those steps from what was recorded, without issuing a second document.
TEST_F(Fechamento, AuthorisedThenFailedSuccessStepsRunOnceAtTheNextOpening)
{
    // Marking the items as paid updates vendaitem, and that happens after the authorisation. The
    // failure therefore falls between the two transactions.
    db().execRaw(QStringLiteral(R"(
create function falha_pago() returns trigger language plpgsql as $$
begin raise exception 'falha injetada'; end $$;
create trigger tg_falha_pago before update on vendaitem for each row execute function falha_pago();
)"));
    EXPECT_THROW(fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE)), core::DbError);
    // Has to go before the recovery, which marks the items again and would run into the same
    // trigger.
    db().execRaw(QStringLiteral("drop trigger tg_falha_pago on vendaitem; drop function falha_pago();"));
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 60")), QStringLiteral("8"));
    // The success steps are one transaction: the failure on the item leaves no stock movement
    // behind either.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("0"));
    // Confirmed again before the recovery: refused, nothing written and nothing issued again.
    dialogos.clear();
    EXPECT_EQ(fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE)).desfecho, DesfechoFechamento::Pendente);
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoInterrompido()});
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));

    EXPECT_EQ(recupera(db()), Recuperacao::Concluida);
    // The list also records key queries, so a single call proves that the recovery neither issued
    // nor asked: the authorisation was already stored.
    EXPECT_EQ(emissor.chamadas.size(), 1); // not issued again
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
    // Recovery can be repeated. After the closing is finished it finds nothing to do, and the
    // stock is not moved a second time.
    EXPECT_EQ(recupera(db()), Recuperacao::Nenhuma);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
}

TEST_F(Fechamento, AttemptStoppedAfterItsFirstTransactionIsUndoneAtTheNextOpening)
{
    // Running the first transaction alone leaves the database as a terminal that stopped before
    // any outcome was stored.
    tables::gravaFechamento(db(), core::sessaoAtual(), dados({linha(DINHEIRO, "100")}, core::rota::MONITOR));
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    // With no outcome recorded there is no document to preserve, so the rows are removed and the
    // sale stays open for a new closing.
    EXPECT_EQ(recupera(db()), Recuperacao::Desfeita);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from sat_monitor")), QStringLiteral("0"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 60")), QStringLiteral("8"));
}

// While the outcome is unknown the rows can be neither finished nor undone, because the document
// may exist. Each opening asks about the stored key until there is an answer.
TEST_F(Fechamento, UnknownOutcomeKeepsTheRowsUntilTheKeyIsResolved)
{
    emissor.joga(ResultadoFiscal::pendente(QStringLiteral("CHAVEP")));
    EXPECT_EQ(fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE)).desfecho, DesfechoFechamento::Pendente);
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoPendente()});
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    // P and the key are stored with the closing, which lets a later session ask about the
    // document.
    EXPECT_EQ(linhas(QStringLiteral("select situacao_fiscal, chave_fiscal from encerravenda")), QStringLiteral("P|CHAVEP"));

    // Still unknown: nothing changes.
    EXPECT_EQ(recupera(db()), Recuperacao::Pendente);
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    EXPECT_EQ(emissor.chamadas.last().chave, QStringLiteral("CHAVEP"));

    // From here on the scripted query about the key answers authorised.
    emissor.resolve(ResultadoFiscal::autorizado(QStringLiteral("CHAVEP")));
    EXPECT_EQ(recupera(db()), Recuperacao::Concluida);
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
    EXPECT_EQ(recupera(db()), Recuperacao::Nenhuma);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
    QStringList tipos;
    for (const auto &c : emissor.chamadas)
        tipos << c.tipo;
    // Three recoveries ran but two queries were made: the last one found the closing finished and
    // did not ask.
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("NFCE"), QStringLiteral("RESOLVE"), QStringLiteral("RESOLVE")}));
}

// A refusal learnt later has the same effect as an immediate one: no document exists, so the
// attempt is removed.
TEST_F(Fechamento, PendingKeyRefusedAtRecoveryUndoesTheAttempt)
{
    emissor.joga(ResultadoFiscal::pendente(QStringLiteral("CHAVEP")));
    fecha(dados({linha(DINHEIRO, "100")}, core::rota::SAT));
    emissor.resolve(ResultadoFiscal::recusado(110, QStringLiteral("Uso denegado")));
    EXPECT_EQ(recupera(db()), Recuperacao::Desfeita);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
}

// Opening the table is where recovery happens in daily use. Its result decides whether the entry
// continues, after an undone attempt, or stops with a message, after a pending or finished one.
TEST_F(Fechamento, EnteringTheTableRecoversItsInterruptedClosing)
{
    // The entry takes no issuer as an argument and finds it in these shared services. The pointer
    // refers to a member of this fixture, so it has to be cleared before the case ends.
    core::servicosMenu().emissorFiscal = &emissor;
    auto ctx = contexto();
    // Undone: the entry goes on to the sale.
    tables::gravaFechamento(db(), core::sessaoAtual(), dados({linha(DINHEIRO, "100")}));
    const auto r = tables::entraMesaComanda(ctx, QStringLiteral("1"), QStringLiteral("M"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->id_venda, VENDA);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));

    // Pending: the entry is abandoned with the pending message, nothing changes.
    emissor.joga(ResultadoFiscal::pendente(QStringLiteral("CHAVEP")));
    // The sale can be closed again because the entry above undid the first attempt.
    fecha(dados({linha(DINHEIRO, "100")}, core::rota::NFCE));
    dialogos.clear();
    EXPECT_THROW(tables::entraMesaComanda(ctx, QStringLiteral("1"), QStringLiteral("M")), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoPendente()});
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));

    // Authorised meanwhile: the closing is finished and the table is free.
    emissor.resolve(ResultadoFiscal::autorizado(QStringLiteral("CHAVEP")));
    dialogos.clear();
    // The entry stops here although recovery succeeded: the sale is closed and there is nothing
    // left to enter.
    EXPECT_THROW(tables::entraMesaComanda(ctx, QStringLiteral("1"), QStringLiteral("M")), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoConcluido()});
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 60")), QStringLiteral("1"));
    core::servicosMenu() = {};
}

using testsupport::esperaBloqueio;
using testsupport::pidDe;

// Losing the session after the first transaction must not lose the sale. The closing connects
// again, takes the lock again and runs the success steps, and the operator sees no message.
TEST_F(Fechamento, ConnectionLostWhileTheAuthorityAnswersFinishesOnAFreshOne)
{
    emissor.gravaColunas = false; // the scripted document needs no write of its own
    // The closing gets a connection of its own so that db() stays alive to end it and to read the
    // results.
    auto caixa = testsupport::TestDatabase::instance().connect();
    // The process id has to be read now, while the session can still answer.
    const int pid = pidDe(*caixa);
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) { testsupport::encerraSessao(db(), pid); };
    const tables::ResultadoFechamento r = tables::FechaVenda(*caixa, core::sessaoAtual(), emissor, dialogos, dados({linha(DINHEIRO, "100")}, core::rota::NFCE));
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Fechado);
    EXPECT_TRUE(mensagens(dialogos).isEmpty()) << mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(linhas(QStringLiteral("select situacao_fiscal, chave_fiscal from encerravenda")), QStringLiteral("A|CHAVE60"));
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    // The lock was taken again on the fresh session and released at the end.
    auto outra = testsupport::TestDatabase::instance().connect();
    EXPECT_TRUE(core::TravaFechamento(*outra, EMP, VENDA).obtida());
}

// After reconnecting, the closing may not go on without the lock. If another terminal holds it,
// the closing stops as pending and leaves its rows to that terminal or to the next opening.
TEST_F(Fechamento, LockTakenElsewhereWhileTheConnectionWasLostLeavesTheClosingToThatTerminal)
{
    auto caixa = testsupport::TestDatabase::instance().connect();
    auto outra = testsupport::TestDatabase::instance().connect();
    const int pid = pidDe(*caixa);
    // Declared outside the callback so that the lock is still held when the closing comes back and
    // tries to take it.
    std::unique_ptr<core::TravaFechamento> dela;
    emissor.gravaColunas = false;
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        // The document's columns as the issuer writes them, then the session gone and the lock taken by another.
        outra->exec(QStringLiteral("update venda set tipofiscal = 'NFCE' where ven_001 = 60"));
        // The order matters: the closing's lock ends with its session, and until then the other
        // terminal could not obtain it.
        testsupport::encerraSessao(db(), pid);
        dela = std::make_unique<core::TravaFechamento>(*outra, EMP, VENDA);
    };
    const tables::ResultadoFechamento r = tables::FechaVenda(*caixa, core::sessaoAtual(), emissor, dialogos, dados({linha(DINHEIRO, "100")}, core::rota::NFCE));
    // Without the lock in the other terminal's hands the rest of the case would prove nothing, so
    // it stops here.
    ASSERT_TRUE(dela && dela->obtida());
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Pendente);
    EXPECT_EQ(mensagens(dialogos), QStringList{core::textoVendaEmFechamento()});
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 60")), QStringLiteral("8"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("0"));
    // The other terminal lets go; the next opening finishes the closing once.
    dela.reset();
    // Finished, not undone: the document went through during the call, so the next opening has to
    // complete the sale.
    EXPECT_EQ(recupera(db()), Recuperacao::Concluida);
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
}

// A deadlock rolls back the whole transaction of the success steps, so it can be run again from
// the start without moving the stock twice.
TEST_F(Fechamento, DeadlockInTheSuccessStepsRunsThemAgainUnseen)
{
    // Another session holds the sale's item; the success steps lock the product, then wait for the item; that
    // session then asks for the product: a deadlock, which the closing's session detects (the other one waits ten
    // minutes before looking) and takes as its own, and runs its transaction again.
    auto caixa = testsupport::TestDatabase::instance().connect();
    auto outra = testsupport::TestDatabase::instance().connect();
    const int pid = pidDe(*caixa);
    // Ten seconds give the watcher time to complete the cycle before this session looks for a
    // deadlock.
    caixa->execRaw(QStringLiteral("set deadlock_timeout = '10s'"));
    // The lock timeout keeps this session from waiting without limit if the cycle is not broken as
    // planned.
    outra->execRaw(QStringLiteral("set deadlock_timeout = '10min'; set lock_timeout = '2min'"));
    // The transaction stays open after the callback returns, so the item is still locked when the
    // success steps reach it.
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        outra->begin();
        outra->exec(QStringLiteral("select 1 from vendaitem where ven_001 = 60 and emp_001 = 10 for update"));
    };
    std::string erroOutra;
    std::atomic<bool> bloqueou{false};
    // The watcher uses the other connection once the closing is seen blocked. By then the callback
    // has returned, so the two threads do not use that connection at the same time.
    std::thread vigia([&] {
        auto obs = testsupport::TestDatabase::instance().connect();
        if (!esperaBloqueio(*obs, pid))
            return;
        bloqueou = true;
        try {
            // The closing already holds the product and waits for the item, so this request closes
            // the circle.
            outra->exec(QStringLiteral("select 1 from materiais where mat_001 = 1 and emp_001 = 10 for update"));
        } catch (const std::exception &e) {
            erroOutra = e.what();
        }
        // Gives the item back, so that the second run of the success steps can lock it.
        outra->rollback();
    });
    const tables::ResultadoFechamento r = tables::FechaVenda(*caixa, core::sessaoAtual(), emissor, dialogos, dados({linha(DINHEIRO, "100")}, core::rota::NFCE));
    vigia.join();
    // Shows that the closing really waited; without it the case could pass with no deadlock at
    // all.
    EXPECT_TRUE(bloqueou.load());
    // No error in the other session means that the closing's transaction was the one cancelled.
    EXPECT_EQ(erroOutra, "");
    EXPECT_EQ(r.desfecho, DesfechoFechamento::Fechado);
    EXPECT_TRUE(mensagens(dialogos).isEmpty()) << mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(venda(), QStringLiteral("1|100.00|0|0.00|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
}

// ---- "Confirma": the checks, the closing and the receipt copies ----

namespace {

// Adds the step before the closing: a confirmation request, the scripted fiscal choice and a list
// of the receipts printed. Each pedido() should be followed by its own confirma(), since the
// choice is kept in the fixture and the latest request replaces it.
class Confirma : public Fechamento {
protected:
    tables::PedidoConfirmacao pedido(QList<LinhaPagamento> l, const QString &escolha = core::rota::IMP, int venda = VENDA)
    {
        tables::PedidoConfirmacao p;
        // The route goes in empty and the change line as -1, so a successful closing shows that
        // the confirmation worked both out from the choice and the payments.
        p.dados = dados(std::move(l), QString(), venda);
        p.dados.linha_troco = -1;
        p.imprimir_cupom = true;
        // Records copies and receipt number: "2x1" means two copies of receipt 1.
        p.imprimeRecibo = [this](int vias, int cupom) { recibos << QStringLiteral("%1x%2").arg(vias).arg(cupom); };
        escolha_ = escolha;
        return p;
    }
    // The fiscal choice answers the route the request was made with (none for an empty one).
    tables::ResultadoConfirmacao confirma(const tables::PedidoConfirmacao &p)
    {
        // A request refused before the fiscal choice leaves its scripted answer unused, and that
        // answer must not reach the next request.
        emissor.esqueceEscolhas();
        emissor.escolhe(escolha_.isEmpty() ? std::nullopt : std::optional<QString>(escolha_));
        return tables::ConfirmaFechamento(db(), core::sessaoAtual(), emissor, dialogos, p);
    }
    testsupport::PlanoFiadoRoteirizado plano;
    QStringList recibos;
    QString escolha_;
};

} // namespace

// The checks run in order, the amount and the change before the fiscal choice, and a refusal at
// any of these points leaves no rows.
TEST_F(Confirma, RefusalsWriteNothing)
{
    // One cent short is enough to be refused.
    auto p = pedido({linha(DINHEIRO, "99.99")});
    EXPECT_FALSE(confirma(p).fechado);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("O valor recebido é inferior ao valor da venda!")});
    // The operator is not asked for a route when the amount is already insufficient.
    EXPECT_EQ(emissor.escolhasFeitas, 0);

    dialogos.clear();
    // The change is 10 and the cash received is 5, so the cash line cannot cover it.
    p = pedido({linha(DINHEIRO, "5"), linha(DEBITO, "105")});
    EXPECT_FALSE(confirma(p).fechado);
    EXPECT_EQ(mensagens(dialogos),
              QStringList{QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!")});
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));

    // The fiscal choice left without a choice.
    p = pedido({linha(DINHEIRO, "100")}, QString());
    EXPECT_FALSE(confirma(p).fechado);
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));

    p = pedido({linha(DINHEIRO, "5"), linha(DEBITO, "105")});
    // The same payments now pass: with this option the change may come from a form other than
    // cash.
    p.permite_troco_todas_formas = true;
    EXPECT_TRUE(confirma(p).fechado);
}

// The customer's checks apply to credit payments, and the instalment plan supplies the receivables
// written by the closing.
TEST_F(Confirma, CreditAccountCustomerChecks)
{
    // A shared service pointing at a member of this fixture, cleared at the end of the case for
    // that reason.
    tables::servicosFechamento().planoFiado = &plano;
    plano.parcelas = {{Currency::fromInt(100), QDate(2027, 1, 17), QStringLiteral("60-1")}};
    db().execRaw(QStringLiteral("update clientes set id_situacao_spc = 4 where cli_001 = 70"));
    auto p = pedido({linha(FIADO, "100")});
    p.dados.id_cliente = CLIENTE;
    EXPECT_FALSE(confirma(p).fechado);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não foi possível fazer a venda, cadastro do cliente está no SPC!")});
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    p = pedido({linha(DINHEIRO, "100")});
    p.dados.id_cliente = CLIENTE;
    EXPECT_TRUE(confirma(p).fechado); // paying cash the customer is not checked

    // The default customer is charged and the plan confirms unseen.
    SetUp();
    tables::servicosFechamento().planoFiado = &plano;
    p = pedido({linha(FIADO, "100")});
    // The request names no customer, so the default one is charged and also written to the sale.
    p.fiado.cliente_padrao = QStringLiteral("70");
    const auto r = confirma(p);
    EXPECT_TRUE(r.fechado);
    ASSERT_EQ(plano.chamadas.size(), 1);
    EXPECT_FALSE(plano.chamadas[0].mostrado);
    EXPECT_EQ(linhas(QStringLiteral("select cli_001 from venda where ven_001 = 60")), QStringLiteral("70"));
    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, valor, documento from creceber")), QStringLiteral("70|100.00|60-1"));
    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, valor from movimentocontacliente")), QStringLiteral("70|100.00"));
    EXPECT_EQ(r.vias_recibo, 1); // a credit payment gets its receipt
    tables::servicosFechamento() = {};
}

// With a fiscal document the document counts as one of the copies, so the receipts printed are the
// copies asked for less one.
TEST_F(Confirma, ReceiptNumbersAndCopies)
{
    auto p = pedido({linha(DINHEIRO, "100")});
    p.imprime_varias_vias = true;
    dialogos.answerPrompt(QStringLiteral("2"));
    EXPECT_TRUE(confirma(p).fechado);
    p = pedido({linha(DINHEIRO, "100")}, core::rota::IMP, VENDA2);
    EXPECT_TRUE(confirma(p).fechado);
    // The first sale asks for the number of copies and prints two; the second does not ask and
    // prints one. Receipt numbers follow the sales, not the copies.
    EXPECT_EQ(recibos, (QStringList{QStringLiteral("2x1"), QStringLiteral("1x2")}));

    // Three copies with an NFC-e: two receipts, no receipt number.
    SetUp();
    recibos.clear();
    p = pedido({linha(DINHEIRO, "100")}, core::rota::NFCE);
    p.imprime_varias_vias = true;
    dialogos.answerPrompt(QStringLiteral("3"));
    const auto r = confirma(p);
    EXPECT_TRUE(r.fechado);
    // 3 - 1 = 2 receipts, with number 0 because a fiscal closing takes no receipt number.
    EXPECT_EQ(recibos, QStringList{QStringLiteral("2x0")});
    // One copy with an NFC-e: the fiscal document is the copy.
    recibos.clear();
    p = pedido({linha(DINHEIRO, "100")}, core::rota::NFCE, VENDA2);
    EXPECT_TRUE(confirma(p).fechado);
    // 1 - 1 = 0, and the printing function is not called at all.
    EXPECT_TRUE(recibos.isEmpty());
}
