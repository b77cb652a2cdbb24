// The outgoing invoice list: the NF-e component set-up and its warnings, the search, delete, duplicate, the
// DANFE and event print, the missing XML fetched by key and the e-mail, against the fake tax authority.
#include "core/AppContext.h"
#include "core/DmPrincipal.h"
#include "core/RegistroTelas.h"
#include "core/Projeto.h"
#include "core/uEnvioEmail.h"
#include "core/uMemo.h"
#include "invoices/EmissaoNFeSaida.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "dfe_base/DAZuDFeConfiguracoes.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "invoices/ConfiguraNFeSaida.h"
#include "invoices/uControleNotaFiscalSaida.h"
#include "invoices/uDetalheNotaSaida.h"
#include "invoices/uDetalheNotaSaidaItem.h"
#include "fiscal/uInutilizacaoNFCe.h"
#include "invoices/uFmSped.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ConfereSped.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/LojaNFCe.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/nfe_Documentos.h"
#include "testsupport/report_helpers.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableView>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>

using namespace invoices;
using core::Params;
using testsupport::db;
using testsupport::FakeSefaz;
namespace chaves = settings_print::chaves;

namespace {

// The refusal given by print, send, cancel and the correction letter when b_config_nfe_ok is
// false. FailedSetUpMakesTheFiscalActionsRefuse compares it as the whole list of messages, so a
// reworded text in the screen, or a second message after it, fails that test.
const QString kConfiguracaoIncorreta = QStringLiteral(
    "As configurações da NFE não estão corretas, confira a parametrização nas configurações do sistema antes de "
    "continuar!");

// Fixture of the invoice list screen. The fake authority lives as long as the suite and is shared
// through a static pointer, while the application folder and the scripted dialogs are members and
// so are new in each test. SetUp puts back the rows of company 1 and the settings the screen loads
// as it opens, so a test that needs another setting stores it after SetUp and before abre().
class ControleNotaSaida : public ::testing::Test {
protected:
    // gtest runs this once before the first test of a suite. EmissaoNotaSaida inherits it, so that
    // suite gets a server of its own, made after TearDownTestSuite has deleted the one before it.
    // The conversion tables are initialised first because the tests build documents from their
    // enumerations.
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
    // Runs before each test of this fixture and, through an explicit call, inside the SetUp of
    // EmissaoNotaSaida. The order matters: the folder must be usable before files are written in
    // it, and the rows and settings must be in place before a test opens the screen.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        // The server outlives the test, so what an earlier test left in it has to go: tests count
        // its requests, read its last authorised document and expect its list of problems to be
        // empty.
        sefaz->reset();
        // Rows that hang on an invoice are deleted before nota_saida, and the invoices before the
        // products and customers they name. The counter numero_nfe is put at 41, so the next
        // number given is 42, which the duplication tests look for. Customer 1 has an e-mail
        // address for the composer test and customer 2 has none.
        db().execRaw(QStringLiteral(
            "delete from nota_saida_item; delete from nota_saida_doc_referenciado; delete from nota_saida_duplicata; "
            "delete from nota_saida; delete from materiais where emp_001 = 1; delete from clientes where emp_001 = 1; "
            "delete from cfop where cfop_codigo in ('5102'); "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'); "
            "update empresas set emp_004 = '11.222.333/0001-81', numero_nfe = 41, serie_nfe = 1 where emp_001 = 1; "
            "insert into clientes (cli_001, emp_001, cli_002, email, sit_001) values "
            "  (1, 1, 'CLIENTE DE TESTE', 'cliente@example.com', 4), (2, 1, 'BRUNO', null, 4); "
            "insert into materiais (mat_001, emp_001, mat_003, sit_001) values (10, 1, 'CADEIRA', 4)"));
        // RecProj() is state of the whole process, so it is replaced by a fresh value before the
        // fields are set; otherwise a company chosen by an earlier test, such as the one of the
        // NFC-e test, would still be current here. Company 1 and user 7 match the rows that nota()
        // inserts.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE TESTE LTDA");
        // The service table comes from the fake for the state SP, the same state stored in
        // CBNFCEUF below; the two must agree for the component to find the fake's services. The
        // file is closed before a screen opens so that its whole text is on disk.
        QFile ini(core::appPath(QStringLiteral("DAZuNFeServicos.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(sefaz->tabelaServicos(QStringLiteral("SP")).toUtf8());
        ini.close();
        // The NFe folder must exist before the link to the schemas is made inside it. The other
        // folders under it are left to the screen, and SetUpFollowsTheSettingsAndCreatesTheFolders
        // checks that it makes them.
        QDir().mkpath(core::appPath(QStringLiteral("NFe")));
        // The path given by pastaSchemas() ends in a separator, which xmllint() relies on when it
        // appends the name of a schema. Here that last character is cut off so that the link
        // points to the folder by its plain name.
        QString schemas = FakeSefaz::pastaSchemas();
        schemas.chop(1);
        ASSERT_TRUE(QFile::link(schemas, core::appPath(QStringLiteral("NFe/Schemas"))));
        chaves::EDNFCECAMINHOCERTIFICADO.gravar(FakeSefaz::clientP12());
        chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(FakeSefaz::clientP12Senha()));
        chaves::CBNFCEUF.gravar(QStringLiteral("SP"));
        // The value 1 gives the homologation environment, as the set-up test confirms through
        // Ambiente. The timeout stored below, 30, is under a thousand and so counts as seconds:
        // 30000 ms.
        chaves::RGNFCETIPOAMB.gravar(1);
        chaves::EDNFCEARQUIVOCA.gravar(FakeSefaz::caBundle());
        chaves::CBNFETIPODANFE.gravar(1);
        chaves::EDNFCETIMEOUT.gravar(QStringLiteral("30"));
    }
    // Opens the list as if the access permission had been verified for user 7. The constructor and
    // show() run the NF-e set-up, so the settings must be stored before this call. The suite's
    // certificate is close to its end, so an expiry warning lands in dialogos; tests clear the
    // dialogs before checking the messages of an action.
    std::unique_ptr<TfrmControleNotaFiscalSaida> abre()
    {
        core::ArgumentosTela a;
        a.permissaoVerificada = QStringLiteral("b_acesso_nfe");
        a.usuarioPermissao = 7;
        auto f = std::make_unique<TfrmControleNotaFiscalSaida>(nullptr, a);
        f->show();
        return f;
    }
    // Inserts an invoice row directly, without the editor or the send, and returns its id. The
    // situations used in these tests are 0 for typed, 2 for cancelled, 11 for authorised and 12
    // for denied. Without a key both key columns are null; with one, chave_cancelamento is filled
    // too, even for an invoice that is not cancelled, which lets the duplication test see that a
    // copy drops it.
    static int nota(int numero, int situacao, const QDate &emissao, const QString &chave = {}, int finalidade = 0,
                    const QVariant &cancelamento = {})
    {
        return db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, cfop, "
                                        "id_situacao, data_emissao, finalidade, chave_autorizacao, chave_cancelamento, "
                                        "data_cancelamento, valor_total) values (1, 7, 1, :n, '5102', :s, :e, :f, :c, "
                                        ":cc, :dc, 10) returning id_nota_saida"),
                         Params{{"n", numero},
                                {"s", situacao},
                                {"e", emissao},
                                {"f", finalidade},
                                {"c", chave.isEmpty() ? QVariant() : QVariant(chave)},
                                {"cc", chave.isEmpty() ? QVariant() : QVariant(QStringLiteral("ID110111") + chave + "01")},
                                {"dc", cancelamento}})
            .field(0, 0)
            .asInt();
    }
    // Authorises a document of 10/12/2026 at the fake through the screen's component; its key.
    QString autoriza(TfrmControleNotaFiscalSaida &f, int numero)
    {
        // Works on the component alone: no row of nota_saida is written, so a test that needs the
        // invoice in the list adds it with nota() and the returned key. The send also leaves the
        // XML in the folder of outgoing notes, and the print, e-mail and key query tests depend on
        // that file.
        nfe::TNotasFiscais &notas = f.DAZuNFe1->NotasFiscais();
        notas.Clear();
        nfe::TNFe &n = notas.Add().NFe();
        nfe_test::preencherBase(n, 55);
        n.Ide.nNF = numero;
        nfe_test::adicionarItem(n);
        // The totals are set by hand and have to agree with the item just added: a base of 10 and
        // 1.80 of ICMS, which is 18 % of it.
        n.Total.ICMSTot.vBC = nfe_test::C("10");
        n.Total.ICMSTot.vICMS = nfe_test::C("1.80");
        f.DAZuNFe1->Enviar(1, false, true);
        // The ID holds the letters NFe before the 44 digits, so mid(3) leaves the bare key. It is
        // taken as a copy before Clear() drops the note it is read from, and the clearing keeps
        // this document out of the next action on the screen's component.
        const QString chave = notas.Items(0).NFe().infNFe.ID.mid(3);
        notas.Clear();
        return chave;
    }
    // Runs the search again with the filters as they stand and makes the row with this number
    // current, since the buttons and menus act on the current row. It returns the row, or -1 when
    // the filters hide the invoice; callers assert on that, because otherwise an action would run
    // on another row or on none.
    int selecionaNumero(TfrmControleNotaFiscalSaida &f, int numero)
    {
        f.btPesquisarClick();
        for (int i = 0; i < f.qrNotaSaida->rowCount(); ++i)
            if (f.qrNotaSaida->field(i, QStringLiteral("numero")).asInt() == numero) {
                f.cxGrid1->setCurrentIndex(f.qrNotaSaida->index(i, 0));
                return i;
            }
        return -1;
    }
    // Searches with the current filters and returns the numbers sorted, so the comparisons do not
    // depend on the order in which the grid lists the invoices.
    QList<int> numerosListados(TfrmControleNotaFiscalSaida &f)
    {
        f.btPesquisarClick();
        QList<int> out;
        for (int i = 0; i < f.qrNotaSaida->rowCount(); ++i)
            out << f.qrNotaSaida->field(i, QStringLiteral("numero")).asInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads the first field of the first row as an integer; meant for statements such as select
    // count(*) that give one row.
    static int contar(const QString &sql) { return db().execRaw(sql).field(0, 0).asInt(); }
    // Items (the values given), one installment and one referenced document of an invoice.
    static void filhos(int id, const char *itens)
    {
        // The text in itens is appended to the statement after the word values, so it must be
        // tuples that use :id and follow the column order. For instance (:id, 1, 1, 10, 4, 4),
        // (:id, 1, 2, 10, 6, 6) adds two items worth 4 and 6, which together make the total of 10
        // that nota() writes.
        const Params k{{"id", id}};
        db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, valor_unitario, "
                                 "valor_total) values ") + QLatin1String(itens), k);
        db().exec(QStringLiteral("insert into nota_saida_duplicata (id_nota_saida, id_empresa, item, numero_duplicata, "
                                 "data_vencimento) values (:id, 1, 1, '1/1', current_date)"), k);
        db().exec(QStringLiteral("insert into nota_saida_doc_referenciado (id_nota_saida, id_empresa, item, tipo_doc) "
                                 "values (:id, 1, 1, 'NFE')"), k);
    }

    // Static because it belongs to the suite and not to one test. That also lets static helpers
    // such as pedidos(), and lambdas without a capture, read it.
    static FakeSefaz *sefaz;
    testsupport::PastaAplicacao pasta;
    // Answers are queued here before the click that opens the dialog, because a modal dialog holds
    // the test until something closes it. The screens are locals of the test bodies, so they are
    // destroyed before this member and before the folder.
    testsupport::ScriptedDialogs dialogos;
};

FakeSefaz *ControleNotaSaida::sefaz = nullptr;

} // namespace

// A value under 1000 is multiplied by 1000 and one from 1000 up is taken as milliseconds. Thus "2"
// gives 2000, " 999 " is trimmed and gives 999000, while "1000" stays 1000. An empty text takes
// the default, which is already in milliseconds.
TEST(ConfiguracaoNFe, TimingsBelowAThousandCountAsSeconds)
{
    struct Caso {
        const char *texto, *padrao;
        int ms;
    } casos[] = {{"20", "20000", 20000}, {"20000", "20000", 20000}, {"2", "1000", 2000},
                 {"", "1000", 1000},     {" 999 ", "1000", 999000}, {"1000", "1000", 1000}};
    for (const Caso &c : casos)
        EXPECT_EQ(milissegundosConfiguracao(QString::fromLatin1(c.texto), QString::fromLatin1(c.padrao)), c.ms) << c.texto;
    // The number of attempts has no unit to guess: an empty setting gives 5 and a typed 3 stays 3.
    EXPECT_EQ(tentativasConfiguracao(QString()), 5);
    EXPECT_EQ(tentativasConfiguracao(QStringLiteral("3")), 3);
    // A text that is no number throws instead of falling back to the default.
    // FailedSetUpMakesTheFiscalActionsRefuse stores this same word as the timeout to make the
    // whole set-up fail.
    EXPECT_THROW(milissegundosConfiguracao(QStringLiteral("vinte"), QStringLiteral("1000")), std::runtime_error);
}

// The two ends of the warning are fixed here with a given day instead of today: 11 days left gives
// no text, 10 gives the first warning, 0 still counts as valid and says so, and one day past the
// end gives the other message.
TEST(ConfiguracaoNFe, ExpiryWarningsFromTenDaysOn)
{
    const QDate hoje(2026, 12, 18);
    EXPECT_EQ(avisoValidadeCertificado(hoje.addDays(10), hoje), QStringLiteral("O certificado expira em 10 dia(s)!"));
    EXPECT_EQ(avisoValidadeCertificado(hoje, hoje), QStringLiteral("O certificado expira em 0 dia(s)!"));
    EXPECT_EQ(avisoValidadeCertificado(hoje.addDays(11), hoje), QString());
    EXPECT_EQ(avisoValidadeCertificado(hoje.addDays(-1), hoje), QStringLiteral("O certificado da empresa expirou!"));
}

TEST_F(ControleNotaSaida, SetUpFollowsTheSettingsAndCreatesTheFolders)
{
    // A timeout of 20 becomes 20000 ms and an interval of 2 becomes 2000 ms by the rule for values
    // under a thousand, while the emptied number of attempts falls back to 5. All are stored
    // before abre(), which is when the component receives them.
    chaves::EDNFCETIMEOUT.gravar(QStringLiteral("20"));
    chaves::EDNFCEINTERVALO.gravar(QStringLiteral("2"));
    chaves::EDNFCETENTATIVAS.gravar(QString());
    chaves::CBNFCEVERSAODF.gravar(0);
    auto f = abre();
    EXPECT_TRUE(f->b_config_nfe_ok) << dialogos.messages().join('|').toStdString();
    const auto &ws = f->DAZuNFe1->Configuracoes().WebServices();
    EXPECT_EQ(ws.TimeOut(), 20000);
    EXPECT_EQ(ws.IntervaloTentativas(), 2000u);
    EXPECT_EQ(ws.Tentativas(), 5);
    EXPECT_EQ(ws.Ambiente, dfe::TdznTipoAmbiente::taHomologacao);
    EXPECT_EQ(f->iAmbiente, 1);
    EXPECT_EQ(f->DAZuNFe1->Configuracoes().Geral().VersaoDF(), nfe::TdznVersaoDF::ve400);
    // SetUp makes none of these folders, only their parent, so finding them shows that opening the
    // screen created them.
    for (const char *p : {"NFeVenda", "NFeInutilizacao", "NFeEvento", "NFeLogs", "NFeCancelamento", "NFeCorrecao"})
        EXPECT_TRUE(QFileInfo(core::appPath(QStringLiteral("NFe/") + QLatin1String(p))).isDir()) << p;
    EXPECT_EQ(f->path_cancelamento, core::appPath(QStringLiteral("NFe/NFeCancelamento")));
    // The test certificate is valid for three days.
    EXPECT_TRUE(dialogos.messages().value(0).startsWith(QStringLiteral("O certificado expira em ")));
    // Status 107 shown with the information icon.
    dialogos.clear();
    // The expiry warning of the opening is cleared first, so the single dialog counted below is
    // the answer to the status query.
    f->S1Click();
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("<cStat>107</cStat>")));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Information);
}

// Runs the rule of avisoValidadeCertificado() through the screen with real certificates of three
// lengths. An expiry is a warning and not a failure: b_config_nfe_ok stays true even for the
// certificate that has already ended.
TEST_F(ControleNotaSaida, CertificateExpiryWarnsAtTenDaysNotAtEleven)
{
    dfe_test::TestCertificados certs;
    ASSERT_TRUE(certs.ok()) << certs.erro().toStdString();
    // Start and end are written in UTC with a closing Z, the form a certificate's validity is
    // given in. Both are needed for the expired one, because a length counted in days from now
    // cannot end yesterday.
    const QString ontem = QDateTime::currentDateTimeUtc().addDays(-1).toString(QStringLiteral("yyMMddHHmmss")) + 'Z';
    const QString inicio = QDateTime::currentDateTimeUtc().addDays(-60).toString(QStringLiteral("yyMMddHHmmss")) + 'Z';
    ASSERT_TRUE(certs.emitir({QStringLiteral("dez"), QStringLiteral("/C=BR/O=Teste/CN=EMPRESA DEZ:11222333000181"), {}, {}, 10}));
    ASSERT_TRUE(certs.emitir({QStringLiteral("onze"), QStringLiteral("/C=BR/O=Teste/CN=EMPRESA ONZE:11222333000181"), {}, {}, 11}));
    ASSERT_TRUE(certs.emitir({QStringLiteral("vencido"), QStringLiteral("/C=BR/O=Teste/CN=EMPRESA VENCIDA:11222333000181"), {},
                              {}, 365, inicio, ontem}));
    // The exact list of messages is compared, so the eleven-day case proves that nothing is shown,
    // and the other two that one warning is shown and not two.
    struct Caso {
        const char *nome;
        QStringList avisos;
    } casos[] = {{"dez", {QStringLiteral("O certificado expira em 10 dia(s)!")}},
                 {"onze", {}},
                 {"vencido", {QStringLiteral("O certificado da empresa expirou!")}}};
    // The certificates made here have a password of their own, so the setting written by SetUp is
    // replaced once; the path then changes in each round, before the screen is opened.
    chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(dfe_test::TestCertificados::senha));
    for (const Caso &c : casos) {
        chaves::EDNFCECAMINHOCERTIFICADO.gravar(certs.pfx(QLatin1String(c.nome)));
        dialogos.clear();
        auto f = abre();
        EXPECT_TRUE(f->b_config_nfe_ok);
        EXPECT_EQ(dialogos.messages(), c.avisos) << c.nome;
    }
}

// A set-up that fails must leave the screen usable for searching while the fiscal actions refuse.
// The invalid timeout makes the conversion throw, the screen reports it in one message, and
// b_config_nfe_ok stays false.
TEST_F(ControleNotaSaida, FailedSetUpMakesTheFiscalActionsRefuse)
{
    chaves::EDNFCETIMEOUT.gravar(QStringLiteral("vinte"));
    // The invoice is stored as authorised, a situation in which print, cancel and the correction
    // letter have something to do. The refusal checked below therefore comes from the failed
    // set-up and not from the state of the invoice.
    nota(1, 11, QDate(2026, 12, 10));
    auto f = abre();
    EXPECT_FALSE(f->b_config_nfe_ok);
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(
        QStringLiteral("Erro ao carregar parâmetros da NFE! Verifique as configurações! Detalhes do erro:\r\n")));
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));
    ASSERT_EQ(numerosListados(*f), QList<int>{1});
    // The dialogs are cleared before each click and the full list is compared, so each action has
    // to stop at this one message, without going on to a question or a preview.
    for (QPushButton *b : {f->btImprimir, f->btEnviarNFE, f->btCancelarNF}) {
        dialogos.clear();
        b->click();
        EXPECT_EQ(dialogos.messages(), QStringList{kConfiguracaoIncorreta}) << b->text().toStdString();
    }
    dialogos.clear();
    f->Cartadecorreo1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList{kConfiguracaoIncorreta});
}

