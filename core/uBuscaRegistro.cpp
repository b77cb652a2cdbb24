/*
 * Looks up one record: it runs the caller's query into a grid, narrows it by a typed text in a
 * chosen column and hands back one field of the chosen row. The SQL is kept in pieces in m_linhas;
 * a search rewrites the condition and the order, and abre() joins and runs them with the values in
 * m_params. Typing, the button, the keys and the partial-search box all lead to pesquisa().
 * Confirming fills valor_retorno and sets Tag, which the caller reads after the dialog closes, as
 * BuscaCep and BuscaCidade do.
 */
#include "core/uBuscaRegistro.h"

#include "core/AppContext.h"
#include "core/BuscaSql.h"
#include "core/uFuncoesConfig.h"
#include "core/uPadrao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace core {

// The query must stop before its where clause, and filtro_where comes without the word "where".
// campos_visiveis_grid and indice_campo_retorno are columns of the query counted from 0, while
// indice_padrao_filtro is a position within campos_visiveis_grid: in BuscaCep, filter 1 means
// column 2 but return field 1 means column 1. The first query already runs here, before the caller
// can fill edBusca or set semAcento.
TfrmBuscaRegistro::TfrmBuscaRegistro(QWidget *owner, const QString &sql_consulta,
                                     const QVector<int> &campos_visiveis_grid, const QStringList &descricao_campos,
                                     int indice_padrao_filtro, int indice_campo_retorno, const QString &filtro_where,
                                     int largura_janela, int altura_janela, bool modo_touch, const QString &order_by,
                                     bool busca_ao_digitar)
    : QDialog(owner), m_filtro(filtro_where), m_orderBy(order_by), m_visiveis(campos_visiveis_grid),
      m_descricoes(descricao_campos), m_retorno(indice_campo_retorno), m_teclas(new TeclasFormulario(this)),
      m_buscaAoDigitar(busca_ao_digitar)
{
    setWindowTitle(QStringLiteral("Busca"));
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QGridLayout;
    auto *lbTermo = new QLabel(QStringLiteral("Termo de busca:(F2)"), this);
    auto *lbBuscando = new QLabel(QStringLiteral("Buscando por:"), this);
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    cbCampoFiltro = new QComboBox(this);
    cbCampoFiltro->setObjectName(QStringLiteral("cbCampoFiltro"));
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    // Buttons in a QDialog are auto default, so an Enter that FormKeyDown lets through could press
    // one of them; this call and the similar ones below turn that off.
    btPesquisar->setAutoDefault(false);
    ckTermoParcialBusca = new QCheckBox(QStringLiteral("Busca por termo parcial"), this);
    ckTermoParcialBusca->setObjectName(QStringLiteral("ckTermoParcialBusca"));
    topo->addWidget(lbTermo, 0, 0);
    topo->addWidget(lbBuscando, 0, 1);
    topo->addWidget(edBusca, 1, 0);
    topo->addWidget(cbCampoFiltro, 1, 1);
    topo->addWidget(btPesquisar, 1, 2);
    topo->addWidget(ckTermoParcialBusca, 2, 0);
    topo->setColumnStretch(0, 1);
    raiz->addLayout(topo);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->verticalHeader()->hide();
    qrBusca = new ResultModel(this);
    cxGrid1->setModel(qrBusca);
    raiz->addWidget(cxGrid1, 1);

    grTecladoTouch = new QGroupBox(this);
    grTecladoTouch->setObjectName(QStringLiteral("grTecladoTouch"));
    criaTeclado();
    raiz->addWidget(grTecladoTouch);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btCancela = new QPushButton(QStringLiteral("Cancelar"), this);
    btConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btCancela->setAutoDefault(false);
    btConfirma->setAutoDefault(false);
    botoes->addWidget(btCancela);
    botoes->addWidget(btConfirma);
    raiz->addLayout(botoes);

    conecta(btPesquisar, this, &TfrmBuscaRegistro::btPesquisarClick);
    conecta(btConfirma, this, &TfrmBuscaRegistro::btConfirmaClick);
    conecta(btCancela, this, &TfrmBuscaRegistro::btCancelaClick);
    connect(cxGrid1, &QTableView::doubleClicked, this, [this] {
        if (btConfirma->isEnabled())
            btConfirma->click();
    });
    m_teclas->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };

    // Entry 1 opens a where even without a filter, so entry 2 can hold a condition that begins
    // with "and". A filter containing "or" must bring its own parentheses, because the appended
    // "and" binds tighter. m_linhaBusca and m_linhaOrdem are the positions 2 and 3 of this list,
    // so an entry inserted before them must move both.
    m_linhas << sql_consulta
             << (m_filtro.trimmed().isEmpty() ? QStringLiteral("where true") : QStringLiteral("where ") + m_filtro)
             << QString()
             << (m_orderBy.isEmpty() ? QStringLiteral("order by 1") : QStringLiteral("order by ") + m_orderBy)
             << QStringLiteral(" limit 1000 ");
    // Searching as typed, the first opening reads only the columns.
    if (m_buscaAoDigitar)
        m_linhas[m_linhaBusca] = QStringLiteral(" and false ");
    abre();
    // The combo box is filled and preset before its signal is connected, so choosing the starting
    // column runs no search.
    cbCampoFiltro->addItems(m_descricoes);
    cbCampoFiltro->setCurrentIndex(indice_padrao_filtro);
    if (m_buscaAoDigitar) {
        connect(edBusca, &QLineEdit::textChanged, this, [this] { guarded([this] { buscaDigitada(); }); });
        connect(cbCampoFiltro, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { buscaDigitada(); }); });
    }
    resize(660, 400);
    // A width counts above 660 but a height above 280: a height of 300 makes the window lower than
    // the default 400, and 0 keeps the default.
    if (largura_janela > 660)
        resize(largura_janela, height());
    if (altura_janela > 280)
        resize(width(), altura_janela);
    grTecladoTouch->setVisible(modo_touch);
    if (modo_touch) {
        // The empty panel at the left centres the keyboard: a window 800 wide and a keyboard of
        // 500 give (800 - 500 - 14) / 2 = 143. A keyboard wider than the window gives a negative
        // width, raised to 0 below.
        const int esquerda = int(std::lround((width() - kbTeclado->sizeHint().width() - 14) / 2.0));
        pnAjusteEsquerdo->setFixedWidth(qMax(0, esquerda));
    }
    // Restored before toggled is connected, so the stored choice does not start a search by
    // itself.
    ckTermoParcialBusca->setChecked(lerConfigTerminal(QStringLiteral("PRE_CKTERMOPARCIALBUSCA"), false));
    connect(ckTermoParcialBusca, &QCheckBox::toggled, this, [this] {
        guarded([this] {
            if (m_buscaAoDigitar)
                buscaDigitada();
            else if (!edBusca->text().isEmpty())
                pesquisa();
        });
    });
}

