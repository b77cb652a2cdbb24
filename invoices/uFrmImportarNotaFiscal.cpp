#include "invoices/uFrmImportarNotaFiscal.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/ApoioTelas.h"
#include "invoices/DAZuHTMLtoXML.h"
#include "invoices/NotasDestinadas.h"
#include "invoices/NotasEmitidas.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace invoices {

using namespace core;

namespace {

const QString kInexistente = QStringLiteral(
    "NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no site da SEFAZ de origem.");

// The page's text: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString textoDaPagina(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString t = utf8.decode(bytes);
    return utf8.hasError() ? platform::deWindows1252(bytes) : t;
}

// The inner HTML of the body, or the whole text without one.
QString corpo(const QString &html)
{
    static const QRegularExpression abre(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = abre.match(html);
    if (!m.hasMatch())
        return html;
    const int inicio = int(m.capturedEnd());
    const int fim = int(html.indexOf(QStringLiteral("</body"), inicio, Qt::CaseInsensitive));
    return html.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

} // namespace

QString StripHTML(const QString &texto)
{
    QString s = texto;
    int abre = int(s.indexOf(QLatin1Char('<')));
    while (abre >= 0) {
        const int fecha = int(s.indexOf(QLatin1Char('>'), abre));
        if (fecha < 0)
            break;
        s.remove(abre, fecha - abre + 1);
        abre = int(s.indexOf(QLatin1Char('<'), abre));
    }
    return s;
}

QString enderecoConsultaResumo()
{
    QString base = settings_print::chaves::EDURLPORTALNFE.ler().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/portal/consultaRecaptcha.aspx?tipoConsulta=resumo&tipoConteudo=7PhJ+gAVw2g=");
}

TFrmImportarNotaFiscal::TFrmImportarNotaFiscal(QWidget *owner)
    : TfrmModelo(owner), DAZuNFe1(std::make_unique<nfe::TDAZuNFe>())
{
    setObjectName(QStringLiteral("FrmImportarNotaFiscal"));
    setWindowTitle(QStringLiteral("Importar Nota Fiscal"));
    abreUrl = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
    criarDiretorio(appPath(QStringLiteral("NFe/Entrada")));

    auto *principal = new QVBoxLayout(pnPrincipal);
    pcPaginas = new QTabWidget(pnPrincipal);
    principal->addWidget(pcPaginas, 1);

    auto *tabSefaz = new QWidget;
    auto *ls = new QVBoxLayout(tabSefaz);
    ls->addWidget(new QLabel(QStringLiteral("Chave de acesso da NF-e:"), tabSefaz));
    auto *linhaChave = new QHBoxLayout;
    edChave = new QLineEdit(tabSefaz);
    edChave->setMaxLength(60);
    btConsultar = new QPushButton(QStringLiteral("Consultar"), tabSefaz);
    linhaChave->addWidget(edChave, 1);
    linhaChave->addWidget(btConsultar);
    ls->addLayout(linhaChave);
    ls->addWidget(new QLabel(QStringLiteral("Ou consulte a NF-e no portal nacional, salve a página de impressão da "
                                            "consulta completa e abra o arquivo salvo:"),
                             tabSefaz));
    auto *linhaPagina = new QHBoxLayout;
    btAbrirPortal = new QPushButton(QStringLiteral("Abrir portal da NF-e"), tabSefaz);
    btAbrirPagina = new QPushButton(QStringLiteral("Abrir página salva"), tabSefaz);
    linhaPagina->addWidget(btAbrirPortal);
    linhaPagina->addWidget(btAbrirPagina);
    linhaPagina->addStretch(1);
    ls->addLayout(linhaPagina);
    ls->addStretch(1);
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
    // The embedded browser's settings have no meaning without it.
    Button3->hide();

    conecta(btConsultar, this, &TFrmImportarNotaFiscal::btConsultarClick);
    conecta(btAbrirPagina, this, &TFrmImportarNotaFiscal::btAbrirPaginaClick);
    conecta(btAbrirPortal, this, &TFrmImportarNotaFiscal::btAbrirPortalClick);
    conecta(Button1, this, &TFrmImportarNotaFiscal::Button1Click);
    conecta(Button2, this, &TFrmImportarNotaFiscal::Button2Click);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    teclas()->enterComoTab = true;
    pcPaginas->setCurrentIndex(0);
}

TFrmImportarNotaFiscal::~TFrmImportarNotaFiscal() = default;

void TFrmImportarNotaFiscal::Button1Click()
{
    edChave->clear();
    txtMemoHtml->clear();
    txtMemoXml->clear();
    lblInfo->clear();
    lblInfo->hide();
    pcPaginas->setCurrentIndex(0);
}

void TFrmImportarNotaFiscal::btAbrirPortalClick()
{
    abreUrl(QUrl(enderecoConsultaResumo()));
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
    if (chave.size() != 44) {
        informacao(QStringLiteral("Informe a Chave de acesso!!!"));
        return;
    }
    lblInfo->hide();
    const ConfiguracaoDestinadas c = configuraComponenteDestinadas(*DAZuNFe1);
    (void)c;
    const int cUF = GetCodigoMunicipio(conexao(), RecProj().iEmp);
    const QString cnpj = DAZuNFe1->SSL().CertCNPJ();
    {
        Ampulheta espera;
        fiscal::executaForaDaJanela([&] { DAZuNFe1->DistribuicaoDFePorChaveNFe(cUF, cnpj, chave); });
    }
    const nfe::TRetDistDFeInt &ret = DAZuNFe1->WebServices().DistribuicaoDFe().retDistDFeInt();
    for (int i = 0; i < ret.docZip.Count(); ++i) {
        const nfe::TdocZipCollectionItem &d = ret.docZip[i];
        if (d.schema == dfe::TSchemaDFe::schprocNFe && d.resDFe.chDFe == chave) {
            const QString caminho = appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
            criarDiretorio(appPath(QStringLiteral("NFe/Entrada")));
            QFile f(caminho);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(d.XML.toUtf8()) < 0)
                throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(caminho).toStdString());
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

void TFrmImportarNotaFiscal::converterPagina(const QByteArray &html)
{
    QString erro;
    try {
        Ampulheta espera;
        QString texto = StripHTML(corpo(textoDaPagina(html)));
        texto.remove(QStringLiteral("&nbsp;"), Qt::CaseInsensitive);
        // The converter separates fields at CR LF.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        txtMemoHtml->setPlainText(texto);
        QFile h(appPath(QStringLiteral("html.txt")));
        if (h.open(QIODevice::WriteOnly | QIODevice::Truncate))
            h.write(texto.toUtf8());
        h.close();
        const QByteArray oitoBits = platform::paraWindows1252(RemoveEspaco(texto));
        txtMemoHtml->setPlainText(platform::deWindows1252(oitoBits));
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

void TFrmImportarNotaFiscal::entregar(const QString &caminho)
{
    if (auto *importacao = qobject_cast<TfrmControleNotaFiscalEntradaImportacao *>(parentWidget()))
        importacao->carregaArquivoConvertido(caminho);
    accept();
}

} // namespace invoices
