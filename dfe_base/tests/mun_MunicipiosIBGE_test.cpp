// The IBGE municipality table: every row of the published table answers by code and by name
// (accents and letter case ignored), the codes valid by the check-digit rule or as the known
// exceptions; a table file may take the built-in one's place.
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/EDAZuDFeException.h"
#include "dfe_base/MunicipiosIBGE.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dfe;

namespace {

struct Linha {
    int codigo;
    QString nome, uf;
};

// The project's copy of the published table, read here on its own.
std::vector<Linha> tabelaPublicada()
{
    QFile f(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA")) + QStringLiteral("/../../../data/ibge-municipios.tsv")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    std::vector<Linha> r;
    const QStringList linhas = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList c = linhas[i].split('\t');
        r.push_back({c[0].toInt(), c[1], c[2]});
    }
    return r;
}

// Lower case without accents, written out letter by letter.
QString semAcentoMinusculo(const QString &s)
{
    static const QString com = QStringLiteral("ÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇÑáàâãäéèêëíìîïóòôõöúùûüçñ");
    static const QString sem = QStringLiteral("AAAAAEEEEIIIIOOOOOUUUUCNaaaaaeeeeiiiiooooouuuucn");
    QString r = s;
    for (QChar &ch : r) {
        const qsizetype i = com.indexOf(ch);
        if (i >= 0)
            ch = sem[i];
    }
    return r.toLower();
}

TEST(MunicipiosIBGE, CadaLinhaDaTabelaPorCodigoEPorNome)
{
    const auto linhas = tabelaPublicada();
    ASSERT_EQ(linhas.size(), 5571u);
    int excecoes = 0;
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.codigo);
        QString uf;
        EXPECT_EQ(ObterNomeMunicipio(l.codigo, uf), l.nome);
        EXPECT_EQ(uf, l.uf);
        EXPECT_EQ(ObterCodigoMunicipio(l.nome, l.uf), l.codigo);
        EXPECT_EQ(ObterCodigoMunicipio(semAcentoMinusculo(l.nome), l.uf.toLower()), l.codigo);
        EXPECT_EQ(ObterCodigoMunicipio(l.nome.toUpper(), l.uf), l.codigo);
        EXPECT_TRUE(ValidarMunicipio(l.codigo));
        const QString s = QString::number(l.codigo);
        int soma = 0;
        for (int i = 0; i < 6; ++i) {
            const int p = (s[i].unicode() - '0') * (i % 2 ? 2 : 1);
            soma += p / 10 + p % 10;
        }
        if ((10 - soma % 10) % 10 != s[6].unicode() - '0')
            ++excecoes;
    }
    EXPECT_EQ(excecoes, 9); // the codes whose check digit breaks the rule are valid all the same
}

TEST(MunicipiosIBGE, NomesEscritosDeOutrasFormasECodigosDesconhecidos)
{
    const std::tuple<QString, QString, int> casos[] = {
        {"SAO PAULO", "SP", 3550308},
        {"  são   paulo ", "sp", 3550308},
        {"Brasília", "DF", 5300108},
        {"Fortaleza", "CE", 2304400},
        {"Alta Floresta D’Oeste", "RO", 1100015},
        {"Fortaleza", "SP", 0},
        {"Cidade Que Não Existe", "SP", 0},
        {"EXTERIOR", "EX", 0},
    };
    for (const auto &[nome, uf, codigo] : casos)
        EXPECT_EQ(ObterCodigoMunicipio(nome, uf), codigo) << nome.toStdString();

    for (int codigo : {9999999, 3550309, 1234567, 0}) {
        QString uf = QStringLiteral("XX");
        EXPECT_TRUE(ObterNomeMunicipio(codigo, uf).isEmpty()) << codigo;
        EXPECT_TRUE(uf.isEmpty());
    }
}

TEST(MunicipiosIBGE, ArquivoDaPastaTomaOLugarDaTabelaEmbutida)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QFile f(QDir(pasta.path()).filePath("DAZuIBGE.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("codigo\tnome\tuf\tcuf\n3550308\tSampa\tSP\t35\n");
    f.close();
    QString uf;
    EXPECT_EQ(ObterNomeMunicipio(3550308, uf, pasta.path()), "Sampa");
    EXPECT_EQ(ObterCodigoMunicipio("sampa", "SP", pasta.path()), 3550308);
    EXPECT_EQ(ObterCodigoMunicipio("São Paulo", "SP", pasta.path()), 0);
    // A folder without the file uses the built-in table.
    QTemporaryDir vazia;
    EXPECT_EQ(ObterNomeMunicipio(3550308, uf, vazia.path()), "São Paulo");

    // A file that cannot be read raises only when asked to.
    QFile ruim(QDir(pasta.path()).filePath("ruim.txt"));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("codigo\tnome\tuf\tcuf\nabc\n");
    ruim.close();
    EXPECT_TRUE(ObterNomeMunicipio(3550308, uf, ruim.fileName()).isEmpty());
    try {
        ObterNomeMunicipio(3550308, uf, ruim.fileName(), true);
        ADD_FAILURE() << "sem erro";
    } catch (const EDAZuDFeException &e) {
        EXPECT_TRUE(e.message().contains("linha 2 ilegível")) << e.message().toStdString();
    }
}

} // namespace
