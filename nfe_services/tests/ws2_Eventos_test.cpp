// Event sending against the fake tax authority: cancellation of an authorised NFC-e, correction
// letters, routing of each event type, batch limits, rejected events and the component's print
// hand-overs. The processed event files are checked with xmllint and xmlsec1.
#include "nfe_services/tests/ws2_Apoio.h"

#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/DAZuNFeEnvEvento.h"
#include "nfe_services/dznEnvEventoNFe.h"

using namespace nfe;
using namespace ws2;
using enum dfe::TdznTpEvento;

namespace {

// Test base for events. autorizar produces a document known to both the fake and the component,
// chave55 a well-formed key that no one has authorised, cce a filled correction letter, and
// conferirArquivo checks what was written. The distinction between the two kinds of key matters:
// once documents are loaded, an event for a key that is not among them is refused.
class ws2_Eventos : public Ws2 {
protected:
    // An NFC-e authorised by the fake; its key.
    QString autorizar(int numero = 123)
    {
        NotaFiscal &n = adicionar(65, numero);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // can't be used in a function that returns one. If the sending fails, the failure is
        // recorded and the test goes on with the key.
        EXPECT_TRUE(c.Enviar(QStringLiteral("1"), false, true));
        return n.NumID();
    }

    static QString chave55(int numero)
    {
        // Everything but the document number is fixed, so each number gives its own repeatable
        // key. The last 44 characters are the bare key, without any prefix the generator puts
        // before it.
        return dfe::GerarChaveAcesso(35, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, numero, 1, 12345678, 55)
            .right(44);
    }

    // Adds the letter to the batch and returns a reference to the event inside it, not to a copy,
    // so a test can still change a field before sending. The reference is good only while the
    // batch keeps that event: Clear on the batch ends it.
    TInfEvento &cce(TEventoNFe &lote, const QString &chave, int seq, const QString &texto)
    {
        TInfEvento &e = lote.Evento().New().InfEvento;
        e.chNFe = chave;
        e.CNPJ = QStringLiteral("11222333000181");
        // The moment is expressed in the time of state 35, not in that of the machine running the
        // test.
        e.dhEvento = nfe::MomentoNaUF(QDateTime::currentDateTime(), 35);
        e.tpEvento = teCCe;
        e.nSeqEvento = seq;
        e.detEvento.xCorrecao = texto;
        // Left empty by the caller, and the files made from these letters must still pass the
        // schema of the correction letter.
        e.detEvento.SetxCondUso(QString());
        return e;
    }

    // Checks a processed event in three ways: against the general schema, against the schema of
    // its own type, and its signature over infEvento. The general one alone would accept a file
    // whose details are wrong for the type. The ASSERT leaves only this helper, so the calling
    // test continues after a missing file.
    void conferirArquivo(const QString &arquivo, const QString &xsdDoTipo)
    {
        SCOPED_TRACE(arquivo.toStdString());
        ASSERT_TRUE(QFile::exists(arquivo));
        QByteArray saida;
        EXPECT_EQ(xmllint(arquivo, QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0) << saida.constData();
        EXPECT_EQ(xmllint(arquivo, xsdDoTipo, &saida), 0) << saida.constData();
        EXPECT_EQ(xmlsec(arquivo, QStringLiteral("infEvento"), &saida), 0) << saida.constData();
    }
};

// Exposes the routing of a batch without sending it.
class Rota : public TNFeEnvEvento {
public:
    using TNFeEnvEvento::TNFeEnvEvento;
    // Runs the same routing step that sending uses, and stops there. Layout, address and version
    // can then be read without any request reaching the fake.
    void definir() { DefinirURL(); }
};

// Keeps one text per call, in order: the operation, then 1 if a document came with it or 0 for a
// null pointer. The tests can so tell "print everything" from "print this document".
class DanfeGravador : public IDAZuNFeDANFe {
public:
    QStringList chamadas;
    void ImprimirEVENTO(TNFe *n) override { chamadas << QStringLiteral("EVENTO:%1").arg(n ? 1 : 0); }
    void ImprimirEVENTOPDF(TNFe *n) override { chamadas << QStringLiteral("EVENTOPDF:%1").arg(n ? 1 : 0); }
    void ImprimirINUTILIZACAO(TNFe *n) override { chamadas << QStringLiteral("INUTILIZACAO:%1").arg(n ? 1 : 0); }
    void ImprimirINUTILIZACAOPDF(TNFe *n) override
    {
        chamadas << QStringLiteral("INUTILIZACAOPDF:%1").arg(n ? 1 : 0);
    }
    // A fixed name that no one has to create: the mail test only checks that this path ends up
    // among the attachments.
    QString ArquivoPDF() const override { return QStringLiteral("/tmp/evento.pdf"); }
};

// Records what would be mailed.
class ComCorreio : public TDAZuNFe {
public:
    QString para, assunto, nomeArq;
    QStringList anexos;
    QByteArray fluxo;
    // Says that mail is available, so that the component goes on to EnviarEmail, which is replaced
    // below and sends nothing.
    bool MailAssociado() const override { return true; }
    // Only the arguments the test looks at have names; the remaining lists are ignored. Each call
    // replaces what the previous one recorded.
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &, const QStringList &,
                     const QStringList &a, const QByteArray &streamNFe, const QString &n, const QStringList &,
                     const QStringList &) override
    {
        para = sPara;
        assunto = sAssunto;
        anexos = a;
        fluxo = streamNFe;
        nomeArq = n;
    }
};

} // namespace

