// The customer register driven headless: the form scenarios, the opening contract other screens rely on,
// block and unblock, the points and the balance under another terminal's writes, and the printed list.
#include "clientes_apoio.h"
#include "core/uFuncoesCaixa.h"
#include "core/uMemo.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "core/QueryDataSource.h"
#include "registers/Telas.h"
#include "registers/ServicosCliente.h"
#include "registers/uBairro.h"
#include "registers/uCliente.h"
#include "core/uBuscaRegistro.h"
#include "testsupport/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QDateTimeEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace registers;
using namespace clientes_apoio;

namespace {

// Drives the customer form, its list and its printed report against the test database, with
// scripted dialogs in place of the user. Most form rules are rows of one scenario table: each row
// prepares data, queues answers, opens the form through the screen registry with abre(), acts on
// it, then checks the code handed back, the messages and the stored row. The other tests build the
// form directly, where they need to look at it between steps or write from a second connection.
// The registry is shared, so the fixture fills it before each test and empties it afterwards.
class cliente : public ::testing::Test {
protected:
    void SetUp() override
    {
        limpa();
        limpaRegistroTelas();
        registers::registraTelas();
    }
    void TearDown() override { limpaRegistroTelas(); }

    // Opens the edit form as other screens do (registry, modal), runs `age` on it while shown and returns
    // the `cli_001` the opener reads afterwards.
    int abre(int numero, const QVariantMap &extras, const std::function<void(TfrmDetalheCliente &)> &age)
    {
        ArgumentosTela a;
        a.numero = numero;
        a.extras = extras;
        std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmDetalheCliente"), a));
        // The function returns a value, so a fatal gtest assertion cannot be used here. The
        // failure is recorded and -1 is returned, a code that no scenario expects.
        EXPECT_NE(d, nullptr);
        if (!d)
            return -1;
        // Queued before exec(), which hands the form to this function instead of waiting for a
        // user. The reference captures are sound because the function runs before abre() returns.
        dialogos.answerDialog([&](QDialog *f) {
            age(*static_cast<TfrmDetalheCliente *>(f));
            return int(QDialog::Accepted);
        });
        dialogs().exec(d.get());
        // Read while the dialog still exists. A property that was never set converts to 0, the
        // value the scenarios expect when no customer results.
        return d->property("cli_001").toInt();
    }
    QStringList mensagens() const { return clientes_apoio::mensagens(dialogos); }
    // setText() does not emit editingFinished, so it is emitted by hand; the tax id, postal code,
    // city and neighbourhood checks are set off this way.
    static void digita(QLineEdit *e, const QString &texto)
    {
        e->setText(texto);
        Q_EMIT e->editingFinished();
    }
    // Picks the item by its stored letter, not its caption. An unknown letter gives index -1,
    // which leaves the box without a selection.
    static void escolhe(QComboBox *cb, const char *valor) { cb->setCurrentIndex(cb->findData(QLatin1String(valor))); }

    testsupport::ScriptedDialogs dialogos;
};

const QString perguntaExclusao = QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita");
const QString perguntaInativar = QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já "
                                                "tenha sido usado no sistema. Gostaria de inativar o item?");

} // namespace

