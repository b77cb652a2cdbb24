// Accepting an app order: the customer by telephone, the sale with its items and optionals in one
// transaction, the status 'P' after the commit, and an order accepted twice.
#include "sincrolar/AceitaPedido.h"
#include "apoio_sincrolar.h"

#include <atomic>

using namespace apoio_sincrolar;
using sincrolar::ResultadoAceite;
using testsupport::ChamadaLumerio;
using testsupport::FakeHttpResponse;

namespace {

// cod is a QJsonValue so that a test can send the external code as text, as an empty text or as
// null.
QJsonObject opcional(qint64 id, const QString &nome, double valor, const QJsonValue &cod)
{
    return QJsonObject{{"id_pedido_detalhe", id}, {"nome", nome}, {"vl_item", valor}, {"cod_externo", cod}};
}

// Two items of three optionals each.
QJsonObject detalhe(qint64 id, const QJsonValue &taxa = 5.5, const QJsonValue &codOpcional = "21")
{
    // Only the first optional, Bacon, takes its code from codOpcional. The other five keep the
    // codes 22 to 26, so a test can spoil one line and watch what happens to the rest.
    QJsonArray itens;
    itens.append(QJsonObject{{"id_pedido_item", 901}, {"url_foto", ""}, {"descricao", "X-Burguer"}, {"vl_unit", 25.9},
                             {"qtd", 2}, {"cod_externo", "11"},
                             {"detalhes", QJsonArray{opcional(1, "Bacon", 3, codOpcional), opcional(2, "Ovo", 2, "22"),
                                                     opcional(3, "Queijo", 2.5, "23")}}});
    itens.append(QJsonObject{{"id_pedido_item", 902}, {"descricao", "Suco"}, {"vl_unit", 8}, {"qtd", 1}, {"cod_externo", "12"},
                             {"detalhes", QJsonArray{opcional(4, "Gelo", 0, "24"), opcional(5, "Açúcar", 0, "25"),
                                                     opcional(6, "Limão", 1, "26")}}});
    // vl_total is a fixed figure, not a sum of the lines: 2 x 25.90 + 8 + 5.50 is already 65.30
    // before any optional. The sale test expects 69.30 back, which shows that the order's stated
    // total is what gets stored.
    QJsonObject o{{"id_pedido", id}, {"nome", "Ana Souza"}, {"endereco", "Rua das Flores, 10"},
                  {"dt_pedido", "2024-10-10T14:20:05"}, {"status", "A"}, {"vl_total", 69.3}, {"itens", itens}};
    // An Undefined fee leaves the key out altogether, which is a different case from a fee of 0.
    if (!taxa.isUndefined())
        o.insert(QStringLiteral("vl_taxa_entrega"), taxa);
    return o;
}

// Adds the products, the customers and a logged-in client to the common fixture. Codes 11 and 12
// match the external codes in detalhe(), so its items find their products.
class Aceite : public Sincrolar {
protected:
    void SetUp() override
    {
        Sincrolar::SetUp();
        // Product 11 has 3 in mat_021 and product 12 has null there; the sale test checks what
        // each becomes in ite_013.
        db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_008, mat_021) values "
                                    "(11, 1, 'X-BURGUER', 25.9, 3), (12, 1, 'SUCO', 8, null)"));
        // Each customer stands for one case of the telephone search: 40 and 41 share the same
        // digits in different formats, 42 differs in sit_001 and 43 belongs to company 2.
        db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_012, sit_001) values "
                                    "(40, 1, 'ZULEICA', '11987654321', 4), (41, 1, 'BRUNO', '(11) 98765-4321', 5), "
                                    "(42, 1, 'CARLA', '1133334444', 3), (43, 2, 'ADA', '11987654321', 4)"));
        // Accepting an order sends its status through dm->api, so the client is logged in
        // beforehand. The account was already read by the base SetUp().
        dm->login();
    }

    // Parses the JSON with lePedidoLumerio and hands over the customer's id directly, so these
    // tests do not depend on the telephone search.
    ResultadoAceite aceita(const QJsonObject &d, int cliente = 40, QString *erro = nullptr)
    {
        return sincrolar::GravaEConfirma(dm->conexao, dm->api, cliente, platform::lePedidoLumerio(d), erro);
    }
};

} // namespace

