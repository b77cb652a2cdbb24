/*
 * Keeps quotes in the orcamento and orcamento_item tables and carries them from typing to the
 * printed receipt. The functions hold no state between calls: a quote is found by id_orcamento
 * together with id_empresa, and the Connection passed in does the work. A header is prepared by
 * NovoOrcamento and stored by InsereOrcamento; its items then follow, with AtualizaTotaisOrcamento
 * bringing the header total into line. Removing an item and repricing refresh that total
 * themselves, while inserting an item leaves it to the caller. Closing reads the sums, works out
 * discount and surcharge and writes the result back; search and receipt only read.
 */
#include "counter/Orcamento.h"

#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QFileInfo>

namespace counter {

using namespace core;

namespace {

// Turns 0 into a database null, so an unset payment form or instalment count is stored as "none"
// instead of as a reference to number 0.
QVariant nulo0(int v)
{
    return v == 0 ? QVariant() : QVariant(v);
}

// Stores an empty text as null. The test is isEmpty, so a text of blanks alone is still written as
// it is.
QVariant textoOuNulo(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Hands the amount over as a Currency inside the QVariant, with no detour through double or text
// here. It does not round; callers that need two decimals call round2 first.
QVariant moeda(Currency v)
{
    return QVariant::fromValue(v);
}

// Shared by the select in LeOrcamento and the insert in InsereOrcamento. The insert's value list
// follows this same order, so a column added or moved here must be added or moved there too, and
// also in parametrosOrcamento.
const QString kColunasOrcamento = QStringLiteral(
    "id_orcamento, id_empresa, id_cliente, data, id_usuario, valor_total, valor_desconto, valor_acrescimo, "
    "observacao, nome_retirada, id_situacao, parcelas, id_formapgto, data_validade, tipo_fechamento");

// Binds a whole header for both the insert and the update, so each name here must match a
// placeholder in those two statements. Amounts are rounded to two decimals on the way in, invalid
// dates become null, and so do empty texts and a zero parcelas or id_formapgto. The client and the
// user are passed as they stand, zero included.
Params parametrosOrcamento(const CabecalhoOrcamento &o)
{
    return Params{{QStringLiteral("id_orcamento"), o.id_orcamento},
                  {QStringLiteral("id_empresa"), o.id_empresa},
                  {QStringLiteral("id_cliente"), o.id_cliente},
                  {QStringLiteral("data"), o.data.isValid() ? QVariant(o.data) : QVariant()},
                  {QStringLiteral("id_usuario"), o.id_usuario},
                  {QStringLiteral("valor_total"), moeda(o.valor_total.round2())},
                  {QStringLiteral("valor_desconto"), moeda(o.valor_desconto.round2())},
                  {QStringLiteral("valor_acrescimo"), moeda(o.valor_acrescimo.round2())},
                  {QStringLiteral("observacao"), textoOuNulo(o.observacao)},
                  {QStringLiteral("nome_retirada"), textoOuNulo(o.nome_retirada)},
                  {QStringLiteral("id_situacao"), o.id_situacao},
                  {QStringLiteral("parcelas"), nulo0(o.parcelas)},
                  {QStringLiteral("id_formapgto"), nulo0(o.id_formapgto)},
                  {QStringLiteral("data_validade"), o.data_validade.isValid() ? QVariant(o.data_validade) : QVariant()},
                  {QStringLiteral("tipo_fechamento"), textoOuNulo(o.tipo_fechamento)}};
}

// The two values that identify a quote. The number alone is not used as the key: the statements
// built on this also filter by company, so a quote of another company is neither read nor changed.
Params chave(int id_orcamento, int id_empresa)
{
    return Params{{QStringLiteral("id_orcamento"), id_orcamento}, {QStringLiteral("id_empresa"), id_empresa}};
}

// Receipt amounts with two decimals; the currency sign is put in by the caller.
QString dinheiro(Currency v)
{
    return v.toString(2);
}

} // namespace

namespace {

// Caption and product column of each price table, in the order of TabelaPreco.
const struct {
    // UTF-8 text because of the accents, hence fromUtf8 in NomeTabelaPreco.
    const char *nome;
    // A column of materiais that goes into SQL text as it stands, so it has to be a plain column
    // name.
    const char *coluna;
} kTabelasPreco[] = {{"À Vista", "mat_008"}, {"À Prazo", "valor_tabela2"}, {"Atacado", "valor_atacado"}};

} // namespace

// The index is clamped to 0..2, so a value outside the enum cannot read past the table: 7 gives
// the last entry and -1 the first. A fourth price table needs the bound raised here and in
// ColunaPreco.
QString NomeTabelaPreco(TabelaPreco t)
{
    return QString::fromUtf8(kTabelasPreco[qBound(0, int(t), 2)].nome);
}

// Column names cannot be bound as parameters, so BuscaProdutoOrcamento and ReprecificaOrcamento
// insert this result into their SQL. It comes from the fixed table above, never from typed text.
QString ColunaPreco(TabelaPreco t)
{
    return QString::fromLatin1(kTabelasPreco[qBound(0, int(t), 2)].coluna);
}

// Builds the header in memory only; the row exists once InsereOrcamento is called. The number is
// taken from the sequence right away, so a quote given up before that leaves a gap. Validity
// counts in calendar days from the date of agora: 10 March with diasValidade 15 is valid until 25
// March. Client, user and amounts keep the struct's defaults.
CabecalhoOrcamento NovoOrcamento(Connection &c, int id_empresa, const QDateTime &agora, int diasValidade)
{
    CabecalhoOrcamento o;
    o.id_orcamento = NovoId(c, QStringLiteral("orcamento_id_orcamento_seq"));
    o.id_empresa = id_empresa;
    o.data = agora;
    o.id_situacao = OrcDigitacao;
    o.data_validade = agora.date().addDays(diasValidade);
    return o;
}

// Reads the header back by column name, so the order of kColunasOrcamento does not matter here. No
// row for this number and company gives nullopt, which callers must test before using the header.
std::optional<CabecalhoOrcamento> LeOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    const Result r = c.exec(QStringLiteral("select %1 from orcamento where id_orcamento = :id_orcamento and "
                                           "id_empresa = :id_empresa")
                                .arg(kColunasOrcamento),
                            chave(id_orcamento, id_empresa));
    if (r.isEmpty())
        return std::nullopt;
    CabecalhoOrcamento o;
    o.id_orcamento = r[QStringLiteral("id_orcamento")].asInt();
    o.id_empresa = r[QStringLiteral("id_empresa")].asInt();
    o.id_cliente = r[QStringLiteral("id_cliente")].asInt();
    o.data = r[QStringLiteral("data")].asDateTime();
    o.id_usuario = r[QStringLiteral("id_usuario")].asInt();
    o.valor_total = r[QStringLiteral("valor_total")].asCurrency();
    o.valor_desconto = r[QStringLiteral("valor_desconto")].asCurrency();
    o.valor_acrescimo = r[QStringLiteral("valor_acrescimo")].asCurrency();
    o.observacao = r[QStringLiteral("observacao")].asString();
    o.nome_retirada = r[QStringLiteral("nome_retirada")].asString();
    o.id_situacao = r[QStringLiteral("id_situacao")].asInt();
    o.parcelas = r[QStringLiteral("parcelas")].asInt();
    o.id_formapgto = r[QStringLiteral("id_formapgto")].asInt();
    o.data_validade = r[QStringLiteral("data_validade")].asDate();
    o.tipo_fechamento = r[QStringLiteral("tipo_fechamento")].asString();
    return o;
}

// Expects an id_orcamento already drawn, as NovoOrcamento does; the statement does not generate
// one. It writes the header alone, with no items.
void InsereOrcamento(Connection &c, const CabecalhoOrcamento &o)
{
    c.exec(QStringLiteral("insert into orcamento (%1) values (:id_orcamento, :id_empresa, :id_cliente, :data, "
                          ":id_usuario, :valor_total, :valor_desconto, :valor_acrescimo, :observacao, :nome_retirada, "
                          ":id_situacao, :parcelas, :id_formapgto, :data_validade, :tipo_fechamento)")
               .arg(kColunasOrcamento),
           parametrosOrcamento(o));
}

// Overwrites every column except the key, valor_total included. A header copy read before an item
// was added or removed would put the old total back, so read it again or run
// AtualizaTotaisOrcamento after such a change. When the key matches no row, nothing is written and
// nothing is reported.
void AtualizaOrcamento(Connection &c, const CabecalhoOrcamento &o)
{
    c.exec(QStringLiteral("update orcamento set id_cliente = :id_cliente, data = :data, id_usuario = :id_usuario, "
                          "valor_total = :valor_total, valor_desconto = :valor_desconto, "
                          "valor_acrescimo = :valor_acrescimo, observacao = :observacao, "
                          "nome_retirada = :nome_retirada, id_situacao = :id_situacao, parcelas = :parcelas, "
                          "id_formapgto = :id_formapgto, data_validade = :data_validade, "
                          "tipo_fechamento = :tipo_fechamento where id_orcamento = :id_orcamento and "
                          "id_empresa = :id_empresa"),
           parametrosOrcamento(o));
}

// The left join keeps an item on the list even when its product is no longer in materiais; code
// and description are then null. ItensOrcamento reads these columns by name, so renaming one here
// breaks it.
Result ListaItensOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    return c.exec(QStringLiteral("select m.mat_004, m.mat_003, i.quantidade, i.valor_unitario, i.valor_desconto, "
                                 "i.valor_total, i.item, i.id_material, i.valor_acrescimo from orcamento_item i "
                                 "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                                 "where i.id_orcamento = :id_orcamento and i.id_empresa = :id_empresa order by i.item"),
                  chave(id_orcamento, id_empresa));
}

// Turns the rows of ListaItensOrcamento into structs, in item order. A quote without items gives
// an empty vector.
QVector<ItemOrcamento> ItensOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    const Result r = ListaItensOrcamento(c, id_orcamento, id_empresa);
    QVector<ItemOrcamento> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemOrcamento it;
        it.item = r.field(i, QStringLiteral("item")).asInt();
        it.id_material = r.field(i, QStringLiteral("id_material")).asInt();
        it.codigo = r.field(i, QStringLiteral("mat_004")).asString();
        it.descricao = r.field(i, QStringLiteral("mat_003")).asString();
        it.quantidade = r.field(i, QStringLiteral("quantidade")).asQuantity();
        it.valor_unitario = r.field(i, QStringLiteral("valor_unitario")).asCurrency();
        it.valor_total = r.field(i, QStringLiteral("valor_total")).asCurrency();
        it.valor_desconto = r.field(i, QStringLiteral("valor_desconto")).asCurrency();
        it.valor_acrescimo = r.field(i, QStringLiteral("valor_acrescimo")).asCurrency();
        out.append(it);
    }
    return out;
}

