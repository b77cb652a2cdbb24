#pragma once
// Pieces the money screens share (payables, payment, bank entries, analysis): the opening confirmation of
// the financial permission, the record lookups by id, refusals, and ids written into SQL.
#include "core/Currency.h"
#include "core/RegistroTelas.h"
#include "core/uPadrao.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace registers {

// The user who confirmed the financial permission: the one the ribbon passed, otherwise the one who confirms
// now with login and password. A cancelled or refused confirmation abandons the opening (core::Abort).
int UsuarioFinanceiro(const core::ArgumentosTela &args);

// A refusal found by a money operation after it began (the rows changed at another terminal); the screen
// shows the text and nothing of the operation is kept.
class RecusaFinanceira : public std::runtime_error {
public:
    explicit RecusaFinanceira(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// "Atenção" with the information icon, focus on the field, and the action abandoned.
[[noreturn]] void recusa(const QString &texto, QWidget *foco = nullptr);
// The same with a title and the warning icon.
[[noreturn]] void alerta(const QString &texto, const QString &titulo, QWidget *foco = nullptr);

// The lookup dialog over `sql` (all columns shown with the captions), returning the first column of the
// chosen row.
std::optional<int> BuscaId(QWidget *owner, const QString &sql, const QStringList &legendas, const QString &onde,
                           int largura = 0, int altura = 0);

// F2 in each field clicks its lookup button.
void F2AbreBusca(core::TeclasFormulario *teclas, const QList<QPair<QWidget *, QAbstractButton *>> &campos);

// Ids formatted by the program for an `in (...)` list ("0" when empty, matching nothing).
QString listaIds(const QList<int> &ids);

// Money typed in a field ("1.234,56" or "1234.56"); empty or not a number reads as 0.
core::Currency valorDe(const QLineEdit *campo);
// "###,###,##0.00" with the Brazilian separators.
QString formataValor(core::Currency v);

} // namespace registers
