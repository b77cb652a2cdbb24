// The serial scale against the fake scale on a pseudo-terminal, and the two scale-label rules.
#include "platform/DAZuBAL.h"
#include "platform/DAZuInStore.h"
#include "testsupport/FakeBalanca.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::FakeBalanca;

namespace {

// Expected values are written as decimal text, so no binary floating-point literal takes part in
// the comparisons.
Quantity q(const char *s) { return Quantity::fromString(QLatin1String(s)); }
Currency c(const char *s) { return Currency::fromString(QLatin1String(s)); }

} // namespace

TEST(Balanca, CadaRespostaDaBalancaDaSeuPesoOuCodigo)
{
    // One Quantity carries either a weight in kilograms or a negative code: grams 452 come back as
    // 0.452, an unstable pan as -1, a negative weight as -2, overweight as -10 and garbage as -9.
    // A scale that says nothing gives 0, the same value as an empty pan.
    struct {
        FakeBalanca::Modo modo;
        int gramas;
        const char *esperado;
    } casos[] = {
        {FakeBalanca::Modo::Peso, 452, "0.452"},     {FakeBalanca::Modo::Peso, 12345, "12.345"},
        {FakeBalanca::Modo::Peso, 0, "0"},           {FakeBalanca::Modo::Instavel, 0, "-1"},
        {FakeBalanca::Modo::Negativo, 0, "-2"},      {FakeBalanca::Modo::Sobrepeso, 0, "-10"},
        {FakeBalanca::Modo::Lixo, 0, "-9"},          {FakeBalanca::Modo::Silencio, 0, "0"},
    };
    FakeBalanca fake;
    QTemporaryDir dir;
    TDAZuBAL bal;
    bal.Modelo = 1;
    bal.Serial.porta = fake.porta();
    // The temporary directory starts empty, so the folders Log/Balanca do not exist yet. The test
    // opens this log at the end, which needs the scale class to have created them.
    bal.ArqLog = dir.filePath(QStringLiteral("Log/Balanca/Balanca_01012026.log"));
    Quantity lido;
    QByteArray resposta;
    // The callback must receive the same weight that LePeso returns and the same raw answer that
    // UltimaResposta keeps, the error codes included.
    bal.OnLePeso = [&](Quantity p, const QByteArray &r) {
        lido = p;
        resposta = r;
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.esperado);
        // The answer is set before the port is opened, and each round opens and closes the port on
        // the same object, so a code from one round must not leak into the next.
        fake.responde(k.modo, k.gramas);
        bal.Ativar();
        // Only the silent scale waits out the time-out, which is then what is tested.
        const Quantity p = bal.LePeso(k.modo == FakeBalanca::Modo::Silencio ? 300 : 30000);
        bal.Desativar();
        EXPECT_EQ(p, q(k.esperado));
        EXPECT_EQ(bal.UltimoPesoLido(), q(k.esperado));
        // `lido` is not cleared between rounds. Neighbouring cases expect different values (-9 and
        // then 0 at the end), so a callback that did not run would show up as the previous round's
        // weight.
        EXPECT_EQ(lido, q(k.esperado));
        EXPECT_EQ(resposta, bal.UltimaResposta());
    }
    // Eight cases give eight requests: one per LePeso, with no repeat even for the silent or
    // unreadable answers.
    EXPECT_EQ(fake.pedidos(), 8);
    // The log is read while `bal` is still alive, so the lines must already be on disk by the time
    // LePeso and Desativar have returned.
    QFile log(bal.ArqLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray texto = log.readAll();
    // Each log line pairs the raw answer with the value read from it, written with three decimals,
    // so the code -1 appears as -1.000.
    EXPECT_TRUE(texto.contains("RX: #2IIIII#3 -> -1.000"));
    EXPECT_TRUE(texto.contains("RX: #200452#3 -> 0.452"));
}

TEST(Balanca, SemModeloOuPortaNaoAtiva)
{
    TDAZuBAL bal;
    // A port name is given but Modelo keeps its default, so this refusal comes from the model
    // alone. Setting it to 1 below leaves the port as the only reason for the later ones.
    bal.Serial.porta = QStringLiteral("COM1");
    EXPECT_THROW(bal.Ativar(), EDAZuBALException);
    bal.Modelo = 1;
    bal.Serial.porta = QStringLiteral("/tmp/nao-e-porta");
    EXPECT_THROW(bal.Ativar(), EDAZuBALException);
    bal.Serial.porta = QStringLiteral("/dev/ttyS99");
    // LePeso is called here without Ativar. A port that cannot be opened raises the exception
    // instead of coming back as one of the negative codes or as the 0 of a time-out.
    EXPECT_THROW(bal.LePeso(100), EDAZuBALException);
    EXPECT_FALSE(bal.Ativo());
}

