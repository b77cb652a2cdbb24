/*
 * Asks the authority whether its service is running and keeps the answer in fields for the caller.
 * Clear sets the status, layout and file names that the inherited frame works with,
 * DefinirServicoEAction completes the SOAP names, DefinirDadosMsg builds the request, and
 * TratarResposta cuts the reply out of the envelope and copies it. The reply can also change
 * shared configuration, namely the wait before a receipt is queried. Success means status 107 and
 * nothing else.
 */
#include "nfe_services/DAZuNFeStatusServico.h"

#include "core/AppContext.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznConsStatServ.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"

#include <QTimeZone>

namespace nfe {

const QString TNFeStatusServico::HostSVRS = QStringLiteral("svrs.rs.gov.br");

namespace {
// An invalid date gives empty text, so a reply without dhRetorno leaves that log entry blank.
QString dataBr(const QDateTime &d)
{
    return d.isValid() ? platform::FormatDateTimeBr(d) : QString();
}
} // namespace

bool HorarioDeVeraoNoEstado(const QDateTime &dt, int cUF)
{
    // IBGE state codes; any other code answers false whatever the date, so 29 is false even for a
    // January 2018 moment that is true for 35.
    static const QList<int> comVerao = {31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
    if (!dt.isValid() || !comVerao.contains(cUF))
        return false;
    // Codes 50 and 51 run an hour behind Brasília time, so they need their own zone for the
    // changeover to fall at the right instant. A system without the zone's data yields an invalid
    // zone and the answer false.
    const QTimeZone zona(cUF == 50 || cUF == 51 ? QByteArray("America/Cuiaba") : QByteArray("America/Sao_Paulo"));
    return zona.isValid() && zona.isDaylightTime(dt);
}

TNFeStatusServico::TNFeStatusServico(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

void TNFeStatusServico::Clear()
{
    // The inherited Clear sets FPStatus to idle, so it has to run before this service's own status
    // is assigned.
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = QStringLiteral("ped-sta");
    FPArqResp = QStringLiteral("sta");
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FdhRecbto = {};
    FTMed = 0;
    FdhRetorno = {};
    FxObs.clear();
    // Until a reply overwrites them, environment and state show the configured values.
    if (FPConfiguracoesNFe) {
        FtpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeStatusServico::DefinirServicoEAction()
{
    const TGeralConfNFe &g = FPConfiguracoesNFe->Geral();
    if (Versao400()) {
        // Names that the address table supplied are kept; only blanks are filled. The action is
        // built from FPServico, so the namespace must be settled first. The older layouts below
        // overwrite both names regardless of the table.
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeStatusServico4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeStatusServicoNF");
    } else if (FPConfiguracoesNFe->WebServices().UFCodigo() == 29 && g.ModeloDF() == TdznModeloDF::moNFe &&
               g.VersaoDF() == TdznVersaoDF::ve310 && g.FormaEmissao == dfe::TdznTipoEmissao::teNormal) {
        FPServico = GetUrlWsd() + QStringLiteral("NfeStatusServico");
        FPSoapAction = FPServico + QStringLiteral("/NfeStatusServicoNF");
    } else {
        FPServico = GetUrlWsd() + QStringLiteral("NfeStatusServico2");
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ cons(FPVersaoServico, NFeNameSpaceAtributo, QString(), true);
    cons.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    cons.cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    FPDadosMsg = cons.GerarXML().toUtf8();
}

bool TNFeStatusServico::TratarResposta()
{
    // The result element's name differs between service versions; the first name found wins, and
    // the order matters only if a reply holds several.
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("nfeStatusServicoNF2Result"),
                                         QStringLiteral("NfeStatusServicoNFResult"), QStringLiteral("nfeResultMsg")});
    VerificarSemResposta();

    TRetConsStatServ ret;
    ret.XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(ret.LerXml(), ret);
    Fversao = ret.versao;
    // The reader uses a different enumeration; everything other than homologação becomes produção.
    FtpAmb = ret.tpAmb == dfe::TDAZuTipoAmbiente::taHomologacao ? dfe::TdznTipoAmbiente::taHomologacao
                                                                 : dfe::TdznTipoAmbiente::taProducao;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;

    // The shared authoriser has been seen an hour off outside daylight saving time.
    FdhRecbto = ret.dhRecbto;
    if (FPURL.contains(HostSVRS, Qt::CaseInsensitive) && ret.dhRecbto.isValid()) {
        // Whole minutes, fraction dropped: 3059 seconds give 50 and leave the time alone, 3060
        // give 51 and allow the correction. With a local clock of 10:00 and a reply of 11:00, the
        // gap is 60 and, outside daylight saving time, 10:00 is stored.
        const qint64 minutos = qAbs(core::agora().secsTo(ret.dhRecbto)) / 60;
        if (minutos > 50 && !HorarioDeVeraoNoEstado(ret.dhRecbto, ret.cUF))
            FdhRecbto = ret.dhRecbto.addSecs(-3600);
    }

    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    FPMsg = FxMotivo + QStringLiteral("\r\n") + FxObs;

    // The average time comes in seconds and the wait is in milliseconds, so a tMed of 2 becomes
    // 2000. This replaces the configured wait for later calls too.
    if (FPConfiguracoesNFe->WebServices().AjustaAguardaConsultaRet)
        FPConfiguracoesNFe->WebServices().AguardarConsultaRet = unsigned(FTMed) * 1000;

    // For any other status the result is false, yet the fields and FPMsg are already filled and
    // explain why.
    return FcStat == 107;
}

QString TNFeStatusServico::GerarMsgLog()
{
    // The arg overload for several strings takes at most nine, so the tenth value goes in a second
    // call.
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\n"
                          "Status Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\nRetorno: %9\r\n"
                          "Observação: %10\r\n")
        .arg(Fversao, dfe::TpAmbToStr(FtpAmb), FverAplic, QString::number(FcStat), FxMotivo, dfe::CUFtoUF(FcUF),
             dataBr(FdhRecbto), QString::number(FTMed), dataBr(FdhRetorno))
        .arg(FxObs);
}

// The exception's own text is dropped here in favour of one fixed message.
QString TNFeStatusServico::GerarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace nfe
