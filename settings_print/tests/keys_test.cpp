// The terminal settings key catalogue: documented defaults, pages, secrets and the typed constants.
#include "settings_print/ChavesConfiguracao.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/DataPacket.h"
#include "core/uFuncoesConfig.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;

namespace {

// Each test gets its own empty temporary folder as the application folder, so the terminal
// settings path resolves inside it and no test sees rows written by another. Tests that need no
// settings file use plain TEST instead.
class Chaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // write settings when the folder could not be created.
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
    }
    // The application folder is global state that outlives the fixture. It is cleared here, before
    // the dir member is destroyed and its folder deleted.
    void TearDown() override { core::setAppDir(QString()); }
    // Returns the raw bytes on disk, past the readers' conversions. A file that cannot be opened
    // also gives an empty array, so a check that some text is absent needs a sign that the file
    // was really read.
    QByteArray arquivo() const
    {
        QFile f(core::CaminhoConfiguracaoTerminal());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

// A terminal without a settings file reads the defaults its readers document; every other key false, empty or 0.
TEST_F(Chaves, TerminalSemArquivoLeOsPadroesDocumentados)
{
    // Holds only the exceptions. A catalogue key that is not listed falls back to false, an empty
    // text or 0 in the switch below, so a new key with another default needs an entry here,
    // spelled exactly as in the catalogue.
    const QMap<QString, QVariant> documentados = {
        {QStringLiteral("EDORCAMENTODIASVALIDADE"), 30}, {QStringLiteral("SEQTDEVIASPRODUCAO"), 1},
        {QStringLiteral("EDNFCENUMEROVIAS"), 1},         {QStringLiteral("CBNFCETIPOEMISSAOSSLLIB"), 1},
        {QStringLiteral("CBNFCECRYPTLIB"), 1},           {QStringLiteral("CBNFCEHTTPLIB"), 3},
        {QStringLiteral("CBNFCEXMLSIGNLIB"), 1},         {QStringLiteral("CBSSLTYPE"), 1},
        {QStringLiteral("EDMFETIMEOUT"), 30},            {QStringLiteral("CBTEFGP"), 1},
        {QStringLiteral("EDTEFESPERASLEEP"), 250},       {QStringLiteral("EDTEFESPERASTS"), 7},
        {QStringLiteral("CKTEFSUPORTASAQUE"), true},     {QStringLiteral("CKTEFSUPORTADESCONTO"), true},
        {QStringLiteral("SUPORTEESCPOS"), true},
        {QStringLiteral("EDURLNOMENCLATURANCM"), QStringLiteral("https://portalunico.siscomex.gov.br")},
        {QStringLiteral("EDURLPORTALNFE"), QStringLiteral("https://www.nfe.fazenda.gov.br")},
        {QStringLiteral("EDURLAPIIFOOD"), QStringLiteral("https://merchant-api.ifood.com.br")},
        {QStringLiteral("EDPREFIXOEVENTOSIFOOD"), QStringLiteral("/events/v1.0")},
    };
    // With no file on disk, whatever the loop reads can only come from a default.
    ASSERT_FALSE(QFile::exists(core::CaminhoConfiguracaoTerminal()));
    for (const EntradaChave &e : CatalogoChaves()) {
        SCOPED_TRACE(e.nome.toStdString());
        const QVariant lido = LerChave(e, ArquivoConfiguracaoChaves());
        switch (e.tipo) {
        case TipoChave::Logico:
            EXPECT_EQ(lido.toBool(), documentados.value(e.nome, false).toBool());
            break;
        case TipoChave::Texto:
            EXPECT_EQ(lido.toString(), documentados.value(e.nome, QString()).toString());
            break;
        case TipoChave::Inteiro:
            EXPECT_EQ(lido.toInt(), documentados.value(e.nome, 0).toInt());
            break;
        // No money key has a documented default, so the map is not consulted and zero is expected
        // for each of them.
        case TipoChave::Real:
            EXPECT_EQ(lido.value<core::Currency>(), core::Currency());
            // A variant of an unrelated type would also yield a zero Currency from value(), so the
            // check above could pass by accident. This one requires the variant to hold a Currency
            // itself.
            EXPECT_EQ(lido.userType(), qMetaTypeId<core::Currency>());
            break;
        }
    }
    // Through the typed constants, as screens read them.
    EXPECT_EQ(chaves::EDORCAMENTODIASVALIDADE.ler(), 30);
    EXPECT_EQ(chaves::SEQTDEVIASPRODUCAO.ler(), 1);
    EXPECT_EQ(chaves::CBNFCEHTTPLIB.ler(), 3);
    EXPECT_TRUE(chaves::CKTEFSUPORTADESCONTO.ler());
    EXPECT_FALSE(chaves::CKVERSAONOVA.ler());
    EXPECT_EQ(chaves::EDNFCETOKEN.ler(), QString());
    EXPECT_EQ(chaves::EDVALORCOUVERTFEM.ler(), core::Currency());
    // A reader documenting another default passes it.
    EXPECT_EQ(chaves::CBNFCETIPOEMISSAOSSLLIB.ler(0), 0);
    // Reading creates nothing.
    EXPECT_FALSE(QFile::exists(core::CaminhoConfiguracaoTerminal()));
}

TEST(CatalogoChaves, ControlesPorPaginaDaTela)
{
    // Counts only the entries whose origin is a screen control: 316 over 20 pages. Keys written by
    // name or never written are left out, so adding one of those does not change these numbers,
    // while a new control does.
    const QMap<QString, int> esperado = {
        {QStringLiteral("Geral"), 19},     {QStringLiteral("Mesa"), 37},       {QStringLiteral("Comanda"), 36},
        {QStringLiteral("Delivery"), 25},  {QStringLiteral("PDV"), 11},        {QStringLiteral("Balcão"), 19},
        {QStringLiteral("Orçamento"), 7},  {QStringLiteral("Financeiro"), 3},  {QStringLiteral("Backup"), 5},
        {QStringLiteral("Teclado"), 1},    {QStringLiteral("Cloud"), 8},       {QStringLiteral("Mobile"), 1},
        {QStringLiteral("InteDElivery"), 6}, {QStringLiteral("SAT / MFE"), 32}, {QStringLiteral("NFE / NFCe"), 54},
        {QStringLiteral("ECF"), 22},       {QStringLiteral("Impressão"), 16},  {QStringLiteral("Gaveta"), 2},
        {QStringLiteral("Balança"), 11},   {QStringLiteral("TEF"), 1},
    };
    // The whole maps are compared, so a page that is missing, misspelled or unexpected fails as
    // surely as a wrong count.
    QMap<QString, int> contados;
    for (const EntradaChave &e : CatalogoChaves())
        if (e.origem == OrigemChave::Controle)
            ++contados[e.pagina];
    EXPECT_EQ(contados, esperado);
}

TEST(CatalogoChaves, NomesUnicosEmMaiusculasELocalizadosEmQualquerCaixa)
{
    QSet<QString> vistos;
    // Names start with a letter and go on with capitals, digits or underscores: EDCLIENT_SECRET
    // passes, ckUtilizaSAT would not. Lookups accept any case, but the stored name is always the
    // upper-case form.
    const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const EntradaChave &e : CatalogoChaves()) {
        SCOPED_TRACE(e.nome.toStdString());
        EXPECT_TRUE(nome.match(e.nome).hasMatch());
        EXPECT_FALSE(vistos.contains(e.nome));
        vistos.insert(e.nome);
    }
    // Checked fatally because the next line dereferences the result.
    ASSERT_NE(EntradaDaChave(QStringLiteral("ckUtilizaSAT")), nullptr);
    EXPECT_EQ(EntradaDaChave(QStringLiteral("ckUtilizaSAT"))->nome, QStringLiteral("CKUTILIZASAT"));
    EXPECT_EQ(EntradaDaChave(QStringLiteral("cbxGP"))->tipo, TipoChave::Inteiro);
    // An unknown key gives a null pointer, not a blank entry, so callers that are unsure of the
    // name must test for it.
    EXPECT_EQ(EntradaDaChave(QStringLiteral("CHAVE_QUE_NAO_EXISTE")), nullptr);
    // Keys written by name and those read but never written are catalogued too.
    EXPECT_EQ(EntradaDaChave(QStringLiteral("CAMIMPCAIXA"))->origem, OrigemChave::PorNome);
    EXPECT_EQ(EntradaDaChave(QStringLiteral("USATECLADO45"))->origem, OrigemChave::SemEscrita);
}

