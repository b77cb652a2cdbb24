#pragma once
// The held items of the older table map: a sale's items kept on this terminal (the written ones and the new
// ones), their detail lines and optionals, changed in memory and written to the sale in one transaction.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "tables/LancamentoItem.h"
#include "tables/RegrasMesa.h"
#include "tables/uControleMesaImpressaoCozinha.h"
#include "tables/uControleMesaItensAcoes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace core {
class Connection;
}

namespace tables {

// One row of the held list (cdsVendaItemLanc).
struct ItemRetido {
    int nro_item = 0;
    int id_material = 0;
    QString descricao;
    Quantity qtdevenda;
    Quantity qtdevenda_old;
    Quantity quantidade_impressao;
    Currency vlrvenda;
    Currency desconto;
    Currency desconto_perc;
    Currency acrescimo;
    Currency valor_total;
    QString observacao;
    int gar_001 = 0;
    int ite_013 = 0;
    QString tamanho;
    bool b_venda_tamanho = false;
    int item_fracionado = 0;
    bool b_70pc_valor_unit = false;
    int cod_status = 4;
    QString ite_011 = QStringLiteral("N"); // to print
    QString ite_008 = QStringLiteral("N"); // printed
    QDateTime data_hora_lancamento;
    int id_usuario_cancelamento = 0;
    QString justificativa_cancelamento;
    bool gravado = false;   // the row exists in vendaitem
    bool alterado = false;  // a written row changed here
};

// A new plain item for the held list.
struct NovoItemRetido {
    NovoItemMesa item;
    QString descricao;
    int ultimo_item = 0;    // the sale's highest item number in the database at lookup time
};

class ItensRetidos {
public:
    // Reloads the sale's active items and its optionals; nothing is held afterwards.
    void carrega(core::Connection &c, int id_empresa, int id_venda);
    void limpa();

    int id_empresa() const { return m_emp; }
    int id_venda() const { return m_venda; }
    // Rows shown (status 4), by item number.
    QList<ItemRetido> visiveis() const;
    const QList<ItemRetido> &linhas() const { return m_linhas; }
    const QList<OpcionalItem> &opcionais() const { return m_opcionais; }
    // Detail lines of the shown rows: the note ("Obs: ") then the optionals ("Opc: ").
    QList<DetalheItem> detalhes() const;
    // New rows or changes not yet written.
    bool pendentes() const;
    int ultimoItem() const;
    int maiorGrupo() const;

    // Grouping on: an equal shown whole row (product, unit price, no discount, size) takes the quantity and
    // the total. Otherwise a new row under max(ultimo_item, the list's last number) + 1, with the promotion
    // of the product, size and kind. Returns its item number.
    int insere(core::Connection &c, const core::Sessao &s, const NovoItemRetido &n, bool agrupar);
    // The parts of a fractional item under one new group. Returns their item numbers.
    QList<int> insereFracionado(core::Connection &c, const core::Sessao &s, const QString &tipo_venda,
                                const QVector<ItemFracionado> &itens, int id_garcom);

    // The shown rows as the item actions dialog reads them in its temporary mode.
    QList<ItemAcao> paraAcoes(const QString &tipo_venda) const;
    // Copies the dialog's confirmed result: cancel (the rows it cancelled, each with its whole fraction group),
    // note, discount, quantity (its item list), optionals (the whole optional list is replaced).
    // id_usuario: who confirmed the action (recorded as the canceller).
    void aplicaAcao(int modo, const QList<ItemAcao> &itens, const QList<OpcionalItem> &opcionais, int id_usuario = 0);
    // The shown rows for the production-print selection dialog, and its confirmed rows copied back (note,
    // quantity to print, printer and marks) by item number.
    QList<ItemImpressaoCozinha> paraImpressao() const;
    void aplicaImpressao(const QList<ItemImpressaoCozinha> &itens);
    // Additions from the optionals and totals, rounded half to even.
    void recalcula();

    // Writes the held rows (new ones inserted, changed ones updated; rows cancelled before they were ever
    // written are left out), the optional list when it changed, and, with marcarImpressao, every unprinted
    // item of the sale to print, in one transaction while the sale is open. A refusal of the database rolls
    // everything back and keeps the list as it was. False when the sale is no longer open.
    bool envia(core::Connection &c, bool marcarImpressao);

private:
    int m_emp = 0, m_venda = 0;
    QList<ItemRetido> m_linhas;
    QList<OpcionalItem> m_opcionais;
    bool m_opcionaisAlterados = false;
};

// The older map's actions, in the order of its rule table.
enum class AcaoMapaV1 { Abertura, PreFechamentoFechar, EnviarCozinha, Transferir, Juntar, PagamentoParcial, Reabrir,
                        Cancelar, InserirItem, AcoesItem, TransferenciaItem, Reservar, AlterarTitulo,
                        ClientesFracionado, Liberar };
constexpr int NumAcoesMapaV1 = 15;
using EstadosMapaV1 = std::array<EstadoAcao, NumAcoesMapaV1>;
// The row's status (nothing for an empty map), its kind, whether "Mesa" is checked, whether the sale has
// active items in the database and how many rows are held.
EstadosMapaV1 regrasMapaV1(std::optional<int> status, const QString &tipo, bool mesaMarcada, bool itensAtivos,
                           bool retidos);

// True when the text has a character that is not a digit 0 to 9.
bool IsAphaNumerico(const QString &texto);

} // namespace tables
