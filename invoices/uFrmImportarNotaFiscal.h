#pragma once
// TFrmImportarNotaFiscal ("Importar Nota Fiscal"): the document of a supplier invoice obtained for the supplier
// XML import that opened the screen, either fetched by its access key from the distribution service or
// converted from the portal's printable full-consultation page saved from the system browser.
#include "core/uModelo.h"

#include <QUrl>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;

namespace nfe {
class TDAZuNFe;
}

namespace invoices {

// The text without its tags: each part from a "<" to the first ">" after it is removed; a "<" without a ">"
// after it stays, with the rest of the text.
QString StripHTML(const QString &texto);

// The portal's summary consultation page (the system browser's start page for a consultation).
QString enderecoConsultaResumo();

class TFrmImportarNotaFiscal : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TFrmImportarNotaFiscal(QWidget *owner);
    ~TFrmImportarNotaFiscal() override;

    std::unique_ptr<nfe::TDAZuNFe> DAZuNFe1;
    // Opens an address with the desktop's handler (tests replace it).
    std::function<bool(const QUrl &)> abreUrl;

    QTabWidget *pcPaginas;
    QLineEdit *edChave;
    QPushButton *btConsultar, *btAbrirPagina, *btAbrirPortal, *Button1, *Button2, *Button3, *btnCancelar;
    QPlainTextEdit *txtMemoHtml, *txtMemoXml;
    QLabel *lblInfo, *lblStatus;
    QGroupBox *grpProcesso;
    QProgressBar *cxProgressBar1;

    void btConsultarClick();
    void btAbrirPaginaClick();
    void btAbrirPortalClick();
    void Button1Click();
    void Button2Click();
    // The printable page's HTML, as the system browser saved it: converted and handed to the opener.
    void converterPagina(const QByteArray &html);

private:
    // Hands the written file to the supplier XML import that opened the screen, then closes.
    void entregar(const QString &caminho);
};

} // namespace invoices
