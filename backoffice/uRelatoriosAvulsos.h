#pragma once
// The report screens beside the sales report dialog: cancelled products, cancelled sales, service charge
// with its shares, and the house summary.
#include "backoffice/RelatorioVendas.h"
#include "core/uModelo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMap>

#include <memory>

namespace backoffice {

// The period, the sale-kind filter and (for the cancellation screens) the category of a report screen.
class TfrmRelatorioPeriodo : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmRelatorioPeriodo(QWidget *owner, const QString &titulo, bool comCategoria, const QString &balcao);
    ~TfrmRelatorioPeriodo() override;

    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *gbFiltro;
    QButtonGroup *rgFiltro;
    QComboBox *cbFiltroCategoria = nullptr;
    QPushButton *btImprimir, *btCancelar;

    virtual void btImprimirClick() = 0;
    void btCancelarClick() { reject(); }
    FiltrosRelatorio filtros() const;
    const RelatorioPronto *ultimoRelatorio() const { return m_ultimo.get(); }

protected:
    void mostra(std::unique_ptr<RelatorioPronto> r);
    std::unique_ptr<RelatorioPronto> m_ultimo;
};

// "Produtos Cancelados": kind 2 of the dialog.
class TFrmRelatorioVendasCanceladas : public TfrmRelatorioPeriodo {
    Q_OBJECT
public:
    explicit TFrmRelatorioVendasCanceladas(QWidget *owner);
    void btImprimirClick() override;
};

// "Relatorio de Vendas Canceladas": each cancelled sale with its items.
class TFmRelatorioVendasCanceladasMesas : public TfrmRelatorioPeriodo {
    Q_OBJECT
public:
    explicit TFmRelatorioVendasCanceladasMesas(QWidget *owner);
    void btImprimirClick() override;
};

// "Relatório de Taxas e Serviços": the service charge of kinds 4 and 5 with the three shares.
class TFmRelTaxas : public TfrmRelatorioPeriodo {
    Q_OBJECT
public:
    explicit TFmRelTaxas(QWidget *owner);
    QGroupBox *gbTipo;
    QButtonGroup *cbRelatorio;
    void btImprimirClick() override;
};

// The cancelled-sales rows (one per item) and template.
std::unique_ptr<RelatorioPronto> RelatorioVendasCanceladas(core::Connection &c, const FiltrosRelatorio &f);
// The service-charge screen's report of type 0..3 with the shares; null when there is no row.
std::unique_ptr<RelatorioPronto> RelatorioTaxas(core::Connection &c, int tipo, const FiltrosRelatorio &f, const CotasTaxa &cotas);

// "RESUMO DA CASA": the latest cash register's sales per kind and balance, the open sales, and the total.
class TfrmResumodacasa : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmResumodacasa(QWidget *owner);
    QMap<QString, QLabel *> campos; // the fifteen values by column name
    QLabel *lblTotal;
    QPushButton *btSair;
    void FormShow();
    void btSairClick() { reject(); }
};

} // namespace backoffice
