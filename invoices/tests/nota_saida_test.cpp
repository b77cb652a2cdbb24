// The outgoing invoice editor: the note stored at its first item with the next number, removal with
// renumbering, the CFOP rules, the vehicle state and the locked statuses.
#include "core/AppContext.h"
#include "core/FmScriptsSql.h"
#include "core/Projeto.h"
#include "invoices/uDetalheNotaSaida.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

// Base of the outgoing invoice tests. The database, the company's number counter and the global
// project record outlive a test, so SetUp rewrites them each time. Notes come either from the
// editor itself or from notaComItens, and the results are read from the widgets, from dialogos and
// by SQL.
class NotaSaidaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter starts at 41 with series 2, so the next note is offered as 42. The tax
        // regime is set back to 3 here because another test stores null in it. Product 10 has
        // price 25, CST 0 and CFOP 5102, values the item tests expect to see again. Items,
        // documents and installments are deleted before their notes.
        db().execRaw(QStringLiteral(
            "delete from nota_saida_item; delete from nota_saida_doc_referenciado; delete from nota_saida_duplicata; "
            "delete from nota_saida; delete from materiais where emp_001 = 1; delete from clientes where emp_001 = 1; "
            "delete from unidades where emp_001 = 1; "
            "delete from cfop where cfop_codigo in ('5102','5202','6411','1102'); "
            "update empresas set crt_codigo = 3, numero_nfe = 41, serie_nfe = 2 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'),('5202','DEVOLUCAO'),"
            "  ('6411','DEVOLUCAO ST'),('1102','COMPRA'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "insert into clientes (cli_001, emp_001, cli_002, cli_004, cep_004, cli_008, cidade_desc) values "
            "  (1, 1, 'ANA', '12345678909', 'RUA A', '10', 'CAMPINAS'); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, cst_consumidor, "
            "  cso_codigo, pis_codigo_saida, cof_codigo_saida, icms, cfop_consumidor, sit_001) values "
            "  (10, 1, 'CADEIRA', 'CAD', 25, 1, 1, '94017100', 0, 102, 1, 1, 18, '5102', 4)"));
        // Replaces the whole global record before setting company and user, so nothing set by an
        // earlier test remains.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
    }
    // Types a text and leaves the field. setText does not emit editingFinished by itself, and
    // without the signal neither lookup nor check would run.
    static void digita(QLineEdit *e, const QString &t)
    {
        e->setText(t);
        emit e->editingFinished();
    }
    // Stores a note and its items by SQL, with neither the editor's checks nor the company's
    // counter involved; the number is 5 for each note made here. Item i is worth 10 times i, while
    // the header says 10 times the item count. For one item both are 10; for three the items are
    // 10, 20 and 30 and the header says 30.
    int notaComItens(int itens, const char *cfop = "5102", int situacao = 0)
    {
        const int id = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, cfop, id_situacao, "
                                                "valor_total, valor_produtos) values (1, 7, 1, 5, :c, :s, :t, :t) "
                                                "returning id_nota_saida"),
                                 Params{{"c", QString::fromLatin1(cfop)}, {"s", situacao},
                                        {"t", QVariant::fromValue(Currency::fromInt(10 * itens))}})
                           .field(0, 0)
                           .asInt();
        // Items are numbered from 1 without gaps, the order that removal has to keep.
        for (int i = 1; i <= itens; ++i)
            db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, "
                                     "valor_unitario, valor_total) values (:id, 1, :i, 10, :v, :v)"),
                      Params{{"id", id}, {"i", i}, {"v", QVariant::fromValue(Currency::fromInt(10 * i))}});
        return id;
    }
    // Keeps the dialogs and the queued answers for the whole test. Counts add up until clear() is
    // called.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// Needs no fixture: both rules are plain functions of their text and touch neither window nor
