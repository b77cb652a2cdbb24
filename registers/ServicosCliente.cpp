/*
 * Holds two process-wide services for the customer register, the receipt reprint and the CNPJ
 * client, which are null until installed.
 */
#include "registers/ServicosCliente.h"

#include "platform/CnpjRegistry.h"

namespace registers {

namespace {
// Not owned here: whoever installs it must keep it alive while it is in use, whereas g_registro
// shares ownership.
ReimpressaoCupomVenda *g_reimpressao = nullptr;
std::shared_ptr<platform::CnpjRegistry> g_registro;
} // namespace

ReimpressaoCupomVenda *reimpressaoCupom()
{
    return g_reimpressao;
}

void defineReimpressaoCupom(ReimpressaoCupomVenda *servico)
{
    g_reimpressao = servico;
}

platform::CnpjRegistry *registroCnpj()
{
    // Callers should not keep this pointer, because installing another client may destroy the one
    // it refers to.
    return g_registro.get();
}

void defineRegistroCnpj(std::shared_ptr<platform::CnpjRegistry> registro)
{
    g_registro = std::move(registro);
}

QString textoConsultaCnpjNaoConfigurada()
{
    return QStringLiteral("A consulta de CNPJ não está configurada nesta instalação.\r\n"
                          "Para ativá-la, informe o endereço https do serviço de consulta na chave ConsultaCnpj do grupo "
                          "[Fabricante] de CONF/INSTALACAO.INI e reinicie o sistema.\r\n"
                          "Complete os dados do cliente manualmente.");
}

} // namespace registers
