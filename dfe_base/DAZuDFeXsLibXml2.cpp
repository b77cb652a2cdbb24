#include "dfe_base/DAZuDFeXsLibXml2.h"

#include "dfe_base/DAZuDFeUtil.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <QFile>

namespace dfe {

namespace {

const char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Parsing options of every fiscal document: no network, no entity expansion, no DTD loading,
// no error printing (the last error is read instead).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void silentErrors(void *, xmlErrorPtr) {}
void silentGenericError(void *, const char *, ...) {}

QString localName(const QString &name)
{
    const int p = name.indexOf(QLatin1Char(':'));
    return p < 0 ? name : name.mid(p + 1);
}

struct DocHolder {
    xmlDocPtr doc = nullptr;
    ~DocHolder() { if (doc) xmlFreeDoc(doc); }
};

xmlDocPtr parse(const QByteArray &xml)
{
    return xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, kParseOptions);
}

QString nodeText(xmlNodePtr node)
{
    if (!node)
        return {};
    xmlChar *c = xmlNodeGetContent(node);
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return s;
}

QString attr(xmlNodePtr node, const char *name)
{
    xmlChar *v = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!v)
        return {};
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return s;
}

QByteArray nodeDump(xmlDocPtr doc, xmlNodePtr node)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, node, 0, 0);
    const QByteArray out(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

struct Visibility {
    xmlNodePtr include = nullptr;
    xmlNodePtr exclude = nullptr;
};

int isVisible(void *user, xmlNodePtr node, xmlNodePtr parent)
{
    const auto *v = static_cast<const Visibility *>(user);
    xmlNodePtr n = (node && node->type != XML_NAMESPACE_DECL) ? node : parent;
    bool inside = v->include == nullptr;
    for (xmlNodePtr p = n; p; p = p->parent) {
        if (p == v->exclude)
            return 0;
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
    QByteArray body = decl.isEmpty() ? text : text.mid(text.indexOf(decl) + decl.size());
    int a = 0, b = body.size();
    while (a < b && (body[a] == '\n' || body[a] == '\r'))
        ++a;
    while (b > a && (body[b - 1] == '\n' || body[b - 1] == '\r'))
        --b;
    return decl + body.mid(a, b - a);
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

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(QString &signatureNode, QString &selectionNamespaces)
{
    signatureNode = QStringLiteral("Signature");
    selectionNamespaces = QString::fromLatin1(kXmlDSigNamespace);
}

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
        if (signedNode && signedNode->parent && signedNode->parent->type == XML_ELEMENT_NODE) {
            for (xmlNodePtr c = signedNode->parent->last; c && c != signedNode; c = c->prev)
                if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
                    return c;
            for (xmlNodePtr c = signedNode->next; c; c = c->next)
                if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
                    return c;
        }
    }
    if (root->last && LibXmlNodeWasFound(root->last, signatureNode, selectionNamespaces))
        return root->last;
    for (xmlNodePtr c = root->next; c; c = c->next)
        if (LibXmlNodeWasFound(c, signatureNode, selectionNamespaces))
            return c;
    return nullptr;
}

_xmlNode *TDFeSSLXmlSignLibXml2::AdicionarNode(_xmlDoc *doc, const QByteArray &fragment, const QString &docElement)
{
    const QByteArray wrapped = "<a>" + fragment + "</a>";
    DocHolder tmp;
    tmp.doc = parse(wrapped);
    xmlNodePtr tmpRoot = tmp.doc ? xmlDocGetRootElement(tmp.doc) : nullptr;
    xmlNodePtr parent = xmlDocGetRootElement(doc);
    const QString name = localName(docElement);
    if (!name.isEmpty())
        parent = LibXmlLookUpNode(parent, name);
    if (!parent || !tmpRoot)
        throw EDAZuDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNodePtr added = nullptr;
    for (xmlNodePtr c = tmpRoot->children; c; c = c->next) {
        xmlNodePtr copy = xmlDocCopyNode(c, doc, 1);
        if (!copy)
            continue;
        added = xmlAddChild(parent, copy);
    }
    if (!added)
        throw EDAZuDFeException(QStringLiteral("Nenhum elemento encontrado"));
    return added;
}

QByteArray TDFeSSLXmlSignLibXml2::CanonC14n(_xmlDoc *doc, _xmlNode *node, _xmlNode *excluded)
{
    Visibility vis;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (node && node != root)
        vis.include = node;
    vis.exclude = excluded;

    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out)
        throw EDAZuDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    // Canonicalisation errors are reported through the exception below, not on stderr.
    const xmlGenericErrorFunc erroAnterior = xmlGenericError;
    void *const contextoAnterior = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, silentGenericError);
    int r;
    if (!vis.include && !vis.exclude)
        r = xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, out);
    else
        r = xmlC14NExecute(doc, isVisible, &vis, XML_C14N_1_0, nullptr, 0, out);
    xmlSetGenericErrorFunc(contextoAnterior, erroAnterior);
    QByteArray result;
    if (r >= 0)
        result = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)),
                            int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    if (r < 0 || result.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    return result;
}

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

