/*
 * Turns a batch of events into the envEvento XML and loads a single event back from XML. GerarXml
 * resets the document and the alerts, creates the root and has gerarEvento append each item;
 * gerarDetalhe then fills the part that depends on the event type, passing recipient and payment
 * data to their own methods. These steps share one document, one set of options and one alert
 * list, and the finished text goes to FXmlEnvio. Loading runs TRetEventoNFe and appends its result
 * to FEvento, so it extends the batch instead of replacing it.
 */
#include "nfe_services/dznEnvEventoNFe.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/Valor.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/dznRetEnvEventoNFe.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/Validador.h"

#include <QFile>

namespace nfe {

using dfe::TDAZuTipoCampo;
using dfe::TDAZuXmlNode;
using enum dfe::TdznTpEvento;

namespace {

// Ends in a space because alertaMaximo appends the limit, as in "Máximo 20".
const QString kMsgMaximo = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

// Treats the raw amount as an integer with four decimals, so 125000 stands for 12.5, and the value
// reaches the writer as decimal text without passing through a binary fraction.
QString decimalDe(core::Currency c)
{
    return dfe::Decimal::deRaw(c.raw(), 4).texto();
}

// These events are authored by the recipient, so the issuer's series in the key says nothing about
// the author's document. gerarEvento uses this to exempt them from the CPF rule.
bool ehManifestacao(TdznTpEvento t)
{
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

// Accepts a null on either side, so the result of AddNode can be passed on without a test.
// Ownership of filho moves to the parent; with a null parent the node is destroyed on return.
void anexar(TDAZuXmlNode *pai, std::unique_ptr<TDAZuXmlNode> filho)
{
    if (pai && filho)
        pai->AppendChild(std::move(filho));
}

} // namespace

QString DataHoraEvento(const QDateTime &dataHora, int cUF)
{
    // Codes 90 and 91 take the time zone of code 53. The parameter is a copy, so the cOrgao
    // written in the event keeps its own value.
    if (cUF == 90 || cUF == 91)
        cUF = 53;
    return DateTimeWithTimeZone(dataHora, cUF);
}

TEventoNFe::TEventoNFe() = default;
TEventoNFe::~TEventoNFe() = default;

std::unique_ptr<dfe::TDAZuXmlWriterOptions> TEventoNFe::CreateOptions()
{
    return std::make_unique<dfe::TDAZuXmlWriterOptions>();
}

// Replaces the list with copies. The argument must not be FEvento itself, because the list is
// cleared before value is read.
void TEventoNFe::SetEvento(const TInfEventoCollection &value)
{
    FEvento.Clear();
    for (const TInfEventoCollectionItem &i : value)
        CopiarEvento(i, FEvento.New());
}

// Only records an alert. Callers test the count after writing, so the items beyond the limit are
// already in the document.
void TEventoNFe::alertaMaximo(const QString &tag, int maximo)
{
    wAlerta(QStringLiteral("#1"), tag, QString(), kMsgMaximo + QString::number(maximo));
}

// Returns true whatever was alerted, unlike the generators that return whether their alert list is
// empty. Callers have to inspect ListaDeAlertas to learn of invalid content.
bool TEventoNFe::GerarXml()
{
    ListaDeAlertas().clear();
    Document().Clear();

    auto raiz = Document().CreateElement(QStringLiteral("envEvento"), NFeNameSpaceURI);
    raiz->SetAttribute(QStringLiteral("versao"), Versao);
    // The root is moved into the document, which leaves raiz empty; the returned plain pointer is
    // the one to append to.
    TDAZuXmlNode *r = Document().SetRootElement(std::move(raiz));
    // Up to fifteen digits do not fit a 32-bit integer, hence the 64-bit field type.
    anexar(r, AddNode(TDAZuTipoCampo::tcInt64, QStringLiteral("#1"), QStringLiteral("idLote"), 1, 15, 1,
                      QVariant(idLote), QStringLiteral("Numero do Lote")));

    for (TInfEventoCollectionItem &item : FEvento)
        gerarEvento(r, item);
    if (FEvento.Count() > 20)
        alertaMaximo(QStringLiteral("evento"), 20);

    // The text to send is kept on one line. Removal acts on the serialized text as a whole, so a
    // literal line break inside a field goes as well.
    QString xml = QString::fromUtf8(Document().Xml());
    xml.remove(QLatin1Char('\r'));
    xml.remove(QLatin1Char('\n'));
    FXmlEnvio = xml;
    return true;
}

// Appends one evento to the root and stores the computed id back in the item. Elements appear in
// the order of the calls: identification, author, key, time, type, sequence, version, detail and
// finally the signature. Moving a block therefore changes the element sequence of the XML.
void TEventoNFe::gerarEvento(TDAZuXmlNode *raiz, TInfEventoCollectionItem &item)
{
    TInfEvento &e = item.InfEvento;
    // The digits-only key serves the id and the series lookup; the chNFe element further down
    // receives e.chNFe as given.
    const QString chave = platform::soNumeros(e.chNFe);
    // The parts add up to 54 characters: 2 for "ID", 6 for the event type, 44 for the key and 2
    // for the sequence, where 1 becomes "01". A shorter result points to an incomplete key or type
    // and is alerted, but the event is still written.
    e.id = QStringLiteral("ID") + e.TipoEvento() + chave +
           QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
    if (e.id.size() < 54)
        wAlerta(QStringLiteral("HP07"), QStringLiteral("ID"), QString(), QStringLiteral("ID de Evento inválido"));

    auto evento = Document().CreateElement(QStringLiteral("evento"), NFeNameSpaceURI);
    evento->SetAttribute(QStringLiteral("versao"), Versao);
    // AppendChild takes the node and returns a plain pointer. ev is needed again at the end for
    // the signature, while inf receives the fields.
    TDAZuXmlNode *ev = raiz->AppendChild(std::move(evento));
    TDAZuXmlNode *inf = ev->AppendChild(CreateElement(QStringLiteral("infEvento")));
    // In an XML signature the reference URI names the signed element by this Id.
    inf->SetAttribute(QStringLiteral("Id"), e.id);

    anexar(inf, AddNode(TDAZuTipoCampo::tcInt, QStringLiteral("HP08"), QStringLiteral("cOrgao"), 1, 2, 1, e.cOrgao()));
    anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP09"), QStringLiteral("tpAmb"), 1, 1, 1,
                        dfe::TpAmbToStr(e.tpAmb), QStringLiteral("Identificação do Ambiente")));

