/*
 * Carries printer bytes to a file or device node, a TCP socket, a serial port or a CUPS queue.
 * CriarDispositivo has InterpretarPorta classify the port text and returns the matching device
 * still closed; the caller then opens it, sends and closes. The file, socket and serial devices
 * push data out during Enviar, while the CUPS device gathers it until Concluir or Fechar submits a
 * job. Only the socket and serial devices implement reading here, through one shared loop.
 * Failures to open, connect or send are reported as EPosPrinterException.
 */
#include "platform/DAZuPosDevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>

namespace platform {

namespace {

QString g_programaLp = QStringLiteral("lp");

// Reads until maxBytes, the terminator or the deadline, and returns whatever has arrived, so a
// short or empty result means a timeout or a failed wait. The terminator is included in the
// result; a negative value means there is none.
QByteArray lerDe(QIODevice &dev, int maxBytes, int timeOutMs, int terminador)
{
    QByteArray r;
    QElapsedTimer relogio;
    relogio.start();
    while (r.size() < maxBytes) {
        if (dev.bytesAvailable() == 0) {
            // The time limit covers the whole read, not each byte: with 500 ms allowed and 200 ms
            // gone, the next wait gets at most 300 ms. Bytes already buffered are taken even when
            // the limit is 0.
            const qint64 resta = timeOutMs - relogio.elapsed();
            if (resta <= 0 || !dev.waitForReadyRead(static_cast<int>(resta)))
                break;
        }
        char c;
        while (r.size() < maxBytes && dev.getChar(&c)) {
            r.append(c);
            // The cast matters for terminators of 0x80 and above, which would compare as negative
            // where char is signed.
            if (terminador >= 0 && static_cast<uchar>(c) == terminador)
                return r;
        }
    }
    return r;
}

// Writes to a path, which may be a device node or an ordinary file. Append mode keeps what a file
// already holds, so successive documents follow one another.
class DispositivoArquivo : public TDAZuPosDevice {
public:
    explicit DispositivoArquivo(QString caminho) : m_arquivo(std::move(caminho)) {}
    void Abrir() override
    {
        if (m_arquivo.isOpen())
            return;
        if (!m_arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
            throw EPosPrinterException(QStringLiteral("Erro ao abrir a porta %1: %2")
                                           .arg(m_arquivo.fileName(), m_arquivo.errorString()));
    }
    void Fechar() override { m_arquivo.close(); }
    bool Aberto() const override { return m_arquivo.isOpen(); }
    void Enviar(const QByteArray &dados) override
    {
        // The flush hands Qt's buffer to the system now, so a write failure is raised by this call
        // instead of going unnoticed at close.
        if (m_arquivo.write(dados) != dados.size() || !m_arquivo.flush())
            throw EPosPrinterException(QStringLiteral("Erro ao enviar dados para a porta %1: %2")
                                           .arg(m_arquivo.fileName(), m_arquivo.errorString()));
    }

private:
    QFile m_arquivo;
};

// Raw socket printing. Abrir and Enviar block until the work is done or a wait fails, so callers
// need no event loop.
class DispositivoTcp : public TDAZuPosDevice {
public:
    DispositivoTcp(QString host, quint16 porta, int timeOut) : m_host(std::move(host)), m_porta(porta), m_timeOut(timeOut) {}
    // Inside a destructor the call resolves to this class's own Fechar, so queued bytes still get
    // their chance to leave before the socket member is destroyed.
    ~DispositivoTcp() override { Fechar(); }
    void Abrir() override
    {
        if (Aberto())
            return;
        m_socket.connectToHost(m_host, m_porta);
        if (!m_socket.waitForConnected(m_timeOut)) {
            // Copied before abort(), which resets the socket and may take the error text with it.
            const QString erro = m_socket.errorString();
            m_socket.abort();
            throw EPosPrinterException(QStringLiteral("Erro ao conectar com a impressora %1:%2: %3")
                                           .arg(m_host).arg(m_porta).arg(erro));
        }
    }
    void Fechar() override
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return;
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            // The wait itself does the writing, hence the empty body. The loop ends when the queue
            // is empty or at the first wait that fails, so a stalled printer cannot hold the close
            // forever.
            while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(m_timeOut)) {
            }
            m_socket.disconnectFromHost();
            // The disconnection may already have completed, and waiting on an unconnected socket
            // is not valid.
            if (m_socket.state() != QAbstractSocket::UnconnectedState)
                m_socket.waitForDisconnected(m_timeOut);
        }
        // Drops whatever state is left, including a half-made connection, so that a later Abrir
        // starts from an unconnected socket.
        m_socket.abort();
    }
    bool Aberto() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void Enviar(const QByteArray &dados) override
    {
        if (m_socket.write(dados) != dados.size())
            throw erroEnvio();
        // write() only queues the data. The time limit applies to each wait, so a long document
        // may take longer in total as long as the printer keeps accepting bytes.
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(m_timeOut))
                throw erroEnvio();
        }
    }

    bool PodeLer() const override { return true; }
    // Discards bytes that have already arrived, so that the next Ler does not begin with the rest
    // of an earlier answer.
    void LimparEntrada() override { m_socket.readAll(); }
    QByteArray Ler(int maxBytes, int timeOutMs, int terminador) override
    {
        return lerDe(m_socket, maxBytes, timeOutMs, terminador);
    }

