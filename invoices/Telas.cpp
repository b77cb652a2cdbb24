#include "invoices/Telas.h"

#include "core/RegistroTelas.h"
#include "core/Projeto.h"
#include "invoices/uControleNotaFiscalEntrada.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uFmSped.h"

namespace invoices {

void registraTelas()
{
    core::registraTela(QStringLiteral("TFMsped"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TFMsped(a.owner); });
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntrada"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleNotaFiscalEntrada(
            a.owner, a.permissaoVerificada == QLatin1String("b_acesso_nfe") ? a.usuarioPermissao : 0);
    });
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), [](const core::ArgumentosTela &a) -> QDialog * {
        const bool confirmado = a.permissaoVerificada == QLatin1String("b_acesso_nfe") && a.usuarioPermissao > 0;
        return new TfrmControleNotaFiscalEntradaImportacao(a.owner, confirmado ? a.usuarioPermissao : core::RecProj().iUsuario,
                                                           confirmado);
    });
}

} // namespace invoices
