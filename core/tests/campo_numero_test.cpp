// The money, quantity and percentage input: what reads, what is refused and why, and a bound field that
// refuses before anything is written.
#include "core/CampoNumero.h"
#include "core/Dialogs.h"
#include "core/Registro.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace core;

namespace {

// The loop picks its branch by esperado, so a refused row has to fill motivo: a null one becomes
// an empty QString, which any text contains, and the check of the reason would then pass for
// nothing.
struct Caso {
    const char *texto;
    FormatoNumero formato;
    const char *esperado; // value in '.' form, or nullptr when refused
    const char *motivo;   // part of the refusal
};

} // namespace

// Runs leNumero() row by row with no widget, dialog or database; the reason for a refusal comes
// back through its last argument.
TEST(campo_numero, ReadsTheLocalesFormAndRefusesTheRest)
{
    // Money allows two decimals, zero but no negative, and no empty text. comSinal(),
    // aceitaVazio() and comMaximo() return a changed format and leave this one as it is, so
    // "-5,00" reads in one row and is refused in another.
    const FormatoNumero moeda = FormatoNumero::moeda();
    // Quantities allow three decimals: "1,250" passes, while "1,0001" has a fourth that is not
    // zero.
    const FormatoNumero qtde = FormatoNumero::quantidade();
    // The dot is a thousands mark and has to be followed by groups of three digits. So "1.234.567"
    // reads as 1234567 and "1.000" as one thousand, above the maximum of 999, while "25.90" and
    // "12.34.56" are refused. Decimals are judged by value, not by length: "0,500" fits two places
    // because its third digit is zero, "0,005" does not. At a maximum the limit itself passes: 999
    // reads, 999,001 is refused.
    const Caso casos[] = {
        {"25,90", moeda, "25.9000", nullptr},
        {"1.234,56", moeda, "1234.5600", nullptr},
        {"1.234.567", moeda, "1234567.0000", nullptr},
        {" R$ 7,5 ", moeda, "7.5000", nullptr},
        {",5", moeda, "0.5000", nullptr},
        {"5,", moeda, "5.0000", nullptr},
        {"0,500", moeda, "0.5000", nullptr},    // zeros past the decimals change nothing
        {"1,250", qtde, "1.2500", nullptr},
        {"12,5%", FormatoNumero::percentual(), "12.5000", nullptr},
        {"-5,00", moeda.comSinal(), "-5.0000", nullptr},
        {"-0", moeda, "0.0000", nullptr},
        {"", moeda.aceitaVazio(), "0.0000", nullptr},
        {"abc", moeda, nullptr, "\"abc\" não é um valor válido para \"Campo\""},
        {"1,2,3", moeda, nullptr, "não é um valor válido"},
        {"25.90", moeda, nullptr, "com vírgula antes das casas decimais (ex.: 1.234,56)"},
        {"12.34.56", moeda, nullptr, "não é um valor válido"},
        {"0,25*2", qtde, nullptr, "não é um valor válido"},
        {"5-", moeda, nullptr, "não é um valor válido"},
        {"- ", moeda, nullptr, "não é um valor válido"},
        {"-5,00", moeda, nullptr, "\"Campo\" não aceita valor negativo."},
        {"-5", qtde, nullptr, "não aceita valor negativo"},
        {"", moeda, nullptr, "Informe o valor de \"Campo\"."},
        {"   ", moeda, nullptr, "Informe o valor de \"Campo\"."},
        {"0,005", moeda, nullptr, "\"Campo\" aceita no máximo 2 casas decimais."},
        {"1,0001", qtde, nullptr, "no máximo 3 casas decimais"},
        {"3,5", FormatoNumero::moeda(0), nullptr, "não aceita casas decimais"},
        {"9999999999999", moeda, nullptr, "grande demais"},
        // A field's maximum refuses what is above it (never cut down to it).
        {"999", qtde.comMaximo(Currency::fromInt(999)), "999.0000", nullptr},
        {"999,001", qtde.comMaximo(Currency::fromInt(999)), nullptr, "\"Campo\" aceita no máximo 999."},
        {"1.000", qtde.comMaximo(Currency::fromInt(999)), nullptr, "aceita no máximo 999."},
        {"99.999,99", moeda.comMaximo(Currency::fromCents(9999999)), "99999.9900", nullptr},
        {"100000", moeda.comMaximo(Currency::fromCents(9999999)), nullptr, "aceita no máximo 99.999,99."},
    };
    for (const Caso &c : casos) {
        // Declared inside the loop so that a reason left by an earlier row can't satisfy a later
        // one.
        QString motivo;
        const auto v = leNumero(QString::fromUtf8(c.texto), c.formato, QStringLiteral("Campo"), &motivo);
        if (c.esperado) {
            // An assertion that ends the test, because the next line dereferences v, which must
            // hold a value.
            ASSERT_TRUE(v.has_value()) << c.texto << ": " << motivo.toStdString();
            // Four decimals are compared, more than the formats allow, so a value altered past the
            // second or third place would show as well.
            EXPECT_EQ(v->toString(4), QString::fromLatin1(c.esperado)) << c.texto;
        } else {
            // The streamed text is evaluated only when the expectation fails, that is when v does
            // hold a value, so dereferencing it here is valid.
            EXPECT_FALSE(v.has_value()) << c.texto << " read as " << v->toString(4).toStdString();
            // A fragment is enough, which lets a row name just the part of the message it is
            // about.
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.motivo))) << c.texto << ": " << motivo.toStdString();
        }
    }
}

