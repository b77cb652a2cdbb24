/*
 * Builds touch keyboards, dialog buttons and a paged grid of panels. The keys take no focus, so
 * the control being edited stays QApplication::focusWidget() and receives their effect:
 * TecladoLetras and TecladoNumerico send it key events through enviaTecla, while
 * TecladoQuantidadeValor rewrites the text of its two fields directly. GradePaineis reuses one set
 * of buttons for its pages, and mostra() refills them after each change of size, page, list or
 * selection.
 */
#include "core/TecladoTouch.h"

#include "core/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace core {

namespace {

// Creates a key and appends it to `lista`, where achaTecla later finds it by caption. The object
// name follows the caption, as in "tecla_Q".
QPushButton *novaTecla(QWidget *pai, const QString &rotulo, QVector<QPushButton *> &lista)
{
    auto *b = new QPushButton(rotulo, pai);
    b->setObjectName(QStringLiteral("tecla_") + rotulo);
    // A key that took the focus on a click would become the target of its own key event.
    b->setFocusPolicy(Qt::NoFocus);
    // In a dialog, an auto-default button can be clicked by Return, which these keyboards send
    // themselves.
    b->setAutoDefault(false);
    // Never narrower than its caption.
    b->setMinimumSize(std::max(40, b->fontMetrics().horizontalAdvance(rotulo) + 12), 40);
    lista << b;
    return b;
}

// The match is exact, letter case included; an unknown caption gives nullptr.
QPushButton *achaTecla(const QVector<QPushButton *> &lista, const QString &rotulo)
{
    for (QPushButton *b : lista)
        if (b->text() == rotulo)
            return b;
    return nullptr;
}

// The Qt key of a shown character.
Qt::Key teclaDoCaractere(QChar c)
{
    // Qt numbers the letter keys in sequence, so 'C' is Key_A + 2. Lower-case letters do not match
    // here.
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return Qt::Key(Qt::Key_A + (c.unicode() - 'A'));
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Qt::Key(Qt::Key_0 + (c.unicode() - '0'));
    switch (c.unicode()) {
    case 0x00C7: return Qt::Key_Ccedilla;
    case ',': return Qt::Key_Comma;
    case '.': return Qt::Key_Period;
    case ';': return Qt::Key_Semicolon;
    // Other characters travel as Key_Space; the text sent with the event still carries the
    // character itself.
    default: return Qt::Key_Space;
    }
}

// A panel of the category and product grids: its name breaks into lines to fit the panel, in a smaller
// type when a word or the lines do not fit (down to 6 points); text() keeps the whole name.
class BotaoPainel : public QPushButton {
public:
    // The starting size is remembered because ajustaFonte changes the font; it is not positive
    // when the font is sized in pixels.
    explicit BotaoPainel(QWidget *parent) : QPushButton(parent), m_pontos(font().pointSizeF()) {}

