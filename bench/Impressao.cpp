// Printing: the ESC/POS bytes of an NFC-e DANFE and of a CF-e extract through the real printer driver
// (into a file port), the PDF of a portrait DANFE, and a grouped report of 100 000 rows to PDF and xlsx.
#include "bench/Apoio.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "fiscal_print/TDAZuNFeDANFeESCPOS.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/reports/DataSource.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "sat/dznCFeW.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>

namespace {

// A signed document of the model and items given, as text.
QString nfeAssinada(int modelo, int itens)
{
    // Every call builds, fills, serialises and signs a new document, so callers do this once
    // before their timed loop and the cost stays out of the figures.
    nfe::InicializarConversaoNFe();
    nfe::TNFe n;
    bench::preencherNFe(n, modelo, itens);
    nfe::TNFeW w(n);
    // GerarXml has to come before the signing step below, which reads the text it leaves in
    // Gerador.ArquivoFormatoXML.
    w.GerarXml();
    dfe::TDFeSSL ssl;
    bench::carregar(ssl);
    return QString::fromUtf8(ssl.Assinar(w.Gerador.ArquivoFormatoXML.toUtf8(), QStringLiteral("NFe"),
                                         QStringLiteral("infNFe")));
}

// QFileInfo gives 0 for a file that does not exist, so a counter of 0 bytes means nothing was
// written there.
qint64 tamanho(const QString &arquivo) { return QFileInfo(arquivo).size(); }

// Each print through the real driver of the generic ESC/POS model (48 columns) into a file of its own;
// the bytes of one print as a counter.
void medirEscPos(benchmark::State &state, const std::function<void(platform::TDAZuPosPrinter &)> &ligar,
                 const std::function<void()> &imprimir)
{
    // Declared before the driver, so the driver is destroyed first and the folder with its port
    // file goes last.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("impressao.prn"));
    platform::TDAZuPosPrinter driver;
    driver.setModelo(platform::ppEscPosEpson);
    driver.setColunasFonteNormal(48);
    driver.setPorta(arquivo);
    // The caller's print object gets this driver here, once it is configured and before the first
    // print; imprimir takes no driver and relies on that link.
    ligar(driver);
    try {
        for (auto _ : state) {
            imprimir();
            // Closing the port and deleting its file stay outside the measured time. The driver is
            // deactivated before the removal, and the next print then starts on a file of its own
            // instead of growing the previous one.
            state.PauseTiming();
            driver.Desativar();
            QFile::remove(arquivo); // the port appends
            state.ResumeTiming();
        }
        // One more print, untimed: the loop deletes its file at the end of each pass, so without
        // this there would be nothing left to measure. The driver is deactivated before the size
        // is read.
        imprimir();
        driver.Desativar();
        state.counters["bytes"] = double(tamanho(arquivo));
    } catch (const std::exception &e) {
        // An exception from any print ends this benchmark with its message, and the ones
        // registered after it still run.
        state.SkipWithError(e.what());
    }
}

void BM_DanfeNFCeEscPos(benchmark::State &state)
{
    QTemporaryDir dir;
    core::setAppDir(dir.path());
    nfe::TDAZuNFe componente;
    // The component is set to the same model as the document loaded below, 65 being the NFC-e.
    componente.Configuracoes().Geral().SetModeloDF(nfe::TdznModeloDF::moNFCe);
    componente.Configuracoes().Geral().SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    componente.Configuracoes().Geral().SetIdCSC(QStringLiteral("000001"));
    nfe::TNotasFiscais notas(componente);
    // The signed text is loaded back through the component, so the print works on a document read
    // from XML and not on the structure that bench filled. On failure the benchmark ends before
    // any timing.
    if (!notas.LoadFromString(nfeAssinada(65, 40))) {
        state.SkipWithError("NFC-e não carregada");
        return;
    }
    fiscal_print::TDAZuNFeDANFeESCPOS danfe;
    danfe.SetDAZuNFe(&componente);
    danfe.SetNotasFiscais(&notas);
    danfe.ImprimeQRCodeLateral = true;
    // Both lambdas capture by reference, which is enough because medirEscPos calls them only
    // before it returns, while danfe and notas are still alive.
    medirEscPos(
        state, [&](platform::TDAZuPosPrinter &driver) { danfe.SetPosPrinter(&driver); },
        [&] { danfe.ImprimirDANFE(&notas.Items(0).NFe()); });
    core::setAppDir(QString());
}

void BM_ExtratoCFeEscPos(benchmark::State &state)
{
    sat::dznCFe::TCFe cfe;
    bench::preencherCFe(cfe, 10);
    // This CF-e goes to the printer as a filled structure, with no XML or signing step, so the
    // signature text is set by hand, after preencherCFe has done its part.
    cfe.ide.assinaturaQRCODE = QStringLiteral("Q5DLkpdRijIRGY6YSSNsTWK1TztHL1vD0V1Jc4spo/CEUqICEb9SFy82ym8EhBRZ"
                                              "jbh3btsZhF+sjHqEMR159i4agru9x6KsepK/q0E2e5xlU5cv3m1woYfgHyOkWDNc"
                                              "SdMsS6bBh2Bpq6s89yJ9Q6qh/J8YHi306ce9Tqb/drKvN2XdE5noRSS32TAWuaQE"
                                              "Vd7u+TrvXlOQsE3fHR1D5f1saUwQLPSdIv01NF6Ny7jZwjCwv1uNDgGZONJdlTJ6"
                                              "p0ccqnZvuE70aHOI09elpjEO6Cd+orI7XHHrFCwhFhAcbalc+ZfO5b/+vkyAHS6C"
                                              "YVFCDtYR9Hi5qgdk31v23w==");
    fiscal_print::TDAZuSATExtratoESCPOS extrato;
    extrato.Sistema = QStringLiteral("Vantora PDV");
    medirEscPos(
        state, [&](platform::TDAZuPosPrinter &driver) { extrato.SetPosPrinter(&driver); },
        [&] { extrato.ImprimirExtrato(&cfe); });
}

void BM_DanfeRetratoPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    nfe::TDAZuNFe componente;
    nfe::TNotasFiscais notas(componente);
    if (!notas.LoadFromString(nfeAssinada(55, 80))) {
        state.SkipWithError("NF-e não carregada");
        return;
    }
    fiscal_print::TDAZuNFeDANFEFR danfe;
    danfe.SetDAZuNFe(&componente);
    danfe.SetNotasFiscais(&notas);
    danfe.SetFastFile(QStringLiteral("DANFeRetrato.fr3"));
    danfe.SetPathPDF(dir.path());
    danfe.MostraPreview = false;
    // Lives outside the loop so that the size of the last PDF can still be read after it.
    QByteArray pdf;
    try {
        for (auto _ : state) {
            danfe.ImprimirDANFEPDF(pdf, &notas.Items(0).NFe());
            // Keeps the compiler from treating the generated PDF as an unused result.
            benchmark::DoNotOptimize(pdf);
        }
        state.counters["bytes"] = double(pdf.size());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// Sales by category and day, 100 000 rows.
const reports::MemTable &vendas()
{
    // Built on the first call and kept until the program ends. Both report benchmarks share it and
    // ask for it before their loops, so filling it is never timed.
    static const reports::MemTable t = [] {
        reports::MemTable m;
        m.addField(QStringLiteral("categoria"), reports::FieldType::Text, 20);
        m.addField(QStringLiteral("dia"), reports::FieldType::Date);
        m.addField(QStringLiteral("quantidade"), reports::FieldType::Integer);
        m.addField(QStringLiteral("valor"), reports::FieldType::Decimal);
        for (int i = 0; i < 100000; ++i) {
            // Rows come out already ordered by category and then day, each group one unbroken run:
            // 10 categories of 10 000 rows, each with 25 days of 400 rows. Row 12345 falls in
            // "Categoria 1", and 2345 / 400 = 5 puts it on 6 January 2026.
            const QString categoria = QStringLiteral("Categoria %1").arg(i / 10000);
            const QDate dia = QDate(2026, 1, 1).addDays((i % 10000) / 400);
            // Quantities run from 1 to 3, and the raw amount repeats every 977 rows. Row 12345 has
            // quantity 1 and raw amount 1000000 + 621 * 12345 = 8666245; the largest, 13048720,
            // fits easily in an int.
            m.append({categoria, dia, 1 + i % 3, QVariant::fromValue(core::Currency::fromRaw(1000000 + (i % 977) * 12345))});
        }
        return m;
    }();
    return t;
}

void declarar(reports::Report &r, const reports::DataSource *src)
{
    using namespace reports;
    r.page = PageSetup::a4();
    r.title = QStringLiteral("Vendas por categoria");
    // A fixed moment instead of the current time, so what the report takes from its clock is the
    // same in every run.
    r.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)); };
    r.pageHeader().height = 18;
    // Rectangles are x, y, width and height, and each label here is at least 2 units lower than
    // its band, as 16 in 18.
    r.pageHeader().add<Label>(QStringLiteral("lbCab"), QRectF{0, 0, 400, 16}).text = QStringLiteral("Relatório de vendas");
    DataSection &d = r.addData(QStringLiteral("dados"), src);
    // Groups are added from the outside in, category and then day, matching the order in which
    // vendas() lays out its rows.
    Group &cat = d.addGroup(QStringLiteral("categoria"), QStringLiteral("categoria"));
    cat.header.height = 18;
    cat.header.add<Label>(QStringLiteral("lbCategoria"), QRectF{0, 0, 300, 16}).text = QStringLiteral("[categoria]");
    cat.footer.height = 18;
    cat.footer.add<Label>(QStringLiteral("lbTotCat"), QRectF{300, 0, 300, 16}).text =
        QStringLiteral("Total [categoria]: [SUM(valor)|#,##0.00]");
    Group &dia = d.addGroup(QStringLiteral("dia"), QStringLiteral("dia"));
    dia.header.height = 16;
    dia.header.add<Label>(QStringLiteral("lbDia"), QRectF{20, 0, 200, 14}).text = QStringLiteral("Dia [dia|dd/mm/yyyy]");
    dia.footer.height = 16;
    // The same SUM(valor) stands in the day footer, the category footer and the summary; only the
    // band it sits in tells the totals apart. With this data a day counts 400 sales.
    dia.footer.add<Label>(QStringLiteral("lbTotDia"), QRectF{300, 0, 300, 14}).text =
        QStringLiteral("Total do dia: [SUM(valor)|#,##0.00] ([COUNT] vendas)");
    d.detail.height = 14;
    d.detail.add<Label>(QStringLiteral("lbQtd"), QRectF{40, 0, 60, 12}).text = QStringLiteral("[quantidade]");
    Label &v = d.detail.add<Label>(QStringLiteral("lbValor"), QRectF{120, 0, 120, 12});
    v.text = QStringLiteral("[valor]");
    // The format is given through the mask here, while the totals carry theirs inside the text
    // after the bar.
    v.mask = QStringLiteral("R$ #,##0.00");
    r.summary().height = 20;
    r.summary().add<Label>(QStringLiteral("lbTotal"), QRectF{0, 0, 600, 18}).text =
        QStringLiteral("Total geral: [SUM(valor)|#,##0.00]");
    r.pageFooter().height = 20;
    // The page total is known only after all the rows have been laid out.
    r.pageFooter().add<Label>(QStringLiteral("lbPagina"), QRectF{0, 0, 300, 16}).text =
        QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
}

