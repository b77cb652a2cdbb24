/*
 * Queries the situation of one access key and carries the reply into the matching document.
 * SetNFeChave has to come first, because the state and model that select the service address are
 * read from the key. The Definir methods build the request; TratarResposta then parses the reply
 * into FRetorno, copies it to the result fields, decides which protocol counts, and updates and
 * saves the document. SalvarEventos and anexaProtocolo rely on the Fversao and FRetorno that
 * TratarResposta has set. AnexarProtocoloDenegacao is a separate step for the caller, working on
 * that same last reply.
 */
#include "nfe_services/DAZuNFeConsulta.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/dznConsSitNFe.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"
#include "platform/Validador.h"

namespace nfe {

namespace {

// Bridges two distinct enums for the same idea: any value other than homologation maps to
// production.
dfe::TdznTipoAmbiente ambiente(dfe::TDAZuTipoAmbiente t)
{
    return t == dfe::TDAZuTipoAmbiente::taHomologacao ? dfe::TdznTipoAmbiente::taHomologacao
                                                       : dfe::TdznTipoAmbiente::taProducao;
}

// Inner text of an element, from the end of its first opening tag to its last closing tag, so
// nested markup is kept. For "<nfeProc versao="4.00"><NFe/></nfeProc>" and "nfeProc" it gives
// "<NFe/>". The opening is matched as a prefix so that attributes are allowed, which means a
// longer name with the same beginning matches too. A missing tag gives an empty text.
QString conteudoDe(const QString &xml, const QString &elemento)
{
    const int i = xml.indexOf(QLatin1Char('<') + elemento);
    if (i < 0)
        return {};
    const int c = xml.indexOf(QLatin1Char('>'), i);
    const int f = xml.lastIndexOf(QStringLiteral("</") + elemento + QLatin1Char('>'));
    return c >= 0 && f > c ? xml.mid(c + 1, f - c - 1) : QString();
}

// Trimmed value of the first such tag, which must carry no attributes. In
// "<tpEvento>110111</tpEvento>" the opening tag is 10 characters and the closing one starts at 16,
// so 6 characters are taken: "110111". Empty when either tag is missing.
QString primeiroValor(const QString &xml, const QString &tag)
{
    const QString abre = QLatin1Char('<') + tag + QLatin1Char('>');
    const int i = xml.indexOf(abre);
    if (i < 0)
        return {};
    const int f = xml.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), i);
    return f > i ? xml.mid(i + abre.size(), f - i - abre.size()).trimmed() : QString();
}

