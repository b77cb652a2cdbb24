#pragma once
// The arithmetic of the invoices, free of screens: the item taxes (ICMS, PIS, COFINS), the item
// calculation step of the outgoing and incoming items, the header totals, the apportioning of freight and
// insurance over the items, the renumbering of child rows and the NF-e number of a new outgoing note.
// Taxes are computed in four-decimal fixed point and rounded to cents with halves to the even cent.
#include "core/Currency.h"
#include "core/Database.h"

#include <QString>

#include <optional>

namespace fiscal {
struct ICMSItem;
}

namespace invoices {

using core::Currency;
using core::Quantity;

// Rounds to cents, halves to the even cent.
inline Currency centavos(Currency v) { return v.round2(core::RoundMode::HalfEven); }

// Whether an item of this tax code bears an ICMS of its own: CST 00, 10, 20, 51, 70 and 90, and CSOSN 101.
bool codigoComIcmsProprio(const QString &codigo);
// Whether the NF-e group of an outgoing item of this code carries the item's own ICMS (vBC, vICMS): the CSTs above.
// Any other code (40, 41, 60, the CSOSNs) has no ICMS base or value in the item nor in the invoice's totals;
// CSOSN 101 carries the Simples Nacional credit instead (creditoSimplesNacional).
bool icmsProprioNaNFe(const QString &codigo);
// The ICMS credit of a CSOSN 101 item (vCredICMSSN): its rate (pCredSN) of its value, as CalcularICMS rounds.
Currency creditoSimplesNacional(Currency aliquota, Currency valor);
// ICMS of a value, as the incoming items take it: 0 unless the code bears an ICMS of its own; codes "20", "70" and
// "90" reduce the base by pr_RedBc percent (the reduced base, four decimals, goes to baseReduzida when given). A
// positive value below one cent becomes one cent; the result is rounded to cents.
Currency CalcularICMS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency pr_RedBc,
                      Currency *baseReduzida = nullptr);
// PIS and COFINS: the base is the value; the tax is rate x value / 100 rounded to cents. The CST passed
// does not change the result.
void CalcularPIS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency &pr_BaseCalc,
                 Currency &pr_Valor);
void CalcularCOFINS(const QString &ps_CST, Currency pr_Aliq, Currency pr_ValorProd, Currency &pr_BaseCalc,
                    Currency &pr_Valor);

// The values of one item row that the calculation reads and writes.
struct ItemNota {
    Quantity quantidade = Quantity::fromInt(1);
    Currency valor_unitario, valor_desconto, valor_despesas;
    Currency valor_frete, valor_seguro; // the item's shares of the note's freight and insurance
    Currency reducao_produto;           // the product's ICMS base reduction (materiais.redbasecalcicms)
    int cst = 0, csosn = 0, cst_pis = 0, cst_cofins = 0;
    QString cfop;
    Currency icms_aliq, icms_aliq_reducao, valor_base_icms, valor_icms;
    Currency pis_aliq, cofins_aliq, valor_base_pis_cofins, valor_pis, valor_cofins;
    Currency valor_total, valor_subtotal, valor_desconto_perc;
    bool efetuar_calculos = true;
};

// The tax code string of an item: the CST with two digits in the normal regime (crt 3), else the CSOSN
// with three digits.
QString codigoTributacao(const ItemNota &it, int regime_empresa);
// quantity x unit price (four decimals).
Currency subtotalItem(const ItemNota &it);
// quantity x unit price - discount + expenses, in cents.
Currency totalItem(const ItemNota &it);
// The goods value of a stored item, as its NF-e line carries it (vProd): its total less its expenses plus its
// discount, that is quantity x unit price rounded once to cents. The header's goods value is the sum of these.
inline Currency valorProdutosItem(Currency total, Currency despesas, Currency desconto)
{
    return total - despesas + desconto;
}
// The same value in SQL, over the item columns of the alias given ("i." or empty).
QString sqlValorProdutosItem(const QString &alias = QString());
// discount / (quantity x unit price + expenses) x 100; 100 when that is 0 or less.
Currency percentualDesconto(const ItemNota &it);