// Finds a product by its exact code within the company, among rows with sit_001 = 4. If several
// share the code, the lowest mat_001 wins, so repeated searches give the same product. The price
// comes from the column of the chosen table; a null price arrives as 0, which RecusaItemOrcamento
// refuses if it is kept on the line.
std::optional<ProdutoOrcamento> BuscaProdutoOrcamento(Connection &c, int id_empresa, const QString &codigo,
                                                      TabelaPreco tabela)
{
    const Result r = c.exec(QStringLiteral("select mat_001, mat_004, mat_003, coalesce(%1, 0) as preco from materiais "
                                           "where mat_004 = :codigo and emp_001 = :emp and sit_001 = 4 "
                                           "order by mat_001 limit 1")
                                .arg(ColunaPreco(tabela)),
                            Params{{QStringLiteral("codigo"), codigo}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    return ProdutoOrcamento{r[QStringLiteral("mat_001")].asInt(), r[QStringLiteral("mat_004")].asString(),
                            r[QStringLiteral("mat_003")].asString(), r[QStringLiteral("preco")].asCurrency()};
}

// The discount is taken off once for the whole line, not per unit, and rounding happens only at
// the end: 2.5 × 10.00 − 3.00 = 22.00.
Currency TotalLinhaOrcamento(Quantity quantidade, Currency preco, Currency desconto)
{
    return (quantidade * preco - desconto).round2();
}

// Checks in a fixed order and returns the first refusal, with the field concerned and the message
// for the user; a default RecusaLinha means the line is accepted. Zero and negative quantities or
// prices are refused alike. A discount equal to the price passes: with a price of 10.00, 10.00 is
// accepted and 10.01 is not.
RecusaLinha RecusaItemOrcamento(const LinhaOrcamento &l)
{
    if (l.codigo.trimmed().isEmpty())
        return {RecusaLinha::Codigo, QStringLiteral("Produto não selecionado, Por favor informe o produto")};
    if (l.quantidade <= Quantity())
        return {RecusaLinha::Quantidade, QStringLiteral("Quantidade não selecionado, Por favor informe a quantidade")};
    if (l.preco <= Currency())
        return {RecusaLinha::Preco, QStringLiteral("Preço não selecionado, Por favor informe o preço do produto")};
    if (l.desconto > l.preco)
        return {RecusaLinha::Desconto, QStringLiteral("O valor do desconto permitido é maior que o valor do produto, "
                                                      "Por favor informe um valor permitido!")};
    if (l.id_usuario <= 0)
        return {RecusaLinha::Vendedor, QStringLiteral("Por favor informe o vendedor")};
    if (l.id_cliente <= 0)
        return {RecusaLinha::Cliente, QStringLiteral("Por favor informe o cliente")};
    return {};
}

// Adds the line and returns the item number it was given. The header total is not touched, so the
// caller runs AtualizaTotaisOrcamento afterwards.
int InsereItemOrcamento(Connection &c, int id_orcamento, int id_empresa, int id_material, Quantity quantidade,
                        Currency preco, Currency desconto)
{
    // The number is picked inside the insert itself: max(item) + 1, so items 1, 2 and 5 are
    // followed by 6. An aggregate without group by yields one row even when nothing matches, so
    // the first item of a quote is inserted too, with number 1.
    const Result r = c.exec(
        QStringLiteral("insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, "
                       "valor_unitario, valor_total, valor_desconto, valor_acrescimo) "
                       "select :id_orcamento, coalesce(max(item), 0) + 1, :id_empresa, :id_material, :quantidade, "
                       ":valor_unitario, :valor_total, :valor_desconto, 0 from orcamento_item "
                       "where id_orcamento = :id_orcamento and id_empresa = :id_empresa returning item"),
        Params{{QStringLiteral("id_orcamento"), id_orcamento},
               {QStringLiteral("id_empresa"), id_empresa},
               {QStringLiteral("id_material"), id_material},
               {QStringLiteral("quantidade"), QVariant::fromValue(quantidade)},
               {QStringLiteral("valor_unitario"), moeda(preco)},
               {QStringLiteral("valor_total"), moeda(TotalLinhaOrcamento(quantidade, preco, desconto))},
               {QStringLiteral("valor_desconto"), moeda(desconto.round2())}});
    return r.field(0, 0).asInt();
}

// Recomputes the header total from the stored items and returns it: items of 30.00, a header
// discount of 5.00 and a surcharge of 2.00 give 27.00. The item totals already carry their own
// line discounts; the ones applied here are the header's. The coalesce makes the sum of a quote
// without items 0 instead of null.
Currency AtualizaTotaisOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    const Result r = c.exec(
        QStringLiteral("update orcamento o set valor_total = round(coalesce((select sum(i.valor_total) from "
                       "orcamento_item i where i.id_orcamento = o.id_orcamento and i.id_empresa = o.id_empresa), 0) "
                       "- o.valor_desconto + o.valor_acrescimo, 2) where o.id_orcamento = :id_orcamento and "
                       "o.id_empresa = :id_empresa returning o.valor_total"),
        chave(id_orcamento, id_empresa));
    // No row comes back when the quote does not exist; the caller then gets zero, the same as for
    // a quote whose total is zero.
    return r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
}

// Deletion and new total share one transaction, so the header never keeps the value of a removed
// item. The remaining items are not renumbered: removing 2 from 1, 2, 3 leaves 1 and 3, and the
// next one inserted is 4. Removing the highest number makes it available again.
void ExcluiItemOrcamento(Connection &c, int id_orcamento, int id_empresa, int item)
{
    c.transaction([&] {
        Params p = chave(id_orcamento, id_empresa);
        p.append({QStringLiteral("item"), item});
        c.exec(QStringLiteral("delete from orcamento_item where item = :item and id_orcamento = :id_orcamento and "
                              "id_empresa = :id_empresa"),
               p);
        AtualizaTotaisOrcamento(c, id_orcamento, id_empresa);
    });
}

// Items go before the header they refer to, and both deletes stand or fall together, so no items
// are left without a header.
void ExcluiOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    c.transaction([&] {
        c.exec(QStringLiteral("delete from orcamento_item where id_orcamento=:id_orcamento and id_empresa=:id_empresa "),
               chave(id_orcamento, id_empresa));
        c.exec(QStringLiteral("delete from orcamento where id_orcamento = :id_orcamento and id_empresa = :id_empresa"),
               chave(id_orcamento, id_empresa));
    });
}

