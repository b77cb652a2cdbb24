/*
 * Keeps a tree of C++ wrappers in step with a libxml2 tree, for building, reading and saving XML.
 * Each element wrapper owns the libxml2 node behind it and holds the wrappers of its child
 * elements; text is not wrapped and is read from libxml2 on demand. Loading parses first and then
 * mirrors the new tree, and saving serialises the libxml2 side. Wrappers must be destroyed before
 * the libxml2 document, since their destructors unlink and free nodes in it. A separate routine
 * cuts a byte stream of several XML documents into single ones.
 */
#include "dfe_base/DAZuXmlDocument.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace dfe {

namespace {

// No network, no entity expansion, no DTD loading; errors are read from the last error.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The pointer lives as long as the byte array. A temporary such as `name.toUtf8()` lasts until the
// end of the full expression, which is enough for the libxml2 calls here because they copy the
// text.
const xmlChar *X(const QByteArray &b) { return reinterpret_cast<const xmlChar *>(b.constData()); }
// Copies the text and does not free `c`; a caller that got an allocated string still has to
// release it.
QString S(const xmlChar *c) { return c ? QString::fromUtf8(reinterpret_cast<const char *>(c)) : QString(); }

// libxml2 keeps the last error until it is reset or replaced, so the text is meaningful right
// after a failed call.
QString lastErrorText()
{
    const xmlError *e = xmlGetLastError();
    if (!e || !e->message)
        return QStringLiteral("Erro desconhecido");
    return QString::fromUtf8(e->message).trimmed();
}

// The default argument is evaluated at each call and so picks up the current last error. libxml2
// reports the column in `int2`.
QString erroDeLeitura(const xmlError *e = xmlGetLastError())
{
    if (!e || e->code == XML_ERR_OK)
        return QStringLiteral("XML mal formado");
    return QStringLiteral("XML mal formado (linha %1, coluna %2): %3")
        .arg(e->line)
        .arg(e->int2)
        .arg(e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("erro desconhecido"));
}

// The name is stored unsplit: "ds:Signature" stays whole in the node, and `LocalName` cuts the
// prefix later. When `ns` is given it is declared on the new element and also set as the element's
// own namespace.
xmlNodePtr newElement(xmlDocPtr doc, const QString &name, const QString &ns, const QString &prefix)
{
    xmlNodePtr node = xmlNewDocNode(doc, nullptr, X(name.toUtf8()), nullptr);
    if (!node)
        throw EDAZuXmlException(lastErrorText());
    if (!ns.trimmed().isEmpty()) {
        const QByteArray p = prefix.trimmed().toUtf8();
        xmlNsPtr n = xmlNewNs(node, X(ns.toUtf8()), p.isEmpty() ? nullptr : X(p));
        if (!n) {
            // No wrapper owns the node yet, so it has to be freed here before throwing.
            xmlFreeNode(node);
            throw EDAZuXmlException(QStringLiteral("Erro ao adicionar namespace"));
        }
        xmlSetNs(node, n);
    }
    return node;
}

} // namespace

// The caller owns the returned document and must free it with `xmlFreeDoc`. With `utf8` set, the
// bytes are read as UTF-8 whatever the XML declaration says. Every refusal is an exception, never
// a null result.
xmlDocPtr AnalisarXmlSeguro(const QByteArray &xml, bool utf8)
{
    // Clears an older error so that a failure below is not reported with its text.
    xmlResetLastError();
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, utf8 ? "UTF-8" : nullptr, kParseOptions);
    if (!doc)
        throw EDAZuXmlException(erroDeLeitura());
    // A DOCTYPE leaves a subset on the parsed document even when nothing was loaded from it, which
    // is how its presence is detected.
    if (doc->intSubset || doc->extSubset) {
        xmlFreeDoc(doc);
        throw EDAZuXmlException(QStringLiteral("XML com declaração DOCTYPE não é aceito"));
    }
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        throw EDAZuXmlException(QStringLiteral("XML sem elemento raiz"));
    }
    return doc;
}

