#pragma once
// TfrmMonitorpreparo: the board of sale items in preparation (production mode) or ready (delivery mode), with
// "Pronto" and "Entregue" on each card, refreshed every 10 seconds.
#include "core/uModelo.h"

#include <QColor>
#include <QList>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace tables {

// One row of the board query (qrProducao).
struct ItemProducao {
    QString mesa_delivery;
    int nro_venda = 0, item = 0, id_venda = 0, cod_produto = 0;
    QString produto;
    QString quantidade;
    int numero_pedido = 0;
    QString opcionais;
    QString garcom;
    QString tempo_producao; // elapsed, "HH:MM"
    int tempo = 0;          // the product's production time in minutes
    int item_fracionado = 0;
};

// The board's rows for the company: mode 1 production, 2 delivery; place 0 all, else that printer.
QList<ItemProducao> ConsultaProducao(int id_empresa, int tipo_exibicao, int cod_impressora);
// The text colour of a production card: coloured only after the item waited longer than its production time,
// by the absolute wait (15, 30, 45 minutes); invalid for the normal colour.
QColor CorCartaoProducao(int tempoMinutos, const QString &decorrido);

class TfrmMonitorpreparo : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmMonitorpreparo(QWidget *owner, int tipo_exibicao);

    struct Cartao {
        ItemProducao item;
        QFrame *frame = nullptr;
        QLabel *lbLocal = nullptr, *lbProduto = nullptr, *lbPedido = nullptr, *lbOpcionais = nullptr, *lbGarcom = nullptr,
               *lbTempo = nullptr, *lbTempoProducao = nullptr;
        QPushButton *btPronto = nullptr; // production mode only
        QPushButton *btEntregue = nullptr;
        QColor cor;                      // invalid: normal colour
    };

    int tipo_exibicao = 1;
    QLabel *lbTitulo = nullptr;
    QComboBox *cbLocal = nullptr;
    QTimer *tmAtualiza = nullptr;
    QList<Cartao> cartoes;

    void CarregaQuadro();
    void cbLocalChange();
    void tmAtualizaTimer();
    void Pronto(int id_venda, int item);
    void Entregue(int id_venda, int item);

    void done(int r) override;

private:
    QWidget *m_quadro = nullptr;
    QVBoxLayout *m_lista = nullptr;
};

} // namespace tables
