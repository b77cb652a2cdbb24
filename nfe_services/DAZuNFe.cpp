/*
 * Coordinates the NF-e operations: sending, querying, cancelling, correcting, voiding number
 * ranges, distribution, e-mail and printing. The component owns the document set, the event batch
 * and the service objects; an operation fills the matching service, runs it and reports a failure
 * through GerarException. Cancellation and correction letters both build the shared event batch
 * and pass it to EnviarEvento, which completes each event from the loaded documents before
 * sending. The printer is not owned: component and printer point at each other, and SetDANFE and
 * the printer's destructor keep both ends in step. The last part maps services, layouts and event
 * types to schemas and addresses.
 */
#include "nfe_services/DAZuNFe.h"

#include "core/AppContext.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFeAdministrarCSC.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeEnvEvento.h"
#include "platform/Validador.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznServicosComum.h"

#include <QDir>

namespace nfe {

// ---------------------------------------------------------------- DANFE interface

IDAZuNFeDANFe::~IDAZuNFeDANFe()
{
    // Clears the component's pointer to this printer so that it is not left dangling. The
    // comparison protects a component that has since been given another printer.
    if (FDAZuNFe && FDAZuNFe->FDANFE == this)
        FDAZuNFe->FDANFE = nullptr;
}

namespace {
// Shared body of the print operations a printer does not supply: reaching one raises an error that
// names the operation, instead of printing nothing.
[[noreturn]] void naoImplementado(const char *operacao)
{
    throw EDAZuNFeException(QStringLiteral("%1 não implementado neste DANFE").arg(QLatin1String(operacao)));
}
} // namespace

void IDAZuNFeDANFe::ImprimirDANFE(TNFe *) { naoImplementado("ImprimirDANFE"); }
void IDAZuNFeDANFe::ImprimirDANFECancelado(TNFe *) { naoImplementado("ImprimirDANFECancelado"); }
void IDAZuNFeDANFe::ImprimirDANFEResumido(TNFe *) { naoImplementado("ImprimirDANFEResumido"); }
void IDAZuNFeDANFe::ImprimirDANFEPDF(TNFe *) { naoImplementado("ImprimirDANFEPDF"); }
void IDAZuNFeDANFe::ImprimirDANFEPDF(QByteArray &, TNFe *) { naoImplementado("ImprimirDANFEPDF"); }
void IDAZuNFeDANFe::ImprimirDANFEResumidoPDF(TNFe *) { naoImplementado("ImprimirDANFEResumidoPDF"); }
void IDAZuNFeDANFe::ImprimirEVENTO(TNFe *) { naoImplementado("ImprimirEVENTO"); }
void IDAZuNFeDANFe::ImprimirEVENTOPDF(TNFe *) { naoImplementado("ImprimirEVENTOPDF"); }
void IDAZuNFeDANFe::ImprimirEVENTOPDF(QByteArray &, TNFe *) { naoImplementado("ImprimirEVENTOPDF"); }
void IDAZuNFeDANFe::ImprimirINUTILIZACAO(TNFe *) { naoImplementado("ImprimirINUTILIZACAO"); }
void IDAZuNFeDANFe::ImprimirINUTILIZACAOPDF(TNFe *) { naoImplementado("ImprimirINUTILIZACAOPDF"); }

// ---------------------------------------------------------------- correction-letter holder

TCartaCorrecao::TCartaCorrecao() : FCCe(std::make_unique<TEventoNFe>()) {}
// Defined here because unique_ptr needs the complete TEventoNFe type to delete it.
TCartaCorrecao::~TCartaCorrecao() = default;

// ---------------------------------------------------------------- component

TDAZuNFe::TDAZuNFe()
{
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TinutNFe>();
    // The services hold the document set and the event batch: those exist first.
    FWebServices = std::make_unique<TWebServices>(*this);
}

TDAZuNFe::~TDAZuNFe()
{
    // Clears the printer's pointer back to this component, since the printer may live longer and
    // would otherwise follow it in its own destructor.
    SetDANFE(nullptr);
    // The services only refer to the document set and the event batch; they go first so that
    // nothing is left referring to a freed object.
    FWebServices.reset();
    FNotasFiscais.reset();
    FCartaCorrecao.reset();
    FEventoNFe.reset();
    FInutNFe.reset();
}

bool TDAZuNFe::Enviar(qint64 ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(QString::number(ALote), Imprimir, Sincrono, Zipado);
}

bool TDAZuNFe::Enviar(const QString &ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    // The results of an earlier batch go before the checks, so a batch refused below does not
    // leave them looking like its own.
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();

    const int n = NotasFiscais().Count();
    // A batch holds 1 to 50 documents: 50 passes, 51 is refused with the count in the message.
    if (n <= 0)
        GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    if (n > 50)
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                                      "Quantidade atual: ") +
                       QString::number(n));

    // Signing comes before validation because the NF-e schema requires the signature element.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();

    const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);

    // Printing goes by the status of each document, not by the batch result, so the authorised
    // ones are printed even when resultado is false. Without a printer the step is skipped.
    if (Imprimir && DANFE()) {
        for (int i = 0; i < NotasFiscais().Count(); ++i) {
            NotaFiscal &nota = NotasFiscais()[i];
            if (CstatConfirmada(nota.NFe().procNFe.cStat))
                nota.Imprimir();
        }
    }
    return resultado;
}