namespace {
// State of one scan, reached from the SAX callbacks through the parser context's `_private`.
// `abre` and `fecha` keep the parser's own handlers, and `fim` stays -1 until the root element
// closes.
struct FimDoDocumento {
    int profundidade = 0;
    long fim = -1;
    startElementNsSAX2Func abre = nullptr;
    endElementNsSAX2Func fecha = nullptr;
};

void abreElemento(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nb_namespaces,
                  const xmlChar **namespaces, int nb_attributes, int nb_defaulted, const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *f = static_cast<FimDoDocumento *>(ctxt->_private);
    ++f->profundidade;
    // The call is passed on because the default handler builds the tree that the parser goes on
    // working with.
    f->abre(ctx, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes, nb_defaulted, attributes);
}

void fechaElemento(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *f = static_cast<FimDoDocumento *>(ctxt->_private);
    f->fecha(ctx, localname, prefix, URI);
    // Depth returns to 0 at the end of the root element. In "<a><b/></a><c/>" it goes 1, 2, 1, 0
    // and `fim` becomes 11. Stopping there keeps the parser from reporting the next document as
    // extra content.
    if (--f->profundidade == 0) {
        f->fim = xmlByteConsumed(ctxt);
        xmlStopParser(ctxt);
    }
}

// Length in bytes of the first document of the text, through the end tag of its root element.
long fimDoPrimeiroDocumento(const QByteArray &texto)
{
    xmlResetLastError();
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(texto.constData(), int(texto.size()));
    if (!ctxt)
        throw EDAZuXmlException(erroDeLeitura());
    // The declared encoding is ignored so that the input is taken byte for byte, and the offset
    // found can be used to cut the original array.
    xmlCtxtUseOptions(ctxt, kParseOptions | XML_PARSE_IGNORE_ENC);
    FimDoDocumento f;
    // The original handlers must be saved before they are replaced, as the two callbacks forward
    // to them. `f` is a local, so it is valid for this parse alone.
    f.abre = ctxt->sax->startElementNs;
    f.fecha = ctxt->sax->endElementNs;
    ctxt->sax->startElementNs = abreElemento;
    ctxt->sax->endElementNs = fechaElemento;
    ctxt->_private = &f;
    xmlParseDocument(ctxt);
    QString erro;
    // The message is copied now because `lastError` belongs to the context freed below. Success is
    // judged by `fim` and not by the parser's result, since the parse is stopped on purpose.
    if (f.fim < 0)
        erro = ctxt->lastError.code != XML_ERR_OK ? erroDeLeitura(&ctxt->lastError) : QStringLiteral("XML sem elemento raiz");
    // Freeing a parser context does not free the tree it built.
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    if (f.fim < 0)
        throw EDAZuXmlException(erro);
    return f.fim;
}
} // namespace

// "<a/> <b/>" gives two items: the first ends at 4, the blank is skipped and the second starts at
// 5. Blank input gives an empty list. A comment between two roots goes to the document that
// follows it.
QList<QByteArray> SepararDocumentosXml(const QByteArray &texto, QString *erroDoResto)
{
    QList<QByteArray> documentos;
    qsizetype pos = 0;
    for (;;) {
        while (pos < texto.size() && QChar::isSpace(uchar(texto[pos])))
            ++pos;
        if (pos >= texto.size())
            break;
        // Each scan starts on a fresh copy whose first byte opens the document, because an XML
        // declaration is accepted at the very start of the input and nowhere else.
        const QByteArray resto = texto.mid(pos);
        long fim = 0;
        try {
            fim = fimDoPrimeiroDocumento(resto);
        } catch (const EDAZuXmlException &e) {
            // The error is handed back as text only when at least one document was already cut and
            // the caller gave somewhere to put it. Otherwise it is thrown, so nothing fails
            // silently.
            if (documentos.isEmpty() || !erroDoResto)
                throw;
            *erroDoResto = e.message();
            break;
        }
        documentos << resto.left(fim);
        pos += fim;
    }
    return documentos;
}

// ---------------------------------------------------------------- attribute, namespace

QString TDAZuXmlAttribute::Name() const
{
    return xmlAttInternal ? S(xmlAttInternal->name) : QString();
}

QString TDAZuXmlAttribute::Content() const
{
    if (!xmlAttInternal)
        return {};
    // libxml2 lets an attribute be passed as a node here. The result is an allocated copy, hence
    // the `xmlFree`.
    xmlChar *c = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(xmlAttInternal));
    const QString s = S(c);
    xmlFree(c);
    return s;
}

