#pragma once
#include <optional>
// Certificate, cryptography, XML signature, schema validation and HTTP facade of the fiscal
// document components, with the base classes of its three back ends.
#include "dfe_base/EDAZuDFeException.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace dfe {

// Stored in settings as ordinals: the order of every enumeration is fixed.
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomNativeSoap, libWinCrypt, libCustom };

// The back ends a library preset chooses; none for libCustom, which keeps the current choice.
struct TSSLLibPreset {
    TSSLCryptLib cryptLib;
    TSSLHttpLib httpLib;
    TSSLXmlSignLib xmlSignLib;
};
std::optional<TSSLLibPreset> PresetSSLLib(TSSLLib value);
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLHashOutput { outHexa, outBase64, outBinary };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

class TDFeSSL;
struct TDFeEnvioEstado;

// Data of one certificate. Setting the subject fills the holder's name and tax id; setting the
// issuer fills the issuing authority.
class TDadosCertificado {
public:
    QString ThumbPrint;      // hex SHA-1 of the certificate
    QString Certificadora;   // issuing authority
    QString CNPJ;            // holder's CNPJ (or CPF)
    QDateTime DataVenc;      // end of validity, local time
    QString NumeroSerie;     // hex
    QString RazaoSocial;     // holder's name
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    QByteArray DER64base;    // Base64 of the DER form
    QDateTime DataInicioValidade;

    const QString &SubjectName() const { return m_subjectName; }
    void SetSubjectName(const QString &value);
    const QString &IssuerName() const { return m_issuerName; }
    void SetIssuerName(const QString &value);

    void Clear();

private:
    QString m_subjectName;
    QString m_issuerName;
};

// Rules that read the holder and authority out of a distinguished name (from "CN=").
QString RazaoSocialDoNome(const QString &subjectName);
QString CNPJDoNome(const QString &subjectName);
QString CertificadoraDoNome(const QString &issuerName);

class TListaCertificados {
public:
    TDadosCertificado &New();
    int Count() const { return int(m_items.size()); }
    TDadosCertificado &operator[](int i) { return *m_items.at(size_t(i)); }
    const TDadosCertificado &operator[](int i) const { return *m_items.at(size_t(i)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> m_items;
};

// Base of the crypt back ends: the order of the certificate sources, loading from a file and
// from a URL, and the refusals of what a back end does not support.
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL &ssl);
    virtual ~TDFeSSLCryptClass();

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLCryptClass"); }

    // No Windows certificate context exists on this platform.
    virtual void *GetCertContextWinApi() { return nullptr; }
    virtual QByteArray GetCertPFXData();
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInfoCertificadoCarregado() {}
    virtual void Clear();
    virtual QString Versao() const { return {}; }
    // Raw digest of the bytes, or the raw RSA signature of that digest when Assina is set.
    virtual QByteArray CalcHash(const QByteArray &dados, TSSLDgst digest, bool assina);
    virtual bool ValidarHash(const QByteArray &dados, TSSLDgst digest, const QByteArray &hash, bool assinado);
    virtual void DescarregarCertificado();
    virtual void SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const QByteArray &dadosX509Base64);

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void CarregarCertificadoSeVazio();

    QDateTime GetCertDataVenc();
    QString GetCertNumeroSerie();
    QString GetCertSubjectName();
    QString GetCertRazaoSocial();
    QString GetCertCNPJ();

    bool CertificadoLido() const { return FpCertificadoLido; }
    TDadosCertificado &DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados &ListaCertificados() { return FpListaCertificados; }

protected:
    TDFeSSL &FpDFeSSL;
    bool FpCertificadoLido = false;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
};

// Base of the HTTP back ends: holds one request and its response.
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL &ssl);
    virtual ~TDFeSSLHttpClass();

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLHttpClass"); }
    virtual void ConfigConnection();
    virtual QString GetLastErrorDesc() { return {}; }
    virtual void Execute();
    virtual void Abortar() {}
    // A new back end of the same class for the same facade (the send thread's own).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia();
    // Takes what the request needs from the facade (settings, certificate) on the caller's thread,
    // so a send thread never reads the facade.
    virtual void PrepararEnvio() {}

    // Sends content (POST; GET when empty) and returns the response body; a transport failure or,
    // with validateReturnCode, a status outside 200..202 raises with codes, URL and body.
    QByteArray Enviar(const QByteArray &conteudoXML, const QString &url, const QString &soapAction,
                      const QString &mimeType, const QString &authorizationHeader, bool validateReturnCode);

    void Clear();
    void HTTPMethod(const QString &method, const QString &url);

    QByteArray &DataReq() { return FDataReq; }
    QByteArray &DataResp() { return FDataResp; }
    QMap<QString, QString> &HeaderReq() { return FHeaderReq; }
    QMap<QString, QString> &HeaderResp() { return FHeaderResp; }
    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }
    const QString &URL() const { return FURL; }
    const QString &Method() const { return FMethod; }
    QString SoapAction;
    QString MimeType;

protected:
    friend class TDFeSSL; // copies the codes of a send made on a thread
    TDFeSSL &FpDFeSSL;
    QByteArray FDataReq;
    QByteArray FDataResp;
    QMap<QString, QString> FHeaderReq;
    QMap<QString, QString> FHeaderResp;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
    QString FURL;
    QString FMethod;
};

