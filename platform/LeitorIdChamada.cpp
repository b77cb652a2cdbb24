/*
 * Opens a serial port for reading and turns what arrives on it into a signal with the caller's
 * number. Settings come in as text and are translated to the port's own values before it is
 * opened. From then on the event loop drives everything: incoming data triggers the read, the
 * number is cut out of the text and the signal is emitted.
 */
#include "platform/LeitorIdChamada.h"

#include <stdexcept>

namespace platform {

LeitorIdChamada::LeitorIdChamada(QObject *parent) : QObject(parent)
{
    connect(&m_porta, &QSerialPort::readyRead, this, [this] { recebe(); });
}

LeitorIdChamada::~LeitorIdChamada() { fecha(); }

void LeitorIdChamada::fecha()
{
    if (m_porta.isOpen())
        m_porta.close();
}

void LeitorIdChamada::abre(const ConfiguracaoIdChamada &cfg)
{
    // The old line is closed before anything is checked, so settings that are refused leave the
    // port closed, not running with the previous ones.
    fecha();
    // A line never set up runs at the device's usual 9600 bauds.
    const QString textoBaud = cfg.baud.trimmed().isEmpty() ? QStringLiteral("9600") : cfg.baud.trimmed();
    bool ok = false;
    const int baud = textoBaud.toInt(&ok);
    if (!ok || baud <= 0)
        throw std::runtime_error(QStringLiteral("Velocidade inválida: %1").arg(cfg.baud).toStdString());
    const QString db = cfg.dataBits.trimmed();
    // Text that matches no choice falls to the last branch, here and below: 8 data bits, 1 stop
    // bit, no parity, no flow control.
    const QSerialPort::DataBits bits = db == QLatin1String("5")   ? QSerialPort::Data5
                                       : db == QLatin1String("6") ? QSerialPort::Data6
                                       : db == QLatin1String("7") ? QSerialPort::Data7
                                                                  : QSerialPort::Data8;
    const QString sb = cfg.stopBits.trimmed();
    const QSerialPort::StopBits parada = sb == QLatin1String("2")     ? QSerialPort::TwoStop
                                         : sb == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                                      : QSerialPort::OneStop;
    const QString par = cfg.paridade.trimmed().toLower();
    const QSerialPort::Parity paridade = par == QLatin1String("odd")     ? QSerialPort::OddParity
                                         : par == QLatin1String("even")  ? QSerialPort::EvenParity
                                         : par == QLatin1String("mark")  ? QSerialPort::MarkParity
                                         : par == QLatin1String("space") ? QSerialPort::SpaceParity
                                                                         : QSerialPort::NoParity;
    const QString fl = cfg.fluxo.trimmed().toLower();
    const QSerialPort::FlowControl fluxo = fl == QLatin1String("hardware")   ? QSerialPort::HardwareControl
                                           : fl == QLatin1String("software") ? QSerialPort::SoftwareControl
                                                                             : QSerialPort::NoFlowControl;
    if (cfg.porta.trimmed().isEmpty())
        throw std::runtime_error("Porta não informada.");
    m_porta.setPortName(cfg.porta.trimmed());
    if (!m_porta.open(QIODevice::ReadOnly))
        throw std::runtime_error(m_porta.errorString().toStdString());
    // Some settings cannot be applied to every device (a pseudo-terminal takes no flow control).
    if (!m_porta.setBaudRate(baud) || !m_porta.setDataBits(bits) || !m_porta.setParity(paridade) || !m_porta.setStopBits(parada)) {
        // The text is copied first because closing the device resets its error string.
        const QString erro = m_porta.errorString();
        m_porta.close();
        throw std::runtime_error(erro.toStdString());
    }
    m_porta.setFlowControl(fluxo);
}

QString LeitorIdChamada::NumeroChamada(const QString &recebido, bool ignorarDDD)
{
    const QString s = recebido.trimmed();
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    const int inicio = ignorarDDD ? 2 : 0;
    // With the area code ignored, "1133334444E" has its E at 10, so 8 characters from position 2
    // give "33334444". The lower bound of 0 matters when the E comes sooner: for "1E5555" the
    // length would be -1, which mid() takes as "up to the end", and the text after the E would
    // pass for a number.
    const QString numero = e < 0 ? QString() : s.mid(inicio, qMax<qsizetype>(0, e - inicio)).trimmed();
    return numero.isEmpty() ? QStringLiteral("NÚMERO PRIVADO") : numero;
}

void LeitorIdChamada::recebe()
{
    const QString texto = QString::fromLatin1(m_porta.readAll());
    // The area code option is read at each call, so changing it needs no reopening of the line.
    emit chamada(NumeroChamada(texto, ignorarDDD));
}

} // namespace platform
