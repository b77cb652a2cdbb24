/*
 * Holds the certificate source, the password and the library choices in one facade, and passes
 * cryptography, HTTP and XML signing to three replaceable back ends that refer back to it. A
 * source setter drops competing sources and unloads the certificate; the next operation or getter
 * that needs one loads it through CarregarCertificado, which picks the source and fills the shared
 * certificate record. The base back ends stand for "none chosen": most of their operations raise,
 * and their HTTP request transfers nothing, so libraries must be selected before real work. Below
 * the facade are text helpers that find, keep or strip the XML declaration.
 */
#include "dfe_base/DAZuDFeSSL.h"

#include "dfe_base/DAZuDFeHttpOpenSSL.h"
#include "dfe_base/DAZuDFeOpenSSL.h"
#include "dfe_base/DAZuDFeXsLibXml2.h"
#include "platform/Validador.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/rand.h>

namespace dfe {

namespace {

// Both prefixes end in "#", so what follows them in an algorithm identifier is the bare name, such
// as "rsa-sha1".
const QString kXmlDSigNs = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kXmlDSigMoreNs = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#");

// Returns everything after the first "CN=", later fields included, so each caller cuts the end by
// its own rule. A name without that mark gives an empty string.
QString cnPart(const QString &name)
{
    const int p = name.indexOf(QLatin1String("CN="));
    if (p < 0)
        return {};
    return name.mid(p + 3);
}

// Reversible keyed scrambling of the in-memory password: XOR with a SHA-256 key stream.
QByteArray scramble(const QByteArray &data, const QByteArray &key)
{
    // XOR undoes itself, so the same call with the same key both hides and restores. The result
    // has the length of the input.
    QByteArray out(data.size(), '\0');
    QByteArray block;
    for (int i = 0; i < data.size(); ++i) {
        // A new stream block starts every 32 bytes, hashed from the key and the block number: 40
        // bytes use block 0 for positions 0 to 31 and block 1 for 32 to 39.
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(key);
            const quint32 n = quint32(i / 32);
            h.addData(QByteArray(reinterpret_cast<const char *>(&n), sizeof n));
            block = h.result();
        }
        out[i] = char(data[i] ^ block[i % 32]);
    }
    return out;
}

// Both ways of making the key give a non-empty one. Senha and SetSenha depend on that, because an
// empty key means that no password was set.
QByteArray newKey()
{
    QByteArray key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key.size()) != 1) {
        // The clock is a weak but sufficient key: the scrambled form never leaves the process.
        key = QDateTime::currentDateTimeUtc().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    }
    return key;
}

} // namespace

// ---------------------------------------------------------------- certificate data

QString RazaoSocialDoNome(const QString &subjectName)
{
    // "CN=EMPRESA LTDA:12345678000195" gives "EMPRESA LTDA". Without a colon the cut is at the
    // first comma, and without either the whole rest is the name.
    const QString cn = cnPart(subjectName);
    if (cn.isEmpty())
        return {};
    int end = cn.indexOf(QLatin1Char(':'));
    if (end < 0)
        end = cn.indexOf(QLatin1Char(','));
    return end < 0 ? cn : cn.left(end);
}

// Takes at most 14 characters after the first colon, the length of a CNPJ, and returns them only
// when they validate as CNPJ or CPF. An empty result is what makes the OpenSSL back end look in
// the certificate's extensions.
QString CNPJDoNome(const QString &subjectName)
{
    const QString cn = cnPart(subjectName);
    const int colon = cn.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    // Letters are kept: a CNPJ may be alphanumeric.
    const QString id = platform::soAlfanumericos(cn.mid(colon + 1, 14));
    if (platform::validaCNPJ(id) || platform::validaCPF(id))
        return id;
    return {};
}

// "CN=AC EXEMPLO RFB v5" gives "AC EXEMPLO": the cut at "RFB" leaves a trailing blank, which the
// trim removes. Without that mark the name ends at the first comma.
QString CertificadoraDoNome(const QString &issuerName)
{
    const QString cn = cnPart(issuerName);
    if (cn.isEmpty())
        return {};
    int end = cn.indexOf(QLatin1String("RFB"));
    if (end < 0)
        end = cn.indexOf(QLatin1Char(','));
    return (end < 0 ? cn : cn.left(end)).trimmed();
}

