// The CF-e extract as a band report: PDF pages read back with poppler and zbar, default names, stream,
// filters, preview and printer, and printing through the SAT component.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "fiscal_print/DAZuSATExtratoFortesFr.h"
#include "testsupport/report_helpers.h"
#include "sat/DAZuSAT.h"
#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace fiscal_print;
using fiscal_print::teste::CarregarCFe;
using fiscal_print::teste::CarregarCFeCanc;
using fiscal_print::teste::MensagemDe;
using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;

namespace {

// Makes the pdftotext output comparable with plain sentences: line breaks and column padding
// become one space each. Two printed lines thus read as one text with a blank between them, which
// the separator lines of the test-mode extract rely on.
QString semEspacosRepetidos(QString t)
{
    return t.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

struct Lido {
    QString texto;      // pdftotext, blanks collapsed
    QString info;       // pdfinfo
    QStringList codigos; // zbarimg lines ("QR-Code:...", "CODE-128:...")
};

// Text, page info and the codes decoded from the 300 dpi pages; the PDF and the pages are kept.
Lido lerPdf(const QString &pdf, const QString &nome)
{
    Lido l;
    l.texto = semEspacosRepetidos(reptest::pdfText(pdf));
    l.info = reptest::pdfInfo(pdf);
    // pdftoppm writes one image per page, named after this prefix and a page number. The loop
    // below finds them with the same prefix, so nome must not be the start of another image's name
    // in that folder.
    const QString base = QFileInfo(pdf).absolutePath() + QLatin1Char('/') + nome;
    reptest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, base});
    const QString copia = QFileInfo(pdf).absolutePath() + QLatin1Char('/') + nome + QStringLiteral(".pdf");
    // QFile::copy doesn't overwrite, so an older copy is removed first. When nome is already the
    // name of the PDF, the block must be skipped, because removing the copy would delete the
    // source itself.
    if (copia != pdf) {
        QFile::remove(copia);
        QFile::copy(pdf, copia);
    }
    reptest::keep(copia);
    // The codes of all pages end up in one list. The callers search it for whole lines, so neither
    // the page nor the order of the codes matters.
    for (const QFileInfo &png : QDir(QFileInfo(pdf).absolutePath()).entryInfoList({nome + QStringLiteral("-*.png")})) {
        reptest::keep(png.absoluteFilePath());
        const QString saida = reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png.absoluteFilePath()});
        for (const QString &linha : saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            l.codigos << linha;
    }
    return l;
}

// pdftotext joins letters set one space apart ("= T E S T E =" reads "=TESTE="): such texts are
// compared without blanks.
bool contem(const QString &texto, const QString &t)
{
    // The exact comparison comes first, and the one without blanks applies just to texts that
    // contain the spaced word. For other texts a missing or extra blank still counts as a
    // difference.
    if (texto.contains(t))
        return true;
    if (!t.contains(QStringLiteral("T E S T E")))
        return false;
    // remove edits the string in place, so both texts are copied first. "= T E S T E =" becomes
    // "=TESTE=" on both sides.
    QString a = texto, b = t;
    return a.remove(QLatin1Char(' ')).contains(b.remove(QLatin1Char(' ')));
}

int paginas(const QString &info)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // When pdfinfo gave no page line the result is -1, which no expected count equals, so a failed
    // tool run fails the check.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

double larguraPontos(const QString &info)
{
    // Takes the first number of "Page size: W x H", the width in points. The height isn't read,
    // since it depends on the content of the strip.
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x")).match(info);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// One printed variant of the sale extract. preparar runs on the loaded CF-e and the configured
// report just before printing, so it can override both. resumido chooses between the full and the
// summary extract.
struct Caso {
    const char *nome;
    const char *arquivo;
    std::function<void(TCFe &, TDAZuSATExtratoFortes &)> preparar;
    bool resumido;
    QStringList mostra;
    QStringList naoMostra;
};

} // namespace

class ExtratoFortesPdf : public ::testing::TestWithParam<int> {};

