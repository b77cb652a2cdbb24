/*
 * Lists the still active items of one sale, lets the operator pick one by its position number, and
 * marks it as cancelled together with a user id and a reason. The constructor builds the form and
 * calls abreItens, which fills the grid; edItemExit turns the typed number into a row kept in
 * m_linha, and btConfirmaClick works from that row. An item that belongs to a fraction group is
 * cancelled with its whole group, after a question. Tag tells the outcome: 1 after a cancellation,
 * 0 when the operator gives up.
 */
#include "counter/uControlePDVCancItem.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace counter {

using namespace core;

namespace {
constexpr int TamanhoJustificativa = 200; // vendaitem.justificativa_cancelamento
}

TfrmControlePDVCancItem::TfrmControlePDVCancItem(QWidget *owner, int id_usuario_acao_, int id_venda)
    : TfrmModelo(owner), id_usuario_acao(id_usuario_acao_), cdsItens(new ResultModel(this)), m_idVenda(id_venda)
{
    setWindowTitle(QStringLiteral("Cancelar Produto"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    raiz->setContentsMargins(0, 0, 0, 0);
    cxGrid = new QTableView(pnPrincipal);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid stays out of the keyboard path: the row to cancel comes from the number in edItem,
    // which btConfirmaClick resolves again, not from the highlight alone.
    cxGrid->setFocusPolicy(Qt::NoFocus);
    cxGrid->verticalHeader()->hide();
    cxGrid->setModel(cdsItens);
    raiz->addWidget(cxGrid, 1);

    auto *form = new QFormLayout;
    edItem = new QLineEdit(pnPrincipal);
    edItem->setObjectName(QStringLiteral("edItem"));
    // Digits only, so no sign or separator can be typed. The empty text is also acceptable to the
    // validator, which is why edItemExit and btConfirmaClick each deal with it.
    edItem->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edItem));
    lbDescricao = new QLabel(pnPrincipal);
    lbDescricao->setObjectName(QStringLiteral("lbDescricao"));
    auto *linhaItem = new QHBoxLayout;
    linhaItem->addWidget(edItem);
    linhaItem->addWidget(lbDescricao, 1);
    form->addRow(QStringLiteral("Item"), linhaItem);
    edMotivo = new QLineEdit(pnPrincipal);
    edMotivo->setObjectName(QStringLiteral("edMotivo"));
    edMotivo->setMaxLength(TamanhoJustificativa);
    form->addRow(QStringLiteral("Informe o motivo do cancelamento do item "), edMotivo);
    lbUsuario = new QLabel(pnPrincipal);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    form->addRow(QStringLiteral("Usuário"), lbUsuario);
    raiz->addLayout(form);

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmControlePDVCancItem::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControlePDVCancItem::btCancelarClick);
    // editingFinished comes on Enter as well as on loss of focus, so the description and the
    // highlighted row follow the number before the operator reaches the reason.
    connect(edItem, &QLineEdit::editingFinished, this, [this] { guarded([this] { edItemExit(); }); });
    teclas()->enterComoTab = true; // Enter on "Confirma" presses it
    resize(720, 400);

    const Result u = conexao().exec(QStringLiteral("select usu_002 from usuarios where usu_001 = :id"),
                                    Params{{QStringLiteral("id"), id_usuario_acao}});
    // An id without a row in usuarios leaves the name blank; the cancellation still records
    // id_usuario_acao, not this text.
    nNomeUsuario = u.isEmpty() ? QString() : u.field(0, 0).asString();
    lbUsuario->setText(nNomeUsuario);
    abreItens();
}

// Reloads the active rows and drops the current choice. ordem_item is numbered after the status
// filter: active rows with ite_001 2, 5 and 7 show as 1, 2 and 3, so the number typed is a
// position and nro_item holds the real key. desconto_perc is the discount over quantity times
// price plus surcharge: 2 x 10.00 with a discount of 5.00 gives 25.00. A zero quantity or price
// makes the base null through nullif, and the outer coalesce turns the result into 0 instead of a
// division by zero.
void TfrmControlePDVCancItem::abreItens()
{
    const Result r = conexao().exec(
        QStringLiteral(
            "select vi.ite_001 as nro_item, cast(row_number() over (order by vi.ite_001) as integer) as ordem_item, "
            "m.mat_003 as descricao_item, vi.ite_002 as qtdevenda, vi.ite_003 as vlrvenda, "
            "coalesce(vi.desconto, 0) as desconto, "
            "coalesce(round(coalesce(vi.desconto, 0) * 100 / nullif(case when coalesce(vi.ite_002, 0) = 0 "
            "or coalesce(vi.ite_003, 0) = 0 then 0 else vi.ite_002 * vi.ite_003 + coalesce(vi.acrescimo, 0) end, 0), 2), 0) "
            "as desconto_perc, "
            "vi.ite_005 as valor_total, vi.mat_001 as id_material, coalesce(vi.item_fracionado, 0) as item_fracionado, "
            "coalesce(vi.acrescimo, 0) as acrescimo, v.ven_024 as tipo_venda, v.ven_029 as numero_venda, "
            "case when v.ven_024 = 'C' then 'COMANDA ' || cast(v.ven_026 as varchar) else cast(me.mes_003 as varchar) end "
            "as mesa, "
            "case when coalesce(vi.item_fracionado, 0) <> 0 then 'SIM' else '' end as fracionado "
            "from vendaitem vi "
            "join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
            "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            "left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001 "
            "where vi.emp_001 = :emp and vi.ven_001 = :venda and vi.sit_001 not in (0, 1, 2, 3) "
            "order by vi.ite_001"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("venda"), m_idVenda}});
    cdsItens->setResult(r);
    const QStringList visiveis{QStringLiteral("ordem_item"), QStringLiteral("descricao_item"), QStringLiteral("qtdevenda"),
                               QStringLiteral("vlrvenda"),   QStringLiteral("desconto"),       QStringLiteral("desconto_perc"),
                               QStringLiteral("valor_total"), QStringLiteral("fracionado")};
    const QStringList legendas{QStringLiteral("Item"),  QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                               QStringLiteral("Valor"), QStringLiteral("Desconto"),  QStringLiteral("Desc. %"),
                               QStringLiteral("Total"), QStringLiteral("Fracionado")};
    // Hidden columns remain in the model: nro_item and item_fracionado are read from it when the
    // cancellation is confirmed.
    for (int c = 0; c < r.columnCount(); ++c)
        cxGrid->setColumnHidden(c, !visiveis.contains(r.columnName(c)));
    for (int i = 0; i < visiveis.size(); ++i)
        cdsItens->setCaption(visiveis[i], legendas[i]);
    // Row indexes of the former result mean nothing in the new one.
    defineLinha(-1);
}

