#pragma once
// TfrmConfiguracao: the terminal settings screen. Its settings controls (property Tag 1) hold the keys of
// CONF/CONFIGURACAO.XML, one key per control named as the key; it also edits the company row and writes, on
// confirmation, the file, the company row, the payment forms' fiscal route and the terminal's copy of the file.
#include "core/RegistroTelas.h"
#include "core/Registro.h"
#include "core/uPadrao.h"
#include "core/uMD5.h"
#include "platform/HttpClient.h"
#include "platform/TefClient.h"
#include "settings_print/ServicosSAT.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class LeitorIdChamada;
class TDAZuBAL;
}

namespace settings_print {

class TRadioGrupo;
class SimuladorECFTef;
class LoteCFG;

class TfrmConfiguracao : public core::TfrmPadrao {
    Q_OBJECT
public:
    // tab_visivel: the page the caller asks for (-1 the main menu, 3 the table screens); the screen always opens
    // on Geral. A refused permission throws core::Abort.
    TfrmConfiguracao(QWidget *Sender, int tab_visivel, const core::ArgumentosTela &args = {});
    ~TfrmConfiguracao() override;

    // ---- navigation and pages ----
    QTreeWidget *nbNavegacao = nullptr;
    QLabel *pnCabecalho = nullptr;
    QStackedWidget *pgPrincipal = nullptr;
    QTabWidget *pgcNFe = nullptr;
    QPushButton *btAlterar = nullptr, *btConfirmar = nullptr, *btCancelar = nullptr;
    // The page of that caption ("Geral", "SAT / MFE", ...), nullptr when unknown.
    QWidget *pagina(const QString &legenda) const;
    // Chooses a category of the navigation panel (group caption, category caption).
    void escolheCategoria(const QString &grupo, const QString &categoria);

    // A settings control by its key (the name in any case), or any other child by its name.
    template <typename T>
    T *controle(const QString &nome) const
    {
        if (QWidget *w = m_porChave.value(nome.toUpper()))
            return qobject_cast<T *>(w);
        return findChild<T *>(nome);
    }

    // ---- controls written by name ----
    QComboBox *edCaminhoImp, *edImpBalcao, *edImpCozinha1, *edImpCozinha2, *edImpBar1, *edImpBar2, *edImpCaixa,
        *edImpDelivery, *edImpExtra1, *edImpExtra2;
    QComboBox *edTaxaAdicional, *edTaxaAdicionalComanda;
    QComboBox *cbModeloImpGaveta, *cbBalancaModelo, *cbBalancaParity, *cbBalancaStopBits, *cbBalancaHandShaking;
    QComboBox *cbNFCeFormaEmissao;
    QLineEdit *ckCodificacaoEtiqueta;
    TRadioGrupo *rgSuporteESCPOS;
    QComboBox *cmbImpressoraNaoFiscal;
    QSpinBox *edtLinhaEntreExtratos, *edtColunaBobina, *edtEspacoEntreLinhas, *edtLarguraCodigoBarra, *edtLargura,
        *edtMargemTopo, *edtMargemRodape, *edtMargemEsquerda, *edtMargemDireita;
    QCheckBox *ckbExtratoPreview;
    QGroupBox *gbComSuporte, *gbSemSuporte, *grGavetaConfig, *grBalanca;
    // The SAT device settings and operations, shown with "Utiliza SAT / MFE".
    QGroupBox *grSAT;
    QPushButton *btAtivarSAT, *btConsultarSAT, *btAtualizacaoSW, *btStatusOperacional, *btExtrairLog, *btTesteFimAFim,
        *btnTestaImpressaoExtrato;
    QGroupBox *grConfigMobile; // the waiter web app's settings (config_mobile), shown with CHServerMobi
    QWidget *pgcECF;
    QLineEdit *TEFTransmissao, *TEFRecepcao, *TEfVias;
    QPushButton *btTestarGaveta;
    QLabel *lbCliente, *LblNumeroSeqNfce, *imgLogo;

