// The account print of a table (amounts, reprint question, ESC/POS bill, report) and the pre-closing dialog.
#include "tables/uControleMesaRelatorios.h"
#include "tables/uFechamentoMesaComanda.h"

#include "mesa_apoio.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/DisposicaoRelatorio.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace mesa;
using core::Currency;
namespace chaves = settings_print::chaves;

namespace {

using testsupport::M;

// Prints the account of a sale and checks it at three levels: the amounts in the loaded datasets,
// the bytes sent to a captured ESC/POS printer, and the text and layout of the exported PDF. Most
// tests start from exemplo, which stores sale 300 with known figures. SetUp installs a fixed clock
// and a printer set that the code under test reaches through global state, and TearDown takes them
// out again. The last tests drive the pre-closing dialog, which finds the open sale when built and
// writes to it only when confirmed.
class Conta : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The water is exempt from the service charge, so a bill with both items shows whether the
        // charge is worked out on the right part.
        db().execRaw(QStringLiteral(
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, sit_001, nao_cobra_tx_servico) values "
            "(201, 10, 'PICANHA', 4, false), (202, 10, 'AGUA MINERAL', 4, true);"));
        // The closing and cancellation times printed on the reports come from this clock, which
        // makes their text predictable.
        core::setRelogio([] { return QDateTime(QDate(2026, 12, 17), QTime(22, 10)); });
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        chaves::TAXAADICIONAL.gravar(true);
        chaves::EDMENSAGEMTXSERVICO.gravar(QStringLiteral("Taxa de serviço opcional"));
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it has to be cleared before
        // the object is destroyed.
        settings_print::setImpressorasPOS(nullptr);
        core::setRelogio({});
        Fixture::TearDown();
    }
    // The example: three people, items of 90.00 of which 10.00 exempt, an advance of 30.00 and a deleted one.
    int exemplo()
    {
        insereVenda(300, QStringLiteral("M"), 11, 8);
        // Item 3 has status 2 and must not count: the bill is 80 + 10 = 90, not 130.
        db().execRaw(QStringLiteral(
            "update venda set nro_pessoas = 3, usu_001_1 = 2 where ven_001 = 300; "
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values "
            "(10, 300, 1, 201, 2, 40, 80, 4), (10, 300, 2, 202, 1, 10, 10, 4), (10, 300, 3, 201, 1, 40, 40, 2)"));
        insereAntecipado(300, QStringLiteral("30.00"));
        insereAntecipado(300, QStringLiteral("15.00"), 2);
        return 300;
    }
    // Selects ESC/POS mode and writes the 48-column layout file for CAIXA. Both are needed, since
    // the print fails without the layout.
    void escPos()
    {
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
        captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    }
    settings_print::ImpressorasPOS impressoras;
    // Declared after the printers it observes, so it is destroyed before them; dir belongs to the
    // base class and already exists at this point.
    testsupport::CapturePrinter captura{dir.path()};
};

} // namespace

