#pragma once
// E-mail of the installation's SMTP account: the sending function, the account it reads, and the compose
// dialog `TfrmEnvioEmail`.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QMenu;
class QAction;

namespace core {

// An SMTP account.
struct ContaSmtp {
    QString host;
    int port = 587;
    QString usuario;   // also the sender address
    QString senha;
    QString caBundle;  // CA file for the server's certificate; empty: the system's store
};

// The program's account: the session record's MailHost, MailPort, MailUsername and MailPassword, with the
// CA bundle of the mail server's certificates.
ContaSmtp contaEmailSessao();
// The CA bundle the mail server's certificate is checked against (empty: the system's store).
QString caBundleEmail();
void setCaBundleEmail(const QString &arquivo);

// Sends one message: recipients separated by commas, plain-text body in ISO-8859-1, each existing file
// attached (missing files are skipped). Port 587 upgrades with STARTTLS; any other port uses TLS from the
// start. With messages, the outcome is shown. True when the server accepted the message; `erro` gets the
// failure's text.
bool EnviaEmailSSL(const ContaSmtp &conta, const QString &nome_remetente, const QString &email_destinatario,
                   const QString &assunto, const QString &mensagem, const QStringList &anexos, bool exibe_mensagens,
                   QString *erro = nullptr);
// The same with the program's account (contaEmailSessao()).
bool EnviaEmailSSL(const QString &nome_remetente, const QString &email_destinatario, const QString &assunto,
                   const QString &mensagem, const QStringList &anexos, bool exibe_mensagens);

// One attachment of the compose dialog (the in-memory table `cdsAnexos`).
struct AnexoEmail {
    QString caminho;
    QString nome_arquivo;
    QString extensao;
};

class TfrmEnvioEmail : public QDialog {
    Q_OBJECT
public:
    TfrmEnvioEmail(QWidget *owner, const QString &destinatario, const QString &assunto, const QString &mensagem,
                   const QStringList &anexos, bool habilita_anexo);
    TfrmEnvioEmail(QWidget *owner, const QString &destinatario, const QString &assunto, const QString &mensagem,
                   const QString &anexo, bool habilita_anexo);

    // 1 after a successful send, 0 otherwise.
    int Tag() const { return m_tag; }
    const QVector<AnexoEmail> &cdsAnexos() const { return m_anexos; }
    // Adds an existing file once (compared by full path); false when not added.
    bool AdicionaAnexo(const QString &caminho);
    // Picture kind of an attachment: "XML", "ZIP", "PDF" or "OUTRO".
    static QString TipoAnexo(const QString &extensao);

    QLineEdit *edDestinatario = nullptr;
    QLineEdit *edAssunto = nullptr;
    QPlainTextEdit *meMensagem = nullptr;
    QTableWidget *grAnexos = nullptr;
    QPushButton *btConfirma = nullptr;
    QPushButton *btCancelar = nullptr;
    QPushButton *btAdicionarAnexo = nullptr;
    QMenu *pmAnexos = nullptr;
    QAction *RemoverAnexo = nullptr;

public Q_SLOTS:
    void btConfirmaClick();
    void btCancelarClick();
    void btAdicionarAnexoClick();
    // Removes the attachment of the row after confirmation.
    void RemoverAnexoClick(int linha);
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FormCloseQuery();
    void montaTela();
    void atualizaGrade();
    QVector<AnexoEmail> m_anexos;
    bool m_habilitaAnexo = false;
    bool m_enviado = false;
    int m_tag = 0;
};

} // namespace core
