/*
 * Builds the processed text of a fiscal document: the document element followed by its protocol,
 * inside one wrapper element. GerarXML drives the work: it reads the saved document, takes the key
 * from its Id attribute and gets the protocol from one of three sources, namely the object's own
 * fields, a saved receipt reply or a saved query reply. The key must be known before the protocol
 * is built, because two of the builders read chDFe. Both texts are kept in XML_DFe and XML_prot,
 * and a later call joins them again without reading the files.
 */
#include "nfe_services/DAZuDFeComumProc.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/EDAZuDFeException.h"
#include "dfe_base/dznConversao.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/Validador.h"

#include <QFile>
#include <QFileInfo>

namespace nfe {

namespace {

// An empty path, a missing file and a file that cannot be opened raise the same error, so callers
// never have to tell an unreadable file from an empty text.
QString lerArquivo(const QString &caminho)
{
    if (caminho.isEmpty() || !QFileInfo::exists(caminho))
        throw dfe::EDAZuDFeException(QStringLiteral("Arquivo não encontrado"));
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw dfe::EDAZuDFeException(QStringLiteral("Arquivo não encontrado"));
    return QString::fromUtf8(f.readAll());
}

// Text between the first <tag ...> (or <tag>) and its closing tag; empty when absent.
QString dentroDe(const QString &texto, const QString &tag)
{
    int ini = -1;
    int from = 0;
    // A match counts when the name ends right there, at '>' or white space. Looking for "ch"
    // therefore passes over "<chNFe>", and the search goes on after the rejected name.
    while ((from = texto.indexOf(QLatin1Char('<') + tag, from)) >= 0) {
        const int depois = from + 1 + tag.size();
        if (depois < texto.size() && (texto[depois] == QLatin1Char('>') || texto[depois].isSpace())) {
            ini = texto.indexOf(QLatin1Char('>'), depois);
            break;
        }
        from = depois;
    }
    if (ini < 0)
        return {};
    const int fim = texto.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), ini);
    // For "<cStat>100</cStat>" ini is 6, the '>' of the opening tag, and fim is 10, so mid(7, 3)
    // gives "100". A missing closing tag counts as an absent element.
    return fim < 0 ? QString() : texto.mid(ini + 1, fim - ini - 1);
}

// The value goes in as it is: a caller with plain text must escape it first, while text cut from
// XML is already escaped.
QString el(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor + QStringLiteral("</") + tag + QLatin1Char('>');
}

} // namespace

// AtagDFe is more than an element name: it also forms the protocol tag, the key tag and the Id
// prefix. With "NFe" these are "protNFe", "chNFe" and Id="NFe.
TProcDFe::TProcDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupo, const QString &AtagDFe)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupo(AtagGrupo), FtagDFe(AtagDFe)
{
}

// Copies field by field so that the target keeps its own version, namespace and tags. A public
// field added to the class has to be added here as well.
void TProcDFe::Assign(const TProcDFe &Source)
{
    PathDFe = Source.PathDFe;
    PathRetConsReciDFe = Source.PathRetConsReciDFe;
    PathRetConsSitDFe = Source.PathRetConsSitDFe;
    Id = Source.Id;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chDFe = Source.chDFe;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_DFe = Source.XML_DFe;
    XML_prot = Source.XML_prot;
}

QString TProcDFe::protocoloDosCampos() const
{
    // The state code sets the time zone written in dhRecbto. A verAplic that starts with "SV"
    // names no state in its first two letters, so the code comes from the first two digits of the
    // key; otherwise "SP..." is looked up as "SP".
    int cUF = 0;
    if (verAplic.startsWith(QLatin1String("SV"), Qt::CaseInsensitive))
        cUF = platform::soNumeros(chDFe).left(2).toInt();
    else
        cUF = dfe::UFtoCUF(verAplic.left(2).toUpper());
    const QString dh = DateTimeWithTimeZone(dhRecbto, cUF);
    return QStringLiteral("<prot") + FtagDFe + QStringLiteral(" versao=\"") + FVersao + QStringLiteral("\"><infProt Id=\"ID") +
           EscaparTextoXML(nProt) + QStringLiteral("\">") + el(QStringLiteral("tpAmb"), dfe::TipoAmbienteToStr(tpAmb)) +
           el(QStringLiteral("verAplic"), EscaparTextoXML(verAplic)) + el(QStringLiteral("ch") + FtagDFe, EscaparTextoXML(chDFe)) +
           el(QStringLiteral("dhRecbto"), dh) + el(QStringLiteral("nProt"), EscaparTextoXML(nProt)) +
           el(QStringLiteral("digVal"), EscaparTextoXML(digVal)) + el(QStringLiteral("cStat"), QString::number(cStat)) +
           el(QStringLiteral("xMotivo"), EscaparTextoXML(xMotivo)) + el(QStringLiteral("cMsg"), QString::number(cMsg)) +
           el(QStringLiteral("xMsg"), EscaparTextoXML(xMsg)) + QStringLiteral("</infProt></prot") + FtagDFe +
           QLatin1Char('>');
}

// Returns the protocol element of the reply whose key equals chDFe, with its own markup kept, and
// stores its number in nProt. No match gives an empty text, which makes GerarXML return empty too.
QString TProcDFe::protocoloDoRecibo(const QString &arquivo)
{
    try {
        dfe::TDAZuXmlDocument doc;
        doc.LoadFromXml(arquivo);
        dfe::TDAZuXmlNode *r = doc.Root();
        if (!r)
            return {};
        for (dfe::TDAZuXmlNode *prot : r->Childrens().FindAllAnyNs(QStringLiteral("prot") + FtagDFe)) {
            dfe::TDAZuXmlNode *inf = leitura::Filho(prot, QStringLiteral("infProt"));
            // Only the protocol of this document's key may go into its processed file.
            if (leitura::Texto(inf, QStringLiteral("ch") + FtagDFe) != chDFe)
                continue;
            nProt = leitura::Texto(inf, QStringLiteral("nProt"));
            if (nProt.trimmed().isEmpty())
                return {}; // "Nenhum valor informado": no protocol for this key
            return QString::fromUtf8(prot->OuterXml());
        }
    } catch (const std::exception &) {
        // An unreadable reply leaves the protocol empty.
    }
    return {};
}

