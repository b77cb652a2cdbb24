#pragma once
// Small interaction helpers every screen uses: confirmations, the code-and-description lookup behind an
// edit, the progress and waiting windows, opening one instance of a form, and date and text helpers.
#include "core/Dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <exception>

class QLabel;
class QLineEdit;

namespace core {

class Vinculos;

// Yes/No question (question icon); the default button is No when NaoDefault. True on Yes.
bool Confirma(const QString &Msg4, const QString &Titulo, bool NaoDefault = false);

namespace Funcoes_XE {
// The same question, first sounding two beeps when Som.
bool Confirma(const QString &Msg2, const QString &Titulo, bool Som, bool NaoDefault);
} // namespace Funcoes_XE

// Run when a code edit is left: an empty code clears the label (code 0); otherwise the code (0 when not a
// number) fills the one integer placeholder "%d" of the select, and its first field goes to the label.
// Not found: edit and label cleared, code 0 (with the warning "<nome_campo> não encontrada(o)!" when asked).
void LookupBuscaExit(int &CodRetorno, QLineEdit *edit, QLabel *label, const QString &sql_busca_campo,
                     const QString &nome_campo, bool avisa_nao_encontrado);

// The modeless progress window titled Caption; FechaProcessa closes and frees it.
QWidget *MostraProcessa(const QString &Caption, const QString &FileName = QStringLiteral("Process.avi"));
void FechaProcessa(QWidget *&janela);
// The modeless waiting message (text Titulo + "..."), created once and reused; RetiraMensagem closes it.
void Mensagem(const QString &Titulo);
void RetiraMensagem();

// The open form of that class and name, or nullptr.
QWidget *Verifica_Form(const QMetaObject &classe, const QString &nome);
// Shows the open instance of the form, or creates it (modeless, freed when closed) into `variavel`.
// A failure shows "ERROR: <class> - <message>" and abandons the action.
void avisoErroForm(const std::exception &e);
template <typename T, typename... Args>
T *Chama_Form(QPointer<T> &variavel, const QString &nome, Args &&...args)
{
    try {
        if (QWidget *w = Verifica_Form(T::staticMetaObject, nome)) {
            variavel = qobject_cast<T *>(w);
            w->show();
            w->raise();
            w->activateWindow();
            return variavel;
        }
        T *f = new T(std::forward<Args>(args)...);
        f->setObjectName(nome);
        f->setAttribute(Qt::WA_DeleteOnClose);
        variavel = f;
        f->show();
        return f;
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        avisoErroForm(e);
        throw Abort();
    }
}

// Focuses the control bound to the column; any failure is ignored.
void TestarFocoField(Vinculos &vinculos, const QString &coluna);

QVariant IIF(bool condicao, const QVariant &verdadeiro, const QVariant &falso);
// The text without blanks, "-", ".", "/", ")", "(" and "?".
QString RetiraPontos(const QString &texto);
// 1: the day at 00:00:00; 2: the day at 23:59:59.998; other types: the empty date.
QDateTime AjustaData(int iTipo, const QDateTime &dtDATA);
// The last day of the date's month at 23:59:59.998.
QDateTime LastDay(const QDateTime &data);

} // namespace core
