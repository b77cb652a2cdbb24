/*
 * Maps each printer state to its identifier as text, with a fallback for values outside the
 * enumeration.
 */
#include "platform/FiscalPrinter.h"

namespace platform {

QString NomeEstadoECF(TDAZuECFEstado e)
{
    // There is no default label, so a compiler with switch warnings enabled can point out a newly
    // added state. A number cast to the enum without a matching enumerator falls through to the
    // return below.
    switch (e) {
    case TDAZuECFEstado::estNaoInicializada: return QStringLiteral("estNaoInicializada");
    case TDAZuECFEstado::estDesconhecido: return QStringLiteral("estDesconhecido");
    case TDAZuECFEstado::estLivre: return QStringLiteral("estLivre");
    case TDAZuECFEstado::estVenda: return QStringLiteral("estVenda");
    case TDAZuECFEstado::estPagamento: return QStringLiteral("estPagamento");
    case TDAZuECFEstado::estRelatorio: return QStringLiteral("estRelatorio");
    case TDAZuECFEstado::estBloqueada: return QStringLiteral("estBloqueada");
    case TDAZuECFEstado::estRequerZ: return QStringLiteral("estRequerZ");
    case TDAZuECFEstado::estRequerX: return QStringLiteral("estRequerX");
    case TDAZuECFEstado::estNaoFiscal: return QStringLiteral("estNaoFiscal");
    }
    return QStringLiteral("estDesconhecido");
}

} // namespace platform
