// Advance payments: the list and entry forms, their cash entries and rows.
#include "tables/PagamentoAntecipado.h"
#include "tables/TecladoNumerico.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaPagamentoAntecipadoNovo.h"

#include "mesa_apoio.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>

using namespace mesa;
using core::Currency;
using tables::TfrmControleMesaPagamentoAntecipado;
using tables::TfrmControleMesaPagamentoAntecipadoNovo;

namespace {

// Drives the two advance-payment forms through their widgets and then reads the database back as
// text. An accepted entry leaves two linked rows, one in caixaitem and one in venda_pag_antecipado
// that holds the cash item's number. Deleting a payment adds a reversing cash entry and changes
// the payment's status, so both earlier rows stay. SetUp gives the tests the same sale of 100,00
// and the same cashier. Dialog answers, passwords included, are queued before the constructor or
// click that asks for them, because the question comes up while that call is still running.
constexpr int VENDA = 40;
constexpr int CAIXA_SUP = 4;

// Extends the shared fixture with payment forms, a cashier who holds the advance-payment right and
// one sale. The helpers return rows as text, with "|" between columns and ";" between rows, so one
// comparison covers a whole table.
class Antecipado : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Five payment forms, of which two may be offered: 3 is a credit account, 4 a return and 5
        // is not in status 4. Emptying caixaitem makes the first cash entry of a test item 1,
        // which the expected rows rely on.
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from formapgto where emp_001 = 10;
insert into formapgto (for_001, emp_001, for_002, sit_001, b_fiado, b_devolucao) values
  (1, 10, 'DINHEIRO', 4, false, false), (2, 10, 'CARTAO', 4, false, false), (3, 10, 'FIADO', 4, true, false),
  (4, 10, 'DEVOLUCAO', 4, false, true), (5, 10, 'INATIVA', 2, false, false);
)"));
        // The extra right is what lets this user through the password check of the list form. The
        // user SARA, who lacks it, is refused in a later test.
        apoio::insere({CAIXA_SUP, QStringLiteral("Caio"), QStringLiteral("CAIO"), QStringLiteral("cx"), true, 4, false,
                       {QStringLiteral("b_permite_pag_antecipado_mesa_comanda")}});
        insereVenda(VENDA, QStringLiteral("M"), 11, 8);
        // The 100 becomes the "Valor Venda" of the list form and the ceiling for payments; JOAO is
        // the client name expected on the receipt.
        db().exec(QStringLiteral("update venda set ven_009 = 100, ven_027 = 'JOAO' where ven_001 = :v"),
                  core::Params{{QStringLiteral("v"), VENDA}});
    }

    // Reads the cash entries of register 5 in item order, so an entry and its later reversal come
    // out in the order they were written.
    QString caixa()
    {
        return linhas(QStringLiteral("select item, tipo_movimento, valor, classificacao, antecipado, id_formapgto, id_venda, observacao "
                                     "from caixaitem where id_caixa = 5 order by item"));
    }
    // The fourth column, id_caixaitem, is the link to the cash entry, and the sixth, id_situacao,
    // goes from 4 to 2 when the payment is reversed. Rows are not filtered by status, so reversed
    // payments show up too.
    QString pagamentos()
    {
        return linhas(QStringLiteral("select valor, id_formapgto, id_caixa, id_caixaitem, id_usuario, id_situacao, observacao "
                                     "from venda_pag_antecipado where id_venda = 40 order by id_venda_pag_antecipado"));
    }

    // Fills the entry form and saves, answering the receipt question with `recibo`.
    void salva(TfrmControleMesaPagamentoAntecipadoNovo &f, const QString &v, int forma, const QString &obs = {},
               core::MsgResult recibo = core::MsgResult::No)
    {
        f.cbFormaPagamento->setCurrentIndex(forma);
        f.edValor->setText(v);
        f.edObservacao->setPlainText(obs);
        // Queued before the click, since the receipt question opens inside the save handler and
        // needs its answer ready.
        dialogos.answer(recibo);
        f.btSalvar->click();
    }
};

} // namespace

