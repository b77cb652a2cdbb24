/*
 * Runs the integration's main window around a login, a timed poll and the acceptance of orders.
 * Each showing of the window logs in; a successful login starts the timer, whose tick reloads both
 * order lists, rebuilds their panels and gives notice while new orders wait. Logins, polls,
 * uploads, order fetches and acceptances pass through ocupa, which drops a request made while
 * another is running. The window also lends callbacks to the API client and to the notice object,
 * and takes them back in its destructor.
 */
#include "sincrolar/uFmPrincipal.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "sincrolar/AceitaPedido.h"
#include "sincrolar/ConfigIntegracao.h"
#include "sincrolar/EnvioCardapio.h"
#include "sincrolar/uFmDetalhePedido.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sincrolar {

const QString TFmPrincipal::kTextoNovosPedidos = QStringLiteral("Existem novos pedidos para serem aceitos");

namespace {

const QString kMascara = QStringLiteral("********");

// Builds a scrolling column and returns its inner widget, handing the scroll area back through
// `area` for placement. The column starts with a single stretch that must stay its last entry: it
// pushes the panels to the top, and preencheLista counts on it when clearing and inserting.
QWidget *listaDePaineis(QWidget *pai, const QString &nome, QScrollArea **area)
{
    auto *conteudo = new QWidget;
    conteudo->setObjectName(nome);
    auto *v = new QVBoxLayout(conteudo);
    v->addStretch();
    *area = new QScrollArea(pai);
    (*area)->setWidgetResizable(true);
    (*area)->setWidget(conteudo);
    return conteudo;
}

} // namespace

TFmPrincipal::TFmPrincipal(TDMPrincipal &dm, platform::AvisosPrograma &avisos, QString arquivoSom, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_dm(dm), m_avisos(avisos), m_arquivoSom(std::move(arquivoSom))
{
    setObjectName(QStringLiteral("FmPrincipal"));
    setWindowTitle(QStringLiteral("Integração Lumerio"));
    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("LUMERIO - Integração com API"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    titulo->setFont(f);
    LblAtivo = new QLabel(this);
    LblAtivo->setObjectName(QStringLiteral("LblAtivo"));
    topo->addWidget(titulo, 1);
    topo->addWidget(LblAtivo);
    v->addLayout(topo);
    faixaAviso = new QLabel(this);
    faixaAviso->setObjectName(QStringLiteral("faixaAviso"));
    faixaAviso->setStyleSheet(QStringLiteral("background:#fff3c4; padding:6px; font-weight:bold"));
    faixaAviso->hide();
    v->addWidget(faixaAviso);

    abas = new QTabWidget(this);
    v->addWidget(abas, 1);
    auto *principal = new QWidget;
    auto *g = new QGridLayout(principal);
    QScrollArea *areaNovos = nullptr, *areaOutros = nullptr;
    DBCtrlGrid3 = listaDePaineis(principal, QStringLiteral("DBCtrlGrid3"), &areaNovos);
    DBCtrlGrid1 = listaDePaineis(principal, QStringLiteral("DBCtrlGrid1"), &areaOutros);
    g->addWidget(new QLabel(QStringLiteral("Pedidos Novos")), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Pedidos Integralizados")), 0, 1);
    g->addWidget(areaNovos, 1, 0);
    g->addWidget(areaOutros, 1, 1);
    abas->addTab(principal, QStringLiteral("Principal"));

    auto *config = new QWidget;
    auto *form = new QFormLayout(config);
    edtEmail = new QLineEdit(config);
    edtSenha = new QLineEdit(config);
    edtToken = new QLineEdit(config);
    for (QLineEdit *e : {edtEmail, edtSenha, edtToken})
        e->setReadOnly(true);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtToken->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login"), edtEmail);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    form->addRow(QStringLiteral("Token"), edtToken);
    BitBtn1 = new QPushButton(QStringLiteral("Login"), config);
    BitBtn2 = new QPushButton(QStringLiteral("Enviar Categorias e Produtos para o APP"), config);
    BitBtn3 = new QPushButton(QStringLiteral("Conectar ao banco de dados"), config);
    BitBtn3->setToolTip(QStringLiteral("Conecta ao banco de dados e lê a empresa de novo"));
    form->addRow(BitBtn1);
    form->addRow(BitBtn2);
    form->addRow(BitBtn3);
    abas->addTab(config, QStringLiteral("Configurações"));

    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    abas->addTab(Memo1, QStringLiteral("Logs"));

    TimePedidos = new QTimer(this);
    // Only the interval is set here, 15 seconds; the timer first runs after a successful login in
    // entra.
    TimePedidos->setInterval(15000);
    // One order window is created and reused for every "Ver" click; the parent deletes it.
    FmDetalhePedido = new TFmDetalhePedido(m_dm.api, this);

    // The button goes to LoginClick, which reports a silent server, and not to BitBtn1Click, the
    // quiet login used by showEvent.
    core::conecta(BitBtn1, this, &TFmPrincipal::LoginClick);
    core::conecta(BitBtn2, this, &TFmPrincipal::BitBtn2Click);
    core::conecta(BitBtn3, this, &TFmPrincipal::BitBtn3Click);
    core::conecta(TimePedidos, &QTimer::timeout, this, [this] { TimePedidosTimer(); });
    // setPlainText replaces the content, so the log tab holds just the latest text received.
    m_dm.api.setRegistro([this](const QString &texto) { Memo1->setPlainText(texto); });

    // The notices get their outlet once, at construction: tray balloons and tooltip when a tray
    // exists, otherwise the yellow banner. Without a tray TrayIcon1 stays null, which changeEvent
    // and Abrir test.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1 = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("Abrir"), this, [this] { Abrir(); });
        TrayIcon1->setContextMenu(menu);
        connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                Abrir();
        });
        m_avisos.aoNotificar = [this](const QString &titulo, const QString &texto) {
            TrayIcon1->showMessage(titulo, texto, QSystemTrayIcon::Information);
        };
        m_avisos.aoDefinirDica = [this](const QString &dica) { TrayIcon1->setToolTip(dica); };
    } else {
        m_avisos.aoNotificar = [this](const QString &titulo, const QString &texto) {
            faixaAviso->setText(titulo + QStringLiteral(": ") + texto);
            faixaAviso->show();
        };
        m_avisos.aoDefinirDica = [this](const QString &dica) { faixaAviso->setToolTip(dica); };
    }
    m_avisos.bipe = [] { QApplication::beep(); };

    // Both calls give the window a defined look before the first login, which runs only after it
    // is shown.
    mostraEstado(false);
    mostraEmpresa();
    resize(980, 640);
}

