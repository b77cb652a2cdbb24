#pragma once
// TfrmControleNotaFiscalSaida: the list of the company's outgoing NF-e invoices with its filters, its own NF-e
// component and DANFE, and the actions on the selected invoice (new, edit, delete, duplicate, customer, report,
// print, e-mail, key query, number voiding, invoice from a quote).
#include "core/RegistroTelas.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"

#include <QDate>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;

namespace core {
class StatusNFeListener;
}
namespace nfe {
class TDAZuNFe;
class TInfEvento;
}
namespace fiscal_print {
class TDAZuNFeDANFEFR;
}

namespace invoices {

// The path of an authorised invoice's XML: the invoice folder, the emission month, the key + "-nfe.xml".
QString caminhoXmlNFe(const QString &pastaVenda, const QDate &emissao, const QString &chave);
// The file of a key under the outgoing folder: the one of the key's own month, else one in any month's folder; empty
// when there is none.
QString arquivoDaChave(const QString &pastaVenda, const QString &chave);

class TfrmControleNotaFiscalSaida : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks the supervisor confirmation of b_acesso_nfe unless the menu already did (args); a refusal throws
    // core::Abort.
    explicit TfrmControleNotaFiscalSaida(QWidget *owner, const core::ArgumentosTela &args = {});
    ~TfrmControleNotaFiscalSaida() override;

    int id_usuario_nota = 0;
    int cod_cliente = 0;
    int iAmbiente = 0, iFormaEmissao = 0;
    QString path_cancelamento, path_correcao;
    bool b_config_nfe_ok = false;

    std::unique_ptr<fiscal_print::TDAZuNFeDANFEFR> DAZuNFeDANFEFR1;
    std::unique_ptr<nfe::TDAZuNFe> DAZuNFe1;
    // Receives the component's status changes (the data module's status window by default).
    core::StatusNFeListener *statusNFe = nullptr;

    QComboBox *cbFiltroData, *cbFiltroFinalidade, *cbFiltroSituacao;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QLineEdit *edCodCliente, *edCFOP;
    QToolButton *btBuscaCliente, *btBuscaCFOP;
    QLabel *lbCliente, *lbCFOP;
    QPushButton *btPesquisar;
    QTableView *cxGrid1;
    core::ResultModel *qrNotaSaida;
    QPushButton *btOpcoes, *btRelatorio, *btImprimir, *btEnviarNFE, *btAlterar, *btExcluir, *btCancelarNF, *btIncluir,
        *btSair;
    QMenu *pmOpcoes;
    QAction *S1, *Inutilizao1, *Enviarporemail1, *Cartadecorreo1, *C1, *EditarCliente1, *ImportarOramento1,
        *DuplicarNotaSelecionada1;

    bool ConfiguraDAZUNFE();
    void FormShow();
    void btPesquisarClick();
    void btIncluirClick();
    void btAlterarClick();
    void btExcluirClick();
    void DuplicarNotaSelecionada1Click();
    void EditarCliente1Click();
    void btRelatorioClick();
    void btImprimirClick();
    void Enviarporemail1Click();
    void C1Click();
    void Inutilizao1Click();
    void S1Click();
    void ImportarOramento1Click();
    void btEnviarNFEClick();
    void btCancelarNFClick();
    void Cartadecorreo1Click();
    void edCodClienteExit();
    void edCFOPExit();
    void btBuscaClienteClick();
    void btBuscaCFOPClick();

    // The row of the selected invoice, or -1 when the list is empty.
    int linhaSelecionada() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void montaTela();
    void statusMudou();
    // The refusal of the fiscal actions after a failed set-up.
    void exigeConfiguracao() const;
    // What the send of a typed invoice came to: stopped before the build, sent (authorised or not), or denied.
    enum class ResultadoEnvio { Parou, Enviada, Denegada };
    // The send of a typed invoice (steps up to the authorisation or the denial).
    ResultadoEnvio enviaNota(int linha);
    // After a rejection 204 or 539: the protocol query decides whether the invoice is recorded as authorised, or
    // as denied (true) when the authority holds the number under a denial.
    bool trataDuplicidade(int id_nota, int cStat, const QString &motivo);
    // Records the denial of use of the invoice and tells the user what it means.
    void registraDenegacaoDaNota(int id_nota, const QString &chave, const QString &protocolo, int cStat,
                                 const QString &xMotivo);
    // Keeps the document signed here under a key that the protocol query answered as denied (the one in the set,
    // else the file its signature left) with the denial's protocol, in the file of a denial answered at the send.
    // False when there is no such document or the protocol is not its own.
    bool guardaDenegada(const QString &chave, const QString &protocolo);
    // Records the authorisation; fetches the authority's document when the local one does not carry it.
    void registraAutorizacao(int id_nota, const QString &chave, bool xmlLocal);
    // Loads the authorised XML of the row into the document set; throws with the user's message.
    void carregaXmlAutorizado(int linha);
    // The refusal of an invoice not in status 11, the list refreshed; false when refused.
    bool exigeAutorizada(int linha, const QString &naoEnviada);
    // An event of the invoice: the error title, the start of the messages after its registration, the folder of
    // its file, what fills it, and what records it on the invoice (given the event file's name).
    struct EventoNota {
        QString erro, registrado, pasta;
        std::function<void(nfe::TInfEvento &)> prepara;
        std::function<void(const QString &)> grava;
    };
    // Loads the authorised XML and sends the event; once the authority registered it (135) records it, then
    // prints the event and moves its file, each of these errors told on its own.
    void enviaEventoDaNota(int linha, const EventoNota &e);
    // Moves the event file under `pasta`/<yyyymm of the registration>.
    static void arquivaEvento(const QString &arquivo, const QString &pasta, const QDateTime &registro);
    void selecionaNota(int id_nota);
    // The selected row, or the refusal "Nenhuma nota selecionada!".
    int exigeSelecao() const;
    QString caminhoXml(int linha, const QString &chave) const;
    // Fetches the authorised document of the key through the distribution service into `destino`.
    void baixaXml(const QString &chave, const QString &destino);
    bool m_mostrada = false;
};

// The invoice from the ticked sales of the coupon reprint screen: the contingency messages, the customer
// choice when none of the sales has one, the build with the progress bar; the refusal and error messages
// are shown here. True when the invoice was written.
bool geraNotaDeVendas(QWidget *owner, const QList<int> &vendas, QProgressBar *progresso);

} // namespace invoices