static const QList<Caso> &casos()
{
    // The homologation sale appears twice. Switched to production it prints its own number,
    // 000042, and no test banner. Left as it is, it prints number 000000, the banner and the two
    // lines of 45 ">" signs. The position of a row is the test parameter.
    static const QList<Caso> c = {
        {"producao_com_consumidor", "cfe-venda-producao.xml",
         [](TCFe &cfe, TDAZuSATExtratoFortes &) {
             auto &o = cfe.obsFisco.New();
             o.xCampo = QStringLiteral("Cod. Autorizacao");
             o.xTexto = QStringLiteral("998877");
         },
         false,
         {QStringLiteral("EXTRATO N° 001234 do CUPOM FISCAL ELETRÔNICO - SAT"), QStringLiteral("123.456.789-09 - José da Conceição"),
          QStringLiteral("5,899"), QStringLiteral("Total Bruto de Itens"), QStringLiteral("Consumidor"),
          QStringLiteral("#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$"), QStringLiteral("Troco R$ 6,68"),
          QStringLiteral("ENDEREÇO DE ENTREGA: Rua das Flores, 7 Apto 12 Centro São Paulo-SP"),
          QStringLiteral("3524 0511 2223 3300 0181 5990 0004 0190 0012 3654 3218"), QStringLiteral("900.004.019")},
         {QStringLiteral("CPF/CNPJ Consumidor:")}},
        {"producao_sem_consumidor", "cfe-venda-homologacao.xml",
         [](TCFe &cfe, TDAZuSATExtratoFortes &) { cfe.ide.tpAmb = dfe::TdznTipoAmbiente::taProducao; },
         false,
         {QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("EXTRATO N° 000042"), QStringLiteral("Suco de laranja")},
         {QStringLiteral("Total Bruto de Itens"), QStringLiteral("Troco R$"), QStringLiteral("T E S T E"),
          QStringLiteral("CPF/CNPJ Consumidor:"), QStringLiteral("Simples Nacional")}},
        {"homologacao_qr_empilhado", "cfe-venda-homologacao.xml",
         [](TCFe &, TDAZuSATExtratoFortes &e) { e.ImprimeQRCodeLateral = false; },
         false,
         {QStringLiteral("EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT"), QStringLiteral("= T E S T E ="),
          QString(45, QLatin1Char('>')) + QLatin1Char(' ') + QString(45, QLatin1Char('>')), QStringLiteral("CPF/CNPJ Consumidor: CONSUMIDOR NÃO IDENTIFICADO"),
          QStringLiteral("SAT N°: 900.004.019"), QStringLiteral("01/06/2024 - 09:01:02")},
         {QStringLiteral("Razão Social/Nome:")}},
        {"resumido", "cfe-venda-producao.xml", [](TCFe &, TDAZuSATExtratoFortes &) {}, true,
         {QStringLiteral("TOTAL R$ 143,32"), QStringLiteral("Dinheiro 100,00"), QStringLiteral("Cartão de Crédito 50,00"),
          QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"), QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE"),
          QStringLiteral("Total Bruto de Itens"), QStringLiteral("3524 0511 2223 3300 0181 5990 0004 0190 0012 3654 3218")},
         {QStringLiteral("#|COD|DESC"), QStringLiteral("Pizza Calabresa"), QStringLiteral("Gasolina"),
          QStringLiteral("desconto sobre item"), QStringLiteral("* Valor Aproximado dos Tributos dos Itens")}},
        // 12 for 100,00: 12 x 8,33 = 99,96, so the unit value shows the third decimal the CF-e carries.
        {"doze_por_cem", "cfe-venda-producao.xml",
         [](TCFe &cfe, TDAZuSATExtratoFortes &) {
             // The product 12 x 8.333 = 99.996 rounds to the 100.00 set as item total. The
             // approximate tax is cleared because its value would print between the unit value and
             // the total and break the expected line.
             auto &item = cfe.Det[0];
             item.Prod.qCom = dfe::Decimal::de(QStringLiteral("12"));
             item.Prod.vUnCom = dfe::Decimal::de(QStringLiteral("8.333"));
             item.Prod.vProd = core::Currency::fromInt(100);
             item.Imposto.vItem12741 = core::Currency();
         },
         false, {QStringLiteral("12 UN X 8,333 100,00")}, {QStringLiteral("X 8,33 ")}},
        // A weighed 0,375 shows as it is, not as 0,38 (0,38 x 45,90 = 17,44).
        {"pesado", "cfe-venda-producao.xml",
         [](TCFe &cfe, TDAZuSATExtratoFortes &) {
             // Here two decimals suffice: 0.375 x 45.90 = 17.2125, which rounds to 17.21. The
             // second expected text belongs to an item left unchanged, whose quantity and unit
             // value each keep three decimals.
             auto &item = cfe.Det[2];
             item.Prod.qCom = dfe::Decimal::de(QStringLiteral("0.375"));
             item.Prod.vUnCom = dfe::Decimal::de(QStringLiteral("45.90"));
             item.Prod.vProd = core::Currency::fromString(QStringLiteral("17.21"));
         },
         false, {QStringLiteral("0,375 KG X 45,90 17,21"), QStringLiteral("10,345 L X 5,899")}, {QStringLiteral("0,38 KG")}},
    };
    return c;
}

