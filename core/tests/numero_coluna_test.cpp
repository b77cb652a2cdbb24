// Numeric columns shown in the locale's form with their declared decimals: in the grids' model and in the
// plain edits bound to a record (which write back what they show).
#include "core/CampoNumero.h"
#include "core/Registro.h"
#include "core/ResultModel.h"
#include "testsupport/forms_apoio.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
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

// A plain edit bound to a number column reads the locale's form with the column's decimals and no minus; a text
// that does not read is refused naming the field (by its caption on the form), the text stays and nothing is written.
TEST(numero_coluna, BoundPlainEditsRefuseWhatDoesNotReadInTheColumnsForm)
{
    apoio::TabelaTeste t(QStringLiteral("teste_leitura"),
                         QStringLiteral("id int primary key, valor numeric(15,2), qtde numeric(15,3), fator numeric, "
                                        "saldo numeric(15,2)"));
    apoio::db().execRaw(QStringLiteral("insert into teste_leitura values (1, 10, 1, 1, -3)"));
    testsupport::ScriptedDialogs dialogos;
    RegistroTabela r(apoio::db());
    r.setSql(QStringLiteral("select * from teste_leitura where id = :id"));
    r.setTabela(QStringLiteral("teste_leitura"), {QStringLiteral("id")});
    r.bind(QStringLiteral("id"), 1);
    // Captions as the screens lay them out: a form row, and a grid of captions and fields.
    QWidget tela;
    auto *grade = new QGridLayout(&tela);
    auto *valor = new QLineEdit(&tela), *qtde = new QLineEdit(&tela), *fator = new QLineEdit(&tela);
    auto *saldo = new QLineEdit(&tela);
    saldo->setReadOnly(true); // shown only: reads back what it shows, minus included
    grade->addWidget(new QLabel(QStringLiteral("Frete:"), &tela), 0, 0);
    grade->addWidget(valor, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Peso"), &tela), 0, 2);
    grade->addWidget(qtde, 0, 3);
    auto *form = new QFormLayout;
    grade->addLayout(form, 1, 0, 1, 4);
    form->addRow(QStringLiteral("Fator de conversão"), fator);
    form->addRow(QStringLiteral("Saldo"), saldo);
    Vinculos v(r);
    v.vincula(valor, QStringLiteral("valor"));
    v.vincula(qtde, QStringLiteral("qtde"));
    v.vincula(fator, QStringLiteral("fator"));
    v.vincula(saldo, QStringLiteral("saldo"));
    r.open();
    EXPECT_EQ(saldo->text(), QStringLiteral("-3,00"));

    const auto gravado = [] {
        return apoio::valor(QStringLiteral("select valor || '/' || qtde || '/' || fator || '/' || saldo from teste_leitura"))
            .toString();
    };
    const QString antes = gravado();
    struct Caso {
        QLineEdit *campo;
        const char *texto, *mensagem;
    };
    const Caso recusas[] = {
        {valor, "abc", "\"abc\" não é um valor válido para \"Frete\""},
        {valor, "1,2,3", "\"1,2,3\" não é um valor válido para \"Frete\""},
        {valor, "1.5", "\"1.5\" não é um valor válido para \"Frete\""},
        {valor, "-5,00", "\"Frete\" não aceita valor negativo."},
        {valor, "0,005", "\"Frete\" aceita no máximo 2 casas decimais."},
        {valor, "1,2345", "\"Frete\" aceita no máximo 2 casas decimais."},
        {qtde, "0,0005", "\"Peso\" aceita no máximo 3 casas decimais."},
        {qtde, "-1", "\"Peso\" não aceita valor negativo."},
        {fator, "2,00005", "\"Fator de conversão\" aceita no máximo 4 casas decimais."},
        {fator, "1;5", "\"1;5\" não é um valor válido para \"Fator de conversão\""},
    };
    for (const Caso &c : recusas) {
        dialogos.clear();
        r.edit();
        c.campo->setText(QString::fromUtf8(c.texto));
        EXPECT_THROW(v.grava(), Abort) << c.texto;
        ASSERT_EQ(dialogos.messages().size(), 1) << c.texto;
        EXPECT_TRUE(dialogos.messages().first().startsWith(QString::fromUtf8(c.mensagem)))
            << c.texto << ": " << dialogos.messages().first().toStdString();
        EXPECT_EQ(c.campo->text(), QString::fromUtf8(c.texto)); // the text typed stays
        r.cancel();
        EXPECT_EQ(gravado(), antes) << c.texto;
    }

    // The locale's form with each column's decimals is taken; an empty edit is null.
    r.edit();
    valor->setText(QStringLiteral("1.234,5"));
    qtde->setText(QStringLiteral("0,125"));
    fator->setText(QStringLiteral("12,0625"));
    v.grava();
    r.post();
    EXPECT_EQ(gravado(), QStringLiteral("1234.50/0.125/12.0625/-3.00"));
    r.edit();
    fator->clear();
    v.grava();
    r.post();
    EXPECT_TRUE(apoio::valor(QStringLiteral("select fator is null from teste_leitura")).toBool());
}
