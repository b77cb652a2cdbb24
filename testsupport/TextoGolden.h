#pragma once
// Golden texts of a test folder's data (VANTORA_TEST_DATA/<nome>.txt) and the copy of what a test built
// beside the build (test-output/<nome>.txt) for review when it differs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

inline QString textoGolden(const QString &nome)
{
    QFile f(QDir(QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA"))).filePath(nome + QStringLiteral(".txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void guardaSaida(const QString &nome, const QString &texto)
{
    const QString caminho = QStringLiteral("test-output/") + nome + QStringLiteral(".txt");
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(texto.toUtf8());
}

} // namespace testsupport
