// Closing a quote: percent and value kept in step, the total and the instalment label, the refusal of a
// discount with a surcharge, and the single update in both modes.
#include "counter/tests/orcamento_apoio.h"

#include "counter/Orcamento.h"
#include "counter/uOrcamentofechaorcamento.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace core;
using namespace counter;
using namespace orc;

namespace {

// Gives the tests quote 300 with status 0, items of 200.00 and no adjustment. The items are 10 at
// 10.00 and 20 at 5.00, which keeps the percentages easy to follow.
class fechamento : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Both permissions are on before a form is built, because a form built without one starts
        // with the matching boxes disabled, as ModesShowTheirControls shows for the discount.
        settings_print::chaves::CKPERMITEDESCONTOFECHAMENTOORCAMENTO.gravar(true);
        settings_print::chaves::CKPERMITEACRESCIMOFECHAMENTOORCAMENTO.gravar(true);
        // Items of 200.00.
        insereOrcamento(ID, 0, QVariant(), QVariant(), {{1, "10", "10.00", "0"}, {2, "20", "5.00", "0"}});
    }
    // The SQL texts in the tests spell out 300, so a change here has to be made there too.
    static constexpr int ID = 300;

    // Imitates the user typing and leaving the box. QLineEdit::setText does not emit
    // editingFinished, so without the explicit signal the form would not recalculate.
    static void digita(QLineEdit *e, const QString &texto)
    {
        e->setText(texto);
        emit e->editingFinished();
    }
};

} // namespace

// The value and the percentage are two views of one adjustment over the item total, and leaving
// either box rewrites the other. The total and the instalment label follow from the result.
TEST_F(fechamento, PercentAndValueKeptInStep)
{
    TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("O"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("FECHAMENTO"));
    EXPECT_EQ(f.total_itens(), dinheiro("200.00"));
    EXPECT_EQ(f.lbValorTotal->text(), QStringLiteral("200,00"));

    // 10 % of 200.00 is 20.00, leaving 180.00, and three instalments of that are 60.00.
    digita(f.edPercDesconto, QStringLiteral("10"));
    EXPECT_EQ(f.valor_desconto(), dinheiro("20.00"));
    EXPECT_EQ(f.edValorDesconto->text(), QStringLiteral("20,00"));
    EXPECT_EQ(f.valor_total(), dinheiro("180.00"));
    EXPECT_EQ(f.lbValorTotal->text(), QStringLiteral("180,00"));
    f.edParcelas->setValue(3);
    EXPECT_EQ(f.lbParcelas->text(), QStringLiteral("O Valor das parcelas é R$60,00"));

    // Now the other direction: 15.00 of 200.00 is 7.5 %. The label must follow although the number
    // of instalments was not touched: 185.00 / 3 = 61.67 after rounding.
    digita(f.edValorDesconto, QStringLiteral("15,00"));
    EXPECT_EQ(PercentualDoValor(f.total_itens(), f.valor_desconto()), dinheiro("7.5"));
    EXPECT_EQ(f.edPercDesconto->text(), QStringLiteral("7,50"));
    EXPECT_EQ(f.valor_total(), dinheiro("185.00"));
    EXPECT_EQ(f.lbParcelas->text(), QStringLiteral("O Valor das parcelas é R$61,67"));

    // The discount is taken back first so that the total shows the surcharge alone: 2.5 % of
    // 200.00 is 5.00, giving 205.00.
    digita(f.edValorDesconto, QStringLiteral("0"));
    digita(f.edPercAcrescimo, QStringLiteral("2,5"));
    EXPECT_EQ(f.valor_acrescimo(), dinheiro("5.00"));
    EXPECT_EQ(f.valor_total(), dinheiro("205.00"));
}

// A percentage above 100 or an amount above 9.999.999 is refused naming the field, never cut down to the maximum,
// and the amounts already applied stand.
TEST_F(fechamento, AboveTheMaximumIsRefusedNamingTheField)
{
    TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("O"));
    // Puts a known discount in place, so that a refused entry which changed anything would show
    // against 20.00 and 180.00.
    digita(f.edPercDesconto, QStringLiteral("10"));
    // The rows point at the boxes of f, so the table has to come after the form and cannot outlive
    // it.
    const struct {
        QLineEdit *campo;
        const char *texto, *mensagem;
    } casos[] = {
        {f.edPercDesconto, "150", "\"Desconto %\" aceita no máximo 100."},
        {f.edValorDesconto, "10.000.000", "\"Desconto R$\" aceita no máximo 9.999.999."},
        {f.edPercAcrescimo, "100,01", "\"Acréscimo %\" aceita no máximo 100."},
        {f.edValorAcrescimo, "10000000", "\"Acréscimo R$\" aceita no máximo 9.999.999."},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.texto);
        dialogos.clear();
        digita(k.campo, QLatin1String(k.texto));
        EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(k.mensagem)});
        // The refused text stays in its box for the user to correct. The boxes tried earlier keep
        // theirs as well, and still the applied amounts do not move.
        EXPECT_EQ(k.campo->text(), QLatin1String(k.texto));
        EXPECT_EQ(f.valor_desconto(), dinheiro("20.00"));
        EXPECT_EQ(f.valor_acrescimo(), Currency());
        EXPECT_EQ(f.valor_total(), dinheiro("180.00"));
    }
    // 100 % itself is taken: 200,00 of discount.
    digita(f.edPercDesconto, QStringLiteral("100"));
    // The limit is inclusive, and a good entry is accepted after the refusals. A discount equal to
    // the items brings the total to zero.
    EXPECT_EQ(f.valor_desconto(), dinheiro("200.00"));
    EXPECT_EQ(f.valor_total(), Currency());
}

