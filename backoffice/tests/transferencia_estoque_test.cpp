// The stock transfer between sectors.
#include "backoffice/ListaEstoque.h"
#include "backoffice/tests/estoque_apoio.h"
#include "backoffice/uTransferenciaestoque.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>

#include <functional>

using namespace estoque;
using backoffice::TfrmTransferenciaestoque;

namespace {

// Fixed instant given to the clock. The seconds are not zero, so a stored timestamp (10:30:15) can
// be told apart from the receipt's shorter one (10:30).
const QDateTime kAgora(QDate(2026, 12, 17), QTime(10, 30, 15));

// Fixture that freezes the application clock around each test, so that dates in movements, receipt
// and history can be compared as literal text.
class TransferenciaEstoque : public Teste {
protected:
    void SetUp() override
    {
        Teste::SetUp();
        core::setRelogio([] { return kAgora; });
    }
    void TearDown() override
    {
        // The clock hook is global. An empty function is put back so that a later test does not
        // inherit the frozen time.
        core::setRelogio({});
        Teste::TearDown();
    }
    // A screen the menu opened after ANA confirmed the transfer right, with "NOVO" pressed and the target
    // set to the second sector.
    static std::unique_ptr<TfrmTransferenciaestoque> nova()
    {
        // Passing the permission with its user makes the screen take ANA as already authorised.
        // She is then the user expected in the movements, the receipt and the history.
        core::ArgumentosTela a;
        a.permissaoVerificada = QStringLiteral("b_permite_transferencia_estoque");
        a.usuarioPermissao = ANA;
        auto f = std::make_unique<TfrmTransferenciaestoque>(a);
        f->btNovoClick();
        f->cbSetorDestino->setCurrentIndex(1);
        return f;
    }
    // Adds a row through the same handler as the insert button, so the checks apply here too: a
    // refused row shows up as a dialog and not as a return value.
    static void linha(TfrmTransferenciaestoque &f, const QString &codigo, const QString &qtd)
    {
        f.edCodigo->setText(codigo);
        f.edQuantidade->setText(qtd);
        f.btInserirClick();
    }
};

TEST_F(TransferenciaEstoque, TheTenRefusalsOfARow)
{
    using Preparo = std::function<void(TfrmTransferenciaestoque &)>;
    // Each case starts from a valid row and disturbs it in one way. The message that comes back
    // therefore identifies the check that stopped the insert.
    const struct {
        Preparo preparo;
        QString mensagem;
    } casos[] = {
        {[](auto &f) {
             // An exclusive button group does not let its checked button be unchecked. Exclusivity
             // is lifted for a moment to reach the state with no type chosen.
             f.rgTipoEstoque->setExclusive(false);
             f.rgTipoEstoque->button(0)->setChecked(false);
             f.rgTipoEstoque->setExclusive(true);
         },
         QStringLiteral("CAMPO PRODUTO OU INGREDIENTE NÃO PODE SER VAZIO")},
        {[](auto &f) { f.cbSetorOrigem->setCurrentIndex(-1); }, QStringLiteral("POR FAVOR PREENCHER O CAMPO SETOR ORIGEM!")},
        {[](auto &f) { f.cbSetorDestino->setCurrentIndex(-1); }, QStringLiteral("POR FAVOR PREENCHER O CAMPO SETOR DESTINO!")},
        {[](auto &f) { f.edQuantidade->setText(QStringLiteral("0")); }, QStringLiteral("QUANTIDADE INVÁLIDA!")},
        {[](auto &f) { f.edCodigo->clear(); }, QStringLiteral("PRODUTO NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO!")},
        {[](auto &f) { f.cbSetorDestino->setCurrentIndex(0); },
         QStringLiteral("O SETOR ORIGEM NÃO PODE SER O MESMO DO SETOR DESTINO, POR FAVOR VERIFIQUE OS SETORES")},
        {[](auto &f) { f.edCodigo->setText(QStringLiteral("7891000500002")); }, QStringLiteral("PRODUTO NÃO ENCONTRADO!")},
        {[](auto &f) { f.edQuantidade->setText(QStringLiteral("10,001")); },
         QStringLiteral("A QUANTIDADE A SER TRANSFERIDA É MAIOR QUE O ESTOQUE ATUAL DO PRODUTO!")},
        {[](auto &f) {
             // An ingredient row goes in first, then the type returns to products. Code and
             // quantity are filled again after the click, so the new row is complete and fails on
             // the mix of types.
             f.rgTipoEstoque->button(1)->click();
             linha(f, QStringLiteral("1"), QStringLiteral("1"));
             f.rgTipoEstoque->button(0)->click();
             f.edCodigo->setText(QStringLiteral("7891000100103"));
             f.edQuantidade->setText(QStringLiteral("1"));
         },
         backoffice::kMsgTipoDiferente},
        {[](auto &f) {
             // One unit is already listed and two more are asked for. The sum of 3 stays below the
             // balance of 10, so the refusal comes from the repeated product and not from the
             // stock.
             linha(f, QStringLiteral("7891000100103"), QStringLiteral("1"));
             f.edCodigo->setText(QStringLiteral("7891000100103"));
             f.edQuantidade->setText(QStringLiteral("2"));
         },
         backoffice::kMsgJaTransferido},
    };
    for (const auto &c : casos) {
        auto f = nova();
        f->edCodigo->setText(QStringLiteral("7891000100103"));
        // The origin holds 10.000 of this product, so 10 equals the whole balance. The case that
        // types 10,001 exceeds it by one thousandth.
        f->edQuantidade->setText(QStringLiteral("10"));
        c.preparo(*f);
        // The size is read after the preparation because two of the cases leave a row in the list.
        // Clearing the dialogs next keeps messages from the preparation out of the comparison.
        const size_t antes = f->lista().size();
        dialogos.clear();
        f->btInserirClick();
        // Comparing the complete list also proves that a refusal stops at its first message.
        EXPECT_EQ(dialogos.messages(), QStringList{c.mensagem});
        EXPECT_EQ(f->lista().size(), antes) << c.mensagem.toStdString();
    }
}

TEST_F(TransferenciaEstoque, TwoProductsLeaveTheOriginAndEnterTheTargetWithTheReceiptAndTheHistory)
{
    auto f = nova();
    EXPECT_EQ(f->colunas(), 48);
    EXPECT_FALSE(f->btConfirmar->isEnabled());
    linha(*f, QStringLiteral("7891000100103"), QStringLiteral("3"));
    linha(*f, QStringLiteral("C200"), QStringLiteral("1"));
    ASSERT_EQ(f->lista().size(), 2u);
    // Three units at 5,00 each make the 15 expected here.
    EXPECT_EQ(f->lista()[0].valor_total_produto, core::Currency::fromInt(15));
    EXPECT_TRUE(f->btConfirmar->isEnabled());
    QString recibo, impressora;
    // Stands in for the user at the receipt preview: it copies the text and the printer name while
    // the dialog exists, then returns 0 as its result.
    dialogos.answerDialog([&](QDialog *d) {
        auto *p = qobject_cast<settings_print::TfrmVisualizaRelatorioTexto *>(d);
        EXPECT_NE(p, nullptr);
        if (p) {
            recibo = p->str_impressao;
            impressora = p->impressora;
        }
        return 0;
    });
    f->btConfirmarClick();

    // Each exit names the target; each entry goes into it; the combo moves as its components.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, tipo_movimento, id_setor, coalesce(id_setor_destino, 0), "
                                    "id_usuario, to_char(data, 'DD/MM/YYYY HH24:MI:SS') from movimentoestoque "
                                    "order by id_movimento")),
              (QStringList{QStringLiteral("100|3.000|S|1|2|12|17/12/2026 10:30:15"),
                           QStringLiteral("100|3.000|E|2|0|12|17/12/2026 10:30:15"),
                           QStringLiteral("100|1.000|S|1|2|12|17/12/2026 10:30:15"),
                           QStringLiteral("101|2.000|S|1|2|12|17/12/2026 10:30:15"),
                           QStringLiteral("100|1.000|E|2|0|12|17/12/2026 10:30:15"),
                           QStringLiteral("101|2.000|E|2|0|12|17/12/2026 10:30:15")}));
    // The origin started with 10: 3 left as a plain product and 1 as part of the combo, so 6
    // remain and the target has 4. The combo also brought 2 of the other component.
    EXPECT_EQ(saldo(ARROZ, 1), QStringLiteral("6.000"));
    EXPECT_EQ(saldo(ARROZ, 2), QStringLiteral("4.000"));
    EXPECT_EQ(saldo(FEIJAO, 2), QStringLiteral("2.000"));
    EXPECT_EQ(impressora, QStringLiteral("CAIXA"));
    // The heading fills the 48 columns: 4 letters of ITEM, 34 blanks and 10 letters of QUANTIDADE.
    EXPECT_TRUE(recibo.contains(QStringLiteral("\r\nITEM") + QString(34, QLatin1Char(' ')) + QStringLiteral("QUANTIDADE\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("RESPONSÁVEL: ANA\r\nDATA: 17/12/2026 10:30\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("</ae>ORIGEM: ALMOXARIFADO\r\nDESTINO: COZINHA\r\n")));
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("PRODUTOS TRANSFERIDOS COM SUCESSO!"));
    EXPECT_TRUE(f->lista().empty());
    EXPECT_TRUE(f->btNovo->isEnabled());
    EXPECT_FALSE(f->btConfirmar->isEnabled());

    // The history lists the transfer once, its items below.
    f->cbFiltroSetorOrigem->setCurrentIndex(0);
    f->btPesquisarClick();
    ASSERT_EQ(f->grdHistorico->rowCount(), 1);
    QStringList celulas;
    for (int c = 0; c < 5; ++c)
        celulas << f->grdHistorico->item(0, c)->text();
    EXPECT_EQ(celulas, (QStringList{QStringLiteral("17/12/2026"), QStringLiteral("10:30:15"), QStringLiteral("ALMOXARIFADO"),
                                    QStringLiteral("COZINHA"), QStringLiteral("ANA")}));
    // Two rows were typed but three items appear, one for each exit written, because the combo was
    // split into two components.
    ASSERT_EQ(f->grdHistoricoItens->rowCount(), 3);
    EXPECT_EQ(f->grdHistoricoItens->item(0, 0)->text(), QStringLiteral("7891000100103"));
    EXPECT_EQ(f->grdHistoricoItens->item(0, 3)->text(), QStringLiteral("15,00"));
}

