// Service address lookup on the built-in table generated from data/nfe-webservices.tsv.
#include "dfe_base/DAZuDFe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Component under test whose table file and schema folder lie inside the test's temporary
// directory, so that files elsewhere on the machine do not affect the result. nomeSchema lets a
// test choose the one service for which a schema name is reported.
class Componente : public TDAZuDFe {
public:
    explicit Componente(const QString &pasta)
    {
        Configuracoes().WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
        // No table file beside the program: the built-in one is read.
        Configuracoes().Arquivos().SetIniServicos(pasta + QStringLiteral("/nenhum.ini"));
        Configuracoes().Arquivos().SetPathSchemas(pasta + QStringLiteral("/schemas"));
    }
    QString nomeSchema; // service name that has a schema
    QString NomeServicoToNomeSchema(const QString &nomeServico) override
    {
        // The comparison is exact, case included; other services get an empty name.
        return nomeServico == nomeSchema ? QStringLiteral("consStatServ") : QString();
    }
};

// Turns an expected exception into text that can be compared. If f returns normally the marker
// comes back, which differs from the messages expected below; an exception of another type passes
// through and fails the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<nada lançado>");
}

// Short names for the two environments; the same letters end the section names, as in NFe_SP_P.
const auto P = TdznTipoAmbiente::taProducao;
const auto H = TdznTipoAmbiente::taHomologacao;

} // namespace

// A state's section may pass services on to another authority with Usar and still hold values of
// its own. The redirect must not hide those.
TEST(addr_Servicos, estado_servido_por_outra_autoridade_segue_Usar)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    double versao = 4.00;
    QString url, servico, acao;
    // versao goes in as the version wanted and comes back as the one found, so it is set again
    // before the next call.
    c.LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("BA"), P, QStringLiteral("NfeStatusServico"), versao,
                         url, servico, acao);
    EXPECT_EQ(url, QStringLiteral("https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"));
    EXPECT_DOUBLE_EQ(versao, 4.00);
    // The QR-code page stays the state's own.
    EXPECT_EQ(c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("BA"), P, QStringLiteral("URL-QRCode"), 2.00),
              QStringLiteral("http://nfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx"));
    // NF-e of Bahia has its own addresses and names its SOAP action section.
    versao = 4.00;
    // url, servico and acao still hold the results of the first call, so the checks below also
    // cover what this call writes over them. The service name is spelled with another case than
    // above.
    c.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("BA"), H, QStringLiteral("NFeStatusServico"), versao,
                         url, servico, acao);
    EXPECT_EQ(url, QStringLiteral("https://hnfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx"));
    EXPECT_EQ(acao,
              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_TRUE(servico.isEmpty());
}

// A version missing from the table is answered by the highest one not above it: 4.50 finds the
// 4.00 address, and versao is changed to match.
TEST(addr_Servicos, versao_acima_da_tabela_usa_a_maior_nao_acima)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    double versao = 4.50;
    QString url;
    c.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("SP"), P, QStringLiteral("NfeAutorizacao"), versao, url);
    EXPECT_EQ(url, QStringLiteral("https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"));
    EXPECT_DOUBLE_EQ(versao, 4.00);
}

TEST(addr_Servicos, versao_cai_para_310_quando_so_ha_310_e_200)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    // A table assigned to Params is used in place of the built-in one. The 2.00 key stands first
    // and the 3.10 key is in lower case, so neither position nor case may decide.
    c.Configuracoes().WebServices().Params = {
        QStringLiteral("[NFe_XX_P]"), QStringLiteral("NfeStatusServico_2.00=https://a/200"),
        QStringLiteral("nfestatusservico_3.10=https://a/310"), QStringLiteral("NfeStatusServico=https://a/sem")};
    double versao = 4.00;
    QString url;
    c.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("XX"), P, QStringLiteral("NfeStatusServico"), versao, url);
    EXPECT_EQ(url, QStringLiteral("https://a/310"));
    EXPECT_DOUBLE_EQ(versao, 3.10);
    // Below every versioned key the bare key answers and the requested version is kept.
    versao = 1.00;
    c.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("XX"), P, QStringLiteral("NfeStatusServico"), versao, url);
    EXPECT_EQ(url, QStringLiteral("https://a/sem"));
    EXPECT_DOUBLE_EQ(versao, 1.00);
}

