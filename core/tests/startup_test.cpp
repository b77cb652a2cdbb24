// Start-up of the program: one copy per folder, the splash, the main form's creation (first-run writes,
// session flags) and show (login, company, cash register, labels, warnings), and the three warnings.
#include "core/FmScriptsSql.h"
#include "core/InstanciaUnica.h"
#include "core/SuporteRemoto.h"
#include "core/uLogin.h"
#include "core/uFuncoes.h"
#include "core/uSplash.h"
#include "testsupport/menu_apoio.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <stdexcept>

using namespace core;
using menu_apoio::grava;

namespace {

// Every date in these tests is tied to this moment: the register opens the same day at 08:05, the
// pending coupon dates from the evening before, and the certificate's days left are counted from
// here.
const QDateTime agoraFixo(QDate(2026, 12, 16), QTime(14, 30));

// Fixture for the start-up tests. It fixes the clock and reduces the tables that start-up reads to
// known rows; its helpers then add an open register or a pending coupon where a test needs one.
class startup : public menu_apoio::Base {
protected:
    void SetUp() override
    {
        // The base is set up first here and torn down last below, so the clock and the rows of
        // this fixture live inside its lifetime.
        Base::SetUp();
        setRelogio([] { return agoraFixo; });
        // FirstRunStoresTheSeriesAndTheSettingsCopyOnlyOnce counts the rows of configuracoes and
        // expects series 7, so both tables start from a known state. A sale left over from
        // elsewhere could raise the NFC-e warning, and leftover stock rows could change the
        // minimum-stock figures.
        apoio::db().execRaw(QStringLiteral(
            "delete from configuracoes; delete from series; delete from venda; delete from setor_estoque_material; "
            "delete from materiais; insert into series (id, serie, sequencial) values (1, 7, 120);"));
        // Id 10 must match the user in prepara() and in abreCaixa(): the cash label shows the
        // register together with this operator's name.
        apoio::insere({10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op")});
    }
    void TearDown() override
    {
        // An empty function takes the fixed clock away again, so the override does not outlast the
        // test that installed it.
        setRelogio({});
        Base::TearDown();
    }
    // A menu whose database is the test database and whose login logs the operator in (or is cancelled).
    void prepara(TfrmMenu &f, bool loginOk = true)
    {
        f.abreBanco = [] { return true; };
        // Stands in for the login dialog. The counter rises before the outcome is looked at, so a
        // cancelled login counts too, while the session is opened only on success. The lambda uses
        // the fixture through this, so the form must not outlive the test.
        f.login = [this, loginOk](CamposMenu *) {
            ++logins;
            if (loginOk)
                apoio::sessao(10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), 1);
            // This is the name that lblEmpresa shows after "LIBERADO PARA: ". It is set apart from
            // the company row in the database, which supplies sEmpFantasia.
            RecProj().sEmp = QStringLiteral("Casa Matriz");
            return loginOk;
        };
    }
    void abreCaixa(int id)
    {
        // The register is opened under this terminal's own name, by user 10, on the day of the
        // fixed clock. With id 5 the label reads "(5 - Operador) ABERTURA: 16/12/2026 08:05".
        apoio::db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, id_usuario, "
                                        "id_situacao, terminal) values (:id, 1, '2026-12-16 00:00', '08:05', 10, 4, :t)"),
                         Params{{QStringLiteral("id"), id}, {QStringLiteral("t"), NomeDoTerminal()}});
    }
    void vendaNFCePendente()
    {
        // A sale of company 1 with status 'CO' is what the warning counts as pending; once a test
        // changes the status to 'EN' the warning goes away.
        apoio::db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_004, status_nfce) "
                                        "values (900, 1, '2026-12-15 20:00', 'CO')"));
    }
    int copiasConfiguracao()
    {
        // Counts the rows of every terminal, so 0 means that no copy was written under any name.
        return apoio::valor(QStringLiteral("select count(*) from configuracoes")).toInt();
    }
    // Message boxes shown (the progress notices aside).
    QStringList mensagens()
    {
        QStringList l;
        // The order of display is kept, so the first entry is the first box the user would have
        // seen.
        for (const testsupport::ShownDialog &d : dialogos.shown())
            if (d.kind == testsupport::ShownDialog::Message)
                l << d.text;
        return l;
    }
    int logins = 0;
};

} // namespace

