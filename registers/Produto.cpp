/*
 * Holds the rules and the SQL of the product form: prices, promotion, happy hour, fiscal data,
 * ingredients, optionals, combos and the sales chart. Prices and promotions travel as structs:
 * lePrecos and its siblings fill them from a record, the Regras classes change or check them, and
 * gravaPrecos and its siblings put the differences back in the record, not in the database.
 * RegistroProduto::grava then saves product, size names and promotion in one transaction. Checks
 * return a Recusa, or nullopt when the data passes. Sizes, days and sale types are fixed arrays
 * whose order the structs and column names depend on.
 */
#include "registers/Produto.h"

#include "core/Funcao_DB.h"
#include "core/uFuncoesEstoque.h"

#include <algorithm>

namespace registers {

using namespace core;

namespace {

// Reads a record value as money whatever type it holds: null or invalid gives zero, a Currency is
// taken as it is, a Quantity goes through its three-decimal text, and the rest is parsed from
// text. The result no longer tells a null from a stored zero, so poeMoeda tests for null itself.
Currency moeda(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    if (v.userType() == qMetaTypeId<Quantity>())
        return Currency::fromString(v.value<Quantity>().toString(3));
    return Currency::fromString(v.toString());
}

// Writes money only when it changes the record. The old value is compared through moeda, so the
// type it was loaded with does not matter. Null with 0 stays null, null with 5.00 becomes 5.00,
// and 5.00 with 0 becomes 0.
void poeMoeda(RegistroTabela &r, const QString &coluna, Currency valor)
{
    const QVariant atual = r.value(coluna);
    const bool nulo = !atual.isValid() || atual.isNull();
    // An empty value stays empty while nothing computed a value for it.
    if (nulo ? valor.isZero() : moeda(atual) == valor)
        return;
    r.setValue(coluna, QVariant::fromValue(valor));
}

void poeSeDiferente(RegistroTabela &r, const QString &coluna, const QVariant &valor)
{
    // Nullness is compared separately because QVariant equality may not tell a null from an empty
    // or zero value. A null flag given false is therefore written as false.
    if (r.value(coluna) != valor || r.value(coluna).isNull() != valor.isNull())
        r.setValue(coluna, valor);
}

bool algum(const auto &flags)
{
    return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

// Full names for messages, in the order of diasSemana(), so one day index serves both the column
// name and the text.
const std::array<const char *, 7> kNomesDias{"segunda", "terça", "quarta", "quinta", "sexta", "sábado", "domingo"};

QString texto(const char *s)
{
    // The literals include names such as "terça" and "sábado", whose accented letters a Latin-1
    // reading would garble.
    return QString::fromUtf8(s);
}

} // namespace

// ---- Prices, margin and sizes ----

const std::array<TamanhoProduto, 5> &tamanhosProduto()
{
    // The position here is also the index in PrecosProduto::tamanhos and, plus one, the discount
    // line of the size. Reordering the rows would attach prices and discounts to the wrong size.
    // Each row gives the letter, the price column and the column of the size's name.
    static const std::array<TamanhoProduto, 5> t{{{"P", "valor_tam_p", "tamanho_p"},
                                                  {"M", "valor_tam_m", "tamanho_m"},
                                                  {"G", "valor_tam_g", "tamanho_g"},
                                                  {"GG", "valor_tam_gg", "tamanho_gg"},
                                                  {"E", "valor_tam_extra", "tamanho_extra"}}};
    return t;
}

// The match is exact and case-sensitive: "GG" gives 3, while "gg", an empty text or an unknown
// letter gives -1. Callers must test for -1 before using the result as an index.
int indiceTamanho(const QString &letra)
{
    const auto &t = tamanhosProduto();
    for (int i = 0; i < int(t.size()); ++i)
        if (letra == QLatin1String(t[i].letra))
            return i;
    return -1;
}

Currency RegrasPreco::precoPelaMargem(Currency custo, Currency custoIngr, Currency margem)
{
    if (custo <= Currency() || margem <= Currency())
        return custo;
    const Currency base = custo + custoIngr;
    // The margin is a percentage of cost plus ingredients, and the price is rounded to cents. Cost
    // 10.00, ingredients 2.00 and margin 50 give 12.00 + 6.00 = 18.00.
    return (base + base.percent(margem)).round2();
}

std::optional<Currency> RegrasPreco::margemPeloPreco(Currency venda, Currency custo, Currency custoIngr)
{
    const Currency base = custo + custoIngr;
    // Without a positive base there is nothing to measure a margin against. The caller
    // vendaAlterada then keeps the margin it had.
    if (base <= Currency())
        return std::nullopt;
    return MargemLucro(venda, base);
}

namespace {

// Keeps the default size at the same price as the product, whether or not it is sold by size;
// aoGravar clears the sizes later when it is not. An unknown or empty default size copies nothing.
void copiaParaTamanhoPadrao(PrecosProduto &p)
{
    const int i = indiceTamanho(p.tamanhoPadrao);
    if (i >= 0)
        p.tamanhos[size_t(i)] = p.venda;
}

} // namespace

// Here cost and margin decide the price, the opposite direction of vendaAlterada. The price has to
// be computed before the copy, or the default size would receive the old one.
void RegrasPreco::custoOuMargemAlterados(PrecosProduto &p)
{
    p.venda = precoPelaMargem(p.custo, p.custoIngr, p.margem);
    copiaParaTamanhoPadrao(p);
}

// Here the sale price stands and the margin follows from it. The price is not worked out again
// from the new margin, so rounding cannot shift the amount that was given.
void RegrasPreco::vendaAlterada(PrecosProduto &p)
{
    if (const auto m = margemPeloPreco(p.venda, p.custo, p.custoIngr))
        p.margem = *m;
    copiaParaTamanhoPadrao(p);
}

void RegrasPreco::custoComposicao(PrecosProduto &p, Currency custoIngr)
{
    // Stored first, because custoOuMargemAlterados reads the ingredient cost from p.
    p.custoIngr = custoIngr;
    custoOuMargemAlterados(p);
}

void RegrasPreco::precoTamanhoAlterado(PrecosProduto &p, int indice)
{
    // Only the default size feeds the sale price, and only for a product sold by size. With
    // default "M" (index 1), a new price of 25.00 at index 1 makes the sale price 25.00 and
    // updates the margin, while a change at index 2 ends here.
    if (indice < 0 || indice >= 5 || !p.vendaTamanho || indice != indiceTamanho(p.tamanhoPadrao))
        return;
    const Currency preco = p.tamanhos[size_t(indice)];
    // A size left without a price must not wipe out the sale price.
    if (preco <= Currency())
        return;
    p.venda = preco;
    vendaAlterada(p);
}

void RegrasPreco::tamanhoPadraoAlterado(PrecosProduto &p, const QString &letra)
{
    // The letter is stored before vendaAlterada runs, since that call copies the sale price into
    // the size named by p.tamanhoPadrao. With the old letter still in place, the former default
    // size would be overwritten.
    p.tamanhoPadrao = letra;
    const int i = indiceTamanho(letra);
    // An unknown letter or a size without a price changes the default but leaves sale price and
    // margin as they were.
    if (i < 0 || p.tamanhos[size_t(i)] <= Currency())
        return;
    p.venda = p.tamanhos[size_t(i)];
    vendaAlterada(p);
}

void RegrasPreco::totaisCombo(PrecosProduto &p, Currency custo, Currency venda)
{
    p.custo = custo;
    // The cost of a combo comes from its items, so the ingredient cost is zeroed to keep it out of
    // the margin base.
    p.custoIngr = Currency();
    p.venda = venda;
    vendaAlterada(p);
}

// Drops the size prices, including the copy made for the default size, when the product is not
// sold by size. It changes the struct alone, so it has to run before gravaPrecos for the zeros to
// reach the record.
void RegrasPreco::aoGravar(PrecosProduto &p)
{
    if (!p.vendaTamanho)
        p.tamanhos.fill(Currency());
}

PrecosProduto lePrecos(const RegistroTabela &r)
{
    PrecosProduto p;
    p.custo = moeda(r.value(QStringLiteral("mat_012")));
    p.margem = moeda(r.value(QStringLiteral("mat_018")));
    p.venda = moeda(r.value(QStringLiteral("mat_008")));
    p.custoIngr = moeda(r.value(QStringLiteral("mat_006")));
    p.vendaTamanho = r.value(QStringLiteral("b_venda_tamanho")).toBool();
    // Trimmed so that padded text still matches a letter in indiceTamanho.
    p.tamanhoPadrao = r.asString(QStringLiteral("tamanho_padrao")).trimmed();
    for (size_t i = 0; i < 5; ++i)
        p.tamanhos[i] = moeda(r.value(texto(tamanhosProduto()[i].colunaPreco)));
    return p;
}

void gravaPrecos(RegistroTabela &r, const PrecosProduto &p)
{
    // Going through poeMoeda means that reading prices and writing them back does not turn null
    // columns into zeros.
    poeMoeda(r, QStringLiteral("mat_012"), p.custo);
    poeMoeda(r, QStringLiteral("mat_018"), p.margem);
    poeMoeda(r, QStringLiteral("mat_008"), p.venda);
    poeMoeda(r, QStringLiteral("mat_006"), p.custoIngr);
    // No default size is stored as null, not as an empty text.
    poeSeDiferente(r, QStringLiteral("tamanho_padrao"), p.tamanhoPadrao.isEmpty() ? QVariant() : QVariant(p.tamanhoPadrao));
    for (size_t i = 0; i < 5; ++i)
        poeMoeda(r, texto(tamanhosProduto()[i].colunaPreco), p.tamanhos[i]);
}

// ---- Weekly promotion and happy hour ----

const std::array<const char *, 7> &diasSemana()
{
    // These abbreviations complete the columns starting with dia_, hh_dia_ and desconto_, and
    // their positions are the day indexes of Promocao and HappyHour.
    static const std::array<const char *, 7> d{"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
    return d;
}

const std::array<const char *, 5> &tiposVenda()
{
    // These complete the columns starting with tipo_ and hh_tipo_, in the order of the `tipos`
    // flags.
    static const std::array<const char *, 5> t{"mesa", "delivery", "comanda", "balcao", "pdv"};
    return t;
}

QString colunaDesconto(int dia, int linha)
{
    static const std::array<const char *, 6> linhas{"padrao", "tam_p", "tam_m", "tam_g", "tam_gg", "tam_extra"};
    return QStringLiteral("desconto_%1_%2").arg(texto(diasSemana()[size_t(dia)]), texto(linhas[size_t(linha)]));
}

// Returns the first rule that fails, in a fixed order, and an inactive happy hour passes at once.
// For the conflict test, one marked day or one marked sale type is enough for the promotion to
// count as active.
std::optional<Recusa> RegrasPromocao::verificaHappyHour(const HappyHour &hh, const Promocao &promo, Currency venda)
{
    if (!hh.ativo)
        return std::nullopt;
    if (algum(promo.dias) || algum(promo.tipos))
        return Recusa{QStringLiteral("Não é permitido ativar o Happy Hour e promoção simultaneamente!")};
    if (!algum(hh.dias))
        return Recusa{QStringLiteral("Informe o(s) dia(s) ativo(s) no Happy Hour!")};
    if (!algum(hh.tipos))
        return Recusa{QStringLiteral("Informe o tipo de venda no Happy Hour!")};
    // Equal times pass. An interval across midnight, such as 22:00 to 02:00, is refused because
    // its start is later than its end.
    if (hh.inicial > hh.final)
        return Recusa{QStringLiteral("Happy Hour - A hora final não pode ser menor que a hora inicial!"), CampoRecusa::HoraFinal};
    // The price must be above zero and no higher than the sale price: for a sale price of 20.00,
    // 20.00 passes and 20.01 is refused.
    if (hh.valor <= Currency() || hh.valor > venda)
        return Recusa{QStringLiteral("Verifique o valor do Happy Hour!"), CampoRecusa::ValorHappyHour};
    return std::nullopt;
}

// Resets everything except `ativo`, which stays with the caller. Midnight is also what leHappyHour
// gives for a null time.
void RegrasPromocao::limpaHappyHour(HappyHour &hh)
{
    hh.dias.fill(false);
    hh.tipos.fill(false);
    hh.inicial = QTime(0, 0);
    hh.final = QTime(0, 0);
    hh.valor = Currency();
}

void RegrasPromocao::limpaDescontos(Promocao &p, bool vendaTamanho)
{
    for (size_t d = 0; d < 7; ++d) {
        if (vendaTamanho)
            p.descontos[d][0] = Currency();
        else
            for (size_t l = 1; l < 6; ++l)
                p.descontos[d][l] = Currency();
        if (!p.dias[d])
            p.descontos[d][0] = Currency();
    }
}

std::optional<Recusa> RegrasPromocao::verificaPromocao(Promocao &p, bool vendaTamanho,
                                                       const std::array<Currency, 5> &precosTamanho, Currency venda)
{
    // Days and sale types must come together. With neither marked, the loop below finds no active
    // day and the promotion passes.
    if (algum(p.dias) && !algum(p.tipos))
        return Recusa{QStringLiteral("Informe o tipo de venda na promoção!")};
    if (algum(p.tipos) && !algum(p.dias))
        return Recusa{QStringLiteral("Informe o(s) dia(s) ativo(s) na promoção!")};
    // The limits below exist for type 0, a percentage, and type 1, an amount. Another type has no
    // discount to check.
    if (p.tipoDesconto != 0 && p.tipoDesconto != 1)
        return std::nullopt;
    const bool percentual = p.tipoDesconto == 0;
    const Currency cem = Currency::fromInt(100);
    for (int d = 0; d < 7; ++d) {
        if (!p.dias[size_t(d)])
            continue;
        const QString msg = (percentual ? QStringLiteral("Promoção - Percentual de desconto (%1) inválido!")
                                        : QStringLiteral("Promoção - Valor de desconto (%1) inválido!"))
                                .arg(texto(kNomesDias[size_t(d)]));
        // Carries the day and the discount line along with the message, so the refusal points at
        // one field.
        auto recusa = [&](int linha) { return Recusa{msg, CampoRecusa::Desconto, d, linha}; };
        auto &desc = p.descontos[size_t(d)];
        if (vendaTamanho) {
            for (int s = 0; s < 5; ++s) {
                Currency &v = desc[size_t(s + 1)];
                const Currency preco = precosTamanho[size_t(s)];
                // A size without a price has nothing to discount, so its discount is zeroed and
                // skipped. This changes the caller's promotion, which is why p is not const, and
                // it holds even if a later line is refused.
                if (preco <= Currency()) {
                    v = Currency();
                    continue;
                }
                // A percentage must be above 0 and at most 100, so an active day needs one for
                // each priced size. An amount may be zero but not above the size's price: at
                // 30.00, a discount of 30.00 passes and 35.00 is refused.
                if (percentual ? (v <= Currency() || v > cem) : (v > Currency() && v > preco))
                    return recusa(s + 1);
            }
        } else {
            const Currency v = desc[0];
            // The same limits for a single price, with the amount measured against the sale price.
            if (percentual ? (v <= Currency() || v > cem) : (v > Currency() && v > venda))
                return recusa(0);
        }
    }
    return std::nullopt;
}

HappyHour leHappyHour(const RegistroTabela &r)
{
    HappyHour h;
    h.ativo = r.value(QStringLiteral("hh_ativar")).toBool();
    for (size_t d = 0; d < 7; ++d)
        h.dias[d] = r.value(QStringLiteral("hh_dia_") + texto(diasSemana()[d])).toBool();
    for (size_t t = 0; t < 5; ++t)
        h.tipos[t] = r.value(QStringLiteral("hh_tipo_") + texto(tiposVenda()[t])).toBool();
    h.inicial = r.value(QStringLiteral("hh_inicial")).toTime();
    h.final = r.value(QStringLiteral("hh_final")).toTime();
    // A null column gives an invalid QTime. Midnight replaces it so that verificaHappyHour
    // compares two real times.
    if (!h.inicial.isValid())
        h.inicial = QTime(0, 0);
    if (!h.final.isValid())
        h.final = QTime(0, 0);
    h.valor = moeda(r.value(QStringLiteral("hh_valor")));
    return h;
}

// Null flags become false on the first write, since poeSeDiferente compares nullness. A null
// hh_valor stays null as long as the amount is zero.
void gravaHappyHour(RegistroTabela &r, const HappyHour &h)
{
    poeSeDiferente(r, QStringLiteral("hh_ativar"), h.ativo);
    for (size_t d = 0; d < 7; ++d)
        poeSeDiferente(r, QStringLiteral("hh_dia_") + texto(diasSemana()[d]), h.dias[d]);
    for (size_t t = 0; t < 5; ++t)
        poeSeDiferente(r, QStringLiteral("hh_tipo_") + texto(tiposVenda()[t]), h.tipos[t]);
    poeSeDiferente(r, QStringLiteral("hh_inicial"), h.inicial);
    poeSeDiferente(r, QStringLiteral("hh_final"), h.final);
    poeMoeda(r, QStringLiteral("hh_valor"), h.valor);
}

Promocao lePromocao(const RegistroTabela &r)
{
    Promocao p;
    // A null type reads as 0, which verificaPromocao handles as a percentage.
    p.tipoDesconto = r.value(QStringLiteral("tipo_desconto")).toInt();
    for (size_t d = 0; d < 7; ++d) {
        p.dias[d] = r.value(QStringLiteral("dia_") + texto(diasSemana()[d])).toBool();
        for (size_t l = 0; l < 6; ++l)
            p.descontos[d][l] = moeda(r.value(colunaDesconto(int(d), int(l))));
    }
    for (size_t t = 0; t < 5; ++t)
        p.tipos[t] = r.value(QStringLiteral("tipo_") + texto(tiposVenda()[t])).toBool();
    return p;
}

void gravaPromocao(RegistroTabela &r, const Promocao &p)
{
    poeSeDiferente(r, QStringLiteral("tipo_desconto"), p.tipoDesconto);
    for (size_t d = 0; d < 7; ++d) {
        poeSeDiferente(r, QStringLiteral("dia_") + texto(diasSemana()[d]), p.dias[d]);
        // Goes through all 42 discount columns, seven days by six lines; those that are null with
        // a zero discount stay null.
        for (size_t l = 0; l < 6; ++l)
            poeMoeda(r, colunaDesconto(int(d), int(l)), p.descontos[d][l]);
    }
    for (size_t t = 0; t < 5; ++t)
        poeSeDiferente(r, QStringLiteral("tipo_") + texto(tiposVenda()[t]), p.tipos[t]);
}

// ---- The product record ----

QString RegistroProduto::sqlLeitura()
{
    // The left joins keep the product in the result even when its unit, category or supplier is
    // missing. The stock is that of the product's own sector, and 0.0 when the sector has no row
    // for it.
    return QStringLiteral(
        "select m.*, u.uni_002, u.uni_003, c.cat_002, fn_situacoes(m.sit_001)::varchar(40) as situacao, "
        "f.nome_fantasia, coalesce((select s.quantidade from setor_estoque_material s where s.id_material = m.mat_001 "
        "and s.id_empresa = m.emp_001 and s.id_setor = m.id_setor), 0.0) as estoque "
        "from materiais m "
        "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
        "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
        "left join fornecedor f on f.id_fornecedor = m.id_fornecedor and f.id_empresa = m.emp_001 "
        "where m.emp_001 = :id_empresa and m.mat_001 = :mat_001");
}

QString RegistroProduto::sqlPromocao()
{
    return QStringLiteral("select * from promocao where id_material = :id_material and id_empresa = :id_empresa");
}

QString RegistroProduto::sqlTamanhos()
{
    // Size names belong to the company, not to the product: renaming a size from one product
    // changes it for the company's other products too.
    return QStringLiteral("select * from desc_tamanho_material where id_empresa = :id_empresa");
}

// Fills a new record in memory; the row itself is inserted later by grava. The reference code
// mat_004 starts as the new id, so a product can be saved without typing one, and verificaGravacao
// still checks it for duplicates.
void RegistroProduto::novoRegistro(Connection &c, const Sessao &s, RegistroTabela &r, bool combo)
{
    const int id = NovoId(c, QStringLiteral("materiais"), QStringLiteral("mat_001"), s.iEmp, QStringLiteral("emp_001"));
    const QList<QPair<const char *, QVariant>> valores{
        {"usu_001_1", s.iUsuario},
        {"dat_001_1", DataServer(c)},
        {"mat_001", id},
        {"mat_004", QString::number(id)},
        {"emp_001", s.iEmp},
        {"mtp_001", 1},
        {"sit_001", 4},
        {"tipo_producao", QStringLiteral("P")},
        {"mat_021", 0},
        {"imp_dois", 0},
        {"mat_009", 0},
        {"b_exige_alterar_preco_venda", false},
        {"b_exige_70pc_valor_unit", false},
        {"nao_cobra_tx_servico", false},
        {"produto_tx_serv", false},
        {"b_peso_balanca", false},
        {"b_exporta_peso_balanca", false},
        {"b_proximogratis", false},
        {"qtdeproximogratis", 0},
        {"b_venda_tamanho", false},
        {"tamanho_padrao", QStringLiteral("M")},
        {"utiliza_combo", combo},
        {"hh_ativar", false},
        {"b_cardapio_digital", true},
        {"disponivel_ifood", false},
        {"servepessoas", QStringLiteral("1")},
        {"id_setor", 1},
    };
    for (const auto &[coluna, valor] : valores)
        r.setValue(QLatin1String(coluna), valor);
    // Amounts start as a typed zero instead of null, so a new product already passes the null test
    // on mat_008 in verificaGravacao.
    for (const char *coluna : {"mat_008", "mat_012", "mat_018", "mat_006", "valor_atacado", "mat_014", "mat_015",
                               "mat_017", "mat_020"})
        r.setValue(QLatin1String(coluna), QVariant::fromValue(Currency()));
    for (const char *coluna : {"vegetariano", "vegeno", "organico", "gluten", "semacucar", "zerolactose",
                               "bebidaalcolica", "produtonatural"})
        r.setValue(QLatin1String(coluna), false);
}

// Looks for another product of the company with the same code, leaving out the id in `proprio`.
// When several match, the lowest id is reported. An empty code matches nothing and returns before
// the query.
std::optional<RegistroProduto::Duplicado> RegistroProduto::codigoDuplicado(Connection &c, int id_empresa,
                                                                          const QString &codigo, int proprio)
{
    if (codigo.isEmpty())
        return std::nullopt;
    const Result r = c.exec(QStringLiteral("select mat_001, mat_003 from materiais where emp_001 = :emp and mat_004 = :cod "
                                           "and mat_001 <> :proprio order by mat_001 limit 1"),
                            Params{{QStringLiteral("emp"), id_empresa},
                                   {QStringLiteral("cod"), codigo},
                                   {QStringLiteral("proprio"), proprio}});
    if (r.isEmpty())
        return std::nullopt;
    return Duplicado{r.field(0, 0).asInt(), r.field(0, 1).asString()};
}

QString RegistroProduto::mensagemDuplicado(const Duplicado &d)
{
    return QStringLiteral("Este código já foi cadastrado para o produto: \r\n") + QString::number(d.id) +
           QStringLiteral(" - ") + d.descricao;
}

std::optional<Recusa> RegistroProduto::verificaGravacao(Connection &c, int id_empresa, const RegistroTabela &r,
                                                        bool editando)
{
    const int id = r.asInt(QStringLiteral("mat_001"));
    // An edited product must not collide with itself, so its own id is left out of the searches. A
    // new one passes -1, and a stored row that already has the same mat_001 still counts as a
    // duplicate.
    const int proprio = editando ? id : -1;
    const QString codigo = r.asString(QStringLiteral("mat_004"));
    if (!codigo.trimmed().isEmpty())
        if (const auto d = codigoDuplicado(c, id_empresa, codigo, proprio)) {
            Recusa rec{mensagemDuplicado(*d), CampoRecusa::Codigo};
            // Asks for the code to be emptied only on a new product; an edited one keeps what was
            // typed.
            rec.esvaziaCodigo = !editando;
            return rec;
        }
    if (codigo.trimmed().isEmpty())
        return Recusa{QStringLiteral("Favor informar um código de referência."), CampoRecusa::Codigo};
    if (r.asString(QStringLiteral("mat_003")).trimmed().isEmpty())
        return Recusa{QStringLiteral("Favor informar a Descrição."), CampoRecusa::Descricao};
    const QString mat002 = r.asString(QStringLiteral("mat_002"));
    // mat_002 is optional, but when filled it must be unique within the company.
    if (!mat002.isEmpty() &&
        !c.exec(QStringLiteral("select 1 from materiais where emp_001 = :emp and mat_002 = :m and mat_001 <> :proprio"),
                Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("m"), mat002}, {QStringLiteral("proprio"), proprio}})
             .isEmpty())
        return Recusa{QStringLiteral("Esse Material já foi cadastrado."), CampoRecusa::Codigo};
    // Counts invalid, null and blank text as missing. A numeric zero is a value, so a price of 0
    // passes.
    auto nulo = [&](const char *coluna) {
        const QVariant v = r.value(QLatin1String(coluna));
        return !v.isValid() || v.isNull() || (v.userType() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    if (nulo("mat_008"))
        return Recusa{QStringLiteral("Favor informar um Valor Unitário."), CampoRecusa::Venda};
    if (nulo("cat_001"))
        return Recusa{QStringLiteral("Favor informar a categoria."), CampoRecusa::Categoria};
    if (nulo("uni_001"))
        return Recusa{QStringLiteral("Favor informar uma Unidade."), CampoRecusa::Unidade};
    if (nulo("id_setor"))
        return Recusa{QStringLiteral("Favor informar o setor."), CampoRecusa::Setor};
    return std::nullopt;
}

namespace {

// The written columns of a record with their values (nulls left out on an insert, so the table's defaults hold).
Params valoresGravaveis(RegistroTabela &r, const QStringList &excluidas, bool inserindo, QStringList &colunas)
{
    Params p;
    for (const CampoRegistro &f : r.campos()) {
        if (!f.gravavel || excluidas.contains(f.nome))
            continue;
        const QVariant v = r.value(f.nome);
        // On an update nulls stay in the list, so a field the user cleared is written as null.
        if (inserindo && (!v.isValid() || v.isNull()))
            continue;
        colunas << f.nome;
        p.append({f.nome, v});
    }
    return p;
}

// Replaces a parameter of the same name instead of adding a second one. The lists turn into column
// lists, where a repeated column would make the statement fail.
void poe(Params &p, const QString &nome, const QVariant &v)
{
    for (auto &par : p)
        if (par.first == nome) {
            par.second = v;
            return;
        }
    p.append({nome, v});
}

} // namespace

// A snapshot of the writable values, in the form grava takes as `originais`. It has to be taken
// before the user edits, because grava leaves out the columns that still match it.
QHash<QString, QVariant> RegistroProduto::valores(RegistroTabela &produto)
{
    QHash<QString, QVariant> v;
    for (const CampoRegistro &f : produto.campos())
        if (f.gravavel)
            v.insert(f.nome, produto.value(f.nome));
    return v;
}

int RegistroProduto::grava(Connection &c, const Sessao &s, RegistroTabela &produto, bool inserindo,
                           const RegistroTabela *tamanhosConst, RegistroTabela &promocao,
                           const QHash<QString, QVariant> *originais)
{
    const int id = produto.asInt(QStringLiteral("mat_001"));
    const int emp = produto.asInt(QStringLiteral("emp_001"));
    // Product, size names and promotion share one transaction, so a failure in a later step does
    // not leave the product saved without the rest.
    c.transaction([&] {
        QStringList colunas;
        if (inserindo) {
            Params p = valoresGravaveis(produto, {}, true, colunas);
            poe(p, QStringLiteral("mat_003"), produto.asString(QStringLiteral("mat_003")).trimmed());
            poe(p, QStringLiteral("mtp_001"), 1);
            // The lists are built again from p, because the two calls to poe may have added
            // columns that valoresGravaveis left out as null.
            colunas.clear();
            QStringList marcas;
            for (const auto &par : p) {
                colunas << quoteIdentifier(par.first);
                marcas << QLatin1Char(':') + par.first;
            }
            c.exec(QStringLiteral("insert into materiais (%1) values (%2)").arg(colunas.join(u','), marcas.join(u',')), p);
        } else {
            // The keys are left out because they select the row, and mtp_001 because it is set on
            // insert.
            Params p = valoresGravaveis(produto, {QStringLiteral("mat_001"), QStringLiteral("emp_001"), QStringLiteral("mtp_001")},
                                        false, colunas);
            // With a snapshot, unchanged columns drop out of the update, so values saved elsewhere
            // in the meantime are not overwritten. Nullness is compared too, so a null that became
            // empty or zero counts as a change. Without a snapshot all the columns are written.
            if (originais)
                p.erase(std::remove_if(p.begin(), p.end(),
                                       [&](const QPair<QString, QVariant> &par) {
                                           const auto it = originais->find(par.first);
                                           return it != originais->end() && it->isNull() == par.second.isNull() &&
                                                  *it == par.second;
                                       }),
                        p.end());
            // Added after the filter, so the trimmed description and the date and user of the
            // change are written on every update. The set list is therefore never empty.
            poe(p, QStringLiteral("mat_003"), produto.asString(QStringLiteral("mat_003")).trimmed());
            poe(p, QStringLiteral("dat_001_2"), DataServer(c));
            poe(p, QStringLiteral("usu_001_2"), s.iUsuario);
            const QVariant tx = produto.value(QStringLiteral("produto_tx_serv"));
            // A null here is saved as false, even when the filter had dropped the column as
            // unchanged.
            if (!tx.isValid() || tx.isNull())
                poe(p, QStringLiteral("produto_tx_serv"), false);
            QStringList sets;
            for (const auto &par : p)
                sets << quoteIdentifier(par.first) + QStringLiteral("=:") + par.first;
            // The k_ names keep the key values apart from the parameters named after columns.
            p.append({QStringLiteral("k_mat"), id});
            p.append({QStringLiteral("k_emp"), emp});
            const Result r = c.exec(QStringLiteral("update materiais set %1 where mat_001 = :k_mat and emp_001 = :k_emp")
                                        .arg(sets.join(u',')),
                                    p);
            // An update that matches no row is not an SQL error, so a product deleted in the
            // meantime has to be noticed here. Throwing stops the transaction before size names
            // and promotion are written.
            if (r.rowsAffected() != 1)
                throw DbError(QStringLiteral("O produto não foi encontrado para gravação."));
        }

        // A null pointer leaves the size names alone.
        if (tamanhosConst) {
            const RegistroTabela &t = *tamanhosConst;
            Params p{{QStringLiteral("emp"), s.iEmp}};
            QStringList nomes;
            for (const auto &tam : tamanhosProduto()) {
                const QString col = QLatin1String(tam.colunaNome);
                nomes << col;
                p.append({col, t.value(col)});
            }
            QStringList sets;
            for (const QString &n : nomes)
                sets << n + QStringLiteral(" = excluded.") + n;
            // There is one row per company: it is inserted the first time and overwritten
            // afterwards. The colon before %2 serves the first name and the join adds the others,
            // giving :tamanho_p, :tamanho_m and so on.
            c.exec(QStringLiteral("insert into desc_tamanho_material (id_empresa, %1) values (:emp, :%2) "
                                  "on conflict (id_empresa) do update set %3")
                       .arg(nomes.join(u','), nomes.join(QStringLiteral(", :")), sets.join(u',')),
                   p);
        }

        QStringList cols;
        // id_promocao is left out, so an insert leaves its value to the table. Nulls are kept at
        // this point because it is not yet known whether the row will be inserted or updated.
        Params p = valoresGravaveis(promocao, {QStringLiteral("id_promocao"), QStringLiteral("id_empresa")}, false, cols);
        poe(p, QStringLiteral("id_material"), id);
        const QVariant idPromo = promocao.value(QStringLiteral("id_promocao"));
        // Without a positive id the promotion has no row yet. Nulls are then removed from the
        // insert so that the table's defaults apply.
        if (!idPromo.isValid() || idPromo.isNull() || idPromo.toInt() <= 0) {
            QStringList colunasP, marcas;
            poe(p, QStringLiteral("id_empresa"), emp);
            for (auto it = p.begin(); it != p.end();) {
                if (!it->second.isValid() || it->second.isNull()) {
                    it = p.erase(it);
                    continue;
                }
                colunasP << quoteIdentifier(it->first);
                marcas << QLatin1Char(':') + it->first;
                ++it;
            }
            c.exec(QStringLiteral("insert into promocao (%1) values (%2)").arg(colunasP.join(u','), marcas.join(u',')), p);
        } else {
            // Nulls remain here, so a discount that was cleared overwrites the stored one.
            QStringList sets;
            for (const auto &par : p)
                sets << quoteIdentifier(par.first) + QStringLiteral("=:") + par.first;
            p.append({QStringLiteral("k_id"), idPromo});
            p.append({QStringLiteral("k_emp"), emp});
            c.exec(QStringLiteral("update promocao set %1 where id_promocao = :k_id and id_empresa = :k_emp").arg(sets.join(u',')), p);
        }
    });
    return id;
}

void RegistroProduto::exclui(Connection &c, int id_empresa, int id_material)
{
    const Params p{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), id_empresa}};
    c.transaction([&] {
        // A product sold or part of another combo stays: the delete is refused as a key violation would.
        if (c.exec(QStringLiteral("select exists (select 1 from vendaitem where mat_001 = :mat and emp_001 = :emp) "
                                  "or exists (select 1 from materiais_combo where id_produto_combo = :mat "
                                  "and id_empresa = :emp and id_material <> :mat)"),
                   p)
                .field(0, 0)
                .asBool())
            throw DbError(QStringLiteral("O produto está em uso."), QStringLiteral("23503"));
        // Dependent rows go first and the product last, so a foreign key to materiais does not
        // block the delete. The code 23503 thrown above is PostgreSQL's foreign key violation.
        for (const char *sql : {"delete from promocao where id_material = :mat and id_empresa = :emp",
                                "delete from materiais_composicao where id_material = :mat and id_empresa = :emp",
                                "delete from materiais_opcional where id_material = :mat and id_empresa = :emp",
                                "delete from materiais_combo where id_material = :mat and id_empresa = :emp",
                                "delete from materiais where mat_001 = :mat and emp_001 = :emp"})
            c.exec(QLatin1String(sql), p);
    });
}

void RegistroProduto::defineSituacao(Connection &c, int id_empresa, int id_material, int situacao)
{
    // Updates the table directly, so a record already open keeps its old sit_001 until it is read
    // again.
    c.exec(QStringLiteral("update materiais set sit_001 = :sit where mat_001 = :mat and emp_001 = :emp"),
           Params{{QStringLiteral("sit"), situacao}, {QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), id_empresa}});
}

