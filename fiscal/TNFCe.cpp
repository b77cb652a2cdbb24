/*
 * Turns the terminal settings into a ready NFC-e component. The constructor creates the folders,
 * chooses and attaches a renderer, sets up the cash-desk printer and then calls
 * configuraComponenteNFCe, which can also be applied to a plain TDAZuNFe with other options. Both
 * read the process-wide AmbienteNFCe, whose filled members replace a setting or a default, so it
 * has to be filled before a component is made. Small helpers convert the timing texts and find the
 * schemas folder.
 */
#include "fiscal/TNFCe.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "fiscal/CertificadoTerminal.h"
#include "fiscal_print/DAZuDANFCeFortesFr.h"
#include "fiscal_print/TDAZuNFeDANFeESCPOS.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QCoreApplication>
#include <QDir>

#include <stdexcept>

namespace fiscal {

namespace ch = settings_print::chaves;

// Built on the first call and shared by the whole process. The reference lets start-up code write
// into it, and the next component made sees the change.
AmbienteNFCe &ambienteNFCe()
{
    static AmbienteNFCe a;
    return a;
}

// The unit changes at the threshold: "5" gives 5000, "999" gives 999000 and "1000" gives 1000. The
// default passes through the same rule, so a default of "1000" is one second. Negative numbers are
// refused before the cast to unsigned, which would turn them into huge waits.
unsigned tempoEmMilissegundos(const QString &texto, const QString &padrao)
{
    const QString t = texto.trimmed().isEmpty() ? padrao : texto.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(t).toStdString());
    return n > 999 ? unsigned(n) : unsigned(n) * 1000u;
}

namespace {

// Uses the same blank-means-default rule as tempoEmMilissegundos, but the number is taken as
// written with no change of unit, because it is a count of attempts.
int inteiro(const QString &texto, const QString &padrao)
{
    const QString t = texto.trimmed().isEmpty() ? padrao : texto.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(t).toStdString());
    return n;
}

// The schemas folder of the NFC-e when present, otherwise the program's copy of the official schemas.
QString pastaSchemas(const QString &pastaNFCe)
{
    const QString propria = pastaNFCe + QStringLiteral("/Schemas");
    if (QDir(propria).exists())
        return propria;
    const QString aoLado = QCoreApplication::applicationDirPath() + QStringLiteral("/data/schemas/nfe-PL_010b_V1.30");
    if (QDir(aoLado).exists())
        return aoLado;
    // The last resort is a path fixed at build time, for a run where neither of the two folders
    // exists.
    return QStringLiteral(VANTORA_SCHEMAS_NFE);
}

} // namespace