    // Author: the given document, else the issuer's in the key (an individual's CPF sits in the
    // CNPJ positions of series 910 to 969).
    QString doc = platform::soAlfanumericos(e.CNPJ);
    if (doc.isEmpty()) {
        // A CNPJ in the key may be alphanumeric: keep its letters.
        const QString chaveAlfa = platform::soAlfanumericos(e.chNFe);
        // In a 44-character key the issuer's document fills positions 7 to 20, which is mid(6, 14)
        // counted from zero. A key of another length is left to ExtrairCNPJCPFChaveAcesso.
        doc = chaveAlfa.size() == 44 ? chaveAlfa.mid(6, 14) : dfe::ExtrairCNPJCPFChaveAcesso(chaveAlfa);
    }
    if (doc.size() == 14) {
        const int serie = dfe::ExtrairSerieChaveAcesso(chave);
        // Eleven CPF digits in a fourteen-character space leave three leading fillers, and mid(3,
        // 11) skips them. Series 910 and 969 are both inside the range.
        if (serie >= 910 && serie <= 969 && !ehManifestacao(e.tpEvento))
            doc = doc.mid(3, 11);
    }
    // Length alone picks the element: fourteen characters make a CNPJ, and everything else, empty
    // text included, goes to the CPF branch and its check.
    if (doc.size() == 14) {
        anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP10"), QStringLiteral("CNPJ"), 14, 14, 1, doc,
                            QStringLiteral("CNPJ(MF)")));
        if (!dfe::ValidarCNPJ(doc))
            wAlerta(QStringLiteral("HP10"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                    QStringLiteral("Conteúdo inválido"));
    } else {
        anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP11"), QStringLiteral("CPF"), 11, 11, 1, doc,
                            QStringLiteral("CPF")));
        if (!dfe::ValidarCPF(doc))
            wAlerta(QStringLiteral("HP11"), QStringLiteral("CPF"), QStringLiteral("CPF"),
                    QStringLiteral("Conteúdo inválido"));
    }

    anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP12"), QStringLiteral("chNFe"), 44, 44, 1, e.chNFe,
                        QStringLiteral("Chave do DFe")));
    // The key element is already in place when the check runs, so an invalid key adds an alert and
    // does not remove the element.
    if (!dfe::ValidarChave(e.chNFe))
        wAlerta(QStringLiteral("HP12"), QStringLiteral("chNFe"), QString(), QStringLiteral("Chave de NFe inválida"));
    // The offset written with the time follows the body addressed in cOrgao, through
    // DataHoraEvento.
    anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP13"), QStringLiteral("dhEvento"), 1, 50, 1,
                        DataHoraEvento(e.dhEvento, e.cOrgao())));
    anexar(inf, AddNode(TDAZuTipoCampo::tcInt, QStringLiteral("HP14"), QStringLiteral("tpEvento"), 6, 6, 1,
                        e.TipoEvento()));
    anexar(inf, AddNode(TDAZuTipoCampo::tcInt, QStringLiteral("HP15"), QStringLiteral("nSeqEvento"), 1, 2, 1,
                        e.nSeqEvento));
    // The same Versao goes to the root, evento, detEvento and this field, so a batch has one
    // version.
    anexar(inf, AddNode(TDAZuTipoCampo::tcStr, QStringLiteral("HP16"), QStringLiteral("verEvento"), 1, 4, 1, Versao));

    // The listed types share the detEvento frame; any other type is written without one. A new
    // event type needs an entry here and, if it has fields of its own, a case in gerarDetalhe;
    // ObterNomeArquivo needs one too when a file name is wanted.
    switch (e.tpEvento) {
    case teCCe:
    case teCancelamento:
    case teCancSubst:
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
    case teEPECNFe:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
    case teComprEntregaNFe:
    case teCancComprEntregaNFe:
    case teAtorInteressadoNFe:
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe:
    case teConcFinanceira:
    case teCancConcFinanceira: {
        // Set before gerarDetalhe runs, so the option is already in force when those texts are
        // added.
        if (e.tpEvento == teAtorInteressadoNFe || e.tpEvento == teCancConcFinanceira)
            Opcoes().RetirarAcentos = false; // these descriptions and texts keep their accents
        TDAZuXmlNode *det = inf->AppendChild(CreateElement(QStringLiteral("detEvento")));
        det->SetAttribute(QStringLiteral("versao"), Versao);
        gerarDetalhe(det, e);
        break;
    }
    default:
        break;
    }

    // An empty URI means there is no signature to write. Otherwise it goes into evento beside
    // infEvento, outside the element it signs.
    if (!item.signature.URI.isEmpty())
        ev->AppendChild(GerarSignature(item.signature));
}

