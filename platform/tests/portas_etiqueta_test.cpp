// The label printer ports found on the machine, read from a stand-in device folder and a stand-in lpstat.
#include "platform/PortasEtiqueta.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

void grava(const QString &caminho, const QByteArray &conteudo, bool executavel = false)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    if (executavel)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

TEST(PortasEtiqueta, SerialUsbAndRawCupsQueuesAreFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    d.mkpath(QStringLiteral("usb"));
    d.mkpath(QStringLiteral("ppd"));
    for (const char *n : {"lp10", "lp0", "lp2", "lpx", "hiddev0"})
        grava(d.filePath(QStringLiteral("usb/") + QLatin1String(n)), "");
    grava(d.filePath(QStringLiteral("ppd/LASER.ppd")), "*PPD-Adobe: \"4.3\"\n");
    // A stand-in lpstat: the queue names, a line that is no name, and its argument recorded.
    grava(d.filePath(QStringLiteral("lpstat")),
          "#!/bin/sh\necho \"$@\" > '" + d.filePath(QStringLiteral("argumentos")).toUtf8()
              + "'\nprintf 'ZEBRA_GK420\\nLASER\\n\\nnot a queue\\nARGOX\\nZEBRA_GK420\\n'\n",
          true);

    OrigemPortasEtiqueta o;
    o.pastaUsb = d.filePath(QStringLiteral("usb"));
    o.programaLpstat = d.filePath(QStringLiteral("lpstat"));
    o.pastaPpdCups = d.filePath(QStringLiteral("ppd"));
    QStringList seriais;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        seriais << p.systemLocation();
    seriais.sort();
    const QStringList esperadas = seriais
                                  + QStringList{o.pastaUsb + QStringLiteral("/lp0"), o.pastaUsb + QStringLiteral("/lp2"),
                                                o.pastaUsb + QStringLiteral("/lp10"), QStringLiteral("CUPS:ZEBRA_GK420"),
                                                QStringLiteral("CUPS:ARGOX")};
    EXPECT_EQ(PortasEtiquetaEncontradas(o), esperadas);
    QFile a(d.filePath(QStringLiteral("argumentos")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("-e\n"));

    // No CUPS on the machine, a failing lpstat, no USB folder: nothing from them, and no error.
    o.programaLpstat = d.filePath(QStringLiteral("nao-existe"));
    o.pastaUsb = d.filePath(QStringLiteral("nao-existe"));
    EXPECT_EQ(PortasEtiquetaEncontradas(o), seriais);
    grava(d.filePath(QStringLiteral("lpstat")), "#!/bin/sh\necho 'ZEBRA'\nexit 1\n", true);
    o.programaLpstat = d.filePath(QStringLiteral("lpstat"));
    o.portasSeriais = false;
    EXPECT_TRUE(PortasEtiquetaEncontradas(o).isEmpty());
}
