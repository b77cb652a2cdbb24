#pragma once
// TfrmTransferenciaestoque: moves quantities of several products, or of several ingredients, from one stock
// sector to another in one operation, previews the signed receipt and lists past transfers.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"

#include <QDateTime>
#include <vector>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

namespace backoffice {

// One row of a transfer.
struct LinhaTransferencia {
    QString codigo, descricao, estoque_origem, estoque_destino, tipo_material;
    int id_estoque_origem = 0, id_estoque_destino = 0, id_produto = 0;
    core::Quantity qtd_estoque_transferido;
    core::Currency valor_total_produto;
    bool utiliza_combo = false;
};

// The receipt of a transfer at `colunas` columns, in the receipt printer's tag mark-up.
QString TextoTransferencia(const QString &origem, const QString &destino, const QString &responsavel,
                           const QDateTime &data, const std::vector<LinhaTransferencia> &linhas, int colunas);

// The cashier printer's width: COLUNAS of its layout file, 48 without the file or the key.
int ColunasImpressoraCaixa();

class TfrmTransferenciaestoque : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks for a user holding b_permite_transferencia_estoque unless the menu already did; throws core::Abort
    // when nobody authorises.
    explicit TfrmTransferenciaestoque(const core::ArgumentosTela &args);

    // An item of the origin sector.
    struct Item {
        int id = 0;
        QString descricao, codigo, tipo;
        core::Quantity quantidade;
        core::Currency preco;
        bool combo = false;
    };

    QTabWidget *pgPrincipal;
    QButtonGroup *rgTipoEstoque; // 0 "PRODUTOS", 1 "INGREDIENTES"
    QComboBox *cbSetorOrigem, *cbSetorDestino;
    QDateEdit *dtpData;
    QTimeEdit *dtpHora;
    QLineEdit *edCodigo;
    core::CampoNumero *edQuantidade;
    QLabel *lblDescricao;
    QPushButton *btBuscaProduto, *btInserir;
    QTableWidget *grdItens, *grdTransferir;
    QPushButton *btNovo, *btConfirmar, *btCancelar;
    // History tab ("ITENS TRANSFERIDOS").
    QComboBox *cbFiltroSetorOrigem;
    QDateEdit *dtpFiltrodata;
    QButtonGroup *rgFiltroTipoEstoque;
    QPushButton *btPesquisar;
    QTableWidget *grdHistorico, *grdHistoricoItens;

    void btNovoClick();
    void btInserirClick();
    void btConfirmarClick();
    void btCancelarClick();
    void btBuscaProdutoClick();
    void btPesquisarClick();
    void excluiLinha(int linha);
    // Reloads the items of the origin sector for the kind chosen.
    void CarregaItens();
    // The history's lower grid for a transfer of the upper grid.
    void MostraItensHistorico(int linha);

    const std::vector<LinhaTransferencia> &lista() const { return m_lista; }
    const std::vector<Item> &itensFiltrados() const { return m_filtrados; }
    int colunas() const { return m_colunas; }
    int usuario() const { return m_usuario; }

protected:
    // Entering the quantity sets it to 1.
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void estadoOcioso();
    void filtraItens();
    void mostraLista();
    QString tipoItem() const;

    int m_usuario = 0, m_colunas = 48;
    QString m_responsavel;
    std::vector<Item> m_itens, m_filtrados;
    std::vector<LinhaTransferencia> m_lista;
    QStringList m_chavesHistorico;
};

} // namespace backoffice
