// The scripted fiscal printer and card-terminal client built as device libraries, loaded by path as the
// makers' drivers are. The printer holds the rates 12.00 and 18.00 and the payment indexes 01 and 02.
#include "platform/BibliotecaDispositivo.h"
#include "testsupport/EcfRoteirizado.h"
#include "testsupport/TefRoteirizado.h"

extern "C" {

__attribute__((visibility("default"))) void *vantora_ecf_cria()
{
    auto *e = new testsupport::EcfRoteirizado;
    e->aliquotas = {QStringLiteral("12.00"), QStringLiteral("18.00")};
    e->indicesFPG = {QStringLiteral("01"), QStringLiteral("02")};
    return static_cast<platform::FiscalPrinter *>(e);
}

__attribute__((visibility("default"))) void vantora_ecf_libera(void *o)
{
    delete static_cast<platform::FiscalPrinter *>(o);
}

__attribute__((visibility("default"))) void *vantora_tef_cria()
{
    return static_cast<platform::TefClient *>(new testsupport::TefRoteirizado);
}

__attribute__((visibility("default"))) void vantora_tef_libera(void *o)
{
    delete static_cast<platform::TefClient *>(o);
}
}
