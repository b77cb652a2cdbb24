/*
 * Shows the NF-e documents that other companies issued to this company, fetches new ones from the
 * national distribution service, sends the recipient's manifestation events and opens downloaded
 * XML files for import. On first show the component is configured and the entry statuses are
 * rechecked. Queries then store documents in nfe_manifestacao and the last NSU in BUSCA.INI, and
 * AbrirTabela reads the table back into m_linhas, from which mostraLinhas fills the grid. Grid row
 * i is always m_linhas[i], and the actions rely on that. Batch actions use the marked rows, the
 * others the current row. Service calls need Inicia_NFe to have run first.
 */
#include "invoices/NotasEmitidas.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/ConfiguraNFeSaida.h"
#include "invoices/NotasDestinadas.h"
#include "invoices/uControleNotaFiscalEntrada.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeStatusServico.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace invoices {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// The stop of a run that the log reports as the original did.
class OperacaoAbortada : public std::runtime_error {
public:
    // Thrown inside bConsultarClick to leave the query early. The outer catch there logs this
    // text, turns the buttons back on and reloads the list, so an abort ends in the same way as a
    // failure.
    OperacaoAbortada() : std::runtime_error("Operation aborted") {}
};

// The 54-dash rule frames the headings of the queries in the log, the 47-dash one the steps of a
// manifestation.
const QString kTracos54 = QString(54, QLatin1Char('-'));
const QString kTracos47 = QString(47, QLatin1Char('-'));

// The order must match both the header labels set in the constructor and the list of texts built
// in mostraLinhas, since all three are joined by position. cTotal comes last so that its value,
// 12, is the number of columns; a new column goes before it.
enum Coluna { cMarca, cNSU, cEmissao, cEmitente, cValor, cManifestacao, cStatus, cEntrada, cChave, cCNPJ, cSituacao,
              cCodigo, cTotal };

