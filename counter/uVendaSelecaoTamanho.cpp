/*
 * Offers the sizes of one product as rows and returns the letter of the chosen one in tamanho. The
 * constructor loads the list, Create refuses it when empty, and showing the form moves the cursor
 * to the product's default size before the user confirms.
 */
#include "counter/uVendaSelecaoTamanho.h"

#include "core/Dialogs.h"
#include "core/Projeto.h"

namespace counter {

using namespace core;

std::unique_ptr<TfrmVendaSelecaoTamanho> TfrmVendaSelecaoTamanho::Create(QWidget *owner, int id_material)
{
    std::unique_ptr<TfrmVendaSelecaoTamanho> f(new TfrmVendaSelecaoTamanho(owner, id_material));
    f->recusaListaVazia(QStringLiteral("Produto não encontrado!"));
    return f;
}

// The lateral values list turns one product row into five, pairing each size letter with the
// company's name for it and the product's price, a null price reading as 0. The default size is
// trimmed and uppercased first, so " g " marks row G; a null one becomes empty text and marks no
// row.
TfrmVendaSelecaoTamanho::TfrmVendaSelecaoTamanho(QWidget *owner, int id_material)
    : TfrmSelecaoGrade(owner, QStringLiteral("Seleção de Tamanho"), true), qrTamanhoMaterial(new ResultModel(this))
{
    // All five sizes, whatever their prices; 'E' is the extra size.
    abreLista(qrTamanhoMaterial,
              QStringLiteral(
                  "select m.mat_003 as \"desc\", coalesce(upper(trim(m.tamanho_padrao)), '') = t.tamanho as padrao, t.tamanho, "
                  "t.desc_tamanho, coalesce(t.valor, 0) as valor "
                  "from materiais m "
                  "join desc_tamanho_material d on d.id_empresa = m.emp_001 "
                  "cross join lateral (values (1, 'P', d.tamanho_p, m.valor_tam_p), (2, 'M', d.tamanho_m, m.valor_tam_m), "
                  "(3, 'G', d.tamanho_g, m.valor_tam_g), (4, 'GG', d.tamanho_gg, m.valor_tam_gg), "
                  "(5, 'E', d.tamanho_extra, m.valor_tam_extra)) as t (ordem, tamanho, desc_tamanho, valor) "
                  "where m.mat_001 = :id_material and m.emp_001 = :id_empresa order by t.ordem"),
              Params{{QStringLiteral("id_material"), id_material}, {QStringLiteral("id_empresa"), RecProj().iEmp}},
              {{QStringLiteral("desc_tamanho"), QStringLiteral("Tamanho")}, {QStringLiteral("valor"), QStringLiteral("Valor")}});
}

// When no row is marked padrao, the current row stays where the base form left it.
void TfrmVendaSelecaoTamanho::aoMostrar()
{
    for (int i = 0; i < qrTamanhoMaterial->rowCount(); ++i)
        if (qrTamanhoMaterial->field(i, QStringLiteral("padrao")).asBool()) {
            posiciona(i);
            return;
        }
}

void TfrmVendaSelecaoTamanho::btConfirmarClick()
{
    const int linha = linhaAtual();
    if (linha >= 0)
        tamanho = qrTamanhoMaterial->field(linha, QStringLiteral("tamanho")).asString();
    confirma();
}

} // namespace counter
