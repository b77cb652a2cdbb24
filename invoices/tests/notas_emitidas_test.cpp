// The NF-e documents addressed to the company: the distribution query and its storing, the last NSU, the
// component settings file, the manifestation events, the entry status, archiving and the hand-over to the
// supplier XML import, against the fake tax authority.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "invoices/NotasDestinadas.h"
#include "invoices/NotasEmitidas.h"
#include "invoices/Telas.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/dznRetDistDFeInt.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalFakeSefaz.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/nfe_Documentos.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace invoices;
using core::Params;
using testsupport::db;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;
namespace chaves = settings_print::chaves;

namespace {

// The company's CNPJ as bare digits. The database holds the same number punctuated
// (11.222.333/0001-81), while the request body, the window label and the key in the "NSU" section
// of the search file use this form.
const QString kCnpjEmpresa = QStringLiteral("11222333000181");

// A valid access key of the distributing issuer with another number.
QString chave(int numero)
{
    // The 43 digits before the check digit: 6 for state 35 and year-month 2612, 14 for the
    // issuer's CNPJ, 5 for model 55 and series 001, 9 for the number, 9 for the emission type and
    // the random code. chave(7) has 000000007 as its number part.
    const QString k43 = QStringLiteral("352612") + FakeSefaz::cnpjEmitenteDistribuido() + QStringLiteral("55001") +
                        QString::number(numero).rightJustified(9, QLatin1Char('0')) + QStringLiteral("112345678");
    // The 44th digit is computed from the other 43, so each number gives a different key that
    // still passes a check-digit test.
    return k43 + QString::number(FakeSefaz::digitoChave(k43));
}

// One fake authority serves the whole suite, while the application folder, the scripted dialogs
// and the list of opened links belong to a single test. State in the fake and in the database
// outlives a test, so SetUp has to clear both.
class NotasEmitidas : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, which already uses the fake.
    static void SetUpTestSuite()
    {
        nfe::InicializarConversaoNFe();
        sefaz = new FakeSefaz();
    }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        sefaz->reset();
        // The trigger goes first because a run that stopped inside the storage failure test leaves
        // it behind, and it would then break row updates in later tests. Invoice items are deleted
        // before the invoices they belong to.
        db().execRaw(QStringLiteral("drop trigger if exists falha_nsu on nfe_manifestacao; delete from nfe_manifestacao; "
                                    "delete from nota_entrada_item; delete from nota_entrada"));
        testsupport::empresaDaNFeDeTeste();
        ASSERT_TRUE(testsupport::apontaTerminalParaFakeSefaz(*sefaz));
        // The object is destroyed at the end of SetUp, which writes the file before a test opens
        // its window. It is the same file the proxy test extends.
        QSettings cfg(arquivoConfiguracaoComponente(), QSettings::IniFormat);
        cfg.setValue(QStringLiteral("WebService/TimeOut"), 30000);
    }
    // Opening the window already updates the entry status and loads the list, so rows a test wants
    // to see there must be inserted before this call.
    std::unique_ptr<TFNotasEmitidas> abre(bool importarDesabilitado = false)
    {
        auto f = std::make_unique<TFNotasEmitidas>(nullptr, importarDesabilitado);
        // Links are recorded in abertos and reported as opened, so no browser starts. The lambda
        // holds the fixture's pointer; the window is a local of the test body and is gone before
        // the fixture is.
        f->abreUrl = [this](const QUrl &u) {
            abertos << u;
            return true;
        };
        f->show();
        return f;
    }
    // Matches on the end of the path and keeps the order of arrival. With "/AN/" in front only the
    // national service matches; without it, the service matches under whatever path comes before.
    static QList<FakeHttpRequest> pedidos(const char *servico)
    {
        QList<FakeHttpRequest> r;
        for (const FakeHttpRequest &p : sefaz->requests())
            if (p.path().endsWith(servico))
                r << p;
        return r;
    }
    // Inserts a listed document directly, without a query, and returns its code: the highest
    // existing code plus one, or 1 in an empty table. An empty manifestacao is stored as null,
    // meaning no event registered yet.
    static int linha(const QString &chaveRow, const QString &nsu, const QString &status,
                     const QString &manifestacao = {}, const QDate &emissao = QDate::currentDate())
    {
        return db().exec(QStringLiteral("insert into nfe_manifestacao (codigo, chave, nsu, emitente_cnpj, "
                                        "emitente_razao_social, data_emissao, valor, situacao, status, manifestacao, "
                                        "codigo_empresa) values ((select coalesce(max(codigo), 0) + 1 from "
                                        "nfe_manifestacao), :c, :n, '11444777000161', 'FORNECEDOR', :e, 10, 'A', :s, :m, "
                                        "'1') returning codigo"),
                         Params{{"c", chaveRow},
                                {"n", nsu},
                                {"e", emissao},
                                {"s", status},
                                {"m", manifestacao.isEmpty() ? QVariant() : QVariant(manifestacao)}})
            .field(0, 0)
            .asInt();
    }
    static QString campo(int codigo, const char *coluna)
    {
        // A column name can't be a bound parameter, so it is put into the text of the statement;
        // callers pass literals only. The tests count on a null column reading back as an empty
        // string.
        return db().exec(QStringLiteral("select %1 from nfe_manifestacao where codigo = :c").arg(QLatin1String(coluna)),
                         Params{{"c", codigo}})
            .field(0, 0)
            .asString();
    }
    static int conta(const QString &sql) { return db().exec(sql).field(0, 0).asInt(); }
    static QByteArray lerArquivo(const QString &caminho)
    {
        // A file that can't be opened gives the same empty result as an empty one, so tests for a
        // missing file use QFile::exists instead.
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString nsuSalvo() { return LerINI(QStringLiteral("NSU"), kCnpjEmpresa); }
    static void marcaTodas(TFNotasEmitidas &f)
    {
        // Marks by position in the loaded list, so rows inserted after the last load are not
        // reached.
        for (int i = 0; i < int(f.linhas().size()); ++i)
            f.marca(i, true);
    }

    static FakeSefaz *sefaz;
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    QList<QUrl> abertos;
};

