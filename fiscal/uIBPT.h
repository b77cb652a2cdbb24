#pragma once
// The IBPT approximate-tax table: the list TfrmConsIBPT, the edit form TfrmDetalheIBPT, the import of a
// state's published CSV (ImportaTabelaIBPT) and its screen TfrmImportarIBPTax.
#include "core/ImportacaoIBPT.h"
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"
#include "platform/HttpClient.h"
#include "platform/LeitorIBPT.h"

#include <QDialog>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace core {
class Connection;
}

namespace fiscal {

class TfrmDetalheIBPT : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheIBPT(QWidget *owner, int ibpt_001);
    QLineEdit *edCodigo, *edNCM, *edDescricao;
    QDoubleSpinBox *edFedNacional, *edFedImportado, *edEstadual, *edMunicipal;

    void btNovoClick() override;
    void btEditarClick() override;
    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void showEvent(QShowEvent *ev) override;
};

class TfrmConsIBPT : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TfrmConsIBPT(QWidget *owner, const core::ListaTabelaUnica &lista);
    void btNovoClick();
    void btAbrirRegistroClick();
};

using core::ImportaTabelaIBPT;
using core::ResultadoImportacaoIBPT;

// The importer: one tab per state, the download of the state's file and its import.
class TfrmImportarIBPTax : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportarIBPTax(QWidget *owner = nullptr);

    static const QStringList &Estados();

    QTabWidget *pcEstados;
    QPushButton *btIniciar, *btFechar;
    QProgressBar *pbDownload, *pbImportacao;
    QLabel *lbProcessando, *lbLinha, *lbTotal, *lbRodape;
    QTimer *tmProgresso;
    // TLS of the download (the system's CA store unless set).
    platform::TlsOptions tls;

    QString estadoEscolhido() const { return m_uf; }
    void escolheEstado(int aba);
    void btIniciarClick();
    // One tick of the progress timer: 5 points; at 100 the download and the import run.
    void tmProgressoTimer();
    // Imports the state's downloaded file, or a file the user picks when there is none.
    void importa();

private:
    bool baixa();
    QString m_uf;
};

// Path of the state's downloaded file: <application folder>/tmp/<UF>.csv.
QString ArquivoTabelaIBPT(const QString &uf);

} // namespace fiscal
