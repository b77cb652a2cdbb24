/*
 * Runs the delivery desk: a customer search on the left feeds new sales, and an order list on the
 * right, split into three states, feeds the actions on a sale. AtualizaLista reads the orders and
 * counts from the database into memory; mostraPedidos filters that copy by state and quick filter
 * and draws it, so changing tabs needs no query. Buttons, menu entries and function keys lead to
 * the same group of action methods, which take the selected sale from pedidoAtual, open a dialog
 * or editor and then refresh the list. When the company uses the delivery app, entraApp logs in
 * once at opening, and confirmed departures and finished sales are reported to it afterwards.
 */
#include "delivery/uControleDelivery.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/TravaFechamento.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesVenda.h"
#include "core/uMD5.h"
#include "core/uMenu.h"
#include "core/uSocketPing.h"
#include "delivery/uControleDeliveryDetalheVenda.h"
#include "delivery/uControleDeliveryFechamento.h"
#include "delivery/uControleDeliveryFinaliza.h"
#include "delivery/uControleDeliverySelecaoEntregador.h"
#include "platform/ClienteLumerio.h"
#include "platform/LeitorIdChamada.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace delivery {

using core::Params;
namespace chaves = settings_print::chaves;

// Hands out one shared object by reference, created on the first call, so a change made by a
// caller is seen by later ones. LoginAPI reads it when it builds the app client.
platform::TlsOptions &tlsAppDelivery()
{
    static platform::TlsOptions tls;
    return tls;
}

