// The table register and the environments: ranges, removal rules, ids never handed out twice, environment ranges.
#include "tables/CadastroMesa.h"
#include "tables/uDetalhemesa.h"
#include "tables/uVinculacaomesaeambiente.h"

#include "mesa_apoio.h"

#include <QSpinBox>

using namespace mesa;
using tables::AmbientesMesa;

namespace {

// Exercises the creation and removal of numbered table ranges and their assignment to
// environments, calling the plain functions first and then driving the two dialogs that use them.
// Outcomes are read back with SQL and compared as text, columns joined by `|` and rows by `;`, so
// the queries that return several rows sort them. Sales inserted by a test refer to a table by its
// id, where 11, 12 and 15 are tables 1, 2 and 5. Dialog answers are queued before the click that
// asks for them, and the shown messages are compared afterwards.
class CadastroMesa : public Fixture {
protected:
    // The argument is spliced in as both operands of BETWEEN, for example "21 and 23". Status is
    // part of the output and not of the filter, so an inactive table in the range would show up
    // too.
    QString mesas(const QString &faixa)
    {
        return linhas(QStringLiteral("select mes_002, mes_003, sit_001 from mesa where emp_001 = 10 and mes_003 between %1 order by mes_003")
                          .arg(faixa));
    }
    // A click on btNovo comes first, since a saved range leaves the fields disabled. The outcome
    // is not checked here: the caller looks at the dialogs and at the button states.
    void salva(tables::TfrmDetalhemesa &f, const QString &nome, int ini, int fim)
    {
        f.btNovo->click();
        f.edNome->setText(nome);
        f.edInicial->setValue(ini);
        f.edFinal->setValue(fim);
        f.btSalvar->click();
    }
};

} // namespace

TEST_F(CadastroMesa, RangeCreatesNamedNumberedTables)
{
    tables::TfrmDetalhemesa f;
    EXPECT_FALSE(f.btExcluir->isEnabled());
    salva(f, QStringLiteral("Mesa"), 21, 23);
    EXPECT_EQ(mesas(QStringLiteral("21 and 23")), QStringLiteral("Mesa 21|21|4;Mesa 22|22|4;Mesa 23|23|4"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("MESAS CADASTRADAS COM SUCESSO!")});
    // Deletion opens up only once this dialog has saved a range: the button is disabled on
    // opening, and a refused save leaves it so.
    EXPECT_TRUE(f.btExcluir->isEnabled());
    EXPECT_FALSE(f.edNome->isEnabled());
    EXPECT_EQ(valor(QStringLiteral("select count(distinct usu_001_1) from mesa where mes_003 between 21 and 23 and usu_001_1 = 1")).toInt(), 1);
}

TEST_F(CadastroMesa, MesaOneToThreeOnAnEmptyCompany)
{
    // The fixture already holds tables 1 to 3, so without this delete the range would be refused
    // as already in use.
    db().execRaw(QStringLiteral("delete from mesa where emp_001 = 10"));
    ASSERT_FALSE(tables::criaMesas(db(), EMP, OPERADOR, QStringLiteral("Mesa"), 1, 3));
    EXPECT_EQ(mesas(QStringLiteral("1 and 3")), QStringLiteral("Mesa 1|1|4;Mesa 2|2|4;Mesa 3|3|4"));
}

