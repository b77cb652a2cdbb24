/*
 * Checks the prices of an item: the happy hour price, the promotion of the day and the arithmetic
 * of a discount. The first two tests set up products or promotions for the database server's
 * weekday, then call BuscaHappyHour or BuscaPromocao with a table of cases. Both functions return
 * whether something applies and hand the value back through reference arguments, which the tests
 * fill beforehand to see that a refusal leaves them alone. The discount test needs no database and
 * calls CalculaDescontoItem directly.
 */
#include "core/Funcao_DB.h"
#include "core/uFuncoesPreco.h"
#include "ops_apoio.h"

using namespace core;
using namespace ops;

namespace {

// Monday comes first, as in Qt's weekday numbers. The texts are also the endings of column names
// such as hh_dia_seg, so both order and spelling matter.
const char *const kDias[] = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};

// Suffix of the database server's weekday today.
QString diaServidor()
{
    // QDate counts Monday as 1 and Sunday as 7, so Wednesday, 3, reads index 2, "qua".
    return QLatin1String(kDias[DataServer(db()).date().dayOfWeek() - 1]);
}

Currency m(const char *v)
{
    return Currency::fromString(QLatin1String(v));
}

} // namespace

// P has a window from 18:00 to 20:00 for kinds M and P, both ends included. Q has one that starts
// at 22:00 and ends at 02:00, and R has the whole day but is switched off.
TEST_F(OpsTest, HappyHourWindowKindAndDay)
{
    const QString dia = diaServidor();
    db().execRaw(QStringLiteral("update materiais set hh_ativar = true, hh_dia_%1 = true, hh_tipo_mesa = true, hh_tipo_pdv = true, "
                                "hh_inicial = '18:00', hh_final = '20:00', hh_valor = 6.50 where mat_001 = 100 and emp_001 = 901;"
                                "update materiais set hh_ativar = true, hh_dia_%1 = true, hh_tipo_mesa = true, "
                                "hh_inicial = '22:00', hh_final = '02:00', hh_valor = 4.00 where mat_001 = 101 and emp_001 = 901;"
                                "update materiais set hh_ativar = false, hh_dia_%1 = true, hh_tipo_mesa = true, "
                                "hh_inicial = '00:00', hh_final = '23:59:59', hh_valor = 1.00 where mat_001 = 103 and emp_001 = 901;")
                     .arg(dia));
    // The terminal's date is another day of the week: only its time of day counts.
    const QDate outroDia = DataServer(db()).date().addDays(3);
    // C and B are refused because P was set up only for the table and checkout kinds; an unknown
    // kind such as X follows the checkout flag.
    struct Caso {
        QTime hora;
        const char *tipo;
        int produto;
        bool aplica;
    } casos[] = {
        {QTime(18, 0, 0), "M", P, true},
        {QTime(20, 0, 0), "M", P, true},
        {QTime(20, 0, 0, 900), "M", P, true},   // the time is taken to the second
        {QTime(20, 0, 1), "M", P, false},
        {QTime(17, 59, 59), "M", P, false},
        {QTime(19, 0, 0), "m", P, true},
        {QTime(19, 0, 0), "C", P, false},
        {QTime(19, 0, 0), "P", P, true},
        {QTime(19, 0, 0), "X", P, true},        // any other kind is the checkout
        {QTime(19, 0, 0), "B", P, false},
        {QTime(23, 0, 0), "M", Q, false},       // across midnight never applies
        {QTime(1, 0, 0), "M", Q, false},
        {QTime(12, 0, 0), "M", R, false},       // not active
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.hora.toString(QStringLiteral("HH:mm:ss.zzz")), QLatin1String(c.tipo)).arg(c.produto).toStdString());
        setRelogio([&] { return QDateTime(outroDia, c.hora); });
        // The price starts at a value no product has, so a refusal that still wrote to it would
        // show.
        Currency valor = m("99.99");
        EXPECT_EQ(BuscaHappyHour(db(), s, QLatin1String(c.tipo), c.produto, valor), c.aplica);
        EXPECT_EQ(valor, c.aplica ? m("6.50") : m("99.99"));
    }

    // Another weekday on the server's date: no happy hour.
    db().execRaw(QStringLiteral("update materiais set hh_dia_%1 = false where mat_001 = 100 and emp_001 = 901").arg(dia));
    // 19:00 lies inside P's window, so the refusal comes from the weekday flag cleared just above
    // and not from the time.
    setRelogio([] { return QDateTime(QDate(2026, 1, 1), QTime(19, 0)); });
    Currency valor;
    EXPECT_FALSE(BuscaHappyHour(db(), s, QStringLiteral("M"), P, valor));
}

