#pragma once
// A fake tax authority on loopback: an HTTPS server on 127.0.0.1 (server certificate from the test
// CA) that demands a client certificate issued by the test CA and answers NF-e SOAP 1.2 services.
// Requests are routed by path: a handler set for the exact path wins, otherwise the handler of the
// service, named by the last path segment (the WSDL name, e.g. "NFeStatusServico4"). Every request
// is recorded. Failure modes apply to every request: HTTP 500 with a SOAP Fault, HTTP 200 with an
// empty body, a reply without the result element, or the normal answer delayed.
//
// The default handlers are a small stateful authority for layout 4.00: status, authorisation
// (synchronous with the protocol, asynchronous with a receipt answered 105 for a number of rounds
// and then 104 with one protocol per document; a batch may come compressed, in nfeDadosMsgZip under the
// action with "ZIP" appended, and is answered as a plain one), receipt query, protocol query of the keys it
// authorised, number-range voiding, events (each signed event registered on its key), the
// national distribution (documents packed by the gzip program; a query by key answers the processed
// document authorised here under that key, or 137), the register query and the CSC
// administration (which alone keeps its SOAP header). Each request is checked first: the SOAP 1.2 envelope (no
// header at 4.00, the body element in the service's namespace, the SOAP action), the message
// against its official schema (xmllint), every signature against the test CA (xmlsec1), the access
// key's check digit, the voiding Id and the homologation environment. A test may also choose each request's fate
// (a failure, a delay, a lost answer) and act while the client waits (setFalhaPorPedido). A document whose issuer,
// model, series and number were already authorised or denied under another key is refused with 539, the reason
// naming that key ("[chNFe:<key>]"); a document that breaks one of the authority's rules beyond the schema
// (RegrasNFe.h: the items' ICMS and values, the totals, the payments, the issue moment) is refused with the first
// one, its reason naming the values; an event dated after its receipt is refused with 578. A denial (110, 301, 302,
// 303) comes with a protocol, and the protocol query of a denied key answers the denial with it. A failed check is
// recorded in problemas() and answered with HTTP 500.
#include "testsupport/FakeHttpServer.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/RegrasNFe.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace testsupport {

class FakeSefaz {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &)>;
    enum class Falha { Nenhuma, Http500, RespostaVazia, Atraso, SemResultado };

    // How the default handlers answer; reset() restores these values.
    struct Cenario {
        int rodadas105 = 0;            // asynchronous batch: polls answered 105 before the 104
        int cStatProtocolo = 100;      // status inside each protocol (100, 150, a denial 110, 301, 302, 303 or a rejection)
        QString xMotivoProtocolo;      // empty: the usual text of the status
        bool protocoloDeOutraChave = false; // the protocol names a key that was not sent
        int cStatLote = 0;             // non-zero: the whole batch is refused with this status
        bool recebidoParaSincrono = false;  // a synchronous batch answered 103 with a receipt
        int cStatInutilizacao = 102;
        bool digValEmMaiusculas = false;   // the protocol's digest differs from the document's in letter case
        bool digValDeOutroDocumento = false; // the protocol's digest is another document's
        // Events: the batch status (128 processed) and the status of each event (135, 136, 155 or
        // a rejection); the results may come back in the reverse order of the events.
        int cStatLoteEvento = 128;
        int cStatEvento = 135;
        bool eventosInvertidos = false;
        // Distribution: four documents (NF-e summary, processed NF-e, event summary, processed
        // event) after NSU 0, none after the last; or one of the faulty replies.
        enum class Distribuicao { Normal, TerceiroCorrompido, NomesComCaminho };
        Distribuicao distribuicao = Distribuicao::Normal;
        int cStatCadastro = 111;
        int cStatCSC = 150;
        bool perderRespostaAutorizacao = false; // the batch is processed, its answer comes back empty
        // A scripted rejection (204) of a document the authority already holds: the key is kept as authorised.
        bool rejeitadaJaAutorizada = false;
        // Protocol query: non-zero answers this status (110, 302 ...) without a protocol; otherwise 100 for a key
        // authorised here, 101 once its cancellation is registered, 217 for any other.
        int cStatConsulta = 0;
        // Protocol query: the events registered on the key come with the answer, each as a procEventoNFe.
        bool eventosNaConsulta = false;
    };
    struct EventoRegistrado {
        QString chave, tpEvento, nProt;
        int nSeqEvento = 0;
        QByteArray evento, retEvento; // the signed evento as sent and the retEvento answered
    };
    // Data of the documents the distribution hands out.
    static QString chaveDistribuida();
    static QString cnpjEmitenteDistribuido();
    struct Autorizada {
        QString chave, nProt, digVal;
        QByteArray protNFe; // the protocol element as sent
    };

    // Uses the test certificates of TestCertificates (made on first use).
    FakeSefaz();
    ~FakeSefaz();
    FakeSefaz(const FakeSefaz &) = delete;
    FakeSefaz &operator=(const FakeSefaz &) = delete;

    quint16 port() const;
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() + "/" + authority + "/" + WSDL name, e.g. url("SP", "NFeStatusServico4").
    QString url(const QString &autoridade, const QString &wsdl) const;
    // The CA bundle (PEM) that verifies this server, and the client certificate it accepts.
    static QString caBundle();
    static QString clientP12();
    static QByteArray clientP12Senha();

    // Handler of one exact path, or of one service (WSDL name) on any path.
    void setHandlerPath(const QByteArray &path, Handler handler);
    void setHandlerServico(const QString &wsdl, Handler handler);
    void setFalha(Falha falha, int atrasoMs = 0);
    // Before each answer a call is posted to the application's thread and the answer waits for it to run,
    // at most limiteMs (0: no wait). janelaRodou() has one entry per answer held: whether the call ran,
    // i.e. whether that thread kept processing events while the request was out.
    void setEsperaJanela(int limiteMs);
    QList<bool> janelaRodou() const;
    // One request's fate, chosen by the test for each request of a service (setFalhaPorPedido).
    struct FalhaPedido {
        Falha falha = Falha::Nenhuma; // as setFalha, for this request only (Atraso: atrasoMs later)
        int atrasoMs = 0;
        bool perderResposta = false;  // processed (an authorisation registered), answered with an empty body
    };
    // Called on the server's thread for each request of the service (WSDL name) before it is processed, while
    // the client waits: what becomes of it. The call may act meanwhile (end a database session of the test's).
    void setFalhaPorPedido(const QString &wsdl, std::function<FalhaPedido(const FakeHttpRequest &)> escolha);
    // The answers of one service (WSDL name) are held, once their request is processed, until
    // liberarRespostas() and at most a minute; respostasRetidas() counts the answers held so far.
    void reterRespostas(const QString &wsdl);
    void liberarRespostas();
    int respostasRetidas() const;
    void setCenario(const Cenario &cenario);
    // Keys authorised so far, in order, the keys denied (each with the protocol of its denial), and the Ids of the
    // voided ranges.
    QList<Autorizada> autorizadas() const;
    QList<Autorizada> denegadas() const;
    QStringList inutilizadas() const;
    // Events registered, in order.
    QList<EventoRegistrado> eventos() const;
    // Official schema folder (with a final '/').
    static QString pastaSchemas();
    // Check digit of the first 43 digits of an access key (modulus 11).
    static int digitoChave(const QString &chave43);
    // Back to the default handlers, no failure, no recorded request.
    void reset();

    QList<FakeHttpRequest> requests() const;
    // Checks that failed on requests (wrong method, content type, missing client certificate).
    QStringList problemas() const;

    // An address table (INI text) whose NF-e and NFC-e sections of the given state, SVRS, SVAN,
    // SVC-AN, SVC-RS and AN, in homologation and production, point the 4.00 services at this server.
    QString tabelaServicos(const QString &uf = QStringLiteral("SP")) const;

    // A SOAP 1.2 answer: Envelope/Body/nfeResultMsg in the service's namespace around `resultado`.
    static QByteArray envelopeResposta(const QString &wsdl, const QByteArray &resultado);
    // The status service's default answer to a request (cStat 107, the request's tpAmb and cUF).
    static FakeHttpResponse respostaStatus(const FakeHttpRequest &req);
    // Text of the first element of that local name in a body, or empty.
    static QByteArray valorTag(const QByteArray &xml, const QByteArray &tag);