Quantity RegistroProduto::estoqueSetor(Connection &c, int id_empresa, int id_material, int id_setor)
{
    const Result r = c.exec(QStringLiteral("select quantidade from setor_estoque_material where id_material = :mat "
                                           "and id_setor = :setor and id_empresa = :emp"),
                            Params{{QStringLiteral("mat"), id_material},
                                   {QStringLiteral("setor"), id_setor},
                                   {QStringLiteral("emp"), id_empresa}});
    // No row means the product has no stock entry in that sector, which counts as zero.
    return r.isEmpty() ? Quantity() : r.field(0, 0).asQuantity();
}

// ---- Fiscal data ----

const std::array<PresetFiscal, 4> &presetsFiscais()
{
    static const std::array<PresetFiscal, 4> p{{{"Definir Isento", 0, "5102", 40, 400, 49, 49},
                                                {"Definir Tributado", 0, "5102", 0, 102, 49, 49},
                                                {"Definir ST", 0, "5405", 60, 500, 49, 49},
                                                {"Definir ST\nMonofásico", 0, "5405", 60, 500, 4, 4}}};
    return p;
}

// Sets all six fiscal columns, so changing from one preset to another leaves no value of the first
// behind. The change stays in the record until it is saved.
void aplicaPreset(RegistroTabela &r, const PresetFiscal &p)
{
    r.setValue(QStringLiteral("orm_codigo"), p.origem);
    r.setValue(QStringLiteral("cfop_consumidor"), QString::fromLatin1(p.cfop));
    r.setValue(QStringLiteral("cst_consumidor"), p.cst);
    r.setValue(QStringLiteral("cso_codigo"), p.csosn);
    r.setValue(QStringLiteral("pis_codigo_saida"), p.pis);
    r.setValue(QStringLiteral("cof_codigo_saida"), p.cofins);
}

