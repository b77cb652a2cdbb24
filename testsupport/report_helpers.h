#pragma once
// Runs the poppler and zbar tools on test output.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace reptest {

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Keeps a copy of a test's output for a reviewer, under test-output/ of the working folder.
inline void keep(const QString &file)
{
    QDir().mkpath(QStringLiteral("test-output"));
    const QString to = QStringLiteral("test-output/") + QFileInfo(file).fileName();
    QFile::remove(to);
    QFile::copy(file, to);
}

inline QString pdfText(const QString &pdf) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }
inline QString pdfInfo(const QString &pdf) { return run(QStringLiteral("pdfinfo"), {pdf}); }

} // namespace reptest
