#pragma once
// Logical printers, their layout files CONF/IMP_<NAME>.xml and the loaders that turn a layout file into a working
// POS-printer driver (the main form's two drivers), with the printer test and the check of the settings screen.
#include "platform/DAZuPosPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace reports {
class Report;
}

namespace settings_print {

// ---- logical printers ----

// Print mode of a logical printer (terminal setting CXMODOIMP<...>).
enum ModoImpressao { mdGrafico = 0, mdEscPos = 1, mdMonitorProducao = 2 };
// "Modo gráfico", "ESC/POS (Serial)", "Monitor de Produção".
QStringList NomesModosImpressao();

struct ImpressoraLogica {
    QString nome;             // upper case; selects CONF/IMP_<nome>.xml
    int numeroProducao;       // number kept on sale items (vendaitem.ite_013); 0 for none
    QString rotulo;           // row of the settings screen's printing tab
    QString legenda;          // caption in the settings confirmation's messages and in lists
    QString chaveImpressora;  // terminal setting holding the system printer (CUPS queue)
    QString chaveModo;        // terminal setting holding the print mode
    QString controleModo;     // the mode control of the settings screen
    int modos;                // modes offered (the label printer has graphic and ESC/POS only)
};

// Every logical printer: the seven production printers by number, then CAIXA, DELIVERY and TERMICA.
const QList<ImpressoraLogica> &ImpressorasLogicas();
// By name, in any case; nullptr when unknown.
const ImpressoraLogica *ImpressoraLogicaPorNome(const QString &nome);
// By production number 1..7; nullptr otherwise.
const ImpressoraLogica *ImpressoraLogicaPorNumero(int numero);
// The production printers (1..7) in number order, for the lists of the production screens.
QList<ImpressoraLogica> ImpressorasProducao();
// Print mode set for a logical printer in the terminal settings (graphic when unknown).
int ModoImpressaoDe(const QString &nome);

// ---- layout files ----

// Where a layout file is written: <application folder>/CONF/IMP_<NAME>.xml, the name upper-cased.
QString CaminhoLayoutImpressora(const QString &nome);
// The existing layout file of a printer, found whatever the case of its file name; empty when there is none.
QString LocalizaLayoutImpressora(const QString &nome);
// The forms a POS printer's port takes, as the set-up screens tell them (with the test file of the printer named).
QString FormasPortaImpressora(const QString &nome);
// The file the set-up screen offers as the port that tries a printer out without one:
// <application folder>/impressao_<name>.txt, the name in lower case.
QString ArquivoTesteImpressora(const QString &nome);

// The driver settings kept in a layout file, one field per key.
struct LayoutImpressora {
    int MODELO = 0;
    int COLUNAS = 0;
    int ESPACOENTRELINHAS = 0;
    int LINHASBUFFER = 0;
    int LINHASPULAR = 0;
    int PAGINADECODIGO = 0;
    int LARGURA = 0;        // bar code line width
    int ALTURA = 0;         // bar code height
    int TIPO = 0;           // QR code model
    int LARGURAMODULO = 0;  // QR code module width
    int ERRORLEVEL = 0;     // QR code error level
    int KC1 = 0, KC2 = 0;   // logo key codes
    int FATORX = 0, FATORY = 0;
    QString PORTA;
    QString ARQLOG;
    bool CONTROLEPORTA = false;
    bool TRADUZIRTAGS = false;
    bool IGNORARTAGS = false;
    bool HRI = false;

