/*
 * Moves stock of products or ingredients from one sector to another and lists the transfers of a
 * day. The entry tab works in steps: btNovoClick unlocks it, CarregaItens reads the origin sector
 * into m_itens, filtraItens narrows that to m_filtrados, and btInserirClick checks the first match
 * and appends it to m_lista. Nothing reaches the stock until btConfirmarClick turns m_lista into
 * exit and entry movements, saves them and shows a receipt. The history tab finds a transfer again
 * by the timestamp its movements share, kept per grid row in m_chavesHistorico.
 */
#include "backoffice/uTransferenciaestoque.h"

#include "backoffice/ListaEstoque.h"
#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "registers/FormRegistro.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

namespace backoffice {

using namespace core;

namespace {

const QString kAlerta = QStringLiteral("ALERTA");
const QString kFimLinha = QStringLiteral("\r\n");

// Button ids carry the meaning here: 0 is products and 1 is ingredients, which is what tipoItem
// and the history queries test. Id 0 starts checked so that a type is chosen from the start.
QButtonGroup *grupoTipo(QWidget *pai, QBoxLayout *raiz, const QString &titulo)
{
    QButtonGroup *g = GrupoOpcoes(pai, raiz, titulo, {QStringLiteral("PRODUTOS"), QStringLiteral("INGREDIENTES")});
    g->button(0)->setChecked(true);
    return g;
}

// Read-only grid with whole-row, single selection, since the current row is used as an index into
// the list behind the grid. It starts with no rows.
QTableWidget *grade(QWidget *pai, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, int(titulos.size()), pai);
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// The row must already exist, so callers run setRowCount first. The grid takes ownership of each
// new item and deletes the one it replaces.
void preenche(QTableWidget *g, int linha, const QStringList &celulas)
{
    for (int c = 0; c < celulas.size(); ++c)
        g->setItem(linha, c, new QTableWidgetItem(celulas[c]));
}

} // namespace

// Builds the receipt for a printer of the given number of columns. Every line ends in CR LF except
// the last one, which is appended directly to t.
QString TextoTransferencia(const QString &origem, const QString &destino, const QString &responsavel,
                           const QDateTime &data, const std::vector<LinhaTransferencia> &linhas, int colunas)
{
    QString t;
    auto linha = [&t](const QString &s) { t += s + kFimLinha; };
    linha(QStringLiteral("</zera></linha_simples>"));
    linha(QStringLiteral("</ce>TRANSFERÊNCIA DE ESTOQUE"));
    linha(QStringLiteral("</linha_simples>"));
    linha(QStringLiteral("</ae>ORIGEM: ") + origem);
    linha(QStringLiteral("DESTINO: ") + destino);
    linha(QStringLiteral("RESPONSÁVEL: ") + responsavel);
    // Without an AM/PM marker Qt's hh is the 24-hour clock, and MM is the month while mm is the
    // minutes. The seconds are dropped, so 14:30:45 prints as 14:30.
    linha(QStringLiteral("DATA: ") + data.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    linha(QStringLiteral("</linha_simples>"));
    // The 14 is the length of the two captions, 4 + 10. With 48 columns 34 spaces go between them
    // and the line is 4 + 34 + 10 = 48 wide. A width under 14 gives zero spaces instead of a
    // negative count.
    linha(QStringLiteral("ITEM") + ReplicarCaracter(QLatin1Char(' '), std::max(0, colunas - 14)) + QStringLiteral("QUANTIDADE"));
    linha(QStringLiteral("</linha_simples>"));
    // The description gets what the 11 columns of the quantity leave: with 48 columns that is 37 +
    // 11 = 48, so the quantities end under the end of the caption above.
    for (const LinhaTransferencia &l : linhas)
        linha(AcertaTexto(l.descricao, QStringLiteral("E"), std::max(0, colunas - 11))
              + AcertaTexto(l.qtd_estoque_transferido.toBr(3), QStringLiteral("D"), 11));
    for (int i = 0; i < 6; ++i)
        linha(QString());
    t += QStringLiteral("</linha_simples>") + QStringLiteral("                 ASSINATURA ") + QStringLiteral("</corte_total>");
    return t;
}

// Falls back to 48 columns in each case that gives no usable width: no layout file found, or a
// COLUNAS of zero or less. The result is therefore always positive.
int ColunasImpressoraCaixa()
{
    const QString arquivo = settings_print::LocalizaLayoutImpressora(QStringLiteral("CAIXA"));
    if (arquivo.isEmpty())
        return 48;
    settings_print::LayoutImpressora padroes;
    padroes.COLUNAS = 48;
    const int colunas = settings_print::LerLayoutImpressora(arquivo, padroes).COLUNAS;
    return colunas > 0 ? colunas : 48;
}

// Builds both tabs, connects the signals and only then loads the data, so the handlers can already
// run while the fields are being filled. Every widget they use must exist before that point.
TfrmTransferenciaestoque::TfrmTransferenciaestoque(const ArgumentosTela &args) : TfrmModelo(args.owner)
{
    setWindowTitle(QStringLiteral("TRANSFERÊNCIA DE ESTOQUE"));
    auto *raizPrincipal = new QVBoxLayout(pnPrincipal);
    pgPrincipal = new QTabWidget(pnPrincipal);
    raizPrincipal->addWidget(pgPrincipal);

    auto *aba = new QWidget(pgPrincipal);
    pgPrincipal->addTab(aba, QStringLiteral("TRANSFERÊNCIA"));
    auto *raiz = new QVBoxLayout(aba);
    auto *topo = new QHBoxLayout;
    raiz->addLayout(topo);
    rgTipoEstoque = grupoTipo(aba, topo, QStringLiteral("TIPO ESTOQUE"));
    auto *form = new QFormLayout;
    topo->addLayout(form);
    cbSetorOrigem = new QComboBox(aba);
    cbSetorDestino = new QComboBox(aba);
    form->addRow(QStringLiteral("SETOR ORIGEM"), cbSetorOrigem);
    form->addRow(QStringLiteral("SETOR DESTINO"), cbSetorDestino);
    dtpData = new QDateEdit(aba);
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpHora = new QTimeEdit(aba);
    dtpHora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    form->addRow(QStringLiteral("DATA"), dtpData);
    form->addRow(QStringLiteral("HORÁRIO"), dtpHora);
    auto *linhaCodigo = new QHBoxLayout;
    edCodigo = new QLineEdit(aba);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    btBuscaProduto = new QPushButton(QStringLiteral("..."), aba);
    // An auto-default button in a dialog would be pressed by Enter typed in a field; here Enter
    // has to move on to the next field, as enterComoTab sets below.
    btBuscaProduto->setAutoDefault(false);
    lblDescricao = new QLabel(aba);
    edQuantidade = new CampoNumero(aba, QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    edQuantidade->setObjectName(QStringLiteral("edQuantidade"));
    edQuantidade->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edQuantidade->setAceitaVazio(true); // empty is the invalid quantity below
    // Lets eventFilter see the focus entering this field, where it puts the starting quantity.
    edQuantidade->installEventFilter(this);
    btInserir = new QPushButton(QStringLiteral("+"), aba);
    btInserir->setToolTip(QStringLiteral("Inserir item"));
    btInserir->setAutoDefault(false);
    linhaCodigo->addWidget(new QLabel(QStringLiteral("CÓDIGO"), aba));
    linhaCodigo->addWidget(edCodigo);
    linhaCodigo->addWidget(btBuscaProduto);
    linhaCodigo->addWidget(lblDescricao, 1);
    // The product's name stands apart from the next caption ("FRITAS QUANTIDADE" reads as one).
    linhaCodigo->addSpacing(3 * fontMetrics().horizontalAdvance(QLatin1Char('M')));
    linhaCodigo->addWidget(new QLabel(QStringLiteral("QUANTIDADE"), aba));
    linhaCodigo->addWidget(edQuantidade);
    linhaCodigo->addWidget(btInserir);
    raiz->addLayout(linhaCodigo);
    grdItens = grade(aba, {QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("QUANTIDADE"),
                           QStringLiteral("SETOR")});
    raiz->addWidget(grdItens, 1);
    // The last column has no caption: mostraLista passes six texts for a row, plus the callback
    // that deletes it.
    grdTransferir = grade(aba, {QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("ESTQ ORIGEM"),
                                QStringLiteral("ESTQ DESTINO"), QStringLiteral("QTDE TRANSFERIDA"),
                                QStringLiteral("VALOR TOTAL"), QString()});
    raiz->addWidget(grdTransferir, 1);

    auto *hist = new QWidget(pgPrincipal);
    pgPrincipal->addTab(hist, QStringLiteral("ITENS TRANSFERIDOS"));
    auto *raizHist = new QVBoxLayout(hist);
    auto *filtros = new QHBoxLayout;
    raizHist->addLayout(filtros);
    filtros->addWidget(new QLabel(QStringLiteral("SETOR DE ORIGEM"), hist));
    cbFiltroSetorOrigem = new QComboBox(hist);
    filtros->addWidget(cbFiltroSetorOrigem);
    dtpFiltrodata = new QDateEdit(hist);
    dtpFiltrodata->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    filtros->addWidget(dtpFiltrodata);
    rgFiltroTipoEstoque = grupoTipo(hist, filtros, QString());
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), hist);
    btPesquisar->setAutoDefault(false);
    filtros->addWidget(btPesquisar);
    grdHistorico = grade(hist, {QStringLiteral("DATA"), QStringLiteral("HORÁRIO"), QStringLiteral("ESTOQUE ORIGEM"),
                                QStringLiteral("ESTOQUE DESTINO"), QStringLiteral("USUÁRIO RESPONSÁVEL PELA TRANSFERÊNCIA")});
    grdHistoricoItens = grade(hist, {QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("QUANTIDADE"),
                                     QStringLiteral("VALOR TOTAL")});
    raizHist->addWidget(grdHistorico, 1);
    raizHist->addWidget(grdHistoricoItens, 1);

    btNovo = novoBotao("btNovo", QStringLiteral("NOVO"));
    btConfirmar = novoBotao("btConfirmar", QStringLiteral("CONFIRMAR TRANSFERÊNCIA"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("CANCELAR TRANSFERÊNCIA"));
    conecta(btNovo, this, &TfrmTransferenciaestoque::btNovoClick);
    conecta(btConfirmar, this, &TfrmTransferenciaestoque::btConfirmarClick);
    conecta(btCancelar, this, &TfrmTransferenciaestoque::btCancelarClick);
    conecta(btInserir, this, &TfrmTransferenciaestoque::btInserirClick);
    conecta(btBuscaProduto, this, &TfrmTransferenciaestoque::btBuscaProdutoClick);
    conecta(btPesquisar, this, &TfrmTransferenciaestoque::btPesquisarClick);
    connect(edCodigo, &QLineEdit::textChanged, this, [this] { guarded([&] { filtraItens(); }); });
    connect(rgTipoEstoque, &QButtonGroup::idClicked, this, [this] { guarded([&] { CarregaItens(); }); });
    // The activated signal comes only from the user's choice, not from setCurrentIndex. The filter
    // is moved first; its own handler then finds both lists at the same index and returns, so the
    // items are loaded once.
    connect(cbSetorOrigem, &QComboBox::activated, this, [this](int i) {
        cbFiltroSetorOrigem->setCurrentIndex(i);
        guarded([&] { CarregaItens(); });
    });
    // The history's sector filter and the origin list are one list.
    connect(cbFiltroSetorOrigem, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Stops the echo of a change that began in the origin list. When the user changes the
        // filter instead, the indexes differ, the origin follows and the items are reloaded here,
        // because setCurrentIndex does not raise activated.
        if (cbSetorOrigem->currentIndex() == i)
            return;
        cbSetorOrigem->setCurrentIndex(i);
        guarded([&] { CarregaItens(); });
    });
    connect(grdHistorico, &QTableWidget::currentCellChanged, this,
            [this](int linha) { guarded([&] { MostraItensHistorico(linha); }); });
    teclas()->enterComoTab = true;

    // Opening.
    m_usuario = AutorizaListaEstoque(args);
    m_responsavel = NomeUsuario(m_usuario);
    pgPrincipal->setCurrentIndex(0);
    estadoOcioso();
    dtpHora->setTime(agora().time());
    dtpData->setDate(agora().date());
    dtpFiltrodata->setDate(agora().date());
    // The origin list and the history filter are kept together by index, not by sector id, so both
    // must hold the same sectors in the same order. Filling them with the same loader gives that.
    for (QComboBox *cb : {cbSetorOrigem, cbSetorDestino, cbFiltroSetorOrigem})
        CarregaSetores(cb);
    // Read once at opening, so a change to the printer layout shows on the receipt only after the
    // screen is opened again.
    m_colunas = ColunasImpressoraCaixa();
}

// Any state other than button 1 counts as products, including no button checked (id -1).
QString TfrmTransferenciaestoque::tipoItem() const
{
    return rgTipoEstoque->checkedId() == 1 ? QStringLiteral("C") : QStringLiteral("M");
}

// Each time the quantity field gains focus its text is replaced by 1 with three decimals, so an
// earlier value does not survive leaving the field and coming back. The event still goes on to the
// base class.
bool TfrmTransferenciaestoque::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == edQuantidade && ev->type() == QEvent::FocusIn)
        edQuantidade->setText(Quantity::fromInt(1).toBr(3));
    return TfrmModelo::eventFilter(obj, ev);
}

