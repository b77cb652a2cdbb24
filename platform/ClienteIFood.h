#pragma once
// Client of the iFood Merchant API (v1.0): authorisation by user code and verifier, access and refresh tokens,
// merchants, store status, interruptions, event polling and acknowledgement, orders and their actions.
// Answers are mapped onto rows shaped as the order screen reads them. Every call goes over verified HTTPS
// (the base address is a setting; tests use the loopback fake) on a worker thread while the window repaints.
// Secrets (client secret, tokens, verifier) are never written to any log.
#include "platform/Currency.h"
#include "platform/HttpClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace platform {

struct ConfiguracaoIFood {
    QString enderecoBase;                                    // "https://host[:port]"
    QString prefixoEventos = QStringLiteral("/events/v1.0"); // older accounts: "/order/v1.0"
    TlsOptions tls;
    int timeoutMs = 30000;
};

// A refused or failed call; the message is the platform's answer (or the transport error).
class ErroIFood : public std::runtime_error {
public:
    explicit ErroIFood(const QString &mensagem, int status = 0)
        : std::runtime_error(mensagem.toStdString()), m_status(status) {}
    QString mensagem() const { return QString::fromStdString(what()); }
    int status() const { return m_status; }

private:
    int m_status;
};

// The user-code step's answer.
struct CodigoUsuarioIFood {
    QString userCode, verificationUrl, verificationUrlComplete;
    int expiresIn = 0;
};

// One polled event (PedidosHeader).
struct EventoIFood {
    QString id, code, fullCode, orderId, merchantId;
    QDateTime createdAt; // local time
};

struct ItemPedidoIFood {        // DataSetItems
    int idItem = 0;             // the item's index in the order
    QString externalCode, name, observations;
    int quantity = 0;
    Currency price, totalprice, discount, addition;
    // The external code as a product id; 0 when it is not a whole number.
    int idProduto() const;
};

struct SubItemPedidoIFood {     // DataSetSubItens: an option, idItem its parent item's index
    int idItem = 0;
    QString name;
    int quantity = 0;
    Currency price, totalprice, discount, addition;
};

struct PagamentoIFood {         // DataSetPagamento
    QString name, code, issuer, type;
    bool prepaid = false;
    Currency value, changeFor, changeValue;
};

struct BeneficioIFood {         // DataSetOrderBenefits
    QString target, targetId, sponsorship;
    Currency value, valueIFood, valueMerchant;
};

struct PedidoIFood {            // DataSetPedidos with its detail rows
    QString id, shortReference, type, orderTiming;
    QString customerName, customerPhoneLocalizer, customerPhoneNumber, customerDocumentNumber;
    QString deliveryAddressStreetName, deliveryAddressNeighborhood, deliveryAddressStreetNumber,
        deliveryAddressPostalCode, deliveryAddressCity, deliveryAddressComplement;
    Currency subtotal, deliveryFee, totalPrice;
    QString indoorTable, extraInfo;
    QDateTime deliveryDateTime, deliveryDateTimeStart, indoorDeliveryDateTime; // local time; invalid when absent
    QList<ItemPedidoIFood> itens;
    QList<SubItemPedidoIFood> subItens;
    QList<PagamentoIFood> pagamentos;
    QList<BeneficioIFood> beneficios;
    Currency valorDescontos;    // the sum of the benefits' values (valor_desc)
};

struct MotivoCancelamentoIFood { // DataSetCancela
    QString cancellationCode, details;
};

struct MerchantIFood {
    QString id, name, corporateName;
};

struct ValidacaoLojaIFood {
    QString id, state, messageTitle, messageSubtitle, messageDescription;
};

struct StatusLojaIFood {        // dataSetMerchantStatus and its validations
    bool available = false;
    QString state, messageTitle, messageSubtitle, messageDescription;
    QList<ValidacaoLojaIFood> validacoes;
};

struct PausaIFood {
    QString id, description;
    QDateTime start, end;
};

// Maps an order answer; throws ErroIFood when it is not an order, or when an amount or count does not read or
// does not fit (or a sum or product of them would overflow), naming the order and the field.
PedidoIFood lePedidoIFood(const QJsonObject &o);
// The refusal of an order for one of its fields: "Pedido do iFood <ref> não importado: o campo "<campo>" <motivo>."
// (`referencia` is the order's displayId, or its id when it has none).
ErroIFood recusaPedidoIFood(const QString &referencia, const QString &campo, const QString &motivo);

class ClienteIFood {
public:
    explicit ClienteIFood(ConfiguracaoIFood cfg);

    void setConfiguracao(const ConfiguracaoIFood &cfg) { m_cfg = cfg; }
    const ConfiguracaoIFood &configuracao() const { return m_cfg; }
    void setCredenciais(const QString &clientId, const QString &clientSecret);
    QString clientId() const { return m_clientId; }
    // Where the refresh token is kept (protected by the caller); empty when absent.
    std::function<QString()> refreshTokenGet;
    std::function<void(const QString &)> refreshTokenSave;
    // The clock that decides when the access token has expired.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    // User-code step: keeps the verifier for the authorisation-code step.
    CodigoUsuarioIFood CodigoUsuario();
    bool temVerificador() const { return !m_verificador.isEmpty(); }
    // Authorisation-code step with the code the user typed; stores the new refresh token.
    void AuthorizationCode(const QString &codigo);
    bool autenticado() const { return !m_accessToken.isEmpty(); }

    QList<MerchantIFood> ListaMerchants();
    StatusLojaIFood StatusLoja(const QString &merchantId);
    QList<PausaIFood> ListaPausas(const QString &merchantId);
    // Creates a pause from now for the given minutes.
    PausaIFood InserePausa(const QString &merchantId, const QString &descricao, int minutos);
    void ExcluiPausa(const QString &merchantId, const QString &idPausa);

    // One poll: the events not acknowledged yet (none on 204).
    QList<EventoIFood> Polling(const QString &merchantId);
    void Reconhece(const QStringList &idsEventos);
    PedidoIFood Pedido(const QString &orderId);
    void Confirma(const QString &orderId);
    void Despacha(const QString &orderId);
    void ProntoRetirada(const QString &orderId);
    void SolicitaCancelamento(const QString &orderId, const QString &codigo, const QString &motivo);
    QList<MotivoCancelamentoIFood> MotivosCancelamento(const QString &orderId);

private:
    QByteArray chama(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                     const HttpHeaders &extras = {}, int *status = nullptr);
    // GET of a list the platform may answer with no content (204): empty then.
    QJsonArray listaOuVazia(const QString &caminho, const HttpHeaders &extras = {});
    HttpResponse envia(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                       const QByteArray &tipo, const HttpHeaders &extras);
    void pedeToken(const QList<QPair<QString, QString>> &form);
    void garanteToken();
    QString url(const QString &caminho) const;

    ConfiguracaoIFood m_cfg;
    QString m_clientId, m_clientSecret, m_verificador;
    QString m_accessToken;
    QDateTime m_expira;
};

} // namespace platform
