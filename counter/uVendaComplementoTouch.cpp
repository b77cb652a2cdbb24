/*
 * Lets the user pick the optionals of one product on a touch grid and keeps the picks in a sorted
 * list with a total. The first show loads the product's optionals into m_todos; filtraTipo copies
 * one kind into m_filtrados and draws it as panels, and a touch moves m_atual, the index
 * btAdicionarClick adds from. Adding and removing change cdsOpcionaisSelecionados, then
 * mostraSelecionados sorts it and rebuilds the table. The load reads iProduto, so it must be set
 * before the dialog is shown. The dialog works on a copy, so the caller's own list is untouched
 * until it takes the result.
 */
#include "counter/uVendaComplementoTouch.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/TecladoTouch.h"
#include "core/uPadrao.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace counter {

using namespace core;

// The order here is the order of the buttons and of btTipos, so "Geral" comes last although its
// kind is 0. The static local is built once and outlives the buttons, so the returned reference
// stays valid.
const QVector<QPair<QString, int>> &tiposOpcional()
{
    static const QVector<QPair<QString, int>> t{{QStringLiteral("Massas"), 1},      {QStringLiteral("Recheios"), 2},
                                                {QStringLiteral("Comple-mentos"), 3}, {QStringLiteral("Molhos"), 4},
                                                {QStringLiteral("Coberturas"), 5},  {QStringLiteral("Geral"), 0}};
    return t;
}

// The buttons belong to pai and are returned in the order of tiposOpcional(), so a caller can show
// or hide them later.
QVector<QPushButton *> criaBotoesTipo(QWidget *pai, QBoxLayout *onde, bool visiveis, const std::function<void(int)> &filtra)
{
    auto *linha = new QHBoxLayout;
    QVector<QPushButton *> out;
    for (const auto &t : tiposOpcional()) {
        auto *b = new QPushButton(t.first, pai);
        // Without auto-default, Enter in a dialog does not press a kind button; without focus, a
        // touch leaves the keyboard focus where it was.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setVisible(visiveis);
        const int tipo = t.second;
        // filtra and tipo are captured by value because the click comes long after this function
        // and its arguments are gone.
        QObject::connect(b, &QPushButton::clicked, pai, [filtra, tipo] { filtra(tipo); });
        linha->addWidget(b);
        out << b;
    }
    onde->addLayout(linha);
    return out;
}

// Builds the screen and shows the optionals received, but does not query the product's: iProduto
// is still 0 at this point.
TfrmVendaComplementoTouch::TfrmVendaComplementoTouch(QWidget *owner, const QVector<OpcionalSelecionado> &selecionados)
    : QDialog(owner), cdsOpcionaisSelecionados(selecionados)
{
    setWindowTitle(QStringLiteral("Opcionais"));
    auto *raiz = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    // Created hidden: carrega shows them once it has read the setting for working by kind.
    btTipos = criaBotoesTipo(this, esquerda, false, [this](int tipo) { filtraTipo(tipo); });
    lbOpcional = new QLabel(this);
    lbOpcional->setObjectName(QStringLiteral("lbOpcional"));
    esquerda->addWidget(lbOpcional);
    grdOpcionais = new GradePaineis(this, 5, 4, 20);
    esquerda->addWidget(grdOpcionais, 1);
    auto *paginas = new QHBoxLayout;
    btAnterior = new QPushButton(QStringLiteral("<<"), this);
    btProximo = new QPushButton(QStringLiteral(">>"), this);
    for (QPushButton *b : {btAnterior, btProximo}) {
        b->setAutoDefault(false);
        paginas->addWidget(b);
    }
    esquerda->addLayout(paginas);
    btAdicionar = new QPushButton(QStringLiteral("Adicionar Complemento"), this);
    btAdicionar->setAutoDefault(false);
    esquerda->addWidget(btAdicionar);
    raiz->addLayout(esquerda, 2);

    auto *direita = new QVBoxLayout;
    grdSelecionados = new QTableWidget(0, 3, this);
    grdSelecionados->setHorizontalHeaderLabels({QStringLiteral("Opcional"), QStringLiteral("Valor"), QString()});
    grdSelecionados->verticalHeader()->hide();
    grdSelecionados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSelecionados->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    direita->addWidget(grdSelecionados, 1);
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    direita->addWidget(lbTotal);
    const BotoesConfirmacao botoes = botoesConfirmacaoTouch(this, &Tag);
    btCancelar = botoes.cancelar;
    btConfirmar = botoes.confirmar;
    direita->addLayout(botoes.layout);
    raiz->addLayout(direita, 1);

    connect(btAnterior, &QPushButton::clicked, grdOpcionais, &GradePaineis::paginaAnterior);
    connect(btProximo, &QPushButton::clicked, grdOpcionais, &GradePaineis::proximaPagina);
    // A panel reports the id of its optional, so the handler looks for that id in m_filtrados to
    // find the index. The touch only marks the optional as current; the add button puts it in the
    // list.
    connect(grdOpcionais, &GradePaineis::tocado, this, [this](int id) {
        for (int i = 0; i < m_filtrados.size(); ++i)
            if (m_filtrados[i].id_opcional == id) {
                m_atual = i;
                lbOpcional->setText(m_filtrados[i].descricao);
            }
    });
    conecta(btAdicionar, this, &TfrmVendaComplementoTouch::btAdicionarClick);
    connect(btConfirmar, &QPushButton::clicked, this, [this] {
        Tag = 1;
        accept();
    });
    resize(900, 560);
    mostraSelecionados();
}

