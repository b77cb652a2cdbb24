/*
 * Prints the SAT receipt extract (full sale, summary or cancellation) on roll paper through the
 * report layer, to a printer, a preview, a PDF or HTML file, or a stream. Each public print call
 * first hands its documents to the base class, then Imprimir builds a fresh form, fills it and
 * sends it to the output that the filter selects. The form creates its controls once, under string
 * names, and the before-print handlers find them again by those names, so a name changed in one
 * place must change in the other. Page setup comes before the controls, because their widths
 * derive from it, and the handlers run before the report is prepared. Item, payment and
 * observation rows are filled during preparation, through callbacks that share the current index
 * in fields of the form.
 */
#include "fiscal_print/DAZuSATExtratoFortesFr.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznConversao.h"
#include "fiscal_print/DAZuDFeReportFortes.h"
#include "platform/DAZuUtil.h"
#include "platform/reports/Output.h"
#include "sat/DAZuSATConfig.h"
#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"

#include <QDir>
#include <QFileInfo>

namespace fiscal_print {

using core::Currency;
using reports::Align;
using reports::FontSpec;
using reports::Label;
using reports::Memo;
using reports::Panel;
using reports::Report;
using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;

using namespace rl;

namespace {

const QString kNaoIdentificado = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
const QString kNotaTributos = QStringLiteral("* Valor Aproximado dos Tributos dos Itens");
// The marks <NUMERO> here and <CPF_CNPJ> below are replaced on a copy of the text in the
// before-print handlers, so both must keep their exact spelling.
const QString kTextoExtrato = QStringLiteral("EXTRATO N° <NUMERO> do CUPOM FISCAL ELETRÔNICO - SAT");
const QString kTextoConsumidor = QStringLiteral("CPF/CNPJ Consumidor: <CPF_CNPJ>");

// The raw value is passed with a scale of 4, so 12.50 goes in as 125000. The mask may carry a
// literal sign: callers pass a positive amount with "-,0.00" or "+,0.00" to show a discount or a
// surcharge.
QString dinheiro(Currency v, const QString &mascara = QStringLiteral(",0.00"))
{
    return platform::FormatDecimalBr(v.raw(), 4, mascara);
}

// The mask has nine compulsory digits in groups of three, so a short serial keeps its leading
// zeros.
QString serieSAT(int nserie)
{
    return platform::FormatDecimalBr(nserie, 0, QStringLiteral("000,000,000"));
}

// An invalid date gives an empty string, as QDateTime::toString does, so the label prints blank.
QString dataHora(const QDateTime &dh)
{
    return dh.toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss"));
}

// "SAT N°: " right-aligned in a label, followed by the serial; below it the date and time.
Coluna &painelSAT(Panel &p, const QString &sufixo, double largura, bool comEspacos)
{
    Coluna &c = p.add<Coluna>(QStringLiteral("pSAT") + sufixo, QRectF(0, 0, largura, 0));
    if (comEspacos)
        espaco(c, QStringLiteral("pGapSAT1") + sufixo, 4);
    const FontSpec f = fonte(8);
    Panel &linha = c.add<Panel>(QStringLiteral("pLinhaSAT") + sufixo, QRectF(0, 0, largura, reports::lineHeight(f) + 1));
    // The number label starts exactly where this one ends: with a width of 280 the title takes 124
    // pixels and the number the other 156. AjustarLargurasPaineis later repeats the split in whole
    // pixels.
    Label &t = linha.add<Label>(QStringLiteral("lTitSAT") + sufixo, QRectF(0, 0, largura / 2 - 16, reports::lineHeight(f) + 1));
    t.font = f;
    t.text = QStringLiteral("SAT N°: ");
    t.textAlign = Qt::AlignRight | Qt::AlignTop;
    Label &n = linha.add<Label>(QStringLiteral("lNumSAT") + sufixo,
                                QRectF(largura / 2 - 16, 0, largura / 2 + 16, reports::lineHeight(f) + 1));
    n.font = fonte(8, true);
    texto(c, QStringLiteral("lDataHora") + sufixo, largura, f, Qt::AlignHCenter);
    if (comEspacos)
        espaco(c, QStringLiteral("pGapSAT2") + sufixo, 4);
    return c;
}

// Key text and its two Code 128 halves.
void chaveEBarras(Panel &p, const QString &sufixo, double largura)
{
    texto(p, QStringLiteral("lChaveAcesso") + sufixo, largura, fonte(7), Qt::AlignHCenter);
    // The barcodes keep 6 pixels free on each side. Their text is empty until a before-print
    // handler gives each one 22 characters of the key.
    p.add<reports::Barcode128>(QStringLiteral("bcChaveAcesso1") + sufixo, QRectF(6, 0, largura - 12, 28));
    espaco(p, QStringLiteral("pGapBarras") + sufixo, 4);
    p.add<reports::Barcode128>(QStringLiteral("bcChaveAcesso2") + sufixo, QRectF(6, 0, largura - 12, 28));
}

// The QR panel: the QR image, and at its right (lateral layout) the consumer block, the SAT block,
// the app message and the note on item taxes.
Panel &painelQR(Panel &p, const QString &sufixo, double largura)
{
    // The height of 135 is used again when the handlers set the rectangle of the QR image, so the
    // three values must stay equal.
    Panel &q = p.add<Panel>(QStringLiteral("pQRCode") + sufixo, QRectF(0, 0, largura, 135));
    q.add<reports::QRCode>(QStringLiteral("imgQRCode") + sufixo, QRectF(0, 0, largura, 135));
    const double metade = largura / 2;
    // This column covers the right half of the image, which is created at full width. The handlers
    // either hide the column or cut the image back to the column's left edge.
    Coluna &lat = q.add<Coluna>(QStringLiteral("pQRLateral") + sufixo, QRectF(metade, 0, metade, 0));
    // The consumer lines have a column of their own so that title, text and gap disappear together
    // when there is no consumer to show.
    Coluna &cons = lat.add<Coluna>(QStringLiteral("pConsumidorLateral") + sufixo, QRectF(0, 0, metade, 0));
    texto(cons, QStringLiteral("lTitConsumidorLateral") + sufixo, metade, fonte(7, true), Qt::AlignLeft,
          QStringLiteral("Consumidor"));
    texto(cons, QStringLiteral("lConsumidorLateral") + sufixo, metade, fonte(7));
    espaco(cons, QStringLiteral("pGapConsumidorLateral") + sufixo, 4);
    const FontSpec f = fonte(7);
    Panel &linha = lat.add<Panel>(QStringLiteral("pSerieSATLateral") + sufixo, QRectF(0, 0, metade, reports::lineHeight(f) + 1));
    Label &t = linha.add<Label>(QStringLiteral("lTitSerieSATLateral") + sufixo, QRectF(0, 0, metade / 2, reports::lineHeight(f) + 1));
    t.font = fonte(7, true);
    t.text = QStringLiteral("N° Série SAT ");
    t.textAlign = Qt::AlignRight | Qt::AlignTop;
    Label &n = linha.add<Label>(QStringLiteral("lSerieSATLateral") + sufixo, QRectF(metade / 2, 0, metade / 2, reports::lineHeight(f) + 1));
    n.font = f;
    texto(lat, QStringLiteral("lDataHoraLateral") + sufixo, metade, f);
    espaco(lat, QStringLiteral("pGapMsgLateral") + sufixo, 4);
    texto(lat, QStringLiteral("lMsgAppLateral") + sufixo, metade, fonte(5), Qt::AlignHCenter);
    texto(lat, QStringLiteral("lNotaTributosLateral") + sufixo, metade, fonte(5), Qt::AlignLeft, kNotaTributos);
    return q;
}

// The consumer text beside the QR code: formatted CPF/CNPJ and/or the name, or "CONSUMIDOR NÃO IDENTIFICADO".
QString consumidorLateral(const TCFe &cfe, bool imprimeNaoInformado)
{
    // With a document and a name the result is "document - name"; with one of them missing, it is
    // the other alone. The "not identified" text needs both to be empty and the option to be on.
    // With the option off the result is empty, and the callers use that to hide the block.
    const QString documento = cfe.Dest.CNPJCPF.trimmed();
    QString nome = cfe.Dest.xNome.trimmed();
    if (nome.isEmpty() && imprimeNaoInformado && documento.isEmpty())
        nome = kNaoIdentificado;
    if (!documento.isEmpty())
        return platform::FormatarCNPJouCPF(documento) + (nome.isEmpty() ? QString() : QStringLiteral(" - ") + nome);
    return nome;
}

// Builds two lines: street, number and complement, then district, city and CEP, for instance "Rua
// A, 10 - Sala 2" above "Centro - Campinas" and the CEP. Empty fields are left out together with
// their separators, and a CEP of 0 counts as not informed.
QString enderecoEmitente(const TCFe &cfe)
{
    const auto &e = cfe.Emit.EnderEmit;
    QString r = e.xLgr;
    if (!e.nro.isEmpty())
        r += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty())
        r += QStringLiteral(" - ") + e.xCpl;
    r += QLatin1Char('\n');
    if (!e.xBairro.isEmpty())
        r += e.xBairro;
    if (!e.xMun.isEmpty())
        r += QStringLiteral(" - ") + e.xMun;
    if (e.CEP != 0)
        r += QStringLiteral(" - ") + platform::FormatarCEP(e.CEP);
    return r;
}

// The CNPJ is written even when empty; the IE and IM labels appear only with a value, so that no
// bare label is printed.
QString linhaRegistro(const TCFe &cfe)
{
    QString r = QStringLiteral("CNPJ:") + cfe.Emit.CNPJ;
    if (!cfe.Emit.IE.isEmpty())
        r += QStringLiteral(" IE:") + cfe.Emit.IE;
    if (!cfe.Emit.IM.isEmpty())
        r += QStringLiteral(" IM:") + cfe.Emit.IM;
    return r;
}

// Gives one line for each of the two fields that is filled, with no blank line between. When both
// are empty the result is empty, which the callers test to hide the memo.
QString linhasSoftwareHouse(const TDAZuDFeReport &c)
{
    QStringList l;
    if (!c.Sistema.isEmpty())
        l << c.Sistema;
    if (!c.Site.isEmpty())
        l << c.Site;
    return l.join(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------- component

TDAZuSATExtratoFortes::TDAZuSATExtratoFortes() = default;
TDAZuSATExtratoFortes::~TDAZuSATExtratoFortes() = default;

// Joins the prefix to the formatted key and turns its spaces into underscores. The result is the
// report title and also the default file name when the document has no name of its own.
QString TDAZuSATExtratoFortes::TituloDoc(const QString &prefixo, const QString &chave)
{
    return prefixo + QLatin1Char('-') + dfe::FormatarChaveAcesso(chave).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Imprimir takes no arguments and reads the document and the layout back through CFe() and
// Layout(), so the base call has to come first.
void TDAZuSATExtratoFortes::ImprimirExtrato(TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtrato(ACFe);
    Imprimir();
}

void TDAZuSATExtratoFortes::ImprimirExtratoResumido(TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtratoResumido(ACFe);
    Imprimir();
}

// Both documents are needed: the extract shows the cancelled sale and the cancellation one below
// the other.
void TDAZuSATExtratoFortes::ImprimirExtratoCancelamento(TCFe *ACFe, TCFeCanc *ACFeCanc)
{
    TDAZuSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    Imprimir();
}

// Runs the callable with the filter set to PDF and gives the caller's filter back on both ways
// out. Without the restore, a later print meant for the printer would go on exporting PDF.
void TDAZuSATExtratoFortes::ImprimirComFiltroPDF(const std::function<void()> &imprimir)
{
    const TDAZuSATExtratoFiltro anterior = Filtro;
    Filtro = TDAZuSATExtratoFiltro::fiPDF;
    try {
        imprimir();
    } catch (...) {
        // The filter is restored before the exception goes on. The stream is dropped here too, so
        // it is forgotten even if the callable fails before the guard in Imprimir exists.
        Filtro = anterior;
        LimparStream();
        throw;
    }
    Filtro = anterior;
}

// The stream versions differ from the plain ones in two points: the base call receives the stream,
// and the filter is PDF while Imprimir runs. Imprimir then finds Stream() set and writes there
// instead of to a file.
void TDAZuSATExtratoFortes::ImprimirExtrato(QIODevice *AStream, TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtrato(AStream, ACFe);
    ImprimirComFiltroPDF([this] { Imprimir(); });
}

void TDAZuSATExtratoFortes::ImprimirExtratoResumido(QIODevice *AStream, TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtratoResumido(AStream, ACFe);
    ImprimirComFiltroPDF([this] { Imprimir(); });
}

void TDAZuSATExtratoFortes::ImprimirExtratoCancelamento(QIODevice *AStream, TCFe *ACFe, TCFeCanc *ACFeCanc)
{
    TDAZuSATExtratoClass::ImprimirExtratoCancelamento(AStream, ACFe, ACFeCanc);
    ImprimirComFiltroPDF([this] { Imprimir(); });
}

// Returns the page count, or 0 when the preparation throws a standard exception. Pages already
// made are cleared, so a partial document cannot be exported. The export path uses this; the
// printer path calls prepare() itself and lets the exception reach its caller.
int TDAZuSATExtratoFortes::Preparar(Report &relatorio)
{
    try {
        return relatorio.prepare().pageCount();
    } catch (const std::exception &) {
        relatorio.prepared().clear();
        return 0;
    }
}

void TDAZuSATExtratoFortes::Imprimir()
{
    // Drops the stream on every way out of Imprimir, including early returns and exceptions. The
    // stream belongs to a single call; left behind, it would make the next file export write to a
    // device that may no longer exist.
    struct Esquecer {
        TDAZuSATExtratoFortes *c;
        ~Esquecer() { c->LimparStream(); }
    } esquecer{this};

    // A new form for each run, because its constructor reads the logo, roll width and margins from
    // the component as they are now. relatorio points into this form, so the form must live until
    // the output is done.
    auto form = std::make_unique<TDAZuSATExtratoFortesFr>(this);
    Report *relatorio = nullptr;
    if (Layout() == TDAZuSATExtratoLayOut::lCancelamento) {
        relatorio = &form->rlCancelamento;
        relatorio->title = TituloDoc(QStringLiteral("CFeCan"), CFeCanc()->infCFe.ID);
    } else {
        relatorio = &form->rlVenda;
        relatorio->title = TituloDoc(QStringLiteral("CFe"), CFe()->infCFe.ID);
        // Has to come after the constructor, which resets the flag to false, and before
        // rlVendaBeforePrint, which reads it to hide the item lines.
        form->SetResumido(Layout() == TDAZuSATExtratoLayOut::lResumido);
    }

    TRLImpressao impressao;
    // A count of zero or less leaves the job's own default number of copies.
    if (NumCopias() > 0 && impressao.Job.copies != NumCopias())
        impressao.Job.copies = NumCopias();
    impressao.MostrarProgresso = MostraStatus;
    // Must precede the handlers below, since they place the QR image and the SAT labels by the
    // page width.
    form->AjustarPagina();
    // The handlers load the texts and the list of observations that the row callbacks read during
    // preparation, so they must run before any call to prepare.
    if (relatorio == &form->rlCancelamento)
        form->rlCancelamentoBeforePrint();
    else
        form->rlVendaBeforePrint();

    if (Filtro == TDAZuSATExtratoFiltro::fiNenhum) {
        impressao.Job.showDialog = MostraSetup;
        // With no printer name set, the job keeps its own default.
        if (!Impressora.isEmpty())
            impressao.Job.printerName = Impressora;
        impressao.Job.semImpressora = MensagemSemImpressora;
        impressao.Job.title = relatorio->title;
        relatorio->prepare();
        if (MostraPreview) {
            reports::PreviewOptions opcoes;
            opcoes.title = relatorio->title;
            // The preview receives the whole job, so printing from there uses the same printer,
            // copies and title.
            opcoes.job = impressao.Job;
            reports::showPreview(relatorio->prepared(), opcoes);
        } else {
            reports::printTarget().print(relatorio->prepared(), impressao.Job);
        }
        return;
    }

    // A null Stream() means file output. The reported file name is cleared only in that case, as a
    // stream export has no name to report.
    if (Filtro != TDAZuSATExtratoFiltro::fiPDF && Filtro != TDAZuSATExtratoFiltro::fiHTML) {
        // SVG and PNG produce nothing: no file is reported.
        if (!Stream())
            SetArquivoPDF(QString());
        return;
    }
    if (Preparar(*relatorio) <= 0) {
        // Nothing to export: the name of an earlier document must not stay behind.
        if (!Stream())
            SetArquivoPDF(QString());
        return;
    }
    reports::PdfInfo info;
    info.title = relatorio->title;
    // A stream receives PDF, in line with the filter forced by the stream versions of the print
    // methods. The reported file name is left as it was.
    if (Stream()) {
        reports::exportPdf(relatorio->prepared(), Stream(), info);
        return;
    }
    // A blank document name falls back to the title, that is "CFe-" or "CFeCan-" followed by the
    // key.
    QString arquivo = NomeDocumento().trimmed();
    if (arquivo.isEmpty())
        arquivo = relatorio->title;
    // A name containing a slash counts as a path of its own; a bare name goes into the PDF folder.
    if (!arquivo.contains(QLatin1Char('/')))
        arquivo = platform::PathWithDelim(PathPDF()) + arquivo;
    const bool html = Filtro == TDAZuSATExtratoFiltro::fiHTML;
    const QFileInfo fi(arquivo);
    // The last extension is replaced by that of the chosen format: "/tmp/cupom.txt" becomes
    // "/tmp/cupom.pdf", and "/tmp/a.b.txt" becomes "/tmp/a.b.html" under the HTML filter. The
    // folder is kept.
    arquivo = QDir(fi.path()).filePath(fi.completeBaseName() + (html ? QStringLiteral(".html") : QStringLiteral(".pdf")));
    // mkpath creates missing parent folders as well and also succeeds when the folder already
    // exists, so the exception means that it really could not be made.
    if (!QDir().mkpath(fi.path()))
        throw platform::EDAZuException((html ? QStringLiteral("Erro ao gerar HTML. Diretório: ")
                                             : QStringLiteral("Erro ao gerar PDF. Diretório: ")) +
                                       fi.path() + QStringLiteral(" não pode ser criado"));
    SetArquivoPDF(QString()); // a failed export reports no file
    if (html)
        reports::exportHtml(relatorio->prepared(), arquivo, info.title);
    else
        reports::exportPdf(relatorio->prepared(), arquivo, info);
    // Reached only when the export returned without throwing, so a name reported here belongs to a
    // finished export.
    SetArquivoPDF(arquivo);
}

// ---------------------------------------------------------------- layout

TDAZuSATExtratoFortesFr::TDAZuSATExtratoFortesFr(TDAZuSATExtratoFortes *AOwner) : fDAZuSATExtrato(AOwner)
{
    // The owner pointer is already set by the initialiser, and FormCreate reads it at once. The
    // form does not own the component, which must outlive it.
    FormCreate();
}

TDAZuSATExtratoFortesFr::~TDAZuSATExtratoFortesFr() = default;

// The printable width in pixels: an 80 mm roll with margins of 2 mm on each side gives the pixels
// of 76 mm. It reads the sale page, but it also serves the cancellation, because both pages are
// set up with the same width and margins. It has meaning only once a page has been set.
double TDAZuSATExtratoFortesFr::Largura() const
{
    const auto &p = rlVenda.page;
    return reports::mmToPx(p.sizeMM.width() - p.marginsMM.left() - p.marginsMM.right());
}

// Sets the page, margins and final spacing by assignment, not by adding to what is there, so it
// can be repeated; FormCreate calls it at its end and Imprimir again before printing. The page is
// renewed before the margins are adjusted, so each call starts from the same base.
void TDAZuSATExtratoFortesFr::AjustarPagina()
{
    const auto *c = fDAZuSATExtrato;
    for (Report *r : {&rlVenda, &rlCancelamento}) {
        r->page = reports::PageSetup::roll(c->LarguraBobina, c->FormularioContinuo);
        TDFeReportFortes::AjustarMargem(*r, *c);
    }
    // The two final spacers are created with height 0 and get the configured blank space here. A
    // spacer that is not found is skipped.
    for (auto [r, nome] : {std::pair{&rlVenda, QStringLiteral("pEspacoFinal")},
                           std::pair{&rlCancelamento, QStringLiteral("pEspacoFinalCan")}})
        if (auto *p = r->find(nome))
            p->rect.setHeight(c->EspacoFinal);
}

// Prepares the form in a fixed order: decide on the logo, set the pages, create the controls, then
// place the logo. Widths are taken from the pages while the controls are created, and the logo can
// be placed only when its controls exist.
void TDAZuSATExtratoFortesFr::FormCreate()
{
    fNumItem = fNumPagto = fNumObs = 0;
    fObsFisco.clear();
    fResumido = false;
    auto *c = fDAZuSATExtrato;

    fLogoVisivel = false;
    if (c->LogoVisible) {
        const QString logo = c->Logo.trimmed();
        // A logo file that exists and can be decoded replaces the picture held by the component,
        // so it takes precedence over one assigned earlier.
        if (!logo.isEmpty() && QFileInfo::exists(logo)) {
            const QImage img(logo);
            if (!img.isNull()) {
                c->SetPictureLogo(img);
                fLogoVisivel = true;
            }
        }
        // Reached when the path is empty, the file is missing or it cannot be read as an image;
        // the picture already in the component is then used if it has any size.
        if (!fLogoVisivel)
            fLogoVisivel = c->PictureLogo().width() + c->PictureLogo().height() > 0 && !c->PictureLogo().isNull();
    }

    // CriarVenda and CriarCancelamento take every width from Largura(), so both pages need their
    // size and margins first.
    for (Report *r : {&rlVenda, &rlCancelamento}) {
        r->page = reports::PageSetup::roll(c->LarguraBobina, c->FormularioContinuo);
        TDFeReportFortes::AjustarMargem(*r, *c);
    }
    CriarVenda();
    CriarCancelamento();
    AjustarLogoDoCliche(rlVenda, QString());
    AjustarLogoDoCliche(rlCancelamento, QStringLiteral("Can"));
    AjustarPagina();
}

// Builds the issuer heading inside a column that must already exist: the band has to be created
// before this call, since the result of find is used without a test. An empty suffix selects the
// sale heading and any other the cancellation heading. A control of another type makes the cast
// throw std::bad_cast.
void TDAZuSATExtratoFortesFr::MontarCliche(Report &r, const QString &s)
{
    const double w = Largura();
    Coluna &col = dynamic_cast<Coluna &>(*r.find((s.isEmpty() ? QStringLiteral("rlbDadosCliche") : QStringLiteral("rlbCabecalhoCan")) +
                                                 QStringLiteral("_col")));
    Panel &topo = col.add<Panel>(QStringLiteral("pTopo") + s, QRectF(0, 0, w, 0));
    Panel &logo = topo.add<Panel>(QStringLiteral("pLogo") + s, QRectF(0, 0, w, 0));
    // The image has no size yet; AjustarLogoDoCliche gives it one, or hides its panel.
    logo.add<reports::Image>(QStringLiteral("imgLogo") + s, QRectF(0, 0, 0, 0));
    Coluna &cliche = topo.add<Coluna>(QStringLiteral("pCliche") + s, QRectF(0, 0, w, 0));
    texto(cliche, QStringLiteral("lNomeFantasia") + s, w, fonte(12, true), Qt::AlignHCenter);
    texto(cliche, QStringLiteral("lRazaoSocial") + s, w, fonte(7), Qt::AlignHCenter);
    texto(cliche, QStringLiteral("lEndereco") + s, w, fonte(7), Qt::AlignHCenter);
    texto(col, QStringLiteral("lEmitCNPJ_IE_IM") + s, w, fonte(7), Qt::AlignHCenter);
}

// Chooses one of three arrangements: no logo with the text at full width, logo at the left of the
// text, or logo centred above it. Panel, image and text are placed together so that they do not
// overlap.
void TDAZuSATExtratoFortesFr::AjustarLogoDoCliche(Report &r, const QString &s)
{
    auto *c = fDAZuSATExtrato;
    const double w = Largura();
    auto &logo = ctl<Panel>(r, QStringLiteral("pLogo") + s);
    auto &img = ctl<reports::Image>(r, QStringLiteral("imgLogo") + s);
    auto &cliche = ctl<Panel>(r, QStringLiteral("pCliche") + s);
    logo.visible = fLogoVisivel;
    if (!fLogoVisivel) {
        // Without a logo the text starts at the top left and takes the whole width.
        cliche.rect = QRectF(0, 0, w, 0);
        return;
    }
    img.image = c->PictureLogo();
    img.autoSize = c->LogoAutoSize;
    img.stretch = c->LogoStretch;
    img.center = c->LogoCenter;
    img.scale = true;
    if (c->ImprimeLogoLateral) {
        logo.rect = QRectF(0, 0, c->LogoWidth, c->LogoHeigth);
        img.rect = QRectF(0, 0, c->LogoWidth, c->LogoHeigth);
        // The text begins 2 pixels after the logo: with a width of 280 and a logo of 80, it starts
        // at 82 and is 198 wide.
        cliche.rect = QRectF(c->LogoWidth + 2, 0, w - c->LogoWidth - 2, 0);
        // The memos were created at full width. Narrowing only their panel would leave the centred
        // text running past the right edge.
        for (auto &m : cliche.controls)
            m->rect.setWidth(w - c->LogoWidth - 2);
    } else {
        logo.rect = QRectF(0, 0, w, c->LogoHeigth);
        // Centres the image over the text: a width of 280 and a logo of 80 leave 100 pixels on
        // each side.
        img.rect = QRectF((w - c->LogoWidth) / 2, 0, c->LogoWidth, c->LogoHeigth);
        cliche.rect = QRectF(0, c->LogoHeigth, w, 0);
    }
}

// Fills the issuer heading of either report from the sale document; the cancellation shows the
// issuer of the sale it cancels.
void TDAZuSATExtratoFortesFr::PreencherCliche(Report &r, const QString &s)
{
    const TCFe &cfe = *fDAZuSATExtrato->DocCFe();
    ctl<Memo>(r, QStringLiteral("lNomeFantasia") + s).text = cfe.Emit.xFant;
    ctl<Memo>(r, QStringLiteral("lRazaoSocial") + s).text = cfe.Emit.xNome;
    ctl<Memo>(r, QStringLiteral("lEndereco") + s).text = enderecoEmitente(cfe);
    auto &reg = ctl<Memo>(r, QStringLiteral("lEmitCNPJ_IE_IM") + s);
    reg.text = linhaRegistro(cfe);
    // The font goes back to size 7 before the fit is tried, so a reduction made for one text does
    // not carry over to the next. The fit is given 6 as its lower limit.
    reg.font = fonte(7);
    TDFeReportFortes::DiminuirFonteSeNecessario(reg, 6);
}

// Creates the sale layout from top to bottom, in the order in which the bands are added. Fixed
// texts are set here; the other controls stay empty until the handlers fill them. Bands and lines
// that may not apply are created all the same and hidden later, so the lookups by name find them.
void TDAZuSATExtratoFortesFr::CriarVenda()
{
    Report &r = rlVenda;
    const double w = Largura();
    const FontSpec f7 = fonte(7), f8 = fonte(8);

    // Header
    novaBanda(r, QStringLiteral("rlbDadosCliche"), w);
    MontarCliche(r, QString());
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbNumExtrato"), w);
        espaco(c, QStringLiteral("pGapNumExtrato1"), 7);
        texto(c, QStringLiteral("lNumeroExtrato"), w, fonte(8, true), Qt::AlignHCenter);
        espaco(c, QStringLiteral("pGapNumExtrato2"), 7);
    }
    {
        // Shown only for documents of the test environment; rlVendaBeforePrint decides.
        Coluna &c = novaBanda(r, QStringLiteral("rlbTeste"), w);
        texto(c, QStringLiteral("lTeste"), w, fonte(8, true), Qt::AlignHCenter, QStringLiteral("= T E S T E ="));
        espaco(c, QStringLiteral("pGapTeste1"), 6);
        texto(c, QStringLiteral("lTesteLinhas"), w, f7, Qt::AlignHCenter,
              QStringList(3, QString(45, QLatin1Char('>'))).join(QLatin1Char('\n')));
        espaco(c, QStringLiteral("pGapTeste2"), 6);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbConsumidor"), w);
        traco(c, QStringLiteral("rlsConsumidor1"), w, true);
        texto(c, QStringLiteral("lCPF_CNPJ"), w, f8);
        texto(c, QStringLiteral("lNomeConsumidor"), w, f8);
        traco(c, QStringLiteral("rlsConsumidor2"), w, true);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbLegenda"), w);
        texto(c, QStringLiteral("lLegenda"), w, f7, Qt::AlignHCenter,
              QStringLiteral("#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$"));
        traco(c, QStringLiteral("rlsLegenda"), w, true);
    }

    // Items
    {
        // The callbacks read the document while the report is being prepared, not while the layout
        // is created. The report counts records from 0 and the handlers from 1, so record 0
        // arrives as RecNo 1 and becomes index 0 again.
        reports::SubDetail &s = r.addSubDetail(QStringLiteral("rlsbDetItem"));
        s.recordCount = [this] { return fDAZuSATExtrato->DocCFe()->Det.Count(); };
        s.onRecord = [this](int i) { rlsbDetItemDataRecord(i + 1); };
        Coluna &c = s.detail.add<Coluna>(QStringLiteral("rlsbDetItem_col"), QRectF(0, 0, w, 0));
        Panel &det = c.add<Panel>(QStringLiteral("rlbDetItem"), QRectF(0, 0, w, reports::lineHeight(f7) + 1));
        Label &n = det.add<Label>(QStringLiteral("lSequencia"), QRectF(0, 0, 20, reports::lineHeight(f7) + 1));
        n.font = f7;
        // The memo lies between the 20 pixels of the sequence number and 48 pixels kept for the
        // value: a width of 280 leaves 212. rlbDetItemBeforePrint measures this width to learn how
        // many characters fit.
        Memo &m = det.add<Memo>(QStringLiteral("mLinhaItem"), QRectF(20, 0, w - 20 - 48, 0));
        m.font = f7;
        Label &v = det.add<Label>(QStringLiteral("lTotalItem"), QRectF(0, 0, w, reports::lineHeight(f7) + 1));
        v.font = f7;
        // Bottom alignment keeps the value at the foot of the item, whatever number of lines the
        // memo takes.
        v.align = Align::Bottom;
        v.textAlign = Qt::AlignRight | Qt::AlignTop;
        linhaValor(c, QStringLiteral("rlbDescItem"), w, f7, QStringLiteral("desconto sobre item"), QStringLiteral("lDescItem"));
        linhaValor(c, QStringLiteral("rlbAcresItem"), w, f7, QStringLiteral("acréscimo sobre item"), QStringLiteral("lAcresItem"));
        linhaValor(c, QStringLiteral("rlbRatDescSubTot"), w, f7, QStringLiteral("rateio de desconto sobre subtotal"),
                   QStringLiteral("lRatDescSubTot"));
        linhaValor(c, QStringLiteral("rlbRatAcresSubTot"), w, f7, QStringLiteral("rateio de acréscimo sobre subtotal"),
                   QStringLiteral("lRatAcresSubTot"));
        // Deduction and tax base share one column so that a single visibility switch shows or
        // hides both.
        Coluna &iss = c.add<Coluna>(QStringLiteral("rlbDeducISSQN"), QRectF(0, 0, w, 0));
        linhaValor(iss, QStringLiteral("pDeducISSQN"), w, f7, QStringLiteral("Dedução para ISSQN"), QStringLiteral("lDeducISSQN"));
        linhaValor(iss, QStringLiteral("pBaseCalcISSQN"), w, f7, QStringLiteral("Base de cálculo ISSQN"),
                   QStringLiteral("lBaseCalcISSQN"));
        espaco(c, QStringLiteral("rlbGapDescAcres"), 6);
    }

    // Totals
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbTotais"), w);
        espaco(c, QStringLiteral("rlbGapTotItens"), 7);
        linhaValor(c, QStringLiteral("rlbTotalBruto"), w, f7, QStringLiteral("Total Bruto de Itens"), QStringLiteral("lTotalBruto"));
        linhaValor(c, QStringLiteral("rlbSubDescAcresItem"), w, f7, QStringLiteral("Total de descontos / acréscimos sobre item"),
                   QStringLiteral("lDescAcresItem"));
        linhaValor(c, QStringLiteral("rlbDescontos"), w, f7, QStringLiteral("Desconto sobre subtotal"), QStringLiteral("lDescSubtot"));
        linhaValor(c, QStringLiteral("rlbAcrescimos"), w, f7, QStringLiteral("Acréscimo sobre subtotal"), QStringLiteral("lAcresSubtot"));
        linhaValor(c, QStringLiteral("rlbTotal"), w, fonte(10, true), QStringLiteral("TOTAL R$"), QStringLiteral("lTotal"));
    }

    // Payments
    {
        // The gap above the payments is the header of this group and the change line is its
        // footer, so they print around the payment rows and not with each of them.
        reports::SubDetail &s = r.addSubDetail(QStringLiteral("rlsbPagamentos"));
        s.recordCount = [this] { return fDAZuSATExtrato->DocCFe()->Pagto.Count(); };
        s.onRecord = [this](int i) { rlsbPagamentosDataRecord(i + 1); };
        espaco(s.header, QStringLiteral("rlbGapPagamentos"), 6).rect.setWidth(w);
        s.header.height = 6;
        Coluna &c = s.detail.add<Coluna>(QStringLiteral("rlsbPagamentos_col"), QRectF(0, 0, w, 0));
        // The title is left empty because the name of the payment method changes with each record;
        // the row handler writes it through the control "rlbPagamento_tit".
        linhaValor(c, QStringLiteral("rlbPagamento"), w, f8, QString(), QStringLiteral("lValorPagto"));
        Coluna &t = s.footer.add<Coluna>(QStringLiteral("rlbTroco_col"), QRectF(0, 0, w, 0));
        linhaValor(t, QStringLiteral("rlbTroco"), w, fonte(10), QStringLiteral("Troco R$"), QStringLiteral("lTroco"));
    }

    // Fiscal observations
    {
        reports::SubDetail &s = r.addSubDetail(QStringLiteral("rlsbObsFisco"));
        // Counts the form's own list and not the document's, because the list may hold an extra
        // line for the tax regime. rlVendaBeforePrint must have filled it by then.
        s.recordCount = [this] { return int(fObsFisco.size()); };
        s.onRecord = [this](int i) { rlsbObsFiscoDataRecord(i + 1); };
        s.header.height = 6;
        Coluna &c = s.detail.add<Coluna>(QStringLiteral("rlsbObsFisco_col"), QRectF(0, 0, w, 0));
        texto(c, QStringLiteral("lObsFisco"), w, f7);
    }

    {
        Coluna &c = novaBanda(r, QStringLiteral("rlDadosEntrega"), w);
        espaco(c, QStringLiteral("pGapEntrega"), 6);
        texto(c, QStringLiteral("lEnderecoEntrega"), w, f7);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlObsContrib"), w);
        espaco(c, QStringLiteral("pGapObsContrib"), 6);
        texto(c, QStringLiteral("lTitObsContrib"), w, f8, Qt::AlignLeft, QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE"));
        texto(c, QStringLiteral("lObsContrib"), w, fonte(7, true));
        // The explanation takes two lines at the left, and the last 60 pixels are kept for the
        // amount.
        Panel &lei = c.add<Panel>(QStringLiteral("pLei12741"), QRectF(0, 0, w, 0));
        Memo &t = lei.add<Memo>(QStringLiteral("lTitLei12741"), QRectF(0, 0, w - 60, 0));
        t.font = f7;
        t.text = QStringLiteral("Valor aproximado dos Tributos deste Cupom\n(Conforme Lei Fed. 12.741/2012)");
        Label &v = lei.add<Label>(QStringLiteral("lValLei12741"), QRectF(w - 60, 0, 60, reports::lineHeight(f7) + 1));
        v.font = fonte(7, true);
        v.textAlign = Qt::AlignRight | Qt::AlignTop;
        texto(c, QStringLiteral("lNotaTributos"), w, f7, Qt::AlignLeft, kNotaTributos);
    }

    // Footer
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbRodape"), w);
        traco(c, QStringLiteral("rlsRodape"), w, true);
        // The empty suffix gives the sale report the plain names "pSAT", "pQRCode" and so on. The
        // cancellation uses the same builders with "Venda" and "Canc".
        painelSAT(c, QString(), w, false);
        chaveEBarras(c, QString(), w);
        espaco(c, QStringLiteral("pGapQRCode"), 9);
        painelQR(c, QString(), w);
        traco(c, QStringLiteral("rlsQRCode"), w, false);
        texto(c, QStringLiteral("lMsgAppQRCode"), w, f7, Qt::AlignHCenter);
        texto(c, QStringLiteral("lSistema"), w, fonte(6), Qt::AlignHCenter);
        // Created with height 0; AjustarPagina gives it the configured final space.
        espaco(c, QStringLiteral("pEspacoFinal"), 0);
        traco(c, QStringLiteral("rlsEspacoFinal"), w, true);
    }
}

// Builds one extract that carries two documents: first the cancelled sale, then the cancellation
// itself. SAT data, key and QR panels come twice from the same builders, told apart by the
// suffixes "Venda" and "Canc". The suffix "Can" marks the controls that exist once in this report.
void TDAZuSATExtratoFortesFr::CriarCancelamento()
{
    Report &r = rlCancelamento;
    const double w = Largura();
    const FontSpec f7 = fonte(7), f8 = fonte(8);
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbCabecalhoCan"), w);
        // Needs the column that the line above has just created.
        MontarCliche(r, QStringLiteral("Can"));
        espaco(c, QStringLiteral("pGapNumExtratoCan1"), 7);
        texto(c, QStringLiteral("lNumeroExtratoCan"), w, fonte(8, true), Qt::AlignHCenter);
        espaco(c, QStringLiteral("pGapNumExtratoCan2"), 7);
        texto(c, QStringLiteral("lCancelamento"), w, fonte(8, true), Qt::AlignHCenter, QStringLiteral("CANCELAMENTO"));
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbTesteCan"), w);
        texto(c, QStringLiteral("lTesteCan"), w, fonte(8, true), Qt::AlignHCenter, QStringLiteral("= T E S T E ="));
        espaco(c, QStringLiteral("pGapTesteCan1"), 6);
        texto(c, QStringLiteral("lTesteLinhasCan"), w, f7, Qt::AlignHCenter,
              QStringList(3, QString(45, QLatin1Char('>'))).join(QLatin1Char('\n')));
        espaco(c, QStringLiteral("pGapTesteCan2"), 6);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbDadosCupomCancelado"), w);
        texto(c, QStringLiteral("lTitCupomCancelado"), w, fonte(7, true), Qt::AlignLeft,
              QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"));
        Coluna &cons = c.add<Coluna>(QStringLiteral("pConsumidorCan"), QRectF(0, 0, w, 0));
        espaco(cons, QStringLiteral("pGapConsumidorCan"), 4);
        texto(cons, QStringLiteral("lCPF_CNPJCan"), w, f8);
        Panel &tot = c.add<Panel>(QStringLiteral("pTotalCan"), QRectF(0, 0, w, reports::lineHeight(f8) + 1));
        Label &t = tot.add<Label>(QStringLiteral("lTitTotalCan"), QRectF(0, 0, w / 2, reports::lineHeight(f8) + 1));
        t.font = f8;
        t.text = QStringLiteral("TOTAL R$   ");
        t.textAlign = Qt::AlignRight | Qt::AlignTop;
        Label &v = tot.add<Label>(QStringLiteral("lTotalCan"), QRectF(w / 2, 0, w / 2, reports::lineHeight(f8) + 1));
        v.font = fonte(8, true);
    }
    {
        Coluna &c = novaBanda(r, QStringLiteral("rlbCanRodape"), w);
        painelSAT(c, QStringLiteral("Venda"), w, true);
        chaveEBarras(c, QStringLiteral("Venda"), w);
        // The names of the two QR gaps end in the document suffix, because
        // rlCancelamentoBeforePrint looks them up as "pGapQR" plus that suffix.
        espaco(c, QStringLiteral("pGapQRVenda"), 10);
        painelQR(c, QStringLiteral("Venda"), w);
        traco(c, QStringLiteral("rlsCanRodape"), w, true);
        texto(c, QStringLiteral("lTitDadosCanc"), w, fonte(6, true), Qt::AlignHCenter,
              QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"));
        painelSAT(c, QStringLiteral("Canc"), w, false);
        chaveEBarras(c, QStringLiteral("Canc"), w);
        espaco(c, QStringLiteral("pGapQRCanc"), 10);
        painelQR(c, QStringLiteral("Canc"), w);
        traco(c, QStringLiteral("rlsQRCodeCan"), w, false);
        texto(c, QStringLiteral("lMsgAppQRCodeCan"), w, f7, Qt::AlignHCenter);
        texto(c, QStringLiteral("lSistemaCan"), w, fonte(6), Qt::AlignHCenter);
        espaco(c, QStringLiteral("pEspacoFinalCan"), 0);
        traco(c, QStringLiteral("rlsEspacoFinalCan"), w, true);
    }
}

void TDAZuSATExtratoFortesFr::AjustarLargurasPaineis(Report &r)
{
    // "SAT N°: " labels half their panel less 16 pixels, "N° Série SAT " half its block, lateral text
    // panels half their QR panel, "TOTAL R$   " half its panel; all in whole pixels.
    const double w = Largura();
    // int() drops the fraction: a width of 283.5 gives 141 - 16 = 125 for the title, and the
    // number takes the remaining 158.5.
    const int metadeSAT = int(w / 2) - 16;
    // Serves both reports: the suffixes a report does not use are not found and are skipped.
    for (const QString &s : {QString(), QStringLiteral("Venda"), QStringLiteral("Canc")}) {
        if (auto *t = r.find(QStringLiteral("lTitSAT") + s)) {
            t->rect.setWidth(metadeSAT);
            auto *n = r.find(QStringLiteral("lNumSAT") + s);
            n->rect = QRectF(metadeSAT, 0, w - metadeSAT, n->rect.height());
        }
        if (auto *lat = r.find(QStringLiteral("pQRLateral") + s)) {
            const int metade = int(w / 2);
            // The column is set against the right edge: with a width of 283.5 it is 141 wide and
            // starts at 142.5. The handlers end the QR image at that same point.
            lat->rect = QRectF(w - metade, 0, metade, 0);
            if (auto *t = r.find(QStringLiteral("lTitSerieSATLateral") + s)) {
                t->rect.setWidth(int(metade / 2));
                auto *n = r.find(QStringLiteral("lSerieSATLateral") + s);
                // The number takes what the title leaves, so an odd half loses no pixel: 141
                // splits into 70 and 71.
                n->rect = QRectF(int(metade / 2), 0, metade - int(metade / 2), n->rect.height());
            }
        }
    }
    if (auto *t = r.find(QStringLiteral("lTitTotalCan")))
        t->rect.setWidth(int(w / 2));
}

// Fills the sale report and decides which parts appear. It expects the page, the controls and the
// summary flag to be ready. Item, payment and observation rows are not touched here, as their
// callbacks fill them one record at a time.
void TDAZuSATExtratoFortesFr::rlVendaBeforePrint()
{
    auto *c = fDAZuSATExtrato;
    const TCFe &cfe = *c->DocCFe();
    Report &r = rlVenda;
    fNumItem = fNumPagto = fNumObs = 0;
    // The list is rebuilt on each call; without the clearing, a second call would print the
    // observations twice.
    fObsFisco.clear();
    // The notice for the Simples Nacional regime goes in first, ahead of the observations of the
    // document.
    if (cfe.Emit.cRegTrib == dfe::TdznRegTrib::RTSimplesNacional)
        fObsFisco << QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    for (int i = 0; i < cfe.obsFisco.Count(); ++i)
        fObsFisco << cfe.obsFisco.Items(i).xCampo + QLatin1Char('-') + cfe.obsFisco.Items(i).xTexto;

    PreencherCliche(r, QString());
    const bool homologacao = cfe.ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao;
    // Test documents print six zeros in place of their number. Others are padded to six digits, so
    // 123 becomes "000123"; a longer number is kept whole.
    const QString numero = homologacao ? QStringLiteral("000000") : QString::number(cfe.ide.nCFe).rightJustified(6, QLatin1Char('0'));
    auto &num = ctl<Memo>(r, QStringLiteral("lNumeroExtrato"));
    num.text = QString(kTextoExtrato).replace(QStringLiteral("<NUMERO>"), numero);
    // Set again before the fit, so the text starts at size 8 and not at a size reduced earlier.
    num.font = fonte(8, true);
    TDFeReportFortes::DiminuirFonteSeNecessario(num, 6);

    const bool lateral = c->ImprimeQRCodeLateral;
    // Must come before the QR image is placed further down, since that uses the left edge set
    // here.
    AjustarLargurasPaineis(r);
    // Serial, date and app message exist twice, across the full width and beside the QR code. The
    // lateral option shows one set and hides the other, so nothing is printed twice.
    r.find(QStringLiteral("pSAT"))->visible = !lateral;
    r.find(QStringLiteral("lNotaTributos"))->visible = !lateral && !fResumido;
    r.find(QStringLiteral("lMsgAppQRCode"))->visible = !lateral;
    ctl<Memo>(r, QStringLiteral("lMsgAppQRCode")).text = c->MsgAppQRCode;

    r.findBand(QStringLiteral("rlbTeste"))->visible = homologacao;
    const QString documento = cfe.Dest.CNPJCPF.trimmed();
    // In the lateral layout the consumer is printed beside the QR code, so this band is left out.
    // Otherwise it needs a document number, or the option to print "not identified".
    r.findBand(QStringLiteral("rlbConsumidor"))->visible = !lateral && (!documento.isEmpty() || c->ImprimeCPFNaoInformado);
    ctl<Memo>(r, QStringLiteral("lCPF_CNPJ")).text =
        QString(kTextoConsumidor)
            .replace(QStringLiteral("<CPF_CNPJ>"), documento.isEmpty() ? kNaoIdentificado : platform::FormatarCNPJouCPF(documento));
    auto &nome = ctl<Memo>(r, QStringLiteral("lNomeConsumidor"));
    nome.visible = !cfe.Dest.xNome.trimmed().isEmpty();
    nome.text = QStringLiteral("Razão Social/Nome: ") + cfe.Dest.xNome;
    r.findBand(QStringLiteral("rlbLegenda"))->visible = !fResumido;

    ctl<Label>(r, QStringLiteral("lNumSAT")).text = serieSAT(cfe.ide.nserieSAT);
    ctl<Memo>(r, QStringLiteral("lDataHora")).text = dataHora(cfe.ide.dhEmi());
    ctl<Memo>(r, QStringLiteral("lChaveAcesso")).text = dfe::FormatarChaveAcesso(cfe.infCFe.ID);
    // The 44 digits of the key are split into two barcodes of 22. mid() past the end returns an
    // empty string, so a short key does not fail here.
    ctl<reports::Barcode128>(r, QStringLiteral("bcChaveAcesso1")).text = cfe.infCFe.ID.mid(0, 22);
    ctl<reports::Barcode128>(r, QStringLiteral("bcChaveAcesso2")).text = cfe.infCFe.ID.mid(22, 22);

    auto &qr = ctl<reports::QRCode>(r, QStringLiteral("imgQRCode"));
    auto &painel = ctl<Panel>(r, QStringLiteral("pQRCode"));
    painel.visible = c->ImprimeQRCode;
    r.find(QStringLiteral("pGapQRCode"))->visible = c->ImprimeQRCode;
    qr.text = c->CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF.trimmed(),
                                        cfe.ide.assinaturaQRCODE);
    auto &lat = ctl<Panel>(r, QStringLiteral("pQRLateral"));
    lat.visible = lateral;
    // In the lateral layout the image ends where the side column begins; otherwise it has the full
    // width.
    qr.rect = QRectF(0, 0, lateral ? lat.rect.left() : Largura(), 135);
    const QString consumidor = consumidorLateral(cfe, c->ImprimeCPFNaoInformado);
    r.find(QStringLiteral("pConsumidorLateral"))->visible = !consumidor.isEmpty();
    ctl<Memo>(r, QStringLiteral("lConsumidorLateral")).text = consumidor;
    ctl<Label>(r, QStringLiteral("lSerieSATLateral")).text = serieSAT(cfe.ide.nserieSAT);
    ctl<Memo>(r, QStringLiteral("lDataHoraLateral")).text = dataHora(cfe.ide.dhEmi());
    ctl<Memo>(r, QStringLiteral("lMsgAppLateral")).text = c->MsgAppQRCode;
    r.find(QStringLiteral("lNotaTributosLateral"))->visible = !fResumido;

    auto &sistema = ctl<Memo>(r, QStringLiteral("lSistema"));
    sistema.text = linhasSoftwareHouse(*c);
    sistema.visible = !sistema.text.isEmpty();

    rlbTotaisBeforePrint();
    // These two bands are filled by their own callbacks during preparation. The callbacks hold a
    // pointer to the form, which must therefore exist until the report is prepared.
    r.findBand(QStringLiteral("rlDadosEntrega"))->beforeBandPrint = [this](reports::Band &) { rlDadosEntregaBeforePrint(); };
    r.findBand(QStringLiteral("rlObsContrib"))->beforeBandPrint = [this](reports::Band &) { rlObsContribBeforePrint(); };
}

// Stores the zero-based index first, because both helpers read the item through fNumItem.
void TDAZuSATExtratoFortesFr::rlsbDetItemDataRecord(int RecNo)
{
    fNumItem = RecNo - 1;
    rlbDetItemBeforePrint();
    rlbDescontosAcrescimosItemBeforePrint();
}

void TDAZuSATExtratoFortesFr::rlsbPagamentosDataRecord(int RecNo)
{
    fNumPagto = RecNo - 1;
    rlbPagamentoBeforePrint();
}

// The index refers to fObsFisco, not to the observations of the document, so the notice of the tax
// regime shifts it by one when present.
void TDAZuSATExtratoFortesFr::rlsbObsFiscoDataRecord(int RecNo)
{
    fNumObs = RecNo - 1;
    rlbObsFiscoBeforePrint();
}

// Writes one item in one of two shapes: a single line with the description cut to fit, or a
// description followed by a line of justified columns. In the summary the panel is hidden and
// nothing else is calculated.
void TDAZuSATExtratoFortesFr::rlbDetItemBeforePrint()
{
    auto *c = fDAZuSATExtrato;
    Report &r = rlVenda;
    const auto &item = c->DocCFe()->Det.Items(fNumItem);
    const auto &prod = item.Prod;
    auto &banda = ctl<Panel>(r, QStringLiteral("rlbDetItem"));
    banda.visible = !fResumido;
    if (fResumido)
        return;
    auto &memo = ctl<Memo>(r, QStringLiteral("mLinhaItem"));

    // Width in characters: "*" of the item font until the memo's width is reached, less 2.
    int estrelas = 1;
    // Adds stars until they fill the memo. If a star is 5 pixels wide and the memo 212, the loop
    // stops at 43 and the width becomes 41 characters. The limit of 1000 ends the loop even if the
    // font measures as zero.
    while (reports::textWidth(QString(estrelas, QLatin1Char('*')), memo.font) < memo.rect.width() && estrelas < 1000)
        ++estrelas;
    const int largura = estrelas - 2;

    // The EAN is used only when the option is on and the product has one; otherwise the product's
    // own code is printed.
    const QString codigo = c->ImprimeCodigoEan && !prod.cEAN.trimmed().isEmpty() ? prod.cEAN.trimmed() : prod.cProd.trimmed();
    // Without an approximate tax amount this stays empty, so no empty parentheses appear.
    const QString tributos =
        item.Imposto.vItem12741 > Currency() ? QStringLiteral(" (") + dinheiro(item.Imposto.vItem12741) + QStringLiteral(") ") : QString();
    const QString quantidade = c->FormatarQuantidadeItem(prod.qCom);
    const QString unitario = c->UnitarioDoItem(prod);

    QString linha;
    if (c->ImprimeEmUmaLinha) {
        linha = codigo + QStringLiteral(" [DesProd] ") + quantidade + QLatin1Char(' ') + prod.uCom.trimmed() + QStringLiteral(" X ") +
                unitario + tributos;
        // The description gets what the other parts leave. The lower limit of 0 matters:
        // QString::left returns the whole string for a negative length, so a line already too long
        // would receive the full description.
        const int larguraDesc = qMax(0, largura - int(linha.size()));
        linha.replace(QStringLiteral("[DesProd]"), prod.xProd.trimmed().left(larguraDesc).leftJustified(larguraDesc, QLatin1Char(' ')));
    } else {
        linha = codigo + QLatin1Char(' ') + prod.xProd.trimmed();
        // Additional product information follows the description after a hyphen, and each
        // semicolon in it starts a new line.
        if (!item.infAdProd.trimmed().isEmpty())
            linha += QLatin1Char('-') + QString(item.infAdProd).replace(QLatin1Char(';'), QLatin1Char('\n'));
        // The bars separate the columns that justifyColumns receives, together with the width in
        // characters counted above.
        const QString segunda = quantidade + QLatin1Char('|') + prod.uCom.trimmed() + QStringLiteral(" X ") + unitario +
                                QLatin1Char('|') + tributos + QStringLiteral("||");
        linha += QLatin1Char('\n') + reports::justifyColumns(segunda, largura);
    }
    memo.text = linha;
    ctl<Label>(r, QStringLiteral("lSequencia")).text = QString::number(item.nItem).rightJustified(3, QLatin1Char('0'));
    ctl<Label>(r, QStringLiteral("lTotalItem")).text = dinheiro(prod.vProd);
}

// Shows the adjustment lines below an item. The labels are filled even when hidden, so no value of
// the previous item stays behind.
void TDAZuSATExtratoFortesFr::rlbDescontosAcrescimosItemBeforePrint()
{
    auto *c = fDAZuSATExtrato;
    Report &r = rlVenda;
    const TCFe &cfe = *c->DocCFe();
    const auto &item = cfe.Det.Items(fNumItem);
    const auto &prod = item.Prod;
    const bool ajustes = c->ImprimeDescAcrescItem && !fResumido;
    bool impresso = false;
    // Shows a line only when adjustments are printed and the amount is positive, and records in
    // impresso that something appeared. The sign comes from the mask, not from the amount.
    auto linha = [&](const QString &banda, const QString &rotulo, Currency valor, const QString &mascara) {
        const bool mostra = ajustes && valor > Currency();
        r.find(banda)->visible = mostra;
        ctl<Label>(r, rotulo).text = dinheiro(valor, mascara);
        impresso = impresso || mostra;
    };
    linha(QStringLiteral("rlbDescItem"), QStringLiteral("lDescItem"), prod.vDesc, QStringLiteral("-,0.00"));
    linha(QStringLiteral("rlbAcresItem"), QStringLiteral("lAcresItem"), prod.vOutro, QStringLiteral("+,0.00"));
    linha(QStringLiteral("rlbRatDescSubTot"), QStringLiteral("lRatDescSubTot"), prod.vRatDesc, QStringLiteral("-,0.00"));
    linha(QStringLiteral("rlbRatAcresSubTot"), QStringLiteral("lRatAcresSubTot"), prod.vRatAcr, QStringLiteral("+,0.00"));
    // The ISSQN deduction depends on its amount and on the summary flag, not on the option for
    // discounts and surcharges.
    const bool deducao = !fResumido && item.Imposto.ISSQN.vDeducISSQN > Currency();
    r.find(QStringLiteral("rlbDeducISSQN"))->visible = deducao;
    ctl<Label>(r, QStringLiteral("lDeducISSQN")).text = dinheiro(item.Imposto.ISSQN.vDeducISSQN, QStringLiteral("-,0.00"));
    ctl<Label>(r, QStringLiteral("lBaseCalcISSQN")).text = dinheiro(item.Imposto.ISSQN.vBC);
    // The gap separates an item with extra lines from the next one, so it is left out after the
    // last item. It must be decided after the calls above have set impresso.
    r.find(QStringLiteral("rlbGapDescAcres"))->visible = !fResumido && fNumItem < cfe.Det.Count() - 1 && (impresso || deducao);
}

// Fills the totals and hides the lines that do not apply. It runs once, before preparation,
// because totals do not depend on the current record.
void TDAZuSATExtratoFortesFr::rlbTotaisBeforePrint()
{
    Report &r = rlVenda;
    const TCFe &cfe = *fDAZuSATExtrato->DocCFe();
    const auto &t = cfe.Total;
    // The net of surcharges and discounts: with 2.00 in vOutro and 5.00 in vDesc it is -3.00.
    const Currency diferenca = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    r.find(QStringLiteral("rlbGapTotItens"))->visible = !fResumido;
    // The gross total is shown only when some adjustment separates it from the final total.
    r.find(QStringLiteral("rlbTotalBruto"))->visible =
        !diferenca.isZero() || !t.DescAcrEntr.vDescSubtot.isZero() || !t.DescAcrEntr.vAcresSubtot.isZero();
    ctl<Label>(r, QStringLiteral("lTotalBruto")).text = dinheiro(t.ICMSTot.vProd);
    r.find(QStringLiteral("rlbSubDescAcresItem"))->visible = !diferenca.isZero();
    // A negative net is inverted and given the minus mask, so -3.00 goes in as 3.00 and the sign
    // is printed once.
    ctl<Label>(r, QStringLiteral("lDescAcresItem")).text = diferenca >= Currency()
                                                               ? dinheiro(diferenca, QStringLiteral("+,0.00"))
                                                               : dinheiro(-diferenca, QStringLiteral("-,0.00"));
    r.find(QStringLiteral("rlbDescontos"))->visible = t.DescAcrEntr.vDescSubtot > Currency();
    ctl<Label>(r, QStringLiteral("lDescSubtot")).text = dinheiro(t.DescAcrEntr.vDescSubtot, QStringLiteral("-,0.00"));
    r.find(QStringLiteral("rlbAcrescimos"))->visible = t.DescAcrEntr.vAcresSubtot > Currency();
    ctl<Label>(r, QStringLiteral("lAcresSubtot")).text = dinheiro(t.DescAcrEntr.vAcresSubtot, QStringLiteral("+,0.00"));
    ctl<Label>(r, QStringLiteral("lTotal")).text = dinheiro(t.vCFe);

    const bool troco = cfe.Pagto.vTroco > Currency();
    r.find(QStringLiteral("rlbTroco"))->visible = troco;
    ctl<Label>(r, QStringLiteral("lTroco")).text = dinheiro(cfe.Pagto.vTroco);
}

// Fills the single payment line of the layout for the current record; the same two labels are
// reused for each payment.
void TDAZuSATExtratoFortesFr::rlbPagamentoBeforePrint()
{
    const auto &mp = fDAZuSATExtrato->DocCFe()->Pagto.Items(fNumPagto);
    ctl<Label>(rlVenda, QStringLiteral("rlbPagamento_tit")).text = dfe::CodigoMPToDescricao(mp.cMP);
    ctl<Label>(rlVenda, QStringLiteral("lValorPagto")).text = dinheiro(mp.vMP);
}

void TDAZuSATExtratoFortesFr::rlbObsFiscoBeforePrint()
{
    // value() returns an empty string for an index outside the list, where a direct access would
    // be an error.
    ctl<Memo>(rlVenda, QStringLiteral("lObsFisco")).text = fObsFisco.value(fNumObs);
}

// Decides in its own callback whether the band prints: at least one of street, number, complement,
// district or city must hold more than spaces. The state alone does not count, and it is written
// only next to a city.
void TDAZuSATExtratoFortesFr::rlDadosEntregaBeforePrint()
{
    const auto &e = fDAZuSATExtrato->DocCFe()->Entrega;
    auto *banda = rlVenda.findBand(QStringLiteral("rlDadosEntrega"));
    banda->visible = !(e.xLgr.trimmed().isEmpty() && e.nro.trimmed().isEmpty() && e.xCpl.trimmed().isEmpty() &&
                       e.xBairro.trimmed().isEmpty() && e.xMun.trimmed().isEmpty());
    QString t = QStringLiteral("ENDEREÇO DE ENTREGA: ") + e.xLgr;
    if (!e.nro.isEmpty())
        t += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty())
        t += QLatin1Char(' ') + e.xCpl;
    if (!e.xBairro.isEmpty())
        t += QLatin1Char(' ') + e.xBairro;
    if (!e.xMun.isEmpty())
        t += QLatin1Char(' ') + e.xMun + QLatin1Char('-') + e.UF;
    ctl<Memo>(rlVenda, QStringLiteral("lEnderecoEntrega")).text = t;
}

// The band prints when there is complementary text, or when the tax message is enabled and the
// document has a positive approximate tax amount.
void TDAZuSATExtratoFortesFr::rlObsContribBeforePrint()
{
    auto *c = fDAZuSATExtrato;
    const TCFe &cfe = *c->DocCFe();
    const QString infCpl = cfe.InfAdic.infCpl;
    const bool lei = cfe.Total.vCFeLei12741 > Currency();
    rlVenda.findBand(QStringLiteral("rlObsContrib"))->visible = !infCpl.isEmpty() || (c->ImprimeMsgOlhoNoImposto && lei);
    auto &obs = ctl<Memo>(rlVenda, QStringLiteral("lObsContrib"));
    // Semicolons in the text stand for line breaks; the replacement works on a copy, so the
    // document is not changed.
    obs.text = QString(infCpl).replace(QLatin1Char(';'), QLatin1Char('\n'));
    obs.visible = !infCpl.isEmpty();
    rlVenda.find(QStringLiteral("pLei12741"))->visible = lei;
    ctl<Label>(rlVenda, QStringLiteral("lValLei12741")).text = dinheiro(cfe.Total.vCFeLei12741);
}

// Fills the cancellation report. Heading, consumer and total come from the sale, the extract
// number from the cancellation. The panels that exist for both documents are filled by one loop at
// the end.
void TDAZuSATExtratoFortesFr::rlCancelamentoBeforePrint()
{
    auto *c = fDAZuSATExtrato;
    const TCFe &cfe = *c->DocCFe();
    const TCFeCanc &canc = *c->DocCFeCanc();
    Report &r = rlCancelamento;
    PreencherCliche(r, QStringLiteral("Can"));
    const bool homologacao = cfe.ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao;
    const QString numero = homologacao ? QStringLiteral("000000") : QString::number(canc.ide.nCFe);
    auto &num = ctl<Memo>(r, QStringLiteral("lNumeroExtratoCan"));
    num.text = QString(kTextoExtrato).replace(QStringLiteral("<NUMERO>"), numero);
    num.font = fonte(8, true);
    TDFeReportFortes::DiminuirFonteSeNecessario(num, 6);

    const bool lateral = c->ImprimeQRCodeLateral;
    // Must come before the loop, which ends each QR image at the column edge set here.
    AjustarLargurasPaineis(r);
    r.find(QStringLiteral("pSATVenda"))->visible = !lateral;
    r.find(QStringLiteral("pSATCanc"))->visible = !lateral;
    r.find(QStringLiteral("lMsgAppQRCodeCan"))->visible = !lateral;
    ctl<Memo>(r, QStringLiteral("lMsgAppQRCodeCan")).text = c->MsgAppQRCode;
    r.findBand(QStringLiteral("rlbTesteCan"))->visible = homologacao;

    const QString documento = cfe.Dest.CNPJCPF.trimmed();
    r.find(QStringLiteral("pConsumidorCan"))->visible = !lateral && (!documento.isEmpty() || c->ImprimeCPFNaoInformado);
    ctl<Memo>(r, QStringLiteral("lCPF_CNPJCan")).text =
        QString(kTextoConsumidor)
            .replace(QStringLiteral("<CPF_CNPJ>"), documento.isEmpty() ? kNaoIdentificado : platform::FormatarCNPJouCPF(documento));
    ctl<Label>(r, QStringLiteral("lTotalCan")).text = dinheiro(cfe.Total.vCFe);

    // A common shape for the two documents, whose types differ, so that one loop can fill both
    // sets of panels.
    struct Doc {
        QString sufixo, id, documento, assinatura;
        QDateTime quando;
        Currency total;
        int serie;
        bool consumidor;
    };
    // The values are matched to the fields by position. The first four are all strings, so two of
    // them swapped would still compile and would print wrong data or a wrong QR code. The
    // cancellation gives its date and time separately, and they are joined here.
    const Doc docs[] = {
        {QStringLiteral("Venda"), cfe.infCFe.ID, cfe.Dest.CNPJCPF.trimmed(), cfe.ide.assinaturaQRCODE, cfe.ide.dhEmi(),
         cfe.Total.vCFe, cfe.ide.nserieSAT, true},
        {QStringLiteral("Canc"), canc.infCFe.ID, canc.Dest.CNPJCPF.trimmed(), canc.ide.assinaturaQRCODE,
         QDateTime(canc.ide.dEmi(), canc.ide.hEmi()), canc.Total.vCFe, canc.ide.nserieSAT, false},
    };
    for (const Doc &d : docs) {
        const QString &s = d.sufixo;
        ctl<Label>(r, QStringLiteral("lNumSAT") + s).text = serieSAT(d.serie);
        ctl<Memo>(r, QStringLiteral("lDataHora") + s).text = dataHora(d.quando);
        ctl<Memo>(r, QStringLiteral("lChaveAcesso") + s).text = dfe::FormatarChaveAcesso(d.id);
        ctl<reports::Barcode128>(r, QStringLiteral("bcChaveAcesso1") + s).text = d.id.mid(0, 22);
        ctl<reports::Barcode128>(r, QStringLiteral("bcChaveAcesso2") + s).text = d.id.mid(22, 22);
        auto &qr = ctl<reports::QRCode>(r, QStringLiteral("imgQRCode") + s);
        // Each QR code is made from the key, date, total, consumer document and signature of its
        // own document.
        qr.text = c->CalcularConteudoQRCode(d.id, d.quando, d.total, d.documento, d.assinatura);
        r.find(QStringLiteral("pQRCode") + s)->visible = c->ImprimeQRCode;
        r.find(QStringLiteral("pGapQR") + s)->visible = c->ImprimeQRCode;
        auto &lat = ctl<Panel>(r, QStringLiteral("pQRLateral") + s);
        lat.visible = lateral;
        qr.rect = QRectF(0, 0, lateral ? lat.rect.left() : Largura(), 135);
        // The consumer is shown once, beside the QR code of the sale. For the cancellation the
        // text is empty, which hides the block.
        const QString consumidor = d.consumidor ? consumidorLateral(cfe, c->ImprimeCPFNaoInformado) : QString();
        r.find(QStringLiteral("pConsumidorLateral") + s)->visible = !consumidor.isEmpty();
        ctl<Memo>(r, QStringLiteral("lConsumidorLateral") + s).text = consumidor;
        ctl<Label>(r, QStringLiteral("lSerieSATLateral") + s).text = serieSAT(d.serie);
        ctl<Memo>(r, QStringLiteral("lDataHoraLateral") + s).text = dataHora(d.quando);
        auto &msg = ctl<Memo>(r, QStringLiteral("lMsgAppLateral") + s);
        msg.text = c->MsgAppQRCode;
        // In the lateral layout the app message appears only beside the sale's QR code.
        msg.visible = d.consumidor;
        // The cancellation lists no items, so the note on item taxes is hidden for both documents.
        r.find(QStringLiteral("lNotaTributosLateral") + s)->visible = false;
    }
    auto &sistema = ctl<Memo>(r, QStringLiteral("lSistemaCan"));
    sistema.text = linhasSoftwareHouse(*c);
    sistema.visible = !sistema.text.isEmpty();
}

} // namespace fiscal_print
