#pragma once
// The fiscal issuer of every closing and of the SAT queue: the routes it offers, the fiscal choice, the
// issuing calls and the resolution of a pending key. Every issuing call answers a ResultadoFiscal; no
// exception crosses the interface. It is called on the window thread with the closing's connection and
// never with a transaction open; an implementation moves only its device or web-service call off that
// thread. The fiscal subsystem implements it; app/ installs it in core::servicosMenu().
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace core {

class Connection;

// The routes of the fiscal choice (its forma_selecionada).
namespace rota {
inline const QString IMP = QStringLiteral("IMP");                   // non-fiscal receipt
inline const QString SEMIMPRESSAO = QStringLiteral("SEMIMPRESSAO"); // nothing printed
inline const QString SAT = QStringLiteral("SAT");
inline const QString MONITOR = QStringLiteral("MONITOR");           // queued for the SAT monitor PC
inline const QString NFCE = QStringLiteral("NFCE");
inline const QString ECF = QStringLiteral("ECF");                   // fiscal printer
} // namespace rota

// True for the routes that issue a fiscal document at the closing (SAT, NFC-e, fiscal printer).
bool rotaEmiteDocumento(const QString &rota);

struct ResultadoFiscal {
    enum Situacao {
        Autorizado,       // chave: the document's key
        Recusado,         // refused by the authority or the device: codigoRet, mensagem, contingência
        FalhaComunicacao, // mensagem: the error's text
        Pendente          // sent, answer lost or late: chave is the pending key
    };
    Situacao situacao = FalhaComunicacao;
    QString chave;
    int codigoRet = 0;
    QString mensagem;
    bool sugereContingencia = false;

    static ResultadoFiscal autorizado(const QString &chave);
    static ResultadoFiscal recusado(int codigoRet, const QString &mensagem, bool sugereContingencia = false);
    static ResultadoFiscal falha(const QString &erro);
    static ResultadoFiscal pendente(const QString &chave);

    bool ehAutorizado() const { return situacao == Autorizado; }
    // Not authorised: refused or a communication failure (the attempt is undone).
    bool naoAutorizado() const { return situacao == Recusado || situacao == FalhaComunicacao; }
    bool ehPendente() const { return situacao == Pendente; }
};

// Runs an issuing step and turns an exception escaping it into a communication failure.
ResultadoFiscal semExcecao(const std::function<ResultadoFiscal()> &passo);

class EmissorFiscal {
public:
    virtual ~EmissorFiscal() = default;

    // The routes this build offers (the non-fiscal ones always among them).
    virtual QStringList rotas() const = 0;
    bool oferece(const QString &r) const { return rotas().contains(r); }

    // The fiscal choice dialog: the chosen route, or none when it was closed without a choice.
    virtual std::optional<QString> escolheFiscal(QWidget *owner) = 0;

    // The SAT CF-e of a closed sale; viaMonitor also writes the reply into the sale's sat_monitor rows.
    virtual ResultadoFiscal AutorizarSAT(Connection &c, int id_venda, int id_empresa, bool viaMonitor) = 0;
    // The NFC-e of a closed sale; em_contingencia signs and stores it for a later send.
    virtual ResultadoFiscal AutorizarNFCe(Connection &c, int id_venda, int id_empresa, bool em_contingencia) = 0;
    // The fiscal printer's coupon.
    virtual ResultadoFiscal EmitirECF(Connection &c, int id_venda, int id_empresa) = 0;
    // Asks the authority about a pending key: authorised (100 and 150), still pending, or not authorised.
    virtual ResultadoFiscal ResolvePendente(Connection &c, int id_venda, int id_empresa, const QString &chave) = 0;
};

// The stand-in until the fiscal subsystem is wired: only "IMP" and "SEMIMPRESSAO"; the choice takes the
// non-fiscal receipt; an issuing call answers not authorised.
class EmissorSemFiscal : public EmissorFiscal {
public:
    QStringList rotas() const override;
    std::optional<QString> escolheFiscal(QWidget *owner) override;
    ResultadoFiscal AutorizarSAT(Connection &c, int id_venda, int id_empresa, bool viaMonitor) override;
    ResultadoFiscal AutorizarNFCe(Connection &c, int id_venda, int id_empresa, bool em_contingencia) override;
    ResultadoFiscal EmitirECF(Connection &c, int id_venda, int id_empresa) override;
    ResultadoFiscal ResolvePendente(Connection &c, int id_venda, int id_empresa, const QString &chave) override;
};

} // namespace core