FakeSefaz *NotasEmitidas::sefaz = nullptr;

} // namespace

// The fake's answer holds four documents: NSU 1 is the summary, NSU 2 the full document of the
// same key, and NSUs 3 and 4 are events. One row must come out of them.
TEST_F(NotasEmitidas, BuscarStoresEachDocumentOnceAndSavesTheNsuAfterThem)
{
    // With no search file there is no saved NSU, which is why the request below starts at zero.
    ASSERT_FALSE(QFile::exists(arquivoBusca()));
    auto f = abre();
    ASSERT_TRUE(f->lblEmpresa->text().contains(QStringLiteral("RESTAURANTE TESTE LTDA - CNPJ: 11222333000181")));
    f->bConsultar->click();

    // click() returns only when the answer has been handled, so the requests, the rows and the log
    // can be read straight away.
    const QList<FakeHttpRequest> reqs = pedidos("/AN/NFeDistribuicaoDFe");
    ASSERT_EQ(reqs.size(), 1) << f->MemoStatus->toPlainText().toStdString();
    // The NSU goes out padded to 15 digits, even for zero.
    EXPECT_TRUE(reqs[0].body.contains("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"));
    EXPECT_TRUE(reqs[0].body.contains("<cUFAutor>35</cUFAutor>"));
    EXPECT_TRUE(reqs[0].body.contains("<CNPJ>11222333000181</CNPJ>"));

    // A summary and the full document of one key, and two events without their own row.
    const QString k = FakeSefaz::chaveDistribuida();
    ASSERT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 1);
    const core::Result r = db().exec(QStringLiteral("select * from nfe_manifestacao"));
    EXPECT_EQ(r.field(0, QStringLiteral("chave")).asString(), k);
    // The summary created the row with NSU 1 and the full document then updated it, so the row
    // carries 2.
    EXPECT_EQ(r.field(0, QStringLiteral("nsu")).asString(), QStringLiteral("000000000000002"));
    EXPECT_EQ(r.field(0, QStringLiteral("emitente_cnpj")).asString(), FakeSefaz::cnpjEmitenteDistribuido());
    EXPECT_EQ(r.field(0, QStringLiteral("emitente_razao_social")).asString(), QStringLiteral("Padaria São João Ltda"));
    EXPECT_EQ(r.field(0, QStringLiteral("emitente_ie")).asString(), QStringLiteral("111111111111"));
    EXPECT_EQ(r.field(0, QStringLiteral("valor")).asCurrency(), nfe_test::C("150.75"));
    EXPECT_EQ(r.field(0, QStringLiteral("situacao")).asString(), QStringLiteral("A"));
    EXPECT_EQ(r.field(0, QStringLiteral("status")).asString(), kEntradaNaoConfirmada);
    EXPECT_EQ(r.field(0, QStringLiteral("codigo_empresa")).asString(), QStringLiteral("1"));
    EXPECT_TRUE(r.field(0, QStringLiteral("data_emissao")).asDate().isValid());
    EXPECT_TRUE(QFile::exists(arquivoComprasXML(k)));

    // The saved NSU is 4 although the row says 2: events move the counter on without leaving a
    // row. Were it saved as 2, the events would be asked for again.
    EXPECT_EQ(nsuSalvo(), QStringLiteral("000000000000004"));
    EXPECT_EQ(f->edtUltNSU->text(), QStringLiteral("000000000000004"));
    const QString log = f->MemoStatus->toPlainText();
    // The line break belongs to the check: it pins the value to a plain 0, not the start of a
    // padded number.
    EXPECT_TRUE(log.contains(QStringLiteral("NSU Consultado: 0\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Último NSU Consultado: 000000000000004")));
    EXPECT_EQ(f->Memo1->toPlainText(), QStringLiteral("1 Consultas Realizadas e tem mais Documentos."));
    ASSERT_EQ(f->linhas().size(), 1u);
    EXPECT_EQ(f->grid->item(0, 1)->foreground().color(), QColor(0, 128, 0)); // its file was downloaded

    // The second press asks for the last NSU alone; the same key updates its row.
    const int codigo = r.field(0, QStringLiteral("codigo")).asInt();
    // Spoils two columns so that the second query has something to restore. If a known key were
    // skipped instead of updated, the checks on these columns would fail.
    db().exec(QStringLiteral("update nfe_manifestacao set valor = 1, emitente_razao_social = 'X'"));
    f->bConsultar->click();
    const QList<FakeHttpRequest> depois = pedidos("/AN/NFeDistribuicaoDFe");
    ASSERT_EQ(depois.size(), 2);
    EXPECT_TRUE(depois[1].body.contains("<consNSU><NSU>000000000000004</NSU></consNSU>"));
    ASSERT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 1);
    EXPECT_EQ(campo(codigo, "valor"), QStringLiteral("150.75"));
    EXPECT_EQ(campo(codigo, "emitente_razao_social"), QStringLiteral("Padaria São João Ltda"));
}

