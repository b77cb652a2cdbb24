// The edit form's buttons by state and permission.
#include "core/uModeloCadastroSimples.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace core;

namespace {

// A minimal edit form over unidades with one bound field. The three flags are the permissions to
// create, edit and delete.
class CadastroUnidade : public TfrmModeloCadastroSimples {
public:
    CadastroUnidade(int id, bool novo, bool editar, bool excluir)
        : TfrmModeloCadastroSimples(nullptr, QStringLiteral("uni_001"), QStringLiteral("sit_001"), id, novo, editar, excluir)
    {
        // The row is looked up by its key and the company of the session, so a key of another
        // company finds nothing.
        DefineCadastro(QStringLiteral("select * from unidades where uni_001 = :uni_001 and emp_001 = :id_empresa"),
                       QStringLiteral("unidades"), QStringLiteral("emp_001"));
        // The panel owns the field, so the raw pointer needs no delete.
        ed = new QLineEdit(pnPrincipal);
        Vincula(ed, QStringLiteral("uni_002"), QStringLiteral("Unidade"), true);
    }
    QLineEdit *ed;
};

class forms_cadastro : public ::testing::Test {
protected:
    // Every test starts from cleared data, a session and a single unit with key 1 in company 1.
    void SetUp() override
    {
        apoio::limpa();
        apoio::sessao(1, QStringLiteral("U"), QStringLiteral("U"));
        apoio::insereUnidade(1, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
    }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(forms_cadastro, ButtonsFollowStateAndPermissions)
{
    CadastroUnidade f(1, false, true, false);
    f.show();
    EXPECT_FALSE(f.btNovo->isVisible());
    EXPECT_FALSE(f.btExcluir->isVisible());
    EXPECT_TRUE(f.btEditar->isEnabled());
    EXPECT_FALSE(f.btSalvar->isEnabled());
    // The handler is called directly because the button is hidden; this shows that it checks the
    // permission itself.
    f.btNovoClick(); // not permitted: refused silently
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Navegando);
    f.btExcluirClick();
    EXPECT_TRUE(dialogos.shown().isEmpty());
    f.btEditar->click();
    EXPECT_FALSE(f.btEditar->isEnabled());
    EXPECT_TRUE(f.btSalvar->isEnabled() && f.btCancelar->isEnabled());
    EXPECT_TRUE(f.ed->isEnabled());

    // All permissions are granted, yet without a row only creating makes sense.
    CadastroUnidade g(99, true, true, true); // no such row
    g.show();
    EXPECT_TRUE(g.btNovo->isEnabled());
    EXPECT_FALSE(g.btEditar->isEnabled());
    EXPECT_FALSE(g.btExcluir->isEnabled());
}

// The foreign key makes the unit a row in use, so deleting it leads to a second question.
TEST_F(forms_cadastro, DeclinedInactivationLeavesTheRow)
{
    const apoio::TabelaTeste uso(QStringLiteral("uso_cadastro_teste"),
                                 QStringLiteral("uni_001 integer, emp_001 integer, "
                                                "foreign key (uni_001, emp_001) references unidades (uni_001, emp_001)"));
    apoio::db().execRaw(QStringLiteral("insert into uso_cadastro_teste values (1, 1)"));
    CadastroUnidade f(1, true, true, true);
    f.show();
    // Yes confirms the deletion, No declines the inactivation offered in its place. The answers
    // are used in this order.
    dialogos.answer(MsgResult::Yes);
    dialogos.answer(MsgResult::No);
    f.btExcluir->click();
    EXPECT_EQ(dialogos.count(), 2);
    // The row is still there with its status, and the form goes on showing it.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from unidades where uni_001 = 1")).toInt(), 4);
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Navegando);
    EXPECT_EQ(f.ed->text(), QStringLiteral("QUILO"));
}
