#pragma once
// The outgoing invoice as an NF-e: the rows it is built from, the build into the component's document set,
// the customer check before a send, and what the authorisation, the cancellation and the correction letter
// write on the invoice (each in one transaction, with the stock movements of the invoice's purpose).
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace core {
class Connection;
}
namespace nfe {
class TNotasFiscais;
}

namespace invoices {

using core::Currency;
using core::Quantity;

// The statuses of an outgoing invoice (nota_saida.id_situacao). Only one being typed is edited, deleted and sent;
// a denied one has spent its number at the authority, like an authorised one.
enum SituacaoNotaSaida : int { kNotaEmDigitacao = 0, kNotaCancelada = 2, kNotaAutorizada = 11, kNotaDenegada = 12 };

// A build stopped by the invoice's data; what() is the message for the user.
class ErroGeracaoNFe : public std::runtime_error {
public:
    explicit ErroGeracaoNFe(const QString &texto) : std::runtime_error(texto.toStdString()), texto(texto) {}
    QString texto;
};

struct ItemNFeSaida {
    int item = 0;
    int id_material = 0;
    QString codigo_material, descricao_material, ncm, cfop, unidade, cest, complemento_descricao, codigo_anp;
    QString icms_origem;
    int cst = 0, csosn = 0, cst_pis = 0, cst_cofins = 0;
    Quantity quantidade;
    Currency valor_unitario, valor_total, valor_desconto, valor_despesas, valor_frete, valor_seguro;
    Currency icms_aliq, icms_aliq_reducao, valor_base_icms, valor_icms, mvast, valor_base_icms_sub, icms_aliq_sub,
        valor_icms_sub;
    Currency valor_base_pis_cofins, pis_aliq, valor_pis, cofins_aliq, valor_cofins;
    Currency valor_base_ipi, ipi_aliq, valor_ipi;
    Currency aliqmunicipal, aliqestadual, aliqfederal; // approximate tax amounts
};

struct DocReferenciadoNFeSaida {
    QString tipo_doc, chave_nfe;
    int numero_ecf = 0, numero_cupom_ecf = 0;
};

struct DuplicataNFeSaida {
    QString numero_duplicata;
    QDate data_vencimento;
    Currency valor;
};

// Everything the build reads: the invoice with its customer and carrier, the company, the rows of the invoice,
// and the two rates of the interstate difference.
struct DadosNFeSaida {
    int id_nota_saida = 0, numero = 0, serie = 0, finalidade = 0;
    QDate data_emissao, data_saida;
    QString cfop_descricao, info_complementar;
    std::optional<QString> numero_fatura;
    Currency valor_produtos, valor_frete, valor_seguro, valor_desconto, valor_despesas, valor_ipi, valor_pis,
        valor_cofins, valor_base_icms, valor_icms, valor_base_icms_sub, valor_icms_sub, valor_total;
    int transp_modalidade = 9, transp_quantidade_volumes = 0;
    QString transp_nome, transp_cnpj, transp_ie, transp_endereco, transp_cidade, transp_uf, transp_especie,
        transp_marca, transp_numero_volumes, transp_placa_numero, transp_placa_uf, transp_rntc;
    Currency transp_peso_liquido, transp_peso_bruto;
    // Customer; an address value is absent when the column is NULL.
    QString nome_cliente, cpfcnpj_cliente, ie, situacao_ie, complemento_end_cliente, cep_cliente, telefone_cliente;
    std::optional<QString> logradouro_cliente, numero_end_cliente, bairro_cliente, codmunicip_ibge_cliente,
        municipio_cliente, estado_cliente;
    // Company.
    QString cnpj, emp_ie, razao_social, nome_fantasia, telefone, emit_uf, emit_cep, emit_logradouro,
        emit_end_numero, emit_end_complemento, emit_bairro, emit_cidade, emit_codmunicip_ibge;
    int regime = 0;
    QList<ItemNFeSaida> itens;
    QList<DocReferenciadoNFeSaida> referencias;
    QList<DuplicataNFeSaida> duplicatas;
    // From aliquotas, read only when the interstate difference applies.
    Currency aliquotaInterestadual, aliquotaInternaDestino;
};

// Whether a state code is one of the 27 Brazilian states (case ignored).
bool ufValida(const QString &uf);

// Whether the interstate difference of a final consumer applies to the invoice.
bool calculaDifal(const DadosNFeSaida &d);

// Reads the invoice of the company; throws ErroGeracaoNFe when it does not exist, DbError on a database error.
DadosNFeSaida leDadosNFeSaida(core::Connection &c, int id_nota_saida, int id_empresa);

struct OpcoesNFeSaida {
    int tpAmb = 1;         // 0 production, 1 homologation
    int tpEmis = 0;        // the component's emission form
    QString verProc;
    QDateTime agora;       // hSaiEnt
    int tpImp = -1;        // the linked DANFE's print format, -1 when none
};

// The IPI situation of an item that carries IPI: taxed exit (50) on an exit document, entry with credit (00) on an
// entry document (purposes 7 and 8).
QString cstIpiDaNota(int finalidade);

// Empties the set and fills one document of model 55 from the invoice, then generates its XML. Throws
// ErroGeracaoNFe with the user's message on bad data; writes nothing to the database.
void GerarNFe(nfe::TNotasFiscais &notas, const DadosNFeSaida &d, const OpcoesNFeSaida &o);

// vTotTrib of an item: the three amounts summed and rounded to whole reais, halves to the even number.
Currency totalTributosAproximado(Currency municipal, Currency estadual, Currency federal);

// The lines the customer check lists, in order (empty when nothing is missing); nullopt when the customer does
// not exist in the company.
std::optional<QStringList> VerificaDadosCliente(core::Connection &c, int id_cliente, int id_empresa);

// The key of a rejection 539 named in its reason: blanks removed, the 44 characters after "[chNFe:". Empty
// when the reason names none.
QString chaveDaRejeicao(const QString &motivo);

// Records an authorised invoice in one transaction: status 11, the key, the server's date as emission and exit
// date, the stock movements of its purpose (0 exit, 8 entry, noted "Nota: <id>"), and the quote closed. The
// recorded emission date.
QDate AutorizaNFE(core::Connection &c, const core::Sessao &s, int id_nota_saida, const QString &chave,
                  int id_usuario);

// Stock of every item row of the invoice, in item order, of the kind given ("S" or "E"). Runs inside the
// caller's transaction.
void LancarEstoque(core::Connection &c, const core::Sessao &s, int id_nota_saida, const QString &tipo, int id_usuario);

// A registered cancellation in one transaction: status 2, the event id, the server's time, and the stock of the
// authorisation reversed. False when the invoice was not authorised (nothing written).
bool registraCancelamento(core::Connection &c, const core::Sessao &s, int id_nota_saida,
                          const QString &chave_cancelamento, int id_usuario);

// A denial of use (110, 301, 302, 303) of an invoice being typed: status 12, the document's key, the denial's
// protocol and the authority's reason ("<status> - <text>"), the server's time of the denial and its date as emission
// and exit date. No stock moves and no quote closes. False when the invoice was no longer being typed (nothing
// written).
bool registraDenegacao(core::Connection &c, int id_empresa, int id_nota_saida, const QString &chave,
                       const QString &protocolo, const QString &motivo);

// A registered correction letter: its sequence and text.
void registraCartaCorrecao(core::Connection &c, int id_empresa, int id_nota_saida, int sequencia, const QString &texto);

} // namespace invoices
