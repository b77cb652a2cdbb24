#pragma once
// The queries and templates of the sales report kinds (0 to 32), apart from the dialog that reads the
// filters: each kind runs against the connection and gives its rows and its declared template.
#include "backoffice/FiltroSql.h"
#include "backoffice/ModeloRelatorio.h"
#include "core/Currency.h"
#include "core/Database.h"

#include <QDate>
#include <QStringList>

#include <memory>

namespace backoffice {

// The texts of the report kinds, in order.
QStringList textosRelatorios();
constexpr int QtdeRelatorios = 33;

// What the dialog's filters hold when a kind runs.
struct FiltrosRelatorio {
    int empresa = 0;
    QDate inicial, final_;
    int tipoVenda = 0;            // rgFiltro
    SelecaoCategoria categoria;   // cbFiltroCategoria
    int fornecedor = 0;           // kind 3
    int cliente = 0;              // cod_cliente
    QString cfop = QStringLiteral("0");
    bool totalVendas = false;     // CBTotalVendas (kind 0)
    bool termica = false;         // rgImpressora = "Térmica (bobina)"
    core::Currency taxaGarcom;    // EDTPORTAXAGARCON
};

struct ConsultaRelatorio {
    QString sql;
    core::Params params;
};

// A kind's rows with its template, ready to prepare.
struct RelatorioPronto {
    std::unique_ptr<reports::DataSource> dados;
    std::unique_ptr<reports::Report> relatorio;
    QVector<ColunaRelatorio> colunas; // the template's columns, for the spreadsheet
    bool termico = false; // printed on the CAMIMPCAIXA queue
    int linhas() const { return dados ? dados->rowCount() : 0; }
    // Declares the template over the rows.
    void monta(const ModeloRelatorio &m, const QVariantMap &variaveis = {});
};

// The rows as the report's columns show them, for a spreadsheet: one field a column (field i named "c<i>"),
// amounts and dates as values, texts of references as printed; `titulos` are the columns' captions.
struct PlanilhaRelatorio {
    std::unique_ptr<reports::MemTable> tabela;
    QStringList titulos;
};
PlanilhaRelatorio planilhaRelatorio(const RelatorioPronto &r);

// The product-sold queries of kinds 0, 1 and 2 (parameters emp, dtini, dtfim and the filters').
ConsultaRelatorio MontaSqlProdVendidos(const FiltrosRelatorio &f);
ConsultaRelatorio MontaSqlProdVendidosAgrupadoData(const FiltrosRelatorio &f);
ConsultaRelatorio MontaSqlProdCancelados(const FiltrosRelatorio &f);
// The service-charge (kind 4) and couvert (kind 5) query; with reducaoGarcom the kind-4 amount is the
// waiter's share. The shares of the service-charge screen come as extra columns when given.
struct CotasTaxa {
    core::Currency garcom, geral, restaurante;
};
ConsultaRelatorio MontaSqlTaxas(int tipo, const FiltrosRelatorio &f, bool reducaoGarcom, const CotasTaxa *cotas = nullptr);

// The join that keeps the sale receipts of `ci` (caixaitem) whose closing row (encerravenda through its
// item encerravendaitem) has status 1.
QString juncaoRecebimentoEncerrado();
// The entries of `ci` (caixaitem) that make up what a sale received: its payments ('E' classified 'V') and
// the change handed over in cash when another form's payment gave it ('S' classified 'T'); summed with
// valorComSinal they give the sale's amount.
QString condicaoRecebimentoVenda();
// The amount of the entry `ci` with its direction: money in positive, money out negative.
QString valorComSinal();

// The closed sales of a period, each once, on the day and in the cash session of its closing: the joins
// (" from encerravenda ev join venda v ... left join caixa cx ...", `cx` being the session the closing was
// made in, none for a closing that names none) and the conditions (company :emp, the sale's last closing of
// status 1 within :dtini and :dtfim, read through the closings' date). A sale closed with nothing received
// (a courtesy, fully discounted) is one of them.
QString juncaoVendasFechadasNoPeriodo();
void filtraVendasFechadasNoPeriodo(FiltroSql &fl);

// Fills in the stored cost of the company's sales of the filters' period that have none (kinds 19 and 32): the
// sales the report reads, not the whole history again on every run.
void PreencheCustoVendas(core::Connection &c, const FiltrosRelatorio &f);

// The consumer-document (6 to 11, 23, 24) and outgoing-invoice (15, 16) lists; null when there is no row.
std::unique_ptr<RelatorioPronto> RelatorioCFe(core::Connection &c, int indice_rel, const QDate &data_inicial,
                                              const QDate &data_final, const QString &tipo_fiscal,
                                              const QString &cfop_rep, int empresa, int cod_cliente);

// The list written as PDF (folders created, an existing file replaced); false, and no file, without rows.
// The monthly fiscal archive's entry (cfop "0", no customer).
bool ExportaRelatorioCFe(core::Connection &c, int empresa, int indice_rel, const QDate &data_inicial, const QDate &data_final,
                         const QString &tipo_fiscal, const QString &caminho_pdf, const QString &cfop_rep = QStringLiteral("0"),
                         int cod_cliente = 0);

// Runs the kind (other than those of RelatorioCFe). Null when the kind gives nothing to show; an empty
// result of kind 2 still gives its report.
std::unique_ptr<RelatorioPronto> executaRelatorio(core::Connection &c, int tipo, const FiltrosRelatorio &f);

// The empty-result message of a kind (empty for kind 30, which shows nothing).
QString mensagemSemDados(int tipo);

// The fiscal type text of the consumer-document kinds ("SAT", "NFCE", "ECF", "MFE", "NFe"); empty otherwise.
QString tipoFiscalDoRelatorio(int tipo);

// Template pieces shared with the service-charge screen.
ModeloRelatorio modeloAcrescimos(const QString &nome, const QString &campoGrupo);

} // namespace backoffice
