#pragma once
// The program's one iFood service: credentials, tokens and the verifier of the authorisation, the store's
// merchant, the polling (every 30 s while the store is open) with the import of new orders, the store status
// (every 30 s), the actions on one order and the bell for today's orders waiting for confirmation. Screens
// (the orders screen, the desk, the settings screen's authorisation buttons) only show it and call it;
// nothing in it depends on a window's lifetime. Network calls run on worker threads while the window thread
// keeps serving its events.
#include "core/Database.h"
#include "platform/ClienteIFood.h"
#include "settings_print/ServicosConfiguracao.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace platform {
class AvisosPrograma;
}

namespace delivery {

class ServicoIFood : public QObject, public settings_print::AutorizacaoIFood {
    Q_OBJECT
public:
    explicit ServicoIFood(QObject *parent = nullptr);
    ~ServicoIFood() override;

    // The API address, TLS and events prefix; the database the service writes on (its own connection) and the
    // ringing jobs read on (one connection each); where notices and sounds go.
    void configura(const platform::ConfiguracaoIFood &cfg, const core::ConnectionParams &banco,
                   platform::AvisosPrograma *avisos);
    // The same from the terminal settings, the main connection's parameters and the auth.ini refresh token,
    // read when the service is first used (the database is opened after start-up).
    void configuraDoPrograma(platform::AvisosPrograma *avisos);
    void setCredenciais(const QString &clientId, const QString &clientSecret);
    platform::ClienteIFood &cliente() { return m_cliente; }
    core::Connection &conexao();

    // Clocks and waits (tests replace them).
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    std::function<void(int ms)> espera;

    // settings_print::AutorizacaoIFood
    void verificacao(const QString &clientId, const QString &clientSecret) override;
    void autorizacao(const QString &clientId, const QString &clientSecret, const QString &codigo) override;

    // The first merchant of the account (when none is chosen yet) and a refresh.
    void abre();
    QString merchantId() const { return m_merchant; }
    void setMerchantId(const QString &id) { m_merchant = id; }

    // The store button: polling on or off; switching on polls at once.
    void alternaLoja();
    bool lojaAberta() const { return m_polling.isActive(); }
    QTimer &timerPolling() { return m_polling; }
    QTimer &timerStatus() { return m_timerStatus; }

    // One polling cycle: poll, store and import what is new, acknowledge the stored events that are not
    // new orders, then the notice and the sound while orders wait for confirmation.
    void cicloPolling();
    // Stores the events of the latest poll not seen before and imports their orders. False when an import
    // failed (shown; that event is left for the next poll).
    bool Buscar_Pedidos();
    const QList<platform::EventoIFood> &eventos() const { return m_eventos; }

    // The store status of the merchant (also every 30 s while the service runs).
    platform::StatusLojaIFood atualizaStatusLoja();
    const platform::StatusLojaIFood &statusLoja() const { return m_status; }

    // Actions on one order.
    void confirma(const QString &orderId);
    void aceita(const QString &orderId);
    QList<platform::MotivoCancelamentoIFood> motivosCancelamento(const QString &orderId);
    void cancela(const QString &orderId, const QString &codigo, const QString &motivo);
    void despacha(const QString &orderId);
    void prontoRetirada(const QString &orderId);
    void confirmaEntrega(const QString &orderId);
    platform::PedidoIFood pedido(const QString &orderId);

    QList<platform::PausaIFood> pausas();
    void inserePausa(const QString &descricao, int minutos);
    void excluiPausa(const QString &idPausa);

    // Ringing jobs still running (each reads on its own connection and ends by itself).
    int tocando() const;
    // Waits for the running ringing jobs (tests; the destructor does it too).
    void aguardaToques();

signals:
    void pedidosAtualizados();
    void statusLojaAtualizado();
    void lojaAlternada(bool aberta);

private:
    void preparaDoPrograma();
    void reconhece(const QStringList &ids);
    void iniciaToque();
    void esperaPlataforma();
    QString arquivoSom(const QString &nome) const;

    platform::ClienteIFood m_cliente;
    core::ConnectionParams m_banco;
    std::unique_ptr<core::Connection> m_conexao;
    platform::AvisosPrograma *m_avisos = nullptr;
    QString m_merchant;
    QList<platform::EventoIFood> m_eventos;
    platform::StatusLojaIFood m_status;
    QTimer m_polling, m_timerStatus;
    bool m_emCiclo = false;
    bool m_doPrograma = false;
    QList<class LerStatusPed *> m_toques;
};

// The process-wide service; nullptr until app/ installs one.
ServicoIFood *servicoIFood();
void setServicoIFood(ServicoIFood *s);

} // namespace delivery