// ---------------------------------------------------------------- operations

bool TDAZuNFe::Consultar(const QString &AChave, bool AExtrairEventos)
{
    if (NotasFiscais().Count() == 0 && AChave.isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
        return false;
    }
    TNFeConsulta &con = WebServices().Consulta();
    // A given key takes precedence: the loaded documents are discarded and that key alone is
    // queried. Without a key, the documents already loaded are queried one by one.
    if (!AChave.isEmpty()) {
        NotasFiscais().Clear();
        con.SetNFeChave(AChave);
        con.ExtrairEventos = AExtrairEventos;
        con.Executar();
        return true;
    }
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        con.SetNFeChave(NotasFiscais()[i].NumID());
        con.ExtrairEventos = AExtrairEventos;
        con.Executar();
    }
    // The results of the single queries are not combined: true means that the loop reached its
    // end.
    return true;
}

// Cancels the loaded documents one at a time, each with its own query and its own event batch. The
// first failure ends the loop, so documents handled before it have already been sent for
// cancellation.
bool TDAZuNFe::Cancelamento(const QString &AJustificativa, qint64 ALote)
{
    if (NotasFiscais().Count() == 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));
        return false;
    }
    TNFeConsulta &con = WebServices().Consulta();
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        NotaFiscal &nota = NotasFiscais()[i];
        con.SetNFeChave(nota.NumID());
        // The query runs first because the event needs the protocol number it returns.
        if (!con.Executar()) {
            GerarException(con.Msg());
            return false;
        }
        const QString chave = con.NFeChave();
        // Emptied on each pass so that the batch holds just this document's event and does not
        // send the previous one again.
        EventoNFe().Evento().Clear();
        TInfEvento &ev = EventoNFe().Evento().New().InfEvento;
        ev.CNPJ = nota.NFe().Emit.CNPJCPF;
        bool ok = false;
        // The first two digits of the key are the state code: a key starting with "35" gives 35.
        // The same code is used for the event time, and a key that does not start with a number
        // gives 0 for both.
        const int orgao = chave.left(2).toInt(&ok);
        ev.SetcOrgao(ok ? orgao : 0);
        ev.dhEvento = MomentoNaUF(core::agora(), ok ? orgao : 0);
        ev.tpEvento = dfe::TdznTpEvento::teCancelamento;
        ev.chNFe = chave;
        ev.detEvento.nProt = con.Protocolo();
        ev.detEvento.xJust = AJustificativa;
        WebServices().EnvEvento().Clear(); // no reason left from an earlier batch
        try {
            EnviarEvento(ALote);
        } catch (const std::exception &e) {
            // The authority's reason when it gave one; otherwise what actually failed.
            const QString motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
            // The bare throw passes the caught exception on with its own type and message.
            if (motivo.trimmed().isEmpty())
                throw;
            GerarException(motivo);
            return false;
        }
    }
    return true;
}

