#pragma once
// Cash entries of a cash session, customer credit-account movements and bank-account movements,
// with the credit-limit check, the receivables test and the card-balance correction. Each call is
// atomic: one transaction, or a savepoint inside the caller's transaction.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDateTime>
#include <QString>

namespace core {

class Connection;

// Classifications of a cash entry: 'V' a sale's payment ('E'), 'E' its reversal ('S'), 'S' supply and 'C' other
// credit ('E'), 'R' withdrawal and 'D' other debit ('S'), and 'T' the change of a sale handed over in cash when
// another form's payment gave it ('S'; its reversal 'E').
namespace classificacaoCaixa {
inline constexpr char TROCO[] = "T";
}

struct CaixaItem {
    int id_caixa = 0;
    int id_formapgto = 0;          // stored as passed (0 too)
    Currency valor;
    QString tipo_mov;              // "E" money in, "S" money out (stored upper-cased)
    QString obs;
    int id_venda = 0;              // 0: NULL
    int id_encerravenda = 0;       // 0: NULL
    int item_encerravenda = 0;     // 0: NULL
    bool antecipado = false;
    QString classificacao_mov;     // "V", "C", "D", "E", "S", "R" or "T" (classificacaoCaixa)
    int id_cpagar = 0;             // 0: NULL
    int id_creceber = 0;           // 0: NULL
    int id_usuario = 0;            // the user recorded on the entry; 0: NULL
};

// Inserts the movement into the session of the session's company; returns its item number (the
// session's highest plus one, drawn under a lock so terminals writing at once never collide).
int InserirCaixaItem(Connection &c, const Sessao &s, const CaixaItem &item);
int InserirCaixaItem(Connection &c, const Sessao &s, int id_caixa, int id_formapgto, Currency valor,
                     const QString &tipo_mov, const QString &obs, int id_venda, int id_encerravenda,
                     int item_encerravenda, bool antecipado, const QString &classificacao_mov, int id_cpagar,
                     int id_creceber);

// Writes the opposite movement of an item of an open session; false (nothing written) when the item
// does not exist or its session is closed.
bool EstornoCaixaItem(Connection &c, const Sessao &s, int id_caixa, int caixaitem, int id_empresa);

struct MovimentoContaCliente {
    int id_empresa = 0;
    int id_cliente = 0;
    int id_usuario = 0;
    Currency valor;
    QString tipo_movimento;        // "E" credit to the customer, other: debit
    QString observacao;
    QDateTime data;
    int id_venda = 0;              // 0: none (NULL)
    bool gera_contas_receber = false;
    int conta_formapag = 0;        // account of the payment form, for the receivable
    bool lancamento_manual = false;
    Currency juros;                // interest of a credit-account receipt, left out of the movement
};

// Customer-account movement and balance; with gera_contas_receber, the sale's receivable is opened
// ("S") or its open receivables cancelled ("E").
void InserirMovimentoContaCliente(Connection &c, const MovimentoContaCliente &m);

struct MovimentoContaCorrente {
    int id_empresa = 0;
    int id_contacorrente = 0;
    int id_usuario = 0;
    Currency valor;
    QString tipo_movimento;        // "E" adds, anything else subtracts
    QString observacao;
    QDateTime data;
    int id_cpagar = 0;             // 0: NULL
    int id_creceber = 0;           // 0: NULL
};

// Bank-account movement and balance; returns the movement's id.
int InserirMovimentoContaCorrente(Connection &c, const MovimentoContaCorrente &m);

// True when the customer may take `valor` more on credit. saldo and limite are filled whenever the
// customer exists; false for an unknown customer.
bool VerificaSaldoFiado(Connection &c, Currency &saldo, Currency &limite, int id_cliente, int id_empresa, Currency valor);

// True when the sale has at least one receivable, whatever its status.
bool VerificaContasReceber(Connection &c, const Sessao &s, int iVenda);

// What a closing's payment row brought in, as an SQL expression over its encerravendaitem alias `pagamento`:
// the part of the sale it paid (ite_003) plus the change it gave (troco_dinheiro). For a card this is what the
// acquirer pays, the change having left the drawer in cash.
QString sqlValorRecebidoPagamento(const QString &pagamento);
// What the bank account receives for a card payment row, as an SQL expression: what the row brought in less
// the fee percent of its payment form (formapgto alias `forma`, no fee when null), rounded to the cent.
QString sqlLiquidoCartao(const QString &pagamento, const QString &forma);

// Takes the sale's card payments already credited to their bank accounts (less the card fee) back from them.
void Atualiza_Saldo_Conta(Connection &c, const Sessao &s, int idvenda);

} // namespace core