// An unchanged name returns early and leaves the derived fields alone, so a CNPJ filled in
// afterwards from the extensions is not overwritten.
void TDadosCertificado::SetSubjectName(const QString &value)
{
    if (value == m_subjectName)
        return;
    m_subjectName = value;
    RazaoSocial = RazaoSocialDoNome(value);
    CNPJ = CNPJDoNome(value);
}

void TDadosCertificado::SetIssuerName(const QString &value)
{
    if (value == m_issuerName)
        return;
    m_issuerName = value;
    Certificadora = CertificadoraDoNome(value);
}

// The remembered names are reset too; otherwise setting the same name again would return early and
// leave the derived fields empty.
void TDadosCertificado::Clear()
{
    *this = TDadosCertificado();
}

// Items are held by pointer, so the returned reference stays valid while the list grows. The list
// keeps ownership.
TDadosCertificado &TListaCertificados::New()
{
    m_items.push_back(std::make_unique<TDadosCertificado>());
    return *m_items.back();
}

// ---------------------------------------------------------------- crypt base

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL &ssl) : FpDFeSSL(ssl) {}
TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

QByteArray TDFeSSLCryptClass::GetCertPFXData()
{
    return FpDFeSSL.DadosPFX();
}

// Goes through the setter, which for non-empty content also clears the path. From then on the
// bytes are the source, a reload does not read the file again, and setting the same path once more
// counts as a change.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX()
{
    const QString path = FpDFeSSL.ArquivoPFX();
    QFile f(path);
    // A file that exists but cannot be opened is reported with the same message as a missing one.
    if (!QFileInfo::exists(path) || !f.open(QIODevice::ReadOnly))
        throw EDAZuDFeException(QStringLiteral("Arquivo: ") + path + QStringLiteral(" não encontrado"));
    FpDFeSSL.SetDadosPFX(f.readAll());
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX()
{
    // The URL stays the source; the certificate's bytes are kept beside it as DadosPFX (not
    // through the setter, which would drop the URL), so the transport can present them.
    const QString path = FpDFeSSL.ArquivoPFX();
    const QString url = FpDFeSSL.URLPFX();
    // Kept so that each rejected candidate, local copy or download, can be undone by putting the
    // former bytes back.
    const QByteArray dadosAnteriores = FpDFeSSL.FDadosPFX;
    QString cnpjAnterior;

    // With a URL as source, ArquivoPFX names a local copy of the certificate. A usable copy ends
    // the method here without network access.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            FpDFeSSL.FDadosPFX = f.readAll();
            f.close();
            bool usarCopia = false;
            try {
                CarregarCertificadoDeDadosPFX();
                LerInfoCertificadoCarregado();
                // Taken even from a copy that turns out to be too old, so that the download can be
                // checked against the same holder.
                cnpjAnterior = FpDadosCertificado.CNPJ;
                const QDate hoje = QDate::currentDate();
                const qint64 diasRestantes = hoje.daysTo(FpDadosCertificado.DataVenc.date());
                // With 16 days left the copy is used; with 15 or fewer a new one is downloaded,
                // unless the file was written today. As a download rewrites the file, a
                // certificate near its end is fetched about once a day and not at each load.
                usarCopia = diasRestantes > 15 || QFileInfo(path).lastModified().date() >= hoje;
            } catch (const EDAZuDFeException &) {
                // A copy that does not open, for instance with another password, is no error by
                // itself: it leads to the download.
                usarCopia = false;
            }
            if (usarCopia)
                return;
            DescarregarCertificado();
            FpDFeSSL.FDadosPFX = dadosAnteriores;
        }
    }

    // The download must work without a client certificate, since it is the step that obtains one.
    // The caller's setting is put back on both the normal and the exception path.
    const bool useCertHttp = FpDFeSSL.UseCertificateHTTP;
    FpDFeSSL.UseCertificateHTTP = false;
    QByteArray baixados;
    int status = 0;
    try {
        baixados = FpDFeSSL.HTTPGet(url);
        status = FpDFeSSL.SSLHttpClass().HTTPResultCode();
    } catch (...) {
        FpDFeSSL.UseCertificateHTTP = useCertHttp;
        throw;
    }
    FpDFeSSL.UseCertificateHTTP = useCertHttp;

    // Statuses 200 to 202 are accepted. Status 0, which the base transport leaves behind, is
    // refused here too.
    if (status < 200 || status > 202)
        throw EDAZuDFeException(QStringLiteral("Http erro %1, baixando Certificado de %2").arg(status).arg(url));
    if (baixados.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Certificado obtido de %1 é inválido").arg(url));

    DescarregarCertificado();
    // Assigned directly because loading reads DadosPFX from the facade, so the bytes must be in
    // place before they are known to be good. Each refusal below unloads and restores the former
    // ones.
    FpDFeSSL.FDadosPFX = baixados;
    try {
        CarregarCertificadoDeDadosPFX();
        LerInfoCertificadoCarregado();
    } catch (const EDAZuDFeException &) {
        DescarregarCertificado();
        FpDFeSSL.FDadosPFX = dadosAnteriores;
        throw EDAZuDFeException(QStringLiteral("Certificado obtido de %1 é inválido").arg(url));
    }
    // Checked only when the local copy yielded a CNPJ. A renewed certificate has to belong to the
    // same holder; a first download has nothing to be compared with.
    if (!cnpjAnterior.isEmpty() && FpDadosCertificado.CNPJ != cnpjAnterior) {
        DescarregarCertificado();
        FpDFeSSL.FDadosPFX = dadosAnteriores;
        throw EDAZuDFeException(
            QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(url));
    }

    // The local copy is replaced only after the download has opened and passed the holder check,
    // so a refused one does not destroy it. A failed write is not reported, as the certificate is
    // already loaded.
    if (!path.isEmpty()) {
        QFile::remove(path);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(baixados);
            f.close();
        }
    }
}

