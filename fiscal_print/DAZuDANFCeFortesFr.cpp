/*
 * Lays out the consumer receipt of an NFC-e and its cancellation slip, and sends them to a
 * preview, a printer, a PDF file or a byte array. The public print methods choose the note with
 * AtribuirNFe and end in ImprimirInterno, which builds a new layout form for each call. The form's
 * constructor creates named bands and controls for both reports, and the BeforePrint methods find
 * them by name to set text and visibility, so a name must be changed in both places. Items and
 * payments are filled row by row through callbacks while the report is prepared, using fNumItem
 * and fNumPagto as the current positions.
 */
#include "fiscal_print/DAZuDANFCeFortesFr.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "fiscal_print/DAZuDFeReportFortes.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeQRCode.h"
#include "platform/DAZuUtil.h"
#include "platform/Excecao.h"
#include "platform/Validador.h"
#include "platform/reports/Output.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace fiscal_print {

using core::Currency;
using nfe::TNFe;
using reports::Align;
using reports::FontSpec;
using reports::Label;
using reports::Memo;
using reports::Panel;
using reports::Report;
using namespace rl;

namespace {

const QString kNaoEnviada = QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ");
const QString kHomologacao = QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
const QString kSemValor = QStringLiteral("SEM VALOR FISCAL");
const QString kContingencia = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
const QString kPendente = QStringLiteral("Pendente de Autorização");

// The raw amount carries four decimals and the mask cuts it to two: raw 125000 is 12.5 and prints
// as 12,50. A sign in the mask, as in "-,0.00", is printed in front of the amount.
QString dinheiro(Currency v, const QString &mascara = QStringLiteral(",0.00"))
{
    return platform::FormatDecimalBr(v.raw(), 4, mascara);
}

QString dataHora(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Design sizes are given in report pixels; fonts take points.
FontSpec px(double tamanho, bool negrito = false)
{
    // At 96 pixels and 72 points to the inch, one pixel is 0.75 point: size 12 becomes 9 points
    // and size 9 becomes 6.75.
    return fonte(tamanho * 0.75, negrito);
}

// A line with a title at the left and a value at the right, both named.
Panel &par(Panel &p, const QString &nomeLinha, double largura, const FontSpec &f, const QString &nomeTitulo,
           const QString &titulo, const QString &nomeValor)
{
    // Both labels span the full width of the line and differ only in alignment, so no column
    // position has to be worked out. Hiding the panel by its name hides title and value together.
    const double h = reports::lineHeight(f) + 1;
    Panel &linha = p.add<Panel>(nomeLinha, QRectF(0, 0, largura, h));
    Label &t = linha.add<Label>(nomeTitulo, QRectF(0, 0, largura, h));
    t.font = f;
    t.text = titulo;
    Label &v = linha.add<Label>(nomeValor, QRectF(0, 0, largura, h));
    v.font = f;
    v.textAlign = Qt::AlignRight | Qt::AlignTop;
    return linha;
}

} // namespace

// ---------------------------------------------------------------- component

TDAZuNFeDANFCeFortes::TDAZuNFeDANFCeFortes()
{
    FFonteLinhaItem.family = QStringLiteral("Lucida Console");
    FFonteLinhaItem.size = 7;
}

TDAZuNFeDANFCeFortes::~TDAZuNFeDANFCeFortes() = default;

// A note passed in wins, and the component is then not consulted; otherwise the first loaded note
// is used. Only the address is kept, so the note must stay alive until printing ends. Both
// failures are raised before any layout is built.
void TDAZuNFeDANFCeFortes::AtribuirNFe(TNFe *NFe)
{
    if (NFe) {
        FpNFe = NFe;
        return;
    }
    if (!DAZuNFe())
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    if (!NotasFiscais() || NotasFiscais()->Count() == 0)
        throw platform::EDAZuException(QStringLiteral("Nenhuma NFC-e carregada no componente DAZuNFe"));
    FpNFe = &NotasFiscais()->Items(0).NFe();
}

void TDAZuNFeDANFCeFortes::ImprimirDANFE(TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(false, TDAZuNFeDANFCeFiltro::fiNenhum);
}

// The slip is always asked for in its summarised form, which hides the separator band RLBand12.
void TDAZuNFeDANFCeFortes::ImprimirDANFECancelado(TNFe *NFe)
{
    AtribuirNFe(NFe);
    ImprimirCancelado(true, TDAZuNFeDANFCeFiltro::fiNenhum);
}

void TDAZuNFeDANFCeFortes::ImprimirDANFEResumido(TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(true, TDAZuNFeDANFCeFiltro::fiNenhum);
}

void TDAZuNFeDANFCeFortes::ImprimirDANFEPDF(TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(false, TDAZuNFeDANFCeFiltro::fiPDF);
}

// With an array given, the PDF goes into it and the stored PDF file name is not touched.
void TDAZuNFeDANFCeFortes::ImprimirDANFEPDF(QByteArray &pdf, TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(false, TDAZuNFeDANFCeFiltro::fiPDF, &pdf);
}

void TDAZuNFeDANFCeFortes::ImprimirDANFEResumidoPDF(TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(true, TDAZuNFeDANFCeFiltro::fiPDF);
}

void TDAZuNFeDANFCeFortes::ImprimirDANFEResumidoPDF(QByteArray &pdf, TNFe *NFe)
{
    AtribuirNFe(NFe);
    Imprimir(true, TDAZuNFeDANFCeFiltro::fiPDF, &pdf);
}

// The event printout is the same slip as the cancelled receipt.
void TDAZuNFeDANFCeFortes::ImprimirEVENTO(TNFe *NFe)
{
    ImprimirDANFECancelado(NFe);
}

void TDAZuNFeDANFCeFortes::ImprimirEVENTOPDF(TNFe *NFe)
{
    AtribuirNFe(NFe);
    ImprimirCancelado(true, TDAZuNFeDANFCeFiltro::fiPDF);
}

void TDAZuNFeDANFCeFortes::ImprimirEVENTOPDF(QByteArray &pdf, TNFe *NFe)
{
    AtribuirNFe(NFe);
    ImprimirCancelado(true, TDAZuNFeDANFCeFiltro::fiPDF, &pdf);
}

void TDAZuNFeDANFCeFortes::Imprimir(bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream)
{
    ImprimirInterno(false, DanfeResumido, AFiltro, AStream);
}

void TDAZuNFeDANFCeFortes::ImprimirCancelado(bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream)
{
    ImprimirInterno(true, DanfeResumido, AFiltro, AStream);
}

// Turns a layout failure into a page count of 0 and drops the pages already built, so the caller
// has a single test for "nothing to export". Only the PDF path uses it; on the preview and print
// path an exception from prepare goes on to the caller.
int TDAZuNFeDANFCeFortes::Preparar(Report &relatorio)
{
    try {
        return relatorio.prepare().pageCount();
    } catch (const std::exception &) {
        relatorio.prepared().clear();
        return 0;
    }
}

void TDAZuNFeDANFCeFortes::ImprimirInterno(bool Cancelado, bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream)
{
    // A new form for each call means that no text, visibility or row position is left from an
    // earlier document. It lives until this method returns, which the callbacks holding its
    // address depend on.
    auto form = std::make_unique<TDAZuNFeDANFCeFortesFr>(this);
    form->fFiltro = AFiltro;
    Report &relatorio = Cancelado ? form->rlCancelamento : form->rlVenda;
    // Switching item printing off has the same effect as asking for the summarised receipt.
    form->fResumido = DanfeResumido || !ImprimeItens;

    TRLImpressao impressao;
    TDFeReportFortes::AjustarReport(impressao, *this);

    const QString chave = platform::soNumeros(FpNFe->infNFe.ID);
    QString titulo = NomeDocumento();
    // The title doubles as the PDF file name: for a cancelled note it is the key followed by
    // "-cancelado-nfe.xml", and the export below swaps the last extension, giving
    // "-cancelado-nfe.pdf".
    if (titulo.isEmpty())
        titulo = chave + (Cancelado ? QStringLiteral("-cancelado") : QString()) + QStringLiteral("-nfe.xml");
    relatorio.title = titulo;
    impressao.Job.title = titulo;

    // The fill must come before prepare, because it sets the visibility, sizes and band callbacks
    // that the layout pass uses.
    if (Cancelado)
        form->rlCancelamentoBeforePrint();
    else
        form->rlVendaBeforePrint();

    if (AFiltro == TDAZuNFeDANFCeFiltro::fiNenhum) {
        impressao.Job.showDialog = impressao.MostrarDialogo;
        relatorio.prepare();
        if (MostraPreview) {
            reports::PreviewOptions opcoes;
            opcoes.title = titulo;
            // The preview gets the same job as the direct print, so the printer settings are not
            // lost on that path.
            opcoes.job = impressao.Job;
            reports::showPreview(relatorio.prepared(), opcoes);
        } else {
            reports::printTarget().print(relatorio.prepared(), impressao.Job);
        }
        return;
    }
    if (AFiltro != TDAZuNFeDANFCeFiltro::fiPDF)
        return; // HTML export is not offered
    // Zero covers both an empty report and a layout that threw. A byte array passed in is left as
    // it was.
    if (Preparar(relatorio) <= 0) {
        // Nothing to export: the name of an earlier document must not stay behind.
        if (!AStream)
            SetArquivoPDF(QString());
        return;
    }
    reports::PdfInfo info;
    info.title = titulo;
    info.creator = QStringLiteral("Projeto DAZu");
    if (AStream) {
        QBuffer b(AStream);
        b.open(QIODevice::WriteOnly);
        reports::exportPdf(relatorio.prepared(), &b, info);
        return;
    }
    // completeBaseName removes only the last extension, so a title "venda.12.xml" gives
    // "venda.12.pdf".
    const QString arquivo = platform::PathWithDelim(PathPDF()) + QFileInfo(titulo).completeBaseName() + QStringLiteral(".pdf");
    reports::exportPdf(relatorio.prepared(), arquivo, info);
    // The name is stored only after the export has returned, so it is not set for a file whose
    // export threw.
    SetArquivoPDF(arquivo);
}

// ---------------------------------------------------------------- layout

TDAZuNFeDANFCeFortesFr::TDAZuNFeDANFCeFortesFr(TDAZuNFeDANFCeFortes *AOwner) : fDAZuNFeDANFCeFortes(AOwner)
{
    // The page comes first: both builders take their widths from Largura, which reads the page
    // size, margins and scale.
    AjustarPagina();
    CriarVenda();
    CriarCancelamento();
}

TDAZuNFeDANFCeFortesFr::~TDAZuNFeDANFCeFortesFr() = default;

// Valid only once AtribuirNFe has set the pointer; there is no null test here.
TNFe &TDAZuNFeDANFCeFortesFr::NFe() const
{
    return *fDAZuNFeDANFCeFortes->FpNFe;
}

// Printable width in design pixels: paper less both side margins, divided by the scale because the
// drawing is enlarged by it later. A strip of 300 pixels at scale 2 is therefore designed 150
// wide.
double TDAZuNFeDANFCeFortesFr::Largura(const Report &r) const
{
    const auto &p = r.page;
    return reports::mmToPx(p.sizeMM.width() - p.marginsMM.left() - p.marginsMM.right()) / p.scale;
}

void TDAZuNFeDANFCeFortesFr::AjustarPagina()
{
    auto *c = fDAZuNFeDANFCeFortes;
    // Both reports get the same roll, margins and scale, although one call prints only one of
    // them. A NovaEscala of 192 gives a scale of 2; zero or a negative value leaves the scale
    // alone.
    for (Report *r : {&rlVenda, &rlCancelamento}) {
        r->page = reports::PageSetup::roll(c->LarguraBobina, c->FormularioContinuo);
        TDFeReportFortes::AjustarMargem(*r, *c);
        // The design drawn at NovaEscala dots per inch instead of the screen's 96.
        if (c->AlterarEscalaPadrao && c->NovaEscala > 0)
            r->page.scale = double(c->NovaEscala) / 96.0;
    }
}

// A blank protocol number is the one test for "not authorised". It controls the protocol lines,
// the contingency texts and the copy name on the sale receipt.
bool TDAZuNFeDANFCeFortesFr::NaoAutorizada() const
{
    return NFe().procNFe.nProt.trimmed().isEmpty();
}

// With formatting on, 1234 prints as 000001234. Numbers longer than nine digits are not cut.
QString TDAZuNFeDANFCeFortesFr::Numero() const
{
    const QString n = QString::number(NFe().Ide.nNF);
    return fDAZuNFeDANFCeFortes->FormatarNumeroDocumento ? n.rightJustified(9, QLatin1Char('0')) : n;
}

QString TDAZuNFeDANFCeFortesFr::Serie() const
{
    return QString::number(NFe().Ide.serie).rightJustified(3, QLatin1Char('0'));
}

// Keeps only the digits of the note's id, so a letter prefix in it does not reach the printed key.
QString TDAZuNFeDANFCeFortesFr::Chave() const
{
    return platform::soNumeros(NFe().infNFe.ID);
}

QString TDAZuNFeDANFCeFortesFr::TextoQRCode() const
{
    const TNFe &n = NFe();
    // A QR text already stored in the note is used as it stands, so a reprint shows the same code.
    // Only without one is the text computed, and only then is the component required.
    const QString armazenado = n.infNFeSupl.qrCode.trimmed();
    if (!armazenado.isEmpty())
        return armazenado;
    auto *componente = fDAZuNFeDANFCeFortes->DAZuNFe();
    if (!componente)
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    // A foreign id takes precedence and is passed on unchanged; a CPF or CNPJ is reduced to its
    // digits.
    const QString destinatario = !n.Dest.idEstrangeiro.isEmpty() ? n.Dest.idEstrangeiro : platform::soNumeros(n.Dest.CNPJCPF);
    return nfe::GetURLQRCode(*componente, n.Ide.cUF, n.Ide.tpAmb, Chave(), destinatario, n.Ide.dEmi, n.Total.ICMSTot.vNF,
                             n.Total.ICMSTot.vICMS, n.signature.DigestValue, n.infNFe.Versao);
}

// The same rule as for the QR text: the address stored in the note comes first, and the component
// is needed only to work one out.
QString TDAZuNFeDANFCeFortesFr::URLConsulta() const
{
    const TNFe &n = NFe();
    if (!n.infNFeSupl.urlChave.isEmpty())
        return n.infNFeSupl.urlChave;
    auto *componente = fDAZuNFeDANFCeFortes->DAZuNFe();
    if (!componente)
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    return nfe::GetURLConsultaNFCe(*componente, n.Ide.cUF, n.Ide.tpAmb, n.infNFe.Versao);
}

// The four separating spaces are added even when the fields are empty, so an absent address is not
// an empty string. A caller that wants to hide it has to trim before testing.
QString TDAZuNFeDANFCeFortesFr::EnderecoDestinatario() const
{
    const auto &e = NFe().Dest.EnderDest;
    return e.xLgr.trimmed() + QLatin1Char(' ') + e.nro.trimmed() + QLatin1Char(' ') + e.xCpl.trimmed() + QLatin1Char(' ') +
           e.xBairro.trimmed() + QLatin1Char(' ') + e.xMun.trimmed();
}

// Creates the bands once, with their fixed wording. Texts that depend on the note stay empty until
// the BeforePrint methods fill them, and many heights start at 0 for the same reason.
void TDAZuNFeDANFCeFortesFr::CriarVenda()
{
    Report &r = rlVenda;
    const double w = Largura(r);
    const FontSpec f = px(9);
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbDadosCliche"), w);
        // Logo and issuer texts share one panel, so rlVendaBeforePrint can place them side by side
        // or one above the other just by changing their rectangles.
        Panel &topo = c.add<Panel>(QStringLiteral("pTopo"), QRectF(0, 0, w, 0));
        Panel &logo = topo.add<Panel>(QStringLiteral("pLogo"), QRectF(0, 0, w, 0));
        logo.add<reports::Image>(QStringLiteral("imgLogo"), QRectF(0, 0, 0, 0));
        Coluna &cliche = topo.add<Coluna>(QStringLiteral("pCliche"), QRectF(0, 0, w, 0));
        texto(cliche, QStringLiteral("lNomeFantasia"), w, px(12, true), Qt::AlignHCenter);
        texto(cliche, QStringLiteral("lRazaoSocial"), w, f, Qt::AlignHCenter);
        texto(cliche, QStringLiteral("lEndereco"), w, f, Qt::AlignHCenter);
    }
    novaBanda(r, QStringLiteral("rlbMsgDANFe"), w)
        .add<Memo>(QStringLiteral("lMsgDANFCe"), QRectF(0, 0, w, 0));
    {
        auto &m = ctl<Memo>(r, QStringLiteral("lMsgDANFCe"));
        m.font = px(7, true);
        m.textAlign = Qt::AlignHCenter | Qt::AlignTop;
        m.text = QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbMsgContingencia"), w);
        Memo &m = texto(c, QStringLiteral("lMsgContingencia"), w, px(9, true), Qt::AlignHCenter);
        m.background = QColor(192, 192, 192);
        espaco(c, QStringLiteral("pGapContingencia"), 2).background = QColor(192, 192, 192);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbLegenda"), w);
        texto(c, QStringLiteral("lLegendaItens"), w, px(9, true), Qt::AlignRight);
    }
    {
        reports::SubDetail &s = r.addSubDetail(QStringLiteral("rlsbDetItem"));
        // The count is read when the report is prepared, not while it is being built. The index
        // given to onRecord starts at 0 and is passed on starting at 1; rlsbDetItemDataRecord
        // turns it back.
        s.recordCount = [this] { return NFe().Det.Count(); };
        s.onRecord = [this](int i) { rlsbDetItemDataRecord(i + 1); };
        Coluna &c = s.detail.add<Coluna>(QStringLiteral("rlsbDetItem_col"), QRectF(0, 0, w, 0));
        const FontSpec fi = fDAZuNFeDANFCeFortes->FonteLinhaItem();
        Coluna &det = c.add<Coluna>(QStringLiteral("rlbDetItem"), QRectF(0, 0, w, 0));
        texto(det, QStringLiteral("mLinhaItem"), w, fi);
        Panel &linha = det.add<Panel>(QStringLiteral("pLinhaTotalItem"), QRectF(0, 0, w, 0));
        // The quantity text leaves 60 pixels free at the right for the item total. The total's
        // label spans the whole line and sits at the bottom, so it stays beside the last line when
        // the text wraps.
        Memo &m2 = linha.add<Memo>(QStringLiteral("mLinhaTotalItem"), QRectF(0, 0, w - 60, 0));
        m2.font = fi;
        Label &tot = linha.add<Label>(QStringLiteral("lTotalItem"), QRectF(0, 0, w, reports::lineHeight(fi) + 1));
        tot.font = fi;
        tot.align = Align::Bottom;
        tot.textAlign = Qt::AlignRight | Qt::AlignTop;
        // Discount, freight and surcharge each have a block of two lines, the amount and the net
        // value. The blocks are hidden through their container, while the net line of the first
        // two can also be hidden alone.
        Coluna &desc = c.add<Coluna>(QStringLiteral("rlbDescItem"), QRectF(0, 0, w, 0));
        par(desc, QStringLiteral("pDescItem1"), w, fi, QStringLiteral("lTitDesconto"), QStringLiteral("Desconto"), QStringLiteral("lDesconto"));
        par(desc, QStringLiteral("pDescItem2"), w, fi, QStringLiteral("lTitDescValLiq"), QStringLiteral("Valor Líquido"),
            QStringLiteral("lDescValLiq"));
        Coluna &frete = c.add<Coluna>(QStringLiteral("rlbFreteItem"), QRectF(0, 0, w, 0));
        par(frete, QStringLiteral("pFreteItem1"), w, f, QStringLiteral("lTitFreteItem"), QStringLiteral("Frete"), QStringLiteral("lFreteItem"));
        par(frete, QStringLiteral("pFreteItem2"), w, f, QStringLiteral("lTitFreteItemValLiq"), QStringLiteral("Valor Líquido"),
            QStringLiteral("lFreteItemValLiq"));
        Coluna &outro = c.add<Coluna>(QStringLiteral("rlbOutroItem"), QRectF(0, 0, w, 0));
        par(outro, QStringLiteral("pOutroItem1"), w, fi, QStringLiteral("lTitAcrescimo"), QStringLiteral("Acréscimo"), QStringLiteral("lOutro"));
        par(outro, QStringLiteral("pOutroItem2"), w, fi, QStringLiteral("lTitOutroValLiq"), QStringLiteral("Valor Líquido"),
            QStringLiteral("lOutroValLiq"));
        s.footer.add<Panel>(QStringLiteral("rlbGap"), QRectF(0, 0, w, 2));
    }
    {
        // Each total is a panel of its own with its own name, so rlbTotaisBeforePrint can remove
        // single rows.
        Coluna &c = novaBanda(r, QStringLiteral("rlbTotais"), w);
        const FontSpec fb = px(9, true);
        Coluna &total = c.add<Coluna>(QStringLiteral("rlbTotal"), QRectF(0, 0, w, 0));
        par(total, QStringLiteral("pQtdItens"), w, fb, QStringLiteral("lQtdItens"), QStringLiteral("QTD. TOTAL DE ITENS"),
            QStringLiteral("lQtdTotalItensVal"));
        par(total, QStringLiteral("pTotal"), w, fb, QStringLiteral("lTitTotal"), QStringLiteral("VALOR TOTAL R$"), QStringLiteral("lTotal"));
        par(c, QStringLiteral("rlbTotalDesconto"), w, f, QStringLiteral("lTitTotalDesconto"), QStringLiteral("Descontos R$"),
            QStringLiteral("lTotalDesconto"));
        par(c, QStringLiteral("rlbTotalFrete"), w, f, QStringLiteral("lTitTotalFrete"), QStringLiteral("Frete R$"), QStringLiteral("lTotalFrete"));
        par(c, QStringLiteral("rlbTotalAcrescimo"), w, f, QStringLiteral("lTitTotalAcrescimo"), QStringLiteral("Acréscimos R$"),
            QStringLiteral("lTotalAcrescimo"));
        par(c, QStringLiteral("rlbTotalAPagar"), w, fb, QStringLiteral("lTitTotalAPagar"), QStringLiteral("VALOR A PAGAR R$"),
            QStringLiteral("lTotalAPagar"));
        par(c, QStringLiteral("rlbPagamentoTitulo"), w, f, QStringLiteral("lTitFormaPagto"), QStringLiteral("FORMA DE PAGAMENTO"),
            QStringLiteral("lTitValorPago"));
        // The helper sets no text for the value side, so this column heading is filled in
        // afterwards.
        ctl<Label>(r, QStringLiteral("lTitValorPago")).text = QStringLiteral("Valor Pago");
        ctl<Label>(r, QStringLiteral("lTotalDesconto")).font.bold = true;
        ctl<Label>(r, QStringLiteral("lTotalFrete")).font.bold = true;
        ctl<Label>(r, QStringLiteral("lTotalAcrescimo")).font.bold = true;
    }
    {
        reports::SubDetail &s = r.addSubDetail(QStringLiteral("rlsbPagamentos"));
        s.recordCount = [this] { return NFe().pag.Count(); };
        s.onRecord = [this](int i) { rlsbPagamentosDataRecord(i + 1); };
        Coluna &c = s.detail.add<Coluna>(QStringLiteral("rlsbPagamentos_col"), QRectF(0, 0, w, 0));
        par(c, QStringLiteral("rlbPagamento"), w, f, QStringLiteral("lMeioPagamento"), QString(), QStringLiteral("lPagamento"));
        // Change belongs to the footer so that it prints once after the last payment, not with
        // each one.
        Coluna &t = s.footer.add<Coluna>(QStringLiteral("rlsbPagamentos_rodape"), QRectF(0, 0, w, 0));
        par(t, QStringLiteral("rlbTroco"), w, f, QStringLiteral("lTitTroco"), QStringLiteral("Troco R$"), QStringLiteral("lTroco"));
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbChaveDeAcesso"), w);
        texto(c, QStringLiteral("lTitConsulteChave"), w, px(9, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("lURLConsulta"), w, px(13), Qt::AlignHCenter);
        texto(c, QStringLiteral("lChaveDeAcesso"), w, f, Qt::AlignHCenter);
    }
    {
        // The consumer fields exist twice: here, and with the suffix "1" in the lateral band
        // below. rlVendaBeforePrint shows only one of the two bands.
        Coluna &c = novaBanda(r, QStringLiteral("rlbConsumidor"), w);
        texto(c, QStringLiteral("lConsumidor"), w, px(9, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("lNomeConsumidor"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lEnderecoConsumidor"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lNumeroSerie"), w, px(9, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("lProtocolo"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lDataAutorizacao"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lContingencia"), w, px(9, true), Qt::AlignHCenter);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbMensagemFiscal"), w);
        texto(c, QStringLiteral("lCancelada"), w, px(12, true), Qt::AlignHCenter, QStringLiteral("NFC-e CANCELADA"));
        texto(c, QStringLiteral("lMensagemFiscal"), w, f, Qt::AlignHCenter);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbQRCode"), w);
        c.add<reports::QRCode>(QStringLiteral("imgQRCode"), QRectF(0, 0, w, 137));
    }
    {
        reports::Band &lat = r.addBand(QStringLiteral("rlbQRLateral"), 144);
        // Automatic growth is off because rlbQRLateralBeforePrint works out the height of this
        // band itself.
        lat.growToContent = false;
        Panel &img = lat.add<Panel>(QStringLiteral("rlpImgQRCodeLateral"), QRectF(0, 0, 144, 144));
        img.add<reports::QRCode>(QStringLiteral("imgQRCodeLateral"), QRectF(0, 0, 144, 144));
        // The texts start 2 pixels after the 144-pixel code and take what is left: on a width of
        // 280 they get 134.
        Coluna &dados = lat.add<Coluna>(QStringLiteral("rlpDadosQRCodeLateral"), QRectF(146, 0, w - 146, 0));
        const double wd = w - 146;
        // These names must equal the plain ones plus "1", since the fill methods build them by
        // adding that suffix.
        for (const auto &[nome, negrito] :
             {std::pair{QStringLiteral("lConsumidor1"), true}, std::pair{QStringLiteral("lNomeConsumidor1"), true},
              std::pair{QStringLiteral("lEnderecoConsumidor1"), false}, std::pair{QStringLiteral("lNumeroSerie1"), true},
              std::pair{QStringLiteral("lProtocolo1"), true}, std::pair{QStringLiteral("lDataAutorizacao1"), true},
              std::pair{QStringLiteral("lContingencia1"), true}, std::pair{QStringLiteral("lMensagemFiscal1"), false}})
            texto(dados, nome, wd, px(8, negrito));
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbRodape"), w);
        Coluna &gap = c.add<Coluna>(QStringLiteral("pGap6"), QRectF(0, 0, w, 0));
        texto(gap, QStringLiteral("lObservacoes"), w, f);
        texto(gap, QStringLiteral("lTitLei12741"), w, f);
        // This is the default credit line; rlbRodapeBeforePrint replaces it when Sistema has a
        // value.
        Memo &s = texto(gap, QStringLiteral("lSistema"), w, px(8, true), Qt::AlignRight, QStringLiteral("Projeto DAZu  "));
        s.font.italic = true;
        espaco(c, QStringLiteral("pGapEspacofinalVenda"), 0);
    }
}

// Same approach as CriarVenda for the cancellation slip, but with no item or payment rows. The
// control names are separate ones, and rlCancelamentoBeforePrint fills them all in one pass.
void TDAZuNFeDANFCeFortesFr::CriarCancelamento()
{
    Report &r = rlCancelamento;
    const double w = Largura(r);
    const FontSpec f = px(9);
    {
        Coluna &c = novaBanda(r, QStringLiteral("RLBand11"), w);
        c.add<reports::Image>(QStringLiteral("RLImage2"), QRectF(0, 0, w, 0)).visible = false;
        texto(c, QStringLiteral("lNomeFantasiaCanc"), w, px(15, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("lRazaoSocialCanc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lEmitCNPJ_IE_IM_Camc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lEnderecoCanc"), w, f, Qt::AlignHCenter);
        traco(c, QStringLiteral("rlsCabecalhoCanc"), w, false).penWidth = 2;
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("RLBand10"), w);
        texto(c, QStringLiteral("RLLabel1"), w, px(11, true), Qt::AlignHCenter, QStringLiteral("DANFE NFC-e - Documento Auxiliar"));
        texto(c, QStringLiteral("RLLabel2"), w, px(11, true), Qt::AlignHCenter,
              QStringLiteral("da Nota Fiscal Eletrônica para Consumidor Final"));
        texto(c, QStringLiteral("RLLabel3"), w, px(11, true), Qt::AlignHCenter, QStringLiteral("DOCUMENTO CANCELADO"));
    }
    traco(novaBanda(r, QStringLiteral("RLBand12"), w), QStringLiteral("rlsTitulosCanc"), w, false).penWidth = 2;
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbMensagemContribuinteCanc"), w);
        traco(c, QStringLiteral("rlsContribuinteCanc"), w, false);
        texto(c, QStringLiteral("lTitContribuinteCanc"), w, px(8, true), Qt::AlignHCenter,
              QStringLiteral("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE"));
        texto(c, QStringLiteral("lObservacoesCanc"), w, f);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbConsumidorCanc"), w);
        traco(c, QStringLiteral("rlsConsumidorCanc"), w, false);
        texto(c, QStringLiteral("lTitConsumidorCanc"), w, px(9, true), Qt::AlignHCenter, QStringLiteral("CONSUMIDOR"));
        texto(c, QStringLiteral("lCPF_CNPJ_ID_Canc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lEnderecoConsumidorCanc"), w, f, Qt::AlignHCenter);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbMensagemFiscalCanc"), w);
        traco(c, QStringLiteral("rlsMensagemFiscalCanc"), w, false);
        texto(c, QStringLiteral("lMensagemFiscalCanc"), w, px(8, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("lNumeroSerieCanc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lEmissaoViaCanc"), w, f, Qt::AlignHCenter);
        traco(c, QStringLiteral("rlsChaveCanc"), w, false);
        texto(c, QStringLiteral("lTitConsulteChaveCanc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lTitChaveAcessoCanc"), w, px(9, true), Qt::AlignHCenter, QStringLiteral("CHAVE DE ACESSO"));
        texto(c, QStringLiteral("lChaveDeAcessoCanc"), w, f, Qt::AlignHCenter);
        texto(c, QStringLiteral("lCanceladaCanc"), w, px(12, true), Qt::AlignHCenter);
        texto(c, QStringLiteral("rllFisco"), w, f, Qt::AlignHCenter);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbRodapeCanc"), w);
        traco(c, QStringLiteral("rlsRodapeCanc"), w, false);
        texto(c, QStringLiteral("lTitQRCodeCanc"), w, px(9, true), Qt::AlignHCenter, QStringLiteral("Consulta via leitor de QR Code"));
        c.add<reports::QRCode>(QStringLiteral("imgQRCodeCanc"), QRectF(0, 0, w, 137));
        texto(c, QStringLiteral("lProtocoloCanc"), w, px(8, true), Qt::AlignHCenter);
        Memo &s = texto(c, QStringLiteral("lSistemaCanc"), w, px(8, true), Qt::AlignRight, QStringLiteral("Projeto DAZu"));
        s.font.italic = true;
        espaco(c, QStringLiteral("pGapEspacofinalCancelamento"), 0);
    }
}

// ---- sale report

void TDAZuNFeDANFCeFortesFr::rlVendaBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const double w = Largura(r);
    fNumItem = fNumPagto = 0;
    // The blank space at the end of the paper was created with height 0 and gets its real size
    // here.
    r.find(QStringLiteral("pGapEspacofinalVenda"))->rect.setHeight(c->EspacoFinal);

    // Item lines in the item font; the second line and the total only in the two-line forms.
    ctl<Memo>(r, QStringLiteral("mLinhaItem")).font = c->FonteLinhaItem();
    ctl<Memo>(r, QStringLiteral("mLinhaTotalItem")).font = c->FonteLinhaItem();
    r.find(QStringLiteral("pLinhaTotalItem"))->visible = !c->ImprimeEmUmaLinha();

    // Issuer
    auto &fantasia = ctl<Memo>(r, QStringLiteral("lNomeFantasia"));
    fantasia.visible = c->ImprimeNomeFantasia;
    fantasia.text = n.Emit.xFant;
    ctl<Memo>(r, QStringLiteral("lRazaoSocial")).text =
        QStringLiteral("CNPJ: ") + platform::FormatarCNPJ(n.Emit.CNPJCPF) + QLatin1Char(' ') + n.Emit.xNome;
    const auto &e = n.Emit.EnderEmit;
    // Each optional part brings its own separator, so an empty field leaves no stray comma or
    // dash. Street "Rua A", number "10", district "Centro" and state "SP", without a city, give
    // "Rua A, 10 Centro - SP".
    QString endereco = e.xLgr;
    if (!e.nro.isEmpty())
        endereco += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty())
        endereco += QLatin1Char(' ') + e.xCpl;
    if (!e.xBairro.isEmpty())
        endereco += QLatin1Char(' ') + e.xBairro;
    if (!e.xMun.isEmpty())
        endereco += QStringLiteral(" - ") + e.xMun;
    if (!e.UF.isEmpty())
        endereco += QStringLiteral(" - ") + e.UF;
    if (e.CEP > 0)
        endereco += QLatin1Char(' ') + platform::FormatarCEP(e.CEP);
    if (!e.fone.isEmpty())
        endereco += QStringLiteral(" Fone: ") + platform::FormatarFone(e.fone);
    // The state goes along because the layout of a state registration number differs from state to
    // state.
    if (!n.Emit.IE.isEmpty())
        endereco += QStringLiteral(" I.E.: ") + platform::FormatarIE(n.Emit.IE, e.UF);
    ctl<Memo>(r, QStringLiteral("lEndereco")).text = endereco;

    // Logo
    auto &img = ctl<reports::Image>(r, QStringLiteral("imgLogo"));
    auto &logo = ctl<Panel>(r, QStringLiteral("pLogo"));
    auto &cliche = ctl<Panel>(r, QStringLiteral("pCliche"));
    // Without a logo that loads, the panel is hidden and the issuer texts keep the full-width
    // position given by CriarVenda.
    logo.visible = TDFeReportFortes::CarregarLogo(img, c->Logo);
    img.autoSize = c->ExpandeLogoMarca;
    if (logo.visible) {
        if (c->ImprimeLogoLateral) {
            logo.rect = QRectF(0, 0, c->TamanhoLogoWidth, c->TamanhoLogoHeight);
            img.rect = logo.rect;
            img.center = true;
            // With a width of 280 and a logo 80 wide, the texts start at 82 and are 198 wide. Each
            // text was created at full width and centred, so the loop below has to narrow and
            // left-align them one by one.
            cliche.rect = QRectF(c->TamanhoLogoWidth + 2, 0, w - c->TamanhoLogoWidth - 2, 0);
            for (auto &m : cliche.controls) {
                m->rect.setWidth(cliche.rect.width());
                m->textAlign = Qt::AlignLeft | Qt::AlignTop;
            }
        } else {
            logo.rect = QRectF(0, 0, w, c->TamanhoLogoHeight);
            // Stacked form: the logo is centred, at 100 for a logo of 80 on a width of 280, and
            // the issuer texts start right below its height.
            img.rect = QRectF((w - c->TamanhoLogoWidth) / 2, 0, c->TamanhoLogoWidth, c->TamanhoLogoHeight);
            cliche.rect = QRectF(0, c->TamanhoLogoHeight, w, 0);
        }
        if (c->ExpandeLogoMarca)
            TDFeReportFortes::AjustarLogo(img, c->ExpandeLogoMarcaConfig());
    }

    // QR code and the consumer texts, plain or lateral
    const bool lateral = c->ImprimeQRCodeLateral;
    r.findBand(QStringLiteral("rlbConsumidor"))->visible = !lateral;
    r.findBand(QStringLiteral("rlbQRCode"))->visible = !lateral;
    r.findBand(QStringLiteral("rlbQRLateral"))->visible = lateral;
    // Computed once and given to both codes; the visibility set above decides which of them
    // prints.
    const QString qr = TextoQRCode();
    ctl<reports::QRCode>(r, QStringLiteral("imgQRCode")).text = qr;
    ctl<reports::QRCode>(r, QStringLiteral("imgQRCodeLateral")).text = qr;
    rlbConsumidorBeforePrint();

    rlbMsgContingenciaBeforePrint();
    rlbLegendaBeforePrint();
    rlbTotaisBeforePrint();
    // These three handlers run again or for the first time when their band is about to print, so
    // they must give the same result however often they are called.
    r.findBand(QStringLiteral("rlbChaveDeAcesso"))->beforeBandPrint = [this](reports::Band &) { rlbChaveDeAcessoBeforePrint(); };
    r.findBand(QStringLiteral("rlbQRLateral"))->beforeBandPrint = [this](reports::Band &) { rlbQRLateralBeforePrint(); };
    r.findBand(QStringLiteral("rlbRodape"))->beforeBandPrint = [this](reports::Band &) { rlbRodapeBeforePrint(); };
    // Called directly as well, because it fills the number, contingency and fiscal texts, which
    // sit in other bands. That way they do not depend on when the access key band prints, and the
    // lateral band can measure them.
    rlbChaveDeAcessoBeforePrint();
}

void TDAZuNFeDANFCeFortesFr::rlbConsumidorBeforePrint()
{
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const bool lateral = fDAZuNFeDANFCeFortes->ImprimeQRCodeLateral;
    // The suffix selects the lateral set of controls; the other set is not filled, as its band is
    // hidden.
    const QString sfx = lateral ? QStringLiteral("1") : QString();
    auto &cons = ctl<Memo>(r, QStringLiteral("lConsumidor") + sfx);
    auto &nome = ctl<Memo>(r, QStringLiteral("lNomeConsumidor") + sfx);
    auto &end = ctl<Memo>(r, QStringLiteral("lEnderecoConsumidor") + sfx);
    const QString doc = n.Dest.CNPJCPF.trimmed();
    // A foreign id comes before a CPF or CNPJ. Those two are told apart by length, under 12
    // characters being a CPF (11 digits, against 14 for a CNPJ), so the document is expected
    // without punctuation.
    if (!n.Dest.idEstrangeiro.isEmpty() || !doc.isEmpty()) {
        if (!n.Dest.idEstrangeiro.isEmpty())
            cons.text = QStringLiteral("CONSUMIDOR Id. Estrangeiro: ") + n.Dest.idEstrangeiro;
        else if (doc.size() < 12)
            cons.text = QStringLiteral("CONSUMIDOR CPF: ") + platform::FormatarCPF(doc);
        else
            cons.text = QStringLiteral("CONSUMIDOR CNPJ: ") + platform::FormatarCNPJ(doc);
        nome.visible = !n.Dest.xNome.trimmed().isEmpty();
        nome.text = n.Dest.xNome;
    } else {
        cons.text = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        nome.visible = false;
    }
    end.text = EnderecoDestinatario();
    // The trim matters: the address of an unidentified consumer still holds its separating spaces.
    end.visible = !end.text.trimmed().isEmpty();

    auto &prot = ctl<Memo>(r, QStringLiteral("lProtocolo") + sfx);
    auto &data = ctl<Memo>(r, QStringLiteral("lDataAutorizacao") + sfx);
    if (NaoAutorizada()) {
        prot.text.clear();
        data.text.clear();
        prot.visible = data.visible = false;
    } else {
        prot.visible = true;
        prot.text = QStringLiteral("Protocolo de Autorização: ") + n.procNFe.nProt;
        // A protocol can come without a usable receipt time; then only the date line is hidden.
        data.visible = n.procNFe.dhRecbto.isValid();
        data.text = QStringLiteral("Data de Autorização ") + dataHora(n.procNFe.dhRecbto);
    }
}

void TDAZuNFeDANFCeFortesFr::rlbChaveDeAcessoBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const bool lateral = c->ImprimeQRCodeLateral;
    const QString sfx = lateral ? QStringLiteral("1") : QString();
    // The copy name is printed only while the note has no protocol. It carries its own leading
    // space, so an authorised note ends right after the issue time.
    const QString via = NaoAutorizada() ? QStringLiteral(" Via ") + (c->ViaConsumidor ? QStringLiteral("Consumidor") : QStringLiteral("Empresa"))
                                        : QString();
    auto &cont = ctl<Memo>(r, QStringLiteral("lContingencia") + sfx);
    auto &fiscal = ctl<Memo>(r, QStringLiteral("lMensagemFiscal") + sfx);
    QStringList linhasFiscal, linhasCont;
    if (n.Ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
        linhasFiscal << kHomologacao << kSemValor;
    // The authority's message is added even when empty; the trimmed test below then hides the
    // control if nothing else was put in it.
    linhasFiscal << n.procNFe.xMsg;
    // The contingency lines go away once a protocol is there, even though the emission type stays
    // the same.
    if (n.Ide.tpEmis != dfe::TdznTipoEmissao::teNormal && NaoAutorizada())
        linhasCont << kContingencia << kPendente;
    fiscal.text = linhasFiscal.join(QLatin1Char('\n'));
    cont.text = linhasCont.join(QLatin1Char('\n'));
    fiscal.visible = !fiscal.text.trimmed().isEmpty();
    cont.visible = !cont.text.trimmed().isEmpty();

    const QString emissao = dataHora(n.Ide.dEmi);
    auto &ns = ctl<Memo>(r, QStringLiteral("lNumeroSerie") + sfx);
    // The narrow column beside the code gets one piece per line; the full-width form puts number,
    // series, time and copy on one line.
    if (lateral)
        ns.text = QStringLiteral("NFC-e nº ") + Numero() + QStringLiteral(" \nSérie ") + Serie() + QStringLiteral(" \n") + emissao +
                  QLatin1Char('\n') + via;
    else
        ns.text = QStringLiteral("NFC-e nº ") + Numero() + QStringLiteral(" Série ") + Serie() + QLatin1Char(' ') + emissao + via;

    ctl<Memo>(r, QStringLiteral("lTitConsulteChave")).text = QStringLiteral("Consulte pela Chave de Acesso em");
    auto &url = ctl<Memo>(r, QStringLiteral("lURLConsulta"));
    url.text = URLConsulta();
    // The size is reset before shrinking, because this method runs more than once and would
    // otherwise start from a font already reduced.
    url.font = px(13);
    TDFeReportFortes::DiminuirFonteSeNecessario(url, 5);
    auto &chave = ctl<Memo>(r, QStringLiteral("lChaveDeAcesso"));
    // Only a normal emission without a status counts as not sent. A contingency note without a
    // status still shows its key, so that it can be consulted later.
    if (n.Ide.tpEmis == dfe::TdznTipoEmissao::teNormal && n.procNFe.cStat == 0) {
        chave.text = kNaoEnviada;
        chave.color = Qt::red;
    } else {
        chave.text = dfe::FormatarChaveAcesso(Chave());
        chave.color = Qt::black;
    }
    r.find(QStringLiteral("lCancelada"))->visible = c->NFeCancelada;
}

// Test environment alone gives two lines, a contingency still waiting for its protocol gives two
// others, and both together give four. The text control is hidden when no line applies.
void TDAZuNFeDANFCeFortesFr::rlbMsgContingenciaBeforePrint()
{
    const TNFe &n = NFe();
    auto *banda = rlVenda.findBand(QStringLiteral("rlbMsgContingencia"));
    const bool homologacao = n.Ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao;
    banda->visible = n.Ide.tpEmis != dfe::TdznTipoEmissao::teNormal || homologacao;
    QStringList linhas;
    if (homologacao)
        linhas << kHomologacao << kSemValor;
    if (n.Ide.tpEmis != dfe::TdznTipoEmissao::teNormal && NaoAutorizada())
        linhas << kContingencia << kPendente;
    auto &m = ctl<Memo>(rlVenda, QStringLiteral("lMsgContingencia"));
    m.text = linhas.join(QLatin1Char('\n'));
    m.visible = !linhas.isEmpty();
}

void TDAZuNFeDANFCeFortesFr::rlbLegendaBeforePrint()
{
    rlVenda.findBand(QStringLiteral("rlbLegenda"))->visible = !fResumido;
    auto &l = ctl<Memo>(rlVenda, QStringLiteral("lLegendaItens"));
    // The width is that of the control less 10 pixels, measured in its own font, so the headings
    // follow the paper width.
    l.text = TDFeReportFortes::EspacejarTextoGrafico(QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total"),
                                                      int(l.rect.width()) - 10, l.font);
}

// There is one set of item controls, filled again for each row. The position must be set first,
// because the four methods below use it to pick the item.
void TDAZuNFeDANFCeFortesFr::rlsbDetItemDataRecord(int RecNo)
{
    fNumItem = RecNo - 1;
    rlbDetItemBeforePrint();
    rlbDescItemBeforePrint();
    rlbFreteItemBeforePrint();
    rlbOutroItemBeforePrint();
    rlVenda.find(QStringLiteral("rlbGap"))->visible = !fResumido;
}

void TDAZuNFeDANFCeFortesFr::rlsbPagamentosDataRecord(int RecNo)
{
    // As with the items, the position has to be set before the fill method reads the payment.
    fNumPagto = RecNo - 1;
    rlbPagamentoBeforePrint();
}

// Finds the longest description that fits by trial: starting at 10 characters, it adds one at a
// time until the whole line reaches the memo width less 40, or until 1000 characters. A short
// description is padded, so "CAFE" at length 10 gets six spaces, which pushes the quantity and
// total after it to the right and makes the loop end. A memo of 40 pixels or less gives an empty
// text.
QString TDAZuNFeDANFCeFortesFr::AjustarDescricaoAteTamanhoMaximo(const QString &modelo, const QString &xProd) const
{
    const auto &memo = dynamic_cast<const Memo &>(*const_cast<Report &>(rlVenda).find(QStringLiteral("mLinhaItem")));
    const double limite = memo.rect.width() - 40;
    const QString desc = xProd.trimmed();
    QString resultado;
    int tamanho = 9;
    while (reports::textWidth(resultado, memo.font) < limite && tamanho < 1000) {
        ++tamanho;
        // The template is copied on each turn because replace changes the string it is called on,
        // and the placeholder would be gone on the next one.
        resultado = QString(modelo).replace(QStringLiteral("[DesProd]"), desc.left(tamanho).leftJustified(tamanho, QLatin1Char(' ')));
    }
    return resultado;
}

void TDAZuNFeDANFCeFortesFr::rlbDetItemBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    r.find(QStringLiteral("rlbDetItem"))->visible = !fResumido;
    auto &m1 = ctl<Memo>(r, QStringLiteral("mLinhaItem"));
    auto &m2 = ctl<Memo>(r, QStringLiteral("mLinhaTotalItem"));
    auto &tot = ctl<Label>(r, QStringLiteral("lTotalItem"));
    // The controls still hold the previous item, so they are emptied before the summarised form
    // leaves early.
    m1.text.clear();
    m2.text.clear();
    tot.text.clear();
    if (fResumido)
        return;
    const auto &item = n.Det.Items(fNumItem);
    const auto &p = item.Prod;
    const QString numero = QString::number(p.nItem).rightJustified(3, QLatin1Char('0'));
    const QString codigo = c->ManterCodigo(p.cEAN, p.cProd);
    const QString qtd = c->FormatarQuantidadeItem(p.qCom);
    const QString un = p.uCom.trimmed();
    const QString vun = c->FormatarValorUnitarioItem(p.vUnCom, p.qCom, p.vProd);
    const QString total = dinheiro(p.vProd);
    const double w2 = m2.rect.width() - 10;
    if (c->ImprimeEmUmaLinha()) {
        // In the one-line form everything goes into the first memo, in the pattern "001 code
        // description 2 UN X 5,00 10,00". Only the description gives way to fit, and the second
        // line stays hidden.
        m1.text = AjustarDescricaoAteTamanhoMaximo(numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + QStringLiteral("[DesProd] ") + qtd +
                                                       QLatin1Char(' ') + un + QStringLiteral(" X ") + vun + QLatin1Char(' ') + total,
                                                   p.xProd);
        return;
    }
    if (c->ImprimeEmDuasLinhas()) {
        m1.text = AjustarDescricaoAteTamanhoMaximo(numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + QStringLiteral("[DesProd]"),
                                                   p.xProd);
    } else {
        // Outside the one-line and two-line forms the description is not cut, and the item's
        // additional information follows it if there is any.
        m1.text = numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + p.xProd.trimmed();
        const QString adicional = c->ManterinfAdProd(n, fNumItem);
        if (!adicional.trimmed().isEmpty())
            m1.text += adicional;
    }
    m2.text = TDFeReportFortes::EspacejarTextoGrafico(QStringLiteral("| ") + qtd + QLatin1Char('|') + un + QStringLiteral(" X ") + vun +
                                                          QLatin1Char('|'),
                                                      int(w2), m2.font);
    tot.text = total;
}

