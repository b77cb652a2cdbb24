#include "invoices/Telas.h"

#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "core/Projeto.h"
#include "invoices/NotasEmitidas.h"
#include "invoices/uControleNotaFiscalEntrada.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uControleNotaFiscalSaida.h"
#include "invoices/uFmSped.h"
#include "invoices/uFrmImportarNotaFiscal.h"

#include <QProgressBar>

namespace invoices {

void registraTelas()
{
    core::registraTela(QStringLiteral("TFMsped"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TFMsped(a.owner); });
    // With extra "ImportarDesabilitado" (true), as the portal page import screen opens it.
    core::registraTela(QStringLiteral("TFNotasEmitidas"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TFNotasEmitidas(a.owner, a.extras.value(QStringLiteral("ImportarDesabilitado")).toBool());
    });
    // Opened by the supplier XML import, which receives the document it obtains.
    core::registraTela(QStringLiteral("TFrmImportarNotaFiscal"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TFrmImportarNotaFiscal(a.owner); });
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntrada"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleNotaFiscalEntrada(
            a.owner, a.permissaoVerificada == QLatin1String("b_acesso_nfe") ? a.usuarioPermissao : 0);
    });
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), [](const core::ArgumentosTela &a) -> QDialog * {
        const bool confirmado = a.permissaoVerificada == QLatin1String("b_acesso_nfe") && a.usuarioPermissao > 0;
        return new TfrmControleNotaFiscalEntradaImportacao(a.owner, confirmado ? a.usuarioPermissao : core::RecProj().iUsuario,
                                                           confirmado);
    });
    // With extras "RegistrosSelecionados" (the ticked sales' ids) and "ProgressBar1" (a QProgressBar), as the
    // coupon reprint screen's "Gerar Nfe" opens it: the invoice is built from those sales first.
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalSaida"), [](const core::ArgumentosTela &a) -> QDialog * {
        if (!a.extras.contains(QStringLiteral("RegistrosSelecionados")))
            return new TfrmControleNotaFiscalSaida(a.owner, a);
        QList<int> vendas;
        for (const QVariant &v : a.extras.value(QStringLiteral("RegistrosSelecionados")).toList())
            vendas << v.toInt();
        auto *barra = qobject_cast<QProgressBar *>(a.extras.value(QStringLiteral("ProgressBar1")).value<QObject *>());
        if (!geraNotaDeVendas(a.owner, vendas, barra))
            throw core::Abort();
        core::ArgumentosTela lista;
        lista.owner = a.owner;
        return new TfrmControleNotaFiscalSaida(a.owner, lista);
    });
}

} // namespace invoices
