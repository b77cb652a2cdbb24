#pragma once
// Text helpers: accent removal, Windows-1252 narrowing, GTIN and municipality code checks.
#include <QByteArray>
#include <QString>

namespace platform {

// Accented Latin letters become their plain letters ("ç" -> "c", "Ã" -> "A"); everything else is kept.
QString tiraAcentos(const QString &text);

// Bytes of the text in Windows-1252; characters outside it become '?'.
QByteArray paraWindows1252(const QString &text);
// Text of Windows-1252 bytes (the five unassigned bytes map to the C1 controls of the same value).
QString deWindows1252(const QByteArray &bytes);
// The text as it survives a round trip through Windows-1252 (characters outside it become '?').
QString estreitaWindows1252(const QString &text);
// Character of one Windows-1252 byte.
QChar charWindows1252(unsigned char byte);

// Trim as the fiscal texts do it: every character at or below the blank is cut at both ends.
QString trimControle(const QString &text);
QString trimDireita(const QString &text);
QString trimEsquerda(const QString &text);

// GTIN-8, GTIN-12, GTIN-13 or GTIN-14 with a correct GS1 mod-10 check digit.
bool validaGTIN(const QString &gtin);
// GS1 mod-10 check digit of the digits given (the GTIN without its last digit); -1 when not digits.
int digitoGTIN(const QString &semDigito);

// True for one of the IBGE state codes (and 90, 91).
bool validaCodigoUF(int cUF);
// IBGE municipality code: 7 digits with its check digit (9999999, abroad, is valid).
bool validaCodigoMunicipio(int cMun);

} // namespace platform
