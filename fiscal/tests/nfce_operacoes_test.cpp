// The generator's operations on an issued NFC-e against the fake tax authority: cancellation by event,
// printing again and to PDF, voiding a range, rebuilding a lost document and issuing again under the same
// number.
#include "ApoioNFCeEmitida.h"

#include <QProcess>
#include <QTemporaryDir>

using apoio_nfce::arquivosEm;
using apoio_nfce::conteudo;
using apoio_nfce::ferramenta;
using apoio_nfce::digestDe;
using apoio_nfce::respostaConsulta;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;

namespace {

// Fixture shared by the tests below: each one issues or prepares a sale through the base class,
// runs one operation of the generator, then checks the database row, the files on disk, the
// requests the fake authority received and the prints made.
class Operacoes : public apoio_nfce::NFCeEmitida {
protected:
    // Returns the body of the first recorded request whose path ends with the service name, or an
    // empty array when there is none. With several calls to the same service it keeps giving the
    // oldest, so read it before repeating an operation.
    QByteArray corpo(const char *servico) const
    {
        for (const FakeHttpRequest &q : sefaz->requests())
            if (q.path().endsWith(servico))
                return q.body;
        return {};
    }
};

TEST_F(Operacoes, CancelamentoRegistradoGravaOProtocoloEArquivaPeloMesDoRegistro)
{
    const int id = venda();
    const QString chave = emitida(id, false);
    // Drops the prints made while issuing, so the count of one at the end belongs to the
    // cancellation alone.
    impressora.impressoes.clear();
    fiscal::GerarNFCe g(testsupport::db());
    ASSERT_TRUE(g.Cancelar(id, empresa->empresa(), QStringLiteral("Cliente desistiu"))) << g.mensagem.toStdString();
    EXPECT_EQ(g.codigoRet, 135);
    const QList<FakeSefaz::EventoRegistrado> ev = sefaz->eventos();
    ASSERT_EQ(ev.size(), 1);
    EXPECT_EQ(ev[0].chave, chave);
    EXPECT_EQ(ev[0].tpEvento, QStringLiteral("110111"));
    // The protocol number must be the same in three places: the authority's record of the event,
    // the generator's result and the sale's ven_034.
    EXPECT_EQ(g.chaveCancelamento, ev[0].nProt);
    EXPECT_EQ(linhaVenda(id).field(0, QStringLiteral("ven_034")).asString(), ev[0].nProt);
    // The event as sent verifies on its own.
    const QByteArray b = corpo("/NFeRecepcaoEvento4");
    // Cuts the signed event out of the request body. "</evento>" has 9 characters, so with i = 200
    // and f = 1500 the slice is mid(200, 1309), ending just past the closing tag.
    const qsizetype i = b.indexOf("<evento"), f = b.indexOf("</evento>");
    ASSERT_GT(i, 0);
    QTemporaryDir tmp;
    const QString arquivo = tmp.filePath(QStringLiteral("evento.xml"));
    {
        // The inner scope closes the file, which flushes it to disk before xmlsec1 opens it. The
        // wrapper declares the default namespace again because an element cut from its envelope
        // may have inherited it, and the signature's digest depends on it.
        QFile out(arquivo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>" +
                  b.mid(i, f + 9 - i) + "</envEvento>");
    }
    QByteArray saida;
    // xmlsec1 has no DTD here, so it must be told that Id on infEvento is an ID attribute; without
    // that the signature's reference to the element cannot be resolved. Exit code 0 means the
    // signature verified against the given CA.
    EXPECT_EQ(ferramenta(QStringLiteral("xmlsec1"),
                         {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), FakeSefaz::caBundle(),
                          QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infEvento"),
                          arquivo},
                         &saida),
              0)
        << saida.constData();
    // The answer under the registration's month; the event printed.
    const QStringList canc = arquivosEm(pastaNFCe(QStringLiteral("NFCeCancelamento")), QStringLiteral("*.xml"));
    ASSERT_EQ(canc.size(), 1);
    // The folder is named by year and month, so a cancellation registered in March 2025 belongs
    // under /NFCeCancelamento/202503/.
    EXPECT_TRUE(canc[0].contains(QStringLiteral("/NFCeCancelamento/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMM")) +
                                 QLatin1Char('/')))
        << canc[0].toStdString();
    EXPECT_TRUE(conteudo(canc[0]).contains("<procEventoNFe"));
    // The event must be filed only as a cancellation, with no second copy in the general event
    // folder.
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeEvento")), QStringLiteral("*.xml")).isEmpty());
    EXPECT_EQ(impressora.impressoes.size(), 1);
}