// Keeps m_linha and the grid's highlight in step; a negative index means no row is chosen.
void TfrmControlePDVCancItem::defineLinha(int linha)
{
    m_linha = linha;
    if (linha >= 0)
        cxGrid->selectRow(linha);
    else
        cxGrid->clearSelection();
}

void TfrmControlePDVCancItem::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edItem->setFocus();
}

// Finds the row whose ordem_item equals the typed number and makes it current. Empty text returns
// false without a message, while an unknown number warns. On false m_linha keeps its earlier
// value, so callers may use it only after true.
bool TfrmControlePDVCancItem::edItemExit()
{
    const QString texto = edItem->text().trimmed();
    if (texto.isEmpty()) {
        lbDescricao->clear();
        return false;
    }
    // A number too large for int converts to 0, which matches no row because positions start at 1.
    const int numero = texto.toInt();
    for (int i = 0; i < cdsItens->rowCount(); ++i)
        if (cdsItens->field(i, QStringLiteral("ordem_item")).asInt() == numero) {
            lbDescricao->setText(cdsItens->field(i, QStringLiteral("descricao_item")).asString());
            defineLinha(i);
            return true;
        }
    lbDescricao->clear();
    edItem->setFocus();
    aviso(QStringLiteral("Item não encontrado!"));
    return false;
}

void TfrmControlePDVCancItem::btConfirmaClick()
{
    // Checked here because edItemExit stays silent on empty text.
    if (edItem->text().trimmed().isEmpty()) {
        lbDescricao->clear();
        aviso(QStringLiteral("Digite o número do item!"));
        edItem->setFocus();
        return;
    }
    if (!edItemExit()) // it told the item was not found
        return;
    // Zero means the item stands alone; another value is the group number shared by its rows.
    const int grupo = cdsItens->field(m_linha, QStringLiteral("item_fracionado")).asInt();
    if (grupo != 0) {
        MessageRequest req;
        req.text = QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão "
                                  "removidos. Deseja continuar?");
        req.title = QStringLiteral("Confirmação");
        req.icon = MsgIcon::Information;
        req.buttons = MsgButtons::YesNo;
        req.defaultButton = MsgResult::Yes;
        if (dialogs().message(req, this) != MsgResult::Yes)
            return;
    }
    const QString motivo = edMotivo->text(); // stored as typed
    // Spaces alone count as no reason, but only when the setting demands one; otherwise a blank
    // reason is accepted.
    if (motivo.trimmed().isEmpty() && settings_print::chaves::CKEXIGEJUSTIFICATIVACANCITEMPDV.ler()) {
        aviso(QStringLiteral("Informe o motivo do cancelamento para continuar!"));
        edMotivo->setFocus();
        return;
    }
    // The item, or every active row of its fraction group.
    try {
        // With grupo 12 the case matches each row whose item_fracionado is 12; with grupo 0 it
        // matches just the ite_001 of the chosen row. The status filter is repeated so that rows
        // of the group already cancelled keep their own user and reason.
        conexao().exec(QStringLiteral("update vendaitem set sit_001 = 2, id_usuario_cancelamento = :usuario, "
                                      "justificativa_cancelamento = :motivo "
                                      "where emp_001 = :emp and ven_001 = :venda and sit_001 not in (0, 1, 2, 3) "
                                      "and case when :grupo <> 0 then item_fracionado = :grupo else ite_001 = :item end"),
                       Params{{QStringLiteral("usuario"), id_usuario_acao},
                              {QStringLiteral("motivo"), motivo},
                              {QStringLiteral("emp"), RecProj().iEmp},
                              {QStringLiteral("venda"), m_idVenda},
                              {QStringLiteral("grupo"), grupo},
                              {QStringLiteral("item"), cdsItens->field(m_linha, QStringLiteral("nro_item")).asInt()}});
    } catch (const DbError &e) {
        // After a database error the dialog stays open with the typed data, and Tag is left as it
        // was.
        erroBanco(e, QStringLiteral("Não foi possível cancelar o item."));
        return;
    }
    abreItens();
    // Set before accept() so that the result is in place when the dialog closes.
    Tag = 1;
    accept();
}

void TfrmControlePDVCancItem::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace counter
