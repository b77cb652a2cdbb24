#pragma once
// The ESC/POS set-up screen of one logical printer: edits its layout file, tests the printer with its own driver and
// saves the file whenever it closes.
#include "core/uPadrao.h"
#include "platform/DAZuPosPrinter.h"
#include "settings_print/LayoutImpressoraPOS.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace settings_print {

class TFrmPosPrinterConfig : public core::TfrmPadrao {
    Q_OBJECT
public:
    // An empty or blank name (or one that cannot name a file) aborts the creation silently (core::Abort).
    TFrmPosPrinterConfig(QWidget *owner, const QString &nome_impressora);
    ~TFrmPosPrinterConfig() override;

    QString nome_impressora;
    QString arquivo;                          // the layout file (CONF/IMP_<name>.xml)
    platform::TDAZuPosPrinter DAZuPosPrinter1; // the screen's own driver

    // Layout file to screen / screen to layout file.
    void LerConfig();
    void GravarConfig();
    // The layout the controls hold.
    LayoutImpressora LayoutDaTela() const;

    // Sample texts the buttons append to the memo.
    QString TextoFormatacao() const;
    QString TextoAlinhamento() const;
    QString TextoCodigoBarras() const;
    QString TextoQRCode() const;
    QString TextoLogo() const;
    QString TextoTagsInvalidas() const;
    QString TextoPaginaCodigo() const;

    // Controls.
    QComboBox *cbxModelo = nullptr;
    QComboBox *cbxPorta = nullptr;
    QLabel *lbFormasPorta = nullptr;     // the forms the port takes
    QPushButton *btSerial = nullptr;     // "Configura Porta"
    QPushButton *btAtivar = nullptr;     // "Ativar" / "Desativar"
    QLineEdit *edLog = nullptr;
    QSpinBox *seColunas = nullptr;
    QSpinBox *seEspLinhas = nullptr;
    QSpinBox *seLinhasBuffer = nullptr;
    QSpinBox *seLinhasPular = nullptr;
    QComboBox *cbxPagCodigo = nullptr;
    QCheckBox *chControlePorta = nullptr;
    QCheckBox *chTraduzirTags = nullptr;
    QCheckBox *chIgnorarTags = nullptr;
    QSpinBox *seBarrasLargura = nullptr;
    QSpinBox *seBarrasAltura = nullptr;
    QCheckBox *chHRI = nullptr;
    QSpinBox *seQRCodeTipo = nullptr;
    QSpinBox *seQRCodeLarguraModulo = nullptr;
    QSpinBox *seQRCodeErrorLevel = nullptr;
    QSpinBox *seLogoKC1 = nullptr;
    QSpinBox *seLogoKC2 = nullptr;
    QSpinBox *seLogoFatorX = nullptr;
    QSpinBox *seLogoFatorY = nullptr;
    QTabWidget *pgPrincipal = nullptr;
    QPlainTextEdit *mImp = nullptr;      // text to print
    QPlainTextEdit *mLog = nullptr;      // "Eventos Log"
    QPushButton *btImprimir = nullptr;
    QPushButton *btLimpar = nullptr;
    QPushButton *btTagsFormatacao = nullptr;
    QPushButton *btTagsAlinhamento = nullptr;
    QPushButton *btTagCodBarras = nullptr;
    QPushButton *btTagQRCode = nullptr;
    QPushButton *btTagLogo = nullptr;
    QPushButton *btTagsInvalidas = nullptr;
    QPushButton *btTagPaginaCodigo = nullptr;
    QPushButton *btTesteLinhaALinha = nullptr;
    QPushButton *btHelp = nullptr;
    QPushButton *btLerInfo = nullptr;
    QPushButton *btLerStatus = nullptr;
    QPushButton *btGaveta = nullptr;

    // Handlers.
    void btAtivarClick();
    void btSerialClick();
    void btImprimirClick();
    void btLimparClick();
    void btTagsFormatacaoClick();
    void btTagsAlinhamentoClick();
    void btTagCodBarrasClick();
    void btTagQRCodeClick();
    void btTagLogoClick();
    void btTagsInvalidasClick();
    void btTagPaginaCodigoClick();
    void btTesteLinhaALinhaClick();
    void btHelpClick();
    void btLerInfoClick();
    void btLerStatusClick();
    void btGavetaClick();
    void cbxModeloChange();
    void cbxPortaChange();
    void cbxPagCodigoChange();
    void seColunasChange();
    void seEspLinhasChange();
    void seLinhasBufferChange();
    void seLinhasPularChange();
    void seBarrasChange();
    void seQRCodeChange();
    void seLogoChange();
    void FormClose();

    void done(int r) override;

private:
    void adicionaTexto(const QString &texto);
    void mostraModeloPorta();
    bool ativa();
    bool m_lendo = false;
};

// "Configurar" of a printer row of the settings screen: warns when the row is not in ESC/POS mode, then shows the
// set-up screen for the logical printer.
void AbreConfigImpressora(const QString &nomeLogico, int modo, QWidget *parent = nullptr);

} // namespace settings_print
