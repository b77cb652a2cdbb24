/*
 * Keeps the failing call's name per thread, so threads do not affect each other.
 */
#include "dfe_base/FalhaInjetada.h"

namespace dfe {

namespace {
thread_local QByteArray t_falha;
}

void InjetarFalha(const QByteArray &chamada)
{
    t_falha = chamada;
}

bool FalhaInjetada(const char *chamada)
{
    return !t_falha.isEmpty() && t_falha == chamada;
}

} // namespace dfe
