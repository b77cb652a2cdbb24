// The menu upload: one call per category, product and product with optionals, with the exact bodies.
#include "sincrolar/EnvioCardapio.h"
#include "apoio_sincrolar.h"

using namespace apoio_sincrolar;
using testsupport::ChamadaLumerio;
using testsupport::FakeHttpResponse;

namespace {

class Cardapio : public Sincrolar {
protected:
    // The base set-up runs first because db(), dm and app are all used after it. The login comes
    // before the calls are cleared, so that the tests count and index upload calls alone.
    void SetUp() override
    {
        Sincrolar::SetUp();
        // The rows pair what is sent with what is left out. Product 11 (sit_001 3) and the rows of
        // company 2 do not appear among the expected calls, while category 2 (sit_001 5) does.
        // MISTO has an empty description and Ovo a null price, for the two fallbacks checked
        // below.
        db().execRaw(QStringLiteral(
            "insert into categoria (cat_001, emp_001, cat_002, sit_001) values (1, 1, 'LANCHES', 4), (2, 1, 'SOBREMESAS', 5), "
            "(3, 2, 'OUTRA EMPRESA', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, cat_001, mat_008, sit_001, descricao_ifood) values "
            "(10, 1, 'X-SALADA', 1, 22.5, 4, 'Pão, carne e salada'), (11, 1, 'X-VELHO', 1, 9, 3, null), "
            "(12, 1, 'MISTO', 1, 12, 4, ''), (13, 2, 'DE OUTRA', 3, 1, 4, null); "
            "insert into opcional (id_opcional, id_empresa, descricao, valor) values "
            "(31, 1, 'Queijo', 2.5), (32, 1, 'Bacon', 3), (33, 1, 'Ovo', null); "
            "insert into materiais_opcional (id_material, id_empresa, id_opcional) values (10, 1, 31), (10, 1, 32), (10, 1, 33);"));
        dm->login();
        app.limpaChamadas();
    }
};

} // namespace

TEST_F(Cardapio, UploadMakesExactlyTheRecordedCalls)
{
    sincrolar::EnviaCardapio(dm->conexao, dm->api);
    struct Esperado {
        const char *metodo, *caminho, *corpo;
    };
    // Bodies are compared as text, so key order and decimals count: 22.5 must go out as 22.50. The
    // ids 500 and 9000 come from the app's side, while cod_externo carries the local keys. MISTO's
    // empty description becomes its name, Ovo's missing price stays null, and the optionals go by
    // name (Bacon, Ovo, Queijo), not by id.
    const Esperado esperado[] = {
        {"POST", "admin/produtos/categorias", R"({"categoria":"LANCHES","cod_externo":"1","ordem":"1","ind_ativo":"S"})"},
        {"POST", "admin/externo/produtos",
         R"({"nome":"X-SALADA","descricao":"Pão, carne e salada","foto":"","vl_produto":22.50,"id_categoria":"500",)"
         R"("ind_ativo":"S","VL_PROMOCAO":0.00,"cod_externo":"10"})"},
        {"POST", "admin/cardapios/opcionais/9000",
         R"([{"id_produto":9000,"descricao":"Opcionais","ind_obrigatorio":"N","qtd_max_escolha":3,"ind_ativo":"S","ordem":1,)"
         R"("itens":[{"nome":"Bacon","descricao":"Bacon","vl_item":3.00,"cod_externo":32,"ordem":1},)"
         R"({"nome":"Ovo","descricao":"Ovo","vl_item":null,"cod_externo":33,"ordem":2},)"
         R"({"nome":"Queijo","descricao":"Queijo","vl_item":2.50,"cod_externo":31,"ordem":3}]}])"},
        {"POST", "admin/externo/produtos",
         R"({"nome":"MISTO","descricao":"MISTO","foto":"","vl_produto":12.00,"id_categoria":"500",)"
         R"("ind_ativo":"S","VL_PROMOCAO":0.00,"cod_externo":"12"})"},
        {"POST", "admin/produtos/categorias", R"({"categoria":"SOBREMESAS","cod_externo":"2","ordem":"2","ind_ativo":"S"})"},
    };
    const QList<ChamadaLumerio> ch = app.chamadas();
    // A fatal check, because the loop indexes esperado with the positions of ch.
    ASSERT_EQ(ch.size(), int(std::size(esperado)));
    for (int i = 0; i < ch.size(); ++i) {
        EXPECT_EQ(ch[i].metodo, QByteArray(esperado[i].metodo)) << i;
        EXPECT_EQ(ch[i].caminho, QString::fromLatin1(esperado[i].caminho)) << i;
        EXPECT_EQ(QString::fromUtf8(ch[i].corpo), QString::fromUtf8(esperado[i].corpo)) << i;
    }
    EXPECT_EQ(pausas, (QList<int>{1000, 1000}));
}

// An answer without the app's id stops the upload at once.
TEST_F(Cardapio, AnswerWithoutTheAppsIdStopsTheUpload)
{
    // The product call gets a 201 without an id; nullopt leaves the other calls to the fake's
    // usual answer.
    app.setRoteiro([](const ChamadaLumerio &c) -> std::optional<FakeHttpResponse> {
        if (c.caminho == QLatin1String("admin/externo/produtos"))
            return FakeHttpResponse::json("{\"ok\":true}", 201);
        return std::nullopt;
    });
    EXPECT_THROW(sincrolar::EnviaCardapio(dm->conexao, dm->api), platform::ErroLumerio);
    // The category and X-SALADA: neither its optionals nor MISTO follow.
    EXPECT_EQ(app.chamadas().size(), 2);
}
