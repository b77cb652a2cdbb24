/*
 * Lets the user pick a courier from a grid and records the order's departure with that courier.
 * The constructor loads qrEntregadores and fills the grid in the same order, so a row number
 * doubles as an index into the list. btConfirmaClick saves the previous departure data, writes the
 * new one and then prints the receipt if asked, which lets a failed print be answered by restoring
 * the old state.
 */
#include "delivery/uControleDeliverySelecaoEntregador.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "delivery/uControleDeliveryFechamento.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace delivery {

TfrmControleDeliverySelecaoEntregador::TfrmControleDeliverySelecaoEntregador(QWidget *owner, int venda)
    : TfrmModelo(owner), id_venda(venda)
{
    setWindowTitle(QStringLiteral("Delivery - Seleção de Entregador"));
    auto *lay = new QVBoxLayout(pnPrincipal);
    grdEntregadores = new QTableWidget(pnPrincipal);
    grdEntregadores->setObjectName(QStringLiteral("grdEntregadores"));
    grdEntregadores->setColumnCount(2);
    grdEntregadores->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    grdEntregadores->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEntregadores->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEntregadores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEntregadores->horizontalHeader()->setStretchLastSection(true);
    grdEntregadores->verticalHeader()->hide();
    lay->addWidget(grdEntregadores);
    ckImprimirRecibo = new QCheckBox(QStringLiteral("Imprimir recibo de entrega"), pnPrincipal);
    ckImprimirRecibo->setObjectName(QStringLiteral("ckImprimirRecibo"));
    lay->addWidget(ckImprimirRecibo);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    core::conecta(btConfirma, this, &TfrmControleDeliverySelecaoEntregador::btConfirmaClick);
    core::conecta(btCancelar, this, &TfrmControleDeliverySelecaoEntregador::btCancelarClick);
    // A double click presses the button instead of calling the method, so both gestures go through
    // the same connection and the same checks.
    connect(grdEntregadores, &QTableWidget::cellDoubleClicked, this, [this] { btConfirma->click(); });

    qrEntregadores = leEntregadores(core::conexao());
    grdEntregadores->setRowCount(int(qrEntregadores.size()));
    // Row i must stay equal to qrEntregadores[i], because confirming looks the courier up by row;
    // sorting the grid would break that link.
    for (int i = 0; i < qrEntregadores.size(); ++i) {
        grdEntregadores->setItem(i, 0, new QTableWidgetItem(QString::number(qrEntregadores[i].id)));
        grdEntregadores->setItem(i, 1, new QTableWidgetItem(qrEntregadores[i].nome));
    }
    // With the first row preselected, confirming at once takes the first courier of the list.
    if (!qrEntregadores.isEmpty())
        grdEntregadores->selectRow(0);
    resize(480, 360);
}

void TfrmControleDeliverySelecaoEntregador::btConfirmaClick()
{
    const int linha = grdEntregadores->currentRow();
    // currentRow() is -1 when no row is current, so the range is tested before the list is
    // indexed.
    if (qrEntregadores.isEmpty() || linha < 0 || linha >= qrEntregadores.size()) {
        core::informacao(QStringLiteral("Não foi selecionado o entregador!"));
        return;
    }
    const int emp = core::RecProj().iEmp;
    const int entregador = qrEntregadores[linha].id;
    // Has to be read before registraSaida changes the sale, since desfazSaida needs the old values
    // to put back.
    const SaidaVenda antes = leSaida(core::conexao(), emp, id_venda);
    registraSaida(core::conexao(), emp, id_venda, entregador);
    if (ckImprimirRecibo->isChecked()) {
        // An empty motivo means the receipt was printed; each failure below fills it in instead of
        // leaving the method, so the user can still decide about the departure.
        QString motivo;
        try {
            TfrmControleDeliveryFechamento recibo(this, id_venda, false, false);
            if (!recibo.ImprimirRelatorio(true, 1))
                motivo = QStringLiteral("A impressora não aceitou a impressão.");
        } catch (const core::Abort &) {
            motivo = QStringLiteral("A impressão foi interrompida.");
        } catch (const core::DbError &e) {
            motivo = QStringLiteral("Não foi possível ler o pedido para o recibo: ") + e.message();
        } catch (const std::exception &e) {
            motivo = QString::fromUtf8(e.what());
        }
        // The exit is written before the receipt: kept without it, or undone when the user says so.
        if (!motivo.isEmpty()
            && !core::pergunta(QStringLiteral("A saída do pedido para entrega foi registrada, mas o recibo de entrega não foi "
                                              "impresso:\r\n%1\r\n\r\nManter a saída sem o recibo?\r\n(Não desfaz a saída.)")
                                   .arg(motivo))) {
            desfazSaida(core::conexao(), emp, id_venda, entregador, antes);
            core::informacao(QStringLiteral("A saída do pedido foi desfeita; nada foi registrado."));
            // The dialog stays open here, so another courier can be chosen or the print tried
            // again.
            return;
        }
    }
    Tag = 1;
    accept();
}

void TfrmControleDeliverySelecaoEntregador::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace delivery
