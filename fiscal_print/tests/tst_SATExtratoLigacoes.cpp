// The CF-e extract base: documents taken from the SAT component, app message, QR content, folder,
// failures, stream refusals and the two-way links.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "fiscal_print/TDAZuSATExtratoReportClass.h"
#include "sat/DAZuSAT.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace fiscal_print;
using fiscal_print::teste::CarregarCFe;
using fiscal_print::teste::CarregarCFeCanc;
using fiscal_print::teste::MensagemDe;
using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;
using testsupport::RecordingPosPrinter;

// The default message depends on the state in ide.cUF and is written into MsgAppQRCode by the
// print itself. Each scope therefore uses a new extract: one that has already printed holds a
// text, and the last scope shows that a text already set is kept.
TEST(ExtratoBase, MensagemDoAplicativoPorEstado)
{
    const QString sp = QStringLiteral("Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore (Android)");
    const QString outro = QStringLiteral("Consulte o QR Code pelo aplicativo  \"Sua Nota Tem Valor\", disponível na AppStore (Apple) e PlayStore (Android)");
    TCFe venda;
    CarregarCFe(venda, QStringLiteral("cfe-venda-producao.xml"));
    RecordingPosPrinter p;
    {
        TDAZuSATExtratoESCPOS e;
        e.SetPosPrinter(&p);
        e.ImprimirExtrato(&venda);
        EXPECT_EQ(e.MsgAppQRCode, sp);
    }
    {
        // Only the state changes, and it stays changed in venda, so the scope after this one also
        // prints with 33.
        venda.ide.cUF = 33;
        TDAZuSATExtratoESCPOS e;
        e.SetPosPrinter(&p);
        e.ImprimirExtrato(&venda);
        EXPECT_EQ(e.MsgAppQRCode, outro);
    }
    {
        TDAZuSATExtratoESCPOS e;
        e.SetPosPrinter(&p);
        e.MsgAppQRCode = QStringLiteral("Minha mensagem");
        e.ImprimirExtrato(&venda);
        EXPECT_EQ(e.MsgAppQRCode, QStringLiteral("Minha mensagem"));
    }
}

TEST(ExtratoBase, ConteudoQRCodePastaEMargens)
{
    TDAZuSATExtratoESCPOS e;
    const QDateTime quando(QDate(2024, 5, 10), QTime(14, 30, 5));
    // Five fields are joined by "|": key, date and time as year to second without separators,
    // value with a point and two decimals, the buyer's document trimmed, and the signature. Here
    // 1234.5 becomes 1234.50 and 14:30:05 becomes 143005.
    EXPECT_EQ(e.CalcularConteudoQRCode(QStringLiteral("3524"), quando, core::Currency::fromString(QStringLiteral("1234.5")),
                                       QStringLiteral(" 12345678909 "), QStringLiteral("SIG")),
              QStringLiteral("3524|20240510143005|1234.50|12345678909|SIG"));
    // Empty fields keep their separators, so the text still has five fields, and a zero value
    // prints as 0.00.
    EXPECT_EQ(e.CalcularConteudoQRCode(QStringLiteral("X"), quando, core::Currency(), QString(), QString()),
              QStringLiteral("X|20240510143005|0.00||"));
    // SAT is appended after exactly one slash, whether or not the given folder already ends in
    // one.
    EXPECT_EQ(e.GetSeparadorPathPDF(QStringLiteral("/tmp/pdf")), QStringLiteral("/tmp/pdf/SAT"));
    EXPECT_EQ(e.GetSeparadorPathPDF(QStringLiteral("/tmp/pdf/")), QStringLiteral("/tmp/pdf/SAT"));
    EXPECT_TRUE(e.FormularioContinuo);
    EXPECT_EQ(e.MargemInferior, 8.0);
    EXPECT_EQ(e.MargemSuperior, 8.0);
    EXPECT_EQ(e.MargemEsquerda, 6.0);
    EXPECT_EQ(e.MargemDireita, 5.1);

    // The report class starts the same four margins at other values than the receipt-printer class
    // above, so the two sets of defaults have to be checked apart.
    TDAZuSATExtratoReportClass r;
    EXPECT_EQ(r.MargemInferior, 4.0);
    EXPECT_EQ(r.MargemSuperior, 2.0);
    EXPECT_EQ(r.MargemEsquerda, 2.0);
    EXPECT_EQ(r.MargemDireita, 2.0);
    EXPECT_EQ(r.LarguraBobina, 302);
    EXPECT_EQ(r.LogoWidth, 77);
    EXPECT_EQ(r.LogoHeigth, 50);
}

