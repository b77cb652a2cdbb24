// The closing screen driven headless: loading and its refusals, the sums, the payment buttons and lines,
// the discount, the customer document, the keypad of touch mode, "Confirma" through the closing rule, and
// the closing receipt against its golden text.
#include "tables/uControleMesaFechamento.h"

#include "core/ServicosMenu.h"
#include "core/uBuscaRegistro.h"
#include "platform/reports/Report.h"
#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ServicosFechamentoRoteirizados.h"
#include "testsupport/TextoGolden.h"
#include "testsupport/Dinheiro.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

using namespace mesa;
using core::Currency;
namespace chaves = settings_print::chaves;

namespace {

// Several queries and inserts below write this number out as 80, so the constant cannot be changed
// alone.
constexpr int VENDA = 80;
// These must match the for_001 values inserted in SetUp. Forms 7 and 8 have no constant, because
// they are there to be left out by the screen.
constexpr int DINHEIRO = 1, CHEQUE = 2, CREDITO = 3, DEBITO = 4, FIADO = 5, PIX = 6;

using testsupport::M;

class TelaFechamento : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The odd values carry the cases. 'M' and 'V' decide which card actions are enabled, form
        // 7 is a credit account without an account, form 8 is a return form, and AGUA is exempt
        // from the service charge. Closings and receivables are emptied so that counts start at 0.
        // setor_estoque is not emptied, so its row is inserted only when absent.
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber;
delete from movimentocontacliente; delete from sat_monitor; delete from movimentoestoque; delete from trocogarcom;
delete from formapgto where emp_001 = 10; delete from materiais where emp_001 = 10; delete from opcional where id_empresa = 10;
insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, b_fiado, id_conta, bandeira_cartao, pix, b_devolucao) values
  (1, 10, 'DINHEIRO', 4, 1, false, null, null, false, false), (2, 10, 'CHEQUE', 4, 2, false, null, null, false, false),
  (3, 10, 'CREDITO MASTER', 4, 3, false, null, 'M', false, false), (4, 10, 'DEBITO VISA', 4, 4, false, null, 'V', false, false),
  (5, 10, 'FIADO', 4, 5, true, 9, null, false, false), (6, 10, 'PIX', 4, 99, false, null, null, true, false),
  (7, 10, 'FIADO SEM CONTA', 4, 5, true, null, null, false, false), (8, 10, 'DEVOLUCAO', 4, 99, false, null, null, false, true);
insert into materiais (mat_001, emp_001, mat_003, sit_001, nao_cobra_tx_servico) values
  (1, 10, 'PRATO', 4, false), (2, 10, 'AGUA', 4, true), (10, 10, 'CERVEJA', 4, false),
  (20, 10, 'PIZZA CALABRESA', 4, false), (21, 10, 'PIZZA MUSSARELA', 4, false);
insert into opcional (id_opcional, id_empresa, descricao, valor) values (1, 10, 'LIMAO', 1);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
)"));
        // The global services now point into this fixture. TearDown takes them out again before
        // the members they refer to are destroyed.
        core::servicosMenu().emissorFiscal = &emissor;
        settings_print::setImpressorasPOS(&impressoras);
        // From here on, what reaches the first POS printer is kept in `captura`, and a test can
        // also assert that nothing was printed.
        captura.observa(impressoras.DAZuPosPrinter1);
    }
    void TearDown() override
    {
        settings_print::setImpressorasPOS(nullptr);
        core::servicosMenu() = {};
        Fixture::TearDown();
    }

    // A sale of `total` with one item of that value (material 1).
    int venda(const QString &tipo, const char *total, int id = VENDA)
    {
        // Table 11 is used for a sale of kind M and number 7 for the others, which is where
        // "COMANDA 7" comes from in the service charge test.
        insereVenda(id, tipo, tipo == QLatin1String("M") ? 11 : 7, 8);
        insereItem(id, 1, QString::fromLatin1(total));
        totaliza(id);
        return id;
    }
    // Adds up only the items with sit_001 = 4, so a cancelled one does not count. Call it again
    // after inserting further items, since the stored total does not follow them by itself.
    void totaliza(int id)
    {
        db().exec(QStringLiteral("update venda set ven_009 = (select sum(ite_005) from vendaitem where ven_001 = :v and sit_001 = 4) "
                                 "where ven_001 = :v"),
                  core::Params{{QStringLiteral("v"), id}});
    }
    // Must run before abre(), because the screen reads the advances when it is created and shows
    // them as lines of their own.
    void antecipado(int id, int forma, const char *valor)
    {
        db().exec(QStringLiteral("insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_situacao, id_formapgto) "
                                 "values (:v, 10, :valor, 4, :forma)"),
                  core::Params{{QStringLiteral("v"), id}, {QStringLiteral("valor"), QVariant::fromValue(M(valor))}, {QStringLiteral("forma"), forma}});
    }
    // Loading takes place in the constructor, which throws core::Abort when the sale is refused.
    // Each call builds a new screen from the database, so unsaved payments of an earlier one are
    // gone.
    std::unique_ptr<tables::TfrmControleMesaFechamento> abre(int id = VENDA, bool touch = false)
    {
        return std::make_unique<tables::TfrmControleMesaFechamento>(nullptr, id, touch);
    }
    // Replaces the amount the screen has proposed and then presses the given button. Amounts are
    // written as a user would type them, with a decimal comma.
    static void paga(tables::TfrmControleMesaFechamento &t, QPushButton *b, const char *valor)
    {
        t.edValorPagamento->setText(QString::fromLatin1(valor));
        b->click();
    }
    // setText() does not emit editingFinished, so it is sent by hand; without it the screen would
    // not react to the new text.
    static void digita(QLineEdit *ed, const QString &texto)
    {
        ed->setText(texto);
        emit ed->editingFinished();
    }
    // Writes each line as "description=amount", with an "A" at the end for an advance. The amount
    // has a decimal point here, while the grid and the labels show a comma.
    static QStringList linhasPagamento(const tables::TfrmControleMesaFechamento &t)
    {
        QStringList out;
        for (const tables::LinhaPagamento &l : t.cdsParcelasPagamentos)
            out << l.descricao + QLatin1Char('=') + l.valor.toString(2) + (l.antecipado ? QStringLiteral("A") : QString());
        return out;
    }

    // Members are destroyed in reverse order, so `captura` goes before the `impressoras` object
    // whose printer it observes. Keep it declared after it.
    testsupport::EmissorFiscalRoteirizado emissor;
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
};

} // namespace