// State between transfers: the entry fields are locked and only NOVO can start one. The history
// tab is left alone and stays usable. m_lista is not touched either, so callers empty it when they
// need to.
void TfrmTransferenciaestoque::estadoOcioso()
{
    // The list type is spelled out because the pointers are of different widget classes, from
    // which the compiler could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{cbSetorOrigem, cbSetorDestino, dtpData, dtpHora, edCodigo,
                                                       btBuscaProduto, edQuantidade, btInserir, btCancelar, btConfirmar})
        w->setEnabled(false);
    for (QAbstractButton *b : rgTipoEstoque->buttons())
        b->setEnabled(false);
    btNovo->setEnabled(true);
}

void TfrmTransferenciaestoque::btNovoClick()
{
    dtpHora->setTime(agora().time());
    dtpData->setDate(agora().date());
    for (QWidget *w : std::initializer_list<QWidget *>{cbSetorOrigem, cbSetorDestino, dtpData, dtpHora, edCodigo,
                                                       btBuscaProduto, edQuantidade, btInserir, btCancelar})
        w->setEnabled(true);
    for (QAbstractButton *b : rgTipoEstoque->buttons())
        b->setEnabled(true);
    // The list can still hold lines here: answering no in btCancelarClick locks the screen but
    // keeps them. Confirming is then possible at once; with an empty list it waits for the first
    // btInserirClick.
    btConfirmar->setEnabled(!m_lista.empty());
    btNovo->setEnabled(false);
    CarregaItens();
    edCodigo->setFocus();
}

