/*
 * Runs the sale operations against a real database and compares what they leave in the tables and
 * which dialogs they show. The tests share one connection, one session and one dialog recorder
 * from the fixture. Most insert their own sale with raw SQL, call one operation and read the rows
 * back as text joined by "|". The cancellation tests can start from a common closed sale, and a
 * text snapshot of the company's tables, taken before and after a refused or failed call, shows
 * that nothing was written. Recorded dialogs add up within a test, so a second call needs them
 * cleared before counting.
 */
#include "core/Funcao_DB.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "core/uFuncoesVenda.h"
#include "core/uMemo.h"
#include "ops_apoio.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

using namespace core;
using namespace ops;

namespace {

// Every row of the company, as text, table by table.
QStringList retrato()
{
    // Each pair is a table and its company column, because the tables do not share one name for
    // it. A table missing from this list is not compared, so an operation that starts writing to
    // another one needs a new pair here.
    static const char *const tabelas[][2] = {
        {"venda", "emp_001"},          {"vendaitem", "emp_001"},          {"encerravenda", "emp_001"},
        {"encerravendaitem", "emp_001"}, {"caixaitem", "id_empresa"},     {"movimentoestoque", "id_empresa"},
        {"movimento_estoque_composicao", "id_empresa"}, {"setor_estoque_material", "id_empresa"},
        {"setor_estoque_composicao", "id_empresa"}, {"movimentocontacliente", "id_empresa"},
        {"clientes", "emp_001"},       {"creceber", "id_empresa"},        {"creceber_parcela", "id_empresa"},
        {"contacorrente", "id_empresa"}, {"materiais", "emp_001"}};
    // The table name goes in before its rows, so two snapshots also differ when equal row texts
    // move from one table to another.
    QStringList out;
    for (const auto &t : tabelas) {
        out << QLatin1String(t[0]);
        // Casting the whole row to text brings each column into the comparison, including ones
        // added later. Sorting by that text keeps the result independent of the physical row
        // order, which PostgreSQL may change after an update.
        out << linhas(QStringLiteral("select t::text from %1 t where %2 = %3 order by 1").arg(QLatin1String(t[0]), QLatin1String(t[1])).arg(EMP));
    }
    return out;
}

// A sale closed with a card payment and a credit payment: cash entries, stock exits (a product and a
// combo), the customer's debit with its receivable, a paid receivable and instalments.
void vendaFechadaFiado(Connection &c, const Sessao &s)
{
    // The two payments are the 50.00 card one, with compensado 0, and the 80.00 credit one, with
    // compensado 1. That flag matters to the cancellation, which takes only the unsettled card
    // payment out of the bank account. The earlier note 'obs anterior' is there to show that the
    // reason is appended and does not replace it.
    c.execRaw(QStringLiteral(R"(
insert into venda (ven_001, emp_001, ven_029, ven_009, sit_001, ven_027, cli_001) values (50, 901, 1234, 130.00, 1, 'obs anterior', 300);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values
  (901, 50, 1, 100, 2, 10, 20, 4), (901, 50, 2, 102, 1, 22, 22, 4);
insert into encerravenda (enc_001, emp_001, ven_001, sit_001) values (10, 901, 50, 1);
insert into encerravendaitem (enc_001, emp_001, ite_001, ite_003, id_formapgto, compensado) values
  (10, 901, 1, 50.00, 2, 0), (10, 901, 2, 80.00, 3, 1);
)"));
    // The opening entry belongs to no sale. Its zero ids are stored as null, which the
    // cancellation test reads back, and having no sale keeps it out of the reversals.
    InserirCaixaItem(c, s, CAIXA_ABERTO, DINHEIRO, Currency::fromInt(100), "E", "Abertura", 0, 0, 0, false, "S", 0, 0);
    InserirCaixaItem(c, s, CAIXA_ABERTO, CARTAO, Currency::fromInt(50), "E", "", 50, 10, 1, false, "V", 0, 0);
    InserirCaixaItem(c, s, CAIXA_ABERTO, FIADO, Currency::fromInt(80), "E", "", 50, 10, 2, false, "V", 0, 0);
    // An advance payment booked in a session closed since.
    InserirCaixaItem(c, s, CAIXA_FECHADO, DINHEIRO, Currency::fromInt(10), "E", "", 50, 0, 0, true, "V", 0, 0);

    // One movement object serves both exits, so whatever is not reassigned carries over: the type
    // "S", sale 50, sector 1 and the ingredient flag. Only product, quantity, sale item and the
    // combo flag change for the second call.
    MovimentoProduto m;
    m.id_produto = P;
    m.quantidade = Quantity::fromInt(2);
    m.tipo_mov = QStringLiteral("S");
    m.id_venda = 50;
    m.id_vendaitem = 1;
    m.movimenta_composicao = true;
    m.id_setor_movimento = 1;
    InserirMovimentoProduto(c, s, m);
    m.id_produto = K;
    m.quantidade = Quantity::fromInt(1);
    m.id_vendaitem = 2;
    m.combo = true;
    InserirMovimentoProduto(c, s, m);

    // With gera_contas_receber set, inserting this debit also creates the 80.00 receivable. Its id
    // is looked up just below.
    MovimentoContaCliente d;
    d.id_empresa = EMP;
    d.id_cliente = CLIENTE;
    d.id_usuario = USU;
    d.valor = Currency::fromInt(80);
    d.tipo_movimento = QStringLiteral("S");
    d.data = AGORA();
    d.id_venda = 50;
    d.gera_contas_receber = true;
    d.conta_formapag = 5;
    InserirMovimentoContaCliente(c, d);
    // This must run before the next insert. Afterwards sale 50 has two receivables, and the first
    // row of an unordered query could be either one.
    const int receber = c.exec(QStringLiteral("select id_creceber from creceber where id_empresa=901 and id_venda=50")).field(0, 0).asInt();
    // Instalment 1 has status 4 and instalment 2 status 7, so the cancellation meets one it must
    // change and one it must leave. The extra receivable of 20.00 is fully paid.
    c.execRaw(QStringLiteral("insert into creceber_parcela (id_creceber, id_empresa, parcela, valor, id_situacao) values "
                             "(%1, 901, 1, 40, 4), (%1, 901, 2, 40, 7);"
                             "insert into creceber (id_empresa, id_venda, valor, valor_pago, id_situacao) values (901, 50, 20, 20, 7)")
                  .arg(receber));
}

} // namespace

// Cancels the full fixture sale with the three options on and follows the effect through each
// table. The cancelling user 88 differs from the logged user 77, so the rows show which of the two
// each step records.
TEST_F(OpsTest, CancellingAClosedCreditSaleReversesEverything)
{
    vendaFechadaFiado(db(), s);
    // The product sold directly takes 2 and the combo takes another 2 of the same product, so 50
    // goes down to 46.
    ASSERT_EQ(saldoMaterial(P), "46.000");
    ASSERT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "-80.00");