int ReprecificaOrcamento(Connection &c, int id_orcamento, int id_empresa, TabelaPreco tabela)
{
    int n = 0;
    c.transaction([&] {
        // The condition m.%1 > 0 also drops null prices, so an item whose product has no price in
        // the chosen table keeps its old price and total. A result lower than the number of items
        // shows that some were left out. The single arg call replaces every %1.
        const Result r = c.exec(
            QStringLiteral("update orcamento_item i set valor_unitario = m.%1, "
                           "valor_total = round(i.quantidade * m.%1 + i.valor_acrescimo - i.valor_desconto, 2) "
                           "from materiais m where m.mat_001 = i.id_material and m.emp_001 = i.id_empresa and "
                           "m.%1 > 0 and i.id_orcamento = :id_orcamento and i.id_empresa = :id_empresa")
                .arg(ColunaPreco(tabela)),
            chave(id_orcamento, id_empresa));
        n = int(r.rowsAffected());
        AtualizaTotaisOrcamento(c, id_orcamento, id_empresa);
    });
    return n;
}

// ---- finalisation ----

std::optional<DadosFechamento> LeFechamentoOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    // The join with the grouped items is an inner one, so a quote without items returns no row and
    // the caller gets nullopt, just as for an unknown number. The client is a left join: a quote
    // without a matching client can still be read, only without the name. total_itens is the sum
    // before the header's discount and surcharge, the base for the percentages below.
    const Result r = c.exec(
        QStringLiteral("select o.id_orcamento, o.id_cliente, o.valor_total, o.valor_desconto, o.valor_acrescimo, "
                       "coalesce(o.parcelas, 1) as parcelas, o.id_formapgto, o.tipo_fechamento, c.cli_002, "
                       "t.total_itens from orcamento o "
                       "join (select id_orcamento, id_empresa, sum(valor_total) as total_itens from orcamento_item "
                       "group by id_orcamento, id_empresa) t on t.id_orcamento = o.id_orcamento and "
                       "t.id_empresa = o.id_empresa "
                       "left join clientes c on c.cli_001 = o.id_cliente and c.emp_001 = o.id_empresa "
                       "where o.id_orcamento = :id_orcamento and o.id_empresa = :id_empresa"),
        chave(id_orcamento, id_empresa));
    if (r.isEmpty())
        return std::nullopt;
    DadosFechamento d;
    d.id_orcamento = r[QStringLiteral("id_orcamento")].asInt();
    d.id_cliente = r[QStringLiteral("id_cliente")].asInt();
    d.nome_cliente = r[QStringLiteral("cli_002")].asString();
    d.valor_total = r[QStringLiteral("valor_total")].asCurrency();
    d.valor_desconto = r[QStringLiteral("valor_desconto")].asCurrency();
    d.valor_acrescimo = r[QStringLiteral("valor_acrescimo")].asCurrency();
    d.total_itens = r[QStringLiteral("total_itens")].asCurrency();
    // The coalesce in the query covers a null; this also lifts a stored 0 or a negative number to
    // one instalment.
    d.parcelas = qMax(1, r[QStringLiteral("parcelas")].asInt());
    d.id_formapgto = r[QStringLiteral("id_formapgto")].asInt();
    d.tipo_fechamento = r[QStringLiteral("tipo_fechamento")].asString();
    return d;
}

