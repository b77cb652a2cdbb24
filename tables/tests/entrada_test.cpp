// Entering a table or comanda number on the map: find, open, reopen, release or refuse.
#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/VendaMesa.h"

#include <functional>
#include <vector>

using namespace mesa;
using core::MsgResult;
using tables::ResultadoEntrada;

namespace {

class entrada : public Fixture {};

// One row of the table test below. prepara is called for every case and must hold a function,
// while confere may be null when the messages and the counts already say enough.
struct CasoEntrada {
    const char *nome;
    QString tipo;
    QString texto;
    std::function<void(testsupport::ScriptedDialogs &)> prepara;
    QStringList mensagens;         // message boxes and questions, in order
    // An abandoned entry returns no result, so no case sets both this and nova.
    bool abandona;                 // core::Abort
    bool nova;                     // a new sale was opened
    std::function<void(const ResultadoEntrada &)> confere;
};

const QString RESERVA = QStringLiteral("A mesa está reservada, gostaria de abrir mesmo assim?");

} // namespace

TEST_F(entrada, EachNumberReachesThePartsOutcome)
{
    // For cases that need no extra sales or answers; an empty std::function would throw when
    // called.
    const auto nada = [](testsupport::ScriptedDialogs &) {};
    // Table numbers and row ids differ: number 2 is row 12 and number 5 is row 15. The cases
    // therefore type the number and look for the id in the database. Comandas have no such row id,
    // and ven_026 holds their number itself.
    const std::vector<CasoEntrada> casos = {
        {"open table goes straight to item entry", "M", "1",
         [](testsupport::ScriptedDialogs &) { insereVenda(100, "M", 11, 8); }, {}, false, false,
         [](const ResultadoEntrada &r) { EXPECT_EQ(r.id_venda, 100); EXPECT_EQ(r.linha.nro_nome_mesa, QStringLiteral("1")); }},
        {"free table opens without a question", "M", "2", nada, {}, false, true,
         [](const ResultadoEntrada &r) {
             EXPECT_EQ(valor("select ven_025 from venda where ven_001 = :v", {{"v", r.id_venda}}).toInt(), 12);
             EXPECT_EQ(r.linha.status, 8);
         }},
        {"reserved table asks and is cleared", "M", "3",
         [](testsupport::ScriptedDialogs &d) { d.answer(MsgResult::Yes); }, {RESERVA}, false, true,
         [](const ResultadoEntrada &r) {
             EXPECT_EQ(valor("select sit_001 from mesa where mes_001 = 13").toInt(), 4);
             // coalesce yields null just when all four columns are null, so one check proves that
             // the whole reservation was wiped.
             EXPECT_FALSE(valor("select coalesce(nome_reserva, telefone_reserva, data_reserva::text, hora_reserva::text) "
                                "from mesa where mes_001 = 13").isValid());
             EXPECT_EQ(valor("select ven_025 from venda where ven_001 = :v", {{"v", r.id_venda}}).toInt(), 13);
         }},
        {"reserved table kept when the answer is No", "M", "3",
         [](testsupport::ScriptedDialogs &d) { d.answer(MsgResult::No); }, {RESERVA}, true, false,
         [](const ResultadoEntrada &) {
             EXPECT_EQ(valor("select count(*) from venda").toInt(), 0);
             // The name and the status are joined into one text: JOAO followed by 19. Both must
             // still be there, so a refusal changes nothing on the table.
             EXPECT_EQ(valor("select nome_reserva || sit_001 from mesa where mes_001 = 13").toString(), QStringLiteral("JOAO19"));
         }},
        {"account printed asks to reopen", "M", "5",
         [](testsupport::ScriptedDialogs &d) {
             // Status 21 is a sale whose account was printed. Reopening takes a Yes and then a
             // password, and it must return the same sale 101 to status 8 and not open another.
             insereVenda(101, "M", 15, 21);
             d.answer(MsgResult::Yes);
             respondeSenha(d, QStringLiteral("SARA"), QStringLiteral("sup"));
         },
         {QStringLiteral("A mesa encontra-se fechada, deseja reabrir a mesa selecionada?")}, false, false,
         [](const ResultadoEntrada &r) {
             EXPECT_EQ(r.id_venda, 101);
             EXPECT_EQ(valor("select sit_001 from venda where ven_001 = 101").toInt(), 8);
         }},
        {"awaiting release asks to release and ends the entry", "M", "5",
         [](testsupport::ScriptedDialogs &d) {
             // The final 1 goes to ven_015, the mark of a table waiting for release. Yes sets it
             // to 0, but the entry still ends in an abort, so the number must be typed again to
             // use the table.
             insereVenda(102, "M", 15, 1, 1);
             d.answer(MsgResult::Yes);
         },
         {QStringLiteral("Deseja liberar esta mesa?")}, true, false,
         [](const ResultadoEntrada &) { EXPECT_EQ(valor("select ven_015 from venda where ven_001 = 102").toInt(), 0); }},
        {"unknown table", "M", "9", nada, {QStringLiteral("Mesa inexistente!")}, true, false, nullptr},
        {"inactive table", "M", "4", nada, {QStringLiteral("Mesa inexistente!")}, true, false, nullptr},
        {"text that is not a number", "M", "1a", nada, {QStringLiteral("Mesa inexistente!")}, true, false, nullptr},
        {"comanda below the range", "C", "0", nada, {QStringLiteral("Comanda inexistente!")}, true, false, nullptr},
        {"comanda above the range", "C", "101", nada, {QStringLiteral("Comanda inexistente!")}, true, false, nullptr},
        {"first comanda of the range", "C", "1", nada, {}, false, true,
         [](const ResultadoEntrada &r) {
             EXPECT_EQ(valor("select ven_026 from venda where ven_001 = :v", {{"v", r.id_venda}}).toInt(), 1);
             // A comanda leaves the table column null, so a sale is tied to a table or to a
             // comanda and not to both.
             EXPECT_FALSE(valor("select ven_025 from venda where ven_001 = :v", {{"v", r.id_venda}}).isValid());
             EXPECT_EQ(r.linha.descricao_mesa, QStringLiteral("COMANDA 1"));
         }},
        {"last comanda of the range", "C", "100", nada, {}, false, true,
         [](const ResultadoEntrada &r) { EXPECT_EQ(r.numero, 100); EXPECT_EQ(r.tipo, QStringLiteral("C")); }},
        {"open comanda", "C", "7", [](testsupport::ScriptedDialogs &) { insereVenda(103, "C", 7, 8); }, {}, false, false,
         [](const ResultadoEntrada &r) { EXPECT_EQ(r.id_venda, 103); }},
    };
    for (const CasoEntrada &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every case starts from fresh data, because earlier ones open sales and clear the
        // reservation on table 3.
        criaFixture();
        dialogos.clear();
        caso.prepara(dialogos);
        // Counted after prepara, so the sales it inserts are not mistaken for one opened by the
        // entry.
        const int antes = valor("select count(*) from venda").toInt();
        tables::ContextoMesa ctx = contexto();
        std::optional<ResultadoEntrada> r;
        bool abandonou = false;
        // The abort is caught here and not left to a wrapper, since whether it happens is part of
        // what each case checks. An exception of another type still fails the test.
        try {
            r = tables::entraMesaComanda(ctx, caso.texto, caso.tipo);
        } catch (const core::Abort &) {
            abandonou = true;
        }
        EXPECT_EQ(abandonou, caso.abandona);
        EXPECT_EQ(mensagens(dialogos), caso.mensagens);
        for (const testsupport::ShownDialog &s : dialogos.shown()) {
            if (s.text.endsWith(QStringLiteral("inexistente!"))) {
                EXPECT_EQ(s.title, QStringLiteral("Controle de Mesas"));
            }
        }
        EXPECT_EQ(valor("select count(*) from venda").toInt(), antes + (caso.nova ? 1 : 0));
        if (!abandonou) {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->vendaAberta, caso.nova);
            // The returned row must describe the very sale whose id is returned, whether that sale
            // was found, reopened or newly created.
            EXPECT_EQ(r->linha.id_venda, r->id_venda);
            EXPECT_FALSE(r->garcomNaEntrada);
        }
        if (caso.confere)
            caso.confere(r ? *r : ResultadoEntrada{});
    }
}

