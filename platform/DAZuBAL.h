#pragma once
// The serial checkout scale: one weight reading with a time-out over the serial-port layer of the POS driver.
//
// Protocol (every model but balNenhum): the terminal sends ENQ (0x05); the scale answers STX (0x02), five
// characters and ETX (0x03). Five digits are the weight in grams; "IIIII" marks an unstable weight, "NNNNN" a
// negative one and "SSSSS" an overload. The last weight read carries the outcome: the weight in kilograms
// when one came, else 0 (no answer in time, or weight zero), -1 unstable, -2 negative, -9 an answer that is
// not a frame, -10 overload.
#include "platform/Currency.h"
#include "platform/Excecao.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class TDAZuPosDevice;

// Errors of the scale layer (a port that does not open, no model chosen).
class EDAZuBALException : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

// The scale models, by the ordinals stored in the settings; the first is "no scale".
enum TDAZuBALModelo { balNenhum = 0 };
constexpr int NumModelosBalanca = 37;

// Last-weight codes.
namespace peso_balanca {
constexpr int TimeOut = 0;
constexpr int Instavel = -1;
constexpr int Negativo = -2;
constexpr int ErroComunicacao = -9;
constexpr int Sobrepeso = -10;
} // namespace peso_balanca

// Serial settings as the settings screen stores them: item indexes for parity (none, odd, even, mark, space),
// stop bits (1, 1.5, 2) and handshake (none, XON/XOFF, RTS/CTS, DTR/DSR).
struct TDAZuBALSerial {
    QString porta;      // "COM1" (= /dev/ttyS0), "/dev/ttyUSB0", ...
    int baud = 9600;
    int dataBits = 8;
    int paridade = 0;
    int stopBits = 0;
    int handShaking = 0;
};

class TDAZuBAL {
public:
    TDAZuBAL();
    ~TDAZuBAL();

    int Modelo = balNenhum;
    TDAZuBALSerial Serial;
    QString ArqLog; // appended with every request and answer; empty: no log

    void Ativar();   // opens the port; throws EDAZuBALException
    void Desativar();
    bool Ativo() const;

    // One reading: sends the request and waits up to timeOutMs for the frame. Returns the weight in
    // kilograms, or the code of the failure (UltimoPesoLido), and calls OnLePeso with it and the raw answer.
    Quantity LePeso(int timeOutMs);
    Quantity UltimoPesoLido() const { return m_ultimoPeso; }
    QByteArray UltimaResposta() const { return m_ultimaResposta; }
    std::function<void(Quantity peso, const QByteArray &resposta)> OnLePeso;

    // The outcome of a raw answer as the protocol reads it.
    static Quantity InterpretaResposta(const QByteArray &resposta);

private:
    void log(const QString &linha) const;
    std::unique_ptr<TDAZuPosDevice> m_porta;
    Quantity m_ultimoPeso;
    QByteArray m_ultimaResposta;
};

// The settings text of the serial layer for the scale's settings.
QString ParametrosSerialBalanca(const TDAZuBALSerial &s);

} // namespace platform
