// Payment forms and payment conditions: new-form defaults, card fields and their checks, the bank account
// code, the fiscal fields by the terminal setting, the credit-account account, the PIX secret, and the
// instalments generated and written with their condition.
#include "registers/tests/cadastros_apoio.h"

#include "registers/uCondicaoPagamento.h"
#include "registers/uFormaPgto.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/uBuscaRegistro.h"

using namespace core;
using namespace registers;
using cadastros::exec;
using cadastros::valor;

namespace {

// Fixture with one bank account and one receivable account for company 1. Account 2 belongs to
// company 2 and exists to be refused.
class pagamentos : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        exec(QStringLiteral("insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco) values "
                            "(1, 1, '0001', '123-4', 'BANCO UM'), (2, 2, '9', '9', 'OUTRA EMPRESA')"));
        exec(QStringLiteral("insert into conta (id_conta, id_empresa, descricao) values (1, 1, 'VENDAS A PRAZO')"));
    }
};

// Returns the first value of the query as text. The queries join columns with ||, and in SQL one
// null makes the whole result null, so a column that was unexpectedly left empty turns the text
// empty and the comparison fails.
QString linha(const QString &sql)
{
    return valor(sql).toString();
}

} // namespace

// The first form is opened with the fiscal setting off, the second after switching it on. The
// setting has to be written before the form is built for this one to show the fiscal fields.
TEST_F(pagamentos, NewPaymentFormGetsItsDefaultsAndTheFiscalFieldsFollowTheSetting)
{
    {
        // A block of its own, so that this form is gone before the setting changes.
        TfrmDetalheFormaPgto f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.cbBandeira->currentData().toString(), QStringLiteral("O"));
        EXPECT_EQ(f.edCodigoEcf->value(), 1);
        EXPECT_FALSE(f.ckEmiteFiscal->isVisible());
        EXPECT_FALSE(f.cbTipoFiscal->isVisible());
        EXPECT_FALSE(f.edContaCorrente->isEnabled());
        f.edDescricao->setText(QStringLiteral("DINHEIRO"));
        // A description alone is enough to save: the remaining columns come from the defaults
        // compared below.
        f.btSalvar->click();
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    }
    // The date of registration is reduced to whether it is filled, as its value is not the point
    // here.
    EXPECT_EQ(linha(QStringLiteral("select for_001 || '/' || sit_001 || '/' || bandeira_cartao || '/' || codigo_ecf || '/' "
                                   "|| emite_fiscal || '/' || tipo_fiscal || '/' || b_fiado || '/' || b_tef || '/' || pix "
                                   "|| '/' || usu_001_1 || '/' || (dat_001_1 is not null) from formapgto")),
              QStringLiteral("1/4/O/1/false/0/false/false/false/10/true"));

    // Stored as true, the setting makes the fiscal check box visible. The list of coupon kinds
    // stays hidden until that box is ticked.
    settings_print::chaves::CKOCULTAR_MENU_FISCAL.gravar(true);
    TfrmDetalheFormaPgto f(nullptr, 0);
    f.show();
    EXPECT_TRUE(f.ckEmiteFiscal->isVisible());
    EXPECT_FALSE(f.cbTipoFiscal->isVisible());
    f.edDescricao->setText(QStringLiteral("CARTAO"));
    f.ckEmiteFiscal->click();
    EXPECT_TRUE(f.cbTipoFiscal->isVisible());
    // The box is ticked but no kind is chosen, so the save is refused and the form stays open for
    // the correction below.
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Por favor selecione uma opção válida: SAT, ECF ou NFC-e"));
    // Chosen by the data value that is stored, not by position, so reordering the entries does not
    // matter.
    f.cbTipoFiscal->setCurrentIndex(f.cbTipoFiscal->findData(3));
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select emite_fiscal || '/' || tipo_fiscal from formapgto where for_002 = 'CARTAO'")),
              QStringLiteral("true/3"));
    f.btEditar->click();
    f.ckEmiteFiscal->click(); // unticked: no coupon kind
    EXPECT_FALSE(f.cbTipoFiscal->isVisible());
    // Kind 3 had been saved before; unticking the box has to write 0 over it, not just hide the
    // list.
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select emite_fiscal || '/' || tipo_fiscal from formapgto where for_002 = 'CARTAO'")),
              QStringLiteral("false/0"));
    // Turns the setting off again, since gravar() stores it beyond the life of this form.
    settings_print::chaves::CKOCULTAR_MENU_FISCAL.gravar(false);
}

