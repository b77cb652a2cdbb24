/*
 * Gets a supplier invoice as an XML file and passes its path to the import screen that is the
 * parent, by three routes. With an embedded browser, iniciaConsulta opens the summary page,
 * WebBrowser1DocumentComplete goes from the full consultation to its printable page, and the body
 * read there goes to converterCorpo. A saved page joins that path through converterPagina. A typed
 * access key skips the conversion: btConsultarClick writes the XML received from the distribution
 * service. The routes end in entregar, which closes the screen. The flag m_lendoImpressao ties the
 * browser steps together: while it is set, further page loads are ignored.
 */
#include "invoices/uFrmImportarNotaFiscal.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/ApoioTelas.h"
#include "invoices/DAZuHTMLtoXML.h"
#include "invoices/NavegadorPortal.h"
#include "invoices/NotasDestinadas.h"
#include "invoices/NotasEmitidas.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace invoices {

using namespace core;

namespace {

// Shown in two cases: the portal landed on its "inexistente" page, or the distribution answer held
// no full document for the typed key.
const QString kInexistente = QStringLiteral(
    "NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no site da SEFAZ de origem.");
// Shown when a load fails and also when the browser ends on an address that is none of the four
// known pages.
const QString kSemConexao = QStringLiteral("Verifique a sua conexão com a internet");

// The factory lives in a function-local static, built on first use, so it can be installed from
// start-up code without depending on initialisation order. It is empty until something is
// installed, so callers test it before calling it.
FabricaNavegadorPortal &fabrica()
{
    static FabricaNavegadorPortal f;
    return f;
}

// An address as the browser reports it, for comparing character for character.
QString normalizado(const QUrl &u)
{
    return u.toString(QUrl::FullyEncoded);
}

// The page's text: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString textoDaPagina(const QByteArray &bytes)
{
    // The decoder remembers whether it met an invalid sequence, so the check comes after decoding.
    // A Windows-1252 "ç" (byte E7) followed by a plain letter is not valid UTF-8 and sends the
    // page to the fallback; plain ASCII reads the same both ways.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString t = utf8.decode(bytes);
    return utf8.hasError() ? platform::deWindows1252(bytes) : t;
}

// The inner HTML of the body, or the whole text without one.
QString corpo(const QString &html)
{
    // The pattern takes the attributes along with the tag and ignores case, so `<BODY
    // class="x">abc</body>` gives "abc".
    static const QRegularExpression abre(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = abre.match(html);
    if (!m.hasMatch())
        return html;
    const int inicio = int(m.capturedEnd());
    // Without a closing tag the length passed to mid is -1, which takes everything to the end, so
    // a page cut short is still converted.
    const int fim = int(html.indexOf(QStringLiteral("</body"), inicio, Qt::CaseInsensitive));
    return html.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

} // namespace

// Works on a copy, cutting one tag per turn: "x<td>1</td>" becomes "x<td>1" less its tags step by
// step, ending as "x1". Nothing is put where a tag was, so texts parted by tags alone end up
// joined.
QString StripHTML(const QString &texto)
{
    QString s = texto;
    int abre = int(s.indexOf(QLatin1Char('<')));
    while (abre >= 0) {
        const int fecha = int(s.indexOf(QLatin1Char('>'), abre));
        if (fecha < 0)
            break;
        s.remove(abre, fecha - abre + 1);
        // After the cut the following text has moved to this position, so the search goes on from
        // here and misses no tag that touches the one removed.
        abre = int(s.indexOf(QLatin1Char('<'), abre));
    }
    return s;
}

// Replaces whatever was installed before. The factory is consulted in the screen's constructor, so
// it must be installed before a screen is created; one already open keeps its browser.
void instalaFabricaNavegadorPortal(FabricaNavegadorPortal f)
{
    fabrica() = std::move(f);
}

const FabricaNavegadorPortal &fabricaNavegadorPortal()
{
    return fabrica();
}

QString enderecoPortal(PaginaPortal pagina)
{
    QString base = settings_print::chaves::EDURLPORTALNFE.ler().trimmed();
    // Final slashes are dropped because the paths below begin with one. A doubled slash would make
    // an address that could fail the exact comparison in WebBrowser1DocumentComplete.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    switch (pagina) {
    case PaginaPortal::ConsultaResumo:
        return base + QStringLiteral("/portal/consultaRecaptcha.aspx?tipoConsulta=resumo&tipoConteudo=7PhJ+gAVw2g=");
    case PaginaPortal::ConsultaCompleta:
        return base + QStringLiteral("/portal/consultaCompleta.aspx?tipoConteudo=XbSeqxE8pl8=");
    case PaginaPortal::Impressao:
        return base + QStringLiteral("/portal/consultaImpressao.aspx?tipoConsulta=completa");
    case PaginaPortal::Inexistente:
        return base + QStringLiteral("/portal/inexistente_completa.aspx");
    }
    // Reached for a value outside the enumeration; the switch has no default, so a compiler can
    // warn about a new page left without a case.
    return base;
}

TFrmImportarNotaFiscal::TFrmImportarNotaFiscal(QWidget *owner)
    : TfrmModelo(owner), DAZuNFe1(std::make_unique<nfe::TDAZuNFe>())
{
    setObjectName(QStringLiteral("FrmImportarNotaFiscal"));
    setWindowTitle(QStringLiteral("Importar Nota Fiscal"));
    criarDiretorio(appPath(QStringLiteral("NFe/Entrada")));

    auto *principal = new QVBoxLayout(pnPrincipal);
    pcPaginas = new QTabWidget(pnPrincipal);
    principal->addWidget(pcPaginas, 1);

    auto *tabSefaz = new QWidget;
    auto *ls = new QVBoxLayout(tabSefaz);
    ls->addWidget(new QLabel(QStringLiteral("Chave de acesso da NF-e:"), tabSefaz));
    auto *linhaChave = new QHBoxLayout;
    edChave = new QLineEdit(tabSefaz);
    // Leaves room for a key pasted with separators: 44 digits in groups of four need 10 blanks, 54
    // characters in all. btConsultarClick takes out whatever is not a digit.
    edChave->setMaxLength(60);
    btConsultar = new QPushButton(QStringLiteral("Consultar"), tabSefaz);
    linhaChave->addWidget(edChave, 1);
    linhaChave->addWidget(btConsultar);
    ls->addLayout(linhaChave);
    auto *linhaPagina = new QHBoxLayout;
    linhaPagina->addWidget(new QLabel(QStringLiteral("Ou abra a página de impressão da consulta completa salva:"),
                                      tabSefaz));
    btAbrirPagina = new QPushButton(QStringLiteral("Abrir página salva"), tabSefaz);
    linhaPagina->addWidget(btAbrirPagina);
    linhaPagina->addStretch(1);
    ls->addLayout(linhaPagina);
    // An installed factory may still return null when the browser cannot start, so the result is
    // tested apart from the factory. The notice below appears in that case alone; with no factory
    // the space is just left empty.
    if (fabrica())
        m_navegador = fabrica()(tabSefaz);
    if (m_navegador) {
        WebBrowser1 = m_navegador->widget();
        ls->addWidget(WebBrowser1, 1);
        connect(m_navegador.get(), &NavegadorPortal::documentoCarregado, this,
                [this](bool ok) { guarded([&] { WebBrowser1DocumentComplete(ok); }); });
        connect(m_navegador.get(), &NavegadorPortal::progresso, this,
                &TFrmImportarNotaFiscal::WebBrowser1ProgressChange);
    } else {
        if (fabrica())
            ls->addWidget(new QLabel(QStringLiteral("O navegador embutido não pode ser iniciado neste computador: "
                                                    "consulte pela chave de acesso ou abra a página salva."),
                                     tabSefaz));
        ls->addStretch(1);
    }
    pcPaginas->addTab(tabSefaz, QStringLiteral("Página do Sefaz"));

    txtMemoHtml = new QPlainTextEdit;
    txtMemoHtml->setReadOnly(true);
    pcPaginas->addTab(txtMemoHtml, QStringLiteral("Dados html"));
    txtMemoXml = new QPlainTextEdit;
    txtMemoXml->setReadOnly(true);
    pcPaginas->addTab(txtMemoXml, QStringLiteral("Xml"));

    grpProcesso = new QGroupBox(QStringLiteral("Processo:"), pnPrincipal);
    auto *lp = new QHBoxLayout(grpProcesso);
    cxProgressBar1 = new QProgressBar(grpProcesso);
    lblStatus = new QLabel(grpProcesso);
    lp->addWidget(cxProgressBar1, 1);
    lp->addWidget(lblStatus);
    cxProgressBar1->hide();
    lblStatus->hide();
    grpProcesso->hide();
    principal->addWidget(grpProcesso);
    lblInfo = new QLabel(QStringLiteral("Aguarde conectando..."), pnPrincipal);
    lblInfo->setWordWrap(true);
    lblInfo->hide();
    principal->addWidget(lblInfo);

    Button1 = novoBotao("Button1", QStringLiteral("Nova Consulta"));
    Button3 = novoBotao("Button3", QStringLiteral("Configura sistema"));
    Button2 = novoBotao("Button2", QStringLiteral("Gerenciamento XML (Manifestar NFe)"));
    btnCancelar = novoBotao("btnCancelar", QStringLiteral("&Cancelar"));
    // The browser's settings belong to another engine: nothing to set here.
    Button3->hide();

    conecta(btConsultar, this, &TFrmImportarNotaFiscal::btConsultarClick);
    conecta(btAbrirPagina, this, &TFrmImportarNotaFiscal::btAbrirPaginaClick);
    conecta(Button1, this, &TFrmImportarNotaFiscal::Button1Click);
    conecta(Button2, this, &TFrmImportarNotaFiscal::Button2Click);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    teclas()->enterComoTab = true;
    // Enter inside the portal's page is the page's (it sends the consultation form).
    teclas()->ignoraEnter << QStringLiteral("WebBrowser1");
    pcPaginas->setCurrentIndex(0);
}

// Defined here, where TDAZuNFe and NavegadorPortal are complete types; the header only declares
// them, and the unique_ptr members need the full types to delete their objects.
TFrmImportarNotaFiscal::~TFrmImportarNotaFiscal() = default;

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. Restarting then would throw away the consultation in progress.
void TFrmImportarNotaFiscal::showEvent(QShowEvent *e)
{
    TfrmModelo::showEvent(e);
    if (!e->spontaneous())
        iniciaConsulta();
}

void TFrmImportarNotaFiscal::iniciaConsulta()
{
    if (m_navegador) {
        // The order matters: clearing the cache may replace the browser's page, so the new address
        // is loaded last. Resetting m_lendoImpressao makes a body reading still under way drop its
        // answer and lets page loads be handled again.
        m_navegador->parar();
        m_navegador->limparCacheECookies();
        m_lendoImpressao = false;
        m_navegador->ir(QUrl(enderecoPortal(PaginaPortal::ConsultaResumo)));
    }
    pcPaginas->setCurrentIndex(0);
}

void TFrmImportarNotaFiscal::Button1Click()
{
    edChave->clear();
    txtMemoHtml->clear();
    txtMemoXml->clear();
    lblInfo->clear();
    lblInfo->hide();
    iniciaConsulta();
}

void TFrmImportarNotaFiscal::mostraInfo(const QString &texto)
{
    lblInfo->setText(texto);
    lblInfo->show();
}

// Moves the consultation on according to the address reached. The user fills in the summary page;
// arriving at the full consultation sends the browser to the printable page, and arriving there
// starts the reading of the body.
void TFrmImportarNotaFiscal::WebBrowser1DocumentComplete(bool ok)
{
    // Once the printable page is being read, later load signals must not start a second
    // conversion. The flag stays set until iniciaConsulta clears it.
    if (!m_navegador || m_lendoImpressao)
        return;
    if (!ok) {
        mostraInfo(kSemConexao);
        return;
    }
    const QString atual = normalizado(m_navegador->endereco());
    const auto e = [](PaginaPortal p) { return normalizado(QUrl(enderecoPortal(p))); };
    if (atual == e(PaginaPortal::ConsultaCompleta)) {
        m_navegador->ir(QUrl(enderecoPortal(PaginaPortal::Impressao)));
    } else if (atual == e(PaginaPortal::Impressao)) {
        // The body may arrive after this method has returned. The QPointer covers a screen
        // destroyed meanwhile, and the second look at the flag covers a consultation started
        // again.
        m_lendoImpressao = true;
        const QPointer<TFrmImportarNotaFiscal> tela(this);
        m_navegador->lerCorpo([tela](const QString &html) {
            if (tela && tela->m_lendoImpressao)
                tela->converterCorpo(html);
        });
    } else if (atual == e(PaginaPortal::Inexistente)) {
        mostraInfo(kInexistente);
    } else if (atual == e(PaginaPortal::ConsultaResumo)) {
        lblInfo->clear();
        lblInfo->hide();
    } else {
        mostraInfo(kSemConexao);
    }
}

void TFrmImportarNotaFiscal::WebBrowser1ProgressChange(int progresso, int maximo)
{
    // A maximum of 0 hides the whole group, which also keeps the division below from dividing by
    // zero. With 30 of 100 the label shows 30%; the 64-bit product avoids overflow for large byte
    // counts.
    const bool mostra = maximo != 0 && progresso != -1 && progresso <= maximo;
    if (mostra) {
        cxProgressBar1->setMaximum(maximo);
        cxProgressBar1->setValue(progresso);
        lblStatus->setText(QStringLiteral("Carregando a página: %1%").arg(qint64(progresso) * 100 / maximo));
    }
    cxProgressBar1->setVisible(mostra);
    lblStatus->setVisible(mostra);
    grpProcesso->setVisible(mostra);
}

void TFrmImportarNotaFiscal::Button2Click()
{
    TFNotasEmitidas tela(this, true);
    dialogs().exec(&tela);
}

void TFrmImportarNotaFiscal::btConsultarClick()
{
    QString chave = edChave->text();
    chave.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // A key has exactly 44 digits once separators are gone; anything else stops here, before the
    // service is called.
    if (chave.size() != 44) {
        informacao(QStringLiteral("Informe a Chave de acesso!!!"));
        return;
    }
    lblInfo->hide();
    // The component goes through its configuration before its certificate is asked for the CNPJ
    // below; the settings returned are not needed here.
    const ConfiguracaoDestinadas c = configuraComponenteDestinadas(*DAZuNFe1);
    (void)c;
    const int cUF = GetCodigoMunicipio(conexao(), RecProj().iEmp);
    const QString cnpj = DAZuNFe1->SSL().CertCNPJ();
    {
        Ampulheta espera;
        // The lambda captures local variables by reference and the answer is read right after this
        // block, so the call has to be finished when executaForaDaJanela returns.
        fiscal::executaForaDaJanela([&] { DAZuNFe1->DistribuicaoDFePorChaveNFe(cUF, cnpj, chave); });
    }
    const nfe::TRetDistDFeInt &ret = DAZuNFe1->WebServices().DistribuicaoDFe().retDistDFeInt();
    for (int i = 0; i < ret.docZip.Count(); ++i) {
        const nfe::TdocZipCollectionItem &d = ret.docZip[i];
        // The answer may hold several documents. Only the processed invoice with this very key is
        // accepted; items of other schemas are passed over, and if none fits the "inexistente"
        // text is shown.
        if (d.schema == dfe::TSchemaDFe::schprocNFe && d.resDFe.chDFe == chave) {
            const QString caminho = appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
            criarDiretorio(appPath(QStringLiteral("NFe/Entrada")));
            QFile f(caminho);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(d.XML.toUtf8()) < 0)
                throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(caminho).toStdString());
            // Closed before entregar, so the importer finds the whole content on disk. A file left
            // from an earlier query of the same key was truncated on opening.
            f.close();
            txtMemoXml->setPlainText(d.XML);
            entregar(caminho);
            return;
        }
    }
    lblInfo->setText(kInexistente);
    lblInfo->show();
}