// Copies the prepared letters into the shared event batch, replacing what was there, and sends it.
// The letters in CartaCorrecao stay as they were.
bool TDAZuNFe::EnviarCartaCorrecao(qint64 idLote)
{
    EventoNFe().Evento().Clear();
    for (const TInfEventoCollectionItem &cce : CartaCorrecao().CCe().Evento()) {
        TInfEvento &ev = EventoNFe().Evento().New().InfEvento;
        const TInfEvento &de = cce.InfEvento;
        // Copied field by field: a field not listed here keeps the default of the new event.
        ev.id = de.id;
        ev.SetcOrgao(de.cOrgao());
        ev.tpAmb = de.tpAmb;
        ev.CNPJ = de.CNPJ;
        ev.chNFe = de.chNFe;
        ev.dhEvento = de.dhEvento;
        ev.nSeqEvento = de.nSeqEvento;
        ev.versaoEvento = de.versaoEvento;
        ev.detEvento.versao = de.detEvento.versao;
        ev.detEvento.descEvento = de.detEvento.descEvento;
        ev.detEvento.SetxCondUso(de.detEvento.xCondUso());
        ev.detEvento.xCorrecao = de.detEvento.xCorrecao;
        // Set whatever type the source event carries, so this path sends correction letters and
        // nothing else.
        ev.tpEvento = dfe::TdznTpEvento::teCCe;
    }
    return EnviarEvento(idLote);
}

// Sends the events in EventoNFe. Missing data is written into the events themselves, so the batch
// stays completed after the call.
bool TDAZuNFe::EnviarEvento(qint64 idLote)
{
    TInfEventoCollection &eventos = EventoNFe().Evento();
    if (eventos.Count() == 0) {
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return false;
    }
    // A batch holds 1 to 20 events: 20 passes, 21 is refused.
    if (eventos.Count() > 20) {
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. "
                                      "Quantidade atual: ") +
                       QString::number(eventos.Count()));
        return false;
    }
    TNFeEnvEvento &env = WebServices().EnvEvento();
    env.SetidLote(idLote);

    for (TInfEventoCollectionItem &item : eventos) {
        TInfEvento &ev = item.InfEvento;
        // 0 stands for a sequence number that was not set; a number given by the caller is kept.
        if (ev.nSeqEvento == 0)
            ev.nSeqEvento = 1;
        // The configured environment replaces any value in the event, including one copied from a
        // correction letter.
        ev.tpAmb = Configuracoes().WebServices().Ambiente;
        // With no documents loaded there is nothing to complete from, so the event must already
        // carry its CNPJ, key and, for a cancellation, protocol.
        if (NotasFiscais().Count() == 0)
            continue;

        NotaFiscal *nota = nullptr;
        // The key is compared by its digits, so one typed with spaces or dots still finds its
        // document.
        const QString chave = platform::soNumeros(ev.chNFe);
        if (!chave.isEmpty()) {
            for (int i = 0; i < NotasFiscais().Count() && !nota; ++i)
                if (NotasFiscais()[i].NumID() == chave)
                    nota = &NotasFiscais()[i];
            // Once documents are loaded, a key that belongs to none of them stops the whole batch
            // before anything is sent.
            if (!nota) {
                GerarException(QStringLiteral("Não existe NFe com a chave [") + chave + QStringLiteral("] carregada"));
                return false;
            }
        } else {
            // An event without a key belongs to the first document; two such events would both
            // refer to it.
            nota = &NotasFiscais()[0];
        }
        // The issuer's number fills a blank; a CNPJ set by the caller stays.
        if (ev.CNPJ.trimmed().isEmpty())
            ev.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.isEmpty())
            ev.chNFe = nota->NumID();

        // A cancellation needs the authorisation protocol. The loaded document is tried first, and
        // the authority is queried only when it has none, which saves a request. The key was
        // filled in above, so the query has one to use.
        if (ev.tpEvento == dfe::TdznTpEvento::teCancelamento && ev.detEvento.nProt.trimmed().isEmpty()) {
            ev.detEvento.nProt = nota->NFe().procNFe.nProt.trimmed();
            if (ev.detEvento.nProt.isEmpty()) {
                TNFeConsulta &con = WebServices().Consulta();
                con.SetNFeChave(ev.chNFe);
                if (!con.Executar()) {
                    GerarException(con.Msg());
                    return false;
                }
                ev.detEvento.nProt = con.Protocolo();
            }
        }
    }

    // Runs after the loop, so that an event that cannot be completed stops the batch before it
    // goes out.
    const bool resultado = env.Executar();
    if (!resultado)
        GerarException(env.Msg());
    return resultado;
}

