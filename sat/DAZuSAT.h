#pragma once
// The SAT component: drives the SAT device through its library binding in numbered command
// sessions, keeps the parsed answer, the device status and network record, and the sale and
// cancellation CF-e around the commands (preparing, decoding, saving, batch files, printing, mail).
#include "sat/DAZuSATClass.h"
#include "sat/DAZuSATConfig.h"
#include "sat/DAZuSATRede.h"
#include "sat/ISatExtrato.h"
#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <random>

class QIODevice;

namespace dfe { class TDFeSSL; }

namespace sat {

enum class TDAZuSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

class TDAZuSAT {
public:
    TDAZuSAT();
    ~TDAZuSAT();
    TDAZuSAT(const TDAZuSAT &) = delete;
    TDAZuSAT &operator=(const TDAZuSAT &) = delete;

    // ---- Events -------------------------------------------------------------------------------
    std::function<void()> OnAguardandoRespostaChange;
    std::function<void(QString &Chave)> OnGetcodigoDeAtivacao;
    std::function<void(QString &Chave)> OnGetsignAC;
    std::function<void(int &NumeroSessao)> OnGetNumeroSessao;
    std::function<void(const QString &ALogLine, bool &Tratado)> OnGravarLog;
    // Application hooks that may answer in place of the device (an empty answer falls through).
    std::function<void(const QByteArray &ADados, QByteArray &ARetorno)> OnEnviarDadosVenda;
    std::function<void(const QByteArray &ADados, QByteArray &ARetorno)> OnCancelarUltimaVenda;
    std::function<void(const QByteArray &ADados, QByteArray &ARetorno)> OnConsultarNumeroSessao;
    std::function<void(QByteArray &ARetorno)> OnConsultaStatusOperacional;
    std::function<void(QByteArray &ARetorno)> OnExtrairLogs;
    std::function<void(QByteArray &ARetorno)> OnConsultarSAT;
    std::function<void(QByteArray &ARetorno)> OnConsultarUltimaSessaoFiscal;
    std::function<void(int ACod, const QString &AMensagem)> OnMensagemSEFAZ;
    std::function<void(QString &APath, const QString &ACNPJ, const QDateTime &AData)> OnCalcPath;

    // ---- Settings -----------------------------------------------------------------------------
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;
    QString ArqLOG;

    TDAZuSATModelo Modelo() const { return m_Modelo; }
    void SetModelo(TDAZuSATModelo value);
    QString ModeloStr() const { return m_SAT->GetModeloStr(); }
    const QString &NomeDLL() const { return m_NomeDLL; }
    // A value naming no file (empty, or a folder ending in "/") gets "libsat.so" appended.
    void SetNomeDLL(const QString &value);

    TDAZuSATConfig &Config() { return *m_Config; }
    TDAZuSATConfigArquivos &ConfigArquivos() { return *m_ConfigArquivos; }
    TRede &Rede() { return m_Rede; }
    TDAZuSATStatus &Status() { return m_Status; }
    TDAZuSATResposta &Resposta() { return m_Resposta; }
    dznCFe::TCFe &CFe() { return m_CFe; }
    dznCFeCanc::TCFeCanc &CFeCanc() { return m_CFeCanc; }
    dznCFe::TLoteCFeCollection &LoteCFe() { return m_LoteCFe; }
    dznCFeCanc::TLoteCFeCancCollection &LoteCFeCanc() { return m_LoteCFeCanc; }
    TDAZuSATClass &SAT() { return *m_SAT; }
    dfe::TDFeSSL &SSL() { return *m_SSL; }

    ISatExtrato *Extrato() const { return m_Extrato; }
    // Unlinks the previous extract and links the new one both ways.
    void SetExtrato(ISatExtrato *value);
    ISatMail *MAIL() const { return m_MAIL; }
    void SetMAIL(ISatMail *value) { m_MAIL = value; }

    // ---- State --------------------------------------------------------------------------------
    bool Inicializado() const { return m_Inicializado; }
    void SetInicializado(bool value) { value ? Inicializar() : DesInicializar(); }
    void Inicializar();
    void DesInicializar();
    void VerificaInicializado() const;
    int numeroSessao() const { return m_numeroSessao; }
    bool AguardandoResposta() const { return m_AguardandoResposta; }
    const QString &RespostaComando() const { return m_RespostaComando; }
    const QString &PrefixoCFe() const { return m_PrefixoCFe; }
    QString GetNomeModeloCFe() const { return m_PrefixoCFe; }
    // Asked of the application on every read.
    QByteArray codigoDeAtivacao() const;
    QString signAC() const;
    // Failure to save a document the device had already authorised or cancelled (empty when none).
    // The answer and the document stay loaded, so the caller records the sale all the same.
    const QString &ErroGravacao() const { return m_ErroGravacao; }