    // The reason has blanks on both sides. It is stored trimmed and joined to the earlier note by
    // one space, giving 'obs anterior Cliente desistiu'.
    EXPECT_TRUE(CancelaVenda(db(), s, CancelamentoVenda{50, 88, QStringLiteral("  Cliente desistiu "), true, true, true}));
    // A depth of zero means the cancellation closed the transaction it worked in, so later
    // statements on this connection are not caught in it.
    EXPECT_EQ(db().transactionDepth(), 0);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Venda cancelada com sucesso!"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);

    // The two timestamps must be equal, so both come from a single moment. They are compared with
    // the server's now() as a range because the exact value cannot be known in advance.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, usu_001_2, usu_001_3, dat_001_2 = dat_001_3, dat_001_2 > now() - interval '1 hour', "
                                    "ven_027 from venda where ven_001=50 and emp_001=%1").arg(EMP)),
              QStringList{"2|88|88|true|true|obs anterior Cliente desistiu"});
    // Every receivable, paid ones too, by the cancelling user; only open instalments.
    EXPECT_EQ(linhas(QStringLiteral("select valor, id_situacao, id_usuario_cancelamento, data_cancelamento is not null "
                                    "from creceber where id_empresa=%1 order by id_creceber").arg(EMP)),
              (QStringList{"80.00|2|88|true", "20.00|2|88|true"}));
    // Instalment 1 goes from status 4 to 2, while the settled instalment 2 keeps status 7.
    EXPECT_EQ(linhas(QStringLiteral("select parcela, id_situacao from creceber_parcela where id_empresa=%1 order by parcela").arg(EMP)),
              (QStringList{"1|2", "2|7"}));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from encerravenda where emp_001=%1").arg(EMP)), QStringList{"2"});
    // Cash: reversals in the open session only.
    EXPECT_EQ(linhas(QStringLiteral("select item, tipo_movimento, valor, observacao, id_formapgto, id_venda, item_encerravenda, "
                                    "id_encerravenda, classificacao, antecipado from caixaitem where id_empresa=%1 and id_caixa=1 "
                                    "order by item").arg(EMP)),
              (QStringList{"1|E|100.00|Abertura|1|<null>|<null>|<null>|S|false",
                           "2|E|50.00||2|50|1|10|V|false",
                           "3|E|80.00||3|50|2|10|V|false",
                           "4|S|50.00|Estorno do movimento 2|2|50|1|10|E|false",
                           "5|S|80.00|Estorno do movimento 3|3|50|2|10|E|false"}));
    // The closed session still holds just the advance payment, so no reversal was booked into it.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from caixaitem where id_empresa=%1 and id_caixa=2").arg(EMP)), 1);
    // Stock and ingredients back, combo members named by the sale's exits.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, observacao, id_usuario, id_venda, id_vendaitem, id_setor, data "
                                    "from movimentoestoque where id_empresa=%1 and tipo_movimento='E' order by id_movimento").arg(EMP)),
              (QStringList{"100|2.000|ESTORNO DE VENDA |88|50|1|1|2026-12-16 14:05:33",
                           "100|2.000|ESTORNO DE VENDA |88|50|2|1|2026-12-16 14:05:33",
                           "101|1.000|ESTORNO DE VENDA |88|50|2|1|2026-12-16 14:05:33"}));
    EXPECT_EQ(linhas(QStringLiteral("select id_composicao, quantidade, id_setor from movimento_estoque_composicao "
                                    "where id_empresa=%1 and tipo_movimento='E' order by id_movimento").arg(EMP)),
              (QStringList{"200|0.500|1", "200|0.500|1", "201|0.500|2"}));
    // Product P gets back 2 from item 1 and 2 from the combo: 46 + 4 = 50. The combo itself stays
    // at zero because its members carry the stock. Ingredient B is checked in sector 2, although
    // the product movements name sector 1, since ingredients move in a sector of their own.
    EXPECT_EQ(saldoMaterial(P), "50.000");
    EXPECT_EQ(saldoMaterial(Q), "50.000");
    EXPECT_EQ(saldoMaterial(K), "0.000");
    EXPECT_EQ(saldoComposicao(A), "20.000");
    EXPECT_EQ(saldoComposicao(B, 2), "20.000");
    // Customer credited back by the logged user.
    EXPECT_EQ(linhas(QStringLiteral("select id_cliente, id_usuario, valor, tipo_movimento, observacao, data, id_venda, lancamento_manual "
                                    "from movimentocontacliente where id_empresa=%1 and tipo_movimento='E'").arg(EMP)),
              QStringList{"300|77|80.00|E|Estono de venda|2026-12-16 14:05:33|50|false"});
    // The credit of 80.00 cancels the balance of -80.00. The count below stays at 2, so crediting
    // the customer creates no further receivable.
    EXPECT_EQ(texto(QStringLiteral("select saldo_atual from clientes where cli_001=300 and emp_001=%1").arg(EMP)), "0.00");
    EXPECT_EQ(conta(QStringLiteral("select count(*) from creceber where id_empresa=%1").arg(EMP)), 2);
    // The unsettled card payment less the 2.5 % fee leaves the bank account.
    EXPECT_EQ(texto(QStringLiteral("select saldo from contacorrente where id_contacorrente=1 and id_empresa=%1").arg(EMP)), "951.25");

    // A second cancellation changes nothing.
    const QStringList depois = retrato();
    dialogos.clear();
    // This call uses the overload with separate arguments, where the first one passed a
    // CancelamentoVenda, so both entry points are exercised.
    EXPECT_FALSE(CancelaVenda(db(), s, 50, 88, QStringLiteral("de novo"), true, true, true));
    EXPECT_EQ(retrato(), depois);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Esta venda já está cancelada!"));
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Message);
}

