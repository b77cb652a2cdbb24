/*
 * Checks the free functions that build, validate and take apart fiscal access keys, along with the
 * identifier validators and the XML and signature helpers. Each test feeds literal input and
 * compares the result with a value written out or worked out in the test. The key tests run a
 * round trip: fields go into GerarChaveAcesso, and the key then goes through ValidarChave and the
 * Extrair functions. The random source for numeric codes is state shared by the whole program, so
 * SorteioFixo replaces it for one scope and resets it on leaving. Some identifier cases are built
 * from today's year, because the validators treat years differently.
 */
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/EDAZuDFeException.h"
#include "dfe_base/dznAuxiliar.h"

#include "testsupport/ImprimeQt.h"

#include <gtest/gtest.h>

#include <deque>

using namespace dfe;

namespace {
// Draws a fixed sequence of codes, then restores the default source.
struct SorteioFixo {
    // The queue is held by shared_ptr because a lambda's call operator is const: a deque captured
    // by value could not be popped. Copies of the lambda also share one queue, so the sequence
    // goes on wherever it was left.
    explicit SorteioFixo(std::deque<uint32_t> seq)
    {
        auto fila = std::make_shared<std::deque<uint32_t>>(std::move(seq));
        DefinirSorteioCodigoDFe([fila](uint32_t limite) {
            // EXPECT is used here because the ASSERT macros need a function returning void, and
            // this lambda returns a number.
            EXPECT_FALSE(fila->empty());
            const uint32_t v = fila->front();
            fila->pop_front();
            // The limit is exclusive, so a listed number equal to it fails the test.
            EXPECT_LT(v, limite);
            return v;
        });
    }
    // Passing nullptr restores the default source. The setting is not stacked: with two live
    // objects, the first one destroyed resets the source for both. The tests therefore keep each
    // object in its own block.
    ~SorteioFixo() { DefinirSorteioCodigoDFe(nullptr); }
};

// QDate counts months from 1, so this date gives 2503 as the year and month of the keys below.
const QDate kMarco2025(2025, 3, 14);
} // namespace

TEST(ChaveAcesso, DigitoDoExemploDoManual)
{
    // Worked example of the taxpayer's manual: weights 2..9 from the right, sum 644, digit 5.
    int dv = -1;
    // 644 mod 11 is 6, and 11 - 6 gives the digit 5.
    ASSERT_TRUE(GerarDigito(dv, QStringLiteral("5206043300991100250655012000000780026730161")));
    EXPECT_EQ(dv, 5);
    // One digit has been dropped, leaving 42. The function wants exactly the 43 that precede the
    // check digit and reports failure otherwise.
    EXPECT_FALSE(GerarDigito(dv, QStringLiteral("520604330099110025065501200000078002673016")));
    // Separators are dropped before counting.
    ASSERT_TRUE(GerarDigito(dv, QStringLiteral("5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 161")));
    EXPECT_EQ(dv, 5);
}

