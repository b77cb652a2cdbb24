#pragma once
// Suppliers: the list TfrmConsFornecedor with its printed list, the edit form TfrmDetalheFornecedor, and the
// supplier lookup TfrmBuscafornecedores with its "Cadastra Fornecedor" button.
#include "core/Database.h"
#include "core/uBuscaRegistro.h"
#include "platform/reports/Report.h"
#include "registers/Cadastro.h"

namespace registers {

class TfrmDetalheFornecedor : public TfrmCadastroRegras {
    Q_OBJECT
public:
    TfrmDetalheFornecedor(QWidget *owner, int id_fornecedor);
    QLineEdit *edCodigo, *edNomeFantasia, *edRazaoSocial, *edCNPJ, *edCPF, *edCep, *edLogradouro, *edBairro,
        *edIdCidade, *edCidade, *edUF, *edDataCadastro;
    QComboBox *cbTipoPessoa;
    QPushButton *btBuscaCep, *btBuscaCidade;
    // Every bound text field by column.
    QLineEdit *campo(const QString &coluna) const;

    void edCNPJExit();
    void edCPFExit();
    void edCepExit();
    void edIdCidadeExit();
    void btBuscaCepClick();
    void btBuscaCidadeClick();

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void AplicaEstado() override;

private:
    // Invalid or duplicate tax id: the question; No clears the field. False when cleared.
    bool ConfereDocumento(QLineEdit *campo, const QString &coluna, const QString &nome, bool valido);
    QHash<QString, QLineEdit *> m_campos;
};

class TfrmConsFornecedor : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsFornecedor(QWidget *owner, const core::ListaTabelaUnica &lista);
    QPushButton *btImprimir;
    void btImprimirClick();
};

// The supplier lookup with its button that registers a new supplier.
class TfrmBuscafornecedores : public core::TfrmBuscaRegistro {
    Q_OBJECT
public:
    TfrmBuscafornecedores(QWidget *owner, const QString &sql_consulta, const QVector<int> &campos_visiveis_grid,
                          const QStringList &descricao_campos, int indice_padrao_filtro, int indice_campo_retorno,
                          const QString &filtro_where = {}, int largura_janela = 0, int altura_janela = 0);
    QPushButton *btCadastraFornecedor;
    void btCadastraFornecedorClick();
};

// "RELATÓRIO DE FORNECEDORES": the company's suppliers by code.
struct RelatorioFornecedores {
    reports::MemTable dados;
    reports::Report relatorio;
};
std::unique_ptr<RelatorioFornecedores> MontaRelatorioFornecedores(core::Connection &c, int id_empresa);

} // namespace registers
