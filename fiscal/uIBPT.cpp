/*
 * Maintains the ibpt table of NCM codes and tax rates through a list, an edit form and an
 * importer. The list opens the form modally, with key 0 for a new record or the key of the current
 * row, and reloads afterwards. The importer is a chain: a click on a state tab sets m_uf, the
 * start button runs a timer, and the last tick downloads the CSV, loads it into the database and
 * closes the dialog. Download and import find the same file because both ask ArquivoTabelaIBPT for
 * its path.
 */
#include "fiscal/uIBPT.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "fiscal/CadastroApoio.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace fiscal {

using namespace core;

namespace {

const QString textoErroExclusao = QStringLiteral(
    "Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido usado no sistema!");

// Builds one rate field, limited to two decimals and to values from 0 to 999.99, so a negative
// rate cannot be typed. The parent widget owns it.
QDoubleSpinBox *percentual(QWidget *pai, const char *nome)
{
    auto *ed = new QDoubleSpinBox(pai);
    ed->setObjectName(QString::fromLatin1(nome));
    ed->setDecimals(2);
    ed->setRange(0, 999.99);
    return ed;
}


} // namespace

// ---- edit form ----

TfrmDetalheIBPT::TfrmDetalheIBPT(QWidget *owner, int ibpt_001)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("ibpt_001"), QString(), ibpt_001, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de NCM"));
    DefineCadastro(QStringLiteral("select * from ibpt where ibpt_001 = :ibpt_001"), QStringLiteral("ibpt"), QString());
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    // Read-only because the key is not typed: qrCadastroNewRecord assigns it.
    edCodigo->setReadOnly(true);
    edNCM = new QLineEdit(pnPrincipal);
    edNCM->setObjectName(QStringLiteral("edNCM"));
    edNCM->setMaxLength(10);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(500);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(QStringLiteral("NCM"), edNCM);
    form->addRow(QStringLiteral("DESCRIÇÃO"), edDescricao);
    auto *grupo = new QGroupBox(QStringLiteral("Alíquotas"), pnPrincipal);
    auto *fa = new QFormLayout(grupo);
    edFedNacional = percentual(grupo, "edFedNacional");
    edFedImportado = percentual(grupo, "edFedImportado");
    edEstadual = percentual(grupo, "edEstadual");
    edMunicipal = percentual(grupo, "edMunicipal");
    fa->addRow(QStringLiteral("Federal Nacional"), edFedNacional);
    fa->addRow(QStringLiteral("Federal Import."), edFedImportado);
    fa->addRow(QStringLiteral("Estadual"), edEstadual);
    fa->addRow(QStringLiteral("Municipal"), edMunicipal);
    form->addRow(grupo);

    // Each name must be a column delivered by the select above. The column tabela has no control
    // here, which is why qrCadastroNewRecord fills it.
    Vincula(edCodigo, QStringLiteral("ibpt_001"));
    Vincula(edNCM, QStringLiteral("ncm"), QStringLiteral("NCM"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"));
    Vincula(edFedNacional, QStringLiteral("aliqfednacional"));
    Vincula(edFedImportado, QStringLiteral("aliqfedimportado"));
    Vincula(edEstadual, QStringLiteral("aliqestadual"));
    Vincula(edMunicipal, QStringLiteral("aliqmunicipal"));
    teclas()->enterComoTab = true;
}

// The base handler runs first, so the focus chosen here is the last one set: the NCM when
// inserting, the description when an existing record is shown.
void TfrmDetalheIBPT::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    (qrCadastro.state() == EstadoRegistro::Inserindo ? edNCM : edDescricao)->setFocus();
}

// Gives a new record its key and starting values, so the rates hold a Currency value even when the
// user leaves those fields alone.
void TfrmDetalheIBPT::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("ibpt_001"), NovoIdTabela(conexao(), QStringLiteral("ibpt"), QStringLiteral("ibpt_001")));
    for (const char *c : {"aliqfednacional", "aliqfedimportado", "aliqestadual", "aliqmunicipal"})
        qrCadastro.setValue(QString::fromLatin1(c), QVariant::fromValue(Currency()));
    qrCadastro.setValue(QStringLiteral("tabela"), 0);
}

// The base switches the record first; the focus is set afterwards so that typing starts at the
// NCM.
void TfrmDetalheIBPT::btNovoClick()
{
    TfrmModeloCadastroSimples::btNovoClick();
    edNCM->setFocus();
}

// Same order as in btNovoClick, but the focus goes to the description, as an existing record
// already has its NCM.
void TfrmDetalheIBPT::btEditarClick()
{
    TfrmModeloCadastroSimples::btEditarClick();
    edDescricao->setFocus();
}

