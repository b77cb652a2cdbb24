/*
 * Edits the layout file of one ESC/POS printer and tries the settings out on a driver kept by the
 * form. LerConfig fills the controls from the file, the change handlers pass single edits to the
 * driver, and LayoutDaTela gathers the controls again for saving or for applying as a whole. While
 * m_lendo is set, the change handlers stay quiet, so code can fill controls without echoing into
 * the driver. The sample buttons put tagged text in the test box, and printing activates the
 * driver first if needed. The file is written after a successful activation and again when the
 * form closes.
 */
#include "settings_print/TFrmPosPrinterConfig.h"

#include "core/Dialogs.h"
#include "core/uFuncoesConfig.h"
#include "settings_print/TfrConfiguraSerial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace settings_print {

using platform::TDAZuPosPrinter;

namespace {

// An 80-column ruler with a digit at each tenth column. Cut to 48 it ends in "4....+...", so the
// last column can be read from the paper; a font with more than 80 columns still gets only 80.
const QString kRegua = QStringLiteral("....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8");

QSpinBox *novoSpin(QWidget *pai, const char *nome, int minimo, int maximo)
{
    auto *s = new QSpinBox(pai);
    s->setObjectName(QLatin1String(nome));
    // A later setValue outside this range is pulled to the nearest limit, which is what happens to
    // out-of-range numbers from a layout file.
    s->setRange(minimo, maximo);
    return s;
}

QCheckBox *novoCheck(QWidget *pai, const char *nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(QLatin1String(nome));
    return c;
}

QPushButton *novoBotao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Without this, Enter in a field of the dialog could press one of the buttons.
    b->setAutoDefault(false);
    return b;
}

QString linhas(const QStringList &l)
{
    // The line break stands only between lines; btTesteLinhaALinhaClick splits on the same
    // character to get the lines back.
    return l.join(QLatin1Char('\n'));
}

// The port list: the machine's serial ports, an empty entry, the USB printer nodes, COM1..COM5, a network printer,
// the CUPS queues and a file to try the printer out with.
QStringList listaPortas(const QString &arquivoTeste)
{
    QStringList portas;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        portas << p.systemLocation();
    portas << QString() << QStringLiteral("/dev/usb/lp0") << QStringLiteral("/dev/usb/lp1");
    for (int i = 1; i <= 5; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    portas << QStringLiteral("TCP:192.168.0.100:9100");
    for (const QString &fila : QPrinterInfo::availablePrinterNames())
        portas << QStringLiteral("CUPS:") + fila;
    portas << arquivoTeste;
    return portas;
}

} // namespace

