/*
 * Lists closed sales by filter and lets the user reprint, cancel, report on or issue fiscal
 * documents for them. The free functions hold the queries, the fiscal rules and the report layout;
 * the screen turns its widgets into a FiltroReimpressao, keeps the result in m_vendas and draws
 * the grid from it. Grid rows, m_vendas and m_marcas share one index, so they have to be replaced
 * together, which btPesquisarClick does. Cancelling and issuing do not rely on the list alone:
 * they read the sale again and work under its closing lock, then normally search again to show the
 * outcome.
 */
#include "fiscal/uReimpressaoCupom.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/EmissorFiscal.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/TravaFechamento.h"
#include "core/uFuncoesVenda.h"
#include "core/uMemo.h"
#include "counter/uPDVFechamento.h"
#include "fiscal/EmissorNFCe.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"
#include "tables/uControleMesaRelatorios.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fiscal {

using core::Currency;
using core::Params;
using core::Result;
namespace ch = settings_print::chaves;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString dataBr(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString valor(Currency v) { return reports::formatNumber(QVariant::fromValue(v), QStringLiteral("#,##0.00")); }

// The id of each button is its position in opcoes, and the screen passes checkedId() on as a
// filter code. The order of the labels therefore carries meaning: moving one changes what the
// filter selects.
QButtonGroup *grupoRadio(QWidget *pai, QBoxLayout *l, const QString &titulo, const char *nome, const QStringList &opcoes,
                         int colunas)
{
    auto *caixa = new QGroupBox(titulo, pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    auto *g = new QGridLayout(caixa);
    auto *grupo = new QButtonGroup(caixa);
    grupo->setObjectName(QString::fromLatin1(nome));
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *b = new QRadioButton(opcoes[i], caixa);
        grupo->addButton(b, i);
        // Fills row by row: with two columns, option 3 lands in row 1, column 1.
        g->addWidget(b, i / colunas, i % colunas);
    }
    // Needs at least one option, because button(0) is used without a test.
    grupo->button(0)->setChecked(true);
    l->addWidget(caixa);
    return grupo;
}

QTableWidgetItem *celula(const QString &texto, bool direita = false)
{
    auto *i = new QTableWidgetItem(texto);
    // Leaves out the editable and checkable flags, so the check box of the sales grid exists only
    // in column 0, whose items are built separately.
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (direita)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

} // namespace

// ---- rules ----

Result ListaVendasReimpressao(core::Connection &c, int empresa, const FiltroReimpressao &f)
{
    // The cash session is the one of the sale's first cash entry (a reversal in a later session adds no row).
    QString sql = QStringLiteral(
        "select distinct v.ven_001 as id_venda, v.emp_001 as id_empresa, ev.id_formapgto as for_001, "
        "v.ven_004 as data_emissao, e.enc_002 as hora_emissao, v.numero_cupom, coalesce(c.cli_002, '') as nome_cliente, "
        "v.ven_009 as valor, (v.sit_001 = 2) as venda_cancelada, "
        "case upper(v.ven_024) when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
        "  when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end as tipo_venda, "
        "left(case upper(v.ven_024) when 'M' then coalesce(m.mes_002, '') "
        "  when 'C' then 'COMANDA ' || coalesce(v.ven_026::text, '') else '' end, 40) as descricao_mesa_comanda, "
        "f.for_002 as forma_pgto, v.ven_038 as chave_acesso, v.ven_034 as chave_cancelamento, v.ven_024, "
        "cx.id_situacao as situacao_caixa, v.tipofiscal "
        "from venda v "
        "join lateral (select ci.id_caixa from caixaitem ci where ci.id_venda = v.ven_001 and ci.id_empresa = v.emp_001 "
        "  order by ci.data, ci.id_caixa, ci.item limit 1) pri on true "
        "join caixa cx on cx.id_caixa = pri.id_caixa and cx.id_empresa = v.emp_001 "
        "join encerravenda e on e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001 "
        "join encerravendaitem ev on ev.enc_001 = e.enc_001 and ev.emp_001 = e.emp_001 "
        "join formapgto f on f.for_001 = ev.id_formapgto and f.emp_001 = v.emp_001 "
        "left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001 "
        "left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
        "where v.ven_004 >= :data1 and v.ven_004 < cast(:data2 as date) + 1 and v.emp_001 = :id_empresa ");
    // The period is half open in the query: with both dates 10 May it takes everything from 10 May
    // 00:00 up to, but not including, 11 May 00:00, so times on the last day count. The query
    // gives one row per sale and payment form, so a sale paid in cash and by card appears twice
    // with the same id_venda.
    Params p{{QStringLiteral("data1"), f.inicial}, {QStringLiteral("data2"), f.final_}, {QStringLiteral("id_empresa"), empresa}};
    // Code 0 adds no condition, so sales in any state are listed.
    if (f.situacao == 1)
        sql += QStringLiteral("and v.sit_001 = 1 ");
    else if (f.situacao == 2)
        sql += QStringLiteral("and v.sit_001 = 2 ");
    static const char *const tipos[] = {"M", "D", "B", "C", "P"};
    if (f.tipoVenda >= 1 && f.tipoVenda <= 5) {
        sql += QStringLiteral("and v.ven_024 = :tipo_venda ");
        p.append({QStringLiteral("tipo_venda"), QString::fromLatin1(tipos[f.tipoVenda - 1])});
    }
    if (f.tipoFiscal == 1)
        sql += QStringLiteral("and upper(v.tipofiscal) in ('NFE', 'NFCE', 'SAT') ");
    else if (f.tipoFiscal == 2)
        sql += QStringLiteral("and coalesce(v.tipofiscal, '') = '' ");
    // An empty list adds no condition, so unticking every payment form lists the same as ticking
    // them all. Otherwise one placeholder is made per form: two forms give "in (:forma0,
    // :forma1)", and the ids travel as parameters.
    if (!f.formas.isEmpty()) {
        QStringList nomes;
        for (int i = 0; i < f.formas.size(); ++i) {
            nomes << QStringLiteral(":forma%1").arg(i);
            p.append({QStringLiteral("forma%1").arg(i), f.formas[i]});
        }
        sql += QStringLiteral("and ev.id_formapgto in (") + nomes.join(QStringLiteral(", ")) + QStringLiteral(") ");
    }
    // toInt clears numero when the text is empty or too large for an int, and the coupon filter is
    // then left out.
    bool numero = false;
    const int cupom = f.cupom.trimmed().toInt(&numero);
    if (numero) {
        sql += QStringLiteral("and v.numero_cupom = :cupom ");
        p.append({QStringLiteral("cupom"), cupom});
    }
    // The customer is joined with a left join, so once this condition is added, sales without a
    // customer drop out. The typed text is upper-cased to match upper(c.cli_002), and the % on
    // both sides finds it anywhere in the name.
    if (!f.cliente.trimmed().isEmpty()) {
        sql += QStringLiteral("and upper(c.cli_002) like :cliente ");
        p.append({QStringLiteral("cliente"), QString(QLatin1Char('%') + f.cliente.trimmed().toUpper() + QLatin1Char('%'))});
    }
    // Both orders include id_venda before for_001, which keeps the rows of a sale with several
    // payment forms next to each other.
    sql += f.ordenaCliente ? QStringLiteral("order by nome_cliente, id_venda, for_001") : QStringLiteral("order by id_venda, for_001");
    return c.exec(sql, p);
}

// Quantities and prices come from the sale item, but description, CFOP, NCM and bar code come from
// the product's current record, so editing a product changes what old sales show here. The inner
// join drops items whose product record does not exist.
Result ItensVendaReimpressao(core::Connection &c, int empresa, int id_venda)
{
    return c.exec(QStringLiteral("select vi.ite_001 as item, vi.mat_001 as cod_produto, m.mat_003 as produto, vi.ite_002 as quantidade, "
                                 "vi.ite_003 as valor_unitario, vi.ite_005 as valor_total, m.cfop_consumidor as cfop, m.ncm, "
                                 "m.mat_004 as codigo_barras "
                                 "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                                 "where vi.ven_001 = :venda and vi.emp_001 = :emp order by vi.ite_001"),
                  Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), empresa}});
}

