#pragma once
// Scale load files: the Toledo MGV6 item file and the Filizola Smart item file, their export from the
// company's products, and the readable form of a serial scale's raw answer.
#include "core/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QWidget;

namespace core {

class Connection;
class Result;

// One product as the scale files read it.
struct ItemBalanca {
    QString codigo;          // PLU known to the scale
    QString descricao;
    Currency valor_unitario; // per kilogram or per unit
    int departamento = 0;
    int dias_validade = 0;
    QString unidade;         // "KG": sold by weight
};

// A load file's text and the products left out because a number did not fit its field
// (one "codigo - descricao" entry each).
struct ArquivoBalanca {
    QString texto;
    QStringList recusados;
};

// The products of an open result with the columns codigo, descricao, valor_unitario, departamento,
// dias_validade and unidade, from its first row.
QVector<ItemBalanca> ItensBalanca(Result &query);

// MGV6 item file ("ITENSMGV.txt"): 258 characters and CR LF per product.
ArquivoBalanca GeraArquivoItensBalancaMGV6(const QVector<ItemBalanca> &itens);
// Smart item file ("CADTXT.txt"): 39 characters and CR LF per product.
ArquivoBalanca GeraArquivoItensBalancaSmartRDC360(const QVector<ItemBalanca> &itens);

// The products of the company marked for export to the scales.
QVector<ItemBalanca> ProdutosExportacaoBalanca(Connection &c, int id_empresa);

// Asks for the file (the function gets the proposed name and returns the chosen path, empty when
// cancelled; by default a save dialog), writes the file of the maker ("T" MGV6, "F" Smart) in
// Windows-1252 and tells the outcome through the dialog service.
using EscolheArquivo = std::function<QString(const QString &nomeProposto)>;
void ExportaArquivoBalanca(Connection &c, int id_empresa, const QString &letra, QWidget *parent = nullptr,
                           EscolheArquivo escolhe = {});

// A serial scale's raw answer as readable text: printable characters followed by a blank, any other
// byte as "#<code> ".
QString ConverteRespostaBalanca(const QByteArray &resposta);

} // namespace core
