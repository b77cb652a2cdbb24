/*
 * Lists the cash sessions of a period, shows the figures of the selected one and prints, mails or
 * reopens it. FiltraCaixaData loads the sessions into m_qrCaixa and fills the grid in the same
 * order, so m_linha is both the grid row and the result row, with -1 for no selection. The
 * figures, the summary and the session actions read the row that m_linha points to, and the
 * actions check it first. The free functions at the top handle the cash printer, the current
 * session, the PDF name and the mail, and don't depend on the screen.
 */
#include "backoffice/uCaixaStatus.h"

#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uTransferenciaestoque.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uEnvioEmailThread.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

namespace {

const QString kSemCaixaConsulta = QStringLiteral("Não existe caixa selecionado para consultar!");
const QString kSemCaixaImprimir = QStringLiteral("Não existe caixa selecionado para imprimir!");

// The figures of the screen: caption and the list's column (a money column unless listed as text or count).
struct Figura {
    // Also the key of the value label in m_valores, so it has to be unique: a repeated caption
    // would replace the earlier label, which would then stay blank.
    const char *legenda;
    // Names the result column and, with the prefix "lb_", the object name of the value label. A
    // new figure needs a column of this name in the session query.
    const char *campo;
    char tipo; // 'm' money, 'n' count, 't' text, 'd' date, 'h' time
};
// The order here is the order on the screen, filled from left to right with three figures to a
// row.
const Figura kFiguras[] = {
    {"ABERTURA", "data_abertura", 'd'},      {"HORA ABERTURA", "hora_abertura", 'h'},
    {"FECHAMENTO", "data_fechamento", 'd'},  {"HORA FECHAMENTO", "hora_fechamento", 'h'},
    {"CAIXA INICIAL", "valor_inicial", 'm'}, {"VENDAS MESA", "total_mesa", 'm'},
    {"VENDAS DELIVERY", "total_delivery", 'm'}, {"VENDAS BALCÃO", "total_balcao", 'm'},
    {"VENDAS COMANDA", "total_comanda", 'm'}, {"VENDAS PDV", "total_pdv", 'm'},
    {"SUPRIMENTO (+)", "total_suprimento", 'm'}, {"RETIRADA (-)", "total_retirada", 'm'},
    {"OUTROS DÉBITOS   (-)", "total_outros_debitos", 'm'}, {"OUTROS CRÉDITOS (+)", "total_outros_creditos", 'm'},
    {"TX. SERVIÇO / ENTREGA", "acrescimo_venda", 'm'}, {"DESCONTOS", "total_descontos", 'm'},
    {"COUVERT", "valor_couvert", 'm'},       {"DINHEIRO", "total_pagamento_dinheiro", 'm'},
    {"CARTÃO DÉBITO", "total_pagamento_debito", 'm'}, {"CARTÃO CRÉDITO", "total_pagamento_credito", 'm'},
    {"CHEQUE", "total_pagamento_cheque", 'm'}, {"OUTRA FORMA", "total_pagamento_outra", 'm'},
    {"FIADO / CREDIÁRIO", "total_pagamento_fiado", 'm'}, {"ESTORNO DE VENDAS (-)", "total_estorno", 'm'},
    {"SALDO ATUAL", "saldo", 'm'},           {"SALDO INFORMADO", "total_informado", 'm'},
    {"DIFERENÇA", "diferenca", 'm'},         {"STATUS", "desc_status", 't'},
    {"USUÁRIO", "nome_usuario", 't'},        {"TERMINAL", "terminal", 't'},
    {"USUÁRIO FECH.", "nome_usuario_fechamento", 't'}, {"OBSERVAÇÃO", "observacao", 't'},
    {"MESA", "qtde_vendas_mesa", 'n'},       {"DELIVERY", "qtde_vendas_delivery", 'n'},
    {"BALCÃO", "qtde_vendas_balcao", 'n'},   {"COMANDA", "qtde_vendas_comanda", 'n'},
    {"PDV", "qtde_vendas_pdv", 'n'},
};

// The report buttons: caption, report number and the captions of its menu items (none: one report).
struct BotaoRelatorio {
    const char *legenda;
    int numero;
    // The position of an item is passed to AbreRelatorio as `opcao`, so reordering the captions
    // changes which variant each one opens.
    QStringList itens;
};

} // namespace