TEST_F(TransferenciaEstoque, AFailureOnTheSecondProductsEntryMovesNothingAndKeepsTheList)
{
    // The trigger fails only on the entry of material 101. Since each row writes its exit before
    // its entry, movements of both products have already been inserted by then, and the test can
    // prove they are rolled back.
    db().execRaw(QStringLiteral(
        "create function falha_transf() returns trigger language plpgsql as $$ begin "
        "if new.id_material = 101 and new.tipo_movimento = 'E' then raise exception 'falha injetada'; end if; "
        "return new; end $$;"
        "create trigger falha_transf before insert on movimentoestoque for each row execute function falha_transf()"));
    {
        auto f = nova();
        linha(*f, QStringLiteral("7891000100103"), QStringLiteral("3"));
        linha(*f, QStringLiteral("7891000100110"), QStringLiteral("4"));
        // guarded turns the database exception into the error dialog checked below, as happens
        // when the button is pressed on screen.
        core::guarded([&] { f->btConfirmarClick(); });
        EXPECT_EQ(f->lista().size(), 2u);
        EXPECT_TRUE(f->btConfirmar->isEnabled());
    }
    db().execRaw(QStringLiteral("drop trigger falha_transf on movimentoestoque; drop function falha_transf()"));
    EXPECT_EQ(movimentos(), 0);
    EXPECT_EQ(saldo(ARROZ, 1), QStringLiteral("10.000"));
    // An empty text, unlike 0.000, means that the target sector holds no balance for the product.
    // A null QString compares equal to an empty one.
    EXPECT_EQ(saldo(ARROZ, 2), QString());
    ASSERT_FALSE(dialogos.shown().isEmpty());
    EXPECT_EQ(dialogos.shown().last().icon, core::MsgIcon::Error);
    // The receipt preview would be a modal dialog, so finding none shows that nothing was offered
    // for printing after the failure.
    for (const auto &d : dialogos.shown())
        EXPECT_NE(d.kind, testsupport::ShownDialog::Modal);
}

