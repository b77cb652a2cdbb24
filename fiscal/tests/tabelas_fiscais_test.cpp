// The tax reference tables: the IBPT import from a loopback server, the IBPT edit form, the NCM reload and
// product check, the series register and the interstate rate matrix.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/uMenu.h"
#include "fiscal/uAliquotas.h"
#include "fiscal/uIBPT.h"
#include "fiscal/uSeries.h"
#include "fiscal/uVerificaNCM.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace fiscal;
using namespace testsupport;

namespace {

// Bodies are built by appending rows to this line, so it carries its own CRLF. It names thirteen
// columns. A short test row such as "01012100;;0;Cavalos;1;1;1;1;;;;;" keeps its five trailing
// semicolons to fill all thirteen.
const QByteArray cabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                             "vigenciainicio;vigenciafim;chave;versao;fonte\r\n";

// Gives the first column of the first row. With no row it gives a null QVariant, which toInt()
// turns into 0 and toString() into an empty string, so a check that expects 0 cannot tell a zero
// from a missing row.
QVariant valor(const QString &sql)
{
    const Result r = db().exec(sql);
    return r.isEmpty() ? QVariant() : r.field(0, 0).value();
}

// The server's certificate and the CA that tlsCliente() trusts come from the same TestCertificates
// set, so the forms can make real TLS connections to the loopback server once their tls field is
// set.
LoopbackTls tlsServidor()
{
    LoopbackTls t;
    t.certFile = TestCertificates::instance().serverCert;
    t.keyFile = TestCertificates::instance().serverKey;
    return t;
}

platform::TlsOptions tlsCliente()
{
    platform::TlsOptions t;
    t.caBundle = TestCertificates::instance().caCert;
    return t;
}

// Takes the list settings from the real menu entry, so the list tests open the screen as the
// ribbon would. An unknown class records a failure but returns an empty setting, and the calling
// test carries on.
ListaTabelaUnica listaDoMenu(const QString &classe)
{
    for (const ItemMenu &i : itensMenu())
        if (i.tela == classe)
            return i.args.lista;
    ADD_FAILURE() << "no ribbon entry for " << qPrintable(classe);
    return {};
}

// GoogleTest builds a new fixture for each test, so the directory and the dialog record start
// empty each time. The database, the application directory and RecProj() outlive a test, and SetUp
// has to reset them.
class TabelasFiscais : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setAppDir(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("CONF")));
        // Several tests expect exact keys, such as 9 after 8 or 42 after 41, so rows left by an
        // earlier test would break them. The table aliquotas is not emptied, because the rate
        // tests work on the rows it already holds.
        db().execRaw(QStringLiteral("delete from ibpt; delete from ncm; delete from materiais; delete from series; "
                                    "delete from reserva_id"));
        RecProj() = Projeto{};
        // Company 1 is the current one. The NCM check test also stores a product for company 2, to
        // show that the check reaches beyond it.
        RecProj().iEmp = 1;
    }
    // The temporary directory is removed when the fixture is destroyed, just after this, so the
    // global path must not go on pointing to it.
    void TearDown() override { setAppDir(QString()); }

    // Serves the files of `arquivos` by path; anything else is a 404.
    std::unique_ptr<FakeHttpServer> servidor(QMap<QByteArray, FakeHttpResponse> arquivos)
    {
        // The handler runs after this function has returned, so it captures the map by value.
        // Paths are compared whole, which makes a wrongly joined address end as a 404.
        auto s = std::make_unique<FakeHttpServer>(
            [arquivos](const FakeHttpRequest &r) {
                return arquivos.value(r.path(), FakeHttpResponse::text(404, "nao encontrado"));
            },
            tlsServidor());
        return s;
    }

    // Runs the importer for SP to its end: the state tab, "Iniciar importação" and the timer's twenty ticks.
    void importaSP(TfrmImportarIBPTax &f)
    {
        // A state must be chosen before the click, otherwise the form only shows a notice and the
        // timer does not start.
        f.escolheEstado(TfrmImportarIBPTax::Estados().indexOf(QStringLiteral("SP")));
        f.btIniciar->click();
        // A failed ASSERT leaves only this helper, and the test that called it goes on with its
        // own checks.
        ASSERT_TRUE(f.tmProgresso->isActive());
        // The ticks are called directly, so the test does not wait for real time to pass. The
        // timer must have stopped itself by the twentieth one.
        for (int i = 0; i < 20; ++i)
            f.tmProgressoTimer();
        EXPECT_FALSE(f.tmProgresso->isActive());
    }

    QTemporaryDir dir;
    // Records each dialog the forms show and hands out the answers queued for it. An answer has to
    // be queued before the action that opens its dialog.
    ScriptedDialogs dialogos;
};

} // namespace