TEST_P(ExtratoFortesPdf, PaginaTextosECodigos)
{
    const Caso &caso = casos()[GetParam()];
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCFe cfe;
    CarregarCFe(cfe, QString::fromLatin1(caso.arquivo));
    // The number in the file is 123, also contained in the key. Setting 1234 shows that the
    // heading takes nCFe and pads it to six digits, giving 001234.
    if (QString::fromLatin1(caso.arquivo) == QStringLiteral("cfe-venda-producao.xml"))
        cfe.ide.nCFe = 1234;
    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    // The filter decides where the print methods send the extract. With fiPDF they write a file
    // into PathPDF and report its name in ArquivoPDF.
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    e.Sistema = QStringLiteral("Vantora PDV");
    // This runs after the common settings, so a case can replace them. It also comes before the
    // expected name and QR text are computed, which therefore see the changed document.
    caso.preparar(cfe, e);
    if (caso.resumido)
        e.ImprimirExtratoResumido(&cfe);
    else
        e.ImprimirExtrato(&cfe);

    const QString esperado = dir.path() + QStringLiteral("/") + TDAZuSATExtratoFortes::TituloDoc(QStringLiteral("CFe"), cfe.infCFe.ID) +
                             QStringLiteral(".pdf");
    ASSERT_EQ(e.ArquivoPDF(), esperado);
    ASSERT_TRUE(QFileInfo::exists(esperado));
    const Lido l = lerPdf(esperado, QStringLiteral("cfe-") + QString::fromLatin1(caso.nome));
    EXPECT_EQ(paginas(l.info), 1) << l.info.toStdString();
    EXPECT_NEAR(larguraPontos(l.info), 80 / 25.4 * 72, 0.5) << l.info.toStdString();
    for (const QString &t : caso.mostra)
        EXPECT_TRUE(contem(l.texto, t)) << "falta: " << t.toStdString() << "\n" << l.texto.toStdString();
    for (const QString &t : caso.naoMostra)
        EXPECT_FALSE(l.texto.contains(t)) << "sobra: " << t.toStdString() << "\n" << l.texto.toStdString();

    // The expected QR text is recomputed from the CF-e by the same class that printed it. The
    // check thus covers the drawing and its legibility at 300 dpi, and the startsWith below ties
    // the content to the key.
    const QString qr = e.CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF,
                                                cfe.ide.assinaturaQRCODE);
    ASSERT_TRUE(qr.startsWith(cfe.infCFe.ID));
    EXPECT_TRUE(l.codigos.contains(QStringLiteral("QR-Code:") + qr)) << l.codigos.join(QLatin1Char('\n')).toStdString();
    // The 44 digits of the key are printed as two bar codes of 22 digits. left(22) is the first
    // half and mid(22) the rest.
    EXPECT_TRUE(l.codigos.contains(QStringLiteral("CODE-128:") + cfe.infCFe.ID.left(22))) << l.codigos.join('\n').toStdString();
    EXPECT_TRUE(l.codigos.contains(QStringLiteral("CODE-128:") + cfe.infCFe.ID.mid(22))) << l.codigos.join('\n').toStdString();
}

// The range ends at the size of the list, so a case added there runs without a change here.
INSTANTIATE_TEST_SUITE_P(Casos, ExtratoFortesPdf, ::testing::Range(0, int(casos().size())),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(casos()[i.param].nome); });

TEST(ExtratoFortes, SimplesNacionalPrimeiroEntreAsObservacoes)
{
    QTemporaryDir dir;
    TCFe cfe;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));
    auto &o = cfe.obsFisco.New();
    o.xCampo = QStringLiteral("Cod. Autorizacao");
    o.xTexto = QStringLiteral("998877");
    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    e.ImprimirExtrato(&cfe);
    const QString t = semEspacosRepetidos(reptest::pdfText(e.ArquivoPDF()));
    const qsizetype simples = t.indexOf(QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"));
    const qsizetype obs = t.indexOf(QStringLiteral("Cod. Autorizacao-998877"));
    // indexOf returns -1 for a missing text, and -1 is less than any position found. Without these
    // two checks, the order comparison would pass even if the Simples Nacional line were missing.
    ASSERT_GE(simples, 0) << t.toStdString();
    ASSERT_GE(obs, 0) << t.toStdString();
    EXPECT_LT(simples, obs);

    // A normal-regime issuer without observations prints no observation line.
    cfe.Emit.cRegTrib = dfe::TdznRegTrib::RTRegimeNormal;
    // Both sources of observation lines are removed: the tax regime that adds the Simples Nacional
    // text and the observation added above. The second print has the same key and so the same file
    // name, and the text is read again from the new file.
    cfe.obsFisco.Clear();
    e.ImprimirExtrato(&cfe);
    const QString t2 = semEspacosRepetidos(reptest::pdfText(e.ArquivoPDF()));
    EXPECT_FALSE(t2.contains(QStringLiteral("Simples Nacional")));
    EXPECT_FALSE(t2.contains(QStringLiteral("Cod. Autorizacao")));
}

