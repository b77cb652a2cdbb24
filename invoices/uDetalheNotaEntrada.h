/*
 * Declares the two editing screens of incoming invoices: one holds the invoice header with its
 * grids of items, referenced documents and installments, the other edits a single item row. The
 * header screen keeps its data in a record object and ties it to the widgets through a bindings
 * object, and its click, lookup and column handlers work on that shared pair. The item editor
 * builds on the common one-row form and overrides its new-record, before-post, save and cancel
 * steps.
 */
#pragma once
// The incoming invoice editor TfrmDetalheNotaFiscalEntrada and its item editor TfrmDetalheNotaEntradaItem
// (products by code or ingredients).
#include "core/Registro.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"
#include "core/uModeloCadastroSimples.h"
#include "invoices/ApoioTelas.h"
#include "invoices/CalculoNota.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace invoices {

class TfrmDetalheNotaFiscalEntrada : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmDetalheNotaFiscalEntrada(QWidget *sender, int id_usuario_nota, int id_nota_entrada);

    // Members are built in declaration order and destroyed in reverse, so the record has to stay
    // above the bindings that attach to it.
    core::RegistroTabela qrNotaEntrada;
    core::Vinculos DSNotaEntrada;
    int id_usuario_nota;

    // These pointers have no initializer: the constructor must assign them before a binding or a
    // handler reads them.
    QLineEdit *edNumero, *edCfop, *edCfopDescricao, *edCodFornecedor, *edNomeFornecedor, *edCnpjFornecedor,
        *edEnderecoFornecedor, *edChaveAutorizacao, *edValorProdutos, *edValorDesconto, *edValorDespesas, *edValorFrete,
        *edValorSeguro, *edValorTotal, *edNumeroFatura, *edCodTransportador;
    QDateTimeEdit *edDataEmissao, *edDataEntrada;
    QComboBox *cbTipoPagamento, *cbModalidade;
    QPlainTextEdit *meObservacoes;
    QTabWidget *PageControlNFE;
    QTableView *grItens, *grDocs, *grDuplicatas;
    core::ResultModel *qrItens, *qrDocs, *qrDuplicatas;
    // The empty braces start this group zeroed, unlike the plain pointers above, which hold no
    // defined value until they are assigned.
    AbaTransportador transp{};
    QPushButton *btBuscaTransportador;
    QPushButton *btAdicionarItem, *btRemoverItem, *btEditarItem, *btAdicionarDoc, *btRemoverDoc, *btEditarDoc,
        *btAdicionarDuplicata, *btRemoverDuplicata, *btEditarDuplicata, *btBuscaFornecedor, *btBuscaCFOP, *btSalvar,
        *btCancelar;

    void AtualizaTotalNota();
    void btSalvarClick();
    void btCancelarClick();
    void btAdicionarItemClick();
    void btEditarItemClick();
    void btRemoverItemClick();
    void btAdicionarDocClick();
    void btEditarDocClick();
    void btEditarDuplicataClick();
    void btRemoverDocClick();
    void btAdicionarDuplicataClick();
    void btRemoverDuplicataClick();
    void acBuscaFornecedor();
    void acBuscaCFOP();
    void acBuscaTransportador();
    // Takes the column name and not the widget, so a typed change and a lookup's choice can share
    // one handling.
    void campoAlterado(const QString &coluna);
    // A lookup's choice written into its edit, then that field's change handling.
    void escolhe(const std::optional<QVariant> &v, QLineEdit *edit, const QString &coluna);
    // The duplicate-number warning (same supplier and number in the issue year); the save is not blocked.
    void qrNotaEntradanumeroChange();

private:
    void qrNotaEntradaNewRecord();
    void qrNotaEntradaBeforePost();
    void estado();
    void reabreGrades();
    void salvaNota();
    void salvaAntesDeFilho();
    void fornecedorAlterado();
    void cfopAlterado();
    void removeLinha(QTableView *grade, core::ResultModel *m, const QString &tabela);
    // Read from the record on each call, so no second copy of the id can fall out of step with it.
    int idNota() const { return qrNotaEntrada.asInt(QStringLiteral("id_nota_entrada")); }
};

class TfrmDetalheNotaEntradaItem : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheNotaEntradaItem(QWidget *sender, int id_nota, int id_tabela);

    QRadioButton *rbProduto, *rbComposicao;
    QLineEdit *edCodigoMaterial, *edIdComposicao, *edDescricao, *edUnidade, *edCfop, *edCst, *edCsosn, *edQuantidade,
        *edValorUnitario, *edDesconto, *edDespesas, *edTotal, *edPesoBruto, *edPesoLiquido, *edIcmsAliq,
        *edIcmsReducao, *edBaseIcms, *edValorIcms, *edPisAliq, *edCofinsAliq, *edBasePisCofins, *edValorPis,
        *edValorCofins, *edNcm;
    QPushButton *btCadastrarProduto, *btBuscaMaterial, *btBuscaComposicao;

    int regime_empresa = 0;
    QString cfop_nota;
    bool flag_calculando = false;
    bool flag_calcula_bases = false;

    void qrCadastroCalcFields();
    void campoAlterado(const QString &coluna);
    void rgTipoItemClick();
    void btCadastrarProdutoClick();
    void acBuscaMaterial();
    void acBuscaComposicao();
    void btSalvarClick() override;
    void btCancelarClick() override;

protected:
    // These override virtual steps of the base form, so their signatures must follow the base; the
    // override keyword turns a mismatch into a compile error.
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    void materialAlterado();
    void composicaoAlterado();
    void codigoAlterado(const QString &coluna);
    int m_idNota;
    bool m_mostrandoComposicao = false;
};

} // namespace invoices