TFrmPosPrinterConfig::TFrmPosPrinterConfig(QWidget *owner, const QString &nome)
    : core::TfrmPadrao(owner), nome_impressora(nome)
{
    // Throwing from the constructor means that no form exists, so a blank printer name never gets
    // as far as a window or a file.
    if (nome.trimmed().isEmpty())
        throw core::Abort();
    // An existing file wins, whatever the case of its name, so that the settings are not split
    // over two files. Only when there is none is the standard upper-case name taken.
    arquivo = LocalizaLayoutImpressora(nome);
    if (arquivo.isEmpty())
        arquivo = CaminhoLayoutImpressora(nome);
    if (arquivo.isEmpty())
        throw core::Abort();
    core::CriaArquivoConfig(arquivo);

    setObjectName(QStringLiteral("FrmPosPrinterConfig"));
    setWindowTitle(QStringLiteral("Configuração de impressora ESC/POS") + QStringLiteral(" - ") + nome_impressora);
    pnPadrao->hide();
    // These are the object names given to the two text boxes further down; renaming a box means
    // changing its entry here.
    ignoraEnter() << QStringLiteral("mImp") << QStringLiteral("mLog");

    QWidget *c = corpo();
    // Driver settings.
    cbxModelo = new QComboBox(c);
    cbxModelo->setObjectName(QStringLiteral("cbxModelo"));
    // The position in this list is the number stored as MODELO, so the order of the names matters
    // to files already saved. The code page list works the same way with PAGINADECODIGO.
    cbxModelo->addItems(platform::NomesModelos());
    cbxPorta = new QComboBox(c);
    cbxPorta->setObjectName(QStringLiteral("cbxPorta"));
    // The list holds only suggestions; a network address, a queue or a file path can be typed in.
    cbxPorta->setEditable(true);
    cbxPorta->addItems(listaPortas(ArquivoTesteImpressora(nome_impressora)));
    cbxPorta->setToolTip(FormasPortaImpressora(nome_impressora));
    cbxPorta->lineEdit()->setPlaceholderText(QStringLiteral("TCP:endereço:porta, CUPS:fila, /dev/usb/lp0, COM1 ou um arquivo"));
    lbFormasPorta = new QLabel(FormasPortaImpressora(nome_impressora), c);
    lbFormasPorta->setObjectName(QStringLiteral("lbFormasPorta"));
    lbFormasPorta->setTextFormat(Qt::PlainText);
    lbFormasPorta->setWordWrap(true);
    btSerial = novoBotao(c, "btSerial", QStringLiteral("Configura Porta"));
    btAtivar = novoBotao(c, "btAtivar", QStringLiteral("Ativar"));
    edLog = new QLineEdit(c);
    edLog->setObjectName(QStringLiteral("edLog"));
    seColunas = novoSpin(c, "seColunas", 1, 999);
    seEspLinhas = novoSpin(c, "seEspLinhas", 0, 255);
    seLinhasBuffer = novoSpin(c, "seLinhasBuffer", 0, 255);
    seLinhasPular = novoSpin(c, "seLinhasPular", 0, 255);
    cbxPagCodigo = new QComboBox(c);
    cbxPagCodigo->setObjectName(QStringLiteral("cbxPagCodigo"));
    cbxPagCodigo->addItems(platform::NomesPaginasCodigo());
    chControlePorta = novoCheck(c, "chControlePorta", QStringLiteral("Controle de Porta"));
    chTraduzirTags = novoCheck(c, "chTraduzirTags", QStringLiteral("Traduzir Tags"));
    chIgnorarTags = novoCheck(c, "chIgnorarTags", QStringLiteral("Ignorar Tags"));
    seBarrasLargura = novoSpin(c, "seBarrasLargura", 0, 5);
    seBarrasAltura = novoSpin(c, "seBarrasAltura", 0, 255);
    chHRI = novoCheck(c, "chHRI", QStringLiteral("HRI"));
    // The lower limits here and in the logo boxes are above 0, while the defaults for missing keys
    // are 0. A new file therefore shows QR model 1, module width 1, key codes 32 and factors 1.
    seQRCodeTipo = novoSpin(c, "seQRCodeTipo", 1, 2);
    seQRCodeLarguraModulo = novoSpin(c, "seQRCodeLarguraModulo", 1, 16);
    seQRCodeErrorLevel = novoSpin(c, "seQRCodeErrorLevel", 0, 3);
    // 32 to 126 are the printable ASCII characters, from the space to the tilde.
    seLogoKC1 = novoSpin(c, "seLogoKC1", 32, 126);
    seLogoKC2 = novoSpin(c, "seLogoKC2", 32, 126);
    seLogoFatorX = novoSpin(c, "seLogoFatorX", 1, 4);
    seLogoFatorY = novoSpin(c, "seLogoFatorY", 1, 4);

    // The settings form sits in a panel of its own so its labels stay where the form layout puts them.
    auto *pnConfig = new QWidget(c);
    pnConfig->setObjectName(QStringLiteral("pnConfig"));
    auto *cfg = new QFormLayout(pnConfig);
    cfg->setContentsMargins(0, 0, 0, 0);
    cfg->addRow(QStringLiteral("Modelo"), cbxModelo);
    auto *linhaPorta = new QHBoxLayout;
    linhaPorta->addWidget(cbxPorta, 1);
    linhaPorta->addWidget(btSerial);
    cfg->addRow(QStringLiteral("Porta"), linhaPorta);
    cfg->addRow(QString(), lbFormasPorta);
    cfg->addRow(QStringLiteral("Arquivo de Log"), edLog);
    cfg->addRow(QStringLiteral("Colunas"), seColunas);
    cfg->addRow(QStringLiteral("Espaço entre linhas"), seEspLinhas);
    cfg->addRow(QStringLiteral("Linhas Buffer"), seLinhasBuffer);
    cfg->addRow(QStringLiteral("Linhas Pular"), seLinhasPular);
    cfg->addRow(QStringLiteral("Página de Código"), cbxPagCodigo);
    // Side by side where they can be, so that the window and its title bar fit a 768-pixel screen.
    auto *marcas = new QHBoxLayout;
    marcas->addWidget(chControlePorta);
    marcas->addWidget(chTraduzirTags);
    marcas->addWidget(chIgnorarTags);
    cfg->addRow(marcas);
    auto *gbBarras = new QGroupBox(QStringLiteral("Código de Barras"), c);
    auto *fb = new QFormLayout(gbBarras);
    fb->addRow(QStringLiteral("Largura"), seBarrasLargura);
    fb->addRow(QStringLiteral("Altura"), seBarrasAltura);
    fb->addRow(chHRI);
    auto *gbQR = new QGroupBox(QStringLiteral("QRCode"), c);
    auto *fq = new QFormLayout(gbQR);
    fq->addRow(QStringLiteral("Tipo"), seQRCodeTipo);
    fq->addRow(QStringLiteral("Largura Módulo"), seQRCodeLarguraModulo);
    fq->addRow(QStringLiteral("Error Level"), seQRCodeErrorLevel);
    auto *gbLogo = new QGroupBox(QStringLiteral("Logo"), c);
    auto *fl = new QGridLayout(gbLogo);
    const std::pair<const char *, QSpinBox *> logo[] = {
        {"KC1", seLogoKC1}, {"KC2", seLogoKC2}, {"Fator X", seLogoFatorX}, {"Fator Y", seLogoFatorY}};
    // Two label and box pairs to a row. For i = 3, Fator Y, the row is 3 / 2 = 1, the label's
    // column (3 % 2) * 2 = 2 and the box's column 3.
    for (int i = 0; i < 4; ++i) {
        auto *rotulo = new QLabel(QString::fromLatin1(logo[i].first), gbLogo);
        rotulo->setBuddy(logo[i].second);
        fl->addWidget(rotulo, i / 2, (i % 2) * 2);
        fl->addWidget(logo[i].second, i / 2, (i % 2) * 2 + 1);
    }
    auto *grupos = new QHBoxLayout;
    grupos->addWidget(gbBarras);
    grupos->addWidget(gbQR);
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(pnConfig);
    esquerda->addLayout(grupos);
    esquerda->addWidget(gbLogo);
    esquerda->addWidget(btAtivar);
    esquerda->addStretch();

    // Test page and log page.
    pgPrincipal = new QTabWidget(c);
    pgPrincipal->setObjectName(QStringLiteral("pgPrincipal"));
    auto *pgImpressao = new QWidget(pgPrincipal);
    mImp = new QPlainTextEdit(pgImpressao);
    mImp->setObjectName(QStringLiteral("mImp"));
    mImp->setLineWrapMode(QPlainTextEdit::NoWrap);
    mImp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btImprimir = novoBotao(pgImpressao, "btImprimir", QStringLiteral("Imprimir"));
    btLimpar = novoBotao(pgImpressao, "btLimpar", QStringLiteral("Limpar"));
    btTagsFormatacao = novoBotao(pgImpressao, "btTagsFormatacao", QStringLiteral("Formatação de Caracteres"));
    btTagsAlinhamento = novoBotao(pgImpressao, "btTagsAlinhamento", QStringLiteral("Alinhamento"));
    btTagCodBarras = novoBotao(pgImpressao, "btTagCodBarras", QStringLiteral("Código de Barras"));
    btTagQRCode = novoBotao(pgImpressao, "btTagQRCode", QStringLiteral("QRCode"));
    btTagLogo = novoBotao(pgImpressao, "btTagLogo", QStringLiteral("Logo"));
    btTagsInvalidas = novoBotao(pgImpressao, "btTagsInvalidas", QStringLiteral("Tags Inválidas"));
    btTagPaginaCodigo = novoBotao(pgImpressao, "btTagPaginaCodigo", QStringLiteral("Página de Código"));
    btTesteLinhaALinha = novoBotao(pgImpressao, "btTesteLinhaALinha", QStringLiteral("Teste Impressão Linha a Linha"));
    btHelp = novoBotao(pgImpressao, "btHelp", QStringLiteral("Ajuda - Tags Válidas"));
    btLerInfo = novoBotao(pgImpressao, "btLerInfo", QStringLiteral("Leitura de Informações"));
    btLerStatus = novoBotao(pgImpressao, "btLerStatus", QStringLiteral("Leitura de Status"));
    btGaveta = novoBotao(pgImpressao, "btGaveta", QStringLiteral("Abrir Gaveta"));
    auto *grade = new QGridLayout;
    const QList<QPushButton *> amostras = {btTagsFormatacao, btTagsAlinhamento, btTagCodBarras, btTagQRCode,
                                           btTagLogo,        btTagsInvalidas,   btTagPaginaCodigo, btTesteLinhaALinha,
                                           btHelp,           btLerInfo,         btLerStatus,       btGaveta};
    // Four buttons to a row: btLerInfo at index 9 lands in row 2, column 1, counted from 0. The
    // order of the list above is thus the order on the screen.
    for (int i = 0; i < amostras.size(); ++i)
        grade->addWidget(amostras[i], i / 4, i % 4);
    auto *acoes = new QHBoxLayout;
    acoes->addStretch();
    acoes->addWidget(btLimpar);
    acoes->addWidget(btImprimir);
    auto *li = new QVBoxLayout(pgImpressao);
    li->addLayout(grade);
    li->addWidget(mImp, 1);
    li->addLayout(acoes);
    pgPrincipal->addTab(pgImpressao, QStringLiteral("Impressão"));
    auto *pgLog = new QWidget(pgPrincipal);
    mLog = new QPlainTextEdit(pgLog);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    auto *ll = new QVBoxLayout(pgLog);
    ll->addWidget(mLog);
    pgPrincipal->addTab(pgLog, QStringLiteral("Eventos Log"));

    auto *raiz = new QHBoxLayout(c);
    raiz->addLayout(esquerda);
    raiz->addWidget(pgPrincipal, 1);
    resize(900, 600);

    // Set before LerConfig so that anything the driver logs while taking the first settings is
    // shown. The box is a child widget and still exists while the destructor's body deactivates
    // the driver.
    DAZuPosPrinter1.OnGravarLog = [this](const QString &linha) { mLog->appendPlainText(linha); };

    // Handlers.
    core::conecta(btAtivar, this, &TFrmPosPrinterConfig::btAtivarClick);
    core::conecta(btSerial, this, &TFrmPosPrinterConfig::btSerialClick);
    core::conecta(btImprimir, this, &TFrmPosPrinterConfig::btImprimirClick);
    core::conecta(btLimpar, this, &TFrmPosPrinterConfig::btLimparClick);
    core::conecta(btTagsFormatacao, this, &TFrmPosPrinterConfig::btTagsFormatacaoClick);
    core::conecta(btTagsAlinhamento, this, &TFrmPosPrinterConfig::btTagsAlinhamentoClick);
    core::conecta(btTagCodBarras, this, &TFrmPosPrinterConfig::btTagCodBarrasClick);
    core::conecta(btTagQRCode, this, &TFrmPosPrinterConfig::btTagQRCodeClick);
    core::conecta(btTagLogo, this, &TFrmPosPrinterConfig::btTagLogoClick);
    core::conecta(btTagsInvalidas, this, &TFrmPosPrinterConfig::btTagsInvalidasClick);
    core::conecta(btTagPaginaCodigo, this, &TFrmPosPrinterConfig::btTagPaginaCodigoClick);
    core::conecta(btTesteLinhaALinha, this, &TFrmPosPrinterConfig::btTesteLinhaALinhaClick);
    core::conecta(btHelp, this, &TFrmPosPrinterConfig::btHelpClick);
    core::conecta(btLerInfo, this, &TFrmPosPrinterConfig::btLerInfoClick);
    core::conecta(btLerStatus, this, &TFrmPosPrinterConfig::btLerStatusClick);
    core::conecta(btGaveta, this, &TFrmPosPrinterConfig::btGavetaClick);
    // Connects a control's change signal to a handler. The flag is tested when the signal arrives,
    // not when it is connected, so LerConfig and mostraModeloPorta can silence the handlers for a
    // while. Some handlers rethrow, and an exception must not travel through Qt's signal delivery,
    // hence the guard.
    const auto aoMudar = [this](auto *controle, auto sinal, void (TFrmPosPrinterConfig::*h)()) {
        connect(controle, sinal, this, [this, h] {
            if (!m_lendo)
                core::guarded([&] { (this->*h)(); });
        });
    };
    // The check boxes and the log file have no change handler. Their values reach the driver when
    // the whole layout is applied, in LerConfig and in ativa.
    aoMudar(cbxModelo, &QComboBox::currentIndexChanged, &TFrmPosPrinterConfig::cbxModeloChange);
    aoMudar(cbxPorta, &QComboBox::currentTextChanged, &TFrmPosPrinterConfig::cbxPortaChange);
    aoMudar(cbxPagCodigo, &QComboBox::currentIndexChanged, &TFrmPosPrinterConfig::cbxPagCodigoChange);
    aoMudar(seColunas, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seColunasChange);
    aoMudar(seEspLinhas, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seEspLinhasChange);
    aoMudar(seLinhasBuffer, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seLinhasBufferChange);
    aoMudar(seLinhasPular, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seLinhasPularChange);
    // The boxes of a group share one handler, which copies the whole group to the driver whichever
    // of them changed.
    for (QSpinBox *s : {seBarrasLargura, seBarrasAltura})
        aoMudar(s, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seBarrasChange);
    for (QSpinBox *s : {seQRCodeTipo, seQRCodeLarguraModulo, seQRCodeErrorLevel})
        aoMudar(s, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seQRCodeChange);
    for (QSpinBox *s : {seLogoKC1, seLogoKC2, seLogoFatorX, seLogoFatorY})
        aoMudar(s, &QSpinBox::valueChanged, &TFrmPosPrinterConfig::seLogoChange);

    // Has to stay last: it fills the controls created above, and it relies on m_lendo to hold back
    // the handlers just connected.
    LerConfig();
}