void TFrmImportarNotaFiscal::btAbrirPaginaClick()
{
    const auto arquivo = dialogs().chooseFile(
        {QStringLiteral("Abrir página salva"), QString(), QStringLiteral("Página HTML (*.htm *.html);;Todos (*)")}, this);
    if (!arquivo)
        return;
    QFile f(*arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível abrir o arquivo %1").arg(*arquivo).toStdString());
    converterPagina(f.readAll());
}

// A saved file is a complete document in an unknown encoding, so it is decoded and cut down to its
// body first. The embedded browser already delivers the body as text and calls converterCorpo
// directly.
void TFrmImportarNotaFiscal::converterPagina(const QByteArray &html)
{
    converterCorpo(corpo(textoDaPagina(html)));
}

// Turns the page into plain text, hands it to GerarXML as Windows-1252 bytes and delivers the
// resulting file. An exception in any of these steps, delivery included, ends in the catch below:
// the screen is rejected and the message shown.
void TFrmImportarNotaFiscal::converterCorpo(const QString &corpoHtml)
{
    QString erro;
    try {
        Ampulheta espera;
        QString texto = StripHTML(corpoHtml);
        texto.remove(QStringLiteral("&nbsp;"), Qt::CaseInsensitive);
        // The converter separates fields at CR LF.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Line ends are first brought down to LF and only then widened. Replacing LF directly
        // would turn an existing CR LF into CR CR LF; this way "a\r\nb\nc" ends as "a\r\nb\r\nc".
        texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        txtMemoHtml->setPlainText(texto);
        // A copy of the text before RemoveEspaco; failing to open this file does not stop the
        // conversion.
        QFile h(appPath(QStringLiteral("html.txt")));
        if (h.open(QIODevice::WriteOnly | QIODevice::Truncate))
            h.write(texto.toUtf8());
        h.close();
        const QByteArray oitoBits = platform::paraWindows1252(RemoveEspaco(texto));
        // Decoded back from the converter's bytes, so the tab shows exactly what GerarXML
        // receives, including any character that Windows-1252 could not hold.
        txtMemoHtml->setPlainText(platform::deWindows1252(oitoBits));
        // Lets the tab repaint before the conversion occupies the window's thread.
        QCoreApplication::processEvents();
        const QString caminho = GerarXML(oitoBits);
        informacao(caminho, QStringLiteral("Vantora"));
        entregar(caminho);
        return;
    } catch (const std::exception &e) {
        erro = QString::fromUtf8(e.what());
    }
    reject();
    dialogs().message({erro, QStringLiteral("Erro"), MsgIcon::Error}, this);
}

// With a parent of another type, or none, nothing is imported and the screen just closes as
// accepted. The import runs before accept(), so an exception from it leaves the screen unaccepted.
void TFrmImportarNotaFiscal::entregar(const QString &caminho)
{
    if (auto *importacao = qobject_cast<TfrmControleNotaFiscalEntradaImportacao *>(parentWidget()))
        importacao->carregaArquivoConvertido(caminho);
    accept();
}

} // namespace invoices