void configuraComponenteNFCe(nfe::TDAZuNFe &c, const OpcoesComponenteNFCe &o)
{
    using namespace nfe;
    const AmbienteNFCe &amb = ambienteNFCe();
    const QString pasta = core::appDir() + QStringLiteral("/NFCe");
    // Certificate.
    TConfiguracoesNFe &cfg = c.Configuracoes();
    // The file the settings name, or for a serial number alone the file of Certificados/ that carries it (the
    // sources are exclusive: a serial number set after the file would drop the file).
    const QByteArray senhaCertificado = ch::EDNFCESENHACERTIFICADO.ler().toUtf8();
    QString arquivoCertificado = ch::EDNFCECAMINHOCERTIFICADO.ler().trimmed();
    const QString serieCertificado = ch::EDNFCENUMSERIECERTIFICADO.ler().trimmed();
    if (arquivoCertificado.isEmpty() && !serieCertificado.isEmpty())
        arquivoCertificado = ArquivoCertificadoPorSerie(PastaCertificados(), serieCertificado, senhaCertificado);
    // The path is still empty here when neither setting is filled or when the search by serial
    // number gave no file. The serial number then goes to the component as it stands.
    if (!arquivoCertificado.isEmpty())
        cfg.Certificados().SetArquivoPFX(arquivoCertificado);
    else
        cfg.Certificados().SetNumeroSerie(serieCertificado);
    cfg.Certificados().SetSenha(senhaCertificado);

    // General.
    cfg.Geral().ExibirErroSchema = o.exibirErroSchema || ch::CKNFCEEXIBIRERROSCHEMA.ler();
    cfg.Geral().RetirarAcentos = ch::CKNFCERETIRARACENTOS.ler();
    cfg.Geral().SetFormatoAlerta(ch::EDNFCEFORMATOALERTA.ler());
    cfg.Geral().FormaEmissao = o.formaEmissaoDaConfiguracao
                                   ? static_cast<dfe::TdznTipoEmissao>(ch::CBNFCEFORMAEMISSAO.ler(0))
                                   : dfe::TdznTipoEmissao::teNormal;
    cfg.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    // This setting and the others cast like it are stored as numbers that become library
    // enumerators directly, so the stored numbers must keep matching the order of those
    // enumerators.
    cfg.Geral().SetVersaoDF(static_cast<TdznVersaoDF>(ch::CBNFCEVERSAODF.ler(0)));
    cfg.Geral().VersaoQRCode = static_cast<TdznVersaoQrCode>(ch::CBNFCEVERSAOQR.ler(0));
    cfg.Geral().SetIdCSC(ch::EDNFCEIDTOKEN.ler());
    cfg.Geral().SetCSC(ch::EDNFCETOKEN.ler());
    cfg.Geral().Salvar = ch::CKNFCESALVAR.ler();
    cfg.Geral().SetSSLLib(static_cast<dfe::TSSLLib>(ch::CBNFCETIPOEMISSAOSSLLIB.ler(1)));
    cfg.Geral().SetSSLCryptLib(static_cast<dfe::TSSLCryptLib>(ch::CBNFCECRYPTLIB.ler(1)));
    cfg.Geral().SetSSLHttpLib(static_cast<dfe::TSSLHttpLib>(ch::CBNFCEHTTPLIB.ler(3)));
    // A signing library this build does not offer falls back to the libxml2 signer.
    try {
        cfg.Geral().SetSSLXmlSignLib(static_cast<dfe::TSSLXmlSignLib>(ch::CBNFCEXMLSIGNLIB.ler(1)));
    } catch (const std::exception &) {
        cfg.Geral().SetSSLXmlSignLib(dfe::TSSLXmlSignLib::xsLibXml2);
    }
    cfg.Geral().ValidarDigest = false;

    // Web services.
    const int ambiente = ch::RGNFCETIPOAMB.ler(0);
    cfg.WebServices().SetUF(ch::CBNFCEUF.ler());
    // Only a stored 1 selects the authority's test environment; 0 and any other number mean
    // production.
    cfg.WebServices().Ambiente =
        ambiente == 1 ? dfe::TdznTipoAmbiente::taHomologacao : dfe::TdznTipoAmbiente::taProducao;
    cfg.WebServices().Visualizar = ch::CKNCFEVISUALIZAR.ler();
    cfg.WebServices().Salvar = ch::CKNCFESALVARSOAP.ler();
    cfg.WebServices().AjustaAguardaConsultaRet = ch::CKNCFEAJUSTARAUT.ler();
    cfg.WebServices().SetSSLType(static_cast<dfe::TSSLType>(ch::CBSSLTYPE.ler(1)));
    cfg.WebServices().AguardarConsultaRet = tempoEmMilissegundos(ch::EDNFCEAGUARDAR.ler(), QStringLiteral("1000"));
    cfg.WebServices().SetIntervaloTentativas(
        tempoEmMilissegundos(ch::EDNFCEINTERVALO.ler(), QStringLiteral("1000")));
    cfg.WebServices().SetTentativas(inteiro(ch::EDNFCETENTATIVAS.ler(), QStringLiteral("5")));
    cfg.WebServices().SetTimeOut(o.timeOut);
    cfg.WebServices().SetProxyHost(ch::EDNFCEPROXYHOST.ler());
    cfg.WebServices().SetProxyPort(ch::EDNFCEPROXYPORTA.ler());
    cfg.WebServices().SetProxyUser(ch::EDNFCEPROXYUSER.ler());
    cfg.WebServices().SetProxyPass(ch::EDNFCEPROXYSENHA.ler());
    // The CA bundle of the terminal settings (the one the NF-e screens use), unless the environment names one.
    const QString arquivoCA = amb.arquivoCA.isEmpty() ? ch::EDNFCEARQUIVOCA.ler().trimmed() : amb.arquivoCA;
    // Set only when there is a path, so an empty setting leaves the component's own choice in
    // place. The address table below follows the same rule.
    if (!arquivoCA.isEmpty())
        cfg.WebServices().SetArquivoCA(arquivoCA);
    if (!amb.tabelaServicos.isEmpty())
        cfg.WebServices().Params = amb.tabelaServicos;

    // Files.
    cfg.Arquivos().Salvar = true;
    // These flags shape the month folders in which arquivoDocumento, declared in
    // fiscal/OperacoesNFCe.h, expects a sale's file. Adding a level for the CNPJ, the model or a
    // literal would put new documents where the later operations do not look.
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().AdicionarLiteral = false;
    cfg.Arquivos().EmissaoPathNFe = true;
    cfg.Arquivos().SalvarEvento = true;
    cfg.Arquivos().SepararPorCNPJ = false;
    cfg.Arquivos().SepararPorModelo = false;
    cfg.Arquivos().SetPathSchemas(pastaSchemas(pasta));
    cfg.Arquivos().PathNFe = pasta + QStringLiteral("/NFCeVenda");
    cfg.Arquivos().PathInu = pasta + QStringLiteral("/NFCeInutilizacao");
    cfg.Arquivos().PathEvento = pasta + QStringLiteral("/NFCeEvento");
    cfg.Arquivos().SetPathSalvar(pasta + QStringLiteral("/NFCeLogs"));
}