// Covers which discount column is read for a size, which kinds of sale qualify, and which
// promotion is taken when a product has two.
TEST_F(OpsTest, PromotionColumnByDaySizeAndKind)
{
    const QString dia = diaServidor();
    // Each weekday has six size columns. Those of other days get 99 and today's get 1 to 6 by
    // size, so a wrong day or size shows up as a wrong number.
    QStringList colunas;
    for (const char *d : kDias)
        for (const char *t : {"padrao", "tam_p", "tam_m", "tam_g", "tam_gg", "tam_extra"})
            colunas << QStringLiteral("desconto_%1_%2 = %3").arg(QLatin1String(d), QLatin1String(t)).arg(QLatin1String(d) == dia ? 0 : 99);
    db().execRaw(QStringLiteral("insert into promocao (id_empresa, id_material, tipo_desconto, dia_%1, tipo_balcao, tipo_pdv) "
                                "values (901, 100, 1, true, true, true);"
                                "update promocao set %2 where id_empresa = 901 and id_material = 100;"
                                "update promocao set desconto_%1_padrao = 1, desconto_%1_tam_p = 2, desconto_%1_tam_m = 3, "
                                "desconto_%1_tam_g = 4, desconto_%1_tam_gg = 5, desconto_%1_tam_extra = 6 "
                                "where id_empresa = 901 and id_material = 100;")
                     .arg(dia, colunas.join(QStringLiteral(", "))));
    // Without porTamanho the size is ignored, so G still gives the standard 1.00; an empty size
    // does the same. The kind may be in lower case, but the size may not: g finds no promotion. M
    // and D fail because only the counter and checkout flags are set, and Z falls back to the
    // checkout.
    struct Caso {
        bool porTamanho;
        const char *tamanho, *tipo;
        const char *desconto; // nullptr: no promotion
    } casos[] = {
        {false, "G", "P", "1.00"}, {true, "", "P", "1.00"},  {true, "P", "B", "2.00"}, {true, "M", "B", "3.00"},
        {true, "G", "B", "4.00"},  {true, "GG", "B", "5.00"}, {true, "E", "b", "6.00"}, {true, "g", "B", nullptr},
        {true, "X", "B", nullptr}, {false, "", "M", nullptr}, {false, "", "D", nullptr}, {false, "", "Z", "1.00"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.porTamanho).arg(QLatin1String(c.tamanho), QLatin1String(c.tipo)).toStdString());
        // 77.00 and 9 must both survive when no promotion applies.
        Currency desconto = m("77.00");
        int tipo = 9;
        EXPECT_EQ(BuscaPromocao(db(), s, c.porTamanho, QLatin1String(c.tamanho), QLatin1String(c.tipo), P, desconto, tipo),
                  c.desconto != nullptr);
        EXPECT_EQ(desconto, c.desconto ? m(c.desconto) : m("77.00"));
        EXPECT_EQ(tipo, c.desconto ? 1 : 9);
    }

    // A promotion of another day does not apply; a zero discount still counts; the oldest of two wins.
    const QString outroDia = QLatin1String(kDias[(DataServer(db()).date().dayOfWeek()) % 7]);
    db().execRaw(QStringLiteral("insert into promocao (id_empresa, id_material, tipo_desconto, dia_%1, tipo_mesa, desconto_%1_padrao) "
                                "values (901, 101, 0, true, true, 10);"
                                "insert into promocao (id_empresa, id_material, tipo_desconto, dia_%2, tipo_mesa) values (901, 103, 0, true, true);"
                                "insert into promocao (id_empresa, id_material, tipo_desconto, dia_%2, tipo_mesa, desconto_%2_padrao) "
                                "values (901, 103, 1, true, true, 5);")
                     .arg(outroDia, dia));
    Currency desconto;
    int tipo = 9;
    EXPECT_FALSE(BuscaPromocao(db(), s, false, QString(), QStringLiteral("M"), Q, desconto, tipo));
    // R has two promotions today. The first has type 0 and no discount set, the second type 1 and
    // 5; zero and type 0 come back, so an empty discount does not make the search move on.
    EXPECT_TRUE(BuscaPromocao(db(), s, false, QString(), QStringLiteral("M"), R, desconto, tipo));
    EXPECT_EQ(desconto, Currency());
    EXPECT_EQ(tipo, 0);
}

// Type 0 is a percentage, type 1 an amount per unit, and the other types tried give no discount.
// The total must then match a unit price in whole cents: 9.99 less 1.00 is 8.99, 8.99 / 3 rounds
// to 3.00, so the total becomes 9.00 and the discount 0.99.
TEST(OpsPreco, ItemDiscountArithmetic)
{
    struct Caso {
        int tipo;
        const char *desconto, *quantidade, *unitario, *acrescimo;
        const char *descontoValor, *total;
    } casos[] = {
        {0, "10", "3", "3.33", "0", "0.99", "9.00"},      // 8.99 / 3 = 3.00: the cent moves into the discount
        {1, "0.50", "2", "7.00", "0", "1.00", "13.00"},
        {2, "50", "3", "3.33", "0", "0.00", "9.99"},
        {-1, "50", "1", "3.33", "0", "0.00", "3.33"},
        {0, "10", "1", "10.00", "5.00", "1.50", "13.50"},  // the addition counts in the percent base
        {0, "5", "1", "0.50", "0", "0.02", "0.48"},        // 0.025 goes to the even cent
        {0, "5", "1", "0.70", "0", "0.04", "0.66"},        // 0.035 goes to the even cent
        {2, "0", "0.5", "3.33", "0", "0.00", "1.66"},      // 1.665 goes to the even cent; 3.32 * 0.5 = 1.66
        {2, "0", "3", "3.0133", "0", "0.01", "9.03"},      // 9.04 / 3 = 3.01: the total comes down
        {1, "0.10", "3", "1.00", "0", "0.30", "2.70"},
        {2, "0", "0", "3.33", "1.00", "0.00", "1.00"},     // no quantity: no unit check
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.tipo).arg(QLatin1String(c.desconto), QLatin1String(c.quantidade), QLatin1String(c.unitario)).toStdString());
        // Both results start with values no case expects, so each has to be assigned.
        Currency dv = m("123"), total = m("456");
        CalculaDescontoItem(c.tipo, m(c.desconto), Quantity::fromString(QLatin1String(c.quantidade)), m(c.unitario), m(c.acrescimo), dv, total);
        // Compared to four decimals, so a fraction of a cent left unrounded would fail.
        EXPECT_EQ(dv.toString(4), m(c.descontoValor).toString(4));
        EXPECT_EQ(total.toString(4), m(c.total).toString(4));
    }
}