// Goes through the refusals on one new form, saves it with good values, and then unticks the card
// control to see the values emptied.
TEST_F(pagamentos, CardFieldsAreCheckedStoredAndClearedWhenUnticked)
{
    // The three fields as typed, and the message expected for them. One field is wrong in each
    // case, so the message shows which check answered.
    struct Caso {
        QString taxa, prazo, conta, mensagem;
    };
    // The message quotes the text typed, and %1 is replaced by it in the cases below.
    const QString invalido = QStringLiteral("\"%1\" não é um valor válido para \"Taxa do cartão\". Digite só números, com "
                                            "vírgula antes das casas decimais (ex.: 1.234,56).");
    // The comma is the decimal sign and the dot separates thousands, which is why "2.5" is refused
    // as a number instead of being read as 2.5 or 25. "0,005" is a number, but with three
    // decimals, and gets its own message rather than being rounded.
    const QList<Caso> casos{
        {"", "30", "1", "O valor da taxa de cartão não pode ser vazio"},
        {"0", "30", "1", "O valor da taxa de cartão não pode ser menor ou iqual a 0"},
        {"-5,00", "30", "1", "O valor da taxa de cartão não pode ser menor ou iqual a 0"},
        {"abc", "30", "1", invalido.arg(QStringLiteral("abc"))},
        {"1,2,3", "30", "1", invalido.arg(QStringLiteral("1,2,3"))},
        {"2.5", "30", "1", invalido.arg(QStringLiteral("2.5"))},
        {"0,005", "30", "1", "\"Taxa do cartão\" aceita no máximo 2 casas decimais."},
        {"2,5", "", "1", "O prazo de cartão não pode ser menor ou iqual a 0"},
        {"2,5", "0", "1", "O prazo de cartão não pode ser menor ou iqual a 0"},
        {"2,5", "30", "", "Conta corrente não pode ser vazio"},
    };
    TfrmDetalheFormaPgto f(nullptr, 0);
    f.show();
    f.edDescricao->setText(QStringLiteral("CREDITO"));
    // The account and the fee can be edited once the card control is ticked; typing the cases
    // below depends on it.
    f.ckControleCartao->click();
    EXPECT_TRUE(f.edContaCorrente->isEnabled());
    EXPECT_TRUE(f.edTaxaCartao->isEnabled());
    // After each refusal the form must still be inserting, with the typed text in place and no row
    // written, so the next case can go on with the same form.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        dialogos.clear();
        f.edTaxaCartao->setText(c.taxa);
        f.edPrazoCartao->setText(c.prazo);
        f.edContaCorrente->setText(c.conta);
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("alerta"));
        EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
        EXPECT_EQ(f.edTaxaCartao->text(), c.taxa); // the text typed stays
        EXPECT_EQ(valor(QStringLiteral("select count(*) from formapgto")).toInt(), 0);
    }
    dialogos.clear();
    f.edTaxaCartao->setText(QStringLiteral("2,5"));
    f.edPrazoCartao->setText(QStringLiteral("30"));
    f.edContaCorrente->setText(QStringLiteral("1"));
    // Setting the text does not look the account up; the exit handler does, and fills the label
    // with bank, branch and account number.
    f.edContaCorrenteExit();
    EXPECT_EQ(f.lbContaCorrente->text(), QStringLiteral("BANCO UM  - 0001  - 123-4"));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // The fee typed as "2,5" is stored as 2.50: the comma was read as the decimal sign.
    EXPECT_EQ(linha(QStringLiteral("select utiliza_controle_cartao || '/' || taxa_cartao || '/' || prazo_cartao || '/' || "
                                   "id_contacorrente from formapgto")),
              QStringLiteral("true/2.50/30/1"));
    f.btEditar->click();
    // Unticking clears the fee at once in the form. After saving, the columns have to be null and
    // not 0; coalesce turns each null into a dash so that the joined text does not become null
    // itself.
    f.ckControleCartao->click();
    EXPECT_TRUE(f.edTaxaCartao->text().isEmpty());
    EXPECT_FALSE(f.edContaCorrente->isEnabled());
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select utiliza_controle_cartao || '/' || coalesce(taxa_cartao::text, '-') || '/' || "
                                   "coalesce(prazo_cartao::text, '-') || '/' || coalesce(id_contacorrente::text, '-') "
                                   "from formapgto")),
              QStringLiteral("false/-/-/-"));
}