QByteArray TDFeSSLXmlSignLibXml2::Assinar(const QByteArray &conteudoXML, const QString &docElement,
                                          const QString &infElement, const QString &signatureNode,
                                          const QString &selectionNamespaces, const QString &idSignature,
                                          const QString &idAttr, const QString &idSignatureValue)
{
    InitLibXML2();
    const bool tinhaDeclaracao = XmlEhUTF8(conteudoXML);
    const QByteArray xml = tinhaDeclaracao ? conteudoXML : QByteArray(kUtf8Declaration) + RemoverDeclaracaoXML(conteudoXML);

    const QString uri = EncontrarURI(QString::fromUtf8(xml), docElement, idAttr);

    xmlResetLastError();
    DocHolder h;
    h.doc = parse(xml);
    if (!h.doc)
        throw EDAZuDFeException(
            TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"")));

    if (xmlNodePtr old = LibXmlFindSignatureNode(h.doc, signatureNode, infElement, selectionNamespaces)) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }

    const QByteArray canon = uri.isEmpty() ? CanonC14n(h.doc, QString()) : CanonC14n(h.doc, infElement);

    const TSSLDgst dgst = FpDFeSSL.SSLDgst;
    xmlNodePtr sig = AdicionarNode(h.doc, SignatureElement(uri, true, idSignature, dgst, idSignatureValue).toUtf8(), docElement);

    xmlNodePtr digestNode = LibXmlLookUpNode(sig, QStringLiteral("DigestValue"));
    if (!digestNode)
        throw EDAZuDFeException(QStringLiteral("Node DigestValue não encontrado"));
    const QByteArray digestValue = FpDFeSSL.CalcHash(canon, dgst, TSSLHashOutput::outBase64, false);
    xmlNodeSetContent(digestNode, reinterpret_cast<const xmlChar *>(digestValue.constData()));

    xmlNodePtr signedInfo = LibXmlLookUpNode(sig, QStringLiteral("SignedInfo"));
    if (!signedInfo)
        throw EDAZuDFeException(QStringLiteral("Node SignedInfo não encontrado"));
    const QByteArray signedInfoCanon = CanonC14n(h.doc, signedInfo);
    xmlNodePtr sigValueNode = LibXmlLookUpNode(sig, QStringLiteral("SignatureValue"));
    if (!sigValueNode)
        throw EDAZuDFeException(QStringLiteral("Node SignatureValue não encontrado"));
    const QByteArray signatureValue = FpDFeSSL.CalcHash(signedInfoCanon, dgst, TSSLHashOutput::outBase64, true);
    xmlNodeSetContent(sigValueNode, reinterpret_cast<const xmlChar *>(signatureValue.constData()));

    xmlNodePtr certNode = LibXmlLookUpNode(sig, QStringLiteral("X509Certificate"));
    if (!certNode)
        throw EDAZuDFeException(QStringLiteral("Node X509Certificate não encontrado"));
    const QByteArray der64 = FpDFeSSL.DadosCertificado().DER64base;
    xmlNodeSetContent(certNode, reinterpret_cast<const xmlChar *>(der64.constData()));

    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY);
    xmlSaveDoc(save, h.doc);
    xmlSaveClose(save);
    QByteArray result(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);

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
    bool ok = false;
    DocHolder h;
    try {
        xmlResetLastError();
        h.doc = parse(conteudoXML);
        if (!h.doc) {
            msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
        } else if (!xmlDocGetRootElement(h.doc)) {
            msgErro = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
        } else if (xmlNodePtr sig = LibXmlFindSignatureNode(h.doc, signatureNode, infElement, selectionNamespaces);
                   !sig) {
            msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        } else {
            const QByteArray sigText = nodeDump(h.doc, sig);
            xmlNodePtr reference = LibXmlLookUpNode(sig, QStringLiteral("Reference"));
            QString uri = reference ? attr(reference, "URI").trimmed() : QString();
            const QByteArray digestValue =
                QByteArray::fromBase64(nodeText(LibXmlLookUpNode(sig, QStringLiteral("DigestValue"))).toLatin1());
            const TSSLDgst dgst = GetSignDigestAlgorithm(sigText);

            QByteArray canon;
            bool referenciaOk = true;
            if (!uri.isEmpty()) {
                xmlNodePtr signedNode = LibXmlLookUpNode(xmlDocGetRootElement(h.doc), localName(infElement));
                if (!signedNode) {
                    msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
                    referenciaOk = false;
                } else {
                    // The reference must point at the element whose content is checked.
                    const QString id = attr(signedNode, (idAttr.isEmpty() ? QStringLiteral("Id") : idAttr).toUtf8());
                    if (QStringLiteral("#") + id != uri) {
                        msgErro = QStringLiteral("URI da assinatura não confere com o Id de \"%1\"").arg(infElement);
                        referenciaOk = false;
                    } else {
                        canon = CanonC14n(h.doc, signedNode);
                    }
                }
            } else {
                canon = CanonC14n(h.doc, nullptr, sig);
            }

            if (referenciaOk) {
                const QString referencia = uri.isEmpty() ? QStringLiteral("(documento inteiro)") : uri;
                if (digestValue.isEmpty() || !FpDFeSSL.ValidarHash(canon, dgst, digestValue, false)) {
                    msgErro = QStringLiteral("DigestValue não confere na referência \"%1\". Conteúdo de \"%2\" foi alterado")
                                  .arg(referencia, infElement);
                } else {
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
                    else if (!(ok = FpDFeSSL.ValidarHash(CanonC14n(h.doc, signedInfo), dgst, sigValue, true)))
                        msgErro = QStringLiteral("SignatureValue não confere com o certificado da assinatura: "
                                                 "SignedInfo alterado ou assinado com outra chave");
                }
            }
        }
    } catch (const EDAZuDFeException &e) {
        msgErro = e.message();
        ok = false;
    }
    try {
        FpDFeSSL.DescarregarCertificado();
    } catch (...) {
    }
    return ok;
}