TEST_F(Antecipado, EntryChecksTheValueAgainstTheRemainingAmount)
{
    const Currency pago = Currency::fromString(QStringLiteral("40"));
    // The limit is handed in by the caller: 100 less 40 already paid leaves 60. No payment of 40
    // is stored, so the refusal of 60,01 below rests on this argument alone.
    TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100) - pago, false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle de mesa - Pagamento antecipado"));
    EXPECT_EQ(f.lbMesa->text(), QStringLiteral("MESA 1"));
    // Active forms that are neither credit-account nor return forms.
    QStringList formas;
    for (int i = 0; i < f.cbFormaPagamento->count(); ++i)
        formas << f.cbFormaPagamento->itemText(i);
    // The list is in name order, not id order. Index 0 is therefore CARTAO, id 2, which explains
    // the 2 in the rows of tests that save with index 0.
    EXPECT_EQ(formas, (QStringList{QStringLiteral("CARTAO"), QStringLiteral("DINHEIRO")}));

    // Each case breaks one rule only. The value cases have a form selected, and the last has a
    // good value but no form. 60,01 is one cent above the limit of 60.
    const struct {
        const char *valor;
        int forma;
        const char *mensagem;
    } recusas[] = {
        {"", 0, "Valor inválido!"},
        {"0", 0, "Valor inválido!"},
        {"60,01", 0, "Não é possível fazer esse pagamento pois ele é superior ao valor da venda!"},
        {"10", -1, "Selecione uma forma de pagamento!"},
    };
    for (const auto &r : recusas) {
        dialogos.clear();
        f.cbFormaPagamento->setCurrentIndex(r.forma);
        f.edValor->setText(QString::fromUtf8(r.valor));
        f.btSalvar->click();
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(r.mensagem)}) << r.valor;
        EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Atenção"));
    }
    // A refused save must leave both tables empty; a cash entry without its payment row would
    // upset the register.
    EXPECT_EQ(caixa(), QString());
    EXPECT_EQ(pagamentos(), QString());

    dialogos.clear();
    // Exactly the limit is accepted, so the comparison is "greater than". The same form object is
    // used again, which shows that a refusal leaves it usable. The note begins with a space
    // because the cash entry appends it straight after "MESA 1".
    salva(f, QStringLiteral("60,00"), f.cbFormaPagamento->findText(QStringLiteral("DINHEIRO")), QStringLiteral(" entrada"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Deseja imprimir o recibo do pagamento?")});
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(caixa(), QStringLiteral("1|E|60.00|V|t|1|40|Pagamento antecipado MESA 1 entrada"));
    EXPECT_EQ(pagamentos(), QStringLiteral("60.00|1|5|1|4|4| entrada"));
    // The sum is read from the stored payments, and this is what lowers the limit for the next
    // one.
    EXPECT_EQ(tables::somaAntecipado(db(), EMP, VENDA), Currency::fromInt(60));
}

TEST_F(Antecipado, NegativeValueBecomesItsAbsoluteValue)
{
    TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), false);
    f.edValor->setText(QStringLiteral("-20"));
    // Calls the exit handler directly, as no focus moves here: "-20" loses its sign and is
    // formatted as "20,00".
    f.edValorExit();
    EXPECT_EQ(f.edValor->text(), QStringLiteral("20,00"));
    f.edValor->setText(QStringLiteral("-20"));
    // Saves the raw "-20" without calling the exit handler first, so the stored 20.00 shows that
    // saving drops the sign as well.
    salva(f, QStringLiteral("-20"), 0);
    EXPECT_EQ(pagamentos(), QStringLiteral("20.00|2|5|1|4|4|"));
}

// The payment must keep the number of its own cash entry. Taking the highest item number after the
// insert would give 3 here, the other terminal's entry, instead of 2. The trigger's own insert
// carries a different observacao, so it does not set the trigger off again.
TEST_F(Antecipado, StoresTheEntryItWroteWhenAnotherLandsInBetween)
{
    // Another terminal's entry lands right after this form's one, before the row is written.
    db().execRaw(QStringLiteral(R"(
create function outra_entrada() returns trigger language plpgsql as $$
begin
  if new.observacao like 'Pagamento antecipado%' then
    insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, observacao)
      values (new.id_caixa, new.id_empresa, new.item + 1, 'E', 1, 'OUTRO TERMINAL');
  end if;
  return new;
end $$;
create trigger tg_outra_entrada after insert on caixaitem for each row execute function outra_entrada();
)"));
    // Takes item 1, so the form's entry becomes item 2. It has no observacao, the trigger's
    // condition is not met and no extra row follows.
    db().execRaw(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor) values (5, 10, 1, 'E', 3)"));
    TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), false);
    salva(f, QStringLiteral("15"), 0);
    // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger still
    // depends on. Left in place, it would add rows to later payments.
    db().execRaw(QStringLiteral("drop trigger tg_outra_entrada on caixaitem; drop function outra_entrada();"));
    EXPECT_EQ(linhas(QStringLiteral("select item, observacao from caixaitem where item > 1 order by item")),
              QStringLiteral("2|Pagamento antecipado MESA 1;3|OUTRO TERMINAL"));
    EXPECT_EQ(pagamentos(), QStringLiteral("15.00|2|5|2|4|4|"));
}