QList<FormaPagamentoLista> FormasPagamentoEmpresa(core::Connection &c, int empresa)
{
    const Result r = c.exec(QStringLiteral("select for_001, for_002 from formapgto where emp_001 = :emp order by for_001"),
                            Params{{QStringLiteral("emp"), empresa}});
    QList<FormaPagamentoLista> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << FormaPagamentoLista{r.field(i, 0).asInt(), r.field(i, 1).asString()};
    return l;
}

// Maps the sale's type letter to the permission that cancelling needs; tables and tabs share one.
// An unknown or blank type gives an empty string, which btCancelarVendaClick treats as a refusal,
// so a new type stays blocked until it is added here.
QString ColunaPermissaoCancelamento(const QString &tipoVenda)
{
    const QString t = tipoVenda.trimmed().toUpper();
    if (t == QLatin1String("M") || t == QLatin1String("C"))
        return QStringLiteral("b_cancelamento_mesa");
    if (t == QLatin1String("D"))
        return QStringLiteral("b_cancelamento_delivery");
    if (t == QLatin1String("P"))
        return QStringLiteral("b_cancelamento_pdv");
    if (t == QLatin1String("B"))
        return QStringLiteral("b_cancelamento_balcao");
    return QString();
}

// Tells whether a fiscal document still stands in the way of cancelling the sale. The order of the
// tests matters: a cancellation key settles it as no, then a pending key as yes, and only then do
// the kind and the key count.
bool SituacaoFiscalVenda::documentoVivo() const
{
    if (!chaveCancelamento.trimmed().isEmpty())
        return false;
    // A key sent whose answer never came may be authorised.
    if (!chavePendente.trimmed().isEmpty())
        return true;
    // Both parts are needed: "NFCE" with a key is alive, "NFCE" without one is not. An ECF sale is
    // never alive by this test, whatever key it has.
    const QString t = tipoFiscal.trimmed().toUpper();
    return (t == QLatin1String("NFCE") || t == QLatin1String("SAT") || t == QLatin1String("MFE")) && !chave.trimmed().isEmpty();
}

// Reads the sale from the database at the moment of the call, which is what lets callers notice
// changes made after the list was loaded. Null columns become empty strings. A sale that is not
// found comes back with existe false, which callers have to test before trusting the other fields.
SituacaoFiscalVenda LeSituacaoFiscalVenda(core::Connection &c, int empresa, int id_venda)
{
    const Result r = c.exec(QStringLiteral("select sit_001, coalesce(tipofiscal, ''), coalesce(ven_038, ''), coalesce(ven_034, ''), "
                                           "coalesce(nfce_chave_pendente, '') from venda where ven_001 = :v and emp_001 = :e"),
                            Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("e"), empresa}});
    SituacaoFiscalVenda s;
    if (r.isEmpty())
        return s;
    s.existe = true;
    s.situacao = r.field(0, 0).asInt();
    s.tipoFiscal = r.field(0, 1).asString().trimmed();
    s.chave = r.field(0, 2).asString().trimmed();
    s.chaveCancelamento = r.field(0, 3).asString().trimmed();
    s.chavePendente = r.field(0, 4).asString().trimmed();
    return s;
}

// An empty kind is worded as NFC-e because a sale can count as alive through its pending key
// alone, before any kind is recorded. SAT keeps its own name.
QString textoDocumentoFiscalVivo(const SituacaoFiscalVenda &s)
{
    QString doc = s.tipoFiscal.toUpper();
    if (doc == QLatin1String("NFCE") || doc.isEmpty())
        doc = QStringLiteral("NFC-e");
    else if (doc == QLatin1String("MFE"))
        doc = QStringLiteral("MF-e");
    return QStringLiteral("Esta venda possui documento fiscal (%1) que não foi cancelado. Cancele primeiro o documento "
                          "fiscal na consulta de cupons fiscais (SAT/NFC-e emitidos), que cancela também a venda.")
        .arg(doc);
}