TEST(ExtratoFortes, Cancelamento)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCFe cfe;
    TCFeCanc canc;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));
    CarregarCFeCanc(canc, QStringLiteral("cfe-cancelamento.xml"));
    // Unlike the sale extract, which pads to six digits, the cancellation prints the number as it
    // is. That is why "EXTRATO N° 123" is expected and the padded 000123 must not appear.
    canc.ide.nCFe = 123;
    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    // The cancellation extract needs both documents, because it prints the data of the cancelled
    // sale and of the cancellation, each with its key and codes.
    e.ImprimirExtratoCancelamento(&cfe, &canc);

    // The name is "CFeCan-" followed by the key of the cancellation, not of the sale. The key is
    // in its printed groups, with the blanks between them turned into underscores.
    const QString esperado = dir.path() + QStringLiteral("/CFeCan-") +
                             dfe::FormatarChaveAcesso(canc.infCFe.ID).replace(QLatin1Char(' '), QLatin1Char('_')) +
                             QStringLiteral(".pdf");
    ASSERT_EQ(e.ArquivoPDF(), esperado);
    const Lido l = lerPdf(esperado, QStringLiteral("cfe-cancelamento"));
    EXPECT_EQ(paginas(l.info), 1);
    EXPECT_NEAR(larguraPontos(l.info), 80 / 25.4 * 72, 0.5);
    for (const QString &t : QStringList{QStringLiteral("CANCELAMENTO"), QStringLiteral("EXTRATO N° 123 do CUPOM FISCAL ELETRÔNICO - SAT"),
                             QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"),
                             QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"), QStringLiteral("TOTAL R$ 143,32"),
                             dfe::FormatarChaveAcesso(cfe.infCFe.ID), dfe::FormatarChaveAcesso(canc.infCFe.ID)})
        EXPECT_TRUE(l.texto.contains(t)) << "falta: " << t.toStdString() << "\n" << l.texto.toStdString();
    EXPECT_FALSE(l.texto.contains(QStringLiteral("EXTRATO N° 000123")));

    const QString qrVenda = e.CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF,
                                                     cfe.ide.assinaturaQRCODE);
    // The cancellation holds date and time in separate fields, which are joined here for the QR
    // text. The page must show six codes: one QR code and two half-key bar codes for each
    // document.
    const QString qrCanc = e.CalcularConteudoQRCode(canc.infCFe.ID, QDateTime(canc.ide.dEmi(), canc.ide.hEmi()), canc.Total.vCFe,
                                                    canc.Dest.CNPJCPF, canc.ide.assinaturaQRCODE);
    const QStringList esperados = {QStringLiteral("QR-Code:") + qrVenda, QStringLiteral("QR-Code:") + qrCanc,
                                   QStringLiteral("CODE-128:") + cfe.infCFe.ID.left(22), QStringLiteral("CODE-128:") + cfe.infCFe.ID.mid(22),
                                   QStringLiteral("CODE-128:") + canc.infCFe.ID.left(22), QStringLiteral("CODE-128:") + canc.infCFe.ID.mid(22)};
    for (const QString &c : esperados)
        EXPECT_TRUE(l.codigos.contains(c)) << "falta: " << c.toStdString() << "\n" << l.codigos.join('\n').toStdString();
}