TEST(ExtratoBase, FalhasChegamAoChamador)
{
    TCFe venda;
    CarregarCFe(venda, QStringLiteral("cfe-venda-producao.xml"));
    TDAZuSATExtratoESCPOS e;
    // A sale passed by the caller needs no SAT component, so the missing printer is what stops
    // this call.
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&venda); }), QStringLiteral("Componente PosPrinter não associado"));
    RecordingPosPrinter p;
    e.SetPosPrinter(&p);
    // Without an argument the document has to come from the linked SAT component, and none is
    // linked.
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(); }), QStringLiteral("Componente DAZuSAT não atribuído"));
    // The sale alone is not enough here: the cancellation document was not passed, so it too is
    // sought in the component.
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtratoCancelamento(&venda); }), QStringLiteral("Componente DAZuSAT não atribuído"));

    const QString stream = QStringLiteral("Este componente de impressão não da suporte a impressão em Stream");
    QBuffer b;
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&b, &venda); }), stream);
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtratoResumido(&b, &venda); }), stream);
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtratoCancelamento(&b, &venda); }), stream);
    // The refusals above must come before any work on the printer: no line queued, nothing printed
    // and no activation.
    EXPECT_TRUE(p.impressoes.isEmpty());
    EXPECT_TRUE(p.Buffer.isEmpty());
    EXPECT_EQ(p.ativacoes, 0);

    // A QR text of 600 characters is refused by the driver.
    venda.ide.assinaturaQRCODE = QString(600 - 44 - 1 - 14 - 1 - 6 - 1 - 11 - 1, QLatin1Char('A'));
    // The fixed part takes 44 + 14 + 6 + 11 characters plus 4 separators, 79 in all, which leaves
    // 521 for the signature. The assertion guards the assumed widths of the sale's value and buyer
    // document; with other widths the limit below would not be tested at 600.
    ASSERT_EQ(e.CalcularConteudoQRCode(venda.infCFe.ID, venda.ide.dhEmi(), venda.Total.vCFe, venda.Dest.CNPJCPF,
                                       venda.ide.assinaturaQRCODE)
                  .size(),
              600);
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&venda); }), QStringLiteral("QRCode muito grande"));
    EXPECT_TRUE(p.Buffer.isEmpty()); // the failed print leaves nothing for the next one
    // A line queued by the caller before the print must survive the failures that follow: a failed
    // print takes back its own lines, not the whole buffer.
    p.Buffer << QStringLiteral("linha do chamador");
    // A null cancellation counts as not given, so it leads to the same message as leaving it out.
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtratoCancelamento(&venda, nullptr); }),
              QStringLiteral("Componente DAZuSAT não atribuído"));
    // One character less gives 599, which the driver accepts. The next failure can then come only
    // from the printer staying inactive, and the final print shows that 599 passes.
    venda.ide.assinaturaQRCODE.chop(1);
    p.setAtivo(false);
    // The recording printer stays inactive even after an activation attempt, which is how the
    // extract meets a device that does not come up.
    p.setAtivoNaAtivacao(false);
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtratoResumido(&venda); }), QStringLiteral("Não está Ativo"));
    EXPECT_EQ(p.Buffer, QStringList{QStringLiteral("linha do chamador")});
    p.setAtivoNaAtivacao(true);
    p.Buffer.clear();
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&venda); }), QStringLiteral("<nenhum erro>"));
}

TEST(ExtratoBase, CopiasEAtivacao)
{
    TCFe venda;
    CarregarCFe(venda, QStringLiteral("cfe-venda-producao.xml"));
    RecordingPosPrinter p;
    TDAZuSATExtratoESCPOS e;
    e.SetPosPrinter(&p);
    e.SetNumCopias(3);
    e.ImprimirExtratoResumido(&venda);
    // A negative count is ignored and the 3 set before stays. Zero, set next, is accepted and
    // reaches the printer as 0 instead of being raised to 1.
    e.SetNumCopias(-1);
    EXPECT_EQ(e.NumCopias(), 3);
    e.SetNumCopias(0);
    e.ImprimirExtrato(&venda);
    ASSERT_EQ(p.impressoes.size(), 2);
    // One activation per print, whatever the number of copies.
    EXPECT_EQ(p.ativacoes, 2);
    EXPECT_EQ(p.impressoes[0].copias, 3);
    EXPECT_EQ(p.impressoes[1].copias, 0);
}

