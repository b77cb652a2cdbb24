// The common dialogs: the record lookup, the code lookup behind an edit, confirmations, progress and
// waiting windows, single-instance forms and the date and text helpers.
#include "core/Database.h"
#include "core/Funcoes_XE.h"
#include "core/Traducao.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesConfig.h"
#include "core/uPadrao.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace core;

namespace {

// Gives each test three units with codes 1 to 3 and an application folder of its own. The names
// separate the two kinds of search: "arro" starts ARROZ but appears only inside FEIJAO ARROZ, so
// the second is found by partial search alone.
class dialogs_busca : public ::testing::Test {
protected:
    void SetUp() override
    {
        apoio::limpa();
        apoio::insereUnidade(1, 1, QStringLiteral("ARROZ"), QStringLiteral("AR"));
        apoio::insereUnidade(2, 1, QStringLiteral("FEIJAO ARROZ"), QStringLiteral("FA"));
        apoio::insereUnidade(3, 1, QStringLiteral("MILHO"), QStringLiteral("MI"));
        // The lookup remembers its partial search tick in a file under the application folder. A
        // temporary folder for each test keeps a tick saved by one from changing the searches of
        // another.
        setAppDir(dir.path());
        CriaArquivoConfig(arquivo());
    }
    // The temporary folder is deleted along with the fixture, so the application folder must not
    // go on pointing at it.
    void TearDown() override { setAppDir({}); }
    QString arquivo() const { return dir.path() + QStringLiteral("/CONF/CONFIGURACAO.XML"); }
    // Builds the lookup without showing it, so a test can set the text first. Searches start on
    // the description, and confirming returns the uni_001 of the selected row. With aoDigitar,
    // each change of the text searches.
    std::unique_ptr<TfrmBuscaRegistro> busca(const QString &filtro = QStringLiteral("emp_001 = 1"), bool aoDigitar = false)
    {
        return std::make_unique<TfrmBuscaRegistro>(
            nullptr, QStringLiteral("select uni_001, uni_002, uni_003 from unidades"), QVector<int>{0, 1},
            QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}, 1, 0, filtro, 0, 0, false, QString(),
            aoDigitar);
    }
    // Reads the descriptions from the query result, not from the grid, in row order; comparing the
    // list therefore checks the order too.
    QStringList nomes(TfrmBuscaRegistro &f)
    {
        QStringList out;
        for (int r = 0; r < f.qrBusca->rowCount(); ++r)
            out << f.qrBusca->result().field(r, 1).asString();
        return out;
    }
    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(dialogs_busca, PrefilledSearchRunsAtOnceAndPartialSearchIsRemembered)
{
    auto f = busca();
    EXPECT_FALSE(f->ckTermoParcialBusca->isChecked());
    // The text is set before show, and showing the dialog runs the search without a key or a
    // click.
    f->edBusca->setText(QStringLiteral("arro"));
    f->show();
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("ARROZ")}); // the start of the value only
    f->ckTermoParcialBusca->setChecked(true);
    f->btPesquisar->click();
    EXPECT_EQ(nomes(*f), (QStringList{QStringLiteral("ARROZ"), QStringLiteral("FEIJAO ARROZ")}));
    // Row 1 is the second one, FEIJAO ARROZ, whose code 2 is expected below.
    f->cxGrid1->selectRow(1);
    f->btConfirma->click();
    // Tag tells the caller how the dialog ended: 1 when a row was confirmed, 0 otherwise.
    EXPECT_EQ(f->Tag, 1);
    EXPECT_EQ(f->valor_retorno.toInt(), 2);
    // The last argument is the value for a missing entry. As it is false, a true here must have
    // been saved in the file.
    EXPECT_TRUE(LerBooleanConfig(QStringLiteral("PRE_CKTERMOPARCIALBUSCA"), arquivo(), false));

    auto g = busca(); // the next lookup on this terminal starts with partial search
    EXPECT_TRUE(g->ckTermoParcialBusca->isChecked());
}

