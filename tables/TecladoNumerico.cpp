#include "tables/TecladoNumerico.h"

namespace tables {

namespace {
FabricaTeclado &fabrica()
{
    static FabricaTeclado f;
    return f;
}
} // namespace

void setFabricaTeclado(FabricaTeclado f)
{
    fabrica() = std::move(f);
}

QWidget *criaTecladoNumerico(QLineEdit *alvo, QWidget *pai)
{
    return fabrica() ? fabrica()(alvo, pai) : nullptr;
}

} // namespace tables
