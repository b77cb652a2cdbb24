// The keyboard counter and checkout sale screens, offscreen on the real database: key scripts through the code
// box, the sale's hold, resume, cancel, close and closing (with the scripted fiscal issuer), the scale on the
// fake serial scale, and the checkout's labels, imports and fiscal screens.
#include "counter/tests/balcao_apoio.h"

#include "core/AppContext.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoes.h"
#include "core/uMemo.h"
#include "counter/Telas.h"
#include "counter/uConsultaorcamento.h"
#include "counter/uControlePDVCancItem.h"
#include "counter/uPDV.h"
#include "counter/uPDVCliente.h"
#include "counter/uPDVFechamento.h"
#include "counter/uPesquisavendabalcao.h"
#include "counter/uVendaBalcao.h"
#include "counter/uVendaItemFracionado.h"
#include "counter/uVendaSelecaoTamanho.h"
#include "counter/uVendaSelecaoVendedor.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uImportarcomanda.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/ImprimeQt.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/RespostasDialogos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace core;
using namespace counter;
using namespace balcao;
namespace chaves = settings_print::chaves;

namespace {

using testsupport::M;

// The id of the payment method inserted in SetUp; pagaEConfirma looks it up in the combo box by
// this value.
constexpr int DINHEIRO = 1;

// Runs the real screens with the fiscal issuer and the receipt printer replaced by test doubles.
// SetUp hands pointers to these members to global registries and TearDown takes them back, so both
// must be kept in step when a member is added.
class tela_balcao : public Fixture {
protected:
    void SetUp() override
    {
        // Base data first, then the products, then the changes below, which rely on the companies
        // and users being there.
        Fixture::SetUp();
        criaProdutos();
        // Clears the sales and what closings write, such as stock movements and receivables, so
        // that tests may count whole tables. One cash payment method is left in company 10. The
        // stock sector is inserted only when absent, because it is not deleted here. Users 1 and
        // 5, Ana and the supervisor, get the rights to open and cancel on both screens.
        db().execRaw(QStringLiteral(R"(
delete from vendaitem; delete from venda; delete from movimentoestoque; delete from sat_monitor; delete from creceber; delete from movimentocontacliente;
delete from setor_estoque_material where id_empresa in (10, 20);
delete from formapgto where emp_001 in (10, 20);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, id_conta, sit_001) values (1, 10, 'DINHEIRO', 1, false, null, 4);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
update usuarios set b_acesso_venda_balcao = true, b_acesso_venda_pdv = true, b_cancelamento_balcao = true,
  b_cancelamento_pdv = true where usu_001 in (1, 5);
)"));
        // The refusal messages compared in the tests end with this name.
        RecProj().sUsuario = QStringLiteral("Ana");
        chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.gravar(true);
        chaves::CKVENDERSEMESTOQUE.gravar(true); // the products have no stock
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
        // The printing code keeps this pointer to a member of the fixture; TearDown resets it
        // before the member is destroyed.
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        captura.gravaLayout(QStringLiteral("CAIXA"), 48);
        // Closings reach the fiscal issuer through this global entry, so the scripted one receives
        // the calls and can count them.
        servicosMenu().emissorFiscal = &emissor;
    }
    void TearDown() override
    {
        // Drops the global pointers to the issuer and the printers while those objects still
        // exist; otherwise the next test would start with dangling ones.
        servicosMenu() = {};
        settings_print::setImpressorasPOS(nullptr);
        // A screen registered by one test must not be found by the next.
        limpaRegistroTelas();
    }

    // Types the text into the code box and presses Enter there.
    static void digita(TfrmVendaBase &f, const QString &texto)
    {
        // setText puts the whole code in at once and does not emit textEdited, so this path does
        // not imitate typing. Tests about typing send single keys instead.
        f.edCodProduto->setText(texto);
        QTest::keyClick(f.edCodProduto, Qt::Key_Return);
    }
    static void enter(QLineEdit *e) { QTest::keyClick(e, Qt::Key_Return); }
    // A code entered through every box of the counter (quantity, then the note).
    static void entra(TfrmVendaBalcao &f, const QString &texto, const QString &quantidade = {})
    {
        // Presses Enter in a box only when the screen is at that step. The same call therefore
        // works when a step is skipped, and after a refused quantity it stops there without
        // touching the note.
        digita(f, texto);
        if (!quantidade.isEmpty())
            f.edQuantidade->setText(quantidade);
        if (f.etapa() == TfrmVendaBase::Etapa::Quantidade)
            enter(f.edQuantidade);
        if (f.etapa() == TfrmVendaBase::Etapa::Observacao)
            enter(f.edObservacaoItem);
    }
    static QString itens(int venda)
    {
        return linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_003, ite_005, sit_001 from vendaitem where ven_001 = %1 "
                                     "and emp_001 = %2 order by ite_001").arg(venda).arg(RecProj().iEmp));
    }
    // Pays the whole sale in cash and confirms with the route.
    void pagaEConfirma(const QString &r = rota::IMP)
    {
        // Only queues the answer, so call it before the action that opens the closing dialog. The
        // route is captured by value because the answer runs after this function has returned.
        dialogos.answerDialog([this, r](QDialog *d) {
            auto *f = static_cast<TfrmPDVFechamento *>(d);
            QComboBox *cb = f->cbFormaPgto[0];
            // The boxes are enabled by hand because the test does not go through the dialog's own
            // sequence of focus and keys.
            cb->setEnabled(true);
            cb->setCurrentIndex(cb->findData(DINHEIRO));
            f->edValorPagamento[0]->setEnabled(true);
            // Paying exactly the total, in the format the box reads, leaves neither a remainder
            // nor change. The exit handler is then called directly, since setting the text moves
            // no focus.
            f->edValorPagamento[0]->setText(f->cdsVenda.valor_total_venda.toBr(2));
            f->edValorPagamentoExit(1);
            // Routes chosen for an earlier sale are forgotten first, so the one asked for here is
            // the one used.
            emissor.esqueceEscolhas();
            emissor.escolhe(r);
            guarded([&] { f->btConfirmaClick(); });
            return f->Tag;
        });
    }
    // Picks the row of the sale in the held-sale picker and takes it.
    void retoma(int venda)
    {
        // Queues the answer, like pagaEConfirma, and must also come before the action. The sale is
        // found by its id and not by its row, so the order of the picker does not matter.
        dialogos.answerDialog([venda](QDialog *d) {
            auto *p = static_cast<TfrmPesquisavendabalcao *>(d);
            for (int r = 0; r < p->qrVendas->rowCount(); ++r)
                if (p->qrVendas->result().field(r, QStringLiteral("ven_001")).asInt() == venda)
                    p->posiciona(r);
            p->btConfirmarClick();
            return p->Tag;
        });
    }

    // Must be declared before captura, whose initializer takes the path of this directory.
    QTemporaryDir dir;
    // Declared before captura, which watches one of these printers; members are destroyed in
    // reverse order, so the watcher goes first.
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
    // Stands in for the fiscal issuer: it follows the route a test chose and keeps the calls it
    // received in chamadas.
    testsupport::EmissorFiscalRoteirizado emissor;
};

} // namespace

