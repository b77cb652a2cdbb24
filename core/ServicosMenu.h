#pragma once
// What the main form calls in later subsystems, behind interfaces that those subsystems implement and app/
// installs at start-up. A service not installed is not available in this build: its step is skipped.
#include "core/EmissorFiscal.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace core {

// The production-print pass of the terminal (printer services): prints the items marked to print and the
// pre-bills requested by the waiter app, when this terminal prints production orders.
class ImpressaoProducao {
public:
    virtual ~ImpressaoProducao() = default;
    virtual void TmImpMobileTimer() = 0;
};

// Reads the expiry of the terminal's NF-e certificate (fiscal document base). Throws when the certificate
// cannot be found or read.
class ValidadeCertificado {
public:
    virtual ~ValidadeCertificado() = default;
    virtual QDateTime CertDataVenc(const QString &numeroSerie, int sslLib) = 0;
};

struct ServicosMenu {
    // The fiscal issuer of the closings and of the SAT queue (app/ installs at least the non-fiscal stand-in).
    EmissorFiscal *emissorFiscal = nullptr;
    ImpressaoProducao *impressaoProducao = nullptr;
    ValidadeCertificado *validadeCertificado = nullptr;
    // The SAT settings set-up run at start-up when the terminal uses SAT.
    std::function<void()> inicializaSAT;
    // The check for a newer version run after login (its errors are ignored).
    std::function<void(QWidget *parent)> verificaVersao;
};

// The installed fiscal issuer, or the non-fiscal stand-in when none is installed.
EmissorFiscal &emissorFiscal();

// The installed services (all empty until app/ fills them; tests fill their own and reset with `= {}`).
ServicosMenu &servicosMenu();

} // namespace core
