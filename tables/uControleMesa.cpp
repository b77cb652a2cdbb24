/*
 * Shows the open tables or comandas as a grid of clickable cells and runs the actions on the
 * selected one. Each refresh goes through atualiza, which rereads the open sales, keeps the rows
 * of the kind shown, rebuilds the cells, restores the selection and enables the actions that the
 * row's status permits. The selection is remembered by number and kind, because row indexes change
 * between refreshes. Action handlers work on a copy of the selected row, pass it to functions
 * shared through other headers and then refresh. One timer repeats the refresh and another counts
 * the minutes without consumption used by the cell tooltip.
 */
#include "tables/uControleMesa.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/uMenu.h"
#include "core/uFuncoesVenda.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/AcoesMapa.h"
#include "tables/FechamentoVenda.h"
#include "tables/VendaMesa.h"
#include "tables/uControleMesaJuntar.h"
#include "tables/uControleMesaJuntarTransferir.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaPessoas.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uControleMesaRenomear.h"
#include "tables/uControleMesaReservar.h"
#include "tables/uControleMesaUtilitarios.h"
#include "tables/uFechamentoMesaComanda.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// Not an owning pointer: the constructor sets it as nearly its last step and the destructor clears
// it.
TfrmControleMesa *g_mapa = nullptr;

// The selected cell's colour (a pale green).
const QColor kCorSelecionada(0xB7, 0xF2, 0xBB);

// Tables and comandas share the same words, so only the state is named, not the kind. The switch
// has no default, which lets a compiler with enum warnings point out a state added without a name.
QString nomeFigura(FiguraCelula f)
{
    switch (f) {
    case FiguraCelula::Nenhuma: return {};
    case FiguraCelula::MesaLivre: return QStringLiteral("Livre");
    case FiguraCelula::MesaReservada: return QStringLiteral("Reserva");
    case FiguraCelula::MesaOcupada:
    case FiguraCelula::ComandaOcupada: return QStringLiteral("Ocupada");
    case FiguraCelula::MesaFechada:
    case FiguraCelula::ComandaFechada: return QStringLiteral("Fechada");
    case FiguraCelula::MesaAguardandoLimpeza:
    case FiguraCelula::ComandaAguardandoLimpeza: return QStringLiteral("Ag. Limpeza");
    }
    return {};
}

// The cases are paired as in nomeFigura, so a new state has to be added to both functions and to
// figuraCelula.
QColor corFigura(FiguraCelula f)
{
    switch (f) {
    case FiguraCelula::MesaLivre: return QColor(QStringLiteral("#4CAF50"));
    case FiguraCelula::MesaReservada: return QColor(QStringLiteral("#1E88E5"));
    case FiguraCelula::MesaOcupada:
    case FiguraCelula::ComandaOcupada: return QColor(QStringLiteral("#E53935"));
    case FiguraCelula::MesaFechada:
    case FiguraCelula::ComandaFechada: return QColor(QStringLiteral("#FB8C00"));
    case FiguraCelula::MesaAguardandoLimpeza:
    case FiguraCelula::ComandaAguardandoLimpeza: return QColor(QStringLiteral("#8E24AA"));
    case FiguraCelula::Nenhuma: break;
    }
    return Qt::transparent;
}

} // namespace

// Returns nullptr until a map has been fully constructed and again after it is destroyed, so
// callers must test the result.
TfrmControleMesa *frmControleMesa()
{
    return g_mapa;
}

// The fallback differs by kind. For a comanda, a status other than Aberta or AguardandoLiberacao
// is drawn as closed; for a table, a status outside the four listed is drawn as awaiting cleaning.
FiguraCelula figuraCelula(int status, const QString &tipo)
{
    if (ehComanda(tipo)) {
        if (status == situacao::Aberta)
            return FiguraCelula::ComandaOcupada;
        if (status == situacao::AguardandoLiberacao)
            return FiguraCelula::ComandaAguardandoLimpeza;
        return FiguraCelula::ComandaFechada;
    }
    switch (status) {
    case situacao::Ativa: return FiguraCelula::MesaLivre;
    case situacao::Reservada: return FiguraCelula::MesaReservada;
    case situacao::Aberta: return FiguraCelula::MesaOcupada;
    case situacao::ContaImpressa: return FiguraCelula::MesaFechada;
    default: return FiguraCelula::MesaAguardandoLimpeza;
    }
}

