// XML object model, typed reads and the object-model writer.
#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/DAZuXmlWriter.h"
#include "dfe_base/dznSignature.h"

#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Returns the message of an XML error, or a marker when nothing was thrown. Other exception types
// pass through and fail the test.
QString xmlMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuXmlException &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// The writer is abstract, so the two required methods are filled in with the least that works. The
// tests call AddNode directly and never go through GerarXml.
class EscritorTeste : public TDAZuXmlWriter {
public:
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TDAZuXmlWriterOptions> CreateOptions() override
    {
        return std::make_unique<TDAZuXmlWriterOptions>();
    }
};

// Turns a single field into text by making it the root of the writer's document. The node is moved
// in, so the document owns it afterwards.
QString xmlDe(EscritorTeste &w, std::unique_ptr<TDAZuXmlNode> node)
{
    // AddNode returns no node when a field is to be left out. The marker makes that visible and
    // keeps a null root out of the document.
    if (!node)
        return QStringLiteral("<none>");
    // The writer is reused for many fields, so the previous root has to go first.
    w.Document().Clear();
    w.Document().SetRootElement(std::move(node));
    // Serialising ends with a line break, which trimmed removes so that expected values can be
    // written plainly.
    return QString::fromUtf8(w.Document().Xml()).trimmed();
}

} // namespace

TEST(XmlDom, PrefixedNamesAndLocalNameSearches)
{
    TDAZuXmlDocument doc;
    doc.LoadFromXml(QByteArray("<ret xmlns=\"urn:a\" xmlns:p=\"urn:p\"><p:cStat>107</p:cStat><q:x>1</q:x>"
                               "<item n=\"1\"/><item n=\"2\"/><soap:Body xmlns:soap=\"urn:s\"><y>2</y></soap:Body>"
                               "</ret>"));
    TDAZuXMLNodeList &c = doc.Root()->Childrens();
    // The children are cStat, q:x, two item elements and Body.
    EXPECT_EQ(c.Count(), 5);
    // Declared prefix: libxml2's name is the local name.
    ASSERT_NE(c.Find("cStat"), nullptr);
    // Both searches return the same node, not a copy.
    EXPECT_EQ(c.FindAnyNs("cStat"), c.Find("cStat"));
    EXPECT_EQ(c.Find("cStat")->Content(), "107");
    // Undeclared prefix: the name keeps it; found only by local name.
    EXPECT_EQ(c.Find("x"), nullptr);
    ASSERT_NE(c.FindAnyNs("x"), nullptr);
    EXPECT_EQ(c.FindAnyNs("x")->Name(), "q:x");
    EXPECT_EQ(c.FindAll("item").size(), 2u);
    EXPECT_EQ(c.FindAllAnyNs("item")[1]->Attributes().Items("n")->Content(), "2");
    // A missing attribute gives null, so callers must test before they read Content.
    EXPECT_EQ(c.FindAllAnyNs("item")[1]->Attributes().Items("nada"), nullptr);
    EXPECT_EQ(c.FindAnyNs("Body")->Childrens().Find("y")->Content(), "2");
    EXPECT_EQ(c.FindAnyNs("Body")->OuterXml(), "<soap:Body xmlns:soap=\"urn:s\"><y>2</y></soap:Body>");
    // The default namespace and p. The soap prefix is declared on the Body child and does not
    // count for the root.
    EXPECT_EQ(doc.Root()->Namespaces().Count(), 2);
    EXPECT_EQ(doc.Root()->Namespaces().Items(1)->Prefixo(), "p");
}

