/*
 * Shared base for document components: it finds the address, version and SOAP action of a web
 * service in an INI table, picks schema files by version, saves XML and reports errors.
 * Configuracoes builds the settings on first use and copies them into the SSL facade; the other
 * methods read their settings through it. LerServicoDeParams does the main lookup, walking from
 * section to section with LerServicoChaveDeParams and then letting AchaArquivoSchema adjust the
 * version. Errors mostly go through GerarException, which returns normally when the log handler
 * marks them as handled, so code after such a call has to leave by itself.
 */
#include "dfe_base/DAZuDFe.h"

#include "platform/TextoUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace dfe {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Versions compared in hundredths, as they are written.
int centesimos(double v)
{
    // Rounding absorbs the binary error of a double: 1.15 * 100 comes out slightly under 115, and
    // cutting it off would give 114.
    return int(std::lround(v * 100.0));
}

QString aspas(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString MensagemDaExcecao(const std::exception &e)
{
    // The library's own exceptions carry their text as a QString; for others what() is read as
    // UTF-8.
    if (auto *d = dynamic_cast<const EDAZuDFeException *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

TDAZuDFe::TDAZuDFe() : FSSL(std::make_unique<TDFeSSL>()) {}

TDAZuDFe::~TDAZuDFe() = default;

TConfiguracoes &TDAZuDFe::Configuracoes()
{
    // Later calls return here, so the copy into the facade below happens once. A setting changed
    // afterwards does not reach the facade through this method.
    if (FConfiguracoes)
        return *FConfiguracoes;
    // The member is assigned before Inicializar runs, so a call back into Configuracoes from there
    // gets this same object and does not start a second one.
    FConfiguracoes = CreateConfiguracoes();
    FConfiguracoes->Inicializar();

    // The facade starts with the tree's values.
    TConfiguracoes &c = *FConfiguracoes;
    TDFeSSL &s = *FSSL;
    s.SetURLPFX(c.Certificados().URLPFX());
    s.SetArquivoPFX(c.Certificados().ArquivoPFX());
    s.SetDadosPFX(c.Certificados().DadosPFX());
    s.SetNumeroSerie(c.Certificados().NumeroSerie());
    s.SetSenha(c.Certificados().Senha());
    s.NameSpaceURI = GetNameSpaceURI();
    s.ProxyHost = c.WebServices().ProxyHost();
    s.ProxyPort = c.WebServices().ProxyPort();
    s.ProxyUser = c.WebServices().ProxyUser();
    s.ProxyPass = c.WebServices().ProxyPass();
    s.TimeOut = c.WebServices().TimeOut();
    s.TimeOutPorThread = c.WebServices().TimeOutPorThread();
    s.SSLType = c.WebServices().SSLType();
    s.ArquivoCA = c.WebServices().ArquivoCA();
    s.SetSSLCryptLib(c.Geral().SSLCryptLib());
    s.SetSSLHttpLib(c.Geral().SSLHttpLib());
    s.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
    return c;
}

std::unique_ptr<TConfiguracoes> TDAZuDFe::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoes>(this);
}

// With true, parameters already loaded are kept. With false they are copied again from
// WebServices().Params, but LerParams itself runs only when that list is empty, so lines placed
// there beforehand are used as they are.
void TDAZuDFe::LerParamsIni(bool apenasSeNaoLido)
{
    if (apenasSeNaoLido && FIniParamsCarregado)
        return;
    TWebServicesConf &ws = Configuracoes().WebServices();
    if (ws.Params.isEmpty())
        ws.LerParams();
    FIniParams.SetStrings(ws.Params);
    FIniParamsCarregado = true;
}

QString TDAZuDFe::NomeServicoToNomeSchema(const QString &)
{
    // An empty name makes LerServicoDeParams skip the schema step, leaving the version to the INI
    // table alone.
    return {};
}

QString TDAZuDFe::ExtrairVersaoNomeArquivoSchema(const QString &arqSchema)
{
    QString nome = QFileInfo(arqSchema).fileName();
    if (nome.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
        nome.chop(4);
    // The last separator counts, so a name that contains it earlier still gives its final part.
    // With a separator of "_v", "nota_v4.00.xsd" gives "4.00"; a name without one gives an empty
    // text.
    const int p = nome.lastIndexOf(SeparadorVersaoSchema, -1, Qt::CaseInsensitive);
    return p < 0 ? QString() : nome.mid(p + SeparadorVersaoSchema.size());
}

QString TDAZuDFe::VersaoSchemaDoubleToString(double versao)
{
    // Two decimals are always written, with a point, because the text has to match file names and
    // INI keys: 4 becomes "4.00". Zero or less means no version and gives an empty text.
    return versao > 0 ? QString::number(versao, 'f', 2) : QString();
}

double TDAZuDFe::VersaoSchemaStringToDouble(const QString &versao)
{
    QString t = versao.trimmed();
    // A decimal comma is accepted, so "4,00" reads as 4. Text that is not a number gives 0, which
    // the searches here treat as no version.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// versao goes in as the wanted version and comes back as the one found. An exact file name wins,
// otherwise the highest version not above the wanted one. With files for 3.10 and 4.00, asking for
// 4.10 gives 4.00, while asking for 3.00 gives 0 and no file. An empty schema name leaves both
// outputs untouched.
void TDAZuDFe::AchaArquivoSchema(const QString &nomeSchema, double &versao, QString &arqSchema)
{
    if (nomeSchema.isEmpty())
        return;
    arqSchema.clear();
    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    // The file list is cached for one folder and dropped when the setting points to another. Files
    // added to the same folder later are not noticed while the cached list is in use.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.isEmpty()) {
        const QStringList nomes = QDir(pasta).entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name);
        if (nomes.isEmpty()) {
            GerarException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: ") + kCRLF + pasta);
            return;
        }
        FListaDeSchemas = nomes;
        FListaDeSchemas.sort(Qt::CaseInsensitive);
    }

    // The separator is part of the prefix, so a schema whose longer name merely begins with the
    // same letters is not taken for this one.
    const QString prefixo = nomeSchema + SeparadorVersaoSchema;
    const QString desejado = versao > 0 ? QString(prefixo + VersaoSchemaDoubleToString(versao) + QStringLiteral(".xsd"))
                                        : QString(nomeSchema + QStringLiteral(".xsd"));
    for (const QString &n : std::as_const(FListaDeSchemas)) {
        if (n.compare(desejado, Qt::CaseInsensitive) == 0) {
            // The folder and the name are joined as they are, so PathSchemas has to end with a
            // slash.
            arqSchema = pasta + n;
            return;
        }
    }
    if (versao <= 0)
        return;
    double melhor = 0;
    QString escolhido;
    for (const QString &n : std::as_const(FListaDeSchemas)) {
        if (!n.startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        const double v = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(n));
        // The limit is compared in hundredths so that equal versions are not split by rounding.
        // The last test keeps the highest match whatever the order of the list.
        if (v > 0 && centesimos(v) <= centesimos(versao) && v > melhor) {
            melhor = v;
            escolhido = n;
        }
    }
    // With no suitable file this becomes 0, which tells the caller that no schema version was
    // found.
    versao = melhor;
    if (!escolhido.isEmpty())
        arqSchema = pasta + escolhido;
}

QString TDAZuDFe::GetNomeModeloDFe()
{
    return {};
}

QString TDAZuDFe::GetNameSpaceURI()
{
    return {};
}

void TDAZuDFe::VerificarMail()
{
    if (!MailAssociado())
        GerarException(QStringLiteral("Componente DAZuMail não associado"));
}

void TDAZuDFe::EnviarEmail(const QString &, const QString &, const QStringList &, const QStringList &,
                           const QStringList &, const QByteArray &, const QString &, const QStringList &,
                           const QStringList &)
{
    // No mail component is linked in this system: documents go out through its own mail screen.
    GerarException(QStringLiteral("Componente DAZuMail não associado"));
}

// Runs the whole lookup and keeps only the version, so a missing section or a circular redirect is
// reported here just as when the URL is asked for.
double TDAZuDFe::LerVersaoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                   const QString &nomeServico, double versaoBase)
{
    double versao = versaoBase;
    QString url;
    LerServicoDeParams(modeloDFe, uf, tipoAmbiente, nomeServico, versao, url);
    return versao;
}

QString TDAZuDFe::LerURLDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                 const QString &nomeServico, double versaoBase)
{
    double versao = versaoBase;
    QString url;
    LerServicoDeParams(modeloDFe, uf, tipoAmbiente, nomeServico, versao, url);
    return url;
}