// Writes the description, then the fields of one event type in the order of the calls. Types that
// need only the description, such as teManifDestConfirmacao, have no case of their own and end in
// default.
void TEventoNFe::gerarDetalhe(TDAZuXmlNode *det, TInfEvento &e)
{
    TDetEvento &d = e.detEvento;
    using T = TDAZuTipoCampo;
    // Fixes det as the parent; nested elements such as itemPedido call AddNode with their own
    // parent instead. Labels and tags travel as QLatin1String and must stay plain ASCII, while
    // accented descriptions come as QString.
    auto add = [&](TDAZuTipoCampo tipo, const char *id, const char *tag, int min, int max, int oc,
                   const QVariant &valor, const QString &desc = {}) {
        anexar(det, AddNode(tipo, QLatin1String(id), QLatin1String(tag), min, max, oc, valor, desc));
    };
    const bool conciliacao = e.tpEvento == teConcFinanceira || e.tpEvento == teCancConcFinanceira;
    add(T::tcStr, conciliacao ? "P19" : "HP19", "descEvento", 4, 60, 1, e.DescEvento());

    switch (e.tpEvento) {
    case teCCe:
        add(T::tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
        add(T::tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
        break;
    case teCancelamento:
        add(T::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
        add(T::tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
        break;
    case teCancSubst:
        add(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        // Written as a constant here and in the EPEC and delivery receipt cases, whatever
        // d.tpAutor holds; teAtorInteressadoNFe is the case that converts the field.
        add(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        add(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        add(T::tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
        add(T::tcStr, "HP24", "xJust", 15, 255, 1, d.xJust);
        // A second key, that of the document taking the cancelled one's place. It gets its own
        // check because gerarEvento validates only the event's key.
        add(T::tcStr, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, QStringLiteral("Chave do DFe"));
        if (!dfe::ValidarChave(d.chNFeRef))
            wAlerta(QStringLiteral("HP31"), QStringLiteral("chNFeRef"), QString(),
                    QStringLiteral("Chave de NFe Refenciada inválida"));
        break;
    case teManifDestOperNaoRealizada:
        add(T::tcStr, "HP20", "xJust", 15, 255, 1, d.xJust);
        break;
    case teEPECNFe:
        add(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        add(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        // This offset comes from cOrgaoAutor, while dhEvento uses cOrgao. With cOrgao 91 and
        // cOrgaoAutor 35, the event time uses the zone of code 53 and the issue time that of 35.
        add(T::tcStr, "HP23", "dhEmi", 1, 50, 1, DataHoraEvento(d.dhEmi, d.cOrgaoAutor));
        add(T::tcStr, "HP24", "tpNF", 1, 1, 1, dfe::tpNFToStr(d.tpNF));
        add(T::tcStr, "HP25", "IE", 2, 14, 1, d.IE);
        // The remaining fields depend on the document model in the key, so they are placed by a
        // separate method.
        gerarDestinatarioEPEC(det, e);
        break;
    case tePedProrrog1:
    case tePedProrrog2: {
        add(T::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
        for (const TitemPedidoCollectionItem &i : d.itemPedido()) {
            TDAZuXmlNode *no = det->AppendChild(CreateElement(QStringLiteral("itemPedido")));
            no->SetAttribute(QStringLiteral("numItem"), QString::number(i.numItem));
            anexar(no, AddNode(T::tcDe2, QStringLiteral("HP22"), QStringLiteral("qtdeItem"), 1, 15, 1,
                               decimalDe(i.qtdeItem)));
        }
        // With 991 items, all of them are in the XML and a single alert is added.
        if (d.itemPedido().Count() > 990)
            alertaMaximo(QStringLiteral("itemPedido"), 990);
        break;
    }
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        // The cancelled request is named by its event id, which has the same 54 characters that
        // gerarEvento composes: 2 + 6 + 44 + 2.
        add(T::tcStr, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
        add(T::tcStr, "HP21", "nProt", 15, 15, 1, d.nProt);
        break;
    case teComprEntregaNFe:
        add(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        add(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        // A date-time with offset in the form yyyy-mm-ddThh:mm:ss-03:00 has 25 characters: 10 for
        // the date, 1 for the T, 8 for the time and 6 for the offset.
        add(T::tcStr, "HP23", "dhEntrega", 25, 25, 1, DataHoraEvento(d.dhEntrega, d.cOrgaoAutor),
            QStringLiteral("Data de emissão"));
        add(T::tcStr, "HP24", "nDoc", 2, 20, 1, d.nDoc);
        add(T::tcStr, "HP25", "xNome", 2, 60, 1, d.xNome);
        // With six decimals, a latitude such as -89.123456 takes ten characters and a longitude
        // such as -179.123456 takes eleven, which explains the two maximums.
        add(T::tcDe6, "HP26", "latGPS", 1, 10, 0, d.latGPS);
        add(T::tcDe6, "HP27", "longGPS", 1, 11, 0, d.longGPS);
        add(T::tcStr, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante);
        add(T::tcStr, "HP29", "dhHashComprovante", 25, 25, 1, DataHoraEvento(d.dhHashComprovante, d.cOrgaoAutor),
            QStringLiteral("Data de emissão"));
        break;
    case teCancComprEntregaNFe:
        add(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        add(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        add(T::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    case teAtorInteressadoNFe: {
        add(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "HP21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
        add(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        for (const TautXMLCollectionItem &a : d.autXML()) {
            TDAZuXmlNode *no = det->AppendChild(CreateElement(QStringLiteral("autXML")));
            anexar(no, AddNodeCNPJCPF(QStringLiteral("HP24"), QStringLiteral("HP25"), a.CNPJCPF, true, true));
        }
        if (d.autXML().Count() > 1)
            alertaMaximo(QStringLiteral("autXML"), 1);
        add(T::tcStr, "HP27", "tpAutorizacao", 1, 1, 0, AutorizacaoToStr(d.tpAutorizacao));
        // The fixed declaration goes with a permission only; for other values of tpAutorizacao it
        // is left out. gerarEvento has already switched off accent removal for this event type.
        if (d.tpAutorizacao == TAutorizacao::taPermite)
            add(T::tcStr, "HP28", "xCondUso", 1, 255, 1,
                QStringLiteral("O emitente ou destinatário da NF-e, declara que permite o transportador declarado no "
                               "campo CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou "
                               "redespachados a terem acesso ao download da NF-e"));
        break;
    }
    case teInsucessoEntregaNFe: {
        // Both time offsets in this case derive from d.UF, not from cOrgaoAutor as in the delivery
        // receipt. The state must be filled although no element of this event carries it.
        const int cUF = dfe::UFtoCUF(d.UF);
        add(T::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        add(T::tcStr, "P30", "dhTentativaEntrega", 1, 50, 1, DataHoraEvento(d.dhTentativaEntrega, cUF));
        add(T::tcInt, "P31", "nTentativa", 3, 3, 0, d.nTentativa);
        add(T::tcStr, "P32", "tpMotivo", 1, 1, 1, tpMotivoToStr(d.tpMotivo));
        // The free text accompanies only the reason tmOutro; with another reason, a filled
        // xJustMotivo is not sent.
        if (d.tpMotivo == TtpMotivo::tmOutro)
            add(T::tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
        add(T::tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS);
        add(T::tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS);
        // Base64 of a 20-byte digest: 28 characters.
        add(T::tcStr, "P36", "hashTentativaEntrega", 28, 28, 1, d.hashTentativaEntrega);
        add(T::tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0, DataHoraEvento(d.dhHashTentativaEntrega, cUF));
        break;
    }
    case teCancInsucessoEntregaNFe:
        add(T::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        add(T::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        add(T::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    case teConcFinanceira:
        add(T::tcStr, "P20", "verAplic", 1, 20, 1, d.verAplic);
        gerarDetPag(det, d);
        break;
    case teCancConcFinanceira:
        add(T::tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
        add(T::tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    default:
        break;
    }
}

// Handles two layouts. For model 55, dest is created unconditionally and also holds IE, the totals
// and vST. For other models, dest appears only for an identified recipient, and vNF and vICMS are
// placed directly in detEvento, without vST.
void TEventoNFe::gerarDestinatarioEPEC(TDAZuXmlNode *det, TInfEvento &e)
{
    using T = TDAZuTipoCampo;
    TDetEvento &d = e.detEvento;
    // The model follows 20 digits of the key, 2 for the state, 4 for year and month and 14 for the
    // issuer, so it starts at index 20.
    const QString modelo = platform::soNumeros(e.chNFe).mid(20, 2);

    auto documento = [&](TDAZuXmlNode *dest) {
        // Tested first, and it returns: a foreign recipient gets neither CNPJ nor CPF. The state
        // "EX" is enough to come here, even with an empty idEstrangeiro or a filled CNPJCPF.
        if (!d.dest.idEstrangeiro.isEmpty() || d.dest.UF == QLatin1String("EX")) {
            anexar(dest, AddNode(T::tcStr, QStringLiteral("HP30"), QStringLiteral("idEstrangeiro"), 5, 20, 1,
                                 d.dest.idEstrangeiro));
            return;
        }
        const QString doc = platform::soAlfanumericos(d.dest.CNPJCPF);
        // Same rule as for the event's author: fourteen characters make a CNPJ, any other length
        // is handled as a CPF.
        if (doc.size() == 14) {
            anexar(dest, AddNode(T::tcStr, QStringLiteral("HP28"), QStringLiteral("CNPJ"), 14, 14, 1, doc,
                                 QStringLiteral("CNPJ(MF)")));
            if (!dfe::ValidarCNPJ(doc))
                wAlerta(QStringLiteral("HP28"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                        QStringLiteral("Conteúdo inválido"));
        } else {
            anexar(dest, AddNode(T::tcStr, QStringLiteral("HP29"), QStringLiteral("CPF"), 11, 11, 1, doc,
                                 QStringLiteral("CPF")));
            if (!dfe::ValidarCPF(doc))
                wAlerta(QStringLiteral("HP29"), QStringLiteral("CPF"), QStringLiteral("CPF"),
                        QStringLiteral("Conteúdo inválido"));
        }
    };

    if (modelo == QLatin1String("55")) {
        TDAZuXmlNode *dest = det->AppendChild(CreateElement(QStringLiteral("dest")));
        anexar(dest, AddNode(T::tcStr, QStringLiteral("HP27"), QStringLiteral("UF"), 2, 2, 1, d.dest.UF));
        documento(dest);
        anexar(dest, AddNode(T::tcStr, QStringLiteral("HP31"), QStringLiteral("IE"), 2, 14, 0, d.dest.IE));
        anexar(dest, AddNode(T::tcDe2, QStringLiteral("HP32"), QStringLiteral("vNF"), 1, 15, 1, decimalDe(d.vNF),
                             QStringLiteral("Valor Total do DF-e")));
        anexar(dest, AddNode(T::tcDe2, QStringLiteral("HP33"), QStringLiteral("vICMS"), 1, 15, 1, decimalDe(d.vICMS),
                             QStringLiteral("Valor do ICMS")));
        anexar(dest, AddNode(T::tcDe2, QStringLiteral("HP34"), QStringLiteral("vST"), 1, 15, 1, decimalDe(d.vST),
                             QStringLiteral("Valor TOTAL Icms substituição Tributária")));
        return;
    }
    // A state without a document, or a document without a state, does not identify the recipient,
    // so the whole element is omitted.
    if (!d.dest.UF.isEmpty() && (!d.dest.CNPJCPF.isEmpty() || !d.dest.idEstrangeiro.isEmpty())) {
        TDAZuXmlNode *dest = det->AppendChild(CreateElement(QStringLiteral("dest")));
        anexar(dest, AddNode(T::tcStr, QStringLiteral("HP27"), QStringLiteral("UF"), 2, 2, 1, d.dest.UF));
        documento(dest);
    }
    anexar(det, AddNode(T::tcDe2, QStringLiteral("HP32"), QStringLiteral("vNF"), 1, 15, 1, decimalDe(d.vNF),
                        QStringLiteral("Valor Total do DF-e")));
    anexar(det, AddNode(T::tcDe2, QStringLiteral("HP33"), QStringLiteral("vICMS"), 1, 15, 1, decimalDe(d.vICMS),
                        QStringLiteral("Valor do ICMS")));
}

// Adds one detPag per payment, each with its basic fields and up to two optional blocks, for the
// payer's establishment and for the payee. The limit of 100 is tested after the loop.
void TEventoNFe::gerarDetPag(TDAZuXmlNode *det, TDetEvento &d)
{
    using T = TDAZuTipoCampo;
    for (const TdetPagCollectionItem &p : d.detPag()) {
        TDAZuXmlNode *no = det->AppendChild(CreateElement(QStringLiteral("detPag")));
        // Takes the description as bytes and decodes it as UTF-8, since these texts have accents
        // that a Latin-1 reading would garble. The parent here is the payment's own node, not det.
        auto add = [&](TDAZuTipoCampo tipo, const char *id, const char *tag, int min, int max, int oc,
                       const QVariant &valor, const char *desc) {
            anexar(no, AddNode(tipo, QLatin1String(id), QLatin1String(tag), min, max, oc, valor, QString::fromUtf8(desc)));
        };
        add(T::tcStr, "P22", "indPag", 1, 1, 0, IndpagToStr(p.indPag), "Indicador da forma de pagamento");
        add(T::tcStr, "P23", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
        add(T::tcStr, "P24", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
        add(T::tcDe2, "P25", "vPag", 1, 15, 1, decimalDe(p.vPag), "Valor do Pagamento");
        add(T::tcDat, "P26", "dPag", 10, 10, 1, p.dPag, "Data de pagamento do Documento de Arrecadação");
        // Either field opens the block, and both are then added as required: with UFPag alone,
        // CNPJPag is still passed on, empty. CNPJIF, tBand and cAut belong to the block, so they
        // are not sent when both fields are empty.
        if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
            add(T::tcStr, "P28", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento");
            add(T::tcStr, "P29", "UFPag", 2, 2, 1, p.UFPag,
                "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
            add(T::tcStr, "P30", "CNPJIF", 14, 14, 0, p.CNPJIF,
                "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente.");
            add(T::tcStr, "P31", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
            add(T::tcStr, "P32", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
        }
        // Independent of the block above: a payment can carry neither, one or both.
        if (!p.CNPJReceb.isEmpty() || !p.UFReceb.isEmpty()) {
            add(T::tcStr, "P28", "CNPJReceb", 14, 14, 1, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
            add(T::tcStr, "P29", "UFReceb", 2, 2, 1, p.UFReceb,
                "UF do CNPJ do estabelecimento beneficiário do pagamento.");
        }
    }
    if (d.detPag().Count() > 100)
        alertaMaximo(QStringLiteral("detPag"), 100);
}

// Starts the name with the batch number for some types and with the access key for others. Types
// outside the switch, such as teInsucessoEntregaNFe and teConcFinanceira, raise EventoException,
// so callers must expect it.
QString TEventoNFe::ObterNomeArquivo(TdznTpEvento tipoEvento) const
{
    // The first event supplies the key for the whole batch. With no events it is empty and the
    // name begins with the dash, as in "-ped-epec.xml".
    const QString chave = FEvento.Count() > 0 ? FEvento[0].InfEvento.chNFe : QString();
    const QString lote = QString::number(idLote);
    switch (tipoEvento) {
    case teCCe: return lote + QStringLiteral("-cce.xml");
    // Both kinds of cancellation share a suffix: batch 7 gives "7-can-eve.xml".
    case teCancelamento:
    case teCancSubst: return lote + QStringLiteral("-can-eve.xml");
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + QStringLiteral("-man-des.xml");
    case teEPECNFe: return chave + QStringLiteral("-ped-epec.xml");
    case tePedProrrog1:
    case tePedProrrog2: return chave + QStringLiteral("-ped-prorr.xml");
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + QStringLiteral("-can-prorr.xml");
    case teComprEntregaNFe: return chave + QStringLiteral("-comp-entr.xml");
    case teCancComprEntregaNFe: return chave + QStringLiteral("-can-entr.xml");
    case teAtorInteressadoNFe: return chave + QStringLiteral("-ator-inter.xml");
    default: throw EventoException(QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

// A file that cannot be opened raises an exception, while content the reader rejects is reported
// by a false result. The file is expected in UTF-8.
bool TEventoNFe::LerXML(const QString &CaminhoArquivo)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::EDAZuException(QStringLiteral("Arquivo não encontrado: ") + CaminhoArquivo);
    return LerXMLFromString(QString::fromUtf8(f.readAll()));
}

// Appends one item whatever the outcome. After a false result, that item still holds the XML text
// and whatever the reader had filled.
bool TEventoNFe::LerXMLFromString(const QString &AXML)
{
    TRetEventoNFe leitor;
    leitor.XmlRetorno = AXML;
    const bool ok = leitor.LerXml();

    // The reference points into FEvento; nothing else is added to the list while it is in use.
    TInfEventoCollectionItem &item = FEvento.New();
    item.XML = AXML;
    // CopiarEvento works between collection items and the reader is not one, so its header fields
    // and signature are gathered in this temporary item first.
    TInfEventoCollectionItem origem;
    // The reader's event, detail lists and signature, copied through the setters.
    {
        const TInfEvento &a = leitor.InfEvento;
        TInfEvento &b = origem.InfEvento;
        b.id = a.id;
        b.SetcOrgao(a.cOrgao());
        b.tpAmb = a.tpAmb;
        b.CNPJ = a.CNPJ;
        b.chNFe = a.chNFe;
        b.dhEvento = a.dhEvento;
        b.tpEvento = a.tpEvento;
        b.nSeqEvento = a.nSeqEvento;
        b.versaoEvento = a.versaoEvento;
    }
    origem.signature.Assign(leitor.signature);
    origem.XML = AXML;
    // Runs before the detail fields are filled: origem's detEvento is still empty, and copying it
    // afterwards could overwrite them.
    CopiarEvento(origem, item);
    // Detail fields the reader fills.
    {
        const TDetEvento &x = leitor.InfEvento.detEvento;
        TDetEvento &y = item.InfEvento.detEvento;
        y.versao = x.versao;
        y.descEvento = x.descEvento;
        y.xCorrecao = x.xCorrecao;
        y.SetxCondUso(x.xCondUso());
        y.nProt = x.nProt;
        y.xJust = x.xJust;
        y.cOrgaoAutor = x.cOrgaoAutor;
        y.tpAutor = x.tpAutor;
        y.verAplic = x.verAplic;
        y.dhEmi = x.dhEmi;
        y.tpNF = x.tpNF;
        y.IE = x.IE;
        y.dest = x.dest;
        y.vNF = x.vNF;
        y.vICMS = x.vICMS;
        y.vST = x.vST;
        y.dhEntrega = x.dhEntrega;
        y.nDoc = x.nDoc;
        y.xNome = x.xNome;
        y.latGPS = x.latGPS;
        y.longGPS = x.longGPS;
        y.hashComprovante = x.hashComprovante;
        y.dhHashComprovante = x.dhHashComprovante;
        y.nProtEvento = x.nProtEvento;
        y.tpAutorizacao = x.tpAutorizacao;
        // Carries over just the first entry, in line with the limit of one that gerarDetalhe
        // applies to autXML when writing.
        if (x.autXML().Count() > 0)
            y.autXML().New().CNPJCPF = x.autXML()[0].CNPJCPF;
        y.dhTentativaEntrega = x.dhTentativaEntrega;
        y.nTentativa = x.nTentativa;
        y.tpMotivo = x.tpMotivo;
        y.xJustMotivo = x.xJustMotivo;
        y.hashTentativaEntrega = x.hashTentativaEntrega;
        y.dhHashTentativaEntrega = x.dhHashTentativaEntrega;
    }
    // Filled when the text also contains the service's answer to the event. Only the first answer
    // is taken; without one, RetInfEvento stays as CopiarEvento left it.
    if (leitor.retEvento.Count() > 0) {
        const TRetInfEvento &r = leitor.retEvento[0].RetInfEvento;
        TRetInfEvento &t = item.RetInfEvento;
        t.Id = r.Id;
        t.tpAmb = r.tpAmb;
        t.verAplic = r.verAplic;
        t.cOrgao = r.cOrgao;
        t.cStat = r.cStat;
        t.xMotivo = r.xMotivo;
        t.chNFe = r.chNFe;
        t.tpEvento = r.tpEvento;
        t.xEvento = r.xEvento;
        t.nSeqEvento = r.nSeqEvento;
        t.cOrgaoAutor = r.cOrgaoAutor;
        t.CNPJDest = r.CNPJDest;
        t.emailDest = r.emailDest;
        t.dhRegEvento = r.dhRegEvento;
        t.nProt = r.nProt;
        t.XML = r.XML;
    }
    return ok;
}

} // namespace nfe
