#pragma once
// The NFC-e issuer of a test pointed at a FakeSefaz: the CA bundle, the address table with the QR code and lookup
// addresses of SP, the cash-desk driver given (its set-up always succeeds), and the terminal's NFC-e settings (SP in
// homologation, the test certificate and token, ESC/POS printing at the cash desk).
#include "fiscal/TNFCe.h"
#include "platform/DAZuPosPrinter.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"

namespace testsupport {

inline void apontaNFCeParaFakeSefaz(const FakeSefaz &sefaz, platform::TDAZuPosPrinter *impressora)
{
    namespace ch = settings_print::chaves;
    fiscal::AmbienteNFCe &a = fiscal::ambienteNFCe();
    a = {};
    a.arquivoCA = FakeSefaz::caBundle();
    QStringList linhas = sefaz.tabelaServicos().split(QLatin1Char('\n'));
    const int i = int(linhas.indexOf(QStringLiteral("[NFCe_SP_H]")));
    linhas.insert(i + 1, QStringLiteral("URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"));
    linhas.insert(i + 2, QStringLiteral("URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
    a.tabelaServicos = linhas;
    a.impressoraCaixa = [impressora] { return impressora; };
    a.configuraImpressora = [](const QString &) { return true; };
    ch::CBNFCEUF.gravar(QStringLiteral("SP"));
    ch::RGNFCETIPOAMB.gravar(1);
    ch::CBNFCEVERSAODF.gravar(3);
    ch::CBNFCEVERSAOQR.gravar(2);
    ch::EDNFCEIDTOKEN.gravar(QStringLiteral("000001"));
    ch::EDNFCETOKEN.gravar(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"));
    ch::EDNFCECAMINHOCERTIFICADO.gravar(FakeSefaz::clientP12());
    ch::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(FakeSefaz::clientP12Senha()));
    ch::CXMODOIMPCAIXA.gravar(1);
}

} // namespace testsupport
