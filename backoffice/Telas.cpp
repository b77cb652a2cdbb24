#include "backoffice/Telas.h"

#include "backoffice/uRelatorioVendas.h"
#include "backoffice/uRelatoriosAvulsos.h"
#include "core/RegistroTelas.h"

namespace backoffice {

namespace {

template <typename Tela>
void registra(const char *classe)
{
    core::registraTela(QString::fromLatin1(classe), [](const core::ArgumentosTela &a) -> QDialog * { return new Tela(a.owner); });
}

} // namespace

void registraTelas()
{
    // The report kind comes in `numero`.
    core::registraTela(QStringLiteral("TfrmRelatorioVendas"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmRelatorioVendas(a.owner, a.numero); });
    registra<TFrmRelatorioVendasCanceladas>("TFrmRelatorioVendasCanceladas");
    registra<TFmRelatorioVendasCanceladasMesas>("TFmRelatorioVendasCanceladasMesas");
    registra<TFmRelTaxas>("TFmRelTaxas");
    core::registraTela(QStringLiteral("TfrmResumodacasa"), [](const core::ArgumentosTela &a) -> QDialog * {
        auto *f = new TfrmResumodacasa(a.owner);
        f->FormShow();
        return f;
    });
}

} // namespace backoffice