// versao is the wanted version on entry and the version of the key found on return, or 0 when the
// plain key without a version was tried. If the section is missing, url is empty and versao keeps
// its value.
void TDAZuDFe::LerServicoChaveDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao,
                                       QString &url)
{
    url.clear();
    LerParamsIni(true);
    if (nomeSessao.isEmpty() || !FIniParams.SectionExists(nomeSessao))
        return;

    // Versioned keys are the service name in capitals, an underscore and the version, such as
    // "SERVICO_4.00". The exact key is tried first, and the scan below is the fallback.
    const QString base = nomeServico.toUpper() + QLatin1Char('_');
    double achada = 0;
    QString valor;
    if (versao > 0)
        valor = FIniParams.ReadString(nomeSessao, base + VersaoSchemaDoubleToString(versao));
    if (!valor.isEmpty()) {
        achada = versao;
    } else {
        const QStringList chaves = FIniParams.ReadSection(nomeSessao);
        for (const QString &k : chaves) {
            if (!k.toUpper().startsWith(base))
                continue;
            const double v = VersaoSchemaStringToDouble(k.mid(base.size()));
            // The highest version not above the wanted one wins: with keys for 3.10 and 4.00, a
            // request for 3.50 takes 3.10. When the wanted version is 0, no key can pass and the
            // plain key is read.
            if (v > 0 && centesimos(v) <= centesimos(versao) && v > achada) {
                const QString u = FIniParams.ReadString(nomeSessao, k);
                // A key without a value is passed over before achada changes, so a lower version
                // that has an address can still win.
                if (u.isEmpty())
                    continue;
                achada = v;
                valor = u;
            }
        }
    }
    versao = achada;
    url = achada > 0 ? valor : FIniParams.ReadString(nomeSessao, nomeServico);
}

