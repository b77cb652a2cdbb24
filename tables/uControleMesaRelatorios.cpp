/*
 * Loads one sale from the database and turns it into a printed account or a cancellation slip.
 * AbreDatasets is the centre: it fills qrVendaMesaRep with the totals, qrVendaPagAntecipado with
 * the payments and dados with the coupon, and the report builders then read those members, so it
 * has to run before them. ImprimeVenda sends dados to the POS coupon or prints or previews the
 * report of RepFechaConta, depending on the settings, while ImprimeCancelamento previews its slip.
 * The free functions supply lines, items, customer data and copies without using the class's
 * state.
 */
#include "tables/uControleMesaRelatorios.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "tables/ContaFechamento.h"

#include <QHash>

namespace tables {

using core::Currency;
using core::Quantity;
namespace chaves = settings_print::chaves;

namespace {

// Values for the queries that name their placeholders :v and :emp. The company comes from the
// current project record, not from the caller, so a sale of another company is simply not found.
core::Params P(int venda)
{
    return core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("emp"), core::RecProj().iEmp}};
}

QString V(Currency c)
{
    return c.toBr(2, false);
}

} // namespace

// Appends to l, leaving the lines already there. Without installments nothing is added, not even
// the signature line.
void LinhasParcelasConta(QList<settings_print::LinhaBobina> &l, const QList<settings_print::CupomParcela> &parcelas)
{
    using settings_print::LinhaBobina;
    if (parcelas.isEmpty())
        return;
    l << LinhaBobina{QStringLiteral("lbParcelas"), QStringLiteral("Documento    Vencimento    Valor"), true};
    // The counter gives each line its own name: two installments become lbParcela1 and lbParcela2.
    int k = 0;
    for (const settings_print::CupomParcela &p : parcelas)
        l << LinhaBobina{QStringLiteral("lbParcela%1").arg(++k), p.documento + QStringLiteral("    ")
                                                                     + p.data_vencimento.toString(QStringLiteral("dd/MM/yyyy"))
                                                                     + QStringLiteral("    ") + V(p.valor)};
    l << LinhaBobina{QStringLiteral("lbLinhaAssinatura"), QString(40, QLatin1Char('_'))}
      << LinhaBobina{QStringLiteral("lbAssinatura"), QStringLiteral("Assinatura do Cliente")};
}

void ImprimeRelatorioVias(reports::Report &rep, const QString &impressora, int vias, const QString &logico)
{
    // Leaves before preparing the report, so zero or negative copies cost nothing.
    if (vias <= 0)
        return;
    // The report is prepared once and the same result is sent for each copy, so the copies are
    // identical and the work is not repeated.
    const reports::PreparedReport preparado = rep.prepare();
    reports::PrintJob job;
    job.printerName = impressora;
    job.title = rep.title;
    job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(logico);
    for (int i = 0; i < vias; ++i)
        reports::printTarget().print(preparado, job);
}

// Returns nothing for a code of 0 or less, for a customer not found in that company and for one
// whose name is blank. A returned customer therefore has a name to print.
std::optional<settings_print::CupomCliente> CarregaClienteCupom(core::Connection &c, int cli_001, int emp_001)
{
    if (cli_001 <= 0)
        return std::nullopt;
    // Each part is coalesced before joining because a null in an SQL concatenation makes the whole
    // address null. The trim removes the space left over when one of the two parts is empty.
    const core::Result k = c.exec(QStringLiteral("select coalesce(c.cli_002, ''), trim(coalesce(c.cep_004, '') || ' ' || coalesce(c.cli_008, '')), "
                                                 "coalesce(c.cep_003, ''), coalesce(c.cidade_desc, ''), coalesce(c.cli_012, ''), coalesce(c.cli_004, '') "
                                                 "from clientes c where c.cli_001 = :cli and c.emp_001 = :emp"),
                                  core::Params{{QStringLiteral("cli"), cli_001}, {QStringLiteral("emp"), emp_001}});
    if (k.isEmpty() || k.field(0, 0).asString().trimmed().isEmpty())
        return std::nullopt;
    settings_print::CupomCliente cli;
    cli.nome = k.field(0, 0).asString();
    cli.endereco = k.field(0, 1).asString();
    cli.bairro = k.field(0, 2).asString();
    cli.cidade_desc = k.field(0, 3).asString();
    cli.telefone1 = k.field(0, 4).asString();
    cli.cpf = k.field(0, 5).asString();
    return cli;
}

