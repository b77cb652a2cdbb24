// The monthly archive for the accountant: the month's folders, the clean-up of NF-e files that are not authorised,
// the 7-Zip archive, the reports and the attachments, and the recipients kept.
#include "fiscal/uEnvioCFe.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"
#include "core/uEnvioEmail.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/FakeSmtpServer.h"
#include "testsupport/RelatorioDocumentosFiscaisRoteirizado.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/nfe_Documentos.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dfe_test::TestCertificados;

namespace {

// The status decides the clean-up: the tests expect files with 100 and 150 to stay and a file with
// 0 to be moved out.
QString nfce(int numero, int status) { return nfe_test::nfceArquivada(numero, status); }

using testsupport::listaZip;

void grava(const QString &caminho, const QByteArray &conteudo) { testsupport::gravaArquivo(caminho, conteudo); }

// Each test works in its own temporary application folder with a scripted report and recorded
// dialogs. Most build the form with tela(), which swaps the mailer for a recorder, then click the
// button and look at files, attachments and messages.
class EnvioCFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The month's folders hang below the application folder, so this must be set before
        // ArquivosDoMes is called or the form is built.
        core::setAppDir(dir.path());
        core::setConexao(&apoio::db());
        apoio::limpa();
        apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE TESTE");
        // Sales 95000 to 95999 are reserved for these tests. They are deleted before as well as
        // after, in case an earlier run was cut short.
        apoio::db().execRaw(QStringLiteral("delete from venda where ven_001 between 95000 and 95999"));
        fiscal::relatorioDocumentosFiscais() = &relatorio;
    }
    void TearDown() override
    {
        apoio::db().execRaw(QStringLiteral("delete from venda where ven_001 between 95000 and 95999"));
        // The global points to a member of this fixture and would dangle once the test ends.
        fiscal::relatorioDocumentosFiscais() = nullptr;
        core::setAppDir(QString());
    }
    // A live fiscal document of the kind issued on the day, for company `emp`.
    void venda(int id, const QString &tipo, const QDateTime &emissao, int emp = 1)
    {
        // The key in ven_038 is made from the id, 3526 followed by 95001 for example, so different
        // sales have different keys.
        apoio::db().exec(QStringLiteral("insert into venda (ven_001, emp_001, sit_001, ven_037, ven_038, tipofiscal) "
                                        "values (:v, :e, 1, :d, :k, :t)"),
                         core::Params{{QStringLiteral("v"), id},
                                      {QStringLiteral("e"), emp},
                                      {QStringLiteral("d"), emissao},
                                      {QStringLiteral("k"), QStringLiteral("3526%1").arg(id)},
                                      {QStringLiteral("t"), tipo}});
    }
    // The form for November 2026 of the kind, with a recipient; the sending recorded.
    std::unique_ptr<fiscal::TfrmEnvioCFe> tela(const QString &tipo)
    {
        // The form proposes the month before the given day, so 18 December 2026 selects November
        // 2026, the month the tests fill.
        auto t = std::make_unique<fiscal::TfrmEnvioCFe>(nullptr, QDate(2026, 12, 18));
        t->cbTipoFiscal->setCurrentText(tipo);
        // The blanks around the address are deliberate: the mail and the stored setting must both
        // have it trimmed.
        t->edDestinatario->setText(QStringLiteral("  contador@exemplo.com.br  "));
        // Replaces the real sending, keeps what the test needs and returns resultadoEnvio, so that
        // a test can make the sending fail.
        t->enviaEmail = [this](const QString &d, const QString &a, const QString &, const QStringList &anexos) {
            enviados << Envio{d, a, anexos};
            return resultadoEnvio;
        };
        return t;
    }

    struct Envio {
        QString destinatario, assunto;
        QStringList anexos;
    };
    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
    testsupport::RelatorioDocumentosFiscaisRoteirizado relatorio;
    QList<Envio> enviados;
    bool resultadoEnvio = true;
};

