/*
 * Turns a PKCS#12 container or a bare X.509 certificate into OpenSSL handles plus a filled
 * certificate record, then hashes, signs and verifies with them. Loading parses into local owners,
 * has GetCertInfo fill the inherited record, and stores the handles in the object as the last
 * step, so a failed load leaves no key or certificate behind. CalcHash and ValidarHash share
 * digestOf and, when a key or certificate is needed and absent, call the inherited
 * CarregarCertificado. Failures pass through falhou and lancar, which append OpenSSL's per-thread
 * error queue to the exception text; entry points clear that queue first so older errors do not
 * appear in it.
 */
#include "dfe_base/DAZuDFeOpenSSL.h"

#include "dfe_base/FalhaInjetada.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace dfe {

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kErroCertificado = QStringLiteral("Erro ao ler informações do Certificado.");

// True when an OpenSSL call failed (or a test made it fail: then an error is queued as OpenSSL
// would have done).
bool falhou(const char *chamada, bool ok)
{
    // The real call has already run when its result arrives here as an argument, so an injected
    // failure can discard a genuine success. Callers put the result in an owning pointer before
    // asking, otherwise it would leak on this path.
    if (FalhaInjetada(chamada)) {
        ERR_raise_data(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, "falha injetada em %s", chamada);
        return true;
    }
    return !ok;
}

// Reading the queue also empties it, so the same OpenSSL errors do not show up again in a later
// exception.
[[noreturn]] void lancar(const QString &texto)
{
    throw EDAZuDFeException(texto + kCRLF + GetLastOpenSSLError());
}

[[noreturn]] void lancarCertificado(const QString &detalhe)
{
    lancar(kErroCertificado + kCRLF + detalhe);
}

