// The document set: generate, sign (with the NFC-e QR-code block), validate, save and load. Signed
// files are checked by xmlsec1 and the official schema with xmllint, apart from the program.
#include "rd_Corpus.h"

#include "dfe_base/DAZuDFeSSL.h"
#include "testsupport/ssl_TestCertificados.h"
#include "nfe_model/dznProcNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/Excecao.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace nfe;
using dfe_test::TestCertificados;
using nfe_test::C;
using nfe_test::elemento;

namespace {

// SetUp configures the component with this value and the QR-code test hashes the same constant, so
// the two sides cannot drift apart.
const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
// Qualifies the infNFe element name handed to xmlsec1, which matches the node by namespace and
// name.
const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Built on first use and kept until the program ends, so the slow certificate work runs once for
// all tests. The issuer certificate is only emitted when the base set is ok. A failed emission is
// recorded as a non-fatal failure, while a broken base set stops each test at the first assertion
// of SetUp.
TestCertificados &certs()
{
    static std::unique_ptr<TestCertificados> c;
    if (!c) {
        c = std::make_unique<TestCertificados>();
        if (c->ok() && !c->emitir({"emitente", "/C=BR/O=ICP-Brasil/CN=RESTAURANTE TESTE LTDA:11222333000181",
                                   "2.16.76.1.3.3", "11222333000181"}))
            ADD_FAILURE() << c->erro().toStdString();
    }
    return *c;
}

// Works out the hash outside the program, so an error in its own SHA-1 code cannot hide. openssl
// prints a label, a space and the hex digest. The text after the last space is therefore the
// digest, and without a space the whole output is kept. Upper case matches the form used in the QR
// code.
QString sha1Externo(const QString &texto)
{
    QByteArray out;
    EXPECT_EQ(TestCertificados::run("openssl", {"dgst", "-sha1"}, &out, texto.toLatin1()), 0);
    const QString s = QString::fromLatin1(out).trimmed();
    return s.mid(s.lastIndexOf(QLatin1Char(' ')) + 1).toUpper();
}

// A file that cannot be opened gives the same empty array as an empty file, so callers that need
// the content must check for emptiness first.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper, not the calling
// test, which then fails when it loads the file. The data is flushed when f is destroyed.
void gravarArquivo(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// Every test gets a fresh folder, component and list, so changes to the configuration in one test
// do not reach the next. Only the certificates are shared.
class Conjunto : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with missing
        // certificates or folder.
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ASSERT_TRUE(pasta.isValid());
        TConfiguracoesNFe &cfg = c.Configuracoes();
        cfg.Geral().SetModeloDF(TdznModeloDF::moNFCe);
        cfg.Geral().SetCSC(kCSC);
        cfg.Geral().SetIdCSC(QStringLiteral("000001"));
        cfg.Arquivos().SetPathSchemas(nfe_test::pastaSchemas());
        cfg.Arquivos().SetPathSalvar(pasta.path() + "/salvar");
        // Differs from the general save folder above, so that the test of the saved file can tell
        // which of the two settings was used.
        cfg.Arquivos().PathNFe = pasta.path() + "/nfe";
        cfg.Arquivos().Salvar = true;
        c.SSL().SetSSLLib(dfe::TSSLLib::libOpenSSL);
        c.SSL().SetSenha(TestCertificados::senha);
        c.SSL().SetArquivoPFX(certs().pfxLegado("emitente"));
        // Made last, when the component is fully configured. This list is separate from the one
        // the component itself offers through NotasFiscais().
        notas = std::make_unique<TNotasFiscais>(c);
    }

    // Adds an unsigned model 65 note to the fixture's list and returns a reference to it. It has
    // no key yet: GerarXML or Assinar must run before NumID or a file name is used. The totals of
    // 10 and 1.80 are set by hand after the item is added.
    NotaFiscal &nfce()
    {
        NotaFiscal &n = notas->Add();
        nfe_test::preencherBase(n.NFe(), 65);
        nfe_test::adicionarItem(n.NFe());
        n.NFe().Total.ICMSTot.vBC = C("10");
        n.NFe().Total.ICMSTot.vICMS = C("1.80");
        return n;
    }

