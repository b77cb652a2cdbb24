#pragma once
// TfrmControleMesaPagamentoAntecipado: the active advance payments of a sale with their sum; new and delete.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "tables/PagamentoAntecipado.h"

class QLabel;
class QTableWidget;

namespace tables {

class TfrmControleMesaPagamentoAntecipado : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (core::Abort) without an open cash register (after its message) or without the right
    // confirmed by a supervisor.
    TfrmControleMesaPagamentoAntecipado(QWidget *owner, int id_venda, bool modo_touch);

    QLabel *lbMesaComanda = nullptr, *lbValorVenda = nullptr, *lbTotalAntecipado = nullptr;
    QTableWidget *grdPagamentos = nullptr;
    QPushButton *btNovo = nullptr, *btExcluir = nullptr, *btSair = nullptr;

    int id_venda;
    bool modo_touch;
    int id_usuario = 0;
    QString mesa_comanda;
    core::Currency valor_venda, valor_antecipado;

    void AtualizaSoma();
    void AtualizaLista();
    void btNovoClick();
    void btExcluirClick();
    void btSairClick();

private:
    QList<PagamentoAntecipado> m_pags; // the payments of the grid's rows
};

} // namespace tables