// Documents are stored one at a time and the NSU is saved only after the last. A failure in
// between may therefore repeat documents in the next query but never lose them.
TEST_F(NotasEmitidas, AStorageFailureLeavesTheNsuSoTheNextQueryBringsTheRest)
{
    // The second document of the answer fails to be stored.
    db().execRaw(QStringLiteral(
        "create or replace function falha_nsu() returns trigger language plpgsql as "
        "$$ begin raise exception 'falha injetada'; end $$; "
        "create trigger falha_nsu before update on nfe_manifestacao for each row "
        "  when (old.nsu is distinct from new.nsu) execute function falha_nsu()"));
    auto f = abre();
    // The trigger fires only on an update that changes the NSU. The summary is an insert and
    // passes; the full document then changes 1 to 2 and raises the error.
    f->bConsultar->click();
    EXPECT_TRUE(f->MemoStatus->toPlainText().contains(QStringLiteral("Erro ao realizar consulta : ")));
    EXPECT_FALSE(QFile::exists(arquivoBusca()));
    EXPECT_TRUE(f->edtUltNSU->text().isEmpty());
    // The row with NSU 1 survives the failure of the second document, so the answer is not stored
    // as one single transaction.
    EXPECT_EQ(db().exec(QStringLiteral("select nsu from nfe_manifestacao")).field(0, 0).asString(),
              QStringLiteral("000000000000001"));

    db().execRaw(QStringLiteral("drop trigger falha_nsu on nfe_manifestacao"));
    f->bConsultar->click();
    const QList<FakeHttpRequest> reqs = pedidos("/AN/NFeDistribuicaoDFe");
    ASSERT_EQ(reqs.size(), 2);
    // Nothing was saved, so the query starts at zero again. The row already stored is updated from
    // NSU 1 to 2.
    EXPECT_TRUE(reqs[1].body.contains("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"));
    EXPECT_EQ(db().exec(QStringLiteral("select nsu from nfe_manifestacao")).field(0, 0).asString(),
              QStringLiteral("000000000000002"));
    EXPECT_EQ(nsuSalvo(), QStringLiteral("000000000000004"));
}

TEST_F(NotasEmitidas, NothingFoundAbortsAndLeavesTheFileAsItWas)
{
    // NSU 4 is the last one the fake distributes, so a query from there finds nothing.
    GravaINI(QStringLiteral("NSU"), kCnpjEmpresa, QStringLiteral("000000000000004"));
    const QByteArray antes = lerArquivo(arquivoBusca());
    auto f = abre();
    f->bConsultar->click();
    ASSERT_EQ(pedidos("/AN/NFeDistribuicaoDFe").size(), 1);
    // A new window sends the saved NSU as ultNSU, asking for what follows it. The second press
    // within one window, in the first test, sent consNSU for that single number.
    EXPECT_TRUE(pedidos("/AN/NFeDistribuicaoDFe")[0].body.contains("<ultNSU>000000000000004</ultNSU>"));
    EXPECT_EQ(f->Memo1->toPlainText(), QStringLiteral("Nenhum documento localizado"));
    // Finding nothing ends through the same path as a failure: the query is aborted and logged as
    // an error, and the search file keeps its bytes.
    EXPECT_TRUE(f->MemoStatus->toPlainText().contains(QStringLiteral("Erro ao realizar consulta : Operation aborted")));
    EXPECT_EQ(lerArquivo(arquivoBusca()), antes);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 0);
    // The button and the notice must return to their resting state after an abort too, or the user
    // could not query again.
    EXPECT_TRUE(f->bConsultar->isEnabled());
    EXPECT_TRUE(f->lblInfo->isHidden());
}