TFmPrincipal::~TFmPrincipal()
{
    // The client and the notice object are held by reference and do not belong to this window, so
    // the callbacks that captured `this` are emptied before it goes. `bipe` captures nothing and
    // can stay.
    m_dm.api.setRegistro({});
    m_avisos.aoNotificar = {};
    m_avisos.aoDefinirDica = {};
}

// Returns whether the work was started, not whether it succeeded: an exception is handled by
// core::guarded and the result is still true. Callers that need the outcome set a variable inside
// the work, as `listou` does. The flag is a plain bool, meant for re-entry through the event loop
// of one thread and not for several threads.
bool TFmPrincipal::ocupa(const std::function<void()> &trabalho)
{
    if (m_ocupado)
        return false;
    m_ocupado = true;
    core::guarded(trabalho);
    m_ocupado = false;
    return true;
}

void TFmPrincipal::mostraEstado(bool ativo)
{
    LblAtivo->setText(ativo ? QStringLiteral("Integração Ativa") : QStringLiteral("Integração Desativada"));
    LblAtivo->setStyleSheet(ativo ? QStringLiteral("color: green; font-weight: bold")
                                  : QStringLiteral("color: orangered; font-weight: bold"));
}

void TFmPrincipal::mostraEmpresa()
{
    // Called after every login or company read, successful or not, so the fields follow what m_dm
    // holds at that moment.
    edtEmail->setText(m_dm.emailApp());
    // The password's digest and the token are never put in a field: only that they exist.
    edtSenha->setText(m_dm.temSenhaApp() ? kMascara : QString());
    edtToken->setText(m_dm.logado() ? kMascara : QString());
}

void TFmPrincipal::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The zero timer lets the show event finish first, so the window can appear before the login
    // makes it wait. Coming back from the tray shows the window again and therefore logs in again.
    QTimer::singleShot(0, this, [this] { BitBtn1Click(); });
}

void TFmPrincipal::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Without a tray icon the window simply stays minimised in the taskbar; hiding it there would
    // leave no way to bring it back. The hiding is deferred until the state change has been
    // handled.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && TrayIcon1) {
        QTimer::singleShot(0, this, [this] {
            hide();
            TrayIcon1->show();
        });
    }
}

void TFmPrincipal::Abrir()
{
    // The icon is visible only while the window is hidden in the tray.
    if (TrayIcon1)
        TrayIcon1->hide();
    showNormal();
    raise();
    activateWindow();
}

