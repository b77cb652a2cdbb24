#pragma once
// Customers of the current company: the list TfrmConsCliente, the edit form TfrmDetalheCliente (with the
// CNPJ registry fill) and the printed list of every customer.
#include "core/CampoNumero.h"
#include "core/RegistroTelas.h"
#include "core/ResultModel.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace reports {
class DataSource;
class Report;
}

namespace platform {
class CnpjRegistry;
}

namespace registers {

class TfrmDetalheCliente : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // id_cliente 0 starts a new record at once. Needs the logged user's b_acesso_clientes (refused:
    // the message and core::Abort).
    TfrmDetalheCliente(QWidget *owner, int id_cliente);

    // The customer code of the form's row: greater than 0 once saved (also the `cli_001` property).
    int cli_001() const;
    // Presets of a new record set by openers before showing (cli_012, cli_002).
    void definePreset(const QString &coluna, const QVariant &valor);

    QTabWidget *pcPrincipal, *pcFinanceiro;
    QPushButton *btNovoSintegra, *btAtualizarSintegra, *btAtivar, *btBloquear, *btDesbloquear;
    QPushButton *btCredito, *btDebito, *btMaisPonto, *btMenosPonto;
    QPushButton *btBuscaCep, *btBuscaCidade, *btBuscaBairro, *btIncluirBairro, *btEditarBairro, *btBuscaConvenio;
    QLineEdit *edCodigo, *edNome, *edCpfCnpj, *edRgIe, *edCep, *edEndereco, *edNumero, *edComplemento, *edReferencia;
    QLineEdit *edBairro, *edBairroDesc, *edCidade, *edCidadeDesc, *edUF;
    QLineEdit *edTelefone1, *edTelefone2, *edCelular1, *edCelular2, *edCelular3, *edEmail, *edCodFidelidade;
    QLineEdit *edConvenio, *edMotivoBloqueio, *edDiaVencimento, *edDiasAtraso, *edDiasAviso;
    core::CampoNumero *edLimite, *edTaxaJuros;
    QLineEdit *edMae, *edPai, *edConjuge, *edProfissao;
    QComboBox *cbTipoPessoa, *cbSituacaoIE, *cbSexo, *cbSituacaoSpc, *cbEstadoCivil;
    QCheckBox *ckLimiteFiado;
    QDateTimeEdit *edNascimento, *edDataCadastro, *edDataConsultaSpc;
    QPlainTextEdit *memObservacao, *memObservacao2;
    QLabel *lbStatus, *lbStatusBloqueio, *lbSaldo, *lbPontos, *lbConvenioDesc, *lbTotalHistorico;
    QTableView *grHistorico, *grProdutos, *grReceber, *grRecebidas;
    core::ResultModel *qrHistorico, *qrProdutos, *qrReceber, *qrRecebidas;
    QAction *acReimprimirCupom;
    QString sCaptcha;

    void btNovoClick() override;
    void btSalvarClick() override;
    void btExcluirClick() override;
    void btNovoSintegraClick();
    void btAtualizarSintegraClick();
    void btAtivarClick();
    void btBloquearClick();
    void btDesbloquearClick();
    void btMaisPontoClick();
    void btMenosPontoClick();
    void btCreditoClick();
    void btDebitoClick();
    void btBuscaCepClick();
    void btBuscaCidadeClick();
    void btBuscaBairroClick();
    void btIncluirBairroClick();
    void btEditarBairroClick();
    void btBuscaConvenioClick();
    void acReimprimirCupomExecute();

    // Field reactions (run when the field's value changes).
    void cli_002Change();
    void tipo_pessoaChange();
    void cli_004Change();
    void cep_002Change();
    void cid_001Change();
    void bai_001Change();
    void sit_001Change();

    // Fills the record from the registry's last answer.
    void PreencheSintegra(const platform::CnpjRegistry &r);

protected:
    void qrCadastroNewRecord() override;
    void showEvent(QShowEvent *ev) override;

private:
    void AtualizaBotoes();
    void AbreFinanceiro();
    void LancaMovimento(const QString &tipo);
    bool ObtemCaptcha();
    bool ConsultaSintegra(const QString &cnpj);
    void AtualizaVisibilidadeSintegra();
    void AtualizaConvenioDesc();
    void ReabreCliente();
    int m_deltaPontos = 0;
};

class TfrmConsCliente : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TfrmConsCliente(QWidget *owner, const core::ListaTabelaUnica &lista);
    QPushButton *btImprimir;
    void btNovoClick();
    void btAbrirRegistroClick();
    void btImprimirClick();
};

// The ribbon's list with the searchable fields of this list: every visible column but "Status", "Nome" first.
core::ListaTabelaUnica listaCliente(core::ListaTabelaUnica l);

// "RELATÓRIO DE TODOS OS CLIENTES": every customer row ordered by name, with "Quantidade:" at the end.
// The data source must outlive the report.
std::unique_ptr<reports::Report> relatorioClientes(const reports::DataSource *dados);
// The rows of that report.
core::Result dadosRelatorioClientes(core::Connection &c);

} // namespace registers