// A cell slot is 128 by 112 pixels. A grid of 640 by 448 gives 5 columns and 4 rows: 20 records
// need (20 + 4) / 5 = 4 rows and no bar, while 21 need (21 + 4) / 5 = 5 rows and turn the bar on.
AjusteGrade ajustaGrade(int largura, int altura, int registros)
{
    AjusteGrade a;
    // The minimum of one column matters beyond looks: the column count is a divisor here and in
    // dispoeCelulas, so a grid narrower than one slot must not yield zero.
    a.colunas = qMax(1, largura / 128);
    a.linhas = qMax(1, altura / 112);
    const int necessarias = registros <= 0 ? 1 : (registros + a.colunas - 1) / a.colunas;
    a.barraVertical = necessarias > a.linhas;
    return a;
}

CelulaMesa::CelulaMesa(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    // Without the automatic fill, the Window colour that seleciona puts in the palette would not
    // be painted and the selected cell would look like the others.
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    lbNroNome = new QLabel(this);
    lbNroNome->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    lbDescricao = new QLabel(this);
    lbDescricao->setStyleSheet(QStringLiteral("color: green;"));
    lbImagem = new QLabel(this);
    lbImagem->setAlignment(Qt::AlignCenter);
    lbImagem->setMinimumHeight(40);
    lbValor = new QLabel(this);
    lbValor->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    for (QLabel *l : {lbNroNome, lbDescricao, lbImagem, lbValor}) {
        l->setToolTip(QStringLiteral("Lançamento (F2)"));
        v->addWidget(l);
    }
}

// The frame handles the press first, because the callback may rebuild the whole grid, this cell
// included. The callback is empty until desenha assigns it.
void CelulaMesa::mousePressEvent(QMouseEvent *ev)
{
    QFrame::mousePressEvent(ev);
    if (aoClicar)
        guarded(aoClicar);
}

// Qt delivers a normal press before the double click, so aoClicar has already run once by the time
// this handler is reached.
void CelulaMesa::mouseDoubleClickEvent(QMouseEvent *ev)
{
    QFrame::mouseDoubleClickEvent(ev);
    if (aoDuploClique)
        guarded(aoDuploClique);
}