void BM_RelatorioPdf(benchmark::State &state)
{
    const reports::MemTable &t = vendas();
    qint64 bytes = 0;
    try {
        for (auto _ : state) {
            // A new report each time, so the declaration, the layout and the PDF export are all
            // measured. The output goes to memory, which keeps the disk out of the result.
            reports::Report r;
            declarar(r, &t);
            QBuffer saida;
            saida.open(QIODevice::WriteOnly);
            reports::exportPdf(r.prepare(), &saida);
            bytes = saida.size();
            // Read inside the loop because the report ends with the iteration; prepared() follows
            // the prepare() call above.
            state.counters["paginas"] = double(r.prepared().pageCount());
        }
        state.counters["bytes"] = double(bytes);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_RelatorioXlsx(benchmark::State &state)
{
    const reports::MemTable &t = vendas();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("vendas.xlsx"));
    try {
        // The table is exported directly, without declarar and its groups. Writing the file to
        // disk is part of the measured time, and the size read afterwards is that of the last
        // export.
        for (auto _ : state)
            reports::exportXlsx(t, arquivo);
        state.counters["bytes"] = double(tamanho(arquivo));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

// The item counts in these names are plain text: they have to follow the 40, 10 and 80 passed in
// the functions above.
BENCHMARK(BM_DanfeNFCeEscPos)->Name("impressao/danfe_nfce_escpos_40_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtratoCFeEscPos)->Name("impressao/extrato_cfe_escpos_10_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DanfeRetratoPdf)->Name("impressao/danfe_retrato_pdf_80_itens")->Unit(benchmark::kMillisecond);
// One iteration is fixed for each of the large reports, so the library does not repeat them to
// reach its minimum time and each figure is a single run.
BENCHMARK(BM_RelatorioPdf)->Name("relatorio/agrupado_100000_linhas_pdf")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RelatorioXlsx)->Name("relatorio/agrupado_100000_linhas_xlsx")->Unit(benchmark::kMillisecond)->Iterations(1);