TEST(CatalogoChaves, SegredosMarcados)
{
    // This is the exact set of secrets: marking another key in the catalogue, or unmarking one of
    // these, fails the test until the list follows.
    const QStringList segredos = {
        QStringLiteral("EDSATCODATIVACAO"),   QStringLiteral("EDASSSWH"),          QStringLiteral("EDSATREDESENHA"),
        QStringLiteral("EDSATREDEPROXYSENHA"), QStringLiteral("EDNFCEPROXYSENHA"), QStringLiteral("EDNFCESENHACERTIFICADO"),
        QStringLiteral("EDNFCETOKEN"),        QStringLiteral("EDCLIENT_SECRET"),   QStringLiteral("EDPASSWORDDW"),
        QStringLiteral("EDSATREDECODIGO"),
    };
    QStringList marcados;
    for (const EntradaChave &e : CatalogoChaves())
        if (e.segredo)
            marcados << e.nome;
    // Both lists are sorted so that the order of the catalogue does not matter. The comparison
    // still notices duplicates.
    marcados.sort();
    QStringList esperado = segredos;
    esperado.sort();
    EXPECT_EQ(marcados, esperado);
    EXPECT_TRUE(ChaveSecreta(QStringLiteral("edNFCeToken")));
    // The two names differ only by the ID in the middle. The identifier is stored as typed and
    // only the token itself is a secret, so the match has to be on the whole name.
    EXPECT_FALSE(ChaveSecreta(QStringLiteral("EDNFCEIDTOKEN")));
}

