// The item actions dialog: discounts, quantities, notes, cancellations with their receipt, optionals, and the
// temporary way.
#include "tables/uControleMesaItensAcoes.h"

#include "mesa_apoio.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ImprimeQt.h"
#include "testsupport/report_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>

using namespace mesa;
using core::Currency;
using core::Quantity;
using tables::TfrmControleMesaItensAcoes;
namespace chaves = settings_print::chaves;

namespace {

// Drives the item actions dialog on sale 400 as a user would and compares the stored rows, the
// messages and the dialog's own lists. A test writes its items, opens the dialog in one mode,
// fills fields or clicks buttons, and confirms with btConfirma. Tag is 1 after an accepted
// confirmation and 0 after a refused one. Stored items must exist before the dialog is built,
// since its constructor loads them. The last constructor argument selects the temporary way, in
// which the lists are handed in and read back and the database stays as it was.
Currency c(const char *s) { return Currency::fromString(QLatin1String(s)); }
Quantity q(const char *s) { return Quantity::fromString(QLatin1String(s)); }

// Prints each report to a PDF of its own in the folder.
class PdfPrintTarget : public reports::PrintTarget {
public:
    // Registers itself as the global print target and the destructor takes it out again. It must
    // outlive the dialogs that print, and two of them can't be in use together, as the second
    // would replace the first.
    explicit PdfPrintTarget(QString pasta) : m_pasta(std::move(pasta)) { reports::setPrintTarget(this); }
    ~PdfPrintTarget() override { reports::setPrintTarget(nullptr); }
    void print(const reports::PreparedReport &r, const reports::PrintJob &job) override
    {
        // The number is the count of files so far: the first report becomes impressao0.pdf, the
        // next impressao1.pdf.
        const QString pdf = m_pasta + QStringLiteral("/impressao%1.pdf").arg(arquivos.size());
        reports::exportPdf(r, pdf);
        arquivos << pdf;
        // Kept in step with arquivos: the same index gives a report's file and the printer it was
        // meant for.
        impressoras << job.printerName;
    }
    QStringList arquivos, impressoras;

private:
    QString m_pasta;
};

class ItensAcoes : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Product 1 gets three optionals: BORDA of type 1, CATUPIRY of type 2, and VELHO, whose
        // situation 3 should keep it off the list of available ones. Product 2 has none.
        db().execRaw(QStringLiteral(
            "delete from materiais_opcional; delete from opcional; delete from materiais where emp_001 in (10, 20);"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, sit_001) values (1, 10, 'PIZZA', '1', 4), (2, 10, 'SUCO', '2', 4);"
            "insert into opcional (id_opcional, id_empresa, descricao, valor, id_situacao, tipo) values"
            " (1, 10, 'BORDA', 5, 4, 1), (2, 10, 'CATUPIRY', 3, 4, 2), (3, 10, 'VELHO', 1, 3, 1);"
            "insert into materiais_opcional (id_material, id_empresa, id_opcional) values (1, 10, 1), (1, 10, 2), (1, 10, 3);"));
        insereVenda(400, QStringLiteral("M"), 11, 8);
    }
    // Stores one item of a sale. Items with the same non-zero fracao are parts of one composition,
    // such as two halves of 0.5; with 0 the item stands alone.
    void item(int ite, const char *qtd, const char *preco, const char *desconto = "0", int fracao = 0, int mat = 1,
              int venda = 400)
    {
        const Quantity quant = q(qtd);
        const Currency p = c(preco), d = c(desconto);
        // The stored total is quantity times price, rounded to two places, less the discount: 2 at
        // 10.00 with 2.00 off gives 18.00.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, "
                                 "sit_001, item_fracionado) values (10, :v, :ite, :mat, :q, :p, :t, :d, 4, :f)"),
                  core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("ite"), ite}, {QStringLiteral("mat"), mat},
                               {QStringLiteral("q"), QVariant::fromValue(quant)}, {QStringLiteral("p"), QVariant::fromValue(p)},
                               {QStringLiteral("t"), QVariant::fromValue((quant * p).round2() - d)},
                               {QStringLiteral("d"), QVariant::fromValue(d)}, {QStringLiteral("f"), fracao}});
    }
    // Works on sale 400 only; ite is the number given to item(), and opc an id from the optionals
    // created in SetUp.
    void opcionalGravado(int ite, int opc)
    {
        db().exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (400, 10, :i, :o)"),
                  core::Params{{QStringLiteral("i"), ite}, {QStringLiteral("o"), opc}});
    }
    // Reads as item|optional pairs joined by semicolons and sorted, so "2|2;3|1" is optional 2 on
    // item 2 and optional 1 on item 3. No rows give an empty text.
    QString opcionais() { return linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional order by 1, 2")); }
};

} // namespace