// The text is decoded as UTF-8 so that accented messages show correctly in the log and can be
// compared with constants such as kSemCodigoMunicipio.
QString mensagem(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// The body only builds the widgets and connects them. The table, the company and the certificate
// are first read by abre, when the window is shown.
TFNotasEmitidas::TFNotasEmitidas(QWidget *owner, bool importarDesabilitado)
    : TfrmModelo(owner), DAZuNFe1(std::make_unique<nfe::TDAZuNFe>()), m_importarDesabilitado(importarDesabilitado)
{
    setObjectName(QStringLiteral("FNotasEmitidas"));
    setWindowTitle(QStringLiteral("Manifestar NFe"));
    // The folder, the consultation page and the portal are all opened through this member, so
    // replacing it redirects the three of them.
    abreUrl = [](const QUrl &u) { return QDesktopServices::openUrl(u); };

    auto *principal = new QVBoxLayout(pnPrincipal);
    auto *topo = new QHBoxLayout;
    lblEmpresa = new QLabel(QStringLiteral("Empresa: "), pnPrincipal);
    lblInfo = new QLabel(QStringLiteral("AGUARDE PROCESSANDO...."), pnPrincipal);
    lblInfo1 = new QLabel(QStringLiteral("AGUARDE MANIFESTANDO..."), pnPrincipal);
    lblInfo->hide();
    lblInfo1->hide();
    topo->addWidget(lblEmpresa, 1);
    topo->addWidget(lblInfo);
    topo->addWidget(lblInfo1);
    principal->addLayout(topo);

    pcPrincipal = new QTabWidget(pnPrincipal);
    principal->addWidget(pcPrincipal, 1);

    // Tab "Notas Emitidas"
    auto *tabNotas = new QWidget;
    auto *ln = new QVBoxLayout(tabNotas);
    auto *filtros = new QHBoxLayout;
    // Puts a caption above a field and appends the pair to the filter bar, so the order of the
    // calls below is the order from left to right.
    auto rotulo = [&](const QString &t, QWidget *w) {
        auto *v = new QVBoxLayout;
        v->addWidget(new QLabel(t, tabNotas));
        v->addWidget(w);
        filtros->addLayout(v);
    };
    dtini = new QDateEdit(tabNotas);
    dtfim = new QDateEdit(tabNotas);
    for (QDateEdit *d : {dtini, dtfim}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    const QDate hoje = QDate::currentDate();
    // The period starts 60 days before the first day of the current month. On 15 March 2024 that
    // is 1 March less 60 days, 1 January 2024.
    dtini->setDate(QDate(hoje.year(), hoje.month(), 1).addDays(-60));
    dtfim->setDate(hoje);
    edtDestinatario = new QLineEdit(tabNotas);
    edtDestinatario->setReadOnly(true);
    cbtipomanifesto = new QComboBox(tabNotas);
    cbtipomanifesto->addItems(tiposManifesto());
    // The text has to be one that tiposManifesto() returns: on a box that can't be edited,
    // setCurrentText with an unknown text changes nothing. The chosen text is what ManifestarNFe
    // later hands to enviaManifestacao.
    cbtipomanifesto->setCurrentText(QStringLiteral("Ciência da operação"));
    edtNSU = new QLineEdit(tabNotas);
    edtUltNSU = new QLineEdit(tabNotas);
    btnApagarArquivoBusca = new QPushButton(QStringLiteral("Limpar NSU"), tabNotas);
    txtStatus = new QComboBox(tabNotas);
    // These texts are passed unchanged to listaManifestacao as its filter, so rewording one here
    // means changing it there too.
    txtStatus->addItems({QStringLiteral("Entrada Confirmada"), QStringLiteral("Entrada não Confirmada"),
                         QStringLiteral("Nota Arquivada"), QStringLiteral("Todas")});
    BitBtn1 = new QPushButton(QStringLiteral("Filtrar"), tabNotas);
    rotulo(QStringLiteral("Data Inicial"), dtini);
    rotulo(QStringLiteral("Data Final"), dtfim);
    rotulo(QStringLiteral("CNPJ Destinatário"), edtDestinatario);
    rotulo(QStringLiteral("Tipo de Manifesto"), cbtipomanifesto);
    rotulo(QStringLiteral("Atual NSU"), edtNSU);
    rotulo(QStringLiteral("Último NSU"), edtUltNSU);
    filtros->addWidget(btnApagarArquivoBusca);
    rotulo(QStringLiteral("Status de Entrada"), txtStatus);
    filtros->addWidget(BitBtn1);
    ln->addLayout(filtros);

    grid = new QTableWidget(0, cTotal, tabNotas);
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("NSU"), QStringLiteral("Dt. Emissão"),
                                     QStringLiteral("Emitente"), QStringLiteral("Valor"), QStringLiteral("Manifestação"),
                                     QStringLiteral("Status"), QStringLiteral("Dt. Entrada"), QStringLiteral("Chave"),
                                     QStringLiteral("CNPJ"), QStringLiteral("Situação"), QStringLiteral("Código")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time is current, while the check boxes of the first column mark as many as
    // needed. Selecting a row therefore doesn't mark it.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ln->addWidget(grid, 1);
    lblRodape = new QLabel(tabNotas);
    ln->addWidget(lblRodape);
    auto *gbLog = new QGroupBox(QStringLiteral("Log:"), tabNotas);
    auto *ll = new QHBoxLayout(gbLog);
    MemoStatus = new QPlainTextEdit(gbLog);
    Memo1 = new QPlainTextEdit(gbLog);
    MemoStatus->setReadOnly(true);
    Memo1->setReadOnly(true);
    ll->addWidget(MemoStatus, 2);
    ll->addWidget(Memo1, 1);
    ln->addWidget(gbLog);
    pcPrincipal->addTab(tabNotas, QStringLiteral("Notas Emitidas"));

    // Tab "Configuração (Somente Leitura)"
    auto *tabCfg = new QWidget;
    auto *lc = new QHBoxLayout(tabCfg);
    gbConfiguracao = new QGroupBox(QStringLiteral("Configuração é feita na Janela de de Nota Fiscais"), tabCfg);
    // Disabling the group disables each field inside it, which is what makes the whole settings
    // panel read-only.
    gbConfiguracao->setEnabled(false);
    auto *form = new QFormLayout(gbConfiguracao);
    // Adds a captioned field to the form and returns it, so that Inicia_NFe can fill it later
    // through the member that keeps it.
    auto campo = [&](const QString &t) {
        auto *e = new QLineEdit(gbConfiguracao);
        form->addRow(t, e);
        return e;
    };
    edSSLLib = campo(QStringLiteral("SSL Lib"));
    edCryptLib = campo(QStringLiteral("Crypt Lib"));
    edHttpLib = campo(QStringLiteral("Http Lib"));
    edXmlSignLib = campo(QStringLiteral("XmlSign Lib"));
    edSSLType = campo(QStringLiteral("SSL Type"));
    edUF = campo(QStringLiteral("UF"));
    edModelo = campo(QStringLiteral("Modelo"));
    edVersao = campo(QStringLiteral("Versão"));
    edFormaEmissao = campo(QStringLiteral("Forma de Emissão"));
    edPathSchemas = campo(QStringLiteral("Schemas"));
    edTimeOut = campo(QStringLiteral("TimeOut"));
    edPathSalvar = campo(QStringLiteral("Salvar em"));
    edSenha = campo(QStringLiteral("Senha do Certificado"));
    edSenha->setEchoMode(QLineEdit::Password);
    edNumSerie = campo(QStringLiteral("Número de Série"));
    edProxyHost = campo(QStringLiteral("Proxy Host"));
    edProxyPorta = campo(QStringLiteral("Proxy Porta"));
    edProxyUser = campo(QStringLiteral("Proxy Usuário"));
    edProxySenha = campo(QStringLiteral("Proxy Senha"));
    edProxySenha->setEchoMode(QLineEdit::Password);
    edAmbiente = campo(QStringLiteral("Ambiente"));
    lc->addWidget(gbConfiguracao, 1); // half the page: the folders' paths show whole
    auto *lr = new QVBoxLayout;
    bt_nfe_status = new QPushButton(QStringLiteral("Status do Servidor"), tabCfg);
    btnInternetExplorer = new QPushButton(QStringLiteral("Internet Explorer"), tabCfg);
    btnConfigurarInternetExplorer = new QPushButton(QStringLiteral("Configurar Internet Explorer"), tabCfg);
    // The browser's registry switch has no meaning here.
    btnConfigurarInternetExplorer->hide();
    MemoResp = new QPlainTextEdit(tabCfg);
    memoLog = new QPlainTextEdit(tabCfg);
    WBResposta = new QPlainTextEdit(tabCfg);
    for (QPlainTextEdit *m : {MemoResp, memoLog, WBResposta})
        m->setReadOnly(true);
    auto *botoesCfg = new QHBoxLayout;
    botoesCfg->addWidget(bt_nfe_status);
    botoesCfg->addWidget(btnInternetExplorer);
    botoesCfg->addWidget(btnConfigurarInternetExplorer);
    lr->addLayout(botoesCfg);
    lr->addWidget(MemoResp);
    lr->addWidget(memoLog);
    lr->addWidget(WBResposta);
    lc->addLayout(lr, 1);
    pcPrincipal->addTab(tabCfg, QStringLiteral("Configuração (Somente Leitura)"));

    bConsultar = novoBotao("bConsultar", QStringLiteral("Buscar NF"));
    bDistribuicao = novoBotao("bDistribuicao", QStringLiteral("Consulta de NSU especifica."));
    bmanifestar = novoBotao("bmanifestar", QStringLiteral("Manifestar NFe"));
    bImportar = novoBotao("bImportar", QStringLiteral("Importar NFe"));
    btnFechar = novoBotao("btnFechar", QStringLiteral("Fechar"));

    menuGrid = new QMenu(this);
    acVerificarConfirmadas = menuGrid->addAction(QStringLiteral("Verificar Notas Confirmadas"));
    acArquivar = menuGrid->addAction(QStringLiteral("Arquivar Nota"));
    acLimparLog = menuGrid->addAction(QStringLiteral("Limpar Log"));
    acCopiarChave = menuGrid->addAction(QStringLiteral("Copiar Chave da NFe"));
    acRemoverManifestacao = menuGrid->addAction(QStringLiteral("Remover  Registro de Manifestação"));
    acAbrirDiretorio = menuGrid->addAction(QStringLiteral("Abrir diretório do xml"));
    acImportarXmlReceita = menuGrid->addAction(QStringLiteral("Importar Xml p/ Receita Federal"));
    acConsultarReceita = menuGrid->addAction(QStringLiteral("Consultar Receita Federal"));
    acExcluirTodos = menuGrid->addAction(QStringLiteral("Excluir Todos registros da Base"));

    conecta(bConsultar, this, &TFNotasEmitidas::bConsultarClick);
    conecta(bDistribuicao, this, &TFNotasEmitidas::bDistribuicaoClick);
    conecta(bmanifestar, this, &TFNotasEmitidas::bmanifestarClick);
    conecta(bImportar, this, &TFNotasEmitidas::bImportarClick);
    conecta(BitBtn1, this, &TFNotasEmitidas::BitBtn1Click);
    conecta(btnApagarArquivoBusca, this, &TFNotasEmitidas::btnApagarArquivoBuscaClick);
    conecta(bt_nfe_status, this, &TFNotasEmitidas::bt_nfe_statusClick);
    conecta(btnInternetExplorer, this, &TFNotasEmitidas::btnInternetExplorerClick);
    conecta(acVerificarConfirmadas, this, &TFNotasEmitidas::acVerificarConfirmadasClick);
    conecta(acArquivar, this, &TFNotasEmitidas::acArquivarClick);
    conecta(acLimparLog, this, &TFNotasEmitidas::acLimparLogClick);
    conecta(acCopiarChave, this, &TFNotasEmitidas::acCopiarChaveClick);
    conecta(acRemoverManifestacao, this, &TFNotasEmitidas::acRemoverManifestacaoClick);
    conecta(acAbrirDiretorio, this, &TFNotasEmitidas::acAbrirDiretorioClick);
    conecta(acImportarXmlReceita, this, &TFNotasEmitidas::acImportarXmlReceitaClick);
    conecta(acConsultarReceita, this, &TFNotasEmitidas::acConsultarReceitaClick);
    conecta(acExcluirTodos, this, &TFNotasEmitidas::acExcluirTodosClick);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    // Copies a tick made by the user into m_linhas, where VerItemMarcado and the batch actions
    // look for it. Changes made while mostraLinhas fills the grid are ignored through m_mostrando,
    // as are changes in other columns, such as the cell cleared by acRemoverManifestacaoClick.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (!m_mostrando && i->column() == cMarca && i->row() < int(m_linhas.size()))
            m_linhas[size_t(i->row())].marcado = i->checkState() == Qt::Checked;
    });
    // The two actions that need a key are switched off when there is no current row or its key is
    // empty. The position arrives in viewport coordinates, hence the mapping through the viewport
    // and not through the grid.
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const bool comChave = atual() && !atual()->chave.isEmpty();
        acConsultarReceita->setEnabled(comChave);
        acImportarXmlReceita->setEnabled(comChave);
        menuGrid->popup(grid->viewport()->mapToGlobal(p));
    });
    // Both stay off until AbrirTabela has loaded at least one row.
    bmanifestar->setEnabled(false);
    bImportar->setEnabled(false);
}

