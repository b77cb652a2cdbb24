/*
 * Shows the items of one comanda and returns the id of its sale to the caller, without changing
 * the database. Enter in the number field runs the query and puts its result in qrConsultacomanda,
 * which feeds the grid and is also where the import step reads the ids from. F2 or the button asks
 * for confirmation, takes the ids from the selected row, empties the model and accepts. The caller
 * reads Tag first: 1 means that id_comanda_retorno and numero_comanda are filled.
 */
#include "tables/uImportarcomanda.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace tables {

using namespace core;

namespace {

QString reais(const Currency &v)
{
    return QStringLiteral("R$ ") + v.toBr(2, false);
}

} // namespace

TfrmImportarcomanda::TfrmImportarcomanda(QWidget *owner) : TfrmModelo(owner)
{
    // Comes before the widgets are built, since it may abort the constructor.
    VerificaCaixaAberto();
    setWindowTitle(QStringLiteral("Importar comanda"));
    auto *v = new QVBoxLayout(pnPrincipal);
    v->addWidget(new QLabel(QStringLiteral("DIGITE NÚMERO DA COMANDA"), pnPrincipal));
    edComanda = new QLineEdit(pnPrincipal);
    edComanda->setObjectName(QStringLiteral("edComanda"));
    // At most nine digits, so the largest number, 999999999, still fits the 32-bit int that
    // numero_comanda is returned in.
    edComanda->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edComanda));
    v->addWidget(edComanda);
    grdItens = new QTableView(pnPrincipal);
    qrConsultacomanda = new ResultModel(grdItens);
    grdItens->setModel(qrConsultacomanda);
    grdItens->verticalHeader()->setVisible(false);
    v->addWidget(grdItens);
    auto *totais = new QFormLayout;
    lbProdutos = new QLabel(pnPrincipal);
    lbServicos = new QLabel(pnPrincipal);
    lbDescontos = new QLabel(pnPrincipal);
    lbTotal = new QLabel(pnPrincipal);
    totais->addRow(QStringLiteral("PRODUTOS:"), lbProdutos);
    totais->addRow(QStringLiteral("SERVIÇOS:"), lbServicos);
    totais->addRow(QStringLiteral("DESCONTOS:"), lbDescontos);
    totais->addRow(QStringLiteral("TOTAL:"), lbTotal);
    v->addLayout(totais);
    // Needs the four labels created above.
    zeraTotais();
    btSair = novoBotao("btSair", QStringLiteral("SAIR"));
    btImportar = novoBotao("btImportar", QStringLiteral("(F2) IMPORTAR COMANDA"));
    connect(btSair, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
    conecta(btImportar, this, &TfrmImportarcomanda::btImportarClick);
    teclas()->enterComoTab = true;
    // The hook returns true for the keys it has used and false for the rest. Return and the keypad
    // Enter are both tested because Qt reports them as different keys. In the number field they
    // run the lookup instead of acting as Tab; F2 is taken whichever widget has the focus.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (alvo == edComanda && (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)) {
            guarded([this] { edComandaEnter(); });
            return true;
        }
        if (ev->key() == Qt::Key_F2) {
            guarded([this] { btImportarClick(); });
            return true;
        }
        return false;
    };
    resize(760, 480);
}

void TfrmImportarcomanda::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edComanda->setFocus();
}

// Resets the labels only; the valor_ fields keep the values of the last comanda found.
void TfrmImportarcomanda::zeraTotais()
{
    for (QLabel *l : {lbProdutos, lbServicos, lbDescontos, lbTotal})
        l->setText(reais(Currency()));
}

