/*
 * Prepares the state for printing a SAT fiscal receipt or its cancellation; nothing here draws
 * output. Each print call first resolves the document, taking the caller's or else the linked
 * component's, then records the layout, and the stream overloads finally store the target device.
 * The remaining methods derive text from that data: an item's unit price, the QR code content and
 * the PDF folder.
 */
#include "fiscal_print/TDAZuSATExtratoClass.h"

#include "platform/DAZuUtil.h"
#include "sat/DAZuSAT.h"

namespace fiscal_print {

using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;

TDAZuSATExtratoClass::TDAZuSATExtratoClass()
{
    FormularioContinuo = true;
}

TDAZuSATExtratoClass::~TDAZuSATExtratoClass() = default;

QString TDAZuSATExtratoClass::UnitarioDoItem(const sat::dznCFe::TProd &prod) const
{
    // Fuel items take a fixed three-decimal mask, bypassing the configured one. For other items, a
    // quantity that doesn't convert to Currency is passed as zero.
    if (prod.EhCombustivel)
        return FormatarDecimalBr(prod.vUnCom, QStringLiteral(",0.000"));
    return FormatarValorUnitarioItem(prod.vUnCom, prod.qCom.paraCurrency().value_or(core::Currency()), prod.vProd,
                                     CasasDecimais().MaskvUnCom);
}

void TDAZuSATExtratoClass::SetInternalCFe(TCFe *ACFe)
{
    if (ACFe) {
        m_cfe = ACFe;
    } else {
        // Without a document or a component this throws before m_cfe changes, so the previous
        // pointer stays.
        if (!DAZuSAT())
            throw sat::EDAZuSATErro(QStringLiteral("Componente DAZuSAT não atribuído"));
        m_cfe = &DAZuSAT()->CFe();
    }
    // Filled only when empty, so a text set by the caller is kept.
    if (MsgAppQRCode.isEmpty()) {
        const QString app = m_cfe->ide.cUF == 35 ? QStringLiteral("De olho na nota") : QStringLiteral("Sua Nota Tem Valor");
        MsgAppQRCode = QStringLiteral("Consulte o QR Code pelo aplicativo  \"") + app +
                       QStringLiteral("\", disponível na AppStore (Apple) e PlayStore (Android)");
    }
}

void TDAZuSATExtratoClass::SetInternalCFeCanc(TCFeCanc *ACFeCanc)
{
    if (ACFeCanc) {
        m_cfeCanc = ACFeCanc;
        return;
    }
    if (!DAZuSAT())
        throw sat::EDAZuSATErro(QStringLiteral("Componente DAZuSAT não atribuído"));
    m_cfeCanc = &DAZuSAT()->CFeCanc();
}

void TDAZuSATExtratoClass::ImprimirExtrato(TCFe *ACFe)
{
    SetInternalCFe(ACFe);
    m_layout = TDAZuSATExtratoLayOut::lCompleto;
}

void TDAZuSATExtratoClass::ImprimirExtratoResumido(TCFe *ACFe)
{
    SetInternalCFe(ACFe);
    m_layout = TDAZuSATExtratoLayOut::lResumido;
}

void TDAZuSATExtratoClass::ImprimirExtratoCancelamento(TCFe *ACFe, TCFeCanc *ACFeCanc)
{
    SetInternalCFe(ACFe);
    SetInternalCFeCanc(ACFeCanc);
    // Set last: if either lookup throws, the earlier layout remains, though m_cfe may already be
    // replaced.
    m_layout = TDAZuSATExtratoLayOut::lCancelamento;
}

void TDAZuSATExtratoClass::ImprimirExtrato(QIODevice *AStream, TCFe *ACFe)
{
    // The qualified call runs this class's version, even if a subclass overrides it.
    TDAZuSATExtratoClass::ImprimirExtrato(ACFe);
    m_stream = AStream;
}

void TDAZuSATExtratoClass::ImprimirExtratoResumido(QIODevice *AStream, TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtratoResumido(ACFe);
    m_stream = AStream;
}

void TDAZuSATExtratoClass::ImprimirExtratoCancelamento(QIODevice *AStream, TCFe *ACFe, TCFeCanc *ACFeCanc)
{
    TDAZuSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    m_stream = AStream;
}

QString TDAZuSATExtratoClass::GetSeparadorPathPDF(const QString &aInitialPath) const
{
    return platform::PathWithDelim(aInitialPath) + QStringLiteral("SAT");
}

QString TDAZuSATExtratoClass::CalcularConteudoQRCode(const QString &ID, const QDateTime &dEmi_hEmi, core::Currency Valor,
                                                     const QString &CNPJCPF, const QString &assinaturaQRCODE) const
{
    // Five fields joined by bars, in fixed order; 5 March 2024 14:07:09 becomes 20240305140709.
    return ID + QLatin1Char('|') + dEmi_hEmi.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('|') +
           Valor.toString(2) + QLatin1Char('|') + CNPJCPF.trimmed() + QLatin1Char('|') + assinaturaQRCODE;
}

} // namespace fiscal_print
