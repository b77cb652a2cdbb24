/*
 * Sends a batch of events and brings each result back to the caller's own set. DefinirURL picks
 * the authority from the first event and fixes the environment and version. DefinirDadosMsg then
 * builds the batch in a working copy, signs the events one by one, validates them and keeps the
 * signed texts in FEventosAssinados. TratarResposta pairs reply items with events and joins each
 * registered one to its signed text by position. The steps must therefore run in that order, and
 * the caller's set must not be reordered between sending and reading.
 */
#include "nfe_services/DAZuNFeEnvEvento.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"
#include "platform/Validador.h"

#include <QSet>

namespace nfe {

using enum dfe::TdznTpEvento;

namespace {

// Signed events are placed inside a larger document, where an XML declaration is only legal at the
// very start. A declaration without its "?>" is returned untouched.
QString semDeclaracao(const QString &xml)
{
    if (!xml.startsWith(QLatin1String("<?xml")))
        return xml;
    const int f = xml.indexOf(QLatin1String("?>"));
    return f < 0 ? xml : xml.mid(f + 2);
}

// Content of the first element of that name (the tags left out), or empty.
QString conteudo(const QString &xml, const QString &nome)
{
    const int i = xml.indexOf(QLatin1Char('<') + nome);
    if (i < 0)
        return {};
    const int c = xml.indexOf(QLatin1Char('>'), i);
    const int f = xml.indexOf(QStringLiteral("</") + nome + QLatin1Char('>'), c);
    // The check f > c covers a missing closing tag, where f is -1. For <a v="1">xy</a>, c is 8 and
    // f is 11, so two characters are taken from position 9: "xy".
    return c >= 0 && f > c ? xml.mid(c + 1, f - c - 1) : QString();
}

// Decides which events get a procEventoNFe: with any other code the result is copied back but no
// document is built.
bool registrado(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155;
}

} // namespace

// FEvento is a reference to the caller's set, which must outlive this object and receives the
// results.
TNFeEnvEvento::TNFeEnvEvento(TDAZuNFe &AOwner, TEventoNFe &AEvento) : TNFeWebService(AOwner), FEvento(AEvento)
{
    Clear();
}

TNFeEnvEvento::~TNFeEnvEvento() = default;

void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = QStringLiteral("ped-eve");
    FPArqResp = QStringLiteral("eve");
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    // Without a configuration the environment keeps its earlier value. The batch number also
    // survives Clear, as do the signed texts until DefinirDadosMsg rebuilds them.
    if (FPConfiguracoesNFe)
        FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

TSchemaNFe TNFeEnvEvento::SchemaDoEvento(TdznTpEvento tipo)
{
    switch (tipo) {
    case teCCe: return TSchemaNFe::schEnvCCe;
    case teCancelamento: return TSchemaNFe::schcancNFe;
    case teManifDestConfirmacao: return TSchemaNFe::schManifDestConfirmacao;
    case teManifDestCiencia: return TSchemaNFe::schManifDestCiencia;
    case teManifDestDesconhecimento: return TSchemaNFe::schManifDestDesconhecimento;
    case teManifDestOperNaoRealizada: return TSchemaNFe::schManifDestOperNaoRealizada;
    case teEPECNFe: return TSchemaNFe::schEnvEPEC;
    case tePedProrrog1: return TSchemaNFe::schPedProrrog1;
    case tePedProrrog2: return TSchemaNFe::schPedProrrog2;
    case teCanPedProrrog1: return TSchemaNFe::schCanPedProrrog1;
    case teCanPedProrrog2: return TSchemaNFe::schCanPedProrrog2;
    case teCancSubst: return TSchemaNFe::schCancSubst;
    case teComprEntregaNFe: return TSchemaNFe::schCompEntrega;
    case teCancComprEntregaNFe: return TSchemaNFe::schCancCompEntrega;
    case teAtorInteressadoNFe: return TSchemaNFe::schAtorInteressadoNFe;
    case teInsucessoEntregaNFe: return TSchemaNFe::schInsucessoEntregaNFe;
    case teCancInsucessoEntregaNFe: return TSchemaNFe::schCancInsucessoEntregaNFe;
    case teConcFinanceira: return TSchemaNFe::schConcFinanceira;
    case teCancConcFinanceira: return TSchemaNFe::schCancConcFinanceira;
    // DefinirDadosMsg refuses a batch that ends up with schErro, so a new event type needs a case
    // here before it can be sent.
    default: return TSchemaNFe::schErro;
    }
}

void TNFeEnvEvento::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    FPLayout = TLayOut::LayNFeEvento;
    // An empty batch has to stop here, because the lines below read element 0.
    if (FEvento.Evento().Count() == 0)
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    const double versao = VersaoDFToDbl(FPConfiguracoesNFe->Geral().VersaoDF());

