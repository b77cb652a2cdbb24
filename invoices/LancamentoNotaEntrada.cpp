/*
 * Turns an incoming invoice into stock entries and payables, and marks it as launched as the last
 * step before the commit. LancarNota is the entry for screens: it supplies the connection, the
 * session and the sector setting, calls LancaNotaEntrada and turns some of its results into
 * dialogs. LancaNotaEntrada locks and checks the invoice, loads its items into memory, passes them
 * to LancarEstoque and then writes the payables. The invoice's own status is the guard against a
 * second launch, so it is tested first and changed last.
 */
#include "invoices/LancamentoNotaEntrada.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uFuncoesEstoque.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDateTime>

namespace invoices {

using namespace core;

namespace {

// One row of the item query. The default sector 1 is the same fallback the loading loop uses.
struct ItemLancamento {
    int id = 0;
    Quantity quantidade;
    QString tipo_item;
    Currency valor_unitario, valor_venda;
    int id_setor = 1;
};

// Stock entries of the items, in item order.
void LancarEstoque(Connection &c, const Sessao &s, const QVector<ItemLancamento> &itens, const QString &tipo_mov,
                   bool atualiza_preco_venda, int id_usuario, int numero, int id_fornecedor, const QString &razao)
{
    // Number 120 with razao "ABC" gives "Nota de entrada: 120  -ABC". The query turns a missing
    // supplier name into empty text, so the note then simply ends after the dash.
    const QString observacao = QStringLiteral("Nota de entrada: ") + QString::number(numero) + QStringLiteral("  -") + razao;
    for (const ItemLancamento &it : itens) {
        MovimentoProduto m;
        m.id_produto = it.id;
        m.quantidade = it.quantidade;
        m.tipo_mov = tipo_mov;
        m.observacao = observacao;
        m.id_usuario = id_usuario;
        // Only an exact "C" stays "C"; every other type is entered as "M".
        m.tipo_item_mov = it.tipo_item == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("M");
        m.id_fornecedor = id_fornecedor;
        m.valor_custo = it.valor_unitario;
        m.valor_venda = it.valor_venda;
        m.data_movimento = DataMovimentoAgora();
        m.atualiza_preco_venda = atualiza_preco_venda;
        m.id_setor_movimento = it.id_setor;
        // Runs on the caller's connection and so inside its open transaction: if a later item
        // throws, the entries already made are not committed.
        InserirMovimentoProduto(c, s, m);
    }
}

} // namespace

Lancamento LancaNotaEntrada(Connection &c, const Sessao &s, int id_nota, int id_usuario, bool atualiza_preco_venda,
                            bool setorPorItem)
{
    Lancamento out;
    // Opened before the first select because a "for update" lock lasts only as long as its
    // transaction. The early returns below leave without a commit, and none of them has written
    // anything.
    Transaction t(c);
    // Used by the invoice, item and installment queries and by the final update, which keeps them
    // all on the same invoice and company.
    const Params chave{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), s.iEmp}};
    // The row lock makes a launch from another terminal wait and then see status 1.
    const Result n = c.exec(QStringLiteral("select n.id_fornecedor, n.numero, coalesce(n.valor_total, 0), n.id_situacao, "
                                           "coalesce(f.razao_social, '') from nota_entrada n "
                                           "left join fornecedor f on f.id_fornecedor = n.id_fornecedor "
                                           "where n.id_nota_entrada = :id and n.id_empresa = :emp for update of n"),
                            chave);
    // An invoice of another company also ends here. The result needs no assignment, since
    // NaoEncontrada is its default.
    if (n.isEmpty())
        return out;
    // Any status other than 0 counts as launched, not just the 1 written at the end.
    if (n.field(0, 3).asInt() != 0) {
        out.resultado = ResultadoLancamento::JaLancada;
        return out;
    }
    const int id_fornecedor = n.field(0, 0).asInt();
    const int numero = n.field(0, 1).asInt();
    const Currency total = n.field(0, 2).asCurrency();
    // The left joins keep an item whose product or composition record is missing; its sector is
    // then null. The casts round prices to four decimals, so 2.34567 is read as 2.3457.
    const Result r = c.exec(
        QStringLiteral("select coalesce(i.id_material, i.id_composicao), i.quantidade, coalesce(i.tipo_item, 'M'), "
                       "coalesce(i.valor_unitario, 0)::numeric(18,4), coalesce(i.valor_venda, 0)::numeric(18,4), "
                       "case when i.tipo_item = 'C' then co.id_setor else m.id_setor end "
                       "from nota_entrada_item i "
                       "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                       "left join composicao co on co.id_composicao = i.id_composicao and co.id_empresa = i.id_empresa "
                       "where i.id_nota_entrada = :id and i.id_empresa = :emp and i.id_situacao = 4 order by i.item"),
        chave);
    // The status is untouched here, so the invoice can still be launched once it has items.
    if (r.isEmpty()) {
        out.resultado = ResultadoLancamento::SemItens;
        return out;
    }
    QVector<ItemLancamento> itens;
    for (int l = 0; l < r.rowCount(); ++l) {
        ItemLancamento it;
        it.id = r.field(l, 0).asInt();
        it.quantidade = r.field(l, 1).asQuantity();
        it.tipo_item = r.field(l, 2).asString();
        it.valor_unitario = r.field(l, 3).asCurrency();
        it.valor_venda = r.field(l, 4).asCurrency();
        // With setorPorItem on, sector 3 stays 3 and a null sector becomes 1; with it off, the
        // result is 1 whatever the record holds.
        it.id_setor = setorPorItem && !r.field(l, 5).isNull() ? r.field(l, 5).asInt() : 1;
        itens << it;
    }
    LancarEstoque(c, s, itens, QStringLiteral("E"), atualiza_preco_venda, id_usuario, numero, id_fornecedor,
                  n.field(0, 4).asString());

    // This order decides the installment numbers given below.
    const Result d = c.exec(QStringLiteral("select numero_duplicata, valor, data_vencimento from nota_entrada_duplicata "
                                           "where id_nota_entrada = :id and id_empresa = :emp order by item"),
                            chave);
    const Result conta = c.exec(QStringLiteral("select coalesce(id_conta_padrao_cpagar_nfe, 0) from empresas "
                                               "where emp_001 = :emp"),
                                Params{{QStringLiteral("emp"), s.iEmp}});
    // A missing company row and a null account both become 0, which the tests below treat as no
    // account.
    const int id_conta = conta.isEmpty() ? 0 : conta.field(0, 0).asInt();
    // A missing account does not stop the launch: stock and status are still written, and only
    // this flag tells the caller. An invoice without installments leaves it false.
    if (d.rowCount() > 0 && id_conta <= 0)
        out.semContaPadrao = true;
    if (d.rowCount() > 0 && id_conta > 0) {
        for (int l = 0; l < d.rowCount(); ++l) {
            // Numbered by position, not by the stored item: installments with items 2 and 5 of
            // invoice 120 become "120/1" and "120/2".
            const int parcela = l + 1;
            // Each payable repeats the whole invoice total in valor_nota, while valor holds its
            // own share: 300 in three equal installments gives 300 and 100 on each row.
            c.exec(QStringLiteral("insert into cpagar (id_empresa, id_fornecedor, data, id_conta, nota, descricao, "
                                  "valor_nota, valor, data_vencimento, documento, parcela_nota, id_usuario, id_situacao) "
                                  "values (:emp, :forn, localtimestamp, :conta, :nota, :descricao, :valor_nota, :valor, "
                                  ":venc, :documento, :parcela, :usuario, 4)"),
                   Params{{QStringLiteral("emp"), s.iEmp},
                          {QStringLiteral("forn"), id_fornecedor},
                          {QStringLiteral("conta"), id_conta},
                          {QStringLiteral("nota"), numero},
                          {QStringLiteral("descricao"), QString(QStringLiteral("Fatura do fornecedor: ") + d.field(l, 0).asString())},
                          {QStringLiteral("valor_nota"), QVariant::fromValue(total)},
                          {QStringLiteral("valor"), QVariant::fromValue(d.field(l, 1).asCurrency())},
                          {QStringLiteral("venc"), d.field(l, 2).value()},
                          {QStringLiteral("documento"), QStringLiteral("%1/%2").arg(numero).arg(parcela)},
                          {QStringLiteral("parcela"), parcela},
                          {QStringLiteral("usuario"), id_usuario}});
            ++out.contasPagar;
        }
    }
    // Has to stay in the same transaction as the stock entries; committed apart from them, a
    // failure in between could let a second launch enter the goods again.
    c.exec(QStringLiteral("update nota_entrada set id_situacao = 1 where id_nota_entrada = :id and id_empresa = :emp"),
           chave);
    t.commit();
    // Set after the commit, so Lancada is not reported for work that was never committed.
    out.resultado = ResultadoLancamento::Lancada;
    return out;
}

bool LancarNota(int id_nota_entrada, int id_usuario, bool atualiza_preco_venda, Lancamento *detalhe)
{
    const Lancamento l = LancaNotaEntrada(conexao(), sessaoAtual(), id_nota_entrada, id_usuario, atualiza_preco_venda,
                                          settings_print::chaves::CKSETORESTOQUE.ler());
    // Filled for every outcome and before any dialog, because contasPagar and semContaPadrao are
    // not announced here.
    if (detalhe)
        *detalhe = l;
    // Only SemItens and JaLancada have a message; an invoice that is not found just returns false.
    if (l.resultado == ResultadoLancamento::SemItens)
        informacao(QStringLiteral("Esta nota não possui itens!"), QStringLiteral("Atenção"));
    if (l.resultado == ResultadoLancamento::JaLancada)
        informacao(QStringLiteral("Esta nota já foi lançada!"), QStringLiteral("Atenção"));
    return l.resultado == ResultadoLancamento::Lancada;
}

} // namespace invoices
