// Settings tree and base component: setters, folders, INI round trip, schema lookup and Gravar.
#include "dfe_base/DAZuDFe.h"
#include "dfe_base/DAZuDFeIni.h"
#include "platform/SecretBox.h"
#include "testsupport/FakeSefaz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Sets values in the settings tree and reads them back through the tree, the SSL() facade of the
// owning component, an INI file or folders on disk. Componente supplies the model name TDAZuDFe
// asks for, so a test can build a working component without a real document type. A bare
// TConfiguracoes needs Inicializar called before use, while tests that own a Componente go
// straight to Configuracoes(). Setters called through a component also pass their values to its
// facade, which is why several tests check both sides. Files go to a temporary folder made per
// test.
class Componente : public TDAZuDFe {
public:
    // GetPath uses this name as a folder when SepararPorModelo is on, so the expected paths below
    // contain /NFe.
    QString GetNomeModeloDFe() override { return QStringLiteral("NFe"); }
};

// A file that cannot be opened reads as empty bytes, so a save that wrote nothing fails the
// comparison with the expected text instead of stopping the test here.
QByteArray ler(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs f and hands back the text of the module's exception. The marker returned when nothing is
// thrown matches no expected message, so a missing error shows up as a readable mismatch.
// Exceptions of other types pass through and fail the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<nada lançado>");
}

} // namespace

TEST(cfg_Configuracoes, setters_limitam_e_normalizam)
{
    TConfiguracoes cfg;
    cfg.Inicializar();
    TWebServicesConf &ws = cfg.WebServices();
    // The unknown XX reads back as SP. The numeric code has to follow the state in both cases: 35
    // for SP, 31 for MG.
    ws.SetUF(QStringLiteral("XX"));
    EXPECT_EQ(ws.UF(), QStringLiteral("SP"));
    EXPECT_EQ(ws.UFCodigo(), 35);
    ws.SetUF(QStringLiteral("MG"));
    EXPECT_EQ(ws.UF(), QStringLiteral("MG"));
    EXPECT_EQ(ws.UFCodigo(), 31);

    // Zero attempts is not a usable count and reads back as 5.
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    // The interval has a floor of 1000: 500 is raised to it, 1000 sits on the limit and stays, and
    // 1500 passes unchanged.
    for (auto [dado, lido] : {std::pair{500u, 1000u}, {1000u, 1000u}, {1500u, 1500u}}) {
        ws.SetIntervaloTentativas(dado);
        EXPECT_EQ(ws.IntervaloTentativas(), lido);
    }
    // Spaces are dropped inside the number as well as at its ends, and letters become upper case.
    cfg.Certificados().SetNumeroSerie(QStringLiteral(" 0a 1b ff "));
    EXPECT_EQ(cfg.Certificados().NumeroSerie(), QStringLiteral("0A1BFF"));

    // A format with neither mark would lose the tag and the message, so the default takes its
    // place; one that has both marks is kept as given.
    cfg.Geral().SetFormatoAlerta(QStringLiteral("sem marcas"));
    EXPECT_EQ(cfg.Geral().FormatoAlerta(), TGeralConf::FormatoAlertaPadrao);
    cfg.Geral().SetFormatoAlerta(QStringLiteral("%TAG%: %MSG%"));
    EXPECT_EQ(cfg.Geral().FormatoAlerta(), QStringLiteral("%TAG%: %MSG%"));

    // Day folders live inside month folders, so the two flags are tied: turning day on turns month
    // on, and turning month off below turns day off.
    cfg.Arquivos().SetSepararPorDia(true);
    EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
    cfg.Arquivos().SetSepararPorMes(false);
    EXPECT_FALSE(cfg.Arquivos().SepararPorDia());
}

TEST(cfg_Configuracoes, SSLLib_segue_as_tres_escolhas)
{
    TConfiguracoes cfg; // no component: nothing is refused
    cfg.Inicializar();
    TGeralConf &g = cfg.Geral();
    g.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    g.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    // SSLLib is derived from the three separate choices. WinCrypt, WinHttp and LibXml2 together
    // are reported as libWinCrypt; once the HTTP choice alone changes, the mix has no name of its
    // own and becomes libCustom.
    EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
    g.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    // Setting SSLLib works the other way and rewrites the separate choices. The signer stays
    // LibXml2 because both named sets used here include it.
    g.SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libOpenSSL);
}