private:
    void session(class QSslSocket *s);
    FakeHttpResponse responder(const FakeHttpRequest &req);
    void instalarPadroes();
    // Checks the envelope and the message of a service; the message, or empty after a problem.
    QByteArray mensagem(const FakeHttpRequest &req, const QString &wsdl, const QString &operacao,
                        const QString &xsd);
    // The same with another body element, a SOAP header allowed, a message without tpAmb, or no
    // schema (empty xsd).
    struct Envelope {
        QString corpo = QStringLiteral("nfeDadosMsg");
        bool cabecalho = false;
        bool tpAmb = true;
        bool compactada = false; // Base64 of the gzip of the declared XML
    };
    QByteArray mensagem(const FakeHttpRequest &req, const QString &wsdl, const QString &operacao, const QString &xsd,
                        const Envelope &envelope);
    bool verificarAssinatura(const QByteArray &xml, const QString &noComId);
    bool validarSchema(const QByteArray &xml, const QString &xsd, QString &erro);
    void problema(const QString &texto);
    FakeHttpResponse autorizacao(const FakeHttpRequest &req);
    FakeHttpResponse retAutorizacao(const FakeHttpRequest &req);
    FakeHttpResponse consultaProtocolo(const FakeHttpRequest &req);
    FakeHttpResponse inutilizacao(const FakeHttpRequest &req);
    FakeHttpResponse statusVerificado(const FakeHttpRequest &req);
    FakeHttpResponse evento(const FakeHttpRequest &req);
    FakeHttpResponse distribuicao(const FakeHttpRequest &req);
    FakeHttpResponse cadastro(const FakeHttpRequest &req);
    FakeHttpResponse csc(const FakeHttpRequest &req);
    QByteArray protocolo(const QString &chave, const QString &digVal, bool guardar);

    struct Lote {
        int restantes105 = 0;
        QList<QPair<QString, QString>> documentos; // key, DigestValue
    };
    Cenario m_cenario;
    QHash<QString, Autorizada> m_autorizadas;
    QHash<QString, Autorizada> m_denegadas;
    QHash<QString, QByteArray> m_documentos; // the signed NFe element of each key sent
    QHash<QString, Rejeicao> m_rejeicoes; // the first rule each key sent breaks
    QStringList m_ordemAutorizadas;
    QHash<QString, Lote> m_lotes;
    QStringList m_inutilizadas;
    QList<EventoRegistrado> m_eventos;
    qint64 m_sequencia = 0;
    std::unique_ptr<QTemporaryDir> m_tmp;

    mutable QMutex m_mutex;
    QHash<QByteArray, Handler> m_porPath;
    QHash<QString, Handler> m_porServico;
    QHash<QString, std::function<FalhaPedido(const FakeHttpRequest &)>> m_falhaPorPedido;
    Falha m_falha = Falha::Nenhuma;
    int m_atrasoMs = 0;
    int m_esperaJanelaMs = 0;
    QList<bool> m_janelaRodou;
    QString m_servicoRetido; // lower case; empty: nothing held
    int m_retidas = 0;
    QList<FakeHttpRequest> m_requests;
    QStringList m_problemas;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace testsupport
