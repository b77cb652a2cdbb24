/*
 * Gives each test a known starting state and the shortcuts to inspect it. The fixture's SetUp()
 * clears the tables, stores the account the fake server expects, and only then opens the data
 * module, which reads that account. Tests drive dm, then look at the calls recorded by app and at
 * the rows seen through db().
 */
#pragma once
// Sincrolar's tests: the app server on loopback, the test database with company 1's app account, and the
// data module pointed at both.
#include "core/Database.h"
#include "core/PasswordDigest.h"
#include "core/uMD5.h"
#include "sincrolar/DMPrincipal.h"
#include "testsupport/FakeLumerio.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace apoio_sincrolar {

inline core::Connection &db() { return testsupport::db(); }

// Returns the first column of the first row, or an invalid QVariant when there are no rows;
// conta() turns that into 0.
inline QVariant valor(const QString &sql)
{
    const core::Result r = db().exec(sql);
    return r.isEmpty() ? QVariant() : r.field(0, 0).value();
}

inline int conta(const QString &sql) { return valor(sql).toInt(); }

// An order of the lists, as the app sends it.
inline QJsonObject pedidoLista(qint64 id, const QString &telefone = QStringLiteral("(11) 98765-4321"))
{
    return QJsonObject{{"id_pedido", id},          {"dt_pedido", "2024-10-10T14:20:05.000Z"}, {"status", "A"},
                       {"nome", "Ana Souza"},      {"endereco", "Rua das Flores, 10"},      {"complemento", "ap 3"},
                       {"bairro", "Centro"},       {"local", "São Paulo"},                  {"vl_total", 61.5},
                       {"telefone", telefone},     {"tipo", "E"}};
}

// The base of the test classes: dm comes connected with the account read but not logged in, so a
// test that needs a token calls login() itself.
class Sincrolar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The salt must be that of the fake server, or the digest sent at login would not match
        // the one it expects.
        core::setSaltAplicativo(QString::fromLatin1(testsupport::FakeLumerio::kSal));
        core::setIteracoesDigestSenha(1000);
        // Dependent rows go before the ones they refer to, such as a sale's optionals before its
        // items and the items before the sale.
        db().execRaw(QStringLiteral(
            "delete from vendaitemopcional; delete from vendaitem; delete from venda; delete from clientes; "
            "delete from materiais_opcional; delete from opcional; delete from materiais; delete from categoria; "
            "delete from usuarios where usu_002 = 'LUMERIO'; delete from reserva_id;"));
        // abreEmpresa() copies the account into dm, so this update has to come before it.
        db().exec(QStringLiteral("update empresas set username_viviv = :e, password_viviv = :s where emp_001 = 1"),
                  core::Params{{QStringLiteral("e"), QString::fromLatin1(testsupport::FakeLumerio::kEmail)},
                               {QStringLiteral("s"), testsupport::FakeLumerio::digestSenha()}});
        sincrolar::ConfigIntegracao cfg;
        cfg.baseUrl = app.enderecoBase();
        cfg.tls = app.tlsCliente();
        cfg.banco = testsupport::TestDatabase::instance().params();
        dm = std::make_unique<sincrolar::TDMPrincipal>(cfg);
        // Waits asked for by the client are noted in pausas instead of being slept through, which
        // keeps the tests quick and lets them check the delays.
        dm->api.setEspera([this](int ms) { pausas.append(ms); });
        dm->abreEmpresa();
    }
    // The salt is set outside the fixture's own members and would outlast it, so it is cleared for
    // whatever test runs next.
    void TearDown() override { core::setSaltAplicativo(QString()); }

    testsupport::FakeLumerio app;
    testsupport::ScriptedDialogs dialogos;
    std::unique_ptr<sincrolar::TDMPrincipal> dm;
    QList<int> pausas;
};

} // namespace apoio_sincrolar