TEST(XmlDom, BuildsAndSerialisesWithItsSaveOptions)
{
    TDAZuXmlDocument doc("envEvento", "http://www.portalfiscal.inf.br/nfe");
    TDAZuXmlNode *lote = doc.Root()->AddChild("idLote");
    lote->SetContent("42");
    doc.Root()->SetAttribute("versao", "1.00");
    doc.Root()->AddChild("vazio");
    TDAZuXmlNode *t = doc.Root()->AddChild("texto");
    // Content is given as plain text; escaping happens on output, so the caller must not escape it
    // first.
    t->SetContent("A & B < C");
    TDAZuXmlNode *cd = doc.Root()->AddChild("cdata");
    // Text wrapped in CDATA marks becomes a real CDATA section, so the markup inside is not
    // escaped.
    cd->SetContent("<![CDATA[<b>negrito</b>]]>");

    doc.SaveOptions = xmlNoDecl | xmlNoEmpty;
    // xmlNoDecl drops the declaration and xmlNoEmpty writes <vazio></vazio> instead of <vazio/>.
    // The attribute was set after the first child and still appears on the root.
    EXPECT_EQ(doc.Xml(), "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>42</idLote>"
                         "<vazio></vazio><texto>A &amp; B &lt; C</texto><cdata><![CDATA[<b>negrito</b>]]></cdata>"
                         "</envEvento>\n");
    // Options are read at each Xml call, so the same tree can be written in another form. Without
    // xmlNoEmpty the empty element is closed in short form.
    doc.SaveOptions = xmlFormat | xmlAsXml;
    const QByteArray formatted = doc.Xml();
    EXPECT_TRUE(formatted.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<envEvento"));
    EXPECT_TRUE(formatted.contains("\n  <idLote>42</idLote>\n"));
    EXPECT_TRUE(formatted.contains("<vazio/>"));

    // Blanks alone count as empty.
    EXPECT_EQ(xmlMessage([&] { doc.Root()->SetNamespace("  "); }),
              QStringLiteral("Erro Namespace não pode ser vazio ou nulo"));
    doc.Root()->SetNamespace("urn:x", "x");
    // The prefix x is already bound on this node, so a second binding is refused even though the
    // URI differs.
    EXPECT_EQ(xmlMessage([&] { doc.Root()->SetNamespace("urn:y", "x"); }), QStringLiteral("Erro ao adicionar namespace"));
}

TEST(XmlDom, LoadFailuresRaiseLibxml2sMessage)
{
    TDAZuXmlDocument doc;
    const QString msg = xmlMessage([&] { doc.LoadFromXml(QByteArray("isto não é xml")); });
    // The wording belongs to libxml2 and may vary, so the test asks only for some text.
    EXPECT_NE(msg, "<no exception>");
    EXPECT_FALSE(msg.isEmpty());
    // The document stays usable after a failed load.
    doc.LoadFromXml(QByteArray("<a><b>1</b></a>"));
    EXPECT_EQ(doc.Root()->Childrens().Find("b")->Content(), "1");
    // Loading again replaces the whole tree; nodes taken from the previous one must no longer be
    // used.
    doc.LoadFromXml(QByteArray("<c/>"));
    EXPECT_EQ(doc.Name(), "c");
}

TEST(XmlDom, TypedReads)
{
    TDAZuXmlDocument doc;
    doc.LoadFromXml(QByteArray("<r><i>1.234</i><n>abc</n><d>1.234,56</d><d2>1,234.5</d2><x>abc</x>"
                               "<h>10:20:30</h><hc>102030</hc><dt>2026-12-17T10:20:30-03:00</dt><dv>05/11/2026</dv>"
                               "<du>11/05/2026</du><b>TRUE</b><b2>sim</b2><s>  texto  </s><hx>1x:20:30</hx>"
                               "<emit><CNPJ></CNPJ><CPF>12345678909</CPF></emit>"
                               "<dest><CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF></dest></r>"));
    // Gives null for a name that is absent, which the reads further down rely on.
    auto n = [&](const char *name) { return doc.Root()->Childrens().Find(name); };
    using T = TDAZuTipoCampo;
    // The point is taken as a thousands separator and dropped: "1.234" is 1234, not 1.
    EXPECT_EQ(ObterConteudoTag(n("i"), T::tcInt).toInt(), 1234);
    // Text that is no number reads as 0 without an error, so a caller cannot tell it from a real
    // zero.
    EXPECT_EQ(ObterConteudoTag(n("n"), T::tcInt).toInt(), 0);
    EXPECT_EQ(ObterConteudoTag(n("i"), T::tcInt64).toLongLong(), 1234);
    // Both notations are understood: the later separator is the decimal one, so "1.234,56" gives
    // 1234.56 and "1,234.5" gives 1234.5.
    EXPECT_EQ(ObterConteudoTag(n("d"), T::tcDe2).toString(), "1234.56");
    EXPECT_EQ(ObterConteudoTag(n("d2"), T::tcDe2).toString(), "1234.5");
    EXPECT_EQ(ObterConteudoTag(n("x"), T::tcDe2).toString(), "0");
    EXPECT_EQ(ObterConteudoTag(n("h"), T::tcHor).toTime(), QTime(10, 20, 30));
    EXPECT_EQ(ObterConteudoTag(n("hc"), T::tcHorCFe).toTime(), QTime(10, 20, 30));
    // A malformed time raises an exception, unlike malformed numbers, which become 0.
    EXPECT_EQ(xmlMessage([&] { ObterConteudoTag(n("hx"), T::tcHor); }).isEmpty(), false);
    // The -03:00 offset is not applied: the clock time stays 10:20:30 as written.
    EXPECT_EQ(ObterConteudoTag(n("dt"), T::tcDatHor).toDateTime(), QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)));
    EXPECT_EQ(ObterConteudoTag(n("dt"), T::tcDat).toDateTime().date(), QDate(2026, 12, 17));
    // Day first here and month first in the next line, so "05/11/2026" and "11/05/2026" both mean
    // 5 November.
    EXPECT_EQ(ObterConteudoTag(n("dv"), T::tcDatVcto).toDateTime().date(), QDate(2026, 11, 5));
    EXPECT_EQ(ObterConteudoTag(n("du"), T::tcDatUSA).toDateTime().date(), QDate(2026, 11, 5));
    EXPECT_TRUE(ObterConteudoTag(n("b"), T::tcBool).toBool());
    // Only the word "true", in any case, is accepted; "sim" is false.
    EXPECT_FALSE(ObterConteudoTag(n("b2"), T::tcBool).toBool());
    EXPECT_EQ(ObterConteudoTag(n("s"), T::tcStr).toString(), "texto");

    // A missing node reads as empty content.
    EXPECT_EQ(ObterConteudoTag(n("nada"), T::tcInt).toInt(), 0);
    EXPECT_EQ(ObterConteudoTag(n("nada"), T::tcDe2).toString(), "0");
    EXPECT_EQ(ObterConteudoTag(n("nada"), T::tcStr).toString(), "");
    EXPECT_FALSE(ObterConteudoTag(n("nada"), T::tcBool).toBool());
    EXPECT_TRUE(ObterConteudoTag(n("nada"), T::tcDat).toDateTime().isNull());
    // The cast picks the overload for attributes, since a bare nullptr would not say which one is
    // meant.
    EXPECT_EQ(ObterConteudoTag(static_cast<TDAZuXmlAttribute *>(nullptr)), "");

    // An empty CNPJ tag is skipped and the CPF is taken. In dest both are filled, and the CNPJ
    // wins.
    EXPECT_EQ(ObterConteudoTagCNPJCPF(n("emit")), "12345678909");
    EXPECT_EQ(ObterConteudoTagCNPJCPF(n("dest")), "11222333000181");
}

