// Suppliers: type switch, tax-id questions, postal code and city reactions, codes stored as shown by two
// terminals at once, delete or inactivate with the lookup, the lookup's new-supplier button and the
// printed list of one company.
#include "registers/tests/cadastros_apoio.h"

#include "platform/reports/Output.h"
#include "registers/uFornecedor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace core;
using namespace registers;
using cadastros::exec;
using cadastros::valor;

namespace {

// Seeds one country, state, city and postal code, each row naming the key of the one before, hence
// the order of the inserts. The scripted dialogs are a member, so they are in place before SetUp
// runs and for the whole test.
class fornecedor : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadastros::prepara();
        exec(QStringLiteral("insert into paises (pai_001, pai_002) values (901, 'BRASIL') on conflict do nothing"));
        exec(QStringLiteral("insert into estados (est_001, est_002, est_003, pai_001) values (935, 'SAO PAULO', 'SP', 901) "
                            "on conflict do nothing"));
        exec(QStringLiteral("insert into cidades (cid_001, cid_002, cid_003, est_001) values (9001, 'CAMPINAS', '3509502', "
                            "935) on conflict do nothing"));
        // The lookup below finds this test's CAMPINAS alone, not the shipped municipalities of that name.
        exec(QStringLiteral("delete from cidades where cid_002 ilike '%campinas%' and cid_001 <> 9001"));
        // Deleted and inserted again, unlike the rows above, so that the street and district are
        // exactly these even if an earlier run left a changed row.
        exec(QStringLiteral("delete from ceps where cep_001 = 9001"));
        exec(QStringLiteral("insert into ceps (cep_001, cep_002, cep_003, cep_004, cid_001) values "
                            "(9001, '13010-000', 'CENTRO', 'RUA BARAO DE JAGUARA', 9001)"));
    }
    testsupport::ScriptedDialogs dialogos;
};

// The name fills both the trade and the legal name. The tax id is stored just as given, punctuated
// or not, which the duplicate cases rely on, and the caller picks the code, which may repeat
// across companies.
void insere(int id, int emp, const QString &nome, const QString &cnpj, int situacao = 4)
{
    exec(QStringLiteral("insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, "
                        "id_situacao, telefone1, celular1) values (:id, :emp, :n, :n, :c, :s, '1111-1111', '9999-9999')"),
         Params{{QStringLiteral("id"), id},
                {QStringLiteral("emp"), emp},
                {QStringLiteral("n"), nome},
                {QStringLiteral("c"), cnpj},
                {QStringLiteral("s"), situacao}});
}

// The expected text must match to the character, including the \r\n breaks; id and nome are those
// of the supplier already stored, not of the one being typed.
QString duplicado(const QString &doc, int id, const QString &nome)
{
    return QStringLiteral("O %1 informado já está cadastrado para o fornecedor: \r\n%2 - %3\r\n"
                          "Deseja continuar com o registro mesmo assim?")
        .arg(doc)
        .arg(id)
        .arg(nome);
}

const QString cnpjInvalido = QStringLiteral("O CNPJ informado é inválido! Deseja continuar com o registro mesmo assim?");

} // namespace

TEST_F(fornecedor, NewSupplierIsALegalPersonAndTheTypeSwitchesTheTaxIdBoxes)
{
    // The clock is fixed only while the form opens, which is when the registration date is taken.
    // The 15 seconds do not appear in the box, which shows 09:30.
    setRelogio([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15)); });
    TfrmDetalheFornecedor f(nullptr, 0);
    f.show();
    setRelogio({});
    EXPECT_EQ(f.edDataCadastro->text(), QStringLiteral("17/12/2026 09:30"));
    EXPECT_EQ(f.cbTipoPessoa->currentData().toString(), QStringLiteral("J"));
    EXPECT_TRUE(f.edCNPJ->isEnabled());
    EXPECT_FALSE(f.edCPF->isEnabled());
    // Picks the entry by its stored code, so the test does not depend on the order of the items.
    f.cbTipoPessoa->setCurrentIndex(f.cbTipoPessoa->findData(QStringLiteral("F")));
    EXPECT_FALSE(f.edCNPJ->isEnabled());
    EXPECT_TRUE(f.edCPF->isEnabled());
    f.edNomeFantasia->setText(QStringLiteral("ACME"));
    // Only the trade name is filled, so the save stops at the legal name. The same form is then
    // completed and saved, which shows that a refused save leaves it usable.
    f.btSalvar->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("O campo obrigatório Razão social não foi preenchido!")});
    dialogos.clear();
    f.edRazaoSocial->setText(QStringLiteral("ACME LTDA"));
    f.edCPF->setText(QStringLiteral("123.456.789-09"));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // The CPF typed with dots and dash is stored as digits alone. Code 1 is the first in an empty
    // table. In SQL, joining a null gives null, so a missing column would spoil the whole string
    // and fail the comparison.
    EXPECT_EQ(valor(QStringLiteral("select id_fornecedor || '/' || tipo_pessoa || '/' || cpf || '/' || id_situacao || '/' "
                                   "|| id_usuario_cadastro || '/' || (data_cadastro is not null) from fornecedor"))
                  .toString(),
              QStringLiteral("1/F/12345678909/4/10/true"));
}

