#include "core/RegistroTelas.h"

#include "core/Dialogs.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace core {

namespace {
QHash<QString, FabricaTela> &registro()
{
    static QHash<QString, FabricaTela> r;
    return r;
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
    std::unique_ptr<QDialog> tela(criaTela(classe, args));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return false;
    }
    dialogs().exec(tela.get());
    return true;
}

} // namespace core
