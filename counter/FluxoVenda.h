#pragma once
// FluxoVenda: the sale flow the counter screens share (the keyboard counter, the checkout and the touch
// counter): this terminal's sale taken up at creation, a new sale with its seller, a product's price, the
// total, the customer, hold, resume, closing, cancel and leaving the window. What sets the screens apart is in
// RegrasFluxoVenda; the screen shows the sale (fechaVenda, abreVenda, mostraVenda).
#include "core/Dialogs.h"
#include "counter/VendaBalcao.h"

#include <functional>
#include <optional>

class QWidget;

namespace tables {
struct ProdutoLancamento;
}

namespace counter {

// Where a product's unit price came from.
enum class OrigemPreco { HappyHour, Selecao, Cadastro };

struct RegrasFluxoVenda {
    TelaVenda tela = TelaVenda::Balcao;
    // The right that cancels a sale with items without a supervisor's password.
    const char *direitoCancelamento = "b_cancelamento_balcao";
    // The reason written with a cancelled sale (empty: the user is asked for one).
    QString motivoCancelamento;
    // The icon of "no sale to hold".
    core::MsgIcon iconeSemVenda = core::MsgIcon::Information;
    // With the customer setting, the customer picker after the sale's first item (else the screen asks when
    // it opens the sale).
    bool clientePrimeiroItem = true;
    // A closed sale's items are marked for the production print (unless the setting says not to).
    bool producaoAoFechar = true;
    // The sale total recomputes fractional items at their highest price when the setting asks.
    bool totalMaiorValor = false;
};

class FluxoVenda {
public:
    virtual ~FluxoVenda();

    const RegrasFluxoVenda regras;

    // Settings read at creation.
    bool bSenhaCancelamentoVenda = false, bExigeVendedor = false, bUtilizaGaveta = false, bSolicitaCliente = false;
    bool bFracionadoMaiorValor = false, bNaoImprimirCozinha = false; // the counter's settings

    // The sale open on the screen (the header in edit state).
    std::optional<CabecalhoVenda> qrVenda;
    bool b_flag_venda_cancelada = false, bPedirClienteItem1 = false;
    bool vendaAberta() const { return qrVenda.has_value(); }

    // The seller picker when the setting asks for one and none is given: the seller (0: not asked). Not
    // confirmed: its message and core::Abort.
    int vendedorExigido(int id_vendedor);
    // The items total and the sale total, posted and shown.
    void AtualizaTotalVenda();
    // The customer picker; its choice (or the header as it was) is posted and read back.
    void acAbreBuscaClienteExecute();
    // The held-sale picker, unless the sale open has active items; the empty current sale goes.
    void acBuscarVendaExecute();
    void acAbreGavetaExecute();
    // Closing the window: an item-less sale is deleted; a sale with items is cancelled on Yes. False keeps it open.
    bool fechaTela();
    // fechaTela under the handler guard (an error keeps the window open).
    bool podeFechar();

protected:
    FluxoVenda(QWidget *janela, RegrasFluxoVenda r);

    ArmazemVenda armazem() const;
    // The flow's settings of the screen's kind (the checkout's own, else the counter's).
    void leConfiguracoesFluxo();
    // This terminal's sale left being typed, opened; one carrying an interrupted closing is settled first.
    void retomaVendaEmDigitacao();
    // A new sale of the screen's kind (the seller picker when the setting asks and none is given).
    void iniciaVenda(const NovaVenda &entrada);
    // The customer picker once, after the first item of a sale that asks for it.
    void pedeClientePrimeiroItem();
    // The product's unit price: the happy hour of the screen's kind; else, when `selecao`, the price picker (a
    // single price comes back confirmed without being shown); else the price it has. The picker's refusal (no
    // positive price) is told by it and throws core::Abort.
    OrigemPreco acertaPreco(tables::ProdutoLancamento &p, bool selecao);
    // Holds the sale after the question; false (with its message) when there is no sale or no active item.
    bool colocaEmEspera();
    // Posts the header and runs the closing screen (`fechamento` gives its mark for the sale). Not closed (mark
    // other than 1): the header read back and shown, false. Closed: the items marked for production when the
    // screen does so; true, and the screen closes the sale.
    bool encerraVenda(const std::function<int(int ven_001)> &fechamento);
    // Cancels the sale: one without item rows is deleted; one with items needs the right, else (or with the
    // setting) a supervisor's password. True when cancelled.
    bool cancelaVendaAtual();

    virtual void fechaVenda() = 0;
    virtual void abreVenda(int id_venda) = 0;
    virtual void mostraVenda() = 0;

private:
    void semVenda() const;

    QWidget *m_janela;
};

} // namespace counter
