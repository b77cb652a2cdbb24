// Numeric columns shown in the locale's form with their declared decimals: in the grids' model and in the
// plain edits bound to a record (which write back what they show).
#include "core/CampoNumero.h"
#include "core/Registro.h"
#include "core/ResultModel.h"
#include "testsupport/forms_apoio.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace core;

TEST(numero_coluna, TextOfAValueWithTheColumnsDecimals)
{
    struct Caso {
        const char *valor;
        int escala;
        bool agrupado;
        const char *esperado;
    };
    const Caso casos[] = {
        {"1234.56", 2, true, "1.234,56"},   {"1234.56", 2, false, "1234,56"},   {"46.87", 3, true, "46,870"},
        {"1.5", 3, true, "1,500"},          {"0", 2, true, "0,00"},             {"-5", 2, true, "-5,00"},
        {"7", 0, true, "7"},                {"0.1234", 6, true, "0,1234"},      {"46.87", -1, true, "46,87"},
        {"46.870", -1, true, "46,87"},      {"0.125", -1, true, "0,125"},       {"2.00005", -1, true, "2,0001"},
        {"1000000", -1, true, "1.000.000,00"}, {"1000000", -1, false, "1000000,00"}, {"12.3", 1, true, "12,3"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(textoEscala(Currency::fromString(QString::fromLatin1(c.valor)), c.escala, c.agrupado),
                  QString::fromUtf8(c.esperado))
            << c.valor << " escala " << c.escala;
}

TEST(numero_coluna, GridShowsNumericColumnsWithTheirScale)
{
    struct Caso {
        const char *expressao;
        int escala;
        const char *esperado;
    };
    const Caso casos[] = {
        {"1234.5::numeric(15,2)", 2, "1.234,50"},
        {"1.5::numeric(15,3)", 3, "1,500"},
        {"46.87::numeric(15,3)", 3, "46,870"},
        {"0.1234::numeric(15,4)", 4, "0,1234"},
        {"12::numeric(10,0)", 0, "12"},
        {"46.870::numeric", -1, "46,87"},       // no declared decimals: two, as money
        {"0.125::numeric", -1, "0,13"},
        {"(0.125 * 3)::numeric(15,3)", 3, "0,375"}, // a cast gives them
        {"sum(x) from (values (1.25::numeric(15,2)), (2.5)) t(x)", -1, "3,75"},
        {"(-0.5)::numeric(15,2)", 2, "-0,50"},
    };
    for (const Caso &c : casos) {
        const Result r = apoio::db().exec(QStringLiteral("select ") + QString::fromLatin1(c.expressao));
        EXPECT_EQ(r.columnScale(0), c.escala) << c.expressao;
        ResultModel m;
        m.setResult(r);
        EXPECT_EQ(m.data(m.index(0, 0)).toString(), QString::fromUtf8(c.esperado)) << c.expressao;
        // The value itself stays exact for the program.
        EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).value<Currency>(), r.field(0, 0).asCurrency()) << c.expressao;
    }
    const Result texto = apoio::db().exec(QStringLiteral("select 'a'::text, 3::int"));
    EXPECT_EQ(texto.columnScale(0), -1);
    EXPECT_EQ(texto.columnScale(1), -1);
    EXPECT_EQ(texto.columnScale(5), -1);
}

TEST(numero_coluna, BoundPlainEditsShowTheColumnsDecimalsAndWriteBackWhatTheyShow)
{
    apoio::TabelaTeste t(QStringLiteral("teste_escala"),
                         QStringLiteral("id int primary key, qtde numeric(15,3), valor numeric(15,2), fator numeric, inteiro numeric(10,0)"));
    apoio::db().execRaw(QStringLiteral("insert into teste_escala values (1, 0.125, 1234.5, 2.0625, 1234)"));
    RegistroTabela r(apoio::db());
    r.setSql(QStringLiteral("select * from teste_escala where id = :id"));
    r.setTabela(QStringLiteral("teste_escala"), {QStringLiteral("id")});
    r.bind(QStringLiteral("id"), 1);
    QLineEdit qtde, valor, fator, inteiro;
    Vinculos v(r);
    v.vincula(&qtde, QStringLiteral("qtde"));
    v.vincula(&valor, QStringLiteral("valor"));
    v.vincula(&fator, QStringLiteral("fator"));
    v.vincula(&inteiro, QStringLiteral("inteiro"));
    r.open();
    EXPECT_EQ(qtde.text(), QStringLiteral("0,125"));
    EXPECT_EQ(valor.text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(fator.text(), QStringLiteral("2,0625"));
    EXPECT_EQ(inteiro.text(), QStringLiteral("1234")); // no comma: no grouping dot either
    // Saving without touching them changes nothing (no rounding to two decimals on the way back).
    r.edit();
    v.grava();
    r.post();
    const Result row = apoio::db().exec(QStringLiteral("select qtde::text, valor::text, fator::text, inteiro::text from teste_escala"));
    EXPECT_EQ(row.field(0, 0).asString(), QStringLiteral("0.125"));
    EXPECT_EQ(row.field(0, 1).asString(), QStringLiteral("1234.50"));
    EXPECT_EQ(row.field(0, 2).asString(), QStringLiteral("2.0625"));
    EXPECT_EQ(row.field(0, 3).asString(), QStringLiteral("1234"));
}
