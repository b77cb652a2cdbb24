// NF-e events: the model's rules, the request writer over every event type (elements in order,
// signed, valid against the generic and the detail schemas, verified by xmlsec1), the writer's
// alerts, and the reply reader.
#include "msg_Apoio.h"

#include "dfe_base/DAZuXmlDocument.h"
#include "nfe_model/TDAZuObjectList.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznEventoNFe.h"
#include "nfe_services/dznRetEnvEventoNFe.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using namespace nfe;
using nfe_teste::Assinador;
using nfe_teste::dadoTeste;
using enum dfe::TdznTpEvento;

namespace {

// Access keys of 44 digits: state 35, year and month 2405, 14 digits for the issuer, model 55 or
// 65, series, number, emission type, code and check digit. The tests rely on these positions, as
// with the state, the model and the issuer, so a changed key needs a new check digit.
const QString kChave55 = QStringLiteral("35240511222333000181550010000000101123456781");
const QString kChave55b = QStringLiteral("35240511222333000181550010000000111123456797");
const QString kChave65 = QStringLiteral("35240511222333000181650010000000131123456719");
// The issuer field holds a CPF padded with zeros to 14 digits, 00012345678909.
const QString kChaveCPF = QStringLiteral("35240500012345678909559200000000151123456736"); // series 920
const QString kHash28 = QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1Q=");

Assinador &assinador()
{
    // Created on the first call and then shared by the tests, so they all sign with the same
    // object.
    static Assinador a;
    return a;
}

QDateTime quando(int h, int m = 0)
{
    // The value carries no UTC offset of its own. An offset seen in the written XML, such as
    // -03:00, was therefore chosen by the writer.
    return QDateTime(QDate(2024, 5, 11), QTime(h, m, 0));
}

// Fills what each event needs apart from its details. The CNPJ is given with punctuation, so the
// writer has to reduce it to digits. cOrgao is left unset on purpose, so it comes from the first
// two digits of the key, 35 for these keys.
void base(TInfEventoCollectionItem &item, TdznTpEvento tipo, const QString &chave = kChave55)
{
    TInfEvento &e = item.InfEvento;
    e.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    e.CNPJ = QStringLiteral("11.222.333/0001-81");
    e.chNFe = chave;
    e.dhEvento = quando(9);
    e.tpEvento = tipo;
    e.nSeqEvento = 1;
}

// Local names of the children of a node, in order.
QStringList filhos(dfe::TDAZuXmlNode *no)
{
    // A null node gives an empty list, so a missing element shows up as a failed comparison and
    // not as a crash.
    QStringList r;
    if (no)
        for (const auto &f : no->Childrens())
            r << f->LocalName();
    return r;
}

// The request with each evento signed in place.
QByteArray assinarEventos(const QString &envio)
{
    // Copies the batch piece by piece: the text before an evento goes through as it is, the evento
    // itself goes through the signer, and pos then moves past it. The text after the last one is
    // added at the end. Without an evento the request comes back unchanged.
    QString saida;
    int pos = 0;
    for (;;) {
        // The trailing space keeps the match to the opening tag of evento itself, which always has
        // attributes in the writer's output checked here.
        const int ini = envio.indexOf(QLatin1String("<evento "), pos);
        if (ini < 0)
            break;
        // 9 is the length of the closing tag, so that fim points just past it.
        const int fim = envio.indexOf(QLatin1String("</evento>"), ini) + 9;
        saida += envio.mid(pos, ini - pos);
        saida += QString::fromUtf8(assinador().assinar(envio.mid(ini, fim - ini), QStringLiteral("evento"),
                                                       QStringLiteral("infEvento")));
        pos = fim;
    }
    saida += envio.mid(pos);
    return saida.toUtf8();
}

// One row for each kind of event: the key and type to write, the schema of its detail, the
// children expected and the function that fills them in.
struct CasoEvento {
    const char *nome;
    TdznTpEvento tipo;
    QString chave;
    const char *xsdDetalhe;
    QStringList elementos; // detEvento children after descEvento
    // Null when the event has no details to fill; the caller tests it before calling.
    std::function<void(TDetEvento &)> preencher;
};

// The table that drives the writer test. Supporting a new event type means adding a row here, with
// its elements in the order the schema asks for.
std::vector<CasoEvento> casos()
{
    return {
        {"cce", teCCe, kChave55, "e110110_v1.00.xsd", {"xCorrecao", "xCondUso"},
         [](TDetEvento &d) {
             // The ampersand is there to exercise escaping: written raw, it would make the request
             // malformed and the parse in the test would fail.
             d.xCorrecao = QStringLiteral("Correcao do endereco de entrega & numero");
             // An empty argument selects the standard correction letter text, which is why
             // xCondUso is among the elements expected.
             d.SetxCondUso(QString());
         }},
        {"cancelamento", teCancelamento, kChave55, "e110111_v1.00.xsd", {"nProt", "xJust"},
         [](TDetEvento &d) {
             d.nProt = QStringLiteral("135240000000001");
             d.xJust = QStringLiteral("Cancelamento por erro de digitacao");
         }},
        {"cancSubst", teCancSubst, kChave65, "e110112_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "nProt", "xJust", "chNFeRef"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = TdznTipoAutor::taFisco; // always written as "1"
             d.verAplic = QStringLiteral("VANTORA1");
             d.nProt = QStringLiteral("135240000000002");
             d.xJust = QStringLiteral("Substituida por outra NFC-e");
             d.chNFeRef = QStringLiteral("35240511222333000181650010000000141123456724");
         }},
        {"confirmacao", teManifDestConfirmacao, kChave55, "e210200_v1.00.xsd", {}, nullptr},
        {"ciencia", teManifDestCiencia, kChave55, "e210210_v1.00.xsd", {}, nullptr},
        {"desconhecimento", teManifDestDesconhecimento, kChave55, "e210220_v1.00.xsd", {}, nullptr},
        {"naoRealizada", teManifDestOperNaoRealizada, kChave55, "e210240_v1.00.xsd", {"xJust"},
         [](TDetEvento &d) { d.xJust = QStringLiteral("Mercadoria nao foi entregue"); }},
        {"epec55", teEPECNFe, kChave55, "e110140NFe_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "dhEmi", "tpNF", "IE", "dest"},
         [](TDetEvento &d) {
             // tpAutor is not filled in, yet it is expected in the output, so the default has to
             // be written. The list ends at dest although vNF and vICMS are set: for model 55 they
             // are not direct children of detEvento.
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.dhEmi = quando(8, 30);
             d.tpNF = dfe::TdznTipoNFe::tnSaida;
             d.IE = QStringLiteral("110042490114");
             d.dest.UF = QStringLiteral("SP");
             d.dest.CNPJCPF = QStringLiteral("11.444.777/0001-61");
             d.vNF = core::Currency::fromString(QStringLiteral("150.00"));
             d.vICMS = core::Currency::fromString(QStringLiteral("27.00"));
         }},
        {"epec65", teEPECNFe, kChave65, "e110140NFCe_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "dhEmi", "tpNF", "IE", "dest", "vNF", "vICMS"},
         [](TDetEvento &d) {
             // For model 65 the two amounts follow dest as direct children of detEvento, unlike
             // the model 55 case above. The recipient is a CPF here, given with punctuation.
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.dhEmi = quando(8, 30);
             d.tpNF = dfe::TdznTipoNFe::tnSaida;
             d.IE = QStringLiteral("110042490114");
             d.dest.UF = QStringLiteral("SP");
             d.dest.CNPJCPF = QStringLiteral("123.456.789-09");
             d.vNF = core::Currency::fromString(QStringLiteral("45.9"));
             d.vICMS = core::Currency::fromString(QStringLiteral("8.26"));
         }},
        {"pedProrrog", tePedProrrog1, kChave55, "e111500_v1.00.xsd", {"nProt", "itemPedido", "itemPedido"},
         [](TDetEvento &d) {
             // Two items are added, and the expected list names itemPedido twice: each item is an
             // element of its own, with no wrapper around them.
             d.nProt = QStringLiteral("135240000000001");
             auto &a = d.itemPedido().New();
             a.numItem = 1;
             a.qtdeItem = core::Currency::fromString(QStringLiteral("10.5"));
             auto &b = d.itemPedido().New();
             b.numItem = 2;
             b.qtdeItem = core::Currency::fromInt(3);
         }},
        {"canPedProrrog", teCanPedProrrog1, kChave55, "e111502_v1.00.xsd", {"idPedidoCancelado", "nProt"},
         [](TDetEvento &d) {
             // Names the request being cancelled by its event identifier: ID, the type 111500, the
             // key and the sequence 01. This is the same form the writer gives to the id of an
             // event.
             d.idPedidoCancelado = QStringLiteral("ID111500") + kChave55 + QStringLiteral("01");
             d.nProt = QStringLiteral("135240000000009");
         }},
        {"comprEntrega", teComprEntregaNFe, kChave55, "e110130_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "dhEntrega", "nDoc", "xNome", "latGPS", "longGPS", "hashComprovante",
          "dhHashComprovante"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.dhEntrega = quando(15);
             d.nDoc = QStringLiteral("12345678909");
             d.xNome = QStringLiteral("Maria Recebedora");
             // Negative coordinates with different numbers of decimals; the detail schema checks
             // how they are written.
             d.latGPS = -23.55052;
             d.longGPS = -46.633308;
             d.hashComprovante = kHash28;
             d.dhHashComprovante = quando(15, 1);
         }},
        {"cancComprEntrega", teCancComprEntregaNFe, kChave55, "e110131_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "nProtEvento"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.nProtEvento = QStringLiteral("135240000000300");
         }},
        {"atorInteressado", teAtorInteressadoNFe, kChave55, "e110150_v1.00.xsd",
         {"cOrgaoAutor", "tpAutor", "verAplic", "autXML", "tpAutorizacao", "xCondUso"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = TdznTipoAutor::taEmpresaEmitente;
             d.verAplic = QStringLiteral("VANTORA1");
             d.autXML().New().CNPJCPF = QStringLiteral("11444777000161");
             // Giving the permission is what brings xCondUso into the expected list. The event
             // written without it in TextosEFormatosDoDetalhe has no such element.
             d.tpAutorizacao = TAutorizacao::taPermite;
         }},
        {"insucessoEntrega", teInsucessoEntregaNFe, kChave55, "e110192_v1.00.xsd",
         {"cOrgaoAutor", "verAplic", "dhTentativaEntrega", "nTentativa", "tpMotivo", "xJustMotivo", "latGPS",
          "longGPS", "hashTentativaEntrega", "dhHashTentativaEntrega"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.dhTentativaEntrega = quando(16);
             // Must not be zero for the element to appear, since a zero attempt number is left
             // out.
             d.nTentativa = 1;
             // tmOutro is the reason that makes xJustMotivo appear; with another reason the text
             // is not written.
             d.tpMotivo = TtpMotivo::tmOutro;
             d.xJustMotivo = QStringLiteral("Endereco de entrega nao localizado");
             d.latGPS = -23.5;
             d.longGPS = -46.6;
             d.hashTentativaEntrega = kHash28;
             d.dhHashTentativaEntrega = quando(16, 5);
             // Not written as an element, as the expected list shows. It chooses the UTC offset of
             // the attempt's date and time.
             d.UF = QStringLiteral("SP");
         }},
        {"cancInsucessoEntrega", teCancInsucessoEntregaNFe, kChave55, "e110193_v1.00.xsd",
         {"cOrgaoAutor", "verAplic", "nProtEvento"},
         [](TDetEvento &d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("VANTORA1");
             d.nProtEvento = QStringLiteral("135240000000301");
         }},
        {"concFinanceira", teConcFinanceira, kChave55, "e110750_v1.00.xsd", {"verAplic", "detPag"},
         [](TDetEvento &d) {
             d.verAplic = QStringLiteral("VANTORA1");
             // The payment fields all go inside detPag, so the expected list shows a single detPag
             // after verAplic.
             auto &p = d.detPag().New();
             p.indPag = TdznIndicadorPagamento::ipVista;
             p.tPag = TdznFormaPagamento::fpCartaoCredito;
             p.vPag = core::Currency::fromInt(150);
             p.dPag = quando(10);
             p.CNPJPag = QStringLiteral("11222333000181");
             p.UFPag = QStringLiteral("SP");
             p.CNPJIF = QStringLiteral("11444777000161");
             p.tBand = TdznBandeiraCartao::bcVisa;
             p.cAut = QStringLiteral("A1B2C3");
         }},
        {"cancConcFinanceira", teCancConcFinanceira, kChave55, "e110751_v1.00.xsd", {"verAplic", "nProtEvento"},
         [](TDetEvento &d) {
             d.verAplic = QStringLiteral("VANTORA1");
             d.nProtEvento = QStringLiteral("135240000000302");
         }},
    };
}

} // namespace

