/*
 * Keeps named settings as rows of an XML table, one key per row, and mirrors the terminal's own
 * settings file to the database. Nothing is cached: a read loads the whole file and looks the key
 * up, and a write loads it, changes one row and saves it whole, so a later read sees the change.
 * The object holds just the suffix and the bound path. At start-up the terminal file is probed
 * first, then restored from the database copy, and created new only when neither exists.
 */
#include "core/ConfiguracaoXML.h"

#include "core/AppContext.h"
#include "core/DataPacket.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace core {

namespace {
// Column names of the table: NOME is the key, and a value sits in one of the other three according
// to its type.
const QString NOME = QStringLiteral("NOME");
const QString NUMERO = QStringLiteral("NUMERO");
const QString TEXTO = QStringLiteral("TEXTO");
const QString LOGICO = QStringLiteral("LOGICO");
} // namespace

ConfiguracaoXML::ConfiguracaoXML(const QString &sufixo) : m_sufixo(sufixo)
{
    // The path is bound here already, so reads work before AbreXMLCFG, which adds the creation of
    // the folder.
    m_fileName = appPath(QStringLiteral("CONF/") + m_sufixo + QStringLiteral(".XML"));
}

void ConfiguracaoXML::AbreXMLCFG()
{
    criarDiretorio(appPath(QStringLiteral("CONF")));
    m_fileName = appPath(QStringLiteral("CONF/") + m_sufixo + QStringLiteral(".XML"));
}

DataPacket ConfiguracaoXML::abrir() const
{
    if (!QFileInfo::exists(m_fileName))
        return novoPacketConfig();
    return DataPacket::carregar(m_fileName);
}

// The default stands in only for a missing key; a row whose TEXTO is null is converted like any
// other. A damaged file throws PacketError instead of giving the default.
QString ConfiguracaoXML::LerString(const QString &sNome, const QString &Default) const
{
    const DataPacket p = abrir();
    const int row = p.locate(NOME, sNome);
    return row < 0 ? Default : p.value(row, TEXTO).toString();
}

int ConfiguracaoXML::LerInteger(const QString &sNome, int Default) const
{
    const DataPacket p = abrir();
    const int row = p.locate(NOME, sNome);
    // Integers and floats share NUMERO as a double, hence the conversion back.
    return row < 0 ? Default : numeroParaInteiro(p.value(row, NUMERO).toDouble());
}

double ConfiguracaoXML::LerFloat(const QString &sNome, double Default) const
{
    const DataPacket p = abrir();
    const int row = p.locate(NOME, sNome);
    return row < 0 ? Default : p.value(row, NUMERO).toDouble();
}

bool ConfiguracaoXML::LerBoolean(const QString &sNome, bool Default) const
{
    const DataPacket p = abrir();
    const int row = p.locate(NOME, sNome);
    return row < 0 ? Default : p.value(row, LOGICO).toBool();
}

// Changes just the given column, so other columns of an existing row keep their values. A damaged
// file throws in abrir, before anything is overwritten.
void ConfiguracaoXML::gravar(const QString &sNome, const QString &coluna, const QVariant &valor, bool apagar)
{
    DataPacket p = abrir();
    int row = p.locate(NOME, sNome);
    if (apagar) {
        if (row >= 0)
            p.removeRow(row);
    } else {
        if (row < 0) {
            row = p.appendNull();
            p.setValue(row, NOME, sNome);
        }
        p.setValue(row, coluna, valor);
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    p.salvar(m_fileName);
}

void ConfiguracaoXML::GravaString(const QString &sNome, const QString &sValor)
{
    gravar(sNome, TEXTO, sValor, sValor.isEmpty());
}

void ConfiguracaoXML::GravaInteger(const QString &sNome, int iValor)
{
    // Zero is stored as absence: after GravaInteger of 0, LerInteger with default 5 returns 5.
    gravar(sNome, NUMERO, double(iValor), iValor == 0);
}

void ConfiguracaoXML::GravaFloat(const QString &sNome, double eValor)
{
    gravar(sNome, NUMERO, eValor, eValor == 0.0);
}

void ConfiguracaoXML::GravaBoolean(const QString &sNome, bool bValor)
{
    // False is kept as a row, unlike 0 or an empty text, so it still overrides a default of true.
    gravar(sNome, LOGICO, bValor, false);
}

QString CaminhoConfiguracaoTerminal()
{
    return appPath(QStringLiteral("CONF/CONFIGURACAO.XML"));
}

QString versaoQuatroNumeros(const QString &versao)
{
    if (versao.isEmpty())
        return versao;
    // "2.69" splits into two parts and gains two zeros.
    QStringList partes = versao.split(QLatin1Char('.'));
    while (partes.size() < 4)
        partes << QStringLiteral("0");
    return partes.join(QLatin1Char('.'));
}

void AbreXMLCFGTerminal(ConfiguracaoXML &cdsCFG, Connection &c)
{
    cdsCFG.setSufixo(QStringLiteral("CONFIGURACAO"));
    cdsCFG.AbreXMLCFG();
    const QString caminho = cdsCFG.fileName();
    try {
        // Only a probe: the packet is discarded, and what counts is whether loading throws.
        DataPacket::carregar(caminho);
        return;
    } catch (const PacketError &falha) {
        QString copia;
        BuscaCampo(c, copia, QStringLiteral("select configuracao from configuracoes where terminal = upper(:terminal)"), {},
                   false, Params{{QStringLiteral("terminal"), NomeDoTerminal()}});
        if (!copia.isEmpty()) {
            QSaveFile f(caminho);
            if (!f.open(QIODevice::WriteOnly) || f.write(copia.toUtf8()) < 0 || !f.commit())
                throw PacketError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, f.errorString()));
            // Loads the restored file again so that a damaged copy is reported here.
            DataPacket::carregar(caminho);
            return;
        }
        if (QFileInfo::exists(caminho))
            throw;
    }
    // Reached only when the file is missing and the database has no copy.
    DataPacket p = novoPacketConfig();
    const int row = p.appendNull();
    p.setValue(row, NOME, QStringLiteral("VERSAO"));
    const QString versao =
        versaoQuatroNumeros(GetFileVersion(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString()));
    if (!versao.isEmpty())
        p.setValue(row, TEXTO, versao);
    p.salvar(caminho);
}

void GravaConfiguracaoTerminal(Connection &c, const QString &caminhoXML)
{
    // The file is read before the transaction starts, so an unreadable file leaves the table
    // untouched.
    QFile f(caminhoXML);
    if (!f.open(QIODevice::ReadOnly))
        throw PacketError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminhoXML, f.errorString()));
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString texto = dec(f.readAll());
    const Params params{{QStringLiteral("configuracoes"), texto}, {QStringLiteral("terminal"), NomeDoTerminal()}};
    c.transaction([&] {
        const qint64 n = c.exec(QStringLiteral("update configuracoes set configuracao = :configuracoes "
                                               "where terminal = upper(:terminal)"),
                                params)
                             .rowsAffected();
        // No row updated means the terminal has none yet; both statements apply upper() so the
        // next update finds the inserted row.
        if (n == 0)
            c.exec(QStringLiteral("insert into configuracoes (configuracao, terminal) values(:configuracoes, upper(:terminal))"),
                   params);
    });
}

} // namespace core
