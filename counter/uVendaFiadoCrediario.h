#pragma once
// TfrmVendaFiadoCrediario: splits the credit part of a sale into instalments. It writes nothing: the
// closing reads cdsParcelasFiado after a confirmation (Tag 1) and writes the receivables.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "tables/FechamentoVenda.h"
#include "tables/ServicosFechamento.h"

#include <QDate>
#include <QList>

#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace counter {

class TfrmVendaFiadoCrediario : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmVendaFiadoCrediario(QWidget *owner, int id_venda, int id_cliente, core::Currency valor_fiado);

    int Tag = 0;
    int id_venda = 0;
    int id_cliente = 0;
    core::Currency valor_fiado;
    core::Currency valor_parcela_saldo;
    QList<tables::ParcelaFiado> cdsParcelasFiado;
    core::Currency total() const;

    struct Condicao {
        int id_condicaopagamento = 0;
        QString descricao;
        int periodicidade_inicio = 0;
    };
    QList<Condicao> cdsCondicaoPagamento;

    QLineEdit *edCodCliente = nullptr;
    QToolButton *btBuscaCliente = nullptr;
    QLabel *lbCliente = nullptr;
    QLineEdit *edLancamento = nullptr, *edVenda = nullptr, *edDocumento = nullptr;
    QLineEdit *edValorCrediario = nullptr, *edValorParcelas = nullptr;
    QComboBox *cbCondicaoPag = nullptr;
    QLineEdit *edDiaVencimento = nullptr;
    QPushButton *btGeraParcelas = nullptr;
    QPushButton *btIncluiParcela = nullptr, *btExcluiParcela = nullptr;
    QTableWidget *grParcelas = nullptr;
    QPushButton *btConfirma = nullptr, *btCancela = nullptr;

    void btGeraParcelasClick();
    // The balance row and the selected condition's instalments; `avisa` tells why none could be made.
    void geraParcelas(bool avisa);
    // The confirmation's checks; true when confirmed (Tag 1). Runs also on a form never shown.
    bool btConfirmaClick();
    void btCancelaClick();
    void edCodClienteExit();
    void btBuscaClienteClick();
    void cbCondicaoPagChange();
    void edDiaVencimentoExit();
    // Posts the grid row's edit into the list; the balance row's value cannot be changed.
    void postaLinha(int linha);
    void insereLinha();
    void excluiLinha();

private:
    void geraParcelaSaldo();
    QString textoCelula(int linha, int coluna) const;
    // The row's amount as typed; one that does not read, or negative, is refused naming the row (focus on its cell).
    std::optional<core::Currency> valorDaLinha(int linha);
    void mostraParcelas();
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);
    int m_emp = 0;
    bool m_mostrando = false;
    bool m_aberto = false; // the constructor has run
};

// The plan as the closings call it (tables::PlanoFiado): shown modally, or confirmed at once unseen.
class PlanoFiadoDialogo : public tables::PlanoFiado {
public:
    Resultado executa(QWidget *owner, int id_venda, int id_cliente, core::Currency valor_fiado, bool mostrar) override;
};

} // namespace counter
