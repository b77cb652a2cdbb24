/*
 * Keeps the network settings for the SAT device and converts them to and from a "config" XML
 * document. Writing leaves out the groups that the chosen interface, LAN type and proxy do not
 * use, while reading takes every tag it knows. The enum values travel as names from the tables
 * below, matched by position.
 */
#include "sat/DAZuSATRede.h"

#include "dfe_base/dznGerador.h"
#include "dfe_base/dznLeitor.h"
#include "sat/CFeTexto.h"

namespace sat {

namespace {
// Positions are the enum numbers, so a new name must go in the same place as its enum value.
const char *const kInterface[] = {"ETHE", "WIFI"};
const char *const kSeg[] = {"", "WEP", "WPA", "WPA2", "WPAPERSONAL", "WPAENTERPRISE"};
const char *const kLan[] = {"DHCP", "PPPoE", "IPFIX"};

// A number outside the table gives an empty text.
template <size_t N>
QString paraTexto(size_t i, const char *const (&lista)[N])
{
    return i < N ? QString::fromLatin1(lista[i]) : QString();
}

// Ignores case, so "pppoe" finds position 1 of the LAN table. Unknown text gives position 0 with
// ok false.
template <size_t N>
int deTexto(bool &ok, const QString &s, const char *const (&lista)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (QString::compare(s, QLatin1String(lista[i]), Qt::CaseInsensitive) == 0) {
            ok = true;
            return int(i);
        }
    ok = false;
    return 0;
}
} // namespace

QString TipoInterfaceToStr(TTipoInterface t) { return paraTexto(size_t(t), kInterface); }
TTipoInterface StrToTipoInterface(bool &ok, const QString &s) { return TTipoInterface(deTexto(ok, s, kInterface)); }
QString SegSemFioToStr(TSegSemFio t) { return paraTexto(size_t(t), kSeg); }
TSegSemFio StrToSegSemFio(bool &ok, const QString &s) { return TSegSemFio(deTexto(ok, s, kSeg)); }
QString TipoLanToStr(TTipoLan t) { return paraTexto(size_t(t), kLan); }
TTipoLan StrToTipoLan(bool &ok, const QString &s) { return TTipoLan(deTexto(ok, s, kLan)); }

// SetXMLString starts from this state, so these are also the values left when a document has no
// "config" group.
void TRede::Clear()
{
    tipoInter = TTipoInterface::infETHE;
    SSID.clear();
    seg = TSegSemFio::segNONE;
    codigo.clear();
    tipoLan = TTipoLan::lanDHCP;
    lanIP.clear();
    lanMask.clear();
    lanGW.clear();
    lanDNS1.clear();
    lanDNS2.clear();
    usuario.clear();
    senha.clear();
    proxy = 0;
    proxy_ip.clear();
    proxy_porta = 0;
    proxy_user.clear();
    proxy_senha.clear();
}

// Fields that do not fit the current choices are not written, so they do not survive a save and
// load: an SSID kept while the interface is ETHE is lost.
QByteArray TRede::GetXMLString() const
{
    using TC = dfe::TdznTipoCampo;
    dfe::TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 3;
    // An SSID or password with its accents removed would no longer match the real one.
    g.Opcoes.RetirarAcentos = false;
    auto S = [](const char *s) { return QString::fromLatin1(s); };
    g.wGrupo(S("config"));
    g.wCampo(TC::tcStr, QString(), S("tipoInter"), 1, 4, 1, TipoInterfaceToStr(tipoInter));
    if (tipoInter == TTipoInterface::infWIFI) {
        g.wCampo(TC::tcStr, QString(), S("SSID"), 1, 32, 0, SSID);
        g.wCampo(TC::tcStr, QString(), S("seg"), 1, 25, 0, SegSemFioToStr(seg));
        g.wCampo(TC::tcStr, QString(), S("codigo"), 1, 64, 0, codigo);
    }
    g.wCampo(TC::tcStr, QString(), S("tipoLan"), 1, 8, 1, TipoLanToStr(tipoLan));
    // DHCP needs no further fields; PPPoE adds the login and IPFIX the fixed addresses.
    if (tipoLan == TTipoLan::lanPPPoE) {
        g.wCampo(TC::tcStr, QString(), S("usuario"), 1, 64, 0, usuario);
        g.wCampo(TC::tcStr, QString(), S("senha"), 1, 64, 0, senha);
    } else if (tipoLan == TTipoLan::lanIPFIX) {
        g.wCampo(TC::tcStr, QString(), S("lanIP"), 1, 15, 0, lanIP);
        g.wCampo(TC::tcStr, QString(), S("lanMask"), 1, 15, 0, lanMask);
        g.wCampo(TC::tcStr, QString(), S("lanGW"), 1, 15, 0, lanGW);
        g.wCampo(TC::tcStr, QString(), S("lanDNS1"), 1, 15, 0, lanDNS1);
        g.wCampo(TC::tcStr, QString(), S("lanDNS2"), 1, 15, 0, lanDNS2);
    }
    g.wCampo(TC::tcInt, QString(), S("proxy"), 1, 1, 1, proxy);
    // With proxy at 0 only the number itself is written, without address, port or login.
    if (proxy > 0) {
        g.wCampo(TC::tcStr, QString(), S("proxy_ip"), 1, 15, 0, proxy_ip);
        g.wCampo(TC::tcInt, QString(), S("proxy_porta"), 1, 5, 0, proxy_porta);
        g.wCampo(TC::tcStr, QString(), S("proxy_user"), 1, 64, 0, proxy_user);
        g.wCampo(TC::tcStr, QString(), S("proxy_senha"), 1, 64, 0, proxy_senha);
    }
    g.wGrupo(S("/config"));
    // The declaration is put in front by hand, and the text is converted to UTF-8 to agree with
    // it.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g.ArquivoFormatoXML.toUtf8();
}

// Replaces the whole object, never merging with earlier values.
void TRede::SetXMLString(const QByteArray &AValue)
{
    using TC = dfe::TdznTipoCampo;
    Clear();
    dfe::TLeitor L;
    L.Arquivo = TextoParaLeitura(AValue);
    // Selects the group the field reads below work on, so it has to come before them.
    if (L.rExtrai(1, QStringLiteral("config")).isEmpty())
        return;
    auto str = [&](const char *tag) { return L.rCampo(TC::tcStr, QString::fromLatin1(tag)).toString(); };
    auto num = [&](const char *tag) { return L.rCampo(TC::tcInt, QString::fromLatin1(tag)).toInt(); };
    // The flag is not looked at afterwards: an unknown name simply ends as the first entry of its
    // table.
    bool ok = false;
    tipoInter = StrToTipoInterface(ok, str("tipoInter"));
    SSID = str("SSID");
    seg = StrToSegSemFio(ok, str("seg"));
    codigo = str("codigo");
    tipoLan = StrToTipoLan(ok, str("tipoLan"));
    lanIP = str("lanIP");
    lanMask = str("lanMask");
    lanGW = str("lanGW");
    lanDNS1 = str("lanDNS1");
    lanDNS2 = str("lanDNS2");
    usuario = str("usuario");
    senha = str("senha");
    proxy = num("proxy");
    proxy_ip = str("proxy_ip");
    proxy_porta = num("proxy_porta");
    proxy_user = str("proxy_user");
    proxy_senha = str("proxy_senha");
}

// Returns true even when the text has no "config" group; the fields then hold the defaults from
// Clear.
bool TRede::LoadFromFile(const QString &AFileName)
{
    SetXMLString(LerArquivo(AFileName));
    return true;
}

bool TRede::SaveToFile(const QString &AFileName, bool) const
{
    GravarArquivo(AFileName, GetXMLString());
    return true;
}

} // namespace sat