TfrmControleMesa::TfrmControleMesa(QWidget *owner, const QString &tipo) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Controle de Mesas"));
    Connection &c = conexao();
    const int usuario = RecProj().iUsuario;
    // Both rights are kept as fields because filtraTipo tests them again at each change of kind.
    // One of the two is enough to open the map.
    acesso_mesa_usuario = TemPermissao(c, Permissao("b_acesso_venda_mesa"), usuario);
    acesso_comanda_usuario = TemPermissao(c, Permissao("b_acesso_venda_comanda"), usuario);
    VerificaPermissaoAcesso(acesso_mesa_usuario || acesso_comanda_usuario);
    VerificaCaixaAberto();
    // Read once here and reused by contexto for the life of the window.
    m_cfg = lerConfiguracaoMesa();
    // Closed sales whose authorised document never reached them get it now.
    recuperaDocumentosNaoGravados(c, sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp);

    auto *raiz = new QHBoxLayout(pnPrincipal);
    DBCtrlGrid1 = new QScrollArea(pnPrincipal);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setWidgetResizable(true);
    DBCtrlGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conteudo = new QWidget;
    // The layout has no cells yet. It must be a QGridLayout, since dispoeCelulas casts to that
    // type without checking.
    new QGridLayout(m_conteudo);
    DBCtrlGrid1->setWidget(m_conteudo);
    raiz->addWidget(DBCtrlGrid1, 1);

    auto *lado = new QVBoxLayout;
    auto *logo = new QLabel(pnPrincipal);
    logo->setObjectName(QStringLiteral("imgLogoCliente"));
    lado->addWidget(logo);
    rbMesa = new QRadioButton(QStringLiteral("Mesa (F3)"), pnPrincipal);
    rbMesa->setObjectName(QStringLiteral("rbMesa"));
    rbComanda = new QRadioButton(QStringLiteral("Comanda  (F3)"), pnPrincipal);
    rbComanda->setObjectName(QStringLiteral("rbComanda"));
    rbMesa->setEnabled(acesso_mesa_usuario);
    rbComanda->setEnabled(acesso_comanda_usuario);
    edMesa = new QLineEdit(pnPrincipal);
    edMesa->setObjectName(QStringLiteral("edMesa"));
    edMesa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edMesa));
    lado->addWidget(rbMesa);
    lado->addWidget(rbComanda);
    lado->addWidget(edMesa);
    // The clicked signal comes from the user only; setChecked does not emit it. That is why
    // filtraTipo can check a radio button itself without calling itself again.
    conecta(rbMesa, &QRadioButton::clicked, this, [this] { rbMesaClick(); });
    conecta(rbComanda, &QRadioButton::clicked, this, [this] { rbComandaClick(); });
    conecta(edMesa, &QLineEdit::returnPressed, this, [this] { edMesaReturn(); });

    // Creates the action, stores it in the member passed by reference and adds a text button for
    // it to the side panel. The buttons appear in the order of the calls below, and since each
    // button takes its caption from the action, a later setText on the action changes the button
    // too.
    auto acao = [&](QAction *&a, const char *nome, const QString &texto, const QKeySequence &tecla,
                    void (TfrmControleMesa::*handler)()) {
        a = novaAcao(this, nome, texto, tecla, handler);
        auto *b = new QToolButton(pnPrincipal);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        lado->addWidget(b);
    };
    acao(acAberturaDeMesa, "acAberturaDeMesa", QStringLiteral("Abertura [F1]"), Qt::Key_F1, &TfrmControleMesa::acAberturaDeMesaExecute);
    acao(acSelecMesaComanda, "acSelecMesaComanda", QStringLiteral("Selecionar Mesa/Comando"), Qt::Key_F2,
         &TfrmControleMesa::acSelecMesaComandaExecute);
    acao(acPrefechamento, "acPrefechamento", QStringLiteral("Pré Fechamento [F5]"), Qt::Key_F5, &TfrmControleMesa::acPrefechamentoExecute);
    acao(acFecharMesa, "acFecharMesa", QStringLiteral("Fechar Mesa [F6]"), Qt::Key_F6, &TfrmControleMesa::acFecharMesa1Execute);
    acao(acTranferenciaMesa, "acTranferenciaMesa", QStringLiteral("Transferir mesa [F8]"), Qt::Key_F8,
         &TfrmControleMesa::acTranferenciaMesaExecute);
    acao(acJuntarMesas, "acJuntarMesas", QStringLiteral("Juntar Mesas [F9]"), Qt::Key_F9, &TfrmControleMesa::acJuntarMesasExecute);
    acao(acPagamentoAntecipado, "acPagamentoAntecipado", QStringLiteral("&Pagamento parcial [F10]"), Qt::Key_F10,
         &TfrmControleMesa::acPagamentoAntecipadoExecute);
    acao(acReabrirMesa, "acReabrirMesa", QStringLiteral("Rea&brir mesa [Ctrl+A]"), QKeySequence(Qt::CTRL | Qt::Key_A),
         &TfrmControleMesa::acReabrirMesaExecute);
    acao(acCancelaMesa, "acCancelaMesa", QStringLiteral("Cancelar mesa [Ctrl+W]"), QKeySequence(Qt::CTRL | Qt::Key_W),
         &TfrmControleMesa::acCancelaMesaExecute);
    acao(acReservarMesa, "acReservarMesa", QStringLiteral("&Reservar mesa [Ctrl+F]"), QKeySequence(Qt::CTRL | Qt::Key_F),
         &TfrmControleMesa::acReservarMesaExecute);
    acao(acAlterarTituloMesa, "acAlterarTituloMesa", QStringLiteral("Alterar título da mesa"), {},
         &TfrmControleMesa::acAlterarTituloMesaExecute);
    acao(acAlteraPessoas, "acAlteraPessoas", QStringLiteral("Clientes"), {}, &TfrmControleMesa::acAlteraPessoasExecute);
    acao(acLimparMesa, "acLimparMesa", QStringLiteral("Liberar mesa"), {}, &TfrmControleMesa::acLimparMesaExecute);
    acao(acMenu, "acMenu", QStringLiteral("Utilitários (Ctrl+U)"), QKeySequence(Qt::CTRL | Qt::Key_U), &TfrmControleMesa::acMenuExecute);
    acao(acBalcao, "acBalcao", QStringLiteral("Balcão (Ctrl+B)"), QKeySequence(Qt::CTRL | Qt::Key_B), &TfrmControleMesa::acBalcaoExecute);
    acao(acPDV, "acPDV", QStringLiteral("PDV (Ctrl+V)"), QKeySequence(Qt::CTRL | Qt::Key_V), &TfrmControleMesa::acPDVExecute);
    acao(acDelivery, "acDelivery", QStringLiteral("Delivery (Ctrl+D)"), {}, &TfrmControleMesa::acDeliveryExecute);
    acAlteraPessoas->setToolTip(QStringLiteral("Adicionar Clientes ao Pedido"));
    auto *legenda = new QLabel(QStringLiteral("Ocupada  Fechada  Reserva  Ag. Limpeza"), pnPrincipal);
    legenda->setObjectName(QStringLiteral("lbLegenda"));
    lado->addWidget(legenda);
    auto *btSair = novoBotao("btSair", QStringLiteral("SAIR "));
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    lado->addStretch();
    raiz->addLayout(lado);

    // Returns true for the keys handled here and false for the rest. F3 goes to the number field
    // and belongs to no action, although the radio button captions mention it.
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_Left || ev->key() == Qt::Key_Right) {
            DBCtrlGrid1->setFocus();
            return true;
        }
        if (ev->key() == Qt::Key_F3) {
            edMesa->setFocus();
            return true;
        }
        return false;
    };

    m_relatorios = std::make_unique<TfrmControleMesaRelatorios>();
    Timer1 = new QTimer(this);
    Timer1->setInterval(15000);
    connect(Timer1, &QTimer::timeout, this, [this] { guardedFundo([this] { Timer1Timer(); }); });
    tmrConsumo = new QTimer(this);
    tmrConsumo->setInterval(60000);
    connect(tmrConsumo, &QTimer::timeout, this, [this] { guardedFundo([this] { tmrConsumoTimer(); }); });

    // Set before filtraTipo runs, because a refusal there checks the radio button of the kind held
    // in this field. A value other than the table kind becomes comanda.
    sTipoConsumo = tipo == tipo_venda::Mesa ? tipo_venda::Mesa : tipo_venda::Comanda;
    filtraTipo(sTipoConsumo);
    if (chaves::CKCONSUMOMESA.ler() || chaves::CKCONSUMOCOMANDA.ler()) {
        // Counts at once, since the timer would otherwise give its first result only after a
        // minute. It must follow filtraTipo because the query is limited to the kind shown.
        tmrConsumoTimer();
        tmrConsumo->start();
    }
    Timer1->start();
    // Published only after the steps that can refuse and throw. The destructor does not run for an
    // object whose constructor threw, so an earlier assignment would leave the pointer dangling.
    g_mapa = this;
    // The map takes the whole screen: its cells need the room ("Ocupada", not "Ocu…").
    setWindowState(Qt::WindowMaximized);
}

