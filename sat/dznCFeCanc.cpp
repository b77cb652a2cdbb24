/*
 * Models a cancellation CF-e and converts it to and from XML. TCFeCanc holds the data and the last
 * text written or read; its GerarXML runs a TCFeCancW over the model and its SetXMLString a
 * TCFeCancR. Both work on the caller's object by reference, so the model must outlive them.
 * Reading clears the model first, and writing sets the signature's URI, so neither leaves the
 * object as it was. A kept text takes precedence over the fields until GerarXML, SetXMLString or a
 * clear replaces it.
 */
#include "sat/dznCFeCanc.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/Valor.h"
#include "platform/TextoUtil.h"

namespace sat::dznCFeCanc {

namespace {
using TC = dfe::TdznTipoCampo;
using TA = dfe::TdznTagAssinatura;

// Literals are decoded as UTF-8 so that the accented letters in the alert descriptions come
// through.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Formats the layout version with two decimals, so 0.07 gives "0.07". A double that cannot be
// turned into a Decimal is written as "0.00".
QString versaoTexto(double v)
{
    const auto d = dfe::Decimal::deDouble(v);
    return d ? d->formatar(2) : S("0.00");
}
} // namespace

// ---- Model ------------------------------------------------------------------------------------

void TInfCFe::Clear()
{
    versao = 0.0;
    ID.clear();
    chCanc.clear();
}

void Tide::Clear()
{
    cUF = 0;
    modelo = 0;
    nserieSAT = 0;
    numeroCaixa = 0;
    CNPJ.clear();
    signAC.clear();
    ClearSessao();
}

void Tide::ClearSessao()
{
    cNF = 0;
    nCFe = 0;
    cDV = 0;
    m_dhEmi.Clear();
    assinaturaQRCODE.clear();
}

void TenderEmit::Clear()
{
    xLgr.clear();
    nro.clear();
    xCpl.clear();
    xBairro.clear();
    xMun.clear();
    CEP = 0;
}

void TEmit::Clear()
{
    CNPJ.clear();
    xNome.clear();
    xFant.clear();
    EnderEmit.Clear();
    IE.clear();
    IM.clear();
}

TCFeCanc::TCFeCanc()
{
    Clear();
}

void TCFeCanc::Clear()
{
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

// Leaves infCFe and Emit alone and keeps the terminal's part of ide (cUF, modelo, nserieSAT,
// numeroCaixa, CNPJ, signAC). The output switches such as IdentarXML survive both this and Clear.
void TCFeCanc::ClearSessao()
{
    m_XMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest.Clear();
    Total.Clear();
    InfAdic.Clear();
    signature.Clear();
}

QByteArray TCFeCanc::GerarXML(bool ApenasTagsAplicacao)
{
    TCFeCancW writer(*this);
    writer.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    writer.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    writer.Gerador.Opcoes.IdentarXML = IdentarXML;
    writer.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    // The result and the alerts are dropped with the local writer, so a caller who needs them must
    // use TCFeCancW directly. The writer's own Opcoes keep their defaults, so a signature is
    // written only when the model already holds a complete one.
    writer.GerarXml(ApenasTagsAplicacao);
    m_XMLOriginal = ComDeclaracaoUTF8(writer.Gerador.ArquivoFormatoXML);
    return m_XMLOriginal;
}

QByteArray TCFeCanc::GetAsXMLString()
{
    // Fields changed since the text was kept are not reflected here; only an empty text causes a
    // new document to be written.
    if (!m_XMLOriginal.isEmpty())
        return m_XMLOriginal;
    return GerarXML(false);
}

void TCFeCanc::SetXMLString(const QByteArray &AValue)
{
    TCFeCancR reader(*this);
    reader.Leitor.Arquivo = TextoParaLeitura(AValue);
    reader.LerXml();
    // Must follow LerXml, which calls TCFeCanc::Clear and so empties m_XMLOriginal.
    m_XMLOriginal = AValue;
}

bool TCFeCanc::LoadFromFile(const QString &AFileName)
{
    SetXMLString(LerArquivo(AFileName));
    // Set after SetXMLString, since the clear inside it also empties NomeArquivo.
    NomeArquivo = AFileName;
    return true;
}

bool TCFeCanc::SaveToFile(const QString &AFileName)
{
    // Writes the kept text when there is one, so a document that was loaded is saved as it was
    // read, not generated again.
    GravarArquivo(AFileName, GetAsXMLString());
    NomeArquivo = AFileName;
    return true;
}

// ---- Writer -----------------------------------------------------------------------------------

TCFeCancW::TCFeCancW(TCFeCanc &AOwner)
    : m_CFeCanc(AOwner)
{
    Gerador.IgnorarTagNivel = S("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
}

// SoDigitos drops a "CFe" prefix, so the name is the same with or without it. An empty key gives
// just "-can-cfe.xml".
QString TCFeCancW::ObterNomeArquivo() const
{
    return SoDigitos(m_CFeCanc.infCFe.ID) + S("-can-cfe.xml");
}

// Writes the groups in document order, in one of two forms. An alert does not stop the writing:
// the text is complete in Gerador even when the result is false.
bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao)
{
    TCFeCanc &c = m_CFeCanc;
    const bool completo = !ApenasTagsAplicacao;
    // Gives the stated minimum occurrence in the full document and -1 in the request. Fields that
    // pass a plain 1, such as signAC and numeroCaixa, are treated alike in both forms.
    auto occ = [&](qint16 o) { return completo ? o : qint16(-1); };

    Gerador.wGrupo(S("?xml version=\"1.0\" encoding=\"UTF-8\"?"), QString(), false);
    Gerador.wGrupo(S("CFeCanc"));

    QString infCFe = S("infCFe");
    if (completo) {
        QString id = c.infCFe.ID;
        // The model keeps the key without its prefix, so it is added back here. The test ignores
        // case and avoids doubling a prefix already present; an empty key stays empty.
        if (!id.isEmpty() && !id.startsWith(S("CFe"), Qt::CaseInsensitive))
            id.prepend(S("CFe"));
        infCFe += S(" versao=\"") + versaoTexto(c.infCFe.versao) + S("\" Id=\"") + EscaparAtributo(id) + QLatin1Char('"');
    }
    // Present in both forms, as it names the sale to cancel. No prefix is added, unlike Id, so
    // chCanc must already hold "CFe". Attribute values are joined into the tag text by hand, hence
    // the escaping.
    infCFe += S(" chCanc=\"") + EscaparAtributo(c.infCFe.chCanc) + QLatin1Char('"');
    Gerador.wGrupo(infCFe, S("A01"));

    Gerador.wCampo(TC::tcDatCFe, S("A03"), S("dEmi"), 8, 8, occ(0), c.infCFe.dEmi(), S("Data de emissão"));
    Gerador.wCampo(TC::tcHorCFe, S("A04"), S("hEmi"), 6, 6, occ(0), c.infCFe.hEmi(), S("Hora de emissão"));

    Gerador.wGrupo(S("ide"), S("B01"));
    Gerador.wCampo(TC::tcInt, S("B02"), S("cUF"), 2, 2, occ(1), c.ide.cUF, S("Código da UF do emitente do Documento Fiscal"));
    if (completo && !dfe::ValidarCodigoUF(c.ide.cUF))
        Gerador.wAlerta(S("B02"), S("cUF"), S("Código da UF do emitente do Documento Fiscal"), S("Conteúdo inválido"));
    Gerador.wCampo(TC::tcInt, S("B03"), S("cNF"), 6, 6, occ(1), c.ide.cNF, S("Código numérico aleatório"));
    Gerador.wCampo(TC::tcInt, S("B04"), S("mod"), 2, 2, occ(1), c.ide.modelo, S("Código do modelo do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, S("B05"), S("nserieSAT"), 9, 9, occ(1), c.ide.nserieSAT, S("Número de série do SAT"));
    Gerador.wCampo(TC::tcInt, S("B06"), S("nCFe"), 6, 6, occ(1), c.ide.nCFe, S("Número do Cupom Fiscal Eletrônico"));
    Gerador.wCampo(TC::tcDatCFe, S("B07"), S("dEmi"), 8, 8, occ(1), c.ide.dEmi(), S("Data de emissão"));
    Gerador.wCampo(TC::tcHorCFe, S("B08"), S("hEmi"), 6, 6, occ(0), c.ide.hEmi(), S("Hora de emissão"));
    Gerador.wCampo(TC::tcInt, S("B09"), S("cDV"), 1, 1, occ(1), c.ide.cDV, S("Dígito verificador da chave de acesso"));
    Gerador.wCampoCNPJCPF(S("B11"), S("B11"), c.ide.CNPJ, true, true);
    Gerador.wCampo(TC::tcStr, S("B12"), S("signAC"), 344, 344, 1, c.ide.signAC, S("Assinatura do Aplicativo Comercial"));
    Gerador.wCampo(TC::tcStr, S("B13"), S("assinaturaQRCODE"), 441, 441, occ(1), c.ide.assinaturaQRCODE,
                   S("Assinatura digital para uso em QRCODE"));
    Gerador.wCampo(TC::tcInt, S("B14"), S("numeroCaixa"), 3, 3, 1, c.ide.numeroCaixa, S("Número do caixa"));
    Gerador.wGrupo(S("/ide"));

    // The request still carries this group, but empty: the issuer's data goes only into the full
    // document.
    Gerador.wGrupo(S("emit"), S("C01"));
    if (completo) {
        const TEmit &e = c.Emit;
        Gerador.wCampoCNPJCPF(S("C02"), S("C02"), e.CNPJ, true, true);
        Gerador.wCampo(TC::tcStr, S("C03"), S("xNome"), 1, 60, 1, e.xNome, S("Nome ou Razão Social do emitente"));
        Gerador.wCampo(TC::tcStr, S("C04"), S("xFant"), 1, 60, 0, e.xFant, S("Nome fantasia"));
        Gerador.wGrupo(S("enderEmit"), S("C05"));
        Gerador.wCampo(TC::tcStr, S("C06"), S("xLgr"), 2, 60, 1, e.EnderEmit.xLgr, S("Logradouro"));
        Gerador.wCampo(TC::tcStr, S("C07"), S("nro"), 1, 60, 1, dfe::ExecutarAjusteTagNro(Opcoes.AjustarTagNro, e.EnderEmit.nro),
                       S("Número"));
        Gerador.wCampo(TC::tcStr, S("C08"), S("xCpl"), 1, 60, 0, e.EnderEmit.xCpl, S("Complemento"));
        Gerador.wCampo(TC::tcStr, S("C09"), S("xBairro"), 2, 60, 1, e.EnderEmit.xBairro, S("Bairro"));
        Gerador.wCampo(TC::tcStr, S("C10"), S("xMun"), 2, 60, 1, e.EnderEmit.xMun, S("Nome do município"));
        Gerador.wCampo(TC::tcInt, S("C11"), S("CEP"), 8, 8, 1, e.EnderEmit.CEP, S("Código do CEP"));
        Gerador.wGrupo(S("/enderEmit"));
        // Punctuation is removed and short numbers are filled with spaces on the right:
        // "123.456.789" becomes nine digits and three spaces. An empty IE becomes twelve spaces,
        // and one of twelve digits or more is not cut.
        QString ie = SoDigitos(e.IE);
        if (ie.size() < 12)
            ie = ie.leftJustified(12, QLatin1Char(' '));
        Gerador.wCampo(TC::tcStrOrig, S("C12"), S("IE"), 2, 14, 1, ie, S("Inscrição Estadual"));
        Gerador.wCampo(TC::tcStr, S("C13"), S("IM"), 1, 15, 0, e.IM, S("Inscrição Municipal"));
    }
    Gerador.wGrupo(S("/emit"));

    Gerador.wGrupo(S("dest"), S("E01"));
    // A request carries the recipient's document only for layouts below 0.07; from 0.07 on the
    // group is left empty. A cleared version is 0.0 and so counts as below.
    if (c.infCFe.versao < 0.07 || completo)
        Gerador.wCampoCNPJCPF(S("E02"), S("E03"), c.Dest.CNPJCPF, false, true);
    Gerador.wGrupo(S("/dest"));

    Gerador.wGrupo(S("total"), S("W01"));
    Gerador.wCampo(TC::tcDe2, S("W11"), S("vCFe"), 1, 15, occ(1), c.Total.vCFe, S("Valor Total do CF-e"));
    Gerador.wGrupo(S("/total"));

    const TobsFiscoCollection &obs = c.InfAdic.obsFisco;
    // With no observations the group is left out altogether; with some, the request gets an empty
    // infAdic and the full document gets the entries.
    if (!obs.isEmpty()) {
        Gerador.wGrupo(S("infAdic"), S("Z01"));
        if (completo) {
            // Exceeding ten only records an alert; the loop still writes every observation.
            if (obs.Count() > 10)
                Gerador.wAlerta(S("Z03"), S("obsFisco"), S("Observação do Fisco"),
                                S("Número de ocorrências maior que o máximo permitido - Máximo ") + S("10"));
            for (const TobsFiscoCollectionItem &o : obs) {
                const QString campo = platform::trimControle(o.xCampo);
                Gerador.wGrupo(S("obsFisco xCampo=\"") + EscaparAtributo(campo) + QLatin1Char('"'), S("Z04"));
                // The length is taken from the trimmed name before escaping, so an ampersand
                // counts as one character although its escaped form is longer.
                if (campo.size() > 20)
                    Gerador.wAlerta(S("Z04"), S("xCampo"), S("Identificação do campo"), S("Tamanho maior que o máximo permitido"));
                if (campo.isEmpty())
                    Gerador.wAlerta(S("Z04"), S("xCampo"), S("Identificação do campo"), S("Nenhum valor informado"));
                Gerador.wCampo(TC::tcStr, S("Z05"), S("xTexto"), 1, 60, 1, o.xTexto, S("Conteúdo do campo"));
                Gerador.wGrupo(S("/obsFisco"));
            }
        }
        Gerador.wGrupo(S("/infAdic"));
    }

    Gerador.wGrupo(S("/infCFe"));

    const dfe::TSignature &sig = c.signature;
    // A partly filled signature is neither signed nor unsigned. With only DigestValue set, for
    // example, both conditional options below write no signature; taSempre still does.
    const bool assinada = !sig.DigestValue.isEmpty() && !sig.SignatureValue.isEmpty() && !sig.X509Certificate.isEmpty();
    const bool semAssinatura = sig.DigestValue.isEmpty() && sig.SignatureValue.isEmpty() && sig.X509Certificate.isEmpty();
    bool assinar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TA::taNunca: assinar = false; break;
    case TA::taSempre: assinar = true; break;
    case TA::taSomenteSeAssinada: assinar = assinada; break;
    case TA::taSomenteParaNaoAssinada: assinar = semAssinatura; break;
    }
    if (assinar) {
        // Changes the model, replacing any URI read earlier with the digits of the current key.
        c.signature.URI = SoDigitos(c.infCFe.ID);
        c.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        // Taken here, after infCFe has been closed, so that the signature block is indented at the
        // level where it is inserted.
        c.signature.Gerador.Opcoes.NivelIdentacao = Gerador.Opcoes.NivelIdentacao;
        c.signature.Gerador.Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
        c.signature.GerarXML();
        Gerador.wTexto(c.signature.Gerador.ArquivoFormatoXML);
    }

    Gerador.wGrupo(S("/CFeCanc"));
    return Gerador.ListaDeAlertas.isEmpty();
}

// ---- Reader -----------------------------------------------------------------------------------

TCFeCancR::TCFeCancR(TCFeCanc &AOwner)
    : m_CFeCanc(AOwner)
{
}

// Fills the model group by group. rExtrai selects the group that the following rCampo and
// rAtributo calls read from, so each block of reads depends on the extraction just before it. A
// group that is not found leaves its fields as Clear set them.
bool TCFeCancR::LerXml()
{
    dfe::TLeitor &L = Leitor;
    TCFeCanc &c = m_CFeCanc;
    auto str = [&](const char *tag) { return L.rCampo(TC::tcStr, S(tag)).toString(); };
    auto inteiro = [&](const char *tag) { return L.rCampo(TC::tcInt, S(tag)).toInt(); };

    // A caller may have parsed the text already; in that case the existing tree is used.
    if (!L.EmArvore())
        L.AnalisarXml();
    // Done after parsing, so an exception raised by AnalisarXml would leave the old model in
    // place.
    c.Clear();

    if (!L.rExtrai(1, S("infCFe")).isEmpty()) {
        // Upper-casing first lets one removal match any spelling of the prefix: "CFe35" becomes
        // "CFE35" and then "35". The writer puts the prefix back, whereas chCanc is kept as it
        // stands.
        c.infCFe.ID = L.rAtributo(S("Id")).toUpper().remove(S("CFE"));
        const auto v = dfe::Decimal::ler(platform::trimControle(L.rAtributo(S("versao"))));
        // Going through text gives the same double as the literal 0.07 that the writer compares
        // with. A missing or unreadable version becomes 0.0.
        c.infCFe.versao = v ? v->texto().toDouble() : 0.0;
        c.infCFe.chCanc = L.rAtributo(S("chCanc"));
        c.infCFe.setdEmi(L.rCampo(TC::tcDatCFe, S("dEmi")).toDate());
        c.infCFe.sethEmi(L.rCampo(TC::tcHorCFe, S("hEmi")).toTime());
    }

    if (!L.rExtrai(1, S("ide")).isEmpty()) {
        c.ide.cUF = inteiro("cUF");
        c.ide.cNF = inteiro("cNF");
        c.ide.modelo = inteiro("mod");
        c.ide.nserieSAT = inteiro("nserieSAT");
        c.ide.nCFe = inteiro("nCFe");
        c.ide.setdEmi(L.rCampo(TC::tcDatCFe, S("dEmi")).toDate());
        c.ide.sethEmi(L.rCampo(TC::tcHorCFe, S("hEmi")).toTime());
        c.ide.cDV = inteiro("cDV");
        c.ide.CNPJ = L.rCampo(TC::tcEsp, S("CNPJ")).toString();
        c.ide.signAC = str("signAC");
        c.ide.assinaturaQRCODE = str("assinaturaQRCODE");
        c.ide.numeroCaixa = inteiro("numeroCaixa");
    }

    if (!L.rExtrai(1, S("emit")).isEmpty()) {
        c.Emit.CNPJ = L.rCampoCNPJCPF();
        c.Emit.xNome = str("xNome");
        c.Emit.xFant = str("xFant");
        c.Emit.IE = str("IE");
        c.Emit.IM = str("IM");
        // Read after the direct fields of emit, because this extraction narrows the current group
        // to the address.
        if (!L.rExtrai(2, S("enderEmit")).isEmpty()) {
            TenderEmit &e = c.Emit.EnderEmit;
            e.xLgr = str("xLgr");
            e.nro = str("nro");
            e.xCpl = str("xCpl");
            e.xBairro = str("xBairro");
            e.xMun = str("xMun");
            e.CEP = inteiro("CEP");
        }
    }

    if (!L.rExtrai(1, S("dest")).isEmpty())
        c.Dest.CNPJCPF = L.rCampoCNPJCPF();

    if (!L.rExtrai(1, S("total")).isEmpty())
        c.Total.vCFe = L.rCampo(TC::tcDe2, S("vCFe")).toCurrency();

    if (!L.rExtrai(1, S("infAdic")).isEmpty()) {
        // Occurrences are numbered from 1, and the first one not found ends the loop. There is no
        // limit of ten here; the writer raises the alert for that.
        for (int n = 1; !L.rExtrai(2, S("obsFisco"), QString(), n).isEmpty(); ++n) {
            TobsFiscoCollectionItem &o = c.InfAdic.obsFisco.New();
            o.xCampo = L.rAtributo(S("xCampo"));
            o.xTexto = str("xTexto");
        }
    }

    // The signature lies outside infCFe, so the search is widened from the last extracted group to
    // the whole text. In an unsigned document the three values stay empty, which the writer takes
    // as not signed.
    L.Grupo = L.Arquivo;
    c.signature.URI = L.rAtributo(S("URI"), S("Reference"));
    c.signature.DigestValue = str("DigestValue");
    c.signature.SignatureValue = str("SignatureValue");
    c.signature.X509Certificate = str("X509Certificate");
    return true;
}

} // namespace sat::dznCFeCanc
