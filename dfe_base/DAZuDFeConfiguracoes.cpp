/*
 * Keeps the settings tree of a fiscal document component and mirrors part of it into the TDFeSSL
 * facade of the owner. TConfiguracoes holds five groups (general, web services, certificate,
 * files, technical contact), and Assign, GravarIni and LerIni on the tree call the same step on
 * each group in turn. Setters that concern the facade store the value and forward it when the tree
 * has an owner, so loading and copying go through those setters. The path getters fill in their
 * defaults on first use, and GetPath builds and creates the folders for saved documents.
 * Inicializar must run before the groups are used.
 */
#include "dfe_base/DAZuDFeConfiguracoes.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFe.h"
#include "dfe_base/DAZuDFeIni.h"
#include "platform/SecretBox.h"
#include "platform/Validador.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

// Q_INIT_RESOURCE must be expanded outside any namespace, which is why this function stands before
// namespace dfe. The call registers the embedded service tables even when they are linked from a
// static library, where they might otherwise not be registered; LerParams runs it before opening a
// ":/dfe/" path.
static void initRecursoServicos()
{
    Q_INIT_RESOURCE(DAZuDFeServicos);
}

namespace dfe {

namespace {

const QString kSecaoDFe = QStringLiteral("DFe");
const QString kSecaoProxy = QStringLiteral("Proxy");

// In-memory scrambling of a held password: XOR with a SHA-256 key stream under a random key.
QByteArray embaralhar(const QByteArray &data, const QByteArray &key)
{
    QByteArray out(data.size(), '\0');
    QByteArray block;
    for (int i = 0; i < data.size(); ++i) {
        // A new 32-byte block is hashed from the key and the block number each time the previous
        // one is used up. Byte 40, for example, takes block 40 / 32 = 1 at offset 40 % 32 = 8.
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(key);
            h.addData(QByteArray::number(i / 32));
            block = h.result();
        }
        out[i] = char(data[i] ^ block[i % 32]);
    }
    return out;
}

QByteArray novaChave()
{
    QByteArray key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key.size()) != 1)
        key = QTime::currentTime().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    return key;
}

// Trims the path and ends it with one slash if it has none. An empty path stays empty, since
// adding a slash would turn "not set" into the root folder.
QString comBarra(QString path)
{
    path = path.trimmed();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Picks the box that protects passwords in the INI file: the shared machine box without a key, or
// one derived from the machine identity plus the key. In the second case the returned reference
// points into `propria`, so the caller must keep that pointer alive while it uses the box. A value
// written with one key has to be read with the same key.
const platform::SecretBox &caixa(const QByteArray &chave, std::unique_ptr<platform::SecretBox> &propria)
{
    if (chave.isEmpty())
        return platform::SecretBox::machine();
    propria = std::make_unique<platform::SecretBox>(platform::SecretBox::machineIdentity() + chave);
    return *propria;
}

} // namespace

// An empty password is written as an empty string, which LerSenhaIni turns back into an empty
// password. Latin-1 maps each byte to one character and back, so the bytes survive in whatever
// encoding the caller chose.
QString ProtegerSenhaIni(const QByteArray &senha, const QByteArray &chave)
{
    if (senha.isEmpty())
        return {};
    std::unique_ptr<platform::SecretBox> propria;
    return caixa(chave, propria).protect(QString::fromLatin1(senha));
}

// Reverses ProtegerSenhaIni. A value without the protection mark is decoded as Base64, and a value
// that cannot be unprotected gives an empty password instead of an exception, so loading the other
// settings goes on.
QByteArray LerSenhaIni(const QString &valor, const QByteArray &chave)
{
    if (valor.isEmpty())
        return {};
    if (!platform::SecretBox::isProtected(valor))
        return QByteArray::fromBase64(valor.toLatin1()); // value written by an older file
    std::unique_ptr<platform::SecretBox> propria;
    try {
        return caixa(chave, propria).unprotect(valor).toLatin1();
    } catch (const platform::SecretError &) {
        return {}; // protected on another machine or damaged: the password must be typed again
    }
}

