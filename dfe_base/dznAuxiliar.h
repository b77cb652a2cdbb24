#pragma once
// Text filter of the XML writer, its reverse for the reader, and the older key and tax-id helpers.
#include "dfe_base/DAZuDFeUtil.h" // key and tax-id checks shared with the older writers

#include <QString>
#include <QStringView>

namespace dfe {

// Prepares a text for an XML element: accents stripped (when asked), narrowed to Windows-1252
// ('?' for the rest), the five XML specials escaped, double blanks collapsed (when asked), line
// breaks turned into QuebraLinha, trimmed.
QString FiltrarTextoXML(const QString &AText, bool RetirarEspacos = true, bool RetirarAcentos = true,
                        const QString &QuebraLinha = QString());
// Plain printable ASCII with nothing to escape, no line breaks, no space at either end and (when
// repeated spaces are squeezed) no two spaces in a row: the filter leaves such a text as it is.
bool TextoXMLSemFiltro(QStringView t, bool RetirarEspacos);
// Undoes the escaping of a text read from XML (or unwraps a CDATA section), trimmed.
QString ReverterFiltroTextoXML(const QString &aTexto);

// The number in decimal behind `tamanho` zeros, keeping the last `tamanho` characters.
QString IntToStrZero(int Numero, int tamanho);
// 1-based position of SubStr in S at or after Offset (1-based); 0 when none.
int RetornarPosEx(const QString &SubStr, const QString &S, int Offset = 1);

} // namespace dfe