// Opens the screen with the saving of files switched on, makes a call to the authority, and then
// looks for the raw text of both passwords in the dialogs and in the files under the application
// folder, the settings file included.
TEST_F(ControleNotaSaida, PasswordsAreNeverWrittenOut)
{
    dfe_test::TestCertificados certs;
    ASSERT_TRUE(certs.ok());
    ASSERT_TRUE(certs.emitir({QStringLiteral("outro"), QStringLiteral("/C=BR/O=Teste/CN=OUTRA:11222333000181")}));
    // A distinctive text, so that a match in a dialog or a file can only come from this setting
    // and not from ordinary words.
    const QByteArray senhaProxy = "Pr0xy-S3gr3d0";
    chaves::EDNFCECAMINHOCERTIFICADO.gravar(certs.pfx(QStringLiteral("outro")));
    chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(dfe_test::TestCertificados::senha));
    chaves::EDNFCEPROXYSENHA.gravar(QString::fromUtf8(senhaProxy));
    // With the saving of documents and of SOAP messages on, the component has more occasions to
    // write to disk, which gives the search below more to look at.
    chaves::CKNFCESALVAR.gravar(true);
    chaves::CKNCFESALVARSOAP.gravar(true);
    auto f = abre();
    ASSERT_TRUE(f->b_config_nfe_ok);
    f->S1Click(); // the fake refuses this certificate: an error, maybe saved files
    for (const QString &t : dialogos.texts()) {
        EXPECT_FALSE(t.contains(QString::fromUtf8(senhaProxy)));
        EXPECT_FALSE(t.contains(QString::fromUtf8(dfe_test::TestCertificados::senha)));
    }
    // Walks the subfolders too. Linked folders are not followed by this iterator unless asked, so
    // the official schemas behind the NFe/Schemas link are not read.
    QDirIterator it(pasta.caminho(), QDir::Files, QDirIterator::Subdirectories);
    int arquivos = 0;
    while (it.hasNext()) {
        QFile arq(it.next());
        ASSERT_TRUE(arq.open(QIODevice::ReadOnly)) << arq.fileName().toStdString();
        const QByteArray conteudo = arq.readAll();
        ++arquivos;
        EXPECT_FALSE(conteudo.contains(senhaProxy)) << arq.fileName().toStdString();
        EXPECT_FALSE(conteudo.contains(dfe_test::TestCertificados::senha)) << arq.fileName().toStdString();
    }
    // Without this floor the loop would also pass on an empty folder, having compared nothing.
    EXPECT_GT(arquivos, 1); // the settings file at least
}

// Changes one filter after another on the same screen. Going back to the first entry of a filter
// must bring back the wider list, which shows that a new search starts from its own conditions and
// does not keep those of the search before.
TEST_F(ControleNotaSaida, SearchFiltersAreBoundAndNeverPileUp)
{
    // Invoices 1 and 2 share a day and differ in situation and purpose. Invoice 3 was issued the
    // day before and cancelled at half past six in the evening of a day in the following month, so
    // it appears only when the range or the kind of date changes.
    const QDate dia(2026, 12, 10);
    nota(1, 0, dia, {}, 0);
    nota(2, 11, dia, QStringLiteral("35261211222333000181550010000000021123456780"), 7);
    nota(3, 2, dia.addDays(-1), QStringLiteral("35261211222333000181550010000000031123456781"), 0,
         QDateTime(QDate(2027, 1, 5), QTime(18, 30)));
    auto f = abre();
    f->dtpDataInicial->setDate(dia);
    f->dtpDataFinal->setDate(dia);
    EXPECT_EQ(numerosListados(*f), (QList<int>{1, 2}));
    // The third entry after the first stands for purpose 7, the one invoice 2 has. The text is
    // checked beside the index, so a reordered list fails here with a clear cause instead of in
    // the numbers below.
    f->cbFiltroFinalidade->setCurrentIndex(3); // "Devolução (Entrada)"
    EXPECT_EQ(f->cbFiltroFinalidade->currentText(), QStringLiteral("Devolução (Entrada)"));
    EXPECT_EQ(numerosListados(*f), QList<int>{2});
    f->cbFiltroFinalidade->setCurrentIndex(0);
    f->cbFiltroSituacao->setCurrentIndex(1); // "Em digitação"
    EXPECT_EQ(numerosListados(*f), QList<int>{1});
    f->cbFiltroSituacao->setCurrentIndex(0);
    EXPECT_EQ(numerosListados(*f), (QList<int>{1, 2}));
    // The cancellation date is a moment: a day's search takes the whole day.
    f->cbFiltroData->setCurrentIndex(2);
    f->dtpDataInicial->setDate(QDate(2027, 1, 5));
    f->dtpDataFinal->setDate(QDate(2027, 1, 5));
    EXPECT_EQ(numerosListados(*f), QList<int>{3});
    f->cbFiltroData->setCurrentIndex(0);
    f->dtpDataInicial->setDate(dia.addDays(-1));
    f->dtpDataFinal->setDate(dia);
    // The text is compared as a plain value, so no CFOP equals it: the list is empty and no error
    // is shown. Had it been joined to the statement, its second half would be true for each row
    // and the three invoices would be listed.
    f->edCFOP->setText(QStringLiteral("5102' or '1'='1"));
    dialogos.clear();
    EXPECT_EQ(numerosListados(*f), QList<int>{});
    EXPECT_EQ(dialogos.count(), 0);
    // Setting the text from code does not emit editingFinished, so the signal is sent by hand; it
    // is what makes the screen look up the description. The range now covers both days, and all
    // three invoices have this CFOP.
    f->edCFOP->setText(QStringLiteral("5102"));
    emit f->edCFOP->editingFinished();
    EXPECT_EQ(f->lbCFOP->text(), QStringLiteral("VENDA"));
    EXPECT_EQ(numerosListados(*f), (QList<int>{1, 2, 3}));
    // Customer 2 exists but has no invoice, so its name is shown and the list is empty: all rows
    // of this test belong to customer 1.
    f->edCodCliente->setText(QStringLiteral("2"));
    emit f->edCodCliente->editingFinished();
    EXPECT_EQ(f->lbCliente->text(), QStringLiteral("BRUNO"));
    EXPECT_EQ(numerosListados(*f), QList<int>{});
    // An unknown customer code is not kept as a filter. The field is emptied, cod_cliente goes
    // back to 0, and the next search lists the three invoices again.
    f->edCodCliente->setText(QStringLiteral("99"));
    emit f->edCodCliente->editingFinished();
    EXPECT_EQ(f->edCodCliente->text(), QString());
    EXPECT_EQ(f->cod_cliente, 0);
    EXPECT_EQ(numerosListados(*f), (QList<int>{1, 2, 3}));
}

// Deletion is for situation 0 only; 11 and 2 are refused with the same message and without a
// question. A copy keeps the goods, the CFOP and the total of the invoice but takes a new number,
// today's date and nothing of its fiscal history.
TEST_F(ControleNotaSaida, DeleteOnlyTypedInvoicesAndDuplicateAsAFreshDraft)
{
    const QDate hoje = QDate::currentDate();
    const int digitada = nota(1, 0, hoje);
    nota(2, 11, hoje, QStringLiteral("35261211222333000181550010000000021123456780"));
    nota(3, 2, hoje, QStringLiteral("35261211222333000181550010000000031123456781"), 0, QDateTime::currentDateTime());
    // Only the typed invoice has children at this point, so counting whole tables after the
    // deletion is enough to show that its items, installment and referenced document went with it.
    filhos(digitada, "(:id, 1, 1, 10, 0, 0)");
    auto f = abre();
    for (int numero : {2, 3}) {
        ASSERT_GE(selecionaNumero(*f, numero), 0);
        dialogos.clear();
        f->btExcluir->click();
        EXPECT_EQ(dialogos.messages(),
                  QStringList{QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível sua exclusão!")});
    }
    ASSERT_GE(selecionaNumero(*f, 1), 0);
    dialogos.clear();
    // Answers the confirmation. The two messages are then compared in order: the question naming
    // the number, and the notice after the deletion.
    dialogos.answer(core::MsgResult::Yes);
    f->btExcluir->click();
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Confirma a exclusão da nota 1?"),
                                                QStringLiteral("Nota excluída com sucesso!")}));
    for (const char *t : {"nota_saida_item", "nota_saida_duplicata", "nota_saida_doc_referenciado"})
        EXPECT_EQ(contar(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida")), 2);

    // Duplicating the authorised invoice.
    const int autorizada = db().execRaw(QStringLiteral("select id_nota_saida from nota_saida where numero = 2")).field(0, 0).asInt();
    // Fills the fields a copy must not carry: the correction letter with its sequence, the
    // cancellation moment and an old issue date. The keys are there already from nota(). Without
    // these values the null checks below would pass even if the copy took everything.
    db().exec(QStringLiteral("update nota_saida set carta_correcao = 'CORRIGE', carta_correcao_sequencial = 2, "
                             "data_emissao = '2026-11-03', data_cancelamento = now() where id_nota_saida = :id"),
              Params{{"id", autorizada}});
    filhos(autorizada, "(:id, 1, 1, 10, 4, 4), (:id, 1, 2, 10, 6, 6)");
    // The invoice was just dated in an earlier month, so the start of the range is moved back to
    // include it; otherwise the selection would not find it.
    f->dtpDataInicial->setDate(QDate(2026, 11, 1));
    ASSERT_GE(selecionaNumero(*f, 2), 0);
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->DuplicarNotaSelecionada1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Deseja duplicar a nota selecionada?")});
    EXPECT_EQ(dialogos.shown().value(0).title, QStringLiteral("Confirmação"));
    // The copy is found by number 42, the counter's 41 plus one.
    const core::Result n = db().execRaw(QStringLiteral(
        "select id_nota_saida, id_situacao, chave_autorizacao, chave_cancelamento, data_cancelamento, carta_correcao, "
        "carta_correcao_sequencial, data_emissao, valor_total, cfop from nota_saida where numero = 42"));
    ASSERT_EQ(n.rowCount(), 1);
    const int nova = n.field(0, 0).asInt();
    EXPECT_EQ(n.field(0, 1).asInt(), 0);
    // Columns 2 to 6 are the two keys, the cancellation date, and the text and sequence of the
    // correction letter. They must be null and not empty or zero.
    for (int c = 2; c <= 6; ++c)
        EXPECT_TRUE(n.field(0, c).isNull()) << c;
    EXPECT_EQ(n.field(0, 7).asDate(), hoje);
    EXPECT_EQ(n.field(0, 8).asCurrency(), core::Currency::fromInt(10));
    EXPECT_EQ(n.field(0, 9).asString(), QStringLiteral("5102"));
    // Both items, worth 4 and 6, are copied and keep the total of 10 true. The installment and the
    // referenced document are not copied, as the next loop checks.
    EXPECT_EQ(db().exec(QStringLiteral("select count(*), sum(valor_total) from nota_saida_item where id_nota_saida = :id"),
                        Params{{"id", nova}}).field(0, 0).asInt(),
              2);
    for (const char *t : {"nota_saida_duplicata", "nota_saida_doc_referenciado"})
        EXPECT_EQ(db().exec(QStringLiteral("select count(*) from %1 where id_nota_saida = :id").arg(QLatin1String(t)),
                            Params{{"id", nova}}).field(0, 0).asInt(),
                  0) << t;
    // The counter has moved with the copy, from 41 to 42, so the next invoice cannot receive the
    // same number.
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 42);
    EXPECT_GE(selecionaNumero(*f, 42), 0);
}

// Covers the three sources of a DANFE: the file on disk, the file fetched by its key once it is
// missing, and a key for which there is nothing to fetch. A typed invoice is refused before any of
// them.
TEST_F(ControleNotaSaida, PrintsTheDanfeOfAnAuthorisedInvoiceAndFetchesAMissingXml)
{
    auto f = abre();
    ASSERT_TRUE(f->b_config_nfe_ok);
    const QString chave = autoriza(*f, 123);
    ASSERT_EQ(sefaz->problemas(), QStringList());
    // The path is built from the folder of outgoing notes, the issue date and the key. The date in
    // the row inserted below must be the one the document carries, or the screen would look for
    // the file in another month.
    const QString xml = caminhoXmlNFe(core::appPath(QStringLiteral("NFe/NFeVenda")), QDate(2026, 12, 10), chave);
    ASSERT_TRUE(QFileInfo::exists(xml)) << xml.toStdString();
    nota(123, 11, QDate(2026, 12, 10), chave);
    nota(124, 0, QDate(2026, 12, 10));
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));

    ASSERT_GE(selecionaNumero(*f, 124), 0);
    dialogos.clear();
    f->btImprimir->click();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Não é possível imprimir esta nota pois a mesma não foi enviada à SEFAZ!")});

    // Selects invoice 123, prints it and exports the prepared report to a PDF for its text to be
    // read. The ASSERT inside leaves only the lambda, not the test. Each call consumes one
    // scripted answer for the preview, so it is queued here and not by the caller.
    auto imprime = [&](const QString &pdf) {
        ASSERT_GE(selecionaNumero(*f, 123), 0);
        dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // the preview
        f->btImprimir->click();
        // The report prepared for the preview stays in the DANFE component after the preview is
        // closed, so it can be exported afterwards.
        reports::exportPdf(f->DAZuNFeDANFEFR1->dmDanfe().Preparado(), pdf);
        const QString texto = reptest::pdfText(pdf);
        EXPECT_TRUE(texto.contains(QStringLiteral("RESTAURANTE TESTE LTDA"))) << texto.left(400).toStdString();
        // The printed key may be broken into groups, so blanks are removed from the page text
        // before the 44 digits are looked for.
        EXPECT_TRUE(QString(texto).remove(QLatin1Char(' ')).contains(chave));
    };
    dialogos.clear();
    imprime(pasta.caminho() + QStringLiteral("/danfe.pdf"));
    EXPECT_EQ(dialogos.messages(), QStringList());
    // One dialog in total, and a modal one: with the XML on disk the print goes straight to the
    // preview and asks nothing.
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);

    // The XML is gone from this computer: fetched by its key from the authority.
    ASSERT_TRUE(QFile::remove(xml));
    dialogos.clear();
    // Accepts the question about fetching the file; imprime() then queues the answer for the
    // preview that follows it.
    dialogos.answer(core::MsgResult::Yes);
    imprime(pasta.caminho() + QStringLiteral("/danfe-baixado.pdf"));
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("O arquivo XML desta nota não foi encontrado salvo neste computador, gostaria de "
                                         "tentar baixar o XML a partir dos servidores da SEFAZ?")});
    EXPECT_TRUE(QFileInfo::exists(xml));
    QFile baixado(xml);
    ASSERT_TRUE(baixado.open(QIODevice::ReadOnly));
    // The fetched file has to be the note with its protocol, once. A file without it, or with the
    // protocol added a second time, would fail here.
    EXPECT_EQ(baixado.readAll().count("<protNFe"), 1);

    // A key the authority does not know: the print stops with a message.
    const QString desconhecida = QStringLiteral("35261211222333000181550010000009991123456789");
    // The row looks like an authorised invoice, yet neither this computer nor the fake has a
    // document for its key. Two messages follow: the question about fetching and the error.
    nota(125, 11, QDate(2026, 12, 10), desconhecida);
    ASSERT_GE(selecionaNumero(*f, 125), 0);
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->btImprimir->click();
    ASSERT_EQ(dialogos.messages().size(), 2);
    EXPECT_TRUE(dialogos.messages()[1].startsWith(QStringLiteral("Erro ao imprimir! Detalhes do erro:\r\n")));
    EXPECT_EQ(dialogos.shown().size(), 2); // no preview
}

// Every call to the authority leaves the window's thread free: the fake holds each answer until that thread
// has run a call posted to it (status, the fetch of a missing XML, the key query).
TEST_F(ControleNotaSaida, TheWindowThreadRunsWhileTheAuthorityAnswers)
{
    auto f = abre();
    ASSERT_TRUE(f->b_config_nfe_ok);
    const QString chave = autoriza(*f, 123);
    const QString xml = caminhoXmlNFe(core::appPath(QStringLiteral("NFe/NFeVenda")), QDate(2026, 12, 10), chave);
    nota(123, 11, QDate(2026, 12, 10), chave);
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));
    ASSERT_GE(selecionaNumero(*f, 123), 0);
    // The requests made while authorising the note are left out of the checks: what follows looks
    // only at those after this position.
    const int antes = int(sefaz->requests().size());
    // Switched on after autoriza(), which calls the component directly on the test's own thread.
    // From here on the calls go through the screen's actions, the ones that must leave the
    // window's thread free.
    sefaz->setEsperaJanela(30000);

    dialogos.clear();
    f->S1Click();
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Information);

    // Removing the file forces the print to call the authority, since with the XML on disk it
    // would need no request.
    ASSERT_TRUE(QFile::remove(xml));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // the preview
    f->btImprimir->click();
    EXPECT_TRUE(QFileInfo::exists(xml)) << dialogos.texts().join('|').toStdString();

    dialogos.clear();
    dialogos.answer(core::MsgResult::Ok); // the certificate's expiry, set up again
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->C1->trigger();
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal) << dialogos.texts().join('|').toStdString();

    // The last part of the path names the service. The list is compared in order and in full:
    // status, fetch by key, protocol query. An extra or repeated call would show up here.
    QStringList servicos;
    for (const auto &r : sefaz->requests().mid(antes))
        servicos << QString::fromLatin1(r.path()).section(QLatin1Char('/'), -1);
    EXPECT_EQ(servicos, (QStringList{QStringLiteral("NFeStatusServico4"), QStringLiteral("NFeDistribuicaoDFe"),
                                     QStringLiteral("NFeConsultaProtocolo4")}));
    // One flag for each held answer, true when the posted call ran in time. The sizes are compared
    // first, because a shorter list without a false in it would hide a request that was not held.
    const QList<bool> rodou = sefaz->janelaRodou();
    EXPECT_EQ(rodou.size(), servicos.size());
    EXPECT_FALSE(rodou.contains(false));
}

TEST_F(ControleNotaSaida, CancelledInvoicePrintsItsEventFromTheMonthOfTheCancellation)
{
    auto f = abre();
    const QString chave = autoriza(*f, 130);
    // Issued in one month and cancelled in the next, so the month of the issue and the month of
    // the event give different folders.
    const int id = nota(130, 2, QDate(2026, 12, 10), chave, 0, QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
    // The identifier of the event is ID, the event type 110111, the 44 digits of the key and the
    // two digits of the sequence, 01. The file name below starts with the same text.
    const QString idEvento = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    db().exec(QStringLiteral("update nota_saida set chave_cancelamento = :c where id_nota_saida = :id"),
              Params{{"c", idEvento}, {"id", id}});
    // A cancellation event with its registration, as kept after the authority's answer. Both
    // arguments are replaced in one pass: %1 once with the identifier and %2 twice with the key,
    // in the request and in the answer.
    const QString evento =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                       "versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"%1\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                       "<CNPJ>11222333000181</CNPJ><chNFe>%2</chNFe><dhEvento>2027-01-05T09:00:00-03:00</dhEvento>"
                       "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                       "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
                       "<xJust>Pedido cancelado pelo cliente</xJust></detEvento></infEvento></evento>"
                       "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
                       "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%2</chNFe>"
                       "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2027-01-05T09:00:05-03:00"
                       "</dhRegEvento><nProt>135270000000009</nProt></infEvento></retEvento></procEventoNFe>")
            .arg(idEvento, chave);
    // The file is put under the month of the cancellation only. If the screen looked under the
    // month of issue it would find nothing, and the check for an empty list of messages below
    // would fail.
    const QString pastaJaneiro = f->path_cancelamento + QStringLiteral("/202701");
    QDir().mkpath(pastaJaneiro);
    QFile arq(pastaJaneiro + QLatin1Char('/') + idEvento + QStringLiteral("-procEventoNFe.xml"));
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    arq.write(evento.toUtf8());
    arq.close();
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));
    ASSERT_GE(selecionaNumero(*f, 130), 0);
    dialogos.clear();
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList());
    ASSERT_EQ(dialogos.shown().size(), 1);
    const QString pdf = pasta.caminho() + QStringLiteral("/evento.pdf");
    reports::exportPdf(f->DAZuNFeDANFEFR1->dmDanfe().Preparado(), pdf);
    // The reason exists only in the event file, not in the invoice's row, so finding it on the
    // page shows that the file was read.
    EXPECT_TRUE(reptest::pdfText(pdf).contains(QStringLiteral("Pedido cancelado pelo cliente")));
}