QString TituloRelatorioVendas(const QDate &inicial, const QDate &final_, bool porCliente)
{
    return (porCliente ? QStringLiteral(" RELATÓRIOS DE VENDAS POR CLIENTE DE ") : QStringLiteral(" RELATÓRIOS DE VENDAS DE "))
           + dataBr(inicial) + QStringLiteral(" -  ATÉ ") + dataBr(final_);
}

// Returns the rows and the layout in one heap object because the data section keeps a pointer to
// the table inside it. Moving the unique_ptr leaves that address unchanged; copying the report out
// on its own would leave it pointing at rows owned elsewhere.
std::unique_ptr<RelatorioReimpressao> MontaRelatorioVendas(const Result &lista, const QString &titulo, bool porCliente)
{
    using namespace reports;
    auto rel = std::make_unique<RelatorioReimpressao>();
    MemTable &t = rel->dados;
    // The fields are filled by position, so this order has to match the values passed to t.append
    // below.
    t.addField(QStringLiteral("data_emissao"), FieldType::Text);
    t.addField(QStringLiteral("numero_cupom"), FieldType::Text);
    t.addField(QStringLiteral("valor"), FieldType::Decimal);
    t.addField(QStringLiteral("tipo_venda"), FieldType::Text);
    t.addField(QStringLiteral("descricao_mesa_comanda"), FieldType::Text);
    t.addField(QStringLiteral("forma_pgto"), FieldType::Text);
    t.addField(QStringLiteral("nome_cliente"), FieldType::Text);
    // Grouped by customer the rows come in the customer's order (the list may be in the sale's).
    QList<int> ordem;
    for (int i = 0; i < lista.rowCount(); ++i)
        ordem << i;
    // The sort is stable, so within one customer the sales keep the order of the list. Sorting an
    // index list leaves the query result untouched.
    if (porCliente)
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
            return lista.field(a, QStringLiteral("nome_cliente")).asString() < lista.field(b, QStringLiteral("nome_cliente")).asString();
        });
    for (int i : ordem) {
        const QString numero = lista.field(i, QStringLiteral("numero_cupom")).asString();
        // The value goes in as a currency and not as formatted text, so that SUM(valor) can add it
        // up; the mask formats it only when it is printed.
        t.append({dataBr(lista.field(i, QStringLiteral("data_emissao")).asDate()), numero,
                  QVariant::fromValue(lista.field(i, QStringLiteral("valor")).asCurrency()),
                  lista.field(i, QStringLiteral("tipo_venda")).asString(), lista.field(i, QStringLiteral("descricao_mesa_comanda")).asString(),
                  lista.field(i, QStringLiteral("forma_pgto")).asString(), lista.field(i, QStringLiteral("nome_cliente")).asString()});
    }

    Report &rep = rel->relatorio;
    rep.page = PageSetup::a4(true);
    rep.title = porCliente ? QStringLiteral("Vendas por Cliente") : QStringLiteral("Vendas");
    rep.variables[QStringLiteral("sTituloRep")] = titulo;
    FontSpec negrito;
    negrito.bold = true;
    FontSpec grande = negrito;
    grande.size = 12;
    const double largura = 1060;
    rep.titleBand().height = 30;
    Label &lt = rep.titleBand().add<Label>(QStringLiteral("lbTitulo"), {0, 0, largura, 24});
    lt.text = QStringLiteral("[sTituloRep]");
    lt.font = grande;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    // One table drives both the column titles and the detail labels, so a title and its data share
    // x and width. Campo has to be a field name added above.
    const struct {
        const char *nome, *legenda, *campo;
        double x, w;
        bool direita;
    } colunas[] = {{"DtVenda", "Dt. Venda", "data_emissao", 0, 90, false},
                   {"Cupom", "N° Cupom", "numero_cupom", 96, 80, false},
                   {"Valor", "Valor", "valor", 180, 100, true},
                   {"TipoVenda", "Tipo Venda", "tipo_venda", 300, 110, false},
                   {"Descricao", "Descrição", "descricao_mesa_comanda", 416, 300, false},
                   {"FormaPgto", "Forma Pagamento", "forma_pgto", 722, 300, false}};
    rep.columnHeader().height = 18;
    DataSection &d = rep.addData(QStringLiteral("vendas"), &t);
    d.detail.height = 16;
    for (const auto &col : colunas) {
        Label &h = rep.columnHeader().add<Label>(QStringLiteral("lbCab") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 16});
        h.text = QString::fromUtf8(col.legenda);
        h.font = negrito;
        Label &l = d.detail.add<Label>(QStringLiteral("lb") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 14});
        // The brackets make the text an expression: "valor" becomes "[valor]" and is replaced by
        // the field of the current row.
        l.text = QLatin1Char('[') + QString::fromLatin1(col.campo) + QLatin1Char(']');
        // Title and data are both aligned right so that they end at the same edge, x 180 plus
        // width 100, which is 280.
        if (col.direita) {
            l.mask = QStringLiteral("#,##0.00");
            h.textAlign = Qt::AlignRight | Qt::AlignTop;
            l.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
    }
    // Used for the customer footer and for the report summary, so both totals look alike. The sum
    // sits at x 180 with width 100, the same as the Valor column, and therefore lines up under it.
    auto total = [&](Band &b, const QString &nome) {
        b.height = 20;
        Label &r = b.add<Label>(nome + QStringLiteral("Rotulo"), {96, 2, 80, 16});
        r.text = QStringLiteral("Total:");
        r.font = negrito;
        Label &v = b.add<Label>(nome, {180, 2, 100, 16});
        v.text = QStringLiteral("[SUM(valor)]");
        v.mask = QStringLiteral("#,##0.00");
        v.font = negrito;
        v.textAlign = Qt::AlignRight | Qt::AlignTop;
    };
    // A group covers consecutive rows with the same name, so it depends on the sort made above;
    // unsorted rows would open several groups for one customer. Customers with identical names
    // share a group.
    if (porCliente) {
        Group &g = d.addGroup(QStringLiteral("grCliente"), QStringLiteral("nome_cliente"));
        g.header.height = 18;
        Label &c = g.header.add<Label>(QStringLiteral("lbCliente"), {0, 2, largura, 16});
        c.text = QStringLiteral("[nome_cliente]");
        c.font = negrito;
        total(g.footer, QStringLiteral("lbTotalCliente"));
    }
    total(rep.summary(), QStringLiteral("lbTotal"));
    return rel;
}

