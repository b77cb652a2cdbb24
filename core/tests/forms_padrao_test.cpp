// The base form's keys, date edits, required marks and form-layer settings.
#include "core/AppContext.h"
#include "core/uPadrao.h"
#include "testsupport/ScriptedDialogs.h"
#include "core/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace core;

namespace {

// A small form built on TfrmPadrao for the key and mark tests. The controls are children of
// corpo() and sit top to bottom as lbNome, ed1, ed2, data, btFechar, so Enter in ed1 has ed2 as
// its next stop and Escape in ed2 goes back to ed1.
class FormTeste : public TfrmPadrao {
public:
    FormTeste()
    {
        auto *l = new QVBoxLayout(corpo());
        ed1 = new QLineEdit(corpo());
        // Object names matter here: ignoraEnter() is filled with them, and the required mark takes
        // its own name from the label's.
        ed1->setObjectName(QStringLiteral("ed1"));
        ed2 = new QLineEdit(corpo());
        ed2->setObjectName(QStringLiteral("ed2"));
        data = novaDataEdit(corpo());
        data->setObjectName(QStringLiteral("data"));
        lbNome = new QLabel(QStringLiteral("Nome"), corpo());
        lbNome->setObjectName(QStringLiteral("lbNome"));
        btFechar = new QPushButton(QStringLiteral("Fechar"), corpo());
        connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);
        // The casts give the braced list one element type; with mixed pointer types the loop could
        // not deduce it.
        for (QWidget *w : {static_cast<QWidget *>(lbNome), static_cast<QWidget *>(ed1), static_cast<QWidget *>(ed2),
                           static_cast<QWidget *>(data), static_cast<QWidget *>(btFechar)})
            l->addWidget(w);
    }
    QLineEdit *ed1, *ed2;
    QDateTimeEdit *data;
    QLabel *lbNome;
    QPushButton *btFechar;
};

// Holds the program clock at t for one scope. The destructor sets an empty function again, so the
// fixed time does not leak into later tests even when an ASSERT leaves the test early.
struct Relogio {
    explicit Relogio(const QDateTime &t) { setRelogio([t] { return t; }); }
    ~Relogio() { setRelogio({}); }
};

} // namespace

TEST(forms_padrao, EnterMovesToNextControlAndKeepsText)
{
    FormTeste f;
    f.show();
    f.ed1->setFocus();
    f.ed1->setText(QStringLiteral("abc"));
    QTest::keyClick(f.ed1, Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), f.ed2);
    EXPECT_EQ(f.ed1->text(), QStringLiteral("abc"));
    EXPECT_TRUE(f.isVisible()); // Enter did not press a default button

    // The set is filled after show() and still takes effect, so it is consulted when the key
    // arrives and not only when the form opens.
    f.ignoraEnter().insert(QStringLiteral("ed2"));
    QTest::keyClick(f.ed2, Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), f.ed2);

    // ed2 is still in ignoraEnter() here: the exemption covers Enter only, and Escape goes on
    // moving the focus.
    QTest::keyClick(f.ed2, Qt::Key_Escape);
    EXPECT_EQ(f.focusWidget(), f.ed1);
    EXPECT_TRUE(f.isVisible()); // Escape moves back instead of closing
}

TEST(forms_padrao, AltF4RefusesTheNextCloseOnce)
{
    FormTeste f;
    f.show();
    f.ed1->setFocus();
    // The key press by itself closes nothing. It arms a single refusal, which the first close()
    // uses up by returning false; the second close() goes through.
    QTest::keyClick(f.ed1, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());

    FormTeste g;
    g.show();
    // This path runs QDialog::accept with no Alt+F4 before it, so no refusal is pending.
    g.btFechar->click(); // its own buttons close it
    EXPECT_FALSE(g.isVisible());
}