TEST(XmlDom, EnvironmentCodesAndBooleans)
{
    bool ok = false;
    EXPECT_EQ(StrToTipoAmbiente(ok, "2"), TDAZuTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    // An unknown code still returns a usable value, taProducao. Callers must look at ok before
    // they trust it.
    EXPECT_EQ(StrToTipoAmbiente(ok, "3"), TDAZuTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TipoAmbienteToStr(TDAZuTipoAmbiente::taHomologacao), "2");
    EXPECT_EQ(NormatizarBoolean("tRuE"), "True");
    // "1" is not taken as true; only the word is recognised.
    EXPECT_EQ(NormatizarBoolean("1"), "False");
}

TEST(XmlDom, TextFilter)
{
    // Outer blanks are trimmed, inner runs shrink to one space, and then the ampersand is escaped.
    EXPECT_EQ(DAZuXmlBase::FiltrarTextoXML(true, "  A  &  B  "), "A &amp; B");
    // The third argument removes accents, and quotes are escaped as well as angle brackets. With
    // that argument false, the last check keeps "Ação" as it is.
    EXPECT_EQ(DAZuXmlBase::FiltrarTextoXML(false, "Ação <x> \"y\" 'z'", true), "Acao &lt;x&gt; &quot;y&quot; &#39;z&#39;");
    // With the fourth argument on, the line break is replaced by the text given as the fifth.
    EXPECT_EQ(DAZuXmlBase::FiltrarTextoXML(true, "linha1\nlinha2", false, true, ";"), "linha1;linha2");
    EXPECT_EQ(DAZuXmlBase::FiltrarTextoXML(true, "Ação", false), QStringLiteral("Ação"));
}

TEST(XmlDom, SignatureReadFromAParsedSignature)
{
    TDAZuXmlDocument doc;
    doc.LoadFromXml(QByteArray("<NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                               "<Reference URI=\" #NFe123 \"><DigestValue>ZGln</DigestValue></Reference></SignedInfo>"
                               "<SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA=="
                               "</X509Certificate></X509Data></KeyInfo></Signature></NFe>"));
    TSignature sig;
    LerSignature(doc.Root()->Childrens().FindAnyNs("Signature"), sig);
    // The blanks around the reference in the source are removed.
    EXPECT_EQ(sig.URI, "#NFe123");
    EXPECT_EQ(sig.DigestValue, "ZGln");
    EXPECT_EQ(sig.SignatureValue, "c2ln");
    EXPECT_EQ(sig.X509Certificate, "Y2VydA==");

    TSignature vazio;
    // A null node is accepted and leaves the fields empty, so an unsigned document needs no test
    // beforehand.
    LerSignature(nullptr, vazio);
    EXPECT_TRUE(vazio.URI.isEmpty());
}

TEST(XmlWriter, FieldsByType)
{
    EscritorTeste w;
    using T = TDAZuTipoCampo;
    // The numbers after the tag name are the minimum size, the maximum size and the occurrence. 1
    // makes the field required, and 0 lets it be dropped when it has no value.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcInt64, "#1", "idLote", 1, 15, 1, 42, "Numero do Lote")),
              "<idLote>42</idLote>");
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty());

    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 1, 15, 1, 1.5)), "<v>1.50</v>");
    // The minimum counts digits without the separator: 1.50 has three, so a minimum of 4 gives
    // 01.50.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 4, 15, 1, 1.5)), "<v>01.50</v>");
    // Halves round away from zero: 2.345 becomes 2.35, and -0.00005 becomes -0.0001 in the next
    // line. Both are passed as text, so no binary rounding comes first.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 1, 15, 1, "2.345")), "<v>2.35</v>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe4, "#2", "v", 1, 15, 1, "-0.00005")), "<v>-0.0001</v>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe10, "#2", "v", 1, 20, 1, 0.1)), "<v>0.1000000000</v>");
    // A zero in an optional field counts as no value, so there is no tag at all.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 1, 15, 0, 0)), "<none>");
    w.Opcoes().SuprimirDecimais = true;
    // Decimals are dropped only when they are zero: 3 stays "3", while 3.25 keeps both digits.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 1, 15, 1, 3)), "<v>3</v>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe2, "#2", "v", 1, 15, 1, 3.25)), "<v>3.25</v>");
    // Options stay in force on the writer, so they are put back before the next checks.
    w.Opcoes().SuprimirDecimais = false;
    w.Opcoes().DecimalChar = QLatin1Char(',');
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDe3, "#2", "v", 1, 15, 1, 7)), "<v>7,000</v>");
    w.Opcoes().DecimalChar = QLatin1Char('.');

    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcInt, "#3", "n", 3, 9, 1, 7)), "<n>007</n>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcInt, "#3", "n", 1, 9, 0, 0)), "<none>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcNumStr, "#3", "n", 4, 9, 1, "12")), "<n>0012</n>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDat, "#4", "d", 10, 10, 1, QDate(2026, 12, 7))), "<d>2026-12-07</d>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDatCFe, "#4", "d", 8, 8, 1, QDate(2026, 12, 7))), "<d>20261207</d>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDatHor, "#4", "d", 19, 19, 1, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))),
              "<d>2026-01-02T03:04:05</d>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcHorCFe, "#4", "h", 6, 6, 1, QTime(3, 4, 5))), "<h>030405</h>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcDatVcto, "#4", "d", 10, 10, 1, QDate(2026, 12, 7))), "<d>07/12/2026</d>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcBool, "#5", "b", 4, 5, 1, false)), "<b>false</b>");
    // An occurrence of -1 suppresses the field even when it has a value.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#6", "s", 1, 60, -1, "nunca")), "<none>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#6", "s", 1, 60, 0, "")), "<none>");
    // The attribute text is split at the equals sign, trimmed and written with quotes.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#6", "s", 1, 60, 1, "x", "", true, "Id = ID1")), "<s Id=\"ID1\">x</s>");
    // None of the fields above, padded, rounded or left out, may have raised an alert.
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty()) << w.ListaDeAlertas().join('\n').toStdString();
}