    // Returns the exit code, 0 for a good signature. The reference in the signature points to an
    // Id, and xmlsec1 reads no schema, so --id-attr must say that Id of infNFe is an identifier;
    // otherwise the reference cannot be resolved. The chain is checked against the test authority
    // only.
    int xmlsec(const QString &arquivo, QByteArray *out)
    {
        return TestCertificados::run("xmlsec1", {"--verify", "--trusted-pem", certs().caPem(), "--id-attr:Id",
                                                 kNS + ":infNFe", arquivo},
                                     out);
    }

    // Exit code 0 means the file is well formed and valid against the schema; the messages go to
    // out.
    int xmllint(const QString &arquivo, const QString &xsd, QByteArray *out)
    {
        return TestCertificados::run("xmllint", {"--noout", "--schema", nfe_test::pastaSchemas() + "/" + xsd, arquivo}, out);
    }

    // Declared before c and notas, so the folder is removed only after both are gone.
    QTemporaryDir pasta;
    TDAZuNFe c;
    // Declared after c and therefore destroyed before it, which matters because the list is built
    // on that component.
    std::unique_ptr<TNotasFiscais> notas;
};

TEST_F(Conjunto, NfceAssinadaESalvaPassaXmlsecEEsquemaComQRCodeDoEstado)
{
    NotaFiscal &n = nfce();
    // Signing also writes the file, since Arquivos().Salvar is on and nothing limits saving to
    // processed notes.
    notas->Assinar();
    notas->Validar();

    const QString arquivo = n.CalcularNomeArquivoCompleto();
    EXPECT_TRUE(arquivo.startsWith(pasta.path() + "/nfe/"));
    EXPECT_TRUE(arquivo.endsWith(n.NumID() + "-nfe.xml"));
    const QByteArray salvo = lerArquivo(arquivo);
    ASSERT_FALSE(salvo.isEmpty());
    EXPECT_EQ(salvo, n.XMLAssinado().toUtf8());
    // Saving as part of signing leaves NomeArq empty, unlike an explicit GravarXML, which sets it.
    EXPECT_TRUE(n.NomeArq().isEmpty());

    QByteArray out;
    EXPECT_EQ(xmlsec(arquivo, &out), 0) << out.constData();
    EXPECT_EQ(xmllint(arquivo, "nfe_v4.00.xsd", &out), 0) << out.constData();

    const QString xml = QString::fromUtf8(salvo);
    const QString chave = n.NumID();
    // The hashed text is key|2|2|1 with the CSC joined on directly, without a bar. The URL carries
    // the same key|2|2|1, then a bar and the hash, and never the CSC. The id configured as 000001
    // appears here as 1, without its leading zeros.
    const QString hash = sha1Externo(chave + "|2|2|" + "1" + kCSC);
    const QString qr = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|2|1|" + hash;
    EXPECT_EQ(n.NFe().infNFeSupl.qrCode, qr);
    EXPECT_EQ(elemento(xml, "qrCode"), qr);
    EXPECT_EQ(elemento(xml, "urlChave"), "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    // The block must stand between infNFe and Signature. It lies outside infNFe, so adding it does
    // not alter the signed content.
    EXPECT_LT(xml.indexOf("</infNFe>"), xml.indexOf("<infNFeSupl>"));
    EXPECT_LT(xml.indexOf("</infNFeSupl>"), xml.indexOf("<Signature"));
    EXPECT_EQ(n.NFe().signature.DigestValue, elemento(xml, "DigestValue"));
    EXPECT_EQ(n.NFe().signature.URI, "#" + n.NFe().infNFe.ID);
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao().toStdString();
    EXPECT_TRUE(n.ValidarConcatChave());

    // The writer re-emits the signed infNFe and the block byte for byte from the model.
    TNFeW w(n.NFe());
    w.GerarXml();
    // Cuts from the start of infNFe to the end of the block; 13 is the length of the closing tag.
    // The space in "<infNFe " keeps the search from matching <infNFeSupl>. Anything before or
    // after, such as the XML declaration and the signature, stays out of the comparison.
    const auto assinadoEBloco = [](const QString &t) {
        const int fim = t.indexOf("</infNFeSupl>") + 13;
        return t.mid(t.indexOf("<infNFe "), fim - t.indexOf("<infNFe ")).toStdString();
    };
    EXPECT_EQ(assinadoEBloco(w.Gerador.ArquivoFormatoXML), assinadoEBloco(xml));
}

TEST_F(Conjunto, NfeModelo55AssinadaSemBlocoSuplementar)
{
    // Overrides the NFC-e model set by SetUp, before the note is added.
    c.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFe);
    NotaFiscal &n = notas->Add();
    rd_test::nfeCompleta(n.NFe());
    n.Assinar();
    const QString xml = n.XMLAssinado();
    // The block and its QR code belong to model 65 alone, so neither the text nor the model may
    // hold them here, although a CSC is configured.
    EXPECT_FALSE(xml.contains("infNFeSupl"));
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.isEmpty());
    EXPECT_TRUE(n.NFe().infNFeSupl.urlChave.isEmpty());
    const QString arquivo = pasta.path() + "/nfe55.xml";
    ASSERT_TRUE(n.GravarXML(arquivo));
    // An explicit save records where the file went, so later operations on the note know its name.
    EXPECT_EQ(n.NomeArq(), arquivo);
    QByteArray out;
    EXPECT_EQ(xmlsec(arquivo, &out), 0) << out.constData();
}