// ---------------------------------------------------------------- model

TEST(EvtModelo, OrgaoDescricoesEListas)
{
    TInfEvento e;
    // Without a key there is no state to take, so the result is 0. With one it is the first two
    // digits, 35, until SetcOrgao gives a value that wins over the key.
    EXPECT_EQ(e.cOrgao(), 0);
    e.chNFe = kChave55;
    EXPECT_EQ(e.cOrgao(), 35);
    e.SetcOrgao(91);
    EXPECT_EQ(e.cOrgao(), 91);

    // The code does not identify the type: 110112 belongs to both teEncerramento and teCancSubst,
    // which differ only in their texts. The last rows cover types without texts, where the
    // description is empty and the title falls back to "Não Definido", even when a code exists, as
    // with 610110.
    struct {
        TdznTpEvento tipo;
        const char *codigo, *desc, *titulo;
    } tabela[] = {
        {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {teEncerramento, "110112", "Encerramento", "ENCERRAMENTO"},
        {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
        {teCTeAutorizado, "000000", "CT-e Autorizado", "CT-e Autorizado"},
        {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
        {teCancConcFinanceira, "110751", "Cancelamento Conciliação Financeira", "Cancelamento Conciliação Financeira"},
        {teNaoMapeado, "-99999", "", "Não Definido"},
        {tePrestDesacordo, "610110", "", "Não Definido"},
    };
    for (const auto &t : tabela) {
        e.tpEvento = t.tipo;
        EXPECT_EQ(e.TipoEvento(), QString::fromUtf8(t.codigo)) << t.codigo;
        EXPECT_EQ(e.DescEvento(), QString::fromUtf8(t.desc)) << t.codigo;
        EXPECT_EQ(TInfEvento::DescricaoTipoEvento(t.tipo), QString::fromUtf8(t.titulo)) << t.codigo;
    }

    TDetEvento d;
    EXPECT_EQ(d.xCondUso(), QString());
    // Setting an empty text is not the same as never setting it: before the call the value is
    // empty, after it the standard text is in place.
    d.SetxCondUso(QString());
    EXPECT_EQ(d.xCondUso(), XCondUsoCartaCorrecao);
    d.SetxCondUso(QStringLiteral("Outro texto"));
    EXPECT_EQ(d.xCondUso(), QStringLiteral("Outro texto"));

    TInfEventoCollection lote;
    EXPECT_EQ(lote.Count(), 0);
    lote.New();
    // The list has one item, at index 0, so 1 is the first index out of range and must raise.
    EXPECT_THROW(lote.Items(1), EListError);
}

// ---------------------------------------------------------------- writer over every type

TEST(EvtEscrita, CadaTipoTemSeusElementosAssinaEValida)
{
    for (const CasoEvento &c : casos()) {
        // Puts the case name in each failure message below, since all rows share the same checks.
        SCOPED_TRACE(c.nome);
        TEventoNFe w;
        w.idLote = 42;
        TInfEventoCollectionItem &item = w.Evento().New();
        base(item, c.tipo, c.chave);
        if (c.preencher)
            c.preencher(item.InfEvento.detEvento);
        ASSERT_TRUE(w.GerarXml());
        // A complete event must raise no alert. GerarXml can return true with alerts present, so
        // its result alone would not show one.
        EXPECT_TRUE(w.ListaDeAlertas().isEmpty()) << w.ListaDeAlertas().join('\n').toStdString();
        const QString envio = w.XmlEnvio();
        EXPECT_FALSE(envio.contains(QLatin1Char('\n')));
        // ID, six digits of type, the 44 of the key and a two-digit sequence: 54 characters in
        // all. The writer stores it in the item, where the signature reference can be matched
        // against it.
        EXPECT_EQ(item.InfEvento.id, QStringLiteral("ID") + item.InfEvento.TipoEvento() + c.chave + QStringLiteral("01"));

        dfe::TDAZuXmlDocument doc;
        doc.LoadFromXml(envio);
        ASSERT_TRUE(doc.Root());
        EXPECT_EQ(filhos(doc.Root()), QStringList({"idLote", "evento"}));
        // Item 1 is the evento, since the check above has just fixed idLote as item 0.
        dfe::TDAZuXmlNode *inf = doc.Root()->Childrens().Items(1)->Childrens().FindAnyNs("infEvento");
        // Exact order matters because the schema defines a sequence. The CNPJ element shows that
        // the author was written as a company and not as a CPF.
        EXPECT_EQ(filhos(inf), QStringList({"cOrgao", "tpAmb", "CNPJ", "chNFe", "dhEvento", "tpEvento", "nSeqEvento",
                                            "verEvento", "detEvento"}));
        QStringList esperado{"descEvento"};
        esperado += c.elementos;
        EXPECT_EQ(filhos(inf->Childrens().FindAnyNs("detEvento")), esperado);

        // Signing comes before validation, since the batch schema expects each evento to carry its
        // signature.
        const QByteArray assinado = assinarEventos(envio);
        EXPECT_EQ(assinador().validar(assinado, "envEvento_v1.00.xsd"), "") << assinado.constData();
        const int ini = assinado.indexOf("<detEvento ");
        // 12 is the length of the closing tag. The detail is cut out because it has a schema of
        // its own, apart from the generic one of the batch.
        const int fim = assinado.indexOf("</detEvento>") + 12;
        QByteArray detalhe = assinado.mid(ini, fim - ini);
        // The namespace was declared on an ancestor, which the cut left behind. Without declaring
        // it again the fragment would belong to no namespace and fail its schema.
        detalhe.replace("<detEvento ", "<detEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" ");
        EXPECT_EQ(assinador().validar(detalhe, QString::fromLatin1(c.xsdDetalhe)), "") << detalhe.constData();
        QByteArray saida;
        // The exit code 0 means that the signature verified; the tool's output is kept for the
        // failure message.
        EXPECT_EQ(assinador().xmlsec(assinado, QStringLiteral("infEvento"), &saida), 0) << saida.constData();
    }
}

TEST(EvtEscrita, TextosEFormatosDoDetalhe)
{
    // The order of the four events is part of the test. The first cancellation comes before the
    // interested-party event and loses its accents, while the last comes after it and keeps them.
    // Moving either one would change the expected text.
    TEventoNFe w;
    w.idLote = 7;
    TInfEventoCollectionItem &a = w.Evento().New();
    base(a, teCancelamento);
    a.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
    a.InfEvento.detEvento.xJust = QStringLiteral("Cancelamento por erro de digitação");
    TInfEventoCollectionItem &b = w.Evento().New();
    base(b, teInsucessoEntregaNFe, kChave55b);
    // 91 replaces the 35 of the key in this event alone.
    b.InfEvento.SetcOrgao(91);
    TDetEvento &d = b.InfEvento.detEvento;
    d.cOrgaoAutor = 35;
    d.verAplic = QStringLiteral("V1");
    d.dhTentativaEntrega = quando(16);
    // The attempt's offset follows this state, giving -04:00, although the same event has 91 as
    // its cOrgao.
    d.UF = QStringLiteral("AM");
    d.tpMotivo = TtpMotivo::tmRecusa;
    d.xJustMotivo = QStringLiteral("nao vai porque o motivo nao e outro");
    d.hashTentativaEntrega = kHash28;
    TInfEventoCollectionItem &c = w.Evento().New();
    base(c, teAtorInteressadoNFe);
    c.InfEvento.detEvento.verAplic = QStringLiteral("V1");
    c.InfEvento.detEvento.autXML().New().CNPJCPF = QStringLiteral("11444777000161");
    TInfEventoCollectionItem &e = w.Evento().New();
    // This event has no protocol number, and GerarXml must still return true: incomplete details
    // lead to alerts and do not stop the writing.
    base(e, teCancelamento);
    e.InfEvento.detEvento.xJust = QStringLiteral("Justificativa posterior com acentuação");
    ASSERT_TRUE(w.GerarXml());
    const QString x = w.XmlEnvio();
    // Pins the start of the request, including the namespace repeated on evento. assinarEventos
    // and the fixture below cut the text at that opening tag, so both depend on this form.
    EXPECT_TRUE(x.startsWith(QLatin1String("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                           "<idLote>7</idLote><evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                           "versao=\"1.00\"><infEvento Id=\"ID110111")));
    EXPECT_TRUE(x.contains(QLatin1String("<dhEvento>2024-05-11T09:00:00-03:00</dhEvento>")));
    EXPECT_TRUE(x.contains(QLatin1String("<xJust>Cancelamento por erro de digitacao</xJust>"))); // accents removed
    EXPECT_TRUE(x.contains(QLatin1String("<cOrgao>91</cOrgao>")));
    EXPECT_TRUE(x.contains(QLatin1String("<dhTentativaEntrega>2024-05-11T16:00:00-04:00</dhTentativaEntrega>")));
    EXPECT_FALSE(x.contains(QLatin1String("nTentativa"))); // zero: left out
    EXPECT_FALSE(x.contains(QLatin1String("latGPS")));
    EXPECT_FALSE(x.contains(QLatin1String("xJustMotivo"))); // only for tmOutro
    EXPECT_TRUE(x.contains(QLatin1String("<tpMotivo>2</tpMotivo>")));
    EXPECT_FALSE(x.contains(QLatin1String("<xCondUso>"))); // no permission given
    // After the interested-party event the accents stay for the rest of the batch.
    EXPECT_TRUE(x.contains(QStringLiteral("<xJust>Justificativa posterior com acentuação</xJust>")));
    // The option is still off after the writing, so a later GerarXml on the same writer starts
    // with accents kept.
    EXPECT_FALSE(w.Opcoes().RetirarAcentos);
}

TEST(EvtEscrita, AlertasSemPararAEscrita)
{
    TEventoNFe w;
    // One event more than the 20 a batch may hold. Each has its own sequence number, and the other
    // fields are complete, so that the size is the only thing left to report.
    for (int i = 0; i < 21; ++i) {
        TInfEventoCollectionItem &it = w.Evento().New();
        base(it, teCancelamento);
        it.InfEvento.nSeqEvento = i + 1;
        it.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
        it.InfEvento.detEvento.xJust = QStringLiteral("Cancelamento por erro de digitacao");
    }
    w.idLote = 1;
    w.GerarXml();
    // The excess is reported but not cut: all 21 are in the text, and it is for the caller to look
    // at the alerts before sending.
    EXPECT_EQ(w.XmlEnvio().count(QLatin1String("<evento ")), 21);
    ASSERT_EQ(w.ListaDeAlertas().size(), 1);
    EXPECT_TRUE(w.ListaDeAlertas()[0].contains(
        QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo 20")));
    w.Evento().Items(20).InfEvento.chNFe.clear();
    w.Evento().Clear();
    TInfEventoCollectionItem &s = w.Evento().New();
    base(s, teCancelamento);
    s.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
    s.InfEvento.detEvento.xJust = QStringLiteral("Cancelamento por erro de digitacao");
    // Each GerarXml starts a new list of alerts, so the one about the count does not survive from
    // the earlier call.
    w.GerarXml();
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty());

    // An empty key: a 10-character identifier and its alerts; the event is written all the same.
    s.InfEvento.chNFe.clear();
    s.InfEvento.CNPJ = QStringLiteral("11222333000181");
    w.GerarXml();
    // With no key the parts left are ID, 110111 and 01.
    EXPECT_EQ(s.InfEvento.id, QStringLiteral("ID11011101"));
    const QString alertas = w.ListaDeAlertas().join('\n');
    EXPECT_TRUE(alertas.contains(QStringLiteral("ID de Evento inválido")));
    EXPECT_TRUE(alertas.contains(QStringLiteral("Chave de NFe inválida")));
    // The required element is written empty and not left out, so the gap is visible in the text.
    EXPECT_TRUE(w.XmlEnvio().contains(QLatin1String("<chNFe></chNFe>")));
}

TEST(EvtEscrita, AutorTiradoDaChave)
{
    // With no author given, digits 7 to 20 of the key supply one. 11222333000181 is written as a
    // CNPJ. In the series 920 key the field 00012345678909 gives the CPF 12345678909 for a
    // cancellation, but for the recipient's acknowledgement all 14 digits are written as a CNPJ.
    struct {
        TdznTpEvento tipo;
        QString chave;
        const char *esperado;
    } casos[] = {
        {teCancelamento, kChave55, "<CNPJ>11222333000181</CNPJ>"},
        {teCancelamento, kChaveCPF, "<CPF>12345678909</CPF>"},
        {teManifDestCiencia, kChaveCPF, "<CNPJ>00012345678909</CNPJ>"},
    };
    for (const auto &c : casos) {
        TEventoNFe w;
        TInfEventoCollectionItem &it = w.Evento().New();
        base(it, c.tipo, c.chave);
        // base has just filled the author in, and the key is used only when this field is empty.
        it.InfEvento.CNPJ.clear();
        w.GerarXml();
        EXPECT_TRUE(w.XmlEnvio().contains(QLatin1String(c.esperado))) << c.esperado << " " << w.XmlEnvio().toStdString();
    }
}

TEST(EvtEscrita, EPECDeNFCeSemDestinatario)
{
    // Nothing of dest is filled in, so the whole group has to disappear. vICMS is not set either,
    // but it is written as 0.00: an amount is required where a recipient is optional.
    TEventoNFe w;
    TInfEventoCollectionItem &it = w.Evento().New();
    base(it, teEPECNFe, kChave65);
    TDetEvento &d = it.InfEvento.detEvento;
    d.cOrgaoAutor = 35;
    d.verAplic = QStringLiteral("V1");
    d.dhEmi = quando(8);
    d.IE = QStringLiteral("110042490114");
    d.vNF = core::Currency::fromInt(10);
    w.GerarXml();
    EXPECT_FALSE(w.XmlEnvio().contains(QLatin1String("<dest>")));
    EXPECT_TRUE(w.XmlEnvio().contains(QLatin1String("</IE><vNF>10.00</vNF><vICMS>0.00</vICMS></detEvento>")));
}

TEST(EvtEscrita, NomesDeArquivo)
{
    // The argument decides the ending, not the type of the event in the list, which stays a
    // cancellation throughout. Some names start with the batch number, 123, and others with the
    // key of the event, which is why one event has to be present.
    TEventoNFe w;
    w.idLote = 123;
    base(w.Evento().New(), teCancelamento);
    EXPECT_EQ(w.ObterNomeArquivo(teCCe), QStringLiteral("123-cce.xml"));
    EXPECT_EQ(w.ObterNomeArquivo(teCancSubst), QStringLiteral("123-can-eve.xml"));
    EXPECT_EQ(w.ObterNomeArquivo(teManifDestCiencia), QStringLiteral("123-man-des.xml"));
    EXPECT_EQ(w.ObterNomeArquivo(teEPECNFe), kChave55 + QStringLiteral("-ped-epec.xml"));
    EXPECT_EQ(w.ObterNomeArquivo(teAtorInteressadoNFe), kChave55 + QStringLiteral("-ator-inter.xml"));
    // A type with no file name of its own raises instead of returning an empty name.
    EXPECT_THROW(w.ObterNomeArquivo(teConcFinanceira), EventoException);
}

// ---------------------------------------------------------------- reader

TEST(EvtLeitura, RespostaDoLoteComDoisEventos)
{
    TRetEventoNFe r;
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retEnvEvento.xml")));
    ASSERT_TRUE(r.LerXml());
    // Fifteen digits do not fit in 32 bits, hence the qint64 field.
    EXPECT_EQ(r.idLote, 123456789012345LL);
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.cOrgao, 35);
    ASSERT_EQ(r.retEvento.Count(), 2);
    const TRetInfEvento &a = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(a.chNFe, kChave55);
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.tpEvento, teCancelamento);
    EXPECT_EQ(a.nProt, QStringLiteral("135240000000201"));
    EXPECT_EQ(a.CNPJDest, QStringLiteral("99888777000161"));
    EXPECT_EQ(a.emailDest, QStringLiteral("cliente@example.com"));
    // The date compares equal to a value without an offset because the reader ignores the one in
    // the text.
    EXPECT_EQ(a.dhRegEvento, quando(9));
    // Each result keeps its own piece of the XML, starting at infEvento, beside the decoded
    // fields.
    EXPECT_TRUE(a.XML.startsWith("<infEvento"));
    const TRetInfEvento &b = r.retEvento[1].RetInfEvento;
    EXPECT_EQ(b.chNFe, kChave55b);
    EXPECT_EQ(b.cStat, 136);
    EXPECT_EQ(b.tpEvento, teCCe);
    EXPECT_EQ(b.CNPJDest, QStringLiteral("12345678909")); // from CPFDest
    EXPECT_EQ(b.nSeqEvento, 2);

    TRetEventoNFe rej;
    rej.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retEnvEvento-rejeitado.xml")));
    // A rejected batch is still a reply that was read correctly. LerXml tells whether the text
    // could be read, and cStat tells what the authority decided; callers need to look at both.
    ASSERT_TRUE(rej.LerXml());
    EXPECT_EQ(rej.cStat, 489);
    EXPECT_EQ(rej.xMotivo, QStringLiteral("Rejeicao: CNPJ informado invalido"));
    EXPECT_EQ(rej.retEvento.Count(), 0);

    TRetEventoNFe epec;
    epec.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retEnvEvento-epec.xml")));
    ASSERT_TRUE(epec.LerXml());
    ASSERT_EQ(epec.retEvento.Count(), 1);
    const TRetchNFePendCollection &pend = epec.retEvento[0].RetInfEvento.chNFePend;
    // Stops before the indexed reads below, which would be out of range on a shorter list.
    ASSERT_EQ(pend.Count(), 3);
    EXPECT_EQ(pend[0].ChavePend, kChave55b);
    EXPECT_EQ(pend[2].ChavePend, kChave65);

    TRetEventoNFe vazio;
    // Nothing was assigned to XmlRetorno, so this is the empty reply.
    EXPECT_FALSE(vazio.LerXml());
    // Well formed and with an accepted root name, but it has no evento and its retEvento is empty:
    // the right root alone does not make the read succeed.
    vazio.XmlRetorno = QStringLiteral("<procEventoNFe versao=\"1.00\"><retEvento/></procEventoNFe>");
    EXPECT_FALSE(vazio.LerXml());
}

// A signed cancellation and its processed form, as the authority would return them.
class EvtProcessado : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The order matters, since procEvento joins the two
    // texts built before it.
    void SetUp() override
    {
        eventoAssinado = assinado(1);
        const QString ret = QString::fromUtf8(dadoTeste(QStringLiteral("retEnvEvento.xml")));
        const int ri = ret.indexOf(QLatin1String("<retEvento "));
        // Takes the first of the two results in the sample, which answers a cancellation of the
        // same key. 12 is the length of the closing tag.
        retEvento = ret.mid(ri, ret.indexOf(QLatin1String("</retEvento>")) + 12 - ri);
        procEvento = QStringLiteral("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">") +
                     eventoAssinado + retEvento + QStringLiteral("</procEventoNFe>");
    }
    // Writes a batch with one cancellation and returns only its signed evento, without the
    // envEvento around it. Different values of seq give different identifiers, so two events can
    // stand in one document.
    static QString assinado(int seq)
    {
        TEventoNFe w;
        TInfEventoCollectionItem &it = w.Evento().New();
        base(it, teCancelamento);
        it.InfEvento.nSeqEvento = seq;
        it.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
        it.InfEvento.detEvento.xJust = QStringLiteral("Cancelamento por erro de digitacao");
        w.GerarXml();
        const QString envio = w.XmlEnvio();
        const int ini = envio.indexOf(QLatin1String("<evento "));
        return QString::fromUtf8(assinador().assinar(
            envio.mid(ini, envio.indexOf(QLatin1String("</evento>")) + 9 - ini), "evento", "infEvento"));
    }
    // The signed event, the authority's result for it, and the two joined in a procEventoNFe.
    QString eventoAssinado, retEvento, procEvento;
};

TEST_F(EvtProcessado, EventoEProcessadoLidosDeVolta)
{
    // The same text must satisfy both the generic schema and the one specific to cancellations.
    EXPECT_EQ(assinador().validar(procEvento.toUtf8(), "procEventoNFe_v1.00.xsd"), "");
    EXPECT_EQ(assinador().validar(procEvento.toUtf8(), "procEventoCancNFe_v1.00.xsd"), "");

    TRetEventoNFe ev;
    ev.XmlRetorno = eventoAssinado;
    ASSERT_TRUE(ev.LerXml());
    EXPECT_EQ(ev.InfEvento.chNFe, kChave55);
    EXPECT_EQ(ev.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(ev.InfEvento.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(ev.InfEvento.dhEvento, quando(9));
    EXPECT_EQ(ev.InfEvento.versaoEvento, QStringLiteral("1.00"));
    EXPECT_EQ(ev.InfEvento.detEvento.nProt, QStringLiteral("135240000000001"));
    // A cancellation carries no xCondUso, yet after reading the field holds the standard text,
    // which is what setting an empty value produces.
    EXPECT_EQ(ev.InfEvento.detEvento.xCondUso(), XCondUsoCartaCorrecao);
    // The reference is # followed by the event's id, which ties the signature to this infEvento.
    EXPECT_EQ(ev.signature.URI, QStringLiteral("#") + ev.InfEvento.id);
    EXPECT_EQ(ev.retEvento.Count(), 0);

    TRetEventoNFe proc;
    proc.XmlRetorno = procEvento;
    ASSERT_TRUE(proc.LerXml());
    EXPECT_EQ(proc.InfEvento.detEvento.xJust, QStringLiteral("Cancelamento por erro de digitacao"));
    ASSERT_EQ(proc.retEvento.Count(), 1);
    EXPECT_EQ(proc.retEvento[0].RetInfEvento.nProt, QStringLiteral("135240000000201"));
    // A reader that needs the signature has to be given the evento itself, as above, since here it
    // stays empty although the signed event is inside the text.
    EXPECT_TRUE(proc.signature.URI.isEmpty());

    // The writer loads the processed file: event, signature and result; written again, it verifies.
    TEventoNFe w;
    ASSERT_TRUE(w.LerXMLFromString(procEvento));
    ASSERT_EQ(w.Evento().Count(), 1);
    TInfEventoCollectionItem &it = w.Evento()[0];
    EXPECT_EQ(it.InfEvento.cOrgao(), 35);
    EXPECT_EQ(it.RetInfEvento.cStat, 135);
    EXPECT_EQ(it.RetInfEvento.nProt, QStringLiteral("135240000000201"));
    EXPECT_EQ(it.XML, procEvento);
    EXPECT_TRUE(it.signature.URI.isEmpty()); // kept inside evento, not read from a processed file

    TEventoNFe w2;
    ASSERT_TRUE(w2.LerXMLFromString(eventoAssinado));
    // The precondition of the check that follows: without a loaded signature the rewritten text
    // would have none to verify.
    ASSERT_FALSE(w2.Evento()[0].signature.URI.isEmpty());
    w2.GerarXml();
    // The signature covers the content of infEvento, so it verifies only if reading and writing
    // again reproduce that content without a change.
    EXPECT_EQ(assinador().xmlsec(w2.XmlEnvio().toUtf8(), QStringLiteral("infEvento")), 0) << w2.XmlEnvio().toStdString();

    TEventoNFe w3;
    EXPECT_FALSE(w3.LerXMLFromString(QStringLiteral("<evento")));
    // The item stays in the list after a failed read, so a caller that goes on with the same
    // writer has to remove it.
    EXPECT_EQ(w3.Evento().Count(), 1); // appended all the same
}

TEST_F(EvtProcessado, ConsultaDeProtocoloComDoisEventos)
{
    QString ret = QString::fromUtf8(dadoTeste(QStringLiteral("retConsSitNFe-100.xml")));
    QString segundo = procEvento;
    // The second event has to differ from the first: it is signed again with sequence 2, so its id
    // and signature are its own, and its result gets a protocol ending in 299 instead of 201 so
    // the two can be told apart.
    segundo.replace(eventoAssinado, assinado(2));
    segundo.replace(QLatin1String("135240000000201"), QLatin1String("135240000000299"));
    // Both events go in just before the closing tag, after the content the sample already has; the
    // schema check below confirms that this position is accepted.
    ret.replace(QLatin1String("</retConsSitNFe>"), procEvento + segundo + QStringLiteral("</retConsSitNFe>"));
    EXPECT_EQ(assinador().validar(ret.toUtf8(), "retConsSitNFe_v4.00.xsd"), "");

    TRetConsSitNFe r;
    r.XmlRetorno = ret;
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoNFe().Count(), 2);
    // Each processed event is read by a reader of its own, so its results are in the inner list
    // and index 0 is the single result of that event.
    EXPECT_EQ(r.procEventoNFe()[0].RetEventoNFe.retEvento[0].RetInfEvento.nProt, QStringLiteral("135240000000201"));
    EXPECT_EQ(r.procEventoNFe()[1].RetEventoNFe.retEvento[0].RetInfEvento.nProt, QStringLiteral("135240000000299"));
    EXPECT_EQ(r.procEventoNFe()[1].RetEventoNFe.InfEvento.tpEvento, teCancelamento);
    EXPECT_TRUE(r.procEventoNFe()[0].RetEventoNFe.XML.contains("<procEventoNFe"));

    // A second read replaces the list.
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retConsSitNFe-100.xml")));
    ASSERT_TRUE(r.LerXml());
    // The sample without the inserted text has no events. A read that appended without clearing
    // would still show the two from before.
    EXPECT_EQ(r.procEventoNFe().Count(), 0);
}

TEST(EvtEscrita, ContagensMaximasDasListas)
{
    // Each quantidade is one more than the maximum in its row. The loop below tries the limit
    // itself and then this value: 990 items must give no alert about the count, and 991 must give
    // one.
    struct Caso {
        TdznTpEvento tipo;
        int quantidade;
        const char *maximo;
        std::function<void(TDetEvento &, int)> adicionar;
    } casos[] = {
        {tePedProrrog1, 991, "990",
         [](TDetEvento &d, int n) {
             for (int i = 0; i < n; ++i)
                 d.itemPedido().New().numItem = i + 1;
         }},
        {teAtorInteressadoNFe, 2, "1",
         [](TDetEvento &d, int n) {
             for (int i = 0; i < n; ++i)
                 d.autXML().New().CNPJCPF = QStringLiteral("11444777000161");
         }},
        {teConcFinanceira, 101, "100",
         [](TDetEvento &d, int n) {
             for (int i = 0; i < n; ++i)
                 d.detPag().New().vPag = core::Currency::fromInt(1);
         }},
    };
    for (const Caso &c : casos) {
        for (int n : {c.quantidade - 1, c.quantidade}) {
            TEventoNFe w;
            TInfEventoCollectionItem &it = w.Evento().New();
            base(it, c.tipo);
            c.adicionar(it.InfEvento.detEvento, n);
            w.GerarXml();
            const QString alerta = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") +
                                   QString::fromLatin1(c.maximo);
            // Looks only for the alert about the count, because these items are nearly empty and
            // may raise others at both sizes.
            EXPECT_EQ(w.ListaDeAlertas().join('\n').contains(alerta), n == c.quantidade) << c.maximo << " " << n;
        }
    }
    // The same local time gets its offset from the authority's code: -03:00 for 91 and -04:00 for
    // 13. The clock time itself is not shifted.
    EXPECT_EQ(DataHoraEvento(quando(9), 91), QStringLiteral("2024-05-11T09:00:00-03:00"));
    EXPECT_EQ(DataHoraEvento(quando(9), 13), QStringLiteral("2024-05-11T09:00:00-04:00"));
}
