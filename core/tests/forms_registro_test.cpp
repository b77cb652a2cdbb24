// The record-binding layer on a real table: insert, update of changed columns, delete, bound controls.
#include "core/Registro.h"
#include "testsupport/forms_apoio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Runs apoio::limpa() before each test. The fixed ids and the count over the whole unidades table
// depend on no rows being left by an earlier test.
class forms_registro : public ::testing::Test {
protected:
    void SetUp() override { apoio::limpa(); }
};

// Sets up a record for one unit of company 1 without opening it. The select finds the row by the
// same two columns that are given as the key, although the company parameter is called id_empresa
// and its column emp_001. Callers add field definitions or bindings first and then call open().
void prepara(RegistroTabela &r, int id)
{
    r.setSql(QStringLiteral("select * from unidades where uni_001 = :uni_001 and emp_001 = :id_empresa"));
    r.setTabela(QStringLiteral("unidades"), {QStringLiteral("uni_001"), QStringLiteral("emp_001")});
    r.bind(QStringLiteral("uni_001"), id);
    r.bind(QStringLiteral("id_empresa"), 1);
}

} // namespace

TEST_F(forms_registro, InsertsUpdatesAndDeletesOneRow)
{
    RegistroTabela r(apoio::db());
    // Id 0 matches no row, so the record opens empty and append() starts from nothing.
    prepara(r, 0);
    r.open();
    EXPECT_TRUE(r.isEmpty());
    r.append();
    EXPECT_EQ(r.state(), EstadoRegistro::Inserindo);
    r.setValue(QStringLiteral("uni_001"), 7);
    r.setValue(QStringLiteral("emp_001"), 1);
    r.setValue(QStringLiteral("uni_002"), QStringLiteral("QUILO"));
    r.setValue(QStringLiteral("uni_003"), QStringLiteral("KG"));
    r.post();
    EXPECT_EQ(r.state(), EstadoRegistro::Navegando);
    // The test never set sit_001, so the 4 can only be there because post() brought the stored row
    // back into the record.
    EXPECT_EQ(r.value(QStringLiteral("sit_001")).toInt(), 4); // the table's default came back
    EXPECT_EQ(apoio::valor(QStringLiteral("select uni_002 from unidades where uni_001 = 7")).toString(),
              QStringLiteral("QUILO"));

    // A change by another terminal to a column this screen did not touch survives the update.
    apoio::db().execRaw(QStringLiteral("update unidades set usu_001_2 = 55 where uni_001 = 7"));
    // The record was loaded before the raw update and does not know about the 55. Writing all
    // columns would put the old usu_001_2 back; writing only uni_003 gives "KGS" and 55, read
    // together as "KGS55".
    r.edit();
    r.setValue(QStringLiteral("uni_003"), QStringLiteral("KGS"));
    r.post();
    EXPECT_EQ(apoio::valor(QStringLiteral("select uni_003 || usu_001_2 from unidades where uni_001 = 7")).toString(),
              QStringLiteral("KGS55"));

    r.remove();
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(apoio::valor(QStringLiteral("select count(*) from unidades")).toInt() > 0);
}

TEST_F(forms_registro, ComputedColumnsOfTheSelectAreNotWritten)
{
    apoio::insereUnidade(5, 1, QStringLiteral("FARDO"), QStringLiteral("FD"));
    RegistroTabela r(apoio::db());
    r.setSql(QStringLiteral("select u.*, upper(u.uni_002) || '!' as rotulo from unidades u "
                            "where uni_001 = :uni_001 and emp_001 = :id_empresa"));
    r.setTabela(QStringLiteral("unidades"), {QStringLiteral("uni_001"), QStringLiteral("emp_001")});
    r.bind(QStringLiteral("uni_001"), 5);
    r.bind(QStringLiteral("id_empresa"), 1);
    r.open();
    EXPECT_EQ(r.asString(QStringLiteral("rotulo")), QStringLiteral("FARDO!"));
    // rotulo comes from an expression and is no column of unidades, so the record marks it as not
    // writable.
    EXPECT_FALSE(r.campo(QStringLiteral("rotulo")).gravavel);
    r.edit();
    // Setting the value is accepted, but post() has to leave it out: an update naming rotulo would
    // fail, since the table has no such column.
    r.setValue(QStringLiteral("rotulo"), QStringLiteral("x"));
    r.setValue(QStringLiteral("uni_003"), QStringLiteral("FR"));
    r.post();
    EXPECT_EQ(apoio::valor(QStringLiteral("select uni_003 from unidades where uni_001 = 5")).toString(),
              QStringLiteral("FR"));
}