// The keys write through edBusca itself, so touch typing raises textChanged just as the real
// keyboard does. They refuse the focus, which leaves the edit's cursor in place between taps.
void TfrmBuscaRegistro::criaTeclado()
{
    auto *l = new QHBoxLayout(grTecladoTouch);
    pnAjusteEsquerdo = new QWidget(grTecladoTouch);
    pnAjusteEsquerdo->setObjectName(QStringLiteral("pnAjusteEsquerdo"));
    l->addWidget(pnAjusteEsquerdo);
    kbTeclado = new QWidget(grTecladoTouch);
    kbTeclado->setObjectName(QStringLiteral("kbTeclado"));
    auto *g = new QGridLayout(kbTeclado);
    g->setSpacing(2);
    const QStringList linhas{QStringLiteral("1234567890"), QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKLÇ"),
                             QStringLiteral("ZXCVBNM ")};
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas[r].size(); ++c) {
            const QChar ch = linhas[r][c];
            auto *b = new QPushButton(ch == QLatin1Char(' ') ? QStringLiteral("Espaço") : QString(ch), kbTeclado);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, ch] { edBusca->insert(QString(ch)); });
            g->addWidget(b, r, c);
        }
    auto *apaga = new QPushButton(QStringLiteral("←"), kbTeclado);
    apaga->setFocusPolicy(Qt::NoFocus);
    connect(apaga, &QPushButton::clicked, this, [this] { edBusca->backspace(); });
    // The last row has eight keys, in columns 0 to 7, so column 9 is free and lies under the last
    // key of the rows above.
    g->addWidget(apaga, 3, 9);
    l->addWidget(kbTeclado);
    l->addStretch(1);
}