// Reaches the account in two ways, through the search dialog and by typing its code, and expects
// the same company rule from both.
TEST_F(pagamentos, BankAccountCodeIsCheckedAgainstTheCompanysLiveAccounts)
{
    TfrmDetalheFormaPgto f(nullptr, 0);
    f.show();
    // The code field is disabled until the card control is ticked, and a disabled field would not
    // react to the mouse click below.
    f.ckControleCartao->click();
    struct Caso {
        QString codigo, mensagem, campo;
    };
    // Registered before the click, which opens the search as a modal dialog. The single row found
    // means that account 2, of another company, is not offered.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_TRUE(b);
        b->btPesquisarClick();
        EXPECT_EQ(b->qrBusca->rowCount(), 1); // the company's live accounts
        b->btConfirmaClick();
        return int(QDialog::Accepted);
    });
    // A real mouse event is sent, since it is the click on the field that opens the search.
    QTest::mouseClick(f.edContaCorrente, Qt::LeftButton);
    EXPECT_EQ(f.edContaCorrente->text(), QStringLiteral("1"));
    EXPECT_EQ(f.lbContaCorrente->text(), QStringLiteral("BANCO UM  - 0001  - 123-4"));
    // A code that is not a number stays in the field to be corrected, while a number without an
    // account of this company is cleared. The valid code comes last and shows that the form
    // recovers from both.
    for (const Caso &c : QList<Caso>{{"abc", "Código da conta bancária inválido!", "abc"},
                                     {"2", "Conta corrente não encontrado!", ""}, // another company's account
                                     {"1", "", "1"}}) {
        dialogos.clear();
        f.edContaCorrente->setText(c.codigo);
        f.edContaCorrenteExit();
        EXPECT_EQ(dialogos.texts().join(QLatin1Char('|')), c.mensagem);
        EXPECT_EQ(f.edContaCorrente->text(), c.campo);
        // The label is filled exactly when there was no message, so the name of an earlier account
        // never remains beside a refused code.
        EXPECT_EQ(f.lbContaCorrente->text().isEmpty(), !c.mensagem.isEmpty());
    }
}

// Ticking the credit mark enables the account field and makes it compulsory. Saving without it is
// refused first, then an unknown code, and then the valid one is stored.
TEST_F(pagamentos, CreditAccountFormNeedsAnAccount)
{
    TfrmDetalheFormaPgto f(nullptr, 0);
    f.show();
    EXPECT_FALSE(f.edConta->isEnabled());
    f.edDescricao->setText(QStringLiteral("FIADO"));
    f.ckFiado->click();
    EXPECT_TRUE(f.edConta->isEnabled());
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Informe o tipo de conta para Fiado!"));
    dialogos.clear();
    // Code 7 does not exist. The field is emptied, so the refused code cannot be saved afterwards.
    f.edConta->setText(QStringLiteral("7"));
    f.edContaExit();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Conta não encontrada(o)!")});
    EXPECT_TRUE(f.edConta->text().isEmpty());
    f.edConta->setText(QStringLiteral("1"));
    f.edContaExit();
    EXPECT_EQ(f.lbConta->text(), QStringLiteral("VENDAS A PRAZO"));
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select b_fiado || '/' || id_conta from formapgto")), QStringLiteral("true/1"));
}