// Replaces m_itens with the stock of the origin sector for the chosen type, then reapplies the
// code filter. The quantities are those of this moment, and btInserirClick checks against them.
void TfrmTransferenciaestoque::CarregaItens()
{
    m_itens.clear();
    // With no sector selected the current data is invalid and toInt gives 0, so the query runs for
    // sector 0.
    const Params p{{QStringLiteral("e"), RecProj().iEmp}, {QStringLiteral("s"), cbSetorOrigem->currentData().toInt()}};
    // Both queries return the same six columns in the same order: id, description, code, quantity,
    // price, combo flag. The loop below reads them by position, so a change to one must be made in
    // the other. Ingredients have no combo flag and return a constant false.
    const Result r = tipoItem() == QLatin1String("C")
        ? conexao().exec(QStringLiteral("select c.id_composicao, c.descricao, c.codigo_ref, s.quantidade, c.valor_custo, "
                                        "false from composicao c join setor_estoque_composicao s on s.id_composicao = "
                                        "c.id_composicao and s.id_empresa = c.id_empresa join setor_estoque se on "
                                        "se.id_setor = s.id_setor and se.id_empresa = s.id_empresa where c.id_empresa = :e "
                                        "and c.id_situacao = 4 and s.id_setor = :s order by c.descricao"),
                         p)
        : conexao().exec(QStringLiteral("select m.mat_001, m.mat_003, m.mat_004, s.quantidade, m.mat_012, "
                                        "coalesce(m.utiliza_combo, false) from materiais m join setor_estoque_material s on "
                                        "s.id_material = m.mat_001 and s.id_empresa = m.emp_001 join setor_estoque se on "
                                        "se.id_setor = s.id_setor and se.id_empresa = s.id_empresa where m.emp_001 = :e "
                                        "and s.id_setor = :s order by m.mat_003"),
                         p);
    for (int i = 0; i < r.rowCount(); ++i)
        m_itens.push_back({r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asString(), tipoItem(),
                           r.field(i, 3).asQuantity(), r.field(i, 4).asCurrency(), r.field(i, 5).asBool()});
    filtraItens();
}