void TFmPrincipal::BitBtn1Click()
{
    entra(false);
}

void TFmPrincipal::LoginClick()
{
    entra(true);
}

void TFmPrincipal::entra(bool avisaSemResposta)
{
    // Filled inside the work and shown after it, so that ocupa is already free while the error box
    // is open. It stays empty on success, on a refused login, and when ocupa skipped the work, and
    // then no box appears.
    QString semResposta;
    ocupa([&] {
        try {
            m_dm.login();
            TimePedidos->start();
            mostraEstado(true);
        } catch (const platform::ErroSemRespostaLumerio &e) {
            TimePedidos->stop();
            mostraEstado(false);
            semResposta = e.mensagem();
        } catch (const std::exception &) {
            // A refused login is shown only by the state label.
            TimePedidos->stop();
            mostraEstado(false);
        }
        // Reached on success and after both handlers, so the token mask matches the login state
        // just set.
        mostraEmpresa();
    });
    if (avisaSemResposta && !semResposta.isEmpty())
        core::erroDetalhado(QStringLiteral("O servidor do aplicativo de delivery não responde: o login não foi feito.\r\n"
                                           "Confira o endereço do aplicativo (BASE_URL, seção [API]) em %1 e a conexão com a "
                                           "internet, e tente o login de novo.")
                                .arg(QDir::toNativeSeparators(CaminhoIntegracaoINI())),
                            semResposta);
}

void TFmPrincipal::BitBtn2Click()
{
    ocupa([this] { EnviaCardapio(m_dm.conexao, m_dm.api); });
}

void TFmPrincipal::BitBtn3Click()
{
    ocupa([this] {
        try {
            m_dm.abreEmpresa();
        } catch (...) {
            mostraEmpresa();
            throw;
        }
        mostraEmpresa();
    });
}

void TFmPrincipal::ListarPedidos()
{
    // `hoje` is asked on every poll, so a program left running past midnight moves on to the new
    // day. If this call throws, the panels are not rebuilt.
    m_dm.listarPedidos(hoje());
    preencheLista(DBCtrlGrid3, m_dm.TabPedido, true);
    preencheLista(DBCtrlGrid1, m_dm.TabPedido2, false);
}

void TFmPrincipal::TimePedidosTimer()
{
    // The timer waits while the poll runs and while its error box is open.
    TimePedidos->stop();
    // Stays false when the poll threw or when ocupa was busy. In both cases the lists tell nothing
    // new, so there is neither a ring nor a hidden banner.
    bool listou = false;
    ocupa([&] {
        ListarPedidos();
        listou = true;
    });
    // The notice repeats on each successful poll for as long as new orders remain: two waiting
    // orders ring once per tick, not twice.
    if (listou && !m_dm.TabPedido.isEmpty()) {
        m_avisos.tocaSom(m_arquivoSom);
        m_avisos.defineDica(kTextoNovosPedidos);
        m_avisos.notifica(QStringLiteral("LUMERIO - Integra"), kTextoNovosPedidos);
    } else if (listou) {
        // A successful poll with no new orders withdraws the banner; with a tray it was never
        // shown and this does nothing.
        faixaAviso->hide();
    }
    // The timer was stopped above, so this restart is what keeps the polling alive, after failed
    // or skipped polls too. Without a login it stays stopped until entra starts it.
    if (m_dm.logado())
        TimePedidos->start();
}

