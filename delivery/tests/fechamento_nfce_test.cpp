// The delivery closing with the real NFC-e issuer against the fake tax authority: the document's columns
// written on the sale before the success steps close it, and an authorisation whose answer is lost left
// pending until the next load of the form resolves it.
#include "delivery/ConfirmacaoDelivery.h"
#include "delivery/uControleDeliveryFechamento.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/ServicosMenu.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/RegrasNFe.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalNFCe.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/Dinheiro.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using core::Currency;
using core::ResultadoFiscal;
using testsupport::FakeSefaz;
namespace ch = settings_print::chaves;

namespace {

// The SQL strings spell these ids out as literals (730, 90, 731, 733), so changing a constant
// alone makes the queries look at other rows than the ones the order and the till use. The
// customer is also 731, written as a literal, and has nothing to do with CAIXA.
constexpr int EMP = 730, CAIXA = 731, VENDA = 90, SERIE = 733;

core::Connection &db() { return testsupport::db(); }

using testsupport::M;

// The queries join their columns with '|' in SQL so that one text comparison checks several at
// once. In SQL a null joined to anything is null, which is why nullable columns are wrapped in
// coalesce before joining.
QString valor(const QString &sql)
{
    return apoio::linhas(sql);
}

// The real issuer, noting what the sale held right after each NFC-e call returned.
class EmissorObservado : public core::EmissorFiscal {
public:
    QStringList rotas() const override { return real.rotas(); }
    std::optional<QString> escolheFiscal(QWidget *owner) override { return real.escolheFiscal(owner); }
    ResultadoFiscal AutorizarSAT(core::Connection &c, int v, int e, bool m) override { return real.AutorizarSAT(c, v, e, m); }
    // The snapshot is taken after the real call has returned and before the caller gets the
    // result, so it shows the sale as the issuer left it, ahead of any step the closing runs on
    // success.
    ResultadoFiscal AutorizarNFCe(core::Connection &c, int v, int e, bool cont) override
    {
        const ResultadoFiscal r = real.AutorizarNFCe(c, v, e, cont);
        // The key is not known beforehand, so its length is noted instead: a sale still at 8 with
        // its document written reads 8|NFCE|44, and one without a document reads 8||0.
        vistas << valor(QStringLiteral("select sit_001 || '|' || coalesce(tipofiscal, '') || '|' || coalesce(length(ven_038), 0) "
                                       "from venda where ven_001 = 90 and emp_001 = 730"));
        return r;
    }
    ResultadoFiscal EmitirECF(core::Connection &c, int v, int e) override { return real.EmitirECF(c, v, e); }
    ResultadoFiscal ResolvePendente(core::Connection &c, int v, int e, const QString &chave) override
    {
        // Counted before delegating, so a call that ends in an exception is still counted.
        ++resolucoes;
        return real.ResolvePendente(c, v, e, chave);
    }