TEST_F(Operacoes, CancelamentoSemArquivoNaoFalaComAAutoridade)
{
    const int id = venda();
    const QString chave = emitida(id, false);
    // Cancelar depends on the stored XML of the sale; removing it is what provokes the refusal.
    for (const QString &a : arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))))
        QFile::remove(a);
    // Forgets the requests made by the issue, so the empty list checked at the end speaks only of
    // Cancelar.
    sefaz->reset();
    fiscal::GerarNFCe g(testsupport::db());
    EXPECT_FALSE(g.Cancelar(id, empresa->empresa(), QStringLiteral("Cliente desistiu")));
    // -1 marks a refusal decided locally, as opposed to a status code returned by the authority.
    // The message is compared whole because it must give the exact path that was looked up: month
    // folder, then the key followed by "-nfe.xml".
    EXPECT_EQ(g.codigoRet, -1);
    EXPECT_EQ(g.mensagem, QStringLiteral("Arquivo XML não encontrado! Caminho: ") + pastaNFCe(QStringLiteral("NFCeVenda/")) +
                              core::agora().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + chave +
                              QStringLiteral("-nfe.xml"));
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

TEST_F(Operacoes, ReimpressaoPelaPastaCertaESemRenderizador)
{
    const int id = venda();
    // Issued in contingency this time, so the document still awaits transmission and the first
    // reprint has to find it before it reaches the sale-documents folder.
    const QString chave = emitida(id, true);
    impressora.impressoes.clear();
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_TRUE(g.Imprimir(id, empresa->empresa(), false, QString())) << g.mensagem.toStdString();
        EXPECT_EQ(g.codigoRet, 1);
        EXPECT_EQ(impressora.impressoes.size(), 1);
    }
    // Sent: the sale-documents folder now.
    fiscal::GerarNFCe t(testsupport::db());
    ASSERT_TRUE(t.TransmitirContingencia(id, empresa->empresa()));
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_TRUE(g.Imprimir(id, empresa->empresa(), false, QString())) << g.mensagem.toStdString();
        // The count is cumulative: one print from before the transmission plus this one. It also
        // shows that the transmission itself printed nothing.
        EXPECT_EQ(impressora.impressoes.size(), 2);
    }
    // A print mode with no renderer must fail with a message naming the mode, and the count
    // staying at 2 proves nothing reached the printer.
    settings_print::chaves::CXMODOIMPCAIXA.gravar(2);
    fiscal::GerarNFCe g(testsupport::db());
    EXPECT_FALSE(g.Imprimir(id, empresa->empresa(), false, QString()));
    EXPECT_EQ(g.codigoRet, -1);
    EXPECT_TRUE(g.mensagem.contains(QStringLiteral("modo de impressão 2"))) << g.mensagem.toStdString();
    EXPECT_EQ(impressora.impressoes.size(), 2);
    EXPECT_FALSE(chave.isEmpty());
}

