#pragma once
// TfrmConsVendaSAT ("Consulta de vendas Fiscais"): the fiscal coupons of the current company in a period (SAT,
// NFC-e, fiscal printer and MF-e), whether each reached the tax authority, and what comes after issuing:
// reprint, e-mail, cancellation, sending the NFC-e issued offline, voiding numbers, the authority queries,
// rebuilding a lost XML and issuing again under the same number. The web-service calls run on a worker thread.
#include "fiscal/EnvioNFCeContingencia.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <memory>

class QAction;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace nfe { class TDAZuNFe; }
namespace fiscal_print { class TDAZuNFeDANFCeFortes; }

namespace fiscal {

class TfrmConsVendaSAT : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConsVendaSAT(QWidget *owner = nullptr);
    ~TfrmConsVendaSAT() override;

    // One listed coupon.
    struct Linha {
        int id_venda = 0, id_empresa = 0;
        QDateTime emissao;
        QString serie;
        int nro_cupom = 0;
        QString nome_cliente;
        QString valor; // exact decimal text
        QString tipo_venda, tipofiscal;
        int status_envio_sefaz = 0; // 0: no status
        bool sat_cancelado = false;
        QString chave_acesso, chave_cancelamento, ven_024;
        int situacao_caixa = 0;
        bool nfce_contingencia = false, nfce_contingencia_enviada = false;
    };
    const QVector<Linha> &linhas() const { return m_linhas; }
    // The focused row (-1 with an empty list).
    int linhaAtual() const;
    void selecionaLinha(int linha);
    // The text shown for a sending status ("" for none).
    static QString textoStatus(int status);

    // Presets of the pending-NFC-e panel: "dataInicial", "filtroTipoFiscal", "filtroSituacao"; "pesquisar" searches.
    void aplicaExtras(const QVariantMap &extras);

    // Sends the pending contingency NFC-e among the rows (the shared sending).
    bool EnviaNFCeContingencia(const QVector<LinhaNFCeContingencia> &linhas, int &tentadas);
    // The console's NF-e component set from the terminal settings; false (after the warning) when it failed.
    bool ConfiguraNFe();

    QDateEdit *dtpDataInicial = nullptr, *dtpDataFinal = nullptr;
    QLineEdit *edNomeCliente = nullptr, *edCupom = nullptr;
    QButtonGroup *rgFiltroSituacao = nullptr, *rgFiltroTipo = nullptr, *rgFiltroTipoFiscal = nullptr;
    QTableWidget *grVendas = nullptr;
    QLineEdit *edChaveAcesso = nullptr, *edChaveCancelamento = nullptr;
    QLabel *lblValorTotal = nullptr, *LblInfo = nullptr;
    QPushButton *btPesquisar = nullptr, *btImprimir = nullptr, *btCancelarCupom = nullptr, *btInutilizacao = nullptr,
                *btEnviarEmail = nullptr, *btEnviarContingencia = nullptr, *btOpcoes = nullptr,
                *AdvGlowButton2 = nullptr, *btEmitirNFe = nullptr, *btSair = nullptr;
    QMenu *pmOpcoes = nullptr;
    QAction *ConsultarNFCe1 = nullptr, *ConsultarNFCeCHAVE1 = nullptr, *RecuperarXML1 = nullptr;

    nfe::TDAZuNFe &DAZuNFe1() { return *m_nfe; }
    fiscal_print::TDAZuNFeDANFCeFortes &DAZuNFeDANFCeFortes1() { return *m_danfe; }

    void btPesquisarClick();
    void btImprimirClick();
    void btCancelarCupomClick();
    void btInutilizacaoClick();
    void btEnviarEmailClick();
    void btEnviarContingenciaClick();
    void btOpcoesClick();
    void ConsultarNFCe1Click();
    void ConsultarNFCeCHAVE1Click();
    void RecuperarXML1Click();
    void AdvGlowButton2Click();
    void rgFiltroTipoFiscalClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void mostraLinhas();
    void mostraChaves();
    const Linha *atual() const;
    QString arquivoCFe(const Linha &l) const;
    QString arquivoNFCe(const Linha &l) const;
    QString chaveDaLinha(const Linha &l);
    bool chaveAutorizada(const QString &chave, QString &motivo);

    QVector<Linha> m_linhas;
    std::unique_ptr<nfe::TDAZuNFe> m_nfe;
    std::unique_ptr<fiscal_print::TDAZuNFeDANFCeFortes> m_danfe;
    bool m_mostrado = false;
};

} // namespace fiscal
