#pragma once
// Payment forms: the list TfrmConsFormaPgto and the edit form TfrmDetalheFormaPgto (card, PIX and
// credit-account tabs, the fiscal coupon choice).
#include "core/CampoNumero.h"
#include "registers/Cadastro.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace registers {

class TfrmDetalheFormaPgto : public TfrmCadastroRegras {
    Q_OBJECT
public:
    TfrmDetalheFormaPgto(QWidget *owner, int id_formapgto);
    QLineEdit *edCodigo, *edDescricao, *edDataCadastro, *edIfood;
    QComboBox *cbSfiCodigo, *cbBandeira, *cbTipoFiscal, *cbIndPagamento;
    QSpinBox *edCodigoEcf;
    QCheckBox *ckDevolucao, *ckTef, *ckEmiteFiscal, *ckFiado, *ckControleCartao, *ckPix;
    QTabWidget *pcConfig;
    // card
    QLineEdit *edContaCorrente, *edPrazoCartao;
    core::CampoNumero *edTaxaCartao;
    QLabel *lbContaCorrente;
    QPushButton *btBuscaContaCorrente;
    // credit account
    QLineEdit *edConta;
    QLabel *lbConta;
    QPushButton *btBuscaConta;
    // PIX
    QLineEdit *edPixClientId, *edPixClientSecret, *edPixCertificado, *edPixChave;
    QComboBox *cbPixPsp, *cbPixAmbiente, *cbPixTipoChave;

    void btSalvarClick() override;
    void btBuscaContaCorrenteClick();
    void edContaCorrenteExit();
    void btBuscaContaClick();
    void edContaExit();

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void AplicaEstado() override;
    // A click on the bank account field opens its lookup.
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void ckEmiteFiscalClick();
    void ckControleCartaoClick();
    bool MostraConta(bool avisa);
    bool m_fiscal = false;
};

class TfrmConsFormaPgto : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsFormaPgto(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