namespace {

// The grid belongs to pai, which deletes it. Cells cannot be edited and selection is one whole
// row, because the desk treats the current row number as an index into the list held in memory.
QTableWidget *novaGrade(QWidget *pai, const char *nome, const QStringList &colunas)
{
    auto *g = new QTableWidget(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setColumnCount(int(colunas.size()));
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// The colour swatch is four non-breaking spaces with a background colour, so the label has to be
// rich text. That is why texto is escaped: a "<" in it would otherwise be read as markup.
QLabel *legenda(QWidget *pai, const QColor &cor, const QString &texto)
{
    auto *l = new QLabel(QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span> %2").arg(cor.name(), texto.toHtmlEscaped()),
                         pai);
    return l;
}

} // namespace

// Order matters here. The widgets must exist before anything reads or fills them, and the settings
// are read before the parts that depend on them: utilizaIdChamada decides whether the caller panel
// shows and the reader starts, and multiplasJanelas decides the window state.
TfrmControleDelivery::TfrmControleDelivery(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("VANTORA - DELIVERY"));
    montaTela();
    core::VerificaPermissaoAcesso(
        core::TemPermissao(core::conexao(), core::Permissao("b_acesso_venda_delivery"), core::RecProj().iUsuario));
    // Closed sales whose authorised document never reached them get it now.
    tables::recuperaDocumentosNaoGravados(core::conexao(), core::sessaoAtual(), core::emissorFiscal(), core::dialogs(),
                                          core::RecProj().iEmp);
    utilizaIdChamada = chaves::CKUTILIZAIDCHAMADA.ler();
    if (core::TfrmMenu *menu = core::frmMenu())
        menu->carregaCaixaUsuario();
    core::VerificaCaixaAberto();
    pnIdChamada->setVisible(utilizaIdChamada);
    if (utilizaIdChamada)
        abreIdChamada();
    // Sets the columns and menu for the first tab while the order list is still empty; the rows
    // come with the AtualizaLista below.
    aplicaEstado(EstadoLista::EmProcesso);

    // The creation event: the list, the company row, the several-windows mode and the app's log-in.
    AtualizaLista();
    multiplasJanelas = chaves::CKMULTIPLASJANELASDELIVERY.ler();
    entraApp();
    if (!multiplasJanelas)
        setWindowState(Qt::WindowMaximized);
}

TfrmControleDelivery::~TfrmControleDelivery()
{
    // Has to happen while this class's members still exist. The child widgets are deleted later,
    // by the QWidget base destructor, and a signal sent by one of them at that point would run a
    // handler over members already destroyed.
    core::silenciaControles(this);
}

// Builds the widgets first and connects the signals after them, so filling the tabs and the combo
// box does not run handlers that need grids or buttons not yet created.
void TfrmControleDelivery::montaTela()
{
    // Enter has its own meaning on this screen (search, filter, start a sale), so it must not be
    // turned into a move to the next field. FormKeyDown gets the keys first.
    teclas()->enterComoTab = false;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    auto *lay = new QHBoxLayout(pnPrincipal);

    // Left: the customer.
    auto *esquerda = new QVBoxLayout;
    lay->addLayout(esquerda, 2);
    auto *botoesCliente = new QHBoxLayout;
    btNovoCliente = new QPushButton(QStringLiteral("NOVO CLIENTE (F5)"), pnPrincipal);
    btNovoCliente->setObjectName(QStringLiteral("btNovoCliente"));
    btEditarCliente = new QPushButton(QStringLiteral("EDITAR CLIENTE (F4)"), pnPrincipal);
    btEditarCliente->setObjectName(QStringLiteral("btEditarCliente"));
    btConsultarFrete = new QPushButton(QStringLiteral("CONSULTAR FRETE (F1)"), pnPrincipal);
    btConsultarFrete->setObjectName(QStringLiteral("btConsultarFrete"));
    for (QPushButton *b : {btNovoCliente, btEditarCliente, btConsultarFrete})
        botoesCliente->addWidget(b);
    esquerda->addLayout(botoesCliente);
    auto *busca = new QGridLayout;
    busca->addWidget(new QLabel(QStringLiteral("TELEFONE (F2)"), pnPrincipal), 0, 0);
    busca->addWidget(new QLabel(QStringLiteral("NOME (F3)"), pnPrincipal), 0, 1);
    edTelefone = new QLineEdit(pnPrincipal);
    edTelefone->setObjectName(QStringLiteral("edTelefone"));
    // Typing accepts digits only, and an empty field stays valid. The validator limits what the
    // user types, not text set from code.
    edTelefone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edTelefone));
    edNome = new QLineEdit(pnPrincipal);
    edNome->setObjectName(QStringLiteral("edNome"));
    busca->addWidget(edTelefone, 1, 0);
    busca->addWidget(edNome, 1, 1);
    esquerda->addLayout(busca);
    grdClientes = novaGrade(pnPrincipal, "grdClientes", {QStringLiteral("Nome"), QStringLiteral("Telefone")});
    esquerda->addWidget(grdClientes, 1);
    auto *endereco = new QGridLayout;
    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(pnPrincipal);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    lbEndereco = rotulo("lbEndereco");
    lbNumero = rotulo("lbNumero");
    lbBairro = rotulo("lbBairro");
    lbCidade = rotulo("lbCidade");
    lbCep = rotulo("lbCep");
    lbComplemento = rotulo("lbComplemento");
    lbTelefones = rotulo("lbTelefones");
    const QList<QPair<QString, QLabel *>> campos = {{QStringLiteral("Endereço:"), lbEndereco}, {QStringLiteral("Número:"), lbNumero},
                                                    {QStringLiteral("Bairro:"), lbBairro},     {QStringLiteral("Cidade:"), lbCidade},
                                                    {QStringLiteral("CEP:"), lbCep},           {QStringLiteral("Complemento:"), lbComplemento},
                                                    {QStringLiteral("Telefones:"), lbTelefones}};
    for (int i = 0; i < campos.size(); ++i) {
        endereco->addWidget(new QLabel(campos[i].first, pnPrincipal), i, 0);
        endereco->addWidget(campos[i].second, i, 1);
    }
    esquerda->addLayout(endereco);
    esquerda->addWidget(new QLabel(QStringLiteral("SELECIONE O CLIENTE E TECLE ENTER PARA INICIAR O DELIVERY"), pnPrincipal));
    auto *credito = new QHBoxLayout;
    credito->addWidget(new QLabel(QStringLiteral("CRÉDITO DO CLIENTE:"), pnPrincipal));
    lbCredito = rotulo("lbCredito");
    credito->addWidget(lbCredito, 1);
    esquerda->addLayout(credito);
    pnIdChamada = new QWidget(pnPrincipal);
    pnIdChamada->setObjectName(QStringLiteral("pnIdChamada"));
    auto *idLay = new QVBoxLayout(pnIdChamada);
    lbIdChamada = new QLabel(QStringLiteral("AGUARDANDO CHAMADA"), pnIdChamada);
    lbIdChamada->setObjectName(QStringLiteral("lbIdChamada"));
    idLay->addWidget(lbIdChamada);
    esquerda->addWidget(pnIdChamada);

    // Right: the orders.
    auto *direita = new QVBoxLayout;
    lay->addLayout(direita, 3);
    // Tab positions are cast straight to EstadoLista and back, so the tabs must be added in the
    // order of that enumeration's values.
    tcStatus = new QTabBar(pnPrincipal);
    tcStatus->setObjectName(QStringLiteral("tcStatus"));
    tcStatus->addTab(QStringLiteral("EM PROCESSO"));
    tcStatus->addTab(QStringLiteral("EM TRÂNSITO"));
    tcStatus->addTab(QStringLiteral("EM AGENDAMENTO"));
    direita->addWidget(tcStatus);
    // The order of these titles has to match the col* indexes and the textos list in
    // mostraPedidos. The two columns titled "T. de Pedido" are different: the first holds the time
    // since the order, the second the time since departure, and cbMonitorarChange shows one of
    // them at a time.
    grdPedidos = novaGrade(pnPrincipal, "grdPedidos",
                           {QStringLiteral("Venda"), QStringLiteral("Cliente"), QStringLiteral("Data"), QStringLiteral("Hora Pedido"),
                            QStringLiteral("T. de Pedido"), QStringLiteral("T. de Pedido"), QStringLiteral("Entregador"),
                            QStringLiteral("Hora Saída"), QStringLiteral("Balcão"), QStringLiteral("Valor"), QStringLiteral("Data"),
                            QStringLiteral("Horário"), QStringLiteral("Observação"), QStringLiteral("BAIRRO")});
    direita->addWidget(grdPedidos, 1);
    auto *legendas = new QHBoxLayout;
    legendas->addWidget(legenda(pnPrincipal, rgbCor(CorIdade::Vermelho), QStringLiteral("Acima de 45 min.")));
    legendas->addWidget(legenda(pnPrincipal, rgbCor(CorIdade::Amarelo), QStringLiteral("30 a 45 minutos")));
    legendas->addWidget(legenda(pnPrincipal, rgbCor(CorIdade::Verde), QStringLiteral("15 a 30 minutos")));
    legendas->addWidget(legenda(pnPrincipal, rgbCor(CorIdade::Zebra), QStringLiteral("Até 15 minutos")));
    legendas->addWidget(legenda(pnPrincipal, rgbLegendaBalcao(), QStringLiteral("Retirada no balcão")));
    direita->addLayout(legendas);
    auto *filtros = new QHBoxLayout;
    filtros->addWidget(new QLabel(QStringLiteral("Monitorar por"), pnPrincipal));
    cbMonitorar = new QComboBox(pnPrincipal);
    cbMonitorar->setObjectName(QStringLiteral("cbMonitorar"));
    // monitoraSaida tests for index 1, so "Hora de saída" must remain the second entry.
    cbMonitorar->addItems({QStringLiteral("Hora de pedido"), QStringLiteral("Hora de saída")});
    filtros->addWidget(cbMonitorar);
    edFiltro = new QLineEdit(pnPrincipal);
    edFiltro->setObjectName(QStringLiteral("edFiltro"));
    filtros->addWidget(edFiltro, 1);
    direita->addLayout(filtros);

    auto *acoes = new QGridLayout;
    auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, pnPrincipal);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    btAcoes = botao("btAcoes", QStringLiteral("Ações Delivery"));
    btCancelarDelivery = botao("btCancelarDelivery", QStringLiteral("Cancelar Delivery (F8)"));
    btConfirmarSaida = botao("btConfirmarSaida", QStringLiteral("Confirmar saída(F7)"));
    btAlterar = botao("btAlterar", QStringLiteral("Alterar  (F11)"));
    btVisualizar = botao("btVisualizar", QStringLiteral("Visualizar(F12)"));
    btReimprimir = botao("btReimprimir", QStringLiteral("Reimprimir (F10)"));
    btFinalizar = botao("btFinalizar", QStringLiteral("Finalizar Pedido (F6)"));
    btEmiteFiscal = botao("btEmiteFiscal", QStringLiteral("Emite Fiscal"));
    btConsultarIfood = botao("btConsultarIfood", QStringLiteral("Consultar IFOOD"));
    btSair = botao("btSair", QStringLiteral("SAIR (F9)"));
    // Laid out five to a row: button 7 (btEmiteFiscal) goes to row 7 / 5 = 1, column 7 % 5 = 2.
    const QList<QPushButton *> todos = {btAcoes,   btCancelarDelivery, btConfirmarSaida, btAlterar,        btVisualizar,
                                        btReimprimir, btFinalizar,     btEmiteFiscal,    btConsultarIfood, btSair};
    for (int i = 0; i < todos.size(); ++i)
        acoes->addWidget(todos[i], i / 5, i % 5);
    direita->addLayout(acoes);
    pmAcoes = new QMenu(btAcoes);
    acConfirmarSaida = pmAcoes->addAction(QStringLiteral("Confirmar Saída"));
    acCancelar = pmAcoes->addAction(QStringLiteral("Cancelar"));
    acAlterar = pmAcoes->addAction(QStringLiteral("Alterar"));
    acVisualizar = pmAcoes->addAction(QStringLiteral("Visualizar"));
    acReimprimir = pmAcoes->addAction(QStringLiteral("Reimprimir cupom"));
    acFinalizar = pmAcoes->addAction(QStringLiteral("Finalizar"));
    connect(btAcoes, &QPushButton::clicked, this, [this] { pmAcoes->popup(btAcoes->mapToGlobal(QPoint(0, btAcoes->height()))); });

    using D = TfrmControleDelivery;
    // Cancelar, Visualizar and Reimprimir serve both the button and the menu entry. Departure,
    // change and finish have separate handlers, because the button versions do more: they warn
    // about an issued coupon or report to the app.
    core::conecta(btNovoCliente, this, &D::btNovoClienteClick);
    core::conecta(btEditarCliente, this, &D::btEditarClienteClick);
    core::conecta(btConsultarFrete, this, &D::btConsultarFreteClick);
    core::conecta(btCancelarDelivery, this, &D::Cancelar);
    core::conecta(btConfirmarSaida, this, &D::btConfirmarSaidaClick);
    core::conecta(btAlterar, this, &D::btAlterarClick);
    core::conecta(btVisualizar, this, &D::Visualizar);
    core::conecta(btReimprimir, this, &D::Reimprimir);
    core::conecta(btFinalizar, this, &D::btFinalizarClick);
    core::conecta(btEmiteFiscal, this, &D::btEmiteFiscalClick);
    core::conecta(btConsultarIfood, this, &D::btConsultarIfoodClick);
    core::conecta(btSair, this, &D::btSairClick);
    core::conecta(acConfirmarSaida, this, &D::acConfirmarSaidaExecute);
    core::conecta(acCancelar, this, &D::Cancelar);
    core::conecta(acAlterar, this, &D::acAlterarExecute);
    core::conecta(acVisualizar, this, &D::Visualizar);
    core::conecta(acReimprimir, this, &D::Reimprimir);
    core::conecta(acFinalizar, this, &D::acFinalizarExecute);
    // aplicaEstado also moves the tab itself when called from code, and blocks this signal while
    // doing so, so the two do not call each other in a loop.
    core::conecta(tcStatus, &QTabBar::currentChanged, this, [this](int i) { aplicaEstado(EstadoLista(i)); });
    core::conecta(cbMonitorar, &QComboBox::currentIndexChanged, this, [this] { cbMonitorarChange(); });
    core::conecta(grdClientes, &QTableWidget::cellDoubleClicked, this, [this] { NovaVenda(); });
    core::conecta(grdClientes, &QTableWidget::currentCellChanged, this, [this] { mostraCliente(); });
    core::conecta(grdPedidos, &QTableWidget::cellDoubleClicked, this, [this] { Visualizar(); });

    // "Consultar IFOOD" waits for the iFood screen to be part of the program.
    if (!core::telaDisponivel(QStringLiteral("TfrmifoodPedidos"))) {
        btConsultarIfood->setEnabled(false);
        btConsultarIfood->setToolTip(core::textoTelaIndisponivel());
    }

    // Picks up changes made elsewhere every 30 seconds. It also fires while a modal dialog of this
    // screen is open, since the dialog runs its own event loop, so an action must not rely on
    // pedidosVisiveis staying the same across a dialog.
    Timer1 = new QTimer(this);
    Timer1->setInterval(30000);
    connect(Timer1, &QTimer::timeout, this, [this] { core::guardedFundo([this] { AtualizaLista(); }); });
    Timer1->start();
    // With interval 0 the refresh runs once control is back in the event loop, not inside the
    // caller. abreEditor starts it from an editor's closing callback, so the list is read after
    // that callback has returned.
    TimerAfterShow = new QTimer(this);
    TimerAfterShow->setSingleShot(true);
    TimerAfterShow->setInterval(0);
    connect(TimerAfterShow, &QTimer::timeout, this, [this] {
        TimerAfterShow->stop();
        core::guardedFundo([this] { AtualizaLista(); });
    });
    resize(1200, 720);
}

