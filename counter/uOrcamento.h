#pragma once
// TfrmOrcamento: the quote desk. A seller types a quote for a customer item by item at one of three price tables,
// prints it (A4 or receipt printer) and closes it as a pending quote or as a sale to be imported later.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"
#include "counter/Orcamento.h"
#include "platform/reports/DataSource.h"
#include "platform/reports/Report.h"

#include <functional>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace platform {
class TDAZuPosPrinter;
}

namespace counter {

// The A4 printout with the data it is fed from.
struct RelatorioOrcamento {
    reports::MemTable itens;
    reports::Report relatorio;
};
// repOrcamento: the logo picture when the file exists; sNomeEmpresa empty unless the company name is printed.
std::unique_ptr<RelatorioOrcamento> repOrcamento(const ImpressaoOrcamento &d, const QString &arquivoLogo);

class TfrmOrcamento : public core::TfrmModelo {
    Q_OBJECT
public:
    enum Estado { Inativo, Navegando, Editando, Inserindo };

    TfrmOrcamento(QWidget *owner, int id_orcamento);

    // Settings read at creation.
    bool escolher_numero_vias = false;
    bool imprimir_fantasia = false;
    bool permite_desconto = false;
    bool permite_alterar_valor_unitario = false;
    int dias_validade = 30;
    int id_material = 0;

    // The receipt printer: by default "CAIXA" loaded through the main form's first driver; nullptr when it
    // could not be loaded (already reported).
    std::function<platform::TDAZuPosPrinter *()> impressoraCupom;
    // The layout file whose COLUNAS narrows the receipt.
    QString arquivoLayoutCupom;

    Estado estado() const { return m_estado; }
    const CabecalhoOrcamento &orcamento() const { return m_cab; }

    QLineEdit *edIdOrcamento = nullptr, *edVendedor = nullptr, *edCliente = nullptr;
    QLabel *lbNomeVendedor = nullptr, *lbNomeCliente = nullptr, *lbLimiteCredito = nullptr;
    QPushButton *btBuscaVendedor = nullptr, *btBuscaCliente = nullptr, *btIncluirCliente = nullptr;
    QDateTimeEdit *edDataValidade = nullptr;
    QLineEdit *edObservacao = nullptr, *edNomeRetirada = nullptr;
    QComboBox *cbTabelaPreco = nullptr;
    QLineEdit *edCodigo = nullptr, *edDescricao = nullptr;
    core::CampoNumero *edQuantidade = nullptr, *edPreco = nullptr, *edDesconto = nullptr, *edTotal = nullptr;
    QPushButton *btBuscaProduto = nullptr, *btInserirItem = nullptr;
    QTableView *grdItens = nullptr;
    core::ResultModel *qrItens = nullptr;
    QLabel *lbValorTotal = nullptr, *lbDesconto = nullptr, *lbAcrescimo = nullptr, *lbQtdeItens = nullptr;
    QPushButton *btNovo = nullptr, *btExcluirItem = nullptr, *btEditar = nullptr, *btFecharVenda = nullptr,
                *btFecharOrcamento = nullptr, *btPesquisar = nullptr, *btExcluirOrcamento = nullptr,
                *btCancelar = nullptr, *btImprimir = nullptr, *btSair = nullptr;

    void btNovoClick();
    void btExcluirItemClick();
    void btEditarClick();
    void btFecharVendaClick();
    void btFecharOrcamentoClick();
    void btPesquisarClick();
    void btExcluirOrcamentoClick();
    void btCancelarClick();
    void btInserirItemClick();
    void btIncluirClienteClick();
    void btBuscaVendedorClick();
    void btBuscaClienteClick();
    void btBuscaProdutoClick();
    // Leaving the boxes.
    void edVendedorExit();
    void edClienteExit();
    void edCodigoExit();
    void calculaTotalLinha();
    void cbTabelaPrecoChange();
    // "G" A4, "P" receipt printer.
    void ImprimirOrcamento(const QString &modo);

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void carrega(int id);
    void limpa();
    void atualizaEstado(Estado e);
    void leCabecalhoDaTela();
    void mostraCabecalho();
    void salva();
    void recarregaItens();
    void limpaLinha();
    void defineVendedor(int id);
    void defineCliente(int id);
    void fecha(const QString &modo);
    TabelaPreco tabela() const;
    int itemAtual() const;

    Estado m_estado = Inativo;
    CabecalhoOrcamento m_cab;
    bool m_mostrado = false;
};

} // namespace counter
