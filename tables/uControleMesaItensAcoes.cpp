/*
 * Shows the items of one sale in a dialog and lets the user change their notes, discounts,
 * quantities or optionals, or cancel an item, with gModoTela choosing which of these the single
 * tab offers. The constructor builds the widgets, loads the rows and settings, then selects a row;
 * from there the field handlers edit cdsVendaItem and cdsVendaItemOpcional in memory. m_atual is
 * the index in cdsVendaItem of the row being edited, and posiciona moves it and redraws whatever
 * depends on it. Confirming either writes the lists to the database through gravaDireto or, with
 * gModoTemporario, leaves them in memory for the caller, who can supply its own rows through
 * VinculaCDSVendaItem and PreencheOpcionais.
 */
#include "tables/uControleMesaItensAcoes.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoesPreco.h"
#include "core/uPadrao.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "tables/VendaMesa.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

Currency cem() { return Currency::fromInt(100); }

// What an item's discount applies to: its quantity times its price, plus its surcharge.
Currency baseDesconto(const ItemAcao &r) { return (r.qtdevenda * r.vlrvenda).round2() + r.acrescimo; }

// abreItens reads these columns by position, so a column added or moved here must be matched
// there. The left join keeps a sale that has no matching table, and the case expression then names
// it by its comanda when ven_024 is not 'M'. Situation 2, which gravaDireto writes on
// cancellation, is among those excluded, so a cancelled item is gone after a reload.
QString sqlItens()
{
    return QStringLiteral(
        "select vi.emp_001, vi.ven_001, vi.ite_001, vi.ite_002, vi.ite_003, m.mat_003, vi.ite_006, vi.data_hora_lancamento, "
        " vi.sit_001, fn_situacoes(vi.sit_001) as status, coalesce(vi.desconto, 0) as desconto, coalesce(vi.ite_005, 0) as ite_005, "
        " m.mat_001, coalesce(vi.item_fracionado, 0) as item_fracionado, coalesce(vi.acrescimo, 0) as acrescimo, v.ven_024, "
        " cast(case when v.ven_024 = 'M' then me.mes_002 else concat('COMANDA ', v.ven_026) end as varchar(40)) as descricao_mesa, "
        " v.ven_029, vi.justificativa_cancelamento "
        "from vendaitem vi "
        "join materiais m on m.emp_001 = vi.emp_001 and m.mat_001 = vi.mat_001 "
        "join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
        "left join mesa me on me.emp_001 = v.emp_001 and me.mes_001 = v.ven_025 "
        "where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) "
        "order by vi.ite_001");
}

// Clears only the editable flag, so the cell can still be selected. Changes have to go through the
// tab's fields, whose handlers keep the row and its totals in step. The table takes ownership of
// the item in setItem.
QTableWidgetItem *celula(const QString &t)
{
    auto *i = new QTableWidgetItem(t);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

// The order of the steps matters. criaAba has to run before anything is displayed, abreItens
// before leConfiguracoes because the settings depend on the type of sale of the first row, and
// flag_calcular must be on before the rows are calculated. mostraItens comes last, since it
// selects a row and uses all of that.
TfrmControleMesaItensAcoes::TfrmControleMesaItensAcoes(QWidget *Sender, int id_venda_, int id_usuario, int modoTela,
                                                       bool ModoTouch, bool ModoTemporario)
    : QDialog(Sender), gModoTela(modoTela), gModoTouch(ModoTouch), gModoTemporario(ModoTemporario), id_venda(id_venda_),
      id_usuario_acao(id_usuario)
{
    setWindowTitle(QStringLiteral("Ações dos itens"));
    const Result u = conexao().exec(QStringLiteral("select usu_002 from usuarios where usu_001 = :id"),
                                    Params{{QStringLiteral("id"), id_usuario}});
    // An unknown user gives an empty name instead of an error. The name is used on the
    // cancellation slip.
    nNomeUsuario = u.isEmpty() ? QString() : u.field(0, 0).asString();

    auto *raiz = new QVBoxLayout(this);
    grdItens = new QTableWidget(0, 7, this);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Produto"), QStringLiteral("Qtde."),
                                         QStringLiteral("Vl. Unit."), QStringLiteral("Desc.(%)"), QStringLiteral("Total"),
                                         QStringLiteral("Observação")});
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->horizontalHeader()->setStretchLastSection(true);
    raiz->addWidget(grdItens, 1);
    pcAcoes = new QTabWidget(this);
    pcAcoes->addTab(criaAba(), [this] {
        switch (gModoTela) {
        case Observacao: return QStringLiteral("Observações");
        case Desconto: return QStringLiteral("Desconto");
        case Cancelamento: return QStringLiteral("Cancelamento");
        case Opcionais: return QStringLiteral("Opcionais");
        default: return QStringLiteral("Quantidade");
        }
    }());
    raiz->addWidget(pcAcoes);
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    btConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    barra->addWidget(btConfirma);
    barra->addWidget(btCancelar);
    raiz->addLayout(barra);
    conecta(btConfirma, this, &TfrmControleMesaItensAcoes::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControleMesaItensAcoes::btCancelarClick);
    // m_mostrando filters out the selection changes the dialog makes itself while filling the grid
    // or moving the row. The comparison with m_atual skips moves between columns of the same row,
    // which would otherwise redraw the fields for nothing.
    conecta(grdItens, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
        if (!m_mostrando && linha != m_atual)
            posiciona(linha);
    });
    // Changing row makes posiciona go back to its own starting filter. The click signal arrives
    // after that change, so the category button last chosen is applied again for the new row.
    conecta(grdItens, &QTableWidget::cellClicked, this, [this] { aplicaFiltroBotao(); });
    // In touch mode a cancellation needs no tab: the grid takes its room.
    if (gModoTela == Cancelamento && gModoTouch)
        pcAcoes->setVisible(false);

    abreItens();
    // Loads the optionals of the whole sale, not just of one item, because gravaDireto later
    // replaces the whole set. In the temporary way the list has to come from the caller through
    // PreencheOpcionais.
    if (gModoTela == Opcionais && !gModoTemporario) {
        const Result r = conexao().exec(
            QStringLiteral(" select vio.id_venda, vio.id_empresa, vio.id_vendaitem, vio.id_opcional, o.descricao, o.valor, o.tipo "
                           " from vendaitemopcional vio  join opcional o on o.id_opcional=vio.id_opcional and o.id_empresa=vio.id_empresa "
                           " where vio.id_venda=:venda and vio.id_empresa=:emp"),
            Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
        // The query returns the description before the price while OpcionalItem takes the price
        // first, which is why field 5 is read ahead of field 4.
        QList<OpcionalItem> l;
        for (int i = 0; i < r.rowCount(); ++i)
            l << OpcionalItem{r.field(i, 0).asInt(), r.field(i, 1).asInt(), r.field(i, 2).asInt(), r.field(i, 3).asInt(),
                              r.field(i, 5).asCurrency(), r.field(i, 4).asString(), r.field(i, 6).asInt()};
        PreencheOpcionais(l);
    }
    leConfiguracoes();
    // CalculaLinha does nothing while this flag is off, so it has to be set before the loop below.
    flag_calcular = true;
    for (ItemAcao &it : cdsVendaItem)
        CalculaLinha(it);
    mostraItens();
}