TEST_F(startup, SecondCopyIsRefusedAndRaisesTheFirst)
{
    InstanciaUnica primeira(pasta.path());
    int ativacoes = 0;
    // The callback has to be in place before the second copy is built, since building that copy is
    // what sends the request to come forward.
    primeira.aoAtivar = [&] { ++ativacoes; };
    ASSERT_TRUE(primeira.primeira());

    {
        // The inner block destroys the refused copy before the lock file is checked. This shows
        // that its destructor leaves the lock of the first copy alone.
        InstanciaUnica segunda(pasta.path());
        EXPECT_FALSE(segunda.primeira());
    }
    // The request reaches the first copy through the event loop, which qWaitFor keeps running. It
    // returns as soon as the count is 1; the 30 seconds are only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ativacoes == 1; }, 30000));
    EXPECT_TRUE(QFile::exists(primeira.arquivoTrava())); // the first copy still holds its lock

    // Another folder is another installation.
    QTemporaryDir outra;
    InstanciaUnica alheia(outra.path());
    EXPECT_TRUE(alheia.primeira());
}

TEST_F(startup, RaisingTheRunningCopyBringsItsModalDialogForward)
{
    QWidget principal;
    principal.showMinimized();
    // trazParaFrente returns the window it chose to raise, which lets the test check the choice
    // apart from the actual activation. A minimised window must also be restored.
    EXPECT_EQ(trazParaFrente(&principal), &principal); // no dialog open: the main window
    EXPECT_FALSE(principal.isMinimized());

    QDialog modal(&principal);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // The main window asks for activation after the dialog is shown, so the dialog has to be
    // brought forward again and does not pass just for being the newest window.
    principal.activateWindow();
    EXPECT_EQ(trazParaFrente(&principal), &modal);
    // The window system may deliver the activation later, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &modal; }, 30000));
}

