/*
 * Runs the follow-up steps of a sale that is already closed. finalizaFechamento tests the
 * condition of each step in a fixed order and hands the step to passo, so a failing one does not
 * keep the later ones from running. cedeTroco asks first, then lets the user pick a waiter and
 * records the amount.
 */
#include "tables/FinalFechamento.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uBuscaRegistro.h"
#include "settings_print/ImpressaoCupom.h"
#include "tables/ImpressaoFechamento.h"

namespace tables {

using namespace core;

namespace {

// Runs a step after the sale is closed: an error is shown and the next step still runs.
void passo(const std::function<void()> &f)
{
    guarded(f);
}

void cedeTroco(Connection &c, DialogService &dialogos, QWidget *owner, const FinalFechamento &f)
{
    MessageRequest q;
    q.text = QStringLiteral("Deseja ceder o troco de RS %1 ao garçom?").arg(f.troco.toBr(2, false));
    q.title = QStringLiteral("Confirmação");
    q.icon = MsgIcon::Question;
    q.buttons = MsgButtons::YesNo;
    q.defaultButton = MsgResult::No;
    if (dialogos.message(q) != MsgResult::Yes)
        return;
    TfrmBuscaRegistro busca(owner, QStringLiteral(" select usu_001, usu_002 from usuarios "), {1}, {QStringLiteral("Garçom")}, 0, 0,
                            QStringLiteral(" sit_001=4 and b_funcao_garcom"), 600, 550);
    dialogos.exec(&busca);
    // A Tag other than 1 or an id not above zero ends the step with nothing recorded; empty or
    // non-numeric text converts to 0 and ends it too.
    if (busca.Tag != 1 || busca.valor_retorno.toInt() <= 0)
        return;
    c.exec(QStringLiteral(" insert into trocogarcom (id_caixa, id_empresa, id_usuario, id_venda, valor)  values (:id_caixa, :id_empresa, "
                          ":id_usuario, :id_venda, :valor) "),
           Params{{QStringLiteral("id_caixa"), f.id_caixa},
                  {QStringLiteral("id_empresa"), f.id_empresa},
                  {QStringLiteral("id_usuario"), busca.valor_retorno.toInt()},
                  {QStringLiteral("id_venda"), f.id_venda},
                  {QStringLiteral("valor"), QVariant::fromValue(f.troco)}});
}

} // namespace

void finalizaFechamento(Connection &c, DialogService &dialogos, QWidget *owner, const FinalFechamento &f)
{
    // Calling an empty std::function would throw, so a sale without a receipt is sorted out here.
    if (f.imprimeRecibo)
        passo(f.imprimeRecibo);
    if (!f.documento_fiscal && f.utiliza_painel_senha && f.tipo_venda == QLatin1String("B"))
        passo([&] { ImprimePainelSenha(QString::number(f.nro_venda)); });
    // Strictly above zero: with change of exactly 0.00 the question is not asked.
    if (f.cede_troco_garcom && f.troco > Currency())
        passo([&] { cedeTroco(c, dialogos, owner, f); });
    if (f.utiliza_gaveta)
        passo([] { settings_print::AbrirGaveta(false); });
}

} // namespace tables