TEST(ChaveAcesso, MontadaDosCamposNumericaEAlfanumerica)
{
    // Pairs a CNPJ written with punctuation with the full key expected from it. The first key
    // splits as 35, 2503, 11222333000181, 55, 001, 000000123, 1, 12345678 and 0: state, year and
    // month, issuer, model, series, number, emission type, code and check digit.
    struct Caso {
        const char *cnpj;
        const char *chave;
    };
    const Caso casos[] = {
        {"11.222.333/0001-81", "35250311222333000181550010000001231123456780"},
        {"12.ABC.345/01DE-35", "35250312ABC34501DE35550010000001231123456780"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cnpj);
        const QString chave = GerarChaveAcesso(35, kMarco2025, QString::fromLatin1(c.cnpj), 1, 123, 1, 12345678, 55);
        EXPECT_EQ(chave, QLatin1String(c.chave));
        EXPECT_TRUE(chave.startsWith(QLatin1String("352503")));
        EXPECT_EQ(chave.mid(20, 2), QStringLiteral("55"));
        EXPECT_EQ(chave.mid(22, 3), QStringLiteral("001"));
        EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000000123"));
        EXPECT_EQ(chave.mid(34, 1), QStringLiteral("1"));
        EXPECT_EQ(chave.mid(35, 8), QStringLiteral("12345678"));
        EXPECT_TRUE(ValidarChave(chave));
        // The formatted key has spaces between its groups, so validation must drop them before it
        // checks the length and the digit.
        EXPECT_TRUE(ValidarChave(FormatarChaveAcesso(chave)));
        EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave), chave.mid(6, 14));
        EXPECT_EQ(ExtrairUFChaveAcesso(chave), 35);
        EXPECT_EQ(ExtrairModeloChaveAcesso(chave), QStringLiteral("55"));
        EXPECT_EQ(ExtrairSerieChaveAcesso(chave), 1);
        EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(chave), 1);
        EXPECT_EQ(ExtrairCodigoChaveAcesso(chave), 12345678);
        // For the numeric CNPJ the weighted sum is 485, whose remainder by 11 is 1. The
        // subtraction would give 10, which does not fit in one digit, so 0 is used.
        EXPECT_EQ(ExtrairDigitoChaveAcesso(chave), 0);

        // Any single changed digit breaks a key whose check digit is not 0 (remainders 0 and 1
        // share that digit); a letter moved to its neighbour likewise.
        const QString outraChave = GerarChaveAcesso(35, kMarco2025, QString::fromLatin1(c.cnpj), 1, 124, 1, 12345678, 55);
        // Guards the loop below, which would be unreliable with digit 0. Raising the number from
        // 123 to 124 adds 3 to the sum, as that position has weight 3: in the numeric case 485
        // becomes 488, with remainder 4 and digit 7.
        ASSERT_NE(outraChave.right(1), QStringLiteral("0"));
        ASSERT_TRUE(ValidarChave(outraChave));
        // The loop covers the check digit too. A digit changes by 1 to 9 and its weight is 2 to 9.
        // Since 11 is prime, their product is never a multiple of 11 and the remainder must move.
        for (int i = 0; i < 44; ++i) {
            const QChar original = outraChave[i];
            QList<QChar> trocas;
            if (original.isDigit()) {
                for (char d = '0'; d <= '9'; ++d)
                    if (QChar(d) != original)
                        trocas.append(QChar(d));
            } else {
                // Z steps back to Y, because the next character after Z is not a letter and would
                // test something else.
                trocas.append(QChar(original.unicode() == 'Z' ? 'Y' : original.unicode() + 1));
            }
            for (QChar ch : trocas) {
                QString outra = outraChave;
                outra[i] = ch;
                EXPECT_FALSE(ValidarChave(outra)) << outra.toStdString();
            }
        }
    }
    // A key whose issuer CNPJ is invalid is refused even with a right digit.
    int dv = 0;
    // The issuer here ends in 82 where the valid CNPJ ends in 81. The key's own digit is computed
    // afterwards, so the issuer is the one thing wrong.
    const QString base = QStringLiteral("3525031122233300018255001000000123112345678");
    ASSERT_TRUE(GerarDigito(dv, base));
    EXPECT_FALSE(ValidarChave(base + QString::number(dv)));
}