TEST_F(startup, LockLeftByAnEndedCopyIsTakenOver)
{
    {
        // The content follows the QLockFile layout: process id, application name, host name, one
        // per line. The host must be this machine's, because a process id can only be checked for
        // being alive on its own host. Leaving the block closes the file, so the text is on disk
        // before the new copy looks at it.
        QFile f(pasta.path() + QStringLiteral("/vantora.lock"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A process id that no running process has.
        f.write("2147480000\nvantora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    InstanciaUnica nova(pasta.path());
    EXPECT_TRUE(nova.primeira());
}

TEST_F(startup, SplashTakesTwentyTwoTicksAndAnnouncesSuccessAtTheTwentieth)
{
    Tfrmsplash s;
    s.show();
    // The ticks are given by hand from here on. A running timer could slip in extra ones and shift
    // the counts below.
    s.Timer1->stop();
    EXPECT_EQ(s.lblCarregando->text(), QStringLiteral("AGUARDE... Carregando Sistema"));
    EXPECT_TRUE(s.lblVersao->text().startsWith(QStringLiteral("Versão: ")));
    for (int i = 1; i <= 19; ++i)
        s.Timer1Timer();
    // Each tick is worth 5 on the bar: 19 ticks give 95, and the 20th gives 100 together with the
    // success text.
    EXPECT_EQ(s.pbProgresso->value(), 95);
    EXPECT_FALSE(s.concluido());
    s.Timer1Timer();
    EXPECT_EQ(s.lblCarregando->text(), QStringLiteral("Sistema Vantora Carregado com sucesso!"));
    EXPECT_TRUE(s.concluido());
    // The 21st tick changes nothing visible, so the full bar and the success text stay on screen
    // for one more interval; the 22nd closes the dialog as accepted.
    s.Timer1Timer();
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.pbProgresso->value(), 100);
    s.Timer1Timer();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Accepted);
}

TEST_F(startup, FirstRunStoresTheSeriesAndTheSettingsCopyOnlyOnce)
{
    // These settings are written before FormCreate so that they are already in the file when it is
    // copied to the database and when the session flags are read from it.
    grava(QStringLiteral("TEF_REQ"), QStringLiteral("/tef/req"));
    grava(QStringLiteral("CKMonitorImpressao"), true);
    {
        TfrmMenu f;
        prepara(f);
        ASSERT_TRUE(f.FormCreate());
    }
    // The 7 comes from the single row that SetUp puts into series. It now stands in the settings
    // file, and its presence there is what keeps a later start from repeating the first-run
    // writes.
    EXPECT_EQ(LerStringConfig(QStringLiteral("CodSerieNfce"), menu_apoio::cfg(), {}), QStringLiteral("7"));
    const Result r = apoio::db().exec(QStringLiteral("select terminal, configuracao from configuracoes"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), NomeDoTerminal());
    // The file is read after FormCreate and must equal the stored text in full. As it now contains
    // CodSerieNfce, the copy can only have been taken after the series was written.
    QFile arq(menu_apoio::cfg());
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.field(0, 1).asString(), QString::fromUtf8(arq.readAll()));
    EXPECT_TRUE(RecProj().bSalvaLayoutCons);
    EXPECT_TRUE(RecProj().bUsaControleEstoque);
    // This flag and dTEF_REQ must mirror the two settings written at the top of the test; the
    // other session values checked here have no setting written by it.
    EXPECT_TRUE(RecProj().MonitorImpressao);
    EXPECT_EQ(RecProj().dTEF_REQ, QStringLiteral("/tef/req"));
    EXPECT_EQ(RecProj().BaseURL, QStringLiteral("http://127.0.0.1:8082"));

    // A terminal that already has its series does not touch the copy at start-up.
    apoio::db().execRaw(QStringLiteral("delete from configuracoes"));
    {
        // The second form starts with the same settings file, series included, but with the
        // database copy deleted. The count staying at 0 shows that the series in the file decides,
        // not whether a copy exists.
        TfrmMenu f;
        prepara(f);
        ASSERT_TRUE(f.FormCreate());
    }
    EXPECT_EQ(copiasConfiguracao(), 0);
}

TEST_F(startup, ClosedDatabaseOrCancelledLoginEndsTheProgram)
{
    {
        TfrmMenu f;
        f.abreBanco = [] { return false; };
        // When the database cannot be opened, FormCreate returns false, which tells the caller to
        // end the program.
        EXPECT_FALSE(f.FormCreate());
    }
    {
        // A connection that was never opened replaces the shared one. It is local to this block,
        // so the shared pointer has to be put back before the block ends or it would point to a
        // destroyed object.
        Connection fechada;
        setConexao(&fechada);
        TfrmMenu f;
        prepara(f);
        EXPECT_FALSE(f.FormShow());
        EXPECT_EQ(logins, 0); // no login without a database
        setConexao(&apoio::db());
    }
    TfrmMenu f;
    prepara(f, false);
    // FormShow gives up right after the cancelled login, before it starts the timers. The count is
    // 1 because the closed-database case above never reached the login.
    EXPECT_FALSE(f.FormShow());
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(f.tmStatus->isActive());
    EXPECT_FALSE(f.TimerSAT->isActive());
}

TEST_F(startup, ShowLoadsCompanyCashRegisterLabelsAndPendingNFCeWarning)
{
    // The trade name differs from the "Casa Matriz" of the login on purpose: it shows which of the
    // two ends up in sEmpFantasia and which in the label.
    apoio::db().exec(QStringLiteral("update empresas set emp_003 = 'Bistrô Central' where emp_001 = 1"));
    abreCaixa(5);
    vendaNFCePendente();
    grava(QStringLiteral("ckPermiteacessopdv"), true);
    int versoes = 0;
    // The version check counts its call and then throws, as if the server were down. FormShow must
    // swallow the error without a message box and carry on with the loading.
    servicosMenu().verificaVersao = [&](QWidget *) {
        ++versoes;
        throw std::runtime_error("servidor fora do ar");
    };
    TfrmMenu f;
    prepara(f);
    f.show();
    ASSERT_TRUE(f.FormCreate());
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(versoes, 1); // its failure did not stop the start-up
    EXPECT_TRUE(mensagens().isEmpty()) << qPrintable(mensagens().join(QLatin1Char('|')));
    EXPECT_EQ(RecProj().sEmpFantasia, QStringLiteral("Bistrô Central"));
    EXPECT_EQ(RecProj().iIDCaixa, 5);
    EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("VANTORA - Versão Sistema: ")));
    // The database version in the title is that of the last script page, so this check keeps
    // holding when a new page is added.
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(" | Versão Banco:") + core::TFmScriptsSql::paginas().last().versao))
        << qPrintable(f.windowTitle());
    EXPECT_EQ(f.lblUsuario->text(), QStringLiteral("USUÁRIO: Operador"));
    EXPECT_EQ(f.lblCaixaUser->text(), QStringLiteral("CAIXA ABERTO: (5 - Operador) ABERTURA: 16/12/2026 08:05"));
    EXPECT_EQ(f.lblEmpresa->text(), QStringLiteral("LIBERADO PARA: Casa Matriz"));
    EXPECT_EQ(f.lblServidor->text(), QStringLiteral("SERVIDOR: ") + apoio::db().params().host);
    // isVisibleTo asks whether the panel would show along with the form, so the answer depends on
    // the panel's own state and not on what the screen does with the window.
    EXPECT_TRUE(f.pAvisoNFCe->isVisibleTo(&f));
    EXPECT_TRUE(f.PnlMonitorImpressao->isHidden());
    // The PDV button shows because ckPermiteacessopdv was switched on above; MESA, for which this
    // test writes no setting, stays hidden.
    EXPECT_TRUE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("PDV"))->isVisibleTo(&f));
    EXPECT_FALSE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("MESA"))->isVisibleTo(&f));
    EXPECT_EQ(f.dxRibbon1->currentIndex(), 0);
    EXPECT_TRUE(f.tmStatus->isActive());
    EXPECT_TRUE(f.TimerSAT->isActive());
    EXPECT_TRUE(f.TmImpMobile->isActive());

    // Without a register the cash label turns to closed.
    RecProj().iIDCaixa = 0;
    // Row 5 is still in the caixa table. The status timer goes by iIDCaixa in the session, so
    // setting that to 0 is enough to turn the label.
    f.tmStatusTimer();
    EXPECT_EQ(f.lblCaixaUser->text(), QStringLiteral("CAIXA FECHADO"));
}

