/*
 * Keeps the item rows and options of one sale in memory, so that changes are made to the list
 * first and reach the database in one transaction. carrega fills the list, insere,
 * insereFracionado, aplicaAcao and aplicaImpressao change it, and envia writes the new and changed
 * rows. gravado tells a stored row from a new one and alterado marks a change; together they
 * decide between insert, update and nothing. Cancelled rows stay in the list with status 2, hidden
 * by visiveis. Two free functions at the end give button states of the map and a digit test.
 */
#include "tables/ItensRetidos.h"

#include "core/Database.h"
#include "tables/VendaMesa.h"

#include <QHash>

#include <algorithm>

namespace tables {

using core::Params;
using core::Result;

namespace {

QVariant v(Currency c) { return QVariant::fromValue(c); }
QVariant v(Quantity q) { return QVariant::fromValue(q); }

// Group number 0 means a whole item; the parts of a fractioned one share a number above 0.
bool inteiro(const ItemRetido &r) { return r.item_fracionado == 0; }

} // namespace

// The company and sale ids are left as they are; carrega sets them right after this call.
void ItensRetidos::limpa()
{
    m_linhas.clear();
    m_opcionais.clear();
    m_opcionaisAlterados = false;
}

void ItensRetidos::carrega(core::Connection &c, int id_empresa, int id_venda)
{
    limpa();
    m_emp = id_empresa;
    m_venda = id_venda;
    // A zero or negative sale id leaves an empty list and reads nothing.
    if (id_venda <= 0)
        return;
    for (const ItemLancamento &i : lerItensLancamento(c, id_empresa, id_venda, false)) {
        ItemRetido r;
        r.nro_item = i.nro_item;
        r.id_material = i.id_material;
        r.descricao = i.descricao_item;
        r.qtdevenda = r.qtdevenda_old = i.qtdevenda;
        r.quantidade_impressao = i.quantidade_impressao;
        r.vlrvenda = i.vlrvenda;
        r.desconto = i.desconto;
        r.desconto_perc = i.desconto_perc;
        r.acrescimo = i.acrescimo;
        r.valor_total = i.valor_total;
        r.observacao = i.observacao;
        r.gar_001 = i.gar_001;
        r.ite_013 = i.ite_013;
        r.tamanho = i.tamanho;
        r.b_venda_tamanho = i.b_venda_tamanho;
        r.item_fracionado = i.item_fracionado;
        r.b_70pc_valor_unit = i.b_70pc_valor_unit;
        // Loaded rows enter as active (4) and stored, which makes envia update them by number
        // instead of inserting them again.
        r.cod_status = 4;
        r.data_hora_lancamento = i.data_hora_lancamento;
        r.gravado = true;
        m_linhas << r;
    }
    // An option belongs to the item whose nro_item equals its id_vendaitem; the class matches the
    // two by this pair throughout.
    const Result o = c.exec(
        QStringLiteral(" select vio.id_venda, vio.id_empresa, vio.id_vendaitem, vio.id_opcional, op.descricao, op.valor, op.tipo "
                       " from vendaitemopcional vio "
                       " join opcional op on op.id_opcional = vio.id_opcional and vio.id_empresa = op.id_empresa "
                       " where vio.id_venda = :venda and vio.id_empresa = :emp order by vio.id_vendaitem"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), id_empresa}});
    for (int i = 0; i < o.rowCount(); ++i) {
        OpcionalItem op;
        op.id_venda = o.field(i, 0).asInt();
        op.id_empresa = o.field(i, 1).asInt();
        op.id_vendaitem = o.field(i, 2).asInt();
        op.id_opcional = o.field(i, 3).asInt();
        op.descricao = o.field(i, 4).asString();
        op.valor = o.field(i, 5).asCurrency();
        op.tipo = o.field(i, 6).asInt();
        m_opcionais << op;
    }
}

QList<ItemRetido> ItensRetidos::visiveis() const
{
    QList<ItemRetido> out;
    for (const ItemRetido &r : m_linhas)
        if (r.cod_status == 4)
            out << r;
    return out;
}

// Each visible item gives its note first, when not blank, with 0 in the second field, and then its
// options with 1.
QList<DetalheItem> ItensRetidos::detalhes() const
{
    QList<DetalheItem> out;
    for (const ItemRetido &r : visiveis()) {
        if (!r.observacao.trimmed().isEmpty())
            out << DetalheItem{r.nro_item, 0, QStringLiteral("Obs: ") + r.observacao};
        for (const OpcionalItem &o : m_opcionais)
            if (o.id_vendaitem == r.nro_item)
                out << DetalheItem{r.nro_item, 1, QStringLiteral("Opc: ") + o.descricao};
    }
    return out;
}