TEST(addr_Servicos, uma_versao_de_schema_substitui_a_da_tabela)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    QDir().mkpath(dir.path() + QStringLiteral("/schemas"));
    // An empty file is enough: the version comes from the file name.
    QFile f(dir.path() + QStringLiteral("/schemas/consStatServ_v3.10.xsd"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Must equal the service name asked for below, otherwise no schema name is reported.
    c.nomeSchema = QStringLiteral("NfeStatusServico");
    double versao = 4.00;
    QString url;
    // The two results come from different places: the address is still the table's 4.00 one, while
    // versao takes the 3.10 of the schema file.
    c.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("SP"), P, QStringLiteral("NfeStatusServico"), versao, url);
    EXPECT_EQ(url, QStringLiteral("https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"));
    EXPECT_DOUBLE_EQ(versao, 3.10);
}

TEST(addr_Servicos, erros_de_busca_nomeiam_sessao_e_recurso)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    // Loads the generated table into Params so that extra sections can be appended to it; the
    // second call reads the changed list.
    c.LerParamsIni();
    // A cycle added to the generated table.
    QStringList linhas = c.Configuracoes().WebServices().Params;
    // Two sections that point at each other: looking up ZA goes to ZB and back to ZA, and the
    // lookup must end with an error instead of going round forever.
    linhas << QStringLiteral("[NFe_ZA_P]") << QStringLiteral("Usar=NFe_ZB_P") << QStringLiteral("[NFe_ZB_P]")
           << QStringLiteral("Usar=NFe_ZA_P");
    c.Configuracoes().WebServices().Params = linhas;
    c.LerParamsIni();

    struct Caso {
        QString uf;
        TdznTipoAmbiente amb;
        QString servico;
        double versao;
        QString mensagem;
    };
    // Three ways to fail: a circular redirect, a section that does not exist, and a section
    // without the service at the wanted version. The messages are compared whole, so a change of
    // wording in the lookup has to be made here too.
    const Caso casos[] = {
        {QStringLiteral("ZA"), P, QStringLiteral("NfeStatusServico"), 4.00,
         QStringLiteral("Redirecionamento circular detectado: Sessão \"NFe_ZA_P\" no arquivo \"DAZuNFeServicos\"")},
        {QStringLiteral("ZZ"), H, QStringLiteral("NfeStatusServico"), 4.00,
         QStringLiteral("Sessão \"NFe_ZZ_H\", não encontrada no arquivo \"DAZuNFeServicos\"")},
        // SP's own section: no address below 4.00 and no redirection.
        {QStringLiteral("SP"), P, QStringLiteral("NfeStatusServico"), 3.10,
         QStringLiteral("URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SP_P\" no arquivo "
                        "\"DAZuNFeServicos\"")},
    };
    for (const Caso &k : casos) {
        const QString msg = mensagemDe([&] {
            // A copy, because the lookup writes to the version and the cases are const.
            double v = k.versao;
            QString url;
            c.LerServicoDeParams(QStringLiteral("NFe"), k.uf, k.amb, k.servico, v, url);
        });
        EXPECT_EQ(msg, k.mensagem) << k.uf.toStdString();
    }
    EXPECT_EQ(mensagemDe([&] { c.LerURLDeParams({}, QStringLiteral("SP"), P, QStringLiteral("X"), 4); }),
              QStringLiteral("ModeloDFe não pode ser vazio"));
    EXPECT_EQ(mensagemDe([&] { c.LerURLDeParams(QStringLiteral("NFe"), {}, P, QStringLiteral("X"), 4); }),
              QStringLiteral("UF não pode ser vazia"));
}

