/*
 * Turns settings and invoice fields into the addresses and digit strings that get printed. Both
 * address functions first reduce the layout version to a QR-code version, which picks the entry in
 * the address table; the QR code then uses the same version to choose its parameter format.
 * GetURLQRCode stops at VerificarCSC before it builds anything, then hashes its parameters
 * together with the CSC. GerarChaveContingencia stands apart: it reads no settings and works from
 * the document alone.
 */
#include "nfe_services/DAZuNFeQRCode.h"

#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "platform/Validador.h"

#include <QCryptographicHash>

namespace nfe {

using dfe::TdznTipoAmbiente;

TdznVersaoQrCode AjustarVersaoQRCode(TdznVersaoQrCode AVersaoQRCode, TdznVersaoDF AVersaoXML)
{
    // The test is for equality, so a layout other than 4.00 gives veqr000 whatever the settings
    // say.
    if (AVersaoXML != TdznVersaoDF::ve400)
        return TdznVersaoQrCode::veqr000;
    return AVersaoQRCode == TdznVersaoQrCode::veqr000 ? TdznVersaoQrCode::veqr100 : AVersaoQRCode;
}

namespace {

TdznVersaoQrCode versaoQR(TDAZuNFe &ANFe, double Versao)
{
    bool ok = false;
    const TdznVersaoDF versaoDF = DblToVersaoDF(ok, Versao);
    return AjustarVersaoQRCode(ANFe.Configuracoes().Geral().VersaoQRCode, versaoDF);
}

QString endereco(TDAZuNFe &ANFe, int CUF, TdznTipoAmbiente TipoAmbiente, const QString &chave, TdznVersaoQrCode v)
{
    return ANFe.LerURLDeParams(QStringLiteral("NFCe"), dfe::CUFtoUF(CUF), TipoAmbiente, chave, VersaoQrCodeToDbl(v));
}

// Hex of the Latin-1 bytes, two characters per byte. Qt's toHex writes lower case, so "/" comes
// out as "2f" and, without minusculas, as "2F".
QString hex(const QString &texto, bool minusculas)
{
    const QByteArray h = texto.toLatin1().toHex();
    return minusculas ? QString::fromLatin1(h) : QString::fromLatin1(h).toUpper();
}

} // namespace

void VerificarCSC(TDAZuNFe &ANFe)
{
    const TGeralConfNFe &geral = ANFe.Configuracoes().Geral();
    bool ok = false;
    // "000001" passes as 1, while an empty text, "abc" or "0" is refused. GetURLQRCode converts
    // the same text again without a check, relying on this one.
    const int idCSC = geral.IdCSC().trimmed().toInt(&ok);
    if (geral.CSC().trimmed().isEmpty() || !ok || idCSC <= 0)
        throw EDAZuNFeException(QStringLiteral(
            "QR-Code da NFC-e não gerado: informe nas configurações o CSC e o IdCSC cadastrados na SEFAZ."));
}

QString GetURLConsultaNFCe(TDAZuNFe &ANFe, int CUF, TdznTipoAmbiente TipoAmbiente, double Versao)
{
    return endereco(ANFe, CUF, TipoAmbiente, QStringLiteral("URL-ConsultaNFCe"), versaoQR(ANFe, Versao));
}

QString GetURLQRCode(TDAZuNFe &ANFe, int CUF, TdznTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                     const QString &Destinatario, const QDateTime &DataHoraEmissao, core::Currency ValorTotalNF,
                     core::Currency ValorTotalICMS, const QString &DigestValue, double Versao)
{
    const TGeralConfNFe &geral = ANFe.Configuracoes().Geral();
    const TdznVersaoQrCode v = versaoQR(ANFe, Versao);

    VerificarCSC(ANFe);
    const QString cCSC = geral.CSC().trimmed();
    const int idCSC = geral.IdCSC().trimmed().toInt();

    const QString urlUF = endereco(ANFe, CUF, TipoAmbiente, QStringLiteral("URL-QRCode"), v);
    const QString idNFe = platform::soNumeros(AChaveNFe);
    const QString cDest = Destinatario.trimmed();

    // The letter case matters beyond looks: these hex texts are part of what is hashed, so another
    // case gives another cHashQRCode.
    const bool minusculas = CUF == 35 || CUF == 41 || CUF == 50;
    const QString sdhEmi_HEX = hex(DateTimeWithTimeZone(DataHoraEmissao, CUF), minusculas);
    const QString sdigVal_HEX = hex(DigestValue, minusculas);

    // Identifier 1 is written "1" in version 2 and "000001" in the others. The same text goes into
    // both the hash and the address, so the two must not be formatted separately.
    const QString cIdCSC = v == TdznVersaoQrCode::veqr200 ? QString::number(idCSC)
                                                           : QStringLiteral("%1").arg(idCSC, 6, 10, QLatin1Char('0'));
    const QString sCSC = cIdCSC + cCSC;
    const QString sNF = ValorTotalNF.toString(2);
    const QString sICMS = ValorTotalICMS.toString(2);
    const QString tpAmb = dfe::TpAmbToStr(TipoAmbiente);

    QString sEntrada;
    if (v != TdznVersaoQrCode::veqr200) {
        sEntrada = QStringLiteral("chNFe=") + idNFe + QStringLiteral("&nVersao=100&tpAmb=") + tpAmb;
        if (!cDest.isEmpty())
            sEntrada += QStringLiteral("&cDest=") + cDest;
        // Ends in an open "&cIdToken=", which the identifier completes both in the hashed text and
        // in the returned address.
        sEntrada += QStringLiteral("&dhEmi=") + sdhEmi_HEX + QStringLiteral("&vNF=") + sNF + QStringLiteral("&vICMS=") +
                    sICMS + QStringLiteral("&digVal=") + sdigVal_HEX + QStringLiteral("&cIdToken=");
    } else {
        sEntrada = idNFe + QStringLiteral("|2|") + tpAmb + QLatin1Char('|');
        // Index 34 of the 44-digit access key is the emission type, and 9 is the offline
        // contingency of the NFC-e. Such a code also carries the day, the total and the digest;
        // others go straight from the environment to the identifier.
        if (idNFe.mid(34, 1) == QLatin1String("9"))
            sEntrada += QStringLiteral("%1").arg(DataHoraEmissao.date().day(), 2, 10, QLatin1Char('0')) +
                        QLatin1Char('|') + sNF + QLatin1Char('|') + sdigVal_HEX + QLatin1Char('|');
    }

    // The hash covers parameters, identifier and CSC in that order. The CSC itself is left out of
    // the returned address, which shows the identifier and the hash.
    const QString cHashQRCode = QString::fromLatin1(
        QCryptographicHash::hash((sEntrada + sCSC).toLatin1(), QCryptographicHash::Sha1).toHex().toUpper());

    // The address from the table may already hold a "?" or, for version 2, the "?p=", so the
    // separator is added to suit and not doubled.
    if (v != TdznVersaoQrCode::veqr200)
        return urlUF + (urlUF.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + sEntrada + cIdCSC +
               QStringLiteral("&cHashQRCode=") + cHashQRCode;
    return urlUF + (urlUF.contains(QLatin1String("?p=")) ? QString() : QStringLiteral("?p=")) + sEntrada + cIdCSC +
           QLatin1Char('|') + cHashQRCode;
}

// Joins 2 digits of state, 1 of emission type, 14 of recipient, 14 of value, 2 tax flags and 2 of
// day, which makes 35, then adds the check digit.
QString GerarChaveContingencia(const TNFe &FNFe)
{
    const bool exterior = FNFe.Dest.EnderDest.UF == QLatin1String("EX");
    QString chave;
    if (exterior) {
        chave = QStringLiteral("99");
    } else {
        const int cMun = FNFe.Ide.tpNF == dfe::TdznTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun
                                                                      : FNFe.Emit.EnderEmit.cMun;
        // The first two digits of an IBGE city code are its state: 3550308 gives "35".
        chave = QString::number(cMun).left(2);
    }

    using dfe::TdznTipoEmissao;
    switch (FNFe.Ide.tpEmis) {
    case TdznTipoEmissao::teContingencia:
    case TdznTipoEmissao::teFSDA:
    case TdznTipoEmissao::teSVCAN:
    case TdznTipoEmissao::teSVCRS:
        chave += dfe::TpEmisToStr(FNFe.Ide.tpEmis);
        break;
    default:
        chave += QLatin1Char('0');
        break;
    }

    chave += exterior ? QString(14, QLatin1Char('0'))
                      : FNFe.Dest.CNPJCPF.trimmed().rightJustified(14, QLatin1Char('0'));

    const core::Currency vNF = FNFe.Total.ICMSTot.vNF.round2(core::RoundMode::HalfEven);
    // Padding fills up to 14 characters but does not cut a longer value.
    chave += QStringLiteral("%1").arg(vNF.raw() / 100, 14, 10, QLatin1Char('0'));
    chave += FNFe.Total.ICMSTot.vICMS.isZero() ? QLatin1Char('2') : QLatin1Char('1');
    chave += FNFe.Total.ICMSTot.vST.isZero() ? QLatin1Char('2') : QLatin1Char('1');
    chave += QStringLiteral("%1").arg(FNFe.Ide.dEmi.date().day(), 2, 10, QLatin1Char('0'));

    const QString digitos = platform::soNumeros(chave);
    int digito = 0;
    if (digitos.size() == 35) {
        int soma = 0;
        for (int i = 0; i < 35; ++i) {
            // Weights run from 2 to 9 starting at the rightmost digit: index 34 gets 2, index 27
            // gets 9 and index 26 starts again at 2.
            const int peso = 2 + ((34 - i) % 8);
            soma += digitos[i].digitValue() * peso;
        }
        const int resto = soma % 11;
        // A sum of 102 leaves 3 and gives 8; a sum of 100 leaves 1 and gives 0, since 11 - 1 would
        // need two digits.
        digito = resto <= 1 ? 0 : 11 - resto;
    }
    return chave + QString::number(digito);
}

} // namespace nfe
