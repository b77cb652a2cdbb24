#pragma once
// XML object model over libxml2: a document, its element nodes, attributes and namespace
// declarations. Each wrapper owns its libxml2 part; a node wrapper owns its child wrappers.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

namespace dfe {

class EDAZuXmlException : public std::runtime_error {
public:
    explicit EDAZuXmlException(const QString &msg) : std::runtime_error(msg.toStdString()), m_message(msg) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class TDAZuXmlDocument;
class TDAZuXmlNode;

// Parses fiscal XML: no network, no DTD, no entity expansion. Raises EDAZuXmlException with
// "XML mal formado (linha L, coluna C): ..." for text that is not well formed, "XML com
// declaração DOCTYPE não é aceito" for a document type declaration (with or without entities)
// and "XML sem elemento raiz" for a document without one. The caller frees the result. With
// utf8 the bytes are read as UTF-8 whatever the declaration says (text already decoded once).
_xmlDoc *AnalisarXmlSeguro(const QByteArray &xml, bool utf8 = false);

// The XML documents of a UTF-8 text that holds several one after the other (each may carry its
// own declaration), each with its bytes as given; where the parser says each root element ends.
// A document that is not well formed ends the list: its error (as AnalisarXmlSeguro words it, with
// line and column counted from that document's start) goes to erroDoResto, and the documents
// before it are returned; with none before it the error is raised (EDAZuXmlException).
QList<QByteArray> SepararDocumentosXml(const QByteArray &texto, QString *erroDoResto);

class TDAZuXmlAttribute {
public:
    TDAZuXmlAttribute(TDAZuXmlNode *parent, _xmlAttr *att) : FParentNode(parent), xmlAttInternal(att) {}
    TDAZuXmlNode *Node() const { return FParentNode; }
    QString Name() const;
    QString Content() const;
    _xmlAttr *Internal() const { return xmlAttInternal; }

private:
    TDAZuXmlNode *FParentNode;
    _xmlAttr *xmlAttInternal;
};

class TDAZuXmlNamespace {
public:
    TDAZuXmlNamespace(TDAZuXmlNode *parent, _xmlNs *ns) : FParentNode(parent), xmlNsInternal(ns) {}
    TDAZuXmlNode *Node() const { return FParentNode; }
    QString Prefixo() const;
    QString Content() const;

private:
    TDAZuXmlNode *FParentNode;
    _xmlNs *xmlNsInternal;
};

using TDAZuXmlNodeArray = std::vector<TDAZuXmlNode *>;

class TDAZuXMLNodeList {
public:
    explicit TDAZuXMLNodeList(TDAZuXmlNode *parent) : FParent(parent) {}
    TDAZuXmlNode *Parent() const { return FParent; }
    int Count() const { return int(FItems.size()); }
    TDAZuXmlNode *Items(int i) const { return FItems.at(size_t(i)).get(); }
    TDAZuXmlNode *operator[](int i) const { return Items(i); }

    // First child whose name equals Name exactly.
    TDAZuXmlNode *Find(const QString &name) const;
    TDAZuXmlNodeArray FindAll(const QString &name) const;
    // The same by local name (a namespace prefix is ignored).
    TDAZuXmlNode *FindAnyNs(const QString &name) const;
    TDAZuXmlNodeArray FindAllAnyNs(const QString &name) const;