TFrmPosPrinterConfig::~TFrmPosPrinterConfig()
{
    // The port must be released with the form, but an exception leaving a destructor ends the
    // program, so a failure to close is dropped.
    try {
        DAZuPosPrinter1.Desativar();
    } catch (...) {
    }
}

// Moves the file's settings to the controls and from there to the driver. The driver is set from
// the controls and not from the file, so it gets the values as the controls limited them: a TIPO
// of 0 in the file reaches the driver as 1.
void TFrmPosPrinterConfig::LerConfig()
{
    // Read before m_lendo is raised, because a damaged file throws here and would otherwise leave
    // the change handlers switched off.
    const LayoutImpressora l = LerLayoutImpressora(arquivo, LayoutImpressora::PadraoConfiguracao());
    // Without the flag each assignment below would run its handler and send the driver a
    // half-loaded mixture of old and new settings.
    m_lendo = true;
    cbxModelo->setCurrentIndex(platform::ModeloDeOrdinal(l.MODELO));
    edLog->setText(l.ARQLOG);
    seLinhasBuffer->setValue(l.LINHASBUFFER);
    seLinhasPular->setValue(l.LINHASPULAR);
    seEspLinhas->setValue(l.ESPACOENTRELINHAS);
    seColunas->setValue(l.COLUNAS);
    chControlePorta->setChecked(l.CONTROLEPORTA);
    chTraduzirTags->setChecked(l.TRADUZIRTAGS);
    chIgnorarTags->setChecked(l.IGNORARTAGS);
    cbxPagCodigo->setCurrentIndex(platform::PaginaCodigoDeOrdinal(l.PAGINADECODIGO));
    chHRI->setChecked(l.HRI);
    seBarrasLargura->setValue(l.LARGURA);
    seBarrasAltura->setValue(l.ALTURA);
    seQRCodeTipo->setValue(l.TIPO);
    seQRCodeLarguraModulo->setValue(l.LARGURAMODULO);
    seQRCodeErrorLevel->setValue(l.ERRORLEVEL);
    seLogoKC1->setValue(l.KC1);
    seLogoKC2->setValue(l.KC2);
    seLogoFatorX->setValue(l.FATORX);
    seLogoFatorY->setValue(l.FATORY);
    // The saved port is always offered first.
    if (cbxPorta->count() == 0)
        cbxPorta->addItem(QString());
    cbxPorta->setItemText(0, l.PORTA);
    cbxPorta->setCurrentIndex(0);
    cbxPorta->setEditText(l.PORTA);
    // Lowered only after the last control is filled; from here on the user's edits reach the
    // driver.
    m_lendo = false;
    // The screen's driver follows the controls.
    AplicaLayoutImpressora(DAZuPosPrinter1, LayoutDaTela(), 0);
}

