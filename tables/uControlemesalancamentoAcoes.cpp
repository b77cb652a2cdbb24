// The actions of the item entry screen: each checks there is something to act on, asks the supervisor password
// where a setting or right demands it, runs its dialog or routine on the sale, and brings the screen up to date.
#include "tables/uControlemesalancamento.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoesVenda.h"
#include "core/uMenu.h"
#include "tables/RegrasMesa.h"
#include "tables/uControleMesaImpressaoCozinha.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uControleMesaJuntar.h"
#include "tables/uControleMesaJuntarTransferir.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uControleMesaReservar.h"
#include "tables/uFechamentoMesaComanda.h"
#include "tables/uTransferenciaiten.h"

#include <QLineEdit>

#include <memory>

namespace tables {

using namespace core;

namespace {

const QString kSemItens = QStringLiteral("Esta venda não possui itens!");
constexpr int kFimComanda = 100000;

} // namespace

// The optional keeps "refused" apart from a user id, so callers must test it before reading the
// number. With pedir false no dialog opens, coluna is not looked at and the logged user is
// returned.
std::optional<int> TfrmControlemesalancamento::senha(bool pedir, const char *coluna) const
{
    if (!pedir)
        return RecProj().iUsuario;
    int id = 0;
    if (!ConfirmacaoSenha(Permissao(coluna).coluna(), id))
        return std::nullopt;
    return id;
}

// Each flag covers one empty case: mensagemFechada speaks when there is no sale, mensagemSemLinhas
// when the sale has no items. Called with (true, false), a number without a sale is passed over
// silently and an empty sale gets the message; (false, true) does the reverse.
bool TfrmControlemesalancamento::listaComItens(bool mensagemSemLinhas, bool mensagemFechada) const
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda()) {
        if (mensagemFechada)
            informacao(kSemItens);
        return false;
    }
    if (qrVendaItem.isEmpty()) {
        if (mensagemSemLinhas)
            informacao(kSemItens);
        return false;
    }
    return true;
}

// The inner block destroys the dialog before the screen reloads. The reload runs however the
// dialog ended, so a cancelled dialog also refreshes the lists.
void TfrmControlemesalancamento::abreAcoesItem(int modo, int id_usuario, bool recalculaTotal)
{
    {
        TfrmControleMesaItensAcoes f(this, idVenda(), id_usuario, modo, false, false);
        dialogs().exec(&f);
    }
    AtualizaVenda(recalculaTotal);
}

void TfrmControlemesalancamento::fechaTela()
{
    accept();
}

// The dialog works from the screen's number and kind, not from the loaded sale, so callers must go
// on with the returned id instead of idVenda().
int TfrmControlemesalancamento::dialogoPreFechamento()
{
    TfrmFechamentoMesaComanda f(this, numero, tipo_venda, kFimComanda);
    dialogs().exec(&f);
    return f.venda_retorno;
}

void TfrmControlemesalancamento::imprimeContaEMarca(int id_venda)
{
    TfrmControleMesaRelatorios relatorios;
    // Abort also unwinds the caller: pre-closing skips its refresh, and closing never reaches the
    // closing dialog.
    if (!relatorios.ImprimeVenda(id_venda, false))
        throw Abort(); // the account did not go out: the sale keeps its status
    MudaStatusVendaImpresso(conexao(), sessaoAtual(), id_venda);
}

void TfrmControlemesalancamento::acPesquisarItemExecute()
{
    PesquisaProduto();
}

void TfrmControlemesalancamento::acPesquisaGarcomExecute()
{
    // Without an open product line, or with the waiter field locked, the action does nothing.
    if (linhaAberta() && edCodGarcom->isEnabled())
        PesquisaGarcom();
}