TEST_F(Operacoes, PdfNoCaminhoPedido)
{
    const int id = venda();
    const QString chave = emitida(id, false);
    settings_print::chaves::CXMODOIMPCAIXA.gravar(0);
    QTemporaryDir saida;
    const QString pdf = saida.filePath(QStringLiteral("cupom.pdf"));
    fiscal::GerarNFCe g(testsupport::db());
    ASSERT_TRUE(g.Imprimir(id, empresa->empresa(), true, pdf)) << g.mensagem.toStdString();
    EXPECT_EQ(g.codigoRet, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    // The requested path replaces the name derived from the key; no second PDF may appear beside
    // it under that name.
    EXPECT_FALSE(QFile::exists(saida.filePath(chave + QStringLiteral("-nfe.pdf"))));
    QByteArray texto;
    ASSERT_EQ(ferramenta(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &texto), 0);
    // Spaces are removed first because the key may be printed in groups of digits, which would
    // hide the continuous 44-digit string from the search.
    EXPECT_TRUE(QString::fromUtf8(texto).remove(QLatin1Char(' ')).contains(chave)) << texto.constData();
}

TEST_F(Operacoes, InutilizacaoComOCnpjDaEmpresa)
{
    const int antes = sequencial();
    fiscal::GerarNFCe g(testsupport::db());
    ASSERT_TRUE(g.Inutilizar(QStringLiteral("Numeracao pulada no caixa"), 2025, 65, 1, 10, 12)) << g.mensagem.toStdString();
    ASSERT_EQ(sefaz->inutilizadas().size(), 1);
    const QByteArray b = corpo("/NFeInutilizacao4");
    // The year is passed as 2025 but travels with two digits, "25"; the range 10 to 12 goes out as
    // its first and last numbers.
    const struct {
        const char *tag, *valor;
    } campos[] = {{"CNPJ", "11222333000181"}, {"ano", "25"}, {"mod", "65"}, {"serie", "1"}, {"nNFIni", "10"}, {"nNFFin", "12"}};
    for (const auto &c : campos)
        EXPECT_EQ(FakeSefaz::valorTag(b, c.tag), QByteArray(c.valor)) << c.tag;
    EXPECT_EQ(FakeSefaz::valorTag(b, "xJust"), QByteArray("Numeracao pulada no caixa"));
    // Voiding a range leaves the company's own numbering where it was.
    EXPECT_EQ(sequencial(), antes);

    FakeSefaz::Cenario cen;
    // Same request, now refused by the authority: codigoRet becomes -1 rather than 241, so the
    // caller has to rely on the message for the reason.
    cen.cStatInutilizacao = 241;
    sefaz->setCenario(cen);
    fiscal::GerarNFCe r(testsupport::db());
    EXPECT_FALSE(r.Inutilizar(QStringLiteral("Numeracao pulada no caixa"), 2025, 65, 1, 10, 12));
    EXPECT_EQ(r.codigoRet, -1);
    EXPECT_FALSE(r.mensagem.isEmpty());
}

TEST_F(Operacoes, RecuperacaoSoGravaQuandoAAutoridadeAutorizouAMesmaChave)
{
    const int id = venda();
    // The authority answers after a second and a half, as it may: the sale keeps the document's issue moment, not
    // the moment its answer came.
    sefaz->setFalha(FakeSefaz::Falha::Atraso, 1500);
    const QString chave = emitida(id, false);
    sefaz->setFalha(FakeSefaz::Falha::Nenhuma);
    // Read before the key is wiped: the rebuild needs this stored moment to produce the same
    // document, and the checks at the end compare against it.
    const QDateTime emissao = linhaVenda(id).field(0, QStringLiteral("ven_037")).asDateTime();
    const int contador = sequencial();
    // The file is lost and the sale lost its key.
    QByteArray original;
    for (const QString &a : arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda")))) {
        original = conteudo(a);
        QFile::remove(a);
    }
    const QString digest = digestDe(original);
    ASSERT_FALSE(digest.isEmpty());
    // Extracts the text of dhEmi. The opening tag has 7 characters, so with the tag at 100 and the
    // closing one at 132 it takes 25 characters from 107, the length of
    // "2025-03-10T14:22:05-03:00".
    const auto dhEmi = [](const QByteArray &xml) {
        const qsizetype i = xml.indexOf("<dhEmi>");
        return QString::fromLatin1(xml.mid(i + 7, xml.indexOf("</dhEmi>", i) - i - 7));
    };
    // Compared as seconds since the epoch, so the UTC offset in the text does not matter. The 1.5
    // second delay always crosses a second boundary, so storing the time of the answer would make
    // this fail.
    EXPECT_EQ(emissao.toSecsSinceEpoch(), QDateTime::fromString(dhEmi(original), Qt::ISODate).toSecsSinceEpoch());
    // Only the key and the coupon number are cleared; ven_037 stays, since the issue moment cannot
    // be recovered from the key.
    testsupport::db().exec(QStringLiteral("update venda set ven_038 = null, numero_cupom = null where ven_001 = :v"),
                           core::Params{{QStringLiteral("v"), id}});
    // The access key has fixed positions: series at 22 to 24, document number at 25 to 33, numeric
    // code at 35 to 42 and check digit at 43. Number and code are what RecuperarXml needs to form
    // the key again.
    const int numero = chave.mid(25, 9).toInt();
    const QString codigo = chave.mid(35, 8);

    // An answer carrying another key writes nothing.
    QString outra = chave.left(43);
    // Changes the numeric code and recomputes the check digit, so the foreign key is well formed
    // and differs from the sale's only in being another document.
    outra.replace(35, 8, QStringLiteral("12345678"));
    outra += QString::number(FakeSefaz::digitoChave(outra));
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), [outra](const FakeHttpRequest &) {
        return respostaConsulta(100, QStringLiteral("Autorizado o uso da NF-e"), outra);
    });
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_FALSE(g.RecuperarXml(id, empresa->empresa(), numero, QString::number(serie), codigo));
        EXPECT_TRUE(linhaVenda(id).field(0, QStringLiteral("ven_038")).isNull());
        EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))).isEmpty());
    }
    // Not at the authority: nothing either.
    sefaz->reset();
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), [](const FakeHttpRequest &) {
        return respostaConsulta(217, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"));
    });
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_FALSE(g.RecuperarXml(id, empresa->empresa(), numero, QString::number(serie), codigo));
        // Here the authority's own code is passed on, unlike the -1 of local refusals.
        EXPECT_EQ(g.codigoRet, 217);
        EXPECT_TRUE(g.mensagem.contains(QStringLiteral("nao consta"))) << g.mensagem.toStdString();
        EXPECT_TRUE(linhaVenda(id).field(0, QStringLiteral("ven_038")).isNull());
    }

    // The key authorised, but of another document than the one rebuilt (its digest another's): nothing either.
    sefaz->reset();
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), [chave](const FakeHttpRequest &) {
        return respostaConsulta(100, QStringLiteral("Autorizado o uso da NF-e"), chave);
    });
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_FALSE(g.RecuperarXml(id, empresa->empresa(), numero, QString::number(serie), codigo));
        // The key matches, so only the digest can reveal the difference. The exact message shows
        // that this comparison, not an earlier check, stopped the recovery.
        EXPECT_EQ(g.mensagem, fiscal::textoDocumentoReconstruidoDifere(chave));
        EXPECT_TRUE(linhaVenda(id).field(0, QStringLiteral("ven_038")).isNull());
        EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))).isEmpty());
    }

    // The authority's answer for the sale's key and its document: rebuilt with the stored issue moment, the very
    // document authorised, written, counter kept.
    sefaz->reset();
    fiscal::GerarNFCe g(testsupport::db());
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), [chave, digest](const FakeHttpRequest &) {
        return respostaConsulta(100, QStringLiteral("Autorizado o uso da NF-e"), chave, digest);
    });
    ASSERT_TRUE(g.RecuperarXml(id, empresa->empresa(), numero, QString::number(serie), codigo)) << g.mensagem.toStdString();
    EXPECT_EQ(g.chave, chave);
    core::Result v = linhaVenda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), chave);
    EXPECT_EQ(v.field(0, QStringLiteral("numero_cupom")).asInt(), numero);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_036")).asString(), QString::number(serie));
    EXPECT_EQ(v.field(0, QStringLiteral("ven_037")).asDateTime().toSecsSinceEpoch(), emissao.toSecsSinceEpoch());
    EXPECT_EQ(sequencial(), contador);
    const QStringList arquivos = arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda")));
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos[0].endsWith(chave + QStringLiteral("-nfe.xml")));
    EXPECT_TRUE(conteudo(arquivos[0]).contains("<nfeProc"));
    // An equal digest means the signed content is identical to the lost original, not merely a
    // document with the same key.
    EXPECT_EQ(digestDe(conteudo(arquivos[0])), digest);
    EXPECT_EQ(dhEmi(conteudo(arquivos[0])), dhEmi(original));
    // The reset before this call emptied the list of the original issue, so an entry here would
    // mean the rebuild had authorised the document again.
    EXPECT_TRUE(sefaz->autorizadas().isEmpty()); // nothing was sent

    // With the file back, a second rebuild replaces nothing.
    const QByteArray antes = conteudo(arquivos[0]);
    fiscal::GerarNFCe h(testsupport::db());
    // The authority still answers exactly as in the successful call, so the refusal comes from
    // what that call left in place, and the file must stay byte for byte the same.
    EXPECT_FALSE(h.RecuperarXml(id, empresa->empresa(), numero, QString::number(serie), codigo));
    EXPECT_EQ(conteudo(arquivos[0]), antes);
}

