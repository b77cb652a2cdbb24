#pragma once
// TfrmControleMesaPagamentoAntecipadoNovo: the entry of one advance payment of a sale, with an optional receipt.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace reports {
class Report;
}

namespace tables {

class TfrmControleMesaPagamentoAntecipadoNovo : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (core::Abort, after the message) without an open cash register.
    TfrmControleMesaPagamentoAntecipadoNovo(QWidget *owner, int id_venda, int id_usuario, core::Currency valor_maximo,
                                            bool modo_touch);

    QLabel *lbTitulo = nullptr, *lbMesa = nullptr;
    QComboBox *cbFormaPagamento = nullptr;
    core::CampoNumero *edValor = nullptr;
    QPlainTextEdit *edObservacao = nullptr;
    QWidget *pnTeclado = nullptr; // the keypad of touch mode, when one is installed
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;

    int venda;
    int id_usuario;
    core::Currency valor_maximo;
    bool modo_touch;
    QString sCamImpCaixa;
    QString rotulo;          // the sale's label
    int id_gravado = 0;      // the row written by Salvar

    // The typed value: empty is 0, a negative value its absolute value.
    core::Currency valor() const;
    void edValorExit();
    void btSalvarClick();
    void btCancelarClick();

    // The payment receipt over the account datasets of the sale.
    std::unique_ptr<reports::Report> RepPagAntecipado(const QString &sFormaPag, const QString &sValor) const;

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void ImprimeRecibo();
};

} // namespace tables