// Loading, hashing and store operations of this base class raise with the class name, which tells
// the user which library choice lacks them.
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    throw EDAZuDFeException(QStringLiteral("\"CarregarCertificadoDeDadosPFX\" não implementado em: ") + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    throw EDAZuDFeException(QStringLiteral("\"CarregarCertificadoDeNumeroSerie\" não suportado em: ") + ClassName());
}

void TDFeSSLCryptClass::Clear()
{
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray &, TSSLDgst, bool)
{
    throw EDAZuDFeException(QStringLiteral("\"CalcHash\" não suportado em: ") + ClassName());
}

bool TDFeSSLCryptClass::ValidarHash(const QByteArray &, TSSLDgst, const QByteArray &, bool)
{
    throw EDAZuDFeException(QStringLiteral("\"ValidarHash\" não suportado em: ") + ClassName());
}

// Clear is dispatched to the actual back end. The flag is lowered as well, so
// CarregarCertificadoSeNecessario will load again.
void TDFeSSLCryptClass::DescarregarCertificado()
{
    Clear();
    FpCertificadoLido = false;
}

void TDFeSSLCryptClass::SelecionarCertificado()
{
    throw EDAZuDFeException(QStringLiteral("\"SelecionarCertificado\" não suportado em: ") + ClassName());
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    throw EDAZuDFeException(QStringLiteral("\"LerCertificadosStore\" não suportado em: ") + ClassName());
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QByteArray &)
{
    throw EDAZuDFeException(QStringLiteral("\"CarregarCertificadoPublico\" não suportado em: ") + ClassName());
}