// The net value is shown once per item, in the last adjustment block that applies. An item with
// discount and freight therefore prints the discount without a net line, and the freight block
// below carries it.
void TDAZuNFeDANFCeFortesFr::rlbDescItemBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const auto &p = n.Det.Items(fNumItem).Prod;
    const Currency desconto = c->CalcularValorDescontoItem(n, fNumItem);
    r.find(QStringLiteral("rlbDescItem"))->visible = !fResumido && c->ImprimeDescAcrescItem && desconto > Currency();
    ctl<Label>(r, QStringLiteral("lDesconto")).text = dinheiro(desconto, QStringLiteral("-,0.00"));
    const bool liquido = (p.vFrete + p.vSeg + p.vOutro) <= Currency();
    r.find(QStringLiteral("pDescItem2"))->visible = liquido;
    ctl<Label>(r, QStringLiteral("lDescValLiq")).text = dinheiro(c->CalcularValorLiquidoItem(n, fNumItem, TVLDesconto));
}

void TDAZuNFeDANFCeFortesFr::rlbFreteItemBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const auto &p = n.Det.Items(fNumItem).Prod;
    r.find(QStringLiteral("rlbFreteItem"))->visible = !fResumido && c->ImprimeDescAcrescItem && p.vFrete > Currency();
    ctl<Label>(r, QStringLiteral("lFreteItem")).text = dinheiro(p.vFrete, QStringLiteral("+,0.00"));
    // The net line moves on to the surcharge block when insurance or other costs are present. The
    // value printed here counts both freight and discount.
    r.find(QStringLiteral("pFreteItem2"))->visible = (p.vSeg + p.vOutro) <= Currency();
    ctl<Label>(r, QStringLiteral("lFreteItemValLiq")).text = dinheiro(c->CalcularValorLiquidoItem(n, fNumItem, TVLFrete | TVLDesconto));
}

