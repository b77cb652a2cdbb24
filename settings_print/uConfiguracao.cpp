/*
 * Builds the settings screen and moves its values between the controls, an XML settings file and
 * the database row of the current company. Controls made from the table of ControlesConfiguracao()
 * carry Tag 1 and are loaded and saved generically by name; those built by hand are read in
 * FormShow and written in gravaArquivo, or are bound to the company row through vEmpresa. The
 * constructor creates the widgets in a fixed order, and the first show loads the values and puts
 * the row in edit mode. Confirming checks the input, writes the file, then the database, and
 * refreshes the running program's copy. Many handlers depend on qrEmpresa being in edit mode, so
 * the loading order in FormShow matters.
 */
#include "settings_print/uConfiguracao.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/Funcoes_XE.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"
#include "core/uMD5.h"
#include "core/uMenu.h"
#include "core/DataPacket.h"
#include "platform/DAZuBAL.h"
#include "platform/SecretBox.h"
#include "platform/DAZuEscPos.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/SimuladorECFTef.h"
#include "settings_print/ControlesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TFrmPosPrinterConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>

namespace settings_print {

namespace {

// The accented literals of this source are UTF-8. Captions such as "Balcão" also serve as lookup
// keys for pagina(), so both sides of a comparison must be decoded the same way.
QString S(const char *t) { return QString::fromUtf8(t); }

// The 22 pages in the page control's order: caption and name.
struct Pagina {
    // The key by which pagina() finds the page, so it must match the page names used in categorias
    // and in the controls' table letter for letter.
    const char *legenda;
    // Object name of the scroll area. "Conteudo" and "Form" are appended to it to name the inner
    // widgets, so "pgMesa" also yields "pgMesaConteudo" and "pgMesaForm".
    const char *nome;
};
// The position here becomes the index in pgPrincipal and in m_paginas. FormShow returns to index 0
// expecting Geral, and the constructor's tab_visivel counts in this order too.
const Pagina paginas[] = {
    {"Geral", "pgGeral"},           {"Empresa", "pgEmpresa"},     {"SAT / MFE", "pgSAT"},
    {"NFE / NFCe", "pgNFE"},        {"ECF", "pgECF"},             {"Mesa", "pgMesa"},
    {"Delivery", "pgDelivery"},     {"PDV", "pgPDV"},             {"Balcão", "pgBalcao"},
    {"Comanda", "pgComanda"},       {"Impressão", "pgImpressao"}, {"Gaveta", "pgGaveta"},
    {"Balança", "pgBalanca"},       {"Casa Noturna", "pgCasaNoturna"}, {"TEF", "pgTEF"},
    {"Financeiro", "pgFinanceiro"}, {"Backup", "pgBackup"},       {"Teclado", "pgTeclado"},
    {"Cloud", "pgCloud"},           {"Orçamento", "pgOrcamento"}, {"Mobile", "pgMobile"},
    {"InteDElivery", "pgInteDElivery"},
};

// Navigation panel: group, categories and the page each opens (empty: caption only).
struct Categoria {
    // Consecutive or not, rows with the same text here end up under one top-level item, because
    // criaNavegacao looks the group up in a hash.
    const char *grupo;
    // Text of the tree item and of the header after a click. It may differ from the page's own
    // caption: "Mesas" opens the page "Mesa".
    const char *legenda;
    // Compared with Pagina::legenda. When nothing matches, as with the empty text of "Catraca", a
    // click changes the header and leaves the current page in place.
    const char *pagina;
};
// A caption alone does not identify a row: "Delivery" stands under both "Vendas" and "Integrações"
// and opens a different page in each. That is why escolheCategoria asks for the group as well.
const Categoria categorias[] = {
    {"Configurações Gerais", "Geral", "Geral"},
    {"Configurações Gerais", "Empresa", "Empresa"},
    {"Configurações Gerais", "Financeiro", "Financeiro"},
    {"Configurações Gerais", "Orçamento", "Orçamento"},
    {"Configurações Gerais", "Backup", "Backup"},
    {"Vendas", "Mesas", "Mesa"},
    {"Vendas", "Comandas", "Comanda"},
    {"Vendas", "Delivery", "Delivery"},
    {"Vendas", "Balcão", "Balcão"},
    {"Vendas", "PDV", "PDV"},
    {"Vendas", "Mobile(garçom)", "Mobile"},
    {"Documentos Fiscais", "SAT", "SAT / MFE"},
    {"Documentos Fiscais", "NF-e/NFC-e", "NFE / NFCe"},
    {"Equipamentos", "Impressoras", "Impressão"},
    {"Equipamentos", "Balança", "Balança"},
    {"Equipamentos", "Micro Terminal", "Teclado"},
    {"Equipamentos", "Gaveta", "Gaveta"},
    {"Equipamentos", "Catraca", ""},
    {"Integrações", "Delivery", "InteDElivery"},
    {"Integrações", "Gestão OnLine", "Cloud"},
    {"Integrações", "TEF", "TEF"},
};

// Logical printers of the confirmation's check, in its order: logical name and caption.
const std::pair<const char *, const char *> impressorasVerificadas[] = {
    {"TERMICA", "Térmica"}, {"BALCAO", "Balcão"},     {"COZINHA", "Cozinha"}, {"CAIXA", "Caixa"},
    {"BAR", "Bar"},         {"DELIVERY", "Delivery"}, {"EXTRA1", "Extra 1"}, {"EXTRA2", "Extra 2"},
};

// Receipt messages: each is cut to this length when its edit is left.
constexpr int tamanhoMensagemCupom = 40;
// Object names of line edits that criaControlesConfiguracao has already built from the controls'
// table when it connects the cut to them.
const char *const mensagensCupom[] = {"edMensagemCouvertMesa", "edMensagemCouvertComanda", "edMensagemTxServico",
                                      "edMensagemTxServicoComanda", "edMensagemCupomDelivery"};

// The left joins keep the company's row even when it has no city, state, country or user recorded;
// the joined columns are then null. :ID is bound in FormShow before the query is opened.
const char *const sqlEmpresa =
    "select emp.*, cid.cid_002, cid.cid_003 as cod_ibge, est.est_003, pai.pai_002, "
    "ui.usu_002 as inclusao, ue.usu_002 as edicao, CAST(FN_SITUACOES(EMP.SIT_001)  AS VARCHAR(40)) as situacao "
    "from empresas emp "
    "left join cidades cid on cid.cid_001 = emp.cid_001 "
    "left join estados est on est.est_001 = cid.est_001 "
    "left join paises pai on pai.pai_001 = est.pai_001 "
    "left join usuarios ui on ui.usu_001 = emp.usu_001_1 "
    "left join usuarios ue on ue.usu_001 = emp.usu_001_2 "
    "where emp.emp_001 = :ID";

// Both masks are handed to Ajusta_Valor_Mask by CNPJ_CPF, which picks one by the document type;
// "Outros" uses neither.
const QString mascaraCNPJ = QStringLiteral("99.999.999/9999-99");
const QString mascaraCPF = QStringLiteral("999.999.999-99");

} // namespace

// The settings file held in memory while the screen reads or writes all of it: one read, and one write that replaces
// the file whole. The rules are the base form's: names as written, an empty text or a number 0 deletes the key's row,
// a yes/no keeps it. Secret keys hold their value protected for this machine.
class LoteCFG {
public:
    // A missing file is no error: the packet then starts as a new, empty configuration, so reads
    // return their defaults. Nothing reaches the disk until salva() is called.
    explicit LoteCFG(const QString &arquivo)
        : m_arquivo(arquivo), m_p(QFileInfo::exists(arquivo) ? core::DataPacket::carregar(arquivo) : core::novoPacketConfig())
    {
    }
    // The default is returned when the key has no row. A row that exists with an empty TEXTO
    // column gives an empty text, not the default.
    QString LerString(const QString &n, const QString &d) const
    {
        const int r = linha(n);
        return r < 0 ? d : m_p.value(r, QStringLiteral("TEXTO")).toString();
    }
    // As with the text, the default stands for a missing row alone. If the row exists but holds
    // just a TEXTO value, NUMERO is null and reads as 0.
    int LerInteger(const QString &n, int d) const
    {
        const int r = linha(n);
        return r < 0 ? d : core::numeroParaInteiro(m_p.value(r, QStringLiteral("NUMERO")).toDouble());
    }
    double LerFloat(const QString &n, double d) const
    {
        const int r = linha(n);
        return r < 0 ? d : m_p.value(r, QStringLiteral("NUMERO")).toDouble();
    }
    // Since GravaBoolean keeps a row for false, a stored "no" can be told from a key that was not
    // saved yet. SUPORTEESCPOS relies on this: it reads with default true, yet a saved false comes
    // back false.
    bool LerBoolean(const QString &n, bool d) const
    {
        const int r = linha(n);
        return r < 0 ? d : m_p.value(r, QStringLiteral("LOGICO")).toBool();
    }
    // A value kept in the clear by an older file reads as it is (and is written protected); one protected on
    // another machine reads empty.
    QString LerSegredo(const QString &n) const
    {
        // A missing key reads as an empty text and goes through the same unprotect call as a
        // stored one.
        const QString guardado = LerString(n, QString());
        try {
            return platform::SecretBox::machine().unprotect(guardado);
        } catch (const platform::SecretError &) {
            // The failure is turned into a blank field so that one unreadable secret does not stop
            // the loading of the remaining settings.
            return QString();
        }
    }
    // An invalid QVariant is the signal for grava() to delete the row, so an empty text leaves no
    // trace in the file and later reads give the caller's default.
    void GravaString(const QString &n, const QString &v) { grava(n, "TEXTO", v.isEmpty() ? QVariant() : QVariant(v)); }
    // Writing 0 removes the row, so the next LerInteger returns whatever default its caller
    // passes. With default 0 the value survives the round trip; with another default, the default
    // comes back instead of 0. A combo's -1 is not zero and is stored.
    void GravaInteger(const QString &n, int v) { grava(n, "NUMERO", v == 0 ? QVariant() : QVariant(double(v))); }
    void GravaFloat(const QString &n, double v) { grava(n, "NUMERO", v == 0 ? QVariant() : QVariant(v)); }
    // Passes a valid QVariant for false too, so the row is kept, unlike an empty text or a zero.
    void GravaBoolean(const QString &n, bool v) { grava(n, "LOGICO", v); }
    void GravaSegredo(const QString &n, const QString &v)
    {
        // The blank test ignores surrounding spaces, but the text is protected exactly as typed. A
        // value of spaces alone counts as empty and removes the key.
        GravaString(n, v.trimmed().isEmpty() ? QString() : platform::SecretBox::machine().protect(v));
    }
    // Replaces the file with the whole packet in memory. Changes made to the file by others
    // between the constructor and this call are lost, so keep that interval short.
    void salva() const { m_p.salvar(m_arquivo); }

private:
    // Row index of the key, negative when it is not there. It is searched again on each call,
    // because removeRow shifts the rows after the removed one.
    int linha(const QString &n) const { return m_p.locate(QStringLiteral("NOME"), n); }
    // Creates, changes or deletes the key's row. A write touches one value column and leaves the
    // others as they were, so the same key can hold a TEXTO and a NUMERO at once; a deletion drops
    // both.
    void grava(const QString &n, const char *coluna, const QVariant &valor)
    {
        int r = linha(n);
        // An invalid value means "no row": an existing one is removed, and for an unknown key
        // there is nothing to do.
        if (!valor.isValid()) {
            if (r >= 0)
                m_p.removeRow(r);
            return;
        }
        if (r < 0) {
            // A new row starts with null columns, so NOME must be filled here or linha() would not
            // find the row again.
            r = m_p.appendNull();
            m_p.setValue(r, QStringLiteral("NOME"), n);
        }
        m_p.setValue(r, QLatin1String(coluna), valor);
    }
    QString m_arquivo;
    core::DataPacket m_p;
};

namespace {

// Marks the controls made from the table of ControlesConfiguracao(). Widgets without the property
// read as 0 and are skipped by the generic load and save.
bool ehTag(const QWidget *w) { return w->property("Tag").toInt() == 1; }

// Settings keys are the object names in upper case: "ckUtilizaNFE" is stored as "CKUTILIZANFE".
// Renaming a tagged control therefore orphans its saved value.
QString chaveDe(const QWidget *w) { return w->objectName().toUpper(); }

QFormLayout *novoForm(QWidget *w)
{
    auto *f = new QFormLayout(w);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return f;
}

// Puts a panel with its own form at the top of a page, above the page's settings form.
template <typename W>
W *noTopo(QWidget *pagina, W *painel, const char *nome)
{
    // Depends on the naming done in criaPaginas: the scroll area "pgECF" holds "pgECFConteudo".
    // The result is used without a check, so the page must exist by then.
    QWidget *conteudo = pagina->findChild<QWidget *>(pagina->objectName() + QStringLiteral("Conteudo"));
    painel->setParent(conteudo);
    painel->setObjectName(S(nome));
    // Gives the panel a form layout at once, because formDe() later casts the panel's layout to
    // QFormLayout without testing it.
    novoForm(painel);
    // In this layout the page's form sits at index 0 and the stretch follows it. Index 1 places
    // the panel between the two, so the stretch stays last and keeps the content pushed up.
    static_cast<QVBoxLayout *>(conteudo->layout())->insertWidget(1, painel);
    return painel;
}

} // namespace

// Builds the widgets and leaves the values to FormShow, which runs on the first show. The company
// and config_mobile queries are set up on the shared connection but not opened here.
TfrmConfiguracao::TfrmConfiguracao(QWidget *Sender, int tab_visivel, const core::ArgumentosTela &args)
    : core::TfrmPadrao(Sender), qrEmpresa(core::conexao(), this), QMobile(core::conexao(), this), m_tabVisivel(tab_visivel)
{
    setObjectName(QStringLiteral("frmConfiguracao"));
    setWindowTitle(QStringLiteral("Configurações "));
    tBarPadrao->hide();
    // A caller that has already verified this same permission passes its name in args, and the
    // user is not checked a second time.
    if (args.permissaoVerificada != QLatin1String("b_acesso_configuracao"))
        core::VerificaPermissaoAcesso(core::Permissao("b_acesso_configuracao"), core::ModoPermissao::PropriaOuConfirmacao);
    sufixoCFG = QStringLiteral("CONFIGURACAO");
    AbreXMLCFG();

    // The order of these calls matters. Pages must exist before controls are placed in them,
    // criaImpressao moves radio groups that criaControlesConfiguracao made, and criaEmpresa ends
    // by installing the key filter on a list that both of them fill.
    criaPaginas();
    criaControlesConfiguracao();
    resize(1280, 720); // the screen's edge limits it (core::ajustaNaTela)
    criaEmpresa();
    criaImpressao();
    criaExtrato();
    criaNavegacao();
    criaFerramentas();
    criaSAT();

    auto *barra = new QHBoxLayout;
    barra->addStretch(1);
    btAlterar = new QPushButton(QStringLiteral("Alterar"), this);
    btAlterar->setObjectName(QStringLiteral("btAlterar"));
    // Hidden but still in use: FormShow clicks it by code to put the company row in edit mode. A
    // hidden button reacts to click() as long as it is enabled.
    btAlterar->hide();
    btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    barra->addWidget(btAlterar);
    barra->addWidget(btConfirmar);
    barra->addWidget(btCancelar);
    // The vertical layout of corpo() was installed by criaPaginas, so the button bar cannot be
    // added before that method has run.
    static_cast<QVBoxLayout *>(corpo()->layout())->addLayout(barra);
    core::conecta(btAlterar, this, &TfrmConfiguracao::btAlterarClick);
    core::conecta(btConfirmar, this, &TfrmConfiguracao::btConfirmarClick);
    core::conecta(btCancelar, this, &TfrmConfiguracao::btCancelarClick);

    // A page asked by the caller is made the only visible one; the screen still opens on Geral.
    if (m_tabVisivel >= 0 && m_tabVisivel < m_paginas.size())
        pgPrincipal->setCurrentIndex(m_tabVisivel);
    pgPrincipal->setCurrentWidget(pagina(QStringLiteral("Geral")));
    pnCabecalho->setText(QStringLiteral("Geral"));
}

TfrmConfiguracao::~TfrmConfiguracao()
{
    // The TEF object outlives this screen, and its events must not call into a destroyed form. The
    // pointer is used only while the service still holds the same object; if it was exchanged, the
    // old one is left untouched.
    if (m_tefLigado && servicosConfiguracao().tef == m_tefLigado)
        m_tefLigado->eventos = {};
}

// ---- construction ----

void TfrmConfiguracao::criaPaginas()
{
    auto *raiz = new QVBoxLayout(corpo());
    auto *meio = new QHBoxLayout;
    raiz->addLayout(meio, 1);
    nbNavegacao = new QTreeWidget(corpo());
    nbNavegacao->setObjectName(QStringLiteral("nbNavegacao"));
    nbNavegacao->setHeaderHidden(true);
    nbNavegacao->setMaximumWidth(240);
    meio->addWidget(nbNavegacao);
    auto *direita = new QVBoxLayout;
    meio->addLayout(direita, 1);
    pnCabecalho = new QLabel(corpo());
    pnCabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    QFont f = pnCabecalho->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    pnCabecalho->setFont(f);
    direita->addWidget(pnCabecalho);
    pgPrincipal = new QStackedWidget(corpo());
    pgPrincipal->setObjectName(QStringLiteral("pgPrincipal"));
    direita->addWidget(pgPrincipal, 1);

    // Builds the same nesting for each page: scroll area, content widget, form. Later code reaches
    // the inner two by object name, so the suffixes "Conteudo" and "Form" are part of the
    // contract.
    for (const Pagina &p : paginas) {
        auto *rolagem = new QScrollArea(pgPrincipal);
        rolagem->setObjectName(S(p.nome));
        // The property that pagina() compares, since a QStackedWidget has no captions of its own.
        rolagem->setProperty("legenda", S(p.legenda));
        rolagem->setWidgetResizable(true);
        auto *dentro = new QWidget;
        dentro->setObjectName(S(p.nome) + QStringLiteral("Conteudo"));
        auto *l = new QVBoxLayout(dentro);
        auto *form = new QWidget(dentro);
        form->setObjectName(S(p.nome) + QStringLiteral("Form"));
        novoForm(form);
        l->addWidget(form);
        // Keeps the rows together at the top when the page is taller than its content. Panels
        // added later are inserted before this stretch.
        l->addStretch(1);
        rolagem->setWidget(dentro);
        pgPrincipal->addWidget(rolagem);
        m_paginas << rolagem;
    }

    // NF-e page: its own page control.
    QWidget *nfe = pagina(QStringLiteral("NFE / NFCe"))->findChild<QWidget *>(QStringLiteral("pgNFEConteudo"));
    pgcNFe = new QTabWidget(nfe);
    pgcNFe->setObjectName(QStringLiteral("pgcNFe"));
    // Tab order and names are both relied upon. FormShow hides tabs 6 and 7 by index, tab 0 has
    // the event filter, and the object name drops the spaces, so "Dados NFe" is found as
    // "tsNFeDadosNFe".
    for (const char *aba : {"Dados NFCe", "Dados NFe", "Certificado", "Geral", "WebService", "DANFe", "Email", "Arquivos"}) {
        auto *w = new QWidget(pgcNFe);
        w->setObjectName(QStringLiteral("tsNFe") + S(aba).remove(QLatin1Char(' ')));
        novoForm(w);
        pgcNFe->addTab(w, S(aba));
    }
    static_cast<QVBoxLayout *>(nfe->layout())->insertWidget(1, pgcNFe);
    pgcNFe->widget(0)->installEventFilter(this); // "Dados NFCe" shows the series' next number whenever it is shown

    // Fiscal-printer page: its settings sit in a panel shown with "Utiliza ECF".
    pgcECF = noTopo(pagina(QStringLiteral("ECF")), new QWidget, "pgcECF");
    grConfigMobile = noTopo(pagina(QStringLiteral("Mobile")), new QGroupBox(QStringLiteral("Configurações Mobile")), "grConfigMobile");
    // Scale and drawer groups, enabled by their check boxes.
    grSAT = noTopo(pagina(QStringLiteral("SAT / MFE")), new QGroupBox(QStringLiteral("SAT / MFE")), "grSAT");
    // Disabled as a whole when its check box is clear. The check box itself stays on the page's
    // form; inside the group it would be disabled with it and could not be ticked again.
    grBalanca = noTopo(pagina(QStringLiteral("Balança")), new QGroupBox(QStringLiteral("Configuração da balança")), "grBalanca");
    grGavetaConfig =
        noTopo(pagina(QStringLiteral("Gaveta")), new QGroupBox(QStringLiteral("Configuração da gaveta")), "grGavetaConfig");
}

// Finds a page by its exact caption. An unknown caption gives nullptr, which the navigation tree
// tests for, while the building code uses the result directly and so must pass a caption from the
// table above.
QWidget *TfrmConfiguracao::pagina(const QString &legenda) const
{
    for (QWidget *p : m_paginas)
        if (p->property("legenda").toString() == legenda)
            return p;
    return nullptr;
}

// Precondition: the widget got its layout from novoForm(). The cast is not checked, and another
// kind of layout would give undefined behaviour.
static QFormLayout *formDe(QWidget *w) { return static_cast<QFormLayout *>(w->layout()); }

// Turns each row of the controls' table into a widget, places it on its page and registers it for
// the generic load and save. Afterwards it fills the lists that come from enumerations, adds
// controls that are written by name, and connects the handlers.
void TfrmConfiguracao::criaControlesConfiguracao()
{
    for (const ControleConfiguracao &c : ControlesConfiguracao()) {
        const QString nome = S(c.nome);
        const QString pag = S(c.pagina);
        const QString legenda = S(c.legenda);
        // The choices come in one text separated by bars: "A|B|C" gives three entries, and an
        // empty text gives none because empty parts are skipped.
        const QStringList itens = S(c.itens).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QWidget *dono;
        // Chooses the container. An NF-e control with a group goes to the tab of that name, and
        // controls of the ECF, SAT, scale and drawer pages go into their panel. The check box that
        // governs a panel falls through to the page's own form, so it remains reachable while the
        // panel is hidden or disabled.
        if (pag == QLatin1String("NFE / NFCe") && c.grupo[0]) {
            dono = pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFe") + S(c.grupo).remove(QLatin1Char(' ')));
        } else if (pag == QLatin1String("ECF") && nome != QLatin1String("ckUtilizaECF")) {
            dono = pgcECF;
        } else if (pag == QLatin1String("SAT / MFE") && nome != QLatin1String("ckUtilizaSAT")) {
            dono = grSAT;
        } else if (pag == QLatin1String("Balança") && nome != QLatin1String("ckUtilizaBalanca")) {
            dono = grBalanca;
        } else if (pag == QLatin1String("Gaveta") && nome.toUpper() != QLatin1String("CKUTILIZAGAVETA")) {
            dono = grGavetaConfig;
        } else {
            dono = pagina(pag)->findChild<QWidget *>(pagina(pag)->objectName() + QStringLiteral("Form"));
        }
        QFormLayout *form = formDe(dono);
        QWidget *w = nullptr;
        bool rotulado = true; // a label beside it; check boxes, radio buttons and groups carry their own caption
        switch (c.tipo) {
        case TipoControle::Texto: {
            auto *e = new QLineEdit(dono);
            // Secret keys show dots instead of their text; the same test decides in the load and
            // save whether the value is protected in the file.
            if (ChaveSecreta(nome))
                e->setEchoMode(QLineEdit::Password);
            w = e;
            break;
        }
        case TipoControle::ComboTexto:
        case TipoControle::ComboIndice: {
            auto *e = new QComboBox(dono);
            // Text combos accept values outside the list and are stored as text. Index combos
            // accept list entries only, which keeps the stored ordinal meaningful.
            e->setEditable(c.tipo == TipoControle::ComboTexto);
            e->addItems(itens);
            // Adding items to an empty combo box selects the first one, so the selection is
            // cleared to show that nothing was chosen yet.
            e->setCurrentIndex(-1);
            w = e;
            break;
        }
        case TipoControle::Marca:
            w = new QCheckBox(legenda, dono);
            rotulado = false;
            break;
        case TipoControle::Grupo:
            w = new TRadioGrupo(legenda, itens, dono);
            rotulado = false;
            break;
        case TipoControle::Spin: {
            auto *e = new QSpinBox(dono);
            // Values outside the range are clamped by the spin box when they are loaded. A file
            // value of -5 would show as 0 and be saved as 0, which removes the key.
            e->setRange(0, 999999);
            w = e;
            break;
        }
        case TipoControle::Numero: {
            auto *e = new QDoubleSpinBox(dono);
            e->setRange(0, 99999999.99);
            e->setDecimals(2);
            w = e;
            break;
        }
        case TipoControle::BotaoRadio:
            w = new QRadioButton(legenda, dono);
            rotulado = false;
            break;
        }
        if (rotulado)
            form->addRow(legenda, w);
        else
            form->addRow(w);
        w->setObjectName(nome);
        // From here on RecuperaValoresXML and SalvaValoresXML handle the control. Leaving the tag
        // off makes it invisible to both, as is done for the controls that gravaArquivo writes
        // itself.
        w->setProperty("Tag", 1);
        // Indexed in upper case, like the file's keys. Two table rows whose names differ in case
        // alone would collide, and the later one would replace the earlier.
        m_porChave.insert(nome.toUpper(), w);
    }

    // Lists of the enumerations (stored by ordinal).
    controle<QComboBox>(QStringLiteral("cbNFCeTipoEmissaoSSLLib"))->addItems(NomesSSLLib());
    controle<QComboBox>(QStringLiteral("cbNFCECryptLib"))->addItems(NomesSSLCryptLib());
    controle<QComboBox>(QStringLiteral("cbNFCEHttpLib"))->addItems(NomesSSLHttpLib());
    controle<QComboBox>(QStringLiteral("cbNFCEXmlSignLib"))->addItems(NomesSSLXmlSignLib());
    controle<QComboBox>(QStringLiteral("cbSSLType"))->addItems(NomesSSLType());
    controle<QComboBox>(QStringLiteral("cbSSLType"))->setCurrentIndex(0);
    controle<QComboBox>(QStringLiteral("cbNFCeTipoDanfe"))->addItems(NomesTipoImpressao());
    controle<QComboBox>(QStringLiteral("cbNFeTipoDanfe"))->addItems(NomesTipoImpressao());
    controle<QComboBox>(QStringLiteral("cbECFModelo"))->addItems(NomesModelosECF());
    controle<QComboBox>(QStringLiteral("cbxGP"))->addItems(NomesTiposTEF());
    controle<QComboBox>(QStringLiteral("cbxGP"))->setCurrentIndex(0);
    // Each logical printer offers the first imp.modos entries of the common list. As the chosen
    // index is what gets stored, new modes belong at the end, or saved indexes would change their
    // meaning.
    const QStringList modos = NomesModosImpressao();
    for (const ImpressoraLogica &imp : ImpressorasLogicas())
        controle<TRadioGrupo>(imp.controleModo)->setItens(modos.mid(0, imp.modos));

    // The emission-form list is shown disabled and is no setting.
    QFormLayout *nfeGeral = formDe(pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeGeral")));
    cbNFCeFormaEmissao = new QComboBox(pgcNFe);
    cbNFCeFormaEmissao->setObjectName(QStringLiteral("cbNFCeFormaEmissao"));
    cbNFCeFormaEmissao->addItems(NomesTipoEmissao());
    cbNFCeFormaEmissao->setEnabled(false);
    nfeGeral->addRow(QStringLiteral("Forma de Emissão"), cbNFCeFormaEmissao);
    LblNumeroSeqNfce = new QLabel(pgcNFe);
    LblNumeroSeqNfce->setObjectName(QStringLiteral("LblNumeroSeqNfce"));
    formDe(pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeDadosNFCe")))->addRow(QStringLiteral("Próximo número"), LblNumeroSeqNfce);
    imgLogo = new QLabel(pgcNFe);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    formDe(pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeDadosNFe")))->addRow(imgLogo);
    // The path can be read but not typed, since the field also decides which picture FormShow
    // loads into imgLogo.
    controle<QLineEdit>(QStringLiteral("edLogotipo"))->setReadOnly(true);

    // Geral: the default customer's name.
    lbCliente = new QLabel(this);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    // The field's parent is the form it was placed in, so the name label lands on the same page
    // without naming that page here.
    QWidget *geral = controle<QLineEdit>(QStringLiteral("CODCLIENTEPADRAO"))->parentWidget();
    formDe(geral)->addRow(QString(), lbCliente);

    // Option pairs written by name.
    auto simNao = [this](const char *nome, const QString &pag) {
        auto *cb = new QComboBox(this);
        cb->setObjectName(S(nome));
        cb->addItems({QStringLiteral("Sim"), QStringLiteral("Não")});
        // "Não" is the starting choice at index 1. FormShow switches to index 0 when the file says
        // yes, and gravaArquivo stores true for index 0.
        cb->setCurrentIndex(1);
        QWidget *p = pagina(pag)->findChild<QWidget *>(pagina(pag)->objectName() + QStringLiteral("Form"));
        formDe(p)->addRow(QStringLiteral("Cobrar taxa de serviço"), cb);
        return cb;
    };
    edTaxaAdicional = simNao("edTaxaAdicional", QStringLiteral("Mesa"));
    edTaxaAdicionalComanda = simNao("edTaxaAdicionalComanda", QStringLiteral("Comanda"));

    // Drawer and scale lists written by name.
    cbModeloImpGaveta = new QComboBox(grGavetaConfig);
    cbModeloImpGaveta->setObjectName(QStringLiteral("cbModeloImpGaveta"));
    // The position in this list is what is stored and later passed to ModeloDeOrdinal, so the list
    // and the platform's model order must stay in step.
    cbModeloImpGaveta->addItems(platform::NomesModelos());
    formDe(grGavetaConfig)->addRow(QStringLiteral("Modelo"), cbModeloImpGaveta);
    btTestarGaveta = new QPushButton(QStringLiteral("Testar Abertura"), grGavetaConfig);
    btTestarGaveta->setObjectName(QStringLiteral("btTestarGaveta"));
    formDe(grGavetaConfig)->addRow(btTestarGaveta);
    core::conecta(btTestarGaveta, this, &TfrmConfiguracao::btTestarGavetaClick);

    // These combos are stored by index under their own keys in gravaArquivo. The order of the
    // literals below is therefore part of the file format: for Stop Bits, "s1" is 0, "s1,5" is 1
    // and "s2" is 2.
    auto lista = [this](const char *nome, const QString &legenda, const QStringList &itens) {
        auto *cb = new QComboBox(grBalanca);
        cb->setObjectName(S(nome));
        cb->addItems(itens);
        formDe(grBalanca)->addRow(legenda, cb);
        return cb;
    };
    cbBalancaModelo = lista("cbBalancaModelo", QStringLiteral("Modelo"), NomesModelosBalanca());
    cbBalancaParity = lista("cbBalancaParity", QStringLiteral("Parity"),
                            {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even"), QStringLiteral("mark"),
                             QStringLiteral("space")});
    cbBalancaStopBits = lista("cbBalancaStopBits", QStringLiteral("Stop Bits"),
                              {QStringLiteral("s1"), QStringLiteral("s1,5"), QStringLiteral("s2")});
    cbBalancaHandShaking = lista("cbBalancaHandShaking", QStringLiteral("HandShaking"),
                                 {QStringLiteral("Nenhum"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS"),
                                  QStringLiteral("DTR/DSR")});
    // Not tagged, so its key is read in FormShow and written in gravaArquivo by hand.
    ckCodificacaoEtiqueta = new QLineEdit(grBalanca);
    ckCodificacaoEtiqueta->setObjectName(QStringLiteral("ckCodificacaoEtiqueta"));
    ckCodificacaoEtiqueta->setPlaceholderText(QStringLiteral("2CCCC0TTTTTTDV"));
    formDe(grBalanca)->addRow(QStringLiteral("Codificação da etiqueta"), ckCodificacaoEtiqueta);

    // TEF exchange folders and copies, written by name.
    QWidget *tef = pagina(QStringLiteral("TEF"))->findChild<QWidget *>(QStringLiteral("pgTEFForm"));
    auto edTef = [&](const char *nome, const QString &legenda) {
        auto *e = new QLineEdit(tef);
        e->setObjectName(S(nome));
        formDe(tef)->addRow(legenda, e);
        return e;
    };
    TEFTransmissao = edTef("TEFTransmissao", QStringLiteral("Transmisão dos Arquivos - Diretório"));
    TEFRecepcao = edTef("TEFRecepcao", QStringLiteral("Recepção dos Arquivos - Diretório"));
    TEfVias = edTef("TEfVias", QStringLiteral("Comprovante - Vias"));
    TEfVias->setText(QStringLiteral("02"));

    // Enabling handlers.
    auto clique = [this](const char *nome, void (TfrmConfiguracao::*h)()) {
        // Fetches the check box by name and binds a parameterless handler that reads the state
        // itself. The same handlers can therefore be called directly from FormShow once the values
        // are loaded.
        core::conecta(controle<QAbstractButton>(S(nome)), this, h);
    };
    clique("ckUtilizaNFE", &TfrmConfiguracao::ckUtilizaNFEClick);
    clique("ckUtilizaECF", &TfrmConfiguracao::ckUtilizaECFClick);
    clique("chkTeclado", &TfrmConfiguracao::ckUtilizaECFClick);
    clique("CKUTILIZABALANCA", &TfrmConfiguracao::ckUtilizaBalancaClick);
    clique("CKIGNORADDDIDCHAMADA", &TfrmConfiguracao::ckUtilizaBalancaClick);
    clique("CKALERTAIFOOD", &TfrmConfiguracao::ckUtilizaBalancaClick);
    clique("CKALERTAWABIZ", &TfrmConfiguracao::ckUtilizaBalancaClick);
    clique("CKUTILIZAGAVETA", &TfrmConfiguracao::ckUtilizaGavetaClick);
    clique("ckTaxadeliverypadrao", &TfrmConfiguracao::ckTaxadeliverypadraoClick);
    clique("CHServerMobi", &TfrmConfiguracao::CHServerMobiClick);
    clique("ckBackupAutomatico", &TfrmConfiguracao::ckBackupAutomaticoClick);
    // Makes two check boxes exclude each other while still allowing both to be clear, which radio
    // buttons would not.
    auto exclui = [this](const char *a, const char *b) {
        auto *ca = controle<QCheckBox>(S(a));
        auto *cb = controle<QCheckBox>(S(b));
        // The clicked signal comes from the user's action and not from setChecked(). Clearing the
        // partner here thus does not call back, and loading the file does not trigger the
        // exclusion.
        connect(ca, &QCheckBox::clicked, this, [cb](bool marcado) {
            if (marcado)
                cb->setChecked(false);
        });
        connect(cb, &QCheckBox::clicked, this, [ca](bool marcado) {
            if (marcado)
                ca->setChecked(false);
        });
    };
    exclui("ckImprimirDuasViasCupomBalcao", "ckImprimirVariasViasCupomBalcao");
    exclui("opt_nao_imprimir_nfce", "opt_perguntar_imprimir_nfce");

    // Default customer: checked on every change and when left; a click opens the lookup.
    auto *cli = controle<QLineEdit>(QStringLiteral("CODCLIENTEPADRAO"));
    // textChanged is also emitted by setText(), so the name label is filled when the file is
    // loaded and after the lookup window returns an id.
    connect(cli, &QLineEdit::textChanged, this, [this] { core::guarded([this] { CODCLIENTEPADRAOChange(); }); });
    connect(cli, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { CODCLIENTEPADRAOChange(); }); });
    cli->installEventFilter(this);
    // A mouse click on this edit opens the series lookup, handled in eventFilter.
    controle<QLineEdit>(QStringLiteral("CodSerieNfce"))->installEventFilter(this);
    controle<QLineEdit>(QStringLiteral("EDTPRODUTOBALANCA"))->installEventFilter(this);
    // The product can be set by the lookup alone, which restricts the choice to goods sold by
    // weight.
    controle<QLineEdit>(QStringLiteral("EDTPRODUTOBALANCA"))->setReadOnly(true);

    for (const char *nome : mensagensCupom) {
        auto *e = controle<QLineEdit>(S(nome));
        // Runs when the edit is left or Enter is pressed. Text loaded from the file is not cut
        // until the user edits the field: a message of 45 characters keeps its first 40 then.
        connect(e, &QLineEdit::editingFinished, this, [e] {
            if (e->text().size() > tamanhoMensagemCupom)
                e->setText(e->text().left(tamanhoMensagemCupom));
        });
    }
    // Amounts that may not be negative. The key filter is installed later, at the end of
    // criaEmpresa, together with the company's value fields.
    for (const char *nome : {"edValorCouvertFem", "edValorCouvertMasc", "EDVALORCOUVERTFEMCOMANDA", "EDVALORCOUVERTMASCCOMANDA"})
        m_semMenos << controle<QWidget>(S(nome));
}

void TfrmConfiguracao::criaEmpresa()
{
    qrEmpresa.setSql(S(sqlEmpresa));
    // Names the table and key used for storing. The query joins several tables, and the city,
    // state and country columns in it belong to others.
    qrEmpresa.setTabela(QStringLiteral("empresas"), {QStringLiteral("emp_001")});
    vEmpresa = new core::Vinculos(qrEmpresa);
    QMobile.setSql(QStringLiteral("select * from config_mobile"));
    QMobile.setTabela(QStringLiteral("config_mobile"), {QStringLiteral("id")});

    auto formPag = [this](const QString &pag) {
        return formDe(pagina(pag)->findChild<QWidget *>(pagina(pag)->objectName() + QStringLiteral("Form")));
    };
    // Creates a labelled line edit and binds it to a column of the company row. The caption
    // without its colon is passed on as the field's name, and obrigatorio marks columns whose
    // emptiness blocks the confirmation. rotulo hands the label back to callers that need it
    // later.
    auto texto = [this](QFormLayout *f, const char *nome, const char *coluna, const QString &legenda, QLabel **rotulo = nullptr,
                        bool obrigatorio = false) {
        auto *e = new QLineEdit(f->parentWidget());
        e->setObjectName(S(nome));
        auto *lb = new QLabel(legenda, f->parentWidget());
        f->addRow(lb, e);
        if (rotulo)
            *rotulo = lb;
        vEmpresa->vincula(e, S(coluna), QString(legenda).remove(QLatin1Char(':')), obrigatorio);
        return e;
    };
    auto inteiro = [&](QFormLayout *f, const char *nome, const char *coluna, const QString &legenda) {
        QLineEdit *e = texto(f, nome, coluna, legenda);
        // Codes are limited to 0 to 999999999, which fits a 32-bit int, so the later toInt() calls
        // cannot overflow on typed input.
        e->setValidator(new QIntValidator(0, 999999999, e));
        return e;
    };
    auto marca = [this](QFormLayout *f, const char *nome, const char *coluna, const QString &legenda) {
        auto *c = new QCheckBox(legenda, f->parentWidget());
        c->setObjectName(S(nome));
        f->addRow(c);
        vEmpresa->vincula(c, S(coluna), legenda);
        return c;
    };
    auto valor = [this](QFormLayout *f, const char *nome, const char *coluna, const QString &legenda) {
        auto *e = new QDoubleSpinBox(f->parentWidget());
        e->setObjectName(S(nome));
        e->setRange(0, 99999999.99);
        e->setDecimals(2);
        f->addRow(legenda, e);
        vEmpresa->vincula(e, S(coluna), legenda);
        // Registers the field for the filter that swallows the minus key; the range already starts
        // at 0.
        m_semMenos << e;
        return e;
    };

    // Empresa
    QFormLayout *emp = formPag(QStringLiteral("Empresa"));
    edRazaoSocial = texto(emp, "edRazaoSocial", "emp_002", QStringLiteral("Razão Social"), &lbRazaoSocial, true);
    edFantasia = texto(emp, "edFantasia", "emp_003", QStringLiteral("Nome Fantasia"));
    cbTipoEmp = new QComboBox(emp->parentWidget());
    cbTipoEmp->setObjectName(QStringLiteral("cbTipoEmp"));
    // The item data, not the position, is the type code that CNPJ_CPF and verificaConfirmacao
    // compare with: 1 for CNPJ, 2 for CPF, 3 for a document without check.
    cbTipoEmp->addItem(QStringLiteral("CNPJ"), 1);
    cbTipoEmp->addItem(QStringLiteral("CPF"), 2);
    cbTipoEmp->addItem(QStringLiteral("Outros"), 3);
    lbTipoEmp = new QLabel(QStringLiteral("Tipo"), emp->parentWidget());
    emp->addRow(lbTipoEmp, cbTipoEmp);
    vEmpresa->vincula(cbTipoEmp, QStringLiteral("emp_012"), QStringLiteral("Tipo"), true);
    edCNPJ = texto(emp, "edCNPJ", "emp_004", QStringLiteral("CNPJ / CPF / Outros"), &lbCNPJ, true);
    edIE = texto(emp, "edIE", "emp_005", QStringLiteral("Insc. Est. / RG"));
    edIM = texto(emp, "edIM", "emp_006", QStringLiteral("Inscrição Munícipal"));
    cbRegimeTributario = new QComboBox(emp->parentWidget());
    cbRegimeTributario->setObjectName(QStringLiteral("cbRegimeTributario"));
    emp->addRow(QStringLiteral("Regime tributário"), cbRegimeTributario);
    vEmpresa->vincula(cbRegimeTributario, QStringLiteral("crt_codigo"), QStringLiteral("Regime tributário"));
    edCEP = texto(emp, "edCEP", "cep_002", QStringLiteral("CEP"));
    btBuscaCEP = new QPushButton(QStringLiteral("..."), emp->parentWidget());
    btBuscaCEP->setObjectName(QStringLiteral("btBuscaCEP"));
    emp->addRow(QString(), btBuscaCEP);
    edEndereco = texto(emp, "edEndereco", "cep_004", QStringLiteral("Endereço"));
    edNumero = texto(emp, "edNumero", "emp_007", QStringLiteral("Número"));
    edComplemento = texto(emp, "edComplemento", "emp_008", QStringLiteral("Complemento"));
    edBairro = texto(emp, "edBairro", "cep_003", QStringLiteral("Bairro"));
    edCidade = inteiro(emp, "edCidade", "cid_001", QStringLiteral("Cidade"));
    btBuscaCidade = new QPushButton(QStringLiteral("..."), emp->parentWidget());
    btBuscaCidade->setObjectName(QStringLiteral("btBuscaCidade"));
    emp->addRow(QString(), btBuscaCidade);
    edNomeCidade = texto(emp, "edNomeCidade", "cid_002", QString());
    edUF = texto(emp, "edUF", "est_003", QStringLiteral("Estado"));
    edPais = texto(emp, "edPais", "pai_002", QStringLiteral("País"));
    edIBGE = texto(emp, "edIBGE", "cod_ibge", QStringLiteral("IBGE"));
    // Filled from the joined tables when a city is chosen. They cannot be typed, because cid_001
    // alone determines them.
    for (QLineEdit *e : {edNomeCidade, edUF, edPais, edIBGE})
        e->setReadOnly(true);
    edTelefone = texto(emp, "edTelefone", "emp_013", QStringLiteral("Telefone"));
    for (const auto &[nome, coluna, legenda] : {std::tuple{"edSituacao", "situacao", "Situação"},
                                                std::tuple{"edInclusao", "inclusao", "Incluído por"},
                                                std::tuple{"edEdicao", "edicao", "Alterado por"}})
        texto(emp, nome, coluna, S(legenda))->setReadOnly(true);
    edEmail = texto(emp, "edEmail", "emp_014", QStringLiteral("E-mail"));
    edDPO = texto(emp, "edDPO", "dpo", QStringLiteral("LGPD - Nome do responsável pelos dados (DPO)"));
    edDPOCPF = texto(emp, "edDPOCPF", "dpo_cpf", QStringLiteral("CPF (DPO)"));
    core::conecta(btBuscaCEP, this, &TfrmConfiguracao::acBuscaCEPExecute);
    core::conecta(btBuscaCidade, this, &TfrmConfiguracao::acBuscaCidadeExecute);
    // Connected after the items were added, so building the list does not run the handler. It also
    // fires when loading the row changes the selection.
    connect(cbTipoEmp, &QComboBox::currentIndexChanged, this, [this] { core::guarded([this] { CNPJ_CPF(); }); });
    connect(edCEP, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { cep_002Change(); }); });
    connect(edCidade, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field without a change would otherwise repeat the database lookups and
        // possibly the IBGE warning each time focus moves on.
        if (edCidade->text().trimmed() != qrEmpresa.asString(QStringLiteral("cid_001")))
            core::guarded([this] { cid_001Change(); });
    });
    connect(edCNPJ, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { CNPJ_CPF(); }); });
    for (QLineEdit *e : {edCNPJ, edTelefone, edDPO})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            // textEdited is not emitted by setText(), so there is no loop. The comparison also
            // avoids a needless setText(), which would move the cursor to the end.
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });

    // Geral
    QFormLayout *geral = formPag(QStringLiteral("Geral"));
    ckPdvColetivo = marca(geral, "ckPdvColetivo", "b_pdv_coletivo", QStringLiteral("Utiliza PDV Coletivo"));
    ckPdvNaoColetivo = marca(geral, "ckPdvNaoColetivo", "b_pdv_nao_coletivo",
                             QStringLiteral("Utiliza caixa individual ( Marque essa opção caso queira trabalhar com caixas individuais)"));
    ckFechamentoVendaAberta = marca(geral, "ckFechamentoVendaAberta", "b_permite_fechamento_caixa_venda_aberta",
                                    QStringLiteral("Permite fechamento de caixa com venda em aberto"));
    ckFechamentoOutroUsuario = marca(geral, "ckFechamentoOutroUsuario", "b_permite_fechamento_caixa_outro_usuario",
                                     QStringLiteral("Permite fechamento de caixa por outro usuário diferente do de abertura"));
    ckFechamentoPagAntecipado =
        marca(geral, "ckFechamentoPagAntecipado", "b_permite_fechamento_caixa_venda_pag_antecipado",
              QStringLiteral("Permite fechamento de caixa que recebeu pagamento parcial de venda (mesa/comanda em aberto)"));
    ckTrocoTodasFormas = marca(geral, "ckTrocoTodasFormas", "b_permite_troco_todas_formas",
                               QStringLiteral("Permite receber troco de qualquer forma de pagamento"));
    ckBuscarValoresFechamento = marca(geral, "ckBuscarValoresFechamento", "b_buscar_valores_fechamento_caixa",
                                      QStringLiteral("Buscar valores de pagamentos no fechamento do caixa"));
    ckControleCliente = marca(geral, "ckControleCliente", "b_utiliza_controle_cliente", QStringLiteral("Utiliza controle de clientes "));
    ckAtualizaCustoComposicao = marca(geral, "ckAtualizaCustoComposicao", "b_atualiza_custo_material_composicao",
                                      QStringLiteral("Atualizar custo do material pela composição"));
    ckRendimentoComposicao = marca(geral, "ckRendimentoComposicao", "b_considera_rendimento_entrada_composicao",
                                   QStringLiteral("Considerar rendimento na entrada da composição"));
    ckSeparaTxServicoNfe = marca(geral, "ckSeparaTxServicoNfe", "separa_tx_servico_nfe",
                                 QStringLiteral("Destacar 10% no cupom Fiscal(NFCe)"));

    // Mesa (hidden), Delivery, Comanda
    ckUtilizacontroleambiente = marca(formPag(QStringLiteral("Mesa")), "ckUtilizacontroleambiente",
                                      "b_utiliza_controle_ambiente", QStringLiteral("Utiliza controle de ambiente"));
    // Kept as a bound control although it is not shown, so the column still takes part in the row
    // like the others.
    ckUtilizacontroleambiente->hide();
    QFormLayout *del = formPag(QStringLiteral("Delivery"));
    edTaxaDeliveryPadrao = valor(del, "edTaxaDeliveryPadrao", "taxadeliverypadrao", QStringLiteral("Taxa de delivery valor único"));
    edTempoEsperaDelivery = inteiro(del, "edTempoEsperaDelivery", "tempo_espera_delivery",
                                    QStringLiteral("Tempo de espera do delivery (minutos)"));
    QFormLayout *com = formPag(QStringLiteral("Comanda"));
    edNumeroComandaInicio = inteiro(com, "edNumeroComandaInicio", "numero_comanda_inicio", QStringLiteral("Início"));
    edNumeroComandaFim = inteiro(com, "edNumeroComandaFim", "numero_comanda_fim", QStringLiteral("Fim"));

    // NF-e emitter
    QFormLayout *nfe = formDe(pgcNFe->findChild<QWidget *>(QStringLiteral("tsNFeDadosNFe")));
    // Whole-number fields of the emitter, all bound as required columns.
    auto numero = [this](QFormLayout *f, const char *nome, const char *coluna, const QString &legenda) {
        auto *e = new QSpinBox(f->parentWidget());
        e->setObjectName(S(nome));
        e->setRange(0, 999999999);
        f->addRow(legenda, e);
        vEmpresa->vincula(e, S(coluna), legenda, true);
        return e;
    };
    edNumeroNfe = numero(nfe, "edNumeroNfe", "numero_nfe", QStringLiteral("Última Nota"));
    edSerieNfe = numero(nfe, "edSerieNfe", "serie_nfe", QStringLiteral("Série"));
    edIDContaPagarPadaraoNfe = inteiro(nfe, "edIDContaPagarPadaraoNfe", "id_conta_padrao_cpagar_nfe",
                                       QStringLiteral("Conta padrão para lançamento de contas a pagar"));
    lbConta = new QLabel(nfe->parentWidget());
    lbConta->setObjectName(QStringLiteral("lbConta"));
    btBuscaConta = new QPushButton(QStringLiteral("..."), nfe->parentWidget());
    btBuscaConta->setObjectName(QStringLiteral("btBuscaConta"));
    nfe->addRow(btBuscaConta, lbConta);
    core::conecta(btBuscaConta, this, &TfrmConfiguracao::btBuscaContaClick);
    connect(edIDContaPagarPadaraoNfe, &QLineEdit::editingFinished, this, [this] {
        core::guarded([this] {
            // The handler reads the account from the row, not from the edit, so the typed text has
            // to be moved into the row first.
            vEmpresa->grava();
            id_conta_padrao_cpagar_nfeChange();
        });
    });
    ckCustosImportacaoNfe = marca(nfe, "ckCustosImportacaoNfe", "inserir_custos_impostos_importacao_nfe",
                                  QStringLiteral("Inserir IPI e ST no custo do produto na importação da nota"));

    // Financeiro
    QFormLayout *fin = formPag(QStringLiteral("Financeiro"));
    edTaxaJuros = valor(fin, "edTaxaJuros", "taxa_juros", QStringLiteral("Taxa de juros (%)"));
    cbTipoCalculoJuros = new QComboBox(fin->parentWidget());
    cbTipoCalculoJuros->setObjectName(QStringLiteral("cbTipoCalculoJuros"));
    cbTipoCalculoJuros->addItem(QStringLiteral("Juros simples"), 1);
    cbTipoCalculoJuros->addItem(QStringLiteral("Juros composto"), 2);
    cbTipoCalculoJuros->addItem(QStringLiteral("Juros com mora (valor fixo)"), 3);
    cbTipoCalculoJuros->addItem(QStringLiteral("Juros com mora (percentual)"), 4);
    fin->addRow(QStringLiteral("Tipo de cálculo de juros"), cbTipoCalculoJuros);
    vEmpresa->vincula(cbTipoCalculoJuros, QStringLiteral("tipo_calculo_juros"), QStringLiteral("Tipo de cálculo de juros"), true);
    edMoraValor = valor(fin, "edMoraValor", "juros_mora_valor", QStringLiteral("Mora diária (R$)"));
    edMoraPercent = valor(fin, "edMoraPercent", "juros_mora_percent", QStringLiteral("Mora diária (%)"));
    edPercRed = valor(fin, "edPercRed", "perc_red", QStringLiteral("Porcentagem (%)"));
    connect(cbTipoCalculoJuros, &QComboBox::currentIndexChanged, this, [this] { core::guarded([this] { tipo_calculo_jurosChange(); }); });

    // Casa Noturna (no category opens it): the document that identifies a customer.
    cbCampoDocCliente = new QComboBox(this);
    cbCampoDocCliente->setObjectName(QStringLiteral("cbCampoDocCliente"));
    cbCampoDocCliente->addItem(QStringLiteral("CPF"), QStringLiteral("C"));
    cbCampoDocCliente->addItem(QStringLiteral("RG"), QStringLiteral("R"));
    formPag(QStringLiteral("Casa Noturna"))->addRow(QStringLiteral("Identificar cliente por:"), cbCampoDocCliente);
    // "C" shows CPF, any other value RG; the column changes only when a choice is made while the row is edited.
    connect(&qrEmpresa, &core::RegistroTabela::valoresCarregados, this, [this] {
        cbCampoDocCliente->setCurrentIndex(qrEmpresa.asString(QStringLiteral("campo_doc_cliente_cnoturna")) == QLatin1String("C") ? 0 : 1);
    });
    // The activated signal is sent for a user's choice only. Setting the index while the row loads
    // therefore does not write back to it.
    connect(cbCampoDocCliente, &QComboBox::activated, this, [this] {
        if (qrEmpresa.editando())
            qrEmpresa.setValue(QStringLiteral("campo_doc_cliente_cnoturna"), cbCampoDocCliente->currentData());
    });

    // Backup
    QFormLayout *bkp = formPag(QStringLiteral("Backup"));
    edUsuarioDropbox = texto(bkp, "edUsuarioDropbox", "usuario_dropbox", QStringLiteral("Usúario DropBox"));
    edSenhaDropbox = texto(bkp, "edSenhaDropbox", "senha_dropbox", QStringLiteral("Senha"));
    edSenhaDropbox->setEchoMode(QLineEdit::Password);

    // InteDElivery: iFood and the delivery app.
    QFormLayout *integ = formPag(QStringLiteral("InteDElivery"));
    ckUtilizaIFood = marca(integ, "ckUtilizaIFood", "utiliza_ifood", QStringLiteral("Utiliza controle IFood"));
    edLojaIdIfood = texto(integ, "edLojaIdIfood", "loja_id_ifood", QStringLiteral("Loja"));
    edLojaIdIfood->hide();
    // Hiding the edit does not hide its caption in the form, so the label is hidden separately.
    integ->labelForField(edLojaIdIfood)->hide();
    CkUtilizaLumerio = marca(integ, "CkUtilizaLumerio", "utiliza_viviv", QStringLiteral("Utiliza controle LUMERIO"));
    edUsuarioViviv = texto(integ, "edUsuarioViviv", "username_viviv", QStringLiteral("Usuário:"));
    // The password is typed here and stored as its digest; the stored value is never shown.
    edSenhaViviv = new QLineEdit(integ->parentWidget());
    edSenhaViviv->setObjectName(QStringLiteral("edSenhaViviv"));
    edSenhaViviv->setEchoMode(QLineEdit::Password);
    // Unbound on purpose of the row binding: the typed text reaches password_viviv in
    // btConfirmarClick alone, after being turned into a digest.
    integ->addRow(QStringLiteral("Senha"), edSenhaViviv);
    edTokenViviv = texto(integ, "edTokenViviv", "cliente_secret_viviv", QStringLiteral("Token"));
    edTokenViviv->setEchoMode(QLineEdit::Password);
    core::conecta(ckUtilizaIFood, this, &TfrmConfiguracao::ckUtilizaIFoodClick);
    core::conecta(CkUtilizaLumerio, this, &TfrmConfiguracao::CkUtilizaLumerioClick);

    // Must come after the last addition to m_semMenos. Fields registered later would not get the
    // filter and would accept the minus key.
    for (QWidget *w : m_semMenos)
        w->installEventFilter(this);
}

