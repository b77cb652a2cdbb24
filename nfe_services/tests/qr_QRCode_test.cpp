// NFC-e QR code, consultation address and contingency key. The expected hashes are computed by the
// openssl command, apart from the program's own hashing.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "testsupport/ssl_TestCertificados.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeQRCode.h"

#include <gtest/gtest.h>

using namespace nfe;
using nfe_test::C;

namespace {

// SHA-1 of the text by the openssl command, upper case.
QString sha1Externo(const QString &texto)
{
    QByteArray out;
    const int rc = dfe_test::TestCertificados::run(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1")},
                                                  &out, texto.toLatin1());
    // EXPECT rather than ASSERT, because an ASSERT can only return from a void function; after a
    // failed run the caller still gets a text, which then fails its own comparison.
    EXPECT_EQ(rc, 0) << out.constData();
    const QString s = QString::fromLatin1(out).trimmed();
    // The digest is what follows the last space of the command's output. Without a space
    // lastIndexOf gives -1, so mid(0) returns the whole output.
    return s.mid(s.lastIndexOf(QLatin1Char(' ')) + 1).toUpper();
}

// Encodes the characters of the text and does not decode it first: a base64 digest starting with
// "pO" becomes "704f" in lower case or "704F" in upper case, so its 28 characters give 56 hex
// digits.
QString hexTexto(const QString &t, bool minusculas)
{
    const QString h = QString::fromLatin1(t.toLatin1().toHex());
    return minusculas ? h : h.toUpper();
}

const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
const QString kDigest = QStringLiteral("pOGPQl9fXTqeDYG5EEB1hdC13H8=");
const QString kURLSP = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
const QString kURLRJ = QStringLiteral("http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode");

// An access key of state uf, tpEmis given.
QString chave(int uf, int tpEmis)
{
    // Everything but the state and the emission type is fixed, so repeated calls with the same
    // arguments can stand for the same document on both sides of a comparison.
    return dfe::GerarChaveAcesso(uf, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, 123, tpEmis, 12345678, 65);
}

// GoogleTest builds a new fixture object for each test, so settings changed on c in one test do
// not reach the next. Within a test they persist from one table row to the next.
class QRCode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFCe);
        c.Configuracoes().Geral().SetCSC(kCSC);
        // Kept with its leading zeros because the two code versions print it differently: version
        // 2 writes "1", version 1 writes "000001".
        c.Configuracoes().Geral().SetIdCSC(QStringLiteral("000001"));
    }
    TDAZuNFe c;
};

TEST_F(QRCode, VersaoDoQRCodePeloLayout)
{
    using V = TdznVersaoQrCode;
    using D = TdznVersaoDF;
    // Layout 4.00 keeps versions 1 and 2 and raises 0 to 1. The earlier layouts give veqr000
    // whatever is configured, so version 2 with layout 3.10 ends as veqr000.
    const std::tuple<V, D, V> casos[] = {
        {V::veqr200, D::ve400, V::veqr200}, {V::veqr100, D::ve400, V::veqr100}, {V::veqr000, D::ve400, V::veqr100},
        {V::veqr200, D::ve310, V::veqr000}, {V::veqr200, D::ve300, V::veqr000}, {V::veqr100, D::ve200, V::veqr000},
    };
    for (const auto &[configurada, layout, esperada] : casos)
        EXPECT_EQ(AjustarVersaoQRCode(configurada, layout), esperada);
}

