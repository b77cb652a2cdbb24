/*
 * Gathers the items of a comanda's sales, adds them up and lays out the conference text for the
 * receipt printer. lerItensComanda returns rows of any status, while totaisJuncao and
 * textoConferencia take a list the caller has already narrowed, since neither looks at
 * id_situacao. The text prints the totals it receives without checking them against the items, so
 * both must come from the same list. It also opens a block whenever the comanda number changes, so
 * the rows of one comanda must stand next to each other.
 */
#include "tables/JuncaoComandas.h"

#include "core/Database.h"
#include "core/uFuncoes.h"
#include "platform/DAZuPosPrinter.h"
#include "settings_print/ImpressaoCupom.h"
#include "tables/ContaFechamento.h"

namespace tables {

using core::Currency;
using core::Params;
using core::Result;

QList<ItemJuncao> lerItensComanda(core::Connection &c, int id_empresa, int numero_comanda)
{
    // Fields are read by position below, so a column added or moved here shifts the indexes. The
    // left joins keep an item whose product or waiter is not found, with blank names. One comanda
    // number can match several sales, hence the order by sale first.
    const Result r = c.exec(
        QStringLiteral("select v.ven_001, coalesce(v.ven_029, 0), v.ven_026, i.ite_001, i.mat_001, coalesce(m.mat_004, ''), "
                       " coalesce(m.mat_003, ''), coalesce(i.ite_002, 0), coalesce(i.ite_003, 0), coalesce(i.ite_005, 0), "
                       " coalesce(i.desconto, 0), coalesce(i.acrescimo, 0), coalesce(i.gar_001, 0), coalesce(u.usu_002, ''), "
                       " i.sit_001, coalesce(i.tamanho, ''), coalesce(i.b_venda_tamanho, false), i.item_fracionado, "
                       " coalesce(i.ite_006, '') "
                       "from venda v join vendaitem i on i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 "
                       "left join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
                       "left join usuarios u on u.usu_001 = i.gar_001 "
                       "where v.emp_001 = :emp and v.ven_024 = 'C' and v.sit_001 in (8, 21) and v.ven_026 = :comanda "
                       "order by v.ven_001, i.ite_001"),
        Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("comanda"), numero_comanda}});
    QList<ItemJuncao> l;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemJuncao it;
        it.id_venda = r.field(i, 0).asInt();
        it.numero_venda = r.field(i, 1).asInt();
        it.numero_comanda = r.field(i, 2).asInt();
        it.id_vendaitem = r.field(i, 3).asInt();
        it.id_material = r.field(i, 4).asInt();
        it.codigo_material = r.field(i, 5).asString();
        it.descricao_produto = r.field(i, 6).asString();
        it.quantidade = r.field(i, 7).asQuantity();
        it.valor_unitario = r.field(i, 8).asCurrency();
        it.valor_total = r.field(i, 9).asCurrency();
        it.desconto = r.field(i, 10).asCurrency();
        it.acrescimo = r.field(i, 11).asCurrency();
        it.id_garcom = r.field(i, 12).asInt();
        it.nome_garcom = r.field(i, 13).asString();
        it.id_situacao = r.field(i, 14).asInt();
        it.tamanho = r.field(i, 15).asString();
        it.b_venda_tamanho = r.field(i, 16).asBool();
        // Kept as the raw value, without a coalesce in the query, so null stays distinct from a
        // group number.
        it.item_fracionado = r.field(i, 17).value();
        it.observacoes = r.field(i, 18).asString();
        l << it;
    }
    return l;
}

TotaisJuncao totaisJuncao(const QList<ItemJuncao> &ativos, bool taxa_adicional)
{
    TotaisJuncao t;
    for (const ItemJuncao &i : ativos) {
        t.produtos += i.valor_total;
        t.descontos += i.desconto;
    }
    // The fee is taken once on the summed products, not item by item. Products of 40.00 with a fee
    // of 4.00 give a total of 44.00, whatever t.descontos holds.
    t.servicos = ContaFechamento::taxaServico(taxa_adicional, false, t.produtos, Currency(), Currency());
    t.total = t.produtos + t.servicos;
    return t;
}

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString R = QStringLiteral("</linha_simples>\r\n");

QString A(const QString &texto, const char *direcao, int largura, QChar preenchimento = QLatin1Char(' '))
{
    return core::AcertaTexto(texto, QLatin1String(direcao), largura, preenchimento);
}
// Data text made safe for the mark-up.
QString L(const QString &texto)
{
    return platform::TextoLiteralPOS(texto);
}
QString V(Currency c)
{
    return c.toBr(2, false);
}

} // namespace

