// The settings screen's tools: controls on their pages and the handlers that act at once.
#include "settings_print/uConfiguracao.h"

#include "platform/BibliotecaDispositivo.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/ImportacaoIBPT.h"
#include "core/Projeto.h"
#include "core/uBalanca.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uMenu.h"
#include "platform/BibliotecaDispositivo.h"
#include "platform/ClienteLumerio.h"
#include "platform/DAZuBAL.h"
#include "platform/Excecao.h"
#include "platform/LeitorIBPT.h"
#include "platform/LeitorIdChamada.h"
#include "platform/reports/Report.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/FerramentasConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/SimuladorECFTef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QEventLoop>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings_print {

// Puts action controls on settings pages that already exist and answers them at once, through the
// database, serial devices, the card-payment client and external services. criaFerramentas comes
// first: it finds pages, form layouts and settings controls by name and creates the scale, the
// caller-id reader and the simulated printer that the click handlers use later. Many handlers take
// what the controls show, so values not yet confirmed count, while some read chaves entries
// instead. Optional services sit behind pointers in the one shared object returned here, and a
// handler has to test its pointer before using it.
ServicosConfiguracao &servicosConfiguracao()
{
    // Built on the first call and kept until the program ends, so each caller gets a reference to
    // the same object. The handlers read its pointers again on each use, so a service installed
    // while the screen is open is found on the next click.
    static ServicosConfiguracao s;
    return s;
}

namespace {

// Reaches a page's form through a naming rule: the inner widget is called after the page's object
// name plus "Form", so a page named tsX must hold a widget tsXForm. The page has to exist already
// and that widget has to carry a QFormLayout, because the lookups and the static_cast are used
// directly.
QFormLayout *formDaPagina(const TfrmConfiguracao &f, const QString &legenda)
{
    QWidget *pag = f.pagina(legenda);
    return static_cast<QFormLayout *>(pag->findChild<QWidget *>(pag->objectName() + QStringLiteral("Form"))->layout());
}

// The object name is more than a label: findChild, and controle<T>() when no settings key matches,
// reach the button by it. It should therefore stay unique within the screen. The Qt parent owns
// the button.
QPushButton *botao(QWidget *pai, const QString &legenda, const char *nome)
{
    auto *b = new QPushButton(legenda, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// The key field keeps only the last key pressed.
class UltimaTecla : public QObject {
public:
    using QObject::QObject;
    // Empties the field just before the line edit handles a printable key and returns false so
    // that the edit still inserts it: with A showing, pressing B leaves B. Text set by code, such
    // as a product's stored key, does not pass through here and may be longer.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            // Keys such as Shift have no text, so that is tested before at(0) is read. Backspace
            // does have text, but a control character, so it edits the field in the usual way
            // instead of clearing it.
            if (!k->text().isEmpty() && k->text().at(0).isPrint())
                static_cast<QLineEdit *>(obj)->clear();
        }
        return false;
    }
};

// Gives no date both when the prompt is cancelled and when the text is not a date. The notice for
// the second case has been shown by then, so callers simply stop.
std::optional<QDate> perguntaData(QWidget *pai, const QString &rotulo)
{
    const std::optional<QString> t = core::dialogs().prompt({QStringLiteral("Redução"), rotulo, QString()}, pai);
    if (!t)
        return std::nullopt;
    // Spaces around the text are dropped. The calendar is checked as well as the format, so
    // 31/02/2024 is refused although it has the right shape; an empty answer is refused the same
    // way.
    const QDate d = QDate::fromString(t->trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        core::aviso(QStringLiteral("Data inválida!"));
        return std::nullopt;
    }
    return d;
}

// The six client kinds of the TEF page's status shapes.
constexpr std::pair<int, const char *> kTiposStatusTef[] = {
    {platform::gpTefDial, "TEF_DIAL"},   {platform::gpTefDisc, "TEF_DISC"},  {platform::gpHiperTef, "HIPER_TEF"},
    {platform::gpCliSiTef, "CliSiTef"}, {platform::gpVeSPague, "VeSPague"}, {platform::gpTefAuttar, "Auttar"},
};

} // namespace

