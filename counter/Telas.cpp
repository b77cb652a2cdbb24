#include "counter/Telas.h"

#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "counter/uControleContasReceberFiado.h"
#include "counter/uOrcamento.h"
#include "counter/uPDV.h"
#include "counter/uPDVFechamento.h"
#include "counter/uVendaBalcao.h"
#include "counter/uVendaBalcaoTouch.h"
#include "counter/uVendaFiadoCrediario.h"
#include "counter/uVendaItemFracionado.h"
#include "counter/uVendaItemFracionadoTouch.h"
#include "counter/uVendaSelecaoPreco.h"
#include "counter/uVendaSelecaoTamanho.h"
#include "tables/SeletoresItem.h"

namespace counter {

namespace {

// The table screens' pickers, with the counter's dialogs.
class SeletoresDialogos : public tables::SeletorTamanho, public tables::SeletorPreco {
public:
    tables::TamanhoEscolhido TfrmVendaSelecaoTamanho(QWidget *owner, int id_material) override
    {
        const auto f = counter::TfrmVendaSelecaoTamanho::Create(owner, id_material);
        core::dialogs().exec(f.get());
        tables::TamanhoEscolhido out;
        out.Tag = f->Tag;
        if (f->Tag == 1)
            out.tamanho = f->tamanho;
        return out;
    }

    tables::PrecoEscolhido TfrmVendaSelecaoPreco(QWidget *owner, int id_material) override
    {
        const auto f = counter::TfrmVendaSelecaoPreco::Create(owner, id_material);
        if (f->Tag != 1) // a single price came back confirmed without being shown
            core::dialogs().exec(f.get());
        tables::PrecoEscolhido out;
        out.Tag = f->Tag;
        if (f->Tag == 1)
            out.valor = f->valor;
        return out;
    }
};

SeletoresDialogos g_seletores;

// The fractional item composers for the table and delivery screens.
class ComposicaoDialogo : public tables::ComposicaoFracionado, public tables::ComposicaoFracionadoTouch {
public:
    tables::FracionadoEscolhido TfrmVendaItemFracionadoTouch(QWidget *owner, bool item_maior_valor,
                                                             bool setenta_pc_categoria_diferente,
                                                             const QString &tipo_venda) override
    {
        counter::TfrmVendaItemFracionadoTouch f(owner, item_maior_valor, setenta_pc_categoria_diferente, tipo_venda);
        core::dialogs().exec(&f);
        tables::FracionadoEscolhido out;
        out.Tag = f.Tag;
        if (f.Tag == 1) {
            out.cdsItens = f.cdsItens;
            out.cdsVendaItemOpcional = f.cdsVendaItemOpcional;
        }
        return out;
    }

    tables::FracionadoEscolhido TfrmVendaItemFracionado(QWidget *owner, bool preco_editavel, bool item_maior_valor,
                                                        bool setenta_pc_categoria_diferente,
                                                        const tables::ContextoPreco &contexto) override
    {
        counter::TfrmVendaItemFracionado f(owner, preco_editavel, item_maior_valor, setenta_pc_categoria_diferente,
                                           contexto);
        core::dialogs().exec(&f);
        tables::FracionadoEscolhido out;
        out.Tag = f.Tag;
        if (f.Tag == 1)
            out.cdsItens = f.cdsItens;
        return out;
    }
};

ComposicaoDialogo g_composicao;
PlanoFiadoDialogo g_plano;

} // namespace

void registraTelas()
{
    tables::instalaSeletorTamanho(&g_seletores);
    tables::instalaSeletorPreco(&g_seletores);
    // The ribbon's "ORÇAMENTO" entry: the quote id in numero (0 for none).
    core::registraTela(QStringLiteral("TfrmOrcamento"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmOrcamento(a.owner, a.numero); });
    // The ribbon's "CONTAS A RECEBER" entry, with the right it may already have checked.
    core::registraTela(QStringLiteral("TfrmControleContasReceberFiado"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleContasReceberFiado(a.owner, a.permissaoVerificada, a.usuarioPermissao);
    });
    tables::instalaComposicaoFracionado(&g_composicao);
    tables::instalaComposicaoFracionadoTouch(&g_composicao);
    tables::servicosFechamento().planoFiado = &g_plano;
    tables::servicosFechamento().fechamentoBalcao = &criaFechamentoBalcaoOculto;
    // The closing of a counter or checkout sale: the sale id in numero.
    core::registraTela(QStringLiteral("TfrmPDVFechamento"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmPDVFechamento(a.owner, a.numero); });
    // The ribbon's "BALCÃO" and "PDV" entries and the table maps' counter and checkout actions.
    core::registraTela(QStringLiteral("TfrmVendaBalcao"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmVendaBalcao(a.owner); });
    // The touch counter, chosen in their place by CKBALCAOMODOTOUCH.
    core::registraTela(QStringLiteral("TfrmVendaBalcaoTouch"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmVendaBalcaoTouch(a.owner); });
    core::registraTela(QStringLiteral("TfrmPDV"), [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmPDV(a.owner); });
}

} // namespace counter
