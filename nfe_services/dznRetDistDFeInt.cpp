/*
 * Turns a distribution reply into fields and a list of unpacked documents. LerXml checks the root,
 * reads the status fields, then walks the docZip elements: each is stripped of whitespace,
 * Base64-decoded, inflated by DescompactarDocumento and handed to lerDocumento, which parses it
 * with a reader of its own. Both readers work on a current group that rExtrai moves, so fields
 * have to be read before the next group is extracted. A failure in one document stops the walk and
 * reaches the caller as platform::EDAZuException.
 */
#include "nfe_services/dznRetDistDFeInt.h"

#include "platform/Compactacao.h"
#include "platform/Excecao.h"

#include <QRegularExpression>


namespace nfe {

using TC = dfe::TdznTipoCampo;

namespace {

// Put in front of a document or group that has no declaration of its own, so that the stored XML
// starts with one.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Free text as sent: character references and the five entities resolved.
QString textoLivre(const QString &bruto)
{
    // The text is resolved in one pass and replaced text is not scanned again, so "&amp;lt;"
    // becomes the literal "&lt;" and not "<". An ampersand that starts none of these forms is
    // copied as it stands.
    static const QRegularExpression ref(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|lt|gt|amp|quot|apos);"));
    QString out;
    qsizetype pos = 0;
    auto it = ref.globalMatch(bruto);
    while (it.hasNext()) {
        const auto m = it.next();
        out += bruto.mid(pos, m.capturedStart(0) - pos);
        const QString nome = m.captured(1);
        if (nome.startsWith(QLatin1String("#x")) || nome.startsWith(QLatin1String("#"))) {
            bool ok = false;
            // The prefix is cut off before conversion: "#xE7" gives "E7", read in base 16 as 231,
            // and "#65" gives 65, the letter A.
            const uint cp = nome.startsWith(QLatin1String("#x")) ? nome.mid(2).toUInt(&ok, 16) : nome.mid(1).toUInt(&ok);
            // Zero, numbers above the last Unicode code point and numbers too large for uint add
            // nothing to the output; the reference itself is dropped.
            if (ok && cp > 0 && cp <= 0x10FFFF) {
                const char32_t c = cp;
                out += QString::fromUcs4(&c, 1);
            }
        } else if (nome == QLatin1String("lt")) {
            out += QLatin1Char('<');
        } else if (nome == QLatin1String("gt")) {
            out += QLatin1Char('>');
        } else if (nome == QLatin1String("amp")) {
            out += QLatin1Char('&');
        } else if (nome == QLatin1String("quot")) {
            out += QLatin1Char('"');
        } else {
            out += QLatin1Char('\'');
        }
        pos = m.capturedEnd(0);
    }
    // Copies the tail after the last reference, or the whole input when there was none.
    out += bruto.mid(pos);
    return out;
}

QString texto(dfe::TLeitor &l, const QString &tag)
{
    return l.rCampo(TC::tcStr, tag).toString();
}

// For fields people type, such as names and reasons: the text is fetched as tcEsp and its entities
// are resolved here, whereas texto leaves the conversion to the reader's tcStr.
QString livre(dfe::TLeitor &l, const QString &tag)
{
    return textoLivre(l.rCampo(TC::tcEsp, tag).toString());
}

QDateTime dataHora(dfe::TLeitor &l, const QString &tag)
{
    return l.rCampo(TC::tcDatHor, tag).toDateTime();
}

core::Currency moeda(dfe::TLeitor &l, const QString &tag)
{
    return l.rCampo(TC::tcDe2, tag).toCurrency();
}

// CPF is looked up only when CNPJ is empty, so a group that has both yields the CNPJ.
QString cnpjOuCpf(dfe::TLeitor &l)
{
    const QString cnpj = texto(l, QStringLiteral("CNPJ"));
    return cnpj.isEmpty() ? texto(l, QStringLiteral("CPF")) : cnpj;
}

// The test looks at the very first characters, so leading whitespace would hide an existing
// declaration and a second one would be added.
QString comDeclaracao(const QString &grupo)
{
    return grupo.startsWith(QLatin1String("<?xml")) ? grupo : kDeclaracao + grupo;
}

} // namespace

// Raw deflate has no header to recognise, so it must stay the last choice: whatever matches none
// of the tests, empty input included, is inflated as raw deflate.
QByteArray DescompactarDocumento(const QByteArray &dados, qsizetype limite)
{
    // 1f 8b is the gzip signature; adding 16 to the 15 window bits tells zlib to expect a gzip
    // wrapper.
    if (dados.size() >= 2 && quint8(dados.at(0)) == 0x1f && quint8(dados.at(1)) == 0x8b)
        return platform::Inflar(dados, 15 + 16, limite);
    // 30 bytes is the fixed part of a ZIP local file header, so shorter data cannot hold an entry.
    if (dados.size() >= 30 && dados.startsWith("PK\x03\x04"))
        return platform::MembroZipLocal(dados, limite);
    // A zlib header has method 8 in the low four bits of its first byte, and its two bytes, taken
    // as a big-endian number, divide by 31. For 78 9C that is 30876 = 31 * 996.
    if (dados.size() >= 2 && (quint8(dados.at(0)) & 0x0f) == 8 &&
        ((quint8(dados.at(0)) << 8) | quint8(dados.at(1))) % 31 == 0)
        return platform::Inflar(dados, 15, limite);
    // Negative window bits make zlib read a bare stream with neither header nor checksum.
    return platform::Inflar(dados, -15, limite);
}

TRetDistDFeInt::TRetDistDFeInt(const QString &AtpDFe) : tpDFe(AtpDFe) {}

bool TRetDistDFeInt::LerXMLFromFile(const QString &CaminhoArquivo)
{
    Leitor.CarregarArquivo(CaminhoArquivo);
    return LerXml();
}

bool TRetDistDFeInt::LerXml()
{
    // The raw reply is kept and the old documents are dropped before the root check. On a false
    // return docZip is therefore empty, while the status fields still hold what they held before
    // the call.
    XML = Leitor.Arquivo;
    docZip.Clear();
    if (!Raiz(Leitor, {QStringLiteral("retDistDFeInt")}))
        return false;
    // Makes the root the current group for the fields below. They are read before the loop because
    // extracting a docZip moves the current group.
    Leitor.rExtrai(1, QStringLiteral("retDistDFeInt"));
    bool ok = false;
    versao = Leitor.rAtributo(QStringLiteral("versao"), QStringLiteral("retDistDFeInt"));
    tpAmb = dfe::StrToTpAmb(ok, texto(Leitor, QStringLiteral("tpAmb")));
    verAplic = texto(Leitor, QStringLiteral("verAplic"));
    cStat = Leitor.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt();
    xMotivo = livre(Leitor, QStringLiteral("xMotivo"));
    dhResp = dataHora(Leitor, QStringLiteral("dhResp"));
    ultNSU = Leitor.rCampo(TC::tcEsp, QStringLiteral("ultNSU")).toString();
    maxNSU = Leitor.rCampo(TC::tcEsp, QStringLiteral("maxNSU")).toString();

    try {
        // Occurrences count from 1, and the first empty result ends the list. A reply without
        // docZip leaves the list empty and still returns true.
        for (int i = 1;; ++i) {
            const QString grupo = Leitor.rExtrai(2, QStringLiteral("docZip"), QString(), i);
            if (grupo.isEmpty())
                break;
            // The entry is added before its content is decoded, so a document that fails stays as
            // the last item with its NSU, schema and InfZip filled in.
            TdocZipCollectionItem &item = docZip.New();
            item.NSU = Leitor.rAtributo(QStringLiteral("NSU"), QStringLiteral("docZip"));
            item.schema = dfe::StrToSchemaDFe(Leitor.rAtributo(QStringLiteral("schema"), QStringLiteral("docZip")));
            item.InfZip = Leitor.rCampo(TC::tcEsp, QStringLiteral("docZip")).toString();

            QByteArray b64 = item.InfZip.toLatin1();
            // Line breaks and blanks inside the element would count as errors under
            // AbortOnBase64DecodingErrors, so they are removed first.
            b64.replace(' ', "").replace('\r', "").replace('\n', "").replace('\t', "");
            const auto decod = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            // Empty input decodes without an error, which is why it is tested separately.
            if (!decod || b64.isEmpty())
                throw platform::EDAZuException(QStringLiteral("Conteúdo do docZip NSU %1 não é Base64").arg(item.NSU));
            const QByteArray documento = DescompactarDocumento(*decod);
            lerDocumento(item, QString::fromUtf8(documento));
        }
    } catch (const std::exception &e) {
        // Every std::exception leaves as one type. An EDAZuException passes on its own message;
        // for others the text of what() is taken as UTF-8.
        const platform::EDAZuException *p = dynamic_cast<const platform::EDAZuException *>(&e);
        throw platform::EDAZuException(p ? p->message() : QString::fromUtf8(e.what()));
    }
    return true;
}

// Tries each known root or group in turn instead of choosing by item.schema. A document that
// matches none leaves item.XML and the parsed structures at their defaults.
void TRetDistDFeInt::lerDocumento(TdocZipCollectionItem &item, const QString &documento)
{
    bool ok = false;
    dfe::TLeitor l;
    l.Arquivo = documento;
    l.AnalisarXml();
    // K becomes part of the element names, so its case matters: "NFe" gives resNFe, chNFe,
    // cSitNFe, nfeProc and procEventoNFe.
    const QString K = tpDFe;
    // A document is kept with the bytes it came in; a group inside it as the tree writes it.
    auto xmlDoGrupo = [&](const QString &grupo) {
        // A path of length 1 means the group is the root, so the text received is kept instead of
        // a rewritten copy. Trimming lets comDeclaracao find a declaration at the first character.
        return comDeclaracao(l.CaminhoGrupo().size() == 1 ? documento.trimmed() : grupo);
    };

    QString g = l.rExtrai(1, QStringLiteral("res") + K);
    if (!g.isEmpty()) {
        item.XML = xmlDoGrupo(g);
        TresDFe &r = item.resDFe;
        r.chDFe = texto(l, QStringLiteral("ch") + K);
        r.CNPJCPF = cnpjOuCpf(l);
        r.xNome = livre(l, QStringLiteral("xNome"));
        r.IE = texto(l, QStringLiteral("IE"));
        r.dhEmi = dataHora(l, QStringLiteral("dhEmi"));
        r.tpNF = dfe::StrToTpNF(ok, texto(l, QStringLiteral("tpNF")));
        r.vNF = moeda(l, QStringLiteral("vNF"));
        r.digVal = texto(l, QStringLiteral("digVal"));
        r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
        r.nProt = texto(l, QStringLiteral("nProt"));
        r.cSitDFe = dfe::StrToSituacaoDFe(ok, texto(l, QStringLiteral("cSit") + K));
    }

    g = l.rExtrai(1, QStringLiteral("resEvento"));
    if (!g.isEmpty()) {
        item.XML = xmlDoGrupo(g);
        TresEvento &r = item.resEvento;
        r.cOrgao = l.rCampo(TC::tcInt, QStringLiteral("cOrgao")).toInt();
        r.CNPJCPF = cnpjOuCpf(l);
        r.chDFe = texto(l, QStringLiteral("ch") + K);
        r.dhEvento = dataHora(l, QStringLiteral("dhEvento"));
        r.tpEvento = dfe::StrToTpEventoDFe(ok, texto(l, QStringLiteral("tpEvento")), K);
        r.nSeqEvento = qint8(l.rCampo(TC::tcInt, QStringLiteral("nSeqEvento")).toInt());
        r.xEvento = livre(l, QStringLiteral("xEvento"));
        r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
        r.nProt = texto(l, QStringLiteral("nProt"));
    }

    // The name starts with the lower-case K: "CTe" gives cteProc, then cteOSProc. GTVeProc is a
    // fixed name and is tried last.
    g = l.rExtrai(1, K.toLower() + QStringLiteral("Proc"));
    if (g.isEmpty())
        g = l.rExtrai(1, K.toLower() + QStringLiteral("OSProc"));
    if (g.isEmpty())
        g = l.rExtrai(1, QStringLiteral("GTVeProc"));
    if (!g.isEmpty()) {
        item.XML = xmlDoGrupo(g);
        // A full document fills the same resDFe as a summary, so callers find key, issuer, value
        // and protocol in one place for both.
        TresDFe &r = item.resDFe;
        // CTe needs its own case because its element is spelled infCte, while "inf" + K would give
        // infCTe.
        const QString inf = l.rExtrai(2, K == QLatin1String("CTe") ? QStringLiteral("infCte") : QStringLiteral("inf") + K);
        const QString marca = QStringLiteral("Id=\"") + K;
        const int p = inf.indexOf(marca);
        // The access key is the 44 characters after the prefix. With K "NFe" the marker Id="NFe is
        // 7 characters long, so the key starts at p + 7.
        if (p >= 0)
            r.chDFe = inf.mid(p + marca.size(), 44);
        if (!l.rExtrai(3, QStringLiteral("emit")).isEmpty()) {
            r.CNPJCPF = cnpjOuCpf(l);
            r.xNome = livre(l, QStringLiteral("xNome"));
            r.IE = texto(l, QStringLiteral("IE"));
        }
        if (!l.rExtrai(3, QStringLiteral("ide")).isEmpty()) {
            r.dhEmi = dataHora(l, QStringLiteral("dhEmi"));
            // Where dhEmi gives no valid date-time, the plain date in dEmi is used with midnight,
            // local time, as its hour.
            if (!r.dhEmi.isValid())
                r.dhEmi = QDateTime(l.rCampo(TC::tcDat, QStringLiteral("dEmi")).toDate(), QTime(0, 0));
            r.tpNF = dfe::StrToTpNF(ok, texto(l, QStringLiteral("tpNF")));
        }
        if (!l.rExtrai(3, QStringLiteral("total")).isEmpty()) {
            r.vNF = moeda(l, QStringLiteral("vNF"));
            if (r.vNF.raw() == 0 && !l.rExtrai(3, QStringLiteral("vPrest")).isEmpty())
                r.vNF = moeda(l, QStringLiteral("vTPrest"));
        }
        if (!l.rExtrai(2, QStringLiteral("infProt")).isEmpty()) {
            r.digVal = texto(l, QStringLiteral("digVal"));
            r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
            r.nProt = texto(l, QStringLiteral("nProt"));
            // Codes without a case here leave cSitDFe unchanged, and in a fresh item that is
            // snAutorizado.
            switch (l.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt()) {
            case 100: r.cSitDFe = dfe::TSituacaoDFe::snAutorizado; break;
            case 101: r.cSitDFe = dfe::TSituacaoDFe::snCancelado; break;
            case 110: r.cSitDFe = dfe::TSituacaoDFe::snDenegado; break;
            case 132: r.cSitDFe = dfe::TSituacaoDFe::snEncerrado; break;
            default: break;
            }
        }
    }

    g = l.rExtrai(1, QStringLiteral("procEvento") + K);
    if (!g.isEmpty()) {
        item.XML = xmlDoGrupo(g);
        TprocEvento &e = item.procEvento;
        e.Id = l.rAtributo(QStringLiteral("Id"));
        e.cOrgao = l.rCampo(TC::tcInt, QStringLiteral("cOrgao")).toInt();
        e.tpAmb = dfe::StrToTpAmb(ok, texto(l, QStringLiteral("tpAmb")));
        e.CNPJ = texto(l, QStringLiteral("CNPJ"));
        e.chDFe = texto(l, QStringLiteral("ch") + K);
        e.dhEvento = dataHora(l, QStringLiteral("dhEvento"));
        e.tpEvento = dfe::StrToTpEventoDFe(ok, texto(l, QStringLiteral("tpEvento")), K);
        e.nSeqEvento = l.rCampo(TC::tcInt, QStringLiteral("nSeqEvento")).toInt();
        e.verEvento = texto(l, QStringLiteral("verEvento"));
        // Narrowing to detEvento matters because nProt and verAplic also occur in the event's
        // result; here they must come from the event's own details.
        if (!l.rExtrai(2, QStringLiteral("detEvento")).isEmpty()) {
            TprocEvento_DetEvento &d = e.detEvento;
            d.versao = l.rAtributo(QStringLiteral("versao"), QStringLiteral("detEvento"));
            d.nProt = texto(l, QStringLiteral("nProt"));
            d.xJust = livre(l, QStringLiteral("xJust"));
            d.xCorrecao = livre(l, QStringLiteral("xCorrecao"));
            d.descEvento = livre(l, QStringLiteral("descEvento"));
            d.tpAutor = l.rCampo(TC::tcInt, QStringLiteral("tpAutor")).toInt();
            d.verAplic = texto(l, QStringLiteral("verAplic"));
            // Read last within detEvento, since extracting emit moves the current group away from
            // the fields above.
            if (!l.rExtrai(3, QStringLiteral("emit")).isEmpty()) {
                d.Emit.CNPJ = texto(l, QStringLiteral("CNPJ"));
                d.Emit.IE = texto(l, QStringLiteral("IE"));
                d.Emit.xNome = livre(l, QStringLiteral("xNome"));
            }
        }
        // The result element is called retEvento in some layouts and carries the document type in
        // others, such as retEventoCTe.
        QString ret = l.rExtrai(2, QStringLiteral("retEvento"));
        if (ret.isEmpty())
            ret = l.rExtrai(2, QStringLiteral("retEvento") + K);
        if (!ret.isEmpty()) {
            TprocEvento_RetInfEvento &r = e.RetinfEvento;
            r.Id = l.rAtributo(QStringLiteral("Id"));
            r.tpAmb = dfe::StrToTpAmb(ok, texto(l, QStringLiteral("tpAmb")));
            r.verAplic = texto(l, QStringLiteral("verAplic"));
            r.cOrgao = l.rCampo(TC::tcInt, QStringLiteral("cOrgao")).toInt();
            r.cStat = l.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt();
            r.xMotivo = livre(l, QStringLiteral("xMotivo"));
            r.chDFe = texto(l, QStringLiteral("ch") + K);
            r.tpEvento = dfe::StrToTpEventoDFe(ok, texto(l, QStringLiteral("tpEvento")), K);
            r.xEvento = livre(l, QStringLiteral("xEvento"));
            r.nSeqEvento = l.rCampo(TC::tcInt, QStringLiteral("nSeqEvento")).toInt();
            r.CNPJDest = texto(l, QStringLiteral("CNPJDest"));
            r.dhRegEvento = dataHora(l, QStringLiteral("dhRegEvento"));
            r.nProt = texto(l, QStringLiteral("nProt"));
        }
    }
}

} // namespace nfe