// Defined here, where TDAZuNFe is a complete type, because the unique_ptr that holds it needs that
// to delete it.
TFNotasEmitidas::~TFNotasEmitidas() = default;

// A window can receive this event again after being hidden. The flag makes the opening work run
// once, and as it is set before abre starts, a failed opening is not repeated on the next show.
void TFNotasEmitidas::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_aberta)
        return;
    m_aberta = true;
    guarded([this] { abre(); });
}

void TFNotasEmitidas::abre()
{
    // The component saves the received files in this folder and the import reads them from it, so
    // it is created before anything else.
    criarDiretorio(pastaComprasXML());
    pcPrincipal->setCurrentIndex(0);
    bVinculadoManifesto = false;
    MemoStatus->clear();
    AbrirTabelaEmpresa();
    // A missing certificate file or an invalid setting makes this throw. The error goes to the log
    // and the opening continues, so the stored documents can still be listed and filtered.
    try {
        Inicia_NFe();
    } catch (const std::exception &e) {
        log(QStringLiteral("Erro ao configurar o componente: ") + mensagem(e));
    }
    // Sets the box to the filter used at the end of this method, so that later reloads, which read
    // the box, show the same list.
    txtStatus->setCurrentText(QStringLiteral("Entrada não Confirmada"));
    // This first listing only supplies the keys for the loop below. The one the user is left with
    // is loaded after it.
    AbrirTabela(QStringLiteral("REMOVER_SOMENTE_ARQUIVADAS"));
    // The loop walks a copy because processEvents lets the user act on the window meanwhile, and a
    // reload would replace m_linhas under the iteration.
    const std::vector<Linha> varrer = m_linhas;
    for (const Linha &l : varrer) {
        QCoreApplication::processEvents();
        SetNotaConfirmada(conexao(), l.chave);
    }
    // SetNotaConfirmada writes to the table and not to m_linhas, so the rows have to be read again
    // for the new statuses to show and for the filter to apply to them.
    AbrirTabela(QStringLiteral("Entrada não Confirmada"));
}

// ---- list

void TFNotasEmitidas::AbrirTabela(const QString &filtro)
{
    // The query runs before the old rows are dropped, so if it throws, the previous list stays.
    // Once it succeeds, the marks are lost and pointers obtained earlier from atual() are no
    // longer valid.
    const Result r = listaManifestacao(conexao(), dtini->date(), dtfim->date(), filtro);
    m_linhas.clear();
    for (int i = 0; i < r.rowCount(); ++i) {
        Linha l;
        l.codigo = r.field(i, QStringLiteral("codigo")).asInt();
        l.chave = r.field(i, QStringLiteral("chave")).asString();
        l.nsu = r.field(i, QStringLiteral("nsu")).asString();
        l.cnpj = r.field(i, QStringLiteral("emitente_cnpj")).asString();
        l.razao = r.field(i, QStringLiteral("emitente_razao_social")).asString();
        l.ie = r.field(i, QStringLiteral("emitente_ie")).asString();
        l.emissao = r.field(i, QStringLiteral("data_emissao")).asDate();
        l.valor = r.field(i, QStringLiteral("valor")).asCurrency();
        l.situacao = r.field(i, QStringLiteral("situacao")).asString();
        l.status = r.field(i, QStringLiteral("status")).asString();
        l.manifestacao = r.field(i, QStringLiteral("manifestacao")).asString();
        l.entrada = r.field(i, QStringLiteral("data_entrada")).asDate();
        m_linhas.push_back(l);
    }
    mostraLinhas();
    const bool temLinhas = !m_linhas.empty();
    // Neither button has anything to act on in an empty list. bImportar also stays off for the
    // life of the window when it was opened with importing disabled.
    bmanifestar->setEnabled(temLinhas);
    bImportar->setEnabled(temLinhas && !m_importarDesabilitado);
}

