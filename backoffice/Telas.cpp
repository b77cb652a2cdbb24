/*
 * Fills the screen registry, binding each screen's class name as text to a function that builds
 * the dialog from an ArgumentosTela. No screen is created here; a creator runs when the registry
 * is asked for that name. The `registra` template covers screens that need just an owner, while
 * those that depend on a kind, a text or the whole argument set have their own lambda or creator
 * function.
 */
#include "backoffice/Telas.h"

#include "backoffice/uCaixaAberturaFechamento.h"
#include "backoffice/uCaixaLancaMovimento.h"
#include "backoffice/uCaixaStatus.h"
#include "backoffice/uGraficoVendas.h"
#include "backoffice/uRelatorioABC.h"
#include "backoffice/uRelatorioEstoque.h"
#include "backoffice/uRelatorioVendas.h"
#include "backoffice/uRelatoriosCliente.h"
#include "backoffice/uRelatoriosAvulsos.h"
#include "backoffice/uAjusteestoque.h"
#include "backoffice/uMovimentoEstoque.h"
#include "backoffice/uTransferenciaestoque.h"
#include "backoffice/ufrmEtiquetas.h"
#include "core/RegistroTelas.h"

namespace backoffice {

namespace {

// `Tela` needs a constructor that accepts the owner alone. The type and the text are given
// separately, so the compiler does not notice when they differ; a mistyped name registers the
// screen under that wrong name.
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
    registra<TfrmRelatorioABC>("TfrmRelatorioABC");
    registra<TfrmRelatorioABCPagamentos>("TfrmRelatorioABCPagamentos");
    registra<TFmRelAuditoria>("TFmRelAuditoria");
    registra<TfrmRelatorioHistoricoVendasCliente>("TfrmRelatorioHistoricoVendasCliente");
    registra<TfrmRelatorioMovimentoContaCliente>("TfrmRelatorioMovimentoContaCliente");
    registra<TfrmRelatorioAniversariantes>("TfrmRelatorioAniversariantes");
    // The kind to preselect comes in `numero`.
    core::registraTela(QStringLiteral("TfrmGraficoVendas"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmGraficoVendas(a.owner, a.numero); });
    // `numero` is handed over unchanged, so its meaning is settled by the screen's constructor.
    core::registraTela(QStringLiteral("TfrmRelatorioEstoque"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmRelatorioEstoque(a.owner, a.numero); });
    core::registraTela(QStringLiteral("TfrmResumodacasa"), [](const core::ArgumentosTela &a) -> QDialog * {
        // FormShow is called by hand before the dialog is returned, so its work is done by the
        // time the caller receives the screen.
        auto *f = new TfrmResumodacasa(a.owner);
        f->FormShow();
        return f;
    });
    // The ribbon's "MOVIMENTAÇÃO DE ESTOQUE": no item, several products in a row.
    core::registraTela(QStringLiteral("TfrmMovimentoEstoque"), [](const core::ArgumentosTela &a) -> QDialog * {
        // An empty `texto` becomes "M", and another text is passed on as it came.
        return new TfrmMovimentoEstoque(a.owner, a.numero, a.texto.isEmpty() ? QStringLiteral("M") : a.texto);
    });
    // The whole argument set is passed because the screen needs the permission the menu already
    // verified and the user who confirmed it. Without them the constructor asks for authorisation
    // itself and throws core::Abort when it gets none, so this creator can throw instead of
    // returning a dialog.
    core::registraTela(QStringLiteral("TfrmAjusteestoque"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmAjusteestoque(a); });
    core::registraTela(QStringLiteral("TfrmTransferenciaestoque"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmTransferenciaestoque(a); });
    // Cash sessions: the status screen with its access check, opening ('A') and closing ('F'), supply ('E') and
    // withdrawal ('S'); a confirmation the menu already took is not asked again.
    core::registraTela(QStringLiteral("TfrmCaixaStatus"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmCaixaStatus(a.owner, a.verificaAcesso); });
    // This function and the next already have the registry's creator signature, so they are passed
    // directly without a lambda.
    core::registraTela(QStringLiteral("TfrmCaixaAberturaFechamento"), criaCaixaAberturaFechamento);
    core::registraTela(QStringLiteral("TfrmCaixaLancaMovimento"), criaCaixaLancaMovimento);
    core::registraTela(QStringLiteral("TfrmEtiquetas"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmEtiquetas(a.owner); });
}

} // namespace backoffice
