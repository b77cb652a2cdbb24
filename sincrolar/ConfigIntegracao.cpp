#include "sincrolar/ConfigIntegracao.h"

#include "core/AppContext.h"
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

// A secret of the file: a clear value is read and rewritten protected.
QString segredo(QSettings &ini, const QString &chave)
{
    const QString clara = platform::lerSegredoIni(ini, chave);
    if (!ini.contains(chave))
        ini.setValue(chave, QString());
    return clara;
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
    c.banco.host = valor(ini, QStringLiteral("BANCO/SERVER"), QStringLiteral("localhost"));
    bool ok = false;
    const int porta = valor(ini, QStringLiteral("BANCO/PORT"), QStringLiteral("5432")).toInt(&ok);
    c.banco.port = ok && porta > 0 ? porta : 5432;
    c.banco.database = valor(ini, QStringLiteral("BANCO/DATABASE"), QStringLiteral("VANTORADB"));
    c.banco.user = valor(ini, QStringLiteral("BANCO/USER"), QStringLiteral("postgres"));
    c.banco.applicationName = QStringLiteral("Sincrolar");
    c.banco.password = segredo(ini, QStringLiteral("BANCO/PASSWORD"));
    c.salt = segredo(ini, QStringLiteral("API/SALT"));
    c.arquivoSom = valor(ini, QStringLiteral("SOM/ARQUIVO"), core::appPath(QStringLiteral("toque.wav")));
    ini.sync();
    return c;
}

} // namespace sincrolar
