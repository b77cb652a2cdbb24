// The product's rules that read the database: ingredient quantities and combo items, the fiscal presets
// and the NCM check, the new-record defaults.
#include "registers/tests/cadastros_apoio.h"

#include "core/Funcao_DB.h"
#include "registers/Produto.h"

using namespace core;
using namespace registers;
using apoio::db;
using cadastros::exec;
using cadastros::valor;

namespace {

// Seeds five products that differ in one trait each, then calls the product rules directly and
// compares what they return or write. SetUp refills materiais before each test, so ids, prices and
// rates can be quoted as fixed numbers. Combo tests go through free functions that take the
// connection, company and combo id. The fiscal and new-record tests work on an open
// RegistroTabela, which must be in edit or append state before a rule fills its fields.
class produtoDados : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        db().execRaw(QStringLiteral("truncate table materiais, materiais_combo, ibpt, cest"));
        // Product 1 is the only plain active one of company 1. Product 2 has status 3, 3 is itself
        // a combo, 4 belongs to company 2, and 9 is the combo that the item tests fill. The rates
        // and the return CFOP of product 1 are nonzero so that a preset overwriting them would
        // show.
        exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, sit_001, utiliza_combo, "
                            "icms, pis, cofins, cfop_devolucao) values "
                            "(1, 1, 'HAMBURGUER', '10', 5, 3, 4, false, 7, 1.65, 7.6, '1202'), "
                            "(2, 1, 'INATIVO', '20', 5, 3, 3, false, 0, 0, 0, null), "
                            "(3, 1, 'OUTRO COMBO', '30', 5, 3, 4, true, 0, 0, 0, null), "
                            "(4, 2, 'OUTRA EMPRESA', '40', 5, 3, 4, false, 0, 0, 0, null), "
                            "(9, 1, 'COMBO', '90', 0, 0, 4, true, 0, 0, 0, null)"));
    }
};

Currency R(const char *t)
{
    return Currency::fromString(QString::fromLatin1(t));
}

} // namespace