// Returns the configured name even when it is blank; the warning informs the user but stops
// nothing, so callers go on with an empty printer name.
QString ImpressoraCaixa()
{
    const QString impressora = settings_print::chaves::CAMIMPCAIXA.ler();
    // In ESC/POS mode the cash printouts go to the receipt printer "CAIXA" (the printer the bills use): its
    // layout file is the printer then, whatever the report printer's name.
    const bool escPos = settings_print::chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos;
    // A name made of spaces counts as undefined. The layout is looked up only if the name is blank
    // and the mode is ESC/POS; when a layout is found, the blank name is returned without a
    // warning.
    const bool definida = !impressora.trimmed().isEmpty()
                          || (escPos && !settings_print::LocalizaLayoutImpressora(QStringLiteral("CAIXA")).isEmpty());
    if (!definida)
        aviso(QStringLiteral("O caminho da impressora do caixa não está definido!\r\n")
              + settings_print::OndeConfigurarImpressora(QStringLiteral("CAIXA")));
    return impressora;
}

void AtualizaCaixaAtual()
{
    // With the menu open the reload goes through it; without one the session is loaded straight
    // into RecProj. Either way this has to follow a change to a session, because other screens
    // take the current session from RecProj.
    if (TfrmMenu *menu = frmMenu())
        menu->carregaCaixaUsuario();
    else
        core::carregaCaixaUsuario(conexao(), RecProj(), NomeDoTerminal(), settings_print::chaves::CKCAIXA_GARCOM.ler());
}

QString ArquivoPdfCaixa(const QDate &abertura, int id_caixa)
{
    const QString pasta = appPath(QStringLiteral("tmp"));
    // mkpath creates missing parent folders too and also succeeds if the folder is already there,
    // so no check is needed first.
    QDir().mkpath(pasta);
    // The date is written with hyphens because a slash would act as a folder separator. The id
    // keeps sessions opened on the same day apart: session 42 ends in "(cod-42).pdf".
    return QStringLiteral("%1/Caixa%2(cod-%3).pdf").arg(pasta, abertura.toString(QStringLiteral("dd-MM-yyyy"))).arg(id_caixa);
}

void EnviaEmailCaixa(const QString &destino, const QString &arquivo)
{
    // The file has to be written before this call. No result comes back to the caller, so a failed
    // delivery can't be handled there.
    new TEnvioEmailThread(QStringLiteral("Sistema Vantora"), destino, QStringLiteral("Fechamento de caixa"),
                          RecProj().sEmp + QStringLiteral(" - Fechamento de caixa (mensagem automática)"), arquivo, true, false);
}