    // Sets the name and whether it is the selected panel (bold), in the type that fits.
    void mostraNome(const QString &nome, bool negrito)
    {
        setText(nome);
        QFont f = font();
        f.setBold(negrito);
        setFont(f);
        // Bold type is wider, so the fit is worked out after the weight is set.
        ajustaFonte();
    }

protected:
    void resizeEvent(QResizeEvent *ev) override
    {
        QPushButton::resizeEvent(ev);
        ajustaFonte();
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton op;
        initStyleOption(&op);
        // The style draws the button without its caption, and the text is drawn below, since a
        // push button does not wrap lines by itself.
        op.text.clear();
        p.drawControl(QStyle::CE_PushButton, op);
        const QRect r = areaTexto();
        // Words are broken in the middle only when the longest one is still too wide in the fitted
        // type.
        const int quebra = maiorPalavra(fontMetrics()) > r.width() ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | quebra, text());
    }

private:
    QRect areaTexto() const
    {
        // The text keeps 4 pixels free at the sides and 2 above and below. On a button 100 wide
        // that leaves 92; a 32-pixel icon moves the left edge from 4 to 40 and leaves 56.
        QRect r = rect().adjusted(4, 2, -4, -2);
        if (!icon().isNull())
            r.setLeft(r.left() + iconSize().width() + 4);
        return r;
    }
    // The width in pixels of the widest word in the given type, or 0 for an empty name. Both the
    // fitting and the painting use it.
    int maiorPalavra(const QFontMetrics &fm) const
    {
        int maior = 0;
        for (const QString &palavra : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            maior = std::max(maior, fm.horizontalAdvance(palavra));
        return maior;
    }
    void ajustaFonte()
    {
        // A font sized in pixels has no point size to step down from, so it stays as it is.
        if (m_pontos <= 0)
            return;
        QFont f = font();
        const QRect r = areaTexto();
        // Each fit starts from the original size, not the current one, so the type grows back
        // after a shorter name or a wider panel. From 12 it tries 11.5, 11 and so on; when nothing
        // fits, the last size tried remains.
        for (qreal pontos = m_pontos; pontos >= 6; pontos -= 0.5) {
            f.setPointSizeF(pontos);
            const QFontMetrics fm(f);
            if (maiorPalavra(fm) <= r.width()
                && fm.boundingRect(r, Qt::AlignCenter | Qt::TextWordWrap, text()).height() <= r.height())
                break;
        }
        // setFont can make the layout resize the button, which leads back here through
        // resizeEvent; leaving an equal font alone ends that round.
        if (f != font())
            setFont(f);
    }
    qreal m_pontos; // the type's size before any shrinking
};

const QString kBackspace = QStringLiteral("⬅ BACKSPACE");
const QString kLimpar = QStringLiteral("LIMPAR");

} // namespace

void enviaTecla(Qt::Key tecla, const QString &texto)
{
    // The target is looked up at each press; with no focused widget the key is dropped.
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo)
        return;
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack.
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(alvo, &press);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(alvo, &release);
}

void limpaControleFocado()
{
    // qobject_cast accepts null, so with no focus, or with another kind of control focused,
    // nothing happens.
    QWidget *alvo = QApplication::focusWidget();
    if (auto *ed = qobject_cast<QLineEdit *>(alvo)) {
        ed->clear();
        ed->selectAll();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(alvo)) {
        memo->clear();
    } else if (auto *texto = qobject_cast<QTextEdit *>(alvo)) {
        texto->clear();
    }
}

// Each character row fills columns 0 to 9, and the wide keys stand in columns 10 and 11. The
// optional digits go in as the first row and push the letters down by one.
TecladoLetras::TecladoLetras(QWidget *parent, bool digitos) : QWidget(parent)
{
    setObjectName(QStringLiteral("TecladoLetras"));
    auto *g = new QGridLayout(this);
    g->setSpacing(2);
    QStringList linhas;
    if (digitos)
        linhas << QStringLiteral("1234567890");
    linhas << QStringLiteral("QWERTYUIOP") << QStringLiteral("ASDFGHJKLÇ") << QStringLiteral("ZXCVBNM,.;");
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas[r].size(); ++c) {
            const QChar ch = linhas[r][c];
            auto *b = novaTecla(this, QString(ch), m_teclas);
            // The character is captured by value, because the loop variable is gone by the time of
            // a click.
            connect(b, &QPushButton::clicked, this, [ch] { enviaTecla(teclaDoCaractere(ch), QString(ch)); });
            g->addWidget(b, r, c);
        }
    // The space bar goes under the last character row: row 4 with digits, row 3 without.
    const int ultima = int(linhas.size());
    auto *apaga = novaTecla(this, kBackspace, m_teclas);
    connect(apaga, &QPushButton::clicked, this, [] { enviaTecla(Qt::Key_Backspace, QString()); });
    g->addWidget(apaga, 0, 10, 1, 2);
    auto *espaco = novaTecla(this, QStringLiteral(" "), m_teclas);
    // Replaces the name that would end in a blank; the caption stays " ", so tecla(" ") still
    // finds the key.
    espaco->setObjectName(QStringLiteral("tecla_espaco"));
    connect(espaco, &QPushButton::clicked, this, [] { enviaTecla(Qt::Key_Space, QStringLiteral(" ")); });
    g->addWidget(espaco, ultima, 2, 1, 6);
    auto *limpar = novaTecla(this, kLimpar, m_teclas);
    connect(limpar, &QPushButton::clicked, this, [this] {
        // Read at the click, so aoLimpar may be set after construction; it replaces the default
        // clearing.
        if (aoLimpar)
            aoLimpar();
        else
            limpaControleFocado();
    });
    g->addWidget(limpar, 1, 10, 1, 2);
    if (digitos) {
        auto *enter = novaTecla(this, QStringLiteral("ENTER"), m_teclas);
        connect(enter, &QPushButton::clicked, this, [] { enviaTecla(Qt::Key_Return, QStringLiteral("\r")); });
        // Spans rows 2 and 3, both of them character rows only when the digits are shown.
        g->addWidget(enter, 2, 10, 2, 2);
    }
}