QString TDAZuXmlNamespace::Prefixo() const
{
    return xmlNsInternal ? S(xmlNsInternal->prefix) : QString();
}

QString TDAZuXmlNamespace::Content() const
{
    return xmlNsInternal ? S(xmlNsInternal->href) : QString();
}

// ---------------------------------------------------------------- lists

TDAZuXmlNode *TDAZuXMLNodeList::Find(const QString &name) const
{
    for (const auto &n : FItems)
        if (n->Name() == name)
            return n.get();
    return nullptr;
}

TDAZuXmlNodeArray TDAZuXMLNodeList::FindAll(const QString &name) const
{
    TDAZuXmlNodeArray out;
    for (const auto &n : FItems)
        if (n->Name() == name)
            out.push_back(n.get());
    return out;
}

// Compares the name without its prefix, so a node named "ds:Signature" is found as "Signature".
// Like `Find`, it looks at this list alone, does not descend, and gives the first match or null.
TDAZuXmlNode *TDAZuXMLNodeList::FindAnyNs(const QString &name) const
{
    for (const auto &n : FItems)
        if (n->LocalName() == name)
            return n.get();
    return nullptr;
}

TDAZuXmlNodeArray TDAZuXMLNodeList::FindAllAnyNs(const QString &name) const
{
    TDAZuXmlNodeArray out;
    for (const auto &n : FItems)
        if (n->LocalName() == name)
            out.push_back(n.get());
    return out;
}

// The list takes ownership. The returned pointer stays usable as the list grows, since the items
// are held by pointer, and ends with `Clear` or with the list.
TDAZuXmlNode *TDAZuXMLNodeList::Add(std::unique_ptr<TDAZuXmlNode> node)
{
    FItems.push_back(std::move(node));
    return FItems.back().get();
}

void TDAZuXMLNodeList::Clear()
{
    // Last first, so each child unlinks itself from a parent that is still whole.
    while (!FItems.empty())
        FItems.pop_back();
}

TDAZuXmlAttribute *TDAZuXMLAttributeList::Items(const QString &name) const
{
    for (const auto &a : FItems)
        if (a->Name() == name)
            return a.get();
    return nullptr;
}

TDAZuXmlAttribute *TDAZuXMLAttributeList::Add(std::unique_ptr<TDAZuXmlAttribute> att)
{
    FItems.push_back(std::move(att));
    return FItems.back().get();
}

TDAZuXmlNamespace *TDAZuXMLNamespaceList::Add(std::unique_ptr<TDAZuXmlNamespace> ns)
{
    FItems.push_back(std::move(ns));
    return FItems.back().get();
}

// ---------------------------------------------------------------- node

TDAZuXmlNode::TDAZuXmlNode(TDAZuXmlDocument *doc, _xmlNode *node)
    : FXmlDoc(doc), FXmlNode(node), FNamespaceList(this), FNodeList(this), FAttributeList(this)
{
    // The constructor takes over `node`: the destructor will free it. For an element it mirrors
    // the whole subtree by recursion, one wrapper per child element, so wrappers and libxml2 nodes
    // match from the start.
    if (!doc)
        throw EDAZuXmlException(QStringLiteral("XmlDocument não pode ser nulo."));
    if (!node)
        throw EDAZuXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // Nodes from `CreateCDATA` also come through here and have no attributes, namespaces or
    // children to mirror.
    if (node->type != XML_ELEMENT_NODE)
        return;
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
        FNamespaceList.Add(std::make_unique<TDAZuXmlNamespace>(this, ns));
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        FAttributeList.Add(std::make_unique<TDAZuXmlAttribute>(this, a));
    // Text, CDATA and comments get no wrapper. They stay reachable through `Content` and
    // `OuterXml`.
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            FNodeList.Add(std::make_unique<TDAZuXmlNode>(doc, c));
}