TEST_F(EnvioCFe, JanuaryProposesDecemberOfThePreviousYearAndTheSubjectFollows)
{
    settings_print::chaves::EDEMAILENVIOCFE.gravar(QStringLiteral("a@exemplo.com"));
    // One month back from 5 January 2027 crosses the year, so both combo boxes must change:
    // December, and 2026 as the first year offered.
    fiscal::TfrmEnvioCFe t(nullptr, QDate(2027, 1, 5));
    EXPECT_EQ(t.cbAno->currentIndex(), 0);
    EXPECT_EQ(t.cbAno->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(t.cbMes->currentText(), QStringLiteral("12 - Dezembro"));
    EXPECT_EQ(t.edDestinatario->text(), QStringLiteral("a@exemplo.com"));
    EXPECT_EQ(t.edAssunto->text(), QStringLiteral("Arquivos de Cupom Fiscal SAT 12/2026 - RESTAURANTE TESTE"));
    t.cbTipoFiscal->setCurrentText(QStringLiteral("NFCE"));
    // Index 2 is the third month, and the subject is rebuilt at once with 03/2026 and the newly
    // chosen kind.
    t.cbMes->setCurrentIndex(2);
    EXPECT_EQ(t.edAssunto->text(), QStringLiteral("Arquivos de Cupom Fiscal NFCE 03/2026 - RESTAURANTE TESTE"));
    // From the last day of June the month before is May, with the year unchanged.
    fiscal::TfrmEnvioCFe junho(nullptr, QDate(2026, 6, 30));
    EXPECT_EQ(junho.cbAno->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(junho.cbMes->currentText(), QStringLiteral("05 - Maio"));
}

TEST_F(EnvioCFe, NfceMonthKeepsAuthorisedDocumentsAndMailsTheArchives)
{
    // Two edge cases in one sale: the kind in lower case, and an issue time late on the last day
    // of the month. It must still count as a November NFCE.
    venda(95001, QStringLiteral("nfce"), QDateTime(QDate(2026, 11, 30), QTime(23, 30)));
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    EXPECT_EQ(a.pastaDocumentos, dir.path() + QStringLiteral("/NFCe/NFCeVenda/202611/"));
    grava(a.pastaDocumentos + QStringLiteral("a1-nfe.xml"), nfce(1, 100).toUtf8());
    grava(a.pastaDocumentos + QStringLiteral("a2-nfe.xml"), nfce(2, 150).toUtf8());
    grava(a.pastaDocumentos + QStringLiteral("a3-nfe.xml"), nfce(3, 100).toUtf8());
    grava(a.pastaDocumentos + QStringLiteral("b-sem-protocolo-nfe.xml"), nfce(4, 0).toUtf8());
    grava(a.pastaCancelados + QStringLiteral("c1-can.xml"), "<procEventoNFe/>");
    // With 8 and 9 both PDFs are attached. The test that lists only 8 gets pdfEmitidos alone.
    relatorio.comLinhas = {8, 9};

    auto t = tela(QStringLiteral("NFCE"));
    t->btEnviar->click();

    // No dialog is expected even on success, because the success message belongs to the real
    // sending that tela() replaced.
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    // The file without authorisation is moved to a subfolder, not deleted, and the archive below
    // must not pick it up from there.
    EXPECT_TRUE(QFile::exists(a.pastaDocumentos + QStringLiteral("Rejeitados/b-sem-protocolo-nfe.xml")));
    EXPECT_FALSE(QFile::exists(a.pastaDocumentos + QStringLiteral("b-sem-protocolo-nfe.xml")));
    // Has unzip test the archive's integrity, so a truncated file doesn't pass merely because its
    // names can be listed.
    EXPECT_EQ(TestCertificados::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), a.zipDocumentos}), 0);
    EXPECT_EQ(listaZip(a.zipDocumentos),
              (QStringList{QStringLiteral("a1-nfe.xml"), QStringLiteral("a2-nfe.xml"), QStringLiteral("a3-nfe.xml")}));
    EXPECT_EQ(listaZip(a.zipCancelados), QStringList{QStringLiteral("c1-can.xml")});
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0].destinatario, QStringLiteral("contador@exemplo.com.br"));
    EXPECT_EQ(enviados[0].assunto, QStringLiteral("Arquivos de Cupom Fiscal NFCE 11/2026 - RESTAURANTE TESTE"));
    // The order is part of the contract: both archives first, then both reports, issued before
    // cancelled in each pair.
    EXPECT_EQ(enviados[0].anexos, (QStringList{a.zipDocumentos, a.zipCancelados, a.pdfEmitidos, a.pdfCancelados}));
    ASSERT_EQ(relatorio.chamadas.size(), 2);
    // The period runs from midnight on the 1st to some time on the 30th. Only the date of the end
    // is fixed.
    EXPECT_EQ(relatorio.chamadas[0].inicio, QDateTime(QDate(2026, 11, 1), QTime(0, 0)));
    EXPECT_EQ(relatorio.chamadas[0].fim.date(), QDate(2026, 11, 30));
    EXPECT_EQ(settings_print::chaves::EDEMAILENVIOCFE.ler(), QStringLiteral("contador@exemplo.com.br"));
}