void TfrmConfiguracao::criaImpressao()
{
    QWidget *pag = pagina(QStringLiteral("Impressão"))->findChild<QWidget *>(QStringLiteral("pgImpressaoForm"));
    // Read once while the screen is built; a printer installed afterwards appears the next time
    // the screen is created.
    QStringList nomesImpressoras = QPrinterInfo::availablePrinterNames();
    // Ties a logical printer to the member that keeps its combo and to the combo's object name.
    // comboImpressora holds the same pairs, so both tables must be changed together.
    struct Linha {
        const char *logico;
        QComboBox **combo;
        const char *nome;
    };
    const Linha linhas[] = {
        {"TERMICA", &edCaminhoImp, "edCaminhoImp"},   {"BALCAO", &edImpBalcao, "edImpBalcao"},
        {"COZINHA", &edImpCozinha1, "edImpCozinha1"}, {"SALAO", &edImpCozinha2, "edImpCozinha2"},
        {"BAR", &edImpBar1, "edImpBar1"},             {"AMBIENTE", &edImpBar2, "edImpBar2"},
        {"CAIXA", &edImpCaixa, "edImpCaixa"},         {"DELIVERY", &edImpDelivery, "edImpDelivery"},
        {"EXTRA1", &edImpExtra1, "edImpExtra1"},      {"EXTRA2", &edImpExtra2, "edImpExtra2"},
    };
    auto *grade = new QGridLayout;
    auto *coluna = static_cast<QVBoxLayout *>(pag->parentWidget()->layout());
    // Index 1 lies below the page's form and above the stretch.
    coluna->insertLayout(1, grade);
    // How a machine with only a network printer, a CUPS queue or no printer at all sets one up (above the rows).
    auto *formas = new QLabel(QStringLiteral("\"Modo gráfico\" imprime na impressora do sistema escolhida na lista. Em "
                                             "\"ESC/POS (Serial)\", a porta é definida em \"Configurar\": ")
                                  + FormasPortaImpressora(QString()),
                              pag->parentWidget());
    formas->setObjectName(QStringLiteral("lbFormasPorta"));
    formas->setTextFormat(Qt::PlainText);
    formas->setWordWrap(true);
    // Inserted at index 1 as well, which moves the grid to index 2 and leaves this note directly
    // above the printer rows.
    coluna->insertWidget(1, formas);
    int row = 0;
    for (const Linha &l : linhas) {
        // Each name in linhas must be known to ImpressoraLogicaPorNome, because the result is used
        // below without a test.
        const ImpressoraLogica *imp = ImpressoraLogicaPorNome(S(l.logico));
        auto *cb = new QComboBox(pag->parentWidget());
        cb->setObjectName(S(l.nome));
        cb->setEditable(true); // a typed queue name is accepted
        cb->addItems(nomesImpressoras);
        cb->setCurrentIndex(-1);
        *l.combo = cb;
        auto *modo = controle<TRadioGrupo>(imp->controleModo);
        // The mode group was created on a form by criaControlesConfiguracao and keeps its tag, so
        // it is still loaded and saved generically. Changing a widget's parent hides it, which is
        // why show() follows.
        modo->setParent(pag->parentWidget());
        modo->show();
        auto *configurar = new QPushButton(QStringLiteral("Configurar"), pag->parentWidget());
        configurar->setObjectName(QStringLiteral("btConfigurar") + imp->nome);
        auto *testar = new QPushButton(QStringLiteral("Testar Impressão"), pag->parentWidget());
        testar->setObjectName(QStringLiteral("btTestar") + imp->nome);
        // Copied so that the lambdas own their text after the loop has ended. The mode is read
        // from the group at the moment of the click, so an unsaved change already counts.
        const QString nome = imp->nome;
        connect(configurar, &QPushButton::clicked, this, [this, nome, modo] {
            core::guarded([&] { AbreConfigImpressora(nome, modo->itemIndex(), this); });
        });
        connect(testar, &QPushButton::clicked, this, [this, nome] { core::guarded([&] { TestaImpressoraLinha(nome); }); });
        grade->addWidget(new QLabel(imp->rotulo, pag->parentWidget()), row, 0);
        grade->addWidget(cb, row, 1);
        grade->addWidget(modo, row, 2);
        grade->addWidget(configurar, row, 3);
        grade->addWidget(testar, row, 4);
        ++row;
    }
}

