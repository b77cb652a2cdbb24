#pragma once
// TfrmVerificaNCM: downloads the federal list of NCM codes (the Mercosur nomenclature in JSON) and reloads
// the table `ncm` from it or clears the products' NCM codes that are not in it.
#include "platform/HttpClient.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <stdexcept>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace core {
class Connection;
}

namespace fiscal {

struct TNomenclaturasClass {
    QString Codigo;
    QString Descricao;
    QString ToJsonString() const;
    static TNomenclaturasClass FromJsonString(const QString &json);
};

struct TPegaCodigoNCM {
    QString Data_Ultima_Atualizacao_NCM;
    QVector<TNomenclaturasClass> Nomenclaturas;
    QString ToJsonString() const;
    // Throws ErroNomenclatura when the text is not such a record.
    static TPegaCodigoNCM FromJsonString(const QString &json);
};

class ErroNomenclatura : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The downloaded file's record with every "." removed from its text (codes then read as 8 digits).
TPegaCodigoNCM LeNomenclaturaNCM(const QByteArray &arquivo);
// The full NCM codes of the list: those of exactly 8 characters.
QSet<QString> CodigosNCMValidos(const TPegaCodigoNCM &lista);

// Replaces the rows of `ncm` by the list's 8-character codes in one transaction; returns how many.
// A list without any such code changes nothing and throws ErroNomenclatura.
int AtualizaTabelaNCM(core::Connection &c, const TPegaCodigoNCM &lista,
                      const std::function<void(int, int)> &progresso = {});
// Clears, in one transaction, the NCM of every product (of every company) whose code is not in the list,
// and returns the report lines. An empty list changes nothing and throws ErroNomenclatura.
QStringList VerificaNCMProdutos(core::Connection &c, const QSet<QString> &validos,
                                const std::function<void(int, int)> &progresso = {});

class TfrmVerificaNCM : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVerificaNCM(QWidget *owner = nullptr);

    QLabel *lbBytes;
    QProgressBar *pbCodigos, *pbProdutos;
    QPlainTextEdit *mmRelatorio;
    QPushButton *btVerificar, *btAtualizar, *btSair;
    // TLS of the download (the system's CA store unless set).
    platform::TlsOptions tls;

    // Downloads into the file (replaced); on failure shows the error, closes the form and returns false.
    bool Get(const QString &origem, const QString &destino);
    static QString EnderecoNomenclatura();
    static QString ArquivoNomenclatura();

    void btVerificarClick();
    void btAtualizarClick();

private:
    // Steps shared by both buttons: the download and the reading; nothing when the download failed.
    std::optional<TPegaCodigoNCM> baixaLista();
};

} // namespace fiscal
