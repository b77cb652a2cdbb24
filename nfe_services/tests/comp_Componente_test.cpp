// The NF-e component: status, DANFE link, NF-e rules, schema files and the service address
// table (the built-in table generated from the published list, and the lookup rules).
#include "msg_Apoio.h"

#include "dfe_base/EDAZuDFeException.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/dznEnvEventoNFe.h"

#include <QTemporaryDir>

#include <memory>

using namespace nfe;
using dfe::TdznTipoAmbiente;

namespace {

// Counts the prints it receives. It overrides ImprimirDANFE alone, so a call to ImprimirEVENTO
// reaches the base class, whose answer is an exception.
class DANFETeste : public IDAZuNFeDANFe {
public:
    int impressos = 0;
    void ImprimirDANFE(TNFe *) override { ++impressos; }
};

// A component reading the built-in table, with the official schema folder.
std::unique_ptr<TDAZuNFe> componente(const QString &iniServicos = QStringLiteral("/nao/existe/servicos.ini"))
{
    auto c = std::make_unique<TDAZuNFe>();
    c->Configuracoes().Arquivos().SetPathSchemas(nfe_teste::pastaSchemas());
    // The default path does not exist, which makes the component use its built-in table; a test
    // that wants its own table passes a real file.
    c->Configuracoes().Arquivos().SetIniServicos(iniServicos);
    return c;
}

// Runs f and returns the message of the library exception it raises, or an empty string when it
// raises none. Exceptions of other types are not caught and fail the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const dfe::EDAZuDFeException &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(CompNFe, StatusMudaUmaVezPorValor)
{
    TDAZuNFe c;
    QList<TStatusDAZuNFe> vistos;
    // Reads the status from the sender inside the callback, so the new value must already be
    // stored when the event fires.
    c.OnStatusChange = [&](dfe::TDAZuDFe &s) { vistos << static_cast<TDAZuNFe &>(s).Status(); };
    c.SetStatus(TStatusDAZuNFe::stNFeStatusServico);
    // Setting the value already in force must not notify: three calls give two entries in the
    // list.
    c.SetStatus(TStatusDAZuNFe::stNFeStatusServico);
    c.SetStatus(TStatusDAZuNFe::stIdle);
    EXPECT_EQ(vistos, QList<TStatusDAZuNFe>({TStatusDAZuNFe::stNFeStatusServico, TStatusDAZuNFe::stIdle}));
    EXPECT_EQ(c.EventoNFe().Evento().Count(), 0);
    EXPECT_EQ(c.CartaCorrecao().CCe().Evento().Count(), 0);
}

TEST(CompNFe, LigacaoComODANFENosDoisSentidos)
{
    // The printer is declared outside the block so that it outlives both components; their
    // destructors then have to clear its back pointer.
    auto d = std::make_unique<DANFETeste>();
    {
        TDAZuNFe a;
        a.SetDANFE(d.get());
        EXPECT_EQ(d->DAZuNFe(), &a);
        TDAZuNFe b;
        // A printer serves one component at a time. Handing it to b must also clear the pointer
        // held by a, or a would keep using a printer that now answers to b.
        b.SetDANFE(d.get());
        EXPECT_EQ(a.DANFE(), nullptr);
        EXPECT_EQ(d->DAZuNFe(), &b);
        b.DANFE()->ImprimirDANFE();
        EXPECT_EQ(d->impressos, 1);
        EXPECT_THROW(b.DANFE()->ImprimirEVENTO(), EDAZuNFeException);
    }
    EXPECT_EQ(d->DAZuNFe(), nullptr); // the component went away

    TDAZuNFe c;
    c.SetDANFE(d.get());
    // The opposite order of destruction: the printer dies first, and c must be left with null
    // instead of a dangling pointer.
    d.reset();
    EXPECT_EQ(c.DANFE(), nullptr); // the printer went away
}

TEST(CompNFe, RegrasDaNFe)
{
    // The first row holds both infNFe and infEvento, and infNFe wins. Text with no known element
    // falls back to schNfe. For events the tpEvento code decides, and blanks around it are
    // ignored, as in " 110111 ".
    struct {
        const char *xml;
        TSchemaNFe esperado;
    } schemas[] = {
        {"<NFe><infNFe Id=\"x\"/><infEvento/></NFe>", TSchemaNFe::schNfe},
        {"<infCanc/>", TSchemaNFe::schcancNFe},
        {"<inutNFe><infInut/></inutNFe>", TSchemaNFe::schInutNFe},
        {"<qualquer/>", TSchemaNFe::schNfe},
        {"<evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento>", TSchemaNFe::schEnvEventoCancNFe},
        {"<infEvento><tpEvento>210240</tpEvento></infEvento>", TSchemaNFe::schEnvConfRecebto},
        {"<infEvento><tpEvento>110140</tpEvento></infEvento>", TSchemaNFe::schEnvEPEC},
        {"<infEvento><tpEvento>110110</tpEvento></infEvento>", TSchemaNFe::schEnvCCe},
    };
    for (const auto &s : schemas)
        EXPECT_EQ(TDAZuNFe::IdentificaSchema(QString::fromLatin1(s.xml)), s.esperado) << s.xml;

    // At 3.10 the answer for an NFC-e depends on the state code: 13 gives false and 35 gives true.
    // At 4.00 even 13 gives true, while 2.00 and 3.00 give false for the NF-e.
    EXPECT_FALSE(TDAZuNFe::EhAutorizacao(TdznVersaoDF::ve310, TdznModeloDF::moNFCe, 13));
    EXPECT_TRUE(TDAZuNFe::EhAutorizacao(TdznVersaoDF::ve310, TdznModeloDF::moNFCe, 35));
    EXPECT_FALSE(TDAZuNFe::EhAutorizacao(TdznVersaoDF::ve300, TdznModeloDF::moNFe, 35));
    EXPECT_TRUE(TDAZuNFe::EhAutorizacao(TdznVersaoDF::ve400, TdznModeloDF::moNFCe, 13));
    EXPECT_FALSE(TDAZuNFe::EhAutorizacao(TdznVersaoDF::ve200, TdznModeloDF::moNFe, 35));

    for (int c : {100, 150})
        EXPECT_TRUE(TDAZuNFe::CstatConfirmada(c) && TDAZuNFe::CstatProcessado(c)) << c;
    // The cancelled codes must not count as confirmed too, so the two predicates stay disjoint for
    // these values.
    for (int c : {101, 135, 151, 155})
        EXPECT_TRUE(TDAZuNFe::CstatCancelada(c) && !TDAZuNFe::CstatConfirmada(c)) << c;
    EXPECT_FALSE(TDAZuNFe::CstatCancelada(100));
    // 104 must not pass as processed, although 100 and 150 do.
    EXPECT_FALSE(TDAZuNFe::CstatProcessado(104));

    TDAZuNFe nfe;
    EXPECT_EQ(nfe.GetNameSpaceURI(), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    EXPECT_EQ(nfe.NomeServicoToNomeSchema(QStringLiteral("NfeStatusServico")), QStringLiteral("consStatServ"));
    EXPECT_EQ(nfe.NomeServicoToNomeSchema(QStringLiteral("RecepcaoEvento")), QStringLiteral("envEvento"));
    // An unknown service gives an empty name and no exception.
    EXPECT_EQ(nfe.NomeServicoToNomeSchema(QStringLiteral("Inexistente")), QString());
}

TEST(CompNFe, ArquivosDeSchemaQualquerQueSejaACaixa)
{
    auto c = componente();
    const QString pasta = nfe_teste::pastaSchemas();
    // The version found may be lower than the one asked for: voiding at 3.50 gets the 3.10 file,
    // and an event at 4.00 gets 1.00. An empty file name marks a layout that has no schema, for
    // which the result must be empty and not just the folder.
    struct {
        TLayOut layout;
        double versao;
        const char *arquivo;
    } casos[] = {
        {TLayOut::LayNfeStatusServico, 4.00, "consStatServ_v4.00.xsd"},
        {TLayOut::LayNfeAutorizacao, 4.00, "nfe_v4.00.xsd"},
        {TLayOut::LayNfeInutilizacao, 4.00, "inutNFe_v4.00.xsd"},
        {TLayOut::LayNfeInutilizacao, 3.50, "inutNFe_v3.10.xsd"},
        {TLayOut::LayNFeEvento, 4.00, "envEvento_v1.00.xsd"},
        {TLayOut::LayNfeCadastro, 4.00, "consCad_v2.00.xsd"},
        {TLayOut::LayNFeURLQRCode, 4.00, ""},
    };
    for (const auto &k : casos) {
        const QString arq = c->GerarNomeArqSchema(k.layout, k.versao);
        if (*k.arquivo)
            EXPECT_EQ(arq, pasta + QString::fromLatin1(k.arquivo)) << k.arquivo;
        else
            EXPECT_EQ(arq, QString());
    }
    // Event schemas are named by the event code, so a cancellation gives e110111. The strings are
    // compared as std::string so that a failure prints readable text.
    EXPECT_EQ(c->GerarNomeArqSchemaEvento(TSchemaNFe::schcancNFe, 1.0).toStdString(),
              QString(pasta + QStringLiteral("e110111_v1.00.xsd")).toStdString());
    // Version 0 gives no file, and neither does a schema that is not an event, such as
    // consStatServ.
    EXPECT_EQ(c->GerarNomeArqSchemaEvento(TSchemaNFe::schcancNFe, 0), QString());
    EXPECT_EQ(c->GerarNomeArqSchemaEvento(TSchemaNFe::schconsStatServ, 1.0), QString());
    EXPECT_EQ(c->GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0).toStdString(),
              QString(pasta + QStringLiteral("e110140NFe_v1.00.xsd")).toStdString());
    // EPEC is the case where the model changes the file: the same call gives e110140NFe before
    // this line and e110140NFCe after it.
    c->Configuracoes().Geral().SetModeloDF(TdznModeloDF::moNFCe);
    EXPECT_EQ(c->GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0).toStdString(),
              QString(pasta + QStringLiteral("e110140NFCe_v1.00.xsd")).toStdString());
}

