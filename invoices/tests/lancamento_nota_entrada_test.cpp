// The incoming invoice list and the launch into stock and payables: one transaction, installments as
// payables on the default account, sectors by CkSetorEstoque, refusals of launched invoices, the filter.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "invoices/LancamentoNotaEntrada.h"
#include "invoices/uControleNotaFiscalEntrada.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

// Checks the launch of an incoming invoice into stock and payables, both by calling
// LancaNotaEntrada directly and through the list screen that asks for confirmation first. SetUp
// rebuilds the company's suppliers, products and sectors and the global session, and nota() adds
// an invoice with its items and installments. The tests then launch, delete, filter or look up,
// and read the tables back, since the effects are spread over stock, movements, payables and the
// invoice status. Dialog answers have to be queued before the click that needs them.
class LancamentoNota : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trigger is dropped first because a test that stopped early could have left it
        // behind, and it would then break launches in later tests. Child tables are emptied before
        // their parents. Product 10 belongs to sector 7 and ingredient 77 to sector 8, both
        // different from sector 1, so the sector chosen by a launch is visible. The default
        // payables account is 3.
        db().execRaw(QStringLiteral(
            "drop trigger if exists falha_cpagar on cpagar; "
            "delete from nota_entrada_item; delete from nota_entrada_duplicata; delete from nota_entrada_doc_referenciado; "
            "delete from nota_entrada; delete from cpagar; delete from movimentoestoque; "
            "delete from movimento_estoque_composicao; delete from setor_estoque_material; "
            "delete from setor_estoque_composicao; delete from materiais where emp_001 = 1; "
            "delete from composicao where id_empresa = 1; delete from unidades where emp_001 = 1; "
            "delete from fornecedor where id_empresa = 1; delete from cfop where cfop_codigo in ('1102','5102'); "
            "update empresas set id_conta_padrao_cpagar_nfe = 3 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('1102','COMPRA'), ('5102','VENDA'); "
            "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'GERAL'), (7, 1, 'PADARIA'), "
            "  (8, 1, 'COZINHA') on conflict do nothing; "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'QUILO', 'KG'); "
            "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, id_situacao) values "
            "  (5, 1, 'ATACADO', 'ATACADO LTDA', '11222333000181', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, uni_001, id_setor, sit_001) values "
            "  (10, 1, 'FARINHA', 'FAR', 5, 2, 1, 7, 4); "
            "insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_unidade, id_setor, id_situacao) "
            "  values (77, 1, 'FERMENTO', 3.5, 1, 8, 4)"));
        // The project record is global and is rebuilt from defaults, so a company or user from an
        // earlier test does not carry over.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
        // The setting is stored outside the fixture object, so it is written back to off before
        // each test.
        settings_print::chaves::CKSETORESTOQUE.gravar(false);
    }
    // Invoice 57 (total 500.00) with a product and an ingredient and two installments.
    int nota(int situacao = 0, const QDate &emissao = QDate::currentDate())
    {
        // The same date is bound to both issue and entry. The generated id is returned because the
        // children inserted below refer to it.
        const int id = db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, "
                                                "data_emissao, data_entrada, cfop, valor_total, id_situacao) values "
                                                "(1, 5, 7, 57, :d, :d, '1102', 500, :s) returning id_nota_entrada"),
                                 Params{{"d", emissao}, {"s", situacao}})
                           .field(0, 0)
                           .asInt();
        const Params p{{"id", id}};
        // The prices differ on purpose from those in the product: unit price 2.50 against a stored
        // cost of 2, and sale price 6 against 5, so an update by the launch can be seen.
        db().exec(QStringLiteral("insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, tipo_item, "
                                 "quantidade, valor_unitario, valor_venda, id_situacao, unidade) values "
                                 "(:id, 1, 1, 10, 'M', 4, 2.50, 6, 4, 'KG')"),
                  p);
        // An ingredient row is marked 'C' and carries id_composicao with a null id_material. The
        // two items add up to 10 + 12 = 22, not to the header's 500; the launch is expected to
        // accept that.
        db().exec(QStringLiteral("insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, "
                                 "id_composicao, tipo_item, quantidade, valor_unitario, id_situacao, unidade) values "
                                 "(:id, 1, 2, null, 77, 'C', 3, 4.00, 4, 'KG')"),
                  p);
        // The installments, 300 + 200, add up to the invoice total. Their own numbers, 'A' and
        // 'B', differ from their positions 1 and 2, so the two can't be mixed up unnoticed.
        db().exec(QStringLiteral("insert into nota_entrada_duplicata (id_nota_entrada, id_empresa, item, numero_duplicata, "
                                 "data_vencimento, valor, id_situacao) values (:id, 1, 1, 'A', '2027-01-10', 300, 4), "
                                 "(:id, 1, 2, 'B', '2027-02-10', 200, 4)"),
                  p);
        return id;
    }
    // Reads the first field of the first row, so the query must return a row. Quantities are cast
    // to int in the SQL by the callers.
    static int conta(const QString &sql) { return db().exec(sql).field(0, 0).asInt(); }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(LancamentoNota, LaunchWritesStockPayablesAndStatusTogether)
{
    const int id = nota();
    // The last two arguments are switches: the first copies the item's sale price to the product,
    // the second puts each item in its own sector. Here prices are updated and the sectors are not
    // used.
    const Lancamento l = LancaNotaEntrada(db(), core::Sessao{1, 7}, id, 7, true, false);
    EXPECT_EQ(l.resultado, ResultadoLancamento::Lancada);
    EXPECT_EQ(l.contasPagar, 2);
    // Ordered by installment, so row 0 is the first one and row 1 the second in the checks below.
    const core::Result p = db().exec(QStringLiteral("select documento, parcela_nota, valor, valor_nota, nota, descricao, "
                                                    "id_conta, id_fornecedor from cpagar order by parcela_nota"));
    ASSERT_EQ(p.rowCount(), 2);
    // The document is the invoice number followed by the installment's position, 57/1 and 57/2.
    EXPECT_EQ(p.field(0, 0).asString(), QStringLiteral("57/1"));
    EXPECT_EQ(p.field(1, 0).asString(), QStringLiteral("57/2"));
    EXPECT_EQ(p.field(1, 1).asInt(), 2);
    EXPECT_EQ(p.field(0, 2).asCurrency(), M("300"));
    EXPECT_EQ(p.field(1, 2).asCurrency(), M("200"));
    // valor holds the installment's amount, while valor_nota repeats the invoice total of 500 on
    // both payables.
    EXPECT_EQ(p.field(0, 3).asCurrency(), M("500"));
    EXPECT_EQ(p.field(1, 3).asCurrency(), M("500"));
    EXPECT_EQ(p.field(0, 4).asInt(), 57);
    // The description ends with the supplier's own installment number, 'B', not with the position
    // 2.
    EXPECT_EQ(p.field(1, 5).asString(), QStringLiteral("Fatura do fornecedor: B"));
    // The account comes from the company's id_conta_padrao_cpagar_nfe, since the invoice itself
    // names none.
    EXPECT_EQ(p.field(0, 6).asInt(), 3);
    EXPECT_EQ(p.field(0, 7).asInt(), 5);
    const core::Result m = db().exec(QStringLiteral("select quantidade, observacao, valor_custo, tipo_movimento from "
                                                    "movimentoestoque where id_material = 10"));
    ASSERT_EQ(m.rowCount(), 1);
    // Uses the supplier's legal name, ATACADO LTDA, not the trade name ATACADO. The two spaces
    // before the hyphen are part of the expected text.
    EXPECT_EQ(m.field(0, 1).asString(), QStringLiteral("Nota de entrada: 57  -ATACADO LTDA"));
    EXPECT_EQ(m.field(0, 3).asString(), QStringLiteral("E"));
    // Sector 1 for both kinds without CkSetorEstoque.
    EXPECT_EQ(conta(QStringLiteral("select quantidade::int from setor_estoque_material where id_material = 10 and id_setor = 1")), 4);
    EXPECT_EQ(conta(QStringLiteral("select quantidade::int from setor_estoque_composicao where id_composicao = 77 and id_setor = 1")), 3);
    const core::Result mat = db().exec(QStringLiteral("select mat_012, mat_008 from materiais where mat_001 = 10"));
    // The product's cost becomes the unit price of the invoice, moving from 2 to 2.50.
    EXPECT_EQ(mat.field(0, 0).asCurrency(), M("2.50"));
    EXPECT_EQ(mat.field(0, 1).asCurrency(), M("6")); // sale prices updated on request
    // Status 1 means launched. There is a single invoice in the table, so the query needs no
    // condition.
    EXPECT_EQ(conta(QStringLiteral("select id_situacao from nota_entrada")), 1);
    // A second launch repeats nothing.
    EXPECT_EQ(LancaNotaEntrada(db(), core::Sessao{1, 7}, id, 7, true, false).resultado, ResultadoLancamento::JaLancada);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from cpagar")), 2);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque")), 1);
}