QPushButton *TecladoLetras::tecla(const QString &rotulo) const
{
    return achaTecla(m_teclas, rotulo);
}

// Types one key into a value with a decimal comma by rebuilding the text. In "1,50" with the
// cursor after the 1, a 7 gives "17,50"; with the whole text selected it gives "7".
void PressionaTeclaQuantidadeValor(QLineEdit *ed, QChar tecla)
{
    const QString texto = ed->text();
    const bool selecionado = ed->hasSelectedText();
    const int cursor = selecionado ? ed->selectionStart() : ed->cursorPosition();
    if (tecla == QLatin1Char(',')) {
        const int virgula = texto.indexOf(QLatin1Char(','));
        // The comma is not inserted: it only steps over one right at the cursor. In "12,00" with
        // the cursor at 2, it moves to 3, ready for the decimals.
        if (virgula >= 0 && cursor == virgula) {
            ed->deselect();
            ed->setCursorPosition(cursor + 1);
        }
        return;
    }
    if (!tecla.isDigit())
        return;
    // With a selection, everything from its start onwards is dropped.
    const QString depois = selecionado ? QString() : texto.mid(cursor);
    ed->setText(texto.left(cursor) + tecla + depois);
    // setText leaves the cursor at the end, so it is put back after the new digit.
    ed->setCursorPosition(cursor + 1);
}

TecladoQuantidadeValor::TecladoQuantidadeValor(QWidget *parent, QLineEdit *quantidade, QLineEdit *preco)
    : QWidget(parent), m_quantidade(quantidade), m_preco(preco)
{
    setObjectName(QStringLiteral("TecladoQuantidadeValor"));
    auto *g = new QGridLayout(this);
    g->setSpacing(2);
    const QStringList rotulos{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("3"), QStringLiteral("0"), QStringLiteral(",")};
    for (int i = 0; i < rotulos.size(); ++i) {
        const QChar ch = rotulos[i][0];
        auto *b = novaTecla(this, rotulos[i], m_teclas);
        connect(b, &QPushButton::clicked, this, [this, ch] { pressiona(ch); });
        // Three keys to a row: "0" (index 9) and "," (index 10) land in row 3, columns 0 and 1,
        // which leaves column 2 for LIMPAR.
        g->addWidget(b, i / 3, i % 3);
    }
    auto *limpar = novaTecla(this, kLimpar, m_teclas);
    connect(limpar, &QPushButton::clicked, this, [this] { limpa(); });
    g->addWidget(limpar, 3, 2);
}

QPushButton *TecladoQuantidadeValor::tecla(const QString &rotulo) const
{
    return achaTecla(m_teclas, rotulo);
}

void TecladoQuantidadeValor::pressiona(QChar tecla)
{
    // Without an `ativo` function the keys count as enabled.
    if (ativo && !ativo())
        return;
    QLineEdit *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // When neither field has the focus, the key goes to the quantity with its text selected, so a
    // 5 replaces the old value instead of joining it.
    if (ed != m_quantidade && ed != m_preco) {
        ed = m_quantidade;
        ed->setFocus();
        ed->selectAll();
    }
    PressionaTeclaQuantidadeValor(ed, tecla);
    // setText does not emit textEdited, so this callback reports the key; it also runs after a
    // comma that only moved the cursor.
    if (aoAlterar)
        aoAlterar(ed);
}

