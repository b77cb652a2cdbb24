#pragma once
// The set-up of the outgoing invoice screen's NF-e component and DANFE from the terminal settings: folders,
// certificate, libraries, web services, timings, proxy, files; and the certificate expiry warning.
#include <QByteArray>
#include <QDate>
#include <QString>

namespace nfe {
class TDAZuNFe;
}
namespace fiscal_print {
class TDAZuNFeDANFEFR;
}

namespace invoices {

// The NF-e folders under the application folder.
struct PastasNFe {
    QString schemas, venda, inutilizacao, evento, logs, cancelamento, correcao;
};
PastasNFe pastasNFe();

// A timing setting in milliseconds: empty takes the default text; a value below 1000 counts as seconds.
int milissegundosConfiguracao(const QString &texto, const QString &padrao);
// The attempts setting: empty takes 5.
int tentativasConfiguracao(const QString &texto);

// The certificate file of the terminal settings: the file named, or the file of Certificados/ that carries the
// serial number (throws when there is none); empty when neither is set.
QString arquivoCertificadoConfigurado(const QByteArray &senha);

// What the set-up leaves on the screen.
struct ConfiguracaoNFeSaida {
    int iAmbiente = 0;     // 0 production, 1 homologation
    int iFormaEmissao = 0;
    QString path_cancelamento, path_correcao;
};

// Sets the component and its DANFE up from the settings (creating the folders); throws on any failure.
ConfiguracaoNFeSaida configuraComponenteNFe(nfe::TDAZuNFe &nfe, fiscal_print::TDAZuNFeDANFEFR &danfe);

// The warning for a certificate valid until `validade`, seen on `hoje`: expired, or 10 days or fewer
// left; empty otherwise.
QString avisoValidadeCertificado(const QDate &validade, const QDate &hoje);

} // namespace invoices