TfrmControleMesa::~TfrmControleMesa()
{
    silenciaControles(this);
    // The comparison keeps the destruction of one map from clearing the pointer to another that
    // was opened later.
    if (g_mapa == this)
        g_mapa = nullptr;
}

// Does what depends on the window being shown: the logo, the title taken from the parent's window
// and the first focus, which filtraTipo skips while the field is not visible.
void TfrmControleMesa::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    const QString logo = appDir() + QStringLiteral("/imagens/logoMesa.png");
    if (QFile::exists(logo)) {
        QPixmap p(logo);
        // A file that exists but cannot be decoded gives a null pixmap, and the label then stays
        // empty.
        if (auto *l = findChild<QLabel *>(QStringLiteral("imgLogoCliente")); l && !p.isNull())
            l->setPixmap(p.scaledToWidth(160));
    }
    if (QWidget *menu = window()->parentWidget())
        setWindowTitle(menu->window()->windowTitle());
    edMesa->setFocus();
}

// The first drawing happens in the constructor, before the window has its final size; this call
// refits the cells when it is maximized or resized.
void TfrmControleMesa::resizeEvent(QResizeEvent *ev)
{
    TfrmModelo::resizeEvent(ev);
    AjustaGrade();
}

// Built anew for each operation, so the comanda range is reread and the title is the current one,
// while m_cfg is still the copy read by the constructor.
ContextoMesa TfrmControleMesa::contexto()
{
    return ContextoMesa{conexao(), RecProj(), dialogs(), m_cfg, lerFaixaComanda(conexao(), RecProj().iEmp), windowTitle()};
}

// Tells whether the idle warning is switched on for a kind; each kind has its own setting.
bool TfrmControleMesa::idle(const QString &tipo) const
{
    return ehComanda(tipo) ? chaves::CKCONSUMOCOMANDA.ler() : chaves::CKCONSUMOMESA.ler();
}

void TfrmControleMesa::rbMesaClick()
{
    filtraTipo(tipo_venda::Mesa);
}

void TfrmControleMesa::rbComandaClick()
{
    filtraTipo(tipo_venda::Comanda);
}

