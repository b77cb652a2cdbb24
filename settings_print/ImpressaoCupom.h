#pragma once
// The non-fiscal receipt and bill of every sale kind as tagged text for the 48- or 42-column printer
// (ImprimeCupomPOS), and the cash drawer (AbrirGaveta).
#include "core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {
class Connection;
}

namespace settings_print {

using core::Currency;
using core::Quantity;

// The sale row the receipt reads.
struct CupomVenda {
    QString tipo_venda; // 'M', 'C', 'D', 'P', 'B' (any case)
    QDateTime data_abertura;
    QDateTime data_atual;
    QString descricao_mesa;
    QString garcon;
    QString numero_cupom;
    QString nro_venda;
    QString nome_vendedor;
    QString nome_cliente;
    QString endereco;
    bool b_taxa_entrega = true;
    QString observacoes;
    Currency total_couvert;
    Currency gorjeta;
    int nro_pessoas = 0;
    Currency valor_pessoa;
    Currency total_itens;
    Currency valor_desconto_itens;
    Currency desconto;
    Currency acrescimo;
    Currency valor_tx;
    Currency valor_total_venda;
    int nro_itens = 0;
    Currency valor_troco;
};

struct CupomCliente {
    QString nome, endereco, endereco_numero, endereco_complemento, endereco_referencia, bairro, cidade_desc,
        telefone1, telefone2, celular1, cpf;
};

// A whole item or a fractional one (item_fracionado > 0: its group; qtd_fracao: the fraction text).
struct CupomItem {
    QString descricao_item;
    Currency vlrvenda;
    Quantity qtdevenda;
    Currency valor_total;
    int item_fracionado = 0;
    QString qtd_fracao;
    QStringList opcionais; // descricao of each optional of the item
};

struct CupomPagamento {
    QString desc_formapag;
    Currency valor;
};

struct CupomParcela {
    QString documento;
    QDate data_vencimento;
    Currency valor;
};

// The company header of the session's company.
struct CupomEmpresa {
    QString emp_003; // trade name
    QString cep_004; // street
    QString emp_007; // number
    QString cep_003; // neighbourhood
    QString emp_013; // phone
};
// The header fields of a company.
CupomEmpresa CarregaEmpresaCupom(core::Connection &c, int emp_001);

struct DadosCupom {
    CupomVenda venda;
    std::optional<CupomCliente> cliente; // absent or empty: no customer lines
    QList<CupomItem> itens;               // whole items
    QList<CupomItem> fracionados;         // fractional items ordered by group
    QList<CupomPagamento> pagamentos;
    QList<CupomParcela> parcelas;         // credit-account instalments
};

struct OpcoesCupom {
    int variacao_relatorio = 0; // 1: description first
    QString mensagem_couvert;
    QString mensagem_final;
    QString mensagem_comanda;
    bool suprimir_cabecalho_rodape_cupom = false;
    QString entregador_delivery;
    QString impressora = QStringLiteral("CAIXA");
    int numero_vias = 1;
    bool Pre_Fechamento = false;
    bool pre_visualizar_relatorio = false;
};

// What the receipt takes from the session and the program.
struct ContextoCupom {
    CupomEmpresa empresa;
    QString operador;      // RecProj().sUsuario
    QString infoSistema;   // RecProj().sInfoDevSistema2
    QString versao;        // the program's version
    bool usa_touch = false; // the touch counter's mark of the main form
};
// The session's values (company read from the database, the main form's touch mark).
ContextoCupom ContextoCupomSessao();

// The tagged text at 48 or 42 columns; any other column count gives an empty text.
QString TextoCupomPOS(const DadosCupom &dados, const OpcoesCupom &opcoes, int colunas, const ContextoCupom &ctx);

// Columns of a logical printer's layout file (48 when the file or the key is missing).
int ColunasCupom(const QString &impressora);

// Builds the receipt for the printer's columns, then previews it or prints it numero_vias times on the first
// driver. A column count other than 48 or 42 prints nothing and is reported as a printer set-up failure.
// True when the receipt was printed or previewed.
bool ImprimeCupomPOS(const DadosCupom &dados, const OpcoesCupom &opcoes);
bool ImprimeCupomPOS(const DadosCupom &dados, const OpcoesCupom &opcoes, const ContextoCupom &ctx);

// Pulses cash drawer 1 through the first driver with the drawer's model and port settings. On an error shows the
// message and gives false; with abortar_a_erro it then throws core::Abort (the caller's action stops silently).
bool AbrirGaveta(bool abortar_a_erro);

} // namespace settings_print