TEST_F(dialogs_busca, NoRowsCannotBeConfirmed)
{
    auto f = busca(QStringLiteral("emp_001 = 99"));
    f->show();
    EXPECT_FALSE(f->btConfirma->isEnabled());
    f->cxGrid1->setFocus();
    // Enter on the grid is another way to confirm besides the button, so disabling the button is
    // not enough. The dialog must stay open with Tag at 0.
    QTest::keyClick(f->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(f->Tag, 0);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(dialogs_busca, KeysSearchConfirmAndCancel)
{
    auto f = busca();
    f->show();
    // Index 0 is the code column, where the text is read as a number.
    f->cbCampoFiltro->setCurrentIndex(0);
    f->edBusca->setText(QStringLiteral("3"));
    QTest::keyClick(f->edBusca, Qt::Key_Return);
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("MILHO")});
    f->edBusca->setText(QStringLiteral("x3"));
    f->btPesquisar->click(); // not a number: nothing changes
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("MILHO")});
    // F2 empties the search text but leaves the list alone: Enter on the grid below still returns
    // code 3.
    QTest::keyClick(f->edBusca, Qt::Key_F2);
    EXPECT_TRUE(f->edBusca->text().isEmpty());
    f->cxGrid1->setFocus();
    QTest::keyClick(f->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(f->Tag, 1);
    EXPECT_EQ(f->valor_retorno.toInt(), 3);

    auto g = busca();
    g->show();
    // Escape closes the dialog with Tag still at 0, which the caller reads as no choice made.
    QTest::keyClick(g->edBusca, Qt::Key_Escape);
    EXPECT_EQ(g->Tag, 0);
    EXPECT_FALSE(g->isVisible());
}

TEST_F(dialogs_busca, SearchAsTypedListsNothingFirstThenEachChange)
{
    auto f = busca(QStringLiteral("emp_001 = 1"), true);
    EXPECT_EQ(f->qrBusca->rowCount(), 0); // nothing read before a key is typed
    EXPECT_FALSE(f->btConfirma->isEnabled());
    f->show();
    f->edBusca->setFocus();
    QTest::keyClicks(f->edBusca, QStringLiteral("f"));
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("FEIJAO ARROZ")});
    QTest::keyClick(f->edBusca, Qt::Key_Backspace);
    EXPECT_EQ(f->qrBusca->rowCount(), 0); // an emptied text lists nothing again
    // The search is still by the start of the value, so "ar" leaves out FEIJAO ARROZ.
    QTest::keyClicks(f->edBusca, QStringLiteral("ar"));
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("ARROZ")});
    f->ckTermoParcialBusca->setChecked(true);
    // The text is now "arr", and with partial search on it is also found inside FEIJAO ARROZ.
    QTest::keyClicks(f->edBusca, QStringLiteral("r"));
    EXPECT_EQ(nomes(*f), (QStringList{QStringLiteral("ARROZ"), QStringLiteral("FEIJAO ARROZ")}));
    // Another column searches the same text again; a text it does not read keeps the list.
    f->cbCampoFiltro->setCurrentIndex(0);
    EXPECT_EQ(nomes(*f), (QStringList{QStringLiteral("ARROZ"), QStringLiteral("FEIJAO ARROZ")}));
    // Without this the digit would be added to "arr", which the code column cannot read as a
    // number.
    f->edBusca->clear();
    QTest::keyClicks(f->edBusca, QStringLiteral("3"));
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("MILHO")});
    f->cxGrid1->setFocus();
    QTest::keyClick(f->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(f->Tag, 1);
    EXPECT_EQ(f->valor_retorno.toInt(), 3);

    // A text put there before it is shown is searched at once, even when the dialog is answered unseen.
    auto g = busca(QStringLiteral("emp_001 = 1"), true);
    // "mi" finds MILHO alone with either kind of search, so the partial tick set on the first
    // dialog makes no difference here.
    g->edBusca->setText(QStringLiteral("mi"));
    EXPECT_EQ(nomes(*g), QStringList{QStringLiteral("MILHO")});
}