// Fills d.itens with the whole items and d.fracionados with the parts of split items, replacing
// what was there; the rest of d is left to the caller. With agrupar, equal whole items are merged
// into one line, while split items are listed part by part.
void CarregaItensCupom(core::Connection &c, int venda, bool agrupar, settings_print::DadosCupom &d)
{
    // The order matters: whole items come first with 0, then the parts of each split item next to
    // each other, which the search for the last part below depends on. The size table is joined by
    // company alone, so more than one row there for a company would repeat the items.
    const core::Result r = c.exec(QStringLiteral(
        "select vi.ite_001, vi.mat_001, coalesce(vi.ite_002, 0) as qtd, coalesce(vi.ite_003, 0) as preco, coalesce(vi.ite_005, 0) as total, "
        "  coalesce(vi.ite_006, '') as obs, coalesce(vi.item_fracionado, 0) as fracao, coalesce(vi.acrescimo, 0) as acrescimo, "
        "  coalesce(vi.desconto, 0) as desconto, coalesce(vi.tamanho, '') as tamanho, "
        "  ") + settings_print::SqlProdutoComTamanho(QStringLiteral("vi"), QStringLiteral("m")) + QStringLiteral(" as descricao "
        "from vendaitem vi "
        "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
        "left join desc_tamanho_material dt on dt.id_empresa = vi.emp_001 "
        "where vi.ven_001 = :v and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) "
        "order by coalesce(vi.item_fracionado, 0), vi.ite_001"),
        P(venda));
    const core::Result o = c.exec(QStringLiteral(
        "select vo.id_vendaitem, o.descricao, coalesce(o.valor, 0) as valor from vendaitemopcional vo "
        "join opcional o on o.id_opcional = vo.id_opcional and o.id_empresa = vo.id_empresa "
        "where vo.id_venda = :v and vo.id_empresa = :emp order by vo.id_vendaitem, o.descricao"),
        P(venda));
    // Optionals by item number, read in one query instead of one per item. Lookups use value(),
    // which gives an empty list for an item without optionals and adds no entry.
    QHash<int, QList<std::pair<QString, Currency>>> opcionais;
    for (int i = 0; i < o.rowCount(); ++i)
        opcionais[o.field(i, 0).asInt()].append({o.field(i, 1).asString(), o.field(i, 2).asCurrency()});

    // Holds a coupon item together with the columns that decide the merging and the notes but have
    // no place of their own in what is copied to d.
    struct Linha {
        settings_print::CupomItem item;
        // The item number also serves as a mark: a negative value in the grouped list means that
        // the line may take in further equal items.
        int ite, mat;
        QString obs, tamanho;
        Currency desconto, acrescimo;
    };
    QList<Linha> inteiros, fracionados;
    for (int i = 0; i < r.rowCount(); ++i) {
        auto f = [&](const char *n) { return r.field(i, QLatin1String(n)); };
        Linha l;
        l.ite = f("ite_001").asInt();
        l.mat = f("mat_001").asInt();
        l.obs = f("obs").asString();
        l.tamanho = f("tamanho").asString();
        l.desconto = f("desconto").asCurrency();
        l.acrescimo = f("acrescimo").asCurrency();
        l.item.descricao_item = f("descricao").asString();
        l.item.qtdevenda = f("qtd").asQuantity();
        l.item.vlrvenda = f("preco").asCurrency();
        l.item.valor_total = f("total").asCurrency();
        l.item.item_fracionado = f("fracao").asInt();
        // A group number above 0 marks a part of a split item; parts with the same number belong
        // together.
        l.item.qtd_fracao = settings_print::QuantidadeTicket(l.item.qtdevenda, true);
        (l.item.item_fracionado > 0 ? fracionados : inteiros) << l;
    }
    // Builds the texts under a line: its own note, then the optionals of the items given in itens.
    // The quantity is that of l, even when the optionals come from other items of the list.
    auto linhasOpcionais = [&](const Linha &l, const QList<int> &itens) {
        QStringList s;
        if (!l.obs.isEmpty())
            s << QStringLiteral("Obs: ") + l.obs;
        for (int ite : itens)
            for (const auto &[nome, preco] : opcionais.value(ite)) {
                // The price is per unit, so it is multiplied and rounded to cents: 2.50 with a
                // quantity of 3 prints 7.50.
                const Currency valor = (preco * l.item.qtdevenda).round2();
                s << QStringLiteral("Opcional: ") + nome + QStringLiteral(" (Valor: ") + V(valor) + QStringLiteral(")");
            }
        return s;
    };
    // Equal items without optionals are summed when the kind groups them.
    QList<Linha> agrupados;
    // Two lines of the same product, each 1 x 8.00, leave as one line with quantity 2 and total
    // 16.00. An item with a surcharge or optionals keeps its own line, and a different size,
    // price, note or discount also prevents the merge.
    for (const Linha &l : inteiros) {
        // At most one marked line can match, since later equal items are added to it instead of
        // starting another. The pointer is used before anything is appended, because appending may
        // move the elements.
        Linha *igual = nullptr;
        if (agrupar && l.acrescimo.isZero() && opcionais.value(l.ite).isEmpty())
            for (Linha &a : agrupados)
                if (a.ite < 0 && a.mat == l.mat && a.tamanho == l.tamanho && a.item.vlrvenda == l.item.vlrvenda && a.obs == l.obs
                    && a.desconto == l.desconto)
                    igual = &a;
        if (igual) {
            igual->item.qtdevenda = igual->item.qtdevenda + l.item.qtdevenda;
            igual->item.valor_total = igual->item.valor_total + l.item.valor_total;
            continue;
        }
        Linha n = l;
        n.item.opcionais = linhasOpcionais(l, {l.ite});
        // Marks the line as open for merging. This is a copy, so the real item number in inteiros
        // is untouched. A product code of 0 stays 0, not negative, and such lines are not merged.
        if (agrupar && l.acrescimo.isZero() && opcionais.value(l.ite).isEmpty())
            n.ite = -l.mat;
        agrupados << n;
    }
    d.itens.clear();
    for (const Linha &l : agrupados)
        d.itens << l.item;
    d.fracionados.clear();
    for (int i = 0; i < fracionados.size(); ++i) {
        Linha l = fracionados[i];
        // A part is the last of its group when the list ends or the next part has another number.
        // For groups 1, 1, 2 the second and third parts are last.
        const bool ultimo = i + 1 == fracionados.size() || fracionados[i + 1].item.item_fracionado != l.item.item_fracionado;
        // Stays empty for the earlier parts, which then show only their own note. The last part
        // lists the optionals of the whole group, so they appear once, at the foot of the split
        // item.
        QList<int> grupo;
        if (ultimo)
            for (const Linha &g : fracionados)
                if (g.item.item_fracionado == l.item.item_fracionado)
                    grupo << g.ite;
        l.item.opcionais = linhasOpcionais(l, grupo);
        d.fracionados << l.item;
    }
}