// ---- screen ----

TfrmReimpressaoCupom::TfrmReimpressaoCupom(QWidget *owner, const QString &modo_) : TfrmModelo(owner), modo(modo_)
{
    setObjectName(QStringLiteral("frmReimpressaoCupom"));
    // The mode given at creation decides the title here and, further down, which of the two action
    // buttons is visible.
    setWindowTitle(modoCancelamento() ? QStringLiteral("Cancelar Venda (Caixa Atual)") : QStringLiteral("Reimprimir Cupom Não Fiscal "));
    resize(1100, 700);
    auto *lay = new QVBoxLayout(pnPrincipal);

    // Filters.
    auto *filtros = new QHBoxLayout;
    auto *periodo = new QGridLayout;
    dtInicial = new QDateEdit(core::agora().date(), pnPrincipal);
    dtInicial->setObjectName(QStringLiteral("dtInicial"));
    dtFinal = new QDateEdit(core::agora().date(), pnPrincipal);
    dtFinal->setObjectName(QStringLiteral("dtFinal"));
    for (QDateEdit *d : {dtInicial, dtFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    edCupom = new QLineEdit(pnPrincipal);
    edCupom->setObjectName(QStringLiteral("edCupom"));
    // The pattern also accepts an empty field, which means no coupon filter.
    edCupom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edCupom));
    edNomeCliente = new QLineEdit(pnPrincipal);
    edNomeCliente->setObjectName(QStringLiteral("edNomeCliente"));
    core::maiusculasAoDigitar(edNomeCliente);
    periodo->addWidget(new QLabel(QStringLiteral("Data Inicial"), pnPrincipal), 0, 0);
    periodo->addWidget(dtInicial, 0, 1);
    periodo->addWidget(new QLabel(QStringLiteral("Data Final"), pnPrincipal), 0, 2);
    periodo->addWidget(dtFinal, 0, 3);
    periodo->addWidget(new QLabel(QStringLiteral("Cupom"), pnPrincipal), 1, 0);
    periodo->addWidget(edCupom, 1, 1);
    periodo->addWidget(new QLabel(QStringLiteral("Cliente"), pnPrincipal), 1, 2);
    periodo->addWidget(edNomeCliente, 1, 3);
    CBCliente = new QCheckBox(QStringLiteral("Ordenar por Cliente"), pnPrincipal);
    CBCliente->setObjectName(QStringLiteral("CBCliente"));
    periodo->addWidget(CBCliente, 2, 0, 1, 2);
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pnPrincipal);
    btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    periodo->addWidget(btPesquisar, 2, 3);
    filtros->addLayout(periodo);
    rgFiltroSituacao = grupoRadio(pnPrincipal, filtros, QStringLiteral("Situação"), "rgFiltroSituacao",
                                  {QStringLiteral("Todas"), QStringLiteral("Emitidas"), QStringLiteral("Canceladas")}, 1);
    // The position of each label is the code ListaVendasReimpressao uses to look up the type
    // letter, so a change here needs the same change there.
    rgFiltroTipo = grupoRadio(pnPrincipal, filtros, QStringLiteral("Tipo de Venda"), "rgFiltroTipo",
                              {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"), QStringLiteral("Balcão"),
                               QStringLiteral("Comanda"), QStringLiteral("PDV")},
                              2);
    grptTipo = grupoRadio(pnPrincipal, filtros, QStringLiteral("Tipo:"), "grptTipo",
                          {QStringLiteral("Todas"), QStringLiteral("Fiscal"), QStringLiteral("Não Fiscal")}, 1);
    ckFormaPgto = new QListWidget(pnPrincipal);
    ckFormaPgto->setObjectName(QStringLiteral("ckFormaPgto"));
    ckFormaPgto->setFlow(QListView::TopToBottom);
    ckFormaPgto->setWrapping(true);
    ckFormaPgto->setResizeMode(QListView::Adjust);
    ckFormaPgto->setMaximumHeight(110);
    filtros->addWidget(ckFormaPgto, 1);
    lay->addLayout(filtros);

    // Sales.
    gdVendas = new QTableWidget(0, 10, pnPrincipal);
    gdVendas->setObjectName(QStringLiteral("gdVendas"));
    gdVendas->setHorizontalHeaderLabels({QString(), QStringLiteral("Cód. Venda"), QStringLiteral("Dt. Emissão"), QStringLiteral("H. Emissão"),
                                         QStringLiteral("Nº Cupom"), QStringLiteral("Cliente"), QStringLiteral("Valor"), QStringLiteral("Tipo"),
                                         QStringLiteral("Mesa / Comanda"), QStringLiteral("Forma Pagamento")});
    gdVendas->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdVendas->setSelectionMode(QAbstractItemView::SingleSelection);
    gdVendas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdVendas->verticalHeader()->hide();
    lay->addWidget(gdVendas, 3);
    auto *rodape = new QHBoxLayout;
    lbAtalhos = new QLabel(QStringLiteral("[F1] Marcar/Desmarcar    [F2] Marcar Todas    [F3] Desmarcar Todas"), pnPrincipal);
    lbTotalValor = new QLabel(pnPrincipal);
    lbTotalValor->setObjectName(QStringLiteral("lbTotalValor"));
    rodape->addWidget(lbAtalhos);
    rodape->addStretch();
    rodape->addWidget(lbTotalValor);
    lay->addLayout(rodape);

    // Items of the focused sale.
    gdItens = new QTableWidget(0, 8, pnPrincipal);
    gdItens->setObjectName(QStringLiteral("gdItens"));
    gdItens->setHorizontalHeaderLabels({QStringLiteral("item"), QStringLiteral("Cod. Produto"), QStringLiteral("Produto"), QStringLiteral("Quant."),
                                        QStringLiteral("V. Unitário"), QStringLiteral("V. Total"), QStringLiteral("CFOP"), QStringLiteral("NCM")});
    gdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdItens->verticalHeader()->hide();
    lay->addWidget(gdItens, 2);
    auto *rodapeItens = new QHBoxLayout;
    lblInfo = new QLabel(pnPrincipal);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lbTotalItens = new QLabel(pnPrincipal);
    lbTotalItens->setObjectName(QStringLiteral("lbTotalItens"));
    ProgressBar1 = new QProgressBar(pnPrincipal);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    rodapeItens->addWidget(lblInfo, 1);
    rodapeItens->addWidget(ProgressBar1);
    rodapeItens->addWidget(lbTotalItens);
    lay->addLayout(rodapeItens);

    // Buttons.
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btCancelarVenda = novoBotao("btCancelarVenda", QStringLiteral("Cancelar Venda"));
    btImprimirRelatorio = new QToolButton(pnBotoes);
    btImprimirRelatorio->setObjectName(QStringLiteral("btImprimirRelatorio"));
    btImprimirRelatorio->setText(QStringLiteral("Imprimir Relatório"));
    // A click on the button only opens the menu; the work hangs on the two actions, which is why
    // the button itself has no click handler.
    btImprimirRelatorio->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btImprimirRelatorio);
    acRelatorioVendas = menu->addAction(QStringLiteral("Vendas"));
    acRelatorioVendasCliente = menu->addAction(QStringLiteral("Vendas por Cliente"));
    btImprimirRelatorio->setMenu(menu);
    pnBotoes->layout()->addWidget(btImprimirRelatorio);
    btGerarNFCe = novoBotao("btGerarNFCe", QStringLiteral("Gerar NFC-e"));
    btGerarNFe = novoBotao("btGerarNFe", QStringLiteral("Gerar Nfe"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    // Both buttons are created in either mode and one is hidden, so code can use either pointer
    // without a null test.
    btImprimir->setVisible(!modoCancelamento());
    btCancelarVenda->setVisible(modoCancelamento());

    // A QAction reacts to its shortcut only once it has been added to a widget, hence addAction.
    // With the window context, F1 to F3 work whichever field of the window has the focus.
    auto atalho = [this](const QString &texto, Qt::Key tecla) {
        auto *a = new QAction(texto, this);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    acMarcar = atalho(QStringLiteral("Marcar/Desmarcar"), Qt::Key_F1);
    acMarcarTodas = atalho(QStringLiteral("Marcar Todas"), Qt::Key_F2);
    acDesmarcarTodas = atalho(QStringLiteral("Desmarcar Todas"), Qt::Key_F3);

    core::conecta(btPesquisar, this, &TfrmReimpressaoCupom::btPesquisarClick);
    core::conecta(btImprimir, this, &TfrmReimpressaoCupom::btImprimirClick);
    core::conecta(btCancelarVenda, this, &TfrmReimpressaoCupom::btCancelarVendaClick);
    core::conecta(btGerarNFCe, this, &TfrmReimpressaoCupom::btGerarNFCeClick);
    core::conecta(btGerarNFe, this, &TfrmReimpressaoCupom::btGerarNFeClick);
    core::conecta(acMarcar, this, &TfrmReimpressaoCupom::MarcaDesmarca);
    core::conecta(acMarcarTodas, this, &TfrmReimpressaoCupom::MarcaTodas);
    core::conecta(acDesmarcarTodas, this, &TfrmReimpressaoCupom::DesmarcaTodas);
    core::conecta(acRelatorioVendas, &QAction::triggered, this, [this] { ImprimeRelatorio(false); });
    core::conecta(acRelatorioVendasCliente, &QAction::triggered, this, [this] { ImprimeRelatorio(true); });
    QObject::connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    // Fires on a change of column as well as of row, so moving sideways also reloads the items of
    // the same sale.
    core::conecta(gdVendas, &QTableWidget::currentCellChanged, this, [this] { CarregaItens(); });
    // Copies a tick made with the mouse or keyboard into m_marcas, which the rest of the screen
    // reads instead of the grid. Other columns are ignored, and the bounds test guards against a
    // grid row that has no mark yet.
    core::conecta(gdVendas, &QTableWidget::cellChanged, this, [this](int linha, int coluna) {
        if (coluna == 0 && linha >= 0 && linha < m_marcas.size())
            m_marcas[linha] = gdVendas->item(linha, 0)->checkState() == Qt::Checked;
    });
    core::conecta(gdItens, &QTableWidget::cellDoubleClicked, this, [this] { gdItensDblClick(); });
}

TfrmReimpressaoCupom::~TfrmReimpressaoCupom() = default;

// Qt sends a show event each time the window appears again, for instance after being hidden; the
// flag limits the first load to the first one, so the user's filters and ticks survive.
void TfrmReimpressaoCupom::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    core::guarded([this] { FormShow(); });
}

// Sets the flag itself as well, so that calling it directly before the window is shown does not
// make showEvent load everything a second time.
void TfrmReimpressaoCupom::FormShow()
{
    m_mostrado = true;
    ckFormaPgto->clear();
    for (const FormaPagamentoLista &f : FormasPagamentoEmpresa(core::conexao(), core::RecProj().iEmp)) {
        // The id is stored only in this text, and filtro() reads it back from the part before the
        // first hyphen, so the format must not change on one side alone.
        auto *i = new QListWidgetItem(QString::number(f.id) + QStringLiteral("-") + f.descricao, ckFormaPgto);
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Checked);
    }
    // Starts on "Não Fiscal" instead of the first option set by grupoRadio. This and the payment
    // list have to come before the search, which reads both.
    grptTipo->button(2)->setChecked(true);
    btPesquisarClick();
    m_imprimeCancelamento = ch::CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA.ler();
}

