// The band-report helpers over the report layer: printer settings, margins, PDF destination, logo,
// font fitting and column spreading.
#include "ApoioImpressao.h"
#include "fiscal_print/DAZuDFeReportFortes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fiscal_print;
using fiscal_print::teste::MensagemDe;

// Each row sets a config against the job it must produce, starting from queue ATUAL and duplex on.
// With 0 copies the job keeps its queue, its single copy and its duplex setting, even though the
// config names OUTRA. With 2 or 3 copies the count is taken over and duplex goes off, while an
// empty printer name leaves the queue at ATUAL. The dialog is expected only in the first row:
// setup is requested there and preview is off, whereas the second row has both on.
TEST(ReportFortes, AjustarReport)
{
    struct Caso {
        int copias;
        bool setup, preview, status;
        QString impressora;
        bool dialogo;
        QString fila;
        int copiasJob;
        bool duplex;
    };
    // The wrapper starts on queue "ATUAL", 1 copy, duplex on.
    const QList<Caso> casos = {
        {0, true, false, true, QStringLiteral("OUTRA"), true, QStringLiteral("ATUAL"), 1, true},
        {2, true, true, false, QStringLiteral("OUTRA"), false, QStringLiteral("OUTRA"), 2, false},
        {3, false, false, true, QString(), false, QStringLiteral("ATUAL"), 3, false},
    };
    for (const Caso &c : casos) {
        TDAZuDFeReport cfg;
        cfg.SetNumCopias(c.copias);
        cfg.MostraSetup = c.setup;
        cfg.MostraPreview = c.preview;
        cfg.MostraStatus = c.status;
        cfg.Impressora = c.impressora;
        cfg.MensagemSemImpressora = QStringLiteral("Sem fila do caixa.");
        TRLImpressao r;
        r.Job.printerName = QStringLiteral("ATUAL");
        // Set to true beforehand so that the false expected for 2 and 3 copies can only come from
        // AjustarReport.
        r.Job.duplex = true;
        TDFeReportFortes::AjustarReport(r, cfg);
        EXPECT_EQ(r.MostrarProgresso, c.status);
        EXPECT_EQ(r.MostrarDialogo, c.dialogo) << c.copias;
        EXPECT_EQ(r.Job.printerName, c.fila) << c.copias;
        EXPECT_EQ(r.Job.copies, c.copiasJob) << c.copias;
        EXPECT_EQ(r.Job.duplex, c.duplex) << c.copias;
        EXPECT_EQ(r.Job.semImpressora, QStringLiteral("Sem fila do caixa.")) << c.copias; // whatever the copies
    }
}

TEST(ReportFortes, AjustarMargem)
{
    TDAZuDFeReport cfg;
    cfg.MargemSuperior = 1;
    cfg.MargemInferior = 2;
    cfg.MargemEsquerda = 3;
    cfg.MargemDireita = 4;
    reports::Report r;
    TDFeReportFortes::AjustarMargem(r, cfg);
    // QMarginsF takes left, top, right, bottom, while the config fields are set as top, bottom,
    // left, right. Four different values make any swapped pair show up.
    EXPECT_EQ(r.page.marginsMM, QMarginsF(3, 1, 4, 2));
}

TEST(ReportFortes, AjustarFiltroPDF)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDAZuDFeReport cfg;
    cfg.MostraStatus = false;
    TRLFiltroPDF f;
    // Starts opposite to MostraStatus, so the check below proves the flag is copied and not just
    // left at its default.
    f.MostrarProgresso = true;

    // A bare name is trimmed and placed in the application's directory, not the current working
    // directory.
    TDFeReportFortes::AjustarFiltroPDF(f, cfg, QStringLiteral("  extrato.pdf "));
    EXPECT_EQ(f.FileName, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("extrato.pdf")));
    EXPECT_FALSE(f.MostrarProgresso);

    // Neither a nor b exists yet, so the call has to create the whole chain of directories. The
    // absolute path itself is kept unchanged.
    const QString fundo = dir.path() + QStringLiteral("/a/b/extrato.pdf");
    TDFeReportFortes::AjustarFiltroPDF(f, cfg, fundo);
    EXPECT_EQ(f.FileName, fundo);
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/a/b")).isDir());

    // Errors leave the filter as it was.
    EXPECT_EQ(MensagemDe([&] { TDFeReportFortes::AjustarFiltroPDF(f, cfg, QStringLiteral("   ")); }),
              QStringLiteral("Erro ao gerar PDF. Arquivo não informado"));
    // An ordinary file takes the place where a directory would be needed, so creating arquivo/sub
    // must fail.
    QFile arquivo(dir.path() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const QString impossivel = dir.path() + QStringLiteral("/arquivo/sub");
    EXPECT_EQ(MensagemDe([&] { TDFeReportFortes::AjustarFiltroPDF(f, cfg, impossivel + QStringLiteral("/x.pdf")); }),
              QStringLiteral("Erro ao gerar PDF. Diretório: ") + impossivel + QStringLiteral(" não pode ser criado"));
    // Still the path from the last successful call: the name may be stored only once the blank
    // check and the directory creation have both passed.
    EXPECT_EQ(f.FileName, fundo);

    cfg.MostraStatus = true;
    TDFeReportFortes::AjustarFiltroStream(f, cfg);
    EXPECT_TRUE(f.MostrarProgresso);
}