// The one route for changing the kind shown. It checks the right, moves the radio button, rewrites
// the captions, forgets the selection and refreshes. It also clears the number field, so a caller
// that wants a number there has to set it afterwards.
void TfrmControleMesa::filtraTipo(const QString &tipo)
{
    const bool comanda = ehComanda(tipo);
    if (!(comanda ? acesso_comanda_usuario : acesso_mesa_usuario)) {
        // The kind shown stays checked.
        (ehComanda(sTipoConsumo) ? rbComanda : rbMesa)->setChecked(true);
        // Throws on refusal, so nothing below runs and the kind, captions and rows stay as they
        // were.
        VerificaPermissaoAcesso(false);
    }
    (comanda ? rbComanda : rbMesa)->setChecked(true);
    // Must be set before atualiza, which filters the rows by this field.
    sTipoConsumo = comanda ? tipo_venda::Comanda : tipo_venda::Mesa;
    edMesa->clear();
    legendasPorTipo(comanda, acFecharMesa, acReabrirMesa, acCancelaMesa, acLimparMesa, acAlterarTituloMesa, acJuntarMesas);
    const QString k = comanda ? QStringLiteral("comanda") : QStringLiteral("mesa");
    acReservarMesa->setText(QStringLiteral("&Reservar %1 [Ctrl+F]").arg(k));
    acTranferenciaMesa->setText(QStringLiteral("Transferir %1 [F8]").arg(k));
    if (auto *l = findChild<QLabel *>(QStringLiteral("lbLegenda")))
        l->setText(comanda ? QStringLiteral("Ocupada  Fechada  Ag. Limpeza") : QStringLiteral("Ocupada  Fechada  Reserva  Ag. Limpeza"));
    // Zero tells atualiza to look for no previous row, so a change of kind starts on the first
    // cell.
    nroMesaSelecionada = 0;
    tipoVendaSelecionada.clear();
    atualiza();
    if (edMesa->isVisible())
        edMesa->setFocus();
}

// Only the text changes; the key in brackets is part of the caption and the shortcut stays as it
// was created. For comandas the result is "&Fechar comanda [F6]", and joining takes the plural
// "&Juntar comandas [F9]".
void legendasPorTipo(bool comanda, QAction *fechar, QAction *reabrir, QAction *cancelar, QAction *liberar, QAction *titulo,
                     QAction *juntar)
{
    const QString k = comanda ? QStringLiteral("comanda") : QStringLiteral("mesa");
    fechar->setText(QStringLiteral("&Fechar %1 [F6]").arg(k));
    reabrir->setText(QStringLiteral("Rea&brir %1 [Ctrl+A]").arg(k));
    cancelar->setText(QStringLiteral("Cancelar %1 [Ctrl+W]").arg(k));
    liberar->setText(QStringLiteral("Liberar %1").arg(k));
    titulo->setText(QStringLiteral("Alterar nome da %1").arg(k));
    juntar->setText(QStringLiteral("&Juntar %1 [F9]").arg(comanda ? QStringLiteral("comandas") : QStringLiteral("mesas")));
}

// Rebuilds rows, cells and selection together, so an index into m_linhas and one into m_celulas
// refer to the same sale. Callers that want another row selected afterwards set nroMesaSelecionada
// and tipoVendaSelecionada first.
void TfrmControleMesa::atualiza()
{
    const QList<LinhaVendaAberta> todas = lerVendasAbertas(conexao(), RecProj().iEmp);
    m_linhas.clear();
    for (const LinhaVendaAberta &l : todas)
        if (ehComanda(l.tipo_venda) == ehComanda(sTipoConsumo))
            m_linhas << l;
    // The search runs before desenha and needs both number and kind to match. If the row has gone,
    // the first one is selected; with no rows, -1 clears the selection.
    int volta = -1;
    for (int i = 0; i < m_linhas.size() && nroMesaSelecionada != 0; ++i)
        if (m_linhas[i].nro_mesa == nroMesaSelecionada && m_linhas[i].tipo_venda == tipoVendaSelecionada)
            volta = i;
    desenha();
    seleciona(volta >= 0 ? volta : (m_linhas.isEmpty() ? -1 : 0));
}

void TfrmControleMesa::desenha()
{
    const bool ocultar = ehComanda(sTipoConsumo) ? chaves::CKOCULTARVALORESCOMANDA.ler() : chaves::CKOCULTARVALORESMESA.ler();
    criaCelulas(m_conteudo, m_celulas, m_linhas, ocultar);
    for (int i = 0; i < m_celulas.size(); ++i) {
        // The index is captured by value and stays right because the cells are replaced whenever
        // the rows are.
        m_celulas[i]->aoClicar = [this, i] { DBCtrlGrid1Click(i); };
        m_celulas[i]->aoDuploClique = [this, i] {
            // Selects the row first, since the action called next works on the current selection.
            DBCtrlGrid1Click(i);
            acSelecMesaComandaExecute();
        };
    }
    // criaCelulas does not place the new cells in the layout, so this call is required after it.
    AjustaGrade();
}

void TfrmControleMesa::AjustaGrade()
{
    if (!DBCtrlGrid1 || !m_conteudo)
        return;
    // The result is kept so that ajuste can report the columns and rows last applied.
    m_ajuste = dispoeCelulas(DBCtrlGrid1, m_conteudo, m_celulas);
}

