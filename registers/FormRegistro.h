#pragma once
// Behaviour shared by this folder's edit forms: the Esc rule, the delete with its refusal, and a decimal
// box that takes no minus sign.
#include "core/Dialogs.h"
#include "core/Registro.h"

#include <QEventLoop>
#include <QString>
#include <QThread>

#include <exception>
#include <optional>

class QDialog;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

namespace registers {

// Esc closes the form when "Novo" is enabled; otherwise "Tabela em modo de Edição/Inserção" and the form
// stays. True when the key was Esc.
bool teclaEscRegistro(QDialog *form, const QPushButton *btNovo, const QKeyEvent *ev);

// What a delete the database refuses leads to.
enum class RecusaExclusao {
    OfereceInativar, // asks whether to inactivate; Yes sets the status column to 3
    ErroSemInativar  // "... usado no sistema!" with the error icon, nothing else
};

// Asks "Confirma a exclusão do registro?...", deletes the row and closes the record (also after a refusal
// the form shows no row). False when the user declined the confirmation.
bool excluiRegistro(QWidget *form, core::RegistroTabela &reg, RecusaExclusao recusa,
                    const QString &colunaStatus = {});

// A money box: two decimals, digits and one separator only (the minus key is ignored).
void caixaDecimal(QLineEdit *ed, int decimais = 2);

// Typing in the box comes out in upper case.
void maiusculas(QLineEdit *ed);

// Opens a list's edit form modally on a record (0: a new one) and reads the list again afterwards.
template <typename Detalhe, typename Lista>
void abreDetalhe(Lista *lista, int id, bool releLista = true)
{
    {
        Detalhe frm(lista, id);
        core::dialogs().exec(&frm);
    }
    if (releLista)
        lista->Reabre();
}

// Runs a blocking call (a web-service request) on a worker thread while the window keeps repainting;
// returns its result or throws what it threw. The call must not use the database.
template <typename F>
auto emSegundoPlano(F chamada) -> decltype(chamada())
{
    std::optional<decltype(chamada())> resultado;
    std::exception_ptr erro;
    QEventLoop espera;
    QThread *t = QThread::create([&] {
        try {
            resultado.emplace(chamada());
        } catch (...) {
            erro = std::current_exception();
        }
    });
    QObject::connect(t, &QThread::finished, &espera, &QEventLoop::quit);
    t->start();
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    t->wait();
    delete t;
    if (erro)
        std::rethrow_exception(erro);
    return std::move(*resultado);
}

} // namespace registers
