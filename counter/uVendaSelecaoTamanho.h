#pragma once
// TfrmVendaSelecaoTamanho: the size picker of a product sold by size (five rows, P, M, G, GG, E).
#include "counter/SelecaoGrade.h"

#include <memory>

namespace counter {

class TfrmVendaSelecaoTamanho : public TfrmSelecaoGrade {
    Q_OBJECT
public:
    // Opens the list of product id_material of the session's company. An empty list (the product is not
    // in this company, or the company has no size names): "Produto não encontrado!" and core::Abort.
    static std::unique_ptr<TfrmVendaSelecaoTamanho> Create(QWidget *owner, int id_material);

    core::ResultModel *qrTamanhoMaterial = nullptr;
    QString tamanho; // the chosen size letter

    void btConfirmarClick() override;

protected:
    void aoMostrar() override;

private:
    TfrmVendaSelecaoTamanho(QWidget *owner, int id_material);
};

} // namespace counter
