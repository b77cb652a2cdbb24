#pragma once
// Preview of a receipt-printer text: the tagged text shown as plain text at the printer's width, printable from there.
#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace settings_print {

// The text as the preview shows it: "</linha_simples>" and "</linha_dupla>" (any case) become numero_colunas
// "-" or "=", then everything from a "<" to the next ">" is dropped; a "<" with no later ">" drops the rest.
QString removeTagsDAZU(const QString &texto, int numero_colunas);

// Line width of the preview for a logical printer: COLUNAS of its layout file CONF/IMP_<IMPRESSORA>.xml
// (0 when the file lacks the key), 48 when there is no such file or it cannot be read.
int ColunasRelatorioTexto(const QString &impressora);

// How "Imprimir" prints: loads the logical printer and prints the tagged text once, reporting its own failures.
// Without one installed (or after installing an empty one) it is ImprimirTextoPOS on the main form's first driver.
using ImpressaoRelatorioTexto = std::function<void(const QString &impressora, const QString &texto)>;
void setImpressaoRelatorioTexto(ImpressaoRelatorioTexto impressao);

class TfrmVisualizaRelatorioTexto : public QDialog {
    Q_OBJECT
public:
    TfrmVisualizaRelatorioTexto(QWidget *owner, const QString &impressora, const QString &str_impressao);

    QString impressora;      // logical printer, upper case
    QString str_impressao;   // the tagged text, printed unchanged
    int numero_colunas = 48;

    // The memo's text for a tagged text, at this printer's width.
    QString removeTagsDAZU(const QString &texto) const { return settings_print::removeTagsDAZU(texto, numero_colunas); }

    QPlainTextEdit *memo = nullptr;
    QPushButton *btConfirma = nullptr;  // "Imprimir"
    QPushButton *btCancelar = nullptr;  // "Sair"

public Q_SLOTS:
    void btConfirmaClick();
    void btCancelarClick();
};

} // namespace settings_print
