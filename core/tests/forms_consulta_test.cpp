// The single-table list on a real table: fixed filter, captions, numeric and text searches with bound,
// escaped search texts, and its keys.
#include "core/uModeloConsulta.h"
#include "core/BuscaSql.h"
#include "core/uFuncoesConfig.h"
#include <QApplication>
#include <QTemporaryDir>
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Four units belong to company 1 and one to company 2, which the fixed filter must hide. The names
// are chosen for the searches: "50%" read as a pattern would also match "CAIXA 500", and "D'AGUA"
// holds a quote.
class forms_consulta : public ::testing::Test {
protected:
    void SetUp() override
    {
        apoio::limpa();
        apoio::insereEmpresa(2, QStringLiteral("OUTRA"));
        apoio::insereUnidade(1, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
        apoio::insereUnidade(2, 1, QStringLiteral("CAIXA 50%"), QStringLiteral("CX"));
        apoio::insereUnidade(3, 1, QStringLiteral("CAIXA 500"), QStringLiteral("C5"));
        apoio::insereUnidade(4, 1, QStringLiteral("D'AGUA"), QStringLiteral("DA"));
        apoio::insereUnidade(5, 2, QStringLiteral("QUILO OUTRA"), QStringLiteral("KG"));
    }
    // Builds the list over three columns, of which the first two can be searched, and starts with
    // the search on "Unidade". It is shown at once because the tests look at focus and column
    // widths.
    std::unique_ptr<TfrmModeloConsultaTabelaUnica> lista()
    {
        auto f = std::make_unique<TfrmModeloConsultaTabelaUnica>(
            nullptr, QStringLiteral(" select uni_001,uni_002,uni_003 from unidades "), QVector<int>{0, 1, 2},
            QVector<int>{0, 1}, QStringList{QStringLiteral("Código"), QStringLiteral("Unidade"), QStringLiteral("Sigla")},
            1, QStringLiteral(" emp_001=1"));
        f->show();
        return f;
    }
    // Reads the second column of every row, the name. Sorting makes the result independent of the
    // order of the database, so expected lists have to be written sorted: "CAIXA 50%" comes before
    // "CAIXA 500".
    QStringList nomes(TfrmModeloConsulta &f)
    {
        QStringList out;
        for (int r = 0; r < f.qrConsulta->rowCount(); ++r)
            out << f.qrConsulta->result().field(r, 1).asString();
        out.sort();
        return out;
    }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(forms_consulta, OpensWithFixedFilterCaptionsAndSearchChoices)
{
    auto f = lista();
    // Four of the five rows: the unit of company 2 is filtered out.
    EXPECT_EQ(f->qrConsulta->rowCount(), 4);
    EXPECT_EQ(f->qrConsulta->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Unidade"));
    ASSERT_EQ(f->cbCampoFiltro->count(), 2); // only the searchable fields
    EXPECT_EQ(f->cbCampoFiltro->itemText(0), QStringLiteral("Código"));
    EXPECT_EQ(f->cbCampoFiltro->currentText(), QStringLiteral("Unidade"));
    EXPECT_EQ(f->focusWidget(), f->edBusca);
}

TEST_F(forms_consulta, SearchesNumericAndTextColumnsWithBoundEscapedText)
{
    auto f = lista();
    // The first member is the position in the field box: 0 searches the code, 1 the name.
    struct Caso {
        int campo;
        QString texto;
        QStringList esperado;
    };
    // Text is found anywhere in the name and in either case, so "caixa" gives both boxes. If _
    // were a wildcard, "A_U" would match the "AGU" in "D'AGUA"; the empty result shows that it is
    // not.
    const QList<Caso> casos{
        {0, QStringLiteral("3"), {QStringLiteral("CAIXA 500")}},
        {1, QStringLiteral("caixa"), {QStringLiteral("CAIXA 50%"), QStringLiteral("CAIXA 500")}},
        {1, QStringLiteral("50%"), {QStringLiteral("CAIXA 50%")}},          // % is a character, not a wildcard
        {1, QStringLiteral("d'ag"), {QStringLiteral("D'AGUA")}},             // a quote is just text
        {1, QStringLiteral("A_U"), {}},                                     // _ is a character too
        {1, QStringLiteral("QUILO"), {QStringLiteral("QUILO")}},             // the fixed filter stays
        {1, QStringLiteral("'; drop table unidades; --"), {}},
    };
    // One form serves all cases, so each search must replace the one before and not narrow it.
    for (const Caso &c : casos) {
        f->cbCampoFiltro->setCurrentIndex(c.campo);
        f->edBusca->setText(c.texto);
        f->btPesquisar->click();
        EXPECT_EQ(nomes(*f), c.esperado) << qPrintable(c.texto);
    }
    // All five rows of both companies remain, so the text with the drop command was only searched
    // for.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from unidades")).toInt(), 5);
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(forms_consulta, LettersInANumericSearchDoNothing)
{
    auto f = lista();
    f->cbCampoFiltro->setCurrentIndex(0);
    // Brings the list down to one row first: a new read, with or without the filter, would then
    // show as a different count.
    f->edBusca->setText(QStringLiteral("2"));
    f->btPesquisar->click();
    ASSERT_EQ(f->qrConsulta->rowCount(), 1);
    f->edBusca->setText(QStringLiteral("abc"));
    f->btPesquisar->click();
    EXPECT_EQ(f->qrConsulta->rowCount(), 1); // the list was not read again
    EXPECT_EQ(f->focusWidget(), f->edBusca);
    // The refused text is left selected, so the next key typed replaces it.
    EXPECT_EQ(f->edBusca->selectedText(), QStringLiteral("abc"));
}

TEST_F(forms_consulta, EnterSearchesOpensAndBackspaceReturns)
{
    auto f = lista();
    int abertos = 0;
    // Counts presses of the open button, since Enter in the grid is expected to go through it.
    QObject::connect(f->btAbrirRegistro, &QPushButton::clicked, [&] { ++abertos; });
    f->edBusca->setFocus();
    f->edBusca->setText(QStringLiteral("quilo"));
    QTest::keyClick(f->edBusca, Qt::Key_Return);
    EXPECT_EQ(f->qrConsulta->rowCount(), 1);
    EXPECT_EQ(f->focusWidget(), f->cxGrid1); // rows came back
    EXPECT_TRUE(f->IsGridFocused());
    QTest::keyClick(f->cxGrid1, Qt::Key_Return);
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(f->valorAtual(QStringLiteral("uni_001")).toInt(), 1);
    QTest::keyClick(f->cxGrid1, Qt::Key_Backspace);
    EXPECT_EQ(f->focusWidget(), f->edBusca);
    // The cursor is placed at the end, so that typing continues the search text.
    EXPECT_EQ(f->edBusca->cursorPosition(), f->edBusca->text().size());

    // With no rows to move to, the focus stays in the search box.
    f->edBusca->setText(QStringLiteral("nada assim"));
    QTest::keyClick(f->edBusca, Qt::Key_Return);
    EXPECT_EQ(f->qrConsulta->rowCount(), 0);
    EXPECT_EQ(f->focusWidget(), f->edBusca);
}

TEST_F(forms_consulta, UpperCaseSettingTurnsTypedSearchToUpperCase)
{
    QTemporaryDir dir;
    // The order matters: the folder decides where the settings file lies, the file is created
    // before the value is written, and the form is opened only after that.
    setAppDir(dir.path());
    CriaArquivoConfig(arquivoConfigTerminal());
    GravaBooelanConfig(QStringLiteral("ckTextoMaiusculas"), true, arquivoConfigTerminal());
    {
        auto f = lista();
        // Typed key by key, because the setting is about what the user types.
        QTest::keyClicks(f->edBusca, QStringLiteral("qui"));
        EXPECT_EQ(f->edBusca->text(), QStringLiteral("QUI"));
    }
    // Done after the block, when the form that used the folder is already gone.
    setAppDir({});
}

// The columns fill the grid as the window changes; texts stay on one line.
TEST_F(forms_consulta, ColumnsFollowTheWindowWidth)
{
    auto f = lista();
    for (const int largura : {630, 900}) {
        f->resize(largura, 420);
        // Lets the resize reach the grid, so that the widths measured are the new ones.
        QApplication::processEvents();
        int soma = 0;
        for (int c : {0, 1, 2})
            soma += f->cxGrid1->columnWidth(c);
        // The viewport is the room really left for columns, without frame or scroll bar. Two
        // pixels either way are allowed in the sum.
        const int area = f->cxGrid1->viewport()->width();
        EXPECT_GE(soma, area - 2) << largura;
        EXPECT_LE(soma, area + 2) << largura;
        // The description takes the room, the code and the abbreviation keep theirs.
        EXPECT_GT(f->cxGrid1->columnWidth(1), f->cxGrid1->columnWidth(0));
        EXPECT_GT(f->cxGrid1->columnWidth(1), f->cxGrid1->columnWidth(2));
    }
    EXPECT_FALSE(f->cxGrid1->wordWrap());
}

// The widest column takes the room left; an empty list never gives it to its first column, the code (only the
// captions to go by: "Código" would take the whole width).
TEST_F(forms_consulta, AnEmptyListDoesNotStretchItsCodeColumn)
{
    auto f = lista();
    // With rows present the texts decide, and the name column stretches.
    EXPECT_EQ(f->cxGrid1->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch); // "Unidade", the widest texts
    // No rows, and the code's caption the widest of the captions.
    TfrmModeloConsultaTabelaUnica vazia(nullptr, QStringLiteral(" select uni_001,uni_002,uni_003 from unidades "),
                                        QVector<int>{0, 1, 2}, QVector<int>{0, 1},
                                        QStringList{QStringLiteral("Código da unidade"), QStringLiteral("Nome"), QStringLiteral("UF")},
                                        1, QStringLiteral(" emp_001=99"));
    // No unit belongs to company 99, so the filter leaves the list empty.
    vazia.show();
    ASSERT_EQ(vazia.qrConsulta->rowCount(), 0);
    QHeaderView *h = vazia.cxGrid1->horizontalHeader();
    EXPECT_NE(h->sectionResizeMode(0), QHeaderView::Stretch);
    // Less than half of the room: the code keeps a modest width although its caption is the
    // longest.
    EXPECT_LT(h->sectionSize(0), vazia.cxGrid1->viewport()->width() / 2);
}