TEST_F(LancamentoNota, ItemsEnterTheirOwnSectorsWithCkSetorEstoque)
{
    // The switches are reversed here: sale prices stay, and each item goes to the sector of its
    // own record.
    LancaNotaEntrada(db(), core::Sessao{1, 7}, nota(), 7, false, true);
    EXPECT_EQ(conta(QStringLiteral("select quantidade::int from setor_estoque_material where id_material = 10 and id_setor = 7")), 4);
    EXPECT_EQ(conta(QStringLiteral("select quantidade::int from setor_estoque_composicao where id_composicao = 77 and id_setor = 8")), 3);
    // The item carries a sale price of 6, but without the price switch the product keeps its 5.
    EXPECT_EQ(db().exec(QStringLiteral("select mat_008 from materiais where mat_001 = 10")).field(0, 0).asCurrency(), M("5"));
}

TEST_F(LancamentoNota, FailureInTheMiddleLeavesNothingAndTheLaunchThenSucceedsOnce)
{
    const int id = nota();
    // The trigger lets installment 1 through and raises an error at installment 2, so the launch
    // fails part-way through the payables and not before it has begun.
    db().execRaw(QStringLiteral(
        "create or replace function falha_cpagar() returns trigger language plpgsql as $$ begin "
        "if new.parcela_nota = 2 then raise exception 'falha injetada'; end if; return new; end $$; "
        "create trigger falha_cpagar before insert on cpagar for each row execute function falha_cpagar()"));
    // The database error reaches the caller as DbError; it is not turned into a result value.
    EXPECT_THROW(LancaNotaEntrada(db(), core::Sessao{1, 7}, id, 7, true, false), core::DbError);
    // Payables, both kinds of movement, product stock and status must all be as before. If the
    // steps were committed one by one, some of these would show the work done up to the failure.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from cpagar")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimento_estoque_composicao")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from setor_estoque_material")), 0);
    EXPECT_EQ(conta(QStringLiteral("select id_situacao from nota_entrada")), 0);
    db().execRaw(QStringLiteral("drop trigger falha_cpagar on cpagar"));
    // The same invoice can be launched now because its status stayed at 0. The counts of 2 and 1
    // show that nothing from the failed attempt was left to be doubled.
    EXPECT_EQ(LancaNotaEntrada(db(), core::Sessao{1, 7}, id, 7, true, false).resultado, ResultadoLancamento::Lancada);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from cpagar")), 2);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque")), 1);
}

