// Neighbourhoods, cities and agreements: codes under two terminals, the fee and description checks, the
// delete refusals, the state of a new city and the lists opened as the ribbon opens them.
#include "clientes_apoio.h"
#include "core/Funcao_DB.h"
#include "core/uBuscaRegistro.h"
#include "core/ResultModel.h"
#include "registers/Telas.h"
#include "registers/uBairro.h"
#include "registers/uCidade.h"
#include "registers/uConvenio.h"
#include "testsupport/TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace registers;
using namespace clientes_apoio;

namespace {

// Drives the neighbourhood, city and agreement screens against the test database. A test stores
// its rows, opens a form with code 0 for a new record or with a stored code to load it, fills the
// edits, clicks the buttons and reads the tables back with valor(). Messages and modal forms go to
// the scripted dialogs, which record what was shown and use the answers queued for them, so an
// answer has to be queued before the click that needs it. Codes follow from the rows already
// stored, which is why the data is reset before each test and again for each case of a loop.
class cadastros : public ::testing::Test {
protected:
    void SetUp() override { limpa(); }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// A new form takes its code when it opens, not when it saves: it holds 2 with nothing stored under
// 2, and the other connection already gets 3.
TEST_F(cadastros, TwoTerminalsCreatingNeighbourhoodsGetTwoCodesAndEachFormShowsItsOwn)
{
    insereBairro(1, 1, QStringLiteral("CENTRO"));
    auto outro = testsupport::TestDatabase::instance().connect();
    TfrmDetalheBairro a(nullptr, 0);
    a.show();
    EXPECT_EQ(a.edCodigo->text(), QStringLiteral("2"));
    EXPECT_EQ(a.edStatus->text(), QStringLiteral("ATIVO")); // the status a new neighbourhood is stored with
    // The other terminal takes its number and saves its neighbourhood while this form is open.
    const int codigoOutro = NovoId(*outro, QStringLiteral("bairro"), QStringLiteral("bai_001"), 1, QStringLiteral("emp_001"));
    EXPECT_EQ(codigoOutro, 3);
    // The other terminal's row is stored first on purpose. If the form worked out its code again
    // on saving, from the highest stored one, it would get 4 instead of keeping the 2 it has
    // shown.
    outro->exec(QStringLiteral("insert into bairro (bai_001, emp_001, bai_002, bai_003, sit_001) "
                               "values (:id, 1, 'JARDIM', 0, 4)"),
                Params{{QStringLiteral("id"), codigoOutro}});
    a.edBairro->setText(QStringLiteral("VILA NOVA"));
    a.edTaxa->setText(QStringLiteral("4,50"));
    a.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << qPrintable(dialogos.texts().join('|'));
    EXPECT_EQ(a.edCodigo->text(), QStringLiteral("2"));
    EXPECT_EQ(a.edBairro->text(), QStringLiteral("VILA NOVA"));
    EXPECT_EQ(a.edStatus->text(), QStringLiteral("ATIVO"));
    // The comma typed in "4,50" is the decimal separator, and the value comes back as 4.50. Status
    // 4 is the one the form shows as ATIVO.
    EXPECT_EQ(valor(QStringLiteral("select bai_002 || '/' || bai_003 || '/' || sit_001 from bairro where bai_001 = 2"))
                  .toString(),
              QStringLiteral("VILA NOVA/4.50/4"));
    EXPECT_EQ(valor(QStringLiteral("select bai_002 from bairro where bai_001 = 3")).toString(), QStringLiteral("JARDIM"));
    // Codes 1, 2 and 3 are all stored by now, so the next new form has to show 4.
    TfrmDetalheBairro b(nullptr, 0);
    b.show();
    EXPECT_EQ(b.edCodigo->text(), QStringLiteral("4"));
}

TEST_F(cadastros, NeighbourhoodFeeAndNameChecks)
{
    struct Caso {
        const char *nome, *taxa, *mensagem; // mensagem empty: saved
    };
    // A fee of "0" is a valid fee while an empty one is refused, and a name made of spaces counts
    // as not informed.
    const Caso casos[] = {
        {"CENTRO", "0", ""},
        {"CENTRO", "", "Taxa não informada!"},
        {"  ", "3", "Descrição não informada!"},
        {"CENTRO", "12,75", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.nome) + "/" + c.taxa);
        // Starting each case from an empty table makes the count below 1 or 0 for this case alone.
        limpa();
        dialogos.clear();
        TfrmDetalheBairro f(nullptr, 0);
        f.show();
        f.edBairro->setText(QString::fromUtf8(c.nome));
        f.edTaxa->setText(QString::fromUtf8(c.taxa));
        f.btSalvar->click();
        const bool salvo = QByteArray(c.mensagem).isEmpty();
        EXPECT_EQ(valor(QStringLiteral("select count(*) from bairro")).toInt(), salvo ? 1 : 0);
        if (salvo) {
            EXPECT_TRUE(dialogos.shown().isEmpty());
            EXPECT_EQ(valor(QStringLiteral("select sit_001 from bairro")).toInt(), 4);
        } else {
            // An assertion rather than an expectation: the next lines read the first recorded
            // dialog, which must exist.
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.shown()[0].text, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
            // A refused save leaves the record in insertion, so the user can correct it and save
            // again.
            EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
        }
    }
    // A minus typed in the fee stays as typed and is refused: nothing is saved as its opposite.
    limpa();
    dialogos.clear();
    TfrmDetalheBairro f(nullptr, 0);
    f.show();
    f.edBairro->setText(QStringLiteral("CENTRO"));
    // Emptied first so that the keys typed next make up the whole text, whatever the new record
    // had put there.
    f.edTaxa->clear();
    // Typed key by key because setText() on a QLineEdit bypasses a validator; only real keys show
    // that the minus is accepted into the field.
    QTest::keyClicks(f.edTaxa, QStringLiteral("-7,5"));
    EXPECT_EQ(f.edTaxa->text(), QStringLiteral("-7,5"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("\"Taxa\" não aceita valor negativo.")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from bairro")).toInt(), 0);
    // Text that is no number, two commas and three decimals are refused too. The same form is used
    // again after each refusal, and the message only has to name the field.
    for (const char *texto : {"abc", "1,2,3", "0,005"}) {
        dialogos.clear();
        f.edTaxa->setText(QString::fromLatin1(texto));
        f.btSalvar->click();
        ASSERT_EQ(dialogos.messages().size(), 1) << texto;
        EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Taxa\""))) << dialogos.messages()[0].toStdString();
        EXPECT_EQ(valor(QStringLiteral("select count(*) from bairro")).toInt(), 0);
    }
}

