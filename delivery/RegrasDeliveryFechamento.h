#pragma once
// The rules of the delivery closing form: which payment forms enter through which button or menu item,
// the payment list with its merge rules, the amounts paid, owed and the change, and the checks of the
// confirmation before anything is written. The form only drives them.
#include "core/Currency.h"
#include "tables/RegrasFechamento.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace core {
class Connection;
}

namespace delivery {

// An active payment form of the company, as the buttons read it.
struct FormaPagamento {
    int id = 0;
    QString nome;          // for_002
    int sfi_codigo = 0;    // 1 cash, 2 cheque, 3 credit, 4 debit
    bool fiado = false;    // b_fiado
    int id_conta = 0;      // 0: none
    QString bandeira;      // 'M', 'V', 'A' or 'O'
    bool devolucao = false;
};

// The company's active forms (sit_001 4) in the order they are read (by id).
QList<FormaPagamento> formasPagamento(core::Connection &c, int id_empresa);

struct BotaoPagamento {
    bool habilitado = false;
    int tag = 0; // the form it enters
};

// The card menu items, in menu order.
enum Bandeira { MasterCard = 0, Visa, AmericanExpress, Outro };
QString legendaBandeira(int bandeira);

struct ItemOutra {
    QString legenda;
    int tag = 0;
};

struct BotoesPagamento {
    BotaoPagamento dinheiro, cheque, fiado, credito, debito, outros;
    std::array<BotaoPagamento, 4> itensCredito{}, itensDebito{};
    QList<ItemOutra> itensOutros;
};

// carregaPagamentosBotoes: the first cash, cheque and credit-account form wins its button; a later card
// form of a brand replaces an earlier one on its menu item; any other form is an item of "Outra". Refund
// forms and credit-account forms without an account are left out.
BotoesPagamento carregaPagamentosBotoes(const QList<FormaPagamento> &formas);

// The amounts after every change of the payment list.
struct ValoresPagamento {
    core::Currency total_pago, valor_restante, valor_troco;
};
// valor_total_venda minus what was paid: owed when positive, change when negative, each to 3 decimals.
ValoresPagamento CalculaValorPago(core::Currency valor_total_venda, const QList<tables::LinhaPagamento> &linhas);

// valor_venda + valor_tx − desconto, to 2 decimals.
core::Currency valorTotalVenda(core::Currency valor_venda, core::Currency valor_tx, core::Currency desconto);

// The in-memory payment list (cdsParcelasPagamentos).
class ListaPagamentos {
public:
    // insereParcela: "Valor inválido!" (returned) for 0 or less, nothing added. Cash is added to the
    // advance row of the same form; a credit-account form to its existing row (id_conta is the form's
    // account). Otherwise a row is appended.
    std::optional<QString> insereParcela(int id_formapgto, const QString &descricao, bool fiado, bool antecipado, bool dinheiro,
                                         const QString &nro_autorizacao, core::Currency valor, int id_conta = 0);
    void remove(int linha);
    const QList<tables::LinhaPagamento> &linhas() const { return m_linhas; }
    void limpa() { m_linhas.clear(); }

private:
    QList<tables::LinhaPagamento> m_linhas;
};

// The text of a menu item: its first '&' removed, trimmed.
QString textoItemMenu(const QString &legenda);

// The payment checks of the confirmation: the amount against the total (P − T rounded to 2 decimals not
// below −0.001), the change only from the first cash row that is not a credit-account one, which must hold it.
struct ChecagemDelivery {
    std::optional<QString> recusa;
    int linha_troco = -1; // the first cash row when there is a change
};
ChecagemDelivery verificaPagamentos(const QList<tables::LinhaPagamento> &linhas, core::Currency total, core::Currency pago,
                                    core::Currency troco);

} // namespace delivery
