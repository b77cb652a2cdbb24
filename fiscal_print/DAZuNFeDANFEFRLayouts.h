#pragma once
// The built-in layouts of the NF-e DANFE printed through the report layer: "DANFeRetrato" (portrait
// DANFE of a model-55 document), "DANFeEvento" (event print) and "DANFeInutilizacao" (number-range
// voiding print). Each reads only the datasets and variables of TDAZuNFeFRClass.
#include "platform/reports/Report.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace fiscal_print {

class TDAZuNFeFRClass;

using FabricaLayout = std::function<std::unique_ptr<reports::Report>(TDAZuNFeFRClass &)>;

// The layout of that name (case ignored) over the module's datasets; nullptr for an unknown name.
// The page header counts sheets in the variable "Folha"; "TotalFolhas" holds the document's count.
std::unique_ptr<reports::Report> CriarLayoutDANFE(const QString &nome, TDAZuNFeFRClass &dados);
// Adds (or replaces) a layout under a name.
void RegistrarLayoutDANFE(const QString &nome, FabricaLayout fabrica);
// The QR code of a text (UTF-8, no byte-order mark), four pixels a module with a quiet zone.
QImage ImagemQRCodeDANFE(const QString &texto);

} // namespace fiscal_print