// The e-mail is for authorised invoices only: a typed one and a cancelled one are refused with the
// same message. For an authorised one the composer receives the PDF first and the XML second, and
// the PDF is a temporary file that is gone once the composer closes.
TEST_F(ControleNotaSaida, EmailHandsPdfAndXmlToTheComposerAndDropsThePdf)
{
    auto f = abre();
    const QString chave = autoriza(*f, 140);
    nota(140, 11, QDate(2026, 12, 10), chave);
    nota(141, 0, QDate(2026, 12, 10));
    nota(142, 2, QDate(2026, 12, 10), QStringLiteral("35261211222333000181550010000001421123456780"));
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));
    for (int numero : {141, 142}) {
        ASSERT_GE(selecionaNumero(*f, numero), 0);
        dialogos.clear();
        f->Enviarporemail1->trigger();
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Essa nota não foi autorizada, não será possível o envio!")});
    }
    ASSERT_GE(selecionaNumero(*f, 140), 0);
    dialogos.clear();
    QStringList anexos;
    bool pdfExistia = false;
    QString destinatario, corpo;
    // Runs while the composer is open. What is needed is copied out here, because after the
    // trigger returns the dialog is gone and so is the PDF, whose existence can only be seen at
    // this moment.
    dialogos.answerDialog([&](QDialog *d) {
        auto *e = qobject_cast<core::TfrmEnvioEmail *>(d);
        EXPECT_NE(e, nullptr);
        if (e) {
            for (const core::AnexoEmail &a : e->cdsAnexos())
                anexos << a.caminho;
            // The test for an empty list comes first, so a composer without attachments gives
            // false instead of reading past the end.
            pdfExistia = !anexos.isEmpty() && QFileInfo::exists(anexos[0]);
            destinatario = e->edDestinatario->text();
            corpo = e->meMensagem->toPlainText();
            EXPECT_FALSE(e->btAdicionarAnexo->isEnabled() && e->btAdicionarAnexo->isVisible());
        }
        // Closes the composer without sending. The PDF has to be removed in this case as well,
        // which the check after the trigger confirms.
        return int(QDialog::Rejected);
    });
    f->Enviarporemail1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList());
    // The positions below are read only after this assertion. Both names are built from the key,
    // the PDF under the tmp folder of the application.
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_TRUE(pdfExistia);
    EXPECT_TRUE(anexos[0].endsWith(chave + QStringLiteral("-nfe.pdf"))) << anexos[0].toStdString();
    EXPECT_TRUE(anexos[0].startsWith(core::appPath(QStringLiteral("tmp"))));
    EXPECT_TRUE(anexos[1].endsWith(chave + QStringLiteral("-nfe.xml")));
    EXPECT_FALSE(QFileInfo::exists(anexos[0]));
    EXPECT_EQ(destinatario, QStringLiteral("cliente@example.com"));
    EXPECT_TRUE(corpo.startsWith(QStringLiteral("RESTAURANTE TESTE LTDA")));
    // Two blanks stand before the number in the expected text; they are part of what the screen
    // writes.
    EXPECT_TRUE(corpo.contains(QStringLiteral("Segue anexo o arquivo Danfe da nota fiscal  140")));
}

TEST_F(ControleNotaSaida, KeyQueryTakesATypedKeyForThatQueryAlone)
{
    auto f = abre();
    const QString chave = autoriza(*f, 150);
    // Inserted without a key although the authority has the document, which makes the query ask
    // for one. The number matches the authorised note, but the key reaches the query only through
    // the prompt.
    const int id = nota(150, 11, QDate(2026, 12, 10));
    f->dtpDataInicial->setDate(QDate(2026, 12, 1));
    f->dtpDataFinal->setDate(QDate(2026, 12, 31));
    ASSERT_GE(selecionaNumero(*f, 150), 0);
    // Counts the protocol queries the fake has received so far. It is called before and after the
    // action and the two are compared, because the status of earlier calls stays in the same list.
    const auto consultas = [] {
        const auto reqs = sefaz->requests();
        return std::count_if(reqs.begin(), reqs.end(), [](const auto &r) { return r.path().endsWith("NFeConsultaProtocolo4"); });
    };
    const auto consultasAntes = consultas();
    dialogos.clear();
    // The answers follow the order of the dialogs: the expiry warning from the new set-up, the
    // question whether to type a key, the prompt that receives it, and the preview of the DANFE.
    dialogos.answer(core::MsgResult::Ok); // the certificate's expiry, set up again
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answerPrompt(chave);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->C1->trigger();
    const QStringList msgs = dialogos.messages();
    ASSERT_EQ(msgs.size(), 2) << msgs.join('|').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("O certificado expira em ")));
    EXPECT_EQ(msgs[1], QStringLiteral("Nota fiscal sem chave de autorização!\n\nDeseja informa a chave agora?"));
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal); // the DANFE preview
    EXPECT_GT(consultas(), consultasAntes);
    // The typed key served the query and the print, but the row keeps its null: an invoice is not
    // turned into an authorised one by a key typed by hand.
    EXPECT_TRUE(db().exec(QStringLiteral("select chave_autorizacao from nota_saida where id_nota_saida = :id"),
                          Params{{"id", id}}).field(0, 0).isNull());
    // A key with no file of its own.
    const QString outra = QStringLiteral("35261211222333000181550010000009991123456789");
    // The second round uses a key of another note. The third message, at position 2 after the
    // warning and the question, names the path where the file was looked for: the month of the
    // selected invoice with the typed key.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Ok);
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answerPrompt(outra);
    f->C1->trigger();
    EXPECT_EQ(dialogos.messages().value(2),
              QStringLiteral("Não foi possível carregar o xml no caminho ") +
                  caminhoXmlNFe(core::appPath(QStringLiteral("NFe/NFeVenda")), QDate(2026, 12, 10), outra));
}

TEST_F(ControleNotaSaida, ProgressReachesTheStatusWindowAndRegistryScreensGetTheirArguments)
{
    // Collects the states reported by the screen. It is declared before the screen and so
    // destroyed after it, which keeps the pointer given to statusNFe valid for the screen's whole
    // life.
    struct Ouvinte : core::StatusNFeListener {
        QList<core::StatusNFe> s;
        void statusNFeMudou(core::StatusNFe x) override { s << x; }
    } ouvinte;
    auto f = abre();
    f->statusNFe = &ouvinte;
    f->S1Click();
    ASSERT_FALSE(ouvinte.s.isEmpty());
    // The first state is that of the action and the last is idle, so a status window fed by these
    // calls does not stay open after the query ends.
    EXPECT_EQ(ouvinte.s.first(), core::StatusNFe::StatusServico);
    EXPECT_EQ(ouvinte.s.last(), core::StatusNFe::Ocioso);

    core::ArgumentosTela relatorio, inutilizacao;
    core::registraTela(QStringLiteral("TfrmRelatorioVendas"), [&](const core::ArgumentosTela &a) -> QDialog * {
        relatorio = a;
        return new QDialog;
    });
    core::registraTela(QStringLiteral("TfrmInutilizacaoNFCe"), [&](const core::ArgumentosTela &a) -> QDialog * {
        inutilizacao = a;
        return new QDialog;
    });
    dialogos.clear();
    f->btRelatorio->click();
    f->Inutilizao1->trigger();
    EXPECT_EQ(relatorio.numero, 15);
    EXPECT_EQ(inutilizacao.texto, QStringLiteral("NFE"));
    EXPECT_EQ(dialogos.shown().size(), 2);
    // An empty factory makes the screen unavailable, and the next trigger must then show the
    // notice for that. It is also needed as a clean-up: the registry outlives the test, and the
    // factories above hold references to its local variables.
    core::registraTela(QStringLiteral("TfrmRelatorioVendas"), {});
    core::registraTela(QStringLiteral("TfrmInutilizacaoNFCe"), {});
    dialogos.clear();
    f->Inutilizao1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList{core::textoTelaIndisponivel()});
}

namespace {

// The send, cancellation and correction letter of typed invoices: a company in SP with its address, a complete
// customer, two products and the rates of table aliquotas.
class EmissaoNotaSaida : public ControleNotaSaida {
protected:
    // Removes the stock movements, invoices and quotes before the base SetUp deletes the products
    // and customers they refer to, then completes the rows the base has inserted. The base call
    // has to stay between the two parts: earlier, the old rows are still there; later, there is
    // nothing to update.
    void SetUp() override
    {
        db().execRaw(QStringLiteral(
            "delete from movimentoestoque; delete from movimento_estoque_composicao; delete from setor_estoque_material; "
            "delete from nota_saida_item; delete from nota_saida_duplicata; delete from nota_saida; "
            "delete from orcamento_item where id_orcamento in (select id_orcamento from orcamento where id_empresa = 1); "
            "delete from orcamento where id_empresa = 1"));
        ControleNotaSaida::SetUp();
        // Gives the build what it reads from the tables. Product 10 has a barcode of digits and
        // product 11 the code MESA01, which leads to two different cEAN texts in the XML. One city
        // code is stored with a dot and the other without. The tables shared between companies use
        // on conflict do nothing, since the rows stay from one test to the next.
        db().execRaw(QStringLiteral(
            "delete from unidades where emp_001 = 1; "
            "insert into estados (est_001, est_002, est_003) values (9901, 'SAO PAULO', 'SP'), "
            "  (9903, 'RIO DE JANEIRO', 'RJ') on conflict do nothing; "
            "insert into cidades (cid_001, cid_002, cid_003, est_001) values (99001, 'SAO PAULO', '3550.308', 9901), "
            "  (99003, 'RIO DE JANEIRO', '3304557', 9903) on conflict do nothing; "
            "update empresas set emp_002 = 'RESTAURANTE TESTE LTDA', emp_003 = 'CANTINA', emp_005 = '111222333444', "
            "  emp_013 = '1133334444', cep_002 = '01001-000', cep_003 = 'CENTRO', cep_004 = 'RUA DAS FLORES', "
            "  emp_007 = '100', cid_001 = 99001, crt_codigo = 3 where emp_001 = 1; "
            "update clientes set cli_004 = '12345678909', cep_004 = 'AV PAULISTA', cli_008 = '1000', "
            "  cep_002 = '01310-100', cep_003 = 'BELA VISTA', cidade_desc = 'SAO PAULO', uf = 'SP', cid_001 = 99001, "
            "  situacao_ie = 'N' where emp_001 = 1; "
            "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'GERAL') on conflict do nothing; "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "update materiais set mat_004 = '7891234567895', uni_001 = 1, id_setor = 1, ncm = '94017100', "
            "  orm_codigo = 0 where mat_001 = 10 and emp_001 = 1; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, id_setor, ncm, orm_codigo, sit_001) "
            "  values (11, 1, 'MESA', 'MESA01', 1, 1, '94017100', 0, 4); "
            "update aliquotas set c_rj = 12 where uf = 'SP'; update aliquotas set c_rj = 18 where uf = 'RJ'"));
    }
    // A typed invoice of two items (2 x 25.00 with CST 00 / CSOSN 102, 1 x 40.00), total 90.00.
    static int notaTipica(int numero, int finalidade = 0, int orcamento = 0, const QDate &emissao = QDate::currentDate())
    {
        // Writes the totals directly, without the calculation step: the first item has a base of
        // 50 and 9 of ICMS at 18 %, the second, with CST 40, has none. A quote number of 0 is
        // stored as null. The invoice number 7 is kept as text and leaves as 007 in the document.
        const int id = db().exec(QStringLiteral(
                                     "insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, serie, cfop, "
                                     "finalidade, data_emissao, valor_produtos, valor_total, valor_base_icms, valor_icms, "
                                     "transp_modalidade, numero_fatura, id_orcamento) values (1, 7, 1, :n, 1, '5102', :f, "
                                     ":e, 90, 90, 50, 9, 9, '7', :orc) returning id_nota_saida"),
                                 Params{{"n", numero},
                                        {"f", finalidade},
                                        {"e", emissao},
                                        {"orc", orcamento > 0 ? QVariant(orcamento) : QVariant()}})
                           .field(0, 0)
                           .asInt();
        db().exec(QStringLiteral(
                      "insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, csosn, cfop, "
                      "quantidade, valor_unitario, valor_total, icms_aliq, valor_base_icms, valor_icms, cst_pis, "
                      "cst_cofins, unidade) values (:id, 1, 1, 10, 0, 102, '5102', 2, 25, 50, 18, 50, 9, 7, 7, 'UN'), "
                      "(:id, 1, 2, 11, 40, 102, '5102', 1, 40, 40, 0, 0, 0, 7, 7, 'UN')"),
                  Params{{"id", id}});
        // One installment for the whole 90, due in thirty days.
        db().exec(QStringLiteral("insert into nota_saida_duplicata (id_nota_saida, id_empresa, item, numero_duplicata, "
                                 "data_vencimento, valor) values (:id, 1, 1, '001', current_date + 30, 90)"),
                  Params{{"id", id}});
        return id;
    }
    // A quote of the same customer and total, still open: its situation is 0 until the send of an
    // invoice that names it turns it into 1.
    static int orcamento()
    {
        return db().execRaw(QStringLiteral("insert into orcamento (id_empresa, id_cliente, id_usuario, valor_total) "
                                           "values (1, 1, 7, 90) returning id_orcamento"))
            .field(0, 0)
            .asInt();
    }
    // The tests read these columns by position: 0 situation, 1 key, 2 issue, 3 exit, 4
    // cancellation key, 5 cancellation moment, 6 and 7 the sequence and text of the correction
    // letter, 8 today by the database's clock. A new column belongs at the end, or the existing
    // positions shift.
    static core::Result nota_(int id)
    {
        return db().exec(QStringLiteral("select id_situacao, chave_autorizacao, data_emissao, data_saida, "
                                        "chave_cancelamento, data_cancelamento, carta_correcao_sequencial, "
                                        "carta_correcao, current_date as hoje from nota_saida where id_nota_saida = :id"),
                         Params{{"id", id}});
    }
    // Movements of an invoice as "kind quantity" in order.
    static QStringList movimentos(int id)
    {
        // The movements are linked to the invoice only through the text "Nota: " and its id, so a
        // change of that text in the program empties this list. S stands for an exit and E for an
        // entry: the typical invoice gives "S 2" and then "S 1".
        const core::Result r = db().exec(QStringLiteral("select tipo_movimento || ' ' || quantidade::int from movimentoestoque "
                                                        "where observacao = :obs order by id_movimento"),
                                         Params{{"obs", QString(QStringLiteral("Nota: ") + QString::number(id))}});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.field(i, 0).asString();
        return out;
    }
    // Widens the range to the last month up to today and selects by the number stored for this id.
    // The other filters are not touched, so a test that sets one must put it back before calling
    // this.
    int seleciona(TfrmControleNotaFiscalSaida &f, int id)
    {
        f.dtpDataInicial->setDate(QDate::currentDate().addMonths(-1));
        f.dtpDataFinal->setDate(QDate::currentDate());
        return selecionaNumero(
            f, db().exec(QStringLiteral("select numero from nota_saida where id_nota_saida = :id"), Params{{"id", id}})
                   .field(0, 0)
                   .asInt());
    }
    // "Enviar" on the invoice; the messages shown.
    QStringList envia(TfrmControleNotaFiscalSaida &f, int id)
    {
        // The selection comes first because the button acts on the current row, and the dialogs
        // are cleared after it so that only those of the send are returned. The preview of the
        // DANFE is a modal dialog and not a message, which is why an empty list is the sign of an
        // authorised send.
        EXPECT_GE(seleciona(f, id), 0);
        dialogos.clear();
        f.btEnviarNFE->click();
        return dialogos.messages();
    }
    // Folder of one kind of document in one month, named with the year and the month in six
    // digits. The default is the current month, since a send dates the invoice today.
    static QString pastaMes(const char *pasta, const QDate &d = QDate::currentDate())
    {
        return core::appPath(QStringLiteral("NFe/") + QLatin1String(pasta) + QLatin1Char('/') +
                             d.toString(QStringLiteral("yyyyMM")));
    }
    // Path of an authorised or denied note in the current month. It fits notes that went through
    // envia(), which are dated at the send, and not those of autoriza(), which carry a fixed date.
    static QString xmlNota(const QString &chave)
    {
        return pastaMes("NFeVenda") + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml");
    }
    // Returns the exit code of xmllint, 0 when the file follows the schema; the messages go to
    // saida, which the tests print on a failure. Network access is switched off, so the schema and
    // its includes come from the local folder.
    static int xmllint(const QString &arquivo, const QString &xsd, QByteArray *saida)
    {
        return dfe_test::TestCertificados::run(QStringLiteral("xmllint"),
                                               {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                                QStringLiteral("--schema"), FakeSefaz::pastaSchemas() + xsd, arquivo},
                                               saida);
    }
    // Returns the exit code of xmlsec1, 0 when the signature holds and its certificate leads to
    // the fake's authority. The id attribute has to be named because the file has no DTD to
    // declare it; without that the reference to infNFe could not be resolved.
    static int xmlsec(const QString &arquivo, QByteArray *saida)
    {
        return dfe_test::TestCertificados::run(QStringLiteral("xmlsec1"),
                                               {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                                FakeSefaz::caBundle(), QStringLiteral("--id-attr:Id"),
                                                QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo},
                                               saida);
    }
    // Answers the next justification dialog with a text.
    void justifica(const QString &texto)
    {
        // The handler runs later, when the cancellation or the correction letter opens its memo,
        // so the text is captured by value. Confirming through the button and returning the
        // dialog's own result sends the text down the path a user takes, with the length checked
        // by the program.
        dialogos.answerDialog([texto](QDialog *d) {
            auto *m = qobject_cast<core::TfrmMemo *>(d);
            EXPECT_NE(m, nullptr);
            if (!m)
                return int(QDialog::Rejected);
            m->Memo1->setPlainText(texto);
            m->btConfirma->click();
            return m->result();
        });
    }
    // Sends a typical invoice and returns its id. It uses EXPECT and not ASSERT because gtest's
    // fatal assertions need a function that returns nothing; a failed send therefore shows here,
    // and the test goes on.
    int autorizadaPorEnvio(TfrmControleNotaFiscalSaida &f, int numero, int finalidade = 0)
    {
        const int id = notaTipica(numero, finalidade);
        const QStringList msgs = envia(f, id);
        EXPECT_EQ(msgs, QStringList());
        EXPECT_EQ(nota_(id).field(0, 0).asInt(), 11);
        return id;
    }
    // The SPED file of the current month of company 1 (or the one given).
    testsupport::sped::Arquivo spedDoMes(int empresa = 1)
    {
        // Generates the file in a folder below the application folder of the test and reads it
        // back from disk, so the checks are made on the text as written. The month is the current
        // one, the same that envia() gives to the invoices.
        invoices::ParametrosSped p;
        p.empresa = empresa;
        p.mes = QDate::currentDate().month();
        p.ano = QDate::currentDate().year();
        p.pasta = pasta.caminho() + QStringLiteral("/sped");
        invoices::GeraSpedFiscal(db(), p);
        return testsupport::sped::le(p.pasta + QLatin1Char('/') + p.arquivo);
    }
    // The fields at the positions given of each C100 of model 55 (or the model given) of a SPED file, in order.
    static QList<QStringList> documentos55(const testsupport::sped::Arquivo &a, std::initializer_list<int> campos,
                                           const QString &modelo = QStringLiteral("55"))
    {
        // Position 0 of a record is its name, so position 4 of a C100 is the model, and the
        // callers use 5 for the situation, 7 for the number and 8 for the key. value() gives an
        // empty text for a field the record does not have, which suits the short form.
        QList<QStringList> out;
        for (const QStringList &c100 : a.registros(QStringLiteral("C100"))) {
            if (c100.value(4) != modelo)
                continue;
            QStringList l;
            for (int c : campos)
                l << c100.value(c);
            out << l;
        }
        return out;
    }
    // The C100 of an outgoing invoice in a SPED file, by its number (empty when the file has none).
    static QStringList c100DaNota(const testsupport::sped::Arquivo &a, int id)
    {
        // The file knows nothing of the id, so the number is looked up first. A number missing
        // from the file gives a default record, whose C100 is empty; callers assert on that before
        // reading positions.
        const QString numero =
            db().exec(QStringLiteral("select numero::text from nota_saida where id_nota_saida = :id"), Params{{"id", id}})
                .field(0, 0)
                .asString();
        return testsupport::sped::documentos(a).value(numero).c100;
    }
    // The codes (the field after REG) of the records of one kind of a SPED file, in order.
    static QStringList codigos(const testsupport::sped::Arquivo &a, const QString &registro)
    {
        QStringList out;
        for (const QStringList &r : a.registros(registro))
            out << r.value(1);
        return out;
    }
    // A value typed in a plain edit, as leaving it reads it.
    static void digita(QLineEdit *e, const QString &t)
    {
        // setText() does not emit editingFinished, and the editor reads and recalculates on that
        // signal, so it is sent by hand.
        e->setText(t);
        emit e->editingFinished();
    }
    // An item typed on the invoice editor: the product, then the values of the case, saved.
    void adicionaItem(TfrmDetalheNotaSaida &nota, int material, std::function<void(TfrmDetalheNotaSaidaItem &)> valores)
    {
        // The answer is queued before the click, since the item editor is modal and
        // btAdicionarItem returns only when it has closed. The product comes first because leaving
        // that field brings its price and tax data; values typed before it would be overwritten or
        // have nothing to work on.
        dialogos.answerDialog([material, valores](QDialog *d) {
            auto *item = static_cast<TfrmDetalheNotaSaidaItem *>(d);
            item->edIdMaterial->setText(QString::number(material));
            emit item->edIdMaterial->editingFinished();
            valores(*item);
            item->btSalvar->click();
            return int(QDialog::Accepted);
        });
        nota.btAdicionarItem->click();
    }
    // The voiding dialog of the outgoing invoice list ("NFE") or of the coupon console ("NFCE") on a range of its
    // series, confirmed; its messages.
    QStringList inutiliza(int inicial, int final, const QString &tipo = QStringLiteral("NFE"), int serie = 0)
    {
        // Opens the dialog directly, without the screen that normally leads to it. With serie at 0
        // the field is left as the dialog filled it, which is how the series of the company is
        // tested; a series above 0 replaces it.
        fiscal::TfrmInutilizacaoNFCe f(nullptr, tipo);
        f.show();
        if (serie > 0)
            f.edSerie->setText(QString::number(serie));
        f.edNroInicial->setText(QString::number(inicial));
        f.edNroFinal->setText(QString::number(final));
        f.edJustificativa->setText(QStringLiteral("Numeracao pulada pelo sistema"));
        dialogos.clear();
        f.btConfirmar->click();
        return dialogos.messages();
    }
    // Counts the requests to one service received since the server's last reset. A count of 0
    // proves that a refusal came before the network.
    static int pedidos(const char *servico)
    {
        int n = 0;
        for (const auto &r : sefaz->requests())
            n += r.path().endsWith(servico) ? 1 : 0;
        return n;
    }
};

// Only the beginning is fixed: the tests compare it with startsWith or join the exact reason to
// it.
const QString kErroGerar = QStringLiteral("Erro ao gerar NFe! Detalhes do erro:\r\n");
// After a send that fails, the screen still goes on to the print, which then refuses the invoice
// with this text. That is why a failed send gives two messages, the error and this one.
const QString kNaoEnviada = QStringLiteral("Não é possível imprimir esta nota pois a mesma não foi enviada à SEFAZ!");

} // namespace

