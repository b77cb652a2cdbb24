#pragma once
// TfrmPDVFechamento: the closing of a counter ('B') or checkout ('P') sale: the amount due, one discount or
// surcharge on the whole sale, up to three payment rows, the customer and the consumer's document.
// "Confirma" closes the sale under the closing rule of every closing. Its receipt operations (ImprimeCupom,
// ReimpressaoCupom, ImprimePainelSenha) also serve forms that create it without ever showing it.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "counter/FechamentoPDV.h"
#include "settings_print/ImpressaoCupom.h"
#include "tables/RegrasFechamento.h"
#include "tables/ServicosFechamento.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;

namespace reports {
class Report;
}

namespace counter {

// The working record (cdsVenda): loaded once, edited in memory, never posted back.
struct VendaPDV {
    int id_venda = 0, nro_venda = 0, cod_venda = -1;
    int id_mesa = 0, nro_mesa = 0;
    QString descricao_mesa, nro_nome_mesa, obs_mesa;
    core::Currency valor_venda, valor_tx;
    QDateTime data_abertura;
    core::Currency desconto, acrescimo;                    // of the sale, then as the adjustment sets them
    core::Currency total_pago, valor_restante, valor_troco; // working
    core::Currency desconto_percent;
    int nro_pessoas = 0;
    QString cpf_cliente;
    int id_caixa = 0;
    core::Currency valor_desconto_itens;
    int nro_itens = 0;
    std::array<core::Currency, 3> valor_pag{}; // valor_pag1..3
    std::array<int, 3> cod_pag{};              // cod_pag1..3 (formapgto.for_001, 0: none)
    core::Currency desconto_acrescimo;         // the adjustment box's value
    int numero_cupom = 0;
    QString tipo_venda;
    int cli_001 = 0; // 0: none
    QString nome_cliente, nome_vendedor;
    core::Currency total_itens;
    int id_orcamento = 0;
    bool b_taxa_entrega = false;
    core::Currency gorjeta;
    core::Currency valor_total_venda; // calculated
    QDateTime data_atual;             // calculated
};

class TfrmPDVFechamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (its message, then core::Abort) without an open cash register and for a sale without an
    // active item. No refund mode exists: it must be false with a value of 0 (anything else is a
    // programming error, thrown as std::invalid_argument).
    TfrmPDVFechamento(QWidget *owner, int id_venda, bool modo_devolucao = false, core::Currency valor_devolucao = {});

    int Tag = 0; // 1 after a closing

    // Settings, fixed at creation.
    bool b_calcular = true;
    bool permite_desconto = false, utiliza_painel_senha = false, bTaxaAdicional = false, utiliza_gaveta = false;
    bool emite_fiscal = true, impressora_modo_pos = false, b_utiliza_controle_cliente = false;
    bool imprime_varias_vias_cupom = false, imprime_duas_vias_cupom = false, b_permite_troco_todas_formas = false;
    bool nfce_contingencia = false, sugerir_nfce_contingencia = false;
    QString impressora_caixa, mensagem_txservico;

    VendaPDV cdsVenda;
    QList<tables::LinhaPagamento> cdsParcelasPagamentos;

    // A payment form of the lists (qrListaFormapgto1..3: the same forms).
    struct FormaPagamento {
        int for_001 = 0;
        QString for_002;
        bool b_fiado = false;
    };
    QList<FormaPagamento> qrListaFormapgto;

    QComboBox *cbDescontoAcrescimo = nullptr;
    core::CampoNumero *edDescontoValor = nullptr;
    std::array<QComboBox *, 3> cbFormaPgto{};
    std::array<core::CampoNumero *, 3> edValorPagamento{};
    QLabel *lbTotalPagar = nullptr, *lbTotalPago = nullptr, *lbTroco = nullptr, *lbTotalVenda = nullptr, *lblInfo = nullptr;
    QLabel *lbCliente = nullptr;
    QCheckBox *ckImprimirCupom = nullptr;
    QPushButton *btClientes = nullptr, *btConfirma = nullptr, *btCancela = nullptr;
    QMenu *pmClientes = nullptr;
    QAction *acAlterar = nullptr, *acRemover = nullptr;

    // Settles a closing of this sale left between its steps (first thing when the form opens to close the
    // sale); false when the form must not go on (Tag 1: it was closed), then it closes itself. Clears the
    // information line, recalculates and focuses the first payment-form box.
    bool FormShow();
    void CalculaValorPago();
    // The total calculation (skipped while b_calcular is false).
    void cdsVendaCalcFields();
    // Appends a payment to the receipt's list ("Valor inválido!" for 0 or less).
    void insereParcela(int id_formapgto, const QString &desc_formapgto, core::Currency valor, const QString &nro_autorizacao,
                       bool dinheiro, bool antecipado, bool fiado);
    void btCancelaClick();
    void btConfirmaClick();
    void btClientesClick();
    void AlterarCliente();
    void RemoverCliente();
    // cli_001 changed: nome_cliente follows (empty for none).
    void alteraCliente(int id_cliente);
    // cpf_cliente changed: a CPF, else a CNPJ; neither: "CPF/CNPJ inválido" (the value is kept).
    void alteraCpfCliente(const QString &documento);
    void cbDescontoAcrescimoChange();
    void edDescontoValorExit();
    // The amount of row 1..3 accepted.
    void edValorPagamentoExit(int linha);
    void edValorPagamentoEnter(int linha);

    // The next receipt number on the sale (also into cdsVenda).
    void AtualizaNumeroCupom(int id_venda);
    // numero_vias copies of the receipt of the loaded sale (relatorio2 is never set by any caller).
    void ImprimeCupom(bool relatorio2, int numero_vias);
    // One copy again, from the stored payments of the closed sale.
    void ReimpressaoCupom();
    void ImprimePainelSenha();

    settings_print::DadosCupom DadosCupomVenda();
    std::unique_ptr<reports::Report> RepFechaConta(const settings_print::DadosCupom &d);

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void carregaVenda(int id_venda);
    TipoAjuste tipoAjuste() const;
    void mostraValores();
    void focaSePuder(QWidget *w);
    bool teclaFormulario(QWidget *alvo, QKeyEvent *ev);
    bool confirma();
    bool m_mostrado = false;
    bool m_confirmando = false;
};

// The hidden counter closing of the table closing: the form created for one counter sale, never shown.
std::unique_ptr<tables::FechamentoBalcaoOculto> criaFechamentoBalcaoOculto(QWidget *owner, int id_venda);

} // namespace counter