// database.
TEST(RegrasNotaSaida, CfopsThatNeedReferencesAndPlateStates)
{
    EXPECT_TRUE(cfopExigeReferenciado(QStringLiteral("5202")));
    EXPECT_TRUE(cfopExigeReferenciado(QStringLiteral("6556")));
    // 6411 is refused as a match although its description in SetUp also says return, so the rule
    // goes by the code and not by the wording.
    EXPECT_FALSE(cfopExigeReferenciado(QStringLiteral("6411")));
    EXPECT_FALSE(cfopExigeReferenciado(QStringLiteral("5102")));
    // An empty state is valid, which lets a note with no vehicle data be saved. EX is accepted
    // beside the states.
    EXPECT_TRUE(ufPlacaValida(QString()));
    EXPECT_TRUE(ufPlacaValida(QStringLiteral("EX")));
    EXPECT_TRUE(ufPlacaValida(QStringLiteral("TO")));
    EXPECT_FALSE(ufPlacaValida(QStringLiteral("XX")));
}

TEST_F(NotaSaidaTela, NewNoteIsStoredAtItsFirstItemWithTheNextNumber)
{
    TfrmDetalheNotaSaida f(nullptr, 7, 0);
    f.show();
    // 42 is the counter's 41 plus one. It is only a proposal: opening the window reserves nothing,
    // and the number finally stored is 43.
    EXPECT_EQ(f.edNumero->text(), QStringLiteral("42"));
    EXPECT_EQ(f.edSerie->text(), QStringLiteral("2"));
    // The open editor can be reached through this global pointer while the window lives.
    EXPECT_EQ(frmDetalheNotaSaida, &f);
    digita(f.edCodCliente, QStringLiteral("1"));
    EXPECT_EQ(f.edNomeCliente->text(), QStringLiteral("ANA"));
    // The address joins street, number and city from the client row with single blanks.
    EXPECT_EQ(f.edEnderecoCliente->text(), QStringLiteral("RUA A 10 CAMPINAS"));
    digita(f.edCfop, QStringLiteral("5102"));
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("VENDA"));
    // Another terminal stores a note meanwhile: this one still gets a number of its own.
    db().exec(QStringLiteral("update empresas set numero_nfe = 42 where emp_001 = 1"));
    // Answers are queued in the order the click will need them: first the question about storing
    // the note, then the item editor.
    dialogos.answer(core::MsgResult::Yes); // save before the first item
    // Acts for the user inside the item editor while the click below is still running: product 10,
    // quantity 2, save. At a price of 25 the note total becomes 50.
    dialogos.answerDialog([](QDialog *d) {
        auto *item = static_cast<TfrmDetalheNotaSaidaItem *>(d);
        // The field takes the product's id. As with the header fields, the signal must follow the
        // text or the price would not be fetched.
        item->edIdMaterial->setText(QStringLiteral("10"));
        emit item->edIdMaterial->editingFinished();
        // A spin box does not emit editingFinished on setValue, so it is sent by hand for the
        // total to be worked out.
        item->edQuantidade->setValue(2);
        emit item->edQuantidade->editingFinished();
        item->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btAdicionarItem->click();
    // Reads the note beside the company's counter. The other terminal left the counter at 42, so
    // both the note's number and the counter must now be 43.
    const core::Result r = db().exec(QStringLiteral("select n.numero, n.valor_total, n.id_usuario, e.numero_nfe, n.serie "
                                                    "from nota_saida n join empresas e on e.emp_001 = n.id_empresa"));
    ASSERT_EQ(r.rowCount(), 1) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(r.field(0, 0).asInt(), 43);
    EXPECT_EQ(r.field(0, 1).asCurrency(), M("50"));
    EXPECT_EQ(r.field(0, 2).asInt(), 7);
    EXPECT_EQ(r.field(0, 3).asInt(), 43);
    EXPECT_EQ(r.field(0, 4).asInt(), 2);
    EXPECT_EQ(f.qrItens->rowCount(), 1);
    // Freight typed: apportioned and added to the total on save.
    digita(f.edValorFrete, QStringLiteral("10"));
    // The displayed text is parsed back into money before comparing, so the check is on the amount
    // and not on its format: 50 plus freight 10 is 60.
    EXPECT_EQ(Currency::fromString(f.edValorTotal->text()), M("60"));
    f.btSalvar->click();
    // With a single item the whole freight of 10 falls on it.
    EXPECT_EQ(db().exec(QStringLiteral("select valor_frete from nota_saida_item")).field(0, 0).asCurrency(), M("10"));
    EXPECT_EQ(db().exec(QStringLiteral("select valor_total from nota_saida")).field(0, 0).asCurrency(), M("60"));
}

TEST_F(NotaSaidaTela, MoneyQuantitiesAndWeightsShowInTheLocalesForm)
{
    // The amounts are chosen to show the format: 1234.5 needs a thousands separator and a padded
    // decimal, 0.125 uses three decimals and 12 has none of its own.
    const int id = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, cfop, id_situacao, "
                                            "valor_total, valor_produtos, transp_peso_bruto, transp_peso_liquido) "
                                            "values (1, 7, 1, 5, '5102', 0, 1234.5, 1234.5, 0.125, 12) returning id_nota_saida"))
                       .field(0, 0)
                       .asInt();
    // 2.5 units at 493.8 give the total of 1234.5. The line weight is 2.5 times 0.125, which is
    // 0.3125 and shows as 0,313.
    db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, quantidade, "
                             "peso_unitario_liquido, valor_unitario, valor_total) values (:id, 1, 1, 10, 2.5, 0.125, 493.8, 1234.5)"),
              Params{{"id", id}});
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    // Money shows two decimals and weights three. Freight and discount were not written by the
    // insert and still show as 0,00.
    const QList<QPair<QLineEdit *, const char *>> campos{
        {f.edValorProdutos, "1.234,50"}, {f.edValorTotal, "1.234,50"}, {f.edValorFrete, "0,00"},
        {f.edValorDesconto, "0,00"},     {f.edPesoBruto, "0,125"},     {f.edPesoLiquido, "12,000"}};
    for (const auto &[campo, texto] : campos)
        EXPECT_EQ(campo->text(), QString::fromLatin1(texto)) << campo->objectName().toStdString();
    ASSERT_EQ(f.qrItens->rowCount(), 1);
    // Finds the cell by column name, so reordering the grid's columns does not break the test.
    const auto celula = [&](const char *coluna) {
        return f.qrItens->data(f.qrItens->index(0, f.qrItens->result().columnIndex(QString::fromLatin1(coluna)))).toString();
    };
    EXPECT_EQ((QStringList{celula("quantidade"), celula("peso"), celula("valor_unitario"), celula("subtotal"), celula("valor_total")}),
              (QStringList{"2,500", "0,313", "493,8000", "1.234,50", "1.234,50"})); // the unit price has four decimals
    // Saved as shown: the weights keep their three decimals.
    f.edValorFrete->setText(QStringLiteral("1.000,00"));
    // 1.000,00 must read as one thousand: added to 1.234,50 it gives 2.234,50. If the point were
    // taken as a decimal mark the total would differ.
    emit f.edValorFrete->editingFinished();
    EXPECT_EQ(f.edValorTotal->text(), QStringLiteral("2.234,50"));
    f.btSalvar->click();
    // The values are cast to text so the stored number of decimals is compared too; as numbers, 12
    // and 12.000 would be equal.
    const core::Result r = db().exec(QStringLiteral("select transp_peso_bruto::text, transp_peso_liquido::text, valor_frete::text, "
                                                    "valor_total::text from nota_saida"));
    EXPECT_EQ((QStringList{r.field(0, 0).asString(), r.field(0, 1).asString(), r.field(0, 2).asString(), r.field(0, 3).asString()}),
              (QStringList{"0.125", "12.000", "1000.00", "2234.50"}))
        << dialogos.texts().join('|').toStdString();
}

