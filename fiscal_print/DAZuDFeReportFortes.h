#pragma once
// Small operations shared by the fiscal documents drawn as band reports: printing settings applied to a
// report, the PDF export destination, the logo, fitting a text's font and spreading a column legend.
#include "fiscal_print/TDAZuDFeReport.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"

#include <QString>

namespace fiscal_print {

// What a band report asks of the printer when it prints: progress window, print dialog and the job.
struct TRLImpressao {
    bool MostrarProgresso = false;
    bool MostrarDialogo = false;
    bool SuportaDuplex = true;
    reports::PrintJob Job;
};

// Destination of a PDF export.
struct TRLFiltroPDF {
    bool MostrarProgresso = false;
    QString FileName;
};

// Pieces the band layouts are built from.
namespace rl {

// Children stacked from the top in their order; hidden ones take no room.
class Coluna : public reports::Panel {
public:
    using reports::Panel::Panel;
    double neededHeight(const reports::RenderContext &ctx) const override;
    void render(reports::PageBuilder &out, const QRectF &r, const reports::RenderContext &ctx) const override;
};

reports::FontSpec fonte(double tamanho, bool negrito = false, const QString &familia = QStringLiteral("Arial"));
// A band of the report holding one column named after it with "_col".
Coluna &novaBanda(reports::Report &r, const QString &nome, double largura);
reports::Memo &texto(reports::Panel &p, const QString &nome, double largura, const reports::FontSpec &f,
                     Qt::Alignment alinhamento = Qt::AlignLeft, const QString &conteudo = {});
reports::Panel &espaco(reports::Panel &p, const QString &nome, double altura);
reports::Rule &traco(reports::Panel &p, const QString &nome, double largura, bool pontilhado);
// A line with a title at the left (named nome + "_tit") and a value at the right.
reports::Panel &linhaValor(reports::Panel &p, const QString &nome, double largura, const reports::FontSpec &f,
                           const QString &titulo, const QString &nomeValor, bool valorNegrito = false);

} // namespace rl

class TDFeReportFortes {
public:
    TDFeReportFortes() = delete;

    static void AjustarReport(TRLImpressao &FReport, const TDAZuDFeReport &AConfig);
    static void AjustarMargem(reports::Report &FReport, const TDAZuDFeReport &AConfig);
    // Raises "Erro ao gerar PDF. Arquivo não informado" for a blank name and "Erro ao gerar PDF. Diretório: ...
    // não pode ser criado" when the folder cannot be made. A bare file name goes to the program's folder.
    static void AjustarFiltroPDF(TRLFiltroPDF &PDFFilter, const TDAZuDFeReport &AConfig, const QString &AFile);
    static void AjustarFiltroStream(TRLFiltroPDF &PDFFilter, const TDAZuDFeReport &AConfig);
    // A picture file, or picture bytes held in the text; false and an empty image otherwise.
    static bool CarregarLogo(reports::Image &ALogoImage, const QString &ALogo);
    // Shrinks the memo's font one point at a time until its text fits its width, not below TamanhoMinimo (>= 1).
    static void DiminuirFonteSeNecessario(reports::Label &ARLMemo, int TamanhoMinimo);
    // The "|"-separated columns spread with spaces so the text reaches AWidth pixels without passing it.
    static QString EspacejarTextoGrafico(const QString &AText, int AWidth, const reports::FontSpec &AFonte);
    static void AjustarLogo(reports::Image &ALogoImage, const TExpandeLogoMarcaConfig &APropExpandeLogoMarca);
};

} // namespace fiscal_print