TEST_F(NotasEmitidas, RefusedBeforeAnyQuery)
{
    // Each case breaks one thing the query needs: the certificate's CNPJ must match the company's,
    // and the company's city must have an IBGE code.
    const struct {
        const char *nome;
        const char *sql;
        QString mensagem;
    } casos[] = {
        {"certificado de outro CNPJ", "update empresas set emp_004 = '99.888.777/0001-66' where emp_001 = 1",
         QStringLiteral("CNPJ certificado diferente do emitente")},
        {"cidade sem código IBGE", "update empresas set cid_001 = 99351 where emp_001 = 1", kSemCodigoMunicipio},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts back both columns, so that the second case doesn't fail because of the CNPJ changed
        // by the first.
        db().execRaw(QStringLiteral("update empresas set emp_004 = '11.222.333/0001-81', cid_001 = 99350 where emp_001 = 1"));
        db().execRaw(QString::fromLatin1(c.sql));
        sefaz->reset();
        // Messages pile up between cases; without this, the text of an earlier case could satisfy
        // the check of a later one.
        dialogos.clear();
        auto f = abre();
        f->bConsultar->click();
        // The path is given without "/AN/", so a distribution request sent to another address
        // would be caught as well.
        EXPECT_TRUE(pedidos("NFeDistribuicaoDFe").isEmpty());
        EXPECT_TRUE(dialogos.messages().contains(c.mensagem)) << dialogos.texts().join('|').toStdString();
        EXPECT_TRUE(f->MemoStatus->toPlainText().contains(QStringLiteral("Erro ao realizar consulta : ")));
        EXPECT_FALSE(QFile::exists(arquivoBusca()));
    }
}

TEST_F(NotasEmitidas, TypedNsuStoresSummariesAmongTheListedRows)
{
    // This button looks for an existing key among the rows loaded in the window, not in the table,
    // so its result depends on when the list was last loaded. The row count goes 1, 2, 2 over the
    // three presses.
    auto f = abre();
    f->edtNSU->setText(QStringLiteral("0"));
    f->bDistribuicao->click();
    // Only the summary is stored, as not confirmed.
    ASSERT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 1);
    // The row stays at NSU 1, because the full document with NSU 2 does not update it here as it
    // does with the other button.
    EXPECT_EQ(db().exec(QStringLiteral("select nsu from nfe_manifestacao")).field(0, 0).asString(),
              QStringLiteral("000000000000001"));
    // The saved NSU still moves to 4, past the documents that were not stored.
    EXPECT_EQ(nsuSalvo(), QStringLiteral("000000000000004"));
    EXPECT_TRUE(f->bDistribuicao->isEnabled());
    // The key is not listed (the list was not reloaded): a second row with that key.
    f->bDistribuicao->click();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 2);
    // Listed, it is updated.
    f->AbrirTabela(QStringLiteral("Todas"));
    f->bDistribuicao->click();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 2);
}

TEST_F(NotasEmitidas, ConcurrentStoresGetDifferentCodes)
{
    // Builds a summary with its own key and NSU, so both threads insert a row and neither finds
    // one to update.
    auto item = [](int numero) {
        auto d = std::make_unique<nfe::TdocZipCollectionItem>();
        d->NSU = QString::number(numero);
        d->resDFe.chDFe = chave(numero);
        d->resDFe.xNome = QStringLiteral("FORNECEDOR");
        d->resDFe.vNF = nfe_test::C("1");
        return d;
    };
    // A clash over the next code depends on timing, so the race is run five times. Round 2, for
    // example, stores numbers 104 and 105.
    for (int rodada = 0; rodada < 5; ++rodada) {
        auto a = item(100 + 2 * rodada), b = item(101 + 2 * rodada);
        // Each thread has its own connection, so the database sees two separate sessions competing
        // for the next code.
        auto ca = testsupport::TestDatabase::instance().connect();
        auto cb = testsupport::TestDatabase::instance().connect();
        int codigoA = 0, codigoB = 0;
        std::thread ta([&] { codigoA = gravaDocumentoUltimoNSU(*ca, *a, 1); });
        std::thread tb([&] { codigoB = gravaDocumentoUltimoNSU(*cb, *b, 1); });
        // Both joins come before the codes are read: the threads write them by reference, and the
        // documents and connections must stay alive until they end.
        ta.join();
        tb.join();
        EXPECT_NE(codigoA, codigoB);
        EXPECT_GT(codigoA, 0);
        EXPECT_GT(codigoB, 0);
    }
    // Five rounds of two stores give ten rows, and this also catches a code repeated between
    // rounds.
    EXPECT_EQ(conta(QStringLiteral("select count(distinct codigo) from nfe_manifestacao")), 10);
}

TEST_F(NotasEmitidas, ProxyPasswordIsNeverKeptInTheClear)
{
    {
        // The inner block matters: QSettings writes its changes to disk when destroyed, so the
        // clear password is really in the file when the window opens.
        QSettings cfg(arquivoConfiguracaoComponente(), QSettings::IniFormat);
        cfg.setValue(QStringLiteral("Proxy/Host"), QStringLiteral("proxy.local"));
        cfg.setValue(QStringLiteral("Proxy/Pass"), QStringLiteral("segredo-do-proxy"));
    }
    auto f = abre();
    EXPECT_EQ(f->edProxyHost->text(), QStringLiteral("proxy.local"));
    // The field gets asterisks in place of the password: 16 of them, which is also the length of
    // this one.
    EXPECT_EQ(f->edProxySenha->text(), QString(16, QLatin1Char('*')));
    // Opening the window is enough to rewrite a password found in the clear. The file then holds a
    // value marked "enc:v1:", and the settings reader gives back the original text.
    const QByteArray texto = lerArquivo(arquivoConfiguracaoComponente());
    EXPECT_FALSE(texto.contains("segredo-do-proxy"));
    EXPECT_TRUE(texto.contains("enc:v1:"));
    EXPECT_EQ(lerConfiguracaoComponente().proxyPass, QStringLiteral("segredo-do-proxy"));
    gravaSenhaProxy(QStringLiteral("outra"));
    EXPECT_FALSE(lerArquivo(arquivoConfiguracaoComponente()).contains("outra"));
    EXPECT_EQ(lerConfiguracaoComponente().proxyPass, QStringLiteral("outra"));
}

