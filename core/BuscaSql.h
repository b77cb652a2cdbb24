#pragma once
// Search conditions of the list screens and the lookup dialog: the typed text is always bound as a
// parameter and LIKE patterns are escaped.
#include "core/Database.h"

#include <optional>

namespace core {

enum class TipoBusca { Numero, Texto, Outro };
TipoBusca tipoBusca(unsigned tipoColuna);

// " and <coluna> ..." for the typed text, its value added to `params`. Numbers: equality (nothing when
// the text is not a number in the terminal's format); text: case-insensitive LIKE of prefixo + text + "%";
// other types: equality with the text. The column name comes from the program's own select. With `semAcento`
// a text search ignores accents too ("SAO PAULO" finds "SÃO PAULO").
std::optional<QString> CondicaoBusca(const QString &coluna, unsigned tipoColuna, const QString &texto,
                                     const QString &prefixo, Params &params, bool semAcento = false);

// The terminal settings file, and readers of it that fall back to the default when the file is missing
// or cannot be read.
QString arquivoConfigTerminal();
bool lerConfigTerminal(const QString &chave, bool padrao);

} // namespace core