TEST_F(TelaFechamento, RefusesWithoutAnOpenCashRegisterOrWithoutActiveItems)
{
    venda(QStringLiteral("M"), "100");
    // An id of 0 stands for no open cash register. The sale itself is valid, so the refusal can
    // come only from this.
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(abre(), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!")});

    core::RecProj().iIDCaixa = CAIXA;
    // Empties the record, so that the second check sees just the message of the second refusal.
    dialogos.clear();
    // The cash register is open again and the sale does have an item, but a cancelled one, which
    // the screen treats the same as no item.
    insereVenda(VENDA + 1, QStringLiteral("M"), 12, 8);
    insereItem(VENDA + 1, 1, QStringLiteral("10"), 2); // cancelled
    EXPECT_THROW(abre(VENDA + 1), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda não possui itens!")});
}

// 3.33 and 6.67 must add up to exactly 10.00. A leftover fraction would keep the buttons enabled
// or show up as change, so the remainder and the change are both compared with an exact zero.
TEST_F(TelaFechamento, PaymentsOf333And667LeaveExactlyNothingAndDisableTheButtons)
{
    venda(QStringLiteral("M"), "10");
    auto t = abre();
    EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("10,00"));
    paga(*t, t->btCheque, "3,33");
    // After each payment the field proposes what is still missing, 10.00 - 3.33 = 6.67, and the
    // buttons stay on while something is left.
    EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("6,67"));
    EXPECT_TRUE(t->btDinheiro->isEnabled());
    paga(*t, t->btDinheiro, "6,67");
    EXPECT_EQ(t->cdsVendaMesa.conta.valor_restante(), Currency());
    EXPECT_EQ(t->cdsVendaMesa.conta.valor_troco(), Currency());
    EXPECT_EQ(t->lbRestante->text(), QStringLiteral("0,00"));
    for (QPushButton *b : {t->btDinheiro, t->btCheque, t->btFiado, t->btCredito, t->btDebito, t->btOutra})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(TelaFechamento, OverpaymentShowsTheChange)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // 150 on a bill of 100 is taken in full and leaves 50 of change. Nothing remains to be paid,
    // so the button is off just as after an exact payment.
    paga(*t, t->btDinheiro, "150");
    EXPECT_EQ(t->cdsVendaMesa.conta.valor_troco(), M("50"));
    EXPECT_EQ(t->lbTroco->text(), QStringLiteral("50,00"));
    EXPECT_FALSE(t->btDinheiro->isEnabled());
}

TEST_F(TelaFechamento, AmountPerPersonLessTheAdvances)
{
    venda(QStringLiteral("M"), "100");
    {
        // The inner block destroys the first screen before the advance is inserted, as an open
        // screen would not have loaded it.
        auto t = abre();
        digita(t->edPessoas, QStringLiteral("3"));
        EXPECT_EQ(t->cdsVendaMesa.conta.valor_pessoa(), M("33.33"));
        EXPECT_EQ(t->lbValorPessoa->text(), QStringLiteral("33,33"));
    }
    antecipado(VENDA, DINHEIRO, "40");
    auto t = abre();
    // With 40 paid in advance the share is (100 - 40) / 3 = 20.00, while the second label keeps
    // the share of the whole bill, 100 / 3 = 33.33 after rounding. The amount field proposes the
    // 60 still open.
    digita(t->edPessoas, QStringLiteral("3"));
    EXPECT_EQ(t->lbValorPessoa->text(), QStringLiteral("20,00"));
    EXPECT_EQ(t->lbValorPessoaTotal->text(), QStringLiteral("33,33"));
    EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("60,00"));
}

