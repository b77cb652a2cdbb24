#pragma once
// TfrmControleMesaItensAcoes: one modal dialog over every active item of a sale, in one of five modes: notes (1),
// discounts (2), cancelling an item (3), optionals (4) and quantities (5). Direct: it reads the items and
// writes the change itself, each confirmation in one transaction. Temporary: the caller binds its own lists
// and reads them back after confirmation; nothing is written or printed.
#include "core/CampoNumero.h"
#include "core/Currency.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace reports {
class Report;
}

namespace tables {

// One row of the item list (cdsVendaItem).
struct ItemAcao {
    int id_empresa = 0, id_venda = 0, nro_item = 0;
    core::Quantity qtdevenda;
    core::Currency vlrvenda;
    QString descricao_item;
    QString observacao;
    QDateTime data_hora_lancamento;
    int cod_status = 0;
    QString status;
    core::Currency desconto;
    core::Currency desconto_perc;
    core::Currency valor_total;      // as stored
    core::Currency valor_total_calc; // after the dialog's discount
    int id_material = 0;
    int item_fracionado = 0;         // 0: a plain item
    core::Currency acrescimo;
    QString tipo_venda;
    QString descricao_mesa;
    int nro_venda = 0;
    QString fracionado;              // "SIM" for a part of a fraction group
    core::Quantity qtdevenda_old;
    QString justificativa_cancelamento;
};

// A chosen optional (cdsVendaItemOpcional) or an available one (qrOpcional: id_opcional, descricao, valor, tipo).
struct OpcionalItem {
    int id_venda = 0, id_empresa = 0;
    int id_vendaitem = 0;
    int id_opcional = 0;
    core::Currency valor;
    QString descricao;
    int tipo = 0;
};

class TfrmControleMesaItensAcoes : public QDialog {
    Q_OBJECT
public:
    enum Modo { Observacao = 1, Desconto = 2, Cancelamento = 3, Opcionais = 4, Quantidade = 5 };

    TfrmControleMesaItensAcoes(QWidget *Sender, int id_venda, int id_usuario, int modoTela, bool ModoTouch,
                               bool ModoTemporario);

    // Temporary mode: the caller's items (and, for mode 4, its optionals).
    void VinculaCDSVendaItem(const QList<ItemAcao> &DatasetItens);
    void PreencheOpcionais(const QList<OpcionalItem> &DatasetOpcionais);

    int gModoTela;
    bool gModoTouch;
    bool gModoTemporario;
    int id_venda;
    int id_usuario_acao;
    QString nNomeUsuario;
    QString sCamImpCaixa;
    bool bImprimeCupomItemCancelado = false;
    bool bExigeJustificativa = false;
    bool bTrabalharTipoOpcionais = false;
    QString sBotaoAcao;
    int item_exclusao = 0;
    bool flag_exclusao_fracionado = false;
    bool flag_calcular = false;
    int Tag = 0;

    QList<ItemAcao> cdsVendaItem;
    QList<OpcionalItem> cdsVendaItemOpcional;
    QList<OpcionalItem> qrOpcional;   // available optionals of the current item's product, after the filter

    QTableWidget *grdItens = nullptr;
    QTabWidget *pcAcoes = nullptr;
    QLineEdit *dbeObs = nullptr;
    QLabel *lbItem = nullptr, *lbProduto = nullptr, *lbQtde = nullptr, *lbValorUnit = nullptr, *lbDescontoItem = nullptr,
           *lbTotal = nullptr;
    core::CampoNumero *edDescontoPercent = nullptr, *edDescontoValor = nullptr, *edQuantidade = nullptr;
    QLabel *lbMotivo = nullptr;
    QLineEdit *dbeObsCancelamento = nullptr;
    QLineEdit *edFiltro = nullptr;
    QTableWidget *grdDisponiveis = nullptr, *grdSelecionados = nullptr;
    QPushButton *btAdicionar = nullptr, *btRemover = nullptr;
    QPushButton *btMassas = nullptr, *btRecheios = nullptr, *btComplementos = nullptr, *btMolhos = nullptr,
                *btCoberturas = nullptr, *btGeral = nullptr;
    QLabel *lbTotalOpcionais = nullptr, *lbItensOpcionais = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    // The current row of the item list (-1 when empty) and moving to another.
    int linhaAtual() const { return m_atual; }
    void posiciona(int linha);

    // Row recalculation (guarded by flag_calcular): the money discount and the total follow the percentage.
    void CalculaLinha(ItemAcao &r);
    // Validations of the fields, as when leaving them.
    void edDescontoPercentExit();
    void edDescontoValorExit();
    void edQuantidadeExit();

    void FiltraOpcionais(const QString &sTipo);
    void edFiltroEnter();
    void btAdicionarClick();
    void btRemoverClick();
    void btConfirmaClick();
    void btCancelarClick();

    // The cancellation receipt of the rows cancelled last (filled by a cancellation).
    std::unique_ptr<reports::Report> RepItemCancelado() const;
    QList<ItemAcao> itensCancelados;
    QString motivoCancelado;

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void abreItens();
    void leConfiguracoes();
    void mostraItens();
    void mostraLinha();
    void mostraOpcionais();
    void categoria(const QString &caption, int tipo);
    void aplicaFiltroBotao();
    void gravaDireto(const ItemAcao &atual);
    QList<OpcionalItem> opcionaisDoItem(int nro_item) const;
    QWidget *criaAba();

    int m_atual = -1;
    bool m_mostrando = false;
    QList<OpcionalItem> m_disponiveis; // before the local filter
};

} // namespace tables