ResultadoNcm verificaNcm(Connection &c, const QString &ncm)
{
    ResultadoNcm res;
    const Params p{{QStringLiteral("ncm"), ncm}};
    // A match in either table is enough; union all with limit 1 needs just one row from the two.
    res.encontrado = !c.exec(QStringLiteral("select 1 from ibpt where ncm = :ncm union all "
                                            "select 1 from ncm where ncm_codigo = :ncm limit 1"),
                             p)
                          .isEmpty();
    if (!res.encontrado) {
        // Tells an unknown code from absent reference data: semTabela is true only when both
        // tables are empty.
        res.semTabela = !c.exec(QStringLiteral("select exists (select 1 from ibpt) or exists (select 1 from ncm)")).field(0, 0).asBool();
        return res;
    }
    // An NCM may have several CEST codes, and the lowest is taken. When there is none, res.cest
    // keeps its initial value.
    const Result r = c.exec(QStringLiteral("select cest_codigo from cest where ncm_codigo = :ncm order by cest_codigo limit 1"), p);
    if (!r.isEmpty())
        res.cest = r.field(0, 0).asString();
    return res;
}

bool ncmOitoDigitos(const QString &ncm)
{
    // Needs exactly eight ASCII digits, so "1234.56.78" fails on its length. QChar::isDigit would
    // also accept digits of other scripts.
    return ncm.size() == 8 && std::all_of(ncm.begin(), ncm.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// ---- Ingredients, optionals and combo items ----

bool quantidadeIngredienteValida(const std::optional<Quantity> &q)
{
    // A missing quantity, zero and negatives are refused. The upper limit is included: 999999
    // passes and 999999.001 does not.
    return q && *q > Quantity() && *q <= Quantity::fromInt(999999);
}

void gravaIngrediente(Connection &c, int id_empresa, int id_material, int id_composicao, Quantity q)
{
    const Params p{{QStringLiteral("mat"), id_material},
                   {QStringLiteral("emp"), id_empresa},
                   {QStringLiteral("ite"), id_composicao},
                   {QStringLiteral("qtd"), QVariant::fromValue(q)}};
    // Delete and insert together replace the quantity of an ingredient the product already has,
    // instead of adding a second row. The transaction keeps the old row if the insert fails.
    c.transaction([&] {
        c.exec(QStringLiteral("delete from materiais_composicao where id_material = :mat and id_empresa = :emp "
                              "and id_composicao = :ite"),
               p);
        c.exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, quantidade, id_composicao) "
                              "values (:mat, :emp, :qtd, :ite)"),
               p);
    });
}