// Converts a typed percentage into an amount: 10 on items of 200.00 is 20.00. PercentualDoValor
// goes the other way.
Currency ValorDoPercentual(Currency total_itens, Currency percentual)
{
    return total_itens.percent(percentual);
}

// Multiplies before dividing, which keeps the precision of small amounts: 20.00 on 200.00 is 2000
// / 200 = 10. The base must not be zero.
Currency PercentualDoValor(Currency total_itens, Currency valor)
{
    return (valor * 100).div(total_itens);
}

Currency TotalFechamento(Currency total_itens, Currency desconto, Currency acrescimo)
{
    return total_itens - desconto + acrescimo;
}

QString TextoParcelas(Currency total, int parcelas)
{
    return QStringLiteral("O Valor das parcelas é R$") + total.divInt(qMax(1, parcelas)).toBr(2);
}

// Stores the closing figures as given, without recomputing the total from the items, so
// f.valor_total must already agree with discount and surcharge, as TotalFechamento gives it. The
// status also comes from f. Unlike the header update, parcelas is written even when it is 0.
void GravaFechamentoOrcamento(Connection &c, int id_orcamento, int id_empresa, const Fechamento &f)
{
    c.exec(QStringLiteral(" update orcamento set valor_total=:valor_total, valor_desconto=:valor_desconto,  "
                          "valor_acrescimo=:valor_acrescimo, id_situacao=:id_situacao,  id_formapgto=:id_formapgto, "
                          "parcelas=:parcelas, tipo_fechamento = :tipo_finalizacao  where  "
                          "id_orcamento=:id_orcamento and id_empresa=:emp_001 "),
           Params{{QStringLiteral("valor_total"), moeda(f.valor_total.round2())},
                  {QStringLiteral("valor_desconto"), moeda(f.valor_desconto.round2())},
                  {QStringLiteral("valor_acrescimo"), moeda(f.valor_acrescimo.round2())},
                  {QStringLiteral("id_situacao"), f.id_situacao},
                  {QStringLiteral("id_formapgto"), nulo0(f.id_formapgto)},
                  {QStringLiteral("parcelas"), f.parcelas},
                  {QStringLiteral("tipo_finalizacao"), textoOuNulo(f.tipo_fechamento)},
                  {QStringLiteral("id_orcamento"), id_orcamento},
                  {QStringLiteral("emp_001"), id_empresa}});
}

