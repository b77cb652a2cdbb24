#pragma once
// Report data of the NF-e DANFE printed through a layout: one NF-e turned into named in-memory
// tables (Identificacao, Emitente, ..., Eventos, Inutilizacao), the built-in layout chosen by the
// template settings, the preparation of documents, events and voidings, preview, print and PDF.
#include "platform/reports/DataSource.h"
#include "platform/reports/Report.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace nfe {
class TNFe;
class TEventoNFe;
class TRetInutNFe;
class TNotasFiscais;
class TDAZuNFe;
} // namespace nfe

namespace fiscal_print {

class TDAZuDFeDANFeReport;
class TDAZuNFeDANFEClass;
class TDAZuNFeDANFCEClass;

// Template and assignment errors of the DANFE printed through a layout.
class EDAZuNFeDANFEFR : public std::runtime_error {
public:
    explicit EDAZuNFeDANFEFR(const QString &msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    QString Message() const { return m_msg; }

private:
    QString m_msg;
};

enum class TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum class TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;

class TDAZuNFeFRClass {
public:
    // Raises nfe::EDAZuNFeException when the owner is absent.
    explicit TDAZuNFeFRClass(TDAZuDFeDANFeReport *AOwner);
    ~TDAZuNFeFRClass();
    TDAZuNFeFRClass(const TDAZuNFeFRClass &) = delete;
    TDAZuNFeFRClass &operator=(const TDAZuNFeFRClass &) = delete;

    // ---- settings
    QString FastFile;
    QString FastFileEvento;
    QString FastFileInutilizacao;
    TfrxPrintMode PrintMode = TfrxPrintMode::pmDefault;
    int PrintOnSheet = 0;
    bool ExibeCaptionButton = false;
    TfrxZoomMode ZoomModePadrao = TfrxZoomMode::zmDefault;
    TBorderIcons BorderIcon{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    bool IncorporarFontesPdf = true;
    bool IncorporarBackgroundPdf = true;
    bool OtimizaImpressaoPdf = true;
    bool ThreadSafe = false;

    // ---- datasets
    reports::MemTable cdsIdentificacao, cdsEmitente, cdsDestinatario, cdsDadosProdutos, cdsParametros, cdsDuplicatas,
        cdsCalculoImposto, cdsTransportador, cdsVeiculo, cdsVolumes, cdsEventos, cdsISSQN, cdsFatura,
        cdsLocalRetirada, cdsLocalEntrega, cdsInformacoesAdicionais, cdsPagamento, cdsInutilizacao;
    // Dataset by name (nullptr when unknown).
    reports::MemTable *DataSet(const QString &nome);
    // The names of the datasets the report offers, in order.
    const QStringList &DataSetsAtivos() const { return m_ativos; }
    void SetDataSetsToFrxReport();

    nfe::TNFe *NFe() const { return FNFe; }
    void SetNFe(nfe::TNFe *nfe) { FNFe = nfe; }

    void CarregaDadosNFe();
    void CarregaParametros();
    void CarregaIdentificacao();
    void CarregaEmitente();
    void CarregaDestinatario();
    void CarregaDadosProdutos();
    void CarregaCalculoImposto();
    void CarregaTransportador();
    void CarregaVeiculo();
    void CarregaVolumes();
    void CarregaDuplicatas();
    void CarregaISSQN();
    void CarregaLocalRetirada();
    void CarregaLocalEntrega();
    void CarregaFatura();
    void CarregaPagamento();
    void CarregaInformacoesAdicionais();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();

    // Upper case without accents; every character keeps its place.
    static QString CollateBr(const QString &Str);

    // ---- preparation and output
    bool PrepareReport(nfe::TNFe *ANFe = nullptr);
    bool PrepareReportEvento(nfe::TNFe *ANFe = nullptr);
    bool PrepareReportInutilizacao();
    void ImprimirDANFE(nfe::TNFe *ANFe = nullptr);
    void ImprimirDANFEResumido(nfe::TNFe *ANFe = nullptr);
    void ImprimirDANFEPDF(nfe::TNFe *ANFe = nullptr, QIODevice *AStream = nullptr);
    void ImprimirEVENTO(nfe::TNFe *ANFe = nullptr);
    void ImprimirEVENTOPDF(nfe::TNFe *ANFe = nullptr, QIODevice *AStream = nullptr);
    void ImprimirINUTILIZACAO(nfe::TNFe *ANFe = nullptr);
    void ImprimirINUTILIZACAOPDF(nfe::TNFe *ANFe = nullptr, QIODevice *AStream = nullptr);
    reports::PreparedReport *GetPreparedReport();
    reports::PreparedReport *GetPreparedReportEvento();
    reports::PreparedReport *GetPreparedReportInutilizacao();
    void AjustaMargensReports();

    // The pages prepared so far, the layout last loaded and the report variables.
    reports::PreparedReport &Preparado() { return m_preparado; }
    reports::Report *Layout() const { return m_layout.get(); }
    QVariantMap &Variaveis() { return m_variaveis; }
    // File name the last PDF export used (empty after a preparation without pages).
    QString ArquivoPDFExportado() const { return m_arquivoPdf; }
    // The text of the QR code the hook paints for an NFC-e.
    QString TextoQRCode() const;

    // Layout names the template settings may give (also as the file name of a path, ".fr3" dropped).
    static QString NomeLayout(const QString &configuracao);

private:
    enum class Tipo { DANFE, Evento, Inutilizacao };
    void CarregarLayout(Tipo tipo);
    void AplicarConfiguracoes(bool danfe);
    void Preparar(bool limpar);
    void frxReportBeforePrint(reports::Report &r);
    void ExportarPdf(const QString &arquivo, QIODevice *stream, const QString &titulo);
    void Mostrar();
    nfe::TDAZuNFe *Componente() const;
    nfe::TNotasFiscais *Notas() const;
    TDAZuNFeDANFEClass *DonoNFe() const;
    TDAZuNFeDANFCEClass *DonoNFCe() const;

    TDAZuDFeDANFeReport *FDANFEClassOwner;
    nfe::TNFe *FNFe = nullptr;
    nfe::TEventoNFe *FEvento = nullptr;
    nfe::TRetInutNFe *FInutilizacao = nullptr;
    std::unique_ptr<reports::Report> m_layout;
    Tipo m_tipo = Tipo::DANFE;
    reports::PreparedReport m_preparado;
    QVariantMap m_variaveis;
    QStringList m_ativos;
    QString m_arquivoPdf;
};

} // namespace fiscal_print
