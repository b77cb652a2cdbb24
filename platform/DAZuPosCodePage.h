#pragma once
// Code pages of the POS-printer driver and the narrowing of text into them.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Stored ordinals: the printer layout files keep these numbers.
enum TDAZuPosPaginaCodigo {
    pcPadrao = 0,
    pc437 = 1,
    pc850 = 2,
    pc852 = 3,
    pc860 = 4,
    pcUTF8 = 5,
    pc1252 = 6,
};

// "pcPadrao" .. "pc1252", in ordinal order.
QStringList NomesPaginasCodigo();

// Out-of-range ordinals give pcPadrao.
TDAZuPosPaginaCodigo PaginaCodigoDeOrdinal(int ordinal);

// Narrows the text into the code page: one byte per character for the 8-bit pages (a character the page
// lacks becomes '?'), UTF-8 bytes for pcUTF8. pcPadrao gives Windows-1252, the program's 8-bit text.
QByteArray CodificarPaginaCodigo(const QString &texto, TDAZuPosPaginaCodigo pagina);

} // namespace platform