// The fiscal type is guarded twice: ticking the credit mark moves it from 1 to 5, and saving
// checks it again because the user can choose 1 back.
TEST_F(pagamentos, CreditAccountFormIsNeverOfTheCashFiscalType)
{
    TfrmDetalheFormaPgto f(nullptr, 0);
    f.show();
    f.edDescricao->setText(QStringLiteral("FIADO"));
    // The starting value is asserted, as the correction to 5 would prove nothing if the form did
    // not begin at 1.
    ASSERT_EQ(f.cbSfiCodigo->currentData().toInt(), 1);
    f.ckFiado->click();
    EXPECT_EQ(f.cbSfiCodigo->currentData().toInt(), 5);   // corrected to "Crédito Loja"
    f.edConta->setText(QStringLiteral("1"));
    f.edContaExit();
    // chosen back by hand: refused, nothing stored
    f.cbSfiCodigo->setCurrentIndex(f.cbSfiCodigo->findData(1));
    // The account is already valid here, so the one message can come only from the fiscal type.
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("\"Dinheiro\""))) << dialogos.shown()[0].text.toStdString();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from formapgto")).toInt(), 0);
    dialogos.clear();
    f.cbSfiCodigo->setCurrentIndex(f.cbSfiCodigo->findData(5));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linha(QStringLiteral("select b_fiado || '/' || sfi_codigo from formapgto")), QStringLiteral("true/5"));
}

// The secret is write-only for the user: the form accepts it and stores it, but neither shows it
// nor loads it back. An empty field on saving therefore means "keep what is stored", not "erase
// it".
TEST_F(pagamentos, PixSecretIsStoredNeverShownAndKeptWhenNotRetyped)
{
    // A distinctive text, so that finding it in a message or in a file cannot be a coincidence.
    const QString segredo = QStringLiteral("pix-s3cr3t-do-psp");
    int id = 0;
    {
        TfrmDetalheFormaPgto f(nullptr, 0);
        f.show();
        f.edDescricao->setText(QStringLiteral("PIX"));
        f.ckPix->click();
        f.edPixClientId->setText(QStringLiteral("cliente"));
        f.edPixClientSecret->setText(segredo);
        f.btSalvar->click();
        // The field is emptied right after saving, while the form is still open.
        EXPECT_TRUE(f.edPixClientSecret->text().isEmpty());
        id = f.edCodigo->text().toInt();
    }
    EXPECT_EQ(linha(QStringLiteral("select pix_client_secret from formapgto")), segredo);
    TfrmDetalheFormaPgto f(nullptr, id);
    f.show();
    EXPECT_TRUE(f.edPixClientSecret->text().isEmpty());
    EXPECT_EQ(f.edPixClientSecret->echoMode(), QLineEdit::Password);
    // The field being empty is not enough: the record behind the form must not hold the secret
    // either, so it reads as null although the column is filled.
    EXPECT_TRUE(f.qrCadastro.value(QStringLiteral("pix_client_secret")).isNull());
    // Another field is changed and the secret left blank. The stored secret must survive this
    // save.
    f.btEditar->click();
    f.edPixChave->setText(QStringLiteral("chave@pix"));
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select pix_chave || '/' || pix_client_secret from formapgto")),
              QStringLiteral("chave@pix/") + segredo);
    // Looks for leaks on the two remaining paths: the texts shown to the user and the files
    // written under the test's home directory.
    for (const QString &t : dialogos.texts())
        EXPECT_FALSE(t.contains(segredo));
    EXPECT_TRUE(cadastros::nenhumArquivoContem(home.path(), segredo));
    f.btEditar->click();
    // Typing a new value is the way to replace the secret.
    f.edPixClientSecret->setText(QStringLiteral("novo"));
    f.btSalvar->click();
    EXPECT_EQ(linha(QStringLiteral("select pix_client_secret from formapgto")), QStringLiteral("novo"));
}