// The percentage follows from the amount typed and the item's base. With 2 at 20.00 the base is
// 40, so 4 is 10 % and leaves 36.00. A zero base must not end in a division by zero.
TEST_F(ItensAcoes, DescontoEmDinheiroPelaRegra)
{
    struct {
        const char *qtd, *preco, *digitado, *desconto, *perc, *total;
    } casos[] = {
        {"2", "20.00", "40", "40.00", "100.00", "0.00"},   // the base itself: 100 %
        {"2", "20.00", "-5", "0.00", "0.00", "40.00"},     // negative: none
        {"2", "20.00", "4", "4.00", "10.00", "36.00"},
        {"1", "0.00", "0", "0.00", "0.00", "0.00"},        // no price: 0 % kept
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.digitado);
        // Item number 1 is used again in every pass, so the previous row has to go first.
        db().execRaw(QStringLiteral("delete from vendaitem"));
        item(1, k.qtd, k.preco);
        TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Desconto, false, false);
        ASSERT_EQ(f.cdsVendaItem.size(), 1);
        f.edDescontoValor->setText(QString::fromLatin1(k.digitado));
        // setText doesn't move the focus, so the handler for leaving the field is called by hand.
        f.edDescontoValorExit();
        EXPECT_EQ(f.cdsVendaItem[0].desconto, c(k.desconto));
        // Rounded before comparing, because the percentage may carry more than two decimals.
        EXPECT_EQ(f.cdsVendaItem[0].desconto_perc.round2(), c(k.perc));
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        EXPECT_EQ(linhas(QStringLiteral("select desconto, ite_005 from vendaitem")),
                  QStringLiteral("%1|%2").arg(QLatin1String(k.desconto), QLatin1String(k.total)));
    }
}

// A discount above its field's maximum (100 %, the item's quantity times its price) is refused naming the field,
// never cut down to it (a "50" typed for "5,0" would give the item away), and nothing is stored.
TEST_F(ItensAcoes, DescontoAcimaDoMaximoERecusadoENadaSeGrava)
{
    // One of percentual and valor is null in each case; the other one tells which field is filled
    // in.
    struct {
        const char *qtd, *preco, *percentual, *valor, *mensagem;
    } casos[] = {
        {"2", "20.00", nullptr, "50", "\"Desconto (R$)\" aceita no máximo 40."},
        {"2", "20.00", nullptr, "40,01", "\"Desconto (R$)\" aceita no máximo 40."},
        {"2", "20.00", "150", nullptr, "\"Desconto (%)\" aceita no máximo 100."},
        {"1", "0.00", nullptr, "5", "\"Desconto (R$)\" aceita no máximo 0."}, // no price, no discount
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.percentual ? k.percentual : k.valor);
        db().execRaw(QStringLiteral("delete from vendaitem"));
        item(1, k.qtd, k.preco);
        // Taken before the dialog opens, to show at the end that neither the discount nor the
        // total moved.
        const QString antes = linhas(QStringLiteral("select desconto, ite_005 from vendaitem"));
        TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Desconto, false, false);
        ASSERT_EQ(f.cdsVendaItem.size(), 1);
        core::CampoNumero *campo = k.percentual ? f.edDescontoPercent : f.edDescontoValor;
        campo->setText(QString::fromLatin1(k.percentual ? k.percentual : k.valor));
        dialogos.clear();
        // Leaving the field already refuses the value, and the row keeps a discount of zero.
        // Confirming must then refuse it again with the same message, as the bad text is still in
        // the field.
        emit campo->editingFinished();
        EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(f.cdsVendaItem[0].desconto, Currency());
        dialogos.clear();
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 0);
        EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(linhas(QStringLiteral("select desconto, ite_005 from vendaitem")), antes);
    }
}