TEST(campo_numero, FieldRefusesWithItsNameKeepsTheTextAndShowsTheLocalesForm)
{
    // Takes the place of the message windows: a refusal is recorded in messages() and the test
    // goes on without a user to close it.
    testsupport::ScriptedDialogs dialogos;
    CampoNumero ed(nullptr, QStringLiteral("Preço de Venda"));
    // 2590 cents are 25.90, shown with the comma and both decimals.
    ed.setValor(Currency::fromCents(2590));
    EXPECT_EQ(ed.text(), QStringLiteral("25,90"));
    EXPECT_EQ(ed.valor(), Currency::fromCents(2590));
    // setText() accepts the text as it is; the check comes when valor() reads it.
    ed.setText(QStringLiteral("-5,00"));
    EXPECT_THROW(ed.valor(), Abort);
    EXPECT_EQ(ed.text(), QStringLiteral("-5,00"));
    // Comparing the whole list also proves that the good read before it and setText() showed
    // nothing.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("\"Preço de Venda\" não aceita valor negativo.")});

    // Without the third argument the field is a money field, as ed above; this one works with
    // three decimals.
    CampoNumero qt(nullptr, QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    // The raw number counts thousandths: 1500 is 1.5, shown as "1,500".
    qt.setQuantidade(Quantity::fromRaw(1500));
    EXPECT_EQ(qt.text(), QStringLiteral("1,500"));
    EXPECT_EQ(qt.quantidade(), Quantity::fromRaw(1500));
    qt.setText(QStringLiteral("2.000"));
    EXPECT_EQ(qt.quantidade(), Quantity::fromInt(2000)); // the dot groups thousands

    // The keypad's point types the decimal comma.
    CampoNumero kp(nullptr, QStringLiteral("Valor"));
    // The keys go straight to the widget, so it needs neither a visible window nor the focus.
    QTest::keyClicks(&kp, QStringLiteral("12"));
    // KeypadModifier marks the key as the keypad's. Had the point stayed a dot, the text would be
    // "12.5", refused like "25.90" in the table above.
    QTest::keyClick(&kp, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&kp, QStringLiteral("5"));
    EXPECT_EQ(kp.text(), QStringLiteral("12,5"));
}

// A text left as it was after its refusal is refused on each way out, and the focus comes back to it once the
// move is over; a second field refused while the first still holds its text takes the focus with one message,
// the two never handing it and their refusals back and forth.
TEST(campo_numero, RefusedTextIsRefusedOnEachExitAndTheFocusComesBack)
{
    testsupport::ScriptedDialogs dialogos;
    QDialog janela;
    auto *layout = new QVBoxLayout(&janela);
    // The creation order is also the tab order: Taxa, Valor, then the plain edit. The steps below
    // count on it.
    auto *taxa = new CampoNumero(&janela, QStringLiteral("Taxa"));
    auto *valor = new CampoNumero(&janela, QStringLiteral("Valor"));
    auto *outro = new QLineEdit(&janela);
    for (CampoNumero *c : {taxa, valor}) {
        layout->addWidget(c);
        // valor() throws Abort on a refusal, and an exception must not travel through Qt's signal
        // delivery; guarded() stops it inside the slot.
        QObject::connect(c, &QLineEdit::editingFinished, &janela, [c] { guarded([c] { c->valor(); }); });
    }
    layout->addWidget(outro);
    janela.show();
    janela.activateWindow();
    // Focus moves only in an active window; without one focusWidget() could be null and the key
    // events below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    // A list of one, compared whole, so a second copy of the message fails the test too.
    const QStringList recusaTaxa{QStringLiteral("\"Taxa\" não aceita valor negativo.")};
    taxa->setFocus();
    QTest::keyClicks(taxa, QStringLiteral("-5"));
    // The second round leaves with the same untouched text, which shows that a refusal already
    // told is told again.
    for (int vez = 0; vez < 2; ++vez) {
        dialogos.clear();
        // Sent to whichever widget has the focus, so the second round starts from Taxa only if the
        // first one gave the focus back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focus comes back after the Tab has been handled, so the event loop has to run before
        // it is checked.
        QTest::qWait(20);
        EXPECT_EQ(dialogos.messages(), recusaTaxa) << vez;
        EXPECT_EQ(QApplication::focusWidget(), taxa) << vez;
    }
    // Enter on it refuses it once.
    dialogos.clear();
    // Return emits editingFinished without moving the focus, so this refusal is not tied to
    // leaving the field.
    QTest::keyClick(taxa, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(dialogos.messages(), recusaTaxa);
    EXPECT_EQ(QApplication::focusWidget(), taxa);

    // setText() does not emit editingFinished, so nothing is refused yet. Taxa still has the focus
    // and its "-5", which sets up the clash between two bad fields.
    valor->setText(QStringLiteral("abc"));
    dialogos.clear();
    // Refusing Valor pulls the focus out of Taxa, whose own text is bad; Taxa must not answer that
    // with a second message.
    guarded([valor] { valor->valor(); }); // as a button checks it
    // A longer wait than above, so that focus passing back and forth would have time to add
    // messages to the count.
    QTest::qWait(50);
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Valor\"")));
    EXPECT_EQ(QApplication::focusWidget(), valor);
    dialogos.clear();
    QTest::keyClick(valor, Qt::Key_Tab);
    QTest::qWait(50);
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Valor\"")));
    EXPECT_EQ(QApplication::focusWidget(), valor);

    // Mended, it lets the focus go.
    dialogos.clear();
    // Typing replaces the selection; without it the text would become "abc1,00".
    valor->selectAll();
    QTest::keyClicks(valor, QStringLiteral("1,00"));
    QTest::keyClick(valor, Qt::Key_Tab);
    QTest::qWait(20);
    // Taxa still holds "-5", but the way from Valor to the plain edit does not pass through it, so
    // it stays silent.
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), outro);
}