TEST_F(cliente, FormScenarios)
{
    struct Cenario {
        const char *nome;
        // Runs after the tables are emptied and before the form opens, so a scenario never sees
        // the rows of another.
        std::function<void()> prepara;
        // 0 opens a new record; any other value is the code of a stored customer.
        int numero;
        QVariantMap extras;
        // Used up in the order in which the questions appear, so their order here matters.
        QList<MsgResult> respostas;
        std::function<void(TfrmDetalheCliente &)> age;
        int codigoLido;          // cli_001 the opener reads
        QStringList mensagens;   // messages shown, in order
        const char *consulta;    // a check on the stored rows
        const char *esperado;
    };
    // Gives back an action with the name bound to it, so the scenarios can share it. The name
    // pointer is kept, not the text, which is fine for the string literals passed here.
    const auto salvaNome = [](const char *nome) {
        return [nome](TfrmDetalheCliente &f) {
            QTest::keyClicks(f.edNome, QLatin1String(nome)); // typed: the trade name follows
            f.btSalvar->click();
        };
    };
    const QList<Cenario> cenarios{
        {"new customer after code 41 is 42, active, created today, the new-record defaults",
         [] {
             // Customer 41 is the highest code of company 1 and 90 belongs to company 2, so the
             // new code is 42 and not 91.
             insereCliente(41, 1, QStringLiteral("ANTIGO"));
             apoio::insereEmpresa(2, QStringLiteral("Filial"));
             insereCliente(90, 2, QStringLiteral("OUTRA EMPRESA"));
         },
         0, {}, {},
         [salvaNome](TfrmDetalheCliente &f) {
             // "DATA CADASTRO" shows the day, as a date (not "00:00:00").
             EXPECT_EQ(f.edDataCadastro->text(), core::agora().date().toString(QStringLiteral("dd/MM/yyyy")));
             salvaNome("JOAO")(f);
         },
         42, {},
         "select cli_001 || '/' || sit_001 || '/' || (dat_001_1::date = current_date) || '/' || tipo_pessoa || situacao_ie "
         "|| sexo || '/' || b_limite_fiado || '/' || id_situacao_spc || '/' || cli_003 || '/' || usu_001_1 "
         "from clientes where cli_002 = 'JOAO'",
         "42/4/true/FNF/true/1/JOAO/10"},
        {"a new record opened with a preset phone and cancelled returns 0",
         [] {}, 0, {{QStringLiteral("cli_012"), QStringLiteral("(11)5555-0000")}, {QStringLiteral("cli_002"), QStringLiteral("PEDRO")}}, {},
         [](TfrmDetalheCliente &f) {
             // The extras are keyed by column name and fill the new record before the action
             // starts; Cancel then discards them with the record.
             EXPECT_EQ(f.edTelefone1->text(), QStringLiteral("(11)5555-0000"));
             EXPECT_EQ(f.edNome->text(), QStringLiteral("PEDRO"));
             f.btCancelar->click();
             EXPECT_TRUE(f.edNome->text().isEmpty());
         },
         0, {}, "select count(*) from clientes", "0"},
        {"a preset phone and name are saved",
         [] {}, 0, {{QStringLiteral("cli_012"), QStringLiteral("(11)5555-0000")}, {QStringLiteral("cli_002"), QStringLiteral("PEDRO")}}, {},
         [](TfrmDetalheCliente &f) { f.btSalvar->click(); }, 1, {},
         "select cli_012 || '/' || cli_002 || '/' || cli_003 from clientes", "(11)5555-0000/PEDRO/PEDRO"},
        {"a tax id another customer of the company holds asks, and No empties it",
         [] { insereCliente(5, 1, QStringLiteral("ANA"), QStringLiteral("52998224725")); }, 0, {}, {MsgResult::No},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("CARLA"));
             // Customer 5 was stored with the digits alone and this one is typed with punctuation,
             // so the match has to be made on digits. The scripted No empties the field but does
             // not stop the save, and the column ends up null.
             digita(f.edCpfCnpj, QStringLiteral("529.982.247-25"));
             EXPECT_TRUE(f.edCpfCnpj->text().isEmpty());
             f.btSalvar->click();
         },
         6,
         {QStringLiteral("O CPF/CNPJ informado já está cadastrado para o cliente: \r\n5 - ANA\r\nDeseja continuar com o "
                         "registro mesmo assim?")},
         "select coalesce(cli_004, '<nulo>') from clientes where cli_002 = 'CARLA'", "<nulo>"},
        {"the same digits in another company ask nothing",
         [] {
             apoio::insereEmpresa(2, QStringLiteral("Filial"));
             // The same number under company 2 raises no question, and the new customer gets code
             // 1 because company 1 has none. The typed punctuation is stored as it is.
             insereCliente(5, 2, QStringLiteral("ANA"), QStringLiteral("52998224725"));
         },
         0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("CARLA"));
             digita(f.edCpfCnpj, QStringLiteral("529.982.247-25"));
             f.btSalvar->click();
         },
         1, {}, "select cli_004 from clientes where cli_002 = 'CARLA'", "529.982.247-25"},
        {"a tax id with a wrong check digit is refused",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("EMPRESA Y"));
             // Only the last digit differs from a valid number. The refusal keeps both the
             // insertion state and the typed text, so it can be corrected in place.
             digita(f.edCpfCnpj, QStringLiteral("11.222.333/0001-82"));
             f.btSalvar->click();
             EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
             EXPECT_EQ(f.edCpfCnpj->text(), QStringLiteral("11.222.333/0001-82"));
         },
         0, {QStringLiteral("CPF/CNPJ inválido")}, "select count(*) from clientes", "0"},
        {"a CNPJ with its check digits is saved",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("EMPRESA Z"));
             // The digits 81 can be checked by hand: the weighted sum of the first twelve digits
             // is 102, whose remainder by 11 is 3, giving 8; with that 8 included the sum is 120,
             // remainder 10, giving 1.
             digita(f.edCpfCnpj, QStringLiteral("11.222.333/0001-81"));
             f.btSalvar->click();
         },
         1, {}, "select cli_004 from clientes where cli_002 = 'EMPRESA Z'", "11.222.333/0001-81"},
        {"a customer with sales offers inactivation and Yes leaves status 3",
         [] {
             insereCliente(7, 1, QStringLiteral("DINO"));
             // The sale points to customer 7, so the database refuses the delete and the form
             // falls back to its offer to inactivate.
             insereVenda(1, 1, 7);
         },
         7, {}, {MsgResult::Yes, MsgResult::Yes},
         [](TfrmDetalheCliente &f) {
             f.btExcluir->click();
             // The customer is still stored, now with status 3, but the form lets go of it and the
             // opener reads 0, just as after a real delete.
             EXPECT_FALSE(f.qrCadastro.isOpen());
             EXPECT_TRUE(f.btNovo->isEnabled());
             EXPECT_FALSE(f.btEditar->isEnabled());
         },
         0, {perguntaExclusao, perguntaInativar}, "select sit_001 from clientes where cli_001 = 7", "3"},
        {"an unused customer is deleted",
         [] { insereCliente(8, 1, QStringLiteral("EVA")); }, 8, {}, {MsgResult::Yes},
         [](TfrmDetalheCliente &f) { f.btExcluir->click(); }, 0, {perguntaExclusao},
         "select count(*) from clientes", "0"},
        {"a contributor without tax id is refused",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("EMPRESA X"));
             // Choosing "C" makes both the tax id and the identity compulsory. This scenario gives
             // neither and is stopped at the tax id; the next one gives a valid tax id and is
             // stopped at the identity.
             escolhe(f.cbSituacaoIE, "C");
             f.btSalvar->click();
             EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
         },
         0, {QStringLiteral("PREENCHA O CPF/CNPJ!")}, "select count(*) from clientes", "0"},
        {"a contributor without identity is refused",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("EMPRESA X"));
             escolhe(f.cbSituacaoIE, "C");
             digita(f.edCpfCnpj, QStringLiteral("11.222.333/0001-81"));
             f.btSalvar->click();
         },
         0, {QStringLiteral("PREENCHA O RG/IE!")}, "select count(*) from clientes", "0"},
        {"a blank name is refused",
         [] {}, 0, {}, {}, salvaNome("   "), 0, {QStringLiteral("PREENCHA O CAMPO NOME/RAZÃO SOCIAL!")},
         "select count(*) from clientes", "0"},
        {"an exempt customer without tax id and identity is saved",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("ISENTO"));
             // With "I" neither document is asked for, so the name alone is enough to save.
             escolhe(f.cbSituacaoIE, "I");
             f.btSalvar->click();
         },
         1, {}, "select situacao_ie from clientes", "I"},
        {"a new record switched to Jurídica becomes a contributor with sex not applicable",
         [] {}, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             // isVisibleTo() tells whether the button would show inside the form, whatever the
             // state of the form's own window.
             EXPECT_FALSE(f.btAtualizarSintegra->isVisibleTo(&f));
             escolhe(f.cbTipoPessoa, "J");
             EXPECT_TRUE(f.btAtualizarSintegra->isVisibleTo(&f));
             EXPECT_EQ(f.cbSituacaoIE->currentData().toString(), QStringLiteral("C"));
             EXPECT_EQ(f.cbSexo->currentData().toString(), QStringLiteral("N"));
             // The switch to "J" has just set "C", which would demand tax id and identity. Setting
             // "N" lets the record be saved with a name only and gives "JNN".
             escolhe(f.cbSituacaoIE, "N");
             f.edNome->setText(QStringLiteral("LOJA"));
             f.btSalvar->click();
         },
         1, {}, "select tipo_pessoa || situacao_ie || sexo from clientes", "JNN"},
        {"an existing record switched to Jurídica keeps contributor state and sex",
         [] {
             db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, tipo_pessoa, situacao_ie, sexo) "
                                         "values (9, 1, 'ZECA', 'F', 'N', 'M')"));
         },
         9, {}, {},
         [](TfrmDetalheCliente &f) {
             f.btEditar->click();
             // The same switch on a stored customer changes only the person type: "N" and the sex
             // "M" survive, so the row reads "JNM". The proposals are for new records.
             escolhe(f.cbTipoPessoa, "J");
             f.btSalvar->click();
         },
         9, {}, "select tipo_pessoa || situacao_ie || sexo from clientes where cli_001 = 9", "JNM"},
        {"a postal code not in the table leaves street and city",
         [] {
             insereCidade(40, QStringLiteral("PALMAS"), 17);
             db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cep_004, cid_001, cidade_desc, uf) "
                                         "values (10, 1, 'LIA', 'RUA A', 40, 'PALMAS', 'TO')"));
         },
         10, {}, {},
         [](TfrmDetalheCliente &f) {
             f.btEditar->click();
             // This code has no row in ceps, so only cep_002 changes; clearing the address here
             // would lose what had been typed by hand.
             digita(f.edCep, QStringLiteral("77000-000"));
             f.btSalvar->click();
         },
         10, {}, "select cep_002 || '/' || cep_004 || '/' || cid_001 || '/' || cidade_desc from clientes",
         "77000-000/RUA A/40/PALMAS"},
        {"a known postal code sets street, city and state",
         [] {
             insereCidade(40, QStringLiteral("PALMAS"), 17);
             db().execRaw(QStringLiteral("insert into ceps (cep_001, cep_002, cep_003, cep_004, cid_001) "
                                         "values (1, '77001-000', 'CENTRO', 'AV JK', 40)"));
         },
         0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("MIA"));
             // The street comes from the postal code row, the city name from city 40 and "TO" from
             // that city's state 17, all filled in before the save.
             digita(f.edCep, QStringLiteral("77001-000"));
             EXPECT_EQ(f.edCidadeDesc->text(), QStringLiteral("PALMAS"));
             EXPECT_EQ(f.edUF->text(), QStringLiteral("TO"));
             f.btSalvar->click();
         },
         1, {}, "select cep_004 || '/' || cid_001 || '/' || cidade_desc || '/' || uf from clientes", "AV JK/40/PALMAS/TO"},
        {"unknown city and neighbourhood codes are refused and cleared; a known neighbourhood gives its name",
         [] { insereBairro(3, 1, QStringLiteral("CENTRO")); }, 0, {}, {},
         [](TfrmDetalheCliente &f) {
             f.edNome->setText(QStringLiteral("NINA"));
             // Neither 999 nor 77 exists. Each is reported and emptied at once, so the save below
             // stores a null city and only the neighbourhood 3 typed last.
             digita(f.edCidade, QStringLiteral("999"));
             EXPECT_TRUE(f.edCidade->text().isEmpty());
             digita(f.edBairro, QStringLiteral("77"));
             EXPECT_TRUE(f.edBairro->text().isEmpty());
             digita(f.edBairro, QStringLiteral("3"));
             EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("CENTRO"));
             f.btSalvar->click();
         },
         1, {QStringLiteral("Cidade não encontrada(o)!"), QStringLiteral("Bairro não encontrada(o)!")},
         "select coalesce(cid_001::text, '-') || '/' || bai_001 || '/' || cep_003 from clientes", "-/3/CENTRO"},
        {"deactivate and activate change the status only when saved",
         [] { insereCliente(12, 1, QStringLiteral("OTO")); }, 12, {}, {},
         [](TfrmDetalheCliente &f) {
             EXPECT_FALSE(f.btAtivar->isEnabled());
             f.btEditar->click();
             EXPECT_EQ(f.btAtivar->text(), QStringLiteral("Desativar Cliente"));
             // The click changes the record being edited and the button's caption, while the
             // database still holds 4. Blocking is not offered once the customer is set inactive.
             f.btAtivar->click();
             EXPECT_EQ(f.btAtivar->text(), QStringLiteral("Ativar Cliente"));
             EXPECT_FALSE(f.btBloquear->isEnabled());
             EXPECT_EQ(valor(QStringLiteral("select sit_001 from clientes")).toInt(), 4);
             f.btSalvar->click();
         },
         12, {}, "select sit_001 from clientes", "3"},
    };
    for (const Cenario &c : cenarios) {
        SCOPED_TRACE(c.nome);
        // Every scenario starts from empty tables, which is what lets many of the checks read the
        // table without a condition.
        limpa();
        dialogos.clear();
        c.prepara();
        // Has to come before abre(), since the questions appear while the form is open inside that
        // call.
        for (MsgResult r : c.respostas)
            dialogos.answer(r);
        EXPECT_EQ(abre(c.numero, c.extras, c.age), c.codigoLido);
        EXPECT_EQ(mensagens(), c.mensagens);
        // Each check returns a single text, often several columns joined with "/", so one
        // comparison covers the whole row. A null column would make the joined text null, hence
        // the coalesce in some of them.
        EXPECT_EQ(valor(QString::fromUtf8(c.consulta)).toString(), QString::fromUtf8(c.esperado));
    }
}