TEST_F(ItensAcoes, DescontoReescreveTodosOsItensPeloPercentual)
{
    item(1, "2", "10.00", "2.00");
    item(2, "1", "7.00");
    // posiciona counts from 0, so position 1 is item 2. The 50 % applies to that item: 3.50 of
    // 7.00. Item 1 is recomputed from its own 10 % and stays at 2.00 off 20.00.
    TfrmControleMesaItensAcoes f(nullptr, 400, 0, TfrmControleMesaItensAcoes::Desconto, false, false);
    f.posiciona(1);
    f.edDescontoPercent->setText(QStringLiteral("50"));
    // No exit handler is called here, so confirming has to pick up the percentage still waiting in
    // the field.
    f.btConfirma->click();
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, desconto, ite_005 from vendaitem order by 1")),
              QStringLiteral("1|2.00|18.00;2|3.50|3.50"));
}

TEST_F(ItensAcoes, QuantidadeMantemOPercentual)
{
    // 2.00 off 20.00 is 10 %. With the quantity at 3 the base becomes 30.00, so the discount grows
    // to 3.00 and the total to 27.00.
    item(1, "2", "10.00", "2.00");
    TfrmControleMesaItensAcoes f(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Quantidade, false, false);
    f.edQuantidade->setText(QStringLiteral("3"));
    f.edQuantidadeExit();
    EXPECT_EQ(f.cdsVendaItem[0].desconto, c("3.00"));
    EXPECT_EQ(f.cdsVendaItem[0].valor_total_calc, c("27.00"));
    f.btConfirma->click();
    // The quantity used for printing has to follow the new quantity.
    EXPECT_EQ(linhas(QStringLiteral("select ite_002, quantidade_impressao, desconto, ite_005 from vendaitem")),
              QStringLiteral("3.000|3.000|3.00|27.00"));
}

TEST_F(ItensAcoes, QuantidadeRecusada)
{
    // The second case types a quantity that would be valid for a plain item; belonging to a
    // composition is what refuses it.
    struct {
        int fracao;
        const char *digitado, *mensagem;
    } casos[] = {
        {0, "0", "Quantidade inválida!"},
        {1, "3", "Este item faz parte de uma composição (item fracionado), não é possível alterar sua quantidade!"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.digitado);
        db().execRaw(QStringLiteral("delete from vendaitem"));
        dialogos.clear();
        item(1, "2", "10.00", "0", k.fracao);
        TfrmControleMesaItensAcoes f(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Quantidade, false, false);
        f.edQuantidade->setText(QString::fromLatin1(k.digitado));
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 0);
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.mensagem)});
        // After a refusal both the row and the field return to the old quantity, so confirming
        // again can't store the rejected one.
        EXPECT_EQ(f.cdsVendaItem[0].qtdevenda, q("2"));
        EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("2,00"));
        EXPECT_EQ(linhas(QStringLiteral("select ite_002 from vendaitem")), QStringLiteral("2.000"));
    }
}

TEST_F(ItensAcoes, ObservacaoGravaCadaItem)
{
    item(1, "1", "10.00");
    item(2, "1", "10.00");
    // Both items start with the same note, so the result shows that the unselected item keeps its
    // own.
    db().execRaw(QStringLiteral("update vendaitem set ite_006 = 'velha'"));
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Observacao, false, false);
    f.posiciona(1);
    f.dbeObs->setText(QString());
    // Typed key by key, as a user would, after the old note was cleared so that it doesn't stay in
    // front of the new one.
    QTest::keyClicks(f.dbeObs, QStringLiteral("SEM GELO"));
    f.btConfirma->click();
    EXPECT_EQ(linhas(QStringLiteral("select ite_006 from vendaitem order by ite_001")), QStringLiteral("velha;SEM GELO"));
}