// A reason made of blanks counts as missing, and so does an empty string. Both open the
// justification dialog before anything is written.
TEST_F(OpsTest, CancellationWithoutReasonAsksForOne)
{
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, sit_001) values (51, 901, 0)"));
    const QStringList antes = retrato();

    // The operator cancels the dialog: nothing changes.
    EXPECT_FALSE(CancelaVenda(db(), s, 51, 88, QStringLiteral("   "), true, true, true));
    EXPECT_EQ(retrato(), antes);
    // No answer is scripted, so the prompt ends as cancelled. It is recorded first, followed by
    // the message that a reason is required.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Justificativa da Inativação da Venda"));
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("É necessário uma justificativa!"));
    EXPECT_EQ(dialogos.shown()[1].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Information);

    // The operator confirms the pre-filled text.
    dialogos.answerDialog([](QDialog *d) {
        // The cast holds because the only modal dialog this call opens is the justification form.
        // The sale number is its title field, and the default text can be confirmed unchanged.
        auto *memo = static_cast<TfrmMemo *>(d);
        EXPECT_EQ(memo->edTitulo->text(), QStringLiteral("51"));
        EXPECT_EQ(memo->Memo1->toPlainText(), QStringLiteral("Cancelamento da Nota de Balcao"));
        memo->btConfirma->click();
        return memo->result();
    });
    // With the three options off the sale itself is still cancelled.
    EXPECT_TRUE(CancelaVenda(db(), s, 51, 88, QString(), false, false, false));
    // The sale had no earlier note, yet the separating space is still written, so the stored text
    // starts with a blank.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_027 from venda where ven_001=51 and emp_001=%1").arg(EMP)),
              QStringList{"2| Cancelamento da Nota de Balcao"});
}