TEST_F(Conta, ExemploDaContaComTaxaEAntecipado)
{
    escPos();
    tables::TfrmControleMesaRelatorios rel;
    ASSERT_TRUE(rel.ImprimeVenda(exemplo(), false));
    const tables::VendaMesaRep &v = rel.qrVendaMesaRep;
    // 10 % of the 80.00 that remain once the exempt 10.00 is taken off.
    EXPECT_EQ(v.valor_tx, M("8.00"));
    EXPECT_EQ(v.valor_total_venda, M("98.00"));
    // What is still owed, shared out: (98.00 - 30.00) / 3 = 22.666..., rounded to 22.67.
    EXPECT_EQ(v.valor_pessoa, M("22.67"));
    EXPECT_EQ(v.valor_antecipado, M("30.00")); // the deleted advance counts nowhere
    // Counts the active item rows and not the quantities, which add up to 3.
    EXPECT_EQ(v.nro_itens, 2);
    EXPECT_EQ(v.garcon, QStringLiteral("Pedro"));
    // One row for the active advance, plus a row added for what is still to be paid: 98.00 - 30.00
    // = 68.00.
    ASSERT_EQ(rel.qrVendaPagAntecipado.size(), 2);
    EXPECT_EQ(rel.qrVendaPagAntecipado[1].desc_formapag, QStringLiteral("PAGAMENTO PENDENTE"));
    EXPECT_EQ(rel.qrVendaPagAntecipado[1].valor, M("68.00"));

    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString t = QString::fromLatin1(captura.impressoes()[0]);
    // The spacing is part of the check: 27 characters of label, 12 blanks and a 9-character amount
    // fill the 48 columns exactly.
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAL EM PAGAMENTO PENDENTE") + QString(12, QLatin1Char(' ')) + QStringLiteral("    68,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("Total por pessoa: R$22,67")));
    EXPECT_TRUE(t.contains(QStringLiteral("Qtde. de pessoas: 3")));
    // A sale without a discount leaves the whole line out.
    EXPECT_FALSE(t.contains(QStringLiteral("Desconto (-)")));
    // The session's company heads the bill, and the table's waiter is named.
    EXPECT_TRUE(t.contains(QStringLiteral("RESTAURANTE\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("MESA 1")));
    // The account leaves the status alone.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 300")).toInt(), 8);
}

TEST_F(Conta, ReimpressaoPerguntaENaoNaoImprime)
{
    escPos();
    exemplo();
    // Status 21 means the account was already printed, which is what brings up the reprint
    // question.
    db().execRaw(QStringLiteral("update venda set sit_001 = 21 where ven_001 = 300"));
    tables::TfrmControleMesaRelatorios rel;
    dialogos.answer(core::MsgResult::No);
    // Declining the reprint still returns true, so the result does not tell a caller that
    // something was printed; false is for a failure.
    EXPECT_TRUE(rel.ImprimeVenda(300, false));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda já está fechada, gostaria de reimprimir?")});
    EXPECT_TRUE(captura.impressoes().isEmpty());

    dialogos.answer(core::MsgResult::Yes);
    EXPECT_TRUE(rel.ImprimeVenda(300, false));
    EXPECT_EQ(captura.impressoes().size(), 1);

    // Asked for by the waiter app: printed without the question.
    dialogos.clear();
    db().execRaw(QStringLiteral("update venda set imprimir_prefechamento_mobile = true where ven_001 = 300"));
    EXPECT_TRUE(rel.ImprimeVenda(300, false));
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(captura.impressoes().size(), 2);
}

TEST_F(Conta, ImpressoraQueFalhaNaoContaComoImpresso)
{
    // Sets the mode directly, because the escPos helper would also write the layout file whose
    // absence is being tested.
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    tables::TfrmControleMesaRelatorios rel;
    EXPECT_FALSE(rel.ImprimeVenda(exemplo(), false)); // no layout file for CAIXA
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // A sale that does not exist is reported in the same way as a failed print.
    EXPECT_FALSE(rel.ImprimeVenda(999, false));
}

TEST_F(Conta, ModoRelatorioImprimeOPreparadoNasVias)
{
    // Takes the place of the real print queue just by existing, so it has to be created before the
    // print.
    testsupport::RecordingPrintTarget alvo;
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("caixa-fila"));
    tables::TfrmControleMesaRelatorios rel;
    // The copies arrive as three separate jobs, each addressed to the queue configured for the
    // cash printer.
    rel.numero_vias = 3;
    ASSERT_TRUE(rel.ImprimeVenda(exemplo(), false));
    ASSERT_EQ(alvo.jobs.size(), 3);
    for (const auto &j : alvo.jobs)
        EXPECT_EQ(j.job.printerName, QStringLiteral("caixa-fila"));
    EXPECT_TRUE(captura.impressoes().isEmpty());

    const QString pdf = dir.filePath(QStringLiteral("conta.pdf"));
    // The datasets stay loaded after ImprimeVenda, so both reports can be prepared again from the
    // same sale without printing.
    reports::exportPdf(rel.RepFechaConta()->prepare(), pdf);
    reptest::keep(pdf);
    // Collapses runs of spaces and line breaks, so the search does not depend on where the PDF
    // puts its text.
    const QString texto = reptest::pdfText(pdf).simplified();
    for (const char *linha : {"*** CUPOM PARA SIMPLES CONFERENCIA ***", "*** NAO É DOCUMENTO FISCAL ***", "MESA 1", "Cliente:",
                              "Abertura:", "Fechamento: 17/12/2026 22:10", "Descrição dos produtos", "PICANHA", "AGUA MINERAL",
                              "PAGAMENTO PENDENTE: 68,00", "Sub Total: 90,00", "Taxa de Serviço (+): 8,00", "Total: 98,00",
                              "Qtde. de Pessoas: 3", "Total por pessoa: 22,67", "Qtde. de itens: 2", "Couvert (+): 0,00",
                              "Taxa de serviço opcional"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(linha))) << linha << "\n" << texto.toStdString();

    const QString pdf2 = dir.filePath(QStringLiteral("cancelada.pdf"));
    reports::exportPdf(rel.REpMesaCancelada()->prepare(), pdf2);
    const QString cancelada = reptest::pdfText(pdf2).simplified();
    // The cancelled sale is shown in the preview, whatever the print mode.
    dialogos.clear();
    // The receipt opens as a modal preview, and the job count below stays at the three copies
    // already printed.
    rel.ImprimeCancelamento(300, false);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(alvo.jobs.size(), 3);
    EXPECT_TRUE(cancelada.contains(QStringLiteral("*** Mesa/Comanda Cancelada ***")));
    EXPECT_TRUE(cancelada.contains(QStringLiteral("CANCELAMENTO: 17/12/2026 22:10")));
}

TEST_F(Conta, PendentePagamentoGuardaAGorjetaComoOTotalDaConta)
{
    escPos();
    tables::TfrmControleMesaRelatorios rel;
    const int venda = exemplo();
    db().execRaw(QStringLiteral("update venda set gorjeta = 5 where ven_001 = 300"));
    ASSERT_TRUE(rel.ImprimeVenda(venda, false));
    // Items 90.00, service 8.00 (the exempt water left out), tip 5.00, an advance of 30.00.
    const Currency total = M("90.00") + M("8.00") + M("5.00");
    EXPECT_EQ(rel.qrVendaMesaRep.valor_total_venda, total);
    ASSERT_EQ(rel.qrVendaPagAntecipado.size(), 2);
    EXPECT_EQ(rel.qrVendaPagAntecipado[1].desc_formapag, QStringLiteral("PAGAMENTO PENDENTE"));
    // The tip is part of what remains to be paid: 103.00 - 30.00 = 73.00.
    EXPECT_EQ(rel.qrVendaPagAntecipado[1].valor, total - M("30.00"));
}

TEST_F(Conta, ContaEmColunasSemTextoSobreOutroNemCortado)
{
    // An item whose 60-character name wraps in its column, under the headings, with an optional below it.
    const QString nome = QStringLiteral("PIZZA GRANDE DE CALABRESA COM CEBOLA AZEITONA E QUEIJO EXTRA");
    // Guards the test data: a shorter name might fit on one line and the wrapping would go
    // untested.
    ASSERT_EQ(nome.size(), 60);
    db().exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, sit_001, nao_cobra_tx_servico) values "
                             "(203, 10, :n, 4, false)"),
              core::Params{{QStringLiteral("n"), nome}});
    const int venda = exemplo();
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, 300, 4, 203, 1, 1234.56, 1234.56, 4)"));
    tables::TfrmControleMesaRelatorios rel;
    // Loads the sale without printing, so both reports can be prepared from the same data.
    rel.AbreDatasets(venda);
    for (const QString &arquivo : {QStringLiteral("conta_colunas.pdf"), QStringLiteral("cancelada_colunas.pdf")}) {
        SCOPED_TRACE(arquivo.toStdString());
        const auto rep = arquivo.startsWith(QLatin1String("conta")) ? rel.RepFechaConta() : rel.REpMesaCancelada();
        const reports::PreparedReport &p = rep->prepare();
        // The layout is checked twice, on the prepared page and then on the words of the exported
        // PDF, since the export places the text anew.
        const QStringList defeitos = testsupport::defeitosDisposicao(p);
        EXPECT_TRUE(defeitos.isEmpty()) << defeitos.join(QLatin1Char('\n')).toStdString();
        const QString pdf = dir.filePath(arquivo);
        reports::exportPdf(p, pdf);
        reptest::keep(pdf);
        const auto palavras = testsupport::palavrasPdf(pdf);
        const QStringList sobre = testsupport::sobreposicoesPdf(palavras);
        EXPECT_TRUE(sobre.isEmpty()) << sobre.join(QLatin1Char('\n')).toStdString();
        // The headings each in its column, one line; the item's figures on the first line of its name, in the
        // columns of their headings; the name whole across its lines, and the next line below its last one.
        QMap<QString, QList<QRectF>> caixas;
        QMap<QString, QStringList> textos;
        // Groups the first page's text by control name. A control that wraps contributes one entry
        // per line, in order from top to bottom.
        for (const reports::PlacedText &t : reports::placedTexts(p, 0)) {
            caixas[t.control] << t.box;
            textos[t.control] << t.text;
        }
        EXPECT_EQ(textos.value(QStringLiteral("lbColunas_1")), QStringList{QStringLiteral("Descrição dos produtos")});
        // The added item is row 4 in the database but the third on the bill, because the deleted
        // row 3 is not printed.
        const auto item = QStringLiteral("lbItem3_");
        // Joining the lines with a space must give back the exact name, so no word may be lost or
        // split at a break.
        EXPECT_EQ(textos.value(item + QLatin1Char('1')).join(QLatin1Char(' ')), nome);
        EXPECT_GT(caixas.value(item + QLatin1Char('1')).size(), 1);
        // Unit price, quantity and total, in the order of columns 2 to 4; hence the index k - 2.
        const QStringList figuras{QStringLiteral("1234,56"), QStringLiteral("1,000"), QStringLiteral("1234,56")};
        for (int k = 2; k <= 4; ++k) {
            ASSERT_EQ(caixas.value(item + QString::number(k)).size(), 1) << k;
            EXPECT_EQ(textos.value(item + QString::number(k)).value(0), figuras[k - 2]);
            EXPECT_NEAR(caixas.value(item + QString::number(k))[0].top(), caixas.value(item + QLatin1Char('1'))[0].top(), 0.5);
            const QRectF titulo = caixas.value(QStringLiteral("lbColunas_%1").arg(k)).value(0);
            const QRectF figura = caixas.value(item + QString::number(k))[0];
            EXPECT_NEAR(figura.right(), titulo.right(), 0.5) << k; // right-aligned under its heading
        }
        // Searches for the nearest text that starts below the last line of the name. The half-unit
        // margin keeps text on that same line out of the search.
        double abaixo = 1e9;
        for (auto it = caixas.begin(); it != caixas.end(); ++it)
            for (const QRectF &r : it.value())
                if (r.top() > caixas.value(item + QLatin1Char('1')).last().top() + 0.5)
                    abaixo = qMin(abaixo, r.top());
        // The next line may not start before the wrapped name ends, so the row has to grow with
        // the name.
        EXPECT_GE(abaixo, caixas.value(item + QLatin1Char('1')).last().bottom() - 0.5);
        for (const QString &w : nome.split(QLatin1Char(' ')))
            EXPECT_TRUE(std::any_of(palavras.begin(), palavras.end(), [&w](const testsupport::PalavraPdf &p) { return p.texto == w; }))
                << w.toStdString();
    }
}

