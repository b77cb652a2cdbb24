// The sale customer dialog: the customer looked up by code, the CPF or CNPJ and name kept as typed, the
// customer search and the new-customer form.
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "counter/uPDVCliente.h"
#include "venda_apoio.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace core;
using namespace venda;
using counter::TfrmPDVCliente;

namespace {

// Groups the address boxes so that one comparison covers them all. The defaulted operator compares
// member by member, which means a field added here is checked without further code.
struct Endereco {
    QString endereco, numero, complemento, bairro, cidade, cep, referencia;
    bool operator==(const Endereco &) const = default;
};

// The order of the texts must follow the order of the struct's members, since the initialisation
// goes by position and all of them are strings: a swap would still compile.
Endereco endereco(const TfrmPDVCliente &f)
{
    return {f.edEndereco->text(), f.edNumero->text(), f.edComplemento->text(), f.edBairro->text(),
            f.edCidade->text(),   f.edCep->text(),    f.edReferencia->text()};
}

// GoogleTest finds this function through the type of its argument, so it must stay in the same
// namespace as Endereco. With it a failed comparison prints the texts joined by "|" instead of raw
// bytes.
void PrintTo(const Endereco &e, std::ostream *os)
{
    *os << QStringList{e.endereco, e.numero, e.complemento, e.bairro, e.cidade, e.cep, e.referencia}
               .join(QLatin1Char('|'))
               .toStdString();
}

const Endereco enderecoJose{QStringLiteral("RUA DAS FLORES"), QStringLiteral("120"),      QStringLiteral("APTO 3"),
                            QStringLiteral("CENTRO"),         QStringLiteral("CAMPINAS"), QStringLiteral("13010-000"),
                            QStringLiteral("PERTO DA PRAÇA")};
const Endereco semEndereco{};

using Acao = std::function<void(TfrmPDVCliente &)>;

// Sets the text and then calls the exit handler directly, so the lookup does not depend on a real
// change of focus. The text is captured by value because the action runs later, after the argument
// is gone.
Acao digitaCliente(const QString &texto)
{
    return [texto](TfrmPDVCliente &f) {
        f.edCliente->setText(texto);
        f.edClienteExit();
    };
}

// The exit handler runs twice, once after the document and once after the name. That is why the
// invalid CPF case expects the same message two times.
Acao digitaDocumento(const QString &cpf, const QString &nome)
{
    return [cpf, nome](TfrmPDVCliente &f) {
        f.edCpf->setText(cpf);
        f.edCpfExit();
        f.edNome->setText(nome);
        f.edCpfExit();
    };
}

} // namespace

// The screen registered by the last test captures a local variable by reference. Emptying the
// registry after each test keeps a later one from calling it once that variable is gone.
class cliente : public Fixture {
protected:
    void TearDown() override { limpaRegistroTelas(); }
};

