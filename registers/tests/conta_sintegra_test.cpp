// The customer account entry dialog and the CNPJ registry lookup against the loopback registry gateway.
#include "clientes_apoio.h"
#include "core/AppContext.h"
#include "platform/CnpjRegistry.h"
#include "registers/ServicosCliente.h"
#include "registers/uCaptcha.h"
#include "registers/uCliente.h"
#include "registers/uDetalheClienteMovimentoConta.h"
#include "testsupport/FakeCnpjRegistry.h"
#include "testsupport/TestCertificates.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace registers;
using namespace clientes_apoio;

namespace {

// Runs the customer account entry dialog and the registry lookup through their real widgets, then
// checks fields, shown messages, table rows and gateway requests. Its tests, and those of
// sintegra, which derives from it, start from emptied tables with user 10 logged into company 1.
// Answers to modal dialogs are queued in dialogos before the click that opens them, because that
// click returns only once the dialogs are finished. The sintegra tests go through the prompt, the
// captcha and the query to the customer form, while the last plain TEST uses the HTTP client
// alone.
class conta : public ::testing::Test {
protected:
    void SetUp() override { limpa(); }
    // Hides the namespace function of the same name inside the tests, so the call must stay
    // qualified: unqualified, the lookup would stop at this member, which takes no argument.
    QStringList mensagens() const { return clientes_apoio::mensagens(dialogos); }
    // googletest builds a new fixture for each test, so neither queued answers nor the log of
    // shown dialogs pass from one test to the next. Tests that loop over cases have to clear it
    // themselves.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(conta, AccountEntries)
{
    struct Caso {
        const char *nome;
        // Stored in b_limite_fiado of the customer row; the limit itself is 1000.00 in every case,
        // so only this flag decides whether it is enforced.
        bool limiteFiado;
        const char *tipo, *valor, *observacao;
        const char *mensagem; // empty: confirmed
        // Compared with the numeric column cast to text, hence the decimal point and two places,
        // unlike the comma typed into the dialog.
        const char *saldoFinal;
    };
    // Each case starts at -900.00 with a limit of 1000.00. A debit of 150,00 would give -1050.00,
    // past the limit, and is refused with the balance before the entry in the message; a debit of
    // 100,00 gives exactly -1000.00 and passes, so the limit is inclusive.
    const Caso casos[] = {
        {"debit beyond the limit", true, "D", "150,00", "COMPRA", "O cliente não possui saldo suficiente!\r\nSaldo: -R$ 900,00\r\nLimite: R$ 1.000,00", "-900.00"},
        {"debit reaching the limit", true, "D", "100,00", "COMPRA", "", "-1000.00"},
        {"debit beyond the limit, flag off", false, "D", "150,00", "COMPRA", "", "-1050.00"},
        {"debit reaching the limit, flag off", false, "D", "100,00", "COMPRA", "", "-1000.00"},
        {"credit of zero", true, "C", "0,00", "PAGAMENTO", "Valor inválido!", "-900.00"},
        {"credit with a blank note", true, "C", "50,00", "   ", "Informe o motivo do lançamento!", "-900.00"},
        {"credit", true, "C", "50,00", "PAGAMENTO", "", "-850.00"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Repeated for each case because the queries below read clientes and movimentocontacliente
        // without a where clause and expect only this case's rows.
        limpa();
        dialogos.clear();
        db().exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, saldo_atual, limite_credito, b_limite_fiado) "
                                 "values (30, 1, 'ANA', -900.00, 1000.00, :f)"),
                  Params{{QStringLiteral("f"), c.limiteFiado}});
        TfrmDetalheClienteMovimentoConta f(nullptr, QLatin1String(c.tipo), 30);
        f.show();
        EXPECT_EQ(f.rbCredito->isChecked(), QByteArray(c.tipo) == "C");
        // The entry type comes from the constructor argument, and the operator cannot switch it in
        // the dialog.
        EXPECT_FALSE(f.rbCredito->isEnabled());
        f.edValor->setText(QLatin1String(c.valor));
        f.memObservacao->setPlainText(QString::fromUtf8(c.observacao));
        QTest::keyClick(f.edValor, Qt::Key_Return); // Enter confirms
        const bool confirmado = QByteArray(c.mensagem).isEmpty();
        // Tag tells the outcome of the dialog: 1 once the entry is stored, still 0 after a
        // refusal.
        EXPECT_EQ(f.Tag, confirmado ? 1 : 0);
        EXPECT_EQ(mensagens(), confirmado ? QStringList() : QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(valor(QStringLiteral("select saldo_atual::text from clientes")).toString(), QLatin1String(c.saldoFinal));
        const Result m = db().exec(QStringLiteral("select tipo_movimento, valor::text, observacao, lancamento_manual, "
                                                  "id_venda is null, id_usuario from movimentocontacliente"));
        // A refused entry must leave no movement row at all. The assertion also protects the field
        // reads below, which need row 0.
        ASSERT_EQ(m.rowCount(), confirmado ? 1 : 0);
        if (confirmado) {
            // The table does not keep the dialog's letters: a credit C is stored as E and a debit
            // D as S.
            EXPECT_EQ(m.field(0, 0).asString(), QByteArray(c.tipo) == "C" ? QStringLiteral("E") : QStringLiteral("S"));
            EXPECT_EQ(m.field(0, 2).asString(), QString::fromUtf8(c.observacao));
            // An entry made here is marked as manual, has no sale attached and carries the id of
            // the session user, 10.
            EXPECT_TRUE(m.field(0, 3).asBool());
            EXPECT_TRUE(m.field(0, 4).asBool());
            EXPECT_EQ(m.field(0, 5).asInt(), 10);
        }
        // Holds for confirmed and refused entries alike: a manual debit changes the balance
        // without creating a row in creceber.
        EXPECT_EQ(valor(QStringLiteral("select count(*) from creceber")).toInt(), 0);
    }
}

TEST_F(conta, ACreditShowsAtOnceInTheCustomerBalance)
{
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, saldo_atual) values (31, 1, 'BIA', 10.00)"));
    TfrmDetalheCliente f(nullptr, 31);
    f.show();
    EXPECT_EQ(f.lbSaldo->text(), QStringLiteral("R$ 10,00"));
    // Runs while btCredito's click is still in progress. The static_cast is unchecked, so this
    // answer must be consumed by the account dialog and no other.
    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmDetalheClienteMovimentoConta *>(d);
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Cliente - Movimento de Conta"));
        m->edValor->setText(QStringLiteral("1.234,50"));
        m->memObservacao->setPlainText(QStringLiteral("ACERTO"));
        m->btConfirma->click();
        return m->result();
    });
    f.btCredito->click();
    // 10,00 plus 1.234,50, shown by the same form without reopening it; the typed thousands
    // separator must be accepted too.
    EXPECT_EQ(f.lbSaldo->text(), QStringLiteral("R$ 1.244,50"));
}