TEST_F(startup, PendingNFCeWarningNeedsAnOpenRegisterAndOpensTheConsole)
{
    TfrmMenu f;
    f.show();
    vendaNFCePendente();
    // There is no login in this test, so the company and the register are set in the session by
    // hand. The warning looks at the register number only: no caixa row with id 3 is inserted.
    RecProj().iEmp = 1;
    RecProj().iIDCaixa = 0;
    f.AvisoNFCePendente();
    EXPECT_FALSE(f.pAvisoNFCe->isVisibleTo(&f)); // no register: the panel keeps its state
    RecProj().iIDCaixa = 3;
    f.AvisoNFCePendente();
    EXPECT_TRUE(f.pAvisoNFCe->isVisibleTo(&f));

    // The console's form name has to be registered before the click, so that the opening is
    // answered by the test and recorded in aberturas with its arguments.
    registra(QStringLiteral("TfrmConsVendaSAT"));
    // The coupon is sent while the console is open.
    dialogos.answerDialog([](QDialog *d) {
        // The coupon stops being pending while the click is still being handled. The panel can
        // therefore be hidden at the end only if the click checks again after the console closes.
        apoio::db().execRaw(QStringLiteral("update venda set status_nfce = 'EN'"));
        d->reject();
        return int(QDialog::Rejected);
    });
    f.pAvisoNFCe->click();
    ASSERT_EQ(aberturas.size(), 1);
    const QVariantMap &x = aberturas[0].args.extras;
    // The console starts five years before the fixed date, 2021-12-16 against 2026-12-16, so that
    // old pending coupons are found as well.
    EXPECT_EQ(x.value(QStringLiteral("dataInicial")).toDate(), QDate(2021, 12, 16));
    EXPECT_EQ(x.value(QStringLiteral("filtroTipoFiscal")).toInt(), 1);
    EXPECT_EQ(x.value(QStringLiteral("filtroSituacao")).toInt(), 3);
    EXPECT_TRUE(x.value(QStringLiteral("pesquisar")).toBool());
    EXPECT_FALSE(f.pAvisoNFCe->isVisibleTo(&f));
}