TEST_F(cliente, LooksTheCustomerUpAndReturnsTheTextsAsTyped)
{
    const QString invalido = QStringLiteral("CPF/CNPJ inválido");
    // Each case opens the dialog with the customer, CPF and name of the sale, runs an optional
    // action, and gives the messages, the address shown and the values returned. With a null
    // action the case tests only what opening and confirming do.
    const struct {
        const char *caso;
        int id;
        QString cpf, nome;
        Acao acao;
        QStringList mensagens;
        Endereco mostrado;
        bool confirma;
        int tag, idRetornado;
        QString cpfRetornado, nomeRetornado;
    } casos[] = {
        {"customer 12 keeps the sale's CPF", JOSE, QStringLiteral("123.456.789-09"), QStringLiteral("FULANO"), nullptr, {},
         enderecoJose, true, 1, JOSE, QStringLiteral("123.456.789-09"), QStringLiteral("FULANO")},
        {"customer 12 without CPF brings the customer's", JOSE, QString(), QString(), nullptr, {}, enderecoJose, true, 1,
         JOSE, QStringLiteral("529.982.247-25"), QStringLiteral("JOSE DA SILVA")},
        {"a letter in the customer box", 0, QString(), QString(), digitaCliente(QStringLiteral("A")),
         {QStringLiteral("Cliente não encontrado!")}, semEndereco, true, 1, 0, QString(), QString()},
        {"a code of no customer clears the one shown", JOSE, QStringLiteral("123.456.789-09"), QString(),
         digitaCliente(QStringLiteral("99")), {QStringLiteral("Cliente não encontrado!")}, semEndereco, true, 1, 0,
         QStringLiteral("123.456.789-09"), QString()},
        {"customer box emptied", JOSE, QString(), QString(), digitaCliente(QString()), {}, semEndereco, true, 1, 0,
         QStringLiteral("529.982.247-25"), QStringLiteral("JOSE DA SILVA")},
        {"only a CPF and a name", 0, QString(), QString(),
         digitaDocumento(QStringLiteral("52998224725"), QStringLiteral("MARIA")), {}, semEndereco, true, 1, 0,
         QStringLiteral("52998224725"), QStringLiteral("MARIA")},
        {"numeric CNPJ", 0, QString(), QString(),
         digitaDocumento(QStringLiteral("11.222.333/0001-81"), QStringLiteral("PADARIA")), {}, semEndereco, true, 1, 0,
         QStringLiteral("11.222.333/0001-81"), QStringLiteral("PADARIA")},
        {"alphanumeric CNPJ", 0, QString(), QString(),
         digitaDocumento(QStringLiteral("12.ABC.345/01DE-35"), QStringLiteral("LOJA")), {}, semEndereco, true, 1, 0,
         QStringLiteral("12.ABC.345/01DE-35"), QStringLiteral("LOJA")},
        {"invalid CPF told and kept", 0, QString(), QString(),
         digitaDocumento(QStringLiteral("123.456.789-00"), QStringLiteral("ZE")), {invalido, invalido}, semEndereco, true,
         1, 0, QStringLiteral("123.456.789-00"), QStringLiteral("ZE")},
        {"another customer typed over a CPF", 0, QStringLiteral("52998224725"), QStringLiteral("MARIA"),
         digitaCliente(QStringLiteral("13")), {}, Endereco{"AVENIDA BRASIL", "9", "", "JARDIM", "", "", ""}, true, 1,
         LUCIA, QStringLiteral("52998224725"), QStringLiteral("MARIA")},
        {"Esc leaves", JOSE, QString(), QString(), [](TfrmPDVCliente &f) { QTest::keyClick(f.edCliente, Qt::Key_Escape); },
         {}, enderecoJose, false, 0, JOSE, QString(), QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Messages pile up in the shared recorder, so it is emptied for each case; otherwise the
        // list compared below would include those of the cases before.
        dialogos.clear();
        TfrmPDVCliente f(nullptr, c.id, c.cpf, c.nome);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Venda - Cliente"));
        f.show();
        EXPECT_EQ(f.focusWidget(), f.edCliente);
        // An empty std::function converts to false, and calling one would throw.
        if (c.acao)
            c.acao(f);
        EXPECT_EQ(dialogos.messages(), c.mensagens);
        // The icon tells the two kinds of message apart: an invalid document is only information,
        // as the text is kept and can be confirmed, while a customer not found is a warning.
        for (const testsupport::ShownDialog &s : dialogos.shown())
            EXPECT_EQ(s.icon, s.text == invalido ? MsgIcon::Information : MsgIcon::Warning);
        EXPECT_EQ(endereco(f), c.mostrado);
        // The Esc case has already closed the dialog by itself, so it skips the click. The check
        // after this holds for both ways out.
        if (c.confirma)
            f.btConfirma->click();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.Tag, c.tag);
        // The returned values count only after a confirmation. For Esc the last columns of the
        // table are therefore not compared.
        if (c.tag == 1) {
            EXPECT_EQ(f.id_cliente, c.idRetornado);
            EXPECT_EQ(f.cpf, c.cpfRetornado);
            EXPECT_EQ(f.nome_cliente, c.nomeRetornado);
        }
    }
}

