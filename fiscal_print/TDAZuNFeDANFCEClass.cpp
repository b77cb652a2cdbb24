/*
 * Keeps the one-line and two-line item layouts mutually exclusive, and builds the text of one
 * payment from the parts chosen in the DescricaoPagamentos bit mask.
 */
#include "fiscal_print/TDAZuNFeDANFCEClass.h"

#include "nfe_model/dznNFe.h"

namespace fiscal_print {

void TDAZuNFeDANFCEClass::SetImprimeEmUmaLinha(bool valor)
{
    if (valor == m_umaLinha)
        return;
    m_umaLinha = valor;
    if (valor)
        m_duasLinhas = false;
}

void TDAZuNFeDANFCEClass::SetImprimeEmDuasLinhas(bool valor)
{
    if (valor == m_duasLinhas)
        return;
    m_duasLinhas = valor;
    if (valor)
        m_umaLinha = false;
}

QString TDAZuNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::TpagCollectionItem &aPagto) const
{
    const QString forma = nfe::FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag);
    // If turning the card brand into text raises a std::exception, the payment form alone is
    // returned whatever the mask says, so one odd brand does not stop the receipt.
    try {
        const QString bandeira = nfe::BandeiraCartaoToDescStr(aPagto.tBand);
        const QString autorizacao = aPagto.cAut.isEmpty() ? QString() : QStringLiteral("- Aut: ") + aPagto.cAut;
        QString r;
        if (DescricaoPagamentos & icaTipo)
            r += forma + QLatin1Char(' ');
        if (DescricaoPagamentos & icaBandeira)
            r += bandeira + QLatin1Char(' ');
        if (DescricaoPagamentos & icaAutorizacao)
            r += autorizacao;
        return r;
    } catch (const std::exception &) {
        return forma + QLatin1Char(' ');
    }
}

} // namespace fiscal_print