// The constructor itself refuses to open, by throwing Abort after its message. The user's right is
// withdrawn first and then restored, so that the second attempt fails on the cash register alone.
TEST_F(tela_balcao, OpeningNeedsTheRightAndAnOpenCashRegister)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_balcao = false where usu_001 = 1"));
    EXPECT_THROW(TfrmVendaBalcao f(nullptr), Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_balcao = true where usu_001 = 1"));
    // Id 0 stands for a session without an open cash register.
    RecProj().iIDCaixa = 0;
    dialogos.clear();
    EXPECT_THROW(TfrmVendaBalcao f(nullptr), Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!")});
    // Neither refused opening may leave a sale behind.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda")).toInt(), 0);
}

TEST_F(tela_balcao, QuantityTimesCodeByReferenceOrIdThroughTheBoxes)
{
    TfrmVendaBalcao f(nullptr);
    // Building the screen opens no sale; the first product does.
    EXPECT_FALSE(f.vendaAberta());
    entra(f, QStringLiteral("3*789"));
    ASSERT_TRUE(f.vendaAberta());
    const int v = f.qrVenda->ven_001;
    entra(f, QStringLiteral("2,5*790"));
    // 789 is the reference of product 500, while 790 is a product id. The lines come to 3 x 4.00 =
    // 12.00 and 2.5 x 7.00 = 17.50, which makes the 29,50 on the label.
    EXPECT_EQ(itens(v), QStringLiteral("1|500|3.000|4.0000|12.00|4;2|790|2.500|7.0000|17.50|4"));
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("29,50"));
    EXPECT_EQ(f.qrVenda->nro_venda, 1);
    EXPECT_EQ(f.grdItens->topLevelItemCount(), 2);
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Codigo);
    // 0,0005 and 1000000 are refused and write nothing.
    for (const char *q : {"0,0005", "1000000"}) {
        // The messages are cleared on each pass, so the comparison proves that this quantity alone
        // produced exactly one.
        dialogos.clear();
        entra(f, QStringLiteral("789"), QString::fromLatin1(q));
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Quantidade inválida!")}) << q;
        // The screen stays at the quantity for a correction, which is also why entra does not go
        // on to the note.
        EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Quantidade);
        f.edCodProduto->clear();
    }
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 2);
}

TEST_F(tela_balcao, QuickSaleInsertsAtOnceAndANameOpensTheSearch)
{
    // With the quick sale on, a single Enter in the code box inserts the item, so digita is enough
    // and no other box is visited.
    chaves::CKVENDARAPIDA.gravar(true);
    TfrmVendaBalcao f(nullptr);
    digita(f, QStringLiteral("3*789"));
    ASSERT_TRUE(f.vendaAberta());
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|500|3.000|4.0000|12.00|4"));
    chaves::CKVENDARAPIDA.gravar(false);
    TfrmVendaBalcao g(nullptr); // resumes the same sale
    EXPECT_EQ(g.qrVenda->ven_001, f.qrVenda->ven_001);
    QString procurado;
    // Runs inside the digita call below, while procurado is still alive. It notes the text the
    // search was opened with, selects the row whose second column is 790 and confirms.
    dialogos.answerDialog([&](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->width(), 800);
        procurado = b->edBusca->text();
        for (int r = 0; r < b->qrBusca->rowCount(); ++r)
            if (b->qrBusca->result().field(r, 1).asString() == QLatin1String("790"))
                b->cxGrid1->selectRow(r);
        b->btConfirma->click();
        return b->result();
    });
    digita(g, QStringLiteral("pao"));
    EXPECT_EQ(procurado, QStringLiteral("pao"));
}

TEST_F(tela_balcao, ProductConsultationListsTheCompanysProductsAsTheNameIsTyped)
{
    TfrmVendaBalcao f(nullptr);
    testsupport::BuscaDigitada visto;
    // Queues the answer to the search before the action opens it. Afterwards visto holds how many
    // rows were listed at the opening and which were listed once "qu" had been typed.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("qu"), 1, QString(), visto);
    f.acConsultarProdutoExecute();
    EXPECT_EQ(visto.aoAbrir, 0); // the catalogue is not listed before something is typed
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("1234")}); // not QUEIJO DA FILIAL, of another company
}

TEST_F(tela_balcao, DefaultMaskLabelAndAWrongCheckDigit)
{
    TfrmVendaBalcao f(nullptr);
    // "2" + 1234 + "0" + 000012,50 + a check digit computed by an independent EAN-13 implementation.
    digita(f, QStringLiteral("2123400012508"));
    // The label already settles the quantity, so the screen skips that box and waits at the note.
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Observacao);
    enter(f.edObservacaoItem);
    // The label carries the amount and not the weight: 12,50 at 25,00 a kilo gives 0,500.
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|510|0.500|25.0000|12.50|4"));
    // The same label with 9 in place of the check digit 8. The refusal must empty the code box and
    // leave no product waiting.
    digita(f, QStringLiteral("2123400012509"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Digito verificador do código EAN13 inválido!")});
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    EXPECT_FALSE(f.qrBuscaItem);
}

TEST_F(tela_balcao, PrefixMismatchIsAnOrdinaryCodeAndLabelsPriceFromTheirCompany)
{
    // This mask fixes the prefix 21. Other thirteen-digit codes that start with 2 are then no
    // longer labels.
    chaves::CKCODIFICACAOETIQUETA.gravar(QStringLiteral("21CCCCTTTTTTDV"));
    // Product 541 gets a reference that looks like a label but starts with 20, and product 123
    // gets the code 9990 that the "21" label carries.
    db().execRaw(QStringLiteral("update materiais set mat_004 = '2012340002505' where mat_001 = 541;"
                                "update materiais set mat_004 = '9990' where mat_001 = 123"));
    TfrmVendaBalcao f(nullptr);
    // A "21" label first (5,00 at 40,00: 0,125), then a "20" code: quantity 1, not the label's.
    digita(f, QStringLiteral("2199900005005"));
    enter(f.edObservacaoItem);
    // An Enter right after a label does not finish the sale.
    digita(f, QString());
    EXPECT_EQ(dialogos.count(), 0);
    entra(f, QStringLiteral("2012340002505"));
    // The second line proves that nothing of the label was left over: product 541 goes in with
    // quantity 1 at 3,00.
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|123|0.125|40.0000|5.00|4;2|541|1.000|3.0000|3.00|4"));
    // Company 20: the same reference code at its own price.
    chaves::CKCODIFICACAOETIQUETA.gravar(QString());
    // Company 20 needs an open register of its own, because the screen refuses to open without
    // one. The session is switched to both before the new screen is built.
    db().execRaw(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (6, 20, 1, 4, 0)"));
    RecProj().iEmp = EMP2;
    RecProj().iIDCaixa = 6;
    TfrmVendaBalcao g(nullptr);
    digita(g, QStringLiteral("2123400012508"));
    enter(g.edObservacaoItem);
    // The label that gave product 510 in company 10 now finds 511 at 10,00: 12,50 / 10,00 = 1,250.
    EXPECT_EQ(itens(g.qrVenda->ven_001), QStringLiteral("1|511|1.250|10.0000|12.50|4"));
}

TEST_F(tela_balcao, SizeHappyHourAndPromotion)
{
    // Three pricing rules meet in one sale: the price of a size, a happy hour price and a
    // promotion. The price picker is switched on to check that the happy hour goes before it.
    chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    happyHourBalcao(790, "5.50");
    db().execRaw(QStringLiteral("update materiais set valor_tabela2 = 8.00 where mat_001 = 790")); // two prices: the picker would show
    // A promotion of 10 per cent for product 789 at the counter.
    promocao(COD789, "tipo_balcao", 0, "10");
    TfrmVendaBalcao f(nullptr);
    dialogos.answerDialog([](QDialog *d) {
        auto *t = static_cast<TfrmVendaSelecaoTamanho *>(d);
        // Positions count from 0 in the order P, M, G, GG, so 3 is GG, which company 10 calls
        // GIGANTE.
        t->posiciona(3); // GG
        t->btConfirmarClick();
        return t->Tag;
    });
    digita(f, QStringLiteral("540"));
    EXPECT_EQ(f.lbDescricaoProduto->text(), QStringLiteral("PIZZA MUSSARELA (GIGANTE)"));
    EXPECT_EQ(f.edValorUnitario->text(), QStringLiteral("52,00"));
    enter(f.edQuantidade);
    enter(f.edObservacaoItem);
    entra(f, QStringLiteral("790"));
    entra(f, QStringLiteral("5*789"));
    // The pizza costs 52.00 in its size, 790 takes the happy hour price of 5.50, and 5 x 4.00 =
    // 20.00 less 10 per cent gives a discount of 2.00 and a total of 18.00.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, tamanho, ite_003, desconto, ite_005 from vendaitem order by ite_001")),
              QStringLiteral("1|GG|52.0000|0.00|52.00;2||5.5000|0.00|5.50;3||4.0000|2.00|18.00"));
    EXPECT_EQ(f.qrVendaItem[0].descricao_item, QStringLiteral("PIZZA MUSSARELA (GIGANTE)"));
    // Product 790 has two prices and the picker is on, yet the happy hour price settles it without
    // a question.
    for (const testsupport::ShownDialog &d : dialogos.shown())
        EXPECT_NE(d.className, QStringLiteral("counter::TfrmVendaSelecaoPreco"));
    // The discounted line is coloured and the happy hour line is not: a happy hour price counts as
    // the price, not as a discount.
    EXPECT_EQ(f.grdItens->topLevelItem(2)->background(0).color(), TfrmVendaBase::corDesconto());
    EXPECT_NE(f.grdItens->topLevelItem(1)->background(0).color(), TfrmVendaBase::corDesconto());
}

TEST_F(tela_balcao, FractionalItemsTakeConsecutiveNumbersAndGroups)
{
    // Builds one part of a split pizza: half a pizza at 40.00 is 20.00.
    auto sabor = [](int material, const char *q, const char *total) {
        tables::ItemFracionado s;
        s.id_material = material;
        s.quantidade = Quantity::fromString(QLatin1String(q));
        s.valor_unit = M("40.00");
        s.valor_fracionado = M(total);
        s.tamanho = QStringLiteral("G");
        return s;
    };
    TfrmVendaBalcao f(nullptr);
    // One answer for each of the two triggers below. Each fills the dialog's result directly, so
    // the test covers how the screen stores the parts and not how they are picked.
    for (int k = 0; k < 2; ++k)
        dialogos.answerDialog([&](QDialog *d) {
            auto *c = static_cast<TfrmVendaItemFracionado *>(d);
            c->cdsItens = {sabor(540, "0.5", "20.00"), sabor(540, "0.5", "20.00")};
            c->Tag = 1;
            return 1;
        });
    f.acInsereProdutoFracionado->trigger();
    f.acInsereProdutoFracionado->trigger();
    // Item numbers run on through both pizzas, 1 to 4, while the group number rises once for each
    // pizza. The group is what ties the two halves together.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, item_fracionado from vendaitem order by ite_001")),
              QStringLiteral("1|1;2|1;3|2;4|2"));
    // Four halves at 20.00 each.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("80,00"));
}

