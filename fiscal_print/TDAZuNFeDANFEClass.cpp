#include "fiscal_print/TDAZuNFeDANFEClass.h"

namespace fiscal_print {

void TDAZuNFeDANFEClass::SetTributosPercentual(TdznPercentualTributos valor)
{
    m_tributosPercentual = valor;
    if (valor != TdznPercentualTributos::ptPersonalizado)
        m_percentualPersonalizado = 0;
}

void TDAZuNFeDANFEClass::SetTributosPercentualPersonalizado(double valor)
{
    m_percentualPersonalizado = m_tributosPercentual == TdznPercentualTributos::ptPersonalizado ? valor : 0;
}

} // namespace fiscal_print
