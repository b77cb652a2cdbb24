#pragma once
// Binding to the SAT maker's device library: the base class refuses every command; the dynamic
// binding loads the library with dlopen by the component's NomeDLL and calls its exports by name.
// Answers are copied out of the library's buffer at once and handed back as their bytes.
#include <QByteArray>
#include <QString>

namespace sat {

class TDAZuSAT;

class TDAZuSATClass {
public:
    explicit TDAZuSATClass(TDAZuSAT &owner);
    virtual ~TDAZuSATClass();
    TDAZuSATClass(const TDAZuSATClass &) = delete;
    TDAZuSATClass &operator=(const TDAZuSATClass &) = delete;

    QString GetNomeDLL() const;
    int GetnumeroSessao() const;
    // Asked of the owner anew on every call.
    QByteArray GetcodigoDeAtivacao() const;
    virtual QString GetModeloStr() const { return fpModeloStr; }

    virtual void LoadDLLFunctions();
    // Releases the library loaded by this binding (by its handle).
    virtual void UnLoadDLLFunctions();
    // Binds one export: nothing when already bound; raises "Arquivo não encontrado: " when a path
    // with a folder names no file, and "Erro ao carregar a função: ..." when the library or the
    // export cannot be had.
    void FunctionDetectLibSAT(const char *FuncName, void *&LibPointer);
    virtual void Inicializar() { LoadDLLFunctions(); }
    virtual void DesInicializar() { UnLoadDLLFunctions(); }

    // True when the last command's export returned a null pointer (given back as an empty answer).
    bool UltimaRespostaNula() const { return m_respostaNula; }

    virtual QByteArray AssociarAssinatura(const QByteArray &CNPJvalue, const QByteArray &assinaturaCNPJs);
    virtual QByteArray AtivarSAT(int subComando, const QByteArray &CNPJ, int cUF);
    virtual QByteArray AtualizarSoftwareSAT();
    virtual QByteArray BloquearSAT();
    virtual QByteArray CancelarUltimaVenda(const QByteArray &chave, const QByteArray &dadosCancelamento);
    virtual QByteArray ComunicarCertificadoICPBRASIL(const QByteArray &certificado);
    virtual QByteArray ConfigurarInterfaceDeRede(const QByteArray &dadosConfiguracao);
    virtual QByteArray ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual QByteArray ConsultarSAT();
    virtual QByteArray ConsultarStatusOperacional();
    virtual QByteArray DesbloquearSAT();
    virtual QByteArray EnviarDadosVenda(const QByteArray &dadosVenda);
    virtual QByteArray ExtrairLogs();
    virtual QByteArray TesteFimAFim(const QByteArray &dadosVenda);
    virtual QByteArray TrocarCodigoDeAtivacao(const QByteArray &codigoDeAtivacaoOuEmergencia, int opcao,
                                              const QByteArray &novoCodigo);
    virtual QByteArray ConsultarUltimaSessaoFiscal();

protected:
    [[noreturn]] void ErroAbstract(const QString &NomeProcedure) const;
    // Copies the answer; a null pointer gives an empty answer and is remembered.
    QByteArray copiar(const char *resposta);

    TDAZuSAT &fpOwner;
    QString fpModeloStr;
    void *m_biblioteca = nullptr;
    bool m_respostaNula = false;
};

class TDAZuSATDinamico_stdcall : public TDAZuSATClass {
public:
    explicit TDAZuSATDinamico_stdcall(TDAZuSAT &owner);
    ~TDAZuSATDinamico_stdcall() override;

    void LoadDLLFunctions() override;
    void UnLoadDLLFunctions() override;

    QByteArray AssociarAssinatura(const QByteArray &CNPJvalue, const QByteArray &assinaturaCNPJs) override;
    QByteArray AtivarSAT(int subComando, const QByteArray &CNPJ, int cUF) override;
    QByteArray AtualizarSoftwareSAT() override;
    QByteArray BloquearSAT() override;
    QByteArray CancelarUltimaVenda(const QByteArray &chave, const QByteArray &dadosCancelamento) override;
    QByteArray ComunicarCertificadoICPBRASIL(const QByteArray &certificado) override;
    QByteArray ConfigurarInterfaceDeRede(const QByteArray &dadosConfiguracao) override;
    QByteArray ConsultarNumeroSessao(int cNumeroDeSessao) override;
    QByteArray ConsultarSAT() override;
    QByteArray ConsultarStatusOperacional() override;
    QByteArray DesbloquearSAT() override;
    QByteArray EnviarDadosVenda(const QByteArray &dadosVenda) override;
    QByteArray ExtrairLogs() override;
    QByteArray TesteFimAFim(const QByteArray &dadosVenda) override;
    QByteArray TrocarCodigoDeAtivacao(const QByteArray &codigoDeAtivacaoOuEmergencia, int opcao,
                                      const QByteArray &novoCodigo) override;
    QByteArray ConsultarUltimaSessaoFiscal() override;

private:
    void *xSAT_AssociarAssinatura = nullptr;
    void *xSAT_AtivarSAT = nullptr;
    void *xSAT_AtualizarSoftwareSAT = nullptr;
    void *xSAT_BloquearSAT = nullptr;
    void *xSAT_CancelarUltimaVenda = nullptr;
    void *xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    void *xSAT_ConfigurarInterfaceDeRede = nullptr;
    void *xSAT_ConsultarNumeroSessao = nullptr;
    void *xSAT_ConsultarSAT = nullptr;
    void *xSAT_ConsultarStatusOperacional = nullptr;
    void *xSAT_DesbloquearSAT = nullptr;
    void *xSAT_EnviarDadosVenda = nullptr;
    void *xSAT_ExtrairLogs = nullptr;
    void *xSAT_TesteFimAFim = nullptr;
    void *xSAT_TrocarCodigoDeAtivacao = nullptr;
    void *xSAT_ConsultarUltimaSessaoFiscal = nullptr;
    void limparPonteiros();
};

} // namespace sat
