// The portal page import screen's embedded browser (Qt WebEngine) against a portal served on loopback: the
// start page, the walk from the full consultation to the printable page and its import, the not-found and
// other pages, the load progress and the cookies of a new consultation.
#include "core/AppContext.h"
#include "invoices/NavegadorPortal.h"
#include "invoices/tests/PaginaPortalAmostra.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uFrmImportarNotaFiscal.h"
#include "invoices/web/NavegadorWebEngine.h"
#include "nfe_model/dznConversaoNFe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalFakeSefaz.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

using namespace invoices;
using namespace portal_teste;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpResponse;
namespace chaves = settings_print::chaves;

namespace {

// Before the application object: the engine refuses to start as root (as CI runs) with its sandbox on, so these
// tests switch it off; it shares the windows' OpenGL contexts.
const bool kAmbienteNavegador = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The engine starts slowly on a loaded machine.
constexpr int kEspera = 30000;

bool espera(const std::function<bool()> &pronto, int ms = kEspera)
{
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

const QByteArray kResumo = "/portal/consultaRecaptcha.aspx?tipoConsulta=resumo&tipoConteudo=7PhJ+gAVw2g=";
const QByteArray kCompleta = "/portal/consultaCompleta.aspx?tipoConteudo=XbSeqxE8pl8=";
const QByteArray kImpressao = "/portal/consultaImpressao.aspx?tipoConsulta=completa";
const QByteArray kInexistente = "/portal/inexistente_completa.aspx";

// The printable page of the sample as the portal sends it: HTML around the text, &nbsp;, a ">" before the
// first tag.
QByteArray impressaoHtml(const QString &chave)
{
    QString corpo = pagina(chave, {});
    corpo.replace(QStringLiteral("\r\n"), QStringLiteral("</span>\n<span class=\"x\">"));
    corpo.replace(QStringLiteral("Rua das Flores"), QStringLiteral("Rua das&nbsp; Flores"));
    corpo.replace(QStringLiteral("Centro"), QStringLiteral("Centro&nbsp;"));
    return "<html><head><meta charset=\"utf-8\"><title>Impressão</title></head><body> > <div><span>" +
           corpo.toUtf8() + "</span></div></body></html>";
}

QByteArray html(const QByteArray &titulo, const QByteArray &corpo)
{
    return "<html><head><meta charset=\"utf-8\"><title>" + titulo + "</title></head><body>" + corpo + "</body></html>";
}

FakeHttpResponse respostaHtml(const QByteArray &conteudo)
{
    return FakeHttpResponse::text(200, conteudo, "text/html; charset=utf-8");
}

class NavegadorPortalTela : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nfe::InicializarConversaoNFe();
        instalaNavegadorWebEngine();
    }
    static void TearDownTestSuite() { instalaFabricaNavegadorPortal({}); }

    void SetUp() override
    {
        xmlAmostra({}, chave);
        testsupport::empresaDaNFeDeTeste();
        chaves::EDURLPORTALNFE.gravar(portal.baseUrl());
    }

    // The portal: the summary page sets a new session cookie on each visit and sends the consultation form;
    // the key of the sample gives the full consultation, any other key the not-found page.
    FakeHttpResponse responde(const FakeHttpRequest &r)
    {
        if (r.target == kResumo) {
            FakeHttpResponse resp = respostaHtml(html(
                "Consulta Resumo", "<form method=\"post\" action=\"" + kCompleta +
                                       "\"><input id=\"chave\" name=\"chave\" autofocus></form>"
                                       "<a id=\"outra\" href=\"/portal/outra.aspx\">Outra</a>"));
            resp.headers.append({"Set-Cookie", "sessao=" + QByteArray::number(++sessoes) + "; Path=/"});
            return resp;
        }
        if (r.target == kCompleta) {
            if (r.body != "chave=" + chave.toLatin1()) {
                FakeHttpResponse resp = respostaHtml(html("Movido", ""));
                resp.status = 302;
                resp.headers.append({"Location", kInexistente});
                return resp;
            }
            // Not the printable page: converting it would fail.
            return respostaHtml(html("Consulta Completa", "<p>Consulta Completa</p><p>Chave de Acesso</p><p>3524</p>"
                                                    "<a href=\"" + kImpressao + "\">Imprimir</a>"));
        }
        if (r.target == kImpressao)
            return respostaHtml(impressaoHtml(chave));
        if (r.target == kInexistente)
            return respostaHtml(html("Inexistente", "<p>NF-e inexistente</p>"));
        return respostaHtml(html("Outra", "<p>Outra página</p>"));
    }