void TfrmConfiguracao::criaExtrato()
{
    // Extract printer of the SAT page (written by name).
    QWidget *sat = pagina(QStringLiteral("SAT / MFE"))->findChild<QWidget *>(QStringLiteral("pgSATForm"));
    QFormLayout *f = formDe(sat);
    rgSuporteESCPOS = new TRadioGrupo(QStringLiteral("Linguagem ESCPOS"), {QStringLiteral("Com Suporte"), QStringLiteral("Sem Suporte")}, sat);
    rgSuporteESCPOS->setObjectName(QStringLiteral("rgSuporteESCPOS"));
    f->addRow(rgSuporteESCPOS);
    // The handler shows one group and hides the other. Both are created just below, and no index
    // is set until FormShow, so the handler does not run before they exist.
    connect(rgSuporteESCPOS, &TRadioGrupo::itemIndexChanged, this, [this] { VerificaSuporteESCPOS(); });
    gbComSuporte = new QGroupBox(QStringLiteral("Com Suporte"), sat);
    gbComSuporte->setObjectName(QStringLiteral("gbComSuporte"));
    gbSemSuporte = new QGroupBox(QStringLiteral("Sem Suporte"), sat);
    gbSemSuporte->setObjectName(QStringLiteral("gbSemSuporte"));
    f->addRow(gbComSuporte);
    f->addRow(gbSemSuporte);
    QFormLayout *com = novoForm(gbComSuporte);
    QFormLayout *sem = novoForm(gbSemSuporte);
    cmbImpressoraNaoFiscal = new QComboBox(gbComSuporte);
    cmbImpressoraNaoFiscal->setObjectName(QStringLiteral("cmbImpressoraNaoFiscal"));
    com->addRow(QStringLiteral("Modelo"), cmbImpressoraNaoFiscal);
    // Common limits for the extract's measures: 0 to 9999, in rows of whichever form is passed.
    auto spin = [](QFormLayout *fl, const char *nome, const QString &legenda) {
        auto *s = new QSpinBox(fl->parentWidget());
        s->setObjectName(S(nome));
        s->setRange(0, 9999);
        fl->addRow(legenda, s);
        return s;
    };
    edtLinhaEntreExtratos = spin(com, "edtLinhaEntreExtratos", QStringLiteral("Linhas entre extratos"));
    edtColunaBobina = spin(com, "edtColunaBobina", QStringLiteral("Colunas"));
    edtEspacoEntreLinhas = spin(com, "edtEspacoEntreLinhas", QStringLiteral("Espaço entre linhas"));
    edtLarguraCodigoBarra = spin(com, "edtLarguraCodigoBarra", QStringLiteral("Largura do código de barras"));
    ckbExtratoPreview = new QCheckBox(QStringLiteral("Exibir preview"), gbSemSuporte);
    ckbExtratoPreview->setObjectName(QStringLiteral("ckbExtratoPreview"));
    sem->addRow(ckbExtratoPreview);
    edtLargura = spin(sem, "edtLargura", QStringLiteral("Largura"));
    edtMargemTopo = spin(sem, "edtMargemTopo", QStringLiteral("Margem topo"));
    edtMargemRodape = spin(sem, "edtMargemRodape", QStringLiteral("Margem rodapé"));
    edtMargemEsquerda = spin(sem, "edtMargemEsquerda", QStringLiteral("Margem esquerda"));
    edtMargemDireita = spin(sem, "edtMargemDireita", QStringLiteral("Margem direita"));
}

