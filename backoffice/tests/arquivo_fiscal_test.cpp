// The monthly fiscal archive with the sales reports' document lists installed: the issued and cancelled lists of
// the month are written beside the documents and go with the archives; a month without issued documents sends nothing.
#include "backoffice/RelatorioDocumentosFiscais.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "fiscal/uEnvioCFe.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/nfe_Documentos.h"
#include "testsupport/report_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using apoio::db;

using testsupport::gravaArquivo;
using testsupport::listaZip;

// Runs against the shared test database and therefore keeps to its own rows: sale ids 96000 to
// 96999 and customer 96001, all in company 1. They are deleted before and after each test, so rows
// from an aborted run do not get into the lists. A new sale in these tests needs an id in that
// range, or the cleaning passes over it.
class ArquivoFiscal : public ::testing::Test {
protected:
    // The application folder is the temporary one, so the archives and lists of a test end up
    // there. The customer is deleted and inserted in one call because an earlier run may have left
    // the row behind.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::setConexao(&db());
        apoio::limpa();
        apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE TESTE");
        limpaVendas();
        db().execRaw(QStringLiteral("delete from clientes where cli_001 = 96001 and emp_001 = 1; "
                                    "insert into clientes (cli_001, emp_001, cli_002) values (96001, 1, 'ANA ARQUIVO')"));
        // The slot holds a plain pointer to a member of this fixture. It stays installed until
        // TearDown sets it back to null; without that a later test would reach a destroyed object.
        fiscal::relatorioDocumentosFiscais() = &relatorio;
    }
    // Sales go before the customer they refer to, the reverse of the order in which the rows were
    // made.
    void TearDown() override
    {
        limpaVendas();
        db().execRaw(QStringLiteral("delete from clientes where cli_001 = 96001 and emp_001 = 1"));
        fiscal::relatorioDocumentosFiscais() = nullptr;
        core::setAppDir(QString());
    }
    static void limpaVendas() { db().execRaw(QStringLiteral("delete from venda where ven_001 between 96000 and 96999")); }

    // A sale of company 1 with a fiscal document of the kind issued at the moment; with `cancelada` cancelled
    // with its cancellation key.
    void venda(int id, const QString &tipo, const QDateTime &emissao, const char *valor, bool cancelada = false)
    {
        // The keys are built from the id: sale 96004 gets document key 352696004 and, when
        // cancelled, situation 2 and cancellation key C352696004. A sale that stands has situation
        // 1 and a null cancellation key. The coupon number is the id less 96000, so 96004 becomes
        // coupon 4.
        db().exec(QStringLiteral("insert into venda (ven_001, emp_001, sit_001, ven_037, ven_038, ven_034, tipofiscal, ven_009, "
                                 "numero_cupom, cli_001) values (:v, 1, :s, :d, :k, :c, :t, :valor, :n, 96001)"),
                  core::Params{{QStringLiteral("v"), id},
                               {QStringLiteral("s"), cancelada ? 2 : 1},
                               {QStringLiteral("d"), emissao},
                               {QStringLiteral("k"), QStringLiteral("3526%1").arg(id)},
                               {QStringLiteral("c"), cancelada ? QVariant(QStringLiteral("C3526%1").arg(id)) : QVariant()},
                               {QStringLiteral("t"), tipo},
                               {QStringLiteral("valor"), QString::fromLatin1(valor)},
                               {QStringLiteral("n"), id - 96000}});
    }
    // The screen gets 18/12/2026 as its date and the tests expect files of 11/2026, so the month
    // it works on is the one before that date. The lambda keeps a pointer to the fixture, so the
    // screen must not outlive the test.
    std::unique_ptr<fiscal::TfrmEnvioCFe> tela(const QString &tipo)
    {
        auto t = std::make_unique<fiscal::TfrmEnvioCFe>(nullptr, QDate(2026, 12, 18));
        t->cbTipoFiscal->setCurrentText(tipo);
        t->edDestinatario->setText(QStringLiteral("contador@exemplo.com.br"));
        // Stands in for the mail sending: the attachment list is recorded and true reports the
        // mail as sent, so one entry in anexos means one mail.
        t->enviaEmail = [this](const QString &, const QString &, const QString &, const QStringList &a) {
            anexos << a;
            return true;
        };
        return t;
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
    backoffice::RelatorioDocumentosFiscaisVendas relatorio;
    QList<QStringList> anexos;
};