// The three radio groups are passed on as button ids, where 0 means no restriction. Texts go in as
// typed; trimming and conversion are left to the query builder.
FiltroReimpressao TfrmReimpressaoCupom::filtro() const
{
    FiltroReimpressao f;
    f.inicial = dtInicial->date();
    f.final_ = dtFinal->date();
    f.situacao = rgFiltroSituacao->checkedId();
    f.tipoVenda = rgFiltroTipo->checkedId();
    f.tipoFiscal = grptTipo->checkedId();
    for (int i = 0; i < ckFormaPgto->count(); ++i) {
        const QListWidgetItem *it = ckFormaPgto->item(i);
        // Takes the text before the first hyphen: "3-Cartão - Débito" gives "3", so hyphens in the
        // description do no harm.
        if (it->checkState() == Qt::Checked)
            f.formas << it->text().section(QLatin1Char('-'), 0, 0).trimmed().toInt();
    }
    f.cupom = edCupom->text();
    f.cliente = edNomeCliente->text();
    f.ordenaCliente = CBCliente->isChecked();
    return f;
}

// The order is fixed: m_vendas first, because the grid is drawn from it, then the grid. The items
// are loaded explicitly because preencheVendas blocks the grid's signals, so selecting its first
// row does not trigger the usual load.
void TfrmReimpressaoCupom::btPesquisarClick()
{
    m_vendas = ListaVendasReimpressao(core::conexao(), core::RecProj().iEmp, filtro());
    preencheVendas();
    CarregaItens();
}

