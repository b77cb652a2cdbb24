/*
 * Walks the shop's menu from the top down, because each level needs the id the app gave to the one
 * above. A category's answer supplies the id stored in its products, and a product's answer
 * supplies the id its optional group is built with. The app's ids live only in local variables,
 * while the shop's own codes travel as external codes. Any answer without a usable id throws and
 * ends the walk.
 */
#include "sincrolar/EnvioCardapio.h"

#include "sincrolar/AceitaPedido.h"

namespace sincrolar {

namespace {

// A whole number of the app's answer, which names what it created.
qint64 idDaResposta(const QJsonObject &o, const char *chave)
{
    // The id may come as a JSON number or as text: 57 and "57" both give 57. A number must be
    // whole and above zero, so 12.5 and 0 are refused, as are a missing key and text that does not
    // parse.
    const QJsonValue v = o.value(QLatin1String(chave));
    bool ok = v.isDouble() && v.toDouble() == double(v.toInteger()) && v.toInteger() > 0;
    qint64 id = ok ? v.toInteger() : 0;
    if (v.isString())
        id = v.toString().toLongLong(&ok);
    if (!ok || id <= 0)
        throw platform::ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: sem \"%1\".").arg(QLatin1String(chave)));
    return id;
}

// Keeps a database null as a JSON null, so it stays distinct from an empty text.
void textoOuNulo(platform::ObjetoJsonOrdenado &o, const QString &chave, const core::Field &f)
{
    if (f.isNull())
        o.nulo(chave);
    else
        o.texto(chave, f.asString());
}

} // namespace

// Reads the product's optionals by the shop's idMaterial but writes idProdutoApp, the app's own
// id, into the group; the two numbers must not be swapped.
QByteArray GruposOpcionais(core::Connection &c, qint64 idProdutoApp, int idMaterial)
{
    // id_opcional breaks ties between equal descriptions, so "ordem" comes out the same on every
    // run.
    const core::Result r = c.exec(
        QStringLiteral("select o.descricao as nome, o.descricao as descricao, o.valor as vl_item, o.id_opcional as cod_externo, "
                       "row_number() over (order by o.descricao, o.id_opcional) as ordem "
                       "from materiais_opcional mo join opcional o on o.id_opcional = mo.id_opcional and o.id_empresa = mo.id_empresa "
                       "where mo.id_material = :m and mo.id_empresa = :emp order by ordem"),
        core::Params{{QStringLiteral("m"), idMaterial}, {QStringLiteral("emp"), kEmpresaSincrolar}});
    // No rows gives an empty byte array rather than "[]", which is how EnviaCardapio knows to skip
    // the optional call.
    if (r.isEmpty())
        return {};
    QList<QByteArray> itens;
    for (int i = 0; i < r.rowCount(); ++i) {
        platform::ObjetoJsonOrdenado item;
        textoOuNulo(item, QStringLiteral("nome"), r.field(i, QStringLiteral("nome")));
        textoOuNulo(item, QStringLiteral("descricao"), r.field(i, QStringLiteral("descricao")));
        const core::Field valor = r.field(i, QStringLiteral("vl_item"));
        if (valor.isNull())
            item.nulo(QStringLiteral("vl_item"));
        else
            item.numero(QStringLiteral("vl_item"), valor.asCurrency().toString(2));
        // The shop's id_opcional goes out as the external code. An accepted order brings this code
        // back, and the sale's optionals are stored under it.
        item.numero(QStringLiteral("cod_externo"), r.field(i, QStringLiteral("cod_externo")).asInt64());
        item.numero(QStringLiteral("ordem"), r.field(i, QStringLiteral("ordem")).asInt64());
        itens.append(item.json());
    }
    // The group is not compulsory, and its maximum is the number of items: a product with three
    // optionals allows up to 3 choices.
    const QByteArray grupo = platform::ObjetoJsonOrdenado()
                                 .numero(QStringLiteral("id_produto"), idProdutoApp)
                                 .texto(QStringLiteral("descricao"), QStringLiteral("Opcionais"))
                                 .texto(QStringLiteral("ind_obrigatorio"), QStringLiteral("N"))
                                 .numero(QStringLiteral("qtd_max_escolha"), r.rowCount())
                                 .texto(QStringLiteral("ind_ativo"), QStringLiteral("S"))
                                 .numero(QStringLiteral("ordem"), 1)
                                 .bruto(QStringLiteral("itens"), platform::arrayJson(itens))
                                 .json();
    return platform::arrayJson({grupo});
}

void EnviaCardapio(core::Connection &c, platform::ClienteLumerio &api)
{
    const core::Result categorias = c.exec(QStringLiteral("select cat_001, cat_002 from categoria where emp_001 = :emp order by cat_001"),
                                           core::Params{{QStringLiteral("emp"), kEmpresaSincrolar}});
    // Positions sent to the app start at 1, so the category in row 0 goes out as 1, in cat_001
    // order.
    for (int p = 0; p < categorias.rowCount(); ++p) {
        const int idCategoria = categorias.field(p, 0).asInt();
        const qint64 idCategoriaApp =
            idDaResposta(api.InserirEditarCategoriaAPI(0, p + 1, QString::number(idCategoria), categorias.field(p, 1).asString()),
                         "id_categoria");
        // A null sit_001 drops the product too, since in SQL null <> 3 is not true. The query runs
        // once per category, after the app has answered with that category's id.
        const core::Result produtos = c.exec(
            QStringLiteral("select mat_001, mat_003, coalesce(descricao_ifood, '') as descricao_ifood, mat_008 from materiais "
                           "where cat_001 = :cat and emp_001 = :emp and sit_001 <> 3 order by mat_001"),
            core::Params{{QStringLiteral("cat"), idCategoria}, {QStringLiteral("emp"), kEmpresaSincrolar}});
        for (int i = 0; i < produtos.rowCount(); ++i) {
            platform::ProdutoLumerio prod;
            prod.nome = produtos.field(i, QStringLiteral("mat_003")).asString();
            const QString ifood = produtos.field(i, QStringLiteral("descricao_ifood")).asString();
            // A blank descricao_ifood, even one made only of spaces, falls back to the product's
            // name. Otherwise the text goes out untrimmed.
            prod.descricao = ifood.trimmed().isEmpty() ? prod.nome : ifood;
            // mat_001 is the code that later ties an order's item to the shop's product.
            prod.codExterno = QString::number(produtos.field(i, QStringLiteral("mat_001")).asInt());
            prod.preco = produtos.field(i, QStringLiteral("mat_008")).asCurrency();
            prod.idCategoriaApp = QString::number(idCategoriaApp);
            // The product must exist in the app before its optionals, because the group carries
            // the id returned here.
            const qint64 idProdutoApp = idDaResposta(api.InserirProdutoAPI(prod), "id_produto");
            const QByteArray grupos = GruposOpcionais(c, idProdutoApp, produtos.field(i, QStringLiteral("mat_001")).asInt());
            if (!grupos.isEmpty())
                api.InserirOpcionalAPI(idProdutoApp, grupos);
        }
    }
}

} // namespace sincrolar
