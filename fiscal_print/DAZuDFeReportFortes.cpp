/*
 * Builds stacked band content and copies the shared report settings into print jobs, pages, PDF
 * destinations and logo images. The rl helpers add controls to a parent panel, and Coluna places
 * its children one below another by the height each one asks for. The TDFeReportFortes functions
 * keep no state: each writes into the object it receives, so they can be applied to any number of
 * reports.
 */
#include "fiscal_print/DAZuDFeReportFortes.h"

#include "platform/Excecao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace fiscal_print {

namespace rl {

using reports::FontSpec;
using reports::Label;
using reports::Memo;
using reports::Panel;
using reports::Report;

// Adds up the visible children only, the same ones render draws, so measured and drawn heights
// agree. Children needing 10 and 5 with a hidden one of 20 between them give 15.
double Coluna::neededHeight(const reports::RenderContext &ctx) const
{
    double h = 0;
    for (const auto &c : controls)
        if (c->visible)
            h += c->neededHeight(ctx);
    return h;
}

void Coluna::render(reports::PageBuilder &out, const QRectF &r, const reports::RenderContext &ctx) const
{
    renderFrame(out, r);
    double y = r.top();
    for (const auto &c : controls) {
        if (!c->visible)
            continue;
        // The height is asked for again with the same context instead of read from the child's
        // rectangle, whose top and height are not used here.
        const double h = c->neededHeight(ctx);
        // A width of zero means the rest of the column: with r 270 wide and a left offset of 10,
        // the child gets 260.
        const double w = c->rect.width() > 0 ? c->rect.width() : r.width() - c->rect.left();
        c->render(out, QRectF(r.left() + c->rect.left(), y, w, h), ctx);
        y += h;
    }
}

FontSpec fonte(double tamanho, bool negrito, const QString &familia)
{
    FontSpec f;
    f.family = familia;
    f.size = tamanho;
    f.bold = negrito;
    return f;
}

// Returns the column, not the band, so callers add their controls straight to the stack. Both
// start with height 0, and the column's real height comes from its children.
Coluna &novaBanda(Report &r, const QString &nome, double largura)
{
    reports::Band &b = r.addBand(nome, 0);
    return b.add<Coluna>(nome + QStringLiteral("_col"), QRectF(0, 0, largura, 0));
}

Memo &texto(Panel &p, const QString &nome, double largura, const FontSpec &f, Qt::Alignment alinhamento,
            const QString &conteudo)
{
    Memo &m = p.add<Memo>(nome, QRectF(0, 0, largura, 0));
    m.font = f;
    // Top alignment is added here, so callers pass only the horizontal part.
    m.textAlign = alinhamento | Qt::AlignTop;
    m.text = conteudo;
    return m;
}

// The zero width makes a surrounding Coluna give the spacer all the remaining width.
Panel &espaco(Panel &p, const QString &nome, double altura)
{
    return p.add<Panel>(nome, QRectF(0, 0, 0, altura));
}

reports::Rule &traco(Panel &p, const QString &nome, double largura, bool pontilhado)
{
    auto &r = p.add<reports::Rule>(nome, QRectF(0, 0, largura, 5));
    r.dotted = pontilhado;
    return r;
}

// Title and value are two labels over the same full-width area, one at the left and one at the
// right, so together they must fit in largura. The value is left without text, to be looked up by
// nomeValor and filled later.
Panel &linhaValor(Panel &p, const QString &nome, double largura, const FontSpec &f, const QString &titulo,
                  const QString &nomeValor, bool valorNegrito)
{
    Panel &linha = p.add<Panel>(nome, QRectF(0, 0, largura, reports::lineHeight(f) + 1));
    Label &t = linha.add<Label>(nome + QStringLiteral("_tit"), QRectF(0, 0, largura, reports::lineHeight(f) + 1));
    t.font = f;
    t.text = titulo;
    Label &v = linha.add<Label>(nomeValor, QRectF(0, 0, largura, reports::lineHeight(f) + 1));
    v.font = f;
    // valorNegrito can only add bold; a font that is already bold stays bold when it is false.
    v.font.bold = valorNegrito || f.bold;
    v.textAlign = Qt::AlignRight | Qt::AlignTop;
    return linha;
}

} // namespace rl

void TDFeReportFortes::AjustarReport(TRLImpressao &FReport, const TDAZuDFeReport &AConfig)
{
    FReport.MostrarProgresso = AConfig.MostraStatus;
    // The preview setting wins over the setup dialog: with both switched on, no dialog is
    // requested.
    FReport.MostrarDialogo = AConfig.MostraSetup && !AConfig.MostraPreview;
    FReport.Job.semImpressora = AConfig.MensagemSemImpressora;
    // A copy count of zero or less leaves the job's printer, duplex and copies all as they were,
    // not just the copies.
    if (AConfig.NumCopias() > 0) {
        if (!AConfig.Impressora.isEmpty() && AConfig.Impressora != FReport.Job.printerName)
            FReport.Job.printerName = AConfig.Impressora;
        if (FReport.SuportaDuplex)
            FReport.Job.duplex = false;
        if (FReport.Job.copies != AConfig.NumCopias())
            FReport.Job.copies = AConfig.NumCopias();
    }
}