void TFmPrincipal::preencheLista(QWidget *grade, const QList<platform::PedidoLumerio> &pedidos, bool novos)
{
    // `grade` must come from listaDePaineis: the cast is unchecked and relies on its vertical
    // layout.
    auto *v = static_cast<QVBoxLayout *>(grade->layout());
    // Entries are taken from the front until one is left, the trailing stretch. With three panels
    // the count goes 4, 3, 2, 1.
    while (v->count() > 1) {
        QLayoutItem *it = v->takeAt(0);
        if (QWidget *w = it->widget()) {
            // Later: the panel's button may be the one whose click is running.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting it does not delete the panel,
        // which is scheduled separately above.
        delete it;
    }
    for (int i = 0; i < pedidos.size(); ++i) {
        const platform::PedidoLumerio &p = pedidos[i];
        auto *painel = new QFrame(grade);
        painel->setObjectName(QStringLiteral("painelPedido"));
        painel->setFrameShape(QFrame::StyledPanel);
        auto *g = new QGridLayout(painel);
        g->addWidget(new QLabel(QStringLiteral("PEDIDO: %1").arg(p.id_pedido)), 0, 0);
        g->addWidget(new QLabel(QStringLiteral("DATA DO PEDIDO: ") + p.dt_pedido), 0, 1);
        g->addWidget(new QLabel(QStringLiteral("NOME: ") + p.nome), 1, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("END.: ") + QStringList{p.endereco, p.complemento, p.local}.join(QStringLiteral(" "))),
                     2, 0, 1, 2);
        g->addWidget(new QLabel(p.telefone), 3, 0);
        auto *tipo = new QLabel(p.tipoExibicao());
        tipo->setObjectName(QStringLiteral("tipo"));
        g->addWidget(tipo, 3, 1);
        g->addWidget(new QLabel(QStringLiteral("VALOR: ") + FormataReais(p.vl_total)), 4, 0);
        auto *botoes = new QHBoxLayout;
        auto *ver = new QToolButton(painel);
        ver->setObjectName(QStringLiteral("Image4"));
        ver->setText(QStringLiteral("Ver"));
        ver->setToolTip(QStringLiteral("Visualisar pedido"));
        // The button captures the row index and which list it belongs to, and the order is looked
        // up on click. The order of the panels must therefore match the order of the list.
        core::conecta(ver, &QToolButton::clicked, this, [this, novos, i] { visualizaPedido(novos, i); });
        botoes->addWidget(ver);
        if (novos) {
            auto *aceitar = new QToolButton(painel);
            aceitar->setObjectName(QStringLiteral("Image5"));
            aceitar->setText(QStringLiteral("Aceitar"));
            aceitar->setToolTip(QStringLiteral("Aceitar Pedido"));
            core::conecta(aceitar, &QToolButton::clicked, this, [this, i] { aceitaPedido(i); });
            botoes->addWidget(aceitar);
        }
        g->addLayout(botoes, 4, 1);
        // Inserts before the stretch, which keeps the list's order: the first panel goes to index
        // 0 (count 1), the third to index 2 (count 3).
        v->insertWidget(v->count() - 1, painel);
    }
}

void TFmPrincipal::visualizaPedido(bool novos, int linha)
{
    const QList<platform::PedidoLumerio> &lista = novos ? m_dm.TabPedido : m_dm.TabPedido2;
    if (linha < 0 || linha >= lista.size())
        return;
    // The number is copied out before the fetch, so nothing refers to the list once events are
    // being served.
    const qint64 pedido = lista[linha].id_pedido;
    ocupa([&] { FmDetalhePedido->carrega(pedido); });
    // Opened outside ocupa, so polls continue while the user reads the order.
    core::dialogs().exec(FmDetalhePedido);
}

void TFmPrincipal::aceitaPedido(int linha)
{
    if (linha < 0 || linha >= m_dm.TabPedido.size())
        return;
    // Read once: the poll may reload the list while a box of this acceptance is open.
    const PedidoCapturado pedido = capturaPedido(m_dm.TabPedido[linha]);
    // Runs the acceptance as one piece of work: fetch the items, settle the customer, then write
    // the sale and confirm it to the app. The polls that fall due meanwhile are skipped, and the
    // panels are not rebuilt here but by the next successful poll.
    ocupa([&] {
        const platform::DetalhePedidoLumerio detalhe = platform::lePedidoLumerio(m_dm.api.JsonPedidoByIdAPI(pedido.id_pedido), pedido.id_pedido);
        int cliente = 0;
        // The customer is settled only for an order that has no sale yet. One that already has a
        // sale goes on with customer 0, without a phone search or a second registration.
        if (VendaDoPedido(m_dm.conexao, pedido.id_pedido) == 0) {
            cliente = ProcuraClientePorTelefone(m_dm.conexao, pedido.telefone);
            if (cliente == 0) {
                core::informacao(QStringLiteral("Telefone não encontrado, Favor cadastrar o cliente?"),
                                 QStringLiteral("Informação do Sistema"));
                cliente = CriaClienteDoPedido(m_dm.conexao, pedido);
                // Still 0 after the registration step means there is no customer to sell to. Abort
                // leaves the work before anything of the sale is written.
                if (cliente == 0) {
                    core::aviso(QStringLiteral("O Cliente não foi cadastrado. Importação cancelada!"));
                    throw core::Abort();
                }
            }
        }
        // Failures of the sale's transaction and of the status leave the order new: no box, a line in the log tab.
        QString erro;
        if (GravaEConfirma(m_dm.conexao, m_dm.api, cliente, detalhe, &erro) != ResultadoAceite::Aceito)
            Memo1->setPlainText(QStringLiteral("Pedido %1 não aceito: %2").arg(pedido.id_pedido).arg(erro));
    });
}

} // namespace sincrolar