TEST_F(EnvioCFe, ArchivesReachTheMailServerInOrder)
{
    const auto &certificados = testsupport::TestCertificates::instance();
    testsupport::FakeSmtpServer smtp(testsupport::FakeSmtpServer::Mode::ImplicitTls, certificados.serverCert, certificados.serverKey,
                                     QStringLiteral("loja@exemplo.com.br"), QStringLiteral("s3nh@"));
    core::RecProj().MailHost = QStringLiteral("localhost");
    core::RecProj().MailPort = smtp.port();
    core::RecProj().MailUsername = QStringLiteral("loja@exemplo.com.br");
    core::RecProj().MailPassword = QStringLiteral("s3nh@");
    // The client has to accept the fake server's certificate, so its issuing authority is set as
    // the trusted bundle. It is reset right after the click, before a failing assertion could
    // leave the test.
    core::setCaBundleEmail(certificados.caCert);
    venda(95001, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("a1-nfe.xml"), nfce(1, 100).toUtf8());
    grava(a.pastaCancelados + QStringLiteral("c1-can.xml"), "<procEventoNFe/>");
    relatorio.comLinhas = {8, 9};
    // Built directly and not by tela(), so enviaEmail keeps its default and the message really
    // goes through SMTP.
    fiscal::TfrmEnvioCFe t(nullptr, QDate(2026, 12, 18));
    t.cbTipoFiscal->setCurrentText(QStringLiteral("NFCE"));
    t.edDestinatario->setText(QStringLiteral("contador@exemplo.com.br"));
    t.btEnviar->click();
    core::setCaBundleEmail(QString());

    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Mensagem enviada com sucesso!")});
    // Waits for the message to arrive, since the lines below read the first one without a further
    // check.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const QByteArray dados = smtp.messages().at(0).data;
    EXPECT_EQ(smtp.messages().at(0).rcptTo, QList<QByteArray>{"contador@exemplo.com.br"});
    // Each name must be found after the one before it. A missing name gives -1, which is not
    // greater than the previous position, so it fails as well.
    qsizetype anterior = -1;
    for (const char *nome : {"Enviados_11_2026.zip", "Cancelados_11_2026.zip", "Enviados_11_2026.pdf", "Cancelados_11_2026.pdf"}) {
        const qsizetype pos = dados.indexOf(QByteArray("filename=\"").append(nome).append('"'));
        EXPECT_GT(pos, anterior) << nome;
        anterior = pos;
    }
}

TEST_F(EnvioCFe, EmptyCancelledFolderAddsNoArchive)
{
    venda(95001, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("a1-nfe.xml"), nfce(1, 100).toUtf8());
    // No cancelled file and no cancelled rows: an empty archive or report must not be attached,
    // and the archive must not even be created.
    relatorio.comLinhas = {8};
    auto t = tela(QStringLiteral("NFCE"));
    t->btEnviar->click();
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0].anexos, (QStringList{a.zipDocumentos, a.pdfEmitidos}));
    EXPECT_FALSE(QFile::exists(a.zipCancelados));
}

TEST_F(EnvioCFe, SatMonthKeepsEveryCFeFile)
{
    venda(95001, QStringLiteral("SAT"), QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("SAT"), 11, 2026);
    // SAT files are kept by year and month in separate folders, 2026/11, while NFCE uses one
    // folder, 202611.
    EXPECT_EQ(a.pastaDocumentos, dir.path() + QStringLiteral("/CFeVenda/2026/11/"));
    // These files carry no authorisation status. The NF-e clean-up would have to reject them, so
    // finding both in the archive and no Rejeitados folder shows that it is not run for SAT.
    grava(a.pastaDocumentos + QStringLiteral("AD3526.xml"), "<CFe><infCFe versao=\"0.08\"/></CFe>");
    grava(a.pastaDocumentos + QStringLiteral("AD3527.xml"), "<CFe><infCFe versao=\"0.08\"/></CFe>");
    relatorio.comLinhas = {6};
    auto t = tela(QStringLiteral("SAT"));
    t->btEnviar->click();
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listaZip(a.zipDocumentos), (QStringList{QStringLiteral("AD3526.xml"), QStringLiteral("AD3527.xml")}));
    EXPECT_FALSE(QDir(a.pastaDocumentos + QStringLiteral("Rejeitados")).exists());
    EXPECT_EQ(enviados.size(), 1);
}

