/*
 * Asks a serial scale for one weight and decodes the frame that comes back. LePeso opens the port
 * if needed, clears old input, sends the request, reads the answer and passes it through
 * InterpretaResposta; the result is kept, logged and handed to the callback. The port object
 * exists from a successful Ativar until Desativar or the destructor, and port-layer errors while
 * opening or sending are rethrown as EDAZuBALException.
 */
#include "platform/DAZuBAL.h"

#include "platform/DAZuPosDevice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

constexpr char ENQ = 0x05, STX = 0x02, ETX = 0x03;

// Makes an answer readable in the log by writing bytes outside printable ASCII as # and their
// decimal value: a frame with 01500 shows as #201500#3.
QString legivel(const QByteArray &b)
{
    QString s;
    for (const char ch : b) {
        const uchar c = static_cast<uchar>(ch);
        if (c >= 32 && c < 127)
            s += QLatin1Char(char(c));
        else
            s += QStringLiteral("#%1").arg(int(c));
    }
    return s;
}

} // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete
// TDAZuPosDevice, which the header merely declares.
TDAZuBAL::TDAZuBAL() = default;
TDAZuBAL::~TDAZuBAL() { Desativar(); }

QString ParametrosSerialBalanca(const TDAZuBALSerial &s)
{
    static const char paridades[] = {'N', 'O', 'E', 'M', 'S'};
    static const char *const stops[] = {"1", "1.5", "2"};
    static const char *const handshakes[] = {"NONE", "XONXOFF", "RTSCTS", "NONE"};
    TDAZuPosParamsSerial p;
    // Values out of range fall back to 9600 baud, 8 data bits, no parity, one stop bit and no
    // handshake, which also keeps the table indexes in bounds.
    p.baud = s.baud > 0 ? s.baud : 9600;
    p.dataBits = s.dataBits >= 5 && s.dataBits <= 8 ? s.dataBits : 8;
    p.paridade = paridades[s.paridade >= 0 && s.paridade < 5 ? s.paridade : 0];
    p.stopBits = QString::fromLatin1(stops[s.stopBits >= 0 && s.stopBits < 3 ? s.stopBits : 0]);
    p.handshake = QString::fromLatin1(handshakes[s.handShaking >= 0 && s.handShaking < 4 ? s.handShaking : 0]);
    return p.Texto();
}

void TDAZuBAL::Ativar()
{
    if (Ativo())
        return;
    if (Modelo <= balNenhum || Modelo >= NumModelosBalanca)
        throw EDAZuBALException(QStringLiteral("Modelo de balança não definido!"));
    if (InterpretarPorta(Serial.porta).tipo != TDAZuPosTipoPorta::Serial)
        throw EDAZuBALException(QStringLiteral("Porta serial da balança inválida: \"%1\"").arg(Serial.porta));
    try {
        // The port stays in a local until it has opened, so a failure leaves m_porta as it was.
        auto porta = CriarDispositivo(Serial.porta, ParametrosSerialBalanca(Serial), 1000);
        porta->Abrir();
        m_porta = std::move(porta);
    } catch (const EDAZuException &e) {
        throw EDAZuBALException(e.message());
    }
    log(QStringLiteral("Ativar: %1 %2").arg(Serial.porta, ParametrosSerialBalanca(Serial)));
}

void TDAZuBAL::Desativar()
{
    if (!m_porta)
        return;
    m_porta->Fechar();
    m_porta.reset();
    log(QStringLiteral("Desativar"));
}

bool TDAZuBAL::Ativo() const { return m_porta && m_porta->Aberto(); }

Quantity TDAZuBAL::InterpretaResposta(const QByteArray &resposta)
{
    if (resposta.isEmpty())
        return Quantity::fromInt(peso_balanca::TimeOut);
    const int ini = resposta.indexOf(STX);
    const int fim = ini < 0 ? -1 : resposta.indexOf(ETX, ini + 1);
    // Bytes before STX are skipped, but the first ETX must come exactly six places after it,
    // leaving five characters between; a cut or longer frame is a communication error.
    if (ini < 0 || fim != ini + 6)
        return Quantity::fromInt(peso_balanca::ErroComunicacao);
    const QByteArray corpo = resposta.mid(ini + 1, 5);
    // These codes are whole units, so unstable has raw -1000, while a weight is stored as raw
    // grams: 01500 is 1.500 kg.
    if (corpo == "IIIII")
        return Quantity::fromInt(peso_balanca::Instavel);
    if (corpo == "NNNNN")
        return Quantity::fromInt(peso_balanca::Negativo);
    if (corpo == "SSSSS")
        return Quantity::fromInt(peso_balanca::Sobrepeso);
    for (const char c : corpo)
        if (c < '0' || c > '9')
            return Quantity::fromInt(peso_balanca::ErroComunicacao);
    return Quantity::fromRaw(corpo.toLongLong()); // grams are thousandths of a kilogram
}

Quantity TDAZuBAL::LePeso(int timeOutMs)
{
    if (!Ativo())
        Ativar();
    // A late answer to an earlier request must not be taken for this one.
    m_porta->LimparEntrada();
    try {
        m_porta->Enviar(QByteArray(1, ENQ));
    } catch (const EDAZuException &e) {
        throw EDAZuBALException(e.message());
    }
    log(QStringLiteral("TX: #5 (time-out %1 ms)").arg(timeOutMs));
    // Up to the end of a frame, or what came until the time-out.
    const QByteArray r = m_porta->Ler(64, qMax(0, timeOutMs), ETX);
    // Both results are stored before the callback runs, so it can already read them from the
    // object.
    m_ultimaResposta = r;
    m_ultimoPeso = InterpretaResposta(r);
    log(QStringLiteral("RX: %1 -> %2").arg(legivel(r), m_ultimoPeso.toString(3)));
    if (OnLePeso)
        OnLePeso(m_ultimoPeso, r);
    return m_ultimoPeso;
}

void TDAZuBAL::log(const QString &linha) const
{
    if (ArqLog.isEmpty())
        return;
    QDir().mkpath(QFileInfo(ArqLog).absolutePath());
    QFile f(ArqLog);
    // Logging is best effort: a file that cannot be opened does not stop the weighing.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz ")) + linha + QLatin1Char('\n')).toUtf8());
}

} // namespace platform
