#pragma once
// TfrmControleDeliveryDetalheVenda ("Venda"): the editor of one delivery order. The record, its customer and
// fee, the items typed by code, scale label or weight, the item actions, fractional items, cancelled items and
// copies of earlier orders. Items are written at once (each write in one transaction); the record is posted
// when the order is saved through the payment step. The rules live in RegrasDetalheVenda.
#include "core/CampoNumero.h"
#include "core/uModelo.h"
#include "delivery/RegrasDetalheVenda.h"
#include "tables/LancamentoItem.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace platform {
class TDAZuBAL;
}

namespace delivery {

// The customer form (through the screen registry) opened on the customer with its "Editar" clicked, shown modally
// and freed; false, after telling so, when the form is not available.
bool EditaClienteCadastro(QWidget *owner, int id_cliente);

class TfrmControleDeliveryDetalheVenda : public core::TfrmModelo {
    Q_OBJECT
public:
    // id_venda 0: a new order of id_cliente, made when the form is shown. Without an open cash register:
    // "Não existe caixa aberto para o usuário <user>!" and core::Abort.
    TfrmControleDeliveryDetalheVenda(QWidget *owner, int id_venda, int id_cliente, const QString &tipo_venda,
                                     bool somente_visualizar);
    ~TfrmControleDeliveryDetalheVenda() override;

    // Record state (the original's dataset states).
    enum class Estado { Fechado, Navegando, Editando };

    // Several-windows mode: the editor frees itself when closed and calls this (the desk's one-shot refresh).
    std::function<void()> aoFecharMultiplasJanelas;

    bool b_visualizar = false;
    int id_venda = 0;
    int id_cliente = 0;
    QString tipo_venda;
    bool multiplas_janelas = false;
    Currency rGlbTotalItens;
    ConfigDetalheVenda cfg;

    Estado estado = Estado::Fechado;
    std::optional<VendaDetalhe> qrVenda;
    std::optional<ClienteDelivery> qrCliente;
    QList<ItemDetalhe> qrVendaItem;
    QList<DetalheItemDelivery> qrVendaItemOpcional;
    InstantaneoItens instantaneo;
    std::optional<tables::ProdutoLancamento> qrBuscaItem; // the product row being entered
    bool tamanhoEscolhido = false;
    bool quantidadeInformada = false;

    // ---- controls ----
    QTabWidget *pcPrincipal = nullptr;
    QLineEdit *edCodigo = nullptr, *edCliente = nullptr, *edNroVenda = nullptr, *edData = nullptr;
    QToolButton *btBuscaCliente = nullptr;
    QComboBox *cbTipoVenda = nullptr, *cbVendaOrcamento = nullptr;
    QLabel *lbStatus = nullptr, *lbNomeCliente = nullptr, *lbEndereco = nullptr, *lbNumero = nullptr,
           *lbComplemento = nullptr, *lbBairro = nullptr, *lbCep = nullptr, *lbCidade = nullptr, *lbReferencia = nullptr;
    core::CampoNumero *edTaxaEntrega = nullptr;
    QPlainTextEdit *edObservacao = nullptr;
    QDateTimeEdit *edDataAgendamento = nullptr;
    QLineEdit *edHoraAgendamento = nullptr;
    QPlainTextEdit *edObservacaoAgendamento = nullptr;
    // item entry
    QLineEdit *edCodProduto = nullptr;
    QToolButton *btBuscaProduto = nullptr;
    QLabel *lbProduto = nullptr, *lbTotalItem = nullptr;
    core::CampoNumero *edQuantidade = nullptr, *edValor = nullptr;
    QPlainTextEdit *edObservacaoItem = nullptr;
    QPushButton *btInserir = nullptr;
    // totals
    QLabel *lbSubTotal = nullptr, *lbTaxa = nullptr, *lbDesconto = nullptr, *lbTotal = nullptr, *lbDescontoVenda = nullptr;
    core::CampoNumero *edDesconto = nullptr, *edDescontoPercent = nullptr;
    QTreeWidget *grdItens = nullptr;
    // customer panel
    QLabel *lbCompras = nullptr, *lbTotalItens = nullptr, *lbPontos = nullptr;
    QPushButton *btEditarCliente = nullptr;
    QCheckBox *ckRetirada = nullptr; // "Não cobrar taxa de entrega (RETIRADA NO BALCÃO)": the inverse of b_taxa_entrega
    QLabel *lbAjuda = nullptr;
    QPushButton *btCancelar = nullptr, *btConfirmar = nullptr, *btExcluir = nullptr, *btEditar = nullptr, *btNovo = nullptr,
                *btAgendar = nullptr, *btVendasAnteriores = nullptr;

    // ---- order record ----
    void NovoRegistro();
    void btEditarClick();
    void btNovoClick();
    void btConfirmarClick();
    void btCancelarClick();
    void btExcluirClick();
    void btAgendarClick();
    void btBuscaClienteClick();
    void btEditarClienteClick();
    void ckRetiradaClick();
    // The customer of the record changed (also after "Editar Cliente").
    void AlteraCliente(int novo_cliente);
    void RegraTaxa();
    void AtualizaTotalVenda();
    void edTaxaEntregaExit();
    // The order's discount boxes (not shown): the amount from the percentage, or the percentage from the amount.
    void edDescontoPercentExit();
    void edDescontoExit();
    // The question of closing with unsaved changes: false keeps the form open.
    bool podeFechar();

    // ---- item entry ----
    // Leaving the code box: false when nothing was loaded.
    bool ValidaInsercaoProduto();
    void edCodProdutoExit();
    void edQuantidadeChange();
    void edValorExit();
    void btInserirClick();
    void acPesquisaItem();

    // ---- item actions ----
    void acOpcionais();     // F4
    void acObservacao();    // F5
    void acDescontoItem();  // Ctrl+D
    void acFracionado();    // F11
    void cancelaItem(int nro_item);
    void btVendasAnterioresClick(); // F8

    // Reloads the item list and the notes and optionals, and the panels.
    void CarregaListas();
    bool editando() const { return estado == Estado::Editando; }

protected:
    void showEvent(QShowEvent *ev) override;
    void done(int r) override;

private:
    void montaTela();
    void abreVenda(int venda);
    void mostraVenda();
    void mostraCliente();
    void mostraItens();
    void mostraProduto();
    void atualizaBotoes();
    void leTela();
    void fechaProduto();
    void abreProduto(const tables::ProdutoLancamento &p);
    void aplicaSetentaPorCento();
    void posInsercao();
    void abreAcoes(int modo, bool totais);
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);
    Quantity lePeso();

    bool m_mostrado = false;
    bool m_fechando = false;
    bool m_lendoCodigo = false;
    QString m_codigoLido; // the code last read, until the box changes
    std::unique_ptr<platform::TDAZuBAL> m_balanca;
};

} // namespace delivery