// The folder names are spelled here and again in configuraComponenteNFCe, so a renamed folder has
// to change in both. The cancellation and contingency folders exist only as members of this class;
// the component itself is not told about them.
TNFCe::TNFCe()
{
    using namespace nfe;
    const AmbienteNFCe &amb = ambienteNFCe();
    const QString pasta = core::appDir() + QStringLiteral("/NFCe");
    const QString venda = pasta + QStringLiteral("/NFCeVenda");
    const QString inutilizacao = pasta + QStringLiteral("/NFCeInutilizacao");
    const QString evento = pasta + QStringLiteral("/NFCeEvento");
    const QString logs = pasta + QStringLiteral("/NFCeLogs");
    path_cancelamento = pasta + QStringLiteral("/NFCeCancelamento");
    path_contingencia = pasta + QStringLiteral("/NFCeContingencia");
    for (const QString &p : {venda, inutilizacao, evento, logs, path_cancelamento, path_contingencia})
        core::criarDiretorio(p);

    // The printed document.
    modoImpressao = ch::CXMODOIMPCAIXA.ler(0);
    bNaoImprimirNFCe = ch::OPT_NAO_IMPRIMIR_NFCE.ler(false);
    const core::Projeto &proj = core::RecProj();
    // Both renderers take the same properties; the band report keeps the NFC-e layout whatever the setting.
    auto comum = [&](fiscal_print::TDAZuDFeDANFeReport &r, bool preview) {
        r.SetTipoDANFE(static_cast<dfe::TdznTipoImpressao>(ch::CBNFCETIPODANFE.ler(0)));
        r.Impressora = ch::CAMIMPCAIXA.ler();
        r.MensagemSemImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
        r.MostraPreview = preview;
        r.Site = proj.sSiteDevSistema;
        r.Sistema = proj.sInfoDevSistema1;
    };
    if (modoImpressao == 0) {
        auto r = std::make_unique<fiscal_print::TDAZuNFeDANFCeFortes>();
        comum(*r, true);
        // Has to follow comum, which has just set the type from CBNFCETIPODANFE; in the other
        // order the setting would win.
        r->SetTipoDANFE(dfe::TdznTipoImpressao::tiNFCe);
        m_danfe = std::move(r);
    } else if (modoImpressao == 1) {
        auto r = std::make_unique<fiscal_print::TDAZuNFeDANFeESCPOS>();
        comum(*r, false);
        r->ImprimeQRCodeLateral = true;
        r->SetPosPrinter(amb.impressoraCaixa ? amb.impressoraCaixa()
                                             : &settings_print::impressorasPOS().DAZuPosPrinter1);
        m_danfe = std::move(r);
    }
    if (m_danfe) {
        if (amb.preparaRenderizador)
            amb.preparaRenderizador(*m_danfe);
        // The component receives a plain pointer while m_danfe keeps the ownership, so the
        // renderer has to stay alive for as long as it is attached.
        SetDANFE(m_danfe.get());
    }
    // The POS printer is set up only for ESC/POS with printing switched on, so a terminal that
    // prints nothing does not touch the printer settings.
    if (!bNaoImprimirNFCe && modoImpressao == 1) {
        const QString papel = QStringLiteral("CAIXA");
        if (amb.configuraImpressora)
            amb.configuraImpressora(papel);
        else
            settings_print::ConfiguraImpressoraPOS(papel);
        impressoraConfigurada = true;
    }

    configuraComponenteNFCe(*this, OpcoesComponenteNFCe());
    iAmbiente = ch::RGNFCETIPOAMB.ler(0);
    justificativa_contingencia = ch::EDNFCEJUSTIFICATIVACONTINGENCIA.ler();
    // The authority requires at least 15 characters in a contingency justification. A text of 14,
    // or an empty one, is replaced by the fixed sentence, and one of 15 is kept.
    if (justificativa_contingencia.size() < 15)
        justificativa_contingencia = QStringLiteral("Problemas com a conexão de internet");
    numero_vias_impressao = ch::EDNFCENUMEROVIAS.ler(1);
    bNaoImprimirNFCe = ch::OPT_NAO_IMPRIMIR_NFCE.ler(false);
    // Switching printing off wins over the number of copies set, so code that goes by the copies
    // prints none.
    if (bNaoImprimirNFCe)
        numero_vias_impressao = 0;
}

TNFCe::~TNFCe()
{
    // Members are destroyed before the base class, so m_danfe is gone when the TDAZuNFe destructor
    // runs. Detaching here keeps the base from holding a pointer to a freed renderer.
    SetDANFE(nullptr);
}

} // namespace fiscal