// Drains the BIO: what is read is consumed, so a second call on the same BIO gives nothing. 2500
// bytes arrive as 1024, 1024 and 452; a result of zero or less ends the loop.
QByteArray bioToBytes(BIO *bio)
{
    QByteArray out;
    char buf[1024];
    int n;
    while ((n = BIO_read(bio, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

BioPtr novoBioMemoria()
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (falhou("BIO_new", bio != nullptr))
        lancar(QStringLiteral("Erro ao criar memória do OpenSSL"));
    return bio;
}

// The layout of this text is a contract with the name parsers, which look for "CN=" and cut at ":"
// or ",". Flags that put blanks around the equals sign or change the separator would break them. A
// null name gives an empty string.
QString printName(X509_NAME *name)
{
    if (!name)
        return {};
    BioPtr bio = novoBioMemoria();
    // Fields in certificate order, short names, ", " between them, values as UTF-8 text.
    if (falhou("X509_NAME_print_ex",
               X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT) >= 0))
        lancarCertificado(QStringLiteral("Nome do certificado ilegível"));
    return QString::fromUtf8(bioToBytes(bio.get()));
}

// A time that is absent gives the null date; one that does not read raises.
QDateTime asn1TimeToLocal(const ASN1_TIME *t)
{
    if (!t)
        return {};
    struct tm tmv {};
    if (falhou("ASN1_TIME_to_tm", ASN1_TIME_to_tm(t, &tmv) == 1))
        lancarCertificado(QStringLiteral("Data de validade do certificado inválida"));
    // struct tm counts years from 1900 and months from 0, so March 2025 is held as 125 and 2. The
    // time is UTC, and the conversion to local time can move the date: 02:30 on 1 January is 23:30
    // on 31 December at UTC-3.
    const QDate d(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
    const QTime tm(tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return QDateTime(d, tm, Qt::UTC).toLocalTime();
}

// A digest is looked up and fetched from the providers once per process: one named at each call is
// fetched again every time, which costs as much as hashing a whole document. Fetched digests live as
// long as the process.
const EVP_MD *digestByName(TSSLDgst digest)
{
    // Must come before the first lookup, because a fetch finds only the algorithms of providers
    // already loaded.
    TDFeOpenSSL::CarregarProvedores();
    static std::mutex trava;
    // Never destroyed: OpenSSL frees its own state at exit, after which the digests cannot be freed.
    static auto *const buscados = new std::map<TSSLDgst, const EVP_MD *>;
    // Held through the fetch as well as the search, so two threads asking for the same new digest
    // do not both fetch it. The guard also releases the lock when lancar throws.
    const std::lock_guard<std::mutex> lock(trava);
    const auto it = buscados->find(digest);
    // An injected failure bypasses the cache, so the error path can be reached even for a digest
    // that is already stored.
    if (it != buscados->end() && !FalhaInjetada("EVP_get_digestbyname"))
        return it->second;
    const QString name = DigestName(digest);
    const EVP_MD *md = EVP_get_digestbyname(name.toLatin1().constData());
    if (falhou("EVP_get_digestbyname", md != nullptr))
        lancar(QStringLiteral("Erro ao carregar Digest: ") + name);
    // A digest only the legacy lookup knows is used as it is.
    if (const EVP_MD *buscado = EVP_MD_fetch(nullptr, EVP_MD_get0_name(md), nullptr))
        md = buscado;
    else
        ERR_clear_error();
    buscados->emplace(digest, md);
    return md;
}

// Returns a context that has taken in the data but is not finalized, because the two ways of
// ending differ: digestFinal extracts the digest, while EVP_VerifyFinal finishes the context by
// itself. Empty data is accepted and gives the digest of zero bytes.
MdCtxPtr digestOf(const QByteArray &dados, TSSLDgst digest)
{
    const EVP_MD *md = digestByName(digest);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (falhou("EVP_MD_CTX_new", ctx != nullptr) ||
        falhou("EVP_DigestInit_ex", EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1))
        lancar(QStringLiteral("Erro ao carregar Digest: ") + DigestName(digest));
    // Data goes in by blocks: 70000 bytes make updates of 32768, 32768 and 4464. Block boundaries
    // do not affect the digest.
    constexpr int kBlock = 32768;
    for (int off = 0; off < dados.size(); off += kBlock) {
        const size_t n = size_t(qMin(kBlock, int(dados.size()) - off));
        if (falhou("EVP_DigestUpdate", EVP_DigestUpdate(ctx.get(), dados.constData() + off, n) == 1))
            lancar(QStringLiteral("Erro ao calcular Digest: ") + DigestName(digest));
    }
    return ctx;
}

// Ends the context, which takes no more data afterwards. The buffer fits the largest digest, so
// the result is cut to the reported length, 32 bytes for SHA-256.
QByteArray digestFinal(EVP_MD_CTX *ctx, TSSLDgst digest)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (falhou("EVP_DigestFinal_ex", EVP_DigestFinal_ex(ctx, md, &len) == 1))
        lancar(QStringLiteral("Erro ao calcular Digest: ") + DigestName(digest));
    return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

// ICP-Brasil identifiers of the subject alternative name.
const char kOidCNPJ[] = "2.16.76.1.3.3";        // legal entity's CNPJ
const char kOidDadosPessoa[] = "2.16.76.1.3.1"; // holder's birth date, CPF, NIS, RG...

[[noreturn]] void nomeAlternativoInvalido(const QString &detalhe)
{
    lancarCertificado(QStringLiteral("Nome alternativo do certificado inválido: ") + detalhe);
}

// Text of an identifier's value: a string type, trimmed of blanks and control characters.
QString textoDoValor(const ASN1_TYPE *valor, const char *oid)
{
    if (!valor)
        nomeAlternativoInvalido(QString::fromLatin1(oid) + QStringLiteral(" sem valor"));
    switch (valor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
        break;
    default:
        nomeAlternativoInvalido(QString::fromLatin1(oid) + QStringLiteral(" com valor de tipo inesperado"));
    }
    // This union member is valid only for the string types admitted by the switch; a type added
    // there must also be stored as an ASN1_STRING.
    const ASN1_STRING *s = valor->value.asn1_string;
    const QByteArray bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    // Latin-1 maps one byte to one character, so the fixed positions used on the holder's data
    // stay byte positions.
    QString t = QString::fromLatin1(bytes);
    // Blanks and control characters go from both ends and stay inside the text. A value made only
    // of them becomes empty, which the format checks of the caller then refuse.
    int a = 0, b = int(t.size());
    while (a < b && t[a].unicode() <= 32)
        ++a;
    while (b > a && t[b - 1].unicode() <= 32)
        --b;
    return t.mid(a, b - a);
}

} // namespace

// Lists the errors oldest first. An empty queue gives an empty string, and overlong texts are cut
// to the buffer.
QString GetLastOpenSSLError()
{
    QStringList lines;
    unsigned long e;
    char buf[256];
    const char *dados = nullptr;
    int flags = 0;
    while ((e = ERR_get_error_all(nullptr, nullptr, nullptr, &dados, &flags)) != 0) {
        ERR_error_string_n(e, buf, sizeof buf);
        QString linha = QString::fromLatin1(buf);
        // The detail OpenSSL attached to the error, when it is text.
        if (dados && *dados && (flags & ERR_TXT_STRING))
            linha += QLatin1Char(':') + QString::fromUtf8(dados);
        lines << linha;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {
struct LiberaProvedor {
    void operator()(OSSL_PROVIDER *p) const { OSSL_PROVIDER_unload(p); }
};
using ProvedorPtr = std::unique_ptr<OSSL_PROVIDER, LiberaProvedor>;

// The returned pointer owns the load: dropping it unloads the provider again, which is how
// CarregarProvedor serves as a mere probe.
ProvedorPtr carregarProvedor(const char *nome)
{
    ProvedorPtr p(OSSL_PROVIDER_load(nullptr, nome));
    if (falhou("OSSL_PROVIDER_load", p != nullptr))
        lancar(QStringLiteral("Erro ao carregar bibliotecas do OpenSSL") + kCRLF + QStringLiteral("Provedor: ") +
               QString::fromLatin1(nome));
    return p;
}

// The providers of the process, unloaded at exit (before OpenSSL's own clean-up, which was
// registered when OpenSSL started, earlier than this object).
struct Provedores {
    // Loading a provider explicitly turns off OpenSSL's automatic loading of the default one, so
    // both have to be loaded here. If the second load throws, the first is unloaded with its
    // member.
    ProvedorPtr legado = carregarProvedor("legacy");
    ProvedorPtr padrao = carregarProvedor("default");
};
} // namespace

void TDFeOpenSSL::CarregarProvedor(const char *nome)
{
    carregarProvedor(nome);
}

void TDFeOpenSSL::CarregarProvedores()
{
    // A failed load raises and is tried again by the next call.
    static const Provedores provedores;
}

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL &ssl) : TDFeSSLCryptClass(ssl)
{
    CarregarProvedores();
}

TDFeOpenSSL::~TDFeOpenSSL() = default;

// The signing context goes together with the key, since it was set up from that key and holds a
// reference to it.
void TDFeOpenSSL::freeKeyAndCert()
{
    FCtxAssinatura.reset();
    FPrivKey.reset();
    FCert.reset();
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

    // The previous key and certificate go before anything is parsed, so a failure below cannot
    // leave an old key beside new settings.
    freeKeyAndCert();
    BioPtr bio(BIO_new_mem_buf(pfx.constData(), int(pfx.size())));
    if (falhou("BIO_new_mem_buf", bio != nullptr))
        lancarCertificado(QStringLiteral("Erro ao criar memória do OpenSSL"));
    Pkcs12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (falhou("d2i_PKCS12_bio", p12 != nullptr))
        lancarCertificado(QStringLiteral("Arquivo de certificado inválido ou danificado"));

    QByteArray senha = FpDFeSSL.Senha();
    // Wipes the plain password on every way out, exceptions included. It refers to senha itself,
    // and pass points into the same buffer, so senha must stay unmodified until PKCS12_parse has
    // returned.
    struct Apaga {
        QByteArray &s;
        ~Apaga() { OPENSSL_cleanse(s.data(), size_t(s.size())); }
    } apaga{senha};
    const char *pass = senha.constData();
    // An empty password may have been applied as no password at all.
    if (PKCS12_mac_present(p12.get())) {
        // PKCS#12 derives different keys from an empty password and from none. The form that
        // matched the MAC is remembered in pass, so PKCS12_parse decrypts with that same form.
        bool macOk = PKCS12_verify_mac(p12.get(), pass, int(senha.size())) == 1;
        if (!macOk && senha.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
            macOk = true;
            pass = nullptr;
        }
        if (!macOk)
            lancarCertificado(QStringLiteral("Provavelmente a senha está errada"));
    }

    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    // The three results are taken over by owners before the outcome is tested, so a throw frees
    // them. A missing private key is accepted here and reported by CalcHash when a signature is
    // asked for; the extra chain certificates are released on return.
    const int ok = PKCS12_parse(p12.get(), pass, &key, &cert, &ca);
    EvpPkeyPtr chave(key);
    X509Ptr certificado(cert);
    X509StackPtr cadeia(ca);
    // The password was accepted: what fails is an algorithm this OpenSSL cannot use.
    if (falhou("PKCS12_parse", ok == 1 && certificado))
        lancarCertificado(QStringLiteral("Formato ou algoritmo do certificado não suportado"));
    // Runs before the handles are stored: if it throws, the members stay empty.
    GetCertInfo(certificado.get());
    FPrivKey = std::move(chave);
    FCert = std::move(certificado);
}

// Fills the record completely or not at all, since a half-filled one with a serial number would
// pass for a loaded certificate in CarregarCertificadoSeVazio.
void TDFeOpenSSL::GetCertInfo(X509 *cert)
{
    TDadosCertificado &d = FpDadosCertificado;
    d.Clear();
    try {
        const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
        // The serial is the hexadecimal form of its raw bytes, so 0A 3F becomes "0A3F" with the
        // leading zero kept.
        if (serial)
            d.NumeroSerie = QString::fromLatin1(
                QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial))
                    .toHex()
                    .toUpper());

        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int mdLen = 0;
        // SHA-1 serves here as an identifier, 40 hexadecimal digits, whatever digest is used for
        // signing.
        const EVP_MD *sha1 = EVP_get_digestbyname("sha1");
        if (falhou("X509_digest", sha1 && X509_digest(cert, sha1, md, &mdLen) == 1))
            lancarCertificado(QStringLiteral("Falha ao calcular a impressão digital do certificado"));
        d.ThumbPrint = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(mdLen)).toHex().toUpper());

        // Setting the name also derives the holder's name and tax id from it. The extensions are
        // consulted after that, and only when the name gave no valid id.
        d.SetSubjectName(printName(X509_get_subject_name(cert)));
        if (d.CNPJ.isEmpty())
            d.CNPJ = CNPJCPFDasExtensoes(cert);

        d.DataVenc = asn1TimeToLocal(X509_get0_notAfter(cert));
        d.DataInicioValidade = asn1TimeToLocal(X509_get0_notBefore(cert));
        d.SetIssuerName(printName(X509_get_issuer_name(cert)));

        BioPtr bio = novoBioMemoria();
        if (falhou("i2d_X509_bio", i2d_X509_bio(bio.get(), cert) == 1))
            lancarCertificado(QStringLiteral("Falha ao codificar o certificado"));
        d.DER64base = bioToBytes(bio.get()).toBase64();
        d.Tipo = TSSLTipoCertificado::tpcA1;
    } catch (...) {
        d.Clear();
        throw;
    }
}

