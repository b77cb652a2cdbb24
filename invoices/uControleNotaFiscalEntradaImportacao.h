#pragma once
// TfrmControleNotaFiscalEntradaImportacao: a supplier's NF-e XML read into the import rows, matched to the
// registers, corrected by the user, completed with what is missing, then written and launched.
#include "core/uModelo.h"
#include "invoices/ImportacaoNFe.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace nfe {
class TDAZuNFe;
}

namespace invoices {

class TfrmControleNotaFiscalEntradaImportacao : public core::TfrmModelo {
    Q_OBJECT
public:
    // Opens for the user given when that user holds "b_acesso_nfe" and is active, or `jaConfirmado`;
    // otherwise asks the supervisor confirmation. A refusal throws core::Abort.
    TfrmControleNotaFiscalEntradaImportacao(QWidget *owner, int id_usuario_nota, bool jaConfirmado = false);
    ~TfrmControleNotaFiscalEntradaImportacao() override;

    int id_usuario_nota;
    bool inserir_custos_impostos_importacao_nfe = false;
    bool bAplicouMargem = false;
    bool CalculandoMargemValorVenda = false;
    std::unique_ptr<nfe::TDAZuNFe> DAZuNFe1;
    NotaImportacao nota;
    // The file "Selecionar" offers first: the last file converted from the portal page.
    QString arquivoProposto;

    QLineEdit *edCaminhoXML, *edNumero, *edSerie, *edCfop, *edNaturezaOperacao, *edDataEmissao, *edFornecedorRazao,
        *edFornecedorCnpj, *edFornecedorUf, *edChaveAutorizacao, *edValorProdutos, *edValorFrete, *edValorSeguro,
        *edValorDesconto, *edValorDespesas, *edValorIpi, *edValorBaseIcms, *edValorIcms, *edValorIcmsSub,
        *edValorTotal, *cxDBMargem, *cxDBValorVenda, *edNumeroFatura, *edTransportadorRazao, *edTransportadorCnpj,
        *edTransportadorIe, *edQuantidadeVolumes, *edEspecie, *edMarca, *edNumeroVolumes, *edPesoLiquido, *edPesoBruto,
        *edPlaca, *edPlacaUf, *edRntc;
    QComboBox *cbTipoPagamento, *cbModalidade;
    QPlainTextEdit *meInfoComplementar;
    QPushButton *btAdicionarItem, *btFornecedor, *btTransportador, *btnAplicarMargem, *AdvGlowButton1, *BtnConverte,
        *btBuscaCodigo, *btBuscaCategoria, *btnImportarNFe, *btImportarCadastros, *bnDownloadXML;
    QCheckBox *CbValordeVenda;
    QTabWidget *pcAbas;
    QTableWidget *cxGrid1, *grDocRef, *grDuplicatas;

    // Grid columns of the items.
    enum Coluna { cEncontrado, cItem, cCodigo, cDescricao, cCfop, cQuantidade, cFator, cValorUnitario, cValorTotal,
                  cTipoItem, cCodRef, cDescricaoInterna, cCategoria, cTotalColunas };

    // Loads a file as "Selecionar" does after the file was chosen.
    void carregaArquivo(const QString &caminho);
    // A file converted by the portal page screen: loaded without matching.
    void carregaArquivoConvertido(const QString &caminho);
    int itemAtual() const;
    void btAdicionarItemClick();
    void alteraCodigoInterno(int linha, const QString &codigo);
    void alteraTipoItem(int linha, const QString &tipo);
    void alteraFatorConversao(int linha);
    void alteraCategoria(int linha, const QString &categoria);
    void cxDBMargemChange();
    void cxDBValorVendaChange();
    void btnAplicarMargemClick();
    void AdvGlowButton1Click();
    void BtnConverteClick();
    void acBuscaCodigo();
    void acBuscaCategoria();
    void btImportarCadastrosClick();
    void btnImportarNFeClick();
    void bnDownloadXMLClick();

private:
    void mostraNota();
    void mostraItens();
    void mostraItemAtual();
    void leCabecalho();
    void itemEditado(int linha, int coluna);
    bool m_mostrando = false;
};

} // namespace invoices