void TDAZuNFeDANFCeFortesFr::rlbOutroItemBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const auto &p = n.Det.Items(fNumItem).Prod;
    const Currency acrescimo = p.vSeg + p.vOutro;
    r.find(QStringLiteral("rlbOutroItem"))->visible = !fResumido && c->ImprimeDescAcrescItem && acrescimo > Currency();
    ctl<Label>(r, QStringLiteral("lOutro")).text = dinheiro(acrescimo, QStringLiteral("+,0.00"));
    // No block follows this one, so its net line is never hidden by itself and takes in all three
    // adjustments.
    ctl<Label>(r, QStringLiteral("lOutroValLiq")).text =
        dinheiro(c->CalcularValorLiquidoItem(n, fNumItem, TVLFrete | TVLDesconto | TVLOutros));
}

void TDAZuNFeDANFCeFortesFr::rlbTotaisBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    const auto &t = n.Total.ICMSTot;
    // Counts the item lines, not the quantities sold: three lines print as 003.
    ctl<Label>(r, QStringLiteral("lQtdTotalItensVal")).text = QString::number(n.Det.Count()).rightJustified(3, QLatin1Char('0'));
    ctl<Label>(r, QStringLiteral("lTotal")).text = dinheiro(t.vProd + n.Total.ISSQNtot.vServ);
    const Currency desconto = c->CalcularValorDescontoTotal(n);
    r.find(QStringLiteral("rlbTotalDesconto"))->visible = desconto > Currency();
    // The sign is put in front by hand; at zero the whole row is hidden, so no "-0,00" appears.
    ctl<Label>(r, QStringLiteral("lTotalDesconto")).text = QLatin1Char('-') + dinheiro(desconto);
    r.find(QStringLiteral("rlbTotalFrete"))->visible = t.vFrete > Currency();
    ctl<Label>(r, QStringLiteral("lTotalFrete")).text = QLatin1Char('+') + dinheiro(t.vFrete);
    r.find(QStringLiteral("rlbTotalAcrescimo"))->visible = (t.vSeg + t.vOutro) > Currency();
    ctl<Label>(r, QStringLiteral("lTotalAcrescimo")).text = QLatin1Char('+') + dinheiro(t.vSeg + t.vOutro);
    // The amount payable gets its own row only when freight, insurance, other costs or a discount
    // are present; otherwise the total above is enough.
    r.find(QStringLiteral("rlbTotalAPagar"))->visible = (t.vFrete + t.vSeg + t.vOutro) > Currency() || t.vDesc > Currency();
    ctl<Label>(r, QStringLiteral("lTotalAPagar")).text = dinheiro(t.vNF);

    // The change stored in the note comes first, and the component's value is used only if that is
    // zero.
    Currency troco = n.pag.vTroco;
    if (troco.isZero())
        troco = c->vTroco;
    r.find(QStringLiteral("rlbTroco"))->visible = troco > Currency();
    ctl<Label>(r, QStringLiteral("lTroco")).text = dinheiro(troco);
}