// Date and time with the offset of its own zone, as the layout writes it ("2026-12-18T10:00:00-03:00").
QString dataHoraComFuso(const QDateTime &d)
{
    const int segundos = d.offsetFromUtc();
    // The sign is written separately, so the arithmetic runs on the absolute value. An offset of
    // -10800 seconds gives 180 minutes, hence "-03:00"; 19800 gives 330 minutes, hence "+05:30".
    const int minutos = qAbs(segundos) / 60;
    return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (segundos < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ProtocoloCancelamento(const TProcNFe &proc, const QString &chave, const QString &versao)
{
    // The element is put together as text, so the free-text values must pass through
    // EscaparTextoXML or a "&" in them would break the XML. The key is reduced to its digits.
    QString p = QStringLiteral("<protNFe versao=\"") + versao + QStringLiteral("\"><infProt><tpAmb>") +
                dfe::TpAmbToStr(proc.tpAmb) + QStringLiteral("</tpAmb><verAplic>") + EscaparTextoXML(proc.verAplic) +
                QStringLiteral("</verAplic><chNFe>") + platform::soNumeros(chave) + QStringLiteral("</chNFe><dhRecbto>") +
                dataHoraComFuso(proc.dhRecbto) + QStringLiteral("</dhRecbto><nProt>") + EscaparTextoXML(proc.nProt) +
                QStringLiteral("</nProt>");
    // The digest is optional here: an empty one leaves the element out instead of writing an empty
    // tag.
    if (!proc.digVal.isEmpty())
        p += QStringLiteral("<digVal>") + EscaparTextoXML(proc.digVal) + QStringLiteral("</digVal>");
    p += QStringLiteral("<cStat>") + QString::number(proc.cStat) + QStringLiteral("</cStat><xMotivo>") +
         EscaparTextoXML(proc.xMotivo) + QStringLiteral("</xMotivo></infProt></protNFe>");
    return p;
}

TNFeConsulta::TNFeConsulta(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    // Inside a constructor this runs the Clear of this class, which creates the three result
    // objects; the accessors dereference them without a check.
    Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

// Resets the request names and the results but keeps FNFeChave and ExtrairEventos, so the same key
// can be queried again. The result objects are replaced, not emptied: references obtained earlier
// from protNFe(), retCancNFe() or procEventoNFe() are dangling afterwards.
void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = QStringLiteral("ped-sit");
    FPArqResp = QStringLiteral("sit");
    FverAplic.clear();
    FcStat = 0;
    FXMotivo.clear();
    FProtocolo.clear();
    FDhRecbto = {};
    Fversao.clear();
    FRetNFeDFe.clear();
    if (FPConfiguracoesNFe) {
        FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    FprotNFe = std::make_unique<TProcNFe>();
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FRetorno = std::make_unique<TRetConsSitNFe>();
}

void TNFeConsulta::SetNFeChave(const QString &AValue)
{
    // The comparison uses digits only, so the same key with other punctuation returns early. So
    // does a text without digits while no key is held, without raising. A rejected key leaves the
    // previous one in place.
    const QString chave = platform::soNumeros(AValue);
    if (chave == FNFeChave)
        return;
    if (!dfe::ValidarChave(chave))
        throw EDAZuNFeException(QStringLiteral("Chave \"") + AValue + QStringLiteral("\" inválida."));
    FNFeChave = chave;
}

void TNFeConsulta::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    const TdznModeloDF modelo = ModeloDFe(FNFeChave);
    // Replaces the configured state set by Clear with the one in the key, since the query must go
    // to the state that issued the document. DefinirServicoEAction and GerarUFSoap read this
    // value, so they depend on this method having run.
    FcUF = dfe::ExtrairUFChaveAcesso(FNFeChave);
    const double versao = VersaoDFToDbl(FPConfiguracoesNFe->Geral().VersaoDF());
    // With documents loaded, the environment is that of the first one in the set; the setting
    // counts only when the set is empty.
    FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : FPConfiguracoesNFe->WebServices().Ambiente;
    LerServico(modelo, SecaoDoEstado(FcUF), FTpAmb, versao);
}

void TNFeConsulta::DefinirServicoEAction()
{
    const TGeralConfNFe &g = FPConfiguracoesNFe->Geral();
    if (Versao400()) {
        // In this layout a service or action that already has a value is kept, and the action is
        // the service plus a method name. The older layouts below overwrite both and use the
        // service itself as the action.
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeConsultaProtocolo4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeConsultaNF");
        return;
    }
    // All four conditions must hold for the older service name. State 29 with an NF-e in layout
    // 3.10 and normal emission gets NfeConsulta; the same key under another form of emission gets
    // NfeConsulta2.
    if (FcUF == 29 && ModeloDFe(FNFeChave) == TdznModeloDF::moNFe && g.VersaoDF() == TdznVersaoDF::ve310 &&
        g.FormaEmissao == dfe::TdznTipoEmissao::teNormal)
        FPServico = GetUrlWsd() + QStringLiteral("NfeConsulta");
    else
        FPServico = GetUrlWsd() + QStringLiteral("NfeConsulta2");
    FPSoapAction = FPServico;
}

void TNFeConsulta::DefinirDadosMsg()
{
    TConsSitNFe cons;
    cons.tpAmb = FTpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = FPVersaoServico;
    FPDadosMsg = cons.GerarXML().toUtf8();
}

QString TNFeConsulta::GerarUFSoap()
{
    return QStringLiteral("<cUF>") + QString::number(FcUF) + QStringLiteral("</cUF>");
}

QString TNFeConsulta::GerarPrefixoArquivo()
{
    return FNFeChave.trimmed();
}

bool TNFeConsulta::TratarResposta()
{
    // The reply's wrapper element differs between service versions, so each known name is offered.
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
                                         QStringLiteral("nfeResultMsg")});
    VerificarSemResposta();

    // A fresh reader per reply keeps values of an earlier reply from mixing in. It also ends the
    // life of the collection that procEventoNFe() returned before.
    FRetorno = std::make_unique<TRetConsSitNFe>(FPVersaoServico);
    TRetConsSitNFe &ret = *FRetorno;
    ret.XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(ret.LerXml(), ret);

    // From here on environment and state are those the authority answered with, no longer those of
    // the request; GerarMsgLog prints these.
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FXMotivo = ret.xMotivo;
    FPMsg = ret.xMotivo;
    FcUF = ret.cUF;

    // Decides which protocol counts. A cancellation in retCancNFe is taken first, a cancellation
    // event then overrides it, and the authorisation's protocol is used only when neither was
    // found. A document authorised and later cancelled by event therefore ends with the event's
    // nProt in FProtocolo, while FprotNFe still holds the authorisation.
    bool cancelada = false;
    if (ret.retCancNFe.cStat > 0) {
        TRetCancNFe &c = *FretCancNFe;
        c.versao = ret.retCancNFe.versao;
        c.tpAmb = ret.retCancNFe.tpAmb;
        c.verAplic = ret.retCancNFe.verAplic;
        c.cStat = ret.retCancNFe.cStat;
        c.xMotivo = ret.retCancNFe.xMotivo;
        c.cUF = ret.retCancNFe.cUF;
        c.chNFE = ret.retCancNFe.chNFE;
        c.dhRecbto = ret.retCancNFe.dhRecbto;
        c.nProt = ret.retCancNFe.nProt;
        cancelada = true;
        FProtocolo = c.nProt;
        FDhRecbto = c.dhRecbto;
        FPMsg = ret.xMotivo;
    }

    TProcNFe &p = *FprotNFe;
    p.PathNFe = ret.protNFe.PathDFe;
    p.PathRetConsReciNFe = ret.protNFe.PathRetConsReciDFe;
    p.PathRetConsSitNFe = ret.protNFe.PathRetConsSitDFe;
    p.tpAmb = ambiente(ret.protNFe.tpAmb);
    p.verAplic = ret.protNFe.verAplic;
    p.chNFe = ret.protNFe.chDFe;
    p.dhRecbto = ret.protNFe.dhRecbto;
    p.nProt = ret.protNFe.nProt;
    p.digVal = ret.protNFe.digVal;
    p.cStat = ret.protNFe.cStat;
    p.xMotivo = ret.protNFe.xMotivo;
    p.cMsg = ret.protNFe.cMsg;
    p.xMsg = ret.protNFe.xMsg;
    p.Versao = ret.versao;

    // Events of other types leave the protocol alone. With several cancellation events, the last
    // in the reply wins.
    for (const TRetEventoNFeCollectionItem &ev : ret.procEventoNFe()) {
        for (const TRetInfEventoCollectionItem &r : ev.RetEventoNFe.retEvento) {
            const TRetInfEvento &inf = r.RetInfEvento;
            if (inf.tpEvento == TdznTpEvento::teCancelamento || inf.tpEvento == TdznTpEvento::teCancSubst) {
                cancelada = true;
                FProtocolo = inf.nProt;
                FDhRecbto = inf.dhRegEvento;
                FPMsg = inf.xMotivo;
            }
        }
    }

    if (!cancelada && !ret.protNFe.nProt.isEmpty()) {
        FProtocolo = ret.protNFe.nProt;
        FDhRecbto = ret.protNFe.dhRecbto;
        FPMsg = ret.protNFe.xMotivo;
    }

    // The result fields are already filled at this point, so a caller that gets false can still
    // read status, reason and protocol.
    if (!TDAZuNFe::CstatProcessado(FcStat) && !TDAZuNFe::CstatCancelada(FcStat))
        return false;

    TConfiguracoesNFe &cfg = *FPConfiguracoesNFe;
    const QString retorno = QString::fromUtf8(FPRetWS);
    QString eventos;
    {
        // Cuts the events out as raw text, from the first one up to the end of the reply's root,
        // so that they are stored as received and not rebuilt from parsed values. Without a
        // closing root the rest of the reply is taken.
        const int i = retorno.indexOf(QLatin1String("<procEventoNFe"));
        if (i >= 0) {
            const int f = retorno.indexOf(QLatin1String("</retConsSitNFe"), i);
            eventos = f > i ? retorno.mid(i, f - i) : retorno.mid(i);
        }
    }

    // With no documents loaded there is nothing to update, but the events can still be saved if
    // both settings ask for it.
    if (FNotasFiscais.Count() == 0) {
        if (ExtrairEventos && cfg.Arquivos().Salvar && !eventos.isEmpty())
            SalvarEventos(eventos);
        return true;
    }

    NotaFiscal *nota = nullptr;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        if (FNotasFiscais[i].NumID() == FNFeChave) {
            nota = &FNotasFiscais[i];
            break;
        }
    }
    if (!nota)
        return true;

    // The last test overrides the one before. For a cancelled document with AtualizarXMLCancelado
    // off, the flag drops to false, yet returns to true if the protocol's own status counts as
    // processed; the authorisation protocol is then attached by anexaProtocolo, not the
    // cancellation's.
    bool atualiza = !ret.XMLprotNFe.isEmpty();
    if (TDAZuNFe::CstatCancelada(FcStat) && !cfg.Geral().AtualizarXMLCancelado)
        atualiza = false;
    if (TDAZuNFe::CstatProcessado(ret.protNFe.cStat))
        atualiza = true;

    // This check runs before anything is written to the document, so a mismatch raises with the
    // document unchanged. It is skipped if either digest is empty.
    const QString digest = nota->NFe().signature.DigestValue;
    if (cfg.Geral().ValidarDigest && !ret.protNFe.digVal.isEmpty() && !digest.isEmpty() &&
        ret.protNFe.digVal.compare(digest, Qt::CaseInsensitive) != 0)
        throw EDAZuNFeException(QStringLiteral("DigestValue do documento ") + nota->NumID() +
                                QStringLiteral(" não confere."));

    TProcNFe &proc = nota->NFe().procNFe;
    // Holds when no update follows; otherwise one of the branches below sets the status again.
    proc.cStat = FcStat;

    if (atualiza) {
        if (TDAZuNFe::CstatCancelada(FcStat) && cfg.Geral().AtualizarXMLCancelado) {
            proc.tpAmb = FTpAmb;
            proc.verAplic = FverAplic;
            proc.chNFe = ret.chNfe;
            proc.cStat = FcStat;
            proc.xMotivo = FXMotivo;
            // These two are the values chosen above, so they belong to the cancellation and not to
            // the authorisation.
            proc.dhRecbto = FDhRecbto;
            proc.nProt = FProtocolo;
            proc.digVal = ret.protNFe.digVal;
            proc.Versao = ret.versao;
            // The signed NFe stays as it is; only the protocol becomes the cancellation's.
            const QString versao = ret.versao.isEmpty() ? FPVersaoServico : ret.versao;
            const QString prot = ProtocoloCancelamento(proc, proc.chNFe.isEmpty() ? FNFeChave : proc.chNFe, versao);
            proc.XML_prot = prot;
            const QString nfeProc = MontarProcNFe(nota->XMLOriginal(), prot, versao);
            // An empty result means no processed document could be assembled; the existing XML is
            // then kept.
            if (!nfeProc.isEmpty())
                nota->SetXMLOriginal(nfeProc);
        } else {
            anexaProtocolo(*nota);
        }
    }

    FRetNFeDFe.clear();
    if (!eventos.isEmpty()) {
        const QString v = ret.versao;
        // Has to come after the update, because it takes the inside of nfeProc from the document's
        // current XML, which the update may just have created.
        FRetNFeDFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"") + v +
                     QStringLiteral("\">") + conteudoDe(nota->XMLOriginal(), QStringLiteral("nfeProc")) +
                     QStringLiteral("</procNFe><procEventoNFe versao=\"") + v + QStringLiteral("\">") + eventos +
                     QStringLiteral("</procEventoNFe></NFeDFe>");
    }

    if (cfg.Arquivos().Salvar && atualiza) {
        // The date selects the folder: emission date or today, by setting.
        const QDateTime data = cfg.Arquivos().EmissaoPathNFe ? nota->NFe().Ide.dEmi : core::agora();
        const QString pasta = cfg.Arquivos().GetPathNFe(data, nota->NFe().Emit.CNPJCPF, nota->NFe().Emit.IE,
                                                        nota->NFe().Ide.modelo);
        if (!FRetNFeDFe.isEmpty())
            FPDFeOwner.Gravar(FNFeChave + QStringLiteral("-NFeDFe.xml"), FRetNFeDFe.toUtf8(), pasta);
        GravarNotaAutorizada(*nota);
        if (ExtrairEventos && !eventos.isEmpty())
            SalvarEventos(eventos);
    }
    return true;
}