void criaCelulas(QWidget *conteudo, QList<CelulaMesa *> &celulas, const QList<LinhaVendaAberta> &linhas, bool ocultarValores)
{
    // A refresh may come while a cell's own click handler is still running (a dialog opened from it): the old
    // cells go when the event loop next gets control.
    for (CelulaMesa *c : std::as_const(celulas)) {
        conteudo->layout()->removeWidget(c);
        // Hidden at once, so that an old cell waiting for deletion is neither seen nor clicked
        // over the new ones.
        c->hide();
        c->deleteLater();
    }
    celulas.clear();
    for (const LinhaVendaAberta &l : linhas) {
        auto *cel = new CelulaMesa(conteudo);
        // Four pixels smaller each way than the 128 by 112 slot that ajustaGrade counts with; the
        // two sizes have to change together.
        cel->setFixedSize(124, 108);
        cel->lbNroNome->setText(l.nro_nome_mesa);
        cel->lbDescricao->setText(l.descricao_mesa);
        cel->figura = figuraCelula(l.status, l.tipo_venda);
        cel->lbImagem->setText(nomeFigura(cel->figura));
        // name() writes the colour as #RRGGBB, without alpha. That suits the opaque state colours,
        // and figuraCelula never returns Nenhuma, so the transparent one does not arrive here.
        cel->lbImagem->setStyleSheet(QStringLiteral("color: white; background: %1;").arg(corFigura(cel->figura).name()));
        cel->lbValor->setText(l.valor_conta().toBr(2));
        cel->lbValor->setVisible(!ocultarValores);
        celulas << cel;
    }
}

