/*
 * Sends an XML prepared by the caller to an address and action also given by the caller, and hands
 * back the content of the SOAP body. Address, action and XML are passed on unchanged; only the
 * version is read from the XML, for the SOAP header text. TratarResposta cuts the body out of the
 * raw reply without interpreting it.
 */
#include "nfe_services/DAZuNFeEnvioWebService.h"

#include "dfe_base/dznLeitor.h"
#include "nfe_services/DAZuNFe.h"

#include <QRegularExpression>

namespace nfe {

TNFeEnvioWebService::TNFeEnvioWebService(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

void TNFeEnvioWebService::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stEnvioWebService;
    // Cleared so a later XML without a matching element does not reuse the old version; the
    // caller's three inputs are left alone.
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL()
{
    FPURL = URLEnvio;
}

void TNFeEnvioWebService::DefinirServicoEAction()
{
    FPServico = SoapActionEnvio;
    FPSoapAction = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg()
{
    dfe::TLeitor leitor;
    leitor.Arquivo = XMLEnvio;
    leitor.Grupo = XMLEnvio;
    // The versao attribute of the first element.
    static const QRegularExpression primeiro(QStringLiteral("<([A-Za-z_][\\w.:-]*)[\\s>]"));
    QRegularExpressionMatchIterator it = primeiro.globalMatch(XMLEnvio);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString nome = m.captured(1);
        if (nome.startsWith(QLatin1Char('?')) || nome.startsWith(QLatin1Char('!')))
            continue;
        FVersao = leitor.rAtributo(QStringLiteral("versao"), nome);
        break;
    }
    FPDadosMsg = XMLEnvio.toUtf8();
}

QString TNFeEnvioWebService::GerarVersaoDadosSoap()
{
    return QStringLiteral("<versaoDados>") + FVersao + QStringLiteral("</versaoDados>");
}

bool TNFeEnvioWebService::TratarResposta()
{
    static const QRegularExpression abre(QStringLiteral("<([\\w.-]+:)?body(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Latin-1 gives one character per byte, so positions found in the text are valid in
    // FPRetornoWS. Decoding as UTF-8 would shift them after the first accented letter.
    const QString texto = QString::fromLatin1(FPRetornoWS);
    const QRegularExpressionMatch m = abre.match(texto);
    FPRetWS.clear();
    if (m.hasMatch()) {
        // Rebuilds the closing tag from the opening one: for <soap:Body> the prefix is "soap:" and
        // the four letters after it are "Body", giving "</soap:Body".
        const QString fecha = QStringLiteral("</") + m.captured(1) + m.captured(0).mid(1 + m.captured(1).size(), 4);
        const qsizetype fim = texto.indexOf(fecha + QLatin1Char('>'), m.capturedEnd(0), Qt::CaseInsensitive);
        if (fim >= 0)
            FPRetWS = FPRetornoWS.mid(m.capturedEnd(0), fim - m.capturedEnd(0)).trimmed();
    }
    VerificarSemResposta();
    // No status inside the body is looked at, so the caller has to judge the content.
    return true;
}

QString TNFeEnvioWebService::GerarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService: ") + FPServico + QStringLiteral("\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace nfe