void TfrmConfiguracao::criaNavegacao()
{
    QHash<QString, QTreeWidgetItem *> grupos;
    for (const Categoria &c : categorias) {
        // The hash creates a null entry on first access, and the reference lets the new item be
        // stored right there. Later categories of the same group find it and skip the creation.
        QTreeWidgetItem *&g = grupos[S(c.grupo)];
        if (!g) {
            g = new QTreeWidgetItem(nbNavegacao, {S(c.grupo)});
            g->setExpanded(true);
        }
        auto *item = new QTreeWidgetItem(g, {S(c.legenda)});
        // Holds the page's caption, which is resolved by pagina() at the time of the click.
        item->setData(0, Qt::UserRole, S(c.pagina));
    }
    nbNavegacao->expandAll();
    connect(nbNavegacao, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // Group headings have no parent and open nothing.
        if (!item->parent())
            return;
        const QString pag = item->data(0, Qt::UserRole).toString();
        if (QWidget *p = pagina(pag))
            pgPrincipal->setCurrentWidget(p);
        pnCabecalho->setText(item->text(0));
    });
}

// Opens a category from code by sending the tree's own click signal, so page and header change
// just as with the mouse. The tree's highlighted item is not moved, and an unknown group or
// category does nothing.
void TfrmConfiguracao::escolheCategoria(const QString &grupo, const QString &categoria)
{
    for (int i = 0; i < nbNavegacao->topLevelItemCount(); ++i) {
        QTreeWidgetItem *g = nbNavegacao->topLevelItem(i);
        if (g->text(0) != grupo)
            continue;
        for (int j = 0; j < g->childCount(); ++j)
            if (g->child(j)->text(0) == categoria)
                Q_EMIT nbNavegacao->itemClicked(g->child(j), 0);
    }
}