// Creates just the fields of the current mode. The fields of the other modes are not built, which
// is why the methods shared between modes test a pointer before using it.
QWidget *TfrmControleMesaItensAcoes::criaAba()
{
    auto *aba = new QWidget;
    auto *l = new QVBoxLayout(aba);
    // Adds one horizontal row to the tab, so the order of the calls is the order from top to
    // bottom.
    auto linhaDe = [&](std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws)
            h->addWidget(w);
        l->addLayout(h);
    };
    auto edit = [&](const char *nome) {
        auto *e = new QLineEdit(aba);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    // An amount, percentage or quantity; empty keeps the rule of its handler.
    auto numero = [&](const char *nome, const QString &campo, TipoNumero tipo, int casas) {
        auto *e = new CampoNumero(aba, campo, tipo, casas);
        e->setObjectName(QString::fromLatin1(nome));
        e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        e->setAceitaVazio(true);
        return e;
    };
    switch (gModoTela) {
    case Observacao:
        dbeObs = edit("dbeObs");
        dbeObs->setMaxLength(200);
        linhaDe({new QLabel(QStringLiteral("Observação"), aba), dbeObs});
        // textEdited fires for typing but not for setText, so mostraLinha can load another row's
        // note into the field without it being written back to a row.
        conecta(dbeObs, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (m_atual >= 0)
                cdsVendaItem[m_atual].observacao = t;
        });
        break;
    case Desconto:
    case Quantidade:
        lbItem = new QLabel(aba);
        lbProduto = new QLabel(aba);
        lbQtde = new QLabel(aba);
        lbValorUnit = new QLabel(aba);
        lbDescontoItem = new QLabel(aba);
        lbTotal = new QLabel(aba);
        linhaDe({lbItem, lbProduto});
        if (gModoTela == Desconto) {
            edDescontoPercent = numero("edDescontoPercent", QStringLiteral("Desconto (%)"), TipoNumero::Percentual, 2);
            edDescontoValor = numero("edDescontoValor", QStringLiteral("Desconto (R$)"), TipoNumero::Moeda, 2);
            // A negative discount is taken as none by the handlers.
            edDescontoPercent->setSinal(true);
            edDescontoPercent->setMaximo(cem());
            edDescontoValor->setSinal(true);
            linhaDe({lbQtde, lbValorUnit});
            linhaDe({new QLabel(QStringLiteral("Desconto (%)"), aba), edDescontoPercent, new QLabel(QStringLiteral("Desconto (R$)"), aba),
                     edDescontoValor});
            // editingFinished comes both on Enter and on leaving the field, and btConfirmaClick
            // calls the percentage handler once more. The handlers therefore have to give the same
            // result when they run twice on the same text.
            conecta(edDescontoPercent, &QLineEdit::editingFinished, this, [this] { edDescontoPercentExit(); });
            conecta(edDescontoValor, &QLineEdit::editingFinished, this, [this] { edDescontoValorExit(); });
        } else {
            edQuantidade = numero("edQuantidade", QStringLiteral("Quantidade"), TipoNumero::Quantidade, 2);
            edQuantidade->setMaximo(Currency::fromInt(999));
            edQuantidade->setMinimumWidth(edQuantidade->fontMetrics().horizontalAdvance(QStringLiteral("999,00")) + 16);
            linhaDe({lbDescontoItem, lbValorUnit});
            linhaDe({new QLabel(QStringLiteral("Quantidade"), aba), edQuantidade});
            conecta(edQuantidade, &QLineEdit::editingFinished, this, [this] { edQuantidadeExit(); });
        }
        linhaDe({lbTotal});
        // The labels this mode does not lay out stay hidden (not drawn over the item's number).
        (gModoTela == Desconto ? lbDescontoItem : lbQtde)->hide();
        break;
    case Cancelamento:
        lbMotivo = new QLabel(aba);
        dbeObsCancelamento = edit("dbeObsCancelamento");
        dbeObsCancelamento->setMaxLength(200);
        linhaDe({lbMotivo});
        linhaDe({dbeObsCancelamento});
        // As with the note, only typing reaches the row. The reason is kept per item, so moving to
        // another row and back does not lose it.
        conecta(dbeObsCancelamento, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (m_atual >= 0)
                cdsVendaItem[m_atual].justificativa_cancelamento = t;
        });
        break;
    case Opcionais: {
        edFiltro = edit("edFiltro");
        grdDisponiveis = new QTableWidget(0, 2, aba);
        grdDisponiveis->setHorizontalHeaderLabels({QStringLiteral("Opcional"), QStringLiteral("Valor")});
        grdSelecionados = new QTableWidget(0, 2, aba);
        grdSelecionados->setHorizontalHeaderLabels({QStringLiteral("Opcional"), QStringLiteral("Valor")});
        for (QTableWidget *g : {grdDisponiveis, grdSelecionados}) {
            g->setSelectionBehavior(QAbstractItemView::SelectRows);
            g->setSelectionMode(QAbstractItemView::SingleSelection);
        }
        btAdicionar = new QPushButton(QStringLiteral("Adicionar"), aba);
        btRemover = new QPushButton(QStringLiteral("Remover"), aba);
        lbTotalOpcionais = new QLabel(aba);
        lbItensOpcionais = new QLabel(aba);
        auto *botoes = new QHBoxLayout;
        // Pairs each button member with its caption and the type number it filters by.
        // aplicaFiltroBotao has its own table of the same captions and numbers and finds the entry
        // by caption, so a caption or number changed here must be changed there too.
        const std::pair<QPushButton **, std::pair<const char *, int>> cats[] = {
            {&btMassas, {"Massas", 1}},   {&btRecheios, {"Recheios", 2}},     {&btComplementos, {"Complementos", 3}},
            {&btMolhos, {"Molhos", 4}},   {&btCoberturas, {"Coberturas", 5}}, {&btGeral, {"Geral", 0}}};
        for (const auto &c : cats) {
            const QString caption = QString::fromLatin1(c.second.first);
            const int tipo = c.second.second;
            *c.first = new QPushButton(caption, aba);
            botoes->addWidget(*c.first);
            // caption and tipo are captured by value because they are locals of the loop and are
            // gone by the time the button is clicked.
            conecta(*c.first, &QPushButton::clicked, this, [this, caption, tipo] { categoria(caption, tipo); });
        }
        l->addLayout(botoes);
        linhaDe({new QLabel(QStringLiteral("Opcionais disponíveis:"), aba), edFiltro});
        linhaDe({grdDisponiveis, btAdicionar, btRemover, grdSelecionados});
        linhaDe({new QLabel(QStringLiteral("Opcionais selecionados:"), aba), lbTotalOpcionais, lbItensOpcionais});
        conecta(btAdicionar, this, &TfrmControleMesaItensAcoes::btAdicionarClick);
        conecta(btRemover, this, &TfrmControleMesaItensAcoes::btRemoverClick);
        conecta(edFiltro, &QLineEdit::returnPressed, this, [this] { edFiltroEnter(); });
        conecta(grdDisponiveis, &QTableWidget::cellDoubleClicked, this, [this] { btAdicionarClick(); });
        break;
    }
    default:
        break;
    }
    return aba;
}