namespace {
// Certificate reader for the test: it keeps the arguments of the last call, counts the calls, and
// returns an expiry date or throws, as the test asks.
class FakeCertificado : public ValidadeCertificado {
public:
    QDateTime CertDataVenc(const QString &numeroSerie, int sslLib) override
    {
        serie = numeroSerie;
        lib = sslLib;
        ++leituras;
        if (falha)
            throw std::runtime_error("Certificado não encontrado");
        // The hour is earlier than the 14:30 of the fixed clock, so days must be counted between
        // dates. With dias 0 the moment has already passed but the text is still "expira hoje";
        // with 21 only 20 and a half days remain, yet 21 is shown.
        return QDateTime(agoraFixo.date().addDays(dias), QTime(3, 0));
    }
    QString serie;
    // The -1 differs from the 2 stored in the settings, so a match can only come from a real call.
    int lib = -1, leituras = 0, dias = 0;
    bool falha = false;
};
} // namespace

TEST_F(startup, CertificateWarningByDaysLeft)
{
    FakeCertificado cert;
    servicosMenu().validadeCertificado = &cert;
    TfrmMenu f;
    f.show();

    // Without a serial number in the settings the reader must not be called at all, and the panel
    // stays hidden.
    f.AvisaValidadeCertificado();
    EXPECT_EQ(cert.leituras, 0); // no certificate set up
    EXPECT_FALSE(f.pnlValidadeCertificado->isVisibleTo(&f));

    // The spaces around the serial are there to be trimmed: the reader must receive "4F2A".
    grava(QStringLiteral("EDNFCENUMSERIECERTIFICADO"), QStringLiteral("  4F2A  "));
    core::GravaIntegerConfig(QStringLiteral("CBNFCETIPOEMISSAOSSLLIB"), 2, menu_apoio::cfg());
    const QColor vermelho(255, 100, 100), amarelo(255, 255, 125), verde(192, 220, 192);
    struct Caso {
        int dias;
        bool visivel;
        QString texto;
        QColor cor;
    };
    const QString faltam = QStringLiteral(" dia(s) para expirar o certificado digital, providencie a renovação.");
    // The values sit on both sides of each limit. From 31 days up there is no warning; 30 to 21 is
    // green, 20 to 11 yellow, 10 and below red. Day 0 and the days after expiry have texts of
    // their own, without a number.
    const QList<Caso> casos{
        {31, false, {}, {}},
        {30, true, QStringLiteral("Faltam 30") + faltam, verde},
        {21, true, QStringLiteral("Faltam 21") + faltam, verde},
        {20, true, QStringLiteral("Faltam 20") + faltam, amarelo},
        {15, true, QStringLiteral("Faltam 15") + faltam, amarelo},
        {11, true, QStringLiteral("Faltam 11") + faltam, amarelo},
        {10, true, QStringLiteral("Faltam 10") + faltam, vermelho},
        {0, true, QStringLiteral("Certificado digital \"expira hoje\", providencie a renovação imediatamente."), vermelho},
        {-3, true, QStringLiteral("Certificado digital \"expirado\", providencie a renovação imediatamente."), vermelho},
    };
    for (const Caso &c : casos) {
        cert.dias = c.dias;
        f.AvisaValidadeCertificado();
        EXPECT_EQ(f.pnlValidadeCertificado->isVisibleTo(&f), c.visivel) << c.dias;
        if (c.visivel) {
            EXPECT_EQ(f.pnlValidadeCertificado->text(), c.texto) << c.dias;
            EXPECT_EQ(f.corValidadeCertificado, c.cor) << c.dias;
        }
    }
    EXPECT_EQ(cert.serie, QStringLiteral("4F2A"));
    EXPECT_EQ(cert.lib, 2);

    // A certificate that cannot be read is reported and the start-up goes on.
    cert.falha = true;
    // FormCreate runs the certificate check itself. The exception becomes one message box with its
    // text, and the return value stays true.
    prepara(f);
    EXPECT_TRUE(f.FormCreate());
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Certificado não encontrado")});
}