// In several-windows mode the desk goes back to a normal window each time it is shown; the
// single-window case is maximised once, in the constructor.
void TfrmControleDelivery::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (multiplasJanelas)
        setWindowState(Qt::WindowNoState);
}

// ---- opening ----

void TfrmControleDelivery::abreIdChamada()
{
    ignorarDDD = chaves::CKIGNORADDDIDCHAMADA.ler();
    // Owned by this screen through its Qt parent. The options and the signal are set before abre,
    // so a call arriving right after the port opens already finds its handler.
    leitorIdChamada = new platform::LeitorIdChamada(this);
    leitorIdChamada->ignorarDDD = ignorarDDD;
    core::conecta(leitorIdChamada, &platform::LeitorIdChamada::chamada, this, [this](const QString &n) { recebeChamada(n); });
    // A reader that fails to open only costs the caller identification: the user is warned and the
    // rest of the desk opens normally.
    try {
        leitorIdChamada->abre(configuracaoIdChamada());
    } catch (const std::exception &e) {
        core::aviso(QStringLiteral("Erro ao iniciar o identificador de chamada! Detalhes:\r\n") + QString::fromUtf8(e.what()));
    }
}

// Reads the company's app settings and logs in. A missing company row or a null flag counts as
// "not used", through isEmpty and coalesce. A failed log-in shows the error but leaves the desk
// usable for local sales.
void TfrmControleDelivery::entraApp()
{
    const core::Result e = core::conexao().exec(QStringLiteral("select coalesce(utiliza_viviv, false), coalesce(username_viviv, ''), "
                                                               "coalesce(password_viviv, '') from empresas where emp_001 = :e"),
                                                Params{{QStringLiteral("e"), core::RecProj().iEmp}});
    if (e.isEmpty() || !e.field(0, 0).asBool())
        return;
    try {
        LoginAPI(e.field(0, 1).asString(), e.field(0, 2).asString());
        // Reached only when LoginAPI did not throw, so the reporting code can take this flag as
        // proof of a completed log-in.
        integracaoApp = true;
    } catch (const std::exception &erro) {
        // LoginAPI stores the client before trying the log-in, so after a failure it would still
        // be there without a session. Dropping it makes EditarStatusPedidoAPI refuse instead of
        // using it.
        m_app.reset();
        TabUsuario = {};
        core::erro(QString::fromUtf8(erro.what()));
    }
}