TEST_F(cadastros, DeletingAUsedNeighbourhoodOffersInactivationAndTheFormShowsNoRow)
{
    insereBairro(1, 1, QStringLiteral("CENTRO"));
    insereBairro(2, 1, QStringLiteral("LIVRE"));
    // The customer ANA uses neighbourhood 1, which makes its delete fail further down;
    // neighbourhood 2 stays unused and can go.
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, bai_001) values (1, 1, 'ANA', 1)"));
    {
        TfrmDetalheBairro f(nullptr, 2);
        f.show();
        // No answer is queued here and the row still goes: a confirmation without a scripted
        // answer does not stop the delete.
        f.btExcluir->click();
        EXPECT_EQ(valor(QStringLiteral("select count(*) from bairro where bai_001 = 2")).toInt(), 0);
        // With its row gone the form holds no record, so New is available and Edit is not.
        EXPECT_FALSE(f.qrCadastro.isOpen());
        EXPECT_TRUE(f.btNovo->isEnabled());
        EXPECT_FALSE(f.btEditar->isEnabled());
    }
    // Forgets the dialogs of the first delete, so that the counts and positions below belong to
    // the second one.
    dialogos.clear();
    TfrmDetalheBairro f(nullptr, 1);
    f.show();
    // Answers are used in the order of the questions: the first Yes confirms the delete, the
    // second accepts the inactivation offered once the delete has failed.
    dialogos.answer(MsgResult::Yes);
    dialogos.answer(MsgResult::Yes);
    f.btExcluir->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].text,
              QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido usado no "
                             "sistema. Gostaria de inativar o item?"));
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Error);
    // The row stays, with status 3 in place of 4, so the customer still points to an existing
    // neighbourhood. The form shows no record all the same, as after a real delete.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from bairro where bai_001 = 1")).toInt(), 3);
    EXPECT_FALSE(f.qrCadastro.isOpen());
    EXPECT_TRUE(f.edBairro->text().isEmpty());
}