QString TDFeOpenSSL::CNPJCPFDasExtensoes(X509 *cert)
{
    if (!cert)
        return {};
    ERR_clear_error();
    // OpenSSL reports through this value why it returned null: -1 for an absent extension, -2 for
    // a repeated one, 0 or 1 for one that was found but did not decode. Only absence is a normal
    // case.
    int critico = -1;
    GeneralNamesPtr nomes(
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, &critico, nullptr)));
    if (!nomes) {
        if (critico == -1)
            return {}; // no alternative name at all
        nomeAlternativoInvalido(critico == -2 ? QStringLiteral("extensão repetida")
                                              : QStringLiteral("estrutura ilegível"));
    }
    QString cnpj, dadosPessoa;
    bool temCnpj = false, temPessoa = false;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes.get(), i);
        if (!g || g->type != GEN_OTHERNAME)
            continue;
        const OTHERNAME *o = g->d.otherName;
        if (!o || !o->type_id)
            nomeAlternativoInvalido(QStringLiteral("otherName sem identificador"));
        // The last argument asks for the dotted numeric form, which is what the constants hold; a
        // registered name would not match them.
        char oid[128];
        if (OBJ_obj2txt(oid, sizeof oid, o->type_id, 1) <= 0)
            nomeAlternativoInvalido(QStringLiteral("identificador ilegível"));
        const bool ehCnpj = qstrcmp(oid, kOidCNPJ) == 0;
        const bool ehPessoa = qstrcmp(oid, kOidDadosPessoa) == 0;
        if (!ehCnpj && !ehPessoa)
            continue;
        // A repeated identifier raises instead of letting the last one win, since the holder would
        // then depend on the order of the entries.
        if ((ehCnpj && temCnpj) || (ehPessoa && temPessoa))
            nomeAlternativoInvalido(QString::fromLatin1(oid) + QStringLiteral(" repetido"));
        (ehCnpj ? cnpj : dadosPessoa) = textoDoValor(o->value, oid);
        (ehCnpj ? temCnpj : temPessoa) = true;
    }
    // A CNPJ takes precedence over a CPF. One that is present but malformed raises and does not
    // fall back to the CPF. The form alone is tested, not the check digits: "12ABC34501DE35"
    // passes, lower-case letters do not.
    if (temCnpj) {
        // Twelve letters or digits and two check digits.
        static const QRegularExpression formaCnpj(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
        if (!formaCnpj.match(cnpj).hasMatch())
            nomeAlternativoInvalido(QString::fromLatin1(kOidCNPJ) + QStringLiteral(" não traz um CNPJ"));
        return cnpj;
    }
    if (temPessoa) {
        // Birth date (DDMMYYYY) and CPF lead the holder's data.
        static const QRegularExpression formaPessoa(QStringLiteral("^[0-9]{19}"));
        if (!formaPessoa.match(dadosPessoa).hasMatch())
            nomeAlternativoInvalido(QString::fromLatin1(kOidDadosPessoa) + QStringLiteral(" não traz um CPF"));
        // Eight date digits and eleven CPF digits make the nineteen required above:
        // "0101198012345678909" gives "12345678909". Eleven zeros count as no CPF.
        const QString cpf = dadosPessoa.mid(8, 11);
        return cpf == QString(11, QLatin1Char('0')) ? QString() : cpf;
    }
    return {};
}