TEST(campo_numero, BoundNumberFieldsRefuseBeforeTheWrite)
{
    apoio::limpa();
    testsupport::ScriptedDialogs dialogos;
    Connection &c = apoio::db();
    // The table is emptied and refilled here, so rows left by an interrupted run do not matter.
    c.execRaw(QStringLiteral("create table if not exists campo_numero_t (id int primary key, valor numeric(15,4), "
                             "outro numeric(15,4)); delete from campo_numero_t; "
                             "insert into campo_numero_t values (1, 25.9, 3)"));
    RegistroTabela r(c);
    r.setSql(QStringLiteral("select * from campo_numero_t where id = :id"));
    r.setTabela(QStringLiteral("campo_numero_t"), {QStringLiteral("id")});
    // The query's :id needs its value before open() runs it.
    r.bind(QStringLiteral("id"), 1);
    CampoNumero valor(nullptr, QStringLiteral("Preço"));
    QLineEdit outro; // a plain edit on a number column is checked too
    Vinculos v(r);
    // Bound before open(), so that opening the record fills the widgets; the stored 25.9 then
    // shows as "25,90".
    v.vincula(&valor, QStringLiteral("valor"), QStringLiteral("Preço"));
    v.vincula(&outro, QStringLiteral("outro"), QStringLiteral("Outro Valor"));
    r.open();
    EXPECT_EQ(valor.text(), QStringLiteral("25,90"));

    // In the first four rows "outro" is valid, so the refusal has to come from valor. In the last
    // two valor is valid and the check has to reach the second field.
    const struct {
        const char *valor, *outro, *mensagem;
    } recusas[] = {
        {"abc", "1", "\"abc\" não é um valor válido para \"Preço\""},
        {"-5,00", "1", "\"Preço\" não aceita valor negativo."},
        {"0,005", "1", "\"Preço\" aceita no máximo 2 casas decimais."},
        {"", "1", "Informe o valor de \"Preço\"."},
        {"1,00", "xyz", "\"xyz\" não é um valor válido para \"Outro Valor\""},
        {"1,00", "-2,5", "\"Outro Valor\" não aceita valor negativo."},
    };
    for (const auto &caso : recusas) {
        dialogos.clear();
        r.edit();
        valor.setText(QString::fromUtf8(caso.valor));
        outro.setText(QString::fromUtf8(caso.outro));
        // grava() checks the texts and moves them into the record; a refusal leaves it by Abort,
        // before post() is reached.
        EXPECT_THROW(v.grava(), Abort) << caso.valor;
        ASSERT_EQ(dialogos.messages().size(), 1) << caso.valor;
        EXPECT_TRUE(dialogos.messages().first().contains(QString::fromUtf8(caso.mensagem))) << dialogos.messages().first().toStdString();
        // An SQLSTATE in the message would mean that the bad text had reached the server and been
        // refused there.
        EXPECT_FALSE(dialogos.messages().first().contains(QStringLiteral("SQLSTATE")));
        EXPECT_EQ(valor.text(), QString::fromUtf8(caso.valor));
        // Drops the edit, so the next round's edit() starts again from the stored row.
        r.cancel();
        // Read from the table itself, not from the record: numeric(15,4) prints four decimals, so
        // the untouched row is 25.9000/3.0000.
        EXPECT_EQ(apoio::valor(QStringLiteral("select valor::text || '/' || outro::text from campo_numero_t")).toString(),
                  QStringLiteral("25.9000/3.0000"));
    }

    // The good path needs this order: edit(), the texts, grava() into the record, then post() to
    // the table. "1.234,56" arrives as 1234.5600.
    r.edit();
    valor.setText(QStringLiteral("1.234,56"));
    outro.setText(QStringLiteral("2,5"));
    v.grava();
    r.post();
    EXPECT_EQ(apoio::valor(QStringLiteral("select valor::text || '/' || outro::text from campo_numero_t")).toString(),
              QStringLiteral("1234.5600/2.5000"));
    c.execRaw(QStringLiteral("drop table campo_numero_t"));
}