void TDAZuDFe::LerServicoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                  const QString &nomeServico, double &versao, QString &url, QString &servico,
                                  QString &soapAction)
{
    if (modeloDFe.isEmpty())
        throw EDAZuDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (uf.isEmpty())
        throw EDAZuDFeException(QStringLiteral("UF não pode ser vazia"));
    LerParamsIni(true);

    const QString recurso = Configuracoes().WebServices().ResourceName;
    const double pedida = versao;
    // The first section is model, state and environment, for example "MOD_SP_H" for homologation
    // and the same name ending in P otherwise.
    QString sessao = modeloDFe + QLatin1Char('_') + uf + QLatin1Char('_') +
                     (tipoAmbiente == TdznTipoAmbiente::taHomologacao ? QLatin1Char('H') : QLatin1Char('P'));
    QStringList visitadas;
    double achada = 0;
    for (;;) {
        // The wanted version is restored on each round because the lookup in the previous section
        // may have set achada to 0.
        achada = pedida;
        LerServicoChaveDeParams(sessao, nomeServico, achada, url);
        // WSDL and SoapAction name further sections that hold this service's other values. They
        // are searched with the version found for the URL, through a copy so that their own result
        // does not change achada.
        double v = achada;
        LerServicoChaveDeParams(FIniParams.ReadString(sessao, QStringLiteral("WSDL")), nomeServico, v, servico);
        v = achada;
        LerServicoChaveDeParams(FIniParams.ReadString(sessao, QStringLiteral("SoapAction")), nomeServico, v,
                                soapAction);
        if (!url.isEmpty())
            break;
        // A section seen before means the redirects form a loop: if A points to B and B to A, the
        // third round stops here. The returns in this loop leave versao as the caller gave it,
        // since only the last line of the method writes it.
        if (visitadas.contains(sessao)) {
            GerarException(QStringLiteral("Redirecionamento circular detectado: Sessão ") + aspas(sessao) +
                           QStringLiteral(" no arquivo ") + aspas(recurso));
            return;
        }
        visitadas << sessao;
        if (!FIniParams.SectionExists(sessao)) {
            GerarException(QStringLiteral("Sessão ") + aspas(sessao) + QStringLiteral(", não encontrada no arquivo ") +
                           aspas(recurso));
            return;
        }
        // A section without an address for the service can hand over to another through the key
        // "Usar", and the search starts again there.
        const QString usar = FIniParams.ReadString(sessao, QStringLiteral("Usar"));
        if (usar.isEmpty()) {
            GerarException(QStringLiteral("URL para o serviço ") + aspas(nomeServico) +
                           QStringLiteral(" não encontrada na sessão ") + aspas(sessao) +
                           QStringLiteral(" no arquivo ") + aspas(recurso));
            return;
        }
        sessao = usar;
    }

    const QString nomeSchema = NomeServicoToNomeSchema(nomeServico);
    if (!nomeSchema.isEmpty()) {
        // The schema is searched with the version first requested, not the one found in the table.
        // When a schema version is found, it takes precedence over the table's.
        double vSchema = pedida;
        QString arq;
        AchaArquivoSchema(nomeSchema, vSchema, arq);
        if (vSchema > 0)
            achada = vSchema;
    }
    // A plain key gives version 0, so without a schema version the requested one is returned.
    versao = achada > 0 ? achada : pedida;
}

