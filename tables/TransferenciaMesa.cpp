/*
 * Moves a sale to another table, joins several sales into one and hands single items to another
 * sale, all through SQL on the caller's connection. The reading functions build the lists to pick
 * from; the writing ones take the chosen ids and each run in one transaction. Joining and
 * transferring share one path: take the next item number of the receiving sale, copy the row with
 * its optionals, and only then delete the source. Fraction groups are renumbered on the way,
 * because a group number belongs to its own sale.
 */
#include "tables/TransferenciaMesa.h"

#include "core/Database.h"
#include "core/uFuncoes.h"
#include "tables/RegrasMesa.h"
#include "tables/VendaMesa.h"

namespace tables {

using namespace core;

namespace {

// Shared by the two table queries, which must name their tables m (mesa) and v (venda) and add
// descricao_mesa themselves. The sale's status wins over the table's; a table joined to no sale
// gives id_venda 0, value 0, cod_venda -1 and its own status.
const QString colunasMesa = QStringLiteral(
    "m.mes_001 as id_mesa, coalesce(v.ven_001, 0) as id_venda, m.mes_003 as nro_mesa, "
    "coalesce(v.ven_009, 0) as valor_venda, coalesce(v.sit_001, m.sit_001) as status, "
    "coalesce(v.ven_029, -1) as cod_venda, "
    "case when coalesce(v.sit_001, m.sit_001) = 4 then 'LIVRE' else fn_situacoes(coalesce(v.sit_001, m.sit_001)) end "
    "as desc_status");

// Reads by column name, so the aliases in colunasMesa and the descricao_mesa of each query have to
// keep these spellings.
MesaMover mesaDaLinha(const Result &r, int i)
{
    MesaMover m;
    m.id_mesa = r.field(i, QStringLiteral("id_mesa")).asInt();
    m.id_venda = r.field(i, QStringLiteral("id_venda")).asInt();
    m.nro_mesa = r.field(i, QStringLiteral("nro_mesa")).asInt();
    m.descricao_mesa = r.field(i, QStringLiteral("descricao_mesa")).asString();
    m.valor_venda = r.field(i, QStringLiteral("valor_venda")).asCurrency();
    m.status = r.field(i, QStringLiteral("status")).asInt();
    m.cod_venda = r.field(i, QStringLiteral("cod_venda")).asInt();
    m.desc_status = r.field(i, QStringLiteral("desc_status")).asString();
    return m;
}

// Copies one item row (and its optionals) of a sale into another under the given number and group;
// the optionals of the source item are deleted with `removeOrigem`.
void copiaItem(Connection &c, int emp, int origem, int item, int destino, int novoItem, const QVariant &grupo,
               bool comoAtivo)
{
    // With comoAtivo the copy starts afresh: status 4, not delivered, b_producao set, no order
    // number and the 70% mark cleared. Without it those five columns keep the source's values. The
    // other columns are copied as they are in both cases. The source row stays, and the caller
    // deletes it afterwards.
    c.exec(QStringLiteral(
               "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, ite_006, gar_001, "
               "ite_013, ite_012, ite_011, ite_008, tamanho, b_venda_tamanho, quantidade_impressao, desconto, acrescimo, "
               "sit_001, item_fracionado, b_70pc_valor_unit, b_entregue, b_producao, numero_pedido) "
               "select emp_001, :destino, :novo, mat_001, ite_002, ite_003, ite_005, ite_006, gar_001, ite_013, ite_012, "
               "ite_011, ite_008, tamanho, b_venda_tamanho, quantidade_impressao, desconto, acrescimo, "
               "case when :ativo then 4 else sit_001 end, :grupo, "
               "case when :ativo then false else b_70pc_valor_unit end, case when :ativo then false else b_entregue end, "
               "case when :ativo then true else b_producao end, case when :ativo then null else numero_pedido end "
               "from vendaitem where emp_001 = :emp and ven_001 = :origem and ite_001 = :item"),
           Params{{QStringLiteral("destino"), destino},
                  {QStringLiteral("novo"), novoItem},
                  {QStringLiteral("ativo"), comoAtivo},
                  {QStringLiteral("grupo"), grupo},
                  {QStringLiteral("emp"), emp},
                  {QStringLiteral("origem"), origem},
                  {QStringLiteral("item"), item}});
    // The optionals hang on the sale and item number, so they are written again under the new
    // pair; the source's own stay until the caller deletes them.
    c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) "
                          "select :destino, id_empresa, :novo, id_opcional from vendaitemopcional "
                          "where id_empresa = :emp and id_venda = :origem and id_vendaitem = :item"),
           Params{{QStringLiteral("destino"), destino},
                  {QStringLiteral("novo"), novoItem},
                  {QStringLiteral("emp"), emp},
                  {QStringLiteral("origem"), origem},
                  {QStringLiteral("item"), item}});
}