// Summed from the list on each call, so there is no stored total to keep in step with it.
Currency TfrmVendaComplementoTouch::total_opcionais() const
{
    Currency t;
    for (const auto &o : cdsOpcionaisSelecionados)
        t += o.valor;
    return t;
}

// m_carregado makes the load happen once: hiding and showing the dialog again, or changing
// iProduto after the first show, does not query again. It is set before the load, so a load that
// fails is not repeated on the next show.
void TfrmVendaComplementoTouch::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    if (!m_carregado) {
        m_carregado = true;
        guarded([this] { carrega(); });
    }
}

void TfrmVendaComplementoTouch::carrega()
{
    m_todos.clear();
    // An optional without a kind is read as kind 0 and so appears under "Geral". The order of the
    // query is also the order of the panels.
    const Result r = conexao().exec(
        QStringLiteral("select o.id_opcional, o.descricao, o.valor, coalesce(o.tipo, 0) as tipo "
                       "from materiais_opcional mo "
                       "join opcional o on o.id_opcional = mo.id_opcional and o.id_empresa = mo.id_empresa "
                       "where mo.id_material = :produto and mo.id_empresa = :emp and o.id_situacao = 4 "
                       "order by o.descricao, o.id_opcional"),
        Params{{QStringLiteral("produto"), iProduto}, {QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i)
        m_todos << OpcionalSelecionado{r.field(i, QStringLiteral("id_opcional")).asInt(),
                                       r.field(i, QStringLiteral("descricao")).asString(),
                                       r.field(i, QStringLiteral("valor")).asCurrency(),
                                       r.field(i, QStringLiteral("tipo")).asInt()};
    const bool porTipo = settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.ler();
    for (QPushButton *b : btTipos)
        b->setVisible(porTipo);
    // By kind, the dialog opens on kind 1, the first button; otherwise the buttons stay hidden and
    // -1 shows the whole list.
    filtraTipo(porTipo ? 1 : -1);
}

// Works on what is already in memory, so changing the kind runs no query. The selected list is not
// affected by the filter.
void TfrmVendaComplementoTouch::filtraTipo(int tipo)
{
    m_filtrados.clear();
    for (const auto &o : m_todos)
        if (tipo < 0 || o.tipo == tipo)
            m_filtrados << o;
    QVector<GradePaineis::Painel> paineis;
    for (const auto &o : m_filtrados)
        paineis << GradePaineis::Painel{o.id_opcional, o.descricao + QStringLiteral("\n") + o.valor.toBr(2, false), {}};
    grdOpcionais->setPaineis(paineis);
    // The old index belonged to the previous filter, so it is reset to the first optional, which
    // can then be added without touching a panel. With nothing of that kind it becomes -1 and the
    // label is cleared.
    m_atual = m_filtrados.isEmpty() ? -1 : 0;
    lbOpcional->setText(m_atual < 0 ? QString() : m_filtrados[0].descricao);
}

void TfrmVendaComplementoTouch::btAdicionarClick()
{
    // Covers an empty filter, where m_atual is -1.
    if (m_atual < 0 || m_atual >= m_filtrados.size())
        return;
    const OpcionalSelecionado o = m_filtrados[m_atual];
    // An optional enters the list once: a second add of the same id gives the message and leaves
    // the list and total unchanged.
    for (const auto &s : cdsOpcionaisSelecionados)
        if (s.id_opcional == o.id_opcional) {
            informacao(QStringLiteral("Opcional já adicionado!"));
            return;
        }
    cdsOpcionaisSelecionados << o;
    mostraSelecionados();
}

// linha is a position in the sorted list, which is the same as the table row after
// mostraSelecionados.
void TfrmVendaComplementoTouch::removeSelecionado(int linha)
{
    if (linha < 0 || linha >= cdsOpcionaisSelecionados.size())
        return;
    cdsOpcionaisSelecionados.removeAt(linha);
    mostraSelecionados();
}

// Must run after each change to the list, since the row buttons hold positions that a removal or a
// sort shifts.
void TfrmVendaComplementoTouch::mostraSelecionados()
{
    // Sorts the list itself and not just the view, so row i of the table is element i of the list.
    // Kind 0 sorts first here, unlike its button, which is last.
    std::stable_sort(cdsOpcionaisSelecionados.begin(), cdsOpcionaisSelecionados.end(),
                     [](const OpcionalSelecionado &a, const OpcionalSelecionado &b) {
                         return a.tipo != b.tipo ? a.tipo < b.tipo : a.descricao < b.descricao;
                     });
    grdSelecionados->setRowCount(int(cdsOpcionaisSelecionados.size()));
    for (int i = 0; i < cdsOpcionaisSelecionados.size(); ++i) {
        const auto &o = cdsOpcionaisSelecionados[i];
        grdSelecionados->setItem(i, 0, new QTableWidgetItem(o.descricao));
        grdSelecionados->setItem(i, 1, new QTableWidgetItem(o.valor.toBr(2, false)));
        // Each button captures its row number; removing row 1 of three moves row 2 to 1, and the
        // rebuild gives it a button with the new number.
        botaoNaLinha(grdSelecionados, i, 2, QStringLiteral("X"), [this, i] { removeSelecionado(i); });
    }
    lbTotal->setText(QStringLiteral("Total: ") + total_opcionais().toBr(2, false));
}

} // namespace counter