TEST(ExtratoFortes, StreamFiltrosENomes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCFe cfe;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));
    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    e.MostraPreview = false;

    // Stream: a PDF in the buffer; Filtro and ArquivoPDF as they were.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // The overload with a device writes PDF whatever Filtro says. The checks that follow prove it
    // is a temporary switch: Filtro is still fiNenhum, no file name is reported and the folder
    // stays empty.
    e.ImprimirExtratoResumido(&b, &cfe);
    EXPECT_TRUE(b.data().startsWith("%PDF"));
    EXPECT_EQ(e.Filtro, TDAZuSATExtratoFiltro::fiNenhum);
    EXPECT_TRUE(e.ArquivoPDF().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A failing stream print restores Filtro too.
    e.Filtro = TDAZuSATExtratoFiltro::fiSVG;
    // Without a document and without a component there is nothing to print, so the call raises.
    // fiSVG was set beforehand as a value that the PDF output would have replaced.
    EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&b, nullptr); }), QStringLiteral("Componente DAZuSAT não atribuído"));
    EXPECT_EQ(e.Filtro, TDAZuSATExtratoFiltro::fiSVG);

    // SVG and PNG write nothing and raise nothing.
    for (auto f : {TDAZuSATExtratoFiltro::fiSVG, TDAZuSATExtratoFiltro::fiPNG}) {
        e.Filtro = f;
        EXPECT_EQ(MensagemDe([&] { e.ImprimirExtrato(&cfe); }), QStringLiteral("<nenhum erro>"));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(e.ArquivoPDF().isEmpty());

    // NomeDocumento names the file in the PDF folder.
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    // The name given here replaces the title built from the key, and the folder and the ".pdf"
    // extension are still added. It stays set for the file print at the end of the test.
    e.SetNomeDocumento(QStringLiteral("extrato-mesa-12"));
    e.ImprimirExtrato(&cfe);
    EXPECT_EQ(e.ArquivoPDF(), dir.path() + QStringLiteral("/extrato-mesa-12.pdf"));
    EXPECT_TRUE(QFileInfo::exists(e.ArquivoPDF()));

    // After a stream print, a file print goes to the file again (the stream is forgotten).
    b.close();
    b.setData(QByteArray());
    b.open(QIODevice::WriteOnly);
    e.ImprimirExtrato(&b, &cfe);
    // The size after the stream print is the reference. If the report kept writing to the stream,
    // the file print that follows would change it.
    const qint64 tamanho = b.data().size();
    e.ImprimirExtrato(&cfe);
    EXPECT_EQ(b.data().size(), tamanho);
}

namespace {
// The extract as an HTML parser (Python's html.parser) reads it: texts, pictures, codes, scripts.
struct LidoHtml {
    bool ok = false;
    QString saida;
    QStringList textos;
    QStringList codigos; // data URIs of the bar and QR codes
    int imagens = 0, paginas = 0, scripts = 0, eventos = 0;
    QString charset;
};

LidoHtml lerHtml(const QString &arquivo)
{
    // The program gets the file as sys.argv[1] and prints one JSON object. An attribute whose name
    // starts with "on" counts as an event handler. An embedded PNG counts as a code when its class
    // is "c" and as an ordinary picture otherwise, so the report's HTML must keep the classes "c"
    // and "pagina".
    static const QString programa = QStringLiteral(R"(import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__()
        s.r = {'textos': [], 'codigos': [], 'imagens': 0, 'paginas': 0, 'scripts': 0, 'eventos': 0, 'charset': ''}
    def handle_starttag(s, tag, attrs):
        a = dict(attrs)
        s.r['eventos'] += sum(1 for k, _ in attrs if k.lower().startswith('on'))
        if tag == 'script': s.r['scripts'] += 1
        if tag == 'meta' and 'charset' in a: s.r['charset'] = a['charset']
        if tag == 'div' and a.get('class') == 'pagina': s.r['paginas'] += 1
        if tag == 'img' and a.get('src', '').startswith('data:image/png;base64,'):
            if a.get('class') == 'c': s.r['codigos'].append(a['src'])
            else: s.r['imagens'] += 1
    def handle_data(s, d):
        if d.strip(): s.r['textos'].append(d)
p = P()
p.feed(open(sys.argv[1], encoding='utf-8').read())
p.close()
print(json.dumps(p.r))
)");
    LidoHtml l;
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), programa, arquivo});
    // If python3 can't be started or doesn't finish within 60 seconds, the default result goes
    // back with ok false, and the caller stops at its ASSERT.
    if (!py.waitForFinished(60000))
        return l;
    l.saida = QString::fromUtf8(py.readAllStandardError());
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    l.ok = py.exitCode() == 0 && !o.isEmpty();
    for (const QJsonValue &v : o.value(QStringLiteral("textos")).toArray())
        l.textos << v.toString();
    for (const QJsonValue &v : o.value(QStringLiteral("codigos")).toArray())
        l.codigos << v.toString();
    l.imagens = o.value(QStringLiteral("imagens")).toInt();
    l.paginas = o.value(QStringLiteral("paginas")).toInt();
    l.scripts = o.value(QStringLiteral("scripts")).toInt();
    l.eventos = o.value(QStringLiteral("eventos")).toInt();
    l.charset = o.value(QStringLiteral("charset")).toString();
    return l;
}