// Replaces the list with the rows in the database, so edits not yet saved are dropped. m_atual is
// not touched and may point past the new end until mostraItens brings it back into range.
void TfrmControleMesaItensAcoes::abreItens()
{
    cdsVendaItem.clear();
    const Result r = conexao().exec(sqlItens(), Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemAcao it;
        it.id_empresa = r.field(i, 0).asInt();
        it.id_venda = r.field(i, 1).asInt();
        it.nro_item = r.field(i, 2).asInt();
        it.qtdevenda = r.field(i, 3).asQuantity();
        it.vlrvenda = r.field(i, 4).asCurrency();
        it.descricao_item = r.field(i, 5).asString();
        it.observacao = r.field(i, 6).asString();
        it.data_hora_lancamento = r.field(i, 7).asDateTime();
        it.cod_status = r.field(i, 8).asInt();
        it.status = r.field(i, 9).asString();
        it.desconto = r.field(i, 10).asCurrency();
        it.valor_total = r.field(i, 11).asCurrency();
        // Starts as the stored total. valor_total keeps that stored figure, while valor_total_calc
        // is the one passed to CalculaDescontoItem and the one gravaDireto saves.
        it.valor_total_calc = it.valor_total;
        it.id_material = r.field(i, 12).asInt();
        it.item_fracionado = r.field(i, 13).asInt();
        it.acrescimo = r.field(i, 14).asCurrency();
        it.tipo_venda = r.field(i, 15).asString();
        it.descricao_mesa = r.field(i, 16).asString();
        it.nro_venda = r.field(i, 17).asInt();
        it.justificativa_cancelamento = r.field(i, 18).asString();
        // A number above zero in item_fracionado is shared by the items that make up one
        // composition. The text form is used in the last column of the cancellation slip.
        it.fracionado = it.item_fracionado > 0 ? QStringLiteral("SIM") : QString();
        // The quantity as loaded. edQuantidadeExit returns to it when the field is left empty or
        // the new quantity is refused.
        it.qtdevenda_old = it.qtdevenda;
        // The query brings the discount as an amount only, so the percentage is worked out here.
        // It must be set before CalculaLinha runs, because that passes the percentage on to the
        // calculation.
        it.desconto_perc = percentualDesconto(it.desconto, it.qtdevenda, it.vlrvenda, it.acrescimo);
        cdsVendaItem << it;
    }
}

// The settings are chosen by the type of sale of the first row, so the rows must be loaded first.
// With no rows, or another type, the two cancellation flags keep the values they had; types B and
// P set only the one that requires a reason.
void TfrmControleMesaItensAcoes::leConfiguracoes()
{
    const QString tipo = cdsVendaItem.isEmpty() ? QString() : cdsVendaItem.first().tipo_venda;
    if (tipo == QLatin1String("M")) {
        bImprimeCupomItemCancelado = chaves::CKIMPRIMIRCUPOMCANCELAMENTOITEMMESA.ler();
        bExigeJustificativa = chaves::CKEXIGEJUSTIFICATIVACANCITEMMESA.ler();
    } else if (tipo == QLatin1String("C")) {
        bImprimeCupomItemCancelado = chaves::CKIMPRIMIRCUPOMCANCELAMENTOITEMCOMANDA.ler();
        bExigeJustificativa = chaves::CKEXIGEJUSTIFICATIVACANCITEMCOMANDA.ler();
    } else if (tipo == QLatin1String("B")) {
        bExigeJustificativa = chaves::CKEXIGEJUSTIFICATIVACANCITEMBALCAO.ler();
    } else if (tipo == QLatin1String("P")) {
        bExigeJustificativa = chaves::CKEXIGEJUSTIFICATIVACANCITEMPDV.ler();
    }
    sCamImpCaixa = chaves::CAMIMPCAIXA.ler();
    bTrabalharTipoOpcionais = chaves::CKTRABALHARTIPOOPCIONAIS.ler();
    const bool categorias = bTrabalharTipoOpcionais && gModoTela == Opcionais;
    // The category buttons exist only in the optionals mode, hence the null test, and are shown
    // only when optionals are worked by type.
    for (QPushButton *b : {btMassas, btRecheios, btComplementos, btMolhos, btCoberturas, btGeral})
        if (b)
            b->setVisible(categorias);
}

