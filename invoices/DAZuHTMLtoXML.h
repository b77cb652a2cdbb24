#pragma once
// The national portal's printable full-consultation page (its text, tags removed) turned into an NF-e XML
// file of layout 4.00, so that the supplier XML import can read a purchase whose XML the supplier never sent.
// The page is read section by section, each value by its label; a changed portal page is read wrongly.
#include "dfe_base/Valor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace invoices {

// Every run of spaces reduced to one.
QString RemoveEspaco(const QString &texto);
// Finds the heading (case ignored, its own blanks trimmed): the text before it, with `resto` moved to the
// heading; not found: empty and `resto` unchanged.
QString SeparaAte(const QString &chave, const QString &texto, QString &resto);
// The value after the label: `tamanho` characters, or up to the next field separator when 0; a blank value
// gives the field after the next separator.
QString LerCampo(const QString &texto, const QString &campo, int tamanho = 0);
// The first non-blank value of the labels, in order.
QString LerCampo(const QString &texto, const QStringList &campos, int tamanho = 0);
// The number of a Brazilian-notation text ("1.234,56"); zero when it is not a number. With `pontoDecimal`
// every thousands separator becomes ",".
dfe::Decimal ConverteStrToNumero(const QString &texto, bool pontoDecimal = false);

// Converts the page text (Windows-1252) and writes NFe/Entrada/<key>-nfe.xml under the application folder,
// returning its path. Throws on a key shorter than 25 digits, a malformed emission date or a vehicle year that
// is not an integer, writing nothing.
QString GerarXML(const QByteArray &textoPagina);

} // namespace invoices
