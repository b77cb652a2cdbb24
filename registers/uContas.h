/*
 * Declares the edit dialogs and the list screens of five registers. Each edit dialog takes the id
 * of its record in the constructor, holds the input widgets as public pointers and fills in the
 * shared record flow of core::TfrmModeloCadastroSimples by overriding its hooks.
 * qrCadastroNewRecord is overridden by all five, and qrCadastroBeforePost by the bank account, POS
 * and acquirer dialogs. The list screens add just a constructor to TfrmConsCadastro.
 */
#pragma once
// The money registers of a company: accounts, bank accounts, POS terminals, card acquirers and expense groups.
#include "registers/Cadastro.h"

// Forward declarations are enough here because the classes hold pointers only; a source file that
// uses these widgets must include their Qt headers.
class QCheckBox;
class QDoubleSpinBox;

namespace registers {

class TfrmDetalheConta : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheConta(QWidget *owner, int id_conta);
    QLineEdit *edCodigo, *edDescricao;
    QCheckBox *ckPagar, *ckReceber;
    QComboBox *cbStatus;

protected:
    void qrCadastroNewRecord() override;
};

// The balance is the opening balance only: typed when the account is created, then kept by the movements
// of other screens, so an existing account's balance is shown read-only and never written here.
class TfrmDetalheContaCorrente : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheContaCorrente(QWidget *owner, int id_contacorrente);
    QLineEdit *edCodigo, *edAgencia, *edConta, *edBanco, *edObservacao, *edTitular;
    QDoubleSpinBox *edSaldo;
    QComboBox *cbStatus;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    void MostraSaldo();
};

// Unlike the account and expense dialogs, this one also overrides the new, edit and delete
// buttons, so a change to those base handlers does not reach it unless the override calls them.
class TfrmDetalhePOS : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalhePOS(QWidget *owner, int id_pos);
    QLineEdit *edCodigo, *edDescricao, *edSerial;

    void btNovoClick() override;
    void btEditarClick() override;
    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
};

// Overrides the same three buttons and two record hooks as TfrmDetalhePOS.
class TfrmDetalheAdquirentes : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheAdquirentes(QWidget *owner, int id_adquirente);
    QLineEdit *edCodigo, *edDescricao, *edCNPJ, *edMerchantId, *edChaveRequisicao;
    QComboBox *cbPOS;

    void btNovoClick() override;
    void btEditarClick() override;
    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
};

class TfrmDetalheDespesas : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheDespesas(QWidget *owner, int id_despesa);
    QLineEdit *edCodigo, *edDescricao;
    QComboBox *cbStatus;

protected:
    void qrCadastroNewRecord() override;
};

// This and the four list classes below differ from the base only through their constructors;
// searching and listing are inherited.
class TfrmConsConta : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsConta(QWidget *owner, const core::ListaTabelaUnica &lista);
};
class TfrmConsContaCorrente : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsContaCorrente(QWidget *owner, const core::ListaTabelaUnica &lista);
};
class TfrmConsPOS : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsPOS(QWidget *owner, const core::ListaTabelaUnica &lista);
};
class TfrmConsAdquirentes : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsAdquirentes(QWidget *owner, const core::ListaTabelaUnica &lista);
};
class TfrmConsDespesas : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsDespesas(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
