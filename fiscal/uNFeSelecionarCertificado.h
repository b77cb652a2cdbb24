#pragma once
// TfrmNFeSelecionarCertificado: picks the certificate that signs the NFC-e among those that carry a company tax id.
// Without a system certificate store the certificates are the files of a folder: PKCS#12 files opened with the
// terminal's certificate password, and PEM or DER certificates.
#include "settings_print/ServicosConfiguracao.h"

#include <QByteArray>
#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace dfe {
class TDFeSSL;
}

namespace fiscal {

// Fills the SSL object's certificate list from the certificate files of the folder, in name order; `arquivos`
// receives the file of each entry. Files that do not open (other password, not a certificate) are skipped.
void LerCertificadosPasta(dfe::TDFeSSL &ssl, const QString &pasta, const QByteArray &senha, QStringList &arquivos);

class TfrmNFeSelecionarCertificado : public QDialog {
    Q_OBJECT
public:
    // Lists the certificates of the folder (the application's Certificados/ unless named).
    TfrmNFeSelecionarCertificado(QWidget *owner, dfe::TDFeSSL &ssl, const QString &pasta, const QByteArray &senha);

    QTableWidget *StringGrid1;
    QPushButton *btConfirma, *btCancelar;

    // The serial number of the current row (column 0) and the file it came from.
    QString NumeroSerieSelecionado() const;
    QString ArquivoSelecionado() const;

private:
    QStringList m_arquivosLinhas;
};

// The picker the settings screen opens: the password is the terminal's stored certificate password.
class SeletorCertificadoPasta : public settings_print::SeletorCertificado {
public:
    std::optional<QString> seleciona(QWidget *owner) override;
};

} // namespace fiscal
