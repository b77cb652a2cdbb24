/*
 * Gives dialogs shared keyboard, date-edit and settings behaviour. TeclasFormulario filters the
 * whole application's events, keeps the keys aimed at its own form's focused control, and turns
 * them into focus moves, button clicks or day steps; focaProximo then walks the chain that
 * ordemTabVisual arranged at the first show. TfrmPadrao owns one such filter and shares marcaAltF4
 * with it: the filter sets the flag and closeEvent consumes it. Settings are kept in no cache:
 * lerCFG and gravaCFG go to the XML file on each call, so AbreXMLCFG must have set its path first.
 */
#include "core/uPadrao.h"

#include "core/AppContext.h"
#include "core/DataPacket.h"
#include "core/uFuncoesConfig.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace core {

// ---- dates ----

QDateTime dataNula()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

bool dataVazia(const QDateTimeEdit *ed)
{
    // Anything up to the null date counts as empty, so an edit whose own minimum is lower also
    // reads as empty for older dates.
    return ed->dateTime() <= dataNula();
}

void limpaData(QDateTimeEdit *ed)
{
    ed->setDateTime(dataNula());
}

void maiusculasAoDigitar(QLineEdit *edit)
{
    // The property marks the edit as already connected; a second connection would convert each
    // typed text twice.
    if (edit->property("maiusculas").toBool())
        return;
    edit->setProperty("maiusculas", true);
    // textEdited fires for typing but not for setText, so the setText inside does not call this
    // again and texts set by code keep their case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        // setText sends the cursor to the end, so typing in the middle of a word needs its
        // position put back.
        const int p = edit->cursorPosition();
        edit->setText(t.toUpper());
        edit->setCursorPosition(p);
    });
}

QDateTimeEdit *novaDataEdit(QWidget *parent, bool comHora)
{
    auto *ed = new QDateTimeEdit(parent);
    ed->setMinimumDateTime(dataNula());
    // Qt shows this text when the value equals the minimum, which is why the minimum is
    // dataNula(). It is a space because an empty special text turns the feature off.
    ed->setSpecialValueText(QStringLiteral(" "));
    ed->setDisplayFormat(comHora ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
    ed->setCalendarPopup(true);
    limpaData(ed);
    return ed;
}

bool KeyDown_IncDay(QDateTimeEdit *ed, QKeyEvent *ev)
{
    // Plus and minus from the main keyboard lack this modifier and go on to the edit as ordinary
    // keys.
    if (!ev->modifiers().testFlag(Qt::KeypadModifier))
        return false;
    if (ev->key() != Qt::Key_Plus && ev->key() != Qt::Key_Minus)
        return false;
    // The step below still applies to the date filled in here, so keypad + on an empty edit gives
    // tomorrow and - gives yesterday, at the current time.
    if (dataVazia(ed))
        ed->setDateTime(agora());
    ed->setDateTime(ed->dateTime().addDays(ev->key() == Qt::Key_Plus ? 1 : -1));
    return true;
}

// ---- required labels ----

namespace {

// Keeps the red mark glued to the right of its label when layouts move it.
class MarcaObrigatorio : public QLabel {
public:
    // The mark is a sibling of the label, not its child, because a child would be clipped to the
    // label's rectangle. The common parent owns it.
    MarcaObrigatorio(QLabel *rotulo) : QLabel(QStringLiteral(" *"), rotulo->parentWidget()), m_rotulo(rotulo)
    {
        setObjectName(rotulo->objectName() + QStringLiteral("_obrigatorio"));
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::red);
        setPalette(p);
        // The font has to be copied before sizeHint() is read, as the width reserved in the label
        // depends on it.
        setFont(rotulo->font());
        // The label makes room for the mark inside its own width, so the mark never covers the field beside it.
        const QMargins m = rotulo->contentsMargins();
        rotulo->setContentsMargins(m.left(), m.top(), m.right() + sizeHint().width(), m.bottom());
        rotulo->installEventFilter(this);
        posiciona();
        show();
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (obj == m_rotulo && (ev->type() == QEvent::Move || ev->type() == QEvent::Resize))
            posiciona();
        return false;
    }

private:
    // Works in the parent's coordinates. For a label at x 10, 100 wide, with 8 reserved on the
    // right and a text 60 wide, the contents span 10 to 101: left-aligned, the mark goes to 70;
    // right-aligned, to 102, filling the reserved 8; centred, to 55 + 30 = 85.
    void posiciona()
    {
        const QRect g = m_rotulo->geometry();
        const QRect texto = m_rotulo->contentsRect().translated(g.topLeft());
        const int largura = m_rotulo->fontMetrics().horizontalAdvance(m_rotulo->text());
        int x = texto.left() + largura;
        if (m_rotulo->alignment() & Qt::AlignRight)
            x = texto.right() + 1;
        else if (m_rotulo->alignment() & Qt::AlignHCenter)
            x = texto.center().x() + largura / 2;
        resize(sizeHint());
        move(x, g.top());
        raise();
    }
    QLabel *m_rotulo;
};

} // namespace