// Runs on every change of the code text. The whole code must match, ignoring case: "ab1" finds
// "AB1" but "AB" does not. An empty code lists every item and leaves the description blank, since
// no single item is meant.
void TfrmTransferenciaestoque::filtraItens()
{
    const QString codigo = edCodigo->text().trimmed();
    m_filtrados.clear();
    for (const Item &i : m_itens)
        if (codigo.isEmpty() || i.codigo.compare(codigo, Qt::CaseInsensitive) == 0)
            m_filtrados.push_back(i);
    lblDescricao->setText(codigo.isEmpty() || m_filtrados.empty() ? QString() : m_filtrados.front().descricao);
    grdItens->setRowCount(int(m_filtrados.size()));
    for (int i = 0; i < int(m_filtrados.size()); ++i) {
        const Item &it = m_filtrados[size_t(i)];
        preenche(grdItens, i, {it.codigo, it.descricao, it.quantidade.toBr(3), cbSetorOrigem->currentText()});
    }
}

void TfrmTransferenciaestoque::btBuscaProdutoClick()
{
    const auto v = BuscaItemSetor(this, tipoItem(), cbSetorOrigem->currentData().toInt(), QStringLiteral("mat_012"),
                                  QStringLiteral("Descrição"));
    if (!v)
        return;
    // Changing the text raises textChanged, so filtraItens has already selected the item when the
    // focus moves on. Entering the quantity field then fills in 1.
    edCodigo->setText(*v);
    edQuantidade->setFocus();
}