private:
    EPosPrinterException erroEnvio() const
    {
        return EPosPrinterException(QStringLiteral("Erro ao enviar dados para a impressora %1:%2: %3")
                                        .arg(m_host).arg(m_porta).arg(m_socket.errorString()));
    }
    QTcpSocket m_socket;
    QString m_host;
    quint16 m_porta;
    int m_timeOut;
};

// Serial printing with the line settings held until Abrir, which opens the port first and then
// applies them. Sending and draining follow the same pattern as the socket device.
class DispositivoSerial : public TDAZuPosDevice {
public:
    DispositivoSerial(const QString &caminho, const TDAZuPosParamsSerial &params, int timeOut)
        : m_params(params), m_timeOut(timeOut)
    {
        m_porta.setPortName(caminho);
    }
    ~DispositivoSerial() override { Fechar(); }
    void Abrir() override
    {
        if (m_porta.isOpen())
            return;
        if (!m_porta.open(QIODevice::ReadWrite))
            throw EPosPrinterException(QStringLiteral("Erro ao abrir a porta %1: %2")
                                           .arg(m_porta.portName(), m_porta.errorString()));
        m_porta.setBaudRate(m_params.baud);
        // The enum values are the bit counts themselves, 5 to 8, so clamping first keeps the cast
        // within the enum.
        m_porta.setDataBits(static_cast<QSerialPort::DataBits>(qBound(5, m_params.dataBits, 8)));
        switch (m_params.paridade) {
        case 'O': m_porta.setParity(QSerialPort::OddParity); break;
        case 'E': m_porta.setParity(QSerialPort::EvenParity); break;
        case 'M': m_porta.setParity(QSerialPort::MarkParity); break;
        case 'S': m_porta.setParity(QSerialPort::SpaceParity); break;
        // Covers 'N' and any letter not handled above.
        default: m_porta.setParity(QSerialPort::NoParity); break;
        }
        if (m_params.stopBits == QLatin1String("2"))
            m_porta.setStopBits(QSerialPort::TwoStop);
        else if (m_params.stopBits == QLatin1String("1.5") || m_params.stopBits == QLatin1String("1,5"))
            m_porta.setStopBits(QSerialPort::OneAndHalfStop);
        else
            m_porta.setStopBits(QSerialPort::OneStop);
        if (m_params.handshake == QLatin1String("RTSCTS"))
            m_porta.setFlowControl(QSerialPort::HardwareControl);
        else if (m_params.handshake == QLatin1String("XONXOFF"))
            m_porta.setFlowControl(QSerialPort::SoftwareControl);
        else
            m_porta.setFlowControl(QSerialPort::NoFlowControl);
    }
    void Fechar() override
    {
        if (!m_porta.isOpen())
            return;
        // Closing discards unsent output, so the queue is drained first, giving up at the first
        // wait that fails.
        while (m_porta.bytesToWrite() > 0 && m_porta.waitForBytesWritten(m_timeOut)) {
        }
        m_porta.close();
    }
    bool Aberto() const override { return m_porta.isOpen(); }
    void Enviar(const QByteArray &dados) override
    {
        if (m_porta.write(dados) != dados.size())
            throw erroEnvio();
        while (m_porta.bytesToWrite() > 0) {
            if (!m_porta.waitForBytesWritten(m_timeOut))
                throw erroEnvio();
        }
    }

