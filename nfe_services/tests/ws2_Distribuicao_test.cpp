// Distribution of documents of interest, the taxpayer register query, CSC administration and the
// generic send against the fake tax authority. The fake packs its documents with the gzip program.
#include "nfe_services/tests/ws2_Apoio.h"

#include "nfe_services/DAZuNFeAdministrarCSC.h"
#include "nfe_services/DAZuNFeConsultaCadastro.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeEnvioWebService.h"
#include "nfe_services/dznDistDFeInt.h"
#include "nfe_services/dznRetDistDFeInt.h"

using namespace nfe;
using namespace ws2;
using dfe::TSchemaDFe;

namespace {

// Fourteen digits without punctuation. The register query test looks for the same digits as a
// literal inside the CNPJ element of the request, so a new value here has to be repeated there.
const QString kCNPJ = QStringLiteral("11222333000181");

// Gives each test a download folder two levels below /down. The tests list /down as a whole and
// compare full paths, so a file written one or two levels too high shows up in the comparison
// instead of passing unnoticed.
class ws2_Distribuicao : public Ws2 {
protected:
    // The base set-up runs first, so the download path set here has the last word over whatever
    // the base puts in the configuration.
    void SetUp() override
    {
        Ws2::SetUp();
        c.Configuracoes().Arquivos().DownloadDFe.PathDownload = pasta.path() + QStringLiteral("/down/a/b");
    }
    // Repeats the path given to the component in SetUp. The two must stay equal, because the
    // expected file names are built from this one.
    QString download() const { return pasta.path() + QStringLiteral("/down/a/b"); }
};

// Output of a short Python program given the bytes on its input.
QByteArray python(const QString &programa, const QByteArray &entrada)
{
    // Runs the program through three steps that must keep this order: start, feed the whole input,
    // then collect the output once the process has ended. Only standard output is returned, so a
    // missing interpreter or a program that fails early gives empty bytes; the package loop
    // asserts against that before it compares.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), programa});
    p.waitForStarted(30000);
    p.write(entrada);
    // Closing the channel is what gives the program its end of file. Without it
    // sys.stdin.buffer.read() would go on waiting and the call would only return when the 30
    // second wait ran out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace

// Follows one full reply in two rounds. The first runs with SalvarEvento off and checks the
// request, the names, the files and the values read; the second repeats the request with it on, so
// that the only difference on disk is the two event files.
TEST_F(ws2_Distribuicao, ultimo_nsu_traz_quatro_documentos_nomeados_e_gravados)
{
    c.Configuracoes().Arquivos().SalvarEvento = false;
    ASSERT_TRUE(c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("0")));

    const QList<FakeHttpRequest> reqs = pedidosDe(QStringLiteral("NFeDistribuicaoDFe"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].path(), QByteArray("/AN/NFeDistribuicaoDFe"));
    // The caller's "0" leaves as fifteen digits. The number is padded on the way out, so callers
    // may pass it short.
    EXPECT_TRUE(reqs[0].body.contains("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"));
    EXPECT_TRUE(reqs[0].body.contains("<cUFAutor>35</cUFAutor>"));
    // This service takes no SOAP header, unlike the CSC administration further down, whose test
    // requires one.
    EXPECT_FALSE(reqs[0].body.contains(":Header"));

    TDistribuicaoDFe &dist = c.WebServices().DistribuicaoDFe();
    const TRetDistDFeInt &ret = dist.retDistDFeInt();
    EXPECT_EQ(ret.cStat, 138);
    EXPECT_EQ(ret.ultNSU, QStringLiteral("000000000000004")); // kept as received
    EXPECT_EQ(ret.maxNSU, QStringLiteral("000000000000004"));
    QString erro; // the fake's reply follows the published schema
    EXPECT_TRUE(c.SSL().Validar(dist.RetWS(), FakeSefaz::pastaSchemas() + QStringLiteral("retDistDFeInt_v1.01.xsd"), erro))
        << erro.toStdString();
    ASSERT_EQ(ret.docZip.Count(), 4);
    const QString k = FakeSefaz::chaveDistribuida();
    // Expected names in the order of the reply. Documents are named by key and suffix; events put
    // the event type before the key and a two-digit sequence after it, so type 110111 with
    // sequence 1 gives 110111, the key, then 01.
    const QStringList esperados = {
        download() + QStringLiteral("/") + k + QStringLiteral("-resNFe.xml"),
        download() + QStringLiteral("/") + k + QStringLiteral("-nfe.xml"),
        download() + QStringLiteral("/110111") + k + QStringLiteral("01-resEventoNFe.xml"),
        download() + QStringLiteral("/110110") + k + QStringLiteral("01-procEventoNFe.xml"),
    };
    // The list names all four, although the two events are not on disk in this round: a name in
    // ListaArqs does not prove that a file was written.
    EXPECT_EQ(dist.ListaArqs(), esperados);
    // NomeArq is overwritten document by document and ends with the name of the last one.
    EXPECT_EQ(dist.NomeArq(), esperados[3]);
    const TSchemaDFe schemas[] = {TSchemaDFe::schresNFe, TSchemaDFe::schprocNFe, TSchemaDFe::schresEvento,
                                  TSchemaDFe::schprocEventoNFe};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ret.docZip[i].schema, schemas[i]);
        EXPECT_EQ(ret.docZip[i].NomeArq, esperados[i]);
        // The trailing "<" in the expected prefix requires the root element right after the
        // declaration, with no line break and no second declaration between them.
        EXPECT_TRUE(ret.docZip[i].XML.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><")));
    }
    // Documents are always written; events only with SalvarEvento.
    EXPECT_EQ(arquivosEm(pasta.path() + QStringLiteral("/down")).join(QLatin1Char('\n')).toStdString(),
              QStringList({esperados[1], esperados[0]}).join(QLatin1Char('\n')).toStdString());
    // The file must hold the UTF-8 bytes of the text kept in memory, which matters here because
    // the declaration inside it promises UTF-8.
    EXPECT_EQ(lerArquivo(esperados[0]), ret.docZip[0].XML.toUtf8());
    QByteArray saida;
    EXPECT_EQ(xmllint(esperados[0], QStringLiteral("resNFe_v1.01.xsd"), &saida), 0) << saida.constData();