// The delivery fee falls back in steps: the fee of the customer's neighbourhood (7.50), else the
// company's default (4.00), else zero rather than null.
TEST_F(cliente, ViewShowsPointsSalesAndTheDeliveryFeeWithItsFallBacks)
{
    const struct {
        const char *caso;
        int id;
        const char *ajuste;
        int pontos, vendas;
        const char *taxa;
    } casos[] = {
        {"neighbourhood fee", JOSE, nullptr, 40, 3, "7.50"},
        {"company default fee", LUCIA, nullptr, 0, 1, "4.00"},
        {"no fee at all", LUCIA, "update empresas set taxadeliverypadrao = null where emp_001 = 10", 0, 1, "0.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The change to the company is not undone within the loop, so the case without any fee has
        // to stay last: a case after it would no longer see the default of 4.00.
        if (c.ajuste)
            db().execRaw(QString::fromLatin1(c.ajuste));
        TfrmPDVCliente f(nullptr, c.id, QString(), QString());
        f.show();
        ASSERT_TRUE(f.clienteAberto());
        ASSERT_EQ(f.qrCliente.rowCount(), 1);
        EXPECT_EQ(f.qrCliente.field(0, QStringLiteral("pontos_atuais")).asInt(), c.pontos);
        EXPECT_EQ(f.qrCliente.field(0, QStringLiteral("nro_vendas")).asInt(), c.vendas);
        EXPECT_EQ(f.qrCliente.field(0, QStringLiteral("taxa_delivery")).asCurrency().toString(2), QString::fromLatin1(c.taxa));
        EXPECT_EQ(f.qrCliente.field(0, QStringLiteral("id_empresa")).asInt(), EMP);
    }
}

TEST_F(cliente, SearchListsTheCompanysActiveCustomersAndPutsTheChosenOneIn)
{
    // The answer is set up before F2 is pressed, since the search is modal and the key press
    // returns only when it has closed. The function drives the search and returns its result.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        // EXPECT with an explicit return is used because the ASSERT macros contain a plain return,
        // which does not compile in a function that returns int.
        EXPECT_NE(b, nullptr);
        if (!b)
            return 0;
        // By name first; the typed text is searched as the start of the name.
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("Nome"));
        // Typed in lower case to show that the search ignores case: "jo" finds JOSE DA SILVA.
        b->edBusca->setText(QStringLiteral("jo"));
        b->btPesquisarClick();
        EXPECT_EQ(b->qrBusca->rowCount(), 1);
        EXPECT_EQ(b->qrBusca->result().field(0, QStringLiteral("nome")).asString(), QStringLiteral("JOSE DA SILVA"));
        b->edBusca->clear();
        b->btPesquisarClick();
        EXPECT_EQ(b->qrBusca->rowCount(), 2); // inactive and other company's customers left out
        const Result &r = b->qrBusca->result();
        // The row is looked up by the customer's code instead of assuming an order of the list; -1
        // marks that it was not found.
        int lucia = -1;
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.field(i, QStringLiteral("cli_001")).asInt() == LUCIA)
                lucia = i;
        EXPECT_GE(lucia, 0);
        if (lucia < 0)
            return 0;
        EXPECT_EQ(r.field(lucia, QStringLiteral("cidade")).asString(), QStringLiteral("SUMARÉ")); // from its city row
        // Confirming takes the current row of the grid, so the row must be made current first.
        b->cxGrid1->setCurrentIndex(b->qrBusca->index(lucia, 2));
        b->btConfirma->click();
        return b->result();
    });
    TfrmPDVCliente f(nullptr, 0, QString(), QString());
    f.show();
    QTest::keyClick(f.edCliente, Qt::Key_F2);
    // The choice fills the box with the code, and the address and name follow as if the code had
    // been typed.
    EXPECT_EQ(f.edCliente->text(), QStringLiteral("13"));
    EXPECT_EQ(f.edEndereco->text(), QStringLiteral("AVENIDA BRASIL"));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("LUCIA SOUZA"));
    f.btConfirma->click();
    EXPECT_EQ(f.id_cliente, LUCIA);
}

TEST_F(cliente, NewCustomerFormPutsTheSavedCustomerIn)
{
    // Not available in this build: told, nothing changes.
    {
        // This part must run before registraTela below: with no form registered under the name,
        // the button can only tell that the screen is unavailable.
        TfrmPDVCliente f(nullptr, JOSE, QString(), QString());
        f.show();
        f.btCadastraCliente->click();
        EXPECT_EQ(dialogos.texts(), QStringList{textoTelaIndisponivel()});
        EXPECT_EQ(f.edCliente->text(), QStringLiteral("12"));
        EXPECT_EQ(endereco(f), enderecoJose);
    }
    // Removes the message of the first part, so that the empty list expected at the end covers
    // only the part with the form.
    dialogos.clear();
    // A stand-in form that saves customer 40 when confirmed, as the customer form does.
    int numero = -1;
    // Keeps the number the form was opened with. The variable starts at -1, so the 0 expected
    // later proves both that the form was created and that it was asked for a new customer.
    registraTela(QStringLiteral("TfrmDetalheCliente"), [&numero](const ArgumentosTela &a) {
        numero = a.numero;
        auto *d = new QDialog(a.owner);
        d->setWindowTitle(QStringLiteral("Cliente"));
        d->setProperty("cli_001", 0);
        return d;
    });
    // Stores the row first and then puts its code in the dialog's cli_001 property, which carries
    // the new customer back to the sale dialog. The row must exist by then, because the address
    // and name are read from it.
    const auto salva = [](QDialog *d) {
        db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cep_004, sit_001) "
                                    "values (40, 10, 'CLIENTE NOVO', 'RUA NOVA', 4)"));
        d->setProperty("cli_001", 40);
        return int(QDialog::Accepted);
    };
    TfrmPDVCliente f(nullptr, 0, QString(), QString());
    f.show();
    // Closing without saving leaves the property at 0, and the customer box must stay empty rather
    // than show "0".
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // closed without saving
    f.btCadastraCliente->click();
    EXPECT_TRUE(f.edCliente->text().isEmpty());
    dialogos.answerDialog(salva);
    f.btCadastraCliente->click();
    EXPECT_EQ(numero, 0);
    EXPECT_EQ(f.edCliente->text(), QStringLiteral("40"));
    EXPECT_EQ(f.edEndereco->text(), QStringLiteral("RUA NOVA"));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("CLIENTE NOVO"));
    EXPECT_EQ(dialogos.messages(), QStringList());
    f.btConfirma->click();
    EXPECT_EQ(f.id_cliente, 40);
}