TEST(ReportFortes, CarregarLogo)
{
    QTemporaryDir dir;
    // Unequal sides, 12 by 8, so a loaded picture with width and height swapped would be noticed.
    QImage figura(12, 8, QImage::Format_RGB32);
    figura.fill(Qt::red);
    const QString arquivo = dir.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(figura.save(arquivo));
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        figura.save(&b, "BMP");
    }

    reports::Image img;
    EXPECT_TRUE(TDFeReportFortes::CarregarLogo(img, arquivo));
    EXPECT_EQ(img.image.size(), QSize(12, 8));

    // The logo argument can also be the picture itself instead of a path. Latin-1 maps each byte
    // to the character of the same value, which lets binary BMP data travel in a QString.
    EXPECT_TRUE(TDFeReportFortes::CarregarLogo(img, QString::fromLatin1(bmp)));
    EXPECT_EQ(img.image.size(), QSize(12, 8));

    // The last entry begins with BM like real bitmap data but cannot be decoded, so the prefix
    // alone must not count as success.
    for (const QString &ruim : QStringList{QString(), QStringLiteral("   "), dir.path() + QStringLiteral("/nao-existe.png"),
                                QStringLiteral("BM isto não é uma figura")}) {
        // Refilled on every pass, so a null image afterwards shows that a failed load clears the
        // previous logo.
        img.image = figura;
        EXPECT_FALSE(TDFeReportFortes::CarregarLogo(img, ruim)) << ruim.toStdString();
        EXPECT_TRUE(img.image.isNull()) << ruim.toStdString();
    }
}

TEST(ReportFortes, DiminuirFonteSeNecessario)
{
    struct Caso {
        QString texto;
        double largura;
        int minimo;
        double tamanhoInicial;
        bool cabe; // the final size makes the text fit
        double esperado; // < 0: only "fits"
    };
    const QString longo = QStringLiteral("CNPJ:11222333000181 IE:111111111111 IM:12345 e mais um tanto de texto");
    const QList<Caso> casos = {
        {QStringLiteral("curto"), 200, 6, 8, true, 8},          // already fits: kept
        {longo, 250, 1, 12, true, -1},                           // shrinks until it fits
        {longo, 20, 6, 12, false, 6},                            // stops at the minimum
        {longo, 1, -3, 4, false, 1},                             // never below 1
    };
    for (const Caso &c : casos) {
        reports::Memo m;
        m.rect = QRectF(0, 0, c.largura, 0);
        m.text = c.texto;
        m.font.size = c.tamanhoInicial;
        TDFeReportFortes::DiminuirFonteSeNecessario(m, c.minimo);
        if (c.esperado >= 0) {
            EXPECT_EQ(m.font.size, c.esperado) << c.largura;
        }
        // Checked for the failing rows too: at the minimum size the text must still be too wide,
        // which shows that the limit stopped the shrinking and not a fit.
        EXPECT_EQ(reports::textWidth(c.texto, m.font) <= c.largura, c.cabe) << c.largura;
        // Only the row that shrinks from 12 and ends up fitting gets here; the short text keeps
        // its 8 points and the other two never fit.
        if (c.cabe && m.font.size < c.tamanhoInicial) {
            reports::FontSpec maior = m.font;
            maior.size += 1;
            EXPECT_GT(reports::textWidth(c.texto, maior), c.largura); // one point more would not fit
        }
    }
}

TEST(ReportFortes, EspacejarTextoGrafico)
{
    reports::FontSpec f;
    f.size = 7;
    const QString legenda = QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total");
    QString simples = legenda;
    simples.replace(QLatin1Char('|'), QLatin1Char(' '));
    // Already as wide as the width or wider, or no width: one space per separator.
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico(legenda, int(reports::textWidth(simples, f)) - 1, f), simples);
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico(legenda, 0, f), simples);
    // Spread: reaches the width less one character, the next length would pass it.
    const QString r = TDFeReportFortes::EspacejarTextoGrafico(legenda, 280, f);
    // The first and last columns stay at the two ends, so the extra spaces go only between
    // columns.
    EXPECT_TRUE(r.startsWith(QStringLiteral("#")));
    EXPECT_TRUE(r.endsWith(QStringLiteral("Vl Total")));
    EXPECT_LT(reports::textWidth(r, f), 280);
    // Together with the check above, this pins r as the longest layout still under 280: a single
    // extra character reaches or passes the width.
    EXPECT_GE(reports::textWidth(reports::justifyColumns(legenda, int(r.size()) + 1), f), 280);
    // The one-space version has 40 characters, so r needs at least 51. This rules out a result
    // that fell back to single spaces.
    EXPECT_GT(r.size(), simples.size() + 10);
}

TEST(ReportFortes, AjustarLogo)
{
    reports::Image img;
    img.rect = QRectF(5, 6, 70, 40);
    TExpandeLogoMarcaConfig cfg;
    cfg.Dimensionar = true;
    cfg.Esticar = false;
    TDFeReportFortes::AjustarLogo(img, cfg);
    EXPECT_EQ(img.rect, QRectF(5, 6, 70, 40)); // all four 0: the design's place and size
    EXPECT_TRUE(img.scale);
    EXPECT_FALSE(img.stretch);

    cfg.Topo = 2;
    cfg.Largura = 90;
    cfg.Dimensionar = false;
    cfg.Esticar = true;
    TDFeReportFortes::AjustarLogo(img, cfg);
    // One non-zero value is enough for all four to be applied, zeros included: left goes from 5 to
    // 0 and height from 40 to 0, instead of keeping the design's values.
    EXPECT_EQ(img.rect, QRectF(0, 2, 90, 0));
    EXPECT_FALSE(img.scale);
    EXPECT_TRUE(img.stretch);
}