// What zbar reads in a code picture set on white.
QString lerCodigo(const QString &dataUri, const QString &arquivo)
{
    // "data:image/png;base64," is 22 characters long, so mid(22) leaves just the encoded picture.
    // The Python program admits no other prefix into the list of codes.
    const QImage codigo = QImage::fromData(QByteArray::fromBase64(dataUri.mid(22).toLatin1()), "PNG");
    // The canvas is 80 pixels larger in both directions and the code is drawn at 40, 40. This
    // leaves a white margin of 40 pixels on each side, the quiet zone a reader needs to find the
    // code.
    QImage fundo(codigo.size() + QSize(80, 80), QImage::Format_RGB32);
    fundo.fill(Qt::white);
    QPainter p(&fundo);
    p.drawImage(40, 40, codigo);
    // The painter has to finish before the image it paints on is saved.
    p.end();
    fundo.save(arquivo);
    return reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), arquivo});
}
} // namespace

TEST(ExtratoFortes, HtmlLidoPorUmParserComChaveItensETotal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCFe cfe;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));
    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    e.Filtro = TDAZuSATExtratoFiltro::fiHTML;
    e.ImprimirExtrato(&cfe);
    const QString esperado = dir.path() + QStringLiteral("/") + TDAZuSATExtratoFortes::TituloDoc(QStringLiteral("CFe"), cfe.infCFe.ID) +
                             QStringLiteral(".html");
    // ArquivoPDF also reports the HTML file: name and folder are those of the PDF export, with
    // another extension.
    ASSERT_EQ(e.ArquivoPDF(), esperado);
    ASSERT_TRUE(QFileInfo::exists(esperado));
    reptest::keep(esperado);
    // A single file in the folder shows that the pictures are embedded in the document and not
    // written beside it. This has to be checked before lerCodigo saves its images there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(esperado).fileName()});

    const LidoHtml l = lerHtml(esperado);
    ASSERT_TRUE(l.ok) << l.saida.toStdString();
    EXPECT_EQ(l.charset.toUpper(), QStringLiteral("UTF-8"));
    EXPECT_EQ(l.paginas, 1);
    EXPECT_EQ(l.scripts, 0);
    EXPECT_EQ(l.eventos, 0);
    // The text pieces are joined with line breaks, so an expected text must lie within one piece.
    // A match can't arise from the end of one and the start of the next.
    const QString texto = l.textos.join(QLatin1Char('\n'));
    for (const QString &t : {QStringLiteral("3524 0511 2223 3300 0181 5990 0004 0190 0012 3654 3218"),
                             QStringLiteral("EXTRATO N° 000123 do CUPOM FISCAL ELETRÔNICO - SAT"),
                             QStringLiteral("Pizza Calabresa"), QStringLiteral("Gasolina"), QStringLiteral("TOTAL R$"),
                             QStringLiteral("143,32")})
        EXPECT_TRUE(texto.contains(t)) << "falta: " << t.toStdString() << "\n" << texto.toStdString();

    // The QR code and the two bar codes of the key are in the document and read back.
    ASSERT_GE(l.codigos.size(), 3);
    QString lidos;
    for (int i = 0; i < l.codigos.size(); ++i)
        lidos += lerCodigo(l.codigos[i], dir.path() + QStringLiteral("/codigo%1.png").arg(i));
    const QString qr = e.CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF,
                                                cfe.ide.assinaturaQRCODE);
    EXPECT_TRUE(lidos.contains(QStringLiteral("QR-Code:") + qr)) << lidos.toStdString();
    // The line break after the first half shows that the bar code ends there. A code holding the
    // whole key would start with the same 22 digits but not match.
    EXPECT_TRUE(lidos.contains(QStringLiteral("CODE-128:") + cfe.infCFe.ID.left(22) + QLatin1Char('\n'))) << lidos.toStdString();
    EXPECT_TRUE(lidos.contains(QStringLiteral("CODE-128:") + cfe.infCFe.ID.mid(22))) << lidos.toStdString();

    // SVG and PNG after it: nothing written, no file reported.
    for (auto f : {TDAZuSATExtratoFiltro::fiSVG, TDAZuSATExtratoFiltro::fiPNG}) {
        e.Filtro = f;
        e.ImprimirExtrato(&cfe);
        EXPECT_TRUE(e.ArquivoPDF().isEmpty());
    }
    // The patterns leave out PNG because the folder now holds the pictures saved by lerCodigo. The
    // HTML file of the first print must be the one match.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.html"), QStringLiteral("*.pdf"), QStringLiteral("*.svg")}, QDir::Files),
              QStringList{QFileInfo(esperado).fileName()});
}