// ---- IBPT import ----

TEST_F(TabelasFiscais, ImportInsertsAndUpdatesWithTheDatabaseCountsAndTheLastOccurrenceWins)
{
    // Two rows share one NCM and differ in ex. The import matches by NCM alone, so a single CSV
    // line changes both of them.
    db().execRaw(QStringLiteral("insert into ibpt (ibpt_001, ncm, descricao, ex, tabela) values "
                                "(7, '22021000', 'ANTIGA', '', 0), (8, '22021000', 'ANTIGA EX', '01', 0)"));
    // The line for 22021000 updates rows 7 and 8, which counts as 2. The first line for 84713012
    // inserts a row and its next two lines update that row once each. That gives 1 inserted and 2
    // + 1 + 1 = 4 updated.
    const QByteArray csv = cabecalho +
                           "22021000;;0;  Refrigerantes  ;15,70;20,10;18,00;0,00;01/01/2026;30/06/2026;K;26.1.A;IBPT\r\n"
                           "84713012;;0;  maquinas portateis;13,45;15,00;12,00;0;01/01/2026;30/06/2026;K;26.1.A;IBPT\r\n"
                           "84713012;01;0;Maquinas ex 01;1,5;2,5;3,5;4,5;01/01/2026;30/06/2026;K;26.1.A;IBPT\r\n"
                           "84713012;02;0;Maquinas ex 02;9,99;8,88;7,77;6,66;01/01/2026;30/06/2026;K;26.1.A;IBPT\r\n";
    auto srv = servidor({{"/tabela/SP.csv", FakeHttpResponse::text(200, csv, "text/csv")}});
    settings_print::chaves::EDURLTABELAIBPT.gravar(srv->baseUrl());
    // A CSV the user keeps in tmp/ survives the import.
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    QFile guardado(dir.filePath(QStringLiteral("tmp/MEU.csv")));
    ASSERT_TRUE(guardado.open(QIODevice::WriteOnly));
    guardado.write(cabecalho);
    guardado.close();

    TfrmImportarIBPTax f;
    // Must be set before importaSP(), which runs the download.
    f.tls = tlsCliente();
    importaSP(f);

    // Stops the test here if no request came in, because the next line reads the first element of
    // the list.
    ASSERT_EQ(srv->requestCount(), 1);
    EXPECT_EQ(srv->requests()[0].path(), QByteArray("/tabela/SP.csv"));
    ASSERT_EQ(dialogos.count(), 1) << qPrintable(dialogos.texts().join('|'));
    // One NCM updated twice (2 rows each time); one inserted and then updated twice.
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: 1\r\nItens atualizados: 4"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The progress labels are back at zero once the import has ended; they do not stay at the last
    // line read.
    EXPECT_EQ(f.lbLinha->text(), "0");
    EXPECT_EQ(f.lbTotal->text(), "De 0");

    // Ordering by key puts the seeded rows 7 and 8 first and the inserted one third, so the field
    // indexes below depend on it.
    const Result r = db().exec(QStringLiteral("select ncm, descricao, ex, aliqfednacional, aliqfedimportado, aliqestadual, "
                                              "aliqmunicipal from ibpt order by ibpt_001"));
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.field(0, 1).asString(), "REFRIGERANTES");
    EXPECT_EQ(r.field(1, 1).asString(), "REFRIGERANTES");
    EXPECT_EQ(r.field(0, 3).asCurrency(), Currency::fromString("15.70"));
    EXPECT_EQ(r.field(1, 5).asCurrency(), Currency::fromString("18"));
    EXPECT_EQ(r.field(2, 0).asString(), "84713012");
    EXPECT_EQ(r.field(2, 1).asString(), "MAQUINAS EX 02");
    EXPECT_EQ(r.field(2, 2).asString(), "02");
    EXPECT_EQ(r.field(2, 6).asCurrency(), Currency::fromString("6.66"));
    // The highest key in the table was 8, so the inserted row gets 9. The later updates of the
    // same NCM keep that key.
    EXPECT_EQ(valor(QStringLiteral("select ibpt_001 from ibpt where ncm = '84713012'")).toInt(), 9);

    // The importer removes the file it downloaded itself, and only that one: the other CSV in the
    // same folder stays.
    EXPECT_FALSE(QFile::exists(ArquivoTabelaIBPT(QStringLiteral("SP"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("tmp/MEU.csv"))));
}

