#pragma once
// The SAT engine: one request (authorise a sale, cancel the last sale) as a JSON object, run on a SAT
// component of its own built for that request, answered with a JSON reply object.
//
// Reply members: tipo_fiscal, numeroSessao, codigoDeRetorno, Chave, mensagem, serieSAT, XML and, for an
// accepted cancellation, XML_Aut (the authorised sale's file). Besides them: ErroGravacao (an authorised
// or cancelled document that could not be filed; the outcome stands), ErroXML_Aut (the sale's file could
// not be read; the cancellation stands) and SemResposta (true when the request reached the device library
// and no usable answer came back; numeroSessao is then the session sent).
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform { class TDAZuPosPrinter; }
namespace sat { class TDAZuSAT; }

namespace fiscal {

enum class Enum_Operacao { opAutorizar, opCancelar };
enum class Enum_TipoRetorno { trErro, trRetornoTransmissao };

// What the SAT road takes from its surroundings; empty members take the program's own.
struct AmbienteSAT {
    // The cash-desk ESC/POS driver and its set-up from CONF/IMP_<name>.xml.
    std::function<platform::TDAZuPosPrinter *()> impressoraCaixa;
    std::function<bool(const QString &impressora)> configuraImpressora;
    // Runs whenever a command starts waiting for the device.
    std::function<void()> aoAguardar;
    // Carries the sale data to the device in place of the library call (answer or raise).
    std::function<QByteArray(sat::TDAZuSAT &componente, const QByteArray &dados)> enviarDadosVenda;
};
AmbienteSAT &ambienteSAT();

// True while an engine of this process is running a request.
bool SATEmUso();

// The device's message: the fourth field of an answer with the 4-digit error field, the third of one
// without it, or every field on its own line when there are fewer than four.
QString CopiaMensagem(const QStringList &campos);

class TNotaFiscal {
public:
    // Builds an engine for this one request, runs it and frees it. Errors while the engine is built
    // (library, layout version, MF-e, status query) leave as exceptions.
    // `sessao` (above 0) is the session number the sale or the cancellation goes to the device with, chosen by
    // the caller so that the sale can hold it before the request leaves.
    static QJsonObject Transmitir(Enum_Operacao operacao, const QJsonObject &pedido, int sessao = 0);
    // The device's last fiscal session (a sale or a cancellation): the reply of that command, with
    // numeroSessao the session it was sent in; an authorised sale is filed as after a sale.
    static QJsonObject UltimaSessaoFiscal();
    // The device's answer to the earlier session `sessao` (its own query of a session), read and filed as
    // UltimaSessaoFiscal's.
    static QJsonObject ConsultarSessao(int sessao);

    ~TNotaFiscal();
    TNotaFiscal(const TNotaFiscal &) = delete;
    TNotaFiscal &operator=(const TNotaFiscal &) = delete;

private:
    TNotaFiscal();
    void ConfigurarDAZuSAT();
    void ConfigurarRedeSat();
    QJsonObject autorizarSAT(const QJsonObject &pedido);
    QJsonObject cancelarSAT(const QJsonObject &pedido);
    QJsonObject GerarJsonRetorno(Enum_TipoRetorno tipo);
    // One request inside the guard: any error becomes an error reply; both are logged.
    QJsonObject guardado(const QString &nome, const QJsonObject &pedido, const std::function<void()> &passo);
    // Runs the device command; a failure after the library was called marks the answer as lost.
    void enviar(const std::function<void()> &comando);
    // Files the device's document; a failure is kept in erroGravacao, never raised.
    void gravar(const QString &nome, const QString &arquivo, const std::function<bool(const QString &)> &salvar);
    // The device's answer to an earlier session through `consulta`, an authorised sale filed.
    static QJsonObject consultaSessao(const QString &nome, const std::function<void(sat::TDAZuSAT &)> &consulta);
    void lerProduto(const QJsonObject &p, int nItem);
    void lerPagamento(const QJsonObject &p);

    std::unique_ptr<sat::TDAZuSAT> FDAZuSat;
    QString mensagemErro;
    QString caminhoAut;
    QString caminhoCanc;
    QDate dataSAT;
    double versaoLayout = 0;
    int sessaoPedida = 0;      // the session the caller chose for the device command (0: the component's own)
    bool enviado = false;      // the request reached the device library
    bool semResposta = false;  // it did, and no usable answer came back
    QString erroGravacao;      // filing the device's document failed
    QString pastaVendaCancelada; // month folder of the sale being cancelled
};

} // namespace fiscal