void TFNotasEmitidas::mostraLinhas()
{
    // Placing items in the grid emits itemChanged. While this flag is set, the handler connected
    // in the constructor doesn't write those changes back to m_linhas.
    m_mostrando = true;
    grid->setRowCount(int(m_linhas.size()));
    Currency soma;
    const QString data = QStringLiteral("dd/MM/yyyy");
    for (int i = 0; i < int(m_linhas.size()); ++i) {
        const Linha &l = m_linhas[size_t(i)];
        soma += l.valor;
        // One text per column, in the order of Coluna. The first is empty because that column
        // shows only the check box.
        const QStringList textos = {QString(), l.nsu, l.emissao.toString(data), l.razao, l.valor.toBr(2),
                                    l.manifestacao, l.status, l.entrada.toString(data), l.chave, l.cnpj, l.situacao,
                                    QString::number(l.codigo)};
        // Navy marks a confirmed entry and green a document whose XML is already in the download
        // folder. The entry status is tested first, so a confirmed document with its file present
        // is navy. With neither, the colour stays invalid and the default text colour is kept.
        QColor cor;
        if (l.status == kEntradaConfirmada)
            cor = QColor(0, 0, 128);
        else if (const QString arquivo = arquivoComprasXML(l.chave); !arquivo.isEmpty() && QFileInfo::exists(arquivo))
            cor = QColor(0, 128, 0);
        for (int c = 0; c < cTotal; ++c) {
            auto *it = new QTableWidgetItem(textos[c]);
            if (c == cMarca) {
                // No column gets the editable flag, so cells can't be typed into; the check box is
                // the only thing the user can change.
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                it->setCheckState(l.marcado ? Qt::Checked : Qt::Unchecked);
            } else {
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            if (cor.isValid())
                it->setForeground(cor);
            if (c == cValor)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid takes ownership of the item and deletes the one that was in the cell
            // before.
            grid->setItem(i, c, it);
        }
    }
    // The count uses Brazilian grouping, so 1234 rows read "1.234". The value is the sum of the
    // listed rows only, so it changes with the filter and the period.
    lblRodape->setText(QStringLiteral("Quant %1    Valor %2").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(
                                                                        qlonglong(m_linhas.size())),
                                                                    soma.toBr(2)));
    // The first row is selected only when none is current. After a reload the current row is kept
    // by its number and not by its document, which is why posicionaCodigo exists.
    if (!m_linhas.empty() && grid->currentRow() < 0)
        grid->setCurrentCell(0, cNSU);
    m_mostrando = false;
}

