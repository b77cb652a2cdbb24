/*
 * Turns a company's payment forms into button and menu state, keeps the payments typed so far in
 * memory, and works out what is paid, owed and given back as change. The form id that
 * carregaPagamentosBotoes leaves in a tag is the kind of id that insereParcela stores in a row,
 * and those rows feed CalculaValorPago and then verificaPagamentos. Only formasPagamento reads the
 * database, and nothing here writes to it.
 */
#include "delivery/RegrasDeliveryFechamento.h"

#include "core/Database.h"

namespace delivery {

using core::Currency;
using tables::LinhaPagamento;

QList<FormaPagamento> formasPagamento(core::Connection &c, int id_empresa)
{
    // The order by for_001 decides the buttons: carregaPagamentosBotoes keeps the first or the
    // last form it meets, depending on the kind.
    const core::Result r = c.exec(QStringLiteral("select for_001, for_002, sfi_codigo, b_fiado, coalesce(id_conta, 0), "
                                                 "coalesce(bandeira_cartao, ''), b_devolucao from formapgto "
                                                 "where emp_001 = :emp and sit_001 = 4 order by for_001"),
                                  core::Params{{QStringLiteral("emp"), id_empresa}});
    QList<FormaPagamento> formas;
    for (int i = 0; i < r.rowCount(); ++i) {
        FormaPagamento f;
        f.id = r.field(i, 0).asInt();
        f.nome = r.field(i, 1).asString();
        f.sfi_codigo = r.field(i, 2).asInt();
        f.fiado = r.field(i, 3).asBool();
        f.id_conta = r.field(i, 4).asInt();
        // indiceBandeira compares with a single capital letter, so " v " has to become "V" here.
        f.bandeira = r.field(i, 5).asString().trimmed().toUpper();
        f.devolucao = r.field(i, 6).asBool();
        formas.append(f);
    }
    return formas;
}

QString legendaBandeira(int bandeira)
{
    switch (bandeira) {
    case MasterCard:
        return QStringLiteral("Master Card");
    case Visa:
        return QStringLiteral("Visa");
    case AmericanExpress:
        return QStringLiteral("American Express");
    default:
        return QStringLiteral("Outro");
    }
}

namespace {

int indiceBandeira(const QString &b)
{
    if (b == QLatin1String("M"))
        return MasterCard;
    if (b == QLatin1String("V"))
        return Visa;
    if (b == QLatin1String("A"))
        return AmericanExpress;
    if (b == QLatin1String("O"))
        return Outro;
    return -1;
}

void primeiraVence(BotaoPagamento &b, int id)
{
    // The tag is taken only while the button is still disabled. With cash forms 3 and 7, in that
    // order, it stays 3.
    if (!b.habilitado)
        b.tag = id;
    b.habilitado = true;
}

void cartao(BotaoPagamento &botao, std::array<BotaoPagamento, 4> &itens, const FormaPagamento &f)
{
    botao.habilitado = true;
    // A form with an unknown or empty brand gives -1: it enables the card button but fills no menu
    // item. The button's own tag stays 0, because the ids are on the items.
    const int i = indiceBandeira(f.bandeira);
    if (i >= 0)
        itens[i] = BotaoPagamento{true, f.id};
}

} // namespace

BotoesPagamento carregaPagamentosBotoes(const QList<FormaPagamento> &formas)
{
    BotoesPagamento b;
    for (const FormaPagamento &f : formas) {
        if (f.devolucao || (f.fiado && f.id_conta <= 0))
            continue;
        const bool dinheiro = f.sfi_codigo == 1, cheque = f.sfi_codigo == 2, credito = f.sfi_codigo == 3,
                   debito = f.sfi_codigo == 4;
        // The tests are independent, so a credit-account form with sfi_codigo 1 can set both the
        // cash and the credit-account button.
        if (dinheiro)
            primeiraVence(b.dinheiro, f.id);
        if (cheque)
            primeiraVence(b.cheque, f.id);
        if (f.fiado)
            primeiraVence(b.fiado, f.id);
        if (credito)
            cartao(b.credito, b.itensCredito, f);
        if (debito)
            cartao(b.debito, b.itensDebito, f);
        if (!dinheiro && !cheque && !credito && !debito && !f.fiado) {
            b.outros.habilitado = true;
            b.itensOutros.append(ItemOutra{f.nome, f.id});
        }
    }
    return b;
}

Currency valorTotalVenda(Currency valor_venda, Currency valor_tx, Currency desconto)
{
    return (valor_venda + valor_tx - desconto).round2();
}

ValoresPagamento CalculaValorPago(Currency valor_total_venda, const QList<LinhaPagamento> &linhas)
{
    ValoresPagamento v;
    for (const LinhaPagamento &l : linhas)
        v.total_pago += l.valor;
    // For a total of 50.00 and 60.00 paid, d is -10.00: nothing is owed and the change is 10.00.
    // At most one of the two amounts is above zero.
    const Currency d = valor_total_venda - v.total_pago;
    v.valor_restante = (d > Currency() ? d : Currency()).roundTo(3);
    v.valor_troco = (d < Currency() ? Currency() - d : Currency()).roundTo(3);
    return v;
}

std::optional<QString> ListaPagamentos::insereParcela(int id_formapgto, const QString &descricao, bool fiado, bool antecipado, bool dinheiro,
                                                      const QString &nro_autorizacao, Currency valor, int id_conta)
{
    if (valor <= Currency())
        return QStringLiteral("Valor inválido!");
    for (LinhaPagamento &l : m_linhas) {
        if (l.id_formapgto != id_formapgto)
            continue;
        // A merge changes only the amount; the authorisation number passed in is dropped. Cash
        // whose row is not an advance gets a new row.
        if ((dinheiro && l.antecipado) || fiado) {
            l.valor += valor;
            return std::nullopt;
        }
    }
    LinhaPagamento l;
    l.id_formapgto = id_formapgto;
    l.descricao = descricao;
    l.valor = valor;
    l.nro_autorizacao = nro_autorizacao;
    l.dinheiro = dinheiro;
    l.antecipado = antecipado;
    l.fiado = fiado;
    l.id_conta = fiado ? id_conta : 0;
    m_linhas.append(l);
    return std::nullopt;
}

void ListaPagamentos::remove(int linha)
{
    if (linha >= 0 && linha < m_linhas.size())
        m_linhas.removeAt(linha);
}

QString textoItemMenu(const QString &legenda)
{
    QString t = legenda;
    const int i = t.indexOf(QLatin1Char('&'));
    if (i >= 0)
        t.remove(i, 1);
    return t.trimmed();
}

ChecagemDelivery verificaPagamentos(const QList<LinhaPagamento> &linhas, Currency total, Currency pago, Currency troco)
{
    ChecagemDelivery c;
    // Rounding comes first, so 0.004 short passes as 0.00 while 0.01 short is refused.
    if ((pago - total).round2() < Currency::fromRaw(-10)) {
        c.recusa = QStringLiteral("O valor recebido é inferior ao valor da venda!");
        return c;
    }
    if (troco > Currency()) {
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].dinheiro && !linhas[i].fiado) {
                c.linha_troco = i;
                break;
            }
        // Only the first cash row counts: change of 15.00 against a first row of 10.00 is refused
        // even if a second cash row follows.
        if (c.linha_troco < 0)
            c.recusa = QStringLiteral("O valor recebido é superior ao valor da venda!");
        else if (linhas[c.linha_troco].valor < troco)
            c.recusa = QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!");
    }
    return c;
}

} // namespace delivery
