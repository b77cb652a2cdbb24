/*
 * Reads the codes typed at the touch counter and writes, groups and cancels sale items that may
 * carry optionals. Rows go through EscritorItemVenda with promotions switched off; the row numbers
 * it returns are then used to store the gross value and the optionals in the same transaction.
 * Cancelling first looks up the item's fraction group, so that the flavours of one fractional item
 * leave the sale together.
 */
#include "counter/VendaBalcaoTouch.h"

#include "core/Database.h"

using core::Currency;
using core::Params;
using core::Quantity;

namespace counter {

namespace {

QVariant v(Currency c) { return QVariant::fromValue(c); }

// The two keys shared by the statements below; callers append their own parameters, so the SQL
// must use the names :emp and :venda.
Params pv(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

// The gross value without optionals (ite_004) of a written row.
void gravaValorBruto(core::Connection &c, int id_empresa, int id_venda, int item, Currency bruto)
{
    Params p = pv(id_empresa, id_venda);
    p.append({QStringLiteral("item"), item});
    p.append({QStringLiteral("bruto"), v(bruto)});
    c.exec(QStringLiteral("update vendaitem set ite_004 = :bruto where emp_001 = :emp and ven_001 = :venda and ite_001 = :item"), p);
}

void gravaOpcional(core::Connection &c, int id_empresa, int id_venda, int item, int id_opcional)
{
    Params p = pv(id_empresa, id_venda);
    p.append({QStringLiteral("item"), item});
    p.append({QStringLiteral("opcional"), id_opcional});
    c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) "
                          "values (:venda, :emp, :item, :opcional)"),
           p);
}

} // namespace

// A width label is tried first, then quantity*code, then a plain code of quantity 1. Only a label
// sets direto: "2*101" gives quantity 2 and code "101" but leaves it false.
CodigoLido leCodigoTouch(const QString &texto, const platform::RegraEtiquetaLargura &regra)
{
    const QString t = texto.trimmed();
    CodigoLido l;
    platform::RegraEtiquetaLargura peso = regra;
    // Forces the weight reading on a copy of the rule, so a label here yields a quantity and never
    // a total, whatever the settings say.
    peso.peso = true;
    if (const std::optional<platform::EtiquetaLargura> e = leEtiquetaLargura(t, peso)) {
        l.codigo = QString::number(e->codigo);
        l.quantidade = e->quantidade;
        l.etiqueta = l.direto = l.peso_etiqueta = true;
        return l;
    }
    const int k = t.indexOf(QLatin1Char('*'));
    if (k < 0) {
        l.codigo = t;
        return l;
    }
    l.quantidade = quantidadeDoCodigo(t.left(k));
    l.codigo = t.mid(k + 1).trimmed();
    return l;
}

int insereItemTouch(core::Connection &c, const core::Sessao &s, const ItemVenda &i, const QVector<OpcionalTouch> &opcionais)
{
    Currency porUnidade;
    for (const OpcionalTouch &o : opcionais)
        porUnidade += o.valor;
    ItemVenda linha = i;
    // Gross and optionals are rounded separately, so the total less ite_004 is exactly the
    // optionals' share. Quantity 2 at 10,00 with optionals of 1,50 and 0,50 gives a gross of 20,00
    // and a total of 24,00.
    const Currency bruto = (i.quantidade * i.valor_unit).round2();
    linha.valor_total = bruto + (i.quantidade * porUnidade).round2();
    linha.desconto = Currency();
    core::Transaction t(c);
    EscritorItemVenda w(c, s, TelaVenda::Balcao);
    w.aplicaPromocao = false;
    // Group 0 marks a row that is not part of a fractional item; one row goes in, so the first
    // number is its own.
    const int item = w.gravaItens({linha}, 0).first();
    gravaValorBruto(c, s.iEmp, i.id_venda, item, bruto);
    for (const OpcionalTouch &o : opcionais)
        gravaOpcional(c, s.iEmp, i.id_venda, item, o.id_opcional);
    t.commit();
    return item;
}