TEST_F(TabelasFiscais, NewRowsTakeLeadingBlanksOffAndCutTheDescription)
{
    // Two blanks and 300 letters show the order of the steps. Blanks come off first and the cut to
    // 255 follows, which leaves 255 letters. Cutting first would leave only 253.
    const QByteArray longa = "  " + QByteArray(300, 'a');
    auto srv = servidor({{"/tabela/SP.csv",
                          FakeHttpResponse::text(200, cabecalho + "01012100;;0;" + longa + ";1;1;1;1;;;;;\n")}});
    // The address is stored with a trailing slash here and without one in the other tests. Both
    // forms must lead to the same path, since the server answers only an exact match.
    settings_print::chaves::EDURLTABELAIBPT.gravar(srv->baseUrl() + "/");
    TfrmImportarIBPTax f;
    f.tls = tlsCliente();
    importaSP(f);
    EXPECT_EQ(valor(QStringLiteral("select descricao from ibpt")).toString(), QString(255, 'A'));
}

TEST_F(TabelasFiscais, HeaderOnlyImportsNothingSilentlyAndAnEmptyFileIsAnError)
{
    // A header without rows is a valid table with nothing in it and gives no message. A body of
    // zero bytes is an error. Both close the form as Accepted, so only the message tells them
    // apart.
    struct Caso {
        QByteArray corpo;
        QStringList mensagens;
    } casos[] = {{cabecalho, {}}, {QByteArray(), {QStringLiteral("Erro ao importar a tabela!")}}};
    for (const Caso &c : casos) {
        dialogos.clear();
        auto srv = servidor({{"/tabela/SP.csv", FakeHttpResponse::text(200, c.corpo)}});
        settings_print::chaves::EDURLTABELAIBPT.gravar(srv->baseUrl());
        TfrmImportarIBPTax f;
        f.tls = tlsCliente();
        importaSP(f);
        EXPECT_EQ(dialogos.texts(), c.mensagens);
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(valor(QStringLiteral("select count(*) from ibpt")).toInt(), 0);
    }
}

TEST_F(TabelasFiscais, AFailedDownloadLeavesNoFileAndImportsNothing)
{
    // The status is 200 but the body stops after 100 bytes. A transfer cut short must be treated
    // like the 500 answer, or part of a table could be imported.
    FakeHttpResponse cortada = FakeHttpResponse::text(200, cabecalho + QByteArray(5000, 'x'));
    cortada.cutAfter = 100;
    for (const FakeHttpResponse &resposta : {cortada, FakeHttpResponse::text(500, "erro")}) {
        dialogos.clear();
        auto srv = servidor({{"/tabela/SP.csv", resposta}});
        settings_print::chaves::EDURLTABELAIBPT.gravar(srv->baseUrl());
        TfrmImportarIBPTax f;
        f.tls = tlsCliente();
        importaSP(f);
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro ao realizar o download.\r\n\r\n")));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
        // A failed download rejects the form, unlike an empty file, which still ends as Accepted.
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(ArquivoTabelaIBPT(QStringLiteral("SP"))));
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from ibpt")).toInt(), 0);
}

TEST_F(TabelasFiscais, NoStateChosenGivesTheDesktopNoticeAndNoServerAddressIsNamed)
{
    TfrmImportarIBPTax f;
    // No state has been chosen at this point, so the click must end in a desktop notice instead of
    // a message box, and the timer must stay idle.
    f.btIniciar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, ShownDialog::DesktopNotice);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Notificação e Alerta"));
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O seu Estado ainda não foi Selecionado!!"));
    EXPECT_FALSE(f.tmProgresso->isActive());

    dialogos.clear();
    importaSP(f); // no server address set
    ASSERT_EQ(dialogos.count(), 1);
    // The message has to contain the key of the missing setting, which tells the user what to fill
    // in.
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("EDURLTABELAIBPT")));
}