AjusteGrade dispoeCelulas(QScrollArea *grade, QWidget *conteudo, const QList<CelulaMesa *> &celulas)
{
    // Measures the scroll area and not its viewport, so showing or hiding the bar does not alter
    // the column count it was decided from.
    const AjusteGrade a = ajustaGrade(grade->width(), grade->height(), int(celulas.size()));
    grade->setVerticalScrollBarPolicy(a.barraVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    auto *layout = static_cast<QGridLayout *>(conteudo->layout());
    for (int i = 0; i < celulas.size(); ++i) {
        layout->removeWidget(celulas[i]);
        // Fills row by row: with 5 columns, cell 7 goes to row 1, column 2. The cell is taken out
        // first because adding it again would leave its old entry in the layout.
        layout->addWidget(celulas[i], i / a.colunas, i % a.colunas);
    }
    return a;
}

// Returns a copy, which lets the handlers keep using the row after a refresh has replaced
// m_linhas. It is empty when the index is out of range, including -1.
std::optional<LinhaVendaAberta> TfrmControleMesa::linhaSelecionada() const
{
    if (m_atual < 0 || m_atual >= m_linhas.size())
        return std::nullopt;
    return m_linhas[m_atual];
}

// Sets the current row and everything derived from it: cell colours, the three selection fields
// and the enabled actions. With -1 the fields become zero or empty and no cell is highlighted.
void TfrmControleMesa::seleciona(int linha)
{
    m_atual = linha;
    for (int i = 0; i < m_celulas.size(); ++i) {
        QPalette p = m_celulas[i]->palette();
        // Unselected cells get the window's own colour back, which also removes the highlight from
        // the previous cell.
        p.setColor(QPalette::Window, i == linha ? kCorSelecionada : palette().color(QPalette::Window));
        m_celulas[i]->setPalette(p);
    }
    const auto l = linhaSelecionada();
    vendaSelecionada = l ? l->id_venda : 0;
    nroMesaSelecionada = l ? l->nro_mesa : 0;
    tipoVendaSelecionada = l ? l->tipo_venda : QString();
    aplicaRegras();
}

void TfrmControleMesa::aplicaRegras()
{
    const auto l = linhaSelecionada();
    // The position in this list is the action number that aplicaEstados passes to the lambda, from
    // 0 for acAberturaDeMesa to 11 for acLimparMesa. Reordering it would enable the wrong actions.
    // Selecting, the utilities and the other sales screens are not in it and keep their state.
    const QList<QAction *> acoes{acAberturaDeMesa, acPrefechamento,       acFecharMesa,   acTranferenciaMesa,
                                 acJuntarMesas,    acPagamentoAntecipado, acReabrirMesa,  acCancelaMesa,
                                 acReservarMesa,   acAlterarTituloMesa,   acAlteraPessoas, acLimparMesa};
    aplicaEstados(regrasMapa(l ? std::optional<int>(l->status) : std::nullopt, sTipoConsumo),
                  [&](int acao, bool habilitada) { acoes[acao]->setEnabled(habilitada); });
}

void TfrmControleMesa::DBCtrlGrid1Click(int linha)
{
    if (linha < 0 || linha >= m_linhas.size())
        return;
    seleciona(linha);
    const LinhaVendaAberta &l = m_linhas[linha];
    edMesa->setText(QString::number(l.nro_mesa));
    (ehComanda(l.tipo_venda) ? rbComanda : rbMesa)->setChecked(true);
    QLabel *figura = m_celulas[linha]->lbImagem;
    // Cleared before the test, so an old warning does not outlive new consumption. With the
    // threshold of 10, a sale idle for 12 minutes gets the text and one idle for 9 gets none.
    figura->setToolTip(QString());
    // m_minutos covers the kind shown at the last count, so a sale opened since then may be
    // missing; contains keeps it from being read as zero minutes.
    if (idle(l.tipo_venda) && m_consumoAberto && m_minutos.contains(l.id_venda)) {
        const int minutos = m_minutos.value(l.id_venda);
        if (minutos >= (ehComanda(l.tipo_venda) ? iTempoSemConsumoC : iTempoSemConsumoM))
            figura->setToolTip(QStringLiteral("Tempo sem consumo: %1 minutos.").arg(minutos));
    }
}

void TfrmControleMesa::Timer1Timer()
{
    // Takes number and kind from the row actually selected, so the refresh returns to it.
    if (const auto l = linhaSelecionada()) {
        nroMesaSelecionada = l->nro_mesa;
        tipoVendaSelecionada = l->tipo_venda;
    }
    atualiza();
}

// Counts the minutes since the last item launched in each sale, or since ven_004 when it has no
// items. The value is rounded, so 9 minutes and 40 seconds counts as 10 and already reaches the
// threshold.
void TfrmControleMesa::tmrConsumoTimer()
{
    const Result r = conexao().exec(
        QStringLiteral("select v.ven_001, v.ven_024, v.ven_025, v.ven_026, "
                       "round(extract(epoch from (cast(:agora as timestamp) - coalesce((select max(i.data_hora_lancamento) "
                       "from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001), v.ven_004))) / 60) as minutos "
                       "from venda v where v.emp_001 = :emp and v.sit_001 = 8 and v.ven_024 = :tipo"),
        Params{{QStringLiteral("agora"), agora()}, {QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("tipo"), sTipoConsumo}});
    m_minutos.clear();
    // Column 0 is ven_001, the sale id under which DBCtrlGrid1Click looks the minutes up.
    for (int i = 0; i < r.rowCount(); ++i)
        m_minutos.insert(r.field(i, 0).asInt(), r.field(i, QStringLiteral("minutos")).asInt());
    m_consumoAberto = true;
}

// Common path of the number field and of the selected cell: resolve the entry, ask for a title if
// needed, open the launch screen and refresh.
void TfrmControleMesa::entra(const QString &texto, const QString &tipo)
{
    ContextoMesa ctx = contexto();
    const std::optional<ResultadoEntrada> res = entraMesaComanda(ctx, texto, tipo);
    // Without a result nothing was entered, so the map and its selection stay untouched.
    if (!res)
        return;
    if (res->pedeTitulo) {
        TfrmControleMesaRenomear titulo(this, res->id_venda);
        dialogs().exec(&titulo);
    }
    ArgumentosTela args;
    args.owner = this;
    args.numero = res->numero;
    args.texto = res->tipo;
    args.extras.insert(QStringLiteral("id_venda"), res->id_venda);
    args.extras.insert(QStringLiteral("id_garcom"), res->id_garcom);
    args.extras.insert(QStringLiteral("garcom_na_entrada"), res->garcomNaEntrada);
    exibeTela(QStringLiteral("TfrmControlemesalancamento"), args);
    // Back on the map, the row entered is the one selected (a refresh meanwhile kept the previous one).
    nroMesaSelecionada = res->numero;
    tipoVendaSelecionada = res->tipo;
    atualiza();
}

void TfrmControleMesa::edMesaReturn()
{
    entra(edMesa->text(), sTipoConsumo);
}

void TfrmControleMesa::acSelecMesaComandaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    // Written again below because filtraTipo clears the field. The row itself is a copy, so it
    // also survives the refresh made there, which moves the selection to the first cell.
    edMesa->setText(QString::number(l->nro_mesa));
    filtraTipo(l->tipo_venda);
    edMesa->setText(QString::number(l->nro_mesa));
    entra(edMesa->text(), l->tipo_venda);
}