// ---- the pre-closing dialog ----

namespace {
// Reads the stored count and not the dialog's field, which is how the tests tell typing from
// saving.
int pessoasGravadas(int venda)
{
    return valor(QStringLiteral("select nro_pessoas from venda where ven_001 = :v"), core::Params{{QStringLiteral("v"), venda}}).toInt();
}
} // namespace

TEST_F(Conta, PreFechamentoNaoEncontradaESemItens)
{
    // Table 2 has no open sale here, and the message already comes from the constructor. The last
    // argument is the highest number the field accepts.
    tables::TfrmFechamentoMesaComanda f(nullptr, 2, QStringLiteral("M"), 100000);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Mesa/Venda não encontrada!")});
    EXPECT_EQ(f.venda_retorno, 0);
    EXPECT_FALSE(f.edPessoas->isEnabled());
    f.btConfirma->click();
    EXPECT_EQ(f.venda_retorno, 0);
    // Confirming without a sale repeats the message and leaves venda_retorno at 0, the value that
    // means no sale was chosen.
    EXPECT_EQ(mensagens(dialogos).size(), 2);

    // A comanda whose sale is closed is not found either.
    dialogos.clear();
    insereVenda(310, QStringLiteral("C"), 7, 5);
    insereItem(310, 1, QStringLiteral("10.00"));
    tables::TfrmFechamentoMesaComanda c(nullptr, 7, QStringLiteral("C"), 100000);
    EXPECT_TRUE(c.rbComanda->isChecked());
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Mesa/Venda não encontrada!")});

    // An open sale without active items stays in the dialog.
    dialogos.clear();
    insereVenda(311, QStringLiteral("M"), 12, 8);
    // The item's status 2 makes the sale one that is found but has nothing to charge. Opening
    // therefore raises no message, and the refusal waits for the confirmation.
    insereItem(311, 1, QStringLiteral("10.00"), 2);
    tables::TfrmFechamentoMesaComanda s(nullptr, 2, QStringLiteral("M"), 100000);
    EXPECT_TRUE(dialogos.texts().isEmpty());
    s.btConfirma->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda não possui itens!")});
    EXPECT_EQ(s.venda_retorno, 0);
    EXPECT_EQ(s.result(), 0);
}

