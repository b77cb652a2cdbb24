#pragma once
// The base forms' shared behaviour: Enter as Tab (with an ignore list), Escape back, Alt+F4 refused once,
// date edits with keypad + and -, required-field marks, handlers run under the dialog service's guard;
// and TfrmPadrao, the older base with its tool bar and the form-layer settings methods.
#include "core/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QSet>

#include <initializer_list>
#include <type_traits>
#include <utility>

class QDateTimeEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;

namespace core {

// Connects a button to a handler; the handler runs under core::guarded, so an Abort ends it silently and
// any other error is shown. Every screen connects its buttons this way.
// A handler declared in a base class is called on that base (the object converted first), never through a
// member pointer converted to the derived class: with several bases that conversion shifts `this` inside the call.
template <typename Obj, typename Dono>
void conecta(QAbstractButton *botao, Obj *obj, void (Dono::*handler)())
{
    static_assert(std::is_base_of_v<Dono, Obj>);
    Dono *alvo = obj;
    QObject::connect(botao, &QAbstractButton::clicked, obj, [alvo, handler] { guarded([&] { (alvo->*handler)(); }); });
}
template <typename Obj, typename Dono>
void conecta(QAction *acao, Obj *obj, void (Dono::*handler)())
{
    static_assert(std::is_base_of_v<Dono, Obj>);
    Dono *alvo = obj;
    QObject::connect(acao, &QAction::triggered, obj, [alvo, handler] { guarded([&] { (alvo->*handler)(); }); });
}

// A form's action with its object name and, unless empty, its key for the whole window; the handler runs
// under core::guarded.
template <typename Obj, typename Dono>
QAction *novaAcao(Obj *dono, const char *nome, const QString &texto, const QKeySequence &tecla, void (Dono::*handler)())
{
    auto *a = new QAction(texto, dono);
    a->setObjectName(QLatin1String(nome));
    if (!tecla.isEmpty()) {
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    dono->addAction(a);
    conecta(a, dono, handler);
    return a;
}

namespace detalhe {
// Calls fn with the signal's arguments when it takes them, else with none. A function template of its own, so
// that the call not taken is dependent and never checked (inside the lambda below it would not be).
template <typename Fn, typename... Args>
void chamaComOuSemArgumentos(const Fn &fn, Args &&...args)
{
    if constexpr (std::is_invocable_v<const Fn &, Args...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detalhe

// Connects any signal to a function run under core::guarded; the function takes all of the signal's
// arguments or none.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection conecta(Sender *emissor, Signal sinal, QObject *contexto, Fn fn)
{
    return QObject::connect(emissor, sinal, contexto, [fn = std::move(fn)](auto &&...args) {
        guarded([&] { detalhe::chamaComOuSemArgumentos(fn, args...); });
    });
}

// The empty date of date edits (the editor's null date); edits made by novaDataEdit show it blank.
QDateTime dataNula();
bool dataVazia(const QDateTimeEdit *ed);
void limpaData(QDateTimeEdit *ed);
// A date edit ("DD/MM/YYYY", or with the time) that can be empty.
QDateTimeEdit *novaDataEdit(QWidget *parent, bool comHora = false);

// What is typed in the edit is shown upper-cased (the search edits under the setting ckTextoMaiusculas).
// Calling it again on the same edit changes nothing.
void maiusculasAoDigitar(QLineEdit *edit);

// Keypad + and - on a date edit: an empty date first becomes now, then one day is added or taken.
// True when the key was one of the two.
bool KeyDown_IncDay(QDateTimeEdit *ed, QKeyEvent *ev);

// Marks each label as required: a red " *" label right after it, in the same parent and at its height.
void Campo_Obrigatorio(std::initializer_list<QLabel *> labels);

// Sizes a list's visible columns to their contents and gives the widest the rest of the grid's width, so the
// columns follow the window; texts stay on one line.
void ajustaColunasGrid(QTableView *grid);

// Sets the form's tab order to the screen's: rows top to bottom, each left to right, the default button
// last. Every form with TeclasFormulario gets it when first shown.
void ordemTabVisual(QWidget *form);

// Keys of a form, seen before its controls (the original's key preview).
class TeclasFormulario : public QObject {
    Q_OBJECT
public:
    explicit TeclasFormulario(QDialog *form);
    bool enterComoTab = true;  // Enter moves to the next control
    bool escapeVolta = false;  // Escape moves to the previous control
    bool recusaAltF4 = false;  // the close that follows Alt+F4 is refused once
    bool marcaAltF4 = false;   // set by Alt+F4, cleared by the refused close
    QSet<QString> ignoraEnter; // names of the controls that keep their Enter
    // Extra handler run first for every key pressed in the form; true consumes the key.
    std::function<bool(QWidget *alvo, QKeyEvent *ev)> antes;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QDialog *m_form;
    bool m_ordenado = false;
};

// Moves the focus to the next (or previous) control of the form in tab order.
void focaProximo(QWidget *form, bool proximo = true);

// Silences the form's controls while it is destroyed: hiding the dialog moves the focus, and an edit's
// editingFinished must not reach a handler of the half-destroyed form.
void silenciaControles(QWidget *form);

class TfrmPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPadrao(QWidget *owner = nullptr);
    ~TfrmPadrao() override;

    // Form-layer settings of CONF/<sufixo>.XML: the key is located as written.
    QString LerString(const QString &sNome, const QString &Default);
    int LerInteger(const QString &sNome, int Default);
    double LerFloat(const QString &sNome, double Default);
    bool LerBoolean(const QString &sNome, bool Default);
    void GravaString(const QString &sNome, const QString &sValor);   // empty deletes the row
    void GravaInteger(const QString &sNome, int iValor);             // 0 deletes the row
    void GravaFloat(const QString &sNome, double eValor);            // 0 deletes the row
    void GravaBoolean(const QString &sNome, bool bValor);
    // Makes CONF when missing and binds the settings to CONF/<sufixo>.XML.
    void AbreXMLCFG();
    QString arquivoCFG() const { return m_arquivoCFG; }
    QString sufixoCFG = QStringLiteral("CONFIGURACAO");

    // Runs once when the form is first shown.
    void Ajusta_Componentes();
    void Formatar_String(QLineEdit *campo, const QString &mascara);
    QSet<QString> &ignoraEnter() { return m_teclas->ignoraEnter; }
    TeclasFormulario *teclas() const { return m_teclas; }

    QWidget *pnPadrao = nullptr;
    QToolBar *tBarPadrao = nullptr;
    QAction *act_primeiro = nullptr, *act_anterior = nullptr, *act_proximo = nullptr, *act_ultimo = nullptr;
    QAction *act_incluir = nullptr, *act_excluir = nullptr, *act_editar = nullptr, *act_atualizar = nullptr;
    QAction *act_confirmar = nullptr, *act_cancelar = nullptr;

protected:
    virtual void Implementa_Ajusta_Componentes(int indice) { (void)indice; }
    // Where descendants put their controls (below the tool bar).
    QWidget *corpo() const { return m_corpo; }
    void showEvent(QShowEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;

private:
    void gravaCFG(const QString &sNome, const char *coluna, const QVariant &valor);
    QVariant lerCFG(const QString &sNome, const char *coluna, bool *achou);
    TeclasFormulario *m_teclas;
    QWidget *m_corpo;
    QString m_arquivoCFG;
    bool m_ajustado = false;
};

} // namespace core