TEST_F(TelaFechamento, DiscountBothWays)
{
    // Has to be stored before abre(): the discount fields depend on it, and the next test shows
    // them disabled without it.
    chaves::CKPERMITEDESCONTOFECHAMENTOMESA.gravar(true);
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    ASSERT_TRUE(t->edDesconto->isEnabled());
    // Either field fills in the other and the last one edited wins. 10 % of 100 gives 10,00 and a
    // total of 90,00; 5,00 typed afterwards replaces it and gives 5 %, so the two do not add up.
    digita(t->edDescontoPercent, QStringLiteral("10"));
    EXPECT_EQ(t->edDesconto->text(), QStringLiteral("10,00"));
    EXPECT_EQ(t->lbTotal->text(), QStringLiteral("90,00"));
    digita(t->edDesconto, QStringLiteral("5,00"));
    EXPECT_EQ(t->edDescontoPercent->text(), QStringLiteral("5,00"));
    EXPECT_EQ(t->cdsVendaMesa.conta.desconto_percent, M("5"));
    EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("95,00"));
    // Above the maximum (100 %, the total at load) the discount is refused naming the field, never cut down to
    // the maximum (a "150" typed for "15" would give the whole bill away): the 5 % stands.
    const struct {
        QLineEdit *campo;
        const char *texto, *mensagem;
    } acima[] = {{t->edDescontoPercent, "150", "\"Desconto %\" aceita no máximo 100."},
                 {t->edDesconto, "120", "\"Desconto R$\" aceita no máximo 100."}};
    for (const auto &k : acima) {
        SCOPED_TRACE(k.texto);
        // Cleared on each round, so that the comparison also proves that one refusal gives one
        // message and not two.
        dialogos.clear();
        digita(k.campo, QLatin1String(k.texto));
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.mensagem)});
        // The refused text stays in the field for correction while the account keeps the old 5, so
        // at this point field and account differ on purpose.
        EXPECT_EQ(k.campo->text(), QLatin1String(k.texto));
        EXPECT_EQ(t->cdsVendaMesa.conta.desconto, M("5"));
        EXPECT_EQ(t->lbTotal->text(), QStringLiteral("95,00"));
    }
    // The maximums themselves are taken.
    digita(t->edDesconto, QStringLiteral("100"));
    EXPECT_EQ(t->cdsVendaMesa.conta.desconto, M("100"));
    // 100 % of the bill of 100 is 100,00, so both limits describe the same full discount.
    digita(t->edDescontoPercent, QStringLiteral("100"));
    EXPECT_EQ(t->edDesconto->text(), QStringLiteral("100,00"));
}

// The counterpart of DiscountBothWays: the same sale, but without writing the setting that allows
// the discount.
TEST_F(TelaFechamento, DiscountEditsFollowTheKindSetting)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    EXPECT_FALSE(t->edDesconto->isEnabled());
    EXPECT_FALSE(t->edDescontoPercent->isEnabled());
}

TEST_F(TelaFechamento, CashPaymentsMergeAndTheAdvanceCashLineStaysApart)
{
    venda(QStringLiteral("M"), "200");
    antecipado(VENDA, DINHEIRO, "40");
    auto t = abre();
    // Two payments of 50 end in one line of 100. The advance is cash too but keeps its own line,
    // since it was received earlier and must not be mixed with money taken now.
    paga(*t, t->btDinheiro, "50");
    paga(*t, t->btDinheiro, "50");
    EXPECT_EQ(linhasPagamento(*t), (QStringList{QStringLiteral("DINHEIRO (ANTECIPADO)=40.00A"), QStringLiteral("Dinheiro=100.00")}));
    EXPECT_EQ(t->grdPagamentos->rowCount(), 2);
    EXPECT_EQ(t->grdPagamentos->item(1, 1)->text(), QStringLiteral("100,00"));
}

// Unlike cash, a credit account payment also joins an advance of the same form: 30 + 20 + 25 = 75
// in a single line. The account number 9 is the id_conta of form 5.
TEST_F(TelaFechamento, CreditAccountPaymentsMergeAlsoWithAnAdvanceLine)
{
    venda(QStringLiteral("M"), "200");
    antecipado(VENDA, FIADO, "30");
    auto t = abre();
    paga(*t, t->btFiado, "20");
    paga(*t, t->btFiado, "25");
    ASSERT_EQ(t->cdsParcelasPagamentos.size(), 1);
    EXPECT_EQ(t->cdsParcelasPagamentos[0].valor, M("75"));
    EXPECT_EQ(t->cdsParcelasPagamentos[0].id_conta, 9);
    EXPECT_TRUE(t->cdsParcelasPagamentos[0].fiado);
}

