#pragma once
// The NFC-e generator: reads a closed sale into the snapshot (items, taxes, the netted and spread discount
// and surcharge, the service charge, the texts and the payments), draws the document number, has the
// document authorised or stored offline and records the outcome on the sale.
#include "fiscal/AutorizarNFCe.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace core { class Connection; }
namespace nfe { class TNFe; }

namespace fiscal {

class GerarNFCe {
public:
    explicit GerarNFCe(core::Connection &c);

    int id_venda = 0;
    int id_empresa = 0;
    int codigoRet = 0;
    QString mensagem;
    // The key of the document issued (or of the document pending after an unknown outcome).
    QString chave;

    // Issues the sale's NFC-e. True, or throws: FalhaNFCe for the outcomes of the send, another
    // exception (database, settings) before anything was drawn or sent. A sale holding a pending key is
    // resolved first (Resolver) and nothing new is built.
    bool Autorizar(int id_venda, int id_empresa, bool em_contingencia);

    // Settles the pending key of the sale: asks the authority; an authorised document is recorded and
    // nothing is sent; a key the authority does not hold is sent again with the same signed document.
    // True when authorised; throws FalhaNFCe (Desconhecido while there is no answer).
    bool Resolver(int id_venda, int id_empresa, const QString &chavePendente);

    // A document issued offline: sent with its stored bytes (TransmitirContingencia) or looked up at the
    // authority (Consultar). True when authorised (100 or 150): the sale is marked sent and only then the
    // contingency file deleted; the number, key and counter stay. codigoRet and mensagem as the operation left.
    bool TransmitirContingencia(int id_venda, int id_empresa);
    bool Consultar(int id_venda, int id_empresa);

    // Cancels the sale's NFC-e at the authority (the document of the sale-documents folder). True when the
    // event was registered (135, or 155 out of time): ven_034 gets its protocol (chaveCancelamento) at once.
    // A refused event answers false with its status and reason; a refused batch or no answer throws.
    bool Cancelar(int id_venda, int id_empresa, const QString &justificativa);
    // Prints the sale's document again (the contingency file while unsent), or saves it as a PDF at caminho_pdf.
    // codigoRet 1 when done, -1 otherwise.
    bool Imprimir(int id_venda, int id_empresa, bool imprimir_pdf, const QString &caminho_pdf);
    // Voids a number range under the session company's CNPJ. A range the authority voids (or had voided already,
    // 563) is kept in nfe_inutilizacao with its protocol and the moment of the voiding, where the SPED file reads it.
    bool Inutilizar(const QString &justificativa, int ano, int modelo, int serie, int numero_inicial, int numero_final);
    // Rebuilds the lost authorised document of the sale (number, series, the known key's numeric code, the
    // stored issue moment). The sale is written only when the authority holds that very key authorised;
    // otherwise false with the answer. The counter never moves. Throws like Autorizar while building.
    bool RecuperarXml(int id_venda, int id_empresa, int numero, const QString &serie, const QString &codigoNumerico);
    // Issues the sale again under the given number and series (a new key and the current time); the counter
    // never moves. Throws like Autorizar.
    bool regerarNFce(int numero, const QString &serieNfce, int id_venda, int id_empresa, bool em_contingencia,
                     bool Imprimir);
    QString chaveCancelamento;

    // The snapshot of the sale (the five queries); throws on a sale that cannot be issued.
    void montar(AutorizarNFCe &s);

    // A document its payments do not cover is refused before a number is drawn or anything is sent.
    void exigePagamentos(const AutorizarNFCe &s) const;

    // Draws the sale's number on the series in one short transaction: the number already drawn for the
    // sale on that series, otherwise the next one of the series' counter. Throws when the series has no row.
    int reservarNumero(int serie);

    // The outcome on the sale (one statement) and the classification of items and payments (one
    // transaction); errors go to mensagem with their prefixes and never fail the operation (a cancellation, a
    // rebuilt document).
    bool AtualizarSituacaoNFCe(const QString &Chave, const QString &ChaveCanc, const QString &serie, int numNFCe,
                               const QDateTime &DataHoraEmissao, bool em_contingencia);
    bool AtualizarDadosVendaNFCe(const QString &xml);

    // An issued document on the sale: its outcome and the classification in one transaction, run again on a
    // fresh connection (the closing locks taken again) after a lost one. A classification the database refuses
    // goes to mensagem; the outcome that still cannot be written throws FalhaNFCe NaoGravada, so the issue is not
    // reported as done while the sale lacks its document (the sale's pending key stays for the recovery).
    void gravarEmissao(const QString &Chave, const QString &xml, const QString &serie, int numNFCe,
                       const QDateTime &DataHoraEmissao, bool em_contingencia);

    // What the write-back takes from the queries.
    struct LinhaProduto {
        int nItem = 0;
        Currency RedBc, RedBcSt;
        int Modalidade = 0;
    };
    struct LinhaPagamento {
        int nPagto = 0;
        int formaPagto = 0;
    };
    int NumCaixa = 1;
    int ENC_001 = 0;
    std::vector<LinhaProduto> linhasProdutos;
    std::vector<LinhaPagamento> linhasPagamentos;

private:
    void gravarSituacao(const QString &Chave, const QString &ChaveCanc, const QString &serie, int numNFCe,
                        const QDateTime &DataHoraEmissao, bool em_contingencia);
    void gravarDadosVenda(const nfe::TNFe &n);
    bool emitir(AutorizarNFCe &s, bool em_contingencia);
    void ligarStatus(AutorizarNFCe &s);
    QString arquivoAssinado(const QString &chave) const;
    void gravarPendente(const QString &chavePendente);
    bool contingenciaAutorizada(const QString &caminho);
    QString arquivoContingencia(int venda, int empresa, TNFCe &c);

    core::Connection &m_c;
};

} // namespace fiscal