// Punctuation is ignored and either side may be the longer one. "87654321" matches because its 8
// digits end the other number, while "7654321" also ends it but has only 7. "1198765432" is long
// enough but is the beginning of the other number, not its end. Two numbers of equal length must
// have the same digits.
TEST(TelefonesConferem, DigitsOfTheShorterEndTheLongerWithAtLeastEight)
{
    struct Caso {
        const char *a, *b;
        bool confere;
    };
    const Caso casos[] = {
        {"(11) 98765-4321", "11987654321", true},
        {"+55 11 98765-4321", "11987654321", true},
        {"98765-4321", "11987654321", true},
        {"98765", "11987654321", false},
        {"", "11987654321", false},
        {"", "", false},
        {"1198765432", "11987654321", false},
        {"87654321", "11987654321", true},
        {"7654321", "11987654321", false},
        {"11987654321", "21987654321", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(sincrolar::TelefonesConferem(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.confere) << c.a << " / " << c.b;
}

// An answer of 0 means that nobody was found. "98765" gives 0 although it ends no stranger's
// number either, because five digits are too few to tell customers apart.
TEST_F(Aceite, CustomerFoundByTheTelephoneDigitsFirstByName)
{
    struct Caso {
        const char *telefone;
        int cliente;
    };
    // ZULEICA and BRUNO both match: BRUNO comes first by name (blocked customers count); CARLA is inactive and
    // ADA belongs to another company.
    const Caso casos[] = {
        {"(11) 98765-4321", 41}, {"+55 11 98765-4321", 41}, {"11987654321", 41},
        {"98765", 0},            {"", 0},                    {"(11) 3333-4444", 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(sincrolar::ProcuraClientePorTelefone(dm->conexao, QString::fromUtf8(c.telefone)), c.cliente) << c.telefone;
}

TEST_F(Aceite, NewCustomerFromTheOrder)
{
    // The telephone has only five digits, too short for the search to match, yet it must still be
    // stored just as the order gave it.
    sincrolar::PedidoCapturado p{77, QStringLiteral("98765"), QStringLiteral("Rui Lima"), QStringLiteral("Av. Brasil, 5"),
                                 QStringLiteral("Campinas"), QStringLiteral("casa 2")};
    const int id = sincrolar::CriaClienteDoPedido(dm->conexao, p);
    // Company 1's highest customer is 42, so the next is 43. Company 2 already has a 43, which
    // shows that the numbers are counted per company.
    EXPECT_EQ(id, 43);
    const core::Result r = db().exec(QStringLiteral(
        "select cli_002, cli_012, cep_004, cep_003, cli_009, sexo, tipo_pessoa, b_limite_fiado, dat_001_1::date = current_date, "
        "id_situacao_spc, situacao_ie, sit_001 from clientes where cli_001 = 43 and emp_001 = 1"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("Rui Lima"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("98765"));
    // The address, the city and the complement land in cep_004, cep_003 and cli_009, in that
    // order; the different sample texts would expose a swap.
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("Av. Brasil, 5"));
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("Campinas"));
    EXPECT_EQ(r.field(0, 4).asString(), QStringLiteral("casa 2"));
    EXPECT_EQ(r.field(0, 5).asString(), QStringLiteral("N"));
    EXPECT_EQ(r.field(0, 6).asString(), QStringLiteral("F"));
    EXPECT_TRUE(r.field(0, 7).asBool());
    EXPECT_TRUE(r.field(0, 8).asBool());
    EXPECT_EQ(r.field(0, 9).asInt(), 1);
    EXPECT_EQ(r.field(0, 10).asString(), QStringLiteral("N"));
    // 4 is also the status of ZULEICA, a customer the telephone search accepts, so the new
    // customer can be found next time.
    EXPECT_EQ(r.field(0, 11).asInt(), 4);
    // An order without a name creates nobody.
    p.nome.clear();
    EXPECT_THROW(sincrolar::CriaClienteDoPedido(dm->conexao, p), platform::ErroLumerio);
}

// The sale, two items numbered 1 and 2 and six optionals, written before 'P' reaches the app.
TEST_F(Aceite, SaleItemsAndOptionalsCommittedBeforeTheStatus)
{
    // Starts at -1 so that a status call that never came differs from one that came before any row
    // was visible (0). It is atomic because the callback may run on another thread.
    std::atomic<int> vendasQuandoPChegou{-1};
    app.setAoReceber([&](const ChamadaLumerio &c) {
        if (c.metodo != "PUT")
            return;
        // A second connection sees only committed rows. Counting through the connection that
        // writes the sale would show its rows even before the commit and prove nothing.
        auto outra = testsupport::TestDatabase::instance().connect();
        vendasQuandoPChegou = outra->exec(QStringLiteral("select count(*) from venda v join vendaitem i on i.ven_001 = v.ven_001 "
                                                         "where v.correlation_id_hot = 5001")).field(0, 0).asInt();
    });
    // Company 1 is left at sale 3 and delivery number 41, so the new sale must be 4 and 42.
    // Company 2's sale 4 and number 90 would show up in the results if the counting mixed
    // companies.
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, ven_029) values (3, 1, 'D', 41), (4, 2, 'D', 90)"));
    ASSERT_EQ(aceita(detalhe(5001)), ResultadoAceite::Aceito);

    // The join yields one row for each item, so 2 means that the sale and both its items were
    // already committed.
    EXPECT_EQ(vendasQuandoPChegou, 2);
    const QList<ChamadaLumerio> status = app.chamadas("PUT", QStringLiteral("admin/pedidos/status/"));
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0].caminho, QStringLiteral("admin/pedidos/status/5001"));
    EXPECT_EQ(status[0].corpo, QByteArray(R"({"status":"P"})"));

    const core::Result v = db().exec(QStringLiteral(
        "select ven_001, ven_002, ven_007, cli_001, sit_001, usu_001_1 = (select usu_001 from usuarios where usu_002 = 'LUMERIO'), "
        "ven_008, ven_009, ven_024, ven_023, ven_029, id_caixa_abertura, b_taxa_entrega, terminal_abertura, correlation_id_hot, "
        "ven_004 is not null and dat_001_1 is not null from venda where correlation_id_hot = 5001"));
    ASSERT_EQ(v.rowCount(), 1);
    EXPECT_EQ(v.field(0, 0).asInt(), 4); // counted within company 1
    EXPECT_EQ(v.field(0, 1).asInt(), 0);
    EXPECT_TRUE(v.field(0, 2).asCurrency().isZero());
    EXPECT_EQ(v.field(0, 3).asInt(), 40);
    EXPECT_EQ(v.field(0, 4).asInt(), 8);
    EXPECT_TRUE(v.field(0, 5).asBool());
    // The fee of 5.5 becomes 550 cents in ven_008, and the fee above zero also sets
    // b_taxa_entrega.
    EXPECT_EQ(v.field(0, 6).asCurrency(), platform::Currency::fromCents(550));
    EXPECT_EQ(v.field(0, 7).asCurrency(), platform::Currency::fromCents(6930));
    EXPECT_EQ(v.field(0, 8).asString(), QStringLiteral("D"));
    EXPECT_EQ(v.field(0, 9).asString(), QStringLiteral("N"));
    EXPECT_EQ(v.field(0, 10).asInt(), 42);
    EXPECT_TRUE(v.field(0, 11).isNull());
    EXPECT_TRUE(v.field(0, 12).asBool());
    EXPECT_EQ(v.field(0, 13).asString(), QStringLiteral("LUMERIO"));
    EXPECT_EQ(v.field(0, 14).asInt(), 5001);
    EXPECT_TRUE(v.field(0, 15).asBool());

    const core::Result itens = db().exec(QStringLiteral(
        "select ite_001, mat_001, ite_002, ite_003, ite_005, quantidade_impressao, ite_006, ite_008, sit_001, ite_011, ite_012, "
        "ite_013 from vendaitem where ven_001 = 4 and emp_001 = 1 order by ite_001"));
    ASSERT_EQ(itens.rowCount(), 2);
    EXPECT_EQ(itens.field(0, 0).asInt(), 1);
    EXPECT_EQ(itens.field(0, 1).asInt(), 11);
    EXPECT_EQ(itens.field(0, 2).asQuantity(), platform::Quantity::fromInt(2));
    EXPECT_EQ(itens.field(0, 3).asCurrency(), platform::Currency::fromCents(2590));
    // The line total is 2 x 25.90 = 51.80; the optionals' 7.50 is not added to it, as their values
    // sit in their own rows.
    EXPECT_EQ(itens.field(0, 4).asCurrency(), platform::Currency::fromCents(5180));
    EXPECT_EQ(itens.field(0, 5).asQuantity(), platform::Quantity::fromInt(2));
    EXPECT_EQ(itens.field(0, 6).asString(), QString());
    EXPECT_EQ(itens.field(0, 7).asString(), QStringLiteral("N"));
    EXPECT_EQ(itens.field(0, 8).asInt(), 4);
    EXPECT_EQ(itens.field(0, 9).asString(), QStringLiteral("S"));
    EXPECT_EQ(itens.field(0, 10).asString(), QStringLiteral("N"));
    EXPECT_EQ(itens.field(0, 11).asInt(), 3);
    EXPECT_EQ(itens.field(1, 0).asInt(), 2);
    // The null mat_021 of product 12 is stored as 0.
    EXPECT_EQ(itens.field(1, 11).asInt(), 0); // a product without a production printer

    const core::Result op = db().exec(QStringLiteral(
        "select id_vendaitem, id_opcional, valor from vendaitemopcional where id_venda = 4 and id_empresa = 1 order by id_opcional"));
    ASSERT_EQ(op.rowCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // Sorted by id, codes 21 to 23 belong to item 1 and 24 to 26 to item 2, which checks that
        // each optional hangs on its own item.
        EXPECT_EQ(op.field(i, 0).asInt(), i < 3 ? 1 : 2) << i;
        EXPECT_EQ(op.field(i, 1).asInt(), 21 + i) << i;
    }
    // Row 2 is optional 23, Queijo, whose 2.5 must arrive as 250 cents.
    EXPECT_EQ(op.field(2, 2).asCurrency(), platform::Currency::fromCents(250));
    // The technical user's password is a digest nobody was told; the category exists.
    EXPECT_TRUE(core::EhDigestSenha(valor(QStringLiteral("select usu_004 from usuarios where usu_002 = 'LUMERIO'")).toString()));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from categoria where cat_002 = 'LUMERIO' and emp_001 = 1")), 1);

    // The next order reuses them and takes the next delivery number.
    ASSERT_EQ(aceita(detalhe(5002, QJsonValue::Undefined)), ResultadoAceite::Aceito);
    // The user and the category were created by the first order, so a count of 1 after the second
    // shows they were looked up and not inserted again.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from usuarios where usu_002 = 'LUMERIO'")), 1);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from categoria where cat_002 = 'LUMERIO'")), 1);
    const core::Result v2 = db().exec(QStringLiteral("select ven_029, ven_008, b_taxa_entrega from venda where correlation_id_hot = 5002"));
    ASSERT_EQ(v2.rowCount(), 1);
    // Delivery numbers go from 42 to 43. With no fee in the order, ven_008 is zero and
    // b_taxa_entrega is false.
    EXPECT_EQ(v2.field(0, 0).asInt(), 43);
    EXPECT_TRUE(v2.field(0, 1).asCurrency().isZero());
    EXPECT_FALSE(v2.field(0, 2).asBool());
}

// A code of zero means the optional is left out and the sale goes through, while a code that is
// not a number refuses the whole order.
TEST_F(Aceite, OptionalCodeZeroSkippedNonNumericRollsEverythingBack)
{
    ASSERT_EQ(aceita(detalhe(6001, 0, "0")), ResultadoAceite::Aceito);
    // Six optionals less Bacon, whose code is "0", leaves 5.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from vendaitemopcional o join venda v on v.ven_001 = o.id_venda "
                                   "where v.correlation_id_hot = 6001")), 5);

    // The same order number serves all three rounds, since each one must leave no sale behind.
    for (const QJsonValue &cod : {QJsonValue("x1"), QJsonValue(""), QJsonValue(QJsonValue::Null)}) {
        // The accepted order above has already sent a PUT; clearing the record makes the check for
        // no calls speak of this round alone.
        app.limpaChamadas();
        QString erro;
        EXPECT_EQ(aceita(detalhe(6002, 0, cod), 40, &erro), ResultadoAceite::NaoGravado);
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot = 6002")), 0);
        // Looks for items without a sale, which would remain if the item rows were written outside
        // the sale's transaction.
        EXPECT_EQ(conta(QStringLiteral("select count(*) from vendaitem i where not exists "
                                       "(select 1 from venda v where v.ven_001 = i.ven_001 and v.emp_001 = i.emp_001)")), 0);
        // The app must not hear 'P' for an order that was not stored.
        EXPECT_TRUE(app.chamadas("PUT", QStringLiteral("admin/")).isEmpty());
    }
}