TEST_F(ItensAcoes, CancelarUmaMetadeCancelaAsDuasSemHora)
{
    item(1, "1", "10.00");
    item(2, "0.5", "30.00", "0", 1);
    item(3, "0.5", "30.00", "0", 1);
    dialogos.answer(core::MsgResult::Yes);
    TfrmControleMesaItensAcoes f(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Cancelamento, false, false);
    // Position 2 is item 3, the second half. Cancelling it has to take item 2 along, as both carry
    // composition 1, and leave the whole item 1 alone.
    f.posiciona(2);
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 1);
    EXPECT_TRUE(f.flag_exclusao_fracionado);
    // This is the composition's number, not the item's: item 3 was selected and 1 is reported.
    EXPECT_EQ(f.item_exclusao, 1);
    EXPECT_EQ(mensagens(dialogos).value(0).left(40), QStringLiteral("Este item faz parte de uma composição (i"));
    // Both halves get situation 2 and the user's id, but their cancellation time stays null. A
    // plain item cancelled alone does get a time, as the test of the required reason shows.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, id_usuario_cancelamento, data_hora_cancelamento is null from vendaitem order by 1")),
              QStringLiteral("1|4||t;2|2|3|t;3|2|3|t"));
}

TEST_F(ItensAcoes, PerguntaDaComposicaoRecusadaNadaGrava)
{
    item(1, "0.5", "30.00", "0", 1);
    item(2, "0.5", "30.00", "0", 1);
    // No to the composition question must stop the whole cancellation, not just spare the other
    // half.
    dialogos.answer(core::MsgResult::No);
    TfrmControleMesaItensAcoes f(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Cancelamento, false, false);
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from vendaitem order by ite_001")), QStringLiteral("4;4"));
}

TEST_F(ItensAcoes, MotivoExigidoSalvoNoModoTouch)
{
    chaves::CKEXIGEJUSTIFICATIVACANCITEMMESA.gravar(true);
    // Two items, because two dialogs each cancel one: the first takes item 1 and the second has to
    // find item 2.
    item(1, "1", "10.00");
    item(2, "1", "10.00");
    {
        TfrmControleMesaItensAcoes f(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Cancelamento, false, false);
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 0);
        // The refusal leaves the dialog usable: the reason is typed into the same one and the
        // second confirmation goes through.
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Informe o motivo do cancelamento para continuar!")});
        f.dbeObsCancelamento->setText(QString());
        QTest::keyClicks(f.dbeObsCancelamento, QStringLiteral("ERRO"));
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
    }
    dialogos.clear();
    // The fifth argument is the touch mode. The tabs are hidden there, so the reason can't be
    // typed and isn't demanded, even with the setting on.
    TfrmControleMesaItensAcoes t(nullptr, 400, SUPERVISOR, TfrmControleMesaItensAcoes::Cancelamento, true, false);
    EXPECT_TRUE(t.pcAcoes->isHidden());
    t.btConfirma->click();
    EXPECT_EQ(t.Tag, 1);
    EXPECT_EQ(dialogos.count(), 0);
    // Item 1 keeps the reason ERRO while item 2 has none; both have a cancellation time.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, justificativa_cancelamento, data_hora_cancelamento is not null from vendaitem order by ite_001")),
              QStringLiteral("2|ERRO|t;2||t"));
}