TEST_F(cadastros, EscClosesOnlyWhenNewIsEnabled)
{
    insereBairro(1, 1, QStringLiteral("CENTRO"));
    TfrmDetalheBairro f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // The key goes to the edit, where the focus is while someone types, and the form still has to
    // react to it.
    QTest::keyClick(f.edBairro, Qt::Key_Escape);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Tabela em modo de Edição/Inserção"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Vantora"));
    EXPECT_TRUE(f.isVisible());
    // Cancelling leaves the edit state, so the same key now closes the form, and the dialog count
    // stays at 1 because no second warning appears.
    f.btCancelar->click();
    QTest::keyClick(f.edBairro, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(dialogos.count(), 1);
}

// City codes run over all cities, whatever their state: 40, 41 and 70 are stored, so the new one
// is 71. The state comes from the company's own city.
TEST_F(cadastros, NewCityTakesTheCompanyStateAndTheCodeOfAllCities)
{
    struct Caso {
        int estadoEmpresa; // 0: the company has no city
        int estadoEsperado;
    };
    // Traced: with company city 40 the form proposes state 17, with city 41 it proposes 35, and a
    // company without a city gets 26.
    for (const Caso &c : {Caso{17, 17}, Caso{0, 26}, Caso{35, 35}}) {
        SCOPED_TRACE(c.estadoEmpresa);
        limpa();
        insereCidade(40, QStringLiteral("PALMAS"), 17);
        insereCidade(41, QStringLiteral("CAMPINAS"), 35);
        insereCidade(70, QStringLiteral("RECIFE"), 26);
        // Nothing is updated for the case 0, which therefore depends on limpa() having removed the
        // city that the case before it gave the company.
        if (c.estadoEmpresa != 0)
            db().exec(QStringLiteral("update empresas set cid_001 = :c where emp_001 = 1"),
                      Params{{QStringLiteral("c"), c.estadoEmpresa == 17 ? 40 : 41}});
        TfrmDetalheCidade f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edCodigo->text(), QStringLiteral("71"));
        // The item data holds the numeric state code; the abbreviation is only the text on
        // display.
        EXPECT_EQ(f.cbUF->currentData().toInt(), c.estadoEsperado);
        f.edCidade->setText(QStringLiteral("NOVA CIDADE"));
        f.btSalvar->click();
        // The state box was never touched, so this shows that the proposed state is really stored
        // and not just displayed.
        EXPECT_EQ(valor(QStringLiteral("select est_001 from cidades where cid_001 = 71")).toInt(), c.estadoEsperado);
    }
    // The states are listed by abbreviation.
    TfrmDetalheCidade f(nullptr, 40);
    f.show();
    EXPECT_EQ(f.cbUF->itemText(0), QStringLiteral("AC"));
    EXPECT_EQ(f.cbUF->currentText(), QStringLiteral("TO"));
}