// ---- load and save ----

void TfrmConfiguracao::RecuperaValoresXML()
{
    // Loads from a fresh copy of the file. FormShow uses the other overload to share one copy with
    // its own reads.
    const LoteCFG cfg(arquivoCFG());
    RecuperaValoresXML(cfg);
}

// Goes through the tagged controls and reads each from the column that fits its type. A key
// without a row gives an empty text, 0 or false, so old contents of the screen are overwritten and
// not kept.
void TfrmConfiguracao::RecuperaValoresXML(const LoteCFG &cfg)
{
    // The search also returns inner widgets, such as the line edit of an editable combo box or the
    // buttons of a group. They have no tag and are passed over.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!ehTag(w))
            continue;
        const QString nome = chaveDe(w);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Setting the text emits textChanged, so the default customer is looked up in the
            // database during this loop.
            e->setText(ChaveSecreta(nome) ? cfg.LerSegredo(nome) : cfg.LerString(nome, QString()));
        } else if (auto *e = qobject_cast<QComboBox *>(w)) {
            // Three ways to restore a combo: by stored ordinal, by free text if it is editable, or
            // by finding the text in the list. In the last case a text no longer listed gives -1,
            // and nothing is selected.
            if (ComboPorIndice(nome))
                e->setCurrentIndex(cfg.LerInteger(nome, 0));
            else if (e->isEditable())
                e->setCurrentText(cfg.LerString(nome, QString()));
            else
                e->setCurrentIndex(e->findText(cfg.LerString(nome, QString())));
        } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
            e->setChecked(cfg.LerBoolean(nome, false));
        } else if (auto *e = qobject_cast<QDoubleSpinBox *>(w)) {
            e->setValue(cfg.LerFloat(nome, 0));
        } else if (auto *e = qobject_cast<TRadioGrupo *>(w)) {
            e->setItemIndex(cfg.LerInteger(nome, 0));
        } else if (auto *e = qobject_cast<QRadioButton *>(w)) {
            e->setChecked(cfg.LerBoolean(nome, false));
        } else if (auto *e = qobject_cast<QSpinBox *>(w)) {
            e->setValue(cfg.LerInteger(nome, 0));
        }
    }
}

// Reads the file, overlays the tagged controls and writes it back, so keys that do not belong to
// this screen are preserved.
void TfrmConfiguracao::SalvaValoresXML()
{
    LoteCFG cfg(arquivoCFG());
    SalvaValoresXML(cfg);
    cfg.salva();
}

// Counterpart of the load, with the same keys and columns. Radio buttons have no branch here;
// gravaArquivo writes the two barcode choices by name. Changes stay in memory until the caller
// runs salva().
void TfrmConfiguracao::SalvaValoresXML(LoteCFG &cfg)
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!ehTag(w))
            continue;
        const QString nome = chaveDe(w);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Protected on the way out and unprotected in the load; the two tests must agree, or
            // the edit would show the protected text.
            if (ChaveSecreta(nome))
                cfg.GravaSegredo(nome, e->text());
            else
                cfg.GravaString(nome, e->text());
        } else if (auto *e = qobject_cast<QComboBox *>(w)) {
            if (ComboPorIndice(nome))
                cfg.GravaInteger(nome, e->currentIndex());
            else
                cfg.GravaString(nome, e->currentText());
        } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
            cfg.GravaBoolean(nome, e->isChecked());
        } else if (auto *e = qobject_cast<QDoubleSpinBox *>(w)) {
            cfg.GravaFloat(nome, e->value());
        } else if (auto *e = qobject_cast<TRadioGrupo *>(w)) {
            cfg.GravaInteger(nome, e->itemIndex());
        } else if (auto *e = qobject_cast<QSpinBox *>(w)) {
            cfg.GravaInteger(nome, e->value());
        }
    }
}

// ---- showing ----

void TfrmConfiguracao::showEvent(QShowEvent *ev)
{
    core::TfrmPadrao::showEvent(ev);
    // A window receives a show event each time it is shown again. Loading a second time would
    // overwrite what the user has typed.
    if (m_mostrado)
        return;
    m_mostrado = true;
    core::guarded([this] { FormShow(); });
}

