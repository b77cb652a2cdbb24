/*
 * Offers the items of a customer's past orders as a checkable tree and hands the marked ones back
 * in two lists. The constructor reads qrVendasCliente once and stores each item's index in its
 * tree row; marca and btConfirmaClick go from row to record through that index. The list must
 * therefore keep its order and size while the dialog lives. The caller finds the result in
 * ItensSelecionados and ItensSelecionadosFracionados after Tag is 1.
 */
#include "delivery/uControleDeliveryVendaAnterior.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace delivery {

using core::conecta;

namespace {
constexpr int kIndice = Qt::UserRole; // the row's index in qrVendasCliente
}

TfrmControleDeliveryVendaAnterior::TfrmControleDeliveryVendaAnterior(QWidget *owner, int id_venda_atual, int id_cliente)
    : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Vendas anteriores"));
    // Read before any widget is made, so that a customer without earlier items ends in Abort with
    // no empty window shown.
    qrVendasCliente = lerVendasAnteriores(core::conexao(), core::RecProj().iEmp, id_venda_atual, id_cliente);
    if (qrVendasCliente.isEmpty()) {
        core::informacao(QStringLiteral("Não existem vendas anteriores para este cliente!"));
        throw core::Abort();
    }
    auto *l = new QVBoxLayout(pnPrincipal);
    grdVendas = new QTreeWidget(pnPrincipal);
    grdVendas->setHeaderLabels({QStringLiteral("Produto"), QStringLiteral("Tamanho"), QStringLiteral("Quantidade"),
                                QStringLiteral("Valor Unit."), QStringLiteral("Acréscimo"), QStringLiteral("Valor Total"),
                                QStringLiteral("Observações"), QStringLiteral("Fracionado")});
    l->addWidget(grdVendas);
    QTreeWidgetItem *grupo = nullptr;
    for (int i = 0; i < qrVendasCliente.size(); ++i) {
        const ItemVendaAnterior &a = qrVendasCliente[i];
        // A new heading starts whenever desc_venda differs from the current one, so rows of one
        // order must arrive together: texts A, A, B give two groups, but A, B, A would give three.
        if (!grupo || grupo->text(0) != a.desc_venda) {
            grupo = new QTreeWidgetItem(grdVendas, {a.desc_venda});
            grupo->setFirstColumnSpanned(true);
            grupo->setExpanded(true);
        }
        auto *it = new QTreeWidgetItem(grupo, {a.descricao_item, a.desc_tamanho, a.qtdevenda.toBr(3), a.vlrvenda.toBr(2),
                                               a.acrescimo.toBr(2), a.valor_total.toBr(2), a.observacao,
                                               a.item_fracionado ? QString::number(a.item_fracionado) : QString()});
        it->setData(0, kIndice, i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // The check state has to be set explicitly: Qt draws no box for an item that has the flag
        // but no state.
        it->setCheckState(0, Qt::Unchecked);
    }
    grdVendas->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    conecta(btConfirma, this, &TfrmControleDeliveryVendaAnterior::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControleDeliveryVendaAnterior::btCancelarClick);
    resize(900, 500);
}

// Collects only the child rows, in screen order. Group headings are left out because they carry no
// kIndice, and a missing value read with toInt() would become 0, the first item.
QList<QTreeWidgetItem *> TfrmControleDeliveryVendaAnterior::linhas() const
{
    QList<QTreeWidgetItem *> out;
    for (int g = 0; g < grdVendas->topLevelItemCount(); ++g)
        for (int k = 0; k < grdVendas->topLevelItem(g)->childCount(); ++k)
            out << grdVendas->topLevelItem(g)->child(k);
    return out;
}

void TfrmControleDeliveryVendaAnterior::marca(int id_venda, int nro_item, bool marcado)
{
    for (QTreeWidgetItem *it : linhas()) {
        const ItemVendaAnterior &a = qrVendasCliente[it->data(0, kIndice).toInt()];
        // Both numbers are compared because an item number alone may occur in several sales. When
        // nothing matches, the tree stays as it is.
        if (a.id_venda == id_venda && a.nro_item == nro_item)
            it->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmControleDeliveryVendaAnterior::btConfirmaClick()
{
    // Emptied first, so that confirming again does not add the same items twice.
    ItensSelecionados.clear();
    ItensSelecionadosFracionados.clear();
    for (QTreeWidgetItem *it : linhas()) {
        if (it->checkState(0) != Qt::Checked)
            continue;
        const ItemVendaAnterior &a = qrVendasCliente[it->data(0, kIndice).toInt()];
        const ItemVenda s{a.id_venda, a.nro_item, a.item_fracionado, a.possui_opcional};
        (a.item_fracionado != 0 ? ItensSelecionadosFracionados : ItensSelecionados) << s;
    }
    if (ItensSelecionados.isEmpty() && ItensSelecionadosFracionados.isEmpty()) {
        core::informacao(QStringLiteral("Nenhum item selecionado!"));
        return;
    }
    Tag = 1;
    accept();
}

void TfrmControleDeliveryVendaAnterior::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace delivery