void TDAZuDFe::LerServicoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                  const QString &nomeServico, double &versao, QString &url)
{
    QString servico, soapAction;
    LerServicoDeParams(modeloDFe, uf, tipoAmbiente, nomeServico, versao, url, servico, soapAction);
}

// Returns true once the file is committed. A failure goes to GerarException, so false comes back
// only when the log handler took the error as handled; otherwise an exception leaves the method.
bool TDAZuDFe::Gravar(const QString &nomeArquivo, const QByteArray &conteudoXML, const QString &aPath,
                      bool conteudoEhUTF8)
{
    try {
        const QFileInfo info(nomeArquivo);
        if (info.fileName().isEmpty())
            throw EDAZuDFeException(QStringLiteral("Nome de arquivo não informado"));

        QString pasta;
        // A folder inside the file name comes first, then aPath, then the configured PathSalvar.
        // Only a forward slash counts as a sign of a folder.
        if (nomeArquivo.contains(QLatin1Char('/')))
            pasta = info.path();
        else if (!aPath.trimmed().isEmpty())
            pasta = aPath.trimmed();
        else
            pasta = Configuracoes().Arquivos().PathSalvar();
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        if (!QDir().mkpath(pasta))
            throw EDAZuDFeException(QStringLiteral("Não foi possível criar a pasta: ") + pasta);

        QByteArray dados = conteudoXML;
        dados.replace("<-><->", "");
        if (!XmlEhUTF8(dados)) {
            // Content not recognised as UTF-8 XML is converted from Windows-1252, unless the
            // caller states that the bytes are UTF-8 already. In both cases the declaration is
            // added in front.
            if (!conteudoEhUTF8)
                dados = platform::deWindows1252(dados).toUtf8();
            dados.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        }

        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
        // leaves an existing file with its old content.
        QSaveFile f(pasta + info.fileName());
        if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
            throw EDAZuDFeException(f.errorString());
        return true;
    } catch (const std::exception &e) {
        GerarException(QStringLiteral("Erro ao salvar."), &e);
        return false;
    }
}

void TDAZuDFe::FazerLog(const QString &msg, bool &tratado)
{
    // The flag is reset first, so an empty message or a missing handler counts as not handled.
    tratado = false;
    if (!msg.isEmpty() && OnGerarLog)
        OnGerarLog(msg, tratado);
}

// The text joins the message and, on a new line, the inner error. The handler gets it with the
// prefix "ERRO: " and may set tratado, in which case nothing is thrown and the caller goes on
// after the call. The thrown exception carries the text without the prefix.
void TDAZuDFe::GerarException(const QString &msg, const std::exception *e)
{
    QString texto = msg;
    if (e)
        texto += kCRLF + MensagemDaExcecao(*e);
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    if (!tratado)
        throw EDAZuDFeException(texto);
}

} // namespace dfe
