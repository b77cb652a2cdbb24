/*
 * Declares the edit window for one product, which spreads a single set of records over tabbed
 * pages. Three table records hold the product, its promotion and its sizes, each paired with a
 * binding object that joins it to widgets. Page builders and list loaders are private, while the
 * widgets, records and click, change and exit handlers are public, so code outside the class can
 * drive the form without real input events. Private state keeps the last ingredient and option
 * found, the pictures and chart slices on show, and the values the product had when editing began.
 */
#pragma once
// TfrmDetalheProduto: the product edit form ("Cadastro de produtos") with its nine pages.
#include "core/CampoNumero.h"
#include "core/Registro.h"
#include "core/uModelo.h"
#include "registers/Produto.h"

#include <QHash>

#include <functional>

// Forward declarations are enough here because the class holds these widgets by pointer only; code
// that calls their methods needs the full Qt headers.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

// Declared at global scope, where Qt 6 keeps its chart classes. Qt 5 has them in the QtCharts
// namespace, where this line would name a different type.
class QChartView;

namespace registers {

class TfrmDetalheProduto : public core::TfrmModelo {
    Q_OBJECT
public:
    // id_material 0 opens the form on a new product. Throws core::Abort when the user may not open products.
    TfrmDetalheProduto(QWidget *owner, int id_material);
    // As an override it relies on a virtual base destructor, so the form can be deleted through a
    // base pointer.
    ~TfrmDetalheProduto() override;

    // Whether the product list that opens the form is in combo mode (its `tela` 1); empty: no list.
    static std::function<bool()> &modoComboDaLista();

    // Declared before the bindings below on purpose of lifetime: members are destroyed in reverse
    // order, so each binding goes away while its record still exists. Keep this order when adding
    // a pair.
    core::RegistroTabela qrProduto, qrPromocao, qrTamanhos;
    core::Vinculos dsProduto, dsPromocao, dsTamanhos;
    bool bNovoReg = false;
    QString pasta_imagens;
    int id_produto_combo = 0;

    // The widget pointers from here down have no initial value. Code that runs during
    // construction, such as a change handler fired while a list is being filled, must not touch a
    // widget that has not been created yet.
    QTabWidget *pcPrincipal;
    QWidget *tsDadosCadastrais, *tsFiscal, *tsComposicao, *tsOpcionais, *tsImagem, *tsGrafico, *tsPromocao, *tsCombo, *tsIfood;
    QPushButton *btMovEstoque, *btNovo, *btEditar, *btExcluir, *btSalvar, *btCancelar;

    // "Dados cadastrais"
    QLineEdit *edId, *edCodigo, *edDescricao, *edReferencia, *edFornecedor, *edNomeFornecedor, *edEstoque,
        *edTempoProducao, *edDescontoQtde, *edDiasValidade;
    core::CampoNumero *edEstoqueMinimo, *edEstoqueMaximo, *edDescontoValor, *edTara;
    QCheckBox *ckSituacao, *ckAlterarPreco, *ck70pc, *ckIsentoTaxa, *ckTaxaServico, *ckFracionado, *ckPesoBalanca,
        *ckExportaBalanca, *ckUtilizaCombo;
    QComboBox *cbCategoria, *cbUnidade, *cbSetor, *cbTipoProducao, *cbImpressora1, *cbImpressora2, *cbTipoDesconto;
    QPushButton *btBuscaFornecedor, *btIncluirFornecedor, *btIncluirCategoria, *btIncluirUnidade;
    QLabel *lbUltimaAlteracao;
    QGroupBox *gbEstoque;
    // prices (the second set on "Composição" mirrors the first)
    core::CampoNumero *edCusto, *edMargem, *edVenda, *edCustoIngr, *edCusto2, *edMargem2, *edVenda2, *edCustoIngr2,
        *edValorPrazo, *edValorAtacado;
    QLabel *lbValorPrazo, *lbValorAtacado;
    QCheckBox *ckVendaTamanho;
    QComboBox *cbTamanhoPadrao;
    QGroupBox *gbTamanhos;
    // Prices and names are parallel arrays of five, so a size is addressed by the same index, 0 to
    // 4, in both.
    core::CampoNumero *edPrecoTamanho[5];
    QLineEdit *edNomeTamanho[5];
    // happy hour
    QGroupBox *gbHappyHour, *gbHHDias, *gbHHTipos;
    // Seven day boxes and five type boxes, the same dimensions as ckDia and ckTipoVenda on the
    // promotion page.
    QCheckBox *ckHHAtivar, *ckHHDia[7], *ckHHTipo[5];
    QTimeEdit *edHHInicial, *edHHFinal;
    core::CampoNumero *edHHValor;
    QLabel *lbHHInicial, *lbHHFinal, *lbHHValor;

    // "Informações Fiscais"
    QLineEdit *edNcm, *edCest, *edAnp;
    core::CampoNumero *edIcms, *edPis, *edCofins;
    QPushButton *btBuscaNcm, *btBuscaCest, *btPreset[4];
    QComboBox *cbOrigem, *cbCst, *cbCsosn, *cbCstPis, *cbCstCofins, *cbCfop[6];

    // "Composição"
    QLineEdit *edCodIngrediente;
    core::CampoNumero *edQtdIngrediente;
    QLabel *lbDescIngrediente, *lbUnidadeIngrediente, *lbCustoIngrediente;
    QPushButton *btBuscaIngrediente, *btInserirItem;
    QTableWidget *gridIngredientes;
    // "Opcionais"
    QLineEdit *edCodOpcional;
    QLabel *lbDescOpcional, *lbValorOpcional;
    QPushButton *btBuscaOpcional, *btInserirOpcional;
    QTableWidget *gridOpcionais;
    // "Combo"
    QLineEdit *edCodCombo;
    core::CampoNumero *edQtdCombo, *edCustoCombo, *edVendaCombo;
    QLabel *lbDescCombo;
    QPushButton *btBuscaCombo, *btInserirCombo;
    QTableWidget *gridCombo;

