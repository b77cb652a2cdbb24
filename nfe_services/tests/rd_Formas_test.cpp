// Documents as other issuers write them: the same document in other well-formed spellings (quotes,
// line breaks, namespace prefixes, attribute order) reads into the same model and is written back
// byte for byte; offsets, the recipient's tag and the key survive; refused inputs say why.
//
// The base document is our writer's own text, so the written-back text is compared with it as is:
// the writer's formatting rules (decimals, "SEM GTIN", the homologation description) are already
// applied to it and make no difference here.
#include "rd_Corpus.h"

#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/dznNFeR.h"
#include "platform/Excecao.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nfe;

namespace {

class Formas : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
};

QString escrever(TNFe &n)
{
    TNFeW w(n);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// A processed NF-e in contingency, issued in a state four hours behind (AM), with a CPF recipient.
QString base()
{
    TNFe n;
    rd_test::nfeCompleta(n);
    n.Ide.cUF = 13;
    n.Ide.dEmi = QDateTime(QDate(2026, 12, 10), QTime(7, 28, 14), Qt::OffsetFromUTC, -4 * 3600);
    n.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0), Qt::OffsetFromUTC, -4 * 3600);
    n.Ide.tpEmis = dfe::TdznTipoEmissao::teSVCRS;
    n.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(7, 0, 0), Qt::OffsetFromUTC, -4 * 3600);
    n.Ide.xJust = QStringLiteral("SEFAZ DE ORIGEM FORA DO AR");
    escrever(n); // computes the key
    n.procNFe.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    n.procNFe.verAplic = QStringLiteral("SVRS202612");
    n.procNFe.chNFe = n.infNFe.ID.mid(3);
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 10), QTime(7, 28, 20), Qt::OffsetFromUTC, -4 * 3600);
    n.procNFe.nProt = QStringLiteral("113260000000001");
    n.procNFe.digVal = QStringLiteral("ZGlnZXN0");
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    return escrever(n);
}

void ler(TNFe &n, const QString &xml)
{
    TNFeR r(n);
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    r.VerificarGruposObrigatorios();
}

// The same document with single quotes around every attribute value.
QString comApostrofos(QString xml)
{
    static const QRegularExpression att(QStringLiteral("(\\s[\\w:]+)=\"([^\"]*)\""));
    return xml.replace(att, QStringLiteral("\\1='\\2'"));
}

// Attributes on lines of their own, in reverse order, and a line break between elements.
QString emLinhas(QString xml)
{
    static const QRegularExpression abre(QStringLiteral("<([\\w:]+)((?:\\s+[\\w:]+=\"[^\"]*\")+)\\s*(/?)>"));
    static const QRegularExpression att(QStringLiteral("[\\w:]+=\"[^\"]*\""));
    QString saida;
    qsizetype ultimo = 0;
    auto it = abre.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        QStringList atributos;
        auto a = att.globalMatch(m.captured(2));
        while (a.hasNext())
            atributos.prepend(a.next().captured(0));
        saida += xml.mid(ultimo, m.capturedStart() - ultimo) + QLatin1Char('<') + m.captured(1) + QStringLiteral("\n   ") +
                 atributos.join(QStringLiteral("\n   ")) + QStringLiteral("\n") + m.captured(3) + QLatin1Char('>');
        ultimo = m.capturedEnd();
    }
    saida += xml.mid(ultimo);
    return saida.replace(QStringLiteral("><"), QStringLiteral(">\n  <"));
}

// Every element of the NF-e namespace under the prefix "nfe".
QString comPrefixo(QString xml)
{
    xml.replace(QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
                QStringLiteral("xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\""));
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z])"));
    return xml.replace(tag, QStringLiteral("<\\1nfe:\\2"));
}

TEST_F(Formas, OutrasGrafiasLeemOMesmoEVoltamIguais)
{
    const QString original = base();
    ASSERT_TRUE(original.startsWith("<nfeProc"));
    TNFe esperado;
    ler(esperado, original);

    const std::pair<const char *, QString> casos[] = {
        {"apóstrofos", comApostrofos(original)},
        {"atributos em linhas e em outra ordem", emLinhas(original)},
        {"prefixo de namespace", comPrefixo(original)},
        {"tudo junto", comApostrofos(emLinhas(comPrefixo(original)))},
    };
    for (const auto &[nome, texto] : casos) {
        SCOPED_TRACE(nome);
        ASSERT_NE(texto, original);
        TNFe n;
        ler(n, texto);
        EXPECT_EQ(n.infNFe.ID, esperado.infNFe.ID);
        ASSERT_EQ(n.Det.Count(), esperado.Det.Count());
        for (int i = 0; i < n.Det.Count(); ++i)
            EXPECT_EQ(n.Det[i].Prod.nItem, i + 1);
        EXPECT_EQ(n.Emit.xNome, esperado.Emit.xNome);
        EXPECT_EQ(n.procNFe.nProt, "113260000000001");
        EXPECT_TRUE(escrever(n) == original) << "escrito de volta difere";
    }
}