TEST_F(Conta, PreFechamentoGravaSoNoConfirma)
{
    exemplo();
    {
        tables::TfrmFechamentoMesaComanda f(nullptr, 1, QStringLiteral("M"), 100000);
        EXPECT_EQ(f.edMesaComanda->maximum(), 100000);
        EXPECT_TRUE(f.edPessoas->isEnabled());
        EXPECT_EQ(f.edPessoas->text(), QStringLiteral("3"));
        f.edPessoas->setText(QStringLiteral("5"));
        f.btCancelar->click();
        EXPECT_EQ(f.venda_retorno, 0);
    }
    // The 5 typed before cancelling was never written.
    EXPECT_EQ(pessoasGravadas(300), 3);

    tables::TfrmFechamentoMesaComanda f(nullptr, 1, QStringLiteral("M"), 100000);
    f.edPessoas->setText(QStringLiteral("0"));
    f.edCouvertM->setText(QStringLiteral("2"));
    f.edCouvertF->setText(QStringLiteral("-1"));
    f.btConfirma->click();
    EXPECT_EQ(mensagens(dialogos),
              QStringList{QStringLiteral("Número inválido para couvert feminino, por favor informe um número válido!")});
    // The refused field is put back to 0, which is why the second click goes through without
    // further typing.
    EXPECT_EQ(f.edCouvertF->text(), QStringLiteral("0"));
    // The couvert check runs before anything is stored, so the people count typed in the same
    // attempt is not saved either.
    EXPECT_EQ(pessoasGravadas(300), 3);
    f.btConfirma->click();
    EXPECT_EQ(f.venda_retorno, 300);
    EXPECT_EQ(pessoasGravadas(300), 1); // 0 people stored as 1
    EXPECT_EQ(valor(QStringLiteral("select nro_couvert_m from venda where ven_001 = 300")).toInt(), 2);
}

