/*
 * Fills the TNFe object behind NFe from the XML held by Leitor. LerXml checks the root, takes Id
 * and version from infNFe, then runs one reader per group. They share one piece of state, the
 * reader's current group: achou selects a group by level, name and ordinal, and the field helpers
 * read from whatever was selected last. Fields of a parent are therefore read before its children
 * are looked up, and a parent is selected again when more is needed from it. Missing optional
 * groups are skipped, while a bad root, a bad Id or version and some malformed integers raise
 * exceptions.
 */
#include "nfe_services/dznNFeR.h"

#include "nfe_services/dznServicosComum.h"
#include "platform/Excecao.h"
#include "platform/Validador.h"

#include <QRegularExpression>

namespace nfe {

using TC = dfe::TdznTipoCampo;

namespace {

// A code field through its converter; the converter's success flag is not looked at.
template <typename F>
auto codigo(F conversor, const QString &texto)
{
    // Because the flag is dropped, an unknown or blank code ends up as whatever value the
    // converter returns for it, and reading goes on.
    bool ok = false;
    return conversor(ok, texto);
}

int inteiroEstrito(const QString &texto)
{
    // Strict counterpart of TNFeR::inteiro, for numbers that must be present. Surrounding blanks
    // are tolerated, so " 7 " gives 7, but empty text, "7a" or a value beyond the range of int
    // throws EConvertError, and nothing here catches it, so the whole read stops.
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw platform::EConvertError(QLatin1Char('\'') + texto + QStringLiteral("' is not a valid integer value"));
    return v;
}

} // namespace

// ---- Field helpers ----------------------------------------------------------------------------

QString TNFeR::str(const char *tag)
{
    // All helpers in this block read from the group selected by the latest rExtrai, so the same
    // tag name yields different data depending on which lookup ran before.
    return Leitor.rCampo(TC::tcStr, QLatin1String(tag)).toString();
}

QString TNFeR::esp(const char *tag)
{
    // dataHora also uses this form to get at the written text of a timestamp, because the parsed
    // value alone does not give it the offset.
    return Leitor.rCampo(TC::tcEsp, QLatin1String(tag)).toString();
}

int TNFeR::inteiro(const char *tag)
{
    return Leitor.rCampo(TC::tcInt, QLatin1String(tag)).toInt();
}

core::Currency TNFeR::dec(TC tipo, const char *tag)
{
    return Leitor.rCampo(tipo, QLatin1String(tag)).toCurrency();
}

dfe::Decimal TNFeR::exato(TC tipo, const char *tag)
{
    // An absent value becomes a default-constructed Decimal, so callers never have to handle an
    // empty optional. The result stays a Decimal and does not pass through Currency.
    return Leitor.rCampo(tipo, QLatin1String(tag)).toDecimal().value_or(dfe::Decimal());
}

QDateTime TNFeR::data(const char *tag)
{
    return Leitor.rCampo(TC::tcDat, QLatin1String(tag)).toDateTime();
}

QDateTime TNFeR::dataHora(const char *tag)
{
    // The parsed value supplies date and clock time; the offset is taken separately from the text.
    // An absent or unparsable field returns the invalid QDateTime, which callers store as it is.
    const QDateTime d = Leitor.rCampo(TC::tcDatHor, QLatin1String(tag)).toDateTime();
    if (!d.isValid())
        return d;
    // The moment keeps the offset it was written with.
    static const QRegularExpression fuso(QStringLiteral("(?:([+-])(\\d{2}):(\\d{2})|Z)$"));
    // Only a suffix at the very end of the text counts. Without one, as in "2024-03-10T14:30:00",
    // the value is returned just as the reader parsed it.
    const QRegularExpressionMatch m = fuso.match(esp(tag));
    if (!m.hasMatch())
        return d;
    // For "-03:00" this gives 3 * 3600 + 0 * 60 = 10800, and the sign test turns it into -10800.
    // For "Z" the groups are empty, toInt yields 0 and the offset is zero.
    int segundos = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    if (m.captured(1) == QLatin1String("-"))
        segundos = -segundos;
    // Rebuilds the value from the same date and clock time instead of converting it: 14:30 written
    // with -03:00 stays 14:30, now tagged with -10800 seconds.
    return QDateTime(d.date(), d.time(), Qt::OffsetFromUTC, segundos);
}

QString TNFeR::cnpjCpf(QString &tag)
{
    // CNPJ wins over CPF, and tag reports which element supplied the number. If both are blank,
    // tag is empty and the returned text is the blank CPF field. Trimming is used only for the
    // tests, so the value comes back as it was read.
    QString v = str("CNPJ");
    tag = QStringLiteral("CNPJ");
    if (v.trimmed().isEmpty()) {
        v = str("CPF");
        tag = v.trimmed().isEmpty() ? QString() : QStringLiteral("CPF");
    }
    return v;
}

void TNFeR::exige(int nivel, const char *grupo, const char *dentro)
{
    // On success the required group is also the selected one, so a caller can go on to read its
    // fields or check its children. dentro serves only the error text and does not restrict the
    // search; the level does that.
    if (!achou(nivel, QLatin1String(grupo)))
        throw platform::EDAZuException(QStringLiteral("XML da NF-e inválido: grupo obrigatório <") +
                                       QLatin1String(grupo) + QStringLiteral("> ausente em <") + QLatin1String(dentro) +
                                       QLatin1Char('>'));
}

void TNFeR::VerificarRaiz()
{
    // Parsing happens on demand, so this method may be called repeatedly, as it is when both
    // VerificarGruposObrigatorios and LerXml run, without parsing a document that is already in
    // tree form.
    if (!Leitor.EmArvore())
        Leitor.AnalisarXml();
    // Both are taken before the checks because the error texts quote them. A root is accepted as a
    // bare NFe or as one of the two wrappers that carry the invoice with its protocol.
    const QString raiz = Leitor.RaizNome();
    const QString ns = Leitor.RaizNamespace();
    if (raiz != QLatin1String("NFe") && raiz != QLatin1String("nfeProc") && raiz != QLatin1String("procNFe"))
        throw platform::EDAZuException(QStringLiteral("XML da NF-e inválido: elemento raiz <") + raiz +
                                       QStringLiteral("> encontrado, esperado <NFe> ou <nfeProc>"));
    // A document without a namespace is accepted; only a namespace that is present and different
    // is refused.
    if (!ns.isEmpty() && ns != NFeNameSpaceURI)
        throw platform::EDAZuException(QStringLiteral("XML da NF-e inválido: elemento raiz <") + raiz +
                                       QStringLiteral("> do namespace ") + ns + QStringLiteral(", esperado ") +
                                       NFeNameSpaceURI);
    // Runs after the root checks, so a file of another kind is reported by its root name and not
    // as an invoice lacking infNFe.
    if (!achou(1, QStringLiteral("infNFe")))
        throw platform::EDAZuException(QStringLiteral("XML da NF-e inválido: grupo obrigatório <infNFe> ausente"));
    // The lookup above moved the selection to infNFe. Going back to the whole document means
    // callers start from the same place whether or not they ran a check.
    Leitor.Grupo = Leitor.Arquivo;
}

void TNFeR::VerificarGruposObrigatorios()
{
    // A stricter check than the one LerXml makes for itself: it looks at the groups an invoice
    // must contain and at the completeness of the protocol, and stores nothing in NFe.
    VerificarRaiz();
    const QString raiz = Leitor.RaizNome();
    // Under either wrapper root the protocol is mandatory. Under a bare NFe root it may be
    // missing, but if it is there it is checked in the same way.
    const bool processada = raiz != QLatin1String("NFe");
    // Selects the parent for the level 2 checks that follow. They are siblings, so each is looked
    // up below infNFe without selecting it again in between.
    achou(1, QStringLiteral("infNFe"));
    for (const char *g : {"ide", "emit", "det", "total"})
        exige(2, g, "infNFe");
    // The temporary byte array behind constData() lives until the end of this full expression, so
    // the pointer stays valid for the whole call. Storing the pointer in a variable first would
    // leave it dangling.
    if (processada)
        exige(1, "protNFe", raiz.toLatin1().constData());
    if (achou(1, QStringLiteral("protNFe"))) {
        exige(2, "infProt", "protNFe");
        // Fields are tested for text, not for a plausible value. nProt is not in the list, so a
        // protocol without a number passes.
        for (const char *campo : {"tpAmb", "verAplic", "chNFe", "dhRecbto", "cStat", "xMotivo"}) {
            if (esp(campo).isEmpty())
                throw platform::EDAZuException(QStringLiteral("XML da NF-e inválido: protocolo de autorização incompleto, "
                                                              "falta <") + QLatin1String(campo) +
                                               QStringLiteral("> em <infProt>"));
        }
    }
    // Leaves the reader on the whole document again, whichever group was checked last.
    Leitor.Grupo = Leitor.Arquivo;
}

bool TNFeR::achou(int nivel, const QString &tag, int item)
{
    // More than a test: a successful lookup also makes the match the current group. item counts
    // from 1, which is why the list loops in this class start at 1 and stop at the first ordinal
    // that is not found.
    return !Leitor.rExtrai(nivel, tag, QString(), item).isEmpty();
}

// ---- Frame ------------------------------------------------------------------------------------

bool TNFeR::LerXml()
{
    TNFe &N = *NFe;
    // Must come first, since it makes sure the document is parsed and that infNFe exists before
    // its attributes are read. From here on failure is reported by exceptions; the method has no
    // path that returns false.
    VerificarRaiz();

    // The Id is stored with whatever prefix it has; the test below uses a digits-only copy merely
    // to see that something numeric is there.
    N.infNFe.ID = Leitor.rAtributo(QStringLiteral("Id="), QStringLiteral("infNFe"));
    if (platform::soNumeros(N.infNFe.ID).isEmpty())
        throw platform::EDAZuException(QStringLiteral("Não encontrei o atributo: Id"));

    const QString versao = Leitor.rAtributo(QStringLiteral("versao="), QStringLiteral("infNFe"));
    bool ok = false;
    const double v = versao.trimmed().toDouble(&ok);
    if (versao.trimmed().isEmpty() || !ok)
        throw platform::EDAZuException(QStringLiteral("Não encontrei o atributo: versao"));
    // Stored before any group reader runs, because many of them choose their tags and fields
    // through v3() and v4().
    N.infNFe.Versao = v;

    // LerIde has to run before LerDet: LerImposto picks a default IPI code from Ide.tpNF, and
    // would otherwise decide on a value left from before this document.
    LerIde();
    LerNFref();
    LerEmit();
    LerAvulsa();
    LerDest();
    // Retirada and Entrega share one reader, so a field added there is read for both places.
    LerLocal(QStringLiteral("retirada"), N.Retirada);
    LerLocal(QStringLiteral("entrega"), N.Entrega);
    LerautXML();
    LerDet();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    if (achou(1, QStringLiteral("infIntermed"))) {
        N.infIntermed.CNPJ = str("CNPJ");
        N.infIntermed.idCadIntTran = str("idCadIntTran");
    }
    LerInfAdic();
    if (achou(1, QStringLiteral("exporta"))) {
        N.exporta.UFembarq = str("UFEmbarq");
        N.exporta.xLocEmbarq = str("xLocEmbarq");
        N.exporta.UFSaidaPais = str("UFSaidaPais");
        N.exporta.xLocExporta = str("xLocExporta");
        N.exporta.xLocDespacho = str("xLocDespacho");
    }
    if (achou(1, QStringLiteral("compra"))) {
        N.compra.xNEmp = str("xNEmp");
        N.compra.xPed = str("xPed");
        N.compra.xCont = str("xCont");
    }
    LerCana();
    if (achou(1, QStringLiteral("infRespTec"))) {
        N.infRespTec.CNPJ = str("CNPJ");
        N.infRespTec.xContato = str("xContato");
        N.infRespTec.email = str("email");
        N.infRespTec.fone = str("fone");
        N.infRespTec.idCSRT = inteiro("idCSRT");
        N.infRespTec.hashCSRT = str("hashCSRT");
    }
    LerAssinatura();
    if (achou(1, QStringLiteral("infNFeSupl"))) {
        QString qr = str("qrCode");
        // Removes a CDATA wrapper that is still part of the text. With "<![CDATA[abc]]>" the first
        // removal takes 9 characters and leaves "abc]]>".
        const int ini = qr.indexOf(QLatin1String("<![CDATA["));
        if (ini >= 0)
            qr.remove(ini, 9);
        // Searched only after the opening mark is gone, so the position fits the shortened text:
        // "]]>" is found at 3 and removed, leaving "abc". Text without a wrapper passes unchanged.
        const int fim = qr.indexOf(QLatin1String("]]>"));
        if (fim >= 0)
            qr.remove(fim, 3);
        N.infNFeSupl.qrCode = qr;
        N.infNFeSupl.urlChave = str("urlChave");
    }
    LerAgropecuario();
    LerProtNFe();
    return true;
}

// ---- Identification ---------------------------------------------------------------------------

void TNFeR::LerIde()
{
    // Returning here leaves the fields of Ide as they were, since the method does not reset them.
    // LerNFref selects ide again for itself and does not rely on this call.
    if (!achou(1, QStringLiteral("ide")))
        return;
    TIde &I = NFe->Ide;
    I.cUF = inteiro("cUF");
    I.cNF = inteiro("cNF");
    // A code that reads as zero is stored as -2, so later code can tell it from an ordinary
    // positive code. Comparing cNF with 0 will not find this case after a read.
    if (I.cNF == 0)
        I.cNF = -2;
    I.natOp = str("natOp");
    I.indPag = codigo(StrToIndpag, str("indPag"));
    I.modelo = inteiro("mod");
    I.serie = inteiro("serie");
    I.nNF = inteiro("nNF");
    // The layouts differ in tag names: from v3() on date and time share one field with an offset,
    // while earlier ones have plain dates and a separate exit time.
    if (v3()) {
        I.dEmi = dataHora("dhEmi");
        I.dSaiEnt = dataHora("dhSaiEnt");
    } else {
        I.dEmi = data("dEmi");
        I.dSaiEnt = data("dSaiEnt");
        const QTime h = Leitor.rCampo(TC::tcHor, QStringLiteral("hSaiEnt")).toTime();
        // 1899-12-30 is day zero of the Delphi date type, so the value stands for a time of day
        // alone. A missing or invalid hour becomes 00:00. Under v3() hSaiEnt is not touched, as
        // the time is already part of dSaiEnt.
        I.hSaiEnt = QDateTime(QDate(1899, 12, 30), h.isValid() ? h : QTime(0, 0));
    }
    I.tpNF = codigo(dfe::StrToTpNF, str("tpNF"));
    if (v3())
        I.idDest = codigo(StrToDestinoOperacao, str("idDest"));
    I.cMunFG = inteiro("cMunFG");
    I.tpImp = codigo(dfe::StrToTpImp, str("tpImp"));
    I.tpEmis = codigo(dfe::StrToTpEmis, str("tpEmis"));
    I.cDV = inteiro("cDV");
    I.tpAmb = codigo(dfe::StrToTpAmb, str("tpAmb"));
    I.finNFe = codigo(StrToFinNFe, str("finNFe"));
    if (v3()) {
        I.indFinal = codigo(StrToConsumidorFinal, str("indFinal"));
        I.indPres = codigo(StrToPresencaComprador, str("indPres"));
    }
    if (v4())
        I.indIntermed = codigo(StrToIndIntermed, str("indIntermed"));
    I.procEmi = codigo(dfe::StrToprocEmi, str("procEmi"));
    I.verProc = str("verProc");
    I.dhCont = dataHora("dhCont");
    I.xJust = str("xJust");
}

void TNFeR::LerNFref()
{
    if (!achou(1, QStringLiteral("ide")))
        return;
    TNFrefCollection &lista = NFe->Ide.NFref;
    // Cleared so that reading twice into the same object does not append the references again.
    lista.Clear();
    for (int n = 1; achou(2, QStringLiteral("NFref"), n); ++n) {
        TNFrefCollectionItem &r = lista.New();
        r.refNFe = esp("refNFe");
        r.refNFeSig = esp("refNFeSig");
        // refNF and refNFP reuse tag names such as cUF, mod, serie and nNF, and the fields are
        // read from NFref without selecting the inner group. This test and the one for refNFP
        // decide which structure receives them.
        if (!esp("refNF").trimmed().isEmpty()) {
            r.RefNF.cUF = inteiro("cUF");
            r.RefNF.AAMM = esp("AAMM");
            r.RefNF.CNPJ = esp("CNPJ");
            r.RefNF.modelo = inteiro("mod");
            r.RefNF.serie = inteiro("serie");
            r.RefNF.nNF = inteiro("nNF");
        }
        if (!esp("refNFP").trimmed().isEmpty()) {
            r.RefNFP.cUF = inteiro("cUF");
            r.RefNFP.AAMM = esp("AAMM");
            r.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
            r.RefNFP.IE = esp("IE");
            // The trip through int drops leading zeros: "04" becomes 4 and is stored as "4". Code
            // comparing the model must use that form.
            r.RefNFP.modelo = QString::number(inteiro("mod"));
            r.RefNFP.serie = inteiro("serie");
            r.RefNFP.nNF = inteiro("nNF");
        }
        r.refCTe = esp("refCTe");
        r.RefECF.modelo = codigo(StrToECFModRef, str("mod"));
        r.RefECF.nECF = str("nECF");
        r.RefECF.nCOO = str("nCOO");
    }
}

// ---- Parties ----------------------------------------------------------------------------------

void TNFeR::LerEndereco(TenderEmit &e)
{
    // Expects the caller to have selected the address group. Used for issuer and recipient only;
    // LerLocal reads its address itself and applies none of the defaults below.
    e.xLgr = str("xLgr");
    e.nro = str("nro");
    e.xCpl = str("xCpl");
    e.xBairro = str("xBairro");
    e.cMun = inteiro("cMun");
    e.xMun = str("xMun");
    e.UF = str("UF");
    e.CEP = inteiro("CEP");
    e.cPais = inteiro("cPais");
    // Code and name default independently. An address that gives xPais but no cPais keeps its own
    // name and still receives 1058; one that gives only the code receives the name BRASIL.
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = str("xPais");
    if (e.xPais.isEmpty())
        e.xPais = QStringLiteral("BRASIL");
    e.fone = str("fone");
}

void TNFeR::LerEmit()
{
    TEmit &E = NFe->Emit;
    if (achou(1, QStringLiteral("emit"))) {
        E.CNPJCPF = cnpjCpf(E.TagCNPJCPF);
        E.xNome = str("xNome");
        E.xFant = str("xFant");
        E.IE = str("IE");
        E.IEST = str("IEST");
        E.IM = str("IM");
        E.CNAE = str("CNAE");
        E.CRT = codigo(StrToCRT, str("CRT"));
    }
    // emit is selected again so that the address is sought below it. If enderEmit is missing,
    // LerEndereco is not called and even the country defaults are not set.
    if (achou(1, QStringLiteral("emit")) && achou(2, QStringLiteral("enderEmit")))
        LerEndereco(E.EnderEmit);
}

void TNFeR::LerAvulsa()
{
    // With no avulsa group, as in an invoice that the issuer produced itself, the Avulsa fields
    // keep their earlier contents.
    if (!achou(1, QStringLiteral("avulsa")))
        return;
    TAvulsa &a = NFe->Avulsa;
    a.CNPJ = str("CNPJ");
    a.xOrgao = str("xOrgao");
    a.matr = str("matr");
    a.xAgente = str("xAgente");
    a.fone = str("fone");
    a.UF = str("UF");
    a.nDAR = str("nDAR");
    a.dEmi = data("dEmi");
    a.vDAR = dec(TC::tcDe2, "vDAR");
    a.repEmi = str("repEmi");
    a.dPag = data("dPag");
}

void TNFeR::LerDest()
{
    TDest &D = NFe->Dest;
    if (achou(1, QStringLiteral("dest"))) {
        D.CNPJCPF = cnpjCpf(D.TagCNPJCPF);
        if (v3())
            D.idEstrangeiro = str("idEstrangeiro");
        D.xNome = str("xNome");
        if (v3())
            D.indIEDest = codigo(dfe::StrToindIEDest, str("indIEDest"));
        D.IE = str("IE");
        D.ISUF = str("ISUF");
        if (v3())
            D.IM = str("IM");
        D.Email = str("email");
        // Comes after the other fields because this lookup moves the selection away from dest. A
        // foreign identifier that is found overrides the tag set by cnpjCpf, which is empty when
        // there is neither CNPJ nor CPF.
        if (v3() && achou(2, QStringLiteral("idEstrangeiro")))
            D.TagCNPJCPF = QStringLiteral("idEstrangeiro");
    } else {
        // An invoice may have no recipient at all. The indicator is then set explicitly to
        // non-contributor, so it does not depend on what the object held before.
        D.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    }
    if (achou(1, QStringLiteral("dest")) && achou(2, QStringLiteral("enderDest")))
        LerEndereco(D.EnderDest);
}

void TNFeR::LerLocal(const QString &grupo, TRetirada &r)
{
    if (!achou(1, grupo))
        return;
    // Country code and name are stored as read, so an absent country stays absent here, unlike in
    // LerEndereco.
    r.CNPJCPF = cnpjCpf(r.TagCNPJCPF);
    r.xNome = str("xNome");
    r.xLgr = str("xLgr");
    r.nro = str("nro");
    r.xCpl = str("xCpl");
    r.xBairro = str("xBairro");
    r.cMun = inteiro("cMun");
    r.xMun = str("xMun");
    r.UF = str("UF");
    r.CEP = inteiro("CEP");
    r.cPais = inteiro("cPais");
    r.xPais = str("xPais");
    r.fone = str("fone");
    r.Email = str("email");
    r.IE = str("IE");
}

void TNFeR::LerautXML()
{
    // Cleared without first looking for a match, so a document with no autXML leaves an empty
    // list. Lists inside optional groups, such as those in LerTransp, are cleared only when their
    // group exists.
    NFe->autXML.Clear();
    for (int n = 1; achou(1, QStringLiteral("autXML"), n); ++n) {
        TautXMLCollectionItem &a = NFe->autXML.New();
        a.CNPJCPF = cnpjCpf(a.TagCNPJCPF);
    }
}

// ---- Items ------------------------------------------------------------------------------------

void TNFeR::LerDet()
{
    TNFe &N = *NFe;
    N.Det.Clear();
    for (int n = 1; achou(1, QStringLiteral("det"), n); ++n) {
        // Parsed before New() so that a missing or non-numeric nItem throws without leaving an
        // empty item in the list. The number is the one in the attribute, not the loop counter, so
        // gaps in the numbering are kept.
        const int nItem = inteiroEstrito(Leitor.rAtributo(QStringLiteral("nItem")));
        TDetCollectionItem &d = N.Det.New();
        d.Prod.nItem = nItem;
        LerItem(d);
        // LerItem moved the lookups below det; the next det is counted from the whole document.
    }
}

void TNFeR::LerItem(TDetCollectionItem &d)
{
    // Belongs to det itself and has to be read now, while det is still the selected group; the
    // next lookup moves on to prod.
    d.infAdProd = str("infAdProd");

    TProd &p = d.Prod;
    Leitor.rExtrai(2, QStringLiteral("prod"));
    LerProd(p);
    if (v4()) {
        p.CredPresumido.Clear();
        // gCred is looked up at level 2, from det, as are the percentage and the value, which are
        // picked with the same ordinal n. cCredPresumido is read first, while gCred is still
        // selected.
        for (int n = 1; achou(2, QStringLiteral("gCred"), n); ++n) {
            TCredPresumidoCollectionItem &c = p.CredPresumido.New();
            c.cCredPresumido = str("cCredPresumido");
            Leitor.rExtrai(2, QStringLiteral("pCredPresumido"), QString(), n);
            c.pCredPresumido = dec(TC::tcDe2, "pCredPresumido");
            Leitor.rExtrai(2, QStringLiteral("vCredPresumido"), QString(), n);
            c.vCredPresumido = dec(TC::tcDe2, "vCredPresumido");
        }
    }
    // The credit loop has moved the selection, so prod is selected again: the level 3 lookups in
    // LerProdListas are made below the current level 2 group.
    Leitor.rExtrai(2, QStringLiteral("prod"));
    LerProdListas(p);

    LerImposto(d);

    // The percentage is read at this level before stepping into IPI for the returned amount. An
    // item without impostoDevol keeps both values as New() created them.
    if (achou(2, QStringLiteral("impostoDevol"))) {
        d.pDevol = dec(TC::tcDe2, "pDevol");
        if (achou(3, QStringLiteral("IPI")))
            d.vIPIDevol = dec(TC::tcDe2, "vIPIDevol");
    }
    if (achou(2, QStringLiteral("obsItem"))) {
        // At item level one obsCont and one obsFisco are read into plain members, whereas
        // LerInfAdic collects lists of both. xCampo is an attribute of the selected element and
        // xTexto a child of it.
        if (achou(3, QStringLiteral("obsCont"))) {
            d.obsCont.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
            d.obsCont.xTexto = str("xTexto");
        }
        if (achou(3, QStringLiteral("obsFisco"))) {
            d.obsFisco.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
            d.obsFisco.xTexto = str("xTexto");
        }
    }
}

void TNFeR::LerProd(TProd &p)
{
    p.cProd = str("cProd");
    p.cEAN = str("cEAN");
    p.cBarra = str("cBarra");
    p.xProd = str("xProd");
    p.NCM = str("NCM");
    p.CEST = str("CEST");
    if (v4()) {
        p.indEscala = codigo(StrToIndEscala, str("indEscala"));
        p.CNPJFab = str("CNPJFab");
        p.cBenef = str("cBenef");
    }
    p.EXTIPI = str("EXTIPI");
    p.CFOP = esp("CFOP");
    p.uCom = str("uCom");
    p.qCom = dec(TC::tcDe4, "qCom");
    // Unit prices are read with the ten-decimal field type and kept as Decimal through exato,
    // while quantities and amounts go through dec into Currency.
    p.vUnCom = exato(TC::tcDe10, "vUnCom");
    p.vProd = dec(TC::tcDe2, "vProd");
    p.cEANTrib = str("cEANTrib");
    p.cBarraTrib = str("cBarraTrib");
    p.uTrib = str("uTrib");
    p.qTrib = dec(TC::tcDe4, "qTrib");
    p.vUnTrib = exato(TC::tcDe10, "vUnTrib");
    p.vFrete = dec(TC::tcDe2, "vFrete");
    p.vSeg = dec(TC::tcDe2, "vSeg");
    p.vDesc = dec(TC::tcDe2, "vDesc");
    p.vOutro = dec(TC::tcDe2, "vOutro");
    // Read as a number and turned back into text for the converter. If the tag is absent, the
    // converter is given "0", so absence and an explicit 0 mean the same.
    const auto indTot = Leitor.rCampo(TC::tcDe2, QStringLiteral("indTot")).toDecimal();
    p.IndTot = codigo(StrToindTot, indTot ? indTot->texto() : QStringLiteral("0"));
    p.xPed = str("xPed");
    p.nItemPed = str("nItemPed");
    p.nRECOPI = str("nRECOPI");
    p.nFCI = str("nFCI");
}

void TNFeR::LerProdListas(TProd &p)
{
    // Expects prod to be the selected level 2 group. Each list is cleared before it is filled, and
    // each loop looks up its next entry at level 3, which also returns from any level 4 group
    // visited meanwhile.
    p.NVE.Clear();
    for (int n = 1; achou(3, QStringLiteral("NVE"), n); ++n)
        p.NVE.New().NVE = str("NVE");

    p.DI.Clear();
    for (int n = 1; achou(3, QStringLiteral("DI"), n); ++n) {
        TDICollectionItem &di = p.DI.New();
        di.nDi = str("nDI");
        di.dDi = data("dDI");
        di.xLocDesemb = str("xLocDesemb");
        di.UFDesemb = str("UFDesemb");
        di.dDesemb = data("dDesemb");
        // The detour through int hands the converter plain digits without leading zeros or blanks;
        // tpIntermedio is treated the same way.
        di.tpViaTransp = codigo(StrToTipoViaTransp, QString::number(inteiro("tpViaTransp")));
        di.vAFRMM = dec(TC::tcDe2, "vAFRMM");
        di.tpIntermedio = codigo(StrToTipoIntermedio, QString::number(inteiro("tpIntermedio")));
        di.CNPJ = Leitor.rCampoCNPJCPF();
        di.UFTerceiro = str("UFTerceiro");
        di.cExportador = str("cExportador");
        di.adi.Clear();
        // Additions are counted inside the current DI, since level 4 searches below the selected
        // level 3 group, so k starts at 1 again for every declaration.
        for (int k = 1; achou(4, QStringLiteral("adi"), k); ++k) {
            TAdiCollectionItem &a = di.adi.New();
            a.nAdicao = inteiro("nAdicao");
            a.nSeqAdi = inteiro("nSeqAdic");
            a.cFabricante = str("cFabricante");
            a.vDescDI = dec(TC::tcDe2, "vDescDI");
            a.nDraw = str("nDraw");
        }
    }

    p.detExport.Clear();
    for (int n = 1; achou(3, QStringLiteral("detExport"), n); ++n) {
        TdetExportCollectionItem &e = p.detExport.New();
        e.nDraw = str("nDraw");
        // nDraw lies outside exportInd and is read before this step; the three fields after it lie
        // inside. The result of the lookup is not tested.
        Leitor.rExtrai(4, QStringLiteral("exportInd"));
        e.nRE = str("nRE");
        e.chNFe = str("chNFe");
        e.qExport = dec(TC::tcDe4, "qExport");
    }

    p.rastro.Clear();
    for (int n = 1; achou(3, QStringLiteral("rastro"), n); ++n) {
        TRastroCollectionItem &r = p.rastro.New();
        r.nLote = str("nLote");
        r.qLote = dec(TC::tcDe3, "qLote");
        r.dFab = data("dFab");
        r.dVal = data("dVal");
        r.cAgreg = str("cAgreg");
    }

    // One vehicle and one fuel group are read per product, so these are plain members with no
    // loop. When the group is absent the member is left alone.
    if (achou(3, QStringLiteral("veicProd"))) {
        TveicProd &v = p.veicProd;
        v.tpOP = codigo(StrTotpOP, str("tpOp"));
        v.chassi = str("chassi");
        v.cCor = str("cCor");
        v.xCor = str("xCor");
        v.pot = str("pot");
        v.Cilin = str("cilin");
        v.pesoL = str("pesoL");
        v.pesoB = str("pesoB");
        v.nSerie = str("nSerie");
        v.tpComb = str("tpComb");
        v.nMotor = str("nMotor");
        v.CMT = str("CMT");
        v.dist = str("dist");
        v.anoMod = inteiro("anoMod");
        v.anoFab = inteiro("anoFab");
        v.tpPint = str("tpPint");
        v.tpVeic = inteiro("tpVeic");
        v.espVeic = inteiro("espVeic");
        v.VIN = str("VIN");
        v.condVeic = codigo(StrTocondVeic, str("condVeic"));
        v.cMod = str("cMod");
        v.cCorDENATRAN = str("cCorDENATRAN");
        v.lota = inteiro("lota");
        v.tpRest = inteiro("tpRest");
    }

    p.med.Clear();
    for (int n = 1; achou(3, QStringLiteral("med"), n); ++n) {
        TmedCollectionItem &m = p.med.New();
        m.cProdANVISA = str("cProdANVISA");
        m.xMotivoIsencao = str("xMotivoIsencao");
        m.nLote = str("nLote");
        m.qLote = dec(TC::tcDe3, "qLote");
        m.dFab = data("dFab");
        m.dVal = data("dVal");
        m.vPMC = dec(TC::tcDe2, "vPMC");
    }

    p.arma.Clear();
    for (int n = 1; achou(3, QStringLiteral("arma"), n); ++n) {
        TarmaCollectionItem &a = p.arma.New();
        a.tpArma = codigo(StrTotpArma, str("tpArma"));
        a.nSerie = str("nSerie");
        a.nCano = str("nCano");
        a.descr = str("descr");
    }

    if (achou(3, QStringLiteral("comb")))
        LerComb(p.comb);
}

void TNFeR::LerComb(TComb &c)
{
    // All direct fields of comb are read before the first level 4 lookup below, which moves the
    // selection into a child group.
    c.cProdANP = inteiro("cProdANP");
    c.pMixGN = dec(TC::tcDe4, "pMixGN");
    c.descANP = str("descANP");
    c.pGLP = dec(TC::tcDe4, "pGLP");
    c.pGNn = dec(TC::tcDe4, "pGNn");
    c.pGNi = dec(TC::tcDe4, "pGNi");
    c.vPart = dec(TC::tcDe2, "vPart");
    c.CODIF = esp("CODIF");
    c.qTemp = dec(TC::tcDe4, "qTemp");
    c.UFcons = str("UFCons");
    // The consumption state has two possible sources. This copy supplies the value when there is
    // no ICMSCons group; if there is one, its own UFCons replaces the copy further down, so the
    // order of the two assignments matters.
    c.ICMSCons.UFcons = c.UFcons;
    c.pBio = dec(TC::tcDe4, "pBio");

    c.origComb.Clear();
    for (int n = 1; achou(4, QStringLiteral("origComb"), n); ++n) {
        TorigCombCollectionItem &o = c.origComb.New();
        o.indImport = codigo(StrToindImport, str("indImport"));
        o.cUFOrig = inteiro("cUFOrig");
        o.pOrig = dec(TC::tcDe4, "pOrig");
    }
    if (achou(4, QStringLiteral("CIDE"))) {
        c.CIDE.qBCProd = dec(TC::tcDe4, "qBCProd");
        c.CIDE.vAliqProd = dec(TC::tcDe4, "vAliqProd");
        c.CIDE.vCIDE = dec(TC::tcDe2, "vCIDE");
    }
    if (achou(4, QStringLiteral("encerrante"))) {
        c.encerrante.nBico = inteiro("nBico");
        c.encerrante.nBomba = inteiro("nBomba");
        c.encerrante.nTanque = inteiro("nTanque");
        c.encerrante.vEncIni = dec(TC::tcDe3, "vEncIni");
        c.encerrante.vEncFin = dec(TC::tcDe3, "vEncFin");
    }
    if (achou(4, QStringLiteral("ICMSComb"))) {
        c.ICMS.vBCICMS = dec(TC::tcDe2, "vBCICMS");
        c.ICMS.vICMS = dec(TC::tcDe2, "vICMS");
        c.ICMS.vBCICMSST = dec(TC::tcDe2, "vBCICMSST");
        c.ICMS.vICMSST = dec(TC::tcDe2, "vICMSST");
    }
    if (achou(4, QStringLiteral("ICMSInter"))) {
        c.ICMSInter.vBCICMSSTDest = dec(TC::tcDe2, "vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = dec(TC::tcDe2, "vICMSSTDest");
    }
    if (achou(4, QStringLiteral("ICMSCons"))) {
        c.ICMSCons.vBCICMSSTCons = dec(TC::tcDe2, "vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = dec(TC::tcDe2, "vICMSSTCons");
        c.ICMSCons.UFcons = str("UFCons");
    }
}

// ---- Taxes ------------------------------------------------------------------------------------

void TNFeR::LerImposto(TDetCollectionItem &d)
{
    TImposto &I = d.Imposto;
    // Base for all the level 3 lookups in this method. vTotTrib is read at once because it sits
    // directly in imposto. The tax groups are then tried one by one, and those not found leave
    // their structures as they were.
    Leitor.rExtrai(2, QStringLiteral("imposto"));
    I.vTotTrib = dec(TC::tcDe2, "vTotTrib");

    if (achou(3, QStringLiteral("ICMS")))
        LerICMS(I.ICMS);

    if (achou(3, QStringLiteral("ICMSUFDest"))) {
        TICMSUFDest &u = I.ICMSUFDest;
        u.vBCUFDest = dec(TC::tcDe2, "vBCUFDest");
        u.vBCFCPUFDest = dec(TC::tcDe2, "vBCFCPUFDest");
        u.pFCPUFDest = dec(TC::tcDe2, "pFCPUFDest");
        u.pICMSUFDest = dec(TC::tcDe2, "pICMSUFDest");
        u.pICMSInter = dec(TC::tcDe2, "pICMSInter");
        u.pICMSInterPart = dec(TC::tcDe2, "pICMSInterPart");
        u.vFCPUFDest = dec(TC::tcDe2, "vFCPUFDest");
        u.vICMSUFDest = dec(TC::tcDe2, "vICMSUFDest");
        u.vICMSUFRemet = dec(TC::tcDe2, "vICMSUFRemet");
    }

    if (achou(3, QStringLiteral("IPI"))) {
        TIPI &p = I.IPI;
        p.clEnq = str("clEnq");
        p.CNPJProd = str("CNPJProd");
        p.cSelo = str("cSelo");
        p.qSelo = inteiro("qSelo");
        p.cEnq = str("cEnq");
        // Kept only by an IPI group that holds neither IPITrib nor IPINT.
        p.CST = NFe->Ide.tpNF == dfe::TdznTipoNFe::tnEntrada ? TdznCstIpi::ipi53 : TdznCstIpi::ipi03;
        // IPITrib and IPINT are looked up at level 3, the same level as IPI, so clEnq to cEnq have
        // to be read before this point. Whichever group is found replaces the default code; the
        // amounts come only from IPITrib.
        if (achou(3, QStringLiteral("IPITrib"))) {
            p.CST = codigo(StrToCSTIPI, str("CST"));
            p.vBC = dec(TC::tcDe2, "vBC");
            p.qUnid = dec(TC::tcDe4, "qUnid");
            p.vUnid = dec(TC::tcDe4, "vUnid");
            p.pIPI = dec(TC::tcDe2, "pIPI");
            p.vIPI = dec(TC::tcDe2, "vIPI");
        }
        if (achou(3, QStringLiteral("IPINT")))
            p.CST = codigo(StrToCSTIPI, str("CST"));
    }

    if (achou(3, QStringLiteral("II"))) {
        I.II.vBc = dec(TC::tcDe2, "vBC");
        I.II.vDespAdu = dec(TC::tcDe2, "vDespAdu");
        I.II.vII = dec(TC::tcDe2, "vII");
        I.II.vIOF = dec(TC::tcDe2, "vIOF");
    }

    if (achou(3, QStringLiteral("PIS"))) {
        TPIS &p = I.PIS;
        // In the NF-e layout these fields sit in a child of PIS that varies with the tax code.
        // They are read from PIS itself, so one block serves all the variants; COFINS works the
        // same way.
        p.CST = codigo(dfe::StrToCSTPIS, str("CST"));
        p.vBC = dec(TC::tcDe2, "vBC");
        p.pPIS = dec(TC::tcDe2, "pPIS");
        p.vPIS = dec(TC::tcDe2, "vPIS");
        p.qBCProd = dec(TC::tcDe4, "qBCProd");
        p.vAliqProd = dec(TC::tcDe4, "vAliqProd");
    }

    if (achou(3, QStringLiteral("PISST"))) {
        TPISST &p = I.PISST;
        p.vBc = dec(TC::tcDe2, "vBC");
        p.pPis = dec(TC::tcDe2, "pPIS");
        p.qBCProd = dec(TC::tcDe4, "qBCProd");
        p.vAliqProd = dec(TC::tcDe4, "vAliqProd");
        p.vPIS = dec(TC::tcDe2, "vPIS");
        p.indSomaPISST = codigo(StrToindSomaPISST, str("indSomaPISST"));
    }

    if (achou(3, QStringLiteral("COFINS"))) {
        TCOFINS &c = I.COFINS;
        c.CST = codigo(dfe::StrToCSTCOFINS, str("CST"));
        c.vBC = dec(TC::tcDe2, "vBC");
        c.pCOFINS = dec(TC::tcDe2, "pCOFINS");
        c.qBCProd = dec(TC::tcDe4, "qBCProd");
        c.vAliqProd = dec(TC::tcDe4, "vAliqProd");
        c.vCOFINS = dec(TC::tcDe2, "vCOFINS");
    }

    if (achou(3, QStringLiteral("COFINSST"))) {
        TCOFINSST &c = I.COFINSST;
        c.vBC = dec(TC::tcDe2, "vBC");
        c.pCOFINS = dec(TC::tcDe2, "pCOFINS");
        c.qBCProd = dec(TC::tcDe4, "qBCProd");
        c.vAliqProd = dec(TC::tcDe4, "vAliqProd");
        c.vCOFINS = dec(TC::tcDe2, "vCOFINS");
        c.indSomaCOFINSST = codigo(StrToindSomaCOFINSST, str("indSomaCOFINSST"));
    }

    if (achou(3, QStringLiteral("ISSQN"))) {
        TISSQN &s = I.ISSQN;
        s.vBC = dec(TC::tcDe2, "vBC");
        s.vAliq = dec(TC::tcDe2, "vAliq");
        s.vISSQN = dec(TC::tcDe2, "vISSQN");
        s.cMunFG = inteiro("cMunFG");
        s.cListServ = str("cListServ");
        s.cSitTrib = codigo(StrToISSQNcSitTrib, str("cSitTrib"));
        s.vDeducao = dec(TC::tcDe2, "vDeducao");
        s.vOutro = dec(TC::tcDe2, "vOutro");
        s.vDescIncond = dec(TC::tcDe2, "vDescIncond");
        s.vDescCond = dec(TC::tcDe2, "vDescCond");
        s.vISSRet = dec(TC::tcDe2, "vISSRet");
        s.indISS = codigo(StrToindISS, str("indISS"));
        s.cServico = str("cServico");
        s.cMun = inteiro("cMun");
        s.cPais = inteiro("cPais");
        s.nProcesso = str("nProcesso");
        s.indIncentivo = codigo(dfe::StrToindIncentivo, str("indIncentivo"));
    }
}

void TNFeR::LerICMS(TICMS &i)
{
    using dfe::TdznCSTIcms;
    // The NF-e layout puts these fields in a child of ICMS named after the tax code. Reading them
    // from ICMS itself covers every variant in one pass, with fields the variant does not have
    // read as absent.
    i.orig = codigo(dfe::StrToOrig, str("orig"));
    i.CST = codigo(dfe::StrToCSTICMS, str("CST"));
    // CST and CSOSN belong to different tax regimes, yet both converters run for every item, so
    // the one that does not apply holds its converter's result for missing input. The int detour
    // gives the converter plain digits.
    i.CSOSN = codigo(dfe::StrToCSOSNIcms, QString::number(inteiro("CSOSN")));
    i.modBC = codigo(StrTomodBC, str("modBC"));
    i.pRedBC = dec(TC::tcDe2, "pRedBC");
    i.vBC = dec(TC::tcDe2, "vBC");
    i.pICMS = dec(TC::tcDe2, "pICMS");
    i.vICMSOp = dec(TC::tcDe2, "vICMSOp");
    i.pDif = dec(TC::tcDe4, "pDif");
    i.vICMSDif = dec(TC::tcDe2, "vICMSDif");
    i.vICMS = dec(TC::tcDe2, "vICMS");
    i.vBCFCP = dec(TC::tcDe2, "vBCFCP");
    i.pFCP = dec(TC::tcDe4, "pFCP");
    i.vFCP = dec(TC::tcDe2, "vFCP");
    i.modBCST = codigo(StrTomodBCST, str("modBCST"));
    i.pMVAST = dec(TC::tcDe2, "pMVAST");
    i.pRedBCST = dec(TC::tcDe2, "pRedBCST");
    i.vBCST = dec(TC::tcDe2, "vBCST");
    i.pICMSST = dec(TC::tcDe2, "pICMSST");
    i.vICMSST = dec(TC::tcDe2, "vICMSST");
    i.vBCFCPST = dec(TC::tcDe2, "vBCFCPST");
    i.pFCPST = dec(TC::tcDe4, "pFCPST");
    i.vFCPST = dec(TC::tcDe2, "vFCPST");
    i.UFST = str("UFST");
    i.pBCOp = dec(TC::tcDe2, "pBCOp");
    i.vBCSTRet = dec(TC::tcDe2, "vBCSTRet");
    i.vICMSSTRet = dec(TC::tcDe2, "vICMSSTRet");
    i.vICMSDeson = dec(TC::tcDe2, "vICMSDeson");
    i.vBCFCPSTRet = dec(TC::tcDe2, "vBCFCPSTRet");
    i.pFCPSTRet = dec(TC::tcDe4, "pFCPSTRet");
    i.vFCPSTRet = dec(TC::tcDe2, "vFCPSTRet");
    i.pST = dec(TC::tcDe4, "pST");
    i.motDesICMS = codigo(StrTomotDesICMS, str("motDesICMS"));
    i.pCredSN = dec(TC::tcDe2, "pCredSN");
    i.vCredICMSSN = dec(TC::tcDe2, "vCredICMSSN");
    i.vBCSTDest = dec(TC::tcDe2, "vBCSTDest");
    i.vICMSSTDest = dec(TC::tcDe2, "vICMSSTDest");
    i.pRedBCEfet = dec(TC::tcDe4, "pRedBCEfet");
    i.vBCEfet = dec(TC::tcDe2, "vBCEfet");
    i.pICMSEfet = dec(TC::tcDe4, "pICMSEfet");
    i.vICMSEfet = dec(TC::tcDe2, "vICMSEfet");
    i.vICMSSTDeson = dec(TC::tcDe2, "vICMSSTDeson");
    // Uses the same converter as motDesICMS, so both reasons share one set of codes.
    i.motDesICMSST = codigo(StrTomotDesICMS, str("motDesICMSST"));
    i.pFCPDif = dec(TC::tcDe4, "pFCPDif");
    i.vFCPDif = dec(TC::tcDe2, "vFCPDif");
    i.vFCPEfet = dec(TC::tcDe2, "vFCPEfet");
    i.adRemICMS = dec(TC::tcDe4, "adRemICMS");
    i.vICMSMono = dec(TC::tcDe2, "vICMSMono");
    i.adRemICMSReten = dec(TC::tcDe4, "adRemICMSReten");
    i.vICMSMonoReten = dec(TC::tcDe2, "vICMSMonoReten");
    i.vICMSMonoDif = dec(TC::tcDe2, "vICMSMonoDif");
    i.adRemICMSRet = dec(TC::tcDe4, "adRemICMSRet");
    i.vICMSMonoRet = dec(TC::tcDe2, "vICMSMonoRet");
    i.qBCMono = dec(TC::tcDe4, "qBCMono");
    i.qBCMonoReten = dec(TC::tcDe4, "qBCMonoReten");
    i.pRedAdRem = dec(TC::tcDe4, "pRedAdRem");
    // The reason is read only along with a reduction. With a zero percentage motRedAdRem keeps its
    // earlier value, so pRedAdRem has to be checked before it is used.
    if (!i.pRedAdRem.isZero())
        i.motRedAdRem = codigo(StrTomotRedAdRem, str("motRedAdRem"));
    i.qBCMonoRet = dec(TC::tcDe4, "qBCMonoRet");
    i.vICMSMonoOp = dec(TC::tcDe2, "vICMSMonoOp");
    i.vICMSSubstituto = dec(TC::tcDe2, "vICMSSubstituto");
    // Kept as three states: "1" is yes, "0" is no, and anything else, including a missing tag, is
    // tieNenhum, so that "not stated" is not confused with "no".
    const QString deduz = str("indDeduzDeson");
    i.indDeduzDeson = deduz == QLatin1String("1")   ? dfe::TIndicadorEx::tieSim
                      : deduz == QLatin1String("0") ? dfe::TIndicadorEx::tieNao
                                                    : dfe::TIndicadorEx::tieNenhum;
    i.cBenefRBC = str("cBenefRBC");

    // The code alone cannot tell these groups from the ordinary ones, so the group name refines
    // it. This has to stay last, because the lookups leave the ICMS group from which the fields
    // above are read.
    if (achou(4, QStringLiteral("ICMSPart"))) {
        // Code 10 inside ICMSPart becomes cstPart10 and 90 becomes cstPart90; any other code is
        // left as read. Without this, a shared operation would look like a plain code 10 or 90.
        if (i.CST == TdznCSTIcms::cst10)
            i.CST = TdznCSTIcms::cstPart10;
        else if (i.CST == TdznCSTIcms::cst90)
            i.CST = TdznCSTIcms::cstPart90;
    } else if (achou(4, QStringLiteral("ICMSST"))) {
        // Same idea for the ICMSST group: 41 becomes cstRep41 and 60 becomes cstRep60. It is tried
        // only when ICMSPart was not found, so a code is changed at most once.
        if (i.CST == TdznCSTIcms::cst41)
            i.CST = TdznCSTIcms::cstRep41;
        else if (i.CST == TdznCSTIcms::cst60)
            i.CST = TdznCSTIcms::cstRep60;
    }
}

// ---- Totals, transport, billing, payment ------------------------------------------------------

void TNFeR::LerTotal()
{
    if (!achou(1, QStringLiteral("total")))
        return;
    TTotal &T = NFe->Total;
    // The three totals groups are siblings at level 2, each found below total no matter which of
    // them was read before.
    if (achou(2, QStringLiteral("ICMSTot"))) {
        TICMSTot &t = T.ICMSTot;
        t.vBC = dec(TC::tcDe2, "vBC");
        t.vICMS = dec(TC::tcDe2, "vICMS");
        t.vICMSDeson = dec(TC::tcDe2, "vICMSDeson");
        t.vFCPUFDest = dec(TC::tcDe2, "vFCPUFDest");
        t.vICMSUFDest = dec(TC::tcDe2, "vICMSUFDest");
        t.vICMSUFRemet = dec(TC::tcDe2, "vICMSUFRemet");
        t.vFCP = dec(TC::tcDe2, "vFCP");
        t.vBCST = dec(TC::tcDe2, "vBCST");
        t.vST = dec(TC::tcDe2, "vST");
        t.vFCPST = dec(TC::tcDe2, "vFCPST");
        t.vFCPSTRet = dec(TC::tcDe2, "vFCPSTRet");
        t.qBCMono = dec(TC::tcDe2, "qBCMono");
        t.vICMSMono = dec(TC::tcDe2, "vICMSMono");
        t.qBCMonoReten = dec(TC::tcDe2, "qBCMonoReten");
        t.vICMSMonoReten = dec(TC::tcDe2, "vICMSMonoReten");
        t.qBCMonoRet = dec(TC::tcDe2, "qBCMonoRet");
        t.vICMSMonoRet = dec(TC::tcDe2, "vICMSMonoRet");
        t.vProd = dec(TC::tcDe2, "vProd");
        t.vFrete = dec(TC::tcDe2, "vFrete");
        t.vSeg = dec(TC::tcDe2, "vSeg");
        t.vDesc = dec(TC::tcDe2, "vDesc");
        t.vII = dec(TC::tcDe2, "vII");
        t.vIPI = dec(TC::tcDe2, "vIPI");
        t.vIPIDevol = dec(TC::tcDe2, "vIPIDevol");
        t.vPIS = dec(TC::tcDe2, "vPIS");
        t.vCOFINS = dec(TC::tcDe2, "vCOFINS");
        t.vOutro = dec(TC::tcDe2, "vOutro");
        t.vNF = dec(TC::tcDe2, "vNF");
        t.vTotTrib = dec(TC::tcDe2, "vTotTrib");
    }
    if (achou(2, QStringLiteral("ISSQNtot"))) {
        TISSQNtot &t = T.ISSQNtot;
        t.vServ = dec(TC::tcDe2, "vServ");
        t.vBC = dec(TC::tcDe2, "vBC");
        t.vISS = dec(TC::tcDe2, "vISS");
        t.vPIS = dec(TC::tcDe2, "vPIS");
        t.vCOFINS = dec(TC::tcDe2, "vCOFINS");
        // These fields are read only under v3(); for earlier layouts they stay untouched.
        if (v3()) {
            t.dCompet = data("dCompet");
            t.vDeducao = dec(TC::tcDe2, "vDeducao");
            t.vOutro = dec(TC::tcDe2, "vOutro");
            t.vDescIncond = dec(TC::tcDe2, "vDescIncond");
            t.vDescCond = dec(TC::tcDe2, "vDescCond");
            t.vISSRet = dec(TC::tcDe2, "vISSRet");
            // Set first so that an absent tag gives a definite "none". The converter is called
            // only when there is text, and its answer to blank input does not matter.
            t.cRegTrib = dfe::TdznRegTribISSQN::RTISSNenhum;
            const QString reg = str("cRegTrib");
            if (!reg.isEmpty())
                t.cRegTrib = codigo(dfe::StrToRegTribISSQN, reg);
        }
    }
    if (achou(2, QStringLiteral("retTrib"))) {
        TretTrib &t = T.retTrib;
        t.vRetPIS = dec(TC::tcDe2, "vRetPIS");
        t.vRetCOFINS = dec(TC::tcDe2, "vRetCOFINS");
        t.vRetCSLL = dec(TC::tcDe2, "vRetCSLL");
        t.vBCIRRF = dec(TC::tcDe2, "vBCIRRF");
        t.vIRRF = dec(TC::tcDe2, "vIRRF");
        t.vBCRetPrev = dec(TC::tcDe2, "vBCRetPrev");
        t.vRetPrev = dec(TC::tcDe2, "vRetPrev");
    }
}

void TNFeR::LerTransp()
{
    if (!achou(1, QStringLiteral("transp")))
        return;
    TTransp &T = NFe->Transp;
    // The three direct fields come first, as the lookups for carrier, vehicle and volumes leave
    // the transp level.
    T.modFrete = codigo(StrTomodFrete, str("modFrete"));
    T.vagao = str("vagao");
    T.balsa = str("balsa");

    if (achou(2, QStringLiteral("transporta"))) {
        TTransporta &t = T.Transporta;
        t.CNPJCPF = cnpjCpf(t.TagCNPJCPF);
        t.xNome = str("xNome");
        t.IE = str("IE");
        t.xEnder = str("xEnder");
        t.xMun = str("xMun");
        t.UF = str("UF");
    }
    if (achou(2, QStringLiteral("retTransp"))) {
        TretTransp &r = T.retTransp;
        r.vServ = dec(TC::tcDe2, "vServ");
        r.vBCRet = dec(TC::tcDe2, "vBCRet");
        r.pICMSRet = dec(TC::tcDe2, "pICMSRet");
        r.vICMSRet = dec(TC::tcDe2, "vICMSRet");
        r.CFOP = esp("CFOP");
        // Parsed strictly, unlike the cMunFG fields in LerIde and LerImposto: once a retTransp
        // group is present, a blank or malformed municipality stops the whole read with
        // EConvertError.
        r.cMunFG = inteiroEstrito(str("cMunFG"));
    }
    if (achou(2, QStringLiteral("veicTransp"))) {
        T.veicTransp.placa = str("placa");
        T.veicTransp.UF = str("UF");
        T.veicTransp.RNTC = str("RNTC");
    }
    // Cleared only once transp has been found. Without that group the method has already returned,
    // and trailers and volumes from an earlier read stay in the object.
    T.Reboque.Clear();
    for (int n = 1; achou(2, QStringLiteral("reboque"), n); ++n) {
        TreboqueCollectionItem &r = T.Reboque.New();
        r.placa = str("placa");
        r.UF = str("UF");
        r.RNTC = str("RNTC");
    }
    T.Vol.Clear();
    for (int n = 1; achou(2, QStringLiteral("vol"), n); ++n) {
        TVolCollectionItem &v = T.Vol.New();
        v.qVol = inteiro("qVol");
        v.esp = str("esp");
        v.marca = str("marca");
        v.nVol = str("nVol");
        v.pesoL = dec(TC::tcDe3, "pesoL");
        v.pesoB = dec(TC::tcDe3, "pesoB");
        v.Lacres.Clear();
        // Seals are counted within the current volume: with two seals on the first and one on the
        // second, k runs 1, 2 and then 1 again.
        for (int k = 1; achou(3, QStringLiteral("lacres"), k); ++k)
            v.Lacres.New().nLacre = str("nLacre");
    }
}

void TNFeR::LerCobr()
{
    if (!achou(1, QStringLiteral("cobr")))
        return;
    TCobr &C = NFe->Cobr;
    // cobr acts as a gate; fat and dup are then looked up at level 1, so their ordinals are
    // counted over the document and not below cobr.
    if (achou(1, QStringLiteral("fat"))) {
        C.Fat.nFat = str("nFat");
        C.Fat.vOrig = dec(TC::tcDe2, "vOrig");
        C.Fat.vDesc = dec(TC::tcDe2, "vDesc");
        C.Fat.vLiq = dec(TC::tcDe2, "vLiq");
    }
    C.Dup.Clear();
    for (int n = 1; achou(1, QStringLiteral("dup"), n); ++n) {
        TDupCollectionItem &d = C.Dup.New();
        d.nDup = str("nDup");
        d.dVenc = data("dVenc");
        d.vDup = dec(TC::tcDe2, "vDup");
    }
}

void TNFeR::LerPag()
{
    // Earlier layouts have no payment group, and the list is left alone for them. The v4() test
    // below is reached only past this one, so a version 4 document has to satisfy both.
    if (!v3())
        return;
    TpagCollection &P = NFe->pag;
    P.Clear();
    QString grupo = QStringLiteral("pag");
    if (v4()) {
        // Under v4() a single pag holds the change amount and a detPag for each payment. Before
        // that, every pag was a payment itself, so the name of the repeated group is switched and
        // one loop serves both layouts.
        if (achou(1, QStringLiteral("pag")))
            P.vTroco = dec(TC::tcDe2, "vTroco");
        grupo = QStringLiteral("detPag");
    }
    for (int n = 1; achou(1, grupo, n); ++n) {
        TpagCollectionItem &p = P.New();
        p.indPag = codigo(StrToIndpag, str("indPag"));
        p.tPag = codigo(StrToFormaPagamento, str("tPag"));
        p.xPag = str("xPag");
        p.vPag = dec(TC::tcDe2, "vPag");
        p.dPag = data("dPag");
        p.CNPJPag = str("CNPJPag");
        p.UFPag = str("UFPag");
        // Card details are sought below the payment just selected, so the common fields above must
        // be read first. A payment without card keeps these members as New() created them.
        if (achou(2, QStringLiteral("card"))) {
            p.tpIntegra = codigo(dfe::StrTotpIntegra, str("tpIntegra"));
            p.CNPJ = str("CNPJ");
            p.tBand = codigo(StrToBandeiraCartao, str("tBand"));
            p.cAut = str("cAut");
            p.CNPJReceb = str("CNPJReceb");
            p.idTermPag = str("idTermPag");
        }
    }
}

// ---- Additional groups, signature and protocol ------------------------------------------------

void TNFeR::LerInfAdic()
{
    if (!achou(1, QStringLiteral("infAdic")))
        return;
    TInfAdic &A = NFe->InfAdic;
    // Both texts are direct children of infAdic and are read before the loops move the selection
    // to an observation or a process reference.
    A.infAdFisco = str("infAdFisco");
    A.infCpl = str("infCpl");
    A.obsCont.Clear();
    for (int n = 1; achou(2, QStringLiteral("obsCont"), n); ++n) {
        TobsContCollectionItem &o = A.obsCont.New();
        o.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
        o.xTexto = str("xTexto");
    }
    A.obsFisco.Clear();
    for (int n = 1; achou(2, QStringLiteral("obsFisco"), n); ++n) {
        TobsFiscoCollectionItem &o = A.obsFisco.New();
        o.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
        o.xTexto = str("xTexto");
    }
    A.procRef.Clear();
    for (int n = 1; achou(2, QStringLiteral("procRef"), n); ++n) {
        TprocRefCollectionItem &p = A.procRef.New();
        p.nProc = str("nProc");
        p.indProc = codigo(StrToindProc, str("indProc"));
        p.tpAto = codigo(StrTotpAto, str("tpAto"));
    }
}

void TNFeR::LerCana()
{
    if (!achou(1, QStringLiteral("cana")))
        return;
    TCana &C = NFe->cana;
    C.safra = str("safra");
    C.ref = str("ref");
    // The season totals are kept as Decimal with the ten-decimal field type, whereas the daily
    // quantity below uses the same field type but is stored as Currency.
    C.qTotMes = exato(TC::tcDe10, "qTotMes");
    C.qTotAnt = exato(TC::tcDe10, "qTotAnt");
    C.qTotGer = exato(TC::tcDe10, "qTotGer");
    C.vFor = dec(TC::tcDe2, "vFor");
    C.vTotDed = dec(TC::tcDe2, "vTotDed");
    C.vLiqFor = dec(TC::tcDe2, "vLiqFor");
    C.fordia.Clear();
    for (int n = 1; achou(2, QStringLiteral("forDia"), n); ++n) {
        TForDiaCollectionItem &f = C.fordia.New();
        // The day is an attribute of forDia, not a child element, and is parsed strictly: a
        // missing or non-numeric day ends the whole read.
        f.dia = inteiroEstrito(Leitor.rAtributo(QStringLiteral("dia")));
        f.qtde = dec(TC::tcDe10, "qtde");
    }
    C.deduc.Clear();
    for (int n = 1; achou(2, QStringLiteral("deduc"), n); ++n) {
        TDeducCollectionItem &d = C.deduc.New();
        d.xDed = str("xDed");
        d.vDed = dec(TC::tcDe2, "vDed");
    }
}

void TNFeR::LerAssinatura()
{
    // In the NF-e layout the signature is a sibling of infNFe, and the selection may be anywhere
    // after the earlier readers, so the search restarts from the whole document. There is no
    // presence test; an unsigned document simply supplies no values.
    Leitor.Grupo = Leitor.Arquivo;
    dfe::TSignature &s = NFe->signature;
    s.URI = Leitor.rAtributo(QStringLiteral("Reference URI="));
    s.DigestValue = str("DigestValue");
    s.SignatureValue = str("SignatureValue");
    s.X509Certificate = str("X509Certificate");
}

void TNFeR::LerAgropecuario()
{
    if (!achou(1, QStringLiteral("agropecuario")))
        return;
    Tagropecuario &A = NFe->agropecuario;
    // The two groups are alternatives: guiaTransito is looked up only when defensivo is not found,
    // so one read fills at most one of them.
    if (achou(2, QStringLiteral("defensivo"))) {
        A.defensivo.nReceituario = str("nReceituario");
        A.defensivo.CPFRespTec = str("CPFRespTec");
    } else if (achou(2, QStringLiteral("guiaTransito"))) {
        A.guiaTransito.UFGuia = str("UFGuia");
        A.guiaTransito.tpGuia = StrToTtpGuia(str("tpGuia"));
        A.guiaTransito.serieGuia = str("serieGuia");
        // Passing through int normalises the number, so "0012" is stored as "12".
        A.guiaTransito.nGuia = QString::number(inteiro("nGuia"));
    }
}

void TNFeR::LerProtNFe()
{
    // An invoice that has not been authorised yet has no protocol. procNFe then keeps its earlier
    // contents, so an object used for several reads can still show the previous protocol.
    if (!achou(1, QStringLiteral("protNFe")))
        return;
    TProcNFe &p = NFe->procNFe;
    // The fields belong to infProt, as the mandatory-group check shows, but are read from protNFe
    // without selecting the inner group. Missing ones cause no error here; that is left to
    // VerificarGruposObrigatorios.
    p.tpAmb = codigo(dfe::StrToTpAmb, str("tpAmb"));
    p.verAplic = str("verAplic");
    p.chNFe = str("chNFe");
    p.dhRecbto = dataHora("dhRecbto");
    p.nProt = str("nProt");
    p.digVal = str("digVal");
    p.cStat = inteiro("cStat");
    p.xMotivo = str("xMotivo");
    p.cMsg = inteiro("cMsg");
    p.xMsg = str("xMsg");
}

} // namespace nfe