    // ---- company row ----
    core::RegistroTabela qrEmpresa;
    core::Vinculos *vEmpresa;
    core::RegistroTabela QMobile;
    QLabel *lbRazaoSocial, *lbCNPJ, *lbTipoEmp, *lbConta;
    QLineEdit *edRazaoSocial, *edFantasia, *edCNPJ, *edIE, *edIM, *edCEP, *edEndereco, *edNumero, *edComplemento,
        *edBairro, *edCidade, *edNomeCidade, *edUF, *edPais, *edIBGE, *edTelefone, *edEmail, *edDPO, *edDPOCPF;
    QComboBox *cbTipoEmp, *cbRegimeTributario;
    QPushButton *btBuscaCEP, *btBuscaCidade, *btBuscaConta;
    QCheckBox *ckPdvColetivo, *ckPdvNaoColetivo, *ckFechamentoVendaAberta, *ckFechamentoOutroUsuario,
        *ckFechamentoPagAntecipado, *ckTrocoTodasFormas, *ckBuscarValoresFechamento, *ckControleCliente,
        *ckAtualizaCustoComposicao, *ckRendimentoComposicao, *ckSeparaTxServicoNfe, *ckUtilizacontroleambiente,
        *ckCustosImportacaoNfe, *ckUtilizaIFood, *CkUtilizaLumerio;
    QDoubleSpinBox *edTaxaDeliveryPadrao, *edTaxaJuros, *edMoraValor, *edMoraPercent, *edPercRed;
    QLineEdit *edTempoEsperaDelivery, *edNumeroComandaInicio, *edNumeroComandaFim, *edIDContaPagarPadaraoNfe;
    QSpinBox *edNumeroNfe, *edSerieNfe;
    QComboBox *cbTipoCalculoJuros, *cbCampoDocCliente;
    QLineEdit *edUsuarioDropbox, *edSenhaDropbox, *edLojaIdIfood, *edUsuarioViviv, *edSenhaViviv, *edTokenViviv;

    // ---- tools (act at once, outside the confirmation) ----
    QPushButton *btImportarIBPT;
    QProgressBar *pbIBPT;
    QLabel *lbIBPT;
    QComboBox *cbTeclado;
    QLineEdit *edCodProduto, *edCliente, *edTecla, *edAcao;
    QPushButton *btNovoTeclado, *btBuscaProdutoTecla, *btGravarTecla;
    QLabel *lbLinkMobile, *imgQRCodeMobile;
    QPushButton *btBaixarMobile, *btImprimirQRCode, *btIniciarServidor;
    core::Vinculos *vMobile;
    QPushButton *btVerificacaoIFood, *btAutorizacaoIFood;
    QPushButton *btPegarToken, *btRedefinirNuvem, *btExcluirProduto, *btAplicarReducao, *btVincularMesas;
    QSpinBox *edCodProdutoExcluir;
    QPushButton *btTesteIdChamada, *bnPegaNome, *btLogo;
    QPushButton *btSelecionarCertificado, *btDataValidade, *btNumSerie, *btSubjectName, *btCNPJCertificado, *btSha256;
    QPlainTextEdit *meIdchamda;
    // Scale reading test: the weight, the raw answer and the status.
    QPushButton *btBalancaLerPeso;
    QLabel *sttPeso, *sttResposta;
    QPlainTextEdit *meBalancaStatus;
    // TEF test panel: the client's buttons, the simulated fiscal printer's log, the message panels and the status
    // shapes of six client kinds.
    QPushButton *btADM, *btAtivarGP, *btInicializar;
    QPlainTextEdit *MemoCupomTEF;
    QFrame *pMensagem, *pMensagemOperador, *pMensagemCliente;
    QLabel *lMensagemOperador, *lMensagemCliente;
    QList<QLabel *> shTEF;
    QList<QCheckBox *> ckTEF;
    // The waits of the TEF message handling and of the simulated printer, in milliseconds (events keep running).
    std::function<void(int ms)> esperaTef;
    // TLS of the tools' downloads and the delivery-app login (the system's CA store unless set).
    platform::TlsOptions tlsFerramentas;

    // ---- operations ----
    void RecuperaValoresXML();
    void SalvaValoresXML();
    int idClientePadrao() const { return m_idClientePadrao; }

