// The fiscal choice of the closings: panels, window size and keys over the terminal's settings, driven
// headless through the scripted dialog service and the installed issuer.
#include "fiscal/EmissorNFCe.h"
#include "fiscal/uChamaFiscal.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using fiscal::TfrmChamaFiscal;
namespace ch = settings_print::chaves;

namespace {

// Members are filled in this order by the brace lists of the cases: {true, false, false, 1} is SAT
// on, NFe and ECF off, type 1. An empty list leaves the three switches off and the type at 0.
struct Ajustes {
    bool sat = false, nfe = false, ecf = false;
    int tipoSat = 0;
};

// Writes the four settings on each call, so a case never keeps a value from the one before. The
// tests call it before a form or issuer exists.
void grava(const Ajustes &a)
{
    ch::CKUTILIZASAT.gravar(a.sat);
    ch::CKUTILIZANFE.gravar(a.nfe);
    ch::CKUTILIZAECF.gravar(a.ecf);
    ch::RGTIPOSISSAT.gravar(a.tipoSat);
}

// The route the issuer's choice answers when the keys are typed into the shown window ("" for none).
QString escolhePorTeclas(const QList<std::pair<int, Qt::KeyboardModifiers>> &teclas,
                         const std::function<void(TfrmChamaFiscal &)> &antes = {})
{
    testsupport::ScriptedDialogs dialogos;
    dialogos.answerDialog([&](QDialog *d) {
        auto &f = *static_cast<TfrmChamaFiscal *>(d);
        if (antes)
            antes(f);
        // A key that chooses a route closes the window and ends the loop. With {2, Escape}, key 2
        // answers IMP and Escape is never typed; with {3, Escape} and SAT off, 3 does nothing and
        // Escape closes the window.
        for (const auto &[k, m] : teclas) {
            if (!f.isVisible())
                break;
            // The key goes to the widget with the focus, as from a real keyboard, or to the dialog
            // itself when no widget has it.
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key(k), m);
        }
        return d->result();
    });
    fiscal::EmissorNFCe emissor;
    // No choice and an empty route both come back as "", which is what the tables expect for a key
    // without effect.
    return emissor.escolheFiscal(nullptr).value_or(QString());
}

class ChamaFiscal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.valida()); }
    testsupport::PastaAplicacao pasta;
};

struct CasoChamaFiscal {
    const char *nome;
    Ajustes ajustes;
    QStringList visiveis; // panel names in display order
    // Size in cells of 319 by 305 plus 15 of margin: 3 by 2 gives 972 by 625. The rows are stated
    // and not worked out from the visible panels: "nfe" shows three panels, yet expects two rows.
    int colunas, linhas;
    const char *legendaSAT;
    // key → route ("" = nothing chosen)
    QList<std::pair<int, const char *>> teclas;
};

class ChamaFiscalTabela : public ChamaFiscal, public ::testing::WithParamInterface<CasoChamaFiscal> {};

TEST_P(ChamaFiscalTabela, PanelsSizeAndKeys)
{
    const CasoChamaFiscal &c = GetParam();
    grava(c.ajustes);
    {
        // The inner scope destroys this form before the keys are typed into windows opened by the
        // issuer.
        TfrmChamaFiscal f;
        f.show();
        QStringList visiveis;
        // The list follows the display order, because the comparison below checks order as well as
        // presence.
        for (QWidget *p : {f.pnImpressora, f.pnSAT, f.pnNFCE, f.pnECF, f.pnMonitor, f.pnDigital})
            if (p->isVisible())
                visiveis << p->objectName();
        EXPECT_EQ(visiveis, c.visiveis);
        EXPECT_EQ(f.width(), c.colunas * 319 + 15);
        EXPECT_EQ(f.height(), c.linhas * 305 + 15);
        EXPECT_EQ(f.lbSAT->text(), QString::fromUtf8(c.legendaSAT));
        // Shown in rows of three.
        for (int i = 0; i < visiveis.size(); ++i) {
            QWidget *p = f.findChild<QWidget *>(visiveis[i]);
            // Hidden panels leave no gap, as the index counts visible ones. The fourth visible
            // panel, index 3, sits at x 5 and y 310.
            EXPECT_EQ(p->x(), (i % 3) * 319 + 5) << qPrintable(visiveis[i]);
            EXPECT_EQ(p->y(), (i / 3) * 305 + 5) << qPrintable(visiveis[i]);
        }
        EXPECT_EQ(f.Tag, 0);
        EXPECT_TRUE(f.forma_selecionada.isEmpty());
    }
    for (const auto &[tecla, rota] : c.teclas) {
        // Escape ends the dialog when the first key is refused.
        EXPECT_EQ(escolhePorTeclas({{tecla, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}}), QString::fromUtf8(rota))
            << "key " << tecla;
        EXPECT_EQ(escolhePorTeclas({{tecla, Qt::KeypadModifier}, {Qt::Key_Escape, Qt::NoModifier}}),
                  QString::fromUtf8(rota))
            << "keypad " << tecla;
    }
}