TEST_F(tela_balcao, HoldStartsANewSaleAndResumeNeedsAnEmptySale)
{
    TfrmVendaBalcao f(nullptr);
    entra(f, QStringLiteral("789"));
    const int primeira = f.qrVenda->ven_001;
    f.acSalvaVenda->trigger(); // the question answers Yes
    // Status 21 marks a held sale; a sale in progress has 0.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(primeira)).toInt(), 21);
    ASSERT_TRUE(f.vendaAberta());
    const int nova = f.qrVenda->ven_001;
    EXPECT_NE(nova, primeira);
    // The number shown goes on to 2 although the first sale is held and not closed.
    EXPECT_EQ(f.qrVenda->nro_venda, 2);
    // With items the resume does nothing.
    entra(f, QStringLiteral("790"));
    // The dialogs shown so far are counted, so an equal count afterwards proves that not even the
    // picker was opened.
    const int modais = dialogos.count();
    f.acBuscarVenda->trigger();
    EXPECT_EQ(dialogos.count(), modais);
    // An empty current sale is deleted and the held one continues.
    db().execRaw(QStringLiteral("delete from vendaitem where ven_001 = %1").arg(nova));
    // The items were deleted directly in the database; the screen must reload them, or it would
    // still take its sale for one with items and refuse to resume.
    f.carregaItens();
    // Queued before the trigger, since the picker opens inside it.
    retoma(primeira);
    f.acBuscarVenda->trigger();
    EXPECT_EQ(f.qrVenda->ven_001, primeira);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(nova)).toInt(), 0);
    // Resuming takes the sale from held, 21, back to in progress, 0.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(primeira)).toInt(), 0);
    EXPECT_EQ(f.qrVendaItem.size(), 1);
}

TEST_F(tela_balcao, CancelWithItemsAsksTheReasonAndWithoutItemsDeletes)
{
    TfrmVendaBalcao f(nullptr);
    // Opens a sale by the action, without an item, to reach the case where cancelling leaves
    // nothing worth keeping.
    f.acAberturaVenda->trigger();
    const int vazia = f.qrVenda->ven_001;
    f.acCancelarVenda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Venda cancelada com sucesso!")});
    // The row is gone from the table, not marked as cancelled.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(vazia)).toInt(), 0);
    EXPECT_FALSE(f.vendaAberta());
    entra(f, QStringLiteral("789"));
    const int v = f.qrVenda->ven_001;
    // No reason: the sale stays open.
    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmMemo *>(d);
        m->Memo1->clear();
        m->btConfirma->click();
        return m->result();
    });
    f.acCancelarVenda->trigger();
    EXPECT_TRUE(f.vendaAberta());
    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmMemo *>(d);
        m->Memo1->setPlainText(QStringLiteral("CLIENTE DESISTIU"));
        m->btConfirma->click();
        return m->result();
    });
    f.acCancelarVenda->trigger();
    EXPECT_FALSE(f.vendaAberta());
    EXPECT_TRUE(f.b_flag_venda_cancelada);
    // A sale with items stays in the table with status 2 and the reason, unlike the empty one that
    // was deleted.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, trim(ven_027) from venda where ven_001 = %1").arg(v)), QStringLiteral("2|CLIENTE DESISTIU"));
}

TEST_F(tela_balcao, EscapeDeletesAnEmptySaleAndAsksForOneWithItems)
{
    {
        TfrmVendaBalcao f(nullptr);
        f.acAberturaVenda->trigger();
        const int v = f.qrVenda->ven_001;
        // True lets the screen close; the empty sale is removed on the way out, so the next screen
        // finds nothing to resume.
        EXPECT_TRUE(f.fechaTela());
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(v)).toInt(), 0);
    }
    TfrmVendaBalcao f(nullptr);
    entra(f, QStringLiteral("789"));
    dialogos.clear();
    // Queues a No, since the scripted dialogs otherwise answer questions with Yes.
    dialogos.answer(MsgResult::No);
    // False keeps the screen open, and the sale on it must be untouched.
    EXPECT_FALSE(f.fechaTela());
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("A venda atual está em aberto, gostaria de cancelar?")});
    EXPECT_TRUE(f.vendaAberta());
}