// Unlike a neighbourhood, a city in use is not offered for inactivation: the second dialog has
// only an OK button, so a single Yes is queued, for the confirmation.
TEST_F(cadastros, RefusedCityDeleteShowsTheRefusalAndOffersNothing)
{
    insereCidade(40, QStringLiteral("PALMAS"), 17);
    insereCidade(41, QStringLiteral("GURUPI"), 17);
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cid_001) values (1, 1, 'ANA', 40)"));
    TfrmDetalheCidade f(nullptr, 40);
    f.show();
    dialogos.answer(MsgResult::Yes);
    f.btExcluir->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o "
                                                       "item já tenha sido usado no sistema!"));
    EXPECT_EQ(dialogos.shown()[1].buttons, MsgButtons::Ok);
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Error);
    EXPECT_EQ(valor(QStringLiteral("select cid_002 from cidades where cid_001 = 40")).toString(), QStringLiteral("PALMAS"));
    TfrmDetalheCidade g(nullptr, 41);
    g.show();
    g.btExcluir->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cidades where cid_001 = 41")).toInt(), 0);
}

TEST_F(cadastros, AgreementCodesDescriptionAndDelete)
{
    apoio::insereEmpresa(2, QStringLiteral("Filial"));
    // Agreement 30 belongs to company 2. The new form shows 8, which is 7 + 1, so the codes are
    // counted within the company.
    db().execRaw(QStringLiteral("insert into convenio (id_convenio, id_empresa, descricao) values (7, 1, 'SINDICATO'), "
                                "(30, 2, 'OUTRA')"));
    TfrmDetalheConvenio f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("8"));
    // Saved with no description yet. The form stays usable after the refusal, and the second click
    // stores the record under the same code 8.
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Descrição não informada!"));
    f.edDescricao->setText(QStringLiteral("ASSOCIAÇÃO"));
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select descricao from convenio where id_convenio = 8 and id_empresa = 1")).toString(),
              QStringLiteral("ASSOCIAÇÃO"));
    // Customers are not tied to an agreement: deleting one in use succeeds.
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, id_convenio) values (1, 1, 'ANA', 7)"));
    dialogos.clear();
    TfrmDetalheConvenio g(nullptr, 7);
    g.show();
    g.btExcluir->click();
    // The one dialog is the confirmation; a refusal would have added a second.
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from convenio where id_convenio = 7")).toInt(), 0);
    // The customer keeps the number 7 although that agreement no longer exists, so code reading
    // this column must cope with a missing row.
    EXPECT_EQ(valor(QStringLiteral("select id_convenio from clientes where cli_001 = 1")).toInt(), 7);
    EXPECT_FALSE(g.qrCadastro.isOpen());
}

TEST_F(cadastros, ListsOpenFromTheRibbonWithTheirSearchFields)
{
    // The screen registry is shared by the whole program, so it is emptied before the screens are
    // registered and again at the end of the test.
    limpaRegistroTelas();
    registers::registraTelas();
    insereBairro(1, 1, QStringLiteral("CENTRO"));
    insereBairro(2, 1, QStringLiteral("JARDIM"), QStringLiteral("0"), 3);
    apoio::insereEmpresa(2, QStringLiteral("Filial"));
    // Code 1 exists in both companies. The list must show 2 rows: this one is left out, while the
    // inactive JARDIM of company 1 is included.
    insereBairro(1, 2, QStringLiteral("OUTRA EMPRESA"));
    insereCidade(40, QStringLiteral("PALMAS"), 17);
    struct Caso {
        const char *classe;
        int linhas;
        QStringList campos; // search choices, the default first
    };
    const Caso casos[] = {
        {"TfrmConsBairro", 2, {QStringLiteral("Bairro"), QStringLiteral("Código"), QStringLiteral("Taxa")}},
        {"TfrmConsCidade", 1, {QStringLiteral("Cidade"), QStringLiteral("Código IBGE")}},
        {"TFrmConsConvenios", 0, {QStringLiteral("Convenio")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.classe);
        std::unique_ptr<QDialog> d(criaTela(QLatin1String(c.classe), argumentosDoMenu(QLatin1String(c.classe))));
        // The cast gives null when the registry created another kind of screen, and the assertion
        // then stops the test before the pointer is used.
        auto *lista = qobject_cast<TfrmModeloConsultaTabelaUnica *>(d.get());
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->qrConsulta->rowCount(), c.linhas);
        QStringList escolhas;
        for (int i = 0; i < lista->cbCampoFiltro->count(); ++i)
            escolhas << lista->cbCampoFiltro->itemText(i);
        EXPECT_EQ(lista->cbCampoFiltro->currentText(), c.campos.first());
        for (const QString &campo : c.campos)
            EXPECT_TRUE(escolhas.contains(campo)) << qPrintable(campo);
        // Equal sizes, together with the search for each expected name above, rule out extra
        // choices without fixing their order.
        EXPECT_EQ(escolhas.size(), c.campos.size());
    }
    // The neighbourhood list is read again after its edit form closes.
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmConsBairro"), argumentosDoMenu(QStringLiteral("TfrmConsBairro"))));
    auto *lista = static_cast<TfrmConsBairro *>(d.get());
    // Queued before the click because the edit form is modal: this function plays the user while
    // btNovo's handler is still waiting for the form to close.
    dialogos.answerDialog([](QDialog *f) {
        auto *b = static_cast<TfrmDetalheBairro *>(f);
        b->edBairro->setText(QStringLiteral("ALTO"));
        b->edTaxa->setText(QStringLiteral("2"));
        b->btSalvar->click();
        return int(QDialog::Accepted);
    });
    lista->btNovo->click();
    // The list had 2 rows and ALTO makes 3; without the new reading it would still report 2.
    EXPECT_EQ(lista->qrConsulta->rowCount(), 3);
    limpaRegistroTelas();
}