void TfrmReimpressaoCupom::preencheVendas()
{
    // Without the blocker, filling the grid would run the connected handlers for half-built rows,
    // and selecting a row would query the items an extra time. The signals come back when the
    // function ends.
    const QSignalBlocker bloqueio(gdVendas);
    // Going through zero rows discards the old items and the old current cell before the new rows
    // are made.
    gdVendas->setRowCount(0);
    // One mark per row, all cleared: a new search forgets the earlier ticks, because the same row
    // number may now be another sale.
    m_marcas = QList<bool>(m_vendas.rowCount(), false);
    gdVendas->setRowCount(m_vendas.rowCount());
    Currency total;
    for (int i = 0; i < m_vendas.rowCount(); ++i) {
        auto f = [&](const char *nome) { return m_vendas.field(i, QString::fromLatin1(nome)); };
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        marca->setCheckState(Qt::Unchecked);
        gdVendas->setItem(i, 0, marca);
        gdVendas->setItem(i, 1, celula(f("id_venda").asString()));
        gdVendas->setItem(i, 2, celula(dataBr(f("data_emissao").asDate())));
        gdVendas->setItem(i, 3, celula(f("hora_emissao").asDateTime().toString(QStringLiteral("HH:mm"))));
        gdVendas->setItem(i, 4, celula(f("numero_cupom").asString()));
        gdVendas->setItem(i, 5, celula(f("nome_cliente").asString()));
        gdVendas->setItem(i, 6, celula(valor(f("valor").asCurrency()), true));
        gdVendas->setItem(i, 7, celula(f("tipo_venda").asString()));
        gdVendas->setItem(i, 8, celula(f("descricao_mesa_comanda").asString()));
        gdVendas->setItem(i, 9, celula(f("forma_pgto").asString()));
        total += f("valor").asCurrency();
        // Paints cancelled sales red. It has to come after the ten setItem calls, since item(i, c)
        // is used without a null test.
        if (f("venda_cancelada").asBool())
            for (int c = 0; c < gdVendas->columnCount(); ++c)
                gdVendas->item(i, c)->setBackground(QColor(255, 100, 100));
    }
    lbTotalValor->setText(valor(total));
    // Column 1 and not 0, so that the current cell is not the check box.
    if (m_vendas.rowCount() > 0)
        gdVendas->setCurrentCell(0, 1);
    core::ajustaColunasGrid(gdVendas);
}

// Falls back to row 0 when the grid has no valid current row, so an action with a non-empty list
// always has a sale to work on. Only an empty list gives -1, and callers test for it.
int TfrmReimpressaoCupom::linhaAtual() const
{
    const int l = gdVendas->currentRow();
    return l >= 0 && l < m_vendas.rowCount() ? l : (m_vendas.rowCount() > 0 ? 0 : -1);
}

// The explicit load covers the case where the cell is already current: Qt then sends no change
// signal and the items would not be read again.
void TfrmReimpressaoCupom::focaLinha(int linha)
{
    gdVendas->setCurrentCell(linha, 1);
    CarregaItens();
}

QString TfrmReimpressaoCupom::campo(const char *nome) const
{
    const int l = linhaAtual();
    return l < 0 ? QString() : m_vendas.field(l, QString::fromLatin1(nome)).asString();
}

void TfrmReimpressaoCupom::CarregaItens()
{
    const int l = linhaAtual();
    // With no sale, an empty Result replaces the old one, so the items of an earlier sale do not
    // stay on screen.
    m_itens = l < 0 ? Result() : ItensVendaReimpressao(core::conexao(), core::RecProj().iEmp, m_vendas.field(l, QStringLiteral("id_venda")).asInt());
    preencheItens();
}

void TfrmReimpressaoCupom::preencheItens()
{
    // The grid is resized without being cleared first; that is enough because all eight columns
    // get a new item in each row, and setItem deletes the one it replaces.
    gdItens->setRowCount(m_itens.rowCount());
    for (int i = 0; i < m_itens.rowCount(); ++i) {
        auto f = [&](const char *nome) { return m_itens.field(i, QString::fromLatin1(nome)); };
        gdItens->setItem(i, 0, celula(f("item").asString()));
        gdItens->setItem(i, 1, celula(f("cod_produto").asString()));
        gdItens->setItem(i, 2, celula(f("produto").asString()));
        gdItens->setItem(i, 3, celula(f("quantidade").asQuantity().toBr(3), true));
        gdItens->setItem(i, 4, celula(valor(f("valor_unitario").asCurrency()), true));
        gdItens->setItem(i, 5, celula(valor(f("valor_total").asCurrency()), true));
        gdItens->setItem(i, 6, celula(f("cfop").asString()));
        gdItens->setItem(i, 7, celula(f("ncm").asString()));
    }
    // This is the number of item lines, not a sum of quantities or values.
    lbTotalItens->setText(QString::number(m_itens.rowCount()));
    core::ajustaColunasGrid(gdItens);
}