    fiscal::EmissorNFCe real;
    // One entry per NFC-e call, in call order. Comparing the whole list with a single entry
    // therefore also proves that the issuer was called once.
    QStringList vistas;
    int resolucoes = 0;
};

// The fake authority is shared by the whole suite, while the folder, printer, dialogs and issuer
// are members and so are new for each test. SetUp rebuilds the rows of company 730 and leaves one
// open sale; the tests then confirm it and compare the four figures of fechamento().
class FechamentoNFCe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sefaz = new FakeSefaz(); }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, but TearDown still
        // runs.
        ASSERT_TRUE(pasta.valida());
        // The fake outlives the test, so a lost-answer scenario or the authorisations of the
        // previous test have to go before a count of one document means anything.
        sefaz->reset();
        // Rows that hang on a sale go before the sale itself. The movement tables are emptied
        // whole and not by company, because fechamento() counts movimentoestoque without a company
        // filter and a leftover row would change its third figure.
        db().execRaw(QStringLiteral(
            "delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber; "
            "delete from movimentoestoque; delete from venda_pag_antecipado; delete from vendaitem; delete from venda; "
            "delete from formapgto where emp_001 = 730; delete from materiais where emp_001 = 730; "
            "delete from clientes where emp_001 = 730; delete from series where serie = 733"));
        apoio::limpa();
        apoio::insere({1, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana")});
        // The printer passed by address is a fixture member; TearDown empties
        // fiscal::ambienteNFCe() while that member still exists.
        testsupport::apontaNFCeParaFakeSefaz(*sefaz, &impressora);
        ch::EDNFCENUMEROVIAS.gravar(1);
        // Series of other numbers may remain in the table, so the id is the highest one plus 1, or
        // 1 when the table is empty.
        db().exec(QStringLiteral("insert into series (id, serie, sequencial) values ((select coalesce(max(id), 0) + 1 from series), :s, 41)"),
                  core::Params{{QStringLiteral("s"), SERIE}});
        ch::CODSERIENFCE.gravar(QString::number(SERIE));

        testsupport::VendaFechada empresa(db(), EMP);
        testsupport::ProdutoFiscal pizza;
        pizza.descricao = QStringLiteral("PIZZA");
        pizza.icms = M("18");
        const int produto = empresa.produto(pizza);
        cartao = empresa.formaCartao();
        dinheiro = empresa.formaDinheiro();
        // This prepares the card alone for the NFC-e. The test that pays in cash has to make the
        // same update for the cash form itself.
        db().exec(QStringLiteral("update formapgto set sit_001 = 4, emite_fiscal = true, tipo_fiscal = 3 where for_001 = :f and emp_001 = 730"),
                  core::Params{{QStringLiteral("f"), cartao}});
        db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (:c, 730, 1, 4, 0)"),
                  core::Params{{QStringLiteral("c"), CAIXA}});
        // The sale starts with sit_001 8, which the tests read as still open; a closed one reads
        // 1. The amounts have to agree with pedido(), which sends a fee of 10 and a total of 60.
        db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, sit_001, id_situacao_spc) values (731, 730, 'MARIA', 4, 1); "
                                    "insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_008, ven_007, dat_001_1) "
                                    "values (90, 90, 730, 'D', 8, 731, 10, 0, localtimestamp)"));
        // A single item of 50, so one run of the success steps leaves exactly one stock movement.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011) "
                                 "values (730, 90, 1, :m, 1, 50, 50, 4, 'S', 'N')"),
                  core::Params{{QStringLiteral("m"), produto}});
        // The deletes above leave this table alone, so the row is added when it is missing and a
        // later test can find it already there.
        db().execRaw(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 730, 'ALMOXARIFADO', 4 "
                                    "where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 730)"));
        apoio::sessao(1, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
        // This is global state, set after the session is opened and put back to empty in TearDown.
        core::RecProj().iIDCaixa = CAIXA;
    }

    void TearDown() override
    {
        // Checked after each test, whatever the test itself looks at. It is an EXPECT so that a
        // failure does not skip the resets below, which the next test depends on.
        EXPECT_TRUE(sefaz->problemas().isEmpty()) << sefaz->problemas().join(QLatin1Char('\n')).toStdString();
        // The recovery tests store the address of the fixture's emissor here. Without the reset
        // the next test would start with a pointer to a destroyed object.
        core::servicosMenu() = {};
        fiscal::ambienteNFCe() = {};
        core::RecProj() = {};
    }

    // A sale of total 60 (item 50, fee 10) paid by card, closed with the NFC-e.
    delivery::PedidoDelivery pedido() const
    {
        // Returned by value, so a test can change the amounts of its copy. As it stands the
        // figures close without change: item 50 plus fee 10 is 60, and the single card payment is
        // 60.
        delivery::PedidoDelivery p;
        p.id_venda = VENDA;
        p.id_empresa = EMP;
        p.nro_venda = VENDA;
        p.id_caixa = CAIXA;
        p.id_cliente = 731;
        p.nome_cliente = QStringLiteral("MARIA");
        p.sit_001 = 8;
        p.valor_tx = M("10");
        p.valor_total_venda = M("60");
        p.total_pago = M("60");
        tables::LinhaPagamento l;
        l.id_formapgto = cartao;
        l.valor = M("60");
        p.pagamentos = {l};
        p.venda_concluida = true;
        p.ocultar_menu_fiscal = true;
        return p;
    }

    delivery::ResultadoDelivery confirma()
    {
        // A fresh order is built per call, so a second confirmation sends the same data as the
        // first, with sit_001 8, whatever the database holds by then.
        return delivery::confirmaDelivery(db(), core::sessaoAtual(), emissor, dialogos, nullptr, pedido());
    }

    static QString fechamento()
    {
        // Four figures in order: closing rows, till entries, stock movements and the sale's
        // sit_001. A finished closing reads 1,1,1,1 and a pending one 1,1,0,8, as the closing and
        // till rows are already written but stock and sale are untouched. Steps run twice would
        // show as a count above 1.
        return valor(QStringLiteral("select (select count(*) from encerravenda where emp_001 = 730) || ',' || "
                                    "(select count(*) from caixaitem where id_empresa = 730) || ',' || "
                                    "(select count(*) from movimentoestoque) || ',' || "
                                    "(select sit_001 from venda where ven_001 = 90 and emp_001 = 730)"));
    }

    static FakeSefaz *sefaz;
    // The issued XML is written under this folder, where the cash test looks for it.
    testsupport::PastaAplicacao pasta;
    testsupport::RecordingPosPrinter impressora;
    // Messages pile up over the test, so a test with several phases clears them before comparing
    // the exact list for the next one.
    testsupport::ScriptedDialogs dialogos;
    EmissorObservado emissor;
    int cartao = 0, dinheiro = 0;
};