TEST_F(TabelasFiscais, AFailureHalfWayLeavesTheTableAsItWas)
{
    db().execRaw(QStringLiteral("insert into ibpt (ibpt_001, ncm, descricao, ex, tabela) values (1, '22021000', 'ANTIGA', '', 0)"));
    // The trigger fails only on the insert of 99999999. By then the importer has already updated
    // 22021000 and inserted 84713012, so the test shows that work already done is rolled back with
    // the rest.
    db().execRaw(QStringLiteral(
        "create or replace function falha_ibpt() returns trigger language plpgsql as $$ begin "
        "if new.ncm = '99999999' then raise exception 'falha injetada'; end if; return new; end $$; "
        "create trigger tg_falha_ibpt before insert on ibpt for each row execute function falha_ibpt()"));
    platform::TabelaIBPT t;
    t.registros = {{"22021000", "", 0, "NOVA", "1", "1", "1", "1"},
                   {"84713012", "", 0, "OUTRA", "1", "1", "1", "1"},
                   {"99999999", "", 0, "FALHA", "1", "1", "1", "1"}};
    // Called directly with a table built by hand, the importer passes the database error on to its
    // caller.
    EXPECT_THROW(ImportaTabelaIBPT(db(), t), DbError);
    // SetUp deletes rows but not triggers, so both objects must be dropped here or they would stay
    // active in later tests. The trigger goes first because it depends on the function.
    db().execRaw(QStringLiteral("drop trigger tg_falha_ibpt on ibpt; drop function falha_ibpt()"));
    // Joining all rows into one string checks two things at once: the old description is back and
    // no extra row remains.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(ncm || ':' || descricao, ',') from ibpt")).toString(),
              QStringLiteral("22021000:ANTIGA"));
}

TEST_F(TabelasFiscais, WithoutTheDownloadedFileTheUserPicksOneAndItIsKept)
{
    const QString meu = dir.filePath(QStringLiteral("meu.csv"));
    QFile f(meu);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cabecalho + "01012100;;0;Cavalos;1;1;1;1;;;;;\n");
    f.close();
    TfrmImportarIBPTax frm;
    frm.escolheEstado(TfrmImportarIBPTax::Estados().indexOf(QStringLiteral("SP")));
    // importa() is called without a download, so it finds no file for SP and asks for one. The
    // answer has to be waiting before the call.
    dialogos.answerFile(meu);
    frm.importa();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].kind, ShownDialog::File);
    // For a file dialog the recorded text is the folder it opens in, here tmp/ under the
    // application directory.
    EXPECT_EQ(dialogos.shown()[0].text, dir.path() + QStringLiteral("/tmp/"));
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: 1\r\nItens atualizados: 0"));
    EXPECT_TRUE(QFile::exists(meu));
    // No file chosen: nothing imported, nothing said.
    dialogos.clear();
    frm.importa();
    // The one dialog counted is the file dialog itself, which had no answer queued. The row in the
    // table is still the one from the first import.
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from ibpt")).toInt(), 1);
}

// ---- IBPT edit form and list ----

TEST_F(TabelasFiscais, IbptEditFormRefusesEmptyFieldsAndTakesTheNextKey)
{
    db().execRaw(QStringLiteral("insert into ibpt (ibpt_001, ncm, descricao) values (41, '22021000', 'REFRIGERANTES')"));
    // Key 0 opens the form for a new record. It shows the next key at once, 42 after the stored
    // 41.
    TfrmDetalheIBPT f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.edCodigo->text(), "42");
    EXPECT_EQ(f.focusWidget(), f.edNCM);
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Preencha o NCM!"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
    // Validation stops at the first empty field, so the description is only asked for once the NCM
    // is filled in.
    f.edNCM->setText(QStringLiteral("84713012"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Preencha a Descrição!"));
    EXPECT_EQ(f.focusWidget(), f.edDescricao);
    f.edDescricao->setText(QStringLiteral("MAQUINAS"));
    f.edEstadual->setValue(12.5);
    f.btSalvar->click();
    // The count stays at 2 because a successful save shows no message.
    EXPECT_EQ(dialogos.count(), 2);
    // In SQL, joining a null to a string gives null. The full result therefore also proves that
    // the untouched fields aliqmunicipal and tabela were stored as 0 and not left null.
    EXPECT_EQ(valor(QStringLiteral("select ncm || '|' || descricao || '|' || aliqestadual::text || '|' || "
                                   "aliqmunicipal::text || '|' || tabela from ibpt where ibpt_001 = 42"))
                  .toString(),
              QStringLiteral("84713012|MAQUINAS|12.5000|0.0000|0"));
}

TEST_F(TabelasFiscais, IbptListFromTheRibbonEntryOpensAndDeletesRows)
{
    db().execRaw(QStringLiteral("insert into ibpt (ibpt_001, ncm, descricao) values (1, '22021000', 'REFRIGERANTES')"));
    TfrmConsIBPT lista(nullptr, listaDoMenu(QStringLiteral("TfrmConsIBPT")));
    lista.show();
    ASSERT_EQ(lista.qrConsulta->rowCount(), 1);
    // This function stands in for the user while the detail form is open. The cast holds because
    // the list opens a TfrmDetalheIBPT for its rows.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmDetalheIBPT *>(d);
        EXPECT_EQ(f->edNCM->text(), QStringLiteral("22021000"));
        f->btExcluir->click();
        return int(QDialog::Accepted);
    });
    // Answers the confirmation that btExcluir raises inside the form, so it is queued before the
    // row is opened. The form is dialog 0 and the question is dialog 1.
    dialogos.answer(MsgResult::Yes);
    lista.btAbrirRegistro->click();
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita."));
    EXPECT_EQ(lista.qrConsulta->rowCount(), 0);
}

