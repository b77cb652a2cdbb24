#pragma once
// The account of a table or comanda (pre-bill) and the cancelled-sale print: settings read once, the datasets of
// a sale, ImprimeVenda on the cash-desk printer (ESC/POS text or report) and ImprimeCancelamento.
#include "core/Currency.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/ImpressaoProducao.h"
#include "settings_print/RelatorioBobina.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace reports {
class Report;
}

namespace tables {

// The sale row of the account (qrVendaMesaRep).
struct VendaMesaRep {
    int id_mesa = 0;
    int id_venda = 0;
    QString nro_mesa;
    QString descricao_mesa;
    QString obs_mesa;
    QDateTime data_abertura;
    int nro_pessoas = 0, nro_couvert_m = 0, nro_couvert_f = 0;
    QString cpf_cliente;
    QString tipo_venda;
    QString garcon;
    core::Currency gorjeta;
    core::Currency valor_venda, total_itens;
    int nro_itens = 0;
    core::Currency valor_desconto, valor_desconto_itens;
    core::Currency valor_tx;
    core::Currency total_couvert;
    core::Currency valor_total_venda;
    core::Currency valor_antecipado;
    core::Currency valor_pessoa;
    QDateTime data_atual;
};

// A payment line of the account: each active advance payment, then "PAGAMENTO PENDENTE".
struct PagamentoConta {
    int id_formapgto = 0;
    QString desc_formapag;
    core::Currency valor;
};

// The receipt's item datasets of a sale (current company): the active whole items, grouped when `agrupar`
// (equal items without optionals summed on one line), the fractional items by group with their fraction
// text, each with its observation and optional lines (a fractional group's optionals on its last part).
void CarregaItensCupom(core::Connection &c, int id_venda, bool agrupar, settings_print::DadosCupom &d);
// The instalment lines of a receipt report with the customer's signature line (nothing without instalments).
void LinhasParcelasConta(QList<settings_print::LinhaBobina> &l, const QList<settings_print::CupomParcela> &parcelas);
// Prepares a report once and prints it `vias` times on the queue; `logico` names the logical printer (CAIXA, ...)
// whose setting the message points to when no printer is found.
void ImprimeRelatorioVias(reports::Report &rep, const QString &impressora, int vias, const QString &logico = QStringLiteral("CAIXA"));
// The receipt's customer block of a customer of the company (none for 0, a missing row or an empty name).
std::optional<settings_print::CupomCliente> CarregaClienteCupom(core::Connection &c, int cli_001, int emp_001);
// The item, fractional-group and payment lines of the account's band reports.
void LinhasItensConta(QList<settings_print::LinhaBobina> &l, const settings_print::DadosCupom &d,
                      const QList<PagamentoConta> &pagamentos);

class TfrmControleMesaRelatorios : public settings_print::ImpressaoConta {
public:
    // Reads the settings of both kinds.
    TfrmControleMesaRelatorios();

    QString sCamImpCaixa;
    QString sMensagemTxServicoMesa, sMensagemTxServicoComanda;
    bool bTaxaAdicionalMesa = false, bTaxaAdicionalComanda = false;
    bool bCouvertMesa = false, bCouvertComanda = false;
    QString sMensagemCouvertMesa, sMensagemCouvertComanda;
    core::Currency fValorCouvertMascMesa, fValorCouvertFemMesa;
    core::Currency fValorCouvertMascComanda, fValorCouvertFemComanda;
    bool agrupa_itens_mesa = false, agrupa_itens_comanda = false;
    // Copies of the report print (the ESC/POS account always prints one).
    int numero_vias = 1;

    // The datasets of the last sale opened.
    VendaMesaRep qrVendaMesaRep;
    QList<PagamentoConta> qrVendaPagAntecipado;
    settings_print::DadosCupom dados; // items, fractional items and their optional lines

    // The service charge of a sale: 10% of its active items that are not exempt, when the kind charges it.
    core::Currency TaxaServico(int id_venda, const QString &tipo_venda) const;
    // Opens the datasets of a sale for the current company.
    void AbreDatasets(int id_venda);

    // Prints the account (or previews it). At status 21, unless the waiter app asked for it, asks whether to
    // reprint; No prints nothing. True when the account went out or the reprint was declined; false when the
    // sale does not exist or the printer failed.
    bool ImprimeVenda(int id_venda, bool pre_visualizar) override;
    // Shows the cancelled-sale report in the preview.
    void ImprimeCancelamento(int id_venda, bool pre_visualizar);

    // The report layouts over the open datasets.
    std::unique_ptr<reports::Report> RepFechaConta() const;
    std::unique_ptr<reports::Report> REpMesaCancelada() const;
    // The company's name, address and "Fone.:" lines of the receipts.
    QList<settings_print::LinhaBobina> linhasEmpresa() const;

private:
    bool mesa(const QString &tipo) const { return tipo == QLatin1String("M"); }
    QString mensagemTaxa() const;
    QString mensagemCouvert() const;
};

} // namespace tables
