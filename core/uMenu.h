#pragma once
// The main form frmMenu: start-up of the session (database, terminal settings, login, company, cash
// register), the ribbon of every feature, the session labels, the warnings and the three timers.
#include "core/ConfiguracaoXML.h"
#include "core/Permissoes.h"
#include "core/RegistroTelas.h"
#include "core/uLogin.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace core {

class TfrmMenu;

// One entry of the ribbon.
struct ItemMenu {
    QString aba;            // tab caption
    QString grupo;          // group caption
    QString legenda;        // button caption
    QString suspenso;       // caption of the group's drop-down button holding the entry; empty: a large button
    QString tela;           // screen class opened
    QString chaveTela;      // terminal setting that, when true, opens telaAlternativa instead
    QString telaAlternativa;
    ArgumentosTela args;    // numero, texto, verificaAcesso, lista, extras
    const char *permissao = nullptr; // permission column checked before the screen opens
    ModoPermissao modo = ModoPermissao::Propria;
    QString chaveMantem;    // terminal setting that, when true, keeps the screen alive after it closes
    bool atualizaAposConfiguracao = false; // refresh company, cash register and modules afterwards
    std::function<void(TfrmMenu &)> rotina; // a routine of the main form instead of a screen
    bool naoConstruida = false; // a routine this version does not have yet (shown greyed)
};

// The ribbon, tab by tab in order (the last tab, "9 - AJUDA", has no entries and stays hidden).
QStringList abasMenu();
QList<ItemMenu> itensMenu();
// The two letters of a ribbon button's picture: the first letter or digit of its first words ("ENTRADA
// (SUPRIMENTO)" gives "ES"); words of one or two letters after the first are left out.
QString iniciaisBotao(const QString &legenda);

// Module settings and the captions of the ribbon buttons each shows or hides.
struct ModuloMenu {
    QString chave;
    QStringList legendas;
};
QList<ModuloMenu> modulosMenu();

// Company row of the session.
struct EmpresaSessao {
    int id = 0;
    QString emp_002, emp_003;
    int cid_001 = 0;
    QString identificador;
};

// Installation data of the session labels (the reseller's contact numbers for the brand DALVIX).
struct ContatoRevenda {
    QString telefone1, telefone2;
};
ContatoRevenda &contatoRevenda();

class TfrmMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMenu(QWidget *parent = nullptr);
    ~TfrmMenu() override;

    // ---- components ----
    ConfiguracaoXML cdsCFG;
    QTabWidget *dxRibbon1 = nullptr;
    QLabel *imgLOGO = nullptr;
    QWidget *PnlMonitorImpressao = nullptr;
    QPlainTextEdit *log = nullptr;
    QPushButton *btLimparMsgs = nullptr;
    QPushButton *pAvisoNFCe = nullptr; // clickable warning panel
    QLabel *pnlValidadeCertificado = nullptr;
    QLabel *lblUsuario = nullptr, *lblServidor = nullptr, *lblCaixaUser = nullptr, *lblContato = nullptr,
           *lblEmpresa = nullptr;
    QTimer *TmImpMobile = nullptr; // 15 s: production print
    QTimer *tmStatus = nullptr;    // 30 s: caption and session labels
    QTimer *TimerSAT = nullptr;    // 10 s: shared SAT queue

    CamposMenu campos;             // identificador, cabecalho, sSoftHouse (set by the login)
    EmpresaSessao qrEmpresa;       // the session's company
    QString VersaoBDLocal;
    QString DirPadrao;
    bool usa_touch = false;
    QColor corValidadeCertificado; // colour of the certificate warning when shown

    // Opens the database (both connections and the upgrade); by default AbreDATABASE on the program's
    // connections. False leaves the connection closed.
    std::function<bool()> abreBanco;
    // The login; by default Chama_Login.
    std::function<bool(CamposMenu *)> login;
    // The internet check of the remote-support start; by default the installation's (InternetDaInstalacao).
    std::function<bool()> internetDisponivel;

    // ---- lifecycle ----
    // Creation: database, fixed session flags, terminal settings, SAT set-up, TEF copy, first-run writes,
    // certificate warning. False when the database is not open.
    bool FormCreate();
    // Shown: login (false: the program ends), backup, company, cash register, labels, timers, modules,
    // warnings, version check.
    bool FormShow();
    void verifica_modulo_sistema();
    // Reads the company row of the session (qrEmpresa) and its trade name into the session.
    void qrEmpresaOpen();
    // The session's open cash register; on a waiter's cash terminal the back-office tabs are hidden.
    void carregaCaixaUsuario();

    // ---- timers and warnings ----
    void tmStatusTimer();
    void TimerSATTimer();
    void TmImpMobileTimer();
    // Runs the production-print pass now (the send-to-kitchen actions call it). False when no pass ran
    // because one is already running or no printer service is installed.
    bool ImprimePedidosProducao();
    void AvisoNFCePendente();
    void pAvisoNFCeClick();
    void AvisaValidadeCertificado();
    void AvisaEsoqueMinimo(int id_material, const QString &tipo_venda, double quantidade);
    // The cash text of the session labels.
    static QString textoCaixa();

    // ---- menu ----
    // The button of a caption in a tab (nullptr when there is none); entries of drop-downs are actions.
    QAbstractButton *botao(const QString &aba, const QString &legenda) const;
    QAction *acao(const QString &aba, const QString &legenda) const;
    // Runs a ribbon entry: permission check, screen creation, modal show, free.
    void executaItem(const ItemMenu &item);
    // Marks the buttons whose screens are not available in this build.
    void atualizaDisponibilidade();
    // "SUPORTE REMOTO": for the brand DALVIX the program of the start-up (IniciaSuporteRemoto), for other brands
    // the first program of the "Suporte" folder.
    void SuporteRemoto();
    // "BACKUP": asks, then runs the backup with its messages.
    void ExecutaBackupMenu();
    // "EXPORTAR BALANÇA": the scale load file of a family ("T" Toledo MGV6, "F" Filizola Smart; empty: a family
    // this build does not write).
    void ExportaArquivoBalanca(const QString &letra);
    // Appends a line to the print log panel.
    void registraLog(const QString &texto);

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    void contextMenuEvent(QContextMenuEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;

private:
    void montaRibbon();
    void montaCorpo();
    QString classeDe(const ItemMenu &item) const;
    void abreTela(const QString &classe, ArgumentosTela args, const ItemMenu *item);

    QList<ItemMenu> m_itens;
    struct Controle {
        int item;
        QPointer<QAbstractButton> botao;
        QPointer<QAction> acao;
    };
    QList<Controle> m_controles;
    bool m_satAtivo = false;
    bool m_impressaoAtiva = false;
    bool m_fechando = false;
};

// The process-wide main form (set by the program; nullptr in tests that do not create one).
TfrmMenu *frmMenu();
void setFrmMenu(TfrmMenu *f);

// A sale screen's title: the session's heading text (when the login set one) and the screen's name.
QString tituloComCabecalho(const QString &tela);

} // namespace core