TEST_F(EmissaoNotaSaida, SendAuthorisesMovesTheStockClosesTheQuoteAndPrints)
{
    struct Ouvinte : core::StatusNFeListener {
        QList<core::StatusNFe> s;
        void statusNFeMudou(core::StatusNFe x) override { s << x; }
    } ouvinte;
    auto f = abre();
    ASSERT_TRUE(f->b_config_nfe_ok);
    f->statusNFe = &ouvinte;
    const int orc = orcamento();
    // Dated yesterday on purpose. The issue and exit dates are compared below with the database's
    // today, which proves that the send writes both.
    const int id = notaTipica(500, 0, orc, QDate::currentDate().addDays(-1));
    const QStringList msgs = envia(*f, id);
    // The send ran off the window thread; its progress reached the status window on it.
    EXPECT_TRUE(ouvinte.s.contains(core::StatusNFe::Envio));
    EXPECT_EQ(ouvinte.s.value(ouvinte.s.size() - 1), core::StatusNFe::Ocioso);
    // The later sends of this test are not to be recorded, so the listener is detached here.
    f->statusNFe = nullptr;
    EXPECT_EQ(msgs, QStringList()) << msgs.join('|').toStdString();
    ASSERT_EQ(sefaz->problemas(), QStringList());
    const core::Result n = nota_(id);
    ASSERT_EQ(n.field(0, 0).asInt(), 11);
    const QString chave = n.field(0, 1).asString();
    ASSERT_EQ(chave.size(), 44);
    // The last of the 44 digits is a check digit over the 43 before it. It is worked out again by
    // the fake's own routine and compared with the one the program produced.
    EXPECT_EQ(FakeSefaz::digitoChave(chave.left(43)), chave.right(1).toInt());
    EXPECT_EQ(n.field(0, 2).asDate(), n.field(0, 8).asDate());
    EXPECT_EQ(n.field(0, 3).asDate(), n.field(0, 8).asDate());
    EXPECT_EQ(sefaz->autorizadas().value(0).chave, chave);
    // The authorised file, as the component saved it from the answer.
    const QString xml = xmlNota(chave);
    ASSERT_TRUE(QFileInfo::exists(xml)) << xml.toStdString();
    QByteArray saida;
    EXPECT_EQ(xmllint(xml, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(xml, &saida), 0) << saida.constData();
    QFile arq(xml);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(arq.readAll());
    // The stored invoice number 7 is padded to three digits. Product 10 sends its barcode, and
    // product 11, whose code is not a barcode, sends the fixed text instead.
    EXPECT_EQ(nfe_test::elemento(texto, QStringLiteral("nFat")), QStringLiteral("007"));
    EXPECT_EQ(nfe_test::elemento(texto, QStringLiteral("tPag")), QStringLiteral("99"));
    EXPECT_TRUE(texto.contains(QStringLiteral("<cEAN>7891234567895</cEAN>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<cEAN>SEM GTIN</cEAN>")));
    // Two exit movements noted with the invoice, the quote closed, the DANFE shown.
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1")}));
    // The quote goes from 0 to 1 at the authorisation; BuildErrorsAndRejectionsRecordNothing
    // checks that it stays 0 when the send fails.
    EXPECT_EQ(db().exec(QStringLiteral("select id_situacao from orcamento where id_orcamento = :o"), Params{{"o", orc}})
                  .field(0, 0)
                  .asInt(),
              1);
    ASSERT_FALSE(dialogos.shown().isEmpty());
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal);

    // Sent again: the refusal, then the DANFE.
    EXPECT_EQ(envia(*f, id),
              QStringList{QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível refazer o envio!")});
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(sefaz->autorizadas().size(), 1);

    // A return from a customer (purpose 7) moves no stock and changes no quote.
    const int devolucao = autorizadaPorEnvio(*f, 501, 7);
    EXPECT_EQ(movimentos(devolucao), QStringList());
    const QString chave7 = nota_(devolucao).field(0, 1).asString();
    QFile arq7(xmlNota(chave7));
    ASSERT_TRUE(arq7.open(QIODevice::ReadOnly));
    const QString texto7 = QString::fromUtf8(arq7.readAll());
    EXPECT_EQ(nfe_test::elemento(texto7, QStringLiteral("tpNF")), QStringLiteral("0"));
    EXPECT_EQ(nfe_test::elemento(texto7, QStringLiteral("finNFe")), QStringLiteral("4"));
    EXPECT_EQ(nfe_test::elemento(texto7, QStringLiteral("tPag")), QStringLiteral("90"));
}

TEST_F(EmissaoNotaSaida, PurposesAndRegimesGiveValidDocuments)
{
    auto f = abre();
    ASSERT_TRUE(f->b_config_nfe_ok);
    // Expected direction and purpose in the document for each purpose of the invoice. Purposes 3
    // and 7 both leave as finNFe 4 and differ in tpNF, while 8 is an entry with the ordinary
    // finNFe 1.
    struct Caso {
        int finalidade;
        const char *tpNF, *finNFe;
    } casos[] = {{0, "1", "1"}, {3, "1", "4"}, {7, "0", "4"}, {8, "0", "1"}, {9, "1", "1"}};
    int numero = 600;
    // Three regimes by five purposes give fifteen documents, each with its own number from 601 on.
    // They are built and signed but not sent, so no step that records a result may run.
    for (int regime : {1, 2, 3}) {
        db().exec(QStringLiteral("update empresas set crt_codigo = :r where emp_001 = 1"), Params{{"r", regime}});
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("regime %1 finalidade %2").arg(regime).arg(c.finalidade).toStdString());
            const int id = notaTipica(++numero, c.finalidade);
            invoices::OpcoesNFeSaida o;
            o.tpAmb = 1;
            o.verProc = QStringLiteral("teste");
            o.agora = QDateTime::currentDateTime();
            nfe::TNotasFiscais &notas = f->DAZuNFe1->NotasFiscais();
            // Each round reads the note at position 0, so the build has to replace the note of the
            // round before; an appended one would leave the old regime and purpose to be compared.
            invoices::GerarNFe(notas, invoices::leDadosNFeSaida(db(), id, 1), o);
            notas.Assinar();
            const QString arquivo = pasta.caminho() + QStringLiteral("/nfe%1.xml").arg(numero);
            QFile out(arquivo);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            const QString xml = notas.Items(0).XMLAssinado();
            out.write(xml.toUtf8());
            out.close();
            QByteArray saida;
            // Checked against the schema of the bare note, since there is no protocol yet; the
            // tests that send use the one of the note with its protocol.
            EXPECT_EQ(xmllint(arquivo, QStringLiteral("nfe_v4.00.xsd"), &saida), 0) << saida.constData();
            EXPECT_EQ(xmlsec(arquivo, &saida), 0) << saida.constData();
            EXPECT_EQ(nfe_test::elemento(xml, QStringLiteral("tpNF")), QLatin1String(c.tpNF));
            EXPECT_EQ(nfe_test::elemento(xml, QStringLiteral("finNFe")), QLatin1String(c.finNFe));
            EXPECT_EQ(nfe_test::elemento(xml, QStringLiteral("CRT")), QString::number(regime));
            const QString total = nfe_test::elemento(xml, QStringLiteral("ICMSTot"));
            // The row has a base of 50 in all fifteen cases. Under regime 1 the ICMS base of the
            // document is 0.00, and under regimes 2 and 3 it is 50.00.
            EXPECT_EQ(nfe_test::elemento(total, QStringLiteral("vBC")), regime == 1 ? QStringLiteral("0.00") : QStringLiteral("50.00"));
            // Regime 3 takes the items' CST, the others their CSOSN; the writer puts the CSOSN groups out for
            // regime 1 only.
            const nfe::TICMS &icms = notas.Items(0).NFe().Det[1].Imposto.ICMS;
            if (regime == 3) {
                EXPECT_EQ(icms.CST, dfe::TdznCSTIcms::cst40);
                EXPECT_EQ(nfe_test::contar(xml, QStringLiteral("<CST>00</CST>")), 1);
                EXPECT_EQ(nfe_test::contar(xml, QStringLiteral("<CST>40</CST>")), 1);
            } else {
                EXPECT_EQ(icms.CSOSN, dfe::TdznCSOSNIcms::csosn102);
            }
            // Both items have CSOSN 102, so regime 1 writes the group twice and the other two
            // regimes not at all, regime 2 included.
            EXPECT_EQ(nfe_test::contar(xml, QStringLiteral("<CSOSN>102</CSOSN>")), regime == 1 ? 2 : 0);
        }
    }
    // Nothing of the builds reached the database.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida where id_situacao <> 0 or chave_autorizacao is not null")), 0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from movimentoestoque")), 0);
}

TEST_F(EmissaoNotaSaida, InterstateRatesComeFromTheTableOfTheStates)
{
    // The customer moves to another state than the company's, which is what makes calculaDifal()
    // true. The state is written in small letters to show that its case does not matter.
    db().execRaw(QStringLiteral("update clientes set uf = 'rj', cidade_desc = 'RIO DE JANEIRO', cid_001 = 99003 "
                                "where cli_001 = 1 and emp_001 = 1"));
    const int id = notaTipica(700);
    // The fixture sets 12 for SP to RJ and 18 for RJ to RJ. The first is the interstate rate, from
    // the row of the company's state, and the second the internal rate of the destination, from
    // the row of the customer's.
    const invoices::DadosNFeSaida d = invoices::leDadosNFeSaida(db(), id, 1);
    EXPECT_TRUE(invoices::calculaDifal(d));
    EXPECT_EQ(d.aliquotaInterestadual, nfe_test::C("12"));
    EXPECT_EQ(d.aliquotaInternaDestino, nfe_test::C("18"));
    EXPECT_EQ(d.itens.size(), 2);
    EXPECT_EQ(d.itens[0].unidade, QStringLiteral("UN"));
    EXPECT_EQ(d.numero_fatura, QStringLiteral("7"));
    // A state name that is not a state is refused before it reaches the query.
    db().execRaw(QStringLiteral("update clientes set uf = 'X;' where cli_001 = 1 and emp_001 = 1"));
    // The text of the exception is checked, which EXPECT_THROW does not allow, so the failure is
    // added by hand after a call that should not return.
    try {
        invoices::leDadosNFeSaida(db(), id, 1);
        ADD_FAILURE() << "aceitou a UF";
    } catch (const invoices::ErroGeracaoNFe &e) {
        EXPECT_EQ(e.texto, QStringLiteral("Alíquota de ICMS não cadastrada para a UF [X;]."));
    }
}

TEST_F(EmissaoNotaSaida, BuildErrorsAndRejectionsRecordNothing)
{
    auto f = abre();
    const int orc = orcamento();
    const int id = notaTipica(800, 0, orc);
    // Gives the second item's product an origin code the build does not know. The error then
    // arises before the document is complete, and the count of requests below stays at 0.
    db().exec(QStringLiteral("update materiais set orm_codigo = 9 where mat_001 = 11 and emp_001 = 1"));
    EXPECT_EQ(envia(*f, id), (QStringList{kErroGerar + QStringLiteral("Origem do Produto não cadastrada [9]."), kNaoEnviada}));
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    // The origin is put right again, so the failure that follows can only come from the
    // authority's answer.
    db().exec(QStringLiteral("update materiais set orm_codigo = 0 where mat_001 = 11 and emp_001 = 1"));

    // The request is accepted but the protocol of the note carries a rejection. The invoice must
    // stay as it was: situation 0, no key, no movement, and the quote still open.
    FakeSefaz::Cenario c;
    c.cStatProtocolo = 225;
    c.xMotivoProtocolo = QStringLiteral("Rejeicao: Falha no Schema XML da NFe");
    sefaz->setCenario(c);
    const QStringList msgs = envia(*f, id);
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[0].startsWith(kErroGerar)) << msgs[0].toStdString();
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("Falha no Schema XML"))) << msgs[0].toStdString();
    EXPECT_EQ(msgs[1], kNaoEnviada);
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 0);
    EXPECT_TRUE(nota_(id).field(0, 1).isNull());
    EXPECT_EQ(movimentos(id), QStringList());
    EXPECT_EQ(db().exec(QStringLiteral("select id_situacao from orcamento where id_orcamento = :o"), Params{{"o", orc}})
                  .field(0, 0)
                  .asInt(),
              0);

    // No items.
    const int vazia = nota(801, 0, QDate::currentDate());
    EXPECT_EQ(envia(*f, vazia), QStringList{QStringLiteral("Esta nota não possui itens!")});
}

// Without a certificate the send says that it is not set up and where to set it, once: no component error, no
// second message from the print, nothing sent or recorded.
TEST_F(EmissaoNotaSaida, WithoutACertificateTheSendSaysWhereToSetItUp)
{
    // The certificate can be chosen by its file or by its serial number, so both settings are
    // emptied.
    chaves::EDNFCECAMINHOCERTIFICADO.gravar(QString());
    chaves::EDNFCENUMSERIECERTIFICADO.gravar(QString());
    auto f = abre();
    // A missing certificate does not make the set-up fail. It is noticed at the send, which can
    // then say what is missing instead of giving the general refusal of the configuration.
    ASSERT_TRUE(f->b_config_nfe_ok) << dialogos.messages().join('|').toStdString();
    const int id = notaTipica(810);
    const QStringList msgs = envia(*f, id);
    ASSERT_EQ(msgs.size(), 1) << msgs.join('|').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("O certificado digital da empresa não está configurado neste computador")))
        << msgs[0].toStdString();
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("\"CONFIGURAÇÃO PRINCIPAL\" > \"NF-e/NFC-e\", aba \"Certificado\"")));
    // The name of the component's own property must not reach the user: the message has to come
    // from a check made before the component is asked to sign.
    EXPECT_FALSE(msgs[0].contains(QStringLiteral("DadosPFX")));
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 0);
}