// Opened with text already typed, the lookup lists its rows with the first selected and one Enter in the search edit
// confirms it (the arrows pick another); a text changed since the list was made is searched first.
TEST_F(dialogs_busca, OpenedWithTypedTextOneEnterConfirmsTheFirstRow)
{
    // A second name that starts with "arr" gives the arrows a row to move to.
    apoio::insereUnidade(4, 1, QStringLiteral("ARROZ INTEGRAL"), QStringLiteral("AI"));
    struct Caso {
        bool aoDigitar;
        int setas; // Down presses before Enter
        int escolhido;
    };
    // With two rows listed, one Down reaches code 4. Three presses must also end there and not run
    // off the end of the list.
    for (const Caso &c : {Caso{false, 0, 1}, Caso{true, 0, 1}, Caso{true, 1, 4}, Caso{false, 3, 4}}) {
        SCOPED_TRACE(::testing::Message() << "as typed " << c.aoDigitar << ", down " << c.setas);
        auto f = busca(QStringLiteral("emp_001 = 1"), c.aoDigitar);
        f->edBusca->setText(QStringLiteral("arr"));
        f->show();
        ASSERT_EQ(nomes(*f), (QStringList{QStringLiteral("ARROZ"), QStringLiteral("ARROZ INTEGRAL")}));
        const QModelIndexList selecionadas = f->cxGrid1->selectionModel()->selectedRows();
        // Checked with ASSERT because the next line indexes the list.
        ASSERT_EQ(selecionadas.size(), 1);
        EXPECT_EQ(selecionadas[0].row(), 0);
        // The arrows go to the search edit, not to the grid, and still move the grid's selection.
        // The user can pick a row and confirm it without leaving the edit.
        for (int i = 0; i < c.setas; ++i)
            QTest::keyClick(f->edBusca, Qt::Key_Down);
        QTest::keyClick(f->edBusca, Qt::Key_Return);
        EXPECT_EQ(f->Tag, 1);
        EXPECT_EQ(f->valor_retorno.toInt(), c.escolhido);
    }
    auto g = busca();
    g->edBusca->setText(QStringLiteral("arr"));
    g->show();
    // This lookup does not search as typed, so the list still shows the rows for "arr". Confirming
    // at this point would return ARROZ for a text that says "mi"; Enter therefore searches first
    // and leaves Tag at 0.
    g->edBusca->setText(QStringLiteral("mi"));
    QTest::keyClick(g->edBusca, Qt::Key_Return); // searches the new text
    EXPECT_EQ(g->Tag, 0);
    EXPECT_EQ(nomes(*g), QStringList{QStringLiteral("MILHO")});
    // The focus has moved to the grid, so the user's second Enter falls on the new rows and
    // confirms the first.
    ASSERT_EQ(g->focusWidget(), g->cxGrid1); // then Enter on its rows
    QTest::keyClick(g->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(g->Tag, 1);
    EXPECT_EQ(g->valor_retorno.toInt(), 3);
}

// Ticking or unticking "Busca por termo parcial" searches the text again at once.
TEST_F(dialogs_busca, TickingPartialSearchSearchesAgainAtOnce)
{
    for (bool aoDigitar : {false, true}) {
        SCOPED_TRACE(aoDigitar);
        auto f = busca(QStringLiteral("emp_001 = 1"), aoDigitar);
        f->show();
        f->edBusca->setText(QStringLiteral("arroz"));
        // Once the dialog is shown, setting the text searches only in the as-typed mode; the other
        // needs Enter to get its first list.
        if (!aoDigitar)
            QTest::keyClick(f->edBusca, Qt::Key_Return);
        ASSERT_EQ(nomes(*f), QStringList{QStringLiteral("ARROZ")});
        f->ckTermoParcialBusca->setChecked(true);
        EXPECT_EQ(nomes(*f), (QStringList{QStringLiteral("ARROZ"), QStringLiteral("FEIJAO ARROZ")}));
        // Ending with the box unticked also lets the second pass open with the search by the start
        // of the value, since both passes share the configuration folder.
        f->ckTermoParcialBusca->setChecked(false);
        EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("ARROZ")});
    }
}