TEST(ChaveAcesso, CodigoNumericoSorteadoOuDado)
{
    {
        // Code 0 asks for a draw, repeated until a number is acceptable. 12345678 equals the
        // document number, 0 is out of range, 11111111 repeats one digit and 1234567 pads to the
        // run 01234567. 4242 is the first to pass.
        SorteioFixo s({12345678, 0, 11111111, 1234567, 4242});
        const QString chave = GerarChaveAcesso(35, kMarco2025, QStringLiteral("11222333000181"), 1, 12345678, 1, 0, 55);
        EXPECT_EQ(chave.mid(35, 8), QStringLiteral("00004242"));
    }
    {
        // Code -1 also asks for a draw.
        SorteioFixo s({77});
        const QString chave = GerarChaveAcesso(35, kMarco2025, QStringLiteral("11222333000181"), 1, 5, 1, -1, 55);
        EXPECT_EQ(chave.mid(35, 8), QStringLiteral("00000077"));
    }
    // Code -5 is not a request to draw: it gives a code of eight zeros. The fixed source is
    // already gone at this point.
    EXPECT_EQ(GerarChaveAcesso(35, kMarco2025, QStringLiteral("11222333000181"), 1, 5, 1, -5, 55).mid(35, 8),
              QStringLiteral("00000000"));
    // With an authorising-site digit the code has seven digits.
    const QString site = GerarChaveAcesso(35, kMarco2025, QStringLiteral("11222333000181"), 1, 5, 1, 1234567, 66, 4);
    // The site digit 4 takes the first of the eight places. Extraction from this model 66 key must
    // leave it out, giving back 1234567 and not 41234567.
    EXPECT_EQ(site.mid(35, 8), QStringLiteral("41234567"));
    EXPECT_EQ(ExtrairCodigoChaveAcesso(site), 1234567);

    // Uses the default source, so the values differ between runs. Whatever is generated must pass
    // the validator when given the same document number and width.
    for (int i = 0; i < 2000; ++i) {
        const int c = GerarCodigoDFe(12345678, 8);
        ASSERT_TRUE(c > 0 && c < 99999999);
        ASSERT_TRUE(ValidarCodigoDFe(c, 12345678, 8));
    }
    EXPECT_FALSE(ValidarCodigoDFe(12345678, 12345678, 8));
    EXPECT_FALSE(ValidarCodigoDFe(1234567, 1, 8)); // 01234567
    EXPECT_FALSE(ValidarCodigoDFe(123456, 1, 7));  // 0123456
    // The width decides the outcome: 123456 padded to seven places is the run 0123456, but padded
    // to eight it is 00123456, which is accepted.
    EXPECT_TRUE(ValidarCodigoDFe(123456, 1, 8));
}

TEST(ChaveAcesso, ExtracaoPorModelo)
{
    // NF-e issued by a person (series 920): the CPF sits behind three zeros.
    int dv = 0;
    QString k = QStringLiteral("3525030001234567890955920000000001112345678");
    ASSERT_TRUE(GerarDigito(dv, k));
    k += QString::number(dv);
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(k), QStringLiteral("12345678909"));
    EXPECT_TRUE(ValidarChave(k));
    // CF-e (model 59): series is the 9-digit equipment number, code at 38-43, no emission type.
    const QString sat = QStringLiteral("35250311222333000181599001234561234561234568");
    // After model 59 the text splits as 900123456, 123456, 123456 and 8, so offsets used for the
    // other models would read wrong fields.
    EXPECT_EQ(ExtrairSerieChaveAcesso(sat), 900123456);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(sat), 0);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(sat), 123456);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(sat), 8);
    EXPECT_EQ(ExtrairUFChaveAcesso(QStringLiteral("xx")), 0);

    // 44 digits make 11 groups of four, with 10 spaces between them.
    EXPECT_EQ(FormatarChaveAcesso(sat).size(), 54);
    EXPECT_EQ(FormatarChaveAcesso(QStringLiteral("123456")), QStringLiteral("1234 56"));
    EXPECT_EQ(FormatarNumeroDocumentoFiscal(QStringLiteral("1234")), QStringLiteral("000.001.234"));
    EXPECT_EQ(IntToStrZero(42, 5), QStringLiteral("00042"));
    // A number wider than the field loses its leading digits and keeps the rightmost ones, without
    // any error.
    EXPECT_EQ(IntToStrZero(123456, 3), QStringLiteral("456"));
    // Positions count from 1, both for the start and for the result, and 0 means not found. The
    // matches are at 3 and 6, so a search from 4 finds the second.
    EXPECT_EQ(RetornarPosEx(QStringLiteral("ab"), QStringLiteral("xxabxab"), 4), 6);
    EXPECT_EQ(RetornarPosEx(QStringLiteral("ab"), QStringLiteral("xxabxab"), 7), 0);
}