bool ItensRetidos::pendentes() const
{
    return m_opcionaisAlterados
           || std::any_of(m_linhas.begin(), m_linhas.end(), [](const ItemRetido &r) {
                  // A new row cancelled before it was stored needs no write, so it does not count;
                  // a stored row counts once altered, and cancelling it sets that flag.
                  return (!r.gravado && r.cod_status == 4) || (r.gravado && r.alterado);
              });
}

// Cancelled rows count as well, so a number they hold is not given to a new item of the same list.
int ItensRetidos::ultimoItem() const
{
    int n = 0;
    for (const ItemRetido &r : m_linhas)
        n = std::max(n, r.nro_item);
    return n;
}

int ItensRetidos::maiorGrupo() const
{
    int n = 0;
    for (const ItemRetido &r : m_linhas)
        n = std::max(n, r.item_fracionado);
    return n;
}

// Adds a quantity to a matching row when agrupar allows it, otherwise appends a new row, and
// returns the number of the row used. Nothing is written to the sale's tables here; that waits for
// envia.
int ItensRetidos::insere(core::Connection &c, const core::Sessao &s, const NovoItemRetido &novo, bool agrupar)
{
    const NovoItemMesa &n = novo.item;
    if (agrupar) {
        for (ItemRetido &r : m_linhas) {
            // A row takes more quantity just when it is active, whole, undiscounted and equal in
            // material, price and size. A different price or an existing discount would make the
            // summed total disagree with quantity times price.
            if (r.cod_status == 4 && inteiro(r) && r.id_material == n.id_material && r.vlrvenda == n.valor_unit
                && r.desconto.isZero() && r.tamanho.trimmed() == n.tamanho.trimmed()) {
                r.qtdevenda += n.quantidade;
                r.quantidade_impressao += n.quantidade;
                // Totals are added, not recomputed: 2 units totalling 10.00 plus 1 unit of 5.00
                // give 3 units and 15.00.
                r.valor_total += n.valor_total;
                r.ite_011 = r.ite_008 = QStringLiteral("N");
                r.alterado = true;
                r.qtdevenda_old = r.qtdevenda;
                return r.nro_item;
            }
        }
    }
    ItemRetido r;
    // The caller's last number may be ahead of the list, so the higher of the two counts: 7 from
    // the caller and 5 in the list give 8.
    r.nro_item = std::max(novo.ultimo_item, ultimoItem()) + 1;
    r.id_material = n.id_material;
    r.descricao = novo.descricao;
    r.qtdevenda = r.qtdevenda_old = r.quantidade_impressao = n.quantidade;
    r.vlrvenda = n.valor_unit;
    r.valor_total = n.valor_total;
    r.observacao = n.observacao;
    r.gar_001 = n.id_garcom;
    r.ite_013 = n.impressora;
    r.tamanho = n.tamanho;
    r.b_venda_tamanho = n.b_venda_tamanho;
    r.b_70pc_valor_unit = n.b_70pc_valor_unit;
    r.data_hora_lancamento = QDateTime::currentDateTime();
    // Runs after valor_total is set because the promotion may change both the discount and the
    // total; the percentage below is derived from the resulting discount.
    aplicaPromocaoItem(c, s, n.b_venda_tamanho, n.tamanho, n.tipo_venda, n.id_material, n.quantidade, n.valor_unit,
                       r.desconto, r.valor_total);
    r.desconto_perc = percentualDesconto(r.desconto, r.qtdevenda, r.vlrvenda, r.acrescimo);
    m_linhas << r;
    return r.nro_item;
}

