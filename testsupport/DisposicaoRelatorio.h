#pragma once
// Checks of a report's layout: in the report layer's own placed texts (two texts over each other, a text cut
// by its control or past the page) and in a PDF's words as poppler's pdftotext -bbox reads them.
#include "platform/reports/Report.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testsupport {

// One line per fault found on any page of the prepared report (texts over each other or less than two spaces
// apart on one line, a text cut or past the page); empty when there is none.
QStringList defeitosDisposicao(const reports::PreparedReport &r);

struct PalavraPdf {
    int pagina = 0;
    QString texto;
    QRectF caixa; // in points
};
// The words of a PDF file with their boxes (pdftotext -bbox).
QVector<PalavraPdf> palavrasPdf(const QString &pdf);
// Pairs of words of one page whose boxes overlap by more than a sliver, one line each.
QStringList sobreposicoesPdf(const QVector<PalavraPdf> &palavras);
// The words of the PDF, in reading order, as one text (one word a space apart).
QString textoPalavras(const QVector<PalavraPdf> &palavras);

} // namespace testsupport