// Loads the file, the company row and the dependent states of the controls, in that order.
// Handlers that enable or fill controls come after the data they read, and those that test
// editando() come after the row has entered edit mode.
void TfrmConfiguracao::FormShow()
{
    // One reading serves the whole method, so the values shown all come from the same state of the
    // file.
    const LoteCFG cfg(arquivoCFG());
    pgcNFe->setCurrentIndex(0);
    pgcNFe->setTabVisible(6, false); // Email
    pgcNFe->setTabVisible(7, false); // Arquivos
    controle<QLineEdit>(QStringLiteral("edNFCeFormatoAlerta"))
        ->setText(QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));

    // These combos are editable, so a stored queue name is shown even if that printer is not
    // installed at the moment.
    for (const ImpressoraLogica &imp : ImpressorasLogicas())
        comboImpressora(imp.nome)->setCurrentText(cfg.LerString(imp.chaveImpressora, QString()));
    // Only a stored yes needs action, as "Não" was selected when the combo was built.
    if (cfg.LerBoolean(QStringLiteral("TAXAADICIONAL"), false))
        edTaxaAdicional->setCurrentIndex(0);
    if (cfg.LerBoolean(QStringLiteral("TAXAADICIONALCOMANDA"), false))
        edTaxaAdicionalComanda->setCurrentIndex(0);

    pgPrincipal->setCurrentIndex(0);
    core::Campo_Obrigatorio({lbRazaoSocial, lbCNPJ, lbTipoEmp});

    // An index of 0 has no row in the file, because GravaInteger deletes it. The default of 0
    // restores it here, and the same holds for the four scale lists.
    cbModeloImpGaveta->setCurrentIndex(cfg.LerInteger(QStringLiteral("CBMODELOIMPGAVETA"), 0));
    cbBalancaParity->setCurrentIndex(cfg.LerInteger(QStringLiteral("CBBALANCAPARITY"), 0));
    cbBalancaStopBits->setCurrentIndex(cfg.LerInteger(QStringLiteral("CBBALANCASTOPBITS"), 0));
    cbBalancaModelo->setCurrentIndex(cfg.LerInteger(QStringLiteral("CBBALANCAMODELO"), 0));
    cbBalancaHandShaking->setCurrentIndex(cfg.LerInteger(QStringLiteral("CBBALANCAHANDSHAKING"), 0));
    ckCodificacaoEtiqueta->setText(cfg.LerString(QStringLiteral("CKCODIFICACAOETIQUETA"), QString()));

    // Must precede the fallbacks below, which look for fields that the file left empty.
    RecuperaValoresXML(cfg);

    // Set after the load, so these two positions win over whatever the file holds.
    controle<QComboBox>(QStringLiteral("cbNFCeVersaoDF"))->setCurrentIndex(3);
    controle<QComboBox>(QStringLiteral("cbNFCeVersaoQR"))->setCurrentIndex(2);

    // Serial defaults for a scale that was not configured yet: COM1, 9600 and 8. Text that came
    // from the file is kept.
    auto *porta = controle<QComboBox>(QStringLiteral("CBBALANCAPORTASERIAL"));
    if (porta->currentText().isEmpty())
        porta->setCurrentText(QStringLiteral("COM1"));
    auto *baud = controle<QComboBox>(QStringLiteral("CBBALANCABAUD"));
    if (baud->currentIndex() < 0 && baud->currentText().isEmpty())
        baud->setCurrentText(QStringLiteral("9600"));
    auto *bits = controle<QComboBox>(QStringLiteral("CBBALANCADATABITS"));
    if (bits->currentIndex() < 0 && bits->currentText().isEmpty())
        bits->setCurrentText(QStringLiteral("8"));
    auto *timeout = controle<QSpinBox>(QStringLiteral("EDBALANCATIMEOUT"));
    // A missing key loads as 0, so 0 is treated as "not set" and replaced by 2000. A user who
    // enters 0 will see 2000 the next time.
    if (timeout->value() == 0)
        timeout->setValue(2000);

    qrEmpresa.close();
    qrEmpresa.bind(QStringLiteral("ID"), core::RecProj().iEmp);
    // The list is filled before the company row is opened, so the items exist when the row's tax
    // regime arrives. The code is the item data and the description is the text.
    cbRegimeTributario->clear();
    const core::Result regimes =
        core::conexao().exec(QStringLiteral("select distinct crt_codigo, crt_descricao from regime_tributario order by crt_codigo"));
    for (int i = 0; i < regimes.rowCount(); ++i)
        cbRegimeTributario->addItem(regimes.field(i, 1).asString(), regimes.field(i, 0).asInt());
    // Text edits take no more than their column holds.
    const core::Result tamanhos = core::conexao().exec(
        QStringLiteral("select column_name, character_maximum_length from information_schema.columns "
                       "where table_name = 'empresas' and character_maximum_length is not null"));
    // Asks the database for the column sizes, so a changed table needs no change here. Columns
    // without a bound line edit give a null cast and are skipped; text columns without a length
    // are excluded by the query.
    for (int i = 0; i < tamanhos.rowCount(); ++i)
        if (auto *e = qobject_cast<QLineEdit *>(vEmpresa->controleDe(tamanhos.field(i, 0).asString())))
            e->setMaxLength(tamanhos.field(i, 1).asInt());
    qrEmpresa.open();
    // Goes through btAlterarClick to start editing. Without a company row there is nothing to
    // edit, and the handlers below then leave the fields that need edit mode disabled.
    if (!qrEmpresa.isEmpty())
        btAlterar->click();
    QMobile.open();
    carregaTeclados();
    // These three read the loaded row or the bound combos, so they follow open(). They apply the
    // document mask, show the account's name and enable the matching late-fee field.
    CNPJ_CPF();
    id_conta_padrao_cpagar_nfeChange();
    tipo_calculo_jurosChange();

    // Loading check boxes by code sends no clicked signal, so the states that depend on them are
    // set by calling the handlers directly.
    ckUtilizaGavetaClick();
    ckUtilizaBalancaClick();
    ckUtilizaSATClick();
    CHServerMobiClick();

    cmbImpressoraNaoFiscal->clear();
    cmbImpressoraNaoFiscal->addItems(platform::NomesModelos());
    // Item 0 is "Com Suporte". A file without the key counts as yes.
    rgSuporteESCPOS->setItemIndex(cfg.LerBoolean(QStringLiteral("SUPORTEESCPOS"), true) ? 0 : 1);
    cmbImpressoraNaoFiscal->setCurrentIndex(cfg.LerInteger(QStringLiteral("MODELONAOFISCAL"), 1));
    edtLinhaEntreExtratos->setValue(cfg.LerInteger(QStringLiteral("LINHASENTREEXTRATOS"), 3));
    // The fallback of 48 applies when the key has no row; the neighbouring lines work alike, each
    // with its own default.
    edtColunaBobina->setValue(cfg.LerInteger(QStringLiteral("COLUNAS"), 48));
    edtEspacoEntreLinhas->setValue(cfg.LerInteger(QStringLiteral("ESPACOENTRELINHAS"), 0));
    edtLarguraCodigoBarra->setValue(cfg.LerInteger(QStringLiteral("LARGURACODIGOBARRA"), 0));
    edtLargura->setValue(cfg.LerInteger(QStringLiteral("LARGURA"), 0));
    edtMargemTopo->setValue(cfg.LerInteger(QStringLiteral("MARGEMTOPO"), 0));
    edtMargemRodape->setValue(cfg.LerInteger(QStringLiteral("MARGEMRODAPE"), 0));
    edtMargemEsquerda->setValue(cfg.LerInteger(QStringLiteral("MARGEMESQUERDA"), 0));
    edtMargemDireita->setValue(cfg.LerInteger(QStringLiteral("MARGEMDIREITA"), 0));
    ckbExtratoPreview->setChecked(cfg.LerBoolean(QStringLiteral("EXIBIRPREVIEWEXTRATO"), false));
    VerificaSuporteESCPOS();

    // Used for fields that are empty after the load. A value in the file, even "0", is kept, since
    // these are text edits and a text of "0" is not empty.
    const std::pair<const char *, const char *> padroesNFe[] = {
        {"edNFCeAguardar", "1"}, {"edNFCeTentativas", "5"}, {"edNFCeIntervalo", "1"}, {"edNFCeTimeout", "20"}};
    for (const auto &[nome, padrao] : padroesNFe) {
        auto *e = controle<QLineEdit>(S(nome));
        if (e->text().isEmpty())
            e->setText(S(padrao));
    }
    ckUtilizaNFEClick();
    ckUtilizaECFClick();
    auto *layout = controle<QLineEdit>(QStringLiteral("edSATVersaoLayout"));
    if (layout->text().isEmpty())
        layout->setText(QStringLiteral("0,07"));

    ckUtilizaIFoodClick();
    CkUtilizaLumerioClick();
    const QString logo = controle<QLineEdit>(QStringLiteral("edLogotipo"))->text();
    // A path whose file is gone clears the picture but leaves the stored path in the edit.
    if (!logo.isEmpty() && QFileInfo::exists(logo))
        imgLogo->setPixmap(QPixmap(logo));
    else
        imgLogo->clear();
    // With its check box clear, this sets the delivery fee of the row being edited to 0 as soon as
    // the screen opens. The change reaches the database on confirmation and is discarded on
    // cancel.
    ckTaxadeliverypadraoClick();
}

// ---- confirmation ----

bool TfrmConfiguracao::verificaConfirmacao(bool &tornaColetivo)
{
    // Shows the message and returns false, so a failed check can end the method in one statement.
    // Focus moves only to an enabled control; the page is not switched here, so a caller that
    // wants the field in view must change it first.
    auto recusa = [](const QString &texto, const QString &titulo, QWidget *foco = nullptr) {
        core::aviso(texto, titulo);
        if (foco && foco->isEnabled())
            foco->setFocus();
        return false;
    };
    // Moves the contents of the bound controls into the row before anything is checked, since the
    // checks below read the row.
    vEmpresa->grava();
    if (qrEmpresa.isOpen() && !qrEmpresa.isEmpty()) {
        // The company's document with its check digits (type 1 CNPJ, 2 CPF; "Outros" is not checked).
        const int tipo = qrEmpresa.value(QStringLiteral("emp_012")).toInt();
        const QString documento = qrEmpresa.asString(QStringLiteral("emp_004")).trimmed();
        // An empty document passes this test and is caught further down as a required field. The
        // type decides which check runs, and type 3 runs none.
        if (!documento.isEmpty() && ((tipo == 1 && !core::Valida_CNPJ(documento)) || (tipo == 2 && !core::Valida_CPF(documento))))
            return recusa(QStringLiteral("CPF/CNPJ inválido"), QStringLiteral("Atenção"), edCNPJ);
        // The end must be strictly greater: 1 to 100 passes, 1 to 1 is refused. An empty field
        // counts as 0, so 0 and 0 is refused too.
        if (qrEmpresa.value(QStringLiteral("numero_comanda_fim")).toInt()
            <= qrEmpresa.value(QStringLiteral("numero_comanda_inicio")).toInt())
            return recusa(QStringLiteral("O número final das comandas deve ser maior que o número inicial!"),
                          QStringLiteral("Atenção"), edNumeroComandaFim);
    }
    const std::pair<const char *, const char *> couverts[] = {{"CKCOUVERTCOMANDA", "edMensagemCouvertComanda"},
                                                              {"CKCOUVERTMESA", "edMensagemCouvertMesa"}};
    // A cover charge needs its message; a text of spaces alone is treated as empty.
    for (const auto &[marca, mensagem] : couverts) {
        auto *e = controle<QLineEdit>(S(mensagem));
        if (controle<QCheckBox>(S(marca))->isChecked() && e->text().trimmed().isEmpty())
            return recusa(QStringLiteral("É necessário informar a mensagem do couvert!"), QStringLiteral("Atenção"), e);
    }
    const bool coletivo = ckPdvColetivo->isChecked();
    const bool individual = ckPdvNaoColetivo->isChecked();
    const bool garcom = controle<QCheckBox>(QStringLiteral("ckcaixa_garcom"))->isChecked();
    // Has to be tested before the pair below, which would also match when the three are ticked and
    // show the less exact message.
    if (coletivo && individual && garcom)
        return recusa(QStringLiteral("NÃO É POSSÍVEL DEIXAR O PDV COLETIVO SELECIONADO E O MICRO DO GARÇOM SELECIONADO E "
                                     "CAIXA INDIVIDUAL, POR FAVOR SELECIONE APENAS UMA OPÇÃO"),
                      QStringLiteral("ALERTA"));
    if (coletivo && individual)
        return recusa(QStringLiteral("NÃO É POSSÍVEL DEIXAR O PDV COLETIVO SELECIONADO E O CAIXA INDIVIDUAL, POR FAVOR "
                                     "SELECIONE APENAS UMA OPÇÃO"),
                      QStringLiteral("ALERTA"));
    // Reported to the caller and not applied here, so that this method changes no cash-desk
    // setting. With none of the three options ticked, the collective one is to be switched on.
    tornaColetivo = !coletivo && !individual && !garcom;
    if (ckUtilizaIFood->isChecked()) {
        auto *id = controle<QLineEdit>(QStringLiteral("edClient_id"));
        auto *secret = controle<QLineEdit>(QStringLiteral("edClient_secret"));
        if (id->text().trimmed().isEmpty())
            return recusa(QStringLiteral("É necessário informar o client_id do IFood!"), QStringLiteral("Alerta"), id);
        if (secret->text().trimmed().isEmpty())
            return recusa(QStringLiteral("É necessário informar o client_secret do IFood!"), QStringLiteral("Alerta"), secret);
    }
    // The table fixes the order of the checks, and the first refusal stops the confirmation. No
    // message is added here when VerificaConfigImpPOS says no.
    for (const auto &[logico, legenda] : impressorasVerificadas) {
        const ImpressoraLogica *imp = ImpressoraLogicaPorNome(S(logico));
        if (!VerificaConfigImpPOS(controle<TRadioGrupo>(imp->controleModo)->itemIndex(), S(legenda), imp->nome))
            return false;
    }
    // The two exchange folders are demanded only when SAT is in use and the second system type,
    // index 1, is selected.
    if (controle<QCheckBox>(QStringLiteral("ckUtilizaSAT"))->isChecked()
        && controle<TRadioGrupo>(QStringLiteral("rgTipoSisSAT"))->itemIndex() == 1) {
        for (const char *pasta : {"edMFEInput", "edMFEOutput"}) {
            auto *e = controle<QLineEdit>(S(pasta));
            if (e->text().trimmed().isEmpty()) {
                // The focus would go to a field on a hidden page, so the SAT page is brought
                // forward first.
                pgPrincipal->setCurrentWidget(pagina(QStringLiteral("SAT / MFE")));
                return recusa(QStringLiteral("Dados do integrador MFE não informados!"), QStringLiteral("Atenção"), e);
            }
        }
    }
    if (controle<QLineEdit>(QStringLiteral("edRepositorioBkp"))->text().isEmpty()
        && controle<QCheckBox>(QStringLiteral("ckBackupAutomatico"))->isChecked())
        return recusa(QStringLiteral("O diretório do backup não pode ser vazio, se tiver marcado a opção executar Backup "
                                     "Automaticamente nesse computador, Por favor define um local para o backup ser executado"),
                      QStringLiteral("alerta"));
    // Comes last, after the more specific messages. The label stored with the binding names the
    // column for the user, and controleDe gives the widget to focus.
    if (qrEmpresa.editando()) {
        if (const core::CampoRegistro *vazio = qrEmpresa.primeiroObrigatorioVazio())
            return recusa(QStringLiteral("O campo obrigatório ") + vazio->rotulo + QStringLiteral(" não foi preenchido!"),
                          QStringLiteral("Atenção"), vEmpresa->controleDe(vazio->nome));
    }
    return true;
}

