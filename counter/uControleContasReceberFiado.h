#pragma once
// TfrmControleContasReceberFiado: the credit-account desk. Customers with receivables in a period, their
// limit and balance, and the receivables of the customer in focus to receive or delete.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "counter/RecebimentoFiado.h"

#include <QDate>
#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace counter {

// "R$1.234,50": the money format of the desk's texts.
QString formataMoeda(core::Currency v);
// The share of the limit in use: round2 (half to even) of -saldo / limite * 100 when the balance is
// negative and the limit positive, else 0.
core::Currency limitePercentual(core::Currency saldo, core::Currency limite);

class TfrmControleContasReceberFiado : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks a supervisor for "b_acesso_cpagar_creceber" unless the opener already checked that right
    // (permissaoVerificada); a cancelled password throws core::Abort.
    explicit TfrmControleContasReceberFiado(QWidget *owner, const QString &permissaoVerificada = {},
                                            int usuarioPermissao = 0);

    int id_usuario_contas_pagar = 0;
    core::Currency valor_total_selecionado;

    struct Cliente {
        int cli_001 = 0;
        QString cli_002;
        core::Currency limite_credito, saldo_atual, limite_percent;
        int situacao = 3;
        QString convenio;
    };
    struct Conta {
        int id_creceber = 0;
        int id_cliente = 0;
        int id_venda = 0;
        QDate data_vencimento;
        core::Currency valor_nota, valor, valor_pago;
        int id_situacao = 4;
        QString tipo_venda;
        bool marcada = false;
    };
    QList<Cliente> qrClientesFiado;
    QList<Conta> qrCReceberFiado;

    QComboBox *cbStatus = nullptr, *cbTipoData = nullptr;
    QDateEdit *edDataInicial = nullptr, *edDataFinal = nullptr;
    QLineEdit *edNome = nullptr, *edConvenio = nullptr;
    QTableWidget *grClientes = nullptr, *grContas = nullptr;
    QLabel *lbTotalSelecionado = nullptr, *lbTotalNota = nullptr;
    QPushButton *btFiltrar = nullptr, *btPagamento = nullptr, *btExcluir = nullptr, *btIncluir = nullptr, *btReimprimir = nullptr;
    QPushButton *btRelPagamentos = nullptr, *btRelContas = nullptr;

    void Filtrar();
    // Reopens the receivables of the customer in focus.
    void AbreContas();
    QList<int> RegistrosSelecionados() const;
    bool ContemStatus(const QList<int> &ids, int status) const;
    bool ContemPago(const QList<int> &ids) const { return ContemStatus(ids, 7); }
    bool ContemCancelado(const QList<int> &ids) const { return ContemStatus(ids, 2); }
    // Ticks or unticks a receivable row, as a click on its tick box does.
    void marca(int linha, bool marcada);
    void btPagamentoClick();
    void btExcluirClick();
    void btIncluirClick();
    void btReimprimirClick();
    // The receivables of the listed customers under the filters: "repCReceber", or with pagamentos
    // "repCReceberFiado".
    RelatorioFiado montaRelatorio(bool pagamentos);
    // Refused without customers; otherwise previewed.
    void relatorio(bool pagamentos);

private:
    void mostraClientes();
    void mostraContas();
    void totalSelecionado();
    QString condicaoStatus() const;
    QString condicaoPeriodo() const;
};

} // namespace counter