TEST(XmlWriter, AlertsAndEscaping)
{
    EscritorTeste w;
    using T = TDAZuTipoCampo;
    // A required field without a value is still written as an empty tag, and an alert is added.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#7", "xNome", 1, 60, 1, "", "Nome")), "<xNome></xNome>");
    ASSERT_EQ(w.ListaDeAlertas().size(), 1);
    // The level mark stays in the text as it is; the writer does not fill it in here.
    EXPECT_EQ(w.ListaDeAlertas()[0], QStringLiteral("TAG:%TAGNIVEL% ID:#7/xNome(Nome) - Nenhum valor informado."));

    w.ListaDeAlertas().clear();
    // The node is not needed: a value that is too long shows up in the alert list, not as an
    // exception.
    xmlDe(w, w.AddNode(T::tcStr, "#8", "c", 2, 3, 1, "abcd", "Cod"));
    ASSERT_EQ(w.ListaDeAlertas().size(), 1);
    EXPECT_EQ(w.ListaDeAlertas()[0],
              QStringLiteral("TAG:%TAGNIVEL% ID:#8/c(Cod) - Tamanho maior que o máximo permitido [abcd]."));
    w.ListaDeAlertas().clear();
    xmlDe(w, w.AddNode(T::tcStr, "#8", "c", 3, 5, 1, "a", "Cod")); // one character: no minimum alert
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty());
    xmlDe(w, w.AddNode(T::tcStr, "#8", "c", 3, 5, 1, "ab", "Cod"));
    ASSERT_EQ(w.ListaDeAlertas().size(), 1);
    EXPECT_TRUE(w.ListaDeAlertas()[0].endsWith("Tamanho menor que o mínimo permitido [ab]."));
    w.ListaDeAlertas().clear();
    // The letter in the value is enough for an alert on this field type.
    xmlDe(w, w.AddNode(T::tcEsp, "#9", "e", 1, 5, 1, "12a"));
    EXPECT_EQ(w.ListaDeAlertas().size(), 1);

    w.ListaDeAlertas().clear();
    // Double blanks are reduced, the accent is removed and the markup is escaped, in one pass with
    // the default options.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#10", "xJust", 1, 255, 1, "Erro  &  acerto <já>")),
              "<xJust>Erro &amp; acerto &lt;ja&gt;</xJust>");
    // With the last argument false the text is taken literally, so an ampersand that is already
    // escaped is escaped again.
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#10", "xJust", 1, 255, 1, "A &amp; B", "", false)),
              "<xJust>A &amp;amp; B</xJust>");
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#10", "x", 1, 255, 1, "<![CDATA[a < b]]>", "", false)),
              "<x><![CDATA[a < b]]></x>");

    // In this mode no node is produced, yet the field is still checked. The count of 1 also shows
    // that the three writes above added no alert.
    w.Opcoes().SomenteValidar = true;
    EXPECT_EQ(xmlDe(w, w.AddNode(T::tcStr, "#7", "xNome", 1, 60, 1, "")), "<none>");
    EXPECT_EQ(w.ListaDeAlertas().size(), 1);
}