void TfrmConfiguracao::criaFerramentas()
{
    // SAT / MFE: the IBPT import.
    QFormLayout *sat = formDaPagina(*this, QStringLiteral("SAT / MFE"));
    btImportarIBPT = botao(sat->parentWidget(), QStringLiteral("Importar tabela IBPT"), "btImportarIBPT");
    lbIBPT = new QLabel(QStringLiteral("Importando tabela IBPT, aguarde..."), sat->parentWidget());
    lbIBPT->setObjectName(QStringLiteral("lbIBPT"));
    pbIBPT = new QProgressBar(sat->parentWidget());
    pbIBPT->setObjectName(QStringLiteral("pbIBPT"));
    sat->addRow(btImportarIBPT);
    sat->addRow(lbIBPT, pbIBPT);
    // The label and the bar have their row from the start but show only while btImportarIBPTClick
    // runs.
    lbIBPT->hide();
    pbIBPT->hide();
    core::conecta(btImportarIBPT, this, &TfrmConfiguracao::btImportarIBPTClick);

    // Teclado: the programmable-keyboard map.
    QFormLayout *tec = formDaPagina(*this, QStringLiteral("Teclado"));
    QWidget *pt = tec->parentWidget();
    cbTeclado = new QComboBox(pt);
    cbTeclado->setObjectName(QStringLiteral("cbTeclado"));
    btNovoTeclado = botao(pt, QStringLiteral("+"), "btNovoTeclado");
    auto *linhaTeclado = new QHBoxLayout;
    linhaTeclado->addWidget(cbTeclado, 1);
    linhaTeclado->addWidget(btNovoTeclado);
    tec->addRow(QStringLiteral("Teclado"), linhaTeclado);
    edCodProduto = new QLineEdit(pt);
    edCodProduto->setObjectName(QStringLiteral("edCodProduto"));
    // Nine digits at most keep a typed code below the limit of int, 2147483647, so the toInt()
    // calls on this field cannot overflow. The customer field follows the same rule.
    edCodProduto->setValidator(new QIntValidator(0, 999999999, edCodProduto));
    btBuscaProdutoTecla = botao(pt, QStringLiteral("..."), "btBuscaProdutoTecla");
    auto *linhaProduto = new QHBoxLayout;
    linhaProduto->addWidget(edCodProduto, 1);
    linhaProduto->addWidget(btBuscaProdutoTecla);
    tec->addRow(QStringLiteral("Produto"), linhaProduto);
    edCliente = new QLineEdit(pt);
    edCliente->setObjectName(QStringLiteral("edCliente"));
    edCliente->setValidator(new QIntValidator(0, 999999999, edCliente));
    tec->addRow(QStringLiteral("Cliente"), edCliente);
    edTecla = new QLineEdit(pt);
    edTecla->setObjectName(QStringLiteral("edTecla"));
    edTecla->setMaxLength(10);
    // The filter is a child of the edit it watches and is deleted with it.
    edTecla->installEventFilter(new UltimaTecla(edTecla));
    tec->addRow(QStringLiteral("Tecla"), edTecla);
    edAcao = new QLineEdit(pt);
    edAcao->setObjectName(QStringLiteral("edAcao"));
    edAcao->setReadOnly(true);
    tec->addRow(QStringLiteral("Ação"), edAcao);
    auto *linhaAcoes = new QHBoxLayout;
    // The action of a key is the object name of the button, not its caption: Fiado puts btFiado in
    // edAcao, and btGravarTeclaClick hands that text to GravaTecla. Renaming a button therefore
    // changes what is saved for new keys.
    for (const auto &[legenda, nome] : {std::pair{"Dinheiro", "btDinheiro"}, std::pair{"Cheque", "btCheque"}, std::pair{"Fiado", "btFiado"}}) {
        QPushButton *b = botao(pt, QString::fromUtf8(legenda), nome);
        connect(b, &QPushButton::clicked, this, [this, n = QString::fromLatin1(nome)] { edAcao->setText(n); });
        linhaAcoes->addWidget(b);
    }
    // Builds a button whose menu offers four card brands. The action text is the prefix plus the
    // suffix, so American Express gives icAmericanExpress under Crédito and idAmericanExpress
    // under Débito; the suffix has no space although the caption does.
    const auto menuCartao = [&](const QString &legenda, const char *nome, const char *prefixo) {
        auto *b = new QToolButton(pt);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(legenda);
        b->setPopupMode(QToolButton::InstantPopup);
        auto *m = new QMenu(b);
        for (const auto &[bandeira, sufixo] : {std::pair{"MasterCard", "MasterCard"}, std::pair{"Visa", "Visa"},
                                               std::pair{"American Express", "AmericanExpress"}, std::pair{"Outro", "Outro"}}) {
            QAction *a = m->addAction(QString::fromLatin1(bandeira));
            const QString n = QString::fromLatin1(prefixo) + QString::fromLatin1(sufixo);
            a->setObjectName(n);
            connect(a, &QAction::triggered, this, [this, n] { edAcao->setText(n); });
        }
        b->setMenu(m);
        linhaAcoes->addWidget(b);
    };
    menuCartao(QStringLiteral("Crédito"), "btCredito", "ic");
    menuCartao(QStringLiteral("Débito"), "btDebito", "id");
    tec->addRow(linhaAcoes);
    btGravarTecla = botao(pt, QStringLiteral("&Gravar"), "btGravarTecla");
    tec->addRow(btGravarTecla);
    core::conecta(btNovoTeclado, this, &TfrmConfiguracao::btNovoTecladoClick);
    core::conecta(btBuscaProdutoTecla, this, &TfrmConfiguracao::btBuscaProdutoTeclaClick);
    core::conecta(btGravarTecla, this, &TfrmConfiguracao::btGravarTeclaClick);
    // Exceptions must not leave a Qt slot, so handlers connected by lambda go through
    // core::guarded. The activated signal comes only from the user's choice, so carregaTeclados
    // can refill the list without running cbTecladoExit.
    connect(cbTeclado, &QComboBox::activated, this, [this] { core::guarded([this] { cbTecladoExit(); }); });
    connect(edCodProduto, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edCodProdutoExit(); }); });
    connect(edCliente, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edClienteExit(); }); });

    // Mobile: the waiter web app's address, its settings row and its web-server package.
    auto *mob = static_cast<QFormLayout *>(grConfigMobile->layout());
    // The bindings are declared here, before the row behind them needs to be open.
    // mostraPaginaMobile sees to it that QMobile is open and in edit when the page is shown.
    vMobile = new core::Vinculos(QMobile);
    // Each item carries the column's value as its data, apart from the caption: the list shows
    // DESCRIÇÃO while DESCRICAO, without accents, goes with it. Captions can be reworded freely,
    // but the data has to stay as the column expects it.
    auto combo = [&](const char *nome, const char *coluna, const QString &legenda, const QList<std::pair<QString, QVariant>> &itens) {
        auto *c = new QComboBox(grConfigMobile);
        c->setObjectName(QString::fromLatin1(nome));
        for (const auto &[texto, valor] : itens)
            c->addItem(texto, valor);
        mob->addRow(legenda, c);
        vMobile->vincula(c, QString::fromLatin1(coluna), legenda);
    };
    auto texto = [](const char *t) { return QString::fromUtf8(t); };
    combo("cbOrdenacaoProdutos", "ordenacao_produtos", QStringLiteral("Ordenação dos produtos"),
          {{texto("DESCRIÇÃO"), texto("DESCRICAO")}, {texto("CÓDIGO"), texto("CODIGO")}});
    combo("cbTipoOrdenacao", "tipo_ordenacao", QStringLiteral("Tipo de ordenação"),
          {{texto("CRESCENTE"), texto("ASC")}, {texto("DECRESCENTE"), texto("DESC")}});
    combo("cbTipoComanda", "tipo_comanda", QStringLiteral("Tipo de comanda"),
          {{texto("0 - Usuário informa o Nome do Cliente e o Sistema gera o Número da Comanda"), 0},
           {texto("1 - Usuário informa o Número da Comanda"), 1},
           {texto("2 - Usuário informa o Número da Comanda e o Número da Mesa"), 2},
           {texto("3 - Usuário NÃO informa o Número da Comanda e possui Pesquisa"), 3},
           {texto("4 - Usuário informa o Número da Comanda e o Nome do Cliente"), 4},
           {texto("5 - Usuário o Nome do Cliente na Abertura da Mesa"), 5}});
    QList<std::pair<QString, QVariant>> paginasIniciais;
    // These names are used both as caption and as value, so rewording one for the screen would
    // also change the value bound to pagina_inicial.
    for (const char *p : {"COMANDAS_NUMERO", "COMANDAS_NOME", "COMANDAS_NUMERO_MESA", "COMANDAS_NUMERO_PESQUISA", "MESAS",
                          "COMANDAS_NUMERO_NOME", "MESAS_NOME"})
        paginasIniciais.append({texto(p), texto(p)});
    combo("cbPaginaInicial", "pagina_inicial", QStringLiteral("Página inicial"), paginasIniciais);
    for (const auto &[nome, coluna, legenda] :
         {std::tuple{"ckPermiteReimpressao", "permite_reimpressao", "Permitir Reimpressão de Item"},
          std::tuple{"ckExibeBotaoAdicionarRodape", "exibe_botao_adicionar_rodape", "Exibir botão adicionar no rodapé"},
          std::tuple{"ckCalcularTaxaMesa", "calcular_taxa_mesa", "Taxa de Serviço na MESA(apenas Exibição)"},
          std::tuple{"ckCalcularTaxaComanda", "calcular_taxa_comanda", "Taxa de Serviço na COMANDA(apenas Exibição)"},
          std::tuple{"ckCobrarMaiorValorFracionado", "cobrar_maior_valor_fracionado", "Cobrar Maior Valor para Item Fracionado"},
          std::tuple{"ckVendaEscolhaSabores", "venda_escolha_sabores", "Venda Fracionada com Escolha de Sabores"},
          std::tuple{"ckHabilitaEtapa", "habilita_etapa", "Habilita etapas do pedido"},
          std::tuple{"ckExibeImagemCardapio", "exibe_imagem_cardapio", "Exibir imagem no cardápio"},
          std::tuple{"ckMonitoraCozinha", "monitora_cozinha", "Monitorar cozinha"}}) {
        auto *c = new QCheckBox(texto(legenda), grConfigMobile);
        c->setObjectName(QString::fromLatin1(nome));
        mob->addRow(c);
        vMobile->vinculaMarca(c, QString::fromLatin1(coluna), true, false);
    }
    auto *edServidor = new QLineEdit(grConfigMobile);
    edServidor->setObjectName(QStringLiteral("edServidorMobile"));
    mob->addRow(QStringLiteral("Servidor"), edServidor);
    vMobile->vincula(edServidor, QStringLiteral("servidor"), QStringLiteral("Servidor"));

    QFormLayout *pm = formDaPagina(*this, QStringLiteral("Mobile"));
    lbLinkMobile = new QLabel(pm->parentWidget());
    lbLinkMobile->setObjectName(QStringLiteral("lbLinkMobile"));
    lbLinkMobile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    imgQRCodeMobile = new QLabel(pm->parentWidget());
    imgQRCodeMobile->setObjectName(QStringLiteral("imgQRCodeMobile"));
    pm->addRow(lbLinkMobile);
    pm->addRow(imgQRCodeMobile);
    btBaixarMobile = botao(pm->parentWidget(), QStringLiteral("Baixar Módulo da Comanda Mobile"), "btBaixarMobile");
    btImprimirQRCode = botao(pm->parentWidget(), QStringLiteral("Imprimir QRCODE"), "btImprimirQRCode");
    btIniciarServidor = botao(pm->parentWidget(), QStringLiteral("Iniciar Servidor"), "btIniciarServidor");
    pm->addRow(btBaixarMobile);
    pm->addRow(btImprimirQRCode);
    pm->addRow(btIniciarServidor);
    core::conecta(btBaixarMobile, this, &TfrmConfiguracao::btBaixarMobileClick);
    core::conecta(btImprimirQRCode, this, &TfrmConfiguracao::btImprimirQRCodeClick);
    core::conecta(btIniciarServidor, this, &TfrmConfiguracao::btIniciarServidorClick);
    // The signal comes for each page change, so the current page is compared first. Loading on
    // arrival means the address and the row are brought up to date on each visit, and building the
    // screen does not depend on the row.
    connect(pgPrincipal, &QStackedWidget::currentChanged, this, [this](int) {
        if (pgPrincipal->currentWidget() == pagina(QStringLiteral("Mobile")))
            core::guarded([this] { mostraPaginaMobile(); });
    });

    // InteDElivery: the delivery app's token.
    QFormLayout *integ = formDaPagina(*this, QStringLiteral("InteDElivery"));
    btPegarToken = botao(integ->parentWidget(), QStringLiteral("Pegar Token"), "btPegarToken");
    integ->addRow(btPegarToken);
    core::conecta(btPegarToken, this, &TfrmConfiguracao::btPegarTokenClick);

    // InteDElivery: the iFood authorisation.
    btVerificacaoIFood = botao(integ->parentWidget(), QStringLiteral("Verificação"), "btVerificacaoIFood");
    btAutorizacaoIFood = botao(integ->parentWidget(), QStringLiteral("Autorização"), "btAutorizacaoIFood");
    integ->addRow(btVerificacaoIFood, btAutorizacaoIFood);
    core::conecta(btVerificacaoIFood, this, &TfrmConfiguracao::btVerificacaoIFoodClick);
    core::conecta(btAutorizacaoIFood, this, &TfrmConfiguracao::btAutorizacaoIFoodClick);

    // Cloud: the installation's default server.
    QFormLayout *nuvem = formDaPagina(*this, QStringLiteral("Cloud"));
    btRedefinirNuvem = botao(nuvem->parentWidget(), QStringLiteral("Redefinir Configuraçao padrão"), "btRedefinirNuvem");
    nuvem->addRow(btRedefinirNuvem);
    core::conecta(btRedefinirNuvem, this, &TfrmConfiguracao::btRedefinirNuvemClick);

    // Delivery: the caller-id line test.
    QFormLayout *del = formDaPagina(*this, QStringLiteral("Delivery"));
    btTesteIdChamada = botao(del->parentWidget(), QStringLiteral("Testar identificador"), "btTesteIdChamada");
    meIdchamda = new QPlainTextEdit(del->parentWidget());
    meIdchamda->setObjectName(QStringLiteral("meIdchamda"));
    meIdchamda->setReadOnly(true);
    meIdchamda->setMaximumHeight(80);
    del->addRow(btTesteIdChamada, meIdchamda);
    // The reader is owned by this screen through its Qt parent and opened by
    // btTesteIdChamadaClick. Each call it reports replaces the whole text of the box, so only the
    // last number stays visible.
    m_idChamada = new platform::LeitorIdChamada(this);
    connect(m_idChamada, &platform::LeitorIdChamada::chamada, this, [this](const QString &numero) {
        meIdchamda->setPlainText(QStringLiteral("Chamada identificada\r\n") + numero);
    });
    core::conecta(btTesteIdChamada, this, &TfrmConfiguracao::btTesteIdChamadaClick);

    // Balança: the reading test with the page's serial settings.
    auto *bal = static_cast<QFormLayout *>(grBalanca->layout());
    btBalancaLerPeso = botao(grBalanca, QStringLiteral("Testar Leitura de Peso"), "btBalancaLerPeso");
    sttPeso = new QLabel(grBalanca);
    sttPeso->setObjectName(QStringLiteral("sttPeso"));
    sttResposta = new QLabel(grBalanca);
    sttResposta->setObjectName(QStringLiteral("sttResposta"));
    meBalancaStatus = new QPlainTextEdit(grBalanca);
    meBalancaStatus->setObjectName(QStringLiteral("meBalancaStatus"));
    meBalancaStatus->setReadOnly(true);
    meBalancaStatus->setMaximumHeight(60);
    bal->addRow(btBalancaLerPeso);
    bal->addRow(QStringLiteral("Peso"), sttPeso);
    bal->addRow(QStringLiteral("Resposta"), sttResposta);
    bal->addRow(meBalancaStatus);
    m_balanca = std::make_unique<platform::TDAZuBAL>();
    // This callback, not the click handler, puts a reading on the page. TextosLeituraBalanca gets
    // the weight, the raw answer, the last weight read and the status text already showing, and
    // returns the three texts to display. The lambda holds this, so the scale object must not
    // outlive the screen.
    m_balanca->OnLePeso = [this](core::Quantity peso, const QByteArray &resposta) {
        const TextosTesteBalanca t = TextosLeituraBalanca(peso, resposta, m_balanca->UltimoPesoLido(), meBalancaStatus->toPlainText());
        sttPeso->setText(t.peso);
        sttResposta->setText(t.resposta);
        meBalancaStatus->setPlainText(t.mensagem);
    };
    core::conecta(btBalancaLerPeso, this, &TfrmConfiguracao::btBalancaLerPesoClick);

    // TEF: the test panel against the simulated fiscal printer.
    QFormLayout *tef = formDaPagina(*this, QStringLiteral("TEF"));
    QWidget *pTef = tef->parentWidget();
    btADM = botao(pTef, QStringLiteral("Administrativo TEF (ADM)"), "btADM");
    btAtivarGP = botao(pTef, QStringLiteral("Ativar GP"), "btAtivarGP");
    btInicializar = botao(pTef, QStringLiteral("Inicializar"), "btInicializar");
    auto *linhaTef = new QHBoxLayout;
    for (QPushButton *b : {btADM, btAtivarGP, btInicializar})
        linhaTef->addWidget(b);
    tef->addRow(linhaTef);
    auto *linhaStatus = new QHBoxLayout;
    // The shapes and the check boxes are appended in the order of kTiposStatusTef, and
    // atualizaStatusTef pairs them with that table by index. Anything else appended to shTEF or
    // ckTEF would break the pairing. The boxes are disabled because they only show a state.
    for (const auto &[tipo, nome] : kTiposStatusTef) {
        auto *sh = new QLabel(pTef);
        sh->setObjectName(QStringLiteral("sh") + QString::fromLatin1(nome));
        sh->setFixedSize(12, 12);
        sh->setStyleSheet(QStringLiteral("background-color: red"));
        auto *ck = new QCheckBox(QString::fromLatin1(nome), pTef);
        ck->setObjectName(QStringLiteral("ck") + QString::fromLatin1(nome));
        ck->setEnabled(false);
        linhaStatus->addWidget(sh);
        linhaStatus->addWidget(ck);
        shTEF.append(sh);
        ckTEF.append(ck);
    }
    tef->addRow(linhaStatus);
    pMensagem = new QFrame(pTef);
    pMensagem->setObjectName(QStringLiteral("pMensagem"));
    auto *lm = new QVBoxLayout(pMensagem);
    // Hands back two things: the frame as the return value and its label through the reference,
    // which is bound to a member. Both frames and pMensagem around them start hidden;
    // exibeMensagemTef later decides what shows from the text of the labels.
    const auto painel = [&](const char *nomePainel, const char *nomeRotulo, QLabel *&rotulo) {
        auto *p = new QFrame(pMensagem);
        p->setObjectName(QString::fromLatin1(nomePainel));
        p->setFrameShape(QFrame::Box);
        rotulo = new QLabel(p);
        rotulo->setObjectName(QString::fromLatin1(nomeRotulo));
        rotulo->setAlignment(Qt::AlignCenter);
        (new QVBoxLayout(p))->addWidget(rotulo);
        lm->addWidget(p);
        p->hide();
        return p;
    };
    pMensagemOperador = painel("pMensagemOperador", "lMensagemOperador", lMensagemOperador);
    pMensagemCliente = painel("pMensagemCliente", "lMensagemCliente", lMensagemCliente);
    pMensagem->hide();
    tef->addRow(pMensagem);
    MemoCupomTEF = new QPlainTextEdit(pTef);
    MemoCupomTEF->setObjectName(QStringLiteral("MemoCupomTEF"));
    MemoCupomTEF->setReadOnly(true);
    tef->addRow(MemoCupomTEF);
    // Waits without freezing the window: a local event loop runs until the timer ends it. Clicks
    // are handled during the wait too, so another handler can run inside the one that is waiting.
    // Since this is a replaceable function, the waits can be changed from outside.
    esperaTef = [](int ms) {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    };
    m_simuladorTef = std::make_unique<SimuladorECFTef>();
    m_simuladorTef->log = [this](const QString &linha) { MemoCupomTEF->appendPlainText(linha); };
    // Goes through the member on each wait instead of keeping a copy, so replacing esperaTef later
    // also changes the simulator's waits.
    m_simuladorTef->espera = [this](int ms) { esperaTef(ms); };
    core::conecta(btADM, this, &TfrmConfiguracao::btADMClick);
    core::conecta(btAtivarGP, this, &TfrmConfiguracao::btAtivarGPClick);
    core::conecta(btInicializar, this, &TfrmConfiguracao::btInicializarClick);
    // Uses activated rather than currentIndexChanged because atualizaStatusTef sets this combo's
    // index itself; reacting to that change would run cbxGPChange again from inside its own
    // refresh.
    connect(controle<QComboBox>(QStringLiteral("cbxGP")), &QComboBox::activated, this,
            [this] { core::guarded([this] { cbxGPChange(); }); });

    // SAT / MFE: this computer's name for the SAT queue terminal.
    bnPegaNome = botao(sat->parentWidget(), QStringLiteral("Pegar nome"), "bnPegaNome");
    sat->addRow(bnPegaNome);
    // Only the settings control is filled; the name is stored when the settings are confirmed.
    connect(bnPegaNome, &QPushButton::clicked, this,
            [this] { controle<QLineEdit>(QStringLiteral("EDITMONITORPC"))->setText(core::NomeDoTerminal()); });

    // NF-e certificate: the certificate buttons.
    QWidget *cert = pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeCertificado"));
    auto *fc = static_cast<QFormLayout *>(cert->layout());
    btSelecionarCertificado = botao(cert, QStringLiteral("Selecionar Certificado"), "btSelecionarCertificado");
    btDataValidade = botao(cert, QStringLiteral("Data de Validade"), "btDataValidade");
    btNumSerie = botao(cert, QStringLiteral("Num.Série"), "btNumSerie");
    btSubjectName = botao(cert, QStringLiteral("Subject Name"), "btSubjectName");
    btCNPJCertificado = botao(cert, QStringLiteral("CNPJ"), "btCNPJCertificado");
    btSha256 = botao(cert, QStringLiteral("SHA256+RSA"), "btSha256");
    auto *lc = new QHBoxLayout;
    for (QPushButton *b : {btSelecionarCertificado, btDataValidade, btNumSerie, btSubjectName, btCNPJCertificado, btSha256})
        lc->addWidget(b);
    fc->addRow(lc);
    core::conecta(btSelecionarCertificado, this, &TfrmConfiguracao::btSelecionarCertificadoClick);
    // The four buttons share one handler, which tells them apart by pointer. The pointer is
    // captured by value, since the loop variable is gone by the time of a click.
    for (QPushButton *b : {btDataValidade, btNumSerie, btSubjectName, btCNPJCertificado})
        connect(b, &QPushButton::clicked, this, [this, b] { core::guarded([this, b] { mostraDadoCertificado(b); }); });
    core::conecta(btSha256, this, &TfrmConfiguracao::btSha256Click);
    // textChanged comes for typed text and for text set by code, so the data buttons also follow a
    // serial number brought by btSelecionarCertificadoClick. The direct call after the loop
    // settles the state for the values present now.
    for (const char *nome : {"edNFCeNumSerieCertificado", "EDNFCECAMINHOCERTIFICADO"})
        connect(controle<QLineEdit>(QString::fromLatin1(nome)), &QLineEdit::textChanged, this, [this] { habilitaCertificado(); });
    habilitaCertificado();

    // The SSL library lists keep their stored ordinals; what this system has no back end for is shown but
    // cannot be chosen.
    const QString naoDisponivel = QStringLiteral(" (não disponível no Linux)");
    // The numbers are positions in each combo, counted from 0, and the presets of
    // cbNFCeTipoEmissaoSSLLibChange use the same positions. Removing an item instead of disabling
    // it would shift the ones after it in both places.
    const std::pair<const char *, QList<int>> indisponiveis[] = {
        {"cbNFCeTipoEmissaoSSLLib", {2, 3, 4}}, // Capicom, Capicom native SOAP, WinCrypt
        {"cbNFCECryptLib", {2, 3}},             // Capicom, WinCrypt
        {"cbNFCEHttpLib", {1, 2, 4}},           // WinINet, WinHttp, Indy
        {"cbNFCEXmlSignLib", {1, 2, 3}},        // XmlSec, MsXml, MsXml Capicom
    };
    for (const auto &[nome, itens] : indisponiveis) {
        auto *c = controle<QComboBox>(QString::fromLatin1(nome));
        // With another kind of model the cast gives null and that list is left unmarked; positions
        // beyond the last item are skipped as well. Disabling an item stops the user from picking
        // it, but setCurrentIndex can still select it.
        auto *m = qobject_cast<QStandardItemModel *>(c->model());
        for (int i : itens)
            if (m && i < m->rowCount()) {
                m->item(i)->setEnabled(false);
                m->item(i)->setText(m->item(i)->text() + naoDisponivel);
            }
    }
    connect(controle<QComboBox>(QStringLiteral("cbNFCeTipoEmissaoSSLLib")), &QComboBox::activated, this,
            [this] { core::guarded([this] { cbNFCeTipoEmissaoSSLLibChange(); }); });
    // Unlike the SSL library list, this one is followed by currentIndexChanged: the presets change
    // it from code, and the TLS version list has to be enabled or disabled after those changes
    // too.
    connect(controle<QComboBox>(QStringLiteral("cbNFCEHttpLib")), &QComboBox::currentIndexChanged, this,
            [this] { habilitaTipoSSL(); });
    habilitaTipoSSL();

    // NF-e emitter: the logo chooser.
    QWidget *dadosNFe = pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeDadosNFe"));
    btLogo = botao(dadosNFe, QStringLiteral("Logotipo..."), "btLogo");
    static_cast<QFormLayout *>(dadosNFe->layout())->addRow(btLogo);
    core::conecta(btLogo, this, &TfrmConfiguracao::btLogoClick);

    // Mesa: the table environments.
    QFormLayout *mesa = formDaPagina(*this, QStringLiteral("Mesa"));
    btVincularMesas = botao(mesa->parentWidget(), QStringLiteral("Vincular mesas a ambientes"), "btVincularMesas");
    mesa->addRow(btVincularMesas);
    core::conecta(btVincularMesas, this, &TfrmConfiguracao::btVincularMesasClick);

    // Geral: the forced product delete.
    QFormLayout *geral = formDaPagina(*this, QStringLiteral("Geral"));
    edCodProdutoExcluir = new QSpinBox(geral->parentWidget());
    edCodProdutoExcluir->setObjectName(QStringLiteral("edCodProdutoExcluir"));
    // The range starts at 0, which btExcluirProdutoClick takes as no product given and refuses.
    edCodProdutoExcluir->setRange(0, 999999999);
    btExcluirProduto = botao(geral->parentWidget(), QStringLiteral("Forçar a exclusão do Produto "), "btExcluirProduto");
    geral->addRow(btExcluirProduto, edCodProdutoExcluir);
    core::conecta(btExcluirProduto, this, &TfrmConfiguracao::btExcluirProdutoClick);

    // Financeiro: the reduction of the sale totals.
    QFormLayout *fin = formDaPagina(*this, QStringLiteral("Financeiro"));
    auto *grReducao = new QGroupBox(QStringLiteral("Redução"), fin->parentWidget());
    grReducao->setObjectName(QStringLiteral("grReducao"));
    auto *lr = new QHBoxLayout(grReducao);
    btAplicarReducao = botao(grReducao, QStringLiteral("Aplicar"), "btAplicarReducao");
    lr->addWidget(btAplicarReducao);
    fin->addRow(grReducao);
    core::conecta(btAplicarReducao, this, &TfrmConfiguracao::btAplicarReducaoClick);
}