bool TDFeSSLXmlSignLibXml2::Validar(const QByteArray &conteudoXML, const QString &arqSchema, QString &msgErro)
{
    InitLibXML2();
    xmlResetLastError();
    DocHolder h;
    h.doc = parse(conteudoXML);
    if (!h.doc || !xmlDocGetRootElement(h.doc)) {
        msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
        return false;
    }

    xmlResetLastError();
    const QByteArray path = QFile::encodeName(arqSchema);
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(path.constData());
    if (!pctx) {
        msgErro = TentaPegarMensagemErroDetalhada(
            QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema"));
        return false;
    }
    xmlSchemaSetParserStructuredErrors(pctx, silentErrors, nullptr);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) {
        msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Schema inválido"));
        return false;
    }
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) {
        msgErro = TentaPegarMensagemErroDetalhada(QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema"));
        xmlSchemaFree(schema);
        return false;
    }
    xmlSchemaSetValidStructuredErrors(vctx, silentErrors, nullptr);
    xmlResetLastError();
    const int r = xmlSchemaValidateDoc(vctx, h.doc);
    bool ok = r == 0;
    if (!ok) {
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
    xmlSchemaFreeValidCtxt(vctx);
    xmlSchemaFree(schema);
    return ok;
}

} // namespace dfe