void excluiIngrediente(Connection &c, int id_empresa, int id_material, int id_composicao)
{
    c.exec(QStringLiteral("delete from materiais_composicao where id_material = :mat and id_empresa = :emp and id_composicao = :ite"),
           Params{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("ite"), id_composicao}});
}

void gravaOpcional(Connection &c, int id_empresa, int id_material, int id_opcional)
{
    const Params p{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("opc"), id_opcional}};
    // The same replacement as in gravaIngrediente, so adding an optional twice leaves a single
    // row.
    c.transaction([&] {
        c.exec(QStringLiteral("delete from materiais_opcional where id_material = :mat and id_empresa = :emp and id_opcional = :opc"), p);
        c.exec(QStringLiteral("insert into materiais_opcional (id_material, id_empresa, id_opcional) values (:mat, :emp, :opc)"), p);
    });
}

void excluiOpcional(Connection &c, int id_empresa, int id_material, int id_opcional)
{
    c.exec(QStringLiteral("delete from materiais_opcional where id_material = :mat and id_empresa = :emp and id_opcional = :opc"),
           Params{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("opc"), id_opcional}});
}

std::optional<IngredienteEncontrado> buscaIngrediente(Connection &c, int id_empresa, int id_composicao)
{
    // The left join still finds an ingredient whose unit is missing. nullopt means the company has
    // no ingredient with this id.
    const Result r = c.exec(QStringLiteral("select c.id_composicao, c.descricao, u.uni_003, c.valor_custo from composicao c "
                                           "left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa "
                                           "where c.id_composicao = :id and c.id_empresa = :emp"),
                            Params{{QStringLiteral("id"), id_composicao}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    return IngredienteEncontrado{r.field(0, 0).asInt(), r.field(0, 1).asString(), r.field(0, 2).asString(),
                                 r.field(0, 3).asCurrency()};
}

std::optional<OpcionalEncontrado> buscaOpcional(Connection &c, int id_empresa, int id_opcional)
{
    const Result r = c.exec(QStringLiteral("select id_opcional, descricao, valor from opcional "
                                           "where id_opcional = :id and id_empresa = :emp"),
                            Params{{QStringLiteral("id"), id_opcional}, {QStringLiteral("emp"), id_empresa}});
    if (r.isEmpty())
        return std::nullopt;
    return OpcionalEncontrado{r.field(0, 0).asInt(), r.field(0, 1).asString(), r.field(0, 2).asCurrency()};
}

std::optional<ProdutoCombo> buscaProdutoCombo(Connection &c, int id_empresa, const QString &codigo)
{
    // Accepts only products with status 4 that are not combos themselves, so a combo cannot
    // contain another one.
    const Result r = c.exec(QStringLiteral("select mat_001 as id_material, emp_001 as empresa, mat_003 as descricao, "
                                           "mat_004 as codigo, mat_012 as custo, mat_008 as venda from materiais "
                                           "where emp_001 = :emp and mat_004 = :mat_004 and sit_001 = 4 "
                                           "and utiliza_combo = false"),
                            Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("mat_004"), codigo}});
    if (r.isEmpty())
        return std::nullopt;
    // The fields are not in select order: the code is column 3 and the description column 2. A
    // change to the select has to be followed here.
    return ProdutoCombo{r.field(0, 0).asInt(), r.field(0, 3).asString(), r.field(0, 2).asString(),
                        r.field(0, 4).asCurrency(), r.field(0, 5).asCurrency()};
}

