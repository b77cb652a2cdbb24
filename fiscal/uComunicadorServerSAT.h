#pragma once
// Between the SAT generator and the SAT engine: a sale (AutorizarCFe) or the cancellation of the last
// sale (CancelarCFe) collected through small add operations, written as the engine's JSON request,
// transmitted, and the reply read back. Sending and printing are two steps: the caller records the
// outcome on the sale between them, so a printer that fails never hides a CF-e the device issued.
#include "core/Currency.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace sat { class TDAZuSAT; }

namespace fiscal {

using core::Currency;

struct ProdutoCFe {
    QString codigo, EAN, descricao, NCM, CEST, CFOP, unidade;
    Currency quantidade, unitario;
    QString arredTrunc;
    Currency descto, outros, vTrib12741;
    QString infAdic, ICMS_Origem, ICMS_CSTCSOSN;
    Currency ICMS_Perc, ICMS_Valor;
    QString PIS_CST;
    Currency PIS_vBC, PIS_Perc, PIS_Valor, PIS_qBC, PIS_vAliqProd;
    Currency PISST_vBC, PISST_Perc, PISST_Valor, PISST_qBC, PISST_vAliqProd;
    QString COFINS_CST;
    Currency COFINS_vBC, COFINS_Perc, COFINS_Valor, COFINS_qBC, COFINS_vBCProd, COFINS_vAliqProd;
    Currency COFINSST_vBC, COFINSST_Perc, COFINSST_Valor, COFINSST_qBC, COFINSST_vAliqProd;
    QString codigo_anp;
};

struct PagtoCFe {
    int formaPagto = 0;
    Currency valor;
    int admCartao = 0;
};

// What a transmission read from the engine's reply.
struct RetornoCFe {
    int numeroSessao = 0;
    int codigoRetorno = 0;
    QString Mensagem, Chave, serieSAT, tipo_fiscal;
    int numCFe = 0;
    QDateTime DataHoraEmissao;
    QString XML;
    QString erroGravacao;   // the device's document could not be filed
    QString erroXMLAut;     // cancellation: the sale's own file could not be read
    bool semResposta = false; // sent, no usable answer
};

class ExtratosSAT;

// The extract printer of a request, set up as the cash-desk settings say (ESC/POS on the driver of
// "CAIXA", or the band report on the printer of CAMIMPCAIXA). Raises when the ESC/POS printer cannot
// be set up.
void PrepararImpressao(sat::TDAZuSAT &componente, ExtratosSAT &extratos, bool cancelamento);

// The extract of a stored CF-e file printed again as the cash-desk settings say (the band report with preview
// and printer set-up). Throws when the file cannot be read or the printer set up.
void ReimprimirExtratoCFe(const QString &arquivoCFe);
// The extract of a stored CF-e file as a PDF written at `pdf` (the band report's layout).
void ExtratoCFeEmPDF(const QString &arquivoCFe, const QString &pdf);

class AutorizarCFe {
public:
    // Prepares printing: raises when the printer cannot be set up.
    AutorizarCFe();
    ~AutorizarCFe();
    AutorizarCFe(const AutorizarCFe &) = delete;
    AutorizarCFe &operator=(const AutorizarCFe &) = delete;

    bool addGeral(int numCaixa, const QString &ambiente, const QString &infAdic);
    bool addDestinatario(const QString &cpfCnpj, const QString &nome);
    bool addEmitente(const QString &cpfCnpj, const QString &inscEstadual, const QString &inscMunicipal, int regimeTrib);
    // Kept only with street, number, district, city and state all filled; otherwise all six are emptied.
    bool addLocalEntrega(const QString &logradouro, const QString &numero, const QString &complemento, const QString &bairro,
                         const QString &municipio, const QString &estado);
    bool addTotais(Currency descSubtotal, Currency acrescSubtotal, Currency vLei12741, Currency totalVenda);
    bool addProduto(const ProdutoCFe &produto);
    bool addFormasPagto(int formaPagto, Currency valor, int admCartao);

    void gerarJson();
    const QJsonObject &objJson() const { return m_objJson; }

    // Sends the sale to the engine (in the device session `sessao` when above 0) and reads the reply; true only
    // when authorised (6000). Prints nothing.
    bool transmitir(RetornoCFe &retorno, int sessao = 0);
    // The extract of the CF-e the last transmission authorised.
    void imprimir();
    // Reads the device's last fiscal session into the reply; true when it authorised a sale, whose
    // CF-e is then held for the extract.
    bool ultimaSessaoFiscal(RetornoCFe &retorno);
    // Reads the device's answer to the earlier session `sessao` into the reply, as ultimaSessaoFiscal.
    bool consultarSessao(int sessao, RetornoCFe &retorno);
    // vCFe of the CF-e held.
    Currency totalCFe() const;

private:
    // Holds the authorised CF-e of the reply and reads its number and issue moment.
    void carregar(RetornoCFe &retorno);
    bool consultado(const std::function<QJsonObject()> &consulta, RetornoCFe &retorno);

    QJsonObject m_objJson;
    std::unique_ptr<sat::TDAZuSAT> FDazuSAT;
    std::unique_ptr<ExtratosSAT> m_extratos;
    int numeroCaixa = 0;
    QString ambiente, infAdicCFe;
    QString emit_CNPJ, emit_InscMun, emit_InscEst;
    int emit_RegTrib = 0;
    QString dest_CNPJCPF, dest_Nome;
    QString logradouro, numero, complemento, bairro, municipio, estado;
    Currency descSubtotal, acrescSubtotal, vLei12741, totalVenda;
    QList<ProdutoCFe> aProdutos;
    QList<PagtoCFe> aPagto;
    QString tipo_fiscal;
};

class CancelarCFe {
public:
    CancelarCFe();
    ~CancelarCFe();
    CancelarCFe(const CancelarCFe &) = delete;
    CancelarCFe &operator=(const CancelarCFe &) = delete;

    bool addGeral(int numCaixa, const QString &ambiente, const QString &emitCNPJ, const QDateTime &dataHoraEmissao,
                  const QString &chaveAut, const QString &destCNPJCPF);
    void gerarJson();
    const QJsonObject &objJson() const { return m_objJson; }

    // True only when the cancellation is accepted (7000); in the device session `sessao` when above 0. Prints
    // nothing.
    bool transmitir(RetornoCFe &retorno, int sessao = 0);
    // The cancellation extract of the last accepted cancellation (needs the sale's own CF-e).
    void imprimir();
    // Reads the device's answer to the earlier session `sessao`; true when it is an accepted cancellation, then
    // held (chaveCancelada: the key of the CF-e it cancels).
    bool consultarSessao(int sessao, RetornoCFe &retorno);
    QString chaveCancelada() const;

private:
    QJsonObject m_objJson;
    std::unique_ptr<sat::TDAZuSAT> FDazuSAT;
    std::unique_ptr<ExtratosSAT> m_extratos;
    QString Ambiente;
    int NumeroCaixa = 0;
    QString Emit_CNPJ, DataHoraEmissao, ChaveAut, Dest_CNPJCPF;
    bool m_podeImprimir = false;
};

} // namespace fiscal