TEST_F(Chaves, SegredoGravadoProtegidoELidoEmClaro)
{
    const QString csc = QStringLiteral("CSC-0123456789-ABCDEF");
    chaves::EDNFCETOKEN.gravar(csc);
    chaves::EDNFCEIDTOKEN.gravar(QStringLiteral("000001"));
    // Taken after both writes, so one snapshot shows the protected value and the plain one side by
    // side.
    const QByteArray bytes = arquivo();
    // Passes on an empty array too; the next check, which must find the plain value, proves that
    // the file was there and had been read.
    EXPECT_FALSE(bytes.contains(csc.toUtf8()));
    EXPECT_TRUE(bytes.contains("000001")); // not a secret: kept as typed
    EXPECT_EQ(chaves::EDNFCETOKEN.ler(), csc);
    EXPECT_EQ(chaves::EDNFCEIDTOKEN.ler(), QStringLiteral("000001"));
    // Read through the generic reader of the catalogue too.
    EXPECT_EQ(LerChave(*EntradaDaChave(QStringLiteral("EDNFCETOKEN")), ArquivoConfiguracaoChaves()).toString(), csc);
}

TEST_F(Chaves, ConstantesGravamELeemCadaTipo)
{
    // One constant of each kind, logical, integer and text, goes through a write and a read on the
    // same file. Money is covered further down with a row written by the integer writer.
    chaves::CKVERSAONOVA.gravar(true);
    chaves::PRE_INDICEMONITORPRODUCAO.gravar(4);
    chaves::EDEMAILFECHAMENTOCAIXA.gravar(QStringLiteral("caixa@exemplo.com.br"));
    EXPECT_TRUE(chaves::CKVERSAONOVA.ler());
    EXPECT_EQ(chaves::PRE_INDICEMONITORPRODUCAO.ler(), 4);
    EXPECT_EQ(chaves::EDEMAILFECHAMENTOCAIXA.ler(), QStringLiteral("caixa@exemplo.com.br"));
    // Readers upper-case the key: a row written by another writer under the same name is found.
    core::GravaIntegerConfig(QStringLiteral("edOrcamentoDiasValidade"), 15, ArquivoConfiguracaoChaves());
    // The stored 15 wins over the documented default of 30, which would come back if the
    // mixed-case name had not been matched.
    EXPECT_EQ(chaves::EDORCAMENTODIASVALIDADE.ler(), 15);
    core::GravaIntegerConfig(QStringLiteral("EDVALORCOUVERTMASC"), 12, ArquivoConfiguracaoChaves());
    // A whole number stored by the integer writer is read through a money constant as exactly 12.
    EXPECT_EQ(chaves::EDVALORCOUVERTMASC.ler(), core::Currency::fromInt(12));
    // An empty text removes the row: the reader's default applies again.
    chaves::EDEMAILFECHAMENTOCAIXA.gravar(QString());
    // The rows written earlier in this test are still in the file, so only the emptied key is
    // expected to be gone.
    EXPECT_FALSE(arquivo().contains("EDEMAILFECHAMENTOCAIXA"));
    EXPECT_EQ(chaves::EDEMAILFECHAMENTOCAIXA.ler(QStringLiteral("nenhum")), QStringLiteral("nenhum"));
}

