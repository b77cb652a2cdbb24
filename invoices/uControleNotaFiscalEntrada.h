#pragma once
// TfrmControleNotaFiscalEntrada ("Nota Fiscal de Entrada"): the incoming invoices of the company, with their
// filter, the editor, deletion, the launch into stock and payables, the XML import and the screen of the
// NF-e addressed to the company.
#include "core/ResultModel.h"
#include "core/uModelo.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace invoices {

class TfrmControleNotaFiscalEntrada : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks the "b_acesso_nfe" confirmation unless the caller already did (`usuarioConfirmado` above 0);
    // a refusal throws core::Abort.
    explicit TfrmControleNotaFiscalEntrada(QWidget *owner, int usuarioConfirmado = 0);

    int id_usuario_nota = 0;
    int id_setor_estoque = 1;
    int cod_fornecedor_filtro = 0;
    int cfop_filtro = 0;

    QComboBox *cbFiltroData, *cbFiltroSituacao;
    QDateTimeEdit *dtpDataInicial, *dtpDataFinal;
    QLineEdit *edCodFornecedor, *edCFOP;
    QLabel *lbFornecedor, *lbCFOP;
    QPushButton *btBuscaFornecedor, *btBuscaCFOP, *btPesquisar, *btManifesto, *btImportarXML, *btLancarNota,
        *btAlterar, *btExcluir, *btIncluir, *btSair;
    QTableView *cxGrid1;
    core::ResultModel *qrNotas;

    void btPesquisarClick();
    void edCodFornecedorExit();
    void edCFOPExit();
    void acBuscaFornecedor();
    void acBuscaCFOP();
    void btIncluirClick();
    void btAlterarClick();
    void btExcluirClick();
    void btLancarNotaClick();
    void btImportarXMLClick();
    void btManifestoClick();

private:
    // Id, number and status of the selected invoice; false (with its message) when none is selected.
    bool selecionada(int &id, int &numero, int &situacao);
    void abreEditor(int id);
};

} // namespace invoices