TEST_F(ItensAcoes, CupomDeCancelamentoPorTipo)
{
    // Table and order-card sales have a setting each. With the table's on and the card's off, sale
    // 400 prints and 401 doesn't; types B and P print nothing either way in this setup.
    chaves::CKIMPRIMIRCUPOMCANCELAMENTOITEMMESA.gravar(true);
    chaves::CKIMPRIMIRCUPOMCANCELAMENTOITEMCOMANDA.gravar(false);
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("CAIXA1"));
    insereVenda(401, QStringLiteral("C"), 7, 8);
    insereVenda(402, QStringLiteral("B"), 0, 8);
    insereVenda(403, QStringLiteral("P"), 0, 8);
    struct {
        int venda;
        bool imprime;
    } casos[] = {{400, true}, {401, false}, {402, false}, {403, false}};
    // Declared outside the loop so that it collects the files of all four sales; the final count
    // of one relies on that.
    PdfPrintTarget alvo(dir.path());
    for (const auto &k : casos) {
        SCOPED_TRACE(k.venda);
        // Compared with the count after confirming, so a coupon too many or too few is traced to
        // the sale that caused it.
        const int antes = int(alvo.arquivos.size());
        item(1, "2", "10.00", "0", 0, 1, k.venda);
        TfrmControleMesaItensAcoes f(nullptr, k.venda, SUPERVISOR, TfrmControleMesaItensAcoes::Cancelamento, false, false);
        f.dbeObsCancelamento->setText(QStringLiteral("DESISTIU"));
        f.cdsVendaItem[0].justificativa_cancelamento = QStringLiteral("DESISTIU");
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        EXPECT_EQ(alvo.arquivos.size(), antes + (k.imprime ? 1 : 0));
    }
    ASSERT_EQ(alvo.arquivos.size(), 1);
    EXPECT_EQ(alvo.impressoras, QStringList{QStringLiteral("CAIXA1")});
    reptest::keep(alvo.arquivos[0]);
    // simplified() turns line breaks and runs of spaces into single spaces, so the searches don't
    // depend on how the PDF lays out its text.
    const QString texto = reptest::pdfText(alvo.arquivos[0]).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE ITEM"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("MESA 1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("USUÁRIO: Sara")));
    EXPECT_TRUE(texto.contains(QStringLiteral("2,000 PIZZA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("DESISTIU")));
}

TEST_F(ItensAcoes, OpcionalRepetidoFicaUmESoNaMetadeEscolhida)
{
    item(1, "0.5", "30.00", "0", 1);
    item(2, "0.5", "30.00", "0", 1);
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, false);
    // Without categories: the product's active optionals.
    EXPECT_TRUE(f.btMassas->isHidden());
    // Two of the three optionals linked to the product: VELHO is left out by its situation.
    ASSERT_EQ(f.qrOpcional.size(), 2);
    EXPECT_EQ(f.qrOpcional[0].descricao, QStringLiteral("BORDA"));
    f.grdDisponiveis->setCurrentCell(0, 0);
    f.btAdicionar->click();
    // Adding BORDA a second time must leave one entry, with the total at 5,00 and not 10,00.
    f.grdDisponiveis->setCurrentCell(0, 0);
    f.btAdicionar->click();
    EXPECT_EQ(f.cdsVendaItemOpcional.size(), 1);
    EXPECT_EQ(f.lbTotalOpcionais->text(), QStringLiteral("Total: R$ 5,00"));
    EXPECT_EQ(f.lbItensOpcionais->text(), QStringLiteral("Itens: 1 "));
    f.btConfirma->click();
    // Adding affects the selected half alone: item 2 gets nothing, although it belongs to the same
    // composition. Removing works differently, as the next test shows.
    EXPECT_EQ(opcionais(), QStringLiteral("1|1"));
}

TEST_F(ItensAcoes, RemoverDeUmaMetadeRemoveDasDuas)
{
    item(1, "0.5", "30.00", "0", 1);
    item(2, "0.5", "30.00", "0", 1);
    // A whole item with the same optional, to show that a removal stops at the limits of the
    // composition.
    item(3, "1", "30.00");
    opcionalGravado(1, 1);
    opcionalGravado(2, 1);
    opcionalGravado(2, 2);
    opcionalGravado(3, 1);
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, false);
    f.posiciona(1);
    // Item 2 is selected and its two optionals are listed; those of the other items don't appear.
    ASSERT_EQ(f.grdSelecionados->rowCount(), 2);
    f.grdSelecionados->setCurrentCell(0, 0); // BORDA
    f.btRemover->click();
    f.btConfirma->click();
    // BORDA is gone from items 1 and 2. CATUPIRY stays on item 2, and item 3 keeps its BORDA.
    EXPECT_EQ(opcionais(), QStringLiteral("2|2;3|1"));
}