// ---- NCM ----

namespace {

// Of the five entries only three are full eight-digit codes; "01" and "01.01" are headings. The
// entries also bring in dotted codes, leading dashes, accents and missing dates.
const QByteArray nomenclatura = R"json({"Data_Ultima_Atualizacao_NCM":"Vigente em 01/12/2026","Ato":"x",
 "Nomenclaturas":[
  {"Codigo":"01","Descricao":"Animais vivos.","Data_Inicio":"01/04/2022"},
  {"Codigo":"01.01","Descricao":"Cavalos, asininos e muares, vivos."},
  {"Codigo":"0101.21.00","Descricao":"-- Reprodutores de raça pura"},
  {"Codigo":"2202.10.00","Descricao":"- Águas, incluindo as águas minerais e as águas gaseificadas, adicionadas de açúcar"},
  {"Codigo":"8471.30.12","Descricao":"Máquinas portáteis (p. ex. notebooks)"}]})json";

// The same mat_001 may be used by two companies, as item 3 is below, so a product is identified by
// id and company together. An invalid QVariant stores a null NCM.
void insereProduto(int id, int emp, const QString &nome, const QVariant &ncm)
{
    db().exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, ncm) values (:id, :emp, :nome, :ncm)"),
              Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("nome"), nome},
                     {QStringLiteral("ncm"), ncm}});
}

} // namespace

TEST_F(TabelasFiscais, NcmReloadKeepsOnlyFullCodesWithoutDots)
{
    // This code is not in the downloaded list and must be gone afterwards: the reload replaces the
    // table and does not add to it.
    db().execRaw(QStringLiteral("insert into ncm values ('11111111', 'VELHO')"));
    auto srv = servidor({{"/classif/api/publico/nomenclatura/download/json", FakeHttpResponse::json(nomenclatura)}});
    settings_print::chaves::EDURLNOMENCLATURANCM.gravar(srv->baseUrl());
    TfrmVerificaNCM f;
    f.tls = tlsCliente();
    f.btAtualizar->click();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Download concluído com sucesso!"),
                                             QStringLiteral("Atualização Concluída!")}));
    const Result r = db().exec(QStringLiteral("select ncm_codigo, ncm_descricao from ncm order by 1"));
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.field(0, 0).asString(), "01012100");
    EXPECT_EQ(r.field(1, 0).asString(), "22021000");
    EXPECT_EQ(r.field(2, 0).asString(), "84713012");
    // Dots are taken out of the description as well as the code, so "(p. ex. notebooks)" is stored
    // as "(p ex notebooks)".
    EXPECT_EQ(r.field(2, 1).asString(), QStringLiteral("Máquinas portáteis (p ex notebooks)"));
}

TEST_F(TabelasFiscais, NcmCheckClearsInvalidCodesOfEveryCompany)
{
    insereProduto(1, 1, QStringLiteral("REFRIGERANTE"), QStringLiteral("22021000"));
    // The digits match a valid code, but the comparison is literal. "0101.21.00" is not equal to
    // the stored "01012100", so this product loses its NCM too.
    insereProduto(2, 1, QStringLiteral("CAVALO"), QStringLiteral("0101.21.00"));
    insereProduto(3, 2, QStringLiteral("ANIMAIS"), QStringLiteral("01"));
    // A product without an NCM has nothing to check, so it must not appear in the report.
    insereProduto(3, 1, QStringLiteral("SEM NCM"), QVariant());
    auto srv = servidor({{"/classif/api/publico/nomenclatura/download/json", FakeHttpResponse::json(nomenclatura)}});
    settings_print::chaves::EDURLNOMENCLATURANCM.gravar(srv->baseUrl());
    TfrmVerificaNCM f;
    f.tls = tlsCliente();
    f.btVerificar->click();
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Verificação Concluída!"));
    EXPECT_EQ(f.mmRelatorio->toPlainText(),
              QStringLiteral("O NCM 01 do item 3 - ANIMAIS está inválido e foi excluído!\n"
                             "O NCM 0101.21.00 do item 2 - CAVALO está inválido e foi excluído!"));
    // coalesce makes cleared codes visible, because string_agg skips nulls and the product would
    // drop out of the list.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(mat_001 || '/' || emp_001 || '=' || coalesce(ncm, 'null'), ',' "
                                   "order by emp_001, mat_001) from materiais"))
                  .toString(),
              QStringLiteral("1/1=22021000,2/1=null,3/1=null,3/2=null"));
}

