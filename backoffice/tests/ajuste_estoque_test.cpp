// The stock adjustment list.
#include "backoffice/tests/estoque_apoio.h"
#include "backoffice/ListaEstoque.h"
#include "backoffice/uAjusteestoque.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

using namespace estoque;
using backoffice::TfrmAjusteestoque;

namespace {

// Drives the screen through its public widgets and click handlers, without showing it. Messages
// land in `dialogos`, and the results are read back from the database with the helpers of the base
// fixture.
class AjusteEstoque : public Teste {
protected:
    // The arguments of the ribbon entry once the menu had ANA confirm the transfer right.
    static core::ArgumentosTela autorizado(int usuario = ANA)
    {
        // Both fields matter: the permission lets the constructor pass without asking, and the
        // user is the one later written to the movements.
        core::ArgumentosTela a;
        a.permissaoVerificada = QStringLiteral("b_permite_transferencia_estoque");
        a.usuarioPermissao = usuario;
        return a;
    }
    // Enters one row the way a user would. Setting the text does not fire the exit handler, so it
    // is called by hand to look up the product before the insert. `mov` 0 is saved as an 'E'
    // movement and 1 as an 'S'. A refused row shows up as a message in `dialogos`, not as a return
    // value.
    static void linha(TfrmAjusteestoque &f, const QString &codigo, const QString &qtd, const QString &obs, int mov = 0)
    {
        f.edCodProduto->setText(codigo);
        f.edCodProdutoExit();
        f.edQuantidade->setText(qtd);
        f.edObservacao->setText(obs);
        f.rgTipomovimento->button(mov)->setChecked(true);
        f.btInserirClick();
    }
};

TEST_F(AjusteEstoque, WithoutAuthorisationTheScreenDoesNotOpen)
{
    // Default arguments carry no verified permission, so the constructor itself opens the
    // authorisation dialog and gives up with Abort.
    EXPECT_THROW(TfrmAjusteestoque(core::ArgumentosTela{}), core::Abort);
    // This is an ASSERT because first() on the next line needs at least one entry.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown().first().kind, testsupport::ShownDialog::Modal);
}

TEST_F(AjusteEstoque, RefusesAnEmptyNoteAMixedKindAndARepeatedItem)
{
    TfrmAjusteestoque f(autorizado());
    EXPECT_TRUE(f.btNovo->isEnabled());
    EXPECT_FALSE(f.btSalvar->isEnabled());
    f.btNovoClick();
    // Once an adjustment has been started, the screen cannot be left through its exit button.
    EXPECT_FALSE(f.btSair->isEnabled());
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("2"), QString());
    // The one row that is accepted. The refusals that follow are measured against it.
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("2"), QStringLiteral("QUEBRA"));
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("1"), QStringLiteral("OUTRA"));
    f.cbsetororigem->setCurrentIndex(1);
    // The same product is refused from another sector too, so the repeat check looks at the item
    // and not at the item and sector together.
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("1"), QStringLiteral("OUTRO SETOR"));
    f.rgTipoestoque->button(1)->setChecked(true);
    // A list holds a single stock kind: with a row of kind 0 present, choosing kind 1 is refused.
    linha(f, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("CEBOLA"));
    f.rgTipoestoque->button(0)->setChecked(true);
    linha(f, QString(), QStringLiteral("1"), QStringLiteral("X"));
    linha(f, QStringLiteral("7891000100110"), QStringLiteral("0"), QStringLiteral("X"));
    linha(f, QStringLiteral("NAOEXISTE"), QStringLiteral("1"), QStringLiteral("X"));
    // Eight rows were tried and one was accepted, yet there are eight messages. The unknown code
    // at the end yields two, first that the product was not found and then that the product is
    // empty.
    EXPECT_EQ(dialogos.messages(),
              (QStringList{QStringLiteral("CAMPO TIPO DE OBSERVAÇÃO NÃO PODE SER VAZIO, POR FAVIR INFORME UMA OBSERVAÇÃO QUE "
                                          "DESCREVA O AJUSTE!"),
                           backoffice::kMsgJaTransferido, backoffice::kMsgJaTransferido, backoffice::kMsgTipoDiferente,
                           QStringLiteral("PRODUTO NÃO PODE SER VAZIO,POR FAVOR INSIRA UM PRODUTO!"),
                           QStringLiteral("QUANTIDADE INVÁLIDA!"),
                           QStringLiteral("PRODUTO NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO QUE ESTEJA CADASTRADO!"),
                           QStringLiteral("PRODUTO NÃO PODE SER VAZIO,POR FAVOR INSIRA UM PRODUTO!")}));
    ASSERT_EQ(f.lista().size(), 1u);
    EXPECT_EQ(f.lista()[0].descricao, QStringLiteral("ARROZ BRANCO TIPO 1 "));
    EXPECT_EQ(movimentos(), 0);
}

