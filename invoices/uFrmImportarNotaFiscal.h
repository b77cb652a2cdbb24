#pragma once
// TFrmImportarNotaFiscal ("Importar Nota Fiscal"): the document of a supplier invoice obtained for the supplier
// XML import that opened the screen: read from the portal's printable full-consultation page shown in the
// embedded browser, fetched by its access key from the distribution service, or converted from a printable
// page saved from another browser.
#include "core/uModelo.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QShowEvent;
class QTabWidget;
class QWidget;

namespace nfe {
class TDAZuNFe;
}

namespace invoices {

class NavegadorPortal;

// The text without its tags: each part from a "<" to the first ">" after it is removed; a "<" without a ">"
// after it stays, with the rest of the text.
QString StripHTML(const QString &texto);

// The portal's pages the screen knows: the installation's portal (scheme and host, EDURLPORTALNFE) with each
// page's own path and query.
enum class PaginaPortal { ConsultaResumo, ConsultaCompleta, Impressao, Inexistente };
QString enderecoPortal(PaginaPortal pagina);

class TFrmImportarNotaFiscal : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TFrmImportarNotaFiscal(QWidget *owner);
    ~TFrmImportarNotaFiscal() override;

    std::unique_ptr<nfe::TDAZuNFe> DAZuNFe1;

    QTabWidget *pcPaginas;
    // The embedded browser's widget; null when the program installed no browser.
    QWidget *WebBrowser1 = nullptr;
    QLineEdit *edChave;
    QPushButton *btConsultar, *btAbrirPagina, *Button1, *Button2, *Button3, *btnCancelar;
    QPlainTextEdit *txtMemoHtml, *txtMemoXml;
    QLabel *lblInfo, *lblStatus;
    QGroupBox *grpProcesso;
    QProgressBar *cxProgressBar1;

    void btConsultarClick();
    void btAbrirPaginaClick();
    void Button1Click();
    void Button2Click();
    // A document loaded in the browser: recognised by its address.
    void WebBrowser1DocumentComplete(bool ok);
    // The browser's load progress; a maximum of 0 means nothing is loading.
    void WebBrowser1ProgressChange(int progresso, int maximo);
    // The printable page's HTML, as a browser saved it: converted and handed to the opener.
    void converterPagina(const QByteArray &html);
    // The printable page's body HTML: converted and handed to the opener.
    void converterCorpo(const QString &corpoHtml);

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The browser stops, forgets the earlier visit and goes to the summary consultation page.
    void iniciaConsulta();
    void mostraInfo(const QString &texto);
    std::unique_ptr<NavegadorPortal> m_navegador;
    bool m_lendoImpressao = false;
    // Hands the written file to the supplier XML import that opened the screen, then closes.
    void entregar(const QString &caminho);
};

} // namespace invoices