bool TDAZuNFe::Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie, int ANumInicial,
                          int ANumFinal)
{
    // The document model comes from the configuration, so it must be set to the model whose
    // numbers are being voided.
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                            ANumFinal);
    return true;
}

bool TDAZuNFe::AdministrarCSC(const QString &ARaizCNPJ, TdznIndOperacao AIndOP, int AIdCSC, const QString &ACodigoCSC)
{
    // The service object is kept between calls, so all four inputs are assigned every time and
    // none is left from an earlier request.
    TAdministrarCSCNFCe &adm = WebServices().AdministrarCSCNFCe();
    adm.RaizCNPJ = ARaizCNPJ;
    adm.indOP = AIndOP;
    adm.idCsc = AIdCSC;
    adm.codigoCsc = ACodigoCSC;
    const bool resultado = adm.Executar();
    if (!resultado)
        GerarException(adm.Msg());
    return resultado;
}

bool TDAZuNFe::Distribuicao(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                            const QString &AchNFe)
{
    // All five inputs are assigned, the empty ones too: an NSU left from an earlier call would
    // otherwise mix with a query by key.
    TDistribuicaoDFe &dist = WebServices().DistribuicaoDFe();
    dist.cUFAutor = AcUFAutor;
    dist.CNPJCPF = ACNPJCPF;
    dist.ultNSU = AultNSU;
    dist.NSU = ANSU;
    dist.chNFe = AchNFe;
    const bool resultado = dist.Executar();
    if (!resultado)
        GerarException(dist.Msg());
    return resultado;
}

bool TDAZuNFe::DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                               const QString &AchNFe)
{
    return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
}

// This and the next two methods fill one of the three search values and leave the other two empty,
// so a request has a single criterion.
bool TDAZuNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU)
{
    return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TDAZuNFe::DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU)
{
    return Distribuicao(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TDAZuNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe)
{
    return Distribuicao(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

// Gives the print methods a reference that is valid to use, raising a clear error when no printer
// is linked.
IDAZuNFeDANFe &TDAZuNFe::DANFEAssociado()
{
    if (!DANFE())
        throw EDAZuNFeException(QStringLiteral("Componente DANFE não associado."));
    return *DANFE();
}

void TDAZuNFe::ImprimirEvento()
{
    DANFEAssociado().ImprimirEVENTO(nullptr);
}

void TDAZuNFe::ImprimirEventoPDF()
{
    DANFEAssociado().ImprimirEVENTOPDF(nullptr);
}

void TDAZuNFe::ImprimirInutilizacao()
{
    DANFEAssociado().ImprimirINUTILIZACAO(nullptr);
}

void TDAZuNFe::ImprimirInutilizacaoPDF()
{
    DANFEAssociado().ImprimirINUTILIZACAOPDF(nullptr);
}

// The XML is generated again before it is read, so AStream reflects the events as they are now.
// The previous content of AStream is replaced.
bool TDAZuNFe::GravarStream(QByteArray &AStream)
{
    EventoNFe().GerarXml();
    AStream = EventoNFe().XmlEnvio().toUtf8();
    return true;
}

void TDAZuNFe::EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                                 const QStringList &sCC, const QStringList &Anexos, const QStringList &sReplyTo)
{
    VerificarMail(); // before the event's PDF is printed
    QStringList anexos = Anexos;
    QByteArray stream;
    GravarStream(stream);
    ImprimirEventoPDF();
    // Read after the PDF has been printed, because the printer's file path belongs to the latest
    // print. It is added to a local copy, so the caller's list does not change.
    anexos << DANFEAssociado().ArquivoPDF();
    QString nome;
    // The attachment is named after the digits of the first event's id. With an empty batch the
    // name is just "-procEventoNFe.xml".
    if (EventoNFe().Evento().Count() > 0)
        nome = platform::soNumeros(EventoNFe().Evento()[0].InfEvento.id);
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, stream, nome + QStringLiteral("-procEventoNFe.xml"), sReplyTo,
                {});
}

// Supplies the NF-e settings type, which the methods here use through Configuracoes() for the
// model, version and schema folder.
std::unique_ptr<dfe::TConfiguracoes> TDAZuNFe::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoesNFe>(this);
}

