#pragma once
// The delivery app's API (Lumerio) on loopback over TLS, for the delivery desk's and Sincrolar's tests.
// Base address with a path prefix ("https://127.0.0.1:<port>/api/"). It checks Accept on every call and the
// Bearer token on every call but the login, records each call in arrival order and answers from its data or
// from a scripted answer.
#include "platform/HttpClient.h"
#include "testsupport/FakeHttpServer.h"

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

struct ChamadaLumerio {
    int ordem = 0;                              // arrival order, from 1
    QByteArray metodo;
    QString caminho;                            // after the prefix: "admin/pedidos/status/123"
    QList<QPair<QString, QString>> query;       // decoded
    QByteArray corpo;                           // raw body
    QByteArray accept, autorizacao;

    QString consulta(const QString &chave) const; // empty when absent
};

class FakeLumerio {
public:
    // The account the fake accepts: the digest of kSenha under kSal (tests set core::setSaltAplicativo(kSal)).
    static constexpr const char *kEmail = "loja@teste.com.br";
    static constexpr const char *kSenha = "senha-do-app-1";
    static constexpr const char *kSal = "sal-de-teste-9";
    static constexpr const char *kToken = "TOKEN-LUMERIO-77";

    FakeLumerio();
    ~FakeLumerio();

    QString enderecoBase() const;               // "https://127.0.0.1:<port>/api/"
    platform::TlsOptions tlsCliente() const;    // the test CA
    static QString digestSenha();               // what the login must carry as "senha"

    // The orders of GET admin/pedidos: with "status" the first list, with "status_not_in" the second.
    void setPedidos(const QJsonArray &novos, const QJsonArray &outros);
    // The body answered to GET admin/pedidos?pedido=<id> (404 for an unknown id).
    void setDetalhe(qint64 idPedido, const QByteArray &corpo);
    // A scripted answer takes precedence over the fake's own when it returns one.
    using Roteiro = std::function<std::optional<FakeHttpResponse>(const ChamadaLumerio &)>;
    void setRoteiro(Roteiro roteiro);
    // Called in the server's thread when a call arrives, before it is answered.
    void setAoReceber(std::function<void(const ChamadaLumerio &)> f);

    QList<ChamadaLumerio> chamadas() const;
    // The calls of that method whose path starts with the prefix.
    QList<ChamadaLumerio> chamadas(const QByteArray &metodo, const QString &prefixo) const;
    void limpaChamadas();

private:
    FakeHttpResponse atende(const FakeHttpRequest &r);

    mutable QMutex m_mutex;
    QList<ChamadaLumerio> m_chamadas;
    QJsonArray m_novos, m_outros;
    QMap<qint64, QByteArray> m_detalhes;
    Roteiro m_roteiro;
    std::function<void(const ChamadaLumerio &)> m_aoReceber;
    int m_proximaCategoria = 500, m_proximoProduto = 9000;
    std::unique_ptr<FakeHttpServer> m_servidor;
};

} // namespace testsupport
