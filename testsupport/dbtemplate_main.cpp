// Builds the template database that every test program copies.
#include "core/Database.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        core::Connection admin;
        admin.open(testsupport::TestDatabase::serverParams());
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS vantora_template"));
        admin.execRaw(QStringLiteral("CREATE DATABASE vantora_template TEMPLATE template0 ENCODING 'UTF8'"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vantora_dbtemplate: %s\n", e.what());
        return 1;
    }
    return 0;
}