// Validates in a fixed order and stops at the first refusal, with the focus on the field to
// correct where there is one. Only after all checks does the line enter m_lista; the stock itself
// is not changed here.
void TfrmTransferenciaestoque::btInserirClick()
{
    auto recusa = [](const QString &msg, QWidget *foco) {
        aviso(msg, kAlerta);
        if (foco)
            foco->setFocus();
    };
    QString motivo;
    // The quantity is read first but judged only after the sectors. A text that cannot be read is
    // refused with the reason the field gives, while zero and negative values fall to the next
    // check.
    const auto lida = edQuantidade->valorLido(&motivo);
    const Quantity quantidade = lida ? toQuantity(*lida) : Quantity();
    if (rgTipoEstoque->checkedId() < 0)
        return recusa(QStringLiteral("CAMPO PRODUTO OU INGREDIENTE NÃO PODE SER VAZIO"), nullptr);
    if (cbSetorOrigem->currentIndex() < 0)
        return recusa(QStringLiteral("POR FAVOR PREENCHER O CAMPO SETOR ORIGEM!"), cbSetorOrigem);
    if (cbSetorDestino->currentIndex() < 0)
        return recusa(QStringLiteral("POR FAVOR PREENCHER O CAMPO SETOR DESTINO!"), cbSetorDestino);
    if (!lida)
        return recusa(motivo, edQuantidade);
    if (!(quantidade > Quantity()))
        return recusa(QStringLiteral("QUANTIDADE INVÁLIDA!"), edQuantidade);
    if (edCodigo->text().trimmed().isEmpty())
        return recusa(QStringLiteral("PRODUTO NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO!"), edCodigo);
    // Compares the sector ids held as item data, not the names shown.
    if (cbSetorOrigem->currentData() == cbSetorDestino->currentData())
        return recusa(QStringLiteral("O SETOR ORIGEM NÃO PODE SER O MESMO DO SETOR DESTINO, POR FAVOR VERIFIQUE OS SETORES"),
                      cbSetorOrigem);
    if (m_filtrados.empty())
        return recusa(QStringLiteral("PRODUTO NÃO ENCONTRADO!"), edCodigo);
    // The code is not empty at this point, so the filter holds exact matches only. If several
    // items share the code, the first by description is taken, following the order of the query.
    const Item item = m_filtrados.front();
    // Moving the whole stock is allowed: with 5 in the sector, 5 passes and 5.001 is refused.
    if (quantidade > item.quantidade)
        return recusa(QStringLiteral("A QUANTIDADE A SER TRANSFERIDA É MAIOR QUE O ESTOQUE ATUAL DO PRODUTO!"), edQuantidade);
    const int atual = grdTransferir->currentRow();
    // Every line went through this same check, so all of m_lista has one type and comparing with a
    // single line is enough. Without a current row the first line serves.
    if (!m_lista.empty() && m_lista[size_t(atual >= 0 ? atual : 0)].tipo_material != item.tipo)
        return recusa(kMsgTipoDiferente, edCodigo);
    // Comparing the id alone is enough because the check above has already ruled out the other
    // type, whose ids come from a different table. A product can be in the list once, even if the
    // sectors differ.
    for (const LinhaTransferencia &l : m_lista)
        if (l.id_produto == item.id) {
            recusa(kMsgJaTransferido, nullptr);
            edCodigo->clear();
            edQuantidade->clear();
            lblDescricao->clear();
            return;
        }
    LinhaTransferencia l;
    l.codigo = item.codigo;
    l.descricao = item.descricao;
    l.id_estoque_origem = cbSetorOrigem->currentData().toInt();
    l.id_estoque_destino = cbSetorDestino->currentData().toInt();
    l.estoque_origem = cbSetorOrigem->currentText();
    l.estoque_destino = cbSetorDestino->currentText();
    l.qtd_estoque_transferido = quantidade;
    // The price was read along with the stock: 2.5 units at 4.00 give 10.00.
    l.valor_total_produto = quantidade * item.preco;
    l.id_produto = item.id;
    l.tipo_material = item.tipo;
    l.utiliza_combo = item.combo;
    m_lista.push_back(l);
    // The grid must have the new row before it can be made current. btConfirmarClick later takes
    // the sectors of the receipt from the current row.
    mostraLista();
    grdTransferir->setCurrentCell(int(m_lista.size()) - 1, 0);
    // Clearing the code runs filtraItens again, so the item grid goes back to the full sector
    // list.
    edCodigo->clear();
    edQuantidade->clear();
    lblDescricao->clear();
    edCodigo->setFocus();
    btConfirmar->setEnabled(true);
}

