#pragma once
// The supplier NF-e import without its screen: the document copied into the import's in-memory rows
// (header, items, referenced documents, installments), the matching of supplier, carrier and items, the
// registration of what is missing, and the writing and launch of the incoming invoice.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace core {
class Connection;
}
namespace nfe {
class TNFe;
}

namespace invoices {

struct CabecalhoImportacao {
    int numero = 0, serie = 0;
    QString chave_autorizacao, natureza_operacao;
    QDateTime data_emissao;
    QString cfop;
    core::Currency valor_base_icms, valor_icms, valor_base_icms_sub, valor_icms_sub, valor_produtos, valor_frete,
        valor_seguro, valor_desconto, valor_ipi, valor_pis, valor_cofins, valor_despesas, valor_total;
    QString info_complementar;
    QString fornecedor_cnpj, fornecedor_razao, fornecedor_nome_fantasia, fornecedor_ie, fornecedor_telefone,
        fornecedor_cep, fornecedor_logradouro, fornecedor_end_numero, fornecedor_end_complemento, fornecedor_bairro,
        fornecedor_cidade, fornecedor_uf;
    int fornecedor_cod_ibge = 0;
    QString transportador_cnpj, transportador_razao, transportador_ie, transportador_endereco, transportador_cidade,
        transportador_uf;
    std::optional<int> transp_quantidade_volumes;
    QString transp_especie, transp_marca, transp_numero_volumes;
    std::optional<core::Quantity> transp_peso_liquido, transp_peso_bruto;
    int transp_modalidade = 9;
    QString numero_fatura;
    int tipo_pagamento = 3;
    QString transp_placa, transp_placa_uf, transp_rntc; // typed by the user
    std::optional<int> id_fornecedor_interno, id_transportador_interno;
};

struct ItemImportacao {
    int item = 0;
    QString codigo, codigo_ean, descricao, ncm, cfop, unidade, cest, complemento_descricao;
    core::Quantity quantidade;
    core::Currency valor_unitario, valor_total, valor_desconto, valor_despesas, valor_frete, valor_seguro;
    int icms_origem = 0;
    std::optional<int> cst_icms, csosn;
    core::Currency valor_base_icms, icms_aliq, valor_icms, icms_aliq_reducao, mvast, valor_base_icms_sub,
        icms_aliq_sub, valor_icms_sub;
    int cst_pis = 0, cst_cofins = 0;
    core::Currency valor_base_pis_cofins, pis_aliq, valor_pis, cofins_aliq, valor_cofins, valor_base_ipi, ipi_aliq,
        valor_ipi;
    core::Quantity FatorConversao;
    core::Currency margem, valor_venda;
    QString tipo_item = QStringLiteral("M"); // "M" product, "C" ingredient
    bool flag_encontrado = false;
    QString cod_ref_interno;
    std::optional<int> id_produto_interno;
    QString descricao_interna;
    std::optional<int> id_categoria;
};

struct DocRefImportacao {
    QString tipo_doc; // "NFE" or "ECF"
    QString chave_nfe;
    int numero_ecf = 0, numero_cupom_ecf = 0;
};

struct DuplicataImportacao {
    QString numero_duplicata;
    QDate data_vencimento;
    core::Currency valor;
};

struct NotaImportacao {
    bool carregada = false;
    CabecalhoImportacao cab;
    QVector<ItemImportacao> itens;
    QVector<DocRefImportacao> docs;
    QVector<DuplicataImportacao> duplicatas;
};

// The sale CFOP of an item from the document's CFOP (6102 is sold as 5405).
QString cfopVenda(const QString &cfopDocumento);

// Fills the rows from the document. A referenced coupon whose numbers are not whole numbers throws
// std::runtime_error (the rows filled until then stay).
void CarregarNFe(const nfe::TNFe &n, NotaImportacao &nota);

// Supplier and carrier by their CNPJ, compared as stored text.
void VerificaFornecedorTransportador(core::Connection &c, int id_empresa, NotaImportacao &nota);
// Each item by a valid GTIN of 8 to 13 characters, then by the supplier's link; with `manter`, rows already
// matched stay as they are.
void VerificaProdutos(core::Connection &c, int id_empresa, NotaImportacao &nota, bool manter);
// The code lookup of `cod_ref_interno` (after a change): the match, and the margin unless `semMargem`.
void buscaCodigoInterno(core::Connection &c, int id_empresa, ItemImportacao &it, bool semMargem = false);

struct Pendencias {
    bool fornecedor = false, transportador = false, produtos = false;
    bool alguma() const { return fornecedor || transportador || produtos; }
};
// Matches again (keeping matched rows) and says what is still missing.
Pendencias CadastrosPendentes(core::Connection &c, int id_empresa, NotaImportacao &nota);

// The GTIN path's test: 8 to 13 characters ('.', '/' and '-' ignored) with a right check digit.
bool eanValidoParaBusca(const QString &ean);

// Margin and sale value of an item: false (nothing changed) when refused.
bool aplicaMargem(ItemImportacao &it, core::Currency margem);
bool aplicaValorVenda(ItemImportacao &it, core::Currency valor_venda);
// Units of stock per unit bought: unit value divided, quantity multiplied, sale value = the new unit value.
// A factor equal to the quantity, or 0 or less, changes nothing.
void aplicaFatorConversao(ItemImportacao &it, core::Quantity fator);
// The unit cost written: the unit value, or with the taxes per unit (IPI and ICMS-ST) rounded half to even;
// a quantity of 0 keeps the unit value.
core::Currency custoUnitario(const ItemImportacao &it, bool inserirCustosImpostos);

// Registers the missing supplier and carrier.
void ImportaFornecedorTransportador(core::Connection &c, const core::Sessao &s, NotaImportacao &nota, int id_usuario);
// The unit of the company by its text (ignoring case), registered when missing.
int trataUnidade(core::Connection &c, const core::Sessao &s, const QString &unidade, int id_usuario);
// Registers a product or ingredient, with the supplier link, for every unmatched item.
void ImportaProdutos(core::Connection &c, const core::Sessao &s, NotaImportacao &nota, int id_usuario,
                     bool inserirCustosImpostos);

// True when an invoice of the supplier with this number and series was issued in the same year.
bool notaJaCadastrada(core::Connection &c, const NotaImportacao &nota);
// Writes the invoice with its items, references and installments and launches it, in one transaction.
// A document CFOP missing from table cfop throws std::runtime_error with a clear message. Returns the new id.
int GravaNotaImportada(core::Connection &c, const core::Sessao &s, const NotaImportacao &nota, int id_usuario,
                       bool atualizaPrecoVenda, bool inserirCustosImpostos, bool setorPorItem);

} // namespace invoices
