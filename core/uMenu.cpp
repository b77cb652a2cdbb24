/*
 * Builds and runs the main window: a ribbon generated from the menu table, a warning strip, a logo
 * with the print log, and a status footer. Start-up goes through FormCreate, which opens the
 * database and reads the terminal's settings, and then FormShow, which logs in, loads company and
 * cash register and starts the timers; either returns false when it cannot go on. Ribbon buttons
 * and drop-down entries both end in executaItem, which runs a routine or opens a screen by class
 * name through abreTela. Three timers refresh the footer, work the SAT queue and print production
 * orders. They share m_fechando with the closing code, so that a job still running at that moment
 * does not start its timer again.
 */
#include "core/uMenu.h"

#include "core/AjusteTela.h"
#include "core/AppContext.h"
#include "core/ConexaoBanco.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/DmPrincipal.h"
#include "core/FilaSAT.h"
#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "core/uAtualizacao.h"
#include "core/SuporteRemoto.h"
#include "core/uBackup.h"
#include "core/uBalanca.h"
#include "core/uDownload.h"
#include "core/uFuncoes.h"
#include "core/uPadrao.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

// Not owned here: setFrmMenu registers the form and its destructor clears the pointer, so users
// must expect null before and after the form's life.
TfrmMenu *g_frmMenu = nullptr;

QString cfgPath()
{
    return CaminhoConfiguracaoTerminal();
}

// Terminal settings as the main form reads them; an unreadable file reads as the default.
bool lerLogico(const QString &chave, bool padrao = false)
{
    try {
        return LerBooleanConfig(chave, cfgPath(), padrao);
    } catch (const std::exception &) {
        return padrao;
    }
}

QString lerTexto(const QString &chave, const QString &padrao = {})
{
    try {
        return LerStringConfig(chave, cfgPath(), padrao);
    } catch (const std::exception &) {
        return padrao;
    }
}

int lerInteiro(const QString &chave, int padrao)
{
    try {
        return LerIntegerConfig(chave, cfgPath(), padrao);
    } catch (const std::exception &) {
        return padrao;
    }
}

// A caption on at most two lines, broken at the space nearest the middle.
QString quebraLegenda(const QString &legenda)
{
    const QString t = legenda.trimmed();
    // Up to 8 characters, or a single word, stay on one line. The text is trimmed, so a space
    // found below is an inner one and neither line comes out empty.
    if (t.size() <= 8 || !t.contains(QLatin1Char(' ')))
        return t;
    int melhor = -1;
    // "DEVOLUÇÃO DE VENDA" has 18 characters and spaces at 9 and 12; the middle is 9, so it breaks
    // after "DEVOLUÇÃO". On a tie the earlier space wins, because the comparison is strict.
    for (int i = 0; i < t.size(); ++i)
        if (t[i] == QLatin1Char(' ') && (melhor < 0 || qAbs(i - t.size() / 2) < qAbs(melhor - t.size() / 2)))
            melhor = i;
    return t.left(melhor) + QLatin1Char('\n') + t.mid(melhor + 1);
}

// A ribbon button: a small picture over a caption of at most two lines, as narrow as its caption allows,
// so that the widest tab fits a 1366-pixel screen.
void ajustaBotaoRibbon(QToolButton *bt)
{
    bt->setIconSize(QSize(24, 24));
    bt->setAutoRaise(true);
    // The size hint depends on the text, style and icon, so callers set those before calling this.
    // Very short captions still get 56 pixels.
    bt->setMinimumSize(qMax(56, bt->sizeHint().width()), 72);
}

// A ribbon picture: a rounded square in the tab's colour with the caption's initials.
QIcon iconeDoBotao(int aba, const QString &legenda)
{
    static const QColor cores[] = {QColor(0x1f, 0x6f, 0xb2), QColor(0x2e, 0x8b, 0x57), QColor(0xb8, 0x86, 0x0b),
                                   QColor(0x6a, 0x5a, 0xcd), QColor(0x8b, 0x45, 0x13), QColor(0xb2, 0x22, 0x22),
                                   QColor(0x00, 0x80, 0x80), QColor(0x55, 0x55, 0x55), QColor(0x40, 0x40, 0x40)};
    const QString iniciais = iniciaisBotao(legenda);
    QPixmap px(64, 64);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour table has nine entries, so the tab index is held to 0..8 and a further tab would
    // reuse the last colour.
    p.setBrush(cores[qBound(0, aba, 8)]);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(iniciais.size() > 1 ? 26 : 32);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, iniciais);
    // Painting must end before the pixmap is copied into the icon, since the painter is still
    // active on it until then.
    p.end();
    return QIcon(px);
}

const QString textoIndisponivel = QStringLiteral("Não disponível nesta versão");

} // namespace

QString iniciaisBotao(const QString &legenda)
{
    // Takes at most two initials. Words under three characters are skipped once there is an
    // initial: "DEVOLUÇÃO DE VENDA" gives "DV", and "SAT/NFC-E EMITIDOS" gives "SE" because the
    // punctuation inside a word is removed first. A caption with no letter or digit gives an empty
    // string.
    QString iniciais;
    for (const QString &palavra : legenda.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The word's letters and digits: "(SUPRIMENTO)" gives "S", never "(".
        QString p = palavra;
        p.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
        if (p.isEmpty() || (p.size() < 3 && iniciais.size() > 0))
            continue;
        iniciais += p.at(0).toUpper();
        if (iniciais.size() == 2)
            break;
    }
    return iniciais;
}

ContatoRevenda &contatoRevenda()
{
    // One instance for the whole process, created on first use. tmStatusTimer reads it at each
    // tick, so a phone number changed later reaches the footer by itself.
    static ContatoRevenda c;
    return c;
}