TEST_F(TelaFechamento, AnAdvanceLineCannotBeDeletedAndAnotherOnlyOnYes)
{
    venda(QStringLiteral("M"), "200");
    antecipado(VENDA, DINHEIRO, "40");
    auto t = abre();
    paga(*t, t->btCheque, "30");
    t->excluiParcela(0);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não é possível excluir um pagamento antecipado!")});
    EXPECT_EQ(t->cdsParcelasPagamentos.size(), 2);

    dialogos.clear();
    // The answer is queued before the call that asks. No keeps both lines and Yes removes the
    // cheque, so the question appears twice in the record.
    dialogos.answer(core::MsgResult::No);
    t->excluiParcela(1);
    EXPECT_EQ(t->cdsParcelasPagamentos.size(), 2);
    dialogos.answer(core::MsgResult::Yes);
    t->excluiParcela(1);
    EXPECT_EQ(linhasPagamento(*t), QStringList{QStringLiteral("DINHEIRO (ANTECIPADO)=40.00A")});
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Deseja excluir o registro?"), QStringLiteral("Deseja excluir o registro?")}));
    // With the cheque of 30 gone only the advance counts, so the proposal returns to 200 - 40 =
    // 160.
    EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("160,00"));
}

TEST_F(TelaFechamento, InvalidAmountAddsNothing)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // Zero is a readable number, so this refusal is about the amount itself. Text that cannot be
    // read is covered by the last test.
    paga(*t, t->btDinheiro, "0");
    EXPECT_TRUE(t->cdsParcelasPagamentos.isEmpty());
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Valor inválido!")});
}

TEST_F(TelaFechamento, ButtonsAndMenusComeFromThePaymentForms)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // The button carries the id of its payment form in the "Tag" property, taken from the
    // formapgto rows and not fixed in the screen.
    EXPECT_EQ(t->btDinheiro->property("Tag").toInt(), DINHEIRO);
    EXPECT_EQ(t->btCheque->property("Tag").toInt(), CHEQUE);
    EXPECT_EQ(t->btFiado->property("Tag").toInt(), FIADO); // the form without an account is left out
    // A card action is enabled only when a form with its brand exists for that kind of card. SetUp
    // has a credit form with 'M' and a debit form with 'V', so the opposite pairs are off.
    EXPECT_TRUE(t->acCreditoMaster->isEnabled());
    EXPECT_FALSE(t->acCreditoVisa->isEnabled());
    EXPECT_TRUE(t->acDebitoVisa->isEnabled());
    EXPECT_FALSE(t->acDebitoMaster->isEnabled());
    QStringList outras;
    for (QAction *a : t->pmOutra->actions())
        outras << a->text();
    EXPECT_EQ(outras, QStringList{QStringLiteral("PIX")}); // no return form
    EXPECT_TRUE(t->pmOutra->actions()[0]->property("pix").toBool());

    // The amount is set again before each action, because every payment makes the field propose
    // the whole remainder.
    t->edValorPagamento->setText(QStringLiteral("30"));
    // The number goes to the next payment only. The first line keeps it and the field is emptied,
    // as the last check shows, so that it is not attached to a later payment.
    t->edNroAutorizacao->setText(QStringLiteral("AUT123"));
    t->acCreditoMaster->trigger();
    t->edValorPagamento->setText(QStringLiteral("20"));
    t->acDebitoVisa->trigger();
    t->edValorPagamento->setText(QStringLiteral("10"));
    t->pmOutra->actions()[0]->trigger();
    // The card lines take the text of the screen and not the name of the form: "Crédito Master
    // Card" where the table has 'CREDITO MASTER'.
    EXPECT_EQ(linhasPagamento(*t), (QStringList{QStringLiteral("Crédito Master Card=30.00"), QStringLiteral("Débito Visa=20.00"),
                                                QStringLiteral("PIX=10.00")}));
    EXPECT_EQ(t->cdsParcelasPagamentos[0].id_formapgto, CREDITO);
    EXPECT_EQ(t->cdsParcelasPagamentos[0].nro_autorizacao, QStringLiteral("AUT123"));
    EXPECT_EQ(t->cdsParcelasPagamentos[1].id_formapgto, DEBITO);
    EXPECT_EQ(t->cdsParcelasPagamentos[2].id_formapgto, PIX);
    EXPECT_TRUE(t->edNroAutorizacao->text().isEmpty());
}

TEST_F(TelaFechamento, ServiceChargeByKindLeavesExemptItemsOutAndTheExemptionBoxClearsIt)
{
    // The charge is switched on for tables and off for tabs, so the same amount of 100 gives 10 in
    // the first half of the test and 0 in the second.
    chaves::TAXAADICIONAL.gravar(true);
    chaves::TAXAADICIONALCOMANDA.gravar(false);
    venda(QStringLiteral("M"), "100");
    // Adds the exempt AGUA at 20, inserted directly because the helper venda() gives its item
    // material 1. The total has to be recomputed afterwards.
    db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                             "values (10, :v, 2, 2, 1, 20, 20, 4)"),
              core::Params{{QStringLiteral("v"), VENDA}});
    totaliza(VENDA);
    {
        auto t = abre();
        // The charge is worked out on the 100 of PRATO alone, 10, and the total is 100 + 20 + 10 =
        // 130. Had AGUA counted, the charge would be 12.
        EXPECT_EQ(t->cdsVendaMesa.conta.valor_tx, M("10"));
        EXPECT_EQ(t->lbTotal->text(), QStringLiteral("130,00"));
        // The box takes the charge off and the proposed payment follows, down to the 120 of the
        // items.
        t->ckNaoCobrarTaxa->click();
        EXPECT_EQ(t->cdsVendaMesa.conta.valor_tx, Currency());
        EXPECT_EQ(t->edValorPagamento->text(), QStringLiteral("120,00"));
    }
    venda(QStringLiteral("C"), "100", VENDA + 1);
    auto c = abre(VENDA + 1);
    EXPECT_EQ(c->cdsVendaMesa.descricao_mesa, QStringLiteral("COMANDA 7"));
    EXPECT_EQ(c->cdsVendaMesa.conta.valor_tx, Currency());
    EXPECT_EQ(c->lbTaxa->text(), QStringLiteral("0,00"));
}

