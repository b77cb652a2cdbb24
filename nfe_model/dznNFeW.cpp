/*
 * Turns a TNFe tree into the NF-e / NFC-e XML text. GerarXml fixes the layout switches and the
 * access key, opens the wrappers, has GerarInfNFe run the group methods in document order, and
 * then adds the QR-Code group, signature and protocol. The methods append to the shared Gerador,
 * which also gathers the alerts: a value that fails a check here is still written, and the result
 * tells whether the alert list stayed empty. The key and check digit go back into the document, so
 * they must be ready before GerarIde runs. The time helpers supply the state's UTC offset for the
 * date-time fields.
 */
#include "nfe_model/dznNFeW.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/MunicipiosIBGE.h"
#include "dfe_base/dznAuxiliar.h"
#include "nfe_model/dznNFeWAux.h"

#include <QHash>

namespace nfe {

using namespace escrita;

// ---- Time stamps ------------------------------------------------------------------------------

namespace {
// Picks a named zone instead of a fixed offset, so that the offset follows the rules in force on
// the date being written. Code 13 gives America/Manaus; code 35 has no case of its own and keeps
// America/Sao_Paulo.
QTimeZone criarFusoHorarioUF(int cUF)
{
    const char *id = "America/Sao_Paulo";
    switch (cUF) {
    case 12: id = "America/Rio_Branco"; break;
    case 11: id = "America/Porto_Velho"; break;
    case 13: id = "America/Manaus"; break;
    case 14: id = "America/Boa_Vista"; break;
    case 50: id = "America/Campo_Grande"; break;
    case 51: id = "America/Cuiaba"; break;
    case 15: case 16: id = "America/Belem"; break;
    case 17: id = "America/Araguaina"; break;
    case 21: case 22: case 23: case 24: case 25: id = "America/Fortaleza"; break;
    case 26: id = "America/Recife"; break;
    case 27: case 28: id = "America/Maceio"; break;
    case 29: id = "America/Bahia"; break;
    default: break;
    }
    QTimeZone tz(id);
    // An id missing from the system's zone data gives an invalid zone. The replacement is a fixed
    // offset of -10800 seconds, UTC-3, without daylight saving.
    if (!tz.isValid())
        tz = QTimeZone(-3 * 3600);
    return tz;
}
} // namespace

// The cache is thread_local, so it needs no lock. The zone is returned by value, which keeps
// callers clear of references that a later insert into the hash could invalidate.
QTimeZone FusoHorarioUF(int cUF)
{
    // Loading a zone reads the system's zone files: once per state and thread.
    thread_local QHash<int, QTimeZone> fusos;
    auto it = fusos.constFind(cUF);
    if (it == fusos.cend())
        it = fusos.insert(cUF, criarFusoHorarioUF(cUF));
    return *it;
}

// Shows the same instant on the state's clock: 12:00 UTC becomes 09:00 in a state at UTC-3.
// DateTimeWithTimeZone, by contrast, leaves the clock reading as it is and only adds an offset. An
// invalid moment comes back unchanged.
QDateTime MomentoNaUF(const QDateTime &momento, int cUF)
{
    return momento.isValid() ? momento.toTimeZone(FusoHorarioUF(cUF)) : momento;
}

namespace {
// Two or four digits into `p`.
char16_t *digitos(char16_t *p, int v, int largura)
{
    // Works from the last place to the first and drops digits that do not fit: in two places 7
    // gives 07 and 123 gives 23. A negative v would produce characters below '0', so callers pass
    // zero or more.
    for (int i = largura - 1; i >= 0; --i, v /= 10)
        p[i] = char16_t(u'0' + v % 10);
    return p + largura;
}

// yyyy-MM-ddTHH:mm:ss into `p` (20 characters of room); false outside years 0 to 9999.
bool escreveDh(char16_t *p, const QDateTime &dataHora)
{
    const QDate d = dataHora.date();
    const QTime t = dataHora.time();
    // Tested before anything is written to the buffer. An invalid QDate reports year 0 and would
    // pass, which is why both callers turn invalid date-times away first.
    if (d.year() < 0 || d.year() > 9999)
        return false;
    p = digitos(p, d.year(), 4);
    *p++ = u'-';
    p = digitos(p, d.month(), 2);
    *p++ = u'-';
    p = digitos(p, d.day(), 2);
    *p++ = u'T';
    p = digitos(p, t.hour(), 2);
    *p++ = u':';
    p = digitos(p, t.minute(), 2);
    *p++ = u':';
    // The last pair completes 14 digits and 5 separators, 19 characters in all. No terminator
    // follows.
    digitos(p, t.second(), 2);
    return true;
}

// Fallback for years that need a sign or a fifth digit and so do not fit the fixed buffers. Its
// text can be longer than the usual 19 characters.
QString dhPorExtenso(const QDateTime &dataHora)
{
    return dataHora.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           dataHora.time().toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

QString DateTimeTodh(const QDateTime &dataHora)
{
    if (!dataHora.isValid())
        return QString();
    char16_t buf[19];
    if (!escreveDh(buf, dataHora))
        return dhPorExtenso(dataHora);
    // The length is given explicitly because the buffer has no terminator.
    return QString(reinterpret_cast<const QChar *>(buf), 19);
}

// Produces 25 characters for years 0 to 9999: the 19 of the date and time, then sign, hours, colon
// and minutes. An invalid date-time gives an empty string, so the field is written without a value
// instead of with a made-up date.
QString DateTimeWithTimeZone(const QDateTime &dataHora, int cUF)
{
    if (!dataHora.isValid())
        return QString();
    // A moment with its own zone or offset keeps it; the state's offset is for clock times only.
    const bool proprio = dataHora.timeSpec() != Qt::LocalTime;
    // For a clock time, the date and time are rebuilt in the state's zone just to ask for the
    // offset; the digits written stay the same. 10:00 with cUF 13 at UTC-4 ends in 10:00:00-04:00,
    // whatever zone the machine runs in.
    const int offset = proprio ? dataHora.offsetFromUtc()
                           : QDateTime(dataHora.date(), dataHora.time(), FusoHorarioUF(cUF)).offsetFromUtc();
    // Whole minutes without the sign: -10800 seconds gives 180, which is split into 03 and 00. The
    // sign is taken from offset itself, because for -1800 seconds the hour part is 0 and could not
    // carry it.
    const int a = qAbs(offset) / 60;
    char16_t buf[25];
    if (!escreveDh(buf, dataHora))
        return dhPorExtenso(dataHora) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
    // escreveDh received the pointer by value, so buf still points at the start and the offset has
    // to begin at position 19.
    char16_t *p = buf + 19;
    *p++ = offset < 0 ? u'-' : u'+';
    // The remainder by 100 holds the hours to the two places reserved for them.
    p = digitos(p, a / 60 % 100, 2);
    *p++ = u':';
    digitos(p, a % 60, 2);
    return QString(reinterpret_cast<const QChar *>(buf), 25);
}

// ---- Frame ------------------------------------------------------------------------------------

TNFeW::TNFeW(TNFe &ANFe) : NFe(&ANFe)
{
    // The writer keeps the address of ANFe and no copy: the document must outlive it, and what the
    // Gerar methods store in NFe changes the caller's object.
    Gerador.IgnorarTagNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
    Gerador.Opcoes.QuebraLinha = QStringLiteral("|");
}

bool TNFeW::versao(double minimo) const
{
    // 3.10 stored as a double must count as 3.1 or later.
    return NFe->infNFe.Versao >= minimo - 1e-9;
}

// Adds an alert and nothing else. The callers have already written the surplus entries by then, so
// 1000 NFref entries all appear in the XML and GerarXml returns false.
void TNFeW::alertaMaximo(const QString &ID, const QString &TAG, int maximo, const QString &Descricao)
{
    Gerador.wAlerta(ID, TAG, Descricao,
                    QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") +
                        QString::number(maximo));
}

// Settles an option for the current document: fgtSomenteProducao is true only while Ide.tpAmb is
// taProducao, and fgtSomenteHomologacao only while it is taHomologacao. An option without a case
// here counts as "do not force".
bool TNFeW::ocorrenciaForcada(TForcarGeracaoTag opcao) const
{
    switch (opcao) {
    case TForcarGeracaoTag::fgtSempre: return true;
    case TForcarGeracaoTag::fgtSomenteProducao: return NFe->Ide.tpAmb == TdznTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao: return NFe->Ide.tpAmb == TdznTipoAmbiente::taHomologacao;
    default: return false;
    }
}

// Works out the city and state to be written and returns them through the first three parameters,
// leaving the document alone. The outputs are cleared before the inputs are read, so a caller must
// not pass the same string as both, or its value would be lost.
void TNFeW::AjustarMunicipioUF(QString &xUF, QString &xMun, int &cMun, int cPais, const QString &vxUF,
                               const QString &vxMun, int vcMun)
{
    xUF.clear();
    xMun.clear();
    // Whatever is not 1058 counts as abroad here, a cPais of 0 included. The TNFe constructor
    // presets 1058 for emitter and recipient, so an address whose country was left alone stays
    // domestic.
    if (cPais == 1058) {
        cMun = vcMun;
        xMun = vxMun;
        xUF = vxUF;
    } else {
        // Fixed values for an address abroad; the city and state in the document are ignored.
        cMun = 9999999;
        xMun = QStringLiteral("EXTERIOR");
        xUF = QStringLiteral("EX");
    }
    // Without this option the values go out as given, and no municipality table is read.
    if (!Opcoes.NormatizarMunicipios)
        return;
    // Fills in whichever half is missing: code 0 is looked up by name and state, an empty name by
    // code. If both are missing, only the first branch runs. The code 9999999 is left alone
    // because it stands for abroad and not for a municipality.
    if (cMun == 0 && xMun != QLatin1String("EXTERIOR")) {
        cMun = dfe::ObterCodigoMunicipio(xMun, xUF, Opcoes.PathArquivoMunicipios);
    } else if (xMun.isEmpty() && cMun != 9999999) {
        // A table file that cannot be read raises EDAZuDFeException out of GerarXml.
        xMun = dfe::ObterNomeMunicipio(cMun, xUF, Opcoes.PathArquivoMunicipios, true);
    }
}

// Writes the whole document and returns true when no alert was raised. It can be called again on
// the same object, because the alerts and the output text are emptied first.
bool TNFeW::GerarXml()
{
    TNFe &N = *NFe;
    Gerador.ListaDeAlertas.clear();

    // Two fixed decimals with a point: 4.0 becomes "4.00" and 3.1 becomes "3.10". The same text
    // goes into the versao attribute of nfeProc, infNFe and protNFe, so the three agree.
    Versao = QString::number(N.infNFe.Versao, 'f', 2);
    Usar_tcDe4 = versao(3.1);
    // These formats depend on the layout version and are settled before a group is written. Layout
    // 3.10 gets tcDe4 and tcDe10, 2.00 gets tcDe2 and tcDe10, and an older one gets tcDe2 and
    // tcDe4.
    FormatoValor4ou2 = Usar_tcDe4 ? TC::tcDe4 : TC::tcDe2;
    FormatoValor10ou4 = versao(2.0) ? TC::tcDe10 : TC::tcDe4;
    const QString atributoVersao = QStringLiteral("versao=\"") + Versao + QLatin1Char('"');

    // Access key; the drawn code goes back into the document so a second write keeps it.
    QString documento = N.Emit.CNPJCPF;
    // A separately issued invoice carries the CNPJ of the issuing body in its key, in place of the
    // emitter's.
    if (!N.Avulsa.CNPJ.isEmpty())
        documento = N.Avulsa.CNPJ;
    // Goes through the text code and not through a cast of the enumeration, so that the key holds
    // the same number that GerarIde writes in tpEmis. Text that is not a number would give 0.
    const int tpEmisCodigo = dfe::TpEmisToStr(N.Ide.tpEmis).toInt();
    ChaveNFe = dfe::GerarChaveAcesso(N.Ide.cUF, N.Ide.dEmi, documento, N.Ide.serie, N.Ide.nNF, tpEmisCodigo,
                                     N.Ide.cNF, N.Ide.modelo);
    // Must come before GerarInfNFe: GerarIde cuts cNF out of this Id, and the Id attribute of
    // infNFe is taken from it as well.
    N.infNFe.ID = QStringLiteral("NFe") + ChaveNFe;
    // Read back from the key itself: the key readers keep letters (alphanumeric CNPJ), so the "NFe"
    // prefix of the Id would shift every position.
    N.Ide.cDV = dfe::ExtrairDigitoChaveAcesso(ChaveNFe);
    N.Ide.cNF = dfe::ExtrairCodigoChaveAcesso(ChaveNFe);

    // What follows only appends, so text left from an earlier run would otherwise stay in front of
    // the new document.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();

    // Decides both the opening and the closing of nfeProc. It is read once so that the two cannot
    // disagree and leave the element unbalanced.
    const bool protocolado = !N.procNFe.nProt.isEmpty();
    if (protocolado)
        Gerador.wGrupo(QStringLiteral("nfeProc ") + atributoVersao + QLatin1Char(' ') + NAME_SPACE);
    Gerador.wGrupo(QStringLiteral("NFe ") + NAME_SPACE);
    // This Id is the target of the signature's URI, set further down from the same infNFe.ID.
    Gerador.wGrupo(QStringLiteral("infNFe ") + atributoVersao + QStringLiteral(" Id=\"") + N.infNFe.ID +
                   QLatin1Char('"'));
    GerarInfNFe();
    Gerador.wGrupo(QStringLiteral("/infNFe"));

    // Stands after the end of infNFe and before the signature, so it lies outside the element the
    // signature refers to.
    if (!N.infNFeSupl.qrCode.isEmpty()) {
        Gerador.wGrupo(QStringLiteral("infNFeSupl"));
        QString qr = N.infNFeSupl.qrCode;
        // An address without "?p=" goes into a CDATA section, where characters such as & may stand
        // as they are. One with "?p=" is handed on plain.
        if (!qr.contains(QLatin1String("?p=")))
            qr = QStringLiteral("<![CDATA[") + qr + QStringLiteral("]]>");
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZX02"), QStringLiteral("qrCode"), 100, 600, 1, qr,
                       QStringLiteral("Texto com o QR-Code impresso no DANFE NFC-e."), false);
        if (versao(4.0))
            Gerador.wCampo(TC::tcStr, QStringLiteral("ZX03"), QStringLiteral("urlChave"), 21, 85, 1,
                           N.infNFeSupl.urlChave,
                           QStringLiteral("URL de consulta por chave de acesso a ser impressa no DANFE NFC-e"), false);
        Gerador.wGrupo(QStringLiteral("/infNFeSupl"));
    }

    const dfe::TSignature &s = N.signature;
    // The two flags are not opposites. A signature with, say, a DigestValue but no certificate is
    // neither signed nor unsigned, and both conditional options then leave the signature element
    // out.
    const bool assinada = !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
    const bool naoAssinada = s.DigestValue.isEmpty() && s.SignatureValue.isEmpty() && s.X509Certificate.isEmpty();
    // Starts at false, so an option value outside the four cases writes no signature.
    bool gerarAssinatura = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TdznTagAssinatura::taSempre: gerarAssinatura = true; break;
    case TdznTagAssinatura::taNunca: gerarAssinatura = false; break;
    case TdznTagAssinatura::taSomenteSeAssinada: gerarAssinatura = assinada; break;
    case TdznTagAssinatura::taSomenteParaNaoAssinada: gerarAssinatura = naoAssinada; break;
    }
    if (gerarAssinatura) {
        // The URI has to be in place before GerarXML builds the signature text. It is stored in
        // the document, as is the indentation option that makes the block match the rest.
        N.signature.URI = QStringLiteral("#NFe") + OnlyNumber(N.infNFe.ID);
        N.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        N.signature.GerarXML();
        // The signature has a generator of its own, so its finished text is appended directly.
        // This must happen before /NFe is closed, since the signature belongs inside NFe.
        Gerador.ArquivoFormatoXML += N.signature.Gerador.ArquivoFormatoXML;
    }
    Gerador.wGrupo(QStringLiteral("/NFe"));

