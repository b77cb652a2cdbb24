#pragma once
// TfrmControlemesalancamento ("Lançamento de produtos"): the items of one open table or comanda sale, the product
// line that enters a new item (code, scale label or search; quantity, price, waiter, printer and note), the
// totals, the cancelled items, and the actions on the sale and its items.
#include "core/CampoNumero.h"
#include "core/uBuscaRegistro.h"
#include "core/uModelo.h"
#include "platform/DAZuBAL.h"
#include "tables/LancamentoItem.h"
#include "tables/VendasAbertas.h"

#include <QColor>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace tables {

// The lookup dialog of the company's active products (code, name, category, unit, price; the product's id
// returned): it searches as the text is typed, by the start of the name unless another column is chosen.
std::unique_ptr<core::TfrmBuscaRegistro> criaBuscaProdutoMesa(QWidget *owner);
// The product search of the company's active products, the text typed so far in its field: the chosen id,
// 0 when none was chosen.
int pesquisaProdutoMesa(QWidget *owner, const QString &letra = {});
// The waiter search of the active users with the waiter role: the chosen id, 0 when none was chosen.
int pesquisaGarcomMesa(QWidget *owner);
// An item's entry or cancellation time as the item lists show it; empty when there is none.
QString textoDataHoraItem(const QDateTime &d);
// The production printer list typed into: a digit 1 to 5 picks that printer, other text keeps only what
// starts an entry (the exact name selects it); leaving it on no entry picks "Nenhum".
void ajustaTextoImpressora(QComboBox *cb);
void confirmaImpressora(QComboBox *cb);

class TfrmControlemesalancamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // id_garcom_entrada: the waiter whose password the map took when the number was entered (0: none, and the
    // waiter field is then open to typing).
    TfrmControlemesalancamento(QWidget *sender, int numero_mesa_comanda, const QString &tipo_filtro, int id_garcom_entrada = 0);
    ~TfrmControlemesalancamento() override;

    int numero = 0;
    QString tipo_venda;
    int vendaSelecionada = 0;
    QString tipoVendaSelecionada;
    int id_garcom_entrada = 0;
    bool bAgruparItensIguais = false;
    bool tamanhoSelecionado = false;
    QString sLetraPesquisa;
    QString sCodificacaoBalanca;
    QString sValorTotalBalanca, squantidade; // a scale label's total and weight, as text
    int iTimeOutBalanca = 0;

    // Settings, fixed at creation.
    bool bUtilizaSelecaoPrecos = false;
    bool bAlteraValorUnitarioItemMesa = false, bAlteraValorUnitarioItemcomanda = false;
    bool bAgruparItensIguaisMesa = false, bAgruparItensIguaisComanda = false;
    bool bExige70pcVlUnitMesa = false, bExige70pcVlUnitComanda = false;
    bool bExige70pcFracionadoCatDiffMesa = false, bExige70pcFracionadoCatDiffComanda = false;
    bool bFracionadoMaiorValorMesa = false, bFracionadoMaiorValorComanda = false;
    bool bUtilizaBalanca = false;
    bool bVenderSemEstoque = false;
    bool bGarconObrigatorioMesa = false, bGarconObrigatorioComanda = false;
    bool bOcultaValoresMesa = false, bOcultaValoresComanda = false;
    bool bAlteraValorUnitarioItemUsuario = false;
    bool bSenhaTransfMesa = false;
    bool bSenhaJuntarMesa = false, bSenhaJuntarComanda = false;
    bool bSenhaPreFechamentoMesa = false, bSenhaPreFechamentoComanda = false;
    bool bSenhaFechamentoMesa = false, bSenhaFechamentoComanda = false;
    bool bExigePreFechamentoMesa = false, bExigePreFechamentoComanda = false;
    bool bSenhaCancelamentoItensMesa = false, bSenhaCancelamentoItensComanda = false;

    // The sale shown (its row of the open-sales query; nothing when the number has no row), its items, detail
    // lines, cancelled items and totals.
    std::optional<LinhaVendaAberta> qrVendaMesa;
    QList<ItemLancamento> qrVendaItem;
    QList<DetalheItem> qrVendaItemOpcionalObs;
    QList<ItemCancelado> qryVendaItemCancelados;
    TotaisLancamento qrTotais;
    // The product line: a product while it is being entered.
    std::optional<ProdutoLancamento> qrBuscaItem;
    bool linhaAberta() const { return qrBuscaItem.has_value(); }
    // The line's total: the scale label's while a label is entered, else quantity x unit price.
    Currency valorTotalLinha() const;

    QLabel *lblNomeMesa = nullptr, *lblNumeroMesa = nullptr, *lblTipo = nullptr;
    QLineEdit *edCodProduto = nullptr, *edCodGarcom = nullptr, *edObservacaoItem = nullptr;
    // "Qtde." (three decimals, at most 999) and "Valor" (two decimals, at most 99.999,99): a text that does not
    // read or passes the maximum is refused at the insert, never replaced.
    core::CampoNumero *edQuantidade = nullptr, *edValor = nullptr;
    QLabel *lbDescricaoProduto = nullptr, *lbTotalLinha = nullptr, *lbNomeGarcom = nullptr;
    QToolButton *btBuscaProduto = nullptr, *btBuscaGarcom = nullptr;
    QComboBox *cbImpressora = nullptr;
    QPushButton *btInserir = nullptr;
    QTabWidget *pcItens = nullptr;
    QTreeWidget *grdItens = nullptr;
    QTableWidget *grdCancelados = nullptr, *grdJustificativas = nullptr;
    QLabel *lbValorVenda = nullptr, *lbValorAntecipado = nullptr, *lbValorPendente = nullptr, *lbPessoas = nullptr,
           *lbTotalItens = nullptr, *lbTotalDesconto = nullptr;
    QList<QLabel *> rotulosTotais; // the six captions and the six values
    QMenu *pmItens = nullptr;

    QAction *acPesquisarItem = nullptr, *acCancelaItem = nullptr, *acPesquisaGarcom = nullptr,
            *acPreFechamentoImprimir = nullptr, *acFecharMesa = nullptr, *acImpressaoCozinha = nullptr,
            *acTranferenciaMesa = nullptr, *acJuntarMesas = nullptr, *acPagamentoAntecipado = nullptr,
            *acInsereProdutoFracionado = nullptr, *acSalvarFechar = nullptr, *acDescontoItem = nullptr,
            *acObservacaoItem = nullptr, *acOpcionaisItem = nullptr, *acAlterarQuantidadeItem = nullptr,
            *acTransferenciaItem = nullptr, *acReservarMesa = nullptr, *acCancelaMesa = nullptr, *acTrocaGarcon = nullptr,
            *acMostrarDataHora = nullptr;

    // Columns of the item list.
    enum Coluna { colItem, colReferencia, colProduto, colQtde, colValorUnit, colDesconto, colTotal, colTaxa, colTotalTaxa,
                  colGarcom, colStatus, colDataHora, colFracionado, NumColunas };
    // The highlights of the item list: a discounted item, an item priced by the 70% rule.
    static QColor corDesconto();
    static QColor corFundoVerde();

    // ---- product line ----
    void PesquisaProduto(const QString &letra = {});
    void edCodProdutoExit();
    void edQuantidadeChange();
    void edValorChange();
    void edCodGarcomExit();
    void PesquisaGarcom();
    void cbImpressoraChange();
    void cbImpressoraExit();
    void edObservacaoItemExit();
    void btInserirClick();
    void FechaLinha();

    // ---- actions ----
    void acPesquisarItemExecute();
    void acCancelaItemExecute();
    void acPesquisaGarcomExecute();
    void acPreFechamentoImprimirExecute();
    void acFecharMesaExecute();
    void acImpressaoCozinhaExecute();
    void acTranferenciaMesaExecute();
    void acJuntarMesasExecute();
    void acPagamentoAntecipadoExecute();
    void acInsereProdutoFracionadoExecute();
    void acSalvarFecharExecute();
    void acDescontoItemExecute();
    void acObservacaoItemExecute();
    void acOpcionaisItemExecute();
    void acAlterarQuantidadeItemExecute();
    void acTransferenciaItemExecute();
    void acReservarMesaExecute();
    void acCancelaMesaExecute();
    void acTrocaGarconExecute();

    // Recomputes the sale total (when asked), reopens the sale query and its lists, repositions it on the
    // screen's number and kind and re-applies the action rules.
    void AtualizaVenda(bool recalculaTotal);
    void ValidaAcoesStatusMesas();

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void criaTela();
    void criaAcoes();
    void leConfiguracoes();
    void mostraItens();
    void mostraCancelados();
    void mostraTotais();
    void mostraLinha();
    bool teclaAntes(QWidget *alvo, QKeyEvent *k);
    bool mesa() const;
    bool garcomObrigatorio() const;
    bool alteraValorUnitario() const;
    bool setentaPorCento() const;
    bool exigeSenha(bool mesa, bool comanda) const;
    int idVenda() const;
    // The user who confirmed the right, the logged user when no password is asked; nothing when a password
    // was asked and not confirmed.
    std::optional<int> senha(bool pedir, const char *coluna) const;
    // The item list's preconditions: true to go on; the message where the action shows one.
    bool listaComItens(bool mensagemSemLinhas, bool mensagemFechada) const;
    void abreAcoesItem(int modo, int id_usuario, bool recalculaTotal);
    int leGarcomCampo() const;
    // The waiter lookup: the chosen user, 0 when none was chosen.
    int buscaGarcom();
    Quantity lePesoBalanca();
    void aplicaRegra70();
    // The pre-closing dialog on the screen's number and kind: the sale it returns (0: none).
    int dialogoPreFechamento();
    // Prints the account and only then marks the sale 21.
    void imprimeContaEMarca(int id_venda);
    void fechaTela();
    // The sale was closed elsewhere meanwhile: told, the screen refreshed, the action stopped.
    [[noreturn]] void vendaFechada();

    QAction *novaAcao(const char *nome, const QString &texto, const QKeySequence &tecla, void (TfrmControlemesalancamento::*h)());
    std::unique_ptr<platform::TDAZuBAL> m_balanca;
    bool m_buscando = false;
    bool m_porId = false;              // the next lookup reads the id the product search returned
    bool m_etiqueta = false;           // the line came from a scale label
    bool m_mostrado = false;
    QString m_codigoLido;
    QList<QAction *> m_acoesItem;
};

} // namespace tables