// Reads the print settings once, in pairs for table and tab sales; the sale's type picks the side
// later. An object kept alive does not see later changes to these settings.
TfrmControleMesaRelatorios::TfrmControleMesaRelatorios()
{
    sCamImpCaixa = chaves::CAMIMPCAIXA.ler();
    sMensagemTxServicoMesa = chaves::EDMENSAGEMTXSERVICO.ler();
    sMensagemTxServicoComanda = chaves::EDMENSAGEMTXSERVICOCOMANDA.ler();
    bTaxaAdicionalMesa = chaves::TAXAADICIONAL.ler();
    bTaxaAdicionalComanda = chaves::TAXAADICIONALCOMANDA.ler();
    bCouvertMesa = chaves::CKCOUVERTMESA.ler();
    bCouvertComanda = chaves::CKCOUVERTCOMANDA.ler();
    sMensagemCouvertMesa = chaves::EDMENSAGEMCOUVERTMESA.ler();
    sMensagemCouvertComanda = chaves::EDMENSAGEMCOUVERTCOMANDA.ler();
    fValorCouvertMascMesa = chaves::EDVALORCOUVERTMASC.ler();
    fValorCouvertFemMesa = chaves::EDVALORCOUVERTFEM.ler();
    fValorCouvertMascComanda = chaves::EDVALORCOUVERTMASCCOMANDA.ler();
    fValorCouvertFemComanda = chaves::EDVALORCOUVERTFEMCOMANDA.ler();
    agrupa_itens_mesa = chaves::CKAGRUPARITENSIGUAISIMPRESSAOMESA.ler();
    agrupa_itens_comanda = chaves::CKAGRUPARITENSIGUAISIMPRESSAOCOMANDA.ler();
}