    bool PodeLer() const override { return true; }
    void LimparEntrada() override
    {
        // Removes input left over from an earlier exchange, which Ler would otherwise return ahead
        // of the new answer.
        m_porta.clear(QSerialPort::Input);
        m_porta.readAll();
    }
    QByteArray Ler(int maxBytes, int timeOutMs, int terminador) override
    {
        return lerDe(m_porta, maxBytes, timeOutMs, terminador);
    }

private:
    EPosPrinterException erroEnvio() const
    {
        return EPosPrinterException(QStringLiteral("Erro ao enviar dados para a porta %1: %2")
                                        .arg(m_porta.portName(), m_porta.errorString()));
    }
    QSerialPort m_porta;
    TDAZuPosParamsSerial m_params;
    int m_timeOut;
};

// One lp job per document; the program runs with an argument list, never through a shell.
class DispositivoCups : public TDAZuPosDevice {
public:
    DispositivoCups(QString fila, int timeOut) : m_fila(std::move(fila)), m_timeOut(timeOut) {}
    void Abrir() override { m_aberto = true; }
    // Closing submits anything still pending as a job. If that submission throws, the device stays
    // marked as open, but its pending data is already gone.
    void Fechar() override
    {
        if (!m_pendente.isEmpty())
            Concluir();
        m_aberto = false;
    }
    bool Aberto() const override { return m_aberto; }
    // Nothing reaches the queue here, so errors about the queue appear only in Concluir or Fechar.
    // Several calls add up to one job.
    void Enviar(const QByteArray &dados) override { m_pendente += dados; }
    void Concluir() override
    {
        if (m_pendente.isEmpty())
            return;
        // Emptied before the job starts, so a failed document is neither sent again by Fechar nor
        // mixed into the next one.
        const QByteArray dados = std::exchange(m_pendente, {});
        QProcess lp;
        lp.setProgram(programaLp());
        // The raw option asks CUPS to pass the bytes through unfiltered, which printer commands
        // need in order to arrive intact.
        lp.setArguments({QStringLiteral("-d"), m_fila, QStringLiteral("-o"), QStringLiteral("raw")});
        lp.start();
        if (!lp.waitForStarted(m_timeOut))
            throw EPosPrinterException(QStringLiteral("Erro ao enviar para a fila de impressão %1: %2")
                                           .arg(m_fila, lp.errorString()));
        lp.write(dados);
        // With no file argument lp reads standard input, and it needs the end of input to know
        // that the document is complete.
        lp.closeWriteChannel();
        // The limit is at least 30 seconds even when the device's own is shorter: 5000 gives
        // 30000, while 60000 stays 60000.
        const int espera = qMax(m_timeOut, 30000);
        if (!lp.waitForFinished(espera)) {
            lp.kill();
            // A short wait lets the killed process be collected before the QProcess object is
            // destroyed.
            lp.waitForFinished(1000);
            throw EPosPrinterException(
                QStringLiteral("Erro ao enviar para a fila de impressão %1: tempo esgotado").arg(m_fila));
        }
        // The exit code means something only after a normal exit, so a crash is tested separately.
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
            const QString erro = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
            throw EPosPrinterException(
                QStringLiteral("Erro ao enviar para a fila de impressão %1: %2").arg(m_fila, erro));
        }
    }

