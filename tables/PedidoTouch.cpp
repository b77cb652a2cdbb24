/*
 * Turns an order picked on a touch screen into items of an open sale. The sale is locked first,
 * then one order number is taken, and each pick goes through gravaItemMesa, which either adds a
 * row or grows an existing one. Optionals follow their new row, and the sale total is recomputed
 * before the single commit. Numbers local to the order are translated into the sale's own along
 * the way.
 */
#include "tables/PedidoTouch.h"

#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/uMenu.h"
#include "tables/LancamentoItem.h"
#include "tables/VendaMesa.h"

#include <QHash>

namespace tables {

using core::Params;

Currency PedidoTouch::total() const
{
    Currency t;
    for (const ItemInserido &i : itens)
        t += i.valor_total;
    return t;
}

ResultadoPedido gravaPedidoTouch(core::Connection &c, const core::Sessao &s, int id_venda, const QString &tipo_venda,
                                 int id_garcom, bool agrupar, const PedidoTouch &pedido)
{
    ResultadoPedido res;
    if (pedido.itens.isEmpty())
        return res;
    core::Transaction t(c);
    // The lock comes before any number is worked out, so another terminal taking the same lock
    // waits until this order is finished.
    if (!travaVendaAberta(c, s.iEmp, id_venda))
        return res;
    res.numero_pedido = core::NovoId(c, QStringLiteral("vendaitem"), QStringLiteral("numero_pedido"), s.iEmp,
                                     QStringLiteral("emp_001"), QStringLiteral(" ven_001 = %1").arg(id_venda));
    QHash<int, int> grupos; // the order's group -> the sale's group
    for (const ItemInserido &i : pedido.itens) {
        NovoItemMesa n;
        n.id_venda = id_venda;
        n.tipo_venda = tipo_venda;
        n.id_material = i.id_material;
        n.quantidade = i.quantidade;
        n.valor_unit = i.valor_unitario;
        n.valor_total = i.valor_total;
        n.observacao = i.observacao;
        n.id_garcom = id_garcom;
        n.impressora = i.cod_impressora;
        n.tamanho = i.tamanho.trimmed();
        n.b_venda_tamanho = i.b_venda_tamanho;
        n.b_70pc_valor_unit = i.b_exige_70pc_valor_unit;
        n.numero_pedido = res.numero_pedido;
        n.imprimir = true;
        // This sets the optional even when the discount is zero, so gravaItemMesa keeps the
        // order's price and looks up no promotion.
        n.desconto = i.desconto;
        if (i.item_fracionado > 0) {
            // The group number is fetched when a group first appears, after the rows of groups met
            // earlier were written. Picks with groups 0, 1, 1, 2 fetch two numbers, and both parts
            // of group 1 share the first.
            if (!grupos.contains(i.item_fracionado))
                grupos.insert(i.item_fracionado, proximoFracionado(c, s.iEmp, id_venda));
            n.item_fracionado = grupos.value(i.item_fracionado);
        }
        // A part of a fraction group never joins another item.
        const ResultadoInsercao r = gravaItemMesa(c, s, n, agrupar && n.item_fracionado == 0);
        // The same number can appear twice when two picks are grouped into one item.
        res.itens << r.nro_item;
        if (r.agrupado) {
            ++res.agrupados;
            continue;
        }
        // Optionals refer to the pick's number within the order, while the table needs the sale's
        // item number. If pick 2 became item 7, its optionals are stored under 7.
        for (const OpcionalInserido &o : pedido.opcionais)
            if (o.item == i.item)
                c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) "
                                      "values (:venda, :emp, :item, :opcional)"),
                       Params{{QStringLiteral("venda"), id_venda},
                              {QStringLiteral("emp"), s.iEmp},
                              {QStringLiteral("item"), r.nro_item},
                              {QStringLiteral("opcional"), o.id_opcional}});
    }
    AtualizaTotalVenda(c, s.iEmp, id_venda);
    t.commit();
    // Set only after the commit, so the early returns above report false.
    res.gravado = true;
    return res;
}

void imprimeProducaoAgora()
{
    if (core::TfrmMenu *m = core::frmMenu())
        m->ImprimePedidosProducao();
}

} // namespace tables