TEST(Identificadores, Verificacoes)
{
    EXPECT_TRUE(ValidarAAMM(QStringLiteral("2512")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("2513")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("2500")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("25a1")));
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(20));
    EXPECT_TRUE(ValidarUF(QStringLiteral("EX")));
    EXPECT_FALSE(ValidarUF(QStringLiteral("XX")));
    EXPECT_FALSE(ValidarUF(QStringLiteral("A")));

    // The seventh digit is a check digit. For 355030 the digits are weighted 1 and 2 in turn and
    // the digits of the products added: 3+1+5+0+3+0 = 12, giving 8. That rule would give 1 for
    // 220191 and 6 for 430587, so 2201919 and 4305871 must be accepted as exceptions.
    const std::vector<std::pair<int, bool>> municipios = {
        {9999999, true}, {3550308, true}, {3304557, true}, {5300108, true}, {3550307, false},
        {355030, false}, {3500000, false}, {2000001, false}, {2201919, true}, {2201918, false},
        {4305871, true}, {4305872, false}};
    for (const auto &[m, v] : municipios)
        EXPECT_EQ(ValidarMunicipio(m), v) << m;

    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    EXPECT_EQ(ValidarCodigoPais(132), 1);  // 0132
    // The result has three states. A right check digit is not enough for 1, as this code shows,
    // while a wrong digit gives -1. Compare the result with 1, because -1 converts to true.
    EXPECT_EQ(ValidarCodigoPais(19), 0);   // 0019: 2 -> digit 9
    EXPECT_EQ(ValidarCodigoPais(18), -1);

    EXPECT_TRUE(ValidarCNPJ(QStringLiteral("11.222.333/0001-81")));
    EXPECT_TRUE(ValidarCNPJ(QStringLiteral("12.ABC.345/01DE-35")));
    // With zeros throughout, the check digits work out as 0 and match, so this number needs a rule
    // of its own to be refused.
    EXPECT_FALSE(ValidarCNPJ(QStringLiteral("00000000000000")));
    EXPECT_TRUE(ValidarCPF(QStringLiteral("123.456.789-09")));
    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("12345678909")));
    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("11222333000181")));
    EXPECT_FALSE(ValidarCNPJouCPF(QStringLiteral("11222333000180")));
    EXPECT_TRUE(ValidarNumeros(QStringLiteral("0123")));
    EXPECT_FALSE(ValidarNumeros(QString()));
    EXPECT_FALSE(ValidarNumeros(QStringLiteral("12a")));
    // The accepted values depend on the layout version: 2 passes with 4.0 but not with 3.1.
    EXPECT_TRUE(ValidarMod(2, 4.0));
    EXPECT_FALSE(ValidarMod(2, 3.1));
    EXPECT_TRUE(ValidarMod(1, 3.1));
    EXPECT_TRUE(ValidarCListServ(101));
    EXPECT_TRUE(ValidarCListServ(4001));
    EXPECT_FALSE(ValidarCListServ(1707));
    EXPECT_FALSE(ValidarCListServ(0));

    const int aa = QDate::currentDate().year() % 100;
    const QString ano = QStringLiteral("%1").arg(aa, 2, 10, QLatin1Char('0'));
    // Fifty years ahead, wrapped to two digits: 25 gives 75, and 60 gives 10. Deriving both years
    // from the clock keeps these cases working as time passes.
    const QString longe = QStringLiteral("%1").arg((aa + 50) % 100, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(ValidaRE(QString()));
    EXPECT_TRUE(ValidaRE(QStringLiteral("000000000000")));
    EXPECT_TRUE(ValidaRE(ano + QStringLiteral("1234567001")));
    // Differs from the accepted number only in its last three digits, where 000 is refused.
    EXPECT_FALSE(ValidaRE(ano + QStringLiteral("1234567000")));
    EXPECT_FALSE(ValidaRE(longe + QStringLiteral("1234567001")));

    // Drawback: 9 digits, the last the mod-11 digit of the first eight (weights 2..9 from the right).
    auto drawback = [](const QString &oito) -> QString {
        int soma = 0, peso = 2;
        // The walk goes right to left, so the last digit gets weight 2 and the first gets 9. For
        // 25123456 the sum is 135, the remainder 3 and the digit 8.
        for (int i = 7; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1)
            soma += (oito[i].unicode() - '0') * peso;
        const int r = soma % 11;
        return oito + QString::number(r < 2 ? 0 : 11 - r);
    };
    const QString db = drawback(ano + QStringLiteral("123456"));
    EXPECT_TRUE(ValidaDrawback(db));
    // The longer form writes the year with four digits. The check digit stays the one computed
    // from the two-digit year.
    EXPECT_TRUE(ValidaDrawback(QStringLiteral("20") + db));
    EXPECT_FALSE(ValidaDrawback(drawback(longe + QStringLiteral("123456"))));
    QString dbErrado = db;
    // Adds one and wraps 9 to 0, so the character stays a digit but is certain to be wrong.
    dbErrado[8] = QChar('0' + (dbErrado[8].unicode() - '0' + 1) % 10);
    EXPECT_FALSE(ValidaDrawback(dbErrado));

    EXPECT_TRUE(ValidaRECOPI(QStringLiteral("20121212121212121267")));
    // The number ends in two check digits: this case alters the last one, and the next case the
    // one before it.
    EXPECT_FALSE(ValidaRECOPI(QStringLiteral("20121212121212121268")));
    EXPECT_FALSE(ValidaRECOPI(QStringLiteral("20121212121212121257")));
    EXPECT_TRUE(ValidaNVE(QStringLiteral("AB1234")));
    EXPECT_FALSE(ValidaNVE(QStringLiteral("A12345")));
    EXPECT_FALSE(ValidaNVE(QStringLiteral("AB123")));

    // SUFRAMA: the ninth digit checks the first eight, weighted 9..2 (2*9 + 1*6 = 24, 11 - 2 = 9).
    EXPECT_TRUE(ValidarISUF(QStringLiteral("200100009")));
    // Punctuation is dropped before the nine digits are counted.
    EXPECT_TRUE(ValidarISUF(QStringLiteral("20.0100.00-9")));
    EXPECT_FALSE(ValidarISUF(QStringLiteral("200100008")));
    EXPECT_FALSE(ValidarISUF(QStringLiteral("20010000")));
}

