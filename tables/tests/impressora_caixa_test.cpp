// Prints on the cash-desk printer with no printer set on the terminal: the message names the setting.
#include "tables/ImpressaoFechamento.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uControleMesaPagamentoAntecipadoNovo.h"
#include "tables/uControleMesaRelatorios.h"

#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/RecordingPrintTarget.h"

#include <QAbstractButton>
#include <QComboBox>

#include <functional>

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

// Sends five different prints to the cash-desk printer while its setting is blank, and expects one
// message from each that tells the user which setting to fill in. SetUp creates sale 400 with one
// item, a payment method and the graphic print mode. The test walks a table of named lambdas; a
// recording target catches the job while the scripted dialogs catch the messages. The cases run in
// order on the same sale, and nothing is restored between them.
constexpr int VENDA = 400;

class ImpressoraCaixa : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Company 10 is left with a single payment method and a single product, so the prepayment
        // case finds DINHEIRO by its text.
        db().execRaw(QStringLiteral(
            "delete from caixaitem; delete from formapgto where emp_001 = 10; delete from materiais where emp_001 = 10;"
            "insert into formapgto (for_001, emp_001, for_002, sit_001, b_fiado, b_devolucao) values (1, 10, 'DINHEIRO', 4, false, false);"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, sit_001) values (1, 10, 'PIZZA', '1', 4);"));
        insereVenda(VENDA, QStringLiteral("M"), 11, 8);
        db().execRaw(QStringLiteral("update venda set ven_009 = 100 where ven_001 = 400;"
                                    "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                    "values (10, 400, 1, 1, 1, 40, 40, 4)"));
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
        // The blank name is the condition under test; the mode set above sends the prints to the
        // graphic target and not to a POS port.
        chaves::CAMIMPCAIXA.gravar(QString());
        // Turns on the coupon that the cancelled-item case expects to see printed.
        chaves::CKIMPRIMIRCUPOMCANCELAMENTOITEMMESA.gravar(true);
    }
};

} // namespace

TEST_F(ImpressoraCaixa, SemImpressoraAMensagemNomeiaAConfiguracao)
{
    const struct {
        const char *impressao;
        // std::function lets lambdas that capture this, to queue answers in dialogos, share one
        // array with those that capture nothing.
        std::function<void()> imprime;
    } casos[] = {
        {"recibo do pagamento antecipado",
         [this] {
             tables::TfrmControleMesaPagamentoAntecipadoNovo f(nullptr, VENDA, SUPERVISOR, core::Currency::fromInt(100), false);
             f.cbFormaPagamento->setCurrentIndex(f.cbFormaPagamento->findText(QStringLiteral("DINHEIRO")));
             f.edValor->setText(QStringLiteral("10,00"));
             // Both answers are queued before the click, because the save and its questions run
             // inside it.
             dialogos.answer(core::MsgResult::Yes); // "Deseja imprimir o recibo do pagamento?"
             dialogos.answerPreviewPrinting();
             f.btSalvar->click();
             EXPECT_GT(f.id_gravado, 0); // the payment stands
         }},
        {"cupom de item cancelado",
         [] {
             tables::TfrmControleMesaItensAcoes f(nullptr, VENDA, SUPERVISOR, tables::TfrmControleMesaItensAcoes::Cancelamento,
                                                  false, false);
             f.dbeObsCancelamento->setText(QStringLiteral("DESISTIU"));
             // The reason is put in the row as well as in the field, so the row holds it without
             // any typing being simulated.
             f.cdsVendaItem[0].justificativa_cancelamento = QStringLiteral("DESISTIU");
             f.btConfirma->click();
         }},
        {"conta da mesa",
         [] {
             tables::TfrmControleMesaRelatorios rel;
             core::guarded([&] { rel.ImprimeVenda(VENDA, false); });
         }},
        {"mesa cancelada",
         [this] {
             tables::TfrmControleMesaRelatorios rel;
             dialogos.answerPreviewPrinting();
             rel.ImprimeCancelamento(VENDA, false);
         }},
        {"senha do painel", [] { core::guarded([] { tables::ImprimePainelSenha(QStringLiteral("12")); }); }},
    };
    // The order matters to the data: the prepayment and the cancelled item are already stored when
    // the later cases print the same sale.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.impressao);
        // A new target for each case, so the job count below covers that case alone.
        testsupport::RecordingPrintTarget alvo;
        alvo.semImpressoraPadrao = true; // whatever printers this machine has
        dialogos.clear();
        c.imprime();
        ASSERT_EQ(alvo.jobs.size(), 1);
        // The job reaches the target with an empty printer name; the message doesn't come from
        // skipping the print.
        EXPECT_TRUE(alvo.jobs[0].job.printerName.isEmpty());
        // Other dialogs share this list. The receipt question, for example, says "imprimir" and
        // not "impressora", so the filter leaves it out.
        QStringList avisos;
        for (const QString &m : dialogos.messages())
            if (m.contains(QStringLiteral("impressora"), Qt::CaseInsensitive))
                avisos << m;
        ASSERT_EQ(avisos.size(), 1) << dialogos.messages().join(QLatin1Char('|')).toStdString();
        const QString &m = avisos[0];
        EXPECT_TRUE(m.startsWith(QStringLiteral("A impressora do caixa não está configurada"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\"Impressoras\", na linha \"Caixa\""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("(configuração CAMIMPCAIXA)"))) << m.toStdString();
        // Guards against a message that quotes the blank printer name as if it were a real one.
        EXPECT_FALSE(m.contains(QStringLiteral("em \"\""))) << m.toStdString();
    }
}