TEST_F(EnvioCFe, UnreadableNfeFileStopsTheRunAndStays)
{
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFE"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("quebrado.xml"), "<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>");
    // The report is given rows, so the missing call further down shows that the run stopped at the
    // bad file and not for lack of data.
    relatorio.comLinhas = {15};
    auto t = tela(QStringLiteral("NFE"));
    t->btEnviar->click(); // NFE cleans even without sales of the kind
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(QFile::exists(a.pastaDocumentos + QStringLiteral("quebrado.xml")));
    EXPECT_TRUE(relatorio.chamadas.isEmpty());
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(EnvioCFe, MonthWithoutIssuedRowsSendsNothing)
{
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("a1-nfe.xml"), nfce(1, 100).toUtf8());
    auto t = tela(QStringLiteral("NFCE"));
    t->btEnviar->click();
    // A valid file in the folder is not enough: with no rows in the report the run ends with this
    // message, before anything is archived.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período!")});
    EXPECT_EQ(dialogos.shown().at(0).title, QStringLiteral("Backup"));
    EXPECT_FALSE(QFile::exists(a.zipDocumentos));
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(EnvioCFe, WithoutTheReportInstalledNothingIsTouched)
{
    fiscal::relatorioDocumentosFiscais() = nullptr;
    venda(95001, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    // This file would be moved to Rejeitados by the clean-up. Finding it in place shows that the
    // missing report is noticed first.
    grava(a.pastaDocumentos + QStringLiteral("b-sem-protocolo-nfe.xml"), nfce(4, 0).toUtf8());
    auto t = tela(QStringLiteral("NFCE"));
    t->btEnviar->click();
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(QFile::exists(a.pastaDocumentos + QStringLiteral("b-sem-protocolo-nfe.xml")));
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(EnvioCFe, MissingArchiverIsReported)
{
    const QByteArray path = qgetenv("PATH");
    // The search path is reduced to the temporary folder, which holds no archiver. It applies to
    // the whole process, so the old value is put back before the checks.
    qputenv("PATH", dir.path().toUtf8());
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("SAT"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("AD1.xml"), "<CFe/>");
    relatorio.comLinhas = {6};
    auto t = tela(QStringLiteral("SAT"));
    t->btEnviar->click();
    qputenv("PATH", path);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Utilitário 7Zip não encontrado!")});
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(EnvioCFe, ArchiverErrorStopsBeforeMailing)
{
    // An archiver in the 7za folder of the application is used, so a script that just exits with 2
    // stands in for a failing one.
    grava(dir.path() + QStringLiteral("/7za/7za"), "#!/bin/sh\nexit 2\n");
    // Without the execute permission the script couldn't be started, and the test would not reach
    // the archiver's exit code.
    QFile::setPermissions(dir.path() + QStringLiteral("/7za/7za"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("SAT"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("AD1.xml"), "<CFe/>");
    relatorio.comLinhas = {6};
    auto t = tela(QStringLiteral("SAT"));
    t->btEnviar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Erro ao compactar os arquivos de venda!")});
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(EnvioCFe, RecipientsAreKeptWhenSendingFailsAndEmptyFieldsAreRefused)
{
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("SAT"), 11, 2026);
    grava(a.pastaDocumentos + QStringLiteral("AD1.xml"), "<CFe/>");
    relatorio.comLinhas = {6};
    resultadoEnvio = false;
    auto t = tela(QStringLiteral("SAT"));
    t->btEnviar->click();
    EXPECT_EQ(enviados.size(), 1);
    // The address is stored although the sending failed, so the user needn't type it again for the
    // next attempt.
    EXPECT_EQ(settings_print::chaves::EDEMAILENVIOCFE.ler(), QStringLiteral("contador@exemplo.com.br"));

    // Blanks alone count as empty. The next step fills in a recipient and clears the subject, so
    // each click is refused for its own reason.
    t->edDestinatario->setText(QStringLiteral("   "));
    t->btEnviar->click();
    t->edDestinatario->setText(QStringLiteral("x@exemplo.com"));
    t->edAssunto->clear();
    t->btEnviar->click();
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("O destinatário não foi informado!"),
                                                QStringLiteral("O assunto da mensagem não foi informado!")}));
    // Still the single sending from the first click: neither refused attempt got as far as the
    // mailer.
    EXPECT_EQ(enviados.size(), 1);
}

} // namespace