TEST(Balanca, ParametrosDaPortaPelosIndices)
{
    TDAZuBALSerial s;
    // Baud and data bits are literal values, while parity and handshake are indices: 2 selects E
    // for the parity and RTSCTS for the handshake.
    s.baud = 4800;
    s.dataBits = 7;
    s.paridade = 2;
    s.stopBits = 2;
    s.handShaking = 2;
    EXPECT_EQ(ParametrosSerialBalanca(s), QStringLiteral("BAUD=4800,DATA=7,PARITY=E,STOP=2,HANDSHAKE=RTSCTS"));
    // The reset puts every field back to its default, so STOP=1 and HANDSHAKE=NONE come from the
    // defaults. The three values set next are out of range and fall back to 9600, 8 and N instead
    // of raising.
    s = {};
    s.baud = 0;
    s.dataBits = 3;
    s.paridade = 9;
    EXPECT_EQ(ParametrosSerialBalanca(s), QStringLiteral("BAUD=9600,DATA=8,PARITY=N,STOP=1,HANDSHAKE=NONE"));
}

// Check digits computed by python3-stdnum (stdnum.ean.calc_check_digit), not by this code.
TEST(EtiquetaBalanca, DigitoVerificadorEAN13)
{
    // For 212340000452 the digits weighted 1, 3, 1, 3... add up to 43, and 7 brings that to 50, so
    // the thirteenth digit is 7.
    const char *validos[] = {"2123400004527", "2123400019903", "2012300015002", "2012300000039", "2777700004529",
                             "7891000315507"};
    for (const char *v : validos) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(EAN13Valido(QLatin1String(v)));
        QString errado = QLatin1String(v);
        // Adding one modulo 10 keeps the last character a digit (7 becomes 8, 9 becomes 0), so the
        // refusal can only come from the check digit and not from a stray character.
        errado[12] = QLatin1Char('0' + (errado[12].unicode() - '0' + 1) % 10);
        EXPECT_FALSE(EAN13Valido(errado));
    }
}

TEST(EtiquetaBalanca, MascaraPadrao)
{
    TDAZuInStore d;
    QStringList pedidos;
    // The price lookup records every code it is asked for and answers a zero price for an unknown
    // product.
    d.OnGetPrecoUnitario = [&](const QString &codigo) {
        pedidos << codigo;
        return codigo == QLatin1String("1234") ? c("10.00") : Currency();
    };
    EXPECT_EQ(d.Prefixo(), QStringLiteral("2"));
    // Total 4.52 at 10.00/kg: 0.452 kg.
    EtiquetaDesmembrada e = d.Desmembrar(QStringLiteral("2123400004527"));
    // The label splits as "2" "1234" "0" "000452" "7". The total is in cents, 4.52, and the weight
    // is that total divided by the price: 4.52 / 10.00 = 0.452.
    EXPECT_EQ(e.codigo, QStringLiteral("1234"));
    EXPECT_EQ(e.total, c("4.52"));
    EXPECT_EQ(e.peso, q("0.452"));
    // Unknown price: the total alone.
    e = d.Desmembrar(QStringLiteral("2777700004529"));
    EXPECT_EQ(e.codigo, QStringLiteral("7777"));
    EXPECT_EQ(e.total, c("4.52"));
    EXPECT_EQ(e.peso, Quantity());
    // The price is asked once per label, with the code as text. The zero price of 7777 leaves the
    // weight at zero instead of being divided by.
    EXPECT_EQ(pedidos, (QStringList{QStringLiteral("1234"), QStringLiteral("7777")}));
}

TEST(EtiquetaBalanca, MascaraComPesoDaOTotal)
{
    TDAZuInStore d;
    // The mask has 14 characters for a 13-digit label because "DV" stands for the single check
    // digit. The seven P positions hold grams, and the total is worked out from them: 1.5 x 59.90
    // = 89.85.
    d.Codificacao = QStringLiteral("2CCCCPPPPPPPDV");
    d.OnGetPrecoUnitario = [](const QString &) { return c("59.90"); };
    // "2" "0123" "0001500": 1.5 kg at 59.90.
    const EtiquetaDesmembrada e = d.Desmembrar(QStringLiteral("2012300015002"));
    EXPECT_EQ(e.codigo, QStringLiteral("0123"));
    EXPECT_EQ(e.peso, q("1.5"));
    EXPECT_EQ(e.total, c("89.85"));
}

