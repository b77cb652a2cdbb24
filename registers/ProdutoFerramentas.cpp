/*
 * Copies a product, proposes and stores new prices in bulk, and applies a price list by product
 * code, working on the materiais table and its link tables through the Connection it is given. A
 * readjustment starts in listaReajuste, which loads the rows and runs propoeReajuste on each;
 * verificaReajuste then looks at the ticked ones, and gravaReajuste stores the proposed values of
 * the same list. The writing functions do not call the checks themselves, so a caller has to run
 * verificaDuplicacao or verificaReajuste first. A check returns the message to show, or nullopt
 * when it finds nothing to refuse, while the writers run their statements inside c.transaction.
 */
#include "registers/ProdutoFerramentas.h"

#include "core/Funcao_DB.h"
#include "registers/Produto.h"

using namespace core;

namespace registers {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Binds :emp and :mat, the key of one product. Callers append their other values, and the names
// must match the placeholders in their SQL.
Params chave(int id_empresa, int id_material)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("mat"), id_material}};
}

} // namespace

// ---- Product duplication ----

QString codigoProposto(Connection &c, int id_empresa)
{
    // For a company without products max is null, so coalesce makes the proposal 0 + 1 = 1; a
    // highest id of 41 gives 42. Nothing is reserved here: the number comes from mat_001 while the
    // code is kept in mat_004, so verificaDuplicacao still has to look for a clash.
    const Result r = c.exec(QStringLiteral("select coalesce(max(mat_001), 0) + 1 from materiais where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    return QString::number(r.field(0, 0).asInt());
}

std::optional<QString> verificaDuplicacao(Connection &c, int id_empresa, const Duplicacao &d)
{
    if (d.codigo.trimmed().isEmpty())
        return QStringLiteral("Código não informado!");
    if (d.descricao.trimmed().isEmpty())
        return QStringLiteral("Descrição não informada!");
    // One cent is the lowest accepted price, so zero and negative values are refused as not
    // informed.
    if (d.venda < Currency::fromCents(1))
        return QStringLiteral("Valor de venda não informado!");
    // A code only has to be unique within its company. If several products already share it, the
    // order by makes the message name the one with the lowest id.
    const Result r = c.exec(QStringLiteral("select mat_003 from materiais where emp_001 = :emp and mat_004 = :cod "
                                           "order by mat_001 limit 1"),
                            Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cod"), d.codigo.trimmed()}});
    if (!r.isEmpty())
        return QStringLiteral("Este código já foi cadastrado para o produto: ") + kCrLf + r.field(0, 0).asString();
    return std::nullopt;
}

int duplicaProduto(Connection &c, const Sessao &s, int id_origem, const Duplicacao &d)
{
    // Declared outside the lambda so that the id is still there to return once the transaction has
    // ended.
    int novo = 0;
    c.transaction([&] {
        novo = NovoId(c, QStringLiteral("materiais"), QStringLiteral("mat_001"), s.iEmp, QStringLiteral("emp_001"));
        // In the insert below, the keys to the right of || replace those of the source row, and
        // jsonb_populate_record turns the merged object back into a typed row. A column that is
        // not listed, such as valor_tabela2, therefore keeps the source's value, and a column
        // added to the table later is copied without a change here. A null mtp_001 becomes 1 in
        // the copy.
        Params p = chave(s.iEmp, id_origem);
        p.append({QStringLiteral("novo"), novo});
        p.append({QStringLiteral("usu"), s.iUsuario});
        p.append({QStringLiteral("custo"), QVariant::fromValue(d.custo)});
        p.append({QStringLiteral("venda"), QVariant::fromValue(d.venda)});
        p.append({QStringLiteral("margem"), QVariant::fromValue(d.margem)});
        p.append({QStringLiteral("descr"), d.descricao});
        p.append({QStringLiteral("cod"), d.codigo});
        // Every column of the source row, with the copy's own values laid over it.
        const Result r = c.exec(
            QStringLiteral(
                "insert into materiais select (jsonb_populate_record(null::materiais, to_jsonb(m) || jsonb_build_object("
                "'mat_001', :novo::integer, 'dat_001_1', now()::timestamp, 'usu_001_1', :usu::integer, "
                "'mat_012', :custo::numeric, 'mat_008', :venda::numeric, 'mat_018', :margem::numeric, "
                "'mat_003', :descr::text, 'mat_004', :cod::text, 'mtp_001', coalesce(m.mtp_001, 1)))).* "
                "from materiais m where m.mat_001 = :mat and m.emp_001 = :emp returning id_setor"),
            p);
        // The insert selects from the source row, so an unknown id or a product of another company
        // inserts nothing and returns no row. Throwing here stops the work before any link is
        // written for a product that does not exist.
        if (r.isEmpty())
            throw DbError(QStringLiteral("Produto não encontrado!"));
        const Params links{{QStringLiteral("emp"), s.iEmp}, {QStringLiteral("mat"), id_origem}, {QStringLiteral("novo"), novo}};
        c.exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) "
                              "select :novo, id_empresa, id_composicao, quantidade from materiais_composicao "
                              "where id_material = :mat and id_empresa = :emp"),
               links);
        c.exec(QStringLiteral("insert into materiais_opcional (id_material, id_empresa, id_opcional) "
                              "select :novo, id_empresa, id_opcional from materiais_opcional "
                              "where id_material = :mat and id_empresa = :emp"),
               links);
        // The sector is the one returned by the insert, inherited from the source because id_setor
        // is not among the replaced columns. The quantity is the typed d.estoque, not the source's
        // stock.
        c.exec(QStringLiteral("insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) "
                              "values (:novo, :setor, :emp, :qtd)"),
               Params{{QStringLiteral("novo"), novo},
                      {QStringLiteral("setor"), r.field(0, 0).asInt()},
                      {QStringLiteral("emp"), s.iEmp},
                      {QStringLiteral("qtd"), QVariant::fromValue(d.estoque)}});
    });
    return novo;
}

