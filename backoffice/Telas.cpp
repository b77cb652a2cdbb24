#include "backoffice/Telas.h"

#include "backoffice/uAjusteestoque.h"
#include "backoffice/uMovimentoEstoque.h"
#include "backoffice/uTransferenciaestoque.h"
#include "backoffice/ufrmEtiquetas.h"
#include "core/RegistroTelas.h"

namespace backoffice {

void registraTelas()
{
    // The ribbon's "MOVIMENTAÇÃO DE ESTOQUE": no item, several products in a row.
    core::registraTela(QStringLiteral("TfrmMovimentoEstoque"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmMovimentoEstoque(a.owner, a.numero, a.texto.isEmpty() ? QStringLiteral("M") : a.texto);
    });
    core::registraTela(QStringLiteral("TfrmAjusteestoque"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmAjusteestoque(a); });
    core::registraTela(QStringLiteral("TfrmTransferenciaestoque"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmTransferenciaestoque(a); });
    core::registraTela(QStringLiteral("TfrmEtiquetas"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmEtiquetas(a.owner); });
}

} // namespace backoffice
