#include "sincrolar/ConfigIntegracao.h"

#include "core/AppContext.h"
#include "core/ConexaoBanco.h"
#include "platform/SecretBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace sincrolar {

namespace {

QString valor(QSettings &ini, const QString &chave, const QString &padrao)
{
    if (!ini.contains(chave))
        ini.setValue(chave, padrao);
    return ini.value(chave).toString().trimmed();
}

// A secret of the file: a clear value is read and rewritten protected; a missing key is written with `padrao`,
// protected.
QString segredo(QSettings &ini, const QString &chave, const QString &padrao = {})
{
    if (!ini.contains(chave))
        ini.setValue(chave, padrao.isEmpty() ? QString() : platform::SecretBox::machine().protect(padrao));
    return platform::lerSegredoIni(ini, chave);
}

// The database of the installation beside the program (its CONF/SERVER.XML), when that file is there and
// reads here; otherwise the usual defaults.
core::DadosServidor bancoDaInstalacao(const QString &pastaConf)
{
    const QString xml = QDir(pastaConf).filePath(QStringLiteral("SERVER.XML"));
    if (!QFileInfo::exists(xml) || !core::servidorXMLLayoutAtual(xml))
        return {};
    try {
        return core::lerServidorXML(xml);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QString CaminhoIntegracaoINI()
{
    return core::appPath(QStringLiteral("CONF/INTEGRACAO.INI"));
}

ConfigIntegracao LeConfigIntegracao(const QString &caminho)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSettings ini(caminho, QSettings::IniFormat);
    ConfigIntegracao c;
    c.baseUrl = valor(ini, QStringLiteral("API/BASE_URL"), {});
    c.tls.caBundle = valor(ini, QStringLiteral("API/CA_BUNDLE"), {});
    // A first run takes the database of the installation's CONF/SERVER.XML beside it as its defaults.
    core::DadosServidor padrao;
    if (!ini.contains(QStringLiteral("BANCO/SERVER")))
        padrao = bancoDaInstalacao(QFileInfo(caminho).absolutePath());
    c.banco.host = valor(ini, QStringLiteral("BANCO/SERVER"), padrao.servidor);
    bool ok = false;
    const int porta = valor(ini, QStringLiteral("BANCO/PORT"), QString::number(padrao.porta)).toInt(&ok);
    c.banco.port = ok && porta > 0 ? porta : 5432;
    c.banco.database = valor(ini, QStringLiteral("BANCO/DATABASE"), padrao.banco);
    c.banco.user = valor(ini, QStringLiteral("BANCO/USER"), padrao.usuario);
    c.banco.applicationName = QStringLiteral("Sincrolar");
    c.banco.password = segredo(ini, QStringLiteral("BANCO/PASSWORD"), padrao.senha);
    c.salt = segredo(ini, QStringLiteral("API/SALT"));
    c.arquivoSom = valor(ini, QStringLiteral("SOM/ARQUIVO"), core::appPath(QStringLiteral("toque.wav")));
    ini.sync();
    return c;
}

QString MensagemFalhaConexao(const core::ConnectionParams &banco, const QString &caminho)
{
    return QStringLiteral("Não foi possível conectar ao banco de dados \"%1\" no servidor %2, porta %3, com o usuário \"%4\".\r\n"
                          "Confira a seção [BANCO] (SERVER, PORT, DATABASE, USER e PASSWORD) do arquivo de configuração:\r\n%5")
        .arg(banco.database, banco.host, QString::number(banco.port), banco.user, QDir::toNativeSeparators(caminho));
}

} // namespace sincrolar