TEST_F(TransferenciaEstoque, ConfirmingRefusesAnEmptyListAndAnEmptyTime)
{
    auto f = nova();
    // Entering the quantity proposes 1.
    f->edQuantidade->setText(QStringLiteral("7"));
    // The event is sent straight to the field, so the test does not depend on the window being
    // shown or active.
    QFocusEvent entrada(QEvent::FocusIn);
    QCoreApplication::sendEvent(f->edQuantidade, &entrada);
    EXPECT_EQ(f->edQuantidade->text(), QStringLiteral("1,000"));
    f->btConfirmarClick();
    linha(*f, QStringLiteral("7891000100103"), QStringLiteral("1"));
    // Midnight is the value the screen treats as an empty time, so a transfer at exactly 00:00 is
    // refused.
    f->dtpHora->setTime(QTime(0, 0));
    f->btConfirmarClick();
    EXPECT_EQ(dialogos.messages(),
              (QStringList{QStringLiteral("NÃO EXISTE PRODUTOS A SEREM TRANSFERIDOS"),
                           QStringLiteral("O CAMPO HORÁRIO NÃO PODE SER VAZIO,POR FAVOR PREENCHA O HORÁRIO DA TRANSFERÊNCIA")}));
    EXPECT_EQ(movimentos(), 0);
    // Answering no to the cancel question keeps the rows.
    dialogos.answer(core::MsgResult::No);
    // Even with the answer no, the screen goes back to its idle state. What the answer decides is
    // whether the rows survive.
    f->btCancelarClick();
    EXPECT_EQ(f->lista().size(), 1u);
    EXPECT_TRUE(f->btNovo->isEnabled());
    EXPECT_FALSE(f->btInserir->isEnabled());
    dialogos.answer(core::MsgResult::Yes);
    // The previous cancel left the screen idle, so NOVO opens it again before the second cancel.
    f->btNovoClick();
    f->btCancelarClick();
    EXPECT_TRUE(f->lista().empty());
}

