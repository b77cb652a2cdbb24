/*
 * Reads the installation's INI file into a ConfiguracaoInstalacao and puts it in place of the
 * shared one returned by instalacao(). Plain texts, protected values and program paths each go
 * through their own small reader, and the brand groups become a map keyed by code. The shared
 * settings are replaced only at the end, so a missing file leaves them untouched.
 */
#include "core/uLogin.h"

#include "core/AppContext.h"
#include "platform/SecretBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace core {

namespace {

// A secret of the file (one found in the clear is written back protected). One that does not open (the
// file came from another machine) is left out.
QString segredo(QSettings &ini, const QString &chave)
{
    // The settings object is passed as non-const because reading may also write the protected form
    // back. Only SecretError is absorbed, so a single unreadable value does not stop the rest from
    // loading.
    try {
        return platform::lerSegredoIni(ini, chave);
    } catch (const platform::SecretError &) {
        return {};
    }
}

} // namespace

bool CarregaInstalacao(const QString &arquivo)
{
    const QString caminho = arquivo.isEmpty() ? QDir(appDir()).filePath(QStringLiteral("CONF/INSTALACAO.INI")) : arquivo;
    if (!QFileInfo(caminho).isFile())
        return false;
    QSettings ini(caminho, QSettings::IniFormat);
    ConfiguracaoInstalacao c;
    // An absent key gives empty text. QSettings splits an unquoted value at commas into a list,
    // and a list of several parts converts to empty text, so a value containing a comma must be
    // quoted in the file.
    auto texto = [&ini](const QString &chave) { return ini.value(chave).toString().trimmed(); };

    c.servidorFabricante = texto(QStringLiteral("Fabricante/Servidor"));
    c.codigoAutorizacao = segredo(ini, QStringLiteral("Fabricante/Autorizacao"));
    c.nomeFabricante = texto(QStringLiteral("Fabricante/Nome"));
    c.caCertificados = texto(QStringLiteral("Fabricante/CertificadosCA"));
    c.urlAtualizacoes = texto(QStringLiteral("Fabricante/Atualizacoes"));
    const QString chave = texto(QStringLiteral("Fabricante/ChavePublicaAtualizacao"));
    if (!chave.isEmpty()) {
        // A relative key path is resolved from the application folder, not from the current
        // directory. If the file cannot be opened the key stays empty and loading goes on.
        QFile f(QFileInfo(chave).isRelative() ? QDir(appDir()).filePath(chave) : chave);
        if (f.open(QIODevice::ReadOnly))
            c.chavePublicaAtualizacao = f.readAll();
    }
    c.urlConsultaCnpj = texto(QStringLiteral("Fabricante/ConsultaCnpj"));
    c.caConsultaCnpj = texto(QStringLiteral("Fabricante/ConsultaCnpjCA"));
    // A relative program path is taken from the application folder.
    const auto programa = [&texto](const QString &chave) {
        const QString p = texto(chave);
        // An empty path is returned as it is, because joining it to the folder would yield the
        // folder itself and look like a configured program.
        return p.isEmpty() || !QFileInfo(p).isRelative() ? p : QDir(appDir()).filePath(p);
    };
    c.programaAcessoRemoto = programa(QStringLiteral("AcessoRemoto/Programa"));
    c.programaAcessoRemoto2 = programa(QStringLiteral("AcessoRemoto/Programa2"));
    // Probe addresses separated by commas or blanks.
    for (const QString &parte : ini.value(QStringLiteral("AcessoRemoto/Internet")).toStringList())
        c.enderecosInternet << parte.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    c.nomeRevendaDalvix = texto(QStringLiteral("Dalvix/Revenda"));
    c.dalvixHost = texto(QStringLiteral("Dalvix/Host"));
    c.dalvixUsuario = texto(QStringLiteral("Dalvix/Usuario"));
    c.dalvixSenha = segredo(ini, QStringLiteral("Dalvix/Senha"));
    c.nuvemHost = texto(QStringLiteral("Nuvem/Host"));
    c.nuvemUsuario = texto(QStringLiteral("Nuvem/Usuario"));
    c.nuvemSenha = segredo(ini, QStringLiteral("Nuvem/Senha"));

    // Brand texts: one group "Marca.<code>" per brand or reseller ("Marca.BREVON", "Marca.REP3").
    for (const QString &grupo : ini.childGroups()) {
        if (!grupo.startsWith(QStringLiteral("Marca."), Qt::CaseInsensitive))
            continue;
        // Keys are read relative to the group until endGroup; without that call the next group
        // would be looked up inside this one. These texts keep their outer blanks, unlike those
        // read through texto.
        ini.beginGroup(grupo);
        TextosMarca t;
        t.sInfoDevSistema1 = ini.value(QStringLiteral("Texto1")).toString();
        t.sInfoDevSistema2 = ini.value(QStringLiteral("Texto2")).toString();
        t.sSiteDevSistema = ini.value(QStringLiteral("Site")).toString();
        ini.endGroup();
        // The six characters of "Marca." are cut off and the rest is normalised: "marca.rep3" is
        // stored under "REP3", so lookups must use upper case.
        c.marcas.insert(grupo.mid(6).trimmed().toUpper(), t);
    }

    instalacao() = c;
    return true;
}

} // namespace core
