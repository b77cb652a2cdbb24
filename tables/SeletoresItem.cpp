#include "tables/SeletoresItem.h"

#include "core/Dialogs.h"
#include "core/RegistroTelas.h"

namespace tables {

namespace {

// Stands in for the pickers while the counter subsystem has installed none.
class SeletorIndisponivel : public SeletorTamanho, public SeletorPreco, public ComposicaoFracionado,
                            public ComposicaoFracionadoTouch {
public:
    FracionadoEscolhido TfrmVendaItemFracionadoTouch(QWidget *, bool, bool, const QString &) override { recusa(); }
    FracionadoEscolhido TfrmVendaItemFracionado(QWidget *, bool, bool, bool, const ContextoPreco &) override
    {
        recusa();
    }
    TamanhoEscolhido TfrmVendaSelecaoTamanho(QWidget *, int) override { recusa(); }
    PrecoEscolhido TfrmVendaSelecaoPreco(QWidget *, int) override { recusa(); }

private:
    // Being noreturn lets the overrides above omit a return value, so this must throw on every
    // path.
    [[noreturn]] static void recusa()
    {
        core::informacao(core::textoTelaIndisponivel());
        throw core::Abort();
    }
};

SeletorIndisponivel g_indisponivel;
SeletorTamanho *g_tamanho = nullptr;
SeletorPreco *g_preco = nullptr;
ComposicaoFracionado *g_fracionado = nullptr;
ComposicaoFracionadoTouch *g_fracionadoTouch = nullptr;

} // namespace

SeletorTamanho &seletorTamanho()
{
    return g_tamanho ? *g_tamanho : g_indisponivel;
}

SeletorPreco &seletorPreco()
{
    return g_preco ? *g_preco : g_indisponivel;
}

ComposicaoFracionado &composicaoFracionado()
{
    return g_fracionado ? *g_fracionado : g_indisponivel;
}

void instalaComposicaoFracionado(ComposicaoFracionado *c)
{
    g_fracionado = c;
}

ComposicaoFracionadoTouch &composicaoFracionadoTouch()
{
    return g_fracionadoTouch ? *g_fracionadoTouch : g_indisponivel;
}

void instalaComposicaoFracionadoTouch(ComposicaoFracionadoTouch *c)
{
    g_fracionadoTouch = c;
}

void instalaSeletorTamanho(SeletorTamanho *s)
{
    g_tamanho = s;
}

void instalaSeletorPreco(SeletorPreco *s)
{
    g_preco = s;
}

} // namespace tables
