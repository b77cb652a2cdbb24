/*
 * Lets a user choose which items of a sale are printed again for production, and sends the sale's
 * unprinted items to the printers. The sending routine can open the dialog first: the constructor
 * fills a list of items, the grid shows it, saving copies the grid back into the list, and a
 * separate call writes the list to vendaitem. Two text flags carry the state: ite_008 'N' means
 * not yet printed, and ite_011 'S' marks the item to print. The order matters: dialog rows are
 * written before the unprinted items are marked, and the marks are set before the production pass
 * runs.
 */
#include "tables/uControleMesaImpressaoCozinha.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/uMenu.h"
#include "core/uPadrao.h"
#include "settings_print/ImpressaoProducao.h"
#include "tables/VendaMesa.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using core::Quantity;

// The position in this list is the number stored in ite_013, so "Cozinha" is 2. Reordering the
// names would change the printer of items already saved, and an added name also needs the upper
// bound 7 in preencheGrade raised.
QStringList NomesImpressorasCozinha()
{
    return {QStringLiteral("(NENHUMA)"), QStringLiteral("Balcão"),  QStringLiteral("Cozinha"), QStringLiteral("Bar"),
            QStringLiteral("Salão"),     QStringLiteral("Ambiente"), QStringLiteral("EXTRA 1"), QStringLiteral("EXTRA 2")};
}

// Both sources end in cdsVendaItem before the grid is built, so the rest of the form does not
// depend on where the rows came from. The caller's list is copied row by row and is not changed by
// the edits.
TfrmControleMesaImpressaoCozinha::TfrmControleMesaImpressaoCozinha(QWidget *sender, int id_venda, bool temporario,
                                                                   const QList<ItemImpressaoCozinha> &DataSetItensTemp)
    : TfrmModelo(sender)
{
    setWindowTitle(QStringLiteral("Controle Mesa - Impressão à Cozinha"));
    const int emp = core::RecProj().iEmp;
    if (temporario) {
        int ordem = 0;
        for (ItemImpressaoCozinha it : DataSetItensTemp) {
            it.ordem_item = ++ordem;
            if (it.quantidade_impressao <= Quantity())
                it.quantidade_impressao = it.qtdevenda;
            cdsVendaItem << it;
        }
    } else {
        // The sit_001 = 4 filter is the one EnviarCozinha counts with, so the dialog lists the
        // same items. The left join keeps an item whose product row is missing.
        const core::Result r = core::conexao().exec(QStringLiteral(
            "select vi.ite_001, vi.mat_001, ") + settings_print::SqlProdutoComTamanho(QStringLiteral("vi"), QStringLiteral("m"))
            + QStringLiteral(" as descricao, "
            "  coalesce(vi.ite_006, '') as obs, coalesce(vi.ite_002, 0) as qtd, coalesce(vi.quantidade_impressao, 0) as qtd_imp, "
            "  coalesce(vi.ite_013, 0) as ite_013, coalesce(vi.ite_008, 'N') as ite_008 "
            "from vendaitem vi left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            "left join desc_tamanho_material dt on dt.id_empresa = vi.emp_001 "
            "where vi.ven_001 = :v and vi.emp_001 = :emp and vi.sit_001 = 4 order by vi.ite_001"),
            core::Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("emp"), emp}});
        for (int i = 0; i < r.rowCount(); ++i) {
            auto f = [&](const char *n) { return r.field(i, QLatin1String(n)); };
            ItemImpressaoCozinha it;
            // This is only the number shown in the first column; nro_item is the key GravaItens
            // updates by.
            it.ordem_item = i + 1;
            it.nro_item = f("ite_001").asInt();
            it.id_material = f("mat_001").asInt();
            it.descricao_item = f("descricao").asString();
            it.observacao = f("obs").asString();
            it.qtdevenda = f("qtd").asQuantity();
            // A stored zero counts as "not set": with 3 sold and 0 stored the row offers 3, with 1
            // stored it offers 1.
            it.quantidade_impressao = f("qtd_imp").asQuantity().isZero() ? it.qtdevenda : f("qtd_imp").asQuantity();
            it.ite_013 = f("ite_013").asInt();
            it.ite_008 = f("ite_008").asString();
            // The tick starts as the opposite of "printed": ite_008 'N' gives 'S' and a ticked
            // row, while an item already printed starts unticked.
            it.ite_011 = it.ite_008 == QLatin1String("N") ? QStringLiteral("S") : QStringLiteral("N");
            it.id_empresa = emp;
            it.id_venda = id_venda;
            cdsVendaItem << it;
        }
    }

    auto *raiz = new QVBoxLayout(pnPrincipal);
    grdItens = new QTableWidget(pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setColumnCount(7);
    grdItens->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Produto"), QStringLiteral("Observação"),
                                         QStringLiteral("Qtde."), QStringLiteral("Qtde. Impressão"), QStringLiteral("Impressora"),
                                         QStringLiteral("Imprimir")});
    grdItens->horizontalHeader()->setSectionResizeMode(colDescricao, QHeaderView::Stretch);
    raiz->addWidget(grdItens);
    preencheGrade();
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    core::conecta(btSalvar, this, &TfrmControleMesaImpressaoCozinha::btSalvarClick);
    core::conecta(btCancelar, this, &TfrmControleMesaImpressaoCozinha::btCancelarClick);
    resize(760, 420);
}

