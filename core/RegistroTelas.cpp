/*
 * Keeps two tables keyed by class name, one of factories and one of screens that outlive their
 * showing. exibeTela builds through criaTela and destroys the dialog when it closes, while
 * exibeTelaMantida puts it in the second table and shows it again next time.
 */
#include "core/RegistroTelas.h"

#include "core/Dialogs.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>
#include <utility>

namespace core {

namespace {
QHash<QString, FabricaTela> &registro()
{
    // Built on first use, so a registration made during static initialisation already finds the
    // table.
    static QHash<QString, FabricaTela> r;
    return r;
}

QHash<QString, QPointer<QDialog>> &mantidas()
{
    static QHash<QString, QPointer<QDialog>> m;
    return m;
}
} // namespace

void registraTela(const QString &classe, FabricaTela fabrica)
{
    if (fabrica)
        registro().insert(classe, std::move(fabrica));
    else
        registro().remove(classe);
}

bool telaDisponivel(const QString &classe)
{
    return registro().contains(classe);
}

QStringList telasRegistradas()
{
    QStringList l = registro().keys();
    l.sort();
    return l;
}

void limpaRegistroTelas()
{
    registro().clear();
}

QDialog *criaTela(const QString &classe, const ArgumentosTela &args)
{
    const auto it = registro().constFind(classe);
    if (it == registro().constEnd())
        return nullptr;
    return it.value()(args);
}

QString textoTelaIndisponivel()
{
    return QStringLiteral("Esta opção ainda não está disponível nesta versão do sistema.");
}

bool exibeTela(const QString &classe, const ArgumentosTela &args)
{
    // Owned here, so the dialog is freed even when exec throws.
    std::unique_ptr<QDialog> tela(criaTela(classe, args));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return false;
    }
    dialogs().exec(tela.get());
    return true;
}

QDialog *telaMantida(const QString &classe)
{
    return mantidas().value(classe).data();
}

bool exibeTelaMantida(const QString &classe, const ArgumentosTela &args, bool manter)
{
    // The QPointer is null when the screen was never kept or its owner has destroyed it; both
    // cases create a new one below.
    QPointer<QDialog> mantida = mantidas().take(classe);
    if (!manter) {
        delete mantida.data();
        return exibeTela(classe, args);
    }
    if (!mantida) {
        mantida = criaTela(classe, args);
        if (!mantida) {
            informacao(textoTelaIndisponivel());
            return false;
        }
    }
    // Stored before exec, so telaMantida finds the screen while it is open.
    mantidas().insert(classe, mantida);
    dialogs().exec(mantida.data());
    return true;
}

void liberaTelasMantidas()
{
    // The table is emptied first, so a destructor that asks for a kept screen does not find one
    // being freed.
    const QHash<QString, QPointer<QDialog>> m = std::exchange(mantidas(), {});
    for (const QPointer<QDialog> &d : m)
        delete d.data();
}

} // namespace core
