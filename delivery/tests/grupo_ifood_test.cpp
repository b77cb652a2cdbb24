// The iFood groups register: opened from the product form's "Grupo" on a new group; insert, edit, delete.
#include "core/RegistroTelas.h"
#include "delivery/Telas.h"
#include "delivery/tests/ifood_apoio.h"
#include "delivery/uGrupoIfood.h"
#include "testsupport/forms_apoio.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

using apoio::linhas;
using delivery::TfrmGrupoIfood;

namespace {

class GrupoIfood : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empties ifood_grupo and drops a failure trigger that an earlier test may have left on
        // it.
        ifood::limpaTabelas();
        apoio::limpa();
        apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
        // The registry is process-wide, so it is emptied before the delivery screens are
        // registered again; criaTela() below finds the form by its class name there.
        core::limpaRegistroTelas();
        delivery::registraTelas();
    }
    testsupport::ScriptedDialogs dialogos;
};

// Saves a group through the widgets, as a user would. A form just shown is already on a new group
// with btNovo disabled, so that button is clicked only when a previous save has left it enabled.
void salvaNovo(TfrmGrupoIfood &f, const QString &grupo, const QString &id)
{
    if (f.btNovo->isEnabled())
        f.btNovo->click();
    f.edGrupo->setText(grupo);
    f.edGroupId->setText(id);
    f.btSalvar->click();
}

} // namespace

TEST_F(GrupoIfood, OpensFromTheRegistryOnANewGroupAndAcceptsTwoGroupsWithOnePlatformId)
{
    core::ArgumentosTela a;
    std::unique_ptr<QDialog> tela(core::criaTela(QStringLiteral("TfrmGrupoIfood"), a));
    // The cast gives null for a dialog of another class, and the ASSERT then stops the test before
    // f is used. The unique_ptr keeps ownership; f only borrows.
    auto *f = qobject_cast<TfrmGrupoIfood *>(tela.get());
    ASSERT_NE(f, nullptr);
    f->show();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Grupo Ifood"));
    EXPECT_TRUE(f->btSalvar->isEnabled()); // a new group
    EXPECT_TRUE(f->edCodigo->text().isEmpty());
    salvaNovo(*f, QStringLiteral("LANCHES"), QStringLiteral("g-1"));
    EXPECT_FALSE(f->edCodigo->text().isEmpty()); // the code from the database
    // Same g-1 as the first group: the platform id may repeat, so this save must raise no dialog
    // and must add a second row.
    salvaNovo(*f, QStringLiteral("BEBIDAS"), QStringLiteral("g-1"));
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("select descricao_grupo, groupid from ifood_grupo order by codigo")),
              QStringLiteral("LANCHES|g-1;BEBIDAS|g-1"));
}

TEST_F(GrupoIfood, RequiredFieldsEditAndDelete)
{
    TfrmGrupoIfood f(nullptr);
    f.show();
    f.edGrupo->setText(QStringLiteral("PIZZAS"));
    f.btSalvar->click();
    // Only the group id is empty here, so exactly one message is expected, and it names that
    // field.
    ASSERT_EQ(apoio::mensagens(dialogos),
              QStringList{QStringLiteral("O campo obrigatório Código Grupo Ifood não foi preenchido!")});
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_grupo")), QStringLiteral("0"));
    f.edGroupId->setText(QStringLiteral("g-9"));
    f.btSalvar->click();
    f.btEditar->click();
    f.edGrupo->setText(QStringLiteral("PIZZAS DOCES"));
    f.btSalvar->click();
    // The query has no filter, so a single row also proves that the edit updated PIZZAS instead of
    // inserting beside it.
    EXPECT_EQ(linhas(QStringLiteral("select descricao_grupo, groupid from ifood_grupo")), QStringLiteral("PIZZAS DOCES|g-9"));
    // Drops the required-field message, so the later comparison sees the delete question alone.
    // The answer is queued before the click because the dialog opens during it.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    EXPECT_EQ(apoio::mensagens(dialogos),
              QStringList{QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita")});
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_grupo")), QStringLiteral("0"));
}

// A group the database refuses to delete is only reported (the table has no status to inactivate).
TEST_F(GrupoIfood, RefusedDeleteIsReported)
{
    TfrmGrupoIfood f(nullptr);
    f.show();
    salvaNovo(f, QStringLiteral("LANCHES"), QStringLiteral("g-1"));
    // Installed after the save and for deletes alone, so the row exists and the database refuses
    // to remove it.
    ifood::falhaEm(QStringLiteral("ifood_grupo"), QStringLiteral("delete"));
    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    // Dialog 0 is the confirmation and dialog 1 the error; the ASSERT protects the index below.
    ASSERT_EQ(dialogos.shown().size(), 2);
    EXPECT_EQ(dialogos.shown()[1].text,
              QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido usado no sistema!"));
    EXPECT_EQ(dialogos.shown()[1].icon, core::MsgIcon::Error);
    EXPECT_EQ(dialogos.shown()[1].buttons, core::MsgButtons::Ok);
    EXPECT_EQ(linhas(QStringLiteral("select descricao_grupo from ifood_grupo")), QStringLiteral("LANCHES"));
    // Removes the trigger before deleting the row, so the refusal does not reach later tests.
    ifood::limpaTabelas();
}