void Campo_Obrigatorio(std::initializer_list<QLabel *> labels)
{
    // Null labels and labels without a parent are skipped, since the mark's constructor uses both
    // pointers.
    for (QLabel *l : labels)
        if (l && l->parentWidget())
            new MarcaObrigatorio(l);
}

void ajustaColunasGrid(QTableView *grid)
{
    QAbstractItemModel *m = grid->model();
    if (!m)
        return;
    grid->setWordWrap(false);
    QHeaderView *h = grid->horizontalHeader();
    h->setStretchLastSection(false);
    // The widest column takes the room left; with no rows yet, never the first one (the code: with only the
    // captions to go by it would take the whole width).
    const bool semLinhas = m->rowCount() == 0;
    int primeira = -1, maior = -1, larguraMaior = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // A column left in Stretch by an earlier call cannot be resized by code, so it returns to
        // Interactive before being measured.
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        grid->resizeColumnToContents(c);
        if (primeira < 0) {
            primeira = c;
            if (semLinhas)
                continue;
        }
        // Strictly greater, so a tie goes to the lower index: widths 80, 120, 120 choose column 1.
        if (grid->columnWidth(c) > larguraMaior) {
            larguraMaior = grid->columnWidth(c);
            maior = c;
        }
    }
    // Reached with no candidate when the only visible column was passed over for lack of rows; it
    // is then stretched after all. With every column hidden both stay -1 and nothing stretches.
    if (maior < 0)
        maior = primeira;
    if (maior >= 0)
        h->setSectionResizeMode(maior, QHeaderView::Stretch);
}

// ---- keys ----