TEST(EtiquetaBalanca, RecusasComAsMensagens)
{
    // The first two masks fail with a valid label: one lacks the "DV" ending, the other has no
    // code or value positions. The next three keep a good mask and break the label in its length,
    // its characters and its check digit (8 where 7 is right).
    struct {
        const char *mascara, *etiqueta, *mensagem;
    } casos[] = {
        {"2CCCC0TTTTTT", "2123400004527", "Codificação inválida!"},
        {"20000000000000", "2123400004527", "Codificação inválida!"},
        {"2CCCC0TTTTTTDV", "212340000452", "Código EAN13 inválido!"},
        {"2CCCC0TTTTTTDV", "21234000045A7", "Código EAN13 inválido!"},
        {"2CCCC0TTTTTTDV", "2123400004528", "Digito verificador do código EAN13 inválido!"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.etiqueta);
        TDAZuInStore d;
        d.Codificacao = QString::fromUtf8(k.mascara);
        try {
            d.Desmembrar(QString::fromUtf8(k.etiqueta));
            // ADD_FAILURE does not leave the test, so the remaining cases still run after one
            // label is wrongly accepted.
            ADD_FAILURE() << "aceita";
        } catch (const EDAZuInStoreException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(k.mensagem));
        }
    }
}

TEST(EtiquetaBalanca, RegraDaLargura)
{
    RegraEtiquetaLargura r;
    // Of the 13 digits, one is the leading 2, four are the product and one is the check digit.
    // That leaves seven for the value: 0001500 grams is 1.5. The product comes out as a number, so
    // "0123" loses its zero and reads 123.
    r.largura = 13;
    r.larguraProduto = 4;
    r.digitoInicial = 2;
    r.peso = true;
    auto e = LeEtiquetaLargura(QStringLiteral("2012300015002"), r);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->codigo, 123);
    EXPECT_EQ(e->quantidade, q("1.5"));
    // A "UN" product read as 0.003 is 3 units; a kilogram product keeps its weight.
    e = LeEtiquetaLargura(QStringLiteral("2012300000039"), r);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->quantidade, q("0.003"));
    // For a unit product the thousandths count pieces, so 0.003 becomes 3, and the unit is matched
    // in either case. A quantity such as 1.25 stays as it is even for "UN".
    EXPECT_EQ(QuantidadeUnidade(e->quantidade, QStringLiteral("UN")), q("3"));
    EXPECT_EQ(QuantidadeUnidade(e->quantidade, QStringLiteral("pc")), q("3"));
    EXPECT_EQ(QuantidadeUnidade(q("1.25"), QStringLiteral("UN")), q("1.25"));
    EXPECT_EQ(QuantidadeUnidade(q("0.003"), QStringLiteral("KG")), q("0.003"));
    // Other width or first digit: not a label.
    EXPECT_FALSE(LeEtiquetaLargura(QStringLiteral("201230001500"), r));
    EXPECT_FALSE(LeEtiquetaLargura(QStringLiteral("3012300015002"), r));
    // Width and first digit match here, so the text counts as a label, and a letter inside it
    // raises an exception instead of giving the empty result of the two lines above.
    EXPECT_THROW(LeEtiquetaLargura(QStringLiteral("20123000X5002"), r), EDAZuInStoreException);
    // Price mode: the total, then the quantity at the unit price.
    r.peso = false;
    // The same seven digits now mean cents: 0001500 is 15.00, and at 10.00 each that is a quantity
    // of 1.5.
    e = LeEtiquetaLargura(QStringLiteral("2012300015002"), r);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->total, c("15.00"));
    EXPECT_EQ(QuantidadeDoTotal(e->total, c("10.00")), q("1.5"));
    try {
        // A zero price cannot give a quantity. It raises the message below rather than returning
        // zero.
        QuantidadeDoTotal(e->total, Currency());
        ADD_FAILURE() << "sem preço";
    } catch (const EDAZuInStoreException &x) {
        EXPECT_EQ(x.message(), QStringLiteral("Erro ao calcular quantidade!"));
    }
}
