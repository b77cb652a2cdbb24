/*
 * Lets the operator pick the seller of a sale and returns that user's id and name. Create loads
 * the list and refuses an empty one; on showing, the cursor goes to the session's own user if
 * listed, so a seller at the counter can simply confirm.
 */
#include "counter/uVendaSelecaoVendedor.h"

#include "core/Dialogs.h"
#include "core/Projeto.h"

namespace counter {

using namespace core;

std::unique_ptr<TfrmVendaSelecaoVendedor> TfrmVendaSelecaoVendedor::Create(QWidget *owner)
{
    std::unique_ptr<TfrmVendaSelecaoVendedor> f(new TfrmVendaSelecaoVendedor(owner));
    f->recusaListaVazia(QStringLiteral("Não foi encontrado nenhum usuário com a função de vendedor!"));
    return f;
}

TfrmVendaSelecaoVendedor::TfrmVendaSelecaoVendedor(QWidget *owner)
    : TfrmSelecaoGrade(owner, QStringLiteral("Seleção de Vendedor"), false), qrVendedor(new ResultModel(this))
{
    // The name is cut to 30 characters in the query, so nome_usuario gets the cut name too.
    // Sorting uses the full name, then the id, which keeps namesakes in a fixed order.
    abreLista(qrVendedor,
              QStringLiteral("select usu_001 as id_usuario, cast(left(usu_002, 30) as varchar(30)) as nome from usuarios "
                             "where sit_001 = 4 and b_funcao_vendedor order by usu_002, usu_001"),
              {}, {{QStringLiteral("id_usuario"), QStringLiteral("Código")}, {QStringLiteral("nome"), QStringLiteral("Nome")}});
}

void TfrmVendaSelecaoVendedor::aoMostrar()
{
    for (int i = 0; i < qrVendedor->rowCount(); ++i)
        if (qrVendedor->field(i, QStringLiteral("id_usuario")).asInt() == RecProj().iUsuario) {
            posiciona(i);
            return;
        }
}

void TfrmVendaSelecaoVendedor::btConfirmarClick()
{
    const int linha = linhaAtual();
    // Without a current row nothing is written and the form stays unconfirmed.
    if (linha < 0)
        return;
    id_usuario = qrVendedor->field(linha, QStringLiteral("id_usuario")).asInt();
    nome_usuario = qrVendedor->field(linha, QStringLiteral("nome")).asString();
    confirma();
}

} // namespace counter