std::optional<Recusa> verificaItemCombo(Connection &c, int id_empresa, int id_combo, const ItemCombo &i)
{
    if (i.codigo.trimmed().isEmpty())
        return Recusa{QStringLiteral("O CAMPO PRODUTO É OBRIGATÓRIO!"), CampoRecusa::Codigo};
    if (i.quantidade <= Quantity())
        return Recusa{QStringLiteral("O CAMPO QUANTIDADE É OBRIGATÓRIO!"), CampoRecusa::Quantidade};
    if (i.venda <= Currency())
        return Recusa{QStringLiteral("O CAMPO VALOR DE VENDA É OBRIGATÓRIO!"), CampoRecusa::Venda};
    // gravaItemCombo inserts without looking for an existing row, so a repeated product has to be
    // refused here. The query comes last, after the checks that need no database.
    if (!c.exec(QStringLiteral("select 1 from materiais_combo where id_material = :combo and id_empresa = :emp "
                               "and id_produto_combo = :item"),
                Params{{QStringLiteral("combo"), id_combo}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("item"), i.id_produto}})
             .isEmpty()) {
        Recusa r{QStringLiteral("ESSE PRODUTO JÁ FOI TRANSFERIDO, POR FAVOR INSIRA OUTRO PRODUTO!"), CampoRecusa::Codigo};
        // The code is to be emptied, since another product must be entered.
        r.esvaziaCodigo = true;
        return r;
    }
    return std::nullopt;
}

