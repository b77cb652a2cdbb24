/*
 * Checks three services of TDmPrincipal: finding a company's pending NFC-e sales, the window that
 * follows the status of the NF-e work, and the stored iFood refresh token. The first runs against
 * the test database with a fixed clock, the second sends statuses through the listener interface,
 * and the third works on an ini file in a temporary folder. Clock, shared connection and
 * application folder are settings of the whole program, so the tests set them before the calls
 * that depend on them; the clock and the folder are put back at the end.
 */
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/DmPrincipal.h"
#include "platform/SecretBox.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using testsupport::db;

TEST(DmPrincipal, PendingNFCeCountsOnlyTheCompanysSalesUpToToday)
{
    const QDateTime agoraFixo(QDate(2024, 5, 10), QTime(9, 0));
    // The lambda holds a reference to a local, so the clock has to be reset before this test
    // returns.
    setRelogio([&] { return agoraFixo; });
    Connection &c = db();
    c.exec(QStringLiteral("delete from venda where emp_001 in (71, 72)"));
    // An empty status is stored as null, which stands for a sale with no NFC-e status at all.
    auto venda = [&](int id, int empresa, const QDateTime &data, const QString &status) {
        c.exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_004, status_nfce) values (:id, :emp, :data, :st)"),
               Params{{"id", id}, {"emp", empresa}, {"data", data}, {"st", status.isEmpty() ? QVariant() : QVariant(status)}});
    };
    // Company 71: only sales that are not pending, or pending but dated after today.
    venda(1, 71, agoraFixo.addDays(1), "CO");
    // Midnight of the 11th is the first instant after today, so even a pending status must not
    // count. Its counterpart is 23:59:59 of the 10th below.
    venda(2, 71, QDateTime(QDate(2024, 5, 11), QTime(0, 0)), "ER");
    venda(3, 71, agoraFixo.addDays(-3), "AU");
    venda(4, 71, agoraFixo.addDays(-3), QString());
    // Company 72: pending sales of its own.
    venda(1, 72, agoraFixo.addDays(1), "CO");
    // Company 71 has a past sale, but with a status that is not pending; 72 has a pending one, but
    // dated tomorrow. Neither condition is enough alone.
    EXPECT_FALSE(TDmPrincipal::temNFCePendente(c, "5", "71"));
    EXPECT_FALSE(TDmPrincipal::temNFCePendente(c, "5", "72"));

    struct Case { int id; QDateTime data; const char *status; };
    // The clock stands at 09:00, yet a sale at 23:59:59 of the same day counts: the limit is the
    // end of the day, not the present time. The second case shows that a sale thirty days old
    // counts too.
    for (const Case &k : {Case{10, QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59)), "CO"},
                          Case{11, agoraFixo.addDays(-30), "ER"}}) {
        venda(k.id, 72, k.data, k.status);
        EXPECT_TRUE(TDmPrincipal::temNFCePendente(c, "0", "72")) << k.status;
        // The same sale must stay invisible to the other company.
        EXPECT_FALSE(TDmPrincipal::temNFCePendente(c, "0", "71")) << k.status;
        // Removed so that the next case is found by its own sale and not by this one.
        c.exec(QStringLiteral("delete from venda where emp_001 = 72 and ven_001 = :id"), Params{{"id", k.id}});
    }
    // The shared connection is the one used by the short form.
    setConexao(&c);
    venda(12, 71, agoraFixo, "ER");
    EXPECT_TRUE(TDmPrincipal::temNFCePendente("0", "71"));
    setRelogio({});
}

