#pragma once
// The CNPJ registry lookup: the service shows a captcha image that the user types, then answers the
// company's registration data for a CNPJ.
#include "platform/Excecao.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Network or service failure of the registry.
class ECnpjRegistry : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

class CnpjRegistry {
public:
    virtual ~CnpjRegistry() = default;
    // The service's current captcha image (PNG). Throws ECnpjRegistry.
    virtual QByteArray Captcha() = 0;
    // True when the registry answered for that CNPJ (the fields below then hold the answer); false when
    // it did not (unknown CNPJ, wrong captcha). Throws ECnpjRegistry on network or service errors.
    // `removeNaoNumericos` drops the punctuation of the CNPJ (letters of an alphanumeric CNPJ are kept).
    virtual bool Consulta(const QString &cnpj, const QString &captcha, bool removeNaoNumericos = true) = 0;

    QString RazaoSocial, Fantasia, Endereco, Numero, CEP, UF, Telefone, Bairro, Cidade;

protected:
    void limpaResposta();
};

// The CNPJ without dots, slashes, dashes and blanks; letters and digits stay.
QString cnpjSemPontuacao(const QString &cnpj);

// A registry gateway over HTTPS. GET <base>/captcha gives the PNG and a session cookie; POST
// <base>/consulta (form fields `cnpj` and `captcha`, the cookie sent back) gives a JSON answer:
// {"status": "OK", "razao_social", "nome_fantasia", "logradouro", "numero", "cep", "uf", "telefone",
// "bairro", "municipio"}; any other status is "no answer for this CNPJ".
class CnpjRegistryHttp : public CnpjRegistry {
public:
    CnpjRegistryHttp(const QString &baseUrl, const TlsOptions &tls, const QString &proxy = {});
    QByteArray Captcha() override;
    bool Consulta(const QString &cnpj, const QString &captcha, bool removeNaoNumericos = true) override;

private:
    HttpRequest pedido(const QByteArray &metodo, const QString &caminho) const;
    QString m_base, m_proxy;
    TlsOptions m_tls;
    QByteArray m_cookie;
};

} // namespace platform
