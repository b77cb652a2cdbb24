#pragma once
// The sale actions both table maps share: pre-closing, closing, moving and joining a table or comanda.
#include "tables/VendasAbertas.h"

#include <QString>

#include <optional>

class QWidget;

namespace tables {

class TfrmControleMesaRelatorios;

// The supervisor who confirmed the right when the setting asks for one, else the logged user; an unconfirmed
// password throws core::Abort.
int senhaSeExigida(bool exigida, const char *coluna);

// The pre-closing dialog on the row's number and kind (the kind shown when there is no row), with the
// highest number it accepts: the sale it returns (0: none).
int vendaDoDialogoFechamento(QWidget *owner, const std::optional<LinhaVendaAberta> &linha, const QString &tipo,
                             int numeroMaximo);

// Prints the account and only then marks the sale 21; false when the account did not go out.
bool prefechaVenda(TfrmControleMesaRelatorios &relatorios, int id_venda);

// Pre-closing: the kind's password, the dialog, the account.
void preFechamentoMapa(QWidget *owner, TfrmControleMesaRelatorios &relatorios,
                       const std::optional<LinhaVendaAberta> &linha, const QString &tipo, int numeroMaximo);

// Closing: the kind's password, the dialog, then the closing screen for a sale open or account-printed with
// items (its account first when the kind requires pre-closing).
void fechamentoMapa(QWidget *owner, TfrmControleMesaRelatorios &relatorios,
                    const std::optional<LinhaVendaAberta> &linha, const QString &tipo, int numeroMaximo);

// Moving the row's sale to another table: the table number it went to (0: not moved).
int transferenciaMapa(const LinhaVendaAberta &linha);

// Joining other sales into the row's sale.
void juncaoMapa(QWidget *owner, const LinhaVendaAberta &linha);

// The dialogs a map opens on its row: reserving (on the row's number, 0 on an empty map), renaming, people
// and customer, advance payments (on the sale; nothing without one) and the table utilities.
enum class DialogoMapa { Reservar, Renomear, Pessoas, PagamentoAntecipado, Utilitarios };
void dialogoMapa(QWidget *owner, DialogoMapa qual, const std::optional<LinhaVendaAberta> &linha);

} // namespace tables
