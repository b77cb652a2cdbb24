#pragma once
// The update download dialog: downloads the updater with progress, checks its signature and offers it.
#include "core/uAtualizacao.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace core {

// Starts a downloaded updater: checks its signature again against the publisher's key, then sets its run bit and
// starts it directly (no shell), detached, without arguments, in the application folder. Empty when it
// started; otherwise the reason it could not, and the file is deleted (a file that fails the check never gets
// its run bit).
QString IniciaAtualizador(const QString &arquivo, const QByteArray &assinatura, const QByteArray &chavePublica);

// Ends the program once the updater has started, so that it can replace the program. By default it marks the
// request (encerramentoPedido(): the start-up then does not enter the main loop) and queues
// QCoreApplication::quit (which ends a running main loop); tests install their own.
void encerraParaAtualizar();
void setEncerraParaAtualizar(std::function<void()> fn);
bool encerramentoPedido();

// "Baixar Atualização": downloads and checks the updater; when it starts, says so and ends the program; when
// it cannot, says why and the program goes on.
class TFrmDownload : public QDialog {
    Q_OBJECT
public:
    TFrmDownload(QWidget *parent, const ServicosFabricante &cfg, const QString &versao);

    // Where the updater is written ("AtualizaVantora.exe" in the application folder).
    QString arquivoDestino() const { return m_destino; }

    QLabel *lbTitulo = nullptr;
    QLabel *lbImportancia = nullptr;
    QPlainTextEdit *meInformacoes = nullptr;
    QLabel *lbBaixando = nullptr;
    QLabel *lbContador = nullptr;
    QProgressBar *pbProgresso = nullptr;
    QPushButton *btBaixar = nullptr;
    QPushButton *btCancelar = nullptr;

public Q_SLOTS:
    void btBaixarClick();
    void btCancelarClick();

private:
    void mostraProgresso(qint64 recebido, qint64 total);
    ServicosFabricante m_cfg;
    QString m_versao;
    QString m_url;
    QString m_destino;
};

} // namespace core
