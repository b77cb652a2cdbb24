/*
 * Gives each quote test a known database, a private application folder, a fixed clock and scripted
 * answers to dialogs. SetUp points the application at the temporary folder, writes the settings
 * there, freezes the time, empties the screen registry and loads the base rows. Tests then add
 * quotes with insereOrcamento and read values back with valor and moeda, all over the one
 * connection behind db(). TearDown resets the global clock, folder and registry but leaves the
 * rows, which the next SetUp replaces.
 */
#pragma once
// Fixture of the quote tests: company 1 with its address, company 2, seller 10, customers 70 to 72 of
// company 1 and 80 of company 2, products 1 to 3 with their three prices, payment forms 1 to 3, a settings file
// of its own and scripted dialogs.
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"
#include "core/uFuncoesConfig.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds a PrintTo through the namespace of the printed type, and the Qt types live in
// the global one, so both overloads must stay outside orc.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace orc {

inline core::Connection &db() { return testsupport::db(); }

// These values are repeated as plain numbers in the script of criaFixture, so both places have to
// change together.
constexpr int EMP = 1, EMP2 = 2, VENDEDOR = 10, CLIENTE = 70;

// No row and a null field both come back as an invalid QVariant, so a test that must tell them
// apart has to count the rows.
inline QVariant valor(const QString &sql, const core::Params &p = {})
{
    const core::Result r = db().exec(sql, p);
    return r.isEmpty() || r.field(0, 0).isNull() ? QVariant() : r.field(0, 0).value();
}

// Without any row the result is zero, which looks the same as a stored 0.00.
inline core::Currency moeda(const QString &sql, const core::Params &p = {})
{
    const core::Result r = db().exec(sql, p);
    return r.isEmpty() ? core::Currency() : r.field(0, 0).asCurrency();
}

inline core::Currency dinheiro(const char *texto)
{
    return core::Currency::fromString(QString::fromLatin1(texto));
}

inline void criaFixture()
{
    // Has to come before the script, which updates company 1 and so needs it to exist, and inserts
    // company 2 and so needs it to be gone.
    apoio::limpa();
    // Items are deleted before the quotes they belong to. Some rows exist for edge cases:
    // customers with a quote mark and a percent sign in the name, a credit limit of null next to
    // limits of 0, a wholesale price of 0 and product 3 with situation 3.
    db().execRaw(QStringLiteral(R"(
delete from orcamento_item; delete from orcamento; delete from materiais; delete from clientes; delete from formapgto;
update empresas set emp_003 = 'LOJA CENTRAL', cep_004 = 'RUA DAS FLORES', emp_007 = '123', cep_003 = 'CENTRO',
  emp_013 = '(11) 3333-4444' where emp_001 = 1;
insert into empresas (emp_001, emp_002, emp_003) values (2, 'FILIAL', 'FILIAL');
insert into clientes (cli_001, emp_001, cli_002, cli_003, limite_credito, sit_001) values
  (70, 1, 'JOAO DA SILVA', 'JOAO DA SILVA', 500, 4), (71, 1, 'ANA D''AVILA', 'ANA D''AVILA', 0, 4),
  (72, 1, 'PEDRO 100%', 'PEDRO 100%', null, 4), (80, 2, 'CLIENTE FILIAL', 'CLIENTE FILIAL', 0, 4);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, valor_tabela2, valor_atacado, sit_001) values
  (1, 1, 'REFRIGERANTE LATA 350ML GELADO', '100', 10.00, 11.00, 8.00, 4),
  (2, 1, 'AGUA MINERAL', '200', 5.00, 5.50, 0, 4),
  (3, 1, 'PRODUTO INATIVO', '300', 7.00, 7.00, 7.00, 3);
insert into formapgto (for_001, emp_001, for_002, sit_001) values
  (1, 1, 'DINHEIRO', 4), (2, 1, 'CARTAO', 4), (3, 1, 'BOLETO', 4);
)"));
    // The seller must be stored under the id that the session and every inserted quote refer to.
    apoio::insere({VENDEDOR, QStringLiteral("MARIA VENDEDORA"), QStringLiteral("MARIA"), QStringLiteral("segredo1")});
    apoio::sessao(VENDEDOR, QStringLiteral("MARIA VENDEDORA"), QStringLiteral("MARIA"), EMP);
}

