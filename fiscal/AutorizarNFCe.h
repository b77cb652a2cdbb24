#pragma once
// The sale snapshot one NFC-e is built from (items with their taxes, totals, payments, issuer, consumer
// and the additional text) and its sending: filling the document, signing and storing it offline in
// contingency or sending it synchronously, then the printed copies and the upload of the file.
#include "core/Currency.h"
#include "dfe_base/Valor.h"
#include "fiscal/TNFCe.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace nfe { class NotaFiscal; }

namespace fiscal {

using core::Currency;

// x rounded to two decimals, an exact tie going to the even hundredth.
Currency round2(Currency x);
// round2 of a / b given as the raw four-decimal values of the quotient's terms (exact, no floating point).
Currency round2Razao(__int128 numerador, __int128 denominador);
// A sale's discount and surcharge both above zero are netted: only their difference stays, on the larger side
// (both zero when they are equal).
void compensaDescontoAcrescimo(Currency &desconto, Currency &acrescimo);
// Each item's share of a sale's discount or surcharge by its value: value x amount / the items' sum, to the cent
// (a tie to the even cent); the cents the rounding leaves go to the first item, so the shares add up to the amount.
std::vector<Currency> rateiaPorValor(const std::vector<Currency> &valores, Currency montante);
// The value of an item's operation, the base of its ICMS (before a reduction), PIS and COFINS: its value less its
// discount plus its freight, insurance and other charges.
Currency valorOperacao(Currency vProd, Currency vDesc, Currency vOutro, Currency vFrete = {}, Currency vSeg = {});
// The ICMS of an item as its tax group carries it. The value is the rate of the base the group carries, in
// cents (a positive value under one cent is one cent), so that the value is that base times the rate.
struct ICMSItem {
    Currency pRedBC, vBC, pICMS, vICMS; // the item's own ICMS: zero where its group has none
    Currency pCredSN, vCredICMSSN;      // the Simples Nacional credit (CSOSN 101)
};
// "00" (and "0") on the whole base; "20" and "90" on the base reduced by `reducao` percent (rounded to cents),
// "51" and "70" likewise when there is a reduction; CSOSN "101" gives no ICMS of its own, its rate and value
// are the credit; every other code has no ICMS.
ICMSItem CalcularICMS(const QString &codigo, Currency aliquota, Currency base, Currency reducao,
                      core::RoundMode modo = core::RoundMode::HalfEven);
// qCom x vUnCom = vProd: the unit value of an amount, to ten decimals.
dfe::Decimal valorUnitario(Currency total, Currency quantidade);

struct ProdutoNFCe {
    QString codigo, EAN, descricao, NCM, CFOP, CEST, unidade;
    Currency quantidade, unitario;
    QString arredTrunc = QStringLiteral("A");
    Currency descto, outros, total_item, vTrib12741;
    QString infAdic, ICMS_Origem, ICMS_CSTCSOSN;
    Currency ICMS_vBC, ICMS_Perc, ICMS_Valor, ICMS_pRedBC, ICMS_pCredSN, ICMS_vCredICMSSN;
    QString PIS_CST;
    Currency PIS_vBC, PIS_Perc, PIS_Valor, PIS_qBC, PIS_vAliqProd, PISST_vBC, PISST_Perc, PISST_Valor, PISST_qBC,
        PISST_vAliqProd;
    QString COFINS_CST;
    Currency COFINS_vBC, COFINS_Perc, COFINS_Valor, COFINS_qBC, COFINS_vBCProd, COFINS_vAliqProd, COFINSST_vBC,
        COFINSST_Perc, COFINSST_Valor, COFINSST_qBC, COFINSST_vAliqProd;
};

struct PagamentoNFCe {
    int formaPagto = 0;
    Currency valor;
    int admCartao = 999;
    QString cnpjcred, bandeira_cartao, autorizacao;
    int tipo_integracao = 0;
    Currency troco;
    QString Descricao;
};

// How a send ended without an authorisation, for the issuer to tell the outcomes apart.
class FalhaNFCe : public std::runtime_error {
public:
    enum Tipo {
        AntesDoEnvio, // nothing reached the authority
        Recusa,       // the authority answered and did not authorise: codigo
        Desconhecido, // sent, no usable answer: the outcome is unknown
        NaoGravada    // authorised, but the sale could not be given it even on a fresh connection
    };
    FalhaNFCe(Tipo tipo, const QString &texto, int codigo = 0)
        : std::runtime_error(texto.toStdString()), tipo(tipo), codigo(codigo), texto(texto)
    {
    }
    Tipo tipo;
    int codigo;
    QString texto;
};

// The refusal of a document its payments do not cover.
QString textoPagamentoInsuficiente(Currency pago, Currency total);
// The refusal of a rebuilt document that is not the authorised one of its key.
QString textoDocumentoReconstruidoDifere(const QString &chave);

// Runs `trabalho` on a worker thread while the calling thread keeps painting its windows (user input held
// back); rethrows what the work threw.
void executaForaDaJanela(const std::function<void()> &trabalho);

// The closing texts of a send: the receipt service's message, code and protocol.
void textoDoRetorno(TNFCe &c, int &codigoRetorno, QString &mensagem);

class AutorizarNFCe {
public:
    AutorizarNFCe();
    ~AutorizarNFCe();
    AutorizarNFCe(const AutorizarNFCe &) = delete;
    AutorizarNFCe &operator=(const AutorizarNFCe &) = delete;

