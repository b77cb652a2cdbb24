/*
 * Builds the printable reports of one cash session. RelatorioSessao picks a query and a column
 * template by report number, runs the query and hands back rows and report together. The three Rep
 * functions make label-and-value sheets through relatorioCampos from values already in memory,
 * without touching the connection. The session queries share the SQL pieces at the top, which
 * expect the sale table under the alias v, and the templates share modelo(), whose bracketed names
 * are filled from variaveis(). A new session report needs its case in the switch, with both the
 * query and the template set there.
 */
#include "backoffice/RelatoriosCaixa.h"

#include "core/QueryDataSource.h"

namespace backoffice {

using namespace core;

namespace {

// The money mask of the columns made by valor(). The same mask is also spelled out after the bar
// in the sale-detail footer and summary and in the payment total of RepCaixaAberturaFechamento, so
// a change here has to be repeated there to keep the amounts alike.
const QString kDinheiro = QStringLiteral("%2.2n");

// A column without mask or total. `campo` is either the name of a query field or, when it starts
// with "=", a text with fields in brackets, as in "=[codigo] - [desc_produto]". The titles hold
// accents, hence the UTF-8 conversion.
ColunaRelatorio texto(const char *titulo, const char *campo, double largura)
{
    return {QString::fromUtf8(titulo), QString::fromUtf8(campo), largura, {}, false, false};
}
// A money column, totalled unless told otherwise. Unit prices pass false for `soma`, since adding
// up prices of different products gives a meaningless figure.
ColunaRelatorio valor(const char *titulo, const char *campo, double largura = 90, bool soma = true)
{
    return {QString::fromUtf8(titulo), QString::fromUtf8(campo), largura, kDinheiro, true, soma};
}
// A quantity column with three decimals, for goods sold by weight as well as by unit. It is not
// totalled by default; the sales count of relAcrescimosPorUsuario asks for the total and then
// replaces the mask.
ColunaRelatorio quantidade(const char *titulo, const char *campo, double largura = 70, bool soma = false)
{
    return {QString::fromUtf8(titulo), QString::fromUtf8(campo), largura, QStringLiteral(",0.000"), true, soma};
}

// The closed sales of the session (alias v).
QString vendasFechadas()
{
    // The trailing space matters: callers append their own "and ..." or "group by" text directly
    // after it. The query must name the sale table v and bind :emp.
    return QStringLiteral("v.emp_001 = :emp and v.sit_001 = 1 and v.ven_001 in (") + vendasFechadasNaSessao() + QStringLiteral(") ");
}

// Service charge and delivery fee of a sale (alias v): its surcharge less both couverts.
QString acrescimo()
{
    // Each term has its own coalesce because one null would turn the whole difference, and so the
    // sale's share of the sum, into null. With a surcharge of 30.00 and couverts of 12.00 and 8.00
    // the result is 10.00.
    return QStringLiteral("(coalesce(v.ven_008, 0) - coalesce(v.valor_couvert_f, 0) - coalesce(v.valor_couvert_m, 0))");
}
// The part that acrescimo() takes off: the two expressions add up to the sale's whole surcharge,
// so the fee report and the couvert report split ven_008 without counting anything twice.
QString couvert() { return QStringLiteral("(coalesce(v.valor_couvert_f, 0) + coalesce(v.valor_couvert_m, 0))"); }

// The session's title band: dates, title, opener, note and status.
ModeloRelatorio modelo(const char *nome, const QString &titulo)
{
    ModeloRelatorio m;
    m.nome = QString::fromLatin1(nome);
    m.titulo = titulo;
    // The names in brackets must match the keys of variaveis(); a field renamed on one side only
    // would no longer be filled.
    m.subtitulos = {QStringLiteral("DATA DE ABERTURA: [sDataAbertura]        DATA DE FECHAMENTO: [sDataFechamento]"),
                    QStringLiteral("USUÁRIO: [sUsuario]        STATUS: [sStatus]"), QStringLiteral("[sObservacao]")};
    m.rotuloTotal = QStringLiteral("TOTAL");
    m.paginacao = QStringLiteral("[PAGE#] de [TOTALPAGES#]");
    return m;
}

// Values for the title band of modelo(). The closing date is given only when the session is
// closed, so an open session prints an empty date instead of whatever data_fechamento holds.
QVariantMap variaveis(const ResumoCaixa &r)
{
    return {{QStringLiteral("sDataAbertura"), r.data_abertura.toString(QStringLiteral("dd/MM/yyyy"))},
            {QStringLiteral("sDataFechamento"), r.fechado ? r.data_fechamento.toString(QStringLiteral("dd/MM/yyyy")) : QString()},
            {QStringLiteral("sUsuario"), r.nome_usuario},
            {QStringLiteral("sObservacao"), r.observacao},
            {QStringLiteral("sStatus"), r.desc_status}};
}

} // namespace

// `opcao` is read by two reports only: in relDescontoVendas 0 adds the customer column, in
// relDetalheVendas it chooses between delivered and collected sales. An unknown `numero` gives
// null before any query runs. A query without rows still gives a report, unlike the kinds whose
// result is null when empty, so a caller that wants to warn about an empty list has to check
// linhas().
std::unique_ptr<RelatorioPronto> RelatorioSessao(Connection &c, int numero, int opcao, const ResumoCaixa &r)
{
    QString sql;
    Params params = parametrosSessao(r.id_caixa, r.id_empresa);
    ModeloRelatorio m;
    // SQL expression for the sale type, built on the alias v, so it can only go into queries that
    // join the sale table under that name.
    const QString tipo = sqlTipoVenda(QStringLiteral("v.ven_024"));
    switch (numero) {
    case relRetiradas:
    case relSuprimentos:
        sql = sqlMovimentosCaixa(numero == relSuprimentos);
        m = modelo("repRetiradasSuprimentos", numero == relSuprimentos ? QStringLiteral("RELATÓRIO DE SUPRIMENTOS")
                                                                      : QStringLiteral("RELATÓRIO DE RETIRADAS"));
        m.colunas = {texto("DESCRIÇÃO", "observacao", 560), valor("VALOR", "valor")};
        break;
    case relDescontoVendas:
        // valor_venda adds the discount back to the sale's amount: a sale charged at 90.00 after a
        // discount of 10.00 shows 10.00 and 100.00. The joins to table and customer are left
        // joins, so sales without either stay in the list, and the coalesces keep a missing number
        // from making the joined text null.
        sql = QStringLiteral("select left(coalesce(cast(v.ven_029 as varchar), '') || ' ' || (case v.ven_024 "
                             "when 'M' then coalesce(me.mes_002, '') when 'B' then 'Balcão' "
                             "when 'C' then 'Comanda ' || coalesce(cast(v.ven_026 as varchar), '') when 'D' then 'Delivery' "
                             "when 'P' then 'PDV' else 'Outro' end), 20) as tipo_venda, v.ven_007 as valor_desconto, "
                             "coalesce(v.ven_009, 0) + coalesce(v.ven_007, 0) as valor_venda, "
                             "coalesce(cast(cl.cli_001 as varchar) || ' ' || cl.cli_002, '') as cliente "
                             "from venda v left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001 "
                             "left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 where ") +
              vendasFechadas() + QStringLiteral("and v.ven_007 > 0 order by v.ven_001");
        m = modelo("repDescontoVendas", QStringLiteral("DESCONTO EM VENDAS"));
        m.colunas = {texto("TIPO VENDA", "tipo_venda", 160), valor("VL. DESC.", "valor_desconto"), valor("VL. VENDA", "valor_venda")};
        // The query always brings `cliente`; only the column depends on the option. The leading
        // "=" prints the caption and the field together.
        if (opcao == 0)
            m.colunas << ColunaRelatorio{QStringLiteral("CLIENTE"), QStringLiteral("=Cliente: [cliente]"), 300, {}, false, false};
        break;
    case relDescontoItens:
        sql = QStringLiteral("select coalesce(m.mat_004, '') || '-' || coalesce(m.mat_003, '') as produto, vi.ite_003 as valor_unitario, "
                             "vi.desconto from vendaitem vi join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
                             "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 where ") +
              vendasFechadas() + QStringLiteral("and vi.desconto > 0 order by v.ven_001, vi.ite_001");
        m = modelo("repDescontoItens", QStringLiteral("DESCONTO NOS ITENS"));
        // The unit price is left out of the totals; only the discounts are summed.
        m.colunas = {texto("PRODUTO", "produto", 360), valor("VL. UNIT.", "valor_unitario", 90, false),
                     valor("DESCONTO", "desconto")};
        break;
    case relProdutosVendidos:
    case relLucroVenda:
        // Both reports read the same rows and differ in title and last column, profit or amount,
        // so a change to sqlProdutosVendidos() affects the two.
        sql = sqlProdutosVendidos();
        m = modelo(numero == relLucroVenda ? "repProdutosVendidosLucro" : "repProdutosVendidos",
                   numero == relLucroVenda ? QStringLiteral("LUCRO DE VENDA") : QStringLiteral("PRODUTOS VENDIDOS"));
        m.colunas = {texto("PRODUTO", "=[codigo] - [desc_produto]", 400), quantidade("QTDE.", "qtde_total_item"),
                     numero == relLucroVenda ? valor("LUCRO", "lucro") : valor("VALOR", "valor_total_item")};
        m.campoGrupo = QStringLiteral("desc_categoria");
        m.cabecalhoGrupo = QStringLiteral("CATEGORIA: [desc_categoria]");
        m.rodapeGrupo = QStringLiteral("TOTAL [desc_categoria]");
        break;
    case relProdutosDevolvidos:
        // The value returned is the line's total divided by its quantity, times the quantity
        // returned: 1 unit back from a line of 4 that came to 30.00 gives 7.50. This carries over
        // whatever is included in the line total, which the plain unit price would not. nullif
        // turns a zero quantity into null and coalesce makes that 0, avoiding a division by zero.
        // The filter is on the return's own session, so the sale may come from another one.
        sql = QStringLiteral("select d.id_venda, coalesce(cast(v.ven_029 as varchar), '') as numero_venda, d.numero_cupom, "
                             "coalesce(u.usu_002, '') as responsavel, coalesce(m.mat_004, '') || ' - ' || coalesce(m.mat_003, '') "
                             "as produto, d.quantidade, "
                             "round(d.quantidade * coalesce(vi.ite_005 / nullif(vi.ite_002, 0), 0), 2) as valor_devolvido "
                             "from devolucaoitem d join venda v on v.ven_001 = d.id_venda and v.emp_001 = d.id_empresa "
                             "join vendaitem vi on vi.emp_001 = d.id_empresa and vi.ven_001 = d.id_venda and vi.ite_001 = d.id_vendaitem "
                             "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                             "left join usuarios u on u.usu_001 = d.id_usuario "
                             "where d.id_empresa = :emp and d.id_caixa = :id_caixa order by d.id_venda, d.id_devolucao");
        m = modelo("repProdutosDevolvidos", QStringLiteral("PRODUTOS DEVOLVIDOS"));
        m.colunas = {texto("PRODUTO", "produto", 420), quantidade("QTDE.", "quantidade"), valor("VALOR", "valor_devolvido")};
        // Grouping starts from rows already sorted by id_venda, which keeps the items of one sale
        // under a single heading. The heading prints numero_venda, not the id used to group.
        m.campoGrupo = QStringLiteral("id_venda");
        m.cabecalhoGrupo = QStringLiteral("VENDA: [numero_venda]   CUPOM: [numero_cupom]   RESPONSÁVEL: [responsavel]");
        m.rodapeGrupo = QStringLiteral("TOTAL DA VENDA");
        break;
    case relProdutosCancelados:
        sql = sqlCancelamentos();
        m = modelo("repProdutosCancelados", QStringLiteral("CANCELAMENTOS DE PRODUTOS"));
        m.colunas = {texto("PRODUTO", "desc_produto", 220), quantidade("QTDE.", "qtde_total_item"),
                     valor("VALOR", "valor_total_item"), texto("MOTIVO", "=Motivo: [observacao_cancelamento]", 300)};
        m.campoGrupo = QStringLiteral("id_venda");
        m.cabecalhoGrupo = QStringLiteral("[desc_venda]   CUPOM: [numero_cupom]");
        m.rodapeGrupo = QStringLiteral("TOTAL DA VENDA");
        break;
    case relMovimentoFormaPag:
        sql = sqlTotalizadorFormaPag();
        m = modelo("repMovimentoFormaPag", QStringLiteral("TOTALIZADOR POR FORMA DE PAGAMENTO"));
        m.colunas = {texto("FORMA", "desc_forma", 260), texto("E/S", "tipo_movimento", 40), texto("TIPO VENDA", "tipo_venda", 120),
                     valor("VALOR", "total_forma")};
        // Groups by direction of the movement, so money in and money out each get a subtotal.
        m.campoGrupo = QStringLiteral("tipo_movimento");
        m.cabecalhoGrupo = QStringLiteral("MOVIMENTO: [tipo_movimento]");
        m.rodapeGrupo = QStringLiteral("TOTAL [tipo_movimento]");
        break;
    case relAcrescimosVendas:
    case relCouvert:
        // One query serves both reports, with only the summed expression changing. The ven_008
        // condition tests the whole surcharge, so a sale whose surcharge is all couvert is still
        // read by the fee report and adds 0 there: 20.00 less 12.00 and 8.00.
        sql = QStringLiteral("select ") + tipo + QStringLiteral(" as tipo_venda, sum(") +
              (numero == relCouvert ? couvert() : acrescimo()) + QStringLiteral(") as valor from venda v where ") + vendasFechadas() +
              QStringLiteral("and v.ven_008 > 0 group by 1 order by 1");
        m = numero == relCouvert ? modelo("repAcrescimosVendasCouvert", QStringLiteral("TAXA DE COUVERT"))
                                 : modelo("repAcrescimosVendas", QStringLiteral("RESUMO DE DELIVERY E TAXA DE SERVIÇO"));
        m.colunas = {texto("TIPO VENDA", "tipo_venda", 300), valor(numero == relCouvert ? "COUVERT" : "TAXA", "valor")};
        break;
    case relAcrescimosPorUsuario:
        // Each sale goes to one person: the deliverer when it has one, otherwise the gar_001 of
        // its first item. The lateral subquery is joined only when id_entregador is null and is
        // cut to one row; joining the items directly would repeat the sale for each item and
        // inflate count(*) and both sums. When no user is found the name is empty and those sales
        // form a group of their own. Sorting by person first keeps each group together.
        sql = QStringLiteral("select coalesce(ue.usu_002, ug.usu_002, '') as pessoa, ") + tipo +
              QStringLiteral(" as tipo_venda, count(*) as qtde_vendas, sum(") + acrescimo() +
              QStringLiteral(") as acrescimo, sum(coalesce(v.ven_009, 0)) as total_vendas from venda v "
                             "left join usuarios ue on ue.usu_001 = v.id_entregador "
                             "left join lateral (select vi.gar_001 from vendaitem vi where vi.ven_001 = v.ven_001 "
                             "and vi.emp_001 = v.emp_001 order by vi.ite_001 limit 1) g on v.id_entregador is null "
                             "left join usuarios ug on ug.usu_001 = g.gar_001 where ") +
              vendasFechadas() + QStringLiteral("and v.ven_008 > 0 group by 1, 2 order by 1, 2");
        m = modelo("repAcrescimosVendasPorUsuario", QStringLiteral("DETALHAMENTO ENTREGAS DELIVERY E TAXA DE SERVIÇO"));
        m.colunas = {texto("TIPO VENDA", "tipo_venda", 160), quantidade("QTDE.", "qtde_vendas", 70, true),
                     valor("TAXA", "acrescimo"), valor("TOTAL VENDAS", "total_vendas", 110)};
        // A count of sales is a whole number, so it replaces the three-decimal mask of
        // quantidade(). The index is the position of QTDE. in the list above and must follow it if
        // the columns are reordered.
        m.colunas[1].mascara = QStringLiteral("0");
        m.campoGrupo = QStringLiteral("pessoa");
        m.cabecalhoGrupo = QStringLiteral("[pessoa]");
        m.rodapeGrupo = QStringLiteral("TOTAL [pessoa]");
        break;
    case relVendasCFe:
        sql = QStringLiteral("select ") + tipo + QStringLiteral(" as tipo_venda, v.numero_cupom, v.ven_009 as valor from venda v where ") +
              vendasFechadas() + QStringLiteral("and v.ven_038 is not null order by v.ven_001");
        m = modelo("repVendasCFe", QStringLiteral("CFE (CUPOM FISCAL)"));
        m.colunas = {texto("TIPO VENDA", "tipo_venda", 160), texto("CUPOM", "numero_cupom", 100), valor("VALOR", "valor")};
        break;
    case relVendasFiado:
        // Reads the session's entries rather than its closed sales, so a sale paid partly on
        // credit shows just the credit amount, and one with two such entries shows two lines. An
        // entry without a sale is kept: its missing status counts as 0, which passes the <> 2
        // test, where a bare null comparison would have dropped it.
        sql = QStringLiteral("select coalesce(cl.cli_002, '') as cliente, ci.valor, left(coalesce(cast(v.ven_029 as varchar), '') || ' ' || ") +
              tipo +
              QStringLiteral(", 40) as venda from caixaitem ci join formapgto f on f.for_001 = ci.id_formapgto and f.emp_001 = ci.id_empresa "
                             "left join venda v on v.ven_001 = ci.id_venda and v.emp_001 = ci.id_empresa "
                             "left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 "
                             "where ci.id_caixa = :id_caixa and ci.id_empresa = :emp and ci.tipo_movimento = 'E' and f.b_fiado "
                             "and coalesce(v.sit_001, 0) <> 2 order by ci.item");
        m = modelo("repVendasFiado", QStringLiteral("VENDAS FIADO"));
        m.colunas = {texto("CLIENTE", "cliente", 260), texto("VENDA", "venda", 220), valor("VALOR", "valor")};
        break;
    case relDetalheVendas:
        // One row for each product and unit price of a sale: 2 and 1 units of a product at the
        // same price become one line of 3, while a different price gives another line. Since the
        // sale's amount repeats on all its rows, valor_venda_unico carries it on the first row
        // only: a sale of 50.00 with three lines gives 50.00, 0 and 0, which sum to 50.00 instead
        // of 150.00. The item join is an inner one, so a sale with no qualifying item does not
        // appear.
        sql = QStringLiteral(
                  "select v.ven_001, coalesce(cast(v.ven_029 as varchar), '') as numero_venda, v.ven_004 as data_venda, "
                  "v.ven_009 as valor_venda, case when v.b_taxa_entrega then 'Não' else 'Sim' end as retirada, "
                  "m.mat_004 as codigo, m.mat_003 as desc_produto, vi.ite_003 as valor_unitario, sum(vi.ite_002) as qtde, "
                  "sum(vi.ite_005) as valor_item, coalesce(cl.cli_002, v.nome_cliente, '') as cliente, "
                  "coalesce(cl.cli_012, '') as fone1, coalesce(cl.cli_013, '') as fone2, coalesce(cl.cep_004, '') as rua, "
                  "coalesce(cl.cli_008, '') as numero, coalesce(cl.cli_009, '') as complemento, coalesce(cl.cep_003, '') as bairro, "
                  "coalesce(cl.cidade_desc, '') as cidade, "
                  "case when row_number() over (partition by v.ven_001 order by m.mat_003) = 1 then v.ven_009 else 0 end "
                  "as valor_venda_unico "
                  "from venda v join vendaitem vi on vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 and vi.sit_001 not in (0, 1, 2, 3) "
                  "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                  "left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 where ") +
              vendasFechadas() +
              QStringLiteral("and v.ven_024 = 'D' and v.b_taxa_entrega = :taxa "
                             "group by v.ven_001, v.emp_001, v.ven_029, v.ven_004, v.ven_009, v.b_taxa_entrega, m.mat_004, m.mat_003, "
                             "vi.ite_003, cl.cli_002, v.nome_cliente, cl.cli_012, cl.cli_013, cl.cep_004, cl.cli_008, cl.cli_009, "
                             "cl.cep_003, cl.cidade_desc order by v.ven_009, v.ven_001, m.mat_003");
        // Added here because only this query names :taxa. Option 0 lists the sales with a delivery
        // fee, printed as "Retirada: Não"; other values list those without it, printed as "Sim".
        // The sort is by amount first and then by sale, so two sales of equal amount do not mix
        // their rows.
        params.append({QStringLiteral("taxa"), opcao == 0});
        m = modelo("repDetalheVendas", QStringLiteral("DETALHAMENTO DE VENDAS"));
        m.colunas = {texto("CÓDIGO", "codigo", LarguraCodigo), texto("PRODUTO", "desc_produto", 290), valor("VL. UNIT.", "valor_unitario", 80, false),
                     quantidade("QTDE.", "qtde"), valor("VALOR", "valor_item", 90, false)};
        m.campoGrupo = QStringLiteral("ven_001");
        m.cabecalhoGrupo = QStringLiteral("Venda [numero_venda]   Cliente [cliente]   [data_venda|dd/mm/yyyy] [data_venda|hh:mm]   "
                                          "Retirada: [retirada]\nTelefones: [fone1] [fone2]\n"
                                          "Endereço: [rua], [numero] [complemento] - [bairro] - [cidade]");
        m.linhasRodapeGrupo = {QStringLiteral("VALOR DA VENDA: [valor_venda|%2.2n]")};
        // Clears the label set by modelo(), as the closing line is written in linhasResumo
        // instead. That line has to sum valor_venda_unico; summing valor_venda would count a sale
        // once for each of its rows.
        m.rotuloTotal.clear();
        m.linhasResumo = {QStringLiteral("TOTAL DAS VENDAS: [SUM(valor_venda_unico)|%2.2n]")};
        break;
    default:
        return nullptr;
    }
    auto pronto = std::make_unique<RelatorioPronto>();
    // The rows must be in place before monta(), which declares the template over them. Both then
    // live in the same RelatorioPronto, so the caller has to keep that object for as long as it
    // uses the report.
    pronto->dados = std::make_unique<QueryDataSource>(c.exec(sql, params));
    pronto->monta(m, variaveis(r));
    return pronto;
}

namespace {

// A title band of label and value lines under a title; an empty label draws a rule. Values travel as
// variables, so a text holding brackets is shown as it is.
std::unique_ptr<reports::Report> relatorioCampos(const QString &nome, const QString &titulo,
                                                 const QVector<QPair<QString, QString>> &campos)
{
    using namespace reports;
    // Lays the lines out from top to bottom with `y` as the running position: text lines take 16
    // and rules 8, starting at 30 below the title. Fields at 30 and 46 followed by a rule put the
    // next field at 70. The labels and values span the same 718 width as the title.
    auto rep = std::make_unique<Report>();
    rep->page = PageSetup::a4();
    rep->title = nome;
    Band &t = rep->titleBand();
    FontSpec grande;
    grande.size = 12;
    grande.bold = true;
    FontSpec normal;
    normal.size = 9;
    FontSpec negrito = normal;
    negrito.bold = true;
    rep->variables.insert(QStringLiteral("sTituloRep"), titulo);
    Label &cab = t.add<Label>(QStringLiteral("lbTitulo"), {0, 0, 718, 24});
    cab.text = QStringLiteral("[sTituloRep]");
    cab.font = grande;
    cab.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    double y = 30;
    int n = 0;
    for (const auto &[rotulo, valor] : campos) {
        // The empty label alone decides, so a value paired with it is not printed. The rule also
        // uses up a number, which keeps the names of later objects unique.
        if (rotulo.isEmpty()) {
            t.add<Rule>(QStringLiteral("rl%1").arg(n++), {0, y + 3, 718, 1});
            y += 8;
            continue;
        }
        Label &l = t.add<Label>(QStringLiteral("lb%1").arg(n), {0, y, 300, 15});
        l.text = rotulo;
        l.font = negrito;
        const QString variavel = QStringLiteral("v%1").arg(n);
        rep->variables.insert(variavel, valor);
        // `n` moves on only here, after the label, the variable and the memo of the line have used
        // the same number: lb0, v0 and vl0 belong together. Advancing it earlier would make the
        // memo point at a variable that does not match.
        Memo &v = t.add<Memo>(QStringLiteral("vl%1").arg(n++), {310, y, 408, 15});
        v.text = QLatin1Char('[') + variavel + QLatin1Char(']');
        v.font = normal;
        y += 16;
    }
    // Set last, when `y` is known, so the band grows with the number of lines; 8 is the margin
    // below the last one.
    t.height = y + 8;
    return rep;
}

// An invalid date gives an empty text, leaving the value of its line blank.
QString dataHora(const QDateTime &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString(); }

} // namespace

// The lines come from CamposResumoCaixa, in its order, with the note added at the end; a new total
// for the summary therefore belongs there and not here.
std::unique_ptr<reports::Report> RepCaixa(const ResumoCaixa &r)
{
    QVector<QPair<QString, QString>> campos = CamposResumoCaixa(r);
    campos.append({QStringLiteral("OBSERVAÇÃO"), r.observacao});
    return relatorioCampos(QStringLiteral("repCaixa"), QStringLiteral("RESUMO DE CAIXA - CAIXA %1").arg(r.id_caixa), campos);
}

// Receipt of one cash withdrawal or supply. Amount and payment form arrive already formatted as
// text. The empty pairs draw the rules, and the signature line has a label with no value to leave
// room for signing.
std::unique_ptr<reports::Report> RepCaixaMovSuprRetirada(const ImpressaoMovimento &d, const QString &valor,
                                                         const QString &formapgto)
{
    auto rep = relatorioCampos(QStringLiteral("repCaixaMovSuprRetirada"), d.titulo,
                               {{QStringLiteral("DATA DE ABERTURA"), d.abertura.toString(QStringLiteral("dd/MM/yyyy"))},
                                {QStringLiteral("USUÁRIO"), d.usuario},
                                {QStringLiteral("VALOR"), valor},
                                {QStringLiteral("FORMA"), formapgto},
                                {QStringLiteral("DESCRIÇÃO DO MOVIMENTO"), d.observacao},
                                {QString(), QString()},
                                {QStringLiteral("DATA:"), dataHora(d.agora)},
                                {QString(), QString()},
                                {QStringLiteral("ASSINATURA"), QString()}});
    rep->variables.insert(QStringLiteral("sHoraAbertura"), d.abertura.toString(QStringLiteral("hh:mm")));
    return rep;
}

// Slip for opening or closing a session, told apart by d.fechamento. `dados` is filled here but
// belongs to the caller: the report is given its address, so the table must stay alive, and in the
// same place, until the report is no longer used. Whatever it held before is replaced.
std::unique_ptr<reports::Report> RepCaixaAberturaFechamento(const ImpressaoAberturaFechamento &d, reports::MemTable &dados)
{
    using namespace reports;
    auto v = [](Currency x) { return x.toBr(2, true); };
    auto rep = relatorioCampos(QStringLiteral("repCaixaAberturaFechamento"), d.titulo,
                               {{QStringLiteral("TERMINAL"), d.terminal},
                                {QStringLiteral("USUÁRIO ABERTURA"), d.usuarioAbertura},
                                {QStringLiteral("USUÁRIO FECHAMENTO"), d.usuarioFechamento},
                                {QStringLiteral("DATA DE ABERTURA"), d.abertura.toString(QStringLiteral("dd/MM/yyyy"))},
                                {QString(), QString()},
                                {QStringLiteral("VALOR INFORMADO"), QString()},
                                {QStringLiteral("DINHEIRO"), v(d.valores.dinheiro)},
                                {QStringLiteral("CARTÃO"), v(d.valores.cartao)},
                                {QStringLiteral("CHEQUE"), v(d.valores.cheque)},
                                {QStringLiteral("OUTROS"), v(d.valores.outros)},
                                {QString(), QString()},
                                {QStringLiteral("OBSERVAÇÕES"), d.observacao},
                                {QStringLiteral("DATA:"), dataHora(d.agora)}});
    rep->variables.insert(QStringLiteral("sHoraAbertura"), d.abertura.toString(QStringLiteral("hh:mm")));
    dados = MemTable({{QStringLiteral("desc_forma"), FieldType::Text},
                      {QStringLiteral("tipo_movimento"), FieldType::Text},
                      {QStringLiteral("tipo_venda"), FieldType::Text},
                      {QStringLiteral("total_forma"), FieldType::Decimal}});
    // The values follow the order of the fields declared just above. On an opening the table stays
    // empty, so the detail band has nothing to print.
    if (d.fechamento)
        for (const LinhaTotalizador &l : d.totalizador)
            dados.append({l.desc_forma, l.tipo_movimento, l.tipo_venda, QVariant::fromValue(l.total_forma)});
    FontSpec normal;
    normal.size = 9;
    FontSpec negrito = normal;
    negrito.bold = true;
    // Left edges and widths of the four columns, shared by heading, detail and total so that they
    // line up. They go by the same index as `titulos` and `campos`; a column added to one array
    // has to be added to all, and to the loop limits. Index 3 is the amount, the one aligned to
    // the right.
    const double x[] = {0, 260, 320, 480};
    const double w[] = {250, 50, 150, 120};
    if (d.fechamento) {
        Band &h = rep->addBand(QStringLiteral("cabTotalizador"), 36);
        Label &t = h.add<Label>(QStringLiteral("lbTotalizador"), {0, 0, 718, 16});
        t.text = QStringLiteral("TOTALIZADOR FORMA DE PAGAMENTO");
        t.font = negrito;
        const char *titulos[] = {"Forma", "E/S", "T.Venda", "Valor"};
        for (int i = 0; i < 4; ++i) {
            Label &c = h.add<Label>(QStringLiteral("lbCab%1").arg(i), {x[i], 18, w[i], 15});
            c.text = QString::fromUtf8(titulos[i]);
            c.font = negrito;
            if (i == 3)
                c.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
    }
    // Declared for openings too, over the empty table; only the heading and the total are left out
    // there.
    DataSection &s = rep->addData(QStringLiteral("dbMovimentoFormaPag"), &dados);
    s.detail.height = 15;
    const char *campos[] = {"desc_forma", "tipo_movimento", "tipo_venda", "total_forma"};
    for (int i = 0; i < 4; ++i) {
        Label &c = s.detail.add<Label>(QStringLiteral("lb_%1").arg(QLatin1String(campos[i])), {x[i], 0, w[i], 14});
        c.text = QStringLiteral("[%1]").arg(QLatin1String(campos[i]));
        c.font = normal;
        if (i == 3) {
            c.mask = QStringLiteral(",0.00");
            c.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
    }
    // The total exists only for a closing and sits under the amount column by reusing its edge and
    // width.
    if (d.fechamento) {
        Band &f = rep->summary();
        f.height = 18;
        Label &l = f.add<Label>(QStringLiteral("lbTotal"), {0, 2, 200, 14});
        l.text = QStringLiteral("Total");
        l.font = negrito;
        Label &t = f.add<Label>(QStringLiteral("lbSomaTotal"), {x[3], 2, w[3], 14});
        t.text = QStringLiteral("[SUM(total_forma)|%2.2n]");
        t.font = negrito;
        t.textAlign = Qt::AlignRight | Qt::AlignTop;
    }
    return rep;
}

} // namespace backoffice
