/*
 * Opens a device library with dlopen, calls the create function it exports and hands the object
 * back in a shared_ptr that also owns the library handle. The two typed loaders pass their own
 * export names to the same generic function and only change the pointer's type.
 */
#include "platform/BibliotecaDispositivo.h"

#include "platform/Excecao.h"
#include "platform/FiscalPrinter.h"
#include "platform/TefClient.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

std::shared_ptr<void> CarregaObjetoDispositivo(const QString &caminho, const char *cria, const char *libera,
                                               const QString &oque)
{
    if (caminho.trimmed().isEmpty())
        throw EDAZuException(QStringLiteral("Biblioteca de %1 não configurada.").arg(oque));
    // Only a file named by its path: never a name looked up in the system's library folders.
    const QFileInfo arquivo(caminho.trimmed());
    if (!arquivo.isFile())
        throw EDAZuException(QStringLiteral("Arquivo não encontrado: ") + caminho);
    // RTLD_NOW resolves the library's functions here, so a missing dependency fails with a message
    // now and not during a device call. RTLD_LOCAL keeps its symbols from resolving those of
    // libraries loaded later.
    void *h = dlopen(QFile::encodeName(arquivo.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw EDAZuException(QStringLiteral("Erro ao carregar a biblioteca %1: %2")
                                 .arg(caminho, QString::fromLocal8Bit(dlerror())));
    using Cria = void *(*)();
    using Libera = void (*)(void *);
    auto fCria = reinterpret_cast<Cria>(dlsym(h, cria));
    auto fLibera = reinterpret_cast<Libera>(dlsym(h, libera));
    if (!fCria || !fLibera) {
        // No shared_ptr owns h yet, so this exit must close it.
        dlclose(h);
        throw EDAZuException(QStringLiteral("Erro ao carregar a função: %1")
                                 .arg(QString::fromLatin1(fCria ? libera : cria)));
    }
    void *obj = fCria();
    if (!obj) {
        dlclose(h);
        throw EDAZuException(QStringLiteral("A biblioteca %1 não criou o dispositivo.").arg(caminho));
    }
    // The code behind fLibera lives in the library, so the object must be freed before dlclose.
    return std::shared_ptr<void>(obj, [h, fLibera](void *o) {
        fLibera(o);
        dlclose(h);
    });
}

std::shared_ptr<FiscalPrinter> CarregaFiscalPrinter(const QString &caminho)
{
    std::shared_ptr<void> o = CarregaObjetoDispositivo(caminho, kCriaECF, kLiberaECF, QStringLiteral("impressora fiscal"));
    // The aliasing constructor shares o's count and deleter. The cast from void* adjusts nothing,
    // so the library must return a pointer that was a FiscalPrinter* before it became void*.
    return std::shared_ptr<FiscalPrinter>(o, static_cast<FiscalPrinter *>(o.get()));
}

std::shared_ptr<TefClient> CarregaTefClient(const QString &caminho)
{
    std::shared_ptr<void> o = CarregaObjetoDispositivo(caminho, kCriaTEF, kLiberaTEF, QStringLiteral("TEF"));
    return std::shared_ptr<TefClient>(o, static_cast<TefClient *>(o.get()));
}

} // namespace platform