// Freight, insurance and other expenses are read in the locale's form with two decimals and no minus: a text that
// does not read is refused naming the field, stays in it, and the note is not saved.
TEST_F(NotaSaidaTela, FreightInsuranceAndExpensesThatDoNotReadAreRefusedAndNothingIsSaved)
{
    const int id = notaComItens(1);
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    // Puts header and item amounts into a single text, so one comparison tells whether a refused
    // save changed any of them. concat_ws skips nulls instead of turning the whole text null.
    const QString gravado = QStringLiteral("select concat_ws('/', valor_frete, valor_seguro, valor_despesas, valor_total, "
                                           "(select string_agg(concat_ws(':', valor_frete, valor_total), ',') from nota_saida_item)) "
                                           "from nota_saida");
    const QString antes = db().exec(gravado).field(0, 0).asString();
    // Guards the later comparisons: two empty texts would be equal and prove nothing.
    ASSERT_FALSE(antes.isEmpty());
    // Builds the expected message from the rejected text and the field's caption. The texts go
    // through fromUtf8, as the source literals may hold accents.
    const auto invalido = [](const char *texto, const char *campo) {
        return QStringLiteral("\"%1\" não é um valor válido para \"%2\". Digite só números, com vírgula antes das casas "
                              "decimais (ex.: 1.234,56).")
            .arg(QString::fromUtf8(texto), QString::fromUtf8(campo));
    };
    // The cases cover three kinds of refusal. abc, 1,2,3 and 1.5 do not read at all; in 1.5 the
    // point is a thousands separator not followed by three digits. 0,005 and 2,345 read but have
    // three decimals, and negative values have a message of their own.
    const struct {
        QLineEdit *campo;
        bool aoSair; // checked on leaving the field too
        const char *texto;
        QString mensagem;
    } casos[] = {
        {f.edValorFrete, true, "abc", invalido("abc", "Frete")},
        {f.edValorFrete, true, "1,2,3", invalido("1,2,3", "Frete")},
        {f.edValorFrete, true, "1.5", invalido("1.5", "Frete")},
        {f.edValorFrete, true, "-5,00", QStringLiteral("\"Frete\" não aceita valor negativo.")},
        {f.edValorSeguro, true, "0,005", QStringLiteral("\"Seguro\" aceita no máximo 2 casas decimais.")},
        {f.edValorSeguro, true, "-1", QStringLiteral("\"Seguro\" não aceita valor negativo.")},
        {f.edValorDespesas, false, "abc", invalido("abc", "Outras Despesas")},
        {f.edValorDespesas, false, "2,345", QStringLiteral("\"Outras Despesas\" aceita no máximo 2 casas decimais.")},
    };
    // All cases run in the same open window, so each one has to leave the fields as it found them.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const QString anterior = c.campo->text();
        dialogos.clear();
        digita(c.campo, QString::fromUtf8(c.texto));
        // Freight and insurance are checked on leaving the field and again on saving. The expenses
        // field stays quiet until the save.
        ASSERT_EQ(dialogos.count(), c.aoSair ? 1 : 0);
        if (c.aoSair) {
            EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        }
        EXPECT_EQ(c.campo->text(), QString::fromUtf8(c.texto)); // the text typed stays
        // Cleared so the single message counted next is the one raised by the save.
        dialogos.clear();
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        // The window must not have closed as accepted, and the stored amounts must be what they
        // were before the first case.
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(db().exec(gravado).field(0, 0).asString(), antes);
        // Puts the valid text back; otherwise the next case's save would find this field wrong as
        // well.
        c.campo->setText(anterior);
    }
}

