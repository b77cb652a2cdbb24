// Certificates, digests and the facade's certificate sources, against certificates made with the
// openssl command.
#include "testsupport/ssl_TestCertificados.h"

#include "dfe_base/DAZuDFeOpenSSL.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/FalhaInjetada.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dfe;
using dfe_test::PedidoCert;
using dfe_test::TestCertificados;

namespace {

// Drives TDFeSSL with certificates issued while the tests run, covering loading, holder data,
// digests, signatures and refused options. certs() issues a shared set on first use, and the
// SSLTest fixture gives a test its own facade with the OpenSSL back ends and the right password
// already set. SSLUrlTest adds a fake HTTP class and a dated local copy to follow the download
// decision. The alternative-name table goes below the facade: it builds extensions byte by byte
// and calls the OpenSSL class directly. The last test makes chosen OpenSSL calls fail and checks
// the resulting text.
const QString kSubjectCNPJ = QStringLiteral(
    "/C=BR/O=ICP-Brasil/OU=Secretaria da Receita Federal do Brasil - RFB/OU=RFB e-CNPJ A1/"
    "CN=EMPRESA TESTE AÇÃO LTDA:11222333000181");

// Shared by the tests of this program, so the openssl command issues the common certificates once
// instead of once per test.
std::unique_ptr<TestCertificados> g_certs;

// The object is kept even when something fails, so creation is not tried again. An issuing failure
// is reported in the test that happened to call this first.
TestCertificados &certs()
{
    if (!g_certs) {
        g_certs = std::make_unique<TestCertificados>();
        if (g_certs->ok()) {
            // The && chain stops at the first certificate that fails, so erro() describes that
            // one. The set is chosen for contrast: "sancnpj" and "ecpf" carry the tax id outside
            // the common name, "utc" has fixed dates, "outra" belongs to another company, and
            // "d20" and "d10" are one company with 20 and 10 days left, on either side of the
            // fifteen-day limit.
            const bool ok =
                g_certs->emitir({"ecnpj", kSubjectCNPJ, "2.16.76.1.3.3", "11222333000181"}) &&
                g_certs->emitir({"sancnpj", "/C=BR/O=ICP-Brasil/CN=EMPRESA SEM DOCUMENTO NO NOME", "2.16.76.1.3.3",
                                 "11444777000161"}) &&
                g_certs->emitir({"ecpf", "/C=BR/O=ICP-Brasil/OU=RFB e-CPF A1/CN=FULANO DE TAL", "2.16.76.1.3.1",
                                 "01011980123456789090000000000000000000000000000SSPSP"}) &&
                g_certs->emitir({"utc", "/C=BR/O=ICP-Brasil/CN=DATA FIXA:11222333000181", "", "", 0,
                                 "250101000000Z", "251231235959Z"}) &&
                g_certs->emitir({"outra", "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA:11444777000161", "", "", 20}) &&
                g_certs->emitir({"d20", "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181", "", "", 20}) &&
                g_certs->emitir({"d10", "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181", "", "", 10});
            if (!ok)
                ADD_FAILURE() << g_certs->erro().toStdString();
        }
    }
    return *g_certs;
}

// Asks the openssl command for one field, giving the tests a reading that does not depend on the
// code they check. The answer keeps its label, as in "serial=...", so callers cut it at the equals
// sign.
QString opensslField(const QString &crtPath, const QString &option)
{
    QByteArray out;
    TestCertificados::run("openssl", {"x509", "-in", crtPath, "-noout", option}, &out);
    return QString::fromUtf8(out).trimmed();
}

class SSLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so a broken certificate
        // set is not reported as a string of unrelated errors.
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ssl.SetSSLLib(TSSLLib::libOpenSSL);
        ssl.SetSenha(TestCertificados::senha);
    }
    TDFeSSL ssl;
};

// Returns the text of the module's exception, or a marker when f finishes normally. Tests that
// compare with an expected text fail on the marker by themselves; a test that accepts whichever
// error comes has to compare against the marker explicitly.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// HTTP back end that serves fixed answers by URL and counts the requests.
class ServidorCertificados : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    void Execute() override
    {
        // The answer is whatever status and corpo hold when the request runs, so a test can change
        // them between loads. UseCertificateHTTP is recorded at this moment because the facade may
        // change it just for the duration of the request.
        ConfigConnection();
        ++pedidos;
        ultimoUseCertificateHTTP = FpDFeSSL.UseCertificateHTTP;
        FpHTTPResultCode = status;
        FDataResp = corpo;
    }
    int status = 200;
    QByteArray corpo;
    int pedidos = 0;
    // Starts as true so that a later check for false can pass only if a request really ran with
    // the option off.
    bool ultimoUseCertificateHTTP = true;
};

} // namespace