// A saved quote of company `emp` with its items' totals (each item: product, quantity, price, discount).
struct ItemFixo {
    // Quantities and amounts are kept as text and parsed into the decimal types, so no binary
    // rounding gets into the expected totals.
    int material;
    const char *quantidade, *preco, *desconto;
};
inline int insereOrcamento(int id, int situacao, const QVariant &tipo, const QVariant &validade,
                           std::initializer_list<ItemFixo> itens, int cliente = CLIENTE, int emp = EMP,
                           const QDateTime &data = QDateTime(QDate(2026, 12, 1), QTime(10, 0)))
{
    // valor_total is not given here; the update at the end fills it in once the items exist.
    db().exec(QStringLiteral("insert into orcamento (id_orcamento, id_empresa, id_cliente, data, id_usuario, "
                             "id_situacao, tipo_fechamento, data_validade, parcelas) values (:id, :emp, :cli, :data, "
                             ":usu, :sit, :tipo, :val, 1)"),
              core::Params{{QStringLiteral("id"), id},
                           {QStringLiteral("emp"), emp},
                           {QStringLiteral("cli"), cliente},
                           {QStringLiteral("data"), data},
                           {QStringLiteral("usu"), VENDEDOR},
                           {QStringLiteral("sit"), situacao},
                           {QStringLiteral("tipo"), tipo},
                           {QStringLiteral("val"), validade}});
    int n = 0;
    for (const ItemFixo &i : itens) {
        const core::Quantity q = core::Quantity::fromString(QString::fromLatin1(i.quantidade));
        const core::Currency p = dinheiro(i.preco), d = dinheiro(i.desconto);
        // Items are numbered from 1 in the order given. The discount applies to the whole line,
        // not to each unit: 2 x 10.00 - 1.50 = 18.50, rounded to two places.
        db().exec(QStringLiteral("insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, "
                                 "valor_unitario, valor_total, valor_desconto) values (:id, :item, :emp, :mat, :q, :p, "
                                 ":t, :d)"),
                  core::Params{{QStringLiteral("id"), id},
                               {QStringLiteral("item"), ++n},
                               {QStringLiteral("emp"), emp},
                               {QStringLiteral("mat"), i.material},
                               {QStringLiteral("q"), QVariant::fromValue(q)},
                               {QStringLiteral("p"), QVariant::fromValue(p)},
                               {QStringLiteral("t"), QVariant::fromValue((q * p - d).round2())},
                               {QStringLiteral("d"), QVariant::fromValue(d)}});
    }
    // coalesce turns the empty sum of a quote without items into 0. Both conditions use the id
    // alone, so an id must not be reused for another company.
    db().exec(QStringLiteral("update orcamento set valor_total = coalesce((select sum(valor_total) from orcamento_item "
                             "where id_orcamento = :id), 0) where id_orcamento = :id"),
              core::Params{{QStringLiteral("id"), id}});
    return id;
}

// Base of the quote tests: the fixture, a settings file in a temporary application folder, scripted dialogs
// and the terminal's clock fixed at 17/12/2026 09:30.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder must be set before the settings path is asked for, so that the file is
        // created in the temporary folder.
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        core::setRelogio([] { return QDateTime(hoje, QTime(9, 30)); });
        core::limpaRegistroTelas();
        criaFixture();
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the application no longer points at the
        // temporary folder when that is deleted.
        core::setRelogio({});
        core::setAppDir({});
        core::limpaRegistroTelas();
    }

    // Static, so the clock function can use it without capturing the fixture.
    static inline const QDate hoje{2026, 12, 17};
    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace orc