TEST(XmlAuxiliar, AssinaturaUriEDocumento)
{
    // The element name is matched regardless of case, and an empty element counts as a signature.
    EXPECT_TRUE(XmlEstaAssinado(QStringLiteral("<NFe><SIGNATURE/></NFe>")));
    EXPECT_FALSE(XmlEstaAssinado(QStringLiteral("<NFe><infNFe/></NFe>")));

    const QByteArray xml = "<NFe xmlns=\"x\"><infNFe versao=\"4.00\" Id=\"NFe123\"><a Id=\"outro\"/></infNFe></NFe>";
    // Without an element name the first Id in the text wins. Naming an element moves the search to
    // it, and an element or attribute that is not found gives an empty string.
    EXPECT_EQ(EncontrarURI(xml), QStringLiteral("NFe123"));
    EXPECT_EQ(EncontrarURI(xml, QStringLiteral("a")), QStringLiteral("outro"));
    EXPECT_EQ(EncontrarURI(xml, QStringLiteral("zzz")), QString());
    EXPECT_EQ(EncontrarURI(xml, QString(), QStringLiteral("Key")), QString());
    try {
        EncontrarURI("<a Id=NFe1>");
        // Reached only if nothing was thrown. An attribute with broken quotes must raise an error,
        // unlike an absent one, and the message tells which quote is missing.
        FAIL();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    }
    try {
        EncontrarURI("<a Id=\"NFe1>");
        FAIL();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não encontrei inicio do URI: aspas final"));
    }

    const QString proc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe xmlns=\"urn:n\"><b>1</b></NFe><protNFe/></nfeProc>");
    // The XML declaration is carried over to the extracted document, and the namespace already
    // present wins over the one passed in.
    EXPECT_EQ(ObterDFeXML(proc, QStringLiteral("NFe"), QStringLiteral("urn:x")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"urn:n\"><b>1</b></NFe>"));
    const QString semNs = QStringLiteral("<lote><nfe versao=\"1\"><b>2</b></nfe></lote>");
    // The tag is found despite its case and rewritten with the spelling requested. Its own
    // attributes are lost, and the given namespace is added because it had none.
    EXPECT_EQ(ObterDFeXML(semNs, QStringLiteral("NFe"), QStringLiteral("urn:x")),
              QStringLiteral("<NFe xmlns=\"urn:x\"><b>2</b></NFe>"));
    EXPECT_EQ(ObterDFeXML(semNs, QStringLiteral("CTe"), QStringLiteral("urn:x")), QString());

    // SHA-1 of "abc" in Base64.
    EXPECT_EQ(CalcularHashCSRT(QStringLiteral("ab"), QStringLiteral("c")), QStringLiteral("qZk+NkcGgWq6PiVxeFDCbJzQ2J0="));

    EXPECT_EQ(ExecutarAjusteTagNro(true, QStringLiteral(" 7 ")), QStringLiteral("007"));
    EXPECT_EQ(ExecutarAjusteTagNro(true, QStringLiteral("12")), QStringLiteral("012"));
    EXPECT_EQ(ExecutarAjusteTagNro(false, QStringLiteral("7")), QStringLiteral("7"));
    // Text that is not a number is trimmed but not padded. With the flag false, the value comes
    // back unchanged.
    EXPECT_EQ(ExecutarAjusteTagNro(true, QStringLiteral(" S/N ")), QStringLiteral("S/N"));
}