    static QWebEngineView *view(TFrmImportarNotaFiscal &tela)
    {
        return qobject_cast<QWebEngineView *>(tela.WebBrowser1);
    }
    static bool carregada(TFrmImportarNotaFiscal &tela, const QString &titulo)
    {
        QWebEngineView *v = view(tela);
        return v && v->title() == titulo && !v->page()->isLoading();
    }
    static void executa(TFrmImportarNotaFiscal &tela, const QString &js) { view(tela)->page()->runJavaScript(js); }

    QList<FakeHttpRequest> pedidos(const QByteArray &alvo) const
    {
        QList<FakeHttpRequest> r;
        for (const FakeHttpRequest &p : portal.requests())
            if (p.target == alvo)
                r << p;
        return r;
    }

    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    QString chave;
    std::atomic<int> sessoes{0};
    testsupport::FakeHttpServer portal{[this](const FakeHttpRequest &r) { return responde(r); }};
};

} // namespace

TEST_F(NavegadorPortalTela, TheConsultationEndsInTheImportOfThePrintablePage)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    ASSERT_NE(view(tela), nullptr);
    QList<int> valores;
    bool visivelCarregando = false;
    QObject::connect(tela.cxProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        valores << v;
        visivelCarregando = visivelCarregando || tela.grpProcesso->isVisible();
    });

    // Showing the screen loads the summary page; the progress bar goes from 0 to 100 and is hidden at the end.
    tela.show();
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Consulta Resumo")); }))
        << view(tela)->url().toString().toStdString() << " [" << view(tela)->title().toStdString() << "] "
        << view(tela)->page()->isLoading() << " pedidos " << portal.requestCount();
    EXPECT_EQ(pedidos(kResumo).size(), 1);
    EXPECT_TRUE(valores.contains(0)) << valores.size();
    EXPECT_EQ(valores.value(valores.size() - 1), 100);
    EXPECT_TRUE(visivelCarregando);
    EXPECT_TRUE(tela.grpProcesso->isHidden());
    EXPECT_TRUE(tela.lblInfo->isHidden());

    // The user types the key in the portal's form and presses Enter: the screen moves from the full consultation
    // to the printable page by itself, reads it and hands the document to the import.
    tela.activateWindow();
    tela.WebBrowser1->setFocus();
    ASSERT_TRUE(espera([&] { return tela.WebBrowser1->focusProxy() != nullptr; }));
    QWidget *teclado = tela.WebBrowser1->focusProxy();
    QTest::keyClicks(teclado, chave);
    QTest::keyClick(teclado, Qt::Key_Return);
    ASSERT_TRUE(espera([&] { return tela.result() == int(QDialog::Accepted); }))
        << dialogos.texts().join('|').toStdString() << " pedidos: " << portal.requestCount();

    const QString caminho = core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(dialogos.messages(), QStringList{caminho});
    EXPECT_EQ(pedidos(kCompleta).size(), 1);
    EXPECT_EQ(pedidos(kImpressao).size(), 1);
    EXPECT_EQ(importacao.edChaveAutorizacao->text(), chave);
    EXPECT_EQ(importacao.edFornecedorRazao->text(), QStringLiteral("PADARIA SAO JOAO LTDA"));
    EXPECT_FALSE(tela.txtMemoHtml->toPlainText().contains(QStringLiteral("nbsp"), Qt::CaseInsensitive));
    const QByteArray xmlNavegador = ler(caminho);
    EXPECT_TRUE(xmlNavegador.contains("<xLgr>RUA DAS FLORES</xLgr>")) << xmlNavegador.constData();

    // The same page saved from another browser and opened: the same document.
    QFile::remove(caminho);
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/impressao.html");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(impressaoHtml(chave));
    f.close();
    TfrmControleNotaFiscalEntradaImportacao outra(nullptr, 7);
    TFrmImportarNotaFiscal salva(&outra);
    dialogos.answerFile(arquivo);
    salva.btAbrirPagina->click();
    EXPECT_EQ(ler(caminho), xmlNavegador);
    EXPECT_EQ(outra.edChaveAutorizacao->text(), importacao.edChaveAutorizacao->text());
    // Items and totals on the import screen, as the saved-page road gives them; "Selecionar" offers the file.
    EXPECT_GT(importacao.cxGrid1->rowCount(), 0);
    EXPECT_EQ(importacao.cxGrid1->rowCount(), outra.cxGrid1->rowCount());
    for (int i = 0; i < importacao.cxGrid1->rowCount(); ++i)
        EXPECT_EQ(importacao.cxGrid1->item(i, TfrmControleNotaFiscalEntradaImportacao::cDescricao)->text(),
                  outra.cxGrid1->item(i, TfrmControleNotaFiscalEntradaImportacao::cDescricao)->text());
    EXPECT_FALSE(importacao.edValorTotal->text().isEmpty());
    EXPECT_EQ(importacao.edValorTotal->text(), outra.edValorTotal->text());
    EXPECT_EQ(importacao.edValorProdutos->text(), outra.edValorProdutos->text());
    EXPECT_EQ(importacao.arquivoProposto, caminho);
}