// The counterpart of LerConfig: a setting has to appear in both. One left out here keeps the zero
// or false of a fresh LayoutImpressora and would overwrite the file's value at the next save,
// since saving writes the whole layout.
LayoutImpressora TFrmPosPrinterConfig::LayoutDaTela() const
{
    LayoutImpressora l;
    l.MODELO = cbxModelo->currentIndex();
    // The text in the edit line, which need not be an entry of the list.
    l.PORTA = cbxPorta->currentText();
    l.ARQLOG = edLog->text();
    l.LINHASBUFFER = seLinhasBuffer->value();
    l.LINHASPULAR = seLinhasPular->value();
    l.ESPACOENTRELINHAS = seEspLinhas->value();
    l.COLUNAS = seColunas->value();
    l.CONTROLEPORTA = chControlePorta->isChecked();
    l.TRADUZIRTAGS = chTraduzirTags->isChecked();
    l.IGNORARTAGS = chIgnorarTags->isChecked();
    l.PAGINADECODIGO = cbxPagCodigo->currentIndex();
    l.HRI = chHRI->isChecked();
    l.LARGURA = seBarrasLargura->value();
    l.ALTURA = seBarrasAltura->value();
    l.TIPO = seQRCodeTipo->value();
    l.LARGURAMODULO = seQRCodeLarguraModulo->value();
    l.ERRORLEVEL = seQRCodeErrorLevel->value();
    l.KC1 = seLogoKC1->value();
    l.KC2 = seLogoKC2->value();
    l.FATORX = seLogoFatorX->value();
    l.FATORY = seLogoFatorY->value();
    return l;
}

