// Sending the NFC-e issued offline (the console's button and the cash-register closing) and asking the
// authority about one, against the fake tax authority.
#include "ApoioNFCeEmitida.h"
#include "fiscal/EnvioNFCeContingencia.h"

using apoio_nfce::arquivosEm;
using apoio_nfce::conteudo;
using fiscal::LinhaNFCeContingencia;

namespace {

class Contingencia : public apoio_nfce::NFCeEmitida {
protected:
    void SetUp() override
    {
        NFCeEmitida::SetUp();
        fiscal::setAbreArquivoNoDesktop([this](const QString &c) {
            abertos << c;
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture and is held outside it, so it is taken out before the
        // base is torn down and the object goes.
        fiscal::setAbreArquivoNoDesktop({});
        NFCeEmitida::TearDown();
    }

    // The signed NFe element of the single authorisation request.
    QByteArray enviado() const
    {
        // Returns the element from the first authorisation request, or nothing if there is no such
        // request or a tag is missing. The 6 is the length of the closing tag: with the opening at
        // 100 and the closing at 900, 806 bytes are cut.
        for (const testsupport::FakeHttpRequest &q : sefaz->requests())
            if (q.path().endsWith("/NFeAutorizacao4")) {
                const qsizetype i = q.body.indexOf("<NFe"), f = q.body.indexOf("</NFe>");
                return i < 0 || f < 0 ? QByteArray() : q.body.mid(i, f + 6 - i);
            }
        return {};
    }

    QStringList abertos;
};

TEST_F(Contingencia, EnviaSoAsPendentesGravaOLogERemoveOArquivo)
{
    const int a = venda(), b = venda(), c = venda();
    // All three are issued offline, so each has a key and a file in the contingency folder before
    // anything is sent.
    const QString ka = emitida(a, true), kb = emitida(b, true), kc = emitida(c, true);
    // Read after the three issues, so the later comparison shows that sending draws no further
    // number.
    const int contador = sequencial();
    const QString arquivoA = pastaNFCe(QStringLiteral("NFCeContingencia/")) + core::agora().toString(QStringLiteral("yyyyMM")) +
                             QLatin1Char('/') + ka + QStringLiteral("-nfe.xml");
    ASSERT_TRUE(QFile::exists(arquivoA));
    // Kept now because a successful sending removes the file, and the bytes sent are compared with
    // it afterwards.
    const QByteArray assinado = conteudo(arquivoA);
    // Issuing offline contacts nobody, so the requests seen later belong to the sending.
    ASSERT_TRUE(sefaz->requests().isEmpty());

    // b is past the 24 hours, c cancelled: only a goes.
    const QVector<LinhaNFCeContingencia> linhas = {{a, ka, false, 3}, {b, kb, false, 4}, {c, kc, true, 3}};
    // Starts at a value no count can have, so the check also shows that the function wrote it.
    int tentadas = -1;
    EXPECT_TRUE(fiscal::EnviaNFCeContingencia(linhas, tentadas));
    EXPECT_EQ(tentadas, 1);
    ASSERT_EQ(sefaz->autorizadas().size(), 1);
    EXPECT_EQ(sefaz->autorizadas()[0].chave, ka);
    // The stored bytes went, not a new signature.
    const QByteArray nfe = enviado();
    ASSERT_FALSE(nfe.isEmpty());
    // The request holds only the NFe element, so it is looked for inside the file rather than
    // compared with the whole of it. A document signed anew or written out differently would not
    // be found.
    EXPECT_TRUE(assinado.contains(nfe)) << nfe.left(200).constData();

    core::Result v = linhaVenda(a);
    // Sending sets the sent mark but does not clear nfce_contingencia: the sale stays recorded as
    // issued offline, under the same key.
    EXPECT_TRUE(v.field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    EXPECT_EQ(v.field(0, QStringLiteral("ven_038")).asString(), ka);
    EXPECT_TRUE(v.field(0, QStringLiteral("nfce_contingencia")).asBool());
    EXPECT_FALSE(linhaVenda(b).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    EXPECT_EQ(sequencial(), contador);
    // The document changes folder: it leaves the contingency one and turns up under the sales
    // folder of the month, now wrapped in nfeProc.
    EXPECT_FALSE(QFile::exists(arquivoA));
    const QStringList processados = arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda")));
    ASSERT_EQ(processados.size(), 1);
    EXPECT_TRUE(processados[0].endsWith(core::agora().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + ka +
                                        QStringLiteral("-nfe.xml")));
    EXPECT_TRUE(conteudo(processados[0]).contains("<nfeProc"));
    // The files of b and c are untouched, 3 - 1 = 2.
    EXPECT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("*-nfe.xml")).size(), 2);

    const QStringList logs = arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(QString::fromUtf8(conteudo(logs[0])).trimmed(), QStringLiteral("Venda %1, Chave %2 . OK!").arg(a).arg(ka));
    EXPECT_EQ(dialogos.count(), 0);

    // Again: the file is gone; the error is logged and the log offered.
    QFile::remove(logs[0]);
    // Yes to the offer must open the log, which the last check of this test finds in abertos.
    dialogos.answer(core::MsgResult::Yes);
    // The attempt counts although it failed before any request: tentadas is 1 again, while the
    // authority still has a single document.
    EXPECT_FALSE(fiscal::EnviaNFCeContingencia({{a, ka, false, 3}}, tentadas));
    EXPECT_EQ(tentadas, 1);
    EXPECT_EQ(sefaz->autorizadas().size(), 1);
    const QStringList logs2 = arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt"));
    ASSERT_EQ(logs2.size(), 1);
    EXPECT_EQ(QString::fromUtf8(conteudo(logs2[0])).trimmed(),
              QStringLiteral("Venda %1, Chave %2 . Erro : Arquivo XML não encontrado! Caminho: %3").arg(a).arg(ka, arquivoA));
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_EQ(dialogos.messages()[0],
              QStringLiteral("Erros ao transmitir NFCe's. Foi criado um arquivo  de log contendo os erros encontrados. "
                             "Gostaria de abrir o arquivo a seguir?\r\n") +
                  logs2[0]);
    EXPECT_EQ(abertos, QStringList{logs2[0]});
}

TEST_F(Contingencia, SemPendenteNaoEnviaNemGravaLog)
{
    const int a = venda();
    const QString ka = emitida(a, true);
    int tentadas = -1;
    // Three rows for the same sale, each ruled out by its own values: 4 in the last field,
    // cancelled, and 2 in the last field. In these tests only a row that is not cancelled and has
    // 3 there is sent. Nothing to send counts as success, with no log and no dialog.
    EXPECT_TRUE(fiscal::EnviaNFCeContingencia({{a, ka, false, 4}, {a, ka, true, 3}, {a, ka, false, 2}}, tentadas));
    EXPECT_EQ(tentadas, 0);
    EXPECT_TRUE(sefaz->requests().isEmpty());
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt")).isEmpty());
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Contingencia, RecusaNaoMarcaEnviadaENaoApagaOArquivo)
{
    const int a = venda();
    const QString ka = emitida(a, true);
    testsupport::FakeSefaz::Cenario cen;
    // The authority answers, but its protocol carries a refusal.
    cen.cStatProtocolo = 225;
    sefaz->setCenario(cen);
    // With No the log is still written but not opened, which is why abertos stays empty.
    dialogos.answer(core::MsgResult::No);
    int tentadas = 0;
    EXPECT_FALSE(fiscal::EnviaNFCeContingencia({{a, ka, false, 3}}, tentadas));
    EXPECT_EQ(tentadas, 1);
    EXPECT_FALSE(linhaVenda(a).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    // The file must survive a refusal, because sending works from the stored document and could
    // not be tried again without it.
    EXPECT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia"))).size(), 1);
    EXPECT_TRUE(abertos.isEmpty());
    const QStringList logs = arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(conteudo(logs[0])).startsWith(QStringLiteral("Venda %1, Chave %2 . Erro : ").arg(a).arg(ka)));
}

// Authorised late (150) counts as authorised, sending and asking.
TEST_F(Contingencia, AutorizadaForaDoPrazoEConsultaDeposDeRespostaPerdida)
{
    const int a = venda(), b = venda();
    const QString ka = emitida(a, true), kb = emitida(b, true);
    testsupport::FakeSefaz::Cenario cen;
    cen.cStatProtocolo = 150;
    sefaz->setCenario(cen);
    fiscal::GerarNFCe g(testsupport::db());
    // Sends one sale directly, without the list, the log or the question that
    // EnviaNFCeContingencia puts around it.
    EXPECT_TRUE(g.TransmitirContingencia(a, empresa->empresa())) << g.mensagem.toStdString();
    EXPECT_TRUE(linhaVenda(a).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());

    // The authority processed b but its answer was lost: the query finds it authorised.
    cen = {};
    // The scenario was emptied just before, so the late status no longer applies and the lost
    // answer is the one thing out of the ordinary.
    cen.perderRespostaAutorizacao = true;
    sefaz->setCenario(cen);
    fiscal::GerarNFCe h(testsupport::db());
    // A lost answer must not be taken for success: the sale is not marked and its file stays,
    // although the authority already holds the document.
    EXPECT_FALSE(h.TransmitirContingencia(b, empresa->empresa()));
    EXPECT_EQ(h.codigoRet, -1);
    EXPECT_FALSE(linhaVenda(b).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    // One file and not two, since that of a was moved when it was accepted.
    ASSERT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia"))).size(), 1);
    sefaz->setCenario({});
    fiscal::GerarNFCe k(testsupport::db());
    // The query finishes what the sending could not: it marks the sale as sent, removes the
    // contingency file and stores the processed one.
    EXPECT_TRUE(k.Consultar(b, empresa->empresa())) << k.mensagem.toStdString();
    EXPECT_TRUE(linhaVenda(b).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia"))).isEmpty());
    const QStringList processados = arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda")));
    ASSERT_EQ(processados.size(), 2);
    // The first half guards the second: the file is opened only when exactly one name matches the
    // key.
    EXPECT_TRUE(processados.filter(kb).size() == 1 && conteudo(processados.filter(kb)[0]).contains("<nfeProc"));
}

TEST_F(Contingencia, ConsultaDeDocumentoQueAAutoridadeNaoTem)
{
    const int a = venda();
    // Issued offline and not sent, so the authority has no record under this key.
    emitida(a, true);
    fiscal::GerarNFCe g(testsupport::db());
    // Not finding the document changes nothing on the sale: it stays unsent and its file remains
    // for a later sending.
    EXPECT_FALSE(g.Consultar(a, empresa->empresa()));
    EXPECT_EQ(g.codigoRet, -1);
    EXPECT_EQ(g.mensagem, QStringLiteral("Erro desconhecido (Erro na função)"));
    EXPECT_FALSE(linhaVenda(a).field(0, QStringLiteral("nfce_contingencia_enviada")).asBool());
    EXPECT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia"))).size(), 1);
}

} // namespace
