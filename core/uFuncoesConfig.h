#pragma once
// The key/value settings files (the terminal settings and the printer layout files): one row per key with
// the columns NOME, NUMERO, TEXTO, LOGICO and DATA, in the client-dataset packet format.
// The free functions open the file afresh on every call and upper-case the key first.
#include "core/DataPacket.h"

#include <QString>

namespace core {

// The five columns of a settings file.
QVector<CampoPacket> camposConfig();
// An empty settings table (the five columns, no rows).
DataPacket novoPacketConfig();

// Readers: the value of the key's column, or Default when the file is missing or the key has no row.
// A damaged file throws PacketError.
QString LerStringConfig(const QString &Campo, const QString &CaminhoXML, const QString &Default);
int LerIntegerConfig(const QString &Campo, const QString &CaminhoXML, int Default);
double LerFloatConfig(const QString &Campo, const QString &CaminhoXML, double Default);
// A row whose LOGICO is null reads false.
bool LerBooleanConfig(const QString &Campo, const QString &CaminhoXML, bool Default);

// Writers: set the key's column (adding the row) and save the file. The file must exist (PacketError
// "No fields defined" otherwise). GravaStringConfig with an empty or blank value deletes the key's row;
// 0 and false are written as values.
void GravaStringConfig(const QString &Campo, const QString &Valor, const QString &CaminhoXML);
void GravaIntegerConfig(const QString &Campo, int Valor, const QString &CaminhoXML);
void GravaBooelanConfig(const QString &Campo, bool Valor, const QString &CaminhoXML);

// Keys whose value is a secret (activation codes, passwords, client secrets): TEXTO holds the value
// protected for this machine. A value kept in the clear by an older file is read and rewritten protected;
// one protected on another machine reads as Default.
QString LerStringConfigSegredo(const QString &Campo, const QString &CaminhoXML, const QString &Default);
void GravaStringConfigSegredo(const QString &Campo, const QString &Valor, const QString &CaminhoXML);

// Creates the file holding an empty settings table when it does not exist (its folder is created too).
void CriaArquivoConfig(const QString &CaminhoXML);

// NUMERO as an integer: rounded to the nearest, halves to even.
int numeroParaInteiro(double numero);

} // namespace core