TEST(CompNFe, TabelaEmbutidaResolveTodosOsEstadosEModelos)
{
    static const char *const ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                      "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"};
    auto c = componente();
    TConfiguracoesNFe &cfg = c->Configuracoes();
    int resolvidos = 0;
    for (TdznModeloDF modelo : {TdznModeloDF::moNFe, TdznModeloDF::moNFCe}) {
        cfg.Geral().SetModeloDF(modelo);
        for (TdznTipoAmbiente amb : {TdznTipoAmbiente::taProducao, TdznTipoAmbiente::taHomologacao}) {
            cfg.WebServices().Ambiente = amb;
            for (const char *uf : ufs) {
                cfg.WebServices().SetUF(QString::fromLatin1(uf));
                for (TLayOut l : {TLayOut::LayNfeStatusServico, TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRetAutorizacao,
                                  TLayOut::LayNfeConsulta, TLayOut::LayNfeInutilizacao, TLayOut::LayNFeEvento}) {
                    // Both are outputs of the lookup. They are declared inside the loop so that a
                    // lookup that fills nothing cannot pass on the values of the previous one.
                    double versao = 0;
                    QString url;
                    const QString erro = mensagemDe([&] { c->LerServicoDeParams(l, versao, url); });
                    EXPECT_EQ(erro.toStdString(), "") << uf << " " << c->GetNomeModeloDFe().toStdString() << " "
                                                      << LayOutToServico(l).toStdString();
                    EXPECT_TRUE(url.startsWith(QLatin1String("https://"))) << uf << " " << url.toStdString();
                    // Events keep their own layout version, 1.00, while the other five services
                    // are at 4.00.
                    EXPECT_EQ(versao, l == TLayOut::LayNFeEvento ? 1.00 : 4.00) << uf;
                    ++resolvidos;
                }
            }
        }
    }
    // 2 models, 2 environments, 27 states and 6 services make 648 lookups. The count would expose
    // a loop that was shortened by mistake.
    EXPECT_EQ(resolvidos, 2 * 2 * 27 * 6);
    EXPECT_EQ(c->LerVersaoDeParams(TLayOut::LayNFeEvento), QStringLiteral("1.00"));

    // Contingency through SVC-RS: every service it offers resolves, in both environments.
    cfg.Geral().SetModeloDF(TdznModeloDF::moNFe);
    // From here the emission type selects the address, not the state: AM is still configured, yet
    // the host must be the SVC-RS one. Voiding is left out of the list below.
    cfg.Geral().FormaEmissao = dfe::TdznTipoEmissao::teSVCRS;
    cfg.WebServices().SetUF(QStringLiteral("AM"));
    for (TdznTipoAmbiente amb : {TdznTipoAmbiente::taProducao, TdznTipoAmbiente::taHomologacao}) {
        cfg.WebServices().Ambiente = amb;
        for (TLayOut l : {TLayOut::LayNfeStatusServico, TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRetAutorizacao,
                          TLayOut::LayNfeConsulta, TLayOut::LayNFeEvento}) {
            double versao = 0;
            QString url;
            EXPECT_EQ(mensagemDe([&] { c->LerServicoDeParams(l, versao, url); }).toStdString(), "")
                << LayOutToServico(l).toStdString();
            EXPECT_TRUE(url.contains(QLatin1String(".svrs.rs.gov.br/ws/"))) << url.toStdString();
        }
    }
}

