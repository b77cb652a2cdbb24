#pragma once
// TfrmVendaSelecaoPreco: the price picker of a product ("A vista", "A prazo", "Atacado", those above 0).
#include "counter/SelecaoGrade.h"

#include "core/Currency.h"

#include <memory>

namespace counter {

class TfrmVendaSelecaoPreco : public TfrmSelecaoGrade {
    Q_OBJECT
public:
    // Opens the prices of product id_material of the session's company. None: "Produto não encontrado!" and
    // core::Abort. Exactly one: comes back confirmed (Tag 1) with that price, and is not to be shown.
    static std::unique_ptr<TfrmVendaSelecaoPreco> Create(QWidget *owner, int id_material);

    core::ResultModel *qrTamanhoMaterial = nullptr;
    core::Currency valor; // the chosen price

    void btConfirmarClick() override;

private:
    TfrmVendaSelecaoPreco(QWidget *owner, int id_material);
};

} // namespace counter