TEST(forms_padrao, KeypadPlusOnEmptyDateGivesTomorrowAtCurrentTime)
{
    // The last day of March makes the step cross a month end: plus one day must give 1 April, not
    // day 32 or 1 March.
    const QDateTime agora(QDate(2026, 3, 31), QTime(14, 25, 10));
    Relogio r(agora);
    FormTeste f;
    f.show();
    f.data->setFocus();
    // The empty state is the precondition of the next step: only an empty edit takes its starting
    // point from the clock.
    ASSERT_TRUE(dataVazia(f.data));
    QTest::keyClick(f.data, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.data->dateTime(), QDateTime(QDate(2026, 4, 1), QTime(14, 25, 10)));
    // The edit now holds a date, so each key moves that date: 1 April, 31 March, 30 March. The
    // time of day stays 14:25:10.
    QTest::keyClick(f.data, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(f.data, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.data->dateTime(), QDateTime(QDate(2026, 3, 30), QTime(14, 25, 10)));

    // Once emptied, the edit counts from the clock again: 31 March minus one day is 30 March. Had
    // the old 30 March survived, the result would be 29 March.
    limpaData(f.data);
    QTest::keyClick(f.data, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.data->date(), QDate(2026, 3, 30));
}

TEST(forms_padrao, RequiredLabelGetsRedMarkBesideIt)
{
    FormTeste f;
    f.show();
    Campo_Obrigatorio({f.lbNome});
    // Lets pending layout and move events run, so that the positions compared below are final.
    QApplication::processEvents();
    // The mark is found by the label's object name plus "_obrigatorio".
    auto *marca = f.findChild<QLabel *>(QStringLiteral("lbNome_obrigatorio"));
    ASSERT_NE(marca, nullptr);
    EXPECT_EQ(marca->text(), QStringLiteral(" *"));
    // x and y are relative to the parent, so the position checks that follow mean something only
    // when both labels share one.
    EXPECT_EQ(marca->parentWidget(), f.lbNome->parentWidget());
    EXPECT_EQ(marca->y(), f.lbNome->y());
    EXPECT_GE(marca->x(), f.lbNome->x());
    EXPECT_EQ(marca->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// Tab follows the screen (rows top to bottom, each left to right) and ends on the default button, whatever
// order the controls were created in.
TEST(forms_padrao, TabOrderFollowsTheScreenAndEndsOnTheDefaultButton)
{
    // A plain QDialog, not a TfrmPadrao: the Tab order comes from the TeclasFormulario attached to
    // it.
    QDialog f;
    new TeclasFormulario(&f);
    auto *raiz = new QVBoxLayout(&f);
    auto *botoes = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), &f); // created first, shown last
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &f);
    auto *ajuda = new QPushButton(QStringLiteral("?"), &f);
    ok->setDefault(true);
    auto *form = new QFormLayout;
    // Created before primeiro but placed in the row below it, so creation order and screen order
    // disagree.
    auto *segundo = new QLineEdit(&f);
    auto *primeiro = new QLineEdit(&f);
    auto *data = new QComboBox(&f);
    data->setEditable(true); // its edit goes with it
    form->addRow(QStringLiteral("Nome"), primeiro);
    form->addRow(QStringLiteral("Apelido"), segundo);
    form->addRow(QStringLiteral("Tipo"), data);
    raiz->addLayout(form);
    // The row shows ajuda, ok, cancelar. Pure screen order would put ok in the middle; as the
    // default button it is expected after cancelar.
    botoes->addWidget(ajuda);
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    raiz->addLayout(botoes);
    f.show();
    QApplication::setActiveWindow(&f);
    primeiro->setFocus();
    QList<QWidget *> ordem;
    // The focus is noted before each Tab, so six rounds record six stops, and the sixth Tab leaves
    // the focus where the wrap-around check needs it. The editable combo must use one stop, not
    // two.
    for (int i = 0; i < 6; ++i) {
        ordem << f.focusWidget();
        QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(ordem, (QList<QWidget *>{primeiro, segundo, data, ajuda, cancelar, ok}));
    EXPECT_EQ(f.focusWidget(), primeiro); // round again
}

// In a form layout the mark stays between the label's text and the field, whatever the label's alignment.
TEST(forms_padrao, RequiredMarkNeverCoversItsField)
{
    for (const Qt::Alignment alinhamento : {Qt::AlignLeft, Qt::AlignRight}) {
        QWidget w;
        auto *form = new QFormLayout(&w);
        form->setLabelAlignment(alinhamento);
        // This label gets no object name, so its mark is called just "_obrigatorio" in the search
        // below.
        auto *rotulo = new QLabel(QStringLiteral("Descrição"), &w);
        auto *campo = new QLineEdit(&w);
        form->addRow(rotulo, campo);
        Campo_Obrigatorio({rotulo});
        w.resize(400, 100);
        w.show();
        QApplication::processEvents();
        auto *marca = w.findChild<QLabel *>(QStringLiteral("_obrigatorio"));
        ASSERT_NE(marca, nullptr);
        EXPECT_FALSE(marca->geometry().intersects(campo->geometry()))
            << int(alinhamento) << " mark " << marca->geometry().x() << "+" << marca->width() << " field "
            << campo->geometry().x();
        // The label's left edge plus the width of its text is the least x at which the mark clears
        // the text; one pixel is allowed for rounding. Right alignment can only move the text
        // further right, so the bound serves both cases.
        EXPECT_GE(marca->x(), rotulo->x() + rotulo->fontMetrics().horizontalAdvance(rotulo->text()) - 1);
    }
}

TEST(forms_padrao, FormSettingsReadAndWriteTheSuffixFile)
{
    QTemporaryDir dir;
    // The settings path is built from the application directory, so this must come before the form
    // is used. The inner block destroys the form before the directory is reset and the temporary
    // folder is removed.
    setAppDir(dir.path());
    {
        FormTeste f;
        EXPECT_EQ(f.arquivoCFG(), dir.path() + QStringLiteral("/CONF/CONFIGURACAO.XML"));
        EXPECT_EQ(f.LerString(QStringLiteral("EDCAMINHO"), QStringLiteral("padrao")), QStringLiteral("padrao"));
        f.GravaString(QStringLiteral("EDCAMINHO"), QStringLiteral("/tmp/x"));
        f.GravaInteger(QStringLiteral("CBMODELO"), 3);
        f.GravaBoolean(QStringLiteral("CKSOM"), false);
        f.GravaFloat(QStringLiteral("EDVALOR"), 2.5);
        EXPECT_EQ(f.LerString(QStringLiteral("EDCAMINHO"), {}), QStringLiteral("/tmp/x"));
        EXPECT_EQ(f.LerString(QStringLiteral("edcaminho"), QStringLiteral("d")), QStringLiteral("d")); // exact key
        EXPECT_EQ(f.LerInteger(QStringLiteral("CBMODELO"), 0), 3);
        // Read with the default true, so a false that had been dropped on writing would come back
        // as true.
        EXPECT_FALSE(f.LerBoolean(QStringLiteral("CKSOM"), true)); // false is stored
        EXPECT_DOUBLE_EQ(f.LerFloat(QStringLiteral("EDVALOR"), 0), 2.5);
        f.GravaInteger(QStringLiteral("CBMODELO"), 0); // 0 deletes the row
        // The default 7 shows that the row is gone; a stored 0 would have been returned as 0.
        EXPECT_EQ(f.LerInteger(QStringLiteral("CBMODELO"), 7), 7);
        // An empty string deletes its row in the same way, so the next read falls back to its
        // default.
        f.GravaString(QStringLiteral("EDCAMINHO"), {});
        EXPECT_EQ(f.LerString(QStringLiteral("EDCAMINHO"), QStringLiteral("d")), QStringLiteral("d"));
    }
    setAppDir({});
}

TEST(forms_padrao, HandlersRunUnderTheGuard)
{
    testsupport::ScriptedDialogs d;
    // The two handlers leave by exception: Abort stands for a given-up action, DbError for a
    // failed statement. Connecting through conecta keeps both from escaping click(): the first
    // ends silently, the second becomes an error dialog carrying the exception's text.
    struct Tela : QWidget {
        int passos = 0;
        void abandona() { ++passos; throw Abort(); }
        void falha() { throw DbError(QStringLiteral("tabela ocupada")); }
    } tela;
    QPushButton a, b;
    conecta(&a, &tela, &Tela::abandona);
    conecta(&b, &tela, &Tela::falha);
    a.click(); // an abandoned action shows nothing and never reaches the event loop
    EXPECT_EQ(tela.passos, 1);
    EXPECT_TRUE(d.shown().isEmpty());
    b.click();
    ASSERT_EQ(d.count(), 1);
    EXPECT_EQ(d.shown()[0].text, QStringLiteral("tabela ocupada"));
    EXPECT_EQ(d.shown()[0].icon, MsgIcon::Error);
}