// ---- search ----

Result BuscaOrcamentos(Connection &c, const FiltroBuscaOrcamento &f)
{
    // Each later parameter is appended together with the condition that names it, which keeps the
    // list and the SQL text in step when a filter is added.
    Params p{{QStringLiteral("emp"), f.id_empresa}, {QStringLiteral("situacao"), f.situacao}};
    QString situacao = QStringLiteral("o.id_situacao = :situacao");
    QString condicao;
    // On the initial search the field and the typed text are ignored, and the status is what
    // narrows the list.
    if (!f.inicial) {
        switch (f.campo) {
        case CampoBuscaOrcamento::Codigo: {
            bool ok = false;
            const qint64 id = f.texto.trimmed().toLongLong(&ok);
            condicao = QStringLiteral(" and o.id_orcamento = :codigo");
            // Text that is not a number searches for id 0 instead of dropping the condition, which
            // would list every quote of that status.
            p.append({QStringLiteral("codigo"), ok ? id : qint64(0)});
            break;
        }
        case CampoBuscaOrcamento::Nome:
            condicao = QStringLiteral(" and upper(c.cli_003) like :nome");
            // escapeLike keeps a % or _ typed by the user literal, so only the outer signs act as
            // wildcards. Both sides are in upper case, which makes the search ignore case.
            p.append({QStringLiteral("nome"), QVariant(QLatin1Char('%') + escapeLike(f.texto.toUpper()) + QLatin1Char('%'))});
            break;
        case CampoBuscaOrcamento::Todos:
            // Only this field widens the status: a pending search here also brings quotes with
            // status 0, while searches by code or name keep to the exact status.
            if (f.situacao == OrcPendente)
                situacao = QStringLiteral("o.id_situacao in (:situacao, 0)");
            break;
        }
    }
    QString destino;
    // The closing type filters concluded quotes alone; for any other status tipo_finalizacao has
    // no effect.
    if (f.situacao == OrcConcluido) {
        destino = QStringLiteral(" and o.tipo_fechamento = :tipo");
        p.append({QStringLiteral("tipo"), f.tipo_finalizacao});
    }
    // The inner join leaves out quotes whose client is not found in the company. The three pieces
    // go in through one arg call, in the order status, closing type, field, and the last two begin
    // with their own " and" because they may be empty.
    return c.exec(QStringLiteral("select o.id_orcamento, o.id_empresa, o.id_cliente, o.data, o.id_usuario, o.valor_total, "
                                 "o.valor_desconto, o.valor_acrescimo, o.id_situacao, c.cli_001, c.cli_003, "
                                 "o.data_validade, o.tipo_fechamento from orcamento o "
                                 "join clientes c on c.cli_001 = o.id_cliente and c.emp_001 = o.id_empresa "
                                 "where o.id_empresa = :emp and %1%2%3 order by o.data, o.id_orcamento")
                      .arg(situacao, destino, condicao),
                  p);
}

