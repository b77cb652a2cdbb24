#pragma once
// Rules of the tools beside the product list, without widgets: the copy of a product, the bulk price
// readjustment and the price import of a loaded spreadsheet list.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/SessaoOperacao.h"

#include <QList>
#include <QString>

#include <optional>

namespace registers {

// The select of the product lookups (code, description, category, [stock of the product's own sector,] unit,
// price; then status and company for the condition).
QString sqlBuscaProdutoAtivo(bool comEstoque);

// ---- Product duplication ----

struct Duplicacao {
    QString codigo, descricao;
    core::Quantity estoque;
    core::Currency custo, venda, margem;
};

// The proposed code: the company's highest product id + 1.
QString codigoProposto(core::Connection &c, int id_empresa);
// The checks before the copy, in order; the message of the first that fails.
std::optional<QString> verificaDuplicacao(core::Connection &c, int id_empresa, const Duplicacao &d);
// Writes the copy of the product in one transaction: the row (every column of the source's, with the new id,
// the typed values, creation user and server time), its ingredient links and optionals of the company and
// the stock row of its sector. Returns the new id; nothing is written when any step fails.
int duplicaProduto(core::Connection &c, const core::Sessao &s, int id_origem, const Duplicacao &d);

// ---- Bulk price readjustment ----

enum class OpcaoReajuste { Venda = 0, Prazo, Custo, VendaPeloCusto, PrazoPeloCusto, CustoMantendoMargem };

struct LinhaReajuste {
    bool marcado = true;
    int mat_001 = 0, emp_001 = 0;
    QString cod_ref, descricao;
    core::Currency valor_custo, valor_venda, valor_venda2, margem;
    core::Currency valor_custo_reajustado, valor_venda_reajustado, valor_prazo_reajustado;
};

struct FiltroReajuste {
    QString codigo;       // empty: every code
    int categoria = 0;    // 0: "(TODAS)"
    bool somenteAtivos = true;
};

// The factor of an "Ajuste" percentage: 1 + ajuste / 100.
core::Currency fatorReajuste(core::Currency ajuste);
// The proposed values of the option (rounded to two decimals).
void propoeReajuste(LinhaReajuste &l, OpcaoReajuste opcao, core::Currency fator);
// The company's products of the filter, ordered by description, proposed and ticked.
QList<LinhaReajuste> listaReajuste(core::Connection &c, int id_empresa, const FiltroReajuste &f, OpcaoReajuste opcao,
                                   core::Currency ajuste);
// Which "Novo" columns the option shows: cost, sale, credit.
struct ColunasReajuste {
    bool custo = false, venda = false, prazo = false;
};
ColunasReajuste colunasReajuste(OpcaoReajuste opcao);
// The confirmation's checks over the ticked rows; the first refusal's message.
std::optional<QString> verificaReajuste(const QList<LinhaReajuste> &linhas, OpcaoReajuste opcao);
// Writes every ticked row in one transaction; returns how many were written.
int gravaReajuste(core::Connection &c, int id_empresa, const QList<LinhaReajuste> &linhas);

// ---- Spreadsheet price import ----

struct LinhaImportacao {
    QString codigo, descricao, categoria, unidade;
    double quantidade = 0; // the sheet's quantity column, shown only
    core::Currency valor;
    QString status;
};

// A row whose description starts with "Z -" or "Z-" (any case) inactivates the product.
bool desativaPelaDescricao(const QString &descricao);
// Applies the list to the company's products by code, in one transaction.
void importaPrecos(core::Connection &c, int id_empresa, const QList<LinhaImportacao> &linhas);

} // namespace registers
