/*
 * Carries the terminal's stored settings into an NF-e component and its DANFE, so that the
 * outgoing invoice screen can work with them. configuraComponenteNFe drives the rest: it creates
 * the output folders, then fills the print, certificate, general, web service, timing, proxy and
 * file options in turn, reading each setting when it is needed. List indices and numbers typed as
 * text are checked on the way, and a bad one throws, which leaves the component with only the
 * options set so far. The expiry warning stands apart and works on the two dates it is given.
 */
#include "invoices/ConfiguraNFeSaida.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/CertificadoTerminal.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "nfe_services/DAZuNFe.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace invoices {

namespace chaves = settings_print::chaves;

// The paths are filled by position, so their order must match the fields of PastasNFe; swapping
// two of them would still compile and send files to the wrong folder.
PastasNFe pastasNFe()
{
    auto p = [](const char *sub) { return core::appPath(QStringLiteral("NFe/") + QLatin1String(sub)); };
    return {p("Schemas"),  p("NFeVenda"), p("NFeInutilizacao"), p("NFeEvento"),
            p("NFeLogs"),  p("NFeCancelamento"), p("NFeCorrecao")};
}

// The default goes through the same conversion as a typed text and so follows the same seconds
// rule. A text that is no whole number, such as "1,5", throws instead of taking the default.
int milissegundosConfiguracao(const QString &texto, const QString &padrao)
{
    const QString t = texto.trimmed().isEmpty() ? padrao : texto.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(t).toStdString());
    // "5" gives 5000 and "1000" stays 1000, while "999" counts as seconds and gives 999000.
    return v < 1000 ? v * 1000 : v;
}

// Unlike the timings, the number is taken as it stands: "3" means three attempts, without scaling.
int tentativasConfiguracao(const QString &texto)
{
    const QString t = texto.trimmed().isEmpty() ? QStringLiteral("5") : texto.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(t).toStdString());
    return v;
}

namespace {

// Turns a stored list index into an enumerator by a plain cast, so the order of the settings list
// must equal the order of the enum. The limit is the last index allowed, not the count: 5 admits 0
// to 5.
template <typename E>
E indice(int valor, int ultimo)
{
    if (valor < 0 || valor > ultimo)
        throw std::runtime_error(QStringLiteral("Valor de configuração fora da lista: %1").arg(valor).toStdString());
    return static_cast<E>(valor);
}

} // namespace

