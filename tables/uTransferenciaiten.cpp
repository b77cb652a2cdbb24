/*
 * Lets the user tick items of one sale, choose a destination sale and move them there. The
 * constructor loads items and destinations once, and from then on grid row i stands for m_itens[i]
 * and combo entry i for m_destinos[i], so neither may be sorted on its own. btConfirmarClick runs
 * the checks in order and hands the move to transfereItens. The caller reads Tag, 1 after a
 * transfer and 0 otherwise, and then id_venda_destino.
 */
#include "tables/uTransferenciaiten.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "tables/VendaMesa.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmTransferenciaitem::TfrmTransferenciaitem(QWidget *owner, int id_venda_origem, int usuarioLog)
    : TfrmModelo(owner), m_origem(id_venda_origem), m_usuario(usuarioLog)
{
    setWindowTitle(QStringLiteral("Transferência de itens"));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    const int emp = RecProj().iEmp;
    m_itens = itensParaTransferir(conexao(), emp, id_venda_origem);
    // The kind of sale is taken from the first item; with no items it stays empty and the window
    // uses the comanda wording and destinations.
    tipo_venda = m_itens.isEmpty() ? QString() : m_itens.first().tipo_venda;
    // Before :: the language looks up only namespaces and types, so this tipo_venda is the
    // namespace and not the member assigned above.
    const bool mesa = tipo_venda == tipo_venda::Mesa;
    m_destinos = destinosTransferencia(conexao(), emp, id_venda_origem, mesa);

    auto *v = new QVBoxLayout(pnPrincipal);
    grdItens = new QTableWidget(m_itens.size(), 5, pnPrincipal);
    grdItens->setHorizontalHeaderLabels({QString(), QStringLiteral("Descrição do produto"), QStringLiteral("Quantidade"),
                                         QStringLiteral("Valor Unitário"), QStringLiteral("Valor Total")});
    grdItens->verticalHeader()->setVisible(false);
    grdItens->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < m_itens.size(); ++i) {
        const ItemTransferir &it = m_itens[i];
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        grdItens->setItem(i, 0, tick);
        const QStringList textos{it.descricao, it.quantidade.toBr(2), it.valor_unitario.toBr(2), it.valor_total_iten.toBr(2)};
        for (int c = 0; c < textos.size(); ++c) {
            auto *cel = new QTableWidgetItem(textos[c]);
            cel->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdItens->setItem(i, c + 1, cel);
        }
    }
    v->addWidget(grdItens);
    gbDestino = new QGroupBox(mesa ? QStringLiteral("Mesa destino") : QStringLiteral("Comanda destino"), pnPrincipal);
    auto *f = new QFormLayout(gbDestino);
    cbDestino = new QComboBox(gbDestino);
    for (const DestinoTransferencia &d : m_destinos)
        cbDestino->addItem(d.texto, d.id_venda);
    // Nothing is preselected, so the user has to choose; btConfirmarClick refuses an index below
    // 0.
    cbDestino->setCurrentIndex(-1);
    lbDestino = new QLabel(mesa ? QStringLiteral("Mesa") : QStringLiteral("Comanda"), gbDestino);
    f->addRow(lbDestino, cbDestino);
    v->addWidget(gbDestino);
    btConfirmar = novoBotao("btConfirmar", QStringLiteral("Confirmar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirmar, this, &TfrmTransferenciaitem::btConfirmarClick);
    conecta(btCancelar, this, &TfrmTransferenciaitem::btCancelarClick);
    teclas()->enterComoTab = true;
    resize(640, 460);
}

// The row must exist, as item() returns null outside the grid.
void TfrmTransferenciaitem::marca(int linha, bool marcado)
{
    grdItens->item(linha, 0)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

QList<int> TfrmTransferenciaitem::marcados() const
{
    QList<int> r;
    for (int i = 0; i < m_itens.size(); ++i)
        if (grdItens->item(i, 0)->checkState() == Qt::Checked)
            r << m_itens[i].id_item;
    return r;
}

// Adds up the rows that are not ticked and compares the sum with the advance. With items of 30, 20
// and 10 and the first ticked, 30 remain: an advance of 25 or exactly 30 passes, one of 40 does
// not.
bool TfrmTransferenciaitem::validaPagamentoAntecipado(Currency &antecipado) const
{
    antecipado = valorAntecipado(conexao(), RecProj().iEmp, m_origem);
    Currency restante;
    for (int i = 0; i < m_itens.size(); ++i)
        if (grdItens->item(i, 0)->checkState() != Qt::Checked)
            restante += m_itens[i].valor_total_iten;
    return !(restante < antecipado);
}

void TfrmTransferenciaitem::btConfirmarClick()
{
    const int i = cbDestino->currentIndex();
    if (i < 0) {
        informacao(QStringLiteral("Selecione a mesa de destino!"));
        return;
    }
    const QString textoOrigem = m_itens.isEmpty() ? QString() : m_itens.first().descricao_mesa;
    const QString textoDestino = m_destinos[i].texto;
    // Set before the question is answered, so it has meaning for the caller only when Tag is 1.
    id_venda_destino = m_destinos[i].id_venda;
    if (!pergunta(QStringLiteral("Deseja mesmo transferir os itens selecionados da %1 para a %2?").arg(textoOrigem, textoDestino),
                  QStringLiteral("Atenção")))
        return;
    Currency antecipado;
    if (!validaPagamentoAntecipado(antecipado)) {
        informacao(QStringLiteral("Não será possível fazer a transferência destes itens pois esta venda já recebeu "
                                  "R$%1 de valor antecipado e os itens restantes têm valor inferior!")
                       .arg(antecipado.toBr(2, false)));
        return;
    }
    const QList<int> itens = comFracoesCompletas(m_itens, marcados());
    // The list from comFracoesCompletas is what gets transferred, so the grid is ticked to match
    // it.
    for (int k = 0; k < m_itens.size(); ++k)
        if (itens.contains(m_itens[k].id_item))
            marca(k, true);
    transfereItens(conexao(), Transferencia{RecProj().iEmp, m_origem, id_venda_destino, itens, m_usuario, textoOrigem,
                                            textoDestino, tipo_venda});
    // Tells the caller that both sales changed; TfrmVendaTouch then recalculates their totals.
    Tag = 1;
    accept();
}

void TfrmTransferenciaitem::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace tables