// ---- CNPJ registry ----

namespace {

// Adds a loopback gateway that knows two CNPJs, a temporary application folder and the city and
// neighbourhood rows against which the registry's names are matched.
class sintegra : public conta {
protected:
    void SetUp() override
    {
        // Must come first: it empties cidades and bairro, so running it later would remove the
        // rows inserted below.
        conta::SetUp();
        ASSERT_TRUE(pasta.isValid());
        setAppDir(pasta.path());
        platform::TlsOptions tls;
        // The loopback gateway's certificate is accepted only through this test CA.
        tls.caBundle = testsupport::TestCertificates::instance().caCert;
        defineRegistroCnpj(std::make_shared<platform::CnpjRegistryHttp>(servidor.baseUrl(), tls));
        QJsonObject r;
        r.insert(QStringLiteral("razao_social"), QStringLiteral("PADARIA BOM PAO LTDA"));
        r.insert(QStringLiteral("nome_fantasia"), QStringLiteral("BOM PAO"));
        r.insert(QStringLiteral("logradouro"), QStringLiteral("RUA DAS FLORES"));
        r.insert(QStringLiteral("numero"), QStringLiteral("120"));
        r.insert(QStringLiteral("cep"), QStringLiteral("12227-000"));
        r.insert(QStringLiteral("uf"), QStringLiteral("SP"));
        r.insert(QStringLiteral("telefone"), QStringLiteral("(11) 1234-5678 / (11) 8765-4321"));
        r.insert(QStringLiteral("bairro"), QStringLiteral("São José"));
        r.insert(QStringLiteral("municipio"), QStringLiteral("São José dos Campos"));
        // Replies are keyed by the bare digits, the form in which the lookup sends the CNPJ even
        // when it was typed with punctuation.
        servidor.responde(QStringLiteral("11222333000181"), r);
        // The same object is reused for the second company, which differs only in having a single
        // phone number and a neighbourhood that has no row yet.
        r.insert(QStringLiteral("telefone"), QStringLiteral("(12) 3333-4444"));
        r.insert(QStringLiteral("bairro"), QStringLiteral("Jardim Aquário"));
        servidor.responde(QStringLiteral("44555666000199"), r);
        // Stored without accents while the registry sends "São José dos Campos", so the match has
        // to ignore case and accents. The next row is a near namesake in another state that must
        // not be picked.
        insereCidade(3549904, QStringLiteral("SAO JOSE DOS CAMPOS"), 35);
        insereCidade(2412005, QStringLiteral("SÃO JOSÉ DO MIPIBU"), 24);
        insereBairro(4, 1, QStringLiteral("SAO JOSE"));
    }
    // The registered client is global and points at this fixture's server, which is destroyed with
    // the fixture; without the reset later tests would inherit a client for a dead address.
    void TearDown() override { defineRegistroCnpj(nullptr); }

