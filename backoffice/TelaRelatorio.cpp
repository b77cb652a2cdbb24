/*
 * Turns a report query into something the user can see or keep: rows in a grid, a preview, or an
 * .xlsx file. abreConsulta runs the SQL on the shared connection and wraps the rows in a
 * RelatorioPronto that has no template. The caller must therefore fill `relatorio` before passing
 * it to mostraRelatorio, which dereferences it unchecked. The grid and spreadsheet functions need
 * just a data source, so they also work on rows without a template. The code edits and their
 * lookups serve the filter part of the screens and share the dialog service with the save prompt.
 */
#include "backoffice/TelaRelatorio.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/QueryDataSource.h"
#include "core/uBuscaRegistro.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"

#include <QHeaderView>

namespace backoffice {

void preencheGrade(QTableWidget *grade, const reports::DataSource *dados, const QVector<ColunaGrade> &colunas)
{
    // clear() removes the header items along with the cells, so the captions are set again on each
    // call. The column count comes first because labels are applied to existing columns.
    grade->clear();
    grade->setColumnCount(colunas.size());
    QStringList titulos;
    for (const ColunaGrade &c : colunas)
        titulos << c.titulo;
    grade->setHorizontalHeaderLabels(titulos);
    // A null source counts as zero rows: the old cells go, but the grid keeps its captions.
    const int linhas = dados ? dados->rowCount() : 0;
    grade->setRowCount(linhas);
    for (int i = 0; i < linhas; ++i)
        for (int j = 0; j < colunas.size(); ++j) {
            // A column's mask wins over the value's type. Without one, Currency and Quantity have
            // their own formatting, quantities with three decimals, and other types use QVariant's
            // text.
            const QVariant v = dados->value(i, colunas[j].campo);
            const QString texto = !colunas[j].mascara.isEmpty() ? reports::formatValue(v, colunas[j].mascara)
                                  : v.userType() == qMetaTypeId<core::Currency>() ? core::textoEscala(v.value<core::Currency>(), -1)
                                  : v.userType() == qMetaTypeId<core::Quantity>() ? v.value<core::Quantity>().toBr(3)
                                                                            : v.toString();
            grade->setItem(i, j, new QTableWidgetItem(texto));
        }
}

std::unique_ptr<RelatorioPronto> abreConsulta(const ConsultaRelatorio &q)
{
    auto r = std::make_unique<RelatorioPronto>();
    r->dados = std::make_unique<core::QueryDataSource>(core::conexao().exec(q.sql, q.params));
    return r;
}

void mostraRelatorio(const RelatorioPronto &r, const QString &titulo)
{
    reports::PreviewOptions o;
    o.title = titulo;
    o.job.title = titulo;
    mostraRelatorio(r, o);
}

void mostraRelatorio(const RelatorioPronto &r, reports::PreviewOptions o)
{
    // `o.sheet` is a bare pointer into this local, so the table must stay alive until showPreview
    // returns.
    const PlanilhaRelatorio planilha = planilhaRelatorio(r);
    o.sheet = planilha.tabela.get();
    o.sheetCaptions = planilha.titulos;
    reports::showPreview(r.relatorio->prepare(), o);
}

bool salvaPlanilha(const reports::DataSource &dados, const QStringList &campos, const QStringList &titulos,
                   const QString &nomeProposto)
{
    core::FileRequest req;
    req.title = QStringLiteral("Salvar planilha");
    req.proposed = nomeProposto;
    req.filter = QStringLiteral("Planilha Excel (*.xlsx)");
    req.save = true;
    std::optional<QString> arquivo = core::dialogs().chooseFile(req, nullptr);
    // A blank name counts as a cancel, and nothing is written.
    if (!arquivo || arquivo->trimmed().isEmpty())
        return false;
    QString nome = arquivo->trimmed();
    // The test ignores case: "VENDAS.XLSX" stays as typed, while "vendas.xls" becomes
    // "vendas.xls.xlsx".
    if (!nome.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        nome += QStringLiteral(".xlsx");
    reports::exportXlsx(dados, nome, campos, titulos);
    return true;
}

// `botao` and `rotulo` are outputs, overwritten with the new widgets. Nothing is connected here,
// so the caller wires the button's click. `pai` owns all three widgets.
QLineEdit *novoEditCodigo(QWidget *pai, const char *nome, QToolButton *&botao, QLabel *&rotulo, const char *nomeRotulo,
                          QGridLayout *grade, int linha)
{
    auto *ed = new QLineEdit(pai);
    ed->setObjectName(QLatin1String(nome));
    ed->setMaxLength(10);
    botao = new QToolButton(pai);
    botao->setText(QStringLiteral("..."));
    rotulo = new QLabel(pai);
    rotulo->setObjectName(QLatin1String(nomeRotulo));
    grade->addWidget(ed, linha, 0);
    grade->addWidget(botao, linha, 1);
    grade->addWidget(rotulo, linha, 2);
    return ed;
}

bool buscaCodigo(QWidget *dono, QLineEdit *ed, const QString &sql, const QVector<int> &visiveis, const QStringList &titulos,
                 const QString &where, int filtro, int largura, int altura)
{
    core::TfrmBuscaRegistro b(dono, sql, visiveis, titulos, filtro, 0, where, largura, altura);
    core::dialogs().exec(&b);
    // Tag 1 marks a confirmed choice; with another value the edit keeps its previous text.
    if (b.Tag != 1)
        return false;
    ed->setText(b.valor_retorno.toString());
    return true;
}

bool buscaCliente(QWidget *dono, QLineEdit *ed)
{
    // Positions 0 to 4 follow the order of the selected columns and pair with the five captions,
    // so a change to the select must be repeated in both lists.
    return buscaCodigo(dono, ed,
                       QStringLiteral("select cli_001, cli_002, cli_012, cli_013, fn_situacoes(sit_001) as situacao from clientes"),
                       {0, 1, 2, 3, 4},
                       {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"),
                        QStringLiteral("Telefone 2"), QStringLiteral("Status")},
                       QStringLiteral("emp_001 = %1").arg(core::RecProj().iEmp));
}

QStringList nomesMeses()
{
    return {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),    QStringLiteral("Abril"),
            QStringLiteral("Maio"),    QStringLiteral("Junho"),     QStringLiteral("Julho"),    QStringLiteral("Agosto"),
            QStringLiteral("Setembro"), QStringLiteral("Outubro"),  QStringLiteral("Novembro"), QStringLiteral("Dezembro")};
}

} // namespace backoffice