TEST_F(fornecedor, TaxIdQuestionsAsCases)
{
    // The two stored forms, one punctuated and one plain, are both met by a number typed the other
    // way, so the comparison has to ignore punctuation. Code 1 occurs in both companies.
    insere(1, 1, QStringLiteral("ACME"), QStringLiteral("12.345.678/0001-95"));
    insere(2, 1, QStringLiteral("TORTO"), QStringLiteral("12345678000196"));
    insere(1, 2, QStringLiteral("FILIAL"), QStringLiteral("11222333000181"));
    // One visit to the CNPJ box: the text typed, the replies queued in order, the questions
    // expected in that order, and the text left afterwards, empty when a No clears the box.
    struct Caso {
        QString digitado;
        QList<MsgResult> respostas;
        QStringList perguntas;
        QString fica;
    };
    // The check digits are asked about first, and a No there ends the matter. For
    // 12.345.678/0001-96 the digits should be 95: answering No gives one question and an empty
    // box, while Yes leads on to the duplicate question about supplier 2, whose stored number is
    // equally invalid.
    const QList<Caso> casos{
        {"11.444.777/0001-61", {}, {}, "11.444.777/0001-61"},                             // valid, unique
        {"12ABC34501DE35", {}, {}, "12ABC34501DE35"},                                     // alphanumeric, valid
        {"12345678000195", {MsgResult::No}, {duplicado("CNPJ", 1, "ACME")}, ""},          // same digits as 1
        {"12345678000195", {MsgResult::Yes}, {duplicado("CNPJ", 1, "ACME")}, "12345678000195"},
        {"12.345.678/0001-96", {MsgResult::No}, {cnpjInvalido}, ""},
        {"12.345.678/0001-96", {MsgResult::Yes, MsgResult::No}, {cnpjInvalido, duplicado("CNPJ", 2, "TORTO")}, ""},
        {"11222333000181", {}, {}, "11222333000181"}, // another company's supplier is no duplicate
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        // A new form for each case, never saved, so no case becomes a duplicate for the next.
        TfrmDetalheFornecedor f(nullptr, 0);
        f.show();
        dialogos.clear();
        for (MsgResult r : c.respostas)
            dialogos.answer(r);
        f.edCNPJ->setText(c.digitado);
        // Setting text from code does not move the focus, so the exit handler is called directly.
        f.edCNPJExit();
        EXPECT_EQ(dialogos.texts(), c.perguntas);
        EXPECT_EQ(f.edCNPJ->text(), c.fica);
    }
    TfrmDetalheFornecedor f(nullptr, 0);
    f.show();
    f.cbTipoPessoa->setCurrentIndex(1);
    dialogos.clear();
    dialogos.answer(MsgResult::No);
    // The digits 123456789 lead to check digits 09: the first sum is 210, which gives 0, and the
    // second is 255, which gives 9. Ending in 00 therefore fails on the second digit.
    f.edCPF->setText(QStringLiteral("123.456.789-00"));
    f.edCPFExit();
    EXPECT_EQ(dialogos.texts(),
              QStringList{QStringLiteral("O CPF informado é inválido! Deseja continuar com o registro mesmo assim?")});
    EXPECT_TRUE(f.edCPF->text().isEmpty());
}