// Builds the client for the configured server and logs in, letting any exception reach entraApp.
// The stored password is not sent as read from the company row: SenhaAplicativoParaEnvio converts
// it first.
void TfrmControleDelivery::LoginAPI(const QString &email, const QString &senhaArmazenada)
{
    // The setting holds the app's server; the API lives under its "api/".
    const QString base = platform::enderecoApiLumerio(chaves::EDURLAPILUMERIO.ler());
    m_app = std::make_unique<platform::ClienteLumerio>(platform::ConfiguracaoLumerio{base, tlsAppDelivery()});
    TabUsuario = m_app->LoginAPI(email, core::SenhaAplicativoParaEnvio(senhaArmazenada));
    // A check that is already set is kept. The lambda captures base by value because it is called
    // long after this method has returned.
    if (!verificaInternet)
        verificaInternet = [base] { return core::IsNetConected({base}); };
}

// Throws when there is no client, so a caller cannot mistake an unsent status for a sent one. Both
// callers report the exception themselves.
void TfrmControleDelivery::EditarStatusPedidoAPI(qint64 id_pedido, const QString &status)
{
    if (!m_app)
        throw platform::ErroLumerio(QStringLiteral("Sem login no aplicativo de delivery."));
    m_app->EditarStatusPedidoAPI(id_pedido, status);
}

// ---- customers ----

void TfrmControleDelivery::buscaCliente(TipoBuscaCliente tipo, const QString &texto)
{
    // The search is remembered so that it can be run again after a customer is edited or the
    // registration is closed without a new customer.
    m_ultimaBusca = tipo;
    m_ultimoTexto = texto;
    qrBuscaCliente = buscaClientes(core::conexao(), tipo, texto);
    // Must be set before mostraClientes, because clienteAtual returns nothing while no search is
    // open and the address labels would stay blank.
    buscaAberta = true;
    mostraClientes();
    // An empty result offers to register the customer, and btNovoClienteClick then fills the form
    // from the identified call or the search fields.
    if (qrBuscaCliente.isEmpty()) {
        if (core::pergunta(QStringLiteral("%1 não encontrado, gostaria de cadastrar?").arg(palavraBusca(tipo)), QStringLiteral("Atenção")))
            btNovoClienteClick();
        return;
    }
    grdClientes->setFocus();
}

// The number and the flag are stored before the search, since a search that finds nobody may open
// the registration straight away, and that form takes its telephone from them. An unidentified
// call runs no search and only changes the label.
void TfrmControleDelivery::recebeChamada(const QString &numero)
{
    chamadaFoiIdentificada = chamadaIdentificada(numero);
    numeroIdentificado = numero;
    if (chamadaFoiIdentificada)
        buscaCliente(TipoBuscaCliente::Telefone, numero);
    lbIdChamada->setText(textoChamada(numero));
}

// Draws the result with grid row i equal to qrBuscaCliente[i], the relation clienteAtual depends
// on.
void TfrmControleDelivery::mostraClientes()
{
    grdClientes->setRowCount(int(qrBuscaCliente.size()));
    for (int i = 0; i < qrBuscaCliente.size(); ++i) {
        grdClientes->setItem(i, 0, new QTableWidgetItem(qrBuscaCliente[i].nome));
        grdClientes->setItem(i, 1, new QTableWidgetItem(qrBuscaCliente[i].telefone1));
    }
    if (!qrBuscaCliente.isEmpty())
        grdClientes->setCurrentCell(0, 0);
    // Called directly because the grid's signal is not enough: if the current cell was already (0,
    // 0), it does not change, and the labels would keep showing the previous search's customer.
    mostraCliente();
}