// Gives zero when the fee is switched off for this type of sale. Otherwise the base is the sum of
// the items in situation 4 whose product is charged the fee, and ContaFechamento works out the
// amount from it.
Currency TfrmControleMesaRelatorios::TaxaServico(int id_venda, const QString &tipo_venda) const
{
    if (!(mesa(tipo_venda) ? bTaxaAdicionalMesa : bTaxaAdicionalComanda))
        return {};
    // The inner join leaves out items without a product row, and a null nao_cobra_tx_servico does
    // not equal false, so those items do not enter the base either. The coalesce makes an empty
    // sum 0.
    const Currency base = core::conexao()
                              .exec(QStringLiteral("select coalesce(sum(vi.ite_005), 0) from vendaitem vi "
                                                   "inner join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                                                   "where vi.ven_001 = :v and vi.emp_001 = :emp and m.nao_cobra_tx_servico = false "
                                                   "and vi.sit_001 = 4"),
                                    P(id_venda))
                              .field(0, 0)
                              .asCurrency();
    return ContaFechamento::taxaServico(true, false, base, Currency(), Currency());
}

// Depends on the type of the loaded sale, so AbreDatasets has to come first; the same holds for
// mensagemCouvert.
QString TfrmControleMesaRelatorios::mensagemTaxa() const
{
    return mesa(qrVendaMesaRep.tipo_venda) ? sMensagemTxServicoMesa : sMensagemTxServicoComanda;
}

QString TfrmControleMesaRelatorios::mensagemCouvert() const
{
    const QString m = mesa(qrVendaMesaRep.tipo_venda) ? sMensagemCouvertMesa : sMensagemCouvertComanda;
    // Without a configured text the couvert line would have no label, so a fixed one takes its
    // place.
    return m.isEmpty() ? QStringLiteral("Couvert (+):") : m;
}