TEST_F(TelaFechamento, ConsumerDocumentIsCheckedAndOnlyReported)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // The documents come with and without punctuation, and the fourth has letters, as a CNPJ may
    // have. The invalid ones are wrong only in the check digits. An empty field is valid because
    // the document is optional.
    const struct {
        const char *doc;
        bool valido;
    } casos[] = {
        {"123.456.789-09", true}, {"12345678900", false}, {"11.222.333/0001-81", true}, {"12.ABC.345/01DE-35", true},
        {"12.ABC.345/01DE-36", false}, {"", true},
    };
    for (const auto &c : casos) {
        dialogos.clear();
        digita(t->edCpfCliente, QString::fromLatin1(c.doc));
        EXPECT_EQ(mensagens(dialogos), c.valido ? QStringList() : QStringList{QStringLiteral("CPF/CNPJ inválido")}) << c.doc;
        // A wrong document is reported but neither erased nor corrected, so the user can fix the
        // digits.
        EXPECT_EQ(t->edCpfCliente->text(), QString::fromLatin1(c.doc)); // kept
    }
}

TEST_F(TelaFechamento, CustomerButtonLooksUpAndItsMenuRemoves)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // Plays the user choosing a record in the search: Tag 1 confirms and valor_retorno gives the
    // id. The name is not passed, so the screen has to find it by the id.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        b->Tag = 1;
        b->valor_retorno = CLIENTE;
        return 1;
    });
    t->btCliente->click();
    EXPECT_EQ(t->cdsVendaMesa.cli_001, CLIENTE);
    EXPECT_EQ(t->edNomeCliente->text(), QStringLiteral("MARIA CLIENTE"));
    // Removal must reset both the id and the name; an id left behind would still tie the customer
    // to the sale.
    t->acClienteRemover->trigger();
    EXPECT_EQ(t->cdsVendaMesa.cli_001, 0);
    EXPECT_TRUE(t->edNomeCliente->text().isEmpty());
}

TEST_F(TelaFechamento, TouchModeSizesAndKeypad)
{
    // Needed for the F2 step below, since a disabled field cannot take the focus.
    chaves::CKPERMITEDESCONTOFECHAMENTOMESA.gravar(true);
    venda(QStringLiteral("M"), "100");
    auto normal = abre();
    EXPECT_EQ(normal->width(), 625);
    EXPECT_EQ(normal->pnTeclado, nullptr);

    auto t = abre(VENDA, true);
    ASSERT_NE(t->pnTeclado, nullptr);
    // The keypad is added beside the normal layout, 625 + 230 + 6 = 861, and without touch mode it
    // is not created at all.
    EXPECT_EQ(t->width(), 625 + 230 + 6);
    EXPECT_EQ(t->height(), 600);
    t->show();
    // hasFocus() is true only inside the active window, so the focus checks would fail without
    // this.
    QApplication::setActiveWindow(t.get());
    t->edPessoas->setFocus();
    t->edPessoas->clear();
    // The keys write to the field that has the focus: 1 and 2 give "12", Del leaves "1", and 4
    // gives "14". They are found by object name, so "tecla_" plus the caption must stay as it is.
    for (const char *k : {"1", "2", "Del", "4"})
        t->pnTeclado->findChild<QPushButton *>(QStringLiteral("tecla_") + QLatin1String(k))->click();
    EXPECT_EQ(t->edPessoas->text(), QStringLiteral("14"));
    QTest::keyClick(t->edPessoas, Qt::Key_F4);
    EXPECT_TRUE(t->edValorPagamento->hasFocus());
    QTest::keyClick(t->edValorPagamento, Qt::Key_F2);
    EXPECT_TRUE(t->edDescontoPercent->hasFocus());
    // By default Escape closes a QDialog. Here the screen must catch the key first, or the
    // payments entered would be lost with it.
    QTest::keyClick(t->edDescontoPercent, Qt::Key_Escape);
    EXPECT_FALSE(t->pnTeclado->isVisible());
    EXPECT_TRUE(t->isVisible()); // Escape hides the keypad, not the screen
}

// ---- "Confirma" and the receipt ----