// Checks the two mandatory texts, NCM first, and reports one problem at a time. Text made of
// spaces counts as empty. The exception is what prevents a normal return; the user has been told
// by then.
void TfrmDetalheIBPT::qrCadastroBeforePost()
{
    if (qrCadastro.asString(QStringLiteral("ncm")).trimmed().isEmpty()) {
        edNCM->setFocus();
        aviso(QStringLiteral("Preencha o NCM!"));
        throw Abort();
    }
    if (qrCadastro.asString(QStringLiteral("descricao")).trimmed().isEmpty()) {
        edDescricao->setFocus();
        aviso(QStringLiteral("Preencha a Descrição!"));
        throw Abort();
    }
}

void TfrmDetalheIBPT::btExcluirClick()
{
    ExcluiRegistro(*this, textoErroExclusao);
}

// ---- list ----

TfrmConsIBPT::TfrmConsIBPT(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("NCM"));
    conecta(btNovo, this, &TfrmConsIBPT::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsIBPT::btAbrirRegistroClick);
}

// The form lives on the stack until the modal call returns. The list is reloaded however the form
// was closed.
void TfrmConsIBPT::btNovoClick()
{
    TfrmDetalheIBPT frm(this, 0);
    dialogs().exec(&frm);
    Reabre();
}

void TfrmConsIBPT::btAbrirRegistroClick()
{
    // With no current row there is no key to open, and going on with 0 would ask for a new record
    // instead.
    if (linhaAtual() < 0)
        return;
    TfrmDetalheIBPT frm(this, valorAtual(QStringLiteral("ibpt_001")).toInt());
    dialogs().exec(&frm);
    Reabre();
}

// ---- import ----

QString ArquivoTabelaIBPT(const QString &uf)
{
    // For "SP" this is tmp/SP.csv below the application folder. The folder may not exist yet;
    // baixa creates it.
    return appDir() + QStringLiteral("/tmp/") + uf + QStringLiteral(".csv");
}

// ---- importer screen ----

const QStringList &TfrmImportarIBPTax::Estados()
{
    // The position in this list is the tab index, so the constructor and escolheEstado must both
    // go by it. The list is built once and returned by reference.
    static const QStringList ufs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                 "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return ufs;
}