// Copies from FRetorno, so a reply must have been read. XML_prot is set in any case, while the
// document's XML is replaced only when MontarProcNFe returns a text.
void TNFeConsulta::anexaProtocolo(NotaFiscal &nota)
{
    const TRetConsSitNFe &ret = *FRetorno;
    TProcNFe &proc = nota.NFe().procNFe;
    proc.tpAmb = ambiente(ret.protNFe.tpAmb);
    proc.verAplic = ret.protNFe.verAplic;
    proc.chNFe = ret.protNFe.chDFe;
    proc.dhRecbto = ret.protNFe.dhRecbto;
    proc.nProt = ret.protNFe.nProt;
    proc.digVal = ret.protNFe.digVal;
    proc.cStat = ret.protNFe.cStat;
    proc.xMotivo = ret.protNFe.xMotivo;
    proc.cMsg = ret.protNFe.cMsg;
    proc.xMsg = ret.protNFe.xMsg;
    proc.Versao = ret.versao;
    QString prot = ret.XMLprotNFe;
    prot.replace(QLatin1Char('\''), QLatin1Char('"'));
    proc.XML_prot = prot;
    const QString versao = ret.versao.isEmpty() ? FPVersaoServico : ret.versao;
    const QString nfeProc = MontarProcNFe(nota.XMLOriginal(), prot, versao);
    if (!nfeProc.isEmpty())
        nota.SetXMLOriginal(nfeProc);
}

