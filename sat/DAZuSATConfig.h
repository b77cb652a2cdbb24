#pragma once
// Settings of the SAT component, file-path rules, the device's operational status, the parsed
// device answer and the error type of the SAT family.
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/dznConversao.h"
#include "platform/Excecao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sat {

class TDAZuSAT;

class EDAZuSATErro : public platform::EDAZuException {
public:
    using platform::EDAZuException::EDAZuException;
};

class TDAZuSATConfig {
public:
    explicit TDAZuSATConfig(TDAZuSAT &owner);

    QString emit_CNPJ;
    dfe::TdznRegTrib emit_cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;
    dfe::TdznRegTribISSQN emit_cRegTribISSQN = dfe::TdznRegTribISSQN::RTISSMicroempresaMunicipal;
    QString emit_IE;
    QString emit_IM;
    dfe::TpcnindRatISSQN emit_indRatISSQN = dfe::TpcnindRatISSQN::irSim;
    QString ide_CNPJ;
    int ide_numeroCaixa = 0;
    double infCFe_versaoDadosEnt = 0.07;
    dfe::TdznTipoAmbiente ide_tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    // Code page of the device's answers; 0 is the system's 8-bit code page (Windows-1252 here).
    quint16 PaginaDeCodigo = 0;
    QString ArqSchema;

    bool EhUTF8() const { return PaginaDeCodigo == 65001; }
    void SetEhUTF8(bool value);
    dfe::TSSLXmlSignLib XmlSignLib() const { return m_XmlSignLib; }
    // Also sets the component's schema tool to the same library.
    void SetXmlSignLib(dfe::TSSLXmlSignLib value);

    void Clear();

private:
    TDAZuSAT &m_owner;
    dfe::TSSLXmlSignLib m_XmlSignLib = dfe::TSSLXmlSignLib::xsNone;
};

class TDAZuSATConfigArquivos {
public:
    explicit TDAZuSATConfigArquivos(TDAZuSAT &owner);

    QString PrefixoArqCFe = QStringLiteral("AD");
    QString PrefixoArqCFeCanc = QStringLiteral("ADC");
    bool SalvarCFe = false;
    bool SalvarCFeCanc = false;
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;

    // Empty folders become (and stay) the application folder followed by "Vendas",
    // "Cancelamentos" and "Enviado". Written values are trimmed, trailing separators removed.
    QString PastaCFeVenda();
    void SetPastaCFeVenda(const QString &value);
    QString PastaCFeCancelamento();
    void SetPastaCFeCancelamento(const QString &value);
    QString PastaEnvio();
    void SetPastaEnvio(const QString &value);

    bool SepararPorAno() const { return m_SepararPorAno; }
    void SetSepararPorAno(bool value) { m_SepararPorAno = value; }
    bool SepararPorMes() const { return m_SepararPorMes; }
    // False also clears SepararPorDia.
    void SetSepararPorMes(bool value);
    bool SepararPorDia() const { return m_SepararPorDia; }
    // True also sets SepararPorMes.
    void SetSepararPorDia(bool value);

    // Folder of a document, ending in "/" (an empty result stays empty). Creates nothing.
    QString CalcPath(const QString &APath, const QString &CNPJ, QDateTime Data);

    void Clear();

private:
    static QString limparPasta(const QString &value);
    QString pastaPadrao(QString &campo, const char *nome);

    TDAZuSAT &m_owner;
    QString m_PastaCFeVenda, m_PastaCFeCancelamento, m_PastaEnvio;
    bool m_SepararPorAno = false, m_SepararPorMes = false, m_SepararPorDia = false;
};

enum class TDAZuSATStatusLan { lanCONECTADO, lanNAO_CONECTADO };
enum class TDAZuSATNivelBateria { batALTO, batMEDIO, batBAIXO };
// Operation state; stored as its number, since the device may answer values above the last one.
struct TDAZuSATEstadoOperacao {
    enum : int { opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO };
};

class TDAZuSATStatus {
public:
    QDateTime CERT_EMISSAO, CERT_VENCIMENTO, DH_ATUAL, DH_CFe, DH_ULTIMA;
    int ESTADO_OPERACAO = TDAZuSATEstadoOperacao::opDESBLOQUEADO;
    QString LAN_MAC, LISTA_FINAL, LISTA_INICIAL, MT_TOTAL, MT_USADA;
    TDAZuSATNivelBateria NIVEL_BATERIA = TDAZuSATNivelBateria::batALTO;
    QString NSERIE;
    TDAZuSATStatusLan STATUS_LAN = TDAZuSATStatusLan::lanCONECTADO;
    QString ULTIMO_CFe;
    QString VER_LAYOUT;
    QString VER_SB;

    void Clear();

    static QString StatusLanToStr(TDAZuSATStatusLan t);
    static TDAZuSATStatusLan StrToStatusLan(bool &ok, const QString &s);
    static QString NivelBateriaToStr(TDAZuSATNivelBateria t);
    static TDAZuSATNivelBateria StrToNivelBateria(bool &ok, const QString &s);
    // Empty for a number without a name.
    static QString EstadoOperacaoToStr(int t);
    static int StrToEstadoOperacao(bool &ok, const QString &s);
};

class TDAZuSATResposta {
public:
    TDAZuSATResposta() { Clear(); }

    int numeroSessao() const { return m_numeroSessao; }
    int codigoDeRetorno() const { return m_codigoDeRetorno; }
    int codigoDeErro() const { return m_codigoDeErro; }
    const QString &mensagemRetorno() const { return m_mensagemRetorno; }
    int codigoSEFAZ() const { return m_codigoSEFAZ; }
    const QString &mensagemSEFAZ() const { return m_mensagemSEFAZ; }
    const QStringList &RetornoLst() const { return m_RetornoLst; }
    const QString &RetornoStr() const { return m_RetornoStr; }
    // Parses the answer text: fields split at "|"; session and code from fields 0 and 1; an optional
    // 4-digit error code in field 2; then the message, the SEFAZ code and the SEFAZ message.
    void SetRetornoStr(const QString &AValue);

    void Clear();

private:
    int m_codigoDeErro = 0;
    int m_numeroSessao = 0;
    int m_codigoDeRetorno = 0;
    QString m_mensagemRetorno;
    int m_codigoSEFAZ = 0;
    QString m_mensagemSEFAZ;
    QStringList m_RetornoLst;
    QString m_RetornoStr;
};

// "yyyymmddhhnnss" (the time may be missing); an invalid date-time when unreadable.
QDateTime LerTimestampSAT(const QString &texto);

// Whether an answer's third field is its 4-digit error code (failure answers may leave it out).
bool CampoCodigoDeErro(const QString &campo);

} // namespace sat