    TDAZuXmlNode *Add(std::unique_ptr<TDAZuXmlNode> node);
    void Clear();

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    TDAZuXmlNode *FParent;
    std::vector<std::unique_ptr<TDAZuXmlNode>> FItems;
};

class TDAZuXMLAttributeList {
public:
    explicit TDAZuXMLAttributeList(TDAZuXmlNode *parent) : FParent(parent) {}
    TDAZuXmlNode *Parent() const { return FParent; }
    int Count() const { return int(FItems.size()); }
    TDAZuXmlAttribute *Items(int i) const { return FItems.at(size_t(i)).get(); }
    // First attribute of that name, or none.
    TDAZuXmlAttribute *Items(const QString &name) const;
    TDAZuXmlAttribute *Add(std::unique_ptr<TDAZuXmlAttribute> att);

private:
    TDAZuXmlNode *FParent;
    std::vector<std::unique_ptr<TDAZuXmlAttribute>> FItems;
};

class TDAZuXMLNamespaceList {
public:
    explicit TDAZuXMLNamespaceList(TDAZuXmlNode *parent) : FParent(parent) {}
    TDAZuXmlNode *Parent() const { return FParent; }
    int Count() const { return int(FItems.size()); }
    TDAZuXmlNamespace *Items(int i) const { return FItems.at(size_t(i)).get(); }
    TDAZuXmlNamespace *Add(std::unique_ptr<TDAZuXmlNamespace> ns);

private:
    TDAZuXmlNode *FParent;
    std::vector<std::unique_ptr<TDAZuXmlNamespace>> FItems;
};

class TDAZuXmlNode {
public:
    // Wraps a libxml2 node with its whole subtree.
    TDAZuXmlNode(TDAZuXmlDocument *doc, _xmlNode *node);
    ~TDAZuXmlNode();
    TDAZuXmlNode(const TDAZuXmlNode &) = delete;
    TDAZuXmlNode &operator=(const TDAZuXmlNode &) = delete;

    TDAZuXmlDocument *Document() const { return FXmlDoc; }
    QString Name() const;
    QString LocalName() const;
    TDAZuXMLNodeList &Childrens() { return FNodeList; }
    TDAZuXMLAttributeList &Attributes() { return FAttributeList; }
    TDAZuXMLNamespaceList &Namespaces() { return FNamespaceList; }
    QString Content() const;
    QByteArray OuterXml() const;
    _xmlNode *Internal() const { return FXmlNode; }

    // Appends the node as last child; the wrapper passes to this node's children.
    TDAZuXmlNode *AppendChild(std::unique_ptr<TDAZuXmlNode> node);
    TDAZuXmlNode *AddChild(const QString &name, const QString &ns = {}, const QString &prefix = {});
    TDAZuXmlAttribute *SetAttribute(const QString &name, const QString &content);
    TDAZuXmlNamespace *SetNamespace(const QString &href, const QString &prefix = {});
    void SetContent(const QString &text);

private:
    friend class TDAZuXmlDocument;
    TDAZuXmlDocument *FXmlDoc;
    _xmlNode *FXmlNode;
    TDAZuXMLNamespaceList FNamespaceList;
    TDAZuXMLNodeList FNodeList;
    TDAZuXMLAttributeList FAttributeList;
};

// libxml2 save options.
enum TDAZuXmlSaveOption : int {
    xmlFormat = 1,
    xmlNoDecl = 2,
    xmlNoEmpty = 4,
    xmlAsXml = 32,
};

class TDAZuXmlDocument {
public:
    explicit TDAZuXmlDocument(const QString &name = {}, const QString &ns = {}, const QString &prefix = {});
    ~TDAZuXmlDocument();
    TDAZuXmlDocument(const TDAZuXmlDocument &) = delete;
    TDAZuXmlDocument &operator=(const TDAZuXmlDocument &) = delete;

    QString Name() const;
    TDAZuXmlNode *Root() const { return xmlRootElement.get(); }
    QByteArray Xml() const;
    int SaveOptions = xmlFormat | xmlAsXml;

    std::unique_ptr<TDAZuXmlNode> CreateElement(const QString &name, const QString &ns = {},
                                                const QString &prefix = {});
    // A CDATA node, to append with AppendChild.
    std::unique_ptr<TDAZuXmlNode> CreateCDATA(const QString &content);
    TDAZuXmlNode *SetRootElement(std::unique_ptr<TDAZuXmlNode> node);
    void Clear();
    void LoadFromXml(const QByteArray &xml);
    void LoadFromXml(const QString &xml) { LoadFromXml(xml.toUtf8()); }

    _xmlDoc *Internal() const { return xmlDocInternal; }

private:
    _xmlDoc *xmlDocInternal = nullptr;
    std::unique_ptr<TDAZuXmlNode> xmlRootElement;
};

} // namespace dfe