const QStringList kTodos{QStringLiteral("pnImpressora"), QStringLiteral("pnSAT"),     QStringLiteral("pnNFCE"),
                         QStringLiteral("pnECF"),        QStringLiteral("pnMonitor"), QStringLiteral("pnDigital")};

INSTANTIATE_TEST_SUITE_P(
    Ajustes, ChamaFiscalTabela,
    ::testing::Values(
        CasoChamaFiscal{"nenhum", {}, {QStringLiteral("pnImpressora"), QStringLiteral("pnDigital")}, 3, 1,
                        "SAT FISCAL (3)", {{Qt::Key_2, "IMP"}, {Qt::Key_3, ""}, {Qt::Key_4, ""}, {Qt::Key_5, ""}}},
        CasoChamaFiscal{"mfe",
                        {true, false, false, 1},
                        {QStringLiteral("pnImpressora"), QStringLiteral("pnSAT"), QStringLiteral("pnMonitor"),
                         QStringLiteral("pnDigital")},
                        3, 2, "MFE FISCAL (3)", {{Qt::Key_3, "SAT"}, {Qt::Key_4, ""}, {Qt::Key_5, ""}}},
        CasoChamaFiscal{"nfe",
                        {false, true, false, 0},
                        {QStringLiteral("pnImpressora"), QStringLiteral("pnNFCE"), QStringLiteral("pnDigital")},
                        3, 2, "SAT FISCAL (3)", {{Qt::Key_3, ""}, {Qt::Key_4, "NFCE"}, {Qt::Key_5, ""}}},
        CasoChamaFiscal{"todos", {true, true, true, 0}, kTodos, 3, 2, "SAT FISCAL (3)",
                        {{Qt::Key_2, "IMP"}, {Qt::Key_3, "SAT"}, {Qt::Key_4, "NFCE"}, {Qt::Key_5, "ECF"},
                         {Qt::Key_6, ""}}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ChamaFiscal, PictureClickChoosesItsRouteAndMonitorHasNoKey)
{
    grava({true, false, false, 0});
    testsupport::ScriptedDialogs dialogos;
    dialogos.answerDialog([](QDialog *d) {
        auto &f = *static_cast<TfrmChamaFiscal *>(d);
        // The click finishes the dialog at once, so its result can be returned on the next line.
        f.imagem(f.pnMonitor)->click();
        return d->result();
    });
    fiscal::EmissorNFCe emissor;
    EXPECT_EQ(emissor.escolheFiscal(nullptr), std::optional<QString>(QStringLiteral("MONITOR")));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("fiscal::TfrmChamaFiscal"));
}

TEST_F(ChamaFiscal, DigitalCaptionTogglesThePrinterPanelAndEscapeChoosesNothing)
{
    grava({true, true, true, 0});
    bool escondeu = false, voltou = false;
    const QString r = escolhePorTeclas({{Qt::Key_Escape, Qt::NoModifier}}, [&](TfrmChamaFiscal &f) {
        f.lbDigital->click();
        // With the printer panel hidden, SAT moves from the second slot, x 324, to the first, x 5.
        escondeu = !f.pnImpressora->isVisible() && f.pnSAT->x() == 5;
        f.lbDigital->click();
        voltou = f.pnImpressora->isVisible() && f.pnSAT->x() == 319 + 5;
        // A third click leaves the panel hidden, so Escape is tested in the toggled state.
        f.lbDigital->click();
    });
    EXPECT_TRUE(escondeu);
    EXPECT_TRUE(voltou);
    EXPECT_TRUE(r.isEmpty());
}

TEST_F(ChamaFiscal, ClosedWithoutChoiceLeavesTagZero)
{
    grava({});
    TfrmChamaFiscal f;
    f.show();
    // Closing the window directly must leave the same empty state as a window that was never
    // answered.
    f.close();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_TRUE(f.forma_selecionada.isEmpty());
}

} // namespace
