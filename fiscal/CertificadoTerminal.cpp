/*
 * Finds a certificate file, opens it through OpenSSL and answers questions about it or hashes with
 * it. The public methods keep nothing between calls: each builds its own TDFeSSL, has
 * CarregaCertificadoTerminal fill it where a certificate is needed, and reads the answer from it.
 * A named path wins; only without one is the folder searched by serial number.
 */
#include "fiscal/CertificadoTerminal.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDir>

namespace fiscal {

namespace {

// Brings two spellings of a serial number to one form so they compare equal: " 00:1a:2b " becomes
// "00:1A:2B", then "001A2B", then "1A2B".
QString serieNormalizada(const QString &s)
{
    QString n = s.trimmed().toUpper();
    n.remove(QLatin1Char(':'));
    n.remove(QLatin1Char(' '));
    // Stops at one character, so "00" ends as "0" and not as the empty text that means no serial
    // number.
    while (n.size() > 1 && n.startsWith(QLatin1Char('0')))
        n.remove(0, 1);
    return n;
}

} // namespace

QString PastaCertificados()
{
    return QDir(core::appDir()).filePath(QStringLiteral("Certificados"));
}

QString ArquivoCertificadoPorSerie(const QString &pasta, const QString &numeroSerie, const QByteArray &senha)
{
    const QString procurada = serieNormalizada(numeroSerie);
    if (procurada.isEmpty())
        return {};
    // Sorted by name, so when two files carry the same serial number the first by name is
    // returned.
    const QFileInfoList arquivos =
        QDir(pasta).entryInfoList({QStringLiteral("*.pfx"), QStringLiteral("*.p12"), QStringLiteral("*.PFX"), QStringLiteral("*.P12")},
                                  QDir::Files, QDir::Name);
    for (const QFileInfo &f : arquivos) {
        try {
            // A new object for each file, so a failed load leaves nothing behind for the next
            // candidate.
            dfe::TDFeSSL ssl;
            ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
            ssl.SetSenha(senha);
            ssl.SetArquivoPFX(f.absoluteFilePath());
            ssl.CarregarCertificado();
            if (serieNormalizada(ssl.CertNumeroSerie()) == procurada)
                return f.absoluteFilePath();
        } catch (const std::exception &) {
            // another password or not a certificate: not this one
        }
    }
    return {};
}

void CarregaCertificadoTerminal(dfe::TDFeSSL &ssl, const QString &arquivo, const QString &numeroSerie, const QByteArray &senha)
{
    QString caminho = arquivo.trimmed();
    // The serial number serves only this search; it is not compared with a file named by path.
    if (caminho.isEmpty()) {
        caminho = ArquivoCertificadoPorSerie(PastaCertificados(), numeroSerie, senha);
        if (caminho.isEmpty())
            throw dfe::EDAZuDFeException(QStringLiteral("Certificado de número de série %1 não encontrado na pasta %2.")
                                             .arg(numeroSerie.trimmed(), QDir::toNativeSeparators(PastaCertificados())));
    }
    // The library, password and path must be set before CarregarCertificado uses them. A file
    // found by the search was opened in another object, so it is loaded again here into the
    // caller's.
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    ssl.SetSenha(senha);
    ssl.SetArquivoPFX(caminho);
    ssl.CarregarCertificado();
}

settings_print::DadosCertificado CertificadoTerminal::dados(const QString &arquivo, const QString &numeroSerie, const QString &senha)
{
    dfe::TDFeSSL ssl;
    CarregaCertificadoTerminal(ssl, arquivo, numeroSerie, senha.toUtf8());
    return {ssl.CertDataVenc(), ssl.CertNumeroSerie(), ssl.CertSubjectName(), ssl.CertRazaoSocial(), ssl.CertCNPJ()};
}

QString CertificadoTerminal::sha256(const QString &arquivo, const QString &numeroSerie, const QString &senha, const QByteArray &texto,
                                    bool assinar)
{
    dfe::TDFeSSL ssl;
    // Only signing needs the certificate; a plain digest just picks the library and works with no
    // certificate configured.
    if (assinar)
        CarregaCertificadoTerminal(ssl, arquivo, numeroSerie, senha.toUtf8());
    else
        ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    return QString::fromLatin1(ssl.CalcHash(texto, dfe::TSSLDgst::dgstSHA256, dfe::TSSLHashOutput::outBase64, assinar));
}

// The library argument is ignored, since loading always selects OpenSSL.
QDateTime CertificadoTerminal::CertDataVenc(const QString &numeroSerie, int)
{
    dfe::TDFeSSL ssl;
    CarregaCertificadoTerminal(ssl, settings_print::chaves::EDNFCECAMINHOCERTIFICADO.ler(), numeroSerie,
                               settings_print::chaves::EDNFCESENHACERTIFICADO.ler().toUtf8());
    return ssl.CertDataVenc();
}

} // namespace fiscal
