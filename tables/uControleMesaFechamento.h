#pragma once
// TfrmControleMesaFechamento: the checkout of one open sale of a table, a comanda or a touch counter sale:
// its totals, couvert and people counts, the discount both ways, the customer and consumer document, and
// the payment lines (starting with the sale's advance payments). "Confirma" runs the closing.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "settings_print/ImpressaoCupom.h"
#include "tables/ContaFechamento.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace reports {
class Report;
}

namespace tables {

// The sale record of the screen (cdsVendaMesa): loaded once, edited on the screen, never posted back.
struct VendaFechamento {
    int id_mesa = 0, nro_mesa = 0, id_venda = 0, nro_venda = 0, cod_venda = -1, id_caixa = 0;
    QString tipo_venda, obs_mesa, garcon, descricao_mesa, nro_nome_mesa;
    QDateTime data_abertura, data_atual;
    int numero_cupom = 0;
    core::Currency total_itens, valor_desconto_itens;
    int nro_itens = 0;
    QString cpf_cliente, nome_cliente;
    int cli_001 = 0; // 0: none
    ContaFechamento conta; // the amounts, the discount and the payment list
};

class TfrmControleMesaFechamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (core::Abort, after the message) without an open cash register, for a sale without active
    // items, and while a closing left between its steps cannot be settled.
    TfrmControleMesaFechamento(QWidget *owner, int id_venda, bool touch);

    int Tag = 0; // 1 after a closing

    // Settings of the form, fixed at creation.
    bool modo_touch = false;
    QString sCamImpCaixa;
    bool utiliza_gaveta = false, impressora_modo_pos = false;
    bool nfce_contingencia = false, sugerir_nfce_contingencia = false;
    bool b_utiliza_controle_cliente = false, b_permite_troco_todas_formas = false;
    bool b_taxa_adicional = false, b_couvert = false;
    core::Currency valor_couvert_masc, valor_couvert_fem;
    QString sMensagemTxServico, sMensagemCouvert;
    bool b_aguarda_liberacao = false, cede_troco_garcom = false, imprime_varias_vias_cupom = false;
    bool agrupa_itens_cupom = false, emite_fiscal = true, utiliza_painel_senha = false;
    bool b_imprimir_fechamento = false;

    VendaFechamento cdsVendaMesa;
    QList<LinhaPagamento> &cdsParcelasPagamentos = cdsVendaMesa.conta.pagamentos;
    core::Currency valor_itens_sem_taxa; // items whose product pays no service charge
    core::Currency desconto_maximo;      // the discount value's limit: the total at load

    QLabel *lbMesa = nullptr, *lbSubTotal = nullptr, *lbTaxa = nullptr, *lbCouvert = nullptr, *lbTotal = nullptr;
    QLabel *lbPago = nullptr, *lbRestante = nullptr, *lbTroco = nullptr, *lbValorPessoa = nullptr, *lbValorPessoaTotal = nullptr;
    core::CampoNumero *edCouvertF = nullptr, *edCouvertM = nullptr, *edValorCouvertF = nullptr, *edValorCouvertM = nullptr;
    core::CampoNumero *edPessoas = nullptr, *edDescontoPercent = nullptr, *edDesconto = nullptr;
    core::CampoNumero *edValorPagamento = nullptr;
    QLineEdit *edNroAutorizacao = nullptr, *edCpfCliente = nullptr, *edNomeCliente = nullptr;
    QCheckBox *ckNaoCobrarTaxa = nullptr, *ckImprimirCupom = nullptr;
    QPushButton *btDinheiro = nullptr, *btCheque = nullptr, *btFiado = nullptr, *btCredito = nullptr, *btDebito = nullptr,
                *btOutra = nullptr, *btCliente = nullptr, *btConfirma = nullptr, *btCancelar = nullptr;
    QMenu *pmCredito = nullptr, *pmDebito = nullptr, *pmOutra = nullptr, *pmCliente = nullptr;
    QAction *acCreditoMaster = nullptr, *acCreditoVisa = nullptr, *acCreditoAmex = nullptr, *acCreditoOutro = nullptr;
    QAction *acDebitoMaster = nullptr, *acDebitoVisa = nullptr, *acDebitoAmex = nullptr, *acDebitoOutro = nullptr;
    QAction *acClienteAlterar = nullptr, *acClienteRemover = nullptr;
    QTableWidget *grdPagamentos = nullptr;
    QWidget *pnTeclado = nullptr;

    // Adds or merges a payment line (amount rounded to 2 decimals; 0 or less: "Valor inválido!").
    void insereParcela(int id_formapgto, const QString &descricao, core::Currency valor, const QString &nro_autorizacao,
                       bool dinheiro, bool antecipado, bool fiado);
    void CalculaValorPago(bool flag_outros);
    void carregaPagamentosBotoes();
    // 1: the percentage was typed; 2: the value.
    void aplicaDesconto(int tipo);
    core::Currency ValorPagoAntecipado() const;
    void habilitaItemMenuFPag(QAction *item, int id_formapgto);
    // Deletes a payment line after the question; an advance line is refused.
    void excluiParcela(int linha);
    void ckNaoCobrarTaxaClick();
    void btClienteClick();
    void BuscaCliente();
    void RemoveCliente();
    void edCpfClienteExit();
    void btConfirmaClick();
    void btCancelarClick();

    // The receipt with its copies, by the print mode.
    void ImprimeCupom(int vias);
    // The receipt record handed to the receipt printer.
    settings_print::DadosCupom DadosCupomFechamento();
    settings_print::OpcoesCupom OpcoesCupomFechamento(int vias) const;
    // The receipt variant of the account report (report mode), over DadosCupomFechamento's record.
    std::unique_ptr<reports::Report> RepFechaConta(const settings_print::DadosCupom &d);

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void carregaVenda(int id_venda);
    void recalculaTaxa();
    void mostraTotais();
    void mostraPagamentos();
    void pagamentoBotao(QPushButton *botao, const QString &descricao, bool dinheiro, bool fiado);
    void pagamentoMenu(QAction *item, const QString &prefixo);
    void leContagens();
    bool teclaFormulario(QWidget *alvo, QKeyEvent *ev);
    QString sCliente(const QString &tem_cliente) const;
    bool m_mostrado = false;
};

} // namespace tables