TEST_F(Conjunto, DocumentoAssinadoOuAutorizadoGuardaSeusBytes)
{
    NotaFiscal &n = nfce();
    n.Assinar();
    const QString assinado = n.XMLAssinado();
    // For a signed note GerarXML returns the stored text. Writing it anew could change bytes and
    // break the digest.
    EXPECT_EQ(n.GerarXML(), assinado);
    EXPECT_EQ(n.XMLOriginal(), assinado);

    // Loaded and "regenerated": the text stays as signed.
    TNotasFiscais outro(c);
    ASSERT_TRUE(outro.LoadFromString(assinado, true));
    ASSERT_EQ(outro.Count(), 1);
    EXPECT_EQ(outro[0].XMLOriginal(), assinado);
    EXPECT_TRUE(outro[0].EstaAssinada());
    ASSERT_TRUE(outro.GravarXML(pasta.path() + "/recarregado.xml"));
    EXPECT_EQ(lerArquivo(pasta.path() + "/recarregado.xml"), assinado.toUtf8());

    // An authorised document: the nfeProc comes back byte for byte.
    TProcNFe proc;
    proc.XML_NFe = assinado;
    // The protocol repeats the note's own key and digest value, so it belongs to the document it
    // is joined with.
    proc.XML_prot = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" +
                    n.NumID() + "</chNFe><dhRecbto>2026-12-10T10:31:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
                                "<digVal>" + n.NFe().signature.DigestValue +
                    "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    proc.Versao = QStringLiteral("4.00");
    ASSERT_TRUE(proc.GerarXML());
    const QString nfeProc = proc.Gerador.ArquivoFormatoXML;
    TNotasFiscais autorizadas(c);
    ASSERT_TRUE(autorizadas.LoadFromString(nfeProc, true));
    NotaFiscal &a = autorizadas[0];
    // The kept text is the whole nfeProc, wrapper and protocol included, not just the NFe inside
    // it.
    EXPECT_EQ(a.XMLOriginal(), nfeProc);
    EXPECT_EQ(a.GerarXML(), nfeProc);
    EXPECT_EQ(a.cStat(), 100);
    EXPECT_TRUE(a.Confirmada());
    EXPECT_EQ(a.NFe().procNFe.nProt, "135260000000001");
    // The signature must still verify while the NFe sits inside the nfeProc wrapper.
    EXPECT_TRUE(a.VerificarAssinatura()) << a.ErroValidacao().toStdString();
}

TEST_F(Conjunto, AssinarDeNovoFazUmaSoAssinaturaEUmSoBloco)
{
    NotaFiscal &n = nfce();
    n.Assinar();
    const QString primeira = n.NFe().signature.SignatureValue;
    // The base note has number 123, so this changes the signed content and the key. Unlike
    // GerarXML, a new Assinar takes the changed model and replaces the text, the old signature and
    // the old block.
    n.NFe().Ide.nNF = 124;
    n.Assinar();
    const QString xml = n.XMLAssinado();
    EXPECT_EQ(xml.count("<Signature xmlns"), 1);
    EXPECT_EQ(xml.count("<infNFeSupl>"), 1);
    EXPECT_EQ(elemento(xml, "nNF"), "124");
    // A different value proves that the note was really signed again and the first signature was
    // not carried over.
    EXPECT_NE(n.NFe().signature.SignatureValue, primeira);
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao().toStdString();
    EXPECT_NO_THROW(n.Validar());
}