// Rebuilds the whole grid from m_lista, keeping row i equal to element i. The delete callback
// captures that index, so this must run after every change to the list, or a button would remove
// the wrong line.
void TfrmTransferenciaestoque::mostraLista()
{
    grdTransferir->setRowCount(int(m_lista.size()));
    for (int i = 0; i < int(m_lista.size()); ++i) {
        const LinhaTransferencia &l = m_lista[size_t(i)];
        MostraLinhaLista(grdTransferir, i,
                         {l.codigo, l.descricao, l.estoque_origem, l.estoque_destino, l.qtd_estoque_transferido.toBr(3),
                          l.valor_total_produto.toBr(2)},
                         [this, i] { excluiLinha(i); });
    }
}

void TfrmTransferenciaestoque::excluiLinha(int linha)
{
    // Guards the erase below against an index that no longer exists in the list.
    if (linha < 0 || linha >= int(m_lista.size()))
        return;
    if (ConfirmaExclusaoLinha(this)) {
        m_lista.erase(m_lista.begin() + linha);
        mostraLista();
    }
    edCodigo->setFocus();
}

// Saves the transfer first and shows the receipt after, so no receipt appears for movements that
// failed to save. The list is emptied only at the end, because the receipt text is built from it.
void TfrmTransferenciaestoque::btConfirmarClick()
{
    // One timestamp serves every movement of the transfer. The history groups by it and looks the
    // items up by it, so giving lines different times would split the transfer into several rows.
    const QDateTime data(dtpData->date(), dtpHora->time());
    // Needed although the button starts disabled: excluiLinha can remove the last line and leaves
    // the button enabled.
    if (m_lista.empty()) {
        informacao(QStringLiteral("NÃO EXISTE PRODUTOS A SEREM TRANSFERIDOS"), QString());
        return;
    }
    // A time field cannot be blank, so midnight stands for "not filled in" and a transfer at
    // exactly 00:00:00 is refused.
    if (dtpHora->time() == QTime(0, 0)) {
        aviso(QStringLiteral("O CAMPO HORÁRIO NÃO PODE SER VAZIO,POR FAVOR PREENCHA O HORÁRIO DA TRANSFERÊNCIA"), kAlerta);
        dtpHora->setFocus();
        return;
    }
    std::vector<MovimentoProduto> movimentos;
    for (const LinhaTransferencia &l : m_lista) {
        // Each line becomes two movements. Moving 3 units from sector 1 to sector 2 gives an "S"
        // of 3 in sector 1 with destination 2, then an "E" of 3 in sector 2 with destination 0.
        // The vector stores copies, so reusing m for the entry does not alter the exit.
        MovimentoProduto m;
        m.id_produto = l.id_produto;
        m.quantidade = l.qtd_estoque_transferido;
        m.tipo_mov = QStringLiteral("S");
        m.id_usuario = m_usuario;
        m.tipo_item_mov = l.tipo_material;
        m.data_movimento = data;
        m.combo = l.utiliza_combo;
        m.id_setor_movimento = l.id_estoque_origem;
        m.id_setor_destino = l.id_estoque_destino;
        movimentos.push_back(m);
        m.tipo_mov = QStringLiteral("E");
        m.id_setor_movimento = l.id_estoque_destino;
        m.id_setor_destino = 0;
        movimentos.push_back(m);
    }
    // Every exit and entry of the transfer in one transaction: on a failure nothing is moved and the list stays.
    GravaMovimentos(movimentos);

    const int atual = std::max(0, grdTransferir->currentRow());
    // A reference into m_lista, valid only until the list is cleared below. The index is the
    // current row, or 0 when there is none, held within the list.
    const LinhaTransferencia &ref = m_lista[size_t(std::min(atual, int(m_lista.size()) - 1))];
    const QString texto =
        TextoTransferencia(ref.estoque_origem, ref.estoque_destino, m_responsavel, data, m_lista, m_colunas);
    {
        settings_print::TfrmVisualizaRelatorioTexto previa(this, QStringLiteral("CAIXA"), texto);
        dialogs().exec(&previa);
    }
    aviso(QStringLiteral("PRODUTOS TRANSFERIDOS COM SUCESSO!"), kAlerta);
    m_lista.clear();
    mostraLista();
    // Reads the sector again so that the grid shows the stock after the transfer.
    CarregaItens();
    estadoOcioso();
    // The history is refreshed only if a search has already filled it; otherwise it stays empty
    // until the user asks.
    if (grdHistorico->rowCount() > 0)
        btPesquisarClick();
}