// New fraction groups of the receiving sale: one per source group, in the order the items come; a plain
// item (no group, or group 0) keeps no group.
class NovosGrupos {
public:
    NovosGrupos(Connection &c, int emp, int venda) : m_c(c), m_emp(emp), m_venda(venda) {}
    // Translates the group of a source row into one of the receiving sale. Null stays null; 0 also
    // means a plain item and comes back as null or as 0, by zeroComoNulo: the transfer asks for
    // null, the join keeps 0.
    QVariant grupo(const QVariant &origem, bool zeroComoNulo)
    {
        if (origem.isNull())
            return QVariant();
        const int g = origem.toInt();
        if (g == 0)
            return zeroComoNulo ? QVariant() : QVariant(0);
        // Only the last source group is remembered, so the parts of a group have to come one after
        // the other: 3, 3, 5 asks for two new numbers, the first shared by both parts of group 3.
        if (g != m_ultimo) {
            m_atual = proximoFracionado(m_c, m_emp, m_venda);
            m_ultimo = g;
        }
        return m_atual;
    }
    // Needed between source sales, whose group numbers can coincide: if one sale ends with group 1
    // and the next begins with group 1, both would land in the same new group. 0 can serve as
    // "none" because grupo returns before comparing it.
    void reinicia() { m_ultimo = 0; }

private:
    Connection &m_c;
    int m_emp, m_venda;
    int m_ultimo = 0, m_atual = 0;
};

} // namespace

// The inner join means a sale that points at no table, such as a comanda without one, gives
// nullopt, just like an unknown sale. The description here is the table's name alone, while
// mesasLivres puts the number before it.
std::optional<MesaMover> lerMesaDaVenda(Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select %1, m.mes_002 as descricao_mesa from venda v "
                                           "join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
                                           "where v.emp_001 = :emp and v.ven_001 = :venda")
                                .arg(colunasMesa),
                            Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}});
    if (r.isEmpty())
        return std::nullopt;
    return mesaDaLinha(r, 0);
}

QList<MesaMover> mesasLivres(Connection &c, int id_empresa, int nro_mesa)
{
    // The sale's status is tested in the join and not in the where, so a table without such a sale
    // still yields a row, with its own status. A table in status 4 without a sale passes; one in
    // 19 gives 19, and one held by a sale gives 8 or 21, so both drop out.
    const Result r = c.exec(
        QStringLiteral("select %1, trim(m.mes_003::text || ' ' || coalesce(m.mes_002, '')) as descricao_mesa from mesa m "
                       "left join venda v on v.ven_025 = m.mes_001 and v.emp_001 = m.emp_001 and v.sit_001 in (8, 21) "
                       "where m.emp_001 = :emp and m.sit_001 in (4, 19) and coalesce(v.sit_001, m.sit_001) = 4 "
                       "and m.mes_003 <> :nro order by m.mes_003")
            .arg(colunasMesa),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("nro"), nro_mesa}});
    QList<MesaMover> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << mesaDaLinha(r, i);
    return l;
}

bool moveVenda(Connection &c, int id_empresa, int id_venda, int id_mesa_destino)
{
    qint64 n = 0;
    c.transaction([&] {
        // The lock comes before the update, so that two terminals moving sales to the same table
        // take turns and the second one sees the first one's sale.
        travaMesaComanda(c, id_empresa, QStringLiteral("M"), id_mesa_destino);
        // The sale itself is left out of the occupancy test, so its own hold on the table does not
        // block the update.
        n = c.exec(QStringLiteral("update venda set ven_025 = :destino where emp_001 = :emp and ven_001 = :venda "
                                  "and exists (select 1 from mesa m where m.mes_001 = :destino and m.emp_001 = :emp "
                                  "and m.sit_001 = 4) "
                                  "and not exists (select 1 from venda o where o.emp_001 = :emp and o.ven_025 = :destino "
                                  "and o.sit_001 in (8, 21) and o.ven_001 <> :venda)"),
                   Params{{QStringLiteral("destino"), id_mesa_destino},
                          {QStringLiteral("emp"), id_empresa},
                          {QStringLiteral("venda"), id_venda}})
                .rowsAffected();
    });
    // No row changes when the table fails a condition or the sale does not exist; the caller gets
    // the same false for both.
    return n == 1;
}