TEST_F(cliente, ButtonsFollowTheStateAndTheKeys)
{
    insereCliente(3, 1, QStringLiteral("RUI"));
    TfrmDetalheCliente f(nullptr, 3);
    f.show();
    // Keys reach the focused control, as typed.
    const auto tecla = [&f](Qt::Key k) { QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f), k); };
    // Gives the captions of the enabled buttons in the fixed order of this list, so one comparison
    // also catches a button that is enabled by mistake.
    const auto ativos = [&f] {
        QStringList l;
        for (QPushButton *b : {f.btNovoSintegra, f.btNovo, f.btEditar, f.btExcluir, f.btSalvar, f.btCancelar, f.btCredito,
                               f.btDebito, f.btMaisPonto, f.btMenosPonto, f.btIncluirBairro, f.btEditarBairro})
            if (b->isEnabled())
                l << b->text();
        return l.join(QLatin1Char('|'));
    };
    EXPECT_EQ(ativos(), QStringLiteral("Novo Sintegra (F1)|Novo (F2)|Editar (F3)|Excluir (F4)|Lançar Crédito na conta|"
                                       "Lançar Débito na conta"));
    tecla(Qt::Key_F3);
    // The first "+" and "-" change the points; the second "+" and the pencil add and edit a
    // neighbourhood. Equal captions can be told apart only by their position.
    EXPECT_EQ(ativos(), QStringLiteral("Salvar (F5)|Cancelar (F6)|+|-|+|✎"));
    tecla(Qt::Key_F2); // disabled while editing: nothing
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Editando);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Tabela em modo de Edição/Inserção")});
    EXPECT_TRUE(f.isVisible());
    // F6 cancels the edit, which enables New again, so the same F2 that did nothing above now
    // starts an insertion.
    tecla(Qt::Key_F6);
    tecla(Qt::Key_F2);
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
    EXPECT_EQ(ativos(), QStringLiteral("Salvar (F5)|Cancelar (F6)|+|✎")); // no points while inserting
    tecla(Qt::Key_F6);
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(cliente, WithoutThePermissionTheFormIsRefused)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_clientes = false"));
    // The refusal comes from the constructor as an exception, so no form exists afterwards. The
    // message is checked before the second attempt, while only the first refusal has been
    // recorded.
    EXPECT_THROW(TfrmDetalheCliente(nullptr, 0), Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Acesso negado para o usuário Maria!")});
    // Opening through the registry must let the same exception reach the caller instead of
    // returning a null screen.
    EXPECT_THROW(criaTela(QStringLiteral("TfrmDetalheCliente"), {}), Abort);
}

