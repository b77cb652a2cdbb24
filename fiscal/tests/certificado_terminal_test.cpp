// The terminal's certificate as app/ wires it: found by its serial number among the files of Certificados/, the
// settings screen's buttons agree with openssl, and "SHA256+RSA" equals an openssl signature.
#include "fiscal/CertificadoTerminal.h"

#include "core/AppContext.h"
#include "core/ServicosMenu.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/uConfiguracao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using dfe_test::TestCertificados;

namespace {

// Built on the first call and shared by the tests of this process, so the certificate is issued
// once. A failed issue is reported here but the object is kept, so later calls don't try again.
TestCertificados &certs()
{
    static std::unique_ptr<TestCertificados> c;
    if (!c) {
        c = std::make_unique<TestCertificados>();
        // The CNPJ goes in twice: after the colon in the CN, and under 2.16.76.1.3.3, the
        // ICP-Brasil identifier for a company's CNPJ. The button checks below expect this same
        // number and name.
        if (c->ok() && !c->emitir({"terminal", "/C=BR/O=ICP-Brasil/CN=RESTAURANTE TESTE LTDA:11222333000181", "2.16.76.1.3.3",
                                   "11222333000181"}))
            ADD_FAILURE() << c->erro().toStdString();
    }
    return *c;
}

// Runs openssl and returns its output as trimmed text. It suits printed fields only: decoding as
// UTF-8 and trimming would spoil binary output such as a signature. A non-zero exit code fails the
// test, which still goes on with whatever was printed.
QString openssl(const QStringList &args, const QByteArray &entrada = {})
{
    QByteArray saida;
    EXPECT_EQ(TestCertificados::run(QStringLiteral("openssl"), args, &saida, entrada), 0) << args.join(' ').toStdString();
    return QString::fromUtf8(saida).trimmed();
}

// Gives each test a temporary application folder whose certificate folder holds one real
// certificate and one junk file, with the certificate service plugged into the settings screen.
class CertificadoDoTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::setConexao(&apoio::db());
        apoio::limpa();
        apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
        QDir().mkpath(fiscal::PastaCertificados());
        // A file that is no certificate sits in the folder too.
        ASSERT_TRUE(QFile::copy(certs().pfx(QStringLiteral("terminal")), fiscal::PastaCertificados() + QStringLiteral("/loja.pfx")));
        // "a-lixo.p12" sorts before "loja.pfx", so a search going by name meets the unreadable
        // file first and has to carry on past it. The text is on disk by the time the test body
        // runs, since QFile closes the file when SetUp ends.
        QFile outro(fiscal::PastaCertificados() + QStringLiteral("/a-lixo.p12"));
        ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
        outro.write("nao e certificado");
        // The settings services outlive the test but this object doesn't, so TearDown has to clear
        // the pointer.
        settings_print::servicosConfiguracao().certificado = &certificado;
    }
    void TearDown() override
    {
        // Runs while the fixture's members still exist, so the services never hold a pointer to a
        // destroyed certificado.
        settings_print::servicosConfiguracao() = {};
        core::setAppDir(QString());
    }
    // The serial number as openssl prints it ("serial=0A1B...").
    static QString serieOpenssl()
    {
        return openssl({QStringLiteral("x509"), QStringLiteral("-in"), certs().certPem(QStringLiteral("terminal")),
                        QStringLiteral("-noout"), QStringLiteral("-serial")})
            .section(QLatin1Char('='), 1);
    }

    // Declared first and so destroyed last: the folder is deleted only after the members below are
    // gone.
    QTemporaryDir dir;
    fiscal::CertificadoTerminal certificado;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// The search returns the file's path, or an empty string when nothing fits, while dados raises an
// exception for a serial number that isn't there.
TEST_F(CertificadoDoTerminal, EncontradoPeloNumeroDeSerieNaPasta)
{
    const QString serie = serieOpenssl();
    // The number is given in lower case although openssl prints capitals, so the match must ignore
    // case.
    EXPECT_EQ(fiscal::ArquivoCertificadoPorSerie(fiscal::PastaCertificados(), serie.toLower(), TestCertificados::senha),
              fiscal::PastaCertificados() + QStringLiteral("/loja.pfx"));
    // The serial number is right here; the wrong password alone makes the search come back empty.
    EXPECT_TRUE(fiscal::ArquivoCertificadoPorSerie(fiscal::PastaCertificados(), serie, "outra senha").isEmpty());
    EXPECT_TRUE(
        fiscal::ArquivoCertificadoPorSerie(fiscal::PastaCertificados(), QStringLiteral("ABCDEF"), TestCertificados::senha).isEmpty());
    EXPECT_THROW(certificado.dados(QString(), QStringLiteral("ABCDEF"), QString::fromUtf8(TestCertificados::senha)), std::exception);
}

