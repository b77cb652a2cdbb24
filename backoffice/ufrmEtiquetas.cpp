/*
 * Lets the user pick products, queue them for printing and send their labels to a label printer
 * through the DAZuETQ component. The constructor loads the products from `materiais` once into
 * m_produtos. The search boxes narrow them into m_filtrados, and the arrow buttons copy rows from
 * there into m_imprimir, the print queue. The grids mirror these two vectors row by row, so a
 * grid's current row is used directly as an index. A print first calls AtivarImpressora to pass
 * the form's settings to the component, then draws, prints and deactivates. The form's settings
 * are read from etq.ini on opening and written back when the dialog ends.
 */
#include "backoffice/ufrmEtiquetas.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "platform/PortasEtiqueta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace backoffice {

using namespace core;
using namespace platform;

namespace {

// These two are section names in etq.ini, shared by reading and writing. Changing one makes the
// settings already saved under it fall back to their defaults.
const QString kImpressora = QStringLiteral("IMPRESSORA");
const QString kImpressao = QStringLiteral("IMPRESSAO");

// Lenient reading: blank text, "1,5" or a number too large for an int gives `padrao`, while " 12 "
// gives 12 because the text is trimmed first.
int inteiro(const QLineEdit *ed, int padrao)
{
    bool ok = false;
    const int v = ed->text().trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// A text the component needs as a whole number.
int inteiroExigido(const QLineEdit *ed)
{
    bool ok = false;
    const int v = ed->text().trimmed().toInt(&ok);
    // Unlike inteiro, a blank or malformed field stops the caller here. The message quotes the
    // text as typed, before trimming.
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido.").arg(ed->text()).toStdString());
    return v;
}

// Narrow box for a number. It starts at "0" so that it already parses as an integer before any
// setting is loaded. `pai` owns it, as with any Qt child widget.
QLineEdit *campo(QWidget *pai, const QString &texto = QStringLiteral("0"))
{
    auto *ed = new QLineEdit(texto, pai);
    ed->setMaximumWidth(70);
    return ed;
}

} // namespace

// Shortens the four-decimal text to the digits that matter: "12,5000" becomes "12,5", and
// "10,0000" becomes "10," and then "10".
QString TextoPrecoEtiqueta(const Currency &preco)
{
    QString s = preco.toBr(4, false);
    // The loop ends at the decimal comma at the latest, so zeros of the whole part survive: the 0
    // of "10" is not cut.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

// LerConfiguracao and GravarConfiguracao both take the path from here, so they work on the same
// file.
QString TfrmEtiquetas::ArquivoConfiguracao()
{
    return appPath(QStringLiteral("etq.ini"));
}

// The order matters: the widgets must exist before the signals are connected, and both before
// LerConfiguracao fills the fields, because selecting a model already runs the handler that
// touches eAvanco and DAZuETQ.
TfrmEtiquetas::TfrmEtiquetas(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Impressão de Etiquetas"));
    auto *raiz = new QVBoxLayout(this);
    auto *gbImp = new QGroupBox(QStringLiteral("Impressora"), this);
    auto *fi = new QFormLayout(gbImp);
    cbModelo = new QComboBox(gbImp);
    // The items must stay in the order of TDAZuETQModelo, since AtivarImpressora casts the index
    // to that enum. The same holds for the DPI and BackFeed lists below. The index is also what
    // etq.ini stores, so reordering would change the meaning of saved settings.
    cbModelo->addItems({QStringLiteral("etqNenhum"), QStringLiteral("etqPpla"), QStringLiteral("etqPplb"),
                        QStringLiteral("etqZPLII"), QStringLiteral("etqEpl2"), QStringLiteral("etqEscLabel")});
    cbDPI = new QComboBox(gbImp);
    cbDPI->addItems({QStringLiteral("dpi203"), QStringLiteral("dpi300"), QStringLiteral("dpi600")});
    cbBackFeed = new QComboBox(gbImp);
    cbBackFeed->addItems({QStringLiteral("bfNone"), QStringLiteral("bfOn"), QStringLiteral("bfOff")});
    cbPadraoCodBarra = new QComboBox(gbImp);
    cbPadraoCodBarra->addItems({QStringLiteral("barEAN13"), QStringLiteral("barEAN8"), QStringLiteral("barSTANDARD"),
                                QStringLiteral("barINTERLEAVED"), QStringLiteral("barCODE128"), QStringLiteral("barCODE39"),
                                QStringLiteral("barCODE93"), QStringLiteral("barUPCA,"), QStringLiteral("barCODABAR"),
                                QStringLiteral("barMSI"), QStringLiteral("barCODE11")});
    cbPorta = new QComboBox(gbImp);
    cbPorta->setEditable(true);
    // The usual ports of label printers first (USB printer nodes, serial lines, the CUPS raw queues ZEBRA and
    // ARGOX), then the ports found on this machine, then a parallel port, a file and a network printer. A port
    // can also be typed.
    cbPorta->addItems({QStringLiteral("/dev/usb/lp0"), QStringLiteral("/dev/usb/lp1"), QStringLiteral("/dev/ttyS0"),
                       QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CUPS:ZEBRA"),
                       QStringLiteral("CUPS:ARGOX"), textoDigitePorta()});
    // findText skips a port that is already listed, so a detected port equal to one of the usual
    // ones appears once and keeps its earlier position.
    for (const QString &p : platform::PortasEtiquetaEncontradas()
                                + QStringList{QStringLiteral("/dev/lp0"), appPath(QStringLiteral("etiqueta.txt")),
                                              QStringLiteral("TCP:192.168.0.100:9100")})
        if (cbPorta->findText(p) < 0)
            cbPorta->addItem(p);
    // "Digite a porta" is no port: choosing it clears the box for the port to be typed.
    connect(cbPorta, &QComboBox::activated, this, [this](int i) {
        // `activated` fires when the user picks an item, not when code sets the index, so loading
        // the settings does not clear the box or move the focus.
        if (cbPorta->itemText(i) != textoDigitePorta())
            return;
        cbPorta->setEditText(QString());
        cbPorta->setFocus();
    });
    eTemperatura = campo(gbImp);
    eVelocidade = campo(gbImp);
    eVelocidade->setToolTip(QStringLiteral("Utilize '-1' para usar velocidade padrão da impressora"));
    eAvanco = campo(gbImp);
    ckMemoria = new QCheckBox(QStringLiteral("Limpar Memória"), gbImp);
    fi->addRow(QStringLiteral("Modelo:"), cbModelo);
    fi->addRow(QStringLiteral("DPI Impressora:"), cbDPI);
    fi->addRow(QStringLiteral("BackFeed:"), cbBackFeed);
    fi->addRow(QStringLiteral("Padrão Cód. Barras"), cbPadraoCodBarra);
    fi->addRow(QStringLiteral("Porta:"), cbPorta);
    fi->addRow(QStringLiteral("Temperatura:"), eTemperatura);
    fi->addRow(QStringLiteral("Velocidade:"), eVelocidade);
    fi->addRow(QStringLiteral("Avanço Etq:"), eAvanco);
    fi->addRow(ckMemoria);

    auto *gbLayout = new QGroupBox(QStringLiteral("Impressão"), this);
    auto *gl = new QGridLayout(gbLayout);
    eCopias = campo(gbLayout);
    gl->addWidget(new QLabel(QStringLiteral("Nº Copias"), gbLayout), 0, 0);
    gl->addWidget(eCopias, 0, 1);
    ckDescricao = new QCheckBox(QStringLiteral("Imprimir Descrição"), gbLayout);
    ckCodDesc = new QCheckBox(QStringLiteral("Imprimir Código +"), gbLayout);
    ckCodigo = new QCheckBox(QStringLiteral("Imprimir Código"), gbLayout);
    ckGTIN = new QCheckBox(QStringLiteral("Imprimir Código de Barras"), gbLayout);
    ckPreco = new QCheckBox(QStringLiteral("Imprimir Preço (R$ + Valor)"), gbLayout);
    EditFonte1 = campo(gbLayout);
    EditFonte2 = campo(gbLayout);
    EditFonte4 = campo(gbLayout);
    // Row order of the layout grid: description, code, barcode, price. Index i of the Edit arrays
    // follows it, and so do the key suffixes 1 to 4 in etq.ini. The barcode row has no font box,
    // hence the nullptr.
    QCheckBox *cks[4] = {ckDescricao, ckCodigo, ckGTIN, ckPreco};
    QLineEdit *fontes[4] = {EditFonte1, EditFonte2, nullptr, EditFonte4};
    const QStringList titulos{QStringLiteral("Fonte"), QStringLiteral("Sub Fonte"), QStringLiteral("Mult H"),
                              QStringLiteral("Mult V"), QStringLiteral("Vertical"), QStringLiteral("Horizontal")};
    for (int c = 0; c < titulos.size(); ++c)
        gl->addWidget(new QLabel(titulos[c], gbLayout), 1, c + 1);
    for (int i = 0; i < 4; ++i) {
        gl->addWidget(cks[i], i + 2, 0);
        if (fontes[i])
            gl->addWidget(fontes[i], i + 2, 1);
        // Each entry points to one of the member arrays, so the assignment below fills the members
        // themselves. For example, i = 1 and g = 0 creates EditSub[1], the sub-font of the code
        // row, at grid row 3, column 2, under "Sub Fonte". Rows 0 and 1 hold the copies box and
        // the titles.
        QLineEdit **grupos[5] = {EditSub, EditMultH, EditMultV, EditVertical, EditHorizontal};
        for (int g = 0; g < 5; ++g) {
            grupos[g][i] = campo(gbLayout);
            gl->addWidget(grupos[g][i], i + 2, g + 2);
        }
    }
    // Placed by hand below the four rows because this option has no font or position boxes.
    gl->addWidget(ckCodDesc, 6, 0);
    auto *topo = new QHBoxLayout;
    topo->addWidget(gbImp);
    topo->addWidget(gbLayout, 1);
    raiz->addLayout(topo);

    auto *gbPesq = new QGroupBox(QStringLiteral("Pesquisa"), this);
    auto *lp = new QHBoxLayout(gbPesq);
    // Also accepts empty text, which filtra needs in order to show the full list again.
    const auto digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    edPesqCodigo = new QLineEdit(gbPesq);
    edPesqCodigo->setValidator(digitos);
    edPesqDescricao = new QLineEdit(gbPesq);
    edPesqCodBarras = new QLineEdit(gbPesq);
    edPesqCodBarras->setValidator(digitos);
    lp->addWidget(new QLabel(QStringLiteral("Código"), gbPesq));
    lp->addWidget(edPesqCodigo);
    lp->addWidget(new QLabel(QStringLiteral("Descrição"), gbPesq));
    lp->addWidget(edPesqDescricao, 1);
    lp->addWidget(new QLabel(QStringLiteral("Código de Barras"), gbPesq));
    lp->addWidget(edPesqCodBarras);
    raiz->addWidget(gbPesq);

    auto *listas = new QHBoxLayout;
    const QStringList cab{QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Cód. Barras"),
                          QStringLiteral("Preço")};
    grdProdutos = new QTableWidget(0, 4, this);
    grdProdutos->setHorizontalHeaderLabels(cab);
    grdImprimir = new QTableWidget(0, 4, this);
    grdImprimir->setHorizontalHeaderLabels({cab[0], cab[1], QStringLiteral("Cód. Barra"), cab[3]});
    for (QTableWidget *g : {grdProdutos, grdImprimir}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    auto *meio = new QVBoxLayout;
    btAdiciona = new QPushButton(QStringLiteral(">"), this);
    btAdicionaTodos = new QPushButton(QStringLiteral(">>"), this);
    btRemove = new QPushButton(QStringLiteral("<"), this);
    btRemoveTodos = new QPushButton(QStringLiteral("<<"), this);
    for (QPushButton *b : {btAdiciona, btAdicionaTodos, btRemove, btRemoveTodos})
        meio->addWidget(b);
    listas->addWidget(grdProdutos, 1);
    listas->addLayout(meio);
    listas->addWidget(grdImprimir, 1);
    raiz->addLayout(listas, 1);
    auto *botoes = new QHBoxLayout;
    btEtiquetaSimples = new QPushButton(QStringLiteral("Etiqueta Simples"), this);
    btBlocoEtiquetas = new QPushButton(QStringLiteral("Bloco de Etiquetas"), this);
    botoes->addStretch();
    botoes->addWidget(btEtiquetaSimples);
    botoes->addWidget(btBlocoEtiquetas);
    raiz->addLayout(botoes);

    conecta(btAdiciona, this, &TfrmEtiquetas::btAdicionaClick);
    conecta(btAdicionaTodos, this, &TfrmEtiquetas::btAdicionaTodosClick);
    conecta(btRemove, this, &TfrmEtiquetas::btRemoveClick);
    conecta(btRemoveTodos, this, &TfrmEtiquetas::btRemoveTodosClick);
    conecta(btEtiquetaSimples, this, &TfrmEtiquetas::btEtiquetaSimplesClick);
    conecta(btBlocoEtiquetas, this, &TfrmEtiquetas::btBlocoEtiquetasClick);
    // textChanged also fires when code clears a box, so filtra is re-entered from its own clearing
    // and has to guard against it.
    for (QLineEdit *ed : {edPesqCodigo, edPesqDescricao, edPesqCodBarras})
        connect(ed, &QLineEdit::textChanged, this, [this, ed] { guarded([&] { filtra(ed); }); });
    // The advance applies to PPLA only, so its box is disabled for the other models. Deactivating
    // the component on a change keeps it from staying active with the previous model; the next
    // print activates it with the new one.
    connect(cbModelo, &QComboBox::currentIndexChanged, this, [this](int i) {
        eAvanco->setEnabled(i == int(TDAZuETQModelo::etqPpla));
        DAZuETQ.Desativar();
    });
    DAZuETQ.ArqLOG = appPath(QStringLiteral("log_imp_etq.log"));

    // Opening.
    cbDPI->setCurrentIndex(0);
    cbModelo->setCurrentIndex(int(TDAZuETQModelo::etqPpla));
    cbPorta->setCurrentIndex(0);
    LerConfiguracao();
    // Read once per opening: searches run on this copy in memory, so a product changed in the
    // database meanwhile shows up only when the dialog is opened again. The column order must
    // match the fields of Produto: code, description, barcode, price.
    const Result r = conexao().exec(QStringLiteral("select mat_001, mat_003, mat_004, mat_008 from materiais order by mat_001"));
    for (int i = 0; i < r.rowCount(); ++i)
        m_produtos.push_back({r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asString(),
                              r.field(i, 3).asCurrency()});
    m_filtrados = m_produtos;
    mostraProdutos();
}

TfrmEtiquetas::~TfrmEtiquetas() = default;

// Fills the form from etq.ini. Each key has a default, so a missing file or key still leaves
// usable values: 0 for numbers and list positions, checked for the boxes.
void TfrmEtiquetas::LerConfiguracao()
{
    QSettings ini(ArquivoConfiguracao(), QSettings::IniFormat);
    auto valor = [&ini](const QString &secao, const QString &chave, const QVariant &padrao) {
        return ini.value(secao + QLatin1Char('/') + chave, padrao);
    };
    // A position outside the list, such as 9 in a list of 3, falls back to the first item. This
    // also covers a saved port position when fewer ports are found on this run.
    auto indice = [&](QComboBox *cb, const QString &chave) {
        const int i = valor(kImpressora, chave, 0).toInt();
        cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : 0);
    };
    indice(cbModelo, QStringLiteral("MODELO"));
    // Set explicitly because currentIndexChanged does not fire when the stored model equals the
    // one already selected.
    eAvanco->setEnabled(cbModelo->currentIndex() == int(TDAZuETQModelo::etqPpla));
    indice(cbDPI, QStringLiteral("DPI"));
    indice(cbBackFeed, QStringLiteral("BACKFEED"));
    indice(cbPadraoCodBarra, QStringLiteral("PADRAOCB"));
    indice(cbPorta, QStringLiteral("PORTA"));
    // Passing through toInt turns text that is not a number into 0, so the box receives a valid
    // integer.
    eTemperatura->setText(QString::number(valor(kImpressora, QStringLiteral("TEMPERATURA"), 0).toInt()));
    eVelocidade->setText(QString::number(valor(kImpressora, QStringLiteral("VELOCIDADE"), 0).toInt()));
    eAvanco->setText(QString::number(valor(kImpressora, QStringLiteral("AVANCO"), 0).toInt()));
    ckMemoria->setChecked(valor(kImpressora, QStringLiteral("LIMPAMEMORIA"), true).toBool());
    eCopias->setText(QString::number(valor(kImpressao, QStringLiteral("COPIAS"), 0).toInt()));
    const std::pair<QCheckBox *, const char *> cks[] = {{ckDescricao, "IMP_DESCRICAO"}, {ckCodDesc, "IMP_CODDESCRICAO"},
                                                        {ckCodigo, "IMP_CODIGO"},       {ckGTIN, "IMP_BARRAS"},
                                                        {ckPreco, "IMP_PRECO"}};
    for (const auto &[ck, chave] : cks)
        ck->setChecked(valor(kImpressao, QLatin1String(chave), true).toBool());
    // Fonts are loaded and saved as plain text, unlike the other boxes, so a font named by a
    // letter is kept instead of becoming 0.
    const std::pair<QLineEdit *, const char *> fontes[] = {{EditFonte1, "FONTE1"}, {EditFonte2, "FONTE2"}, {EditFonte4, "FONTE4"}};
    for (const auto &[ed, chave] : fontes)
        ed->setText(valor(kImpressao, QLatin1String(chave), QStringLiteral("0")).toString());
    for (int i = 0; i < 4; ++i) {
        // Keys count from 1 while the arrays count from 0: the barcode row, i = 2, uses SUBFONTE3,
        // VERTICAL3 and so on.
        const QString n = QString::number(i + 1);
        const std::pair<QLineEdit *, QString> campos[] = {
            {EditSub[i], QStringLiteral("SUBFONTE") + n},       {EditMultH[i], QStringLiteral("MULT_HORIZONTAL") + n},
            {EditMultV[i], QStringLiteral("MULT_VERTICAL") + n}, {EditVertical[i], QStringLiteral("VERTICAL") + n},
            {EditHorizontal[i], QStringLiteral("HORIZONTAL") + n}};
        for (const auto &[ed, chave] : campos)
            ed->setText(QString::number(valor(kImpressao, chave, 0).toInt()));
    }
}

// Must write the same keys that LerConfiguracao reads. Lists are stored by position, and numeric
// boxes go through inteiro, so a blank or invalid box is saved as 0 instead of stopping the save.
void TfrmEtiquetas::GravarConfiguracao()
{
    QSettings ini(ArquivoConfiguracao(), QSettings::IniFormat);
    auto grava = [&ini](const QString &secao, const QString &chave, const QVariant &v) {
        ini.setValue(secao + QLatin1Char('/') + chave, v);
    };
    grava(kImpressora, QStringLiteral("MODELO"), cbModelo->currentIndex());
    grava(kImpressora, QStringLiteral("DPI"), cbDPI->currentIndex());
    grava(kImpressora, QStringLiteral("BACKFEED"), cbBackFeed->currentIndex());
    grava(kImpressora, QStringLiteral("PADRAOCB"), cbPadraoCodBarra->currentIndex());
    // A typed port has no position in the list and is not remembered.
    grava(kImpressora, QStringLiteral("PORTA"), std::max(0, cbPorta->findText(cbPorta->currentText())));
    grava(kImpressora, QStringLiteral("TEMPERATURA"), inteiro(eTemperatura, 0));
    grava(kImpressora, QStringLiteral("VELOCIDADE"), inteiro(eVelocidade, 0));
    grava(kImpressora, QStringLiteral("AVANCO"), inteiro(eAvanco, 0));
    grava(kImpressora, QStringLiteral("LIMPAMEMORIA"), ckMemoria->isChecked());
    grava(kImpressao, QStringLiteral("COPIAS"), inteiro(eCopias, 0));
    grava(kImpressao, QStringLiteral("IMP_DESCRICAO"), ckDescricao->isChecked());
    grava(kImpressao, QStringLiteral("IMP_CODDESCRICAO"), ckCodDesc->isChecked());
    grava(kImpressao, QStringLiteral("IMP_CODIGO"), ckCodigo->isChecked());
    grava(kImpressao, QStringLiteral("IMP_BARRAS"), ckGTIN->isChecked());
    grava(kImpressao, QStringLiteral("IMP_PRECO"), ckPreco->isChecked());
    grava(kImpressao, QStringLiteral("FONTE1"), EditFonte1->text());
    grava(kImpressao, QStringLiteral("FONTE2"), EditFonte2->text());
    grava(kImpressao, QStringLiteral("FONTE4"), EditFonte4->text());
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        grava(kImpressao, QStringLiteral("SUBFONTE") + n, inteiro(EditSub[i], 0));
        grava(kImpressao, QStringLiteral("MULT_HORIZONTAL") + n, inteiro(EditMultH[i], 0));
        grava(kImpressao, QStringLiteral("MULT_VERTICAL") + n, inteiro(EditMultV[i], 0));
        grava(kImpressao, QStringLiteral("VERTICAL") + n, inteiro(EditVertical[i], 0));
        grava(kImpressao, QStringLiteral("HORIZONTAL") + n, inteiro(EditHorizontal[i], 0));
    }
    ini.sync();
}

// QDialog passes accept, reject and the closing of the window through here, so the settings are
// saved however the dialog ends; there is no way to leave and discard them.
void TfrmEtiquetas::done(int r)
{
    guarded([&] { GravarConfiguracao(); });
    QDialog::done(r);
}

// Filters by one box at a time: the box being typed in wins and the other two are emptied. Empty
// text lists all products.
void TfrmEtiquetas::filtra(QLineEdit *origem)
{
    if (m_filtrando)
        return;
    // Clearing the other boxes emits textChanged and calls filtra again. Without this flag the
    // nested call would clear `origem` in turn and wipe what the user is typing.
    m_filtrando = true;
    for (QLineEdit *ed : {edPesqCodigo, edPesqDescricao, edPesqCodBarras})
        if (ed != origem)
            ed->clear();
    m_filtrando = false;
    const QString texto = origem->text().trimmed();
    m_filtrados.clear();
    for (const Produto &p : m_produtos) {
        bool passa = texto.isEmpty();
        // The code must match exactly, and going through a number drops leading zeros: "007" finds
        // product 7 but not 70. Description, ignoring case, and barcode match on any part of the
        // text.
        if (!passa && origem == edPesqCodigo)
            passa = QString::number(p.codigo) == QString::number(texto.toLongLong());
        else if (!passa && origem == edPesqDescricao)
            passa = p.descricao.contains(texto, Qt::CaseInsensitive);
        else if (!passa)
            passa = p.codBarra.contains(texto);
        if (passa)
            m_filtrados.push_back(p);
    }
    mostraProdutos();
}

// Rebuilds the grid in the order of m_filtrados, which btAdicionaClick relies on to turn the
// current row into a product. The first row is selected so that ">" has a product to act on
// straight away.
void TfrmEtiquetas::mostraProdutos()
{
    grdProdutos->setRowCount(int(m_filtrados.size()));
    for (int i = 0; i < int(m_filtrados.size()); ++i) {
        const Produto &p = m_filtrados[size_t(i)];
        const QStringList c{QString::number(p.codigo), p.descricao, p.codBarra, p.preco.toBr(2)};
        for (int k = 0; k < 4; ++k)
            grdProdutos->setItem(i, k, new QTableWidgetItem(c[k]));
    }
    if (!m_filtrados.empty())
        grdProdutos->setCurrentCell(0, 0);
}

// Rebuilds the print grid from m_imprimir and selects `linhaAtual`, moved into range if needed.
void TfrmEtiquetas::mostraImprimir(int linhaAtual)
{
    grdImprimir->setRowCount(int(m_imprimir.size()));
    for (int i = 0; i < int(m_imprimir.size()); ++i) {
        const Produto &p = m_imprimir[size_t(i)];
        const QStringList c{QString::number(p.codigo), p.descricao, p.codBarra, p.preco.toBr(2)};
        for (int k = 0; k < 4; ++k)
            grdImprimir->setItem(i, k, new QTableWidgetItem(c[k]));
    }
    // After removing the last of three products, linhaAtual is 2 and two rows remain, so the clamp
    // selects row 1. The empty check must come first: the upper bound would be -1, and std::clamp
    // requires it not to be below the lower one.
    if (!m_imprimir.empty())
        grdImprimir->setCurrentCell(std::clamp(linhaAtual, 0, int(m_imprimir.size()) - 1), 0);
}

void TfrmEtiquetas::btAdicionaClick()
{
    const int i = grdProdutos->currentRow();
    if (i < 0 || i >= int(m_filtrados.size()))
        return;
    // Works on a copy, so shortening the barcode below leaves the search list with the full one.
    Produto p = m_filtrados[size_t(i)];
    // A product enters the queue once, identified by its code; adding it again does nothing. More
    // labels of the same product come from the number of copies.
    for (const Produto &j : m_imprimir)
        if (j.codigo == p.codigo)
            return;
    // The queue holds at most the first 14 characters of the barcode, and that is what gets
    // printed.
    p.codBarra = p.codBarra.left(14);
    m_imprimir.push_back(p);
    mostraImprimir(int(m_imprimir.size()) - 1);
}

// Adds what the current search shows, not the whole product table. Each row is made current and
// passed through btAdicionaClick, so the duplicate check and the barcode limit apply here too.
void TfrmEtiquetas::btAdicionaTodosClick()
{
    for (int i = 0; i < int(m_filtrados.size()); ++i) {
        grdProdutos->setCurrentCell(i, 0);
        btAdicionaClick();
    }
}

void TfrmEtiquetas::btRemoveClick()
{
    const int i = grdImprimir->currentRow();
    if (i < 0 || i >= int(m_imprimir.size()))
        return;
    m_imprimir.erase(m_imprimir.begin() + i);
    // The same index now points to the product that followed the removed one, so repeated clicks
    // remove consecutive rows.
    mostraImprimir(i);
}

void TfrmEtiquetas::btRemoveTodosClick()
{
    m_imprimir.clear();
    mostraImprimir(0);
}

// Blank or invalid text counts as one copy, while a typed 0 is passed on as 0.
int TfrmEtiquetas::copias() const
{
    return inteiro(eCopias, 1);
}

// Reads the box even while it is disabled, so the value left there is also passed on for models
// other than PPLA.
int TfrmEtiquetas::avanco() const
{
    return inteiro(eAvanco, 0);
}

// Passes the form's settings to the component and activates it. Both print buttons call this
// first, since ImprimeEtiqueta takes the model from the component and not from the combo box.
void TfrmEtiquetas::AtivarImpressora()
{
    // Starts from an inactive component, including after an earlier print that threw before
    // reaching its own Desativar.
    DAZuETQ.Desativar();
    // A combo box without a selection reports -1; the max turns that into the first enum value.
    DAZuETQ.DPI = TDAZuETQDPI(std::max(0, cbDPI->currentIndex()));
    DAZuETQ.Modelo = TDAZuETQModelo(std::max(0, cbModelo->currentIndex()));
    DAZuETQ.BackFeed = TDAZuETQBackFeed(std::max(0, cbBackFeed->currentIndex()));
    DAZuETQ.Porta = cbPorta->currentText();
    DAZuETQ.LimparMemoria = ckMemoria->isChecked();
    // An invalid temperature or speed throws here, before Ativar, so nothing is printed and the
    // component stays inactive. A negative speed such as -1 is accepted and passed on.
    DAZuETQ.Temperatura = inteiroExigido(eTemperatura);
    DAZuETQ.Velocidade = inteiroExigido(eVelocidade);
    DAZuETQ.Unidade = TDAZuETQUnidade::etqMilimetros;
    DAZuETQ.Ativar();
}

// Draws one label with a fixed layout chosen by the active model: one for ZPL II, a coloured one
// for EscLabel and a common one for the rest. It only issues the drawing calls; the callers decide
// on copies and send the job.
void TfrmEtiquetas::ImprimeEtiqueta(const Produto &p)
{
    using O = TDAZuETQOrientacao;
    const TDAZuETQModelo m = DAZuETQ.Modelo;
    // An empty Produto, which btEtiquetaSimplesClick passes when no row is selected, gets no price
    // text, so the label shows "R$" without a value. A product with code 0 but a description still
    // gets its price.
    const QString preco = p.codigo == 0 && p.descricao.isEmpty() ? QString() : TextoPrecoEtiqueta(p.preco);
    if (m == TDAZuETQModelo::etqZPLII) {
        DAZuETQ.ImprimirCaixa(3, 3, 90, 5, 5, 0, 4);
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("T"), 10, 10, 3, 3, p.descricao, 0, true);
        DAZuETQ.ImprimirBarras(O::orNormal, TDAZuETQBarra::barEAN13, 2, 2, 13, 5, p.codBarra, 10, true);
        DAZuETQ.ImprimirCaixa(13, 32, 56, 17, 1, 1, 0);
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("G"), 40, 80, 18, 35, QStringLiteral("R$"));
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("G"), 55, 100, 15, 50, preco);
    } else if (m == TDAZuETQModelo::etqEscLabel) {
        // The colour calls apply to the drawing that follows them, so their order matters:
        // DefinirCorPadrao comes after each box so that the text is drawn in the default colours.
        DAZuETQ.DefinirCor(0xFF0000, 255, 0x00FFFF, 200);
        DAZuETQ.ImprimirCaixa(2, 1, 85, 7, 7, 0, 4);
        DAZuETQ.DefinirCorPadrao();
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("T"), 9, 9, 3, 3, p.descricao, 0, true);
        DAZuETQ.DefinirCor(0x0000FF, 255, 0xFFFFFF, 0);
        DAZuETQ.ImprimirBarras(O::orNormal, TDAZuETQBarra::barEAN13, 2, 2, 15, 5, p.codBarra, 10, true);
        DAZuETQ.DefinirCor(0, 255, 0x008000, 150);
        DAZuETQ.ImprimirCaixa(13, 32, 56, 17, 1, 1, 0);
        DAZuETQ.DefinirCorPadrao();
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("G"), 40, 80, 18, 35, QStringLiteral("R$"));
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("G"), 55, 100, 15, 50, preco);
    } else {
        DAZuETQ.DefinirCor(0xFF0000, 0, 0, 0);
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("2"), 2, 2, 3, 3, p.descricao, 0, true);
        DAZuETQ.ImprimirBarras(O::orNormal, TDAZuETQBarra::barEAN13, 2, 2, 13, 5, p.codBarra, 10, true);
        DAZuETQ.ImprimirCaixa(10, 32, 56, 13, 1, 1, 0);
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("3"), 3, 2, 16, 35, QStringLiteral("R$"));
        DAZuETQ.ImprimirTexto(O::orNormal, QStringLiteral("3"), 4, 4, 12, 50, preco);
    }
}

