/*
 * Closes a sale in separate committed steps around the fiscal document, and settles closings that
 * stopped between them. FechaVenda takes the sale's lock, gravaFechamento writes the closing, its
 * payments and the cash entries, the issuer is asked, and then concluiFechamento moves stock and
 * closes the sale or desfazFechamento removes the rows. The steps leave their trace in the
 * closing's situacao_fiscal and chave_fiscal, the sale's status and pending key, and the paid flag
 * ite_012 of the items. recupera reads those traces to finish, undo or keep a closing pending.
 */
#include "tables/FechamentoVenda.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/TravaFechamento.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"

namespace tables {

using namespace core;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QVariant moeda(Currency v)
{
    return QVariant::fromValue(v);
}

// Ids of 0 or less mean "none" in these structures and go to the database as null.
QVariant idOuNulo(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

void mostra(DialogService &d, const QString &texto, MsgIcon icone)
{
    MessageRequest r;
    r.text = texto;
    r.title = QStringLiteral("Atenção");
    r.icon = icone;
    d.message(r);
}

// The pending outcome's message, the technical reason under its details.
void mostraPendente(DialogService &d, const QString &texto, const QString &detalhes)
{
    MessageRequest r;
    r.text = texto;
    r.title = QStringLiteral("Atenção");
    r.icon = MsgIcon::Warning;
    r.details = detalhes;
    d.message(r);
}

bool perguntaContingencia(DialogService &d, const QString &detalhes)
{
    MessageRequest r;
    r.text = QStringLiteral("Problema ao gerar NFCe. Gostaria de tentar emitir em contingência?") + CRLF + CRLF
             + QStringLiteral("Se emitida em contingência, a NFCe deve ser enviada a SEFAZ em até 24 horas, certifique se que este "
                              "tipo de erro não ocorrerá no envio definitivo. Detalhes do erro:")
             + CRLF + CRLF + detalhes + CRLF + CRLF + QStringLiteral("Emitir em contingência?");
    r.title = QStringLiteral("Atenção");
    r.icon = MsgIcon::Warning;
    r.buttons = MsgButtons::YesNo;
    // No is the default, so contingency has to be chosen on purpose.
    r.defaultButton = MsgResult::No;
    return d.message(r) == MsgResult::Yes;
}

// The texts of a route's failure: a refusal (false result) and a communication failure (exception).
void mostraFalha(DialogService &d, const QString &rota, const ResultadoFiscal &r)
{
    if (r.situacao == ResultadoFiscal::Recusado) {
        if (rota == rota::SAT)
            mostra(d, QStringLiteral("Código erro SAT: %1").arg(r.codigoRet) + CRLF + r.mensagem, MsgIcon::Warning);
        else if (rota == rota::NFCE)
            mostra(d, QStringLiteral("Código erro NFCe: %1").arg(r.codigoRet) + CRLF + r.mensagem, MsgIcon::Warning);
        else
            mostra(d, r.mensagem, MsgIcon::Warning);
        return;
    }
    const QString inicio = rota == rota::SAT    ? QStringLiteral("Problema ao comunicar-se com o SAT. Detalhes do erro:")
                           : rota == rota::NFCE ? QStringLiteral("Problema ao gerar NFCe. Detalhes do erro:")
                                                : QStringLiteral("Problema ao gerar cupom fiscal. Detalhes do erro:");
    mostra(d, inicio + CRLF + r.mensagem, MsgIcon::Error);
}

ResultadoFiscal chama(EmissorFiscal &e, Connection &c, const QString &rota, int venda, int emp, bool contingencia)
{
    // A thrown exception comes back as a result, so the callers decide by `situacao` alone and a
    // failure of the issuer does not skip the undoing of the closing.
    return semExcecao([&] {
        if (rota == rota::SAT)
            return e.AutorizarSAT(c, venda, emp, false);
        if (rota == rota::NFCE)
            return e.AutorizarNFCe(c, venda, emp, contingencia);
        // Reached by every route other than SAT and NFC-e; FechaVenda calls this only for routes
        // that issue a document.
        return e.EmitirECF(c, venda, emp);
    });
}

// "Deseja finalizar a venda e depois Gerar NFCe/SAT?": Yes closes the sale without the document.
bool perguntaFinalizar(DialogService &d)
{
    MessageRequest r;
    r.text = QStringLiteral("Deseja finalizar a venda e depois Gerar NFCe/SAT?");
    r.icon = MsgIcon::Question;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = MsgResult::No;
    return d.message(r) == MsgResult::Yes;
}

// The progress text is optional for the caller; an empty text takes the notice away.
void informa(const DadosFechamento &f, const QString &texto)
{
    if (f.informa)
        f.informa(texto);
}

// A failed NFC-e's messages; with pergunta_finalizar a communication failure then asks whether to close
// without the document (true: closed without it).
bool falhaNFCe(DialogService &d, const DadosFechamento &f, const ResultadoFiscal &r, bool mostra_falha)
{
    // The messages are held back when the contingency question follows, as that question already
    // shows the same details.
    if (mostra_falha) {
        if (r.situacao == ResultadoFiscal::Recusado)
            informa(f, QStringLiteral("Código erro NFCe: %1 - %2").arg(r.codigoRet).arg(r.mensagem));
        mostraFalha(d, rota::NFCE, r);
    }
    // The order matters: the question appears only after a communication failure and only if the
    // caller asked for it. A document refused with a code does not lead to closing without it.
    return f.pergunta_finalizar && r.situacao == ResultadoFiscal::FalhaComunicacao && perguntaFinalizar(d);
}

void marcaFiscal(Connection &c, int emp, int enc, const QString &situacao, const QString &chave)
{
    // A transaction of its own, so the mark survives whatever happens to the steps after it.
    // Writing the same values twice changes nothing, which makes it fit to run again after a lost
    // connection.
    transacaoFechamento(c, [&] {
        c.exec(QStringLiteral("update encerravenda set situacao_fiscal = :sit, chave_fiscal = :chave where enc_001 = :enc and emp_001 = :emp"),
               Params{{QStringLiteral("sit"), situacao}, {QStringLiteral("chave"), chave}, {QStringLiteral("enc"), enc}, {QStringLiteral("emp"), emp}});
    }, true);
}

// A closing row of a sale still open (typing, in process, scheduled, in transit, or waiting) whose items
// are not paid. A closing whose success steps ran keeps its sale's status when the closing was asked to
// (the fiscal document issued ahead of a delivery's finishing): its items paid tell it apart.
QString fechamentoInterrompido()
{
    // A condition, not a whole query: the statement that includes it must name the table venda
    // `v`. A null status counts as 0. concluiFechamento ends the interrupted state by writing both
    // the sale's status and the 'S' of the items.
    return QStringLiteral("coalesce(v.sit_001, 0) in (0, 6, 8, 19, 21) and not exists (select 1 from vendaitem vi where vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 "
                          "and vi.ite_012 = 'S')");
}

// The line carrying the change when that change leaves the drawer as a cash movement of its own (a card, a
// cheque or an advance payment gave it); null otherwise.
const LinhaPagamento *linhaTrocoEmDinheiro(const DadosFechamento &d)
{
    // The index may be -1 or past the end when no line carries change, so it is checked before it
    // is used.
    if (d.troco <= Currency() || d.linha_troco < 0 || d.linha_troco >= d.pagamentos.size())
        return nullptr;
    const LinhaPagamento &l = d.pagamentos[d.linha_troco];
    // For a sale of 50.00, a card line of 60.00 is returned because the 10.00 leaves the drawer
    // separately; a cash line typed on the screen gives null, its own entry being reduced to
    // 50.00.
    return trocoNaPropriaLinha(l) ? nullptr : &l;
}

// The cash form such a change leaves by: the change line's own when it is cash (an advance in cash), else the
// first cash line's, else the company's first active cash form; 0 when the company has none.
int formaDoTroco(Connection &c, const DadosFechamento &d, const LinhaPagamento &troco)
{
    if (troco.dinheiro && !troco.fiado)
        return troco.id_formapgto;
    for (const LinhaPagamento &l : d.pagamentos)
        if (l.dinheiro && !l.fiado)
            return l.id_formapgto;
    const Result r = c.exec(QStringLiteral("select for_001 from formapgto where emp_001 = :emp and sfi_codigo = 1 and sit_001 = 4 "
                                           "and not coalesce(b_fiado, false) and not coalesce(b_devolucao, false) "
                                           "order by for_001 limit 1"),
                            Params{{QStringLiteral("emp"), d.id_empresa}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

// Ties an advance line to the cash entry of one advance payment of the sale in that form, in whatever session
// it was received: an active payment's entry first (the one of the line's amount, the oldest), else an entry
// of that form no payment row accounts for; never the entry of a deleted payment, nor its reversal.
void ligaAntecipado(Connection &c, int emp, int id_venda, int enc, int item, const LinhaPagamento &l)
{
    // Entries already tied to a closing are skipped, so two advances of 20.00 in the same form
    // take two different entries: the first line takes the older, the second finds it tied and
    // takes the next. In the ordering false comes before true, which puts entries with a payment
    // row first and then those of the same amount. When nothing matches, no row changes.
    c.exec(QStringLiteral("update caixaitem set id_encerravenda = :enc, item_encerravenda = :item "
                          "where (id_caixa, id_empresa, item) = (select ci.id_caixa, ci.id_empresa, ci.item from caixaitem ci "
                          "left join venda_pag_antecipado p on p.id_empresa = ci.id_empresa and p.id_venda = ci.id_venda "
                          "and p.id_caixa = ci.id_caixa and p.id_caixaitem = ci.item "
                          "where ci.id_empresa = :emp and ci.id_venda = :venda and ci.antecipado and ci.tipo_movimento = 'E' "
                          "and ci.id_formapgto = :forma and ci.id_encerravenda is null and ci.item_encerravenda is null "
                          "and coalesce(p.id_situacao, 4) = 4 "
                          "order by p.id_venda_pag_antecipado is null, ci.valor <> :valor, p.id_venda_pag_antecipado, ci.data, "
                          "ci.id_caixa, ci.item limit 1)"),
           Params{{QStringLiteral("enc"), enc},
                  {QStringLiteral("item"), item},
                  {QStringLiteral("emp"), emp},
                  {QStringLiteral("venda"), id_venda},
                  {QStringLiteral("forma"), l.id_formapgto},
                  {QStringLiteral("valor"), moeda(l.valor)}});
}

} // namespace

// Issues the NFC-e and, when allowed, offers contingency after a failure. `sem_documento` becomes
// true only when the user agrees to close without the document; otherwise a result that is not
// authorised makes FechaVenda undo the closing.
ResultadoFiscal EmiteNFCe(EmissorFiscal &e, Connection &c, DialogService &d, const DadosFechamento &f, bool &sem_documento)
{
    informa(f, QStringLiteral("Enviando NFCe aguarde..."));
    ResultadoFiscal r = chama(e, c, rota::NFCE, f.id_venda, f.id_empresa, f.nfce_contingencia);
    // Cleared before any dialog is shown, so that the waiting text does not stay behind the
    // messages.
    informa(f, QString());
    // Other results, pending ones included, are handled by FechaVenda.
    if (!r.naoAutorizado())
        return r;
    // Contingency is not offered when the first attempt was already made in it.
    const bool sugere = f.sugerir_nfce_contingencia && !f.nfce_contingencia;
    // Closing without the document is asked first; a Yes there ends the matter and contingency is
    // no longer offered.
    sem_documento = falhaNFCe(d, f, r, !sugere);
    if (sem_documento || !sugere)
        return r;
    const QString detalhes = f.pergunta_finalizar && r.situacao == ResultadoFiscal::Recusado
                                 ? QStringLiteral("%1 - %2").arg(r.codigoRet).arg(r.mensagem)
                                 : r.mensagem;
    if (!perguntaContingencia(d, detalhes))
        return r;
    // The second result replaces the first, and its failure is shown in full, with the question
    // about closing without the document asked again if it applies.
    r = chama(e, c, rota::NFCE, f.id_venda, f.id_empresa, true);
    if (r.naoAutorizado())
        sem_documento = falhaNFCe(d, f, r, true);
    return r;
}

// Adds up the credit lines and gives the account to charge. With several credit lines on accounts
// 3 and 7, `id_conta` ends as 7, or as 3 when `primeira` is set. Without credit lines it is left
// untouched, so the caller must give it a starting value.
Currency valorFiado(const QList<LinhaPagamento> &linhas, int *id_conta, bool primeira)
{
    Currency total;
    bool achou = false;
    for (const LinhaPagamento &l : linhas)
        if (l.fiado) {
            total += l.valor;
            if (id_conta && !(primeira && achou))
                *id_conta = l.id_conta;
            achou = true;
        }
    return total;
}

// First step of a closing: writes everything that describes it and returns its id. The sale's
// status and items are left alone, and this is how an unfinished closing is recognised until
// concluiFechamento runs.
int gravaFechamento(Connection &c, const Sessao &s, const DadosFechamento &d, int *numero_cupom)
{
    // Lives outside the transaction body because the body may run more than once; each run sets it
    // again.
    int enc = 0;
    // Written before the authority is asked: a deadlock runs it again, a lost connection does not (its commit
    // may have landed; the recovery settles such a closing).
    transacaoFechamento(c, [&] {
        const int emp = d.id_empresa;
        if (d.cupom_no_fechamento) {
            // Numbered inside the transaction that writes the closing, for callers that need the
            // receipt number before the document is issued. FechaVenda then tells
            // concluiFechamento not to number the sale again.
            const int cupom = AtualizaNumeroCupom(c, emp, d.id_venda);
            if (numero_cupom)
                *numero_cupom = cupom;
        }
        // Only a table's closing also writes the customer's name and the couvert prices; in the
        // other case those columns keep what the sale had.
        if (d.grava_dados_mesa)
            c.exec(QStringLiteral(" update venda set cpf_cliente=:cpf, cli_001=:id_cliente, nome_cliente = :nome_cliente, "
                                  "  valor_couvert_f =:valor_couvert_f, valor_couvert_m=:valor_couvert_m  where ven_001=:id_venda and emp_001=:id_empresa"),
                   Params{{QStringLiteral("cpf"), d.cpf_consum},
                          {QStringLiteral("id_cliente"), idOuNulo(d.id_cliente)},
                          {QStringLiteral("nome_cliente"), d.nome_cliente},
                          {QStringLiteral("valor_couvert_f"), moeda(d.valor_couvert_f)},
                          {QStringLiteral("valor_couvert_m"), moeda(d.valor_couvert_m)},
                          {QStringLiteral("id_venda"), d.id_venda},
                          {QStringLiteral("id_empresa"), emp}});
        else
            c.exec(QStringLiteral("update venda set cpf_cliente=:cpf, cli_001 = :idcliente where ven_001=:id_venda and emp_001=:id_empresa"),
                   Params{{QStringLiteral("cpf"), d.cpf_consum},
                          {QStringLiteral("idcliente"), idOuNulo(d.id_cliente)},
                          {QStringLiteral("id_venda"), d.id_venda},
                          {QStringLiteral("id_empresa"), emp}});
        // Stays 0, and is stored as null, when no line is on credit.
        int conta = 0;
        const Currency fiado = valorFiado(d.pagamentos, &conta, d.conta_fiado_primeira);
        // NovoId records the number it hands out, so two terminals never take the same one; the id kept is
        // the inserted row's.
        const int novo = NovoId(c, QStringLiteral("encerravenda"), QStringLiteral("enc_001"), emp, QStringLiteral("emp_001"));
        // Total, additions, discounts, release flag and credit with its account are all kept in
        // this row, because concluiFechamento works from it and not from the screen's data, which
        // a recovery no longer has. The customer is the exception: it is read later from venda,
        // updated just above.
        enc = c.exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001, cli_001, enc_002, enc_003, for_001, sit_001, "
                                    "enc_006, enc_007, ven_cpfconsum, aguarda_liberacao, valor_fiado, id_conta_fiado, id_caixa) "
                                    "values (:enc, :emp, :venda, 0, "
                                    "localtimestamp, :valor, :forma, 1, :acresc, :desc, :cpf, :lib, :fiado, :conta, :caixa) returning enc_001"),
                     Params{{QStringLiteral("enc"), novo},
                            {QStringLiteral("caixa"), idOuNulo(d.id_caixa)},
                            {QStringLiteral("emp"), emp},
                            {QStringLiteral("venda"), d.id_venda},
                            {QStringLiteral("valor"), moeda(d.valor)},
                            {QStringLiteral("forma"), d.pagamentos.isEmpty() ? QVariant() : QVariant(d.pagamentos.first().id_formapgto)},
                            {QStringLiteral("acresc"), moeda(d.valor_acrescimos)},
                            {QStringLiteral("desc"), moeda(d.valor_descontos)},
                            {QStringLiteral("cpf"), d.cpf_consum},
                            {QStringLiteral("lib"), d.aguarda_liberacao},
                            {QStringLiteral("fiado"), moeda(fiado)},
                            {QStringLiteral("conta"), idOuNulo(conta)}})
                  .field(0, 0)
                  .asInt();
        const LinhaPagamento *trocoEmDinheiro = linhaTrocoEmDinheiro(d);
        const int formaTroco = trocoEmDinheiro ? formaDoTroco(c, d, *trocoEmDinheiro) : 0;
        // FechaVenda tests the same condition beforehand and shows a message; the throw protects a
        // direct call, before any payment row is written.
        if (trocoEmDinheiro && formaTroco == 0)
            throw std::runtime_error(textoSemFormaDinheiroTroco().toStdString());
        for (int i = 0; i < d.pagamentos.size(); ++i) {
            const LinhaPagamento &l = d.pagamentos[i];
            // Counted from 1, and used both in the closing row and in the cash entry, so that the
            // two can be matched.
            const int item = i + 1;
            const bool levaTroco = d.troco > Currency() && i == d.linha_troco;
            // What the line paid of the sale (its closing row); its cash entry nets the change only when it is
            // a cash line typed here.
            const Currency valor = levaTroco ? l.valor - d.troco : l.valor;
            // Sale of 50.00 paid with 60.00. In cash: closing row 50.00 and cash entry 50.00. By
            // card: closing row 50.00, card entry 60.00 and, below, a cash exit of 10.00. The
            // drawer and the card total both agree with what was really handled.
            const Currency valorCaixa = levaTroco && !trocoNaPropriaLinha(l) ? l.valor : valor;
            c.exec(QStringLiteral("insert into encerravendaitem (emp_001, enc_001, ite_001, ite_002, ite_004, ite_003, ite_005, "
                                  "id_formapgto, troco_dinheiro) values (:emp, :enc, :item, localtimestamp, :item, :valor, 0, :forma, :troco)"),
                   Params{{QStringLiteral("emp"), emp},
                          {QStringLiteral("enc"), enc},
                          {QStringLiteral("item"), item},
                          {QStringLiteral("valor"), moeda(valor)},
                          {QStringLiteral("forma"), l.id_formapgto},
                          {QStringLiteral("troco"), moeda(levaTroco ? d.troco : Currency())}});
            // The money of an advance came in when it was paid, so its entry is only tied to this
            // closing; a new one would count it twice.
            if (l.antecipado) {
                ligaAntecipado(c, emp, d.id_venda, enc, item, l);
            } else {
                CaixaItem ci;
                ci.id_caixa = d.id_caixa;
                ci.id_formapgto = l.id_formapgto;
                ci.valor = valorCaixa;
                ci.tipo_mov = QStringLiteral("E");
                ci.obs = l.nro_autorizacao;
                ci.id_venda = d.id_venda;
                ci.id_encerravenda = enc;
                ci.item_encerravenda = item;
                ci.classificacao_mov = QStringLiteral("V");
                InserirCaixaItem(c, s, ci);
            }
            // Outside the choice above on purpose: an advance can give change too, and then needs
            // this exit although it created no entry here.
            if (levaTroco && trocoEmDinheiro) {
                // The change handed over from the drawer, tied to the line that gave it.
                CaixaItem ci;
                ci.id_caixa = d.id_caixa;
                // The form of the cash handed back, not that of the line that was overpaid.
                ci.id_formapgto = formaTroco;
                ci.valor = d.troco;
                ci.tipo_mov = QStringLiteral("S");
                ci.obs = QStringLiteral("Troco");
                ci.id_venda = d.id_venda;
                ci.id_encerravenda = enc;
                ci.item_encerravenda = item;
                ci.classificacao_mov = QString::fromLatin1(classificacaoCaixa::TROCO);
                InserirCaixaItem(c, s, ci);
            }
        }
        if (fiado > Currency())
            for (const ParcelaFiado &p : d.parcelas) {
                // An instalment marked this way gets no receivable of its own, yet it stays in the
                // note's total: credit of 100.00 with 30.00 so marked and one other of 70.00
                // writes a single row, with valor 70.00 and valor_nota 100.00.
                if (p.parcela_saldo_cliente)
                    continue;
                c.exec(QStringLiteral("insert into creceber (id_empresa, data, id_cliente, id_conta, id_usuario, id_venda, nota, descricao, "
                                      "valor_nota, valor, valor_pago, data_vencimento, id_situacao, documento, id_encerravenda) values (:emp, "
                                      "localtimestamp, :cli, :conta, :usu, :venda, :nota, :desc, :valor_nota, :valor, 0, :venc, 4, :doc, :enc)"),
                       Params{{QStringLiteral("emp"), emp},
                              {QStringLiteral("cli"), d.id_cliente},
                              {QStringLiteral("conta"), conta},
                              {QStringLiteral("usu"), s.iUsuario},
                              {QStringLiteral("venda"), d.id_venda},
                              {QStringLiteral("nota"), d.id_venda},
                              {QStringLiteral("desc"), QStringLiteral("Venda %1").arg(d.nro_venda)},
                              {QStringLiteral("valor_nota"), moeda(fiado)},
                              {QStringLiteral("valor"), moeda(p.valor)},
                              {QStringLiteral("venc"), p.vencimento},
                              {QStringLiteral("doc"), p.documento},
                              {QStringLiteral("enc"), enc}});
            }
        // This route leaves the request in a queue instead of calling the issuer. Being in the
        // same transaction, the queued request exists only if the closing does.
        if (d.rota == rota::MONITOR)
            c.exec(QStringLiteral("insert into sat_monitor (datahora, comando, executado, codvenda, id_empresa) "
                                  "values (now(), 'ENVIASAT', 'N', :venda, :emp)"),
                   Params{{QStringLiteral("venda"), d.id_venda}, {QStringLiteral("emp"), emp}});
    }, false);
    return enc;
}

// Reverses gravaFechamento by the closing's id, so that the sale can be closed again. The sale's
// status needs no restoring, as it was not changed. What was written on the sale itself, such as
// the customer, the CPF and the receipt number, stays there.
void desfazFechamento(Connection &c, int emp, int id_venda, int enc)
{
    transacaoFechamento(c, [&] {
        const Params p{{QStringLiteral("enc"), enc}, {QStringLiteral("emp"), emp}};
        c.exec(QStringLiteral("delete from caixaitem where id_encerravenda = :enc and id_empresa = :emp and not antecipado"), p);
        // The advance was received before this closing and must stay in the cash register. Both
        // columns go back to null because ligaAntecipado searches only for entries where both are
        // null.
        c.exec(QStringLiteral("update caixaitem set id_encerravenda = null, item_encerravenda = null "
                              "where id_encerravenda = :enc and id_empresa = :emp and antecipado"),
               p);
        c.exec(QStringLiteral("delete from encerravendaitem where enc_001 = :enc and emp_001 = :emp"), p);
        c.exec(QStringLiteral("delete from encerravenda where enc_001 = :enc and emp_001 = :emp"), p);
        c.exec(QStringLiteral("delete from creceber where id_encerravenda = :enc and id_empresa = :emp"), p);
        // Only requests still waiting in the queue are withdrawn; a request already executed stays
        // on record.
        c.exec(QStringLiteral("delete from sat_monitor where codvenda = :venda and id_empresa = :emp "
                              "and (executado = 'N' or executado is null)"),
               Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), emp}});
    }, true);
}

