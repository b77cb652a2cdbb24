#pragma once
// Client of the delivery-ordering app's API (Lumerio). The base address comes from the caller's settings; every
// call goes over verified HTTPS with JSON bodies.
#include "platform/HttpClient.h"

#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace platform {

struct ConfiguracaoLumerio {
    QString enderecoBase; // "https://host[:port]": the API lives under "/api/"
    TlsOptions tls;
    int timeoutMs = 30000;
};

// A refused call: the message is the reply's body (or the transport error).
class ErroLumerio : public std::runtime_error {
public:
    explicit ErroLumerio(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

class ClienteLumerio {
public:
    explicit ClienteLumerio(ConfiguracaoLumerio cfg);

    // The address of an API path ("admin/usuarios/login"); an empty or non-https base address is refused.
    QString endereco(const QString &caminho) const;

    // POST admin/usuarios/login with {"email", "senha"}: the reply's object (TabUsuario); its "token" is kept.
    // `senhaDigest` is the stored password digest, sent as it is.
    QJsonObject LoginAPI(const QString &email, const QString &senhaDigest);
    QString token() const { return m_token; }

private:
    ConfiguracaoLumerio m_cfg;
    QString m_token;
};

} // namespace platform