TEST(campo_numero, APlainEditIsNamedByItsFormRowOrItsBuddy)
{
    QWidget pai;
    auto *form = new QFormLayout(&pai);
    auto *ed = new QLineEdit(&pai);
    // The mnemonic mark and the final colon belong to the label, so the name drops them: "Valor
    // &pago:" gives "Valor pago".
    form->addRow(QStringLiteral("Valor &pago:"), ed);
    EXPECT_EQ(nomeDoCampo(ed), QStringLiteral("Valor pago"));
    auto *outro = new QLineEdit(&pai);
    auto *rotulo = new QLabel(QStringLiteral("Juros:"), &pai);
    // This edit is in no form row; the buddy link is what ties the label to it.
    rotulo->setBuddy(outro);
    EXPECT_EQ(nomeDoCampo(outro), QStringLiteral("Juros"));
    // With no parent, row or buddy there is nothing to name it by, and the general "Valor" is
    // used.
    QLineEdit solto;
    EXPECT_EQ(nomeDoCampo(&solto), QStringLiteral("Valor"));

    testsupport::ScriptedDialogs dialogos;
    ed->setText(QStringLiteral("12,3,4"));
    EXPECT_THROW(leMoeda(ed->text(), nomeDoCampo(ed), FormatoNumero::moeda(), ed), Abort);
    ASSERT_EQ(dialogos.messages().size(), 1);
    // Only the start is compared, since the message may go on after the sentence that names the
    // field.
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("\"12,3,4\" não é um valor válido para \"Valor pago\".")));
}
