#pragma once
// Payment of open payables from the cash register or a bank account (TfrmContasPagarPagamento), and the
// reversal of paid ones. Each confirmation is written whole in one transaction or not at all.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/SessaoOperacao.h"
#include "core/uModelo.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVector>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace registers {

struct PagamentoLinha {
    int id_cpagar = 0;
    QString descricao;
    int nota = 0;
    QString documento;
    core::Currency valor, valor_desconto, valor_acrescimo, valor_pago;
    int id_conta = 0;
    QDateTime data_pagamento;
    QString nome_fornecedor, conta_desc;
    int id_situacao = 4;
    QDate data_vencimento;
    int id_usuario_pagamento = 0;
    int id_caixa = 0, itemcaixaitem = 0, id_movimentocc = 0;
};

// The payables of the company among the ids, marked paid by the user (in memory): the proposed amount is
// value − discount + surcharge, the payment date the stored one or the database's time.
QVector<PagamentoLinha> CarregaPagamento(core::Connection &c, int id_empresa, const QList<int> &ids, int id_usuario);

// The amount rules of a row; false (the row unchanged) when the amount is refused.
bool AplicaDesconto(PagamentoLinha &l, core::Currency desconto);
bool AplicaAcrescimo(PagamentoLinha &l, core::Currency acrescimo);
bool AplicaValorPago(PagamentoLinha &l, core::Currency pago);

struct Pagamento {
    enum Rota { ContaBancaria, Caixa } rota = ContaBancaria;
    int id_contacorrente = 0; // bank route
    int id_caixa = 0;         // cash route: the current session
    int id_formapgto = 0;     // cash route
    QString observacao;
};
// Pays the rows: per row a cash exit or a bank movement carrying its payable, and the payable written back
// with its link; all in one transaction. Refuses (RecusaFinanceira, nothing written) a payable that is no
// longer open.
void PagaContasPagar(core::Connection &c, const core::Sessao &s, const Pagamento &p, QVector<PagamentoLinha> &linhas);

// Reverses paid payables in one transaction: a bank payment by an inflow on its account; a cash payment of
// the current session by the cash reversal; of another session by an inflow in the current session. Each
// payable goes back to open with its payment fields cleared.
void EstornaContasPagar(core::Connection &c, const core::Sessao &s, int id_caixa_atual, int id_usuario,
                        const QList<int> &ids);

class TfrmContasPagarPagamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // An empty list shows "Nenhum item selecionado!" and abandons the creation (core::Abort).
    TfrmContasPagarPagamento(QWidget *owner, int id_usuario_pagamento, const QList<int> &ItensSelecionados);

    int id_usuario_contas_pagar = 0;
    int cod_conta_corrente = 0;
    QVector<PagamentoLinha> linhas;

    QTableWidget *gdContas;
    QLabel *lbTotais;
    QDateTimeEdit *edDataPagamento;
    QLineEdit *edHistorico, *edConta, *edValorBanco, *edContaCorrente, *edValorCaixa, *edObservacoes;
    QLabel *lbConta, *lbContaCorrente;
    QRadioButton *rbContaBancaria, *rbCaixa;
    QComboBox *cbFormaPgto;
    QPushButton *btConfirma, *btFechar, *btBuscaConta, *btBuscaContaCorrente;

    // Column indexes of the grid's editable amounts and date.
    enum Coluna { ColVencimento, ColDataPagamento, ColNota, ColFornecedor, ColDocumento, ColValor, ColDesconto,
                  ColAcrescimo, ColValorPago };
    // Types an amount or date into a row's cell, as the grid's editor does.
    void editaCelula(int linha, int coluna, const QString &texto);

    void btConfirmaClick();
    void edContaExit();
    void edContaCorrenteExit();
    void rbContaBancariaClick();
    void rbCaixaClick();
    core::Currency totalPago() const;

private:
    void MostraLinhas();
    void MostraLinhaAtual();
    // The amount typed in a cell, named by its column; a text that does not read is refused (message, Abort) and
    // stays in the cell.
    core::Currency valorDaCelula(QTableWidgetItem *item);
    bool b_calculando = false;
};

} // namespace registers
