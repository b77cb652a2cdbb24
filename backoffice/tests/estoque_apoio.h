/*
 * Each test starts from known rows: the fixture Teste points the application directory at a
 * temporary folder, hands core the test connection and calls prepara, which empties the stock
 * tables, refills them and opens a session for MARIA. Tests then work through the forms and check
 * the outcome in the database with the query helpers, where saldo, saldoComposicao and movimentos
 * build on texto. The helpers and the forms share the connection that db() returns, so it must be
 * set before a form is opened.
 */
#pragma once
// The stock fixture of the back-office tests: two companies, two sectors with balances, plain products, a
// combo, a product made of two ingredients, a supplier, and users with and without the stock rights.
#include "backoffice/Telas.h"
#include "core/AppContext.h"
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// These stay in the global namespace, where QString lives, so that googletest finds them by
// argument lookup and prints failing values as readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace estoque {

using apoio::db;

// The values must match the ids written in prepara. CEBOLA and ALHO are ids of composicao,
// numbered apart from the products, so they go to saldoComposicao and not to saldo.
enum : int { ARROZ = 100, FEIJAO = 101, COMBO = 200, PRATO = 300, CEBOLA = 1, ALHO = 2, FORNECEDOR = 7 };
enum : int { MARIA = 10, JOAO = 11, ANA = 12 }; // MARIA holds both rights, JOAO none, ANA only the transfer

inline QString texto(const QString &sql)
{
    // Gives the first column of the first row. No row gives an empty text, so an absent balance
    // differs from a balance of zero.
    const core::Result r = db().exec(sql);
    return r.isEmpty() ? QString() : r.field(0, 0).asString();
}

// Rows of a select, each "a|b|c".
inline QStringList linhas(const QString &sql)
{
    const core::Result r = db().exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList l;
        for (int c = 0; c < r.columnCount(); ++c)
            l << r.field(i, c).asString();
        out << l.join(QLatin1Char('|'));
    }
    return out;
}

inline void prepara()
{
    // The cascade also empties tables whose foreign keys point at these, without which PostgreSQL
    // would refuse the truncate.
    db().execRaw(QStringLiteral(
        "truncate table movimentoestoque, movimento_estoque_composicao, setor_estoque_material, "
        "setor_estoque_composicao, materiais_combo, materiais_composicao, composicao, materiais, setor_estoque, "
        "fornecedor, categoria cascade"));
    apoio::limpa();
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    apoio::insere({MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1"), true, 4, false,
                   {QStringLiteral("b_alteracao_estoque"), QStringLiteral("b_permite_transferencia_estoque")}});
    apoio::insere({JOAO, QStringLiteral("JOAO"), QStringLiteral("JOAO"), QStringLiteral("segredo2")});
    apoio::insere({ANA, QStringLiteral("ANA"), QStringLiteral("ANA"), QStringLiteral("segredo3"), true, 4, false,
                   {QStringLiteral("b_permite_transferencia_estoque")}});
    apoio::sessao(MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    // Sector 1 exists in both companies, so a sector is known only by its id together with the
    // company. PRATO gets no balance row of its own: saldo(PRATO, 1) starts empty, while
    // saldo(ARROZ, 1) starts at 10.
    db().execRaw(QStringLiteral(
        "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'ALMOXARIFADO'), (2, 1, 'COZINHA'), "
        "(1, 2, 'DEPOSITO');"
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, mat_018, id_setor, utiliza_combo) values "
        "(100, 1, 'ARROZ BRANCO TIPO 1 PACOTE 5KG', '7891000100103', 8, 5, 60, 1, false), "
        "(101, 1, 'FEIJAO', '7891000100110', 12.5, 7, 0, 1, false), "
        "(200, 1, 'COMBO FEIJOADA', 'C200', 30, 0, 0, 1, true), "
        "(300, 1, 'PRATO FEITO', 'P300', 25, 0, 0, 1, false), "
        "(500, 2, 'OUTRA EMPRESA', '7891000500002', 9, 4, 0, 1, false);"
        "insert into materiais_combo (id_material, id_empresa, id_produto_combo, quantidade) values "
        "(200, 1, 100, 1), (200, 1, 101, 2);"
        "insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_setor, codigo_ref) values "
        "(1, 1, 'CEBOLA', 2, 2, '1'), (2, 1, 'ALHO', 3, 2, '2');"
        "insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values "
        "(300, 1, 1, 0.2), (300, 1, 2, 0.5);"
        "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values "
        "(100, 1, 1, 10), (101, 1, 1, 20), (200, 1, 1, 5);"
        "insert into setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade) values "
        "(1, 1, 1, 4), (2, 1, 1, 6), (1, 2, 1, 1);"
        "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social) values "
        "(7, 1, 'DISTRIBUIDORA', 'DISTRIBUIDORA LTDA')"));
    // prepara runs once per test in the same process, so the registry is emptied before the
    // screens are registered again.
    core::limpaRegistroTelas();
    backoffice::registraTelas();
}

// Looks at company 1 only; sector 1 of company 2 has the same id and must not be mixed in.
inline QString saldo(int material, int setor)
{
    return texto(QStringLiteral("select quantidade from setor_estoque_material where id_material=%1 and id_setor=%2 "
                                "and id_empresa=1").arg(material).arg(setor));
}

inline QString saldoComposicao(int composicao, int setor)
{
    return texto(QStringLiteral("select quantidade from setor_estoque_composicao where id_composicao=%1 and id_setor=%2 "
                                "and id_empresa=1").arg(composicao).arg(setor));
}

// prepara empties both tables, so a test can compare this sum with the number of movements it made
// itself.
inline int movimentos()
{
    return texto(QStringLiteral("select (select count(*) from movimentoestoque) + "
                                "(select count(*) from movimento_estoque_composicao)")).toInt();
}

class Teste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        core::setAppDir(home.path());
        core::setConexao(&db());
        prepara();
    }
    // Runs before the members are destroyed, so the application directory lets go of the folder
    // before home deletes it.
    void TearDown() override { core::setAppDir(QString()); }
    QTemporaryDir home;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace estoque
