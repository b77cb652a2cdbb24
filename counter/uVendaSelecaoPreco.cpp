/*
 * Turns the price columns of one product into a short pick list and hands back the chosen amount
 * in valor. Create runs the query through the constructor, refuses an empty list, and confirms by
 * itself when a single price is left, so a choice is needed only with two or three rows.
 */
#include "counter/uVendaSelecaoPreco.h"

#include "core/Dialogs.h"
#include "core/Projeto.h"

namespace counter {

using namespace core;

std::unique_ptr<TfrmVendaSelecaoPreco> TfrmVendaSelecaoPreco::Create(QWidget *owner, int id_material)
{
    std::unique_ptr<TfrmVendaSelecaoPreco> f(new TfrmVendaSelecaoPreco(owner, id_material));
    f->recusaListaVazia(QStringLiteral("Produto não encontrado!"));
    // This needs a current row before the form is shown, since btConfirmarClick returns
    // unconfirmed while linhaAtual is negative.
    if (f->qrTamanhoMaterial->rowCount() == 1)
        f->btConfirmarClick();
    return f;
}

TfrmVendaSelecaoPreco::TfrmVendaSelecaoPreco(QWidget *owner, int id_material)
    : TfrmSelecaoGrade(owner, QStringLiteral("Seleção de preço de venda"), true), qrTamanhoMaterial(new ResultModel(this))
{
    // A null price fails the valor > 0 test as well. With mat_008 10, valor_tabela2 0 and
    // valor_atacado 8, the rows are "A vista" and "Atacado".
    abreLista(qrTamanhoMaterial,
              QStringLiteral("select m.mat_003 as \"desc\", o.descricao, o.valor "
                             "from materiais m "
                             "cross join lateral (values (1, 'A vista', m.mat_008), (2, 'A prazo', m.valor_tabela2), "
                             "(3, 'Atacado', m.valor_atacado)) as o (ordem, descricao, valor) "
                             "where m.mat_001 = :id_material and m.emp_001 = :id_empresa and o.valor > 0 order by o.ordem"),
              Params{{QStringLiteral("id_material"), id_material}, {QStringLiteral("id_empresa"), RecProj().iEmp}},
              {{QStringLiteral("descricao"), QStringLiteral("Opção")}, {QStringLiteral("valor"), QStringLiteral("Valor")}});
}

void TfrmVendaSelecaoPreco::btConfirmarClick()
{
    const int linha = linhaAtual();
    if (linha < 0)
        return;
    valor = qrTamanhoMaterial->field(linha, QStringLiteral("valor")).asCurrency();
    if (valor <= Currency()) {
        aviso(QStringLiteral("Valor inválido!"));
        return;
    }
    confirma();
}

} // namespace counter