FakeSefaz *FechamentoNFCe::sefaz = nullptr;

} // namespace

TEST_F(FechamentoNFCe, AuthorisedDocumentIsOnTheSaleBeforeTheSuccessStepsCloseIt)
{
    const delivery::ResultadoDelivery r = confirma();
    // Fatal, since the checks below make no sense without a closing; the messages shown to the
    // user are printed as the reason.
    ASSERT_TRUE(r.confirmado) << apoio::mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.fechamento.desfecho, tables::DesfechoFechamento::Fechado);
    EXPECT_TRUE(r.fechamento.documento_fiscal);
    // Right after the issuer returned: the document's columns written, the sale still open.
    EXPECT_EQ(emissor.vistas, QStringList{QStringLiteral("8|NFCE|44")});
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    const QString chave = valor(QStringLiteral("select ven_038 from venda where ven_001 = 90 and emp_001 = 730"));
    EXPECT_EQ(chave.size(), 44);
    // The closing row must carry the same key as the sale, with situation A; while the answer is
    // outstanding it is P.
    EXPECT_EQ(valor(QStringLiteral("select situacao_fiscal || '|' || chave_fiscal from encerravenda where emp_001 = 730")),
              QStringLiteral("A|") + chave);
    // The pending key has to be gone once the document is on the sale. The coalesce yields an
    // empty text, which Qt compares as equal to the null QString().
    EXPECT_EQ(valor(QStringLiteral("select coalesce(nfce_chave_pendente, '') from venda where ven_001 = 90 and emp_001 = 730")), QString());
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
    EXPECT_EQ(emissor.resolucoes, 0);
}

TEST_F(FechamentoNFCe, LostAnswerStaysPendingAndTheNextLoadClosesTheSaleOnce)
{
    FakeSefaz::Cenario perdida;
    // The authority does authorise the document and only its answer is lost, which is why
    // autorizadas() holds one document further down although the closing reports no success.
    perdida.perderRespostaAutorizacao = true;
    sefaz->setCenario(perdida);
    const delivery::ResultadoDelivery r = confirma();
    EXPECT_FALSE(r.confirmado);
    EXPECT_TRUE(r.encerra_form);
    EXPECT_EQ(r.fechamento.desfecho, tables::DesfechoFechamento::Pendente);
    EXPECT_EQ(apoio::mensagens(dialogos), QStringList{tables::textoFechamentoPendente()});
    // The closing rows and the pending key kept, the sale not closed.
    const QString chave = valor(QStringLiteral("select nfce_chave_pendente from venda where ven_001 = 90 and emp_001 = 730"));
    // Fatal because this key is what the closing row and the later recovery are compared with.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(valor(QStringLiteral("select situacao_fiscal || '|' || chave_fiscal from encerravenda where emp_001 = 730")),
              QStringLiteral("P|") + chave);
    // The key stays out of ven_038 until the authorisation is known, so a filled ven_038 means a
    // document confirmed for this sale.
    EXPECT_EQ(valor(QStringLiteral("select coalesce(ven_038, '') from venda where ven_001 = 90 and emp_001 = 730")), QString());
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,0,8"));

    // A second confirmation writes nothing more.
    dialogos.clear();
    // The answers are still being lost here. If the pending closing did not stop the order, a
    // second document would appear in autorizadas() or a second row in the counts.
    EXPECT_FALSE(confirma().confirmado);
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,0,8"));
    EXPECT_EQ(sefaz->autorizadas().size(), 1);

    // The next load asks the authority, finds the key authorised and runs the success steps once.
    sefaz->setCenario({});
    dialogos.clear();
    // The form's constructor takes no issuer, so the one it uses for the recovery is reached
    // through the shared services.
    core::servicosMenu().emissorFiscal = &emissor;
    // The recovery runs inside the constructor. Once it has concluded the sale there is nothing
    // left to close, so the constructor gives up with Abort and no form comes into being.
    EXPECT_THROW(delivery::TfrmControleDeliveryFechamento(nullptr, VENDA, true), core::Abort);
    EXPECT_EQ(emissor.resolucoes, 1);
    EXPECT_EQ(apoio::mensagens(dialogos), QStringList{tables::textoFechamentoConcluido()});
    // The key has moved from the pending column to ven_038, so the text ends in a bare separator.
    EXPECT_EQ(valor(QStringLiteral("select ven_038 || '|' || coalesce(nfce_chave_pendente, '') from venda where ven_001 = 90 and emp_001 = 730")),
              chave + QStringLiteral("|"));
    EXPECT_EQ(valor(QStringLiteral("select situacao_fiscal from encerravenda where emp_001 = 730")), QStringLiteral("A"));
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));

    // Loading again settles nothing more.
    EXPECT_NO_THROW(delivery::TfrmControleDeliveryFechamento(nullptr, VENDA, true, false));
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
    EXPECT_EQ(emissor.resolucoes, 1);
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
}

