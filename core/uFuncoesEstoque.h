#pragma once
// Stock movement: the one operation every stock change goes through, and the cost and margin
// helpers that come with it. Each call is atomic: one transaction, or a savepoint inside the
// caller's transaction (members of a combo and ingredients run in nested savepoints).
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace core {

class Connection;

// The moment of a movement meaning "now" (the date origin's next day). An invalid date-time means
// "now" too.
QDateTime DataMovimentoAgora();
bool EhDataMovimentoAgora(const QDateTime &data);

struct MovimentoProduto {
    int id_produto = 0;               // product ("M") or ingredient (any other kind)
    Quantity quantidade;              // positive
    QString tipo_mov;                 // "E" adds; anything else subtracts
    QString observacao;
    int id_usuario = 0;               // 0: the session's user
    int id_venda = 0;                 // 0 or less: none (NULL)
    int id_vendaitem = 0;             // 0 or less: none (NULL)
    QString tipo_item_mov = QStringLiteral("M");
    bool movimenta_composicao = false;
    int id_fornecedor = 0;            // 0 or less: none (NULL)
    Currency valor_custo;             // unit cost of an entry, 0 for none
    Currency valor_venda;             // unit sale price, 0 for none
    QDateTime data_movimento;         // invalid or DataMovimentoAgora(): the terminal's clock now
    bool atualiza_preco_venda = false;
    bool atualiza_custo = true;       // a cost above 0 becomes the product's cost (false: only recorded)
    bool combo = false;               // move the combo's members instead of the product
    int id_setor_movimento = 0;       // sector whose balance moves
    int id_setor_destino = 0;         // recorded only
};

// Writes the movement row(s), keeps the sector balances, updates price and cost as asked, expands a
// combo into its members and a product into its ingredients. Throws DbError; nothing is left
// written when it fails. The products and ingredients it moves are locked first, by id.
void InserirMovimentoProduto(Connection &c, const Sessao &s, const MovimentoProduto &m);

// Several movements in one transaction (a sale's items), with every product and ingredient they move locked
// first, by id: two transactions moving the same products in another order wait at their first lock instead
// of on each other.
void InserirMovimentosProdutos(Connection &c, const Sessao &s, const QList<MovimentoProduto> &movimentos);

// Locks, for the rest of the caller's transaction and in one order (products by id, then ingredients by id),
// the products the movements move (a combo's members in place of the combo) and the ingredients they take.
void TravaProdutosEstoque(Connection &c, int id_empresa, const QList<MovimentoProduto> &movimentos);

// The same, with the arguments in the order the screens pass them.
void InserirMovimentoProduto(Connection &c, const Sessao &s, int id_produto, Quantity quantidade,
                             const QString &tipo_mov, const QString &observacao, int id_usuario, int id_venda,
                             int id_vendaitem, const QString &tipo_item_mov, bool movimenta_composicao,
                             int id_fornecedor, Currency valor_custo, Currency valor_venda,
                             const QDateTime &data_movimento, bool atualiza_preco_venda, bool combo,
                             int id_setor_movimento, int id_setor_destino);

// Margin in percent of a sale price over a total cost, to the cent (the total cost above 0).
Currency MargemLucro(Currency venda, Currency custoTotal);
// Margin of one product from its sale price and its costs (own cost plus ingredients).
void AtualizaMargemMaterial(Connection &c, const Sessao &s, int id_material);
// Ingredient cost and margin of every product made with the ingredient.
void AtualizaPrecoCustoMaterialPelaComposicao(Connection &c, const Sessao &s, int id_composicao);
// Cost of the ingredients of one unit of the product (0 without ingredients).
Currency ObterCustoComposicao(Connection &c, const Sessao &s, int id_material);

} // namespace core
