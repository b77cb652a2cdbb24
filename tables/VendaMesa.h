#pragma once
// The rows of a table or comanda sale as the table screens read and write them: the sale header
// (`venda`), its items (`vendaitem`) and the optionals of an item (`vendaitemopcional`), their codes,
// the amounts shown but not stored, the totals refresh and the next item and fraction numbers.
#include "core/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace core {
class Connection;
}

namespace tables {

using core::Currency;
using core::Quantity;

// Sale kinds (`venda.ven_024`).
namespace tipo_venda {
inline const QString Mesa = QStringLiteral("M");
inline const QString Comanda = QStringLiteral("C");
inline const QString Balcao = QStringLiteral("B");
inline const QString Delivery = QStringLiteral("D");
inline const QString Pdv = QStringLiteral("P");
} // namespace tipo_venda
bool ehComanda(const QString &tipo);
// "mesa" or "comanda", as the messages name the kind.
QString nomeTipo(const QString &tipo);

// Sale status (`venda.sit_001`), with the statuses of the table rows on the map and the derived 15.
namespace situacao {
constexpr int EmDigitacao = 0;
constexpr int Fechada = 1;
constexpr int Cancelada = 2;
constexpr int Inativa = 3;
constexpr int Ativa = 4;               // an active table with no sale (and an active item)
constexpr int Aberta = 8;
constexpr int AguardandoLiberacao = 15; // closed (1) with `ven_015` 1: shown, never stored
constexpr int Reservada = 19;           // a reserved table
constexpr int ContaImpressa = 21;
} // namespace situacao

// The status a map shows for a sale: 15 for a closed sale still awaiting release.
int situacaoExibida(int sit_001, int ven_015);
// Item statuses: the lists treat every status but 0, 1, 2 and 3 as active.
bool itemAtivo(int sit_001);

// The one-letter marks of the rows.
inline QString marca(bool sim) { return sim ? QStringLiteral("S") : QStringLiteral("N"); }
inline bool marcaSim(const QString &m) { return m.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }

// Production printer codes of an item (`vendaitem.ite_013`): 0 none, 1 to 7 the production printers.
constexpr int SemImpressora = 0;
constexpr int MaiorCodigoImpressora = 7;
// The names the printer box offers, by code: "Nenhum" for 0, then the production printers.
QStringList nomesImpressorasProducao();
QString nomeImpressoraProducao(int codigo); // empty outside 0..7

// The company's names of the five size letters (`desc_tamanho_material`).
struct TamanhosEmpresa {
    QString p = QStringLiteral("PEQUENO"), m = QStringLiteral("MÉDIO"), g = QStringLiteral("GRANDE"),
            gg = QStringLiteral("GIGANTE"), extra = QStringLiteral("EXTRA");
    // The name of a size letter ('P', 'M', 'G', 'GG', 'E'); empty for any other.
    QString nome(const QString &letra) const;
};
// The company's row, or the column defaults when it has none.
TamanhosEmpresa lerTamanhos(core::Connection &c, int id_empresa);
// An item's description: the product name, followed by " (" size name ")" for an item sold by size.
QString descricaoItem(const QString &produto, bool vendaTamanho, const QString &tamanho, const TamanhosEmpresa &t);

struct Venda {
    int ven_001 = 0;          // sale id
    int emp_001 = 0;
    int ven_029 = 0;          // sale number shown to users
    QString ven_024;          // kind
    QVariant ven_025;         // table id (null for a comanda)
    QVariant ven_026;         // comanda number (null for a table)
    int sit_001 = 0;
    int ven_015 = 0;          // 1 while a closed sale awaits release
    int ven_002 = 0;
    QString ven_023;          // 'N' on every table sale
    QDateTime dat_001_1, ven_004;
    int usu_001_1 = 0;        // who opened it (the waiter, when the kind takes one at entry)
    int cli_001 = 0;          // customer, 0 none
    int id_caixa_abertura = 0;
    QString terminal_abertura;
    QString ven_027;          // title
    Currency ven_009;         // items total
    Currency total_venda;     // reduced total
    int nro_pessoas = 0, nro_couvert_m = 0, nro_couvert_f = 0;
    QString cpf_cliente;

    int situacaoExibida() const { return tables::situacaoExibida(sit_001, ven_015); }
};

struct VendaItem {
    int ite_001 = 0;          // item number within the sale
    int mat_001 = 0;
    Quantity ite_002;         // quantity
    Currency ite_003;         // unit price
    Currency ite_005;         // total after discount
    Currency desconto, acrescimo;
    QString ite_006;          // note
    int sit_001 = 0;
    int ite_013 = 0;          // production printer
    QString ite_011, ite_008, ite_012; // to print, printed, paid
    Quantity quantidade_impressao;
    int gar_001 = 0;          // waiter
    QString tamanho;
    bool b_venda_tamanho = false;
    QVariant item_fracionado; // fraction group, null for a plain item
    bool b_70pc_valor_unit = false;
    QDateTime data_hora_lancamento;
    int id_usuario_cancelamento = 0;
    QString justificativa_cancelamento;
    QDateTime data_hora_cancelamento;

    bool ativo() const { return itemAtivo(sit_001); }
    // Discount as a percentage of the gross value (quantity x unit price + addition); 0 with no unit price.
    Currency percentualDesconto() const;
};

struct VendaItemOpcional {
    int id_venda = 0, id_empresa = 0;
    int id_vendaitem = 0;     // the item's `ite_001`
    int id_opcional = 0;
};

// The sale of the company; nothing when it does not exist.
std::optional<Venda> lerVenda(core::Connection &c, int id_empresa, int id_venda);
// Every item row of the sale (any status), by item number.
QList<VendaItem> lerItens(core::Connection &c, int id_empresa, int id_venda);
QList<VendaItemOpcional> lerOpcionais(core::Connection &c, int id_empresa, int id_venda);
// Whether the sale has any item row, in any status.
bool temItens(core::Connection &c, int id_empresa, int id_venda);

// ---- amounts shown but not stored ----

// The 10% service charge of an item, when the kind's service-charge setting is on (else 0).
Currency taxaServicoItem(Currency ite_005, bool aplica);
// The item total with its service charge.
Currency totalComTaxaItem(Currency ite_005, bool aplica);
// Whether the kind's service-charge setting is on (`TAXAADICIONAL` / `TAXAADICIONALCOMANDA`).
bool taxaServicoDoTipo(const QString &tipo);
// The sale total less its active advance payments.
Currency valorPendente(Currency ven_009, Currency antecipado);
// Discount percentage of an item: desconto / (quantity x unit price + addition) x 100; 0 with no unit price.
Currency percentualDesconto(Currency desconto, Quantity quantidade, Currency valorUnitario, Currency acrescimo);
// Sum of the sale's advance payments that are active (`id_situacao` 4).
Currency valorAntecipado(core::Connection &c, int id_empresa, int id_venda);
// Whether the sale has an active advance payment.
bool temPagamentoAntecipado(core::Connection &c, int id_empresa, int id_venda);

// ---- totals and numbers ----

// Recomputes `ven_009` and `total_venda` with `fn_calcula_total_venda`; run after every change that can
// alter the amounts of a sale.
void AtualizaTotalVenda(core::Connection &c, int id_empresa, int id_venda);

// The next item number of the sale: the highest over every status plus one. Each call hands out a new
// number, so two terminals inserting at once never take the same one.
int proximoItem(core::Connection &c, int id_empresa, int id_venda);
// The next fraction group of the sale, drawn the same way.
int proximoFracionado(core::Connection &c, int id_empresa, int id_venda);

} // namespace tables