TEST_F(ArquivoFiscal, NfceMonthCarriesTheIssuedAndCancelledLists)
{
    // Three sales belong in the issued list, 40.00 + 12.50 + 7.50 = 60.00. 96002 lies half an hour
    // before the month ends, and 96003 has its kind in small letters to show that case does not
    // matter. The other three each fail one condition: cancelled, five minutes into December, or
    // of kind SAT.
    venda(96001, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 3), QTime(9, 0)), "40.00");
    venda(96002, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 30), QTime(23, 30)), "12.50");
    venda(96003, QStringLiteral("nfce"), QDateTime(QDate(2026, 11, 10), QTime(12, 0)), "7.50");
    venda(96004, QStringLiteral("NFCE"), QDateTime(QDate(2026, 11, 12), QTime(12, 0)), "99.90", true);
    venda(96005, QStringLiteral("NFCE"), QDateTime(QDate(2026, 12, 1), QTime(0, 5)), "55.00"); // next month
    venda(96006, QStringLiteral("SAT"), QDateTime(QDate(2026, 11, 5), QTime(10, 0)), "66.00");   // another kind
    const fiscal::ArquivosEnvioCFe a = fiscal::ArquivosDoMes(QStringLiteral("NFCE"), 11, 2026);
    // The second argument decides where a document goes: those with 100 and 150 are expected in
    // the zip, the one with 0 in the Rejeitados folder.
    gravaArquivo(a.pastaDocumentos + QStringLiteral("a1-nfe.xml"), nfe_test::nfceArquivada(1, 100).toUtf8());
    gravaArquivo(a.pastaDocumentos + QStringLiteral("a2-nfe.xml"), nfe_test::nfceArquivada(2, 150).toUtf8());
    gravaArquivo(a.pastaDocumentos + QStringLiteral("a3-nfe.xml"), nfe_test::nfceArquivada(3, 100).toUtf8());
    gravaArquivo(a.pastaDocumentos + QStringLiteral("b-sem-protocolo-nfe.xml"), nfe_test::nfceArquivada(4, 0).toUtf8());
    gravaArquivo(a.pastaCancelados + QStringLiteral("c4-can.xml"), "<procEventoNFe/>");

    tela(QStringLiteral("NFCE"))->btEnviar->click();

    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    // Stops the test here if no mail was recorded, since the next line reads the first entry.
    ASSERT_EQ(anexos.size(), 1);
    // The lists are compared as a whole, so the order counts too: both zips first, then both PDFs.
    EXPECT_EQ(anexos[0], (QStringList{a.zipDocumentos, a.zipCancelados, a.pdfEmitidos, a.pdfCancelados}));
    EXPECT_EQ(listaZip(a.zipDocumentos), (QStringList{QStringLiteral("a1-nfe.xml"), QStringLiteral("a2-nfe.xml"),
                                                      QStringLiteral("a3-nfe.xml")}));
    EXPECT_TRUE(QFile::exists(a.pastaDocumentos + QStringLiteral("Rejeitados/b-sem-protocolo-nfe.xml")));

    reptest::keep(a.pdfEmitidos);
    const QString emitidos = reptest::pdfText(a.pdfEmitidos);
    EXPECT_TRUE(emitidos.contains(QStringLiteral("RELATÓRIO DE CFe EMITIDOS (NFCE)"))) << emitidos.toStdString();
    for (const char *t : {"03/11/2026", "30/11/2026", "10/11/2026", "ANA ARQUIVO", "40,00", "12,50", "7,50", "60,00"})
        EXPECT_TRUE(emitidos.contains(QString::fromUtf8(t))) << t << "\n" << emitidos.toStdString();
    // Amounts of the cancelled sale, the December sale and the SAT sale; each is unique in the
    // data, so finding one tells which filter let it through.
    for (const char *t : {"99,90", "55,00", "66,00"})
        EXPECT_FALSE(emitidos.contains(QString::fromUtf8(t))) << t;
    const QString cancelados = reptest::pdfText(a.pdfCancelados);
    EXPECT_TRUE(cancelados.contains(QStringLiteral("RELATÓRIO DE CFe CANCELADOS (NFCE)"))) << cancelados.toStdString();
    EXPECT_TRUE(cancelados.contains(QStringLiteral("99,90")));
    EXPECT_FALSE(cancelados.contains(QStringLiteral("40,00")));
}

// Both halves use the same fixture and the same dialog recorder. The first half must end without
// messages, because the second compares the whole message list with the single expected text.
TEST_F(ArquivoFiscal, SatMonthUsesTheSatListsAndAMonthWithoutIssuedDocumentsSendsNothing)
{
    venda(96006, QStringLiteral("SAT"), QDateTime(QDate(2026, 11, 5), QTime(10, 0)), "66.00");
    const fiscal::ArquivosEnvioCFe sat = fiscal::ArquivosDoMes(QStringLiteral("SAT"), 11, 2026);
    gravaArquivo(sat.pastaDocumentos + QStringLiteral("AD35266.xml"), "<CFe><infCFe versao=\"0.08\"/></CFe>");
    tela(QStringLiteral("SAT"))->btEnviar->click();
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(anexos.size(), 1);
    // No cancelled SAT coupon in the month: no cancelled list.
    EXPECT_EQ(anexos[0], (QStringList{sat.zipDocumentos, sat.pdfEmitidos}));
    EXPECT_FALSE(QFile::exists(sat.pdfCancelados));
    EXPECT_TRUE(reptest::pdfText(sat.pdfEmitidos).contains(QStringLiteral("RELATÓRIO DE CFe EMITIDOS (SAT)")));

    // The NF-e month has no authorised invoice: nothing is archived or sent.
    anexos.clear();
    // No sale of kind NFE and no file was set up, so the paths are computed just to check that
    // neither the zip nor the list was created.
    const fiscal::ArquivosEnvioCFe nfe = fiscal::ArquivosDoMes(QStringLiteral("NFE"), 11, 2026);
    tela(QStringLiteral("NFE"))->btEnviar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período!")});
    EXPECT_TRUE(anexos.isEmpty());
    EXPECT_FALSE(QFile::exists(nfe.zipDocumentos));
    EXPECT_FALSE(QFile::exists(nfe.pdfEmitidos));
}

} // namespace