TEST_F(ws2_Eventos, cancelamento_de_nfce_autorizada_consulta_e_envia_um_evento_assinado)
{
    const QString chave = autorizar();
    const QString nProtNota = sefaz->autorizadas()[0].nProt;
    // Authorising has already gone through states of its own. They are dropped so that the list at
    // the end holds only those of the cancellation.
    estados.clear();

    ASSERT_TRUE(c.Cancelamento(QStringLiteral("Cancelamento por erro de digitacao"), 42));

    // The component asks for the document's situation once before it cancels. The same order
    // appears in the states at the end: query, idle, event, idle.
    EXPECT_EQ(pedidos(QStringLiteral("NFeConsultaProtocolo4")), 1);
    const QList<FakeHttpRequest> enviados = pedidosDe(QStringLiteral("NFeRecepcaoEvento4"));
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0].path(), QByteArray("/NFCe-SP/NFeRecepcaoEvento4"));
    // Exactly one signature: none would mean an unsigned event, and two that it was signed again
    // on the way.
    EXPECT_EQ(enviados[0].body.count("</Signature>"), 1);
    EXPECT_TRUE(enviados[0].body.contains(QByteArray("<nProt>" + nProtNota.toLatin1() + "</nProt>")));
    EXPECT_TRUE(enviados[0].body.contains("<idLote>42</idLote>"));

    const QList<FakeSefaz::EventoRegistrado> reg = sefaz->eventos();
    ASSERT_EQ(reg.size(), 1);
    EXPECT_EQ(reg[0].chave, chave);
    EXPECT_EQ(reg[0].tpEvento, QStringLiteral("110111"));

    ASSERT_EQ(c.EventoNFe().Evento().Count(), 1);
    const TInfEventoCollectionItem &ev = c.EventoNFe().Evento()[0];
    // The identifier is ID, the event type, the 44-digit key and the sequence in two digits, so
    // sequence 1 ends in 01. The file name further down uses the same parts.
    EXPECT_EQ(ev.InfEvento.id, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    EXPECT_EQ(ev.InfEvento.cOrgao(), 35);
    EXPECT_EQ(ev.RetInfEvento.cStat, 135);
    EXPECT_EQ(ev.RetInfEvento.nProt, reg[0].nProt);
    EXPECT_EQ(ev.RetInfEvento.xMotivo, QStringLiteral("Evento registrado e vinculado a NF-e"));
    EXPECT_TRUE(ev.RetInfEvento.dhRegEvento.isValid());
    EXPECT_EQ(c.EventoNFe().idLote, 42);
    // Two levels of answer: 128 says that the batch was processed, 135 that this event was
    // registered. A batch can have the first without the second, as the refused event test shows.
    EXPECT_EQ(c.WebServices().EnvEvento().cStat(), 128);
    QString erro; // the fake's reply follows the published schema
    EXPECT_TRUE(c.SSL().Validar(c.WebServices().EnvEvento().RetWS(),
                                FakeSefaz::pastaSchemas() + QStringLiteral("retEnvEvento_v1.00.xsd"), erro))
        << erro.toStdString();

    const QString arquivo = pasta.path() + QStringLiteral("/evento/110111") + chave + QStringLiteral("01-procEventoNFe.xml");
    EXPECT_EQ(ev.RetInfEvento.NomeArquivo, arquivo);
    // The file and the XML kept in the result must agree byte for byte, since a changed byte
    // inside the signed part would break the signature that conferirArquivo verifies.
    EXPECT_EQ(lerArquivo(arquivo), ev.RetInfEvento.XML);
    conferirArquivo(arquivo, QStringLiteral("procEventoCancNFe_v1.00.xsd"));
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeConsulta, TStatusDAZuNFe::stIdle,
                                              TStatusDAZuNFe::stNFeEvento, TStatusDAZuNFe::stIdle}));
}

