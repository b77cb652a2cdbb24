#pragma once
// The card-terminal (TEF) client: the operations the screens call and the events the client raises, which the
// caller answers (messages to the operator and the customer, and the fiscal printer that prints the receipts).
// The real clients are device libraries; this is the interface they are driven through.
#include "platform/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The client kinds, by the ordinals stored in the settings (CBXGP, TEF_TIPO). 0 is no particular client.
enum TDAZuTEFDTipo : int {
    gpNenhum = 0,
    gpTefDial = 1,
    gpTefDisc = 2,
    gpHiperTef = 3,
    gpCliSiTef = 4,
    gpVeSPague = 5,
    gpTefAuttar = 6,
};
constexpr int NumTiposTEF = 23;

// The names of the 23 kinds in ordinal order.
QStringList NomesTiposTEF();

// Commands the client asks the fiscal printer for.
enum class TDAZuTEFDOperacaoECF {
    opeAbreGerencial,
    opeFechaGerencial,
    opeFechaVinculado,
    opePulaLinhas,
    opeSubTotalizaCupom,
    opeFechaCupom,
    opeImprimePagamentos,
    opeCancelaCupom,
};

// Questions the client asks about the fiscal printer.
enum class TDAZuTEFDInfoECF { ineEstadoECF, ineTotalAPagar, ineSubTotal };

// What the client asks to show.
enum class TDAZuTEFDOperacaoMensagem {
    opmOK,
    opmYesNo,
    opmExibirMsgOperador,
    opmRemoverMsgOperador,
    opmExibirMsgCliente,
    opmRemoverMsgCliente,
    opmDestaqueVia,
};

// The kind of a receipt copy: on a management report or on a linked receipt.
enum class TDAZuTEFDTipoRelatorio { trGerencial, trVinculado };

// A confirmed transaction's response, as the client gives it after confirming the pending transactions.
struct RespostaTEF {
    QString NSU;
    QString Header;
    QString Identificacao;
    QString Rede;
    QString Campo11;
};

// The client's settings.
struct ConfiguracaoTEF {
    bool MultiplosCartoes = false;
    bool AutoAtivarGP = false;
    bool CHQEmGerencial = false;
    bool AutoEfetuarPagamento = false;
    int EsperaSleep = 250;
    int EsperaSTS = 7;
    Currency TrocoMaximo;
    bool SuportaSaque = true;
    bool SuportaDesconto = true;
};

// The application as the client presents it.
struct IdentificacaoTEF {
    QString NomeAplicacao;
    QString RazaoSocial;
    QString SoftHouse;
    QString VersaoAplicacao;
};

// The events. The fiscal-printer answers return 1 for success and 0 for failure. A missing handler is left to
// the client.
struct TefEventos {
    // Shows a message; for opmYesNo, true when the operator answered yes.
    std::function<bool(TDAZuTEFDOperacaoMensagem op, const QString &mensagem)> exibeMensagem;
    std::function<int(TDAZuTEFDOperacaoECF op)> comandaECF;
    std::function<int(Currency descontoAcrescimo)> subTotaliza;
    std::function<int(const QString &coo, const QString &codFormaPagto, Currency valor)> abreVinculado;
    std::function<int(TDAZuTEFDTipoRelatorio tipo, const QString &texto)> imprimeVia;
    std::function<QString(TDAZuTEFDInfoECF info)> infoECF;
    // Registers a payment on the fiscal printer.
    std::function<int(const QString &codFormaPagto, Currency valor)> efetuaPagamento;
    // The client waits for its response file.
    std::function<void(const QString &arquivo, int segundos)> aguardaResposta;
    // Before a transaction is cancelled.
    std::function<void()> antesCancelarTransacao;
    // After the pending transactions were confirmed: each confirmed response in order.
    std::function<void(const QList<RespostaTEF> &respostas)> depoisConfirmarTransacoes;
    // The client gives the focus back to the application.
    std::function<void()> restauraFoco;
};

class TefClient {
public:
    virtual ~TefClient() = default;

    TefEventos eventos;

    // Every operation takes the client kind; errors throw EDAZuException.
    virtual void AtivarGP(int tipo) = 0;
    virtual void ADM(int tipo) = 0;
    virtual void Inicializar(int tipo) = 0;
    virtual void DesInicializar(int tipo) = 0;

    virtual int GPAtual() const = 0;
    virtual void setGPAtual(int tipo) = 0;
    virtual bool Inicializado(int tipo) const = 0;
    virtual bool Habilitado(int tipo) const = 0;

    virtual void Configura(const ConfiguracaoTEF &cfg) = 0;
    virtual void Identifica(const IdentificacaoTEF &id) = 0;
    // A card transaction of `valor` for the payment form index, linked to the fiscal document; true when
    // approved.
    virtual bool CRT(Currency valor, const QString &indiceFPG, const QString &documentoVinculado) = 0;
    virtual void CancelarTransacoesPendentes() = 0;
};

} // namespace platform
