#pragma once
// TfrmConsultaorcamento: lists the company's quotes of one status (concluded ones of one target only) with their
// items and returns the quote the user picks.
#include "core/ResultModel.h"
#include "core/uModelo.h"
#include "counter/Orcamento.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace counter {

class TfrmConsultaorcamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // situacao 11 (concluded, target tipo_finalizacao), 4 (pending) or 0 (being typed).
    TfrmConsultaorcamento(QWidget *owner, int situacao, const QString &tipo_finalizacao);

    int Tag = 0;
    int situacao = 0;
    QString tipo_finalizacao;
    int id_orcamentoretorno = 0;

    QLabel *lbTitulo = nullptr, *lbDica = nullptr;
    QLineEdit *edBusca = nullptr;
    QComboBox *cbCampo = nullptr;
    QPushButton *btPesquisar = nullptr, *btSelecionar = nullptr, *btSair = nullptr;
    QTableView *grdOrcamentos = nullptr, *grdItens = nullptr;
    core::ResultModel *qrOrcamentos = nullptr, *qrItens = nullptr;

    void btPesquisarClick();
    void btSelecionarClick();
    void btSairClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void lista(const FiltroBuscaOrcamento &f);
    void mostraItens();
    int linhaAtual() const;
};

} // namespace counter