// Loads the sale in dependent steps: the main row, then fee and couvert, then total and share per
// person, then payments and items, and last the copy into dados. Each call replaces the previous
// sale's values.
void TfrmControleMesaRelatorios::AbreDatasets(int id_venda)
{
    core::Connection &c = core::conexao();
    // A type of 'M' takes number and description from the table's row, and other types use the
    // number in ven_026 with the word COMANDA. The item sums count only situation 4, and so does
    // the sum of advances.
    const core::Result r = c.exec(QStringLiteral(
        "select v.ven_001, coalesce(v.ven_025, 0) as id_mesa, coalesce(v.ven_024, '') as tipo_venda, "
        "  case when v.ven_024 = 'M' then coalesce(m.mes_003::text, '') else coalesce(v.ven_026::text, '') end as nro_mesa, "
        "  case when v.ven_024 = 'M' then coalesce(m.mes_002, '') else 'COMANDA ' || coalesce(v.ven_026::text, '') end as descricao_mesa, "
        "  coalesce(v.ven_027, '') as obs_mesa, v.dat_001_1 as data_abertura, coalesce(v.nro_pessoas, 0) as nro_pessoas, "
        "  coalesce(v.nro_couvert_m, 0) as nro_couvert_m, coalesce(v.nro_couvert_f, 0) as nro_couvert_f, "
        "  coalesce(v.cpf_cliente, '') as cpf_cliente, coalesce(u.usu_002, '') as garcon, coalesce(v.gorjeta, 0) as gorjeta, "
        "  (select coalesce(sum(i.ite_005), 0) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4) as total_itens, "
        "  (select count(*) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4) as nro_itens, "
        "  (select coalesce(sum(i.desconto), 0) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4) as desconto, "
        "  (select coalesce(sum(a.valor), 0) from venda_pag_antecipado a where a.id_venda = v.ven_001 and a.id_empresa = v.emp_001 "
        "     and a.id_situacao = 4) as antecipado "
        "from venda v left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
        "left join usuarios u on u.usu_001 = v.usu_001_1 "
        "where v.ven_001 = :v and v.emp_001 = :emp"),
        P(id_venda));
    // Throws before any member is changed, so the data of the sale loaded earlier is still whole
    // after a failure.
    if (r.isEmpty())
        throw std::runtime_error(QStringLiteral("Mesa/Venda não encontrada!").toStdString());
    auto f = [&](const char *n) { return r.field(0, QLatin1String(n)); };
    VendaMesaRep &v = qrVendaMesaRep;
    // Clears the last sale's values; the couvert total below is set only when couvert is switched
    // on and otherwise keeps this initial value.
    v = {};
    v.id_venda = id_venda;
    v.id_mesa = f("id_mesa").asInt();
    v.tipo_venda = f("tipo_venda").asString().toUpper();
    v.nro_mesa = f("nro_mesa").asString();
    v.descricao_mesa = f("descricao_mesa").asString();
    v.obs_mesa = f("obs_mesa").asString();
    v.data_abertura = f("data_abertura").asDateTime();
    v.nro_pessoas = f("nro_pessoas").asInt();
    v.nro_couvert_m = f("nro_couvert_m").asInt();
    v.nro_couvert_f = f("nro_couvert_f").asInt();
    v.cpf_cliente = f("cpf_cliente").asString();
    v.garcon = f("garcon").asString();
    v.gorjeta = f("gorjeta").asCurrency();
    v.total_itens = v.valor_venda = f("total_itens").asCurrency();
    v.nro_itens = f("nro_itens").asInt();
    // Kept for display: the total below starts from the sum of ite_005 and does not subtract this
    // discount.
    v.valor_desconto = v.valor_desconto_itens = f("desconto").asCurrency();
    v.valor_antecipado = f("antecipado").asCurrency();
    // Taken once, so the report and the coupon show the same moment as the closing or cancellation
    // time.
    v.data_atual = core::agora();

    const bool m = mesa(v.tipo_venda);
    const bool taxa = m ? bTaxaAdicionalMesa : bTaxaAdicionalComanda;
    v.valor_tx = TaxaServico(id_venda, v.tipo_venda);
    // Men and women have separate prices: with 5.00 and 3.00, two men and one woman give 13.00.
    if (m ? bCouvertMesa : bCouvertComanda)
        v.total_couvert = (m ? fValorCouvertMascMesa : fValorCouvertMascComanda) * v.nro_couvert_m
                          + (m ? fValorCouvertFemMesa : fValorCouvertFemComanda) * v.nro_couvert_f;
    // For example, items of 100.00, a fee of 10.00, couvert of 13.00 and no tip make 123.00.
    v.valor_total_venda = v.total_itens + (taxa ? v.valor_tx : Currency()) + v.total_couvert + v.gorjeta;
    // A sale without a people count is divided by one, which avoids a division by zero.
    const int pessoas = qMax(1, v.nro_pessoas);
    // The share is of what is still owed: 123.00 less an advance of 23.00, among 4 people, is
    // 25.00. Rounding to cents can leave a small difference, as 100.00 among 3 gives 33.33 each,
    // or 99.99 together.
    v.valor_pessoa = (v.valor_total_venda - v.valor_antecipado).divInt(pessoas).round2();

    // Advance payments, then what is left to pay: the total the closing asks, less the advances.
    qrVendaPagAntecipado.clear();
    const core::Result a = c.exec(QStringLiteral(
        "select coalesce(a.id_formapgto, 0) as id_formapgto, coalesce(f.for_002, '') as desc_formapag, a.valor "
        "from venda_pag_antecipado a left join formapgto f on f.for_001 = a.id_formapgto and f.emp_001 = a.id_empresa "
        "where a.id_venda = :v and a.id_empresa = :emp and a.id_situacao = 4 order by a.id_venda_pag_antecipado"),
        P(id_venda));
    for (int i = 0; i < a.rowCount(); ++i)
        qrVendaPagAntecipado << PagamentoConta{a.field(i, 0).asInt(), a.field(i, 1).asString(), a.field(i, 2).asCurrency()};
    // Added even when there are no advances, so the list always ends with the open amount, using 0
    // as its payment form.
    qrVendaPagAntecipado << PagamentoConta{0, QStringLiteral("PAGAMENTO PENDENTE"), v.valor_total_venda - v.valor_antecipado};

    CarregaItensCupom(c, id_venda, m ? agrupa_itens_mesa : agrupa_itens_comanda, dados);
    settings_print::CupomVenda &cv = dados.venda;
    // dados lives as long as the object, so the header is reset before copying, and the customer,
    // payments and installments are cleared further down. Otherwise they could carry over from an
    // earlier sale.
    cv = {};
    cv.tipo_venda = v.tipo_venda;
    cv.data_abertura = v.data_abertura;
    cv.data_atual = v.data_atual;
    cv.descricao_mesa = v.descricao_mesa;
    cv.garcon = v.garcon;
    cv.total_couvert = v.total_couvert;
    cv.gorjeta = v.gorjeta;
    cv.nro_pessoas = v.nro_pessoas;
    cv.valor_pessoa = v.valor_pessoa;
    cv.total_itens = v.total_itens;
    cv.valor_desconto_itens = v.valor_desconto_itens;
    cv.valor_tx = v.valor_tx;
    cv.valor_total_venda = v.valor_total_venda;
    cv.nro_itens = v.nro_itens;
    dados.cliente.reset();
    dados.pagamentos.clear();
    // The pending amount is copied along with the advances, so the coupon shows the same payment
    // lines as the report.
    for (const PagamentoConta &p : qrVendaPagAntecipado)
        dados.pagamentos << settings_print::CupomPagamento{p.desc_formapag, p.valor};
    dados.parcelas.clear();
}