TEST_F(TelaFechamento, ConfirmaClosesTheSaleAndNumbersTheReceipt)
{
    // Stored as false so that the box opens unchecked. The test ticks it before confirming, and
    // the last check shows that the choice was saved for the next closing.
    chaves::PRE_FECHAMENTOMESACKIMPCUPOM.gravar(false);
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    // Writes the cash desk layout, 48 columns wide, without which the receipt cannot be printed.
    // AMissingCashDeskLayoutReportsTheSetUpErrorAndTheClosingCompletes leaves this step out.
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    venda(QStringLiteral("M"), "100");
    emissor.escolhe(core::rota::IMP);
    auto t = abre();
    EXPECT_FALSE(t->ckImprimirCupom->isChecked());
    paga(*t, t->btDinheiro, "150");
    t->ckImprimirCupom->setChecked(true);
    t->btConfirma->click();
    EXPECT_EQ(t->Tag, 1);
    // The sale moves from state 8 to 1 and gets the first receipt number. In the next check the
    // cash line is stored as 100, net of the change, with the 50 given back in its own column.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_009, numero_cupom from venda where ven_001 = 80")), QStringLiteral("1|100.00|1"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem")), QStringLiteral("100.00|50.00"));
    ASSERT_EQ(captura.impressoes().size(), 1);
    EXPECT_TRUE(captura.impressoes()[0].contains("PRATO"));
    EXPECT_TRUE(chaves::PRE_FECHAMENTOMESACKIMPCUPOM.ler());
}

TEST_F(TelaFechamento, ARefusedConfirmaKeepsTheScreenOpenAndWritesNothing)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // One cent short of 100, the smallest difference that must still be refused.
    paga(*t, t->btDinheiro, "99,99");
    t->btConfirma->click();
    EXPECT_EQ(t->Tag, 0);
    // The button has to work again after the refusal, so that the user can complete the payment
    // and confirm once more.
    EXPECT_TRUE(t->btConfirma->isEnabled());
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("O valor recebido é inferior ao valor da venda!")});
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from encerravenda")), QStringLiteral("0"));
}

TEST_F(TelaFechamento, AMissingCashDeskLayoutReportsTheSetUpErrorAndTheClosingCompletes)
{
    // Text mode is chosen but no layout is written for the cash desk, so every print there fails.
    // The panel setting adds a ticket with the order number, and touch mode keeps the printing in
    // this screen instead of the counter closing.
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    chaves::CKUTILIZAPAINELSENHABALCAO.gravar(true);
    chaves::CKEMITEFISCALBALCAO.gravar(false);
    chaves::CKBALCAOMODOTOUCH.gravar(true);
    chaves::PRE_FECHAMENTOMESACKIMPCUPOM.gravar(true);
    venda(QStringLiteral("B"), "30");
    auto t = abre();
    EXPECT_EQ(t->cdsVendaMesa.descricao_mesa, QStringLiteral("BALCÃO"));
    paga(*t, t->btDinheiro, "30");
    t->btConfirma->click();
    // The sale is closed although nothing could be printed: a printer error must not undo a
    // payment already taken.
    EXPECT_EQ(t->Tag, 1);
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 80")), QStringLiteral("1"));
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // The receipt and the order-number ticket each report the printer set-up's error.
    int erros = 0;
    for (const testsupport::ShownDialog &s : dialogos.shown())
        if (s.kind == testsupport::ShownDialog::Message && s.text.contains(QStringLiteral("CAIXA")))
            ++erros;
    EXPECT_EQ(erros, 2) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(emissor.escolhasFeitas, 0); // no fiscal document for this counter
}