// Replaces the rows the constructor loaded with the caller's. The discount percentage is taken
// from each row as it comes and not derived from the amount, so the caller must have filled it in,
// and likewise qtdevenda_old, which the quantity handler falls back on. The settings are read
// again because the first row may now be of another type of sale.
void TfrmControleMesaItensAcoes::VinculaCDSVendaItem(const QList<ItemAcao> &DatasetItens)
{
    cdsVendaItem = DatasetItens;
    for (ItemAcao &it : cdsVendaItem) {
        it.fracionado = it.item_fracionado > 0 ? QStringLiteral("SIM") : QString();
        CalculaLinha(it);
    }
    leConfiguracoes();
    // Forgets the old position, so mostraItens selects the first row of the new list.
    m_atual = -1;
    mostraItens();
}

// The list covers all the items of the sale, each entry tied to its item by id_vendaitem.
// mostraOpcionais then shows those of the current item.
void TfrmControleMesaItensAcoes::PreencheOpcionais(const QList<OpcionalItem> &DatasetOpcionais)
{
    cdsVendaItemOpcional = DatasetOpcionais;
    mostraOpcionais();
}

// Callers change the percentage or the quantity on the row first and read desconto and
// valor_total_calc afterwards. The flag is off during the calculation, so a nested call returns at
// once.
void TfrmControleMesaItensAcoes::CalculaLinha(ItemAcao &r)
{
    if (!flag_calcular)
        return;
    flag_calcular = false;
    CalculaDescontoItem(0, r.desconto_perc, r.qtdevenda, r.vlrvenda, r.acrescimo, r.desconto, r.valor_total_calc);
    flag_calcular = true;
}

void TfrmControleMesaItensAcoes::mostraItens()
{
    // Resizing and filling the grid can move its current cell. With this flag on, the selection
    // handler ignores that and posiciona is not called for a half-filled grid.
    m_mostrando = true;
    grdItens->setRowCount(int(cdsVendaItem.size()));
    for (int i = 0; i < cdsVendaItem.size(); ++i) {
        const ItemAcao &it = cdsVendaItem[i];
        const QStringList t{QString::number(it.nro_item), it.descricao_item, it.qtdevenda.toBr(3), it.vlrvenda.toBr(2),
                            it.desconto_perc.toBr(2), it.valor_total.toBr(2), it.observacao};
        for (int c = 0; c < t.size(); ++c)
            grdItens->setItem(i, c, celula(t[c]));
    }
    m_mostrando = false;
    // Keeps the position inside the list: with 3 rows, an old index of 5 becomes 2 and an index of
    // -1 becomes 0. An empty list gives -1, which posiciona and mostraLinha take as no row.
    const int linha = cdsVendaItem.isEmpty() ? -1 : qBound(0, m_atual, int(cdsVendaItem.size()) - 1);
    m_atual = -2;
    posiciona(linha);
}

// The single place where a row becomes current, whether the user picked it or the code did.
// m_atual is set before the grid's cell is moved, and m_mostrando stops that move from calling
// back here. A negative row is valid and blanks the fields.
void TfrmControleMesaItensAcoes::posiciona(int linha)
{
    m_atual = linha;
    if (linha >= 0 && grdItens->currentRow() != linha) {
        m_mostrando = true;
        grdItens->setCurrentCell(linha, 0);
        m_mostrando = false;
    }
    mostraLinha();
    if (gModoTela == Opcionais) {
        // Each change of row starts from type 1 when optionals are worked by type; an empty type
        // lists all those of the material. The list must be rebuilt because the optionals on offer
        // depend on the item's material.
        FiltraOpcionais(bTrabalharTipoOpcionais ? QStringLiteral("1") : QString());
        mostraOpcionais();
    }
}

// Copies the current row to the fields, labels and grid, recalculating it first so the figures
// shown match its quantity and percentage. The handlers call it after each accepted or refused
// edit, which also replaces the typed text with the value the row really holds.
void TfrmControleMesaItensAcoes::mostraLinha()
{
    if (m_atual < 0) {
        // Fields of other modes are null and skipped.
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{dbeObs, edDescontoPercent, edDescontoValor, edQuantidade, dbeObsCancelamento})
            if (e)
                e->clear();
        return;
    }
    ItemAcao &r = cdsVendaItem[m_atual];
    CalculaLinha(r);
    if (dbeObs)
        dbeObs->setText(r.observacao);
    if (dbeObsCancelamento)
        dbeObsCancelamento->setText(r.justificativa_cancelamento);
    if (lbMotivo)
        lbMotivo->setText(QStringLiteral("Informe o motivo do cancelamento do item ") + QString::number(r.nro_item));
    // The six labels are created together in criaAba, so testing one is enough for all of them.
    // The same holds for the two discount fields further down.
    if (lbItem) {
        lbItem->setText(QStringLiteral("Item: %1").arg(r.nro_item));
        lbProduto->setText(r.descricao_item);
        lbQtde->setText(QStringLiteral("Qtde.: ") + r.qtdevenda.toBr(3));
        lbValorUnit->setText(QStringLiteral("Valor unit.: ") + r.vlrvenda.toBr(2));
        lbDescontoItem->setText(QStringLiteral("Desconto: ") + r.desconto.toBr(2));
        lbTotal->setText(QStringLiteral("Total: ") + r.valor_total_calc.toBr(2));
    }
    if (edDescontoPercent) {
        edDescontoPercent->setText(r.desconto_perc.toBr(2, false));
        edDescontoValor->setText(r.desconto.toBr(2, false));
        edDescontoValor->setMaximo(baseDesconto(r)); // a discount above the item's value is refused, not cut down
    }
    if (edQuantidade)
        edQuantidade->setText(r.qtdevenda.toBr(2));
    // item() returns null for a cell that was never filled, so the grid is updated only where the
    // row is already drawn. Quantity, percentage and note are refreshed here; the recalculated
    // total is shown in lbTotal.
    if (grdItens->item(m_atual, 4)) {
        grdItens->item(m_atual, 2)->setText(r.qtdevenda.toBr(3));
        grdItens->item(m_atual, 4)->setText(r.desconto_perc.toBr(2));
        grdItens->item(m_atual, 6)->setText(r.observacao);
    }
}