// Returns false for a sale that does not exist, or when the POS coupon reports failure. Declining
// the reprint counts as handled and returns true.
bool TfrmControleMesaRelatorios::ImprimeVenda(int id_venda, bool pre_visualizar)
{
    const core::Result s = core::conexao().exec(QStringLiteral("select sit_001 as status, ven_024 as tipo_venda, "
                                                               "coalesce(imprimir_prefechamento_mobile, false) as app "
                                                               "from venda where ven_001 = :v and emp_001 = :emp"),
                                                P(id_venda));
    if (s.isEmpty())
        return false;
    // The conditions are tested from left to right, so the question appears only for a sale in
    // status 21 that does not carry the mobile pre-closing flag.
    if (s.field(0, QStringLiteral("status")).asInt() == 21 && !s.field(0, QStringLiteral("app")).asBool()
        && !core::pergunta(QStringLiteral("Esta venda já está fechada, gostaria de reimprimir?")))
        return true;
    AbreDatasets(id_venda);

    // This setting is read at each print, unlike those loaded in the constructor. The ESC/POS
    // branch works from dados alone and builds no report.
    if (settings_print::chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos) {
        // The messages are passed as finished texts here, whereas the report receives them as
        // variables.
        settings_print::OpcoesCupom o;
        o.variacao_relatorio = 1;
        o.mensagem_couvert = mensagemCouvert();
        o.mensagem_final = mensagemTaxa();
        o.impressora = QStringLiteral("CAIXA");
        o.numero_vias = 1;
        o.Pre_Fechamento = true;
        o.pre_visualizar_relatorio = pre_visualizar;
        return settings_print::ImprimeCupomPOS(dados, o);
    }
    auto rep = RepFechaConta();
    const reports::PreparedReport preparado = rep->prepare();
    reports::PrintJob job;
    job.printerName = sCamImpCaixa;
    job.title = rep->title;
    job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    // A preview gets the print job with it and returns before the loop, so nothing is sent to the
    // printer at this point.
    if (pre_visualizar) {
        reports::PreviewOptions po;
        po.title = rep->title;
        po.job = job;
        reports::showPreview(preparado, po);
        return true;
    }
    // At least one copy is printed, even if numero_vias is 0 or negative.
    for (int i = 0; i < qMax(1, numero_vias); ++i)
        reports::printTarget().print(preparado, job);
    return true;
}

// Loads the sale first because the slip is built from the members; an unknown sale ends in the
// exception of AbreDatasets. The result is shown in a preview that carries the cash desk's
// printer.
void TfrmControleMesaRelatorios::ImprimeCancelamento(int id_venda, bool)
{
    AbreDatasets(id_venda);
    auto rep = REpMesaCancelada();
    reports::PreviewOptions po;
    po.title = rep->title;
    po.job.printerName = sCamImpCaixa;
    po.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    reports::showPreview(rep->prepare(), po);
}

namespace {

using settings_print::LinhaBobina;

} // namespace

