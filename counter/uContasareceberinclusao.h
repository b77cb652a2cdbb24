#pragma once
// TfrmContasareceberinclusao: a debt put on a customer's credit account by hand, split into monthly
// instalments. The balance debit and the receivables are written together.
#include "core/CampoNumero.h"
#include "core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace core {
class Connection;
}

namespace counter {

struct ParcelaInclusao {
    QDate data_vencimento;
    QString documento;
    int especie = 0;
    core::Currency valor;
    QString descricao;
    int nro_parcela = 0;
};

// n instalments of round2(total / n), the last absorbing the difference, due k months after the document
// date (clamped to the month's end), documents "note/k".
QList<ParcelaInclusao> geraParcelasInclusao(const QString &nota, core::Currency total, int n, int especie,
                                            const QString &historico, const QDate &emissao);

struct InclusaoReceber {
    int id_empresa = 0;
    int id_cliente = 0;
    int id_conta = 0;
    int nota = 0;
    QDateTime emissao;
    int id_usuario = 0;         // the logged user, on the account movement
    int id_usuario_desk = 0;    // the user who unlocked the desk, on the receivables
    core::Currency total;
};

// In one transaction: the account debit of the total and one open receivable per instalment (no sale).
void gravaInclusao(core::Connection &c, const InclusaoReceber &inc, const QList<ParcelaInclusao> &parcelas);

class TfrmContasareceberinclusao : public QDialog {
    Q_OBJECT
public:
    TfrmContasareceberinclusao(QWidget *owner, int id_usuario_contas_pagar);

    int cod_cliente = 0;
    int cod_conta = 0;
    int id_usuario_contas_pagar = 0;
    bool b_utiliza_controle_cliente = false;
    int recebe = 0;
    QList<ParcelaInclusao> cdsInclusao;

    QDateTimeEdit *edEmissao = nullptr;
    QLineEdit *edCliente = nullptr, *edConta = nullptr, *edNota = nullptr, *edHistorico = nullptr;
    core::CampoNumero *edValor = nullptr;
    QLabel *lbCliente = nullptr, *lbConta = nullptr;
    QToolButton *btBuscaCliente = nullptr, *btBuscaConta = nullptr;
    QComboBox *cbEspecie = nullptr;
    QSpinBox *edQtdParcelas = nullptr;
    QPushButton *btGerar = nullptr, *btConfirma = nullptr, *btCancela = nullptr;
    QTableWidget *grParcelas = nullptr;

    core::Currency valorNota() const;
    core::Currency totalParcelas() const;
    void edClienteExit();
    void edContaExit();
    void btBuscaClienteClick();
    void btBuscaContaClick();
    void btGerarParcelasClick();
    // True when written and closed.
    bool btConfirmaClick();

private:
    void mostraParcelas();
    void postaLinha(int linha);
};

} // namespace counter
