/*
 * Signs XML documents, checks their signatures and validates them against schemas. Signing first
 * tries a flat reading of the text and falls back to a libxml2 tree when that route declines; both
 * digest the referenced content, put the digest into SignedInfo, sign its canonical form and add
 * the certificate. Verification goes the other way: it finds the signature, recomputes the digest
 * and then checks SignedInfo with the certificate the signature carries. Hashing and the
 * certificate state live in FpDFeSSL. Error texts are taken from libxml2's last error, which is
 * why work starts with a reset of it.
 */
#include "dfe_base/DAZuDFeXsLibXml2.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/FalhaInjetada.h"
#include "dfe_base/XmlPlano.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

namespace dfe {

namespace {

// Put in front of input that lacks a UTF-8 declaration, so the parser reads the bytes as UTF-8;
// the signers leave it out of the result again.
const char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Parsing options of every fiscal document: no network, no entity expansion, no DTD loading,
// no error printing (the last error is read instead).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// Keeps schema errors off stderr. libxml2 still records them as the last error, which is where the
// messages are read from.
void silentErrors(void *, xmlErrorPtr) {}
void silentGenericError(void *, const char *, ...) {}

// Turns "ds:Signature" into "Signature". Needed because libxml2 keeps the prefix apart from a
// node's name, so a prefixed name would never match.
QString localName(const QString &name)
{
    const int p = name.indexOf(QLatin1Char(':'));
    return p < 0 ? name : name.mid(p + 1);
}

// Scoped owners of the libxml2 handles used here.
struct LiberaLibXml2 {
    // One overload per handle type lets a single deleter serve all the aliases below.
    void operator()(xmlDoc *p) const { xmlFreeDoc(p); }
    void operator()(xmlNode *p) const { xmlFreeNode(p); }
    void operator()(xmlBuffer *p) const { xmlBufferFree(p); }
    void operator()(xmlOutputBuffer *p) const { xmlOutputBufferClose(p); }
    // Strings returned by libxml2 belong to the caller and must go back through xmlFree.
    void operator()(xmlChar *p) const { xmlFree(p); }
    void operator()(xmlSchemaParserCtxt *p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchema *p) const { xmlSchemaFree(p); }
    void operator()(xmlSchemaValidCtxt *p) const { xmlSchemaFreeValidCtxt(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberaLibXml2>;
using NodePtr = std::unique_ptr<xmlNode, LiberaLibXml2>;
using BufferPtr = std::unique_ptr<xmlBuffer, LiberaLibXml2>;
using OutputBufferPtr = std::unique_ptr<xmlOutputBuffer, LiberaLibXml2>;
using XmlCharPtr = std::unique_ptr<xmlChar, LiberaLibXml2>;
using SchemaParserPtr = std::unique_ptr<xmlSchemaParserCtxt, LiberaLibXml2>;
using SchemaValidPtr = std::unique_ptr<xmlSchemaValidCtxt, LiberaLibXml2>;

// True when a libxml2 call failed, or a test made it fail.
bool falhou(const char *chamada, bool ok)
{
    // The libxml2 call is an argument, so it has already run when a test forces a failure; callers
    // must still release what it returned.
    return FalhaInjetada(chamada) || !ok;
}

// Reads the last libxml2 error, so call it before another libxml2 operation can overwrite that
// error.
[[noreturn]] void lancar(const QString &texto)
{
    throw EDAZuDFeException(TDFeSSLXmlSignLibXml2::TentaPegarMensagemErroDetalhada(texto));
}

// Recovery mode is off, so malformed input gives a null document rather than a partial tree.
DocPtr parse(const QByteArray &xml)
{
    return DocPtr(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, kParseOptions));
}

// A null node and an empty node both give an empty string. VerificarAssinatura relies on this to
// pass lookup results straight in and test only for emptiness.
QString nodeText(xmlNodePtr node)
{
    if (!node)
        return {};
    const XmlCharPtr c(xmlNodeGetContent(node));
    return c ? QString::fromUtf8(reinterpret_cast<const char *>(c.get())) : QString();
}

// A missing attribute gives the same empty string as an empty one.
QString attr(xmlNodePtr node, const char *name)
{
    const XmlCharPtr v(xmlGetProp(node, reinterpret_cast<const xmlChar *>(name)));
    return v ? QString::fromUtf8(reinterpret_cast<const char *>(v.get())) : QString();
}

BufferPtr novoBuffer()
{
    BufferPtr buf(xmlBufferCreate());
    if (falhou("xmlBufferCreate", buf != nullptr))
        lancar(QStringLiteral("Erro: Falha ao criar memória do XML"));
    return buf;
}

QByteArray nodeDump(xmlDocPtr doc, xmlNodePtr node)
{
    BufferPtr buf = novoBuffer();
    // The two zeros ask for no indentation level and no formatting, so no blanks are added to the
    // node.
    if (falhou("xmlNodeDump", xmlNodeDump(buf.get(), doc, node, 0, 0) >= 0))
        lancar(QStringLiteral("Erro: Falha ao ler o nó de Assinatura"));
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
}

// Sets a node's text and checks that it holds it.
void definirConteudo(xmlNodePtr node, const QByteArray &valor, const QString &nome)
{
    // libxml2 reads this value as XML content, in which an ampersand starts an entity, so raw text
    // would need escaping. The values set here are Base64, which needs none. Reading the node back
    // catches a value that was not stored as given.
    xmlNodeSetContent(node, reinterpret_cast<const xmlChar *>(valor.constData()));
    if (falhou("xmlNodeSetContent", nodeText(node).toUtf8() == valor))
        lancar(QStringLiteral("Erro: Falha ao preencher o nó ") + nome);
}

// The whole document as UTF-8 text; every step of the serialisation is checked, so a failure
// never comes back as an empty or cut document.
QByteArray salvarDocumento(xmlDocPtr doc)
{
    const QString erro = QStringLiteral("Erro: Falha ao gravar o XML assinado");
    BufferPtr buf = novoBuffer();
    // XML_SAVE_NO_EMPTY writes an element without content as a start tag and an end tag, the form
    // canonical XML uses too.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf.get(), "UTF-8", XML_SAVE_NO_EMPTY);
    if (falhou("xmlSaveToBuffer", save != nullptr)) {
        // Reached with a live context when a test forces the failure; closing it avoids a leak.
        if (save)
            xmlSaveClose(save);
        lancar(erro + QStringLiteral(" \"xmlSaveToBuffer\""));
    }
    const bool salvo = !falhou("xmlSaveDoc", xmlSaveDoc(save, doc) >= 0);
    // Closing flushes the output and frees the context, so it must happen even after a failed
    // save; that is why both results are kept and tested only afterwards.
    const bool fechado = !falhou("xmlSaveClose", xmlSaveClose(save) >= 0);
    if (!salvo)
        lancar(erro + QStringLiteral(" \"xmlSaveDoc\""));
    if (!fechado)
        lancar(erro + QStringLiteral(" \"xmlSaveClose\""));
    // Makes a copy, because the buffer is freed on return.
    const QByteArray result(reinterpret_cast<const char *>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
    if (result.isEmpty())
        lancar(erro);
    return result;
}

// Selects what canonicalisation writes: a null include means the whole document, and exclude cuts
// one subtree out of whatever is included.
struct Visibility {
    xmlNodePtr include = nullptr;
    xmlNodePtr exclude = nullptr;
};

// Callback that libxml2 asks about each node. It climbs from the node to the top: a node is
// visible if include is the node itself or one of its ancestors, and exclude is neither.
int isVisible(void *user, xmlNodePtr node, xmlNodePtr parent)
{
    const auto *v = static_cast<const Visibility *>(user);
    // A namespace declaration is a different structure without a parent link, so the climb starts
    // at the element it belongs to.
    xmlNodePtr n = (node && node->type != XML_NAMESPACE_DECL) ? node : parent;
    bool inside = v->include == nullptr;
    for (xmlNodePtr p = n; p; p = p->parent) {
        if (p == v->exclude)
            return 0;
        // The climb goes on after a match, because the excluded node may still be further up.
        if (p == v->include)
            inside = true;
    }
    return inside ? 1 : 0;
}

// Removes the line breaks libxml2 writes around the root element (after the declaration and
// at the end); breaks inside the document are signed content and stay.
QByteArray trimOuterBreaks(const QByteArray &text)
{
    QByteArray decl = ObtemDeclaracaoXML(text);
    // Drops anything before the declaration too, and works on the whole text when there is none.
    QByteArray body = decl.isEmpty() ? text : text.mid(text.indexOf(decl) + decl.size());
    int a = 0, b = body.size();
    // Only line feeds and carriage returns go. Declaration, break, root, break becomes the
    // declaration directly followed by the root; blanks and tabs stay.
    while (a < b && (body[a] == '\n' || body[a] == '\r'))
        ++a;
    while (b > a && (body[b - 1] == '\n' || body[b - 1] == '\r'))
        --b;
    return decl + body.mid(a, b - a);
}

// Schemas parsed once per process and file (a file changed on disk is parsed again). A parsed schema
// is read-only in libxml2: every validation shares it and takes a validation context of its own, so
// threads validate at once. A schema that fails to parse is not kept.
std::shared_ptr<xmlSchema> schemaDoArquivo(const QString &arqSchema, QString &msgErro)
{
    static std::mutex trava;
    static std::map<QString, std::pair<QDateTime, std::shared_ptr<xmlSchema>>> schemas;

    const QFileInfo info(arqSchema);
    // The absolute path is the key, so different relative spellings from the same folder can share
    // one entry.
    const QString chave = info.absoluteFilePath();
    const QDateTime alterado = info.lastModified();
    // Held while parsing as well, so two threads never parse the same schema twice; in exchange, a
    // request for another schema waits.
    std::lock_guard<std::mutex> lock(trava);
    const auto it = schemas.find(chave);
    // A file that has disappeared is not served from memory even if its recorded time matches.
    if (it != schemas.end() && it->second.first == alterado && info.exists())
        return it->second.second;

    // Clears older errors so that the messages below describe this schema.
    xmlResetLastError();
    const QByteArray path = QFile::encodeName(arqSchema);
    SchemaParserPtr pctx(xmlSchemaNewParserCtxt(path.constData()));
    if (!pctx) {
        msgErro = TDFeSSLXmlSignLibXml2::TentaPegarMensagemErroDetalhada(
            QStringLiteral("Error: não foi possível criar um contexto de validação para o Schema"));
        return {};
    }
    xmlSchemaSetParserStructuredErrors(pctx.get(), silentErrors, nullptr);
    // A shared_ptr runs its deleter even for a null pointer, which xmlSchemaFree accepts.
    std::shared_ptr<xmlSchema> schema(xmlSchemaParse(pctx.get()), LiberaLibXml2());
    pctx.reset();
    if (!schema) {
        msgErro = TDFeSSLXmlSignLibXml2::TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Schema inválido"));
        // Drops the entry of the older file contents. The iterator is still valid because the map
        // has not changed since the lookup under the same lock.
        if (it != schemas.end())
            schemas.erase(it);
        return {};
    }
    // Replaces an outdated entry. A validation still running on the old schema keeps it alive
    // through its own shared_ptr.
    schemas[chave] = {alterado, schema};
    return schema;
}

// Canonical form of an element as the apex of its own subset, worked on a copy in a small document
// whose root declares the namespaces in scope of the element: the same text as in place, without
// walking the whole document again. Under an inherited xml:* attribute it is done in place.
QByteArray canonSeparado(xmlDocPtr doc, xmlNodePtr node)
{
    // Canonical XML 1.0 copies xml:* attributes of left-out ancestors, such as xml:lang, onto the
    // apex. The copy would lose them, hence the in-place route. Starting at the parent is enough,
    // since the element's own attributes are copied with it.
    for (xmlNodePtr p = node->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
        for (xmlAttrPtr a = p->properties; a; a = a->next)
            if (a->ns && a->ns->prefix && xmlStrEqual(a->ns->prefix, BAD_CAST "xml"))
                return TDFeSSLXmlSignLibXml2::CanonC14n(doc, node);
    const DocPtr copiaDoc(xmlNewDoc(BAD_CAST "1.0"));
    // The helper root is outside the visible subset, so it never appears in the result; it only
    // brings namespaces into scope.
    xmlNodePtr raiz = copiaDoc ? xmlNewDocNode(copiaDoc.get(), nullptr, BAD_CAST "r", nullptr) : nullptr;
    if (!raiz)
        return TDFeSSLXmlSignLibXml2::CanonC14n(doc, node);
    xmlDocSetRootElement(copiaDoc.get(), raiz);
    // Canonicalisation writes the namespaces in scope on the apex, even those declared further up,
    // so they must be declared above the copy. Only the returned array is freed here; the entries
    // belong to the source document.
    if (xmlNsPtr *emEscopo = xmlGetNsList(doc, node)) {
        for (xmlNsPtr *n = emEscopo; *n; ++n)
            xmlNewNs(raiz, (*n)->href, (*n)->prefix);
        xmlFree(emEscopo);
    }
    NodePtr copia(xmlDocCopyNode(node, copiaDoc.get(), 1));
    // If the copy cannot be attached, NodePtr frees it and the slower in-place form gives the
    // result.
    if (!copia || !xmlAddChild(raiz, copia.get()))
        return TDFeSSLXmlSignLibXml2::CanonC14n(doc, node);
    // The helper document owns the copy once it is attached; releasing it prevents a second free.
    return TDFeSSLXmlSignLibXml2::CanonC14n(copiaDoc.get(), copia.release());
}

} // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL &ssl) : TDFeSSLXmlSignClass(ssl) {}

void TDFeSSLXmlSignLibXml2::InitLibXML2()
{
    if (FLibXml2Inicializada)
        return;
    // The library is linked; process-wide parser defaults are left alone, so entity
    // substitution and external DTD loading stay off for every parse in the process.
    xmlInitParser();
    FLibXml2Inicializada = true;
}

// Overwrites both arguments unconditionally, so the search looks for Signature in the XML
// signature namespace whatever the caller passed.
void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(QString &signatureNode, QString &selectionNamespaces)
{
    signatureNode = QStringLiteral("Signature");
    selectionNamespaces = QString::fromLatin1(kXmlDSigNamespace);
}

// Adds the libxml2 code and text to a message: code 76 gives msg, then " --> 76 - " and the
// parser's text. With no recorded error the message comes back unchanged. An older error would
// show up here if the operation did not start with xmlResetLastError.
QString TDFeSSLXmlSignLibXml2::TentaPegarMensagemErroDetalhada(const QString &msg)
{
    const xmlError *e = xmlGetLastError();
    if (!e || e->code == 0)
        return msg;
    QString out = msg + QStringLiteral(" --> ") + QString::number(e->code);
    const QString text = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
    if (!text.isEmpty())
        out += QStringLiteral(" - ") + text;
    return out;
}

// Compares the local name with case. An empty ns accepts any namespace; otherwise a node without a
// namespace does not match.
bool TDFeSSLXmlSignLibXml2::LibXmlNodeWasFound(_xmlNode *node, const QString &name, const QString &ns)
{
    if (!node || node->type != XML_ELEMENT_NODE || !node->name)
        return false;
    if (QString::fromUtf8(reinterpret_cast<const char *>(node->name)) != name)
        return false;
    if (ns.isEmpty())
        return true;
    return node->ns && node->ns->href && QString::fromUtf8(reinterpret_cast<const char *>(node->ns->href)) == ns;
}

// Searches depth first in document order, starting with the node itself, and returns the first
// match; siblings of start are not visited. A blank name returns start, so callers that must tell
// "no name" apart test it beforehand.
_xmlNode *TDFeSSLXmlSignLibXml2::LibXmlLookUpNode(_xmlNode *start, const QString &name, const QString &ns)
{
    if (!start)
        return nullptr;
    if (name.trimmed().isEmpty())
        return start;
    if (LibXmlNodeWasFound(start, name, ns))
        return start;
    for (xmlNodePtr c = start->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNodePtr found = LibXmlLookUpNode(c, name, ns))
            return found;
    }
    return nullptr;
}

// Looks only where a signature is expected, not through the whole tree: beside the signed element,
// as the last child of the root, or after the root. A null result means none was found there.
_xmlNode *TDFeSSLXmlSignLibXml2::LibXmlFindSignatureNode(_xmlDoc *doc, QString signatureNode,
                                                         const QString &infElement, QString selectionNamespaces)
{
    VerificarValoresPadrao(signatureNode, selectionNamespaces);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root)
        return nullptr;
    const QString inf = localName(infElement);
    if (!inf.isEmpty()) {
        xmlNodePtr signedNode = LibXmlLookUpNode(root, inf);
        // When the signed element is the root itself its parent is the document, so this part is
        // skipped and the root checks below decide.
        if (signedNode && signedNode->parent && signedNode->parent->type == XML_ELEMENT_NODE) {
            // Goes backwards from the last sibling, so with several signatures after the element
            // the last one is returned.
            for (xmlNodePtr c = signedNode->parent->last; c && c != signedNode; c = c->prev)
                if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
                    return c;
            for (xmlNodePtr c = signedNode->next; c; c = c->next)
                if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
                    return c;
        }
    }
    // Covers calls without a signed element name. Only the very last node counts, so a text node
    // after the signature, even a line break, hides it from this test.
    if (root->last && LibXmlNodeWasFound(root->last, signatureNode, selectionNamespaces))
        return root->last;
    for (xmlNodePtr c = root->next; c; c = c->next)
        if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
            return c;
    return nullptr;
}

_xmlNode *TDFeSSLXmlSignLibXml2::AdicionarNode(_xmlDoc *doc, const QByteArray &fragment, const QString &docElement)
{
    // The wrapper gives the parser a single root whatever the number of top-level nodes in the
    // fragment; only its children are copied.
    const QByteArray wrapped = "<a>" + fragment + "</a>";
    const DocPtr tmp = parse(wrapped);
    xmlNodePtr tmpRoot = tmp ? xmlDocGetRootElement(tmp.get()) : nullptr;
    xmlNodePtr parent = xmlDocGetRootElement(doc);
    const QString name = localName(docElement);
    // Without a name the root is the parent; a name that is not found leaves parent null and
    // raises the error below.
    if (!name.isEmpty())
        parent = LibXmlLookUpNode(parent, name);
    if (!parent || !tmpRoot)
        throw EDAZuDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNodePtr added = nullptr;
    for (xmlNodePtr c = tmpRoot->children; c; c = c->next) {
        // The node is copied into the target document because the temporary one is freed on
        // return.
        NodePtr copy(xmlDocCopyNode(c, doc, 1));
        if (falhou("xmlDocCopyNode", copy != nullptr))
            lancar(QStringLiteral("Erro: Falha ao copiar o nó de Assinatura"));
        added = xmlAddChild(parent, copy.get());
        if (falhou("xmlAddChild", added != nullptr))
            lancar(QStringLiteral("Erro: Falha ao inserir o nó de Assinatura"));
        // The tree owns the copy now (a text node may even have been merged and freed).
        (void)copy.release();
    }
    if (!added)
        throw EDAZuDFeException(QStringLiteral("Nenhum elemento encontrado"));
    // The last node added, which the caller uses as the start of its lookups in the signature.
    return added;
}

// Returns the inclusive Canonical XML 1.0 form without comments, either of the whole document or
// of one subtree, leaving out excluded if given.
QByteArray TDFeSSLXmlSignLibXml2::CanonC14n(_xmlDoc *doc, _xmlNode *node, _xmlNode *excluded)
{
    Visibility vis;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The root counts as the whole document and leaves include null, which spares the callback
    // when nothing is excluded either.
    if (node && node != root)
        vis.include = node;
    vis.exclude = excluded;

    // No encoder is given, so the bytes stay UTF-8, as canonical XML requires.
    OutputBufferPtr out(xmlAllocOutputBuffer(nullptr));
    if (falhou("xmlAllocOutputBuffer", out != nullptr))
        throw EDAZuDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    // Canonicalisation errors are reported through the exception below, not on stderr.
    const xmlGenericErrorFunc erroAnterior = xmlGenericError;
    void *const contextoAnterior = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, silentGenericError);
    int r;
    if (!vis.include && !vis.exclude)
        r = xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, out.get());
    else
        r = xmlC14NExecute(doc, isVisible, &vis, XML_C14N_1_0, nullptr, 0, out.get());
    // Restored before anything below can throw; otherwise the rest of the program would lose its
    // libxml2 messages.
    xmlSetGenericErrorFunc(contextoAnterior, erroAnterior);
    QByteArray result;
    if (!falhou("xmlC14NExecute", r >= 0))
        result = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out.get())),
                            int(xmlOutputBufferGetSize(out.get())));
    // Treats empty output as an error too, so a digest is never taken over nothing.
    if (result.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    return result;
}

