/*
 * Lets the service tests run whole polling cycles without the real platform, sound or delays.
 * SetUp() empties the tables, points the service at the fake API and the test database, replaces
 * its clock, waits and token storage with members of the fixture, and authorises it. A test then
 * places orders and events on the fake with novoPedido(), runs ciclo(), and reads the tables, the
 * fake's recorded calls and the recorded notices. falhaEm() makes a table refuse writes until
 * limpaTabelas() removes the trigger, which the next SetUp() also does.
 */
#pragma once
// The fixture of the iFood tests: the loopback iFood API, a service authorised on it with a fixed clock,
// recorded notices and sounds, the scripted dialogs and empty iFood tables.
#include "delivery/PedidosIFood.h"
#include "delivery/ServicoIFood.h"
#include "platform/AvisosPrograma.h"
#include "testsupport/FakeIFood.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/PedidosIFoodTeste.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace ifood {

using testsupport::FakeIFood;
using testsupport::db;

// Records notices and sounds instead of producing them. The mutex guards both lists during the
// calls; tests read them without it, after ciclo() has waited for the rings.
class AvisosGravados : public platform::AvisosPrograma {
public:
    void tocaSom(const QString &arquivo) override
    {
        QMutexLocker l(&m);
        // Keeps the part after the last slash, so "sons/Alarm07.wav" is stored as "Alarm07.wav"
        // and the checks do not depend on the folder.
        sons.append(arquivo.section(QLatin1Char('/'), -1));
    }
    void notifica(const QString &titulo, const QString &texto) override
    {
        QMutexLocker l(&m);
        avisos.append(titulo + QStringLiteral(" | ") + texto);
    }
    QMutex m;
    QStringList sons, avisos;
};

// Local time of the test day.
inline QDateTime momento(int h, int min, int dias = 0)
{
    // dias moves the date: momento(19, 30, 1) is 19:30 on 2026-12-19.
    return QDateTime(QDate(2026, 12, 18).addDays(dias), QTime(h, min));
}
// The platform's form of a local moment (UTC).
inline QString iso(const QDateTime &d)
{
    return d.toUTC().toString(Qt::ISODateWithMs);
}

// An order of the given kind, delivered at 14:40 when it is a delivery.
inline testsupport::ifood::OpcoesPedido opcoes(const char *id, const char *ref, const char *tipo = "DELIVERY")
{
    testsupport::ifood::OpcoesPedido o;
    o.id = QString::fromLatin1(id);
    o.displayId = QString::fromLatin1(ref);
    o.tipo = QString::fromLatin1(tipo);
    o.deliveryDateTime = iso(momento(14, 40));
    return o;
}

// Makes every insert into (or delete from) the table fail, until limpaTabelas().
inline void falhaEm(const QString &tabela, const QString &quando)
{
    // The arguments are swapped on purpose for the text: %1 is the operation and %2 the table. The
    // trigger fires per row, so a delete that matches nothing still succeeds. Its name is fixed,
    // so a second call on the same table needs the trigger dropped first.
    db().execRaw(QStringLiteral(
        "create or replace function fn_falha_ifood() returns trigger as $$ begin raise exception 'falha de teste'; end $$ "
        "language plpgsql; create trigger tg_falha_ifood before %1 on %2 for each row execute function fn_falha_ifood()")
                     .arg(quando, tabela));
}

inline void limpaTabelas()
{
    // The order matters: triggers go before the function they depend on, and both before the
    // deletes, which a delete trigger would refuse. Only two tables are listed for the drop, so
    // using falhaEm() on another one needs its own drop here.
    db().execRaw(QStringLiteral(
        "drop trigger if exists tg_falha_ifood on pedidos_ifood; drop trigger if exists tg_falha_ifood on ifood_grupo; "
        "drop function if exists fn_falha_ifood(); "
        "delete from pedidos_ifood; delete from pedidos_itens_ifood; delete from pedidos_subitens_ifood; "
        "delete from pagamento_ifood; delete from ifood_cupom; delete from ifood_ped_evento; delete from ifood_ped_status; "
        "delete from ifood_grupo"));
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp(), and the test body does not run.
        ASSERT_TRUE(pasta.valida());
        limpaTabelas();
        platform::ConfiguracaoIFood cfg;
        cfg.enderecoBase = fake.enderecoBase();
        cfg.tls = fake.tlsCliente();
        servico.configura(cfg, testsupport::TestDatabase::instance().params(), &avisos);
        servico.setCredenciais(QString::fromLatin1(FakeIFood::kClientId), QString::fromLatin1(FakeIFood::kClientSecret));
        // The refresh token lives in a member of the fixture, so these tests write no token file.
        servico.cliente().refreshTokenGet = [this] { return refresh; };
        servico.cliente().refreshTokenSave = [this](const QString &t) { refresh = t; };
        // The clock reads agora on every call, so a test moves time by assigning to it.
        servico.relogio = [this] { return agora; };
        // Waits are noted in milliseconds and return at once.
        servico.espera = [this](int ms) { esperas.append(ms); };
        servico.cliente().CodigoUsuario();
        servico.cliente().AuthorizationCode(QString::fromLatin1(FakeIFood::kCodigoAutorizacao));
        servico.setMerchantId(QString::fromLatin1(FakeIFood::kMerchant));
    }
    void TearDown() override
    {
        // Lets pending rings and queued events finish while the members they may use still exist.
        servico.aguardaToques();
        QCoreApplication::processEvents();
    }

    // An order on the fake with its placement event.
    void novoPedido(const testsupport::ifood::OpcoesPedido &o, const QString &evento, const QDateTime &criado)
    {
        // Works on a copy because o is const. The same creation time goes to the order and to its
        // event.
        testsupport::ifood::OpcoesPedido c = o;
        c.createdAt = iso(criado);
        fake.setPedido(o.id, testsupport::ifood::pedido(c));
        fake.adicionaEvento(evento, QStringLiteral("PLC"), o.id, iso(criado));
    }
    // One poll, then the rings and queued events, so everything it causes is visible when this
    // returns.
    void ciclo()
    {
        servico.cicloPolling();
        servico.aguardaToques();
        QCoreApplication::processEvents();
    }

    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    FakeIFood fake;
    AvisosGravados avisos;
    // Declared after avisos and fake, so it is destroyed before the recorder and the server it was
    // configured with.
    delivery::ServicoIFood servico;
    QString refresh;
    QDateTime agora = momento(15, 0);
    QList<int> esperas;
};

} // namespace ifood