TDAZuXmlNode::~TDAZuXmlNode()
{
    // Children go first: `xmlFreeNode` frees the whole subtree, and child wrappers still alive
    // would then free their nodes a second time.
    FNodeList.Clear();
    // Attributes and namespace declarations go with the node.
    if (FXmlNode) {
        // `xmlFreeNode` does not detach the node, so without the unlink the parent would keep a
        // pointer to freed memory.
        xmlUnlinkNode(FXmlNode);
        xmlFreeNode(FXmlNode);
    }
}

QString TDAZuXmlNode::Name() const
{
    return S(FXmlNode->name);
}

QString TDAZuXmlNode::LocalName() const
{
    const QString n = Name();
    const int p = n.indexOf(QLatin1Char(':'));
    return p < 0 ? n : n.mid(p + 1);
}

QString TDAZuXmlNode::Content() const
{
    xmlChar *c = xmlNodeGetContent(FXmlNode);
    const QString s = S(c);
    xmlFree(c);
    return s;
}

QByteArray TDAZuXmlNode::OuterXml() const
{
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 and format 0 write the element as it stands, with no added indentation or line
    // breaks.
    xmlNodeDump(buf, FXmlNode->doc, FXmlNode, 0, 0);
    const QByteArray out(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

TDAZuXmlNode *TDAZuXmlNode::AppendChild(std::unique_ptr<TDAZuXmlNode> node)
{
    if (!node)
        throw EDAZuXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // When text meets text, libxml2 may merge the new node into the existing one and free it, so
    // the returned pointer has to replace the old one.
    xmlNodePtr added = xmlAddChild(FXmlNode, node->FXmlNode);
    if (!added)
        throw EDAZuXmlException(lastErrorText());
    node->FXmlNode = added;
    node->FXmlDoc = FXmlDoc;
    if (added->type != XML_ELEMENT_NODE) {
        // Text and CDATA belong to this node from now on.
        node->FXmlNode = nullptr;
        // Null here means the content was added but has no wrapper; failures throw instead.
        return nullptr;
    }
    return FNodeList.Add(std::move(node));
}

TDAZuXmlNode *TDAZuXmlNode::AddChild(const QString &name, const QString &ns, const QString &prefix)
{
    return AppendChild(FXmlDoc->CreateElement(name, ns, prefix));
}

TDAZuXmlAttribute *TDAZuXmlNode::SetAttribute(const QString &name, const QString &content)
{
    xmlAttrPtr a = xmlSetProp(FXmlNode, X(name.toUtf8()), X(content.toUtf8()));
    if (!a)
        throw EDAZuXmlException(QStringLiteral("Erro ao adicionar atributo"));
    // Setting an existing name changes the value in place and returns the same libxml2 attribute,
    // so its wrapper is reused. Adding another would list the attribute twice.
    for (int i = 0; i < FAttributeList.Count(); ++i)
        if (FAttributeList.Items(i)->Internal() == a)
            return FAttributeList.Items(i);
    return FAttributeList.Add(std::make_unique<TDAZuXmlAttribute>(this, a));
}

TDAZuXmlNamespace *TDAZuXmlNode::SetNamespace(const QString &href, const QString &prefix)
{
    if (href.trimmed().isEmpty())
        throw EDAZuXmlException(QStringLiteral("Erro Namespace não pode ser vazio ou nulo"));
    const QByteArray p = prefix.trimmed().toUtf8();
    // Adds a declaration without moving the element into that namespace, unlike `newElement`. A
    // prefix already declared on this element makes libxml2 return null, which ends in the
    // exception below.
    xmlNsPtr ns = xmlNewNs(FXmlNode, X(href.toUtf8()), p.isEmpty() ? nullptr : X(p));
    if (!ns)
        throw EDAZuXmlException(QStringLiteral("Erro ao adicionar namespace"));
    return FNamespaceList.Add(std::make_unique<TDAZuXmlNamespace>(this, ns));
}

// Appends to the existing content and does not replace it: "a" followed by "b" reads back as "ab".
void TDAZuXmlNode::SetContent(const QString &text)
{
    if (text.contains(QLatin1String("CDATA"))) {
        // The opening marker is 9 characters long, so "<![CDATA[abc]]>" gives a = 9, b = 12 and
        // the data "abc". A missing opening marker means start at 0, a missing closing one means
        // run to the end.
        int a = text.indexOf(QLatin1String("<![CDATA["));
        a = a < 0 ? 0 : a + 9;
        int b = text.indexOf(QLatin1String("]]>"), a);
        if (b < 0)
            b = text.size();
        const QByteArray data = text.mid(a, b - a).toUtf8();
        xmlNodePtr cdata = xmlNewCDataBlock(FXmlNode->doc, X(data), int(data.size()));
        xmlAddChild(FXmlNode, cdata);
        return;
    }
    if (text.isEmpty())
        return;
    const QByteArray data = text.toUtf8();
    // Character data: the document escapes it on output.
    xmlNodePtr t = xmlNewDocTextLen(FXmlNode->doc, X(data), int(data.size()));
    // `t` must not be used after this call, because libxml2 frees it when it merges it into a
    // preceding text node.
    xmlAddChild(FXmlNode, t);
}

// ---------------------------------------------------------------- document

TDAZuXmlDocument::TDAZuXmlDocument(const QString &name, const QString &ns, const QString &prefix)
{
    // Calling this again for later documents does no harm. The empty document is created even
    // without a root name, since new nodes are tied to it.
    xmlInitParser();
    xmlDocInternal = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    if (!name.isEmpty())
        SetRootElement(CreateElement(name, ns, prefix));
}

TDAZuXmlDocument::~TDAZuXmlDocument()
{
    // The wrappers free their own nodes, so they have to go while the document still exists.
    xmlRootElement.reset();
    if (xmlDocInternal)
        xmlFreeDoc(xmlDocInternal);
}

QString TDAZuXmlDocument::Name() const
{
    return xmlRootElement ? xmlRootElement->Name() : QString();
}

std::unique_ptr<TDAZuXmlNode> TDAZuXmlDocument::CreateElement(const QString &name, const QString &ns,
                                                              const QString &prefix)
{
    // The element is detached and owned by the caller until it is appended or made root; dropping
    // it frees the node. It must not outlive this document, which libxml2 consults when freeing a
    // node.
    return std::make_unique<TDAZuXmlNode>(this, newElement(xmlDocInternal, name, ns, prefix));
}

std::unique_ptr<TDAZuXmlNode> TDAZuXmlDocument::CreateCDATA(const QString &content)
{
    const QByteArray data = content.toUtf8();
    return std::make_unique<TDAZuXmlNode>(this, xmlNewCDataBlock(xmlDocInternal, X(data), int(data.size())));
}

TDAZuXmlNode *TDAZuXmlDocument::SetRootElement(std::unique_ptr<TDAZuXmlNode> node)
{
    // The old root is freed and unlinked first; `xmlDocSetRootElement` would otherwise just detach
    // it. Pointers into the old tree become invalid, and a null `node` leaves the document empty.
    xmlRootElement.reset();
    if (!node)
        return nullptr;
    xmlDocSetRootElement(xmlDocInternal, node->FXmlNode);
    node->FXmlDoc = this;
    xmlRootElement = std::move(node);
    return xmlRootElement.get();
}

void TDAZuXmlDocument::Clear()
{
    // The libxml2 document itself remains, so elements can still be created and a new root set.
    xmlRootElement.reset();
}

void TDAZuXmlDocument::LoadFromXml(const QByteArray &xml)
{
    // Parsing comes before anything is released: if it throws, the current content is untouched.
    xmlDocPtr doc = AnalisarXmlSeguro(xml);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The old wrappers must go before their document is freed, and the new root is wrapped only
    // once `xmlDocInternal` points to the new document.
    xmlRootElement.reset();
    xmlFreeDoc(xmlDocInternal);
    xmlDocInternal = doc;
    xmlRootElement = std::make_unique<TDAZuXmlNode>(this, root);
}

QByteArray TDAZuXmlDocument::Xml() const
{
    xmlResetLastError();
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", SaveOptions);
    long r = ctx ? xmlSaveDoc(ctx, xmlDocInternal) : -1;
    // Closing flushes pending output into `buf`, so it has to happen before the buffer is read,
    // and a failure at this point counts as a failed save.
    if (ctx && xmlSaveClose(ctx) < 0)
        r = -1;
    if (r == -1) {
        xmlBufferFree(buf);
        throw EDAZuXmlException(lastErrorText());
    }
    const QByteArray out(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

} // namespace dfe