TEST(XmlWriter, CnpjOrCpf)
{
    EscritorTeste w;
    // Punctuation is removed first, and the number of characters left picks the tag: 11 give CPF,
    // 14 give CNPJ.
    EXPECT_EQ(xmlDe(w, w.AddNodeCNPJCPF("#1", "#2", "123.456.789-09")), "<CPF>12345678909</CPF>");
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty());
    EXPECT_EQ(xmlDe(w, w.AddNodeCNPJCPF("#1", "#2", "11.222.333/0001-81")), "<CNPJ>11222333000181</CNPJ>");
    // Letters are kept, since a CNPJ may be alphanumeric; removing them with the punctuation would
    // leave too few characters.
    EXPECT_EQ(xmlDe(w, w.AddNodeCNPJCPF("#1", "#2", "12.ABC.345/01DE-35")), "<CNPJ>12ABC34501DE35</CNPJ>");
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty()) << w.ListaDeAlertas().join('\n').toStdString();

    // With both flags on, an empty number is written as a CNPJ of 14 zeros and reported under the
    // first id, the one for CNPJ.
    EXPECT_EQ(xmlDe(w, w.AddNodeCNPJCPF("#1", "#2", "", true, true)), "<CNPJ>00000000000000</CNPJ>");
    ASSERT_EQ(w.ListaDeAlertas().size(), 1);
    EXPECT_TRUE(w.ListaDeAlertas()[0].contains("ID:#1/CNPJ(CNPJ) - Conteúdo inválido"));
}

