#pragma once
// The customer reports: the purchase history, the manual movements of customer accounts and the
// birthdays of a month.
#include "backoffice/RelatorioVendas.h"
#include "core/QueryDataSource.h"
#include "core/uModelo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

namespace backoffice {

// The quick date buttons: "Hoje", "Ontem", "Mês atual", "Mês anterior".
enum class AtalhoData { Hoje, Ontem, MesAtual, MesAnterior };
void periodoAtalho(AtalhoData a, const QDate &hoje, QDate &inicial, QDate &final_);

// "Relatório" of the history: "Resumido", "Detalhado", "Somatória de vendas", "Especial", "Somatória/Convenio".
enum TipoHistorico { Resumido = 0, Detalhado, Somatoria, Especial, SomatoriaConvenio };

struct FiltroHistorico {
    int empresa = 0;
    QDate inicial, final_;
    int tipoVenda = 0; // 0 all, 1..5 'M', 'D', 'B', 'C', 'P'
    int situacao = 0;  // 0 "Todas", 1 "Em aberto", 2 "Encerradas"
    int cliente = 0;
    int relatorio = Resumido;
};

ConsultaRelatorio MontaSqlHistorico(const FiltroHistorico &f);
// The items of the listed sales (none unless the flag is set).
ConsultaRelatorio MontaSqlHistoricoItens(const FiltroHistorico &f, bool exibeItens);
ConsultaRelatorio MontaSqlMovimentoContaCliente(int empresa, int cliente, const QDate &inicial, const QDate &final_);
ConsultaRelatorio MontaSqlAniversariantes(int empresa, int mes);

// The customer code edit, its search button and its label; the exit sets the filter (0 when not found,
// without a warning).
struct CampoCliente {
    QLineEdit *edCodCliente = nullptr;
    QToolButton *btBuscaCliente = nullptr;
    QLabel *lbCliente = nullptr;
    int cod_cliente = 0;
    void monta(QWidget *tela, QWidget *pai, QGridLayout *grade, int linha);
    void sai();
    void busca(QWidget *tela);
};

class TfrmRelatorioHistoricoVendasCliente : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmRelatorioHistoricoVendasCliente(QWidget *owner);
    ~TfrmRelatorioHistoricoVendasCliente() override;

    QDateEdit *dtpDataInicial, *dtpDataFinal;
    QGroupBox *gbTipoVenda, *gbSituacao;
    QButtonGroup *rgFiltroVenda, *rgFiltroSituacao;
    QPushButton *btHoje, *btOntem, *btMesAtual, *btMesAnterior;
    CampoCliente cliente;
    QComboBox *cbRelatorio;
    QTableWidget *grid;
    QLabel *lbNroVendas, *lbTotalDesconto, *lbTotalAcrescimo, *lbValorTotal;
    QPushButton *btPesquisar, *btConfirma, *btSair;

    void atalho(AtalhoData a);
    void btPesquisarClick();
    void btConfirmaClick();
    FiltroHistorico filtro() const;
    const core::QueryDataSource *qrVenda() const { return m_vendas.get(); }
    const core::QueryDataSource *qrVendaItem() const { return m_itens.get(); }
    const RelatorioPronto *ultimoRelatorio() const { return m_pronto.get(); }

private:
    std::unique_ptr<core::QueryDataSource> m_vendas, m_itens;
    std::unique_ptr<RelatorioPronto> m_pronto;
    FiltroHistorico m_filtrado;
};

class TfrmRelatorioMovimentoContaCliente : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmRelatorioMovimentoContaCliente(QWidget *owner);
    ~TfrmRelatorioMovimentoContaCliente() override;
    QDateEdit *dtpDataInicial, *dtpDataFinal;
    CampoCliente cliente;
    QPushButton *btConfirma, *btSair;
    void btConfirmaClick();
    const RelatorioPronto *ultimoRelatorio() const { return m_pronto.get(); }

private:
    std::unique_ptr<RelatorioPronto> m_pronto;
};

class TfrmRelatorioAniversariantes : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmRelatorioAniversariantes(QWidget *owner);
    ~TfrmRelatorioAniversariantes() override;
    QComboBox *cbMes;
    QPushButton *btConfirma, *btSair;
    void btConfirmaClick();
    const RelatorioPronto *ultimoRelatorio() const { return m_pronto.get(); }

private:
    std::unique_ptr<RelatorioPronto> m_pronto;
};

} // namespace backoffice