    // What the set-up screen shows for a key the file lacks: 48 columns, 5 lines between documents, code page 1252,
    // tags translated; everything else 0.
    static LayoutImpressora PadraoConfiguracao();
    bool operator==(const LayoutImpressora &) const = default;
};

// Reads a layout file; a key without a row takes the field of `padroes` (zeros and false unless given).
// A missing file gives `padroes`; a damaged one throws core::PacketError.
LayoutImpressora LerLayoutImpressora(const QString &arquivo, const LayoutImpressora &padroes = {});
// Writes every key (creating the file and its folder when missing). An empty PORTA or ARQLOG removes the row.
void GravarLayoutImpressora(const QString &arquivo, const LayoutImpressora &layout);

// Sets a driver from a layout, in the loaders' order: paper cut on, model, port, log file, buffer, lines between
// documents, spacing, columns, port control, tag translation, tag ignoring, code page, bar code number, width and
// height, QR model, module width (moduloQRFixo when it is above 0, else the file's), error level, logo codes and factors.
void AplicaLayoutImpressora(platform::TDAZuPosPrinter &driver, const LayoutImpressora &layout, int moduloQRFixo = 0);

// ---- the main form's drivers ----

// Where print errors go when the terminal shows its print monitor: the main form's log and a beep.
struct MonitorImpressao {
    std::function<void(const QString &)> log;
    std::function<void()> beep;
};
void setMonitorImpressao(MonitorImpressao monitor);
// A printer failure as the loaders report it: with the print monitor on, the log line, the detail indented and a
// beep; otherwise an error box titled "Atenção" with the box's text.
void ReportaFalhaImpressora(const QString &linhaLog, const QString &detalhe, const QString &mensagemCaixa);

class ImpressorasPOS {
public:
    // Both drivers start as ESC/POS Epson, QR model 2, QR module 4, no paper cut.
    ImpressorasPOS();

    platform::TDAZuPosPrinter DAZuPosPrinter1; // all ordinary printing
    platform::TDAZuPosPrinter DAZuPosPrinter2; // second-printer production tickets

    // Loads CONF/IMP_<IMPRESSORA>.xml into the driver and activates it; true when it is active. Both drivers are
    // deactivated first. Failures are reported (print monitor log and beep, or an error box) and give false.
    bool ConfiguraImpressoraPOS(const QString &impressora);
    bool ConfiguraImpressoraPOS2(const QString &impressora);
};

// The process-wide drivers (created on first use unless the program installs its own).
ImpressorasPOS &impressorasPOS();
void setImpressorasPOS(ImpressorasPOS *impressoras);
bool ConfiguraImpressoraPOS(const QString &impressora);
bool ConfiguraImpressoraPOS2(const QString &impressora);

// Loads the logical printer and prints the tagged text once on the first driver (the usual print call: tags decoded,
// text in the printer's code page). False when the printer could not be loaded (already reported).
bool ImprimirTextoPOS(const QString &impressora, const QString &texto);

// ---- the settings screen's printer routines ----

// Lines of the ESC/POS printer test.
QStringList LinhasTesteImpressao(const QString &impressoraSistema, const QString &nomeLogico);
// The graphic printer test: "TESTE DE IMPRESSÃO", "Impressora: [sImpressora]", "Local: [sImpressoraLocal]",
// "Modo Gráfico" on a receipt roll.
std::unique_ptr<reports::Report> repTesteImpressao(const QString &impressoraSistema, const QString &nomeLogico);
// How the graphic printer test is printed; by default repTesteImpressao goes to the system printer (CUPS queue) through
// the report layer's print target.
using TesteImpressaoGrafica = std::function<void(const QString &impressoraSistema, const QString &nomeLogico)>;
void setTesteImpressaoGrafica(TesteImpressaoGrafica teste);
// "Testar Impressão" of a row whose mode control holds `modo`: ESC/POS loads the logical printer and prints the test
// lines; the other modes print the graphic test on the system printer.
void testaImpressora(const QString &impressoraSistema, const QString &nomeLogico, int modo);
// The message for a print that found no printer: the logical printer (CAIXA, DELIVERY, ...) is not set on this
// terminal, with the settings screen's row and the setting that names it.
QString MensagemImpressoraNaoConfigurada(const QString &nomeLogico);
// Where a logical printer is set, from the ribbon down to the settings screen's row (with the row's mode and
// "Configurar", where the port of an ESC/POS printer is typed).
QString OndeConfigurarImpressora(const QString &nomeLogico);
// Mode `modo` is ESC/POS but the printer has no layout file: shows the message and gives false.
bool VerificaConfigImpPOS(int modo, const QString &legenda, const QString &nomeLogico);

} // namespace settings_print
