#pragma once
// Sending a sale's items to production (EnviarCozinha) and the reprint dialog TfrmControleMesaImpressaoCozinha,
// where a supervisor picks the items printed again with their quantity, note and printer.
#include "core/Currency.h"
#include "core/uModelo.h"

#include <QList>
#include <QString>

class QTableWidget;

namespace core {
class Connection;
}

namespace tables {

// One row of the reprint list (cdsVendaItem).
struct ItemImpressaoCozinha {
    int ordem_item = 0;
    int nro_item = 0;
    QString descricao_item;
    QString observacao;
    core::Quantity qtdevenda;
    core::Quantity quantidade_impressao;
    int ite_013 = 0;
    QString ite_008 = QStringLiteral("N");
    QString ite_011 = QStringLiteral("N");
    bool b_producao = true;
    bool b_entregue = false;
    int id_empresa = 0, id_venda = 0, id_material = 0;
};

// The printers offered in the list: 0 "(NENHUMA)", then 1 to 7.
QStringList NomesImpressorasCozinha();

class TfrmControleMesaImpressaoCozinha : public core::TfrmModelo {
    Q_OBJECT
public:
    // temporario false: the list is read from the database for the sale and the session's company;
    // true: built from the caller's list (a quantity to print not above 0 becomes the sold quantity).
    TfrmControleMesaImpressaoCozinha(QWidget *sender, int id_venda, bool temporario,
                                     const QList<ItemImpressaoCozinha> &DataSetItensTemp = {});

    QList<ItemImpressaoCozinha> cdsVendaItem;
    QTableWidget *grdItens = nullptr;
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;
    int Tag = 0;

    // Columns of the grid.
    enum Coluna { colOrdem, colDescricao, colObservacao, colQtde, colQtdeImpressao, colImpressora, colImprimir };

    void btSalvarClick();
    void btCancelarClick();
    // Writes the rows back to vendaitem in one transaction.
    void GravaItens(core::Connection &c) const;

private:
    void preencheGrade();
    void leGrade();
};

// Sends the sale: with reimpressao, asks the supervisor password (right b_permite_reimpressao_mesa_comanda) and,
// when confirmed, shows the reprint dialog and writes its rows back; then marks every item not yet printed to
// print, runs the production pass at once and recomputes the sale total. Without items nothing is sent (with
// reimpressao the user is told).
void EnviarCozinha(core::Connection &c, int id_venda, bool reimpressao, QWidget *owner = nullptr);
// Runs the production-print pass at once.
void ImprimeProducaoAgora();

} // namespace tables
