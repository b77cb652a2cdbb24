/*
 * Prepares the three payment rows of the closing screen and decides whether they can be confirmed.
 * linhasTela() adds to each row what its form is, and verificaPagamentos() runs the rules of
 * FechamentoPDV over those rows, stopping at the first refusal. The rows must carry their cash and
 * credit flags by then, since the change and credit rules depend on them.
 */
#include "counter/ConfirmacaoPDV.h"

#include "core/Database.h"

namespace counter {

using namespace core;

QList<LinhaTela> linhasTela(Connection &c, int emp, const std::array<int, 3> &formas, const std::array<Currency, 3> &valores)
{
    QList<LinhaTela> out;
    for (size_t i = 0; i < formas.size(); ++i) {
        LinhaTela l;
        l.id_formapgto = formas[i];
        l.valor = valores[i];
        if (l.id_formapgto != 0) {
            const Result r = c.exec(QStringLiteral("select sfi_codigo = 1, b_fiado, coalesce(id_conta, 0) from formapgto "
                                                   "where for_001 = :forma and emp_001 = :emp"),
                                    Params{{QStringLiteral("forma"), l.id_formapgto}, {QStringLiteral("emp"), emp}});
            // A form not found for this company keeps the defaults, neither cash nor credit, but
            // the row stays in the list so that positions still match the screen.
            if (!r.isEmpty()) {
                l.dinheiro = r.field(0, 0).asBool();
                l.fiado = r.field(0, 1).asBool();
                l.id_conta = r.field(0, 2).asInt();
            }
        }
        out << l;
    }
    return out;
}

ChecagemPagamentos verificaPagamentos(const PedidoPagamentos &p)
{
    ChecagemPagamentos out;
    // Rows missing from a short list count as zero.
    const auto valor = [&](int i) { return i < p.linhas.size() ? p.linhas[i].valor : Currency(); };
    // Filled before any refusal, so the caller has the paid, owed and change amounts even when the
    // answer is no. With a total of 100.00 and rows of 60.00 and 50.00, the change is 10.00.
    out.pago = CalculaValorPago(p.valor_total_venda, valor(0), valor(1), valor(2));
    if (!p.permite_desconto && p.desconto > Currency()) {
        out.mensagem = QStringLiteral("Não é permitido desconto na venda!");
        return out;
    }
    if (pagamentoInsuficiente(out.pago.total_pago, p.valor_total_venda)) {
        out.mensagem = QStringLiteral("O valor recebido é inferior ao valor da venda!");
        return out;
    }
    const LinhaTroco troco = linhaTroco(p.linhas, out.pago.valor_troco, p.permite_troco_todas_formas);
    if (!troco.recusa.isEmpty()) {
        out.mensagem = troco.recusa;
        return out;
    }
    // A refusal further down leaves this row set, so callers must go by aceito and not by
    // linha_troco.
    out.linha_troco = troco.linha;
    if (const int r = formaRepetida(p.linhas)) {
        out.mensagem = QStringLiteral("Forma de pagamento informada mais de uma vez!");
        out.foco_forma = r;
        return out;
    }
    if (const int n = formaNaoInformada(p.linhas)) {
        out.mensagem = QStringLiteral("Forma de pagamento não informada!");
        out.foco_forma = n;
        return out;
    }
    out.fiado = valorFiadoLinhas(p.linhas);
    out.aceito = true;
    return out;
}

} // namespace counter