QString TProcDFe::protocoloDaConsulta(const QString &arquivo)
{
    // The first cStat in the reply decides which block supplies the number and date of the
    // protocol: 101, 151 and 155 select infCanc, other values infProt.
    const int cStatArq = dentroDe(arquivo, QStringLiteral("cStat")).trimmed().toInt();
    const bool cancelado = cStatArq == 101 || cStatArq == 151 || cStatArq == 155;
    const QString parte = dentroDe(arquivo, cancelado ? QStringLiteral("infCanc") : QStringLiteral("infProt"));
    const QString numero = dentroDe(parte, QStringLiteral("nProt"));
    const QString chave = QStringLiteral("ch") + FtagDFe;
    // The remaining values are the first match in the whole reply. They are copied without
    // escaping because they are still XML text, and escaping again would turn "&amp;" into
    // "&amp;amp;".
    return QStringLiteral("<prot") + FtagDFe + QStringLiteral(" versao=\"") + FVersao + QStringLiteral("\"><infProt Id=\"ID") +
           numero + QStringLiteral("\">") + el(QStringLiteral("tpAmb"), dentroDe(arquivo, QStringLiteral("tpAmb"))) +
           el(QStringLiteral("verAplic"), dentroDe(arquivo, QStringLiteral("verAplic"))) +
           el(chave, dentroDe(arquivo, chave)) + el(QStringLiteral("dhRecbto"), dentroDe(parte, QStringLiteral("dhRecbto"))) +
           el(QStringLiteral("nProt"), numero) + el(QStringLiteral("digVal"), dentroDe(arquivo, QStringLiteral("digVal"))) +
           el(QStringLiteral("cStat"), dentroDe(arquivo, QStringLiteral("cStat"))) +
           el(QStringLiteral("xMotivo"), dentroDe(arquivo, QStringLiteral("xMotivo"))) +
           el(QStringLiteral("cMsg"), dentroDe(arquivo, QStringLiteral("cMsg"))) +
           el(QStringLiteral("xMsg"), dentroDe(arquivo, QStringLiteral("xMsg"))) + QStringLiteral("</infProt></prot") +
           FtagDFe + QLatin1Char('>');
}

QString TProcDFe::GerarXML()
{
    // Files are read while both texts are empty. A caller that fills both beforehand gets them
    // wrapped without any path being used.
    if (XML_DFe.isEmpty() && XML_prot.isEmpty()) {
        nProt = platform::soNumeros(nProt);
        const QString documento = lerArquivo(PathDFe);
        // For a document with Id="NFe35..." the mark ends just before the 3, so the key runs from
        // there to the closing quote. This replaces any chDFe set by the caller.
        const QString marca = QStringLiteral("Id=\"") + FtagDFe;
        const int p = documento.indexOf(marca);
        QString chave;
        if (p >= 0) {
            const int ini = p + marca.size();
            const int fim = documento.indexOf(QLatin1Char('"'), ini);
            if (fim > ini)
                chave = documento.mid(ini, fim - ini);
        }
        chDFe = chave;
        if (chDFe.trimmed().isEmpty())
            throw dfe::EDAZuDFeException(QStringLiteral("Numero da chave da DFe:") +
                                         QStringLiteral("Nenhum valor informado"));

        QString protocolo;
        const bool temRecibo = !PathRetConsReciDFe.isEmpty();
        const bool temConsulta = !PathRetConsSitDFe.isEmpty();
        // Each source is used on its own: no path means the fields, one path means that file. With
        // both paths set no source is chosen and the protocol stays empty.
        if (!temRecibo && !temConsulta) {
            protocolo = protocoloDosCampos();
        } else if (temRecibo && !temConsulta) {
            const QString arquivo = lerArquivo(PathRetConsReciDFe);
            XML_prot = arquivo;
            protocolo = protocoloDoRecibo(arquivo);
        } else if (temConsulta && !temRecibo) {
            protocolo = protocoloDaConsulta(lerArquivo(PathRetConsSitDFe));
        }
        XML_DFe = documento;
        XML_prot = protocolo;
    }

    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return {};

    // The element is cut out as text, not parsed and written again, so its content stays exactly
    // as saved, which a signature over it depends on. Anything before the opening tag, such as an
    // XML declaration, is dropped. The tag must have xmlns as its first attribute, or the result
    // is empty.
    const QString abre = QLatin1Char('<') + FtagDFe + QStringLiteral(" xmlns");
    const QString fecha = QStringLiteral("</") + FtagDFe + QLatin1Char('>');
    const int ini = XML_DFe.indexOf(abre);
    const int fim = XML_DFe.indexOf(fecha, ini < 0 ? 0 : ini);
    if (ini < 0 || fim < 0)
        return {};
    const QString corpo = XML_DFe.mid(ini + abre.size(), fim - ini - abre.size());
    return QLatin1Char('<') + FtagGrupo + QLatin1Char(' ') + FNameSpace + QStringLiteral(" versao=\"") + FVersao +
           QStringLiteral("\">") + abre + corpo + fecha + XML_prot + QStringLiteral("</") + FtagGrupo + QLatin1Char('>');
}

} // namespace nfe