QList<int> insereFracionadoTouch(core::Connection &c, const core::Sessao &s, int id_venda,
                                 const QVector<tables::ItemFracionado> &sabores,
                                 const QVector<tables::OpcionalFracionado> &opcionais,
                                 const std::function<void(int, const QString &, Quantity)> &avisoEstoque)
{
    if (sabores.isEmpty())
        return {};
    QVector<ItemVenda> linhas;
    for (const tables::ItemFracionado &sabor : sabores) {
        ItemVenda i = itemDoSabor(sabor, id_venda);
        // An optional belongs to the flavour whose nro_item it carries, and its value is added as
        // it stands, not multiplied by the quantity.
        for (const tables::OpcionalFracionado &o : opcionais)
            if (o.id_vendaitem == sabor.nro_item)
                i.valor_total += o.valor;
        linhas << i;
    }
    core::Transaction t(c);
    EscritorItemVenda w(c, s, TelaVenda::Balcao);
    w.aplicaPromocao = false;
    // The lock must come before proximoGrupo reads the largest group, or two terminals adding to
    // the same sale could draw the same number.
    c.exec(QStringLiteral("select 1 from venda where ven_001 = :venda and emp_001 = :emp for update"), pv(s.iEmp, id_venda));
    const QList<int> numeros = w.gravaItens(linhas, w.proximoGrupo(id_venda));
    // The rows were built in the order of the flavours, so numeros[k] is the written number of
    // sabores[k]; nro_item serves only to match the optionals.
    for (int k = 0; k < sabores.size(); ++k) {
        gravaValorBruto(c, s.iEmp, id_venda, numeros[k], sabores[k].valor_fracionado);
        for (const tables::OpcionalFracionado &o : opcionais)
            if (o.id_vendaitem == sabores[k].nro_item)
                gravaOpcional(c, s.iEmp, id_venda, numeros[k], o.id_opcional);
    }
    t.commit();
    // An empty callback keeps the writer's default warning. The warnings wait for the commit, so
    // they concern only rows that were really stored.
    if (avisoEstoque)
        w.avisoEstoque = avisoEstoque;
    w.avisa(linhas);
    return numeros;
}

// A missing row and a null group both give 0, which cancelaItemTouch takes as a single item.
int grupoDoItem(core::Connection &c, int id_empresa, int id_venda, int ite_001)
{
    Params p = pv(id_empresa, id_venda);
    p.append({QStringLiteral("item"), ite_001});
    const core::Result r = c.exec(QStringLiteral("select coalesce(item_fracionado, 0) from vendaitem "
                                                 "where emp_001 = :emp and ven_001 = :venda and ite_001 = :item"),
                                  p);
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

// Returns the number of rows cancelled, 0 when the status filter excludes them. An item of group 2
// takes with it the group's other rows that pass the filter; with group 0 only the item itself
// matches. The note replaces what ite_006 held.
int cancelaItemTouch(core::Connection &c, const core::Sessao &s, int id_venda, int ite_001, int id_usuario)
{
    const int grupo = grupoDoItem(c, s.iEmp, id_venda, ite_001);
    Params p = pv(s.iEmp, id_venda);
    p.append({QStringLiteral("item"), ite_001});
    p.append({QStringLiteral("grupo"), grupo});
    p.append({QStringLiteral("usuario"), id_usuario});
    p.append({QStringLiteral("obs"), QStringLiteral("Cancelamento item  - Balcão Touch")});
    return c.exec(QStringLiteral("update vendaitem set sit_001 = 2, id_usuario_cancelamento = :usuario, ite_006 = :obs "
                                 "where emp_001 = :emp and ven_001 = :venda and sit_001 not in (0, 1, 2, 3) "
                                 "and (ite_001 = :item or (:grupo > 0 and item_fracionado = :grupo))"),
                  p)
        .rowsAffected();
}

} // namespace counter