// Two closings on the counter, one by the action and one by an empty Enter. They also compare the
// production mark on the items with and without the setting.
TEST_F(tela_balcao, FinishClosesMarksProductionAndStartsANewSale)
{
    TfrmVendaBalcao f(nullptr);
    entra(f, QStringLiteral("789"));
    const int v = f.qrVenda->ven_001;
    // The payment is queued first, because the closing dialog opens inside the trigger.
    pagaEConfirma();
    f.acFecharVenda->trigger();
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(v)), QStringLiteral("1"));
    // Without the setting, closing marks the item with S; the second half of the test expects N.
    EXPECT_EQ(linhas(QStringLiteral("select ite_011 from vendaitem where ven_001 = %1").arg(v)), QStringLiteral("S"));
    // The counter is ready for the next customer: a new sale with its own id and the next number
    // is already open.
    ASSERT_TRUE(f.vendaAberta());
    EXPECT_NE(f.qrVenda->ven_001, v);
    EXPECT_EQ(f.qrVenda->nro_venda, 2);
    // With the setting, nothing is marked; an empty code box with items finishes too.
    chaves::CKNAOIMPRIMIRCOZINHABALCAO.gravar(true);
    TfrmVendaBalcao g(nullptr);
    entra(g, QStringLiteral("790"));
    const int w = g.qrVenda->ven_001;
    pagaEConfirma();
    // An Enter in the empty code box, in a sale with items, runs the same closing as the action,
    // so it uses up the payment queued above.
    digita(g, QString());
    EXPECT_EQ(linhas(QStringLiteral("select v.sit_001, i.ite_011 from venda v join vendaitem i on i.ven_001 = v.ven_001 where v.ven_001 = %1").arg(w)),
              QStringLiteral("1|N"));
}

// The checkout's sale keeps its total in venda.total_venda (less the company's reduction, as the tables' sales),
// and its stock exits record what each unit was sold for and what it cost, as every closing's.
TEST_F(tela_balcao, CheckoutSaleStoresItsTotalAndItsStockExitsTheirValues)
{
    // The costs, 1.50 and 3.20, differ from the selling prices, so a movement that mixed up the
    // two columns would show. Both products are put in stock sector 1, and the company gets a
    // reduction of 10 per cent.
    db().execRaw(QStringLiteral("update materiais set mat_012 = 1.50, id_setor = 1 where mat_001 = 500 and emp_001 = 10; "
                                "update materiais set mat_012 = 3.20, id_setor = 1 where mat_001 = 790 and emp_001 = 10; "
                                "update empresas set perc_red = 10 where emp_001 = 10"));
    TfrmPDV f(nullptr);
    digita(f, QStringLiteral("3*789")); // 3 x 4,00
    digita(f, QStringLiteral("2*X1"));  // 2 x 7,00
    ASSERT_TRUE(f.vendaAberta());
    const int v = f.qrVenda->ven_001;
    // 12,00 + 14,00 = 26,00; less 10% = 23,40.
    EXPECT_EQ(linhas(QStringLiteral("select ven_009, total_venda from venda where ven_001 = %1").arg(v)), QStringLiteral("26.00|23.40"));
    pagaEConfirma();
    f.acFecharVenda->trigger();
    // Closing must leave the stored total alone; taking the reduction a second time would give
    // 21.06.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, total_venda from venda where ven_001 = %1").arg(v)), QStringLiteral("1|23.40"));
    // One movement of type S for each item, with its quantity, its unit selling price and its unit
    // cost.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, tipo_movimento, quantidade, valor_venda, valor_custo from movimentoestoque "
                                    "where id_venda = %1 order by id_vendaitem").arg(v)),
              QStringLiteral("500|S|3.000|4.0000|1.5000;790|S|2.000|7.0000|3.2000"));
    // The products' costs stay as they were.
    EXPECT_EQ(linhas(QStringLiteral("select mat_012 from materiais where mat_001 in (500, 790) and emp_001 = 10 order by mat_001")),
              QStringLiteral("1.5000;3.2000"));
}