TEST_F(EmissaoNotaSaida, DuplicateAnswersAreRecordedOnlyWhenTheQueryConfirmsTheKey)
{
    auto f = abre();
    // 204 for a document the authority holds: its protocol joins the local document.
    FakeSefaz::Cenario c204;
    c204.cStatProtocolo = 204;
    c204.rejeitadaJaAutorizada = true;
    sefaz->setCenario(c204);
    const int a = notaTipica(900);
    EXPECT_EQ(envia(*f, a), QStringList());
    core::Result n = nota_(a);
    ASSERT_EQ(n.field(0, 0).asInt(), 11);
    const QString chaveA = n.field(0, 1).asString();
    EXPECT_EQ(sefaz->autorizadas().value(0).chave, chaveA);
    QByteArray saida;
    // This schema requires the protocol beside the note, so passing it shows that the protocol
    // from the query was joined to the local document. The signature is checked as well, because
    // the joining must leave the signed part as it was.
    EXPECT_EQ(xmllint(xmlNota(chaveA), QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(xmlNota(chaveA), &saida), 0) << saida.constData();
    EXPECT_EQ(movimentos(a), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1")}));

    // 204 whose protocol carries another digest: the local document does not take it, the authority's is stored.
    c204.digValDeOutroDocumento = true;
    sefaz->setCenario(c204);
    const int a2 = notaTipica(905);
    EXPECT_EQ(envia(*f, a2), QStringList());
    n = nota_(a2);
    ASSERT_EQ(n.field(0, 0).asInt(), 11);
    const QString chaveA2 = n.field(0, 1).asString();
    EXPECT_EQ(sefaz->autorizadas().last().chave, chaveA2);
    EXPECT_GE(pedidos("NFeDistribuicaoDFe"), 1);
    QFile arqA2(xmlNota(chaveA2));
    ASSERT_TRUE(arqA2.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arqA2.readAll().contains(sefaz->autorizadas().last().digVal.toLatin1()));
    c204.digValDeOutroDocumento = false;

    // 204 that the query does not confirm (217): nothing recorded.
    c204.rejeitadaJaAutorizada = false;
    sefaz->setCenario(c204);
    const int b = notaTipica(901);
    QStringList msgs = envia(*f, b);
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[0].startsWith(kErroGerar));
    EXPECT_TRUE(msgs[0].contains(QStringLiteral(": 217 - "))) << msgs[0].toStdString();
    EXPECT_EQ(msgs[1], kNaoEnviada);
    EXPECT_EQ(nota_(b).field(0, 0).asInt(), 0);
    EXPECT_EQ(movimentos(b), QStringList());

    // 539: the first send was authorised but its answer lost; the resend carries another key.
    FakeSefaz::Cenario perdida;
    // The fake authorises the note but its answer does not arrive. The screen sees a failed send,
    // and the invoice stays at 0 although the authority already has it, which is the start of each
    // case below.
    perdida.perderRespostaAutorizacao = true;
    sefaz->setCenario(perdida);
    const int d = notaTipica(902);
    msgs = envia(*f, d);
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[0].startsWith(kErroGerar));
    EXPECT_EQ(nota_(d).field(0, 0).asInt(), 0);
    const QString chaveAutoridade = sefaz->autorizadas().last().chave;
    // The reason names the key with blanks inside it.
    QString espacada;
    // Cuts the 44 digits into eleven groups of four with a blank after each. The program has to
    // take the blanks out before using the key it finds in the reason.
    for (int i = 0; i < chaveAutoridade.size(); i += 4)
        espacada += chaveAutoridade.mid(i, 4) + QLatin1Char(' ');
    FakeSefaz::Cenario c539;
    // The reason carries two numbers in brackets, the key and a receipt. The key recorded below
    // must be the one after chNFe, and it is the authority's, not that of the second send.
    c539.xMotivoProtocolo =
        QStringLiteral("Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe: ") + espacada +
        QStringLiteral("][nRec:351000000000099]");
    sefaz->setCenario(c539);
    EXPECT_EQ(envia(*f, d), QStringList());
    n = nota_(d);
    ASSERT_EQ(n.field(0, 0).asInt(), 11);
    EXPECT_EQ(n.field(0, 1).asString(), chaveAutoridade);
    EXPECT_EQ(movimentos(d), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1")}));
    // The stored file is the authority's document for that key, not the local one with a foreign protocol.
    QFile arq(xmlNota(chaveAutoridade));
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(arq.readAll());
    // One infNFe with the authority's identifier, a protocol for the same key and a signature that
    // holds: together they show that the file is the fetched document and not a mixture of two.
    EXPECT_TRUE(texto.contains(QStringLiteral("Id=\"NFe") + chaveAutoridade));
    EXPECT_EQ(texto.count(QStringLiteral("<infNFe ")), 1);
    EXPECT_EQ(nfe_test::elemento(texto, QStringLiteral("chNFe")), chaveAutoridade) << texto.right(700).toStdString();
    EXPECT_EQ(xmlsec(xmlNota(chaveAutoridade), &saida), 0) << saida.constData();

    // 539 whose authorised document cannot be fetched: recorded with the key, the user told the XML is missing.
    sefaz->setCenario(perdida);
    // The first send loses its answer again; then the distribution service is made to fail with
    // status 500, so the key is known and confirmed but its document cannot be had.
    const int g = notaTipica(904);
    envia(*f, g);
    const QString chaveG = sefaz->autorizadas().last().chave;
    sefaz->setCenario(FakeSefaz::Cenario());
    sefaz->setHandlerServico(QStringLiteral("NFeDistribuicaoDFe"), [](const testsupport::FakeHttpRequest &) {
        testsupport::FakeHttpResponse r;
        r.status = 500;
        return r;
    });
    // The invoice counts as authorised even without the file, because the authority's record
    // decides and a new number would bill the goods twice. The message gives the key, so the file
    // can still be obtained later.
    msgs = envia(*f, g);
    ASSERT_GE(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("A nota foi autorizada com a chave ") + chaveG +
                                   QStringLiteral(", mas o XML autorizado não foi obtido e está faltando neste computador.")))
        << msgs[0].toStdString();
    EXPECT_EQ(nota_(g).field(0, 0).asInt(), 11);
    EXPECT_EQ(nota_(g).field(0, 1).asString(), chaveG);
    EXPECT_FALSE(QFileInfo::exists(xmlNota(chaveG))); // the unprotocolled local copy is not kept as authorised
    // Takes away the failing distribution service before the last case, which needs the fake in
    // its ordinary state.
    sefaz->reset();

    // 539 whose key the query answers as denied (110): nothing recorded.
    sefaz->setCenario(perdida);
    const int e = notaTipica(903);
    envia(*f, e);
    // The duplicate leads to a key whose query answers 110. The message carries the query's code
    // and reason, and neither the situation nor the stock changes.
    FakeSefaz::Cenario negada;
    negada.cStatConsulta = 110;
    sefaz->setCenario(negada);
    msgs = envia(*f, e);
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[0].contains(QStringLiteral(": 110 - Uso Denegado"))) << msgs[0].toStdString();
    EXPECT_EQ(nota_(e).field(0, 0).asInt(), 0);
    EXPECT_EQ(movimentos(e), QStringList());
}

TEST_F(EmissaoNotaSaida, CustomerCheckStopsTheSend)
{
    // Three faults at once: a CPF of zeros, an empty district and no state. They come in one
    // message, one name per line separated by a carriage return, so the user can correct them in a
    // single visit.
    db().execRaw(QStringLiteral("update clientes set cli_004 = '00000000000', cep_003 = '', uf = null "
                                "where cli_001 = 1 and emp_001 = 1"));
    auto f = abre();
    const int id = notaTipica(950);
    EXPECT_EQ(envia(*f, id), QStringList{QStringLiteral("VERIFIQUE OS DADOS ABAIXO NO CADASTRO DO CLIENTE\rCPF/CNPJ\r"
                                                        "BAIRRO\rUF\r")});
    EXPECT_EQ(dialogos.shown().value(0).icon, core::MsgIcon::Warning);
    EXPECT_EQ(dialogos.shown().value(0).title, QStringLiteral("Atenção"));
    // The customer removed meanwhile.
    ASSERT_GE(seleciona(*f, id), 0);
    // The customer is removed after the row was selected, so the list still shows the invoice. The
    // button is clicked directly instead of through envia(), which would run the search again
    // before the send.
    db().execRaw(QStringLiteral("delete from clientes where cli_001 = 1 and emp_001 = 1"));
    dialogos.clear();
    f->btEnviarNFE->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Cliente não encontrado!")});
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
}

TEST_F(EmissaoNotaSaida, CancellationRecordsRightAfterTheAuthorityAndReversesTheStock)
{
    auto f = abre();
    const int id = autorizadaPorEnvio(*f, 1000);
    const QString chave = nota_(id).field(0, 1).asString();
    // The shortest text that is accepted. The assertion guards the test itself: if the words were
    // edited to another length, the limit would no longer be what is tested.
    const QString quinze = QStringLiteral("Pedido desistiu");
    ASSERT_EQ(quinze.size(), 15);

    // 14 characters after trimming are refused.
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    // Seventeen characters as typed, but fewer than fifteen once the blanks at both ends are taken
    // off, so the limit has to be applied to the trimmed text.
    justifica(QStringLiteral("  Pedido desist  "));
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("É necessário uma justificativa com  mais 15 caracteres!")});
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 11);

    // Refused by the authority: nothing written.
    FakeSefaz::Cenario recusa;
    // The event is refused by the authority, so the local state must not run ahead of it: the
    // invoice stays at 11 and the movements are still the two exits.
    recusa.cStatEvento = 573;
    sefaz->setCenario(recusa);
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    justifica(quinze);
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Erro ao cancelar NFe! Detalhes do erro:\r\nCódigo do erro: "
                                                              "573\r\nRejeicao: Duplicidade de evento")});
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 11);
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1")}));

    // Exactly 15 characters, blanks around: cancelled, the event kept under the month of its registration.
    sefaz->setCenario(FakeSefaz::Cenario());
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    // The fifteen characters with blanks around them: trimming makes it exactly the limit, and the
    // cancellation goes through.
    justifica(QStringLiteral("   ") + quinze + QStringLiteral(" "));
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList());
    ASSERT_EQ(dialogos.shown().size(), 2); // the justification and the event's preview
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Justificativa para cancelamento de Nota de Saída"));
    const core::Result n = nota_(id);
    EXPECT_EQ(n.field(0, 0).asInt(), 2);
    // Here the identifier is recorded without the letters ID in front: event type, key and
    // sequence. The file kept for the event has the same name, so the column and the file must
    // change together.
    const QString idEvento = QStringLiteral("110111") + chave + QStringLiteral("01");
    EXPECT_EQ(n.field(0, 4).asString(), idEvento);
    EXPECT_EQ(n.field(0, 5).asDateTime().date(), n.field(0, 8).asDate());
    // The reversal adds entries to the two exits and deletes nothing: the same quantities in the
    // same order, leaving the stock as before the send.
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1"), QStringLiteral("E 2"),
                                           QStringLiteral("E 1")}));
    ASSERT_EQ(sefaz->eventos().size(), 1);
    EXPECT_EQ(sefaz->eventos()[0].tpEvento, QStringLiteral("110111"));
    const QString evento = pastaMes("NFeCancelamento") + QLatin1Char('/') + idEvento + QStringLiteral("-procEventoNFe.xml");
    EXPECT_TRUE(QFileInfo::exists(evento)) << evento.toStdString();
    // The component writes its own copy of the event under NFeEvento. Once the event is kept in
    // the cancellation folder that copy has to be gone, so the event is not found in two places.
    QDirIterator resto(core::appPath(QStringLiteral("NFe/NFeEvento")), {QStringLiteral("*.xml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    EXPECT_FALSE(resto.hasNext()) << "o componente manteve sua cópia";
    QByteArray saida;
    EXPECT_EQ(xmllint(evento, QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0) << saida.constData();
    // The authority now answers the key as cancelled.
    f->DAZuNFe1->NotasFiscais().Clear();
    try {
        f->DAZuNFe1->Consultar(chave);
    } catch (const std::exception &) {
    }
    EXPECT_EQ(f->DAZuNFe1->WebServices().Consulta().cStat(), 101);

    // Again: already cancelled. A typed invoice: not sent.
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Esta nota já foi cancelada!")});
    // The two refusals differ: an invoice already cancelled, and one that was not sent. Both come
    // before the memo for the reason, so nothing is queued to answer it.
    const int digitada = notaTipica(1001);
    ASSERT_GE(seleciona(*f, digitada), 0);
    dialogos.clear();
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não é possível cancelar esta nota pois a mesma ainda não "
                                                              "foi enviada à SEFAZ!")});
}

TEST_F(EmissaoNotaSaida, PrintFailureAfterTheEventLeavesTheInvoiceCancelled)
{
    auto f = abre();
    const int id = autorizadaPorEnvio(*f, 1100, 8); // an entry: the cancellation takes the stock out
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("E 2"), QStringLiteral("E 1")}));
    // Takes the report component away from the screen's NF-e component, so the print of the event
    // fails after the authority has registered it. The cancellation is final at that point and
    // must be recorded in spite of the failure.
    f->DAZuNFe1->SetDANFE(nullptr);
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    justifica(QStringLiteral("Cancelamento da Nota de Balcao"));
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Nota cancelada, mas o evento não foi impresso! Detalhes do "
                                                              "erro:\r\nComponente DANFE não associado.")});
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 2);
    // An entry brought the goods in, so its cancellation takes them out: the reverse of the
    // movements of an ordinary sale. The database part is complete although the print was not.
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("E 2"), QStringLiteral("E 1"), QStringLiteral("S 2"),
                                           QStringLiteral("S 1")}));
    QDirIterator it(pastaMes("NFeCancelamento"), {QStringLiteral("*-procEventoNFe.xml")}, QDir::Files);
    EXPECT_TRUE(it.hasNext()); // the file is still kept
}

TEST_F(EmissaoNotaSaida, CorrectionLettersCarryTheNextSequence)
{
    auto f = abre();
    const int id = autorizadaPorEnvio(*f, 1200);
    const QString chave = nota_(id).field(0, 1).asString();
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    // Too short even before trimming, and refused by the same limit as a cancellation, with the
    // wording of a correction.
    justifica(QStringLiteral("curta demais  "));
    f->Cartadecorreo1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("É necessário uma correção com  mais 15 caracteres!")});

    const QStringList textos{QStringLiteral("Endereco de entrega: Rua B, 20"), QStringLiteral("Peso bruto correto: 12 kg")};
    // Two letters in turn on one invoice. The sequence becomes 1 and then 2, the row keeps the
    // latest text, and the situation stays 11 since a letter does not change what was authorised.
    for (int i = 0; i < textos.size(); ++i) {
        ASSERT_GE(seleciona(*f, id), 0);
        dialogos.clear();
        justifica(textos[i]);
        f->Cartadecorreo1->trigger();
        EXPECT_EQ(dialogos.messages(), QStringList());
        const core::Result n = nota_(id);
        EXPECT_EQ(n.field(0, 0).asInt(), 11);
        EXPECT_EQ(n.field(0, 6).asInt(), i + 1);
        EXPECT_EQ(n.field(0, 7).asString(), textos[i]);
        // Event type 110110, the key and the sequence in two digits make the file name, so the
        // second letter gets a file of its own and does not replace the first. The 0 before the
        // number fits the single digits used here.
        const QString arquivo = pastaMes("NFeCorrecao") + QStringLiteral("/110110") + chave +
                                QStringLiteral("0%1-procEventoNFe.xml").arg(i + 1);
        EXPECT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
    }
    const QList<FakeSefaz::EventoRegistrado> ev = sefaz->eventos();
    ASSERT_EQ(ev.size(), 2);
    EXPECT_EQ(ev[0].nSeqEvento, 1);
    EXPECT_EQ(ev[1].nSeqEvento, 2);
    EXPECT_EQ(ev[1].tpEvento, QStringLiteral("110110"));
    // Correction letters leave the stock alone: still only the two exits of the send.
    EXPECT_EQ(movimentos(id), (QStringList{QStringLiteral("S 2"), QStringLiteral("S 1")}));

    const int digitada = notaTipica(1201);
    ASSERT_GE(seleciona(*f, digitada), 0);
    dialogos.clear();
    f->Cartadecorreo1->trigger();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não é possível emitir carta de correção para esta nota pois "
                                                              "a mesma ainda não foi enviada à SEFAZ!")});
}

namespace {

// ---- the authority's rules on the totals of a document, read from its XML ----

// The values of each item (keyed "prod/vProd", "ICMS/vBC", "IPI/vIPI", ...) and of ICMSTot ("vNF", ...).
struct ValoresNFe {
    // One map per det element in document order, so position 0 is the first item. A field missing
    // from the document is missing from the map, and tests use that to tell an absent element from
    // a zero one.
    QList<QMap<QString, QString>> itens;
    QMap<QString, QString> total;
};

// Reads the XML once, keeping the names of the open elements as a path. A text is stored when its
// path lies inside an item or directly under ICMSTot; a new item's map is added as det opens, so
// the last map is the item being read.
ValoresNFe valoresNFe(const QString &xml)
{
    ValoresNFe v;
    QXmlStreamReader r(xml);
    QStringList caminho;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            caminho << r.name().toString();
            if (caminho.last() == QLatin1String("det"))
                v.itens.append(QMap<QString, QString>());
        } else if (r.isEndElement()) {
            caminho.removeLast();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            const int det = caminho.indexOf(QStringLiteral("det"));
            const int tot = caminho.indexOf(QStringLiteral("ICMSTot"));
            // For goods the group is the child of det, as in prod/vProd. For taxes it is the child
            // of imposto, and the level between is dropped: imposto, ICMS, ICMS00, vBC is stored
            // as ICMS/vBC. The rules can thus read a base without knowing which CST group holds
            // it.
            if (det >= 0 && caminho.size() > det + 2) {
                const QString grupo = caminho.value(det + 1) == QLatin1String("imposto") ? caminho.value(det + 2)
                                                                                          : caminho.value(det + 1);
                v.itens.last().insert(grupo + QLatin1Char('/') + caminho.last(), r.text().toString());
            } else if (tot >= 0 && caminho.size() == tot + 2) {
                v.total.insert(caminho.last(), r.text().toString());
            }
        }
    }
    return v;
}

// An amount of the document in ten-thousandths (rates have four decimals, amounts two).
qint64 dez_milesimos(const QString &t)
{
    // Works on the text, with no floating point. "89.88" becomes 89 x 10000 plus 8800, or 898800,
    // and "18" becomes 180000. Decimals past the fourth are cut off, not rounded.
    const QStringList p = t.split(QLatin1Char('.'));
    return p.value(0).toLongLong() * 10000 + QString(p.value(1) + QStringLiteral("0000")).left(4).toLongLong();
}

QString textoDezMilesimos(qint64 v)
{
    // The inverse, for the messages: 898800 becomes 89.8800, with the decimals padded to four
    // digits so that 500 reads 0.0500.
    return QStringLiteral("%1.%2").arg(v / 10000).arg(qAbs(v % 10000), 4, 10, QLatin1Char('0'));
}

// Rules 564 (goods), 531 to 538 and the PIS, COFINS and other charges (each total the sum of its items), 610
// (the document's total), 528 (an item's ICMS is its base times its rate) and 629 (an item's goods value is its
// quantity times its unit price): the faults found.
QStringList regrasTotais(const ValoresNFe &v)
{
    // Returns one text per rule broken, so an empty list means that the document adds up and a
    // failed comparison shows what does not.
    QStringList erros;
    const QList<QPair<QString, QString>> somas = {
        {"vProd", "prod/vProd"},    {"vBC", "ICMS/vBC"},     {"vICMS", "ICMS/vICMS"}, {"vBCST", "ICMS/vBCST"},
        {"vST", "ICMS/vICMSST"},    {"vFrete", "prod/vFrete"}, {"vSeg", "prod/vSeg"}, {"vDesc", "prod/vDesc"},
        {"vIPI", "IPI/vIPI"},       {"vPIS", "PIS/vPIS"},    {"vCOFINS", "COFINS/vCOFINS"}, {"vOutro", "prod/vOutro"}};
    for (const auto &[total, campo] : somas) {
        // Adds the item fields as they stand in the document and compares exactly, with no
        // tolerance. A field that an item lacks counts as zero, and so does a missing total, so a
        // tax absent on both sides passes.
        qint64 soma = 0;
        for (const auto &i : v.itens)
            soma += dez_milesimos(i.value(campo, QStringLiteral("0")));
        if (soma != dez_milesimos(v.total.value(total, QStringLiteral("0"))))
            erros << QStringLiteral("%1 %2 difere da soma dos itens %3").arg(total, v.total.value(total), textoDezMilesimos(soma));
    }
    auto t = [&](const char *c) { return dez_milesimos(v.total.value(QLatin1String(c), QStringLiteral("0"))); };
    // The document's total: goods less the discount and the relieved ICMS, plus ST, freight,
    // insurance, other charges and the taxes charged on top. The item's own ICMS is not added,
    // because it is already inside the price.
    const qint64 vNF = t("vProd") - t("vDesc") - t("vICMSDeson") + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") +
                       t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol");
    if (vNF != t("vNF"))
        erros << QStringLiteral("vNF %1 difere de %2").arg(v.total.value(QStringLiteral("vNF")), textoDezMilesimos(vNF));
    for (int k = 0; k < v.itens.size(); ++k) {
        const auto &i = v.itens[k];
        // base x rate in 10^-8, against the ICMS in 10^-4: less than a cent apart.
        if (i.contains(QStringLiteral("ICMS/vICMS")) && i.contains(QStringLiteral("ICMS/pICMS"))) {
            // The division by 1000000 takes off both the extra scale and the percent. With a base
            // of 93.95 at 18 %: 939500 x 180000 / 1000000 = 169110, or 16.9110, against 16.91
            // stored as 169100; the difference of 10 is under the cent, which is 100 here.
            const qint64 produto = dez_milesimos(i.value(QStringLiteral("ICMS/vBC"))) *
                                   dez_milesimos(i.value(QStringLiteral("ICMS/pICMS"))) / 1000000;
            if (qAbs(produto - dez_milesimos(i.value(QStringLiteral("ICMS/vICMS")))) >= 100)
                erros << QStringLiteral("item %1: vICMS difere de vBC x pICMS").arg(k + 1);
        }
        // For 2.5 kg at 12.35: 25000 x 123500 / 10000 = 308750, or 30.8750, against 308800 for the
        // 30.88 in the document. The difference of 50 is the rounding of the line and stays within
        // the cent allowed.
        const qint64 bruto = dez_milesimos(i.value(QStringLiteral("prod/qCom"))) *
                             dez_milesimos(i.value(QStringLiteral("prod/vUnCom"))) / 10000;
        if (qAbs(bruto - dez_milesimos(i.value(QStringLiteral("prod/vProd")))) > 100)
            erros << QStringLiteral("item %1: vProd difere de qCom x vUnCom").arg(k + 1);
    }
    return erros;
}

} // namespace

