/*
 * Queries a state's taxpayer register by IE, CNPJ or CPF. The setters keep a single search key,
 * DefinirURL settles the state, and DefinirDadosMsg builds the message from both. TratarResposta
 * reads the answer into FRetConsCad and copies its header values to the fields. MT in layout 4.00
 * needs a different envelope, which ehMT400 switches on in two places that must agree: the body
 * element and the message wrapper.
 */
#include "nfe_services/DAZuNFeConsultaCadastro.h"

#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznConsCad.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"

namespace nfe {

TNFeConsultaCadastro::TNFeConsultaCadastro(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

TNFeConsultaCadastro::~TNFeConsultaCadastro() = default;

// The state and the search key survive, so a query can be repeated. FRetConsCad is created anew,
// which keeps it non-null for GerarMsgLog even before a reply.
void TNFeConsultaCadastro::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = QStringLiteral("ped-cad");
    FPArqResp = QStringLiteral("cad");
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FdhCons = {};
    if (FPConfiguracoesNFe)
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    FRetConsCad = std::make_unique<TRetConsCad>();
}

// The three setters exclude one another: a non-empty value clears the other two keys, so the last
// one set is the one queried. An empty value clears only its own field.
void TNFeConsultaCadastro::SetIE(const QString &value)
{
    FIE = value;
    if (!value.isEmpty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCNPJ(const QString &value)
{
    FCNPJ = value;
    if (!value.isEmpty()) {
        FIE.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCPF(const QString &value)
{
    FCPF = value;
    if (!value.isEmpty()) {
        FIE.clear();
        FCNPJ.clear();
    }
}

bool TNFeConsultaCadastro::ehMT400() const
{
    // Case is ignored, so "mt" counts as well. An empty FUF does not, even if the configured state
    // is MT, until DefinirURL has filled it.
    return Versao400() && FUF.toUpper() == QLatin1String("MT");
}

void TNFeConsultaCadastro::InicializarServico()
{
    TNFeWebService::InicializarServico();
    // Saved after the base has initialised and before the change for MT, so that FinalizarServico
    // can put back the usual body element for the next call.
    FOldBodyElement = FPBodyElement;
    if (ehMT400())
        FPBodyElement = QStringLiteral("consultaCadastro");
}

void TNFeConsultaCadastro::FinalizarServico()
{
    TNFeWebService::FinalizarServico();
    FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    const dfe::TWebServicesConf &ws = FPConfiguracoesNFe->WebServices();
    // The configured state is only a default, but it is stored: later queries on this object keep
    // it until another state is set.
    if (FUF.isEmpty())
        FUF = ws.UF();
    LerServico(FPConfiguracoesNFe->Geral().ModeloDF(), FUF, ws.Ambiente,
               VersaoDFToDbl(FPConfiguracoesNFe->Geral().VersaoDF()));
}

void TNFeConsultaCadastro::DefinirServicoEAction()
{
    if (Versao400()) {
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("CadConsultaCadastro4");
        // Values already present are kept in this layout; the older one below overwrites both and
        // has no method name in the action.
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/consultaCadastro");
    } else {
        FPServico = GetUrlWsd() + QStringLiteral("CadConsultaCadastro2");
        FPSoapAction = FPServico;
    }
}

void TNFeConsultaCadastro::DefinirDadosMsg()
{
    TConsCad cons;
    cons.UF = FUF.toUpper(); // the message takes the acronym in capitals
    cons.IE = FIE;
    cons.CNPJ = FCNPJ;
    cons.CPF = FCPF;
    cons.Versao = FPVersaoServico;
    QString msg = cons.GerarXML();
    // The extra wrapper goes with the consultaCadastro body element chosen in InicializarServico;
    // changing one without the other would break the envelope for MT.
    if (ehMT400())
        msg = QStringLiteral("<nfeDadosMsg>") + msg + QStringLiteral("</nfeDadosMsg>");
    FPDadosMsg = msg.toUtf8();
}

QString TNFeConsultaCadastro::GerarUFSoap()
{
    // Uses the code of the state being queried. FcUF would not do: it starts as the configured
    // state and later takes the reply's value.
    return QStringLiteral("<cUF>") + QString::number(dfe::UFtoCUF(FUF.toUpper())) + QStringLiteral("</cUF>");
}

bool TNFeConsultaCadastro::TratarResposta()
{
    FPRetWS = SepararDados(FPRetornoWS,
                           {QStringLiteral("consultaCadastroResult"), QStringLiteral("consultaCadastro2Result"),
                            QStringLiteral("nfeResultMsg"), QStringLiteral("consultaCadastro4Result")});
    VerificarSemResposta();
    FRetConsCad = std::make_unique<TRetConsCad>();
    FRetConsCad->XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(FRetConsCad->LerXML(), *FRetConsCad);
    Fversao = FRetConsCad->versao;
    FverAplic = FRetConsCad->verAplic;
    FcStat = FRetConsCad->cStat;
    FxMotivo = FRetConsCad->xMotivo;
    FPMsg = FxMotivo;
    FdhCons = FRetConsCad->dhCons;
    FcUF = FRetConsCad->cUF;
    // Only these two statuses count as success. For any other the fields and FPMsg are already
    // filled, so the caller can still show the reason.
    return FcStat == 111 || FcStat == 112;
}

QString TNFeConsultaCadastro::GerarMsgLog()
{
    return QStringLiteral("Versão Layout: %1 \r\nVersão Aplicativo: %2 \r\nStatus Código: %3 \r\nStatus Descrição: %4 \r\n"
                          "UF: %5 \r\nConsulta: %6 \r\n")
        .arg(FRetConsCad->versao, FRetConsCad->verAplic, QString::number(FRetConsCad->cStat), FRetConsCad->xMotivo,
             dfe::CUFtoUF(FRetConsCad->cUF),
             FRetConsCad->dhCons.isValid() ? platform::FormatDateTimeBr(FRetConsCad->dhCons) : QString());
}

} // namespace nfe