void TfrmControleMesa::acAberturaDeMesaExecute()
{
    const auto l = linhaSelecionada();
    // Opening from the map applies only to a reserved table; for another status the key does
    // nothing.
    if (!l || l->status != situacao::Reservada)
        return;
    ContextoMesa ctx = contexto();
    const ResultadoAbertura a = abreVenda(ctx, tipo_venda::Mesa, 0, l->id_mesa, l->status, RecProj().iUsuario);
    // The title is asked for before the refresh, so the redrawn cell already reads what the dialog
    // saved.
    if (a.pedeTitulo) {
        TfrmControleMesaRenomear titulo(this, a.id_venda);
        dialogs().exec(&titulo);
    }
    atualiza();
}

void TfrmControleMesa::acPrefechamentoExecute()
{
    // The selection is passed as an optional, so the called function has to deal with the absence
    // of a row.
    preFechamentoMapa(this, *m_relatorios, linhaSelecionada(), sTipoConsumo, 100000);
    atualiza();
}

void TfrmControleMesa::acFecharMesa1Execute()
{
    fechamentoMapa(this, *m_relatorios, linhaSelecionada(), sTipoConsumo, 100000);
    atualiza();
}

void TfrmControleMesa::acTranferenciaMesaExecute()
{
    if (const auto l = linhaSelecionada()) {
        // A result of zero leaves the selection as it was. Otherwise the destination, always
        // treated as a table, is what the refresh looks for.
        if (const int destino = transferenciaMapa(*l)) {
            nroMesaSelecionada = destino;
            tipoVendaSelecionada = tipo_venda::Mesa;
        }
    }
    atualiza();
    // Shows the row selected after the refresh, which may be the first one if the destination is
    // not among the rows shown.
    if (nroMesaSelecionada != 0)
        edMesa->setText(QString::number(nroMesaSelecionada));
}

void TfrmControleMesa::acJuntarMesasExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    juncaoMapa(this, *l);
    atualiza();
}

void TfrmControleMesa::acPagamentoAntecipadoExecute()
{
    dialogoMapa(this, DialogoMapa::PagamentoAntecipado, linhaSelecionada());
    atualiza();
}

void TfrmControleMesa::acReabrirMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    reabreVenda(ctx, *l);
    atualiza();
}

void TfrmControleMesa::acCancelaMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    const ResultadoCancelamento r = cancelaVenda(ctx, *l);
    // Printing needs both a completed cancellation and the request for it in the result. The
    // refresh below happens in either case.
    if (r.resultado == Cancelamento::Cancelada && r.imprimirCancelamento)
        m_relatorios->ImprimeCancelamento(l->id_venda, false);
    atualiza();
}

void TfrmControleMesa::acReservarMesaExecute()
{
    dialogoMapa(this, DialogoMapa::Reservar, linhaSelecionada());
    atualiza();
}

void TfrmControleMesa::acAlterarTituloMesaExecute()
{
    dialogoMapa(this, DialogoMapa::Renomear, linhaSelecionada());
    atualiza();
}

void TfrmControleMesa::acAlteraPessoasExecute()
{
    dialogoMapa(this, DialogoMapa::Pessoas, linhaSelecionada());
    atualiza();
}

void TfrmControleMesa::acLimparMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    liberaVenda(ctx, *l);
    atualiza();
}

void TfrmControleMesa::acMenuExecute()
{
    dialogoMapa(this, DialogoMapa::Utilitarios, linhaSelecionada());
}

// Opens a registered screen by its class name with the map as owner. The counter and PDV actions
// leave the number at 0 and the text empty.
void TfrmControleMesa::abreTela(const QString &classe, int numero, const QString &texto)
{
    ArgumentosTela args;
    args.owner = this;
    args.numero = numero;
    args.texto = texto;
    exibeTela(classe, args);
}

void TfrmControleMesa::acBalcaoExecute()
{
    abreTela(chaves::CKBALCAOMODOTOUCH.ler() ? QStringLiteral("TfrmVendaBalcaoTouch") : QStringLiteral("TfrmVendaBalcao"));
    atualiza();
}

void TfrmControleMesa::acPDVExecute()
{
    abreTela(QStringLiteral("TfrmPDV"));
    atualiza();
}

void TfrmControleMesa::acDeliveryExecute()
{
    // With the iFood alert on, the desk stays alive after it is closed: the same one the main menu keeps.
    ArgumentosTela args;
    // The menu is the owner when there is one, so that the screen does not depend on the map;
    // otherwise the map has to serve.
    args.owner = frmMenu() ? static_cast<QWidget *>(frmMenu()) : this;
    exibeTelaMantida(QStringLiteral("TfrmControleDelivery"), args, chaves::CKALERTAIFOOD.ler());
    atualiza();
}

} // namespace tables