TEST_F(OpsTest, CancellationReasonIsStoredVerbatimAndAMissingSaleIsRefused)
{
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, sit_001, ven_027) values (52, 901, 1, 'x')"));
    // The apostrophe would end an SQL literal if the reason were pasted into the statement. Status
    // 2 instead of 9, and the text coming back unchanged after 'x ', show that it is handled
    // purely as data.
    const QString motivo = QStringLiteral("d'Ávila'); update venda set sit_001 = 9; --");
    EXPECT_TRUE(CancelaVenda(db(), s, 52, 88, motivo, false, false, false));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_027 from venda where ven_001=52 and emp_001=%1").arg(EMP)),
              QStringList{QStringLiteral("2|x ") + motivo});

    dialogos.clear();
    // Sale 99 does not exist. The call returns false with a single message and does not raise an
    // exception.
    EXPECT_FALSE(CancelaVenda(db(), s, 99, 88, QStringLiteral("motivo"), true, true, true));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Venda não encontrada!"));
}

// Two connections compete for the same sale. The second must wait for the row lock, then decide on
// the status the first one committed and not on the one it would have seen at the start.
TEST_F(OpsTest, CancellationWaitsForAnotherTerminalAndThenRefuses)
{
    vendaFechadaFiado(db(), s);
    auto outro = testsupport::TestDatabase::instance().connect();
    // The update stays uncommitted, so this connection keeps the row lock on sale 50 until the
    // commit further down.
    outro->begin();
    outro->execRaw(QStringLiteral("update venda set sit_001 = 2 where ven_001 = 50 and emp_001 = 901"));
    // The backend id is read before the thread starts, because from then on the thread is using
    // this connection. A third connection does the watching, as the first is blocked and the
    // second has its transaction open.
    const int pid = pidDe(db());
    auto observador = testsupport::TestDatabase::instance().connect();

    bool resultado = true;
    // This flag is atomic because it is read while the thread may still be running. The plain bool
    // next to it is read only after join, which makes the thread's write visible.
    std::atomic<bool> terminou{false};
    std::thread t([&] {
        resultado = CancelaVenda(db(), s, 50, 88, QStringLiteral("motivo"), true, true, true);
        terminou = true;
    });
    const bool esperou = bloqueadoEmLock(*observador, pid);
    // Taken before the commit, while the lock is still held; later the value would say nothing
    // about waiting. The commit must also come before join, or both sides would wait forever.
    const bool terminouAntes = terminou;
    outro->commit();
    t.join();

    // The checks come after join on purpose. A fatal assertion that returned earlier would destroy
    // a running std::thread and end the whole test program.
    EXPECT_TRUE(esperou);
    EXPECT_FALSE(terminouAntes);
    EXPECT_FALSE(resultado);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Esta venda já está cancelada!"));
    // The refused call booked no cash exit, and the stock stays at the 46 left by the sale.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from caixaitem where id_empresa=%1 and tipo_movimento='S'").arg(EMP)), 0);
    EXPECT_EQ(saldoMaterial(P), "46.000");
}