    // Answers the captcha dialog with the text (empty: cancels it).
    void respondeCaptcha(const QString &texto)
    {
        // texto is captured by value because the lambda runs later, when the form opens the
        // captcha dialog, after this function has returned.
        dialogos.answerDialog([texto](QDialog *d) {
            auto *c = static_cast<TfrmCaptcha *>(d);
            EXPECT_FALSE(c->imgCaptcha->pixmap().isNull());
            if (texto.isEmpty()) {
                c->btCancelar->click();
                return int(QDialog::Rejected);
            }
            c->edCaptcha->setText(texto);
            c->btOK->click();
            return c->result();
        });
    }

    QTemporaryDir pasta;
    testsupport::FakeCnpjRegistry servidor;
};

} // namespace

TEST_F(sintegra, NewCompanyCustomerFilledFromTheRegistry)
{
    TfrmDetalheCliente f(nullptr, 3);
    f.show();
    // The prompt comes before the captcha in the lookup, and the answers are queued in that same
    // order.
    dialogos.answerPrompt(QStringLiteral("11.222.333/0001-81"));
    respondeCaptcha(servidor.captcha);
    f.btNovoSintegra->click();
    EXPECT_TRUE(mensagens().isEmpty()) << qPrintable(mensagens().join('|'));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Informe o CNPJ"));
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("CNPJ:"));
    // The captcha image was saved in the application folder.
    EXPECT_FALSE(QImage(pasta.filePath(QStringLiteral("captch.png"))).isNull());
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
    // The registry sends both numbers in one string, "(11) 1234-5678 / (11) 8765-4321"; it is
    // split at the slash and the space after the area code is dropped.
    EXPECT_EQ(f.edTelefone1->text(), QStringLiteral("(11)1234-5678"));
    EXPECT_EQ(f.edTelefone2->text(), QStringLiteral("(11)8765-4321"));
    EXPECT_EQ(f.edBairro->text(), QStringLiteral("4"));
    EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("SAO JOSE"));
    EXPECT_EQ(f.edCidade->text(), QStringLiteral("3549904"));
    EXPECT_EQ(f.edCidadeDesc->text(), QStringLiteral("SAO JOSE DOS CAMPOS"));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("PADARIA BOM PAO LTDA"));
    EXPECT_EQ(f.edEndereco->text(), QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(f.cbTipoPessoa->currentData().toString(), QStringLiteral("J"));
    EXPECT_EQ(f.pcPrincipal->currentIndex(), 0);
    // The registry reply set up here has no state registration, so it is typed by hand before
    // saving.
    f.edRgIe->setText(QStringLiteral("123456"));
    f.btSalvar->click();
    // In SQL a null operand makes the whole concatenation null, so this one comparison also proves
    // that each listed column was filled. The final CN is situacao_ie C followed by sexo N.
    EXPECT_EQ(valor(QStringLiteral("select cli_002 || '/' || cli_003 || '/' || cli_004 || '/' || cep_002 || '/' || cli_008 "
                                   "|| '/' || uf || '/' || situacao_ie || sexo from clientes"))
                  .toString(),
              QStringLiteral("PADARIA BOM PAO LTDA/BOM PAO/11.222.333/0001-81/12227-000/120/SP/CN"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from bairro")).toInt(), 1); // found, none added
    // The query carried the CNPJ without punctuation, the typed captcha and the captcha's session.
    const auto pedidos = servidor.server().requests();
    // One request for the captcha image and one for the query; the assertion guards the access to
    // pedidos[1].
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_TRUE(pedidos[1].body.contains("cnpj=11222333000181"));
    EXPECT_EQ(pedidos[1].header("Cookie"), QByteArray("sessao=1"));
}

TEST_F(sintegra, UnknownNeighbourhoodIsCreatedAndASingleNumberLeavesTheSecondPhoneEmpty)
{
    TfrmDetalheCliente f(nullptr, 0);
    f.show();
    f.btCancelar->click();
    dialogos.answerPrompt(QStringLiteral("44555666000199"));
    respondeCaptcha(servidor.captcha);
    f.btNovoSintegra->click();
    EXPECT_EQ(f.edTelefone1->text(), QStringLiteral("(12)3333-4444"));
    EXPECT_TRUE(f.edTelefone2->text().isEmpty());
    // The new row takes the next id after 4, keeps the registry's spelling with accents, and gets
    // a rate of 0.00, status 4, the session user 10 and a creation date.
    EXPECT_EQ(valor(QStringLiteral("select bai_001 || '/' || bai_002 || '/' || bai_003 || '/' || sit_001 || '/' || usu_001_1 "
                                   "|| '/' || (dat_001_1 is not null) from bairro where bai_001 <> 4"))
                  .toString(),
              QStringLiteral("5/Jardim Aquário/0.00/4/10/true"));
    EXPECT_EQ(f.edBairro->text(), QStringLiteral("5"));
    EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("Jardim Aquário"));
}

TEST_F(sintegra, CancelledCaptchaLeavesANewCompanyRecordWithTheCnpj)
{
    TfrmDetalheCliente f(nullptr, 0);
    f.show();
    f.btCancelar->click();
    dialogos.answerPrompt(QStringLiteral("11.222.333/0001-81"));
    // An empty text makes the helper press the cancel button.
    respondeCaptcha({});
    f.btNovoSintegra->click();
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
    EXPECT_EQ(f.cbTipoPessoa->currentText(), QStringLiteral("Jurídica"));
    EXPECT_EQ(f.edCpfCnpj->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(f.edNome->text().isEmpty());
    EXPECT_EQ(servidor.server().requestCount(), 1); // the captcha only
}

TEST_F(sintegra, RefusalsOfTheLookup)
{
    struct Caso {
        const char *nome;
        // nullopt cancels the prompt, while an empty string confirms it with nothing typed; only
        // the latter brings a message.
        std::optional<QString> cnpj;
        QString captcha;   // typed in the captcha dialog
        bool semCliente;   // no registry client configured
        QStringList mensagens;
    };
    const QString erroConsulta = QStringLiteral("Erro ao consultar SINTEGRA.\rTente Novamente!");
    const QList<Caso> casos{
        {"prompt cancelled", std::nullopt, {}, false, {}},
        {"empty CNPJ", QString(), {}, false, {QStringLiteral("CNPJ não informado!")}},
        {"wrong captcha", QStringLiteral("11222333000181"), QStringLiteral("ERRADO"), false, {erroConsulta}},
        {"CNPJ the registry does not know", QStringLiteral("99888777000100"), QStringLiteral("K7XQ2"), false, {erroConsulta}},
        {"no registry client", QStringLiteral("11222333000181"), {}, true, {textoConsultaCnpjNaoConfigurada()}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos.clear();
        // Stays in force for the following cases, as only SetUp registers a client again, so this
        // case has to remain the last one.
        if (c.semCliente)
            defineRegistroCnpj(nullptr);
        TfrmDetalheCliente f(nullptr, 0);
        f.show();
        f.btCancelar->click();
        // The server counts requests over all cases, so the check below compares with the count
        // before this click instead of zero.
        const int pedidosAntes = servidor.server().requestCount();
        dialogos.answerPrompt(c.cnpj);
        // A captcha answer is queued only for the cases that get as far as the captcha dialog.
        if (!c.semCliente && c.cnpj && !c.cnpj->isEmpty()) {
            respondeCaptcha(c.captcha);
        }
        f.btNovoSintegra->click();
        EXPECT_EQ(mensagens(), c.mensagens);
        EXPECT_TRUE(f.edNome->text().isEmpty());
        if (c.semCliente) { // no captcha asked; the new company record keeps the CNPJ, completed by hand
            EXPECT_EQ(dialogos.shown().size(), 2); // the prompt and the message
            EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
            EXPECT_EQ(f.cbTipoPessoa->currentData().toString(), QStringLiteral("J"));
            EXPECT_EQ(f.edCpfCnpj->text(), *c.cnpj);
            EXPECT_EQ(servidor.server().requestCount(), pedidosAntes);
        }
    }
}

TEST_F(sintegra, UpdateAsksFirstAndFillsAnExistingCompanyCustomer)
{
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_004, tipo_pessoa, situacao_ie, sexo, cli_005) "
                                "values (8, 1, 'ANTIGA', '11222333000181', 'J', 'C', 'N', '99')"));
    TfrmDetalheCliente f(nullptr, 8);
    f.show();
    EXPECT_TRUE(f.btAtualizarSintegra->isVisibleTo(&f));
    // Outside edit mode the button neither asks nor queries, even though it is visible.
    f.btAtualizarSintegra->click(); // browsing: nothing
    EXPECT_EQ(dialogos.count(), 0);
    f.btEditar->click();
    // Answering No must leave the record as it was; the second click then answers Yes and goes on
    // to the captcha, with no CNPJ prompt because the record already has one.
    dialogos.answer(MsgResult::No);
    f.btAtualizarSintegra->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("ANTIGA"));
    dialogos.answer(MsgResult::Yes);
    respondeCaptcha(servidor.captcha);
    f.btAtualizarSintegra->click();
    EXPECT_EQ(f.edNome->text(), QStringLiteral("PADARIA BOM PAO LTDA"));
    f.btSalvar->click();
    // The neighbourhood is resolved on an update as well: "São José" from the registry becomes the
    // existing id 4.
    EXPECT_EQ(valor(QStringLiteral("select cli_002 || '/' || cli_003 || '/' || bai_001 from clientes")).toString(),
              QStringLiteral("PADARIA BOM PAO LTDA/BOM PAO/4"));
}