TEST_F(startup, MinimumStockWarningBySaleKindSetting)
{
    // Product 1 has a minimum of 5 and a stock of 6; product 2 has neither minimum nor stock.
    apoio::db().execRaw(QStringLiteral(
        "insert into materiais (mat_001, emp_001, mat_003, mat_014, id_setor) values (1, 1, 'Coca lata', 5, 1), "
        "(2, 1, 'Sem mínimo', 0, 1); "
        "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (1, 1, 1, 6), "
        "(2, 1, 1, 0)"));
    RecProj().iEmp = 1;
    TfrmMenu f;
    struct Caso {
        QString tipo, chave;
    };
    // Each sale kind reads its own setting. The lower-case "d" shows that the letter is matched
    // without regard to case.
    const QList<Caso> casos{
        {QStringLiteral("M"), QStringLiteral("CKAVISAESTOQUEMINIMOMESA")},
        {QStringLiteral("d"), QStringLiteral("CKAVISAESTOQUEMINIMODELIVERY")},
        {QStringLiteral("C"), QStringLiteral("CKAVISAESTOQUEMINIMOCOMANDA")},
        {QStringLiteral("B"), QStringLiteral("CKAVISAESTOQUEMINIMOBALCAO")},
        {QStringLiteral("P"), QStringLiteral("CKAVISAESTOQUEMINIMOPDV")},
    };
    for (const Caso &c : casos) {
        for (const Caso &o : casos)
            grava(o.chave, o.chave == c.chave);
        dialogos.clear();
        // The quantity being sold is taken off before comparing: 6 - 1 = 5, which reaches the
        // minimum of 5. The message still reports the stock before the sale, 6,000.
        f.AvisaEsoqueMinimo(1, c.tipo, 1);
        ASSERT_EQ(dialogos.count(), 1) << qPrintable(c.tipo);
        EXPECT_EQ(dialogos.shown()[0].text,
                  QStringLiteral("O produto Coca lata atingiu seu estoque mínimo!\nEstoque atual: 6,000\nEstoque mínimo: 5,000"));
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
        // Another kind of sale reads another setting, which is off.
        dialogos.clear();
        f.AvisaEsoqueMinimo(1, c.tipo == QLatin1String("M") ? QStringLiteral("B") : QStringLiteral("M"), 1);
        EXPECT_EQ(dialogos.count(), 0) << qPrintable(c.tipo);
    }
    grava(QStringLiteral("CKAVISAESTOQUEMINIMOPDV"), true);
    dialogos.clear();
    f.AvisaEsoqueMinimo(1, QStringLiteral("P"), 0.5); // 5.5 left, above the minimum
    f.AvisaEsoqueMinimo(2, QStringLiteral("P"), 3);   // no minimum set
    EXPECT_EQ(dialogos.count(), 0);
}

namespace {

// A stand-in program that records each start in its own file.
struct ProgramaGravador {
    // The script and its log sit side by side in the same folder. Building the object again
    // rewrites the script but leaves the log, so earlier starts can still be read.
    QString caminho, registro;
    ProgramaGravador(const QString &pasta, const QString &nome)
        : caminho(QDir(pasta).filePath(nome)), registro(QDir(pasta).filePath(nome + QStringLiteral(".inicios")))
    {
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\necho \"$#\" >> '" + registro.toUtf8() + "'\n");
        // The file must be closed before anyone starts it, since Linux refuses to run a program
        // that is still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    // The starts recorded (each the number of arguments it got); waits generously for `esperados`.
    QStringList inicios(int esperados = 0) const
    {
        // With 0 expected the log is read once and returned at once. Otherwise it is read every 50
        // ms for up to a minute, because the started program writes on its own time. Starts beyond
        // the expected number are returned too.
        QDeadlineTimer prazo(esperados > 0 ? 60000 : 0);
        QStringList l;
        do {
            QFile f(registro);
            // A log that does not exist yet simply means no start so far.
            l = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                            : QStringList();
            if (l.size() >= esperados)
                break;
            QThread::msleep(50);
        } while (!prazo.hasExpired());
        return l;
    }
};

} // namespace

