#pragma once
// TfrmAjusteestoque: a list of stock corrections (entries and exits with a note) of products or of
// ingredients, written together by an authorised user.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace backoffice {

class TfrmAjusteestoque : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks for a user holding b_permite_transferencia_estoque unless the menu already did; throws core::Abort
    // when nobody authorises.
    explicit TfrmAjusteestoque(const core::ArgumentosTela &args);

    struct Linha {
        QString codigo, descricao, setor, tipo_material, tipo_movimento, observacao;
        core::Quantity quantidade;
        int id_codigo = 0, id_setor = 0;
    };

    QButtonGroup *rgTipoestoque, *rgTipomovimento; // ids 0 ("PRODUTOS", "ENTRADA") and 1
    QComboBox *cbsetororigem;
    QDateEdit *dtpData;
    QLineEdit *edCodProduto, *edObservacao;
    core::CampoNumero *edQuantidade;
    QPushButton *btBuscaProduto, *btInserir;
    QLabel *lblDescricao;
    QTableWidget *grdLista;
    QPushButton *btNovo, *btCancelar, *btSalvar, *btSair;

    void btNovoClick();
    void btCancelarClick();
    void btSalvarClick();
    void btSairClick();
    void btInserirClick();
    void btBuscaProdutoClick();
    void edCodProdutoExit();
    // The row's delete button.
    void excluiLinha(int linha);

    const std::vector<Linha> &lista() const { return m_lista; }
    int usuario() const { return m_usuario; }

private:
    void estadoOcioso();
    void mostraLista();
    QString tipoItem() const;

    int m_usuario = 0, m_idItem = 0;
    std::vector<Linha> m_lista;
};

} // namespace backoffice
