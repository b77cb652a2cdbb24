// The quote search: headings by status, the target filter, the validity check against the terminal's clock,
// the bound search texts and what "Todos" lists.
#include "counter/tests/orcamento_apoio.h"

#include "counter/Orcamento.h"
#include "counter/uConsultaorcamento.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace core;
using namespace counter;
using namespace orc;

namespace {

// Checks the quote search dialog against rows written straight to the database. The dialog lists
// quotes as soon as it is built, so a test that needs rows inserts them first. The helpers run a
// search through the combo box, text box and button, then read the ids back from the dialog's own
// query. A pick is judged by Tag and id_orcamentoretorno, a refusal by the messages recorded in
// dialogos.
class consulta : public Fixture {
protected:
    // Row order is kept, so comparing with a QList checks the sort as well as the content: 43, 42
    // would not equal {42, 43}.
    static QList<int> ids(const Result &r)
    {
        QList<int> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.field(i, QStringLiteral("id_orcamento")).asInt();
        return out;
    }
    static QList<int> listados(TfrmConsultaorcamento &c) { return ids(c.qrOrcamentos->result()); }
    // campo is the combo index: 0 searches by code, 1 by name and 2 lists all, where the text may
    // be empty. Both inputs must be set before the click that runs the search.
    static void pesquisa(TfrmConsultaorcamento &c, int campo, const QString &texto)
    {
        c.cbCampo->setCurrentIndex(campo);
        c.edBusca->setText(texto);
        c.btPesquisar->click();
    }
};

} // namespace

TEST_F(consulta, HeadingsByStatus)
{
    const struct {
        int situacao;
        const char *titulo, *dica, *acao;
    } casos[] = {{11, "ORÇAMENTOS CONCLUÍDOS", "F2| SELECIONAR ORÇAMENTO", "F2(SELECIONAR)"},
                 {4, "ORÇAMENTOS PENDENTES", "F2| ALTERAR ORÇAMENTO", "F2(ALTERAR)"},
                 {0, "ORÇAMENTOS EM DIGITAÇÃO", "F2| ALTERAR ORÇAMENTO", "F2(ALTERAR)"}};
    for (const auto &c : casos) {
        TfrmConsultaorcamento f(nullptr, c.situacao, QStringLiteral("P"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Consulta de orçamento"));
        // The table holds narrow UTF-8 literals with accents, so they go through fromUtf8; read as
        // Latin-1, each accented letter would become two characters.
        EXPECT_EQ(f.lbTitulo->text(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f.lbDica->text(), QString::fromUtf8(c.dica));
        EXPECT_EQ(f.btSelecionar->text(), QString::fromUtf8(c.acao));
    }
}

TEST_F(consulta, ConcludedForTheCheckoutNeverListsThoseForTheInvoiceDesk)
{
    // Quote 1 is the one match for status 11 and target P: quote 2 differs in target, 3 in status
    // and 4 in company.
    insereOrcamento(1, 11, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}});
    insereOrcamento(2, 11, QStringLiteral("N"), QVariant(), {{1, "1", "10", "0"}});
    insereOrcamento(3, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}});
    insereOrcamento(4, 11, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}}, 80, EMP2);
    TfrmConsultaorcamento p(nullptr, 11, QStringLiteral("P"));
    EXPECT_EQ(listados(p), QList<int>{1});
    // The target filter has to hold in all three search modes, even when code 2 is asked for by
    // number.
    for (int campo : {0, 1, 2}) {
        pesquisa(p, campo, campo == 0 ? QStringLiteral("2") : QString());
        EXPECT_FALSE(listados(p).contains(2)) << campo;
    }
    TfrmConsultaorcamento n(nullptr, 11, QStringLiteral("N"));
    EXPECT_EQ(listados(n), QList<int>{2});
    // The items of the quote in focus.
    EXPECT_EQ(n.qrItens->rowCount(), 1);
    EXPECT_EQ(n.qrItens->field(0, QStringLiteral("mat_003")).asString(), QStringLiteral("REFRIGERANTE LATA 350ML GELADO"));
}