// City lookups start on the city's name and ignore accents and case: "sao paulo" finds "SÃO PAULO".
TEST_F(cadastros, CityLookupsStartOnTheNameAndIgnoreAccentsAndCase)
{
    insereCidade(50, QStringLiteral("SÃO PAULO"), 25);
    insereCidade(51, QStringLiteral("SANTOS"), 25);
    insereCidade(52, QStringLiteral("PALMAS"), 17);
    QString campo;
    // Starts at -1 so that a search window that never opened is told apart from a search that
    // found nothing.
    int achadas = -1;
    QString nome;
    // Runs inside BuscaCidade() below, while the search window is open. What it sees is copied to
    // the outer variables because the window is not available once the call returns.
    dialogos.answerDialog([&](QDialog *d) {
        auto *busca = static_cast<TfrmBuscaRegistro *>(d);
        campo = busca->cbCampoFiltro->currentText();
        busca->edBusca->setText(QStringLiteral("sao paulo"));
        busca->btPesquisarClick();
        achadas = busca->qrBusca->rowCount();
        // Row 0 may be read only when the search found something.
        if (achadas > 0)
            nome = busca->qrBusca->result().field(0, 1).asString();
        busca->btConfirmaClick();
        return busca->result();
    });
    const auto escolhida = BuscaCidade(nullptr);
    EXPECT_EQ(campo, QStringLiteral("Cidade"));
    EXPECT_EQ(achadas, 1);
    EXPECT_EQ(nome, QStringLiteral("SÃO PAULO"));
    // An empty result stands for a search without a choice, turned here into empty text so that
    // the comparison fails cleanly; "50" is the code of the row found.
    EXPECT_EQ(escolhida.value_or(QString()), QStringLiteral("50"));

    // The cities list searches the same way.
    limpaRegistroTelas();
    registers::registraTelas();
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmConsCidade"), argumentosDoMenu(QStringLiteral("TfrmConsCidade"))));
    auto *lista = qobject_cast<TfrmModeloConsultaTabelaUnica *>(d.get());
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->cbCampoFiltro->currentText(), QStringLiteral("Cidade"));
    // The accented text finds only SÃO PAULO; the shorter "sa" below also matches SANTOS, which
    // gives 2.
    lista->edBusca->setText(QStringLiteral("São"));
    lista->btPesquisarClick();
    EXPECT_EQ(lista->qrConsulta->rowCount(), 1);
    lista->edBusca->setText(QStringLiteral("sa")); // "SÃO PAULO" and "SANTOS"
    lista->btPesquisarClick();
    EXPECT_EQ(lista->qrConsulta->rowCount(), 2);
    limpaRegistroTelas();
}