// Without "Vender sem Estoque" the checkout refuses a product without stock, as the tables do; with stock it sells.
TEST_F(tela_balcao, CheckoutSellsWithoutStockOnlyUnderTheTablesSetting)
{
    // SetUp allows selling without stock for the other tests; this one starts from the opposite.
    chaves::CKVENDERSEMESTOQUE.gravar(false);
    // Only product 790 gets stock, 5 units. Product 500, typed as 789, has none.
    db().execRaw(QStringLiteral("insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (790, 1, 10, 5)"));
    TfrmPDV f(nullptr);
    dialogos.clear();
    digita(f, QStringLiteral("789"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Produto sem estoque!")});
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    // X1 is another code of product 790, the one with stock.
    digita(f, QStringLiteral("X1"));
    ASSERT_TRUE(f.vendaAberta());
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|790|1.000|7.0000|7.00|4"));
    // The screen was built before this change and still follows it, so the setting is read when a
    // product is entered and not once at the start.
    chaves::CKVENDERSEMESTOQUE.gravar(true);
    digita(f, QStringLiteral("789"));
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|790|1.000|7.0000|7.00|4;2|500|1.000|4.0000|4.00|4"));
}

// Plays a closing that breaks off after the fiscal document was issued. A trigger makes the stock
// movement fail, so the issuer has been called but the sale stays open; the next screen has to
// finish the job from there.
TEST_F(tela_balcao, ReopeningSettlesAnInterruptedClosingBeforeResuming)
{
    db().execRaw(QStringLiteral(R"(
create or replace function falha_estoque() returns trigger language plpgsql as $$
begin raise exception 'falha injetada no estoque'; end $$;
drop trigger if exists tg_falha_estoque on movimentoestoque;
create trigger tg_falha_estoque before insert on movimentoestoque for each row execute function falha_estoque();
)"));
    chaves::CKEMITEFISCALBALCAO.gravar(true);
    // Declared outside the block because the sale is checked after the first screen is gone.
    int v = 0;
    {
        TfrmVendaBalcao f(nullptr);
        entra(f, QStringLiteral("789"));
        v = f.qrVenda->ven_001;
        // The NFC-e route is what makes the closing call the issuer before the stock movement
        // fails.
        pagaEConfirma(rota::NFCE);
        f.acFecharVenda->trigger();
        EXPECT_EQ(f.qrVenda->ven_001, v); // still open on the screen
    }
    // Removed before the first ASSERT, which would end the test and leave the trigger behind in
    // the shared database.
    db().execRaw(QStringLiteral("drop trigger tg_falha_estoque on movimentoestoque; drop function falha_estoque();"));
    ASSERT_EQ(emissor.chamadas.size(), 1);
    // The document is issued but the sale still has status 0: this is the half-finished state that
    // the next screen must recognise.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(v)).toInt(), 0);
    TfrmVendaBalcao g(nullptr);
    EXPECT_FALSE(g.vendaAberta());
    // Still one call: the closing was completed from the document already issued, and the customer
    // is not billed twice.
    EXPECT_EQ(emissor.chamadas.size(), 1);
    // The constructor settled the sale, which is why the new screen starts without one.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(v)).toInt(), 1);
}

TEST_F(tela_balcao, ScaleReadingsTareAndFailures)
{
    // The scale is read through a fake serial port, so the settings below must be in place before
    // the screen, which opens the port, is built.
    testsupport::FakeBalanca fake;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    chaves::CBBALANCAPORTASERIAL.gravar(fake.porta());
    chaves::CBBALANCADATABITS.gravar(QStringLiteral("8"));
    chaves::EDBALANCATIMEOUT.gravar(30000);
    // No speed set: the screen opens at 9600, told once.
    TfrmVendaBalcao f(nullptr);
    ASSERT_TRUE(f.balanca);
    EXPECT_EQ(f.balanca->Serial.baud, 9600);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_TRUE(mensagens(dialogos).first().contains(QStringLiteral("9600")));
    // The product of code 1234 now has to be weighed, with a tare of 0.150.
    db().execRaw(QStringLiteral("update materiais set b_peso_balanca = true, tara_balanca = 0.150 where mat_001 = 510"));
    // A reading and its outcome: either a quantity or a message is set, and the other is null.
    // With 1000 g the tare comes off, 1.000 - 0.150 = 0.850. With 100 g, less than the tare, the
    // weight stays at 0.100.
    struct Caso {
        testsupport::FakeBalanca::Modo modo;
        int gramas;
        const char *quantidade;
        const char *mensagem;
    } casos[] = {{testsupport::FakeBalanca::Modo::Peso, 1000, "0.850", nullptr},
                 {testsupport::FakeBalanca::Modo::Peso, 100, "0.100", nullptr},
                 {testsupport::FakeBalanca::Modo::Silencio, 0, nullptr, "Time out. A balança não respondeu a tempo"},
                 {testsupport::FakeBalanca::Modo::Instavel, 0, nullptr, "Peso instável. Faça outra leitura"}};
    for (const Caso &c : casos) {
        dialogos.clear();
        fake.responde(c.modo, c.gramas);
        // Only the silent scale waits out the time-out, which is then what is tested.
        f.iTimeOutBalanca = c.modo == testsupport::FakeBalanca::Modo::Silencio ? 300 : 30000;
        digita(f, QStringLiteral("1234"));
        if (c.quantidade) {
            EXPECT_EQ(f.edQuantidade->text(), Quantity::fromString(QLatin1String(c.quantidade)).toBr(3));
            // A weight read from the scale cannot be edited, so the box is disabled and the entry
            // goes on at the note.
            EXPECT_FALSE(f.edQuantidade->isEnabled());
            enter(f.edObservacaoItem);
            EXPECT_EQ(linhas(QStringLiteral("select ite_002 from vendaitem order by ite_001 desc limit 1")), QLatin1String(c.quantidade));
        } else {
            ASSERT_EQ(mensagens(dialogos).size(), 1);
            EXPECT_TRUE(mensagens(dialogos).first().contains(QString::fromUtf8(c.mensagem))) << mensagens(dialogos).first().toStdString();
            // After a failed reading no product is left waiting, so the next code starts a new
            // entry.
            EXPECT_FALSE(f.qrBuscaItem);
        }
    }
    // Two of the four readings succeeded, and the two failures wrote nothing.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 2);
}

// ---- checkout ----

TEST_F(tela_balcao, CheckoutNumberLabelsAndInactiveProducts)
{
    // These settings describe the checkout's label: 13 digits starting with 2, six of them for the
    // product code. With the last setting on, the digits after the code are a weight and not an
    // amount.
    chaves::EDBALANCALARGURACODIGOBARRAS.gravar(13);
    chaves::EDBALANCALARGURACODIGOPRODUTO.gravar(6);
    chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.gravar(2);
    chaves::RBCODBARRAPESO.gravar(true);
    TfrmPDV f(nullptr);
    EXPECT_EQ(f.lbStatus->text(), QStringLiteral("CAIXA LIVRE"));
    // Read as 2, product 000123, weight 01250 and check digit 6: 1.250 x 40.00 = 50.00.
    digita(f, QStringLiteral("2000123012506"));
    ASSERT_TRUE(f.vendaAberta());
    const int v = f.qrVenda->ven_001;
    // At the checkout the number shown is the id of the sale, while the counter counts its sales
    // from 1.
    EXPECT_EQ(f.qrVenda->nro_venda, v);
    EXPECT_EQ(f.lbStatus->text(), QStringLiteral("CAIXA OCUPADO"));
    // For product 124 the digits 00003 are a count and not grams: 3 x 0.80 = 2.40.
    digita(f, QStringLiteral("2000124000038"));
    digita(f, QStringLiteral("5*789"));
    digita(f, QStringLiteral("789"));
    // The last two lines are the same product: entering it again adds a line and does not raise
    // the quantity of the earlier one.
    EXPECT_EQ(itens(v), QStringLiteral("1|123|1.250|40.0000|50.00|4;2|124|3.000|0.8000|2.40|4;3|500|5.000|4.0000|20.00|4;"
                                       "4|500|1.000|4.0000|4.00|4"));
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    // Labels now carry the amount, and the new screen continues the same sale: 01250 is 12,50,
    // which becomes a quantity of 0.500.
    chaves::RBCODBARRAPESO.gravar(false);
    TfrmPDV g(nullptr);
    digita(g, QStringLiteral("2000125012504"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_002, ite_005 from vendaitem where ven_001 = %1 and mat_001 = 125").arg(v)),
              QStringLiteral("0.500|12.50"));
    dialogos.clear();
    // An inactive product and an unknown one get different messages, so the cashier can tell them
    // apart.
    digita(g, QStringLiteral("300"));
    digita(g, QStringLiteral("301"));
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Não foi possível fazer a venda desse produto, pois se encontra inativo!"),
                                                QStringLiteral("Produto não encontrado!")}));
    EXPECT_EQ(dialogos.shown().first().icon, MsgIcon::Warning);
    // A wrong quantity before the "*" is refused naming the quantity; nothing is inserted.
    const QString antes = itens(v);
    // In the last code the point is no decimal mark here, so "1.5" is refused; a decimal quantity
    // is written with a comma, as in "2,5*790".
    for (const char *codigo : {"x*789", "1,2,3*789", "1.5*789"}) {
        dialogos.clear();
        digita(g, QLatin1String(codigo));
        ASSERT_EQ(mensagens(dialogos).size(), 1) << codigo;
        EXPECT_TRUE(mensagens(dialogos)[0].contains(QStringLiteral("não é um valor válido para \"Quantidade\"")))
            << mensagens(dialogos)[0].toStdString();
        EXPECT_TRUE(g.edCodProduto->text().isEmpty());
    }
    EXPECT_EQ(itens(v), antes);
    // A letter opens the search with it (once typing pauses).
    QString procurado;
    // The answer returns 0, which leaves the search without choosing a product.
    dialogos.answerDialog([&](QDialog *d) {
        procurado = qobject_cast<TfrmBuscaRegistro *>(d)->edBusca->text();
        return 0;
    });
    QTest::keyClick(g.edCodProduto, Qt::Key_P);
    // The search opens a moment after the last key and not at the key itself, so the test has to
    // wait while events run. The long limit matters only on a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !procurado.isEmpty(); }, 30000));
    EXPECT_EQ(procurado, QStringLiteral("p"));
    EXPECT_TRUE(g.edCodProduto->text().isEmpty());
}

// Letters typed key by key into the checkout's code box reach its search all and in order, whatever follows them,
// and the keys typed once it is open go after them; Enter opens it at once with what was typed. The counter's box
// keeps the letters until Enter, which opens the search with them.
TEST_F(tela_balcao, KeysTypedIntoTheCodeBoxAllReachTheSearchInOrder)
{
    TfrmPDV f(nullptr);
    TfrmVendaBalcao b(nullptr);
    // What the scripted answer saw: how often the search opened, its text on opening, the part
    // selected, and its text after more typing.
    struct Visto {
        int aberturas = 0;
        QString texto, selecionado, depois;
    };
    // Queues one answer that writes into the given record. The record is captured by reference, so
    // it must live until the search has opened.
    const auto responde = [this](Visto &v) {
        dialogos.answerDialog([&v](QDialog *d) {
            auto *busca = qobject_cast<TfrmBuscaRegistro *>(d);
            ++v.aberturas;
            v.texto = busca->edBusca->text();
            v.selecionado = busca->edBusca->selectedText();
            // Typed while the search is open. If its text had been selected on opening, these keys
            // would replace it instead of following it.
            QTest::keyClicks(busca->edBusca, QStringLiteral("z9"));
            v.depois = busca->edBusca->text();
            return int(QDialog::Rejected);
        });
    };
    // The screen, the keys typed, and whether an Enter follows them.
    struct Caso {
        TfrmVendaBase *tela;
        const char *teclas;
        bool enter;
    };
    // Digits and a star after the letters, letters after a quantity, letters with Enter, and the
    // counter's box, which needs the Enter.
    const Caso casos[] = {{&f, "abc*1", false}, {&f, "2*xy", false}, {&f, "pao", true}, {&b, "abc*1", true}};
    Visto vistos[std::size(casos)]; // each outlives its scripted answer
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.teclas);
        // The record sits at the same index as its case, worked out from the address of the case
        // within the array.
        Visto &v = vistos[&c - casos];
        responde(v);
        QTest::keyClicks(c.tela->edCodProduto, QLatin1String(c.teclas));
        if (c.enter)
            QTest::keyClick(c.tela->edCodProduto, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return v.aberturas > 0; }, 30000));
        QTest::qWait(400); // no second search opens later
        EXPECT_EQ(v.aberturas, 1);
        EXPECT_EQ(v.texto, QLatin1String(c.teclas));
        EXPECT_TRUE(v.selecionado.isEmpty()) << v.selecionado.toStdString();
        EXPECT_EQ(v.depois, QLatin1String(c.teclas) + QStringLiteral("z9"));
        // The letters have moved to the search; any left in the code box would mix with the next
        // code.
        EXPECT_TRUE(c.tela->edCodProduto->text().isEmpty());
    }
    // A code of digits is not a search.
    dialogos.clear();
    QTest::keyClicks(f.edCodProduto, QStringLiteral("790"));
    // Long enough for a search to open if the digits had started one.
    QTest::qWait(400);
    EXPECT_EQ(f.edCodProduto->text(), QStringLiteral("790"));
    for (const testsupport::ShownDialog &d : dialogos.shown())
        EXPECT_NE(d.className, QStringLiteral("core::TfrmBuscaRegistro"));
}