TEST(addr_Servicos, um_arquivo_de_tabela_substitui_o_embutido)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    // The path Componente gave as table file. It is created before the first lookup, in time to be
    // read.
    QFile f(dir.path() + QStringLiteral("/nenhum.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The built-in table has another address for this key, so the check shows which of the two was
    // read.
    f.write("; local\n[NFe_SP_P]\nNfeStatusServico_4.00=https://local/status\n");
    f.close();
    EXPECT_EQ(c.LerURLDeParams(QStringLiteral("NFe"), QStringLiteral("SP"), P, QStringLiteral("NfeStatusServico"), 4),
              QStringLiteral("https://local/status"));
}

// Every address of the published list is what the lookup gives for its state, model, environment
// and service.
TEST(addr_Servicos, toda_linha_da_lista_publicada_resolve)
{
    QFile lista(QStringLiteral(":/addr/nfe-webservices.tsv"));
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly));
    // Maps the service names of the published list to the key and version used in the table;
    // NFeRecepcaoEvento, for example, is looked up as RecepcaoEvento. A new service in the list
    // needs an entry here, or its lines are counted as skipped.
    const QMap<QString, QPair<QString, double>> servicos = {
        {QStringLiteral("NFeStatusServico"), {QStringLiteral("NfeStatusServico"), 4.00}},
        {QStringLiteral("NFeAutorizacao"), {QStringLiteral("NFeAutorizacao"), 4.00}},
        {QStringLiteral("NFeRetAutorizacao"), {QStringLiteral("NFeRetAutorizacao"), 4.00}},
        {QStringLiteral("NFeConsultaProtocolo"), {QStringLiteral("NfeConsultaProtocolo"), 4.00}},
        {QStringLiteral("NFeInutilizacao"), {QStringLiteral("NfeInutilizacao"), 4.00}},
        {QStringLiteral("NFeRecepcaoEvento"), {QStringLiteral("RecepcaoEvento"), 4.00}},
        {QStringLiteral("NFeConsultaCadastro"), {QStringLiteral("NfeConsultaCadastro"), 4.00}},
        {QStringLiteral("NFeDistribuicaoDFe"), {QStringLiteral("NFeDistribuicaoDFe"), 1.01}},
        {QStringLiteral("CscNFCe"), {QStringLiteral("AdministrarCSCNFCe"), 1.00}},
        {QStringLiteral("RecepcaoEPEC"), {QStringLiteral("EventoEPEC"), 1.00}},
        {QStringLiteral("EPECStatusServico"), {QStringLiteral("EPECStatusServico"), 1.00}},
        {QStringLiteral("NFeConsultaQR"), {QStringLiteral("URL-QRCode"), 2.00}},
        {QStringLiteral("urlChave"), {QStringLiteral("URL-ConsultaNFCe"), 2.00}},
    };
    QTemporaryDir dir;
    Componente c(dir.path());
    int resolvidas = 0;
    QStringList puladas;
    const QStringList linhas = QString::fromUtf8(lista.readAll()).split(QLatin1Char('\n'));
    for (const QString &linha : linhas) {
        const QStringList col = linha.split(QLatin1Char('\t'));
        // The columns are model, authority, environment, service and address; comments, the
        // heading and lines of another width are passed over without being counted.
        if (col.size() != 5 || linha.startsWith(QLatin1Char('#')) || col[0] == QLatin1String("model"))
            continue;
        const bool ambienteOk = col[2] == QLatin1String("producao") || col[2] == QLatin1String("homologacao");
        if (!ambienteOk || !servicos.contains(col[3]) || !col[4].contains(QLatin1Char('.'))) {
            puladas << linha;
            continue;
        }
        const QString modelo = col[0] == QLatin1String("55") ? QStringLiteral("NFe") : QStringLiteral("NFCe");
        QString autoridade = col[1];
        // The list writes the contingency authorities without the hyphen that the section names
        // have.
        if (autoridade == QLatin1String("SVCAN"))
            autoridade = QStringLiteral("SVC-AN");
        if (autoridade == QLatin1String("SVCRS"))
            autoridade = QStringLiteral("SVC-RS");
        const auto amb = col[2] == QLatin1String("producao") ? P : H;
        const auto [nome, versao] = servicos.value(col[3]);
        QString url;
        try {
            url = c.LerURLDeParams(modelo, autoridade, amb, nome, versao);
        } catch (const EDAZuDFeException &e) {
            // The message takes the place of the address, so a failed lookup shows up in the
            // comparison and the loop goes on to the next line.
            url = e.message();
        }
        EXPECT_EQ(url, col[4].trimmed()) << linha.toStdString();
        ++resolvidas;
    }
    // Guards against a list that is empty or no longer splits into five columns, for which the
    // loop would check nothing and pass.
    EXPECT_GT(resolvidas, 870);
    // Only the services the program never calls are left out of the table.
    EXPECT_EQ(puladas.size(), 8) << puladas.join(QLatin1Char('\n')).toStdString();
    for (const QString &linha : puladas) {
        const QString servico = linha.split(QLatin1Char('\t')).value(3);
        EXPECT_TRUE(servico == "NFeConsultaDest" || servico == "NFeDownloadNF" || servico == "NFCeDownloadXML" ||
                    servico == "NFCeListagemChaves")
            << linha.toStdString();
    }
}