TfrmImportarIBPTax::TfrmImportarIBPTax(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("IBPT"));
    auto *v = new QVBoxLayout(this);
    pcEstados = new QTabWidget(this);
    for (const QString &uf : Estados()) {
        auto *pagina = new QLabel(QStringLiteral("Tabela IBPT de ") + uf, pcEstados);
        pagina->setAlignment(Qt::AlignCenter);
        pcEstados->addTab(pagina, uf);
    }
    v->addWidget(pcEstados);
    pbDownload = new QProgressBar(this);
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    // Stays hidden until btIniciarClick starts the run.
    pbDownload->setVisible(false);
    v->addWidget(pbDownload);
    auto *contadores = new QHBoxLayout;
    lbProcessando = new QLabel(QStringLiteral("Processando:"), this);
    lbLinha = new QLabel(QStringLiteral("0"), this);
    lbTotal = new QLabel(QStringLiteral("De 0"), this);
    contadores->addWidget(lbProcessando);
    contadores->addWidget(lbLinha);
    contadores->addWidget(lbTotal);
    contadores->addStretch();
    v->addLayout(contadores);
    pbImportacao = new QProgressBar(this);
    pbImportacao->setRange(0, 100);
    pbImportacao->setValue(0);
    v->addWidget(pbImportacao);
    auto *botoes = new QHBoxLayout;
    btIniciar = new QPushButton(QStringLiteral("Iniciar importação"), this);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addStretch();
    botoes->addWidget(btIniciar);
    botoes->addWidget(btFechar);
    v->addLayout(botoes);
    lbRodape = new QLabel(this);
    v->addWidget(lbRodape);

    tmProgresso = new QTimer(this);
    tmProgresso->setInterval(500);
    // The tick is wrapped in guarded because it runs straight from the event loop, with no caller
    // in this class to handle an exception.
    connect(tmProgresso, &QTimer::timeout, this, [this] { guarded([this] { tmProgressoTimer(); }); });
    // Listens to clicks and not to changes of the current tab. The first tab is already current
    // when the dialog opens, so clicking it would raise no change and its state could not be
    // chosen.
    connect(pcEstados->tabBar(), &QTabBar::tabBarClicked, this, [this](int i) { guarded([&] { escolheEstado(i); }); });
    conecta(btIniciar, this, &TfrmImportarIBPTax::btIniciarClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImportarIBPTax::escolheEstado(int aba)
{
    // Qt reports -1 for a click on the bar outside the tabs; the previous choice is then kept.
    if (aba >= 0 && aba < Estados().size())
        m_uf = Estados().at(aba);
}

// Starts the timer and returns; the download happens in tmProgressoTimer. m_uf is empty until a
// tab has been clicked, even though one is already displayed.
void TfrmImportarIBPTax::btIniciarClick()
{
    if (m_uf.isEmpty()) {
        dialogs().desktopNotice(QStringLiteral("Notificação e Alerta"), QStringLiteral("O seu Estado ainda não foi Selecionado!!"));
        return;
    }
    pbDownload->setValue(0);
    pbDownload->setVisible(true);
    tmProgresso->start();
}

void TfrmImportarIBPTax::tmProgressoTimer()
{
    // Each tick adds 5, so from 0 it takes 20 ticks of 500 ms, about ten seconds, to reach 100.
    // This bar does not measure the transfer, whose percentage appears in the window title.
    pbDownload->setValue(qMin(100, pbDownload->value() + 5));
    if (pbDownload->value() < 100)
        return;
    // Must stop before the work begins: importa processes events, and another tick with the bar at
    // 100 would start a second download and import.
    tmProgresso->stop();
    // baixa has already shown the reason when it fails, so the dialog just closes as rejected.
    // After importa it closes as accepted whatever the import reported.
    if (!baixa()) {
        reject();
        return;
    }
    importa();
    accept();
}

bool TfrmImportarIBPTax::baixa()
{
    lbRodape->setText(QStringLiteral("Efetuando download da Tabela ") + m_uf);
    const QString destino = ArquivoTabelaIBPT(m_uf);
    QDir().mkpath(QFileInfo(destino).absolutePath());
    QString servidor = settings_print::chaves::EDURLTABELAIBPT.ler().trimmed();
    // Removes all trailing slashes, so a setting written with or without them gives a single one
    // before "tabela".
    while (servidor.endsWith(QLatin1Char('/')))
        servidor.chop(1);
    QString falha;
    if (servidor.isEmpty()) {
        // A missing setting is treated like a failed transfer and takes the same exit below.
        falha = QStringLiteral("O endereço do servidor da tabela IBPT não está configurado (EDURLTABELAIBPT).");
    } else {
        platform::HttpRequest req;
        req.url = servidor + QStringLiteral("/tabela/") + m_uf + QStringLiteral(".csv");
        req.headers = {{"Accept", "application/json"}};
        req.userAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
        req.followRedirects = true;
        req.readTimeoutSeconds = 30;
        req.tls = tls;
        setWindowTitle(QStringLiteral("0% de ") + req.url);
        req.progress = [this, url = req.url](qint64 recebido, qint64 total) {
            // With 512000 of 2048000 bytes received the title shows 25%. When the total is not
            // known the title stays as it is, which also avoids dividing by zero.
            if (total > 0)
                setWindowTitle(QString::number(recebido * 100 / total) + QStringLiteral("% de ") + url);
            return true;
        };
        // The old copy goes first, so a table left from an earlier run cannot pass for the new
        // one.
        QFile::remove(destino);
        const platform::HttpResponse resp = platform::HttpClient().download(req, destino);
        if (!resp.ok())
            falha = resp.errorText();
    }
    if (!falha.isEmpty()) {
        // A partial file is deleted before the message, since importa takes the mere existence of
        // the file as a finished download.
        QFile::remove(destino);
        erro(QStringLiteral("Erro ao realizar o download.\r\n\r\n") + falha);
        return false;
    }
    lbRodape->setText(QStringLiteral("."));
    return true;
}

void TfrmImportarIBPTax::importa()
{
    QString arquivo = ArquivoTabelaIBPT(m_uf);
    // Remembers where the file came from, because arquivo may be replaced below by one the user
    // picks and the deletion at the end depends on it. Cancelling that choice ends the import
    // without a message.
    bool baixado = QFile::exists(arquivo);
    if (!baixado) {
        const auto escolhido = dialogs().chooseFile(
            {QStringLiteral("Tabela IBPT"), appDir() + QStringLiteral("/tmp/"), QStringLiteral("CSV (*.csv)")}, this);
        if (!escolhido)
            return;
        arquivo = *escolhido;
    }
    try {
        const platform::TabelaIBPT tabela = platform::LerArquivoIBPT(arquivo);
        const int total = tabela.registros.size();
        lbTotal->setText(QStringLiteral("De ") + QString::number(total));
        const ResultadoImportacaoIBPT r = ImportaTabelaIBPT(conexao(), tabela, [this](int linha, int total) {
            lbLinha->setText(QString::number(linha));
            pbImportacao->setValue(linha * 100 / total);
            // Lets the labels and the bar repaint during the long loop. User input is held back,
            // so a click cannot close the dialog or start another import in the middle.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // A table without records gives no success message.
        if (total > 0)
            informacao(QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: %1\r\nItens atualizados: %2")
                           .arg(r.inseridos)
                           .arg(r.atualizados));
    } catch (const std::exception &) {
        // Errors from reading the file and from the database end in the same general warning. The
        // exception stops here, so the counters are still reset and the downloaded file is still
        // removed.
        aviso(QStringLiteral("Erro ao importar a tabela!"));
    }
    lbLinha->setText(QStringLiteral("0"));
    lbTotal->setText(QStringLiteral("De 0"));
    // Only the file this import downloaded goes; a file the user keeps there stays.
    if (baixado)
        QFile::remove(arquivo);
}

} // namespace fiscal
