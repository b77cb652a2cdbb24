// The closing of a cash session holding an NFC-e issued offline: the sending is offered, and a refused sending
// answered "No" leaves the session open.
#include "backoffice/uCaixaAberturaFechamento.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "fiscal/EnvioNFCeContingencia.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/LojaNFCe.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/forms_apoio.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds on the NFC-e shop fixture, which provides the company, the shop, the fake SEFAZ and the
// dialog recorder. On top of that it sets up one sale issued offline and an open cash session
// holding its receipt, the state in which closing has to offer the sending.
class CaixaContingencia : public testsupport::TesteLojaNFCe {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&apoio::db());
        apoio::limpa();
        // The counters are static so that each test gets a series and a company number of its own,
        // starting at 791. The cash session has id 1 in each test; the company number is what
        // tells the rows apart.
        static int proximaSerie = 790, proximaEmpresa = 790;
        abreLoja(apoio::db(), ++proximaSerie, 10, ++proximaEmpresa);
        settings_print::chaves::CAMIMPCAIXA.gravar(QStringLiteral("fila-caixa"));
        const int emp = empresa->empresa();
        apoio::insere({10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1"), true, 4, false,
                       {QStringLiteral("b_acesso_abertura_caixa")}});
        // The login names the company just opened. The session lookup further down depends on this
        // user and company.
        apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), emp);
        venda = loja->venda();
        // The sale is issued, and the check after it makes sure that SEFAZ received no request.
        // Without both, the closing would have nothing pending and the tests would prove nothing.
        ASSERT_FALSE(loja->emitida(venda, true).isEmpty());
        ASSERT_TRUE(sefaz->requests().isEmpty());
        // The session holding the sale's receipt.
        apoio::db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, "
                                        "id_situacao, terminal) values (1, :emp, localtimestamp, localtime, 10, 10, 4, :t);"),
                         core::Params{{QStringLiteral("emp"), emp}, {QStringLiteral("t"), core::NomeDoTerminal()}});
        // An opening entry of 10 without sale or payment form, and 40 in cash for the sale. A
        // closing of this session therefore totals 50.00.
        apoio::db().exec(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, "
                                        "classificacao) values (1, :emp, 1, 'E', 10, null, null, null), (1, :emp, 2, 'E', 40, :f, :v, 'V')"),
                         core::Params{{QStringLiteral("emp"), emp}, {QStringLiteral("f"), empresa->formaDinheiro()},
                                      {QStringLiteral("v"), venda}});
        core::carregaCaixaUsuario(apoio::db(), core::RecProj(), core::NomeDoTerminal(), false);
        // The screens take the session from the global record, so a failed lookup ends the test
        // here.
        ASSERT_EQ(core::RecProj().iIDCaixa, 1);
        // Replaces the call that opens a file on the desktop, so that a run starts no external
        // program for the error log.
        fiscal::setAbreArquivoNoDesktop([](const QString &) { return true; });
    }

    // The replacement is global and is taken out before the base fixture is torn down.
    void TearDown() override
    {
        fiscal::setAbreArquivoNoDesktop({});
        TesteLojaNFCe::TearDown();
    }

    // Asks for the screen in closing mode, "F", and hands over the right and the user as already
    // checked; the tests script no password. The static_cast relies on the factory creating
    // exactly this class.
    std::unique_ptr<backoffice::TfrmCaixaAberturaFechamento> fechamento()
    {
        core::ArgumentosTela a;
        a.texto = QStringLiteral("F");
        a.permissaoVerificada = QStringLiteral("b_acesso_abertura_caixa");
        a.usuarioPermissao = 10;
        return std::unique_ptr<backoffice::TfrmCaixaAberturaFechamento>(
            static_cast<backoffice::TfrmCaixaAberturaFechamento *>(backoffice::criaCaixaAberturaFechamento(a)));
    }

    // Condenses the session into one comparable text. "4|-1|t" is open, with -1 standing for a
    // null total; "1|50.00|f" is closed with a total of 50.00 and a closing date.
    QString sessao() const
    {
        return apoio::linhas(QStringLiteral("select id_situacao, coalesce(valor_total, -1), data_fechamento is null from caixa "
                                            "where id_caixa = 1 and id_empresa = %1").arg(empresa->empresa()));
    }
    // Reads the flag from the database, so it shows what the sending stored and not what the
    // screen reported.
    bool enviada() const
    {
        return apoio::valor(QStringLiteral("select nfce_contingencia_enviada from venda where ven_001 = %1 and emp_001 = %2")
                                .arg(venda)
                                .arg(empresa->empresa()))
            .toBool();
    }

    int venda = 0;
};

// Both texts are compared for equality with what the screen shows, so the spelling and the double
// blanks are part of the expectation.
const QString kPergunta = QStringLiteral("Deseja enviar Notas em Contigencia para SEFAZ ?");
const QString kContinua = QStringLiteral("Houve problemas ao enviar as NFCe's  em contingência! Gostaria de continuar com  o "
                                         "fechamento do caixa mesmo assim?");

} // namespace