// The query gives one row per item, with the sale's own columns repeated on each. Because the
// items are inner joined, a sale without items counts as not found, while the left join on
// usuarios keeps items that have no matching user. The order by sale, then item, keeps the rows of
// one sale together.
void TfrmImportarcomanda::edComandaEnter()
{
    const QString numero = edComanda->text().trimmed();
    if (numero.isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral(
            "select i.emp_001 as id_empresa, v.ven_001 as id_venda, v.ven_009 as valor_venda, v.ven_024 as tipo_venda, "
            "v.ven_026 as numero_comanda, v.ven_029 as numero_venda, i.mat_001 as id_material, i.ite_001 as id_vendaitem, "
            "i.ite_002 as quantidade, i.ite_003 as valor_unitario, i.ite_005 as valor_total, i.b_venda_tamanho, i.tamanho, "
            "i.item_fracionado, i.data_hora_lancamento, i.gar_001 as id_garcom, left(u.usu_002, 30) as nome_garcom, "
            "left(m.mat_003, 100) as descricao_produto, i.acrescimo, i.desconto, m.mat_004 as codigo_material, "
            "i.b_70pc_valor_unit, v.cli_001, v.usu_001_1, m.cat_001, v.sit_001 "
            "from venda v join vendaitem i on i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 "
            "join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
            "left join usuarios u on u.usu_001 = i.gar_001 "
            "where v.emp_001 = :emp and v.ven_024 = 'C' and v.ven_026 = :numero and v.sit_001 in (8, 21) "
            "order by v.ven_001, i.ite_001"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("numero"), numero.toLongLong()}});
    // Set before the empty check, so a failed lookup also clears the grid and leaves nothing for
    // btImportarClick to import.
    qrConsultacomanda->setResult(r);
    if (r.isEmpty()) {
        dialogs().message({QStringLiteral("ESSA COMANDA NÃO CONTEM VENDAS,POR FAVOR INFORME UMA COMANDA VÁLIDA!"),
                           QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::Ok, MsgResult::Ok},
                          this);
        edComanda->clear();
        edComanda->setFocus();
        zeraTotais();
        return;
    }
    const QStringList visiveis{QStringLiteral("numero_comanda"), QStringLiteral("descricao_produto"), QStringLiteral("quantidade"),
                               QStringLiteral("valor_unitario"), QStringLiteral("acrescimo"), QStringLiteral("desconto"),
                               QStringLiteral("valor_total"), QStringLiteral("nome_garcom")};
    const QStringList titulos{QStringLiteral("Comanda"), QStringLiteral("Descrição produto"), QStringLiteral("Quantidade"),
                              QStringLiteral("Valor unitário"), QStringLiteral("Acréscimo"), QStringLiteral("Desconto"),
                              QStringLiteral("Valor Total "), QStringLiteral("Garçom")};
    // Hidden columns stay in the result: id_venda is not shown, yet btImportarClick reads it from
    // there.
    for (int c = 0; c < r.columnCount(); ++c)
        grdItens->setColumnHidden(c, !visiveis.contains(r.columnName(c)));
    // The two lists are paired by position, so they must keep the same order and length: index 2
    // is "quantidade" in one and "Quantidade" in the other.
    for (int k = 0; k < visiveis.size(); ++k)
        qrConsultacomanda->setCaption(visiveis[k], titulos[k]);
    // Read from the first row alone, since the value is repeated per item: a sale of 50,00 with
    // three items would add up to 150,00.
    valor_total = r.field(0, QStringLiteral("valor_venda")).asCurrency();
    // The discounts of the listed items, summed.
    valor_desconto = Currency();
    // Reset together with valor_desconto, or a second lookup would add to the sums of the first.
    // Discounts of 1,00 and 2,50 give 3,50.
    valor_acrescimo = Currency();
    for (int i = 0; i < r.rowCount(); ++i) {
        valor_desconto += r.field(i, QStringLiteral("desconto")).asCurrency();
        valor_acrescimo += r.field(i, QStringLiteral("acrescimo")).asCurrency();
    }
    lbProdutos->setText(reais(valor_total));
    lbTotal->setText(reais(valor_total));
    lbDescontos->setText(reais(valor_desconto));
}

void TfrmImportarcomanda::btImportarClick()
{
    const Result &r = qrConsultacomanda->result();
    if (r.isEmpty())
        return;
    // The proposed answer is No, and only an explicit Yes goes on.
    if (dialogs().message({QStringLiteral("DESEJA REALMENTE IMPORTAR A COMANDA PARA O PDV, APÓS IMPORTADA NÃO SERÁ "
                                          "POSSÍVEL DESFAZER ESSA AÇÃO"),
                           QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No},
                          this)
        != MsgResult::Yes)
        return;
    // Without a selected row the first one is taken. The row matters when several sales share the
    // number: with sale 10 on rows 0 and 1 and sale 12 on row 2, selecting row 2 returns 12.
    int linha = grdItens->currentIndex().isValid() ? grdItens->currentIndex().row() : 0;
    if (linha < 0 || linha >= r.rowCount())
        linha = 0;
    id_comanda_retorno = r.field(linha, QStringLiteral("id_venda")).asInt();
    numero_comanda = r.field(linha, QStringLiteral("numero_comanda")).asInt();
    Tag = 1;
    // Emptied only after the ids are copied out, because r may refer to the result the model
    // holds.
    qrConsultacomanda->setResult(Result());
    accept();
}

} // namespace tables