TEST_F(NotaSaidaTela, RemovingItemTwoOfThreeRenumbersAndLowersTheTotals)
{
    const int id = notaComItens(3);
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    // Row 1 counts from zero and is item 2, worth 20. The confirmation text below names the same
    // number.
    f.grItens->setCurrentIndex(f.qrItens->index(1, 0));
    // Only the confirmation needs an answer queued; the notice that the item is gone is merely
    // recorded.
    dialogos.answer(core::MsgResult::Yes);
    f.btRemoverItem->click();
    EXPECT_EQ(dialogos.texts().value(0), QStringLiteral("Confirma a exclusão do item 2?"));
    EXPECT_EQ(dialogos.texts().value(1), QStringLiteral("Item excluído!"));
    ASSERT_EQ(f.qrItens->rowCount(), 2);
    // The former item 3, worth 30, moves up to number 2, so the numbering has no gap.
    EXPECT_EQ(f.qrItens->field(1, QStringLiteral("item")).asInt(), 2);
    EXPECT_EQ(f.qrItens->field(1, QStringLiteral("valor_total")).asCurrency(), M("30"));
    // 40 is the sum of the items left, 10 and 30. Taking 20 off the header's stored 30 would give
    // 10, so the total has to come from the items.
    EXPECT_EQ(Currency::fromString(f.edValorTotal->text()), M("40"));
    // The new total must also reach the header row when the note is saved.
    f.btSalvar->click();
    EXPECT_EQ(db().exec(QStringLiteral("select valor_total from nota_saida")).field(0, 0).asCurrency(), M("40"));
}

