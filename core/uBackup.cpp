/*
 * Runs pg_dump into a dated file, packs that file with two application folders when an archiver is
 * found, then brings an optional second folder up to date. ExecutaBackup carries one run from
 * start to end and sends its failures through a single local handler; BackupAutomatico decides
 * whether a run is due and trims old files afterwards. The date in the file names links the two:
 * it is written once per run and read back by DataArquivoBackup, both for the due check and to
 * order files for deletion, so naming and parsing must change together. The dump, the packing and
 * the archive test go through ExecutaAguardando, which holds the caller until the program ends.
 */
#include "core/uBackup.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/uFuncoesConfig.h"
#include "core/uFuncoes.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace core {

namespace {

const QString kTituloBackup = QStringLiteral("Backup");

// Brings a folder to the form the callers need to append file names directly. An empty setting
// stays empty, since adding the slash would turn "not configured" into the root folder.
QString comBarra(const QString &dir)
{
    QString d = QDir::fromNativeSeparators(dir.trimmed());
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

// The isFile test matters because folders usually carry the execute permission too.
bool executavel(const QString &path)
{
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.isFile() && fi.isExecutable();
}

// Swallows every exception: a log that cannot be written must not replace the failure being
// reported.
void registraFalha(const QString &texto)
{
    try {
        QDir().mkpath(appPath(QStringLiteral("Log")));
        GravarLog(appPath(QStringLiteral("Log")), QStringLiteral("BACKUP"), texto);
    } catch (...) {
    }
}

// Copies the folder's files into the mirror; a file newer in the mirror is left alone.
bool espelha(const QString &origem, const QString &destino, QString &erro)
{
    const QDir src(origem);
    // Only plain files are taken, so subfolders are not mirrored. Nothing is deleted from the
    // mirror for being absent here, so archives removed by the clean-up stay there.
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString alvo = destino + fi.fileName();
        const QFileInfo ai(alvo);
        if (ai.exists()) {
            if (ai.lastModified() > fi.lastModified())
                continue;
            // Same time and same size count as already copied; this relies on the time stamp set
            // after each copy below.
            if (ai.lastModified() == fi.lastModified() && ai.size() == fi.size())
                continue;
            // QFile::copy refuses to overwrite, so the outdated copy has to go first.
            if (!QFile::remove(alvo)) {
                erro = QStringLiteral("não foi possível substituir %1").arg(alvo);
                return false;
            }
        }
        if (!QFile::copy(fi.absoluteFilePath(), alvo)) {
            erro = QStringLiteral("não foi possível copiar %1").arg(fi.fileName());
            return false;
        }
        // Gives the copy the source's modification time, so that the next run finds both equal and
        // skips the file. When the copy cannot be opened for this, it simply keeps its own time
        // and the mirroring goes on.
        QFile copia(alvo);
        if (copia.open(QIODevice::ReadWrite))
            copia.setFileTime(fi.lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}

// pg_dump's error lines from its log (its verbose progress left out); the last lines when none is marked.
QString errosPgDump(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList linhas = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList erros;
    for (const QString &l : linhas)
        if (l.contains(QLatin1String("error:")) || l.contains(QLatin1String("erro:"))
            || l.contains(QLatin1String("FATAL")) || l.contains(QLatin1String("DETAIL")))
            erros << l.trimmed();
    // With no marked line, the last five are returned, or all of them when the log is shorter.
    if (erros.isEmpty())
        erros = linhas.mid(qMax(0, linhas.size() - 5));
    return erros.join(QLatin1Char('\n'));
}

// A file paired with the date parsed from its name, not with its modification time.
struct ArquivoDatado {
    QString caminho;
    QDateTime data;
};

// Lists the matching files oldest first; callers rely on this order, taking the last as the newest
// and deleting from the front. Files whose names hold no valid date are left out, so the clean-up
// cannot touch them.
QList<ArquivoDatado> listaDatada(const QString &pasta, const QString &filtro)
{
    QList<ArquivoDatado> lista;
    for (const QFileInfo &fi : QDir(pasta).entryInfoList({filtro}, QDir::Files)) {
        const QDateTime d = DataArquivoBackup(fi.fileName());
        if (d.isValid())
            lista.append({fi.absoluteFilePath(), d});
    }
    std::stable_sort(lista.begin(), lista.end(),
                     [](const ArquivoDatado &a, const ArquivoDatado &b) { return a.data < b.data; });
    return lista;
}

// Deletes from the front of a list sorted oldest first until `restam` entries remain: with 10
// files and 3 to keep, indexes 0 to 6 go. A list of `restam` entries or fewer loses nothing.
void excluiAteRestarem(const QList<ArquivoDatado> &lista, int restam)
{
    for (int i = 0; i < lista.size() - restam; ++i)
        QFile::remove(lista[i].caminho);
}

// Shows the wait cursor for the lifetime of the object, so every return path restores it. Without
// a QApplication there is no cursor to set, and m_ativo keeps the destructor from restoring one
// that was not pushed.
class CursorEspera {
public:
    CursorEspera()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_ativo = true;
        }
    }
    ~CursorEspera()
    {
        if (m_ativo)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_ativo = false;
};

} // namespace

// A configured path settles the search: when it is not executable the result is empty and the
// fallbacks are not tried. ExecutaBackup then keeps the plain dump.
QString Localiza7z(const QString &caminhoConfigurado)
{
    if (!caminhoConfigurado.isEmpty())
        return executavel(caminhoConfigurado) ? caminhoConfigurado : QString();
    const QString local = appPath(QStringLiteral("7za/7za"));
    if (executavel(local))
        return local;
    for (const QString &nome : {QStringLiteral("7za"), QStringLiteral("7z")}) {
        const QString p = QStandardPaths::findExecutable(nome);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

Execucao ExecutaAguardando(const QString &programa, const QStringList &args, const QString &pasta, const QProcessEnvironment &env,
                 const QString &arquivoErros, int maiorCodigoAceito)
{
    Execucao e;
    QProcess p;
    p.setProgram(programa);
    p.setArguments(args);
    p.setWorkingDirectory(pasta);
    p.setProcessEnvironment(env);
    // A program that asks a question reads end of file instead of waiting for an answer nobody can
    // give.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!arquivoErros.isEmpty()) {
        p.setStandardErrorFile(arquivoErros);
        // With an error file, standard output is discarded and `saida` stays empty.
        p.setStandardOutputFile(QProcess::nullDevice());
    } else {
        p.setProcessChannelMode(QProcess::MergedChannels);
    }
    p.start();
    if (!p.waitForStarted(-1))
        return e;
    e.iniciou = true;
    // The screen keeps repainting while the program runs; input waits until it ends.
    QEventLoop espera;
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    // A short program may have ended already; its signal would not come again and the loop would
    // never quit, so the loop is entered only while the process is still running.
    if (p.state() != QProcess::NotRunning)
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    p.waitForFinished(-1);
    if (arquivoErros.isEmpty())
        e.saida = QString::fromLocal8Bit(p.readAll());
    e.codigo = p.exitCode();
    // A crash counts as failure whatever the exit code says. The caller raises the accepted limit
    // for programs that use low codes for mere warnings.
    e.ok = p.exitStatus() == QProcess::NormalExit && e.codigo >= 0 && e.codigo <= maiorCodigoAceito;
    return e;
}


// Leaves caminho7z empty, so a run with these settings uses the archiver search of Localiza7z.
ConfiguracaoBackup LeConfiguracaoBackup(const QString &caminhoXML)
{
    const QString xml = caminhoXML.isEmpty() ? CaminhoConfiguracaoTerminal() : caminhoXML;
    ConfiguracaoBackup c;
    c.automatico = LerBooleanConfig(QStringLiteral("CKBACKUPAUTOMATICO"), xml, false);
    c.excluirAntigos = LerBooleanConfig(QStringLiteral("CKBACKUPAUTOMATICOEXCLUIRANTIGOS"), xml, false);
    c.caminhoPgDump = LerStringConfig(QStringLiteral("EDCAMINHOPGDUMP"), xml, QString());
    c.repositorio = LerStringConfig(QStringLiteral("EDREPOSITORIOBKP"), xml, QString());
    c.repositorio2 = LerStringConfig(QStringLiteral("EDREPOSITORIOBKP2"), xml, QString());
    return c;
}

// Skips the four characters of "BKP_" or "Log_" without checking them and parses the next 16:
// "BKP_05_03_2024_14_30.zip" gives "05_03_2024_14_30", 5 March 2024 at 14:30. A shorter name or an
// impossible date gives an invalid value.
QDateTime DataArquivoBackup(const QString &nomeArquivo)
{
    const QString parte = nomeArquivo.mid(4, 16);
    if (parte.size() != 16)
        return {};
    return QDateTime::fromString(parte, QStringLiteral("dd_MM_yyyy_hh_mm"));
}

ResultadoBackup ExecutaBackup(const ConfiguracaoBackup &cfg, const ConnectionParams &conexao, bool exibe_mensagens)
{
    ResultadoBackup r;
    const QString repositorio = comBarra(cfg.repositorio);
    // Every failure says why: the box (with the tool's own text under "Detalhes") and the text log.
    auto falha = [&](const QString &mensagem, const QString &detalhe, MsgIcon icone = MsgIcon::Error,
                     const QString &titulo = kTituloBackup) {
        r.ok = false;
        r.erro = detalhe.isEmpty() ? mensagem : mensagem + QLatin1Char(' ') + detalhe;
        registraFalha(r.erro);
        if (exibe_mensagens) {
            MessageRequest req{mensagem, titulo, icone, MsgButtons::Ok, MsgResult::Ok};
            req.details = detalhe;
            dialogs().message(req);
        }
        return r;
    };
    if (exibe_mensagens)
        dialogs().notice(QStringLiteral("Executando backup.. Aguarde..."), kTituloBackup);
    // Takes the waiting notice down through the destructor, so that each of the early returns
    // below does it too.
    struct FimAviso {
        bool ativo;
        ~FimAviso()
        {
            if (ativo)
                dialogs().notice(QString());
        }
    } fimAviso{exibe_mensagens};

    if (repositorio.isEmpty())
        return falha(QStringLiteral("A pasta de backup não está configurada. Informe o \"Diretório de backup\" "
                                    "na aba Backup da CONFIGURAÇÃO PRINCIPAL (8 - CONFIGURAÇÃO DO SISTEMA)."),
                     QStringLiteral("EDREPOSITORIOBKP"), MsgIcon::Warning, QStringLiteral("Atenção"));
    try {
        criarDiretorio(repositorio);
    } catch (const std::exception &e) {
        return falha(QStringLiteral("Não foi possível criar a pasta de backup:\r\n%1").arg(cfg.repositorio),
                     QString::fromUtf8(e.what()));
    }
    if (!QFileInfo(repositorio).isDir() || !QFileInfo(repositorio).isWritable())
        return falha(QStringLiteral("Não é possível gravar na pasta de backup:\r\n%1").arg(cfg.repositorio),
                     QStringLiteral("sem permissão de escrita"));

    if (cfg.caminhoPgDump.trimmed().isEmpty())
        return falha(QStringLiteral("O caminho do pg_dump não está configurado. Informe o \"Caminho pg_dump.exe\" "
                                    "na aba Backup da CONFIGURAÇÃO PRINCIPAL (8 - CONFIGURAÇÃO DO SISTEMA)."),
                     QStringLiteral("EDCAMINHOPGDUMP"), MsgIcon::Warning, QStringLiteral("Atenção"));
    if (!executavel(cfg.caminhoPgDump))
        return falha(QStringLiteral("Não foi possível acessar o aplicativo pg_dump no caminho:\r\n%1!").arg(cfg.caminhoPgDump),
                     QStringLiteral("EDCAMINHOPGDUMP"), MsgIcon::Warning, QStringLiteral("Atenção"));

    // One stamp serves the dump, the log and the archive, so the files of a run can be matched by
    // name. Its layout, leading underscore included, is what DataArquivoBackup expects after a
    // three-letter prefix.
    const QString carimbo = agora().toString(QStringLiteral("_dd_MM_yyyy_hh_mm"));
    r.dump = repositorio + QStringLiteral("BKP") + carimbo + QStringLiteral(".backup");
    r.log = repositorio + QStringLiteral("Log") + carimbo + QStringLiteral(".txt");
    const QString zip = repositorio + QStringLiteral("BKP") + carimbo + QStringLiteral(".zip");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited libpq settings could bring in a password file or a service definition other than
    // the connection given here.
    env.remove(QStringLiteral("PGPASSFILE"));
    env.remove(QStringLiteral("PGSERVICE"));
    // An empty password must also clear an inherited PGPASSWORD, or pg_dump would log in with that
    // one.
    if (conexao.password.isEmpty())
        env.remove(QStringLiteral("PGPASSWORD"));
    else
        env.insert(QStringLiteral("PGPASSWORD"), conexao.password);
    // libpq takes 0 as "wait without limit", hence the minimum of 1.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, conexao.connectTimeoutSeconds)));

    // The option --no-password makes pg_dump fail rather than prompt, and the "--" keeps a
    // database name that begins with a dash from being read as an option. The verbose messages end
    // up in the log file through standard error.
    const QStringList argsDump = {QStringLiteral("--host"), conexao.host,
                                  QStringLiteral("--port"), QString::number(conexao.port),
                                  QStringLiteral("--username"), conexao.user,
                                  QStringLiteral("--no-password"),
                                  QStringLiteral("--format"), QStringLiteral("tar"),
                                  QStringLiteral("--blobs"),
                                  QStringLiteral("--verbose"),
                                  QStringLiteral("--file"), r.dump,
                                  QStringLiteral("--"), conexao.database};
    // The stamp only goes down to the minute, so a second run within the same minute meets the
    // same names.
    QFile::remove(r.dump);
    const Execucao dump = ExecutaAguardando(cfg.caminhoPgDump, argsDump, appDir(), env, r.log);
    if (!dump.iniciou)
        return falha(QStringLiteral("Erro ao executar o backup!"),
                     QStringLiteral("o pg_dump não pôde ser iniciado: %1").arg(cfg.caminhoPgDump));
    if (!dump.ok) {
        // An incomplete dump must not pass for a backup; its messages stay in the log file.
        QFile::remove(r.dump);
        return falha(QStringLiteral("Erro ao executar o backup!"),
                     QStringLiteral("%1\n(pg_dump terminou com o código %2; mensagens em %3)")
                         .arg(errosPgDump(r.log))
                         .arg(dump.codigo)
                         .arg(r.log));
    }

    const QString arquivador = Localiza7z(cfg.caminho7z);
    if (!arquivador.isEmpty()) {
        QStringList args = {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx7"), zip, r.dump};
        // The folder names are relative to the working directory passed below, so the archive
        // holds them without the full path. A folder that does not exist is left out.
        for (const QString &pasta : {QStringLiteral("CONF"), QStringLiteral("NFCE")})
            if (QFileInfo(appPath(pasta)).isDir())
                args << pasta;
        // The "a" command adds to an existing archive, so a leftover of the same name would be
        // merged into the new one.
        QFile::remove(zip);
        // A fresh environment, so the password put into `env` for pg_dump is not handed to the
        // archiver.
        const QProcessEnvironment envSemSenha = QProcessEnvironment::systemEnvironment();
        // 7-Zip ends with code 1 on warnings, such as a file it could not read because it was in
        // use; that is accepted here, while the test that follows must end with 0.
        const Execucao compacta = ExecutaAguardando(arquivador, args, appDir(), envSemSenha, {}, 1);
        bool ok = compacta.ok;
        QString detalhe = compacta.iniciou ? compacta.saida.trimmed()
                                           : QStringLiteral("o 7z não pôde ser iniciado: %1").arg(arquivador);
        if (ok) {
            // The dump is only removed once the archive proves readable.
            const Execucao teste = ExecutaAguardando(arquivador, {QStringLiteral("t"), zip}, appDir(), envSemSenha);
            ok = teste.ok;
            if (!ok)
                detalhe = teste.saida.trimmed();
        }
        if (!ok) {
            // Only the archive is dropped; the finished dump stays in the backup folder.
            QFile::remove(zip);
            return falha(QStringLiteral("Erro ao compactar o arquivo!"), detalhe);
        }
        r.arquivo = zip;
        QFile::remove(r.dump);
    }
    // Without an archiver the run still succeeds: r.arquivo stays empty and the dump itself is the
    // backup.
    r.ok = true;

    // Unlike the main folder, the second one is not created: when it is absent the mirroring is
    // skipped without a message. The whole folder is compared, not just the new archive, so files
    // missed by earlier runs are caught up.
    const QString espelho = comBarra(cfg.repositorio2);
    if (!espelho.isEmpty() && QFileInfo(espelho).isDir()) {
        QString erro;
        if (!espelha(repositorio, espelho, erro)) {
            // The handler sets r.ok to false, which is why it is set again afterwards; r.erro
            // keeps the mirror's error, and the success message below still appears.
            falha(QStringLiteral("Erro ao copiar ao diretório %1!").arg(cfg.repositorio2), erro);
            r.ok = true; // the backup itself was made
        }
    }

    if (exibe_mensagens)
        dialogs().message({QStringLiteral("Backup criado com sucesso no caminho:\r\n%1").arg(repositorio),
                           QStringLiteral("Atenção"), MsgIcon::Information});
    return r;
}

void BackupAutomatico(const ConfiguracaoBackup &cfg, const ConnectionParams &conexao)
{
    if (!cfg.automatico)
        return;
    CursorEspera cursor;
    // Without a usable pg_dump the start-up stays silent, whereas ExecutaBackup would open a
    // warning box.
    if (!executavel(cfg.caminhoPgDump))
        return;
    const QString repositorio = comBarra(cfg.repositorio);
    // ExecutaBackup creates the folder or explains why it cannot. No clean-up is needed, as there
    // was no folder to hold old files.
    if (!QFileInfo(repositorio).isDir()) {
        ExecutaBackup(cfg, conexao, true);
        return;
    }
    const QList<ArquivoDatado> zips = listaDatada(repositorio, QStringLiteral("*.zip"));
    const QList<ArquivoDatado> logs = listaDatada(repositorio, QStringLiteral("*.txt"));
    bool executar = true;
    if (!zips.isEmpty()) {
        const QDateTime hoje(agora().date(), QTime(0, 0));
        // Measured to today's midnight: an archive from the 10th at 18:00 is 30 hours old on the
        // 12th, which gives 1 and no run, and 54 hours old on the 13th, which gives 2 and a run.
        // An archive made earlier today gives a negative span; qAbs turns it into less than a day.
        const qint64 segundos = qAbs(zips.last().data.secsTo(hoje));
        executar = segundos / 86400 >= 2;
    }
    if (!executar)
        return;
    ExecutaBackup(cfg, conexao, true);
    // Both lists were read before the run, so the new archive and log are not among them: with 10
    // old archives, 7 are deleted and 3 remain beside the new one. The number of archives alone
    // decides when the logs are trimmed too.
    if (cfg.excluirAntigos && zips.size() >= 10) {
        excluiAteRestarem(zips, 3);
        excluiAteRestarem(logs, 3);
    }
}

// Checks only that the file exists; whether it can be run shows in the result of startDetached.
// The program works in the application folder and outlives the terminal.
bool ExecutePrograma(const QString &programa, const QStringList &parametros)
{
    if (!QFileInfo(programa).isFile())
        return false;
    return QProcess::startDetached(programa, parametros, appDir());
}

} // namespace core