TEST_F(QRCode, CodigoConfereComAsRegrasPublicadas)
{
    struct Caso {
        const char *nome;
        TdznVersaoQrCode versaoQR;
        double layout;
        int uf;
        int tpEmis;
        // Only the version 1 form prints the recipient, as cDest, and a blank one drops the whole
        // parameter. The version 2 online row passes a CPF that must not show up in its expected
        // text.
        QString destinatario;
        QString url;
        QString entrada; // parameters hashed before the identifier and the CSC
        QString idCSC;
    };
    // The time has no offset of its own; the version 1 rows expect it printed with -03:00 and then
    // hex-encoded as text.
    const QDateTime dh(QDate(2026, 12, 10), QTime(10, 30, 0));
    const QString kSP = chave(35, 1), kSPoff = chave(35, 9), kRJoff = chave(33, 9);
    const QString dhSP = QStringLiteral("2026-12-10T10:30:00-03:00");
    // In the version 2 rows the key is followed by the code version and the environment, both 2
    // here. Offline emission (tpEmis 9) adds the day of issue, the total and the hex digest:
    // "|2|2|10|28.52|...|". The digest's hex is lower case for SP and upper case for RJ, and since
    // the hash covers that text, the case changes the hash too.
    const Caso casos[] = {
        {"v2 online", TdznVersaoQrCode::veqr200, 4.0, 35, 1, "12345678909", kURLSP + "?p=", kSP + "|2|2|", "1"},
        {"v2 offline SP em minusculas", TdznVersaoQrCode::veqr200, 4.0, 35, 9, "", kURLSP + "?p=",
         kSPoff + "|2|2|10|28.52|" + hexTexto(kDigest, true) + "|", "1"},
        {"v2 offline RJ em maiusculas", TdznVersaoQrCode::veqr200, 4.0, 33, 9, "", kURLRJ + "?p=",
         kRJoff + "|2|2|10|28.52|" + hexTexto(kDigest, false) + "|", "1"},
        {"v1 com destinatario", TdznVersaoQrCode::veqr100, 4.0, 35, 1, "12345678909", kURLSP + "?",
         "chNFe=" + kSP + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" + hexTexto(dhSP, true) +
             "&vNF=28.52&vICMS=1.80&digVal=" + hexTexto(kDigest, true) + "&cIdToken=",
         "000001"},
        {"v1 com destinatario em branco", TdznVersaoQrCode::veqr100, 4.0, 35, 1, "   ", kURLSP + "?",
         "chNFe=" + kSP + "&nVersao=100&tpAmb=2&dhEmi=" + hexTexto(dhSP, true) + "&vNF=28.52&vICMS=1.80&digVal=" +
             hexTexto(kDigest, true) + "&cIdToken=",
         "000001"},
        {"layout 4 com versao 0 vira 1", TdznVersaoQrCode::veqr000, 4.0, 35, 1, "", kURLSP + "?",
         "chNFe=" + kSP + "&nVersao=100&tpAmb=2&dhEmi=" + hexTexto(dhSP, true) + "&vNF=28.52&vICMS=1.80&digVal=" +
             hexTexto(kDigest, true) + "&cIdToken=",
         "000001"},
        {"layout 3.10 usa a versao 1 do codigo", TdznVersaoQrCode::veqr200, 3.10, 35, 1, "", kURLSP + "?",
         "chNFe=" + kSP + "&nVersao=100&tpAmb=2&dhEmi=" + hexTexto(dhSP, true) + "&vNF=28.52&vICMS=1.80&digVal=" +
             hexTexto(kDigest, true) + "&cIdToken=",
         "000001"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // Set on every pass because c is shared by all rows and would otherwise keep the version
        // of the row before.
        c.Configuracoes().Geral().VersaoQRCode = k.versaoQR;
        // State 33 takes the offline key whatever tpEmis says, so a row for RJ with normal
        // emission needs a key of its own here.
        const QString chaveNFe = k.uf == 33 ? kRJoff : (k.tpEmis == 9 ? kSPoff : kSP);
        const QString qr = GetURLQRCode(c, k.uf, dfe::TdznTipoAmbiente::taHomologacao, chaveNFe, k.destinatario, dh,
                                        C("28.52"), C("1.80"), kDigest, k.layout);
        // The CSC follows the identifier with no separator and takes part only in the hash. For
        // version 2 online the hashed text is key + "|2|2|" + "1" + CSC, while the address shows
        // it only up to the "1".
        const QString hash = sha1Externo(k.entrada + k.idCSC + kCSC);
        // Both conditions are needed: version 2 configured with layout 3.10 still produces the
        // version 1 form, where the hash is a named parameter instead of a last field after a bar.
        const QString esperado = k.versaoQR == TdznVersaoQrCode::veqr200 && k.layout >= 4.0
                                     ? QString(k.url + k.entrada + k.idCSC + "|" + hash)
                                     : QString(k.url + k.entrada + k.idCSC + "&cHashQRCode=" + hash);
        EXPECT_EQ(qr, esperado);
    }
}

TEST_F(QRCode, EnderecoQueJaTrazParametros)
{
    // A separate component whose VersaoQRCode is left alone for the first call, so the SP
    // expectation also depends on version 2 being the default.
    TDAZuNFe outro;
    outro.Configuracoes().Geral().SetCSC(kCSC);
    outro.Configuracoes().Geral().SetIdCSC(QStringLiteral("000002"));
    // Each section line is followed by the address for that state and environment, which replaces
    // the built-in one. The first already ends in "?p=" and must not get a second one; the other
    // already has a parameter, so the next must be joined with "&" instead of "?".
    outro.Configuracoes().WebServices().Params = {QStringLiteral("[NFCe_SP_H]"),
                                                  QStringLiteral("URL-QRCode=https://qr.example/nfce?p="),
                                                  QStringLiteral("[NFCe_RJ_H]"),
                                                  QStringLiteral("URL-QRCode=https://qr.example/rj?uf=33")};
    const QDateTime dh(QDate(2026, 12, 10), QTime(10, 30, 0));
    const QString sp = GetURLQRCode(outro, 35, dfe::TdznTipoAmbiente::taHomologacao, chave(35, 1), QString(), dh, C("1"),
                                    C("0"), kDigest, 4.0);
    // The identifier "000002" shrinks to "2", giving "|2|2|2|" for code version, environment and
    // identifier. The bar before the hash is not part of the hashed text.
    EXPECT_EQ(sp, "https://qr.example/nfce?p=" + chave(35, 1) + "|2|2|2|" + sha1Externo(chave(35, 1) + "|2|2|2" + kCSC));
    outro.Configuracoes().Geral().VersaoQRCode = TdznVersaoQrCode::veqr100;
    const QString rj = GetURLQRCode(outro, 33, dfe::TdznTipoAmbiente::taHomologacao, chave(33, 1), QString(), dh, C("1"),
                                    C("0"), kDigest, 4.0);
    EXPECT_TRUE(rj.startsWith("https://qr.example/rj?uf=33&chNFe=" + chave(33, 1) + "&nVersao=100&tpAmb=2&dhEmi="))
        << rj.toStdString();
    EXPECT_TRUE(rj.contains("&cIdToken=000002&cHashQRCode=")) << rj.toStdString();
}

TEST_F(QRCode, SemCSCOuSemIdentificadorRecusa)
{
    // An empty CSC, an identifier that is zero and one that is not a number must each be refused,
    // even though the other value of the pair is filled in.
    const std::pair<QString, QString> casos[] = {{QString(), "000001"}, {kCSC, "000000"}, {kCSC, "abc"}};
    for (const auto &[csc, id] : casos) {
        c.Configuracoes().Geral().SetCSC(csc);
        c.Configuracoes().Geral().SetIdCSC(id);
        try {
            GetURLQRCode(c, 35, dfe::TdznTipoAmbiente::taHomologacao, chave(35, 1), QString(), QDateTime::currentDateTime(),
                         C("1"), C("0"), kDigest, 4.0);
            // Does not stop the loop, so the remaining pairs are still tried after one is
            // accepted.
            ADD_FAILURE() << "sem exceção para CSC '" << csc.toStdString() << "' id " << id.toStdString();
        } catch (const EDAZuNFeException &e) {
            EXPECT_TRUE(e.message().contains("CSC")) << e.message().toStdString();
        }
    }
}

TEST_F(QRCode, EnderecoDeConsultaDoEstado)
{
    // SP expects one address for both environments, and state 12 (Acre) expects its address
    // without a scheme, so nothing may be added in front of it.
    EXPECT_EQ(GetURLConsultaNFCe(c, 35, dfe::TdznTipoAmbiente::taHomologacao, 4.0),
              "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    EXPECT_EQ(GetURLConsultaNFCe(c, 35, dfe::TdznTipoAmbiente::taProducao, 4.0),
              "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    EXPECT_EQ(GetURLConsultaNFCe(c, 12, dfe::TdznTipoAmbiente::taHomologacao, 4.0), "www.sefaznet.ac.gov.br/nfce/consulta");
}

// Check digit by the weights written out, independent of the product's loop.
QString comDigito(const QString &d35)
{
    // Weights run 2 to 9 from the right and start over; with 35 digits the leftmost one gets 4.
    static const int pesos[35] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3,
                                  2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 35; ++i)
        soma += d35[i].digitValue() * pesos[i];
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so they become 0. The
    // "saida normal" row sums to 358, remainder 6, digit 5.
    const int r = soma % 11;
    return d35 + QString::number(r <= 1 ? 0 : 11 - r);
}

TEST_F(QRCode, ChaveDeContingencia)
{
    struct Caso {
        const char *nome;
        // Changes the filled base document just before the key is computed, so a row lists only
        // what differs from it.
        std::function<void(TNFe &)> montar;
        QString esperado35; // empty: check digit 0 over a short key
        QString esperadoCurto;
    };
    // The adjacent literals join into one text, so a comma between them would break the row. The
    // pieces are state, emission digit, recipient document in 14 digits, total in cents in 14
    // digits, a flag for ICMS and one for ST (1 present, 2 absent), and the day. A total of 10.00
    // gives "00000000001000"; 10.125 is 1012.5 cents and goes to the even 1012.
    const Caso casos[] = {
        {"saida normal", [](TNFe &) {}, "35" "0" "00012345678909" "00000000001000" "1" "2" "10", {}},
        {"saida ao exterior",
         [](TNFe &n) { n.Dest.EnderDest.UF = QStringLiteral("EX"); n.Total.ICMSTot.vNF = C("1234.56"); },
         "99" "0" "00000000000000" "00000000123456" "1" "2" "10", {}},
        {"entrada usa o municipio do emitente",
         [](TNFe &n) {
             n.Ide.tpNF = dfe::TdznTipoNFe::tnEntrada;
             n.Emit.EnderEmit.cMun = 4106902;
             n.Ide.tpEmis = dfe::TdznTipoEmissao::teFSDA;
         },
         "41" "5" "00012345678909" "00000000001000" "1" "2" "10", {}},
        {"SVC-AN com ST", [](TNFe &n) { n.Ide.tpEmis = dfe::TdznTipoEmissao::teSVCAN; n.Total.ICMSTot.vST = C("1"); },
         "35" "6" "00012345678909" "00000000001000" "1" "1" "10", {}},
        {"contingencia SVC-RS sem ICMS",
         [](TNFe &n) { n.Ide.tpEmis = dfe::TdznTipoEmissao::teSVCRS; n.Total.ICMSTot.vICMS = {}; },
         "35" "7" "00012345678909" "00000000001000" "2" "2" "10", {}},
        {"formulario de seguranca", [](TNFe &n) { n.Ide.tpEmis = dfe::TdznTipoEmissao::teContingencia; },
         "35" "2" "00012345678909" "00000000001000" "1" "2" "10", {}},
        {"emissao offline conta como normal", [](TNFe &n) { n.Ide.tpEmis = dfe::TdznTipoEmissao::teOffLine; },
         "35" "0" "00012345678909" "00000000001000" "1" "2" "10", {}},
        {"meio centavo arredonda ao par", [](TNFe &n) { n.Total.ICMSTot.vNF = C("10.125"); },
         "35" "0" "00012345678909" "00000000001012" "1" "2" "10", {}},
        {"municipio de um digito", [](TNFe &n) { n.Dest.EnderDest.cMun = 5; }, {},
         "5" "0" "00012345678909" "00000000001000" "1" "2" "10" "0"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        TNFe n;
        nfe_test::preencherBase(n, 55);
        // Must come before montar, because the SVC-RS row clears this value to obtain flag 2.
        n.Total.ICMSTot.vICMS = C("1.80");
        k.montar(n);
        const QString chaveC = GerarChaveContingencia(n);
        if (!k.esperado35.isEmpty()) {
            // Fatal on purpose: comDigito reads exactly 35 digits by index, so a mistyped row must
            // stop before it.
            ASSERT_EQ(k.esperado35.size(), 35);
            EXPECT_EQ(chaveC, comDigito(k.esperado35));
        } else {
            EXPECT_EQ(chaveC, k.esperadoCurto);
        }
    }
}

} // namespace
