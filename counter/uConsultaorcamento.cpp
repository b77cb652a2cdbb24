/*
 * Runs a quote search, lists the quotes found in the upper grid and shows the items of the current
 * one in the lower grid. The constructor builds the widgets and runs a first search; later
 * searches come from btPesquisarClick, and both go through lista, which fills the upper grid and
 * then calls mostraItens. The status and tipo_finalizacao given at construction go into both
 * filters, so the user can only narrow the list inside them. A pick leaves the quote's id in
 * id_orcamentoretorno and Tag at 1, while leaving through btSairClick sets Tag to 0.
 */
#include "counter/uConsultaorcamento.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace counter {

using namespace core;

namespace {

QTableView *novaGrade(QWidget *parent, const char *nome)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QLatin1String(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

// Reads the column names from the result already in the model, so it has to run after setResult.
// colunas and titulos run in parallel: titulos[k] is the caption of colunas[k], and both need the
// same length and order.
void mostraColunas(QTableView *g, ResultModel *m, const QStringList &colunas, const QStringList &titulos)
{
    const Result &r = m->result();
    for (int c = 0; c < r.columnCount(); ++c)
        g->setColumnHidden(c, !colunas.contains(r.columnName(c)));
    for (int k = 0; k < colunas.size(); ++k)
        m->setCaption(colunas[k], titulos[k]);
}

} // namespace

TfrmConsultaorcamento::TfrmConsultaorcamento(QWidget *owner, int situacao_, const QString &tipo)
    : TfrmModelo(owner), situacao(situacao_), tipo_finalizacao(tipo)
{
    setWindowTitle(QStringLiteral("Consulta de orçamento"));
    QString titulo, dica, acao;
    if (situacao == OrcConcluido) {
        titulo = QStringLiteral("ORÇAMENTOS CONCLUÍDOS");
        dica = QStringLiteral("F2| SELECIONAR ORÇAMENTO");
        acao = QStringLiteral("F2(SELECIONAR)");
    } else {
        // A status that is neither OrcConcluido nor OrcPendente ends up with the "em digitação"
        // title.
        titulo = situacao == OrcPendente ? QStringLiteral("ORÇAMENTOS PENDENTES") : QStringLiteral("ORÇAMENTOS EM DIGITAÇÃO");
        dica = QStringLiteral("F2| ALTERAR ORÇAMENTO");
        acao = QStringLiteral("F2(ALTERAR)");
    }
    auto *v = new QVBoxLayout(pnPrincipal);
    lbTitulo = new QLabel(titulo, pnPrincipal);
    lbDica = new QLabel(dica, pnPrincipal);
    v->addWidget(lbTitulo);
    v->addWidget(lbDica);
    auto *busca = new QHBoxLayout;
    v->addLayout(busca);
    cbCampo = new QComboBox(pnPrincipal);
    // The order is significant: btPesquisarClick casts the position in this list straight to
    // CampoBuscaOrcamento.
    cbCampo->addItems({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Todos")});
    edBusca = new QLineEdit(pnPrincipal);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pnPrincipal);
    busca->addWidget(cbCampo);
    busca->addWidget(edBusca, 1);
    busca->addWidget(btPesquisar);
    grdOrcamentos = novaGrade(pnPrincipal, "grdOrcamentos");
    qrOrcamentos = new ResultModel(grdOrcamentos);
    grdOrcamentos->setModel(qrOrcamentos);
    v->addWidget(grdOrcamentos, 2);
    grdItens = novaGrade(pnPrincipal, "grdItens");
    qrItens = new ResultModel(grdItens);
    grdItens->setModel(qrItens);
    v->addWidget(grdItens, 1);
    btSair = novoBotao("btSair", QStringLiteral("F12(SAIR)"));
    btSelecionar = novoBotao("btSelecionar", acao);
    conecta(btPesquisar, this, &TfrmConsultaorcamento::btPesquisarClick);
    conecta(btSelecionar, this, &TfrmConsultaorcamento::btSelecionarClick);
    conecta(btSair, this, &TfrmConsultaorcamento::btSairClick);
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to one no longer in use.
    connect(grdOrcamentos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([this] { mostraItens(); }); });
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_F2) {
            guarded([this] { btSelecionarClick(); });
            return true;
        }
        if (ev->key() == Qt::Key_F12) {
            btSairClick();
            return true;
        }
        return false;
    };
    resize(820, 560);

    FiltroBuscaOrcamento f;
    f.id_empresa = RecProj().iEmp;
    f.situacao = situacao;
    f.tipo_finalizacao = tipo_finalizacao;
    // Marks the search made on opening; the field and text of the filter stay at their defaults
    // here, as the user has typed nothing yet.
    f.inicial = true;
    lista(f);
}

