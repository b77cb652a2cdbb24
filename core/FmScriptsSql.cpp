/*
 * Brings a PostgreSQL database from its recorded version to the program's, then offers a separate
 * step that creates the first administrator. AtualizarBD drives the upgrade: under an advisory
 * lock it reads the highest version in log_versao, installs the base schema if the database is
 * empty, and runs each script newer than that version in label order. Script texts come from
 * compiled-in resources, are cut into single commands by separarComandos and run one by one, so a
 * failing command is logged and skipped instead of ending the upgrade. The runner never writes
 * log_versao itself; it reads the version back afterwards, so the SQL has to record it.
 */
#include "core/FmScriptsSql.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/AppContext.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>

// Q_INIT_RESOURCE declares an external function and Qt requires it to be used outside any
// namespace, which is why this helper stands before namespace core.
static void iniciarRecursosSchema()
{
    Q_INIT_RESOURCE(schema);
}

namespace core {

namespace {

// The order is significant and must stay ascending: AtualizarBD applies the scripts in this order
// and stops at the first one past its limit, and the last label is the program's version. Each
// label needs a matching :/sql/<label>.sql resource, because a missing one makes paginas() throw.
const char *const kRotulos[] = {
    "2.21", "2.22", "2.23", "2.24", "2.25", "2.26", "2.27", "2.28", "2.29", "2.30",
    "2.32", "2.33", "2.34", "2.35", "2.36", "2.37", "2.38", "2.39", "2.40", "2.41",
    "2.42", "2.43", "2.44", "2.45", "2.46", "2.47", "2.48", "2.49", "2.50", "2.51",
    "2.52", "2.53", "2.54", "2.55", "2.56", "2.57", "2.58", "2.59", "2.60", "2.61",
    "2.62", "2.63", "2.64", "2.65", "2.66", "2.67", "2.68", "2.69", "2.70", "2.71",
    "2.72", "2.73", "2.74", "2.75", "2.76", "2.77", "2.78", "2.79",
    "2.80", "2.81", "2.82", "2.83", "2.84", "2.85", "2.86", "2.87",
};

// The version of a database made by the base schema alone.
const QString kVersaoBase = QStringLiteral("2.20");
const QString kNaoFoiPossivel = QStringLiteral("Não foi possível atualizar o banco de dados");

QString lerRecurso(const QString &caminho)
{
    iniciarRecursosSchema();
    QFile f(caminho);
    // A missing resource is raised as DbError, so during an upgrade it reaches AtualizarBD's
    // handler and becomes an error message with ok=false.
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Script não encontrado: %1").arg(caminho));
    return QString::fromUtf8(f.readAll());
}

// Tells a failed command from a dead session: the first can be skipped, the second must stop the
// upgrade.
bool conexaoPerdida(Connection &conn)
{
    return conn.handle() == nullptr || PQstatus(conn.handle()) != CONNECTION_OK;
}

bool tabelaExiste(Connection &conn, const QString &tabela)
{
    // to_regclass answers null for an unknown name instead of raising an error, so a missing table
    // is an ordinary false here.
    Result r = conn.exec(QStringLiteral("SELECT to_regclass(:t) IS NOT NULL AS existe"),
                         Params{{QStringLiteral("t"), tabela}});
    return r.field(0, 0).asBool();
}

// True when the current schema holds no table, view or sequence of its own.
bool bancoVazio(Connection &conn)
{
    Result r = conn.execRaw(QStringLiteral(
        "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'S', 'p', 'm')"));
    return r.field(0, 0).asInt64() == 0;
}

QString mensagemErro(const QString &texto)
{
    return QStringLiteral("Erro : ") + texto + QLatin1Char('\n') + kNaoFoiPossivel;
}

// Used on the character before a quote or a dollar sign, to see whether that sign continues a
// name. The dollar counts because PostgreSQL allows it inside identifiers.
bool ehIdentificador(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

TFmScriptsSql::TFmScriptsSql() = default;

TFmScriptsSql::TFmScriptsSql(Avisos avisos) : m_avisos(std::move(avisos)) {}

const QVector<ScriptSql> &TFmScriptsSql::paginas()
{
    // The list is built on the first call and kept. If a resource cannot be read the exception
    // leaves the static uninitialised, and the next call tries again.
    static const QVector<ScriptSql> lista = [] {
        QVector<ScriptSql> v;
        for (const char *rotulo : kRotulos) {
            const QString r = QString::fromLatin1(rotulo);
            v.append({r, lerRecurso(QStringLiteral(":/sql/%1.sql").arg(r))});
        }
        return v;
    }();
    return lista;
}

QString TFmScriptsSql::schemaBase()
{
    return lerRecurso(QStringLiteral(":/sql/base.sql"));
}

QString TFmScriptsSql::versaoPrograma()
{
    return QString::fromLatin1(kRotulos[std::size(kRotulos) - 1]);
}

QString TFmScriptsSql::normalizarVersao(const QString &versao)
{
    QString v = versao.trimmed();
    v.remove(QStringLiteral(".0.0"), Qt::CaseInsensitive);
    return v;
}

int TFmScriptsSql::compararVersoes(const QString &a, const QString &b)
{
    const QStringList pa = normalizarVersao(a).split(QLatin1Char('.'));
    const QStringList pb = normalizarVersao(b).split(QLatin1Char('.'));
    const int n = std::max(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        const qlonglong x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString TFmScriptsSql::versaoAtual(Connection &conn)
{
    if (!tabelaExiste(conn, QStringLiteral("log_versao")))
        return {};
    // The maximum is found here and not in SQL, because versao is compared by its numeric parts;
    // as text "2.9" would rank above "2.10".
    Result r = conn.execRaw(QStringLiteral("SELECT versao FROM log_versao WHERE versao IS NOT NULL"));
    QString maior;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString v = normalizarVersao(r.field(i, 0).asString());
        if (v.isEmpty())
            continue;
        if (maior.isEmpty() || compararVersoes(v, maior) > 0)
            maior = v;
    }
    return maior;
}

QStringList TFmScriptsSql::separarComandos(const QString &script)
{
    // One pass over the text. Each branch copies a whole comment, string, quoted name or dollar
    // body into atual and jumps past it, so the semicolon test further down only sees semicolons
    // outside them.
    QStringList comandos;
    QString atual;
    // Set by anything other than blanks and comments. Comments are still copied into atual and
    // travel with the command next to them.
    bool temConteudo = false;
    const int n = script.size();
    int i = 0;

    auto fechar = [&] {
        if (temConteudo)
            comandos.append(atual.trimmed());
        atual.clear();
        temConteudo = false;
    };

    while (i < n) {
        const QChar c = script[i];
        const QChar prox = i + 1 < n ? script[i + 1] : QChar();

        // Line comment.
        if (c == QLatin1Char('-') && prox == QLatin1Char('-')) {
            const int fim = script.indexOf(QLatin1Char('\n'), i);
            const int ate = fim < 0 ? n : fim;
            atual += script.mid(i, ate - i);
            // Stops on the newline itself, which the next turn copies as ordinary text. Without it
            // the comment would swallow whatever follows it in the command.
            i = ate;
            continue;
        }
        // Block comment (nested).
        if (c == QLatin1Char('/') && prox == QLatin1Char('*')) {
            int nivel = 0;
            int j = i;
            while (j < n) {
                if (script[j] == QLatin1Char('/') && j + 1 < n && script[j + 1] == QLatin1Char('*')) {
                    ++nivel;
                    j += 2;
                } else if (script[j] == QLatin1Char('*') && j + 1 < n && script[j + 1] == QLatin1Char('/')) {
                    --nivel;
                    j += 2;
                    if (nivel == 0)
                        break;
                } else {
                    ++j;
                }
            }
            atual += script.mid(i, j - i);
            i = j;
            continue;
        }
        // Quoted string ('' doubles a quote; E'...' also takes backslash escapes).
        if (c == QLatin1Char('\'')) {
            // The E must stand alone to be a prefix: after a space E'it\'s' is read with backslash
            // escapes, but an e that ends a longer word before the quote is not.
            const bool escape = i > 0 && (script[i - 1] == QLatin1Char('E') || script[i - 1] == QLatin1Char('e'))
                                && (i < 2 || !ehIdentificador(script[i - 2]));
            int j = i + 1;
            while (j < n) {
                if (escape && script[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (script[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && script[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote. The limit matters for an unclosed string or a final
            // backslash, where j may already be at or beyond n.
            j = std::min(j + 1, n);
            atual += script.mid(i, j - i);
            temConteudo = true;
            i = j;
            continue;
        }
        // Quoted name.
        if (c == QLatin1Char('"')) {
            int j = script.indexOf(QLatin1Char('"'), i + 1);
            j = j < 0 ? n : j + 1;
            atual += script.mid(i, j - i);
            temConteudo = true;
            i = j;
            continue;
        }
        // Dollar-quoted body: $tag$ ... $tag$ (a tag does not start with a digit).
        if (c == QLatin1Char('$') && (i == 0 || !ehIdentificador(script[i - 1]))) {
            int j = i + 1;
            while (j < n && (script[j].isLetterOrNumber() || script[j] == QLatin1Char('_')))
                ++j;
            // An empty tag ($$) is accepted. Parameters such as $1 are not: they lack the second
            // dollar or start with a digit, and then fall through to be copied as plain
            // characters.
            if (j < n && script[j] == QLatin1Char('$') && !(j > i + 1 && script[i + 1].isDigit())) {
                // For "$f$ a; b $f$" with i = 0, j stops at 2 and the tag is "$f$". The search for
                // its twin starts at j + 1, so the opening tag cannot match itself.
                const QString tag = script.mid(i, j - i + 1);
                const int fim = script.indexOf(tag, j + 1);
                const int ate = fim < 0 ? n : fim + tag.size();
                atual += script.mid(i, ate - i);
                temConteudo = true;
                i = ate;
                continue;
            }
        }
        if (c == QLatin1Char(';')) {
            fechar();
            ++i;
            continue;
        }
        atual += c;
        if (!c.isSpace())
            temConteudo = true;
        ++i;
    }
    // The last command may lack its semicolon; a tail of blanks or comments is dropped.
    fechar();
    return comandos;
}

void TFmScriptsSql::erro(const QString &texto)
{
    if (m_avisos.erro)
        m_avisos.erro(texto);
    else
        dialogs().message({texto, QStringLiteral("Erro"), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok});
}

void TFmScriptsSql::aviso(const QString &texto)
{
    // The fallback names core::aviso in full, because a plain aviso here would find this method
    // and call itself without end.
    if (m_avisos.aviso)
        m_avisos.aviso(texto);
    else
        core::aviso(texto);
}

void TFmScriptsSql::progresso(const QString &texto)
{
    if (m_avisos.progresso)
        m_avisos.progresso(texto);
    else
        dialogs().notice(texto);
}

void TFmScriptsSql::executarScript(Connection &conn, const QString &rotulo, const QString &texto,
                                   ResultadoAtualizacao &res)
{
    const QStringList comandos = separarComandos(texto);
    for (const QString &cmd : comandos) {
        try {
            // In PostgreSQL an error aborts the surrounding transaction, so when the caller has
            // one open each command gets a nested one of its own. Otherwise commands run singly,
            // and those already done stay in place when a later one fails.
            if (conn.transactionDepth() > 0)
                conn.transaction([&] { conn.execRaw(cmd); });
            else
                conn.execRaw(cmd);
        } catch (const DbError &e) {
            // With the connection gone every remaining command would fail too, so this error goes
            // up instead of being listed as skipped.
            if (conexaoPerdida(conn))
                throw;
            res.comandosComFalha.append(rotulo + QStringLiteral(": ") + e.message().trimmed());
            if (!res.scriptsComFalha.contains(rotulo))
                res.scriptsComFalha.append(rotulo);
            registrarFalha(rotulo, cmd, e.message());
        }
    }
}

// Line breaks and runs of blanks are collapsed to keep the entry on one line, and the command is
// cut to 500 characters; the error text is kept at full length.
void TFmScriptsSql::registrarFalha(const QString &rotulo, const QString &comando, const QString &erroSql)
{
    // One line per failing command: the command on one line, then the server's error.
    const QString linha = QStringLiteral("Comando ignorado: ")
                          + comando.simplified().left(500) + QStringLiteral(" | Erro: ") + erroSql.simplified();
    try {
        const QString pasta = appPath(QStringLiteral("Log"));
        QDir().mkpath(pasta);
        GravarLog(pasta, QStringLiteral("ATUALIZACAO ") + rotulo, linha);
    } catch (const std::exception &e) {
        // A log that cannot be written must not stop the upgrade, so the entry goes to Qt's
        // warning output instead.
        qWarning("Upgrade %s: %s (log not written: %s)", qUtf8Printable(rotulo), qUtf8Printable(linha), e.what());
    }
}

ResultadoAtualizacao TFmScriptsSql::AtualizarBD(Connection &conn, const QString &ate)
{
    ResultadoAtualizacao res;
    // Remembers that the lock was really obtained, so the end does not release one that was never
    // held.
    bool bloqueado = false;
    try {
        // Two terminals starting together: the second waits here and then finds the work done.
        conn.advisoryLock(chaveBloqueio);
        bloqueado = true;

        // Read only after the lock is held; a version read earlier could be out of date once
        // another terminal finishes its upgrade.
        QString atual = versaoAtual(conn);
        if (atual.isEmpty()) {
            // Without a version nobody can tell which scripts apply, so tables of unknown origin
            // are refused and the base schema goes only into an empty database.
            if (!bancoVazio(conn))
                throw DbError(QStringLiteral("O banco de dados não tem versão registrada e não está vazio."));
            // The base schema goes in whole or not at all, so a failed start leaves the database empty.
            const QStringList comandos = separarComandos(schemaBase());
            conn.transaction([&] {
                for (const QString &cmd : comandos)
                    conn.execRaw(cmd);
            });
            res.bancoNovo = true;
            // The base schema must record its own version; if none is found now, the upgrade stops
            // here.
            atual = versaoAtual(conn);
            if (atual.isEmpty())
                throw DbError(QStringLiteral("O esquema inicial do banco de dados não pôde ser criado."));
        }
        res.versaoInicial = res.bancoNovo ? QString() : atual;

        if (compararVersoes(atual, kVersaoBase) < 0)
            throw DbError(QStringLiteral("A versão %1 do banco de dados é anterior à versão %2, a mais antiga "
                                         "que este programa atualiza.").arg(atual, kVersaoBase));

        if (compararVersoes(atual, versaoPrograma()) > 0) {
            res.bancoMaisNovo = true;
            aviso(QStringLiteral("O banco de dados está na versão %1, mais nova que a versão %2 deste programa. "
                                 "Atualize o programa neste terminal.").arg(atual, versaoPrograma()));
        } else {
            // The filter uses the version found at the start. From "2.85" the pages up to 2.85 are
            // passed over and 2.86 and 2.87 run; with ate = "2.86" the loop ends on reaching 2.87.
            for (const ScriptSql &pagina : paginas()) {
                if (compararVersoes(pagina.versao, atual) <= 0)
                    continue;
                if (!ate.isEmpty() && compararVersoes(pagina.versao, ate) > 0)
                    break;
                progresso(QStringLiteral("Atualizando Versão ") + pagina.versao);
                try {
                    executarScript(conn, pagina.versao, pagina.texto, res);
                    // A script counts as executed even when some of its commands failed; those are
                    // in comandosComFalha.
                    res.scriptsExecutados.append(pagina.versao);
                } catch (const DbError &e) {
                    // The progress notice is closed before the error box opens.
                    progresso({});
                    erro(mensagemErro(e.message()));
                    if (conexaoPerdida(conn))
                        throw;
                }
                progresso({});
            }
        }

        res.versaoFinal = versaoAtual(conn);
        res.ok = true;
        if (!res.scriptsComFalha.isEmpty())
            aviso(QStringLiteral("Comandos da atualização do banco de dados falharam na(s) versão(ões) %1. "
                                 "Os erros foram gravados no log em %2.")
                      .arg(res.scriptsComFalha.join(QStringLiteral(", ")), appPath(QStringLiteral("Log"))));
    } catch (const DbError &e) {
        erro(mensagemErro(e.message()));
        res.ok = false;
    } catch (const std::exception &e) {
        erro(mensagemErro(QString::fromUtf8(e.what())));
        res.ok = false;
    }
    // On a lost connection there is nothing to release, since PostgreSQL drops session locks with
    // the session. An unlock error is swallowed so that the result still reaches the caller.
    if (bloqueado && !conexaoPerdida(conn)) {
        try {
            conn.advisoryUnlock(chaveBloqueio);
        } catch (const std::exception &) {
        }
    }
    return res;
}

bool createInitialAdmin(Connection &conn, const QString &digestSenha)
{
    bool criado = false;
    conn.transaction([&] {
        // This mode conflicts with itself and with inserts, so two terminals cannot both find no
        // ADMIN and add one each. Plain reads of usuarios still go through.
        conn.execRaw(QStringLiteral("LOCK TABLE usuarios IN SHARE ROW EXCLUSIVE MODE"));
        Result existe = conn.exec(QStringLiteral("SELECT 1 FROM usuarios WHERE upper(trim(usu_003)) = :login"),
                                  Params{{QStringLiteral("login"), QStringLiteral("ADMIN")}});
        // Leaves only the lambda; criado stays false and that is what the caller gets.
        if (!existe.isEmpty())
            return;
        // Every permission and role column of the user row.
        Result cols = conn.execRaw(QStringLiteral(
            "SELECT column_name FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND table_name = 'usuarios' "
            "AND data_type = 'boolean' AND column_name LIKE 'b\\_%' ORDER BY ordinal_position"));
        // Both lists grow together, each entry with a leading comma, so they attach to the fixed
        // columns: two flags make valores ", true, true", and no flags leave a valid INSERT.
        // Column names cannot be bound as parameters, hence quoteIdentifier.
        QString nomes, valores;
        for (int i = 0; i < cols.rowCount(); ++i) {
            nomes += QStringLiteral(", ") + quoteIdentifier(cols.field(i, 0).asString());
            valores += QStringLiteral(", true");
        }
        // Obtained while the table lock is held, so no other session can insert a user between
        // this and the INSERT.
        const int id = NovoId(conn, QStringLiteral("usuarios"), QStringLiteral("usu_001"), 1, QStringLiteral("1"));
        conn.exec(QStringLiteral("INSERT INTO usuarios (usu_001, usu_002, usu_003, usu_004, sit_001, dat_001_1")
                      + nomes
                      + QStringLiteral(") VALUES (:id, :nome, :login, :senha, 4, localtimestamp")
                      + valores + QStringLiteral(")"),
                  Params{{QStringLiteral("id"), id},
                         {QStringLiteral("nome"), QStringLiteral("ADMINISTRADOR")},
                         {QStringLiteral("login"), QStringLiteral("ADMIN")},
                         {QStringLiteral("senha"), digestSenha}});
        criado = true;
    });
    return criado;
}

} // namespace core