// The remote-support start at the end of the show: brand DALVIX, "ckNaoExecutarRemoto" off, the internet
// reachable; city 4563 starts the second program; a missing program is told in a box titled "Vantora".
TEST_F(startup, RemoteSupportStartsForTheBrandWhenAllowedAndOnline)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QTcpServer internet; // a probe address that answers
    ASSERT_TRUE(internet.listen(QHostAddress::LocalHost));
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    // Listening first and closing afterwards yields a port number on which nobody answers, which
    // plays the part of being offline.
    const quint16 portaFechada = fechado.serverPort();
    fechado.close();
    // The city has to exist before the company row is pointed at it; a row already there is left
    // as it is.
    apoio::db().execRaw(QStringLiteral("insert into cidades (cid_001, cid_002, est_001) select 4563, 'CIDADE DO SUPORTE', "
                                       "min(est_001) from estados on conflict do nothing"));
    // instalacao() gives access to shared settings, so a copy is kept here and put back at the end
    // for the tests that follow.
    const ConfiguracaoInstalacao instalacaoAntes = instalacao();

    struct Caso {
        const char *nome;
        const char *marca;
        bool naoExecutar, online;
        int cidade;
        bool primeiroExiste;
        int primeiro, segundo; // starts expected
        bool caixa;            // the "not found" box
    };
    // The first three cases each break one condition and expect silence. A missing program gives
    // the box instead, the brand is compared without regard to case, and city 4563 moves the start
    // from the first program to the second.
    const Caso casos[] = {
        {"setting ckNaoExecutarRemoto on", "DALVIX", true, true, 0, true, 0, 0, false},
        {"another brand", "BREVON", false, true, 0, true, 0, 0, false},
        {"offline", "DALVIX", false, false, 0, true, 0, 0, false},
        {"program missing", "DALVIX", false, true, 0, false, 0, 0, true},
        {"brand in lower case, online", "dalvix", false, true, 0, true, 1, 0, false},
        {"city 4563", "DALVIX", false, true, 4563, true, 0, 1, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(pasta.path()).mkpath(QLatin1String(c.nome));
        // A folder for each case keeps the logs apart, so a late start is charged to the case that
        // caused it.
        const QString dir = pasta.filePath(QLatin1String(c.nome));
        const ProgramaGravador primeiro(dir, QStringLiteral("suporte"));
        const ProgramaGravador segundo(dir, QStringLiteral("suporte2"));
        if (!c.primeiroExiste)
            QFile::remove(primeiro.caminho);
        instalacao().programaAcessoRemoto = primeiro.caminho;
        instalacao().programaAcessoRemoto2 = segundo.caminho;
        instalacao().enderecosInternet = {QStringLiteral("127.0.0.1:%1").arg(c.online ? internet.serverPort() : portaFechada)};
        grava(QStringLiteral("CKNAOEXECUTARREMOTO"), c.naoExecutar);
        // Case value 0 is stored as null, meaning a company without a city, which leads to the
        // first program.
        apoio::db().exec(QStringLiteral("update empresas set cid_001 = :c where emp_001 = 1"),
                         Params{{QStringLiteral("c"), c.cidade == 0 ? QVariant() : QVariant(c.cidade)}});
        dialogos.clear();
        TfrmMenu f;
        prepara(f);
        // The login from prepara() is kept and wrapped, so the brand is already in the form's
        // fields when the login returns and FormShow goes on to decide about the support program.
        const auto login = f.login;
        const QString marca = QLatin1String(c.marca);
        f.login = [login, marca](CamposMenu *m) {
            m->sSoftHouse = marca;
            return login(m);
        };
        ASSERT_TRUE(f.FormCreate());
        ASSERT_TRUE(f.FormShow()); // the start-up goes on in every case
        // Where 0 starts are expected this does not wait, so a slow start could be missed here;
        // the loop after the cases reads every log again.
        EXPECT_EQ(primeiro.inicios(c.primeiro).size(), c.primeiro);
        EXPECT_EQ(segundo.inicios(c.segundo).size(), c.segundo);
        if (c.primeiro) {
            EXPECT_EQ(primeiro.inicios(1), QStringList{QStringLiteral("0")}); // no arguments
        }
        ASSERT_EQ(mensagens().size(), c.caixa ? 1 : 0) << qPrintable(mensagens().join(QLatin1Char('|')));
        if (c.caixa) {
            EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Vantora"));
            EXPECT_EQ(dialogos.shown().last().text, textoSuporteRemotoAusente(primeiro.caminho));
            EXPECT_TRUE(mensagens()[0].contains(QDir::toNativeSeparators(dir))) << qPrintable(mensagens()[0]);
        }
    }
    // Started or not, no case left a start behind that came late.
    for (const Caso &c : casos) {
        const QString dir = pasta.filePath(QLatin1String(c.nome));
        EXPECT_EQ(ProgramaGravador(dir, QStringLiteral("suporte")).inicios().size(), c.primeiro) << c.nome;
        EXPECT_EQ(ProgramaGravador(dir, QStringLiteral("suporte2")).inicios().size(), c.segundo) << c.nome;
    }
    instalacao() = instalacaoAntes;
}