// ---- Bulk price readjustment ----

Currency fatorReajuste(Currency ajuste)
{
    // An adjustment of 10 gives 1.10, one of -10 gives 0.90, and 0 gives 1, which leaves prices as
    // they are.
    return Currency::fromInt(1) + ajuste.divInt(100);
}

// Starts from the current values and lets the option replace only its own, so the untouched prices
// are proposed as they stand and all three can be stored later. With cost 10.00, sale 15.00,
// credit 18.00, margin 50 and factor 1.10, CustoMantendoMargem proposes 11.00, 16.50 and 19.80.
void propoeReajuste(LinhaReajuste &l, OpcaoReajuste opcao, Currency fator)
{
    const Currency custo = l.valor_custo, venda = l.valor_venda, prazo = l.valor_venda2;
    // No selling price can be derived from a zero or negative cost, so the options based on cost
    // keep the present price in that case.
    const bool semCusto = custo <= Currency();
    const Currency custoFator = custo.mul(fator);
    Currency nc = custo, nv = venda, np = prazo;
    switch (opcao) {
    case OpcaoReajuste::Venda: nv = venda.mul(fator); break;
    case OpcaoReajuste::Prazo: np = prazo.mul(fator); break;
    case OpcaoReajuste::Custo: nc = custoFator; break;
    case OpcaoReajuste::VendaPeloCusto: nv = semCusto ? venda : custoFator; break;
    case OpcaoReajuste::PrazoPeloCusto: np = semCusto ? prazo : custoFator; break;
    case OpcaoReajuste::CustoMantendoMargem:
        nc = custoFator;
        // The margin is a percentage added to the cost: 50 multiplies the new cost by 1.5.
        nv = semCusto ? venda : custoFator.mul(Currency::fromInt(1) + l.margem.divInt(100));
        // The credit price is not rebuilt from cost and margin; it moves by the same factor as the
        // cost, provided there is a cost.
        np = semCusto ? prazo : prazo.mul(fator);
        break;
    }
    // Rounding comes last, so the sale price is derived from the new cost before round2 and not
    // from its rounded form.
    l.valor_custo_reajustado = nc.round2();
    l.valor_venda_reajustado = nv.round2();
    l.valor_prazo_reajustado = np.round2();
}

