/*
 * Drives a sale from start to closing, waiting or cancellation, for both the PDV screen and the
 * counter screen. The differences between them come from regras and from the settings, so
 * leConfiguracoesFluxo() must run before the steps that test those flags. The current sale is
 * qrVenda, empty when there is none, and most steps write it to the store before handing its id to
 * another operation. Reading it back and calling mostraVenda() then brings the screen in line with
 * the stored row.
 */
#include "counter/FluxoVenda.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesPreco.h"
#include "core/uFuncoesVenda.h"
#include "counter/uPDVCliente.h"
#include "counter/uPesquisavendabalcao.h"
#include "counter/uVendaSelecaoPreco.h"
#include "counter/uVendaSelecaoVendedor.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "tables/FechamentoVenda.h"

#include <memory>

using namespace core;

namespace counter {

FluxoVenda::FluxoVenda(QWidget *janela, RegrasFluxoVenda r) : regras(std::move(r)), m_janela(janela) {}

FluxoVenda::~FluxoVenda() = default;

// Builds a new store on each call from the current connection and session, so none is kept between
// steps.
ArmazemVenda FluxoVenda::armazem() const
{
    return ArmazemVenda(conexao(), sessaoAtual(), regras.tela);
}

void FluxoVenda::leConfiguracoesFluxo()
{
    namespace chaves = settings_print::chaves;
    // The two flags about fractional prices and kitchen printing are read only for the counter; on
    // the PDV they keep the values they had.
    if (regras.tela == TelaVenda::PDV) {
        bSenhaCancelamentoVenda = chaves::CKEXIGIRSENHACANCELAMENTOVENDAPDV.ler();
        bSolicitaCliente = chaves::CKSOLICITARCLIENTEVENDAPDV.ler();
        bExigeVendedor = chaves::CKEXIGEVENDEDORPDV.ler();
    } else {
        bSenhaCancelamentoVenda = chaves::CKEXIGIRSENHACANCELAMENTOVENDABALCAO.ler();
        bSolicitaCliente = chaves::CKSOLICITARCLIENTEVENDABALCAO.ler();
        bExigeVendedor = chaves::CKEXIGEVENDEDORBALCAO.ler();
        bFracionadoMaiorValor = chaves::CKFACIONADOMAIORVALORBALCAO.ler();
        bNaoImprimirCozinha = chaves::CKNAOIMPRIMIRCOZINHABALCAO.ler();
    }
    bUtilizaGaveta = chaves::CKUTILIZAGAVETA.ler();
}

void FluxoVenda::retomaVendaEmDigitacao()
{
    Connection &c = conexao();
    // Closed sales whose authorised document never reached them get it now.
    tables::recuperaDocumentosNaoGravados(c, sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp);
    if (const int id = armazem().vendaEmDigitacao(NomeDoTerminal())) {
        const tables::Recuperacao r =
            tables::recuperaFechamento(c, sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp, id, false);
        // The sale is opened for typing only if there was no closing to recover or the closing was
        // undone. Any other outcome opens nothing here.
        if (r == tables::Recuperacao::Nenhuma || r == tables::Recuperacao::Desfeita)
            abreVenda(id);
    }
}

int FluxoVenda::vendedorExigido(int id_vendedor)
{
    if (!bExigeVendedor || id_vendedor > 0)
        return id_vendedor;
    const auto f = TfrmVendaSelecaoVendedor::Create(m_janela);
    dialogs().exec(f.get());
    // Abort leaves iniciaVenda() before novaVenda() is called, so refusing the seller creates no
    // sale and leaves the current one as it was.
    if (f->Tag != 1) {
        informacao(QStringLiteral("Para iniciar uma nova venda, é necessário informar o vendedor!"));
        throw Abort();
    }
    return f->id_usuario;
}

void FluxoVenda::iniciaVenda(const NovaVenda &entrada)
{
    NovaVenda n = entrada;
    n.id_vendedor = vendedorExigido(n.id_vendedor);
    qrVenda = armazem().novaVenda(n, RecProj().iIDCaixa, NomeDoTerminal());
    // The question is only noted here; pedeClientePrimeiroItem() asks it later, if the screen's
    // rules and the setting both want it.
    bPedirClienteItem1 = regras.clientePrimeiroItem && bSolicitaCliente;
}

void FluxoVenda::pedeClientePrimeiroItem()
{
    if (!bPedirClienteItem1)
        return;
    // Cleared before the dialog opens, so the customer is asked for once per sale even if the
    // dialog is cancelled.
    bPedirClienteItem1 = false;
    acAbreBuscaClienteExecute();
}

OrigemPreco FluxoVenda::acertaPreco(tables::ProdutoLancamento &p, bool selecao)
{
    Currency happy;
    // Happy hour comes first and skips the picker even when selecao is true.
    if (BuscaHappyHour(conexao(), sessaoAtual(), tipoVendaTela(regras.tela), p.id_material, happy)) {
        p.valor_unit = happy;
        return OrigemPreco::HappyHour;
    }
    if (!selecao)
        return OrigemPreco::Cadastro;
    const auto f = TfrmVendaSelecaoPreco::Create(m_janela, p.id_material);
    // The picker can come back from Create() already confirmed, and then it is not shown. If it is
    // cancelled the product keeps its price, yet the result is still Selecao, so that value does
    // not prove a price was picked.
    if (f->Tag != 1)
        dialogs().exec(f.get());
    if (f->Tag == 1)
        p.valor_unit = f->valor;
    return OrigemPreco::Selecao;
}

void FluxoVenda::AtualizaTotalVenda()
{
    if (!qrVenda)
        return;
    armazem().AtualizaTotalVenda(*qrVenda, regras.totalMaiorValor && bFracionadoMaiorValor);
    mostraVenda();
}

void FluxoVenda::acAbreBuscaClienteExecute()
{
    if (!qrVenda)
        return;
    TfrmPDVCliente f(m_janela, qrVenda->id_cliente, qrVenda->cpf_cliente, qrVenda->nome_cliente);
    dialogs().exec(&f);
    if (f.Tag == 1) {
        // An id of zero or less is stored as 0, while the typed document and name are kept, so a
        // customer can be identified without a registration.
        qrVenda->id_cliente = f.id_cliente > 0 ? f.id_cliente : 0;
        qrVenda->cpf_cliente = f.cpf;
        qrVenda->nome_cliente = f.nome_cliente;
    }
    ArmazemVenda a = armazem();
    // Runs after a cancelled dialog too, which saves whatever else is pending in qrVenda before it
    // is read again.
    a.grava(*qrVenda);
    qrVenda = a.le(qrVenda->ven_001);
    mostraVenda();
}

void FluxoVenda::semVenda() const
{
    dialogs().message({QStringLiteral("Não existe venda para ser fechada!, Por favor inicie uma venda"), QStringLiteral("Atenção"),
                       regras.iconeSemVenda},
                      m_janela);
}

bool FluxoVenda::colocaEmEspera()
{
    if (!qrVenda) {
        semVenda();
        return false;
    }
    if (!pergunta(QStringLiteral("Deseja realmente colocar esta venda em espera?"), QStringLiteral("ATENÇÃO")))
        return false;
    ArmazemVenda a = armazem();
    // A sale whose active item count is zero gets the same message as having no sale, and it stays
    // open.
    if (a.itensAtivos(qrVenda->ven_001) == 0) {
        semVenda();
        return false;
    }
    // The pending fields must be written before the sale is put on hold, because fechaVenda() then
    // takes it off the screen.
    a.grava(*qrVenda);
    a.colocaEmEspera(qrVenda->ven_001);
    fechaVenda();
    return true;
}

void FluxoVenda::acBuscarVendaExecute()
{
    ArmazemVenda a = armazem();
    // Returns without a message while the current sale has active items, so a sale in progress
    // cannot be swapped for another.
    if (qrVenda && a.itensAtivos(qrVenda->ven_001) > 0)
        return;
    std::unique_ptr<TfrmPesquisavendabalcao> f;
    if (regras.tela == TelaVenda::PDV)
        f = std::make_unique<TfrmPesquisavendabalcao2>(m_janela);
    else
        f = std::make_unique<TfrmPesquisavendabalcao1>(m_janela);
    dialogs().exec(f.get());
    if (f->Tag != 1)
        return;
    // The picker took the sale for this terminal; the current one goes when it never got an item.
    if (qrVenda)
        a.excluiVendaVazia(qrVenda->ven_001);
    fechaVenda();
    abreVenda(f->ven_001);
}

// Needs a current sale, as qrVenda is used without a test. The callback gets the sale's id and
// returns 1 when the closing went through; with any other result the sale is read again, since the
// closing may have changed the stored row. Production is marked only after success, and qrVenda is
// left for the caller to deal with.
bool FluxoVenda::encerraVenda(const std::function<int(int)> &fechamento)
{
    ArmazemVenda a = armazem();
    a.grava(*qrVenda);
    if (fechamento(qrVenda->ven_001) != 1) {
        qrVenda = a.le(qrVenda->ven_001);
        mostraVenda();
        return false;
    }
    if (regras.producaoAoFechar && !bNaoImprimirCozinha)
        a.marcaProducao(qrVenda->ven_001);
    return true;
}

bool FluxoVenda::cancelaVendaAtual()
{
    b_flag_venda_cancelada = false;
    if (!qrVenda)
        return false;
    Connection &c = conexao();
    ArmazemVenda a = armazem();
    // Counts with itensTodos(), not itensAtivos(): only a sale without a single item is deleted
    // outright, with no password or reason.
    if (a.itensTodos(qrVenda->ven_001) == 0) {
        a.excluiVendaVazia(qrVenda->ven_001);
        informacao(QStringLiteral("Venda cancelada com sucesso!"));
        fechaVenda();
        b_flag_venda_cancelada = true;
        return true;
    }
    int usuario = RecProj().iUsuario;
    // The password is asked for when the setting demands it, even from a user who has the right,
    // and otherwise only from a user who lacks it. Whoever confirms becomes the user passed to
    // CancelaVenda(). A refused password leaves the sale open and b_flag_venda_cancelada false.
    if (bSenhaCancelamentoVenda || !TemPermissao(c, Permissao(regras.direitoCancelamento), usuario)) {
        int confirmou = 0;
        if (!ConfirmacaoSenha(QLatin1String(regras.direitoCancelamento), confirmou))
            return false;
        usuario = confirmou;
    }
    a.grava(*qrVenda);
    b_flag_venda_cancelada = CancelaVenda(c, sessaoAtual(), qrVenda->ven_001, usuario, regras.motivoCancelamento, true, true, true);
    if (b_flag_venda_cancelada)
        fechaVenda();
    return b_flag_venda_cancelada;
}

void FluxoVenda::acAbreGavetaExecute()
{
    if (bUtilizaGaveta)
        settings_print::AbrirGaveta(false);
}

// True means the window may close. A sale without items is removed without asking; otherwise the
// user must agree to cancel and the cancellation must succeed.
bool FluxoVenda::fechaTela()
{
    if (!qrVenda)
        return true;
    ArmazemVenda a = armazem();
    if (a.itensTodos(qrVenda->ven_001) == 0) {
        a.excluiVendaVazia(qrVenda->ven_001);
        fechaVenda();
        return true;
    }
    if (!pergunta(QStringLiteral("A venda atual está em aberto, gostaria de cancelar?")))
        return false;
    // The id is copied first because qrVenda may be empty after a failed cancellation, and the
    // sale is then reopened from it.
    const int id = qrVenda->ven_001;
    if (cancelaVendaAtual())
        return true;
    if (!qrVenda)
        abreVenda(id);
    return false;
}

bool FluxoVenda::podeFechar()
{
    // Starts as false so that the window stays open if fechaTela() is interrupted before giving an
    // answer.
    bool fecha = false;
    guarded([&] { fecha = fechaTela(); });
    return fecha;
}

} // namespace counter