TEST_F(tela_balcao, CheckoutCancelHoldResumeAndFinish)
{
    TfrmPDV f(nullptr);
    digita(f, QStringLiteral("789"));
    // The id is kept, because cancelling closes the sale on the screen and the row is checked
    // afterwards.
    const int v = f.qrVenda->ven_001;
    // F12 with items does nothing.
    const int antes = dialogos.count();
    f.acBuscarVenda->trigger();
    EXPECT_EQ(dialogos.count(), antes);
    f.acCancelarVenda->trigger(); // both questions Yes, no reason asked
    // The checkout writes a fixed reason, where the counter asks for one.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, trim(ven_027) from venda where ven_001 = %1").arg(v)), QStringLiteral("2|CANCELAMENTO PDV"));
    EXPECT_FALSE(f.vendaAberta());
    // F6 on an item-less sale is refused; a closed sale leaves no sale open.
    f.acAberturaVenda->trigger();
    // Earlier messages are dropped, so the comparison sees the refusal alone.
    dialogos.clear();
    f.acFecharVenda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda não possui itens!")});
    digita(f, QStringLiteral("789"));
    const int w = f.qrVenda->ven_001;
    pagaEConfirma();
    f.acFecharVenda->trigger();
    // The counter opens the next sale as soon as one is closed; the checkout waits for the next
    // product.
    EXPECT_FALSE(f.vendaAberta());
    // Closing at the checkout leaves the item's mark at N, as the counter does when its setting is
    // on.
    EXPECT_EQ(linhas(QStringLiteral("select v.sit_001, i.ite_011 from venda v join vendaitem i on i.ven_001 = v.ven_001 where v.ven_001 = %1").arg(w)),
              QStringLiteral("1|N"));
}

TEST_F(tela_balcao, CheckoutImportsAComandaOnceAndAQuoteWithItsSeller)
{
    // With the seller required, an import that did not take the seller from the quote would have
    // to open the picker.
    chaves::CKEXIGEVENDEDORPDV.gravar(true);
    chaves::CKPERMITEDESCONTOFECHAMENTOPDV.gravar(true); // the quote's discount is the sale's
    // Comanda 90 is of type C in status 8 with one item of 8.00. Quote 70 belongs to customer 12
    // and user 2, has items of 8.00 and 7.00, and carries a discount of 1.00 and a surcharge of
    // 0.50.
    db().execRaw(QStringLiteral(
        "insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029, ven_009) values (90, 10, 'C', 8, 15, 8.00);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008) values (10, 90, 1, 500, 2, 4, 8, 4, 'S');"
        "insert into orcamento (id_orcamento, id_empresa, id_cliente, id_usuario, valor_desconto, valor_acrescimo, id_situacao, tipo_fechamento) "
        " values (70, 10, 12, 2, 1.00, 0.50, 11, 'P');"
        "insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, valor_unitario, valor_total, valor_desconto) "
        " values (70, 1, 10, 500, 2, 4.00, 8.00, 0), (70, 2, 10, 790, 1, 7.00, 7.00, 0);"));
    TfrmPDV f(nullptr);
    // A helper because the same comanda is offered twice, once to each checkout, and an answer
    // serves a single dialog.
    auto comanda = [&] {
        dialogos.answerDialog([](QDialog *d) {
            auto *c = static_cast<tables::TfrmImportarcomanda *>(d);
            c->Tag = 1;
            c->id_comanda_retorno = 90;
            return 1;
        });
    };
    comanda();
    f.acImportaComanda->trigger();
    ASSERT_TRUE(f.vendaAberta());
    // The import takes over the comanda's own row, with its id and type, instead of copying the
    // items into a new sale.
    EXPECT_EQ(f.qrVenda->ven_001, 90);
    EXPECT_EQ(f.qrVenda->tipo_venda, QStringLiteral("C"));
    EXPECT_EQ(f.qrVendaItem.size(), 1);
    // Another checkout finds it taken.
    db().execRaw(QStringLiteral("update venda set terminal_abertura = 'OUTRO' where ven_001 = 90"));
    TfrmPDV g(nullptr);
    EXPECT_FALSE(g.vendaAberta());
    dialogos.clear();
    comanda();
    // The picker still returns comanda 90, as it would from a list that is out of date; the check
    // is made when the comanda is taken.
    g.acImportaComanda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{textoComandaImportada()});
    EXPECT_FALSE(g.vendaAberta());
    // The comanda closes like any checkout sale.
    pagaEConfirma();
    f.acFecharVenda->trigger();
    // The type stays C after closing, so the sale can still be recognised as a comanda.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_024 from venda where ven_001 = 90")), QStringLiteral("1|C"));

    // Chooses quote 70 in the scripted picker, without using its list; it is used again for the
    // second attempt.
    auto orcamento = [&] {
        dialogos.answerDialog([](QDialog *d) {
            auto *o = static_cast<TfrmConsultaorcamento *>(d);
            o->Tag = 1;
            o->id_orcamentoretorno = 70;
            return 1;
        });
    };
    orcamento();
    f.acImportaOrcamento->trigger(); // no seller picker: the quote's user is the seller
    ASSERT_TRUE(f.vendaAberta());
    const int v = f.qrVenda->ven_001;
    EXPECT_EQ(f.qrVenda->id_vendedor, BRUNO);
    EXPECT_EQ(f.qrVenda->id_cliente, JOSE);
    // 8.00 + 7.00 - 1.00 + 0.50 = 14.50.
    EXPECT_EQ(f.qrVenda->total_venda, M("14.50"));
    pagaEConfirma();
    f.acFecharVenda->trigger();

    // The quote's status changes from 11 to 1 with the closing, and the sale keeps the id of the
    // quote it came from.
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao from orcamento where id_orcamento = 70")), QStringLiteral("1"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, id_orcamento from venda where ven_001 = %1").arg(v)), QStringLiteral("1|70"));
    dialogos.clear();
    // The same quote once more. Its sale is closed by now, so it must be refused and open nothing.
    orcamento();
    f.acImportaOrcamento->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{textoOrcamentoImportado()});
    EXPECT_FALSE(f.vendaAberta());
}

