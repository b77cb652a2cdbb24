#pragma once
// Small helpers shared by the NF-e service messages: the layout namespace, escaping of the values
// written into request text, and typed reads of child elements by local name.
#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznLeitor.h"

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

// What every reply reader shares: the reason its last read gave false, and one way of parsing a
// reply and checking its root.
class TLeitorResposta {
public:
    QString ErroLeitura; // why the last read gave false; empty after a read that succeeded

protected:
    // The reply's root element when its local name is one of `raizes` (any name when empty); else
    // null, with ErroLeitura naming the reason: empty reply, not XML (line and column), a DOCTYPE,
    // no root element, or another root.
    dfe::TDAZuXmlNode *Raiz(dfe::TDAZuXmlDocument &doc, const QString &xml, const QStringList &raizes);
    // The same for a reader that reads through TLeitor: Arquivo is parsed into its tree.
    bool Raiz(dfe::TLeitor &leitor, const QStringList &raizes);
    // ErroLeitura from a failure met while reading; false.
    bool Falhou(const std::exception &e);
    bool Falhou(const QString &motivo);
};

// A reply reader's false as the service's error: raises dfe::EDAZuDFeException with the reader's
// reason, which the service frame reports after keeping the reply in its file.
void ExigirLeitura(bool lido, const TLeitorResposta &leitor);

} // namespace nfe
