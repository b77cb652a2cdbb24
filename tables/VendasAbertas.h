#pragma once
// The query of open sales that every table map shows (`qrVendaMesa`): the company's tables that hold an
// open, account-printed or awaiting-release sale and every reserved table, then the comandas with such a
// sale; tables first, then by number. Written once; the maps and the entry read it from here.
#include "core/Currency.h"
#include "core/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <optional>

namespace tables {

// One row of the query, with every column of its table.
struct LinhaVendaAberta {
    int nro_mesa = 0;
    int id_mesa = 0;            // 0 for a comanda
    int id_venda = 0;           // 0 when the table has no sale
    QString descricao_mesa;
    core::Currency valor_venda;
    int status = 0;             // the sale's status (15 awaiting release) or the table's (4, 19)
    int cod_venda = -1;
    QString desc_status;
    QString nro_nome_mesa;
    QString obs_mesa;
    QString nome_reserva, telefone_reserva;
    QDate data_reserva;
    QTime hora_reserva;
    QDateTime data_abertura;
    int nro_pessoas = 0, nro_couvert_m = 0, nro_couvert_f = 0;
    QString cpf_cliente;
    core::Currency valor_antecipado;
    QString tipo_venda;
    core::Currency valor_pendente;
    int nro_itens = 0, nro_itens_cancelados = 0; // active (4) and cancelled (2) item rows
    int id_garcom_abertura = 0;
    core::Currency valor_sem_taxa; // active items whose product pays no service charge
    // The service charge the closing takes, on a map that shows it (0 where none is shown).
    core::Currency valor_servico;

    bool temVenda() const { return id_venda != 0; }
    // What the closing asks: the items and the service charge; and that less the advance payments.
    core::Currency valor_conta() const { return valor_venda + valor_servico; }
    core::Currency valor_a_pagar() const { return valor_pendente + valor_servico; }
};

// The sum of the active items of sale `venda` of company `empresa` (column or parameter names) whose product
// pays no service charge, as an expression; the map and the closing read it through this text.
QString sqlItensSemTaxa(const QString &venda, const QString &empresa);

// The text of the query (parameter `emp`: the company); a map may open it in its own grid model. The touch
// variant lists every active or reserved table, free or not, by its plain name, with the number and the
// sale's title as its tile text.
QString sqlVendasAbertas(bool touch = false);

// Every row for the company, tables first, then by number.
QList<LinhaVendaAberta> lerVendasAbertas(core::Connection &c, int id_empresa, bool touch = false);
// The row of that number and kind ('M' or 'C'); nothing when the map has no such row (a free table or comanda).
std::optional<LinhaVendaAberta> buscaVendaAberta(core::Connection &c, int id_empresa, int numero, const QString &tipo);
// The row of a sale; nothing when the sale is not on the map.
std::optional<LinhaVendaAberta> buscaVendaAbertaPorId(core::Connection &c, int id_empresa, int id_venda);
// A row read from a result of the query.
LinhaVendaAberta linhaVendaAberta(const core::Result &r, int linha);

} // namespace tables