TEST_F(ws2_Eventos, carta_de_correcao_pela_carta_do_componente)
{
    const QString chave = autorizar();
    // The letter is filled in the batch owned by CartaCorrecao, but the results are read below
    // from the component's own batch: sending moves the event there.
    TInfEvento &e = cce(c.CartaCorrecao().CCe(), chave, 1, QStringLiteral("Endereco de entrega: Rua B, 20"));
    e.tpEvento = teCancelamento; // the letter is always sent as a correction
    ASSERT_TRUE(c.EnviarCartaCorrecao(7));

    const TInfEventoCollectionItem &ev = c.EventoNFe().Evento()[0];
    EXPECT_EQ(ev.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(ev.RetInfEvento.cStat, 135);
    EXPECT_EQ(sefaz->eventos().size(), 1);
    EXPECT_EQ(sefaz->eventos()[0].tpEvento, QStringLiteral("110110"));
    conferirArquivo(ev.RetInfEvento.NomeArquivo, QStringLiteral("procCCeNFe_v1.00.xsd"));
}

TEST_F(ws2_Eventos, duas_cartas_na_mesma_chave_nao_se_cruzam)
{
    const QString chave = autorizar();
    FakeSefaz::Cenario cen;
    cen.eventosInvertidos = true; // results in the reverse order of the events
    sefaz->setCenario(cen);
    // This is a reference to the component's own batch, so what is added here is what EnviarEvento
    // sends, and the results come back into the same items.
    TEventoNFe &lote = c.EventoNFe();
    lote.Evento().Clear();
    cce(lote, chave, 1, QStringLiteral("Primeira correcao do endereco"));
    cce(lote, chave, 2, QStringLiteral("Segunda correcao do endereco"));
    ASSERT_TRUE(c.EnviarEvento(8));

    const QList<FakeSefaz::EventoRegistrado> reg = sefaz->eventos();
    ASSERT_EQ(reg.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TInfEventoCollectionItem &ev = lote.Evento()[i];
        const int seq = ev.InfEvento.nSeqEvento;
        // The fake registers the events in the order they were sent, so sequence 1 is at index 0
        // and sequence 2 at index 1. Only its answer is reversed. Pairing by position would give
        // each letter the other's protocol; the key can't tell them apart either, being the same,
        // which leaves the sequence.
        const FakeSefaz::EventoRegistrado &r = reg[seq - 1];
        ASSERT_EQ(r.nSeqEvento, seq);
        EXPECT_EQ(ev.RetInfEvento.nProt, r.nProt);
        const QString xml = QString::fromUtf8(lerArquivo(ev.RetInfEvento.NomeArquivo));
        EXPECT_TRUE(ev.RetInfEvento.NomeArquivo.endsWith(QStringLiteral("110110") + chave +
                                                         QStringLiteral("0%1-procEventoNFe.xml").arg(seq)));
        // Each file is checked for its own text and for the absence of the other's. With the first
        // check alone, a file that held both letters would pass.
        EXPECT_TRUE(xml.contains(i == 0 ? QStringLiteral("Primeira correcao") : QStringLiteral("Segunda correcao")));
        EXPECT_FALSE(xml.contains(i == 0 ? QStringLiteral("Segunda correcao") : QStringLiteral("Primeira correcao")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + r.nProt + QStringLiteral("</nProt>")));
        conferirArquivo(ev.RetInfEvento.NomeArquivo, QStringLiteral("procCCeNFe_v1.00.xsd"));
    }
    EXPECT_NE(lote.Evento()[0].RetInfEvento.nProt, lote.Evento()[1].RetInfEvento.nProt);
}

TEST_F(ws2_Eventos, rota_de_cada_tipo_de_evento)
{
    // A key of model 65. Both EPEC rows use it, so their different routes can only come from the
    // configured model.
    const QString nfce = dfe::GerarChaveAcesso(35, QDate(2026, 12, 10), QStringLiteral("11222333000181"), 1, 5, 1,
                                               12345678, 65).right(44);
    // Each row fixes the event type, key, form of emission and configured model, and gives the
    // layout and the end of the address. The acknowledgement goes to AN even in contingency, and
    // the failed delivery keeps to SVRS under SVC-AN, while the correction letter does follow the
    // contingency to SVC-RS. EPEC goes to the state with NFC-e configured and to AN with NF-e.
    const struct {
        const char *nome;
        TdznTpEvento tipo;
        QString chave;
        dfe::TdznTipoEmissao forma;
        TdznModeloDF modelo;
        TLayOut layout;
        QByteArray caminho;
    } casos[] = {
        {"cancelamento nfce", teCancelamento, nfce, dfe::TdznTipoEmissao::teNormal, TdznModeloDF::moNFCe,
         TLayOut::LayNFeEvento, "/NFCe-SP/NFeRecepcaoEvento4"},
        {"ciencia", teManifDestCiencia, chave55(1), dfe::TdznTipoEmissao::teNormal, TdznModeloDF::moNFe,
         TLayOut::LayNFeEventoAN, "/AN/NFeRecepcaoEvento4"},
        {"ciencia em contingência", teManifDestCiencia, chave55(1), dfe::TdznTipoEmissao::teSVCAN, TdznModeloDF::moNFe,
         TLayOut::LayNFeEventoAN, "/AN/NFeRecepcaoEvento4"},
        {"insucesso em SVC-AN", teInsucessoEntregaNFe, chave55(1), dfe::TdznTipoEmissao::teSVCAN, TdznModeloDF::moNFe,
         TLayOut::LayNFeEvento, "/NFe-SVRS/NFeRecepcaoEvento4"},
        {"carta em SVC-RS", teCCe, chave55(1), dfe::TdznTipoEmissao::teSVCRS, TdznModeloDF::moNFe,
         TLayOut::LayNFeEvento, "/NFe-SVC-RS/NFeRecepcaoEvento4"},
        {"epec nfce em SP", teEPECNFe, nfce, dfe::TdznTipoEmissao::teNormal, TdznModeloDF::moNFCe,
         TLayOut::LayNFCeEPEC, "/NFCe-SP/NFeRecepcaoEvento4"},
        {"epec com NF-e configurada", teEPECNFe, nfce, dfe::TdznTipoEmissao::teNormal, TdznModeloDF::moNFe,
         TLayOut::LayNFeEventoAN, "/AN/NFeRecepcaoEvento4"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        c.Configuracoes().Geral().FormaEmissao = caso.forma;
        c.Configuracoes().Geral().SetModeloDF(caso.modelo);
        // A new batch for every row, so that no event of an earlier row can influence the route.
        TEventoNFe lote;
        TInfEvento &e = lote.Evento().New().InfEvento;
        e.chNFe = caso.chave;
        e.tpEvento = caso.tipo;
        e.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
        Rota rota(c, lote);
        rota.definir();
        EXPECT_EQ(rota.Layout(), caso.layout);
        // Only the end of the address is compared, because what comes before it belongs to the
        // running fake.
        EXPECT_TRUE(rota.URL().toLatin1().endsWith(caso.caminho)) << rota.URL().toStdString();
        EXPECT_EQ(rota.VersaoServico(), QStringLiteral("1.00"));
    }
    c.Configuracoes().Geral().FormaEmissao = dfe::TdznTipoEmissao::teNormal;
}

TEST_F(ws2_Eventos, limites_do_lote_e_chave_nao_carregada)
{
    // The order of the steps matters. Until autorizar is called no document is loaded, so the
    // batch of made-up keys is accepted; after it the same kind of key is refused.
    TEventoNFe &lote = c.EventoNFe();
    EXPECT_EQ(mensagemDe([&] { c.EnviarEvento(1); }), QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    for (int i = 1; i <= 20; ++i)
        cce(lote, chave55(i), 1, QStringLiteral("Correcao numero %1 do documento").arg(i));
    // Twenty is the largest batch allowed, so this one must pass whole. The event added afterwards
    // makes 21, the first size to be refused.
    ASSERT_TRUE(c.EnviarEvento(2));
    EXPECT_EQ(sefaz->eventos().size(), 20);
    for (const TInfEventoCollectionItem &ev : lote.Evento())
        EXPECT_EQ(ev.RetInfEvento.cStat, 135);

    cce(lote, chave55(21), 1, QStringLiteral("Correcao numero 21 do documento"));
    EXPECT_EQ(mensagemDe([&] { c.EnviarEvento(3); }),
              QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"));
    // Still one request in all: neither the empty batch nor the one of 21 events reached the fake.
    EXPECT_EQ(pedidos(QStringLiteral("NFeRecepcaoEvento4")), 1);

    // With documents loaded, every key must be one of them.
    const QString chave = autorizar();
    lote.Evento().Clear();
    cce(lote, chave, 1, QStringLiteral("Correcao da nota carregada"));
    // The first event of this batch is valid and the second is not. One unknown key is enough to
    // refuse the whole batch, and the message names that key.
    cce(lote, chave55(99), 1, QStringLiteral("Correcao de nota ausente"));
    EXPECT_EQ(mensagemDe([&] { c.EnviarEvento(4); }),
              QStringLiteral("Não existe NFe com a chave [") + chave55(99) + QStringLiteral("] carregada"));

    // An event without key or CNPJ takes those of the first document.
    lote.Evento().Clear();
    TInfEvento &sem = cce(lote, QString(), 1, QStringLiteral("Correcao sem chave informada"));
    // cce always fills the CNPJ, so it has to be emptied here for the component to take it from
    // the document.
    sem.CNPJ.clear();
    ASSERT_TRUE(c.EnviarEvento(5));
    EXPECT_EQ(lote.Evento()[0].InfEvento.chNFe, chave);
    EXPECT_EQ(lote.Evento()[0].InfEvento.CNPJ, c.NotasFiscais()[0].NFe().Emit.CNPJCPF);
    EXPECT_EQ(lote.Evento()[0].RetInfEvento.cStat, 135);
}

// The NFe element of a document text.
QString elementoNFe(const QString &xml)
{
    // Cuts from the opening tag up to and including the closing one. The 6 is the length of
    // "</NFe>": with the start at 10 and the closing tag at 50 the piece has 50 + 6 - 10 = 46
    // characters. If either tag is missing the result is empty, which the caller asserts against
    // before comparing. The space in "<NFe " keeps longer element names from matching.
    const int i = xml.indexOf(QLatin1String("<NFe "));
    const int f = xml.indexOf(QLatin1String("</NFe>"));
    return i >= 0 && f > i ? xml.mid(i, f + 6 - i) : QString();
}

TEST_F(ws2_Eventos, consulta_de_nfce_cancelada_guarda_o_protocolo_do_cancelamento_quando_pedido)
{
    // With the setting on, the stored document goes to status 101 with the cancellation's
    // protocol; with it off it stays at 100 with its own. What the query itself reports is the
    // same in both rows.
    const struct {
        bool atualizar;
        int cStatNoArquivo;
        bool protocoloDoCancelamento;
    } casos[] = {{true, 101, true}, {false, 100, false}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.atualizar ? "AtualizarXMLCancelado ligado" : "AtualizarXMLCancelado desligado");
        // Fake and component are both emptied, since the checks take index 0 of the authorised
        // list, of the events and of the loaded documents, and it must be from this round.
        sefaz->reset();
        c.NotasFiscais().Clear();
        c.Configuracoes().Geral().AtualizarXMLCancelado = caso.atualizar;
        const QString chave = autorizar();
        NotaFiscal &n = c.NotasFiscais()[0];
        // Taken before the cancellation, as the reference for what must not change afterwards.
        const QString nfeAutorizada = elementoNFe(n.XMLOriginal());
        const QString nProtNota = sefaz->autorizadas()[0].nProt;
        ASSERT_FALSE(nfeAutorizada.isEmpty());
        ASSERT_TRUE(c.Cancelamento(QStringLiteral("Cancelamento por erro de digitacao"), 42));
        ASSERT_EQ(sefaz->eventos().size(), 1);
        const QString nProtCanc = sefaz->eventos()[0].nProt;

        FakeSefaz::Cenario cen;
        cen.eventosNaConsulta = true;
        sefaz->setCenario(cen);
        TNFeConsulta &con = c.WebServices().Consulta();
        con.SetNFeChave(chave);
        ASSERT_TRUE(con.Executar()) << con.Msg().toStdString();
        // These come from the query and don't depend on the setting: it always reports the
        // cancellation. The setting decides only what goes into the document, which the next check
        // reads.
        EXPECT_EQ(con.cStat(), 101);
        EXPECT_EQ(con.Protocolo(), nProtCanc);
        EXPECT_EQ(n.NFe().procNFe.cStat, caso.cStatNoArquivo);

        // The signed NFe is the one authorised, byte for byte; the protocol is the cancellation's when asked.
        const QString xml = n.XMLOriginal();
        EXPECT_EQ(elementoNFe(xml), nfeAutorizada);
        EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>%1</cStat>").arg(caso.cStatNoArquivo))) << xml.toStdString();
        // Comparing with the flag checks both directions: the cancellation's protocol must be
        // there in one row and absent in the other. The next check does the reverse for the
        // original protocol.
        EXPECT_EQ(xml.contains(QStringLiteral("<nProt>") + nProtCanc + QStringLiteral("</nProt>")),
                  caso.protocoloDoCancelamento);
        EXPECT_EQ(xml.contains(QStringLiteral("<nProt>") + nProtNota + QStringLiteral("</nProt>")),
                  !caso.protocoloDoCancelamento);
        // The protocol is replaced, not added: two protNFe elements would leave a reader unsure
        // which one counts.
        EXPECT_EQ(xml.count(QStringLiteral("<protNFe ")), 1);
        if (caso.atualizar) {
            EXPECT_EQ(n.NFe().procNFe.nProt, nProtCanc);
            EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>")));
        }

        const QString arquivo = n.CalcularNomeArquivoCompleto();
        EXPECT_EQ(lerArquivo(arquivo), xml.toUtf8());
        QByteArray saida;
        EXPECT_EQ(xmllint(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0) << saida.constData();
        // The signature covers infNFe, and the protocol lies outside it. That is why the protocol
        // can be exchanged and the signature must still verify.
        EXPECT_EQ(xmlsec(arquivo, QStringLiteral("infNFe"), &saida), 0) << saida.constData();
    }
}

TEST_F(ws2_Eventos, cancelamento_sem_protocolo_usa_o_da_nota_ou_consulta_uma_vez)
{
    const QString chave = autorizar();
    const QString nProt = sefaz->autorizadas()[0].nProt;
    const QString assinado = c.NotasFiscais()[0].XMLOriginal();
    // Builds a cancellation without a protocol number and without CNPJ, to see what the component
    // fills in. It takes the component as an argument so that the same event can go out from one
    // that holds the protocol and from one that doesn't.
    const auto cancelar = [&](TDAZuNFe &comp) {
        comp.EventoNFe().Evento().Clear();
        TInfEvento &e = comp.EventoNFe().Evento().New().InfEvento;
        e.chNFe = chave;
        e.dhEvento = nfe::MomentoNaUF(QDateTime::currentDateTime(), 35);
        e.tpEvento = teCancelamento;
        e.detEvento.xJust = QStringLiteral("Cancelamento por erro de digitacao");
        return comp.EnviarEvento(9);
    };
    // autorizar and earlier steps may have made queries of their own, so the checks below count
    // from here.
    const int consultasAntes = pedidos(QStringLiteral("NFeConsultaProtocolo4"));
    ASSERT_TRUE(cancelar(c)); // the document holds its protocol
    EXPECT_EQ(pedidos(QStringLiteral("NFeConsultaProtocolo4")), consultasAntes);
    EXPECT_EQ(c.EventoNFe().Evento()[0].InfEvento.detEvento.nProt, nProt);

    // The signed document alone (no protocol in it): one query for the key.
    TDAZuNFe outro;
    configurar(outro);
    // Cuts the signed element out of the processed document. The protocol stands after </NFe>, so
    // the second component gets a valid signed document that knows nothing of its authorisation.
    const QString nfe = assinado.mid(assinado.indexOf(QStringLiteral("<NFe ")),
                                     assinado.indexOf(QStringLiteral("</NFe>")) + 6 - assinado.indexOf(QStringLiteral("<NFe ")));
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(nfe));
    ASSERT_TRUE(outro.NotasFiscais()[0].NFe().procNFe.nProt.isEmpty());
    ASSERT_TRUE(cancelar(outro));
    // Exactly one more than before: the missing protocol is asked for once, and the number
    // obtained ends up in the event.
    EXPECT_EQ(pedidos(QStringLiteral("NFeConsultaProtocolo4")), consultasAntes + 1);
    EXPECT_EQ(outro.EventoNFe().Evento()[0].InfEvento.detEvento.nProt, nProt);
}

TEST_F(ws2_Eventos, evento_recusado_e_lote_recusado)
{
    const QString chave = autorizar();
    FakeSefaz::Cenario cen;
    cen.cStatEvento = 573;
    sefaz->setCenario(cen);
    TEventoNFe &lote = c.EventoNFe();
    lote.Evento().Clear();
    cce(lote, chave, 1, QStringLiteral("Correcao que sera recusada"));
    ASSERT_TRUE(c.EnviarEvento(10)); // the batch was processed
    const TRetInfEvento &r = lote.Evento()[0].RetInfEvento;
    EXPECT_EQ(r.cStat, 573);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Rejeicao: Duplicidade de evento"));
    // A refused event leaves neither a file name nor a processed XML, so callers can use an empty
    // name as the sign that nothing was written. The status in the item, and not the true returned
    // by EnviarEvento, tells what happened to it.
    EXPECT_TRUE(r.NomeArquivo.isEmpty());
    EXPECT_TRUE(r.XML.isEmpty());
    EXPECT_TRUE(arquivosEm(pasta.path() + QStringLiteral("/evento"), QStringLiteral("*procEventoNFe.xml")).isEmpty());

    // 136 (registered but not linked) is written like 135.
    cen.cStatEvento = 136;
    sefaz->setCenario(cen);
    // The same item is sent again under the next sequence. The earlier refusal must not stick to
    // it: the new answer replaces status and file name.
    lote.Evento()[0].InfEvento.nSeqEvento = 2;
    ASSERT_TRUE(c.EnviarEvento(11));
    EXPECT_EQ(lote.Evento()[0].RetInfEvento.cStat, 136);
    EXPECT_TRUE(QFile::exists(lote.Evento()[0].RetInfEvento.NomeArquivo));

    // A batch refused as a whole raises with its reason; a cancellation keeps that reason.
    cen.cStatLoteEvento = 580;
    sefaz->setCenario(cen);
    // Unlike a single refused event, a refused batch has no result per event to look at, so the
    // failure has to come out as an exception.
    EXPECT_EQ(mensagemDe([&] { c.EnviarEvento(12); }), QStringLiteral("Rejeicao: Duplicidade de evento"));
    EXPECT_EQ(mensagemDe([&] { c.Cancelamento(QStringLiteral("Cancelamento por erro de digitacao"), 13); }),
              QStringLiteral("Rejeicao: Duplicidade de evento"));
}

TEST_F(ws2_Eventos, cancelamento_sem_motivo_na_resposta_mantem_o_erro_original)
{
    autorizar();
    // Replaces the whole event service with a plain HTTP failure. The body has no reason to
    // extract, so the error must keep the transport message with its status, and not turn into an
    // empty text.
    sefaz->setHandlerServico(QStringLiteral("NFeRecepcaoEvento4"), [](const FakeHttpRequest &) {
        testsupport::FakeHttpResponse r;
        r.status = 500;
        r.body = "falha";
        return r;
    });
    const QString msg = mensagemDe([&] { c.Cancelamento(QStringLiteral("Cancelamento por erro de digitacao"), 14); });
    EXPECT_TRUE(msg.contains(QStringLiteral("Erro HTTP: 500"))) << msg.toStdString();
    EXPECT_TRUE(sefaz->eventos().isEmpty());
}

TEST_F(ws2_Eventos, detalhe_invalido_nao_sai)
{
    const QString chave = autorizar();
    TEventoNFe &lote = c.EventoNFe();
    lote.Evento().Clear();
    cce(lote, chave, 1, QStringLiteral("Curta")); // fewer than 15 characters
    // The detail is checked before anything leaves, so the fake has received no event request.
    const QString msg = mensagemDe([&] { c.EnviarEvento(15); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Falha na validação dos dados do Evento: "))) << msg.toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("NFeRecepcaoEvento4")), 0);

    // A type without a schema is refused before sending too.
    lote.Evento()[0].InfEvento.tpEvento = teVistoriaSuframa;
    const QString msg2 = mensagemDe([&] { c.EnviarEvento(16); });
    EXPECT_TRUE(msg2.startsWith(QStringLiteral("Falha na validação da Mensagem do Evento: "))) << msg2.toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("NFeRecepcaoEvento4")), 0);
}

TEST_F(ws2_Eventos, impressao_e_email_passam_ao_danfe)
{
    EXPECT_EQ(mensagemDe([&] { c.ImprimirEvento(); }), QStringLiteral("Componente DANFE não associado."));
    DanfeGravador danfe;
    // The component keeps the pointer to this local object. It outlives the test body, so the
    // pointer is taken away again at the end.
    c.SetDANFE(&danfe);
    c.ImprimirEvento();
    c.ImprimirEventoPDF();
    c.ImprimirInutilizacao();
    c.ImprimirInutilizacaoPDF();
    // No document is loaded, so each operation gets a null pointer. A print component must
    // therefore cope with having only the event to print.
    EXPECT_EQ(danfe.chamadas, (QStringList{QStringLiteral("EVENTO:0"), QStringLiteral("EVENTOPDF:0"),
                                           QStringLiteral("INUTILIZACAO:0"), QStringLiteral("INUTILIZACAOPDF:0")}));

    cce(c.EventoNFe(), chave55(3), 1, QStringLiteral("Correcao para gravar no fluxo"));
    QByteArray fluxo;
    // Gives the text of the batch without sending it: the root is envEvento, not the processed
    // event that follows an answer.
    ASSERT_TRUE(c.GravarStream(fluxo));
    EXPECT_TRUE(fluxo.startsWith("<envEvento "));
    EXPECT_TRUE(fluxo.contains("<xCorrecao>Correcao para gravar no fluxo</xCorrecao>"));
    c.SetDANFE(nullptr);

    ComCorreio correio;
    correio.SetDANFE(&danfe);
    cce(correio.EventoNFe(), chave55(3), 1, QStringLiteral("Correcao para mandar por e-mail"));
    correio.EnviarEmailEvento(QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("Carta"), {}, {},
                              {QStringLiteral("/tmp/outro.txt")});
    EXPECT_EQ(correio.para, QStringLiteral("cliente@exemplo.com.br"));
    // The caller's attachments come first and the PDF made by the print component is added after
    // them.
    EXPECT_EQ(correio.anexos, (QStringList{QStringLiteral("/tmp/outro.txt"), QStringLiteral("/tmp/evento.pdf")}));
    // The attachment name is built from type, key and sequence, as for a written event, although
    // this one was never sent.
    EXPECT_EQ(correio.nomeArq, QStringLiteral("110110") + chave55(3) + QStringLiteral("01-procEventoNFe.xml"));
    EXPECT_TRUE(correio.fluxo.contains("Correcao para mandar por e-mail"));
    // The recorder still holds the calls of the first half, so only the last one belongs to the
    // mail: the PDF has to be made before it can be attached.
    EXPECT_EQ(danfe.chamadas.last(), QStringLiteral("EVENTOPDF:0"));
    correio.SetDANFE(nullptr);
}

TEST_F(ws2_Eventos, consultar_com_chave_esvazia_o_conjunto)
{
    const QString chave = autorizar();
    ASSERT_EQ(c.NotasFiscais().Count(), 1);
    // Asking by key drops the loaded documents, even the one with that very key. The two calls
    // that follow rely on it: with nothing loaded and no key given, both the query and the
    // cancellation are refused with their own message.
    ASSERT_TRUE(c.Consultar(chave));
    EXPECT_EQ(c.NotasFiscais().Count(), 0);
    EXPECT_EQ(c.WebServices().Consulta().cStat(), 100);
    EXPECT_EQ(mensagemDe([&] { c.Consultar(); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    EXPECT_EQ(mensagemDe([&] { c.Cancelamento(QStringLiteral("Cancelamento por erro de digitacao")); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));

    // Voiding takes the configured model.
    ASSERT_TRUE(c.Inutilizar(QStringLiteral("11222333000181"), QStringLiteral("Numeracao pulada no caixa"), 2026, 1, 30, 31));
    // The identifier is ID, state 35, year 26, the CNPJ, model 65, series 001 and the two ends of
    // the range in nine digits each, 000000030 and 000000031. The 65 is not among the arguments of
    // the call; it comes from the configuration.
    EXPECT_EQ(sefaz->inutilizadas(), QStringList{QStringLiteral("ID35261122233300018165001000000030000000031")});
}