QString textoConferencia(const QList<ItemJuncao> &ativos, const TotaisJuncao &t, const settings_print::CupomEmpresa &e,
                         const ConferenciaJuncao &o)
{
    // Zero on 48 columns. On 40 columns it is -8, and the variable parts of the lines below shrink
    // by 8.
    const int C = o.colunas - 48;
    QString s = QStringLiteral("</zera>") + CRLF + QStringLiteral("</ce><n>*** CUPOM PARA SIMPLES CONFERENCIA ***") + CRLF
                + QStringLiteral("</ce>*** NAO É DOCUMENTO FISCAL *** </n>") + CRLF + QStringLiteral("</ae>");
    s += L(e.emp_003) + CRLF;
    // Padding comes before L, so the width counts the plain text and not what the escaping makes
    // of it.
    s += L(A(e.cep_004, "E", C + 40)) + L(A(e.emp_007, "E", 8)) + CRLF;
    s += L(A(e.cep_003, "E", o.colunas)) + CRLF;
    s += QStringLiteral("FONE: ") + L(A(e.emp_013, "E", C + 40)) + CRLF;
    // Laid out for C = 0: the headings end at columns 32, 39 and 48, as do the item's price,
    // quantity and total.
    s += R + QStringLiteral("Descrição do item          Valor  Qtde.    Total") + CRLF + R;

    Currency totalComanda;
    for (int i = 0; i < ativos.size(); ++i) {
        const ItemJuncao &it = ativos[i];
        // Compares with the previous row only: the sequence 5, 7, 5 would print comanda 5 twice,
        // each time with its own total.
        if (i == 0 || it.numero_comanda != ativos[i - 1].numero_comanda) {
            s += QStringLiteral("</ce><n>*** COMANDA %1 ***</n>").arg(it.numero_comanda) + CRLF + QStringLiteral("</ae>");
            totalComanda = Currency();
        }
        // The three amounts take 9 + 7 + 9 = 25 columns, which leaves 23 of 48 for the
        // description.
        s += L(core::QuebraLinhaItemCupom(it.descricao_produto, C + 23, QString(),
                                          A(V(it.valor_unitario), "D", 9) + A(it.quantidade.toBr(3), "D", 7)
                                              + A(V(it.valor_total), "D", 9)))
             + CRLF;
        totalComanda += it.valor_total;
        // The test for the last row comes first and keeps ativos[i + 1] inside the list.
        const bool ultimoDaComanda = i + 1 == ativos.size() || ativos[i + 1].numero_comanda != it.numero_comanda;
        if (ultimoDaComanda)
            s += QStringLiteral("Total comanda") + QString(qMax(0, C + 26), QLatin1Char('.')) + A(V(totalComanda), "D", 9) + CRLF;
    }
    if (!ativos.isEmpty())
        s += R;

    // 9 letters, 30 dots and 9 for the amount make 48. qMax keeps the dot count from going
    // negative on very narrow paper.
    s += QStringLiteral("Sub total") + QString(qMax(0, C + 30), QLatin1Char('.')) + A(V(t.produtos), "D", 9) + CRLF;
    s += QStringLiteral("    Desconto nos itens: ") + V(t.descontos) + CRLF;
    s += A(QStringLiteral("Taxa de serviço (+)"), "E", C + 39, QLatin1Char('.')) + A(V(t.servicos), "D", 9) + CRLF;
    s += A(QStringLiteral("_______________"), "D", C + 48) + CRLF;
    s += QStringLiteral("<n><e>TOTAL PEDIDO") + A(QStringLiteral("R$ ") + V(t.total), "D", 12) + QStringLiteral("</e></n>") + CRLF;
    s += R;
    // Counts rows, not units: one row with quantity 3 counts as one.
    s += QStringLiteral("Qtde. de itens: %1").arg(ativos.size()) + CRLF;
    if (!o.mensagem_taxa.trimmed().isEmpty())
        s += R + QStringLiteral("</ce><n>") + L(o.mensagem_taxa) + QStringLiteral("</n>") + CRLF;
    s += R + QStringLiteral("</ce>") + L(o.info_sistema) + CRLF + QStringLiteral("Versão ") + o.versao + CRLF + R + CRLF
         + QStringLiteral("</corte_total>");
    return s;
}

} // namespace tables