// Appends the column headings, the whole items, the split items between separators and finally the
// payments. It relies on the parts of a split item being next to each other, as CarregaItensCupom
// leaves them.
void LinhasItensConta(QList<LinhaBobina> &l, const settings_print::DadosCupom &d, const QList<PagamentoConta> &pagamentos)
{
    using settings_print::CelulaBobina;
    // The items in columns under their headings: the description wraps in its own column.
    const auto colunas = [](const QString &descricao, const QString &valor, const QString &qtde, const QString &total) {
        // Headings and items share this one definition, so a change of width moves both and the
        // columns stay aligned.
        return QVector<CelulaBobina>{{descricao, 0, false}, {valor, 40, true}, {qtde, 34, true}, {total, 44, true}};
    };
    l << LinhaBobina{QStringLiteral("lbColunas"), QString(), true,
                     colunas(QStringLiteral("Descrição dos produtos"), QStringLiteral("Valor"), QStringLiteral("Qtde."),
                             QStringLiteral("Total")),
                     8};
    // Runs on through whole and split items, so line names do not repeat: after two whole items
    // the first part is lbItem3, and its first optional is lbOpc3_1.
    int n = 0;
    auto item = [&](const settings_print::CupomItem &it, const QString &qtd) {
        const QString id = QString::number(++n);
        l << LinhaBobina{QStringLiteral("lbItem") + id, QString(), false, colunas(it.descricao_item, V(it.vlrvenda), qtd, V(it.valor_total))};
        int k = 0;
        for (const QString &o : it.opcionais)
            l << LinhaBobina{QStringLiteral("lbOpc%1_%2").arg(id).arg(++k), QStringLiteral("   ") + o};
    };
    for (const auto &it : d.itens)
        item(it, it.qtdevenda.toBr(3));
    // Starts at 0, which is no group number among the split parts, so the first part always gets a
    // heading. For groups 1, 1, 2 the headings come before the first and third parts, and the
    // closing rules after the second and third.
    int grupo = 0;
    for (int i = 0; i < d.fracionados.size(); ++i) {
        const auto &it = d.fracionados[i];
        if (it.item_fracionado != grupo)
            l << LinhaBobina{QStringLiteral("lbFracao%1").arg(i),
                             QStringLiteral("- - - - - - - - - - - - - - Item Fracionado - - - - - - - - - - - - - -")};
        grupo = it.item_fracionado;
        item(it, it.qtd_fracao);
        if (i + 1 == d.fracionados.size() || d.fracionados[i + 1].item_fracionado != grupo)
            l << LinhaBobina{QStringLiteral("lbFimFracao%1").arg(i), QString(60, QLatin1Char('-'))};
    }
    int k = 0;
    for (const PagamentoConta &p : pagamentos)
        l << settings_print::LinhaRotuloValor(QStringLiteral("lbPag%1").arg(++k), p.desc_formapag + QStringLiteral(":"), V(p.valor));
}