// A document written with other decimals, no "SEM GTIN" and another recipient name in
// homologation reads back and is written in the writer's form: these are the only differences.
TEST_F(Formas, DiferencasPermitidasSaoSoAsRegrasDoEscritor)
{
    const QString original = base();
    // (writer's form, the form another issuer may use)
    const std::pair<QString, QString> permitidas[] = {
        {"<vProd>10.00</vProd>", "<vProd>10</vProd>"},                         // decimals of a value
        {"<qCom>1.0000</qCom>", "<qCom>1.0</qCom>"},                           // decimals of a quantity
        {"<vUnCom>10.0000000000</vUnCom>", "<vUnCom>10.00</vUnCom>"},          // decimals of a unit value
        {"<cEAN>SEM GTIN</cEAN>", "<cEAN></cEAN>"},                            // no GTIN
        {"<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>",
         "<xNome>CLIENTE DE TESTE</xNome>"},                                   // homologation recipient
    };
    QString outro = original;
    for (const auto &[escritor, mundo] : permitidas) {
        ASSERT_TRUE(outro.contains(escritor)) << escritor.toStdString();
        outro.replace(escritor, mundo);
    }
    ASSERT_NE(outro, original);
    TNFe n;
    ler(n, outro);
    EXPECT_TRUE(escrever(n) == original) << "escrito de volta difere além das regras do escritor";
}

// Several documents in one text: each keeps its own bytes, prefixes included; a broken one after
// good ones leaves those loaded and says what broke.
TEST_F(Formas, VariosDocumentosNumTexto)
{
    const QString original = base();
    const QString prefixado = comPrefixo(original);
    TDAZuNFe componente;
    TNotasFiscais notas(componente);
    ASSERT_TRUE(notas.LoadFromString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + original + "\r\n" +
                                     "<?xml version=\"1.0\"?>\n" + prefixado));
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_TRUE(notas[0].XMLOriginal().endsWith(original));
    EXPECT_TRUE(notas[1].XMLOriginal().endsWith(prefixado));
    EXPECT_EQ(notas[1].NFe().procNFe.nProt, "113260000000001");

    TNotasFiscais outras(componente);
    try {
        outras.LoadFromString(original + "\n" + original.left(original.indexOf("<det ") + 30));
        ADD_FAILURE() << "sem erro";
    } catch (const EDAZuNFeException &e) {
        EXPECT_TRUE(e.message().startsWith("XML mal formado (linha 1, coluna ")) << e.message().toStdString();
    }
    ASSERT_EQ(outras.Count(), 1);
    EXPECT_EQ(outras[0].NFe().procNFe.cStat, 100);
}