TEST_F(NotasEmitidas, ManifestingSkipsTheRegisteredRowAndSendsTheOther)
{
    // This row already has its event registered. It is marked together with the other one, yet
    // only the other may be sent.
    const int primeira = linha(chave(1), QStringLiteral("1"), kEntradaNaoConfirmada, kManifestacaoRegistrada);
    const int segunda = linha(chave(2), QStringLiteral("2"), kEntradaNaoConfirmada);
    auto f = abre();
    ASSERT_EQ(f->linhas().size(), 2u);
    marcaTodas(*f);
    // The answer is queued before the click because the confirmation opens inside it.
    dialogos.answer(core::MsgResult::Yes);
    f->bmanifestar->click();

    const QList<FakeHttpRequest> eventos = pedidos("/AN/NFeRecepcaoEvento4");
    ASSERT_EQ(eventos.size(), 1) << f->MemoStatus->toPlainText().toStdString();
    ASSERT_EQ(sefaz->eventos().size(), 1);
    EXPECT_EQ(sefaz->eventos()[0].chave, chave(2));
    // No type is chosen here, so 210210 is what the window sends by default.
    EXPECT_EQ(sefaz->eventos()[0].tpEvento, QStringLiteral("210210"));
    // 91 is the national environment's code, used for the recipient's events instead of the code
    // of a state.
    EXPECT_TRUE(eventos[0].body.contains("<cOrgao>91</cOrgao>"));
    const QString log = f->MemoStatus->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Nota com o NSU 1 já Manifestada.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Código Inicial: %1").arg(segunda)));
    EXPECT_TRUE(log.contains(QStringLiteral("Código de Localização Inicial: %1").arg(segunda)));
    EXPECT_EQ(campo(segunda, "manifestacao"), kManifestacaoRegistrada);
    EXPECT_EQ(campo(primeira, "manifestacao"), kManifestacaoRegistrada);
    // The window ends on the first row it sent, not on the skipped one. The index is checked first
    // because it is used to read the list below.
    ASSERT_GE(f->linhaAtual(), 0);
    EXPECT_EQ(f->linhas()[size_t(f->linhaAtual())].codigo, segunda);
}

TEST_F(NotasEmitidas, AnEventCountsAsRegisteredOnlyOnItsOwnStatus)
{
    // Codes 135, 136 and 573 count as registered; the last means the authority already had the
    // event. 596 is a refusal and must leave the row open for another try. The cases also pair
    // each type in the list with its event code.
    const struct {
        const char *nome;
        int cStat;
        QString tipo;
        bool registrada;
        QByteArray tpEvento;
    } casos[] = {
        {"registrado", 135, QStringLiteral("Confirmar operação"), true, "210200"},
        {"não vinculado", 136, QStringLiteral("Operação desconhecida"), true, "210220"},
        {"duplicidade", 573, QStringLiteral("Ciência da operação"), true, "210210"},
        {"rejeição", 596, QStringLiteral("Operação Não Realizada"), false, "210240"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        db().execRaw(QStringLiteral("delete from nfe_manifestacao"));
        sefaz->reset();
        FakeSefaz::Cenario cen;
        // This is the status of the event itself, the one that must decide whether the row is
        // marked as registered.
        cen.cStatEvento = c.cStat;
        sefaz->setCenario(cen);
        const int codigo = linha(chave(3), QStringLiteral("3"), kEntradaNaoConfirmada);
        auto f = abre();
        ASSERT_EQ(f->linhas().size(), 1u);
        f->cbtipomanifesto->setCurrentText(c.tipo);
        marcaTodas(*f);
        dialogos.answer(core::MsgResult::Yes);
        f->bmanifestar->click();
        const QList<FakeHttpRequest> eventos = pedidos("/AN/NFeRecepcaoEvento4");
        ASSERT_EQ(eventos.size(), 1);
        EXPECT_EQ(FakeSefaz::valorTag(eventos[0].body, "tpEvento"), c.tpEvento);
        const QString log = f->MemoStatus->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("cStat: %1").arg(c.cStat)));
        if (c.registrada) {
            EXPECT_EQ(campo(codigo, "manifestacao"), kManifestacaoRegistrada);
            EXPECT_TRUE(log.contains(QStringLiteral("CONCLUÍDO.")));
        } else {
            EXPECT_TRUE(campo(codigo, "manifestacao").isEmpty());
            EXPECT_TRUE(log.contains(QStringLiteral("Evento recusado: 596 - ")));
            EXPECT_TRUE(log.contains(QStringLiteral("Evento não Vinculado no Manifesto do NSU: 3")));
            // The starting code is logged only once an event is registered, so a refusal must not
            // show it.
            EXPECT_FALSE(log.contains(QStringLiteral("Código Inicial")));
        }
        // Only "Operação Não Realizada" carries a justification; the other three types must send
        // none.
        if (c.tpEvento == "210240") // the component sends it without accents
            EXPECT_EQ(QString::fromUtf8(FakeSefaz::valorTag(eventos[0].body, "xJust")),
                      QStringLiteral("Entrega nao realizada completamente"));
        else
            EXPECT_TRUE(FakeSefaz::valorTag(eventos[0].body, "xJust").isEmpty());
    }
}