TEST_F(AjusteEstoque, WritesOneMovementPerRowWithTheConfirmingUserAndMayGoNegative)
{
    TfrmAjusteestoque f(autorizado());
    f.btNovoClick();
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("15"), QStringLiteral("PERDA"), 1);
    // Index 1 of the sector combo is saved as sector 2, so each row keeps the sector chosen when
    // it was inserted.
    f.cbsetororigem->setCurrentIndex(1);
    linha(f, QStringLiteral("P300"), QStringLiteral("2"), QStringLiteral("CONTAGEM"), 0);
    ASSERT_EQ(f.lista().size(), 2u);
    f.btSalvarClick();
    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, tipo_movimento, observacao, id_usuario, id_setor, "
                                    "valor_custo, valor_venda from movimentoestoque order by id_material")),
              (QStringList{QStringLiteral("100|15.000|S|PERDA|12|1|0.0000|0.0000"),
                           QStringLiteral("300|2.000|E|CONTAGEM|12|2|0.0000|0.0000")}));
    // The stock starts at 10 and 15 leave it: 10 - 15 = -5. The adjustment is not stopped at zero.
    EXPECT_EQ(saldo(ARROZ, 1), QStringLiteral("-5.000"));
    // A product's ingredients move too, into their own sector.
    EXPECT_EQ(linhas(QStringLiteral("select id_composicao, quantidade, id_setor, id_usuario from movimento_estoque_composicao "
                                    "order by 1")),
              (QStringList{QStringLiteral("1|0.400|2|12"), QStringLiteral("2|1.000|2|12")}));
    // The movements carry zero cost and sale values, and the material must still read 8.00 in
    // mat_008 after the save.
    EXPECT_EQ(linhas(QStringLiteral("select mat_008 from materiais where mat_001=100")), QStringList{QStringLiteral("8.00")});
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("PRODUTO ATUALIZADO COM SUCESSO!"));
    // After a successful save the screen is back in its idle state: the list is empty, a new
    // adjustment or leaving is possible, and the entry fields are locked until btNovo is used.
    EXPECT_TRUE(f.lista().empty());
    EXPECT_TRUE(f.btNovo->isEnabled());
    EXPECT_TRUE(f.btSair->isEnabled());
    EXPECT_FALSE(f.btSalvar->isEnabled());
    EXPECT_FALSE(f.btInserir->isEnabled());
    EXPECT_FALSE(f.edObservacao->isEnabled());
}

TEST_F(AjusteEstoque, AFailureInTheMiddleOfTheListWritesNothing)
{
    // The trigger makes the database reject material 101, the second of the three rows, so the
    // failure comes with rows before and after it in the list.
    db().execRaw(QStringLiteral(
        "create function falha_ajuste() returns trigger language plpgsql as $$ begin "
        "if new.id_material = 101 then raise exception 'falha injetada'; end if; return new; end $$;"
        "create trigger falha_ajuste before insert on movimentoestoque for each row execute function falha_ajuste()"));
    {
        TfrmAjusteestoque f(autorizado());
        f.btNovoClick();
        linha(f, QStringLiteral("7891000100103"), QStringLiteral("1"), QStringLiteral("A"));
        linha(f, QStringLiteral("7891000100110"), QStringLiteral("1"), QStringLiteral("B"));
        linha(f, QStringLiteral("C200"), QStringLiteral("1"), QStringLiteral("C"));
        // guarded turns the exception into an error dialog, which the last check of this test
        // looks for.
        core::guarded([&] { f.btSalvarClick(); });
        // The failed save keeps all three rows and leaves saving enabled, so the user can try
        // again without typing them anew.
        EXPECT_EQ(f.lista().size(), 3u);
        EXPECT_TRUE(f.btSalvar->isEnabled());
    }
    // The trigger must go, or it would also reject later inserts of material 101. The checks in
    // the block above are EXPECTs, so a failed one still reaches this line.
    db().execRaw(QStringLiteral("drop trigger falha_ajuste on movimentoestoque; drop function falha_ajuste()"));
    // No movement and an untouched balance of 10 show that the rows are saved as a whole or not at
    // all.
    EXPECT_EQ(movimentos(), 0);
    EXPECT_EQ(saldo(ARROZ, 1), QStringLiteral("10.000"));
    EXPECT_EQ(dialogos.shown().last().icon, core::MsgIcon::Error);
}

TEST_F(AjusteEstoque, RemovingARowAsksFirst)
{
    TfrmAjusteestoque f(autorizado());
    f.btNovoClick();
    linha(f, QStringLiteral("7891000100103"), QStringLiteral("1"), QStringLiteral("A"));
    // The answer is scripted before the call because the question is answered on the spot while
    // excluiLinha runs.
    dialogos.answer(core::MsgResult::Cancel);
    f.excluiLinha(0);
    EXPECT_EQ(f.lista().size(), 1u);
    dialogos.answer(core::MsgResult::Ok);
    f.excluiLinha(0);
    EXPECT_TRUE(f.lista().empty());
    // The question appears on both attempts, including the one that was cancelled.
    EXPECT_EQ(dialogos.messages(), (QStringList{backoffice::kMsgExcluiProduto, backoffice::kMsgExcluiProduto}));
    // Saving an empty list does nothing and shows nothing.
    dialogos.clear();
    f.btSalvarClick();
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(movimentos(), 0);
}

} // namespace
