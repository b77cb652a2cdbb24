#pragma once
// The held-sale pickers: TfrmPesquisavendabalcao1 lists the held counter sales (kind 'B'),
// TfrmPesquisavendabalcao2 the held checkout sales (kind 'P'). "Finalizar Venda" takes the chosen sale
// back to this terminal: one conditional update that only a sale still held (21) passes, so two terminals
// never take the same sale. The mark (Tag) is 1 when the sale was taken; ven_001 and emp_001 name it.
#include "counter/SelecaoGrade.h"

namespace counter {

// Takes held sale ven_001 of company emp_001 to the terminal (status 0), only while it is still held (21):
// of two connections taking the same sale, one gets it. True when this one took it.
bool RetomaVendaEmEspera(core::Connection &c, int ven_001, int emp_001, const QString &terminal);

class TfrmPesquisavendabalcao : public TfrmSelecaoGrade {
    Q_OBJECT
public:
    core::ResultModel *qrVendas = nullptr;
    int ven_001 = 0, emp_001 = 0; // the sale taken

    void btConfirmarClick() override; // "Finalizar Venda"

protected:
    TfrmPesquisavendabalcao(QWidget *owner, const QString &titulo, const QString &tipo, const QString &textoVazia);
    void aoMostrar() override;

private:
    QString m_tipo, m_textoVazia;
};

// Held counter sales.
class TfrmPesquisavendabalcao1 : public TfrmPesquisavendabalcao {
    Q_OBJECT
public:
    explicit TfrmPesquisavendabalcao1(QWidget *owner);
};

// Held checkout sales.
class TfrmPesquisavendabalcao2 : public TfrmPesquisavendabalcao {
    Q_OBJECT
public:
    explicit TfrmPesquisavendabalcao2(QWidget *owner);
};

} // namespace counter
