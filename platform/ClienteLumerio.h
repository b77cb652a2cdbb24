#pragma once
// Client of the delivery-ordering app's API (Lumerio), shared by the main program's delivery desk and Sincrolar.
// Every call goes over verified HTTPS with JSON bodies; the transfer runs on a worker thread while the calling
// window keeps repainting, and answers are checked before use.
#include "platform/Currency.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <stdexcept>

namespace platform {

struct ConfiguracaoLumerio {
    QString enderecoBase; // "https://host[:port][/prefix/]": every path is joined to it with one "/"
    TlsOptions tls;
    int timeoutMs = 30000;
};

// A refused call: the message is the reply's body (or the transport error).
class ErroLumerio : public std::runtime_error {
public:
    explicit ErroLumerio(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

// Nothing reached the app: its address is not set, or its server did not answer (no route, refused, time-out,
// TLS refused).
class ErroSemRespostaLumerio : public ErroLumerio {
public:
    using ErroLumerio::ErroLumerio;
};

// The base address and the path joined with exactly one "/".
QString juntaEnderecoLumerio(const QString &base, const QString &caminho);
// The API's base address from the server address kept in the main program's settings: "api/" is joined to it,
// unless its path already ends with "api" (so no request goes to ".../api/api/").
QString enderecoApiLumerio(const QString &servidor);

// A JSON object written with its keys in the order they were added (the app reads some bodies by position).
class ObjetoJsonOrdenado {
public:
    ObjetoJsonOrdenado &texto(const QString &chave, const QString &valor);
    ObjetoJsonOrdenado &numero(const QString &chave, const QString &decimal); // "12.50": written as it stands
    ObjetoJsonOrdenado &numero(const QString &chave, qint64 valor);
    ObjetoJsonOrdenado &nulo(const QString &chave);
    ObjetoJsonOrdenado &bruto(const QString &chave, const QByteArray &json); // an object or array already written
    QByteArray json() const;

private:
    QList<QPair<QString, QByteArray>> m_campos;
};
// "[a,b,...]" of objects already written.
QByteArray arrayJson(const QList<QByteArray> &elementos);

// One order of the order lists (TabPedido, TabPedido2).
struct PedidoLumerio {
    qint64 id_pedido = 0;
    QString dt_pedido, status, nome, endereco, complemento, bairro, local;
    Currency vl_total;
    QString telefone, tipo;
    // "ENTREGA" for 'E', otherwise "RETIRADA".
    QString tipoExibicao() const;
};

struct OpcionalPedidoLumerio {
    qint64 id_pedido_detalhe = 0;
    QString nome;
    Currency vl_item;
    QString cod_externo;
};

struct ItemPedidoLumerio {
    qint64 id_pedido_item = 0;
    QString url_foto, descricao;
    Currency vl_unit;
    Quantity qtd;
    Currency vl_total_item; // qtd x vl_unit, rounded to two decimals
    QString cod_externo;
    QList<OpcionalPedidoLumerio> detalhes;
};

// The order detail (JsonPedidoByIdAPI), read leniently: an absent or null key gives 0 or empty text. The keys it
// shares with the list's orders are read as theirs. An amount or quantity that does not read or does not fit, or
// an item's quantity times its price past what an amount holds, refuses the answer naming the field.
struct DetalhePedidoLumerio : PedidoLumerio {
    Currency vl_taxa_entrega;
    QList<ItemPedidoLumerio> itens;
};
// Reads the detail object; `itens` and every item's `detalhes` must be arrays (ErroLumerio otherwise).
DetalhePedidoLumerio lePedidoLumerio(const QJsonObject &o);
// The same, for the order that was asked for: an answer about another order is an error.
DetalhePedidoLumerio lePedidoLumerio(const QJsonObject &o, qint64 idPedido);
// An order of the list answers.
PedidoLumerio lePedidoListaLumerio(const QJsonObject &o);

// Product body of InserirProdutoAPI.
struct ProdutoLumerio {
    QString nome, descricao, foto, codExterno, ativo = QStringLiteral("S");
    Currency preco, precoPromocional;
    QString idCategoriaApp;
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
    void setToken(const QString &token) { m_token = token; }

    // GET admin/pedidos of a period ("yyyy-mm-dd") with "status" (new orders) or "status_not_in" (the others).
    QList<PedidoLumerio> ListarPedidosAPI(const QString &de, const QString &ate, const QString &status);
    QList<PedidoLumerio> ListarPedidosAPIAceitos(const QString &de, const QString &ate, const QString &status);
    // GET admin/pedidos?pedido=<id>: the answer, which must be one JSON object.
    QJsonObject JsonPedidoByIdAPI(qint64 idPedido);
    // PUT admin/pedidos/status/<id> with {"status": letter}.
    void EditarStatusPedidoAPI(qint64 idPedido, const QString &status);
    // POST admin/produtos/categorias (201): the answer (TabCategoria) with its "id_categoria".
    QJsonObject InserirEditarCategoriaAPI(int id, int posicao, const QString &codExterno, const QString &nome);
    // POST admin/externo/produtos (201): the answer (TabProduto) with its "id_produto"; waits 1000 ms after it.
    QJsonObject InserirProdutoAPI(const ProdutoLumerio &p);
    // POST admin/cardapios/opcionais/<app product id> with the array of optional groups.
    void InserirOpcionalAPI(qint64 idProdutoApp, const QByteArray &gruposJson);

    // The pause after each product (a real sleep by default; tests record it).
    void setEspera(std::function<void(int ms)> espera) { m_espera = std::move(espera); }
    // Receives what goes to the log tab: the product bodies and the raw order details (never a password or token).
    void setRegistro(std::function<void(const QString &)> registro) { m_registro = std::move(registro); }

private:
    // Sends the call; only a transport failure raises here.
    HttpResponse envia(const QByteArray &metodo, const QString &caminho, const QList<QPair<QString, QString>> &query,
                       const QByteArray &corpo, bool autenticado);
    QByteArray chama(const QByteArray &metodo, const QString &caminho, const QList<QPair<QString, QString>> &query,
                     const QByteArray &corpo, int statusEsperado, bool autenticado);
    QList<PedidoLumerio> listaPedidos(const QList<QPair<QString, QString>> &query);

    ConfiguracaoLumerio m_cfg;
    QString m_token;
    std::function<void(int)> m_espera;
    std::function<void(const QString &)> m_registro;
};

} // namespace platform