// The percentage goes into the row, CalculaLinha works from it, and mostraLinha then rewrites both
// discount fields so that amount and percentage agree.
void TfrmControleMesaItensAcoes::edDescontoPercentExit()
{
    if (m_atual < 0 || !edDescontoPercent)
        return;
    ItemAcao &r = cdsVendaItem[m_atual];
    const Currency p = edDescontoPercent->valor(); // above 100 % refused naming the field
    r.desconto_perc = qMax(Currency(), p);
    CalculaLinha(r);
    mostraLinha();
}

void TfrmControleMesaItensAcoes::edDescontoValorExit()
{
    if (m_atual < 0 || !edDescontoValor)
        return;
    ItemAcao &r = cdsVendaItem[m_atual];
    const Currency base = baseDesconto(r);
    // The limit comes from the row as it is now and must be set before the value is read, since
    // the reading is what checks it.
    edDescontoValor->setMaximo(base);
    Currency d = edDescontoValor->valor(); // above the item's value refused naming the field
    if (d < Currency())
        d = Currency();
    if (d > Currency()) {
        r.desconto = d;
        // Turns the amount into the percentage that CalculaLinha needs. For 2 units at 24.00 with
        // a surcharge of 2.00 the base is 50.00, so a discount of 5.00 gives 5 x 100 / 50 = 10 %.
        // A base of zero gives 0 % and avoids the division.
        r.desconto_perc = base > Currency() ? d.mul(cem()).div(base) : Currency();
        CalculaLinha(r);
    } else {
        // Amount and percentage are cleared together; a percentage left over would bring the old
        // discount back in the calculation.
        r.desconto = Currency();
        r.desconto_perc = Currency();
        CalculaLinha(r);
    }
    mostraLinha();
}

// Accepts a quantity above zero, or takes an empty field as the quantity first loaded. The two
// refusals end by throwing Abort, which also leaves btConfirmaClick before anything is saved or
// the dialog closes.
void TfrmControleMesaItensAcoes::edQuantidadeExit()
{
    if (m_atual < 0 || !edQuantidade)
        return;
    ItemAcao &r = cdsVendaItem[m_atual];
    const QString texto = edQuantidade->text().trimmed();
    Quantity q = texto.isEmpty() ? r.qtdevenda_old : edQuantidade->quantidade();
    // Compares with the loaded quantity, so leaving the field of a composition item unchanged is
    // no error. This test comes before the one for zero, so typing 0 on such an item gives the
    // composition message.
    if (q != r.qtdevenda_old && r.item_fracionado > 0) {
        // The old quantity goes back to the row and the field before the message, so the refused
        // one stays in neither.
        r.qtdevenda = r.qtdevenda_old;
        mostraLinha();
        aviso(QStringLiteral("Este item faz parte de uma composição (item fracionado), não é possível alterar sua quantidade!"));
        throw Abort();
    }
    if (q <= Quantity()) {
        r.qtdevenda = r.qtdevenda_old;
        mostraLinha();
        aviso(QStringLiteral("Quantidade inválida!"));
        throw Abort();
    }
    r.qtdevenda = q;
    // The new quantity changes what the discount applies to, so the amount and the total are
    // worked out again with the same percentage.
    CalculaLinha(r);
    mostraLinha();
}

// ---- optionals ----

void TfrmControleMesaItensAcoes::FiltraOpcionais(const QString &sTipo)
{
    // Two lists are kept: m_disponiveis holds the full result of the query and qrOpcional the part
    // shown, which edFiltroEnter can narrow without a new query. Row n of grdDisponiveis must stay
    // entry n of qrOpcional, since btAdicionarClick finds the chosen optional by its row number.
    m_disponiveis.clear();
    if (m_atual >= 0) {
        QString sql = QStringLiteral(
            "select o.id_opcional, o.descricao, o.valor, coalesce(o.tipo, 0) from opcional o "
            "join materiais_opcional mo on mo.id_opcional = o.id_opcional and mo.id_empresa = o.id_empresa "
            "where o.id_empresa = :emp and mo.id_material = :mat and o.id_situacao = 4");
        Params p{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("mat"), cdsVendaItem[m_atual].id_material}};
        // The type is added to the query only when types are in use and one was given, so an empty
        // sTipo lists every type.
        if (bTrabalharTipoOpcionais && gModoTela == Opcionais && !sTipo.isEmpty()) {
            sql += QStringLiteral(" and o.tipo = :tipo");
            p << qMakePair(QStringLiteral("tipo"), QVariant(sTipo.toInt()));
        }
        sql += QStringLiteral(" order by o.descricao");
        const Result r = conexao().exec(sql, p);
        // The sale, company and item numbers stay zero because these are only offers.
        // btAdicionarClick fills them in when one is attached to an item.
        for (int i = 0; i < r.rowCount(); ++i)
            m_disponiveis << OpcionalItem{0, 0, 0, r.field(i, 0).asInt(), r.field(i, 2).asCurrency(), r.field(i, 1).asString(),
                                          r.field(i, 3).asInt()};
    }
    qrOpcional = m_disponiveis;
    if (grdDisponiveis) {
        grdDisponiveis->setRowCount(int(qrOpcional.size()));
        for (int i = 0; i < qrOpcional.size(); ++i) {
            grdDisponiveis->setItem(i, 0, celula(qrOpcional[i].descricao));
            grdDisponiveis->setItem(i, 1, celula(qrOpcional[i].valor.toBr(2)));
        }
        // Selects the first row so that Adicionar has something to act on without a click.
        if (!qrOpcional.isEmpty())
            grdDisponiveis->setCurrentCell(0, 0);
    }
}