TEST_F(CadastroMesa, RefusalsInTheirOrderCreateNothing)
{
    db().execRaw(QStringLiteral("insert into mesa (mes_001, emp_001, mes_002, mes_003, sit_001) values (17, 10, 'MESA 7', 7, 4)"));
    // The rows follow the order of the checks: name, zero, reversed range, number in use. Some
    // break two rules to prove that order. The first has an empty name and a range covering table
    // 7, yet must report the name; 0 to 3 covers existing tables, yet must report the zero.
    const struct {
        const char *nome;
        int ini, fim;
        const char *texto;
        // True only when the refusal is about the name, false when it is about the numbers.
        bool noNome;
    } casos[] = {
        {"", 5, 8, "CAMPO DESCRIÇÃO NÃO PODE SER VAZIO", true},
        {"Mesa", 0, 0, "FAIXA DE MESAS NÃO PODE SER 0", false},
        {"Mesa", 0, 3, "FAIXA DE MESAS NÃO PODE SER 0", false},
        {"Mesa", 9, 8, "O NÚMERO FINAL NÃO PODE SER MENOR QUE O NÚMERO INICIAL", false},
        {"Mesa", 5, 8, "ESSE NÚMERO DE MESA JÁ EXISTE, POR FAVOR INFORME UM NÚMERO VÁLIDO", false},
        {"Mesa", 2, 2, "ESSE NÚMERO DE MESA JÁ EXISTE, POR FAVOR INFORME UM NÚMERO VÁLIDO", false},
    };
    // Ids are part of the snapshot, so a row deleted and created again would be noticed as well as
    // an extra one.
    const QString antes = linhas(QStringLiteral("select mes_001, mes_003 from mesa order by 1"));
    for (const auto &c : casos) {
        const auto r = tables::criaMesas(db(), EMP, OPERADOR, QString::fromUtf8(c.nome), c.ini, c.fim);
        // Must stop the test here, because the next lines dereference the optional.
        ASSERT_TRUE(r) << c.ini << "-" << c.fim;
        EXPECT_EQ(r->texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(r->noNome, c.noNome);
    }
    EXPECT_EQ(linhas(QStringLiteral("select mes_001, mes_003 from mesa order by 1")), antes);

    // The screen shows it under "ALERTA" and keeps the fields open.
    tables::TfrmDetalhemesa f;
    salva(f, QStringLiteral("Mesa"), 5, 8);
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALERTA"));
    EXPECT_TRUE(f.edNome->isEnabled());
    EXPECT_FALSE(f.btExcluir->isEnabled());
}

TEST_F(CadastroMesa, AnInactiveNumberMayBeCreatedAgain)
{
    // Table 4 of the fixture is inactive.
    EXPECT_FALSE(tables::criaMesas(db(), EMP, OPERADOR, QStringLiteral("Mesa"), 4, 4));
    // Counting status 4 alone leaves the old inactive row out of the result.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from mesa where emp_001 = 10 and mes_003 = 4 and sit_001 = 4")).toInt(), 1);
}

TEST_F(CadastroMesa, DeleteKeepsReservedAndInServiceAndInactivatesReferenced)
{
    // Table 1: open sale; table 2: awaiting release; table 5: an old closed sale; 21 and 22: unused.
    insereVenda(900, QStringLiteral("M"), 11, 8);
    // The last argument sets ven_015, which is what makes a closed sale await release. Sale 902
    // has the same status 1 without it, and that alone separates table 2, which is kept, from
    // table 5, which is inactivated.
    insereVenda(901, QStringLiteral("M"), 12, 1, 1);
    insereVenda(902, QStringLiteral("M"), 15, 1);
    ASSERT_FALSE(tables::criaMesas(db(), EMP, OPERADOR, QStringLiteral("Mesa"), 21, 22));
    // Taken before table 30 exists, so that table must receive an id of at least maiorAntes + 1.
    const int maiorAntes = valor(QStringLiteral("select max(mes_001) from mesa where emp_001 = 10")).toInt();

    tables::TfrmDetalhemesa f;
    // A save is needed to enable the delete button. The deletion then covers the company's tables
    // as a whole, not just number 30.
    salva(f, QStringLiteral("Extra"), 30, 30);
    // Drops the success message of the save, so that the list compared below begins with the
    // question.
    dialogos.clear();
    dialogos.answer(core::MsgResult::No);
    f.btExcluir->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from mesa where emp_001 = 10 and mes_003 = 30")).toInt(), 1);

    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("DESEJA REALMENTE EXCLUIR TODAS AS MESAS ?"),
                                               QStringLiteral("DESEJA REALMENTE EXCLUIR TODAS AS MESAS ?"),
                                               QStringLiteral("MESAS EXCLUIDAS COM SUCESSO")}));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Warning);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Tables 21, 22 and 30 are gone. Tables 1 and 2 keep status 4 and table 3 keeps 19, while
    // table 5 drops to 3 because its old sale still points at it.
    EXPECT_EQ(linhas(QStringLiteral("select mes_003, sit_001 from mesa where emp_001 = 10 order by mes_003")),
              QStringLiteral("1|4;2|4;3|19;4|3;5|3"));

    // Ids are never handed out twice: a new range never takes the id of a deleted table.
    ASSERT_FALSE(tables::criaMesas(db(), EMP, OPERADOR, QStringLiteral("Mesa"), 21, 22));
    // Table 30 used up an id above maiorAntes and was then deleted. Numbering from the highest
    // surviving row would hand that id, or a lower one, out again and fail here.
    EXPECT_GT(valor(QStringLiteral("select min(mes_001) from mesa where emp_001 = 10 and mes_003 = 21")).toInt(), maiorAntes + 1);
    // Another company's tables are left alone.
    EXPECT_EQ(tables::excluiMesas(db(), EMP2).excluidas, 0);
}

