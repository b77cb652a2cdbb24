/*
 * Runs the login dialog and builds the session from the user who passes it. The first time the
 * dialog is shown it loads the companies and logins; the enter button checks the fields, has the
 * password verified and only then stores the chosen company in the session. A successful check
 * also fills the brand texts, the menu header and the mail account, which comes either from the
 * installation settings or from an HTTPS request. RecarregaSessao repeats that filling without a
 * password, and carregaCaixaUsuario looks up the open cash session, for which sessao.iEmp must
 * already be set.
 */
#include "core/uLogin.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/PasswordDigest.h"
#include "core/SuporteRemoto.h"
#include "core/uFuncoes.h"
#include "core/uPadrao.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace core {

ConfiguracaoInstalacao &instalacao()
{
    // One instance for the whole program, created on the first call. Callers get a reference, so a
    // change made through it is seen by each later reader; it has to be filled in before a login
    // reads it.
    static ConfiguracaoInstalacao c;
    return c;
}

// ---- mail account ----

std::optional<DadosContaEmail> InterpretaContaEmail(const QByteArray &json)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    // Anything but a well-formed JSON object gives an empty result, and so does a "data" member
    // that is missing or is not an object.
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject o = data.toObject();
    DadosContaEmail c;
    const QJsonValue porta = o.value(QStringLiteral("mailport"));
    // The port may arrive as text or as a number: "587" and 587 both give 587. A missing or
    // unreadable port becomes 0, and missing texts become empty strings, so a returned account is
    // not necessarily complete.
    c.porta = porta.isString() ? porta.toString().toInt() : porta.toInt();
    c.host = o.value(QStringLiteral("mailhost")).toString();
    c.usuario = o.value(QStringLiteral("mailusername")).toString();
    c.senha = o.value(QStringLiteral("mailpassword")).toString();
    return c;
}