TEST(DmPrincipal, StatusWindowFollowsTheNFeComponent)
{
    struct Case { StatusNFe status; const char *texto; };
    const QList<Case> cases{
        {StatusNFe::StatusServico, "Verificando Status do serviço..."},
        {StatusNFe::Envio, "Enviando dados da NFe..."},
        {StatusNFe::Retorno, "Recebendo dados da NFe..."},
        {StatusNFe::Consulta, "Consultando NFe..."},
        {StatusNFe::Cancelamento, "Enviando cancelamento de NFe..."},
        {StatusNFe::Inutilizacao, "Enviando pedido de Inutilização..."},
        {StatusNFe::Recibo, "Consultando Recibo de Lote..."},
        {StatusNFe::Cadastro, "Consultando Cadastro..."},
        {StatusNFe::Email, "Enviando Email..."},
        {StatusNFe::CartaCorrecao, "Enviando Carta de Correção..."},
        {StatusNFe::Evento, "Enviando Evento..."},
        {StatusNFe::Processando, "Processando aguarde..."},
    };
    TDmPrincipal dm;
    // The statuses go in through the interface, the way a component that knows just the listener
    // would send them.
    StatusNFeListener &ouvinte = dm;
    ouvinte.statusNFeMudou(StatusNFe::Ocioso);
    EXPECT_EQ(dm.frmStatus(), nullptr); // created on the first non-idle status only
    // The same object takes the statuses one after another, so each text has to replace the one
    // before it.
    for (const Case &k : cases) {
        ouvinte.statusNFeMudou(k.status);
        ASSERT_NE(dm.frmStatus(), nullptr);
        EXPECT_TRUE(dm.frmStatus()->isVisible());
        EXPECT_EQ(dm.lblStatus()->text(), QString::fromUtf8(k.texto));
    }
    // Kept to prove later that going idle hides this same window instead of replacing it.
    QWidget *janela = dm.frmStatus();
    EXPECT_EQ(janela->size(), QSize(564, 72));
    EXPECT_TRUE(janela->windowFlags().testFlag(Qt::FramelessWindowHint));

    ouvinte.statusNFeMudou(StatusNFe::Outro); // any other status changes nothing
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(dm.lblStatus()->text(), QStringLiteral("Processando aguarde..."));

    ouvinte.statusNFeMudou(StatusNFe::Ocioso); // hidden, not freed
    EXPECT_EQ(dm.frmStatus(), janela);
    EXPECT_FALSE(janela->isVisible());

    janela->close(); // closing it frees it; the next status makes a new one
    // The window is freed by a deferred delete, which needs an event loop; this call runs it at
    // once. From here on janela points to a deleted widget and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dm.frmStatus(), nullptr);
    ouvinte.statusNFeMudou(StatusNFe::Consulta);
    ASSERT_NE(dm.frmStatus(), nullptr);
    EXPECT_TRUE(dm.frmStatus()->isVisible());
}

TEST(DmPrincipal, RefreshTokenIsKeptProtectedAndAClearOneIsRewritten)
{
    QTemporaryDir dir;
    // Sends the token functions to auth.ini in the temporary folder. The file does not exist yet,
    // and a missing token reads as an empty string.
    setAppDir(dir.path());
    const QString ini = dir.filePath("auth.ini");
    EXPECT_EQ(TDmPrincipal::IFoodRefreshTokenGet(), QString());

    // A token an older version kept in the clear.
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[AUTH]\r\nREFRESH_TOKEN=eyJhbGciOi.clear-token\r\n");
    }
    // This read has a side effect: it returns the clear token and also rewrites the file with the
    // protected form.
    EXPECT_EQ(TDmPrincipal::IFoodRefreshTokenGet(), QStringLiteral("eyJhbGciOi.clear-token"));
    // A file that can't be opened gives empty bytes, which would satisfy the "does not contain"
    // check; looking for "enc:v1:" as well rules that out.
    auto arquivo = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_FALSE(arquivo().contains("clear-token"));
    EXPECT_TRUE(arquivo().contains("enc:v1:"));
    // The second read goes through the protected text and must give the same token.
    EXPECT_EQ(TDmPrincipal::IFoodRefreshTokenGet(), QStringLiteral("eyJhbGciOi.clear-token"));

    TDmPrincipal::IFoodRefreshTokenSave(QStringLiteral("novo-token"));
    EXPECT_FALSE(arquivo().contains("novo-token"));
    EXPECT_EQ(TDmPrincipal::IFoodRefreshTokenGet(), QStringLiteral("novo-token"));

    // One protected on another machine reads as none.
    {
        // QSettings writes its values at the latest when destroyed, so the block ends before the
        // token is read.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("AUTH/REFRESH_TOKEN", platform::SecretBox("another machine").protect("x"));
    }
    EXPECT_EQ(TDmPrincipal::IFoodRefreshTokenGet(), QString());
    setAppDir({});
}