private:
    QString m_fila;
    int m_timeOut;
    bool m_aberto = false;
    QByteArray m_pendente;
};

} // namespace

// Classifies by the first test that matches, so the order matters: explicit prefixes, COM names,
// known serial nodes, host:port, and finally a plain path. Text that matches a form but carries a
// bad value yields an address with no type set, which CriarDispositivo refuses.
TDAZuPosEnderecoPorta InterpretarPorta(const QString &portaTexto)
{
    TDAZuPosEnderecoPorta r;
    const QString porta = portaTexto.trimmed();
    if (porta.isEmpty())
        return r;
    auto prefixo = [&](const char *p) { return porta.startsWith(QLatin1String(p), Qt::CaseInsensitive); };
    if (prefixo("TCP:")) {
        const QString resto = porta.mid(4);
        // The last colon separates the port: "TCP:printer:9100" gives host "printer" and port
        // 9100. With no colon the port keeps the structure's default.
        const int dp = resto.lastIndexOf(QLatin1Char(':'));
        r.tipo = TDAZuPosTipoPorta::Tcp;
        r.host = dp < 0 ? resto : resto.left(dp);
        if (dp >= 0) {
            bool ok = false;
            const uint n = resto.mid(dp + 1).toUInt(&ok);
            if (!ok || n == 0 || n > 65535)
                return TDAZuPosEnderecoPorta{};
            r.porta = static_cast<quint16>(n);
        }
        if (r.host.isEmpty())
            return TDAZuPosEnderecoPorta{};
        return r;
    }
    if (prefixo("CUPS:") || prefixo("RAW:")) {
        r.tipo = TDAZuPosTipoPorta::Cups;
        // Cutting after the first colon serves both prefixes despite their different lengths.
        r.caminho = porta.mid(porta.indexOf(QLatin1Char(':')) + 1).trimmed();
        if (r.caminho.isEmpty())
            return TDAZuPosEnderecoPorta{};
        return r;
    }
    if (prefixo("SERIAL:")) {
        r.tipo = TDAZuPosTipoPorta::Serial;
        // The path is taken as written, which allows serial nodes that the /dev tests below do not
        // recognise.
        r.caminho = porta.mid(7);
        return r;
    }
    static const QRegularExpression com(QStringLiteral("^COM(\\d{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(porta); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1)
            return r;
        r.tipo = TDAZuPosTipoPorta::Serial;
        // COM names count from 1 and the Linux nodes from 0, so COM1 becomes /dev/ttyS0. COM0 has
        // no counterpart and was refused above.
        r.caminho = QStringLiteral("/dev/ttyS%1").arg(n - 1);
        return r;
    }
    if (porta.startsWith(QLatin1String("/dev/tty")) || porta.startsWith(QLatin1String("/dev/pts/"))
        || porta.startsWith(QLatin1String("/dev/rfcomm"))) {
        r.tipo = TDAZuPosTipoPorta::Serial;
        r.caminho = porta;
        return r;
    }
    // The host part admits no slash, so a path containing a colon falls through to the file case.
    // Five digits can exceed the port range, so "printer:70000" matches here and is then refused.
    static const QRegularExpression hostPorta(QStringLiteral("^([A-Za-z0-9._-]+):(\\d{1,5})$"));
    if (const auto m = hostPorta.match(porta); m.hasMatch()) {
        const uint n = m.captured(2).toUInt();
        if (n == 0 || n > 65535)
            return r;
        r.tipo = TDAZuPosTipoPorta::Tcp;
        r.host = m.captured(1);
        r.porta = static_cast<quint16>(n);
        return r;
    }
    // Whatever is left is a path, for example /dev/usb/lp0.
    r.tipo = TDAZuPosTipoPorta::Arquivo;
    r.caminho = porta;
    return r;
}

// Starts from the default settings and replaces only what the text gives. Keys may come in any
// order, a repeated key takes its last accepted value, and items without '=' are skipped.
TDAZuPosParamsSerial TDAZuPosParamsSerial::Ler(const QString &texto)
{
    TDAZuPosParamsSerial p;
    const QStringList itens = texto.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : itens) {
        const int ig = item.indexOf(QLatin1Char('='));
        if (ig < 0)
            continue;
        const QString chave = item.left(ig).trimmed().toUpper();
        const QString valor = item.mid(ig + 1).trimmed().toUpper();
        bool ok = false;
        if (chave == QLatin1String("BAUD")) {
            const int v = valor.toInt(&ok);
            if (ok && v > 0)
                p.baud = v;
        } else if (chave == QLatin1String("DATA")) {
            const int v = valor.toInt(&ok);
            // A value that is not a number or is out of range leaves the current setting in place.
            if (ok && v >= 5 && v <= 8)
                p.dataBits = v;
        } else if (chave == QLatin1String("PARITY") && !valor.isEmpty()
                   && QStringLiteral("NOEMS").contains(valor.at(0))) {
            // Only the first letter counts, so "EVEN" and "E" both give 'E'. The emptiness test
            // above must come before at(0).
            p.paridade = valor.at(0).toLatin1();
        } else if (chave == QLatin1String("STOP")) {
            // Stored without checking, like the handshake; Abrir treats an unknown value as one
            // stop bit or as no flow control.
            p.stopBits = valor;
        } else if (chave == QLatin1String("HANDSHAKE")) {
            p.handshake = valor;
        }
    }
    return p;
}