// Row i of the grid is item i of cdsVendaItem. leGrade reads back by the same position, so the
// rows must not be sorted or removed on the screen.
void TfrmControleMesaImpressaoCozinha::preencheGrade()
{
    grdItens->setRowCount(int(cdsVendaItem.size()));
    for (int i = 0; i < cdsVendaItem.size(); ++i) {
        const ItemImpressaoCozinha &it = cdsVendaItem[i];
        auto fixo = [&](int col, const QString &texto) {
            auto *c = new QTableWidgetItem(texto);
            c->setFlags(c->flags() & ~Qt::ItemIsEditable);
            grdItens->setItem(i, col, c);
        };
        fixo(colOrdem, QString::number(it.ordem_item));
        fixo(colDescricao, it.descricao_item);
        grdItens->setItem(i, colObservacao, new QTableWidgetItem(it.observacao));
        fixo(colQtde, it.qtdevenda.toBr(3));
        grdItens->setItem(i, colQtdeImpressao, new QTableWidgetItem(it.quantidade_impressao.toBr(3)));
        auto *impressora = new QComboBox(grdItens);
        impressora->addItems(NomesImpressorasCozinha());
        // A stored number outside the list is clamped, 9 to 7 and -1 to 0, and saving then writes
        // the clamped number.
        impressora->setCurrentIndex(qBound(0, it.ite_013, 7));
        grdItens->setCellWidget(i, colImpressora, impressora);
        auto *imprimir = new QTableWidgetItem;
        // The cell can be ticked, but its text cannot be edited.
        imprimir->setFlags((imprimir->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        imprimir->setCheckState(it.ite_011 == QLatin1String("S") ? Qt::Checked : Qt::Unchecked);
        grdItens->setItem(i, colImprimir, imprimir);
    }
}

void TfrmControleMesaImpressaoCozinha::leGrade()
{
    for (int i = 0; i < cdsVendaItem.size(); ++i) {
        ItemImpressaoCozinha &it = cdsVendaItem[i];
        it.observacao = grdItens->item(i, colObservacao)->text();
        // Text that does not parse as a quantity leaves the row's earlier value in place, with no
        // message.
        const auto q = Quantity::parse(grdItens->item(i, colQtdeImpressao)->text());
        if (q)
            it.quantidade_impressao = *q;
        it.ite_013 = static_cast<QComboBox *>(grdItens->cellWidget(i, colImpressora))->currentIndex();
        // Ticking "Imprimir" makes the item count as not printed, so the next sending prints it again.
        if (grdItens->item(i, colImprimir)->checkState() == Qt::Checked) {
            it.ite_011 = QStringLiteral("S");
            it.ite_008 = QStringLiteral("N");
        } else {
            // ite_008 stays as loaded, so an item already printed and left unticked is passed over
            // by the marking in EnviarCozinha.
            it.ite_011 = QStringLiteral("N");
        }
    }
}

void TfrmControleMesaImpressaoCozinha::btSalvarClick()
{
    // GravaItens writes from the list, not from the widgets, so the grid has to be read before the
    // dialog closes.
    leGrade();
    Tag = 1;
    accept();
}

// The grid is not read here, so the edits are dropped, and Tag 0 makes EnviarCozinha skip
// GravaItens.
void TfrmControleMesaImpressaoCozinha::btCancelarClick()
{
    Tag = 0;
    reject();
}

// Every row is written, ticked or not. Rows loaded from the database carry the struct's defaults
// for b_producao and b_entregue, so true and false are what they store.
void TfrmControleMesaImpressaoCozinha::GravaItens(core::Connection &c) const
{
    c.transaction([&] {
        for (const ItemImpressaoCozinha &it : cdsVendaItem)
            c.exec(QStringLiteral("update vendaitem set ite_006 = :obs, quantidade_impressao = :qtd, ite_013 = :imp, ite_011 = :i11, "
                                  "ite_008 = :i08, b_producao = :prod, b_entregue = :ent "
                                  "where emp_001 = :emp and ven_001 = :ven and ite_001 = :ite"),
                   core::Params{{QStringLiteral("obs"), it.observacao},
                                {QStringLiteral("qtd"), QVariant::fromValue(it.quantidade_impressao)},
                                {QStringLiteral("imp"), it.ite_013},
                                {QStringLiteral("i11"), it.ite_011},
                                {QStringLiteral("i08"), it.ite_008},
                                {QStringLiteral("prod"), it.b_producao},
                                {QStringLiteral("ent"), it.b_entregue},
                                {QStringLiteral("emp"), it.id_empresa},
                                {QStringLiteral("ven"), it.id_venda},
                                {QStringLiteral("ite"), it.nro_item}});
    });
}

void EnviarCozinha(core::Connection &c, int id_venda, bool reimpressao, QWidget *owner)
{
    const int emp = core::RecProj().iEmp;
    const core::Params chave{{QStringLiteral("v"), id_venda}, {QStringLiteral("emp"), emp}};
    // Counting first means a sale without items never reaches the password or the dialog.
    const int itens = c.exec(QStringLiteral("select count(*) from vendaitem where ven_001 = :v and emp_001 = :emp and sit_001 = 4"), chave)
                          .field(0, 0)
                          .asInt();
    if (itens == 0) {
        if (reimpressao)
            core::informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    // A refused password or a cancelled dialog skips only the rewriting of the rows; the items
    // still unprinted are sent all the same.
    if (reimpressao) {
        int supervisor = 0;
        if (core::ConfirmacaoSenha(QStringLiteral("b_permite_reimpressao_mesa_comanda"), supervisor)) {
            TfrmControleMesaImpressaoCozinha dlg(owner, id_venda, false);
            core::dialogs().exec(&dlg);
            if (dlg.Tag == 1)
                dlg.GravaItens(c);
        }
    }
    // Runs after GravaItens so that it also catches the items ticked again: a printed item goes
    // from ite_008 'S' to 'N' in the dialog, and here gets ite_011 'S'.
    c.exec(QStringLiteral("update vendaitem set ite_011 = 'S' where ven_001 = :v and emp_001 = :emp and ite_008 = 'N'"), chave);
    ImprimeProducaoAgora();
    AtualizaTotalVenda(c, emp, id_venda);
}

// Without a main form the print service's handler is called directly. With neither present nothing
// runs, and the ite_011 marks stay in the table.
void ImprimeProducaoAgora()
{
    // The pass runs now on this terminal; the main form refuses a nested one, leaving the marks for the next.
    if (core::TfrmMenu *menu = core::frmMenu())
        menu->ImprimePedidosProducao();
    else if (core::servicosMenu().impressaoProducao)
        core::servicosMenu().impressaoProducao->TmImpMobileTimer();
}

} // namespace tables