TEST(ExtratoBase, LigacoesNuncaFicamPenduradas)
{
    // Destroying the SAT component first clears the extract's link.
    TDAZuSATExtratoESCPOS e;
    {
        auto s = std::make_unique<sat::TDAZuSAT>();
        e.SetDAZuSAT(s.get());
        // The link was set from the extract's side only, and the component's side must follow.
        EXPECT_EQ(s->Extrato(), &e);
    }
    EXPECT_EQ(e.DAZuSAT(), nullptr);

    // Destroying the extract first clears the component's link; a second extract unlinks the first.
    sat::TDAZuSAT s;
    TDAZuSATExtratoESCPOS primeiro;
    s.SetExtrato(&primeiro);
    EXPECT_EQ(primeiro.DAZuSAT(), &s);
    {
        auto segundo = std::make_unique<TDAZuSATExtratoReportClass>();
        // Linking from the new extract's side must also release the first one; otherwise primeiro
        // would go on pointing at a component that no longer knows it.
        segundo->SetDAZuSAT(&s);
        EXPECT_EQ(s.Extrato(), segundo.get());
        EXPECT_EQ(primeiro.DAZuSAT(), nullptr);
    }
    // After the second extract is destroyed the link is empty; it does not fall back to the first.
    EXPECT_EQ(s.Extrato(), nullptr);

    // The driver's destruction clears the printer link.
    auto p = std::make_unique<RecordingPosPrinter>();
    e.SetPosPrinter(p.get());
    p.reset();
    EXPECT_EQ(e.PosPrinter(), nullptr);
}

// Through the SAT component and the fake device library: the component's current CF-e is printed.
TEST(ExtratoBase, PeloComponenteSAT)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The application folder is global to the process, so the test sets it before the component
    // starts and puts back an empty one at the end for the tests that follow.
    core::setAppDir(dir.path());
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    sat::TDAZuSAT s;
    s.SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
    s.SetNomeDLL(fake.caminho());
    s.OnGetcodigoDeAtivacao = [](QString &c) { c = QStringLiteral("12345678"); };
    s.OnGetsignAC = [](QString &c) { c = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"); };
    int sessao = 5000;
    // Each request gets a new session number, the first being 5001.
    s.OnGetNumeroSessao = [&](int &n) { n = ++sessao; };
    s.Config().ide_CNPJ = QStringLiteral("16587149000159");
    s.Config().emit_CNPJ = QStringLiteral("11222333000181");
    s.Config().ide_numeroCaixa = 1;
    s.Config().infCFe_versaoDadosEnt = 0.07;
    s.Config().SetEhUTF8(true);
    s.Inicializar();

    s.InicializaCFe();
    // The sale is loaded into the component's own document, after InicializaCFe, so that the later
    // print without arguments finds it there.
    CarregarCFe(s.CFe(), QStringLiteral("cfe-venda-producao.xml"));
    s.EnviarDadosVenda(s.CFe().GerarXML(true));
    ASSERT_EQ(s.Resposta().codigoDeRetorno(), 6000) << s.RespostaComando().toStdString();
    // The key is read after the sale is sent, so it belongs to the document the component holds
    // when it prints.
    const QString chave = s.CFe().infCFe.ID;
    ASSERT_EQ(chave.size(), 44);

    RecordingPosPrinter p;
    TDAZuSATExtratoESCPOS e;
    e.SetPosPrinter(&p);
    e.SetDAZuSAT(&s);
    EXPECT_EQ(s.Extrato(), &e);
    // The call starts at the component and reaches the printer through the linked extract; no
    // document is passed on the way.
    s.ImprimirExtrato();
    ASSERT_EQ(p.impressoes.size(), 1);
    const QStringList linhas = p.ultimasLinhas();
    EXPECT_TRUE(linhas.contains(QStringLiteral("<code128c>") + chave + QStringLiteral("</code128c>")))
        << teste::LinhasGolden(linhas).toStdString();
    core::setAppDir(QString());
}
