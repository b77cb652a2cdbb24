/*
 * Runs the confirmation of a closing from the payment check to the steps after it.
 * ConfirmaFechamento completes its own copy of the request as it goes: the change line, the credit
 * customer and instalments, then the fiscal route. Only with those settled does it call
 * FechaVenda, and only a closed sale reaches finalizaFechamento. The number of copies is asked
 * before the closing but turned into receipts after it, because that depends on whether a fiscal
 * document was issued.
 */
#include "tables/ConfirmacaoFechamento.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/EmissorFiscal.h"
#include "tables/ServicosFechamento.h"

namespace tables {

using namespace core;

EscolhaRota escolheRota(Connection &c, int id_empresa, EmissorFiscal &emissor, const QList<LinhaPagamento> &linhas, bool emite_fiscal,
                        bool ocultar_menu_fiscal, QWidget *owner)
{
    EscolhaRota e;
    // Going ahead with an empty route is how a closing without a fiscal document is asked for.
    if (!emite_fiscal) {
        e.prossegue = true;
        return e;
    }
    // With cash that issues nothing, then a card of type 3, the first line is passed over and the
    // second gives NFC-e; a third line would not be looked up.
    if (ocultar_menu_fiscal) {
        e.prossegue = true;
        for (const LinhaPagamento &l : linhas) {
            const Result r = c.exec(QStringLiteral("select emite_fiscal, tipo_fiscal from formapgto where for_001 = :forma and emp_001 = :emp"),
                                    Params{{QStringLiteral("forma"), l.id_formapgto}, {QStringLiteral("emp"), id_empresa}});
            // A form not found for the company, one that does not issue, or one of type 0 leaves
            // the decision to the next line.
            if (r.isEmpty() || !r.field(0, 0).asBool() || r.field(0, 1).asInt() == 0)
                continue;
            switch (r.field(0, 1).asInt()) {
            case 1:
                e.rota = rota::SAT;
                break;
            case 2:
                e.rota = rota::ECF;
                break;
            case 3:
                e.rota = rota::NFCE;
                break;
            default:
                break;
            }
            // The first issuing form ends the search even when its type is none of the three
            // above; the route then stays empty.
            break;
        }
        return e;
    }
    const std::optional<QString> escolha = emissor.escolheFiscal(owner);
    // Leaving the choice returns with prossegue still false, which stops ConfirmaFechamento before
    // FechaVenda.
    if (!escolha)
        return e;
    e.prossegue = true;
    // These two choices go ahead but are no fiscal route, so the route stays empty.
    if (*escolha != rota::IMP && *escolha != rota::SEMIMPRESSAO)
        e.rota = *escolha;
    return e;
}

int numeroVias(DialogService &dialogos, bool pergunta)
{
    if (!pergunta)
        return 1;
    for (;;) {
        PromptRequest p;
        p.title = QStringLiteral("Informe o número de vias a imprimir");
        p.label = QStringLiteral("Número de vias:");
        p.initial = QStringLiteral("2");
        const std::optional<QString> r = dialogos.prompt(p);
        if (!r)
            return 1;
        bool ok = false;
        // Spaces around the number are accepted; "4", "0" or a text show the message and the
        // question comes back with "2" again.
        const int n = r->trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= 3)
            return n;
        MessageRequest m;
        m.text = QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!");
        m.title = QStringLiteral("Atenção");
        dialogos.message(m);
    }
}

int viasRecibo(bool imprimir_cupom, bool documento_fiscal, bool fiado, int numero_vias)
{
    if (!imprimir_cupom)
        return 0;
    if (!documento_fiscal)
        return numero_vias;
    // Without this case the subtraction below would give 1 - 1 = 0 and the credit sale would have
    // no receipt. With 3 copies and a fiscal document the result is 2, on credit or not.
    if (fiado && numero_vias == 1)
        return 1;
    return numero_vias - 1;
}

ResultadoConfirmacao ConfirmaFechamento(Connection &c, const Sessao &s, EmissorFiscal &emissor, DialogService &dialogos, PedidoConfirmacao p)
{
    ResultadoConfirmacao res;
    DadosFechamento &d = p.dados;
    const ChecagemPagamento pag = verificaPagamento(d.pagamentos, d.valor, d.troco, p.permite_troco_todas_formas);
    if (!pag.aceito) {
        MessageRequest m;
        m.text = pag.mensagem;
        m.title = QStringLiteral("Atenção");
        dialogos.message(m);
        return res;
    }
    // gravaFechamento uses this index to know which payment line carries the change.
    d.linha_troco = pag.linha_troco;

    const Currency fiado = valorFiado(d.pagamentos);
    if (fiado > Currency()) {
        p.fiado.id_venda = d.id_venda;
        p.fiado.id_cliente = d.id_cliente;
        p.fiado.nome_cliente = d.nome_cliente;
        p.fiado.valor_fiado = fiado;
        const ChecagemFiado cf = verificaFiado(c, dialogos, d.id_empresa, p.fiado, p.buscaCliente, servicosFechamento().planoFiado, p.owner);
        if (!cf.aceito)
            return res;
        // The credit check may settle on another customer than the screen's; the closing must
        // carry that one, since the receivables and the account movement are made in its name.
        d.id_cliente = cf.id_cliente;
        d.parcelas = cf.parcelas;
    }

    const EscolhaRota rota = escolheRota(c, d.id_empresa, emissor, d.pagamentos, p.emite_fiscal, p.ocultar_menu_fiscal, p.owner);
    const int vias = numeroVias(dialogos, p.imprime_varias_vias && p.imprimir_cupom);
    if (!rota.prossegue)
        return res;
    d.rota = rota.rota;

    res.fechamento = FechaVenda(c, s, emissor, dialogos, d);
    // A refused, failed or pending closing ends here with `fechado` false, so nothing is printed
    // and no later step runs.
    if (res.fechamento.desfecho != DesfechoFechamento::Fechado)
        return res;
    res.fechado = true;

    // The flags come from the screen; the sale's data are copied from what was really closed,
    // including whether a document came out.
    FinalFechamento f = p.final;
    f.id_venda = d.id_venda;
    f.id_empresa = d.id_empresa;
    f.id_caixa = d.id_caixa;
    f.nro_venda = d.nro_venda;
    f.documento_fiscal = res.fechamento.documento_fiscal;
    f.troco = d.troco;
    res.vias_recibo = viasRecibo(p.imprimir_cupom, res.fechamento.documento_fiscal, fiado > Currency(), vias);
    if (res.vias_recibo > 0 && p.imprimeRecibo) {
        const int cupom = res.fechamento.numero_cupom;
        const int n = res.vias_recibo;
        // Holds `p` by reference, so it can be called only while this function is running, that
        // is, inside finalizaFechamento.
        f.imprimeRecibo = [&p, n, cupom] { p.imprimeRecibo(n, cupom); };
    } else {
        // Without a way to print, the result must report that no copy was made.
        res.vias_recibo = 0;
    }
    finalizaFechamento(c, dialogos, p.owner, f);
    return res;
}

} // namespace tables