TEST(CompNFe, TabelaEmbutidaRedirecionamentosEQRCode)
{
    auto c = componente();
    TConfiguracoesNFe &cfg = c->Configuracoes();
    cfg.WebServices().Ambiente = TdznTipoAmbiente::taProducao;

    // An NF-e of Ceará has no address of its own: it comes from the section named by "Usar".
    cfg.WebServices().SetUF(QStringLiteral("CE"));
    double versao = 0;
    QString url;
    c->LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url);
    // The same table the component has just used, so the expected addresses are read from it and
    // need no copy in the test.
    dfe::TMemIniFile &ini = c->IniParams();
    const QString destino = ini.ReadString(QStringLiteral("NFe_CE_P"), QStringLiteral("Usar"));
    // Stops here if there is no redirection, because the comparison below would then read from a
    // section with an empty name.
    ASSERT_FALSE(destino.isEmpty());
    // Shows that the address could not have come from the state's own section, which makes the
    // redirection the only source.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("NFe_CE_P"), QStringLiteral("NfeAutorizacao_4.00")));
    EXPECT_EQ(url, ini.ReadString(destino, QStringLiteral("NfeAutorizacao_4.00")));

    // An NFC-e of Bahia: services through NFCe_SVRS_P, the QR-code address from its own section.
    cfg.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    cfg.WebServices().SetUF(QStringLiteral("BA"));
    c->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url);
    EXPECT_EQ(url, ini.ReadString(QStringLiteral("NFCe_SVRS_P"), QStringLiteral("NfeStatusServico_4.00")));
    // This overload takes the document, state, environment and service name directly, and vQR goes
    // in as the version wanted. The key it finds, URL-QRCode, has no version suffix.
    double vQR = 2.00;
    QString qr;
    c->LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("BA"), TdznTipoAmbiente::taProducao,
                          QStringLiteral("URL-QRCode"), vQR, qr);
    // Checked first because two missing values would both be empty and compare as equal.
    EXPECT_FALSE(qr.isEmpty());
    EXPECT_EQ(qr, ini.ReadString(QStringLiteral("NFCe_BA_P"), QStringLiteral("URL-QRCode")));
}