// Empties the record and the list but keeps key and certificate; DescarregarCertificado is the
// call that frees those.
void TDFeOpenSSL::Clear()
{
    TDFeSSLCryptClass::Clear();
}

// Returns the raw digest, or the raw signature over it when assina is set. After
// CarregarCertificadoPublico there is no private key, so signing loads the configured source and
// replaces that public certificate.
QByteArray TDFeOpenSSL::CalcHash(const QByteArray &dados, TSSLDgst digest, bool assina)
{
    if (assina && !FPrivKey)
        CarregarCertificado();
    ERR_clear_error();
    auto ctx = digestOf(dados, digest);
    if (!assina)
        return digestFinal(ctx.get(), digest);
    if (!FPrivKey)
        throw EDAZuDFeException(QStringLiteral("Certificado sem chave privada"));
    // This is the largest signature the key can make, 256 bytes for RSA-2048. EVP_PKEY_sign takes
    // it as the room available and writes back the length used, to which the result is cut.
    const int tamanho = EVP_PKEY_get_size(FPrivKey.get());
    if (falhou("EVP_PKEY_get_size", tamanho > 0))
        lancar(QStringLiteral("Erro ao assinar: chave privada inválida"));
    // The digest signed through the key's own context (PKCS#1 v1.5 wraps it as EVP_SignFinal does).
    const QByteArray md = digestFinal(ctx.get(), digest);
    EVP_PKEY_CTX *pctx = contextoAssinatura(digest);
    QByteArray sig(tamanho, '\0');
    size_t len = size_t(tamanho);
    if (falhou("EVP_PKEY_sign",
               EVP_PKEY_sign(pctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                             reinterpret_cast<const unsigned char *>(md.constData()), size_t(md.size())) == 1 &&
                   len > 0))
        lancar(QStringLiteral("Erro ao assinar"));
    sig.resize(qsizetype(len));
    return sig;
}