// Runs the query as m_linhas stands and refreshes what depends on the result: grid, Confirma
// button, hidden columns, captions and selected row. m_params must already fit the condition in
// m_linhas, so change both before calling.
void TfrmBuscaRegistro::abre()
{
    const Result r = conexao().exec(m_linhas.join(QLatin1Char('\n')), m_params);
    qrBusca->setResult(r);
    btConfirma->setEnabled(r.rowCount() > 0);
    for (int c = 0; c < r.columnCount(); ++c)
        cxGrid1->setColumnHidden(c, !m_visiveis.contains(c));
    // Captions are paired with the visible columns by position; lists of different lengths set
    // none, since the pairs would be wrong.
    const bool comLegendas = m_descricoes.size() == m_visiveis.size();
    for (int i = 0; i < m_visiveis.size(); ++i) {
        if (comLegendas)
            qrBusca->setCaption(r.columnName(m_visiveis[i]), m_descricoes[i]);
        if (cxGrid1->columnWidth(m_visiveis[i]) < 65)
            cxGrid1->setColumnWidth(m_visiveis[i], 65);
    }
    ajustaColunasGrid(cxGrid1);
    if (r.rowCount() > 0)
        cxGrid1->selectRow(0);
}

// The column's name and type come from the result on screen, so even an empty list must come from
// a query that returned its columns. Nothing is changed until a condition exists: on false the
// SQL, the parameters and the list stay as they were.
bool TfrmBuscaRegistro::pesquisa()
{
    const int pos = cbCampoFiltro->currentIndex();
    if (pos < 0 || pos >= m_visiveis.size())
        return false;
    const Result &r = qrBusca->result();
    const int idx = m_visiveis[pos];
    const QString nome = r.columnName(idx);
    Params params;
    const QString prefixo = ckTermoParcialBusca->isChecked() ? QStringLiteral("%") : QString();
    const auto condicao = CondicaoBusca(nome, r.columnType(idx), edBusca->text(), prefixo, params, semAcento);
    if (!condicao)
        return false;
    m_linhas[m_linhaBusca] = *condicao;
    // Replaces the caller's order_by for good: that order holds until the first search, and later
    // lists follow the column last searched.
    m_linhas[m_linhaOrdem] = QStringLiteral("order by ") + nome;
    m_params = params;
    abre();
    // Recorded after abre(), so a query that throws does not mark the old list as belonging to the
    // new text.
    m_buscado = chaveBusca();
    return true;
}

// Column 1 with the partial choice and the text SILVA gives "1%SILVA", without it "1 SILVA". The
// key is never empty, so an emptied m_buscado matches no search.
QString TfrmBuscaRegistro::chaveBusca() const
{
    return QString::number(cbCampoFiltro->currentIndex()) + (ckTermoParcialBusca->isChecked() ? u'%' : u' ') + edBusca->text();
}

void TfrmBuscaRegistro::btPesquisarClick()
{
    if (cbCampoFiltro->currentIndex() < 0 || cbCampoFiltro->currentIndex() >= m_visiveis.size())
        return;
    if (!pesquisa()) {
        edBusca->setFocus();
        edBusca->selectAll();
        return;
    }
    // With rows found, the grid takes the focus and the next Enter confirms there; with none, the
    // edit waits for another text.
    if (qrBusca->rowCount() > 0)
        cxGrid1->setFocus();
    else
        edBusca->setFocus();
}

void TfrmBuscaRegistro::buscaDigitada()
{
    // An emptied text lists nothing again; a text the column does not read keeps the last list.
    if (edBusca->text().trimmed().isEmpty()) {
        // The query still runs, because pesquisa() needs the columns of its result. This condition
        // has no placeholders, so the parameters of the last search are dropped with it.
        m_linhas[m_linhaBusca] = QStringLiteral(" and false ");
        m_params.clear();
        abre();
        m_buscado.clear();
        return;
    }
    pesquisa();
}

void TfrmBuscaRegistro::btConfirmaClick()
{
    if (qrBusca->rowCount() == 0)
        return;
    const QString arquivo = arquivoConfigTerminal();
    // The partial choice is saved on confirming, not on ticking, and only when the terminal's file
    // already exists.
    if (QFileInfo::exists(arquivo))
        GravaBooelanConfig(QStringLiteral("PRE_CKTERMOPARCIALBUSCA"), ckTermoParcialBusca->isChecked(), arquivo);
    const QModelIndex atual = cxGrid1->currentIndex();
    // Without a current cell the first row counts. m_retorno may be a column the grid hides, such
    // as the city code in BuscaCidade.
    const int linha = atual.isValid() ? atual.row() : 0;
    valor_retorno = qrBusca->result().field(linha, m_retorno).value();
    Tag = 1;
    accept();
}

void TfrmBuscaRegistro::btCancelaClick()
{
    Tag = 0;
    reject();
}

