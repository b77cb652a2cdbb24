#pragma once
// The screens the main menu opens, by class name. The subsystems that build a screen register its factory
// at start-up (app/ wires them); a name with no factory is a screen not available in this build.
//
//     core::registraTela(QStringLiteral("TfrmRelatorioVendas"), [](const core::ArgumentosTela &a) {
//         return new backoffice::TfrmRelatorioVendas(a.owner, a.numero);
//     });
//
// The menu checks the entry's permission, creates the screen, shows it modally through the dialog
// service and frees it.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>

class QDialog;
class QWidget;

namespace core {

// What the single-table register lists are created with.
struct ListaTabelaUnica {
    QString sql;                 // the list's select, without its where clause
    QVector<int> camposVisiveis; // indexes of the shown fields
    QVector<int> camposFiltro;   // indexes of the searchable fields
    QStringList descricoes;      // column captions
    int indicePadraoFiltro = 0;  // initial position of the search-field choice
    QString filtroWhere;         // fixed company filter (already followed by the company id), or empty
};

// Arguments of a screen, as the menu entry gives them. Each screen reads the ones it takes.
struct ArgumentosTela {
    QWidget *owner = nullptr;
    int numero = 0;              // report or chart index, list kind, quote id, page, product id, monitor mode
    QString texto;               // mode letter or sale kind
    bool verificaAcesso = false; // the cash register sessions screen's access check
    ListaTabelaUnica lista;      // single-table lists
    // Presets of a screen's public controls, by name (the pending-NFC-e warning opens the coupon console
    // with "dataInicial" (QDate), "filtroTipoFiscal" (int), "filtroSituacao" (int) and "pesquisar" (true)).
    QVariantMap extras;
    // The permission column the menu already checked (and, for a confirmation, the user who confirmed it):
    // a screen opened with it set does not ask for the same permission again.
    QString permissaoVerificada;
    int usuarioPermissao = 0;
};

// Creates the screen (not shown). A refusal during creation throws core::Abort after its message.
using FabricaTela = std::function<QDialog *(const ArgumentosTela &args)>;

// Registers (or replaces) the factory of a screen class; an empty factory removes it.
void registraTela(const QString &classe, FabricaTela fabrica);
bool telaDisponivel(const QString &classe);
QStringList telasRegistradas();
// Removes every registration (tests).
void limpaRegistroTelas();

// Creates a registered screen; nullptr when the class has no factory.
QDialog *criaTela(const QString &classe, const ArgumentosTela &args);

// Creates a registered screen, shows it modally through the dialog service and frees it; a class with no factory
// is told with textoTelaIndisponivel() and gives false. A refusal during creation throws core::Abort.
bool exibeTela(const QString &classe, const ArgumentosTela &args);

// A screen kept alive while a terminal setting asks for it (`manter`): the first call creates it, later calls
// show the same screen again, one per class for the program's life, whoever opens it. With `manter` false a
// kept screen is freed (once) and the screen shown is created and freed as exibeTela does. A class with no
// factory is told with textoTelaIndisponivel() and gives false. The owner of a kept screen should live as
// long as the program (the main form).
bool exibeTelaMantida(const QString &classe, const ArgumentosTela &args, bool manter);
// The kept screen of a class, or nullptr.
QDialog *telaMantida(const QString &classe);
// Frees every kept screen (the main form, when it closes).
void liberaTelasMantidas();

// The message shown when a menu entry's screen is not available in this build.
QString textoTelaIndisponivel();

} // namespace core