    const TInfEvento &primeiro = FEvento.Evento()[0].InfEvento;
    FCNPJ = primeiro.CNPJ;
    // The first event's environment replaces the configured one, and DefinirDadosMsg later writes
    // it into every event.
    FTpAmb = primeiro.tpAmb;
    const TdznModeloDF modelo = ModeloDFe(primeiro.chNFe);
    FIE = primeiro.detEvento.IE;
    // The state comes from the access key, not from the configuration, so an event goes to the
    // authority of the state in its document's key.
    QString secao = SecaoDoEstado(dfe::ExtrairUFChaveAcesso(platform::soNumeros(primeiro.chNFe)));

    switch (primeiro.tpEvento) {
    case teEPECNFe:
        // Only this pairing of UF code 35 with the configured NFC-e model keeps the state's
        // section, under its own layout. Any other EPEC goes to AN.
        if (FPConfiguracoesNFe->WebServices().UFCodigo() == 35 &&
            FPConfiguracoesNFe->Geral().ModeloDF() == TdznModeloDF::moNFCe)
            FPLayout = TLayOut::LayNFCeEPEC;
        else {
            FPLayout = TLayOut::LayNFeEventoAN;
            secao = QStringLiteral("AN");
        }
        break;
    // These types keep both defaults: the section of the key's state and LayNFeEvento.
    case teCCe:
    case teCancelamento:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
    case teCancSubst:
        break;
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe:
    case teConcFinanceira:
    case teCancConcFinanceira:
        // Only the section changes; the layout stays LayNFeEvento.
        secao = QStringLiteral("SVRS");
        break;
    default:
        // Takes in the recipient's manifestation, delivery receipt and interested-party events,
        // and also any type not named above.
        FPLayout = TLayOut::LayNFeEventoAN;
        secao = QStringLiteral("AN");
        break;
    }
    LerServico(modelo, secao, FTpAmb, versao);
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    if (Versao400()) {
        // In version 4.00 names that are already filled in are kept, and the action is derived
        // from the service, so the service must be settled first. The older version overwrites
        // both.
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeRecepcaoEvento4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeRecepcaoEvento");
    } else {
        FPServico = GetUrlWsd() + QStringLiteral("RecepcaoEvento");
        FPSoapAction = FPServico;
    }
}