// Needs no database or form. Instalment i, counted from 1, falls at i times the period; with a
// down payment the count starts at 0, so 4 instalments of 15 days give 0, 15, 30 and 45. A period
// of 0 gives day 0, and no instalments give an empty list.
TEST(parcelas, DaysOfEachInstalment)
{
    struct Caso {
        int n, periodo;
        bool entrada;
        QList<int> dias;
    };
    for (const Caso &c : QList<Caso>{{3, 30, false, {30, 60, 90}},
                                     {3, 30, true, {0, 30, 60}},
                                     {4, 15, true, {0, 15, 30, 45}},
                                     {1, 0, false, {0}},
                                     {0, 30, false, {}}})
        EXPECT_EQ(DiasParcelas(c.n, c.periodo, c.entrada), c.dias) << c.n << "/" << c.periodo << "/" << c.entrada;
}

// One condition is refused for several reasons, then saved, then changed with a failure in the
// middle of writing. Generating fills the grid and writes nothing; saving stores the condition and
// the grid's rows together.
TEST_F(pagamentos, ConditionInstalmentsAreGeneratedCheckedAndWrittenWithTheCondition)
{
    TfrmDetalheCondicaoPagamento f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.edNumeroParcelas->text(), QStringLiteral("1"));
    EXPECT_EQ(f.edPeriodicidade->text(), QStringLiteral("30"));
    EXPECT_FALSE(f.ckEntrada->isChecked());
    f.edDescricao->setText(QStringLiteral("4X COM ENTRADA"));
    // The defaults of 1 instalment and 30 days are valid, but the grid is still empty: saving does
    // not generate the rows by itself.
    f.btSalvar->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Não foram informadas as parcelas da condição de pagamento!")});
    // A negative number and a text get the same message, and neither reaches the grid.
    for (const auto &c : QList<std::pair<QString, QString>>{{"-1", "Número de parcelas inválido!"},
                                                            {"x", "Número de parcelas inválido!"}}) {
        dialogos.clear();
        f.edNumeroParcelas->setText(c.first);
        f.btGerarParcelas->click();
        EXPECT_EQ(dialogos.texts(), QStringList{c.second});
    }
    dialogos.clear();
    f.edNumeroParcelas->setText(QStringLiteral("4"));
    // The number is valid now, so the message can come only from the empty period.
    f.edPeriodicidade->setText(QString());
    f.btGerarParcelas->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Periodicidade inválida!")});
    dialogos.clear();
    f.edPeriodicidade->setText(QStringLiteral("15"));
    f.ckEntrada->setChecked(true);
    f.btGerarParcelas->click();
    ASSERT_EQ(f.gdParcelas->rowCount(), 4);
    QStringList dias;
    for (int i = 0; i < 4; ++i)
        dias << f.gdParcelas->item(i, 1)->text();
    EXPECT_EQ(dias, (QStringList{"0", "15", "30", "45"}));
    // The grid still has four rows, so the number and the rows disagree. Saving refuses instead of
    // generating again, which would overwrite days edited by hand.
    f.edNumeroParcelas->setText(QStringLiteral("5")); // not regenerated
    f.btSalvar->click();
    EXPECT_EQ(dialogos.texts(),
              QStringList{QStringLiteral("A quantidade de parcelas informada é diferente das pasrcelas geradas!")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from condicaopagamento")).toInt(), 0);
    dialogos.clear();
    f.edNumeroParcelas->setText(QStringLiteral("4"));
    f.gdParcelas->item(3, 1)->setText(QStringLiteral("50")); // days edited in the grid
    // The days come from the grid, not from the formula: the last instalment is stored as 50 where
    // the generator had put 45.
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linha(QStringLiteral("select string_agg(dias_prazo::text, ',' order by nro_parcela) from "
                                   "condicaopagamentoparcela")),
              QStringLiteral("0,15,30,50"));
    // The down payment gives the 0 in the last column, the days until the first instalment.
    EXPECT_EQ(linha(QStringLiteral("select numero_parcelas || '/' || periodicidade || '/' || possui_entrada || '/' || "
                                   "periodicidade_inicio from condicaopagamento")),
              QStringLiteral("4/15/true/0"));

    // A failing instalment write leaves neither the changed condition nor its rows.
    f.btEditar->click();
    f.edNumeroParcelas->setText(QStringLiteral("2"));
    f.edPeriodicidade->setText(QStringLiteral("99"));
    f.btGerarParcelas->click();
    // The constraint accepts the stored days 0, 15, 30 and 50, so it can be added. The new grid
    // holds 0 and 99: the first row can be written and the second fails, with the changes to the
    // condition and to the old rows already under way.
    exec(QStringLiteral("alter table condicaopagamentoparcela add constraint teste_dias check (dias_prazo <> 99)"));
    f.btSalvar->click();
    // Dropped before the checks, so that a failing comparison does not leave it on the table.
    exec(QStringLiteral("alter table condicaopagamentoparcela drop constraint teste_dias"));
    EXPECT_EQ(dialogos.count(), 1);
    // Both figures are the old ones: the number of instalments was not changed to 2, and the four
    // earlier rows are still there.
    EXPECT_EQ(linha(QStringLiteral("select numero_parcelas || '/' || (select count(*) from condicaopagamentoparcela) "
                                   "from condicaopagamento")),
              QStringLiteral("4/4"));
    // What the user typed is not lost with the failed save: the form stays in editing with the two
    // new rows, ready for another attempt.
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Editando);
    EXPECT_EQ(f.gdParcelas->rowCount(), 2);
}

