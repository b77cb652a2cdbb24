// Builds the template database that every test program copies: an empty database brought to the
// program's version by the real upgrade runner.
#include "core/Database.h"
#include "core/FmScriptsSql.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <cstdio>

// Drops and recreates vantora_template, lets the upgrade runner bring it up to date and turns the
// outcome into the exit code. It returns 0 only when the runner reports ok, no command failed and
// the version reached equals the program's. Otherwise, or on an exception, it writes the reason to
// stderr and returns 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        {
            core::Connection admin;
            admin.open(testsupport::TestDatabase::serverParams());
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS vantora_template"));
            // PostgreSQL accepts an encoding other than the source database's only when copying
            // template0, so UTF8 works here whatever template1 uses.
            admin.execRaw(QStringLiteral("CREATE DATABASE vantora_template TEMPLATE template0 ENCODING 'UTF8'"));
        }
        core::Connection conn;
        conn.open(testsupport::TestDatabase::serverParams(QStringLiteral("vantora_template")));

        core::TFmScriptsSql::Avisos avisos;
        avisos.erro = [](const QString &t) { std::fprintf(stderr, "vantora_dbtemplate: %s\n", qUtf8Printable(t)); };
        // Warnings share the error sink and do not fail the build by themselves.
        avisos.aviso = avisos.erro;
        avisos.progresso = [](const QString &) {};
        core::TFmScriptsSql runner(avisos);
        const core::ResultadoAtualizacao res = runner.AtualizarBD(conn);
        for (const QString &f : res.comandosComFalha)
            std::fprintf(stderr, "vantora_dbtemplate: command failed: %s\n", qUtf8Printable(f));
        if (!res.ok || !res.comandosComFalha.isEmpty()
            || res.versaoFinal != core::TFmScriptsSql::versaoPrograma()) {
            std::fprintf(stderr, "vantora_dbtemplate: template database not at version %s\n",
                         qUtf8Printable(core::TFmScriptsSql::versaoPrograma()));
            return 1;
        }
        // PostgreSQL refuses to copy a database while another session is connected to it.
        conn.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vantora_dbtemplate: %s\n", e.what());
        return 1;
    }
    return 0;
}