// The items shown for a quote in the search, in item order; the left join keeps lines whose
// product is missing.
Result ItensBuscaOrcamento(Connection &c, int id_orcamento, int id_empresa)
{
    return c.exec(QStringLiteral("select i.id_material, m.mat_003, i.quantidade, i.valor_unitario, i.valor_total "
                                 "from orcamento_item i left join materiais m on m.mat_001 = i.id_material and "
                                 "m.emp_001 = i.id_empresa where i.id_orcamento = :id_orcamento and "
                                 "i.id_empresa = :id_empresa order by i.item"),
                  chave(id_orcamento, id_empresa));
}

// Returns the refusal message, or an empty text when the quote may be chosen. Only concluded
// quotes expire, and the last day still counts: valid until 10 March, it is refused from 11 March
// on. Without a valid date it does not expire.
QString RecusaEscolhaOrcamento(int situacao, const QDate &validade, const QDate &hoje)
{
    if (situacao == OrcConcluido && validade.isValid() && validade < hoje)
        return QStringLiteral("Este orçamento já está vencido!");
    return {};
}

// ---- receipt ----

ImpressaoOrcamento LeImpressaoOrcamento(Connection &c, int id_orcamento, int id_empresa, bool fantasia)
{
    ImpressaoOrcamento d;
    d.fantasia = fantasia;
    // Must come before the query below, which uses the client and user of this header. If the
    // quote is not found, the header keeps its defaults and no error is raised.
    if (auto o = LeOrcamento(c, id_orcamento, id_empresa))
        d.cab = *o;
    d.itens = ItensOrcamento(c, id_orcamento, id_empresa);
    // Client and seller are subqueries, so the company row still comes back when either is
    // missing, with that name null. Joining them instead could lose the company data as well.
    const Result r = c.exec(
        QStringLiteral("select (select cli_002 from clientes where cli_001 = :cli and emp_001 = :emp) as cliente, "
                       "(select usu_002 from usuarios where usu_001 = :usu) as vendedor, e.emp_003, e.cep_004, "
                       "e.emp_007, e.cep_003, e.emp_013 from empresas e where e.emp_001 = :emp"),
        Params{{QStringLiteral("cli"), d.cab.id_cliente},
               {QStringLiteral("emp"), id_empresa},
               {QStringLiteral("usu"), d.cab.id_usuario}});
    if (!r.isEmpty()) {
        d.cliente = r[QStringLiteral("cliente")].asString();
        d.vendedor = r[QStringLiteral("vendedor")].asString();
        d.empresa = r[QStringLiteral("emp_003")].asString();
        d.rua = r[QStringLiteral("cep_004")].asString();
        d.numero = r[QStringLiteral("emp_007")].asString();
        d.bairro = r[QStringLiteral("cep_003")].asString();
        d.fone = r[QStringLiteral("emp_013")].asString();
    }
    return d;
}

