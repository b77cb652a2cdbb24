#pragma once
// TfrmControleMesaUtilitarios ("Utilitários"): the till's everyday tools at the table maps (the SAT device and its
// coupons, the non-fiscal coupons, the fiscal printer, the drawer, cash supply and withdrawal, the scale test);
// TfrmControleMesaUtilitariosBalanca ("Testar Balança"): one reading of the checkout scale.
#include "core/uModelo.h"
#include "platform/DAZuBAL.h"

#include <memory>

class QLabel;
class QPlainTextEdit;

namespace settings_print {
class DispositivoSAT;
}

namespace tables {

class TfrmControleMesaUtilitarios : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmControleMesaUtilitarios(QWidget *owner = nullptr);
    ~TfrmControleMesaUtilitarios() override;

    QPushButton *btConsultarSat, *btCancelarsat, *btReimpressaosat, *btCancelarcupomnaofiscal, *btReimpressaonaofiscal,
        *btImpressorafiscal, *btGaveta, *btSuprimento, *btSangria, *btBalanca, *btSair;

    void acConsultarSatExecute();
    void acCancelarsatExecute();
    void acReimpressaosatExecute();
    void acCancelarcupomnaofiscalExecute();
    void acReimpressaonaofiscalExecute();
    void acImpressorafiscalExecute();
    void acGavetaExecute();
    void acSuprimentoExecute();
    void acSangriaExecute();
    void acBalancaExecute();

private:
    void abreTela(const QString &classe, const QString &texto = {});
    std::unique_ptr<settings_print::DispositivoSAT> m_sat;
};

class TfrmControleMesaUtilitariosBalanca : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmControleMesaUtilitariosBalanca(QWidget *owner = nullptr);
    ~TfrmControleMesaUtilitariosBalanca() override;

    platform::TDAZuBAL balanca;
    // The reading's time-out: the setting, 2000 when it is 1000 or less.
    int timeOutLeitura() const;

    QPushButton *btTestar = nullptr, *btSair = nullptr;
    QLabel *lbPesoLido = nullptr, *lbResposta = nullptr;
    QPlainTextEdit *meMensagem = nullptr;

    void btTestarClick();

private:
    int m_timeOut = 0;
};

} // namespace tables