// Resolves a name to the first matching element. An empty name means the whole document, and the
// cast selects the overload that takes a node.
QByteArray TDFeSSLXmlSignLibXml2::CanonC14n(_xmlDoc *doc, const QString &elementName)
{
    const QString name = localName(elementName);
    if (name.isEmpty())
        return CanonC14n(doc, static_cast<xmlNodePtr>(nullptr));
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root)
        throw EDAZuDFeException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    xmlNodePtr node = LibXmlLookUpNode(root, name);
    if (!node)
        throw EDAZuDFeException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    return CanonC14n(doc, node);
}

TDFeSSLXmlSignLibXml2::Entrada TDFeSSLXmlSignLibXml2::preparar(const QByteArray &conteudoXML,
                                                                const QString &docElement, const QString &idAttr)
{
    Entrada e;
    // Remembered so that the result has a declaration only when the input had a UTF-8 one.
    e.tinhaDeclaracao = XmlEhUTF8(conteudoXML);
    // Replaces the declaration without converting any bytes, so the content must already be UTF-8.
    e.xml = e.tinhaDeclaracao ? conteudoXML : QByteArray(kUtf8Declaration) + RemoverDeclaracaoXML(conteudoXML);
    // An empty URI later means that the signature covers the whole document.
    e.uri = EncontrarURI(e.xml, docElement, idAttr);
    return e;
}