    // ---- Device commands (each returns the decoded answer) ------------------------------------
    QString AssociarAssinatura(const QString &CNPJvalue, const QString &assinaturaCNPJs);
    QString AtivarSAT(int subComando, const QString &CNPJ, int cUF);
    QString AtualizarSoftwareSAT();
    QString BloquearSAT();
    QString DesbloquearSAT();
    QString CancelarUltimaVenda(const QByteArray &chave, const QByteArray &dadosCancelamento);
    QString CancelarUltimaVenda();
    QString ComunicarCertificadoICPBRASIL(const QByteArray &certificado);
    QString ConfigurarInterfaceDeRede(const QByteArray &dadosConfiguracao = QByteArray());
    QString ConsultarNumeroSessao(int cNumeroDeSessao);
    QString ConsultarUltimaSessaoFiscal();
    QString ConsultarSAT();
    QString ConsultarStatusOperacional();
    QString EnviarDadosVenda(const QByteArray &dadosVenda);
    QString EnviarDadosVenda();
    void ExtrairLogs(QIODevice &AStream);
    void ExtrairLogs(QStringList &AStringList);
    void ExtrairLogs(const QString &NomeArquivo);
    QString TesteFimAFim(const QByteArray &dadosVenda);
    QString TrocarCodigoDeAtivacao(const QByteArray &codigoDeAtivacaoOuEmergencia, int opcao, const QByteArray &novoCodigo);
    double VerificarVersaoSAT(double VersaoLayout = 0);

    // ---- Logging ------------------------------------------------------------------------------
    void DoLog(const QString &AString);
    void GravaLog(const QString &AString);

    // ---- Documents, files, printing, mail -----------------------------------------------------
    void InicializaCFe(dznCFe::TCFe *ACFe = nullptr);
    void CFe2CFeCanc();
    void DecodificaRetorno6000();
    void DecodificaRetorno7000();
    QString CalcCFeNomeArq(const QString &Pasta, const QString &NomeArquivo = QString(),
                           const QString &Sufixo = QString(), const QString &Extensao = QStringLiteral(".xml"));
    QString CalcCFeCancNomeArq(const QString &Pasta, const QString &NomeArquivo = QString(),
                               const QString &Sufixo = QString(), const QString &Extensao = QStringLiteral(".xml"));
    bool LerLoteCFe(const QString &AFileName, bool AGravarXml = false);
    bool ValidarDadosVenda(const QByteArray &dadosVenda, QString &msgErro);
    bool GravarStream(QIODevice &AStream);
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList *sMensagem = nullptr,
                     const QStringList *sCC = nullptr, const QStringList *Anexos = nullptr);
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QString &NomeArq, const QStringList *sMensagem,
                     const QStringList *sCC, const QStringList *Anexos, const QByteArray *StreamCFe);
    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();

private:
    friend class ISatExtrato;
    void desligarExtrato(ISatExtrato *e);
    void IniciaComando();
    // Parses the answer and checks it: an answer with no field separator, fewer fields than
    // minimoCampos (session, code and message) or than its answer code's layout (the document of a
    // 6000 or 7000), or a session that is not the one sent (a session that is not a positive number
    // matches none) raises EDAZuSATErro. A failure answer with or without its 4-digit error field passes.
    QString FinalizaComando(const QByteArray &AResult, bool verificarSessao = true, int minimoCampos = 3);
    // Runs one command frame: IniciaComando, then `chamar` (hook or library) in a protected block,
    // then FinalizaComando with whatever answer was obtained.
    QString Executar(const QString &comandoLog, const std::function<QByteArray()> &chamar, int minimoCampos = 3);
    void SetAguardandoResposta(bool value);
    int sortearSessao();
    QString decodificarResposta(const QByteArray &bytes) const;
    QByteArray paraUTF8(const QByteArray &xml) const;
    void exigirCampos(int minimo) const;
    // Reads a document of an answer; text that is not XML becomes EDAZuSATErro.
    template <typename Documento>
    void lerDocumento(Documento &documento, const QByteArray &xml) const;
    // The base64 document of an answer field; raises when the field is missing or empty.
    QByteArray documentoDoCampo(int campo) const;
    void lerStatus();
    QByteArray extrairLogsBytes();
    void gravarRecebido(const QString &pasta, const QString &sufixo, bool cancelamento, const char *textoLog);
    void gravarEnviado(const QString &nome, const QByteArray &dados, bool cancelamento, const char *textoLog);

    TDAZuSATModelo m_Modelo = TDAZuSATModelo::satNenhum;
    QString m_NomeDLL;
    std::unique_ptr<dfe::TDFeSSL> m_SSL;
    std::unique_ptr<TDAZuSATConfig> m_Config;
    std::unique_ptr<TDAZuSATConfigArquivos> m_ConfigArquivos;
    std::unique_ptr<TDAZuSATClass> m_SAT;
    TRede m_Rede;
    TDAZuSATStatus m_Status;
    TDAZuSATResposta m_Resposta;
    dznCFe::TCFe m_CFe;
    dznCFeCanc::TCFeCanc m_CFeCanc;
    dznCFe::TLoteCFeCollection m_LoteCFe;
    dznCFeCanc::TLoteCFeCancCollection m_LoteCFeCanc;
    ISatExtrato *m_Extrato = nullptr;
    ISatMail *m_MAIL = nullptr;

    int m_numeroSessao = 0;
    bool m_AguardandoResposta = false;
    bool m_Inicializado = false;
    QString m_PrefixoCFe = QStringLiteral("CFe");
    QString m_RespostaComando;
    QString m_ComandoLog;
    QString m_ErroGravacao;
    int m_ErrosSessaoCount = 0;
    int m_SessaoAVerificar = 0;
    std::mt19937 m_aleatorio;
};

} // namespace sat