TEST(XmlAuxiliar, ModeloDeAssinatura)
{
    // Compares the whole template, so even the space before each closing slash matters. The
    // digest, signature and certificate elements are left empty in it.
    const QString sha1 = SignatureElement(QStringLiteral("NFe35"), true, QString(), TSSLDgst::dgstSHA1);
    EXPECT_EQ(sha1,
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
                             "<Reference URI=\"#NFe35\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                             "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"));
    // The Id arguments are inserted as given, so they must bring their own leading space. An empty
    // reference gives an empty URI without the # sign, and the false flag leaves KeyInfo without
    // certificate data.
    const QString sha256 = SignatureElement(QString(), false, QStringLiteral(" Id=\"S1\""), TSSLDgst::dgstSHA256,
                                            QStringLiteral(" Id=\"V1\""));
    EXPECT_TRUE(sha256.startsWith(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\">")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("<Reference URI=\"\">")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("xmldsig-more#rsa-sha256\" />")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("xmlenc#sha256\" />")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("<SignatureValue Id=\"V1\"></SignatureValue><KeyInfo></KeyInfo>")));
    // The digest choice must change both algorithm names together, the one for the signature and
    // the one for the reference.
    const QString sha512 = SignatureElement(QStringLiteral("x"), false, QString(), TSSLDgst::dgstSHA512);
    EXPECT_TRUE(sha512.contains(QStringLiteral("xmldsig-more#rsa-sha512")));
    EXPECT_TRUE(sha512.contains(QStringLiteral("xmlenc#sha512")));
}
