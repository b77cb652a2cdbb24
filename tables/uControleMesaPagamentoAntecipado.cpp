/*
 * Lists the advance payments of one sale and lets the user add or delete them. The constructor
 * demands an open cash register and a confirmed right, reads the sale's label and value once, then
 * fills the grid. Adding and deleting both end in AtualizaLista, which reads the payments again
 * and refreshes the sum through AtualizaSoma. That sum in turn sets the limit for the next new
 * payment.
 */
#include "tables/uControleMesaPagamentoAntecipado.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "tables/PagamentoAntecipado.h"
#include "tables/uControleMesaPagamentoAntecipadoNovo.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmControleMesaPagamentoAntecipado::TfrmControleMesaPagamentoAntecipado(QWidget *owner, int id_venda_, bool modo_touch_)
    : TfrmModelo(owner), id_venda(id_venda_), modo_touch(modo_touch_)
{
    VerificaCaixaAberto();
    // id_usuario goes into the password confirmation here and is later passed on with each new
    // payment and each deletion. A refusal throws before any widget is created.
    if (!ConfirmacaoSenha(QStringLiteral("b_permite_pag_antecipado_mesa_comanda"), id_usuario))
        throw Abort();
    setWindowTitle(QStringLiteral("Controle Mesa - Pagamento Antecipado"));

    auto *raiz = new QVBoxLayout(pnPrincipal);
    lbMesaComanda = new QLabel(pnPrincipal);
    grdPagamentos = new QTableWidget(0, 5, pnPrincipal);
    grdPagamentos->setObjectName(QStringLiteral("grdPagamentos"));
    grdPagamentos->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"),
                                              QStringLiteral("Data / Hora"), QStringLiteral("Observação"),
                                              QStringLiteral("Responsável")});
    grdPagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPagamentos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPagamentos->horizontalHeader()->setStretchLastSection(true);
    lbValorVenda = new QLabel(pnPrincipal);
    lbTotalAntecipado = new QLabel(pnPrincipal);
    raiz->addWidget(lbMesaComanda);
    raiz->addWidget(grdPagamentos);
    raiz->addWidget(lbValorVenda);
    raiz->addWidget(lbTotalAntecipado);

    btNovo = novoBotao("btNovo", QStringLiteral("Novo Pagamento"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btNovo, this, &TfrmControleMesaPagamentoAntecipado::btNovoClick);
    conecta(btExcluir, this, &TfrmControleMesaPagamentoAntecipado::btExcluirClick);
    conecta(btSair, this, &TfrmControleMesaPagamentoAntecipado::btSairClick);

    // A sale with ven_024 = 'M' is labelled with the table's name, any other with its number:
    // ven_026 = 12 gives "COMANDA 12". The left join keeps the sale's row even when no table
    // matches.
    const Result r = conexao().exec(
        QStringLiteral(" select cast(case when v.ven_024='M' then m.mes_002 else concat('COMANDA', ' ' , v.ven_026 ) end as varchar(40)) "
                       "as mesa_comanda,  v.ven_009 as valor_venda from venda v  left join mesa m on m.emp_001 = v.emp_001 and "
                       "m.mes_001 = v.ven_025  where v.ven_001=:venda and v.emp_001=:emp"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    // With no row the label stays empty and valor_venda stays zero. The value is not read again
    // while the dialog is open.
    if (!r.isEmpty()) {
        mesa_comanda = r.field(0, 0).asString();
        valor_venda = r.field(0, 1).asCurrency();
    }
    lbMesaComanda->setText(mesa_comanda);
    AtualizaLista();
}

void TfrmControleMesaPagamentoAntecipado::AtualizaLista()
{
    const QList<PagamentoAntecipado> pags = pagamentosAntecipados(conexao(), RecProj().iEmp, id_venda);
    // btExcluirClick finds the payment by grid row, so the list and the rows must be replaced
    // together.
    m_pags = pags;
    grdPagamentos->setRowCount(int(pags.size()));
    for (int i = 0; i < pags.size(); ++i) {
        const PagamentoAntecipado &p = pags[i];
        // The grid shows the first 100 characters of the note; m_pags keeps the text as it was
        // loaded.
        const QStringList celulas{p.forma, p.valor.toBr(2), p.data_hora.toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                                  p.observacao.left(100), p.responsavel};
        for (int c = 0; c < celulas.size(); ++c)
            grdPagamentos->setItem(i, c, new QTableWidgetItem(celulas[c]));
    }
    // Makes row 0 current, so Excluir has a target without a click; after a deletion the selection
    // also returns to the top.
    if (!pags.isEmpty())
        grdPagamentos->selectRow(0);
    AtualizaSoma();
}

// The sum comes from its own query, not from adding up m_pags. valor_antecipado must be fresh
// before btNovoClick uses it.
void TfrmControleMesaPagamentoAntecipado::AtualizaSoma()
{
    valor_antecipado = somaAntecipado(conexao(), RecProj().iEmp, id_venda);
    lbValorVenda->setText(QStringLiteral("Valor Venda: R$ ") + valor_venda.toBr(2, false));
    lbTotalAntecipado->setText(QStringLiteral("Total Antecipado: R$ ") + valor_antecipado.toBr(2, false));
}

void TfrmControleMesaPagamentoAntecipado::btNovoClick()
{
    // The last amount is what may still be paid: a sale of 100.00 with 30.00 already advanced
    // gives a limit of 70.00.
    TfrmControleMesaPagamentoAntecipadoNovo f(this, id_venda, id_usuario, valor_venda - valor_antecipado, modo_touch);
    dialogs().exec(&f);
    // Reloads whatever the dialog's result was, so a payment stored before the dialog ended some
    // other way still shows up.
    AtualizaLista();
}

void TfrmControleMesaPagamentoAntecipado::btExcluirClick()
{
    const int linha = grdPagamentos->currentRow();
    // Covers an empty list as well as a grid without a current row, where currentRow() is -1.
    if (m_pags.isEmpty() || linha < 0 || linha >= m_pags.size()) {
        informacao(QStringLiteral("Não existe pagamento a excluir!"));
        return;
    }
    const PagamentoAntecipado p = m_pags[linha];
    if (!pergunta(QStringLiteral("Confirma a exclusão do pagamento de valor R$ %1?").arg(p.valor.toBr(2, false))))
        return;
    // Deletion is given the open cash register, the confirmed user and the label along with the
    // payment's id.
    excluiPagamentoAntecipado(conexao(), sessaoAtual(), RecProj().iIDCaixa, p.id, id_usuario, mesa_comanda);
    AtualizaLista();
}

void TfrmControleMesaPagamentoAntecipado::btSairClick()
{
    accept();
}

} // namespace tables
