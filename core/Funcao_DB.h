#pragma once
// SQL helpers shared by every screen and operation. Each takes its connection; the overloads without one
// use the program's shared connection (core::conexao()). Outside text is always bound as a parameter.
#include "core/AppContext.h"
#include "core/Database.h"

#include <QDateTime>
#include <QVariant>

namespace core {

class ClientDataSet;

// A query object bound to the connection (the caller owns it).
std::unique_ptr<Query> CriaUniQuery(Connection &c);
// Clears the query and gives it the text as its only statement.
void PreparaQuerySQL(Query &q, const QString &sql);
// PreparaQuerySQL, binds params, opens; true when the result holds a row (the cursor stays on the first row).
bool ExecutaConsultaSQL(Query &q, const QString &sql, const Params &params = {});

// Runs a statement; returns the number of rows affected.
qint64 ExecutaComandoSQL(Connection &c, const QString &sql);
qint64 ExecutaComandoSQL(const QString &sql);
// Binds `parametros` by position of the distinct names' first appearance: a list binds element i to
// parameter i; a single value binds the first parameter.
qint64 ExecutaComandoSQL(Connection &c, const QString &sql, const QVariant &parametros);
qint64 ExecutaComandoSQL(const QString &sql, const QVariant &parametros);

// First field of the first row. True when a row came back; with `aviso` a missing row shows
// "<nome_registro> não encontrada(o)!". On no row: text becomes empty, the variant invalid, the others stay.
bool BuscaCampo(Connection &c, QString &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
bool BuscaCampo(Connection &c, double &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
bool BuscaCampo(Connection &c, int &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
bool BuscaCampo(Connection &c, QVariant &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
bool BuscaCampo(Connection &c, QDateTime &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
bool BuscaCampo(Connection &c, bool &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});
// Money read exactly (an addition to the six: numeric columns never go through double).
bool BuscaCampo(Connection &c, Currency &campo, const QString &sql, const QString &nome_registro = {},
                bool aviso = false, const Params &params = {});

template <typename T>
bool BuscaCampo(T &campo, const QString &sql, const QString &nome_registro = {}, bool aviso = false,
                const Params &params = {})
{
    return BuscaCampo(conexao(), campo, sql, nome_registro, aviso, params);
}

// Next id of a table within a company: the column's maximum plus one (1 for none). Passing a literal
// digit as the company column and the same number as the id ("1"/1) counts over the whole table;
// `filtro` narrows the count further. Identifiers and the filter come from the program, never from input.
// The number handed out is also recorded, so two terminals asking at once never get the same one.
int NovoId(Connection &c, const QString &tabela, const QString &nome_campo_chave, int id_empresa,
           const QString &nome_campo_id_empresa, const QString &filtro = {});
int NovoId(const QString &tabela, const QString &nome_campo_chave, int id_empresa,
           const QString &nome_campo_id_empresa, const QString &filtro = {});
// Next key of a table without a company column: over the whole table, recorded as NovoId records it.
int NovoIdTabela(Connection &c, const QString &tabela, const QString &nome_campo_chave);
// Next delivery order number (`venda.ven_029` of the company's sales of kind 'D'), reserved as NovoId reserves,
// so Sincrolar and the delivery editor writing at once never take the same number.
int NovoNumeroDelivery(Connection &c, int id_empresa);
// Next value of a database sequence.
int NovoId(Connection &c, const QString &sequencial);

// The server's current date and time, to the whole second.
QDateTime DataServer(Connection &c);

// True when a row of the table matches every column = value pair and the extra condition
// (program text beginning with its own " AND ").
bool Exists_Record(Connection &c, const QString &Tabela, const QStringList &Campo, const QVariantList &Valor,
                   const QString &condicao = {});
// The SQL text Exists_Record runs, line by line.
QStringList Exists_Record_SQL(const QString &Tabela, const QStringList &Campo, const QString &condicao);

// Inserts every row of the dataset; true when the last insert affected a row (false for no rows).
bool insereClientDataSet(Connection &c, const ClientDataSet &ds, const QString &tabela);
QString insereClientDataSet_SQL(const ClientDataSet &ds, const QString &tabela);

} // namespace core
