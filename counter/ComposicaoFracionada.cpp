/*
 * Builds an item made of several flavours, one product at a time. The expected path is
 * abreProduto(), escolheTamanho(), aplicaPreco() and adiciona(), after which rateia() shares the
 * prices over the list. The size step must come before the price step, because both write
 * produto.valor_unit and a happy-hour price has to replace the size's price. The state in estado
 * decides which steps act, and the chosen size belongs to the whole list, not to one flavour.
 */
#include "counter/ComposicaoFracionada.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoesPreco.h"
#include "counter/RateioFracionado.h"
#include "settings_print/ChavesConfiguracao.h"

namespace counter {

using namespace core;

namespace {

// The order is shared by position with the name columns read in the constructor and the price
// columns read in abreProduto(). Changing it in one place only would give a size another size's
// name or price.
const QStringList kTamanhos{QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("GG"),
                            QStringLiteral("E")};
const Currency kValorMaximo = Currency::fromInt(99999999);

} // namespace

ComposicaoFracionada::ComposicaoFracionada(bool item_maior_valor, bool setenta_pc)
    : m_maiorValor(item_maior_valor), m_setentaPc(setenta_pc),
      m_selecaoPrecos(settings_print::chaves::CKUTILIZAR_SELECAO_PRECOS.ler())
{
    const Result d = conexao().exec(
        QStringLiteral("select tamanho_p, tamanho_m, tamanho_g, tamanho_gg, tamanho_extra from desc_tamanho_material "
                       "where id_empresa = :emp"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // Without a row for the company, five empty names are stored, so the positions still match
    // kTamanhos.
    for (int i = 0; i < kTamanhos.size(); ++i)
        m_nomesTamanho << (d.isEmpty() ? QString() : d.field(0, i).asString());
}

void ComposicaoFracionada::abreProduto(const QString &condicao, const Params &params)
{
    // Clears the earlier product first, so that a search that finds nothing leaves no old data
    // behind the Vazio state.
    fechaProduto();
    Params p = params;
    p.append({QStringLiteral("emp_produto"), RecProj().iEmp});
    // The condition is joined as SQL text after "and", so its values belong in params and an OR
    // inside it needs its own parentheses to stay within the company filter. When several products
    // match, the first by mat_003, then by mat_001, is taken.
    const Result r = conexao().exec(
        QStringLiteral("select m.mat_001, m.mat_003, m.mat_004, m.mat_008, coalesce(m.mat_021, 0) as mat_021, "
                       "coalesce(m.cat_001, 0) as cat_001, m.b_venda_tamanho, m.valor_tam_p, m.valor_tam_m, "
                       "m.valor_tam_g, m.valor_tam_gg, m.valor_tam_extra "
                       "from materiais m where m.emp_001 = :emp_produto and ")
            + condicao + QStringLiteral(" order by m.mat_003, m.mat_001 limit 1"),
        p);
    if (r.isEmpty()) {
        estado = Vazio;
        return;
    }
    produto.id_material = r.field(0, QStringLiteral("mat_001")).asInt();
    produto.descricao = m_descricaoOld = r.field(0, QStringLiteral("mat_003")).asString();
    produto.cod_ref = r.field(0, QStringLiteral("mat_004")).asString();
    produto.valor_unit = r.field(0, QStringLiteral("mat_008")).asCurrency();
    produto.cod_impressora = r.field(0, QStringLiteral("mat_021")).asInt();
    produto.id_categoria = r.field(0, QStringLiteral("cat_001")).asInt();
    venda_tamanho = r.field(0, QStringLiteral("b_venda_tamanho")).asBool();
    m_precosTamanho.clear();
    for (const char *c : {"valor_tam_p", "valor_tam_m", "valor_tam_g", "valor_tam_gg", "valor_tam_extra"})
        m_precosTamanho << r.field(0, QLatin1String(c)).asCurrency();
    estado = Aberto;
}

bool ComposicaoFracionada::escolheTamanho(QWidget *owner)
{
    if (estado != Aberto || !venda_tamanho)
        return true;
    // The first flavour asks for the size even if one is still set; later flavours reuse it
    // without asking, so the whole list keeps one size.
    if (tamanho.isEmpty() || cdsItens.isEmpty()) {
        const tables::TamanhoEscolhido t = tables::seletorTamanho().TfrmVendaSelecaoTamanho(owner, produto.id_material);
        tamanho = t.Tag == 1 ? t.tamanho : QString();
    }
    if (tamanho.isEmpty()) {
        fechaProduto();
        return false;
    }
    // For example, "g " becomes "G", position 2, which takes the third name and the price from
    // valor_tam_g. A code outside the list keeps the product's ordinary price and is still
    // accepted.
    const int i = kTamanhos.indexOf(tamanho.trimmed().toUpper());
    if (i < 0) {
        produto.descricao = m_descricaoOld;
        return true;
    }
    tamanho_desc = m_nomesTamanho.value(i);
    produto.valor_unit = m_precosTamanho.value(i);
    return true;
}

void ComposicaoFracionada::aplicaPreco(QWidget *owner, const QString &tipo_venda)
{
    if (estado != Aberto || tipo_venda.isEmpty())
        return;
    Currency happy;
    // Happy hour is tried first and ends the method, so the picker is not opened when such a price
    // exists.
    if (BuscaHappyHour(conexao(), sessaoAtual(), tipo_venda, produto.id_material, happy)) {
        produto.valor_unit = happy;
        return;
    }
    // A product sold by size already has its price from escolheTamanho(), so the picker is skipped
    // for it.
    if (venda_tamanho || !m_selecaoPrecos)
        return;
    const tables::PrecoEscolhido p = tables::seletorPreco().TfrmVendaSelecaoPreco(owner, produto.id_material);
    if (p.Tag == 1)
        produto.valor_unit = p.valor;
}

void ComposicaoFracionada::fechaProduto()
{
    estado = Fechado;
    produto = {};
    venda_tamanho = false;
}

bool ComposicaoFracionada::adiciona(Currency valor, const QString &observacao)
{
    // A closed product is refused silently, while an empty search result gets a message.
    if (estado == Fechado)
        return false;
    if (estado == Vazio) {
        informacao(QStringLiteral("Não foi informado nenhum item a adicionar!"));
        return false;
    }
    // The price must be above zero and may equal kValorMaximo.
    if (valor <= Currency() || valor > kValorMaximo) {
        informacao(QStringLiteral("Valor unitário inválido!"));
        return false;
    }
    for (const auto &it : cdsItens)
        if (it.id_material == produto.id_material) {
            informacao(QStringLiteral("Item já informado!"));
            return false;
        }
    // Four flavours is the limit. The duplicate test runs before this one, so repeating a flavour
    // in a full list reports the repetition.
    if (cdsItens.size() >= 4) {
        informacao(QStringLiteral("Não é possível informar mais itens!"));
        return false;
    }
    tables::ItemFracionado it = produto;
    it.quantidade = Quantity::fromInt(1);
    it.valor_unit = it.valor_unit_ref = valor;
    it.tamanho = tamanho;
    it.tamanho_desc = tamanho_desc;
    it.observacao = observacao;
    it.b_70pc_valor_unit = false;
    cdsItens << it;
    // Closing the product makes a second call return false until another product is opened.
    fechaProduto();
    return true;
}

bool ComposicaoFracionada::podeConfirmar() const
{
    if (cdsItens.size() >= 2)
        return true;
    informacao(QStringLiteral("É necessário informar pelo menos dois itens!"));
    return false;
}

Currency ComposicaoFracionada::rateia()
{
    // A call made while the sharing is still running returns the last total instead of starting a
    // second pass over the same list.
    if (m_flagRateio)
        return m_total;
    m_flagRateio = true;
    // Dropping the size with the last flavour lets the next composition begin with a size of its
    // own.
    if (cdsItens.isEmpty()) {
        tamanho.clear();
        tamanho_desc.clear();
    }
    m_total = recalculaFracionado(cdsItens, m_maiorValor, m_setentaPc, tamanho, tamanho_desc);
    m_flagRateio = false;
    return m_total;
}

} // namespace counter
