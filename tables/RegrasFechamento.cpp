/*
 * Decides whether the payment lines cover the sale and, if change is due, where it comes from.
 * Each refusal returns early with a message and aceito false; otherwise the change form is settled
 * first, and linhaQueLevaTroco then picks a line within it.
 */
#include "tables/RegrasFechamento.h"

namespace tables {

using core::Currency;

namespace {

ChecagemPagamento recusa(const QString &mensagem)
{
    ChecagemPagamento c;
    c.mensagem = mensagem;
    return c;
}

// An advance line is only kept as a fallback while the search goes on. With an advance line of 50
// and an ordinary one of 30, change of 20 gives index 1 and change of 40 gives index 0.
int linhaQueLevaTroco(const QList<LinhaPagamento> &linhas, int forma, Currency troco)
{
    int qualquer = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        if (linhas[i].id_formapgto != forma || linhas[i].valor < troco)
            continue;
        if (!linhas[i].antecipado)
            return i;
        if (qualquer < 0)
            qualquer = i;
    }
    return qualquer;
}

} // namespace

ChecagemPagamento verificaPagamento(const QList<LinhaPagamento> &linhas, Currency valor, Currency troco,
                                    bool permite_troco_todas_formas)
{
    Currency pago;
    for (const LinhaPagamento &l : linhas)
        pago += l.valor;
    if ((pago - valor).round2() < Currency())
        return recusa(QStringLiteral("O valor recebido é inferior ao valor da venda!"));
    ChecagemPagamento ok;
    ok.aceito = true;
    if (troco <= Currency())
        return ok;

    int forma = 0;
    int dinheiro = -1;
    for (int i = 0; i < linhas.size() && dinheiro < 0; ++i)
        if (linhas[i].dinheiro && !linhas[i].fiado)
            dinheiro = i;
    if (dinheiro < 0 && !permite_troco_todas_formas)
        return recusa(QStringLiteral("O valor recebido é superior ao valor da venda!"));
    if (dinheiro >= 0) {
        forma = linhas[dinheiro].id_formapgto;
        if (linhas[dinheiro].valor < troco) {
            forma = 0;
            if (!permite_troco_todas_formas)
                return recusa(QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!"));
        }
    }
    // Zero means no form is chosen yet: there is no cash line, or the first one is too small. With
    // cash 10, card 100 and change 20, the card form is taken.
    if (forma == 0) {
        for (const LinhaPagamento &l : linhas)
            if (!l.fiado && l.valor > troco) {
                forma = l.id_formapgto;
                break;
            }
        if (forma == 0)
            return recusa(QStringLiteral("Não é possível devolver troco em nenhuma forma de pagamento informada!"));
    }
    ok.id_forma_troco = forma;
    ok.linha_troco = linhaQueLevaTroco(linhas, forma, troco);
    return ok;
}

} // namespace tables