void TfrmControlemesalancamento::acCancelaItemExecute()
{
    if (!listaComItens(true, false))
        return;
    // One right covers tables and comandas; only the setting that decides whether to ask differs.
    // The confirming user goes on to the dialog.
    const auto usuario = senha(exigeSenha(bSenhaCancelamentoItensMesa, bSenhaCancelamentoItensComanda), "b_cancelamento_mesa");
    if (!usuario)
        return;
    abreAcoesItem(TfrmControleMesaItensAcoes::Cancelamento, *usuario, true);
}

void TfrmControlemesalancamento::acDescontoItemExecute()
{
    if (listaComItens(false, true))
        abreAcoesItem(TfrmControleMesaItensAcoes::Desconto, 0, true);
}

void TfrmControlemesalancamento::acObservacaoItemExecute()
{
    // A note changes no amount, so this is the one item dialog opened without recomputing the sale
    // total.
    if (listaComItens(true, false))
        abreAcoesItem(TfrmControleMesaItensAcoes::Observacao, RecProj().iUsuario, false);
}

void TfrmControlemesalancamento::acOpcionaisItemExecute()
{
    if (listaComItens(false, true))
        abreAcoesItem(TfrmControleMesaItensAcoes::Opcionais, RecProj().iUsuario, true);
}

void TfrmControlemesalancamento::acAlterarQuantidadeItemExecute()
{
    if (!listaComItens(false, true))
        return;
    // The password is asked every time here; no setting switches it off.
    const auto usuario = senha(true, "b_permite_quantidade_mesa_comanda");
    if (usuario)
        abreAcoesItem(TfrmControleMesaItensAcoes::Quantidade, *usuario, true);
}

void TfrmControlemesalancamento::acPreFechamentoImprimirExecute()
{
    if (!qrVendaMesa) {
        informacao(kSemItens);
        return;
    }
    // The test is on the optional, not on the id inside it. A refusal leaves by Abort, so the
    // refresh at the end is not reached.
    if (!senha(exigeSenha(bSenhaPreFechamentoMesa, bSenhaPreFechamentoComanda), "b_permite_prefechamento_mesa_comanda"))
        throw Abort();
    const int venda = dialogoPreFechamento();
    if (venda > 0)
        imprimeContaEMarca(venda);
    AtualizaVenda(false);
}

void TfrmControlemesalancamento::acFecharMesaExecute()
{
    // Only an open sale or one whose account was printed can be closed; other statuses end here
    // without a message.
    if (!qrVendaMesa || (qrVendaMesa->status != situacao::Aberta && qrVendaMesa->status != situacao::ContaImpressa))
        return;
    if (qrVendaItem.isEmpty()) {
        informacao(kSemItens);
        return;
    }
    if (!senha(exigeSenha(bSenhaFechamentoMesa, bSenhaFechamentoComanda), "b_permite_fechamento_mesa_comanda"))
        throw Abort();
    const int venda = dialogoPreFechamento();
    if (venda == 0)
        return;
    const int emp = RecProj().iEmp;
    // The sale is read again by the id the dialog returned: it may not be the one on the screen,
    // and its status may have changed while the dialog was open. The items are checked again for
    // the same reason.
    const std::optional<LinhaVendaAberta> linha = buscaVendaAbertaPorId(conexao(), emp, venda);
    if (!linha || (linha->status != situacao::Aberta && linha->status != situacao::ContaImpressa))
        return;
    if (lerItensLancamento(conexao(), emp, venda, false).isEmpty()) {
        informacao(kSemItens);
        return;
    }
    // Where pre-closing is required and the account is not yet printed, it is printed and marked
    // now. A failed print stops the closing through Abort.
    const bool exigePreFechamento = mesa() ? bExigePreFechamentoMesa : bExigePreFechamentoComanda;
    if (exigePreFechamento && linha->status != situacao::ContaImpressa)
        imprimeContaEMarca(venda);
    // The total is brought up to date before the closing screen is created, so that screen starts
    // from the current items.
    AtualizaTotalVenda(conexao(), emp, venda);

    ArgumentosTela a;
    a.owner = this;
    a.numero = venda;
    a.extras.insert(QStringLiteral("modo_touch"), false);
    // The core:: prefix is needed because the class has its own criaTela(), which would hide the
    // factory. A null result leaves this screen open after the message.
    std::unique_ptr<QDialog> fechamento(core::criaTela(QStringLiteral("TfrmControleMesaFechamento"), a));
    if (!fechamento) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(fechamento.get());
    // The closing dialog has this screen as its owner, so it is destroyed before the screen
    // closes.
    fechamento.reset();
    fechaTela();
}

