/*
 * Builds the XML request that voids a range of invoice numbers, and reads such requests and their
 * replies back. GerarXML derives the identifier from the request fields, writes the elements and
 * adds the signature when one is set up. The file name comes from that identifier, so a request
 * must be generated or loaded before its name is asked for. Loading parses the request first and
 * then hands the same text to the reply reader, since a processed document holds both.
 */
#include "nfe_services/dznInutNFe.h"

#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/EDAZuDFeException.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/Validador.h"

#include <QFile>

namespace nfe {

using namespace leitura;

namespace {

// Pads on the left but never cuts: zeros(7, 3) gives "007", while zeros(1234, 3) stays "1234".
QString zeros(qint64 n, int largura)
{
    return QStringLiteral("%1").arg(n, largura, 10, QLatin1Char('0'));
}

// Inserts the value as it stands, so free text such as xJust must be escaped by the caller.
QString el(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor + QStringLiteral("</") + tag + QLatin1Char('>');
}

} // namespace

// ---------------------------------------------------------------- reply

void TRetInutNFe::Assign(const TRetInutNFe &o)
{
    *this = o;
}

// XmlRetorno has to be filled before the call.
bool TRetInutNFe::LerXml()
{
    try {
        dfe::TDAZuXmlDocument doc;
        dfe::TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {QStringLiteral("retInutNFe"), QStringLiteral("procInutNFe"), QStringLiteral("ProcInutNFe")});
        if (!r)
            return false;
        dfe::TDAZuXmlNode *ret = Filho(r, QStringLiteral("retInutNFe"));
        versao = Atributo(r, QStringLiteral("versao"));
        // In a wrapped reply the data sits under the inner retInutNFe; in a bare one the root is
        // that element and has no such child, so the root itself is searched. A reply without
        // infInut still returns true and leaves the fields below unchanged.
        dfe::TDAZuXmlNode *inf = Filho(ret ? ret : r, QStringLiteral("infInut"));
        if (inf) {
            Id = Atributo(inf, QStringLiteral("Id"));
            tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
            verAplic = Texto(inf, QStringLiteral("verAplic"));
            cStat = Inteiro(inf, QStringLiteral("cStat"));
            xMotivo = Texto(inf, QStringLiteral("xMotivo"));
            cUF = Inteiro(inf, QStringLiteral("cUF"));
            ano = Inteiro(inf, QStringLiteral("ano"));
            CNPJ = CNPJCPF(inf);
            Modelo = Inteiro(inf, QStringLiteral("mod"));
            Serie = Inteiro(inf, QStringLiteral("serie"));
            nNFIni = Inteiro(inf, QStringLiteral("nNFIni"));
            nNFFin = Inteiro(inf, QStringLiteral("nNFFin"));
            dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
            nProt = Texto(inf, QStringLiteral("nProt"));
            xJust = Texto(inf, QStringLiteral("xJust"));
        }
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

// ---------------------------------------------------------------- request

QString TinutNFe::GerarXML()
{
    const QString d = platform::soNumeros(CNPJ);
    // Under state code 51 an 11-digit document is a CPF; three leading zeros bring it to the 14
    // digits of a CNPJ, so the identifier keeps its length.
    const QString prefixo = (cUF == 51 && d.size() == 11) ? QStringLiteral("000") : QString();
    // The year uses its last two digits: 2024 % 100 is 24, padded to "0024", then cut to "24".
    // With each part within its width, "ID" is followed by 41 digits.
    IDInutilizacao = QStringLiteral("ID") + zeros(cUF, 2) + zeros(ano % 100, 4).right(2) + prefixo + d +
                     zeros(modelo, 2) + zeros(serie, 3) + zeros(nNFIni, 9) + zeros(nNFFin, 9);
    // Changes the member itself, 2024 becoming 24. A second call leaves 24 alone and produces the
    // same identifier.
    if (ano > 2000)
        ano -= 2000;

    // Must use the same condition as the prefix above; the element carries the digits without the
    // added zeros.
    const QString tagDoc = (cUF == 51 && d.size() == 11) ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    QString s = QStringLiteral("<inutNFe ") + NFeNameSpaceAtributo + QStringLiteral(" versao=\"") +
                EscaparTextoXML(Versao) + QStringLiteral("\"><infInut Id=\"") + EscaparTextoXML(IDInutilizacao) +
                QStringLiteral("\">") + el(QStringLiteral("tpAmb"), dfe::TpAmbToStr(tpAmb)) +
                el(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR")) + el(QStringLiteral("cUF"), QString::number(cUF)) +
                el(QStringLiteral("ano"), QString::number(ano)) + el(tagDoc, d) +
                el(QStringLiteral("mod"), QString::number(modelo)) + el(QStringLiteral("serie"), QString::number(serie)) +
                el(QStringLiteral("nNFIni"), QString::number(nNFIni)) +
                el(QStringLiteral("nNFFin"), QString::number(nNFFin)) +
                el(QStringLiteral("xJust"), EscaparTextoXML(xJust)) + QStringLiteral("</infInut>");
    // An empty URI means the request goes out unsigned. The signature text must be generated
    // before it is read, and it goes after infInut, inside inutNFe.
    if (!signature.URI.isEmpty()) {
        signature.GerarXML();
        s += signature.Gerador.ArquivoFormatoXML;
    }
    s += QStringLiteral("</inutNFe>");
    return s;
}

// Keeping only digits drops the "ID" prefix from the name.
QString TinutNFe::ObterNomeArquivo() const
{
    return platform::soNumeros(IDInutilizacao) + QStringLiteral("-ped-inu.xml");
}

bool TinutNFe::LerXML(const QString &CaminhoArquivo)
{
    // Opening happens outside the parser's try block, so a missing file raises while bad XML only
    // returns false.
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw dfe::EDAZuDFeException(QStringLiteral("Arquivo não encontrado: ") + CaminhoArquivo);
    return LerXMLFromString(QString::fromUtf8(f.readAll()));
}

bool TinutNFe::LerXMLFromString(const QString &AXML)
{
    try {
        dfe::TDAZuXmlDocument doc;
        doc.LoadFromXml(AXML);
        dfe::TDAZuXmlNode *r = doc.Root();
        if (!r)
            return false;
        dfe::TDAZuXmlNode *pedido = r;
        // The lower-case comparison accepts both procInutNFe and ProcInutNFe as the wrapper.
        if (r->LocalName().toLower() == QLatin1String("procinutnfe")) {
            Versao = Atributo(r, QStringLiteral("versao"));
            pedido = Filho(r, QStringLiteral("inutNFe"));
        }
        // Stored before the request is checked, so the text is kept even when the wrapper holds no
        // inutNFe and the result is false.
        XML = AXML;
        if (!pedido)
            return false;
        if (dfe::TDAZuXmlNode *inf = Filho(pedido, QStringLiteral("infInut"))) {
            IDInutilizacao = Atributo(inf, QStringLiteral("Id"));
            tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
            cUF = Inteiro(inf, QStringLiteral("cUF"));
            ano = Inteiro(inf, QStringLiteral("ano"));
            CNPJ = CNPJCPF(inf);
            modelo = Inteiro(inf, QStringLiteral("mod"));
            serie = Inteiro(inf, QStringLiteral("serie"));
            nNFIni = Inteiro(inf, QStringLiteral("nNFIni"));
            nNFFin = Inteiro(inf, QStringLiteral("nNFFin"));
            xJust = Texto(inf, QStringLiteral("xJust"));
        }
        dfe::LerSignature(pedido->Childrens().Find(QStringLiteral("Signature")), signature);

        // Reads the reply into a separate object, so RetInutNFe keeps its former content if that
        // reading fails.
        TRetInutNFe ret;
        ret.XmlRetorno = AXML;
        if (ret.LerXml()) {
            // Fills the identifier and environment from the reply only when the request part gave
            // no identifier.
            if (IDInutilizacao.isEmpty()) {
                IDInutilizacao = ret.Id;
                tpAmb = ret.tpAmb;
            }
            RetInutNFe.Assign(ret);
            // A reply without a justification takes the one read from the request.
            if (RetInutNFe.xJust.isEmpty())
                RetInutNFe.xJust = xJust;
        }
        return true;
    } catch (const std::exception &) {
        // Fields assigned before the exception keep their new values; nothing is rolled back.
        return false;
    }
}

} // namespace nfe
