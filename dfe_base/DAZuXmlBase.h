#pragma once
// Field types of the object-model readers and writer, typed reads of element content, the
// environment codes, the signature read and the text filter of the object-model writer.
#include "dfe_base/DAZuXmlDocument.h"

#include <QString>
#include <QVariant>

namespace dfe {

class TSignature;

// Not the field types of the text writer: the order differs, never convert between them.
enum class TDAZuTipoCampo {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
    tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig, tcNumStr, tcDatUSA
};

enum class TDAZuTipoAmbiente { taProducao, taHomologacao };

// Attribute content, trimmed; empty without attribute.
QString ObterConteudoTag(const TDAZuXmlAttribute *att);
// Node content read by type; a missing node reads as empty content. Results:
//  text types: QString; tcInt: int; tcInt64: qint64; tcBool: bool; tcHor/tcHorCFe: QTime;
//  date types: QDateTime (null for empty content);
//  decimal types: the exact decimal text with "." as separator ("0" when not a number).
QVariant ObterConteudoTag(const TDAZuXmlNode *node, TDAZuTipoCampo tipo);
// Content of the child "CNPJ", or of the child "CPF" when that is blank.
QString ObterConteudoTagCNPJCPF(TDAZuXmlNode *node);

QString TipoAmbienteToStr(TDAZuTipoAmbiente t);
TDAZuTipoAmbiente StrToTipoAmbiente(bool &ok, const QString &s);
QString NormatizarBoolean(const QString &s);

// Fills the four values of a signature from a Signature node (children found by local name).
void LerSignature(TDAZuXmlNode *signatureNode, TSignature &signature);

// Decimal text of a number written with "." or "," (only the last separator counts); empty
// when it is not a number.
QString NormalizarDecimal(const QString &text);

namespace DAZuXmlBase {
// Text filter of the object-model writer: accents stripped (when asked), the XML specials
// escaped, runs of blanks collapsed (when asked), line breaks replaced (when asked), trimmed.
QString FiltrarTextoXML(bool retirarEspacos, const QString &text, bool retirarAcentos = true,
                        bool substituirQuebrasLinha = true, const QString &quebraDeLinha = QStringLiteral(";"));
QString TiraAcentos(const QString &text);
} // namespace DAZuXmlBase

} // namespace dfe