TEST_F(TransferenciaEstoque, ReceiptWidthFollowsTheCashierLayout)
{
    std::vector<backoffice::LinhaTransferencia> l(1);
    l[0].descricao = QStringLiteral("ARROZ BRANCO TIPO 1 PACOTE 5KG EXTRA");
    l[0].qtd_estoque_transferido = core::Quantity::fromInt(3);
    const QStringList r42 = backoffice::TextoTransferencia(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ANA"),
                                                           kAgora, l, 42)
                                .split(QStringLiteral("\r\n"));
    EXPECT_EQ(r42[8], QStringLiteral("ITEM") + QString(28, QLatin1Char(' ')) + QStringLiteral("QUANTIDADE"));
    // The description is cut to 31 characters, the last of them a blank here, and the quantity is
    // right-aligned in 11, which gives the 42 columns.
    EXPECT_EQ(r42[10], QStringLiteral("ARROZ BRANCO TIPO 1 PACOTE 5KG ") + QStringLiteral("      3,000"));
    EXPECT_EQ(r42.last(), QStringLiteral("</linha_simples>                 ASSINATURA </corte_total>"));
    EXPECT_EQ(r42.size(), 18);

    // With no layout saved for the cashier printer the width is 48. After the layout is written
    // the next call returns 42, so the setting is read again and not kept from the first call.
    EXPECT_EQ(backoffice::ColunasImpressoraCaixa(), 48);
    settings_print::LayoutImpressora layout;
    layout.COLUNAS = 42;
    settings_print::GravarLayoutImpressora(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")), layout);
    EXPECT_EQ(backoffice::ColunasImpressoraCaixa(), 42);
}

} // namespace