// With no current customer all labels are blanked, so the address of an earlier one does not stay
// on screen.
void TfrmControleDelivery::mostraCliente()
{
    const std::optional<ClienteBusca> c = clienteAtual();
    lbEndereco->setText(c ? c->endereco : QString());
    lbNumero->setText(c ? c->endereco_numero : QString());
    lbBairro->setText(c ? c->bairro : QString());
    lbCidade->setText(c ? c->cidade : QString());
    lbCep->setText(c ? c->cep : QString());
    lbComplemento->setText(c ? c->complemento : QString());
    lbTelefones->setText(c ? QStringList{c->telefone1, c->telefone2, c->celular1}.join(QStringLiteral("  ")) : QString());
    lbCredito->setText(c ? c->credito_cliente.toBr(2) : QString());
}

// The range check is needed while the list is being replaced. For example, if a search drops from
// 5 customers to 2 with row 4 selected, the grid can report its change when the list already has
// only 2 entries.
std::optional<ClienteBusca> TfrmControleDelivery::clienteAtual() const
{
    const int l = grdClientes->currentRow();
    if (!buscaAberta || l < 0 || l >= qrBuscaCliente.size())
        return std::nullopt;
    return qrBuscaCliente[l];
}

// Starts a sale for the given customer, or for the one selected in the grid when the id is zero or
// negative. A blocked customer ends it; a customer with a sale still open needs the user's
// agreement first.
void TfrmControleDelivery::NovaVenda(int id_cliente)
{
    int cliente = id_cliente;
    if (cliente <= 0) {
        const std::optional<ClienteBusca> c = clienteAtual();
        if (!c)
            return;
        cliente = c->cli_001;
    }
    const int emp = core::RecProj().iEmp;
    if (const auto recusa = recusaClienteBloqueado(core::conexao(), cliente, emp)) {
        core::informacao(*recusa);
        return;
    }
    if (const auto pergunta = perguntaVendaAberta(core::conexao(), cliente, emp))
        if (!core::pergunta(*pergunta, QStringLiteral("Atenção")))
            return;
    // The search is emptied before the editor opens, so the desk is ready for the next customer.
    // The customer's id was already copied to a local variable, so clearing the list does not
    // affect the new sale.
    edTelefone->clear();
    edNome->clear();
    qrBuscaCliente.clear();
    buscaAberta = false;
    mostraClientes();
    // Sale id 0 with a customer means a new sale; abreVendaExistente passes the reverse, a sale id
    // with customer 0.
    abreEditor(new TfrmControleDeliveryDetalheVenda(this, 0, cliente, QStringLiteral("D"), false), true);
}

// Takes over the editor it is given. In several-windows mode the call returns at once with the
// editor still open; otherwise it blocks until the editor is closed and then deletes it. In both
// cases the list is read again at the end.
void TfrmControleDelivery::abreEditor(TfrmControleDeliveryDetalheVenda *f, bool focaTelefone)
{
    if (multiplasJanelas) {
        // The editor frees itself when closed and asks for the one-shot refresh of a desk still showing.
        QPointer<TfrmControleDelivery> mesa(this);
        f->aoFecharMultiplasJanelas = [mesa] {
            if (mesa && mesa->isVisible())
                mesa->TimerAfterShow->start();
        };
        f->show();
    } else {
        // The owner is created before the dialog runs, so the editor is deleted even if exec
        // throws. It is released explicitly before focus returns to the telephone field.
        std::unique_ptr<TfrmControleDeliveryDetalheVenda> dono(f);
        core::dialogs().exec(f);
        dono.reset();
        if (focaTelefone && edTelefone->isVisible() && edTelefone->isEnabled())
            edTelefone->setFocus();
    }
    AtualizaLista();
}

// Opens the registration form with what is already known about the customer. If one was created,
// goes on to a sale for that customer; if not, repeats the open search, if there is one.
void TfrmControleDelivery::btNovoClienteClick()
{
    core::ArgumentosTela a;
    a.owner = this;
    a.numero = 0;
    // An identified call takes precedence over the search fields: its number goes into cli_012 and
    // the typed name is not passed. Without one, both typed fields are passed if either has text.
    if (utilizaIdChamada && chamadaFoiIdentificada) {
        a.extras.insert(QStringLiteral("cli_012"), numeroIdentificado);
    } else if (!edTelefone->text().isEmpty() || !edNome->text().isEmpty()) {
        a.extras.insert(QStringLiteral("cli_012"), edTelefone->text());
        a.extras.insert(QStringLiteral("cli_002"), edNome->text());
    }
    std::unique_ptr<QDialog> f(core::criaTela(QStringLiteral("TfrmDetalheCliente"), a));
    // criaTela returns null when the form is not available in this program, which is reported
    // rather than treated as an error.
    if (!f) {
        core::informacao(core::textoTelaIndisponivel());
        return;
    }
    core::dialogs().exec(f.get());
    // The id must be read before f is destroyed. A property that was never set converts to 0,
    // which counts as "no customer created".
    const int novo = f->property("cli_001").toInt();
    f.reset();
    if (novo > 0)
        NovaVenda(novo);
    else if (buscaAberta) {
        qrBuscaCliente = buscaClientes(core::conexao(), m_ultimaBusca, m_ultimoTexto);
        mostraClientes();
    }
}

void TfrmControleDelivery::btEditarClienteClick()
{
    const std::optional<ClienteBusca> c = clienteAtual();
    if (!c)
        return;
    if (!EditaClienteCadastro(this, c->cli_001))
        return;
    // mostraClientes selects row 0, so the row is noted first and selected again afterwards. The
    // upper check covers a repeated search that returns fewer customers, for instance because the
    // edited name no longer matches.
    const int linha = grdClientes->currentRow();
    qrBuscaCliente = buscaClientes(core::conexao(), m_ultimaBusca, m_ultimoTexto);
    mostraClientes();
    if (linha >= 0 && linha < qrBuscaCliente.size())
        grdClientes->setCurrentCell(linha, 0);
}

