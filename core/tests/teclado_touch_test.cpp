// The on-screen keyboards: keys type what they show into the focused box, the quantity/price keypad's
// caret and comma rules, "LIMPAR", the numeric pad, and the panel grid's paging.
#include "core/TecladoTouch.h"

#include <QApplication>
#include <QLineEdit>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace core;

namespace {

// A window with a line edit, a memo and the keyboards.
struct Janela {
    // The window comes first because all the others are its children; Qt deletes them with it, so
    // the raw pointers need no clean-up.
    QWidget w;
    QLineEdit *ed = new QLineEdit(&w);
    QLineEdit *quantidade = new QLineEdit(&w);
    QLineEdit *preco = new QLineEdit(&w);
    QPlainTextEdit *memo = new QPlainTextEdit(&w);
    TecladoLetras *letras = new TecladoLetras(&w);
    // Members are built in the order they are declared, so both boxes must stay above this line;
    // the keypad receives their pointers at construction.
    TecladoQuantidadeValor *keypad = new TecladoQuantidadeValor(&w, quantidade, preco);
    TecladoNumerico *numerico = new TecladoNumerico(&w);

    Janela()
    {
        auto *l = new QVBoxLayout(&w);
        for (QWidget *c : std::initializer_list<QWidget *>{ed, quantidade, preco, memo, letras, keypad, numerico})
            l->addWidget(c);
        w.show();
        // A widget holds the keyboard focus only in the active window, and the keys type into the
        // focused widget.
        QApplication::setActiveWindow(&w);
    }
    void foco(QWidget *c)
    {
        c->setFocus();
        // Lets the focus change be delivered before the next key is clicked.
        QApplication::processEvents();
    }
};

void clica(QPushButton *b)
{
    // The assertion leaves only this helper, not the calling test, but that is enough to avoid
    // clicking a null key.
    ASSERT_NE(b, nullptr);
    b->click();
}

} // namespace

TEST(teclado_touch, KeysTypeWhatTheyShowIntoALineEditAndAMemo)
{
    Janela j;
    for (QWidget *alvo : std::initializer_list<QWidget *>{j.ed, j.memo}) {
        j.foco(alvo);
        ASSERT_EQ(QApplication::focusWidget(), alvo);
        for (const char *r : {"A", "Ç", ",", ".", ";", " ", "Z", "7"})
            clica(j.letras->tecla(QString::fromUtf8(r)));
        clica(j.letras->tecla(QStringLiteral("⬅ BACKSPACE")));
        clica(j.letras->tecla(QStringLiteral("B")));
        // The eight keys give "AÇ,.; Z7"; BACKSPACE takes the 7 away and B follows.
        const QString esperado = QStringLiteral("AÇ,.; ZB");
        EXPECT_EQ(alvo == j.ed ? j.ed->text() : j.memo->toPlainText(), esperado);
        EXPECT_EQ(QApplication::focusWidget(), alvo); // the keys never take the focus
    }
    // The memo was the last target of the loop and still has the focus, so it is cleared while the
    // line edit keeps its text.
    clica(j.letras->tecla(QStringLiteral("LIMPAR")));
    EXPECT_TRUE(j.memo->toPlainText().isEmpty());
    EXPECT_EQ(j.ed->text(), QStringLiteral("AÇ,.; ZB"));

    // Without digits the keyboard also has no ENTER. tecla returns null for a key that is not
    // there.
    TecladoLetras semDigitos(nullptr, false);
    EXPECT_EQ(semDigitos.tecla(QStringLiteral("1")), nullptr);
    EXPECT_EQ(semDigitos.tecla(QStringLiteral("ENTER")), nullptr);
    EXPECT_NE(semDigitos.tecla(QStringLiteral("Ç")), nullptr);
}

TEST(teclado_touch, KeypadCaretAndCommaRules)
{
    struct Caso {
        const char *nome, *texto;
        int cursor, selInicio, selTam; // selTam 0: no selection
        QChar tecla;
        const char *resultado;
        int cursorDepois;
    };
    // A digit goes in at the caret: 7 after the 1 of "12,50" gives "172,50". With "2,5" selected,
    // 9 leaves "19", so the final 0 goes as well. The comma key never inserts anything: it only
    // steps over an existing comma when the caret is right before it, from 2 to 3.
    const Caso casos[] = {
        {"digito no cursor", "12,50", 1, 0, 0, QLatin1Char('7'), "172,50", 2},
        {"digito com selecao", "12,50", 0, 1, 3, QLatin1Char('9'), "19", 2},
        {"virgula longe da virgula", "12,50", 1, 0, 0, QLatin1Char(','), "12,50", 1},
        {"virgula depois da virgula", "12,50", 3, 0, 0, QLatin1Char(','), "12,50", 3},
        {"virgula sem virgula", "12", 2, 0, 0, QLatin1Char(','), "12", 2},
        {"virgula antes da virgula", "12,50", 2, 0, 0, QLatin1Char(','), "12,50", 3},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        QLineEdit ed;
        ed.setText(QString::fromLatin1(k.texto));
        // A selection places the caret by itself, so cursor is used only in the cases without one.
        if (k.selTam)
            ed.setSelection(k.selInicio, k.selTam);
        else
            ed.setCursorPosition(k.cursor);
        PressionaTeclaQuantidadeValor(&ed, k.tecla);
        EXPECT_EQ(ed.text(), QString::fromLatin1(k.resultado));
        EXPECT_EQ(ed.cursorPosition(), k.cursorDepois);
    }
}

