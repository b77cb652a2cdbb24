/*
 * Holds the rules of closing a sale as free functions that work on their arguments, with no
 * database or screen access. The total comes first, then the paid amount with what is owed or
 * given back, and those results feed the choice of enabled rows and of the row that gives change.
 * Row positions in lists start at 0, while the box numbers used for focus start at 1.
 */
#include "counter/FechamentoPDV.h"

#include "counter/ParcelasFiado.h"

namespace counter {

using core::Currency;

TotalVenda calculaTotal(Currency total_itens, TipoAjuste tipo, Currency p, Currency desconto_venda, Currency acrescimo_venda)
{
    TotalVenda t;
    // A selected adjustment replaces both stored amounts, the other one staying zero. With items
    // of 80.00 and a 10 percent surcharge, acrescimo is 8.00 and the total 88.00, even if the sale
    // had a stored discount.
    switch (tipo) {
    case TipoAjuste::DescontoPercentual:
        t.desconto = percentualCentavos(total_itens, p);
        break;
    case TipoAjuste::DescontoValor:
        t.desconto = p;
        break;
    case TipoAjuste::AcrescimoPercentual:
        t.acrescimo = percentualCentavos(total_itens, p);
        break;
    case TipoAjuste::AcrescimoValor:
        t.acrescimo = p;
        break;
    case TipoAjuste::Nenhum:
        t.desconto = desconto_venda;
        t.acrescimo = acrescimo_venda;
        break;
    }
    t.valor_total_venda = round2(t.acrescimo + total_itens - t.desconto);
    return t;
}

ValorPago CalculaValorPago(Currency valor_total_venda, Currency pag1, Currency pag2, Currency pag3)
{
    ValorPago v;
    v.total_pago = pag1 + pag2 + pag3;
    // The sign decides which field is filled, so change and remainder are never both above zero. A
    // total of 50.00 paid with 30.00 and 25.00 gives -5.00, hence 5.00 of change.
    const Currency d = round2(valor_total_venda - v.total_pago);
    if (d < Currency())
        v.valor_troco = -d;
    else
        v.valor_restante = d;
    return v;
}

AjusteInicial ajusteInicial(Currency desconto, Currency acrescimo)
{
    // The discount wins when both amounts are stored, since the box holds a single adjustment.
    if (desconto > Currency())
        return {TipoAjuste::DescontoValor, desconto};
    if (acrescimo > Currency())
        return {TipoAjuste::AcrescimoValor, acrescimo};
    return {};
}

// When nothing is owed after row 1, rows 2 and 3 stay enabled only if they already hold an amount,
// so that it can still be edited. While something is owed, row 2 opens, and row 3 follows only if
// row 2 has a value. Row 2 decides row 3 alone, and row 3 changes neither.
EstadoLinhas aposValorLinha(int linha, Currency restante, Currency pag2, Currency pag3, bool linha2, bool linha3)
{
    EstadoLinhas e{linha2, linha3, 0};
    const bool deve = restante > Currency();
    switch (linha) {
    case 1:
        if (!deve) {
            e.linha2 = pag2 > Currency();
            e.linha3 = pag3 > Currency();
        } else {
            e.linha2 = true;
            e.linha3 = pag2 > Currency();
            e.foco = 2;
        }
        break;
    case 2:
        e.linha3 = deve;
        e.foco = deve ? 3 : 0;
        break;
    default:
        e.foco = deve ? 1 : 0;
        break;
    }
    return e;
}

bool insereParcela(QList<tables::LinhaPagamento> &lista, const tables::LinhaPagamento &parcela)
{
    if (parcela.valor <= Currency())
        return false;
    // Only cash is merged: 20.00 and then 30.00 on the same cash form become one row of 50.00,
    // while two card payments stay separate. A row marked antecipado is passed over, so the
    // advance keeps its own amount.
    if (parcela.dinheiro)
        for (tables::LinhaPagamento &l : lista)
            if (l.id_formapgto == parcela.id_formapgto && !l.antecipado) {
                l.valor += parcela.valor;
                return true;
            }
    lista << parcela;
    return true;
}

bool pagamentoInsuficiente(Currency total_pago, Currency valor_total_venda)
{
    return round2(total_pago - valor_total_venda) < Currency();
}

LinhaTroco linhaTroco(const QList<LinhaTela> &linhas, Currency troco, bool todas)
{
    LinhaTroco out;
    if (troco <= Currency())
        return out;
    // Runs backwards so that the last suitable row wins: with cash in rows 1 and 3, index 2 is
    // chosen.
    for (int i = linhas.size() - 1; i >= 0; --i)
        if (linhas[i].dinheiro && !linhas[i].fiado && linhas[i].valor > Currency()) {
            out.linha = i;
            break;
        }
    if (out.linha < 0 && !todas) {
        out.recusa = QStringLiteral("O valor recebido é superior ao valor da venda!");
        return out;
    }
    // Cash equal to the change is enough. With todas on, a short cash row is given up and the
    // search below takes over: for change of 20.00, cash of 10.00 and a card row of 100.00, the
    // card row is chosen.
    if (out.linha >= 0 && linhas[out.linha].valor < troco) {
        if (!todas) {
            out.linha = -1;
            out.recusa = QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!");
            return out;
        }
        out.linha = -1;
    }
    if (out.linha < 0) {
        // Here the amount must exceed the change, not merely equal it, so the chosen row keeps
        // something after giving it back.
        for (int i = 0; i < linhas.size(); ++i)
            if (!linhas[i].fiado && linhas[i].valor > troco) {
                out.linha = i;
                return out;
            }
        out.recusa = QStringLiteral("Não é possível devolver troco em nenhuma forma de pagamento informada!");
    }
    return out;
}

// Compares rows 1-2, 1-3 and 2-3 in that order and returns the later box of the first match.
// Missing rows count as having no form.
int formaRepetida(const QList<LinhaTela> &linhas)
{
    const auto forma = [&](int i) { return i < linhas.size() ? linhas[i].id_formapgto : 0; };
    if (forma(0) != 0 && forma(0) == forma(1))
        return 2;
    if (forma(0) != 0 && forma(0) == forma(2))
        return 3;
    if (forma(1) != 0 && forma(1) == forma(2))
        return 3;
    return 0;
}

int formaNaoInformada(const QList<LinhaTela> &linhas)
{
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].valor > Currency() && linhas[i].id_formapgto == 0)
            return i + 1;
    return 0;
}

// Credit of 30.00 on account 4 followed by 20.00 on account 7 gives 50.00, all on account 4. Rows
// without an amount neither add to the sum nor set the account.
Fiado valorFiadoLinhas(const QList<LinhaTela> &linhas)
{
    Fiado f;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].fiado && linhas[i].valor > Currency()) {
            f.valor += linhas[i].valor;
            if (f.primeira_linha < 0) {
                f.primeira_linha = i;
                f.id_conta = linhas[i].id_conta;
            }
        }
    return f;
}

int viasPedidas(bool imprimir_cupom, bool duas_vias, bool varias_vias, const std::function<int()> &pergunta)
{
    if (!imprimir_cupom)
        return 1;
    if (duas_vias)
        return 2;
    // Without a question to call, one copy is printed; otherwise the answer is returned as it
    // comes.
    if (varias_vias && pergunta)
        return pergunta();
    return 1;
}

} // namespace counter