void TfrmReimpressaoCupom::gdItensDblClick()
{
    const int l = gdItens->currentRow();
    if (l < 0 || l >= m_itens.rowCount())
        return;
    core::ArgumentosTela a;
    a.owner = this;
    a.numero = m_itens.field(l, QStringLiteral("cod_produto")).asInt();
    core::exibeTela(QStringLiteral("TfrmDetalheProduto"), a);
    // The product screen may have changed the name, CFOP or NCM, which the item query reads from
    // the product record, so the list is read again.
    CarregaItens();
}

bool TfrmReimpressaoCupom::marcado(int linha) const { return linha >= 0 && linha < m_marcas.size() && m_marcas[linha]; }

// Changing the check state normally updates m_marcas through the cellChanged handler; writing it
// here too keeps the mark right when signals are blocked or the state did not change.
void TfrmReimpressaoCupom::marca(int linha, bool valorMarca)
{
    if (linha < 0 || linha >= m_marcas.size())
        return;
    gdVendas->item(linha, 0)->setCheckState(valorMarca ? Qt::Checked : Qt::Unchecked);
    m_marcas[linha] = valorMarca;
}

// Works on an empty list too: marcado(-1) is false and marca(-1, true) returns at its range test.
void TfrmReimpressaoCupom::MarcaDesmarca()
{
    const int l = linhaAtual();
    marca(l, !marcado(l));
}

void TfrmReimpressaoCupom::MarcaTodas()
{
    for (int i = 0; i < m_marcas.size(); ++i)
        marca(i, true);
}

void TfrmReimpressaoCupom::DesmarcaTodas()
{
    for (int i = 0; i < m_marcas.size(); ++i)
        marca(i, false);
}

// Returns sale ids, not rows. Ticking both rows of a sale paid in two forms gives its id once, so
// that it is not handed over twice. The order is that of the grid.
QList<int> TfrmReimpressaoCupom::RegistrosSelecionados() const
{
    QList<int> ids;
    for (int i = 0; i < m_marcas.size(); ++i) {
        const int id = m_vendas.field(i, QStringLiteral("id_venda")).asInt();
        if (m_marcas[i] && !ids.contains(id))
            ids << id;
    }
    return ids;
}

void TfrmReimpressaoCupom::btImprimirClick()
{
    const int l = linhaAtual();
    if (l < 0)
        return;
    if (m_vendas.field(l, QStringLiteral("venda_cancelada")).asBool()) {
        core::aviso(QStringLiteral("Não é possível reimprimir este cupom pois a venda foi cancelada!"));
        return;
    }
    // The closing screen is created only to use its reprint function and is destroyed when this
    // method ends.
    counter::TfrmPDVFechamento fechamento(this, m_vendas.field(l, QStringLiteral("id_venda")).asInt(), false, Currency());
    fechamento.ReimpressaoCupom();
}

// Checks the cheap conditions first, then asks for a password and a reason, and takes the lock
// only after that, so the sale is not held while the user types. Each refusal returns without
// changing the sale.
void TfrmReimpressaoCupom::btCancelarVendaClick()
{
    const int l = linhaAtual();
    if (l < 0)
        return;
    const int id_venda = m_vendas.field(l, QStringLiteral("id_venda")).asInt();
    // The sale as it is now: another terminal may have cancelled it or issued its document meanwhile.
    const SituacaoFiscalVenda s = LeSituacaoFiscalVenda(core::conexao(), core::RecProj().iEmp, id_venda);
    // A sale that no longer exists is reported as cancelled too. The fresh state and the flag of
    // the loaded list are both tested, and either one is enough to stop.
    if (!s.existe || s.situacao == 2 || m_vendas.field(l, QStringLiteral("venda_cancelada")).asBool()) {
        core::aviso(QStringLiteral("Esta venda já foi cancelada!"));
        return;
    }
    if (s.documentoVivo()) {
        core::aviso(textoDocumentoFiscalVivo(s));
        return;
    }
    // Only state 4 passes, which the message treats as the open cash session. The value comes from
    // the loaded list and belongs to the session of the sale's first cash entry.
    if (m_vendas.field(l, QStringLiteral("situacao_caixa")).asInt() != 4) {
        core::aviso(QStringLiteral("O caixa desta venda não encontra-se aberto!"));
        return;
    }
    const QString coluna = ColunaPermissaoCancelamento(m_vendas.field(l, QStringLiteral("ven_024")).asString());
    if (coluna.isEmpty()) {
        core::aviso(QStringLiteral("Sem permissão para cancelar esse tipo de venda!"));
        return;
    }
    // ConfirmacaoSenha fills this in, and CancelaVenda receives it next to the session, so the
    // user who confirmed can differ from the one logged in.
    int id_usuario = 0;
    if (!core::ConfirmacaoSenha(coluna, id_usuario))
        return;
    const QString justificativa = core::Chama_Justificativa(QStringLiteral("Justificativa para cancelamento de Venda"),
                                                           QStringLiteral("Cancelamento de venda"), QStringLiteral("Cancelamento de venda"),
                                                           QStringLiteral("Cancelamento da Nota de Balcao"));
    if (justificativa.trimmed().isEmpty()) {
        core::aviso(QStringLiteral("É necessário uma justificativa!"));
        return;
    }
    // Under the sale's closing lock, so that no document is being issued for it meanwhile; checked again.
    core::TravaFechamento trava(core::conexao(), core::RecProj().iEmp, id_venda);
    if (!trava.obtida()) {
        core::aviso(core::textoVendaEmFechamento());
        return;
    }
    // The password and reason dialogs may have been open for a long time, so the first reading
    // could be stale. From here on the lock is held, and this second reading is the one that
    // decides.
    const SituacaoFiscalVenda agora = LeSituacaoFiscalVenda(core::conexao(), core::RecProj().iEmp, id_venda);
    if (agora.documentoVivo()) {
        core::aviso(textoDocumentoFiscalVivo(agora));
        return;
    }
    if (core::CancelaVenda(core::conexao(), core::sessaoAtual(), id_venda, id_usuario, justificativa, true, true, true)) {
        // Released before the printing and the notice, so that other terminals do not wait for a
        // printer or for the user to close a message.
        trava.libera();
        if (m_imprimeCancelamento) {
            tables::TfrmControleMesaRelatorios relatorios;
            relatorios.ImprimeCancelamento(id_venda, false);
        }
        // ECF sales get this far because documentoVivo does not count them as alive; the user is
        // told that the coupon on the printer needs a separate step.
        if (s.tipoFiscal.toUpper() == QLatin1String("ECF"))
            core::aviso(QStringLiteral("Esta venda foi emitida por meio de ECF. O ECF permite apenas o cancelamento do último cupom "
                                       "emitido, se este for o caso, para cancelar o cupom, entre nas configurações do Sistema, na "
                                       "aba ECF e acione o botão \"Cancelar Cupom\""));
    }
    // Runs after a failed cancellation too, so the list shows the sale's state as it now is in the
    // database.
    btPesquisarClick();
}