// Saves the totals of the line, not unit prices: 3 units at 4.50 are stored as 13.50. totaisCombo
// depends on this, as it adds the lines without multiplying by the quantity.
void gravaItemCombo(Connection &c, int id_empresa, int id_combo, const ItemCombo &i)
{
    c.exec(QStringLiteral("insert into materiais_combo (id_material, id_empresa, id_produto_combo, quantidade, preco_venda, "
                          "preco_custo) values (:id_material, :id_empresa, :id_produto_combo, :quantidade, :preco_venda, "
                          ":preco_custo)"),
           Params{{QStringLiteral("id_material"), id_combo},
                  {QStringLiteral("id_empresa"), id_empresa},
                  {QStringLiteral("id_produto_combo"), i.id_produto},
                  {QStringLiteral("quantidade"), QVariant::fromValue(i.quantidade)},
                  {QStringLiteral("preco_venda"), QVariant::fromValue((i.quantidade * i.venda).round2())},
                  {QStringLiteral("preco_custo"), QVariant::fromValue((i.quantidade * i.custo).round2())}});
}

// The combo's own prices are not touched, so the caller has to apply totaisCombo again after
// removing an item.
void excluiItemCombo(Connection &c, int id_empresa, int id_combo, int id_produto)
{
    c.exec(QStringLiteral("delete from materiais_combo where id_material = :combo and id_empresa = :emp and id_produto_combo = :item"),
           Params{{QStringLiteral("combo"), id_combo}, {QStringLiteral("emp"), id_empresa}, {QStringLiteral("item"), id_produto}});
}