// Tells how many columns the printer has fewer than the 48 the receipt is laid out for: a layout
// of 42 gives 6, and one of 48 or more gives 0. A missing file, an unreadable layout or a column
// count of zero or less also gives 0, so the receipt is still produced at full width.
int ReducaoColunasCupom(const QString &arquivoLayout)
{
    if (arquivoLayout.isEmpty() || !QFileInfo::exists(arquivoLayout))
        return 0;
    try {
        const int colunas = settings_print::LerLayoutImpressora(arquivoLayout).COLUNAS;
        if (colunas <= 0)
            return 0;
        return qMax(0, 48 - colunas);
    } catch (const std::exception &) {
        return 0;
    }
}

// Builds the receipt as one text with CRLF line ends and the printer tags left in place. Here c is
// the number of columns to take off the 48, as ReducaoColunasCupom returns it. Only the flexible
// parts shrink; c must stay below 23, or the item description has no width left.
QString TextoCupomOrcamento(const ImpressaoOrcamento &d, int c)
{
    const QString nl = QStringLiteral("\r\n");
    const QString E = QStringLiteral("E"), D = QStringLiteral("D");
    QString t = QStringLiteral("</linha_simples>\r\n</ce>ORÇAMENTO\r\n</ae></linha_simples>\r\n");
    if (d.fantasia) {
        t += QStringLiteral("</ae>") + d.empresa + nl;
        // Street and number share a line: 40 − c plus 8 makes 48 − c, the same width as the
        // district line below.
        t += AcertaTexto(d.rua, E, 40 - c) + AcertaTexto(d.numero, E, 8) + nl;
        t += AcertaTexto(d.bairro, E, 48 - c) + nl;
        t += QStringLiteral("FONE: ") + AcertaTexto(d.fone, E, 40) + nl;
        t += QStringLiteral("</linha_simples>") + nl;
    }
    t += QStringLiteral("</ae>Nro.: ") + QString::number(d.cab.id_orcamento) + QStringLiteral(" Data: ")
         + d.cab.data.date().toString(QStringLiteral("dd/MM/yyyy")) + nl;
    t += QStringLiteral("Cliente: ") + d.cliente + nl;
    t += QStringLiteral("Vendedor: ") + d.vendedor + nl;
    t += QStringLiteral("Valor Total: R$") + dinheiro(d.cab.valor_total) + nl;
    t += QStringLiteral("Desconto: R$") + dinheiro(d.cab.valor_desconto) + nl;
    t += QStringLiteral("Acréscimo: R$") + dinheiro(d.cab.valor_acrescimo) + nl;
    t += QStringLiteral("</linha_simples>") + nl;
    // The caption has 17 characters and the value headings 21, so 10 − c blanks fill the line to
    // 48 − c. With c = 6 that is 17 + 4 + 21 = 42. The qMax stops the gap at zero on narrower
    // paper.
    t += QStringLiteral("Descrição do item") + QString(qMax(0, 10 - c), QLatin1Char(' '))
         + QStringLiteral("Valor  Qtde.    Total") + nl;
    t += QStringLiteral("</linha_simples>") + nl;
    for (const ItemOrcamento &i : d.itens) {
        // The three value fields take 9 + 7 + 9 = 25 columns and the description 23 − c, which
        // adds up to 48 − c like the heading. Changing one width means changing the heading too.
        const QString valores = AcertaTexto(dinheiro(i.valor_unitario), D, 9)
                                + AcertaTexto(i.quantidade.toString(3), D, 7)
                                + AcertaTexto(dinheiro(i.valor_total), D, 9);
        t += QuebraLinhaItemCupom(i.descricao, 23 - c, QString(), valores) + nl;
    }
    t += QStringLiteral("</linha_simples>") + nl;
    t += QStringLiteral("Validade do orçamento: ") + d.cab.data_validade.toString(QStringLiteral("dd/MM/yyyy")) + nl;
    t += QStringLiteral("</linha_simples>") + nl;
    // Notes of blanks alone are skipped together with their closing rule, so no empty block is
    // printed.
    if (!d.cab.observacao.trimmed().isEmpty()) {
        t += QStringLiteral("Observações: ") + d.cab.observacao + nl;
        t += QStringLiteral("</linha_simples>") + nl;
    }
    t += QStringLiteral("</corte_total>");
    return t;
}

// Asks until the answer is from 1 to 3, offering 2 as the default, and returns the number of
// copies.
int PerguntaNumeroVias(QWidget *parent)
{
    for (;;) {
        const std::optional<QString> r = dialogs().prompt(
            {QStringLiteral("Informe o número de vias a imprimir"), QStringLiteral("Número de vias:"),
             QStringLiteral("2")},
            parent);
        // Cancelling the prompt does not cancel the printing: one copy is returned.
        if (!r)
            return 1;
        bool ok = false;
        int n = r->trimmed().toInt(&ok);
        // Text that is not a number becomes 0, which falls outside the range and gets the same
        // warning as 0 or 4 would.
        if (!ok)
            n = 0;
        if (n >= 1 && n <= 3)
            return n;
        dialogs().message({QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!"),
                           QStringLiteral("Atenção"), MsgIcon::Warning},
                          parent);
    }
}

} // namespace counter