void TDAZuNFeDANFCeFortesFr::rlbPagamentoBeforePrint()
{
    const auto &pg = NFe().pag.Items(fNumPagto);
    ctl<Label>(rlVenda, QStringLiteral("lMeioPagamento")).text = fDAZuNFeDANFCeFortes->ManterDescricaoPagamentos(pg);
    ctl<Label>(rlVenda, QStringLiteral("lPagamento")).text = dinheiro(pg.vPag);
}

// Since the band does not grow by itself, its height is the larger of the code panel and the sum
// of the visible texts: texts of 120 beside a code of 144 give 144, texts of 170 give 170. Hidden
// texts must not count, or blank paper would follow.
void TDAZuNFeDANFCeFortesFr::rlbQRLateralBeforePrint()
{
    Report &r = rlVenda;
    auto *banda = r.findBand(QStringLiteral("rlbQRLateral"));
    double soma = 0;
    reports::RenderContext ctx;
    for (const QString &nome : {QStringLiteral("lConsumidor1"), QStringLiteral("lNomeConsumidor1"), QStringLiteral("lEnderecoConsumidor1"),
                                QStringLiteral("lNumeroSerie1"), QStringLiteral("lProtocolo1"), QStringLiteral("lDataAutorizacao1"),
                                QStringLiteral("lMensagemFiscal1"), QStringLiteral("lContingencia1")}) {
        const auto *m = r.find(nome);
        if (m->visible)
            soma += m->neededHeight(ctx);
    }
    banda->height = qMax(r.find(QStringLiteral("rlpImgQRCodeLateral"))->rect.height(), soma);
}