void TDAZuNFe::SetStatus(TStatusDAZuNFe value)
{
    // The callback runs on a real change, not on each call. FStatus is set first, so a handler
    // that reads the status sees the new one.
    if (value == FStatus)
        return;
    FStatus = value;
    if (OnStatusChange)
        OnStatusChange(*this);
}

void TDAZuNFe::SetDANFE(IDAZuNFeDANFe *value)
{
    if (value == FDANFE)
        return;
    // The new pointer is stored before the old printer is released, and the old one is unlinked
    // only if it still points here.
    IDAZuNFeDANFe *antigo = FDANFE;
    FDANFE = value;
    if (antigo && antigo->FDAZuNFe == this)
        antigo->FDAZuNFe = nullptr;
    if (value) {
        // A printer serves one component: unlink it from any other first.
        if (value->FDAZuNFe && value->FDAZuNFe != this)
            value->FDAZuNFe->SetDANFE(nullptr);
        // Must follow the unlinking above. Moving a printer from component A to B makes
        // A.SetDANFE(nullptr) clear this same pointer; set earlier, B's link would not be the last
        // one written.
        value->FDAZuNFe = this;
    }
}

// Goes from service name to layout to schema to schema name. An unknown service gives an empty
// text, which GerarNomeArqSchema takes as no schema.
QString TDAZuNFe::NomeServicoToNomeSchema(const QString &NomeServico)
{
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    if (!ok)
        return {};
    return SchemaNFeToStr(LayOutToSchema(layout));
}

QString TDAZuNFe::GetNomeModeloDFe()
{
    return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF());
}

QString TDAZuNFe::GetNameSpaceURI()
{
    return NFeNameSpaceURI;
}

void TDAZuNFe::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                           const QStringList &sCC, const QStringList &anexos, const QByteArray &streamNFe,
                           const QString &nomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    // The status shows the sending while it lasts and returns to idle on both ways out; without
    // the catch a failed e-mail would leave it stuck.
    SetStatus(TStatusDAZuNFe::stNFeEmail);
    try {
        dfe::TDAZuDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, streamNFe, nomeArq, sReplyTo, sBCC);
    } catch (...) {
        SetStatus(TStatusDAZuNFe::stIdle);
        throw;
    }
    SetStatus(TStatusDAZuNFe::stIdle);
}

// Decides which documents Enviar prints after a batch.
bool TDAZuNFe::CstatConfirmada(int AValue)
{
    return AValue == 100 || AValue == 150;
}

bool TDAZuNFe::CstatProcessado(int AValue)
{
    return AValue == 100 || AValue == 150;
}

