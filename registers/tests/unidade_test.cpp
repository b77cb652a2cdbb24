// The units register: list, new, save, cancel, required-field refusal, delete or inactivate.
#include "testsupport/forms_apoio.h"
#include "registers/uUnidade.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using registers::TfrmConsUnidade;
using registers::TfrmDetalheUnidade;

namespace {

// Each test gets a fresh fixture object, so the dialog record starts empty and the row added in
// SetUp is the one the counts and codes below rely on: one unit stored, code 1 taken, code 2 next.
class unidade : public ::testing::Test {
protected:
    void SetUp() override
    {
        apoio::limpa();
        apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
        // The two numbers are the unit code and the company; together they form the key that the
        // delete test's foreign key refers to.
        apoio::insereUnidade(1, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
    }
    // As a fixture member it exists before a test opens its first form and is destroyed only after
    // the forms local to the test body.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(unidade, NewUnitIsSavedWithTheNextCodeAndAudit)
{
    // Code 0 opens the form on a new record that is already being inserted, so Save is on, New is
    // off and the next code shows before anything is stored.
    TfrmDetalheUnidade f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.focusWidget(), f.edUnidade);
    EXPECT_TRUE(f.btSalvar->isEnabled());
    EXPECT_FALSE(f.btNovo->isEnabled());
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("2"));
    f.edUnidade->setText(QStringLiteral("LITRO"));
    f.edSigla->setText(QStringLiteral("LT"));
    f.edSigla->setFocus();
    QTest::keyClick(f.edSigla, Qt::Key_Return); // Enter in "Sigla" goes to "Salvar"
    EXPECT_EQ(f.focusWidget(), f.btSalvar);
    f.btSalvar->click();
    // A successful save shows no dialog, so a refusal would already fail here and not only in the
    // query below.
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // The status 4 comes without touching the status combo, and 10 is the session user set in
    // SetUp. The audit date changes with each run, so only its presence is checked.
    const Result r = apoio::db().exec(
        QStringLiteral("select uni_002, uni_003, sit_001, usu_001_1, dat_001_1 is not null from unidades "
                       "where uni_001 = 2 and emp_001 = 1"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("LITRO"));
    EXPECT_EQ(r.field(0, 2).asInt(), 4);
    EXPECT_EQ(r.field(0, 3).asInt(), 10);
    EXPECT_TRUE(r.field(0, 4).asBool());
    EXPECT_FALSE(f.btSalvar->isEnabled()); // browsing the saved row
    EXPECT_TRUE(f.btEditar->isEnabled());
    EXPECT_FALSE(f.edUnidade->isEnabled());
}

// A pasted text longer than the column is cut at its width; the blank left at the end is not stored.
TEST_F(unidade, TextCutAtTheColumnWidthIsStoredWithoutTrailingBlanks)
{
    TfrmDetalheUnidade f(nullptr, 0);
    f.show();
    f.edUnidade->setFocus();
    // The text has 21 characters. The first 15 end with the blank after PAPEL, so the cut itself
    // leaves a trailing blank, and the stored value has to come back with 14.
    QApplication::clipboard()->setText(QStringLiteral("CAIXA DE PAPEL COM 12"));
    f.edUnidade->paste();
    EXPECT_EQ(f.edUnidade->text(), QStringLiteral("CAIXA DE PAPEL ")); // the edit's 15 characters
    f.edSigla->setText(QStringLiteral("CX "));                            // full width, also cut
    f.edSigla->setFocus();
    QTest::keyClick(f.edSigla, Qt::Key_Return);
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // Leaving out code 1 skips the fixture's row, so the single row expected is the one just
    // saved, whatever code it received.
    const Result r = apoio::db().exec(QStringLiteral("select uni_002, uni_003 from unidades where uni_001 <> 1"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("CAIXA DE PAPEL"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("CX"));
}

// Tab goes through the fields in the order they appear, then the buttons below them, left to right.
TEST_F(unidade, TabFollowsTheScreen)
{
    TfrmDetalheUnidade f(nullptr, 0);
    f.show();
    QApplication::setActiveWindow(&f);
    f.edUnidade->setFocus();
    QList<QWidget *> ordem;
    for (int i = 0; i < 4; ++i) {
        // Focus is noted before the key is sent, so the list starts with the field focused above;
        // where the fourth Tab lands is not recorded.
        ordem << f.focusWidget();
        QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(ordem, (QList<QWidget *>{f.edUnidade, f.edSigla, f.cbStatus, f.btSalvar}));
}

// Only the unit name is left empty. The form has to stay in insert with the typed "LT" kept, so
// the user can complete it, and the count of 1 shows that nothing was stored.
TEST_F(unidade, EmptyRequiredFieldIsNamedAndTheRecordStaysInEdit)
{
    TfrmDetalheUnidade f(nullptr, 0);
    f.show();
    f.edSigla->setText(QStringLiteral("LT"));
    f.btSalvar->click();
    // Must be an ASSERT: with no dialog recorded, the reads of index 0 below would be out of
    // range.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O campo obrigatório Unidade não foi preenchido!"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(f.btSalvar->isEnabled());
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
    EXPECT_EQ(f.edSigla->text(), QStringLiteral("LT"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from unidades")).toInt(), 1);
}

// Runs two edits on one form: the first is cancelled and must restore the field and leave the
// table alone, the second shows that the form can still edit and save after a cancel.
TEST_F(unidade, EditThenCancelKeepsTheStoredRow)
{
    TfrmDetalheUnidade f(nullptr, 1);
    f.show();
    EXPECT_EQ(f.edUnidade->text(), QStringLiteral("QUILO"));
    // An existing record opens for browsing, so the Edit button has to be clicked before fields
    // are changed.
    EXPECT_FALSE(f.btSalvar->isEnabled());
    f.btEditar->click();
    f.edUnidade->setText(QStringLiteral("QUILOGRAMA"));
    f.btCancelar->click();
    EXPECT_EQ(f.edUnidade->text(), QStringLiteral("QUILO"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select uni_002 from unidades where uni_001 = 1")).toString(),
              QStringLiteral("QUILO"));
    f.btEditar->click();
    f.edUnidade->setText(QStringLiteral("QUILOGRAMA"));
    // Index 1 of the status combo is stored as 3, so the name joined to the status reads
    // "QUILOGRAMA3" below.
    f.cbStatus->setCurrentIndex(1);
    f.btSalvar->click();
    EXPECT_EQ(apoio::valor(QStringLiteral("select uni_002 || sit_001 from unidades where uni_001 = 1")).toString(),
              QStringLiteral("QUILOGRAMA3"));
}

TEST_F(unidade, DeleteOfAUsedUnitOffersToInactivateIt)
{
    // The foreign key on this extra table is what makes the database refuse to delete unit 1.
    // Declared first, the object is destroyed last, after both forms are gone.
    const apoio::TabelaTeste uso(QStringLiteral("uso_unidade_teste"),
                                 QStringLiteral("uni_001 integer, emp_001 integer, "
                                                "foreign key (uni_001, emp_001) references unidades (uni_001, emp_001)"));
    apoio::insereUnidade(2, 1, QStringLiteral("CAIXA"), QStringLiteral("CX"));
    apoio::db().execRaw(QStringLiteral("insert into uso_unidade_teste values (1, 1)"));
    {
        TfrmDetalheUnidade f(nullptr, 2); // unused: deleted
        f.show();
        f.btExcluir->click();
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from unidades where uni_001 = 2")).toInt(), 0);
        EXPECT_FALSE(f.btExcluir->isEnabled());
    }
    // Drops the dialogs of the first deletion, so that indexes 0 and 1 below belong to the second.
    dialogos.clear();
    TfrmDetalheUnidade f(nullptr, 1);
    f.show();
    f.btExcluir->click();
    // The refused deletion gives two dialogs in order, the confirmation and then an error, and the
    // row survives with status 3.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita"));
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Error);
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from unidades where uni_001 = 1")).toInt(), 3);
}

TEST_F(unidade, ListOpensTheEditFormAndIsReadAgain)
{
    TfrmConsUnidade lista;
    lista.show();
    EXPECT_EQ(lista.qrConsulta->rowCount(), 1);
    // The answer has to be queued before the click, because the click opens the dialog and the
    // lambda runs while it is open. The cast relies on that dialog being the unit form.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmDetalheUnidade *>(d);
        f->edUnidade->setText(QStringLiteral("PACOTE"));
        f->edSigla->setText(QStringLiteral("PCT"));
        f->btSalvar->click();
        f->accept();
        return int(QDialog::Accepted);
    });
    lista.btNovo->click();
    EXPECT_EQ(lista.qrConsulta->rowCount(), 2);
    // Lower case "pac" has to find PACOTE and leave QUILO out, so the search ignores case.
    lista.edBusca->setText(QStringLiteral("pac"));
    lista.btPesquisar->click();
    ASSERT_EQ(lista.qrConsulta->rowCount(), 1);
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmDetalheUnidade *>(d);
        // "PCT" shows that the record opened is the row left by the search, not the first unit of
        // the table.
        EXPECT_EQ(f->edSigla->text(), QStringLiteral("PCT"));
        return int(QDialog::Rejected);
    });
    lista.btAbrirRegistro->click();
    EXPECT_EQ(dialogos.shown().last().className, QStringLiteral("registers::TfrmDetalheUnidade"));
}
