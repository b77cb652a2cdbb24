#pragma once
// Device libraries loaded by path (dlopen): a library exports a C function that creates its device object and
// one that frees it. The object lives while the library stays loaded; freeing the last reference frees the
// object and unloads the library.
#include <QString>

#include <memory>

namespace platform {

class FiscalPrinter;
class TefClient;

// Exports of a fiscal-printer library.
inline constexpr const char *kCriaECF = "vantora_ecf_cria";
inline constexpr const char *kLiberaECF = "vantora_ecf_libera";
// Exports of a card-terminal library.
inline constexpr const char *kCriaTEF = "vantora_tef_cria";
inline constexpr const char *kLiberaTEF = "vantora_tef_libera";

// The object made by `cria` of the library at `caminho`. Raises EDAZuException when no path is given, the
// file does not exist, or the library or its exports cannot be had.
std::shared_ptr<void> CarregaObjetoDispositivo(const QString &caminho, const char *cria, const char *libera,
                                               const QString &oque);

std::shared_ptr<FiscalPrinter> CarregaFiscalPrinter(const QString &caminho);
std::shared_ptr<TefClient> CarregaTefClient(const QString &caminho);

} // namespace platform
