#pragma once
// The iFood Merchant API on loopback over TLS, for the iFood screens' tests. It keeps one account (client id,
// secret), hands out user codes and tokens, expires tokens on demand, serves the merchants, the store status,
// interruptions, the event polling (every event not acknowledged is delivered again), orders and their actions
// (each action queues its follow-up event for the next poll), and records every call.
#include "platform/HttpClient.h"
#include "testsupport/FakeHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

struct ChamadaIFood {
    QByteArray metodo;
    QString caminho;       // path without the query
    QByteArray corpo;
    QByteArray autorizacao; // the Authorization header
    QByteArray merchants;   // the x-polling-merchants header
    QString form(const QString &chave) const; // a field of a form body
};

class FakeIFood {
public:
    static constexpr const char *kClientId = "cliente-teste";
    static constexpr const char *kClientSecret = "segredo-teste-42";
    static constexpr const char *kUserCode = "ABCD-1234";
    static constexpr const char *kCodigoAutorizacao = "AUTH-777";
    static constexpr const char *kMerchant = "merchant-1";

    FakeIFood();
    ~FakeIFood();

    QString enderecoBase() const; // "https://127.0.0.1:<port>"
    platform::TlsOptions tlsCliente() const;

    // Tokens handed out so far are refused from now on (the client must refresh).
    void expiraTokens();
    QString ultimoRefreshToken() const;
    QString ultimoAccessToken() const;

    // Queues an event for the next polls (until acknowledged).
    void adicionaEvento(const QString &id, const QString &code, const QString &orderId, const QString &createdAt);
    // The answer to GET /order/v1.0/orders/<id>.
    void setPedido(const QString &orderId, const QJsonObject &pedido);
    void setMotivos(const QString &orderId, const QJsonArray &motivos);
    void setStatusLoja(const QJsonArray &status);
    QJsonArray pausas() const;
    // Event ids acknowledged so far, in order.
    QStringList reconhecidos() const;
    // A scripted answer takes precedence when it returns one.
    using Roteiro = std::function<std::optional<FakeHttpResponse>(const ChamadaIFood &)>;
    void setRoteiro(Roteiro r);

    QList<ChamadaIFood> chamadas() const;
    QList<ChamadaIFood> chamadas(const QByteArray &metodo, const QString &caminho) const;
    void limpaChamadas();

private:
    FakeHttpResponse atende(const FakeHttpRequest &r);
    FakeHttpResponse token(const ChamadaIFood &c);
    void enfileira(const QString &orderId, const QString &code);

    mutable QMutex m_mutex;
    QList<ChamadaIFood> m_chamadas;
    QString m_verificador, m_access, m_refresh;
    int m_geracao = 0;
    QJsonArray m_eventos; // not yet acknowledged
    QStringList m_reconhecidos;
    QMap<QString, QJsonObject> m_pedidos;
    QMap<QString, QJsonArray> m_motivos;
    QMap<QString, QDateTime> m_ultimo; // latest event of each order
    QJsonArray m_status, m_pausas;
    int m_proximoEvento = 1, m_proximaPausa = 1;
    Roteiro m_roteiro;
    std::unique_ptr<FakeHttpServer> m_servidor;
};

} // namespace testsupport
