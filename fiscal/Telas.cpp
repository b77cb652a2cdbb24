/*
 * Ties ten screen names to small functions that build the matching dialog, so that code elsewhere
 * can open a screen by its name without including its header. Running registraTelas creates no
 * dialog: each function calls new only when it is itself called, and hands the new dialog back as
 * a plain QDialog pointer. What a screen needs arrives in ArgumentosTela, from which every
 * function passes on the owner and some also a list, a text or extras.
 */
#include "fiscal/Telas.h"

#include "core/RegistroTelas.h"
#include "fiscal/uAliquotas.h"
#include "fiscal/uConsVendaSAT.h"
#include "fiscal/uEnvioCFe.h"
#include "fiscal/uIBPT.h"
#include "fiscal/uInutilizacaoNFCe.h"
#include "fiscal/uPDVMenuFiscalECF.h"
#include "fiscal/uReimpressaoCupom.h"
#include "fiscal/uSeries.h"
#include "fiscal/uVerificaNCM.h"

namespace fiscal {

// The names are plain strings, so the compiler can't catch a misspelt one: a class renamed here
// still answers to its old string until that is changed too. The functions capture nothing and
// stay valid after this returns.
void registraTelas()
{
    using core::ArgumentosTela;
    core::registraTela(QStringLiteral("TfrmConsIBPT"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmConsIBPT(a.owner, a.lista); });
    core::registraTela(QStringLiteral("TfrmImportarIBPTax"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmImportarIBPTax(a.owner); });
    core::registraTela(QStringLiteral("TfrmVerificaNCM"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmVerificaNCM(a.owner); });
    core::registraTela(QStringLiteral("TfrmConsSeries"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmConsSeries(a.owner, a.lista); });
    core::registraTela(QStringLiteral("TfrmPDVMenuFiscalECF"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmPDVMenuFiscalECF(a.owner); });
    core::registraTela(QStringLiteral("TfrmAliquotas"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmAliquotas(a.owner); });
    core::registraTela(QStringLiteral("TfrmEnvioCFe"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmEnvioCFe(a.owner); });
    // "C" (the ribbon's "CANCELAR CUPOM", the table utilities' cancel) cancels; any other mode reprints.
    core::registraTela(QStringLiteral("TfrmReimpressaoCupom"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmReimpressaoCupom(a.owner, a.texto); });
    // The pending-NFC-e panel presets the filters and searches before showing.
    core::registraTela(QStringLiteral("TfrmConsVendaSAT"), [](const ArgumentosTela &a) -> QDialog * {
        // Kept in a variable of its own class, because aplicaExtras is called on it before it
        // leaves as a QDialog.
        auto *f = new TfrmConsVendaSAT(a.owner);
        core::guarded([&] { f->aplicaExtras(a.extras); });
        return f;
    });
    core::registraTela(QStringLiteral("TfrmInutilizacaoNFCe"),
                       [](const ArgumentosTela &a) -> QDialog * { return new TfrmInutilizacaoNFCe(a.owner, a.texto); });
}

} // namespace fiscal