    // "Imagem do produto"
    QListWidget *gridImagens;
    QLabel *imgSelecionada, *lbInfoImagens;
    QPushButton *btAbrirPasta;
    // "Gráfico de vendas"
    QChartView *chartVendas;
    QLabel *lbSemDados;
    // "Promoção"
    QGroupBox *gbDias, *gbTipoVenda, *gbTipoDesconto, *gbDescontos, *gbDia[7];
    QCheckBox *ckDia[7], *ckTipoVenda[5];
    QRadioButton *rbPercentual, *rbValor;
    QLabel *lbLinhaDesconto[6];
    // Forty-two fields: the first index runs over the seven days, like gbDia and ckDia, and the
    // second over the six rows, like lbLinhaDesconto. The last field is edDesconto[6][5].
    core::CampoNumero *edDesconto[7][6];
    // "Ifood"
    QLineEdit *edDescricaoIfood;
    QLabel *imgFotoCardapio;
    QComboBox *cbServePessoas;
    QCheckBox *ckRestricao[8];
    QPushButton *btCarregarFoto, *btGrupo;

    // Handlers
    void btNovoClick();
    void btEditarClick();
    void btSalvarClick();
    void btCancelarClick();
    void btExcluirClick();
    void btMovEstoqueClick();
    void edCodigoExit();
    void ckSituacaoClick();
    void edFornecedorExit();
    void btBuscaFornecedorClick();
    void btIncluirFornecedorClick();
    void btIncluirCategoriaClick();
    void btIncluirUnidadeClick();
    void cbSetorChange();
    void edCustoChange();
    void edMargemChange();
    void edVendaChange();
    void edPrecoTamanhoChange(int indice);
    void cbTamanhoPadraoChange();
    void ckVendaTamanhoClick();
    void ckHHAtivarClick();
    void btPresetClick(int indice);
    void btBuscaNcmClick();
    void btBuscaCestClick();
    void edNcmExit();
    void edCodIngredienteExit();
    void btBuscaIngredienteClick();
    void btInserirItemClick();
    // Takes the id of the composition entry, not a grid row, so the call stays valid when the grid
    // is reordered. The combo counterpart is keyed by product id instead.
    void btExcluirIngredienteClick(int id_composicao);
    void edCodOpcionalExit();
    void btBuscaOpcionalClick();
    void btInserirOpcionalClick();
    void btExcluirOpcionalClick(int id_opcional);
    void edCodComboExit();
    void btBuscaComboClick();
    void btInserirComboClick();
    void btExcluirComboClick(int id_produto);
    void gridImagensClick(int linha);
    void btAbrirPastaClick();
    void btCarregarFotoClick();
    void btGrupoClick();
    void ckDiaClick();
    void pcPrincipalChange(int pagina);

    // The pictures of the folder (full paths) and the chart's slices, as shown.
    QStringList imagens() const { return m_imagens; }
    // Both getters return by value. Qt containers share their data until one side changes, so the
    // call is cheap and the caller's copy does not follow later reloads.
    QList<FatiaVendas> fatiasGrafico() const { return m_fatias; }

protected:
    void showEvent(QShowEvent *ev) override;
    // QDialog sends both the Esc key and the window's close button through reject, so this one
    // override covers both ways of leaving the form.
    void reject() override;

private:
    void montaDadosCadastrais();
    void montaFiscal();
    void montaComposicao();
    void montaOpcionais();
    void montaImagem();
    void montaGrafico();
    void montaPromocao();
    void montaCombo();
    void montaIfood();
    void carregaListas();
    void carregaCategorias();
    void carregaUnidades();
    void montaListaTamanhoPadrao();
    void carregaImagens();

    void abreProduto(int id);
    void aoAbrirProduto();
    void lePromocaoDoProduto();
    void iniciaPromocao();
    void AplicaEstado();
    void AjustaPromocao();
    void rotuloSituacao();
    void carregaManuais();
    void gravaManuais();
    void espelhaPrecos();
    // The rule gets the prices by non-const reference and returns nothing: its result is whatever
    // it leaves in that object.
    void aplicaPrecos(const std::function<void(PrecosProduto &)> &regra);
    void focaRecusa(const Recusa &r);
    void recusa(const Recusa &r, QWidget *pagina);
    bool editandoExistente() const;
    void leIngredientes();
    void leOpcionais();
    void leCombo();
    void regraComposicao();
    void regraTotaisCombo();
    void limpaEntradaCombo();
    void leGrafico();
    void mostraImagemGravada();
    void defineFornecedor(const QVariant &id);
    void mostraEstoqueSetor();
    void mostraFoto();
    // An empty optional means that no ingredient is currently found, which keeps that case apart
    // from a found one whose values are zero. The same holds for m_opcional.
    std::optional<IngredienteEncontrado> m_ingrediente;
    std::optional<OpcionalEncontrado> m_opcional;
    QStringList m_imagens;
    QList<FatiaVendas> m_fatias;
    // Keyed by widget address, so an entry has meaning only while that combo box exists.
    QHash<QComboBox *, QString> m_listasCodigo; // fiscal code lists with "(Nenhum)" first
    QHash<QString, QVariant> m_originais; // the product's values when the edit began
    bool m_mostrado = false;
    bool m_modoCombo = false;
};

} // namespace registers