// Mode V offers the payment form and the choice of target, while mode O shows the instalment label
// instead.
TEST_F(fechamento, ModesShowTheirControls)
{
    TfrmOrcamentofechaorcamento v(nullptr, ID, QStringLiteral("V"));
    // isVisible is false for any child of a window that has not been shown, so the form must be
    // shown before its controls are checked.
    v.show();
    EXPECT_TRUE(v.cbFormaPagamento->isVisible());
    EXPECT_TRUE(v.rbVenda->isVisible());
    EXPECT_FALSE(v.lbParcelas->isVisible());
    EXPECT_EQ(v.cbFormaPagamento->currentData().toInt(), 2);
    // A quote never closed starts on "Nota Fiscal".
    EXPECT_TRUE(v.rbNota->isChecked());
    TfrmOrcamentofechaorcamento o(nullptr, ID, QStringLiteral("O"));
    o.show();
    EXPECT_FALSE(o.cbFormaPagamento->isVisible());
    EXPECT_FALSE(o.rbVenda->isVisible());
    EXPECT_TRUE(o.lbParcelas->isVisible());

    // The permission is changed before s is built and affects the discount boxes alone; the
    // surcharge box stays enabled. isEnabled needs no shown window, so s is not shown.
    settings_print::chaves::CKPERMITEDESCONTOFECHAMENTOORCAMENTO.gravar(false);
    TfrmOrcamentofechaorcamento s(nullptr, ID, QStringLiteral("O"));
    EXPECT_FALSE(s.edPercDesconto->isEnabled());
    EXPECT_FALSE(s.edValorDesconto->isEnabled());
    EXPECT_TRUE(s.edValorAcrescimo->isEnabled());
}

// Both passes close the same quote. The second opens it with the first pass's discount already
// stored and still ends at 180.00, so the 10 % is taken from the items and not from the previous
// total.
TEST_F(fechamento, ClosingAsASaleWritesStatusTargetFormInstalmentsAndTotals)
{
    const struct {
        bool venda;
        const char *tipo;
    } casos[] = {{true, "P"}, {false, "N"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("V"));
        digita(f.edPercDesconto, QStringLiteral("10"));
        f.edParcelas->setValue(3);
        // The form is chosen by the id kept as item data, so the test does not depend on the order
        // of the list.
        f.cbFormaPagamento->setCurrentIndex(f.cbFormaPagamento->findData(3));
        (c.venda ? f.rbVenda : f.rbNota)->setChecked(true);
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        const Result r = db().exec(QStringLiteral("select id_situacao, tipo_fechamento, id_formapgto, parcelas, valor_total, "
                                                  "valor_desconto, valor_acrescimo from orcamento where id_orcamento = 300"));
        // Closing in mode V writes status 11 for either target; the radio button decides
        // tipo_fechamento alone, P or N.
        EXPECT_EQ(r[QStringLiteral("id_situacao")].asInt(), 11);
        EXPECT_EQ(r[QStringLiteral("tipo_fechamento")].asString(), QString::fromLatin1(c.tipo));
        EXPECT_EQ(r[QStringLiteral("id_formapgto")].asInt(), 3);
        EXPECT_EQ(r[QStringLiteral("parcelas")].asInt(), 3);
        EXPECT_EQ(r[QStringLiteral("valor_total")].asCurrency(), dinheiro("180.00"));
        EXPECT_EQ(r[QStringLiteral("valor_desconto")].asCurrency(), dinheiro("20.00"));
        EXPECT_EQ(r[QStringLiteral("valor_acrescimo")].asCurrency(), Currency());
    }
}

// Mode O does not show the choice of target, so confirming writes back the one the quote had. A
// quote without a target gets N, the button that starts out checked.
TEST_F(fechamento, ClosingAsAQuoteKeepsTheLastTarget)
{
    const struct {
        QVariant antes;
        const char *depois;
    } casos[] = {{QVariant(), "N"}, {QStringLiteral("P"), "P"}, {QStringLiteral("N"), "N"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.depois);
        // The status goes back to 0 on each pass, otherwise the 4 written by the previous pass
        // would satisfy the check even if nothing were saved.
        db().exec(QStringLiteral("update orcamento set tipo_fechamento = :t, id_situacao = 0 where id_orcamento = 300"),
                  Params{{QStringLiteral("t"), c.antes}});
        TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("O"));
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        EXPECT_EQ(valor(QStringLiteral("select id_situacao from orcamento where id_orcamento = 300")).toInt(), 4);
        EXPECT_EQ(valor(QStringLiteral("select tipo_fechamento from orcamento where id_orcamento = 300")).toString(),
                  QString::fromLatin1(c.depois));
    }
}