EVP_PKEY_CTX *TDFeOpenSSL::contextoAssinatura(TSSLDgst digest)
{
    // The context holds a reference to its key: a key loaded since is a different one.
    if (FCtxAssinatura && EVP_PKEY_CTX_get0_pkey(FCtxAssinatura.get()) == FPrivKey.get() && FDgstAssinatura == digest)
        return FCtxAssinatura.get();
    // The old context is dropped first and the new one stored only when fully set up, so a failure
    // leaves no half-configured context to be reused.
    FCtxAssinatura.reset();
    PkeyCtxPtr novo(EVP_PKEY_CTX_new(FPrivKey.get(), nullptr));
    if (falhou("EVP_PKEY_CTX_new", novo != nullptr) || falhou("EVP_PKEY_sign_init", EVP_PKEY_sign_init(novo.get()) == 1))
        lancar(QStringLiteral("Erro ao assinar"));
    // RSA keys take the digest's identifier into the signature; other kinds have no such setting.
    if (EVP_PKEY_get_base_id(FPrivKey.get()) == EVP_PKEY_RSA &&
        falhou("EVP_PKEY_CTX_set_signature_md",
               EVP_PKEY_CTX_set_signature_md(novo.get(), digestByName(digest)) == 1))
        lancar(QStringLiteral("Erro ao assinar"));
    FCtxAssinatura = std::move(novo);
    FDgstAssinatura = digest;
    return FCtxAssinatura.get();
}

