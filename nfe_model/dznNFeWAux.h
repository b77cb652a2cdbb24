#pragma once
// Small helpers shared by the source files of the NF-e writer.
#include "core/Currency.h"
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"
#include "platform/Validador.h"

#include <QString>

namespace nfe::escrita {

using TC = dfe::TdznTipoCampo;

inline bool positivo(core::Currency c) { return c.raw() > 0; }
inline QString OnlyNumber(const QString &s) { return platform::soNumeros(s); }
inline bool vazio(const QString &s) { return s.trimmed().isEmpty(); }

// The five characters XML reserves, escaped (attribute values and rebuilt text).
QString EscaparXML(const QString &s);

// Empty for a valid GTIN, otherwise the reason.
QString ValidarGTIN(const QString &gtin);

inline const QString MsgInvalido = QStringLiteral("Conteúdo inválido");
inline const QString MsgNenhumValor = QStringLiteral("Nenhum valor informado");

} // namespace nfe::escrita