// The ribbon's "SUPORTE REMOTO" makes the same choice for the brand DALVIX, without the internet check.
TEST_F(startup, RibbonRemoteSupportMakesTheStartUpChoice)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const ConfiguracaoInstalacao instalacaoAntes = instalacao();
    const ProgramaGravador primeiro(pasta.path(), QStringLiteral("suporte"));
    const ProgramaGravador segundo(pasta.path(), QStringLiteral("suporte2"));
    instalacao().programaAcessoRemoto = primeiro.caminho;
    instalacao().programaAcessoRemoto2 = segundo.caminho;
    TfrmMenu f;
    f.campos.sSoftHouse = QStringLiteral("DALVIX");
    // The city is set in the company record already loaded in the form, not in the database: the
    // button decides by that record.
    f.qrEmpresa.cid_001 = 4563;
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("SUPORTE REMOTO"))->click();
    EXPECT_EQ(segundo.inicios(1).size(), 1);
    f.qrEmpresa.cid_001 = 1;
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("SUPORTE REMOTO"))->click();
    EXPECT_EQ(primeiro.inicios(1).size(), 1);
    QFile::remove(primeiro.caminho);
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("SUPORTE REMOTO"))->click();
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Vantora"));
    // The click with the program missing started nothing: both logs still hold the one start from
    // before.
    EXPECT_EQ(primeiro.inicios().size(), 1);
    EXPECT_EQ(segundo.inicios().size(), 1);
    instalacao() = instalacaoAntes;
}

// The internet check of the remote-support start: the installation's probes, else its maker's server.
TEST(SuporteRemoto, InternetCheckUsesTheProbesOrTheMakersServer)
{
    QTcpServer aberto;
    ASSERT_TRUE(aberto.listen(QHostAddress::LocalHost));
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    const QString enderecoFechado = QStringLiteral("127.0.0.1:%1").arg(fechado.serverPort());
    fechado.close();
    // The listener does not speak TLS, so an https address counts as reached once the connection
    // is open, without a handshake.
    const QString enderecoAberto = QStringLiteral("https://127.0.0.1:%1/").arg(aberto.serverPort());
    struct Caso {
        const char *nome;
        QStringList sondas;
        QString fabricante;
        bool esperado;
    };
    // One answering probe is enough, even after a silent one. As soon as probes are listed they
    // alone decide, so an answering maker's server does not help when they are silent; with
    // nothing to ask, the result is offline.
    const Caso casos[] = {
        {"nothing to probe", {}, {}, false},
        {"maker's server answers", {}, enderecoAberto, true},
        {"probes answer", {enderecoFechado, enderecoAberto}, {}, true},
        {"probes silent, the maker's server not asked", {enderecoFechado}, enderecoAberto, false},
    };
    for (const Caso &c : casos) {
        ConfiguracaoInstalacao cfg;
        cfg.enderecosInternet = c.sondas;
        cfg.servidorFabricante = c.fabricante;
        EXPECT_EQ(InternetDaInstalacao(cfg), c.esperado) << c.nome;
    }
}
