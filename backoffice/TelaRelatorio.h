#pragma once
// Pieces the report screens share: the grid filled from a query's rows, the preview of a ready report,
// the spreadsheet written to a file chosen in the save dialog, and the customer/supplier code edits.
#include "backoffice/RelatorioVendas.h"
#include "platform/reports/Output.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QToolButton>

namespace backoffice {

struct ColunaGrade {
    QString titulo;
    QString campo;
    QString mascara; // empty: the value as text
};

// The grid shows the rows of the source (read-only, one line a row); nullptr clears it.
void preencheGrade(QTableWidget *grade, const reports::DataSource *dados, const QVector<ColunaGrade> &colunas);

// Runs the query on the program's connection; the rows with no template yet.
std::unique_ptr<RelatorioPronto> abreConsulta(const ConsultaRelatorio &q);

// Prepares the report and shows it in the preview under the title, its rows offered as a spreadsheet under
// the columns' captions.
void mostraRelatorio(const RelatorioPronto &r, const QString &titulo);
void mostraRelatorio(const RelatorioPronto &r, reports::PreviewOptions o);

// Asks where to save (through the dialog service) and writes the rows with the column titles as an .xlsx;
// false when the user cancelled.
bool salvaPlanilha(const reports::DataSource &dados, const QStringList &campos, const QStringList &titulos,
                   const QString &nomeProposto);

// A code edit (ten digits) with its search button and name label in a row of the grid.
QLineEdit *novoEditCodigo(QWidget *pai, const char *nome, QToolButton *&botao, QLabel *&rotulo, const char *nomeRotulo,
                          QGridLayout *grade, int linha);

// The lookup dialog over the select, shown through the dialog service; the chosen id goes into the edit.
bool buscaCodigo(QWidget *dono, QLineEdit *ed, const QString &sql, const QVector<int> &visiveis, const QStringList &titulos,
                 const QString &where, int filtro = 1, int largura = 800, int altura = 500);

// The lookup over the company's customers ("Código", "Cliente", "Telefone 1", "Telefone 2", "Status").
bool buscaCliente(QWidget *dono, QLineEdit *ed);

// The month names "Janeiro" ... "Dezembro".
QStringList nomesMeses();

} // namespace backoffice
