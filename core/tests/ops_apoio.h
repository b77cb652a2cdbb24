#pragma once
// Fixture of the money and stock operation tests: one company of their own with products, a combo,
// two ingredients, sector 1, an open and a closed cash session, a customer with a credit limit, a
// bank account and a card payment form with a fee.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/SessaoOperacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TestDatabase.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace ops {

inline core::Connection &db() { return testsupport::db(); }

constexpr int EMP = 901;
constexpr int USU = 77;
// Products: P (made with 0.25 of A), Q (made with 0.5 of B), the combo K = 2 x P + 1 x Q, and R
// (no ingredients, no balance row).
constexpr int P = 100, Q = 101, K = 102, R = 103;
constexpr int A = 200, B = 201;                  // ingredients
constexpr int CAIXA_ABERTO = 1, CAIXA_FECHADO = 2;
constexpr int CLIENTE = 300;
constexpr int CONTA = 1;                         // bank account
constexpr int DINHEIRO = 1, CARTAO = 2, FIADO = 3;

inline const QDateTime &AGORA()
{
    static const QDateTime t(QDate(2026, 12, 16), QTime(14, 5, 33));
    return t;
}

inline qint64 conta(const QString &sql, const core::Params &p = {})
{
    return db().exec(sql, p).field(0, 0).asInt64();
}

inline QString texto(const QString &sql, const core::Params &p = {})
{
    const core::Result r = db().exec(sql, p);
    return r.isEmpty() ? QStringLiteral("<none>") : r.field(0, 0).isNull() ? QStringLiteral("<null>") : r.field(0, 0).asString();
}

inline void limpaEmpresa()
{
    static const char *const tabelas[][2] = {
        {"movimentoestoque", "id_empresa"},        {"movimento_estoque_composicao", "id_empresa"},
        {"setor_estoque_material", "id_empresa"},  {"setor_estoque_composicao", "id_empresa"},
        {"setor_estoque", "id_empresa"},           {"materiais_combo", "id_empresa"},
        {"materiais_composicao", "id_empresa"},    {"composicao", "id_empresa"},
        {"materiais", "emp_001"},                  {"caixaitem", "id_empresa"},
        {"caixa", "id_empresa"},                   {"movimentocontacliente", "id_empresa"},
        {"movimentocontacorrente", "id_empresa"},  {"creceber_parcela", "id_empresa"},
        {"creceber", "id_empresa"},                {"encerravendaitem", "emp_001"},
        {"encerravenda", "emp_001"},               {"vendaitemopcional", "id_empresa"},
        {"opcional", "id_empresa"},                {"vendaitem", "emp_001"},
        {"venda", "emp_001"},                      {"promocao", "id_empresa"},
        {"formapgto", "emp_001"},                  {"contacorrente", "id_empresa"},
        {"clientes", "emp_001"},                   {"empresas", "emp_001"}};
    for (const auto &t : tabelas)
        db().execRaw(QStringLiteral("delete from %1 where %2 = %3").arg(QLatin1String(t[0]), QLatin1String(t[1])).arg(EMP));
}

inline void criaFixture()
{
    limpaEmpresa();
    db().execRaw(QStringLiteral(R"(
insert into empresas (emp_001, emp_002) values (901, 'EMPRESA DOS TESTES');
insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 901, 'ALMOXARIFADO'), (2, 901, 'BAR');
insert into materiais (mat_001, emp_001, mat_003, mat_008, mat_012, mat_006, mat_018, id_setor, utiliza_combo) values
  (100, 901, 'PRODUTO P', 10.00, 4.0000, 0, 0, 1, false),
  (101, 901, 'PRODUTO Q', 5.00, 1.0000, 0, 0, 1, false),
  (102, 901, 'COMBO K', 22.00, 0, 0, 0, 1, true),
  (103, 901, 'PRODUTO R', 8.00, 2.0000, 0, 0, 1, false);
insert into composicao (id_composicao, id_empresa, descricao, valor_custo, rendimento, id_setor) values
  (200, 901, 'INGREDIENTE A', 8.0000, 80, 1),
  (201, 901, 'INGREDIENTE B', 2.0000, 100, 2);
insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values
  (100, 901, 200, 0.250), (101, 901, 201, 0.500);
insert into materiais_combo (id_material, id_empresa, id_produto_combo, quantidade) values
  (102, 901, 100, 2), (102, 901, 101, 1);
insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values
  (100, 1, 901, 50), (101, 1, 901, 50), (102, 1, 901, 0);
insert into setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade) values
  (200, 1, 901, 20), (201, 2, 901, 20);
insert into caixa (id_caixa, id_empresa, id_situacao, valor_inicial) values (1, 901, 4, 100), (2, 901, 1, 50);
insert into clientes (cli_001, emp_001, cli_002, saldo_atual, limite_credito, b_limite_fiado) values
  (300, 901, 'CLIENTE FIADO', 0, 100.00, true);
insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco, saldo) values (1, 901, '0001', '123', 'BANCO', 1000.00);
insert into formapgto (for_001, emp_001, for_002) values (1, 901, 'DINHEIRO');
insert into formapgto (for_001, emp_001, for_002, utiliza_controle_cartao, taxa_cartao, id_contacorrente) values
  (2, 901, 'CARTAO', true, 2.50, 1);
insert into formapgto (for_001, emp_001, for_002, b_fiado, id_conta) values (3, 901, 'FIADO', true, 5);
)"));
}

class OpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        criaFixture();
        core::setRelogio([] { return AGORA(); });
    }
    void TearDown() override
    {
        core::setRelogio({});
        if (db().transactionDepth() > 0)
            db().rollback();
        limpaEmpresa();
    }

    core::Sessao s{EMP, USU};
    testsupport::ScriptedDialogs dialogos;
};

// Balance of a product or ingredient in a sector ("<none>" without a row).
inline QString saldoMaterial(int id, int setor = 1)
{
    return texto(QStringLiteral("select quantidade from setor_estoque_material where id_material=%1 and id_setor=%2 and id_empresa=%3")
                     .arg(id).arg(setor).arg(EMP));
}
inline QString saldoComposicao(int id, int setor = 1)
{
    return texto(QStringLiteral("select quantidade from setor_estoque_composicao where id_composicao=%1 and id_setor=%2 and id_empresa=%3")
                     .arg(id).arg(setor).arg(EMP));
}

// Waits, on a connection of its own, until the backend `pid` is blocked on a lock held by another open
// transaction; false when it never blocks (the poll gives up after a minute).
inline bool bloqueadoEmLock(core::Connection &c, int pid)
{
    return testsupport::esperaBloqueio(c, pid);
}

using testsupport::pidDe;

// Rows of a query as "a|b|c" lines, NULL shown as "<null>".
inline QStringList linhas(const QString &sql)
{
    const core::Result r = db().exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cols;
        for (int j = 0; j < r.columnCount(); ++j)
            cols << (r.field(i, j).isNull()       ? QStringLiteral("<null>")
                     : r.columnType(j) == 16 ? (r.field(i, j).asBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                             : r.field(i, j).asString());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace ops