TEST(CnpjRegistryHttp, AnswerForAnotherCnpjIsAnError)
{
    testsupport::LoopbackTls tls;
    tls.certFile = testsupport::TestCertificates::instance().serverCert;
    tls.keyFile = testsupport::TestCertificates::instance().serverKey;
    // Serves an image for the captcha path and, for anything else, a well-formed OK reply about a
    // different CNPJ than the one asked for.
    testsupport::FakeHttpServer s(
        [](const testsupport::FakeHttpRequest &r) {
            if (r.path() == "/captcha") {
                testsupport::FakeHttpResponse p;
                p.body = testsupport::FakeCnpjRegistry::imagemCaptcha();
                return p;
            }
            return testsupport::FakeHttpResponse::json(R"({"status":"OK","cnpj":"99999999000199","razao_social":"OUTRA"})");
        },
        tls);
    platform::TlsOptions cli;
    cli.caBundle = testsupport::TestCertificates::instance().caCert;
    platform::CnpjRegistryHttp r(s.baseUrl(), cli);
    EXPECT_TRUE(r.Captcha().startsWith("\x89PNG"));
    // The reply names 99999999000199 while 11222333000181 was asked for, so the status OK is not
    // enough: the client compares the two and throws.
    EXPECT_THROW(r.Consulta(QStringLiteral("11.222.333/0001-81"), QStringLiteral("X")), platform::ECnpjRegistry);
    // The rejected reply must not leave its data behind; "OUTRA" never reaches the public field.
    EXPECT_TRUE(r.RazaoSocial.isEmpty());
    // Without the test CA the server is not trusted.
    platform::CnpjRegistryHttp semCa(s.baseUrl(), {});
    EXPECT_THROW(semCa.Captcha(), platform::ECnpjRegistry);
}

// Without the gateway setting the update says which setting enables the lookup and asks nothing else.
TEST_F(sintegra, UpdateWithoutTheGatewayNamesTheSetting)
{
    // Undoes the registration made in SetUp; the server keeps running, which lets the last check
    // prove that it was not contacted.
    defineRegistroCnpj(nullptr);
    db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_004, tipo_pessoa, situacao_ie, sexo, cli_005) "
                                "values (8, 1, 'ANTIGA', '11222333000181', 'J', 'C', 'N', '99')"));
    TfrmDetalheCliente f(nullptr, 8);
    f.show();
    f.btEditar->click();
    f.btAtualizarSintegra->click();
    // Only the message appears: the missing client is detected before the confirmation question,
    // so no answer is queued.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, textoConsultaCnpjNaoConfigurada());
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("ConsultaCnpj")));
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("CONF/INSTALACAO.INI")));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("ANTIGA"));
    EXPECT_EQ(servidor.server().requestCount(), 0);
}