TEST_F(TelaFechamento, ReceiptGroupsEqualItemsKeepsOptionalsApartAndPrintsHalves)
{
    // Allows equal lines to be joined on the receipt. It has to be on before the receipt data is
    // built.
    chaves::CKAGRUPARITENSIGUAISIMPRESSAOMESA.gravar(true);
    insereVenda(VENDA, QStringLiteral("M"), 11, 8);
    // Items 1 to 3 are equal beers and can be joined into one line of 24. Item 4 is the same beer
    // with LIMAO, 8 + 1 = 9, and must stay apart. Items 5 and 6 are halves of one pizza, tied by
    // item_fracionado 1, at 25 each. The sale is 24 + 9 + 50 = 83, so the payment of 100 leaves 17
    // of change.
    db().execRaw(QStringLiteral(R"(
update venda set dat_001_1 = '2026-12-17 20:15' where ven_001 = 80;
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, acrescimo, item_fracionado) values
  (10, 80, 1, 10, 1, 8, 8, 4, 0, null), (10, 80, 2, 10, 1, 8, 8, 4, 0, null), (10, 80, 3, 10, 1, 8, 8, 4, 0, null),
  (10, 80, 4, 10, 1, 8, 9, 4, 1, null),
  (10, 80, 5, 20, 0.5, 50, 25, 4, 0, 1), (10, 80, 6, 21, 0.5, 50, 25, 4, 0, 1);
insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (80, 10, 4, 1);
)"));
    totaliza(VENDA);
    auto t = abre();
    paga(*t, t->btDinheiro, "100");
    // Date and number are fixed by hand, as a value from the clock would make the text differ from
    // the golden one on every run.
    t->cdsVendaMesa.data_atual = QDateTime(QDate(2026, 12, 17), QTime(21, 40));
    t->cdsVendaMesa.numero_cupom = 1;
    const settings_print::DadosCupom d = t->DadosCupomFechamento();
    EXPECT_FALSE(d.cliente.has_value());
    // Company, operator and version are given here and not read from the system, so the golden
    // text depends only on this test.
    settings_print::ContextoCupom ctx;
    ctx.empresa = {QStringLiteral("RESTAURANTE"), QStringLiteral("RUA DAS FLORES"), QStringLiteral("120"), QStringLiteral("CENTRO"),
                   QStringLiteral("1133334444")};
    ctx.operador = QStringLiteral("ANA");
    ctx.infoSistema = QStringLiteral("Sistema Vantora");
    ctx.versao = QStringLiteral("1.0.0");
    const QString texto = settings_print::TextoCupomPOS(d, t->OpcoesCupomFechamento(1), 48, ctx);
    const QString esperado = testsupport::textoGolden(QStringLiteral("cupom/fechamento_mesa_48"));
    // On a difference the text produced is saved, so it can be compared with the golden one.
    // Saving changes nothing in the result; the check below still fails.
    if (texto != esperado)
        testsupport::guardaSaida(QStringLiteral("cupom/fechamento_mesa_48"), texto);
    EXPECT_FALSE(esperado.isEmpty()) << "golden text missing";
    EXPECT_EQ(texto.toStdString(), esperado.toStdString());
}

TEST_F(TelaFechamento, ReportModeNamesTheCustomerFromTheScreen)
{
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // Name and document are typed without choosing a registered customer, so they come from the
    // fields alone and the address stays empty.
    t->edNomeCliente->setText(QStringLiteral("JOSE"));
    t->edCpfCliente->setText(QStringLiteral("123.456.789-09"));
    auto rep = t->RepFechaConta(t->DadosCupomFechamento());
    EXPECT_EQ(rep->variables.value(QStringLiteral("sCliente")).toString(), QStringLiteral("Cliente: JOSE\r\nCPF: 123.456.789-09"));
    EXPECT_TRUE(rep->variables.value(QStringLiteral("sEndereco")).toString().isEmpty());
    EXPECT_TRUE(rep->variables.value(QStringLiteral("sVersao")).toString().startsWith(QStringLiteral("Vantora ")));
}

namespace {

// Hands the closing's calls on to the test's recording counter closing.
class BalcaoRepassado : public tables::FechamentoBalcaoOculto {
public:
    // Only a reference is kept. The screen gets ownership of this object and may destroy it, while
    // the recorded calls stay with the test.
    explicit BalcaoRepassado(testsupport::FechamentoBalcaoGravado &g) : m_g(g) {}
    void insereParcela(int id_formapgto, const QString &descricao, Currency valor) override { m_g.insereParcela(id_formapgto, descricao, valor); }
    void ImprimeCupom(int vias, int numero_cupom, Currency troco, Currency desconto) override
    {
        m_g.ImprimeCupom(vias, numero_cupom, troco, desconto);
    }

private:
    testsupport::FechamentoBalcaoGravado &m_g;
};

} // namespace

TEST_F(TelaFechamento, CounterSaleOutOfTouchModePrintsThroughTheCounterClosing)
{
    chaves::CKEMITEFISCALBALCAO.gravar(false);
    chaves::CKBALCAOMODOTOUCH.gravar(false);
    chaves::PRE_FECHAMENTOMESACKIMPCUPOM.gravar(true);
    // Declared outside the factory, so that the calls can still be read after the closing has
    // finished with its own object.
    testsupport::FechamentoBalcaoGravado gravado;
    // With touch mode off the counter sale asks this factory for a closing object and prints
    // through it. Each call returns a new object over the same recorder.
    tables::servicosFechamento().fechamentoBalcao = [&gravado](QWidget *, int) {
        return std::make_unique<BalcaoRepassado>(gravado);
    };
    venda(QStringLiteral("B"), "30");
    auto t = abre();
    paga(*t, t->btDinheiro, "50");
    t->btConfirma->click();
    // The factory holds a reference to a local variable, so it is removed before the test ends.
    tables::servicosFechamento() = {};
    EXPECT_EQ(t->Tag, 1);
    // The counter closing gets the full 50 received and, separately, the change of 50 - 30 = 20,
    // not a payment already reduced to 30.
    EXPECT_EQ(gravado.parcelas, QStringList{QStringLiteral("1|Dinheiro|50.00")});
    ASSERT_EQ(gravado.impressoes.size(), 1);
    EXPECT_EQ(gravado.impressoes[0].vias, 1);
    EXPECT_EQ(gravado.impressoes[0].numero_cupom, 1);
    EXPECT_EQ(gravado.impressoes[0].troco, M("20"));
    // The screen must not print on its own as well, or the customer would get two receipts.
    EXPECT_TRUE(captura.impressoes().isEmpty());
}