TEST_F(fornecedor, PostalCodeFillsOnlyEmptyFieldsAndTheCityFillsItsNameAndState)
{
    TfrmDetalheFornecedor f(nullptr, 0);
    f.show();
    // Filled before the postal code is left, to show that the street from the table, RUA BARAO DE
    // JAGUARA, does not replace what the user typed, while the empty district is filled.
    f.edLogradouro->setText(QStringLiteral("RUA JA DIGITADA"));
    f.edCep->setText(QStringLiteral("13010-000"));
    f.edCepExit();
    EXPECT_EQ(f.edLogradouro->text(), QStringLiteral("RUA JA DIGITADA"));
    EXPECT_EQ(f.edBairro->text(), QStringLiteral("CENTRO"));
    // The postal code row holds only the city's key; the name and the state's abbreviation come
    // from the city and state rows behind it.
    EXPECT_EQ(f.edIdCidade->text(), QStringLiteral("9001"));
    EXPECT_EQ(f.edCidade->text(), QStringLiteral("CAMPINAS"));
    EXPECT_EQ(f.edUF->text(), QStringLiteral("SP"));
    f.edCidade->setText(QStringLiteral("OUTRA"));
    f.edIdCidade->setText(QStringLiteral("9001"));
    f.edIdCidadeExit(); // the city overwrites its copies
    EXPECT_EQ(f.edCidade->text(), QStringLiteral("CAMPINAS"));
    // No city has this code, so the box is emptied after the message and no dangling key can be
    // saved.
    f.edIdCidade->setText(QStringLiteral("987654"));
    f.edIdCidadeExit();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Cidade não encontrada(o)!")});
    EXPECT_TRUE(f.edIdCidade->text().isEmpty());

    // Esc while inserting keeps the form open.
    dialogos.clear();
    f.edLogradouro->setFocus();
    QTest::keyClick(f.edLogradouro, Qt::Key_Escape);
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Tabela em modo de Edição/Inserção")});
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Vantora"));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(fornecedor, TwoTerminalsCreatingSuppliersGetDifferentCodesAndEachFormShowsItsOwn)
{
    // With code 4 taken, both new codes must be above 4.
    insere(4, 1, QStringLiteral("ANTIGO"), QString());
    cadastros::DoisTerminais<TfrmDetalheFornecedor> t;
    TfrmDetalheFornecedor &a = *t.a, &b = *t.b;
    // Compared before either form is saved, so the codes must already differ while both are open.
    EXPECT_NE(a.edCodigo->text(), b.edCodigo->text());
    // Saved in the order b, then a, so the result cannot depend on the first form being the first
    // to save.
    for (TfrmDetalheFornecedor *f : {&b, &a}) {
        f->edNomeFantasia->setText(f == &a ? QStringLiteral("A") : QStringLiteral("B"));
        f->edRazaoSocial->setText(QStringLiteral("R"));
        f->btSalvar->click();
    }
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // Reads each row by the code its form still shows. Had a save stored another code than the one
    // displayed, the name found would be missing or the other form's.
    for (TfrmDetalheFornecedor *f : {&a, &b}) {
        EXPECT_GT(f->edCodigo->text().toInt(), 4);
        EXPECT_EQ(valor(QStringLiteral("select nome_fantasia from fornecedor where id_empresa = 1 and id_fornecedor = %1")
                            .arg(f->edCodigo->text()))
                      .toString(),
                  f->edNomeFantasia->text());
    }
}

TEST_F(fornecedor, InactivatedSupplierLeavesTheLookupAndTheLookupRegistersNewOnes)
{
    insere(1, 1, QStringLiteral("ACME"), QString());
    insere(2, 1, QStringLiteral("BETA"), QString());
    {
        // Names supplier 1 of company 1 by both key columns. While this object is in scope, the
        // delete button keeps the row and sets its situation to 3; the block ends its life before
        // the lookup is tested.
        cadastros::Uso uso(QStringLiteral("fornecedor"), {QStringLiteral("id_fornecedor"), QStringLiteral("id_empresa")},
                           {1, 1});
        TfrmDetalheFornecedor f(nullptr, 1);
        f.show();
        f.btExcluir->click();
    }
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from fornecedor where id_fornecedor = 1")).toInt(), 3);
    // The last argument is the filter: situation 4 leaves out supplier 1, now at 3, and only BETA
    // remains.
    TfrmBuscafornecedores busca(nullptr,
                                QStringLiteral("select id_fornecedor, nome_fantasia, razao_social, "
                                               "fn_situacoes(id_situacao) as status from fornecedor"),
                                {0, 1, 2, 3},
                                {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão Social"),
                                 QStringLiteral("Status")},
                                1, 0, QStringLiteral("id_empresa = 1 and id_situacao = 4"));
    busca.show();
    busca.btPesquisarClick();
    ASSERT_EQ(busca.qrBusca->rowCount(), 1);
    EXPECT_EQ(busca.qrBusca->result().field(0, 0).asInt(), 2);
    // Queued before the click, because the click does not return until the modal form closes. The
    // function plays the user inside that form, and its return value becomes the dialog's result.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = qobject_cast<TfrmDetalheFornecedor *>(d);
        EXPECT_TRUE(f);
        f->edNomeFantasia->setText(QStringLiteral("NOVO"));
        f->edRazaoSocial->setText(QStringLiteral("NOVO LTDA"));
        f->btSalvar->click();
        return int(QDialog::Accepted);
    });
    busca.btCadastraFornecedor->click();
    EXPECT_EQ(dialogos.shown().last().className, QStringLiteral("registers::TfrmDetalheFornecedor"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from fornecedor where nome_fantasia = 'NOVO'")).toInt(), 1);
    EXPECT_EQ(busca.qrBusca->rowCount(), 1); // as it was, until searched again
    // Searching again finds BETA and NOVO; the inactivated ACME is still left out.
    busca.btPesquisarClick();
    EXPECT_EQ(busca.qrBusca->rowCount(), 2);
}

TEST_F(fornecedor, PrintedListOfACompanyHoldsOnlyItsSuppliers)
{
    // Code 1 exists in both companies, so a list filtered by code alone, or not at all, would show
    // MATRIZ FORNECE or count three suppliers instead of two.
    insere(1, 1, QStringLiteral("MATRIZ FORNECE"), QString());
    insere(1, 2, QStringLiteral("FILIAL ALFA"), QString());
    insere(2, 2, QStringLiteral("FILIAL BETA"), QString());
    const auto rel = MontaRelatorioFornecedores(conexao(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/fornecedores.pdf");
    // Checks the text of the real PDF rather than the report's objects; the temporary directory,
    // and the file with it, goes when the test ends.
    reports::exportPdf(rel->relatorio.prepare(), pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE FORNECEDORES"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("FILIAL ALFA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("FILIAL BETA")));
    EXPECT_FALSE(texto.contains(QStringLiteral("MATRIZ FORNECE")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Quantidade: 2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("1 de 1")));
    // Both names were found above, so neither position is -1 and the comparison really tests the
    // print order.
    EXPECT_LT(texto.indexOf(QStringLiteral("FILIAL ALFA")), texto.indexOf(QStringLiteral("FILIAL BETA")));
}

TEST_F(fornecedor, ListPrintsThroughThePreviewAndTheLookupsFillTheForm)
{
    insere(1, 1, QStringLiteral("ACME"), QString());
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmConsFornecedor"),
                                        cadastros::argumentos(QStringLiteral("TfrmConsFornecedor"))));
    // The cast relies on criaTela building the class whose name it was given.
    auto *lista = static_cast<TfrmConsFornecedor *>(d.get());
    lista->show();
    lista->btImprimir->click();
    ASSERT_EQ(dialogos.count(), 1);
    // The preview is recorded as a modal dialog and the click returns, so the test needs no one to
    // close it.
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);

    TfrmDetalheFornecedor f(nullptr, 0);
    f.show();
    dialogos.answerDialog([](QDialog *b) {
        auto *busca = qobject_cast<TfrmBuscaRegistro *>(b);
        EXPECT_TRUE(busca);
        // Part of the code is enough: 13010 finds the single row 13010-000. This form's street is
        // still empty, so here the table's street does fill it.
        busca->edBusca->setText(QStringLiteral("13010"));
        busca->btPesquisarClick();
        EXPECT_EQ(busca->qrBusca->rowCount(), 1);
        busca->btConfirmaClick();
        return int(QDialog::Accepted);
    });
    f.btBuscaCep->click();
    EXPECT_EQ(f.edCep->text(), QStringLiteral("13010-000"));
    EXPECT_EQ(f.edLogradouro->text(), QStringLiteral("RUA BARAO DE JAGUARA"));
    // Clears whatever code the postal code lookup brought, so the 9001 checked at the end can only
    // come from the city lookup.
    f.edIdCidade->clear();
    dialogos.answerDialog([](QDialog *b) {
        auto *busca = qobject_cast<TfrmBuscaRegistro *>(b);
        // Typed in lower case to show that the search ignores case. One row is expected because
        // SetUp removed the other cities of that name.
        busca->edBusca->setText(QStringLiteral("campinas"));
        busca->btPesquisarClick();
        EXPECT_EQ(busca->qrBusca->rowCount(), 1);
        busca->btConfirmaClick();
        return int(QDialog::Accepted);
    });
    f.btBuscaCidade->click();
    EXPECT_EQ(f.edIdCidade->text(), QStringLiteral("9001"));
}
