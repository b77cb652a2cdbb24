/*
 * Holds the values of an XML signature and writes them as a Signature element; digest, signature
 * and certificate are taken as given and nothing is calculated here. GerarXML builds the element
 * from top to bottom in Gerador.ArquivoFormatoXML, so the four values have to be set before it is
 * called. Clear and Assign touch the values alone and leave Gerador, with its text and alerts, as
 * it was.
 */
#include "dfe_base/dznSignature.h"

namespace dfe {

namespace {
const QString kC14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
// Ends in # because it is both the namespace and the start of the algorithm names, such as
// rsa-sha1, joined to it below.
const QString kDSig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
} // namespace

void TSignature::Clear()
{
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature &Source)
{
    if (&Source == this)
        return;
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML()
{
    using TC = TdznTipoCampo;
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear(); // the result tells about this element only
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    // Groups closed in their own tag would push what follows inwards; these entries pull it back.
    Gerador.IgnorarTagIdentacao = QStringLiteral("|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR|/Transforms|/Reference|");

    Gerador.wGrupo(QStringLiteral("Signature xmlns=\"") + kDSig + QLatin1Char('"'), QStringLiteral("XS01"));
    Gerador.wGrupo(QStringLiteral("SignedInfo"), QStringLiteral("XS02"));
    // A name ending in / is an element without content and needs no closing call; a name starting
    // with / closes its group, so these calls must stay paired and in order.
    Gerador.wGrupo(QStringLiteral("CanonicalizationMethod Algorithm=\"") + kC14N + QStringLiteral("\"/"), QStringLiteral("XS03"));
    Gerador.wGrupo(QStringLiteral("SignatureMethod Algorithm=\"") + kDSig + QStringLiteral("rsa-sha1\"/"), QStringLiteral("XS05"));
    Gerador.wGrupo(QStringLiteral("Reference URI=\"") + URI + QLatin1Char('"'), QStringLiteral("XS07"));
    Gerador.wGrupo(QStringLiteral("Transforms"), QStringLiteral("XS10"));
    Gerador.wGrupo(QStringLiteral("Transform Algorithm=\"") + kDSig + QStringLiteral("enveloped-signature\"/"), QStringLiteral("SX12"));
    // Transforms apply in the order written: the signature is taken out first, then the rest is
    // canonicalized.
    Gerador.wGrupo(QStringLiteral("Transform Algorithm=\"") + kC14N + QStringLiteral("\"/"), QStringLiteral("SX12"));
    Gerador.wGrupo(QStringLiteral("/Transforms"));
    Gerador.wGrupo(QStringLiteral("DigestMethod Algorithm=\"") + kDSig + QStringLiteral("sha1\"/"), QStringLiteral("XS15"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("XS17"), QStringLiteral("DigestValue"), 0, 999, 1, DigestValue,
                   QStringLiteral("Digest Value"), false);
    Gerador.wGrupo(QStringLiteral("/Reference"));
    Gerador.wGrupo(QStringLiteral("/SignedInfo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("XS18"), QStringLiteral("SignatureValue"), 0, 999, 1, SignatureValue,
                   QStringLiteral("Signature Value"), false);
    Gerador.wGrupo(QStringLiteral("KeyInfo"), QStringLiteral("XS19"));
    Gerador.wGrupo(QStringLiteral("X509Data"), QStringLiteral("XS20"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("XS21"), QStringLiteral("X509Certificate"), 0, 999, 1, X509Certificate,
                   QStringLiteral("X509 Certificate"), false);
    Gerador.wGrupo(QStringLiteral("/X509Data"));
    Gerador.wGrupo(QStringLiteral("/KeyInfo"));
    Gerador.wGrupo(QStringLiteral("/Signature"));

    return Gerador.ListaDeAlertas.isEmpty();
}

} // namespace dfe
