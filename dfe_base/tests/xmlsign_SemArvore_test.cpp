// Signing without a tree gives the same bytes as signing through the libxml2 tree, on the
// documents the system signs, on hand-made corner cases and on generated documents; what the flat
// reader does not take goes to the tree, which also rejects what is not XML.
#include "testsupport/PastaFonte.h"
#include "testsupport/ssl_TestCertificados.h"

#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeXsLibXml2.h"
#include "dfe_base/XmlPlano.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dfe;
using dfe_test::TestCertificados;

namespace {

// Built by the first certs() call and kept until the process ends, so the tests here sign with the
// same PFX.
std::unique_ptr<TestCertificados> g_certs;

// The certificate is issued only when g_certs is created, so a failure to issue is reported in
// whichever test runs first. If ok() is already false, emitir is not tried and SetUp stops each
// test on that state.
TestCertificados &certs()
{
    if (!g_certs) {
        g_certs = std::make_unique<TestCertificados>();
        if (g_certs->ok() &&
            !g_certs->emitir({"plano", "/C=BR/O=ICP-Brasil/CN=EMPRESA PLANO LTDA:11222333000181", "2.16.76.1.3.3",
                              "11222333000181"}))
            ADD_FAILURE() << g_certs->erro().toStdString();
    }
    return *g_certs;
}

// The path is relative to the source folder. A file that does not open adds a failure but does not
// stop the test: readAll then gives an empty array, which callers have to check for.
QByteArray ler(const QString &relativo)
{
    QFile f(testsupport::pastaFonte() + "/" + relativo);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "sem o arquivo " << relativo.toStdString();
    return f.readAll();
}

QByteArray semAssinatura(QByteArray xml)
{
    // The flat signer leaves a document that already has a Signature to the tree, so the signed
    // samples lose theirs first. The class [\s\S] also crosses line breaks, and the lazy match
    // ends at the first </Signature>, which </SignatureValue> does not satisfy.
    return QString::fromUtf8(xml).remove(QRegularExpression("<Signature[\\s\\S]*?</Signature>")).toUtf8();
}

// Each test gets a fresh ssl, set up with the shared PFX, and reaches the two signing ways
// directly through assinador instead of through ssl.Assinar, which picks one by itself.
class XmlSemArvoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ssl.SetSSLLib(TSSLLib::libOpenSSL);
        ssl.SetSenha(TestCertificados::senha);
        ssl.SetArquivoPFX(certs().pfxLegado("plano"));
        // The cast is to a reference, so a signer of another class throws std::bad_cast here
        // instead of leaving a null pointer for the tests. The library has to be chosen before
        // this line.
        assinador = &dynamic_cast<TDFeSSLXmlSignLibXml2 &>(ssl.SSLXmlSignClass());
    }

    // Signs both ways; the flat signer must take the document and give the tree's bytes.
    void mesmosBytes(const QByteArray &xml, const QString &doc, const QString &inf)
    {
        // An empty optional means the document was not taken, which is not an error in itself. The
        // ASSERT leaves only this helper, so a caller's loop goes on with its next case.
        const std::optional<QByteArray> plano = assinador->AssinarSemArvore(xml, doc, inf);
        ASSERT_TRUE(plano.has_value()) << "deixado para a árvore:\n" << xml.constData();
        // The comparison covers the signature value too, so it holds only while the signature
        // algorithm gives the same value for the same key and input.
        const QByteArray arvore = assinador->AssinarComArvore(xml, doc, inf);
        EXPECT_EQ(plano->toStdString(), arvore.toStdString()) << "documento:\n" << xml.constData();
        QString msg;
        // Equal bytes could still be equally wrong, so the result is also verified as a signature
        // over the inf element.
        EXPECT_TRUE(ssl.VerificarAssinatura(*plano, msg, inf)) << msg.toStdString() << "\n" << plano->constData();
    }

    TDFeSSL ssl;
    TDFeSSLXmlSignLibXml2 *assinador = nullptr;
};

} // namespace