// A people count that does not read as a whole number up to 999 is refused at "Confirma" naming the field: the
// dialog stays open with the text typed and nothing is written.
TEST_F(Conta, PreFechamentoRecusaClientesAMesaQueNaoSaoNumero)
{
    exemplo();
    // One dialog serves all the cases, so a refusal must leave it fully usable for the next
    // attempt.
    tables::TfrmFechamentoMesaComanda f(nullptr, 1, QStringLiteral("M"), 100000);
    const struct {
        // Compared as the beginning of the message only. The last case, 1000, is the first value
        // above the limit.
        const char *texto, *mensagem;
    } casos[] = {
        {"abc", "\"abc\" não é um valor válido para \"Clientes à Mesa\""},
        {"4a", "\"4a\" não é um valor válido para \"Clientes à Mesa\""},
        {"2,5", "\"Clientes à Mesa\" não aceita casas decimais."},
        {"-2", "\"Clientes à Mesa\" não aceita valor negativo."},
        {"1000", "\"Clientes à Mesa\" aceita no máximo 999."},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.texto);
        dialogos.clear();
        f.edPessoas->setText(QString::fromUtf8(k.texto));
        // A valid couvert goes with each bad count, and the 3|0 read back below proves that it is
        // not saved on its own.
        f.edCouvertM->setText(QStringLiteral("2"));
        f.btConfirma->click();
        ASSERT_EQ(mensagens(dialogos).size(), 1);
        EXPECT_TRUE(mensagens(dialogos)[0].startsWith(QString::fromUtf8(k.mensagem))) << mensagens(dialogos)[0].toStdString();
        EXPECT_EQ(f.edPessoas->text(), QString::fromUtf8(k.texto));
        EXPECT_EQ(f.venda_retorno, 0);
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(linhas(QStringLiteral("select nro_pessoas, coalesce(nro_couvert_m, 0) from venda where ven_001 = 300")),
                  QStringLiteral("3|0"));
    }
    dialogos.clear();
    // After five refusals the same dialog accepts a valid count without having to be reopened.
    f.edPessoas->setText(QStringLiteral("4"));
    f.btConfirma->click();
    EXPECT_TRUE(dialogos.texts().isEmpty());
    EXPECT_EQ(f.venda_retorno, 300);
    EXPECT_EQ(pessoasGravadas(300), 4);
}