// Days of an instalment that do not read as a whole number of days are refused naming the field, with nothing
// stored (never saved as 0); the cell keeps the text typed.
TEST_F(pagamentos, InstalmentDaysThatAreNotWholeDaysAreRefusedAndNothingIsStored)
{
    TfrmDetalheCondicaoPagamento f(nullptr, 0);
    f.show();
    f.edDescricao->setText(QStringLiteral("30/60"));
    f.edNumeroParcelas->setText(QStringLiteral("2"));
    // The default period of 30 fills the rows with 30 and 60. The second one is then spoilt, so
    // that a valid row comes before the wrong one.
    f.btGerarParcelas->click();
    ASSERT_EQ(f.gdParcelas->rowCount(), 2);
    // A text, a fraction, a negative number and an empty cell. The same form is used throughout,
    // which works because each refusal leaves it inserting.
    for (const char *dias : {"abc", "1,5", "-3", ""}) {
        dialogos.clear();
        f.gdParcelas->item(1, 1)->setText(QString::fromLatin1(dias));
        f.btSalvar->click();
        // Asserted, not just expected, because the next line reads the first text.
        ASSERT_EQ(dialogos.texts().size(), 1) << dias;
        EXPECT_TRUE(dialogos.texts()[0].contains(QStringLiteral("Dias de prazo"))) << dialogos.texts()[0].toStdString();
        EXPECT_EQ(valor(QStringLiteral("select count(*) from condicaopagamento")).toInt(), 0) << dias;
        EXPECT_EQ(valor(QStringLiteral("select count(*) from condicaopagamentoparcela")).toInt(), 0) << dias;
        EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo) << dias;
        EXPECT_EQ(f.gdParcelas->item(1, 1)->text(), QString::fromLatin1(dias));
        // The refused row becomes the current one, which shows the user where to correct.
        EXPECT_EQ(f.gdParcelas->currentRow(), 1) << dias;
    }
    dialogos.clear();
    // A valid number in the same cell is enough to save, and no trace of the refused attempts
    // remains in the stored days.
    f.gdParcelas->item(1, 1)->setText(QStringLiteral("45"));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linha(QStringLiteral("select string_agg(dias_prazo::text, ',' order by nro_parcela) from condicaopagamentoparcela")),
              QStringLiteral("30,45"));
}