void TfrmControleDelivery::btConsultarFreteClick()
{
    // The numbers 2 and 3 count the selected columns from zero, so they show bai_002 and bai_003
    // under the two titles given. The search is a lookup only; its result is not used.
    core::TfrmBuscaRegistro busca(this, QStringLiteral(" select bai_001, emp_001, bai_002, bai_003 from bairro "), {2, 3},
                                  {QStringLiteral("Bairro"), QStringLiteral("Taxa de entrega")}, 0, 0,
                                  QStringLiteral(" sit_001=4 and emp_001= ") + QString::number(core::RecProj().iEmp));
    core::dialogs().exec(&busca);
}

// ---- the list ----

void TfrmControleDelivery::aplicaEstado(EstadoLista e)
{
    // Makes e the current state, drops the quick filter, and sets the menu and columns to suit.
    // The orders are not read again, only redrawn from memory.
    estado = e;
    filtroRapido.clear();
    if (tcStatus->currentIndex() != int(e)) {
        // Without the blocker, moving the tab would emit currentChanged and enter this method a
        // second time. When the user clicked the tab, the index already matches and this is
        // skipped.
        const QSignalBlocker b(tcStatus);
        tcStatus->setCurrentIndex(int(e));
    }
    const bool saidaEAlterar = menuSaidaEAlterar(e);
    acConfirmarSaida->setVisible(saidaEAlterar);
    acAlterar->setVisible(saidaEAlterar);
    // Between them the two lists name each of the 14 columns in every state, so nothing is left
    // over from the previous tab. In EmTransito, for example, 6 are shown and 8 hidden. A new
    // column has to be added to one list in each case.
    QList<int> mostra{colNroVenda, colCliente}, esconde{colMinutosSaidaDesc};
    switch (e) {
    case EstadoLista::EmProcesso:
        mostra << colData << colHora << colBalcao << colBairro << colMinutosDesc;
        esconde << colHoraSaida << colEntregador << colDataAgendamento << colHoraAgendamento << colObservacao << colValor;
        break;
    case EstadoLista::EmTransito:
        mostra << colData << colHora << colHoraSaida << colEntregador;
        esconde << colMinutosDesc << colBalcao << colBairro << colDataAgendamento << colHoraAgendamento << colObservacao << colValor;
        break;
    case EstadoLista::EmAgendamento:
        mostra << colDataAgendamento << colHoraAgendamento << colObservacao << colBalcao << colMinutosDesc;
        esconde << colData << colHora << colHoraSaida << colEntregador << colBairro << colValor;
        break;
    }
    for (int c : mostra)
        grdPedidos->setColumnHidden(c, false);
    for (int c : esconde)
        grdPedidos->setColumnHidden(c, true);
    mostraPedidos();
}

// Reads the orders and the counts again and redraws. State and quick filter are untouched, so the
// periodic refresh does not disturb what the user is looking at. The tab captions take their
// numbers from the separate count, not from the filtered rows.
void TfrmControleDelivery::AtualizaLista()
{
    qrVendaDelivery = lePedidos(core::conexao(), core::RecProj().iEmp);
    contagem = contaPedidos(core::conexao(), core::RecProj().iEmp);
    for (EstadoLista e : {EstadoLista::EmProcesso, EstadoLista::EmTransito, EstadoLista::EmAgendamento})
        tcStatus->setTabText(int(e), legendaEstado(e, contagem));
    mostraPedidos();
}

void TfrmControleDelivery::aplicaFiltroRapido(const QString &texto)
{
    // Has to come before the assignment, because aplicaEstado clears filtroRapido; in the reverse
    // order the text just entered would be lost.
    aplicaEstado(estado);
    filtroRapido = texto;
    mostraPedidos();
}

bool TfrmControleDelivery::monitoraSaida() const { return cbMonitorar->currentIndex() == 1; }

// Swaps the two elapsed-time columns so that exactly one is visible, then reloads, because the row
// colours are also computed from the chosen time.
void TfrmControleDelivery::cbMonitorarChange()
{
    grdPedidos->setColumnHidden(colMinutosDesc, monitoraSaida());
    grdPedidos->setColumnHidden(colMinutosSaidaDesc, !monitoraSaida());
    AtualizaLista();
}