void TFrmPosPrinterConfig::GravarConfig()
{
    // Saves what the controls show, not what the driver holds, so a value without a change
    // handler, such as a check box, is kept even if the printer was never activated.
    GravarLayoutImpressora(arquivo, LayoutDaTela());
}

// Puts the driver's model and port back on the screen, after a refused change or when the driver
// may hold the port differently from what was typed. The flag prevents a loop in which
// cbxPortaChange sets the text and the text change calls cbxPortaChange again. It is cleared at
// the end without regard to its earlier value, so this must not be called while LerConfig is
// filling the controls.
void TFrmPosPrinterConfig::mostraModeloPorta()
{
    m_lendo = true;
    cbxModelo->setCurrentIndex(DAZuPosPrinter1.Modelo());
    cbxPorta->setEditText(DAZuPosPrinter1.Porta());
    m_lendo = false;
}

// Applies the controls to the driver, opens the port and saves the layout. Gives true only when
// these steps went through; on a failure the user has already seen the message, so callers simply
// stop.
bool TFrmPosPrinterConfig::ativa()
{
    // Keeps the user from pressing buttons or editing values while the port is being opened, which
    // may take a while.
    setEnabled(false);
    bool ok = false;
    try {
        // Closed first so that the model and the port are not exchanged under an open connection.
        if (DAZuPosPrinter1.Ativo())
            DAZuPosPrinter1.Desativar();
        AplicaLayoutImpressora(DAZuPosPrinter1, LayoutDaTela(), 0);
        DAZuPosPrinter1.Ativar();
        // The serial settings stay locked while the port is open; btAtivarClick unlocks them after
        // closing it.
        btSerial->setEnabled(false);
        btAtivar->setText(QStringLiteral("Desativar"));
        // Comes after Ativar, so a port that failed to open is not saved at this point.
        GravarConfig();
        ok = true;
    } catch (const std::exception &e) {
        core::MessageRequest req;
        req.title = QStringLiteral("Atenção");
        req.icon = core::MsgIcon::Error;
        req.text = QStringLiteral("Erro ao ativar a porta da impressora, verifique a porta!!! Detalhe do erro:\n")
                   + QString::fromUtf8(e.what());
        core::dialogs().message(req, this);
    }
    // Runs after success and after a reported failure alike, so that the form becomes usable again
    // and shows the model and port the driver ended up with.
    setEnabled(true);
    mostraModeloPorta();
    return ok;
}

void TFrmPosPrinterConfig::btAtivarClick()
{
    // The driver's state decides, not the button's caption, so the button also works as a switch
    // after a print has activated the printer.
    if (!DAZuPosPrinter1.Ativo()) {
        ativa();
        return;
    }
    // The caption and the serial button change only once the driver has closed; if closing throws,
    // they still show an active printer.
    DAZuPosPrinter1.Desativar();
    btAtivar->setText(QStringLiteral("Ativar"));
    btSerial->setEnabled(true);
}

void TFrmPosPrinterConfig::btSerialClick()
{
    TfrConfiguraSerial dlg(this);
    // The dialog edits its own Device, filled from the driver. Cancelling it therefore leaves the
    // driver and the port box as they were.
    dlg.Device.Porta = DAZuPosPrinter1.Porta();
    dlg.Device.setParamsString(DAZuPosPrinter1.ParamsSerial());
    if (core::dialogs().exec(&dlg) != QDialog::Accepted)
        return;
    // There is no setPorta call here because a changed text runs cbxPortaChange, which hands the
    // port to the driver. The serial parameters follow once the new port is in place.
    cbxPorta->setEditText(dlg.Device.Porta);
    DAZuPosPrinter1.setParamsSerial(dlg.Device.ParamsString());
}