namespace {

// The closing block shared by the account and the cancellation slip. The names in square brackets
// stand for report variables, so a report using these lines must insert both sMensagemCouvert and
// sMensagemTxServico under exactly those names.
void linhasTotais(QList<LinhaBobina> &l, const VendaMesaRep &v)
{
    using settings_print::LinhaRotuloValor;
    l << LinhaRotuloValor(QStringLiteral("lbSubTotal"), QStringLiteral("Sub Total:"), V(v.total_itens))
      << LinhaRotuloValor(QStringLiteral("lbTaxa"), QStringLiteral("Taxa de Serviço (+):"), V(v.valor_tx))
      << LinhaRotuloValor(QStringLiteral("lbTotal"), QStringLiteral("Total:"), V(v.valor_total_venda), true)
      << LinhaRotuloValor(QStringLiteral("lbDesconto"), QStringLiteral("Desconto nos itens (-):"), V(v.valor_desconto_itens))
      << LinhaRotuloValor(QStringLiteral("lbPessoas"), QStringLiteral("Qtde. de Pessoas:"), QString::number(v.nro_pessoas))
      << LinhaRotuloValor(QStringLiteral("lbPorPessoa"), QStringLiteral("Total por pessoa:"), V(v.valor_pessoa))
      << LinhaRotuloValor(QStringLiteral("lbItens"), QStringLiteral("Qtde. de itens:"), QString::number(v.nro_itens))
      << LinhaRotuloValor(QStringLiteral("lbCouvert"), QStringLiteral("[sMensagemCouvert]"), V(v.total_couvert))
      << LinhaBobina{QStringLiteral("lbMensagem"), QStringLiteral("[sMensagemTxServico]")};
}

QString dh(const QDateTime &d)
{
    // In Qt formats MM is the month and mm the minutes, and hh without an AM/PM mark runs to 23.
    // An invalid date gives an empty text, leaving just the label on the line.
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

} // namespace

// Queries the company each time a report is built, as AbreDatasets does not load it. If the
// company has no row the list is empty and the report goes on without this heading.
QList<settings_print::LinhaBobina> TfrmControleMesaRelatorios::linhasEmpresa() const
{
    const core::Result e = core::conexao().exec(QStringLiteral("select coalesce(emp_003, '') as nome, coalesce(cep_004, '') || ' ' || "
                                                               "coalesce(emp_007, '') as endereco, coalesce(emp_013, '') as fone "
                                                               "from empresas where emp_001 = :emp"),
                                                core::Params{{QStringLiteral("emp"), core::RecProj().iEmp}});
    QList<LinhaBobina> l;
    if (!e.isEmpty())
        l << LinhaBobina{QStringLiteral("lbEmpresa"), e.field(0, 0).asString(), true}
          << LinhaBobina{QStringLiteral("lbEndereco"), e.field(0, 1).asString()}
          << LinhaBobina{QStringLiteral("lbFone"), QStringLiteral("Fone.: ") + e.field(0, 2).asString()};
    return l;
}

// Builds the account from the loaded members and changes none of them. Lines print in the order
// they are appended.
std::unique_ptr<reports::Report> TfrmControleMesaRelatorios::RepFechaConta() const
{
    const VendaMesaRep &v = qrVendaMesaRep;
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbConferencia"), QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA *** "), true, {}, 8}
      << LinhaBobina{QStringLiteral("lbNaoFiscal"), QStringLiteral("*** NAO É DOCUMENTO FISCAL ***"), true, {}, 8};
    l << linhasEmpresa();
    // The customer line shows the note stored on the sale, not a name from the customer table. The
    // closing time is the moment AbreDatasets ran.
    l << LinhaBobina{QStringLiteral("lbMesa"), v.descricao_mesa, true}
      << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("Cliente: ") + v.obs_mesa}
      << LinhaBobina{QStringLiteral("lbAbertura"), QStringLiteral("Abertura: ") + dh(v.data_abertura)}
      << LinhaBobina{QStringLiteral("lbFechamento"), QStringLiteral("Fechamento: ") + dh(v.data_atual)};
    LinhasItensConta(l, dados, qrVendaPagAntecipado);
    linhasTotais(l, v);
    auto r = settings_print::RelatorioBobina(QStringLiteral("Conta ") + v.descricao_mesa, l);
    // Fills the bracketed names left by linhasTotais, and has to happen before the caller prepares
    // the report.
    r->variables.insert(QStringLiteral("sMensagemTxServico"), mensagemTaxa());
    r->variables.insert(QStringLiteral("sMensagemCouvert"), mensagemCouvert());
    return r;
}

// Uses the same item and total lines as RepFechaConta, so a change to those helpers affects both
// papers; only the headings differ, and the company lines are left out. The cancellation time is
// the moment the sale was loaded, not a stored date.
std::unique_ptr<reports::Report> TfrmControleMesaRelatorios::REpMesaCancelada() const
{
    const VendaMesaRep &v = qrVendaMesaRep;
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbCancelada"), QStringLiteral("*** Mesa/Comanda Cancelada *** "), true}
      << LinhaBobina{QStringLiteral("lbJuntar"), QStringLiteral("*** JUNTAR AO CAIXA ***"), true}
      << LinhaBobina{QStringLiteral("lbMesa"), v.descricao_mesa, true}
      << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("Cliente: ") + v.obs_mesa}
      << LinhaBobina{QStringLiteral("lbAbertura"), QStringLiteral("Abertura: ") + dh(v.data_abertura)}
      << LinhaBobina{QStringLiteral("lbCancelamento"), QStringLiteral("CANCELAMENTO: ") + dh(v.data_atual)};
    LinhasItensConta(l, dados, qrVendaPagAntecipado);
    linhasTotais(l, v);
    auto r = settings_print::RelatorioBobina(QStringLiteral("Cancelamento ") + v.descricao_mesa, l);
    r->variables.insert(QStringLiteral("sMensagemTxServico"), mensagemTaxa());
    r->variables.insert(QStringLiteral("sMensagemCouvert"), mensagemCouvert());
    return r;
}

} // namespace tables
