#pragma once
// XML signing back end over libxml2: enveloped signature, signature check, schema validation.
#include "dfe_base/DAZuDFeSSL.h"

#include <optional>

struct _xmlDoc;
struct _xmlNode;

namespace dfe {

inline const char *const kXmlDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL &ssl);

    QString ClassName() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }
    QByteArray Assinar(const QByteArray &conteudoXML, const QString &docElement, const QString &infElement,
                       const QString &signatureNode, const QString &selectionNamespaces,
                       const QString &idSignature, const QString &idAttr, const QString &idSignatureValue) override;
    bool Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro) override;
    // The two ways `Assinar` signs, the same bytes either way: without a tree when the document is
    // plain enough (empty when it is not), and through a libxml2 tree.
    std::optional<QByteArray> AssinarSemArvore(const QByteArray &conteudoXML, const QString &docElement,
                                               const QString &infElement, const QString &idSignature = {},
                                               const QString &idAttr = {}, const QString &idSignatureValue = {});
    QByteArray AssinarComArvore(const QByteArray &conteudoXML, const QString &docElement, const QString &infElement,
                                const QString &signatureNode = {}, const QString &selectionNamespaces = {},
                                const QString &idSignature = {}, const QString &idAttr = {},
                                const QString &idSignatureValue = {});
    bool VerificarAssinatura(const QByteArray &conteudoXML, QString &msgErro, const QString &infElement,
                             const QString &signatureNode, const QString &selectionNamespaces,
                             const QString &idSignature, const QString &idAttr) override;
    // The signature searched is always the XMLDSig Signature element.
    virtual void VerificarValoresPadrao(QString &signatureNode, QString &selectionNamespaces);

    // Canonical XML 1.0 (inclusive, no comments) of an element looked up by name (empty: the
    // whole document), or of a node in place with its inherited namespaces.
    static QByteArray CanonC14n(_xmlDoc *doc, const QString &elementName);
    static QByteArray CanonC14n(_xmlDoc *doc, _xmlNode *node, _xmlNode *excluded = nullptr);
    _xmlNode *LibXmlFindSignatureNode(_xmlDoc *doc, QString signatureNode, const QString &infElement,
                                      QString selectionNamespaces);
    static bool LibXmlNodeWasFound(_xmlNode *node, const QString &name, const QString &ns);
    static _xmlNode *LibXmlLookUpNode(_xmlNode *start, const QString &name, const QString &ns = {});
    static _xmlNode *AdicionarNode(_xmlDoc *doc, const QByteArray &fragment, const QString &docElement);
    static QString TentaPegarMensagemErroDetalhada(const QString &msg);

private:
    struct Entrada {
        bool tinhaDeclaracao = false;
        QByteArray xml; // with the UTF-8 declaration
        QString uri;
    };
    static Entrada preparar(const QByteArray &conteudoXML, const QString &docElement, const QString &idAttr);
    std::optional<QByteArray> semArvore(const Entrada &e, const QString &docElement, const QString &infElement,
                                        const QString &idSignature, const QString &idSignatureValue);
    QByteArray comArvore(const Entrada &e, const QString &docElement, const QString &infElement,
                         const QString &signatureNode, const QString &selectionNamespaces,
                         const QString &idSignature, const QString &idSignatureValue);
    void InitLibXML2();
    bool FLibXml2Inicializada = false;
};

} // namespace dfe