    // What was read from the documents.
    const TresDFe &res = ret.docZip[0].resDFe;
    EXPECT_EQ(res.chDFe, k);
    EXPECT_EQ(res.CNPJCPF, FakeSefaz::cnpjEmitenteDistribuido());
    EXPECT_EQ(res.xNome, QStringLiteral("Padaria São João Ltda")); // character references resolved
    EXPECT_EQ(res.vNF, nfe_test::C("150.75"));
    EXPECT_EQ(res.cSitDFe, dfe::TSituacaoDFe::snAutorizado);
    EXPECT_EQ(ret.docZip[1].resDFe.chDFe, k);
    EXPECT_EQ(ret.docZip[1].resDFe.nProt, QStringLiteral("135260000000001"));
    EXPECT_EQ(ret.docZip[2].resEvento.tpEvento, dfe::TdznTpEvento::teCancelamento);
    EXPECT_EQ(ret.docZip[2].resEvento.nSeqEvento, 1);
    const TprocEvento &pe = ret.docZip[3].procEvento;
    EXPECT_EQ(pe.Id, QStringLiteral("ID110110") + k + QStringLiteral("01"));
    EXPECT_EQ(pe.tpEvento, dfe::TdznTpEvento::teCCe);
    EXPECT_EQ(pe.detEvento.xCorrecao, QStringLiteral("Endereço corrigido"));
    EXPECT_EQ(pe.RetinfEvento.cStat, 135);
    EXPECT_EQ(pe.RetinfEvento.nProt, QStringLiteral("135260000000003"));

    // With SalvarEvento the event documents are written too.
    c.Configuracoes().Arquivos().SalvarEvento = true;
    // Same request again, with zero already written in its fifteen digits. The two document files
    // exist by now, so the listing also shows that a repeated download reuses their names rather
    // than adding copies.
    ASSERT_TRUE(c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("000000000000000")));
    QStringList ordenados = esperados;
    // The expected names are in reply order while the listing is in name order, so they are sorted
    // before the comparison.
    ordenados.sort();
    EXPECT_EQ(arquivosEm(pasta.path() + QStringLiteral("/down")).join(QLatin1Char('\n')).toStdString(),
              ordenados.join(QLatin1Char('\n')).toStdString());
}