TEST_F(cliente, BlockNeedsAReasonAndUnblockClearsIt)
{
    insereCliente(4, 1, QStringLiteral("BETO"));
    TfrmDetalheCliente f(nullptr, 4);
    f.show();
    EXPECT_FALSE(f.btBloquear->isEnabled());
    f.btEditar->click();
    f.btBloquear->click(); // justification cancelled: nothing changes
    EXPECT_EQ(f.qrCadastro.asInt(QStringLiteral("sit_001")), 4);
    // Stands in for the user in the justification window, which is titled by the action and shows
    // the customer's code. Accepting it with a text is what makes the block go ahead.
    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmMemo *>(d);
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Motivo de bloqueio de cliente"));
        EXPECT_EQ(m->edTitulo->text(), QStringLiteral("4"));
        m->Memo1->setPlainText(QStringLiteral("TROTE"));
        return int(QDialog::Accepted);
    });
    f.btBloquear->click();
    EXPECT_EQ(f.edMotivoBloqueio->text(), QStringLiteral("TROTE"));
    // A blocked customer can only be unblocked: blocking again and changing the active status are
    // both off, even before the save.
    EXPECT_FALSE(f.btBloquear->isEnabled());
    EXPECT_TRUE(f.btDesbloquear->isEnabled());
    EXPECT_FALSE(f.btAtivar->isEnabled());
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from clientes")).toInt(), 4); // only saved with "Salvar"
    f.btSalvar->click();
    // Saving writes the status 5 and the reason together.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 || '/' || obs_bloqueio from clientes")).toString(), QStringLiteral("5/TROTE"));
    EXPECT_FALSE(f.lbStatus->text().isEmpty());
    f.btEditar->click();
    dialogos.answer(MsgResult::Yes);
    f.btDesbloquear->click();
    // Only the last message is compared, because the dialogs of the earlier steps are still in the
    // record.
    EXPECT_EQ(mensagens().last(), QStringLiteral("Confirma o desbloqueio do cliente?"));
    f.btSalvar->click();
    // Unblocking returns the status to 4 and sets the reason to null, not to empty text; the
    // coalesce makes that visible in the joined result.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 || '/' || coalesce(obs_bloqueio, '<nulo>') from clientes")).toString(),
              QStringLiteral("4/<nulo>"));
}