// The base reduction of an outgoing item: the one typed on it, or else (none typed, or 0) its product's.
Currency reducaoDoItem(Currency digitada, Currency doProduto);
// The ICMS of an outgoing item of this code on its operation's value (its total plus its shares of freight and
// insurance), as the NFC-e's (fiscal::CalcularICMS): the whole value for a code with an ICMS of its own
// (icmsProprioNaNFe), reduced by `reducao` for "20" and "90", and for "51" and "70" when there is a reduction; the
// value is the rate of the base the group carries. Nothing for any other code.
fiscal::ICMSItem icmsItemSaida(const QString &codigo, Currency aliquota, Currency operacao, Currency reducao);

// The outgoing calculation step: while efetuar_calculos holds, the ICMS on the operation's value with the item's
// reduction (reducaoDoItem, kept in icms_aliq_reducao as the group's pRedBC), the base unless valoresManuais, and
// PIS/COFINS on the total; CFOP 1917/2917 without ICMS; the discount % and the total (kept as typed with
// valoresManuais). A code whose NF-e group carries no ICMS of the item (icmsProprioNaNFe) leaves its ICMS base and
// value at 0 whatever was typed.
void CalculaItemSaida(ItemNota &it, int regime_empresa, bool valoresManuais);
// The incoming calculation step: the typed reduction is used for "20" and "90" and kept; the bases follow
// the total only while flag_calcula_bases holds.
void CalculaItemEntrada(ItemNota &it, int regime_empresa, bool flag_calcula_bases);

// The builders' use of the item calculation: recomputes a stored outgoing item (the company's regime, the
// item's own efetuar_calculos, no manual values) and writes its derived columns back.
void RecalculaItemSaida(core::Connection &c, int id_nota, int id_empresa, int item);

// Zeroes the tax columns of an item row (the item editor's LimpaTributos).
void LimpaTributos(ItemNota &it);

// ---- invoice tables ----

enum class TipoNota { Saida, Entrada };

struct TabelasNota {
    QString nota, item, docReferenciado, duplicata, chave;
};
const TabelasNota &tabelasNota(TipoNota tipo);

// Sums of the items as the header takes them.
struct TotaisNota {
    Currency valor_base_icms, valor_icms, valor_base_icms_sub, valor_icms_sub, valor_ipi, valor_despesas,
        valor_desconto, valor_pis, valor_cofins, valor_produtos, valor_total;
};

// Spreads the header freight and insurance over the active items as fiscal::rateiaPorValor shares an amount: the
// freight by gross weight (unit gross weight x quantity) when the items have one, else by the items' goods values,
// the insurance by their goods values; item 1 takes the cents the rounding left, so the shares add up to the header.
// An outgoing item whose shares change gets its ICMS again on its new operation's value (unless its taxes are typed
// by hand). One transaction. Nothing happens to a note without items.
void RateiaFreteSeguro(core::Connection &c, TipoNota tipo, int id_nota, int id_empresa, Currency frete,
                       Currency seguro);
// Apportions, then sums the items: the header values after the update. The goods are the sum of the items' goods
// values; the total is the goods less the discounts plus the other expenses, freight, insurance, ICMS-ST and IPI.
TotaisNota AtualizaTotalNota(core::Connection &c, TipoNota tipo, int id_nota, int id_empresa, Currency frete,
                             Currency seguro);
// Renumbers the rows of one child table of a note 1..n in item order (inside the caller's transaction or
// its own).
void ReordenaItensNf(core::Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa);
// Deletes one child row and renumbers the table, in one transaction.
void RemoveItemNf(core::Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa, int item);
// The next item number of a child table for the note.
int proximoItem(core::Connection &c, TipoNota tipo, const QString &tabela, int id_nota, int id_empresa);

// The number a new outgoing note proposes (the company's counter + 1) and its series (1 when empty).
int numeroNfeProposto(core::Connection &c, int id_empresa);
int serieNfe(core::Connection &c, int id_empresa);
// Run in the transaction that first stores a new note: with no typed number (or the proposed one) the
// counter is advanced atomically and its new value returned; a typed number is kept and moves the counter
// only upward.
int reservaNumeroNfe(core::Connection &c, int id_empresa, std::optional<int> numeroDigitado);

// The sum of the installments stored for an invoice.
Currency somaDuplicatas(core::Connection &c, TipoNota tipo, int id_nota, int id_empresa);

} // namespace invoices
