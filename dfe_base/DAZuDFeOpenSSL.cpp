#include "dfe_base/DAZuDFeOpenSSL.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QTimeZone>
#include <ctime>
#include <memory>
#include <mutex>

namespace dfe {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

struct BioDeleter { void operator()(BIO *b) const { BIO_free_all(b); } };
struct P12Deleter { void operator()(PKCS12 *p) const { PKCS12_free(p); } };
struct MdCtxDeleter { void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); } };
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

QByteArray bioToBytes(BIO *bio)
{
    QByteArray out;
    char buf[1024];
    int n;
    while ((n = BIO_read(bio, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

QString printName(X509_NAME *name)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !name)
        return {};
    // Fields in certificate order, short names, ", " between them, values as UTF-8 text.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
    return QString::fromUtf8(bioToBytes(bio.get()));
}

QDateTime asn1TimeToLocal(const ASN1_TIME *t)
{
    if (!t)
        return {};
    struct tm tmv {};
    if (ASN1_TIME_to_tm(t, &tmv) != 1)
        return {};
    const QDate d(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
    const QTime tm(tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return QDateTime(d, tm, Qt::UTC).toLocalTime();
}

// Value following a marker inside DER bytes: one length byte, then the value; an OCTET STRING
// value is unwrapped.
QByteArray valueAfterMarker(const QByteArray &der, const QByteArray &marker)
{
    const int p = der.indexOf(marker);
    if (p < 0)
        return {};
    int i = p + marker.size();
    if (i >= der.size())
        return {};
    const int len = quint8(der[i]);
    QByteArray value = der.mid(i + 1, len);
    if (value.size() >= 2 && quint8(value[0]) == 0x04)
        value = value.mid(2, quint8(value[1]));
    return value;
}

QString trimControl(const QByteArray &bytes)
{
    QString s = QString::fromLatin1(bytes);
    int a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32)
        ++a;
    while (b > a && s[b - 1].unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

const EVP_MD *digestByName(TSSLDgst digest)
{
    TDFeOpenSSL::CarregarProvedores();
    const QString name = DigestName(digest);
    const EVP_MD *md = EVP_get_digestbyname(name.toLatin1().constData());
    if (!md)
        throw EDAZuDFeException(QStringLiteral("Erro ao carregar Digest: ") + name + kCRLF + GetLastOpenSSLError());
    return md;
}

std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> digestOf(const QByteArray &dados, TSSLDgst digest)
{
    const EVP_MD *md = digestByName(digest);
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        throw EDAZuDFeException(QStringLiteral("Erro ao carregar Digest: ") + DigestName(digest) + kCRLF +
                                GetLastOpenSSLError());
    constexpr int kBlock = 32768;
    for (int off = 0; off < dados.size(); off += kBlock)
        EVP_DigestUpdate(ctx.get(), dados.constData() + off, size_t(qMin(kBlock, int(dados.size()) - off)));
    return ctx;
}

} // namespace

QString GetLastOpenSSLError()
{
    QStringList lines;
    unsigned long e;
    char buf[256];
    while ((e = ERR_get_error()) != 0) {
        ERR_error_string_n(e, buf, sizeof buf);
        lines << QString::fromLatin1(buf);
    }
    return lines.join(QLatin1Char('\n'));
}

void TDFeOpenSSL::CarregarProvedores()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        ERR_clear_error();
    });
}

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL &ssl) : TDFeSSLCryptClass(ssl)
{
    CarregarProvedores();
}

TDFeOpenSSL::~TDFeOpenSSL()
{
    freeKeyAndCert();
}

void TDFeOpenSSL::freeKeyAndCert()
{
    EVP_PKEY_free(FPrivKey);
    FPrivKey = nullptr;
    X509_free(FCert);
    FCert = nullptr;
}

QString TDFeOpenSSL::Versao() const
{
    return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX()
{
    CarregarProvedores();
    ERR_clear_error();
    const QByteArray pfx = FpDFeSSL.DadosPFX();
    const QString prefixo = QStringLiteral("Erro ao ler informações do Certificado.") + kCRLF;

    EVP_PKEY_free(FPrivKey);
    FPrivKey = nullptr;

    BioPtr bio(BIO_new_mem_buf(pfx.constData(), int(pfx.size())));
    std::unique_ptr<PKCS12, P12Deleter> p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12)
        throw EDAZuDFeException(prefixo + QStringLiteral("Arquivo de certificado inválido ou danificado") + kCRLF +
                                GetLastOpenSSLError());

    freeKeyAndCert();
    QByteArray senha = FpDFeSSL.Senha();
    const char *pass = senha.constData();
    // An empty password may have been applied as no password at all.
    if (PKCS12_mac_present(p12.get())) {
        bool macOk = PKCS12_verify_mac(p12.get(), pass, int(senha.size())) == 1;
        if (!macOk && senha.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
            macOk = true;
            pass = nullptr;
        }
        if (!macOk) {
            OPENSSL_cleanse(senha.data(), size_t(senha.size()));
            throw EDAZuDFeException(prefixo + QStringLiteral("Provavelmente a senha está errada") + kCRLF +
                                    GetLastOpenSSLError());
        }
    }

    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    const int ok = PKCS12_parse(p12.get(), pass, &key, &cert, &ca);
    OPENSSL_cleanse(senha.data(), size_t(senha.size()));
    if (ca)
        sk_X509_pop_free(ca, X509_free);
    if (ok != 1 || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        // The password was accepted: what fails is an algorithm this OpenSSL cannot use.
        throw EDAZuDFeException(prefixo + QStringLiteral("Formato ou algoritmo do certificado não suportado") +
                                kCRLF + GetLastOpenSSLError());
    }
    FPrivKey = key;
    FCert = cert;
    GetCertInfo(FCert);
}