TEST_F(Conjunto, SemCSCRecusaAntesDeAssinar)
{
    // The QR-code hash needs the CSC, so an NFC-e without one has to be refused.
    c.Configuracoes().Geral().SetCSC(QString());
    NotaFiscal &n = nfce();
    try {
        n.Assinar();
        FAIL() << "sem exceção";
    } catch (const EDAZuNFeException &e) {
        EXPECT_TRUE(e.message().contains("CSC"));
    }
    // The refusal must leave no trace: no signature, no half-filled block in the model and no
    // output folder on disk.
    EXPECT_FALSE(n.EstaAssinada());
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.isEmpty());
    EXPECT_FALSE(QDir(pasta.path() + "/nfe").exists());
}

TEST_F(Conjunto, EstrangeiroVaiNoQRCodeVersao1)
{
    c.Configuracoes().Geral().VersaoQRCode = TdznVersaoQrCode::veqr100;
    NotaFiscal &n = nfce();
    // Both a foreign id and a CPF are filled in to show that the foreign id wins. The spaces
    // around it must go, so the code holds cDest=X123 with nothing between the value and the next
    // &.
    n.NFe().Dest.idEstrangeiro = QStringLiteral(" X123 ");
    n.NFe().Dest.CNPJCPF = QStringLiteral("12345678909");
    n.NFe().Dest.xNome = QStringLiteral("TURISTA");
    n.Assinar();
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.contains("&cDest=X123&")) << n.NFe().infNFeSupl.qrCode.toStdString();
    EXPECT_FALSE(n.NFe().infNFeSupl.qrCode.contains("12345678909"));
    // A version-1 code has no "?p=" and is written as CDATA; the signature still holds.
    EXPECT_TRUE(n.XMLAssinado().contains("<qrCode><![CDATA["));
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao().toStdString();
}

TEST_F(Conjunto, SalvarApenasProcessadasNaoSalvaAoAssinar)
{
    // The note is signed but has no protocol, so it does not count as processed and no file is
    // written, even with Salvar on.
    c.Configuracoes().Arquivos().SalvarApenasNFeProcessadas = true;
    NotaFiscal &n = nfce();
    n.Assinar();
    EXPECT_TRUE(n.EstaAssinada());
    // The name can be worked out without the file existing, which makes it usable for this check.
    EXPECT_FALSE(QFile::exists(n.CalcularNomeArquivoCompleto()));
}

TEST_F(Conjunto, ValidarExplicaAFalha)
{
    {
        NotaFiscal &n = nfce();
        // Replaces only the text, while the model keeps number 123. That is why the heading of the
        // error below can still name the note.
        n.SetXMLOriginal(QStringLiteral("<outro>nada</outro>"));
        try {
            n.Validar();
            FAIL() << "sem exceção";
        } catch (const EDAZuNFeException &e) {
            EXPECT_TRUE(e.message().contains("NFe não encontrada no XML"));
        }
        EXPECT_TRUE(n.ErroValidacaoCompleto().contains("NFe não encontrada no XML"));
        EXPECT_TRUE(n.ErroValidacao().startsWith("Falha na validação dos dados da nota: 123\n"));
    }
    {
        // With this off, the short error and the exception carry the alerts but not the schema
        // detail, which remains available in ErroValidacaoCompleto.
        c.Configuracoes().Geral().ExibirErroSchema = false;
        NotaFiscal &n = nfce();
        n.NFe().Emit.xNome.clear(); // alert and schema error
        n.GerarXML();
        // Guards the checks below: endsWith with an empty text would be true whatever the message
        // was.
        ASSERT_FALSE(n.Alertas().isEmpty());
        try {
            n.Validar();
            FAIL() << "sem exceção";
        } catch (const EDAZuNFeException &e) {
            EXPECT_EQ(e.message(), n.ErroValidacao());
            EXPECT_TRUE(e.message().endsWith(n.Alertas()));
        }
        EXPECT_TRUE(n.ErroValidacaoCompleto().startsWith(n.ErroValidacao() + "\n"));
        // The 1 stands for the line break after the short error, so the full text must hold
        // something more than that break.
        EXPECT_GT(n.ErroValidacaoCompleto().size(), n.ErroValidacao().size() + 1);
    }
}

