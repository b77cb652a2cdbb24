#pragma once
// Settings tree of a fiscal document component: general behaviour, web-service access, certificate,
// files and folders, and the responsible technician. Certificate, proxy, time-out, TLS and back-end
// settings are passed on at once to the component's facade (TDFeSSL).
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/dznConversao.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace dfe {

class TDAZuDFe;
class TConfiguracoes;
class TMemIniFile;

// Time-zone settings used when date-times with a UTC offset are written.
enum class TTimeZoneModoDeteccao : uint8_t { tzSistema, tzPCN, tzManual };

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString TimeZoneStr; // "-03:00" in manual mode
    void Assign(const TTimeZoneConf &src) { *this = src; }
};

// Base of the five groups: each knows its tree and, through it, the facade.
class TDFeConfGrupo {
public:
    explicit TDFeConfGrupo(TConfiguracoes &owner) : fpConfiguracoes(owner) {}
    virtual ~TDFeConfGrupo() = default;
    TConfiguracoes &Configuracoes() const { return fpConfiguracoes; }

protected:
    // The owning component's facade, or null for a tree without component.
    TDFeSSL *ssl() const;
    TConfiguracoes &fpConfiguracoes;
};

class TGeralConf : public TDFeConfGrupo {
public:
    explicit TGeralConf(TConfiguracoes &owner) : TDFeConfGrupo(owner) {}
    virtual void Assign(const TGeralConf &src);
    virtual void GravarIni(TMemIniFile &ini) const;
    virtual void LerIni(const TMemIniFile &ini);

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib value);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib value);

    // The default template whenever the stored text is empty or holds no placeholder.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString &value) { FFormatoAlerta = value; }
    static const QString FormatoAlertaPadrao;

    TdznTipoEmissao FormaEmissao = TdznTipoEmissao::teNormal;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

private:
    void recalcularSSLLib();
    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    QString FFormatoAlerta = FormatoAlertaPadrao;
};

class TWebServicesConf : public TDFeConfGrupo {
public:
    explicit TWebServicesConf(TConfiguracoes &owner) : TDFeConfGrupo(owner) {}
    virtual void Assign(const TWebServicesConf &src);
    virtual void GravarIni(TMemIniFile &ini) const;
    virtual void LerIni(const TMemIniFile &ini);

    // Loads Params: the file named by Arquivos.IniServicos when it exists and is not empty,
    // else the built-in table named ResourceName.
    void LerParams();

    const QString &UF() const { return FUF; }
    // Only a state abbreviation of the shared list is taken (with its code); other text is ignored.
    void SetUF(const QString &value);
    int UFCodigo() const { return FUFCodigo; }

    const QString &ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString &value);
    const QString &ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString &value);
    const QString &ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString &value);
    const QString &ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const QString &value);

    int Tentativas() const { return FTentativas; }
    void SetTentativas(int value) { FTentativas = value <= 0 ? 5 : value; }
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(unsigned value) { FIntervaloTentativas = value <= 1000 ? 1000 : value; }

    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int value);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool value);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType value);
    // CA bundle (PEM) that the authorities' server certificates are verified against; empty uses
    // the system's store.
    const QString &ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const QString &value);

    bool Visualizar = false;
    TdznTipoAmbiente Ambiente = TdznTipoAmbiente::taHomologacao;
    unsigned AguardarConsultaRet = 0;
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    QStringList Params;
    QString QuebradeLinha = QStringLiteral("|");
    TTimeZoneConf TimeZoneConf;
    QString ResourceName = QStringLiteral("DAZuServicos");

private:
    QString FUF = QStringLiteral("SP");
    int FUFCodigo = 35;
    QString FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
    QString FArquivoCA;
};

class TCertificadosConf : public TDFeConfGrupo {
public:
    explicit TCertificadosConf(TConfiguracoes &owner);
    virtual void Assign(const TCertificadosConf &src);
    virtual void GravarIni(TMemIniFile &ini) const;
    virtual void LerIni(const TMemIniFile &ini);