void TfrmControlemesalancamento::acImpressaoCozinhaExecute()
{
    if (qrVendaItem.isEmpty()) {
        informacao(kSemItens);
        return;
    }
    EnviarCozinha(conexao(), idVenda(), true, this);
    AtualizaVenda(false);
}

void TfrmControlemesalancamento::acTranferenciaMesaExecute()
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda())
        return;
    const auto usuario = senha(bSenhaTransfMesa, "b_transferencia_mesa");
    // A refused password keeps the screen open; once the dialog has been shown, the screen closes
    // whether or not the transfer was made.
    if (!usuario)
        return;
    {
        TfrmControleMesaJuntarTransferir f(this, idVenda(), qrVendaMesa->nro_mesa, *usuario);
        dialogs().exec(&f);
        if (f.Tag == 1) {
            const Result r = conexao().exec(QStringLiteral("select mes_003 from mesa where mes_001 = :mesa and emp_001 = :emp"),
                                            Params{{QStringLiteral("mesa"), f.id_mesa_destino},
                                                   {QStringLiteral("emp"), RecProj().iEmp}});
            // After a transfer, numero follows the sale to the destination table's number. If that
            // table is not found, the old number stays.
            if (!r.isEmpty())
                numero = r.field(0, 0).asInt();
        }
    }
    fechaTela();
}

void TfrmControlemesalancamento::acJuntarMesasExecute()
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda())
        return;
    // The screen closes however the join ends, also after a refused password.
    struct Fecha {
        // Being declared before the dialog, the guard is destroyed after it, so the join dialog is
        // gone when the screen closes. It also runs when an exception leaves the method, but not
        // on the return above it.
        TfrmControlemesalancamento *f;
        ~Fecha() { f->fechaTela(); }
    } fecha{this};
    if (!senha(exigeSenha(bSenhaJuntarMesa, bSenhaJuntarComanda), "b_permite_juntar_mesa_comanda"))
        return;
    TfrmControleMesaJuntar f(this, idVenda(), tipo_venda, qrVendaMesa->descricao_mesa, qrVendaMesa->valor_venda);
    dialogs().exec(&f);
    if (f.Tag == 1)
        AtualizaTotalVenda(conexao(), RecProj().iEmp, idVenda());
}

void TfrmControlemesalancamento::acPagamentoAntecipadoExecute()
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda())
        return;
    {
        TfrmControleMesaPagamentoAntecipado f(this, idVenda(), false);
        dialogs().exec(&f);
    }
    AtualizaVenda(false);
}

void TfrmControlemesalancamento::acInsereProdutoFracionadoExecute()
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda())
        return;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // The rows carry the waiter typed in the line, else the one taken at entry, else the proposed one.
    int garcom = leGarcomCampo();
    if (garcom < 1)
        garcom = id_garcom_entrada;
    if (garcom < 1) {
        // Where the waiter is compulsory, the proposed one is not used. With nothing typed and
        // id_garcom_entrada 0, a compulsory waiter stops the action with focus on the field,
        // otherwise garcomProposto supplies the id. With id_garcom_entrada 7, neither happens and
        // 7 is used.
        if (garcomObrigatorio()) {
            aviso(QStringLiteral("Informe o Garçom!"));
            edCodGarcom->setFocus();
            throw Abort();
        }
        garcom = garcomProposto(c, emp, idVenda()).id;
    }
    const FracionadoEscolhido r = composicaoFracionado().TfrmVendaItemFracionado(
        this, alteraValorUnitario(), mesa() ? bFracionadoMaiorValorMesa : bFracionadoMaiorValorComanda,
        mesa() ? bExige70pcFracionadoCatDiffMesa : bExige70pcFracionadoCatDiffComanda, ContextoPreco::mapa(tipo_venda));
    if (r.Tag == 1 && !r.cdsItens.isEmpty()) {
        // An empty result means nothing was inserted because the sale is no longer open.
        // vendaFechada() does not return, so the stock warning and the refresh below are skipped.
        if (insereItemFracionado(c, sessaoAtual(), idVenda(), tipo_venda, r.cdsItens, garcom).isEmpty())
            vendaFechada();
        if (TfrmMenu *menu = frmMenu())
            menu->AvisaEsoqueMinimo(r.cdsItens.last().id_material, tipo_venda, r.cdsItens.last().quantidade.toDouble());
    }
    AtualizaVenda(true);
}

