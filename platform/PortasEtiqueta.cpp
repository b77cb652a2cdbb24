/*
 * Builds the list of places a label can be sent to: serial ports, USB printer devices and CUPS
 * queues without a driver file, in that order. A shared settings object says which sources to look
 * at. A source that is switched off or fails adds nothing and does not stop the others.
 */
#include "platform/PortasEtiqueta.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace platform {

// One object for the whole program, returned by reference so that changes reach later callers.
OrigemPortasEtiqueta &origemPortasEtiqueta()
{
    static OrigemPortasEtiqueta o;
    return o;
}

namespace {

QStringList filasCupsRaw(const OrigemPortasEtiqueta &o)
{
    if (o.programaLpstat.isEmpty())
        return {};
    QProcess lpstat;
    lpstat.setProgram(o.programaLpstat);
    lpstat.setArguments({QStringLiteral("-e")});
    lpstat.setStandardInputFile(QProcess::nullDevice());
    lpstat.setProcessChannelMode(QProcess::SeparateChannels);
    lpstat.start();
    if (!lpstat.waitForStarted(o.tempoLimiteMs))
        return {};
    // The wait blocks the calling thread. After a kill, the second wait lets the process end
    // before its QProcess is destroyed.
    if (!lpstat.waitForFinished(o.tempoLimiteMs)) {
        lpstat.kill();
        lpstat.waitForFinished(1000);
        return {};
    }
    if (lpstat.exitStatus() != QProcess::NormalExit || lpstat.exitCode() != 0)
        return {};
    // A queue name has no blanks, slashes or '#'; anything else on a line is not a name.
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9_.@+-]{1,127}$"));
    QStringList filas;
    const QDir ppd(o.pastaPpdCups);
    for (const QString &linha : QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString fila = linha.trimmed();
        if (!nome.match(fila).hasMatch() || filas.contains(QStringLiteral("CUPS:") + fila))
            continue;
        if (QFileInfo::exists(ppd.filePath(fila + QStringLiteral(".ppd"))))
            continue; // a queue with a driver filters what it gets
        filas << QStringLiteral("CUPS:") + fila;
    }
    return filas;
}

} // namespace

QStringList PortasEtiquetaEncontradas(const OrigemPortasEtiqueta &o)
{
    QStringList portas;
    if (o.portasSeriais) {
        QStringList seriais;
        for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
            if (!p.systemLocation().isEmpty())
                seriais << p.systemLocation();
        seriais.sort();
        portas << seriais;
    }
    if (!o.pastaUsb.isEmpty()) {
        const QDir usb(o.pastaUsb);
        // Device nodes are not regular files, so QDir::System is needed to list them.
        QStringList nomes = usb.entryList({QStringLiteral("lp*")}, QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        static const QRegularExpression lp(QStringLiteral("^lp\\d+$"));
        nomes = nomes.filter(lp);
        // Ordered by number, since as text lp10 would come before lp2.
        std::sort(nomes.begin(), nomes.end(), [](const QString &a, const QString &b) {
            return a.mid(2).toInt() < b.mid(2).toInt();
        });
        for (const QString &n : nomes)
            portas << usb.filePath(n);
    }
    portas << filasCupsRaw(o);
    portas.removeDuplicates();
    return portas;
}

} // namespace platform