// Remembers the caption so that aplicaFiltroBotao can restore this category after a change of row
// or after an optional is added or removed.
void TfrmControleMesaItensAcoes::categoria(const QString &caption, int tipo)
{
    sBotaoAcao = caption;
    FiltraOpcionais(QString::number(tipo));
}

// Runs the query again for the category last chosen. If no button has been pressed no caption
// matches, and the list stays as posiciona left it.
void TfrmControleMesaItensAcoes::aplicaFiltroBotao()
{
    static const QList<std::pair<QString, int>> botoes{{QStringLiteral("Massas"), 1},  {QStringLiteral("Recheios"), 2},
                                                       {QStringLiteral("Complementos"), 3}, {QStringLiteral("Molhos"), 4},
                                                       {QStringLiteral("Coberturas"), 5}, {QStringLiteral("Geral"), 0}};
    if (gModoTela != Opcionais)
        return;
    for (const auto &b : botoes)
        if (b.first == sBotaoAcao)
            FiltraOpcionais(QString::number(b.second));
}

// Searches by part of the description, ignoring case, within the list already loaded, so it stays
// inside the current category. Typing "que" finds "Queijo", and an empty text brings the whole
// list back.
void TfrmControleMesaItensAcoes::edFiltroEnter()
{
    const QString t = edFiltro->text().trimmed();
    qrOpcional.clear();
    for (const OpcionalItem &o : m_disponiveis)
        if (t.isEmpty() || o.descricao.contains(t, Qt::CaseInsensitive))
            qrOpcional << o;
    grdDisponiveis->setRowCount(int(qrOpcional.size()));
    for (int i = 0; i < qrOpcional.size(); ++i) {
        grdDisponiveis->setItem(i, 0, celula(qrOpcional[i].descricao));
        grdDisponiveis->setItem(i, 1, celula(qrOpcional[i].valor.toBr(2)));
    }
    if (!qrOpcional.isEmpty()) {
        grdDisponiveis->setCurrentCell(0, 0);
        grdDisponiveis->setFocus();
    }
}

// Gives the optionals of one item ordered by type and then by description. mostraOpcionais fills
// its grid from this list and btRemoverClick reads the selected row number against it, so both
// must keep using the same order or the wrong optional would be removed.
QList<OpcionalItem> TfrmControleMesaItensAcoes::opcionaisDoItem(int nro_item) const
{
    QList<OpcionalItem> l;
    for (const OpcionalItem &o : cdsVendaItemOpcional)
        if (o.id_vendaitem == nro_item)
            l << o;
    std::stable_sort(l.begin(), l.end(), [](const OpcionalItem &a, const OpcionalItem &b) {
        return a.tipo != b.tipo ? a.tipo < b.tipo : a.descricao < b.descricao;
    });
    return l;
}

// Returns at once in modes without the optionals grid, so PreencheOpcionais can be called in any
// of them. The total adds up the prices of the current item's optionals only.
void TfrmControleMesaItensAcoes::mostraOpcionais()
{
    if (!grdSelecionados)
        return;
    const QList<OpcionalItem> l = m_atual >= 0 ? opcionaisDoItem(cdsVendaItem[m_atual].nro_item) : QList<OpcionalItem>{};
    grdSelecionados->setRowCount(int(l.size()));
    Currency total;
    for (int i = 0; i < l.size(); ++i) {
        grdSelecionados->setItem(i, 0, celula(l[i].descricao));
        grdSelecionados->setItem(i, 1, celula(l[i].valor.toBr(2)));
        total += l[i].valor;
    }
    if (!l.isEmpty())
        grdSelecionados->setCurrentCell(0, 0);
    lbTotalOpcionais->setText(QStringLiteral("Total: R$ %1").arg(total.toBr(2)));
    lbItensOpcionais->setText(QStringLiteral("Itens: %1 ").arg(l.size()));
}

void TfrmControleMesaItensAcoes::btAdicionarClick()
{
    const int d = grdDisponiveis->currentRow();
    // Needs both a current item and a row that exists in the filtered list; otherwise the click
    // does nothing.
    if (m_atual < 0 || d < 0 || d >= qrOpcional.size())
        return;
    const ItemAcao &it = cdsVendaItem[m_atual];
    const OpcionalItem &o = qrOpcional[d];
    // An optional goes in once per item: the same one on another item does not count as a repeat,
    // but a second click for the same item is ignored.
    const bool tem = std::any_of(cdsVendaItemOpcional.cbegin(), cdsVendaItemOpcional.cend(), [&](const OpcionalItem &x) {
        return x.id_opcional == o.id_opcional && x.id_vendaitem == it.nro_item;
    });
    if (!tem) {
        cdsVendaItemOpcional << OpcionalItem{id_venda, RecProj().iEmp, it.nro_item, o.id_opcional, o.valor, o.descricao, o.tipo};
        edFiltro->setFocus();
    }
    // Both grids are redrawn after the entry has been copied. aplicaFiltroBotao may rebuild
    // qrOpcional, so the reference o must not be used after it.
    mostraOpcionais();
    aplicaFiltroBotao();
}