TEST_F(SSLTest, LoadsModernAndLegacyPkcs12WithTheCertificateData)
{
    const QString crt = certs().certPem("ecnpj");
    const QString serial = opensslField(crt, "-serial").section('=', 1).toUpper();
    // openssl prints the fingerprint as pairs separated by colons; removing them turns AB:CD into
    // ABCD, the form kept in ThumbPrint.
    const QString thumb = opensslField(crt, "-fingerprint").section('=', 1).remove(':').toUpper();
    // openssl pads a one-digit day with a second space, as in "Jan  5", and simplified() reduces
    // it to one so that the pattern matches. GMT is matched as literal text and sets no time zone,
    // which is why the comparison below rebuilds the value as UTC.
    const QDateTime fim = QDateTime::fromString(opensslField(crt, "-enddate").section('=', 1).simplified(),
                                                "MMM d HH:mm:ss yyyy 'GMT'");
    QByteArray der;
    TestCertificados::run("openssl", {"x509", "-in", crt, "-outform", "DER"}, &der);

    // The same certificate comes in two container formats and must give identical data. In the
    // second pass, setting the path again replaces the bytes left in memory by the first.
    for (const QString &path : {certs().pfx("ecnpj"), certs().pfxLegado("ecnpj")}) {
        SCOPED_TRACE(path.toStdString());
        ssl.SetArquivoPFX(path);
        ssl.CarregarCertificado();
        EXPECT_TRUE(ssl.CertificadoLido());
        const TDadosCertificado &d = ssl.DadosCertificado();
        EXPECT_EQ(d.CNPJ, "11222333000181");
        EXPECT_EQ(d.RazaoSocial, QStringLiteral("EMPRESA TESTE AÇÃO LTDA"));
        EXPECT_EQ(d.Certificadora, "AC TESTE");
        EXPECT_EQ(d.NumeroSerie, serial);
        EXPECT_EQ(d.ThumbPrint, thumb);
        EXPECT_EQ(d.DataVenc.toUTC(), QDateTime(fim.date(), fim.time(), Qt::UTC));
        EXPECT_TRUE(d.DataInicioValidade.isValid());
        EXPECT_LT(d.DataInicioValidade, d.DataVenc);
        // Comparing the decoded bytes with openssl's DER output shows that the whole certificate
        // is kept, not just the fields picked out above.
        EXPECT_EQ(QByteArray::fromBase64(d.DER64base), der);
        EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
        EXPECT_TRUE(d.SubjectName().startsWith("C=BR, O=ICP-Brasil, OU="));
        // Loading from a file keeps the bytes in memory and drops the path.
        EXPECT_TRUE(ssl.ArquivoPFX().isEmpty());
        EXPECT_FALSE(ssl.DadosPFX().isEmpty());
    }
}