bool TfrmBuscaRegistro::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    // A key may arrive for the table or for its viewport, so both count as the grid.
    const bool naGrade = alvo == cxGrid1 || alvo == cxGrid1->viewport();
    switch (ev->key()) {
    case Qt::Key_F2:
        edBusca->clear();
        edBusca->setFocus();
        return true;
    case Qt::Key_Backspace:
        if (alvo == edBusca)
            return false;
        // Backspace pressed outside the edit erases nothing: it only brings the cursor to the end
        // of the text, ready for the next one.
        edBusca->setFocus();
        edBusca->end(false);
        return true;
    case Qt::Key_Escape:
        btCancelaClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (naGrade && qrBusca->rowCount() > 0) {
            btConfirmaClick();
            return true;
        }
        if (alvo == edBusca) {
            // The list of the text shown: its selected row.
            if (qrBusca->rowCount() > 0 && m_buscado == chaveBusca())
                btConfirmaClick();
            else
                btPesquisarClick();
            return true;
        }
        return false;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // From the search edit, the arrows move the selected row.
        if (alvo == edBusca && qrBusca->rowCount() > 0) {
            const int atual = cxGrid1->currentIndex().isValid() ? cxGrid1->currentIndex().row() : 0;
            // The row is held inside the list: Up on row 0 stays at 0, and Down on the last of 5
            // rows stays at 4. The focus remains in the edit, so typing can go on.
            cxGrid1->selectRow(qBound(0, atual + (ev->key() == Qt::Key_Down ? 1 : -1), qrBusca->rowCount() - 1));
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TfrmBuscaRegistro::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // The steps below belong to the first showing; a later one must not hook the upper-case typing
    // again or repeat the search.
    if (m_mostrado)
        return;
    m_mostrado = true;
    if (lerConfigTerminal(QStringLiteral("ckTextoMaiusculas"), false))
        maiusculasAoDigitar(edBusca);
    // Searching as typed, a pre-filled text was searched when it was put there.
    if (!m_buscaAoDigitar && !edBusca->text().isEmpty())
        guarded([this] { btPesquisarClick(); });
    // btPesquisarClick() may have given the focus to the grid. The edit takes it back, and as the
    // list is now that of its text, Enter confirms the selected row.
    edBusca->setFocus();
    edBusca->end(false);
}

void TfrmBuscaRegistro::setVisible(bool visible)
{
    // The base call goes first, since the showing and the focus that selects the text happen
    // inside it.
    QDialog::setVisible(visible);
    // Showing gives the edit the focus as a Tab would, selecting its text: a key typed next would replace what
    // was typed before the lookup opened. The cursor stays at the end instead.
    if (visible && edBusca->hasSelectedText()) {
        edBusca->deselect();
        edBusca->end(false);
    }
}

std::optional<QString> BuscaCep(QWidget *owner)
{
    TfrmBuscaRegistro busca(
        owner,
        QStringLiteral(" SELECT CEP.CEP_001, CEP.CEP_002, CEP.CEP_004, CEP.CEP_003,   CID.CID_002, EST.EST_003, PAI.PAI_002  "
                       "FROM CEPS CEP  LEFT OUTER JOIN CIDADES CID ON (CID.CID_001 = CEP.CID_001)  LEFT OUTER JOIN ESTADOS "
                       "EST ON (EST.EST_001 = CID.EST_001)  LEFT OUTER JOIN PAISES PAI ON (PAI.PAI_001 = EST.PAI_001)"),
        {1, 2, 3, 4, 5, 6},
        {QStringLiteral("CEP"), QStringLiteral("Endereço"), QStringLiteral("Bairro"), QStringLiteral("Cidade"),
         QStringLiteral("Estado"), QStringLiteral("País")},
        1, 1);
    dialogs().exec(&busca);
    // Tag stays 0 unless a row was confirmed, so a cancelled lookup differs from a chosen record
    // whose value is empty.
    if (busca.Tag != 1)
        return std::nullopt;
    return busca.valor_retorno.toString();
}

std::optional<QString> BuscaCidade(QWidget *owner)
{
    TfrmBuscaRegistro busca(owner,
                            QStringLiteral(" SELECT CID.CID_001, CID.CID_002, EST.EST_003, PAI.PAI_002  FROM CIDADES CID  "
                                           "LEFT OUTER JOIN ESTADOS EST ON (EST.EST_001 = CID.EST_001)  LEFT OUTER JOIN "
                                           "PAISES PAI ON (PAI.PAI_001 = EST.PAI_001)"),
                            {1, 2, 3}, {QStringLiteral("Cidade"), QStringLiteral("Estado"), QStringLiteral("País")}, 0, 0);
    busca.semAcento = true; // on the city's name, "SAO PAULO" finds "SÃO PAULO"
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return std::nullopt;
    return busca.valor_retorno.toString();
}

} // namespace core