TEST(cfg_Configuracoes, valores_passam_para_a_fachada_e_recusa_nao_e_guardada)
{
    Componente c;
    TConfiguracoes &cfg = c.Configuracoes();
    cfg.WebServices().SetTimeOut(1234);
    cfg.WebServices().SetProxyHost(QStringLiteral("proxy.local"));
    cfg.WebServices().SetArquivoCA(QStringLiteral("/tmp/ca.pem"));
    cfg.Certificados().SetSenha("segredo");
    cfg.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(c.SSL().TimeOut, 1234);
    EXPECT_EQ(c.SSL().ProxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(c.SSL().ArquivoCA, QStringLiteral("/tmp/ca.pem"));
    EXPECT_EQ(c.SSL().Senha(), QByteArray("segredo"));
    // The class name proves that the facade really switched its HTTP back end, not just that the
    // option was stored.
    EXPECT_EQ(c.SSL().SSLHttpClass().ClassName(), QStringLiteral("TDFeHttpOpenSSL"));

    // The facade refuses this library by throwing. The settings must still show OpenSSL
    // afterwards, otherwise they would describe a back end that the facade is not using.
    EXPECT_THROW(cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryCapicom), EDAZuDFeException);
    EXPECT_EQ(cfg.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(cfg.Geral().SSLLib(), TSSLLib::libOpenSSL);
}

TEST(cfg_Configuracoes, ini_ida_e_volta_com_senhas_protegidas)
{
    QTemporaryDir dir;
    const QString arquivo = dir.path() + QStringLiteral("/dfe.ini");
    {
        // The writing component lives in this inner scope, so it is gone before the file is read
        // and the values checked later can come from the file alone.
        Componente c;
        TConfiguracoes &cfg = c.Configuracoes();
        cfg.Geral().SetSSLLib(TSSLLib::libOpenSSL);
        cfg.WebServices().SetUF(QStringLiteral("RS"));
        cfg.WebServices().TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
        cfg.WebServices().TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
        cfg.WebServices().SetProxyHost(QStringLiteral("10.0.0.1"));
        cfg.WebServices().SetProxyPort(QStringLiteral("3128"));
        cfg.WebServices().SetProxyUser(QStringLiteral("loja"));
        cfg.WebServices().SetProxyPass(QStringLiteral("proxy-s3nha"));
        cfg.Certificados().SetArquivoPFX(QStringLiteral("/certs/loja.pfx"));
        cfg.Certificados().SetSenha("cert-s3nha");
        cfg.Certificados().VerificarValidade = false;
        TMemIniFile ini;
        cfg.GravarIni(ini);
        ASSERT_TRUE(ini.SaveToFile(arquivo));
    }
    // The raw bytes are searched, so a password leaking under a different key would be noticed
    // too. The Base64 form is also ruled out, since that is merely an encoding and anyone could
    // read it back.
    const QByteArray texto = ler(arquivo);
    EXPECT_FALSE(texto.contains("proxy-s3nha"));
    EXPECT_FALSE(texto.contains("cert-s3nha"));
    EXPECT_FALSE(texto.contains(QByteArray("cert-s3nha").toBase64()));
    EXPECT_TRUE(texto.contains(platform::SecretBox::Prefix));

    // A new component starts without the saved values, so LerIni has to restore them in the tree
    // and also push the passwords into this component's facade.
    Componente c;
    TMemIniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(arquivo));
    c.Configuracoes().LerIni(ini);
    TConfiguracoes &cfg = c.Configuracoes();
    EXPECT_EQ(cfg.Geral().SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(cfg.WebServices().UF(), QStringLiteral("RS"));
    EXPECT_EQ(cfg.WebServices().TimeZoneConf.ModoDeteccao, TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(cfg.WebServices().TimeZoneConf.TimeZoneStr, QStringLiteral("-03:00"));
    EXPECT_EQ(cfg.WebServices().ProxyPort(), QStringLiteral("3128"));
    EXPECT_EQ(cfg.WebServices().ProxyPass(), QStringLiteral("proxy-s3nha"));
    EXPECT_EQ(c.SSL().ProxyPass, QStringLiteral("proxy-s3nha"));
    EXPECT_EQ(cfg.Certificados().ArquivoPFX(), QStringLiteral("/certs/loja.pfx"));
    EXPECT_EQ(cfg.Certificados().Senha(), QByteArray("cert-s3nha"));
    EXPECT_EQ(c.SSL().Senha(), QByteArray("cert-s3nha"));
    EXPECT_FALSE(cfg.Certificados().VerificarValidade);
}

TEST(cfg_Configuracoes, senha_gravada_em_claro_por_arquivo_antigo_e_lida)
{
    TMemIniFile ini;
    // The older form is plain Base64 with no protection prefix. LerIni must tell the two forms
    // apart and decode this one to "antiga".
    ini.SetStrings({QStringLiteral("[DFe]"), QStringLiteral("Senha=") + QString::fromLatin1(QByteArray("antiga").toBase64())});
    TConfiguracoes cfg;
    cfg.Inicializar();
    cfg.LerIni(ini);
    EXPECT_EQ(cfg.Certificados().Senha(), QByteArray("antiga"));
    // Written again, it is protected.
    TMemIniFile novo;
    // Writing to a separate INI object makes sure the value examined next comes from GravarIni and
    // not from the strings loaded above.
    cfg.GravarIni(novo);
    EXPECT_TRUE(platform::SecretBox::isProtected(novo.ReadString(QStringLiteral("DFe"), QStringLiteral("Senha"))));
}

TEST(cfg_Configuracoes, GetPath_monta_as_pastas)
{
    QTemporaryDir dir;
    // A fixed date keeps the expected folder names constant whatever day the test runs.
    const QDateTime data(QDate(2025, 3, 15), QTime(10, 0));
    struct Caso {
        bool ano, mes, dia;
        QString esperado;
    };
    // The month folder depends on the year flag: alone it carries the year as 202503, while under
    // a year folder it is just 03. The day then adds a further level, 15.
    const Caso casos[] = {
        {false, true, false, QStringLiteral("/202503")},
        {true, true, false, QStringLiteral("/2025/03")},
        {true, true, true, QStringLiteral("/2025/03/15")},
    };
    for (const Caso &k : casos) {
        Componente c;
        TArquivosConf &a = c.Configuracoes().Arquivos();
        a.SetPathSalvar(dir.path());
        a.SepararPorAno = k.ano;
        // Month is set before day because switching month off also clears day; in the opposite
        // order a false here could undo the day flag.
        a.SetSepararPorMes(k.mes);
        a.SetSepararPorDia(k.dia);
        const QString p = a.GetPath({}, {}, {}, {}, data);
        EXPECT_EQ(p, dir.path() + k.esperado);
        // GetPath creates the folder as well as naming it, so callers can write there at once.
        EXPECT_TRUE(QDir(p).exists());
    }

    // CNPJ, model, literal; with no CNPJ and no certificate there is no CNPJ folder; a literal that
    // ends the path is not added again.
    Componente c;
    TArquivosConf &a = c.Configuracoes().Arquivos();
    a.SetPathSalvar(dir.path());
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = true;
    a.AdicionarLiteral = true;
    // Punctuation is stripped from the CNPJ but its letters stay, so 12.ABC.345/01DE-35 becomes
    // 12ABC34501DE35. The model and the literal follow in that order.
    EXPECT_EQ(a.GetPath({}, QStringLiteral("Evento"), QStringLiteral("12.ABC.345/01DE-35"), {}, data),
              dir.path() + QStringLiteral("/12ABC34501DE35/NFe/Evento"));
    // The order, filled once, stays when flags change afterwards.
    a.SepararPorIE = true;
    // The registration passed here adds no folder, because the list was filled by the previous
    // call, before SepararPorIE was turned on. The literal is empty this time, so Evento is gone.
    EXPECT_EQ(a.GetPath({}, {}, QStringLiteral("11222333000181"), QStringLiteral("123.456"), data),
              dir.path() + QStringLiteral("/11222333000181/NFe"));

    // A new component is needed for a new folder order, since the one above has already filled its
    // list.
    Componente so;
    TArquivosConf &l = so.Configuracoes().Arquivos();
    l.SetPathSalvar(dir.path());
    l.AdicionarLiteral = true;
    // The starting path already ends in Down and comes back as it is; the next call starts from
    // PathSalvar and gets Down appended. Both therefore give the same folder.
    EXPECT_EQ(l.GetPath(dir.path() + QStringLiteral("/Down"), QStringLiteral("Down")), dir.path() + QStringLiteral("/Down"));
    EXPECT_EQ(l.GetPath({}, QStringLiteral("Down")), dir.path() + QStringLiteral("/Down"));
}

TEST(cfg_Configuracoes, AchaArquivoSchema_por_versao)
{
    QTemporaryDir dir;
    Componente c;
    c.Configuracoes().Arquivos().SetPathSchemas(dir.path());
    // An empty schema folder raises an error, unlike a folder that has schemas but no suitable
    // version. The version and file name are declared inside the lambda because the method takes
    // them as variables it can change.
    EXPECT_EQ(mensagemDe([&] {
                  double v = 4.00;
                  QString arq;
                  c.AchaArquivoSchema(QStringLiteral("nfe"), v, arq);
              }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + dir.path() + QLatin1Char('/'));

    for (const char *n : {"nfe_v4.00.xsd", "nfe_v3.10.xsd", "outro.txt"}) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Caso {
        double pedida;
        QString arquivo;
        double versao;
    };
    // The newest version not above the requested one is chosen: 4.00 matches exactly, 3.50 falls
    // back to 3.10, and 2.00 is below both files, giving an empty name and version 0 without an
    // exception.
    const Caso casos[] = {{4.00, QStringLiteral("nfe_v4.00.xsd"), 4.00},
                          {3.50, QStringLiteral("nfe_v3.10.xsd"), 3.10},
                          {2.00, QString(), 0.0}};
    for (const Caso &k : casos) {
        double v = k.pedida;
        // Starting with junk text proves that the method clears the name when it finds nothing,
        // rather than leaving the caller's old value.
        QString arq = QStringLiteral("lixo");
        c.AchaArquivoSchema(QStringLiteral("nfe"), v, arq);
        EXPECT_EQ(arq, k.arquivo.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + k.arquivo);
        EXPECT_DOUBLE_EQ(v, k.versao);
    }
}

TEST(cfg_Configuracoes, Gravar_pasta_declaracao_e_erros)
{
    QTemporaryDir dir;
    Componente c;
    c.Configuracoes().Arquivos().SetPathSalvar(dir.path() + QStringLiteral("/docs"));

    // Bare name: into PathSalvar (created); UTF-8 text without declaration gets one; marks removed.
    ASSERT_TRUE(c.Gravar(QStringLiteral("a.xml"), QByteArray("<a>ação<-><-></a>")));
    EXPECT_EQ(ler(dir.path() + QStringLiteral("/docs/a.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ação</a>"));
    // A text that declares UTF-8 is written unchanged, with no byte-order mark and no final break.
    const QByteArray declarado("<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>");
    // The folder argument takes precedence over PathSalvar, and it is created when missing.
    ASSERT_TRUE(c.Gravar(QStringLiteral("b.xml"), declarado, dir.path() + QStringLiteral("/outra")));
    EXPECT_EQ(ler(dir.path() + QStringLiteral("/outra/b.xml")), declarado);
    // 8-bit text not flagged UTF-8 is converted.
    ASSERT_TRUE(c.Gravar(dir.path() + QStringLiteral("/c.xml"), QByteArray("<c>\xE7</c>"), {}, false));
    // The false argument says the text is not UTF-8, so the single byte E7 is converted to the
    // pair C3 A7 before the declaration is added. A full path with an empty folder is used as
    // given.
    EXPECT_EQ(ler(dir.path() + QStringLiteral("/c.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>\xC3\xA7</c>"));

    // No log handler is set yet, so the error reaches the caller as an exception.
    EXPECT_EQ(mensagemDe([&] { c.Gravar(QString(), "<x/>"); }),
              QStringLiteral("Erro ao salvar.\r\nNome de arquivo não informado"));
    // A log handler that takes the error makes the save return false.
    QString logado;
    c.OnGerarLog = [&](const QString &msg, bool &tratado) {
        logado = msg;
        tratado = true;
    };
    EXPECT_FALSE(c.Gravar(QString(), "<x/>"));
    // The handler receives the same message with "ERRO: " in front. Setting tratado is what turns
    // the exception into a false result.
    EXPECT_EQ(logado, QStringLiteral("ERRO: Erro ao salvar.\r\nNome de arquivo não informado"));
}

TEST(cfg_Configuracoes, Assign_copia_os_grupos_e_a_fachada_segue)
{
    Componente origem;
    TConfiguracoes &o = origem.Configuracoes();
    o.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    o.Geral().IdentarXML = true;
    o.WebServices().SetUF(QStringLiteral("PR"));
    o.WebServices().SetTimeOut(9000);
    o.WebServices().Params = {QStringLiteral("[NFe_PR_P]")};
    o.Certificados().SetSenha("s");
    o.Arquivos().SepararPorCNPJ = true;
    // An explicit order, with the date ahead of the CNPJ, shows that the list itself is copied and
    // not rebuilt from the flags.
    o.Arquivos().OrdenacaoPath = {TTagOrdenacaoPath::opData, TTagOrdenacaoPath::opCNPJ};
    o.RespTec().IdCSRT = 7;

    Componente destino;
    destino.Configuracoes().Assign(o);
    TConfiguracoes &d = destino.Configuracoes();
    EXPECT_EQ(d.Geral().SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_TRUE(d.Geral().IdentarXML);
    EXPECT_EQ(d.WebServices().UFCodigo(), 41);
    EXPECT_EQ(d.WebServices().Params, o.WebServices().Params);
    EXPECT_EQ(d.Certificados().Senha(), QByteArray("s"));
    EXPECT_EQ(d.Arquivos().OrdenacaoPath, o.Arquivos().OrdenacaoPath);
    EXPECT_EQ(d.RespTec().IdCSRT, 7);
    // Each component has its own facade, so Assign must also apply the copied values there.
    // Copying the tree alone would leave destino connecting with its old timeout, password and
    // library.
    EXPECT_EQ(destino.SSL().TimeOut, 9000);
    EXPECT_EQ(destino.SSL().Senha(), QByteArray("s"));
    EXPECT_EQ(destino.SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
}

TEST(cfg_Configuracoes, sem_arquivo_nem_recurso_a_tabela_nao_carrega)
{
    QTemporaryDir dir;
    Componente c;
    c.Configuracoes().WebServices().ResourceName = QStringLiteral("Inexistente");
    // The path points into an empty temporary folder, so the lookup falls through to the named
    // resource, which does not exist either. The loaded flag must remain false after that failure.
    c.Configuracoes().Arquivos().SetIniServicos(dir.path() + QStringLiteral("/nada.ini"));
    EXPECT_EQ(mensagemDe([&] { c.LerParamsIni(); }), QStringLiteral("Recurso \"Inexistente\" não encontrado"));
    EXPECT_FALSE(c.IniParamsCarregado());
}

TEST(cfg_Configuracoes, pastas_de_download)
{
    QTemporaryDir dir;
    const QDateTime data(QDate(2025, 3, 15), QTime(10, 0));
    Componente c;
    TArquivosConf &a = c.Configuracoes().Arquivos();
    a.SetPathSalvar(dir.path());
    a.AdicionarLiteral = true;
    a.DownloadDFe.SepararPorNome = true;
    // Spaces, the ampersand and the full stop are removed from the name to make a folder,
    // CasaCiaLtda, and the literal Down closes the path.
    EXPECT_EQ(a.GetPathDownload(QStringLiteral("Casa & Cia. Ltda"), {}, {}, data),
              dir.path() + QStringLiteral("/CasaCiaLtda/Down"));
    // The test never sets PathDownload; the call fills it from PathSalvar, with a trailing slash.
    EXPECT_EQ(a.DownloadDFe.PathDownload, dir.path() + QLatin1Char('/'));
    const QString evento = a.GetPathDownloadEvento(TdznTpEvento::teCancelamento, {}, {}, {}, data);
    // Just the beginning is compared, which leaves the name of the folder below Evento open.
    EXPECT_TRUE(evento.startsWith(dir.path() + QStringLiteral("/Evento/"))) << evento.toStdString();
    EXPECT_TRUE(QDir(evento).exists());
}