// Both routes get the same prepared input. Only an empty result leads to the tree; an exception
// from the flat route goes to the caller.
QByteArray TDFeSSLXmlSignLibXml2::Assinar(const QByteArray &conteudoXML, const QString &docElement,
                                          const QString &infElement, const QString &signatureNode,
                                          const QString &selectionNamespaces, const QString &idSignature,
                                          const QString &idAttr, const QString &idSignatureValue)
{
    const Entrada e = preparar(conteudoXML, docElement, idAttr);
    if (std::optional<QByteArray> r = semArvore(e, docElement, infElement, idSignature, idSignatureValue))
        return *r;
    return comArvore(e, docElement, infElement, signatureNode, selectionNamespaces, idSignature, idSignatureValue);
}

// Runs the flat route alone: an empty result means it declined, while a failure still arrives as
// an exception.
std::optional<QByteArray> TDFeSSLXmlSignLibXml2::AssinarSemArvore(const QByteArray &conteudoXML,
                                                                  const QString &docElement,
                                                                  const QString &infElement,
                                                                  const QString &idSignature, const QString &idAttr,
                                                                  const QString &idSignatureValue)
{
    return semArvore(preparar(conteudoXML, docElement, idAttr), docElement, infElement, idSignature,
                     idSignatureValue);
}