TfrmMenu *frmMenu()
{
    return g_frmMenu;
}

QString tituloComCabecalho(const QString &tela)
{
    // Works without a main form too: with no form, or with a blank brand text, the screen's own
    // title is returned unchanged.
    const QString cabecalho = frmMenu() ? frmMenu()->campos.cabecalho.trimmed() : QString();
    return cabecalho.isEmpty() ? tela : cabecalho + QStringLiteral(" - ") + tela;
}

void setFrmMenu(TfrmMenu *f)
{
    g_frmMenu = f;
}

TfrmMenu::TfrmMenu(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Vantora"));
    if (QScreen *tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
    else
        resize(1280, 800);

    // The database opening and the login are held as replaceable functions; these are the
    // defaults. This one reports failure when the connection or the data module does not exist
    // yet, instead of reaching for them.
    abreBanco = [] {
        if (!temConexao() || !temDmPrincipal())
            return false;
        return AbreDATABASE(conexao(), DmPrincipal().conexao);
    };
    login = [](CamposMenu *menu) { return Chama_Login(menu); };

    // The list must be filled before montaCorpo, which builds the ribbon from it. The click
    // handlers and m_controles keep indexes into this list, so it must not be reordered or
    // shortened afterwards.
    m_itens = itensMenu();
    montaCorpo();

    // A timer's handler runs under the guard. A tick that arrives while the same handler is still running
    // (inside a message box or the queue's message loop) is dropped: a database that went away would
    // otherwise pile up one error box per tick.
    auto criaTimer = [this](const char *nome, int intervalo, void (TfrmMenu::*handler)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nome));
        t->setInterval(intervalo);
        // One flag per timer, held by a shared pointer because it has to outlive this call: the
        // connected lambda keeps its own copy of the pointer.
        auto rodando = std::make_shared<bool>(false);
        connect(t, &QTimer::timeout, this, [this, handler, rodando] {
            if (*rodando)
                return;
            *rodando = true;
            guardedFundo([this, handler] { (this->*handler)(); });
            *rodando = false;
        });
        return t;
    };
    // The intervals are 15, 30 and 10 seconds. The timers are created stopped; FormShow starts
    // them once there is a login, as their handlers need the connection and the session.
    TmImpMobile = criaTimer("TmImpMobile", 15000, &TfrmMenu::TmImpMobileTimer);
    tmStatus = criaTimer("tmStatus", 30000, &TfrmMenu::tmStatusTimer);
    TimerSAT = criaTimer("TimerSAT", 10000, &TfrmMenu::TimerSATTimer);
}

TfrmMenu::~TfrmMenu()
{
    // Set before the kept screens are released, so that a job ending meanwhile does not restart
    // its timer on a form being destroyed.
    m_fechando = true;
    liberaTelasMantidas();
    // Cleared only when it still points here; another form may have been registered in the
    // meantime.
    if (g_frmMenu == this)
        g_frmMenu = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmMenu::montaCorpo()
{
    // Stacks ribbon, warnings, middle area and footer from top to bottom. The two warnings and the
    // print log are created hidden and shown later, when AvisoNFCePendente,
    // AvisaValidadeCertificado or FormShow finds a reason.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlCentral"));
    auto *vl = new QVBoxLayout(central);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);

    dxRibbon1 = new QTabWidget(central);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    dxRibbon1->setDocumentMode(true);
    dxRibbon1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dxRibbon1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 6px 14px; font-weight: bold; }"
        "QTabBar::tab:selected { background: #1f4e79; color: white; }"
        "QGroupBox { border: 1px solid #c8c8c8; border-radius: 3px; margin-top: 2px; padding-top: 2px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: bottom center; color: #505050; }"));
    vl->addWidget(dxRibbon1);
    montaRibbon();

    auto *avisos = new QWidget(central);
    auto *al = new QHBoxLayout(avisos);
    al->setContentsMargins(6, 4, 6, 4);
    pAvisoNFCe = new QPushButton(QStringLiteral("Existe(m) NFC-e(s) pendente(s) de envio"), avisos);
    pAvisoNFCe->setObjectName(QStringLiteral("pAvisoNFCe"));
    pAvisoNFCe->setFlat(true);
    pAvisoNFCe->setStyleSheet(QStringLiteral("background: #d3d3d3; color: red; font-weight: bold; padding: 6px;"));
    pAvisoNFCe->setCursor(Qt::PointingHandCursor);
    conecta(pAvisoNFCe, this, &TfrmMenu::pAvisoNFCeClick);
    pAvisoNFCe->hide();
    pnlValidadeCertificado = new QLabel(avisos);
    pnlValidadeCertificado->setObjectName(QStringLiteral("pnlValidadeCertificado"));
    pnlValidadeCertificado->hide();
    al->addWidget(pAvisoNFCe);
    al->addWidget(pnlValidadeCertificado, 1);
    vl->addWidget(avisos);

    auto *meio = new QWidget(central);
    auto *ml = new QHBoxLayout(meio);
    ml->setContentsMargins(0, 0, 0, 0);
    imgLOGO = new QLabel(meio);
    imgLOGO->setObjectName(QStringLiteral("imgLOGO"));
    imgLOGO->setAlignment(Qt::AlignCenter);
    imgLOGO->setMinimumSize(200, 150);
    // With the size hint ignored, a large background picture cannot push the window wider or
    // higher; the minimum size above still holds.
    imgLOGO->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgLOGO->setText(QStringLiteral("VANTORA"));
    imgLOGO->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #e8eef4, "
                                          "stop:1 #b9cfe3); color: #1f4e79; font-size: 72px; font-weight: bold;"));
    ml->addWidget(imgLOGO, 1);

    PnlMonitorImpressao = new QGroupBox(QStringLiteral("Log de Impressão"), meio);
    PnlMonitorImpressao->setObjectName(QStringLiteral("PnlMonitorImpressao"));
    PnlMonitorImpressao->setFixedWidth(340);
    auto *pl = new QVBoxLayout(PnlMonitorImpressao);
    log = new QPlainTextEdit(PnlMonitorImpressao);
    log->setObjectName(QStringLiteral("log"));
    log->setReadOnly(true);
    btLimparMsgs = new QPushButton(QStringLiteral("Limpar msgs"), PnlMonitorImpressao);
    btLimparMsgs->setObjectName(QStringLiteral("btLimparMsgs"));
    connect(btLimparMsgs, &QPushButton::clicked, log, &QPlainTextEdit::clear);
    pl->addWidget(log);
    pl->addWidget(btLimparMsgs);
    PnlMonitorImpressao->hide();
    ml->addWidget(PnlMonitorImpressao);
    // The middle area alone has a stretch factor, so spare height goes to the logo and the log
    // rather than to the warnings or the footer.
    vl->addWidget(meio, 1);

    auto *rodape = new QWidget(central);
    rodape->setObjectName(QStringLiteral("pnlRodape"));
    rodape->setAutoFillBackground(true);
    rodape->setStyleSheet(QStringLiteral("#pnlRodape { background: #1f3347; } QLabel { color: white; font-weight: bold; }"));
    auto *rl = new QHBoxLayout(rodape);
    rl->setContentsMargins(8, 4, 8, 4);
    // Long texts (company name, cash session) shorten with "…": the window never grows past the screen.
    auto novoRotulo = [&](const char *nome) {
        auto *l = new RotuloElidido(rodape);
        l->setObjectName(QString::fromLatin1(nome));
        rl->addWidget(l);
        return l;
    };
    lblUsuario = novoRotulo("lblUsuario");
    rl->addSpacing(16);
    lblServidor = novoRotulo("lblServidor");
    rl->addSpacing(16);
    lblCaixaUser = novoRotulo("lblCaixaUser");
    rl->addStretch(1);
    lblContato = novoRotulo("lblContato");
    rl->addSpacing(16);
    lblEmpresa = novoRotulo("lblEmpresa");
    vl->addWidget(rodape);

    setCentralWidget(central);
}

