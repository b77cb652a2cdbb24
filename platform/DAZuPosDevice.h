#pragma once
// Where the POS-printer driver's bytes go: a file or device node, a TCP printer, a serial port or a CUPS raw queue.
#include "platform/Excecao.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// Errors of the POS-printer driver and its ports; the message is the text shown to the user.
class EPosPrinterException : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

enum class TDAZuPosTipoPorta { Nenhuma, Arquivo, Tcp, Serial, Cups };

// How a port text is read:
//   "TCP:host[:port]" or "host:port"          a network printer (port 9100 when omitted)
//   "CUPS:queue" or "RAW:queue"               a CUPS queue, printed raw through lp
//   "/dev/ttyS0", "/dev/ttyUSB0", "/dev/pts/3", "COM1" (= /dev/ttyS0), "SERIAL:/dev/x"   a serial port
//   anything else                             a file or device node (e.g. /dev/usb/lp0), written in append mode
struct TDAZuPosEnderecoPorta {
    TDAZuPosTipoPorta tipo = TDAZuPosTipoPorta::Nenhuma;
    QString caminho;   // file, device, serial device or CUPS queue
    QString host;
    quint16 porta = 9100;
};
TDAZuPosEnderecoPorta InterpretarPorta(const QString &porta);

// Serial parameters, as the text "BAUD=9600,DATA=8,PARITY=N,STOP=1,HANDSHAKE=NONE"
// (PARITY N/O/E/M/S; STOP 1, 1.5 or 2; HANDSHAKE NONE, XONXOFF or RTSCTS). Missing items keep these defaults.
struct TDAZuPosParamsSerial {
    int baud = 9600;
    int dataBits = 8;
    char paridade = 'N';
    QString stopBits = QStringLiteral("1");
    QString handshake = QStringLiteral("NONE");

    static TDAZuPosParamsSerial Ler(const QString &texto);
    QString Texto() const;
};

class TDAZuPosDevice {
public:
    virtual ~TDAZuPosDevice() = default;
    virtual void Abrir() = 0;
    virtual void Fechar() = 0;
    virtual bool Aberto() const = 0;
    // Sends the bytes; the port must be open.
    virtual void Enviar(const QByteArray &dados) = 0;
    // End of one document (one copy): a spooled port hands the collected bytes over as one job here.
    virtual void Concluir() {}
    // Ports that answer (TCP, serial) can be read; files and spooled queues cannot.
    virtual bool PodeLer() const { return false; }
    // Discards what the printer sent before.
    virtual void LimparEntrada() {}
    // Waits up to timeOutMs for the answer and returns what arrived (at most maxBytes, up to the terminator when one
    // is given, -1 for none); empty when nothing came.
    virtual QByteArray Ler(int maxBytes, int timeOutMs, int terminador = -1)
    {
        (void)maxBytes;
        (void)timeOutMs;
        (void)terminador;
        return {};
    }
};

// Builds the device for a port text; throws EPosPrinterException for an empty or unusable text.
std::unique_ptr<TDAZuPosDevice> CriarDispositivo(const QString &porta, const QString &paramsSerial, int timeOutMs);

// Program used for CUPS queues ("lp" by default); tests point it at a stand-in.
void setProgramaLp(const QString &programa);
QString programaLp();

} // namespace platform