// The fiscal screens are reached by name through a registry, so the checkout works without them.
// An unregistered name gives a message; a registered one calls its factory.
TEST_F(tela_balcao, FiscalScreensOpenByNameAndBothScreensAreRegistered)
{
    TfrmPDV f(nullptr);
    f.acAbreCancelamentoSAT->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{textoTelaIndisponivel()});
    QString aberta;
    // Captures a local by reference; TearDown clears the registry, and this test replaces it
    // before it ends.
    registraTela(QStringLiteral("TfrmConsVendaSAT"), [&](const ArgumentosTela &) -> QDialog * {
        aberta = QStringLiteral("TfrmConsVendaSAT");
        auto *d = new QDialog;
        d->setWindowTitle(aberta);
        return d;
    });
    f.acAbreCancelamentoSAT->trigger();
    EXPECT_EQ(aberta, QStringLiteral("TfrmConsVendaSAT"));
    // The window title is the text recorded for a dialog that is no message box, which shows that
    // the factory's dialog was really run.
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("TfrmConsVendaSAT"));
    // The coupon reprint in cancel mode.
    QString modo;
    // The mode reaches the screen in the text argument; C asks the reprint screen for its cancel
    // mode.
    registraTela(QStringLiteral("TfrmReimpressaoCupom"), [&](const ArgumentosTela &a) -> QDialog * {
        modo = a.texto;
        return new QDialog;
    });
    f.acAbreCancelamentoCupom->trigger();
    EXPECT_EQ(modo, QStringLiteral("C"));
    // Hold without a sale, and with an item-less one.
    dialogos.clear();
    f.acSalvaVenda->trigger();
    f.acAberturaVenda->trigger();
    f.acSalvaVenda->trigger();
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Não existe venda para ser fechada!"),
                                                QStringLiteral("Não existem produtos na venda!")}));
    EXPECT_EQ(dialogos.shown().first().icon, MsgIcon::Warning);
    limpaRegistroTelas();
    counter::registraTelas();
    EXPECT_TRUE(telaDisponivel(QStringLiteral("TfrmVendaBalcao")));
    EXPECT_TRUE(telaDisponivel(QStringLiteral("TfrmPDV")));
    // The caller owns the dialog that the registry creates, hence the smart pointer.
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmPDV"), ArgumentosTela{}));
    EXPECT_NE(qobject_cast<TfrmPDV *>(d.get()), nullptr);
}

TEST_F(tela_balcao, SellerPickedAtTheStartAndTheCustomerAskedOnceAfterTheFirstItem)
{
    chaves::CKEXIGEVENDEDORBALCAO.gravar(true);
    chaves::CKSOLICITARCLIENTEVENDABALCAO.gravar(true);
    TfrmVendaBalcao f(nullptr);
    // The picker left: no sale.
    digita(f, QStringLiteral("789"));
    // No answer was queued for the picker, so it closes without a seller, and the product typed
    // must not open a sale.
    EXPECT_FALSE(f.vendaAberta());
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Para iniciar uma nova venda, é necessário informar o vendedor!")});
    int escolhido = 0;
    // Takes the first seller and notes the id, so that the test does not depend on how the list is
    // sorted.
    dialogos.answerDialog([&](QDialog *d) {
        auto *v = static_cast<TfrmVendaSelecaoVendedor *>(d);
        v->posiciona(0);
        v->btConfirmarClick();
        escolhido = v->id_usuario;
        return v->Tag;
    });
    int clientes = 0;
    entra(f, QStringLiteral("789"));
    ASSERT_TRUE(f.vendaAberta());
    EXPECT_GT(escolhido, 0);
    EXPECT_EQ(f.qrVenda->id_vendedor, escolhido);
    entra(f, QStringLiteral("790"));
    // Two products were entered but the customer dialog appeared once: it belongs to the start of
    // the sale and not to each item.
    for (const testsupport::ShownDialog &d : dialogos.shown())
        clientes += d.className == QLatin1String("counter::TfrmPDVCliente");
    EXPECT_EQ(clientes, 1);
}

TEST_F(tela_balcao, CheckoutItemCancellationWithItsReason)
{
    TfrmPDV f(nullptr);
    digita(f, QStringLiteral("789"));
    digita(f, QStringLiteral("2*541"));
    // With the setting, a password left opens nothing; the supervisor's opens the cancellation under her name.
    chaves::CKEXIGIRSENHACANCELAMENTOITENSPDV.gravar(true);
    TfrmPDV g(nullptr);
    // With no answer queued the password dialog is left; it is the only dialog shown, so the
    // cancellation did not open.
    g.acCancelaItem->trigger();
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown().last().className, QStringLiteral("core::TfrmConfirmacaoSenha"));
    // The first of two queued answers, used in order: the password dialog takes this one, the
    // cancellation dialog the next.
    dialogos.answerDialog([](QDialog *d) {
        auto *s = static_cast<TfrmConfirmacaoSenha *>(d);
        s->edUsuario->setText(QStringLiteral("SARA"));
        s->edSenha->setText(QStringLiteral("sup"));
        s->btConfirma->click();
        return s->result();
    });
    QString quem;
    dialogos.answerDialog([&](QDialog *d) {
        // Reads the name the cancellation will be recorded under: the supervisor's, although Ana's
        // session is open. Returning 0 cancels nothing.
        quem = static_cast<TfrmControlePDVCancItem *>(d)->nNomeUsuario;
        return 0;
    });
    g.acCancelaItem->trigger();
    EXPECT_EQ(quem, QStringLiteral("Sara"));
    dialogos.answerDialog([](QDialog *d) {
        auto *c = static_cast<TfrmControlePDVCancItem *>(d);
        c->edItem->setText(QStringLiteral("2"));
        // Setting the text moves no focus, so the exit handler that looks up the item is called
        // directly, before the reason is filled in.
        c->edItemExit();
        c->edMotivo->setText(QStringLiteral("ERRO DE DIGITACAO"));
        c->btConfirmaClick();
        return c->Tag;
    });
    f.acCancelaItem->trigger();
    // The cancelled item stays in the table with status 2 and its reason; the other keeps status 4
    // and none.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, justificativa_cancelamento from vendaitem order by ite_001")),
              QStringLiteral("1|4|;2|2|ERRO DE DIGITACAO"));
    // The total and the list on the screen leave the cancelled item out, so one item of 4.00
    // remains.
    EXPECT_EQ(f.qrVenda->total_venda, M("4.00"));
    EXPECT_EQ(f.qrVendaItem.size(), 1);
}

