// The iFood screen's rules without a window: the scheduled date and time checks, the payment and kind texts,
// the money format and the codes refused for cancellation.
#include "delivery/PedidosIFood.h"

#include <gtest/gtest.h>

using namespace delivery;

// An empty result means the order may go. With the clock at 15:00 on the 18th, a scheduled order
// ("E") for tomorrow is refused by its date, and one for today at 16:00 by its hour.
TEST(RegrasIFood, ScheduledDateAndTimeChecks)
{
    const QDateTime agora(QDate(2026, 12, 18), QTime(15, 0));
    const QDate hoje = agora.date(), amanha = hoje.addDays(1), ontem = hoje.addDays(-1);
    // One row of the table: tip is "E" for scheduled or "I" for immediate, and retirada swaps the
    // word Entrega for Retirada in the message. An "I" order passes even with tomorrow's date, as
    // does an "E" order at 14:00 today.
    struct Caso {
        QDate data;
        QTime hora;
        const char *tip;
        bool retirada;
        const char *esperado;
    } casos[] = {
        {amanha, QTime(19, 30), "E", false, "Data de Entrega não corresponde a Data Agendada pelo Cliente"},
        {amanha, QTime(19, 30), "E", true, "Data de Retirada não corresponde a Data Agendada pelo Cliente"},
        {amanha, QTime(19, 30), "I", false, ""},
        {hoje, QTime(16, 0), "E", false, "Hora de Entrega não corresponde a Hora Agendada pelo Cliente"},
        {hoje, QTime(16, 0), "E", true, "Hora de Retirada não corresponde a Hora Agendada pelo Cliente"},
        {hoje, QTime(14, 0), "E", false, ""},
        {ontem, QTime(16, 0), "E", false, ""}, // late from an earlier day: it may go
    };
    // The date and kind are printed on failure to tell which row broke.
    for (const Caso &c : casos)
        EXPECT_EQ(recusaAgendamentoIFood(agora, c.data, c.hora, QString::fromLatin1(c.tip), c.retirada).toStdString(),
                  std::string(c.esperado))
            << c.data.toString().toStdString() << ' ' << c.tip;
}

TEST(RegrasIFood, TextsOfPaymentKindMoneyAndCancellation)
{
    // The third argument picks the ending: paid online, or to be collected from the customer. PIX
    // with an empty one gets no ending, and its name is not repeated.
    EXPECT_EQ(textoPagamentoIFood("DEBIT", "ELO", "ONLINE"), QStringLiteral("Cartão Débito ELO Pagto Online Via Ifood"));
    EXPECT_EQ(textoPagamentoIFood("CREDIT", "VISA", "OFFLINE"), QStringLiteral("Cartão Crédito VISA - Cobrar do Cliente"));
    EXPECT_EQ(textoPagamentoIFood("PIX", "PIX", ""), QStringLiteral("PIX"));
    // For a delivery the third argument chooses between Agendada and Imediata; the last one
    // carries the table number for an indoor order.
    EXPECT_EQ(textoTipoEntregaIFood("DELIVERY_TYPE", "N", "E", ""), QStringLiteral("Entrega em Domicílio Agendada"));
    EXPECT_EQ(textoTipoEntregaIFood("DELIVERY_TYPE", "N", "I", ""), QStringLiteral("Entrega em Domicílio Imediata"));
    EXPECT_EQ(textoTipoEntregaIFood("INDOOR_TYPE", "S", "I", "7"), QStringLiteral("Entrega Na Mesa: 7"));
    EXPECT_EQ(textoTipoEntregaIFood("TAKEOUT_TYPE", "S", "I", ""), QStringLiteral("Cliente irá Retirar na Loja"));
    EXPECT_EQ(formataReaisIFood(Currency::fromString("45.5")), QStringLiteral("R$ 45,50"));
    // Two decimals are the minimum, not a rounding: 45.5 gains a zero, while 45.125 and 0.0001
    // keep all their digits.
    EXPECT_EQ(formataReaisIFood(Currency::fromString("45.125")), QStringLiteral("R$ 45,125"));
    EXPECT_EQ(formataReaisIFood(Currency::fromString("0.0001")), QStringLiteral("R$ 0,0001"));
    // These codes refuse a cancellation; the next loop holds codes that still allow one.
    for (const char *c : {"CON", "CAN", "CAR"})
        EXPECT_TRUE(cancelamentoRecusadoIFood(QString::fromLatin1(c))) << c;
    for (const char *c : {"PLC", "CFM", "DSP", "RTP"})
        EXPECT_FALSE(cancelamentoRecusadoIFood(QString::fromLatin1(c))) << c;
    EXPECT_EQ(textoEventoIFood("RTP"), QStringLiteral("PRONTO P/ RETIRADA"));
    EXPECT_EQ(corEventoIFood("CAN"), QStringLiteral("#F62817"));
}