// Discards the current certificate and loads from the configured source. The order of the tests
// matters: a URL load also leaves bytes in DadosPFX and may have a local copy in ArquivoPFX, so
// testing either first would bypass the URL on a reload.
void TDFeSSLCryptClass::CarregarCertificado()
{
    DescarregarCertificado();
    Clear();
    try {
        if (!FpDFeSSL.URLPFX().isEmpty())
            CarregarCertificadoDeURLPFX();
        else if (!FpDFeSSL.DadosPFX().isEmpty())
            CarregarCertificadoDeDadosPFX();
        else if (!FpDFeSSL.ArquivoPFX().isEmpty())
            CarregarCertificadoDeArquivoPFX();
        else if (!FpDFeSSL.NumeroSerie().isEmpty())
            CarregarCertificadoDeNumeroSerie();
        else
            throw EDAZuDFeException(QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
        LerInfoCertificadoCarregado();
    } catch (...) {
        // A partly completed load is undone, so data of a certificate that failed does not remain;
        // the original exception goes on to the caller.
        DescarregarCertificado();
        throw;
    }
    // Raised after everything succeeded, never during the load.
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario()
{
    if (!FpCertificadoLido)
        CarregarCertificado();
}

// Tests the record and not the flag, so it also reloads after a plain Clear. During a load the
// serial is already present while the flag is still down, so a getter used at that point does not
// start a second load.
void TDFeSSLCryptClass::CarregarCertificadoSeVazio()
{
    if (FpDadosCertificado.NumeroSerie.isEmpty())
        CarregarCertificado();
}

// Like the getters after it, loads on first use and can therefore raise the errors of a load.
QDateTime TDFeSSLCryptClass::GetCertDataVenc()
{
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.DataVenc;
}

QString TDFeSSLCryptClass::GetCertNumeroSerie()
{
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.NumeroSerie;
}

QString TDFeSSLCryptClass::GetCertSubjectName()
{
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.SubjectName();
}

QString TDFeSSLCryptClass::GetCertRazaoSocial()
{
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.RazaoSocial;
}

QString TDFeSSLCryptClass::GetCertCNPJ()
{
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.CNPJ;
}

// ---------------------------------------------------------------- HTTP base

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL &ssl) : FpDFeSSL(ssl) {}
TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

// Resets what belongs to the previous answer and keeps the request, so body and headers prepared
// by the caller survive until they are sent.
void TDFeSSLHttpClass::ConfigConnection()
{
    FDataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
}

// The base transport sends nothing: the result is an empty body and code 0.
void TDFeSSLHttpClass::Execute()
{
    ConfigConnection();
}

// Forgets the request as well as the answer. Call it before preparing a new request, not between
// preparing and sending.
void TDFeSSLHttpClass::Clear()
{
    FDataReq.clear();
    FDataResp.clear();
    FHeaderReq.clear();
    FHeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FURL.clear();
    FMethod.clear();
    SoapAction.clear();
    MimeType.clear();
}

// The new object shares the facade but starts with its own empty request and response.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia()
{
    return std::make_unique<TDFeSSLHttpClass>(FpDFeSSL);
}

// Request body and headers have to be set before this call, because the transfer happens inside
// it.
void TDFeSSLHttpClass::HTTPMethod(const QString &method, const QString &url)
{
    FMethod = method;
    FURL = url;
    Execute();
}

// ---------------------------------------------------------------- signing base

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL &ssl) : FpDFeSSL(ssl) {}
TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