// Takes the company's next receipt number and writes it over the one the sale had. It opens no
// transaction, so the number and the sale's other changes stand or fall with the caller's.
int AtualizaNumeroCupom(Connection &c, int id_empresa, int id_venda)
{
    const int cupom = NovoId(c, QStringLiteral("venda"), QStringLiteral("numero_cupom"), id_empresa, QStringLiteral("emp_001"));
    c.exec(QStringLiteral("update venda set numero_cupom=:cupom where ven_001=:id_venda and emp_001=:id_empresa"),
           Params{{QStringLiteral("cupom"), cupom}, {QStringLiteral("id_venda"), id_venda}, {QStringLiteral("id_empresa"), id_empresa}});
    return cupom;
}

// Last step of a closing: moves the stock, marks the items paid, closes the sale and charges the
// credit account, all in one transaction. It needs only the ids, reading the rest from the
// database, so FechaVenda and the recovery share it. Returns the receipt number, or 0 when none
// was assigned here.
int concluiFechamento(Connection &c, const Sessao &s, int emp, int id_venda, int enc, bool clube_pontos, bool numera_cupom)
{
    int cupom = 0;
    // Declared outside the body so that it tells a repeated run from the first one.
    bool deNovo = false;
    transacaoFechamento(c, [&] {
        // A number taken by an earlier run that did not commit must not be returned.
        cupom = 0;
        const Params pv{{QStringLiteral("emp"), emp}, {QStringLiteral("venda"), id_venda}};
        // Run again after a connection lost at its commit: a sale whose items are paid was concluded already.
        if (deNovo && !c.exec(QStringLiteral("select 1 from vendaitem where emp_001 = :emp and ven_001 = :venda and ite_012 = 'S' limit 1"), pv)
                           .isEmpty())
            return;
        // Set after the test, so the first run goes through whatever the items say, and only a
        // repeated one may stop early.
        deNovo = true;
        if (numera_cupom)
            cupom = AtualizaNumeroCupom(c, emp, id_venda);
        const Result e = c.exec(QStringLiteral("select e.enc_003, e.enc_006, e.enc_007, e.aguarda_liberacao, e.valor_fiado, "
                                               "coalesce(e.id_conta_fiado, 0), coalesce(v.cli_001, 0) from encerravenda e "
                                               "join venda v on v.ven_001 = e.ven_001 and v.emp_001 = e.emp_001 "
                                               "where e.enc_001 = :enc and e.emp_001 = :emp"),
                                Params{{QStringLiteral("enc"), enc}, {QStringLiteral("emp"), emp}});
        // Without the closing row there are no totals to copy; the exception stops the step before
        // any stock moves.
        if (e.isEmpty())
            throw std::runtime_error("Fechamento da venda não encontrado.");
        // Only items of status 4 leave the stock. The left join keeps an item whose product row is
        // missing, with the combo flag false and the cost 0.
        const Result itens = c.exec(QStringLiteral("select i.ite_001, i.mat_001, i.ite_002, m.id_setor, coalesce(m.utiliza_combo, false), "
                                                   "coalesce(i.ite_003, 0), coalesce(m.mat_012, 0) from vendaitem i "
                                                   "left join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
                                                   "where i.emp_001 = :emp and i.ven_001 = :venda and i.sit_001 = 4 order by i.ite_001"),
                                    pv);
        QList<MovimentoProduto> saidas;
        for (int i = 0; i < itens.rowCount(); ++i) {
            MovimentoProduto m;
            m.id_produto = itens.field(i, 1).asInt();
            m.quantidade = itens.field(i, 2).asQuantity();
            m.tipo_mov = QStringLiteral("S");
            m.id_usuario = s.iUsuario;
            m.id_venda = id_venda;
            m.id_vendaitem = itens.field(i, 0).asInt();
            m.tipo_item_mov = QStringLiteral("M");
            // Asks for the product's composition to be moved as well as the product itself.
            m.movimenta_composicao = true;
            m.data_movimento = DataMovimentoAgora();
            m.id_setor_movimento = itens.field(i, 3).asInt();
            m.combo = itens.field(i, 4).asBool();
            // The exit records what the unit was sold for and what it cost (a combo moves its members without them).
            if (!m.combo) {
                m.valor_venda = itens.field(i, 5).asCurrency();
                m.valor_custo = itens.field(i, 6).asCurrency();
                // The cost is only recorded on the movement; a sale must not change the product's
                // own cost.
                m.atualiza_custo = false;
            }
            saidas << m;
        }
        InserirMovimentosProdutos(c, s, saidas);
        // This flag marks the closing as concluded, both for the repeated run above and for
        // fechamentoInterrompido. It has to be written in the same transaction as the stock exits,
        // otherwise a second run could take the goods out again.
        c.exec(QStringLiteral("update vendaitem set ite_012 = 'S' where emp_001 = :emp and ven_001 = :venda"), pv);
        // The totals come from the closing row, so a recovery days later writes the same values as
        // an uninterrupted closing. With ven_015 at 1, excluiMesas still treats the closed sale as
        // holding its table.
        c.exec(QStringLiteral(" update venda set sit_001=1, ven_009=:valor_venda, ven_015=:liberacao,  ven_008=:valor_acrescimos, "
                              "ven_007=:valor_descontos  where emp_001=:emp and ven_001=:venda"),
               Params{{QStringLiteral("valor_venda"), moeda(e.field(0, 0).asCurrency())},
                      {QStringLiteral("liberacao"), e.field(0, 3).asInt()},
                      {QStringLiteral("valor_acrescimos"), moeda(e.field(0, 1).asCurrency())},
                      {QStringLiteral("valor_descontos"), moeda(e.field(0, 2).asCurrency())},
                      {QStringLiteral("emp"), emp},
                      {QStringLiteral("venda"), id_venda}});
        // A sale that came from no quotation has a null id here, which equals nothing, so no row
        // changes.
        c.exec(QStringLiteral("update orcamento set id_situacao = 1 where id_orcamento = "
                              "(select id_orcamento from venda where ven_001 = :venda and emp_001 = :emp)"),
               pv);
        // The customer gravaFechamento stored on the sale; 0 when there is none.
        const int cliente = e.field(0, 6).asInt();
        const Currency fiado = e.field(0, 4).asCurrency();
        // The account is charged here and not in gravaFechamento, so undoing a closing has no
        // account movement to reverse.
        if (fiado > Currency()) {
            MovimentoContaCliente m;
            m.id_empresa = emp;
            m.id_cliente = cliente;
            m.id_usuario = s.iUsuario;
            m.valor = fiado;
            m.tipo_movimento = QStringLiteral("S");
            m.data = QDateTime::currentDateTime();
            m.id_venda = id_venda;
            m.conta_formapag = e.field(0, 5).asInt();
            InserirMovimentoContaCliente(c, m);
        }
        // One point for each closing, whatever its value, and only for an identified customer.
        if (clube_pontos && cliente > 0)
            c.exec(QStringLiteral("update clientes set pontos_atuais = coalesce(pontos_atuais, 0) + 1 where cli_001 = :cli and emp_001 = :emp"),
                   Params{{QStringLiteral("cli"), cliente}, {QStringLiteral("emp"), emp}});
    }, true);
    return cupom;
}