QList<VendaJuntar> vendasParaJuntar(Connection &c, int id_empresa, int id_venda, const QString &tipo)
{
    // The columns are read by position into VendaJuntar, so their order must match its fields. The
    // left join keeps comandas that have no table, with a null id_mesa. The label is cut to 100
    // characters; comanda 12 with an empty ven_027 reads "COMANDA 12".
    const Result r = c.exec(
        QStringLiteral(
            "select m.mes_001, v.ven_001, coalesce(v.ven_009, 0), v.sit_001, coalesce(v.ven_029, -1), "
            "left(trim(case when v.ven_024 = 'C' then 'COMANDA ' || coalesce(v.ven_026::text, '') || ' ' || "
            "coalesce(v.ven_027, '') else coalesce(m.mes_002, '') || ' ' || coalesce(v.ven_027, '') end), 100), "
            "v.dat_001_1, v.ven_024 from venda v left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
            "where v.emp_001 = :emp and v.sit_001 = 8 and v.ven_024 = :tipo and v.ven_001 <> :venda "
            "order by m.mes_003, v.ven_026, v.ven_001"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("tipo"), tipo}, {QStringLiteral("venda"), id_venda}});
    QList<VendaJuntar> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << VendaJuntar{r.field(i, 0).value(),      r.field(i, 1).asInt(),      r.field(i, 2).asCurrency(),
                         r.field(i, 3).asInt(),      r.field(i, 4).asInt(),      r.field(i, 5).asString(),
                         r.field(i, 6).asDateTime(), r.field(i, 7).asString()};
    return l;
}

// id_venda must not be among origens, since its header and items would be deleted as a source;
// vendasParaJuntar already leaves it out.
void juntaVendas(Connection &c, int emp, int id_venda, const QList<int> &origens, bool todosOsItens)
{
    c.transaction([&] {
        NovosGrupos grupos(c, emp, id_venda);
        for (const int origem : origens) {
            grupos.reinicia();
            const Result itens = c.exec(QStringLiteral("select ite_001, item_fracionado from vendaitem where emp_001 = :emp "
                                                       "and ven_001 = :origem and (sit_001 = 4 or :todos) order by ite_001"),
                                        Params{{QStringLiteral("emp"), emp}, {QStringLiteral("origem"), origem},
                                               {QStringLiteral("todos"), todosOsItens}});
            for (int i = 0; i < itens.rowCount(); ++i) {
                // Asked for again on each row, after the former copy is in place, so the numbers
                // continue those of the receiving sale.
                const int novo = proximoItem(c, emp, id_venda);
                copiaItem(c, emp, origem, itens.field(i, 0).asInt(), id_venda, novo,
                          grupos.grupo(itens.field(i, 1).value(), false), !todosOsItens);
            }
            const Params p{{QStringLiteral("emp"), emp}, {QStringLiteral("origem"), origem}, {QStringLiteral("venda"), id_venda}};
            // The advance payments and advance cash entries are moved, not copied, and before the
            // header goes, so they never point at a deleted sale. Cash entries without the
            // antecipado mark are left alone.
            c.exec(QStringLiteral("update venda_pag_antecipado set id_venda = :venda where id_venda = :origem and id_empresa = :emp"), p);
            c.exec(QStringLiteral("update caixaitem set id_venda = :venda where id_venda = :origem and id_empresa = :emp "
                                  "and antecipado"),
                   p);
            // Deleted from the inside out: optionals, items, then the header they belong to.
            c.exec(QStringLiteral("delete from vendaitemopcional where id_venda = :origem and id_empresa = :emp"), p);
            c.exec(QStringLiteral("delete from vendaitem where ven_001 = :origem and emp_001 = :emp"), p);
            c.exec(QStringLiteral("delete from venda where ven_001 = :origem and emp_001 = :emp"), p);
        }
    });
}

QList<ItemTransferir> itensParaTransferir(Connection &c, int id_empresa, int id_venda)
{
    // The left joins keep an item in the list even when its product or table row is not found. The
    // description then comes from the sale's kind: the table's name for 'M', otherwise "COMANDA"
    // and the number.
    const Result r = c.exec(
        QStringLiteral("select i.ite_001, i.mat_001, m.mat_003, i.ite_002, i.ite_003, i.ite_005, i.item_fracionado, "
                       "case when v.ven_024 = 'M' then coalesce(me.mes_002, '') else 'COMANDA ' || "
                       "coalesce(v.ven_026::text, '') end, v.ven_024 from vendaitem i "
                       "join venda v on v.ven_001 = i.ven_001 and v.emp_001 = i.emp_001 "
                       "left join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
                       "left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001 "
                       "where i.emp_001 = :emp and i.ven_001 = :venda and i.sit_001 = 4 order by i.ite_001"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}});
    QList<ItemTransferir> l;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemTransferir it;
        it.id_item = r.field(i, 0).asInt();
        it.id_material = r.field(i, 1).asInt();
        it.descricao = r.field(i, 2).asString();
        it.quantidade = Quantity::fromString(r.field(i, 3).asString());
        it.valor_unitario = r.field(i, 4).asCurrency();
        it.valor_total_iten = r.field(i, 5).asCurrency();
        it.item_fracionado = r.field(i, 6).value();
        it.descricao_mesa = r.field(i, 7).asString();
        it.tipo_venda = r.field(i, 8).asString();
        l << it;
    }
    return l;
}