QByteArray TDFeSSLXmlSignClass::Assinar(const QByteArray &, const QString &, const QString &, const QString &,
                                        const QString &, const QString &, const QString &, const QString &)
{
    throw EDAZuDFeException(ClassName() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QByteArray &, const QString &, QString &)
{
    throw EDAZuDFeException(QStringLiteral("\"Validar\" não suportado em: ") + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QByteArray &, QString &, const QString &, const QString &,
                                              const QString &, const QString &, const QString &)
{
    throw EDAZuDFeException(QStringLiteral("\"ValidarAssinatura\" não suportado em: ") + ClassName());
}

// Reads the algorithm from the first SignatureMethod element by text search, without parsing the
// XML. An optional namespace prefix and either kind of quote are accepted.
TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(const QByteArray &signatureNodeXml) const
{
    static const QRegularExpression re(
        QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?SignatureMethod\\b[^>]*\\bAlgorithm\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QString text = QString::fromUtf8(signatureNodeXml);
    const auto m = re.match(text);
    const QString algorithm = m.hasMatch() ? m.captured(1) : QString();
    QString name;
    // The standard defines SHA-1 signatures under the first namespace and the longer SHA-2 ones
    // under the second, so both are tried. The comparison of the namespace is exact; the name
    // after it is lower-cased.
    if (algorithm.startsWith(kXmlDSigNs))
        name = algorithm.mid(kXmlDSigNs.size());
    if (name.isEmpty() && algorithm.startsWith(kXmlDSigMoreNs))
        name = algorithm.mid(kXmlDSigMoreNs.size());
    name = name.toLower();
    // A missing element and an algorithm from another namespace both end here; a name that was
    // extracted but is not supported gets its own message at the end.
    if (name.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Não foi possível recuperar o \"Digest Algorithm\" do XML"));
    if (name == QLatin1String("rsa-sha1"))
        return TSSLDgst::dgstSHA1;
    if (name == QLatin1String("rsa-sha256"))
        return TSSLDgst::dgstSHA256;
    if (name == QLatin1String("rsa-sha512"))
        return TSSLDgst::dgstSHA512;
    throw EDAZuDFeException(QStringLiteral("Digest Algorithm, \"") + name + QStringLiteral("\" não suportado"));
}

// ---------------------------------------------------------------- facade

TDFeSSL::TDFeSSL()
    : FSSLCryptClass(std::make_unique<TDFeSSLCryptClass>(*this)),
      FSSLHttpClass(std::make_unique<TDFeSSLHttpClass>(*this)),
      FSSLXmlSignClass(std::make_unique<TDFeSSLXmlSignClass>(*this))
{
}

// Unloads while the facade's other members still exist, since the back end refers to them.
// Exceptions are swallowed because one leaving a destructor would end the program.
TDFeSSL::~TDFeSSL()
{
    try {
        FSSLCryptClass->DescarregarCertificado();
    } catch (...) {
    }
}

// Choosing the current library again does nothing and keeps the loaded certificate. The refused
// choices throw before anything is changed.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib value)
{
    if (value == FSSLCryptLib)
        return;
    switch (value) {
    case TSSLCryptLib::cryCapicom:
        throw EDAZuDFeException(
            QStringLiteral("Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}"));
    case TSSLCryptLib::cryWinCrypt:
        // The Windows certificate store does not exist on this platform.
        throw EDAZuDFeException(QStringLiteral("Suporte a \"cryWinCrypt\" disponível apenas em MSWINDOWS"));
    case TSSLCryptLib::cryOpenSSL:
        // The certificate goes before the new object is built. If that construction throws, the
        // old back end stays in place and FSSLCryptLib keeps its value, with nothing loaded.
        FSSLCryptClass->DescarregarCertificado();
        FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this);
        break;
    case TSSLCryptLib::cryNone:
        FSSLCryptClass->DescarregarCertificado();
        FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
        break;
    }
    FSSLCryptLib = value;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib value)
{
    if (value == FSSLHttpLib)
        return;
    // One transport exists on this platform (libcurl): every choice but httpNone uses it.
    if (value == TSSLHttpLib::httpNone)
        FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    else
        FSSLHttpClass = std::make_unique<TDFeHttpOpenSSL>(*this);
    FSSLHttpLib = value;
}

// A null pointer is ignored, so a transport is in place at all times. The library choice is not
// updated: selecting the same one later keeps this object, while a different one replaces it.
void TDFeSSL::SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> http)
{
    if (http)
        FSSLHttpClass = std::move(http);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib value)
{
    if (value == FSSLXmlSignLib)
        return;
    // Collects the refusal instead of throwing inside the switch, because the fallback below has
    // to be installed first.
    QString recusa;
    switch (value) {
    case TSSLXmlSignLib::xsXmlSec:
        recusa = QStringLiteral("Suporte a \"xsXmlSec\" foi desativado por compilação "
                                "{$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE DFE_SEM_XMLSEC}");
        break;
    case TSSLXmlSignLib::xsMsXml:
        recusa = QStringLiteral("Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}");
        break;
    case TSSLXmlSignLib::xsMsXmlCapicom:
        recusa = QStringLiteral("Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem "
                                "a diretiva de compilação {$DEFINE DFE_SEM_MSXML}");
        break;
    case TSSLXmlSignLib::xsLibXml2:
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
        break;
    case TSSLXmlSignLib::xsNone:
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
        break;
    }
    if (!recusa.isEmpty()) {
        // A refused signer falls back to the libxml2 one, so documents can still be signed; the
        // refusal is still reported to the caller.
        if (FSSLXmlSignLib != TSSLXmlSignLib::xsLibXml2) {
            // After a refusal the recorded choice is xsLibXml2 and not the requested one. A
            // libxml2 signer already in use is left as it is.
            FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
            FSSLXmlSignLib = TSSLXmlSignLib::xsLibXml2;
        }
        throw EDAZuDFeException(recusa);
    }
    FSSLXmlSignLib = value;
}