void TDAZuNFeDANFCeFortesFr::rlbRodapeBeforePrint()
{
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlVenda;
    QString tributos;
    // The breakdown uses the three amounts set on the component, while the single total comes from
    // the note. If the separate form is chosen but the three add up to zero, the second branch
    // still prints the note's total when there is one.
    const Currency soma = c->vTribFed + c->vTribEst + c->vTribMun;
    if (c->ImprimeTributos == TdznTributos::trbSeparadamente && soma > Currency()) {
        tributos = QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 Estadual R$ %3 Municipal R$ %4")
                       .arg(dinheiro(soma), dinheiro(c->vTribFed), dinheiro(c->vTribEst), dinheiro(c->vTribMun));
    } else if (c->ImprimeTributos != TdznTributos::trbNenhum && n.Total.ICMSTot.vTotTrib > Currency()) {
        tributos = QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ %1").arg(dinheiro(n.Total.ICMSTot.vTotTrib));
    }
    auto &lei = ctl<Memo>(r, QStringLiteral("lTitLei12741"));
    lei.text = tributos;
    lei.visible = !tributos.isEmpty();

    QStringList linhas;
    const QString quebra = c->CaractereQuebraDeLinha();
    // Works on a copy, as the note is read-only here. The test for an empty mark is needed because
    // replacing an empty string would put a line break between all characters.
    auto trocar = [&](QString t) {
        if (!quebra.isEmpty())
            t.replace(quebra, QStringLiteral("\n"));
        return t;
    };
    if (c->ImprimeInfContr)
        for (int i = 0; i < n.InfAdic.obsCont.Count(); ++i)
            linhas << trocar(n.InfAdic.obsCont.Items(i).xCampo + QStringLiteral(": ") + n.InfAdic.obsCont.Items(i).xTexto);
    // ImprimeInfContr governs only the contributor's fields; the complementary information prints
    // whenever it is filled in.
    if (!n.InfAdic.infCpl.isEmpty())
        linhas << trocar(n.InfAdic.infCpl);
    auto &obs = ctl<Memo>(r, QStringLiteral("lObservacoes"));
    obs.text = linhas.join(QLatin1Char('\n'));
    obs.visible = !linhas.isEmpty();
    if (!c->Sistema.isEmpty())
        ctl<Memo>(r, QStringLiteral("lSistema")).text = c->Sistema + QString(8, QLatin1Char(' '));
}