// An empty list is reported and leaves the previous report untouched. Otherwise the report is
// built from the rows already loaded, with no new query.
void TfrmReimpressaoCupom::ImprimeRelatorio(bool porCliente)
{
    if (m_vendas.rowCount() == 0) {
        core::MessageRequest r;
        r.text = QStringLiteral("Não há dados a ser exibido");
        r.icon = core::MsgIcon::Information;
        core::dialogs().message(r, this);
        return;
    }
    // Kept in a member so that the rows the report points to outlive this call; the next report
    // replaces it.
    m_relatorio = MontaRelatorioVendas(m_vendas, TituloRelatorioVendas(dtInicial->date(), dtFinal->date(), porCliente), porCliente);
    reports::PreviewOptions o;
    o.title = m_relatorio->relatorio.title;
    o.job.title = o.title;
    reports::showPreview(m_relatorio->relatorio.prepare(), o);
}

// Issues an NFC-e for the focused sale, not for the ticked ones. The sale's state is read first,
// the lock then covers the emission, and the messages follow once it is released.
void TfrmReimpressaoCupom::btGerarNFCeClick()
{
    const int l = linhaAtual();
    if (l < 0)
        return;
    const int id_venda = m_vendas.field(l, QStringLiteral("id_venda")).asInt();
    // A cancelled sale has nothing to declare.
    const SituacaoFiscalVenda s = LeSituacaoFiscalVenda(core::conexao(), core::RecProj().iEmp, id_venda);
    // A sale that is not found takes the same path as a cancelled one, since s.situacao means
    // nothing without a row.
    if (!s.existe || s.situacao == 2) {
        core::aviso(QStringLiteral("Não é possível gerar NFC-e de uma venda cancelada!"));
        return;
    }
    core::TravaFechamento trava(core::conexao(), core::RecProj().iEmp, id_venda);
    if (!trava.obtida()) {
        core::aviso(core::textoVendaEmFechamento());
        return;
    }
    // An emitter set beforehand is used as it is. Otherwise a default one is created on first use
    // and kept for later clicks; m_emissorPadrao owns it and emissor only points to it.
    if (!emissor) {
        m_emissorPadrao = std::make_unique<EmissorNFCe>();
        emissor = m_emissorPadrao.get();
    }
    tables::DadosFechamento d;
    d.id_venda = id_venda;
    d.id_empresa = core::RecProj().iEmp;
    d.nfce_contingencia = ch::CKNFCEEMITIREMCONTINGENCIA.ler();
    d.sugerir_nfce_contingencia = ch::CKNFCESUGERIRCONTINGENCIA.ler();
    // Progress texts go to the label under the items. The lambda uses this, which is fine because
    // d does not outlive the method.
    d.informa = [this](const QString &t) { lblInfo->setText(t); };
    bool semDocumento = false;
    const core::ResultadoFiscal r = tables::EmiteNFCe(*emissor, core::conexao(), core::dialogs(), d, semDocumento);
    // Released before the warning below, so the sale is not locked while the message waits for the
    // user.
    trava.libera();
    // No final answer means the authority may have accepted the document, so issuing again at once
    // could produce a second one for the same sale. The key is shown so that the user can look it
    // up first.
    if (r.ehPendente())
        core::aviso(QStringLiteral("Não foi possível confirmar a autorização da NFC-e (chave %1). Consulte-a na consulta de cupons "
                                   "fiscais antes de emitir novamente.")
                        .arg(r.chave));
    // After an attempt that failed before reaching the authority the list stays as it was.
    if (r.situacao != core::ResultadoFiscal::FalhaComunicacao)
        btPesquisarClick();
}

// Hands the ticked sales to the NF-e screen and takes no lock of its own. With nothing ticked the
// list is passed empty and the screen still opens.
void TfrmReimpressaoCupom::btGerarNFeClick()
{
    QVariantList ids;
    for (int id : RegistrosSelecionados())
        ids << id;
    core::ArgumentosTela a;
    a.owner = this;
    a.extras[QStringLiteral("RegistrosSelecionados")] = ids;
    // Passed as a plain QObject pointer, so the receiver has to cast it back. The bar stays owned
    // by this screen and is valid only while the screen exists.
    a.extras[QStringLiteral("ProgressBar1")] = QVariant::fromValue<QObject *>(ProgressBar1);
    core::exibeTela(QStringLiteral("TfrmControleNotaFiscalSaida"), a);
}

} // namespace fiscal