void TFrmPosPrinterConfig::btImprimirClick()
{
    // The activation is tried only when the driver is inactive. It also saves the layout, so a
    // first test print stores the current settings.
    if (!DAZuPosPrinter1.Ativo() && !ativa())
        return;
    DAZuPosPrinter1.Imprimir(mImp->toPlainText());
}

void TFrmPosPrinterConfig::btLimparClick()
{
    mImp->clear();
}

void TFrmPosPrinterConfig::adicionaTexto(const QString &texto)
{
    // Added below what is already there, so several samples can be collected, edited and printed
    // in one go; btLimpar empties the box.
    mImp->appendPlainText(texto);
}

// Builds the font sample from the driver's column counts, which follow the controls even before
// activation. Each font gets its column count and a ruler of exactly that length, up to 80: a
// ruler that wraps or stops short on the paper shows that the column setting does not suit the
// printer.
QString TFrmPosPrinterConfig::TextoFormatacao() const
{
    const TDAZuPosPrinter &d = DAZuPosPrinter1;
    const int normal = d.ColunasFonteNormal(), expandida = d.ColunasFonteExpandida(),
              condensada = d.ColunasFonteCondensada();
    return linhas({QStringLiteral("</zera>"),
                   QStringLiteral("</linha_dupla>"),
                   QStringLiteral("FONTE NORMAL: %1 Colunas").arg(normal),
                   kRegua.left(normal),
                   QStringLiteral("<e>EXPANDIDO: %1 Colunas").arg(expandida),
                   kRegua.left(expandida) + QStringLiteral("</e>"),
                   QStringLiteral("<c>CONDENSADO: %1 Colunas").arg(condensada),
                   kRegua.left(condensada) + QStringLiteral("</c>"),
                   QStringLiteral("</linha_simples>"),
                   QStringLiteral("<n>FONTE NEGRITO</n>"),
                   QStringLiteral("<in>FONTE INVERTIDA</in>"),
                   QStringLiteral("<s>FONTE SUBLINHADA</s>"),
                   QStringLiteral("<i>FONTE ITALICO</i>"),
                   QStringLiteral("</fn>FONTE A (NORMAL)"),
                   QStringLiteral("<c>FONTE B (CONDENSADA)</c>"),
                   QStringLiteral("</fn></linha_dupla>"),
                   QStringLiteral("</corte_total>")});
}

// Combines four styles with three alignments into twelve lines. The alignment tag comes first and
// the style encloses only the text, as in "</ce><e>EXPANDIDO CENTRALIZADO</e>".
QString TFrmPosPrinterConfig::TextoAlinhamento() const
{
    QStringList l = {QStringLiteral("</zera>"), QStringLiteral("</linha_dupla>"), QStringLiteral("<n>ALINHAMENTO</n>")};
    const struct {
        const char *tag;
        const char *nome;
    } alinhamentos[] = {{"</ae>", "ESQUERDA"}, {"</ce>", "CENTRALIZADO"}, {"</ad>", "A DIREITA"}};
    const struct {
        const char *abre, *fecha, *nome;
    } estilos[] = {{"", "", "NORMAL"}, {"<e>", "</e>", "EXPANDIDO"}, {"<c>", "</c>", "CONDENSADO"}, {"<n>", "</n>", "NEGRITO"}};
    for (const auto &e : estilos)
        for (const auto &a : alinhamentos)
            l << QString::fromLatin1(a.tag) + QString::fromLatin1(e.abre) + QString::fromLatin1(e.nome)
                     + QLatin1Char(' ') + QString::fromLatin1(a.nome) + QString::fromLatin1(e.fecha);
    // The last sample line is aligned right, so the left alignment is restored before the closing
    // rule.
    l << QStringLiteral("</ae></linha_dupla>") << QStringLiteral("</corte_total>");
    return linhas(l);
}

// Gives two lines per bar code type: the name with the data in plain text, then the same data
// between the type's tags, so the printed code can be compared with what it should contain.
QString TFrmPosPrinterConfig::TextoCodigoBarras() const
{
    // EAN 8, EAN 13 and UPC-A are given 7, 12 and 11 digits, one fewer than the full code, which
    // ends in a check digit. The Codabar data carries its start and stop letters, the A at each
    // end.
    const struct {
        const char *tag, *nome, *dados;
    } codigos[] = {
        {"ean8", "EAN 8", "1234567"},        {"ean13", "EAN 13", "123456789012"},
        {"std", "2 de 5 Standard", "1234567890"}, {"inter", "2 de 5 Interleaved", "1234567890"},
        {"code11", "Code 11", "1234567890"}, {"code39", "Code 39", "ABCDE12345"},
        {"code93", "Code 93", "ABC123abc"},  {"code128", "Code 128", "$-=+ABC123abc^~{}"},
        {"upca", "UPC-A", "12345678901"},    {"codabar", "Codabar", "A123456A"},
        {"msi", "MSI", "1234567890"},
    };
    QStringList l = {QStringLiteral("</zera>"), QStringLiteral("</linha_dupla>"),
                     QStringLiteral("<n>CÓDIGOS DE BARRAS</n>")};
    for (const auto &c : codigos) {
        const QString tag = QString::fromLatin1(c.tag), dados = QString::fromLatin1(c.dados);
        l << QString::fromUtf8(c.nome) + QStringLiteral(": ") + dados;
        // For the first entry this gives "<ean8>1234567</ean8>".
        l << QLatin1Char('<') + tag + QLatin1Char('>') + dados + QStringLiteral("</") + tag + QLatin1Char('>');
    }
    l << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte_total>");
    return linhas(l);
}