QList<int> ItensRetidos::insereFracionado(core::Connection &c, const core::Sessao &s, const QString &tipo_venda,
                                          const QVector<ItemFracionado> &itens, int id_garcom)
{
    QList<int> numeros;
    // Base and group are taken once, before rows are appended. Read inside the loop, the base
    // would grow with each part: with base 4, parts 1 and 2 become items 5 and 6.
    const int base = ultimoItem();
    // One new group number for the parts of this call ties them together, so that a cancellation
    // can reach them as a unit.
    const int grupo = maiorGrupo() + 1;
    for (const ItemFracionado &f : itens) {
        ItemRetido r;
        r.nro_item = base + f.nro_item;
        r.id_material = f.id_material;
        r.descricao = f.descricao;
        r.qtdevenda = r.qtdevenda_old = r.quantidade_impressao = f.quantidade;
        r.vlrvenda = f.valor_unit;
        r.valor_total = f.valor_fracionado;
        r.observacao = f.observacao;
        r.gar_001 = id_garcom;
        r.ite_013 = f.cod_impressora;
        r.tamanho = f.tamanho.trimmed();
        // A part counts as sold by size exactly when its trimmed size is not empty.
        r.b_venda_tamanho = !r.tamanho.isEmpty();
        r.item_fracionado = grupo;
        r.b_70pc_valor_unit = f.b_70pc_valor_unit;
        r.data_hora_lancamento = QDateTime::currentDateTime();
        aplicaPromocaoItem(c, s, r.b_venda_tamanho, r.tamanho, tipo_venda, r.id_material, r.qtdevenda, r.vlrvenda,
                           r.desconto, r.valor_total);
        m_linhas << r;
        numeros << r.nro_item;
    }
    return numeros;
}

QList<ItemAcao> ItensRetidos::paraAcoes(const QString &tipo_venda) const
{
    QList<ItemAcao> out;
    for (const ItemRetido &r : visiveis()) {
        ItemAcao a;
        a.id_empresa = m_emp;
        a.id_venda = m_venda;
        a.nro_item = r.nro_item;
        // Old and current quantity start equal, as do valor_total and valor_total_calc below, so
        // the actions begin from an unchanged row. aplicaAcao later compares the returned values
        // with the list.
        a.qtdevenda = a.qtdevenda_old = r.qtdevenda;
        a.vlrvenda = r.vlrvenda;
        a.descricao_item = r.descricao;
        a.observacao = r.observacao;
        a.data_hora_lancamento = r.data_hora_lancamento;
        a.cod_status = r.cod_status;
        a.desconto = r.desconto;
        a.desconto_perc = r.desconto_perc;
        a.valor_total = a.valor_total_calc = r.valor_total;
        a.id_material = r.id_material;
        a.item_fracionado = r.item_fracionado;
        a.acrescimo = r.acrescimo;
        a.tipo_venda = tipo_venda;
        a.fracionado = r.item_fracionado > 0 ? QStringLiteral("SIM") : QString();
        out << a;
    }
    return out;
}

// Brings the outcome of an item action into the list. Items are found by nro_item and unknown
// numbers are skipped; alterado is set where a value differs, or unconditionally for a
// cancellation, so that envia writes the row.
void ItensRetidos::aplicaAcao(int modo, const QList<ItemAcao> &itens, const QList<OpcionalItem> &opcionais, int id_usuario)
{
    // The pointer refers into m_linhas and stays valid because no action below adds or removes
    // rows.
    auto linha = [this](int nro) -> ItemRetido * {
        for (ItemRetido &r : m_linhas)
            if (r.nro_item == nro)
                return &r;
        return nullptr;
    };
    switch (modo) {
    case TfrmControleMesaItensAcoes::Cancelamento:
        for (const ItemAcao &a : itens) {
            const ItemRetido *alvo = linha(a.nro_item);
            if (!alvo)
                continue;
            const int grupo = alvo->item_fracionado;
            const int nro = alvo->nro_item;
            // Cancelling one part cancels its whole group. The test for a group above 0 matters:
            // whole items share group 0, and without it cancelling one of them would cancel the
            // others too.
            for (ItemRetido &r : m_linhas)
                if (r.nro_item == nro || (grupo > 0 && r.item_fracionado == grupo)) {
                    r.cod_status = 2;
                    r.id_usuario_cancelamento = id_usuario;
                    r.justificativa_cancelamento = a.justificativa_cancelamento;
                    r.alterado = true;
                }
        }
        break;
    case TfrmControleMesaItensAcoes::Observacao:
        for (const ItemAcao &a : itens)
            if (ItemRetido *r = linha(a.nro_item); r && r->observacao != a.observacao) {
                r->observacao = a.observacao;
                r->alterado = true;
            }
        break;
    case TfrmControleMesaItensAcoes::Desconto:
    case TfrmControleMesaItensAcoes::Quantidade:
        for (const ItemAcao &a : itens) {
            ItemRetido *r = linha(a.nro_item);
            if (!r)
                continue;
            // The quantity is taken over in Quantidade mode alone; discount and total are compared
            // in both modes.
            if (modo == TfrmControleMesaItensAcoes::Quantidade && r->qtdevenda != a.qtdevenda) {
                r->qtdevenda = r->qtdevenda_old = a.qtdevenda;
                r->alterado = true;
            }
            if (r->desconto != a.desconto || r->valor_total != a.valor_total_calc) {
                r->desconto = a.desconto;
                r->valor_total = a.valor_total_calc;
                r->alterado = true;
            }
            // Comes after the quantity and discount assignments, since the percentage depends on
            // both.
            r->desconto_perc = percentualDesconto(r->desconto, r->qtdevenda, r->vlrvenda, r->acrescimo);
        }
        // Recomputes the totals from quantity, price, options and discount, so these values and
        // not valor_total_calc settle the final total.
        recalcula();
        break;
    case TfrmControleMesaItensAcoes::Opcionais:
        // The given list replaces the previous options as a whole, so it must hold the options of
        // the entire sale, not just those of the edited item.
        m_opcionais = opcionais;
        m_opcionaisAlterados = true;
        recalcula();
        break;
    default:
        break;
    }
}

