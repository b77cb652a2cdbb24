// The scale as the item screens read it (settings, messages, tare) on the fake scale, and scale labels priced
// from the current company's product.
#include "settings_print/Balanca.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/uFuncoesConfig.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using core::Quantity;
using testsupport::FakeBalanca;
namespace chaves = settings_print::chaves;

namespace {

// Builds quantities from decimal text, so the expected weights never pass through a binary
// floating-point value.
Quantity q(const char *s) { return Quantity::fromString(QLatin1String(s)); }

class BalancaTela : public ::testing::Test {
protected:
    // The application directory must point at the temporary one before the settings file is
    // created, and the file comes before the keys are written. Each test then starts with model 1
    // and the fake's port.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        chaves::CBBALANCAMODELO.gravar(1);
        chaves::CBBALANCAPORTASERIAL.gravar(fake.porta());
    }
    // Runs before the fixture's members are destroyed, so the application directory stops naming
    // the temporary folder before that folder is removed.
    void TearDown() override { core::setAppDir({}); }
    QTemporaryDir dir;
    FakeBalanca fake;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(BalancaTela, ConfiguracaoIgnoraValorRuim)
{
    // Only the data bits row is bad: "oito" is no number, so 8 is expected, while the good 4800
    // and 2 beside it must still be taken.
    chaves::CBBALANCABAUD.gravar(QStringLiteral("4800"));
    chaves::CBBALANCADATABITS.gravar(QStringLiteral("oito"));
    chaves::CBBALANCAPARITY.gravar(2);
    platform::TDAZuBAL bal;
    // The date is passed in so that the log name is fixed: 18 December 2026 gives
    // Balanca_18122026.log. The folder must exist after this call, before any reading.
    settings_print::ConfiguraBalanca(bal, QDate(2026, 12, 18));
    EXPECT_EQ(bal.Modelo, 1);
    EXPECT_EQ(bal.Serial.baud, 4800);
    EXPECT_EQ(bal.Serial.dataBits, 8);
    EXPECT_EQ(bal.Serial.paridade, 2);
    EXPECT_EQ(bal.Serial.porta, fake.porta());
    EXPECT_EQ(bal.ArqLog, dir.path() + QStringLiteral("/Log/Balanca/Balanca_18122026.log"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Log/Balanca")).isDir());
}

TEST_F(BalancaTela, PesoTaraEMensagens)
{
    // Grams from the fake come back as kilograms less the tare: 452 g is 0.452, and with a tare of
    // 0.150 it is 0.302. A null motivo means that no message may appear.
    struct {
        FakeBalanca::Modo modo;
        int gramas;
        const char *tara, *esperado, *motivo;
    } casos[] = {
        {FakeBalanca::Modo::Peso, 452, "0", "0.452", nullptr},
        {FakeBalanca::Modo::Peso, 452, "0.150", "0.302", nullptr},
        {FakeBalanca::Modo::Peso, 452, "0.500", "0.452", nullptr}, // a tare above the weight is not taken
        {FakeBalanca::Modo::Silencio, 0, "0", "0", "Time out. A balança não respondeu a tempo ou não foi detectado peso (peso zero)"},
        {FakeBalanca::Modo::Instavel, 0, "0", "0", "Peso instável. Faça outra leitura"},
        {FakeBalanca::Modo::Negativo, 0, "0", "0", "Peso negativo"},
        {FakeBalanca::Modo::Sobrepeso, 0, "0", "0", "Sobrepeso"},
        {FakeBalanca::Modo::Lixo, 0, "0", "0",
         "Erro de comunicação! Verifique se a balança está ligada e conectada ao computador e se as configurações estão corretas."},
    };
    platform::TDAZuBAL bal;
    settings_print::ConfiguraBalanca(bal);
    for (const auto &k : casos) {
        SCOPED_TRACE(k.esperado);
        // The recorded dialogs are dropped for each row, since the counts below are per reading.
        dialogos.clear();
        fake.responde(k.modo, k.gramas);
        EXPECT_EQ(settings_print::LeituraPesoBalanca(bal, 300, q(k.tara)), q(k.esperado));
        // The port must be closed again after each reading, the failed ones included, as the same
        // object is used for the next row.
        EXPECT_FALSE(bal.Ativo());
        if (k.motivo) {
            ASSERT_EQ(dialogos.messages().size(), 1);
            EXPECT_EQ(dialogos.messages()[0],
                      QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\n") + QString::fromUtf8(k.motivo));
        } else {
            EXPECT_EQ(dialogos.count(), 0);
        }
    }
    // A code outside the known ones gets the general text; just its first 24 characters are
    // compared.
    EXPECT_EQ(settings_print::MotivoPesoBalanca(-3).left(24), QStringLiteral("Erro não identificado! V"));
}

TEST_F(BalancaTela, PortaQueNaoAbreDaErroEZero)
{
    // Replaces the fake's port with one expected not to open. The failure must give one error
    // dialog and a zero weight, not an exception to the caller.
    chaves::CBBALANCAPORTASERIAL.gravar(QStringLiteral("/dev/ttyS99"));
    platform::TDAZuBAL bal;
    settings_print::ConfiguraBalanca(bal);
    EXPECT_EQ(settings_print::LeituraPesoBalanca(bal, 100, Quantity()), Quantity());
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro ao obter o peso da balança! Verifique")));
}

// Check digits computed by python3-stdnum, not by this code.
TEST_F(BalancaTela, EtiquetaPrecificadaPelaEmpresaAtual)
{
    apoio::limpa();
    apoio::insereEmpresa(10, QStringLiteral("LOJA"));
    apoio::insereEmpresa(20, QStringLiteral("FILIAL"));
    auto &db = apoio::db();
    // The two products have different references and prices, so a lookup in the wrong company
    // changes the weight.
    db.execRaw(QStringLiteral("delete from materiais where emp_001 in (10, 20);"
                              "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001) values"
                              " (1, 10, 'QUEIJO', '1234', 10.00, 4), (2, 20, 'OUTRO', '7777', 8.00, 4);"));
    // After the leading 2 come the reference 1234 and, before the last digit, 452 cents. The
    // weight is total over price: 4.52 / 10.00 = 0.452.
    auto e = settings_print::DesmembraEtiquetaBalanca(db, 10, QStringLiteral("2123400004527"), QString());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->codigo, QStringLiteral("1234"));
    EXPECT_EQ(e->total, core::Currency::fromString(QStringLiteral("4.52")));
    EXPECT_EQ(e->peso, q("0.452"));
    // The other company's product with that reference does not set the price.
    e = settings_print::DesmembraEtiquetaBalanca(db, 10, QStringLiteral("2777700004529"), QString());
    // The barcode is still accepted as a label when the company has no product 7777; without a
    // price its weight is zero. For company 20 the same label gives 4.52 / 8.00 = 0.565.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->peso, Quantity());
    e = settings_print::DesmembraEtiquetaBalanca(db, 20, QStringLiteral("2777700004529"), QString());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->peso, q("0.565"));
    // Not a label: nothing; a wrong check digit: refused with the decoder's message.
    EXPECT_FALSE(settings_print::DesmembraEtiquetaBalanca(db, 10, QStringLiteral("1234"), QString()));
    // A valid barcode that starts with 21 does not fit a mask that starts with 29, so it is taken
    // as no label, without a message.
    EXPECT_FALSE(settings_print::DesmembraEtiquetaBalanca(db, 10, QStringLiteral("2123400004527"), QStringLiteral("29CCCC0TTTTTDV")));
    // The EAN-13 sum of the first twelve digits is 13 + 3 * 10 = 43, so the check digit is 50 - 43
    // = 7 and the final 8 is refused.
    EXPECT_THROW(settings_print::DesmembraEtiquetaBalanca(db, 10, QStringLiteral("2123400004528"), QString()), core::Abort);
    // The list was never cleared in this test, so comparing it whole also proves that the earlier
    // calls showed nothing.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Digito verificador do código EAN13 inválido!")});
    db.execRaw(QStringLiteral("delete from materiais where emp_001 in (10, 20)"));
}