// Uses the same keys that Ler recognises. The last two texts go in with a single arg call, so a
// percent sign in one is not taken for a placeholder.
QString TDAZuPosParamsSerial::Texto() const
{
    return QStringLiteral("BAUD=%1,DATA=%2,PARITY=%3,STOP=%4,HANDSHAKE=%5")
        .arg(baud).arg(dataBits).arg(QLatin1Char(paridade)).arg(stopBits, handshake);
}

// The device is returned unopened and owned by the caller. The serial settings are parsed only for
// a serial port, and the time limit is not used for a file.
std::unique_ptr<TDAZuPosDevice> CriarDispositivo(const QString &porta, const QString &paramsSerial, int timeOutMs)
{
    const TDAZuPosEnderecoPorta e = InterpretarPorta(porta);
    switch (e.tipo) {
    case TDAZuPosTipoPorta::Arquivo: return std::make_unique<DispositivoArquivo>(e.caminho);
    case TDAZuPosTipoPorta::Tcp: return std::make_unique<DispositivoTcp>(e.host, e.porta, timeOutMs);
    case TDAZuPosTipoPorta::Serial:
        return std::make_unique<DispositivoSerial>(e.caminho, TDAZuPosParamsSerial::Ler(paramsSerial), timeOutMs);
    case TDAZuPosTipoPorta::Cups: return std::make_unique<DispositivoCups>(e.caminho, timeOutMs);
    case TDAZuPosTipoPorta::Nenhuma: break;
    }
    // Reached only when no device was made; the test separates a blank port from one that could
    // not be understood.
    if (porta.trimmed().isEmpty())
        throw EPosPrinterException(QStringLiteral("Porta não definida"));
    throw EPosPrinterException(QStringLiteral("Porta inválida: %1").arg(porta));
}

// Empty text restores "lp". The name is shared by all CUPS devices and read at each job, so a
// change also affects devices that already exist.
void setProgramaLp(const QString &programa)
{
    g_programaLp = programa.isEmpty() ? QStringLiteral("lp") : programa;
}

QString programaLp()
{
    return g_programaLp;
}

} // namespace platform