namespace {
// An extract whose preparation yields no page.
class ExtratoSemPaginas : public TDAZuSATExtratoFortes {
public:
    bool vazio = false;

protected:
    int Preparar(reports::Report &r) override { return vazio ? 0 : TDAZuSATExtratoFortes::Preparar(r); }
};
} // namespace

TEST(ExtratoFortes, ExportacaoSemPaginaNaoDeixaNomeAnterior)
{
    QTemporaryDir dir;
    TCFe primeira, segunda;
    // The two sales have different keys and therefore different file names. If the empty export
    // wrote a file, the count at the end would be 2 instead of 1.
    CarregarCFe(primeira, QStringLiteral("cfe-venda-producao.xml"));
    CarregarCFe(segunda, QStringLiteral("cfe-venda-homologacao.xml"));
    ExtratoSemPaginas e;
    e.SetPathPDF(dir.path());
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    e.ImprimirExtrato(&primeira);
    ASSERT_FALSE(e.ArquivoPDF().isEmpty());
    // The flag is set after a successful export, so ArquivoPDF holds the name of the first sale at
    // this point. An export without pages must clear it rather than leave the caller with the
    // wrong file.
    e.vazio = true;
    e.ImprimirExtrato(&segunda);
    EXPECT_TRUE(e.ArquivoPDF().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(ExtratoFortes, PreviewEImpressora)
{
    TCFe cfe;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));
    {
        // Each block has its own recorders and its own report, so the dialog and job counts start
        // from zero in both.
        testsupport::ScriptedDialogs dialogos;
        testsupport::RecordingPrintTarget impressora;
        TDAZuSATExtratoFortes e;
        e.MostraPreview = true;
        e.ImprimirExtrato(&cfe);
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
        EXPECT_TRUE(impressora.jobs.isEmpty());
    }
    {
        testsupport::ScriptedDialogs dialogos;
        testsupport::RecordingPrintTarget impressora;
        TDAZuSATExtratoFortes e;
        e.MostraPreview = false;
        e.Impressora = QStringLiteral("CAIXA01");
        e.MensagemSemImpressora = QStringLiteral("Sem fila do caixa.");
        e.SetNumCopias(2);
        // The lambda is called on the spot and returns the address of a static object. With an
        // ordinary local the pointer would be dangling by the time the extract is printed.
        e.ImprimirExtratoCancelamento(&cfe, [] {
            static TCFeCanc canc;
            CarregarCFeCanc(canc, QStringLiteral("cfe-cancelamento.xml"));
            return &canc;
        }());
        EXPECT_EQ(dialogos.count(), 0);
        ASSERT_EQ(impressora.jobs.size(), 1);
        // The printer name, the message for a missing printer and the copies must all reach the
        // job. Two copies are one job with copies = 2, holding the pages once.
        const auto &j = impressora.jobs[0];
        EXPECT_EQ(j.job.printerName, QStringLiteral("CAIXA01"));
        EXPECT_EQ(j.job.semImpressora, QStringLiteral("Sem fila do caixa."));
        EXPECT_EQ(j.job.copies, 2);
        EXPECT_EQ(j.pages, 1);
        ASSERT_EQ(j.paperMM.size(), 1);
        EXPECT_DOUBLE_EQ(j.paperMM[0].width(), 80);
        EXPECT_GT(j.paperMM[0].height(), 100); // one page as tall as the content

        // Without the continuous form: pages of 297 mm.
        impressora.jobs.clear();
        e.FormularioContinuo = false;
        TCFe venda;
        CarregarCFe(venda, QStringLiteral("cfe-venda-producao.xml"));
        e.ImprimirExtrato(&venda);
        ASSERT_EQ(impressora.jobs.size(), 1);
        EXPECT_DOUBLE_EQ(impressora.jobs[0].paperMM[0].height(), 297);
    }
}

