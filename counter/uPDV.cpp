/*
 * Runs the full-screen sales window on top of TfrmVendaBase, adding shortcut actions, a busy or
 * free banner, a letter search and the import of tabs and quotes. Both imports take the same path:
 * fechaTela must agree, a dialog picks an id, the import claims or creates the sale, abreVenda
 * opens it and the code step gets control. The remaining actions open other screens by class name.
 */
#include "counter/uPDV.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoes.h"
#include "counter/uConsultaorcamento.h"
#include "counter/uControlePDVCancItem.h"
#include "tables/uImportarcomanda.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace core;

namespace counter {

namespace {

// The screen is chosen by a string, so a misspelled class name still compiles and shows up only
// when the action is used.
void abre(QWidget *owner, const QString &classe, const QString &texto = {})
{
    ArgumentosTela a;
    a.owner = owner;
    a.texto = texto;
    exibeTela(classe, a);
}

} // namespace

TfrmPDV::TfrmPDV(QWidget *owner) : TfrmVendaBase(owner, TelaVenda::PDV)
{
    setObjectName(QStringLiteral("frmPDV"));
    setWindowState(Qt::WindowFullScreen);
    using T = TfrmPDV;
    acCancelaItem = core::novaAcao(this, "acCancelaItem", QStringLiteral("[F3] Cancelar Produto"), QKeySequence(Qt::Key_F3),
                                   &T::acCancelaItemExecute);
    acImportaOrcamento = core::novaAcao(this, "acImportaOrcamento", QStringLiteral("[F5] Importar Orçamento"), QKeySequence(Qt::Key_F5),
                                        &T::acImportaOrcamentoExecute);
    acImportaComanda = core::novaAcao(this, "acImportaComanda", QStringLiteral("[F9] Importar Comanda"), QKeySequence(Qt::Key_F9),
                                      &T::acImportaComandaExecute);
    acRecebimentoCliente = core::novaAcao(this, "acRecebimentoCliente", QStringLiteral("[F10] Recebimento de Clientes"),
                                          QKeySequence(Qt::Key_F10), &T::acRecebimentoClienteExecute);
    acAbreCancelamentoCupom = core::novaAcao(this, "acAbreCancelamentoCupom", QStringLiteral("[Ctrl+Q] Cancela Cupom não fiscal"),
                                             QKeySequence(Qt::CTRL | Qt::Key_Q), &T::acAbreCancelamentoCupomExecute);
    acAbreCancelamentoSAT = core::novaAcao(this, "acAbreCancelamentoSAT", QStringLiteral("[Ctrl+W] Cancelar cupom SAT/  ECF/  NFC-E"),
                                           QKeySequence(Qt::CTRL | Qt::Key_W), &T::acAbreCancelamentoSATExecute);
    acAbreMenuFiscalECF = core::novaAcao(this, "acAbreMenuFiscalECF", QStringLiteral("Menu fiscal [Ctrl+F]"),
                                         QKeySequence(Qt::CTRL | Qt::Key_F), &T::acAbreMenuFiscalECFExecute);
    inicia("b_acesso_venda_pdv");

    lbStatus = new QLabel(pnPrincipal);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setStyleSheet(QStringLiteral("color: yellow; background: black; font-weight: bold; font-size: 24pt;"));
    lbStatus->setAlignment(Qt::AlignCenter);
    imgLogo = imgFundo;
    // Index 0 puts the banner above everything else in the panel. The cast is unchecked, so the
    // panel's layout must be a QVBoxLayout.
    static_cast<QVBoxLayout *>(pnPrincipal->layout())->insertWidget(0, lbStatus);
    // This entry has its own wording but no logic; it forwards to acCancelarVenda.
    auto *cancelar = new QAction(QStringLiteral("Cancelar venda [Ctrl+W]"), this);
    connect(cancelar, &QAction::triggered, acCancelarVenda, &QAction::trigger);
    pmVenda->addAction(cancelar);
    criaBotoes({acPesquisarItem, acCancelaItem, acCancelarVenda, acDescontoItem, acAbreCancelamentoSAT, acAbreGaveta,
                acAbreCancelamentoCupom, acRecebimentoCliente, acAbreBuscaCliente, acImportaComanda, acConsultarProduto,
                acSalvaVenda, acBuscarVenda, acFecharVenda, acImportaOrcamento},
               1, true);
    // Comes last because the label must exist before its text can be set.
    mostraEstado();
}

void TfrmPDV::mostraEstado()
{
    // The test lets this method be called while there is no label yet.
    if (lbStatus)
        lbStatus->setText(vendaAberta() ? QStringLiteral("CAIXA OCUPADO") : QStringLiteral("CAIXA LIVRE"));
}

// Only watches the keys and returns false on every path. A 7 typed first starts nothing, while a 7
// typed after an "a" puts the pending search off again.
bool TfrmPDV::teclaCodigo(QKeyEvent *ev)
{
    const QString t = ev->text();
    // Keys without text, such as the arrows, and combinations with Ctrl or Alt are left out. Shift
    // is let through, so capitals count.
    if (t.size() != 1 || ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QChar ch = t.at(0);
    // Only unaccented letters start a search; a "ç" or a digit can only prolong one.
    const bool letra = (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
    if (letra)
        sLetraPesquisa = t;
    // A letter starts the search; every key typed after it, until typing pauses, goes with it.
    if (letra || buscaLetrasPendente())
        adiaBuscaLetras();
    return false;
}

void TfrmPDV::acCancelaItemExecute()
{
    // An empty result means there is no user to cancel under, so the dialog is not opened.
    const std::optional<int> usuario = usuarioCancelamentoItem();
    if (!usuario)
        return;
    {
        TfrmControlePDVCancItem f(this, *usuario, qrVenda->ven_001);
        dialogs().exec(&f);
    }
    // The dialog's outcome is not examined, so total and items are refreshed even if nothing was
    // cancelled.
    AtualizaTotalVenda();
    carregaItens();
}

void TfrmPDV::acImportaComandaExecute()
{
    if (!fechaTela())
        return;
    int id = 0;
    {
        tables::TfrmImportarcomanda f(this);
        dialogs().exec(&f);
        if (f.Tag != 1)
            return;
        id = f.id_comanda_retorno;
    }
    // One conditional update takes it: of two terminals, one gets it.
    if (!armazem().importaComanda(id, NomeDoTerminal())) {
        // The return comes before abreVenda, so the terminal that lost the tab does not open it.
        aviso(textoComandaImportada());
        return;
    }
    // The tab's own id is opened as the sale, whereas a quote yields a separate id.
    abreVenda(id);
    AtualizaTotalVenda();
    vaiPara(Etapa::Codigo);
}

void TfrmPDV::acImportaOrcamentoExecute()
{
    if (!fechaTela())
        return;
    int id_orcamento = 0;
    {
        // 11 and "P" are the status and target that the closing dialog stores for a quote finished
        // as "Venda (PDV)".
        TfrmConsultaorcamento f(this, 11, QStringLiteral("P"));
        dialogs().exec(&f);
        if (f.Tag != 1)
            return;
        id_orcamento = f.id_orcamentoretorno;
    }
    // The quote's user is the seller; a quote without one asks for the seller as a new sale does.
    const int vendedor = vendedorExigido(usuarioOrcamento(conexao(), RecProj().iEmp, id_orcamento));
    int id = 0;
    // The two refusals are shown and end the import before any sale is opened. Other exceptions
    // pass on to the caller.
    try {
        id = importaOrcamento(conexao(), sessaoAtual(), id_orcamento, RecProj().iIDCaixa, NomeDoTerminal(), vendedor);
    } catch (const CodigoRecusado &e) {
        informacao(e.mensagem);
        return;
    } catch (const ItemRecusado &e) {
        informacao(textoErroItem(e.erro));
        return;
    }
    // Without a positive id no sale is opened and no client is asked for, but the code step still
    // follows. The client search comes after abreVenda so that the imported sale is already open.
    if (id > 0) {
        abreVenda(id);
        if (bSolicitaCliente)
            acAbreBuscaClienteExecute();
    }
    vaiPara(Etapa::Codigo);
}

void TfrmPDV::acRecebimentoClienteExecute()
{
    abre(this, QStringLiteral("TfrmControleContasReceberFiado"));
}

void TfrmPDV::acAbreCancelamentoCupomExecute()
{
    // The only one of the four screen-opening actions that passes a text; the others send the
    // empty default.
    abre(this, QStringLiteral("TfrmReimpressaoCupom"), QStringLiteral("C"));
}

void TfrmPDV::acAbreCancelamentoSATExecute()
{
    abre(this, QStringLiteral("TfrmConsVendaSAT"));
}

void TfrmPDV::acAbreMenuFiscalECFExecute()
{
    abre(this, QStringLiteral("TfrmPDVMenuFiscalECF"));
}

} // namespace counter