TEST(CompNFe, RegrasDaConsultaNumaTabelaExterna)
{
    auto c = componente(QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA")) + QStringLiteral("/servicos-teste.ini"));
    TConfiguracoesNFe &cfg = c->Configuracoes();
    cfg.WebServices().Ambiente = TdznTipoAmbiente::taHomologacao;

    // Voiding in SVC-RS homologation at 4.00: the only address is the 3.10 one.
    cfg.Geral().FormaEmissao = dfe::TdznTipoEmissao::teSVCRS;
    double versao = 0;
    QString url;
    c->LerServicoDeParams(TLayOut::LayNfeInutilizacao, versao, url);
    EXPECT_EQ(url, QStringLiteral("https://svcrs.example/inut310"));
    EXPECT_DOUBLE_EQ(versao, 4.00); // the version of the schema file found, not of the key
    // The companion case in the same section: authorization has a 4.00 address, so no older one is
    // used.
    c->LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url);
    EXPECT_EQ(url, QStringLiteral("https://svcrs.example/aut400"));

    // Maranhão's register query key written "_2.0", found as version 2.00.
    cfg.Geral().FormaEmissao = dfe::TdznTipoEmissao::teNormal;
    cfg.WebServices().SetUF(QStringLiteral("MA"));
    c->LerServicoDeParams(TLayOut::LayNfeCadastro, versao, url);
    EXPECT_EQ(url, QStringLiteral("https://ma.example/cad"));
    EXPECT_DOUBLE_EQ(versao, 2.00);
    c->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url);
    EXPECT_EQ(url, QStringLiteral("https://svan.example/status")); // through "Usar"

    // Bahia's SOAP action comes from the section its "SoapAction" names.
    cfg.WebServices().SetUF(QStringLiteral("BA"));
    // The longer overload also returns the service and the SOAP action; only the action is checked
    // here.
    QString servico, acao;
    c->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(acao, QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));

    // The three failures name the resource.
    double v1 = 1.00;
    QString qr;
    // The session name in the message shows how the section is built: model, state and environment
    // letter, here NFCe, MG and P for production.
    EXPECT_EQ(mensagemDe([&] {
                  c->LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("MG"), TdznTipoAmbiente::taProducao,
                                        QStringLiteral("URL-QRCode"), v1, qr);
              }),
              QStringLiteral("URL para o serviço \"URL-QRCode\" não encontrada na sessão \"NFCe_MG_P\" no arquivo "
                             "\"DAZuNFeServicos\""));
    // AC is redirected in a circle in this table. The lookup must notice and raise, since
    // following "Usar" without a check would never end.
    cfg.WebServices().SetUF(QStringLiteral("AC"));
    EXPECT_TRUE(mensagemDe([&] { c->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url); })
                    .startsWith(QLatin1String("Redirecionamento circular detectado")));
    // RR has no section at all, which is a different failure from a section that lacks the key.
    // The _H comes from the homologation environment set at the start.
    cfg.WebServices().SetUF(QStringLiteral("RR"));
    EXPECT_EQ(mensagemDe([&] { c->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url); }),
              QStringLiteral("Sessão \"NFe_RR_H\", não encontrada no arquivo \"DAZuNFeServicos\""));
}
