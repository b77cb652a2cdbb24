#pragma once
// The menu upload: company 1's categories, their live products and each product's optional group, created anew
// in the app, one call each.
#include "core/Database.h"
#include "platform/ClienteLumerio.h"

namespace sincrolar {

// The optional group array of a product (empty when it has no optionals): one group whose items are the
// optionals in the alphabetical order of their descriptions, numbered by "ordem" from 1.
QByteArray GruposOpcionais(core::Connection &c, qint64 idProdutoApp, int idMaterial);

// Sends everything; the first failing call stops it with its error (what was created before stays in the app).
void EnviaCardapio(core::Connection &c, platform::ClienteLumerio &api);

} // namespace sincrolar