// Through the SAT component and the fake device library: the component's current CF-e is exported.
TEST(ExtratoFortes, PeloComponenteSAT)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    core::setAppDir(dir.path());
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    sat::TDAZuSAT s;
    s.SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
    s.SetNomeDLL(fake.caminho());
    // The activation code, the signature and the session number are supplied through callbacks.
    // They are assigned before Inicializar, along with the model, the library path and the
    // configuration.
    s.OnGetcodigoDeAtivacao = [](QString &c) { c = QStringLiteral("12345678"); };
    s.OnGetsignAC = [](QString &c) { c = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"); };
    int sessao = 7000;
    // The counter is raised before it is handed out, so the first session is 7001 and no number
    // repeats within the test.
    s.OnGetNumeroSessao = [&](int &n) { n = ++sessao; };
    s.Config().ide_CNPJ = QStringLiteral("16587149000159");
    s.Config().emit_CNPJ = QStringLiteral("11222333000181");
    s.Config().ide_numeroCaixa = 1;
    s.Config().infCFe_versaoDadosEnt = 0.07;
    s.Config().SetEhUTF8(true);
    s.Inicializar();
    // InicializaCFe prepares the component's own CF-e, which is then filled from the file. Loading
    // has to come after it, and the sale sent is the XML generated from that same object.
    s.InicializaCFe();
    CarregarCFe(s.CFe(), QStringLiteral("cfe-venda-producao.xml"));
    s.EnviarDadosVenda(s.CFe().GerarXML(true));
    ASSERT_EQ(s.Resposta().codigoDeRetorno(), 6000) << s.RespostaComando().toStdString();
    // The key is read from the component after the sale was sent, since the extract is named after
    // the CF-e that the component holds then.
    const QString chave = s.CFe().infCFe.ID;

    TDAZuSATExtratoFortes e;
    e.SetPathPDF(dir.path());
    e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
    // This link lets the component find the report. ImprimirExtrato below takes no argument: the
    // component supplies its current CF-e, and the report supplies the filter and the folder.
    e.SetDAZuSAT(&s);
    s.ImprimirExtrato();
    EXPECT_EQ(e.ArquivoPDF(), dir.path() + QStringLiteral("/") + TDAZuSATExtratoFortes::TituloDoc(QStringLiteral("CFe"), chave) +
                                  QStringLiteral(".pdf"));
    const QString texto = semEspacosRepetidos(reptest::pdfText(e.ArquivoPDF()));
    EXPECT_TRUE(texto.contains(dfe::FormatarChaveAcesso(chave))) << texto.toStdString();
    core::setAppDir(QString());
}

// Images in a PDF, as pdfimages lists them (the codes are drawn as rectangles, not images).
static int imagensNoPdf(const QString &pdf)
{
    const QStringList linhas = reptest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return qMax(0, int(linhas.size()) - 2); // two header lines
}

TEST(ExtratoFortes, Logotipo)
{
    QTemporaryDir dir;
    QImage figura(80, 40, QImage::Format_RGB32);
    figura.fill(Qt::blue);
    const QString arquivo = dir.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(figura.save(arquivo));
    TCFe cfe;
    CarregarCFe(cfe, QStringLiteral("cfe-venda-producao.xml"));

    struct Caso {
        QString logo;
        bool visivel;
        bool figuraGuardada;
        int imagens;
    };
    const QList<Caso> casos = {
        {arquivo, true, false, 1},                                  // file loaded into PictureLogo
        {dir.path() + QStringLiteral("/nao-existe.png"), true, true, 1}, // falls back to the picture held
        {dir.path() + QStringLiteral("/nao-existe.png"), true, false, 0},
        {arquivo, false, false, 0},                                 // LogoVisible off
    };
    for (const Caso &c : casos) {
        // A new report for each case matters here. A picture loaded from the file in an earlier
        // case would otherwise remain as the fallback and make the count 1 where 0 is expected.
        TDAZuSATExtratoFortes e;
        e.SetPathPDF(dir.path());
        e.Filtro = TDAZuSATExtratoFiltro::fiPDF;
        e.Logo = c.logo;
        e.LogoVisible = c.visivel;
        if (c.figuraGuardada)
            e.SetPictureLogo(figura);
        e.ImprimirExtrato(&cfe);
        EXPECT_EQ(imagensNoPdf(e.ArquivoPDF()), c.imagens) << c.logo.toStdString() << c.visivel << c.figuraGuardada;
        // When the file was loaded, the report must now hold that picture, checked by its size of
        // 80 x 40. The other cases either load no file or have the logo switched off.
        if (c.visivel && c.logo == arquivo) {
            EXPECT_EQ(e.PictureLogo().size(), figura.size());
        }
    }
}