// An invoice typed on the editor with two weighed lines, an item with IPI and a discount, a CST 10 item with its
// ST typed, and freight: the header adds up as the authority's rules demand, its document carries the IPI and
// the ST of its items, the editor shows the document's total and the month's SPED file agrees with it.
TEST_F(EmissaoNotaSaida, TypedInvoiceWithWeighedLinesIpiAndStAddsUpInItsDocumentAndItsSped)
{
    // The editor takes the price, the unit, the codes and the ICMS rate from these rows when a
    // product is typed, so the test types only what differs. Product 22 has CST 10, the code with
    // an ICMS of its own beside the ST.
    db().execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (2, 1, 'QUILOGRAMA', 'KG'); "
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, orm_codigo, "
        "  cst_consumidor, cso_codigo, pis_codigo_saida, cof_codigo_saida, icms, cfop_consumidor, sit_001) values "
        "  (20, 1, 'QUEIJO MINAS', 'QJ20', 12.35, 2, 1, '04069010', 0, 0, 102, 7, 7, 18, '5102', 4), "
        "  (21, 1, 'FORNO ELETRICO', 'FE21', 100, 1, 1, '85166000', 0, 0, 102, 7, 7, 18, '5102', 4), "
        "  (22, 1, 'REFRIGERANTE 2L', 'RF22', 50, 1, 1, '22021000', 0, 10, 102, 7, 7, 18, '5102', 4)"));
    // The case, in cents: a weighed line is 2,500 kg x 12,35 = 30,875, to the cent with a tie to the even cent.
    const qint64 milesimos = 2500 * 1235;
    // 2500 x 1235 = 3087500 thousandths of a cent: 3087 cents and a rest of exactly 500. As 3087
    // is odd, the tie goes up to 3088, so each weighed line is 30.88. Rounding the sum of both
    // lines instead would give 61.75, a cent less than the items add up to.
    const qint64 pesada = milesimos / 1000 + (milesimos % 1000 > 500 || (milesimos % 1000 == 500 && (milesimos / 1000) % 2));
    const qint64 forno = 10000, descontoForno = 500, refrigerante = 2 * 5000, frete = 700;
    // In cents: the IPI is 10 % of 9500, or 950. The soft drink's ST base is 10000 plus 40 %, or
    // 14000, and 18 % of it, 2520, less its own 1800 leaves 720.
    const qint64 ipi = (forno - descontoForno) * 10 / 100;                    // 10 % of the oven's value
    const qint64 icmsRefrigerante = refrigerante * 18 / 100;                 // 18 % of its value
    const qint64 baseSt = refrigerante * 140 / 100;                          // MVA 40 %
    const qint64 st = baseSt * 18 / 100 - icmsRefrigerante;                  // the ST typed: 18 % of its base less that
    // 2 x 3088 + 10000 + 10000 = 26176 of goods; less 500, plus 700 of freight, 720 of ST and 950
    // of IPI, the invoice comes to 28046, or 280.46.
    const qint64 produtos = 2 * pesada + forno + refrigerante;
    const qint64 totalNota = produtos - descontoForno + frete + st + ipi;
    const auto reais = [](qint64 centavos) { return core::Currency::fromCents(centavos); };

    TfrmDetalheNotaSaida nota(nullptr, 7, 0);
    nota.show();
    digita(nota.edCodCliente, QStringLiteral("1"));
    digita(nota.edCfop, QStringLiteral("5102"));
    // Each item typed on the item editor: the product, then the values of the case.
    const auto adiciona = [&](int material, std::function<void(TfrmDetalheNotaSaidaItem &)> valores) {
        adicionaItem(nota, material, valores);
    };
    dialogos.answer(core::MsgResult::Yes); // the note is saved before its first item
    // The same product twice, as two separate lines, so that each is rounded by itself and the
    // total holds the two rounded values.
    for (int i = 0; i < 2; ++i)
        adiciona(20, [](TfrmDetalheNotaSaidaItem &item) {
            item.edQuantidade->setValue(2.5);
            emit item.edQuantidade->editingFinished();
        });
    adiciona(21, [&](TfrmDetalheNotaSaidaItem &item) {
        // The oven keeps its quantity and price as the editor proposes them. Its IPI is typed in
        // full, base, rate and value, with the base already net of the discount.
        digita(item.edDesconto, reais(descontoForno).toBr(2));
        digita(item.edBaseIpi, reais(forno - descontoForno).toBr(2));
        digita(item.edIpiAliq, QStringLiteral("10,00"));
        digita(item.edValorIpi, reais(ipi).toBr(2));
    });
    adiciona(22, [&](TfrmDetalheNotaSaidaItem &item) {
        // setValue() on the spin box does not emit editingFinished either, so the signal is sent
        // by hand before the ST fields are typed.
        item.edQuantidade->setValue(2);
        emit item.edQuantidade->editingFinished();
        digita(item.edMvaSt, QStringLiteral("40,00"));
        digita(item.edBaseIcmsSub, reais(baseSt).toBr(2));
        digita(item.edIcmsAliqSub, QStringLiteral("18,00"));
        digita(item.edValorIcmsSub, reais(st).toBr(2));
    });
    ASSERT_EQ(nota.qrItens->rowCount(), 4) << dialogos.texts().join('|').toStdString();
    // Typed after the last item, so the editor has to recalculate the shares, the bases and the
    // total of items already stored. The totals are then checked on the screen before the invoice
    // is saved.
    digita(nota.edValorFrete, reais(frete).toBr(2));
    EXPECT_EQ(nota.edValorProdutos->text(), reais(produtos).toBr(2));
    EXPECT_EQ(nota.edValorTotal->text(), reais(totalNota).toBr(2));
    dialogos.clear();
    nota.btSalvar->click();
    ASSERT_EQ(dialogos.messages(), QStringList());
    // The editor does not hand its id to the test; the invoice just saved is the newest one, so
    // the largest id is its.
    const int id = db().execRaw(QStringLiteral("select max(id_nota_saida) from nota_saida")).field(0, 0).asInt();

    // Sent and authorised.
    auto f = abre();
    ASSERT_EQ(envia(*f, id), QStringList());
    ASSERT_EQ(sefaz->problemas(), QStringList());
    const QString chave = nota_(id).field(0, 1).asString();
    const QString arquivo = xmlNota(chave);
    QByteArray saida;
    EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    QFile xml(arquivo);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const ValoresNFe v = valoresNFe(QString::fromUtf8(xml.readAll()));
    ASSERT_EQ(v.itens.size(), 4);
    EXPECT_EQ(regrasTotais(v), QStringList());
    EXPECT_EQ(v.total.value("vProd"), reais(produtos).toString(2));
    EXPECT_EQ(v.total.value("vNF"), reais(totalNota).toString(2));
    EXPECT_EQ(v.itens[0].value("prod/vProd"), reais(pesada).toString(2));
    EXPECT_EQ(v.itens[1].value("prod/vProd"), reais(pesada).toString(2));
    // The oven's IPI group: taxed exit with the general legal code, its base, rate and value.
    EXPECT_EQ(v.itens[2].value("IPI/cEnq"), QStringLiteral("999"));
    EXPECT_EQ(v.itens[2].value("IPI/CST"), QStringLiteral("50"));
    EXPECT_EQ(v.itens[2].value("IPI/vBC"), reais(forno - descontoForno).toString(2));
    EXPECT_EQ(v.itens[2].value("IPI/pIPI"), QStringLiteral("10.0000"));
    EXPECT_EQ(v.itens[2].value("IPI/vIPI"), reais(ipi).toString(2));
    EXPECT_FALSE(v.itens[0].contains("IPI/cEnq"));
    // The CST 10 item: its own ICMS on its operation's value (its value and its share of the freight, shared by the
    // items' goods values to the even cent, the cents left on item 1), and its ST.
    const qint64 num = frete * refrigerante, mercadorias = produtos;
    const qint64 freteRefrigerante =
        num / mercadorias + (2 * (num % mercadorias) > mercadorias ||
                             (2 * (num % mercadorias) == mercadorias && (num / mercadorias) % 2));
    // The item's operation is 100.00 + 2.67 = 102.67, and 18 % of it is 18.4806, rounded to 18.48.
    // The ST typed on the editor stays at its 7.20.
    const qint64 operacaoRefrigerante = refrigerante + freteRefrigerante;
    const qint64 icmsProprio = operacaoRefrigerante * 18 / 100 +
                               (operacaoRefrigerante * 18 % 100 > 50 ||
                                (operacaoRefrigerante * 18 % 100 == 50 && (operacaoRefrigerante * 18 / 100) % 2));
    EXPECT_EQ(v.itens[3].value("ICMS/CST"), QStringLiteral("10"));
    EXPECT_EQ(v.itens[3].value("prod/vFrete"), reais(freteRefrigerante).toString(2));
    EXPECT_EQ(v.itens[3].value("ICMS/vBC"), reais(operacaoRefrigerante).toString(2));
    EXPECT_EQ(v.itens[3].value("ICMS/vICMS"), reais(icmsProprio).toString(2));
    EXPECT_EQ(v.itens[3].value("ICMS/pMVAST"), QStringLiteral("40.0000"));
    EXPECT_EQ(v.itens[3].value("ICMS/vBCST"), reais(baseSt).toString(2));
    EXPECT_EQ(v.itens[3].value("ICMS/vICMSST"), reais(st).toString(2));
    EXPECT_EQ(v.total.value("vIPI"), reais(ipi).toString(2));
    EXPECT_EQ(v.total.value("vST"), reais(st).toString(2));

    // The editor shows the authorised invoice's total, as the document and the list have it.
    TfrmDetalheNotaSaida reaberta(nullptr, 7, id);
    EXPECT_EQ(reaberta.edValorTotal->text(), reais(totalNota).toBr(2));
    const int linha = seleciona(*f, id);
    ASSERT_GE(linha, 0);
    EXPECT_EQ(f->qrNotaSaida->field(linha, QStringLiteral("valor_total")).asCurrency(), reais(totalNota));

    // The month's file: the invoice's total is the sum of its analytic groups, with the ST and the IPI.
    const testsupport::sped::Arquivo a = spedDoMes();
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    const QStringList c100 = c100DaNota(a, id);
    ASSERT_FALSE(c100.isEmpty());
    // Positions 11, 23 and 24 of the C100, counted with the record's name as 0. They must agree
    // with the document to the cent, since both come from the same stored invoice.
    EXPECT_EQ(c100.value(11), reais(totalNota).toBr(2, false)); // VL_DOC
    EXPECT_EQ(c100.value(23), reais(st).toBr(2, false));        // VL_ICMS_ST
    EXPECT_EQ(c100.value(24), reais(ipi).toBr(2, false));       // VL_IPI
}