TfrmCaixaStatus::TfrmCaixaStatus(QWidget *owner, bool verificaacesso) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Caixa - Status"));
    Connection &c = conexao();
    const Result u = c.exec(QStringLiteral("select b_acesso_caixa, b_permite_visualizar_todos_caixas from usuarios where usu_001 = :id"),
                            Params{{QStringLiteral("id"), RecProj().iUsuario}});
    if (verificaacesso)
        VerificaPermissaoAcesso(!u.isEmpty() && u.field(0, 0).asBool());
    todos_caixas = !u.isEmpty() && u.field(0, 1).asBool();
    consulta_caixa = sqlListaCaixas();
    numero_colunas_impressora = ColunasImpressoraCaixa();

    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *cabecalho = new QLabel(QStringLiteral("RESUMO DE CAIXA"), pnPrincipal);
    QFont f = cabecalho->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    cabecalho->setFont(f);
    raiz->addWidget(cabecalho);
    auto *filtro = new QHBoxLayout;
    dtpDataInicial = new QDateEdit(pnPrincipal);
    dtpDataFinal = new QDateEdit(pnPrincipal);
    for (QDateEdit *d : {dtpDataInicial, dtpDataFinal}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    btBuscar = new QPushButton(QStringLiteral("Buscar Caixas"), pnPrincipal);
    filtro->addWidget(new QLabel(QStringLiteral("Período"), pnPrincipal));
    filtro->addWidget(dtpDataInicial);
    filtro->addWidget(new QLabel(QStringLiteral("a"), pnPrincipal));
    filtro->addWidget(dtpDataFinal);
    filtro->addWidget(btBuscar);
    filtro->addStretch();
    raiz->addLayout(filtro);

    cxgridCaixa = new QTableWidget(0, 6, pnPrincipal);
    cxgridCaixa->setHorizontalHeaderLabels({QStringLiteral("Caixa"), QStringLiteral("Abertura"), QStringLiteral("Fechamento"),
                                            QStringLiteral("Usuário"), QStringLiteral("Status"), QStringLiteral("Terminal")});
    cxgridCaixa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxgridCaixa->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxgridCaixa->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting has to stay off: a grid row number is used directly as a row number of m_qrCaixa,
    // and sorted rows would show and reopen the wrong session.
    cxgridCaixa->setSortingEnabled(false);
    cxgridCaixa->setContextMenuPolicy(Qt::ActionsContextMenu);
    acEnviarEmail = new QAction(QStringLiteral("Enviar por Email"), cxgridCaixa);
    cxgridCaixa->addAction(acEnviarEmail);
    raiz->addWidget(cxgridCaixa, 1);

    auto *figuras = new QGridLayout;
    int i = 0;
    for (const Figura &fg : kFiguras) {
        const QString legenda = QString::fromUtf8(fg.legenda);
        auto *l = new QLabel(legenda, pnPrincipal);
        auto *v = new QLabel(pnPrincipal);
        v->setObjectName(QLatin1String("lb_") + QLatin1String(fg.campo));
        // Each figure takes two grid columns, caption and value. For i = 7 that is row 2, with the
        // caption in column 2 and the value in column 3.
        figuras->addWidget(l, i / 3, (i % 3) * 2);
        figuras->addWidget(v, i / 3, (i % 3) * 2 + 1);
        m_valores.insert(legenda, v);
        ++i;
    }
    auto *gb = new QGroupBox(QStringLiteral("Quantidade de Vendas / Valores"), pnPrincipal);
    gb->setLayout(figuras);
    raiz->addWidget(gb);

    // The first two buttons differ in caption but open the same report number. Captions must be
    // unique here as well, since botoesRelatorio is keyed by them.
    const BotaoRelatorio botoes[] = {
        {"Retiradas / Sangrias", relRetiradas, {}},
        {" Sangria (-)", relRetiradas, {}},
        {"Suprimentos (+)", relSuprimentos, {}},
        {"Desconto de Vendas", relDescontoVendas, {QStringLiteral("Imprime nome do Cliente"), QStringLiteral("Não Imprime nome do Cliente")}},
        {"Desconto nos Itens", relDescontoItens, {}},
        {"Produtos Vendidos", relProdutosVendidos, {}},
        {"Lucro de Venda", relLucroVenda, {}},
        {"Produtos Devolvidos", relProdutosDevolvidos, {}},
        {"Cancelamentos de Produtos", relProdutosCancelados, {}},
        {"Totalizador p/Forma de Pagamento", relMovimentoFormaPag, {}},
        {"Resumo de delivery e taxa de serviço", relAcrescimosVendas, {}},
        {"Detalhamento entregas Delivery e taxa de serviço", relAcrescimosPorUsuario, {}},
        {"Taxa de Couvert", relCouvert, {}},
        {"CFE (Cupom Fiscal)", relVendasCFe, {}},
        {"Vendas Fiado", relVendasFiado, {}},
        {"Detalhamento de vendas", relDetalheVendas, {QStringLiteral("Delivery"), QStringLiteral("Delivery (retirada balcão)")}},
    };
    auto *grade = new QGridLayout;
    i = 0;
    for (const BotaoRelatorio &b : botoes) {
        auto *bt = new QPushButton(QString::fromUtf8(b.legenda), pnPrincipal);
        // Copied so that the click handlers can capture it by value; the `botoes` array is local
        // to the constructor and is gone by the time a button is clicked.
        const int numero = b.numero;
        if (b.itens.isEmpty()) {
            connect(bt, &QPushButton::clicked, this, [this, numero] { guarded([&] { AbreRelatorio(numero); }); });
        } else {
            auto *menu = new QMenu(bt);
            for (int k = 0; k < b.itens.size(); ++k)
                connect(menu->addAction(b.itens[k]), &QAction::triggered, this,
                        [this, numero, k] { guarded([&] { AbreRelatorio(numero, k); }); });
            // A button with a menu opens the menu when pressed, so these reports start from an
            // item and the button gets no click handler of its own.
            bt->setMenu(menu);
        }
        botoesRelatorio.insert(bt->text(), bt);
        grade->addWidget(bt, i / 5, i % 5);
        ++i;
    }
    raiz->addLayout(grade);

    btReabrir = novoBotao("btReabrir", QStringLiteral("Reabrir Caixa"));
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    pmImprimir = new QMenu(btImprimir);
    acImpressaoWindows = pmImprimir->addAction(QStringLiteral("Impressão Windows"));
    acDetalhado = pmImprimir->addAction(QStringLiteral("Detalhado"));
    acResumido = pmImprimir->addAction(QStringLiteral("Resumido"));
    btImprimir->setMenu(pmImprimir);

    conecta(btBuscar, this, &TfrmCaixaStatus::FiltraCaixaData);
    conecta(btReabrir, this, &TfrmCaixaStatus::btReabrirClick);
    conecta(acImpressaoWindows, this, &TfrmCaixaStatus::ImpressaoWindowsClick);
    conecta(acDetalhado, this, &TfrmCaixaStatus::ImprimeRelatorioDetalhadoCaixa);
    conecta(acResumido, this, &TfrmCaixaStatus::ImprimeRelatorioResumidoCaixa);
    conecta(acEnviarEmail, this, &TfrmCaixaStatus::EnviarEmailClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    // The signal also fires when just the column changes, so an unchanged row is ignored. A row of
    // -1, sent when the grid loses its current cell, is ignored too and leaves the selection as it
    // was.
    connect(cxgridCaixa, &QTableWidget::currentCellChanged, this, [this](int linha) {
        if (linha >= 0 && linha != m_linha) {
            m_linha = linha;
            mostraSelecionado();
        }
    });

    const QDate hoje = agora().date();
    // The default period runs from the first day of the current month to today.
    dtpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dtpDataFinal->setDate(hoje);
    // Setting the dates starts no search, as only the button is connected to it, so the first list
    // has to be loaded explicitly.
    FiltraCaixaData();
    sCamImpCaixa = ImpressoraCaixa();
}

void TfrmCaixaStatus::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // At least 877 x 690, and as wide as the report buttons' captions need.
    resize(sizeHint().expandedTo(QSize(877, 690)));
}