// Crosses states, models and environments with five services and asks just for an https address;
// exact addresses are checked for a few cases at the end.
TEST(addr_Servicos, todo_estado_e_modelo_resolve_seus_servicos_e_a_contingencia)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    const char *servicos[] = {"NfeStatusServico", "NFeAutorizacao", "NFeRetAutorizacao", "NfeConsultaProtocolo",
                              "RecepcaoEvento"};
    QStringList lugares;
    for (int i = 0; i < NumeroUFs; ++i)
        lugares << QString::fromLatin1(DFeUF[i]);
    for (const char *m : {"NFe", "NFCe"}) {
        for (const auto amb : {P, H}) {
            QStringList todos = lugares;
            if (QLatin1String(m) == QLatin1String("NFe"))
                todos << "SVC-AN" << "SVC-RS";
            for (const QString &lugar : todos) {
                for (const char *servico : servicos) {
                    QString url;
                    try {
                        url = c.LerURLDeParams(QLatin1String(m), lugar, amb, QLatin1String(servico), 4.00);
                    } catch (const EDAZuDFeException &e) {
                        url = e.message();
                    }
                    EXPECT_TRUE(url.startsWith("https://")) << m << " " << lugar.toStdString() << " " << servico << ": "
                                                            << url.toStdString();
                }
            }
        }
    }

    // Authorities changed by the updated list.
    const std::tuple<const char *, const char *, TdznTipoAmbiente, const char *, const char *> casos[] = {
        {"NFCe", "CE", P, "NFeAutorizacao", "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFCe", "CE", H, "NfeStatusServico",
         "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
        {"NFCe", "PE", P, "NFeAutorizacao", "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFe", "CE", P, "NFeAutorizacao", "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFe", "PA", H, "NFeAutorizacao",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFe", "SVC-RS", P, "NFeAutorizacao", "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFe", "SVC-RS", H, "RecepcaoEvento",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx"},
    };
    for (const auto &[m, lugar, amb, servico, esperado] : casos)
        EXPECT_EQ(c.LerURLDeParams(QLatin1String(m), QLatin1String(lugar), amb, QLatin1String(servico), 4.00),
                  QLatin1String(esperado))
            << m << " " << lugar << " " << servico;

    // The contingency offers no voiding: it does not borrow the address of the authority it runs on.
    EXPECT_NE(mensagemDe([&] { c.LerURLDeParams("NFe", "SVC-RS", P, "NfeInutilizacao", 4.00); }), "<nada lançado>");
}

// A state served by another authority still needs a section to hold the redirect, so the test asks
// for the section itself and not for an address.
TEST(addr_Servicos, todo_estado_tem_secao_nos_dois_modelos_e_ambientes)
{
    QTemporaryDir dir;
    Componente c(dir.path());
    c.LerParamsIni();
    for (int i = 0; i < NumeroUFs; ++i) {
        for (const char *m : {"NFe", "NFCe"}) {
            for (const char *a : {"P", "H"}) {
                const QString secao = QStringLiteral("%1_%2_%3").arg(QLatin1String(m), QLatin1String(DFeUF[i]), QLatin1String(a));
                EXPECT_TRUE(c.IniParams().SectionExists(secao)) << secao.toStdString();
            }
        }
    }
    // An exact count also notices a section added or lost outside the loop; adding one to the
    // table means changing this number.
    EXPECT_EQ(c.IniParams().ReadSections().size(), 127);
}