// Fills the packet from the screen without touching the disk. Keys written by name come first and
// the tagged controls last, so where both write the same column of a key, the generic value
// stands.
void TfrmConfiguracao::gravaArquivo(LoteCFG &cfg)
{
    for (const ImpressoraLogica &imp : ImpressorasLogicas())
        cfg.GravaString(imp.chaveImpressora, comboImpressora(imp.nome)->currentText());
    // Writes the digits as text to the TEXTO column. If the generic pass handles the same spin
    // box, it fills NUMERO of the same row, or removes the whole row when the value is 0.
    for (const char *nome : {"EDBALANCALARGURACODIGOBARRAS", "EDBALANCALARGURACODIGOPRODUTO", "EDBALANCACODIGOBARRASDIGITOINICIAL"})
        cfg.GravaString(S(nome), controle<QSpinBox>(S(nome))->text());
    // SalvaValoresXML has no branch for radio buttons, so these two are lost unless they are
    // written here. Loading them needs no special case.
    cfg.GravaBoolean(QStringLiteral("RBCODBARRAPRECOTOTAL"), controle<QRadioButton>(QStringLiteral("RBCODBARRAPRECOTOTAL"))->isChecked());
    cfg.GravaBoolean(QStringLiteral("RBCODBARRAPESO"), controle<QRadioButton>(QStringLiteral("RBCODBARRAPESO"))->isChecked());
    for (const char *nome : {"CKALERTAIFOOD", "CKALERTAWABIZ", "CKVERSAONOVA"})
        cfg.GravaBoolean(S(nome), controle<QCheckBox>(S(nome))->isChecked());
    cfg.GravaString(QStringLiteral("CKCODIFICACAOETIQUETA"), ckCodificacaoEtiqueta->text());
    // With nothing selected the key is left as it was, instead of storing a "no" that was not
    // chosen.
    if (edTaxaAdicional->currentIndex() >= 0)
        cfg.GravaBoolean(QStringLiteral("TAXAADICIONAL"), edTaxaAdicional->currentIndex() == 0);
    const int preview = controle<TRadioGrupo>(QStringLiteral("rgTipoPreviewSat"))->itemIndex();
    // The first choice is stored as true and any other as false; without a choice the old value
    // stays.
    if (preview >= 0)
        cfg.GravaBoolean(QStringLiteral("PREVIEWSATFORTES"), preview == 0);
    if (edTaxaAdicionalComanda->currentIndex() >= 0)
        cfg.GravaBoolean(QStringLiteral("TAXAADICIONALCOMANDA"), edTaxaAdicionalComanda->currentIndex() == 0);
    cfg.GravaInteger(QStringLiteral("CBMODELOIMPGAVETA"), cbModeloImpGaveta->currentIndex());
    cfg.GravaInteger(QStringLiteral("CBBALANCAPARITY"), cbBalancaParity->currentIndex());
    cfg.GravaInteger(QStringLiteral("CBBALANCASTOPBITS"), cbBalancaStopBits->currentIndex());
    cfg.GravaInteger(QStringLiteral("CBBALANCAMODELO"), cbBalancaModelo->currentIndex());
    cfg.GravaInteger(QStringLiteral("CBBALANCAHANDSHAKING"), cbBalancaHandShaking->currentIndex());
    const int suporte = rgSuporteESCPOS->itemIndex();
    if (suporte >= 0)
        cfg.GravaBoolean(QStringLiteral("SUPORTEESCPOS"), suporte == 0);
    // Only the keys of the group in use are written. Switching from one mode to the other
    // therefore keeps the measures saved earlier for the mode that is now hidden.
    if (suporte == 0) {
        cfg.GravaInteger(QStringLiteral("MODELONAOFISCAL"), cmbImpressoraNaoFiscal->currentIndex());
        cfg.GravaInteger(QStringLiteral("LINHASENTREEXTRATOS"), edtLinhaEntreExtratos->value());
        cfg.GravaInteger(QStringLiteral("COLUNAS"), edtColunaBobina->value());
        cfg.GravaInteger(QStringLiteral("ESPACOENTRELINHAS"), edtEspacoEntreLinhas->value());
        cfg.GravaInteger(QStringLiteral("LARGURACODIGOBARRA"), edtLarguraCodigoBarra->value());
    } else {
        cfg.GravaBoolean(QStringLiteral("EXIBIRPREVIEWEXTRATO"), ckbExtratoPreview->isChecked());
        cfg.GravaInteger(QStringLiteral("LARGURA"), edtLargura->value());
        cfg.GravaInteger(QStringLiteral("MARGEMTOPO"), edtMargemTopo->value());
        cfg.GravaInteger(QStringLiteral("MARGEMRODAPE"), edtMargemRodape->value());
        cfg.GravaInteger(QStringLiteral("MARGEMESQUERDA"), edtMargemEsquerda->value());
        cfg.GravaInteger(QStringLiteral("MARGEMDIREITA"), edtMargemDireita->value());
    }
    cfg.GravaString(QStringLiteral("TEF_REQ"), TEFTransmissao->text());
    cfg.GravaString(QStringLiteral("TEF_REP"), TEFRecepcao->text());
    cfg.GravaInteger(QStringLiteral("TEF_TIPO"), controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex());
    cfg.GravaString(QStringLiteral("TEF_VIAS"), TEfVias->text());
    SalvaValoresXML(cfg);
}

// Stores the database side in one transaction: company row, mobile row, payment forms and the
// terminal's copy of the settings. Rows not being edited are skipped.
void TfrmConfiguracao::gravaBanco()
{
    core::Connection &c = core::conexao();
    c.transaction([&] {
        if (qrEmpresa.editando())
            qrEmpresa.post();
        if (QMobile.editando())
            QMobile.post();
        // Runs at each confirmation with this box clear and affects all payment forms of the
        // company, so fiscal flags set elsewhere are reset.
        if (!controle<QCheckBox>(QStringLiteral("ckOcultar_menu_fiscal"))->isChecked())
            c.exec(QStringLiteral("update formapgto set emite_fiscal = false, tipo_fiscal = 0 where emp_001 = :emp"),
                   core::Params{{QStringLiteral("emp"), core::RecProj().iEmp}});
        // Receives the path and not the packet, so the settings file must have been saved before
        // this method is called.
        core::GravaConfiguracaoTerminal(c, arquivoCFG());
    });
}

// Order of a confirmation: ask, check, complete the row, write the file, write the database,
// update the running program, close. An exception before accept() leaves the screen open.
void TfrmConfiguracao::btConfirmarClick()
{
    if (!core::Confirma(QStringLiteral("Confirma as alterações?"), QStringLiteral("ATENÇÃO"), true))
        return;
    bool tornaColetivo = false;
    // Nothing has been stored at this point. Throwing leaves the handler without closing the
    // window, so the user can correct the field.
    if (!verificaConfirmacao(tornaColetivo))
        throw core::Abort();
    if (tornaColetivo) {
        ckPdvColetivo->setChecked(true);
        // The bound controls were copied to the row during the check, so ticking the box now would
        // not reach the row by itself. Both are set to keep them equal.
        if (qrEmpresa.editando())
            qrEmpresa.setValue(QStringLiteral("b_pdv_coletivo"), true);
    }
    if (qrEmpresa.editando()) {
        // The delivery-app password is stored as the digest the logins send; an older clear value is replaced.
        const QString digitada = edSenhaViviv->text();
        const QString armazenada = qrEmpresa.asString(QStringLiteral("password_viviv"));
        // A typed password replaces the stored one by its digest. With the field blank, an
        // existing digest stays as it is, while a stored value that is not a digest yet is
        // converted.
        if (!digitada.isEmpty())
            qrEmpresa.setValue(QStringLiteral("password_viviv"), core::SaltPassword(digitada));
        else if (!armazenada.isEmpty() && !EhDigestSenhaAplicativo(armazenada))
            qrEmpresa.setValue(QStringLiteral("password_viviv"), SenhaAplicativoParaEnvio(armazenada));
    }

    // The file is read again and not taken from FormShow, so keys that other windows saved while
    // this screen was open are kept unless this screen writes them too.
    LoteCFG cfg(arquivoCFG());
    gravaArquivo(cfg);
    // Must precede gravaBanco, which passes the file's path on. If the database part then fails,
    // the file already has the new values.
    cfg.salva();
    gravaBanco();
    // The typed password is no longer needed once the row is stored; leaving it would digest and
    // store it again on another confirmation.
    edSenhaViviv->clear();

    // The rest of the program reads these values from memory, so they are refreshed here to take
    // effect without a restart. They come from the packet just written, with the same keys.
    core::Projeto &proj = core::RecProj();
    proj.dTEF_REQ = cfg.LerString(QStringLiteral("TEF_REQ"), QString());
    proj.dTEF_REP = cfg.LerString(QStringLiteral("TEF_REP"), QString());
    proj.dTEF_VIAS = cfg.LerString(QStringLiteral("TEF_VIAS"), QString());
    proj.dTEF_TIPO = short(cfg.LerInteger(QStringLiteral("TEF_TIPO"), 0));
    proj.SincronizaNFCe = cfg.LerBoolean(QStringLiteral("CKSINCRONIZARNFCE"), false);
    proj.sEmp = qrEmpresa.asString(QStringLiteral("emp_002"));
    proj.sEmpFantasia = qrEmpresa.asString(QStringLiteral("emp_003"));

    // SAT is started only when it is in use and the menu services have supplied a function for it.
    if (cfg.LerBoolean(QStringLiteral("CKUTILIZASAT"), false) && core::servicosMenu().inicializaSAT)
        core::servicosMenu().inicializaSAT();
    // The menu may not exist. The settings are stored by now, so a failing check is reported and
    // does not stop the closing.
    if (core::TfrmMenu *menu = core::frmMenu()) {
        auto aviso = [](const QString &inicio, const std::exception &e) {
            core::informacao(inicio + QStringLiteral("\n\nErro: ") + QString::fromUtf8(e.what())
                             + QStringLiteral("\n\nclique em OK para continuar!"));
        };
        try {
            menu->AvisaValidadeCertificado();
        } catch (const std::exception &e) {
            aviso(QStringLiteral("Falha ao Verificar a validade do Certificado digital!!"), e);
        }
        // Has its own try block, so a failure in the certificate check does not suppress the
        // notice of pending documents.
        try {
            menu->AvisoNFCePendente();
        } catch (const std::exception &e) {
            aviso(QStringLiteral("Falha ao Verificar a verificar Nfce pendentes!!"), e);
        }
    }
    accept();
}

void TfrmConfiguracao::btCancelarClick()
{
    // Discards the values held in the row. The settings file needs no undo, because this screen
    // writes its own values to it on confirmation.
    if (qrEmpresa.editando())
        qrEmpresa.cancel();
    reject();
}

void TfrmConfiguracao::btAlterarClick()
{
    // Calling edit() on a closed or already edited row is avoided, so the button can be clicked
    // again without effect.
    if (qrEmpresa.isOpen() && !qrEmpresa.editando())
        qrEmpresa.edit();
    if (pgPrincipal->currentWidget() == pagina(QStringLiteral("Empresa")))
        edRazaoSocial->setFocus();
}

// ---- company row ----

void TfrmConfiguracao::CNPJ_CPF()
{
    // The selected item's data gives the type; without a selection it is an invalid value, which
    // converts to 0 and leads to an empty mask.
    const int tipo = cbTipoEmp->currentData().toInt();
    const QString mascara = tipo == 1 ? mascaraCNPJ : tipo == 2 ? mascaraCPF : QString();
    edCNPJ->setProperty("mascara", mascara);
    // The mask is remembered as a property in any case, but the text is reformatted only while
    // editing. Merely viewing a row must not alter what it holds.
    if (!qrEmpresa.editando() || mascara.isEmpty())
        return;
    edCNPJ->setText(core::Ajusta_Valor_Mask(edCNPJ->text(), mascara));
}

// Takes over a new postal code and, when the table ceps knows it, fills in the street and the
// city. An unknown code is kept, and the address stays as typed.
void TfrmConfiguracao::cep_002Change()
{
    // An unchanged code ends here, so leaving the field again does not overwrite a street the user
    // has corrected by hand.
    if (!qrEmpresa.editando() || edCEP->text() == qrEmpresa.asString(QStringLiteral("cep_002")))
        return;
    qrEmpresa.setValue(QStringLiteral("cep_002"), edCEP->text());
    const core::Result r = core::conexao().exec(
        QStringLiteral("select c.cid_001, cid.cid_002, c.cep_004 from ceps c "
                       "left join cidades cid on cid.cid_001 = c.cid_001 where c.cep_002 = :cep"),
        core::Params{{QStringLiteral("cep"), edCEP->text()}});
    if (r.isEmpty())
        return;
    qrEmpresa.setValue(QStringLiteral("cep_004"), r.field(0, 2).value());
    qrEmpresa.setValue(QStringLiteral("cid_002"), r.field(0, 1).value());
    qrEmpresa.setValue(QStringLiteral("cid_001"), r.field(0, 0).value());
    // This reads the city's edit and not the row, so it depends on the new cid_001 being shown
    // there by then. It completes state, country and IBGE code.
    cid_001Change();
}

// Validates the city number in the edit and fills the columns derived from it. An empty field
// clears the five columns together; an unknown number clears the city's code and the edit.
void TfrmConfiguracao::cid_001Change()
{
    if (!qrEmpresa.editando())
        return;
    const QString texto = edCidade->text().trimmed();
    if (texto.isEmpty()) {
        for (const char *col : {"cid_001", "cid_002", "est_003", "pai_002", "cod_ibge"})
            qrEmpresa.setValue(S(col), QVariant());
        return;
    }
    // Text that is no number converts to 0 and is then looked up like any other id.
    const int id = texto.toInt();
    QString nome;
    if (!core::BuscaCampo(nome, QStringLiteral("select cid_002 from cidades where cid_001 = :id"), QStringLiteral("Cidade"),
                          true, core::Params{{QStringLiteral("id"), id}})) {
        qrEmpresa.setValue(QStringLiteral("cid_001"), QVariant());
        edCidade->clear();
        return;
    }
    qrEmpresa.setValue(QStringLiteral("cid_001"), id);
    qrEmpresa.setValue(QStringLiteral("cid_002"), nome);
    // Inner joins: a city without a state, or a state without a country, gives no row. State,
    // country and IBGE code are then set to null and the warning below appears.
    const core::Result r = core::conexao().exec(
        QStringLiteral("select e.est_003, p.pai_002, c.cid_003 from cidades c join estados e on c.est_001 = e.est_001 "
                       "join paises p on e.pai_001 = p.pai_001 where c.cid_001 = :id"),
        core::Params{{QStringLiteral("id"), id}});
    const QString ibge = r.isEmpty() ? QString() : r.field(0, 2).asString();
    qrEmpresa.setValue(QStringLiteral("est_003"), r.isEmpty() ? QVariant() : r.field(0, 0).value());
    qrEmpresa.setValue(QStringLiteral("pai_002"), r.isEmpty() ? QVariant() : r.field(0, 1).value());
    qrEmpresa.setValue(QStringLiteral("cod_ibge"), ibge.isEmpty() ? QVariant() : QVariant(ibge));
    if (ibge.trimmed().isEmpty())
        core::aviso(QStringLiteral("A cidade selecionada não possui código de IBGE. Este é um campo obrigatório para SAT e NFCe!"));
}

// Shows the name of the default payable account held in the row. Callers that have just changed
// the edit must move its text into the row first.
void TfrmConfiguracao::id_conta_padrao_cpagar_nfeChange()
{
    if (!qrEmpresa.isOpen() || qrEmpresa.isEmpty())
        return;
    if (qrEmpresa.value(QStringLiteral("id_conta_padrao_cpagar_nfe")).isNull()) {
        lbConta->clear();
        return;
    }
    int codigo = 0;
    // The account must be a payable one of this company. A code that stays 0 means it was not
    // found.
    core::LookupBuscaExit(codigo, edIDContaPagarPadaraoNfe, lbConta,
                          QStringLiteral("select descricao from conta where id_conta=%d  and b_pagar and id_empresa=")
                              + QString::number(core::RecProj().iEmp),
                          QStringLiteral("Conta"), false);
    // An account that is no payable account of the company clears the field; the row stays open.
    if (codigo == 0 && qrEmpresa.editando())
        qrEmpresa.setValue(QStringLiteral("id_conta_padrao_cpagar_nfe"), QVariant());
}