void TfrmCaixaStatus::FiltraCaixaData()
{
    const QDateTime data1(dtpDataInicial->date(), QTime(0, 0));
    // The upper bound is midnight after the final day, so sessions opened late on that day aren't
    // cut off: for the 1st to the 10th, data2 is the 11th at 00:00.
    const QDateTime data2(dtpDataFinal->date().addDays(1), QTime(0, 0));
    QString sql = consulta_caixa;
    // A user who may not see all sessions gets a single one, the last in the query's order. The
    // text is simply appended, so the query from sqlListaCaixas has to end with its "order by"
    // expression.
    if (!todos_caixas)
        sql += QStringLiteral(" desc limit 1");
    m_qrCaixa = conexao().exec(sql, Params{{QStringLiteral("data1"), data1},
                                           {QStringLiteral("data2"), data2},
                                           {QStringLiteral("id_empresa"), RecProj().iEmp}});
    // Changing the rows could fire currentCellChanged, whose handler would work with a row index
    // that belongs to the previous result.
    const QSignalBlocker bloqueio(cxgridCaixa);
    cxgridCaixa->setRowCount(m_qrCaixa.rowCount());
    for (int i = 0; i < m_qrCaixa.rowCount(); ++i) {
        auto data = [&](const char *campo) {
            const QDateTime d = m_qrCaixa.field(i, QLatin1String(campo)).asDateTime();
            // A session that is still open has no closing date, and its cell stays blank.
            return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        };
        const QStringList celulas{m_qrCaixa.field(i, QStringLiteral("id_caixa")).asString(), data("data_abertura"),
                                  data("data_fechamento"), m_qrCaixa.field(i, QStringLiteral("nome_usuario")).asString(),
                                  m_qrCaixa.field(i, QStringLiteral("desc_status")).asString(),
                                  m_qrCaixa.field(i, QStringLiteral("terminal")).asString()};
        for (int k = 0; k < celulas.size(); ++k)
            cxgridCaixa->setItem(i, k, new QTableWidgetItem(celulas[k]));
    }
    m_linha = -1;
    // Each search moves the selection to the first row, whatever was selected before. With an
    // empty result, -1 clears all the figures.
    selecionaLinha(m_qrCaixa.rowCount() > 0 ? 0 : -1);
}

