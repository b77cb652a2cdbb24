// The flat XML reader that signs documents without a libxml2 tree. What it takes must be what libxml2 reads, with
// the same canonical form: the signature over its bytes would not verify otherwise.
#include "dfe_base/XmlPlano.h"
#include "fuzz/Apoio.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The inclusive canonical form of the whole document (no comments) by libxml2; false when it does not parse.
bool canonicoLibxml2(const QByteArray &xml, std::string &saida)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    if (!doc)
        return false;
    xmlChar *texto = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &texto);
    const bool ok = n >= 0 && texto;
    if (ok)
        saida.assign(reinterpret_cast<const char *>(texto), size_t(n));
    xmlFree(texto);
    xmlFreeDoc(doc);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray xml = fuzz::entrada(dados, tamanho);
    if (const auto fragmento = dfe::XmlPlano::LerFragmento(xml)) {
        std::string s;
        fragmento->Canonico(dfe::XmlPlano::kRaiz, s);
        fragmento->Gravar(dfe::XmlPlano::kRaiz, s);
    }
    const auto doc = dfe::XmlPlano::LerDocumento(xml);
    if (!doc)
        return 0;
    std::string plano, gravado, libxml2;
    doc->Canonico(dfe::XmlPlano::kRaiz, plano);
    const int ultimo = doc->Procurar(QByteArrayView("x")); // any element name: the search itself is exercised
    doc->Gravar(dfe::XmlPlano::kRaiz, gravado, {}, ultimo, QByteArrayView("<y/>"));
    if (!canonicoLibxml2(xml, libxml2)) {
        std::fprintf(stderr, "XmlPlano leu um documento que a libxml2 recusa\n");
        std::abort();
    }
    if (plano != libxml2) {
        std::fprintf(stderr, "forma canônica diferente:\nXmlPlano: %s\nlibxml2:  %s\n", plano.c_str(), libxml2.c_str());
        std::abort();
    }
    return 0;
}