void TDFeOpenSSL::GetCertInfo(X509 *cert)
{
    TDadosCertificado &d = FpDadosCertificado;
    d.Clear();

    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    if (serial)
        d.NumeroSerie = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial))
                .toHex()
                .toUpper());

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (X509_digest(cert, EVP_get_digestbyname("sha1"), md, &mdLen) == 1)
        d.ThumbPrint = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(mdLen)).toHex().toUpper());

    d.SetSubjectName(printName(X509_get_subject_name(cert)));
    if (d.CNPJ.isEmpty())
        d.CNPJ = CNPJCPFDasExtensoes(cert);

    d.DataVenc = asn1TimeToLocal(X509_get0_notAfter(cert));
    d.DataInicioValidade = asn1TimeToLocal(X509_get0_notBefore(cert));
    d.SetIssuerName(printName(X509_get_issuer_name(cert)));

    BioPtr bio(BIO_new(BIO_s_mem()));
    if (bio && i2d_X509_bio(bio.get(), cert) == 1)
        d.DER64base = bioToBytes(bio.get()).toBase64();
    d.Tipo = TSSLTipoCertificado::tpcA1;
}

QString TDFeOpenSSL::CNPJCPFDasExtensoes(X509 *cert)
{
    const int n = X509_get_ext_count(cert);
    auto search = [&](const QByteArray &marker) -> QString {
        for (int i = 0; i < n; ++i) {
            X509_EXTENSION *ext = X509_get_ext(cert, i);
            const ASN1_OCTET_STRING *data = X509_EXTENSION_get_data(ext);
            if (!data)
                continue;
            const QByteArray der(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data));
            if (der.contains(marker))
                return trimControl(valueAfterMarker(der, marker));
        }
        return {};
    };
    const QString cnpj = search(QByteArray("\x01\x03\x03\xA0", 4)).left(14);
    if (!cnpj.isEmpty())
        return cnpj;
    return search(QByteArray("\x01\x03\x01\xA0", 4)).mid(8, 11);
}

void TDFeOpenSSL::Clear()
{
    TDFeSSLCryptClass::Clear();
}

QByteArray TDFeOpenSSL::CalcHash(const QByteArray &dados, TSSLDgst digest, bool assina)
{
    if (assina && !FPrivKey)
        CarregarCertificado();
    auto ctx = digestOf(dados, digest);
    if (assina) {
        if (!FPrivKey)
            throw EDAZuDFeException(QStringLiteral("Certificado sem chave privada"));
        QByteArray sig(EVP_PKEY_get_size(FPrivKey), '\0');
        unsigned int len = 0;
        if (EVP_SignFinal(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len, FPrivKey) != 1)
            throw EDAZuDFeException(QStringLiteral("Erro ao assinar: ") + GetLastOpenSSLError());
        sig.resize(int(len));
        return sig;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &len);
    return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

bool TDFeOpenSSL::ValidarHash(const QByteArray &dados, TSSLDgst digest, const QByteArray &hash, bool assinado)
{
    if (assinado && !FCert)
        CarregarCertificado();
    auto ctx = digestOf(dados, digest);
    if (assinado) {
        EVP_PKEY *pub = X509_get0_pubkey(FCert);
        if (!pub)
            return false;
        const int r = EVP_VerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(hash.constData()),
                                      unsigned(hash.size()), pub);
        ERR_clear_error();
        return r == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &len);
    // Exact comparison: extra bytes around the right digest are not a match.
    return hash == QByteArray(reinterpret_cast<const char *>(md), int(len));
}

void TDFeOpenSSL::DescarregarCertificado()
{
    freeKeyAndCert();
    TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const QByteArray &dadosX509Base64)
{
    DescarregarCertificado();
    const QByteArray der = QByteArray::fromBase64(dadosX509Base64.trimmed());
    BioPtr bio(BIO_new_mem_buf(der.constData(), int(der.size())));
    X509 *cert = bio ? d2i_X509_bio(bio.get(), nullptr) : nullptr;
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    FCert = cert;
    GetCertInfo(FCert);
    FpCertificadoLido = true;
    return true;
}

} // namespace dfe
