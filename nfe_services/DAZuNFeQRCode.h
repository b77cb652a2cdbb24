#pragma once
// NFC-e QR code, consultation address and the 36-digit contingency key of the FS-DA DANFE.
// The component's operations, written as free functions over it.
#include "core/Currency.h"
#include "dfe_base/dznConversao.h"
#include "nfe_model/dznConversaoNFe.h"

#include <QDateTime>
#include <QString>

namespace nfe {

class TDAZuNFe;
class TNFe;

// QR-code version that applies to a layout version: veqr000 below 4.00; at 4.00 the configured
// version, veqr000 counting as veqr100.
TdznVersaoQrCode AjustarVersaoQRCode(TdznVersaoQrCode AVersaoQRCode, TdznVersaoDF AVersaoXML);

// Address printed under the key of an NFC-e, from the NFC-e sections of the address table.
QString GetURLConsultaNFCe(TDAZuNFe &ANFe, int CUF, dfe::TdznTipoAmbiente TipoAmbiente, double Versao);

// QR-code text of an NFC-e (versions 0/1 with the hashed parameters, version 2 with "?p=").
// Raises EDAZuNFeException when the settings hold no CSC or no CSC identifier: a code hashed
// with anything but the CSC registered with the tax authority cannot be checked by it.
QString GetURLQRCode(TDAZuNFe &ANFe, int CUF, dfe::TdznTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                     const QString &Destinatario, const QDateTime &DataHoraEmissao, core::Currency ValorTotalNF,
                     core::Currency ValorTotalICMS, const QString &DigestValue, double Versao);

// Raises the QR-code error of GetURLQRCode when the settings hold no CSC or no CSC identifier.
void VerificarCSC(TDAZuNFe &ANFe);

// The 36-digit contingency key of a document (check digit 0 when its fields give other than 35
// digits).
QString GerarChaveContingencia(const TNFe &FNFe);

} // namespace nfe
