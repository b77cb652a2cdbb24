#pragma once
// TfrmEnvioCFe: packs one month of fiscal XML files of one kind into zip archives with the issued and cancelled
// reports and e-mails them to the accountant.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace core {
class Connection;
}

namespace fiscal {

// The issued / cancelled documents report of the sales reports, installed by app/: writes the report of the
// period and kind as a PDF and answers whether it had rows.
class RelatorioDocumentosFiscais {
public:
    virtual ~RelatorioDocumentosFiscais() = default;
    virtual bool GeraRelatorioCFe(int indice, const QDateTime &inicio, const QDateTime &fim, const QString &tipoFiscal,
                                  const QString &arquivoPdf) = 0;
};
// The installed report (nothing: the screen says it is not available).
RelatorioDocumentosFiscais *&relatorioDocumentosFiscais();

// The folders, files and report indexes of one month of one kind (SAT, NFCE, NFE, MFE), under the application folder.
struct ArquivosEnvioCFe {
    QString pastaDocumentos, pastaCancelados, pastaCorrecao; // correction only for NFE
    QString pdfEmitidos, pdfCancelados;
    QString zipDocumentos, zipCancelados, zipCorrecao;
    int relatorioEmitidos = 0, relatorioCancelados = 0;
};
ArquivosEnvioCFe ArquivosDoMes(const QString &tipoFiscal, int mes, int ano);

// Sales of the company with a live fiscal document of the kind (ignoring case) issued in the period.
int QuantidadeEmitidos(core::Connection &c, int empresa, const QString &tipoFiscal, const QDateTime &inicio, const QDateTime &fim);

// Moves into the folder's Rejeitados/ the XML files that read as NF-e documents whose protocol status is neither
// 100 nor 150 (both authorised); returns their names. A file that cannot be read stays and the reason is thrown.
QStringList SeparaNaoAutorizados(const QString &pasta);

// Adds the folder's XML files to the zip archive with the archiver (run in the folder, no shell). False when it
// could not be started or ended with an error.
bool CompactaXml(const QString &arquivador, const QString &pasta, const QString &zip);

class TfrmEnvioCFe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEnvioCFe(QWidget *owner, const QDate &hoje = QDate::currentDate());

    QComboBox *cbMes, *cbAno, *cbTipoFiscal;
    QLineEdit *edAssunto, *edDestinatario;
    QPlainTextEdit *meMensagem;
    QPushButton *btEnviar, *btCancelar;
    // The sending of the message (recipients, subject, text, attachments); by default core::EnviaEmailSSL with
    // the program's account and its messages shown.
    std::function<bool(const QString &, const QString &, const QString &, const QStringList &)> enviaEmail;

    void MontaAssunto();
    void btEnviarClick();
    int mes() const;
    int ano() const;

private:
    void envia();
};

} // namespace fiscal