void TecladoQuantidadeValor::limpa()
{
    QWidget *alvo = QApplication::focusWidget();
    if (alvo == m_quantidade || alvo == m_preco) {
        if (ativo && !ativo())
            return;
        auto *ed = static_cast<QLineEdit *>(alvo);
        // The two fields go back to a starting value rather than to empty, and it is left selected
        // so that the next digit replaces it.
        ed->setText(ed == m_quantidade ? QStringLiteral("1") : QStringLiteral("0,00"));
        ed->selectAll();
        if (aoAlterar)
            aoAlterar(ed);
        return;
    }
    // Another focused control is simply emptied, without asking `ativo` or calling aoAlterar.
    limpaControleFocado();
}

TecladoNumerico::TecladoNumerico(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TecladoNumerico"));
    auto *g = new QGridLayout(this);
    g->setSpacing(2);
    struct Def {
        const char *rotulo;
        Qt::Key tecla;
        const char *texto;
        int linha, coluna, altura;
    };
    // "Delete" sends Backspace, so it erases the character before the cursor. "Enter" fills column
    // 3 from row 1 to row 3.
    const Def defs[] = {{"7", Qt::Key_7, "7", 0, 0, 1},        {"8", Qt::Key_8, "8", 0, 1, 1},
                        {"9", Qt::Key_9, "9", 0, 2, 1},        {"Delete", Qt::Key_Backspace, "", 0, 3, 1},
                        {"4", Qt::Key_4, "4", 1, 0, 1},        {"5", Qt::Key_5, "5", 1, 1, 1},
                        {"6", Qt::Key_6, "6", 1, 2, 1},        {"1", Qt::Key_1, "1", 2, 0, 1},
                        {"2", Qt::Key_2, "2", 2, 1, 1},        {"3", Qt::Key_3, "3", 2, 2, 1},
                        {"Enter", Qt::Key_Return, "\r", 1, 3, 3}, {"0", Qt::Key_0, "0", 3, 0, 2},
                        {".", Qt::Key_Period, ".", 3, 2, 1}};
    for (const Def &d : defs) {
        auto *b = novaTecla(this, QString::fromLatin1(d.rotulo), m_teclas);
        // Copied for the lambda, because the table is local to the constructor.
        const Qt::Key k = d.tecla;
        const QString t = QString::fromLatin1(d.texto);
        connect(b, &QPushButton::clicked, this, [k, t] { enviaTecla(k, t); });
        // "0" is the only key two columns wide, which is why "." starts at column 2.
        g->addWidget(b, d.linha, d.coluna, d.altura, d.rotulo[0] == '0' ? 2 : 1);
    }
}

QPushButton *TecladoNumerico::tecla(const QString &rotulo) const
{
    return achaTecla(m_teclas, rotulo);
}

// Only Cancelar is connected here; the caller connects Confirmar and places the returned layout in
// the form. `tag` is written at the click, so it must still exist then.
BotoesConfirmacao botoesConfirmacaoTouch(QDialog *form, int *tag)
{
    BotoesConfirmacao b{new QHBoxLayout, new QPushButton(QStringLiteral("Cancelar"), form),
                        new QPushButton(QStringLiteral("Confirmar"), form)};
    b.layout->addStretch(1);
    for (QPushButton *bt : {b.cancelar, b.confirmar}) {
        bt->setAutoDefault(false);
        bt->setMinimumHeight(50);
        b.layout->addWidget(bt);
    }
    QObject::connect(b.cancelar, &QPushButton::clicked, form, [form, tag] {
        *tag = 0;
        form->reject();
    });
    return b;
}

void botaoNaLinha(QTableWidget *grade, int linha, int coluna, const QString &texto, const std::function<void()> &acao)
{
    auto *bt = new QToolButton(grade);
    bt->setText(texto);
    bt->setFocusPolicy(Qt::NoFocus);
    // The action is copied into the connection, so the caller's function object need not outlive
    // this call.
    QObject::connect(bt, &QToolButton::clicked, grade, [acao] { guarded(acao); });
    // The table takes ownership of the button and deletes the widget that was in the cell before.
    grade->setCellWidget(linha, coluna, bt);
}

