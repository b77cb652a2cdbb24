#pragma once
// Turning an app order into a delivery sale of company 1: the customer found by telephone or created, the sale
// with its items and optionals in one transaction, then the status 'P' sent to the app.
#include "core/Database.h"
#include "platform/ClienteLumerio.h"

#include <QString>

namespace sincrolar {

// Sincrolar serves this company.
constexpr int kEmpresaSincrolar = 1;

// The values of a new-order row an acceptance uses, read once when the user clicks.
struct PedidoCapturado {
    qint64 id_pedido = 0;
    QString telefone, nome, endereco, local, complemento;
};
PedidoCapturado capturaPedido(const platform::PedidoLumerio &p);

// The digits of a telephone.
QString DigitosTelefone(const QString &telefone);
// Two telephones match when both have at least 8 digits and the shorter's digits are the last digits of the
// longer's ("(11) 98765-4321" and "+55 11 98765-4321" match "11987654321"; "98765" matches nothing).
bool TelefonesConferem(const QString &a, const QString &b);

// Active or blocked customer of company 1 whose telephone matches, the first by name; 0 when none (a telephone
// with fewer than 8 digits matches nobody).
int ProcuraClientePorTelefone(core::Connection &c, const QString &telefone);
// A new customer of company 1 from the order (committed on its own); its id.
int CriaClienteDoPedido(core::Connection &c, const PedidoCapturado &p);

// The technical user and the category "LUMERIO", created on first need; their ids.
int UsuarioLumerio(core::Connection &c);
int CategoriaLumerio(core::Connection &c);

// The sale of company 1 that already holds this app order; 0 when none.
int VendaDoPedido(core::Connection &c, qint64 idPedido);

struct VendaGravada {
    int idVenda = 0;
    bool nova = false; // false: the order already had its sale, nothing was written
};
// Writes the sale, its items and their optionals in one transaction (everything rolls back on any error:
// a product or optional code that is not a whole number, a database error). An order that already has its
// sale writes nothing.
VendaGravada CriaVendaDelivery(core::Connection &c, int idCliente, const platform::DetalhePedidoLumerio &d);

enum class ResultadoAceite {
    Aceito,          // sale written (or found) and 'P' sent
    StatusRecusado,  // sale written (or found) but the app refused 'P': a later acceptance only resends it
    NaoGravado,      // rolled back; the order stays new
};

// The acceptance after the detail was fetched and the customer found: the sale, then 'P' after the commit.
// Errors of the transaction and of the status call are not shown (the order stays in the new list);
// `erro` receives their text.
ResultadoAceite GravaEConfirma(core::Connection &c, platform::ClienteLumerio &api, int idCliente,
                               const platform::DetalhePedidoLumerio &d, QString *erro = nullptr);

} // namespace sincrolar