// Blocks until the reply arrives or fails. Each kind of failure, from a wrong address to
// unreadable JSON, gives the same empty result, without a message or an exception.
std::optional<DadosContaEmail> BuscaContaEmailFabricante(const ConfiguracaoInstalacao &cfg)
{
    QUrl url(cfg.servidorFabricante);
    // The request carries credentials in a header that is merely base64-encoded, so any scheme but
    // https is refused before anything is sent.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Trailing slashes are removed so that the joined path has none doubled: "/api/" becomes
    // "/api/ami/dados/1" and a bare "/" becomes "/ami/dados/1".
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/ami/dados/1"));
    QNetworkRequest req(url);
    // codigoAutorizacao is encoded exactly as configured. Basic authentication expects user and
    // password joined by a colon, so the setting has to hold that joined form.
    req.setRawHeader("Authorization", "Basic " + cfg.codigoAutorizacao.toUtf8().toBase64());
    req.setRawHeader("Accept", "application/json");
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    // This replaces the system's list of authorities instead of adding to it; with the setting
    // filled in, only certificates from that path can vouch for the server.
    if (!cfg.caCertificados.isEmpty())
        ssl.setCaCertificates(QSslCertificate::fromPath(cfg.caCertificados));
    req.setSslConfiguration(ssl);
    // After 15 seconds without data the request is aborted, which also emits finished. Without
    // this limit a silent server would keep the loop below waiting.
    req.setTransferTimeout(15000);
    QNetworkAccessManager rede;
    QNetworkReply *resp = rede.get(req);
    // The nested loop makes the asynchronous request look like a plain call. The application still
    // handles its events meanwhile, so timers and input can run code before this function returns.
    QEventLoop loop;
    QObject::connect(resp, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    std::optional<DadosContaEmail> conta;
    if (resp->error() == QNetworkReply::NoError)
        conta = InterpretaContaEmail(resp->readAll());
    resp->deleteLater();
    return conta;
}

namespace {

// Replaces the HTTPS request when set; while empty, buscaConta falls back to
// BuscaContaEmailFabricante.
std::function<std::optional<DadosContaEmail>(const ConfiguracaoInstalacao &)> g_buscaConta;

std::optional<DadosContaEmail> buscaConta(const ConfiguracaoInstalacao &cfg)
{
    return g_buscaConta ? g_buscaConta(cfg) : BuscaContaEmailFabricante(cfg);
}

} // namespace

void setBuscaContaEmail(std::function<std::optional<DadosContaEmail>(const ConfiguracaoInstalacao &)> fn)
{
    // Passing an empty function brings the HTTPS request back.
    g_buscaConta = std::move(fn);
}

// ---- users ----

bool ConfereSenhaUsuario(Connection &c, int idUsuario, const QString &senha, const QString &armazenado)
{
    bool legado = false;
    if (!ConfereSenha(senha, armazenado, &legado))
        return false;
    // A password stored in the older form is replaced as soon as it has been confirmed, because
    // only then is the typed text at hand to compute the new digest. The condition on the old
    // value keeps a password changed since it was read from being overwritten.
    if (legado)
        c.exec(QStringLiteral("update usuarios set usu_004 = :digest where usu_001 = :id and usu_004 = :antigo"),
                            Params{{QStringLiteral("digest"), GeraDigestSenha(senha)},
                {QStringLiteral("id"), idUsuario},
                {QStringLiteral("antigo"), armazenado}});
    return true;
}

std::optional<UsuarioLogin> VerificaUsuario(Connection &c, const QString &login, const QString &senha)
{
    // The login is compared without regard to case, so "ana" also finds "ANA". Only users in
    // status 4 with no dat_001_3 are considered.
    const Result r = c.exec(QStringLiteral("select usu_001, usu_002, usu_004 from usuarios "
                                           "where upper(usu_003) = upper(:login) and sit_001 = 4 "
                                           "and dat_001_3 is null order by usu_001"),
                            Params{{QStringLiteral("login"), login}});
    // Several users may match the same login. They are tried in order of id and the first one
    // whose password fits is returned, so a wrong password on one row does not end the search.
    for (int i = 0; i < r.rowCount(); ++i) {
        const int id = r.field(i, 0).asInt();
        if (ConfereSenhaUsuario(c, id, senha, r.field(i, 2).asString()))
            return UsuarioLogin{id, r.field(i, 1).asString()};
    }
    return std::nullopt;
}

namespace {

// Fills everything in the session that depends on the user and the brand, but not the company,
// which btEntrarClick sets afterwards. Calls to aplica must precede the copy of sInfoDevSistema1
// into the menu header.
void carregaSessao(Connection &c, const UsuarioLogin &u, const QString &login, Projeto &sessao, CamposMenu &menu)
{
    // The brand comes from the company with the lowest number, whichever company the user chose.
    const Result emp = c.exec(QStringLiteral("select identificador from empresas order by emp_001 limit 1"));
    const QString marca = emp.isEmpty() ? QString() : emp.field(0, 0).asString();
    // Stays 1 when conf.ini is missing or REP/codigo is absent or not a number; ok tells those
    // cases from a code that really is 0.
    int revenda = 1;
    const QString ini = appPath(QStringLiteral("conf.ini"));
    if (QFileInfo::exists(ini)) {
        QSettings conf(ini, QSettings::IniFormat);
        bool ok = false;
        const int v = conf.value(QStringLiteral("REP/codigo")).toString().toInt(&ok);
        if (ok)
            revenda = v;
    }
    const ConfiguracaoInstalacao &cfg = instalacao();
    const QString marcaMaiuscula = marca.toUpper();
    auto aplica = [&](const QString &chave) {
        const auto it = cfg.marcas.constFind(chave);
        // A key that is not configured leaves the session's texts as they were, so an earlier
        // match stays in effect.
        if (it == cfg.marcas.constEnd())
            return;
        sessao.sInfoDevSistema1 = it->sInfoDevSistema1;
        sessao.sInfoDevSistema2 = it->sInfoDevSistema2;
        sessao.sSiteDevSistema = it->sSiteDevSistema;
    };
    // The order sets the priority, since each match overwrites the one before. With code 3, the
    // REP3 texts replace those of the brand tested here, while the brand tested last replaces
    // REP3.
    if (marcaMaiuscula == QLatin1String("BREVON"))
        aplica(QStringLiteral("BREVON"));
    if (revenda == 3)
        aplica(QStringLiteral("REP3"));
    if (marcaMaiuscula == QLatin1String("DALVIX"))
        aplica(QStringLiteral("DALVIX"));
    // The menu keeps the brand twice: in upper case for identificador and as stored in the
    // database for sSoftHouse.
    menu.identificador = marcaMaiuscula;
    menu.cabecalho = sessao.sInfoDevSistema1;
    menu.sSoftHouse = marca;

    sessao.sUsuario = u.nome;
    sessao.iUsuario = u.id;
    // Keeps the login as it was typed, which may differ in case from usu_003.
    sessao.sLoginUsuario = login;

    // This brand takes its mail account from the installation settings, so its login makes no
    // request.
    if (marcaMaiuscula == QLatin1String("DALVIX")) {
        sessao.MailPort = 587;
        sessao.MailHost = cfg.dalvixHost;
        sessao.MailUsername = cfg.dalvixUsuario;
        sessao.MailPassword = cfg.dalvixSenha;
        sessao.sSoftwareHouse = cfg.nomeRevendaDalvix;
    } else {
        sessao.sSoftwareHouse = cfg.nomeFabricante;
        // The lookup happens during the login, which waits for it. When it gives nothing, the
        // login still succeeds and the session keeps the mail fields it had before.
        if (const auto conta = buscaConta(cfg)) {
            sessao.MailPort = conta->porta;
            sessao.MailHost = conta->host;
            sessao.MailUsername = conta->usuario;
            sessao.MailPassword = conta->senha;
        }
    }
}

} // namespace

// On a failed check it returns before carregaSessao, so sessao and menu keep their previous
// contents.
bool Valida_Usuario(Connection &c, const QString &login, const QString &senha, Projeto &sessao, CamposMenu &menu)
{
    const auto u = VerificaUsuario(c, login, senha);
    if (!u)
        return false;
    carregaSessao(c, *u, login, sessao, menu);
    return true;
}

// Rebuilds the session from the login alone; no password is compared here. The filter for active
// users still applies, so a user deactivated in the meantime gives false and leaves the session as
// it was.
bool RecarregaSessao(Connection &c, const QString &login, Projeto &sessao, CamposMenu &menu)
{
    const Result r = c.exec(QStringLiteral("select usu_001, usu_002 from usuarios where upper(usu_003) = upper(:login) "
                                           "and sit_001 = 4 and dat_001_3 is null order by usu_001 limit 1"),
                            Params{{QStringLiteral("login"), login}});
    if (r.isEmpty())
        return false;
    carregaSessao(c, UsuarioLogin{r.field(0, 0).asInt(), r.field(0, 1).asString()}, login, sessao, menu);
    return true;
}

void carregaCaixaUsuario(Connection &c, Projeto &sessao, const QString &terminal, bool caixaGarcom)
{
    const Result emp = c.exec(QStringLiteral("select b_pdv_nao_coletivo from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), sessao.iEmp}});
    // A company that is not found counts as not having the flag.
    const bool naoColetivo = !emp.isEmpty() && emp.field(0, 0).asBool();
    // The search is narrowed to this terminal only when the company has the flag set and
    // caixaGarcom is false. In the other combinations the newest open cash session of the company
    // is taken, whatever its terminal.
    const bool soTerminal = naoColetivo && !caixaGarcom;
    Params p{{QStringLiteral("emp"), sessao.iEmp}};
    // Added only when the statement below contains :terminal, so that parameters and text stay in
    // step.
    if (soTerminal)
        p.append({QStringLiteral("terminal"), QVariant(terminal)});
    // PostgreSQL puts nulls first in a descending order, so without "nulls last" a row with no
    // opening date would win over the newest one. The left join keeps a cash session whose user no
    // longer exists.
    const Result r = c.exec(QStringLiteral("select c.id_caixa, c.data_abertura, c.hora_abertura, u.usu_002 "
                                           "from caixa c left join usuarios u on u.usu_001 = c.id_usuario "
                                           "where c.id_empresa = :emp and c.id_situacao = 4 ")
                                + (soTerminal ? QStringLiteral("and c.terminal = :terminal ") : QString())
                                + QStringLiteral("order by c.data_abertura desc nulls last, "
                                                 "c.hora_abertura desc nulls last limit 1"),
                            p);
    if (r.isEmpty()) {
        // An id of 0 means that no cash session is open. The opening date and time are not reset,
        // so they mean something only when the id is not 0.
        sessao.iIDCaixa = 0;
        sessao.sUsuarioCaixa.clear();
        return;
    }
    sessao.iIDCaixa = r.field(0, 0).asInt();
    sessao.dCaixaDataAbertura = r.field(0, 1).asDateTime();
    // Only the time of day counts here; the date part is the fixed one from dataNula().
    sessao.dCaixaHoraAbertura = QDateTime(dataNula().date(), r.field(0, 2).asTime());
    sessao.sUsuarioCaixa = r.field(0, 3).asString();
}

// ---- TfrmLogin ----

TfrmLogin::TfrmLogin(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("VANTORA"));
    // CustomizeWindowHint with only the title hint gives a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *teclas = new TeclasFormulario(this);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Realize o LOGIN"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    lbVersao = new QLabel(QStringLiteral("Versão ") + GetFileVersion(QCoreApplication::applicationFilePath()), this);
    raiz->addWidget(lbVersao);
    auto *form = new QFormLayout;
    lbEmpresa = new QLabel(QStringLiteral("Empresa"), this);
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    edUsuario = new QLineEdit(this);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(30);
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setMaxLength(30);
    edSenha->setEchoMode(QLineEdit::Password);
    form->addRow(lbEmpresa, cbEmpresa);
    form->addRow(QStringLiteral("Usuário"), edUsuario);
    form->addRow(QStringLiteral("Senha"), edSenha);
    raiz->addLayout(form);
    auto *botoes = new QHBoxLayout;
    btAcessoRemoto = new QPushButton(QStringLiteral("?"), this);
    btAcessoRemoto->setToolTip(QStringLiteral("Acesso Remoto"));
    btEntrar = new QPushButton(QStringLiteral("Entrar"), this);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    // Buttons in a QDialog are auto-default from the start, and a focused one would then take
    // Enter in place of "Entrar".
    for (QPushButton *b : {btAcessoRemoto, btEntrar, btFechar})
        b->setAutoDefault(false);
    btEntrar->setDefault(true);
    botoes->addWidget(btAcessoRemoto);
    botoes->addStretch(1);
    botoes->addWidget(btFechar);
    botoes->addWidget(btEntrar);
    raiz->addLayout(botoes);
    // Tab follows the screen and ends on "Entrar", the default button (TeclasFormulario orders it).

    conecta(btEntrar, this, &TfrmLogin::btEntrarClick);
    conecta(btFechar, this, &TfrmLogin::btFecharClick);
    conecta(btAcessoRemoto, this, &TfrmLogin::btAcessoRemotoClick);
    // Sees keys together with the widget they are meant for. It returns true for those it has
    // dealt with itself and false for the rest.
    teclas->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        const bool enter = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
        // Enter in the password, the last field, logs in.
        if (alvo == edSenha && enter) {
            btEntrarClick();
            return true;
        }
        if (alvo != cbEmpresa)
            return false;
        // Down opens the list instead of moving straight to the next company.
        if (ev->key() == Qt::Key_Down) {
            cbEmpresa->showPopup();
            return true;
        }
        // Enter on the company also tries to log in; if the user or password is still empty,
        // btEntrarClick says so and moves the focus there.
        if (enter) {
            btEntrarClick();
            return true;
        }
        return false;
    };
}

void TfrmLogin::FormShow()
{
    Connection &c = conexao();
    cbEmpresa->clear();
    // This entry takes index 0, so real companies start at 1. btEntrarClick relies on that to tell
    // whether one was chosen.
    cbEmpresa->addItem(QStringLiteral("SELECIONE..."));
    const Result emp = c.exec(QStringLiteral("select emp_001, emp_002, emp_003 from empresas order by emp_001"));
    for (int i = 0; i < emp.rowCount(); ++i) {
        // The list shows the name in upper case, the item data holds the company number, and the
        // next role holds the name as stored, which later goes into sEmp.
        cbEmpresa->addItem(emp.field(i, 1).asString().toUpper(), emp.field(i, 0).asInt());
        cbEmpresa->setItemData(cbEmpresa->count() - 1, emp.field(i, 1).asString(), Qt::UserRole + 1);
    }
    // A single company is selected at index 1 and its field hidden. With none or several, the
    // placeholder is selected and the field stays visible.
    const bool umaSo = emp.rowCount() == 1;
    cbEmpresa->setCurrentIndex(umaSo ? 1 : 0);
    cbEmpresa->setVisible(!umaSo);
    lbEmpresa->setVisible(!umaSo);

    const Result logins = c.exec(QStringLiteral("select usu_003 from usuarios where sit_001 = 4 order by usu_003"));
    QStringList lista;
    for (int i = 0; i < logins.rowCount(); ++i)
        lista << logins.field(i, 0).asString();
    // The login completes in the field itself: no list drops over "Senha" to take the Enter that goes on to it.
    auto *completar = new QCompleter(lista, edUsuario);
    // Matches the login query, which ignores case as well.
    completar->setCaseSensitivity(Qt::CaseInsensitive);
    completar->setCompletionMode(QCompleter::InlineCompletion);
    edUsuario->setCompleter(completar);

    const Result marca = c.exec(QStringLiteral("select identificador from empresas order by emp_001 limit 1"));
    // Gives the menu its brand before anyone has logged in; carregaSessao sets it again on
    // success.
    menu.sSoftHouse = marca.isEmpty() ? QString() : marca.field(0, 0).asString();
    (umaSo ? edUsuario : static_cast<QWidget *>(cbEmpresa))->setFocus();
}

void TfrmLogin::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // Qt sends this event again whenever the window is shown anew, and a second load would clear
    // the selected company. The flag is set before the load, so a load that fails is not repeated.
    if (!m_mostrado) {
        m_mostrado = true;
        guarded([this] { FormShow(); });
    }
}

