#pragma once
// Small helpers shared by the NF-e service messages: the layout namespace, escaping of the values
// written into request text, and typed reads of child elements by local name.
#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/dznConversao.h"

#include <QDateTime>
#include <QString>

namespace nfe {

// Namespace URI of the national NF-e layout and the attribute text that declares it.
inline const QString NFeNameSpaceURI = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString NFeNameSpaceAtributo = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

// A value ready to sit between tags: the five characters XML reserves escaped and control characters
// (other than tab, CR and LF) dropped, since XML 1.0 cannot carry them.
QString EscaparTextoXML(const QString &s);

// Version text with two decimals and a point ("4.00").
QString VersaoComDuasCasas(double versao);

namespace leitura {

// First child of that local name in any namespace, or null.
dfe::TDAZuXmlNode *Filho(dfe::TDAZuXmlNode *node, const QString &nome);
// Trimmed text of the child (empty when absent).
QString Texto(dfe::TDAZuXmlNode *node, const QString &nome);
// Integer of the child's digits (0 when absent or empty).
int Inteiro(dfe::TDAZuXmlNode *node, const QString &nome);
qint64 Inteiro64(dfe::TDAZuXmlNode *node, const QString &nome);
// Date-time read year first, any UTC offset ignored; null when absent or empty.
QDateTime DataHora(dfe::TDAZuXmlNode *node, const QString &nome);
// Trimmed attribute text (empty when absent).
QString Atributo(dfe::TDAZuXmlNode *node, const QString &nome);
// The CNPJ child, else the CPF child, by local name.
QString CNPJCPF(dfe::TDAZuXmlNode *node);
// Environment of a code ("1" / "2"); production for any other text.
dfe::TdznTipoAmbiente Ambiente(dfe::TDAZuXmlNode *node, const QString &nome);

} // namespace leitura

} // namespace nfe