// The first mode only reads. The second rewrites item prices, so it has to run last or the first
// mode would add up changed values.
TEST_F(OpsTest, ItemsTotalInBothModes)
{
    db().execRaw(QStringLiteral(R"(
insert into venda (ven_001, emp_001) values (60, 901), (61, 901);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_004, ite_005, desconto, sit_001) values
  (901, 60, 1, 100, 1, 10.00, 10.00, 1.00, 4),
  (901, 60, 2, 101, 1, 5.00, 5.00, 0, 4),
  (901, 60, 3, 101, 1, 5.00, 5.00, 0, 2),
  (901, 60, 4, 101, 1, 5.00, 5.00, 0, 0),
  (901, 60, 5, 101, 1, 7.00, 7.00, null, 21),
  (901, 61, 1, 101, 1, -3.00, -3.00, 0, 4);
insert into opcional (id_opcional, id_empresa, valor) values (1, 901, 1.50), (2, 901, 2.00);
insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values
  (60, 901, 1, 1), (60, 901, 1, 2), (60, 901, 3, 1), (60, 901, 5, 2);
)"));
    // The database function: active items only.
    EXPECT_EQ(TotalItensVenda(db(), s, 60, false).toString(2), "22.00");
    // Sale 60 gives 10 + 5 + 7 = 22 from the items with status 4, 4 and 21; the stored totals are
    // used as they are, without taking the discount off again. Sale 61 adds up to -3.00 and is
    // raised to zero, and sale 62, which does not exist, also gives zero.
    EXPECT_EQ(TotalItensVenda(db(), s, 61, false).toString(2), "0.00");
    EXPECT_EQ(TotalItensVenda(db(), s, 62, false).toString(2), "0.00");

    // Optionals priced into their items; statuses 0 to 3 left out of the sum.
    EXPECT_EQ(TotalItensVenda(db(), s, 60, true).toString(2), "26.50");
    // Item 1 becomes 10.00 + 1.50 + 2.00 - 1.00 = 12.50. Item 5 has a null discount that counts as
    // zero, so 7.00 + 2.00 = 9.00. Item 3 is repriced too, although its status keeps it out of the
    // sum, which is 12.50 + 5.00 + 9.00 = 26.50.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_005, acrescimo from vendaitem where ven_001=60 and emp_001=%1 order by ite_001").arg(EMP)),
              (QStringList{"1|12.50|3.50", "2|5.00|0.00", "3|6.50|1.50", "4|5.00|0.00", "5|9.00|2.00"}));
}

TEST_F(OpsTest, PrintedAccountStatus)
{
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, sit_001) values (70, 901, 0), (71, 901, 0)"));
    // Sale 71 is a control row: its status, user and date must stay untouched when only sale 70 is
    // marked.
    MudaStatusVendaImpresso(db(), s, 70);
    EXPECT_EQ(linhas(QStringLiteral("select ven_001, sit_001, usu_001_2, dat_001_2 > now() - interval '1 hour' from venda "
                                    "where emp_001=%1 order by ven_001").arg(EMP)),
              (QStringList{"70|21|77|true", "71|0|<null>|<null>"}));
}