TEST_F(NavegadorPortalTela, TheNotFoundAndOtherPagesSayWhatIsWrong)
{
    TFrmImportarNotaFiscal tela(nullptr);
    tela.show();
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Consulta Resumo")); }));
    const QString inexistente = QStringLiteral(
        "NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no site da SEFAZ de origem.");
    const QString semConexao = QStringLiteral("Verifique a sua conexão com a internet");

    // A key the portal does not know: redirected to the not-found page.
    executa(tela, QStringLiteral("document.getElementById('chave').value = '123'; document.forms[0].submit();"));
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Inexistente")); }));
    EXPECT_TRUE(espera([&] { return tela.lblInfo->text() == inexistente; })) << tela.lblInfo->text().toStdString();
    EXPECT_TRUE(tela.lblInfo->isVisible());

    // A page the screen does not know.
    view(tela)->load(QUrl(portal.baseUrl() + QStringLiteral("/portal/outra.aspx")));
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Outra")); }));
    EXPECT_TRUE(espera([&] { return tela.lblInfo->text() == semConexao; })) << tela.lblInfo->text().toStdString();

    // Back at the start page the text goes away; a portal that cannot be reached brings it back.
    tela.Button1->click();
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Consulta Resumo")); }));
    EXPECT_TRUE(tela.lblInfo->isHidden());
    quint16 fechada;
    {
        testsupport::FakeHttpServer breve([](const FakeHttpRequest &) { return FakeHttpResponse::text(200, ""); });
        fechada = breve.port();
    }
    chaves::EDURLPORTALNFE.gravar(QStringLiteral("http://127.0.0.1:%1").arg(fechada));
    tela.Button1->click();
    EXPECT_TRUE(espera([&] { return tela.lblInfo->text() == semConexao && tela.lblInfo->isVisible(); }))
        << tela.lblInfo->text().toStdString();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    EXPECT_NE(tela.result(), int(QDialog::Accepted));
}

TEST_F(NavegadorPortalTela, NovaConsultaLeavesNoCookieOfTheEarlierVisit)
{
    TFrmImportarNotaFiscal tela(nullptr);
    tela.show();
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Consulta Resumo")); }));
    ASSERT_EQ(pedidos(kResumo).size(), 1);
    EXPECT_TRUE(pedidos(kResumo)[0].header("Cookie").isEmpty());

    // Within a visit the portal's cookie goes back to it.
    executa(tela, QStringLiteral("document.getElementById('outra').click();"));
    ASSERT_TRUE(espera([&] { return carregada(tela, QStringLiteral("Outra")); }));
    const QList<FakeHttpRequest> outra = pedidos("/portal/outra.aspx");
    ASSERT_EQ(outra.size(), 1);
    EXPECT_EQ(outra[0].header("Cookie"), QByteArray("sessao=1"));

    tela.txtMemoHtml->setPlainText(QStringLiteral("anterior"));
    tela.Button1->click();
    ASSERT_TRUE(espera([&] { return pedidos(kResumo).size() == 2 && carregada(tela, QStringLiteral("Consulta Resumo")); }));
    EXPECT_TRUE(pedidos(kResumo)[1].header("Cookie").isEmpty()) << pedidos(kResumo)[1].header("Cookie").constData();
    EXPECT_TRUE(tela.txtMemoHtml->toPlainText().isEmpty());
    EXPECT_EQ(tela.pcPaginas->currentIndex(), 0);
}

// As root with the engine's sandbox on, the engine would end the program: the screen goes without the browser.
TEST_F(NavegadorPortalTela, AsRootWithTheSandboxOnTheScreenHasNoBrowser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root";
    const QByteArray antes = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_FALSE(motorPodeIniciar());
    {
        TFrmImportarNotaFiscal tela(nullptr);
        EXPECT_EQ(tela.WebBrowser1, nullptr);
        EXPECT_TRUE(tela.btConsultar->isEnabled());
        EXPECT_TRUE(tela.btAbrirPagina->isEnabled());
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    EXPECT_TRUE(motorPodeIniciar());
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", antes);
    EXPECT_TRUE(motorPodeIniciar());
}
