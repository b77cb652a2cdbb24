#pragma once
// A where clause built from conditions that carry their bound parameters. A query keeps its fixed text
// and takes a fresh filter on every run, so conditions never pile up over repeated runs.
#include "core/Database.h"

#include <QStringList>
#include <QVariant>

namespace backoffice {

class FiltroSql {
public:
    // Adds a condition with the parameters it names.
    FiltroSql &e(const QString &condicao, const core::Params &parametros = {});
    bool vazio() const { return m_condicoes.isEmpty(); }
    // "where a and b" ("where true" when empty).
    QString where() const;
    // " and a and b" (empty when there is no condition), to follow a fixed where clause.
    QString eTambem() const;
    const core::Params &parametros() const { return m_parametros; }
    // The given parameters followed by the filter's.
    core::Params com(core::Params base) const;

private:
    QStringList m_condicoes;
    core::Params m_parametros;
};

// The sale-kind filter of the reports: 0 all, 1..5 'M', 'D', 'B', 'C', 'P'.
QString letraTipoVenda(int indice);
void filtraTipoVenda(FiltroSql &f, int indice, const QString &coluna = QStringLiteral("v.ven_024"));

// The category filter: none selected (invalid), "(TODAS)" (empty text) or a category id.
struct SelecaoCategoria {
    bool selecionada = false;
    QVariant valor; // empty for "(TODAS)"
};
// A category id restricts the column to it; "(TODAS)" adds nothing; nothing selected adds "column > 0"
// only when exigeCategoria.
void filtraCategoria(FiltroSql &f, const SelecaoCategoria &s, const QString &coluna, bool exigeCategoria);

// The CTE `nome` (materialized, after the CTE `nome`_faixa of its bounds) of the `colunas` of the rows of
// `tabela` that meet `condicao` and whose key `chave` lies between the least and the greatest `coluna` of the
// materialized CTE `origem`. The sales or closings a day's items or a session's entries point at were written
// in the same days, so their keys are neighbours: read as one range of the key and joined by hash, they cost
// what they cost in a new database, not one descent of a key holding years of history per row. `origem` must
// be materialized, so that its bounds are taken from its rows and never by walking an index of the whole table.
QString cteVizinhos(const QString &nome, const QString &colunas, const QString &tabela, const QString &condicao,
                    const QString &chave, const QString &origem, const QString &coluna);

// The standing closings (`<prefixo>ev`: enc_001), their items (`<prefixo>ei`: enc_001, ite_001) and the sales not
// cancelled (`<prefixo>v`: `colunasVenda`, of `condicaoVenda` too when given) that the sale receipts of the
// materialized CTE `rc` point at, each by cteVizinhos, for the company of the parameter `empresa`.
QString ctesDosRecebimentos(const QString &prefixo, const QString &empresa, const QString &colunasVenda,
                            const QString &condicaoVenda = {});

} // namespace backoffice
