/*
 * Builds one SQL text for the table map and turns its rows into LinhaVendaAberta values. The text
 * joins two halves, tables with their open sale and then comandas, made from shared fragments so
 * that both apply the same rules for status, advances and item counts. lerVendasAbertas runs it
 * whole, while the two searches wrap it in an outer select and filter on its output columns. A
 * search therefore sees the same rows and values as the normal map, and a change to the text
 * reaches all of them.
 */
#include "tables/VendasAbertas.h"

namespace tables {

using core::Connection;
using core::Params;
using core::Result;

// The arguments are pasted in as SQL text, so pass column names such as v.ven_001 or parameter
// names, not values typed by a user. Items whose product has a null nao_cobra_tx_servico are left
// out of the sum, as the where clause keeps only true. The coalesce gives 0 when no item
// qualifies.
QString sqlItensSemTaxa(const QString &venda, const QString &empresa)
{
    return QStringLiteral("(select coalesce(sum(si.ite_005), 0) from vendaitem si "
                          "join materiais sm on sm.mat_001 = si.mat_001 and sm.emp_001 = si.emp_001 "
                          "where si.ven_001 = %1 and si.emp_001 = %2 and si.sit_001 = 4 and sm.nao_cobra_tx_servico)")
        .arg(venda, empresa);
}

QString sqlVendasAbertas(bool touch)
{
    // A sale is on the map while open (8), account printed (21) or closed awaiting release (1 with ven_015 1).
    static const QString aberta = QStringLiteral("(v.sit_001 in (8, 21) or (v.sit_001 = 1 and v.ven_015 = 1))");
    // A subquery rather than a join, so a sale with several advance payments still yields a single
    // row on the map.
    static const QString antecipado = QStringLiteral(
        "(select coalesce(sum(p.valor), 0) from venda_pag_antecipado p "
        "where p.id_venda = v.ven_001 and p.id_empresa = v.emp_001 and p.id_situacao = 4)");
    // The same rule as situacaoExibida in VendaMesa.cpp, written in SQL; change them together, or
    // the map and the sale would show different statuses.
    static const QString situacao = QStringLiteral("case when v.sit_001 = 1 and v.ven_015 = 1 then 15 else v.sit_001 end");
    // The touch map lists every active or reserved table, by its plain name, the number beside the title.
    const QString descricao = touch ? QStringLiteral("m.mes_002") : QStringLiteral(
        "case when m.sit_001 = 19 then trim(coalesce(m.mes_002, '') || ' ' || coalesce(to_char(m.hora_reserva, 'HH24:MI'), '')) "
        "else m.mes_002 end");
    // This text follows the table number in nro_nome_mesa. On the normal map a reserved table 12
    // held for Ana reads "12 Ana"; on the touch map the sale's title takes that place, reserved or
    // not.
    const QString nome = touch ? QStringLiteral("coalesce(v.ven_027, '')") : QStringLiteral(
        "case when m.sit_001 = 19 then coalesce(m.nome_reserva, '') else coalesce(v.ven_027, '') end");
    // The normal map drops an active table without a sale, while the touch map keeps it as free.
    // Both leave out a table in any status other than 4 and 19, even if a sale points to it.
    const QString mesas = touch ? QStringLiteral("m.sit_001 in (4, 19)")
                                : QStringLiteral("((m.sit_001 = 4 and v.ven_001 is not null) or m.sit_001 = 19)");
    // Both halves call the sale v, so this one fragment serves both. For a table without a sale
    // the v columns are null, no item matches and the counts and sum come out as 0.
    static const QString contagens = QStringLiteral(
        "(select count(*) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4) as nro_itens, "
        "(select count(*) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 2) as nro_itens_cancelados, "
        "coalesce(v.id_garcom_abertura, 0) as id_garcom_abertura, %1 as valor_sem_taxa ")
        .arg(sqlItensSemTaxa(QStringLiteral("v.ven_001"), QStringLiteral("v.emp_001")));
    // The open sale condition belongs in the on clause of the left join: moved to the where, it
    // would remove free and reserved tables that have no sale. The halves of the union match by
    // position and take their names from the first, so a column added to one must be added to the
    // other at the same place. All seven texts go in through a single arg call, which fills %1 to
    // %7 in one pass.
    const QString sql =
        QStringLiteral(
            "select q.*, cast(case when q.status = 4 then 'LIVRE' else fn_situacoes(q.status) end as varchar(100)) as desc_status, "
            "q.valor_venda - q.valor_antecipado as valor_pendente from ( "
            "select 1 as parte, m.mes_003 as nro_mesa, m.mes_001 as id_mesa, v.ven_001 as id_venda, "
            "cast(%4 as varchar(40)) as descricao_mesa, "
            "coalesce(v.ven_009, 0) as valor_venda, "
            "case when v.ven_001 is null then m.sit_001 else %3 end as status, "
            "coalesce(v.ven_029, -1) as cod_venda, "
            "cast(trim(m.mes_003 || ' ' || %5) as varchar(100)) as nro_nome_mesa, "
            "v.ven_027 as obs_mesa, m.nome_reserva, m.telefone_reserva, m.data_reserva, m.hora_reserva, "
            "v.dat_001_1 as data_abertura, v.nro_pessoas, v.nro_couvert_m, v.nro_couvert_f, v.cpf_cliente, "
            "coalesce(%2, 0) as valor_antecipado, coalesce(v.ven_024, 'M') as tipo_venda, %7 "
            "from mesa m "
            "left join venda v on v.ven_025 = m.mes_001 and v.emp_001 = m.emp_001 and v.ven_024 = 'M' and %1 "
            "where m.emp_001 = :emp and %6 "
            "union all "
            "select 2, v.ven_026, null, v.ven_001, cast('COMANDA ' || v.ven_026 as varchar(40)), "
            "coalesce(v.ven_009, 0), %3, coalesce(v.ven_029, -1), "
            "cast(trim(v.ven_026 || ' ' || coalesce(v.ven_027, '')) as varchar(100)), "
            "v.ven_027, '', '', null, null, "
            "v.dat_001_1, v.nro_pessoas, v.nro_couvert_m, v.nro_couvert_f, v.cpf_cliente, "
            "%2, v.ven_024, %7 "
            "from venda v where v.emp_001 = :emp and v.ven_024 = 'C' and %1 "
            ") q order by q.parte, q.nro_mesa")
            .arg(aberta, antecipado, situacao, descricao, nome, mesas, contagens);
    return sql;
}

// Reads by the names the first half of the union gives. The query has no valor_servico column, so
// that field stays zero here; a map that shows the charge has to fill it before valor_conta and
// valor_a_pagar include it.
LinhaVendaAberta linhaVendaAberta(const Result &r, int i)
{
    LinhaVendaAberta l;
    l.nro_mesa = r.field(i, QStringLiteral("nro_mesa")).asInt();
    l.id_mesa = r.field(i, QStringLiteral("id_mesa")).asInt();
    l.id_venda = r.field(i, QStringLiteral("id_venda")).asInt();
    l.descricao_mesa = r.field(i, QStringLiteral("descricao_mesa")).asString();
    l.valor_venda = r.field(i, QStringLiteral("valor_venda")).asCurrency();
    l.status = r.field(i, QStringLiteral("status")).asInt();
    l.cod_venda = r.field(i, QStringLiteral("cod_venda")).asInt();
    l.desc_status = r.field(i, QStringLiteral("desc_status")).asString();
    l.nro_nome_mesa = r.field(i, QStringLiteral("nro_nome_mesa")).asString();
    l.obs_mesa = r.field(i, QStringLiteral("obs_mesa")).asString();
    l.nome_reserva = r.field(i, QStringLiteral("nome_reserva")).asString();
    l.telefone_reserva = r.field(i, QStringLiteral("telefone_reserva")).asString();
    l.data_reserva = r.field(i, QStringLiteral("data_reserva")).asDate();
    l.hora_reserva = r.field(i, QStringLiteral("hora_reserva")).asTime();
    l.data_abertura = r.field(i, QStringLiteral("data_abertura")).asDateTime();
    l.nro_pessoas = r.field(i, QStringLiteral("nro_pessoas")).asInt();
    l.nro_couvert_m = r.field(i, QStringLiteral("nro_couvert_m")).asInt();
    l.nro_couvert_f = r.field(i, QStringLiteral("nro_couvert_f")).asInt();
    l.cpf_cliente = r.field(i, QStringLiteral("cpf_cliente")).asString();
    l.valor_antecipado = r.field(i, QStringLiteral("valor_antecipado")).asCurrency();
    l.tipo_venda = r.field(i, QStringLiteral("tipo_venda")).asString();
    l.valor_pendente = r.field(i, QStringLiteral("valor_pendente")).asCurrency();
    l.nro_itens = r.field(i, QStringLiteral("nro_itens")).asInt();
    l.nro_itens_cancelados = r.field(i, QStringLiteral("nro_itens_cancelados")).asInt();
    l.id_garcom_abertura = r.field(i, QStringLiteral("id_garcom_abertura")).asInt();
    l.valor_sem_taxa = r.field(i, QStringLiteral("valor_sem_taxa")).asCurrency();
    return l;
}

namespace {

QList<LinhaVendaAberta> linhas(const Result &r)
{
    QList<LinhaVendaAberta> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << linhaVendaAberta(r, i);
    return l;
}

QList<LinhaVendaAberta> ler(Connection &c, const QString &condicao, const Params &params)
{
    // The wrapping lets a condition use output names such as tipo_venda; the outer m is the whole
    // query, not the mesa table inside it. The normal variant is used, so a free table is not
    // found. The parameters must include emp, which the inner text needs.
    return linhas(c.exec(QStringLiteral("select * from (%1) m where %2").arg(sqlVendasAbertas(), condicao), params));
}

std::optional<LinhaVendaAberta> primeira(const QList<LinhaVendaAberta> &l)
{
    if (l.isEmpty())
        return std::nullopt;
    return l.first();
}

} // namespace

QList<LinhaVendaAberta> lerVendasAbertas(Connection &c, int id_empresa, bool touch)
{
    // Both halves of the query use the same emp parameter, so it is bound once.
    return linhas(c.exec(sqlVendasAbertas(touch), Params{{QStringLiteral("emp"), id_empresa}}));
}

std::optional<LinhaVendaAberta> buscaVendaAberta(Connection &c, int id_empresa, int numero, const QString &tipo)
{
    // Table 5 and comanda 5 can be on the map together, so the number needs the kind beside it. A
    // reserved table without a sale also matches, since its kind falls back to 'M'; check temVenda
    // before using its sale id.
    return primeira(ler(c, QStringLiteral("m.nro_mesa = :numero and m.tipo_venda = :tipo"),
                        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("numero"), numero}, {QStringLiteral("tipo"), tipo}}));
}

std::optional<LinhaVendaAberta> buscaVendaAbertaPorId(Connection &c, int id_empresa, int id_venda)
{
    // Rows without a sale have a null id in SQL, so they match no value, not even 0.
    return primeira(ler(c, QStringLiteral("m.id_venda = :venda"),
                        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}}));
}

} // namespace tables