TEST_F(Conjunto, CargaDeTextosComVariosDocumentos)
{
    // Returns the bare NFe without an XML declaration, so that several results can be joined in
    // one text.
    auto escrito = [](const std::function<void(TNFe &)> &montar) {
        TNFe n;
        montar(n);
        TNFeW w(n);
        w.GerarXml();
        return w.Gerador.ArquivoFormatoXML;
    };
    const QString a = escrito([](TNFe &n) { rd_test::nfceSimples(n, false); });
    const QString b = escrito([](TNFe &n) { rd_test::nfeCompleta(n); });
    // Number 9 tells this note apart from the other two, which are both 123.
    const QString d = escrito([](TNFe &n) { nfe_test::preencherBase(n, 65); nfe_test::adicionarItem(n); n.Ide.nNF = 9; });
    TProcNFe p;
    p.XML_NFe = b;
    p.XML_prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS</verAplic>"
                                "<chNFe>1</chNFe><dhRecbto>2026-12-10T10:31:02-03:00</dhRecbto>"
                                "<nProt>135260000000002</nProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                                "</infProt></protNFe>");
    p.Versao = QStringLiteral("4.00");
    p.GerarXML();
    const QString proc = p.Gerador.ArquivoFormatoXML;

    struct Caso {
        const char *nome;
        QString texto;
        QList<int> nNF;
        QList<int> cStat;
    };
    // Each row gives a text and the numbers and status codes expected, in document order. The
    // separators differ on purpose: CRLF, blank line and none at all. A bare NFe has status 0, an
    // nfeProc the 100 of its protocol. Two notes with the same number are both kept.
    const Caso casos[] = {
        {"tres NFe", a + "\r\n" + b + "\n\n" + d, {123, 123, 9}, {0, 0, 0}},
        {"nfeProc e NFe", proc + "\r\n" + d, {123, 9}, {100, 0}},
        {"NFe e nfeProc", d + proc, {9, 123}, {0, 100}},
        {"texto vazio", "", {}, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        TNotasFiscais s(c);
        // A load returns true only if it found a document, so the empty text must give false and
        // leave the list empty.
        EXPECT_EQ(s.LoadFromString(k.texto), !k.nNF.isEmpty());
        ASSERT_EQ(s.Count(), k.nNF.size());
        for (int i = 0; i < s.Count(); ++i) {
            EXPECT_EQ(s[i].NFe().Ide.nNF, k.nNF[i]);
            EXPECT_EQ(s[i].cStat(), k.cStat[i]);
        }
    }
    // The fixture's own list was never filled here, so even index 0 is out of range and must raise
    // instead of returning a bad reference.
    EXPECT_THROW(notas->Items(0), EListError);

    // A malformed document raises; the ones before it stay, the broken one is not kept.
    TNotasFiscais s(c);
    EXPECT_THROW(s.LoadFromString(a + "<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>"), EDAZuNFeException);
    ASSERT_EQ(s.Count(), 1);
    // The two items show that the surviving note is fully loaded.
    EXPECT_EQ(s[0].NFe().Det.Count(), 2);
}

TEST_F(Conjunto, ArquivoComMarcaDeOrdemCarregaComoSemEla)
{
    TNFe m;
    rd_test::nfeCompleta(m);
    TNFeW w(m);
    w.GerarXml();
    // The writer's text has no declaration, so it is put in front by hand, as in a real file.
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + w.Gerador.ArquivoFormatoXML.toUtf8();
    const QString sem = pasta.path() + "/sem.xml";
    const QString com = pasta.path() + "/com.xml";
    gravarArquivo(sem, bytes);
    // The three bytes are the UTF-8 byte order mark. They must be dropped on loading, or the kept
    // text would differ from that of the file without them.
    gravarArquivo(com, "\xEF\xBB\xBF" + bytes);

    TNotasFiscais s(c);
    ASSERT_TRUE(s.LoadFromFile(sem));
    ASSERT_TRUE(s.LoadFromFile(com));
    // Each load adds to the list instead of replacing it, so the indexes follow the order of the
    // loads.
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s[0].NomeArq(), sem);
    EXPECT_EQ(s[1].NomeArq(), com);
    EXPECT_EQ(s[0].XMLOriginal(), s[1].XMLOriginal());
    EXPECT_EQ(s[1].NFe().InfAdic.obsCont[0].xCampo, "Garçom");
    EXPECT_EQ(s[1].GerarXML(), QString::fromUtf8(bytes));

    // A file declared in ISO-8859-1 is read by its declaration.
    const QString latin = pasta.path() + "/latin.xml";
    QByteArray latin1 = bytes;
    latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    // The letter ç becomes a single byte that is not valid UTF-8 here, so a reader that ignored
    // the declaration would damage xCampo.
    gravarArquivo(latin, QString::fromUtf8(latin1).toLatin1());
    ASSERT_TRUE(s.LoadFromFile(latin));
    EXPECT_EQ(s[2].NFe().InfAdic.obsCont[0].xCampo, "Garçom");
    // Once loaded, the text is held as Unicode and its declaration is rewritten to UTF-8, so a
    // later save does not claim the old encoding.
    EXPECT_TRUE(s[2].XMLOriginal().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Old content that GravarStream must discard; the comparison with bytes would fail if it were
    // kept or appended to.
    buffer.write("lixo anterior que some");
    ASSERT_TRUE(s[1].GravarStream(buffer));
    EXPECT_EQ(buffer.data(), bytes);
    TNotasFiscais t(c);
    // No seek stands between writing and loading, so the pair must work without the caller
    // rewinding the device.
    ASSERT_TRUE(t.LoadFromStream(buffer));
    EXPECT_EQ(t[0].NumID(), s[0].NumID());
}

TEST_F(Conjunto, CargaSempreEmModeloNovo)
{
    TNFe com;
    rd_test::nfeCompleta(com);
    TNFeW w1(com);
    w1.GerarXml();
    TNFe sem;
    nfe_test::preencherBase(sem, 65);
    nfe_test::adicionarItem(sem);
    TNFeW w2(sem);
    w2.GerarXml();

    NotaFiscal &n = notas->Add();
    // Kept to check below that a second load refills the same object, so references to the model
    // stay valid.
    TNFe *modelo = &n.NFe();
    n.LerXML(w1.Gerador.ArquivoFormatoXML);
    // These two checks make sure the first load filled the fields that must be empty after the
    // second.
    ASSERT_FALSE(n.NFe().Dest.CNPJCPF.isEmpty());
    ASSERT_EQ(n.NFe().Transp.Vol.Count(), 2);
    // The second document lacks the recipient data, volumes and transit guide of the first. If the
    // model were not cleared before reading, those values would survive and end up in the new
    // note.
    n.SetXML(w2.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(&n.NFe(), modelo);
    EXPECT_TRUE(n.NFe().Dest.CNPJCPF.isEmpty());
    EXPECT_TRUE(n.NFe().Dest.xNome.isEmpty());
    EXPECT_EQ(n.NFe().Transp.Vol.Count(), 0);
    EXPECT_TRUE(n.NFe().agropecuario.guiaTransito.nGuia.isEmpty());
    // The regenerated text gains the declaration but is otherwise exactly what the writer gave for
    // the second document.
    EXPECT_EQ(n.GerarXML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + w2.Gerador.ArquivoFormatoXML);
}

TEST_F(Conjunto, ReferenciasNumericasViramCaracteres)
{
    NotaFiscal &n = notas->Add();
    // Covers decimal, hexadecimal and named references: &#233; becomes é, &#x26; and &amp; become
    // &, and &#60; and &#62; become the angle brackets. The decoded brackets must stay plain text
    // and not be read as a tag.
    n.LerXML("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\">"
             "<ide/><emit/><det nItem=\"1\"><prod/></det><total/>"
             "<infAdic><infCpl>Caf&#233; &#x26; cia &#60;1&#62; &amp; filhos</infCpl></infAdic></infNFe></NFe>");
    EXPECT_EQ(n.NFe().InfAdic.infCpl, "Café & cia <1> & filhos");
}

TEST_F(Conjunto, NomesDeArquivo)
{
    NotaFiscal &n = nfce();
    // The name is built from the key, which does not exist until the XML is generated.
    EXPECT_THROW(n.CalcularNomeArquivo(), EDAZuNFeException);
    n.GerarXML();
    const QString nome = n.NumID() + "-nfe.xml";
    const QString padrao = n.CalcularPathArquivo();
    EXPECT_TRUE(padrao.endsWith('/'));
    // Columns are file, folder and expected result. An empty file name means the key name, and an
    // empty folder the default one. The folder works with or without a final slash, and a file
    // name with its own path ignores the folder.
    const std::tuple<QString, QString, QString> casos[] = {
        {"", "", padrao + nome},
        {"", "/tmp/x", "/tmp/x/" + nome},
        {"", "/tmp/x/", "/tmp/x/" + nome},
        {"a.xml", "/tmp/x", "/tmp/x/a.xml"},
        {"/outra/pasta/a.xml", "/tmp/x", "/outra/pasta/a.xml"},
        {"a.xml", "", padrao + "a.xml"},
    };
    for (const auto &[arquivo, caminho, esperado] : casos)
        EXPECT_EQ(n.CalcularNomeArquivoCompleto(arquivo, caminho), esperado) << arquivo.toStdString();
}

TEST_F(Conjunto, GerarComOutraChaveRenomeiaOArquivoNaMesmaPasta)
{
    NotaFiscal &n = nfce();
    n.GerarXML();
    // A name not derived from the key, to show that generating again with an unchanged key leaves
    // it alone.
    n.SetNomeArq(QStringLiteral("/dados/nfce/antigo.xml"));
    n.GerarXML(); // same key: the name stays
    EXPECT_EQ(n.NomeArq(), "/dados/nfce/antigo.xml");
    n.NFe().Ide.nNF = 500;
    n.GerarXML();
    // With number 500 the key changes. The file name then follows the new key, but the folder
    // stays /dados/nfce/.
    EXPECT_EQ(n.NomeArq(), "/dados/nfce/" + n.NumID() + "-nfe.xml");
    // The number follows 25 digits of the key: state 2, year and month 4, CNPJ 14, model 2 and
    // series 3. It fills 9 digits, so 500 becomes 000000500.
    EXPECT_EQ(n.NumID().mid(25, 9), "000000500");
}

TEST_F(Conjunto, ChaveConfereComOsCampos)
{
    NotaFiscal &n = nfce();
    n.GerarXML();
    EXPECT_TRUE(n.ValidarConcatChave());
    n.NFe().Ide.nNF = 124;
    EXPECT_FALSE(n.ValidarConcatChave());
    // Puts the number back, so that only the date can cause the next mismatch.
    n.NFe().Ide.nNF = 123;
    // The key holds the year and month of issue but not the day, so the date is moved by a whole
    // month.
    n.NFe().Ide.dEmi = n.NFe().Ide.dEmi.addMonths(1);
    EXPECT_FALSE(n.ValidarConcatChave());
}

TEST_F(Conjunto, VerificacoesEImpressaoSemComponentes)
{
    QString erros;
    // An empty list counts as a failure, not as success, and the text names NFCe after the
    // configured model.
    EXPECT_FALSE(notas->VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");

    NotaFiscal &n = nfce();
    n.GerarXML();
    // Now there is a note, generated but unsigned, so the failure is reported under its number.
    EXPECT_FALSE(notas->VerificarAssinatura(erros));
    EXPECT_TRUE(erros.startsWith("Falha na validação da assinatura da nota: 123\n"));

    try {
        n.Imprimir();
        FAIL();
    } catch (const EDAZuNFeException &e) {
        // A single NFC-e says DANFCe, while the whole list below says DANFE. Both texts are fixed
        // here.
        EXPECT_EQ(e.message(), "Componente DANFCe não associado.");
    }
    try {
        n.EnviarEmail(QStringLiteral("cliente@example.com"), QStringLiteral("NFC-e"));
        FAIL();
    } catch (const dfe::EDAZuDFeException &e) {
        // The mail error is raised as the base document exception, so the handler differs from the
        // printing ones.
        EXPECT_EQ(e.message(), "Componente DAZuMail não associado");
    }
    try {
        notas->Imprimir();
        FAIL();
    } catch (const EDAZuNFeException &e) {
        EXPECT_EQ(e.message(), "Componente DANFE não associado.");
    }
}

// A printer that records what it was asked to print.
class DANFEGravador : public IDAZuNFeDANFe {
public:
    void ImprimirDANFE(TNFe *NFe) override { impressos.append(NFe); }
    // Holds the pointers as received, without owning them. A null entry marks a call made for the
    // whole list.
    QList<TNFe *> impressos;
};

TEST_F(Conjunto, ImpressaoPeloDANFELigado)
{
    DANFEGravador danfe;
    danfe.SetTipoDANFE(dfe::TdznTipoImpressao::tiNFCe);
    // The printer must be linked before Add, because a new note takes its tpImp from it.
    c.SetDANFE(&danfe);
    NotaFiscal &n = notas->Add();
    EXPECT_EQ(n.NFe().Ide.tpImp, dfe::TdznTipoImpressao::tiNFCe);
    EXPECT_EQ(n.NFe().Ide.modelo, 65);
    EXPECT_EQ(n.NFe().Ide.verProc, "DAZuNFe");
    EXPECT_TRUE(n.Imprimir());
    notas->Imprimir();
    ASSERT_EQ(danfe.impressos.size(), 2);
    EXPECT_EQ(danfe.impressos[0], &n.NFe());
    // Printing the list makes one call with a null note instead of one call for each note.
    EXPECT_EQ(danfe.impressos[1], nullptr);
    // The printer is a local that dies with this test body, while c lives on in the fixture, so
    // the link is cut first.
    c.SetDANFE(nullptr);
}

// A printer whose PDF is a real file in a folder of the test.
class DANFEArquivo : public IDAZuNFeDANFe {
public:
    explicit DANFEArquivo(QString pasta) : m_pasta(std::move(pasta)) {}
    void ImprimirDANFEPDF(TNFe *) override
    {
        // Counts calls, whether or not the file could be written.
        ++pdfs;
        QFile f(m_pasta + QStringLiteral("/danfe.pdf"));
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n");
        m_arquivo = f.fileName();
    }
    // Empty until the first PDF has been printed.
    QString ArquivoPDF() const override { return m_arquivo; }
    int pdfs = 0;

private:
    QString m_pasta, m_arquivo;
};

// A component with a mail component linked: records what it is given.
class NFeComCorreio : public TDAZuNFe {
public:
    // Claiming a linked mail component lets the note's EnviarEmail get past its check and reach
    // the override below.
    bool MailAssociado() const override { return true; }
    // Keeps the recipient, attachments, XML bytes and XML name for the test to compare. Nothing is
    // sent.
    void EnviarEmail(const QString &sPara, const QString &, const QStringList &, const QStringList &,
                     const QStringList &a, const QByteArray &streamNFe, const QString &n, const QStringList &,
                     const QStringList &) override
    {
        para = sPara;
        anexos = a;
        xml = streamNFe;
        nomeArq = n;
    }
    QString para, nomeArq;
    QStringList anexos;
    QByteArray xml;
};

TEST_F(Conjunto, EmailSemComponenteDeCorreioNaoImprimeOPDF)
{
    QTemporaryDir saida;
    ASSERT_TRUE(saida.isValid());
    const QString pdf = saida.path() + QStringLiteral("/danfe.pdf");
    {
        DANFEArquivo danfe(saida.path());
        c.SetDANFE(&danfe);
        NotaFiscal &n = nfce();
        n.GerarXML();
        try {
            n.EnviarEmail(QStringLiteral("cliente@example.com"), QStringLiteral("NFC-e"), {}, true);
            // Not FAIL, which would return at once and skip the unlinking of the local printer
            // below.
            ADD_FAILURE() << "sem componente de correio o envio deveria falhar";
        } catch (const dfe::EDAZuDFeException &e) {
            EXPECT_EQ(e.message(), "Componente DAZuMail não associado");
        }
        // The missing mail component must be noticed before printing, so no PDF is left behind for
        // a message that cannot go out.
        EXPECT_EQ(danfe.pdfs, 0);
        EXPECT_FALSE(QFile::exists(pdf));
        c.SetDANFE(nullptr);
    }

    // With one, the PDF is printed and goes with the XML.
    NFeComCorreio correio;
    // This component does not pass through SetUp, so the model has to be set here. The note goes
    // into its own list, and no certificate is needed because the note is only generated.
    correio.Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFCe);
    DANFEArquivo danfe(saida.path());
    correio.SetDANFE(&danfe);
    NotaFiscal &n = correio.NotasFiscais().Add();
    nfe_test::preencherBase(n.NFe(), 65);
    nfe_test::adicionarItem(n.NFe());
    n.GerarXML();
    n.EnviarEmail(QStringLiteral("cliente@example.com"), QStringLiteral("NFC-e"), {}, true);
    EXPECT_EQ(danfe.pdfs, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(correio.para, QStringLiteral("cliente@example.com"));
    // Only the PDF is listed as an attachment; the XML travels separately as bytes with its own
    // file name.
    EXPECT_EQ(correio.anexos, QStringList{pdf});
    EXPECT_EQ(correio.nomeArq, n.NumID() + QStringLiteral("-nfe.xml"));
    EXPECT_EQ(correio.xml, n.XMLOriginal().toUtf8());
    correio.SetDANFE(nullptr);
}

} // namespace