TEST_F(cliente, SavingKeepsTheBalanceAndThePointsWrittenByAnotherTerminal)
{
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, saldo_atual, pontos_atuais) "
                                "values (20, 1, 'GIL', 50.00, 10)"));
    TfrmDetalheCliente f(nullptr, 20);
    f.show();
    EXPECT_EQ(f.lbPontos->text(), QStringLiteral("10"));
    f.btEditar->click();
    f.edNome->setText(QStringLiteral("GILBERTO"));
    // The click moves only the figure on the form, from the 10 it loaded to 11. The stored points
    // are changed by the save.
    f.btMaisPonto->click();
    EXPECT_EQ(f.lbPontos->text(), QStringLiteral("11"));
    // Another terminal closes a credit sale and gives points while the form is open.
    auto outro = testsupport::TestDatabase::instance().connect();
    // A movement of type "S" takes its value off the balance: 50.00 less 30.00 leaves 20.00.
    MovimentoContaCliente m;
    m.id_empresa = 1;
    m.id_cliente = 20;
    m.id_usuario = 10;
    m.valor = Currency::fromString(QStringLiteral("30.00"));
    m.tipo_movimento = QStringLiteral("S");
    m.observacao = QStringLiteral("VENDA");
    InserirMovimentoContaCliente(*outro, m);
    outro->execRaw(QStringLiteral("update clientes set pontos_atuais = pontos_atuais + 5 where cli_001 = 20"));
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty()) << qPrintable(mensagens().join('|'));
    // The save must add its own change to what is stored now instead of writing back what it
    // loaded: 10 + 5 from the other terminal + 1 from the click is 16. Writing the loaded values
    // would give 50.00 and 11 and lose the sale.
    EXPECT_EQ(valor(QStringLiteral("select cli_002 || '/' || saldo_atual || '/' || pontos_atuais from clientes")).toString(),
              QStringLiteral("GILBERTO/20.00/16"));
    // The label is brought up to the stored total after the save, not left at the 11 it showed.
    EXPECT_EQ(f.lbPontos->text(), QStringLiteral("16"));
    // Only a change of points, with two clicks down.
    f.btEditar->click();
    f.btMenosPonto->click();
    f.btMenosPonto->click();
    f.btSalvar->click();
    // Two clicks down from 16 give 14, saved although no other field was edited.
    EXPECT_EQ(valor(QStringLiteral("select pontos_atuais from clientes")).toInt(), 14);
}