// Sets m_linha itself and blocks the grid's signals, so the figures are refreshed exactly once, by
// the call at the end. That call also covers -1, which the signal handler would ignore.
void TfrmCaixaStatus::selecionaLinha(int linha)
{
    m_linha = linha;
    if (linha >= 0) {
        const QSignalBlocker bloqueio(cxgridCaixa);
        cxgridCaixa->setCurrentCell(linha, 0);
    }
    mostraSelecionado();
}

// Searches only the sessions already loaded. One outside the chosen period isn't found; the result
// is then false and the selection stays unchanged.
bool TfrmCaixaStatus::posicionaCaixa(int id_caixa)
{
    for (int i = 0; i < m_qrCaixa.rowCount(); ++i)
        if (m_qrCaixa.field(i, QStringLiteral("id_caixa")).asInt() == id_caixa) {
            selecionaLinha(i);
            return true;
        }
    return false;
}

void TfrmCaixaStatus::mostraSelecionado()
{
    for (const Figura &fg : kFiguras) {
        // The pointer is used unchecked: the constructor has made a label for every entry of
        // kFiguras, so the lookup finds one as long as both loops use the same table.
        QLabel *l = m_valores.value(QString::fromUtf8(fg.legenda));
        if (m_linha < 0) {
            l->clear();
            continue;
        }
        const Field v = m_qrCaixa.field(m_linha, QLatin1String(fg.campo));
        switch (fg.tipo) {
        case 'm':
            l->setText(v.asCurrency().toBr(2, true));
            break;
        case 'd':
            // A null date or time gives a blank label, as with the closing figures of an open
            // session.
            l->setText(v.isNull() ? QString() : v.asDateTime().toString(QStringLiteral("dd/MM/yyyy")));
            break;
        case 'h':
            l->setText(v.isNull() ? QString() : v.asTime().toString(QStringLiteral("hh:mm")));
            break;
        // Counts and texts land here and are shown as the query returned them.
        default:
            l->setText(v.asString());
        }
    }
}

QString TfrmCaixaStatus::valorMostrado(const QString &legenda) const
{
    const QLabel *l = m_valores.value(legenda);
    // An unknown caption gives an empty text, the same answer as a figure that was cleared because
    // nothing is selected.
    return l ? l->text() : QString();
}

ResumoCaixa TfrmCaixaStatus::resumoSelecionado() const
{
    // Without a selection the result is a default ResumoCaixa and not an error, so each action of
    // the screen tests m_linha before calling this.
    return m_linha < 0 ? ResumoCaixa{} : resumoDaLinha(m_qrCaixa, m_linha);
}

void TfrmCaixaStatus::btReabrirClick()
{
    if (m_linha < 0)
        return;
    // A null closing date is what marks a session as open; the status text isn't consulted.
    if (m_qrCaixa.field(m_linha, QStringLiteral("data_fechamento")).isNull()) {
        informacao(QStringLiteral("O caixa selecionado já está aberto!"));
        return;
    }
    if (!pergunta(QStringLiteral("Deseja realmente reabir este caixa?"), QStringLiteral("Atenção"), MsgResult::No))
        return;
    const int id = m_qrCaixa.field(m_linha, QStringLiteral("id_caixa")).asInt();
    ReabreCaixa(conexao(), RecProj().iEmp, id);
    informacao(QStringLiteral("Reabertura realizada com sucesso!"));
    // The reload brings back the cleared closing date and the new totals, and moves the selection
    // to the first row. AtualizaCaixaAtual then follows because the reopened session may have
    // become the current one.
    FiltraCaixaData();
    AtualizaCaixaAtual();
}

