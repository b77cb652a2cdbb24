#pragma once
// The dialogs of the iFood orders screen: the acceptance of an order (TFrmifoodConfirmaPedidos), its
// cancellation with the platform's reasons (TFrmiFoodCancelar), the store status (TfrmStatusLoja) and the
// programmed pauses (TFrmPausaProg). Each calls the iFood service; none keeps state of its own.
#include "core/uModelo.h"
#include "platform/ClienteIFood.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace delivery {

class ServicoIFood;

// A Yes/No question titled "Mensagem"; true on Yes.
bool perguntaIFood(QWidget *w, const QString &texto);

class TFrmifoodConfirmaPedidos : public core::TfrmModelo {
    Q_OBJECT
public:
    TFrmifoodConfirmaPedidos(QWidget *owner, ServicoIFood &servico, const QString &orderId);
    QLabel *lbCliente, *lbRua, *lbNumero, *lbCep, *lbCidade, *lbReferencia, *lbValor, *lbTaxa, *lbPedido, *lbTelefone,
        *lbTotal, *lbDocumento;
    QTableWidget *grItens, *grComplementos, *grPagamentos;
    QPushButton *btAceitar, *btFechar;
    bool aceito() const { return m_aceito; }

    void btAceitarClick();

private:
    void mostra(const platform::PedidoIFood &p);
    ServicoIFood &m_servico;
    QString m_orderId;
    bool m_aceito = false;
};

class TFrmiFoodCancelar : public core::TfrmModelo {
    Q_OBJECT
public:
    TFrmiFoodCancelar(QWidget *owner, ServicoIFood &servico, const QString &orderId);
    QTableWidget *grMotivos;
    QPushButton *btCancelarPedido;
    bool cancelado() const { return m_cancelado; }

    void btCancelarPedidoClick();

private:
    ServicoIFood &m_servico;
    QString m_orderId;
    QList<platform::MotivoCancelamentoIFood> m_motivos;
    bool m_cancelado = false;
};

class TfrmStatusLoja : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmStatusLoja(QWidget *owner, ServicoIFood &servico);
    QLabel *lbConexao, *lbHorario, *lbDescricaoHorario, *lbPausaTitulo, *lbPausaSubtitulo, *lbPausaDescricao;
    QGroupBox *gbPausa;
    QPushButton *btPausar, *btSair;

    void Carrega();
    void btPausarClick();

private:
    ServicoIFood &m_servico;
};

class TFrmPausaProg : public core::TfrmModelo {
    Q_OBJECT
public:
    TFrmPausaProg(QWidget *owner, ServicoIFood &servico);
    QTableWidget *grPausas;
    QLineEdit *edDescricao, *edMinutos;
    QPushButton *btInserir, *btExcluir, *btSair;

    void Carrega();
    void btInserirClick();
    void btExcluirClick();

private:
    ServicoIFood &m_servico;
    QList<platform::PausaIFood> m_pausas;
};

} // namespace delivery