TEST_F(consulta, ConcludedQuoteMustStillBeValidOnTheTerminalsDate)
{
    // Yesterday is refused and today accepted, so the validity date itself still counts. A null
    // date does not expire.
    const struct {
        QVariant validade;
        bool aceito;
    } casos[] = {{hoje.addDays(-1), false}, {hoje, true}, {hoje.addDays(5), true}, {QVariant(), true}};
    int id = 10;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.validade.toString().toStdString());
        dialogos.clear();
        // Leaves this case's quote as the sole row, so the click cannot pick one from an earlier
        // case.
        db().execRaw(QStringLiteral("delete from orcamento_item; delete from orcamento"));
        insereOrcamento(++id, 11, QStringLiteral("P"), c.validade, {{1, "1", "10", "0"}});
        TfrmConsultaorcamento f(nullptr, 11, QStringLiteral("P"));
        f.btSelecionar->click();
        EXPECT_EQ(f.Tag, c.aceito ? 1 : 0);
        EXPECT_EQ(f.id_orcamentoretorno, c.aceito ? id : 0);
        if (!c.aceito) {
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Este orçamento já está vencido!"));
            EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
        } else {
            EXPECT_EQ(dialogos.count(), 0);
        }
    }
}

TEST_F(consulta, PendingQuotesArePickedWhateverTheirValidity)
{
    // The validity check belongs to status 11; under 4 a quote dated 2020 is returned without a
    // message.
    insereOrcamento(20, 4, QStringLiteral("P"), QDate(2020, 1, 1), {{1, "1", "10", "0"}});
    TfrmConsultaorcamento f(nullptr, 4, QString());
    f.btSelecionar->click();
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(f.id_orcamentoretorno, 20);
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(consulta, NothingListedToPick)
{
    TfrmConsultaorcamento f(nullptr, 4, QString());
    f.btSelecionar->click();
    EXPECT_EQ(f.Tag, 0);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não existe orçamento para ser alterado"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Alerta"));
}

TEST_F(consulta, SearchByCodeAndByName)
{
    insereOrcamento(31, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}}, 70);
    insereOrcamento(32, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}}, 71);
    insereOrcamento(33, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}}, 72);
    TfrmConsultaorcamento f(nullptr, 4, QString());
    // One form serves all the cases, so each search must replace the filter before it. "3a2" would
    // find 32 if letters were merely dropped, and "_" would match all three names if it worked as
    // a wildcard.
    const struct {
        int campo;
        const char *texto;
        QList<int> esperado;
    } casos[] = {
        {0, "32", {32}},
        {0, "3a2", {}},          // a code with letters is 0
        {0, "32 or 1=1", {}},
        {1, "joao", {31}},
        {1, "d'av", {32}},       // a quote in the name is bound, not SQL
        {1, "100%", {33}},
        {1, "%", {33}},          // LIKE characters are matched as they are
        {1, "_", {}},
        {1, "x' or '1'='1", {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        pesquisa(f, c.campo, QString::fromUtf8(c.texto));
        EXPECT_EQ(listados(f), c.esperado);
    }
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(consulta, AllUnderConcludedListsNoQuoteStillBeingTyped)
{
    // One quote per status, so the listed ids show which statuses each mode lets through.
    insereOrcamento(41, 11, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}});
    insereOrcamento(42, 0, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}});
    insereOrcamento(43, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10", "0"}});
    TfrmConsultaorcamento c(nullptr, 11, QStringLiteral("P"));
    pesquisa(c, 2, QString());
    EXPECT_EQ(listados(c), QList<int>{41});
    // Under 4 "Todos" lists the quotes being typed too; the first listing does not.
    TfrmConsultaorcamento p(nullptr, 4, QString());
    EXPECT_EQ(listados(p), QList<int>{43});
    pesquisa(p, 2, QString());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(listados(p), (QList<int>{42, 43}));
}