// The custom choice has no preset and gives an empty result, which SetSSLLib takes as "leave the
// three libraries as they are".
std::optional<TSSLLibPreset> PresetSSLLib(TSSLLib value)
{
    switch (value) {
    case TSSLLib::libNone: return TSSLLibPreset{TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone};
    case TSSLLib::libOpenSSL: return TSSLLibPreset{TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2};
    case TSSLLib::libCapicom: return TSSLLibPreset{TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom};
    case TSSLLib::libCapicomNativeSoap:
        return TSSLLibPreset{TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom};
    case TSSLLib::libWinCrypt: return TSSLLibPreset{TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2};
    case TSSLLib::libCustom: break;
    }
    return std::nullopt;
}

void TDFeSSL::SetSSLLib(TSSLLib value)
{
    if (const auto p = PresetSSLLib(value)) {
        // The crypt library goes first, and a refusal there stops the sequence: with libCapicom or
        // libWinCrypt it throws, and transport and signer stay unchanged.
        SetSSLCryptLib(p->cryptLib);
        SetSSLHttpLib(p->httpLib);
        SetSSLXmlSignLib(p->xmlSignLib);
    }
}

// Checks the record besides the flag, because a direct call to CarregarCertificadoDeDadosPFX fills
// the record without raising the flag.
void TDFeSSL::unloadIfLoaded()
{
    if (FSSLCryptClass->CertificadoLido() || !FSSLCryptClass->DadosCertificado().NumeroSerie.isEmpty())
        FSSLCryptClass->DescarregarCertificado();
}

// URLPFX is kept, because together with a URL this path names the local copy. An empty value
// clears only the path and leaves a loaded certificate in place.
void TDFeSSL::SetArquivoPFX(const QString &value)
{
    if (value == FArquivoPFX)
        return;
    FArquivoPFX = value;
    if (!value.isEmpty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
        unloadIfLoaded();
    }
}

// Non-empty bytes replace all other sources. The URL loader writes the field directly because this
// setter would drop its URL.
void TDFeSSL::SetDadosPFX(const QByteArray &value)
{
    if (value == FDadosPFX)
        return;
    FDadosPFX = value;
    if (!value.isEmpty()) {
        FArquivoPFX.clear();
        FURLPFX.clear();
        FNumeroSerie.clear();
        unloadIfLoaded();
    }
}

// ArquivoPFX is kept as the place of the local copy, so URL and path can be set in either order.
void TDFeSSL::SetURLPFX(const QString &value)
{
    if (value == FURLPFX)
        return;
    FURLPFX = value;
    if (!value.isEmpty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
        unloadIfLoaded();
    }
}

// Normalized before the comparison: "0a 3f 1b" becomes "0A3F1B", the form in which the certificate
// record holds serials, and a different spelling of the same number changes nothing.
void TDFeSSL::SetNumeroSerie(const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char(' '));
    v = v.toUpper().trimmed();
    if (v == FNumeroSerie)
        return;
    FNumeroSerie = v;
    if (!v.isEmpty()) {
        FArquivoPFX.clear();
        FDadosPFX.clear();
        FURLPFX.clear();
        unloadIfLoaded();
    }
}