// With a quantity of 2, two items are paid and the next one is free, then the count starts again.
// Items 1 and 2 pay, 3 is free, 4 and 5 pay. Product 101 is counted by size, so the P item does
// not join the G group, and product 103 has no such offer.
TEST_F(OpsTest, EverySoManyItemsOneIsFree)
{
    db().execRaw(QStringLiteral(R"(
update materiais set b_proximogratis = true, qtdeproximogratis = 2, valor_tam_g = 30 where mat_001 in (100, 101) and emp_001 = 901;
insert into venda (ven_001, emp_001) values (80, 901);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, tamanho, b_venda_tamanho, acrescimo, desconto) values
  (901, 80, 1, 100, 1, 10, 10, 4, null, false, 0, 0),
  (901, 80, 2, 100, 1, 10, 10, 4, null, false, 0, 0),
  (901, 80, 3, 100, 1, 10, 10.50, 4, null, false, 0.50, 0),
  (901, 80, 4, 100, 1, 10, 10, 4, null, false, 0, 0),
  (901, 80, 5, 100, 1, 10, 10, 4, null, false, 0, 0),
  (901, 80, 6, 101, 1, 30, 30, 4, 'G', true, 0, 0),
  (901, 80, 7, 101, 1, 30, 30, 4, 'G', true, 0, 0),
  (901, 80, 8, 101, 2, 30, 60, 4, 'G', true, 0, 0),
  (901, 80, 9, 101, 1, 5, 5, 4, 'P', true, 0, 0),
  (901, 80, 10, 103, 1, 8, 8, 4, null, false, 0, 0);
)"));
    const QString itens = QStringLiteral("select ite_001, ite_003, ite_005, coalesce(ite_006, '-'), b_gratis from vendaitem "
                                         "where ven_001=80 and emp_001=%1 order by ite_001").arg(EMP);
    RecalcularGratis(db(), s, 80);
    EXPECT_EQ(dialogos.count(), 0);
    // Making an item free zeroes the unit price but not the surcharge, so item 3 still costs 0.50.
    // Item 8 has quantity 2 and its whole line of 60.00 becomes free.
    EXPECT_EQ(linhas(itens), (QStringList{"1|10.0000|10.00|-|false", "2|10.0000|10.00|-|false", "3|0.0000|0.50|Gratis|true",
                                          "4|10.0000|10.00|-|false", "5|10.0000|10.00|-|false",
                                          "6|30.0000|30.00|-|false", "7|30.0000|30.00|-|false", "8|0.0000|0.00|Gratis|true",
                                          "9|5.0000|5.00|-|false", "10|8.0000|8.00|-|false"}));

    // Item 2 leaves the sale: the old third item gets its price back, the old fourth turns free.
    db().execRaw(QStringLiteral("update vendaitem set sit_001 = 2 where ven_001 = 80 and emp_001 = 901 and ite_001 in (2, 7)"));
    // The recalculation can be repeated and also undoes earlier results. Item 7 left as well, so
    // item 8 is now the second G item and pays 30 x 2 = 60.00 again. Its stored unit price had
    // been zeroed, so the price has to come from somewhere else. Items that left keep their
    // values.
    RecalcularGratis(db(), s, 80);
    EXPECT_EQ(linhas(itens), (QStringList{"1|10.0000|10.00|-|false", "2|10.0000|10.00|-|false", "3|10.0000|10.50|-|false",
                                          "4|0.0000|0.00|Gratis|true", "5|10.0000|10.00|-|false",
                                          "6|30.0000|30.00|-|false", "7|30.0000|30.00|-|false", "8|30.0000|60.00|-|false",
                                          "9|5.0000|5.00|-|false", "10|8.0000|8.00|-|false"}));
}

// With a quantity of 1 each second item is free, so items 2 and 4 both need an update. The trigger
// raises an error on item 4 only, and whatever was already written for the sale has to be rolled
// back with it.
TEST_F(OpsTest, FreeItemRecalculationFailureLeavesTheSaleAsItWas)
{
    db().execRaw(QStringLiteral(R"(
update materiais set b_proximogratis = true, qtdeproximogratis = 1 where mat_001 = 100 and emp_001 = 901;
insert into venda (ven_001, emp_001) values (81, 901);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values
  (901, 81, 1, 100, 1, 10, 10, 4), (901, 81, 2, 100, 1, 10, 10, 4), (901, 81, 3, 100, 1, 10, 10, 4), (901, 81, 4, 100, 1, 10, 10, 4);
create or replace function ops_falha_item() returns trigger language plpgsql as $$
begin
  if new.emp_001 = 901 and new.ven_001 = 81 and new.ite_001 = 4 then raise exception 'falha injetada'; end if;
  return new;
end $$;
drop trigger if exists ops_falha_item on vendaitem;
create trigger ops_falha_item before update on vendaitem for each row execute function ops_falha_item();
)"));
    // The destructor removes the trigger even when a fatal assertion leaves the test early;
    // otherwise it would stay in the shared database. The trigger is dropped first because it
    // depends on the function.
    struct Limpa {
        ~Limpa() { db().execRaw(QStringLiteral("drop trigger if exists ops_falha_item on vendaitem; drop function if exists ops_falha_item()")); }
    } limpa;
    const QStringList antes = retrato();
    RecalcularGratis(db(), s, 81);
    EXPECT_EQ(retrato(), antes);
    // The database error does not reach the caller. It ends as one message to the operator.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não foi possível recalcular os itens!"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
}
