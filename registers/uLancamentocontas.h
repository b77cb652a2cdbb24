#pragma once
// Bank account entries: the screen TfrmLancamentocontas (one account's entries and card receivables, their
// automatic and manual compensation, the forecast), the entry dialog TfrmLancamentocontasinclusao and the
// transfer between two accounts TfrmTransferenciacontas. Every balance change is an increment in SQL, made in
// the same transaction as the rows it comes from, and each pending row is counted once however many
// terminals compensate at the same time.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"

#include <QDate>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace registers {

// ---- rules ----

struct ContaCorrenteInfo {
    int id_contacorrente = 0;
    QString banco, agencia, conta, titular;
    core::Currency saldo;
};
// A live bank account of the company.
std::optional<ContaCorrenteInfo> LeContaCorrente(core::Connection &c, int id_empresa, int id_contacorrente);

// Compensates the account's pending live entries dated up to `hoje`; returns the balance change applied.
core::Currency CompensaLancamentos(core::Connection &c, int id_empresa, int id_contacorrente, const QDate &hoje);
// Compensates the pending card payments of closed sales received by the account and available up to `hoje`
// (net of the card fee, after the card term); returns the amount added to the balance.
core::Currency CompensaCartoes(core::Connection &c, int id_empresa, int id_contacorrente, const QDate &hoje);

// The account's live entries ('M') and card receivables ('V') between the dates, by date.
core::Result ListaLancamentos(core::Connection &c, int id_empresa, int id_contacorrente, const QDate &inicial,
                              const QDate &final_);
// The current balance plus the pending entries and card receivables between the dates.
core::Currency PrevisaoSaldo(core::Connection &c, int id_empresa, int id_contacorrente, const QDate &inicial,
                             const QDate &final_);

struct Lancamento {
    QString tipo;          // "0" inflow, "1" outflow
    QDate data;
    core::Currency valor;
    QString documento, observacao;
    int compensado = 0;    // 0 compensated now, 1 on its date
};
// Writes an entry (replacing the pending entry `id_alteracao` when not 0) in one transaction; an entry
// dated up to `hoje` goes into the balance at once. A replaced entry no longer pending is refused
// (RecusaFinanceira) with nothing written.
void GravaLancamento(core::Connection &c, int id_empresa, int id_contacorrente, int id_usuario, const Lancamento &l,
                     const QDate &hoje, int id_alteracao = 0);

enum class ResultadoLancamento { Feito, NaoExiste, Compensado, Baixado };
// Deletes (status 2) a pending live entry; the row's state is checked in the statement itself.
ResultadoLancamento ExcluiLancamento(core::Connection &c, int id_empresa, int id_contacorrente, int id_movimento);
// Compensates a pending live entry by hand and changes the balance, in one transaction.
ResultadoLancamento CompensaLancamento(core::Connection &c, int id_empresa, int id_contacorrente, int id_movimento);

// Moves the value from one account to another: both balances and both entries in one transaction.
void TransfereEntreContas(core::Connection &c, int id_empresa, int id_debitar, int id_creditar, core::Currency valor,
                          int id_usuario, const QDate &hoje);

// ---- screens ----

class TfrmLancamentocontas : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmLancamentocontas(QWidget *owner, const core::ArgumentosTela &args = {});

    int id_contacorrente = 0;
    int id_usuario_lancamento_contas = 0;

    QLineEdit *edContaCorrente;
    QPushButton *btBuscaContaCorrente;
    QLabel *lbBanco, *lbAgencia, *lbConta, *lbTitular, *lbSaldo, *lbPrevisao;
    QDateEdit *edDataInicial, *edDataFinal;
    QTableWidget *gdLancamentos;
    QPushButton *btFiltrar, *btTransferencia, *btIncluir, *btEditar, *btExcluir, *btCompensar, *btSair;

    const core::Result &lista() const { return m_lista; }

    void edContaCorrenteExit();
    void btFiltrarClick();
    void btIncluirClick();
    void btEditarClick();
    void btExcluirClick();
    void btCompensarClick();
    void btTransferenciaClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void Limpa();
    void SelecionaConta();
    // The focused row; false (nothing to do) when the list is empty.
    bool linhaAtual(int &linha) const;
    using AcaoLancamento = ResultadoLancamento (*)(core::Connection &, int, int, int);
    // Deletes or compensates the focused entry: card rows refused, the row's state told, the account chosen again.
    void AgeNaLinha(const QString &venda, AcaoLancamento acao, const QString &naoExiste, const QString &compensado,
                    const QString &sucesso);
    core::Result m_lista;
    bool m_mostrado = false;
};

class TfrmLancamentocontasinclusao : public core::TfrmModelo {
    Q_OBJECT
public:
    // flag_tipo 'I' new, 'A' change of `id_movimento_alteracao`.
    TfrmLancamentocontasinclusao(QWidget *owner, QChar flag_tipo, int numero_conta_corrente, int id_usuario_lancamento,
                                 int id_movimento_alteracao = 0);

    QChar flag_tipo;
    int id_movimento_alteracao = 0, numero_conta_corrente = 0, id_usuario_lancamento = 0;
    int compensado = 0;

    QDateTimeEdit *edData;
    QComboBox *cbTipo;
    QLineEdit *edDocumento, *edObservacao, *edValor;
    QCheckBox *ckCompensado, *ckAutoCompensar;
    QPushButton *btConfirma, *btFechar;

    void btConfirmaClick();
};

class TfrmTransferenciacontas : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmTransferenciacontas(QWidget *owner, int id_contacorrente_debitar, int id_usuario);

    int id_contacorrente_debitar = 0, id_contacorrente = 0, id_usuario = 0;
    QLabel *lbBancoDebito, *lbAgenciaDebito, *lbContaDebito, *lbTitularDebito, *lbSaldoDebito;
    QLineEdit *edContaCorrente, *edValor;
    QPushButton *btBuscaContaCorrente;
    QLabel *lbBanco, *lbAgencia, *lbConta, *lbTitular;
    QPushButton *btConfirma, *btFechar;

    void edContaCorrenteExit();
    void btConfirmaClick();
};

} // namespace registers