QList<ItemImpressaoCozinha> ItensRetidos::paraImpressao() const
{
    QList<ItemImpressaoCozinha> out;
    int ordem = 0;
    for (const ItemRetido &r : visiveis()) {
        ItemImpressaoCozinha i;
        // Counts visible rows from 1 without gaps, while nro_item keeps the real number: items 2
        // and 5 get order 1 and 2.
        i.ordem_item = ++ordem;
        i.nro_item = r.nro_item;
        i.descricao_item = r.descricao;
        i.observacao = r.observacao;
        i.qtdevenda = r.qtdevenda;
        i.quantidade_impressao = r.quantidade_impressao;
        i.ite_013 = r.ite_013;
        i.ite_008 = r.ite_008;
        i.ite_011 = r.ite_011;
        i.id_empresa = m_emp;
        i.id_venda = m_venda;
        i.id_material = r.id_material;
        out << i;
    }
    return out;
}

// Takes back the print data by nro_item. Matched rows are marked altered even when the values are
// equal, so envia writes each stored one again.
void ItensRetidos::aplicaImpressao(const QList<ItemImpressaoCozinha> &itens)
{
    for (const ItemImpressaoCozinha &i : itens)
        for (ItemRetido &r : m_linhas)
            if (r.nro_item == i.nro_item) {
                r.observacao = i.observacao;
                r.quantidade_impressao = i.quantidade_impressao;
                r.ite_013 = i.ite_013;
                r.ite_011 = i.ite_011;
                r.ite_008 = i.ite_008;
                r.alterado = true;
            }
}

// Rebuilds surcharge and total of each row, cancelled ones included, from the options now in the
// list. A row is marked altered just when one of the two results differs, which avoids needless
// updates.
void ItensRetidos::recalcula()
{
    for (ItemRetido &r : m_linhas) {
        Currency acrescimo;
        for (const OpcionalItem &o : m_opcionais)
            if (o.id_vendaitem == r.nro_item)
                acrescimo += o.valor;
        // Option values are added once per item, not per unit: 2 units at 10.00 with a 3.00 option
        // and a 1.00 discount give 22.00. A tie goes to the even cent.
        const Currency total = (acrescimo + r.qtdevenda * r.vlrvenda - r.desconto).round2(core::RoundMode::HalfEven);
        if (acrescimo != r.acrescimo || total != r.valor_total)
            r.alterado = true;
        r.acrescimo = acrescimo;
        r.valor_total = total;
    }
}