TEST_F(LancamentoNota, ListLaunchesWithItsQuestionAndSaysWhenNoPayablesWereWritten)
{
    // With no default account the launch still goes ahead, but it writes no payables, and the user
    // has to be told so.
    db().execRaw(QStringLiteral("update empresas set id_conta_padrao_cpagar_nfe = null where emp_001 = 1"));
    nota();
    TfrmControleNotaFiscalEntrada f(nullptr, 7);
    f.show();
    ASSERT_EQ(f.qrNotas->rowCount(), 1);
    // The launch button works on the current row, so a row has to be selected before the click.
    f.cxGrid1->setCurrentIndex(f.qrNotas->index(0, 1));
    dialogos.answer(core::MsgResult::Yes);
    f.btLancarNota->click();
    // Two dialogs are expected: the question, answered by the queued Yes, and then the result.
    ASSERT_EQ(dialogos.count(), 2) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("Confirma o lançamento dos itens em estoque e contas a pagar da nota 57?"));
    // Compared by its beginning because the same message goes on to say that no payables were
    // written.
    EXPECT_TRUE(dialogos.shown()[1].text.startsWith(
        QStringLiteral("Nota itens em estoque e contas a pagar lançados com sucesso!")));
    EXPECT_TRUE(dialogos.shown()[1].text.contains(QStringLiteral("Nenhuma conta a pagar foi lançada")));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from cpagar")), 0);
    // The list was reloaded by the launch itself: the new status shows without another search.
    EXPECT_EQ(f.qrNotas->field(0, QStringLiteral("situacao")).asString(), QStringLiteral("LANÇADA"));
}