QString arquivoCertificadoConfigurado(const QByteArray &senha)
{
    const QString arquivo = chaves::EDNFCECAMINHOCERTIFICADO.ler().trimmed();
    const QString serie = chaves::EDNFCENUMSERIECERTIFICADO.ler().trimmed();
    // A file named in the settings wins even when a serial number is set too. With neither set,
    // the empty path goes back without an error.
    if (!arquivo.isEmpty() || serie.isEmpty())
        return arquivo;
    const QString porSerie = fiscal::ArquivoCertificadoPorSerie(fiscal::PastaCertificados(), serie, senha);
    if (porSerie.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Certificado de número de série %1 não encontrado na pasta Certificados.").arg(serie).toStdString());
    return porSerie;
}

ConfiguracaoNFeSaida configuraComponenteNFe(nfe::TDAZuNFe &nfe, fiscal_print::TDAZuNFeDANFEFR &danfe)
{
    const PastasNFe pastas = pastasNFe();
    // The schemas folder is not in this list, so it has to exist already for SetPathSchemas to be
    // of use.
    for (const QString &p : {pastas.venda, pastas.inutilizacao, pastas.evento, pastas.logs, pastas.cancelamento,
                             pastas.correcao})
        core::criarDiretorio(p);

    // DANFE
    danfe.SetTipoDANFE(indice<dfe::TdznTipoImpressao>(chaves::CBNFETIPODANFE.ler(), 5));
    danfe.MostraPreview = true;
    danfe.Site = core::RecProj().sSiteDevSistema;
    danfe.Sistema = core::RecProj().sInfoDevSistema1;
    const QString logo = chaves::EDLOGOTIPO.ler().trimmed();
    // A logo path whose file is gone gives an empty logo instead of stopping the set-up.
    danfe.Logo = !logo.isEmpty() && QFileInfo(logo).isFile() ? logo : QString();
    danfe.SetFastFileEvento(QStringLiteral("DANFeEvento"));
    danfe.SetFastFileInutilizacao(QStringLiteral("DANFeInutilizacao"));
    danfe.SetDAZuNFe(&nfe);

    nfe::TConfiguracoesNFe &cfg = nfe.Configuracoes();

    // Certificate: the file, or the file of Certificados/ that carries the serial number.
    const QByteArray senha = chaves::EDNFCESENHACERTIFICADO.ler().toUtf8();
    cfg.Certificados().SetArquivoPFX(arquivoCertificadoConfigurado(senha));
    cfg.Certificados().SetSenha(senha);

    // General
    cfg.Geral().ExibirErroSchema = true;
    cfg.Geral().RetirarAcentos = chaves::CKNFCERETIRARACENTOS.ler();
    cfg.Geral().SetFormatoAlerta(chaves::EDNFCEFORMATOALERTA.ler());
    cfg.Geral().FormaEmissao = indice<dfe::TdznTipoEmissao>(chaves::CBNFCEFORMAEMISSAO.ler(), 8);
    cfg.Geral().SetModeloDF(nfe::TdznModeloDF::moNFe);
    // The writer knows layout 4.00 only: an older index is read as 4.00.
    cfg.Geral().SetVersaoDF(nfe::TdznVersaoDF::ve400);
    cfg.Geral().SetIdCSC(chaves::EDNFCEIDTOKEN.ler());
    cfg.Geral().SetCSC(chaves::EDNFCETOKEN.ler());
    cfg.Geral().Salvar = chaves::CKNFCESALVAR.ler();
    cfg.Geral().SetSSLLib(indice<dfe::TSSLLib>(chaves::CBNFCETIPOEMISSAOSSLLIB.ler(), 5));
    cfg.Geral().SetSSLCryptLib(indice<dfe::TSSLCryptLib>(chaves::CBNFCECRYPTLIB.ler(), 3));
    cfg.Geral().SetSSLHttpLib(indice<dfe::TSSLHttpLib>(chaves::CBNFCEHTTPLIB.ler(), 4));
    try {
        // An index outside 0 to 4 still stops the set-up, because indice throws std::runtime_error
        // and the handler takes only EDAZuDFeException.
        cfg.Geral().SetSSLXmlSignLib(indice<dfe::TSSLXmlSignLib>(chaves::CBNFCEXMLSIGNLIB.ler(), 4));
    } catch (const dfe::EDAZuDFeException &) {
        // a signer this build lacks: the libxml2 signer took its place
    }

    // Web services
    cfg.WebServices().SetSSLType(dfe::TSSLType::LT_TLSv1_2);
    cfg.WebServices().SetUF(chaves::CBNFCEUF.ler().trimmed());
    // Only index 1 selects homologation; any other stored value goes to production, where the
    // notes have legal effect.
    cfg.WebServices().Ambiente = chaves::RGNFCETIPOAMB.ler() == 1 ? dfe::TdznTipoAmbiente::taHomologacao
                                                                   : dfe::TdznTipoAmbiente::taProducao;
    cfg.WebServices().Visualizar = chaves::CKNCFEVISUALIZAR.ler();
    cfg.WebServices().Salvar = chaves::CKNCFESALVARSOAP.ler();
    cfg.WebServices().AjustaAguardaConsultaRet = chaves::CKNCFEAJUSTARAUT.ler();
    cfg.WebServices().SetArquivoCA(chaves::EDNFCEARQUIVOCA.ler().trimmed());

    // Timings
    cfg.WebServices().AguardarConsultaRet = unsigned(milissegundosConfiguracao(chaves::EDNFCEAGUARDAR.ler(), QStringLiteral("1000")));
    cfg.WebServices().SetTentativas(tentativasConfiguracao(chaves::EDNFCETENTATIVAS.ler()));
    cfg.WebServices().SetIntervaloTentativas(unsigned(milissegundosConfiguracao(chaves::EDNFCEINTERVALO.ler(), QStringLiteral("1000"))));
    // An empty setting waits 20 seconds; a typed "30" becomes 30000.
    cfg.WebServices().SetTimeOut(milissegundosConfiguracao(chaves::EDNFCETIMEOUT.ler(), QStringLiteral("20000")));

    // Proxy
    cfg.WebServices().SetProxyHost(chaves::EDNFCEPROXYHOST.ler());
    cfg.WebServices().SetProxyPort(chaves::EDNFCEPROXYPORTA.ler());
    cfg.WebServices().SetProxyUser(chaves::EDNFCEPROXYUSER.ler());
    cfg.WebServices().SetProxyPass(chaves::EDNFCEPROXYSENHA.ler());

    // Files
    cfg.Arquivos().Salvar = true;
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().AdicionarLiteral = false;
    cfg.Arquivos().EmissaoPathNFe = true;
    cfg.Arquivos().SalvarEvento = true;
    cfg.Arquivos().SepararPorCNPJ = false;
    cfg.Arquivos().SepararPorModelo = false;
    // The general save path is the log folder, while notes, inutilizações and events get folders
    // of their own below. The cancellation and correction folders are not set here but handed back
    // in the result.
    cfg.Arquivos().SetPathSalvar(pastas.logs);
    cfg.Arquivos().SetPathSchemas(pastas.schemas);
    cfg.Arquivos().PathNFe = pastas.venda;
    cfg.Arquivos().PathInu = pastas.inutilizacao;
    cfg.Arquivos().PathEvento = pastas.evento;

    ConfiguracaoNFeSaida r;
    r.iAmbiente = chaves::RGNFCETIPOAMB.ler();
    r.iFormaEmissao = chaves::CBNFCEFORMAEMISSAO.ler();
    r.path_cancelamento = pastas.cancelamento;
    r.path_correcao = pastas.correcao;
    return r;
}

QString avisoValidadeCertificado(const QDate &validade, const QDate &hoje)
{
    // Without a valid date there is nothing to compare, so no warning is given.
    if (!validade.isValid())
        return {};
    if (validade < hoje)
        return QStringLiteral("O certificado da empresa expirou!");
    const qint64 dias = hoje.daysTo(validade);
    // A certificate that ends today is not yet expired and warns with 0 days; 10 days still warn,
    // 11 do not.
    if (dias <= 10)
        return QStringLiteral("O certificado expira em %1 dia(s)!").arg(dias);
    return {};
}

} // namespace invoices