void TNFeEnvEvento::DefinirDadosMsg()
{
    // The message is built in a copy, so a failure in signing or validation leaves the caller's
    // events as they were.
    TEventoNFe w;
    w.idLote = FidLote;
    TSchemaNFe schemaLote = TSchemaNFe::schErro;
    for (const TInfEventoCollectionItem &origem : FEvento.Evento()) {
        TInfEventoCollectionItem &item = w.Evento().New();
        CopiarEvento(origem, item);
        // Only the request goes out: no stored signature or earlier result.
        item.signature = dfe::TSignature();
        item.XML.clear();
        item.InfEvento.tpAmb = FTpAmb;
        // Each pass overwrites the value, so the detail schema is that of the last event while the
        // route follows the first. A batch should therefore hold events of a single type.
        schemaLote = SchemaDoEvento(origem.InfEvento.tpEvento);
    }
    w.Versao = FPVersaoServico;
    AjustarOpcoes(w.Opcoes());
    w.GerarXml();
    const QString envio = w.XmlEnvio();

    // The generated text is cut into the part before the first event and the events themselves,
    // since each event is signed as a document of its own.
    const int inicio = envio.indexOf(QLatin1String("<evento "));
    const QString cabeca = inicio < 0 ? envio : envio.left(inicio);
    QString restante = inicio < 0 ? QString() : envio.mid(inicio);
    FEventosAssinados.clear();
    QString declaracao;
    for (;;) {
        const int fim = restante.indexOf(QLatin1String("</evento>"));
        if (fim < 0)
            break;
        // 9 is the length of "</evento>", so the cut keeps the closing tag with its event. With
        // two events the loop runs twice and ends when only the batch's closing tag is left.
        const QString evento = restante.left(fim + 9);
        restante = restante.mid(fim + 9);
        QString assinado;
        try {
            assinado = QString::fromUtf8(
                FPDFeOwner.SSL().Assinar(evento.toUtf8(), QStringLiteral("evento"), QStringLiteral("infEvento")));
        } catch (const std::exception &e) {
            GerarException(QStringLiteral("Falha ao assinar o Envio de Evento ") + dfe::MensagemDaExcecao(e));
        }
        // The first declaration found on a signed event is kept, including its "?>", to open the
        // whole message.
        if (declaracao.isEmpty() && assinado.startsWith(QLatin1String("<?xml")))
            declaracao = assinado.left(assinado.indexOf(QLatin1String("?>")) + 2);
        // Added in the order of the caller's set; TratarResposta relies on index i meaning the
        // same event in both.
        FEventosAssinados << semDeclaracao(assinado);
    }
    // The closing tag is written by hand because the loop dropped the text after the last event.
    const QString mensagem = declaracao + cabeca + FEventosAssinados.join(QString()) + QStringLiteral("</envEvento>");
    FPDadosMsg = mensagem.toUtf8();

    const double versao = FPVersaoServico.toDouble();
    QString erro;
    const QString arqLote = FPDAZuNFe.GerarNomeArqSchema(FPLayout, versao);
    // With no schema file the validation is skipped and erro stays empty, which leads to the "não
    // foi definido" text below. The same text serves a valid batch whose type has no schema.
    const bool valido = !arqLote.isEmpty() && FPDFeOwner.SSL().Validar(FPDadosMsg, arqLote, erro);
    FPMsg = erro;
    if (!valido || schemaLote == TSchemaNFe::schErro) {
        if (FPMsg.isEmpty())
            FPMsg = QStringLiteral("Schema do Evento não foi definido");
        throw EDAZuNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + FPMsg);
    }

    const QString arqDetalhe = FPDAZuNFe.GerarNomeArqSchemaEvento(schemaLote, versao);
    for (const QString &evento : std::as_const(FEventosAssinados)) {
        // The detail is checked on its own, so its content is wrapped in a new root carrying the
        // version and namespace. It is taken from the signed text, so what is checked is what will
        // be sent.
        const QString det = QStringLiteral("<detEvento versao=\"") + FPVersaoServico + QStringLiteral("\" ") +
                            NFeNameSpaceAtributo + QLatin1Char('>') + conteudo(evento, QStringLiteral("detEvento")) +
                            QStringLiteral("</detEvento>");
        // Emptied so that one event's message cannot be reported for the next.
        erro.clear();
        if (!FPDFeOwner.SSL().Validar(det.toUtf8(), arqDetalhe, erro)) {
            FPMsg = erro;
            throw EDAZuNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + FPMsg);
        }
    }

    // Reached only when every check has passed. The ids come back from the copy because
    // TratarResposta names the files after them.
    for (int i = 0; i < FEvento.Evento().Count() && i < w.Evento().Count(); ++i)
        FEvento.Evento()[i].InfEvento.id = w.Evento()[i].InfEvento.id;
}