// The same screen is confirmed twice. After the first refusal it must still be usable, and the
// second pass differs just in the last answer.
TEST_F(CaixaContingencia, ARefusedSendingAnsweredNoLeavesTheSessionOpen)
{
    testsupport::FakeSefaz::Cenario recusa;
    // Makes the fake SEFAZ answer with a protocol status the sending treats as a refusal, so the
    // request goes out but the sale stays unsent.
    recusa.cStatProtocolo = 225;
    sefaz->setCenario(recusa);
    auto f = fechamento();
    const QString antes = sessao();
    ASSERT_EQ(antes, QStringLiteral("4|-1|t"));
    // Cleared before the answers are queued. The answers are used up in the order given, so a
    // question added to the closing would shift those after it.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes); // send
    dialogos.answer(core::MsgResult::No);  // do not open the log
    dialogos.answer(core::MsgResult::No);  // do not go on
    f->btConfirma->click();
    // Shows that the sending was really tried; otherwise the unsent flag alone could also mean
    // that nothing happened.
    EXPECT_FALSE(sefaz->requests().isEmpty());
    EXPECT_FALSE(enviada());
    const QStringList m = dialogos.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], kPergunta);
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("Erros ao transmitir NFCe's.")));
    EXPECT_EQ(m[2], kContinua);
    EXPECT_EQ(sessao(), antes);
    // Result 1 is what the screen gives after a completed closing, as the second pass shows.
    EXPECT_NE(f->result(), 1);

    // Going on closes it all the same.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answer(core::MsgResult::No);
    dialogos.answer(core::MsgResult::Yes);
    // One more dialog appears once the closing goes on. Rejecting it does not undo the closing:
    // the result is 1 and the row is closed.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->btConfirma->click();
    EXPECT_EQ(f->result(), 1);
    EXPECT_EQ(sessao(), QStringLiteral("1|50.00|f"));
}

// The inner block destroys the first screen before the session is reopened, so the second screen
// starts from the reloaded record.
TEST_F(CaixaContingencia, TheSendingIsOfferedAndDeclinedOrDone)
{
    // "No": nothing is sent and the session closes.
    {
        auto f = fechamento();
        dialogos.answer(core::MsgResult::No);
        dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        f->btConfirma->click();
        EXPECT_EQ(dialogos.messages().value(0), kPergunta);
        EXPECT_TRUE(sefaz->requests().isEmpty());
        EXPECT_EQ(sessao(), QStringLiteral("1|50.00|f"));
    }
    // Reopened, "Yes": the NFC-e is authorised and the question is not asked again next time.
    apoio::db().exec(QStringLiteral("update caixa set id_situacao = 4, data_fechamento = null where id_empresa = :e"),
                     core::Params{{QStringLiteral("e"), empresa->empresa()}});
    // The row was reopened by SQL behind the record's back; without this reload the new screen
    // would work with what the closing left there.
    core::carregaCaixaUsuario(apoio::db(), core::RecProj(), core::NomeDoTerminal(), false);
    dialogos.clear();
    auto f = fechamento();
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->btConfirma->click();
    EXPECT_EQ(dialogos.messages().value(0), kPergunta);
    EXPECT_FALSE(dialogos.messages().contains(kContinua));
    EXPECT_TRUE(enviada());
    EXPECT_EQ(sessao(), QStringLiteral("1|50.00|f"));
}

// A sale closed in this session on an advance an earlier session received has no entry here: its offline
// NFC-e is offered at this session's closing all the same.
TEST_F(CaixaContingencia, ASaleClosedHereOnAnEarlierSessionsAdvanceIsOffered)
{
    // The sale is rearranged in three steps: an earlier closed session 2 is added, the receipt
    // moves there as an advance, and the closing of the sale is tied to session 1.
    const core::Params p{{QStringLiteral("emp"), empresa->empresa()}, {QStringLiteral("v"), venda}, {QStringLiteral("t"), core::NomeDoTerminal()}};
    apoio::db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, "
                                    "id_situacao, terminal, data_fechamento) values (2, :emp, localtimestamp - interval '1 day', localtime, "
                                    "0, 10, 1, :t, localtimestamp - interval '20 hours')"),
                     p);
    apoio::db().exec(QStringLiteral("update caixaitem set id_caixa = 2, antecipado = true where id_caixa = 1 and id_empresa = :emp "
                                    "and id_venda = :v"),
                     p);
    // This is the sole link left between the sale and session 1, and the one through which the
    // closing has to find it.
    apoio::db().exec(QStringLiteral("update encerravenda set id_caixa = 1 where ven_001 = :v and emp_001 = :emp"), p);
    // Checks the starting point: with a sale entry still in session 1 the test would pass through
    // the ordinary path.
    ASSERT_EQ(apoio::linhas(QStringLiteral("select count(*) from caixaitem where id_caixa = 1 and id_empresa = %1 and id_venda is not null")
                                .arg(empresa->empresa())),
              QStringLiteral("0"));
    auto f = fechamento();
    dialogos.clear();
    dialogos.answer(core::MsgResult::No);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->btConfirma->click();
    EXPECT_EQ(dialogos.messages().value(0), kPergunta);
    EXPECT_TRUE(sefaz->requests().isEmpty());
    // The total is 10.00 and not 50.00, because the 40 received as an advance now counts in
    // session 2.
    EXPECT_EQ(sessao(), QStringLiteral("1|10.00|f"));
}
