// After a closing: receipt, order-number ticket, change to a waiter and drawer; failures never stop the rest.
#include "tables/FinalFechamento.h"

#include "core/uBuscaRegistro.h"
#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"

#include <QFile>

#include <stdexcept>

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

// Checks tables::finalizaFechamento, which runs the steps following a closed sale: receipt,
// ticket, change to the waiter and cash drawer. dados() builds a request with the ticket, change
// and drawer turned on, and a test adds or turns off what it needs. The drawer port is a file in
// the test folder, so what is sent to it can be read back. Dialog answers are taken in the order
// in which the steps ask for them.
class FinalFechamentoTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Both tests compare the whole table, so rows left from the fixture's data would break
        // them.
        db().execRaw(QStringLiteral("delete from trocogarcom;"));
        settings_print::setImpressorasPOS(&impressoras);
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
        chaves::CBMODELOIMPGAVETA.gravar(int(platform::ppEscPosEpson));
        chaves::CBPORTAIMPGAVETA.gravar(gaveta);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture. It has to be cleared before
        // the object is destroyed, or it would be left dangling.
        settings_print::setImpressorasPOS(nullptr);
        Fixture::TearDown();
    }
    tables::FinalFechamento dados()
    {
        tables::FinalFechamento f;
        f.id_venda = 60;
        f.id_empresa = EMP;
        f.id_caixa = CAIXA;
        f.nro_venda = 60;
        f.tipo_venda = QStringLiteral("B");
        f.utiliza_painel_senha = true;
        f.cede_troco_garcom = true;
        f.utiliza_gaveta = true;
        // Shown as "12,50" in the question and stored as 12.50.
        f.troco = core::Currency::fromString(QStringLiteral("12.5"));
        return f;
    }
    QByteArray conteudoGaveta() const
    {
        QFile f(gaveta);
        // If nothing was sent the file may not exist; that reads as empty and fails the
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    settings_print::ImpressorasPOS impressoras;
    // dir belongs to the base class and is built first, so the path is ready before SetUp stores
    // it as the port.
    QString gaveta = dir.filePath(QStringLiteral("gaveta.prn"));
};

} // namespace

TEST_F(FinalFechamentoTest, FailuresAreShownAndTheOtherStepsStillRun)
{
    auto f = dados();
    int recibos = 0;
    f.imprimeRecibo = [&] {
        ++recibos;
        throw std::runtime_error("Impressora sem papel");
    };
    dialogos.answer(core::MsgResult::Ok);  // the receipt's error
    dialogos.answer(core::MsgResult::Ok);  // the missing CAIXA layout
    dialogos.answer(core::MsgResult::Yes); // give the change
    // Plays the waiter search: Tag 1 reports a choice and valor_retorno carries the waiter's id.
    // The cast relies on this being the dialog opened at that point.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        b->Tag = 1;
        b->valor_retorno = GARCOM;
        return 1;
    });
    tables::finalizaFechamento(db(), dialogos, nullptr, f);
    EXPECT_EQ(recibos, 1);
    const QStringList m = mensagens(dialogos);
    ASSERT_EQ(m.size(), 3) << m.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("Impressora sem papel")));
    // m[1], the message about the missing layout, is counted above but its text isn't compared.
    EXPECT_EQ(m[2], QStringLiteral("Deseja ceder o troco de RS 12,50 ao garçom?"));
    EXPECT_EQ(linhas(QStringLiteral("select id_caixa, id_empresa, id_usuario, id_venda, valor from trocogarcom")), QStringLiteral("5|10|2|60|12.50"));
    // The length is given because the third byte is zero, where a plain C string would end.
    EXPECT_TRUE(conteudoGaveta().startsWith(QByteArray("\x1bp\x00", 3)));
}

TEST_F(FinalFechamentoTest, TicketOnlyForACounterSaleWithoutFiscalDocument)
{
    testsupport::CapturePrinter captura{dir.path()};
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    auto f = dados();
    f.cede_troco_garcom = false;
    f.utiliza_gaveta = false;
    tables::finalizaFechamento(db(), dialogos, nullptr, f);
    ASSERT_EQ(captura.impressoes().size(), 1);
    EXPECT_TRUE(captura.impressoes()[0].contains("COMANDA: 60"));
    // One condition fails at a time: "M" without a fiscal document, then "B" with one. Neither may
    // add to the single ticket printed above.
    for (const auto &[tipo, fiscal] : {std::pair{QStringLiteral("M"), false}, std::pair{QStringLiteral("B"), true}}) {
        f.tipo_venda = tipo;
        f.documento_fiscal = fiscal;
        tables::finalizaFechamento(db(), dialogos, nullptr, f);
    }
    EXPECT_EQ(captura.impressoes().size(), 1);
    // No change question without change; No writes nothing.
    f.cede_troco_garcom = true;
    f.troco = core::Currency();
    // No answer is queued for this call. The one message counted at the end belongs to the next
    // call, with change of 5.
    tables::finalizaFechamento(db(), dialogos, nullptr, f);
    f.troco = core::Currency::fromInt(5);
    dialogos.answer(core::MsgResult::No);
    tables::finalizaFechamento(db(), dialogos, nullptr, f);
    EXPECT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from trocogarcom")), QStringLiteral("0"));
}