bool TNFeEnvEvento::TratarResposta()
{
    FEvento.idLote = FidLote;
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("nfeRecepcaoEventoResult"),
                                         QStringLiteral("nfeRecepcaoEventoNFResult"), QStringLiteral("nfeResultMsg")});
    VerificarSemResposta();

    FEventoRetorno = std::make_unique<TRetEventoNFe>();
    FEventoRetorno->XmlRetorno = QString::fromUtf8(FPRetWS);
    ExigirLeitura(FEventoRetorno->LerXml(), *FEventoRetorno);
    FcStat = FEventoRetorno->cStat;
    FxMotivo = FEventoRetorno->xMotivo;
    FPMsg = FEventoRetorno->xMotivo;
    FTpAmb = FEventoRetorno->tpAmb;
    // With any other batch status the events' results stay untouched; only the batch number has
    // been written to the caller's set.
    if (FcStat != 128)
        return false;

    // Read for LayNFeEvento even when the batch was sent under another layout, such as
    // LayNFeEventoAN.
    const QString versaoEvento = FPDAZuNFe.LerVersaoDeParams(TLayOut::LayNFeEvento);
    TRetInfEventoCollection &itens = FEventoRetorno->retEvento;
    // Reply items already paired. Without it, two events with the same key, type and sequence
    // would both take the first matching item.
    QSet<int> usados;
    // An item answers the event with the same key, type and sequence; an item that leaves out
    // type and sequence (a rejection may) answers the first event of its key still unanswered.
    const auto achar = [&](const TInfEvento &ev) {
        // The event's key is reduced to digits before comparing, so a key typed with spaces still
        // matches; the reply's key is compared as read.
        const QString chave = platform::soNumeros(ev.chNFe);
        for (int j = 0; j < itens.Count(); ++j) {
            const TRetInfEvento &r = itens[j].RetInfEvento;
            if (!usados.contains(j) && r.chNFe == chave && r.tpEvento == ev.tpEvento && r.nSeqEvento == ev.nSeqEvento)
                return j;
        }
        for (int j = 0; j < itens.Count(); ++j) {
            const TRetInfEvento &r = itens[j].RetInfEvento;
            if (!usados.contains(j) && r.chNFe == chave && r.tpEvento == teNaoMapeado && r.nSeqEvento == 0)
                return j;
        }
        return -1;
    };

    TArquivosConfNFe &arq = FPConfiguracoesNFe->Arquivos();
    for (int i = 0; i < FEvento.Evento().Count(); ++i) {
        TInfEventoCollectionItem &ev = FEvento.Evento()[i];
        const int j = achar(ev.InfEvento);
        // An event without an answer keeps its previous RetInfEvento, and the others are still
        // handled.
        if (j < 0)
            continue;
        usados.insert(j);
        TRetInfEvento &item = itens[j].RetInfEvento;
        // Copied before the registration test, so a rejected event also shows its code and reason
        // to the caller.
        ev.RetInfEvento.tpAmb = item.tpAmb;
        ev.RetInfEvento.nProt = item.nProt;
        ev.RetInfEvento.dhRegEvento = item.dhRegEvento;
        ev.RetInfEvento.cStat = item.cStat;
        ev.RetInfEvento.xMotivo = item.xMotivo;
        // The size test guards the access by index to the signed texts below.
        if (!registrado(item.cStat) || i >= FEventosAssinados.size())
            continue;

        // The event as signed and sent (its own signature), and the reply's result for it.
        const QString proc = QStringLiteral("<procEventoNFe versao=\"") + versaoEvento + QStringLiteral("\" ") +
                             NFeNameSpaceAtributo + QLatin1Char('>') + FEventosAssinados[i] +
                             QStringLiteral("<retEvento versao=\"") + versaoEvento + QStringLiteral("\">") +
                             QString::fromUtf8(item.XML) + QStringLiteral("</retEvento></procEventoNFe>");
        // Built while item.XML still holds the reply's fragment; the assignment further down
        // replaces that fragment with this whole document.
        const QByteArray texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + proc.toUtf8();
        if (arq.Salvar) {
            // The type and state registration come from the first event, the CNPJ from the event
            // being saved.
            QString pasta = arq.GetPathEvento(FEvento.Evento()[0].InfEvento.tpEvento,
                                                                               ev.InfEvento.CNPJ, FIE);
            // Needed because NomeArquivo is formed by plain joining of folder and name.
            if (!pasta.endsWith(QLatin1Char('/')))
                pasta += QLatin1Char('/');
            // Only the digits of the id are kept, so a leading "ID" does not reach the file name.
            const QString nome = platform::soNumeros(ev.InfEvento.id) + QStringLiteral("-procEventoNFe.xml");
            FPDFeOwner.Gravar(nome, texto, pasta, true);
            item.NomeArquivo = pasta + nome;
            ev.RetInfEvento.NomeArquivo = pasta + nome;
        }
        // Both the reply and the caller's event receive the document, even when saving is turned
        // off.
        item.XML = texto;
        ev.RetInfEvento.XML = texto;
    }
    // True means the batch was processed, not that each event was registered; check cStat in every
    // RetInfEvento.
    return true;
}

QString TNFeEnvEvento::GerarMsgLog()
{
    const TRetEventoNFe &r = *FEventoRetorno;
    QString msg = QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                                 "Status Descrição: %5 \r\n")
                      .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo);
    if (r.retEvento.Count() > 0) {
        // Only the first item's time is logged, and an invalid one prints as empty.
        const QDateTime &dh = r.retEvento[0].RetInfEvento.dhRegEvento;
        msg += QStringLiteral("Recebimento: %1 \r\n").arg(dh.isValid() ? platform::FormatDateTimeBr(dh) : QString());
    }
    return msg;
}

QString TNFeEnvEvento::GerarPrefixoArquivo()
{
    return QString::number(FidLote);
}

} // namespace nfe