// False means only that no session is selected; a problem while exporting isn't turned into a
// return value here.
bool TfrmCaixaStatus::ExportaRepCaixa(const QString &arquivo)
{
    if (m_linha < 0)
        return false;
    auto rep = RepCaixa(resumoSelecionado());
    reports::exportPdf(rep->prepare(), arquivo);
    return true;
}

void TfrmCaixaStatus::EnviarEmailClick()
{
    if (m_linha < 0) {
        informacao(kSemCaixaConsulta);
        return;
    }
    PromptRequest req;
    req.title = QStringLiteral("Atenção");
    req.label = QStringLiteral("Digite o email para envio:");
    const std::optional<QString> destino = dialogs().prompt(req, this);
    // A cancelled prompt has no value and a blank answer has one; both end the action without a
    // message.
    if (!destino || destino->trimmed().isEmpty())
        return;
    const ResumoCaixa r = resumoSelecionado();
    const QString arquivo = ArquivoPdfCaixa(r.data_abertura, r.id_caixa);
    // The PDF is exported first, as the mail refers to it by its path. Sending the same session
    // again uses the same file name.
    ExportaRepCaixa(arquivo);
    EnviaEmailCaixa(destino->trimmed(), arquivo);
}

void TfrmCaixaStatus::ImpressaoWindowsClick()
{
    if (m_linha < 0) {
        informacao(kSemCaixaImprimir);
        return;
    }
    auto rep = RepCaixa(resumoSelecionado());
    reports::PreviewOptions o;
    o.title = QStringLiteral("Caixa - Status");
    o.job.printerName = sCamImpCaixa;
    o.job.title = o.title;
    o.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    reports::showPreview(rep->prepare(), o);
}

// Builds one of the session reports for the selected row and shows it. `opcao` is the position of
// the chosen menu item for the buttons that have a menu.
void TfrmCaixaStatus::AbreRelatorio(int numero, int opcao)
{
    if (m_linha < 0) {
        informacao(kSemCaixaConsulta);
        return;
    }
    auto r = RelatorioSessao(conexao(), numero, opcao, resumoSelecionado());
    // No report object ends the call silently, while a report without rows gets a message. In both
    // cases m_ultimo keeps the report shown before.
    if (!r)
        return;
    if (r->linhas() == 0) {
        informacao(QStringLiteral("Não existem dados para exibir neste relatório!"));
        return;
    }
    // The report moves into the member so that it outlives this call, and the previous one is
    // released. `r` is empty from here on, so everything below goes through m_ultimo.
    m_ultimo = std::move(r);
    reports::PreviewOptions o;
    o.title = windowTitle();
    o.job.printerName = sCamImpCaixa;
    o.job.title = m_ultimo->relatorio->title;
    o.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    mostraRelatorio(*m_ultimo, o);
}

void TfrmCaixaStatus::ImprimeRelatorioDetalhadoCaixa()
{
    if (m_linha < 0) {
        informacao(kSemCaixaImprimir);
        return;
    }
    // Unlike the short version, this one goes back to the database for the details of the session
    // and doesn't rely on the loaded row alone.
    const QString texto = TextoDetalhadoCaixa(CarregaDetalhado(conexao(), resumoSelecionado()));
    settings_print::TfrmVisualizaRelatorioTexto v(this, QStringLiteral("CAIXA"), texto);
    dialogs().exec(&v);
}

void TfrmCaixaStatus::ImprimeRelatorioResumidoCaixa()
{
    if (m_linha < 0) {
        informacao(kSemCaixaImprimir);
        return;
    }
    // Built from the loaded row alone, so it shows the figures as of the last search. The column
    // count was read in the constructor; a change to the printer's setting shows up when the
    // screen is opened again.
    const QString texto = TextoResumidoCaixa(resumoSelecionado(), numero_colunas_impressora);
    settings_print::TfrmVisualizaRelatorioTexto v(this, QStringLiteral("CAIXA"), texto);
    dialogs().exec(&v);
}

// Independent of the selection: the caller names the session and the company.
QVector<LinhaTotalizador> TfrmCaixaStatus::qrRelMovimentoFormaPag(int id_caixa, int emp)
{
    return TotalizadorFormaPag(conexao(), id_caixa, emp);
}

} // namespace backoffice
