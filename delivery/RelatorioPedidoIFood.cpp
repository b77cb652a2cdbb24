/*
 * Runs four queries for one order and turns the rows into a printable report. The first query
 * decides whether there is a report at all; the others supply items, complements and payments,
 * which become plain text before the layout starts. The layout fills a title band, an item
 * sub-detail fed through callbacks, and a totals band. Those callbacks read the item texts from
 * the returned struct, so it must stay alive for as long as its report is used.
 */
#include "delivery/RelatorioPedidoIFood.h"

#include "delivery/PedidosIFood.h"

namespace delivery {

using core::Params;
using reports::Memo;

namespace {

constexpr double kLargura = 290;

QString dinheiro(const core::Field &f)
{
    return f.asCurrency().toBr(2);
}

// Adds a 290 by 12 box at the band's origin and returns a reference, so callers set text and
// position afterwards. A second box in the same band has to be moved, or the two overlap.
Memo &memo(reports::Band &b, const QString &nome, double tamanho = 8, bool negrito = false)
{
    Memo &m = b.add<Memo>(nome, QRectF(0, 0, kLargura, 12));
    m.font.family = QStringLiteral("Courier New");
    m.font.size = tamanho;
    m.font.bold = negrito;
    return m;
}

} // namespace

std::unique_ptr<RelatorioPedidoIFood> MontaRelatorioPedidoIFood(core::Connection &c, const QString &orderId)
{
    const Params id{{QStringLiteral("id"), orderId}};
    // The left join keeps an order without a matching event, and numero_pedido then falls from
    // orderid to ref_pedido to an empty text. Several matching events give several rows, of which
    // the layout reads row 0.
    const core::Result p = c.exec(
        QStringLiteral("select p.*, coalesce(p.orderid::text, e.ref_pedido, '') as numero_pedido, "
                       "(select sum(valor_desc) from ifood_cupom where id_food = p.id_ifood and resp_cupom = 'IFOOD') as desc_ifood, "
                       "(select sum(valor_desc) from ifood_cupom where id_food = p.id_ifood and resp_cupom = 'MERCHANT') as desc_loja "
                       "from pedidos_ifood p left join vw_ifood_events e on e.correlation_id = p.id_ifood where p.id_ifood = :id"),
        id);
    if (p.isEmpty())
        return nullptr;
    auto r = std::make_unique<RelatorioPedidoIFood>();
    const core::Result itens = c.exec(
        QStringLiteral("select iditem, descricao, quantidade, valorunitario, desconto, coalesce(observations, '') as obs "
                       "from pedidos_itens_ifood where id_ifood = :id order by iditem"),
        id);
    // Complements of the whole order come in one query and are matched in memory by iditem, which
    // saves a query per item.
    const core::Result subitens = c.exec(
        QStringLiteral("select iditem, descricao, quantidade, total from pedidos_subitens_ifood where id_ifood = :id "
                       "order by iditem, descricao"),
        id);
    const core::Result pags = c.exec(
        QStringLiteral("select coalesce(name, '') as name, coalesce(issuer, '') as issuer, coalesce(code, '') as code, valor, "
                       "coalesce(tipo_pagto, '') as tipo from pagamento_ifood where id_ifood = :id"),
        id);

    // Added up from the item rows, whereas the LOJA and IFOOD discounts are sums over ifood_cupom.
    platform::Currency descontoItens;
    for (int i = 0; i < itens.rowCount(); ++i) {
        descontoItens += itens.field(i, QStringLiteral("desconto")).asCurrency();
        // The three-argument arg() fills the places in one pass, so a description that contains %3
        // is printed as it stands. Quantity 2 of Pizza gives "2 UN Pizza", two spaces and the unit
        // price.
        QString t = QStringLiteral("%1 UN %2  %3")
                        .arg(itens.field(i, QStringLiteral("quantidade")).asString(),
                             itens.field(i, QStringLiteral("descricao")).asString(),
                             dinheiro(itens.field(i, QStringLiteral("valorunitario"))));
        const QString obs = itens.field(i, QStringLiteral("obs")).asString();
        if (!obs.isEmpty())
            t += QStringLiteral("\nObs: ") + obs;
        const int idItem = itens.field(i, QStringLiteral("iditem")).asInt();
        for (int k = 0; k < subitens.rowCount(); ++k)
            if (subitens.field(k, QStringLiteral("iditem")).asInt() == idItem)
                t += QStringLiteral("\n   + %1 %2  %3")
                         .arg(subitens.field(k, QStringLiteral("quantidade")).asString(),
                              subitens.field(k, QStringLiteral("descricao")).asString(),
                              dinheiro(subitens.field(k, QStringLiteral("total"))));
        r->itens << t;
    }
    QStringList linhasPag;
    QString formaPagamento;
    for (int i = 0; i < pags.rowCount(); ++i) {
        linhasPag << QStringLiteral("%1 %2 %3").arg(pags.field(i, QStringLiteral("issuer")).asString(),
                                                     pags.field(i, QStringLiteral("code")).asString(),
                                                     dinheiro(pags.field(i, QStringLiteral("valor"))));
        // Row 0 alone supplies the payment form for the totals; further payments appear just in
        // PAGAMENTOS. Without payment rows the form stays empty.
        if (i == 0)
            formaPagamento = textoPagamentoIFood(pags.field(i, QStringLiteral("name")).asString(),
                                                 pags.field(i, QStringLiteral("issuer")).asString(),
                                                 pags.field(i, QStringLiteral("tipo")).asString());
    }
    r->pagamentos = linhasPag.join(QLatin1Char('\r'));

    reports::Report &rel = r->relatorio;
    rel.title = QStringLiteral("Pedido iFood");
    rel.page = reports::PageSetup::roll(302);
    rel.page.marginsMM = QMarginsF(3, 3, 3, 3);
    rel.variables.insert(QStringLiteral("PAGAMENTOS"), r->pagamentos);
    // Row 0 exists here because an empty result has already returned.
    const auto campo = [&p](const char *nome) { return p.field(0, QLatin1String(nome)); };
    const auto dataHora = [&campo](const char *nome) {
        const QDateTime d = campo(nome).asDateTime();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
    };

    Memo &cab = memo(rel.titleBand(), QStringLiteral("mCabecalho"), 9, true);
    cab.text = QStringLiteral("*** PEDIDO %1***").arg(campo("numero_pedido").asString());
    Memo &dados = memo(rel.titleBand(), QStringLiteral("mDados"));
    // The heading box covers 0 to 12, so a top of 16 leaves a gap of 4.
    dados.rect.moveTop(16);
    dados.text = QStringLiteral("Cliente: %1\nData Pedido: %2\nData Entrega: %3\nTelefone: %4\n\nITENS DO PEDIDO")
                     .arg(campo("cliente").asString(), dataHora("data"), dataHora("dataentrega"), campo("telefone").asString());

    reports::SubDetail &s = rel.addSubDetail(QStringLiteral("rlsbItens"));
    // The heap object keeps its address when the unique_ptr moves to the caller, so this raw
    // pointer stays valid. Moving the struct's contents elsewhere would leave the callbacks on the
    // old object.
    RelatorioPedidoIFood *dono = r.get();
    Memo &item = memo(s.detail, QStringLiteral("mItem"));
    s.recordCount = [dono] { return int(dono->itens.size()); };
    Memo *linha = &item;
    // One memo serves the whole list: its text is replaced for each record i, the index of the
    // item row. value() gives an empty text outside the list.
    s.onRecord = [dono, linha](int i) { linha->text = dono->itens.value(i); };

    reports::Band &tot = rel.addBand(QStringLiteral("rbTotais"), 12);
    Memo &totais = memo(tot, QStringLiteral("mTotais"));
    QStringList t;
    // Empty strings in this list become blank lines when it is joined.
    t << QString() << QStringLiteral("Valor Total dos Itens: ") + dinheiro(campo("valor_produtos"))
      << QStringLiteral("Taxa de Entrega: ") + dinheiro(campo("delivere"))
      << QStringLiteral("Desconto (IFOOD + LOJA): ") + descontoItens.toBr(2)
      << QStringLiteral("Desconto (LOJA): ") + dinheiro(campo("desc_loja"))
      << QStringLiteral("Desconto (IFOOD): ") + dinheiro(campo("desc_ifood"))
      << QStringLiteral("VALOR TOTAL: ") + dinheiro(campo("total_pedido")) << QString()
      << QStringLiteral("FORMA DE PAGAMENTO") << formaPagamento << QString()
      << QStringLiteral("INFORMAÇÕES ADICIONAIS") << QStringLiteral("CPF: ") + campo("customerdocumentnumber").asString()
      << QString() << QStringLiteral("Entrega por : LOJA / PARCEIRO IFOOD")
      << QStringLiteral("Horário da Entrega: ") + campo("data_agendada").asDate().toString(QStringLiteral("dd/MM/yyyy"))
             + QLatin1Char(' ') + campo("hora_agendada").asString()
      << campo("cliente").asString()
      << campo("rua").asString() + QStringLiteral(", ") + campo("numero").asString()
      << QStringLiteral("Referência: ") + campo("referencia").asString()
      << QStringLiteral("Cidade: ") + campo("cidade").asString()
      << QStringLiteral("Cep: ") + campo("cep").asString() << campo("info_extra").asString();
    totais.text = t.join(QLatin1Char('\n'));
    return r;
}

} // namespace delivery