TEST_F(NotaSaidaTela, CfopNeedingReferencesCannotBeSavedWithoutThem)
{
    struct Caso {
        const char *cfop;
        bool salva;
    } casos[] = {{"5202", false}, {"6411", true}};
    // Both CFOPs describe returns, but just 5202 is on the list that needs references; 6411 saves
    // with none. Each round stores a new note and clears the messages of the one before.
    for (const Caso &c : casos) {
        dialogos.clear();
        const int id = notaComItens(1, c.cfop);
        TfrmDetalheNotaSaida f(nullptr, 7, id);
        f.show();
        f.btSalvar->click();
        if (c.salva) {
            EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
            EXPECT_EQ(f.result(), QDialog::Accepted);
        } else {
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.shown()[0].text,
                      QStringLiteral("O CFOP 5202 exige que seja informadas as chaves dos documentos fiscais referenciados!"));
            // The editor also brings tab 1 to the front when it refuses the save.
            EXPECT_EQ(f.PageControlNFE->currentIndex(), 1);
        }
    }
}

TEST_F(NotaSaidaTela, EntryCfopOnlyWithAnIncomingPurpose)
{
    TfrmDetalheNotaSaida f(nullptr, 7, notaComItens(1));
    f.show();
    // The note is an outgoing one at this point, so the purchase CFOP is refused and the field is
    // emptied.
    digita(f.edCfop, QStringLiteral("1102"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O CFOP informado não é de saída!"));
    EXPECT_TRUE(f.edCfop->text().isEmpty());
    // The purpose has to change before the CFOP is typed again, since the check looks at the
    // purpose chosen at that moment. The same code is then accepted with no second message.
    f.cbFinalidade->setCurrentIndex(f.cbFinalidade->findText(QStringLiteral("Normal (Entrada)")));
    digita(f.edCfop, QStringLiteral("1102"));
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("COMPRA"));
    // With the incoming purpose the key of the returned note can be typed.
    EXPECT_FALSE(f.edChaveDevolvida->isReadOnly());
}

TEST_F(NotaSaidaTela, VehicleStateIsStoredInUpperCaseAndAnUnknownOneRefused)
{
    const int id = notaComItens(1);
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    // The unknown state is caught on saving, not when the text is set, and the window stays open
    // so it can be corrected.
    f.edPlacaUf->setText(QStringLiteral("XX"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("UF da placa do veículo de transporte inválida!"));
    // Lower case passes the check and is turned to upper case before it is stored. The query needs
    // no filter because SetUp left no other note.
    f.edPlacaUf->setText(QStringLiteral("sp"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(db().exec(QStringLiteral("select transp_placa_uf from nota_saida")).field(0, 0).asString(), QStringLiteral("SP"));
}

TEST_F(NotaSaidaTela, AuthorisedOrCancelledNoteOpensWithEveryActionDisabled)
{
    // Both locked statuses go through the same checks, each on a note of its own.
    for (int situacao : {11, 2}) {
        TfrmDetalheNotaSaida f(nullptr, 7, notaComItens(1, "5102", situacao));
        f.show();
        // The lookup buttons are in the list as well, since they could change the header without
        // any typing. The failure text names the button and the status.
        for (QPushButton *b : {f.btSalvar, f.btAdicionarItem, f.btRemoverItem, f.btEditarItem, f.btAdicionarDoc,
                               f.btRemoverDoc, f.btEditarDoc, f.btAdicionarDuplicata, f.btRemoverDuplicata,
                               f.btEditarDuplicata, f.btBuscaCliente, f.btBuscaCFOP, f.btBuscaTransportador})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << situacao;
        EXPECT_FALSE(f.edCfop->isEnabled());
    }
}

TEST_F(NotaSaidaTela, InstallmentsStopAtTheNoteTotal)
{
    const int id = notaComItens(1);
    // One installment of 10 already covers the note total of 10, so nothing is left to divide.
    db().exec(QStringLiteral("insert into nota_saida_duplicata (id_nota_saida, id_empresa, item, numero_duplicata, "
                             "data_vencimento, valor) values (:id, 1, 1, '1', current_date, 10)"),
              Params{{"id", id}});
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    // No dialog answer is queued, because the installment editor must not open; the one dialog
    // recorded is the message.
    f.btAdicionarDuplicata->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O valor das duplicatas já atingiu o valor total da nota!"));
}

namespace {

// Every caption a user reads on the window: labels, check boxes, tabs and the visible grid heads.
QStringList legendas(QWidget *janela)
{
    QStringList out;
    for (QLabel *l : janela->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    for (QCheckBox *c : janela->findChildren<QCheckBox *>())
        out << c->text();
    for (QTabWidget *t : janela->findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            out << t->tabText(i);
    // Hidden columns are left out, so a key column may keep its raw name as long as the user
    // cannot see it.
    for (QTableView *g : janela->findChildren<QTableView *>())
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Captions that are column names: lower case with an underscore, or a bare lower-case word.
QStringList nomesDeColuna(const QStringList &legendas)
{
    // Static, so the pattern is built once however many windows are checked.
    static const QRegularExpression coluna(QStringLiteral("^[a-z0-9_]+$"));
    QStringList out;
    for (const QString &l : legendas)
        if (l.contains(QLatin1Char('_')) || coluna.match(l).hasMatch())
            out << l;
    return out;
}

// The button sits right beside its field, on the same line.
void confereAoLado(QWidget *campo, QWidget *botao)
{
    // Field and button may have different parents, so both rectangles are first brought to window
    // coordinates.
    QWidget *janela = campo->window();
    const QRect c(campo->mapTo(janela, QPoint(0, 0)), campo->size());
    const QRect b(botao->mapTo(janela, QPoint(0, 0)), botao->size());
    // right() is the last pixel inside the field, so a touching button is at distance 1. For a
    // field from 100 with width 80, right() is 179: a button at 183 is 4 away and passes, one at
    // 192 is 13 away and fails. The centres may differ by 6 pixels in height.
    EXPECT_GE(b.left(), c.right()) << botao->objectName().toStdString();
    EXPECT_LE(b.left() - c.right(), 12) << botao->objectName().toStdString();
    EXPECT_LE(qAbs(b.center().y() - c.center().y()), 6) << botao->objectName().toStdString();
}

} // namespace

TEST_F(NotaSaidaTela, ShippedCfop5102IsTypedAndSavedAndTheEditorsShowCaptions)
{
    // The shipped CFOP table, as a new database has it.
    db().execRaw(QStringLiteral("delete from cfop where cfop_codigo = '5102'"));
    // Only the page of version 2.80 is run, split into single commands. SetUp's own 5102 row was
    // deleted just before, so the description found next can only be the shipped one.
    for (const auto &p : core::TFmScriptsSql::paginas())
        if (p.versao == QLatin1String("2.80"))
            for (const QString &cmd : core::TFmScriptsSql::separarComandos(p.texto))
                db().execRaw(cmd);
    // Stops here if the table was not loaded, before a window is built on wrong data.
    ASSERT_EQ(db().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = '5102'")).field(0, 0).asString(),
              QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros"));

    TfrmDetalheNotaSaida f(nullptr, 7, 0);
    // A fixed size makes the positions measured below repeatable.
    f.resize(1300, 720);
    f.show();
    EXPECT_EQ(nomesDeColuna(legendas(&f)), QStringList());
    confereAoLado(f.edCfop, f.btBuscaCFOP);
    confereAoLado(f.edCodCliente, f.btBuscaCliente);
    // The carrier fields are on the last tab, which has to be in front for its layout to be valid.
    // The first tab is brought back before typing begins.
    f.PageControlNFE->setCurrentIndex(f.PageControlNFE->count() - 1);
    confereAoLado(f.edCodTransportador, f.btBuscaTransportador);
    f.PageControlNFE->setCurrentIndex(0);

    digita(f.edCodCliente, QStringLiteral("1"));
    digita(f.edCfop, QStringLiteral("5102"));
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros"));
    EXPECT_EQ(f.edCfop->text(), QStringLiteral("5102"));
    // Queued in the order of use: the question first, then the item editor.
    dialogos.answer(core::MsgResult::Yes); // save before the first item
    dialogos.answerDialog([](QDialog *d) {
        auto *item = static_cast<TfrmDetalheNotaSaidaItem *>(d);
        // The item editor is sized and shown before anything is measured; isVisible below would
        // also be false for a child of a hidden window.
        item->resize(1300, 720);
        item->show();
        EXPECT_EQ(nomesDeColuna(legendas(item)), QStringList());
        confereAoLado(item->edIdMaterial, item->findChild<QPushButton *>(QStringLiteral("btBuscaMaterial")));
        // The field is a member but its button is found by object name, so renaming one of these
        // buttons in the form breaks the pairing here.
        for (const auto &[campo, botao] : {std::pair{item->edCfop, "btBuscaCFOP"}, std::pair{item->edCst, "btBuscaCST"},
                                           std::pair{item->edCsosn, "btBuscaCSOSN"}, std::pair{item->edCstPis, "btBuscaCSTPIS"},
                                           std::pair{item->edCstCofins, "btBuscaCSTCOFINS"}, std::pair{item->edCest, "btBuscaCEST"}})
            confereAoLado(campo, item->findChild<QPushButton *>(QString::fromLatin1(botao)));
        // SetUp gave the company tax regime 3, so the warning about a missing regime stays hidden.
        EXPECT_FALSE(item->findChild<QLabel *>(QStringLiteral("lbSemRegime"))->isVisible());
        item->edIdMaterial->setText(QStringLiteral("10"));
        emit item->edIdMaterial->editingFinished();
        // The product's CST is stored as 0 and must be shown as 00. Note and product both carry
        // CFOP 5102.
        EXPECT_EQ(item->edCst->text(), QStringLiteral("00"));
        EXPECT_EQ(item->edCfop->text(), QStringLiteral("5102"));
        item->btSalvar->click();
        return int(QDialog::Accepted);
    });
    // Runs the question and the whole item handler before returning; the save that follows is for
    // the complete note.
    f.btAdicionarItem->click();
    f.btSalvar->click();
    // only the question to store the note before its first item: no CFOP refused
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("A nota atual deve ser salva para poder inserir os itens, gostaria de salvar agora?")})
        << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select n.cfop, i.cfop, i.cst from nota_saida n "
                                                    "join nota_saida_item i on i.id_nota_saida = n.id_nota_saida"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("5102"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("5102"));
    // The column holds the number 0; the two digits exist only on screen.
    EXPECT_EQ(r.field(0, 2).asInt(), 0);
    // The item grid shows the CST with two digits.
    TfrmDetalheNotaSaida aberta(nullptr, 7, db().exec(QStringLiteral("select id_nota_saida from nota_saida")).field(0, 0).asInt());
    ASSERT_EQ(aberta.qrItens->rowCount(), 1);
    EXPECT_EQ(aberta.qrItens->field(0, QStringLiteral("cst")).asString(), QStringLiteral("00"));
}

TEST_F(NotaSaidaTela, ItemEditorNamesTheMissingTaxRegime)
{
    const int id = notaComItens(1);
    // The company without a regime comes first, then regime 3, so the row ends in the state SetUp
    // gives it.
    for (const bool semRegime : {true, false}) {
        // An empty QVariant is bound as SQL null, which stands for a regime not filled in.
        db().exec(QStringLiteral("update empresas set crt_codigo = :c where emp_001 = 1"),
                  Params{{"c", semRegime ? QVariant() : QVariant(3)}});
        // The item editor is opened directly on the stored note, with no note editor around it,
        // and created after the update so it reads the new regime.
        TfrmDetalheNotaSaidaItem item(nullptr, id, 1);
        item.show();
        auto *aviso = item.findChild<QLabel *>(QStringLiteral("lbSemRegime"));
        // Stops before the pointer is used if the label has been renamed in the form.
        ASSERT_NE(aviso, nullptr);
        // Only the visibility follows the regime. The wording is checked in both rounds, as the
        // label keeps its text while hidden.
        EXPECT_EQ(aviso->isVisible(), semRegime);
        EXPECT_TRUE(aviso->text().contains(QStringLiteral("regime tributário (CRT)")));
        EXPECT_TRUE(aviso->text().contains(QStringLiteral("\"Regime tributário\"")));
        EXPECT_TRUE(aviso->text().contains(QStringLiteral("\"Empresa\"")));
    }
}