TEST_F(TabelasFiscais, AnEmptyNomenclatureOrAFailedDownloadChangesNothing)
{
    db().execRaw(QStringLiteral("insert into ncm values ('22021000', 'REFRIGERANTES')"));
    // The dotted code would be cleared if the check went ahead, so an unchanged value shows that
    // it stopped in time.
    insereProduto(1, 1, QStringLiteral("REFRIGERANTE"), QStringLiteral("2202.10.00"));
    const QString estado = QStringLiteral(
        "select (select string_agg(ncm_codigo, ',') from ncm) || '|' || (select string_agg(ncm, ',') from materiais)");
    const QString antes = valor(estado).toString();

    // The list holds only a two-digit heading, so no full code is left after filtering. Going on
    // would empty the ncm table or clear the code of every product.
    auto vazio = servidor({{"/classif/api/publico/nomenclatura/download/json",
                            FakeHttpResponse::json(R"({"Nomenclaturas":[{"Codigo":"01","Descricao":"Animais"}]})")}});
    settings_print::chaves::EDURLNOMENCLATURANCM.gravar(vazio->baseUrl());
    for (int botao = 0; botao < 2; ++botao) {
        dialogos.clear();
        TfrmVerificaNCM f;
        f.tls = tlsCliente();
        (botao == 0 ? f.btAtualizar : f.btVerificar)->click();
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_TRUE(dialogos.shown()[1].text.startsWith(QStringLiteral("A lista de NCM baixada não contém")));
        EXPECT_EQ(valor(estado).toString(), antes);
    }

    // With no files to serve, every path answers 404.
    auto quebrado = servidor({});
    settings_print::chaves::EDURLNOMENCLATURANCM.gravar(quebrado->baseUrl());
    dialogos.clear();
    TfrmVerificaNCM f;
    f.tls = tlsCliente();
    f.btAtualizar->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro ao realizar o download.\r\n\r\n")));
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Erro ao baixar o arquivo ") + TfrmVerificaNCM::EnderecoNomenclatura());
    EXPECT_FALSE(QFile::exists(TfrmVerificaNCM::ArquivoNomenclatura()));
    EXPECT_EQ(valor(estado).toString(), antes);
}

TEST(Nomenclatura, RecordRoundTripsThroughJson)
{
    TPegaCodigoNCM a;
    a.Data_Ultima_Atualizacao_NCM = QStringLiteral("Vigente em 01/12/2026");
    a.Nomenclaturas = {{QStringLiteral("22021000"), QStringLiteral("Águas")}};
    const TPegaCodigoNCM b = TPegaCodigoNCM::FromJsonString(a.ToJsonString());
    EXPECT_EQ(b.Data_Ultima_Atualizacao_NCM, a.Data_Ultima_Atualizacao_NCM);
    ASSERT_EQ(b.Nomenclaturas.size(), 1);
    EXPECT_EQ(b.Nomenclaturas[0].Descricao, QStringLiteral("Águas"));
    EXPECT_EQ(TNomenclaturasClass::FromJsonString(a.Nomenclaturas[0].ToJsonString()).Codigo, QStringLiteral("22021000"));
    // Text that is not JSON, such as an HTML page sent in place of the list, must raise an error
    // and not pass as an empty list.
    EXPECT_THROW(TPegaCodigoNCM::FromJsonString(QStringLiteral("<html>")), ErroNomenclatura);
}

// ---- series ----