// Rebuilds the grid from memory and keeps the selection on the same sale, not the same row. If
// sale 57 was on row 3 and is now on row 1, row 1 becomes current; if it has left this view, the
// first row does.
void TfrmControleDelivery::mostraPedidos()
{
    const int antes = grdPedidos->currentRow();
    // Must be read before pedidosVisiveis is replaced, since the grid's current row still refers
    // to the old list. With no current row the id is 0.
    const int idAntes = antes >= 0 && antes < pedidosVisiveis.size() ? pedidosVisiveis[antes].id_venda : 0;
    pedidosVisiveis = filtraPedidos(qrVendaDelivery, estado, filtroRapido);
    // Keeps the grid from announcing selection changes while its rows and the list are being
    // brought back in line.
    const QSignalBlocker b(grdPedidos);
    grdPedidos->setRowCount(int(pedidosVisiveis.size()));
    const bool porSaida = monitoraSaida();
    // Starts at the first row as the fallback when the earlier sale is not found; -1 marks an
    // empty list, where no cell can be made current.
    int atual = pedidosVisiveis.isEmpty() ? -1 : 0;
    for (int i = 0; i < pedidosVisiveis.size(); ++i) {
        const PedidoDesk &d = pedidosVisiveis[i];
        if (d.id_venda == idAntes)
            atual = i;
        // One text per column, in column order. Departure and scheduling values that are not valid
        // become empty text.
        const QStringList textos = {
            QString::number(d.nro_venda),
            d.nome_cliente,
            d.data_hora.date().toString(QStringLiteral("dd/MM/yyyy")),
            d.data_hora.time().toString(QStringLiteral("HH:mm")),
            d.minutos_desc,
            d.minutos_saida_desc,
            d.nome_entregador,
            d.data_saida.isValid() ? d.data_saida.time().toString(QStringLiteral("HH:mm")) : QString(),
            d.retirada_balcao,
            d.valor_venda.toBr(2),
            d.data_agendamento.isValid() ? d.data_agendamento.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            d.hora_agendamento.isValid() ? d.hora_agendamento.toString(QStringLiteral("HH:mm")) : QString(),
            d.observacao,
            d.cep_003,
        };
        const QColor cor = rgbCor(corIdade(d, porSaida));
        // value(c) gives an empty string past the end of the list instead of failing. setItem
        // passes the new item to the grid, which deletes the one it replaces.
        for (int c = 0; c < numColunas; ++c) {
            auto *item = new QTableWidgetItem(textos.value(c));
            item->setBackground(cor);
            grdPedidos->setItem(i, c, item);
        }
    }
    if (atual >= 0)
        grdPedidos->setCurrentCell(atual, colNroVenda);
}

// Returns a copy on purpose of use: the actions hold it across modal dialogs, during which the
// timer may replace pedidosVisiveis. Its fields therefore show the sale as last read, not
// necessarily as it is now.
std::optional<PedidoDesk> TfrmControleDelivery::pedidoAtual() const
{
    const int l = grdPedidos->currentRow();
    if (l < 0 || l >= pedidosVisiveis.size())
        return std::nullopt;
    return pedidosVisiveis[l];
}

// ---- actions ----

void TfrmControleDelivery::abreVendaExistente(int id_venda, bool somente_visualizar)
{
    auto *f = new TfrmControleDeliveryDetalheVenda(this, id_venda, 0, QStringLiteral("D"), somente_visualizar);
    // Puts the editor into its edit handling before it is shown, for read-only opening as well.
    f->btEditarClick();
    abreEditor(f, false);
}

void TfrmControleDelivery::Visualizar()
{
    if (const auto p = pedidoAtual())
        abreVendaExistente(p->id_venda, true);
}

// A sale with an issued coupon is still opened after the warning, but for viewing only.
// acAlterarExecute does the same without the warning.
void TfrmControleDelivery::btAlterarClick()
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    if (p->cupomEmitido())
        core::aviso(QStringLiteral("ATENÇÃO: Não é possível alterar uma Venda que já possuí SAT emitido."), QStringLiteral("Aviso"));
    abreVendaExistente(p->id_venda, p->cupomEmitido());
}

void TfrmControleDelivery::acAlterarExecute()
{
    if (const auto p = pedidoAtual())
        abreVendaExistente(p->id_venda, p->cupomEmitido());
}

// Refuses early if a fiscal document prevents cancelling, then asks for confirmation and for a
// password with the cancellation permission. The list is refreshed on each path that had a
// selected sale, including refusals, since a refusal may mean the row on screen is out of date.
void TfrmControleDelivery::Cancelar()
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    // A sale with a fiscal document in force is cancelled in the coupon console, which cancels the document too.
    if (const auto recusa = recusaCancelamentoFiscal(c, emp, p->id_venda)) {
        core::aviso(*recusa);
        AtualizaLista();
        return;
    }
    if (core::pergunta(QStringLiteral("Deseja cancelar esta venda?"), QStringLiteral("Atenção"))) {
        int usuario = 0;
        if (core::ConfirmacaoSenha(QStringLiteral("b_cancelamento_delivery"), usuario)) {
            // The lock is taken only after the user has answered, so it is not held while dialogs
            // wait. The fiscal check is repeated under it because a document may have been issued
            // during that wait; the first answer cannot be relied on any more.
            core::TravaFechamento trava(c, emp, p->id_venda);
            if (!trava.obtida())
                core::aviso(core::textoVendaEmFechamento());
            else if (const auto agora = recusaCancelamentoFiscal(c, emp, p->id_venda))
                core::aviso(*agora);
            else
                core::CancelaVenda(c, core::sessaoAtual(), p->id_venda, usuario, QString(), true, true, true);
        }
    }
    AtualizaLista();
}

// Registers the departure through the courier selection dialog, then, if asked, tells the app.
// Counter pickups stop here, as they have no courier. Failure to reach the app does not undo the
// local departure.
void TfrmControleDelivery::confirmaSaida(bool informaApp)
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    if (p->retirada()) {
        core::informacao(QStringLiteral("Esta venda foi marcada para retirada no balcão!"));
        return;
    }
    int tag = 0;
    {
        TfrmControleDeliverySelecaoEntregador f(this, p->id_venda);
        core::dialogs().exec(&f);
        tag = f.Tag;
    }
    // Reported only when a courier was confirmed.
    if (informaApp && tag == 1 && integracaoApp && p->doAplicativo()) {
        // A connection check that was never set counts as offline, which also avoids calling an
        // empty function object.
        if (!verificaInternet || !verificaInternet()) {
            core::aviso(QStringLiteral("Não foi atualizada a saída no Lumerio. Verifique a conexão com a internet!"));
        } else {
            try {
                EditarStatusPedidoAPI(p->vendaLumerio, QStringLiteral("E"));
            } catch (const std::exception &e) {
                // Refreshed before the error is shown, so the departure already registered is
                // visible in the list whatever happens with the message.
                AtualizaLista();
                core::erro(QString::fromUtf8(e.what()));
                return;
            }
        }
    }
    AtualizaLista();
}

// The button reports the departure to the app; the menu entry registers it without reporting.
void TfrmControleDelivery::btConfirmarSaidaClick() { confirmaSaida(true); }
void TfrmControleDelivery::acConfirmarSaidaExecute() { confirmaSaida(false); }