// Writes the driver's current QR settings into the sample as tags, followed by one code for each
// alignment. The numbers are taken when the button is pressed; changing the boxes later does not
// alter text already in the test box.
QString TFrmPosPrinterConfig::TextoQRCode() const
{
    const TDAZuPosPrinter &d = DAZuPosPrinter1;
    return linhas({QStringLiteral("</zera>"),
                   QStringLiteral("</linha_dupla>"),
                   QStringLiteral("<qrcode_tipo>%1</qrcode_tipo>").arg(d.ConfigQRCode.Tipo),
                   QStringLiteral("<qrcode_largura>%1</qrcode_largura>").arg(d.ConfigQRCode.LarguraModulo),
                   QStringLiteral("<qrcode_error>%1</qrcode_error>").arg(d.ConfigQRCode.ErrorLevel),
                   QStringLiteral("</ae>QRCode a esquerda"),
                   QStringLiteral("<qrcode>https://www.debian.org</qrcode>"),
                   QStringLiteral("</ce>QRCode centralizado"),
                   QStringLiteral("<qrcode>https://www.qt.io</qrcode>"),
                   QStringLiteral("</ad>QRCode a direita"),
                   QStringLiteral("<qrcode>https://www.postgresql.org</qrcode>"),
                   QStringLiteral("</ae></linha_dupla>"),
                   QStringLiteral("</corte_total>")});
}

QString TFrmPosPrinterConfig::TextoLogo() const
{
    const TDAZuPosPrinter &d = DAZuPosPrinter1;
    // The settings are printed as plain text beside the logo, so that a slip shows which key codes
    // and factors produced it.
    return linhas({QStringLiteral("</zera>"), QStringLiteral("</ce>LOGO"),
                   QStringLiteral("KC1: %1 KC2: %2 Fator X: %3 Fator Y: %4")
                       .arg(d.ConfigLogo.KeyCode1)
                       .arg(d.ConfigLogo.KeyCode2)
                       .arg(d.ConfigLogo.FatorX)
                       .arg(d.ConfigLogo.FatorY),
                   QStringLiteral("</logo>"), QStringLiteral("</ae>"), QStringLiteral("</corte_total>")});
}

// Four malformed tags to try the driver's tag handling with: an unknown name, an empty name,
// doubled brackets and blanks inside the brackets.
QString TFrmPosPrinterConfig::TextoTagsInvalidas() const
{
    return linhas({QStringLiteral("</zera>"), QStringLiteral("</linha_dupla>"), QStringLiteral("<n>TAGS INVÁLIDAS</n>"),
                   QStringLiteral("<INVALIDA>Tag desconhecida</INVALIDA>"), QStringLiteral("<>Tag vazia</>"),
                   QStringLiteral("<<n>>Tag dupla"), QStringLiteral("< n >Tag com espaços</ n >"),
                   QStringLiteral("</linha_dupla>"), QStringLiteral("</corte_total>")});
}

// Accented Portuguese letters: if the chosen code page differs from the one the printer uses, they
// come out as other characters.
QString TFrmPosPrinterConfig::TextoPaginaCodigo() const
{
    return linhas({QStringLiteral("</zera>"), QStringLiteral("</linha_dupla>"), QStringLiteral("<n>PÁGINA DE CÓDIGO</n>"),
                   QStringLiteral("ÁÉÍÓÚáéíóúçÇãõÃÕÊêÀà"), QStringLiteral("</linha_dupla>"),
                   QStringLiteral("</corte_total>")});
}

// These buttons only build text from the driver's present settings and add it to the test box;
// nothing goes to the printer until btImprimir is pressed.
void TFrmPosPrinterConfig::btTagsFormatacaoClick() { adicionaTexto(TextoFormatacao()); }
void TFrmPosPrinterConfig::btTagsAlinhamentoClick() { adicionaTexto(TextoAlinhamento()); }
void TFrmPosPrinterConfig::btTagCodBarrasClick() { adicionaTexto(TextoCodigoBarras()); }
void TFrmPosPrinterConfig::btTagQRCodeClick() { adicionaTexto(TextoQRCode()); }
void TFrmPosPrinterConfig::btTagLogoClick() { adicionaTexto(TextoLogo()); }
void TFrmPosPrinterConfig::btTagsInvalidasClick() { adicionaTexto(TextoTagsInvalidas()); }
void TFrmPosPrinterConfig::btTagPaginaCodigoClick() { adicionaTexto(TextoPaginaCodigo()); }

// Sends the formatting sample straight to the driver, one call per line, leaving the test box out
// of it. Some tags open on one line and close on the next, such as <e> around the expanded ruler,
// so the style has to last from one call to the following one.
void TFrmPosPrinterConfig::btTesteLinhaALinhaClick()
{
    if (!DAZuPosPrinter1.Ativo() && !ativa())
        return;
    const QStringList l = TextoFormatacao().split(QLatin1Char('\n'));
    for (const QString &linha : l)
        DAZuPosPrinter1.Imprimir(linha, true);
}

void TFrmPosPrinterConfig::btHelpClick()
{
    adicionaTexto(TDAZuPosPrinter::TagsValidas().join(QLatin1Char('\n')));
}