bool TfrmLogin::Valida_Usuario(const QString &login, const QString &senha)
{
    // The core:: prefix is needed because the unqualified name would find this member and hide the
    // free function. The session filled is the shared one from RecProj(), while menu belongs to
    // the dialog.
    return core::Valida_Usuario(conexao(), login, senha, RecProj(), menu);
}

void TfrmLogin::btEntrarClick()
{
    // The login is trimmed but the password is not, since blanks may be part of it.
    const QString login = edUsuario->text().trimmed();
    if (login.isEmpty()) {
        dialogs().message({QStringLiteral("Favor informar o Usuário."), QStringLiteral("Atenção"), MsgIcon::None}, this);
        edUsuario->setFocus();
        return;
    }
    if (edSenha->text().isEmpty()) {
        dialogs().message({QStringLiteral("Favor informar a Senha."), QStringLiteral("Atenção"), MsgIcon::None}, this);
        edSenha->setFocus();
        return;
    }
    // Covers the placeholder at 0 as well as -1, which a combo box without a selection returns.
    const bool semEmpresa = cbEmpresa->currentIndex() <= 0;
    // Only the exact text "ADMIN" may go on without a company. The user lookup ignores case but
    // this comparison does not, so "admin" is asked to choose one.
    if (semEmpresa && login != QLatin1String("ADMIN")) {
        dialogs().message({QStringLiteral("Favor selecionar a Empresa."), QStringLiteral("Atenção"), MsgIcon::None},
                          this);
        cbEmpresa->setFocus();
        return;
    }
    if (!Valida_Usuario(login, edSenha->text())) {
        informacao(QStringLiteral("Usuário não permitido."));
        edUsuario->setFocus();
        return;
    }
    // The company is stored only after the password has been accepted. Without a choice, iEmp and
    // sEmp keep the values they already had.
    if (!semEmpresa) {
        RecProj().iEmp = cbEmpresa->currentData().toInt();
        RecProj().sEmp = cbEmpresa->currentData(Qt::UserRole + 1).toString();
    }
    accept();
}

void TfrmLogin::btFecharClick()
{
    reject();
}

void TfrmLogin::btAcessoRemotoClick()
{
    // The start-up's remote-support program (no company chosen yet: the first one).
    IniciaSuporteRemoto(instalacao(), 0, this);
}

bool Chama_Login(CamposMenu *menu)
{
    TfrmLogin dlg;
    const bool ok = dialogs().exec(&dlg) == QDialog::Accepted;
    // The menu data is copied out before the dialog is destroyed, and only after a successful
    // login; menu may be null when the caller does not need it. The session itself is already in
    // RecProj().
    if (ok && menu)
        *menu = dlg.menu;
    return ok;
}

} // namespace core