TEST_F(dialogs_busca, LookupBehindAnEdit)
{
    QLineEdit ed;
    QLabel lb;
    // Starts at a value that no lookup below produces, so a code that was never written would
    // show.
    int codigo = -1;
    // The %d takes the code read from the edit.
    const QString sql = QStringLiteral("select uni_002 from unidades where emp_001 = 1 and uni_001 = %d");
    // Spaces around the number are ignored.
    ed.setText(QStringLiteral(" 3 "));
    LookupBuscaExit(codigo, &ed, &lb, sql, QStringLiteral("Unidade"), true);
    EXPECT_EQ(codigo, 3);
    EXPECT_EQ(lb.text(), QStringLiteral("MILHO"));

    ed.setText(QStringLiteral("abc")); // letters look up code 0
    // No unit has code 0, so the lookup fails: edit and label are emptied and the message is built
    // from the name passed in, here "Unidade".
    LookupBuscaExit(codigo, &ed, &lb, sql, QStringLiteral("Unidade"), true);
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(ed.text().isEmpty());
    EXPECT_TRUE(lb.text().isEmpty());
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Unidade não encontrada(o)!")});

    // An old text in the label makes it visible that the blank edit clears it.
    lb.setText(QStringLiteral("velho"));
    ed.setText(QStringLiteral("  "));
    LookupBuscaExit(codigo, &ed, &lb, sql, QStringLiteral("Unidade"), true);
    EXPECT_TRUE(lb.text().isEmpty());
    // Still the one message from the failed lookup: a blank edit is not treated as a code that was
    // not found.
    EXPECT_EQ(dialogos.count(), 1);
}

TEST(dialogs_funcoes, ConfirmaDefaultAndAnswer)
{
    testsupport::ScriptedDialogs d;
    // With no answer queued, the scripted dialogs reply with the default button, so the result
    // shows which button that is: true makes it No, false makes it Yes.
    EXPECT_FALSE(Confirma(QStringLiteral("Excluir?"), QStringLiteral("Atenção"), true)); // default No
    EXPECT_TRUE(Confirma(QStringLiteral("Excluir?"), QStringLiteral("Atenção"), false));
    // A queued answer replaces the default for the next dialog.
    d.answer(MsgResult::No);
    EXPECT_FALSE(Funcoes_XE::Confirma(QStringLiteral("Sair?"), QStringLiteral("Atenção"), false, false));
    // Guards the indexing of shown() below.
    ASSERT_EQ(d.count(), 3);
    EXPECT_EQ(d.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(d.shown()[0].buttons, MsgButtons::YesNo);
}

TEST(dialogs_funcoes, DatesAndText)
{
    // February of a leap year, so that LastDay has to arrive at the 29th.
    const QDateTime t(QDate(2024, 2, 10), QTime(15, 30, 12));
    // Mode 1 gives the start of the day and mode 2 its end, at 23:59:59.998. Mode 3 replaces the
    // day with 30/12/1899.
    EXPECT_EQ(AjustaData(1, t), QDateTime(QDate(2024, 2, 10), QTime(0, 0)));
    EXPECT_EQ(AjustaData(2, t), QDateTime(QDate(2024, 2, 10), QTime(23, 59, 59, 998)));
    EXPECT_EQ(AjustaData(3, t).date(), QDate(1899, 12, 30));
    EXPECT_EQ(LastDay(t), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 998)));
    EXPECT_EQ(RetiraPontos(QStringLiteral("2.70.0.0")), QStringLiteral("27000"));
    // More than dots is removed: brackets, spaces, hyphen, slash and question mark go too, while
    // letters and digits stay.
    EXPECT_EQ(RetiraPontos(QStringLiteral("(11) 9876-5432 / ok?")), QStringLiteral("1198765432ok"));
    // The result is a variant, which is why the two choices may differ in type, here a number and
    // a text.
    EXPECT_EQ(IIF(false, 1, QStringLiteral("b")).toString(), QStringLiteral("b"));
}

