#pragma once
// Sincrolar's main window: the app orders of the day (new and others), the login state, the settings tab with
// the menu upload, the log tab, and the tray icon with its notices.
#include "platform/AvisosPrograma.h"
#include "sincrolar/DMPrincipal.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace sincrolar {

class TFmDetalhePedido;

class TFmPrincipal : public QWidget {
    Q_OBJECT
public:
    // `avisos` plays the ring and shows the notices (the window tells it where they go).
    TFmPrincipal(TDMPrincipal &dm, platform::AvisosPrograma &avisos, QString arquivoSom, QWidget *parent = nullptr);
    ~TFmPrincipal() override;

    // Today's date for the poll (the system clock by default).
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    // The login of every showing: a failure only turns the integration off.
    void BitBtn1Click();
    // The "Login" button: the same, and when the app's server does not answer (or has no address) it says so.
    void LoginClick();
    void BitBtn2Click();
    void BitBtn3Click();
    // The timer's tick: the poll, then the ring and the notice while new orders wait.
    void TimePedidosTimer();
    // The panels' images: the order view (either list) and the acceptance (new list).
    void visualizaPedido(bool novos, int linha);
    void aceitaPedido(int linha);
    // Minimising: to the tray (or the taskbar when there is no tray); "Abrir": back in normal state.
    void Abrir();

    QLabel *LblAtivo;
    QTabWidget *abas;
    QWidget *DBCtrlGrid3, *DBCtrlGrid1; // new orders, the day's others
    QLineEdit *edtEmail, *edtSenha, *edtToken;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    QPlainTextEdit *Memo1;
    QLabel *faixaAviso; // the notice when there is no system tray
    QTimer *TimePedidos;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    TFmDetalhePedido *FmDetalhePedido;

    static const QString kTextoNovosPedidos;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void ListarPedidos();
    void mostraEstado(bool ativo);
    void mostraEmpresa();
    void preencheLista(QWidget *grade, const QList<platform::PedidoLumerio> &pedidos, bool novos);
    // Runs a piece of work unless another is running (the client serves events while it waits).
    bool ocupa(const std::function<void()> &trabalho);
    void entra(bool avisaSemResposta);

    TDMPrincipal &m_dm;
    platform::AvisosPrograma &m_avisos;
    QString m_arquivoSom;
    bool m_ocupado = false;
};

} // namespace sincrolar
