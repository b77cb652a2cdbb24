#pragma once
// Payables: the list TfrmControleContasPagar (filter, cancellation, report, payment and reversal), the entry
// of a bill in instalments TfrmContasPagarInclusao and the edit form of one open payable
// TfrmControleContasPagarEditar; with the rules they run (instalments, inserts, cancellation, list query).
#include "core/Currency.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"
#include "core/uModeloCadastroSimples.h"
#include "platform/reports/DataSource.h"
#include "platform/reports/Report.h"

#include <QDate>
#include <QDateTime>
#include <QVector>

#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace registers {

// ---- rules ----

// Kinds of document: the entry and edit texts in value order, and the list text of a value.
QStringList TextosEspecie();
QString EspecieDesc(int especie);

struct Parcela {
    QDate data_vencimento;
    QString documento;
    int especie = 0;
    core::Currency valor;
    QString descricao;
    int nro_parcela = 0;
};

// The instalments of a bill: the value split in equal parts rounded half to even, the last one absorbing the
// difference; due dates the issue date plus i months (a missing day becomes the month's last);
// documents "<nota>/<i>", or i without a bill number.
QVector<Parcela> GeraParcelas(int quantidade, core::Currency valor, const QDate &emissao, const QString &nota,
                              int especie, const QString &descricao);
core::Currency TotalParcelas(const QVector<Parcela> &parcelas);

struct ContaPagarNova {
    int id_empresa = 0;
    int id_fornecedor = 0;
    int id_conta = 0;
    int nota = 0;
    int id_usuario = 0;
    QDateTime data;
    core::Currency valor_nota;
};
// Inserts every instalment in one transaction; the ids the database gave them, in order.
QVector<int> InsereParcelas(core::Connection &c, const ContaPagarNova &conta, const QVector<Parcela> &parcelas);

// Cancels, in one statement, the open payables of the company among the ids; returns how many.
int CancelaContasPagar(core::Connection &c, int id_empresa, const QList<int> &ids, int id_usuario);

struct FiltroContasPagar {
    enum TipoData { Lancamento, Vencimento, Pagamento, Cancelamento };
    enum CampoTexto { Nota, Documento, Historico };
    enum Situacao { NaoPagas, Vencidas, Pagas, Canceladas, Todas };
    bool intervalo = false;
    TipoData tipoData = Lancamento;
    QDate inicial, final_;
    CampoTexto campo = Nota;
    QString texto;
    Situacao situacao = NaoPagas;
    int id_fornecedor = 0;
    int id_conta = 0;
};
// The list of the company's payables under the filter (null: no filter line), "now" being the clock's.
core::Result ListaContasPagar(core::Connection &c, int id_empresa, const FiltroContasPagar *filtro,
                              const QDateTime &agora);
QString TextoStatusPagar(int cod_status_pag);

// The name of a supplier of the company, and the description of a live payable account; false when not
// found (with `avisa`, after "<Fornecedor|Conta> não encontrada(o)!").
bool NomeFornecedor(int id_fornecedor, QString &nome, bool avisa);
bool NomeContaPagar(int id_conta, QString &nome, bool avisa);
// The lookups of suppliers (all of the company, or only the live ones) and of live payable accounts.
std::optional<int> BuscaFornecedor(QWidget *owner, bool soAtivos);
std::optional<int> BuscaContaPagar(QWidget *owner);

// The report of the listed rows.
struct RelatorioContasPagar {
    reports::MemTable dados;
    reports::Report relatorio;
};
std::unique_ptr<RelatorioContasPagar> MontaRelatorioContasPagar(const core::Result &lista, const QString &sInfoFiltro);
QString InfoFiltroContasPagar(const FiltroContasPagar &f);

// ---- screens ----

class TfrmControleContasPagar : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmControleContasPagar(QWidget *owner, const core::ArgumentosTela &args = {});

    int id_usuario_contas_pagar = 0;
    int cod_fornecedor = 0, cod_conta = 0;

    QRadioButton *rbTodasDatas, *rbIntervaloDatas;
    QDateEdit *edDataInicial, *edDataFinal;
    QComboBox *cbTipoData, *cbCampoTexto, *cbSituacao;
    QLineEdit *edTexto, *edFornecedor, *edConta;
    QLabel *lbFornecedor, *lbConta;
    QPushButton *btBuscaFornecedor, *btBuscaConta, *btFiltrar;
    QTableWidget *gdContas;
    QLabel *lbDataPagamento, *lbValorPago, *lbResponsavelPagamento, *lbDataCancelamento, *lbResponsavelCancelamento;
    QPushButton *btSair, *btIncluir, *btAlterar, *btCancelar, *btPagamento, *btEstorno, *btRelatorio;

    FiltroContasPagar filtroAtual() const;
    const core::Result &lista() const { return m_lista; }
    // Ticks the row of the id (tests and keyboard use); false when it is not listed.
    bool marca(int id_cpagar, bool marcado = true);
    QList<int> RegistrosSelecionados() const;
    bool ContemStatus(const QList<int> &ids, int status) const;
    bool ContemNaoPago(const QList<int> &ids) const { return ContemStatus(ids, 4); }
    bool ContemPago(const QList<int> &ids) const { return ContemStatus(ids, 7); }
    bool ContemCancelado(const QList<int> &ids) const { return ContemStatus(ids, 2); }

    void btFiltrarClick();
    void btIncluirClick();
    void btAlterarClick();
    void btCancelarClick();
    void btPagamentoClick();
    void btEstornoClick();
    void btRelatorioClick();
    void edFornecedorExit();
    void edContaExit();
    void btBuscaFornecedorClick();
    void btBuscaContaClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void Abre(const FiltroContasPagar *filtro);
    void MostraRodape();
    core::Result m_lista;
    bool m_filtrou = false;
};

class TfrmContasPagarInclusao : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmContasPagarInclusao(QWidget *owner, int id_usuario);

    int id_usuario = 0;
    int cod_fornecedor = 0, cod_conta = 0;
    QVector<Parcela> cdsParcelas;

    QDateEdit *edEmissao;
    QLineEdit *edFornecedor, *edConta, *edNota, *edHistorico, *edValor;
    QLabel *lbFornecedor, *lbConta, *lbTotal;
    QComboBox *cbEspecie;
    QSpinBox *edQuantidade;
    QPushButton *btBuscaFornecedor, *btBuscaConta, *btGerar, *btConfirma, *btFechar;
    QTableWidget *gdParcelas;

    void btGerarClick();
    void btConfirmaClick();
    void edFornecedorExit();
    void edContaExit();

    void reject() override;

private:
    void MostraParcelas();
    void LeParcelas();
    bool m_mostrando = false;
};

class TfrmControleContasPagarEditar : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmControleContasPagarEditar(QWidget *owner, int id_cpagar);

    QDateTimeEdit *edData, *edVencimento;
    QLineEdit *edNota, *edHistorico, *edDocumento, *edFornecedor, *edConta;
    QDoubleSpinBox *edValor;
    QLabel *lbFornecedor, *lbConta;
    QComboBox *cbEspecie;

    void btSalvarClick() override;
    void btCancelarClick() override;

protected:
    void qrCadastroBeforePost() override;
    void showEvent(QShowEvent *ev) override;

private:
    void edFornecedorExit();
    void edContaExit();
    void TrocaCodigo(QLineEdit *ed, QLabel *lb, const QString &coluna, const QString &vazio,
                     bool (*nome)(int, QString &, bool));
};

} // namespace registers
