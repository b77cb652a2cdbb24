#pragma once
// Request of the national distribution service (distDFeInt): documents of interest after the
// last sequence number received (NSU), one given NSU, or one access key.
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznGerador.h"

#include <QString>

namespace nfe {

class TDistDFeInt {
public:
    TDistDFeInt(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                const QString &AtagconsChDFe, const QString &AtagchDFe, bool AGerarcUFAutor);

    dfe::TGerador Gerador;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    int cUFAutor = 0;
    QString CNPJCPF;
    // Sequence numbers as digit text: up to fifteen digits, kept whole and zero-padded.
    QString ultNSU;
    QString NSU;
    QString Chave;
    QString Versao;
    QString NameSpace;
    QString tagGrupoMsg;
    QString tagconsChDFe;
    QString tagchDFe;
    bool GerarcUFAutor = true;

    // Writes the request into Gerador.ArquivoFormatoXML; true when nothing was alerted.
    bool GerarXML();
    // Now as "yyyyMMddHHmmss" + "-con-dist-dfe.xml".
    QString ObterNomeArquivo() const;

    // A sequence number as fifteen digits (empty text is zero); empty for a value that is not a
    // number of at most fifteen digits.
    static QString NSU15(const QString &valor);
};

} // namespace nfe
