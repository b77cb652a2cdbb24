#pragma once
// The column-list templates of the back-office reports, declared from a table of columns: titles,
// an optional group with its footer sums, the totals, and at the foot of every page "Emitido em [Date],
// [Time|hh:nn]" with the page numbers. Texts wrap within their column, so a long name is shown whole and a row
// grows to hold it; an amount is set apart from a text that follows it.
#include "platform/reports/Report.h"

#include <QStringList>
#include <QVector>

#include <memory>

namespace backoffice {

struct ColunaRelatorio {
    QString titulo;
    QString campo;   // field of the row; or a text with [references] when it starts with '='
    double largura = 80;
    QString mascara; // e.g. "#,##0.00", "dd/mm/yyyy"
    bool direita = false;
    bool soma = false; // summed in the group and report footers
};

// The width of a product code column: a 13-digit bar code whole.
constexpr double LarguraCodigo = 84;

struct ModeloRelatorio {
    QString nome;            // template name
    QString titulo;          // may hold [variables]
    QStringList subtitulos;  // lines under the title
    QVector<ColunaRelatorio> colunas;
    QString campoGrupo;      // one group per value, empty for none
    QString cabecalhoGrupo;  // header text of the group ([references])
    QString rodapeGrupo;     // label of the group's sums ("SUB TOTAL")
    QStringList linhasRodapeGrupo; // more lines under the group's sums ([references], [COUNT])
    bool omiteRodapeUnico = false;
    QString rotuloTotal;     // label of the report's sums ("TOTAL:"); empty leaves the sums out
    QStringList linhasResumo; // more summary lines ([references])
    QString paginacao;       // "Página [PAGE#] de [TOTALPAGES#]" or empty, at the foot of the page
    bool bobina = false;     // 80 mm roll
    bool paisagem = false;
};

// The width the columns of a template may take.
double larguraModelo(const ModeloRelatorio &m);

// Declares the report over the source; the variables go into the report.
std::unique_ptr<reports::Report> montaRelatorio(const ModeloRelatorio &m, const reports::DataSource *dados,
                                                const QVariantMap &variaveis = {});

} // namespace backoffice
