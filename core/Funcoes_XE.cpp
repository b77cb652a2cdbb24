/*
 * Holds the helpers that screens call for user interaction, together with a few date and text
 * functions. Questions and notices go through dialogs(), and the lookup behind an edit gets its
 * description from BuscaCampo on the shared connection. The progress window belongs to the caller,
 * who passes the pointer back to FechaProcessa, while the waiting message is one window kept in
 * file-level pointers and reused. The form helpers find an open window by class and name and turn
 * an exception into a message.
 */
#include "core/Funcoes_XE.h"

#include "core/Funcao_DB.h"
#include "core/Registro.h"
#include "core/uPadrao.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cxxabi.h>
#include <typeinfo>

namespace core {

// Anything other than an explicit Yes counts as a refusal, whichever button is the default.
bool Confirma(const QString &Msg4, const QString &Titulo, bool NaoDefault)
{
    return dialogs().message({Msg4, Titulo, MsgIcon::Question, MsgButtons::YesNo,
                              NaoDefault ? MsgResult::No : MsgResult::Yes})
           == MsgResult::Yes;
}

bool Funcoes_XE::Confirma(const QString &Msg2, const QString &Titulo, bool Som, bool NaoDefault)
{
    if (Som) {
        QApplication::beep();
        QApplication::beep();
    }
    return core::Confirma(Msg2, Titulo, NaoDefault);
}

void LookupBuscaExit(int &CodRetorno, QLineEdit *edit, QLabel *label, const QString &sql_busca_campo,
                     const QString &nome_campo, bool avisa_nao_encontrado)
{
    const QString codigo = edit->text().trimmed();
    if (codigo.isEmpty()) {
        label->clear();
        CodRetorno = 0;
        return;
    }
    bool ok = false;
    // Text that is not a number becomes code 0, and the select still runs with 0, so the not-found
    // path below does the clearing and the optional warning.
    CodRetorno = codigo.toInt(&ok);
    if (!ok)
        CodRetorno = 0;
    QString sql = sql_busca_campo;
    // Only the first "%d" is replaced: with code "012", "where id = %d" becomes "where id = 12".
    // The number is written back from the integer, so the typed text itself does not enter the
    // SQL. A select without the placeholder runs unchanged.
    const int p = sql.indexOf(QLatin1String("%d"));
    if (p >= 0)
        sql.replace(p, 2, QString::number(CodRetorno));
    QString descricao;
    if (BuscaCampo(descricao, sql, nome_campo, avisa_nao_encontrado)) {
        label->setText(descricao);
    } else {
        edit->clear();
        label->clear();
        CodRetorno = 0;
    }
}

// ---- progress and waiting windows ----

namespace {

class TfrmProcessa : public QWidget {
public:
    explicit TfrmProcessa(const QString &caption)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setWindowTitle(caption);
        auto *l = new QVBoxLayout(this);
        auto *animacao = new QProgressBar(this);
        animacao->setRange(0, 0); // a busy indicator in place of the copy animation
        l->addWidget(animacao);
        const QFontMetrics fm(font());
        const int w = int(fm.horizontalAdvance(caption) * 1.5);
        const int h = int(fm.height() * 1.5);
        resize(qMax(w, animacao->sizeHint().width() + 24), qMax(h, animacao->sizeHint().height() + 24));
    }
};

// QPointer turns null when its widget is destroyed, so Mensagem can tell that it must build the
// window again. The label is a child of the window and goes with it.
QPointer<QWidget> g_mensagem;
QPointer<QLabel> g_textoMensagem;

} // namespace