TEST_F(CadastroMesa, DeleteCounts)
{
    insereVenda(900, QStringLiteral("M"), 11, 21);
    // A sale in status 2 still refers to table 5, so the table is inactivated and not deleted.
    insereVenda(902, QStringLiteral("M"), 15, 2);
    const tables::ResultadoExclusaoMesas r = tables::excluiMesas(db(), EMP);
    EXPECT_EQ(r.mantidas, 1);
    EXPECT_EQ(r.inativadas, 1);
    EXPECT_EQ(r.excluidas, 1);
}

namespace {

// The position in the list decides the environment: the first pair goes to index 0 and is named
// "AMB 1". Pass no more pairs than there are environments; {0, 0} stands for one without tables.
AmbientesMesa ambientes(std::initializer_list<std::pair<int, int>> faixas)
{
    AmbientesMesa a;
    int i = 0;
    for (const auto &[de, ate] : faixas) {
        a[i].nome = QStringLiteral("AMB %1").arg(i + 1);
        a[i].de = de;
        a[i].ate = ate;
        ++i;
    }
    return a;
}

} // namespace

TEST(Ambientes, RangeRefusals)
{
    // Ranges must rise from one environment to the next, so 11-20 followed by 1-10 is refused
    // although nothing overlaps. An unused 0-0 is skipped without breaking the chain: in 1-10,
    // 0-0, 5-8 the third range is still compared with the first.
    const struct {
        AmbientesMesa a;
        // Zero-based index of the environment at fault, so index 1 goes with "ambiente 2" in the
        // text. -1 means the conflict belongs to no single environment, and -2 is this table's own
        // mark for ranges that must be accepted.
        int ambiente;
        const char *texto;
    } casos[] = {
        {ambientes({{1, 10}, {8, 20}}), -1,
         "Faixas de mesas inválidas! O número da mesa não deve repetir em outro ambiente, verifique se não houve sobreposição!"},
        {ambientes({{11, 20}, {1, 10}}), -1,
         "Faixas de mesas inválidas! O número da mesa não deve repetir em outro ambiente, verifique se não houve sobreposição!"},
        {ambientes({{1, 10}, {0, 0}, {5, 8}}), -1,
         "Faixas de mesas inválidas! O número da mesa não deve repetir em outro ambiente, verifique se não houve sobreposição!"},
        {ambientes({{1, 10}, {20, 15}}), 1, "Faixa de mesa inválida para o ambiente 2!"},
        {ambientes({{5, 1}}), 0, "Faixa de mesa inválida para o ambiente 1!"},
        {ambientes({{1, 10}, {11, 20}, {21, 30}, {31, 40}}), -2, ""},
        {ambientes({{1, 10}, {0, 0}, {21, 30}}), -2, ""},
    };
    for (const auto &c : casos) {
        const auto r = tables::recusaAmbientes(c.a);
        if (c.ambiente == -2) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ambiente, c.ambiente);
        EXPECT_EQ(r->texto, QString::fromUtf8(c.texto));
    }
}