TEST_F(TelaFechamento, ReportModePrintsThePreparedReceiptOncePerCopy)
{
    // In graphic mode the receipt is a report sent to the named printer, so the text printer has
    // to stay empty, as checked at the end.
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("caixa-laser"));
    venda(QStringLiteral("M"), "100");
    auto t = abre();
    // Must exist before ImprimeCupom is called, since it only records the jobs sent while it is
    // alive.
    testsupport::RecordingPrintTarget alvo;
    t->ImprimeCupom(3);
    // Three copies are three separate jobs, not one job with a copy count.
    ASSERT_EQ(alvo.jobs.size(), 3);
    for (const auto &j : alvo.jobs) {
        EXPECT_EQ(j.job.printerName, QStringLiteral("caixa-laser"));
        // with no printer found the message names the cashier printer's setting
        EXPECT_TRUE(j.job.semImpressora.contains(QStringLiteral("impressora do caixa não está configurada")));
        EXPECT_TRUE(j.job.semImpressora.contains(QStringLiteral("CAMIMPCAIXA")));
    }
    EXPECT_TRUE(captura.impressoes().isEmpty());
}

TEST_F(TelaFechamento, AmountsThatDoNotReadAreRefusedNamingTheFieldAndNothingIsStored)
{
    venda(QStringLiteral("M"), "46,87");
    // Each text fails for its own reason: not a number, two commas, negative, empty, and a third
    // decimal place. The reason is matched as a part of the message, which also has to name the
    // field.
    const struct {
        const char *texto, *motivo;
    } entradas[] = {
        {"abc", "não é um valor válido para"}, {"1,2,3", "não é um valor válido para"},
        {"-5,00", "não aceita valor negativo"}, {"", "Informe o valor de"},
        {"0,005", "aceita no máximo 2 casas decimais"},
    };
    // Each field with how the screen reads it.
    const struct {
        const char *campo;
        std::function<core::CampoNumero *(tables::TfrmControleMesaFechamento &)> ed;
        std::function<void(tables::TfrmControleMesaFechamento &)> le;
    } campos[] = {
        {"Valor do pagamento", [](auto &t) { return t.edValorPagamento; }, [](auto &t) { t.btDinheiro->click(); }},
        {"Desconto R$", [](auto &t) { return t.edDesconto; }, [](auto &t) { emit t.edDesconto->editingFinished(); }},
        {"Desconto %", [](auto &t) { return t.edDescontoPercent; }, [](auto &t) { emit t.edDescontoPercent->editingFinished(); }},
        {"Pessoas", [](auto &t) { return t.edPessoas; }, [](auto &t) { t.btConfirma->click(); }},
    };
    for (const auto &campo : campos) {
        for (const auto &e : entradas) {
            SCOPED_TRACE(std::string(campo.campo) + " <- '" + e.texto + "'");
            // A new screen for each of the 4 x 5 = 20 pairs, so that no text or payment from one
            // case reaches the next. This is possible because no case closes the sale.
            auto t = abre();
            if (QLatin1String(campo.campo) == QLatin1String("Pessoas"))
                t->btDinheiro->click(); // the whole amount: a closing that would go through but for the count
            // Taken after the payment of the "Pessoas" case, so that its line counts as the state
            // to be kept.
            const QStringList antes = linhasPagamento(*t);
            const Currency desconto = t->cdsVendaMesa.conta.desconto;
            dialogos.clear();
            campo.ed(*t)->setText(QString::fromUtf8(e.texto));
            campo.le(*t);
            // ASSERT and not EXPECT, because first() on the next line needs a message to exist. It
            // also rules out a second message for the same mistake.
            ASSERT_EQ(mensagens(dialogos).size(), 1);
            const QString m = mensagens(dialogos).first();
            const bool contagem = QLatin1String(campo.campo) == QLatin1String("Pessoas");
            // The count refuses "0,005" for having decimals at all, where the amounts allow two
            // places and complain about the third.
            const QString motivo = contagem && QLatin1String(e.texto) == QLatin1String("0,005")
                                       ? QStringLiteral("não aceita casas decimais") // a count takes none
                                       : QString::fromUtf8(e.motivo);
            EXPECT_TRUE(m.contains(motivo)) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(campo.campo)))) << m.toStdString();
            // The bad text must be stopped on the screen; a database error in the message would
            // mean that it had reached a statement.
            EXPECT_FALSE(m.contains(QStringLiteral("SQLSTATE")));
            EXPECT_EQ(campo.ed(*t)->text(), QString::fromUtf8(e.texto)); // what was typed stays
            EXPECT_EQ(linhasPagamento(*t), antes);
            EXPECT_EQ(t->cdsVendaMesa.conta.desconto, desconto);
            EXPECT_EQ(t->Tag, 0);
            EXPECT_EQ(linhas(QStringLiteral("select count(*) from encerravenda")), QStringLiteral("0"));
            // State 8 is the one the sale was inserted with, so together with the empty
            // encerravenda it shows that the closing did not begin.
            EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 80")), QStringLiteral("8"));
        }
    }
}