TEST_F(cliente, ListOpensFromTheRibbonAndThePrintedListHoldsEveryCustomer)
{
    apoio::insereEmpresa(2, QStringLiteral("Filial"));
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_012, celular1) values "
                                "(1, 1, 'ZULMIRA', '(11)1111-1111', '(11)99999-1111'), (2, 1, 'ALBERTO', '(11)2222-2222', null), "
                                "(3, 2, 'MARCOS', null, '(21)98888-0000')"));
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmConsCliente"), argumentosDoMenu(QStringLiteral("TfrmConsCliente"))));
    auto *lista = qobject_cast<TfrmConsCliente *>(d.get());
    ASSERT_NE(lista, nullptr);
    // The list holds the two customers of the session's company; the report further down covers
    // all three, MARCOS of company 2 included.
    EXPECT_EQ(lista->qrConsulta->rowCount(), 2);
    EXPECT_EQ(lista->cbCampoFiltro->currentText(), QStringLiteral("Nome"));
    // findText() returns -1 for a missing entry: the status is not offered as a search field.
    EXPECT_EQ(lista->cbCampoFiltro->findText(QStringLiteral("Status")), -1);
    EXPECT_EQ(lista->cbCampoFiltro->count(), 6);
    lista->btImprimir->click(); // the preview of the printed list
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("RELATÓRIO DE TODOS OS CLIENTES"));

    // The report is given a pointer to this source, so the source is declared first and outlives
    // it.
    const QueryDataSource dados(dadosRelatorioClientes(db()));
    const auto r = relatorioClientes(&dados);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("clientes.pdf"));
    reports::exportPdf(r->prepare(), pdf);
    // Reads the text back out of the PDF with the external tool pdftotext, which must be installed
    // where the tests run. "-layout" keeps the columns in place and the final "-" sends the text
    // to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a machine without the tool stops here
    // and not at the text checks.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE TODOS OS CLIENTES"))) << qPrintable(texto);
    for (const char *cab : {"Código", "Nome", "Telefone", "Celular"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(cab))) << cab;
    EXPECT_TRUE(texto.contains(QStringLiteral("Quantidade: 3")));
    // Ordered by name, with the phone and the mobile of each.
    const int alberto = texto.indexOf(QStringLiteral("ALBERTO")), marcos = texto.indexOf(QStringLiteral("MARCOS")),
              zulmira = texto.indexOf(QStringLiteral("ZULMIRA"));
    // indexOf() gives -1 for a missing name. Checking only the first against 0 is enough, since
    // the other two must be greater still.
    EXPECT_TRUE(alberto >= 0 && alberto < marcos && marcos < zulmira);
    EXPECT_TRUE(texto.contains(QStringLiteral("(11)99999-1111")));
    EXPECT_TRUE(texto.contains(QStringLiteral("(21)98888-0000")));
}

namespace {

// Takes the place of the real reprint and keeps the sale numbers it was asked for, in order. The
// base type is a struct, so the inheritance is public and the object can be registered as it is.
struct ReimpressaoGravada : registers::ReimpressaoCupomVenda {
    QList<int> vendas;
    void ReimpressaoCupom(QWidget *, int id_venda) override { vendas << id_venda; }
};

} // namespace