TEST_F(entrada, EmptyTextDoesNothing)
{
    tables::ContextoMesa ctx = contexto();
    // Blank text gives an empty result and not an abort, so leaving the field untouched is no
    // error and shows no message.
    EXPECT_FALSE(tables::entraMesaComanda(ctx, QStringLiteral("  "), QStringLiteral("M")).has_value());
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(entrada, RequiredWaiterIsAskedAndRecordedAsTheOpeningUser)
{
    settings_print::chaves::CKEXIGIRGARCOMLANCARITEM.gravar(true);
    settings_print::chaves::CKEXIGIRNOMEMESA.gravar(true);
    // Both settings are stored before lerConfiguracaoMesa runs, because the context works from the
    // configuration handed to it here.
    tables::ContextoMesa ctx = contexto(tables::lerConfiguracaoMesa());

    respondeSenha(dialogos, QStringLiteral("PEDRO"), QStringLiteral("ped"));
    const std::optional<ResultadoEntrada> r = tables::entraMesaComanda(ctx, QStringLiteral("2"), QStringLiteral("M"));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->garcomNaEntrada);
    EXPECT_EQ(r->id_garcom, GARCOM);
    // This comes from the setting that demands a table name: the entry reports that a title is
    // needed and leaves the asking to its caller.
    EXPECT_TRUE(r->pedeTitulo);
    // The waiter who gave the password is recorded as the opening user, in place of the operator
    // of the context.
    EXPECT_EQ(valor("select usu_001_1 from venda where ven_001 = :v", {{"v", r->id_venda}}).toInt(), GARCOM);

    // A comanda takes no waiter unless its own setting says so; the operator opens it.
    dialogos.clear();
    // The context is the same as before, so the difference comes from the kind of sale alone.
    const std::optional<ResultadoEntrada> c = tables::entraMesaComanda(ctx, QStringLiteral("8"), QStringLiteral("C"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(valor("select usu_001_1 from venda where ven_001 = :v", {{"v", c->id_venda}}).toInt(), OPERADOR);

    // The operator is no waiter: the entry is abandoned and nothing is opened.
    respondeSenha(dialogos, QStringLiteral("ANA"), QStringLiteral("ana"));
    // The count that follows looks at row id 15, which is table 5, and shows that the abort comes
    // before a sale is created.
    EXPECT_THROW(tables::entraMesaComanda(ctx, QStringLiteral("5"), QStringLiteral("M")), core::Abort);
    EXPECT_EQ(valor("select count(*) from venda where ven_025 = 15").toInt(), 0);
}