TEST_F(produtoDados, IngredientQuantitiesAndComboItems)
{
    // Both ends of the range are probed: 0.001 is the smallest accepted step above zero, 999999 is
    // still accepted and 999999.001 is not. Empty text must be refused like an invalid number.
    const struct {
        const char *texto;
        bool valida;
    } quantidades[] = {{"999999", true}, {"999999.001", false}, {"0", false}, {"0.001", true}, {"-1", false}, {"", false}};
    for (const auto &q : quantidades) {
        SCOPED_TRACE(q.texto);
        EXPECT_EQ(quantidadeIngredienteValida(Quantity::parse(QString::fromLatin1(q.texto))), q.valida);
    }

    // Only code 10 may be found: 20 is inactive, 30 is a combo and cannot go inside another, 40
    // belongs to company 2. The trailing blank in the last code shows that the search does not
    // trim what it gets.
    const struct {
        const char *codigo;
        bool achado;
    } codigos[] = {{"10", true}, {"20", false}, {"30", false}, {"40", false}, {"10 ", false}};
    for (const auto &c : codigos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(buscaProdutoCombo(db(), 1, QString::fromLatin1(c.codigo)).has_value(), c.achado);
    }

    // Product 3 is linked to combo 9 beforehand, so that the "already in the combo" case has a
    // duplicate to hit.
    exec(QStringLiteral("insert into materiais_combo (id_material, id_empresa, id_produto_combo, quantidade) values (9, 1, 3, 1)"));
    const struct {
        const char *nome;
        ItemCombo item;
        QString mensagem;
        // Whether the refusal also tells the caller to clear the typed code; of these cases only
        // the duplicate does.
        bool esvazia;
    } casos[] = {
        {"no product", {QStringLiteral(" "), 1, Quantity::fromInt(1), R("3"), R("5")}, QStringLiteral("O CAMPO PRODUTO É OBRIGATÓRIO!"), false},
        {"quantity 0", {QStringLiteral("10"), 1, Quantity(), R("3"), R("5")}, QStringLiteral("O CAMPO QUANTIDADE É OBRIGATÓRIO!"), false},
        {"sale value 0", {QStringLiteral("10"), 1, Quantity::fromInt(1), R("3"), R("0")}, QStringLiteral("O CAMPO VALOR DE VENDA É OBRIGATÓRIO!"), false},
        {"already in the combo", {QStringLiteral("30"), 3, Quantity::fromInt(1), R("3"), R("5")},
         QStringLiteral("ESSE PRODUTO JÁ FOI TRANSFERIDO, POR FAVOR INSIRA OUTRO PRODUTO!"), true},
        {"accepted", {QStringLiteral("10"), 1, Quantity::fromInt(2), R("3"), R("5")}, {}, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // An empty result means the item is accepted, which is why the message falls back to an
        // empty string and the flag is read only behind `r &&`.
        const auto r = verificaItemCombo(db(), 1, 9, c.item);
        EXPECT_EQ(r ? r->mensagem : QString(), c.mensagem);
        EXPECT_EQ(r && r->esvaziaCodigo, c.esvazia);
    }
    exec(QStringLiteral("delete from materiais_combo"));
    // The row stores line totals, not unit prices: quantity 2 with cost 3.00 and sale 5.00 gives
    // 10.00 for sale and 6.00 for cost.
    gravaItemCombo(db(), 1, 9, {QStringLiteral("10"), 1, Quantity::fromInt(2), R("3.00"), R("5.00")});
    EXPECT_EQ(valor(QStringLiteral("select preco_venda || '/' || preco_custo from materiais_combo")).toString(),
              QStringLiteral("10.00/6.00"));
    gravaItemCombo(db(), 1, 9, {QStringLiteral("30"), 3, Quantity::fromInt(1), R("4.00"), R("8.00")});
    // The pair is cost first, then sale: 6.00 + 4.00 = 10 and 10.00 + 8.00 = 18.
    EXPECT_EQ(totaisCombo(db(), 1, 9), std::make_pair(R("10"), R("18")));
    excluiItemCombo(db(), 1, 9, 1);
    excluiItemCombo(db(), 1, 9, 3);
    // With no items left the totals must come back as zero values, not as a failure on an empty
    // sum.
    EXPECT_EQ(totaisCombo(db(), 1, 9), std::make_pair(Currency(), Currency()));
}

TEST_F(produtoDados, FiscalPresetsAndTheNcmCheck)
{
    RegistroTabela r(db());
    r.setSql(RegistroProduto::sqlLeitura());
    r.setTabela(QStringLiteral("materiais"), {QStringLiteral("mat_001"), QStringLiteral("emp_001")});
    r.bind(QStringLiteral("id_empresa"), 1);
    r.bind(QStringLiteral("mat_001"), 1);
    r.open();
    r.edit();
    // The expected text lists the six columns in the order of the loop below. The presets run one
    // after another on the same record, so each must overwrite what the previous one left: button
    // 1 has to turn CST 40 back into 0.
    const struct {
        int botao;
        const char *valores;
    } presets[] = {{0, "0/5102/40/400/49/49"}, {1, "0/5102/0/102/49/49"}, {2, "0/5405/60/500/49/49"}, {3, "0/5405/60/500/4/4"}};
    for (const auto &p : presets) {
        SCOPED_TRACE(presetsFiscais()[size_t(p.botao)].botao);
        aplicaPreset(r, presetsFiscais()[size_t(p.botao)]);
        QStringList v;
        for (const char *c : {"orm_codigo", "cfop_consumidor", "cst_consumidor", "cso_codigo", "pis_codigo_saida", "cof_codigo_saida"})
            v << r.asString(QLatin1String(c));
        EXPECT_EQ(v.join(u'/'), QString::fromLatin1(p.valores));
        // These four fields are outside the presets and must keep the values seeded for product 1.
        EXPECT_EQ(r.value(QStringLiteral("icms")).value<Currency>(), R("7"));
        EXPECT_EQ(r.value(QStringLiteral("pis")).value<Currency>(), R("1.65"));
        EXPECT_EQ(r.value(QStringLiteral("cofins")).value<Currency>(), R("7.6"));
        EXPECT_EQ(r.asString(QStringLiteral("cfop_devolucao")), QStringLiteral("1202"));
    }

    exec(QStringLiteral("insert into ibpt (ncm, descricao) values ('21069090', 'A'), ('22021000', 'B'), ('19059090', 'C')"));
    // NCM 21069090 gets two CEST rows with the higher code inserted first, so the expected 1703100
    // shows that the lowest code is chosen, not the first one stored.
    exec(QStringLiteral("insert into cest (cest_codigo, ncm_codigo) values ('1703200', '21069090'), ('1703100', '21069090'), "
                        "('0300700', '22021000')"));
    // An NCM can be found without having a CEST, as 19059090 is. The seven-digit 2106909 is a
    // prefix of a known NCM and must not match.
    const struct {
        const char *ncm;
        bool encontrado;
        const char *cest; // nullptr: none
    } ncms[] = {{"21069090", true, "1703100"}, {"22021000", true, "0300700"}, {"19059090", true, nullptr},
                {"99999999", false, nullptr}, {"2106909", false, nullptr}};
    for (const auto &n : ncms) {
        SCOPED_TRACE(n.ncm);
        const ResultadoNcm res = verificaNcm(db(), QString::fromLatin1(n.ncm));
        EXPECT_EQ(res.encontrado, n.encontrado);
        // The dash stands for "no CEST" on both sides, so an empty code would not pass as a
        // missing one.
        EXPECT_EQ(res.cest.value_or(QStringLiteral("-")), n.cest ? QString::fromLatin1(n.cest) : QStringLiteral("-"));
    }
}

TEST_F(produtoDados, NewRecordDefaultsAndTheIdHandedOut)
{
    RegistroTabela r(db());
    r.setSql(RegistroProduto::sqlLeitura());
    r.setTabela(QStringLiteral("materiais"), {QStringLiteral("mat_001"), QStringLiteral("emp_001")});
    r.bind(QStringLiteral("id_empresa"), 2);
    // No product has id 0, so the query opens without rows and only supplies the columns for the
    // append.
    r.bind(QStringLiteral("mat_001"), 0);
    r.open();
    r.append();
    RegistroProduto::novoRegistro(db(), Sessao{2, 10}, r, true);
    EXPECT_EQ(r.asInt(QStringLiteral("mat_001")), 5); // company 2's highest is 4
    // The proposed code is the new id written as text.
    EXPECT_EQ(r.asString(QStringLiteral("mat_004")), QStringLiteral("5"));
    EXPECT_TRUE(r.value(QStringLiteral("utiliza_combo")).toBool());
    EXPECT_EQ(r.asString(QStringLiteral("tamanho_padrao")), QStringLiteral("M"));
    EXPECT_EQ(r.asString(QStringLiteral("tipo_producao")), QStringLiteral("P"));
    EXPECT_EQ(r.asInt(QStringLiteral("sit_001")), 4);
    EXPECT_TRUE(r.value(QStringLiteral("b_cardapio_digital")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("hh_ativar")).toBool());
    // the number is recorded: the next new product of the company gets the one after it
    RegistroProduto::novoRegistro(db(), Sessao{2, 10}, r, false);
    // Nothing was saved between the two calls, so the highest id in materiais is still 4; 6 can
    // only come from the recorded number.
    EXPECT_EQ(r.asInt(QStringLiteral("mat_001")), 6);
}
