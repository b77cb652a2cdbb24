// The pickers the table screens open: the stand-in while none is installed, and the scripted fake that
// the table screens' tests install.
#include "core/RegistroTelas.h"
#include "tables/SeletoresItem.h"
#include "testsupport/ComposicaoFracionadoRoteirizada.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SeletoresItemRoteirizados.h"

#include <gtest/gtest.h>

using namespace core;

TEST(seletores_item, ScriptedPickersAnswerInTurnAndRefuseAsTheDialogsDo)
{
    testsupport::ScriptedDialogs dialogos;
    {
        // The fake is in place from here to the end of the block. Sizes and prices are scripted as
        // separate sequences, each used up in the order given.
        testsupport::SeletoresItemRoteirizados seletores;
        seletores.escolheTamanho(QStringLiteral("GG"));
        seletores.deixaTamanho();
        seletores.recusaTamanho();
        seletores.escolhePreco(Currency::fromString(QStringLiteral("22.00")));
        seletores.recusaPreco();

        // Answers go by turn, not by product: the first call gets GG whatever code it passes. Tag
        // 1 means a choice was made.
        const tables::TamanhoEscolhido gg = tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, 100);
        EXPECT_EQ(gg.Tag, 1);
        EXPECT_EQ(gg.tamanho, QStringLiteral("GG"));
        // Leaving the picker is a normal return with Tag 0 and no size, so callers must look at
        // Tag before using the value.
        const tables::TamanhoEscolhido deixado = tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, 101);
        EXPECT_EQ(deixado.Tag, 0);
        EXPECT_TRUE(deixado.tamanho.isEmpty());
        // A refusal shows a warning and then throws Abort, so the caller gets no result to check.
        EXPECT_THROW(tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, 102), Abort);
        // A call beyond the script behaves like leaving the picker instead of failing.
        const tables::TamanhoEscolhido semRoteiro = tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, 103);
        EXPECT_EQ(semRoteiro.Tag, 0);

        const tables::PrecoEscolhido preco = tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, 200);
        EXPECT_EQ(preco.Tag, 1);
        EXPECT_EQ(preco.valor, Currency::fromString(QStringLiteral("22.00")));
        EXPECT_THROW(tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, 201), Abort);

        // The fake records the product of each call, including those that were refused or had no
        // script.
        EXPECT_EQ(seletores.produtosTamanho, (QVector<int>{100, 101, 102, 103}));
        EXPECT_EQ(seletores.produtosPreco, (QVector<int>{200, 201}));
        // One warning comes from each of the two refusals; leaving the picker and running out of
        // script stay silent.
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Produto não encontrado!"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
        EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Produto não encontrado!"));
    }
    // Gone with the fake: the stand-in tells the option is not available and stops the caller's step.
    dialogos.clear();
    EXPECT_THROW(tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, 100), Abort);
    EXPECT_THROW(tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, 100), Abort);
    // One message per refused call, counted from the clear above.
    EXPECT_EQ(dialogos.texts(), (QStringList{textoTelaIndisponivel(), textoTelaIndisponivel()}));
}

TEST(seletores_item, ScriptedComposerAnswersInTurnAndTheStandInRefuses)
{
    testsupport::ScriptedDialogs dialogos;
    {
        testsupport::ComposicaoFracionadoRoteirizada composicao;
        tables::ItemFracionado sabor;
        sabor.id_material = 100;
        sabor.valor_fracionado = Currency::fromString(QStringLiteral("22.50"));
        // One confirmed answer with two flavours is queued, followed by one where the dialog is
        // left.
        composicao.confirma({sabor, sabor});
        composicao.deixa();

        // The flags are true, false, true here and false, true, false in the next call. The
        // requests recorded below show the middle one as item_maior_valor and the outer two as
        // preco_editavel and setenta_pc.
        const auto ok = tables::composicaoFracionado().TfrmVendaItemFracionado(nullptr, true, false, true,
                                                                                tables::ContextoPreco::mapa(QStringLiteral("M")));
        EXPECT_EQ(ok.Tag, 1);
        ASSERT_EQ(ok.cdsItens.size(), 2);
        EXPECT_EQ(ok.cdsItens[1].valor_fracionado, Currency::fromString(QStringLiteral("22.50")));
        // An empty context is recorded as Nenhuma, in contrast to the MapaMesas of the first call.
        const auto deixado = tables::composicaoFracionado().TfrmVendaItemFracionado(nullptr, false, true, false, {});
        EXPECT_EQ(deixado.Tag, 0);
        EXPECT_TRUE(deixado.cdsItens.isEmpty());
        ASSERT_EQ(composicao.pedidos.size(), 2);
        EXPECT_TRUE(composicao.pedidos[0].preco_editavel);
        EXPECT_TRUE(composicao.pedidos[0].setenta_pc);
        EXPECT_EQ(composicao.pedidos[0].contexto.tela, tables::ContextoPreco::MapaMesas);
        EXPECT_EQ(composicao.pedidos[0].contexto.tipo_venda, QStringLiteral("M"));
        EXPECT_TRUE(composicao.pedidos[1].item_maior_valor);
        EXPECT_EQ(composicao.pedidos[1].contexto.tela, tables::ContextoPreco::Nenhuma);
        EXPECT_EQ(dialogos.count(), 0);
    }
    EXPECT_THROW(tables::composicaoFracionado().TfrmVendaItemFracionado(nullptr, false, false, false, {}), Abort);
    EXPECT_EQ(dialogos.texts(), QStringList{textoTelaIndisponivel()});
}

TEST(seletores_item, ScriptedTouchComposerGivesFlavoursWithTheirOptionals)
{
    testsupport::ScriptedDialogs dialogos;
    {
        // The same fake serves both the ordinary and the touch composer; the touch flag in the
        // recorded request tells which one was opened.
        testsupport::ComposicaoFracionadoRoteirizada composicao;
        tables::ItemFracionado sabor;
        sabor.nro_item = 1;
        tables::OpcionalFracionado borda;
        // The optional points to flavour 1 through id_vendaitem, the number given to sabor above.
        borda.id_venda = borda.id_vendaitem = 1;
        borda.id_opcional = 7;
        composicao.confirma({sabor, sabor}, {borda});
        // The touch composer takes two flags and the plain sale type, where the ordinary one takes
        // three flags and a price context.
        const auto ok = tables::composicaoFracionadoTouch().TfrmVendaItemFracionadoTouch(nullptr, true, false, QStringLiteral("M"));
        EXPECT_EQ(ok.Tag, 1);
        ASSERT_EQ(ok.cdsVendaItemOpcional.size(), 1);
        EXPECT_EQ(ok.cdsVendaItemOpcional[0].id_opcional, 7);
        ASSERT_EQ(composicao.pedidos.size(), 1);
        EXPECT_TRUE(composicao.pedidos[0].touch);
        EXPECT_EQ(composicao.pedidos[0].tipo_venda, QStringLiteral("M"));
        // The single scripted answer is used up, so this call returns as if the dialog had been
        // left.
        EXPECT_EQ(tables::composicaoFracionadoTouch().TfrmVendaItemFracionadoTouch(nullptr, false, false, {}).Tag, 0);
    }
    EXPECT_THROW(tables::composicaoFracionadoTouch().TfrmVendaItemFracionadoTouch(nullptr, false, false, {}), Abort);
}