QString textoFechamentoPendente()
{
    return QStringLiteral("Não foi possível confirmar a autorização do documento fiscal. O fechamento ficou pendente e será "
                          "concluído quando a venda for aberta novamente.");
}

// Serves both as the message FechaVenda shows and as the text of the exception gravaFechamento
// throws.
QString textoSemFormaDinheiroTroco()
{
    return QStringLiteral("Não há forma de pagamento em dinheiro para devolver o troco. Informe o valor exato da venda!");
}

QString textoFechamentoInterrompido()
{
    return QStringLiteral("Esta venda tem um fechamento interrompido. Abra a venda novamente para que ele seja concluído.");
}

QString textoFechamentoConcluido()
{
    return QStringLiteral("O fechamento interrompido desta venda foi concluído com o documento fiscal já autorizado.");
}

QString textoFechamentoNaoGravado()
{
    return QStringLiteral("Não foi possível gravar o fechamento no banco de dados. O fechamento ficou pendente e será "
                          "resolvido quando a venda for aberta novamente.");
}

QString textoDocumentoGravado()
{
    return QStringLiteral("O documento fiscal autorizado desta venda foi gravado na venda.");
}

// Runs the whole closing and reports how it ended in `desfecho`. Refusals made before
// gravaFechamento leave no closing row. After it, the rows are completed, removed when the
// document is not authorised, or kept for the recovery when the outcome is not known.
ResultadoFechamento FechaVenda(Connection &c, const Sessao &s, EmissorFiscal &emissor, DialogService &dialogos, const DadosFechamento &d)
{
    // The steps must really commit one by one. Inside an outer transaction a document could be
    // authorised and the closing that explains it rolled back afterwards.
    if (c.transactionDepth() > 0)
        throw std::logic_error("FechaVenda: chamado com uma transação aberta");
    ResultadoFechamento res;
    // Tested before the first write; an empty route has no document to issue and passes.
    if (!d.rota.isEmpty() && !emissor.oferece(d.rota)) {
        mostra(dialogos, QStringLiteral("A emissão fiscal escolhida (%1) não está disponível neste terminal.").arg(d.rota),
               MsgIcon::Information);
        return res;
    }
    // Asked while nothing has been written, so the user can still correct the payment and try
    // again.
    if (const LinhaPagamento *l = linhaTrocoEmDinheiro(d); l && formaDoTroco(c, d, *l) == 0) {
        mostra(dialogos, textoSemFormaDinheiroTroco(), MsgIcon::Information);
        return res;
    }
    // Held in a local object for the rest of the function, so that the check for an interrupted
    // closing, the writes and the issuing are all covered by the same lock.
    TravaFechamento trava(c, d.id_empresa, d.id_venda);
    if (!trava.obtida()) {
        mostra(dialogos, textoVendaEmFechamento(), MsgIcon::Information);
        res.desfecho = DesfechoFechamento::EmOutroTerminal;
        return res;
    }
    // A closing of this sale left between its steps is settled by the recovery at the next opening, never
    // written a second time (a second closing row, a second document).
    if (!c.exec(QStringLiteral("select 1 from encerravenda e join venda v on v.ven_001 = e.ven_001 and v.emp_001 = e.emp_001 "
                               "where e.ven_001 = :venda and e.emp_001 = :emp and ")
                    + fechamentoInterrompido(),
                Params{{QStringLiteral("venda"), d.id_venda}, {QStringLiteral("emp"), d.id_empresa}})
             .isEmpty()) {
        mostra(dialogos, textoFechamentoInterrompido(), MsgIcon::Warning);
        res.desfecho = DesfechoFechamento::Pendente;
        return res;
    }
    // Kept outside the try below: an error in this first write goes to the caller, and if its
    // commit did land, the recovery finds the row later.
    res.id_encerravenda = gravaFechamento(c, s, d, &res.numero_cupom);
    res.documento_fiscal = rotaEmiteDocumento(d.rota);
    // From here on every write runs again on a fresh connection, under the lock taken again; when it still
    // cannot be written the closing stays pending for the recovery.
    try {
        if (res.documento_fiscal) {
            bool sem_documento = false;
            // EmiteNFCe shows its own messages and asks its own questions; the other routes have
            // theirs just below.
            const ResultadoFiscal r = d.rota == rota::NFCE ? EmiteNFCe(emissor, c, dialogos, d, sem_documento)
                                                           : chama(emissor, c, d.rota, d.id_venda, d.id_empresa, false);
            if (d.rota != rota::NFCE && r.naoAutorizado()) {
                mostraFalha(dialogos, d.rota, r);
                // Only the fiscal printer offers closing without the document here, and only when
                // it could not be reached; a failed SAT leads to the undoing below.
                sem_documento = d.pergunta_finalizar && d.rota == rota::ECF && r.situacao == ResultadoFiscal::FalhaComunicacao
                                && perguntaFinalizar(dialogos);
            }
            if (r.naoAutorizado() && !sem_documento) {
                // With no document and no agreement to go without one, the closing rows are
                // removed and the sale stays open for another try.
                desfazFechamento(c, d.id_empresa, d.id_venda, res.id_encerravenda);
                res.desfecho = DesfechoFechamento::Falhou;
                return res;
            }
            // The authority may have accepted the document, so the rows can be neither completed
            // nor removed. The sale keeps its open status, and the recovery finds it by that.
            if (r.ehPendente()) {
                res.desfecho = DesfechoFechamento::Pendente;
                try {
                    marcaFiscal(c, d.id_empresa, res.id_encerravenda, QStringLiteral("P"), r.chave);
                } catch (const std::exception &e) {
                    // The sale's pending key (written before the document left) is the recovery's trace.
                    if (!conexaoPerdida(e) && !dynamic_cast<const TravaPerdida *>(&e))
                        throw;
                }
                mostraPendente(dialogos, textoFechamentoPendente(), r.mensagem);
                return res;
            }
            // Recorded before the last step and committed by itself: if concluiFechamento fails
            // afterwards, the recovery finds the 'A' and completes the closing instead of removing
            // it.
            if (r.ehAutorizado())
                marcaFiscal(c, d.id_empresa, res.id_encerravenda, QStringLiteral("A"), r.chave);
        }
        // A receipt number is assigned here only when the route issues no document and
        // gravaFechamento has not numbered the sale already.
        const int cupom = concluiFechamento(c, s, d.id_empresa, d.id_venda, res.id_encerravenda, d.clube_pontos,
                                            !res.documento_fiscal && !d.cupom_no_fechamento);
        // 0 means nothing was assigned, and the number that came from gravaFechamento must be
        // kept.
        if (cupom > 0)
            res.numero_cupom = cupom;
    } catch (const TravaPerdida &) {
        // Without the lock another terminal may be working on this sale, so nothing more is
        // written or undone from here.
        mostra(dialogos, textoVendaEmFechamento(), MsgIcon::Information);
        res.desfecho = DesfechoFechamento::Pendente;
        return res;
    } catch (const DbError &e) {
        // Only a lost connection is treated as pending; other database errors go up to the caller,
        // with the closing rows still in place.
        if (!conexaoPerdida(e))
            throw;
        mostraPendente(dialogos, textoFechamentoNaoGravado(), e.message());
        res.desfecho = DesfechoFechamento::Pendente;
        return res;
    }
    res.desfecho = DesfechoFechamento::Fechado;
    return res;
}

