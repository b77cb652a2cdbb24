#pragma once
// The label printer ports found on the machine: serial ports (Qt Serial Port), USB printer devices and the
// CUPS queues that take raw data (queues without a driver).
#include <QString>
#include <QStringList>

namespace platform {

// Where the discovery looks; tests point it at stand-ins.
struct OrigemPortasEtiqueta {
    bool portasSeriais = true;                                  // the serial ports Qt Serial Port lists
    QString pastaUsb = QStringLiteral("/dev/usb");             // USB printer devices lp0, lp1, ...
    QString programaLpstat = QStringLiteral("lpstat");         // "lpstat -e" names the CUPS queues
    QString pastaPpdCups = QStringLiteral("/etc/cups/ppd");    // a queue with no <name>.ppd here is a raw queue
    int tempoLimiteMs = 5000;                                  // for lpstat
};

// The origin the label screen uses (the machine's by default).
OrigemPortasEtiqueta &origemPortasEtiqueta();

// The ports found, in this order: serial devices ("/dev/ttyUSB0"), USB printer devices ("/dev/usb/lp0") and raw
// CUPS queues ("CUPS:ZEBRA"). Nothing found (no devices, no CUPS) gives an empty list; never throws.
QStringList PortasEtiquetaEncontradas(const OrigemPortasEtiqueta &origem = origemPortasEtiqueta());

} // namespace platform