    const QString &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString &value);
    const QString &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString &value);
    const QByteArray &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray &value);
    // Blanks removed, upper case, trimmed.
    const QString &NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString &value);
    // Held scrambled in memory; the clear value is passed on to the facade.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &value);

    bool VerificarValidade = true;

private:
    QString FURLPFX, FArquivoPFX, FNumeroSerie;
    QByteArray FDadosPFX;
    QByteArray FSenhaChave, FSenhaCifrada;
};

enum class TTagOrdenacaoPath : uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TDownloadConf {
    QString PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf : public TDFeConfGrupo {
public:
    explicit TArquivosConf(TConfiguracoes &owner) : TDFeConfGrupo(owner) {}
    virtual void Assign(const TArquivosConf &src);
    virtual void GravarIni(TMemIniFile &) const {}
    virtual void LerIni(const TMemIniFile &) {}

    // Folder for one document's files (created when missing).
    virtual QString GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ = {},
                            const QString &IE = {}, const QDateTime &Data = {}, const QString &ModeloDescr = {});
    QString GetPathDownload(const QString &xNome = {}, const QString &CNPJ = {}, const QString &IE = {},
                            const QDateTime &Data = {});
    QString GetPathDownloadEvento(TdznTpEvento tipoEvento, const QString &xNome = {}, const QString &CNPJ = {},
                                  const QString &IE = {}, const QDateTime &Data = {});

    // Trimmed, with a final '/'; an empty value reads as the default of a component's tree.
    QString PathSalvar() const;
    void SetPathSalvar(const QString &value) { FPathSalvar = value; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString &value) { FPathSchemas = value; }
    QString IniServicos() const;
    void SetIniServicos(const QString &value) { FIniServicos = value; }

    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool value);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool value);

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    QList<TTagOrdenacaoPath> OrdenacaoPath;
    TDownloadConf DownloadDFe;

private:
    mutable QString FPathSalvar, FPathSchemas, FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

class TRespTecConf : public TDFeConfGrupo {
public:
    explicit TRespTecConf(TConfiguracoes &owner) : TDFeConfGrupo(owner) {}
    virtual void Assign(const TRespTecConf &src);
    virtual void GravarIni(TMemIniFile &) const {}
    virtual void LerIni(const TMemIniFile &) {}

    int IdCSRT = 0;
    QString CSRT;
};

class TConfiguracoes {
public:
    // The owner is the component, or null. Call Inicializar() before use (the component does).
    explicit TConfiguracoes(TDAZuDFe *owner = nullptr);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    // Creates the groups through the creators, in order Geral, WebServices, Certificados, Arquivos, RespTec.
    void Inicializar();

    virtual void Assign(const TConfiguracoes &src);
    virtual void GravarIni(TMemIniFile &ini) const;
    virtual void LerIni(const TMemIniFile &ini);

    TDAZuDFe *Owner() const { return FOwner; }
    TGeralConf &Geral() const { return *FPGeral; }
    TWebServicesConf &WebServices() const { return *FPWebServices; }
    TCertificadosConf &Certificados() const { return *FPCertificados; }
    TArquivosConf &Arquivos() const { return *FPArquivos; }
    TRespTecConf &RespTec() const { return *FPRespTec; }

    // Extra key for the protection of the passwords kept in the settings file.
    QByteArray ChaveCryptINI;

protected:
    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();

    TDAZuDFe *FOwner;
    std::unique_ptr<TGeralConf> FPGeral;
    std::unique_ptr<TWebServicesConf> FPWebServices;
    std::unique_ptr<TCertificadosConf> FPCertificados;
    std::unique_ptr<TArquivosConf> FPArquivos;
    std::unique_ptr<TRespTecConf> FPRespTec;
};

// Protection of a password kept in a settings file: AES-GCM under the machine's key (extended by
// the tree's cipher key when one is set). Reading accepts a value written by an older file: the
// Base64 text of the clear value.
QString ProtegerSenhaIni(const QByteArray &senha, const QByteArray &chave);
QByteArray LerSenhaIni(const QString &valor, const QByteArray &chave);

} // namespace dfe