// Gives null when the tree has no owner, as with a stand-alone settings object. Callers test for
// null and then only keep the value in their own field.
TDFeSSL *TDFeConfGrupo::ssl() const
{
    TDAZuDFe *owner = fpConfiguracoes.Owner();
    return owner ? &owner->SSL() : nullptr;
}

// ---------------------------------------------------------------- general

const QString TGeralConf::FormatoAlertaPadrao = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");

// A stored format is used only if it holds at least one of the known marks; otherwise the alert
// would show none of the error's data. "Erro: %MSG%" is accepted, while "Erro" gives the default.
QString TGeralConf::FormatoAlerta() const
{
    static const char *const marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    if (FFormatoAlerta.isEmpty())
        return FormatoAlertaPadrao;
    for (const char *m : marcas)
        if (FFormatoAlerta.contains(QLatin1String(m)))
            return FFormatoAlerta;
    return FormatoAlertaPadrao;
}

// Expands a preset into its three back ends. Each of the three setters recalculates FSSLLib and
// may pass through libCustom while only some of them are changed, so the requested value is stored
// last. A value without a preset leaves the back ends as they are.
void TGeralConf::SetSSLLib(TSSLLib value)
{
    if (const auto p = PresetSSLLib(value)) {
        SetSSLCryptLib(p->cryptLib);
        SetSSLHttpLib(p->httpLib);
        SetSSLXmlSignLib(p->xmlSignLib);
    }
    FSSLLib = value;
}