// Rebuilds the plain text at each call; the copy belongs to the caller, who should wipe it after
// use as the OpenSSL loader does.
QByteArray TDFeSSL::Senha() const
{
    if (FSenhaKey.isEmpty())
        return {};
    return scramble(FSenhaScrambled, FSenhaKey);
}

void TDFeSSL::SetSenha(const QByteArray &value)
{
    // Compares without restoring the stored password: equal text under the same key gives equal
    // bytes. An unchanged password thus keeps the certificate loaded.
    if (!FSenhaKey.isEmpty() && scramble(value, FSenhaKey) == FSenhaScrambled)
        return;
    if (FSenhaKey.isEmpty() && value.isEmpty() && FSenhaScrambled.isEmpty())
        return;
    // Each new password gets a new key, so one key stream is not laid over two different texts.
    // The certificate is unloaded because it was opened with the former password.
    FSenhaKey = newKey();
    FSenhaScrambled = scramble(value, FSenhaKey);
    unloadIfLoaded();
}

QByteArray TDFeSSL::Assinar(const QByteArray &conteudoXML, const QString &docElement, const QString &infElement,
                            const QString &signatureNode, const QString &selectionNamespaces,
                            const QString &idSignature, const QString &idAttr, const QString &idSignatureValue)
{
    // Taken from the input before signing, since the signer may drop or rewrite it. Content not
    // declared as UTF-8 gets no restoration.
    const QByteArray declaracao = XmlEhUTF8(conteudoXML) ? ObtemDeclaracaoXML(conteudoXML) : QByteArray();

    if (AntesDeAssinar) {
        // The handler works on a copy. If it changes the copy, its result counts as the signed
        // document and is returned as it stands, without the signer or the declaration step; if
        // not, normal signing follows.
        QByteArray copia = conteudoXML;
        AntesDeAssinar(copia, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
        if (copia != conteudoXML)
            return copia;
    }

    QByteArray result = FSSLXmlSignClass->Assinar(conteudoXML, docElement, infElement, signatureNode,
                                                  selectionNamespaces, idSignature, idAttr, idSignatureValue);
    // Puts the original declaration back: prepended when the signer removed it, swapped in when it
    // differs, for example in quotes or spacing, and left alone when equal.
    if (!declaracao.isEmpty()) {
        const QByteArray atual = ObtemDeclaracaoXML(result);
        if (atual.isEmpty())
            result.prepend(declaracao);
        else if (atual != declaracao)
            result.replace(result.indexOf(atual), atual.size(), declaracao);
    }
    return result;
}

bool TDFeSSL::Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro)
{
    if (arqSchema.trimmed().isEmpty())
        throw EDAZuDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!QFileInfo::exists(arqSchema))
        throw EDAZuDFeException(QStringLiteral("Arquivo \r\n") + arqSchema + QStringLiteral("\r\nNão encontrado"));
    // Cleared so that text from an earlier validation cannot be mistaken for an error of this one.
    msgErro.clear();
    return FSSLXmlSignClass->Validar(conteudoXML, arqSchema, msgErro);
}

bool TDFeSSL::VerificarAssinatura(const QByteArray &conteudoXML, QString &msgErro, const QString &infElement,
                                  const QString &signatureNode, const QString &selectionNamespaces,
                                  const QString &idSignature, const QString &idAttr)
{
    return FSSLXmlSignClass->VerificarAssinatura(conteudoXML, msgErro, infElement, signatureNode,
                                                 selectionNamespaces, idSignature, idAttr);
}