TEST_F(NotasEmitidas, ManifestingNeedsAMarkAndAConfirmation)
{
    linha(chave(4), QStringLiteral("4"), kEntradaNaoConfirmada);
    auto f = abre();
    f->bmanifestar->click();
    // value(0) and value(1) give an empty string when there is no such message, so a missing
    // dialog fails the check and not the program. Index 1 for the question below also proves that
    // the first press showed one message only.
    EXPECT_EQ(dialogos.messages().value(0), QStringLiteral("Marque um ítem para realizar a operação!!!"));
    marcaTodas(*f);
    dialogos.answer(core::MsgResult::No);
    f->bmanifestar->click();
    EXPECT_EQ(dialogos.messages().value(1), QStringLiteral("Deseja confirma está nota junto a RECEITA FEDERAL"));
    EXPECT_TRUE(f->MemoStatus->toPlainText().contains(QStringLiteral("OPERAÇÃO CANCELADA. ")));
    EXPECT_TRUE(pedidos("NFeRecepcaoEvento4").isEmpty());
}

TEST_F(NotasEmitidas, EntryStatusFollowsTheIncomingInvoicesAndArchivingHolds)
{
    // Three starting points: a document not confirmed whose invoice has been entered, an archived
    // one whose invoice has been entered, and a confirmed one without an invoice. The invoices are
    // matched through chave_autorizacao.
    const int entrada = linha(chave(5), QStringLiteral("5"), kEntradaNaoConfirmada);
    const int arquivada = linha(chave(6), QStringLiteral("6"), kNotaArquivada);
    const int aberta = linha(chave(7), QStringLiteral("7"), kEntradaConfirmada);
    db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, data_emissao, "
                             "data_entrada, cfop, id_situacao, chave_autorizacao) values (1, 5, 7, 1, '2026-12-01', "
                             "'2026-12-03', '1102', 1, :c), (1, 5, 7, 2, '2026-12-01', '2026-12-04', '1102', 1, :a)"),
              Params{{"c", chave(5)}, {"a", chave(6)}});
    // Opening sweeps the rows that are not archived.
    auto f = abre();
    EXPECT_EQ(campo(entrada, "status"), kEntradaConfirmada);
    EXPECT_EQ(campo(entrada, "data_entrada"), QStringLiteral("2026-12-03"));
    // The sweep works in both directions: without an incoming invoice, a confirmed row goes back
    // to not confirmed and has no entry date.
    EXPECT_EQ(campo(aberta, "status"), kEntradaNaoConfirmada);
    EXPECT_TRUE(campo(aberta, "data_entrada").isEmpty());
    // Key 6 has an invoice, so only the archived status keeps this row from being confirmed.
    EXPECT_EQ(campo(arquivada, "status"), kNotaArquivada);

    f->txtStatus->setCurrentText(QStringLiteral("Todas"));
    f->BitBtn1->click();
    ASSERT_EQ(f->linhas().size(), 3u);
    f->acVerificarConfirmadas->trigger();
    EXPECT_EQ(campo(arquivada, "status"), kNotaArquivada);
    for (int i = 0; i < 3; ++i) {
        // The row is found by its code because the order of the list is not part of this test.
        // Confirmed rows are shown in navy.
        if (f->linhas()[size_t(i)].codigo == entrada) {
            EXPECT_EQ(f->grid->item(i, 1)->foreground().color(), QColor(0, 0, 128));
        }
    }

    // Archiving the marked row: archived with today's date.
    for (int i = 0; i < 3; ++i)
        f->marca(i, f->linhas()[size_t(i)].codigo == aberta);
    dialogos.answer(core::MsgResult::Yes);
    f->acArquivar->trigger();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Deseja realmente Arquivar essa Nota?"));
    EXPECT_EQ(campo(aberta, "status"), kNotaArquivada);
    EXPECT_EQ(campo(aberta, "data_entrada"), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(campo(entrada, "status"), kEntradaConfirmada);
    // The row has no invoice, so the sweep would have turned it back to not confirmed had it not
    // been archived.
    f->acVerificarConfirmadas->trigger();
    EXPECT_EQ(campo(aberta, "status"), kNotaArquivada);

    // The filters.
    const std::pair<QString, int> filtros[] = {{QStringLiteral("Entrada Confirmada"), 1},
                                               {QStringLiteral("Entrada não Confirmada"), 0},
                                               {QStringLiteral("Nota Arquivada"), 2},
                                               {QStringLiteral("Todas"), 3}};
    // At this point one row is confirmed and two are archived, which gives 1, 0, 2 and 3. "Todas"
    // must stay last, since the footer check after the loop counts its three rows.
    for (const auto &p : filtros) {
        f->txtStatus->setCurrentText(p.first);
        f->BitBtn1->click();
        EXPECT_EQ(int(f->linhas().size()), p.second) << p.first.toStdString();
    }
    EXPECT_TRUE(f->lblRodape->text().startsWith(QStringLiteral("Quant 3")));

    // "Importar Xml p/ Receita Federal" confirms an archived row.
    f->grid->setCurrentCell(0, 1);
    const int atual = f->linhas()[0].codigo;
    f->acImportarXmlReceita->trigger();
    EXPECT_NE(campo(atual, "status"), kNotaArquivada);
}