QWidget *MostraProcessa(const QString &Caption, const QString &FileName)
{
    (void)FileName;
    auto *w = new TfrmProcessa(Caption);
    w->show();
    dialogs().notice(Caption, Caption);
    // Lets the window paint before the caller starts work that blocks the event loop. Other
    // pending events run here too, so handlers may execute before this returns.
    QApplication::processEvents();
    return w;
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing. The title is read before the delete because it identifies the notice being withdrawn.
void FechaProcessa(QWidget *&janela)
{
    if (!janela)
        return;
    dialogs().notice({}, janela->windowTitle());
    janela->close();
    delete janela;
    janela = nullptr;
}

void Mensagem(const QString &Titulo)
{
    if (!g_mensagem) {
        g_mensagem = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        g_mensagem->setObjectName(QStringLiteral("FmMensagem"));
        g_mensagem->setStyleSheet(QStringLiteral("background: rgb(192,192,192);"));
        auto *l = new QVBoxLayout(g_mensagem);
        g_textoMensagem = new QLabel(g_mensagem);
        g_textoMensagem->setObjectName(QStringLiteral("ovST_Mens"));
        auto *status = new QLabel(QStringLiteral("..."), g_mensagem);
        status->setObjectName(QStringLiteral("lblStatus"));
        l->addWidget(g_textoMensagem);
        l->addWidget(status);
    }
    const QString texto = Titulo + QStringLiteral("...");
    g_textoMensagem->setText(texto);
    // Runs after setText because the reused window must be fitted to the new text.
    g_mensagem->adjustSize();
    g_mensagem->show();
    dialogs().notice(texto, {});
    QApplication::processEvents();
}

void RetiraMensagem()
{
    if (g_mensagem) {
        // The window is only hidden, so the next Mensagem needs just to change the text and show
        // it.
        g_mensagem->hide();
        dialogs().notice({}, {});
    }
}

// ---- forms ----

QWidget *Verifica_Form(const QMetaObject &classe, const QString &nome)
{
    // The list includes hidden windows, so a form that was hidden but not destroyed is found too.
    // Subclasses of the class match as well, provided the object name is equal.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->metaObject()->inherits(&classe) && w->objectName() == nome)
            return w;
    return nullptr;
}

void avisoErroForm(const std::exception &e)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence the std::free after it has been copied
    // into classe; freeing null is harmless. If demangling fails the raw type name is used.
    char *nome = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString classe = QString::fromLatin1(status == 0 && nome ? nome : typeid(e).name());
    std::free(nome);
    // Keeps the part after the last "::", so "core::DbError" is shown as "DbError".
    classe = classe.section(QStringLiteral("::"), -1);
    const auto *db = dynamic_cast<const DbError *>(&e);
    const QString msg = db ? db->message() : QString::fromUtf8(e.what());
    informacao(QStringLiteral("ERROR: ") + classe + QStringLiteral(" - ") + msg);
}

void TestarFocoField(Vinculos &vinculos, const QString &coluna)
{
    try {
        if (QWidget *w = vinculos.controleDe(coluna))
            w->setFocus();
    } catch (...) {
    }
}

// ---- values ----

QVariant IIF(bool condicao, const QVariant &verdadeiro, const QVariant &falso)
{
    // Both values are evaluated before the call, so this cannot guard an expression that is valid
    // only under the condition.
    return condicao ? verdadeiro : falso;
}

QString RetiraPontos(const QString &texto)
{
    QString out;
    // "(11) 2345-6789" becomes "1123456789". Commas and letters stay.
    for (QChar c : texto)
        if (!QStringLiteral(" -./)(?").contains(c))
            out += c;
    return out;
}

QDateTime AjustaData(int iTipo, const QDateTime &dtDATA)
{
    switch (iTipo) {
    case 1: return QDateTime(dtDATA.date(), QTime(0, 0));
    case 2: return QDateTime(dtDATA.date(), QTime(23, 59, 59, 998));
    default: return dataNula();
    }
}

QDateTime LastDay(const QDateTime &data)
{
    const QDate d = data.date();
    // The month's length comes from the calendar: 10 February 2024 gives 29 February at the end of
    // the day.
    return AjustaData(2, QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(0, 0)));
}

} // namespace core