ColunasReajuste colunasReajuste(OpcaoReajuste opcao)
{
    switch (opcao) {
    case OpcaoReajuste::Venda:
    case OpcaoReajuste::VendaPeloCusto: return {false, true, false};
    case OpcaoReajuste::Prazo:
    case OpcaoReajuste::PrazoPeloCusto: return {false, false, true};
    case OpcaoReajuste::Custo: return {true, false, false};
    // Leaves the switch for the final return, where all three columns are shown because this
    // option changes all three prices.
    case OpcaoReajuste::CustoMantendoMargem: break;
    }
    return {true, true, true};
}

QList<LinhaReajuste> listaReajuste(Connection &c, int id_empresa, const FiltroReajuste &f, OpcaoReajuste opcao,
                                   Currency ajuste)
{
    // The fields are read back by position further down, so the select list and the indexes must
    // change together. Null prices arrive as 0, which propoeReajuste treats as a missing cost.
    QString sql = QStringLiteral("select mat_001, emp_001, mat_004, mat_003, coalesce(mat_012, 0) as custo, "
                                 "coalesce(mat_008, 0) as venda, coalesce(valor_tabela2, 0) as prazo, "
                                 "coalesce(mat_018, 0) as margem from materiais where emp_001 = :emp");
    Params p{{QStringLiteral("emp"), id_empresa}};
    // Each optional condition adds its SQL and its parameter together, so a name is bound only
    // when the statement contains it.
    if (!f.codigo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and mat_004 = :cod");
        p.append({QStringLiteral("cod"), f.codigo.trimmed()});
    }
    if (f.categoria != 0) {
        sql += QStringLiteral(" and cat_001 = :cat");
        p.append({QStringLiteral("cat"), f.categoria});
    }
    if (f.somenteAtivos)
        sql += QStringLiteral(" and sit_001 = 4");
    // The id breaks ties, so products with equal descriptions come in a fixed order.
    sql += QStringLiteral(" order by mat_003, mat_001");
    const Result r = c.exec(sql, p);
    const Currency fator = fatorReajuste(ajuste);
    QList<LinhaReajuste> linhas;
    for (int i = 0; i < r.rowCount(); ++i) {
        LinhaReajuste l;
        l.mat_001 = r.field(i, 0).asInt();
        l.emp_001 = r.field(i, 1).asInt();
        l.cod_ref = r.field(i, 2).asString();
        l.descricao = r.field(i, 3).asString();
        l.valor_custo = r.field(i, 4).asCurrency();
        l.valor_venda = r.field(i, 5).asCurrency();
        l.valor_venda2 = r.field(i, 6).asCurrency();
        l.margem = r.field(i, 7).asCurrency();
        propoeReajuste(l, opcao, fator);
        linhas << l;
    }
    return linhas;
}

std::optional<QString> verificaReajuste(const QList<LinhaReajuste> &linhas, OpcaoReajuste opcao)
{
    const Currency minimo = Currency::fromCents(1);
    // The sale price is checked for every option, the credit price only for those that recalculate
    // it. A product with no credit price can thus still have its sale price readjusted.
    const bool conferePrazo = opcao == OpcaoReajuste::Prazo || opcao == OpcaoReajuste::PrazoPeloCusto ||
                              opcao == OpcaoReajuste::CustoMantendoMargem;
    for (const LinhaReajuste &l : linhas) {
        if (!l.marcado)
            continue;
        // The values were already rounded, so a proposal of 0.004 has become 0.00 and is refused
        // here.
        if (l.valor_venda_reajustado < minimo)
            return QStringLiteral("Não é possível atualizar os valores. Valor de venda zerado para o item:") + kCrLf +
                   l.descricao;
        if (conferePrazo && l.valor_prazo_reajustado < minimo)
            return QStringLiteral("Não é possível atualizar os valores. Valor de venda a prazo zerado para o item:") +
                   kCrLf + l.descricao;
    }
    return std::nullopt;
}

