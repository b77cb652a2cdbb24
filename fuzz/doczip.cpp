// The documents of the authority's distribution answer: each docZip (gzip, zlib, deflate or ZIP, in Base64)
// unpacked and read by its schema. An input starting with "<" is a whole retDistDFeInt answer; otherwise its
// first byte picks the schema and the rest is the packed document.
#include "fuzz/Apoio.h"
#include "nfe_services/dznRetDistDFeInt.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray bytes = fuzz::entrada(dados, tamanho);
    if (bytes.isEmpty())
        return 0;
    QByteArray xml = bytes;
    if (bytes[0] != '<') {
        static const char *const schemas[] = {"resNFe_v1.01.xsd", "procNFe_v4.00.xsd", "resEvento_v1.01.xsd",
                                              "procEventoNFe_v1.00.xsd"};
        const QByteArray doc = bytes.mid(1);
        try {
            (void)nfe::DescompactarDocumento(doc);
        } catch (const std::exception &) {
            // not a packed document
        }
        xml = QByteArray("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
                         "<verAplic>1.0</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
                         "<dhResp>2024-05-10T14:30:00-03:00</dhResp><ultNSU>000000000000001</ultNSU>"
                         "<maxNSU>000000000000001</maxNSU><loteDistDFeInt><docZip NSU=\"000000000000001\" schema=\"")
              + schemas[quint8(bytes[0]) % 4] + "\">" + doc.toBase64() + "</docZip></loteDistDFeInt></retDistDFeInt>";
    }
    try {
        nfe::TRetDistDFeInt r;
        r.Leitor.Arquivo = QString::fromUtf8(xml);
        r.LerXml();
    } catch (const std::exception &) {
        // an answer the reader refuses
    }
    return 0;
}
