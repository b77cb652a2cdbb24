#pragma once
// The terminal's digital certificate on a system without a certificate store: the file the settings name, or,
// for a serial number alone, the file of Certificados/ under the application folder that carries it. Serves the
// settings screen's certificate buttons and the main form's expiry warning.
#include "core/ServicosMenu.h"
#include "settings_print/ServicosConfiguracao.h"

#include <QByteArray>
#include <QString>

namespace dfe {
class TDFeSSL;
}

namespace fiscal {

// The folder the certificate files are looked for in (<application folder>/Certificados).
QString PastaCertificados();
// The file of the folder (.pfx or .p12) whose certificate has this serial number (case and leading zeros
// ignored), opened with the password; empty when none.
QString ArquivoCertificadoPorSerie(const QString &pasta, const QString &numeroSerie, const QByteArray &senha);
// Loads the certificate into the SSL object: the file when named, otherwise the serial number's file. Throws
// dfe::EDAZuDFeException when there is none or it cannot be opened.
void CarregaCertificadoTerminal(dfe::TDFeSSL &ssl, const QString &arquivo, const QString &numeroSerie, const QByteArray &senha);

class CertificadoTerminal : public settings_print::CertificadoConfiguracao, public core::ValidadeCertificado {
public:
    settings_print::DadosCertificado dados(const QString &arquivo, const QString &numeroSerie, const QString &senha) override;
    QString sha256(const QString &arquivo, const QString &numeroSerie, const QString &senha, const QByteArray &texto,
                   bool assinar) override;
    // The expiry of the terminal's certificate: the serial number given, with the file and password of the
    // terminal's settings.
    QDateTime CertDataVenc(const QString &numeroSerie, int sslLib) override;
};

} // namespace fiscal