TEST_F(TabelasFiscais, NewSeriesTakesTheNextIdAndCounterZeroAndADuplicateIsRefusedOnInsertAndOnEdit)
{
    db().execRaw(QStringLiteral("insert into series (id, serie, sequencial) values (3, 1, 120), (4, 2, 5)"));
    {
        TfrmDetalheSeries f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edCodigo->text(), "5");
        EXPECT_EQ(f.edSequencial->text(), "0");
        EXPECT_EQ(f.focusWidget(), f.edSerie);
        f.edSerie->setText(QStringLiteral("1"));
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("SÉRIE Já Cadastrada!\r\n\r\nImposível cadastrar novamente!"));
        // Save stays enabled after a refusal, so the user can correct the series and try again.
        EXPECT_TRUE(f.btSalvar->isEnabled());
        f.edSequencial->clear();
        f.edSerie->setText(QStringLiteral("7"));
        f.btSalvar->click();
        EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Sequencial não informada!"));
        // Both fields are empty now and the message is about the series, which shows that it is
        // checked before the counter.
        f.edSerie->clear();
        f.btSalvar->click();
        EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Série não informada!"));
        f.edSerie->setText(QStringLiteral("7"));
        f.edSequencial->setText(QStringLiteral("0"));
        f.btSalvar->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(valor(QStringLiteral("select serie || '/' || sequencial from series where id = 5")).toString(), "7/0");
    }
    dialogos.clear();
    {
        TfrmDetalheSeries f(nullptr, 4); // an existing row changed to a series another row has is refused
        f.show();
        // An existing record opens for browsing, so editing has to be switched on before its
        // fields are changed.
        f.btEditar->click();
        f.edSerie->setText(QStringLiteral("1"));
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("SÉRIE Já Cadastrada!\r\n\r\nImposível cadastrar novamente!"));
        EXPECT_TRUE(f.btSalvar->isEnabled());
        EXPECT_EQ(valor(QStringLiteral("select count(*) from series where serie = 1")).toInt(), 1);
        // Its own series, or a free one, is saved.
        f.edSerie->setText(QStringLiteral("8"));
        f.btSalvar->click();
        EXPECT_EQ(dialogos.count(), 1);
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    dialogos.clear();
    // Only the counter changes this time, while the series stays 8. The duplicate check must leave
    // out the row being edited, or no existing series could be saved again.
    TfrmDetalheSeries f(nullptr, 4);
    f.show();
    f.btEditar->click();
    f.edSequencial->setText(QStringLiteral("15"));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select serie || '/' || sequencial from series where id = 4")).toString(), "8/15");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from series where serie = 1")).toInt(), 1);
}

TEST_F(TabelasFiscais, EscapeDiscardsAnEditAndKeepsTheSeriesFormOpen)
{
    db().execRaw(QStringLiteral("insert into series (id, serie, sequencial) values (1, 1, 120)"));
    TfrmDetalheSeries f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.edSequencial->setText(QStringLiteral("999"));
    // The key goes to the field and not to the form, as it would while typing. During an edit it
    // must bring back the stored 120 and return to browsing without closing the window.
    QTest::keyClick(f.edSequencial, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.edSequencial->text(), "120");
    EXPECT_FALSE(f.btSalvar->isEnabled());
    EXPECT_EQ(valor(QStringLiteral("select sequencial from series where id = 1")).toInt(), 120);
    QTest::keyClick(&f, Qt::Key_Escape); // browsing: Escape closes
    EXPECT_FALSE(f.isVisible());
}

TEST_F(TabelasFiscais, SeriesListFromTheRibbonEntry)
{
    db().execRaw(QStringLiteral("insert into series (id, serie, sequencial) values (1, 1, 120)"));
    TfrmConsSeries lista(nullptr, listaDoMenu(QStringLiteral("TfrmConsSeries")));
    lista.show();
    EXPECT_EQ(lista.qrConsulta->rowCount(), 1);
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmDetalheSeries *>(d);
        // Only the series is filled in, because the counter of a new record already holds 0.
        f->edSerie->setText(QStringLiteral("2"));
        f->btSalvar->click();
        return int(QDialog::Accepted);
    });
    lista.btNovo->click();
    EXPECT_EQ(lista.qrConsulta->rowCount(), 2);
}

// ---- interstate rates ----