TEST_F(CadastroMesa, EnvironmentScreenSavesRangesAndNames)
{
    db().execRaw(QStringLiteral("delete from mesa where emp_001 = 10; delete from ambiente_mesa"));
    ASSERT_FALSE(tables::criaMesas(db(), EMP, OPERADOR, QStringLiteral("Mesa"), 1, 40));
    // Gives the screen an existing range to load; environment 3 sits at index 2 of its arrays.
    db().execRaw(QStringLiteral("update mesa set ambiente = 3 where emp_001 = 10 and mes_003 between 21 and 30"));

    {
        tables::TfrmVinculacaomesaeambiente f;
        EXPECT_EQ(f.edDe[2]->value(), 21);
        EXPECT_EQ(f.edAte[2]->value(), 30);
        // The first environment has no such button and its slot is null, so code looping over the
        // array must check it.
        EXPECT_EQ(f.btNaoUtilizar[0], nullptr);
        f.edAmbiente[0]->setText(QStringLiteral("SALÃO"));
        f.edAmbiente[1]->setText(QStringLiteral("VARANDA"));
        f.edDe[0]->setValue(1);
        f.edAte[0]->setValue(10);
        f.edDe[1]->setValue(8);
        f.edAte[1]->setValue(20);
        f.btSalvar->click();
        EXPECT_EQ(mensagens(dialogos).value(0), QStringLiteral("Faixas de mesas inválidas! O número da mesa não deve repetir em outro "
                                                               "ambiente, verifique se não houve sobreposição!"));
        EXPECT_TRUE(valor(QStringLiteral("select count(*) from ambiente_mesa")).toInt() == 0);
        // Together with the empty ambiente_mesa this shows that a refused save writes neither
        // names nor ranges.
        EXPECT_EQ(valor(QStringLiteral("select count(*) from mesa where ambiente is not null and ambiente <> 3")).toInt(), 0);

        // The dialog stayed open after the refusal, so correcting the overlapping start from 8 to
        // 11 is enough to save.
        f.edDe[1]->setValue(11);
        f.btNaoUtilizar[2]->click();
        EXPECT_EQ(f.edDe[2]->value(), 0);
        EXPECT_EQ(f.edAte[2]->value(), 0);
        f.btSalvar->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Tables 21 to 30 stay in environment 3 although its range was zeroed: 0-0 assigns nothing and
    // does not detach the tables already there. Tables 31 to 40 have a null environment, which
    // sorts last and prints as empty text.
    EXPECT_EQ(linhas(QStringLiteral("select ambiente, min(mes_003), max(mes_003), count(*) from mesa where emp_001 = 10 "
                                    "group by ambiente order by ambiente")),
              QStringLiteral("1|1|10|10;2|11|20|10;3|21|30|10;|31|40|10"));
    EXPECT_EQ(linhas(QStringLiteral("select ambiente1, ambiente2, ambiente3, ambiente4 from ambiente_mesa where id_empresa = 10")),
              QStringLiteral("SALÃO|VARANDA||"));

    // Reopened: each environment's lowest and highest table; the names as stored.
    tables::TfrmVinculacaomesaeambiente f;
    EXPECT_EQ(f.edAmbiente[0]->text(), QStringLiteral("SALÃO"));
    // The ranges come from the tables themselves, so environment 3 shows 21-30 again despite the
    // earlier zeroing, and environment 4, without tables, shows 0-0.
    const int esperado[4][2] = {{1, 10}, {11, 20}, {21, 30}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.edDe[i]->value(), esperado[i][0]) << i;
        EXPECT_EQ(f.edAte[i]->value(), esperado[i][1]) << i;
    }
    // Cancel discards the edits.
    f.edAmbiente[3]->setText(QStringLiteral("TERRAÇO"));
    f.btCancelar->click();
    EXPECT_EQ(valor(QStringLiteral("select ambiente4 from ambiente_mesa where id_empresa = 10")).toString(), QString());
}
