#pragma once
// The arithmetic and the decisions of the checkout closing: the total with its one adjustment, what is
// paid, owed and given back, the payment rows enabled, the receipt's payment list, and the checks of
// "Confirma" (underpayment, the change row, repeated and missing forms, the credit amount, the copies).
#include "core/Currency.h"
#include "tables/RegrasFechamento.h"

#include <QList>
#include <functional>
#include <QString>

namespace counter {

// The items of cbDescontoAcrescimo; Nenhum when nothing is selected.
enum class TipoAjuste { Nenhum = -1, DescontoPercentual = 0, DescontoValor = 1, AcrescimoPercentual = 2, AcrescimoValor = 3 };

struct TotalVenda {
    core::Currency desconto, acrescimo;
    core::Currency valor_total_venda;
};

// The total calculation: a percentage is of the items total; amounts are rounded to cents half to even.
// With no adjustment selected the sale's stored discount and surcharge stay.
TotalVenda calculaTotal(core::Currency total_itens, TipoAjuste tipo, core::Currency valor_ajuste, core::Currency desconto_venda,
                        core::Currency acrescimo_venda);

struct ValorPago {
    core::Currency total_pago, valor_restante, valor_troco;
};
ValorPago CalculaValorPago(core::Currency valor_total_venda, core::Currency pag1, core::Currency pag2, core::Currency pag3);

// The adjustment box at the start: the stored discount in value, else the stored surcharge in value.
struct AjusteInicial {
    TipoAjuste tipo = TipoAjuste::Nenhum;
    core::Currency valor;
};
AjusteInicial ajusteInicial(core::Currency desconto, core::Currency acrescimo);

// Payment rows 2 and 3 after row `linha` (1..3) had its amount accepted, and where the focus goes
// (0 "Confirma", else that row; after row 3 with something still owed, row 1's form box).
struct EstadoLinhas {
    bool linha2 = false, linha3 = false;
    int foco = 0;
};
EstadoLinhas aposValorLinha(int linha, core::Currency valor_restante, core::Currency pag2, core::Currency pag3, bool linha2,
                            bool linha3);

// Appends a payment to the receipt's list; a cash payment of a form already listed (not as an advance)
// is added to that row. False (nothing added) for a value of 0 or less.
bool insereParcela(QList<tables::LinhaPagamento> &lista, const tables::LinhaPagamento &parcela);

// A payment row of the closing screen with what its form is.
struct LinhaTela {
    int id_formapgto = 0;
    core::Currency valor;
    bool dinheiro = false; // the form is cash (sfi_codigo 1)
    bool fiado = false;    // credit-account form
    int id_conta = 0;      // the credit form's account
};

// True when the amount paid is short of the total (compared in cents).
bool pagamentoInsuficiente(core::Currency total_pago, core::Currency valor_total_venda);

struct LinhaTroco {
    int linha = -1;   // 0..2, -1 for no change
    QString recusa;   // not empty: refused with this message
};
// The row giving the change: the last cash row (3, then 2, then 1); without a cash row, or with too little
// cash, only `permite_troco_todas_formas` lets the first row worth more than the change give it. A credit
// row never gives the change.
LinhaTroco linhaTroco(const QList<LinhaTela> &linhas, core::Currency troco, bool permite_troco_todas_formas);

// The later box of the first pair of rows on one payment form (1..3), 0 when none; empty forms never match.
int formaRepetida(const QList<LinhaTela> &linhas);
// The first row (1..3) with an amount and no form, 0 when none.
int formaNaoInformada(const QList<LinhaTela> &linhas);

// The credit amount: every row on a credit form, charged on the account of the first of them.
struct Fiado {
    core::Currency valor;
    int id_conta = 0;
    int primeira_linha = -1; // 0..2
};
Fiado valorFiadoLinhas(const QList<LinhaTela> &linhas);

// The receipt copies of the closing: 2 when two are always printed, else 1 to 3 asked (when several may
// be printed), 1 otherwise (also with "Imprimir cupom" off, when nothing is asked).
int viasPedidas(bool imprimir_cupom, bool duas_vias, bool varias_vias, const std::function<int()> &pergunta);

} // namespace counter
