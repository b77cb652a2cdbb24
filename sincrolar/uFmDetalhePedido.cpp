/*
 * Shows one app order in a read-only modal window. The constructor builds empty labels, an item
 * tree and the totals once; carrega then fetches an order through the shared API client and
 * overwrites them, so one instance can serve many orders. mostra chains that load with the modal
 * loop. The two free functions turn the app's date text and amounts into Brazilian display form,
 * and the main window's panels use FormataReais as well.
 */
#include "sincrolar/uFmDetalhePedido.h"

#include "core/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sincrolar {

// Cuts by fixed position: day at 8, month at 5, year at 0 and eight characters of time from 11, so
// a fraction or zone suffix after the seconds is dropped. Nothing is validated: an empty text
// leaves just the separators.
QString UTCtoDateBR(const QString &texto)
{
    return texto.mid(8, 2) + QLatin1Char('/') + texto.mid(5, 2) + QLatin1Char('/') + texto.mid(0, 4) + QLatin1Char(' ')
           + texto.mid(11, 8);
}

QString FormataReais(const platform::Currency &valor)
{
    return QStringLiteral("R$ ") + valor.toBr(2, true);
}

TFmDetalhePedido::TFmDetalhePedido(platform::ClienteLumerio &api, QWidget *parent) : QDialog(parent), m_api(api)
{
    setObjectName(QStringLiteral("FmDetalhePedido"));
    setWindowTitle(QStringLiteral("Detalhes do Pedido"));
    auto *v = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Detalhes do Pedido"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    v->addWidget(titulo);

    auto *cab = new QHBoxLayout;
    auto *esq = new QVBoxLayout, *dir = new QVBoxLayout;
    lblPedido = new QLabel(this);
    lblCliente = new QLabel(this);
    lblEndereco = new QLabel(this);
    lblData = new QLabel(this);
    lblStatus = new QLabel(this);
    lblData->setAlignment(Qt::AlignRight);
    lblStatus->setAlignment(Qt::AlignRight);
    QFont negrito = lblStatus->font();
    negrito.setBold(true);
    lblStatus->setFont(negrito);
    esq->addWidget(lblPedido);
    esq->addWidget(lblCliente);
    esq->addWidget(lblEndereco);
    dir->addWidget(lblData);
    dir->addWidget(lblStatus);
    cab->addLayout(esq, 1);
    cab->addLayout(dir);
    v->addLayout(cab);

    v->addWidget(new QLabel(QStringLiteral("Itens do Pedido"), this));
    cxGridVendaItem = new QTreeWidget(this);
    cxGridVendaItem->setObjectName(QStringLiteral("cxGridVendaItem"));
    cxGridVendaItem->setHeaderLabels({QStringLiteral("Cod."), QStringLiteral("Descrição"), QStringLiteral("Quantidade"),
                                      QStringLiteral("Valor")});
    cxGridVendaItem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridVendaItem->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(cxGridVendaItem, 1);

    auto *totais = new QFormLayout;
    lblSubtotal = new QLabel(this);
    lblEntrega = new QLabel(this);
    lblTotal = new QLabel(this);
    totais->addRow(QStringLiteral("SUBTOTAL"), lblSubtotal);
    totais->addRow(QStringLiteral("TAXA DE ENTREGA"), lblEntrega);
    totais->addRow(QStringLiteral("TOTAL"), lblTotal);
    v->addLayout(totais);

    auto *botoes = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Imprimir"), this);
    Button1->setEnabled(false); // nothing to print yet
    Button2 = new QPushButton(QStringLiteral("Ok"), this);
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    v->addLayout(botoes);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 520);
}

void TFmDetalhePedido::carrega(qint64 pedido)
{
    core::guarded([&] {
        // The order is fetched and parsed completely before the first label changes, so an
        // exception here leaves the previous contents whole instead of mixing two orders.
        const platform::DetalhePedidoLumerio d = platform::lePedidoLumerio(m_api.JsonPedidoByIdAPI(pedido), pedido);
        lblPedido->setText(QStringLiteral("Pedido #") + QString::number(d.id_pedido));
        lblCliente->setText(d.nome);
        lblEndereco->setText(d.endereco);
        lblData->setText(UTCtoDateBR(d.dt_pedido) + QStringLiteral("h"));
        lblStatus->setText(d.status);
        // The app's total already includes the delivery fee, so the subtotal is derived: a total
        // of 50,00 with a fee of 5,00 shows 45,00.
        lblSubtotal->setText(FormataReais(d.vl_total - d.vl_taxa_entrega));
        lblEntrega->setText(FormataReais(d.vl_taxa_entrega));
        lblTotal->setText(FormataReais(d.vl_total));
        cxGridVendaItem->clear();
        for (const platform::ItemPedidoLumerio &i : d.itens) {
            // Giving the tree as parent appends the row and hands it over, so the clear() of the
            // next load deletes it along with its children.
            auto *linha = new QTreeWidgetItem(cxGridVendaItem, {QString::number(i.id_pedido_item), i.descricao,
                                                                 i.qtd.toBr(3), FormataReais(i.vl_unit)});
            // Optionals hang below their item, with the code and quantity columns left blank.
            for (const platform::OpcionalPedidoLumerio &op : i.detalhes)
                new QTreeWidgetItem(linha, {QString(), op.nome, QString(), FormataReais(op.vl_item)});
        }
    });
}

void TFmDetalhePedido::mostra(qint64 pedido)
{
    carrega(pedido);
    core::dialogs().exec(this);
}

} // namespace sincrolar
