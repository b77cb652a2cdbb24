/*
 * Runs the CSC administration call through overrides of the base web service steps. The public
 * inputs become the request in DefinirDadosMsg; TratarResposta cuts the reply out of the returned
 * envelope, parses it and judges it by cStat. FPDadosMsg and FPRetWS keep the codes in clear, so
 * the save steps and the no-reply error pass their text through mascarado first.
 */
#include "nfe_services/DAZuNFeAdministrarCSC.h"

#include "dfe_base/EDAZuDFeException.h"
#include "nfe_services/DAZuNFe.h"

namespace nfe {

namespace {
QByteArray mascarado(const QByteArray &xml)
{
    return MascararCSC(QString::fromUtf8(xml)).toUtf8();
}
} // namespace

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

TAdministrarCSCNFCe::~TAdministrarCSCNFCe() = default;

// The base Clear runs first so that the values set here stand. The reply object is replaced, as it
// is again in TratarResposta, so a reference taken earlier from retAdmCSCNFCe() is no longer valid
// afterwards.
void TAdministrarCSCNFCe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = QStringLiteral("ped-csc");
    FPArqResp = QStringLiteral("csc");
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::InicializarServico()
{
    TNFeWebService::InicializarServico();
    // This envelope carries the SOAP header in every layout.
    FPHeaderElement = QStringLiteral("nfeCabecMsg");
}

void TAdministrarCSCNFCe::DefinirServicoEAction()
{
    // Set before the action, which is built from it.
    FPServico = GetUrlWsd() + QStringLiteral("CscNFCe");
    FPSoapAction = FPServico + QStringLiteral("/admCscNFCe");
}

void TAdministrarCSCNFCe::DefinirDadosMsg()
{
    TAdmCSCNFCe adm;
    adm.Versao = FPVersaoServico;
    adm.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    adm.raizCNPJ = RaizCNPJ;
    adm.indOP = indOP;
    adm.idCsc = idCsc;
    adm.codigoCsc = codigoCsc;
    FPDadosMsg = adm.GerarXML().toUtf8();
}

// Two switches decide what is kept: Geral().Salvar the bare message, WebServices().Salvar the
// whole envelope. With the suffix ped-csc the names end in -ped-csc.xml and -ped-csc-soap.xml; an
// empty suffix saves nothing.
void TAdministrarCSCNFCe::gravarMascarado(const QString &sufixo, const QByteArray &dados, const QByteArray &envelope)
{
    if (sufixo.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    const QString pasta = FPConfiguracoes->Arquivos().PathSalvar();
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + sufixo + QStringLiteral(".xml"), mascarado(dados), pasta, true);
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + sufixo + QStringLiteral("-soap.xml"), mascarado(envelope), pasta,
                          true);
}

void TAdministrarCSCNFCe::SalvarEnvio()
{
    gravarMascarado(FPArqEnv, FPDadosMsg, FPEnvelopeSoap);
}

void TAdministrarCSCNFCe::SalvarResposta()
{
    gravarMascarado(FPArqResp, FPRetWS, FPRetornoWS);
}

void TAdministrarCSCNFCe::VerificarSemResposta()
{
    if (!FPRetWS.isEmpty())
        return;
    QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
    // The envelope did arrive but held no usable result, so its text is added to help diagnosis,
    // masked because it may carry codes.
    if (!FPRetornoWS.isEmpty())
        msg += QStringLiteral("\r\n") + QString::fromUtf8(mascarado(FPRetornoWS));
    throw dfe::EDAZuDFeException(msg);
}

bool TAdministrarCSCNFCe::TratarResposta()
{
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("admCscNFCeResult")});
    VerificarSemResposta();
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
    FretAdmCSCNFCe->XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(FretAdmCSCNFCe->LerXml(), *FretAdmCSCNFCe);
    // Taken before the status is judged, so a refusal also has its reason in FPMsg.
    FPMsg = FretAdmCSCNFCe->xMotivo;
    // Success is 150 to 153 inclusive; a reply with 149 or 154 is read normally but returns false.
    return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

QString TAdministrarCSCNFCe::GerarMsgLog()
{
    const TRetAdmCSCNFCe &r = *FretAdmCSCNFCe;
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nStatus Código: %3 \r\nStatus Descrição: %4 \r\n")
        .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), QString::number(r.cStat), r.xMotivo);
}

QString TAdministrarCSCNFCe::GerarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace nfe
