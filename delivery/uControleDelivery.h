#pragma once
// TfrmControleDelivery ("VANTORA - DELIVERY"): the delivery desk. The calling customer (caller id or search),
// new orders in the delivery order editor, and the company's open orders by state with their age colours,
// dispatched with a courier, finished, cancelled, reprinted or sent to the fiscal coupon; orders that came from
// the delivery app are reported to it ("E" on exit, "F" on finish). The rules live in RegrasControleDelivery.
#include "core/uModelo.h"
#include "delivery/RegrasControleDelivery.h"
#include "platform/HttpClient.h"

#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTableWidget;
class QTimer;

namespace platform {
class ClienteLumerio;
class LeitorIdChamada;
} // namespace platform

namespace delivery {

class TfrmControleDeliveryDetalheVenda;
class TfrmControleDeliveryFechamento;

// The TLS settings of the delivery app's requests (the system's CA store unless set; tests set the fake's CA).
platform::TlsOptions &tlsAppDelivery();

class TfrmControleDelivery : public core::TfrmModelo {
    Q_OBJECT
public:
    // Without b_acesso_venda_delivery or without an open cash register: the message and core::Abort.
    explicit TfrmControleDelivery(QWidget *owner = nullptr);
    ~TfrmControleDelivery() override;

    // Grid columns of the order list.
    enum ColunaPedido {
        colNroVenda, colCliente, colData, colHora, colMinutosDesc, colMinutosSaidaDesc, colEntregador, colHoraSaida,
        colBalcao, colValor, colDataAgendamento, colHoraAgendamento, colObservacao, colBairro, numColunas
    };

    // ---- state ----
    bool utilizaIdChamada = false;
    bool ignorarDDD = false;
    QString numeroIdentificado;
    bool chamadaFoiIdentificada = false;
    bool multiplasJanelas = false;
    bool integracaoApp = false; // on only after a successful log-in
    QJsonObject TabUsuario;     // the log-in answer; its token lives in memory only
    EstadoLista estado = EstadoLista::EmProcesso;
    QString filtroRapido;
    ContagemPedidos contagem;
    QList<ClienteBusca> qrBuscaCliente;
    bool buscaAberta = false;
    QList<PedidoDesk> qrVendaDelivery; // every loaded row
    QList<PedidoDesk> pedidosVisiveis; // the rows of the grid
    // Internet reachability before each status report (by default the app's server).
    std::function<bool()> verificaInternet;

    // ---- controls ----
    QPushButton *btNovoCliente = nullptr, *btEditarCliente = nullptr, *btConsultarFrete = nullptr;
    QLineEdit *edTelefone = nullptr, *edNome = nullptr, *edFiltro = nullptr;
    QTableWidget *grdClientes = nullptr, *grdPedidos = nullptr;
    QLabel *lbEndereco = nullptr, *lbNumero = nullptr, *lbBairro = nullptr, *lbCidade = nullptr, *lbCep = nullptr,
           *lbComplemento = nullptr, *lbTelefones = nullptr, *lbCredito = nullptr, *lbIdChamada = nullptr;
    QWidget *pnIdChamada = nullptr;
    QTabBar *tcStatus = nullptr;
    QComboBox *cbMonitorar = nullptr; // "Hora de pedido", "Hora de saída"
    QPushButton *btAcoes = nullptr, *btCancelarDelivery = nullptr, *btConfirmarSaida = nullptr, *btAlterar = nullptr,
                *btVisualizar = nullptr, *btReimprimir = nullptr, *btFinalizar = nullptr, *btEmiteFiscal = nullptr,
                *btConsultarIfood = nullptr, *btSair = nullptr;
    QMenu *pmAcoes = nullptr;
    QAction *acConfirmarSaida = nullptr, *acCancelar = nullptr, *acAlterar = nullptr, *acVisualizar = nullptr,
            *acReimprimir = nullptr, *acFinalizar = nullptr;
    QTimer *Timer1 = nullptr, *TimerAfterShow = nullptr;
    platform::LeitorIdChamada *leitorIdChamada = nullptr;
    std::unique_ptr<TfrmControleDeliveryFechamento> frmFechamentoFiscal; // kept by "Emite Fiscal"

    // ---- customers ----
    void buscaCliente(TipoBuscaCliente tipo, const QString &texto);
    void recebeChamada(const QString &numero);
    std::optional<ClienteBusca> clienteAtual() const;
    // A new order for the customer (0: the current row's).
    void NovaVenda(int id_cliente = 0);
    void btNovoClienteClick();
    void btEditarClienteClick();
    void btConsultarFreteClick();

    // ---- the list ----
    void aplicaEstado(EstadoLista e);
    void AtualizaLista();
    void aplicaFiltroRapido(const QString &texto);
    void cbMonitorarChange();
    bool monitoraSaida() const;
    std::optional<PedidoDesk> pedidoAtual() const;

    // ---- actions on the selected order ----
    void Visualizar();
    void btAlterarClick();      // warns when the coupon was issued
    void acAlterarExecute();
    void Cancelar();
    void btConfirmarSaidaClick(); // with the app report
    void acConfirmarSaidaExecute();
    void btFinalizarClick();      // with bGlbTemSAT and the app report
    void acFinalizarExecute();
    void Reimprimir();
    void btEmiteFiscalClick();
    void btConsultarIfoodClick();
    void btSairClick();

    // ---- the delivery app ----
    void LoginAPI(const QString &email, const QString &senhaArmazenada);
    void EditarStatusPedidoAPI(qint64 id_pedido, const QString &status);

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void montaTela();
    void mostraClientes();
    void mostraCliente();
    void mostraPedidos();
    void abreEditor(TfrmControleDeliveryDetalheVenda *f, bool focaTelefone);
    void abreVendaExistente(int id_venda, bool somente_visualizar);
    void confirmaSaida(bool informaApp);
    void finaliza(bool comCupomEApp);
    void abreIdChamada();
    void entraApp();
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);

    TipoBuscaCliente m_ultimaBusca = TipoBuscaCliente::Telefone;
    QString m_ultimoTexto;
    std::unique_ptr<platform::ClienteLumerio> m_app;
};

} // namespace delivery