// Empty input is refused here, although the back end could hash it. A SHA-256 digest comes back as
// 64 upper-case hexadecimal digits, 44 Base64 characters or 32 raw bytes.
QByteArray TDFeSSL::CalcHash(const QByteArray &binaryString, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina)
{
    if (binaryString.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Stream vazio"));
    const QByteArray raw = FSSLCryptClass->CalcHash(binaryString, digest, assina);
    switch (modoSaida) {
    case TSSLHashOutput::outHexa:
        return raw.toHex().toUpper();
    case TSSLHashOutput::outBase64:
        return raw.toBase64().trimmed();
    case TSSLHashOutput::outBinary:
        break;
    }
    return raw;
}

// The hash is expected as raw bytes: text obtained from CalcHash in hexadecimal or Base64 has to
// be decoded first, or it will not match.
bool TDFeSSL::ValidarHash(const QByteArray &sourceString, TSSLDgst digest, const QByteArray &hash, bool assinado)
{
    if (sourceString.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Stream vazio"));
    if (hash.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Hash vazio"));
    return FSSLCryptClass->ValidarHash(sourceString, digest, hash, assinado);
}

void TDFeSSL::ValidarCNPJCertificado(const QString &cnpjDocumento)
{
    const QString doc = platform::soAlfanumericos(cnpjDocumento);
    // Only 14-character ids are compared, so a CPF on either side ends the check without error.
    // The document is tested first, which avoids loading a certificate when there is nothing to
    // compare.
    if (doc.size() != 14)
        return;
    const QString cert = platform::soAlfanumericos(CertCNPJ());
    if (cert.size() != 14)
        return;
    if (!platform::validaCNPJ(doc))
        throw EDAZuDFeException(QStringLiteral("Erro CNPJ Documento: CNPJ inválido"));
    // The first eight characters identify the company and the next four the branch: 12345678000195
    // and 12345678000276 both give 12345678, so one branch may use another's certificate.
    if (doc.left(8) != cert.left(8))
        throw EDAZuDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
}

// Uses the shared transport and wipes its previous request and answer. An HTTP error status is not
// checked here; the caller reads it from the transport, as the URL loader does.
QByteArray TDFeSSL::HTTPGet(const QString &url)
{
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod(QStringLiteral("GET"), url);
    return FSSLHttpClass->DataResp();
}

// ---------------------------------------------------------------- XML text helpers

bool XmlEhUTF8(const QByteArray &xml)
{
    // Looks in the first 50 bytes, enough for the usual declaration of 38 characters, and wants
    // "utf-8" after "encoding". A document without a declaration gives false.
    const QByteArray head = xml.left(50).toLower();
    const int p = head.indexOf("encoding");
    return p >= 0 && head.indexOf("utf-8", p) > p;
}

// Skips a byte order mark and leading white space and returns the declaration without them. A
// missing or unterminated declaration gives an empty result.
QByteArray ObtemDeclaracaoXML(const QByteArray &xml)
{
    int start = 0;
    if (xml.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < xml.size() && (xml[start] == ' ' || xml[start] == '\r' || xml[start] == '\n' || xml[start] == '\t'))
        ++start;
    if (xml.mid(start, 5) != "<?xml")
        return {};
    const int end = xml.indexOf("?>", start);
    if (end < 0)
        return {};
    // The end mark is two bytes long. With a line break of two bytes in front of a 38-byte
    // declaration, start is 2 and end is 38, so 38 bytes are taken.
    return xml.mid(start, end + 2 - start);
}

// What stands before the declaration, a byte order mark or blanks, goes with it; what follows is
// kept unchanged, line break included.
QByteArray RemoverDeclaracaoXML(const QByteArray &xml)
{
    const QByteArray decl = ObtemDeclaracaoXML(xml);
    if (decl.isEmpty())
        return xml;
    const int p = xml.indexOf(decl);
    return xml.mid(p + decl.size());
}

// These names are passed to OpenSSL's lookup by digestByName, so they must stay names it knows. A
// value outside the enumeration gives an empty name.
QString DigestName(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstMD2: return QStringLiteral("md2");
    case TSSLDgst::dgstMD4: return QStringLiteral("md4");
    case TSSLDgst::dgstMD5: return QStringLiteral("md5");
    case TSSLDgst::dgstRMD160: return QStringLiteral("rmd160");
    case TSSLDgst::dgstSHA: return QStringLiteral("sha");
    case TSSLDgst::dgstSHA1: return QStringLiteral("sha1");
    case TSSLDgst::dgstSHA256: return QStringLiteral("sha256");
    case TSSLDgst::dgstSHA512: return QStringLiteral("sha512");
    }
    return {};
}

} // namespace dfe