// Goes through the check box rather than m_linhas: the change signal then updates the row, and the
// two stay equal. A row number out of range is ignored.
void TFNotasEmitidas::marca(int linha, bool marcado)
{
    if (linha >= 0 && linha < int(m_linhas.size()))
        grid->item(linha, cMarca)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// Gives -1 when the grid has no current row or its number has no counterpart in m_linhas, so the
// result can be used as an index after a single test.
int TFNotasEmitidas::linhaAtual() const
{
    const int l = grid->currentRow();
    return l >= 0 && l < int(m_linhas.size()) ? l : -1;
}

// The pointer leads into m_linhas and lasts only until the next AbrirTabela. Copy what you need
// from it before a step that may reload the list.
const TFNotasEmitidas::Linha *TFNotasEmitidas::atual() const
{
    const int l = linhaAtual();
    return l < 0 ? nullptr : &m_linhas[size_t(l)];
}

// Finds a document again after a reload has changed the row numbers. If the current filter no
// longer lists that codigo, the current row stays where it is.
void TFNotasEmitidas::posicionaCodigo(int codigo)
{
    for (int i = 0; i < int(m_linhas.size()); ++i)
        if (m_linhas[size_t(i)].codigo == codigo) {
            grid->setCurrentCell(i, cNSU);
            return;
        }
}

bool TFNotasEmitidas::VerItemMarcado() const
{
    for (const Linha &l : m_linhas)
        if (l.marcado)
            return true;
    return false;
}

void TFNotasEmitidas::BitBtn1Click()
{
    AbrirTabela(txtStatus->currentText());
}

void TFNotasEmitidas::log(const QString &linha)
{
    MemoStatus->appendPlainText(linha);
}

// Enabling doesn't check whether the list has rows. AbrirTabela settles that for bmanifestar and
// bImportar, so a reload should follow.
void TFNotasEmitidas::habilitaBotoes(bool habilitado)
{
    bDistribuicao->setEnabled(habilitado);
    bmanifestar->setEnabled(habilitado);
    bImportar->setEnabled(habilitado && !m_importarDesabilitado);
    bConsultar->setEnabled(habilitado);
}

// ---- company and component

void TFNotasEmitidas::AbrirTabelaEmpresa()
{
    // When the company isn't found the label keeps the plain caption set in the constructor.
    const EmpresaDestinataria e = lerEmpresa(conexao(), RecProj().iEmp);
    if (e.encontrada)
        lblEmpresa->setText(QStringLiteral("Empresa: ") + e.nome + QStringLiteral(" - CNPJ: ") + somenteCnpj(e.cnpj));
}

void TFNotasEmitidas::Inicia_NFe()
{
    // The component is configured before any field is filled, so if a setting is rejected the
    // exception leaves the panel as it was.
    const ConfiguracaoDestinadas c = configuraComponenteDestinadas(*DAZuNFe1);
    const ConfiguracaoComponente &ini = c.ini;
    const QByteArray &senha = c.senha;
    const QString &pasta = c.pasta;
    const QString &schemas = c.schemas;
    sSerialCertificado = c.serie;

    edSSLLib->setText(QString::number(chaves::CBNFCETIPOEMISSAOSSLLIB.ler()));
    edCryptLib->setText(QString::number(chaves::CBNFCECRYPTLIB.ler()));
    edHttpLib->setText(QString::number(chaves::CBNFCEHTTPLIB.ler()));
    edXmlSignLib->setText(QString::number(chaves::CBNFCEXMLSIGNLIB.ler()));
    edSSLType->setText(QString::number(chaves::CBSSLTYPE.ler(0)));
    edUF->setText(chaves::CBNFCEUF.ler());
    // These three are fixed texts and don't come from the stored settings.
    edModelo->setText(QStringLiteral("moNFe"));
    edVersao->setText(QStringLiteral("ve400"));
    edFormaEmissao->setText(QStringLiteral("teNormal"));
    edPathSchemas->setText(schemas);
    edTimeOut->setText(QString::number(ini.timeOut));
    edPathSalvar->setText(pasta);
    // Only the length reaches the field: a four-byte password is shown from "****", so the real
    // one can't be read back from the widget. The proxy password below is handled in the same way.
    edSenha->setText(QString(senha.size(), QLatin1Char('*')));
    edNumSerie->setText(sSerialCertificado);
    edProxyHost->setText(ini.proxyHost);
    edProxyPorta->setText(ini.proxyPorta);
    edProxyUser->setText(ini.proxyUser);
    edProxySenha->setText(QString(ini.proxyPass.size(), QLatin1Char('*')));
    // Only the stored value 1 shows as Homologação; any other value shows as Produção.
    edAmbiente->setText(chaves::RGNFCETIPOAMB.ler() == 1 ? QStringLiteral("Homologação") : QStringLiteral("Produção"));
}

// The CNPJ comes from the certificate set up in the component and not from the company's record.
// bConsultarClick compares the two.
QString TFNotasEmitidas::cnpjCertificado()
{
    return DAZuNFe1->SSL().CertCNPJ();
}

int TFNotasEmitidas::GetCodigoMunicipio()
{
    // The qualified name calls the function of the namespace; without it this method would call
    // itself. The missing-code message is also shown to the user, and the exception is passed on
    // in every case so that the caller doesn't query without a state code.
    try {
        return invoices::GetCodigoMunicipio(conexao(), RecProj().iEmp);
    } catch (const std::runtime_error &e) {
        if (mensagem(e) == kSemCodigoMunicipio)
            dialogs().message({kSemCodigoMunicipio, QStringLiteral("Atenção"), MsgIcon::Warning}, this);
        throw;
    }
}

void TFNotasEmitidas::GravaUltimaConsulta()
{
    // Both values are taken from the fields, so edtDestinatario must already hold the
    // certificate's CNPJ and edtUltNSU the new number. The CNPJ is the key under which
    // bConsultarClick reads the number back.
    GravaINI(QStringLiteral("NSU"), edtDestinatario->text(), edtUltNSU->text());
}

void TFNotasEmitidas::btnApagarArquivoBuscaClick()
{
    // With the file gone, LerINI answers "0" for each CNPJ, so the next "Buscar NF" starts again
    // from zero and not from the last document received.
    QFile::remove(arquivoBusca());
    informacao(QStringLiteral("Arquivo Busca.ini apagado com sucesso!!!"));
}

// ---- queries

void TFNotasEmitidas::bConsultarClick()
{
    // Asks for the documents that follow the last saved NSU, stores them, saves the new NSU and
    // reloads the list. The buttons are off meanwhile because processEvents would otherwise let a
    // second query start; each way out turns them on again.
    lblInfo->show();
    habilitaBotoes(false);
    edtNSU->setText(QStringLiteral("0"));
    try {
        const QString cnpj = cnpjCertificado();
        edtDestinatario->setText(cnpj);
        const QString cnpjEmpresa = lerEmpresa(conexao(), RecProj().iEmp).cnpj;
        // Both sides are reduced to letters and digits, so "12.345.678/0001-90" in the company's
        // record equals "12345678000190" in the certificate.
        if (somenteCnpj(cnpj) != somenteCnpj(cnpjEmpresa)) {
            log(QStringLiteral("CNPJ do Certificado: ") + cnpj + QStringLiteral(" - CNPJ da Empresa: ") + cnpjEmpresa);
            dialogs().message({QStringLiteral("CNPJ certificado diferente do emitente"), QStringLiteral("Atenção"),
                               MsgIcon::Warning},
                              this);
            throw OperacaoAbortada();
        }
        // For a CNPJ without a saved number this is "0", which makes it a first query.
        edtNSU->setText(LerINI(QStringLiteral("NSU"), cnpj));
        QCoreApplication::processEvents();
        log(kTracos54);
        log(QStringLiteral("Consultando DmPrincipal.DAZuNFe1 Destinadas"));
        log(kTracos54);
        Memo1->clear();
        // A failed call ends here without touching edtUltNSU or BUSCA.INI, so the next attempt
        // asks from the same point.
        try {
            const int cUF = GetCodigoMunicipio();
            // The fields are copied to locals first so that the lambda doesn't read a widget while
            // it runs.
            const QString nsu = edtNSU->text(), ultNSU = edtUltNSU->text();
            fiscal::executaForaDaJanela([&] { DAZuNFe1->DistribuicaoDFe(cUF, cnpj, nsu, ultNSU, QString()); });
            log(QStringLiteral("NSU Consultado: ") + edtNSU->text());
        } catch (const std::exception &e) {
            log(QStringLiteral("Erro ao realizar consulta : ") + mensagem(e));
            lblInfo->hide();
            habilitaBotoes(true);
            return;
        }
        const nfe::TRetDistDFeInt &ret = DAZuNFe1->WebServices().DistribuicaoDFe().retDistDFeInt();
        sstat = QString::number(ret.cStat);
        sMotivo = ret.xMotivo;
        // 137 means that no document was found. The exception skips the saving below, so the last
        // NSU stays as it was, and the outer catch reloads the list.
        if (ret.cStat == 137) {
            sTemMais = QStringLiteral("N");
            Memo1->setPlainText(QStringLiteral("Nenhum documento localizado"));
            throw OperacaoAbortada();
        }
        sTemMais = QStringLiteral("S");
        if (ret.cStat == 138) {
            log(QStringLiteral(" Documento Localizado para o Destinatário"));
            log(QStringLiteral(" Utilizar o número que esta no campo: Último NSU"));
            log(QStringLiteral(" Para uma nova pesquisa."));
            log(QStringLiteral(" "));
            // An answer can hold entries without a summary key. They have no document to record
            // here and are passed over.
            for (int i = 0; i < ret.docZip.Count(); ++i)
                if (!ret.docZip[i].resDFe.chDFe.isEmpty())
                    gravaDocumentoUltimoNSU(conexao(), ret.docZip[i], RecProj().iEmp);
        }
        // Saved only once every document of the answer is stored: a failure above asks for them again.
        edtUltNSU->setText(ret.ultNSU);
        log(QStringLiteral("Último NSU Consultado: ") + ret.ultNSU);
        // Must come after edtUltNSU is set, since the value is read from there. If 150 was saved
        // and the answer brings 200, 200 goes to the file and the next click loads 200 as its
        // starting point.
        GravaUltimaConsulta();
        Memo1->setPlainText(QStringLiteral("1 Consultas Realizadas e tem mais Documentos."));
        habilitaBotoes(true);
        lblInfo->hide();
        AbrirTabela(txtStatus->currentText());
    } catch (const std::exception &e) {
        // Reached by an abort as well as by a failure while storing. The reload shows the rows
        // that were stored before the failure.
        lblInfo->hide();
        habilitaBotoes(true);
        log(QStringLiteral("Erro ao realizar consulta : ") + mensagem(e));
        AbrirTabela(txtStatus->currentText());
    }
}

void TFNotasEmitidas::bDistribuicaoClick()
{
    bDistribuicao->setEnabled(false);
    // The destructor turns the button back on at every exit, including an exception from
    // GetCodigoMunicipio, from the service or from the database, none of which is caught in this
    // method.
    struct Reabilita {
        QPushButton *b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{bDistribuicao};
    edtDestinatario->setText(cnpjCertificado());
    QCoreApplication::processEvents();
    MemoStatus->clear();
    log(kTracos54);
    log(QStringLiteral(" =>  Consultando DmPrincipal.DAZuNFe1 Destinadas"));
    log(kTracos54);
    Memo1->clear();
    const int cUF = GetCodigoMunicipio();
    const QString destinatario = edtDestinatario->text(), nsu = edtNSU->text();
    // The query starts from the NSU typed in edtNSU, not from the one in BUSCA.INI.
    fiscal::executaForaDaJanela([&] { DAZuNFe1->DistribuicaoDFePorUltNSU(cUF, destinatario, nsu); });
    const nfe::TRetDistDFeInt &ret = DAZuNFe1->WebServices().DistribuicaoDFe().retDistDFeInt();
    sstat = QString::number(ret.cStat);
    sMotivo = ret.xMotivo;
    sTemMais = ret.cStat == 137 ? QStringLiteral("N") : QStringLiteral("S");
    if (ret.cStat == 138) {
        log(QStringLiteral(" Documento Localizado para o Destinatário"));
        log(QStringLiteral(" Utilizar o número que esta no campo: Último NSU"));
        log(QStringLiteral(" Para uma nova pesquisa."));
        log(QStringLiteral(" "));
        // Maps the listed keys to their codigo for the lookup of gravaDocumentoNSUDigitado. The
        // first row of a key wins: if rows 10 and 12 carry the same key, 10 is kept, where a plain
        // insert would leave 12.
        QHash<QString, int> listadas;
        for (const Linha &l : m_linhas)
            if (!listadas.contains(l.chave))
                listadas.insert(l.chave, l.codigo);
        for (int i = 0; i < ret.docZip.Count(); ++i) {
            const nfe::TdocZipCollectionItem &d = ret.docZip[i];
            // Only summaries of documents that carry a key are stored. The returned codigo goes
            // back into the map, so if the same key comes twice in one answer, the second is found
            // and updates the row made by the first.
            if (d.schema == dfe::TSchemaDFe::schresNFe && !d.resDFe.chDFe.isEmpty())
                listadas.insert(d.resDFe.chDFe, gravaDocumentoNSUDigitado(conexao(), d, RecProj().iEmp, listadas));
        }
    }
    // Saved only once every document of the answer is stored.
    edtUltNSU->setText(ret.ultNSU);
    // Unlike in bConsultarClick, an answer 137 gets here too, so the number returned with it is
    // also saved.
    GravaUltimaConsulta();
    if (ret.cStat == 137) {
        log(QStringLiteral(" Nenhum Documento Localizado para o Destinatário"));
        log(QStringLiteral(" Utilizar o número que esta no campo: Último NSU"));
        log(QStringLiteral(" Para uma nova pesquisa (") + edtUltNSU->text() + QStringLiteral(")."));
        log(QStringLiteral(" "));
        Memo1->setPlainText(QStringLiteral("1 Consultas Realizadas e não tem mais Documentos."));
    } else {
        Memo1->setPlainText(QStringLiteral("1 Consultas Realizadas e tem mais Documentos."));
    }
}

// ---- manifestation

void TFNotasEmitidas::bmanifestarClick()
{
    // Sends one event for each marked row that isn't registered yet, then queries the service
    // again and returns to the first document registered in this run.
    if (!VerItemMarcado()) {
        dialogs().message({QStringLiteral("Marque um ítem para realizar a operação!!!"), QStringLiteral("Vantora"),
                           MsgIcon::Information},
                          this);
        return;
    }
    // Any result other than Yes cancels before an event is sent.
    if (dialogs().message({QStringLiteral("Deseja confirma está nota junto a RECEITA FEDERAL"), QStringLiteral("Atenção"),
                           MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          this) != MsgResult::Yes) {
        lblInfo1->setText(QStringLiteral("OPERAÇÃO CANCELADA."));
        log(QStringLiteral("OPERAÇÃO CANCELADA. "));
        return;
    }
    habilitaBotoes(false);
    // Zero stands for no document registered yet. The codigo is kept, and not the row number,
    // because the reloads at the end may move the row.
    int codigoInicial = 0;
    for (int i = 0; i < int(m_linhas.size()); ++i) {
        QCoreApplication::processEvents();
        // This is a copy, so a change to the row has to be written to m_linhas separately, as is
        // done below after registering.
        const Linha l = m_linhas[size_t(i)];
        try {
            if (l.marcado) {
                if (l.manifestacao == kManifestacaoRegistrada) {
                    log(QStringLiteral("Nota com o NSU ") + l.nsu + QStringLiteral(" já Manifestada."));
                } else {
                    // ManifestarNFe takes no argument and works on the current row, so the grid
                    // must be moved to row i first, or the event would go out for another
                    // document.
                    grid->setCurrentCell(i, cNSU);
                    ManifestarNFe();
                    // This flag is how ManifestarNFe reports its result. A refused event leaves it
                    // false without throwing, so the loop goes on to the next row.
                    if (!bVinculadoManifesto) {
                        log(QStringLiteral("Evento não Vinculado no Manifesto do NSU: ") + l.nsu);
                    } else {
                        // The table is written before the memory: if the write throws, the row
                        // isn't shown as registered.
                        gravaManifestacao(conexao(), l.codigo, kManifestacaoRegistrada);
                        m_linhas[size_t(i)].manifestacao = kManifestacaoRegistrada;
                        if (codigoInicial == 0) {
                            codigoInicial = l.codigo;
                            log(QStringLiteral("Código Inicial: ") + QString::number(codigoInicial));
                        }
                    }
                }
            }
            // Runs for each row the loop reaches, marked or not, so the entry statuses are
            // refreshed along with the sending.
            SetNotaConfirmada(conexao(), l.chave);
        } catch (const std::exception &e) {
            // An exception ends the whole batch. With five marked rows and a failure on the third,
            // the first two keep their registration and the last two are not sent.
            log(QStringLiteral("Evento não Vinculado no Manifesto do NSU: ") + l.nsu + QStringLiteral(" (") + mensagem(e) +
                QStringLiteral(")"));
            lblInfo1->hide();
            habilitaBotoes(true);
            break;
        }
    }
    habilitaBotoes(true);
    // Once the recipient has manifested, the national service can release the full XML, and this
    // query may bring it to the download folder.
    bConsultarClick();
    AbrirTabela(txtStatus->currentText());
    if (codigoInicial != 0) {
        log(QStringLiteral("Código de Localização Inicial: ") + QString::number(codigoInicial));
        // Has to follow the reload, since it searches the rows just loaded.
        posicionaCodigo(codigoInicial);
    }
}

void TFNotasEmitidas::ManifestarNFe()
{
    const Linha *l = atual();
    if (!l)
        return;
    log(QStringLiteral("Iniciando Manifestação "));
    // Cleared before the steps that can throw, so that a failure doesn't leave the success of the
    // previous row standing.
    bVinculadoManifesto = false;
    QCoreApplication::processEvents();
    lblInfo1->show();
    const QString cnpj = cnpjCertificado();
    edtDestinatario->setText(cnpj);
    // Copied because the key is still needed after the row pointer may have stopped being valid.
    const QString chave = l->chave;
    log(kTracos47);
    log(QStringLiteral("CNPJ : ") + cnpj);
    log(QStringLiteral("Chave: ") + chave);
    log(kTracos47);
    lblInfo1->setText(QStringLiteral("AGUARDE MANIFESTANDO..."));
    log(QStringLiteral("AGUARDE MANIFESTANDO..."));
    lblInfo1->setText(QStringLiteral("AGUARDE EVENTO ADICIONADO..."));
    log(QStringLiteral("AGUARDE EVENTO ADICIONADO..."));
    // Raises when the batch was not processed. The lines below are then skipped, and the catch in
    // bmanifestarClick hides the label.
    const ResultadoManifestacao r = enviaManifestacao(*DAZuNFe1, chave, cnpj, cbtipomanifesto->currentText());
    log(kTracos47);
    log(QStringLiteral("MANIFESTE VINCULADO..."));
    log(r.texto);
    // An event the service already holds (573) counts as registered. So a row cleared with
    // "Remover Registro de Manifestação" and sent again is marked once more and not reported as
    // refused.
    if (r.registrada) {
        bVinculadoManifesto = true;
        lblInfo1->setText(QStringLiteral("CONCLUÍDO."));
        log(QStringLiteral("CONCLUÍDO."));
    } else {
        log(QStringLiteral("Evento recusado: ") + QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo);
    }
    lblInfo1->hide();
}

// ---- import

void TFNotasEmitidas::bImportarClick()
{
    const Linha *l = atual();
    if (!l)
        return;
    // The status tested is the one loaded with the list, so an entry made elsewhere since then is
    // seen only after a reload.
    if (l->status == kEntradaConfirmada) {
        informacao(QStringLiteral("já foi lançada como Entrada"));
        return;
    }
    const QString arquivo = arquivoComprasXML(l->chave);
    // The path is empty when the key isn't a 44-digit one. The file itself is missing until the
    // service has delivered the full document.
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) {
        informacao(QStringLiteral("Arquivo xml não encontrado em: ") + pastaComprasXML());
        return;
    }
    xcaminho = arquivo;
    // The import window runs its own event loop, and the list may be reloaded before it closes, so
    // the key is copied for use afterwards.
    const QString chave = l->chave;
    {
        // The inner block destroys the import window before the lists behind it are refreshed.
        std::unique_ptr<TfrmControleNotaFiscalEntradaImportacao> tela;
        try {
            // Abort means that the window gave up while being created. The import then ends
            // without a further message.
            tela = std::make_unique<TfrmControleNotaFiscalEntradaImportacao>(this, RecProj().iUsuario);
        } catch (const Abort &) {
            return;
        }
        tela->carregaArquivo(xcaminho);
        dialogs().exec(tela.get());
    }
    // The incoming invoices list is refreshed only when it is the parent of this window; for
    // another parent the cast gives null and nothing is done.
    if (auto *lista = qobject_cast<TfrmControleNotaFiscalEntrada *>(parentWidget()))
        lista->btPesquisarClick();
    // Takes the status from the incoming invoice that now carries the key, and the reload then
    // shows it or drops the row from the filter.
    SetNotaConfirmada(conexao(), chave);
    AbrirTabela(txtStatus->currentText());
}

// ---- context menu

void TFNotasEmitidas::acVerificarConfirmadasClick()
{
    // Archived rows are left out because the check writes the status and could replace the
    // archived one.
    for (const Linha &l : m_linhas)
        if (l.status != kNotaArquivada)
            SetNotaConfirmada(conexao(), l.chave);
    AbrirTabela(txtStatus->currentText());
}

void TFNotasEmitidas::acArquivarClick()
{
    if (!pergunta(QStringLiteral("Deseja realmente Arquivar essa Nota?"), QStringLiteral("Atenção")))
        return;
    // Taken once, so the whole batch gets the same date even if it runs past midnight.
    const QDate hoje = QDate::currentDate();
    // Acts on the marked rows and not on the current one; with nothing marked, the list is just
    // reloaded.
    for (const Linha &l : m_linhas)
        if (l.marcado) {
            QCoreApplication::processEvents();
            arquivaNota(conexao(), l.codigo, hoje);
        }
    AbrirTabela(txtStatus->currentText());
}

void TFNotasEmitidas::acLimparLogClick()
{
    MemoStatus->clear();
    Memo1->clear();
}

void TFNotasEmitidas::acCopiarChaveClick()
{
    if (const Linha *l = atual())
        QGuiApplication::clipboard()->setText(l->chave);
}

void TFNotasEmitidas::acRemoverManifestacaoClick()
{
    const int i = linhaAtual();
    if (i < 0)
        return;
    // Clears only the local record; nothing is sent to the service, where a registered event
    // stays. The row can then be sent again by bmanifestarClick. Table, memory and cell are
    // updated one by one instead of reloading, which keeps the marks of the other rows.
    gravaManifestacao(conexao(), m_linhas[size_t(i)].codigo, QString());
    m_linhas[size_t(i)].manifestacao.clear();
    grid->item(i, cManifestacao)->setText(QString());
}

void TFNotasEmitidas::acAbrirDiretorioClick()
{
    const QString pasta = pastaComprasXML();
    // False for a missing path and also for a file that has the folder's name.
    if (!QFileInfo(pasta).isDir()) {
        informacao(QStringLiteral("Diretório não existe"));
        return;
    }
    abreUrl(QUrl::fromLocalFile(pasta));
}

void TFNotasEmitidas::acImportarXmlReceitaClick()
{
    const Linha *l = atual();
    if (!l || l->chave.isEmpty()) {
        informacao(QStringLiteral("Informe a Chave de acesso!!!"));
        return;
    }
    SetNotaConfirmada(conexao(), l->chave);
}

void TFNotasEmitidas::acConsultarReceitaClick()
{
    const Linha *l = atual();
    if (!l || l->chave.isEmpty())
        return;
    // The key is also put on the clipboard, so that it can be pasted if the page asks for it.
    QGuiApplication::clipboard()->setText(l->chave);
    abreUrl(QUrl(enderecoConsultaCompleta(l->chave)));
}

void TFNotasEmitidas::acExcluirTodosClick()
{
    if (!pergunta(QStringLiteral("Deseja realmente Excluir Todos Registros da Base"), QStringLiteral("Atenção")))
        return;
    // Empties the whole table, whatever the company, period or filter on screen. BUSCA.INI isn't
    // touched, so the next "Buscar NF" continues from the saved NSU; to ask for the deleted
    // documents again, the number must be cleared or a lower one typed.
    conexao().exec(QStringLiteral("delete from nfe_manifestacao"));
    AbrirTabela(txtStatus->currentText());
}

// ---- settings tab

void TFNotasEmitidas::bt_nfe_statusClick()
{
    nfe::TNFeStatusServico &s = DAZuNFe1->WebServices().StatusServico();
    // The call fills the service object itself, and the answers shown below are read from it
    // afterwards.
    fiscal::executaForaDaJanela([&s] { s.Executar(); });
    const QString xml = QString::fromUtf8(s.RetWS());
    MemoResp->setPlainText(xml);
    // Keeps the raw bytes of the last answer in the application folder, replacing those of the
    // previous query.
    QFile f(appPath(QStringLiteral("temp.xml")));
    if (f.open(QIODevice::WriteOnly))
        f.write(s.RetWS());
    WBResposta->setPlainText(xml);
    const QString dh = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    memoLog->clear();
    memoLog->appendPlainText(QStringLiteral("STATUS SERVIÇO"));
    memoLog->appendPlainText(QString());
    // Only production is tested for; any other environment shows as Homologação.
    memoLog->appendPlainText(s.tpAmb() == dfe::TdznTipoAmbiente::taProducao ? QStringLiteral("tpAmb: Produção")
                                                                            : QStringLiteral("tpAmb: Homologação"));
    memoLog->appendPlainText(QStringLiteral("verAplic: ") + s.verAplic());
    memoLog->appendPlainText(QStringLiteral("cStat: ") + QString::number(s.cStat()));
    memoLog->appendPlainText(QStringLiteral("xMotivo: ") + s.xMotivo());
    memoLog->appendPlainText(QStringLiteral("cUF: ") + QString::number(s.cUF()));
    memoLog->appendPlainText(QStringLiteral("dhRecbto: ") + s.dhRecbto().toString(dh));
    memoLog->appendPlainText(QStringLiteral("tMed: ") + QString::number(s.TMed()));
    memoLog->appendPlainText(QStringLiteral("dhRetorno: ") + s.dhRetorno().toString(dh));
    memoLog->appendPlainText(QStringLiteral("xObs: ") + s.xObs());
    // Judged by the status code: 107 is the service in operation.
    dialogs().message({memoLog->toPlainText(), QStringLiteral("Atenção"),
                       s.cStat() == 107 ? MsgIcon::Information : MsgIcon::Error},
                      this);
}

void TFNotasEmitidas::btnInternetExplorerClick()
{
    // Spaces around the stored address would become part of the URL, so they are removed first.
    QString base = chaves::EDURLPORTALNFE.ler().trimmed();
    abreUrl(QUrl(base));
}

} // namespace invoices
