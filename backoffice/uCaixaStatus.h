#pragma once
// TfrmCaixaStatus ("Caixa - Status"): the company's cash sessions opened in a date range with every figure of the
// selected one, reopening, the session summary by e-mail, the session reports and the receipt-printer reports.
#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QMap>

class QDateEdit;
class QLabel;
class QMenu;
class QTableWidget;

namespace backoffice {

class TfrmCaixaStatus : public core::TfrmModelo {
    Q_OBJECT
public:
    // With verificaacesso, a user without b_acesso_caixa is refused (core::Abort after the message).
    TfrmCaixaStatus(QWidget *owner, bool verificaacesso);

    QDateEdit *dtpDataInicial = nullptr, *dtpDataFinal = nullptr;
    QPushButton *btBuscar = nullptr, *btReabrir = nullptr, *btImprimir = nullptr, *btSair = nullptr;
    QTableWidget *cxgridCaixa = nullptr;
    QMenu *pmImprimir = nullptr;
    QAction *acImpressaoWindows = nullptr, *acDetalhado = nullptr, *acResumido = nullptr, *acEnviarEmail = nullptr;
    // The report buttons by their caption.
    QMap<QString, QPushButton *> botoesRelatorio;

    bool todos_caixas = false;
    QString consulta_caixa;
    int numero_colunas_impressora = 48;
    QString sCamImpCaixa;

    // The session list (qrCaixa) and its selected row (-1 when empty).
    const core::Result &qrCaixa() const { return m_qrCaixa; }
    int linhaSelecionada() const { return m_linha; }
    void selecionaLinha(int linha);
    // Selects the session with that id; false when the list does not hold it.
    bool posicionaCaixa(int id_caixa);
    // The figure shown under a caption ("DIFERENÇA", "SALDO ATUAL", "MESA", ...).
    QString valorMostrado(const QString &legenda) const;
    ResumoCaixa resumoSelecionado() const;

    void FiltraCaixaData();
    void btReabrirClick();
    void EnviarEmailClick();
    void ImpressaoWindowsClick();
    void ImprimeRelatorioDetalhadoCaixa();
    void ImprimeRelatorioResumidoCaixa();
    // Opens a session report (2 to 16) of the selected session; opcao picks a menu item of its button.
    void AbreRelatorio(int numero, int opcao = 0);
    const RelatorioPronto *ultimoRelatorio() const { return m_ultimo.get(); }

    // The session summary of the selected row written as PDF (no question); false without a selected row.
    bool ExportaRepCaixa(const QString &arquivo);
    // The payment-form totalizer of a session (qrRelMovimentoFormaPag).
    static QVector<LinhaTotalizador> qrRelMovimentoFormaPag(int id_caixa, int emp);

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void mostraSelecionado();
    core::Result m_qrCaixa;
    int m_linha = -1;
    QMap<QString, QLabel *> m_valores;
    std::unique_ptr<RelatorioPronto> m_ultimo;
};

// The cash desk's printer (CAMIMPCAIXA); when it is empty the warning is shown and the work goes on.
QString ImpressoraCaixa();

// Finds the terminal's current cash session again (through the main form when there is one).
void AtualizaCaixaAtual();

// The PDF of a session's summary in tmp/ beside the program: "Caixa<dd-mm-yyyy>(cod-<id>).pdf".
QString ArquivoPdfCaixa(const QDate &abertura, int id_caixa);
// Starts the background e-mail of a session summary (the thread deletes the PDF after sending).
void EnviaEmailCaixa(const QString &destino, const QString &arquivo);

} // namespace backoffice
