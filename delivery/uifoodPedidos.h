#pragma once
// TfrmifoodPedidos ("Pedidos iFood"): today's iFood orders as cards by status, the details of the selected
// order and the actions on one order. It shows and calls the program's iFood service (polling, import,
// platform calls); closing it switches the polling off.
#include "core/uModelo.h"
#include "platform/Currency.h"

#include <QDate>
#include <QFrame>
#include <QTime>

#include <memory>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace delivery {

class ServicoIFood;
struct RelatorioPedidoIFood;

// One order's card.
class CartaoPedidoIFood : public QFrame {
    Q_OBJECT
public:
    explicit CartaoPedidoIFood(QWidget *parent);
    QString orderId, codigo;
    QLabel *lbCliente, *lbHora, *lbPedido, *lbTotal, *lbTelefone, *lbBairro, *lbTipo, *lbStatus;
    QToolButton *btCancelar, *btConfirmar, *btSaiuEntrega, *btImprimir, *btVisualizar;
    bool destacado() const { return m_destacado; }
    void destaca(bool sim);

signals:
    void selecionado();

protected:
    void mousePressEvent(QMouseEvent *ev) override;
    void enterEvent(QEnterEvent *ev) override;
    void leaveEvent(QEvent *ev) override;

private:
    bool m_destacado = false;
};

class TfrmifoodPedidos : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmifoodPedidos(QWidget *owner = nullptr, ServicoIFood *servico = nullptr);
    ~TfrmifoodPedidos() override;

    QPushButton *btnAtualizar, *btnAbreLoja, *btLocalizar, *btOk, *btPausarLoja;
    QPushButton *btSaiuEntrega, *btProntoRetirada, *btConfirmarEntrega, *btFechar;
    QLabel *lblStatusLoja;
    QButtonGroup *rgStatus;
    QDateEdit *edDataPedidos;
    QList<CartaoPedidoIFood *> cartoes;
    QLabel *lbSubtotal, *lbTaxa, *lbTotal, *lbDataAgendada, *lbHoraAgendada, *lbLocalizador, *lbPagamento, *lbTroco,
        *lbValorPago, *lbTituloDesconto, *lbDesconto, *lbInformacao, *lbTipoEntrega;

    // The card's order and the order of the details ("" when none).
    QString pedidoCartao() const { return m_cartao; }
    QString pedidoDetalhe() const { return m_detalhe.orderId; }
    // The last order report laid out (tests read it).
    RelatorioPedidoIFood *ultimoRelatorio() const { return m_relatorio.get(); }

    void FormShow();
    void BtnAtualizarClick();
    void btnAbreLojaClick();
    void btLocalizarClick();
    void selecionaCartao(const QString &orderId);
    void CarregaCartoes();
    // Card actions.
    void cancelarPedido(const QString &orderId);
    void confirmarPedido(const QString &orderId);
    void saiuEntrega(const QString &orderId);
    void imprimir(const QString &orderId);
    void visualizarPedido(const QString &orderId);
    // Buttons on the details.
    void btSaiuEntregaClick();
    void btProntoRetiradaClick();
    void btConfirmarEntregaClick();
    void btPausarLojaClick();
    void btFecharClick();

protected:
    void showEvent(QShowEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;

private:
    struct Detalhe {
        QString orderId, tipDelivery;
        int status = 0;
        QDate dataAgendada;
        QTime horaAgendada;
    };
    // Reloads the details of the order (taken by value: the details are cleared first); `filtro` adds the date edit and the status filter, `ateStatus` a
    // highest local status (-1: none).
    void CarregaDetalhes(QString orderId, bool filtro, int ateStatus = -1);
    void limpaDetalhes();
    void mostraStatusLoja();
    void mostraLoja(bool aberta);
    int filtroStatus() const;
    bool detalheTem(const QString &orderId) const { return !orderId.isEmpty() && m_detalhe.orderId == orderId; }
    Detalhe leDetalhe(const QString &orderId);
    void despachaOuRetira(QString orderId, bool retirada);

    ServicoIFood &m_servico;
    QWidget *pnCartoes;
    QVBoxLayout *layCartoes;
    QString m_cartao;
    Detalhe m_detalhe;
    std::unique_ptr<RelatorioPedidoIFood> m_relatorio;
    bool m_mostrado = false;
};

} // namespace delivery
