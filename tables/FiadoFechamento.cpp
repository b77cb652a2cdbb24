/*
 * Decides whether a sale may go on a customer's credit account and returns the customer and
 * instalments to use. verificaFiado settles the customer first, since the later queries need the
 * id, then goes through credit situation, overdue receivables, limit and instalment plan,
 * returning at the first refusal. The result starts as refused, and aceito turns true just at the
 * two successful exits.
 */
#include "tables/FiadoFechamento.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/uFuncoesCaixa.h"
#include "tables/ServicosFechamento.h"

namespace tables {

using namespace core;

namespace {

void informa(DialogService &d, const QString &texto)
{
    MessageRequest r;
    r.text = texto;
    r.title = QStringLiteral("Atenção");
    d.message(r);
}

} // namespace

ChecagemFiado verificaFiado(Connection &c, DialogService &dialogos, int emp, const PedidoFiado &p,
                            const std::function<int()> &buscaCliente, PlanoFiado *plano, QWidget *owner)
{
    ChecagemFiado out;
    int cliente = p.id_cliente;
    bool ok = false;
    // A numeric default replaces the sale's customer, even when it is 0, which then leads to the
    // lookup; blank or non-numeric text keeps the sale's customer.
    const int padrao = p.cliente_padrao.trimmed().toInt(&ok);
    if (ok)
        cliente = padrao;
    if (cliente == 0 && buscaCliente)
        cliente = buscaCliente();
    if (cliente == 0)
        return out;

    const Result spc = c.exec(QStringLiteral("select coalesce(id_situacao_spc, 1) from clientes where cli_001 = :cli and emp_001 = :emp"),
                              Params{{QStringLiteral("cli"), cliente}, {QStringLiteral("emp"), emp}});
    // A customer without a row counts as situation 1, like a null one, and passes.
    const int situacao = spc.isEmpty() ? 1 : spc.field(0, 0).asInt();
    // Indexed by situation; the range test below keeps the null entries 0 and 1, and numbers past
    // 5, from being read.
    static const char *const motivos[] = {nullptr, nullptr, "em observação", "inativo", "no SPC", "Bloqueado"};
    if (situacao >= 2 && situacao <= 5) {
        informa(dialogos, p.textoSituacao ? p.textoSituacao(situacao)
                                          : QStringLiteral("Não foi possível fazer a venda, cadastro do cliente está %1!")
                                                .arg(QString::fromUtf8(motivos[situacao])));
        return out;
    }

    if (p.utiliza_controle_cliente
        && !c.exec(QStringLiteral("select 1 from creceber where id_cliente = :cli and id_empresa = :emp and id_situacao = 4 "
                                  "and data_vencimento < localtimestamp limit 1"),
                   Params{{QStringLiteral("cli"), cliente}, {QStringLiteral("emp"), emp}})
                .isEmpty()) {
        MessageRequest q;
        q.text = p.textoAtraso.isEmpty()
                     ? QStringLiteral("O cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   ")
                     : p.textoAtraso;
        q.title = QStringLiteral("Atenção");
        q.icon = MsgIcon::Question;
        q.buttons = MsgButtons::YesNo;
        // The release takes a Yes and then the password confirmation, so the preselected answer is
        // the refusal.
        q.defaultButton = MsgResult::No;
        if (dialogos.message(q) != MsgResult::Yes)
            return out;
        int supervisor = 0;
        if (!ConfirmacaoSenha(QStringLiteral("b_libera_venda_conta_atraso"), supervisor))
            return out;
    }

    Currency saldo, limite;
    if (!VerificaSaldoFiado(c, saldo, limite, cliente, emp, p.valor_fiado)) {
        // One arg call fills the three places, so a customer name containing %2 is not taken for a
        // placeholder.
        informa(dialogos, QStringLiteral("O cliente %1 não possui saldo suficiente!\r\nSaldo: R$ %2\r\nLimite: R$ %3")
                              .arg(p.nome_cliente, saldo.toBr(2), limite.toBr(2)));
        return out;
    }

    if (p.sem_plano) {
        out.aceito = true;
        out.id_cliente = cliente;
        return out;
    }
    if (!plano) {
        informa(dialogos, QStringLiteral("O parcelamento de vendas a prazo não está disponível neste terminal."));
        return out;
    }
    const PlanoFiado::Resultado r = plano->executa(owner, p.id_venda, cliente, p.valor_fiado, p.cliente_padrao.trimmed().isEmpty());
    if (!r.confirmado)
        return out;
    out.aceito = true;
    // The plan may return a customer of its own; 0 or less keeps the one checked above.
    out.id_cliente = r.id_cliente > 0 ? r.id_cliente : cliente;
    out.parcelas = r.parcelas;
    return out;
}

} // namespace tables