TEST_F(TabelasFiscais, RateMatrixSavesEveryRowInOneGoAndCancelWritesNothing)
{
    const int linhas = valor(QStringLiteral("select count(*) from aliquotas")).toInt();
    ASSERT_GT(linhas, 1);
    // PostgreSQL keeps in xmin the transaction that wrote each row version. It changes on every
    // update, even one that stores equal values, so comparing these lists detects any write at
    // all.
    const QString versoes = QStringLiteral("select string_agg(xmin::text, ',' order by id) from aliquotas");
    const QString antes = valor(versoes).toString();
    {
        TfrmAliquotas f;
        f.show();
        ASSERT_EQ(f.grdAliquotas->rowCount(), linhas);
        EXPECT_EQ(f.grdAliquotas->horizontalHeaderItem(0)->text(), "ORIGEM");
        EXPECT_EQ(f.grdAliquotas->horizontalHeaderItem(11)->text(), "MT");
        f.grdAliquotas->item(0, 1)->setText(QStringLiteral("9,5"));
        f.btCancelar->click();
    }
    EXPECT_EQ(valor(versoes).toString(), antes);

    TfrmAliquotas f;
    f.show();
    // The origin is read from the grid, so the test does not depend on which state comes first.
    const QString origem = f.grdAliquotas->item(0, 0)->text();
    f.grdAliquotas->item(0, 1)->setText(QStringLiteral("9,5"));  // AC
    f.grdAliquotas->item(0, 11)->setText(QString());             // MT emptied
    f.btSalvar->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const Result r = db().exec(QStringLiteral("select c_ac, c_mt from aliquotas where uf = :uf"),
                               Params{{QStringLiteral("uf"), origem}});
    EXPECT_EQ(r.field(0, 0).asCurrency(), Currency::fromString("9.5"));
    // An emptied cell is accepted and its rate reads back as zero.
    EXPECT_EQ(r.field(0, 1).asCurrency(), Currency());
    // Every row was written again, changed or not.
    const QStringList a = antes.split(','), d = valor(versoes).toString().split(',');
    // Both lists must have the same length before they are compared by index.
    ASSERT_EQ(a.size(), d.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i], d[i]) << "row " << i;
}

// A rate is a percentage with two decimals in the locale's form and no minus: one that does not read is refused
// naming its origin and destination, stays in its cell, and no row is written.
TEST_F(TabelasFiscais, RatesThatDoNotReadAreRefusedNamingTheCellAndNothingIsWritten)
{
    const QString versoes = QStringLiteral("select string_agg(xmin::text, ',' order by id) from aliquotas");
    const QString antes = valor(versoes).toString();
    TfrmAliquotas f;
    f.show();
    ASSERT_GT(f.grdAliquotas->rowCount(), 1);
    const QString origem = f.grdAliquotas->item(1, 0)->text();
    const QString campo = QStringLiteral("\"Alíquota de %1 para AL\"").arg(origem);
    // The decimal separator is a comma, so "12.5" is refused as unreadable. "0,005" reads well but
    // has three decimals, and "-5,00" fails only for its sign, so these two get messages of their
    // own.
    const struct {
        const char *texto;
        QString mensagem;
    } casos[] = {
        {"abc", QStringLiteral("\"abc\" não é um valor válido para ") + campo},
        {"1,2,3", QStringLiteral("\"1,2,3\" não é um valor válido para ") + campo},
        {"12.5", QStringLiteral("\"12.5\" não é um valor válido para ") + campo},
        {"-5,00", campo + QStringLiteral(" não aceita valor negativo.")},
        {"0,005", campo + QStringLiteral(" aceita no máximo 2 casas decimais.")},
    };
    f.grdAliquotas->item(0, 1)->setText(QStringLiteral("7,5")); // a good rate before the bad one is not written either
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        dialogos.clear();
        f.grdAliquotas->item(1, 2)->setText(QString::fromUtf8(c.texto)); // AL
        f.btSalvar->click();
        ASSERT_EQ(dialogos.messages().size(), 1);
        // Only the start of the message is fixed here; further text may follow it.
        EXPECT_TRUE(dialogos.messages().first().startsWith(c.mensagem)) << dialogos.messages().first().toStdString();
        EXPECT_EQ(f.grdAliquotas->item(1, 2)->text(), QString::fromUtf8(c.texto));
        // The grid's current cell must move to the refused rate, row 1 and column 2, so the user
        // lands on what needs correcting.
        EXPECT_EQ(f.grdAliquotas->currentRow(), 1);
        EXPECT_EQ(f.grdAliquotas->currentColumn(), 2);
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(valor(versoes).toString(), antes);
    }
    // The same form, after five refusals, must still save once the cell is corrected. Reading the
    // column as text shows that "12,00" is stored with two decimals, as 12.00.
    f.grdAliquotas->item(1, 2)->setText(QStringLiteral("12,00"));
    f.btSalvar->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(db().exec(QStringLiteral("select c_al::text from aliquotas where uf = :uf"), Params{{QStringLiteral("uf"), origem}})
                  .field(0, 0)
                  .asString(),
              QStringLiteral("12.00"));
}