TEST_F(Antecipado, ListSumsAndDeletionReverses)
{
    // The list form asks for a user and password while it is being built, so the answer has to be
    // waiting. The user who passes ends up in id_usuario and is the one stored with new payments.
    respondeSenha(dialogos, QStringLiteral("CAIO"), QStringLiteral("cx"));
    TfrmControleMesaPagamentoAntecipado f(nullptr, VENDA, false);
    EXPECT_EQ(f.id_usuario, CAIXA_SUP);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle Mesa - Pagamento Antecipado"));
    EXPECT_EQ(f.lbMesaComanda->text(), QStringLiteral("MESA 1"));
    EXPECT_EQ(f.lbValorVenda->text(), QStringLiteral("Valor Venda: R$ 100,00"));
    EXPECT_EQ(f.lbTotalAntecipado->text(), QStringLiteral("Total Antecipado: R$ 0,00"));

    dialogos.clear();
    // With an empty grid the button stops at a message and asks for no confirmation.
    f.btExcluir->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não existe pagamento a excluir!")});

    // "Novo Pagamento" offers at most the sale's amount less what was paid.
    Currency maximo;
    // The handler runs in place of the modal loop and acts on the real entry form. Its return
    // value stands for the dialog's result, so passing on n->result() tells the list that a
    // payment was saved.
    dialogos.answerDialog([&](QDialog *d) {
        auto *n = static_cast<TfrmControleMesaPagamentoAntecipadoNovo *>(d);
        maximo = n->valor_maximo;
        salva(*n, QStringLiteral("40"), n->cbFormaPagamento->findText(QStringLiteral("CARTAO")), QStringLiteral("x"));
        return n->result();
    });
    f.btNovo->click();
    EXPECT_EQ(maximo, Currency::fromInt(100));
    ASSERT_EQ(f.grdPagamentos->rowCount(), 1);
    EXPECT_EQ(f.grdPagamentos->item(0, 0)->text(), QStringLiteral("CARTAO"));
    EXPECT_EQ(f.grdPagamentos->item(0, 1)->text(), QStringLiteral("40,00"));
    EXPECT_EQ(f.grdPagamentos->item(0, 4)->text(), QStringLiteral("Caio"));
    EXPECT_EQ(f.lbTotalAntecipado->text(), QStringLiteral("Total Antecipado: R$ 40,00"));
    // The second opening only reads the limit, now 100 - 40 = 60, and returns 0, which is
    // QDialog::Rejected, so nothing is added.
    dialogos.answerDialog([&](QDialog *d) {
        maximo = static_cast<TfrmControleMesaPagamentoAntecipadoNovo *>(d)->valor_maximo;
        return 0;
    });
    f.btNovo->click();
    EXPECT_EQ(maximo, Currency::fromInt(60));

    dialogos.clear();
    // Answering No must leave the payment in status 4 with no reversing entry.
    dialogos.answer(core::MsgResult::No);
    f.grdPagamentos->selectRow(0);
    f.btExcluir->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Confirma a exclusão do pagamento de valor R$ 40,00?")});
    EXPECT_EQ(pagamentos(), QStringLiteral("40.00|2|5|1|4|4|x"));

    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    // The reversal is a second entry of type S with the same value, form and sale. The payment row
    // still points to item 1 but is now in status 2, which takes it out of the grid and the total.
    EXPECT_EQ(caixa(), QStringLiteral("1|E|40.00|V|t|2|40|Pagamento antecipado MESA 1x;"
                                      "2|S|40.00|E|t|2|40|Estorno do pagamento antecipado MESA 1 x"));
    EXPECT_EQ(pagamentos(), QStringLiteral("40.00|2|5|1|4|2|x"));
    EXPECT_EQ(f.grdPagamentos->rowCount(), 0);
    EXPECT_EQ(f.lbTotalAntecipado->text(), QStringLiteral("Total Antecipado: R$ 0,00"));
    // A second reversal of the same payment writes nothing.
    const int id = valor(QStringLiteral("select id_venda_pag_antecipado from venda_pag_antecipado where id_venda = 40")).toInt();
    // The status guards against reversing twice: the function returns false and the count stays at
    // two entries, so the register is not debited again.
    EXPECT_FALSE(tables::excluiPagamentoAntecipado(db(), core::sessaoAtual(), CAIXA, id, CAIXA_SUP, QStringLiteral("MESA 1")));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from caixaitem")), QStringLiteral("2"));
}

