/*
 * Confirms the payment of a delivery order, either saving it in advance or closing the sale.
 * confirmaDelivery first checks the payment rows, then an already authorized document, then any
 * credit part, and each refusal returns before this code writes anything. An order not yet
 * concluded only has its advance payments stored and stays open. A concluded one goes through
 * route choice and FechaVenda, followed by the totals and then by the optional steps: coupon,
 * change for the courier, cash drawer. The returned result tells the form whether the order was
 * confirmed and whether to close.
 */
#include "delivery/ConfirmacaoDelivery.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/EmissorFiscal.h"
#include "core/uFuncoesVenda.h"
#include "delivery/RegrasDeliveryFechamento.h"
#include "tables/ConfirmacaoFechamento.h"
#include "tables/FiadoFechamento.h"

#include <exception>

namespace delivery {

using namespace core;

namespace {

QVariant moeda(Currency v)
{
    return QVariant::fromValue(v);
}

void informa(DialogService &d, const QString &texto)
{
    MessageRequest r;
    r.text = texto;
    r.title = QStringLiteral("Atenção");
    r.icon = MsgIcon::Information;
    d.message(r);
}

// No is the default button, and any answer other than Yes counts as a refusal.
bool pergunta(DialogService &d, const QString &texto)
{
    MessageRequest r;
    r.text = texto;
    r.title = QStringLiteral("Confirmação");
    r.icon = MsgIcon::Question;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = MsgResult::No;
    return d.message(r) == MsgResult::Yes;
}

// A step after a closed sale: its failure is shown and never undoes the closing.
void depoisDoFechamento(DialogService &d, const std::function<void()> &passo)
{
    // The printing and drawer callbacks are optional; an empty std::function would throw when
    // called.
    if (!passo)
        return;
    // Abort is caught first and stays silent, while other standard exceptions are shown as an
    // error. Neither reaches the caller, so the steps that follow still run.
    try {
        passo();
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        MessageRequest r;
        r.text = QString::fromUtf8(e.what());
        r.title = QStringLiteral("Erro");
        r.icon = MsgIcon::Error;
        d.message(r);
    }
}

// The total to pay as the sale's total, and less the company's reduction as its reduced total.
void gravaTotal(Connection &c, const PedidoDelivery &p)
{
    // The arguments passed to sqlTotalReduzido are placeholder names, not values. They end up
    // inside the SQL text and are bound by the same Params as the rest, so renaming :total or :emp
    // means changing both places.
    c.exec(QStringLiteral("update venda set ven_009 = :total, total_venda = %1 where ven_001 = :venda and emp_001 = :emp")
               .arg(sqlTotalReduzido(QStringLiteral(":total"), QStringLiteral(":emp"))),
           Params{{QStringLiteral("total"), moeda(p.valor_total_venda)},
                  {QStringLiteral("venda"), p.id_venda},
                  {QStringLiteral("emp"), p.id_empresa}});
}

// A missing sale, a null tipofiscal and a blank one all count as no document.
bool temDocumentoAutorizado(Connection &c, int emp, int venda)
{
    const Result r = c.exec(QStringLiteral("select tipofiscal from venda where ven_001 = :venda and emp_001 = :emp"),
                            Params{{QStringLiteral("venda"), venda}, {QStringLiteral("emp"), emp}});
    return !r.isEmpty() && !r.field(0, 0).isNull() && !r.field(0, 0).asString().trimmed().isEmpty();
}

} // namespace

QString textoVendaComDocumento()
{
    return QStringLiteral("Esta venda já possui documento fiscal autorizado e não pode ser fechada novamente.");
}

void gravaPagamentoAntecipado(Connection &c, const PedidoDelivery &p)
{
    const Params pv{{QStringLiteral("venda"), p.id_venda}, {QStringLiteral("emp"), p.id_empresa}};
    // One transaction covers the discount, the CPF, the totals, the payment rows and the kitchen
    // flag, so a failure part-way leaves the order as it was.
    c.transaction([&] {
        c.exec(QStringLiteral("update venda set ven_007 = :desconto, cpf_cliente = :cpf where ven_001 = :venda and emp_001 = :emp"),
               Params{{QStringLiteral("desconto"), moeda(p.desconto)},
                      {QStringLiteral("cpf"), p.cpf_cliente},
                      {QStringLiteral("venda"), p.id_venda},
                      {QStringLiteral("emp"), p.id_empresa}});
        gravaTotal(c, p);
        // The stored rows are replaced rather than added to, so confirming the same order twice
        // does not duplicate its payments. An empty payment list simply clears them.
        c.exec(QStringLiteral("delete from venda_pag_antecipado where id_venda = :venda and id_empresa = :emp"), pv);
        for (const tables::LinhaPagamento &l : p.pagamentos)
            c.exec(QStringLiteral("insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_formapgto, observacao) "
                                  "values (:venda, :emp, :valor, :forma, :obs)"),
                   Params{{QStringLiteral("venda"), p.id_venda},
                          {QStringLiteral("emp"), p.id_empresa},
                          {QStringLiteral("valor"), moeda(l.valor)},
                          {QStringLiteral("forma"), l.id_formapgto},
                          {QStringLiteral("obs"), l.nro_autorizacao}});
        // Only items whose ite_008 is 'N' are flagged; the others keep their ite_011.
        if (p.imprimir_cozinha)
            c.exec(QStringLiteral("update vendaitem set ite_011 = 'S' where ven_001 = :venda and emp_001 = :emp and ite_008 = 'N'"), pv);
    });
}

// Returning res untouched means the order was not confirmed. The checks are ordered so that
// everything that can be refused or cancelled by the user comes before the first write made here.
ResultadoDelivery confirmaDelivery(Connection &c, const Sessao &s, EmissorFiscal &emissor, DialogService &dialogos,
                                   tables::PlanoFiado *plano, const PedidoDelivery &p)
{
    ResultadoDelivery res;
    // Besides the refusal, this check supplies linha_troco, which the closing needs further down
    // to know the change row.
    const ChecagemDelivery ch = verificaPagamentos(p.pagamentos, p.valor_total_venda, p.total_pago, p.valor_troco);
    if (ch.recusa) {
        informa(dialogos, *ch.recusa);
        return res;
    }

    // Only a concluded order is tested, because only that one goes on to FechaVenda.
    if (p.venda_concluida && temDocumentoAutorizado(c, p.id_empresa, p.id_venda)) {
        informa(dialogos, textoVendaComDocumento());
        return res;
    }

    int conta = 0;
    const Currency fiado = tables::valorFiado(p.pagamentos, &conta);
    int cliente = p.id_cliente;
    QList<tables::ParcelaFiado> parcelas;
    // The credit check runs only when some row is on credit. It may return another customer than
    // the order's, and that one, with the agreed instalments, goes into the closing.
    if (fiado > Currency()) {
        tables::PedidoFiado pf;
        pf.id_venda = p.id_venda;
        pf.id_cliente = p.id_cliente;
        pf.nome_cliente = p.nome_cliente;
        pf.valor_fiado = fiado;
        pf.utiliza_controle_cliente = c.exec(QStringLiteral("select b_utiliza_controle_cliente from empresas where emp_001 = :emp"),
                                             Params{{QStringLiteral("emp"), p.id_empresa}})
                                          .field(0, 0)
                                          .asBool();
        pf.textoAtraso = QStringLiteral("Cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   ");
        // An order that is not concluded asks for no instalment plan, as saving advance payments
        // stores no instalments; there the check only decides whether to go on.
        pf.sem_plano = !p.venda_concluida;
        const tables::ChecagemFiado cf = tables::verificaFiado(c, dialogos, p.id_empresa, pf, nullptr, plano, p.owner);
        if (!cf.aceito)
            return res;
        cliente = cf.id_cliente;
        parcelas = cf.parcelas;
    }

    // The advance path ends here without choosing a fiscal route or calling FechaVenda. The order
    // counts as confirmed once the transaction is through, even if the coupon then fails to print.
    if (!p.venda_concluida) {
        gravaPagamentoAntecipado(c, p);
        res.confirmado = true;
        if (p.imprimir_cupom)
            depoisDoFechamento(dialogos, p.imprimeCupom);
        return res;
    }

    // The advance payments of a delivery order hold no cash entry yet: every row gets its own.
    QList<tables::LinhaPagamento> linhas = p.pagamentos;
    for (tables::LinhaPagamento &l : linhas)
        l.antecipado = false;

    // The route is chosen from the copied rows, the same ones handed to the closing. Backing out
    // here leaves the sale unclosed.
    const tables::EscolhaRota rota = tables::escolheRota(c, p.id_empresa, emissor, linhas, true, p.ocultar_menu_fiscal, p.owner);
    if (!rota.prossegue)
        return res;

    tables::DadosFechamento d;
    d.id_venda = p.id_venda;
    d.id_empresa = p.id_empresa;
    d.nro_venda = p.nro_venda;
    d.id_caixa = p.id_caixa;
    d.id_cliente = cliente;
    d.cpf_consum = p.cpf_cliente;
    d.nome_cliente = p.nome_cliente;
    d.valor = p.valor_total_venda;
    d.troco = p.valor_troco;
    d.linha_troco = ch.linha_troco;
    d.valor_acrescimos = p.valor_tx; // the delivery fee is the closing's surcharge
    d.valor_descontos = p.desconto;
    d.pagamentos = linhas;
    d.parcelas = parcelas;
    d.rota = rota.rota;
    d.nfce_contingencia = p.nfce_contingencia;
    d.sugerir_nfce_contingencia = p.sugerir_nfce_contingencia;
    d.clube_pontos = p.clube_pontos;
    d.cupom_no_fechamento = true;
    d.grava_dados_mesa = false;

    res.fechamento = tables::FechaVenda(c, s, emissor, dialogos, d);
    // The form stays open in one case only: the outcome is Falhou and no fiscal document was
    // involved. Falhou with a document, or any other outcome short of Fechado, ends it.
    if (res.fechamento.desfecho != tables::DesfechoFechamento::Fechado) {
        // A fiscal document that failed (the attempt undone) ends the run as well; a refusal before any write
        // leaves the form for another try.
        res.encerra_form = res.fechamento.desfecho != tables::DesfechoFechamento::Falhou || res.fechamento.documento_fiscal;
        return res;
    }
    res.confirmado = true;
    res.encerra_form = true;
    // The sale closed keeps its reduced total beside the total the closing stored.
    gravaTotal(c, p);
    // Written after the closing, so the order's own sit_001 is the last status set here.
    if (p.bGlbSoSAT)
        c.exec(QStringLiteral("update venda set sit_001 = :sit where ven_001 = :venda and emp_001 = :emp"),
               Params{{QStringLiteral("sit"), p.sit_001}, {QStringLiteral("venda"), p.id_venda}, {QStringLiteral("emp"), p.id_empresa}});

    // A sale with a fiscal document normally skips this coupon, but a credit part brings it back:
    // paid fully by card it prints nothing here, with 30,00 on credit it prints.
    if (p.imprime_cupom_fechamento && (!res.fechamento.documento_fiscal || fiado > Currency()))
        depoisDoFechamento(dialogos, p.imprimeCupom);
    // The question comes last in the condition, so it is asked only when there is change to hand
    // over and a courier to take it.
    if (p.cede_troco_entregador && p.valor_troco > Currency() && p.id_entregador > 0
        && pergunta(dialogos, QStringLiteral("Deseja ceder o troco de RS %1 ao entregador %2?")
                                  .arg(p.valor_troco.toBr(2), p.nome_entregador)))
        depoisDoFechamento(dialogos, [&] {
            // The change is recorded against the courier's user id and the same cash session as
            // the sale. If the insert fails, the error is shown and the sale stays closed.
            c.exec(QStringLiteral("insert into trocogarcom (id_caixa, id_empresa, id_usuario, id_venda, valor) "
                                  "values (:caixa, :emp, :usuario, :venda, :valor)"),
                   Params{{QStringLiteral("caixa"), p.id_caixa},
                          {QStringLiteral("emp"), p.id_empresa},
                          {QStringLiteral("usuario"), p.id_entregador},
                          {QStringLiteral("venda"), p.id_venda},
                          {QStringLiteral("valor"), moeda(p.valor_troco)}});
        });
    // The drawer opens whatever was answered about the change, and also when an earlier optional
    // step has failed.
    if (p.utiliza_gaveta)
        depoisDoFechamento(dialogos, p.abreGaveta);
    return res;
}

} // namespace delivery