using testsupport::pidDe;

TEST_F(FechamentoNFCe, ConnectionLostWhileWaitingOnTheAuthorityStillPutsTheDocumentOnTheSale)
{
    // The terminal's session ends while the authority processes the document: the write-back meets a lost
    // connection and is made again on a fresh one before the sale is closed.
    const int pid = pidDe(db());
    sefaz->setFalhaPorPedido(QStringLiteral("NFeAutorizacao4"), [pid](const testsupport::FakeHttpRequest &) {
        // The session is ended from a separate connection, as the terminal's own one is busy with
        // the closing and is the one being cut.
        auto admin = testsupport::TestDatabase::instance().connect();
        testsupport::encerraSessao(*admin, pid);
        // A default fault leaves the request itself undisturbed, so the document is authorised and
        // the database session is the sole thing lost.
        return FakeSefaz::FalhaPedido();
    });
    const delivery::ResultadoDelivery r = confirma();
    ASSERT_TRUE(r.confirmado) << apoio::mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    // Proves that the session really was replaced. Without this check the test would also pass if
    // the connection had never been cut.
    EXPECT_NE(pidDe(db()), pid);
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    // Read from the authority and not from the sale, so the comparison below does not check the
    // sale against itself.
    const QString chave = sefaz->autorizadas().first().chave;
    EXPECT_EQ(valor(QStringLiteral("select ven_038 || '|' || tipofiscal || '|' || coalesce(nfce_chave_pendente, '') from venda "
                                   "where ven_001 = 90 and emp_001 = 730")),
              chave + QStringLiteral("|NFCE|"));
    EXPECT_EQ(valor(QStringLiteral("select situacao_fiscal || '|' || chave_fiscal from encerravenda where emp_001 = 730")),
              QStringLiteral("A|") + chave);
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
}