TEST_F(ItensAcoes, CategoriasFiltramAsDisponiveis)
{
    // Must be set before the dialog is built, since its constructor already decides on the buttons
    // and the first list.
    chaves::CKTRABALHARTIPOOPCIONAIS.gravar(true);
    item(1, "1", "30.00");
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, false);
    EXPECT_FALSE(f.btMassas->isHidden());
    // The dialog opens on type 1, which holds BORDA here. Recheios then switches to type 2 and
    // replaces the list.
    ASSERT_EQ(f.qrOpcional.size(), 1);
    EXPECT_EQ(f.qrOpcional[0].descricao, QStringLiteral("BORDA"));
    f.btRecheios->click();
    EXPECT_EQ(f.sBotaoAcao, QStringLiteral("Recheios"));
    ASSERT_EQ(f.qrOpcional.size(), 1);
    EXPECT_EQ(f.qrOpcional[0].descricao, QStringLiteral("CATUPIRY"));
    // The test's optionals are of types 1 and 2, so this category has nothing to show.
    f.btGeral->click();
    EXPECT_TRUE(f.qrOpcional.isEmpty());
}

TEST_F(ItensAcoes, ListaVaziaApagaOsOpcionaisDaVenda)
{
    item(1, "1", "30.00");
    opcionalGravado(1, 1);
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, false);
    f.grdSelecionados->setCurrentCell(0, 0);
    f.btRemover->click();
    EXPECT_TRUE(f.cdsVendaItemOpcional.isEmpty());
    // An empty list still has to be written. Were it taken as nothing to save, the removed
    // optional would stay in the table.
    f.btConfirma->click();
    EXPECT_EQ(opcionais(), QString());
}

TEST_F(ItensAcoes, FalhaNaGravacaoDosOpcionaisNadaPerde)
{
    item(1, "1", "30.00");
    opcionalGravado(1, 1);
    // The trigger accepts BORDA and raises an error on CATUPIRY, so the save breaks on the newly
    // added optional and not on the one already stored.
    db().execRaw(QStringLiteral(
        "create or replace function teste_falha_opcional() returns trigger language plpgsql as "
        "$$ begin if new.id_opcional = 2 then raise exception 'falha injetada'; end if; return new; end $$;"
        "create trigger teste_falha_opcional before insert on vendaitemopcional for each row execute function teste_falha_opcional();"));
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, false);
    f.grdDisponiveis->setCurrentCell(1, 0); // CATUPIRY
    f.btAdicionar->click();
    f.btConfirma->click();
    // The trigger lives in the database and not in the dialog, so it is dropped right after the
    // failed save, before it can affect other inserts.
    db().execRaw(QStringLiteral("drop trigger teste_falha_opcional on vendaitemopcional; drop function teste_falha_opcional();"));
    EXPECT_EQ(f.Tag, 0);
    EXPECT_FALSE(mensagens(dialogos).isEmpty());
    // The optional stored earlier must survive the failed save; an empty result would mean it had
    // been deleted and not brought back.
    EXPECT_EQ(opcionais(), QStringLiteral("1|1"));
}