    if (protocolado) {
        // The protocol values were unescaped when read: escape them again so the text parses.
        const TProcNFe &p = N.procNFe;
        // From layout 3.10 on, the time of receipt carries a UTC offset; older layouts have it
        // without one. A null time leaves the element empty in both cases.
        const QString dhRecbto = versao(3.1)
                                     ? DateTimeWithTimeZone(p.dhRecbto, N.Ide.cUF)
                                     : (p.dhRecbto.isValid()
                                            ? QDateTime(p.dhRecbto.date(), p.dhRecbto.time())
                                                  .toTimeZone(FusoHorarioUF(N.Ide.cUF))
                                                  .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                                            : QString());
        // Assembled as plain text and not field by field, so these elements appear even when their
        // value is empty, and no length check is applied to them. The values come from the
        // authority's answer and not from the issuer.
        QString prot = QStringLiteral("<protNFe ") + atributoVersao + QStringLiteral("><infProt><tpAmb>") +
                       dfe::TpAmbToStr(p.tpAmb) + QStringLiteral("</tpAmb><verAplic>") + EscaparXML(p.verAplic) +
                       QStringLiteral("</verAplic><chNFe>") + EscaparXML(p.chNFe) + QStringLiteral("</chNFe><dhRecbto>") +
                       dhRecbto + QStringLiteral("</dhRecbto><nProt>") + EscaparXML(p.nProt) +
                       QStringLiteral("</nProt><digVal>") + EscaparXML(p.digVal) + QStringLiteral("</digVal><cStat>") +
                       QString::number(p.cStat) + QStringLiteral("</cStat><xMotivo>") + EscaparXML(p.xMotivo) +
                       QStringLiteral("</xMotivo>");
        // The two message fields go out as a pair: a text with code 0 still writes cMsg as 0, and
        // a code without text writes an empty xMsg.
        if (p.cMsg > 0 || !p.xMsg.isEmpty())
            prot += QStringLiteral("<cMsg>") + QString::number(p.cMsg) + QStringLiteral("</cMsg><xMsg>") +
                    EscaparXML(p.xMsg) + QStringLiteral("</xMsg>");
        prot += QStringLiteral("</infProt></protNFe>");
        Gerador.wTexto(prot);
        Gerador.wGrupo(QStringLiteral("/nfeProc"));
    }
    // False means that there is something to report, not that the text is missing: the XML is
    // complete in Gerador in both cases, and the caller decides whether to use it.
    return Gerador.ListaDeAlertas.isEmpty();
}

// The calls follow the element order of the layout, which the schema prescribes, so they must not
// be rearranged. Unused groups are mostly left to the methods themselves, as in GerarAvulsa and
// GerarRetirada, which return at once; the tests here are for cases that depend on model or
// version.
void TNFeW::GerarInfNFe()
{
    TNFe &N = *NFe;
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    // A consumer invoice may go without a recipient. With model 65, no id and UF "SP" the group is
    // left out even if a name is present; the same data with UF "EX" writes it, as does any model
    // 55 document.
    if (!(N.Ide.modelo == 65 && N.Dest.CNPJCPF.isEmpty() && N.Dest.idEstrangeiro.isEmpty() &&
          N.Dest.EnderDest.UF != QLatin1String("EX")))
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarautXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // At layout 3.10 model 65 gets payment data and model 55 does not; from 4.00 both do.
    if ((versao(3.0) && N.Ide.modelo != 55) || versao(4.0))
        Gerarpag();
    if (versao(4.0))
        GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (versao(4.0))
        GerarinfRespTec();
    GerarAgropecuario();
}

// ---- ide --------------------------------------------------------------------------------------

void TNFeW::GerarIde()
{
    TNFe &N = *NFe;
    TIde &I = N.Ide;
    Gerador.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B02"), QStringLiteral("cUF"), 2, 2, 1, I.cUF,
                   QStringLiteral("Código IBGE da UF"));
    // The check only adds an alert beside the field already written. The same pattern is used for
    // the other codes in this unit.
    if (!dfe::ValidarCodigoUF(I.cUF))
        Gerador.wAlerta(QStringLiteral("B02"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"), MsgInvalido);
    // Taken from the Id without its "NFe" prefix, and written as text so that the zeros in front
    // survive: 123 becomes 00000123. This keeps the field equal to the code inside the key.
    Gerador.wCampo(TC::tcStr, QStringLiteral("B03"), QStringLiteral("cNF"), 8, 8, 1,
                   dfe::IntToStrZero(dfe::ExtrairCodigoChaveAcesso(N.infNFe.ID.mid(3)), 8),
                   QStringLiteral("Código do Documento Fiscal"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B04"), QStringLiteral("natOp"), 1, 60, 1, I.natOp,
                   QStringLiteral("Descrição da Natureza da Operação"));
    // From layout 4.00 on, ide no longer has this field; each payment entry has an indPag of its
    // own.
    if (!versao(4.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("B05"), QStringLiteral("indPag"), 1, 1, 1, IndpagToStr(I.indPag),
                       QStringLiteral("Indicador da forma de pagamento"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B06"), QStringLiteral("mod"), 2, 2, 1, I.modelo,
                   QStringLiteral("Modelo do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B07"), QStringLiteral("serie"), 1, 3, 1, I.serie,
                   QStringLiteral("Série do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B08"), QStringLiteral("nNF"), 1, 9, 1, I.nNF,
                   QStringLiteral("Numero do Documento Fiscal"));
    // From 3.00 on, date, time and offset share one field of 25 characters. Older layouts split
    // the date and the time into separate fields.
    if (versao(3.0)) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("B09"), QStringLiteral("dhEmi"), 25, 25, 1,
                       DateTimeWithTimeZone(I.dEmi, I.cUF), QStringLiteral("Data de emissão"));
        // A consumer invoice has no exit date, so dSaiEnt is ignored for model 65.
        if (I.modelo == 55 && I.dSaiEnt.isValid())
            Gerador.wCampo(TC::tcStr, QStringLiteral("B10"), QStringLiteral("dhSaiEnt"), 25, 25, 0,
                           DateTimeWithTimeZone(I.dSaiEnt, I.cUF),
                           QStringLiteral("Data de saída ou entrada da mercadoria/produto"));
    } else {
        Gerador.wCampo(TC::tcDat, QStringLiteral("B09"), QStringLiteral("dEmi"), 10, 10, 1, I.dEmi,
                       QStringLiteral("Data de emissão"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("B10"), QStringLiteral("dSaiEnt"), 10, 10, 0, I.dSaiEnt,
                       QStringLiteral("Data de saída ou entrada da mercadoria/produto"));
        // The hour makes sense only together with the day, so hSaiEnt is dropped when dSaiEnt is
        // not set.
        if (I.dSaiEnt.isValid())
            Gerador.wCampo(TC::tcHor, QStringLiteral("B10a"), QStringLiteral("hSaiEnt"), 8, 8, 0, I.hSaiEnt,
                           QStringLiteral("Hora de saída ou entrada da mercadoria/produto"));
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("B11"), QStringLiteral("tpNF"), 1, 1, 1, dfe::tpNFToStr(I.tpNF),
                   QStringLiteral("Tipo do Documento Fiscal"));
    if (versao(3.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("B11a"), QStringLiteral("idDest"), 1, 1, 1,
                       DestinoOperacaoToStr(I.idDest), QStringLiteral("Destino da Operação"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B12"), QStringLiteral("cMunFG"), 7, 7, 1, I.cMunFG,
                   QStringLiteral("Código do Município FG"));
    if (!dfe::ValidarMunicipio(I.cMunFG))
        Gerador.wAlerta(QStringLiteral("B12"), QStringLiteral("cMunFG"), QStringLiteral("Código do Município FG"),
                        MsgInvalido);
    // The place of the references depends on the layout: before 3.00 they stand between cMunFG and
    // tpImp, from 3.00 on at the end of ide. The two version tests exclude each other, so the list
    // is written once.
    if (!versao(3.0)) {
        GerarIdeNFref();
        // The nested groups were opened under their own ids. The fields that follow belong to ide
        // again, so its id is restored.
        Gerador.setIDNivel(u"B01");
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("B21"), QStringLiteral("tpImp"), 1, 1, 1, dfe::TpImpToStr(I.tpImp),
                   QStringLiteral("Formato de Impressão do Documento Auxiliar"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B22"), QStringLiteral("tpEmis"), 1, 1, 1, dfe::TpEmisToStr(I.tpEmis),
                   QStringLiteral("Tipo de Emissão"));
    // GerarXml took this digit from the key just before, so it matches the Id.
    Gerador.wCampo(TC::tcInt, QStringLiteral("B23"), QStringLiteral("cDV"), 1, 1, 1, I.cDV,
                   QStringLiteral("Digito Verificador"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B24"), QStringLiteral("tpAmb"), 1, 1, 1, dfe::TpAmbToStr(I.tpAmb),
                   QStringLiteral("Identificação do Ambiente"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B25"), QStringLiteral("finNFe"), 1, 1, 1, FinNFeToStr(I.finNFe),
                   QStringLiteral("Finalidade de emissão da NFe"));
    if (versao(3.0)) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("B25a"), QStringLiteral("indFinal"), 1, 1, 1,
                       ConsumidorFinalToStr(I.indFinal), QStringLiteral("Indicador de Operação com Consumidor Final"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("B25b"), QStringLiteral("indPres"), 1, 1, 1,
                       PresencaCompradorToStr(I.indPres), QStringLiteral("Indicador de Presença do Consumidor Final"));
    }
    if (versao(4.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("B25b"), QStringLiteral("indIntermed"), 1, 1, 0,
                       IndIntermedToStr(I.indIntermed), QStringLiteral("Indicador de Intermediador/marketplace"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B26"), QStringLiteral("procEmi"), 1, 1, 1, dfe::procEmiToStr(I.procEmi),
                   QStringLiteral("Processo de emissão do DF-e"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B27"), QStringLiteral("verProc"), 1, 20, 1, I.verProc,
                   QStringLiteral("Versão do processo de emissão"));
    // Contingency data go out as a pair: if only the date or only the reason is given, the other
    // field is written without a value. The lengths 25 and 19 are those of DateTimeWithTimeZone
    // and DateTimeTodh.
    if (I.dhCont.isValid() || !I.xJust.isEmpty()) {
        if (versao(3.0))
            Gerador.wCampo(TC::tcStr, QStringLiteral("B28"), QStringLiteral("dhCont"), 25, 25, 1,
                           DateTimeWithTimeZone(I.dhCont, I.cUF),
                           QStringLiteral("Data e Hora da entrada em contingência"));
        else
            Gerador.wCampo(TC::tcStr, QStringLiteral("B28"), QStringLiteral("dhCont"), 19, 19, 1, DateTimeTodh(I.dhCont),
                           QStringLiteral("Data e Hora da entrada em contingência"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("B29"), QStringLiteral("xJust"), 1, 256, 1, I.xJust,
                       QStringLiteral("Justificativa da entrada em contingência"));
    }
    if (versao(3.0))
        GerarIdeNFref();
    Gerador.wGrupo(QStringLiteral("/ide"));
}

// Writes one NFref element per list entry and picks its content by looking at which members are
// filled. Number zero or an empty string means "unused", as the members are values and cannot be
// null. An entry with nothing filled still produces an empty NFref.
void TNFeW::GerarIdeNFref()
{
    TNFrefCollection &lista = NFe->Ide.NFref;
    for (int i = 0; i < lista.Count(); ++i) {
        TNFrefCollectionItem &r = lista[i];
        Gerador.wGrupo(QStringLiteral("NFref"), QStringLiteral("B12a"));
        if (!r.refNFe.isEmpty() || !r.refNFeSig.isEmpty())
            GerarIdeNFrerefNFe(i);
        if (r.RefNF.nNF > 0)
            GerarIdeNFrefRefNF(i);
        if (r.RefNFP.nNF > 0)
            GerarRefNFP(i);
        if (!r.refCTe.isEmpty())
            GerarIdeNFrerefCTe(i);
        if (!r.RefECF.nCOO.isEmpty())
            GerarRefECF(i);
        Gerador.wGrupo(QStringLiteral("/NFref"));
    }
    // Counted after the loop, so exactly 999 entries pass without an alert.
    if (lista.Count() > 999)
        alertaMaximo(QStringLiteral("B12a"), QStringLiteral("NFref"), 999, QStringLiteral("Quantidade de Documento Fiscal"));
}

// refNFe has priority, and refNFeSig is used only when it is empty. Only refNFe is put through
// ValidarChave; refNFeSig goes out without that check.
void TNFeW::GerarIdeNFrerefNFe(int i)
{
    TNFrefCollectionItem &r = NFe->Ide.NFref[i];
    const QString desc = QStringLiteral("Chave de acesso das NF-e referenciadas");
    if (!r.refNFe.isEmpty()) {
        Gerador.wCampo(TC::tcEsp, QStringLiteral("B13"), QStringLiteral("refNFe"), 44, 44, 1, OnlyNumber(r.refNFe), desc);
        if (!dfe::ValidarChave(r.refNFe))
            Gerador.wAlerta(QStringLiteral("B13"), QStringLiteral("refNFe"), desc, MsgInvalido);
    } else {
        Gerador.wCampo(TC::tcEsp, QStringLiteral("B13"), QStringLiteral("refNFeSig"), 44, 44, 1, OnlyNumber(r.refNFeSig),
                       desc);
    }
}

// The index must be valid, since the entry is taken straight from the list; GerarIdeNFref passes
// only positions it is iterating over and only entries with nNF above 0.
void TNFeW::GerarIdeNFrefRefNF(int i)
{
    TRefNF &r = NFe->Ide.NFref[i].RefNF;
    Gerador.wGrupo(QStringLiteral("refNF"), QStringLiteral("B14"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B15"), QStringLiteral("cUF"), 2, 2, 1, r.cUF,
                   QStringLiteral("Código IBGE da UF"));
    if (!dfe::ValidarCodigoUF(r.cUF))
        Gerador.wAlerta(QStringLiteral("B15"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcEsp, QStringLiteral("B16"), QStringLiteral("AAMM"), 4, 4, 1, r.AAMM, QStringLiteral("Ano e Mês"));
    if (!dfe::ValidarAAMM(r.AAMM))
        Gerador.wAlerta(QStringLiteral("B16"), QStringLiteral("AAMM"), QStringLiteral("Ano e Mês"),
                        QStringLiteral("Periodo inválido"));
    Gerador.wCampoCNPJ(QStringLiteral("B17"), r.CNPJ, 1058, true);
    Gerador.wCampo(TC::tcInt, QStringLiteral("B18"), QStringLiteral("mod"), 2, 2, 1, r.modelo,
                   QStringLiteral("Modelo do Documento Fiscal"));
    // The layout version is passed along because the set of accepted models may differ with it.
    if (!dfe::ValidarMod(r.modelo, NFe->infNFe.Versao))
        Gerador.wAlerta(QStringLiteral("B18"), QStringLiteral("mod"), QStringLiteral("Modelo do Documento Fiscal"),
                        QStringLiteral("Modelo de documento inválido"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B19"), QStringLiteral("serie"), 1, 3, 1, r.serie,
                   QStringLiteral("Série do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20"), QStringLiteral("nNF"), 1, 9, 1, r.nNF,
                   QStringLiteral("Numero do Documento Fiscal"));
    Gerador.wGrupo(QStringLiteral("/refNF"));
}

// Like GerarIdeNFrefRefNF, but the issuer may be a person, so the field can be CNPJ or CPF, and a
// state registration is added.
void TNFeW::GerarRefNFP(int i)
{
    TRefNFP &r = NFe->Ide.NFref[i].RefNFP;
    Gerador.wGrupo(QStringLiteral("refNFP"), QStringLiteral("B20a"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20b"), QStringLiteral("cUF"), 2, 2, 1, r.cUF,
                   QStringLiteral("Código IBGE da UF"));
    if (!dfe::ValidarCodigoUF(r.cUF))
        Gerador.wAlerta(QStringLiteral("B20b"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcEsp, QStringLiteral("B20c"), QStringLiteral("AAMM"), 4, 4, 1, r.AAMM, QStringLiteral("Ano e Mês"));
    if (!dfe::ValidarAAMM(r.AAMM))
        Gerador.wAlerta(QStringLiteral("B20c"), QStringLiteral("AAMM"), QStringLiteral("Ano e Mês"),
                        QStringLiteral("Periodo inválido"));
    Gerador.wCampoCNPJCPF(QStringLiteral("B20d"), QStringLiteral("B20e"), r.CNPJCPF, true, true);
    Gerador.wCampo(TC::tcStr, QStringLiteral("B20f"), QStringLiteral("IE"), 1, 14, 1, r.IE,
                   QStringLiteral("Inscrição Estadual"));
    // The model is text in this struct. Blanks around it are removed, and text that does not parse
    // gives 0.
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20f"), QStringLiteral("mod"), 2, 2, 1, r.modelo.trimmed().toInt(),
                   QStringLiteral("Modelo do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20g"), QStringLiteral("serie"), 1, 3, 1, r.serie,
                   QStringLiteral("Série do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20h"), QStringLiteral("nNF"), 1, 9, 1, r.nNF,
                   QStringLiteral("Numero do Documento Fiscal"));
    Gerador.wGrupo(QStringLiteral("/refNFP"));
}

// Opens no group of its own: refCTe is a single field directly inside NFref.
void TNFeW::GerarIdeNFrerefCTe(int i)
{
    TNFrefCollectionItem &r = NFe->Ide.NFref[i];
    const QString desc = QStringLiteral("Chave de acesso do CT-e referenciado");
    Gerador.wCampo(TC::tcEsp, QStringLiteral("B20i"), QStringLiteral("refCTe"), 44, 44, 1, OnlyNumber(r.refCTe), desc);
    if (!dfe::ValidarChave(r.refCTe))
        Gerador.wAlerta(QStringLiteral("B20i"), QStringLiteral("refCTe"), desc, MsgInvalido);
}

// Runs only with a non-empty nCOO.
void TNFeW::GerarRefECF(int i)
{
    TRefECF &r = NFe->Ide.NFref[i].RefECF;
    Gerador.wGrupo(QStringLiteral("refECF"), QStringLiteral("B20j"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("B20k"), QStringLiteral("mod"), 2, 2, 1, ECFModRefToStr(r.modelo),
                   QStringLiteral("Modelo do Documento Fiscal"));
    // Parsed as a whole: " 12 " gives 12, while "12a" gives 0, as toInt does not accept a partial
    // number.
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20l"), QStringLiteral("nECF"), 3, 3, 1, r.nECF.trimmed().toInt(),
                   QStringLiteral("Número de ordem seqüencial do ECF"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("B20m"), QStringLiteral("nCOO"), 6, 6, 1, r.nCOO.trimmed().toInt(),
                   QStringLiteral("Número do Contador de Ordem de Operação - COO"));
    Gerador.wGrupo(QStringLiteral("/refECF"));
}

// ---- emit, avulsa -----------------------------------------------------------------------------

void TNFeW::GerarEmit()
{
    TEmit &E = NFe->Emit;
    Gerador.wGrupo(QStringLiteral("emit"), QStringLiteral("C01"));
    // Passing the tag that was read keeps CNPJ or CPF as it was in the source document; with an
    // empty tag the length of the number decides.
    Gerador.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), E.CNPJCPF, true, true, E.TagCNPJCPF);
    Gerador.wCampo(TC::tcStr, QStringLiteral("C03"), QStringLiteral("xNome"), 2, 60, 1, E.xNome,
                   QStringLiteral("Razão social ou Nome"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C04"), QStringLiteral("xFant"), 1, 60, 0, E.xFant,
                   QStringLiteral("Nome fantasia"));
    GerarEmitEnderEmit();
    // Back from the address group to the id of emit.
    Gerador.setIDNivel(u"C01");
    // The word ISENTO is a legal value and must reach the XML as it is; any other registration
    // goes through OnlyNumber first.
    const QString ie = E.IE.trimmed() == QLatin1String("ISENTO") ? E.IE.trimmed() : OnlyNumber(E.IE);
    Gerador.wCampo(TC::tcStr, QStringLiteral("C17"), QStringLiteral("IE"), 0, 14, 1, ie,
                   QStringLiteral("Inscrição Estadual"));
    // Fiscal-authority issue (peAvulsaFisco) is exempt from the registration check. Otherwise an
    // empty IE and a wrong one raise different alerts, and the number is checked by the rules of
    // the state in Ide.cUF, not the one in the address.
    if (Opcoes.ValidarInscricoes && NFe->Ide.procEmi != TdznProcessoEmissao::peAvulsaFisco) {
        if (E.IE.isEmpty())
            Gerador.wAlerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"), MsgNenhumValor);
        else if (!dfe::ValidarIE(E.IE, dfe::CUFtoUF(NFe->Ide.cUF)))
            Gerador.wAlerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"), MsgInvalido);
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("C18"), QStringLiteral("IEST"), 2, 14, 0, E.IEST,
                   QStringLiteral("Inscrição Estadual do Substituto tributário"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C19"), QStringLiteral("IM"), 1, 15, 0, E.IM,
                   QStringLiteral("Inscrição Municipal"));
    // CNAE depends on IM: a document with CNAE but no municipal registration loses CNAE in the
    // XML.
    if (!E.IM.isEmpty())
        Gerador.wCampo(TC::tcStr, QStringLiteral("C20"), QStringLiteral("CNAE"), 7, 7, 0, E.CNAE,
                       QStringLiteral("Classificação Nacional de Atividades Econômicas"));
    if (versao(2.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("C21"), QStringLiteral("CRT"), 1, 1, 1, CRTToStr(E.CRT),
                       QStringLiteral("Código de Regime Tributário"));
    Gerador.wGrupo(QStringLiteral("/emit"));
}

void TNFeW::GerarEmitEnderEmit()
{
    TenderEmit &e = NFe->Emit.EnderEmit;
    QString xUF, xMun;
    int cMun = 0;
    // The country is fixed at 1058, so the emitter never becomes an address abroad, whatever
    // e.cPais says. The results live in local variables: a code or name found by lookup reaches
    // the XML, while EnderEmit keeps its original values.
    AjustarMunicipioUF(xUF, xMun, cMun, 1058, e.UF, e.xMun, e.cMun);
    Gerador.wGrupo(QStringLiteral("enderEmit"), QStringLiteral("C05"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C06"), QStringLiteral("xLgr"), 2, 60, 1, e.xLgr, QStringLiteral("Logradouro"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C07"), QStringLiteral("nro"), 1, 60, 1, e.nro,
                   QStringLiteral("Número do Logradouro"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C08"), QStringLiteral("xCpl"), 1, 60, 0, e.xCpl, QStringLiteral("Complemento"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C09"), QStringLiteral("xBairro"), 2, 60, 1, e.xBairro, QStringLiteral("Bairro"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("C10"), QStringLiteral("cMun"), 1, 7, 1, cMun,
                   QStringLiteral("Código IBGE do município"));
    // Checks the adjusted code, after a possible lookup, and not the one in the document.
    if (!dfe::ValidarMunicipio(cMun))
        Gerador.wAlerta(QStringLiteral("C10"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"),
                        MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("C11"), QStringLiteral("xMun"), 2, 60, 1, xMun, QStringLiteral("Nome do município"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C12"), QStringLiteral("UF"), 2, 2, 1, xUF, QStringLiteral("Sigla da UF"));
    if (!dfe::ValidarUF(xUF))
        Gerador.wAlerta(QStringLiteral("C12"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcInt, QStringLiteral("C13"), QStringLiteral("CEP"), 8, 8, 1, e.CEP, QStringLiteral("CEP"));
    // Written as a constant to agree with the country passed to AjustarMunicipioUF above.
    Gerador.wCampo(TC::tcInt, QStringLiteral("C14"), QStringLiteral("cPais"), 4, 4, 0, 1058, QStringLiteral("Código do País"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C15"), QStringLiteral("xPais"), 1, 60, 0, e.xPais, QStringLiteral("Nome do País"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("C16"), QStringLiteral("fone"), 6, 14, 0, OnlyNumber(e.fone),
                   QStringLiteral("Telefone"));
    Gerador.wGrupo(QStringLiteral("/enderEmit"));
}

// The CNPJ doubles as the on switch for this group: if it is blank, the other fields are ignored
// even when filled.
void TNFeW::GerarAvulsa()
{
    TAvulsa &a = NFe->Avulsa;
    if (a.CNPJ.trimmed().isEmpty())
        return;
    Gerador.wGrupo(QStringLiteral("avulsa"), QStringLiteral("D01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D02"), QStringLiteral("CNPJ"), 14, 14, 1, a.CNPJ, QStringLiteral("CNPJ(MF)"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D03"), QStringLiteral("xOrgao"), 1, 60, 1, a.xOrgao, QStringLiteral("Orgão emitente"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D04"), QStringLiteral("matr"), 1, 60, 1, a.matr, QStringLiteral("Matrícula do agente"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D05"), QStringLiteral("xAgente"), 1, 60, 1, a.xAgente, QStringLiteral("Nome do agente"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D06"), QStringLiteral("fone"), 6, 14, 0, OnlyNumber(a.fone), QStringLiteral("Telefone"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D07"), QStringLiteral("UF"), 2, 2, 1, a.UF, QStringLiteral("Sigla da UF"));
    if (!dfe::ValidarUF(a.UF))
        Gerador.wAlerta(QStringLiteral("D07"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("D08"), QStringLiteral("nDAR"), 1, 60, 0, a.nDAR,
                   QStringLiteral("Número do Documento Arrecadação de Receita"));
    Gerador.wCampo(TC::tcDat, QStringLiteral("D09"), QStringLiteral("dEmi"), 10, 10, 0, a.dEmi, QStringLiteral("Data de emissão"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("D10"), QStringLiteral("vDAR"), 1, 15, 0, a.vDAR,
                   QStringLiteral("Valor total constante no Documento de arrecadação de Receita"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("D11"), QStringLiteral("repEmi"), 1, 60, 1, a.repEmi,
                   QStringLiteral("Repartição Fiscal emitente"));
    Gerador.wCampo(TC::tcDat, QStringLiteral("D12"), QStringLiteral("dPag"), 10, 10, 0, a.dPag,
                   QStringLiteral("Data de pagamento do Documento de Arrecadação"));
    Gerador.wGrupo(QStringLiteral("/avulsa"));
}

// ---- dest -------------------------------------------------------------------------------------

void TNFeW::GerarDest()
{
    TNFe &N = *NFe;
    TDest &D = N.Dest;
    const bool nfe55 = N.Ide.modelo == 55;
    Gerador.wGrupo(QStringLiteral("dest"), QStringLiteral("E01"));
    // The tag the recipient's id was read in holds; otherwise a foreign id or address chooses.
    const bool estrangeiro = D.TagCNPJCPF.isEmpty()
                                 ? !D.idEstrangeiro.isEmpty() || (D.EnderDest.cPais != 0 && D.EnderDest.cPais != 1058)
                                 : D.TagCNPJCPF == QLatin1String("idEstrangeiro");
    // idEstrangeiro exists from layout 3.00 on; an older document with a foreign recipient falls
    // back to the CNPJ/CPF field. A recipient judged foreign by the address alone gets the tag
    // with an empty value, which its minimum length of 0 permits.
    if (versao(3.0) && estrangeiro)
        Gerador.wCampo(TC::tcStr, QStringLiteral("E03a"), QStringLiteral("idEstrangeiro"), 0, 20, 1, D.idEstrangeiro,
                       QStringLiteral("Documento de Identificação do Estrangeiro"));
    else
        Gerador.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), D.CNPJCPF, nfe55, true, D.TagCNPJCPF);
    // Outside production the recipient's name is replaced by the fixed test text, so a test
    // document cannot pass for a real one. Only the XML changes; Dest.xNome keeps the real name.
    const QString xNome = N.Ide.tpAmb != TdznTipoAmbiente::taProducao
                              ? QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                              : D.xNome;
    // The name is compulsory for model 55 and optional for the others.
    Gerador.wCampo(TC::tcStr, QStringLiteral("E04"), QStringLiteral("xNome"), 2, 60, nfe55 ? 1 : 0, xNome,
                   QStringLiteral("Razão social ou Nome"));
    // Filled by GerarDestEnderDest and needed later to check the state registration. It stays
    // empty when the address is not written.
    QString UF;
    // Model 55 has a recipient address in any case; other models get one only if a street is
    // given.
    if (nfe55 || !D.EnderDest.xLgr.isEmpty()) {
        GerarDestEnderDest(UF);
        Gerador.setIDNivel(u"E01");
    }
    // Older layouts have no such indicator, so a taxpayer is assumed. The assignment changes the
    // document and must come before the next test, which relies on it to let the registration
    // through.
    if (!versao(3.1))
        D.indIEDest = TpcnindIEDest::inContribuinte;
    else
        Gerador.wCampo(TC::tcStr, QStringLiteral("E16a"), QStringLiteral("indIEDest"), 1, 1, 1,
                       dfe::indIEDestToStr(D.indIEDest), QStringLiteral("Indicador da IE do Destinatário"));
    // An exempt recipient (inIsento) gets no IE. For the rest an empty IE is left out from 3.00 on
    // but written as an empty element before that, so a 2.00 document without IE still has the
    // tag.
    if (D.indIEDest != TpcnindIEDest::inIsento && (!D.IE.isEmpty() || !versao(3.0))) {
        const QString desc = QStringLiteral("Inscrição Estadual");
        // Three forms: an empty value is written as such, ISENTO is kept as a word without blanks
        // around it, and a number goes through OnlyNumber. A value of blanks alone is skipped for
        // model 65.
        if (D.IE.isEmpty())
            Gerador.wCampo(TC::tcStr, QStringLiteral("E17"), QStringLiteral("IE"), 0, 14, 1, D.IE, desc);
        else if (D.IE.trimmed() == QLatin1String("ISENTO"))
            Gerador.wCampo(TC::tcStr, QStringLiteral("E17"), QStringLiteral("IE"), 0, 14, 1, D.IE.trimmed(), desc);
        else if (!D.IE.trimmed().isEmpty() || N.Ide.modelo != 65)
            Gerador.wCampo(TC::tcStr, QStringLiteral("E17"), QStringLiteral("IE"), 0, 14, 1, OnlyNumber(D.IE), desc);
        // Checked against the state of the recipient's address, unlike the emitter's, which uses
        // Ide.cUF. Empty values and ISENTO have no number to check.
        if (Opcoes.ValidarInscricoes && !D.IE.isEmpty() && D.IE.trimmed() != QLatin1String("ISENTO")
            && !dfe::ValidarIE(D.IE, UF))
            Gerador.wAlerta(QStringLiteral("E17"), QStringLiteral("IE"), desc, MsgInvalido);
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("E18"), QStringLiteral("ISUF"), 8, 9, 0, D.ISUF,
                   QStringLiteral("Inscrição na SUFRAMA"));
    // SUFRAMA registration is optional, so an empty one raises no alert.
    if (Opcoes.ValidarInscricoes && !D.ISUF.isEmpty() && !dfe::ValidarISUF(D.ISUF))
        Gerador.wAlerta(QStringLiteral("E18"), QStringLiteral("ISUF"), QStringLiteral("Inscrição na SUFRAMA"), MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("E18a"), QStringLiteral("IM"), 1, 15, 0, D.IM,
                   QStringLiteral("Inscrição Municipal"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E19"), QStringLiteral("email"), 1, 60, 0, D.Email,
                   QStringLiteral("Endereço de E-mail"));
    Gerador.wGrupo(QStringLiteral("/dest"));
}

// Returns the state through UF so that GerarDest can check the registration by it. For an address
// abroad that is "EX", and city and code become the fixed foreign values.
void TNFeW::GerarDestEnderDest(QString &UF)
{
    TenderDest &e = NFe->Dest.EnderDest;
    QString xMun;
    int cMun = 0;
    AjustarMunicipioUF(UF, xMun, cMun, e.cPais, e.UF, e.xMun, e.cMun);
    Gerador.wGrupo(QStringLiteral("enderDest"), QStringLiteral("E05"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E06"), QStringLiteral("xLgr"), 2, 60, 1, e.xLgr, QStringLiteral("Logradouro"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E07"), QStringLiteral("nro"), 1, 60, 1, e.nro,
                   QStringLiteral("Número do Logradouro"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E08"), QStringLiteral("xCpl"), 1, 60, 0, e.xCpl, QStringLiteral("Complemento"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E09"), QStringLiteral("xBairro"), 1, 60, 1, e.xBairro, QStringLiteral("Bairro"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("E10"), QStringLiteral("cMun"), 1, 7, 1, cMun,
                   QStringLiteral("Código IBGE do município"));
    if (!dfe::ValidarMunicipio(cMun))
        Gerador.wAlerta(QStringLiteral("E10"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"),
                        MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("E11"), QStringLiteral("xMun"), 2, 60, 1, xMun, QStringLiteral("Nome do município"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E12"), QStringLiteral("UF"), 2, 2, 1, UF, QStringLiteral("Sigla da UF"));
    if (!dfe::ValidarUF(UF))
        Gerador.wAlerta(QStringLiteral("E12"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcInt, QStringLiteral("E13"), QStringLiteral("CEP"), 8, 8, 0, e.CEP, QStringLiteral("CEP"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("E14"), QStringLiteral("cPais"), 2, 4, 0, e.cPais, QStringLiteral("Código do País"));
    // A cPais of 0 means "not given" and is not checked. Only the result 1 counts as valid.
    if (e.cPais > 0 && dfe::ValidarCodigoPais(e.cPais) != 1)
        Gerador.wAlerta(QStringLiteral("E14"), QStringLiteral("cPais"), QStringLiteral("Código do País"), MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("E15"), QStringLiteral("xPais"), 2, 60, 0, e.xPais, QStringLiteral("Nome do País"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("E16"), QStringLiteral("fone"), 6, 14, 0, OnlyNumber(e.fone),
                   QStringLiteral("Telefone"));
    Gerador.wGrupo(QStringLiteral("/enderDest"));
}

// ---- retirada, entrega, autXML, agropecuario --------------------------------------------------

namespace {
// Shared by pick-up and delivery. l is the letter in front of the field ids: with "F" the city
// code is reported as F07, with "G" as G07. City, state and code come as parameters and not from
// r, so that a caller can pass adjusted values.
void localEntrega(dfe::TGerador &g, const TRetirada &r, const QString &grupo, const QString &l,
                  const QString &UF, const QString &xMun, int cMun)
{
    g.wGrupo(grupo, l + QStringLiteral("01"));
    g.wCampoCNPJCPF(l + QStringLiteral("02"), l + QStringLiteral("02a"), r.CNPJCPF, true, false, r.TagCNPJCPF);
    g.wCampo(TC::tcStr, l + QStringLiteral("02b"), QStringLiteral("xNome"), 2, 60, 0, r.xNome,
             QStringLiteral("Razão social ou Nome"));
    g.wCampo(TC::tcStr, l + QStringLiteral("03"), QStringLiteral("xLgr"), 2, 60, 1, r.xLgr, QStringLiteral("Logradouro"));
    g.wCampo(TC::tcStr, l + QStringLiteral("04"), QStringLiteral("nro"), 1, 60, 1, r.nro, QStringLiteral("Número do Logradouro"));
    g.wCampo(TC::tcStr, l + QStringLiteral("05"), QStringLiteral("xCpl"), 1, 60, 0, r.xCpl, QStringLiteral("Complemento"));
    g.wCampo(TC::tcStr, l + QStringLiteral("06"), QStringLiteral("xBairro"), 1, 60, 1, r.xBairro, QStringLiteral("Bairro"));
    g.wCampo(TC::tcInt, l + QStringLiteral("07"), QStringLiteral("cMun"), 1, 7, 1, cMun,
             QStringLiteral("Código IBGE do município"));
    if (!dfe::ValidarMunicipio(cMun))
        g.wAlerta(l + QStringLiteral("07"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"), MsgInvalido);
    g.wCampo(TC::tcStr, l + QStringLiteral("08"), QStringLiteral("xMun"), 2, 60, 1, xMun, QStringLiteral("Nome do município"));
    g.wCampo(TC::tcStr, l + QStringLiteral("09"), QStringLiteral("UF"), 2, 2, 1, UF, QStringLiteral("Sigla da UF"));
    if (!dfe::ValidarUF(UF))
        g.wAlerta(l + QStringLiteral("09"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    g.wCampo(TC::tcInt, l + QStringLiteral("10"), QStringLiteral("CEP"), 8, 8, 0, r.CEP, QStringLiteral("CEP"));
    g.wCampo(TC::tcInt, l + QStringLiteral("11"), QStringLiteral("cPais"), 2, 4, 0, r.cPais, QStringLiteral("Código do País"));
    if (r.cPais > 0 && dfe::ValidarCodigoPais(r.cPais) != 1)
        g.wAlerta(l + QStringLiteral("11"), QStringLiteral("cPais"), QStringLiteral("Código do País"), MsgInvalido);
    g.wCampo(TC::tcStr, l + QStringLiteral("12"), QStringLiteral("xPais"), 2, 60, 0, r.xPais, QStringLiteral("Nome do País"));
    g.wCampo(TC::tcStr, l + QStringLiteral("13"), QStringLiteral("fone"), 6, 14, 0, OnlyNumber(r.fone), QStringLiteral("Telefone"));
    g.wCampo(TC::tcStr, l + QStringLiteral("14"), QStringLiteral("email"), 1, 60, 0, r.Email,
             QStringLiteral("Endereço de E-mail"));
    // ISENTO is written in any case, while the other branch treats the field as optional, so a
    // place without a registration need not have one in the XML.
    if (r.IE.trimmed() == QLatin1String("ISENTO"))
        g.wCampo(TC::tcStr, l + QStringLiteral("15"), QStringLiteral("IE"), 0, 14, 1, QStringLiteral("ISENTO"),
                 QStringLiteral("Inscrição Estadual"));
    else
        g.wCampo(TC::tcStr, l + QStringLiteral("15"), QStringLiteral("IE"), 2, 14, 0, OnlyNumber(r.IE),
                 QStringLiteral("Inscrição Estadual"));
    // The closing tag is built from the same name as the opening one.
    g.wGrupo(QStringLiteral("/") + grupo);
}
} // namespace

// A blank street means there is no separate pick-up place, and the group is left out.
void TNFeW::GerarRetirada()
{
    TRetirada &r = NFe->Retirada;
    if (r.xLgr.trimmed().isEmpty())
        return;
    QString xUF, xMun;
    int cMun = 0;
    // The emitter's country decides between a domestic and a foreign place; r.cPais is only
    // written as a field.
    AjustarMunicipioUF(xUF, xMun, cMun, NFe->Emit.EnderEmit.cPais, r.UF, r.xMun, r.cMun);
    localEntrega(Gerador, r, QStringLiteral("retirada"), QStringLiteral("F"), xUF, xMun, cMun);
}

// Runs on the same blank-street rule as GerarRetirada, but hands over city, state and code just as
// they stand in the document.
void TNFeW::GerarEntrega()
{
    TEntrega &r = NFe->Entrega;
    if (r.xLgr.trimmed().isEmpty())
        return;
    localEntrega(Gerador, r, QStringLiteral("entrega"), QStringLiteral("G"), r.UF, r.xMun, r.cMun);
}

// Each authorised party gets an autXML element of its own holding a single CNPJ or CPF. The limit
// is ten: an eleventh entry is still written and adds an alert.
void TNFeW::GerarautXML()
{
    TautXMLCollection &lista = NFe->autXML;
    for (int i = 0; i < lista.Count(); ++i) {
        Gerador.wGrupo(QStringLiteral("autXML"), QStringLiteral("G50"));
        Gerador.wCampoCNPJCPF(QStringLiteral("G51"), QStringLiteral("G52"), lista[i].CNPJCPF, true, true, lista[i].TagCNPJCPF);
        Gerador.wGrupo(QStringLiteral("/autXML"));
    }
    if (lista.Count() > 10)
        alertaMaximo(QStringLiteral("G50"), QStringLiteral("autXML"), 10, QString());
}

// The group holds one of two subgroups, chosen by the data: a receipt number selects defensivo,
// otherwise a guide type other than tpgNenhum selects guiaTransito. With both filled, only
// defensivo is written; with neither, nothing is.
void TNFeW::GerarAgropecuario()
{
    Tagropecuario &a = NFe->agropecuario;
    if (!a.defensivo.nReceituario.trimmed().isEmpty()) {
        Gerador.wGrupo(QStringLiteral("agropecuario"), QStringLiteral("ZF01"));
        Gerador.wGrupo(QStringLiteral("defensivo"), QStringLiteral("ZF02"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF03"), QStringLiteral("nReceituario"), 1, 20, 1,
                       a.defensivo.nReceituario,
                       QStringLiteral("Número da Receita ou Receituário de Aplicação do defensivo"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF03a"), QStringLiteral("CPFRespTec"), 1, 11, 1, a.defensivo.CPFRespTec,
                       QStringLiteral("CPF do Responsável Técnico, emitente do receituário"));
        Gerador.wGrupo(QStringLiteral("/defensivo"));
        // Each branch opens and closes agropecuario itself, so no empty element is left when
        // neither applies.
        Gerador.wGrupo(QStringLiteral("/agropecuario"));
    } else if (a.guiaTransito.tpGuia != TtpGuia::tpgNenhum) {
        Gerador.wGrupo(QStringLiteral("agropecuario"), QStringLiteral("ZF01"));
        Gerador.wGrupo(QStringLiteral("guiaTransito"), QStringLiteral("ZF04"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF06"), QStringLiteral("tpGuia"), 0, 1, 1,
                       TtpGuiaToStr(a.guiaTransito.tpGuia), QStringLiteral("Tipo da Guia"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF05"), QStringLiteral("UFGuia"), 0, 2, 0, a.guiaTransito.UFGuia,
                       QStringLiteral(" UF de emissão da guia"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF07"), QStringLiteral("serieGuia"), 1, 9, 0, a.guiaTransito.serieGuia,
                       QStringLiteral("Série da Guia"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZF08"), QStringLiteral("nGuia"), 1, 9, 1, a.guiaTransito.nGuia,
                       QStringLiteral("Número da Guia"));
        Gerador.wGrupo(QStringLiteral("/guiaTransito"));
        Gerador.wGrupo(QStringLiteral("/agropecuario"));
    }
}

} // namespace nfe