// Updates all the prices whatever the option was. This relies on propoeReajuste having filled the
// three proposed fields: a ticked row that skipped it would be stored with their default values.
int gravaReajuste(Connection &c, int id_empresa, const QList<LinhaReajuste> &linhas)
{
    int gravados = 0;
    c.transaction([&] {
        for (const LinhaReajuste &l : linhas) {
            if (!l.marcado)
                continue;
            // The company comes from the argument, not from l.emp_001, so a row can only reach
            // products of the company passed in.
            Params p = chave(id_empresa, l.mat_001);
            p.append({QStringLiteral("venda"), QVariant::fromValue(l.valor_venda_reajustado)});
            p.append({QStringLiteral("custo"), QVariant::fromValue(l.valor_custo_reajustado)});
            p.append({QStringLiteral("prazo"), QVariant::fromValue(l.valor_prazo_reajustado)});
            p.append({QStringLiteral("margem"), QVariant::fromValue(l.margem)});
            c.exec(QStringLiteral("update materiais set mat_008 = :venda, mat_012 = :custo, valor_tabela2 = :prazo, "
                                  "mat_018 = :margem where mat_001 = :mat and emp_001 = :emp"),
                   p);
            ++gravados;
        }
    });
    return gravados;
}

// ---- Spreadsheet price import ----

bool desativaPelaDescricao(const QString &descricao)
{
    // Upper case lets "z-" match as well. The mark must be at the very start in one of the two
    // spellings: "Z - OLD" matches, while a leading space or two spaces before the hyphen do not.
    const QString d = descricao.toUpper();
    return d.left(3) == QLatin1String("Z -") || d.left(2) == QLatin1String("Z-");
}

// Rows are applied in list order, so for a repeated code the last price stays. A code that matches
// no product updates nothing and the list goes on, while a code shared by several products updates
// them all.
void importaPrecos(Connection &c, int id_empresa, const QList<LinhaImportacao> &linhas)
{
    c.transaction([&] {
        for (const LinhaImportacao &l : linhas) {
            Params p{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cod"), l.codigo}};
            // A deactivated row ends here, so its price and unit from the sheet are not applied.
            if (desativaPelaDescricao(l.descricao)) {
                c.exec(QStringLiteral("update materiais set sit_001 = 3 where emp_001 = :emp and mat_004 = :cod"), p);
                continue;
            }
            // Only the first two characters of the sheet's unit are compared, ignoring case: "und"
            // looks for "UN".
            const Result u = c.exec(QStringLiteral("select uni_001 from unidades where emp_001 = :emp "
                                                   "and upper(uni_003) = upper(:sigla) order by uni_001 limit 1"),
                                    Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("sigla"), l.unidade.left(2)}});
            p.append({QStringLiteral("valor"), QVariant::fromValue(l.valor)});
            // An unknown unit does not hold back the price; the product just keeps the unit it
            // has.
            if (u.isEmpty()) {
                c.exec(QStringLiteral("update materiais set mat_008 = :valor where emp_001 = :emp and mat_004 = :cod"), p);
            } else {
                p.append({QStringLiteral("uni"), u.field(0, 0).asInt()});
                c.exec(QStringLiteral("update materiais set mat_008 = :valor, uni_001 = :uni "
                                      "where emp_001 = :emp and mat_004 = :cod"),
                       p);
            }
        }
    });
}

} // namespace registers
