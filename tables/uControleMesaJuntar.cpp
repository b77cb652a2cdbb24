/*
 * Merges other open sales into one main sale chosen by the caller. The constructor loads the
 * candidates into m_vendas and builds one grid row per sale in the same order, so a row number
 * indexes both the grid and the list. Confirming turns the ticked rows back into sale ids through
 * that shared index, asks the user and hands the ids to juntaVendas. The outcome is left in Tag
 * and in the dialog result.
 */
#include "tables/uControleMesaJuntar.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "tables/VendaMesa.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmControleMesaJuntar::TfrmControleMesaJuntar(QWidget *owner, int id_venda, const QString &tipo_venda,
                                               const QString &descricao_mesa_comanda, Currency valor)
    : TfrmModelo(owner), m_idVenda(id_venda), m_tipo(tipo_venda), m_descricao(descricao_mesa_comanda)
{
    const bool comanda = ehComanda(tipo_venda);
    m_vendas = vendasParaJuntar(conexao(), RecProj().iEmp, id_venda, tipo_venda);
    // Abort leaves the constructor before the title, grid or buttons exist, so the caller gets no
    // dialog object at all and has to expect the exception.
    if (m_vendas.isEmpty()) {
        informacao((comanda ? QStringLiteral("Não existem comandas em aberto para juntar à ")
                            : QStringLiteral("Não existem mesas em aberto para juntar à "))
                   + descricao_mesa_comanda);
        throw Abort();
    }
    setWindowTitle(QStringLiteral("Juntar Mesas / Comandas"));
    auto *v = new QVBoxLayout(pnPrincipal);
    gbPrincipal = new QGroupBox(comanda ? QStringLiteral("Comanda Principal") : QStringLiteral("Mesa Principal"), pnPrincipal);
    lbPrincipal = new QLabel(QStringLiteral("%1: %2   R$ %3")
                                 .arg(comanda ? QStringLiteral("Comanda") : QStringLiteral("Mesa"), descricao_mesa_comanda,
                                      valor.toBr(2)),
                             gbPrincipal);
    (new QVBoxLayout(gbPrincipal))->addWidget(lbPrincipal);
    gbLista = new QGroupBox(comanda ? QStringLiteral("Comandas a juntar") : QStringLiteral("Mesas a juntar"), pnPrincipal);
    grdVendas = new QTableWidget(m_vendas.size(), 5, gbLista);
    grdVendas->setHorizontalHeaderLabels({QString(), QStringLiteral("Mesa / Comanda"), QStringLiteral("Cód. Venda"),
                                          QStringLiteral("Data Abertura"), QStringLiteral("Valor")});
    grdVendas->verticalHeader()->setVisible(false);
    grdVendas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < m_vendas.size(); ++i) {
        const VendaJuntar &s = m_vendas[i];
        auto *tick = new QTableWidgetItem;
        // Without the selectable and editable flags this cell only toggles its box, which is the
        // whole state of the choice.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        grdVendas->setItem(i, 0, tick);
        const QStringList textos{s.nro_nome_mesa, QString::number(s.cod_venda),
                                 s.data_abertura.toString(QStringLiteral("dd/MM/yyyy HH:mm")), s.valor_venda.toBr(2)};
        // Column 0 holds the tick, so text c goes to column c + 1: the table name (c = 0) lands in
        // column 1 and the value (c = 3) in column 4.
        for (int c = 0; c < textos.size(); ++c) {
            auto *it = new QTableWidgetItem(textos[c]);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdVendas->setItem(i, c + 1, it);
        }
    }
    (new QVBoxLayout(gbLista))->addWidget(grdVendas);
    v->addWidget(gbPrincipal);
    v->addWidget(gbLista);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmControleMesaJuntar::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControleMesaJuntar::btCancelarClick);
    resize(640, 420);
}

// linha has to be an existing row, because item() returns null outside the grid and its result is
// used directly.
void TfrmControleMesaJuntar::marca(int linha, bool marcado)
{
    grdVendas->item(linha, 0)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// Relies on grid row i still being m_vendas[i]; sorting the grid would pair ticks with the wrong
// ids.
QList<int> TfrmControleMesaJuntar::RegistrosSelecionados() const
{
    QList<int> r;
    for (int i = 0; i < m_vendas.size(); ++i)
        if (grdVendas->item(i, 0)->checkState() == Qt::Checked)
            r << m_vendas[i].id_venda;
    return r;
}

void TfrmControleMesaJuntar::btConfirmaClick()
{
    const QList<int> marcadas = RegistrosSelecionados();
    if (marcadas.isEmpty()) {
        informacao(QStringLiteral("Nenhum item selecionado!"));
        return;
    }
    if (!pergunta(QStringLiteral("Deseja mesmo juntar as vendas selecionadas à %1?").arg(lbPrincipal->text()),
                  QStringLiteral("Atenção")))
        return;
    // Tag and accept() come after the merge, so an exception from juntaVendas leaves Tag at 0 and
    // the dialog open with its ticks.
    juntaVendas(conexao(), RecProj().iEmp, m_idVenda, marcadas);
    Tag = 1;
    accept();
}

void TfrmControleMesaJuntar::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace tables