// A month of four invoices: one authorised, one authorised and then cancelled, one still being typed and one the
// authority refused. The SPED file declares the first in the regular form and the second in the short form; the
// other two are no document, and neither their customers nor their products are in block 0.
TEST_F(EmissaoNotaSaida, TheMonthsSpedDeclaresOnlyTheInvoicesIssued)
{
    // The customers and products added here are given one to each extra invoice. An invoice
    // wrongly declared then betrays itself in block 0 through a code that no other invoice has.
    db().execRaw(QStringLiteral(
        "insert into clientes (cli_001, emp_001, cli_002, cli_004, cep_004, cli_008, cep_002, cep_003, cidade_desc, uf, "
        "  cid_001, situacao_ie, sit_001) values "
        "  (3, 1, 'CARLA', '98765432100', 'RUA C', '30', '01310-100', 'BELA VISTA', 'SAO PAULO', 'SP', 99001, 'N', 4), "
        "  (4, 1, 'DANIEL', '11122233396', 'RUA D', '40', '01310-100', 'BELA VISTA', 'SAO PAULO', 'SP', 99001, 'N', 4); "
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, id_setor, ncm, orm_codigo, sit_001) values "
        "  (12, 1, 'BANCO', 'BANCO12', 1, 1, '94017100', 0, 4), (13, 1, 'ARMARIO', 'ARM13', 1, 1, '94035000', 0, 4), "
        "  (14, 1, 'ESTANTE', 'EST14', 1, 1, '94036000', 0, 4)"));
    // A typical invoice of a customer and a product of its own, dated today as the editor dates a new one.
    const auto propria = [](int numero, int cliente, int material) {
        // Both items of the typical invoice are pointed at the one product. The exit date is set
        // to today because the invoices that are not authorised do not get it from a send, and
        // without it they could be left out by date alone.
        const int id = notaTipica(numero);
        const Params k{{"id", id}, {"c", cliente}, {"m", material}};
        db().exec(QStringLiteral("update nota_saida set id_cliente = :c, data_saida = current_date where id_nota_saida = :id"), k);
        db().exec(QStringLiteral("update nota_saida_item set id_material = :m where id_nota_saida = :id"), k);
        return id;
    };
    auto f = abre();
    const int autorizada = autorizadaPorEnvio(*f, 1300);
    const int cancelada = propria(1301, 2, 12);
    ASSERT_EQ(envia(*f, cancelada), QStringList());
    ASSERT_GE(seleciona(*f, cancelada), 0);
    justifica(QStringLiteral("Cliente desistiu da compra"));
    f->btCancelarNF->click();
    ASSERT_EQ(nota_(cancelada).field(0, 0).asInt(), 2) << dialogos.messages().join('|').toStdString();
    const int digitada = propria(1302, 3, 13);
    const int recusada = propria(1303, 4, 14);
    FakeSefaz::Cenario recusa;
    recusa.cStatProtocolo = 225;
    recusa.xMotivoProtocolo = QStringLiteral("Rejeicao: Falha no Schema XML da NFe");
    sefaz->setCenario(recusa);
    // A rejected send gives the error and the refusal of the print. The invoice therefore ends in
    // the same situation as the one still being typed.
    EXPECT_EQ(envia(*f, recusada).size(), 2);
    sefaz->setCenario(FakeSefaz::Cenario());
    for (const int id : {digitada, recusada}) {
        // Both have situation 0 and an exit date inside the month, so their absence from the file
        // below is due to the situation and not to the period.
        EXPECT_EQ(nota_(id).field(0, 0).asInt(), 0);
        EXPECT_EQ(nota_(id).field(0, 3).asDate(), QDate::currentDate());
    }

    const testsupport::sped::Arquivo a = spedDoMes();
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    // Model 55: number, situation, participant and key of each C100.
    EXPECT_EQ(documentos55(a, {7, 5, 3, 8}),
              (QList<QStringList>{{"1300", "00", "1", nota_(autorizada).field(0, 1).asString()},
                                  {"1301", "02", "", nota_(cancelada).field(0, 1).asString()}}));
    EXPECT_EQ(codigos(a, QStringLiteral("0150")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(codigos(a, QStringLiteral("0200")), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
}

// An invoice the authority denies (302): recorded as denied with the denial's key, protocol and reason, its document
// kept, no stock moved and no quote closed; it is neither edited, deleted, sent again, printed nor cancelled, a copy
// of it is a fresh draft under a new number, and the month's SPED file declares it in the short form (situation 04,
// its key) with neither its customer nor its product in block 0.
TEST_F(EmissaoNotaSaida, DeniedInvoiceIsRecordedLockedAndDeclaredInTheShortForm)
{
    db().execRaw(QStringLiteral(
        "insert into clientes (cli_001, emp_001, cli_002, cli_004, cep_004, cli_008, cep_002, cep_003, cidade_desc, uf, "
        "  cid_001, situacao_ie, sit_001) values "
        "  (3, 1, 'CARLA', '98765432100', 'RUA C', '30', '01310-100', 'BELA VISTA', 'SAO PAULO', 'SP', 99001, 'N', 4); "
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, id_setor, ncm, orm_codigo, sit_001) values "
        "  (12, 1, 'BANCO', 'BANCO12', 1, 1, '94017100', 0, 4)"));
    auto f = abre();
    const int autorizada = autorizadaPorEnvio(*f, 1400);
    // The quote is attached to show that a denial, although final for the number, does not close
    // it.
    const int orc = orcamento();
    const int id = notaTipica(1401, 0, orc);
    db().exec(QStringLiteral("update nota_saida set id_cliente = 3 where id_nota_saida = :id"), Params{{"id", id}});
    db().exec(QStringLiteral("update nota_saida_item set id_material = 12 where id_nota_saida = :id"), Params{{"id", id}});

    FakeSefaz::Cenario denegacao;
    // The fake's ordinary scenario is put back right after the send, so the later attempts on this
    // invoice are stopped by the program itself and not by the authority.
    denegacao.cStatProtocolo = 302;
    sefaz->setCenario(denegacao);
    const QStringList msgs = envia(*f, id);
    sefaz->setCenario(FakeSefaz::Cenario());
    ASSERT_EQ(sefaz->problemas(), QStringList());
    // Code and reason in one text. It is stored in motivo_denegacao and shown again in each later
    // refusal, so the three places must agree.
    const QString motivo = QStringLiteral("302 - Uso Denegado: Irregularidade fiscal do destinatario");
    ASSERT_EQ(msgs.size(), 1) << msgs.join('|').toStdString(); // the denial told, no DANFE asked for
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Uso da NF-e denegado pela SEFAZ!\r\n") + motivo)) << msgs[0].toStdString();
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("o número 1401 não pode mais ser usado"))) << msgs[0].toStdString();
    const QList<FakeSefaz::Autorizada> denegadas = sefaz->denegadas();
    ASSERT_EQ(denegadas.size(), 1);
    const core::Result n = db().exec(QStringLiteral("select id_situacao, chave_autorizacao, protocolo_denegacao, "
                                                    "motivo_denegacao, data_denegacao::date, data_emissao, data_saida "
                                                    "from nota_saida where id_nota_saida = :id"),
                                     Params{{"id", id}});
    EXPECT_EQ(n.field(0, 0).asInt(), 12);
    const QString chave = n.field(0, 1).asString();
    EXPECT_EQ(chave, denegadas[0].chave);
    EXPECT_EQ(n.field(0, 2).asString(), denegadas[0].nProt);
    EXPECT_EQ(n.field(0, 3).asString(), motivo);
    // Columns 4 to 6 are the dates of the denial, the issue and the exit: all are today, as an
    // authorised send would set the last two.
    for (int c = 4; c <= 6; ++c)
        EXPECT_EQ(n.field(0, c).asDate(), QDate::currentDate()) << c;
    EXPECT_EQ(movimentos(id), QStringList());
    EXPECT_EQ(db().exec(QStringLiteral("select id_situacao from orcamento where id_orcamento = :o"), Params{{"o", orc}})
                  .field(0, 0)
                  .asInt(),
              0);
    // The denied document is kept with the denial's protocol.
    QByteArray saida;
    EXPECT_EQ(xmllint(xmlNota(chave), QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    QFile xml(xmlNota(chave));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(xml.readAll());
    EXPECT_EQ(nfe_test::elemento(texto, QStringLiteral("nProt")), denegadas[0].nProt);
    // The status is looked for inside infProt and not in the whole file, so it is the protocol's
    // own code that is compared.
    EXPECT_EQ(nfe_test::elemento(nfe_test::elemento(texto, QStringLiteral("infProt")), QStringLiteral("cStat")),
              QStringLiteral("302"));

    // The list names it and filters it.
    int linha = seleciona(*f, id);
    ASSERT_GE(linha, 0);
    EXPECT_EQ(f->qrNotaSaida->field(linha, QStringLiteral("status")).asString(), QStringLiteral("DENEGADA"));
    // The entry is found by its text, so the position of the filter in the list may change. It is
    // put back to the first entry afterwards, because seleciona() would otherwise list only denied
    // invoices.
    f->cbFiltroSituacao->setCurrentIndex(f->cbFiltroSituacao->findText(QStringLiteral("Denegada")));
    f->btPesquisarClick();
    ASSERT_EQ(f->qrNotaSaida->rowCount(), 1);
    EXPECT_EQ(f->qrNotaSaida->field(0, QStringLiteral("id_nota_saida")).asInt(), id);
    f->cbFiltroSituacao->setCurrentIndex(0);

    // Its number is spent: no second send, no DANFE, no cancellation, no deletion, no editing.
    const int envios = pedidos("NFeAutorizacao4");
    const QString negada = QStringLiteral("O uso desta nota foi denegado pela SEFAZ (") + motivo + QStringLiteral(").");
    EXPECT_EQ(envia(*f, id),
              QStringList{negada + QStringLiteral(" Não será possível refazer o envio com este número!\r\nPara emitir a "
                                                  "operação, duplique a nota: a cópia recebe um novo número.")});
    EXPECT_EQ(pedidos("NFeAutorizacao4"), envios);
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    f->btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{negada + QStringLiteral(" Uma nota denegada não tem DANFE.")});
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    f->btCancelarNF->click();
    EXPECT_EQ(dialogos.messages(), QStringList{negada});
    EXPECT_TRUE(sefaz->eventos().isEmpty());
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    f->btExcluir->click();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível sua exclusão!")});
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 12);
    {
        // Opened in a block of its own so that it is gone before the invoice is copied. With
        // saving, adding and removing disabled the invoice can be read but not changed.
        TfrmDetalheNotaSaida editor(nullptr, 7, id);
        EXPECT_FALSE(editor.btSalvar->isEnabled());
        EXPECT_FALSE(editor.btAdicionarItem->isEnabled());
        EXPECT_FALSE(editor.btRemoverItem->isEnabled());
    }

    // A copy is a draft under a new number, with nothing of the denial.
    ASSERT_GE(seleciona(*f, id), 0);
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->DuplicarNotaSelecionada1->trigger();
    // The copy is the newest row. Its number is 42 and not 1402, because the invoices here were
    // inserted with their numbers directly and left the company's counter at 41.
    const core::Result copia = db().execRaw(QStringLiteral(
        "select id_situacao, numero, chave_autorizacao, protocolo_denegacao, motivo_denegacao, data_denegacao "
        "from nota_saida where id_nota_saida = (select max(id_nota_saida) from nota_saida)"));
    EXPECT_EQ(copia.field(0, 0).asInt(), 0);
    EXPECT_EQ(copia.field(0, 1).asInt(), 42);
    for (int c = 2; c <= 5; ++c)
        EXPECT_TRUE(copia.field(0, c).isNull()) << c;

    // The month: the authorised invoice in the regular form, the denied one in the short form with its key; the
    // copy still being typed is no document.
    const testsupport::sped::Arquivo a = spedDoMes();
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    // Number, situation, participant, key and total of each C100 of model 55.
    EXPECT_EQ(documentos55(a, {7, 5, 3, 8, 11}),
              (QList<QStringList>{{"1400", "00", "1", nota_(autorizada).field(0, 1).asString(), "90,00"},
                                  {"1401", "04", "", chave, ""}}));
    EXPECT_EQ(codigos(a, QStringLiteral("0150")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(codigos(a, QStringLiteral("0200")), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
}

// The answer of a denied send lost on its way: the send again carries another key and is refused as a duplicate of
// the denied one (539); the protocol query answers the denial, and the invoice is recorded denied under that key.
TEST_F(EmissaoNotaSaida, ADenialWhoseAnswerWasLostIsRecordedFromTheProtocolQuery)
{
    auto f = abre();
    FakeSefaz::Cenario perdida;
    // The note is denied and the answer to the send is lost, so this side knows of no result: the
    // invoice stays at 0 while the fake already lists the denial.
    perdida.perderRespostaAutorizacao = true;
    perdida.cStatProtocolo = 110;
    sefaz->setCenario(perdida);
    const int id = notaTipica(1600);
    QStringList msgs = envia(*f, id);
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[0].startsWith(kErroGerar)) << msgs[0].toStdString();
    EXPECT_EQ(nota_(id).field(0, 0).asInt(), 0);
    ASSERT_EQ(sefaz->denegadas().size(), 1);
    const FakeSefaz::Autorizada denegada = sefaz->denegadas()[0];

    // With the fake in its ordinary state the second send is refused as a duplicate. The program
    // then follows the key in the reason to the query, whose 110 is recorded as a denial and not
    // shown as a failed send.
    sefaz->setCenario(FakeSefaz::Cenario());
    msgs = envia(*f, id);
    ASSERT_EQ(msgs.size(), 1) << msgs.join('|').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Uso da NF-e denegado pela SEFAZ!\r\n110 - Uso Denegado"))) << msgs[0].toStdString();
    const core::Result n = db().exec(QStringLiteral("select id_situacao, chave_autorizacao, protocolo_denegacao "
                                                    "from nota_saida where id_nota_saida = :id"),
                                     Params{{"id", id}});
    EXPECT_EQ(n.field(0, 0).asInt(), 12);
    EXPECT_EQ(n.field(0, 1).asString(), denegada.chave);
    EXPECT_EQ(n.field(0, 2).asString(), denegada.nProt);
    EXPECT_TRUE(sefaz->autorizadas().isEmpty());
    EXPECT_EQ(movimentos(id), QStringList());
    // The document signed here under that key is kept with the denial's protocol, in the month's outgoing folder
    // where a denial answered at the send is kept.
    const QString arquivo = xmlNota(denegada.chave);
    QByteArray saida;
    EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
    EXPECT_EQ(xmlsec(arquivo, &saida), 0) << saida.constData();
    QFile xml(arquivo);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(xml.readAll());
    EXPECT_EQ(texto.count(QStringLiteral("<infNFe ")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("Id=\"NFe") + denegada.chave));
    // The digest in the file equals that of the document the authority denied, so the file is the
    // one signed at the first send and not the one of the second.
    EXPECT_EQ(nfe_test::elemento(texto, QStringLiteral("DigestValue")), denegada.digVal);
    // The key, the protocol and the code are read inside infProt, which came from the query and
    // was joined to the document found on disk.
    const QString infProt = nfe_test::elemento(texto, QStringLiteral("infProt"));
    EXPECT_EQ(nfe_test::elemento(infProt, QStringLiteral("chNFe")), denegada.chave);
    EXPECT_EQ(nfe_test::elemento(infProt, QStringLiteral("nProt")), denegada.nProt);
    EXPECT_EQ(nfe_test::elemento(infProt, QStringLiteral("cStat")), QStringLiteral("110"));

    // The document signed here no longer on this computer: the denial is recorded all the same and the user told
    // the denied file is missing.
    sefaz->setCenario(perdida);
    const int outra = notaTipica(1601);
    envia(*f, outra);
    QString chaveOutra;
    // Takes the denial whose key is not the first invoice's, so the order in which the fake lists
    // them does not matter.
    for (const FakeSefaz::Autorizada &d : sefaz->denegadas())
        if (d.chave != denegada.chave)
            chaveOutra = d.chave;
    ASSERT_FALSE(chaveOutra.isEmpty());
    // The copy signed at the first send is the only file with that key on this computer; the
    // assertion also proves that it was there to be removed.
    ASSERT_TRUE(QFile::remove(xmlNota(chaveOutra)));
    sefaz->setCenario(FakeSefaz::Cenario());
    msgs = envia(*f, outra);
    // The denial first and the missing file second. The row below is still marked as denied under
    // the authority's key, because the record must not depend on a local file.
    ASSERT_EQ(msgs.size(), 2) << msgs.join('|').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Uso da NF-e denegado pela SEFAZ!\r\n110 - Uso Denegado")));
    EXPECT_EQ(msgs[1], QStringLiteral("O documento assinado da nota denegada (chave ") + chaveOutra +
                           QStringLiteral(") não foi encontrado neste computador: o XML da nota denegada está faltando."));
    EXPECT_EQ(nota_(outra).field(0, 0).asInt(), 12);
    EXPECT_EQ(nota_(outra).field(0, 1).asString(), chaveOutra);
    EXPECT_FALSE(QFileInfo::exists(xmlNota(chaveOutra)));
}

// A range of the NF-e series voided from the outgoing invoice list is kept, and the month's SPED file declares each
// of its numbers in the short form (situation 05, no key); a range the authority refuses is kept nowhere, and a
// range of the NFC-e series is no NF-e number.
TEST_F(EmissaoNotaSaida, VoidedNumbersOfTheSeriesAreDeclaredOneByOne)
{
    auto f = abre();
    const int autorizada = autorizadaPorEnvio(*f, 1500);
    // The NFC-e series is 3 and the NF-e series 1, so the rows stored below can be told apart by
    // model and by series, and no series has to be typed in the dialog.
    db().execRaw(QStringLiteral("update empresas set serie_nfce = 3 where emp_001 = 1"));
    chaves::CBNFCEVERSAODF.gravar(3); // the voiding goes through the terminal's NFC-e component, at layout 4.00
    EXPECT_EQ(inutiliza(1501, 1503), QStringList{QStringLiteral("Inutilização efetuada com sucesso!")});
    ASSERT_EQ(sefaz->problemas(), QStringList());
    ASSERT_EQ(sefaz->inutilizadas().size(), 1);
    // The same number 1501, but in the NFC-e series. If the ranges were read without their model,
    // the file would declare 1501 twice among the NF-e.
    EXPECT_EQ(inutiliza(1501, 1501, QStringLiteral("NFCE")), QStringList{QStringLiteral("Inutilização efetuada com sucesso!")});
    FakeSefaz::Cenario recusa;
    // The range is refused by the authority. It is one more call to the dialog, yet the table
    // below must still hold two rows: a range is kept only after its acceptance.
    recusa.cStatInutilizacao = 241;
    sefaz->setCenario(recusa);
    const QStringList recusada = inutiliza(1510, 1511);
    ASSERT_EQ(recusada.size(), 1);
    EXPECT_TRUE(recusada[0].startsWith(QStringLiteral("Erro ao inutilizar!"))) << recusada[0].toStdString();
    sefaz->setCenario(FakeSefaz::Cenario());
    const core::Result faixas = db().execRaw(QStringLiteral(
        "select modelo, serie, numero_inicial, numero_final, ano, protocolo, data_inutilizacao::date from nfe_inutilizacao "
        "where id_empresa = 1 order by id_inutilizacao"));
    ASSERT_EQ(faixas.rowCount(), 2);
    const struct {
        int modelo, serie, inicial, final;
    } esperadas[] = {{55, 1, 1501, 1503}, {65, 3, 1501, 1501}};
    // The first row holds three numbers as one range, and the second a range of a single number,
    // whose start and end are equal. The protocol is only required to be present, as the fake
    // chooses it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(faixas.field(i, 0).asInt(), esperadas[i].modelo) << i;
        EXPECT_EQ(faixas.field(i, 1).asInt(), esperadas[i].serie) << i;
        EXPECT_EQ(faixas.field(i, 2).asInt(), esperadas[i].inicial) << i;
        EXPECT_EQ(faixas.field(i, 3).asInt(), esperadas[i].final) << i;
        EXPECT_EQ(faixas.field(i, 4).asInt(), QDate::currentDate().year()) << i;
        EXPECT_FALSE(faixas.field(i, 5).asString().isEmpty()) << i;
        EXPECT_EQ(faixas.field(i, 6).asDate(), QDate::currentDate()) << i;
    }

    const testsupport::sped::Arquivo a = spedDoMes();
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    // Operation, issuer, series, number, situation and key of each C100 of model 55.
    const QString chave = nota_(autorizada).field(0, 1).asString();
    // The authorised note comes with its key, then the range 1501 to 1503 opened into three
    // records with an empty key. No record stands for the refused range or for the NFC-e number.
    EXPECT_EQ(documentos55(a, {1, 2, 6, 7, 5, 8}), (QList<QStringList>{{"1", "0", "1", "1500", "00", chave},
                                                                        {"1", "0", "1", "1501", "05", ""},
                                                                        {"1", "0", "1", "1502", "05", ""},
                                                                        {"1", "0", "1", "1503", "05", ""}}));
    EXPECT_EQ(codigos(a, QStringLiteral("0150")), QStringList{QStringLiteral("1")});
}

// NFC-e numbers of a terminal's series voided at the authority: the month's SPED file declares each in the short form
// (situation 05, no key) on that series, and a sale whose offline NFC-e carried one of them is no document; the
// sale issued normally is declared on its series with its key.
TEST_F(EmissaoNotaSaida, VoidedNfceNumbersAreDeclaredOnceAndNoSaleCarriesThem)
{
    // A company and a series used by this test alone, so the sales of the shop do not mix with the
    // invoices of company 1. As static constants they can be read in the lambda below without a
    // capture.
    static constexpr int EMPRESA = 760, SERIE = 761;
    chaves::CBNFCEVERSAODF.gravar(3);
    testsupport::RecordingPosPrinter impressora;
    testsupport::LojaNFCe loja(db(), *sefaz, &impressora, SERIE, 40, EMPRESA);
    // The voiding dialog and the screens work for the current company, so it is switched to the
    // shop's. SetUp gives it back for the next test.
    core::RecProj().iEmp = EMPRESA;
    // Read before the first sale, so the expected numbers follow from the counter whatever it
    // holds: the first sale takes this number and the offline one the next.
    const int primeiro = loja.sequencial() + 1;
    const int autorizada = loja.venda();
    const QString chave = loja.emitida(autorizada, false);
    const int offline = loja.venda();
    ASSERT_EQ(loja.emitida(offline, true).size(), 44);
    ASSERT_EQ(chave.size(), 44);
    const auto numero = [](int venda) {
        return db().exec(QStringLiteral("select numero_cupom from venda where ven_001 = :v and emp_001 = :e"),
                         Params{{"v", venda}, {"e", EMPRESA}})
            .field(0, 0)
            .asInt();
    };
    // These two assertions fix the starting point: if the sales did not take consecutive numbers,
    // the range voided below would not include the offline one.
    ASSERT_EQ(numero(autorizada), primeiro);
    ASSERT_EQ(numero(offline), primeiro + 1);
    // The offline document never reached the authority: its number is voided with the two after it.
    EXPECT_EQ(inutiliza(primeiro + 1, primeiro + 3, QStringLiteral("NFCE"), SERIE),
              QStringList{QStringLiteral("Inutilização efetuada com sucesso!")});
    ASSERT_EQ(sefaz->problemas(), QStringList());

    const testsupport::sped::Arquivo a = spedDoMes(EMPRESA);
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    // Operation, issuer, series, number, situation and key of each C100 of model 65.
    const QString serie = QString::number(SERIE);
    // Four numbers, each once: the first with its key as a regular document and the next three as
    // voided. The offline sale has the second number and a key of its own, but adds no record
    // beside the voided one.
    EXPECT_EQ(documentos55(a, {1, 2, 6, 7, 5, 8}, QStringLiteral("65")),
              (QList<QStringList>{{"1", "0", serie, QString::number(primeiro), "00", chave},
                                  {"1", "0", serie, QString::number(primeiro + 1), "05", ""},
                                  {"1", "0", serie, QString::number(primeiro + 2), "05", ""},
                                  {"1", "0", serie, QString::number(primeiro + 3), "05", ""}}));
}

// Items whose code carries no ICMS of their own (CST 40, 41, 60 of the normal regime; CSOSN 101 and 102 of the
// Simples Nacional) typed on the editor: no ICMS base or value in the item nor in the header, so the NF-e's ICMSTot
// holds rules 531 and 532; a CSOSN 101 item carries its rate as the credit rate and the credit on its value. The
// editor, the document and the month's SPED file show the same totals.
TEST_F(EmissaoNotaSaida, ItemsWithoutAnIcmsOfTheirOwnAddNothingToTheIcmsTotals)
{
    // One item to be typed: its product, its codes for both regimes, the rate as text in percent,
    // the price in cents and the quantity.
    struct Linha {
        int material;
        const char *nome;
        int cst, csosn;
        const char *aliquota;
        qint64 precoCentavos;
        int quantidade;
    };
    // Under regime 3 only the CST 00 item bears ICMS: 50.00 of base and 9.00 of tax out of 112.50
    // of goods. Under regime 1 no item does; the CSOSN 101 one gives a credit instead. Each rate
    // is filled even where no tax is due, so a calculation that looked at the rate alone would be
    // caught.
    const struct Caso {
        const char *nome;
        int regime;
        QList<Linha> linhas;
    } casos[] = {
        {"regime normal", 3,
         {{30, "ARROZ", 0, 102, "18", 5000, 1},
          {31, "FEIJAO", 40, 102, "18", 3000, 1},
          {32, "OLEO", 41, 102, "18", 2000, 1},
          {33, "CERVEJA", 60, 102, "18", 625, 2}}},
        {"simples nacional", 1, {{34, "MACARRAO", 0, 101, "1.25", 3333, 3}, {35, "SAL", 0, 102, "18", 1000, 1}}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        db().exec(QStringLiteral("update empresas set crt_codigo = :r where emp_001 = 1"), Params{{"r", caso.regime}});
        // The case by its own arithmetic, in cents: the ICMS of the items that bear one (CST 00 at 18 %), the credit
        // of a CSOSN 101 item (its rate on its value, to the cent).
        qint64 base = 0, icms = 0, produtos = 0;
        QMap<int, qint64> creditos;
        for (const Linha &l : caso.linhas) {
            db().exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, "
                                     "id_setor, ncm, orm_codigo, cst_consumidor, cso_codigo, pis_codigo_saida, "
                                     "cof_codigo_saida, icms, cfop_consumidor, sit_001) values (:m, 1, :nome, :cod, "
                                     ":preco, 1, 1, '19023000', 0, :cst, :csosn, 7, 7, :aliq, '5102', 4) "
                                     "on conflict do nothing"),
                      Params{{"m", l.material},
                             {"nome", QString::fromLatin1(l.nome)},
                             {"cod", QStringLiteral("P%1").arg(l.material)},
                             {"preco", QVariant::fromValue(core::Currency::fromCents(l.precoCentavos))},
                             {"cst", l.cst},
                             {"csosn", l.csosn},
                             {"aliq", QString::fromLatin1(l.aliquota)}});
            const qint64 valor = l.precoCentavos * l.quantidade;
            produtos += valor;
            // The case's own choice of who bears ICMS, kept apart from the program's: the regime
            // and the code decide, not the rate.
            if (caso.regime == 3 && l.cst == 0) {
                base += valor;
                icms += valor * 18 / 100;
            }
            if (caso.regime == 1 && l.csosn == 101) {
                // Taking the dot out turns 1.25 into 125 hundredths of a percent; it works because
                // the rate is written with two decimals.
                const qint64 centesimos = QString::fromLatin1(l.aliquota).remove(QLatin1Char('.')).toLongLong(); // 1.25 -> 125
                // Three at 33.33 are 9999 cents: 9999 x 125 + 5000 = 1254875, divided by 10000
                // gives 125, a credit of 1.25. The added 5000 rounds to the nearest cent.
                creditos[l.material] = (valor * centesimos + 5000) / 10000;
            }
        }
        const auto reais = [](qint64 centavos) { return core::Currency::fromCents(centavos); };

        TfrmDetalheNotaSaida nota(nullptr, 7, 0);
        nota.show();
        digita(nota.edCodCliente, QStringLiteral("1"));
        digita(nota.edCfop, QStringLiteral("5102"));
        dialogos.answer(core::MsgResult::Yes); // the note is saved before its first item
        for (const Linha &l : caso.linhas)
            adicionaItem(nota, l.material, [q = l.quantidade](TfrmDetalheNotaSaidaItem &item) {
                item.edQuantidade->setValue(q);
                emit item.edQuantidade->editingFinished();
            });
        ASSERT_EQ(nota.qrItens->rowCount(), caso.linhas.size()) << dialogos.texts().join('|').toStdString();
        // Checked after the last item and before saving, so the totals follow from the items as
        // they are added.
        EXPECT_EQ(nota.edBaseIcms->text(), reais(base).toBr(2));
        EXPECT_EQ(nota.edValorIcms->text(), reais(icms).toBr(2));
        EXPECT_EQ(nota.edValorTotal->text(), reais(produtos).toBr(2));
        dialogos.clear();
        nota.btSalvar->click();
        ASSERT_EQ(dialogos.messages(), QStringList());
        const int id = db().execRaw(QStringLiteral("select max(id_nota_saida) from nota_saida")).field(0, 0).asInt();
        const core::Result itens = db().exec(QStringLiteral("select sum(valor_base_icms), sum(valor_icms) from "
                                                            "nota_saida_item where id_nota_saida = :id"),
                                             Params{{"id", id}});
        // The items are added up in the database too: a header right by itself would not show an
        // item that stored a base it should not have.
        EXPECT_EQ(itens.field(0, 0).asCurrency(), reais(base));
        EXPECT_EQ(itens.field(0, 1).asCurrency(), reais(icms));

        auto f = abre();
        ASSERT_EQ(envia(*f, id), QStringList());
        ASSERT_EQ(sefaz->problemas(), QStringList());
        const QString chave = nota_(id).field(0, 1).asString();
        QFile xml(xmlNota(chave));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        const ValoresNFe v = valoresNFe(QString::fromUtf8(xml.readAll()));
        ASSERT_EQ(v.itens.size(), caso.linhas.size());
        EXPECT_EQ(regrasTotais(v), QStringList());
        EXPECT_EQ(v.total.value("vBC"), reais(base).toString(2));
        EXPECT_EQ(v.total.value("vICMS"), reais(icms).toString(2));
        EXPECT_EQ(v.total.value("vNF"), reais(produtos).toString(2));
        for (int k = 0; k < caso.linhas.size(); ++k) {
            const Linha &l = caso.linhas[k];
            SCOPED_TRACE(l.nome);
            const bool proprio = caso.regime == 3 && l.cst == 0;
            // The elements must be absent from the item's group, not present with zero, so the
            // test asks whether they are there instead of comparing a value.
            EXPECT_EQ(v.itens[k].contains("ICMS/vBC"), proprio);
            EXPECT_EQ(v.itens[k].contains("ICMS/vICMS"), proprio);
            if (creditos.contains(l.material)) {
                EXPECT_EQ(v.itens[k].value("ICMS/CSOSN"), QStringLiteral("101"));
                EXPECT_EQ(v.itens[k].value("ICMS/pCredSN"), QStringLiteral("1.2500"));
                EXPECT_EQ(v.itens[k].value("ICMS/vCredICMSSN"), reais(creditos.value(l.material)).toString(2));
            } else {
                EXPECT_FALSE(v.itens[k].contains("ICMS/vCredICMSSN"));
            }
        }

        // The editor shows the document's totals; the month's file declares them.
        TfrmDetalheNotaSaida reaberta(nullptr, 7, id);
        // Opened again from the database after the send, to show that the sending did not change
        // the totals that were typed.
        EXPECT_EQ(reaberta.edBaseIcms->text(), reais(base).toBr(2));
        EXPECT_EQ(reaberta.edValorIcms->text(), reais(icms).toBr(2));
        const testsupport::sped::Arquivo a = spedDoMes();
        EXPECT_EQ(testsupport::sped::confere(a), QStringList());
        const QStringList c100 = c100DaNota(a, id);
        ASSERT_FALSE(c100.isEmpty());
        EXPECT_EQ(c100.value(20), reais(base).toBr(2, false)); // VL_BC_ICMS
        EXPECT_EQ(c100.value(21), reais(icms).toBr(2, false)); // VL_ICMS
    }
}