TEST_F(cliente, FinancialTabListsThisCustomerAndReprintsAnOpenSale)
{
    apoio::insereEmpresa(2, QStringLiteral("Filial"));
    insereCliente(5, 1, QStringLiteral("LEA"));
    // The same code 5 in company 2, with a receivable of 999.00, would show up in the totals if
    // the form filtered by customer code alone.
    insereCliente(5, 2, QStringLiteral("LEA OUTRA EMPRESA"));
    // Sale 100 has two open instalments, the second with 10.00 already paid; sale 101 is settled,
    // with situation 7.
    db().execRaw(QStringLiteral(
        "insert into creceber (id_empresa, id_cliente, id_venda, data, valor_nota, valor, valor_pago, data_vencimento, "
        "id_situacao) values "
        "(1, 5, 100, '2026-12-01 10:00', 90.00, 45.00, 0, '2026-12-31', 4), "
        "(1, 5, 100, '2026-12-01 10:00', 90.00, 45.00, 10.00, '2027-01-31', 4), "
        "(1, 5, 101, '2026-12-02 11:00', 30.50, 30.50, 30.50, '2026-12-02', 7), "
        "(2, 5, 102, '2026-12-03 12:00', 999.00, 999.00, 0, '2026-12-03', 4)"));
    db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003) values (3, 1, 'PIZZA');"
                                "insert into venda (ven_001, emp_001, cli_001) values (100, 1, 5);"
                                "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_004, ite_005) "
                                "values (1, 100, 1, 3, 2, 45.00, 90.00)"));
    TfrmDetalheCliente f(nullptr, 5);
    f.show();
    ASSERT_EQ(f.qrHistorico->rowCount(), 2); // one line per sale, this company only
    EXPECT_EQ(f.qrHistorico->field(0, QStringLiteral("data")).asString(), QStringLiteral("01/12/2026"));
    // Each sale counts once by its full value: 90.00 + 30.50 = 120.50. Adding it per instalment
    // would count the 90.00 twice.
    EXPECT_EQ(f.lbTotalHistorico->text(), QStringLiteral("R$ 120,50"));
    EXPECT_EQ(f.qrProdutos->rowCount(), 1);
    EXPECT_EQ(f.qrProdutos->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    ASSERT_EQ(f.qrReceber->rowCount(), 2);
    // The remainder is the instalment less what was paid: 45.00 - 10.00 = 35.00.
    EXPECT_EQ(f.qrReceber->field(1, QStringLiteral("valor_restante")).asCurrency().toString(2), QStringLiteral("35.00"));
    EXPECT_EQ(f.qrRecebidas->rowCount(), 1);

    // Not wired yet: the reprint is not available.
    f.grHistorico->setCurrentIndex(f.qrHistorico->index(0, 0));
    f.acReimprimirCupom->trigger();
    EXPECT_EQ(mensagens(), QStringList{textoTelaIndisponivel()});
    ReimpressaoGravada r;
    defineReimpressaoCupom(&r);
    f.acReimprimirCupom->trigger();
    f.grHistorico->setCurrentIndex(f.qrHistorico->index(1, 0)); // paid: no reprint
    f.acReimprimirCupom->trigger();
    // The registration is a plain pointer to an object local to this test, so it is withdrawn
    // before that object goes out of scope.
    defineReimpressaoCupom(nullptr);
    // Three triggers, one reprint: the first came before the registration and the last was on the
    // paid sale 101.
    EXPECT_EQ(r.vendas, QList<int>{100});
}

// A credit sale of 100.00 with one instalment paid and one open is one line of the purchase history, open
// (its receipt may be reprinted), and "Total:" counts it once; a receivable typed without a sale is a line of
// its own.
TEST_F(cliente, APartlyPaidCreditSaleIsOneLineOfThePurchaseHistory)
{
    insereCliente(5, 1, QStringLiteral("LEA"));
    // Both instalments carry the full 100.00 in valor_nota, so a history that summed the rows
    // would show 200.00. The last row has no sale number.
    db().execRaw(QStringLiteral(
        "insert into creceber (id_empresa, id_cliente, id_venda, data, valor_nota, valor, valor_pago, data_vencimento, "
        "id_situacao) values "
        "(1, 5, 100, '2026-12-01 10:00', 100.00, 50.00, 50.00, '2026-12-31', 7), "
        "(1, 5, 100, '2026-12-01 10:00', 100.00, 50.00, 0, '2027-01-31', 4), "
        "(1, 5, null, '2026-12-05 09:00', 20.00, 20.00, 0, '2027-01-05', 4)"));
    TfrmDetalheCliente f(nullptr, 5);
    f.show();
    ASSERT_EQ(f.qrHistorico->rowCount(), 2);
    EXPECT_EQ(f.qrHistorico->field(0, QStringLiteral("id_venda")).asInt(), 100);
    EXPECT_EQ(f.qrHistorico->field(0, QStringLiteral("valor_nota")).asCurrency(), Currency::fromInt(100));
    // One instalment has situation 7 and the other 4; the joined line takes 4, because a sale with
    // anything still open counts as open.
    EXPECT_EQ(f.qrHistorico->field(0, QStringLiteral("id_situacao")).asInt(), 4);
    const Currency total = Currency::fromInt(100) + Currency::fromInt(20);
    // The total is 100.00 for the sale plus 20.00 for the receivable without one, 120.00 in all.
    EXPECT_EQ(f.lbTotalHistorico->text(), QStringLiteral("R$ ") + total.toBr(2));

    ReimpressaoGravada r;
    defineReimpressaoCupom(&r);
    f.grHistorico->setCurrentIndex(f.qrHistorico->index(0, 0));
    f.acReimprimirCupom->trigger();
    defineReimpressaoCupom(nullptr);
    EXPECT_EQ(r.vendas, QList<int>{100});
}