void TfrmControlemesalancamento::acSalvarFecharExecute()
{
    // Without a sale there is nothing to send, but the screen still closes.
    if (qrVendaMesa && qrVendaMesa->temVenda())
        EnviarCozinha(conexao(), idVenda(), false, this);
    fechaTela();
}

void TfrmControlemesalancamento::acTransferenciaItemExecute()
{
    if (!listaComItens(true, false))
        return;
    // Whether a password is asked follows the item cancellation settings, while the right checked
    // is the transfer's own.
    const bool pedir = exigeSenha(bSenhaCancelamentoItensMesa, bSenhaCancelamentoItensComanda);
    const auto usuario = senha(pedir, "b_permite_transferencia_item");
    if (!usuario)
        throw Abort();
    {
        TfrmTransferenciaitem f(this, idVenda(), *usuario);
        dialogs().exec(&f);
        if (f.Tag == 1) {
            Connection &c = conexao();
            const int emp = RecProj().iEmp;
            // This recalculation comes before the totals so that they include what it changed. The
            // destination sale, when there is one, needs its own total because items moved into
            // it.
            RecalcularGratis(c, sessaoAtual(), idVenda());
            AtualizaTotalVenda(c, emp, idVenda());
            if (f.id_venda_destino > 0)
                AtualizaTotalVenda(c, emp, f.id_venda_destino);
            AtualizaVenda(false);
        }
    }
    fechaTela();
}

void TfrmControlemesalancamento::acReservarMesaExecute()
{
    {
        // A table can be reserved without a sale; when the number has no row, the dialog receives
        // table id 0.
        TfrmControleMesaReservar f(this, qrVendaMesa ? qrVendaMesa->nro_mesa : 0);
        dialogs().exec(&f);
    }
    AtualizaVenda(false);
}

void TfrmControlemesalancamento::acCancelaMesaExecute()
{
    if (!qrVendaMesa)
        return;
    Connection &c = conexao();
    ContextoMesa ctx{c, RecProj(), dialogs(), lerConfiguracaoMesa(), lerFaixaComanda(c, RecProj().iEmp), windowTitle()};
    const ResultadoCancelamento r = cancelaVenda(ctx, *qrVendaMesa);
    // A cancelled sale closes the screen, a deleted one only refreshes it, and other results leave
    // it as it was.
    if (r.resultado == Cancelamento::Cancelada)
        fechaTela();
    else if (r.resultado == Cancelamento::Excluida)
        AtualizaVenda(false);
}

void TfrmControlemesalancamento::acTrocaGarconExecute()
{
    if (!qrVendaMesa || !qrVendaMesa->temVenda())
        return;
    const int garcom = buscaGarcom();
    // The change is made for the sale as a whole, not for the selected item. Choosing nobody
    // changes nothing, and the lists are reloaded in both cases.
    if (garcom >= 1)
        trocaGarcomItens(conexao(), RecProj().iEmp, idVenda(), garcom);
    else
        dialogs().message(MessageRequest{QStringLiteral("Informe o Garçom"), windowTitle(), MsgIcon::None});
    AtualizaVenda(false);
}

} // namespace tables
