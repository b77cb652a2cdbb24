#pragma once
// The events recorded against an NF-e or NFC-e: a batch of items, each with its request data
// (TInfEvento and its detail TDetEvento), a signature read back from a file and its result.
#include "core/Currency.h"
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznSignature.h"
#include "nfe_model/TDAZuObjectList.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace nfe {

using dfe::TdznTpEvento;

// Fixed conditions of use of the correction letter.
extern const QString XCondUsoCartaCorrecao;

struct TDestinatario {
    QString UF;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString IE;
};

struct TitemPedidoCollectionItem {
    core::Currency qtdeItem;
    int numItem = 0;
};
using TitemPedidoCollection = TDAZuObjectList<TitemPedidoCollectionItem>;

struct TdetPagCollectionItem {
    TdznIndicadorPagamento indPag = TdznIndicadorPagamento::ipNenhum;
    TdznFormaPagamento tPag = TdznFormaPagamento::fpDinheiro;
    QString xPag;
    core::Currency vPag;
    QDateTime dPag;
    QString CNPJPag;
    QString UFPag;
    QString CNPJIF;
    TdznBandeiraCartao tBand = TdznBandeiraCartao(dfe::ValorNaoInformado);
    QString cAut;
    QString CNPJReceb;
    QString UFReceb;
};
using TdetPagCollection = TDAZuObjectList<TdetPagCollectionItem>;

class TDetEvento {
public:
    TDetEvento();
    TDetEvento(const TDetEvento &) = delete;
    TDetEvento &operator=(const TDetEvento &) = delete;

    QString versao;
    QString descEvento;
    QString xCorrecao;
    // Writing an empty text stores the fixed conditions of the correction letter.
    const QString &xCondUso() const { return FxCondUso; }
    void SetxCondUso(const QString &value);
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    TdznTipoAutor tpAutor = TdznTipoAutor::taEmpresaEmitente;
    QString verAplic;
    QDateTime dhEmi;
    dfe::TdznTipoNFe tpNF = dfe::TdznTipoNFe::tnEntrada;
    QString IE;
    TDestinatario dest;
    core::Currency vNF;
    core::Currency vICMS;
    core::Currency vST;
    TitemPedidoCollection &itemPedido() { return *FitemPedido; }
    const TitemPedidoCollection &itemPedido() const { return *FitemPedido; }
    // The list passes to this object.
    void SetitemPedido(std::unique_ptr<TitemPedidoCollection> value) { FitemPedido = std::move(value); }
    QString idPedidoCancelado;
    QString chNFeRef;
    QDateTime dhEntrega;
    QString nDoc;
    QString xNome;
    double latGPS = 0;
    double longGPS = 0;
    QString hashComprovante;
    QDateTime dhHashComprovante;
    QString nProtEvento;
    TautXMLCollection &autXML() { return *FautXML; }
    const TautXMLCollection &autXML() const { return *FautXML; }
    void SetautXML(std::unique_ptr<TautXMLCollection> value) { FautXML = std::move(value); }
    TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;
    QDateTime dhTentativaEntrega;
    int nTentativa = 0;
    TtpMotivo tpMotivo = TtpMotivo::tmNaoEncontrado;
    QString xJustMotivo;
    QString hashTentativaEntrega;
    QDateTime dhHashTentativaEntrega;
    QString UF;
    TdetPagCollection &detPag() { return *FdetPag; }
    const TdetPagCollection &detPag() const { return *FdetPag; }
    void SetdetPag(std::unique_ptr<TdetPagCollection> value) { FdetPag = std::move(value); }

private:
    QString FxCondUso;
    std::unique_ptr<TitemPedidoCollection> FitemPedido;
    std::unique_ptr<TautXMLCollection> FautXML;
    std::unique_ptr<TdetPagCollection> FdetPag;
};

class TInfEvento {
public:
    TInfEvento() = default;
    TInfEvento(const TInfEvento &) = delete;
    TInfEvento &operator=(const TInfEvento &) = delete;

    QString id; // "ID" + code + key + two-digit sequence; set by the writer
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString CNPJ;
    // The stored code, or the key's state code when none is stored.
    int cOrgao() const;
    void SetcOrgao(int value) { FcOrgao = value; }
    QString chNFe;
    QDateTime dhEvento;
    TdznTpEvento tpEvento = TdznTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // Description sent as descEvento; empty for a type without one.
    QString DescEvento() const;
    // Six-digit code of tpEvento.
    QString TipoEvento() const;
    // Printed title of an event type; "Não Definido" for a type without one.
    static QString DescricaoTipoEvento(TdznTpEvento TipoEvento);
    // Description of any type (what DescEvento gives for that type).
    static QString DescEventoDoTipo(TdznTpEvento TipoEvento);

private:
    int FcOrgao = 0;
};

struct TRetchNFePendCollectionItem {
    QString ChavePend;
};
using TRetchNFePendCollection = TDAZuObjectList<TRetchNFePendCollectionItem>;

class TRetInfEvento {
public:
    TRetInfEvento() = default;
    TRetInfEvento(const TRetInfEvento &) = delete;
    TRetInfEvento &operator=(const TRetInfEvento &) = delete;

    QString Id;
    QString NomeArquivo;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    TdznTpEvento tpEvento = TdznTpEvento::teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
    TRetchNFePendCollection chNFePend;
    QByteArray XML; // UTF-8

    // Copies every field and the pending keys.
    void Assign(const TRetInfEvento &o);
};

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
    dfe::TSignature signature;
    TRetInfEvento RetInfEvento;
    QString XML;
};

using TInfEventoCollection = TDAZuObjectList<TInfEventoCollectionItem>;

// Copies one event (request data, detail lists, signature, result, text) into another.
void CopiarEvento(const TInfEventoCollectionItem &de, TInfEventoCollectionItem &para);

} // namespace nfe