// Finds the preset that matches the three back ends now in force, so that FSSLLib agrees with them
// after a single one changes. For example, cryOpenSSL with httpWinHttp and xsLibXml2 matches no
// row and gives libCustom. The rows have to agree with what PresetSSLLib returns.
void TGeralConf::recalcularSSLLib()
{
    struct Preset {
        TSSLLib lib;
        TSSLCryptLib c;
        TSSLHttpLib h;
        TSSLXmlSignLib x;
    };
    static const Preset presets[] = {
        {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
        {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
        {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
        {TSSLLib::libCapicomNativeSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
         TSSLXmlSignLib::xsMsXmlCapicom},
        {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
    };
    for (const Preset &p : presets) {
        if (p.c == FSSLCryptLib && p.h == FSSLHttpLib && p.x == FSSLXmlSignLib) {
            FSSLLib = p.lib;
            return;
        }
    }
    FSSLLib = TSSLLib::libCustom;
}

// The facade is told before the field changes, so an exception from it leaves the old setting in
// place. There is no test for an equal value, so the facade is told on every call; the two setters
// below work the same way.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib value)
{
    if (TDFeSSL *s = ssl())
        s->SetSSLCryptLib(value);
    FSSLCryptLib = value;
    recalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib value)
{
    if (TDFeSSL *s = ssl())
        s->SetSSLHttpLib(value);
    FSSLHttpLib = value;
    recalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib value)
{
    if (TDFeSSL *s = ssl())
        s->SetSSLXmlSignLib(value);
    FSSLXmlSignLib = value;
    recalcularSSLLib();
}

void TGeralConf::Assign(const TGeralConf &src)
{
    // The back ends go through their setters to reach this tree's own facade; FSSLLib is not
    // copied because the setters work it out again.
    SetSSLCryptLib(src.SSLCryptLib());
    SetSSLHttpLib(src.SSLHttpLib());
    SetSSLXmlSignLib(src.SSLXmlSignLib());
    FormaEmissao = src.FormaEmissao;
    Salvar = src.Salvar;
    ExibirErroSchema = src.ExibirErroSchema;
    FFormatoAlerta = src.FFormatoAlerta;
    RetirarAcentos = src.RetirarAcentos;
    RetirarEspacos = src.RetirarEspacos;
    IdentarXML = src.IdentarXML;
    ValidarDigest = src.ValidarDigest;
}

// Only the three back ends are saved, since FSSLLib follows from them on reading. They are stored
// as enum numbers, so reordering those enums would change the meaning of files already written.
void TGeralConf::GravarIni(TMemIniFile &ini) const
{
    ini.WriteInteger(kSecaoDFe, QStringLiteral("SSLCryptLib"), int(FSSLCryptLib));
    ini.WriteInteger(kSecaoDFe, QStringLiteral("SSLHttpLib"), int(FSSLHttpLib));
    ini.WriteInteger(kSecaoDFe, QStringLiteral("SSLXmlSignLib"), int(FSSLXmlSignLib));
}

void TGeralConf::LerIni(const TMemIniFile &ini)
{
    // The current value serves as the default, so a key absent from the file leaves its setting
    // unchanged. The other LerIni methods here follow the same rule.
    SetSSLCryptLib(TSSLCryptLib(ini.ReadInteger(kSecaoDFe, QStringLiteral("SSLCryptLib"), int(FSSLCryptLib))));
    SetSSLHttpLib(TSSLHttpLib(ini.ReadInteger(kSecaoDFe, QStringLiteral("SSLHttpLib"), int(FSSLHttpLib))));
    SetSSLXmlSignLib(
        TSSLXmlSignLib(ini.ReadInteger(kSecaoDFe, QStringLiteral("SSLXmlSignLib"), int(FSSLXmlSignLib))));
}

// ---------------------------------------------------------------- web services

void TWebServicesConf::SetUF(const QString &value)
{
    const int codigo = UFtoCUF(value);
    if (value.size() != 2 || codigo <= 0)
        return;
    FUF = value;
    FUFCodigo = codigo;
}

namespace {
// Keeps a web-service setting and hands it to the facade, when one is attached.
template <typename T>
void repassa(T &campo, const T &valor, TDFeSSL *ssl, T TDFeSSL::*membro)
{
    if (valor == campo)
        return;
    campo = valor;
    if (ssl)
        ssl->*membro = valor;
}
} // namespace

void TWebServicesConf::SetProxyHost(const QString &value)
{
    repassa(FProxyHost, value, ssl(), &TDFeSSL::ProxyHost);
}

void TWebServicesConf::SetProxyPort(const QString &value)
{
    repassa(FProxyPort, value, ssl(), &TDFeSSL::ProxyPort);
}

void TWebServicesConf::SetProxyUser(const QString &value)
{
    repassa(FProxyUser, value, ssl(), &TDFeSSL::ProxyUser);
}

void TWebServicesConf::SetProxyPass(const QString &value)
{
    repassa(FProxyPass, value, ssl(), &TDFeSSL::ProxyPass);
}

void TWebServicesConf::SetTimeOut(int value)
{
    repassa(FTimeOut, value, ssl(), &TDFeSSL::TimeOut);
}

void TWebServicesConf::SetTimeOutPorThread(bool value)
{
    repassa(FTimeOutPorThread, value, ssl(), &TDFeSSL::TimeOutPorThread);
}

void TWebServicesConf::SetSSLType(TSSLType value)
{
    repassa(FSSLType, value, ssl(), &TDFeSSL::SSLType);
}

void TWebServicesConf::SetArquivoCA(const QString &value)
{
    repassa(FArquivoCA, value, ssl(), &TDFeSSL::ArquivoCA);
}

// Settings mirrored in the facade go through their setters, so this tree's facade follows the
// copy. The loaded service table in Params is copied too, which spares the target a call to
// LerParams.
void TWebServicesConf::Assign(const TWebServicesConf &src)
{
    Visualizar = src.Visualizar;
    SetUF(src.UF());
    Ambiente = src.Ambiente;
    SetProxyHost(src.ProxyHost());
    SetProxyPort(src.ProxyPort());
    SetProxyUser(src.ProxyUser());
    SetProxyPass(src.ProxyPass());
    AguardarConsultaRet = src.AguardarConsultaRet;
    SetTentativas(src.Tentativas());
    SetIntervaloTentativas(src.IntervaloTentativas());
    AjustaAguardaConsultaRet = src.AjustaAguardaConsultaRet;
    Salvar = src.Salvar;
    SetTimeOut(src.TimeOut());
    SetTimeOutPorThread(src.TimeOutPorThread());
    SetSSLType(src.SSLType());
    SetArquivoCA(src.ArquivoCA());
    QuebradeLinha = src.QuebradeLinha;
    ResourceName = src.ResourceName;
    Params = src.Params;
    TimeZoneConf.Assign(src.TimeZoneConf);
}

void TWebServicesConf::GravarIni(TMemIniFile &ini) const
{
    ini.WriteString(kSecaoDFe, QStringLiteral("UF"), FUF);
    ini.WriteInteger(kSecaoDFe, QStringLiteral("TimeZone.Modo"), int(TimeZoneConf.ModoDeteccao));
    ini.WriteString(kSecaoDFe, QStringLiteral("TimeZone.Str"), TimeZoneConf.TimeZoneStr);
    ini.WriteString(kSecaoDFe, QStringLiteral("ArquivoCA"), FArquivoCA);
    ini.WriteString(kSecaoProxy, QStringLiteral("Servidor"), FProxyHost);
    ini.WriteString(kSecaoProxy, QStringLiteral("Porta"), FProxyPort);
    ini.WriteString(kSecaoProxy, QStringLiteral("Usuario"), FProxyUser);
    // The password is turned into UTF-8 bytes before protection, and LerIni decodes UTF-8 after
    // it. Both sides must keep the same encoding or accented characters would change.
    ini.WriteString(kSecaoProxy, QStringLiteral("Senha"),
                    ProtegerSenhaIni(FProxyPass.toUtf8(), fpConfiguracoes.ChaveCryptINI));
}

void TWebServicesConf::LerIni(const TMemIniFile &ini)
{
    SetUF(ini.ReadString(kSecaoDFe, QStringLiteral("UF"), FUF));
    // The stored number is limited to 0..2 before the cast, so a 7 in the file becomes 2 and a -1
    // becomes 0.
    TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao(
        qBound(0, ini.ReadInteger(kSecaoDFe, QStringLiteral("TimeZone.Modo"), int(TimeZoneConf.ModoDeteccao)), 2));
    TimeZoneConf.TimeZoneStr = ini.ReadString(kSecaoDFe, QStringLiteral("TimeZone.Str"), TimeZoneConf.TimeZoneStr);
    SetArquivoCA(ini.ReadString(kSecaoDFe, QStringLiteral("ArquivoCA"), FArquivoCA));
    SetProxyHost(ini.ReadString(kSecaoProxy, QStringLiteral("Servidor"), FProxyHost));
    SetProxyPort(ini.ReadString(kSecaoProxy, QStringLiteral("Porta"), FProxyPort));
    SetProxyUser(ini.ReadString(kSecaoProxy, QStringLiteral("Usuario"), FProxyUser));
    // The password is read only when its key exists, so a file without it keeps the current one. A
    // key that is present but empty clears the password.
    if (ini.ValueExists(kSecaoProxy, QStringLiteral("Senha")))
        SetProxyPass(QString::fromUtf8(
            LerSenhaIni(ini.ReadString(kSecaoProxy, QStringLiteral("Senha")), fpConfiguracoes.ChaveCryptINI)));
}

// Loads the service address table into Params, one line per entry. The file named by IniServicos
// has priority; if it is absent, cannot be opened or holds only white space, the embedded table
// named by ResourceName is used. It raises EDAZuDFeException when that resource cannot be opened
// either, and Params then keeps its earlier content.
void TWebServicesConf::LerParams()
{
    initRecursoServicos();
    QByteArray dados;
    const QString arquivo = fpConfiguracoes.Arquivos().IniServicos().trimmed();
    if (!arquivo.isEmpty() && QFileInfo::exists(arquivo)) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly))
            dados = f.readAll();
    }
    if (dados.trimmed().isEmpty()) {
        QFile recurso(QStringLiteral(":/dfe/") + ResourceName + QStringLiteral(".ini"));
        if (!recurso.open(QIODevice::ReadOnly))
            throw EDAZuDFeException(QStringLiteral("Recurso \"%1\" não encontrado").arg(ResourceName));
        dados = recurso.readAll();
    }
    // The table is UTF-8 text (plain ASCII in practice).
    QString texto = QString::fromUtf8(dados);
    // Dropping the carriage returns makes files with Windows and Unix line ends give the same
    // lines.
    texto.remove(QLatin1Char('\r'));
    Params = texto.split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- certificate

TCertificadosConf::TCertificadosConf(TConfiguracoes &owner) : TDFeConfGrupo(owner) {}

// An unchanged value is not forwarded, so the facade is not told again about a certificate source
// it already has. The setters for the file, the data, the serial number and the password keep the
// same rule.
void TCertificadosConf::SetURLPFX(const QString &value)
{
    if (value == FURLPFX)
        return;
    FURLPFX = value;
    if (TDFeSSL *s = ssl())
        s->SetURLPFX(value);
}

void TCertificadosConf::SetArquivoPFX(const QString &value)
{
    if (value == FArquivoPFX)
        return;
    FArquivoPFX = value;
    if (TDFeSSL *s = ssl())
        s->SetArquivoPFX(value);
}

void TCertificadosConf::SetDadosPFX(const QByteArray &value)
{
    if (value == FDadosPFX)
        return;
    FDadosPFX = value;
    if (TDFeSSL *s = ssl())
        s->SetDadosPFX(value);
}

void TCertificadosConf::SetNumeroSerie(const QString &value)
{
    // Spaces are removed and letters raised before the comparison, so "1a 2b" and "1A2B" count as
    // the same serial number, and both the field and the facade hold the second form.
    QString v = value;
    v.remove(QLatin1Char(' '));
    v = v.toUpper().trimmed();
    if (v == FNumeroSerie)
        return;
    FNumeroSerie = v;
    if (TDFeSSL *s = ssl())
        s->SetNumeroSerie(v);
}

// Restores the password from its scrambled form on each call. An empty key means that no password
// has been set yet.
QByteArray TCertificadosConf::Senha() const
{
    return FSenhaChave.isEmpty() ? QByteArray() : embaralhar(FSenhaCifrada, FSenhaChave);
}

void TCertificadosConf::SetSenha(const QByteArray &value)
{
    // Scrambling the new value with the current key and comparing the results shows whether the
    // password changed, without restoring the old one. The key test lets the first call through
    // even for an empty password, so the facade is told of it.
    if (!FSenhaChave.isEmpty() && embaralhar(value, FSenhaChave) == FSenhaCifrada)
        return;
    // The key is renewed with each change, and the password must be scrambled with this new key,
    // because Senha restores it with whatever FSenhaChave holds.
    FSenhaChave = novaChave();
    FSenhaCifrada = embaralhar(value, FSenhaChave);
    if (TDFeSSL *s = ssl())
        s->SetSenha(value);
}

void TCertificadosConf::Assign(const TCertificadosConf &src)
{
    SetURLPFX(src.URLPFX());
    SetArquivoPFX(src.ArquivoPFX());
    SetDadosPFX(src.DadosPFX());
    SetNumeroSerie(src.NumeroSerie());
    SetSenha(src.Senha());
    VerificarValidade = src.VerificarValidade;
}

void TCertificadosConf::GravarIni(TMemIniFile &ini) const
{
    ini.WriteString(kSecaoDFe, QStringLiteral("URLPFX"), FURLPFX);
    ini.WriteString(kSecaoDFe, QStringLiteral("ArquivoPFX"), FArquivoPFX);
    // The certificate is binary, so it is written as Base64 to fit on one text line; LerIni
    // decodes it.
    ini.WriteString(kSecaoDFe, QStringLiteral("DadosPFX"), QString::fromLatin1(FDadosPFX.toBase64()));
    ini.WriteString(kSecaoDFe, QStringLiteral("Senha"), ProtegerSenhaIni(Senha(), fpConfiguracoes.ChaveCryptINI));
    ini.WriteString(kSecaoDFe, QStringLiteral("NumeroSerie"), FNumeroSerie);
    ini.WriteBool(kSecaoDFe, QStringLiteral("VerificarValidade"), VerificarValidade);
}

void TCertificadosConf::LerIni(const TMemIniFile &ini)
{
    SetURLPFX(ini.ReadString(kSecaoDFe, QStringLiteral("URLPFX"), FURLPFX));
    SetArquivoPFX(ini.ReadString(kSecaoDFe, QStringLiteral("ArquivoPFX"), FArquivoPFX));
    SetDadosPFX(QByteArray::fromBase64(
        ini.ReadString(kSecaoDFe, QStringLiteral("DadosPFX"), QString::fromLatin1(FDadosPFX.toBase64())).toLatin1()));
    if (ini.ValueExists(kSecaoDFe, QStringLiteral("Senha")))
        SetSenha(LerSenhaIni(ini.ReadString(kSecaoDFe, QStringLiteral("Senha")), fpConfiguracoes.ChaveCryptINI));
    SetNumeroSerie(ini.ReadString(kSecaoDFe, QStringLiteral("NumeroSerie"), FNumeroSerie));
    VerificarValidade = ini.ReadBool(kSecaoDFe, QStringLiteral("VerificarValidade"), VerificarValidade);
}

// ---------------------------------------------------------------- files and folders

QString TArquivosConf::PathSalvar() const
{
    if (FPathSalvar.trimmed().isEmpty() && fpConfiguracoes.Owner())
        FPathSalvar = core::appPath(QStringLiteral("Docs"));
    return comBarra(FPathSalvar);
}

QString TArquivosConf::PathSchemas() const
{
    if (FPathSchemas.trimmed().isEmpty() && fpConfiguracoes.Owner())
        FPathSchemas = core::appPath(QStringLiteral("Schemas"));
    return comBarra(FPathSchemas);
}

// The default file name comes from ResourceName at the first call and is then kept, so a component
// has to set ResourceName before anything asks for this path.
QString TArquivosConf::IniServicos() const
{
    if (FIniServicos.trimmed().isEmpty() && fpConfiguracoes.Owner())
        FIniServicos = core::appPath(fpConfiguracoes.WebServices().ResourceName + QStringLiteral(".ini"));
    return FIniServicos;
}

// Day folders exist only inside month folders: turning the month off also turns the day off, and
// SetSepararPorDia turns the month on. GetPath relies on this, as it adds the day only within the
// month branch.
void TArquivosConf::SetSepararPorMes(bool value)
{
    FSepararPorMes = value;
    if (!value)
        FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool value)
{
    FSepararPorDia = value;
    if (value)
        FSepararPorMes = true;
}

// Builds the folder for a document from the base path and one part per entry of OrdenacaoPath,
// creates it and returns it without an added final slash. An empty APath means PathSalvar, and an
// invalid date means now. Entries that give no text are skipped, so no empty folder level appears.
QString TArquivosConf::GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ,
                               const QString &IE, const QDateTime &Data, const QString &ModeloDescr)
{
    QString dir = APath.trimmed().isEmpty() ? PathSalvar() : APath.trimmed();
    while (dir.endsWith(QLatin1Char('/')) && dir.size() > 1)
        dir.chop(1);

    // The order is derived from the switches only while the list is empty, so an order set by the
    // caller wins. The derived list is kept in the public field, and later calls use it as it
    // stands.
    if (OrdenacaoPath.isEmpty()) {
        if (SepararPorCNPJ)
            OrdenacaoPath << TTagOrdenacaoPath::opCNPJ;
        if (SepararPorIE)
            OrdenacaoPath << TTagOrdenacaoPath::opIE;
        if (SepararPorModelo)
            OrdenacaoPath << TTagOrdenacaoPath::opModelo;
        if (SepararPorAno || FSepararPorMes || FSepararPorDia)
            OrdenacaoPath << TTagOrdenacaoPath::opData;
        if (AdicionarLiteral)
            OrdenacaoPath << TTagOrdenacaoPath::opLiteral;
    }

    const QDateTime quando = Data.isValid() ? Data : core::agora();
    for (TTagOrdenacaoPath item : std::as_const(OrdenacaoPath)) {
        QString parte;
        switch (item) {
        case TTagOrdenacaoPath::opCNPJ: {
            // Letters stay: a CNPJ may be alphanumeric.
            parte = platform::soAlfanumericos(CNPJ);
            // Without a CNPJ from the caller, the one in the certificate is used.
            if (parte.isEmpty()) {
                if (TDFeSSL *s = ssl()) {
                    try {
                        parte = platform::soAlfanumericos(s->CertCNPJ());
                    } catch (const EDAZuDFeException &) {
                        parte.clear(); // no certificate: no CNPJ folder
                    }
                }
            }
            break;
        }
        case TTagOrdenacaoPath::opModelo:
            parte = ModeloDescr;
            if (parte.isEmpty() && fpConfiguracoes.Owner())
                parte = fpConfiguracoes.Owner()->GetNomeModeloDFe();
            break;
        case TTagOrdenacaoPath::opData:
            // For 5 March 2024 with year, month and day on, this gives "2024/03/05"; without the
            // year it gives "202403/05", and with the year alone "2024".
            if (SepararPorAno)
                parte = quando.toString(QStringLiteral("yyyy"));
            if (FSepararPorMes) {
                if (SepararPorAno)
                    parte += QLatin1Char('/') + quando.toString(QStringLiteral("MM"));
                else
                    parte = quando.toString(QStringLiteral("yyyyMM"));
                if (FSepararPorDia)
                    parte += QLatin1Char('/') + quando.toString(QStringLiteral("dd"));
            }
            break;
        case TTagOrdenacaoPath::opLiteral:
            // The literal is left out when the path already ends with it, so a base such as
            // "/notas/Down" does not become "/notas/Down/Down".
            if (!ALiteral.isEmpty() && !dir.endsWith(ALiteral))
                parte = ALiteral;
            break;
        case TTagOrdenacaoPath::opIE:
            parte = platform::soNumeros(IE);
            break;
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
        if (!parte.isEmpty())
            dir += QLatin1Char('/') + parte;
    }
    QDir().mkpath(dir);
    return dir;
}

QString TArquivosConf::GetPathDownload(const QString &xNome, const QString &CNPJ, const QString &IE,
                                       const QDateTime &Data)
{
    // The download folder falls back to PathSalvar and keeps that value, so a later change of
    // PathSalvar does not move it.
    if (DownloadDFe.PathDownload.isEmpty())
        DownloadDFe.PathDownload = PathSalvar();
    QString base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.isEmpty()) {
        QString nome;
        // Only letters and digits of the name are kept, so it cannot add separators or characters
        // a file system rejects: "Loja 1 - Centro" becomes "Loja1Centro". A name with neither adds
        // no folder.
        for (QChar c : xNome)
            if (c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            base = comBarra(base) + nome;
    }
    return GetPath(base, QStringLiteral("Down"), CNPJ, IE, Data);
}

// Builds its base as GetPathDownload does, but passes "Evento" as the literal and, when
// AdicionarLiteral is on, adds a last folder with the description of the event type.
QString TArquivosConf::GetPathDownloadEvento(TdznTpEvento tipoEvento, const QString &xNome, const QString &CNPJ,
                                             const QString &IE, const QDateTime &Data)
{
    if (DownloadDFe.PathDownload.isEmpty())
        DownloadDFe.PathDownload = PathSalvar();
    QString base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.isEmpty()) {
        QString nome;
        for (QChar c : xNome)
            if (c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            base = comBarra(base) + nome;
    }
    QString dir = GetPath(base, QStringLiteral("Evento"), CNPJ, IE, Data);
    if (AdicionarLiteral) {
        QString descricao = TpEventoToDescStr(tipoEvento);
        // A slash inside the description would split it into two folder levels, so "A/B" becomes
        // "A-B".
        descricao.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (!descricao.isEmpty()) {
            dir += QLatin1Char('/') + descricao;
            // GetPath has created only the parent folder, so the added level needs its own call.
            QDir().mkpath(dir);
        }
    }
    return dir;
}

void TArquivosConf::Assign(const TArquivosConf &src)
{
    // The raw fields are copied instead of the getters' results, so a path still empty in the
    // source stays empty here and gets its default on first use.
    FPathSalvar = src.FPathSalvar;
    FPathSchemas = src.FPathSchemas;
    FIniServicos = src.FIniServicos;
    Salvar = src.Salvar;
    AdicionarLiteral = src.AdicionarLiteral;
    SepararPorCNPJ = src.SepararPorCNPJ;
    SepararPorIE = src.SepararPorIE;
    SepararPorModelo = src.SepararPorModelo;
    SepararPorAno = src.SepararPorAno;
    FSepararPorMes = src.FSepararPorMes;
    FSepararPorDia = src.FSepararPorDia;
    DownloadDFe = src.DownloadDFe;
    OrdenacaoPath.clear();
    for (TTagOrdenacaoPath item : src.OrdenacaoPath)
        OrdenacaoPath << item;
}

void TRespTecConf::Assign(const TRespTecConf &src)
{
    IdCSRT = src.IdCSRT;
    CSRT = src.CSRT;
}

// ---------------------------------------------------------------- tree

TConfiguracoes::TConfiguracoes(TDAZuDFe *owner) : FOwner(owner) {}
TConfiguracoes::~TConfiguracoes() = default;

// Creates the groups, each bound to this tree as its owner. FPGeral marks the work as done, so
// further calls do nothing and references to existing groups stay valid.
void TConfiguracoes::Inicializar()
{
    if (FPGeral)
        return;
    FPGeral = CreateGeralConf();
    FPWebServices = CreateWebServicesConf();
    FPCertificados = CreateCertificadosConf();
    FPArquivos = CreateArquivosConf();
    FPRespTec = CreateRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf()
{
    return std::make_unique<TGeralConf>(*this);
}

std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf()
{
    return std::make_unique<TWebServicesConf>(*this);
}

std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf()
{
    return std::make_unique<TCertificadosConf>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf()
{
    return std::make_unique<TArquivosConf>(*this);
}

std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf()
{
    return std::make_unique<TRespTecConf>(*this);
}

// Copies group by group into the existing objects, so the groups keep their own owner and facade.
// Both trees must have been through Inicializar, because the group pointers are used without a
// test; GravarIni and LerIni need the same of this tree.
void TConfiguracoes::Assign(const TConfiguracoes &src)
{
    FPGeral->Assign(*src.FPGeral);
    FPWebServices->Assign(*src.FPWebServices);
    FPCertificados->Assign(*src.FPCertificados);
    FPArquivos->Assign(*src.FPArquivos);
    FPRespTec->Assign(*src.FPRespTec);
}

void TConfiguracoes::GravarIni(TMemIniFile &ini) const
{
    FPGeral->GravarIni(ini);
    FPWebServices->GravarIni(ini);
    FPCertificados->GravarIni(ini);
    FPArquivos->GravarIni(ini);
    FPRespTec->GravarIni(ini);
}

void TConfiguracoes::LerIni(const TMemIniFile &ini)
{
    FPGeral->LerIni(ini);
    FPWebServices->LerIni(ini);
    FPCertificados->LerIni(ini);
    FPArquivos->LerIni(ini);
    FPRespTec->LerIni(ini);
}

} // namespace dfe