TEST_F(ItensAcoes, TemporarioNadaGravaEDevolveAsListas)
{
    // A stored item that the temporary dialogs must leave alone; the last two checks look at it
    // and at the empty table of optionals.
    item(1, "1", "10.00");
    tables::ItemAcao a;
    a.id_empresa = EMP;
    a.id_venda = 400;
    a.nro_item = 5;
    a.id_material = 1;
    a.qtdevenda = a.qtdevenda_old = q("2");
    a.vlrvenda = c("20.00");
    a.tipo_venda = QStringLiteral("M");
    tables::ItemAcao b = a;
    b.nro_item = 6;
    // b and its copy b2 share composition 3 and differ in their item number, like two halves not
    // yet stored.
    b.item_fracionado = 3;
    tables::ItemAcao b2 = b;
    b2.nro_item = 7;
    {
        TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Desconto, false, true);
        // The items handed in take the place of the one loaded from the sale, so index 0 is a and
        // index 1 is b.
        f.VinculaCDSVendaItem({a, b});
        f.edDescontoValor->setText(QStringLiteral("40")); // the whole item
        f.edDescontoValorExit();
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        EXPECT_EQ(f.cdsVendaItem[0].desconto, c("40.00"));
        EXPECT_EQ(f.cdsVendaItem[0].valor_total_calc, Currency());
        // The discount goes to the selected item; the other one in the list stays at zero.
        EXPECT_EQ(f.cdsVendaItem[1].desconto, Currency());
    }
    {
        TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Opcionais, false, true);
        f.VinculaCDSVendaItem({a});
        // CATUPIRY is handed in as already chosen, so it holds index 0 and the BORDA added next
        // comes at index 1.
        f.PreencheOpcionais({tables::OpcionalItem{400, EMP, 5, 2, c("3.00"), QStringLiteral("CATUPIRY"), 2}});
        f.grdDisponiveis->setCurrentCell(0, 0);
        f.btAdicionar->click();
        f.btConfirma->click();
        ASSERT_EQ(f.cdsVendaItemOpcional.size(), 2);
        EXPECT_EQ(f.cdsVendaItemOpcional[1].id_opcional, 1);
    }
    {
        dialogos.answer(core::MsgResult::Yes);
        TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Cancelamento, false, true);
        f.VinculaCDSVendaItem({a, b, b2});
        f.posiciona(2);
        f.btConfirma->click();
        EXPECT_EQ(f.Tag, 1);
        EXPECT_TRUE(f.flag_exclusao_fracionado);
        // The caller learns which composition to remove from these two values; the dialog leaves
        // its own list at three items.
        EXPECT_EQ(f.item_exclusao, 3);
        EXPECT_EQ(f.cdsVendaItem.size(), 3);
    }
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, desconto from vendaitem")), QStringLiteral("1|4|0.00"));
    EXPECT_EQ(opcionais(), QString());
}

TEST_F(ItensAcoes, DescontoEQuantidadeQueNaoSeLeemSaoRecusadosENadaSeGrava)
{
    item(1, "2", "20.00");
    const QString antes = linhas(QStringLiteral("select desconto, ite_002, ite_005 from vendaitem"));
    // A word, a text with two commas and a number with three decimals. The last one looks
    // harmless, but rounding it would store something other than what was typed.
    for (const char *texto : {"abc", "1,2,3", "0,005"}) {
        SCOPED_TRACE(texto);
        {
            TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Desconto, false, false);
            f.edDescontoValor->setText(QString::fromLatin1(texto));
            // Cleared after the text is set, so the single message counted below comes from
            // confirming.
            dialogos.clear();
            f.btConfirma->click();
            EXPECT_EQ(f.Tag, 0);
            ASSERT_EQ(dialogos.messages().size(), 1);
            EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Desconto (R$)\""))) << dialogos.messages()[0].toStdString();
        }
        {
            TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Quantidade, false, false);
            f.edQuantidade->setText(QString::fromLatin1(texto));
            dialogos.clear();
            f.btConfirma->click();
            EXPECT_EQ(f.Tag, 0);
            ASSERT_EQ(dialogos.messages().size(), 1);
            EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Quantidade\""))) << dialogos.messages()[0].toStdString();
        }
        // Checked after both dialogs have run, so it covers the refused discount and the refused
        // quantity together.
        EXPECT_EQ(linhas(QStringLiteral("select desconto, ite_002, ite_005 from vendaitem")), antes);
    }
}

// A quantity above the field's maximum is refused naming the field, never cut down to 999 and stored.
TEST_F(ItensAcoes, QuantidadeAcimaDoMaximoERecusadaENadaSeGrava)
{
    item(1, "2", "20.00");
    TfrmControleMesaItensAcoes f(nullptr, 400, OPERADOR, TfrmControleMesaItensAcoes::Quantidade, false, false);
    f.edQuantidade->setText(QStringLiteral("1000"));
    dialogos.clear();
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("\"Quantidade\" aceita no máximo 999.")});
    // The text stays as typed so that the user can correct it. A quantity of 0 is treated
    // differently: there the field goes back to the old value.
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1000"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_002, ite_005 from vendaitem")), QStringLiteral("2.000|40.00"));
    // The maximum itself is accepted, in the same dialog that has just refused: 999 at 20.00 gives
    // 19980.00.
    f.edQuantidade->setText(QStringLiteral("999"));
    dialogos.clear();
    f.btConfirma->click();
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas(QStringLiteral("select ite_002, ite_005 from vendaitem")), QStringLiteral("999.000|19980.00"));
}