void TfrmMenu::montaRibbon()
{
    // For each tab the whole item list is walked in order. The first item of a group creates its
    // box and the first entry of a drop-down creates its button, so the order of the list decides
    // the order on screen.
    const QStringList abas = abasMenu();
    for (int a = 0; a < abas.size(); ++a) {
        auto *pagina = new QWidget(dxRibbon1);
        pagina->setObjectName(QStringLiteral("tab%1").arg(a + 1));
        auto *hl = new QHBoxLayout(pagina);
        hl->setContentsMargins(2, 2, 2, 2);
        hl->setSpacing(2);
        // Both maps start empty for each tab: the same group name on two tabs gives two separate
        // boxes.
        QHash<QString, QHBoxLayout *> grupos;
        QHash<QString, QMenu *> suspensos;
        for (int i = 0; i < m_itens.size(); ++i) {
            const ItemMenu &it = m_itens[i];
            if (it.aba != abas[a])
                continue;
            QHBoxLayout *gl = grupos.value(it.grupo);
            if (!gl) {
                auto *gb = new QGroupBox(it.grupo, pagina);
                gl = new QHBoxLayout(gb);
                gl->setContentsMargins(1, 1, 1, 1);
                gl->setSpacing(0);
                hl->addWidget(gb);
                grupos.insert(it.grupo, gl);
            }
            if (it.suspenso.isEmpty()) {
                auto *bt = new QToolButton(pagina);
                bt->setText(quebraLegenda(it.legenda));
                // The visible text may hold a line break, so the full caption is kept as a
                // property; botao() matches on this one and on the tab.
                bt->setProperty("legenda", it.legenda);
                bt->setProperty("aba", it.aba);
                bt->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                bt->setIcon(iconeDoBotao(a, it.legenda));
                ajustaBotaoRibbon(bt);
                gl->addWidget(bt);
                // The handler captures the index and looks the item up when clicked, rather than
                // holding the loop's reference, which is gone by then.
                connect(bt, &QToolButton::clicked, this, [this, i] { guarded([this, i] { executaItem(m_itens[i]); }); });
                // A control has either a button or an action, and the other pointer is null;
                // atualizaDisponibilidade and acao() tell the two kinds apart by that.
                m_controles.append({i, bt, nullptr});
            } else {
                QMenu *menu = suspensos.value(it.suspenso);
                if (!menu) {
                    auto *bt = new QToolButton(pagina);
                    bt->setText(quebraLegenda(it.suspenso));
                    bt->setProperty("legenda", it.suspenso);
                    bt->setProperty("aba", it.aba);
                    bt->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                    bt->setIcon(iconeDoBotao(a, it.suspenso));
                    ajustaBotaoRibbon(bt);
                    // A press opens the menu at once; the button itself has no action connected,
                    // only its entries have.
                    bt->setPopupMode(QToolButton::InstantPopup);
                    menu = new QMenu(bt);
                    bt->setMenu(menu);
                    gl->addWidget(bt);
                    suspensos.insert(it.suspenso, menu);
                }
                QAction *ac = menu->addAction(it.legenda);
                // The plain caption is kept apart because atualizaDisponibilidade may add a suffix
                // to the action's text.
                ac->setProperty("legenda", it.legenda);
                connect(ac, &QAction::triggered, this, [this, i] { guarded([this, i] { executaItem(m_itens[i]); }); });
                m_controles.append({i, nullptr, ac});
            }
        }
        hl->addStretch(1);
        // A tab wider than the window scrolls sideways.
        auto *rolagem = new QScrollArea(dxRibbon1);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setWidget(pagina);
        dxRibbon1->addTab(rolagem, abas[a]);
    }
    // "9 - AJUDA" is never shown.
    dxRibbon1->setTabVisible(abas.size() - 1, false);
    dxRibbon1->setFixedHeight(160);
    atualizaDisponibilidade();
}

