#include "counter/Telas.h"

#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "counter/uOrcamento.h"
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

} // namespace

void registraTelas()
{
    tables::instalaSeletorTamanho(&g_seletores);
    tables::instalaSeletorPreco(&g_seletores);
    // The ribbon's "ORÇAMENTO" entry: the quote id in numero (0 for none).
    core::registraTela(QStringLiteral("TfrmOrcamento"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmOrcamento(a.owner, a.numero); });
}

} // namespace counter