void TfrmControleMesaItensAcoes::btRemoverClick()
{
    if (m_atual < 0)
        return;
    const ItemAcao &it = cdsVendaItem[m_atual];
    const QList<OpcionalItem> doItem = opcionaisDoItem(it.nro_item);
    const int s = grdSelecionados->currentRow();
    if (s < 0 || s >= doItem.size())
        return;
    const int id_opcional = doItem[s].id_opcional;
    // Within a composition, removing an optional takes it from all its items. If items 3 and 4
    // share the same item_fracionado, removing it on item 3 removes it on item 4 as well. The
    // current item may be listed twice, which makes no difference to the contains test.
    QList<int> itens{it.nro_item};
    if (it.item_fracionado > 0)
        for (const ItemAcao &x : cdsVendaItem)
            if (x.item_fracionado == it.item_fracionado)
                itens << x.nro_item;
    cdsVendaItemOpcional.removeIf(
        [&](const OpcionalItem &o) { return o.id_opcional == id_opcional && itens.contains(o.id_vendaitem); });
    mostraOpcionais();
    aplicaFiltroBotao();
}

// ---- confirmation ----

void TfrmControleMesaItensAcoes::btConfirmaClick()
{
    // The pending edit of the current row.
    switch (gModoTela) {
    // Pressing Enter or a shortcut may confirm without the field having been left, so the pending
    // text is applied here before anything is saved.
    case Desconto:
        edDescontoValor->valor(); // a value that does not read is refused, not dropped
        edDescontoPercentExit();
        break;
    case Quantidade:
        // A refused quantity throws here, so the dialog stays open and nothing is written.
        edQuantidadeExit();
        break;
    default:
        break;
    }
    if (gModoTela == Cancelamento) {
        if (m_atual < 0)
            return;
        // Taken as a copy because abreItens below empties cdsVendaItem, which would leave a
        // reference dangling.
        const ItemAcao atual = cdsVendaItem[m_atual];
        // Cancelling one item of a composition cancels all of it, so the user is asked first. Any
        // answer that pergunta takes as a no leaves the dialog open and the rows unchanged.
        if (atual.item_fracionado > 0
            && !pergunta(QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão removidos. "
                                        "Deseja continuar?"),
                         QStringLiteral("Atenção"), MsgResult::No))
            return;
        // Touch mode hides the tab with the reason field, so the reason cannot be demanded there.
        // Text made only of spaces counts as empty.
        if (atual.justificativa_cancelamento.trimmed().isEmpty() && !gModoTouch && bExigeJustificativa) {
            aviso(QStringLiteral("Informe o motivo do cancelamento para continuar!"));
            return;
        }
        flag_exclusao_fracionado = atual.item_fracionado > 0;
        // Holds one of two kinds of number, and flag_exclusao_fracionado tells which. Item 5
        // outside a composition gives 5; item 3 in composition 2 gives 2, meaning every row whose
        // item_fracionado is 2.
        item_exclusao = flag_exclusao_fracionado ? atual.item_fracionado : atual.nro_item;
        // The cancelled rows and the reason are kept aside before the reload, because abreItens no
        // longer returns them and RepItemCancelado needs them for the slip.
        itensCancelados.clear();
        for (const ItemAcao &x : cdsVendaItem)
            if (flag_exclusao_fracionado ? x.item_fracionado == item_exclusao : x.nro_item == item_exclusao)
                itensCancelados << x;
        motivoCancelado = atual.justificativa_cancelamento;
        if (!gModoTemporario) {
            // The database is written before the slip is printed, so the slip is sent only once
            // gravaDireto has returned.
            gravaDireto(atual);
            if (bImprimeCupomItemCancelado) {
                auto rep = RepItemCancelado();
                reports::PrintJob job;
                job.printerName = sCamImpCaixa;
                job.title = rep->title;
                job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
                reports::printTarget().print(rep->prepare(), job);
            }
            abreItens();
        }
        // In the temporary way the caller drops the rows named by item_exclusao.
        m_atual = 0;
        mostraItens();
    } else if (!gModoTemporario && !cdsVendaItem.isEmpty()) {
        // The row passed matters only for the company and sale numbers used with optionals, as the
        // other modes that reach this point save the whole list. qMax keeps the index valid when
        // no row is current.
        gravaDireto(cdsVendaItem[qMax(0, m_atual)]);
    } else if (!gModoTemporario && gModoTela == Opcionais) {
        // Optionals can be saved even when the sale has no rows to show. An item holding just the
        // company and the sale gives gravaDireto the keys it needs.
        gravaDireto(ItemAcao{RecProj().iEmp, id_venda});
    }
    // Tells the caller that the action was confirmed; btCancelarClick sets 0.
    Tag = 1;
    accept();
}