TEST_F(Operacoes, ReemissaoComOMesmoNumeroNaoMexeNoContador)
{
    const int id = venda();
    // Refused first: the sale holds its number, no key.
    FakeSefaz::Cenario cen;
    // Makes the authority refuse the document itself, which Autorizar reports by throwing instead
    // of returning false.
    cen.cStatProtocolo = 225;
    sefaz->setCenario(cen);
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_THROW(g.Autorizar(id, empresa->empresa(), false), fiscal::FalhaNFCe);
    }
    sefaz->setCenario({});
    // Taken after the refused attempt, so whatever that attempt did to the counter is already
    // included and the later comparison measures regerarNFce alone.
    const int contador = sequencial();
    // While the sale has no key its number is read from nfce_numero; numero_cupom is checked only
    // after the successful issue.
    const int numero = linhaVenda(id).field(0, QStringLiteral("nfce_numero")).asInt();
    fiscal::GerarNFCe g(testsupport::db());
    ASSERT_TRUE(g.regerarNFce(numero, QString::number(serie), id, empresa->empresa(), false, false)) << g.mensagem.toStdString();
    EXPECT_EQ(sequencial(), contador);
    // The refused attempt does not count as authorised, so exactly one entry is expected, and its
    // key must carry the reused number and series.
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    const QString chave = sefaz->autorizadas()[0].chave;
    EXPECT_EQ(chave.mid(25, 9).toInt(), numero);
    EXPECT_EQ(chave.mid(22, 3).toInt(), serie);
    core::Result v = linhaVenda(id);
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), chave);
    EXPECT_EQ(v.field(0, QStringLiteral("numero_cupom")).asInt(), numero);
    // The absolute difference accepts a stored moment on either side of now, up to a minute, which
    // leaves room for the run itself.
    EXPECT_LE(qAbs(v.field(0, QStringLiteral("ven_037")).asDateTime().secsTo(core::agora())), 60);
}

} // namespace