// ---- IBPT ----

void TfrmConfiguracao::btImportarIBPTClick()
{
    lbIBPT->show();
    pbIBPT->show();
    pbIBPT->setValue(0);
    // Runs on each way out, including a cancelled file choice, an unreadable file and an
    // exception, so the label and the bar do not stay on the page.
    const auto esconde = qScopeGuard([this] {
        lbIBPT->hide();
        pbIBPT->hide();
    });
    const std::optional<QString> arquivo =
        core::dialogs().chooseFile({QStringLiteral("Importar tabela IBPT"), QString(), QStringLiteral("CSV (*.csv)")}, this);
    if (!arquivo || !QFile::exists(*arquivo))
        return;
    platform::TabelaIBPT tabela;
    try {
        tabela = platform::LerArquivoIBPT(*arquivo);
    } catch (const std::exception &) {
        return; // an unreadable file stops without a message
    }
    // With the number of records as maximum, the callback's linha reads as progress: 500 of 2000
    // records fill a quarter of the bar. An empty table makes both ends 0, which Qt draws as a
    // busy indicator.
    pbIBPT->setMaximum(int(tabela.registros.size()));
    try {
        const core::ResultadoImportacaoIBPT r = core::ImportaTabelaIBPT(core::conexao(), tabela, [this](int linha, int) {
            pbIBPT->setValue(linha);
            // The import holds this thread, so events are handled here to let the bar repaint.
            // Mouse and keyboard events stay queued until later, which keeps a click from starting
            // a second import in the middle of this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        core::informacao(QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: %1\r\nItens atualizados: %2")
                             .arg(r.inseridos)
                             .arg(r.atualizados));
    } catch (const std::exception &) {
        core::aviso(QStringLiteral("Erro ao importar a tabela!"));
    }
}

// ---- keyboard map ----

void TfrmConfiguracao::carregaTeclados()
{
    // The selection is remembered by the row's id, not by its position, because the list is
    // emptied and read again from the table.
    const QVariant atual = cbTeclado->currentData();
    cbTeclado->clear();
    const core::Result r = core::conexao().exec(QStringLiteral("select id, trim(descricao) from teclados order by id"));
    for (int i = 0; i < r.rowCount(); ++i)
        cbTeclado->addItem(r.field(i, 1).asString(), r.field(i, 0).asInt());
    // Adding the first item to an empty combo selects it, so -1 is set explicitly when nothing was
    // selected before. An id that no longer exists also ends as no selection, since findData
    // answers -1.
    cbTeclado->setCurrentIndex(atual.isValid() ? cbTeclado->findData(atual) : -1);
}

void TfrmConfiguracao::btNovoTecladoClick()
{
    const std::optional<QString> nome =
        core::dialogs().prompt({QStringLiteral("Teclado"), QStringLiteral("Informe um teclado"), QString()}, this);
    // A cancelled prompt and a blank name both leave the table untouched.
    if (!nome || nome->trimmed().isEmpty())
        return;
    InsereTeclado(core::conexao(), *nome);
    // The reload keeps the keyboard that was selected before; the new one appears in the list but
    // the user still has to choose it.
    carregaTeclados();
}

void TfrmConfiguracao::cbTecladoExit()
{
    // The item data is the id read from teclados, so this means the row whose id is 1, not a
    // position in the list. With no selection toInt() gives 0 and the action stays as it is.
    if (cbTeclado->currentData().toInt() == 1)
        edAcao->setText(QStringLiteral("Produto"));
}

void TfrmConfiguracao::edCodProdutoExit()
{
    const QString codigo = edCodProduto->text().trimmed();
    // editingFinished comes on Enter and again when the field loses the focus. Comparing the code
    // with the product already found avoids a second query and keeps an action chosen in between
    // from being overwritten.
    if (codigo.isEmpty() || codigo.toInt() == m_idProdutoTecla)
        return;
    const std::optional<ProdutoTecla> p = BuscaProdutoTecla(core::conexao(), codigo.toInt(), core::RecProj().iEmp);
    if (!p) {
        // Without this reset the previous product would stay remembered and btGravarTeclaClick
        // would tie the key to it while the field shows another code.
        m_idProdutoTecla = 0;
        core::aviso(QStringLiteral("Produto não encontrado!"));
        return;
    }
    m_idProdutoTecla = p->id;
    edCodProduto->setToolTip(p->descricao);
    edAcao->setText(QStringLiteral("Produto"));
    // A key already known for the product is brought to the field; when there is none, what the
    // user has typed stays.
    if (!p->tecla.isEmpty())
        edTecla->setText(p->tecla);
}

void TfrmConfiguracao::btBuscaProdutoTeclaClick()
{
    core::TfrmBuscaRegistro busca(this, QStringLiteral("select m.mat_001, m.mat_003, m.mat_008 from materiais m "), {0, 1, 2},
                                  {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Valor")}, 1, 0,
                                  QStringLiteral(" m.sit_001 in (3, 4) and m.emp_001=") + QString::number(core::RecProj().iEmp),
                                  800, 500, false, QString(), true);
    core::dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodProduto->setText(busca.valor_retorno.toString());
    // setText does not emit editingFinished, so the lookup is called directly. Clearing the
    // remembered id first makes it query even when the same product is chosen again, which brings
    // its description and key back to the form.
    m_idProdutoTecla = 0;
    edCodProdutoExit();
}

void TfrmConfiguracao::edClienteExit()
{
    if (edCliente->text().trimmed().isEmpty())
        return;
    // A key serves either a product or a customer, so naming a customer drops the product, its
    // remembered id and the key shown, and sets the on-credit action. The key has to be given
    // after the customer, because this step empties it.
    edCodProduto->clear();
    edCodProduto->setToolTip(QString());
    m_idProdutoTecla = 0;
    edTecla->clear();
    edAcao->setText(QStringLiteral("btFiado"));
}

void TfrmConfiguracao::btGravarTeclaClick()
{
    if (cbTeclado->currentIndex() < 0) {
        core::aviso(QStringLiteral("Informe um tipo de teclado"));
        cbTeclado->setFocus();
        return;
    }
    // The text is not trimmed here: the space bar is a printable key and counts as a valid one.
    if (edTecla->text().isEmpty()) {
        core::aviso(QStringLiteral("Informe a tecla"));
        edTecla->setFocus();
        return;
    }
    // A filled customer field decides what parametro means: customer 15 sends 15 together with the
    // action, while an empty field sends the id of the last product found. The action text is sent
    // as shown in both cases.
    const bool cliente = !edCliente->text().trimmed().isEmpty();
    const int parametro = cliente ? edCliente->text().trimmed().toInt() : m_idProdutoTecla;
    if (GravaTecla(core::conexao(), cbTeclado->currentData().toInt(), edTecla->text(), edAcao->text(), parametro)
        == ResultadoGravaTecla::JaConfigurada) {
        // The form keeps its values after the refusal, so another key can be tried without
        // choosing the product or customer again.
        core::aviso(QStringLiteral("Tecla já configurada"));
        return;
    }
    core::informacao(QStringLiteral("Gravado com sucesso!"));
}

// ---- waiter web application ----

void TfrmConfiguracao::mostraPaginaMobile()
{
    // The link and its QR code are renewed before the editing test below, so they follow the
    // machine's current address even when the settings row is not read again.
    const QString endereco = EnderecoComandaMobile(core::GetIP(QStringLiteral("localhost")));
    lbLinkMobile->setText(endereco);
    imgQRCodeMobile->setPixmap(QPixmap::fromImage(reports::imagemQRCode(endereco, 4)));
    // Reading the row again would drop changes made on this page and not yet confirmed, so a row
    // in edit is left alone.
    if (QMobile.editando())
        return;
    // GaranteConfigMobile stands first in the condition so that it runs on each visit that gets
    // this far, even with the row already open. A true answer or a closed row leads to open();
    // otherwise refreshing the row is enough.
    if (GaranteConfigMobile(core::conexao()) || !QMobile.isOpen())
        QMobile.open();
    else
        QMobile.refresh();
    // The row goes straight into edit so that changes in the bound controls have a row to go to;
    // an empty result has nothing to edit.
    if (!QMobile.isEmpty() && !QMobile.editando())
        QMobile.edit();
}

void TfrmConfiguracao::btBaixarMobileClick()
{
    PacoteMobile p;
    p.url = chaves::EDURLMODULOMOBILE.ler();
    // A value ending in .zip, in upper or lower case, is taken as the package itself. Another
    // value is a base address that gets the package path added, and its trailing slashes are cut
    // first, so base and base// lead to the same address. An empty value is passed on unchanged.
    if (!p.url.isEmpty() && !p.url.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        while (p.url.endsWith(QLatin1Char('/')))
            p.url.chop(1);
        p.url += QStringLiteral("/suporte/Vantora/xampp.zip");
    }
    p.sha256 = chaves::EDSHA256MODULOMOBILE.ler();
    p.pasta = core::appDir();
    p.tls = tlsFerramentas;
    core::dialogs().notice(QStringLiteral("Baixando o Arquivo"));
    const bool baixado = BaixaPacoteMobile(p);
    core::dialogs().notice(QString());
    if (!baixado) {
        core::aviso(QStringLiteral("Falha ao baixar arquivo."));
        return;
    }
    core::informacao(QStringLiteral("Arquivo baixado com sucesso!"));
    // The package is expected as xampp.zip in the application folder, and it is unpacked into that
    // same folder. The message before this step speaks for the download alone.
    ExtraiPacoteMobile(QDir(p.pasta).filePath(QStringLiteral("xampp.zip")), p.pasta);
}

void TfrmConfiguracao::btImprimirQRCodeClick()
{
    // Builds the address in the same way as mostraPaginaMobile, so the printed code leads where
    // the one on the page does.
    ImprimirTextoPOS(QStringLiteral("CAIXA"), TextoQRCodeComanda(EnderecoComandaMobile(core::GetIP(QStringLiteral("localhost")))));
}

void TfrmConfiguracao::btIniciarServidorClick()
{
    if (core::dialogs().message({QStringLiteral("Deseja Iniciar o Aplicativo MOBILE para os garçons?"), QStringLiteral("Atenção"),
                                 core::MsgIcon::Question, core::MsgButtons::YesNo, core::MsgResult::Yes},
                                this)
        != core::MsgResult::Yes)
        return;
    const QString comando = chaves::EDCOMANDOSERVIDORMOBILE.ler();
    if (comando.trimmed().isEmpty()) {
        core::aviso(QStringLiteral("O comando do servidor do aplicativo MOBILE não está configurado."));
        return;
    }
    // The command is passed whole, so its path may contain spaces. Only the arguments are split,
    // with quoted parts kept together: -c "my file.conf" becomes the two arguments -c and my
    // file.conf.
    if (!IniciaServidorMobile(comando, QProcess::splitCommand(chaves::EDARGUMENTOSSERVIDORMOBILE.ler()), core::appDir())) {
        core::aviso(QStringLiteral("Não foi possível iniciar o aplicativo MOBILE."));
        return;
    }
    core::informacao(QStringLiteral("Aplicativo Iniciado"));
}

// ---- delivery app ----

void TfrmConfiguracao::btPegarTokenClick()
{
    // Takes what the company controls show into the row being edited, so that the user name read
    // from the row below is the one on the screen.
    if (qrEmpresa.editando())
        vEmpresa->grava();
    // A password typed now and not yet confirmed is sent as its digest, like the stored one.
    const QString senha = edSenhaViviv->text().isEmpty() ? qrEmpresa.asString(QStringLiteral("password_viviv")) : edSenhaViviv->text();
    QString token;
    try {
        token = PegaTokenAplicativo(qrEmpresa.asString(QStringLiteral("username_viviv")), senha, chaves::EDURLAPILUMERIO.ler(),
                                    tlsFerramentas);
    } catch (const platform::ErroLumerio &e) {
        // The screen shows the service's own message and stops here, so a failed request leaves
        // the token already stored as it was.
        core::erro(e.mensagem());
        return;
    }
    // A row in edit gets the token and is posted with the values grava() has just put in it;
    // edit() then reopens it so that the screen stays in editing. Outside editing a direct update
    // touches the token column alone, and an open row is read again to show it.
    if (qrEmpresa.editando()) {
        qrEmpresa.setValue(QStringLiteral("cliente_secret_viviv"), token);
        qrEmpresa.post();
        qrEmpresa.edit();
    } else {
        core::conexao().exec(QStringLiteral("update empresas set cliente_secret_viviv = :t where emp_001 = :e"),
                             core::Params{{QStringLiteral("t"), token}, {QStringLiteral("e"), core::RecProj().iEmp}});
        if (qrEmpresa.isOpen())
            qrEmpresa.refresh();
    }
}

// ---- iFood ----

namespace {

// Shows the notice itself when no service is installed, so callers need only test the pointer and
// stay silent on null. servicoCertificado works the same way.
AutorizacaoIFood *servicoIFood()
{
    AutorizacaoIFood *s = servicosConfiguracao().ifood;
    if (!s)
        core::aviso(core::textoTelaIndisponivel());
    return s;
}

} // namespace

void TfrmConfiguracao::btVerificacaoIFoodClick()
{
    // The credentials come from the controls and not from the saved keys, so values just typed can
    // be tried before they are confirmed.
    if (AutorizacaoIFood *s = servicoIFood())
        s->verificacao(controle<QLineEdit>(QStringLiteral("edClient_id"))->text(),
                       controle<QLineEdit>(QStringLiteral("edClient_secret"))->text());
}

void TfrmConfiguracao::btAutorizacaoIFoodClick()
{
    if (AutorizacaoIFood *s = servicoIFood())
        s->autorizacao(controle<QLineEdit>(QStringLiteral("edClient_id"))->text(),
                       controle<QLineEdit>(QStringLiteral("edClient_secret"))->text(),
                       controle<QLineEdit>(QStringLiteral("edtVerificationUrl"))->text());
}

// ---- cloud ----

void TfrmConfiguracao::btRedefinirNuvemClick()
{
    // Without a main menu an empty name is passed on. When PadraoNuvemInstalacao has no default
    // for the name, the four fields keep what they hold; otherwise only the controls change, and
    // the settings still have to be confirmed.
    const QString marca = core::frmMenu() ? core::frmMenu()->campos.sSoftHouse : QString();
    const std::optional<PadraoNuvem> p = PadraoNuvemInstalacao(marca);
    if (!p)
        return;
    controle<QLineEdit>(QStringLiteral("EHOST"))->setText(p->host);
    controle<QLineEdit>(QStringLiteral("EPORT"))->setText(p->porta);
    controle<QLineEdit>(QStringLiteral("EDUSERNAMEDW"))->setText(p->usuario);
    controle<QLineEdit>(QStringLiteral("EDPASSWORDDW"))->setText(p->senha);
}

// ---- devices ----

void TfrmConfiguracao::btTesteIdChamadaClick()
{
    // The reader stays open after a successful test, so it is closed first; the next test can then
    // open the port again with changed settings.
    m_idChamada->fecha();
    platform::ConfiguracaoIdChamada cfg;
    cfg.porta = controle<QLineEdit>(QStringLiteral("edPortaIDChamada"))->text();
    cfg.baud = controle<QComboBox>(QStringLiteral("cbBaudIDChamada"))->currentText();
    cfg.dataBits = controle<QComboBox>(QStringLiteral("cbDatabIDChamada"))->currentText();
    cfg.stopBits = controle<QComboBox>(QStringLiteral("cbStopIDChamada"))->currentText();
    cfg.paridade = controle<QComboBox>(QStringLiteral("cbParidadeIDChamada"))->currentText();
    cfg.fluxo = controle<QComboBox>(QStringLiteral("cbFlowcontrolIDChamada"))->currentText();
    // Set before the port is opened, so that the first call received already follows the option.
    m_idChamada->ignorarDDD = controle<QCheckBox>(QStringLiteral("CKIGNORADDDIDCHAMADA"))->isChecked();
    try {
        // Success here means only that the port opened with these settings. A number appears
        // later, when the chamada signal connected in criaFerramentas replaces the waiting text.
        m_idChamada->abre(cfg);
    } catch (const std::exception &e) {
        core::aviso(QStringLiteral("Erro ao iniciar o identificador de chamada! Detalhes:\r\n") + QString::fromUtf8(e.what()));
        meIdchamda->setPlainText(QStringLiteral("Erro de configuração"));
        return;
    }
    meIdchamda->setPlainText(QStringLiteral("Configuração OK!\r\nAguardando chamada"));
}

void TfrmConfiguracao::btBalancaLerPesoClick()
{
    // Keeps a second click from starting another reading on the same port while this one is under
    // way. Both the normal path and the caught error reach the line that enables the button again.
    btBalancaLerPeso->setEnabled(false);
    platform::TDAZuBAL &bal = *m_balanca;
    try {
        // A scale still active is switched off before its settings are changed, so the new ones
        // take effect when Ativar() runs below.
        if (bal.Ativo())
            bal.Desativar();
        // Model, handshaking, parity and stop bits are passed as list positions, so the order of
        // the items in those combos matters. Data bits, speed and port are passed as the text
        // shown.
        AjustaBalanca(bal, cbBalancaModelo->currentIndex(), cbBalancaHandShaking->currentIndex(), cbBalancaParity->currentIndex(),
                      cbBalancaStopBits->currentIndex(), controle<QComboBox>(QStringLiteral("cbBalancaDataBits"))->currentText(),
                      controle<QComboBox>(QStringLiteral("cbBalancaBaud"))->currentText(),
                      controle<QComboBox>(QStringLiteral("cbBalancaPortaSerial"))->currentText());
        bal.ArqLog = ArquivoLogBalanca(QDate::currentDate());
        bal.Ativar();
        // The answer reaches the page through OnLePeso, set in criaFerramentas, so nothing is read
        // from the call here.
        bal.LePeso(TimeOutTesteBalanca(controle<QSpinBox>(QStringLiteral("edBalancaTimeOut"))->text()));
        bal.Desativar();
    } catch (const std::exception &e) {
        // The port is released after a failure as well, so that another program or the next test
        // can open it.
        bal.Desativar();
        core::erro(QStringLiteral("Erro ao executar o teste, verifique as configurações! Detalhes do erro:\r\n")
                       + QString::fromUtf8(e.what()),
                   QStringLiteral("Atenção"));
    }
    btBalancaLerPeso->setEnabled(true);
}

// ---- TEF ----

platform::TefClient *TfrmConfiguracao::clienteTef()
{
    platform::TefClient *c = servicosConfiguracao().tef;
    // An installed client comes before the library. The library is tried only while none has been
    // loaded, and a loaded one is kept for the life of the screen; a failed load leaves
    // m_tefCarregado empty, so the next use tries again.
    if (!c && !m_tefCarregado) {
        // The card-terminal library the terminal names, loaded once for this screen.
        const QString biblioteca = chaves::EDTEFBIBLIOTECA.ler().trimmed();
        if (!biblioteca.isEmpty()) {
            try {
                m_tefCarregado = platform::CarregaTefClient(biblioteca);
            } catch (const std::exception &e) {
                core::aviso(QString::fromUtf8(e.what()));
                // The loader's own message has been shown, so this leaves before the general
                // notice below could follow it.
                return nullptr;
            }
        }
    }
    if (!c)
        c = m_tefCarregado.get();
    if (!c) {
        core::aviso(core::textoTelaIndisponivel());
        return nullptr;
    }
    // The events are connected once for each client, and again if a different one takes its place.
    // Without the comparison each click would repeat the connection.
    if (m_tefLigado != c) {
        m_simuladorTef->atende(c->eventos);
        // Assigned after atende(), so this screen's handler is the one that stands for messages
        // whatever the simulator has set in the same event set.
        c->eventos.exibeMensagem = [this](platform::TDAZuTEFDOperacaoMensagem op, const QString &texto) {
            return exibeMensagemTef(op, texto);
        };
        m_tefLigado = c;
    }
    return c;
}

void TfrmConfiguracao::btADMClick()
{
    platform::TefClient *c = clienteTef();
    if (!c)
        return;
    // The simulator's state belongs to the class, not to this screen's object. The operation is
    // refused unless the simulator is idle, so that a new one does not begin in the middle of a
    // receipt; btInicializarClick puts the state back to Livre.
    if (SimuladorECFTef::estado() != SimuladorECFTef::Livre)
        throw platform::EDAZuException(QStringLiteral("Estado do Simulador ECF deve ser Livre"));
    // The position in the combo is used directly as the number of the client kind, here and in the
    // other buttons of the panel, so the order of its items must match those numbers.
    c->ADM(controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex());
}

void TfrmConfiguracao::btAtivarGPClick()
{
    platform::TefClient *c = clienteTef();
    if (!c)
        return;
    c->AtivarGP(controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex());
    atualizaStatusTef();
    MemoCupomTEF->appendPlainText(QStringLiteral("AtivarGP"));
}

void TfrmConfiguracao::btInicializarClick()
{
    platform::TefClient *c = clienteTef();
    if (!c)
        return;
    const int tipo = controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex();
    try {
        // The caption holds the state of this toggle: it reads Inicializar while the next click is
        // to start the client. Rewording it without changing this test would break the switch. It
        // changes only after the call has returned, so a failed start can simply be tried again.
        if (btInicializar->text() == QLatin1String("Inicializar")) {
            // Clears a state left by an interrupted receipt, which would otherwise keep btADMClick
            // refusing.
            SimuladorECFTef::estado() = SimuladorECFTef::Livre;
            c->Inicializar(tipo);
            MemoCupomTEF->appendPlainText(QStringLiteral("Inicializar"));
            btInicializar->setText(QStringLiteral("DesInicializar"));
        } else {
            c->DesInicializar(tipo);
            MemoCupomTEF->appendPlainText(QStringLiteral("DAZuTEFD.DesInicializar Executado"));
            btInicializar->setText(QStringLiteral("Inicializar"));
        }
    } catch (...) {
        // A client may have changed part of its state before failing, so the status is refreshed
        // on this path too. The exception is then passed on, which leaves its message to the
        // caller.
        atualizaStatusTef();
        throw;
    }
    atualizaStatusTef();
}

void TfrmConfiguracao::cbxGPChange()
{
    platform::TefClient *c = clienteTef();
    if (!c)
        return;
    // With an installed client the refresh that follows sets the combo from GPAtual(), so if the
    // client stays with another kind the list returns to that kind.
    c->setGPAtual(controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex());
    atualizaStatusTef();
}

void TfrmConfiguracao::atualizaStatusTef()
{
    platform::TefClient *c = servicosConfiguracao().tef;
    if (!c)
        return;
    for (int i = 0; i < shTEF.size(); ++i) {
        const int tipo = kTiposStatusTef[i].first;
        // Colour and tick answer different questions, Inicializado and Habilitado, so a kind can
        // be ticked and still show red.
        shTEF[i]->setStyleSheet(c->Inicializado(tipo) ? QStringLiteral("background-color: green")
                                                       : QStringLiteral("background-color: red"));
        ckTEF[i]->setChecked(c->Habilitado(tipo));
    }
    controle<QComboBox>(QStringLiteral("cbxGP"))->setCurrentIndex(c->GPAtual());
}

bool TfrmConfiguracao::exibeMensagemTef(platform::TDAZuTEFDOperacaoMensagem op, const QString &texto)
{
    using Op = platform::TDAZuTEFDOperacaoMensagem;
    // Only the yes/no question can change this answer; the other operations report true.
    bool resposta = true;
    switch (op) {
    case Op::opmOK: core::informacao(texto); break;
    case Op::opmYesNo: resposta = core::pergunta(texto); break;
    case Op::opmExibirMsgCliente:
    // Showing and removing take the same path: the given text goes on the label, and an empty one
    // makes the panel disappear in the steps after the switch.
    case Op::opmRemoverMsgCliente: lMensagemCliente->setText(texto); break;
    case Op::opmExibirMsgOperador:
    case Op::opmRemoverMsgOperador: lMensagemOperador->setText(texto); break;
    case Op::opmDestaqueVia: {
        // The text with the seconds left, refreshed every 200 ms for 3 seconds; then the label's text before.
        const QString anterior = lMensagemOperador->text();
        // Shown by hand because the visibility steps after the switch run only when the three
        // seconds are over.
        pMensagemOperador->setVisible(true);
        pMensagem->setVisible(true);
        for (int decorrido = 0; decorrido < 3000; decorrido += 200) {
            // The seconds are rounded up, so 0 is not shown. At 0 ms the count is 3999 / 1000 = 3,
            // at 1000 ms it is 2999 / 1000 = 2, and in the last round, at 2800 ms, it is 1199 /
            // 1000 = 1. Each number stays for five rounds.
            lMensagemOperador->setText(QStringLiteral("%1 %2").arg(texto).arg((3000 - decorrido + 999) / 1000));
            esperaTef(200);
        }
        lMensagemOperador->setText(anterior);
        break;
    }
    }
    pMensagemOperador->setVisible(!lMensagemOperador->text().isEmpty());
    pMensagemCliente->setVisible(!lMensagemCliente->text().isEmpty());
    // isVisibleTo asks whether a panel would show if pMensagem were shown. isVisible() would
    // answer false for both panels while pMensagem is hidden, and the frame could then not come
    // back once it had been hidden.
    pMensagem->setVisible(pMensagemOperador->isVisibleTo(pMensagem) || pMensagemCliente->isVisibleTo(pMensagem));
    return resposta;
}

void TfrmConfiguracao::btLogoClick()
{
    const std::optional<QString> arquivo = core::dialogs().chooseFile(
        {QStringLiteral("Logotipo"), QString(),
         QStringLiteral("PNG Image File (*.png);;JPG Image File (*.jpg);;JPEG Image File (*.jpeg);;BMP Image File (*.bmp)")},
        this);
    auto *caminho = controle<QLineEdit>(QStringLiteral("edLogotipo"));
    // Cancelling the choice counts like a missing file: the picture and the path are both cleared,
    // which is how a logo is taken off. The two change together, so the picture matches the path.
    if (arquivo && QFile::exists(*arquivo)) {
        imgLogo->setPixmap(QPixmap(*arquivo));
        caminho->setText(*arquivo);
    } else {
        imgLogo->clear();
        caminho->clear();
    }
}

// ---- certificate ----

namespace {

CertificadoConfiguracao *servicoCertificado()
{
    CertificadoConfiguracao *s = servicosConfiguracao().certificado;
    if (!s)
        core::aviso(core::textoTelaIndisponivel());
    return s;
}

} // namespace

void TfrmConfiguracao::habilitaCertificado()
{
    // The buttons read the certificate the page names: a serial number or a file.
    const bool temCertificado = !controle<QLineEdit>(QStringLiteral("edNFCeNumSerieCertificado"))->text().trimmed().isEmpty()
                                || !controle<QLineEdit>(QStringLiteral("EDNFCECAMINHOCERTIFICADO"))->text().trimmed().isEmpty();
    // The buttons that choose a certificate and run the signing test are left out, so they stay
    // enabled; choosing one is a way to fill in the serial number.
    for (QPushButton *b : {btDataValidade, btNumSerie, btSubjectName, btCNPJCertificado})
        b->setEnabled(temCertificado);
}

void TfrmConfiguracao::mostraDadoCertificado(QPushButton *botao)
{
    CertificadoConfiguracao *s = servicoCertificado();
    if (!s)
        return;
    // The file, the serial number and the password go as they stand on the page, and the service
    // decides which one identifies the certificate. The password is not trimmed, since spaces may
    // be part of it.
    const DadosCertificado d = s->dados(controle<QLineEdit>(QStringLiteral("EDNFCECAMINHOCERTIFICADO"))->text().trimmed(),
                                        controle<QLineEdit>(QStringLiteral("edNFCeNumSerieCertificado"))->text().trimmed(),
                                        controle<QLineEdit>(QStringLiteral("EDNFCESENHACERTIFICADO"))->text());
    QString texto;
    // The last branch serves btCNPJCertificado, the one remaining button connected to this
    // handler. A new button needs its own test before it, or it would show the CNPJ.
    if (botao == btDataValidade)
        texto = d.validade.date().toString(QStringLiteral("dd/MM/yyyy"));
    else if (botao == btNumSerie)
        texto = d.numeroSerie;
    else if (botao == btSubjectName)
        texto = d.subject + QStringLiteral("\r\n\r\nRazão Social: ") + d.razaoSocial;
    else
        texto = d.cnpj;
    core::dialogs().message({texto, QString(), core::MsgIcon::None}, this);
}

void TfrmConfiguracao::btSelecionarCertificadoClick()
{
    SeletorCertificado *s = servicosConfiguracao().seletorCertificado;
    if (!s) {
        core::aviso(core::textoTelaIndisponivel());
        return;
    }
    // Setting the text emits textChanged, which enables the data buttons through
    // habilitaCertificado. Without a choice the field keeps its number.
    if (const std::optional<QString> serie = s->seleciona(this))
        controle<QLineEdit>(QStringLiteral("edNFCeNumSerieCertificado"))->setText(*serie);
}

void TfrmConfiguracao::btSha256Click()
{
    CertificadoConfiguracao *s = servicoCertificado();
    if (!s)
        return;
    // The sample text is turned into UTF-8 bytes first, and the result depends on that: an
    // accented letter such as é counts as two bytes. The check box tells the service whether to
    // sign as well.
    const QString resultado = s->sha256(controle<QLineEdit>(QStringLiteral("EDNFCECAMINHOCERTIFICADO"))->text().trimmed(),
                                        controle<QLineEdit>(QStringLiteral("edNFCeNumSerieCertificado"))->text().trimmed(),
                                        controle<QLineEdit>(QStringLiteral("EDNFCESENHACERTIFICADO"))->text(),
                                        controle<QLineEdit>(QStringLiteral("edNFCeSHA256"))->text().toUtf8(),
                                        controle<QCheckBox>(QStringLiteral("ckNFCeAssinar"))->isChecked());
    core::dialogs().message({resultado, QString(), core::MsgIcon::None}, this);
}

void TfrmConfiguracao::cbNFCeTipoEmissaoSSLLibChange()
{
    // The back ends each SSL library choice brings (crypt, HTTP, XML signing); libCustom keeps the current ones.
    struct Preset {
        int crypt, http, xmlSign;
    };
    // The row is the position of the SSL library chosen: position 1 sets crypt 1, HTTP 3 and XML
    // signing 4. Rows 2 to 4 belong to choices that criaFerramentas disables, and they keep the
    // table in line with the list.
    static const Preset presets[] = {{0, 0, 0}, {1, 3, 4}, {2, 1, 3}, {2, 4, 3}, {3, 2, 4}};
    const int lib = controle<QComboBox>(QStringLiteral("cbNFCeTipoEmissaoSSLLib"))->currentIndex();
    // No selection gives -1, and a position after the fifth has no row; in both cases the three
    // lists keep their values.
    if (lib < 0 || lib >= int(std::size(presets)))
        return;
    controle<QComboBox>(QStringLiteral("cbNFCECryptLib"))->setCurrentIndex(presets[lib].crypt);
    controle<QComboBox>(QStringLiteral("cbNFCEHttpLib"))->setCurrentIndex(presets[lib].http);
    controle<QComboBox>(QStringLiteral("cbNFCEXmlSignLib"))->setCurrentIndex(presets[lib].xmlSign);
    // Setting a combo to the index it already has emits no signal, so the TLS list is brought up
    // to date here as well.
    habilitaTipoSSL();
}

void TfrmConfiguracao::habilitaTipoSSL()
{
    // The TLS version is chosen only for the HTTP libraries that take one (WinHttp, OpenSSL).
    const int http = controle<QComboBox>(QStringLiteral("cbNFCEHttpLib"))->currentIndex();
    controle<QComboBox>(QStringLiteral("cbSSLType"))->setEnabled(http == 2 || http == 3);
}

// ---- tables ----

void TfrmConfiguracao::btVincularMesasClick()
{
    core::ArgumentosTela a;
    a.owner = this;
    // The screen is created by its registered name, so its class need not be known here. The
    // pointer is null when no such screen can be made, and otherwise the unique_ptr deletes the
    // dialog once it has closed.
    std::unique_ptr<QDialog> tela(core::criaTela(QStringLiteral("TfrmVinculacaomesaeambiente"), a));
    if (!tela) {
        core::aviso(core::textoTelaIndisponivel());
        return;
    }
    core::dialogs().exec(tela.get());
}

// ---- Geral / Financeiro ----

void TfrmConfiguracao::btExcluirProdutoClick()
{
    const int id = edCodProdutoExcluir->value();
    if (id <= 0) {
        core::aviso(QStringLiteral("Informe o Código do Produto"));
        return;
    }
    if (!core::pergunta(QStringLiteral("Confirma a exclusão do produto %1?").arg(id)))
        return;
    try {
        ExcluiProdutoForcado(core::conexao(), id, core::RecProj().iEmp, QString::number(core::RecProj().iUsuario));
    } catch (const core::DbError &) {
        // Database errors go on to the caller. They are caught ahead of the general handler so
        // that it does not turn them into a plain notice, which is meant for refusals of the
        // deletion itself.
        throw;
    } catch (const std::exception &e) {
        core::aviso(QString::fromUtf8(e.what()));
        return;
    }
    core::informacao(QStringLiteral("Produto Excluído com sucesso!!!"));
}

void TfrmConfiguracao::btAplicarReducaoClick()
{
    // The totals are recomputed with the company's stored percentage.
    if (!core::conexao()
             .exec(QStringLiteral("select 1 from empresas where emp_001 = :e and coalesce(perc_red, 0) > 0"),
                   core::Params{{QStringLiteral("e"), core::RecProj().iEmp}})
             .rowCount()) {
        // A null percentage counts as 0 through coalesce, so both cases stop here before the dates
        // are asked. A value typed on the page but not yet confirmed is not seen by this query.
        core::aviso(QStringLiteral("Informe a porcentagem de redução e confirme as configurações antes de aplicar."));
        return;
    }
    const std::optional<QDate> inicio = perguntaData(this, QStringLiteral("Data inicial (dd/mm/aaaa):"));
    if (!inicio)
        return;
    const std::optional<QDate> fim = perguntaData(this, QStringLiteral("Data final (dd/mm/aaaa):"));
    if (!fim)
        return;
    // Equal dates pass, so a single day can be chosen.
    if (*fim < *inicio) {
        core::aviso(QStringLiteral("A data final deve ser maior ou igual à data inicial!"));
        return;
    }
    const int n = AplicaReducaoVendas(core::conexao(), core::RecProj().iEmp, *inicio, *fim, QString::number(core::RecProj().iUsuario));
    core::informacao(QStringLiteral("Redução aplicada a %1 venda(s).").arg(n));
}

} // namespace settings_print