void focaProximo(QWidget *form, bool proximo)
{
    QWidget *atual = form->focusWidget();
    QWidget *w = atual ? atual : form;
    // The focus chain is a ring. Coming back to the starting control ends the walk, but with no
    // focused control atual is null, and this limit is what stops a search that finds nothing.
    for (int guarda = 0; guarda < 1000; ++guarda) {
        w = proximo ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == atual)
            return;
        // The form must be a top-level window, or no control passes the first test. Controls with
        // a focus proxy are skipped because they would hand the focus to another one.
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form)
            && !w->focusProxy()) {
            // The Tab reasons make a line edit select its text, just as the Tab key does.
            w->setFocus(proximo ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

TeclasFormulario::TeclasFormulario(QDialog *form) : QObject(form), m_form(form)
{
    // Installed on the application because keys are delivered straight to the focused child; a
    // filter on the form would miss those the child uses up. Each form has its own filter, hence
    // the window test in eventFilter.
    qApp->installEventFilter(this);
}

void ordemTabVisual(QWidget *form)
{
    struct Controle {
        QWidget *w;
        QRect r;
    };
    QList<Controle> controles;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (w->window() != form || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(form) || w->focusProxy())
            continue;
        // The parts of a composite control (a combo box's or spin box's edit, a view's viewport) go with it.
        bool parte = false;
        // QScrollArea is excepted because it holds ordinary controls, which need their own place
        // in the order.
        for (QWidget *p = w->parentWidget(); p && p != form && !parte; p = p->parentWidget())
            parte = qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p)
                || (qobject_cast<QAbstractScrollArea *>(p) && !qobject_cast<QScrollArea *>(p));
        // Positions are taken relative to the form so that controls inside different containers
        // can be compared.
        if (!parte)
            controles.append({w, QRect(w->mapTo(form, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(controles.begin(), controles.end(),
                     [](const Controle &a, const Controle &b) { return a.r.top() < b.r.top(); });
    // Rows: a control whose middle lies within the first control of the row belongs to it.
    QList<QWidget *> ordem;
    QWidget *padrao = nullptr;
    for (int i = 0; i < controles.size();) {
        int fim = i + 1;
        // Measured against the row's first control only, so a row cannot creep downwards. If that
        // one spans y 10 to 33, a control from 20 to 39 (middle 29) joins it and one from 30 to 53
        // (middle 41) starts the next row.
        while (fim < controles.size() && controles[fim].r.center().y() <= controles[i].r.bottom())
            ++fim;
        std::stable_sort(controles.begin() + i, controles.begin() + fim,
                         [](const Controle &a, const Controle &b) { return a.r.left() < b.r.left(); });
        for (int k = i; k < fim; ++k) {
            auto *botao = qobject_cast<QPushButton *>(controles[k].w);
            // Just the first default button is held back for the end; another one would keep its
            // place in its row.
            if (botao && botao->isDefault() && !padrao)
                padrao = botao;
            else
                ordem << controles[k].w;
        }
        i = fim;
    }
    if (padrao)
        ordem << padrao;
    // Each call places the second control after the first, so the pairs must be linked from the
    // start of the list onwards.
    for (int i = 1; i < ordem.size(); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

bool TeclasFormulario::eventFilter(QObject *obj, QEvent *ev)
{
    // Waits for the first show because the order is read from the controls' positions, which the
    // layouts have set by then. Later shows leave the order as it is.
    if (ev->type() == QEvent::Show && obj == m_form && !m_ordenado) {
        m_ordenado = true;
        ordemTabVisual(m_form);
        return false;
    }
    if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::ShortcutOverride)
        return false;
    auto *alvo = qobject_cast<QWidget *>(obj);
    if (!alvo || alvo->window() != m_form)
        return false;
    // Only the first delivery, to the focused control (not the copies sent up to its parents).
    QWidget *foco = m_form->focusWidget();
    if (foco && alvo != foco)
        return false;
    auto *k = static_cast<QKeyEvent *>(ev);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // This event only claims the key. The KeyPress that follows does the work, so one press acts
    // once.
    if (ev->type() == QEvent::ShortcutOverride) {
        // Keeps Enter and Escape away from default buttons and shortcuts while we handle them.
        if ((enter && enterComoTab) || (k->key() == Qt::Key_Escape && escapeVolta))
            k->accept();
        return false;
    }
    // Stays false if a handler ends with an error inside guarded, and the key then goes on to the
    // control.
    bool consumido = false;
    guarded([&] {
        // Runs before the built-in keys, so a form can replace any of them by returning true.
        if (antes && antes(alvo, k)) {
            consumido = true;
            return;
        }
        // The key is marked but not consumed; refusing the close is left to closeEvent.
        if (recusaAltF4 && k->key() == Qt::Key_F4 && k->modifiers().testFlag(Qt::AltModifier)) {
            marcaAltF4 = true;
            return;
        }
        // The target may be the date edit itself or a direct child such as its inner line edit.
        auto *data = qobject_cast<QDateTimeEdit *>(alvo);
        if (!data && alvo->parentWidget())
            data = qobject_cast<QDateTimeEdit *>(alvo->parentWidget());
        if (data && KeyDown_IncDay(data, k)) {
            consumido = true;
            return;
        }
        if (enter && enterComoTab && !ignoraEnter.contains(alvo->objectName())) {
            if (auto *botao = qobject_cast<QAbstractButton *>(alvo)) {
                botao->click(); // Enter on a button presses it
                consumido = true;
                return;
            }
            focaProximo(m_form, true);
            consumido = true;
            return;
        }
        // With escapeVolta off, Escape goes on to the dialog, where Qt's default is to reject it.
        if (k->key() == Qt::Key_Escape && escapeVolta) {
            focaProximo(m_form, false);
            consumido = true;
        }
    });
    return consumido;
}

// ---- TfrmPadrao ----

void silenciaControles(QWidget *form)
{
    for (QObject *o : form->findChildren<QObject *>())
        o->blockSignals(true);
}

TfrmPadrao::~TfrmPadrao()
{
    // Has to happen in this body: the derived part is already gone, the child controls still
    // exist, and QDialog's destructor, which hides the window, comes next.
    silenciaControles(this);
}

TfrmPadrao::TfrmPadrao(QWidget *owner) : QDialog(owner), m_teclas(new TeclasFormulario(this))
{
    m_teclas->escapeVolta = true;
    m_teclas->recusaAltF4 = true;
    setSizeGripEnabled(false);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    pnPadrao = new QWidget(this);
    pnPadrao->setObjectName(QStringLiteral("pnPadrao"));
    auto *lp = new QHBoxLayout(pnPadrao);
    lp->setContentsMargins(2, 2, 2, 2);
    tBarPadrao = new QToolBar(pnPadrao);
    tBarPadrao->setObjectName(QStringLiteral("tBarPadrao"));
    tBarPadrao->setIconSize(QSize(24, 24));
    lp->addWidget(tBarPadrao);
    raiz->addWidget(pnPadrao);
    m_corpo = new QWidget(this);
    raiz->addWidget(m_corpo, 1);

    // Splits the hint at the bar: "Primeiro|Move para o primeiro registro" gives text and tooltip
    // "Primeiro" and the rest as status tip. Without a bar the status tip is empty.
    auto acao = [this](const char *nome, const QString &dica) {
        auto *a = new QAction(dica.section(QLatin1Char('|'), 0, 0), this);
        a->setObjectName(QLatin1String(nome));
        a->setToolTip(dica.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(dica.section(QLatin1Char('|'), 1));
        // Belonging to the form lets a shortcut such as F5 work even when the action is on no tool
        // bar.
        addAction(a);
        return a;
    };
    act_primeiro = acao("act_primeiro", QStringLiteral("Primeiro|Move para o primeiro registro"));
    act_anterior = acao("act_anterior", QStringLiteral("Anterior|Move para o registro anterior"));
    act_proximo = acao("act_proximo", QStringLiteral("Próximo|Move para o próximo registro"));
    act_ultimo = acao("act_ultimo", QStringLiteral("Último|Move para o próximo registro"));
    act_incluir = acao("act_incluir", QStringLiteral("Incluir|Permite a inclusão de um novo registro"));
    act_excluir = acao("act_excluir", QStringLiteral("Excluir|Permite a exclusão do registro atual"));
    act_editar = acao("act_editar", QStringLiteral("Editar|Permite a alteração do registro atual"));
    act_atualizar = acao("act_atualizar",
                         QStringLiteral("Atualizar|Atualiza o registro com os dados gravados no banco de dados"));
    act_atualizar->setShortcut(Qt::Key_F5);
    act_confirmar = acao("act_confirmar", QStringLiteral("Confirmar"));
    act_cancelar = acao("act_cancelar", QStringLiteral("Cancelar"));

    // Uses the default sufixoCFG, as no derived constructor has run yet. A form that changes the
    // suffix must call AbreXMLCFG again, or its settings stay in CONFIGURACAO.XML.
    AbreXMLCFG();
}

void TfrmPadrao::AbreXMLCFG()
{
    const QString pasta = appPath(QStringLiteral("CONF"));
    if (!QDir(pasta).exists())
        QDir().mkpath(pasta);
    m_arquivoCFG = pasta + QLatin1Char('/') + sufixoCFG + QStringLiteral(".XML");
}

// achou tells a missing key from a stored value. Rows are found by name alone, so a key written by
// GravaString counts as found for LerInteger too, and its Default is not used.
QVariant TfrmPadrao::lerCFG(const QString &sNome, const char *coluna, bool *achou)
{
    *achou = false;
    if (!QFileInfo::exists(m_arquivoCFG))
        return {};
    const DataPacket p = DataPacket::carregar(m_arquivoCFG);
    const int row = p.locate(QStringLiteral("NOME"), sNome);
    if (row < 0)
        return {};
    *achou = true;
    return p.value(row, QLatin1String(coluna));
}

// Loads, changes and rewrites the whole file. An invalid value removes the entire row, including
// what another Grava method stored in a different column under the same name.
void TfrmPadrao::gravaCFG(const QString &sNome, const char *coluna, const QVariant &valor)
{
    DataPacket p = QFileInfo::exists(m_arquivoCFG) ? DataPacket::carregar(m_arquivoCFG) : novoPacketConfig();
    int row = p.locate(QStringLiteral("NOME"), sNome);
    if (!valor.isValid()) {
        if (row >= 0)
            p.removeRow(row);
    } else {
        if (row < 0) {
            row = p.appendNull();
            p.setValue(row, QStringLiteral("NOME"), sNome);
        }
        p.setValue(row, QLatin1String(coluna), valor);
    }
    p.salvar(m_arquivoCFG);
}

QString TfrmPadrao::LerString(const QString &sNome, const QString &Default)
{
    bool achou;
    const QVariant v = lerCFG(sNome, "TEXTO", &achou);
    return achou ? v.toString() : Default;
}

int TfrmPadrao::LerInteger(const QString &sNome, int Default)
{
    bool achou;
    const QVariant v = lerCFG(sNome, "NUMERO", &achou);
    return achou ? numeroParaInteiro(v.toDouble()) : Default;
}

double TfrmPadrao::LerFloat(const QString &sNome, double Default)
{
    bool achou;
    const QVariant v = lerCFG(sNome, "NUMERO", &achou);
    return achou ? v.toDouble() : Default;
}

bool TfrmPadrao::LerBoolean(const QString &sNome, bool Default)
{
    bool achou;
    const QVariant v = lerCFG(sNome, "LOGICO", &achou);
    return achou ? v.toBool() : Default;
}

void TfrmPadrao::GravaString(const QString &sNome, const QString &sValor)
{
    gravaCFG(sNome, "TEXTO", sValor.isEmpty() ? QVariant() : QVariant(sValor));
}

void TfrmPadrao::GravaInteger(const QString &sNome, int iValor)
{
    // A saved 0 is indistinguishable from a key never saved: after GravaInteger(n, 0),
    // LerInteger(n, 5) returns 5.
    gravaCFG(sNome, "NUMERO", iValor == 0 ? QVariant() : QVariant(double(iValor)));
}

void TfrmPadrao::GravaFloat(const QString &sNome, double eValor)
{
    gravaCFG(sNome, "NUMERO", eValor == 0 ? QVariant() : QVariant(eValor));
}

void TfrmPadrao::GravaBoolean(const QString &sNome, bool bValor)
{
    // Unlike the other types, false is stored, so it prevails over a Default of true.
    gravaCFG(sNome, "LOGICO", bValor);
}

void TfrmPadrao::Formatar_String(QLineEdit *campo, const QString &mascara)
{
    campo->setInputMask(mascara);
}

void TfrmPadrao::Ajusta_Componentes()
{
    // The list is taken once: controls added by the hook are not visited, and the hook must not
    // delete any that are still to come.
    const QList<QWidget *> filhos = findChildren<QWidget *>();
    for (int i = 0; i < filhos.size(); ++i) {
        QWidget *w = filhos[i];
        if (auto *botao = qobject_cast<QPushButton *>(w))
            botao->setAutoDefault(false); // Enter reaches a button only when it has the focus
        if (auto *rotulo = qobject_cast<QLabel *>(w); rotulo && rotulo->buddy()) {
            // Labels placed by hand sit 16 pixels above their control (layouts place their own).
            QLayout *l = rotulo->parentWidget() ? rotulo->parentWidget()->layout() : nullptr;
            // Both must share a parent for their coordinates to match; a control at y 40 puts its
            // label at y 24.
            if ((!l || l->indexOf(rotulo) < 0) && rotulo->buddy()->parentWidget() == rotulo->parentWidget())
                rotulo->move(rotulo->buddy()->x(), rotulo->buddy()->y() - 16);
        }
        if (auto *grade = qobject_cast<QTableView *>(w))
            grade->setAlternatingRowColors(true);
        if (auto *grupo = qobject_cast<QGroupBox *>(w))
            grupo->setStyleSheet(QStringLiteral("QGroupBox::title { color: blue; }"));
        // A line edit without a frame is treated as display only. Spin boxes and date edits have
        // frameless inner edits, which must stay editable.
        if (auto *ed = qobject_cast<QLineEdit *>(w); ed && !ed->hasFrame()
            && !qobject_cast<QAbstractSpinBox *>(ed->parentWidget())) {
            ed->setStyleSheet(QStringLiteral("QLineEdit { color: maroon; font-weight: bold; background: rgb(232,232,232); }"));
            ed->setReadOnly(true);
            // Takes the edit out of Tab and focaProximo, while a click can still focus it to copy
            // the text.
            ed->setFocusPolicy(Qt::ClickFocus);
        }
        // i is the position among all descendants in findChildren order, and the hook runs after
        // the standard adjustments, so it can override them.
        Implementa_Ajusta_Componentes(i);
    }
}

void TfrmPadrao::showEvent(QShowEvent *ev)
{
    // The key filter sees the show event first, so the tab order is already set when the controls
    // are adjusted here.
    if (!m_ajustado) {
        m_ajustado = true;
        Ajusta_Componentes();
    }
    QDialog::showEvent(ev);
}

void TfrmPadrao::closeEvent(QCloseEvent *ev)
{
    if (m_teclas->marcaAltF4) {
        // Cleared at once so that the next attempt to close goes through.
        m_teclas->marcaAltF4 = false;
        ev->ignore();
        return;
    }
    QDialog::closeEvent(ev);
}

} // namespace core