namespace {

// A key left pending on the sale by its closing's document (an NFC-e, or the session of a CF-e), not by the
// cancellation of its CF-e (which the next cancellation settles), nor by a CF-e the SAT queue still has to issue
// (which the queue's next pass settles on the PC that holds the device).
QString chaveDoFechamentoPendente()
{
    // Like fechamentoInterrompido, this is a condition that expects the table venda as `v`. A sale
    // without a pending key makes it false.
    return QStringLiteral("v.nfce_chave_pendente is not null and v.nfce_chave_pendente not like 'SAT-CANC:%' "
                          "and not (v.nfce_chave_pendente like 'SAT-SESSAO:%' and exists (select 1 from sat_monitor s "
                          "where s.codvenda = v.ven_001 and (s.id_empresa is null or s.id_empresa = v.emp_001) "
                          "and (s.executado = 'N' or s.executado is null)))");
}

// Closing rows a recovery settles: an interrupted closing, or a document the authority holds and the sale does
// not (the key only pending on the sale, or a closing row saying authorised an NFC-e the sale lacks), whatever
// the sale's state.
QString consultaRecuperacao(const QString &filtro)
{
    // All interrupted closings of the sale are listed, but for a missing document only the latest
    // closing counts, which is what the max is for. The three pieces are filled in by one arg
    // call, in a single pass, so the percent signs of the inserted patterns are not searched for
    // markers.
    return QStringLiteral("select e.enc_001, coalesce(e.situacao_fiscal, ''), coalesce(e.chave_fiscal, ''), "
                          "case when (%3) then v.nfce_chave_pendente else '' end, coalesce(v.ven_038, ''), (%1) as interrompido "
                          "from encerravenda e join venda v on v.ven_001 = e.ven_001 and v.emp_001 = e.emp_001 "
                          "where e.emp_001 = :emp and %2 and ((%1) or (e.enc_001 = (select max(u.enc_001) from encerravenda u "
                          "where u.ven_001 = v.ven_001 and u.emp_001 = v.emp_001) and ((%3) or "
                          "(e.situacao_fiscal = 'A' and length(e.chave_fiscal) = 44 and substr(e.chave_fiscal, 21, 2) = '65' "
                          "and coalesce(v.ven_038, '') = '')))) order by v.ven_001, e.enc_001")
        .arg(fechamentoInterrompido(), filtro, chaveDoFechamentoPendente());
}

struct Mensagens {
    DialogService &d;
    // Turned off when many sales are gone through in a row; the messages about pending or locked
    // sales still appear.
    bool concluida = true; // a closing finished shows its message
};

// Settles what an earlier closing left behind, row by row. For each row it finds the key to ask
// about, lets the issuer resolve it, and then completes the closing, undoes it or stops with it
// pending.
Recuperacao recupera(Connection &c, const Sessao &s, EmissorFiscal &emissor, Mensagens m, int emp, int id_venda, bool clube_pontos)
{
    const Params pv{{QStringLiteral("emp"), emp}, {QStringLiteral("venda"), id_venda}};
    const QString consulta = consultaRecuperacao(QStringLiteral("e.ven_001 = :venda"));
    // A first look without the lock, so that opening an ordinary sale neither waits for it nor
    // shows a message about another terminal.
    if (c.exec(consulta, pv).isEmpty())
        return Recuperacao::Nenhuma;
    TravaFechamento trava(c, emp, id_venda);
    if (!trava.obtida()) {
        mostra(m.d, textoVendaEmFechamento(), MsgIcon::Information);
        return Recuperacao::EmOutroTerminal;
    }
    try {
        // Read again under the lock: the closing may have ended meanwhile.
        const Result r = c.exec(consulta, pv);
        // The other terminal finished between the two reads, and nothing is left to do.
        if (r.isEmpty())
            return Recuperacao::Nenhuma;
        // A row that is undone lets the loop go on to the next; one that is completed or still
        // pending ends it.
        for (int i = 0; i < r.rowCount(); ++i) {
            const int enc = r.field(i, 0).asInt();
            // Not const: the issuer's answer below replaces what the row said.
            QString situacao = r.field(i, 1).asString();
            const QString chaveFechamento = r.field(i, 2).asString();
            const QString pendenteVenda = r.field(i, 3).asString();
            const bool interrompido = r.field(i, 5).asBool();
            // The key to settle: the one pending on the sale, else the closing's pending one, else an authorised
            // NFC-e the sale does not hold.
            QString chave = pendenteVenda;
            if (chave.isEmpty() && situacao == QLatin1String("P"))
                chave = chaveFechamento;
            // The same test as in the query: mid counts from 0, so position 20 here is position 21
            // of substr there.
            if (chave.isEmpty() && situacao == QLatin1String("A") && r.field(i, 4).asString().isEmpty() && chaveFechamento.size() == 44
                && chaveFechamento.mid(20, 2) == QLatin1String("65"))
                chave = chaveFechamento;
            if (!chave.isEmpty()) {
                const ResultadoFiscal rf = semExcecao([&] { return emissor.ResolvePendente(c, id_venda, emp, chave); });
                // Stays pending in three cases: the answer is still unknown, the issuer could not
                // be reached, or the sale is already closed and the document turns out not to be
                // authorised. In the last one there is no interrupted closing that could be
                // undone.
                if (rf.ehPendente() || rf.situacao == ResultadoFiscal::FalhaComunicacao
                    || (!interrompido && !rf.ehAutorizado())) {
                    mostraPendente(m.d, textoFechamentoPendente(), rf.mensagem);
                    return Recuperacao::Pendente;
                }
                if (rf.ehAutorizado()) {
                    // The issuer may answer without repeating the key; the one asked about is then
                    // kept.
                    marcaFiscal(c, emp, enc, QStringLiteral("A"), rf.chave.isEmpty() ? chave : rf.chave);
                    situacao = QStringLiteral("A");
                } else {
                    // The document does not exist after all, so the old mark must not make the
                    // closing count as authorised below.
                    situacao.clear();
                }
            }
            if (!interrompido) {
                // A closed sale now holding its document: nothing else of the closing is left to run.
                if (m.concluida)
                    mostra(m.d, textoDocumentoGravado(), MsgIcon::Information);
                return Recuperacao::Concluida;
            }
            // Besides the 'A' on the closing, a tipofiscal on the sale counts as proof of a
            // document. It is read now, not with the rows above, so it includes anything written
            // while the key was being resolved.
            const bool autorizado = situacao == QLatin1String("A")
                                    || !c.exec(QStringLiteral("select tipofiscal from venda where ven_001 = :venda and emp_001 = :emp"), pv)
                                            .field(0, 0)
                                            .isNull();
            if (autorizado) {
                // No receipt number is assigned, since this sale has a fiscal document.
                concluiFechamento(c, s, emp, id_venda, enc, clube_pontos, false);
                if (m.concluida)
                    mostra(m.d, textoFechamentoConcluido(), MsgIcon::Information);
                return Recuperacao::Concluida;
            }
            // No document came out, so the rows are removed and the user closes the sale again
            // from the start.
            desfazFechamento(c, emp, id_venda, enc);
        }
    } catch (const TravaPerdida &) {
        mostra(m.d, textoVendaEmFechamento(), MsgIcon::Information);
        return Recuperacao::EmOutroTerminal;
    } catch (const DbError &e) {
        // The same rule as in FechaVenda: a lost connection leaves the closing for the next
        // opening, anything else is the caller's to handle.
        if (!conexaoPerdida(e))
            throw;
        mostraPendente(m.d, textoFechamentoNaoGravado(), e.message());
        return Recuperacao::Pendente;
    }
    // Reached only when every row found was undone, as the other outcomes return from inside the
    // loop.
    return Recuperacao::Desfeita;
}

} // namespace