TEST_F(LancamentoNota, LaunchedInvoiceCanBeNeitherLaunchedNorDeleted)
{
    // Status 1 makes the invoice already launched from the start, without running a launch.
    nota(1);
    TfrmControleNotaFiscalEntrada f(nullptr, 7);
    f.show();
    f.cxGrid1->setCurrentIndex(f.qrNotas->index(0, 1));
    f.btLancarNota->click();
    // The row is selected again so that the delete does not depend on the selection surviving the
    // first click.
    f.cxGrid1->setCurrentIndex(f.qrNotas->index(0, 1));
    f.btExcluir->click();
    // No answer is queued, and these two texts are the whole record: both actions are refused
    // before any question is asked.
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Esta nota já foi lançada!"),
                                             QStringLiteral("Esta nota já foi lançada, não será possível sua exclusão!")}));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada_item")), 2);
}

TEST_F(LancamentoNota, DeletingRemovesTheInvoiceWithItsChildren)
{
    nota();
    TfrmControleNotaFiscalEntrada f(nullptr, 7);
    f.show();
    // Nothing is selected yet, as the list opens without a current row, so the delete is turned
    // away with a message.
    f.btExcluir->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Nenhuma nota selecionada!"));
    f.cxGrid1->setCurrentIndex(f.qrNotas->index(0, 1));
    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Nota excluída com sucesso!"));
    // The items and installments have to go with the header, or they would be left pointing at an
    // invoice that is gone.
    for (const char *t : {"nota_entrada", "nota_entrada_item", "nota_entrada_duplicata"})
        EXPECT_EQ(conta(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(f.qrNotas->rowCount(), 0);
}

TEST_F(LancamentoNota, FilterTakesTheWholeFinalDayAndClearsUnknownCodes)
{
    // One invoice is issued today and the other 40 days ago, so the date range decides which of
    // them is found.
    nota(0, QDate::currentDate());
    nota(0, QDate::currentDate().addDays(-40));
    TfrmControleNotaFiscalEntrada f(nullptr, 7);
    f.show();
    f.cbFiltroData->setCurrentIndex(1); // issue date
    // From yesterday to today: the invoice issued on the final day counts, and the one from 40
    // days ago does not.
    f.dtpDataInicial->setDate(QDate::currentDate().addDays(-1));
    f.dtpDataFinal->setDate(QDate::currentDate());
    f.btPesquisar->click();
    EXPECT_EQ(f.qrNotas->rowCount(), 1);
    // Widened to 60 days so that both invoices are in range for the status checks further down.
    f.dtpDataInicial->setDate(QDate::currentDate().addDays(-60));
    f.edCFOP->setText(QStringLiteral("9999"));
    emit f.edCFOP->editingFinished();
    // An unknown code clears the field and sets the stored filter back to 0, so the next search is
    // not narrowed by a code the user can no longer see.
    EXPECT_TRUE(f.edCFOP->text().isEmpty());
    EXPECT_EQ(f.cfop_filtro, 0);
    f.edCFOP->setText(QStringLiteral("1102"));
    emit f.edCFOP->editingFinished();
    EXPECT_EQ(f.lbCFOP->text(), QStringLiteral("COMPRA"));
    f.edCodFornecedor->setText(QStringLiteral("5"));
    emit f.edCodFornecedor->editingFinished();
    EXPECT_EQ(f.lbFornecedor->text(), QStringLiteral("ATACADO LTDA"));
    f.cbFiltroSituacao->setCurrentIndex(2); // launched only
    f.btPesquisar->click();
    EXPECT_EQ(f.qrNotas->rowCount(), 0);
    // Index 1 finds both invoices of status 0. The CFOP 1102 and supplier 5 set above are still in
    // force, and both invoices match them.
    f.cbFiltroSituacao->setCurrentIndex(1);
    f.btPesquisar->click();
    EXPECT_EQ(f.qrNotas->rowCount(), 2);
    f.edCodFornecedor->setText(QStringLiteral("x"));
    emit f.edCodFornecedor->editingFinished();
    EXPECT_TRUE(f.lbFornecedor->text().isEmpty());
    // Text that is not a number is treated like an unknown supplier: the name disappears and the
    // filter returns to 0.
    EXPECT_EQ(f.cod_fornecedor_filtro, 0);
}

TEST_F(LancamentoNota, CfopLookupOffersOnlyOutgoingCodes)
{
    TfrmControleNotaFiscalEntrada f(nullptr, 7);
    f.show();
    QStringList oferecidos;
    // The handler runs during the click below and fills oferecidos by reference, so it has to be
    // queued first and the list must outlive the click.
    dialogos.answerDialog([&](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("CFOP"));
        // Searches without typing a filter, so the rows collected are what the lookup offers by
        // itself.
        b->btPesquisarClick();
        for (int l = 0; l < b->qrBusca->rowCount(); ++l)
            oferecidos << b->qrBusca->field(l, QStringLiteral("cfop_codigo")).asString();
        b->Tag = 1;
        b->valor_retorno = QStringLiteral("5102");
        return int(QDialog::Accepted);
    });
    f.btBuscaCFOP->click();
    // SetUp inserts both codes, so the absence of 1102 comes from the lookup's own condition. The
    // list is not compared as a whole because the table may hold other codes.
    EXPECT_TRUE(oferecidos.contains(QStringLiteral("5102")));
    EXPECT_FALSE(oferecidos.contains(QStringLiteral("1102")));
    EXPECT_EQ(f.edCFOP->text(), QStringLiteral("5102"));
    EXPECT_EQ(f.lbCFOP->text(), QStringLiteral("VENDA"));
}

TEST_F(LancamentoNota, ImportXmlWarnsAboutTheMissingDefaultAccountAndOpensTheImportScreen)
{
    // An account of 0 has to count as not defined, just like the null used in the launch test.
    db().execRaw(QStringLiteral("update empresas set id_conta_padrao_cpagar_nfe = 0 where emp_001 = 1"));
    int aberturas = 0;
    int usuario = 0;
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), [&](const core::ArgumentosTela &a) {
        ++aberturas;
        usuario = a.permissaoVerificada == QLatin1String("b_acesso_nfe") ? a.usuarioPermissao : 0;
        return new QDialog(a.owner);
    });
    // User 9 differs from the 7 in the global session, so the check at the end can tell which of
    // them was passed on.
    TfrmControleNotaFiscalEntrada f(nullptr, 9);
    f.show();
    // Answering No to the warning must stop the import before the screen is created.
    dialogos.answer(core::MsgResult::No);
    f.btImportarXML->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral(
        "ATENÇÃO: Não foi definida nas Configurações do Sistema a Conta Padrão para o lançamento das Contas a Pagar.")));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Aviso"));
    EXPECT_EQ(aberturas, 0);
    dialogos.answer(core::MsgResult::Yes);
    f.btImportarXML->click();
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(usuario, 9); // the list's user
    // The registration outlives the test while its lambda refers to local variables, so it is
    // replaced with an empty one before they go out of scope.
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), {});
}