std::pair<Currency, Currency> totaisCombo(Connection &c, int id_empresa, int id_combo)
{
    const Result r = c.exec(QStringLiteral("select coalesce(sum(preco_custo),0) as custo, coalesce(sum(preco_venda),0) as venda "
                                           "from materiais_combo where id_material = :id_material and id_empresa = :id_empresa"),
                            Params{{QStringLiteral("id_material"), id_combo}, {QStringLiteral("id_empresa"), id_empresa}});
    // A sum without group by returns one row even for a combo with no items, and coalesce turns
    // its nulls into 0, so reading row 0 needs no test.
    return {r.field(0, 0).asCurrency(), r.field(0, 1).asCurrency()};
}

// ---- Sales chart ----

QList<FatiaVendas> vendasPorMes(Connection &c, int id_empresa, int id_material, const QDate &hoje)
{
    // The inner select distinct matters because a sale can have several rows in caixaitem, and
    // joining them directly would count its items once per row. The period starts on the first day
    // of the same month a year earlier: for 18/03/2025 that is 01/03/2024, so up to 13 months
    // appear.
    const Result r = c.exec(
        QStringLiteral("select to_char(cx.data_abertura, 'MM/YYYY') as mes, sum(vi.ite_002) as quantidade "
                       "from vendaitem vi "
                       "join (select distinct id_caixa, id_venda, id_empresa from caixaitem) ci "
                       "  on ci.id_venda = vi.ven_001 and ci.id_empresa = vi.emp_001 "
                       "join caixa cx on cx.id_caixa = ci.id_caixa and cx.id_empresa = ci.id_empresa "
                       "where vi.emp_001 = :emp and vi.mat_001 = :mat and vi.sit_001 not in (0, 1, 2, 3) "
                       "  and cx.data_abertura >= :inicio "
                       "group by 1"),
        Params{{QStringLiteral("emp"), id_empresa},
               {QStringLiteral("mat"), id_material},
               {QStringLiteral("inicio"), QDate(hoje.year() - 1, hoje.month(), 1)}});
    QList<FatiaVendas> fatias;
    // A month without sales has no row and so gets no slice.
    for (int i = 0; i < r.rowCount(); ++i)
        fatias.append({r.field(i, 0).asString(), r.field(i, 1).asQuantity()});
    std::sort(fatias.begin(), fatias.end(), [](const FatiaVendas &a, const FatiaVendas &b) { return a.mes < b.mes; });
    return fatias;
}

} // namespace registers