// Resets only the search inputs. The list isn't queried again, so the grid keeps the result of the
// last search.
void TfrmConsultaorcamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edBusca->clear();
    cbCampo->setCurrentIndex(0);
    edBusca->setFocus();
}

void TfrmConsultaorcamento::lista(const FiltroBuscaOrcamento &f)
{
    qrOrcamentos->setResult(BuscaOrcamentos(conexao(), f));
    mostraColunas(grdOrcamentos, qrOrcamentos,
                  {QStringLiteral("id_orcamento"), QStringLiteral("data"), QStringLiteral("valor_total"),
                   QStringLiteral("cli_003"), QStringLiteral("data_validade")},
                  {QStringLiteral("Orçamento"), QStringLiteral("Data"), QStringLiteral("Total:R$"),
                   QStringLiteral("Cliente"), QStringLiteral("Validade")});
    if (qrOrcamentos->rowCount() > 0)
        grdOrcamentos->setCurrentIndex(qrOrcamentos->index(0, 0));
    // Needed for an empty list, where no row becomes current and the items of the former quote
    // must be cleared. With rows, the selection signal may already have loaded the same items.
    mostraItens();
}

// Gives -1 only when the list is empty. With rows but no valid current index it falls back to 0,
// so with three quotes and none current, F2 takes the first.
int TfrmConsultaorcamento::linhaAtual() const
{
    if (qrOrcamentos->rowCount() == 0)
        return -1;
    const QModelIndex i = grdOrcamentos->currentIndex();
    return i.isValid() && i.row() < qrOrcamentos->rowCount() ? i.row() : 0;
}

void TfrmConsultaorcamento::mostraItens()
{
    const int l = linhaAtual();
    if (l < 0) {
        // An empty result clears the lower grid, so no items remain from a quote that is no longer
        // listed.
        qrItens->setResult(Result());
        return;
    }
    qrItens->setResult(ItensBuscaOrcamento(conexao(), qrOrcamentos->field(l, QStringLiteral("id_orcamento")).asInt(),
                                           RecProj().iEmp));
    mostraColunas(grdItens, qrItens,
                  {QStringLiteral("id_material"), QStringLiteral("mat_003"), QStringLiteral("quantidade"),
                   QStringLiteral("valor_unitario"), QStringLiteral("valor_total")},
                  {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Qtde"),
                   QStringLiteral("Valor unitário"), QStringLiteral("Valor total")});
}

void TfrmConsultaorcamento::btPesquisarClick()
{
    FiltroBuscaOrcamento f;
    f.id_empresa = RecProj().iEmp;
    f.situacao = situacao;
    f.tipo_finalizacao = tipo_finalizacao;
    f.campo = CampoBuscaOrcamento(qBound(0, cbCampo->currentIndex(), 2));
    f.texto = edBusca->text();
    lista(f);
}

void TfrmConsultaorcamento::btSelecionarClick()
{
    const int l = linhaAtual();
    if (l < 0) {
        dialogs().message({QStringLiteral("Não existe orçamento para ser alterado"), QStringLiteral("Alerta"),
                           MsgIcon::Question},
                          this);
        edBusca->setFocus();
        return;
    }
    // An empty text means the quote may be picked. Otherwise the text is shown and the dialog
    // stays open for another choice; the decision rests on the status, the quote's validity date
    // and today's date.
    const QString recusa = RecusaEscolhaOrcamento(
        situacao, qrOrcamentos->field(l, QStringLiteral("data_validade")).asDate(), agora().date());
    if (!recusa.isEmpty()) {
        informacao(recusa);
        return;
    }
    // Set before accept, so the id and Tag are in place by the time the dialog closes.
    id_orcamentoretorno = qrOrcamentos->field(l, QStringLiteral("id_orcamento")).asInt();
    Tag = 1;
    accept();
}

void TfrmConsultaorcamento::btSairClick()
{
    Tag = 0;
    reject();
}

} // namespace counter