TEST_F(Antecipado, BothFormsRefuseWithoutOpenRegisterOrRight)
{
    // Zero means that no register is open. Both constructors throw core::Abort, so no half-built
    // form reaches the caller.
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(TfrmControleMesaPagamentoAntecipado(nullptr, VENDA, false), core::Abort);
    EXPECT_THROW(TfrmControleMesaPagamentoAntecipadoNovo(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), false), core::Abort);
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!"),
                                                QStringLiteral("Não existe caixa aberto para o usuário Ana!")}));
    // The register is open again, so the refusal that follows can come only from the missing
    // right.
    core::RecProj().iIDCaixa = CAIXA;
    dialogos.clear();
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup")); // holds no advance-payment right
    EXPECT_THROW(TfrmControleMesaPagamentoAntecipado(nullptr, VENDA, false), core::Abort);
}

TEST_F(Antecipado, ReceiptShowsTheFormAndValue)
{
    TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), false);
    f.cbFormaPagamento->setCurrentIndex(f.cbFormaPagamento->findText(QStringLiteral("DINHEIRO")));
    dialogos.clear();
    // 1234,5 is above the limit of 100, so the refusal is the sole message and the receipt
    // question is not reached even though Yes was given.
    salva(f, QStringLiteral("1234,5"), f.cbFormaPagamento->findText(QStringLiteral("DINHEIRO")), {}, core::MsgResult::Yes);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não é possível fazer esse pagamento pois ele é superior ao valor da venda!")});
    dialogos.clear();
    salva(f, QStringLiteral("12,5"), f.cbFormaPagamento->findText(QStringLiteral("DINHEIRO")), {}, core::MsgResult::Yes);
    // Two dialogs are expected: the receipt question, then the preview opened by the Yes.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].kind, testsupport::ShownDialog::Modal); // the preview

    // Builds the report directly with texts that are already formatted, then checks it through a
    // PDF. Collapsing the white space keeps the comparison independent of column positions.
    auto rep = f.RepPagAntecipado(QStringLiteral("DINHEIRO"), QStringLiteral("R$: 12,50"));
    const QString pdf = dir.filePath(QStringLiteral("recibo.pdf"));
    reports::exportPdf(rep->prepare(), pdf);
    const QString texto = reptest::pdfText(pdf).simplified();
    for (const char *linha : {"*** CUPOM PARA SIMPLES CONFERENCIA ***", "*** NAO É DOCUMENTO FISCAL ***", "RESTAURANTE", "Fone.:",
                              "MESA 1", "Cliente: JOAO", "Abertura:", "Fechamento:", "*** RECIBO DE PAGAMENTO ***", "DINHEIRO",
                              "R$: 12,50", "Sistema desenvolvido por Vantora"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(linha))) << linha << "\n" << texto.toStdString();
}

TEST_F(Antecipado, TouchModeWidthAndTheKeypadSpot)
{
    {
        TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), true);
        EXPECT_EQ(f.width(), 545);
        // the touch keypad by default: its keys type into the value
        ASSERT_NE(f.pnTeclado, nullptr);
        f.show();
        // The window must be active and the events processed before the field really has focus.
        // The ASSERT stops the test here if it does not, rather than failing later on missing
        // digits.
        QApplication::setActiveWindow(&f);
        f.edValor->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), f.edValor);
        f.edValor->clear();
        for (const char *k : {"tecla_1", "tecla_2", "tecla_,", "tecla_5"})
            f.pnTeclado->findChild<QPushButton *>(QString::fromLatin1(k))->click();
        EXPECT_EQ(f.edValor->text(), QStringLiteral("12,5"));
        f.close();
    }
    QLineEdit *alvo = nullptr;
    // The factory replaces the default keypad and receives the field it should type into. It stays
    // set after the form is built and refers to the local variable alvo, so it must be cleared
    // before the test ends.
    tables::setFabricaTeclado([&](QLineEdit *edit, QWidget *pai) {
        alvo = edit;
        return new QWidget(pai);
    });
    TfrmControleMesaPagamentoAntecipadoNovo touch(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), true);
    EXPECT_NE(touch.pnTeclado, nullptr);
    EXPECT_EQ(alvo, touch.edValor);
    // Without touch mode no keypad is built even though a factory is set, and the form keeps its
    // narrower minimum width.
    TfrmControleMesaPagamentoAntecipadoNovo normal(nullptr, VENDA, CAIXA_SUP, Currency::fromInt(100), false);
    EXPECT_EQ(normal.pnTeclado, nullptr);
    EXPECT_EQ(normal.minimumWidth(), 378);
    // An empty function clears the factory, so that later forms do not call a lambda whose
    // captured variable is gone.
    tables::setFabricaTeclado({});
}