TEST_F(cliente, NeighbourhoodButtonsAndLookups)
{
    insereBairro(1, 1, QStringLiteral("CENTRO"));
    // Status 3 keeps this one out of the lookup, but its code 2 still counts for the numbering, so
    // the neighbourhood added below becomes 3.
    insereBairro(2, 1, QStringLiteral("INATIVO"), QStringLiteral("1"), 3);
    db().execRaw(QStringLiteral("insert into convenio (id_convenio, id_empresa, descricao) values (4, 1, 'SINDICATO')"));
    insereCliente(6, 1, QStringLiteral("TEO"));
    TfrmDetalheCliente f(nullptr, 6);
    f.show();
    f.btEditar->click();
    // "Incluir bairro": a new neighbourhood, then the lookup offers the active ones.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<TfrmDetalheBairro *>(d);
        b->edBairro->setText(QStringLiteral("PRAIA"));
        b->edTaxa->setText(QStringLiteral("7"));
        b->btSalvar->click();
        return int(QDialog::Accepted);
    });
    // A second function for the same click: btIncluirBairro opens the edit form and then the
    // lookup, and the queued functions are used in that order.
    dialogos.answerDialog([](QDialog *d) {
        auto *busca = static_cast<TfrmBuscaRegistro *>(d);
        EXPECT_EQ(busca->qrBusca->rowCount(), 2); // CENTRO and PRAIA, not the inactive one
        // Setting Tag to 1 and valor_retorno to a code stands for a user confirming that row,
        // without going through the grid.
        busca->Tag = 1;
        busca->valor_retorno = 3;
        return int(QDialog::Accepted);
    });
    f.btIncluirBairro->click();
    EXPECT_EQ(f.edBairro->text(), QStringLiteral("3"));
    EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("PRAIA"));
    // The second button edits that neighbourhood; its new name shows at once.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<TfrmDetalheBairro *>(d);
        // The edit form must open already in the edit state, which is why the new name can be set
        // with no click on Edit.
        EXPECT_EQ(b->qrCadastro.state(), EstadoRegistro::Editando);
        b->edBairro->setText(QStringLiteral("PRAIA GRANDE"));
        b->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btEditarBairro->click();
    // The code stays 3 while its description changes, so the form has to read the name again after
    // the edit form closes.
    EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("PRAIA GRANDE"));
    dialogos.answerDialog([](QDialog *d) {
        auto *busca = static_cast<TfrmBuscaRegistro *>(d);
        busca->Tag = 1;
        busca->valor_retorno = 4;
        return int(QDialog::Accepted);
    });
    f.btBuscaConvenio->click();
    EXPECT_EQ(f.lbConvenioDesc->text(), QStringLiteral("SINDICATO"));
    // Stored only now, with the customer form already open: the lookup reads the cities when it
    // opens, so it finds this one row.
    insereCidade(40, QStringLiteral("PALMAS"), 17);
    dialogos.answerDialog([](QDialog *d) {
        auto *busca = static_cast<TfrmBuscaRegistro *>(d);
        EXPECT_EQ(busca->qrBusca->rowCount(), 1);
        busca->Tag = 1;
        busca->valor_retorno = 40;
        return int(QDialog::Accepted);
    });
    f.btBuscaCidade->click();
    EXPECT_EQ(f.edCidadeDesc->text(), QStringLiteral("PALMAS"));
    EXPECT_EQ(f.edUF->text(), QStringLiteral("TO"));
    // No function is queued for this window, so it closes without a choice, and the city picked
    // just before must remain.
    f.btBuscaCep->click(); // cancelled: nothing changes
    EXPECT_EQ(f.edCidade->text(), QStringLiteral("40"));
    f.btSalvar->click();
    // cep_003 holds the neighbourhood's name as last edited, PRAIA GRANDE, next to its code 3, so
    // the save must take the refreshed name.
    EXPECT_EQ(valor(QStringLiteral("select bai_001 || '/' || cep_003 || '/' || id_convenio || '/' || cid_001 || '/' || uf "
                                   "from clientes")).toString(),
              QStringLiteral("3/PRAIA GRANDE/4/40/TO"));
}
