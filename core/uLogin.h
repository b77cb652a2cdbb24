#pragma once
// The login: the user check with the password digest, the session's brand texts and mail account, the
// open cash register of the session, and the login form TfrmLogin.
#include "core/Projeto.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class Connection;

// Brand texts of one reseller.
struct TextosMarca {
    QString sInfoDevSistema1, sInfoDevSistema2, sSiteDevSistema;
};

// Installation data of the login (app/ fills it from the installation's settings; nothing is built in).
struct ConfiguracaoInstalacao {
    // Brand texts by key: a brand code ("BREVON", "DALVIX") or "REP<n>" for reseller code n.
    QHash<QString, TextosMarca> marcas;
    QString servidorFabricante;      // https address of the maker's server
    QString codigoAutorizacao;       // the six-digit value of the mail-settings request
    QString nomeFabricante;          // shown as the software house for every other brand
    QString nomeRevendaDalvix;       // the DALVIX reseller's display name
    QString dalvixHost, dalvixUsuario, dalvixSenha; // its mailbox (port 587)
    QString caCertificados;          // CA bundle for the maker's server (the system's when empty)
    QString programaAcessoRemoto;    // path of the remote-support program
    QString programaAcessoRemoto2;   // the second one, for the companies of city 4563
    QStringList enderecosInternet;   // probe addresses of the internet check ("host:port" or URLs)
    QString urlConsultaCnpj;         // https address of the CNPJ lookup gateway (none: no lookup)
    QString caConsultaCnpj;          // CA bundle for the gateway (the system's when empty)
    QString nuvemHost, nuvemUsuario, nuvemSenha; // default cloud server of the settings screen's reset
    QString urlAtualizacoes;         // https address of the maker's update folder
    QByteArray chavePublicaAtualizacao; // PEM public key the updaters are signed with
};
ConfiguracaoInstalacao &instalacao();

// Reads the installation's settings file (CONF/INSTALACAO.INI of the application folder by default) into
// instalacao(); false, with nothing changed, when there is no such file. Passwords and the authorisation
// value are kept protected for this machine: one found in the clear is used and written back protected.
// A relative path of the updaters' public key is taken from the application folder.
bool CarregaInstalacao(const QString &arquivo = {});

struct DadosContaEmail {
    int porta = 0;
    QString host, usuario, senha;
};
// Reads the "data" object of the mail-settings answer; nothing when it is not one.
std::optional<DadosContaEmail> InterpretaContaEmail(const QByteArray &json);
// GET <servidor>/ami/dados/1 over verified HTTPS; nothing on any failure (plain http is refused).
std::optional<DadosContaEmail> BuscaContaEmailFabricante(const ConfiguracaoInstalacao &cfg);
// The fetch the login uses (tests install a fake; empty restores the HTTPS one).
void setBuscaContaEmail(std::function<std::optional<DadosContaEmail>(const ConfiguracaoInstalacao &)> fn);

// Main-form fields the login sets.
struct CamposMenu {
    QString identificador; // brand code, upper-cased
    QString cabecalho;     // one-line brand text
    QString sSoftHouse;    // brand code as stored
};

struct UsuarioLogin {
    int id = 0;
    QString nome;
};

// Checks a typed password against a user's stored one; a clear value from an older version that matches
// is replaced by its digest.
bool ConfereSenhaUsuario(Connection &c, int idUsuario, const QString &senha, const QString &armazenado);
// The active (status 4), live user with that login (any letter case) and that password.
std::optional<UsuarioLogin> VerificaUsuario(Connection &c, const QString &login, const QString &senha);
// The user check of the login: on success fills the session, brand texts and mail account.
bool Valida_Usuario(Connection &c, const QString &login, const QString &senha, Projeto &sessao, CamposMenu &menu);
// Reloads the session of a user by login, without a password (after the users register changed it).
bool RecarregaSessao(Connection &c, const QString &login, Projeto &sessao, CamposMenu &menu);
// Finds the open cash register of the session's company (only this terminal's when the company's
// b_pdv_nao_coletivo is set and this is not a waiter's cash terminal) and fills the cash fields.
void carregaCaixaUsuario(Connection &c, Projeto &sessao, const QString &terminal, bool caixaGarcom);

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr);

    QLabel *lbEmpresa = nullptr;
    QComboBox *cbEmpresa = nullptr;
    QLineEdit *edUsuario = nullptr;
    QLineEdit *edSenha = nullptr;
    QPushButton *btEntrar = nullptr, *btFechar = nullptr, *btAcessoRemoto = nullptr;
    QLabel *lbVersao = nullptr;
    CamposMenu menu; // brand fields for the main form

    // Fills the company list and the login completion (run when first shown).
    void FormShow();
    void btEntrarClick();
    void btFecharClick();
    void btAcessoRemotoClick();
    bool Valida_Usuario(const QString &login, const QString &senha);

protected:
    void showEvent(QShowEvent *ev) override;

private:
    bool m_mostrado = false;
};

// Creates the login form and shows it; false when it did not end with OK (the program then ends).
bool Chama_Login(CamposMenu *menu = nullptr);

} // namespace core