// Runs all the statements of one mode inside a single transaction call. Notes, discounts and
// quantities are saved for every row, because the user may have edited several before confirming,
// while a cancellation uses only the row passed in.
void TfrmControleMesaItensAcoes::gravaDireto(const ItemAcao &atual)
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    c.transaction([&] {
        switch (gModoTela) {
        case Observacao:
            for (const ItemAcao &r : cdsVendaItem)
                c.exec(QStringLiteral("update vendaitem set ite_006=:obs where emp_001=:emp and ven_001=:id_venda and ite_001=:nro_item"),
                       Params{{QStringLiteral("obs"), r.observacao}, {QStringLiteral("emp"), emp},
                              {QStringLiteral("id_venda"), r.id_venda}, {QStringLiteral("nro_item"), r.nro_item}});
            break;
        case Desconto:
            for (const ItemAcao &r : cdsVendaItem)
                c.exec(QStringLiteral("update vendaitem set desconto=:desconto, ite_005=:valor_total where emp_001=:emp and "
                                      "ven_001=:id_venda and ite_001=:nro_item"),
                       Params{{QStringLiteral("desconto"), QVariant::fromValue(r.desconto)},
                              {QStringLiteral("valor_total"), QVariant::fromValue(r.valor_total_calc)}, {QStringLiteral("emp"), emp},
                              {QStringLiteral("id_venda"), r.id_venda}, {QStringLiteral("nro_item"), r.nro_item}});
            break;
        case Quantidade:
            // The discount and the total are saved along with the quantity because both depend on
            // it. The printing quantity is set to the same value.
            for (const ItemAcao &r : cdsVendaItem)
                c.exec(QStringLiteral("update vendaitem set ite_002=:quantidade, quantidade_impressao=:quantidade, desconto=:desconto, "
                                      "ite_005=:valor_total where emp_001=:emp and ven_001=:id_venda and ite_001=:nro_item"),
                       Params{{QStringLiteral("quantidade"), QVariant::fromValue(r.qtdevenda)},
                              {QStringLiteral("desconto"), QVariant::fromValue(r.desconto)},
                              {QStringLiteral("valor_total"), QVariant::fromValue(r.valor_total_calc)}, {QStringLiteral("emp"), emp},
                              {QStringLiteral("id_venda"), r.id_venda}, {QStringLiteral("nro_item"), r.nro_item}});
            break;
        case Cancelamento:
            if (atual.item_fracionado > 0)
                // A fraction group keeps its cancellation time unset.
                c.exec(QStringLiteral(" update vendaitem set sit_001=2, id_usuario_cancelamento=:id_usuario, justificativa_cancelamento=:obs "
                                      "where emp_001=:emp and ven_001=:id_venda and item_fracionado=:nro_item "),
                       Params{{QStringLiteral("id_usuario"), id_usuario_acao}, {QStringLiteral("obs"), atual.justificativa_cancelamento},
                              {QStringLiteral("emp"), emp}, {QStringLiteral("id_venda"), atual.id_venda},
                              {QStringLiteral("nro_item"), atual.item_fracionado}});
            else
                c.exec(QStringLiteral(" update vendaitem set sit_001=2, id_usuario_cancelamento=:id_usuario, justificativa_cancelamento=:obs, "
                                      "data_hora_cancelamento=:data_hora_cancelamento  where emp_001=:emp and ven_001=:id_venda and ite_001=:nro_item "),
                       Params{{QStringLiteral("id_usuario"), id_usuario_acao}, {QStringLiteral("obs"), atual.justificativa_cancelamento},
                              {QStringLiteral("data_hora_cancelamento"), agora()}, {QStringLiteral("emp"), emp},
                              {QStringLiteral("id_venda"), atual.id_venda}, {QStringLiteral("nro_item"), atual.nro_item}});
            break;
        case Opcionais:
            // Deletes the optionals of the whole sale and inserts the list again, so removed ones
            // need no tracking. cdsVendaItemOpcional must therefore hold those of every item, not
            // just the current one, or the rest would be lost.
            c.exec(QStringLiteral("delete from vendaitemopcional where id_venda=:venda and id_empresa=:emp"),
                   Params{{QStringLiteral("venda"), atual.id_venda}, {QStringLiteral("emp"), atual.id_empresa}});
            // The values are listed in the order of the placeholders, so a change to the column
            // list must be made in both places.
            for (const OpcionalItem &o : cdsVendaItemOpcional)
                c.execPositional(QStringLiteral(" insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional)  "
                                                "values (:id_venda, :id_empresa, :id_vendaietem, :id_opcional)"),
                                 {o.id_venda, o.id_empresa, o.id_vendaitem, o.id_opcional});
            break;
        default:
            break;
        }
    });
}

void TfrmControleMesaItensAcoes::btCancelarClick()
{
    Tag = 0;
    reject();
}

// Puts the cursor in the field the user came to change. Only the discount and quantity modes have
// one of these fields; the others keep the default focus.
void TfrmControleMesaItensAcoes::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    if (edDescontoPercent)
        edDescontoPercent->setFocus();
    else if (edQuantidade)
        edQuantidade->setFocus();
}

// Builds the slip from itensCancelados and motivoCancelado, so btConfirmaClick must have filled
// them first. The table and sale number come from the first cancelled row, which serves for all
// since they belong to the same sale. With no rows a blank item is used, so there is no access to
// an empty list.
std::unique_ptr<reports::Report> TfrmControleMesaItensAcoes::RepItemCancelado() const
{
    using settings_print::LinhaBobina;
    QList<LinhaBobina> l;
    const ItemAcao primeiro = itensCancelados.isEmpty() ? ItemAcao{} : itensCancelados.first();
    l << LinhaBobina{QStringLiteral("lbTitulo"), QStringLiteral("CANCELAMENTO DE ITEM"), true}
      << LinhaBobina{QStringLiteral("lbMesa"), primeiro.descricao_mesa, true}
      << LinhaBobina{QStringLiteral("lbVenda"), QStringLiteral("VENDA: %1").arg(primeiro.nro_venda)}
      << LinhaBobina{QStringLiteral("lbData"), QStringLiteral("DATA: [sData]")}
      << LinhaBobina{QStringLiteral("lbUsuario"), QStringLiteral("USUÁRIO: [sUsuario]")}
      << LinhaBobina{QStringLiteral("lbColunas"), QStringLiteral("Qtde.    Descrição    Frac."), true};
    // Numbers the lines from 1, giving each a name of its own: lbItem1, lbItem2 and so on.
    int n = 0;
    for (const ItemAcao &it : itensCancelados)
        l << LinhaBobina{QStringLiteral("lbItem%1").arg(++n),
                         it.qtdevenda.toBr(3) + QStringLiteral("    ") + it.descricao_item + QStringLiteral("    ") + it.fracionado};
    l << LinhaBobina{QStringLiteral("lbObs"), QStringLiteral("OBSERVAÇÕES:"), true}
      << LinhaBobina{QStringLiteral("lbMotivo"), motivoCancelado};
    auto r = settings_print::RelatorioBobina(QStringLiteral("Cancelamento de item"), l);
    // The keys must match the names in square brackets in the date and user lines above.
    r->variables.insert(QStringLiteral("sData"), agora().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    r->variables.insert(QStringLiteral("sUsuario"), nNomeUsuario);
    return r;
}

} // namespace tables
