// The two dialogs the settings screen opens: the SAT device log and the certificate picker over the files of
// Certificados/ (certificates made by openssl here).
#include "fiscal/uLogAparelho.h"
#include "fiscal/uNFeSelecionarCertificado.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/CertificadoTerminal.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using dfe_test::TestCertificados;

namespace {

// Password cria puts on each PKCS#12 it exports. A test that hands the picker another value makes
// those files unreadable to it.
const QByteArray kSenha = QByteArrayLiteral("senha-terminal");

// Gives each test its own temporary directory. The keys and .crt files stay in its root, and only
// what cria places in pasta() is seen by the picker, so intermediate files never count as
// candidates.
class Certificados : public ::testing::Test {
protected:
    // Without a valid directory dir.path() is empty and cria would write to the filesystem root. A
    // fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A self-signed certificate with this serial number and subject, and the ICP-Brasil CNPJ in its alternative
    // name when given; written as PKCS#12 (with the key) or as a PEM certificate.
    void cria(const QString &nome, const QString &serial, const QString &subject, const QString &cnpj, bool pkcs12 = true)
    {
        const QString base = dir.path() + QLatin1Char('/') + nome;
        // -nodes leaves the key unencrypted, so openssl has no passphrase to ask for. -x509 makes
        // the issuer equal to the subject, and the 400 days are repeated in the Validade check of
        // the listing test, so change both together.
        QStringList req{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                        QStringLiteral("-nodes"), QStringLiteral("-keyout"), base + QStringLiteral(".key"), QStringLiteral("-out"),
                        base + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("400"), QStringLiteral("-subj"), subject,
                        QStringLiteral("-set_serial"), serial};
        if (!cnpj.isEmpty())
            req << QStringLiteral("-addext") << QStringLiteral("subjectAltName=otherName:2.16.76.1.3.3;UTF8:") + cnpj;
        // ASSERT_* returns from cria alone, which is why cria must stay void; the calling test
        // carries on and fails at its own checks.
        ASSERT_EQ(TestCertificados::run(QStringLiteral("openssl"), req), 0);
        // Succeeds when the folder already exists, so one test can call cria several times.
        QDir().mkpath(pasta());
        if (pkcs12) {
            ASSERT_EQ(TestCertificados::run(QStringLiteral("openssl"),
                                            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                                             base + QStringLiteral(".key"), QStringLiteral("-in"), base + QStringLiteral(".crt"),
                                             QStringLiteral("-out"), pasta() + QLatin1Char('/') + nome + QStringLiteral(".pfx"),
                                             QStringLiteral("-passout"), QStringLiteral("pass:") + QString::fromLatin1(kSenha)}),
                      0);
        } else {
            // QFile::copy refuses to overwrite, so nome must be unique within a test. The key is
            // left behind: a PEM entry holds just the certificate.
            ASSERT_TRUE(QFile::copy(base + QStringLiteral(".crt"), pasta() + QLatin1Char('/') + nome + QStringLiteral(".pem")));
        }
    }
    QString pasta() const { return dir.path() + QStringLiteral("/Certificados"); }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

// Each rejected certificate breaks a single rule: "pessoal" has a 20-digit serial but no CNPJ,
// "curto" has a CNPJ but the serial 1234. A wrong row therefore points to the rule that failed.
TEST_F(Certificados, ListsOnlyCertificatesWithTaxIdAndLongSerial)
{
    cria(QStringLiteral("loja"), QStringLiteral("0x1A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=RESTAURANTE TESTE LTDA"),
         QStringLiteral("11222333000181"));
    cria(QStringLiteral("pessoal"), QStringLiteral("0x2A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/CN=FULANO SEM CNPJ"), QString());
    cria(QStringLiteral("curto"), QStringLiteral("0x1234"), QStringLiteral("/C=BR/CN=SERIE CURTA"), QStringLiteral("99888777000166"));

    dfe::TDFeSSL ssl;
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    fiscal::TfrmNFeSelecionarCertificado tela(nullptr, ssl, pasta(), kSenha);
    // All three files were opened and loaded into ssl, so the single grid row below results from
    // filtering and not from a file that failed to load.
    EXPECT_EQ(ssl.ListaCertificados().Count(), 3);
    ASSERT_EQ(tela.StringGrid1->rowCount(), 1);
    const QStringList cabecalho{QStringLiteral("Num.Série"), QStringLiteral("Razão Social"), QStringLiteral("CNPJ"),
                                QStringLiteral("Validade"), QStringLiteral("Certificadora")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(tela.StringGrid1->horizontalHeaderItem(c)->text(), cabecalho[c]);
    // The serial is shown as bare uppercase hex, without the 0x given to openssl.
    EXPECT_EQ(tela.StringGrid1->item(0, 0)->text(), QStringLiteral("1A2B3C4D5E6F708192A3"));
    // The subject also carries O=ICP-Brasil; the column takes the CN.
    EXPECT_EQ(tela.StringGrid1->item(0, 1)->text(), QStringLiteral("RESTAURANTE TESTE LTDA"));
    EXPECT_EQ(tela.StringGrid1->item(0, 2)->text(), QStringLiteral("11222333000181"));
    EXPECT_EQ(tela.StringGrid1->item(0, 3)->text(), QDate::currentDate().addDays(400).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(tela.StringGrid1->item(0, 4)->text(), QStringLiteral("RESTAURANTE TESTE LTDA")); // self-signed
    EXPECT_TRUE(tela.btConfirma->isEnabled());
    // The test selects nothing, so the first row must already be the current one when the dialog
    // is built.
    EXPECT_EQ(tela.ArquivoSelecionado(), pasta() + QStringLiteral("/loja.pfx"));
}

TEST_F(Certificados, PemCertificateIsListedWithoutPassword)
{
    cria(QStringLiteral("publico"), QStringLiteral("0x3A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/CN=EMPRESA PEM LTDA"),
         QStringLiteral("44555666000199"), false);
    dfe::TDFeSSL ssl;
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    // This password differs from kSenha and would not open a .pfx from cria, so a listed row shows
    // that PEM files do not depend on it.
    fiscal::TfrmNFeSelecionarCertificado tela(nullptr, ssl, pasta(), QByteArrayLiteral("outra"));
    // A grid without certificates still has one blank row, so the cell is tested rather than the
    // row count; item() returns null for an unset cell.
    ASSERT_TRUE(tela.StringGrid1->item(0, 2));
    EXPECT_EQ(tela.StringGrid1->item(0, 2)->text(), QStringLiteral("44555666000199"));
    EXPECT_EQ(tela.NumeroSerieSelecionado(), QStringLiteral("3A2B3C4D5E6F708192A3"));
}

TEST_F(Certificados, WithoutQualifyingCertificatesConfirmaIsDisabled)
{
    cria(QStringLiteral("pessoal"), QStringLiteral("0x2A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/CN=FULANO SEM CNPJ"), QString());
    // A PKCS#12 file under another password is not listed either.
    cria(QStringLiteral("loja"), QStringLiteral("0x1A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/CN=LOJA"), QStringLiteral("11222333000181"));
    dfe::TDFeSSL ssl;
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    fiscal::TfrmNFeSelecionarCertificado tela(nullptr, ssl, pasta(), QByteArrayLiteral("errada"));
    // An empty result keeps one blank row. The null cell, not the count, tells it from a grid with
    // one certificate.
    EXPECT_EQ(tela.StringGrid1->rowCount(), 1);
    EXPECT_EQ(tela.StringGrid1->item(0, 0), nullptr);
    EXPECT_FALSE(tela.btConfirma->isEnabled());
    EXPECT_TRUE(tela.NumeroSerieSelecionado().isEmpty());
}

TEST_F(Certificados, PickerServiceReturnsTheChosenSerialOrNothing)
{
    cria(QStringLiteral("loja"), QStringLiteral("0x1A2B3C4D5E6F708192A3"), QStringLiteral("/C=BR/CN=LOJA"), QStringLiteral("11222333000181"));
    // seleciona receives neither folder nor password: they come from the application directory and
    // the stored setting, so both must be in place before the call.
    core::setAppDir(dir.path());
    settings_print::chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromLatin1(kSenha));
    fiscal::SeletorCertificadoPasta seletor;
    // Accepts only if the right dialog opened with Confirma enabled. Anything else is rejected,
    // which yields nullopt and fails the expectation below.
    dialogos.answerDialog([](QDialog *d) {
        auto *t = qobject_cast<fiscal::TfrmNFeSelecionarCertificado *>(d);
        return t && t->btConfirma->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    EXPECT_EQ(seletor.seleciona(nullptr), std::optional<QString>(QStringLiteral("1A2B3C4D5E6F708192A3")));
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_EQ(seletor.seleciona(nullptr), std::nullopt);
    // The application directory is global state; clearing it keeps later tests from pointing at
    // this deleted folder.
    core::setAppDir(QString());
}

TEST(LogAparelho, ShowsTheEndOfTheFileAndCopiesIt)
{
    testsupport::ScriptedDialogs dialogos;
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/logSAT.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray texto;
    // 400 lines overflow the 200-pixel-high window, giving the scroll bar a range, and the
    // accented word checks that the file is decoded as UTF-8.
    for (int i = 1; i <= 400; ++i)
        texto += "linha " + QByteArray::number(i) + " ação\n";
    f.write(texto);
    f.close();

    fiscal::TfrmLogAparelho tela(nullptr, f.fileName());
    tela.resize(400, 200);
    tela.show();
    // Lets the pending show and layout events run, so the scroll bar values read below are
    // settled.
    QApplication::processEvents();
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Log Aparelho SAT"));
    EXPECT_TRUE(tela.mmoLog->isReadOnly());
    EXPECT_EQ(tela.mmoLog->toPlainText(), QString::fromUtf8(texto));
    // characterCount() includes the final paragraph separator: a document holding "ab" counts 3
    // and its last cursor position is 2.
    EXPECT_EQ(tela.mmoLog->textCursor().position(), tela.mmoLog->document()->characterCount() - 1);
    // Rules out a bar with no range, where value and maximum would both be 0 and the next check
    // would pass without any scrolling.
    EXPECT_GT(tela.mmoLog->verticalScrollBar()->value(), 0);
    EXPECT_EQ(tela.mmoLog->verticalScrollBar()->value(), tela.mmoLog->verticalScrollBar()->maximum());

    tela.btCopiarTudo->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(texto));
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Conteúdo copiado com sucesso!")});
}

TEST(LogAparelho, ViewerServiceShowsTheDialogModally)
{
    testsupport::ScriptedDialogs dialogos;
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/logSAT.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ultima linha\n");
    f.close();
    QString mostrado;
    // The text is read while the dialog is open, since mostra gives nothing back. If no log dialog
    // appears, mostrado stays empty and the final check fails.
    dialogos.answerDialog([&](QDialog *d) {
        if (auto *t = qobject_cast<fiscal::TfrmLogAparelho *>(d))
            mostrado = t->mmoLog->toPlainText();
        return int(QDialog::Rejected);
    });
    fiscal::VisualizadorLogAparelho().mostra(f.fileName());
    EXPECT_EQ(mostrado, QStringLiteral("ultima linha\n"));
}

} // namespace