TEST_F(NotasEmitidas, ImportHandsTheDownloadedDocumentToTheSupplierImport)
{
    const int lancada = linha(chave(8), QStringLiteral("8"), kEntradaConfirmada);
    db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, data_emissao, "
                             "data_entrada, cfop, id_situacao, chave_autorizacao) values (1, 5, 7, 8, '2026-12-01', "
                             "'2026-12-03', '1102', 1, :c)"),
              Params{{"c", chave(8)}});
    auto f = abre();
    // A document of the fake's certificate, signed, saved where the download goes.
    nfe::NotaFiscal &n = f->DAZuNFe1->NotasFiscais().Add();
    nfe_test::preencherBase(n.NFe(), 55);
    nfe_test::adicionarItem(n.NFe());
    n.Assinar();
    // The ID is the key with "NFe" in front; dropping three characters leaves the 44 digits that
    // name the file.
    const QString k = n.NFe().infNFe.ID.mid(3);
    ASSERT_TRUE(n.GravarXML(arquivoComprasXML(k)));
    // Empties the component again, so the import must take the document from the file and not from
    // what was just built.
    f->DAZuNFe1->NotasFiscais().Clear();
    const int baixada = linha(k, QStringLiteral("9"), kEntradaNaoConfirmada);
    const int semArquivo = linha(chave(10), QStringLiteral("10"), kEntradaNaoConfirmada);
    f->txtStatus->setCurrentText(QStringLiteral("Todas"));
    f->BitBtn1->click();
    ASSERT_EQ(f->linhas().size(), 3u);
    // Selects by code, so the steps below don't depend on the order of the list.
    auto vaiPara = [&](int codigo) { f->posicionaCodigo(codigo); };

    vaiPara(lancada);
    f->bImportar->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("já foi lançada como Entrada"));
    vaiPara(semArquivo);
    f->bImportar->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Arquivo xml não encontrado em: ") + pastaComprasXML());
    // A key that is no key never names a file, even one that exists.
    QFile fora(core::appPath(QStringLiteral("x-nfe.xml")));
    ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
    fora.close();
    // An empty path is the answer for a malformed key. The import then reports the file as not
    // found, exactly as for a valid key without a file.
    EXPECT_TRUE(arquivoComprasXML(QStringLiteral("../x")).isEmpty());
    const int foraDaPasta = linha(QStringLiteral("../x"), QStringLiteral("11"), kEntradaNaoConfirmada);
    f->BitBtn1->click();
    vaiPara(foraDaPasta);
    f->bImportar->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Arquivo xml não encontrado em: ") + pastaComprasXML());

    QString caminho, chaveCarregada;
    // Runs while the import dialog is open, the only moment its fields can be read. It copies them
    // out and rejects the dialog, so no invoice is entered. The cast leaves other dialogs aside.
    dialogos.answerDialog([&](QDialog *d) {
        auto *imp = qobject_cast<TfrmControleNotaFiscalEntradaImportacao *>(d);
        if (imp) {
            caminho = imp->edCaminhoXML->text();
            chaveCarregada = imp->edChaveAutorizacao->text();
        }
        return int(QDialog::Rejected);
    });
    vaiPara(baixada);
    f->bImportar->click();
    EXPECT_EQ(caminho, arquivoComprasXML(k));
    EXPECT_EQ(f->xcaminho, arquivoComprasXML(k));
    EXPECT_EQ(chaveCarregada, k);
    // Handing the file over does not confirm the document; with the import dismissed, the status
    // stays as it was.
    EXPECT_EQ(campo(baixada, "status"), kEntradaNaoConfirmada);
}

TEST_F(NotasEmitidas, OpenedFromThePortalScreenImportStaysDisabled)
{
    // Screens are created by name from a registry, so they must be registered before criaTela is
    // called.
    invoices::registraTelas();
    linha(chave(11), QStringLiteral("11"), kEntradaNaoConfirmada);
    core::ArgumentosTela a;
    a.extras.insert(QStringLiteral("ImportarDesabilitado"), true);
    // The caller owns the dialog it gets back. This window doesn't come from abre, so its links
    // are not captured, and the test opens none.
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TFNotasEmitidas"), a));
    auto *f = qobject_cast<TFNotasEmitidas *>(d.get());
    ASSERT_NE(f, nullptr);
    f->show();
    ASSERT_EQ(f->linhas().size(), 1u);
    // Shows that the list has a usable row, so the import button is off because of the argument
    // and not because the list is empty.
    EXPECT_TRUE(f->bmanifestar->isEnabled());
    EXPECT_FALSE(f->bImportar->isEnabled());
    f->BitBtn1->click();
    // Reloading the list sets the buttons again and must not turn the import back on.
    EXPECT_FALSE(f->bImportar->isEnabled());
    core::limpaRegistroTelas();
}