// With assinado set, hash is a signature checked against the certificate's public key; otherwise
// it is the raw digest itself. No private key is needed.
bool TDFeOpenSSL::ValidarHash(const QByteArray &dados, TSSLDgst digest, const QByteArray &hash, bool assinado)
{
    if (assinado && !FCert)
        CarregarCertificado();
    ERR_clear_error();
    auto ctx = digestOf(dados, digest);
    if (!assinado) {
        // Exact comparison: extra bytes around the right digest are not a match.
        return hash == digestFinal(ctx.get(), digest);
    }
    // Borrowed from the certificate: it must not be freed and is valid only while FCert is kept.
    EVP_PKEY *pub = X509_get0_pubkey(FCert.get());
    if (falhou("X509_get0_pubkey", pub != nullptr))
        lancar(QStringLiteral("Erro ao verificar assinatura: certificado sem chave pública"));
    const int r = EVP_VerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(hash.constData()),
                                  unsigned(hash.size()), pub);
    // 0 is a signature that does not match; below 0 the check itself failed.
    if (falhou("EVP_VerifyFinal", r >= 0))
        lancar(QStringLiteral("Erro ao verificar assinatura"));
    // A signature that does not match can leave entries in the queue although it is an ordinary
    // false result.
    ERR_clear_error();
    return r == 1;
}

void TDFeOpenSSL::DescarregarCertificado()
{
    freeKeyAndCert();
    TDFeSSLCryptClass::DescarregarCertificado();
}

// Returns false when the bytes are not a certificate; other failures raise. Whatever was loaded
// before is gone in either case.
bool TDFeOpenSSL::CarregarCertificadoPublico(const QByteArray &dadosX509Base64)
{
    DescarregarCertificado();
    const QByteArray der = QByteArray::fromBase64(dadosX509Base64.trimmed());
    ERR_clear_error();
    BioPtr bio(BIO_new_mem_buf(der.constData(), int(der.size())));
    if (falhou("BIO_new_mem_buf", bio != nullptr))
        lancar(QStringLiteral("Erro ao criar memória do OpenSSL"));
    X509Ptr cert(d2i_X509_bio(bio.get(), nullptr));
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    GetCertInfo(cert.get());
    FCert = std::move(cert);
    // Set here because this path bypasses CarregarCertificado, which otherwise sets it. FPrivKey
    // stays null, so this state serves verification and not signing.
    FpCertificadoLido = true;
    return true;
}

} // namespace dfe