TEST_F(Formas, MomentosGuardamOProprioFuso)
{
    const QString original = base();
    ASSERT_TRUE(original.contains("<dhEmi>2026-12-10T07:28:14-04:00</dhEmi>"));
    // The same document with a clock of another offset in each date-time field.
    QString outro = original;
    outro.replace("2026-12-10T07:28:14-04:00", "2026-12-10T07:28:14-05:00")
        .replace("2026-12-10T09:00:00-04:00", "2026-12-10T09:00:00+00:00")
        .replace("2026-12-10T07:00:00-04:00", "2026-12-10T07:00:00-02:00")
        .replace("2026-12-10T07:28:20-04:00", "2026-12-10T07:28:20-03:00");
    for (const QString &texto : {original, outro}) {
        TNFe n;
        ler(n, texto);
        EXPECT_EQ(n.Ide.dEmi.time(), QTime(7, 28, 14));
        EXPECT_TRUE(escrever(n) == texto) << "escrito de volta difere";
    }
    TNFe n;
    ler(n, original);
    EXPECT_EQ(n.Ide.dEmi.toUTC(), QDateTime(QDate(2026, 12, 10), QTime(11, 28, 14), Qt::UTC));
    EXPECT_EQ(n.Ide.dSaiEnt.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(n.Ide.dhCont.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(n.procNFe.dhRecbto.offsetFromUtc(), -4 * 3600);

    // A clock time without an offset takes the issuer state's.
    TNFe m;
    rd_test::nfeCompleta(m);
    m.Ide.dEmi = QDateTime(QDate(2026, 12, 10), QTime(10, 30, 0));
    EXPECT_TRUE(escrever(m).contains("<dhEmi>2026-12-10T10:30:00-03:00</dhEmi>"));
}

TEST_F(Formas, DestinatarioVoltaNaTagEmQueVeio)
{
    const QString original = base();
    ASSERT_TRUE(original.contains("<dest><CPF>12345678909</CPF>"));
    struct Caso {
        QString de, para;
        const char *tag;
    };
    const Caso casos[] = {
        {"<dest><CPF>12345678909</CPF>", "<dest><CPF>12345678909</CPF>", "CPF"},
        {"<dest><CPF>12345678909</CPF>", "<dest><CPF>123456789012</CPF>", "CPF"},
        {"<dest><CPF>12345678909</CPF>", "<dest><CNPJ>00012345678909</CNPJ>", "CNPJ"},
        {"<dest><CPF>12345678909</CPF>", "<dest><idEstrangeiro/>", "idEstrangeiro"},
        {"<dest><CPF>12345678909</CPF>", "<dest><idEstrangeiro>P1234567</idEstrangeiro>", "idEstrangeiro"},
        // A CPF holder with an address abroad keeps the CPF.
        {"<cPais>1058</cPais><xPais>BRASIL</xPais><fone>1133334444</fone></enderDest>",
         "<cPais>1600</cPais><xPais>CHINA</xPais><fone>1133334444</fone></enderDest>", "CPF"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.para.toStdString());
        QString texto = original;
        texto.replace(c.de, c.para);
        TNFe n;
        ler(n, texto);
        EXPECT_EQ(n.Dest.TagCNPJCPF, c.tag);
        const QString escrito = escrever(n);
        EXPECT_TRUE(escrito.contains(c.para)) << escrito.mid(escrito.indexOf("<dest>"), 80).toStdString();
    }
}

TEST_F(Formas, ChaveEDigitoDoDocumentoCarregado)
{
    const QString original = base();
    TNFe n;
    ler(n, original);
    const QString chave = n.infNFe.ID.mid(3);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(n.Ide.cDV, chave.right(1).toInt());
    EXPECT_EQ(n.procNFe.chNFe, chave);
    EXPECT_EQ(chave.left(2), "13");
    escrever(n);
    EXPECT_EQ(n.infNFe.ID.mid(3), chave);
}

// What the loaders refuse, and the message that says why.
TEST_F(Formas, EntradasRecusadasDizemOMotivo)
{
    const QString original = base();
    const qsizetype prot = original.indexOf("<protNFe");
    const qsizetype item = original.indexOf("<det ");
    ASSERT_GT(prot, 0);
    QString semCStat = original;
    semCStat.remove(QRegularExpression("<cStat>100</cStat>(?=<xMotivo>Autorizado)"));
    QString semProtocolo = original.left(prot) + "</nfeProc>";
    QString semEmit = original;
    semEmit.remove(QRegularExpression("<emit>.*</emit>"));

    struct Caso {
        const char *nome;
        QString texto;
        QString mensagem; // the start of the message
    };
    const Caso casos[] = {
        {"DOCTYPE com entidade",
         "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY xxe \"EMITENTE FALSO\">]>" +
             QString(original).replace("<xNome>EMPRESA", "<xNome>&xxe;EMPRESA"),
         "XML com declaração DOCTYPE não é aceito"},
        {"cortado dentro do protNFe", original.left(prot + 40), "XML mal formado (linha 1, coluna "},
        {"cortado dentro do infNFe", original.left(item + 30), "XML mal formado (linha 1, coluna "},
        {"protNFe sem cStat", semCStat,
         "XML da NF-e inválido: protocolo de autorização incompleto, falta <cStat> em <infProt>"},
        {"nfeProc sem protNFe", semProtocolo, "XML da NF-e inválido: grupo obrigatório <protNFe> ausente em <nfeProc>"},
        {"sem emit", semEmit, "XML da NF-e inválido: grupo obrigatório <emit> ausente em <infNFe>"},
        {"raiz retEnviNFe",
         "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
         "<cStat>103</cStat></retEnviNFe>",
         "XML da NF-e inválido: elemento raiz <retEnviNFe> encontrado, esperado <NFe> ou <nfeProc>"},
        {"raiz distDFeInt",
         "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb></distDFeInt>",
         "XML da NF-e inválido: elemento raiz <distDFeInt> encontrado, esperado <NFe> ou <nfeProc>"},
        {"NFe de outro namespace", QString(original).replace("http://www.portalfiscal.inf.br/nfe", "urn:outro"),
         "XML da NF-e inválido: elemento raiz <nfeProc> do namespace urn:outro"},
        {"não é XML", "isto não é XML", "XML mal formado (linha 1, coluna 1)"},
    };
    TDAZuNFe componente;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNotasFiscais notas(componente);
        try {
            notas.LoadFromString(c.texto);
            ADD_FAILURE() << "carregado sem erro";
        } catch (const EDAZuNFeException &e) {
            EXPECT_TRUE(e.message().startsWith(c.mensagem)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("EMITENTE FALSO"));
        }
        EXPECT_EQ(notas.Count(), 0);
    }
}

} // namespace