TEST_F(XmlSemArvoreTest, DocumentsTheSystemSignsGiveTheTreesBytes)
{
    // The names doc and inf are handed unchanged to both signers: doc is the element that is
    // signed as a document, inf the one whose Id the signature refers to.
    struct Caso {
        const char *arquivo;
        const char *doc;
        const char *inf;
    };
    const Caso casos[] = {
        {"fiscal_print/tests/data/nfce-autorizada.xml", "NFe", "infNFe"}, // inside nfeProc, namespace repeated
        {"fiscal_print/tests/data/nfce-homologacao.xml", "NFe", "infNFe"},
        {"fiscal_print/tests/data/nfce-contingencia.xml", "NFe", "infNFe"},
        {"fiscal_print/tests/data/nfce-evento-cancelamento.xml", "evento", "infEvento"},
        {"fiscal_print/tests/data/cfe-cancelamento.xml", "CFeCanc", "infCFe"},
        {"fiscal_print/tests/data/cfe-venda-producao.xml", "CFe", "infCFe"},
        {"fiscal/tests/data/cfe-venda.xml", "CFe", "infCFe"},
        {"sat/tests/data/venda-normal-0.08.xml", "CFe", "infCFe"}, // no Id: the whole document
        {"sat/tests/data/AD35240511222333000181599000040190001236543218.xml", "CFe", "infCFe"},
        {"data/schemas/nfe-PL_010b_V1.30/ERP1.xml", "detEvento", "detEvento"}, // blanks before, no declaration
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.arquivo);
        const QByteArray xml = semAssinatura(ler(c.arquivo));
        // An unreadable or empty sample ends the whole test here, so the samples after it are not
        // tried.
        ASSERT_FALSE(xml.isEmpty());
        mesmosBytes(xml, c.doc, c.inf);
    }
    // An indented document signs without the tree once its lines end in a line feed alone.
    const QByteArray identado = ler("sat/tests/data/venda-normal-0.08-identado.xml");
    // Makes sure the sample still has CRLF line ends. Without them the replace below would change
    // nothing and the case would no longer show the conversion. The flat reader does not take a
    // carriage return.
    ASSERT_TRUE(identado.contains("\r\n"));
    mesmosBytes(QByteArray(identado).replace("\r\n", "\n"), "CFe", "infCFe");
}