TEST(XmlWriter, SignatureSkeleton)
{
    EscritorTeste w;
    TSignature sig;
    sig.URI = "#NFe35261211222333000181550010000000011000000010";
    const QString xml = xmlDe(w, w.GerarSignature(sig));
    // The digest, signature value and certificate are left empty, to be filled in when the
    // document is signed. The two transforms must keep this order: the signature is taken out
    // before the rest is canonicalised.
    EXPECT_EQ(xml, "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                   "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
                   "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
                   "<Reference URI=\"#NFe35261211222333000181550010000000011000000010\"><Transforms>"
                   "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
                   "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
                   "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
                   "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                   "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
}

TEST(SepararDocumentos, CadaDocumentoComSeusBytesEOErroDoQuebrado)
{
    // The samples differ in encoding declaration, quotes, prefix and line breaks, so any rewriting
    // of a document would break the comparison.
    const QByteArray a = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x='1'><b/></a>";
    const QByteArray b = "<p:c xmlns:p=\"urn:p\"\n  y=\"2\"/>";
    const QByteArray c = "<?xml version=\"1.0\"?>\r\n<d>texto &amp; mais</d>";
    QString erro;
    // Blanks between the documents are dropped, and a declaration in the middle of the input
    // belongs to the document that follows it.
    EXPECT_EQ(SepararDocumentosXml(a + "\r\n" + b + "  " + c + "\n", &erro), (QList<QByteArray>{a, b, c}));
    EXPECT_TRUE(erro.isEmpty());

    const QList<QByteArray> antes = SepararDocumentosXml(a + "\n<e><f></e>", &erro);
    EXPECT_EQ(antes, QList<QByteArray>{a});
    EXPECT_TRUE(erro.startsWith("XML mal formado (linha 1, coluna ")) << erro.toStdString();

    // When the very first document is broken there is nothing to return, so the error is thrown
    // instead of being left in erro.
    EXPECT_THROW(SepararDocumentosXml("<e><f></e>", &erro), EDAZuXmlException);
    EXPECT_TRUE(SepararDocumentosXml(" \r\n ", &erro).isEmpty());
}