TEST(dialogs_funcoes, ProgressAndWaitingWindowsAreReported)
{
    testsupport::ScriptedDialogs d;
    QWidget *p = MostraProcessa(QStringLiteral("Conectando ao Banco de dados"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Conectando ao Banco de dados"));
    // Takes the pointer by reference and sets it to null, so the caller is not left with the
    // address of a closed window.
    FechaProcessa(p);
    EXPECT_EQ(p, nullptr);
    Mensagem(QStringLiteral("Gerando arquivo"));
    RetiraMensagem();
    // Closing a window is reported as an empty text, hence an empty entry after each title.
    // Mensagem adds the three dots itself.
    EXPECT_EQ(d.texts(), (QStringList{QStringLiteral("Conectando ao Banco de dados"), QString(),
                                      QStringLiteral("Gerando arquivo..."), QString()}));
}

namespace {
// Keeps its constructor argument in a property, which later shows which call created the form.
// Because Q_OBJECT is used in a source file, the generated .moc has to be included further down,
// after these classes.
class FormUnico : public QWidget {
    Q_OBJECT
public:
    explicit FormUnico(int x) { setProperty("valor", x); }
};
// Fails while being constructed, so there is never a form for the pointer to hold.
class FormQueFalha : public QWidget {
    Q_OBJECT
public:
    FormQueFalha() { throw DbError(QStringLiteral("sem tabela")); }
};
} // namespace

TEST(dialogs_funcoes, ChamaFormKeepsOneInstance)
{
    testsupport::ScriptedDialogs d;
    // A QPointer turns null when its form is destroyed, so it does not keep a dangling address
    // after the delete below.
    QPointer<FormUnico> var;
    FormUnico *a = Chama_Form(var, QStringLiteral("frmUnico"), 1);
    // The second call returns the existing form and ignores its argument: the property still holds
    // 1, not 2.
    FormUnico *b = Chama_Form(var, QStringLiteral("frmUnico"), 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(var.data(), a);
    EXPECT_EQ(b->property("valor").toInt(), 1);
    delete a;

    QPointer<FormQueFalha> falha;
    bool seguiu = false;
    // The constructor's error must also stop the code after Chama_Form, so seguiu stays false. The
    // user sees one message. Its ERROR prefix comes from Chama_Form, since guarded shows the text
    // of a plain DbError as it is.
    guarded([&] {
        Chama_Form(falha, QStringLiteral("frmFalha"));
        seguiu = true;
    });
    EXPECT_FALSE(seguiu);
    EXPECT_EQ(d.texts(), QStringList{QStringLiteral("ERROR: DbError - sem tabela")});
}

TEST(dialogs_funcoes, ButtonsArePortuguese)
{
    testsupport::ScriptedDialogs dialogos;
    pergunta(QStringLiteral("Confirma a exclusão?"));
    informacao(QStringLiteral("Pronto."));
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].buttonLabels, (QStringList{QStringLiteral("Sim"), QStringLiteral("Não")}));
    EXPECT_EQ(dialogos.shown()[1].buttonLabels, QStringList{QStringLiteral("OK")});
    // The labels can also be asked for without showing a dialog.
    EXPECT_EQ(rotulosBotoes(MsgButtons::OkCancel), (QStringList{QStringLiteral("OK"), QStringLiteral("Cancelar")}));
}

// A database error reaches the user as the program's sentence; the server's English text goes under
// "Detalhes". The program's own Portuguese errors are shown as they are.
TEST(dialogs_funcoes, DatabaseErrorsAreToldInPortugueseWithTheTechnicalTextAsDetail)
{
    struct Caso {
        DbError erro;
        QString texto;
        bool detalhe;
    };
    // The SQLSTATE picks the sentence: 23505 is a duplicate key, 23503 a foreign key, and 42P01
    // gets the general one. P0001 is what PostgreSQL reports for an exception raised in server
    // code, so its text is already the program's and passes unchanged, as does an error with no
    // state.
    const QList<Caso> casos = {
        {DbError(QStringLiteral("duplicate key value violates unique constraint \"pk\""), QStringLiteral("23505")),
         QStringLiteral("Já existe um registro com estes dados."), true},
        {DbError(QStringLiteral("update or delete on table violates foreign key"), QStringLiteral("23503")),
         QStringLiteral("O registro está ligado a outros registros e não pode ser alterado ou excluído."), true},
        {DbError(QStringLiteral("relation \"x\" does not exist"), QStringLiteral("42P01")),
         QStringLiteral("Não foi possível concluir a operação no banco de dados."), true},
        {DbError(QStringLiteral("Caixa fechado."), QStringLiteral("P0001")), QStringLiteral("Caixa fechado."), false},
        {DbError(QStringLiteral("Setor não cadastrado.")), QStringLiteral("Setor não cadastrado."), false},
    };
    for (const Caso &caso : casos) {
        // A fresh recorder for each case, so that the count of one refers to this error alone.
        testsupport::ScriptedDialogs dialogos;
        guarded([&] { throw caso.erro; });
        ASSERT_EQ(dialogos.count(), 1) << caso.erro.message().toStdString();
        EXPECT_EQ(dialogos.shown()[0].text, caso.texto);
        // Compares in both directions: the server's text must be in the details for the first
        // three cases and must be absent for the last two.
        EXPECT_EQ(dialogos.shown()[0].details.contains(caso.erro.message()), caso.detalhe);
        if (caso.detalhe) {
            EXPECT_TRUE(dialogos.shown()[0].details.contains(caso.erro.sqlState()));
        }
    }
}

// The program's own box: the sentence on its face, the server's English text under a "Detalhes" button, hidden
// until pressed (the connection-lost box keeps libpq's text there). The box is read through its properties.
TEST(dialogs_funcoes, TheTechnicalTextWaitsUnderDetalhes)
{
    const QString libpq = QStringLiteral("server closed the connection unexpectedly\n"
                                         "This probably means the server terminated abnormally");
    // The findings are copied out because the box is gone once guarded returns. visivelAntes
    // starts as true and botao as false, so both checks fail if the box was never read.
    QString face, informativo, oculto, depois;
    bool botao = false, visivelAntes = true;
    // Runs from a timer inside the box's own event loop, while guarded is blocked below. It tries
    // again every 10 ms until the box is visible. Being a named std::function lets it schedule
    // itself.
    std::function<void()> olha = [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(10, olha);
            return;
        }
        QCoreApplication::processEvents(); // what the box does once shown
        face = box->property("text").toString();
        informativo = box->property("informativeText").toString();
        oculto = box->property("detailedText").toString();
        auto *texto = box->findChild<QTextEdit *>();
        // Read before the click, to show that the detail text starts out hidden.
        visivelAntes = texto && texto->isVisible();
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            if (b->text() == QLatin1String("Detalhes")) {
                botao = true;
                b->click();
                QCoreApplication::processEvents();
                // The same button now offers the opposite action, so its label is read again after
                // the click.
                depois = b->text();
            }
        // Closes the box; until then guarded does not return and the test cannot go on.
        box->accept();
    };
    // Has to be set before the error is thrown, because the modal box holds this thread until it
    // is closed.
    QTimer::singleShot(20, olha);
    // The third argument carries libpq's own text, which must appear only as the detail.
    guarded([&] { throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida."), QStringLiteral("08006"), libpq); });
    EXPECT_EQ(face, kTextoConexaoPerdida);
    EXPECT_TRUE(informativo.isEmpty()) << informativo.toStdString(); // no English on the face of the box
    EXPECT_EQ(oculto, libpq);
    EXPECT_FALSE(visivelAntes);
    EXPECT_TRUE(botao);
    EXPECT_EQ(depois, QStringLiteral("Ocultar detalhes"));
}

// Qt's own buttons (the standard ones of its dialogs) speak Portuguese once the translations are installed.
TEST(dialogs_funcoes, QtTextsArePortuguese)
{
    QTemporaryDir vazia;
    // A folder without translations is reported as false and changes no text. This has to come
    // before the real installation, after which "Cancel" would already be translated.
    EXPECT_FALSE(instalaTraducoes(*QCoreApplication::instance(), vazia.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    ASSERT_TRUE(instalaTraducoes(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // Installing also makes Brazilian Portuguese the default locale.
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    // The default locale belongs to the whole process, so it is set back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

#include "dialogs_test.moc"

// A signal handler connected with conecta runs under the guard: its error is shown, not thrown into Qt.
TEST(dialogs_funcoes, SignalHandlersRunUnderTheGuard)
{
    testsupport::ScriptedDialogs d;
    QLineEdit ed;
    QString recebido;
    // Two handlers on one signal: this one takes the signal's argument, the other takes none, and
    // conecta accepts both.
    conecta(&ed, &QLineEdit::textChanged, &ed, [&](const QString &t) {
        recebido = t;
        throw std::runtime_error("falhou ao tratar");
    });
    int semArgumentos = 0;
    conecta(&ed, &QLineEdit::textChanged, &ed, [&] {
        ++semArgumentos;
        throw Abort();
    });
    // Both handlers run inside this call, in the order they were connected. An exception escaping
    // the first would keep the second from running, so the count of 1 below shows that the error
    // was held back.
    ed.setText(QStringLiteral("abc"));
    EXPECT_EQ(recebido, QStringLiteral("abc"));
    EXPECT_EQ(semArgumentos, 1);
    ASSERT_EQ(d.count(), 1); // the Abort ends its handler silently
    EXPECT_EQ(d.shown()[0].text, QStringLiteral("falhou ao tratar"));
    EXPECT_EQ(d.shown()[0].icon, MsgIcon::Error);
}

// Work on a worker thread: any exception becomes the returned text; normal work returns nothing.
TEST(dialogs_funcoes, WorkerThreadsNeverLetAnExceptionOut)
{
    struct Caso {
        std::function<void()> trabalho;
        QString esperado;
    };
    // An Abort has no text of its own to give, so it gets a fixed sentence, and so does a thrown
    // value that is not an exception class, such as 42.
    const QList<Caso> casos = {
        {[] {}, QString()},
        {[] { throw std::runtime_error("sem rede"); }, QStringLiteral("sem rede")},
        {[] { throw DbError(QStringLiteral("tabela ausente")); }, QStringLiteral("tabela ausente")},
        {[] { throw Abort(); }, QStringLiteral("Operação cancelada.")},
        {[] { throw 42; }, QStringLiteral("Erro desconhecido.")},
    };
    for (const Caso &c : casos) {
        // Starts with a text that no case expects. The empty result of the first case then proves
        // that guardedWorker returned it.
        QString texto = QStringLiteral("não rodou");
        // An exception leaving a std::thread's function ends the whole program through
        // std::terminate, so the guard has to be the outermost call on the thread.
        std::thread t([&] { texto = guardedWorker(c.trabalho); });
        // Joining first makes it valid to read the text that the worker wrote.
        t.join();
        EXPECT_EQ(texto, c.esperado);
    }
}