// Opens the finishing dialog and refreshes the list. With comCupomEApp the dialog is also told
// whether a coupon exists, and a confirmed finish of an app order is reported afterwards.
void TfrmControleDelivery::finaliza(bool comCupomEApp)
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    int tag = 0;
    {
        TfrmControleDeliveryFinaliza f(this, p->id_venda);
        if (comCupomEApp)
            f.bGlbTemSAT = p->cupomEmitido();
        core::dialogs().exec(&f);
        tag = f.Tag;
    }
    AtualizaLista();
    // Reported only when the finish was confirmed and the sale is closed.
    if (!comCupomEApp || tag != 1 || !integracaoApp || !p->doAplicativo())
        return;
    // The state is read from the database again because p was copied before the dialog and still
    // carries the old values.
    if (situacaoVenda(core::conexao(), core::RecProj().iEmp, p->id_venda) != situacao_delivery::Fechada)
        return;
    // Being offline is passed over without a message here, unlike in confirmaSaida.
    if (!verificaInternet || !verificaInternet())
        return;
    // By now the sale is closed locally, so a failed report is shown as a message and goes no
    // further; it must not look as if the finish itself had failed.
    try {
        EditarStatusPedidoAPI(p->vendaLumerio, QStringLiteral("F"));
    } catch (const std::exception &e) {
        core::MessageRequest req;
        req.text = QStringLiteral("Erro ao atualizar o status do pedido no LUMERIO!\r\n\r\nErro: ") + QString::fromUtf8(e.what());
        req.title = QStringLiteral("Atenção");
        req.icon = core::MsgIcon::Error;
        core::dialogs().message(req, this);
    }
}

void TfrmControleDelivery::btFinalizarClick() { finaliza(true); }
void TfrmControleDelivery::acFinalizarExecute() { finaliza(false); }

void TfrmControleDelivery::Reimprimir()
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    {
        // The closing form is built only for its printing routine and is never shown; the inner
        // block destroys it before the list is read again.
        TfrmControleDeliveryFechamento f(this, p->id_venda, false, false);
        f.ImprimirRelatorio(false, 1);
    }
    AtualizaLista();
}

// Issues the fiscal document by driving the closing form without displaying it. A sale whose
// coupon is already issued is turned away first.
void TfrmControleDelivery::btEmiteFiscalClick()
{
    const auto p = pedidoAtual();
    if (!p)
        return;
    if (p->cupomEmitido()) {
        core::aviso(QStringLiteral("ATENÇÃO: Não é possível Emitir SAT para uma Venda que já possuí SAT emitido."), QStringLiteral("Aviso"));
        return;
    }
    // The previous form is destroyed before the next is built; otherwise both would exist while
    // make_unique runs. As a member, the new one outlives this method, until the next issue or the
    // end of the desk.
    frmFechamentoFiscal.reset();
    frmFechamentoFiscal = std::make_unique<TfrmControleDeliveryFechamento>(this, p->id_venda, true);
    frmFechamentoFiscal->hide();
    // Must be set before the click, because click() runs the confirmation handler immediately,
    // within the call.
    frmFechamentoFiscal->bGlbSoSAT = true;
    frmFechamentoFiscal->btConfirma->click();
    AtualizaLista();
}

void TfrmControleDelivery::btConsultarIfoodClick()
{
    core::ArgumentosTela a;
    a.owner = this;
    // Opened by its registered name, so this screen needs no header of the other; montaTela
    // disables the button when that name is not registered.
    core::exibeTela(QStringLiteral("TfrmifoodPedidos"), a);
}

void TfrmControleDelivery::btSairClick() { close(); }

// ---- keys ----

bool TfrmControleDelivery::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    // Returning true means the key was dealt with here; false leaves it to normal handling. Enter
    // acts according to the widget that received it, while function keys work the same wherever
    // the focus is.
    if (ev->type() != QEvent::KeyPress)
        return false;
    const int k = ev->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (enter && alvo == edTelefone) {
        // Wrapped in guarded because this runs inside Qt's event delivery, which exceptions must
        // not pass through. The same holds for the other Enter cases.
        core::guarded([this] { buscaCliente(TipoBuscaCliente::Telefone, edTelefone->text()); });
        return true;
    }
    if (enter && alvo == edNome) {
        core::guarded([this] { buscaCliente(TipoBuscaCliente::Nome, edNome->text()); });
        return true;
    }
    if (enter && alvo == edFiltro) {
        core::guarded([this] { aplicaFiltroRapido(edFiltro->text()); });
        return true;
    }
    if (enter && alvo == grdClientes) {
        core::guarded([this] { NovaVenda(); });
        return true;
    }
    // These keys press the matching button instead of calling its method, so they take the same
    // connected route as the mouse. F2 and F3 only move the focus and return directly.
    QPushButton *b = nullptr;
    switch (k) {
    case Qt::Key_F1: b = btConsultarFrete; break;
    case Qt::Key_F2: edTelefone->setFocus(); return true;
    case Qt::Key_F3: edNome->setFocus(); return true;
    case Qt::Key_F4: b = btEditarCliente; break;
    case Qt::Key_F5: b = btNovoCliente; break;
    case Qt::Key_F6: b = btFinalizar; break;
    case Qt::Key_F7: b = btConfirmarSaida; break;
    case Qt::Key_F8: b = btCancelarDelivery; break;
    case Qt::Key_F9: b = btSair; break;
    case Qt::Key_F10: b = btReimprimir; break;
    case Qt::Key_F11: b = btAlterar; break;
    case Qt::Key_F12: b = btVisualizar; break;
    default: return false;
    }
    // The key of a disabled button does nothing but is still consumed, so it does not go on to
    // another widget.
    if (b->isEnabled())
        b->click();
    return true;
}

} // namespace delivery