TEST(teclado_touch, KeypadGoesToTheQuantityAndLimparResetsBothBoxes)
{
    Janela j;
    QList<QLineEdit *> alterados;
    j.keypad->aoAlterar = [&](QLineEdit *e) { alterados << e; };
    j.quantidade->setText(QStringLiteral("1"));
    j.preco->setText(QStringLiteral("12,50"));
    j.foco(j.ed); // neither box: the quantity takes the focus with its text selected
    // The old "1" is selected when the box takes the focus, so the 3 replaces it and the result is
    // not "13".
    clica(j.keypad->tecla(QStringLiteral("3")));
    EXPECT_EQ(j.quantidade->text(), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), j.quantidade);
    clica(j.keypad->tecla(QStringLiteral("LIMPAR")));
    EXPECT_EQ(j.quantidade->text(), QStringLiteral("1"));
    // The reset value is left selected, so the next digit replaces it.
    EXPECT_EQ(j.quantidade->selectedText(), QStringLiteral("1"));
    j.foco(j.preco);
    clica(j.keypad->tecla(QStringLiteral("LIMPAR")));
    EXPECT_EQ(j.preco->text(), QStringLiteral("0,00"));
    EXPECT_EQ(j.preco->selectedText(), QStringLiteral("0,00"));
    // One notice per change, naming the box: the digit 3, LIMPAR on the quantity and LIMPAR on the
    // price.
    EXPECT_EQ(alterados, (QList<QLineEdit *>{j.quantidade, j.quantidade, j.preco}));
    // inactive (no product listed): nothing changes
    j.keypad->ativo = [] { return false; };
    clica(j.keypad->tecla(QStringLiteral("5")));
    EXPECT_EQ(j.preco->text(), QStringLiteral("0,00"));
}

TEST(teclado_touch, NumericPadTypesIntoTheFocusedBox)
{
    Janela j;
    j.foco(j.ed);
    for (const char *r : {"1", ".", "2", "5", "9", "Delete", "0"})
        clica(j.numerico->tecla(QString::fromLatin1(r)));
    // Delete works backwards here: "1.259" loses its 9 and the 0 follows, giving "1.250".
    EXPECT_EQ(j.ed->text(), QStringLiteral("1.250"));
    bool enter = false;
    // Enter has to reach the box as a real key press, so that whatever is connected to
    // returnPressed runs.
    QObject::connect(j.ed, &QLineEdit::returnPressed, [&] { enter = true; });
    clica(j.numerico->tecla(QStringLiteral("Enter")));
    EXPECT_TRUE(enter);
}

TEST(teclado_touch, PanelGridPagesByItsStepAndBoldsTheSelected)
{
    // Seven panels are shown while a page moves on by 10, so the pages begin at positions 0, 10
    // and 20.
    GradePaineis g(nullptr, 1, 7, 10);
    QVector<GradePaineis::Painel> p;
    for (int i = 1; i <= 23; ++i)
        p << GradePaineis::Painel{i, QStringLiteral("CAT %1").arg(i), {}};
    g.setPaineis(p);
    EXPECT_EQ(g.nomesVisiveis().size(), 7);
    EXPECT_EQ(g.nomesVisiveis().first(), QStringLiteral("CAT 1"));
    g.proximaPagina();
    EXPECT_EQ(g.nomesVisiveis().first(), QStringLiteral("CAT 11"));
    g.proximaPagina();
    EXPECT_EQ(g.nomesVisiveis(), (QStringList{"CAT 21", "CAT 22", "CAT 23"}));
    g.proximaPagina(); // no page after the last
    EXPECT_EQ(g.inicio(), 20);
    int tocado = 0;
    QObject::connect(&g, &GradePaineis::tocado, [&](int id) { tocado = id; });
    g.painel(1)->click();
    // Panel 1 of the page starting at 20 is position 21, which holds id 22.
    EXPECT_EQ(tocado, 22);
    EXPECT_TRUE(g.painel(1)->font().bold());
    EXPECT_FALSE(g.painel(0)->font().bold());
    g.paginaAnterior();
    g.paginaAnterior();
    g.paginaAnterior();
    // From 20 the first two steps back give 10 and 0; the third has nowhere to go and stays at 0.
    EXPECT_EQ(g.inicio(), 0);
}

TEST(teclado_touch, PanelPicturesFromPngAndJpeg)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("a.png")), jpg = dir.filePath(QStringLiteral("b.jpg"));
    // The heights lie on both sides of the limit: at 100 the icon width is held at 64, while the
    // picture 40 high gets a width of 40.
    QImage alta(80, 100, QImage::Format_RGB32);
    alta.fill(Qt::red);
    ASSERT_TRUE(alta.save(png, "PNG"));
    QImage baixa(50, 40, QImage::Format_RGB32);
    baixa.fill(Qt::blue);
    ASSERT_TRUE(baixa.save(jpg, "JPG"));
    GradePaineis g(nullptr, 1, 3, 3);
    g.setPaineis({{1, QStringLiteral("PNG"), png}, {2, QStringLiteral("JPEG"), jpg},
                  {3, QStringLiteral("SEM"), dir.filePath(QStringLiteral("falta.png"))}});
    EXPECT_FALSE(g.painel(0)->icon().isNull());
    EXPECT_EQ(g.painel(0)->iconSize().width(), 64);
    EXPECT_FALSE(g.painel(1)->icon().isNull());
    EXPECT_EQ(g.painel(1)->iconSize().width(), 40); // as wide as its height when that is 63 or less
    // A picture file that does not exist leaves the panel without an icon and raises no error.
    EXPECT_TRUE(g.painel(2)->icon().isNull());
}