TEST_F(ws2_Distribuicao, nada_novo_depois_do_ultimo_nsu)
{
    // 4 is the highest number the fake holds, so nothing follows it. The call still returns true:
    // status 137 is a valid answer with no documents, and callers must look at the status or the
    // count to tell it from 138.
    ASSERT_TRUE(c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("4")));
    const TDistribuicaoDFe &dist = c.WebServices().DistribuicaoDFe();
    EXPECT_EQ(dist.retDistDFeInt().cStat, 137);
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 0);
    EXPECT_TRUE(dist.ListaArqs().isEmpty());
    EXPECT_EQ(dist.Msg(), QStringLiteral("Nenhum documento localizado"));
    EXPECT_TRUE(arquivosEm(pasta.path() + QStringLiteral("/down")).isEmpty());
}

TEST_F(ws2_Distribuicao, documento_corrompido_interrompe_e_guarda_os_anteriores)
{
    FakeSefaz::Cenario cen;
    cen.distribuicao = FakeSefaz::Cenario::Distribuicao::TerceiroCorrompido;
    sefaz->setCenario(cen);
    // A document that can't be unpacked ends the call with an exception, whose text mensagemDe
    // returns. What had been read before it stays in the service object and is checked next.
    const QString msg = mensagemDe([&] { c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("0")); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente "
                                              "novamente.\r\n")))
        << msg.toStdString();
    const TDistribuicaoDFe &dist = c.WebServices().DistribuicaoDFe();
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 3); // the third was started and could not be read
    EXPECT_TRUE(dist.retDistDFeInt().docZip[2].XML.isEmpty());
    // The first two are the summary and the full document, which are written whatever SalvarEvento
    // says, so two files are expected although this test leaves that setting alone.
    EXPECT_EQ(dist.ListaArqs().size(), 2);
    EXPECT_EQ(arquivosEm(pasta.path() + QStringLiteral("/down")).size(), 2);
}

TEST_F(ws2_Distribuicao, nomes_com_caminho_nao_gravam_fora_da_pasta)
{
    FakeSefaz::Cenario cen;
    cen.distribuicao = FakeSefaz::Cenario::Distribuicao::NomesComCaminho;
    sefaz->setCenario(cen);
    // Events are written only with this on. Without it two of the four documents would never come
    // near the disk and the test would say nothing about their names.
    c.Configuracoes().Arquivos().SalvarEvento = true;
    c.Configuracoes().Arquivos().DownloadDFe.SepararPorNome = true;
    // A name with a path would climb from the working folder too: make that the download folder.
    ASSERT_TRUE(QDir().mkpath(download()));
    // The working folder belongs to the whole process. It is put back before the result is
    // asserted, since a failed ASSERT leaves the test at once and later tests would then run
    // inside this folder.
    const QString antes = QDir::currentPath();
    QDir::setCurrent(download());
    const bool ok = c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("0"));
    QDir::setCurrent(antes);
    ASSERT_TRUE(ok);
    const TDistribuicaoDFe &dist = c.WebServices().DistribuicaoDFe();
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 4);
    // The call succeeds and keeps the four documents in memory, but none gets a file name. A
    // refused name drops the file without ending the distribution.
    EXPECT_TRUE(dist.ListaArqs().isEmpty());
    for (const QString &arq : arquivosEm(pasta.path()))
        EXPECT_TRUE(arq.startsWith(download() + QLatin1Char('/'))) << arq.toStdString();
    // The pattern is wider than it looks: "*x*" also matches the extension .xml, so no XML file
    // may exist anywhere under the test's folder, not even inside the download folder.
    EXPECT_TRUE(arquivosEm(pasta.path(), QStringLiteral("*x*")).isEmpty());
    // /down is two levels above the download folder, which is where a name climbing two levels
    // would land.
    EXPECT_FALSE(QFile::exists(pasta.path() + QStringLiteral("/down/x-resNFe.xml")));
}

