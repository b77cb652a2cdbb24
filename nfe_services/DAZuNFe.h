#pragma once
// The NF-e / NFC-e component: the fiscal document base with the NF-e settings, the event
// batches, the voiding request, the published status, the link to its DANFE printer and the
// NF-e rules that the services consult (status-code sets, layouts, schema files, addresses).
#include "dfe_base/DAZuDFe.h"
#include "dfe_base/EDAZuDFeException.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFeConfiguracoes.h"

#include <QString>

#include <memory>

namespace nfe {

class IDAZuNFeDANFe;
class TEventoNFe;
class TinutNFe;
class TNotasFiscais;
class TWebServices;

// Error of the NF-e family (document set, settings, printing link).
class EDAZuNFeException : public dfe::EDAZuDFeException {
public:
    using dfe::EDAZuDFeException::EDAZuDFeException;
};

// Holder of the correction letters callers prepare before sending them.
class TCartaCorrecao {
public:
    TCartaCorrecao();
    ~TCartaCorrecao();
    TCartaCorrecao(const TCartaCorrecao &) = delete;
    TCartaCorrecao &operator=(const TCartaCorrecao &) = delete;
    TEventoNFe &CCe() { return *FCCe; }

private:
    std::unique_ptr<TEventoNFe> FCCe;
};

class TDAZuNFe : public dfe::TDAZuDFe {
public:
    TDAZuNFe();
    ~TDAZuNFe() override;

    TConfiguracoesNFe &Configuracoes() { return static_cast<TConfiguracoesNFe &>(dfe::TDAZuDFe::Configuracoes()); }

    // The documents the component works on, and the holder of its web services.
    TNotasFiscais &NotasFiscais() { return *FNotasFiscais; }
    TWebServices &WebServices() { return *FWebServices; }
    TCartaCorrecao &CartaCorrecao() { return *FCartaCorrecao; }
    TEventoNFe &EventoNFe() { return *FEventoNFe; }
    TinutNFe &InutNFe() { return *FInutNFe; }

    // Signs, validates and authorises the whole document set (at most 50 documents); prints the
    // confirmed ones when asked and a DANFE is linked. True, or raises.
    bool Enviar(const QString &ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(qint64 ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);

    // ---- operations on the services; a refusal raises through the base error path
    // Protocol query of one key (the document set emptied first) or of every loaded document.
    bool Consultar(const QString &AChave = {}, bool AExtrairEventos = false);
    // Cancels every loaded document, each in its own batch, after querying its protocol.
    bool Cancelamento(const QString &AJustificativa, qint64 ALote = 0);
    // Sends the correction letters held in CartaCorrecao().CCe().
    bool EnviarCartaCorrecao(qint64 idLote);
    // Sends the batch in EventoNFe() (1 to 20 events).
    bool EnviarEvento(qint64 idLote);
    bool Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie, int ANumInicial,
                    int ANumFinal);
    bool AdministrarCSC(const QString &ARaizCNPJ, TdznIndOperacao AIndOP, int AIdCSC, const QString &ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                         const QString &AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe);

    // Hand-overs to the linked DANFE printer.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // The event batch request as UTF-8 text.
    bool GravarStream(QByteArray &AStream);
    // Mails the event batch request with its PDF.
    void EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                           const QStringList &sCC = {}, const QStringList &Anexos = {},
                           const QStringList &sReplyTo = {});

    // ---- status
    TStatusDAZuNFe Status() const { return FStatus; }
    // Stores a new value and calls OnStatusChange; a repeated value changes nothing.
    void SetStatus(TStatusDAZuNFe value);

    // ---- DANFE printer (weak two-way link)
    IDAZuNFeDANFe *DANFE() const { return FDANFE; }
    void SetDANFE(IDAZuNFeDANFe *value);

    // ---- base slots
    std::unique_ptr<dfe::TConfiguracoes> CreateConfiguracoes() override;
    QString NomeServicoToNomeSchema(const QString &NomeServico) override;
    QString GetNomeModeloDFe() override;
    QString GetNameSpaceURI() override;
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                     const QStringList &sCC = {}, const QStringList &anexos = {}, const QByteArray &streamNFe = {},
                     const QString &nomeArq = {}, const QStringList &sReplyTo = {},
                     const QStringList &sBCC = {}) override;

    // ---- NF-e rules
    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    static bool CstatCancelada(int AValue);
    // A denial of use (110, 301, 302, 303): the number is spent and the document, with its protocol, is kept.
    static bool CstatDenegada(int AValue);
    // Whether the authorisation layouts serve instead of the reception layouts.
    static bool EhAutorizacao(TdznVersaoDF AVersao, TdznModeloDF AModelo, int AUFCodigo);
    static TSchemaNFe IdentificaSchema(const QString &AXML);

    // Full path of the schema file of a layout nearest to, and not above, the version; empty
    // when none fits.
    QString GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    // Path of an event detail schema (the file found whatever the case of its name).
    QString GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

    // Address-table entry of a layout for the configured state (or SVC authority), environment
    // and layout version; Versao comes back as the version found.
    void LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction);
    void LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL);
    // Version of a layout's service as "4.00".
    QString LerVersaoDeParams(TLayOut LayOutServico);

    using dfe::TDAZuDFe::LerServicoDeParams;
    using dfe::TDAZuDFe::LerVersaoDeParams;

private:
    bool Distribuicao(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                      const QString &AchNFe);
    IDAZuNFeDANFe &DANFEAssociado();

    friend class IDAZuNFeDANFe;
    IDAZuNFeDANFe *FDANFE = nullptr;
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutNFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
    TStatusDAZuNFe FStatus = TStatusDAZuNFe::stIdle;
};

} // namespace nfe
