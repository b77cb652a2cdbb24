#pragma once
// Choices of a closing's confirmation before any write: the fiscal route and the receipt copies.
#include "tables/RegrasFechamento.h"

#include <QString>

#include <optional>

class QWidget;

namespace core {
class Connection;
class DialogService;
class EmissorFiscal;
} // namespace core

namespace tables {

struct EscolhaRota {
    bool prossegue = false; // false: the fiscal choice was left without a choice, nothing is written
    QString rota;           // core::rota, empty for no fiscal document
};

// Without `emite_fiscal` no fiscal document; with the fiscal menu hidden, the route of the first payment
// line whose form issues a fiscal document (tipo_fiscal 1 SAT, 2 fiscal printer, 3 NFC-e); otherwise the
// issuer's fiscal choice.
EscolhaRota escolheRota(core::Connection &c, int id_empresa, core::EmissorFiscal &emissor, const QList<LinhaPagamento> &linhas, bool emite_fiscal,
                        bool ocultar_menu_fiscal, QWidget *owner);

// The receipt copies: asked ("2" proposed) until a whole number from 1 to 3 when `pergunta`; Cancel gives 1.
int numeroVias(core::DialogService &dialogos, bool pergunta);

} // namespace tables
