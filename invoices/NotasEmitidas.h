/*
 * Declares a screen on top of core::TfrmModelo whose widgets, actions and click handlers are
 * public, so code holding the object can fill a field and run a handler without going through the
 * mouse. The documents listed are held as Linha records in m_linhas, apart from the table widget.
 * Callers read them through linhas() and address them either by row index, as in marca, or by
 * codigo, as in posicionaCodigo. The service component belongs to the screen through a unique_ptr.
 */
#pragma once
// TFNotasEmitidas ("Manifestar NFe"): the NF-e documents addressed to the company, fetched from the national
// distribution service, kept in nfe_manifestacao, manifested to the authority and handed to the supplier XML
// import.
#include "core/Currency.h"
#include "core/uModelo.h"

#include <QDate>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

// Forward declarations are enough for the pointer members below, but code that uses these widgets
// must include their Qt headers itself. QPushButton is not in the list, so its declaration has to
// come in through one of the included headers.
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace nfe {
class TDAZuNFe;
}

namespace invoices {

class TFNotasEmitidas : public core::TfrmModelo {
    Q_OBJECT
public:
    // `importarDesabilitado`: "Importar NFe" stays disabled for this opening (the portal page import screen).
    explicit TFNotasEmitidas(QWidget *owner, bool importarDesabilitado = false);
    // Has to be defined where nfe::TDAZuNFe is a complete type, because the unique_ptr member
    // deletes it; defaulting it here would break code that sees only the forward declaration.
    ~TFNotasEmitidas() override;

    std::unique_ptr<nfe::TDAZuNFe> DAZuNFe1;
    // Opens an address with the desktop's handler (tests replace it).
    std::function<bool(const QUrl &)> abreUrl;

    QString sTemMais, sstat, sMotivo, sSerialCertificado, xcaminho;
    bool bVinculadoManifesto = false;

    QLabel *lblEmpresa, *lblInfo, *lblInfo1, *lblRodape;
    QPushButton *bConsultar, *bDistribuicao, *bmanifestar, *bImportar, *btnFechar, *btnApagarArquivoBusca, *BitBtn1,
        *bt_nfe_status, *btnInternetExplorer, *btnConfigurarInternetExplorer;
    QTabWidget *pcPrincipal;
    QDateEdit *dtini, *dtfim;
    QLineEdit *edtDestinatario, *edtNSU, *edtUltNSU;
    QComboBox *cbtipomanifesto, *txtStatus;
    QTableWidget *grid;
    QPlainTextEdit *MemoStatus, *Memo1, *MemoResp, *memoLog, *WBResposta;
    QGroupBox *gbConfiguracao;
    // Read-only settings tab.
    QLineEdit *edSSLLib, *edCryptLib, *edHttpLib, *edXmlSignLib, *edSSLType, *edUF, *edModelo, *edVersao,
        *edFormaEmissao, *edPathSchemas, *edTimeOut, *edPathSalvar, *edSenha, *edNumSerie, *edProxyHost,
        *edProxyPorta, *edProxyUser, *edProxySenha, *edAmbiente;
    QMenu *menuGrid;
    QAction *acVerificarConfirmadas, *acArquivar, *acLimparLog, *acCopiarChave, *acRemoverManifestacao,
        *acAbrirDiretorio, *acImportarXmlReceita, *acConsultarReceita, *acExcluirTodos;

    // A loaded row of the list with its mark.
    struct Linha {
        int codigo = 0;
        QString chave, nsu, cnpj, razao, ie, situacao, status, manifestacao;
        QDate emissao, entrada;
        core::Currency valor;
        bool marcado = false;
    };
    // Read-only view of the screen's own vector, not a copy: references to its rows stop being
    // valid once the vector is refilled. Marks are changed through marca.
    const std::vector<Linha> &linhas() const { return m_linhas; }
    void marca(int linha, bool marcado);
    int linhaAtual() const;
    void posicionaCodigo(int codigo);

    void AbrirTabela(const QString &filtro);
    void AbrirTabelaEmpresa();
    void Inicia_NFe();
    void GravaUltimaConsulta();
    int GetCodigoMunicipio();
    bool VerItemMarcado() const;
    void ManifestarNFe();

    void bConsultarClick();
    void bDistribuicaoClick();
    void bmanifestarClick();
    void bImportarClick();
    void BitBtn1Click();
    void btnApagarArquivoBuscaClick();
    void bt_nfe_statusClick();
    void btnInternetExplorerClick();
    void acVerificarConfirmadasClick();
    void acArquivarClick();
    void acLimparLogClick();
    void acCopiarChaveClick();
    void acRemoverManifestacaoClick();
    void acAbrirDiretorioClick();
    void acImportarXmlReceitaClick();
    void acConsultarReceitaClick();
    void acExcluirTodosClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void log(const QString &linha);
    void habilitaBotoes(bool habilitado);
    void mostraLinhas();
    void abre();
    QString cnpjCertificado();
    const Linha *atual() const;

    std::vector<Linha> m_linhas;
    // Has no default value, unlike the two flags after it, so a constructor must set it.
    bool m_importarDesabilitado;
    bool m_aberta = false;
    bool m_mostrando = false;
};

} // namespace invoices