    TNFCe &FDAZuNFe() { return *m_nfce; }

    std::vector<ProdutoNFCe> aProdutos;
    Currency descSubtotal, acrescSubtotal, vLei12741, vTribEst, vTribFed, vTribMun, totalVenda, totalNota;
    Currency totalBCIcms, totalIcms, totalpis, totalcofins;
    std::vector<PagamentoNFCe> aPagto;
    QString emit_CNPJ, emit_InscEst, emit_razao_social, emit_fantasia, emit_fone;
    QString emit_cep, emit_logradouro, emit_numero, emit_complemento, emit_bairro, emit_cidade, emit_uf,
        emit_cod_municip;
    int emit_RegTrib = 0;
    int numero_nfce = 0, serie_nfce = 0;
    QString dest_CNPJCPF, dest_Nome;
    QString logradouro, numero, complemento, bairro, municipio, estado, cod_municipio;
    QString infAdicCFe;
    bool bPergungarAntesImprimir = false;
    QDateTime dataEmi;
    // The numeric code of a known key (0: a new one).
    int codigoNumerico = 0;

    bool addProduto(const ProdutoNFCe &p);
    bool addFormasPagto(int formaPagto, Currency valor, int admCartao);
    bool addTotais(Currency desc, Currency acresc, Currency lei12741, Currency totVenda, Currency totalEstadual,
                   Currency totalFederal, Currency totalMunicipal);
    void addLocalEntrega(const QString &logr, const QString &num, const QString &compl_, const QString &bai,
                         const QString &mun, const QString &uf, const QString &codMun);
    Currency TotalProdutos() const;
    // The sum of the payments.
    Currency TotalPagamentos() const;

    // Steps around the send that the generator supplies: the key written on the sale before the document
    // leaves; the outcome recorded on the sale once the document exists (before any print).
    std::function<void(const QString &chave)> antesDeEnviar;
    std::function<void(const QString &chave, const QString &xml)> aoEmitir;
    // When set, the signed document of an earlier attempt (its file) is sent instead of a new one.
    QString arquivoAssinado;

    // Fills, signs and stores (contingency) or sends the document; records it through aoEmitir, prints the
    // copies, uploads the file. Throws FalhaNFCe; codigoRetorno and mensagem get the closing texts.
    bool transmitir(int &codigoRetorno, QString &mensagem, QString &Chave, QString &XML, bool em_contingencia);

    // Rebuilds a lost authorised document (normal issue, the snapshot's dataEmi and codigoNumerico) and asks
    // the authority about its key; nothing is sent or printed. True only when the answer is an authorisation
    // of this very key and of this very document (its digest the protocol's): the processed document is then
    // filed. An existing file is never replaced.
    bool recuperar(int &codigoRetorno, QString &mensagem, QString &Chave, QString &XML, QDateTime &dataEmitida);

    // Fills the component's document from the snapshot (identification to the renderer's taxes).
    nfe::NotaFiscal &preencher(bool em_contingencia);
    // Prints the configured copies; the first failure ends printing silently.
    void imprimir(int copias);

private:
    std::unique_ptr<TNFCe> m_nfce;
};

} // namespace fiscal