// The two adjustments can be typed together; the conflict is caught on confirming. Tag stays 0 and
// the stored row keeps its 200.00 with no adjustment.
TEST_F(fechamento, DiscountWithSurchargeIsRefusedBeforeAnyWrite)
{
    TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("V"));
    digita(f.edValorDesconto, QStringLiteral("10"));
    digita(f.edValorAcrescimo, QStringLiteral("5"));
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 0);
    // ASSERT ends the test here if no dialog came up, so that shown()[0] is not read from an empty
    // list.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não é possível aplicar desconto e acréscimo simultaneamente!"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
    const Result r = db().exec(QStringLiteral("select id_situacao, valor_total, valor_desconto, valor_acrescimo from "
                                              "orcamento where id_orcamento = 300"));
    EXPECT_EQ(r[QStringLiteral("id_situacao")].asInt(), 0);
    EXPECT_EQ(r[QStringLiteral("valor_total")].asCurrency(), dinheiro("200.00"));
    EXPECT_EQ(r[QStringLiteral("valor_desconto")].asCurrency(), Currency());
    EXPECT_EQ(r[QStringLiteral("valor_acrescimo")].asCurrency(), Currency());
}

TEST_F(fechamento, AmountsAreRoundedHalfAwayFromZeroBeforeTheyAreWritten)
{
    // Leaves one item of 100.01, an odd number of cents, so that half of it falls exactly between
    // two cents.
    db().execRaw(QStringLiteral("update orcamento_item set valor_total = 100.01, quantidade = 1, valor_unitario = 100.01 "
                                "where id_orcamento = 300 and item = 1; delete from orcamento_item where item = 2"));
    TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("O"));
    digita(f.edPercDesconto, QStringLiteral("50"));
    // The form holds the unrounded 50.005, and rounding takes place when the quote is written.
    // Discount and total are both 50.005 and are both stored as 50.01; rounding halves to the even
    // cent would give 50.00.
    EXPECT_EQ(f.valor_desconto(), dinheiro("50.005"));
    f.btConfirma->click();
    EXPECT_EQ(moeda(QStringLiteral("select valor_desconto from orcamento where id_orcamento = 300")), dinheiro("50.01"));
    EXPECT_EQ(moeda(QStringLiteral("select valor_total from orcamento where id_orcamento = 300")), dinheiro("50.01"));
}

// The typed 10 % exists in the form alone until it is confirmed, so cancelling leaves status and
// discount at zero.
TEST_F(fechamento, CancelWritesNothingAndAQuoteWithoutItemsIsNotFound)
{
    TfrmOrcamentofechaorcamento f(nullptr, ID, QStringLiteral("V"));
    digita(f.edPercDesconto, QStringLiteral("10"));
    f.btCancelar->click();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from orcamento where id_orcamento = 300")).toInt(), 0);
    EXPECT_EQ(moeda(QStringLiteral("select valor_desconto from orcamento where id_orcamento = 300")), Currency());

    insereOrcamento(301, 0, QVariant(), QVariant(), {});
    // The constructor itself refuses a quote without items: it shows the message and throws Abort,
    // so no form comes into being. The exact list below also shows that cancelling raised no
    // dialog.
    EXPECT_THROW(TfrmOrcamentofechaorcamento(nullptr, 301, QStringLiteral("V")), Abort);
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Não existe orçamento para fechar!")});
}

// Checks the arithmetic functions by themselves, without a form or a quote.
TEST(fechamentoCalculo, PercentValueAndInstalmentText)
{
    EXPECT_EQ(ValorDoPercentual(dinheiro("200"), dinheiro("10")), dinheiro("20"));
    EXPECT_EQ(PercentualDoValor(dinheiro("200"), dinheiro("15")), dinheiro("7.5"));
    // A zero item total gives 0 %, where a plain division would have a zero divisor.
    EXPECT_EQ(PercentualDoValor(Currency(), dinheiro("15")), Currency());
    EXPECT_EQ(TotalFechamento(dinheiro("200"), dinheiro("20"), Currency()), dinheiro("180"));
    EXPECT_EQ(TextoParcelas(dinheiro("180"), 3), QStringLiteral("O Valor das parcelas é R$60,00"));
    // The label shows one rounded instalment and does not spread the remainder: 3 x 33.33 is
    // 99.99.
    EXPECT_EQ(TextoParcelas(dinheiro("100"), 3), QStringLiteral("O Valor das parcelas é R$33,33"));
}
