#pragma once
// The database upgrade: the base schema of a new database, the upgrade scripts by version and the
// runner that brings a database to the program's version at start-up.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace core {

class Connection;

// One upgrade script: its version label ("2.21") and its SQL text.
struct ScriptSql {
    QString versao;
    QString texto;
};

// What the upgrade did, for the caller and for tests.
struct ResultadoAtualizacao {
    bool ok = false;                 // false: the upgrade could not run at all (the program ends)
    bool bancoNovo = false;          // the database was empty and got the base schema
    bool bancoMaisNovo = false;      // the database is newer than the program: nothing was run
    QString versaoInicial;           // version found before the upgrade ("2.66"; empty for a new database)
    QString versaoFinal;             // version recorded after it
    QStringList scriptsExecutados;   // labels of the scripts run, in order
    QStringList comandosComFalha;    // "<label>: <error>" of each command that failed and was skipped
    QStringList scriptsComFalha;     // labels of the scripts with a failing command, each once
};

class TFmScriptsSql {
public:
    // Messages of the upgrade. Unset callbacks go to the dialog service (error box, warning, progress notice).
    struct Avisos {
        std::function<void(const QString &)> erro;       // the error box
        std::function<void(const QString &)> aviso;      // warnings: a newer database; scripts with failures
        std::function<void(const QString &)> progresso;  // "Atualizando Versão <label>"; empty text closes it
    };

    TFmScriptsSql();
    explicit TFmScriptsSql(Avisos avisos);

    // The scripts in the order they are applied (the program's pages).
    static const QVector<ScriptSql> &paginas();
    // The base schema of a new database (the state before the first script).
    static QString schemaBase();
    // The version the program brings a database to (the last script's label).
    static QString versaoPrograma();

    // Brings the database to the program's version (or to `ate` when given, for tests).
    // Returns ok=false only when the upgrade could not run (version unreadable, database refused,
    // connection lost); single failing commands are skipped and listed.
    ResultadoAtualizacao AtualizarBD(Connection &conn, const QString &ate = {});

    // The version recorded in a database: the highest `versao` of `log_versao`, compared number by
    // number, with ".0.0" removed. Empty when the table is missing or has no rows.
    static QString versaoAtual(Connection &conn);

    // Splits a script into commands at semicolons outside strings, quoted names, comments and
    // dollar-quoted bodies. Commands holding only blanks and comments are dropped.
    static QStringList separarComandos(const QString &script);
    // Compares two versions number by number ("2.9" < "2.10"): negative, zero or positive.
    static int compararVersoes(const QString &a, const QString &b);
    // "2.68.0.0" -> "2.68" (".0.0" removed wherever it occurs, in any letter case).
    static QString normalizarVersao(const QString &versao);

    // Key of the advisory lock held while a database is upgraded.
    static constexpr qint64 chaveBloqueio = 0x56414e544f524101LL;

private:
    void erro(const QString &texto);
    void aviso(const QString &texto);
    void progresso(const QString &texto);
    // Runs the commands of one script one by one; failing commands are recorded and skipped.
    // Throws only when the connection itself is lost.
    void executarScript(Connection &conn, const QString &rotulo, const QString &texto, ResultadoAtualizacao &res);
    // Writes a skipped command and its SQL error to the day's text log under Log/.
    static void registrarFalha(const QString &rotulo, const QString &comando, const QString &erroSql);

    Avisos m_avisos;
};

// Gives a new database its administrator: the user "ADMIN" of company 1 with every permission,
// its password stored as the given digest. Does nothing when a user with that login exists.
// Returns true when the user was created.
bool createInitialAdmin(Connection &conn, const QString &digestSenha);

} // namespace core