void TFrmPosPrinterConfig::btLerInfoClick()
{
    adicionaTexto(DAZuPosPrinter1.LerInfoImpressora());
}

void TFrmPosPrinterConfig::btLerStatusClick()
{
    const platform::TDAZuPosStatusSet status = DAZuPosPrinter1.LerStatusImpressora();
    // An empty set means that no condition was reported, which is told in words so that the button
    // visibly does something.
    if (status.isEmpty()) {
        adicionaTexto(QStringLiteral("Nennhum Erro encontrado"));
        return;
    }
    // The names are looked up by the status value, so their order must match the enumeration. A
    // value beyond the list gives an empty text, since value() does not fail on a bad index.
    const QStringList nomes = platform::NomesStatus();
    QStringList ativos;
    for (platform::TDAZuPosStatus s : status)
        ativos << nomes.value(s);
    adicionaTexto(ativos.join(QStringLiteral(", ")));
}

void TFrmPosPrinterConfig::btGavetaClick()
{
    DAZuPosPrinter1.AbrirGaveta(1);
}

// When the driver refuses the model, the screen goes back to the driver's own, and the error
// travels on to the guard around the handler.
void TFrmPosPrinterConfig::cbxModeloChange()
{
    try {
        DAZuPosPrinter1.setModelo(platform::ModeloDeOrdinal(cbxModelo->currentIndex()));
    } catch (...) {
        mostraModeloPorta();
        throw;
    }
}

// Runs at each change of the text, typed or picked. The box is refreshed from the driver after
// success as well as after a refusal, so it shows the port as the driver keeps it.
void TFrmPosPrinterConfig::cbxPortaChange()
{
    try {
        DAZuPosPrinter1.setPorta(cbxPorta->currentText());
    } catch (...) {
        mostraModeloPorta();
        throw;
    }
    mostraModeloPorta();
}

void TFrmPosPrinterConfig::cbxPagCodigoChange()
{
    // The position in the list is converted to the driver's code page, the reverse of what
    // LerConfig does to select the entry.
    DAZuPosPrinter1.setPaginaDeCodigo(platform::PaginaCodigoDeOrdinal(cbxPagCodigo->currentIndex()));
}

// These four act at once, active or not: the column count set here is the basis for the next
// formatting sample.
void TFrmPosPrinterConfig::seColunasChange() { DAZuPosPrinter1.setColunasFonteNormal(seColunas->value()); }
void TFrmPosPrinterConfig::seEspLinhasChange() { DAZuPosPrinter1.setEspacoEntreLinhas(seEspLinhas->value()); }
void TFrmPosPrinterConfig::seLinhasBufferChange() { DAZuPosPrinter1.setLinhasBuffer(seLinhasBuffer->value()); }
void TFrmPosPrinterConfig::seLinhasPularChange() { DAZuPosPrinter1.setLinhasEntreCupons(seLinhasPular->value()); }

// The HRI box is not part of this group; it reaches the driver with the whole layout when the
// printer is activated.
void TFrmPosPrinterConfig::seBarrasChange()
{
    DAZuPosPrinter1.ConfigBarras.LarguraLinha = seBarrasLargura->value();
    DAZuPosPrinter1.ConfigBarras.Altura = seBarrasAltura->value();
}

// The driver's values change here, and TextoQRCode reads them back for its tags.
void TFrmPosPrinterConfig::seQRCodeChange()
{
    DAZuPosPrinter1.ConfigQRCode.Tipo = seQRCodeTipo->value();
    DAZuPosPrinter1.ConfigQRCode.LarguraModulo = seQRCodeLarguraModulo->value();
    DAZuPosPrinter1.ConfigQRCode.ErrorLevel = seQRCodeErrorLevel->value();
}

// Key codes are passed as numbers: 65 in the box stands for the character "A".
void TFrmPosPrinterConfig::seLogoChange()
{
    DAZuPosPrinter1.ConfigLogo.KeyCode1 = seLogoKC1->value();
    DAZuPosPrinter1.ConfigLogo.KeyCode2 = seLogoKC2->value();
    DAZuPosPrinter1.ConfigLogo.FatorX = seLogoFatorX->value();
    DAZuPosPrinter1.ConfigLogo.FatorY = seLogoFatorY->value();
}

// Saves without asking, so edits made since the last activation are kept too.
void TFrmPosPrinterConfig::FormClose()
{
    GravarConfig();
}

// Accepting, rejecting and closing a Qt dialog end here, so the layout is saved whatever the
// result; leaving with Esc does not discard the edits. The guard keeps a failed save from
// preventing the close.
void TFrmPosPrinterConfig::done(int r)
{
    core::guarded([this] { FormClose(); });
    core::TfrmPadrao::done(r);
}

// The notice only informs: the screen opens in the other print modes too, so a printer can be
// prepared before its mode is switched to ESC/POS.
void AbreConfigImpressora(const QString &nomeLogico, int modo, QWidget *parent)
{
    if (modo != mdEscPos)
        core::informacao(QStringLiteral("As configurações a seguir somente tem efeito para a impressora no modo ESC/POS!"),
                         QStringLiteral("Atenção"));
    // Lives only for this call. Its destructor deactivates the test driver, so the screen does not
    // hold on to the port after it closes.
    TFrmPosPrinterConfig f(parent, nomeLogico);
    core::dialogs().exec(&f);
}

} // namespace settings_print