// Base of the XML signing back ends.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL &ssl);
    virtual ~TDFeSSLXmlSignClass();

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLXmlSignClass"); }
    virtual QByteArray Assinar(const QByteArray &conteudoXML, const QString &docElement, const QString &infElement,
                               const QString &signatureNode, const QString &selectionNamespaces,
                               const QString &idSignature, const QString &idAttr, const QString &idSignatureValue);
    virtual bool Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro);
    virtual bool VerificarAssinatura(const QByteArray &conteudoXML, QString &msgErro, const QString &infElement,
                                     const QString &signatureNode, const QString &selectionNamespaces,
                                     const QString &idSignature, const QString &idAttr);

    // Digest named by the SignatureMethod of a signature element's text.
    TSSLDgst GetSignDigestAlgorithm(const QByteArray &signatureNodeXml) const;

protected:
    TDFeSSL &FpDFeSSL;
};

// Handler called before signing with a copy of the text it may change.
using TDFeSSLAntesDeAssinar = std::function<void(QByteArray &conteudoXML, const QString &docElement,
                                                 const QString &infElement, const QString &signatureNode,
                                                 const QString &selectionNamespaces, const QString &idSignature)>;

class TDFeSSL {
public:
    TDFeSSL();
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    // Back ends
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib value);
    // Preset of the three choices, applied crypt, HTTP, signing.
    void SetSSLLib(TSSLLib value);
    // Replaces the HTTP back end with one made by the caller (custom transports, test peers).
    void SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> http);

    TDFeSSLCryptClass &SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass &SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass &SSLXmlSignClass() { return *FSSLXmlSignClass; }

    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    TSSLDgst SSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation StoreLocation = TSSLStoreLocation::slCurrentUser;
    QString StoreName = QStringLiteral("My");
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    QString NameSpaceURI;
    bool UseCertificateHTTP = true;
    // CA bundle (PEM) the server certificates are verified against; empty uses the system's store.
    QString ArquivoCA;
    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // Certificate sources (exclusive: a new non-empty value clears the others and unloads).
    const QString &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString &value);
    const QByteArray &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray &value);
    const QString &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString &value);
    const QString &NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString &value);

    // Password: kept scrambled in memory; never written to logs or error texts.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &value);

    // Certificate
    bool CertificadoLido() const { return FSSLCryptClass->CertificadoLido(); }
    void *CertContextWinApi() { return FSSLCryptClass->GetCertContextWinApi(); }
    QString CertNumeroSerie() { return FSSLCryptClass->GetCertNumeroSerie(); }
    QDateTime CertDataVenc() { return FSSLCryptClass->GetCertDataVenc(); }
    QString CertSubjectName() { return FSSLCryptClass->GetCertSubjectName(); }
    QString CertRazaoSocial() { return FSSLCryptClass->GetCertRazaoSocial(); }
    QString CertCNPJ() { return FSSLCryptClass->GetCertCNPJ(); }
    TDadosCertificado &DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados &ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

    void CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
    void CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
    void DescarregarCertificado() { FSSLCryptClass->DescarregarCertificado(); }
    void LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }
    virtual bool CarregarCertificadoPublico(const QByteArray &dadosX509Base64)
    {
        return FSSLCryptClass->CarregarCertificadoPublico(dadosX509Base64);
    }

    // XML
    QByteArray Assinar(const QByteArray &conteudoXML, const QString &docElement, const QString &infElement,
                       const QString &signatureNode = {}, const QString &selectionNamespaces = {},
                       const QString &idSignature = {}, const QString &idAttr = {},
                       const QString &idSignatureValue = {});
    bool Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro);
    bool VerificarAssinatura(const QByteArray &conteudoXML, QString &msgErro, const QString &infElement = {},
                             const QString &signatureNode = {}, const QString &selectionNamespaces = {},
                             const QString &idSignature = {}, const QString &idAttr = {});

    // Digests
    QByteArray CalcHash(const QByteArray &binaryString, TSSLDgst digest,
                        TSSLHashOutput modoSaida = TSSLHashOutput::outHexa, bool assina = false);
    bool ValidarHash(const QByteArray &sourceString, TSSLDgst digest, const QByteArray &hash, bool assinado = false);

    void ValidarCNPJCertificado(const QString &cnpjDocumento);

    QByteArray HTTPGet(const QString &url);

    // Posts the content to the URL through the HTTP back end and returns the answer; one send at
    // a time per facade. With TimeOutPorThread the send runs on a thread and is abandoned after
    // TimeOut (whole seconds).
    QByteArray Enviar(QByteArray &conteudoXML, const QString &url, const QString &soapAction,
                      const QString &mimeType = {}, const QString &authorizationHeader = {},
                      bool validateReturnCode = true);

private:
    std::shared_ptr<TDFeEnvioEstado> envioEstado();
    std::shared_ptr<TDFeEnvioEstado> FEnvio;

    friend class TDFeSSLCryptClass;
    void unloadIfLoaded();

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;

    QString FArquivoPFX;
    QByteArray FDadosPFX;
    QString FURLPFX;
    QString FNumeroSerie;
    QByteArray FSenhaKey;
    QByteArray FSenhaScrambled;
};

// Helpers on XML text used around signing.
// True when the text's declaration (within its first 50 characters) names UTF-8.
bool XmlEhUTF8(const QByteArray &xml);
// The "<?xml ... ?>" declaration at the start of the text, or empty.
QByteArray ObtemDeclaracaoXML(const QByteArray &xml);
QByteArray RemoverDeclaracaoXML(const QByteArray &xml);

// Name of an OpenSSL digest.
QString DigestName(TSSLDgst digest);

} // namespace dfe
