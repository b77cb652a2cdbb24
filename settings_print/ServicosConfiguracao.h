#pragma once
// What the settings screen calls in subsystems built above it; app/ installs the implementations. A service
// left empty is not available in this build and its button says so.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace platform {
class TefClient;
}

namespace settings_print {

// The iFood orders screen's component (one per process): the two steps of its authorisation.
class AutorizacaoIFood {
public:
    virtual ~AutorizacaoIFood() = default;
    // Asks the iFood API for the user-code verification address, with these credentials.
    virtual void verificacao(const QString &clientId, const QString &clientSecret) = 0;
    // Runs the authorisation step with the code the user typed.
    virtual void autorizacao(const QString &clientId, const QString &clientSecret, const QString &codigo) = 0;
};

// What the certificate buttons show of the terminal's certificate.
struct DadosCertificado {
    QDateTime validade;
    QString numeroSerie, subject, razaoSocial, cnpj;
};

// The terminal's digital certificate (fiscal document base): the file the page names, or for a serial number
// alone the file of Certificados/ under the application folder that carries it, opened with the password.
// Failures throw with the reason.
class CertificadoConfiguracao {
public:
    virtual ~CertificadoConfiguracao() = default;
    virtual DadosCertificado dados(const QString &arquivo, const QString &numeroSerie, const QString &senha) = 0;
    // The SHA-256 of the bytes in Base64, signed with the certificate's key (RSA) when `assinar`.
    virtual QString sha256(const QString &arquivo, const QString &numeroSerie, const QString &senha, const QByteArray &texto,
                           bool assinar) = 0;
};

// The certificate picker: the serial number of the chosen certificate, nothing when cancelled.
class SeletorCertificado {
public:
    virtual ~SeletorCertificado() = default;
    virtual std::optional<QString> seleciona(QWidget *owner) = 0;
};

// The SAT device log viewer (fiscal subsystem): shows the extracted log file modally.
class VisualizadorLogSAT {
public:
    virtual ~VisualizadorLogSAT() = default;
    virtual void mostra(const QString &arquivo) = 0;
};

struct ServicosConfiguracao {
    AutorizacaoIFood *ifood = nullptr;
    CertificadoConfiguracao *certificado = nullptr;
    SeletorCertificado *seletorCertificado = nullptr;
    // The card-terminal client the TEF page drives.
    platform::TefClient *tef = nullptr;
    VisualizadorLogSAT *logSAT = nullptr;
};
// The installed services (tests fill their own and reset with `= {}`).
ServicosConfiguracao &servicosConfiguracao();

} // namespace settings_print