QList<DestinoTransferencia> destinosTransferencia(Connection &c, int id_empresa, int id_venda_origem, bool mesa)
{
    // Both queries return the label and the sale id in that order and take the same parameters, so
    // the reading below serves either. For tables the inner join to mesa picks the sales; for
    // comandas ven_024 does.
    const Result r = c.exec(
        mesa ? QStringLiteral("select trim(m.mes_003::text || ' ' || coalesce(m.mes_002, '')), v.ven_001 from venda v "
                              "join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 where v.emp_001 = :emp "
                              "and v.sit_001 = 8 and v.ven_001 <> :origem order by m.mes_003")
             : QStringLiteral("select 'COMANDA ' || coalesce(v.ven_026::text, ''), v.ven_001 from venda v "
                              "where v.emp_001 = :emp and v.sit_001 = 8 and v.ven_024 = 'C' and v.ven_001 <> :origem "
                              "order by v.ven_026"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("origem"), id_venda_origem}});
    QList<DestinoTransferencia> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << DestinoTransferencia{r.field(i, 0).asString(), r.field(i, 1).asInt()};
    return l;
}

// Works in two passes: first the groups of the ticked items, then every item that is ticked or in
// one of those groups. With items 1 (plain), 2 and 3 (group 1) and 4 (group 2), ticking 1 and 3
// gives 1, 2, 3. The result follows the list, not the order of ticking, and ticked numbers absent
// from the list drop out.
QList<int> comFracoesCompletas(const QList<ItemTransferir> &itens, const QList<int> &marcados)
{
    QSet<int> grupos;
    for (const ItemTransferir &it : itens)
        if (marcados.contains(it.id_item) && !it.item_fracionado.isNull() && it.item_fracionado.toInt() != 0)
            grupos << it.item_fracionado.toInt();
    QList<int> r;
    for (const ItemTransferir &it : itens)
        if (marcados.contains(it.id_item)
            || (!it.item_fracionado.isNull() && grupos.contains(it.item_fracionado.toInt())))
            r << it.id_item;
    return r;
}

void transfereItens(Connection &c, const Transferencia &t)
{
    c.transaction([&] {
        // No reinicia is needed here: all items come from one sale, so equal group numbers mean
        // the same group.
        NovosGrupos grupos(c, t.id_empresa, t.destino);
        for (const int item : t.itens) {
            const Result fonte = c.exec(QStringLiteral("select i.item_fracionado, coalesce(m.mat_003, '') from vendaitem i "
                                                       "left join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
                                                       "where i.emp_001 = :emp and i.ven_001 = :origem and i.ite_001 = :item"),
                                        Params{{QStringLiteral("emp"), t.id_empresa},
                                               {QStringLiteral("origem"), t.origem},
                                               {QStringLiteral("item"), item}});
            // The item may have been moved or removed since the list was read. Throwing inside the
            // transaction stops the whole transfer, so no part of the selection is moved alone.
            if (fonte.isEmpty())
                throw DbError(QStringLiteral("O item %1 não está mais na venda de origem.").arg(item));
            const int novo = proximoItem(c, t.id_empresa, t.destino);
            // The item keeps its status, delivery mark and order number, as comoAtivo is false.
            // The copy reads the source rows, so it has to run before the deletes below.
            copiaItem(c, t.id_empresa, t.origem, item, t.destino, novo, grupos.grupo(fonte.field(0, 0).value(), true), false);
            Auditoria(c, QString::number(t.usuarioLog), QStringLiteral("2"),
                      QStringLiteral("Trf. Iten:") + fonte.field(0, 1).asString() + QStringLiteral(" da: ") + t.textoOrigem
                          + QStringLiteral(" para:") + t.textoDestino,
                      QStringLiteral("vendaitem"), QString::number(t.id_empresa), t.tipo);
            const Params p{{QStringLiteral("emp"), t.id_empresa}, {QStringLiteral("origem"), t.origem}, {QStringLiteral("item"), item}};
            c.exec(QStringLiteral("delete from vendaitemopcional where id_empresa = :emp and id_venda = :origem "
                                  "and id_vendaitem = :item"),
                   p);
            c.exec(QStringLiteral("delete from vendaitem where emp_001 = :emp and ven_001 = :origem and ite_001 = :item"), p);
        }
    });
}

} // namespace tables
