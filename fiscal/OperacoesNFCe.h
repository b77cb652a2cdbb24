#pragma once
// The operations on an NFC-e after its issue, each on its own component: sending a document issued offline,
// asking the authority about it, cancelling, printing again and voiding a number range.
#include "fiscal/TNFCe.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace core { class Connection; }

namespace fiscal {

// What the operations read of the sale's stored document.
struct DocumentoVendaNFCe {
    QDateTime DataHoraEmissao;
    QString ChaveAut;
    bool nfce_contingencia = false;
    bool nfce_contingencia_enviada = false;
};
// Throws when the sale does not exist.
DocumentoVendaNFCe lerDocumentoVenda(core::Connection &c, int id_venda, int id_empresa);
// <pasta>/<yyyymm of the issue>/<key>-nfe.xml
QString arquivoDocumento(const QString &pasta, const DocumentoVendaNFCe &doc);
QString textoArquivoNaoEncontrado(const QString &caminho);

// The component's status changes go to the status window (through the event loop from a worker thread).
void ligaStatusJanela(nfe::TDAZuNFe &c, bool emissaoNFCe);

// Sends the signed document of a file as stored, synchronously; true on an authorisation (100 or 150), with the
// receipt texts; the component files the processed document in the sale-documents folder.
class TransmitirContingenciaNFCe {
public:
    TransmitirContingenciaNFCe();
    TNFCe FDAZuNFe;
    bool Validar = true;
    bool transmitir(const QString &caminho, int &codigoRet, QString &mensagem);
};

// Asks the authority for the status of the document of a file; true when authorised (100 or 150).
class ConsultarNFCe {
public:
    ConsultarNFCe();
    TNFCe FDAZuNFe;
    bool Validar = false;
    bool Consultar(const QString &caminho, int &codigoRet, QString &mensagem);
};

// Cancels the document of a file with the cancellation event. `registrar` gets the event's protocol as soon
// as the authority registered it (135, or 155 out of time), before the event is printed (errors ignored)
// and its answer filed under the cancellation folder's month of the registration. Refusals and
// communication failures of the batch raise.
class CancelarNFCe {
public:
    CancelarNFCe();
    TNFCe FDAZuNFe;
    bool transmitir(const QString &caminho, const QString &justificativa, int &codigoRet, QString &mensagem,
                    QString &protocolo, const std::function<void(const QString &protocolo)> &registrar);
};

// Prints the document of a file again, or saves it as a PDF at a path.
class ImprimirNFCe {
public:
    ImprimirNFCe();
    TNFCe FDAZuNFe;
    bool Imprimir(const QString &caminho, int &codigoRet, QString &mensagem, bool imprimir_pdf,
                  const QString &caminho_pdf);
};

// Voids a range of numbers at the authority.
class InutilizarNFCe {
public:
    InutilizarNFCe();
    TNFCe FDAZuNFe;
    bool Validar = false;
    void Inutilizar(const QString &cnpj, const QString &justificativa, int ano, int modelo, int serie,
                    int numero_inicial, int numero_final);
};

} // namespace fiscal
