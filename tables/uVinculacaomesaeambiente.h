#pragma once
// TfrmVinculacaomesaeambiente ("Vinculação mesa e ambiente"): names up to four dining-room environments and gives
// each a range of table numbers.
#include "core/uModelo.h"

#include <array>

class QLineEdit;
class QSpinBox;

namespace tables {

class TfrmVinculacaomesaeambiente : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmVinculacaomesaeambiente(QWidget *owner = nullptr);

    std::array<QLineEdit *, 4> edAmbiente{};
    std::array<QSpinBox *, 4> edDe{}, edAte{};
    // "Não Utilizar" of environments 2, 3 and 4 (index 0 is empty).
    std::array<QPushButton *, 4> btNaoUtilizar{};
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;

    void btNaoUtilizarClick(int ambiente);
    void btSalvarClick();
    void btCancelarClick();
};

} // namespace tables
