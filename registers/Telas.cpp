/*
 * Ties screen class names to functions that build the dialogs, so a screen can be opened by name
 * through core's registry without its header. registraTelas has to run before a screen is
 * requested by name. Registration creates no dialog: a factory builds one when it is called and
 * returns it as a raw pointer. Each factory takes an ArgumentosTela and hands its constructor what
 * that screen needs, such as the owner alone, the list definition, the number or the whole object.
 */
#include "registers/Telas.h"

#include "core/RegistroTelas.h"
#include "registers/uAnalisefinanceira.h"
#include "registers/uCategoria.h"
#include "registers/uComposicao.h"
#include "registers/uCondicaoPagamento.h"
#include "registers/uContas.h"
#include "registers/uControleContasPagar.h"
#include "registers/uLancamentocontas.h"
#include "registers/uDetalheProduto.h"
#include "registers/uFormaPgto.h"
#include "registers/uFornecedor.h"
#include "registers/uOpcional.h"
#include "registers/uSetor.h"
#include "registers/uUnidade.h"
#include "registers/uUsuario.h"
#include "registers/uBairro.h"
#include "registers/uCidade.h"
#include "registers/uCliente.h"
#include "registers/uConvenio.h"
#include "registers/uConsProduto.h"
#include "registers/uImportadorExcel.h"
#include "registers/uVinculaProdutos.h"
#include "registers/uProdutoReajustePreco.h"

namespace registers {

namespace {

// A single-table list created with its ribbon entry's query, columns and company condition.
template <typename Lista>
void registraLista(const char *classe)
{
    // The lambda captures nothing, since the class to build is fixed by the template argument.
    // Nothing ties the text in classe to Lista, so a renamed class needs both changed. Lista must
    // have a constructor that accepts the owner and a.lista.
    core::registraTela(QString::fromLatin1(classe),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new Lista(a.owner, a.lista); });
}

} // namespace

void registraTelas()
{
    registraLista<TfrmConsUnidade>("TfrmConsUnidade");
    // Registered by hand because its constructor is given only the owner, while registraLista also
    // passes a.lista.
    core::registraTela(QStringLiteral("TfrmConsUsuarios"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmConsUsuarios(a.owner); });
    registraLista<TfrmConsCategoria>("TfrmConsCategoria");
    registraLista<TfrmConsComposicao>("TfrmConsComposicao");
    registraLista<TfrmConsOpcionais>("TfrmConsOpcionais");
    registraLista<TfrmConsSetor>("TfrmConsSetor");
    registraLista<TfrmConsConta>("TfrmConsConta");
    registraLista<TfrmConsContaCorrente>("TfrmConsContaCorrente");
    registraLista<TfrmConsPOS>("TfrmConsPOS");
    registraLista<TfrmConsAdquirentes>("TfrmConsAdquirentes");
    registraLista<TfrmConsDespesas>("TfrmConsDespesas");
    registraLista<TfrmConsFornecedor>("TfrmConsFornecedor");
    registraLista<TfrmConsFormaPgto>("TfrmConsFormaPgto");
    registraLista<TfrmConsCondicaoPagamento>("TfrmConsCondicaoPagamento");
    // The list definition goes through listaBairro first, and the dialog gets the result instead
    // of a.lista itself. Cities, convenios and customers follow the same pattern with their own
    // functions, which is why they do not use registraLista.
    core::registraTela(QStringLiteral("TfrmConsBairro"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsBairro(a.owner, listaBairro(a.lista));
    });
    core::registraTela(QStringLiteral("TfrmDetalheBairro"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmDetalheBairro(a.owner, a.numero); });
    core::registraTela(QStringLiteral("TfrmConsCidade"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsCidade(a.owner, listaCidade(a.lista));
    });
    core::registraTela(QStringLiteral("TFrmConsConvenios"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TFrmConsConvenios(a.owner, listaConvenio(a.lista));
    });
    core::registraTela(QStringLiteral("TfrmConsCliente"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsCliente(a.owner, listaCliente(a.lista));
    });
    // Opened by the delivery desk, the counter, quotes and the outgoing invoices: the customer in `numero`
    // (0: a new one), presets cli_012 and cli_002 in `extras`; the saved code is the dialog's `cli_001` property.
    core::registraTela(QStringLiteral("TfrmDetalheCliente"), [](const core::ArgumentosTela &a) -> QDialog * {
        // Kept under its own type because definePreset is called on it before it is returned as a
        // QDialog.
        auto *f = new TfrmDetalheCliente(a.owner, a.numero);
        // Only these two columns are taken from extras, and other keys are ignored. A missing key
        // sets no preset at all, which is not the same as presetting an empty value.
        for (const char *coluna : {"cli_012", "cli_002"})
            if (a.extras.contains(QLatin1String(coluna)))
                f->definePreset(QLatin1String(coluna), a.extras.value(QLatin1String(coluna)));
        return f;
    });
    core::registraTela(QStringLiteral("TfrmControleContasPagar"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmControleContasPagar(a.owner, a); });
    core::registraTela(QStringLiteral("TfrmLancamentocontas"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmLancamentocontas(a.owner, a); });
    // The constructor can throw Abort when its password confirmation is rejected, so this factory
    // may end without returning a dialog.
    core::registraTela(QStringLiteral("TfrmAnalisefinanceira"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmAnalisefinanceira(a.owner, a); });
    core::registraTela(QStringLiteral("TfrmDetalheProduto"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmDetalheProduto(a.owner, a.numero);
    });
    // 0 products, 1 combos (the ribbon's entries "  PRODUTOS" and "  COMBO").
    core::registraTela(QStringLiteral("TfrmConsProduto"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmConsProduto(a.owner, a.numero); });
    // Only the owner is used by this screen and the two below, so a number, list or extras passed
    // by the caller have no effect.
    core::registraTela(QStringLiteral("TfrmProdutoReajustePreco"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmProdutoReajustePreco(a.owner); });
    core::registraTela(QStringLiteral("TFmImportadorExcel"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TFmImportadorExcel(a.owner); });
    core::registraTela(QStringLiteral("TfrmVinculaProdutos"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmVinculaProdutos(a.owner); });
}

} // namespace registers
