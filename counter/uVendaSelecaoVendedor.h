#pragma once
// TfrmVendaSelecaoVendedor: the seller of a new sale, among the active users with the seller role.
#include "counter/SelecaoGrade.h"

#include <memory>

namespace counter {

class TfrmVendaSelecaoVendedor : public TfrmSelecaoGrade {
    Q_OBJECT
public:
    // Opens the list of sellers. None: "Não foi encontrado nenhum usuário com a função de vendedor!" and
    // core::Abort.
    static std::unique_ptr<TfrmVendaSelecaoVendedor> Create(QWidget *owner);

    core::ResultModel *qrVendedor = nullptr;
    int id_usuario = 0;
    QString nome_usuario;

    void btConfirmarClick() override;

protected:
    void aoMostrar() override;

private:
    explicit TfrmVendaSelecaoVendedor(QWidget *owner);
};

} // namespace counter