// The screen's buttons, with only the serial number and the password typed, agree with openssl x509.
TEST_F(CertificadoDoTerminal, BotoesDaTelaConferemComOpenssl)
{
    core::ArgumentosTela a;
    a.permissaoVerificada = QStringLiteral("b_acesso_configuracao");
    settings_print::TfrmConfiguracao f(nullptr, -1, a);
    f.show();
    // The button is off while the fields are blank and on once both are filled in.
    EXPECT_FALSE(f.btDataValidade->isEnabled());
    f.controle<QLineEdit>(QStringLiteral("edNFCeNumSerieCertificado"))->setText(serieOpenssl());
    f.controle<QLineEdit>(QStringLiteral("EDNFCESENHACERTIFICADO"))->setText(QString::fromUtf8(TestCertificados::senha));
    EXPECT_TRUE(f.btDataValidade->isEnabled());

    // openssl prints a line such as "notAfter=2030-05-01 12:00:00Z". The part after "=" is kept,
    // its first ten characters are read as a date, and the screen must show 01/05/2030.
    const QString fim = openssl({QStringLiteral("x509"), QStringLiteral("-in"), certs().certPem(QStringLiteral("terminal")),
                                 QStringLiteral("-noout"), QStringLiteral("-enddate"), QStringLiteral("-dateopt"),
                                 QStringLiteral("iso_8601")})
                            .section(QLatin1Char('='), 1);
    f.btDataValidade->click();
    EXPECT_EQ(dialogos.messages().last(), QDate::fromString(fim.left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
    // Colons and case are dropped before comparing, so "0a:1b" and "0A1B" count as the same
    // number.
    f.btNumSerie->click();
    EXPECT_EQ(dialogos.messages().last().toUpper().remove(QLatin1Char(':')), serieOpenssl().toUpper());
    f.btSubjectName->click();
    EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("RESTAURANTE TESTE LTDA:11222333000181")));
    // The company name is the CN cut at the colon, without the CNPJ that follows it.
    EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("\r\n\r\nRazão Social: RESTAURANTE TESTE LTDA")));
    f.btCNPJCertificado->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("11222333000181"));

    // SHA256+RSA: signed with the certificate's key, or the plain digest.
    const QByteArray texto = "Vantora 2026";
    f.controle<QLineEdit>(QStringLiteral("edNFCeSHA256"))->setText(QString::fromUtf8(texto));
    f.controle<QCheckBox>(QStringLiteral("ckNFCeAssinar"))->setChecked(true);
    f.btSha256->click();
    QByteArray assinatura;
    // Calls run directly, not the helper above, because the signature is raw bytes. With no file
    // named, openssl signs what it reads from standard input. The usual RSA signature (PKCS#1
    // v1.5) has no random part, so both sides can be compared byte for byte once in Base64.
    ASSERT_EQ(TestCertificados::run(QStringLiteral("openssl"),
                                    {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"),
                                     certs().chavePem(QStringLiteral("terminal"))},
                                    &assinatura, texto),
              0);
    EXPECT_EQ(dialogos.messages().last(), QString::fromLatin1(assinatura.toBase64()));
    // With the box cleared no key is involved, and the message is just the Base64 of the SHA-256
    // digest.
    f.controle<QCheckBox>(QStringLiteral("ckNFCeAssinar"))->setChecked(false);
    f.btSha256->click();
    EXPECT_EQ(dialogos.messages().last(), QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toBase64()));
}

// The main form's expiry warning reads the terminal's certificate by its serial number.
TEST_F(CertificadoDoTerminal, ValidadeParaOMenu)
{
    // CertDataVenc is given no password, so it is stored in the terminal's settings beforehand.
    settings_print::chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(TestCertificados::senha));
    const QDateTime venc = certificado.CertDataVenc(serieOpenssl(), 1);
    EXPECT_GT(venc, QDateTime::currentDateTime().addDays(300));
}