bool TNFeConsulta::AnexarProtocoloDenegacao(NotaFiscal &nota)
{
    const TRetConsSitNFe &ret = *FRetorno;
    // The reply's status and the protocol's must be the same denial, and the protocol must name
    // this very document. The test reads FRetorno, so call this before Clear or another query
    // replaces the reply.
    if (!TDAZuNFe::CstatDenegada(ret.cStat) || ret.protNFe.cStat != ret.cStat || ret.XMLprotNFe.isEmpty() ||
        ret.protNFe.nProt.isEmpty() || !nota.EstaAssinada() || ret.protNFe.chDFe != nota.NumID())
        return false;
    const QString digest = nota.NFe().signature.DigestValue;
    // Stricter than the check in TratarResposta: a missing digest on either side refuses the
    // document instead of skipping the comparison, and no setting turns it off.
    if (digest.isEmpty() || ret.protNFe.digVal.compare(digest, Qt::CaseInsensitive) != 0)
        return false;
    anexaProtocolo(nota);
    return true;
}

// Splits the raw events into single elements and writes one file for each. An element without its
// closing tag ends the loop, leaving the files written so far.
void TNFeConsulta::SalvarEventos(const QString &eventos)
{
    const QString fim = QStringLiteral("</procEventoNFe>");
    QString resto = eventos;
    for (;;) {
        const int i = resto.indexOf(QLatin1String("<procEventoNFe"));
        if (i < 0)
            break;
        const int f = resto.indexOf(fim, i);
        if (f < 0)
            break;
        const QString elemento = resto.mid(i, f + fim.size() - i);
        resto = resto.mid(f + fim.size());

        // An element cut out of the reply loses what it inherited from its parents, so the opening
        // tag is written anew with the reply's version and the namespace. The attributes of the
        // original opening tag are dropped.
        const QString xml = QStringLiteral("<procEventoNFe versao=\"") + Fversao + QStringLiteral("\" ") +
                            NFeNameSpaceAtributo + QLatin1Char('>') + conteudoDe(elemento, QStringLiteral("procEventoNFe")) +
                            fim;
        QString nome;
        const int id = xml.indexOf(QLatin1String("Id="));
        if (id >= 0) {
            // The file name comes from the authority's text: only a well-formed event Id is used.
            nome = xml.mid(id + 6, 52);
            if (nome.size() != 52 || platform::soNumeros(nome) != nome) {
                FazerLog(QStringLiteral("Evento com Id inválido ignorado: ") + nome, false);
                continue;
            }
        } else {
            nome = core::agora().toString(QStringLiteral("yyyyMMddhhmmss"));
        }
        bool ok = false;
        const TdznTpEvento tipo = StrToTpEventoNFe(ok, primeiroValor(xml, QStringLiteral("tpEvento")));
        // The CNPJ also comes from the reply, so it is cut down to letters and digits before it
        // takes part in choosing a folder.
        const QString pasta =
            FPConfiguracoesNFe->Arquivos().GetPathEvento(tipo, platform::soAlfanumericos(primeiroValor(xml, QStringLiteral("CNPJ"))));
        FPDFeOwner.Gravar(nome + QStringLiteral("-procEventoNFe.xml"), xml.toUtf8(), pasta);
    }
}

QString TNFeConsulta::GerarMsgLog()
{
    const QString dh = FDhRecbto.isValid() ? platform::FormatDateTimeBr(FDhRecbto) : QString();
    // The first arg call fills %1 to %9 in one pass; the second fills the lowest markers left, %10
    // and %11. The order of the two calls therefore matters.
    return QStringLiteral("Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\n"
                          "Recebimento: %9 \r\nProtocolo: %10 \r\nDigest Value: %11 \r\n")
        .arg(Fversao, FNFeChave, dfe::TpAmbToStr(FTpAmb), FverAplic, QString::number(FcStat), FXMotivo,
             dfe::CUFtoUF(FcUF), FNFeChave, dh)
        .arg(FProtocolo, FprotNFe->digVal);
}

} // namespace nfe