TEST_F(NotasEmitidas, ListActionsAndTheSettingsTab)
{
    const int codigo = linha(chave(12), QStringLiteral("12"), kEntradaNaoConfirmada, kManifestacaoRegistrada);
    // A row of company 2, which the list must not need but "delete all" must remove. Its fixed
    // code 9999 is inserted after linha, which would otherwise continue from it.
    db().exec(QStringLiteral("insert into nfe_manifestacao (codigo, chave, codigo_empresa, status, data_emissao) "
                             "values (9999, 'OUTRA', '2', :s, current_date)"),
              Params{{"s", kEntradaNaoConfirmada}});
    auto f = abre();
    EXPECT_TRUE(f->btnConfigurarInternetExplorer->isHidden());
    f->posicionaCodigo(codigo);
    f->acRemoverManifestacao->trigger();
    EXPECT_TRUE(campo(codigo, "manifestacao").isEmpty());

    f->acConsultarReceita->trigger();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].toString(), QStringLiteral("https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx?"
                                                    "tipoConsulta=completa&tipoConteudo=XbSeqxE8pl8=&nfe=") +
                                         chave(12));
    // The folder goes through the same abreUrl hook as the web link, so it arrives as the second
    // entry in abertos.
    f->acAbrirDiretorio->trigger();
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos[1], QUrl::fromLocalFile(pastaComprasXML()));

    f->bt_nfe_status->click();
    ASSERT_FALSE(dialogos.shown().isEmpty());
    const testsupport::ShownDialog &s = dialogos.shown().last();
    EXPECT_EQ(s.icon, core::MsgIcon::Information);
    EXPECT_TRUE(s.text.startsWith(QStringLiteral("STATUS SERVIÇO\n\ntpAmb: Homologação\n")));
    // 107 is the authority's code for a service in operation.
    EXPECT_TRUE(s.text.contains(QStringLiteral("cStat: 107")));
    EXPECT_TRUE(QFile::exists(core::appPath(QStringLiteral("temp.xml"))));

    f->btnApagarArquivoBusca->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Arquivo Busca.ini apagado com sucesso!!!"));

    dialogos.answer(core::MsgResult::Yes);
    f->acExcluirTodos->trigger();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nfe_manifestacao")), 0); // other companies' rows too
    EXPECT_TRUE(f->linhas().empty());
    // With no rows left there is nothing to manifest, so the button is switched off.
    EXPECT_FALSE(f->bmanifestar->isEnabled());
}

// Every call to the authority leaves the window's thread free: the fake holds each answer until that thread
// has run a call posted to it.
TEST_F(NotasEmitidas, TheWindowThreadRunsWhileTheAuthorityAnswers)
{
    // Each case pairs an action of the window with the service it must reach, so a new call to the
    // authority can be covered by adding one entry.
    struct Caso {
        const char *nome, *servico;
        std::function<void(TFNotasEmitidas &)> acao;
    };
    const Caso casos[] = {
        {"Buscar NF", "/AN/NFeDistribuicaoDFe", [](TFNotasEmitidas &f) { f.bConsultar->click(); }},
        {"NSU digitado", "/AN/NFeDistribuicaoDFe",
         [](TFNotasEmitidas &f) {
             f.edtNSU->setText(QStringLiteral("0"));
             f.bDistribuicao->click();
         }},
        {"manifestação", "/AN/NFeRecepcaoEvento4",
         [this](TFNotasEmitidas &f) {
             marcaTodas(f);
             dialogos.answer(core::MsgResult::Yes);
             f.bmanifestar->click();
         }},
        {"status", "NFeStatusServico4", [](TFNotasEmitidas &f) { f.bt_nfe_status->click(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        sefaz->reset();
        db().execRaw(QStringLiteral("delete from nfe_manifestacao"));
        // Only the manifestation case needs this row, but each case starts with it so that all can
        // share the same steps.
        const int codigo = linha(chave(7), QStringLiteral("7"), kEntradaNaoConfirmada);
        auto f = abre();
        // Set only once the window is open, so the wait applies to the action under test. Without
        // a limit, a blocked window would never let the fake answer.
        sefaz->setEsperaJanela(30000);
        c.acao(*f);
        // An action that sent nothing would leave an empty list, and the check for false below
        // would pass without proving anything.
        ASSERT_FALSE(pedidos(c.servico).isEmpty()) << f->MemoStatus->toPlainText().toStdString();
        const QList<bool> rodou = sefaz->janelaRodou();
        // One entry for each request, so a request the fake did not hold can't go unnoticed.
        EXPECT_EQ(rodou.size(), sefaz->requests().size());
        EXPECT_FALSE(rodou.contains(false));
        // Handling the answer away from the window's thread must still end with the event saved on
        // the row.
        if (QLatin1String(c.servico).endsWith(QLatin1String("Evento4"))) {
            EXPECT_EQ(campo(codigo, "manifestacao"), kManifestacaoRegistrada);
        }
    }
}
