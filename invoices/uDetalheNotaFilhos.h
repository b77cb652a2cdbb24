#pragma once
// The one-row editors of an invoice's children: referenced documents and installments, each in an outgoing
// and an incoming variant (the table, the invoice key and the required-field labels differ).
#include "core/uModeloCadastroSimples.h"
#include "invoices/CalculoNota.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;

namespace invoices {

// Referenced fiscal document: an NF-e/NFC-e/SAT key or a fiscal-printer coupon.
class TfrmDetalheNotaDocReferenciado : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheNotaDocReferenciado(QWidget *owner, TipoNota tipo, int id_nota, int id_tabela);
    QComboBox *cbTipoDoc;
    QLineEdit *edChaveNfe, *edNumeroEcf, *edNumeroCupom;

    void btSalvarClick() override;
    void btCancelarClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    TipoNota m_tipo;
    int m_idNota;
};

// Installment (bill) of an invoice; a new one proposes what the stored installments leave of the total.
class TfrmDetalheNotaDuplicata : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheNotaDuplicata(QWidget *owner, TipoNota tipo, int id_nota, int id_tabela);
    QLineEdit *edNumero, *edValor;
    QDateTimeEdit *edVencimento;

    void btSalvarClick() override;
    void btCancelarClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    TipoNota m_tipo;
    int m_idNota;
};

class TfrmDetalheNotaSaidaDocReferenciado : public TfrmDetalheNotaDocReferenciado {
    Q_OBJECT
public:
    TfrmDetalheNotaSaidaDocReferenciado(QWidget *owner, int id_nota, int id_tabela)
        : TfrmDetalheNotaDocReferenciado(owner, TipoNota::Saida, id_nota, id_tabela) {}
};

class TfrmDetalheNotaEntradaDocReferenciado : public TfrmDetalheNotaDocReferenciado {
    Q_OBJECT
public:
    TfrmDetalheNotaEntradaDocReferenciado(QWidget *owner, int id_nota, int id_tabela)
        : TfrmDetalheNotaDocReferenciado(owner, TipoNota::Entrada, id_nota, id_tabela) {}
};

class TfrmDetalheNotaSaidaDuplicata : public TfrmDetalheNotaDuplicata {
    Q_OBJECT
public:
    TfrmDetalheNotaSaidaDuplicata(QWidget *owner, int id_nota, int id_tabela)
        : TfrmDetalheNotaDuplicata(owner, TipoNota::Saida, id_nota, id_tabela) {}
};

class TfrmDetalheNotaEntradaDuplicata : public TfrmDetalheNotaDuplicata {
    Q_OBJECT
public:
    TfrmDetalheNotaEntradaDuplicata(QWidget *owner, int id_nota, int id_tabela)
        : TfrmDetalheNotaDuplicata(owner, TipoNota::Entrada, id_nota, id_tabela) {}
};

} // namespace invoices