// Prints the selected product of the queue, or a label without product data when nothing is
// selected, which also allows printing with an empty queue.
void TfrmEtiquetas::btEtiquetaSimplesClick()
{
    AtivarImpressora();
    const int i = grdImprimir->currentRow();
    ImprimeEtiqueta(i >= 0 && i < int(m_imprimir.size()) ? m_imprimir[size_t(i)] : Produto{});
    DAZuETQ.Imprimir(copias(), avanco());
    DAZuETQ.Desativar();
}

// Prints the queue from the selected row to the end, each product as a label of its own between
// IniciarEtiqueta and FinalizarEtiqueta. With five products and the third selected, it prints the
// third, fourth and fifth.
void TfrmEtiquetas::btBlocoEtiquetasClick()
{
    AtivarImpressora();
    // Without a selection currentRow is -1, and the max makes the block start at the first
    // product.
    for (int i = std::max(0, grdImprimir->currentRow()); i < int(m_imprimir.size()); ++i) {
        DAZuETQ.IniciarEtiqueta();
        ImprimeEtiqueta(m_imprimir[size_t(i)]);
        DAZuETQ.FinalizarEtiqueta(copias(), avanco());
    }
    DAZuETQ.Imprimir(copias(), avanco());
    DAZuETQ.Desativar();
    // Goes back to the first row, so pressing the button again prints the whole queue.
    if (!m_imprimir.empty())
        grdImprimir->setCurrentCell(0, 0);
}

} // namespace backoffice