TEST_F(tela_balcao, ItemActionsNeedItemsAndTheirSettingAndFollowTheOpenSale)
{
    TfrmVendaBalcao f(nullptr);
    // The actions follow the open sale: the item and closing actions wait for one, and opening a
    // sale is offered only while there is none.
    EXPECT_FALSE(f.acObservacaoItem->isEnabled());
    EXPECT_FALSE(f.acFecharVenda->isEnabled());
    EXPECT_TRUE(f.acAberturaVenda->isEnabled());
    f.acAberturaVenda->trigger();
    EXPECT_TRUE(f.acObservacaoItem->isEnabled());
    EXPECT_FALSE(f.acAberturaVenda->isEnabled());
    // Triggered without an item and then with one: the first attempt stops at the missing items,
    // the second at the setting, which is not on here.
    f.acDescontoItem->trigger();
    entra(f, QStringLiteral("789"));
    f.acDescontoItem->trigger();
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Esta venda não possui itens!"), QStringLiteral("Ação não permitida!")}));
    // The note goes through the item-actions dialog and shows under the item.
    dialogos.answerDialog([](QDialog *d) {
        auto *a = static_cast<tables::TfrmControleMesaItensAcoes *>(d);
        // One dialog serves several item actions, so the mode shows that the note action opened it
        // for notes.
        EXPECT_EQ(a->gModoTela, tables::TfrmControleMesaItensAcoes::Observacao);
        a->posiciona(0);
        a->dbeObs->clear();
        QTest::keyClicks(a->dbeObs, QStringLiteral("SEM CEBOLA"));
        a->btConfirma->click();
        return a->Tag;
    });
    f.acObservacaoItem->trigger();
    // The note becomes a child row of its item, so it neither counts as an item nor shifts the
    // positions of the top-level rows.
    ASSERT_EQ(f.grdItens->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(f.grdItens->topLevelItem(0)->child(0)->text(1), QStringLiteral("Observações: SEM CEBOLA"));
}

TEST_F(tela_balcao, ImportingAComandaOverASaleWithItemsAsksAndNoKeepsIt)
{
    TfrmPDV f(nullptr);
    digita(f, QStringLiteral("789"));
    const int v = f.qrVenda->ven_001;
    dialogos.clear();
    // No to the question of cancelling the current sale. No comanda picker is queued, since none
    // should open.
    dialogos.answer(MsgResult::No);
    f.acImportaComanda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("A venda atual está em aberto, gostaria de cancelar?")});
    // The sale on the screen and its row, still in status 0, are both as they were before the
    // import was tried.
    EXPECT_EQ(f.qrVenda->ven_001, v);
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(v)).toInt(), 0);
}

TEST_F(tela_balcao, ShownScreensTakeTheirPicturesAndTheCodeBox)
{
    // The pictures are read from the application folder, which is the fixture's temporary one, so
    // they have to be there before the screens are built.
    QDir().mkpath(pasta.caminho() + QStringLiteral("/imagens"));
    QPixmap figura(40, 20);
    figura.fill(Qt::blue);
    ASSERT_TRUE(figura.save(pasta.caminho() + QStringLiteral("/imagens/fundoVenda1.png")));
    ASSERT_TRUE(figura.save(pasta.caminho() + QStringLiteral("/imagens/logoPDV.png")));
    TfrmVendaBalcao f(nullptr);
    f.show();
    // Lets the work tied to showing the window run before the picture and the step are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.imgFundo->pixmap().isNull());
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Codigo);
    f.hide();
    TfrmPDV g(nullptr);
    // Text put in before the window is shown; showing it must start with an empty code box.
    g.edCodProduto->setText(QStringLiteral("123"));
    g.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(g.imgLogo->pixmap().isNull());
    EXPECT_TRUE(g.edCodProduto->text().isEmpty());
    g.hide();
}


// With editing of price and quantity allowed, the checkout stops at both boxes before it inserts
// the item, unlike its usual entry in one step.
TEST_F(tela_balcao, CheckoutFocusGoesFromPriceToQuantityAndAsksTheCustomerAtTheStart)
{
    chaves::CKALTERARVALORUNITARIOPDV.gravar(true);
    chaves::CKALTERARQTDPDV.gravar(true);
    chaves::CKSOLICITARCLIENTEVENDAPDV.gravar(true);
    // The setting is not enough for the price: the user needs the right to change it too.
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    TfrmPDV f(nullptr);
    // Queued before the first code, because this dialog opens while the sale is being started. It
    // returns the customer without using the dialog's own search.
    dialogos.answerDialog([](QDialog *d) {
        auto *c = static_cast<TfrmPDVCliente *>(d);
        c->Tag = 1;
        c->id_cliente = JOSE;
        c->cpf = QStringLiteral("529.982.247-25");
        c->nome_cliente = QStringLiteral("JOSE DA SILVA");
        return 1;
    });
    digita(f, QStringLiteral("789"));
    ASSERT_TRUE(f.vendaAberta());
    EXPECT_EQ(f.qrVenda->id_cliente, JOSE);
    EXPECT_EQ(f.lbCliente->text(), QStringLiteral("JOSE DA SILVA"));
    // The price comes first here; the quantity follows when the price is confirmed.
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Valor);
    f.edValorUnitario->setText(QStringLiteral("3,50"));
    enter(f.edValorUnitario);
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Quantidade);
    f.edQuantidade->setText(QStringLiteral("2"));
    enter(f.edQuantidade);
    // The edited price replaces the product's 4,00: 2 x 3,50 = 7,00.
    EXPECT_EQ(itens(f.qrVenda->ven_001), QStringLiteral("1|500|2.000|3.5000|7.00|4"));
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Codigo);
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("0,00"));
    // quantity*code goes in at once.
    digita(f, QStringLiteral("3*789"));
    EXPECT_EQ(f.qrVendaItem.size(), 2);
    // This entry did not stop at the price or quantity boxes, although both are open to editing.
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,00"));
}

// A product that exists but costs 0 is treated like one that was not found, so it cannot enter the
// sale for nothing.
TEST_F(tela_balcao, AProductWithoutAPriceStopsTheEntryAndClosesTheLine)
{
    db().execRaw(QStringLiteral("update materiais set mat_008 = 0 where mat_001 = 541"));
    TfrmVendaBalcao f(nullptr);
    digita(f, QStringLiteral("541"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Produto não encontrado!")});
    // The waiting product is dropped and the code box emptied, so the screen is back at the code
    // and the next entry starts from nothing.
    EXPECT_FALSE(f.qrBuscaItem);
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    EXPECT_EQ(f.etapa(), TfrmVendaBase::Etapa::Codigo);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 0);
}