// Writes the list to the database in one transaction and returns false, with nothing written, if
// travaVendaAberta refuses the sale. The list itself is not changed: numbers, gravado and alterado
// stay as they were, so carrega must run before another envia or the new rows would be inserted
// twice.
bool ItensRetidos::envia(core::Connection &c, bool marcarImpressao)
{
    core::Transaction t(c);
    // Comes before the highest numbers are read, since the numbering below builds on them.
    if (!travaVendaAberta(c, m_emp, m_venda))
        return false;
    // Serves stored and new rows alike. The case expressions fill the cancellation columns just
    // for status 2, so updating an active row leaves what they hold.
    const QString atualiza = QStringLiteral(
        "update vendaitem set ite_002 = :qtd, quantidade_impressao = :qi, ite_005 = :total, desconto = :desconto, "
        " acrescimo = :acrescimo, ite_006 = :obs, ite_013 = :impressora, ite_011 = :ite_011, ite_008 = :ite_008, "
        " sit_001 = :sit, data_hora_cancelamento = case when :sit = 2 then localtimestamp else data_hora_cancelamento end, "
        " id_usuario_cancelamento = case when :sit = 2 then :cancelou else id_usuario_cancelamento end, "
        " justificativa_cancelamento = case when :sit = 2 then :justificativa else justificativa_cancelamento end "
        "where emp_001 = :emp and ven_001 = :venda and ite_001 = :item");
    // Another terminal may have written items meanwhile: a new row whose number is taken moves past the
    // sale's highest number (and a new fraction group past its highest group), keeping the list's order.
    const Params chave{{QStringLiteral("venda"), m_venda}, {QStringLiteral("emp"), m_emp}};
    const Result maximos = c.exec(QStringLiteral("select coalesce(max(ite_001), 0), coalesce(max(item_fracionado), 0) "
                                                 "from vendaitem where ven_001 = :venda and emp_001 = :emp"),
                                  chave);
    int ultimo = maximos.field(0, 0).asInt();
    int ultimoGrupo = maximos.field(0, 1).asInt();
    QHash<int, int> numeros, grupos;
    for (const ItemRetido &r : std::as_const(m_linhas)) {
        if (r.gravado || r.cod_status != 4)
            continue;
        // A number above the highest so far is kept, another moves to the next free one. With 7
        // stored, new rows 6, 7 and 10 become 8, 9 and 10.
        ultimo = r.nro_item > ultimo ? r.nro_item : ultimo + 1;
        numeros.insert(r.nro_item, ultimo);
        // The first part of a group fixes its new number and the other parts find it in the map,
        // so the group stays together.
        if (r.item_fracionado > 0 && !grupos.contains(r.item_fracionado)) {
            ultimoGrupo = r.item_fracionado > ultimoGrupo ? r.item_fracionado : ultimoGrupo + 1;
            grupos.insert(r.item_fracionado, ultimoGrupo);
        }
    }
    // Works on a copy of each row, so the new numbers go to the database and not into the list.
    for (ItemRetido r : std::as_const(m_linhas)) {
        if (!r.gravado) {
            if (r.cod_status != 4)
                continue; // cancelled before it was ever written
            r.nro_item = numeros.value(r.nro_item);
            // Whole items are not in the map and fall back to 0, which is passed on below as a
            // null group.
            r.item_fracionado = grupos.value(r.item_fracionado, 0);
            NovoItemMesa n;
            n.id_venda = m_venda;
            n.id_material = r.id_material;
            n.quantidade = r.qtdevenda;
            n.valor_unit = r.vlrvenda;
            n.observacao = r.observacao;
            n.id_garcom = r.gar_001;
            n.impressora = r.ite_013;
            n.tamanho = r.tamanho;
            n.b_venda_tamanho = r.b_venda_tamanho;
            n.b_70pc_valor_unit = r.b_70pc_valor_unit;
            // The insert does not receive the surcharge, the print quantity or the status, so a
            // new row goes on to the update below, which sets them under its new number.
            gravaLinhaVendaItem(c, m_emp, n, r.nro_item,
                                r.item_fracionado > 0 ? QVariant(r.item_fracionado) : QVariant(), r.desconto,
                                r.valor_total);
        } else if (!r.alterado) {
            continue;
        }
        c.exec(atualiza, Params{{QStringLiteral("qtd"), v(r.qtdevenda)},
                                {QStringLiteral("qi"), v(r.quantidade_impressao)},
                                {QStringLiteral("total"), v(r.valor_total)},
                                {QStringLiteral("desconto"), v(r.desconto)},
                                {QStringLiteral("acrescimo"), v(r.acrescimo)},
                                {QStringLiteral("obs"), r.observacao},
                                {QStringLiteral("impressora"), r.ite_013},
                                {QStringLiteral("ite_011"), r.ite_011},
                                {QStringLiteral("ite_008"), r.ite_008},
                                {QStringLiteral("sit"), r.cod_status},
                                {QStringLiteral("cancelou"), r.id_usuario_cancelamento > 0 ? QVariant(r.id_usuario_cancelamento) : QVariant()},
                                {QStringLiteral("justificativa"), r.justificativa_cancelamento},
                                {QStringLiteral("emp"), m_emp},
                                {QStringLiteral("venda"), m_venda},
                                {QStringLiteral("item"), r.nro_item}});
    }
    // The stored options are deleted and written anew from the list. Options of renumbered items
    // follow them through numeros; those of stored items are not in that map and keep their
    // number.
    if (m_opcionaisAlterados) {
        c.exec(QStringLiteral("delete from vendaitemopcional where id_venda = :venda and id_empresa = :emp"), chave);
        for (const OpcionalItem &o : std::as_const(m_opcionais))
            c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) "
                                  "values (:venda, :emp, :item, :opcional)"),
                   Params{{QStringLiteral("venda"), m_venda},
                          {QStringLiteral("emp"), m_emp},
                          {QStringLiteral("item"), numeros.value(o.id_vendaitem, o.id_vendaitem)},
                          {QStringLiteral("opcional"), o.id_opcional}});
    }
    // Has to follow the row updates, which write ite_011 from the list and would overwrite the
    // mark. It covers matching rows of the whole sale, not just those written here.
    if (marcarImpressao)
        c.exec(QStringLiteral("update vendaitem set ite_011 = 'S' where ven_001 = :venda and emp_001 = :emp and ite_008 = 'N'"), chave);
    t.commit();
    return true;
}

