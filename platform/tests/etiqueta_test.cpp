// The label printer layer: millimetres to dots, the activation refusals, labels collected until printed.
#include "platform/DAZuETQ.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Dots are mm * dpi / 25.4, rounded to the nearest: 90 mm at 300 dpi is 1062.99, so 1063, and at
// 203 dpi 719.29, so 719. Truncating would lose a dot, and a flat 8 dots per mm would give 720.
TEST(DAZuETQ, MillimetresBecomeDotsAtEachResolution)
{
    const struct {
        int mm;
        TDAZuETQDPI dpi;
        int pontos;
    } casos[] = {{1, TDAZuETQDPI::dpi203, 8},   {10, TDAZuETQDPI::dpi203, 80},  {90, TDAZuETQDPI::dpi203, 719},
                 {1, TDAZuETQDPI::dpi300, 12},  {10, TDAZuETQDPI::dpi300, 118}, {90, TDAZuETQDPI::dpi300, 1063},
                 {1, TDAZuETQDPI::dpi600, 24},  {10, TDAZuETQDPI::dpi600, 236}, {0, TDAZuETQDPI::dpi600, 0}};
    for (const auto &c : casos)
        EXPECT_EQ(MilimetrosParaPontos(c.mm, c.dpi), c.pontos) << c.mm;
}

TEST(DAZuETQ, ActivationRefusesNoModelNoPortAndAPortThatCannotOpen)
{
    TDAZuETQ etq;
    // The port is filled in while the model keeps its default, so this refusal can only concern
    // the model.
    etq.Porta = QStringLiteral("/tmp/x");
    EXPECT_THROW(etq.Ativar(), EETQException);
    etq.Modelo = TDAZuETQModelo::etqEpl2;
    etq.Porta.clear();
    EXPECT_THROW(etq.Ativar(), EETQException);
    etq.Porta = QStringLiteral("/pasta/que/nao/existe/etq.prn");
    EXPECT_THROW(etq.Ativar(), EETQException);
    // A failed activation must leave the object inactive, and printing in that state is refused as
    // well.
    EXPECT_FALSE(etq.Ativo());
    EXPECT_THROW(etq.ImprimirTexto(TDAZuETQOrientacao::orNormal, QStringLiteral("1"), 1, 1, 0, 0, QStringLiteral("X")),
                 EETQException);
}

TEST(DAZuETQ, LabelsAreSentTogetherWhenPrintedAndLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDAZuETQ etq;
    etq.Modelo = TDAZuETQModelo::etqEpl2;
    // With dots as the unit the coordinates 10 and 20 go out unconverted.
    etq.Unidade = TDAZuETQUnidade::etqPontos;
    etq.LimparMemoria = false;
    etq.Temperatura = 0;
    etq.Porta = dir.filePath(QStringLiteral("saida.prn"));
    etq.ArqLOG = dir.filePath(QStringLiteral("log_imp_etq.log"));
    etq.Ativar();
    for (const char *t : {"A", "B"}) {
        etq.IniciarEtiqueta();
        etq.ImprimirTexto(TDAZuETQOrientacao::orNormal, QStringLiteral("1"), 1, 1, 10, 20, QLatin1String(t));
        etq.FinalizarEtiqueta(3, 9);
    }
    // Activation may or may not create the port's file, so both a missing and an empty one pass;
    // what matters is that no label has been sent yet.
    EXPECT_FALSE(QFile::exists(etq.Porta) && QFile(etq.Porta).size() > 0);
    etq.Imprimir();
    etq.Desativar();
    QFile f(dir.filePath(QStringLiteral("saida.prn")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The two labels follow each other in call order, each from N to its own P3, where 3 is the
    // first argument of FinalizarEtiqueta. The text's coordinates come out swapped: 10, 20 in the
    // call is A20,10 here.
    EXPECT_EQ(f.readAll(), QByteArray("\r\nN\r\nA20,10,0,1,1,1,N,\"A\"\r\nP3\r\n\r\nN\r\nA20,10,0,1,1,1,N,\"B\"\r\nP3\r\n"));
    QFile log(etq.ArqLOG);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" - TX: "));
}

} // namespace