// Enables the late-fee field that fits the chosen calculation: type 3 opens the amount, type 4 the
// percentage, types 1 and 2 neither. Outside edit mode both stay disabled, so it has to run again
// after the row enters editing.
void TfrmConfiguracao::tipo_calculo_jurosChange()
{
    const int tipo = cbTipoCalculoJuros->currentData().toInt();
    const bool editando = qrEmpresa.editando();
    edMoraValor->setEnabled(editando && tipo == 3);
    edMoraPercent->setEnabled(editando && tipo == 4);
}

void TfrmConfiguracao::acBuscaCEPExecute()
{
    if (!qrEmpresa.isOpen())
        return;
    edCEP->setFocus();
    if (const auto cep = core::BuscaCep(this)) {
        // The edit is changed and the row is not, so cep_002Change sees a difference and does the
        // lookup. Choosing the code already stored changes nothing.
        edCEP->setText(*cep);
        cep_002Change();
    }
}

void TfrmConfiguracao::acBuscaCidadeExecute()
{
    if (!qrEmpresa.isOpen())
        return;
    if (const auto cidade = core::BuscaCidade(this)) {
        // setText() does not emit editingFinished, so the check has to be called explicitly.
        edCidade->setText(*cidade);
        cid_001Change();
    }
}

void TfrmConfiguracao::btBuscaContaClick()
{
    core::TfrmBuscaRegistro busca(
        this,
        QStringLiteral(" select id_conta, descricao,  cast(fn_situacoes(id_situacao) as varchar(100)) as situacao from conta "),
        {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Conta"), QStringLiteral("Status")}, 1, 0,
        QStringLiteral(" id_situacao=4 and b_pagar and id_empresa=") + QString::number(core::RecProj().iEmp));
    core::dialogs().exec(&busca);
    // Tag 1 means that a record was chosen; closing the window otherwise leaves the field as it
    // was. Outside edit mode the choice is ignored.
    if (busca.Tag == 1 && qrEmpresa.editando()) {
        qrEmpresa.setValue(QStringLiteral("id_conta_padrao_cpagar_nfe"), busca.valor_retorno.toInt());
        id_conta_padrao_cpagar_nfeChange();
    }
}

// ---- settings page handlers ----

void TfrmConfiguracao::CODCLIENTEPADRAOChange()
{
    auto *e = controle<QLineEdit>(QStringLiteral("CODCLIENTEPADRAO"));
    const QString texto = e->text().trimmed();
    // Also the end point of the clear() at the bottom of this method: the emptied edit calls the
    // method again and resets label and id here.
    if (texto.isEmpty()) {
        lbCliente->clear();
        m_idClientePadrao = 0;
        return;
    }
    // Anything that is not a number becomes 0. The query also compares the company, so a customer
    // of another company counts as unknown.
    const int id = texto.toInt();
    QString nome;
    if (core::BuscaCampo(nome, QStringLiteral("select cli_002 from clientes where cli_001 = :id and emp_001 = :emp"),
                         QStringLiteral("Clientes"), true,
                         core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), core::RecProj().iEmp}})) {
        lbCliente->setText(nome);
        m_idClientePadrao = id;
        return;
    }
    e->clear(); // runs the check again, which clears the label and the id
}

void TfrmConfiguracao::CODCLIENTEPADRAOClick()
{
    core::TfrmBuscaRegistro busca(
        this,
        QStringLiteral("select cli_001, cli_002 , cli_003 ,  cast(case when tipo_pessoa='J' then 'Jurídica' else 'Física' end "
                       "as varchar(10)) as tipo_p,  cli_004,cli_017 as telefone from clientes "),
        {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Razão Social")}, 1, 0,
        QStringLiteral(" sit_001=4 and emp_001=") + QString::number(core::RecProj().iEmp), 800, 500);
    core::dialogs().exec(&busca);
    // Setting the text triggers CODCLIENTEPADRAOChange through textChanged, which checks the id
    // and shows the name.
    if (busca.Tag == 1)
        controle<QLineEdit>(QStringLiteral("CODCLIENTEPADRAO"))->setText(busca.valor_retorno.toString());
}

void TfrmConfiguracao::CodSerieNfceClick()
{
    core::TfrmBuscaRegistro busca(this, QStringLiteral("select Id, serie, sequencial  from series s  "), {0, 1, 2},
                                  {QStringLiteral("Código"), QStringLiteral("Série"), QStringLiteral("Sequência NFCe")}, 1, 1,
                                  QString(), 800, 500);
    core::dialogs().exec(&busca);
    if (busca.Tag == 1) {
        controle<QLineEdit>(QStringLiteral("CodSerieNfce"))->setText(busca.valor_retorno.toString());
        // No change handler is connected to this edit, so the sequence label is refreshed by hand
        // after the new series is set.
        mostraSequenciaNfce();
    }
}

void TfrmConfiguracao::mostraSequenciaNfce()
{
    const QString serie = controle<QLineEdit>(QStringLiteral("CodSerieNfce"))->text().trimmed();
    // Cleared first, so an empty, non-numeric or unknown series leaves no number from the previous
    // one.
    LblNumeroSeqNfce->clear();
    bool ok = false;
    const int numero = serie.toInt(&ok);
    if (!ok)
        return;
    QVariant seq;
    // The same series may have several rows, and the one with the highest sequence wins. With
    // sequences null, 7 and 12 the label shows 12; null ranks as 0, and equal values are decided
    // by the lowest id.
    if (core::BuscaCampo(seq, QStringLiteral("select sequencial from series where serie = :serie "
                                              "order by coalesce(sequencial, 0) desc, id limit 1"),
                         QString(), false,
                         core::Params{{QStringLiteral("serie"), numero}}))
        LblNumeroSeqNfce->setText(seq.toString());
}

void TfrmConfiguracao::EDTPRODUTOBALANCAClick()
{
    // Offers the company's materials that are flagged for weighing.
    core::TfrmBuscaRegistro busca(this, QStringLiteral("select m.mat_001 ,m.mat_003 , m.mat_008  from materiais m  "), {0, 1, 2},
                                  {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Valor")}, 1, 0,
                                  QStringLiteral(" m.b_peso_balanca = true and m.emp_001=") + QString::number(core::RecProj().iEmp),
                                  800, 500, false, QString(), true);
    core::dialogs().exec(&busca);
    if (busca.Tag == 1)
        controle<QLineEdit>(QStringLiteral("EDTPRODUTOBALANCA"))->setText(busca.valor_retorno.toString());
}

void TfrmConfiguracao::ckUtilizaNFEClick()
{
    // Hides the tabs instead of disabling them. Showing them again sends a show event to the
    // current tab, which refreshes the series number if it is the first one.
    pgcNFe->setVisible(controle<QCheckBox>(QStringLiteral("ckUtilizaNFE"))->isChecked());
}

void TfrmConfiguracao::ckUtilizaECFClick()
{
    pgcECF->setVisible(controle<QCheckBox>(QStringLiteral("ckUtilizaECF"))->isChecked());
}

void TfrmConfiguracao::ckUtilizaBalancaClick()
{
    // Disables without hiding, so the scale's settings can still be read while it is not in use.
    // They are saved in either case.
    grBalanca->setEnabled(controle<QCheckBox>(QStringLiteral("CKUTILIZABALANCA"))->isChecked());
}

void TfrmConfiguracao::ckUtilizaGavetaClick()
{
    grGavetaConfig->setEnabled(controle<QCheckBox>(QStringLiteral("CKUTILIZAGAVETA"))->isChecked());
}

void TfrmConfiguracao::ckUtilizaIFoodClick()
{
    // The two credentials follow the check box at once, and verificaConfirmacao demands both while
    // it is ticked. Clearing the box does not empty them.
    const bool on = ckUtilizaIFood->isChecked();
    controle<QLineEdit>(QStringLiteral("edClient_id"))->setEnabled(on);
    controle<QLineEdit>(QStringLiteral("edClient_secret"))->setEnabled(on);
    edLojaIdIfood->setEnabled(false);
}

void TfrmConfiguracao::CkUtilizaLumerioClick()
{
    // The user name and password belong to the company row, so besides the tick they require the
    // row to be in edit mode.
    const bool on = CkUtilizaLumerio->isChecked() && qrEmpresa.editando();
    edUsuarioViviv->setEnabled(on);
    edSenhaViviv->setEnabled(on);
    edTokenViviv->setEnabled(false);
}

void TfrmConfiguracao::CHServerMobiClick()
{
    grConfigMobile->setVisible(controle<QCheckBox>(QStringLiteral("CHServerMobi"))->isChecked());
}

// Enables the single delivery fee. Clearing the box also sets the fee to 0 in the control and in
// the row, so ticking it again does not bring the former amount back.
void TfrmConfiguracao::ckTaxadeliverypadraoClick()
{
    const bool on = controle<QCheckBox>(QStringLiteral("ckTaxadeliverypadrao"))->isChecked();
    edTaxaDeliveryPadrao->setEnabled(on && qrEmpresa.editando());
    if (!on) {
        edTaxaDeliveryPadrao->setValue(0);
        if (qrEmpresa.editando())
            qrEmpresa.setValue(QStringLiteral("taxadeliverypadrao"), QVariant::fromValue(core::Currency()));
    }
}

void TfrmConfiguracao::ckBackupAutomaticoClick()
{
    auto *ck = controle<QCheckBox>(QStringLiteral("ckBackupAutomatico"));
    const QString caminho = controle<QLineEdit>(QStringLiteral("edCaminhoPgDump"))->text();
    // Checked when the box has just been ticked. An empty path does not exist either, so it is
    // refused with the same message.
    if (!ck->isChecked() || QFileInfo::exists(caminho))
        return;
    core::aviso(QStringLiteral("Não foi possível acessar o aplicativo pg_dump no caminho:\n") + caminho + QStringLiteral("!"));
    // Does not emit clicked, so the handler is not entered a second time.
    ck->setChecked(false);
}

void TfrmConfiguracao::VerificaSuporteESCPOS()
{
    // Index 0 is "Com Suporte". Any other index, including no selection, shows the second group,
    // which matches the branch taken in gravaArquivo.
    const bool com = rgSuporteESCPOS->itemIndex() == 0;
    gbComSuporte->setVisible(com);
    gbSemSuporte->setVisible(!com);
}

void TfrmConfiguracao::btTestarGavetaClick()
{
    platform::TDAZuPosPrinter &p = impressorasPOS().DAZuPosPrinter1;
    // The printer object is shared, so it is deactivated before its model and port are changed and
    // again after the test. Both values come from the screen, which allows a test before
    // confirming.
    p.Desativar();
    p.setModelo(platform::ModeloDeOrdinal(cbModeloImpGaveta->currentIndex()));
    p.setPorta(controle<QComboBox>(QStringLiteral("CBPORTAIMPGAVETA"))->currentText());
    p.Ativar();
    p.AbrirGaveta(1);
    p.Desativar();
}

// Maps a logical printer to the combo with its system printer; the case of the name does not
// matter. The object names must equal those set in criaImpressao, and an unknown name searches for
// an empty one.
QComboBox *TfrmConfiguracao::comboImpressora(const QString &nomeLogico) const
{
    static const QHash<QString, QString> combos{
        {QStringLiteral("TERMICA"), QStringLiteral("edCaminhoImp")},   {QStringLiteral("BALCAO"), QStringLiteral("edImpBalcao")},
        {QStringLiteral("COZINHA"), QStringLiteral("edImpCozinha1")},  {QStringLiteral("SALAO"), QStringLiteral("edImpCozinha2")},
        {QStringLiteral("BAR"), QStringLiteral("edImpBar1")},          {QStringLiteral("AMBIENTE"), QStringLiteral("edImpBar2")},
        {QStringLiteral("CAIXA"), QStringLiteral("edImpCaixa")},       {QStringLiteral("DELIVERY"), QStringLiteral("edImpDelivery")},
        {QStringLiteral("EXTRA1"), QStringLiteral("edImpExtra1")},     {QStringLiteral("EXTRA2"), QStringLiteral("edImpExtra2")},
    };
    return controle<QComboBox>(combos.value(nomeLogico.toUpper()));
}

void TfrmConfiguracao::TestaImpressoraLinha(const QString &nomeLogico)
{
    const ImpressoraLogica *imp = ImpressoraLogicaPorNome(nomeLogico);
    // Uses the printer and mode as selected on the screen at this moment, saved or not.
    testaImpressora(comboImpressora(imp->nome)->currentText(), imp->nome, controle<TRadioGrupo>(imp->controleModo)->itemIndex());
}

// Handles three things for the widgets it was installed on: the minus key in amount fields, the
// first NF-e tab becoming visible, and clicks that open a lookup. Only the minus key is swallowed;
// the other events go on to the base class.
bool TfrmConfiguracao::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress && m_semMenos.contains(qobject_cast<QWidget *>(obj))) {
        // Returning true stops the event before the field sees it. The typed text is compared and
        // not the key code, so the minus of the numeric keypad is covered too.
        if (static_cast<QKeyEvent *>(ev)->text() == QLatin1String("-"))
            return true;
    }
    // Fires whenever the tab is shown, so the number is read from the database again after a
    // series was used elsewhere.
    if (ev->type() == QEvent::Show && obj == pgcNFe->widget(0))
        core::guarded([this] { mostraSequenciaNfce(); });
    // On release and not on press, so the click is complete when the lookup window opens. The
    // names are compared exactly as written in the controls' table, case included.
    if (ev->type() == QEvent::MouseButtonRelease) {
        const QString nome = obj->objectName();
        if (nome == QLatin1String("CODCLIENTEPADRAO"))
            core::guarded([this] { CODCLIENTEPADRAOClick(); });
        else if (nome == QLatin1String("CodSerieNfce"))
            core::guarded([this] { CodSerieNfceClick(); });
        else if (nome == QLatin1String("EDTPRODUTOBALANCA"))
            core::guarded([this] { EDTPRODUTOBALANCAClick(); });
    }
    return core::TfrmPadrao::eventFilter(obj, ev);
}

} // namespace settings_print