void TfrmMenu::atualizaDisponibilidade()
{
    // The palette is taken from the parent each time, not from the button, so a button greyed
    // earlier gets its normal colour back when its screen becomes available. The button stays
    // enabled: a click on it still reaches executaItem, which shows the message.
    const auto marcaBotao = [](QAbstractButton *botao, bool indisponivel) {
        QPalette pal = botao->parentWidget()->palette();
        if (indisponivel)
            pal.setColor(QPalette::ButtonText, QColor(0x9a, 0x9a, 0x9a));
        botao->setPalette(pal);
        botao->setToolTip(indisponivel ? textoIndisponivel : QString());
        botao->setProperty("indisponivel", indisponivel);
    };
    for (const Controle &c : std::as_const(m_controles)) {
        const ItemMenu &it = m_itens[c.item];
        // An entry is greyed when it is marked as not built, or when it has no routine and names a
        // screen while neither that screen nor its alternative is available. If just the
        // alternative exists, the entry looks normal; entries with neither routine nor screen are
        // not greyed by this rule.
        const bool indisponivel = it.naoConstruida
            || (!it.rotina && !it.tela.isEmpty() && !telaDisponivel(it.tela)
                && (it.telaAlternativa.isEmpty() || !telaDisponivel(it.telaAlternativa)));
        if (c.botao)
            marcaBotao(c.botao, indisponivel);
        if (c.acao) {
            c.acao->setText(indisponivel ? it.legenda + QStringLiteral(" (") + textoIndisponivel + QLatin1Char(')') : it.legenda);
            c.acao->setProperty("indisponivel", indisponivel);
        }
    }
    // A drop-down button is greyed when none of its entries is available.
    for (QToolButton *b : dxRibbon1->findChildren<QToolButton *>()) {
        if (!b->menu())
            continue;
        // Reads the marks the loop above has just set on the actions, so it must run after it. An
        // empty menu is tested separately because all_of is true for an empty list.
        const QList<QAction *> entradas = b->menu()->actions();
        marcaBotao(b, !entradas.isEmpty() && std::all_of(entradas.begin(), entradas.end(), [](QAction *a) {
                          return a->property("indisponivel").toBool();
                      }));
    }
}

QAbstractButton *TfrmMenu::botao(const QString &aba, const QString &legenda) const
{
    // Finds plain buttons and drop-down buttons by exact tab name and full caption; the entries
    // inside a drop-down are found by acao(). Null when nothing matches, so callers test the
    // result.
    for (QToolButton *b : dxRibbon1->findChildren<QToolButton *>())
        if (b->property("aba").toString() == aba && b->property("legenda").toString() == legenda)
            return b;
    return nullptr;
}