TEST_F(Chaves, LerDeOutroArquivo)
{
    // A second settings file beside the terminal's own, holding a single row, to show which file
    // each reader opens.
    const QString outro = dir.filePath(QStringLiteral("outro.xml"));
    core::CriaArquivoConfig(outro);
    core::GravaBooelanConfig(QStringLiteral("CKUTILIZASAT"), true, outro);
    EXPECT_TRUE(chaves::CKUTILIZASAT.lerDe(outro));
    // The terminal's own file was never created here, so the same key still reads as false through
    // ler().
    EXPECT_FALSE(chaves::CKUTILIZASAT.ler());
    // The other file has no row for this key. The documented default of 30 applies there just as
    // it does in the terminal's file.
    EXPECT_EQ(chaves::EDMFETIMEOUT.lerDe(outro), 30);
}

// Cover charges and rates come back as the exact amounts written, even when the file's floating
// column holds what a double sum made of them.
TEST_F(Chaves, ValoresDeCouvertExatos)
{
    // The raw amount counts ten-thousandths, so 12.35 is 123500 and -2.5 is -25000.
    struct Caso {
        double gravado;
        qint64 raw;
    };
    // 0.1 + 0.2 is slightly more than 0.3 as a double and must still give 3000. 1.005 is stored
    // slightly below its decimal value, so cutting off the fraction instead of rounding would give
    // 10049 and not 10050.
    const Caso casos[] = {{0.1 + 0.2, 3000}, {1.005, 10050}, {12.35, 123500}, {99999.9999, 999999999}, {-2.5, -25000}};
    core::CriaArquivoConfig(ArquivoConfiguracaoChaves());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.raw);
        // The packet is loaded again on each pass because the previous pass saved it. The first
        // pass finds no row and appends one; later passes overwrite that row, so the name stays
        // unique.
        core::DataPacket p = core::DataPacket::carregar(ArquivoConfiguracaoChaves());
        int linha = p.locate(QStringLiteral("NOME"), QStringLiteral("EDVALORCOUVERTFEM"));
        if (linha < 0) {
            linha = p.appendNull();
            p.setValue(linha, QStringLiteral("NOME"), QStringLiteral("EDVALORCOUVERTFEM"));
        }
        // The double goes straight into the numeric column, bypassing the constant's own writer,
        // so the rounding has to happen on reading.
        p.setValue(linha, QStringLiteral("NUMERO"), c.gravado);
        p.salvar(ArquivoConfiguracaoChaves());
        EXPECT_EQ(chaves::EDVALORCOUVERTFEM.ler().raw(), c.raw);
        // The generic catalogue reader must round in the same way as the typed constant.
        const QVariant lido = LerChave(*EntradaDaChave(QStringLiteral("EDVALORCOUVERTFEM")), ArquivoConfiguracaoChaves());
        EXPECT_EQ(lido.value<core::Currency>().raw(), c.raw);
    }
}