// The app refusing 'P' leaves the sale; accepting again writes nothing and only sends 'P' again.
TEST_F(Aceite, RefusedStatusKeepsTheSaleAndASecondAcceptanceOnlyResendsIt)
{
    // The callback holds recusa by reference, so clearing it later changes the server's behaviour
    // without a new script.
    bool recusa = true;
    app.setRoteiro([&](const ChamadaLumerio &c) -> std::optional<FakeHttpResponse> {
        if (c.metodo == "PUT" && recusa)
            return FakeHttpResponse::text(500, "{\"erro\":\"indisponível\"}", "application/json");
        // Without a scripted response the fake server answers as usual, so only the refused PUT is
        // altered.
        return std::nullopt;
    });
    QString erro;
    EXPECT_EQ(aceita(detalhe(7001), 40, &erro), ResultadoAceite::StatusRecusado);
    // The error text is the body of the app's answer, passed on unchanged.
    EXPECT_EQ(erro, QStringLiteral("{\"erro\":\"indisponível\"}"));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot = 7001")), 1);

    recusa = false;
    // Two more acceptances follow: the first completes the refused status, and the second shows
    // that repeating a finished one is harmless to the stored rows.
    EXPECT_EQ(aceita(detalhe(7001)), ResultadoAceite::Aceito);
    EXPECT_EQ(aceita(detalhe(7001)), ResultadoAceite::Aceito);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot = 7001")), 1);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from vendaitem i join venda v on v.ven_001 = i.ven_001 "
                                   "where v.correlation_id_hot = 7001")), 2);
    // One refused call and two accepted ones make 3, so each acceptance sends the status exactly
    // once, even when the app answers 500.
    EXPECT_EQ(app.chamadas("PUT", QStringLiteral("admin/pedidos/status/7001")).size(), 3);
}

// The database itself refuses a second sale of one app order.
TEST_F(Aceite, UniqueIndexRefusesASecondSaleOfTheOrder)
{
    // Stores the order the normal way first, so the row inserted below collides with a real sale.
    ASSERT_EQ(aceita(detalhe(8001)), ResultadoAceite::Aceito);
    try {
        // Sale number 999 is free, so the collision can come only from the same app order under
        // the terminal LUMERIO.
        db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, terminal_abertura, correlation_id_hot) "
                                    "values (999, 1, 'LUMERIO', 8001)"));
        ADD_FAILURE() << "segunda venda aceita";
    } catch (const core::DbError &e) {
        // Checks the kind of error too, so that an insert refused for another reason does not pass
        // as the index at work.
        EXPECT_TRUE(e.isUniqueViolation());
    }
    // Other terminals' sales with the same number are not app orders.
    EXPECT_NO_THROW(db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, terminal_abertura, correlation_id_hot) "
                                                "values (998, 1, 'CAIXA1', 8001)")));
}
