/*
 * Builds and signs the voiding request, chooses its endpoint and SOAP action, and turns the reply
 * into fields and one combined XML document. The steps share state: DefinirURL resets the service
 * version that DefinirDadosMsg writes into the request, and DefinirDadosMsg stores the ID from
 * which GerarPrefixoArquivo makes the file name. TratarResposta then needs both the request text
 * and that ID, so it has to come last.
 */
#include "nfe_services/DAZuNFeInutilizacao.h"

#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"
#include "platform/Validador.h"

namespace nfe {

TNFeInutilizacao::TNFeInutilizacao(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = QStringLiteral("ped-inu");
    FPArqResp = QStringLiteral("inu");
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FdhRecbto = {};
    FProtocolo.clear();
    FXML_ProcInutNFe.clear();
    // Without a configuration object the environment and UF keep the values they had.
    if (FPConfiguracoesNFe) {
        FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeInutilizacao::SetJustificativa(const QString &AValue)
{
    // Length is measured after trimming, so 14 letters with blanks around them are still refused.
    // FJustificativa changes only once both checks pass.
    const QString texto = AValue.trimmed();
    if (texto.isEmpty())
        GerarException(QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletrônica"));
    if (texto.size() < 15)
        GerarException(QStringLiteral(
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletrônica deve ter no mínimo 15 caracteres"));
    FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL()
{
    // Emptied before the model check, so an invalid model leaves no address or version of an
    // earlier call behind. Modelo starts at 0, which is refused too: the caller has to set 55 or
    // 65 first.
    FPVersaoServico.clear();
    FPURL.clear();
    if (Modelo != 55 && Modelo != 65)
        throw EDAZuNFeException(QStringLiteral("Modelo Inválido: ") + QString::number(Modelo));
    const TdznModeloDF modelo = Modelo == 65 ? TdznModeloDF::moNFCe : TdznModeloDF::moNFe;
    const dfe::TWebServicesConf &ws = FPConfiguracoesNFe->WebServices();
    LerServico(modelo, ws.UF(), ws.Ambiente, VersaoDFToDbl(FPConfiguracoesNFe->Geral().VersaoDF()));
}

void TNFeInutilizacao::DefinirServicoEAction()
{
    const TGeralConfNFe &g = FPConfiguracoesNFe->Geral();
    if (Versao400()) {
        // For this version a service name or action that is already filled wins; the defaults only
        // fill gaps. The default action ends in "NFeInutilizacao4/nfeInutilizacaoNF".
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeInutilizacao4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeInutilizacaoNF");
    } else if (FPConfiguracoesNFe->WebServices().UFCodigo() == 29 && Modelo == 55 &&
               g.VersaoDF() == TdznVersaoDF::ve310 && g.FormaEmissao == dfe::TdznTipoEmissao::teNormal) {
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NfeInutilizacao");
        FPSoapAction = FPServico + QStringLiteral("/NfeInutilizacao");
    } else {
        // Here both values are overwritten whatever they held, and the action is the service name
        // itself, with no method appended.
        FPServico = GetUrlWsd() + QStringLiteral("NfeInutilizacao2");
        FPSoapAction = FPServico;
    }
}

void TNFeInutilizacao::DefinirDadosMsg()
{
    TinutNFe inut;
    inut.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    inut.cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = FPVersaoServico;
    const QString xml = inut.GerarXML();
    AssinarXML(xml.toUtf8(), QStringLiteral("inutNFe"), QStringLiteral("infInut"),
               QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica "));
    // Read after GerarXML has run on the same object; the file name of the stored document depends
    // on it.
    FID = inut.IDInutilizacao;
}

bool TNFeInutilizacao::TratarResposta()
{
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("nfeInutilizacaoNF2Result"),
                                         QStringLiteral("nfeInutilizacaoNFResult"), QStringLiteral("nfeResultMsg")});
    VerificarSemResposta();

    TRetInutNFe ret;
    ret.XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(ret.LerXml(), ret);
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;
    FdhRecbto = ret.dhRecbto;
    FProtocolo = ret.nProt;
    FPMsg = ret.xMotivo;

    // Status 563 also builds the document and its file, but the method still returns false for it,
    // since only 102 counts as success.
    if (FcStat == 102 || FcStat == 563) {
        QByteArray pedido = FPDadosMsg;
        // A declaration is allowed only at the very start of an XML document, so the request's own
        // one is cut before it is nested in ProcInutNFe. The 2 skips the "?>" itself.
        if (pedido.startsWith("<?xml"))
            pedido = pedido.mid(pedido.indexOf("?>") + 2);
        FXML_ProcInutNFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"") +
                           FPVersaoServico + QStringLiteral("\" ") + NFeNameSpaceAtributo + QLatin1Char('>') +
                           QString::fromUtf8(pedido) + QString::fromUtf8(FPRetWS) + QStringLiteral("</ProcInutNFe>");
        TArquivosConfNFe &arq = FPConfiguracoesNFe->Arquivos();
        QString pasta = arq.GetPathInu(arq.SepararPorCNPJ ? CNPJ : QString());
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        const QString nome = GerarPrefixoArquivo() + QStringLiteral("-procInutNFe.xml");
        // Set even when saving is switched off, so a name here does not prove that the file
        // exists.
        FNomeArquivo = pasta + nome;
        if (arq.Salvar)
            FPDFeOwner.Gravar(nome, FXML_ProcInutNFe.toUtf8(), pasta);
    }
    return FcStat == 102;
}

QString TNFeInutilizacao::GerarPrefixoArquivo()
{
    // Only the digits of the request's ID remain, so this is empty until DefinirDadosMsg has run
    // once.
    return platform::soNumeros(FID).trimmed();
}

QString TNFeInutilizacao::GerarMsgLog()
{
    // The multi-argument arg() replaces all markers in one pass, so a "%1" inside the authority's
    // own text is not taken for a marker. An invalid receipt date prints as empty text.
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\nRecebimento: %7 \r\n")
        .arg(Fversao, dfe::TpAmbToStr(FTpAmb), FverAplic, QString::number(FcStat), FxMotivo, dfe::CUFtoUF(FcUF),
             FdhRecbto.isValid() ? platform::FormatDateTimeBr(FdhRecbto) : QString());
}

} // namespace nfe