QAction *TfrmMenu::acao(const QString &aba, const QString &legenda) const
{
    for (const Controle &c : m_controles)
        if (c.acao && m_itens[c.item].aba == aba && m_itens[c.item].legenda == legenda)
            return c.acao;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Menu entries

QString TfrmMenu::classeDe(const ItemMenu &item) const
{
    // The setting is read from the terminal's file at each call, so a changed choice between the
    // two screens applies from the next click without a restart.
    if (!item.chaveTela.isEmpty() && lerLogico(item.chaveTela))
        return item.telaAlternativa;
    return item.tela;
}

void TfrmMenu::executaItem(const ItemMenu &item)
{
    // A routine takes precedence over a screen. For a screen, availability is checked before the
    // permission, so nobody is refused or asked about a screen that could not open anyway.
    if (item.rotina) {
        item.rotina(*this);
        return;
    }
    if (item.tela.isEmpty())
        return; // an entry with no action
    const QString classe = classeDe(item);
    if (!telaDisponivel(classe)) {
        informacao(textoTelaIndisponivel());
        return;
    }
    // Worked on as a copy: the permission data added below must not stay in the menu item for the
    // next click.
    ArgumentosTela args = item.args;
    if (item.permissao) {
        // A refusal shows its message and abandons the entry (core::Abort).
        args.usuarioPermissao = VerificaPermissaoAcesso(Permissao(item.permissao), item.modo);
        args.permissaoVerificada = QString::fromLatin1(item.permissao);
    }
    abreTela(classe, args, &item);
}

void TfrmMenu::abreTela(const QString &classe, ArgumentosTela args, const ItemMenu *item)
{
    args.owner = this;
    // The filter has to end where the company number belongs: for company 3, one ending in
    // "emp_001 = " becomes "emp_001 = 3". The arguments come by value, so the number is not
    // appended again to the item's own filter at the next opening.
    if (!args.lista.filtroWhere.isEmpty())
        args.lista.filtroWhere += QString::number(RecProj().iEmp);

    // A false result from exibeTelaMantida, or a null screen from criaTela, returns at once and
    // also skips the refresh at the end of this method.
    if (item && !item->chaveMantem.isEmpty()) {
        // One kept screen for the program's life, shared with the other screens that open it.
        if (!exibeTelaMantida(classe, args, lerLogico(item->chaveMantem)))
            return;
    } else {
        // The pointer turns null if the screen deletes itself while it runs, and deleting null
        // does nothing, so the screen is not freed twice. The guard below is declared after it and
        // so is destroyed first, while the pointer it refers to still exists.
        QPointer<QDialog> dlg(criaTela(classe, args));
        if (!dlg)
            return;
        // Freed afterwards, also on an error, unless the screen freed itself.
        struct Libera {
            QPointer<QDialog> &d;
            ~Libera() { delete d.data(); }
        } libera{dlg};
        dialogs().exec(dlg.data());
    }

    // After a settings screen the company data, the cash register and the visible sales buttons
    // may all be out of date, so they are reloaded without a new login. Calls with no menu item do
    // not refresh.
    if (item && item->atualizaAposConfiguracao) {
        qrEmpresaOpen();
        carregaCaixaUsuario();
        verifica_modulo_sistema();
    }
}

void TfrmMenu::ExecutaBackupMenu()
{
    if (!pergunta(QStringLiteral("Confirma a execução da rotina de backup?"), QStringLiteral("Atenção"),
                  MsgResult::No))
        return;
    // The backup settings are read afresh for each run, so a change made since start-up is used.
    ExecutaBackup(LeConfiguracaoBackup(), conexao().params(), true);
}

void TfrmMenu::ExportaArquivoBalanca(const QString &letra)
{
    // An empty letter gets the same message as a screen that is not available.
    if (letra.isEmpty()) {
        informacao(textoTelaIndisponivel());
        return;
    }
    // The qualifier is needed: inside the class the plain name would find this method instead of
    // the free function.
    core::ExportaArquivoBalanca(conexao(), RecProj().iEmp, letra, this);
}

void TfrmMenu::SuporteRemoto()
{
    // The brand is compared without outer blanks or letter case, so " dalvix " matches as well.
    if (campos.sSoftHouse.trimmed().toUpper() == QLatin1String("DALVIX")) {
        IniciaSuporteRemoto(instalacao(), qrEmpresa.cid_001, this);
        return;
    }
    // Other brands: the first program of the "Suporte" folder.
    QString alvo;
    const QDir dir(appPath(QStringLiteral("Suporte")));
    // Sorted by name, so which program starts is predictable when the folder holds several. A
    // folder that does not exist gives an empty list and leads to the same message as a program
    // that fails to start.
    const QFileInfoList progs = dir.entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
    if (!progs.isEmpty())
        alvo = progs.first().absoluteFilePath();
    if (alvo.isEmpty() || !ExecutePrograma(alvo))
        informacao(QStringLiteral("Aplicativo de suporte não encontrado no diretório do sistema!"));
}

void TfrmMenu::registraLog(const QString &texto)
{
    log->appendPlainText(texto);
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

bool TfrmMenu::FormCreate()
{
    // Returns false when the database did not open; the steps after that each run in a guard of
    // their own, so trouble in one does not keep the next from being tried.
    TmImpMobile->stop();

    dialogs().notice(QStringLiteral("Verificando BD.."));
    // Preset to false, so an opening that fails inside the guard counts as not opened.
    bool aberto = false;
    guarded([&] { aberto = abreBanco && abreBanco(); });
    dialogs().notice(QString());
    if (!aberto || !temConexao() || !conexao().isOpen())
        return false;

    Projeto &s = RecProj();
    s.bSalvaLayoutCons = true;
    s.bQualidade = false;
    s.bUsaEntregaParcialMat = true;
    s.bUsaControleEstoque = true;

    dialogs().notice(QStringLiteral("Verificando arquivo de configuração.."));
    guarded([&] { AbreXMLCFGTerminal(cdsCFG, conexao()); });
    dialogs().notice(QString());

    guarded([&] {
        // The start of the SAT service needs both the terminal's setting and an installed
        // function; an empty function is tested because calling it would throw.
        if (lerLogico(QStringLiteral("CKUTILIZASAT")) && servicosMenu().inicializaSAT)
            servicosMenu().inicializaSAT();
    });

    s.dTEF_REQ = lerTexto(QStringLiteral("TEF_REQ"));
    s.dTEF_REP = lerTexto(QStringLiteral("TEF_REP"));
    s.dTEF_VIAS = lerTexto(QStringLiteral("TEF_VIAS"));
    s.dTEF_TIPO = short(lerInteiro(QStringLiteral("CBXGP"), 0));
    s.SincronizaNFCe = lerLogico(QStringLiteral("CKSINCRONIZARNFCE"));
    s.MonitorImpressao = lerLogico(QStringLiteral("CKMonitorImpressao"));
    s.BaseURL = QStringLiteral("http://127.0.0.1:8082");

    // First run of the terminal: the NFC-e series, then the terminal's settings copy in the database.
    guarded([&] {
        if (!lerTexto(QStringLiteral("CodSerieNfce")).isEmpty())
            return;
        QString serie;
        BuscaCampo(conexao(), serie, QStringLiteral("select serie from series order by id"));
        if (!serie.trimmed().isEmpty())
            GravaStringConfig(QStringLiteral("CodSerieNfce"), serie.trimmed(), cfgPath());
        GravaConfiguracaoTerminal(conexao(), cfgPath());
    });

    guarded([&] { AvisaValidadeCertificado(); });
    return true;
}

bool TfrmMenu::FormShow()
{
    // Needs the connection that FormCreate opened. False means there is no connection or the login
    // was not completed.
    if (!temConexao() || !conexao().isOpen())
        return false;
    bool logado = false;
    // The login also fills the brand fields in campos, which the footer and the remote support
    // step below depend on.
    guarded([&] { logado = login && login(&campos); });
    if (!logado)
        return false;

    guarded([&] { BackupAutomatico(LeConfiguracaoBackup(), conexao().params()); });
    // The company and cash register queries filter by the session's company, so they must come
    // after the login has filled the session.
    guarded([&] { qrEmpresaOpen(); });
    guarded([&] { carregaCaixaUsuario(); });

    dxRibbon1->setCurrentIndex(0);
    // Called once directly, since the timer's first tick would leave the footer and title unfilled
    // for 30 seconds.
    guarded([&] { tmStatusTimer(); });
    TmImpMobile->start();

    const QString fundo = appPath(QStringLiteral("imagens/FUNDO.png"));
    QPixmap px;
    // The picture is optional: without a readable file the gradient and the text set in montaCorpo
    // remain. The style sheet is cleared so that its gradient does not show through, and the
    // pixmap replaces the text.
    if (QFile::exists(fundo) && px.load(fundo)) {
        imgLOGO->setStyleSheet(QString());
        imgLOGO->setScaledContents(true);
        imgLOGO->setPixmap(px);
    }

    guarded([&] { verifica_modulo_sistema(); });
    usa_touch = false;
    PnlMonitorImpressao->setVisible(lerLogico(QStringLiteral("CKMonitorImpressao")));
    guarded([&] { AvisoNFCePendente(); });
    try {
        if (servicosMenu().verificaVersao)
            servicosMenu().verificaVersao(this);
    } catch (...) {
        // the version check never stops the start-up
    }
    // Ends with a slash, so a file name can be appended directly.
    DirPadrao = appDir() + QLatin1Char('/');
    // An updater started by the version check is replacing the program: nothing more is started.
    if (encerramentoPedido())
        return true;
    // The brand's remote-support program; a missing one is told and the start-up goes on.
    guarded([&] { SuporteRemotoNaPartida(campos.sSoftHouse, qrEmpresa.cid_001, instalacao(), internetDisponivel, this); });

    // Started last: when the program is about to end for an update, the return above leaves both
    // stopped.
    tmStatus->start();
    TimerSAT->start();
    return true;
}

void TfrmMenu::verifica_modulo_sistema()
{
    // Shows or hides each module's buttons on the sales tab from its setting. A setting that is
    // missing or cannot be read counts as off and hides them; a caption with no button is passed
    // over.
    for (const ModuloMenu &m : modulosMenu()) {
        const bool visivel = lerLogico(m.chave);
        for (const QString &legenda : m.legendas)
            if (QAbstractButton *b = botao(QStringLiteral("1 - VENDAS"), legenda))
                b->setVisible(visivel);
    }
}

void TfrmMenu::qrEmpresaOpen()
{
    const Result r = conexao().exec(QStringLiteral("select emp_002, emp_003, cid_001, identificador from empresas "
                                                   "where emp_001 = :emp"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // The record is built apart and assigned at the end, so a query that throws leaves the
    // previous company data in place. When the company is not found, just the id is filled and the
    // other fields go back to their defaults.
    EmpresaSessao e;
    e.id = RecProj().iEmp;
    if (!r.isEmpty()) {
        e.emp_002 = r.field(0, QStringLiteral("emp_002")).asString();
        e.emp_003 = r.field(0, QStringLiteral("emp_003")).asString();
        e.cid_001 = r.field(0, QStringLiteral("cid_001")).asInt();
        e.identificador = r.field(0, QStringLiteral("identificador")).asString();
    }
    qrEmpresa = e;
    RecProj().sEmpFantasia = e.emp_003;
}

void TfrmMenu::carregaCaixaUsuario()
{
    // Reads the waiter's cash terminal setting, which limits the ribbon, and then passes it to the
    // search for the open cash register.
    const bool garcom = lerLogico(QStringLiteral("ckcaixa_garcom"));
    const QStringList abas = abasMenu();
    // Indexes 1 to 6 are the second to seventh tabs; the first and the eighth are not touched.
    // Setting the visibility both ways brings the tabs back when the setting is turned off.
    for (int a = 1; a <= 6; ++a)
        dxRibbon1->setTabVisible(a, !garcom);
    static const char *bloqueados[] = {"SAT/NFC-E EMITIDOS", "CANCELAR CUPOM", "REIMPRIMIR CUPOM",
                                       "DEVOLUÇÃO DE VENDA", "AUTO PESO",      "RESUMO GERAL"};
    // These buttons are disabled rather than hidden, because verifica_modulo_sistema decides the
    // visibility of buttons on this tab. The names go through UTF-8 for their accented letters.
    for (const char *legenda : bloqueados)
        if (QAbstractButton *b = botao(abas[0], QString::fromUtf8(legenda)))
            b->setEnabled(!garcom);
    core::carregaCaixaUsuario(conexao(), RecProj(), NomeDoTerminal(), garcom);
}

// ---------------------------------------------------------------------------------------------------------
// Timers

QString TfrmMenu::textoCaixa()
{
    const Projeto &s = RecProj();
    // Id 0 stands for no open register. tmStatusTimer compares this exact text to choose the red
    // colour, so the two must be changed together.
    if (s.iIDCaixa == 0)
        return QStringLiteral("CAIXA FECHADO");
    // The id is filled in first; the three texts then go in together, so a percent sign in the
    // user's name is not taken for a place mark.
    return QStringLiteral("CAIXA ABERTO: (%1 - %2) ABERTURA: %3 %4")
        .arg(s.iIDCaixa)
        .arg(s.sUsuarioCaixa, s.dCaixaDataAbertura.date().toString(QStringLiteral("dd/MM/yyyy")),
             s.dCaixaHoraAbertura.time().toString(QStringLiteral("hh:mm")));
}

void TfrmMenu::tmStatusTimer()
{
    const QString caixa = textoCaixa();
    // The qualifier picks the free function, since the form has a member of the same name that
    // receives the result below.
    QString versao = core::VersaoBDLocal(conexao());
    versao.replace(QStringLiteral(".0.0"), QString());
    this->VersaoBDLocal = versao;
    setWindowTitle(QStringLiteral("VANTORA - Versão Sistema: ") % GetFileVersion(QCoreApplication::applicationFilePath())
                   % QStringLiteral(" | Versão Banco:") % versao);
    lblUsuario->setText(QStringLiteral("USUÁRIO: ") + RecProj().sUsuario);
    lblServidor->setText(QStringLiteral("SERVIDOR: ") + conexao().params().host);
    lblCaixaUser->setText(caixa);
    lblCaixaUser->setStyleSheet(caixa == QLatin1String("CAIXA FECHADO") ? QStringLiteral("color: red;")
                                                                         : QStringLiteral("color: white;"));
    QString contato;
    // Other brands, or a missing first phone, leave the contact empty. The second phone is added
    // for city 4563 alone and is not shown without the first.
    if (campos.sSoftHouse.toUpper() == QLatin1String("DALVIX") && !contatoRevenda().telefone1.isEmpty()) {
        contato = QStringLiteral("CONTATO: ") + contatoRevenda().telefone1;
        if (qrEmpresa.cid_001 == 4563 && !contatoRevenda().telefone2.isEmpty())
            contato += QStringLiteral(" / ") + contatoRevenda().telefone2;
    }
    lblContato->setText(contato);
    lblEmpresa->setText(QStringLiteral("LIBERADO PARA: ") + RecProj().sEmp);
}

void TfrmMenu::TimerSATTimer()
{
    // Stopped before anything else, so the 10 seconds count from the end of one pass to the start
    // of the next, however long the queue takes.
    TimerSAT->stop();
    // A second entry while the queue is being worked leaves the timer stopped; the pass already
    // running starts it again when it ends.
    if (m_satAtivo)
        return;
    const QString pcMonitor = lerTexto(QStringLiteral("EDITMONITORPC"));
    if (!EhPCMonitorSAT(pcMonitor, NomeDoTerminal()))
        return; // off for good on every other PC
    m_satAtivo = true;
    // Restarts the timer on leaving the method, by return or by exception. Declared after the PC
    // check, so a PC that is not the monitor does not get its timer back. m_fechando is tested
    // because the window can be closed from within the queue's message loop.
    struct Religa {
        TfrmMenu *f;
        ~Religa()
        {
            f->m_satAtivo = false;
            if (!f->m_fechando)
                f->TimerSAT->start();
        }
    } religa{this};
    // With no issuer the guard above still restarts the timer, so one installed later is picked up
    // at a following tick.
    EmissorFiscal *emissor = servicosMenu().emissorFiscal;
    if (!emissor)
        return; // no issuer in this build: the jobs wait
    // Handling pending events from the queue keeps the window responsive, and is also why other
    // handlers, closing included, can run in the middle of a pass.
    ProcessaFilaSAT(conexao(), *emissor, [] { QCoreApplication::processEvents(); });
}

void TfrmMenu::TmImpMobileTimer()
{
    ImprimePedidosProducao();
}

bool TfrmMenu::ImprimePedidosProducao()
{
    ImpressaoProducao *imp = servicosMenu().impressaoProducao;
    // False means no pass was made: either there is no print service or one is already under way.
    if (!imp || m_impressaoAtiva)
        return false;
    // A repeating timer still counts as active inside its own tick, so a pass begun by the timer
    // restarts it. A direct call made while the timer was stopped leaves it stopped.
    const bool ligado = TmImpMobile->isActive();
    TmImpMobile->stop();
    m_impressaoAtiva = true;
    struct Religa {
        TfrmMenu *f;
        bool ligado;
        ~Religa()
        {
            f->m_impressaoAtiva = false;
            if (ligado && !f->m_fechando)
                f->TmImpMobile->start();
        }
    } religa{this, ligado};
    imp->TmImpMobileTimer();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Warnings

void TfrmMenu::AvisoNFCePendente()
{
    const Projeto &s = RecProj();
    // Without an open register there is nothing to look up, and the button keeps its present
    // state.
    if (s.iIDCaixa <= 0)
        return;
    pAvisoNFCe->setVisible(
        TDmPrincipal::temNFCePendente(conexao(), QString::number(s.iIDCaixa), QString::number(s.iEmp)));
}

void TfrmMenu::pAvisoNFCeClick()
{
    const QString classe = QStringLiteral("TfrmConsVendaSAT");
    if (!telaDisponivel(classe)) {
        informacao(textoTelaIndisponivel());
        return;
    }
    ArgumentosTela args;
    // The search starts 60 months back, that is five years before today.
    args.extras.insert(QStringLiteral("dataInicial"), agora().date().addMonths(-60));
    args.extras.insert(QStringLiteral("filtroTipoFiscal"), 1);
    args.extras.insert(QStringLiteral("filtroSituacao"), 3);
    args.extras.insert(QStringLiteral("pesquisar"), true);
    abreTela(classe, args, nullptr);
    // The screen is closed by now, so the check is repeated and the warning goes away if nothing
    // is left to send.
    AvisoNFCePendente();
}

void TfrmMenu::AvisaValidadeCertificado()
{
    const QString serie = lerTexto(QStringLiteral("EDNFCENUMSERIECERTIFICADO")).trimmed();
    ValidadeCertificado *leitor = servicosMenu().validadeCertificado;
    // Without a certificate serial in the settings, or without a reader for it, there is nothing
    // to warn about.
    if (serie.isEmpty() || !leitor) {
        pnlValidadeCertificado->hide();
        return;
    }
    const QDateTime venc = leitor->CertDataVenc(serie, lerInteiro(QStringLiteral("CBNFCETIPOEMISSAOSSLLIB"), 0));
    // Counts calendar days and ignores the hour: a certificate ending later today gives 0, one
    // that ended yesterday gives -1.
    const qint64 dias = agora().date().daysTo(venc.date());
    if (dias > 30) {
        pnlValidadeCertificado->hide();
        return;
    }
    QString texto;
    if (dias < 0)
        texto = QStringLiteral("Certificado digital \"expirado\", providencie a renovação imediatamente.");
    else if (dias == 0)
        texto = QStringLiteral("Certificado digital \"expira hoje\", providencie a renovação imediatamente.");
    else
        texto = QStringLiteral("Faltam ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(dias)
            + QStringLiteral(" dia(s) para expirar o certificado digital, providencie a renovação.");
    // Up to 10 days, expired ones included, is red; 11 to 20 is yellow; 21 to 30 is green. With 15
    // days left the panel reads "Faltam 15 dia(s)..." on yellow.
    if (dias <= 10)
        corValidadeCertificado = QColor(255, 100, 100);
    else if (dias <= 20)
        corValidadeCertificado = QColor(255, 255, 125);
    else
        corValidadeCertificado = QColor(192, 220, 192);
    pnlValidadeCertificado->setText(texto);
    pnlValidadeCertificado->setStyleSheet(QStringLiteral("background: %1; color: black; font-weight: bold; padding: 6px;")
                                              .arg(corValidadeCertificado.name()));
    pnlValidadeCertificado->show();
}

void TfrmMenu::AvisaEsoqueMinimo(int id_material, const QString &tipo_venda, double quantidade)
{
    // The sale type, in either letter case, selects which setting allows the warning; a letter not
    // listed, or an empty type, falls under the PDV setting.
    const QString tipo = tipo_venda.toUpper();
    QString chave;
    if (tipo == QLatin1String("M"))
        chave = QStringLiteral("CKAVISAESTOQUEMINIMOMESA");
    else if (tipo == QLatin1String("D"))
        chave = QStringLiteral("CKAVISAESTOQUEMINIMODELIVERY");
    else if (tipo == QLatin1String("C"))
        chave = QStringLiteral("CKAVISAESTOQUEMINIMOCOMANDA");
    else if (tipo == QLatin1String("B"))
        chave = QStringLiteral("CKAVISAESTOQUEMINIMOBALCAO");
    else
        chave = QStringLiteral("CKAVISAESTOQUEMINIMOPDV");
    // Tested before the query, so a terminal with the warning off does no database work for it.
    if (!lerLogico(chave))
        return;
    const Quantity qtd = Quantity::fromDouble(quantidade);
    // The database compares the stock left after this sale with the minimum. With minimum 10 and
    // stock 12, selling 3 leaves 9 and warns, selling 1 leaves 11 and does not. A minimum of zero
    // gives no warning, and a product with no stock row in its sector counts as having zero.
    const Result r = conexao().exec(
        QStringLiteral("select m.mat_003, coalesce(m.mat_014, 0) as minimo, coalesce(s.quantidade, 0) as estoque, "
                       "(coalesce(m.mat_014, 0) > 0 and coalesce(s.quantidade, 0) - cast(:qtd as numeric) "
                       "<= coalesce(m.mat_014, 0)) as atingiu "
                       "from materiais m left join setor_estoque_material s on s.id_material = m.mat_001 "
                       "and s.id_setor = m.id_setor and s.id_empresa = m.emp_001 "
                       "where m.mat_001 = :id and m.emp_001 = :emp"),
        Params{{QStringLiteral("qtd"), qtd.toSql()},
               {QStringLiteral("id"), id_material},
               {QStringLiteral("emp"), RecProj().iEmp}});
    // An empty result means the product does not belong to the session's company; it is passed
    // over silently.
    if (r.isEmpty() || !r.field(0, QStringLiteral("atingiu")).asBool())
        return;
    auto br = [](const Quantity &q) { return q.toBr(3); };
    MessageRequest req;
    // All three values go in with one call, so a product name containing "%2" is not replaced by
    // the stock. The stock shown is the one before this sale is deducted.
    req.text = QStringLiteral("O produto %1 atingiu seu estoque mínimo!\nEstoque atual: %2\nEstoque mínimo: %3")
                   .arg(r.field(0, QStringLiteral("mat_003")).asString(),
                        br(r.field(0, QStringLiteral("estoque")).asQuantity()),
                        br(r.field(0, QStringLiteral("minimo")).asQuantity()));
    req.title = QStringLiteral("Atenção");
    req.icon = MsgIcon::Error;
    dialogs().message(req, this);
}

// ---------------------------------------------------------------------------------------------------------
// Events

void TfrmMenu::keyPressEvent(QKeyEvent *ev)
{
    // Enter moves to the next control as Tab does. Escape is accepted and dropped, so it has no
    // effect on the main window.
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
        focusNextChild();
        ev->accept();
        return;
    }
    if (ev->key() == Qt::Key_Escape) {
        ev->accept();
        return;
    }
    QMainWindow::keyPressEvent(ev);
}

void TfrmMenu::contextMenuEvent(QContextMenuEvent *ev)
{
    QMenu menu(this);
    QAction *ibpt = menu.addAction(QStringLiteral("Atualiza Tabelas IBPT"));
    // exec waits until the menu closes and gives null when it is dismissed, which matches no
    // action.
    if (menu.exec(ev->globalPos()) == ibpt)
        guarded([this] {
            const QString classe = QStringLiteral("TfrmImportarIBPTax");
            if (!telaDisponivel(classe)) {
                informacao(textoTelaIndisponivel());
                return;
            }
            abreTela(classe, {}, nullptr);
        });
}

void TfrmMenu::closeEvent(QCloseEvent *ev)
{
    // Set before the timers are stopped: a SAT or print pass still in progress sees it on leaving
    // and does not start its timer again.
    m_fechando = true;
    TmImpMobile->stop();
    tmStatus->stop();
    TimerSAT->stop();
    QMainWindow::closeEvent(ev);
}

} // namespace core