TEST_F(XmlSemArvoreTest, CornerCasesGiveTheTreesBytes)
{
    struct Caso {
        const char *nome;
        QByteArray xml;
        const char *doc;
        const char *inf;
    };
    // The first case gathers what canonicalisation rewrites: attributes come out sorted by code
    // point (B, Id, obs, t, versao), tabs and line feeds in values become spaces, empty elements
    // become tag pairs and the repeated xmlns is dropped. CDATA is digested as escaped text. In
    // the last case a search for the bare prefix Id would find IdX and refer to "n" instead of
    // "ID9".
    const Caso casos[] = {
        {"references, quotes, blanks in values, unordered attributes, other namespaces",
         "<doc xmlns=\"urn:a\"><inf versao=\"4.00\" Id=\"ID1\" obs='aspas \"duplas\" e &apos;simples&apos;' "
         "t=\"a\tb\nc &gt; d &lt; e\" B=\"&amp;\"><x>1 &gt; 0 &amp;&amp; 2 &lt; 3 ]] &quot;ok&apos; > ]></x>"
         "<vazio/><vazio2 /><n>ação 中文 😀 \t\n</n>\n  <f xmlns=\"urn:a\"><g xmlns=\"urn:b\" k=\"v\"><h/></g>"
         "<i xmlns=\"http://exemplo.com.br/x#y\"></i></f></inf>\n</doc>\n",
         "doc", "inf"},
        {"declaration and blanks inside tags",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc  xmlns = \"urn:a\" ><inf Id = \"ID1\"\n  >x</inf\n></doc >",
         "doc", "inf"},
        {"no namespace", "<r><inf Id=\"ID1\"><v>1</v></inf><depois/></r>", "r", "inf"},
        {"signature in an inner document", "<lote xmlns=\"urn:l\"><doc xmlns=\"urn:a\"><inf Id=\"ID1\">x</inf></doc><fim/></lote>",
         "doc", "inf"},
        {"no document element named", "<doc xmlns=\"urn:a\"><inf Id=\"ID1\">x</inf></doc>", "", "inf"},
        {"CDATA sections", "<doc xmlns=\"urn:a\"><inf Id=\"ID1\"><q><![CDATA[a < b && c > d ]] ]>]]>x<![CDATA[é]]></q></inf>"
         "<supl><![CDATA[https://x?p=1|2]]></supl></doc>", "doc", "inf"},
        {"no id: the whole document", "<evento xmlns=\"urn:a\" v=\"1\"><dados>1</dados></evento>", "evento", "dados"},
        {"id of another attribute name first", "<doc xmlns=\"urn:a\"><inf IdX=\"n\" Id=\"ID9\">x</inf></doc>", "doc", "inf"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        mesmosBytes(c.xml, c.doc, c.inf);
    }
}

// Documents the flat reader leaves to the tree: signed all the same, as the tree signs them.
TEST_F(XmlSemArvoreTest, WhatTheFlatReaderDoesNotTakeGoesToTheTree)
{
    // The @ marks where each fragment goes, inside the signed element. No fragment holds an @
    // itself, so the replacement happens once.
    const QByteArray base = "<doc xmlns=\"urn:a\"><inf Id=\"ID1\"><v>1</v>@</inf></doc>";
    const std::pair<const char *, QByteArray> casos[] = {
        {"comment", "<!-- nota -->"},
        {"empty CDATA", "<![CDATA[]]>"},
        {"CDATA right after CDATA", "<![CDATA[a]]><![CDATA[b]]>"},
        {"processing instruction", "<?pi x?>"},
        {"character reference", "&#233;"},
        {"prefixed element", "<ex:v xmlns:ex=\"urn:ex\">1</ex:v>"},
        {"xml attribute", "<v xml:lang=\"pt\">1</v>"},
        {"carriage return", "a\r\nb"},
        {"namespace undeclared", "<v xmlns=\"\">1</v>"},
        {"relative namespace name", "<v xmlns=\"rel\">1</v>"},
        {"a signature already there", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"></Signature>"},
    };
    for (const auto &[nome, trecho] : casos) {
        SCOPED_TRACE(nome);
        const QByteArray xml = QByteArray(base).replace("@", trecho);
        EXPECT_FALSE(assinador->AssinarSemArvore(xml, "doc", "inf").has_value());
        // Either call may throw. The handler accepts that for the relative namespace alone; an
        // exception in another case fails on the name comparison, and when nothing is thrown the
        // two results must be equal.
        try {
            EXPECT_EQ(ssl.Assinar(xml, "doc", "inf"), assinador->AssinarComArvore(xml, "doc", "inf"));
        } catch (const EDAZuDFeException &e) {
            // The tree may refuse it too (a relative namespace cannot be canonicalised).
            EXPECT_STREQ(nome, "relative namespace name") << e.message().toStdString();
        }
    }
    // These stand before the root element, so they are prefixed to base instead of replacing the
    // @. A plain declaration is taken by the flat reader, as the corner cases show; here the
    // standalone part is what sends the document to the tree.
    const std::pair<const char *, QByteArray> inicios[] = {
        {"byte order mark", "\xEF\xBB\xBF" + base},
        {"standalone declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + base},
        {"document type", "<!DOCTYPE doc>" + base},
    };
    for (const auto &[nome, xml] : inicios) {
        SCOPED_TRACE(nome);
        // With the @ gone the rest is a document the flat reader could take, so the refusal comes
        // from the opening alone.
        const QByteArray pronto = QByteArray(xml).replace("@", "");
        EXPECT_FALSE(assinador->AssinarSemArvore(pronto, "doc", "inf").has_value());
    }
}

// What is not well-formed is never signed: the flat reader leaves it and the tree refuses it.
TEST_F(XmlSemArvoreTest, MalformedDocumentsAreRefused)
{
    // Two of the byte cases: C3 opens a two-byte sequence but "(" is no continuation byte, and C0
    // AF would decode to "/" (2F) in two bytes where one is enough, which UTF-8 forbids. In the
    // case of the missing quote, the value runs on into the next "<", which a value may not
    // contain.
    const std::pair<const char *, QByteArray> casos[] = {
        {"end tag of another element", "<doc><inf Id=\"ID1\"><v>1</w></inf></doc>"},
        {"attribute twice", "<doc><inf Id=\"ID1\" Id=\"ID2\">1</inf></doc>"},
        {"invalid UTF-8", "<doc><inf Id=\"ID1\">\xC3(</inf></doc>"},
        {"overlong UTF-8", "<doc><inf Id=\"ID1\">\xC0\xAF</inf></doc>"},
        {"less-than in a value", "<doc><inf Id=\"ID<1\">1</inf></doc>"},
        {"unknown entity", "<doc><inf Id=\"ID1\">&nbsp;</inf></doc>"},
        {"bare ampersand", "<doc><inf Id=\"ID1\">a & b</inf></doc>"},
        {"end of CDATA in text", "<doc><inf Id=\"ID1\">a ]]> b</inf></doc>"},
        {"control character", QByteArray("<doc><inf Id=\"ID1\">a\x01</inf></doc>")},
        {"value without its closing quote", "<doc><inf Id=\"ID1\" a=\"1>1</inf></doc>"},
        {"CDATA not closed", "<doc><inf Id=\"ID1\"><![CDATA[1</inf></doc>"},
        {"two roots", "<doc><inf Id=\"ID1\">1</inf></doc><doc/>"},
        {"text after the root", "<doc><inf Id=\"ID1\">1</inf></doc>x"},
        {"unclosed element", "<doc><inf Id=\"ID1\">1</inf>"},
        {"attributes without a blank between", "<doc><inf Id=\"ID1\"a=\"2\">1</inf></doc>"},
    };
    for (const auto &[nome, xml] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(assinador->AssinarSemArvore(xml, "doc", "inf").has_value());
        // The check above shows that the flat reader did not sign; this one shows that the
        // fallback inside Assinar does not sign either, but throws.
        EXPECT_THROW(ssl.Assinar(xml, "doc", "inf"), EDAZuDFeException);
    }
}

// Generated documents: nesting, blanks, both quotes, references, namespaces redeclared with the
// same or another name, empty elements written both ways, text of several scripts, CDATA.
TEST_F(XmlSemArvoreTest, GeneratedDocumentsGiveTheTreesBytes)
{
    // The fixed seed makes a failing index reproducible from run to run. Adding or removing one
    // draw changes the documents generated after it.
    QRandomGenerator rnd(20261218);
    // Neither "inf" nor "doc" is among the names, so each document has exactly one element to sign
    // and one document element. Capitals, digits and punctuation exercise the sorting of
    // attributes.
    const char *const nomes[] = {"a", "B", "c1", "d_e", "f.g", "h-i", "versao", "x"};
    // There is no carriage return here, because the flat reader leaves those documents to the tree
    // and mesmosBytes demands that it take them. For the same reason the URIs below are all
    // absolute.
    const char *const pedacos[] = {"a", "Z", "0", " ", "\t", "\n", "&", "<", ">", "\"", "'", "]", "é", "ç", "中", "😀"};
    const char *const uris[] = {"urn:a", "urn:b", "http://www.portalfiscal.inf.br/nfe", "http://exemplo.com/x#y"};
    // Half the documents are written as the fiscal writers write: no blanks in tags, double quotes,
    // nothing to escape, no self-closing tags.
    bool comoEscritor = false;
    // Gives zero to five pieces, escaped for where they will stand. The argument aspas is the
    // delimiter of the value, or 0 for element text.
    auto texto = [&](bool atributo, char aspas) -> QByteArray {
        QByteArray t;
        const int n = rnd.bounded(6);
        for (int i = 0; i < n; ++i) {
            const QByteArray p = pedacos[rnd.bounded(int(std::size(pedacos)))];
            // In the writers' style a piece that would need escaping is dropped, not replaced, so
            // the text just gets shorter. Tabs and line feeds are dropped in values only.
            if (comoEscritor && (QByteArray("&<>\"'").contains(p) || (atributo && (p == "\t" || p == "\n"))))
                continue;
            // An ampersand and a less-than are escaped without exception, while ">" may stay raw.
            // The quote that delimits the value has to be escaped: inside "..." a double quote
            // becomes &quot;, but a single quote goes either way.
            if (p == "&")
                t += "&amp;";
            else if (p == "<")
                t += "&lt;";
            else if (p == ">")
                t += rnd.bounded(2) ? ">" : "&gt;";
            else if (p == "\"")
                t += (atributo && aspas == '"') || rnd.bounded(2) ? "&quot;" : "\"";
            else if (p == "'")
                t += (atributo && aspas == '\'') || rnd.bounded(2) ? "&apos;" : "'";
            else if (p == "]" && !atributo)
                t += "] "; // never "]]>"
            else
                t += p;
        }
        return t;
    };
    auto branco = [&]() -> QByteArray {
        // One time in three it takes the first 0 to 3 characters of the blank string, otherwise
        // nothing.
        return comoEscritor ? QByteArray() : QByteArray(rnd.bounded(3) == 0 ? " \n\t" : "").left(rnd.bounded(4));
    };
    // A std::function because it calls itself. The inf flag is passed only from the top level, so
    // nested calls never create a second signed element.
    std::function<QByteArray(int, bool)> elemento = [&](int profundidade, bool inf) -> QByteArray {
        const QByteArray nome = inf ? QByteArray("inf") : QByteArray(nomes[rnd.bounded(int(std::size(nomes)))]);
        QByteArray x = "<" + nome;
        QList<QByteArray> usados;
        if (inf) {
            x += " Id=\"ID1\"";
            usados << "Id";
        }
        if (rnd.bounded(3) == 0)
            x += QByteArray(" xmlns=\"") + uris[rnd.bounded(int(std::size(uris)))] + "\"";
        for (int i = rnd.bounded(4); i > 0; --i) {
            const QByteArray a = nomes[rnd.bounded(int(std::size(nomes)))];
            // A repeated attribute name would make the document malformed, so the draw is skipped
            // and the element has fewer attributes.
            if (usados.contains(a))
                continue;
            usados << a;
            const char aspas = comoEscritor || rnd.bounded(2) ? '"' : '\'';
            x += " " + branco() + a + branco() + "=" + branco() + aspas + texto(true, aspas) + aspas;
        }
        x += branco();
        // Elements at depth 5 are closed without content, which bounds the recursion. The inf
        // element never ends here, so it goes through the content loop at least once.
        if (!inf && (profundidade > 4 || rnd.bounded(4) == 0))
            return x + (!comoEscritor && rnd.bounded(2) ? QByteArray("/>") : QByteArray("></" + nome + ">"));
        x += ">";
        // Runs one to four times, since i = 0 is included. Of six equal draws, one gives CDATA,
        // two give text and three give a child element.
        for (int i = rnd.bounded(4); i >= 0; --i) {
            const int tipo = rnd.bounded(6);
            if (tipo == 0) {
                // The leading "x" keeps the section from being empty, a form the flat reader does
                // not take, and the blank after each "]" keeps "]]>" out of the content.
                QByteArray c = "x";
                for (int k = rnd.bounded(5); k > 0; --k)
                    c += QByteArray(pedacos[rnd.bounded(int(std::size(pedacos)))]).replace("]", "] ");
                // Looks at the written bytes and not at the previous draw, because an empty text
                // in between still leaves two sections touching.
                if (!x.endsWith("]]>")) // the tree joins two in a row
                    x += "<![CDATA[" + c + "]]>";
            } else {
                x += tipo < 3 ? texto(false, 0) : elemento(profundidade + 1, false);
            }
        }
        return x + "</" + nome + branco() + ">";
    };
    for (int i = 0; i < 200; ++i) {
        comoEscritor = i % 2;
        SCOPED_TRACE(i);
        QByteArray xml = "<doc";
        if (rnd.bounded(4))
            xml += QByteArray(" xmlns=\"") + uris[rnd.bounded(int(std::size(uris)))] + "\"";
        // Siblings before and after inf, and text behind it, show that what lies outside the
        // signed element is carried over as well.
        xml += ">" + elemento(1, false) + elemento(1, true) + texto(false, 0) + elemento(1, false) + "</doc>";
        if (rnd.bounded(2))
            xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml + "\n";
        mesmosBytes(xml, "doc", "inf");
        // Stops at the first document that differs; its trace index and printed source are enough
        // to study it.
        if (HasFatalFailure() || HasFailure())
            break;
    }
}