TEST_F(SSLTest, WrongPasswordIsToldApartFromADamagedFileAndNeverShown)
{
    ssl.SetArquivoPFX(certs().pfxLegado("ecnpj"));
    // The file is sound and the password alone is wrong, so the message has to point to the
    // password without repeating it.
    ssl.SetSenha("senha-errada-123");
    const QString msg = message([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral(
        "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n")))
        << msg.toStdString();
    EXPECT_FALSE(msg.contains("senha-errada-123"));
    EXPECT_FALSE(ssl.CertificadoLido());
    // A failed load must leave no holder data behind, or a caller could take it for a loaded
    // certificate.
    EXPECT_TRUE(ssl.DadosCertificado().NumeroSerie.isEmpty());

    QByteArray damaged = certs().ler(certs().pfx("ecnpj"));
    // Half a file no longer has a complete PKCS#12 structure. The right password is restored
    // below, leaving the damage as the only cause, so the hint about the password must not appear.
    damaged = damaged.left(damaged.size() / 2);
    ssl.SetDadosPFX(damaged);
    ssl.SetSenha(TestCertificados::senha);
    const QString msg2 = message([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(msg2.startsWith(QStringLiteral("Erro ao ler informações do Certificado.\r\n")));
    EXPECT_FALSE(msg2.contains("Provavelmente a senha está errada")) << msg2.toStdString();
    EXPECT_FALSE(msg2.contains(QString::fromLatin1(TestCertificados::senha)));
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(SSLTest, TaxIdFromTheIcpBrasilAlternativeNames)
{
    struct Case { const char *nome; const char *cnpj; const char *razao; };
    // Neither common name has a number after a colon, so the tax id must come from the extension.
    // The "ecpf" value starts with the birth date 01011980, and the next eleven digits,
    // 12345678909, are the CPF.
    const Case cases[] = {
        {"sancnpj", "11444777000161", "EMPRESA SEM DOCUMENTO NO NOME"},
        {"ecpf", "12345678909", "FULANO DE TAL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nome);
        // New bytes discard the certificate of the previous row, and CertCNPJ loads the new one on
        // demand, so no explicit load is needed.
        ssl.SetDadosPFX(certs().ler(certs().pfx(c.nome)));
        EXPECT_EQ(ssl.CertCNPJ(), c.cnpj);
        EXPECT_EQ(ssl.CertRazaoSocial(), c.razao);
    }
}

TEST_F(SSLTest, UtcTimeValidityReadsWithItsCentury)
{
    ssl.SetDadosPFX(certs().ler(certs().pfx("utc")));
    // The validity was issued with two-digit years, 250101000000Z to 251231235959Z, and 25 has to
    // be read as 2025.
    EXPECT_EQ(ssl.CertDataVenc().toUTC(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(ssl.DadosCertificado().DataInicioValidade.toUTC(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST_F(SSLTest, DigestsInHexBase64AndBinary)
{
    const QByteArray abc = "abc";
    const QByteArray hex = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    EXPECT_EQ(ssl.CalcHash(abc, TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa), hex);
    EXPECT_EQ(ssl.CalcHash(abc, TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              QByteArray::fromHex(hex).toBase64());
    // The three output forms carry the same 32 bytes. Hexadecimal is in upper case, so a
    // comparison with lower-case text would fail.
    EXPECT_EQ(ssl.CalcHash(abc, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary), QByteArray::fromHex(hex));
    EXPECT_EQ(ssl.CalcHash(abc, TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash(abc, TSSLDgst::dgstMD5, TSSLHashOutput::outHexa), "900150983CD24FB0D6963F7D28E17F72");

    // The unsigned check is an exact comparison: extra bytes around the digest do not match.
    const QByteArray digest = QByteArray::fromHex(hex);
    EXPECT_TRUE(ssl.ValidarHash(abc, TSSLDgst::dgstSHA256, digest));
    EXPECT_FALSE(ssl.ValidarHash(abc, TSSLDgst::dgstSHA256, "x" + digest + "y"));
    EXPECT_FALSE(ssl.ValidarHash("abd", TSSLDgst::dgstSHA256, digest));

    // Empty content and an empty hash are errors rather than a false result, so a caller cannot
    // mistake missing input for a digest that does not match.
    EXPECT_EQ(message([&] { ssl.CalcHash({}, TSSLDgst::dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(message([&] { ssl.ValidarHash(abc, TSSLDgst::dgstSHA1, {}); }), "Hash vazio");
}

TEST_F(SSLTest, SignedDigestVerifiesWithOpensslAndWithOurCheck)
{
    ssl.SetArquivoPFX(certs().pfx("ecnpj"));
    const QByteArray data = "conteúdo a assinar";
    // The final true asks for a signature made with the certificate's private key instead of a
    // bare digest. The certificate loads on demand here as well.
    const QByteArray sig = ssl.CalcHash(data, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    // An RSA signature is as long as the key's modulus, so 256 bytes correspond to a 2048-bit key.
    EXPECT_EQ(sig.size(), 256);

    QTemporaryDir tmp;
    QFile fd(tmp.path() + "/data"), fs(tmp.path() + "/sig");
    ASSERT_TRUE(fd.open(QIODevice::WriteOnly) && fs.open(QIODevice::WriteOnly));
    fd.write(data);
    fs.write(sig);
    // Closing both files flushes their buffers; otherwise openssl could read them before the bytes
    // are on disk.
    fd.close();
    fs.close();
    QByteArray out;
    TestCertificados::run("openssl", {"x509", "-in", certs().certPem("ecnpj"), "-pubkey", "-noout", "-out",
                                      tmp.path() + "/pub.pem"});
    // openssl exits with 0 only when the signature verifies, so this confirms it with a tool other
    // than the class that made it. On failure its output is added to the report.
    EXPECT_EQ(TestCertificados::run("openssl", {"dgst", "-sha256", "-verify", tmp.path() + "/pub.pem", "-signature",
                                                tmp.path() + "/sig", tmp.path() + "/data"},
                                    &out),
              0)
        << out.constData();

    EXPECT_TRUE(ssl.ValidarHash(data, TSSLDgst::dgstSHA256, sig, true));
    QByteArray bad = sig;
    // Flipping one bit keeps the length right, so the refusal comes from the signature check
    // itself and not from a size test.
    bad[10] = char(bad[10] ^ 1);
    EXPECT_FALSE(ssl.ValidarHash(data, TSSLDgst::dgstSHA256, bad, true));
    EXPECT_FALSE(ssl.ValidarHash("outro", TSSLDgst::dgstSHA256, sig, true));

    // Base64 output is the same signature (PKCS#1 v1.5 is deterministic).
    EXPECT_EQ(ssl.CalcHash(data, TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true), sig.toBase64());
}

TEST_F(SSLTest, SourcesAreExclusiveAndTheLastOneSetWins)
{
    ssl.SetArquivoPFX(certs().pfx("ecnpj"));
    // Setting a serial number clears the file path and normalises the text, removing inner spaces
    // and raising letters to upper case.
    ssl.SetNumeroSerie(" ab 12 cd ");
    EXPECT_EQ(ssl.NumeroSerie(), "AB12CD");
    EXPECT_TRUE(ssl.ArquivoPFX().isEmpty());
    // The error names the serial-number loader, which proves that this source was the one tried.
    // The OpenSSL back end does not support that source.
    EXPECT_EQ(message([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL"));

    ssl.SetDadosPFX(certs().ler(certs().pfx("ecnpj")));
    EXPECT_TRUE(ssl.NumeroSerie().isEmpty());
    ssl.SetURLPFX("http://127.0.0.1/cert.pfx");
    EXPECT_TRUE(ssl.DadosPFX().isEmpty());
    // An empty value leaves the other sources alone.
    ssl.SetArquivoPFX("/tmp/x.pfx");
    ssl.SetArquivoPFX("");
    EXPECT_EQ(ssl.URLPFX(), "http://127.0.0.1/cert.pfx");

    TDFeSSL nenhum;
    // A crypto back end is chosen so that the error is about the missing source and not about a
    // missing back end.
    nenhum.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(message([&] { nenhum.CarregarCertificado(); }),
              QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    // A missing file is reported with its path, before there are bytes to parse.
    nenhum.SetArquivoPFX("/nao/existe.pfx");
    EXPECT_EQ(message([&] { nenhum.CarregarCertificado(); }),
              QStringLiteral("Arquivo: /nao/existe.pfx não encontrado"));
}

TEST_F(SSLTest, CertificateLoadsLazilyAndUnloadsOnANewSourceOrPassword)
{
    ssl.SetDadosPFX(certs().ler(certs().pfx("ecnpj")));
    EXPECT_FALSE(ssl.CertificadoLido());
    // Reading a certificate property is enough to trigger the load; setting the source above did
    // nothing beyond storing it.
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_TRUE(ssl.CertificadoLido());

    ssl.SetSenha(TestCertificados::senha); // same password: nothing changes
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), TestCertificados::senha);

    // A different password unloads the certificate at once but is not tried until the next load,
    // which is why "outra" raises no error here. The right one must be back before the next read.
    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), "outra");
    ssl.SetSenha(TestCertificados::senha);

    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    // If the old certificate stayed loaded after the source changed, the next read would return
    // the previous company's CNPJ.
    ssl.SetDadosPFX(certs().ler(certs().pfx("outra")));
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertCNPJ(), "11444777000161");
}

TEST_F(SSLTest, RefusedBackEndsKeepTheCurrentChoice)
{
    EXPECT_EQ(message([&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); }),
              QStringLiteral("Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}"));
    // The refusal is raised without disturbing the back end in use, so a caller can catch the
    // error and carry on with OpenSSL.
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    // No Windows certificate store on this platform.
    EXPECT_EQ(message([&] { ssl.SetSSLLib(TSSLLib::libWinCrypt); }),
              QStringLiteral("Suporte a \"cryWinCrypt\" disponível apenas em MSWINDOWS"));
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(message([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); }),
              QStringLiteral("Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou "
                             "{$DEFINE DFE_SEM_XMLSEC}"));
    EXPECT_EQ(message([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml); }),
              QStringLiteral("Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}"));
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    // The class name confirms that the signer object survived the refusals, not just the option
    // that names it.
    EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");

    EXPECT_EQ(message([&] { ssl.LerCertificadosStore(); }),
              QStringLiteral("\"LerCertificadosStore\" não suportado em: TDFeOpenSSL"));

    // A refused signer falls back to the libxml2 one.
    TDFeSSL semAssinador;
    // This facade has no signer chosen, unlike the fixture's, which already uses LibXml2. That
    // makes the fallback visible: the refused request still raises an error, yet the choice moves
    // from xsNone to LibXml2.
    EXPECT_EQ(semAssinador.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_NE(message([&] { semAssinador.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom); }), "<no exception>");
    EXPECT_EQ(semAssinador.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(semAssinador.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");

    // With no library chosen, the facade holds the base classes, whose methods raise errors
    // carrying their own class name. A caller who forgets to choose a library gets an explanation
    // instead of an empty result.
    TDFeSSL base;
    EXPECT_EQ(message([&] { base.CalcHash("abc", TSSLDgst::dgstSHA1); }),
              QStringLiteral("\"CalcHash\" não suportado em: TDFeSSLCryptClass"));
    // The content does not matter, because the base class has no loader to parse it.
    base.SetDadosPFX("x");
    EXPECT_EQ(message([&] { base.CarregarCertificado(); }),
              QStringLiteral("\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass"));
    QString erro;
    EXPECT_EQ(message([&] { base.SSLXmlSignClass().Validar("<a/>", "x.xsd", erro); }),
              QStringLiteral("\"Validar\" não suportado em: TDFeSSLXmlSignClass"));
    EXPECT_EQ(message([&] { base.Assinar("<a/>", "a", "a"); }),
              QStringLiteral("TDFeSSLXmlSignClass.Assinar, não implementado"));
}

TEST_F(SSLTest, DocumentCnpjMustShareTheCertificatesCompanyRoot)
{
    ssl.SetDadosPFX(certs().ler(certs().pfx("ecnpj")));
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
    // Only the first eight characters, 11222333, identify the company; the branch number and check
    // digits after them may differ from the certificate's.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000262")); // branch of the same company
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("123.456.789-09")); // CPF: not checked
    EXPECT_EQ(message([&] { ssl.ValidarCNPJCertificado("11444777000161"); }),
              QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    // This number shares the company root, so the different message shows that its check digits,
    // 99, are tested separately from the comparison of roots.
    EXPECT_TRUE(message([&] { ssl.ValidarCNPJCertificado("11222333000199"); }).startsWith("Erro CNPJ Documento: "));
}

TEST(SSLNames, HolderAndAuthorityFromTheNames)
{
    struct Case { QString name; QString razao; QString cnpj; };
    // The holder's name is the text of CN up to the colon, or the whole CN when there is none,
    // wherever CN stands in the name. The number after the colon counts only if its check digits
    // are right: ending in 82 instead of 81, it is dropped while the name is kept.
    const Case cases[] = {
        {"C=BR, O=ICP-Brasil, CN=EMPRESA X LTDA:11222333000181, OU=A1", "EMPRESA X LTDA", "11222333000181"},
        {"C=BR, CN=EMPRESA X LTDA:11222333000182, OU=A1", "EMPRESA X LTDA", ""}, // wrong check digits
        {"C=BR, CN=EMPRESA SEM DOIS PONTOS, OU=A1", "EMPRESA SEM DOIS PONTOS", ""},
        {"C=BR, CN=NO FIM", "NO FIM", ""},
        {"C=BR, O=SEM NOME COMUM", "", ""},
        {"CN=FULANO:12345678909", "FULANO", "12345678909"},
    };
    for (const Case &c : cases) {
        TDadosCertificado d;
        d.SetSubjectName(c.name);
        EXPECT_EQ(d.RazaoSocial, c.razao) << c.name.toStdString();
        EXPECT_EQ(d.CNPJ, c.cnpj) << c.name.toStdString();
    }
    // The authority is a shortened form of CN: "AC Certisign RFB G5" gives "AC Certisign", while
    // "AC RAIZ" comes back whole. A name without CN gives an empty text.
    EXPECT_EQ(CertificadoraDoNome("CN=AC Certisign RFB G5, OU=Secretaria da Receita Federal do Brasil - RFB"),
              "AC Certisign");
    EXPECT_EQ(CertificadoraDoNome("C=BR, CN=AC RAIZ, O=ICP-Brasil"), "AC RAIZ");
    EXPECT_EQ(CertificadoraDoNome("C=BR, O=ICP-Brasil"), "");
}

class SSLUrlTest : public SSLTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: its SetSSLLib chooses an HTTP class and would replace the
        // fake one if that had been installed earlier.
        SSLTest::SetUp();
        auto http = std::make_unique<ServidorCertificados>(ssl);
        // The raw pointer is taken before ownership moves to the facade, because the unique_ptr is
        // empty afterwards.
        servidor = http.get();
        ssl.SetSSLHttpClass(std::move(http));
        copia = dir.path() + "/copia.pfx";
    }
    void escreverCopia(const QString &origem, const QDateTime &quando)
    {
        // QFile::copy does not overwrite, so an earlier copy has to be removed for this helper to
        // be called twice in one test.
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(origem, copia));
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification date is part of the download decision, so it is set explicitly. The
        // file is opened for reading and writing because the time is changed through an open file,
        // and this mode does not truncate it.
        ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    }
    // Owned by the facade and valid only while that HTTP class stays installed.
    ServidorCertificados *servidor = nullptr;
    QTemporaryDir dir;
    QString copia;
};

TEST_F(SSLUrlTest, LocalCopyWithMoreThanFifteenDaysLeftIsUsedWithoutDownloading)
{
    // With 20 days left the copy is above the limit of fifteen, so its age of three days does not
    // matter and no request is made.
    escreverCopia(certs().pfx("d20"), QDateTime::currentDateTime().addDays(-3));
    // The URL goes in before the path. With both set, the path is treated as the local copy of the
    // download instead of a separate source.
    ssl.SetURLPFX("http://127.0.0.1:1/cert.pfx");
    ssl.SetArquivoPFX(copia);
    ssl.CarregarCertificado();
    EXPECT_EQ(servidor->pedidos, 0);
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.URLPFX(), "http://127.0.0.1:1/cert.pfx");
}

TEST_F(SSLUrlTest, CopyNearExpiryWrittenYesterdayIsDownloadedAgainAndRewritten)
{
    // Both conditions for a download hold: 10 days left is within the limit, and the copy was not
    // written today.
    escreverCopia(certs().pfx("d10"), QDateTime::currentDateTime().addDays(-1));
    const QByteArray novo = certs().ler(certs().pfx("d20"));
    servidor->corpo = novo;
    // Turned on beforehand so that the two checks below mean something: the option must be off
    // during the request, when the certificate is still being fetched, and on again afterwards.
    ssl.UseCertificateHTTP = true;
    ssl.SetURLPFX("http://127.0.0.1:1/cert.pfx");
    ssl.SetArquivoPFX(copia);
    ssl.CarregarCertificado();
    EXPECT_EQ(servidor->pedidos, 1);
    EXPECT_FALSE(servidor->ultimoUseCertificateHTTP);
    EXPECT_TRUE(ssl.UseCertificateHTTP);
    EXPECT_EQ(certs().ler(copia), novo);
    // The copy had 10 days left, so a result above 15 shows that the downloaded certificate is the
    // one loaded.
    EXPECT_GT(QDate::currentDate().daysTo(ssl.CertDataVenc().date()), 15);

    // The same copy written today is used as it is.
    escreverCopia(certs().pfx("d10"), QDateTime::currentDateTime());
    ssl.CarregarCertificado();
    // The count stays at 1: a copy with few days left is fetched again at most once a day, not on
    // every load.
    EXPECT_EQ(servidor->pedidos, 1);
}

TEST_F(SSLUrlTest, DownloadFailuresLeaveTheCopyAlone)
{
    const QString url = "http://127.0.0.1:1/cert.pfx";
    escreverCopia(certs().pfx("d10"), QDateTime::currentDateTime().addDays(-1));
    // These bytes are the reference for the last check. The copy meets the conditions for a
    // download, so the four loads that follow all reach the server.
    const QByteArray antes = certs().ler(copia);
    ssl.SetURLPFX(url);
    ssl.SetArquivoPFX(copia);

    servidor->status = 404;
    EXPECT_EQ(message([&] { ssl.CarregarCertificado(); }), "Http erro 404, baixando Certificado de " + url);
    servidor->status = 200;
    // A successful status with an empty body is still refused, with the same message as bytes that
    // are not a PKCS#12.
    servidor->corpo.clear();
    EXPECT_EQ(message([&] { ssl.CarregarCertificado(); }), QStringLiteral("Certificado obtido de %1 é inválido").arg(url));
    servidor->corpo = "nao e um pfx";
    EXPECT_EQ(message([&] { ssl.CarregarCertificado(); }), QStringLiteral("Certificado obtido de %1 é inválido").arg(url));
    // This file is a valid certificate that opens with the same password, but it belongs to
    // another company. The download is compared with the copy's CNPJ before it can replace it.
    servidor->corpo = certs().ler(certs().pfx("outra"));
    EXPECT_EQ(message([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(url));
    EXPECT_FALSE(ssl.CertificadoLido());
    // Checks on the download have to come before writing; otherwise a bad answer would destroy a
    // certificate that still has days left.
    EXPECT_EQ(certs().ler(copia), antes);
}

namespace {

// DER helpers for alternative names built by hand.
QByteArray tlv(quint8 tag, const QByteArray &conteudo)
{
    // Builds tag, length and content. A length below 128 fits in one byte, so a 14-character CNPJ
    // in an octet string begins 04 0E; longer content takes 81 and one length byte. The helper
    // therefore serves contents of up to 255 bytes.
    QByteArray r(1, char(tag));
    if (conteudo.size() < 128) {
        r += char(conteudo.size());
    } else {
        r += char(0x81);
        r += char(conteudo.size());
    }
    return r + conteudo;
}

// 06 is the identifier tag and 05 its length. The first content byte, 60, is 96, or 2 x 40 + 16,
// giving 2.16; 4C is 76, and 01 03 03 follow as they are.
const QByteArray kOidCNPJ = QByteArray::fromHex("06056" "04C010303");   // 2.16.76.1.3.3
const QByteArray kOidPessoa = QByteArray::fromHex("06056" "04C010301"); // 2.16.76.1.3.1

// otherName [0] { type-id, [0] EXPLICIT value }.
QByteArray otherName(const QByteArray &oid, const QByteArray &valor)
{
    // The inner wrapper must be there even though it has the same tag as the outer one: one marks
    // the kind of name, the other the explicit value.
    return tlv(0xA0, oid + tlv(0xA0, valor));
}
QByteArray octetos(const char *texto) { return tlv(0x04, QByteArray(texto)); }
QByteArray nomes(const QByteArray &conteudo) { return tlv(0x30, conteudo); }

// A bare certificate carrying the given subject-alternative-name extensions (DER of each value).
X509Ptr certificadoCom(const QList<QByteArray> &extensoes)
{
    X509Ptr cert(X509_new());
    for (const QByteArray &der : extensoes) {
        ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char *>(der.constData()), int(der.size()));
        X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, NID_subject_alt_name, 0, os);
        // Position -1 appends, and OpenSSL does not reject a second extension of the same kind, so
        // the case with two extensions can be built.
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores its own copy, so the extension and the string it was made from are
        // both released here on each pass.
        X509_EXTENSION_free(ext);
        ASN1_OCTET_STRING_free(os);
    }
    return cert;
}

} // namespace

// The tax id is read from the alternative name's structure; a malformed name is refused, never
// read as some other number.
TEST(SSLAlternativeName, TaxIdReadByStructureAndMalformedNamesRefused)
{
    const QByteArray email = tlv(0x81, "contato@example.com");
    struct Caso {
        const char *nome;
        QList<QByteArray> extensoes;
        const char *esperado; // nullptr: refused
    };
    // An empty expected text means the names are accepted but hold no tax id, which differs from
    // nullptr. The holder's data needs 19 digits, 8 for the birth date and 11 for the CPF, so the
    // row with 15 is refused. The truncated row announces 9 bytes of content and has 7. Duplicates
    // are refused as well, since taking either number would be a guess.
    const Caso casos[] = {
        {"no alternative name", {}, ""},
        {"only an e-mail", {nomes(email)}, ""},
        {"CNPJ", {nomes(email + otherName(kOidCNPJ, octetos("11222333000181")))}, "11222333000181"},
        {"alphanumeric CNPJ", {nomes(otherName(kOidCNPJ, octetos("12ABC34501DE35")))}, "12ABC34501DE35"},
        {"CNPJ as a printable string", {nomes(otherName(kOidCNPJ, tlv(0x13, "11222333000181")))}, "11222333000181"},
        {"CNPJ wins over the holder's data",
         {nomes(otherName(kOidPessoa, octetos("0101198012345678909")) + otherName(kOidCNPJ, octetos("11222333000181")))},
         "11222333000181"},
        {"CPF after the birth date",
         {nomes(otherName(kOidPessoa, octetos("01011980123456789090000000000000000000000000000SSPSP")))},
         "12345678909"},
        {"CNPJ too short", {nomes(otherName(kOidCNPJ, octetos("1122233300018")))}, nullptr},
        {"CNPJ too long", {nomes(otherName(kOidCNPJ, octetos("112223330001811")))}, nullptr},
        {"CNPJ with letters as check digits", {nomes(otherName(kOidCNPJ, octetos("112223330001AB")))}, nullptr},
        {"CNPJ as an integer", {nomes(otherName(kOidCNPJ, tlv(0x02, QByteArray::fromHex("0A"))))}, nullptr},
        {"two CNPJs",
         {nomes(otherName(kOidCNPJ, octetos("11222333000181")) + otherName(kOidCNPJ, octetos("11444777000161")))},
         nullptr},
        {"holder's data too short", {nomes(otherName(kOidPessoa, octetos("010119801234567")))}, nullptr},
        {"holder's data with letters", {nomes(otherName(kOidPessoa, octetos("01011980123A5678909")))}, nullptr},
        {"truncated structure", {QByteArray::fromHex("3009A00706056" "04C01")}, nullptr},
        {"not a sequence", {octetos("11222333000181")}, nullptr},
        {"two alternative-name extensions",
         {nomes(otherName(kOidCNPJ, octetos("11222333000181"))), nomes(otherName(kOidCNPJ, octetos("11444777000161")))},
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        X509Ptr cert = certificadoCom(c.extensoes);
        // Declared inside the loop so that a result or error from one row cannot satisfy the next.
        QString lido, erro;
        try {
            lido = TDFeOpenSSL::CNPJCPFDasExtensoes(cert.get());
        } catch (const EDAZuDFeException &e) {
            erro = e.message();
        }
        if (c.esperado) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(lido, QString::fromLatin1(c.esperado));
        } else {
            // A refusal must come as the module's exception; a number returned from a malformed
            // name would land in lido and fail here.
            EXPECT_TRUE(lido.isEmpty()) << lido.toStdString();
            EXPECT_TRUE(erro.startsWith(QStringLiteral(
                "Erro ao ler informações do Certificado.\r\nNome alternativo do certificado inválido: ")))
                << erro.toStdString();
        }
    }
}

// A PKCS#12 whose certificate has a malformed CNPJ identifier does not load.
TEST_F(SSLTest, CertificateWithAMalformedAlternativeNameIsRefused)
{
    // Issued here and not in certs(), because this test alone uses it. The identifier has the
    // right length of 14, but its last check digit is the letter X.
    ASSERT_TRUE(certs().emitir({"sanruim", "/C=BR/O=ICP-Brasil/CN=EMPRESA COM NOME ALTERNATIVO RUIM", "2.16.76.1.3.3",
                                "1122233300018X"}));
    ssl.SetDadosPFX(certs().ler(certs().pfx("sanruim")));
    const QString msg = message([&] { ssl.CarregarCertificado(); });
    // The message carries the identifier of the offending name, which tells the user what is wrong
    // inside the certificate.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro ao ler informações do Certificado.\r\n"
                                              "Nome alternativo do certificado inválido: 2.16.76.1.3.3")))
        << msg.toStdString();
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_TRUE(ssl.DadosCertificado().CNPJ.isEmpty());
}

// Each failed OpenSSL call becomes the module's error with OpenSSL's own text.
TEST_F(SSLTest, FailedOpenSSLCallsRaiseWithTheErrorQueueText)
{
    struct Caso {
        const char *chamada;
        const char *mensagem;
    };
    // The three digest rows fail in CalcHash after a good load, and the other three fail while the
    // certificate is loading, which is why their messages begin differently.
    const Caso casos[] = {
        {"EVP_DigestInit_ex", "Erro ao carregar Digest: sha256\r\n"},
        {"EVP_DigestUpdate", "Erro ao calcular Digest: sha256\r\n"},
        {"EVP_DigestFinal_ex", "Erro ao calcular Digest: sha256\r\n"},
        {"X509_digest", "Erro ao ler informações do Certificado.\r\nFalha ao calcular a impressão digital"},
        {"i2d_X509_bio", "Erro ao ler informações do Certificado.\r\nFalha ao codificar o certificado\r\n"},
        {"PKCS12_parse", "Erro ao ler informações do Certificado.\r\nFormato ou algoritmo do certificado não suportado"},
    };
    ssl.SetDadosPFX(certs().ler(certs().pfx("ecnpj")));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.chamada);
        // Unloading first gives every row the same starting point, whatever the previous failure
        // left behind.
        ssl.DescarregarCertificado();
        // The injected failure ends with this object's scope, so it cannot spill into the next
        // row's preparation.
        const FalhaInjetadaNoEscopo falha(c.chamada);
        const QString msg = message([&] {
            ssl.CarregarCertificado();
            ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa);
        });
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.mensagem))) << msg.toStdString();
        // The injected text is what OpenSSL would report as its reason; finding it in the message
        // shows that the reason is passed on and not replaced by a general text.
        EXPECT_TRUE(msg.contains(QStringLiteral("falha injetada em ") + c.chamada)) << msg.toStdString();
    }
    // A provider that does not load is an error, with OpenSSL's reason.
    const QString msg = message([] { TDFeOpenSSL::CarregarProvedor("provedor-que-nao-existe"); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro ao carregar bibliotecas do OpenSSL\r\n"
                                              "Provedor: provedor-que-nao-existe\r\n")))
        << msg.toStdString();
    // The fixed beginning checked above is 76 characters long, so a size over 80 means a reason
    // from OpenSSL follows it. The wording is left unchecked because it belongs to the library.
    EXPECT_GT(msg.size(), 80);
}