void TDFeReportFortes::AjustarMargem(reports::Report &FReport, const TDAZuDFeReport &AConfig)
{
    FReport.page.marginsMM =
        QMarginsF(AConfig.MargemEsquerda, AConfig.MargemSuperior, AConfig.MargemDireita, AConfig.MargemInferior);
}

void TDFeReportFortes::AjustarFiltroPDF(TRLFiltroPDF &PDFFilter, const TDAZuDFeReport &AConfig, const QString &AFile)
{
    QString nome = AFile.trimmed();
    if (nome.isEmpty())
        throw platform::EDAZuException(QStringLiteral("Erro ao gerar PDF. Arquivo não informado"));
    if (!nome.contains(QLatin1Char('/'))) {
        nome = QDir(QCoreApplication::applicationDirPath()).filePath(nome);
    } else {
        // mkpath creates missing parent folders too and succeeds when the folder already exists,
        // so repeated exports to one place work.
        const QString pasta = QFileInfo(nome).path();
        if (!QDir().mkpath(pasta))
            throw platform::EDAZuException(QStringLiteral("Erro ao gerar PDF. Diretório: ") + pasta +
                                      QStringLiteral(" não pode ser criado"));
    }
    PDFFilter.MostrarProgresso = AConfig.MostraStatus;
    // Set only after the name and folder checks, so a raised exception leaves the filter as it
    // was.
    PDFFilter.FileName = nome;
}

void TDFeReportFortes::AjustarFiltroStream(TRLFiltroPDF &PDFFilter, const TDAZuDFeReport &AConfig)
{
    PDFFilter.MostrarProgresso = AConfig.MostraStatus;
}

bool TDFeReportFortes::CarregarLogo(reports::Image &ALogoImage, const QString &ALogo)
{
    // Cleared first, so a failed load cannot leave the previous logo in place.
    ALogoImage.image = QImage();
    const QString logo = ALogo.trimmed();
    if (logo.isEmpty())
        return false;
    const QFileInfo arquivo(logo);
    // An existing file settles the matter: if it cannot be decoded, the result is false and the
    // text is not tried as picture bytes.
    if (arquivo.exists() && arquivo.isFile()) {
        ALogoImage.image = QImage(logo);
        return !ALogoImage.image.isNull();
    }
    // Bytes of a picture kept in the text itself, one byte per character.
    QImage imagem;
    // Uses the untrimmed text, since bytes that look like blanks at either end may belong to the
    // picture.
    if (!imagem.loadFromData(ALogo.toLatin1()))
        return false;
    ALogoImage.image = imagem;
    return true;
}

void TDFeReportFortes::DiminuirFonteSeNecessario(reports::Label &ARLMemo, int TamanhoMinimo)
{
    const int minimo = qMax(1, TamanhoMinimo);
    QString texto = ARLMemo.text;
    // Non-empty memo lines take precedence over text. They are joined without a separator and
    // measured as one line, so "AB" and "CD" are fitted as "ABCD".
    if (const auto *memo = dynamic_cast<const reports::Memo *>(&ARLMemo); memo && !memo->lines.isEmpty())
        texto = memo->lines.join(QString());
    texto.remove(QLatin1Char('\n'));
    ARLMemo.font.size = reports::fitFontSize(texto, ARLMemo.font, ARLMemo.rect.width(), minimo);
}

QString TDFeReportFortes::EspacejarTextoGrafico(const QString &AText, int AWidth, const reports::FontSpec &AFonte)
{
    return reports::spreadColumns(AText, AWidth, AFonte);
}

void TDFeReportFortes::AjustarLogo(reports::Image &ALogoImage, const TExpandeLogoMarcaConfig &APropExpandeLogoMarca)
{
    const auto &c = APropExpandeLogoMarca;
    ALogoImage.scale = c.Dimensionar;
    ALogoImage.stretch = c.Esticar;
    // One value of at least 1 replaces the whole rectangle, with the other three taken as they
    // are, zeros included. With all four below 1 the layout's own rectangle stays.
    if (c.Altura >= 1 || c.Esquerda >= 1 || c.Topo >= 1 || c.Largura >= 1)
        ALogoImage.rect = QRectF(c.Esquerda, c.Topo, c.Largura, c.Altura);
}

} // namespace fiscal_print
