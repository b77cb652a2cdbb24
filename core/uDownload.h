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

class TFrmDownload : public QDialog {
    Q_OBJECT
public:
    TFrmDownload(QWidget *parent, const ServicosFabricante &cfg, const QString &versao);

    // Where the updater is written ("AtualizaVantora.exe" in the application folder).
    QString arquivoDestino() const { return m_destino; }
    // What is done with a checked updater; by default nothing beyond offering it in the application folder
    // (the maker's updater is a Windows program). app/ may set a launcher where one applies.
    void setExecutaAtualizador(std::function<void(const QString &arquivo)> fn) { m_executa = std::move(fn); }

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
    std::function<void(const QString &)> m_executa;
};

} // namespace core