namespace {

// cents x a percentage given in hundredths of a percent, to the cent, a tie to the even cent.
qint64 centavosPct(qint64 centavos, qint64 centesimosPct)
{
    // The same rule as the amounts of the program. For 10 % of 93.95: 9395 x 1000 = 9395000, which
    // is 939 and a rest of 5000, exactly half; 939 is odd, so it goes up to 940. Both numbers must
    // be zero or positive, since the rest of a negative division would not compare this way.
    const qint64 num = centavos * centesimosPct, den = 10000;
    const qint64 q = num / den, r = num % den;
    return q + ((2 * r > den || (2 * r == den && q % 2 == 1)) ? 1 : 0);
}

// An amount shared by the values given, each share to the even cent, the cents left on the first.
QList<qint64> partesPorValor(const QList<qint64> &valores, qint64 montante)
{
    // The values must not be empty nor add up to zero, as their sum is the divisor. The cents left
    // can also be negative: 1234 over 5000, 9999 and 3998 gives 325, 650 and 260, one too many, so
    // the first share becomes 324 and the parts again make 1234.
    qint64 soma = 0, rateado = 0;
    for (qint64 v : valores)
        soma += v;
    QList<qint64> partes;
    for (qint64 v : valores) {
        const qint64 num = montante * v, q = num / soma, r = num % soma;
        partes << q + ((2 * r > soma || (2 * r == soma && q % 2 == 1)) ? 1 : 0);
        rateado += partes.last();
    }
    partes[0] += montante - rateado;
    return partes;
}

// Two decimals with a point, the form of amounts in the XML, so the expected values can be
// compared as text.
QString reaisDe(qint64 centavos) { return core::Currency::fromCents(centavos).toString(2); }

} // namespace

// Outgoing invoices of three items each, with freight and insurance on the invoice and a discount and other expenses
// on the items, through the program's own steps (the items recalculated, the freight and insurance typed on the
// invoice editor, the send): each item's ICMS base is its operation's value (its goods less its discount plus its
// other expenses and its shares of the freight and the insurance, by goods value) reduced by the reduction typed on it
// or else its product's; the NF-e carries those shares, bases and values, passes the official schema and the
// authority's rules.
TEST_F(EmissaoNotaSaida, EachItemIsTaxedOnItsOperationsValueWithItsOwnReduction)
{
    // Reductions of 0 mean none, for the product as for the item. Discount and other expenses
    // belong to the item, while freight and insurance are in the case because they are shared.
    struct Linha {
        int cst;
        qint64 aliquota;            // hundredths of a percent
        qint64 reducaoProduto, reducaoDigitada; // hundredths of a percent; 0: none
        int quantidade;
        qint64 unitario, desconto, despesas; // cents
    };
    struct Caso {
        const char *nome;
        qint64 frete, seguro; // cents
        QList<Linha> linhas;
    };
    // Each case mixes rates, quantities and sources of the reduction within one code, and the last
    // mixes the codes. A product's reduction is given even to a CST 00 item, where it must have no
    // effect.
    const QList<Caso> casos = {
        {"cst00", 1234, 350, {{0, 1800, 0, 0, 1, 5000, 500, 0}, {0, 1200, 4000, 0, 3, 3333, 0, 150},
                              {0, 700, 0, 0, 2, 1999, 100, 100}}},
        {"cst20 do produto, digitada e nenhuma", 999, 101, {{20, 1800, 9000, 0, 1, 12000, 1000, 0},
                                                            {20, 1800, 9000, 3333, 2, 4550, 0, 275},
                                                            {20, 1200, 0, 0, 1, 8000, 0, 0}}},
        // The issue's items: 89,88 with 4,07 of freight each, an operation of 93,95; one typed 33,33 %, one with the
        // product's 90 %.
        {"cst20 89,88 com 4,07 de frete", 1221, 0, {{20, 1800, 9000, 3333, 1, 8988, 0, 0},
                                                     {20, 1800, 9000, 0, 1, 8988, 0, 0},
                                                     {20, 1200, 0, 0, 1, 8988, 0, 0}}},
        {"cst51", 500, 250, {{51, 1800, 4000, 0, 1, 10000, 0, 0}, {51, 1800, 0, 0, 2, 2575, 250, 0},
                             {51, 1200, 4000, 2000, 1, 6000, 0, 300}}},
        {"cst70", 800, 0, {{70, 1800, 0, 3000, 1, 15000, 500, 0}, {70, 1800, 2000, 0, 4, 1250, 0, 0},
                           {70, 1200, 0, 0, 1, 3000, 0, 200}}},
        {"cst90", 0, 600, {{90, 1800, 0, 1000, 1, 20000, 0, 0}, {90, 1800, 2500, 0, 1, 9990, 990, 500},
                           {90, 1200, 0, 0, 3, 1000, 0, 0}}},
        {"cst00 20 90", 1750, 425, {{0, 1800, 9000, 0, 1, 7777, 77, 0}, {20, 1800, 6000, 0, 2, 3210, 0, 90},
                                    {90, 700, 0, 1500, 1, 4321, 21, 0}}},
    };
    auto f = abre();
    // Raised before each insert, so the cases get 2001, 2002 and so on in order. The third, 2003,
    // is looked up by number at the end of the test; a case placed before it would change that.
    int numero = 2000;
    int material = 60;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, serie, "
                                                "cfop, finalidade, data_emissao, transp_modalidade) values (1, 7, 1, :n, 1, "
                                                "'5102', 0, current_date, 9) returning id_nota_saida"),
                                 Params{{"n", ++numero}})
                           .field(0, 0)
                           .asInt();
        for (int k = 0; k < caso.linhas.size(); ++k) {
            const Linha &l = caso.linhas[k];
            // A new product for each item, since the reduction to fall back on is stored in the
            // product. Rates are passed through fromCents() because they are kept in hundredths of
            // a percent: 1800 is 18.00.
            db().exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, "
                                     "ncm, orm_codigo, cst_consumidor, cso_codigo, pis_codigo_saida, cof_codigo_saida, "
                                     "icms, pis, cofins, redbasecalcicms, cfop_consumidor, sit_001) values (:m, 1, :nome, "
                                     ":cod, :unit, 1, 1, '94017100', 0, :cst, 102, 1, 1, :aliq, 1.65, 7.6, :red, '5102', 4)"),
                      Params{{"m", ++material},
                             {"nome", QStringLiteral("PRODUTO %1").arg(material)},
                             {"cod", QStringLiteral("P%1").arg(material)},
                             {"unit", QVariant::fromValue(core::Currency::fromCents(l.unitario))},
                             {"cst", l.cst},
                             {"aliq", QVariant::fromValue(core::Currency::fromCents(l.aliquota))},
                             {"red", QVariant::fromValue(core::Currency::fromCents(l.reducaoProduto))}});
            // The item goes in without totals, bases or tax values. RecalculaItemSaida() right
            // after it has to work them out from what is stored, and at this point there is no
            // freight yet.
            db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, csosn, "
                                     "cfop, quantidade, valor_unitario, valor_desconto, valor_despesas, icms_aliq, "
                                     "icms_aliq_reducao, cst_pis, cst_cofins, pis_aliq, cofins_aliq, unidade, id_situacao) "
                                     "values (:id, 1, :item, :m, :cst, 102, '5102', :q, :unit, :desc, :desp, :aliq, :red, "
                                     "1, 1, 1.65, 7.6, 'UN', 4)"),
                      Params{{"id", id},
                             {"item", k + 1},
                             {"m", material},
                             {"cst", l.cst},
                             {"q", l.quantidade},
                             {"unit", QVariant::fromValue(core::Currency::fromCents(l.unitario))},
                             {"desc", QVariant::fromValue(core::Currency::fromCents(l.desconto))},
                             {"desp", QVariant::fromValue(core::Currency::fromCents(l.despesas))},
                             {"aliq", QVariant::fromValue(core::Currency::fromCents(l.aliquota))},
                             {"red", QVariant::fromValue(core::Currency::fromCents(l.reducaoDigitada))}});
            invoices::RecalculaItemSaida(db(), id, 1, k + 1);
        }
        {
            TfrmDetalheNotaSaida nota(nullptr, 7, id);
            nota.show();
            // Freight and insurance arrive last, through the editor, so the bases already
            // calculated have to follow the new shares. The block ends the editor before the send
            // reads the invoice.
            digita(nota.edValorFrete, core::Currency::fromCents(caso.frete).toBr(2));
            digita(nota.edValorSeguro, core::Currency::fromCents(caso.seguro).toBr(2));
            dialogos.clear();
            nota.btSalvar->click();
            ASSERT_EQ(dialogos.messages(), QStringList());
        }
        ASSERT_EQ(envia(*f, id), QStringList());
        ASSERT_EQ(sefaz->problemas(), QStringList());
        const QString chave = nota_(id).field(0, 1).asString();
        ASSERT_EQ(nota_(id).field(0, 0).asInt(), 11);
        const QString arquivo = xmlNota(chave);
        QByteArray saida;
        EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
        QFile xml(arquivo);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        const QByteArray bytes = xml.readAll();
        // The authority's rules beyond the schema: each item's ICMS its base times its rate (528), the goods total
        // the items' (564), the document's total its parts (610), and the other totals.
        QStringList quebradas;
        // A second check by rules written apart from regrasTotais(), on the same bytes. The broken
        // ones are turned into texts so that a failure shows the code and the reason.
        for (const testsupport::Rejeicao &r : testsupport::regrasNFe(bytes, QDateTime::currentDateTime()))
            quebradas << QString::number(r.cStat) + QStringLiteral(" ") + r.motivo;
        EXPECT_EQ(quebradas, QStringList());
        const ValoresNFe v = valoresNFe(QString::fromUtf8(bytes));
        ASSERT_EQ(v.itens.size(), caso.linhas.size());

        // The case by its own arithmetic, in cents.
        QList<qint64> mercadorias;
        // The shares go by quantity times price, before the discount and the expenses. In the
        // third case three equal values of 8988 divide 1221 into 407 each, with nothing left over.
        for (const Linha &l : caso.linhas)
            mercadorias << l.quantidade * l.unitario;
        const QList<qint64> fretes = partesPorValor(mercadorias, caso.frete);
        const QList<qint64> seguros = partesPorValor(mercadorias, caso.seguro);
        qint64 produtos = 0, descontos = 0, despesas = 0, bases = 0, icms = 0;
        for (int k = 0; k < caso.linhas.size(); ++k) {
            const Linha &l = caso.linhas[k];
            SCOPED_TRACE(k + 1);
            // First item of the first case: 5000 - 500 = 4500; with 324 of freight and 92 of
            // insurance the operation is 4916, and 18 % of it gives 8.85.
            const qint64 valor = mercadorias[k] - l.desconto + l.despesas;
            const qint64 operacao = valor + fretes[k] + seguros[k];
            // A reduction typed on the item replaces the product's and is not added to it; 0 means
            // nothing was typed.
            const qint64 pedida = l.reducaoDigitada > 0 ? l.reducaoDigitada : l.reducaoProduto;
            // Codes 20 and 90 take the reduction found, even when it is 0; 51 and 70 take it when
            // there is one; code 0 ignores it, so its base is the whole operation although the
            // product has 40 %.
            const bool reduz = l.cst == 20 || l.cst == 90 || ((l.cst == 51 || l.cst == 70) && pedida > 0);
            const qint64 reducao = reduz ? pedida : 0;
            const qint64 base = centavosPct(operacao, 10000 - reducao);
            const qint64 valorIcms = centavosPct(base, l.aliquota);
            const QMap<QString, QString> &it = v.itens[k];
            EXPECT_EQ(it.value("prod/vProd"), reaisDe(mercadorias[k]));
            // A zero amount may be left out of the document, so an absent element counts as 0.00
            // in the four comparisons that allow for it.
            EXPECT_EQ(it.value("prod/vFrete", "0.00"), reaisDe(fretes[k]));
            EXPECT_EQ(it.value("prod/vSeg", "0.00"), reaisDe(seguros[k]));
            EXPECT_EQ(it.value("prod/vDesc", "0.00"), reaisDe(l.desconto));
            EXPECT_EQ(it.value("prod/vOutro", "0.00"), reaisDe(l.despesas));
            EXPECT_EQ(it.value("ICMS/CST"), QStringLiteral("%1").arg(l.cst, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(it.value("ICMS/vBC"), reaisDe(base));
            EXPECT_EQ(it.value("ICMS/pICMS"), core::Currency::fromCents(l.aliquota).toString(4));
            EXPECT_EQ(it.value("ICMS/vICMS"), reaisDe(valorIcms));
            // No deferral is given in these cases, so the tax of the operation and the tax due are
            // the same amount.
            if (l.cst == 51) {
                EXPECT_EQ(it.value("ICMS/vICMSOp"), reaisDe(valorIcms));
            }
            // The group of CST 00 has no field for a reduction. The codes 20, 51 and 70 are
            // expected to carry one even at 0.0000, and for 90 it is compared only when there is a
            // reduction.
            if (l.cst == 0) {
                EXPECT_FALSE(it.contains("ICMS/pRedBC"));
            } else if (reducao > 0 || l.cst != 90) {
                EXPECT_EQ(it.value("ICMS/pRedBC"), core::Currency::fromCents(reducao).toString(4));
            }
            // PIS and COFINS on the item's value less its discount plus its other expenses.
            EXPECT_EQ(it.value("PIS/vBC"), reaisDe(valor));
            EXPECT_EQ(it.value("PIS/vPIS"), reaisDe(centavosPct(valor, 165)));
            EXPECT_EQ(it.value("COFINS/vBC"), reaisDe(valor));
            EXPECT_EQ(it.value("COFINS/vCOFINS"), reaisDe(centavosPct(valor, 760)));
            produtos += mercadorias[k];
            descontos += l.desconto;
            despesas += l.despesas;
            bases += base;
            icms += valorIcms;
        }
        // The totals are compared with the sums of the case's own figures, not with those of the
        // document's items, so an error made alike in an item and in the header is still seen.
        EXPECT_EQ(v.total.value("vProd"), reaisDe(produtos));
        EXPECT_EQ(v.total.value("vFrete"), reaisDe(caso.frete));
        EXPECT_EQ(v.total.value("vSeg"), reaisDe(caso.seguro));
        EXPECT_EQ(v.total.value("vDesc"), reaisDe(descontos));
        EXPECT_EQ(v.total.value("vOutro"), reaisDe(despesas));
        EXPECT_EQ(v.total.value("vBC"), reaisDe(bases));
        EXPECT_EQ(v.total.value("vICMS"), reaisDe(icms));
        EXPECT_EQ(v.total.value("vNF"), reaisDe(produtos - descontos + despesas + caso.frete + caso.seguro));
    }

    // The issue's items, in words: 33,33 % typed goes out as 33,3300 on 66,67 % of 93,95; the product's 90 % leaves
    // 9,40 of it.
    const QString chave = nota_(db().exec(QStringLiteral("select id_nota_saida from nota_saida where numero = 2003"))
                                    .field(0, 0)
                                    .asInt())
                              .field(0, 1)
                              .asString();
    // The third case is read once more and compared with written figures, so this part does not
    // lean on the loop's arithmetic for the shares and the reductions.
    QFile xml(xmlNota(chave));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const ValoresNFe v = valoresNFe(QString::fromUtf8(xml.readAll()));
    ASSERT_EQ(v.itens.size(), 3);
    EXPECT_EQ(v.itens[0].value("prod/vProd"), QStringLiteral("89.88"));
    EXPECT_EQ(v.itens[0].value("prod/vFrete"), QStringLiteral("4.07"));
    EXPECT_EQ(v.itens[0].value("ICMS/pRedBC"), QStringLiteral("33.3300"));
    // 9395 x 6667 = 62636465, which is 6263 and a rest above half, so the base is 62.64. The
    // product's 90 % is not used, because a reduction was typed on this item.
    EXPECT_EQ(v.itens[0].value("ICMS/vBC"), reaisDe(centavosPct(9395, 6667)));
    EXPECT_EQ(v.itens[1].value("ICMS/pRedBC"), QStringLiteral("90.0000"));
    EXPECT_EQ(v.itens[1].value("ICMS/vBC"), QStringLiteral("9.40"));
    // CST 20 with neither a typed reduction nor one in the product: the base is the whole
    // operation, 89.88 + 4.07.
    EXPECT_EQ(v.itens[2].value("ICMS/vBC"), QStringLiteral("93.95"));
}