// The question appears only when there are lines to lose. Answering no keeps them but still locks
// the screen, and NOVO then goes on with the same list.
void TfrmTransferenciaestoque::btCancelarClick()
{
    if (!m_lista.empty()
        && pergunta(QStringLiteral("DESEJA DESCARTAR A TRANSFERÊNCIA DOS ITENS SELECIONADOS?"), QStringLiteral("ATENÇÃO"))) {
        m_lista.clear();
        mostraLista();
    }
    estadoOcioso();
    dtpData->setDate(agora().date());
    // Checking the button from code does not raise idClicked, so no reload happens here;
    // btNovoClick loads the items for the type.
    rgTipoEstoque->button(0)->setChecked(true);
}

void TfrmTransferenciaestoque::btPesquisarClick()
{
    if (cbFiltroSetorOrigem->currentIndex() < 0) {
        aviso(QStringLiteral("SETOR NÃO INFORMADO!"), kAlerta);
        return;
    }
    const bool ingredientes = rgFiltroTipoEstoque->checkedId() == 1;
    // A table name cannot be a bound parameter, so it is placed in the text with arg; it is one of
    // these two constants, never user input.
    const QString tabela = ingredientes ? QStringLiteral("movimento_estoque_composicao") : QStringLiteral("movimentoestoque");
    const QDate dia = dtpFiltrodata->date();
    // The grouping leaves one row per transfer instead of one per item. The key keeps the
    // microseconds, the full resolution of a PostgreSQL timestamp, so it casts back to the same
    // instant. The left join keeps movements whose user is not found.
    const Result r = conexao().exec(
        QStringLiteral("select to_char(m.data, 'YYYY-MM-DD HH24:MI:SS.US') as chave, to_char(m.data, 'DD/MM/YYYY'), "
                       "to_char(m.data, 'HH24:MI:SS'), so.descricao, sd.descricao, u.usu_002 from %1 m "
                       "join setor_estoque so on so.id_setor = m.id_setor and so.id_empresa = m.id_empresa "
                       "join setor_estoque sd on sd.id_setor = m.id_setor_destino and sd.id_empresa = m.id_empresa "
                       "left join usuarios u on u.usu_001 = m.id_usuario "
                       "where m.id_empresa = :e and m.id_setor_destino is not null and m.id_setor = :s "
                       "and m.data >= :d1 and m.data < :d2 "
                       "group by m.data, so.descricao, sd.descricao, u.usu_002 order by m.data")
            .arg(tabela),
        Params{{QStringLiteral("e"), RecProj().iEmp},
               {QStringLiteral("s"), cbFiltroSetorOrigem->currentData().toInt()},
               {QStringLiteral("d1"), QDateTime(dia, QTime(0, 0))},
               {QStringLiteral("d2"), QDateTime(dia.addDays(1), QTime(0, 0))}});
    // Emptied before the grid is resized, because resizing can change the current cell and call
    // MostraItensHistorico; with no keys that call returns without a query.
    m_chavesHistorico.clear();
    grdHistoricoItens->setRowCount(0);
    grdHistorico->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        m_chavesHistorico << r.field(i, 0).asString();
        preenche(grdHistorico, i, {r.field(i, 1).asString(), r.field(i, 2).asString(), r.field(i, 3).asString(),
                                   r.field(i, 4).asString(), r.field(i, 5).asString()});
    }
    if (r.rowCount() > 0) {
        grdHistorico->setCurrentCell(0, 0);
        // Called directly because setCurrentCell raises no signal when cell (0, 0) is already the
        // current one.
        MostraItensHistorico(0);
    }
}