    // ---- handlers ----
    void btConfirmarClick();
    void btCancelarClick();
    void btAlterarClick();
    void CNPJ_CPF();
    void cep_002Change();
    void cid_001Change();
    void id_conta_padrao_cpagar_nfeChange();
    void tipo_calculo_jurosChange();
    void acBuscaCEPExecute();
    void acBuscaCidadeExecute();
    void btBuscaContaClick();
    void CODCLIENTEPADRAOChange();
    void CODCLIENTEPADRAOClick();
    void CodSerieNfceClick();
    void mostraSequenciaNfce();
    void EDTPRODUTOBALANCAClick();
    void ckUtilizaNFEClick();
    void ckUtilizaECFClick();
    void ckUtilizaBalancaClick();
    void ckUtilizaGavetaClick();
    void ckUtilizaIFoodClick();
    void CkUtilizaLumerioClick();
    void CHServerMobiClick();
    void ckTaxadeliverypadraoClick();
    void ckBackupAutomaticoClick();
    void VerificaSuporteESCPOS();
    void btTestarGavetaClick();
    void TestaImpressoraLinha(const QString &nomeLogico);
    void btImportarIBPTClick();
    void btNovoTecladoClick();
    void carregaTeclados();
    void cbTecladoExit();
    void edCodProdutoExit();
    void btBuscaProdutoTeclaClick();
    void edClienteExit();
    void btGravarTeclaClick();
    void mostraPaginaMobile();
    void btBaixarMobileClick();
    void btImprimirQRCodeClick();
    void btIniciarServidorClick();
    void btPegarTokenClick();
    void btRedefinirNuvemClick();
    void btVerificacaoIFoodClick();
    void btAutorizacaoIFoodClick();
    void btExcluirProdutoClick();
    void btAplicarReducaoClick();
    void btVincularMesasClick();
    void btTesteIdChamadaClick();
    void btBalancaLerPesoClick();
    void btADMClick();
    void btAtivarGPClick();
    void btInicializarClick();
    void cbxGPChange();
    void atualizaStatusTef();
    bool exibeMensagemTef(platform::TDAZuTEFDOperacaoMensagem op, const QString &texto);
    // SAT page: the settings and the company row applied to the screen's SAT device (false, after the notice,
    // when the program has no SAT device); the extract printer settings of the saved keys; the end-to-end test.
    bool AjustaSAT();
    ImpressoraExtratoSAT AjustaImpressoraExtrato(bool escpos) const;
    void TesteFimAFimExtrato(bool Imprimir);
    void btAtivarSATClick();
    void btConsultarSATClick();
    void btAtualizacaoSWClick();
    void btStatusOperacionalClick();
    void btExtrairLogClick();
    void btTesteFimAFimClick();
    void btnTestaImpressaoExtratoClick();
    void ckUtilizaSATClick();
    void btLogoClick();
    void habilitaCertificado();
    void mostraDadoCertificado(QPushButton *botao);
    void btSelecionarCertificadoClick();
    void btSha256Click();
    void cbNFCeTipoEmissaoSSLLibChange();
    void habilitaTipoSSL();

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void criaPaginas();
    void criaControlesConfiguracao();
    void criaEmpresa();
    void criaImpressao();
    void criaExtrato();
    void criaNavegacao();
    void criaFerramentas();
    void criaSAT();
    // A call of the screen's SAT device, on a worker thread while the notice shows.
    void noSAT(const std::function<void()> &chamada);
    // The device's answer in a plain message.
    void mostraRespostaSAT(const QString &texto);
    // Sets the device up, runs one call of it through noSAT and shows its answer's message.
    void comandoSAT(const std::function<RespostaSAT()> &chamada);
    void FormShow();
    // Checks of the confirmation, before anything is written; false after the refusal was shown.
    bool verificaConfirmacao(bool &tornaColetivo);
    void RecuperaValoresXML(const LoteCFG &cfg);
    void SalvaValoresXML(LoteCFG &cfg);
    void gravaArquivo(LoteCFG &cfg);
    void gravaBanco();
    QComboBox *comboImpressora(const QString &nomeLogico) const;

    int m_tabVisivel;
    int m_idClientePadrao = 0;
    int m_idProdutoTecla = 0;
    platform::LeitorIdChamada *m_idChamada = nullptr;
    std::unique_ptr<platform::TDAZuBAL> m_balanca;
    std::unique_ptr<SimuladorECFTef> m_simuladorTef;
    std::unique_ptr<DispositivoSAT> m_sat; // the screen's SAT device, made on first use
    platform::TefClient *m_tefLigado = nullptr; // the client whose events this screen answers
    std::shared_ptr<platform::TefClient> m_tefCarregado; // loaded from the terminal's library when none is installed
    // The installed client with its events answered here; nullptr (and the notice shown) when none is installed.
    platform::TefClient *clienteTef();
    bool m_mostrado = false;
    QLabel *m_lbAtualizacao = nullptr;
    QList<QWidget *> m_paginas;
    QHash<QString, QWidget *> m_porChave;
    QList<QWidget *> m_semMenos; // edits whose minus key is swallowed
};

// The delivery app's password accessor (kept in the core, which Sincrolar shares).
using core::EhDigestSenhaAplicativo;
using core::SenhaAplicativoParaEnvio;

} // namespace settings_print