TEST_F(ws2_Distribuicao, pedido_por_nsu_chave_e_ultimo_nsu)
{
    const QString k = FakeSefaz::chaveDistribuida();
    // Each row fills some of the three arguments and gives the one group the request must carry.
    // The order of choice is NSU, then key, then last NSU, and with all three empty the request
    // falls back to a last NSU of zero.
    const struct {
        const char *nome;
        QString ultNSU, NSU, chave;
        QByteArray esperado;
    } casos[] = {
        {"nsu acima de 32 bits", {}, QStringLiteral("2147483648"), {}, "<consNSU><NSU>000002147483648</NSU></consNSU>"},
        {"nsu vence a chave", {}, QStringLiteral("7"), k, "<consNSU><NSU>000000000000007</NSU></consNSU>"},
        {"chave", {}, {}, k, "<consChNFe><chNFe>" + k.toLatin1() + "</chNFe></consChNFe>"},
        {"ultimo nsu 123", QStringLiteral("123"), {}, {}, "<distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
        {"ultimo nsu vazio", {}, {}, {}, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {"ultimo nsu de 15 digitos", QStringLiteral("999999999999999"), {}, {},
         "<distNSU><ultNSU>999999999999999</ultNSU></distNSU>"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Forgets the requests of the previous row, so that exactly one is expected and index 0 is
        // this row's.
        sefaz->reset();
        ASSERT_TRUE(c.DistribuicaoDFe(35, kCNPJ, caso.ultNSU, caso.NSU, caso.chave));
        const QList<FakeHttpRequest> reqs = pedidosDe(QStringLiteral("NFeDistribuicaoDFe"));
        ASSERT_EQ(reqs.size(), 1);
        EXPECT_TRUE(reqs[0].body.contains(caso.esperado)) << reqs[0].body.toStdString();
    }
    // A number that is not one is not sent.
    sefaz->reset();
    // Refused before anything is sent: the fake, emptied just above, must still have no request.
    // The message has to name the field so that the caller can tell which argument was wrong.
    const QString msg = mensagemDe([&] { c.DistribuicaoDFePorUltNSU(35, kCNPJ, QStringLiteral("12a")); });
    EXPECT_TRUE(msg.contains(QStringLiteral("ultNSU"))) << msg.toStdString();
    EXPECT_TRUE(sefaz->requests().isEmpty());

    // The message object is used directly here, without the service, because the alert list and
    // the generated text are read from its generator.
    TDistDFeInt d(QStringLiteral("1.01"), QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\""), {},
                  QStringLiteral("consChNFe"), QStringLiteral("chNFe"), true);
    d.CNPJCPF = kCNPJ;
    // Keeps the first 43 digits and changes only the check digit. The remainder by 10 keeps it a
    // single digit: 4 becomes 5, and 9 becomes 0 rather than 10.
    d.Chave = k.left(43) + QString::number((k.right(1).toInt() + 1) % 10);
    EXPECT_FALSE(d.GerarXML()); // the key is written, with its alert
    EXPECT_TRUE(d.Gerador.ListaDeAlertas.join(QString()).contains(QStringLiteral("Chave do DFe inválida")));
    EXPECT_TRUE(d.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<chNFe>") + d.Chave));
}

TEST_F(ws2_Distribuicao, descompacta_pelo_cabecalho_com_limite)
{
    // The accented letters take two bytes each in UTF-8, so the comparison also catches an
    // unpacking step that passes the bytes through another encoding.
    const QByteArray texto = "<resNFe>documento de teste com acentuação</resNFe>";
    // Four packings of the same text, produced by Python so that the function is not tested
    // against its own compressor. The -15 asks zlib for a bare deflate stream, with neither header
    // nor checksum, so that row has no signature to be recognised by. The zip row wraps the text
    // as one entry of an archive.
    const struct {
        const char *nome;
        QString programa;
    } casos[] = {
        {"gzip", QStringLiteral("import sys,gzip;sys.stdout.buffer.write(gzip.compress(sys.stdin.buffer.read()))")},
        {"zlib", QStringLiteral("import sys,zlib;sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))")},
        {"deflate", QStringLiteral("import sys,zlib;c=zlib.compressobj(9,zlib.DEFLATED,-15);"
                                   "sys.stdout.buffer.write(c.compress(sys.stdin.buffer.read())+c.flush())")},
        {"zip", QStringLiteral("import sys,io,zipfile;b=io.BytesIO();z=zipfile.ZipFile(b,'w',zipfile.ZIP_DEFLATED);"
                               "z.writestr('doc.xml',sys.stdin.buffer.read());z.close();"
                               "sys.stdout.buffer.write(b.getvalue())")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QByteArray pacote = python(caso.programa, texto);
        ASSERT_FALSE(pacote.isEmpty());
        // The function gets no hint of the format; it has to find it from the bytes alone.
        EXPECT_EQ(DescompactarDocumento(pacote), texto);
    }
    // A small package that unpacks beyond the limit, and a broken stream.
    const QByteArray bomba =
        python(QStringLiteral("import sys,gzip;sys.stdout.buffer.write(gzip.compress(b'0'*(20*1024*1024)))"), {});
    // 20 MiB of one repeated byte shrinks to some tens of kilobytes, since deflate reaches about
    // 1000 to 1. The size check proves that the package is small, so a refusal must come from
    // counting what is unpacked and not from the size of the input.
    ASSERT_LT(bomba.size(), 100000);
    EXPECT_TRUE(mensagemDe([&] { DescompactarDocumento(bomba); }).contains(QStringLiteral("limite")));
    const QByteArray gz = python(casos[0].programa, texto);
    // Half of the package keeps the gzip header, so the format is still recognised and the failure
    // comes from the stream that ends too soon.
    EXPECT_TRUE(mensagemDe([&] { DescompactarDocumento(gz.left(gz.size() / 2)); })
                    .startsWith(QStringLiteral("Erro ao descompactar documento")));
}

// ---------------------------------------------------------------- register query

TEST_F(ws2_Distribuicao, consulta_de_cadastro_por_cnpj)
{
    // No state is set on the query, yet SP and 35 are expected afterwards. The test for MT shows
    // the other case, where the caller names the state.
    TNFeConsultaCadastro &cad = c.WebServices().ConsultaCadastro();
    cad.SetCNPJ(kCNPJ);
    ASSERT_TRUE(cad.Executar()) << cad.Msg().toStdString();
    EXPECT_EQ(cad.cStat(), 111);
    EXPECT_EQ(cad.Msg(), QStringLiteral("Consulta cadastro com uma ocorrencia"));
    EXPECT_EQ(cad.UF(), QStringLiteral("SP"));
    EXPECT_EQ(cad.cUF(), 35);
    EXPECT_TRUE(cad.DhCons().isValid());
    ASSERT_EQ(cad.RetConsCad().InfCad.Count(), 1);
    EXPECT_EQ(cad.RetConsCad().InfCad[0].xNome, QStringLiteral("Restaurante Teste Ltda"));
    QString erro; // the fake's reply follows the published schema
    EXPECT_TRUE(c.SSL().Validar(cad.RetWS(), FakeSefaz::pastaSchemas() + QStringLiteral("retConsCad_v2.00.xsd"), erro))
        << erro.toStdString();
    const QList<FakeHttpRequest> reqs = pedidosDe(QStringLiteral("CadConsultaCadastro4"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].path(), QByteArray("/NFCe-SP/CadConsultaCadastro4"));
    // Here the message element sits directly in the SOAP body. For MT an extra element goes around
    // it, which the next test checks.
    EXPECT_TRUE(reqs[0].body.contains("<soap12:Body><nfeDadosMsg xmlns="));
    EXPECT_TRUE(reqs[0].body.contains("<CNPJ>11222333000181</CNPJ>"));
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stNFeCadastro, TStatusDAZuNFe::stIdle}));

    FakeSefaz::Cenario cen;
    cen.cStatCadastro = 259;
    sefaz->setCenario(cen);
    // The same object is run again, so status 259 has to replace the 111 of the first answer. A
    // refusal by the service comes back as false, with no exception.
    EXPECT_FALSE(cad.Executar());
    EXPECT_EQ(cad.cStat(), 259);
}

TEST_F(ws2_Distribuicao, consulta_de_cadastro_em_mt_embrulha_a_mensagem)
{
    // Adds an address for a state under a section named after model, state and environment letter.
    // The address is taken from the running fake, so that the query reaches it instead of a real
    // service.
    c.Configuracoes().WebServices().Params =
        tabela({QStringLiteral("[NFCe_MT_H]"),
                QStringLiteral("NfeConsultaCadastro_4.00=") + sefaz->url(QStringLiteral("NFCe-MT"),
                                                                         QStringLiteral("CadConsultaCadastro4"))});
    // The table was changed after the set-up, so it is read again before the query looks for its
    // address.
    c.LerParamsIni();
    TNFeConsultaCadastro &cad = c.WebServices().ConsultaCadastro();
    // Lower case on purpose: the query must still find the MT section and give the state code 51.
    cad.SetUF(QStringLiteral("mt"));
    cad.SetIE(QStringLiteral("131234567"));
    ASSERT_TRUE(cad.Executar()) << cad.Msg().toStdString();
    const QList<FakeHttpRequest> reqs = pedidosDe(QStringLiteral("CadConsultaCadastro4"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_TRUE(reqs[0].body.contains("<soap12:Body><consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                      "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad "))
        << reqs[0].body.toStdString();
    // The wrapper is added around the message only in the envelope; the name of the message
    // element itself stays the same.
    EXPECT_EQ(cad.BodyElement(), QStringLiteral("nfeDadosMsg"));
    EXPECT_EQ(cad.cUF(), 51);
}

TEST_F(ws2_Distribuicao, identificadores_do_cadastro_se_excluem)
{
    // Setting one identifier clears the others, so a query never carries two. The empty IE is the
    // exception worth keeping: it must not wipe the CNPJ set before it, or a form that passes its
    // blank fields along would lose the one that was filled.
    TNFeConsultaCadastro &cad = c.WebServices().ConsultaCadastro();
    cad.SetIE(QStringLiteral("111111111111"));
    cad.SetCNPJ(kCNPJ);
    EXPECT_TRUE(cad.IE().isEmpty());
    EXPECT_EQ(cad.CNPJ(), kCNPJ);
    cad.SetIE(QString());
    EXPECT_EQ(cad.CNPJ(), kCNPJ);
    cad.SetCPF(QStringLiteral("52998224725"));
    EXPECT_TRUE(cad.CNPJ().isEmpty());
    EXPECT_EQ(cad.CPF(), QStringLiteral("52998224725"));
}

// ---------------------------------------------------------------- CSC administration

TEST_F(ws2_Distribuicao, administracao_do_csc_com_cabecalho_e_sem_csc_nos_arquivos)
{
    // Both switches are turned on to get the plain messages and the envelopes on disk, as the
    // secret could leak through either pair.
    c.Configuracoes().Geral().Salvar = true;
    c.Configuracoes().WebServices().Salvar = true;
    ASSERT_TRUE(c.AdministrarCSC(QStringLiteral("11222333"), TdznIndOperacao::ioConsultaCSC, 0, QString()));
    TAdministrarCSCNFCe &adm = c.WebServices().AdministrarCSCNFCe();
    EXPECT_EQ(adm.retAdmCSCNFCe().cStat, 150);
    ASSERT_EQ(adm.retAdmCSCNFCe().dadosCsc.Count(), 2);
    // The code is whole in memory, where the caller needs it. Only the saved files must be without
    // it.
    EXPECT_EQ(adm.retAdmCSCNFCe().dadosCsc[1].codigoCsc, QStringLiteral("SEGREDO0CSC0DOIS00000000000000000002"));
    const QList<FakeHttpRequest> reqs = pedidosDe(QStringLiteral("CscNFCe"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_TRUE(reqs[0].body.contains("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                      "CscNFCe\"><cUF>35</cUF><versaoDados>"));
    EXPECT_EQ(adm.HeaderElement(), QStringLiteral("nfeCabecMsg"));

    const QString segredo = QStringLiteral("MELWQL8UNBMBKX6GUI7PBF2TVDW2UPGFR49759");
    ASSERT_TRUE(c.AdministrarCSC(QStringLiteral("11222333"), TdznIndOperacao::ioRevogaCSC, 1, segredo));
    // The real request has to carry the code, or the revocation would mean nothing. Index 1 is
    // used because the fake still holds the first request.
    EXPECT_TRUE(pedidosDe(QStringLiteral("CscNFCe"))[1].body.contains(segredo.toLatin1()));

    const QStringList salvos = arquivosEm(pasta.path() + QStringLiteral("/salvar"));
    int csc = 0;
    for (const QString &arq : salvos) {
        if (!arq.contains(QStringLiteral("csc")))
            continue;
        // Counted so that the loop can't pass by finding no files: with nothing saved, or with
        // other names, the checks inside would never run.
        ++csc;
        const QByteArray conteudo = lerArquivo(arq);
        EXPECT_FALSE(conteudo.contains(segredo.toLatin1())) << arq.toStdString();
        EXPECT_FALSE(conteudo.contains("SEGREDO0CSC")) << arq.toStdString();
    }
    EXPECT_GE(csc, 4); // request and reply, plain and envelope
}

TEST_F(ws2_Distribuicao, csc_recusado_levanta_o_motivo)
{
    FakeSefaz::Cenario cen;
    cen.cStatCSC = 153;
    sefaz->setCenario(cen);
    // 153 is a status the component accepts: the call returns true. 460, set next in the same
    // scenario, makes it raise, and the exception text is the reason from the reply alone.
    EXPECT_TRUE(c.AdministrarCSC(QStringLiteral("11222333"), TdznIndOperacao::ioConsultaCSC, 0, QString()));
    cen.cStatCSC = 460;
    sefaz->setCenario(cen);
    EXPECT_EQ(mensagemDe([&] {
                  c.AdministrarCSC(QStringLiteral("11222333"), TdznIndOperacao::ioConsultaCSC, 0, QString());
              }),
              QStringLiteral("Rejeicao"));
}

// ---------------------------------------------------------------- generic send

TEST_F(ws2_Distribuicao, envio_generico_devolve_o_corpo)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
    // The path is none of the fake's service paths, which shows that the generic send uses the
    // address it is given. For the same reason the requests are read below from the full list and
    // not by service name.
    sefaz->setHandlerPath("/livre/status", [](const FakeHttpRequest &r) { return FakeSefaz::respostaStatus(r); });
    TNFeEnvioWebService &env = c.WebServices().EnvioWebService();
    env.XMLEnvio = QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                  "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    env.URLEnvio = sefaz->baseUrl() + QStringLiteral("/livre/status");
    env.SoapActionEnvio = ns + QStringLiteral("/nfeStatusServicoNF");
    ASSERT_TRUE(env.Executar());
    EXPECT_EQ(env.Versao(), QStringLiteral("4.00"));
    // RetWS begins at the content of the SOAP body: the envelope is gone, but the result element
    // around the answer stays.
    EXPECT_TRUE(env.RetWS().startsWith("<nfeResultMsg")) << env.RetWS().toStdString();
    EXPECT_TRUE(env.RetWS().contains("<cStat>107</cStat>"));
    const QList<FakeHttpRequest> reqs = sefaz->requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_TRUE(reqs[0].body.contains(env.XMLEnvio.toUtf8()));
    EXPECT_EQ(estados, (QList<TStatusDAZuNFe>{TStatusDAZuNFe::stEnvioWebService, TStatusDAZuNFe::stIdle}));

    // Before 4.00 the header carries the message's version, empty when it has none.
    c.Configuracoes().Geral().SetVersaoDF(TdznVersaoDF::ve310);
    QByteArray enviado;
    // OnTransmit stands in for the network: it keeps the envelope and supplies the reply, and its
    // 0 lets the call go on as a success. The upper-case BODY in the reply checks that the body is
    // found whatever the case of its name.
    c.OnTransmit = [&](const QByteArray &e, const QString &, const QString &, QByteArray &retorno) {
        enviado = e;
        retorno = "<S:Envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\"><S:BODY><r>ok</r></S:BODY></S:Envelope>";
        return 0;
    };
    env.XMLEnvio = QStringLiteral("<consStatServ><tpAmb>2</tpAmb></consStatServ>");
    ASSERT_TRUE(env.Executar());
    EXPECT_TRUE(enviado.contains("<versaoDados></versaoDados>")) << enviado.toStdString();
    EXPECT_EQ(env.RetWS(), QByteArray("<r>ok</r>"));
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    c.OnTransmit = nullptr;
}
