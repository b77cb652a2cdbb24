#pragma once
// Helpers of the product tools' tests: money from text, and a python3 program's output (the system's
// python3, which has openpyxl).
#include "core/Currency.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace ferramentas_apoio {

inline core::Currency R(const char *t)
{
    return core::Currency::fromString(QString::fromLatin1(t));
}

inline QString python(const QString &programa)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), programa});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace ferramentas_apoio