// ---- cancellation report

void TDAZuNFeDANFCeFortesFr::rlCancelamentoBeforePrint()
{
    // Fills the whole slip at once, without band callbacks, as it has no rows to step through.
    auto *c = fDAZuNFeDANFCeFortes;
    const TNFe &n = NFe();
    Report &r = rlCancelamento;
    fNumItem = fNumPagto = 0;
    r.find(QStringLiteral("pGapEspacofinalCancelamento"))->rect.setHeight(c->EspacoFinal);
    ctl<Memo>(r, QStringLiteral("lNomeFantasiaCanc")).text = n.Emit.xFant;
    ctl<Memo>(r, QStringLiteral("lRazaoSocialCanc")).text = n.Emit.xNome;
    QString cliche = QStringLiteral("CNPJ:") + n.Emit.CNPJCPF;
    if (!n.Emit.IE.isEmpty())
        cliche += QStringLiteral(" IE:") + n.Emit.IE;
    if (!n.Emit.IM.isEmpty())
        cliche += QStringLiteral(" IM:") + n.Emit.IM;
    ctl<Memo>(r, QStringLiteral("lEmitCNPJ_IE_IM_Camc")).text = cliche;
    const auto &e = n.Emit.EnderEmit;
    // Built like the address on the sale receipt, with a separator only for parts that exist, but
    // ending at the postal code.
    QString endereco = e.xLgr;
    if (!e.nro.isEmpty())
        endereco += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty())
        endereco += QLatin1Char(' ') + e.xCpl;
    if (!e.xBairro.isEmpty())
        endereco += QLatin1Char(' ') + e.xBairro;
    if (!e.xMun.isEmpty())
        endereco += QStringLiteral(" - ") + e.xMun;
    if (!e.UF.isEmpty())
        endereco += QStringLiteral(" - ") + e.UF;
    if (e.CEP > 0)
        endereco += QLatin1Char(' ') + platform::FormatarCEP(e.CEP);
    ctl<Memo>(r, QStringLiteral("lEnderecoCanc")).text = endereco;
    ctl<reports::QRCode>(r, QStringLiteral("imgQRCodeCanc")).text = TextoQRCode();
    // Without a valid receipt time only the label, the protocol and a trailing space remain.
    ctl<Memo>(r, QStringLiteral("lProtocoloCanc")).text =
        QStringLiteral("Protocolo de Autorização: ") + n.procNFe.nProt + QLatin1Char(' ') +
        (n.procNFe.dhRecbto.isValid() ? dataHora(n.procNFe.dhRecbto) : QString());
    // The summarised slip goes without this separator line.
    r.findBand(QStringLiteral("RLBand12"))->visible = !fResumido;

    const QString quebra = c->CaractereQuebraDeLinha();
    QString infCpl = n.InfAdic.infCpl;
    if (!quebra.isEmpty())
        infCpl.replace(quebra, QStringLiteral("\n"));
    // The whole band, title included, disappears when the note has no complementary information.
    r.findBand(QStringLiteral("rlbMensagemContribuinteCanc"))->visible = !n.InfAdic.infCpl.isEmpty();
    ctl<Memo>(r, QStringLiteral("lObservacoesCanc")).text = infCpl;

    // Same order and length test as on the receipt, but the name is joined to the document on a
    // single line and not kept in a control of its own.
    const QString doc = n.Dest.CNPJCPF.trimmed();
    QString consumidor;
    if (n.Dest.idEstrangeiro.isEmpty() && doc.isEmpty())
        consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    else if (!n.Dest.idEstrangeiro.isEmpty())
        consumidor = QStringLiteral("CONSUMIDOR ID Estrangeiro: ") + n.Dest.idEstrangeiro + QLatin1Char(' ') + n.Dest.xNome;
    else if (doc.size() < 12)
        consumidor = QStringLiteral("CONSUMIDOR CPF: ") + platform::FormatarCPF(doc) + QLatin1Char(' ') + n.Dest.xNome;
    else
        consumidor = QStringLiteral("CONSUMIDOR CNPJ: ") + platform::FormatarCNPJ(doc) + QLatin1Char(' ') + n.Dest.xNome;
    ctl<Memo>(r, QStringLiteral("lCPF_CNPJ_ID_Canc")).text = consumidor;
    ctl<Memo>(r, QStringLiteral("lEnderecoConsumidorCanc")).text = EnderecoDestinatario();

    // Only one notice fits here, and the test environment comes before contingency. Unlike on the
    // receipt, the contingency notice does not depend on the protocol.
    QString fiscal;
    if (n.Ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
        fiscal = kHomologacao + QStringLiteral(" - ") + kSemValor;
    else if (n.Ide.tpEmis != dfe::TdznTipoEmissao::teNormal)
        fiscal = kContingencia;
    auto &mf = ctl<Memo>(r, QStringLiteral("lMensagemFiscalCanc"));
    mf.text = fiscal;
    mf.visible = !fiscal.isEmpty();
    ctl<Memo>(r, QStringLiteral("lNumeroSerieCanc")).text = QStringLiteral("Número ") + Numero() + QStringLiteral(" - Série ") + Serie();
    ctl<Memo>(r, QStringLiteral("lEmissaoViaCanc")).text =
        QStringLiteral("Emissão ") + dataHora(n.Ide.dEmi) + QStringLiteral(" - Via ") +
        (c->ViaConsumidor ? QStringLiteral("Consumidor") : QStringLiteral("Estabelecimento"));
    auto &consulte = ctl<Memo>(r, QStringLiteral("lTitConsulteChaveCanc"));
    consulte.text = QStringLiteral("Consulte pela Chave de Acesso em ") + URLConsulta();
    TDFeReportFortes::DiminuirFonteSeNecessario(consulte, 5);
    auto &chave = ctl<Memo>(r, QStringLiteral("lChaveDeAcessoCanc"));
    // Here the missing status alone decides, whatever the emission type, so a contingency note
    // without a status also shows the "not sent" text in place of its key.
    if (n.procNFe.cStat == 0) {
        chave.text = kNaoEnviada;
        chave.color = Qt::red;
    } else {
        chave.text = dfe::FormatarChaveAcesso(Chave());
    }
    auto &canc = ctl<Memo>(r, QStringLiteral("lCanceladaCanc"));
    canc.text = QStringLiteral("NFC-e CANCELADA");
    // The "cancelled" line follows the component's flag, not the choice of this report, so the
    // flag has to be set before printing.
    canc.visible = c->NFeCancelada;
    auto &fisco = ctl<Memo>(r, QStringLiteral("rllFisco"));
    fisco.text = n.procNFe.xMsg;
    // The authority's message takes up no line when it is empty.
    fisco.visible = !fisco.text.isEmpty();
    if (!c->Sistema.isEmpty())
        ctl<Memo>(r, QStringLiteral("lSistemaCanc")).text = c->Sistema + QString(8, QLatin1Char(' '));
}

} // namespace fiscal_print
