#pragma once
// The dining room's table register: creating a numbered range of tables, removing the company's tables, and the
// four environments with the range of table numbers each one holds.
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace core {
class Connection;
}

namespace tables {

// Why a range of tables was refused; `noNome` puts the focus on the name.
struct RecusaFaixa {
    QString texto;
    bool noNome = false;
};

// Creates the tables `nome` + " " + number, from `inicial` to `final` in order, all or none, in one transaction
// holding the company's table lock. The refusal of the range when nothing was created.
std::optional<RecusaFaixa> criaMesas(core::Connection &c, int id_empresa, int id_usuario, const QString &nome, int inicial,
                                     int final);

struct ResultadoExclusaoMesas {
    int excluidas = 0;
    int inativadas = 0; // referenced by an old sale: status 3
    int mantidas = 0;   // holding a sale in service
};
// Removes the company's active tables (status 4) in one transaction: a table that holds an open, account-printed
// or awaiting-release sale stays; one that any other sale references is inactivated; the rest are deleted.
// Reserved tables stay.
ResultadoExclusaoMesas excluiMesas(core::Connection &c, int id_empresa);

struct AmbienteMesa {
    QString nome;
    int de = 0, ate = 0;
};
using AmbientesMesa = std::array<AmbienteMesa, 4>;

// The company's four names and, for each environment, the lowest and highest number of its active tables
// (0 to 0 without tables).
AmbientesMesa lerAmbientes(core::Connection &c, int id_empresa);

struct RecusaAmbientes {
    int ambiente = -1; // 0..3: the range whose start takes the focus; -1 an overlap
    QString texto;
};
std::optional<RecusaAmbientes> recusaAmbientes(const AmbientesMesa &a);

// In one transaction: the company's tables (any status) inside environment 1's range get 1, then those inside
// each later environment whose start is above 0 get its number; the names are stored. Refused ranges throw
// std::invalid_argument with the refusal's text.
void gravaAmbientes(core::Connection &c, int id_empresa, const AmbientesMesa &a);

} // namespace tables