GradePaineis::GradePaineis(QWidget *parent, int linhas, int colunas, int passo)
    : QWidget(parent), m_grade(new QGridLayout(this)), m_linhas(linhas), m_colunas(colunas), m_passo(passo)
{
    m_grade->setSpacing(2);
    m_grade->setContentsMargins(0, 0, 0, 0);
    // With no panels yet, this creates the buttons and leaves them hidden.
    mostra();
}

// Changes the shape only: the first panel shown and the selection stay as they were.
void GradePaineis::setGrade(int linhas, int colunas, int passo)
{
    m_linhas = linhas;
    m_colunas = colunas;
    m_passo = passo;
    mostra();
}

void GradePaineis::setPaineis(const QVector<Painel> &paineis)
{
    m_paineis = paineis;
    // A new list starts at its first page with the selection back at 0.
    m_inicio = 0;
    m_selecionado = 0;
    mostra();
}

QStringList GradePaineis::nomesVisiveis() const
{
    QStringList out;
    for (QPushButton *b : m_botoes)
        if (b->isVisibleTo(this))
            out << b->text();
    return out;
}

void GradePaineis::proximaPagina()
{
    // The step is independent of the number of cells. With 25 panels, 12 cells and a step of 10,
    // pages start at 0, 10 and 20, and neighbours share two panels; at 20 the test 30 < 25 fails
    // and the page stays.
    if (m_inicio + m_passo < m_paineis.size()) {
        m_inicio += m_passo;
        mostra();
    }
}

void GradePaineis::paginaAnterior()
{
    // Stops at the first panel: from 5 with a step of 10 the start becomes 0, not -5.
    m_inicio = qMax(0, m_inicio - m_passo);
    mostra();
}

void GradePaineis::seleciona(int id)
{
    m_selecionado = id;
    mostra();
}

void GradePaineis::toca(int posicao)
{
    // Turns a button position into a list index: on the page starting at 10, button 3 is panel 13.
    const int i = m_inicio + posicao;
    if (posicao < 0 || i >= m_paineis.size())
        return;
    // Selected before the signal, so a slot that loads other panels or selects another one is not
    // overridden afterwards.
    seleciona(m_paineis[i].id);
    emit tocado(m_paineis[i].id);
}

void GradePaineis::mostra()
{
    const int total = m_linhas * m_colunas;
    // Buttons are added but not deleted; a smaller grid hides the surplus and a larger one uses it
    // again.
    while (m_botoes.size() < total) {
        auto *b = new BotaoPainel(this);
        b->setProperty("quebraLinhas", true); // the name breaks into lines (see BotaoPainel)
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(80, 50);
        // The button keeps its position for good, and toca adds the page start, so one connection
        // serves every page.
        const int pos = int(m_botoes.size());
        connect(b, &QPushButton::clicked, this, [this, pos] { toca(pos); });
        m_botoes << b;
    }
    for (int p = 0; p < m_botoes.size(); ++p) {
        QPushButton *b = m_botoes[p];
        // Taken out of the layout first, because the number of columns may have changed and a
        // hidden button should hold no cell.
        m_grade->removeWidget(b);
        const int i = m_inicio + p;
        if (p >= total || i >= m_paineis.size()) {
            b->hide();
            continue;
        }
        const Painel &pn = m_paineis[i];
        static_cast<BotaoPainel *>(b)->mostraNome(pn.nome, pn.id == m_selecionado);
        QPixmap imagem;
        if (!pn.imagem.isEmpty() && QFileInfo::exists(pn.imagem))
            imagem.load(pn.imagem);
        if (!imagem.isNull()) {
            // Small images keep their height and larger ones are limited: 48 stays 48, 200 becomes
            // 64.
            const int lado = imagem.height() <= 63 ? imagem.height() : 64;
            b->setIcon(QIcon(imagem));
            b->setIconSize(QSize(lado, lado));
        } else {
            // The button may still carry the icon of the panel it showed before.
            b->setIcon(QIcon());
        }
        // With 4 columns, position 7 goes to row 1, column 3.
        m_grade->addWidget(b, p / m_colunas, p % m_colunas);
        b->show();
    }
}

} // namespace core
