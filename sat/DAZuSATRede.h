#pragma once
// Network settings of a SAT device and its network configuration document ("config").
#include <QByteArray>
#include <QString>

namespace sat {

enum class TTipoInterface { infETHE, infWIFI };
enum class TSegSemFio { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum class TTipoLan { lanDHCP, lanPPPoE, lanIPFIX };

QString TipoInterfaceToStr(TTipoInterface t);
TTipoInterface StrToTipoInterface(bool &ok, const QString &s);
QString SegSemFioToStr(TSegSemFio t);
TSegSemFio StrToSegSemFio(bool &ok, const QString &s);
QString TipoLanToStr(TTipoLan t);
TTipoLan StrToTipoLan(bool &ok, const QString &s);

class TRede {
public:
    TRede() { Clear(); }

    TTipoInterface tipoInter = TTipoInterface::infETHE;
    QString SSID;
    TSegSemFio seg = TSegSemFio::segNONE;
    QString codigo;
    TTipoLan tipoLan = TTipoLan::lanDHCP;
    QString lanIP, lanMask, lanGW, lanDNS1, lanDNS2;
    QString usuario, senha;
    int proxy = 0; // 0 none, 1 configured, 2 transparent
    QString proxy_ip;
    int proxy_porta = 0;
    QString proxy_user, proxy_senha;

    void Clear();
    // The network configuration document, UTF-8, indented by 3 spaces a level.
    QByteArray GetXMLString() const;
    void SetXMLString(const QByteArray &AValue);
    bool LoadFromFile(const QString &AFileName);
    // The document as written by GetXMLString (the flag has no effect).
    bool SaveToFile(const QString &AFileName, bool ApenasTagsAplicacao = false) const;
};

} // namespace sat