TEST_F(forms_registro, CancelRestoresValuesAndRequiredFieldIsFound)
{
    apoio::insereUnidade(3, 1, QStringLiteral("CAIXA"), QStringLiteral("CX"));
    RegistroTabela r(apoio::db());
    prepara(r, 3);
    r.defineCampo(QStringLiteral("uni_002"), QStringLiteral("Unidade"), true);
    r.defineCampo(QStringLiteral("uni_003"), QStringLiteral("Sigla"), true);
    r.open();
    r.edit();
    // Blanks alone count as empty for a required field. uni_003 still holds "CX", so uni_002 is
    // the one reported, by its label "Unidade".
    r.setValue(QStringLiteral("uni_002"), QStringLiteral("   "));
    const CampoRegistro *f = r.primeiroObrigatorioVazio();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rotulo, QStringLiteral("Unidade"));
    r.cancel();
    EXPECT_EQ(r.asString(QStringLiteral("uni_002")), QStringLiteral("CAIXA"));
    // A null pointer means every required field is filled; cancel() has brought "CAIXA" back.
    EXPECT_EQ(r.primeiroObrigatorioVazio(), nullptr);
}

TEST_F(forms_registro, BoundControlsFollowTheRecord)
{
    apoio::insereUnidade(4, 1, QStringLiteral("LITRO"), QStringLiteral("LT"));
    RegistroTabela r(apoio::db());
    prepara(r, 4);
    QLineEdit ed;
    QComboBox status;
    // The item data is matched with the column, not the index or the text: sit_001 = 4 selects
    // index 0, and choosing index 1 later stores 3.
    status.addItem(QStringLiteral("ATIVO"), 4);
    status.addItem(QStringLiteral("INATIVO"), 3);
    QCheckBox marca;
    // Declared after the record and the controls, so it is destroyed before them and does not
    // outlive what it refers to.
    Vinculos v(r);
    v.vincula(&ed, QStringLiteral("uni_002"));
    v.vincula(&status, QStringLiteral("sit_001"));
    // The last two arguments are the values stored for checked and unchecked.
    v.vinculaMarca(&marca, QStringLiteral("usu_001_3"), 1, 0);
    r.open();
    EXPECT_EQ(ed.text(), QStringLiteral("LITRO"));
    EXPECT_EQ(status.currentIndex(), 0);
    EXPECT_FALSE(ed.isEnabled()); // typing only while editing
    r.edit();
    EXPECT_TRUE(ed.isEnabled());
    ed.setText(QStringLiteral("LITROS"));
    status.setCurrentIndex(1);
    marca.setChecked(true);
    // Carries what the controls hold into the record; post() then writes the record to the table,
    // so the order matters.
    v.grava();
    r.post();
    const Result row = apoio::db().exec(QStringLiteral("select uni_002, sit_001, usu_001_3 from unidades where uni_001 = 4"));
    EXPECT_EQ(row.field(0, 0).asString(), QStringLiteral("LITROS"));
    EXPECT_EQ(row.field(0, 1).asInt(), 3);
    EXPECT_EQ(row.field(0, 2).asInt(), 1);
    // A value set by the program while editing shows in its control.
    r.edit();
    // The opposite direction: setValue() reaches the control at once, without a grava() or a new
    // open().
    r.setValue(QStringLiteral("uni_002"), QStringLiteral("ML"));
    EXPECT_EQ(ed.text(), QStringLiteral("ML"));
}
