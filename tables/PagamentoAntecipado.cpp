/*
 * Keeps the payments taken on a sale in step with the cash register. Both writers create a
 * register movement with InserirCaixaItem and change venda_pag_antecipado inside the same
 * transaction, so neither side is meant to exist without the other. A reversal does not remove the
 * first movement: it adds an opposite one and changes the row's status. The list and the sum
 * filter on status 4, so a reversed payment drops out of both.
 */
#include "tables/PagamentoAntecipado.h"

#include "core/Database.h"
#include "core/uFuncoesCaixa.h"

namespace tables {

using namespace core;

namespace {
// Both reads bind through this helper, so their SQL has to keep the placeholder names :emp and
// :venda.
Params chave(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}
} // namespace

QList<PagamentoAntecipado> pagamentosAntecipados(Connection &c, int id_empresa, int id_venda)
{
    // The left joins keep a payment in the list when its payment form or user is not found; the
    // text then comes back empty. The form is matched by id and company, the user by id alone.
    const Result r = c.exec(
        QStringLiteral("select p.id_venda_pag_antecipado, coalesce(p.id_formapgto, 0) as id_formapgto, "
                       "coalesce(f.for_002, '') as forma, p.valor, p.data_hora, coalesce(p.observacao, '') as observacao, "
                       "coalesce(u.usu_002, '') as responsavel, coalesce(p.id_caixa, 0) as id_caixa, "
                       "coalesce(p.id_caixaitem, 0) as id_caixaitem "
                       "from venda_pag_antecipado p "
                       "left join formapgto f on f.for_001 = p.id_formapgto and f.emp_001 = p.id_empresa "
                       "left join usuarios u on u.usu_001 = p.id_usuario "
                       "where p.id_situacao = 4 and p.id_venda = :venda and p.id_empresa = :emp "
                       "order by p.id_venda_pag_antecipado"),
        chave(id_empresa, id_venda));
    QList<PagamentoAntecipado> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        PagamentoAntecipado p;
        // Fields are read by position, so a column added to or moved in the select means
        // renumbering these indexes.
        p.id = r.field(i, 0).asInt();
        p.id_formapgto = r.field(i, 1).asInt();
        p.forma = r.field(i, 2).asString();
        p.valor = r.field(i, 3).asCurrency();
        p.data_hora = r.field(i, 4).asDateTime();
        p.observacao = r.field(i, 5).asString();
        p.responsavel = r.field(i, 6).asString();
        p.id_caixa = r.field(i, 7).asInt();
        p.id_caixaitem = r.field(i, 8).asInt();
        out << p;
    }
    return out;
}

Currency somaAntecipado(Connection &c, int id_empresa, int id_venda)
{
    // A sum without grouping returns one row even when nothing matches, so reading field 0,0 works
    // for a sale without payments; coalesce turns that null into 0.
    return c.exec(QStringLiteral("select coalesce(sum(valor), 0) from venda_pag_antecipado "
                                 "where id_situacao = 4 and id_venda = :venda and id_empresa = :emp"),
                  chave(id_empresa, id_venda))
        .field(0, 0)
        .asCurrency();
}

int gravaPagamentoAntecipado(Connection &c, const Sessao &s, const NovoAntecipado &p)
{
    int id = 0;
    c.transaction([&] {
        // The movement comes first because the payment row stores its number in id_caixaitem.
        CaixaItem it;
        it.id_caixa = p.id_caixa;
        it.id_formapgto = p.id_formapgto;
        it.valor = p.valor;
        it.tipo_mov = QStringLiteral("E");
        it.obs = QStringLiteral("Pagamento antecipado ") + p.rotulo + p.observacao;
        it.id_venda = p.id_venda;
        it.antecipado = true;
        it.classificacao_mov = QStringLiteral("V");
        // The number this call wrote, not the register's highest (another terminal may write in between).
        const int item = InserirCaixaItem(c, s, it);
        // The insert does not set id_situacao or data_hora, so both are left to the table. The
        // reads show the new row only if its status ends up as 4. The returning clause gives the
        // id of this very row, with no second query.
        id = c.exec(QStringLiteral("insert into venda_pag_antecipado (id_venda, id_empresa, id_formapgto, valor, observacao, "
                                   "id_caixa, id_caixaitem, id_usuario) values (:venda, :emp, :forma, :valor, :obs, :caixa, "
                                   ":item, :usuario) returning id_venda_pag_antecipado"),
                    Params{{QStringLiteral("venda"), p.id_venda},
                           {QStringLiteral("emp"), s.iEmp},
                           {QStringLiteral("forma"), p.id_formapgto},
                           {QStringLiteral("valor"), QVariant::fromValue(p.valor)},
                           {QStringLiteral("obs"), p.observacao},
                           {QStringLiteral("caixa"), p.id_caixa},
                           {QStringLiteral("item"), item},
                           {QStringLiteral("usuario"), p.id_usuario}})
                 .field(0, 0)
                 .asInt();
    });
    return id;
}

bool excluiPagamentoAntecipado(Connection &c, const Sessao &s, int id_caixa, int id_pagamento, int id_usuario,
                               const QString &mesa_comanda)
{
    bool feito = false;
    c.transaction([&] {
        // The row is locked so two terminals never reverse the same payment twice.
        const Result r = c.exec(QStringLiteral("select id_venda, coalesce(id_formapgto, 0), valor, coalesce(observacao, '') "
                                               "from venda_pag_antecipado where id_venda_pag_antecipado = :id "
                                               "and id_empresa = :emp and id_situacao = 4 for update"),
                                Params{{QStringLiteral("id"), id_pagamento}, {QStringLiteral("emp"), s.iEmp}});
        // No row means an unknown id, another company's payment or one already reversed. The
        // return leaves only the lambda, so feito stays false and no movement is written.
        if (r.isEmpty())
            return;
        CaixaItem it;
        // The money leaves the register passed by the caller, which may differ from the one that
        // received the payment.
        it.id_caixa = id_caixa;
        it.id_formapgto = r.field(0, 1).asInt();
        // The amount is passed as stored, with its sign unchanged; tipo_mov "S" is what makes it
        // outgoing. A payment of 50.00 is reversed by an "S" movement of 50.00.
        it.valor = r.field(0, 2).asCurrency();
        it.tipo_mov = QStringLiteral("S");
        it.obs = QStringLiteral("Estorno do pagamento antecipado ") + mesa_comanda + QStringLiteral(" ") + r.field(0, 3).asString();
        it.id_venda = r.field(0, 0).asInt();
        it.antecipado = true;
        it.classificacao_mov = QStringLiteral("E");
        InserirCaixaItem(c, s, it);
        // The id alone is enough here, since the locked select has already checked company and
        // status. The user who recorded the payment is overwritten on the row by the one reversing
        // it.
        c.exec(QStringLiteral("update venda_pag_antecipado set id_situacao = 2, id_usuario = :usuario "
                              "where id_venda_pag_antecipado = :id"),
               Params{{QStringLiteral("usuario"), id_usuario}, {QStringLiteral("id"), id_pagamento}});
        feito = true;
    });
    return feito;
}

} // namespace tables