// Gives the state of each map action for the status of the selected table or tab. A case first
// fills the array with one state and then sets the exceptions, so an action added to the enum
// takes the state of that fill.
EstadosMapaV1 regrasMapaV1(std::optional<int> status, const QString &tipo, bool mesaMarcada, bool itensAtivos,
                           bool retidos)
{
    using E = EstadoAcao;
    const E H = E::Habilitada, D = E::Desabilitada;
    // Reserving depends on a marked table and not on the status, so the value is worked out once
    // and used for the empty and the known statuses.
    const E R = mesaMarcada ? H : D;
    EstadosMapaV1 e;
    e.fill(E::Mantida);
    // With no status there is no sale to act on, so reserving is the one action that can be
    // enabled.
    if (!status) {
        e.fill(D);
        e[int(AcaoMapaV1::Reservar)] = R;
        return e;
    }
    const bool comanda = ehComanda(tipo);
    switch (*status) {
    case situacao::Ativa:
    case situacao::Reservada:
        e.fill(D);
        e[int(AcaoMapaV1::Abertura)] = H;
        e[int(AcaoMapaV1::PreFechamentoFechar)] = H;
        break;
    case situacao::Aberta: {
        e.fill(H);
        e[int(AcaoMapaV1::Abertura)] = D;
        e[int(AcaoMapaV1::Reabrir)] = D;
        e[int(AcaoMapaV1::Liberar)] = D;
        e[int(AcaoMapaV1::Transferir)] = comanda ? D : H;
        const bool itens = itensAtivos || retidos;
        e[int(AcaoMapaV1::AcoesItem)] = itens ? H : D;
        // Held rows enable the item actions but block the item transfer, which needs active items,
        // nothing held and a type that is not a comanda.
        e[int(AcaoMapaV1::TransferenciaItem)] = itens && !retidos && !comanda ? H : D;
        break;
    }
    case situacao::ContaImpressa:
        e.fill(D);
        e[int(AcaoMapaV1::PreFechamentoFechar)] = H;
        e[int(AcaoMapaV1::Reabrir)] = H;
        e[int(AcaoMapaV1::Cancelar)] = H;
        e[int(AcaoMapaV1::AlterarTitulo)] = H;
        break;
    case situacao::AguardandoLiberacao:
        e.fill(D);
        e[int(AcaoMapaV1::Liberar)] = H;
        break;
    // An unknown status leaves the actions as Mantida and returns before the line that sets
    // Reservar.
    default:
        return e;
    }
    // Placed after the switch because the fills above also overwrite Reservar.
    e[int(AcaoMapaV1::Reservar)] = R;
    return e;
}

// True as soon as one character lies outside 0 to 9: "12a" and "-5" give true, while "123" and an
// empty text give false.
bool IsAphaNumerico(const QString &texto)
{
    return std::any_of(texto.begin(), texto.end(), [](QChar ch) { return ch < QLatin1Char('0') || ch > QLatin1Char('9'); });
}

} // namespace tables