// Shows the items of the transfer in the given history row. The row indexes m_chavesHistorico, and
// -1, which Qt passes when there is no current cell, just leaves the item grid empty.
void TfrmTransferenciaestoque::MostraItensHistorico(int linha)
{
    grdHistoricoItens->setRowCount(0);
    if (linha < 0 || linha >= m_chavesHistorico.size())
        return;
    const bool ingredientes = rgFiltroTipoEstoque->checkedId() == 1;
    // Both forms return code, description, quantity and price in that order, with the movement
    // under the alias m, so that the shared where clause fits either one.
    const QString sql = ingredientes
        ? QStringLiteral("select c.codigo_ref, c.descricao, m.quantidade, c.valor_custo from movimento_estoque_composicao m "
                         "join composicao c on c.id_composicao = m.id_composicao and c.id_empresa = m.id_empresa ")
        : QStringLiteral("select p.mat_004, p.mat_003, m.quantidade, p.mat_012 from movimentoestoque m "
                         "join materiais p on p.mat_001 = m.id_material and p.emp_001 = m.id_empresa ");
    const Result r = conexao().exec(sql + QStringLiteral("where m.id_empresa = :e and m.id_setor_destino is not null "
                                                         "and m.data = cast(:k as timestamp) order by m.id_movimento"),
                                    Params{{QStringLiteral("e"), RecProj().iEmp},
                                           {QStringLiteral("k"), m_chavesHistorico[linha]}});
    grdHistoricoItens->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        // The total uses the price now in the item's record, not one saved with the movement: 2
        // units at 3.50 show 7.00, and 8.00 once the price becomes 4.00.
        const Quantity q = r.field(i, 2).asQuantity();
        preenche(grdHistoricoItens, i, {r.field(i, 0).asString(), r.field(i, 1).asString(), q.toBr(3),
                                        (q * r.field(i, 3).asCurrency()).toBr(2)});
    }
}

} // namespace backoffice