// The entry for a single sale, with all messages on, including the one for success.
Recuperacao recuperaFechamento(Connection &c, const Sessao &s, EmissorFiscal &emissor, DialogService &dialogos, int emp, int id_venda,
                               bool clube_pontos)
{
    return recupera(c, s, emissor, Mensagens{dialogos}, emp, id_venda, clube_pontos);
}

// Sales whose closing left a key pending although the closing itself is not interrupted.
// Interrupted ones are excluded because they are settled when the sale is opened. The markers are
// numbered, so %1 is the interrupted condition even though it comes second in the text. The caller
// must supply `emp`.
QString sqlDocumentosNaoGravados()
{
    return QStringLiteral("select v.ven_001 from venda v where v.emp_001 = :emp and v.nfce_chave_pendente is not null "
                          "and (%2) and not (%1) order by v.ven_001")
        .arg(fechamentoInterrompido(), chaveDoFechamentoPendente());
}

// Goes through the company's sales that lack their document and returns how many got it now. It
// does not throw standard exceptions: on an error it returns the count reached so far.
int recuperaDocumentosNaoGravados(Connection &c, const Sessao &s, EmissorFiscal &emissor, DialogService &dialogos, int emp)
{
    int gravados = 0;
    // A failure leaves the sale as it was for the next opening; the screen opens all the same.
    try {
        // A document the sale never got leaves its key pending on the sale (written before the document left).
        const Result r = c.exec(sqlDocumentosNaoGravados(), Params{{QStringLiteral("emp"), emp}});
        for (int i = 0; i < r.rowCount(); ++i) {
            const int venda = r.field(i, 0).asInt();
            // Caught sale by sale, so that one that fails does not keep the others from being
            // tried.
            try {
                // Quiet about successes, which are only counted. Sales that stay pending or are
                // locked elsewhere do not add to the count. The points flag is false because it
                // matters only to concluiFechamento, which these already closed sales do not need.
                if (recupera(c, s, emissor, Mensagens{dialogos, false}, emp, venda, false) == Recuperacao::Concluida)
                    ++gravados;
            } catch (const std::exception &) {
            }
        }
    } catch (const std::exception &) {
    }
    return gravados;
}

} // namespace tables