TEST_F(FechamentoNFCe, AuthorisedDocumentTheSaleRefusesLeavesTheClosingPendingUntilItIsWritten)
{
    // The trigger fires for updates that name ven_038, so writing the pending key still goes
    // through while writing the document fails. That puts the failure exactly between the
    // authorisation and the sale.
    db().execRaw(QStringLiteral("create or replace function tg_sem_chave() returns trigger as $$ begin "
                                "raise exception 'venda indisponivel'; end; $$ language plpgsql; "
                                "create trigger tg_sem_chave before update of ven_038 on venda for each row "
                                "execute function tg_sem_chave()"));
    const delivery::ResultadoDelivery r = confirma();
    // Dropped before the first check, since a failing ASSERT leaves the test at once and the
    // trigger would then break the tests that follow.
    db().execRaw(QStringLiteral("drop trigger tg_sem_chave on venda; drop function tg_sem_chave()"));
    EXPECT_FALSE(r.confirmado);
    EXPECT_EQ(r.fechamento.desfecho, tables::DesfechoFechamento::Pendente);
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown().first().text, tables::textoFechamentoPendente());
    // The user sees the ordinary pending text, and the database's own message has to reach the
    // details so that the cause is not lost.
    EXPECT_TRUE(dialogos.shown().first().details.contains(QStringLiteral("venda indisponivel")))
        << dialogos.shown().first().details.toStdString();
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    const QString chave = sefaz->autorizadas().first().chave;
    // Nothing reports it done: the sale is not closed and keeps only the pending key.
    EXPECT_EQ(valor(QStringLiteral("select coalesce(ven_038, '') || '|' || nfce_chave_pendente from venda where ven_001 = 90 and emp_001 = 730")),
              QStringLiteral("|") + chave);
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,0,8"));

    // The next load writes the document and then closes the sale.
    dialogos.clear();
    core::servicosMenu().emissorFiscal = &emissor;
    // The trigger is gone by now, so the same write succeeds, and the constructor ends in Abort as
    // it does after any closing it concludes.
    EXPECT_THROW(delivery::TfrmControleDeliveryFechamento(nullptr, VENDA, true), core::Abort);
    EXPECT_EQ(apoio::mensagens(dialogos), QStringList{tables::textoFechamentoConcluido()});
    EXPECT_EQ(valor(QStringLiteral("select ven_038 || '|' || coalesce(nfce_chave_pendente, '') from venda where ven_001 = 90 and emp_001 = 730")),
              chave + QStringLiteral("|"));
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
    // The recovery works with the key already authorised; a count of 2 would mean the sale had
    // been issued twice.
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
}

TEST_F(FechamentoNFCe, DocumentOnlyOnTheClosingRowIsWrittenOnTheSaleByTheRecovery)
{
    // A complete closing comes first, and the updates below then take parts of it away, so the key
    // being recovered is one the authority knows.
    ASSERT_TRUE(confirma().confirmado) << apoio::mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    const QString chave = valor(QStringLiteral("select ven_038 from venda where ven_001 = 90 and emp_001 = 730"));
    ASSERT_EQ(chave.size(), 44);
    const int movimentos = valor(QStringLiteral("select count(*) from movimentoestoque")).toInt();
    // As a lost write-back left sales before: closed, the closing row saying authorised, the key only pending.
    const QString perdida = QStringLiteral("update venda set ven_038 = null, ven_037 = null, tipofiscal = null, status_nfce = null, "
                                           "nfce_chave_pendente = '%1' where ven_001 = 90 and emp_001 = 730")
                                .arg(chave);
    db().execRaw(perdida);
    dialogos.clear();
    // The return value is the number of sales put right: 1 here, and 0 on the second run below,
    // because the sale has its document again.
    EXPECT_EQ(tables::recuperaDocumentosNaoGravados(db(), core::sessaoAtual(), emissor, dialogos, EMP), 1);
    // This recovery settles the sale without a message, unlike the load of the form, which tells
    // the user that the closing was concluded.
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select ven_038 || '|' || tipofiscal || '|' || coalesce(nfce_chave_pendente, '') from venda "
                                   "where ven_001 = 90 and emp_001 = 730")),
              chave + QStringLiteral("|NFCE|"));
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from movimentoestoque")).toInt(), movimentos);
    EXPECT_EQ(tables::recuperaDocumentosNaoGravados(db(), core::sessaoAtual(), emissor, dialogos, EMP), 0);

    // Still open with its success steps not run, and the key on the closing row alone: written before concluding.
    db().execRaw(QStringLiteral("update venda set ven_038 = null, ven_037 = null, tipofiscal = null, status_nfce = null, sit_001 = 8 "
                                "where ven_001 = 90 and emp_001 = 730; update vendaitem set ite_012 = 'N' where ven_001 = 90; "
                                "delete from movimentoestoque"));
    EXPECT_EQ(tables::recuperaFechamento(db(), core::sessaoAtual(), emissor, dialogos, EMP, VENDA, false), tables::Recuperacao::Concluida);
    EXPECT_EQ(valor(QStringLiteral("select ven_038 || '|' || tipofiscal from venda where ven_001 = 90 and emp_001 = 730")),
              chave + QStringLiteral("|NFCE"));
    // The third figure is back to 1 after the delete, which shows that the recovery ran the stock
    // step and ran it once.
    EXPECT_EQ(fechamento(), QStringLiteral("1,1,1,1"));
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
}