QByteArray TDFeSSLXmlSignLibXml2::AssinarComArvore(const QByteArray &conteudoXML, const QString &docElement,
                                                   const QString &infElement, const QString &signatureNode,
                                                   const QString &selectionNamespaces, const QString &idSignature,
                                                   const QString &idAttr, const QString &idSignatureValue)
{
    return comArvore(preparar(conteudoXML, docElement, idAttr), docElement, infElement, signatureNode,
                     selectionNamespaces, idSignature, idSignatureValue);
}

// The same steps as the tree signer, on the flat reading of the document: the referenced element
// canonicalised, the signature element filled, canonicalised and written before the end tag of the
// document element. Empty when the tree signer must do it: known before any digest is taken, but for
// a certificate text that is not Base64 (never seen), where the tree signs again.
std::optional<QByteArray> TDFeSSLXmlSignLibXml2::semArvore(const Entrada &e, const QString &docElement,
                                                           const QString &infElement, const QString &idSignature,
                                                           const QString &idSignatureValue)
{
    const std::optional<XmlPlano> doc = XmlPlano::LerDocumento(e.xml);
    // A signature already there is replaced by the tree signer.
    if (!doc || doc->Procurar("Signature") >= 0)
        return std::nullopt;
    // Stays at the root when there is no URI or no element name, which matches the whole-document
    // case of the tree signer.
    int alvo = XmlPlano::kRaiz;
    const QByteArray nomeInf = localName(infElement).toUtf8();
    if (!e.uri.isEmpty() && !nomeInf.isEmpty() && (alvo = doc->Procurar(nomeInf)) < 0)
        return std::nullopt;
    int pai = XmlPlano::kRaiz;
    const QByteArray nomeDoc = localName(docElement).toUtf8();
    // An unknown document element is left to the tree signer, which raises the error for it.
    if (!nomeDoc.isEmpty() && (pai = doc->Procurar(nomeDoc)) < 0)
        return std::nullopt;

    const TSSLDgst dgst = FpDFeSSL.SSLDgst;
    const QByteArray fragmento = SignatureElement(e.uri, true, idSignature, dgst, idSignatureValue).toUtf8();
    const std::optional<XmlPlano> sig = XmlPlano::LerFragmento(fragmento);
    // The fragment is read apart from the document, so it has to bring its own namespace
    // declaration for SignedInfo to be canonicalised correctly.
    if (!sig || !sig->DeclaraNamespace(XmlPlano::kRaiz))
        return std::nullopt;
    const int digestNode = sig->Procurar("DigestValue");
    const int signedInfo = sig->Procurar("SignedInfo");
    const int sigValueNode = sig->Procurar("SignatureValue");
    const int certNode = sig->Procurar("X509Certificate");
    // The values are supplied by node index as text, so the four nodes must exist and the three
    // that receive a value must have no child elements.
    if (digestNode < 0 || signedInfo < 0 || sigValueNode < 0 || certNode < 0 || sig->TemFilhos(digestNode) ||
        sig->TemFilhos(sigValueNode) || sig->TemFilhos(certNode))
        return std::nullopt;

    std::string canon;
    // The extra bytes only spare a reallocation; the string still grows if the canonical form is
    // longer.
    canon.reserve(size_t(e.xml.size()) + 64);
    doc->Canonico(alvo, canon);
    // fromRawData does not copy, so canon must stay alive and unchanged until the hash returns.
    // The final false asks for a plain digest.
    const QByteArray digestValue =
        FpDFeSSL.CalcHash(QByteArray::fromRawData(canon.data(), qsizetype(canon.size())), dgst,
                          TSSLHashOutput::outBase64, false);
    std::string signedInfoCanon;
    signedInfoCanon.reserve(size_t(fragmento.size()) + 128);
    // The digest is put in while SignedInfo is written, because the signature has to cover it;
    // this cannot move before the digest or after the signing.
    sig->Canonico(signedInfo, signedInfoCanon, {{digestNode, digestValue}});
    const QByteArray signatureValue =
        FpDFeSSL.CalcHash(QByteArray::fromRawData(signedInfoCanon.data(), qsizetype(signedInfoCanon.size())), dgst,
                          TSSLHashOutput::outBase64, true);
    const QByteArray der64 = FpDFeSSL.DadosCertificado().DER64base;
    // An error rather than a fallback, since the tree signer stops on the same condition.
    if (der64.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Certificado sem dados para o nó X509Certificate"));
    // Anything but Base64 in the certificate's text goes through the tree's escaping.
    for (const char c : der64)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return std::nullopt;

    std::string assinatura;
    assinatura.reserve(size_t(fragmento.size() + digestValue.size() + signatureValue.size() + der64.size()) + 128);
    // Writes the signature with the same digest that was signed above plus the two values known
    // only now.
    sig->Gravar(XmlPlano::kRaiz, assinatura,
                {{digestNode, digestValue}, {sigValueNode, signatureValue}, {certNode, der64}});
    std::string texto;
    texto.reserve(size_t(e.xml.size()) + assinatura.size() + 64);
    // Nothing has to be removed afterwards as in the tree signer: the declaration is simply not
    // written when the input had none.
    if (e.tinhaDeclaracao)
        texto.append(XmlPlano::kDeclaracaoUtf8.data(), size_t(XmlPlano::kDeclaracaoUtf8.size()));
    doc->Gravar(XmlPlano::kRaiz, texto, {}, pai, QByteArrayView(assinatura.data(), qsizetype(assinatura.size())));
    QByteArray result(texto.data(), qsizetype(texto.size()));
    return result;
}

QByteArray TDFeSSLXmlSignLibXml2::comArvore(const Entrada &e, const QString &docElement, const QString &infElement,
                                            const QString &signatureNode, const QString &selectionNamespaces,
                                            const QString &idSignature, const QString &idSignatureValue)
{
    InitLibXML2();
    const bool tinhaDeclaracao = e.tinhaDeclaracao;
    const QByteArray &xml = e.xml;
    const QString &uri = e.uri;

    // Makes sure a parse failure is reported with its own error and not with one from an earlier
    // document.
    xmlResetLastError();
    const DocPtr doc = parse(xml);
    if (!doc)
        lancar(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));

    // Signing again replaces the earlier signature. It has to go before canonicalisation, or a
    // whole-document digest would include it.
    if (xmlNodePtr old = LibXmlFindSignatureNode(doc.get(), signatureNode, infElement, selectionNamespaces)) {
        // xmlFreeNode does not detach the node, so without the unlink the tree would keep a
        // dangling pointer.
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }

    // Taken before the new signature is inserted, so the digest covers the content without it.
    // VerificarAssinatura reproduces this by excluding the signature.
    const QByteArray canon = uri.isEmpty() ? CanonC14n(doc.get(), QString()) : CanonC14n(doc.get(), infElement);

    const TSSLDgst dgst = FpDFeSSL.SSLDgst;
    xmlNodePtr sig =
        AdicionarNode(doc.get(), SignatureElement(uri, true, idSignature, dgst, idSignatureValue).toUtf8(), docElement);

    xmlNodePtr digestNode = LibXmlLookUpNode(sig, QStringLiteral("DigestValue"));
    if (!digestNode)
        throw EDAZuDFeException(QStringLiteral("Node DigestValue não encontrado"));
    const QByteArray digestValue = FpDFeSSL.CalcHash(canon, dgst, TSSLHashOutput::outBase64, false);
    // Must be in place before SignedInfo is canonicalised, as the signature covers the digest.
    definirConteudo(digestNode, digestValue, QStringLiteral("DigestValue"));

    xmlNodePtr signedInfo = LibXmlLookUpNode(sig, QStringLiteral("SignedInfo"));
    if (!signedInfo)
        throw EDAZuDFeException(QStringLiteral("Node SignedInfo não encontrado"));
    // Run after insertion, so the namespaces inherited from the document are part of the signed
    // bytes, just as a verifier will see them.
    const QByteArray signedInfoCanon = canonSeparado(doc.get(), signedInfo);
    xmlNodePtr sigValueNode = LibXmlLookUpNode(sig, QStringLiteral("SignatureValue"));
    if (!sigValueNode)
        throw EDAZuDFeException(QStringLiteral("Node SignatureValue não encontrado"));
    // The final true asks for a signature over the bytes instead of a plain digest.
    const QByteArray signatureValue = FpDFeSSL.CalcHash(signedInfoCanon, dgst, TSSLHashOutput::outBase64, true);
    definirConteudo(sigValueNode, signatureValue, QStringLiteral("SignatureValue"));

    xmlNodePtr certNode = LibXmlLookUpNode(sig, QStringLiteral("X509Certificate"));
    if (!certNode)
        throw EDAZuDFeException(QStringLiteral("Node X509Certificate não encontrado"));
    const QByteArray der64 = FpDFeSSL.DadosCertificado().DER64base;
    if (der64.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Certificado sem dados para o nó X509Certificate"));
    definirConteudo(certNode, der64, QStringLiteral("X509Certificate"));

    // From here on the tree must not change in the signed parts, since both values are already
    // computed.
    QByteArray result = salvarDocumento(doc.get());

    if (!tinhaDeclaracao)
        result = RemoverDeclaracaoXML(result);
    return trimOuterBreaks(result);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QByteArray &conteudoXML, QString &msgErro,
                                                const QString &infElement, const QString &signatureNode,
                                                const QString &selectionNamespaces, const QString &,
                                                const QString &idAttr)
{
    InitLibXML2();
    msgErro.clear();
    // Becomes true only in the last check of the chain, so each earlier stop leaves it false with
    // a message in msgErro.
    bool ok = false;
    try {
        xmlResetLastError();
        const DocPtr doc = parse(conteudoXML);
        xmlDocPtr d = doc.get();
        if (!d) {
            msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
        } else if (!xmlDocGetRootElement(d)) {
            msgErro = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
        } else if (xmlNodePtr sig = LibXmlFindSignatureNode(d, signatureNode, infElement, selectionNamespaces);
                   !sig) {
            msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        } else {
            // The algorithm is taken from the signature's own text, not from the configured one,
            // and serves both the digest and the signature check.
            const QByteArray sigText = nodeDump(d, sig);
            xmlNodePtr reference = LibXmlLookUpNode(sig, QStringLiteral("Reference"));
            QString uri = reference ? attr(reference, "URI").trimmed() : QString();
            // A missing DigestValue decodes to an empty array, which is rejected below before any
            // comparison.
            const QByteArray digestValue =
                QByteArray::fromBase64(nodeText(LibXmlLookUpNode(sig, QStringLiteral("DigestValue"))).toLatin1());
            const TSSLDgst dgst = GetSignDigestAlgorithm(sigText);

            QByteArray canon;
            bool referenciaOk = true;
            if (!uri.isEmpty()) {
                xmlNodePtr signedNode = LibXmlLookUpNode(xmlDocGetRootElement(d), localName(infElement));
                if (!signedNode) {
                    msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
                    referenciaOk = false;
                } else {
                    // The reference must point at the element whose content is checked.
                    const QString id = attr(signedNode, (idAttr.isEmpty() ? QStringLiteral("Id") : idAttr).toUtf8());
                    // An Id of "NFe1" needs the URI "#NFe1"; any other pair stops here, before a
                    // digest is computed.
                    if (QStringLiteral("#") + id != uri) {
                        msgErro = QStringLiteral("URI da assinatura não confere com o Id de \"%1\"").arg(infElement);
                        referenciaOk = false;
                    } else {
                        canon = CanonC14n(d, signedNode);
                    }
                }
            } else {
                // The signature was not in the document when its digest was taken, so its subtree
                // is left out here.
                canon = CanonC14n(d, nullptr, sig);
            }

            if (referenciaOk) {
                const QString referencia = uri.isEmpty() ? QStringLiteral("(documento inteiro)") : uri;
                // Tested before the signature so the two failures read differently: this one means
                // the content changed, the last one that SignedInfo or the key does not match.
                if (digestValue.isEmpty() || !FpDFeSSL.ValidarHash(canon, dgst, digestValue, false)) {
                    msgErro = QStringLiteral("DigestValue não confere na referência \"%1\". Conteúdo de \"%2\" foi alterado")
                                  .arg(referencia, infElement);
                } else {
                    // The certificate inside the signature is loaded into FpDFeSSL and provides
                    // the key for the final check.
                    const QByteArray x509 =
                        nodeText(LibXmlLookUpNode(sig, QStringLiteral("X509Certificate"))).toLatin1();
                    xmlNodePtr signedInfo = LibXmlLookUpNode(sig, QStringLiteral("SignedInfo"));
                    const QByteArray sigValue =
                        QByteArray::fromBase64(nodeText(LibXmlLookUpNode(sig, QStringLiteral("SignatureValue"))).toLatin1());
                    if (!signedInfo)
                        msgErro = QStringLiteral("Assinatura sem SignedInfo");
                    else if (sigValue.isEmpty())
                        msgErro = QStringLiteral("Assinatura sem SignatureValue");
                    else if (x509.trimmed().isEmpty() || !FpDFeSSL.CarregarCertificadoPublico(x509))
                        msgErro = QStringLiteral("Certificado X509 da assinatura ausente ou inválido");
                    else if (!(ok = FpDFeSSL.ValidarHash(CanonC14n(d, signedInfo), dgst, sigValue, true)))
                        msgErro = QStringLiteral("SignatureValue não confere com o certificado da assinatura: "
                                                 "SignedInfo alterado ou assinado com outra chave");
                }
            }
        }
    } catch (const EDAZuDFeException &e) {
        // A component error, for instance from canonicalisation, becomes a message and a false
        // result instead of leaving the method.
        msgErro = e.message();
        ok = false;
    }
    try {
        // Unloads the certificate loaded for the check. Whatever FpDFeSSL held before is not put
        // back here, and an error while unloading does not change the result.
        FpDFeSSL.DescarregarCertificado();
    } catch (...) {
    }
    return ok;
}

// Returns true only for a document without schema errors. msgErro is written on failure and left
// untouched on success, so read it only after a false result.
bool TDFeSSLXmlSignLibXml2::Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro)
{
    InitLibXML2();
    xmlResetLastError();
    const DocPtr doc = parse(conteudoXML);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
        return false;
    }

    // On failure schemaDoArquivo has already filled msgErro. The shared_ptr keeps the schema alive
    // during validation even if another thread replaces it in the cache.
    const std::shared_ptr<xmlSchema> schema = schemaDoArquivo(arqSchema, msgErro);
    if (!schema)
        return false;
    // A context holds the state of one validation, so it is created per call while the schema is
    // shared.
    const SchemaValidPtr vctx(xmlSchemaNewValidCtxt(schema.get()));
    if (!vctx) {
        msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Não foi possível criar um contexto para o Schema"));
        return false;
    }
    xmlSchemaSetValidStructuredErrors(vctx.get(), silentErrors, nullptr);
    // Drops errors left by earlier steps, so that what is read below comes from the validation.
    xmlResetLastError();
    const int r = xmlSchemaValidateDoc(vctx.get(), doc.get());
    // Zero means valid; a positive result is a validation error and a negative one an internal
    // failure, both reported the same way.
    bool ok = r == 0;
    if (!ok) {
        // Each new error overwrites the previous one, so with several violations the message shows
        // the last, for example "1871 - " followed by its text.
        const xmlError *e = xmlGetLastError();
        if (e && e->code != 0) {
            msgErro = QString::number(e->code);
            const QString text = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
            if (!text.isEmpty())
                msgErro += QStringLiteral(" - ") + text;
        } else {
            msgErro = QStringLiteral("Erro indefinido, ao validar o Documento com o Schema");
        }
    }
    return ok;
}

} // namespace dfe