// 101, 151 and 155 are also the codes that make TProcDFe read the cancellation block of a query
// reply; 135 is accepted here in addition.
bool TDAZuNFe::CstatCancelada(int AValue)
{
    return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

bool TDAZuNFe::CstatDenegada(int AValue)
{
    return AValue == 110 || AValue == 301 || AValue == 302 || AValue == 303;
}

bool TDAZuNFe::EhAutorizacao(TdznVersaoDF AVersao, TdznModeloDF AModelo, int AUFCodigo)
{
    if (AModelo == TdznModeloDF::moNFCe && AVersao == TdznVersaoDF::ve310)
        return AUFCodigo != 13;
    return AVersao == TdznVersaoDF::ve310 || AVersao == TdznVersaoDF::ve400;
}

// Recognises the XML by the first known element it contains. The tags are searched without their
// '>' so that attributes such as Id do not hide them. Text with none of them counts as a document.
TSchemaNFe TDAZuNFe::IdentificaSchema(const QString &AXML)
{
    if (AXML.contains(QLatin1String("<infNFe")))
        return TSchemaNFe::schNfe;
    if (AXML.contains(QLatin1String("<infCanc")))
        return TSchemaNFe::schcancNFe;
    if (AXML.contains(QLatin1String("<infInut")))
        return TSchemaNFe::schInutNFe;
    if (!AXML.contains(QLatin1String("<infEvento")))
        return TSchemaNFe::schNfe;

    const int ini = AXML.indexOf(QLatin1String("<tpEvento>"));
    const int fim = AXML.indexOf(QLatin1String("</tpEvento>"));
    QString tipo;
    // 10 is the length of "<tpEvento>". With the opening tag at 0 and the closing tag at 16,
    // mid(10, 6) gives the six digits of the type. Without both tags tipo stays empty.
    if (ini >= 0 && fim > ini)
        tipo = AXML.mid(ini + 10, fim - ini - 10).trimmed();
    if (tipo == QLatin1String("110111"))
        return TSchemaNFe::schEnvEventoCancNFe;
    if (tipo == QLatin1String("210200") || tipo == QLatin1String("210210") || tipo == QLatin1String("210220") ||
        tipo == QLatin1String("210240"))
        return TSchemaNFe::schEnvConfRecebto;
    if (tipo == QLatin1String("110140"))
        return TSchemaNFe::schEnvEPEC;
    // Remaining event types end here, including a missing one, so a new type with its own schema
    // needs a test above.
    return TSchemaNFe::schEnvCCe;
}

QString TDAZuNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico)
{
    const QString nomeSchema = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    // A layout without a schema name stops here, before any file is searched for.
    if (nomeSchema.isEmpty())
        return {};
    double versao = VersaoServico;
    QString arq;
    AchaArquivoSchema(nomeSchema, versao, arq);
    return arq;
}

QString TDAZuNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico)
{
    // A version of 0 means that no version is known, and no file name can be formed without one.
    if (VersaoServico == 0.0)
        return {};
    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    QString nome = SchemaEventoToStr(ASchemaEventoNFe);
    if (nome.isEmpty())
        return {}; // not an event detail schema
    // This schema has a separate file per document model, so the model prefix becomes part of the
    // name.
    if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC)
        nome += GetNomeModeloDFe();
    nome += QStringLiteral("_v") + VersaoComDuasCasas(VersaoServico) + QStringLiteral(".xsd");
    // The published files may differ in letter case from the formed name.
    const QStringList existentes = QDir(pasta).entryList({QStringLiteral("*.xsd")}, QDir::Files);
    // Returns the name as it is on disk, which matters where file names are case sensitive. With
    // no match the formed name is returned, so the path may not exist. The folder is joined
    // without a separator and must already end in one.
    for (const QString &e : existentes)
        if (e.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + e;
    return pasta + nome;
}

void TDAZuNFe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL, QString &Servico,
                                  QString &SoapAction)
{
    TConfiguracoesNFe &c = Configuracoes();
    QString uf;
    // In the two SVC contingency modes the address belongs to the virtual authority, so its name
    // replaces the configured state in the lookup.
    switch (c.Geral().FormaEmissao) {
    case dfe::TdznTipoEmissao::teSVCAN: uf = QStringLiteral("SVC-AN"); break;
    case dfe::TdznTipoEmissao::teSVCRS: uf = QStringLiteral("SVC-RS"); break;
    default: uf = c.WebServices().UF(); break;
    }
    // Versao goes in as the configured version, whatever the caller passed, and the texts are
    // emptied so that no earlier address survives a lookup that finds nothing.
    Versao = VersaoDFToDbl(c.Geral().VersaoDF());
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    dfe::TDAZuDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente, LayOutToServico(LayOutServico),
                                      Versao, URL, Servico, SoapAction);
}

// For callers that need just the version and address; the service name and SOAP action are
// dropped.
void TDAZuNFe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL)
{
    QString servico, soapAction;
    LerServicoDeParams(LayOutServico, Versao, URL, servico, soapAction);
}

QString TDAZuNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    TConfiguracoesNFe &c = Configuracoes();
    // Looks the version up under the configured state in every emission mode, without the SVC
    // names that LerServicoDeParams uses.
    const double v = dfe::TDAZuDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                                                      LayOutToServico(LayOutServico),
                                                      VersaoDFToDbl(c.Geral().VersaoDF()));
    return VersaoComDuasCasas(v);
}

} // namespace nfe