// Cash with change, a discount and the delivery fee: the NFC-e carries the item, the fee less the discount as its
// other charges, the cash as it was handed over and the change as its vTroco, and holds the authority's rules.
TEST_F(FechamentoNFCe, CashWithChangeDiscountAndFeeGoOutAsTheyWereHandedOver)
{
    // In cents: the item 50,00, the fee 10,00, a discount of 4,50, paid with 100,00.
    const qint64 item = 5000, taxa = 1000, desconto = 450, pago = 10000;
    // With these figures the total is 5000 + 1000 - 450 = 5550 and the change is 10000 - 5550 =
    // 4450.
    const qint64 total = item + taxa - desconto, troco = pago - total;
    delivery::PedidoDelivery p = pedido();
    p.desconto = Currency::fromCents(desconto);
    p.valor_total_venda = Currency::fromCents(total);
    // The amount paid is the full 100,00 handed over and not the 55,50 due; the difference travels
    // separately as the change.
    p.total_pago = Currency::fromCents(pago);
    p.valor_troco = Currency::fromCents(troco);
    tables::LinhaPagamento l;
    l.id_formapgto = dinheiro;
    l.valor = Currency::fromCents(pago);
    l.dinheiro = true;
    p.pagamentos = {l};
    // Cash issues the NFC-e as the card does.
    db().exec(QStringLiteral("update formapgto set sit_001 = 4, emite_fiscal = true, tipo_fiscal = 3 where for_001 = :f and emp_001 = 730"),
              core::Params{{QStringLiteral("f"), dinheiro}});
    const delivery::ResultadoDelivery r = delivery::confirmaDelivery(db(), core::sessaoAtual(), emissor, dialogos, nullptr, p);
    ASSERT_TRUE(r.confirmado) << apoio::mensagens(dialogos).join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    const QString chave = valor(QStringLiteral("select ven_038 from venda where ven_001 = 90 and emp_001 = 730"));
    // The file is found by the key the sale received, so a document saved under another key would
    // leave the list empty.
    const QStringList arquivos = testsupport::arquivosEm(pasta.caminho() + QStringLiteral("/NFCe/NFCeVenda"), chave + QStringLiteral("-nfe.xml"));
    ASSERT_EQ(arquivos.size(), 1) << chave.toStdString();
    QFile f(arquivos.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const testsupport::LeituraNFe d = testsupport::LeituraNFe::ler(f.readAll());
    ASSERT_TRUE(d.lido);
    // Turns the XML's decimal text into whole cents, so 55.50 becomes 5550 and is compared without
    // rounding.
    const auto centavos = [](const QString &t) { return qint64(testsupport::decimalEscalado(t, 2)); };
    // The discount and the fee netted: what is left of the fee is the document's other charges.
    EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vProd"))), item);
    // The discount of 4,50 does not show up as one: it is taken off the fee of 10,00, leaving 5,50
    // as other charges. The totals still add up, as 50,00 - 0 + 5,50 is 55,50.
    EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vDesc"))), 0);
    EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vOutro"))), taxa - desconto);
    EXPECT_EQ(centavos(d.icmsTot.value(QStringLiteral("vNF"))), total);
    ASSERT_EQ(d.pagamentos.size(), 1);
    EXPECT_EQ(d.pagamentos[0].tPag, QStringLiteral("01"));
    // Paid amount less change must give the document's total: 100,00 - 44,50 = 55,50.
    EXPECT_EQ(centavos(d.pagamentos[0].vPag), pago);
    EXPECT_EQ(centavos(d.vTroco), troco);
    // Each broken rule is reported as a failure of its own without ending the loop, so one run
    // lists them all with their codes.
    for (const testsupport::Rejeicao &x : testsupport::regrasNFe(d, QDateTime::currentDateTimeUtc()))
        ADD_FAILURE() << x.cStat << " " << x.motivo.toStdString();
    // The closing row and the sale both keep the net total of 55,50, neither the 100,00 handed
    // over nor the 60,00 before the discount.
    EXPECT_EQ(valor(QStringLiteral("select enc_003 || '|' || ven_009 from encerravenda e join venda v on v.ven_001 = e.ven_001 "
                                   "and v.emp_001 = e.emp_001 where e.emp_001 = 730")),
              Currency::fromCents(total).toString(2) + QLatin1Char('|') + Currency::fromCents(total).toString(2));
}
