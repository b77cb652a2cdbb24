#pragma once
// The four values of a document's XML signature and the writer of its Signature element.
#include "dfe_base/dznGerador.h"

#include <QString>

namespace dfe {

class TSignature {
public:
    TGerador Gerador;        // holds the element in ArquivoFormatoXML after GerarXML
    QString URI;             // "#" + the signed element's Id, written as given
    QString DigestValue;     // Base64
    QString SignatureValue;  // Base64
    QString X509Certificate; // Base64 DER

    void Clear();
    // Copies the four values, not the writer.
    void Assign(const TSignature &Source);
    // Writes the element (C14N 1.0, RSA-SHA1, SHA-1) into Gerador.ArquivoFormatoXML; true when no
    // alert was raised (a real certificate is longer than the layout's 999 characters and alerts,
    // yet the element is complete).
    bool GerarXML();
};

} // namespace dfe
