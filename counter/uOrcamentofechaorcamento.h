#pragma once
// TfrmOrcamentofechaorcamento: closes a saved quote as a sale ('V', status 11 with its target) or as a pending
// quote ('O', status 4), with its discount or surcharge, instalments and payment form, in one update.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "counter/Orcamento.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace counter {

class TfrmOrcamentofechaorcamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // A quote without items: "Não existe orçamento para fechar!" and core::Abort.
    TfrmOrcamentofechaorcamento(QWidget *owner, int id_orcamento, const QString &tipo_fechamento);

    int Tag = 0;
    QString tipo_fechamento;

    QLabel *lbValorTotal = nullptr, *lbParcelas = nullptr, *lbVenda = nullptr, *lbCliente = nullptr;
    QLabel *lbFormaPagamento = nullptr, *lbFinalizar = nullptr;
    core::CampoNumero *edPercDesconto = nullptr, *edValorDesconto = nullptr, *edPercAcrescimo = nullptr,
                      *edValorAcrescimo = nullptr;
    QSpinBox *edParcelas = nullptr;
    QComboBox *cbFormaPagamento = nullptr;
    QRadioButton *rbVenda = nullptr, *rbNota = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    // Leaving the edits.
    void edPercDescontoExit();
    void edValorDescontoExit();
    void edPercAcrescimoExit();
    void edValorAcrescimoExit();
    void btConfirmaClick();
    void btCancelarClick();

    core::Currency total_itens() const { return m_dados.total_itens; }
    core::Currency valor_total() const { return m_total; }
    core::Currency valor_desconto() const { return m_desconto; }
    core::Currency valor_acrescimo() const { return m_acrescimo; }

private:
    void atualizaTotal();
    void mostraParcelas();
    // Percent and value of one amount in step: from the percentage, or from the value.
    void sincroniza(core::CampoNumero *percentual, core::CampoNumero *valor, core::Currency &alvo, bool doPercentual);
    DadosFechamento m_dados;
    core::Currency m_total, m_desconto, m_acrescimo;
};

} // namespace counter
