#pragma once
// The data module: the second database connection, the pending NFC-e check, the NF-e status window and
// the iFood refresh token file.
#include "core/Database.h"

#include <QString>

#include <QPointer>

class QLabel;
class QWidget;

namespace core {

// What the NF-e component is doing, as its status-change event reports it.
enum class StatusNFe {
    Ocioso,          // idle
    StatusServico,   // service status
    Envio,           // sending
    Retorno,         // receiving the answer
    Consulta,        // query
    Cancelamento,    // cancellation
    Inutilizacao,    // number-range voiding
    Recibo,          // receipt query
    Cadastro,        // taxpayer register query
    Email,           // e-mail
    CartaCorrecao,   // correction letter
    Evento,          // event
    Processando,     // processing
    Outro,           // any other activity (distribution, downloads, ...): no window change
};

// Text the status window shows for a status; empty for idle and any other.
QString textoStatusNFe(StatusNFe status);
// The same while an NFC-e is issued ("Enviando dados da NFCe...").
QString textoStatusNFCe(StatusNFe status);

// Receiver of the NF-e component's status changes (the fiscal subsystems call it on every change).
class StatusNFeListener {
public:
    virtual ~StatusNFeListener() = default;
    virtual void statusNFeMudou(StatusNFe status) = 0;
};

// The borderless NF-e status window ("NFe"), centred on the main window, with the label lblStatus.
class TfrmStatus;

class TDmPrincipal : public StatusNFeListener {
public:
    TDmPrincipal();
    ~TDmPrincipal() override;

    // The data module's own connection (runs the upgrade).
    Connection conexao;

    // True when the company has sales with NFC-e status 'CO' or 'ER' dated today or earlier. The cash
    // register id does not narrow the search. Uses the shared connection.
    static bool temNFCePendente(const QString &id_caixa, const QString &id_empresa);
    static bool temNFCePendente(Connection &c, const QString &id_caixa, const QString &id_empresa);

    // The NF-e component's status change: shows the status window with the status's text, hides it at idle.
    // While an NFC-e is issued the texts name the NFC-e.
    void DAZuNFe1StatusChange(StatusNFe status, bool emissaoNFCe = false);
    void statusNFeMudou(StatusNFe status) override { DAZuNFe1StatusChange(status); }
    // The status window when it was created (it is created on the first non-idle status).
    QWidget *frmStatus() const;
    QLabel *lblStatus() const;

    // iFood refresh token in auth.ini beside the executable, section AUTH, key REFRESH_TOKEN, kept protected;
    // a token kept in the clear by an older version is read and rewritten protected. Empty when missing.
    static QString IFoodRefreshTokenGet();
    static void IFoodRefreshTokenSave(const QString &token);

private:
    QPointer<QWidget> m_frmStatus; // owned by the application; closing it frees it
};

// The process-wide data module (created at start-up by the program; tests set their own).
TDmPrincipal &DmPrincipal();
bool temDmPrincipal();
void setDmPrincipal(TDmPrincipal *dm);

} // namespace core
