#pragma once
// Shared utility functions: tax ids, receipt text fitting, number and text clean-up, lists, folders,
// the terminal's identity, the audit trail and the dated text log.
#include "core/Currency.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>

namespace core {

class Connection;
class ClientDataSet;

bool Valida_CNPJ(const QString &text);
bool Valida_CPF(const QString &text);

// Item text broken into receipt lines: the first line is `anterior` + the first `largura` characters
// padded + `posterior`; each further line starts with CR LF and is indented under the description.
QString QuebraLinhaItemCupom(const QString &texto_item, int largura_ajuste, const QString &texto_anterior,
                             const QString &texto_posterior);
// "E" left-aligned, "D" right-aligned, "C" centred (odd fill goes right); then cut to the width.
QString AcertaTexto(const QString &texto, const QString &Direcao, int Quantidade, QChar CaracterPreenchimento = QLatin1Char(' '));

// Value for SQL text: point as decimal separator, given decimals.
QString FormataVlrSQL(Currency valor, int CasasDecimais);
// Text in the terminal's locale ("1.234,5") to SQL text ("1234.50"); empty for text that is not a number.
QString FormataVlrSQL(const QString &valor, int CasasDecimais);
// Digits of the text laid into an edit mask ('9' takes the next digit; stops when digits run out).
QString Ajusta_Valor_Mask(const QString &texto, const QString &mascara);

QString ApenasNumero(const QString &text);
inline QString ApenasNumeros(const QString &text) { return ApenasNumero(text); }
// True when the text holds a character other than digits, '*', ',', CR or backspace.
bool AphaNumerico(const QString &text);
QString EliminaSepMilhar(const QString &text);
QString ReplicarCaracter(QChar c, int count);
// Replaces until no occurrence is left; a replacement containing what it replaces is applied once.
QString ReplaceChar(const QString &text, const QString &what, const QString &by);
bool Empty(const QString &text);
QString Rtrim(const QString &text);
QString Ltrim(const QString &text);
QString Alltrim(const QString &text);
QStringList QuebraStringEmStringList(const QString &text, const QString &separador);
QString StringListToString(const QStringList &list, bool quebraLinha, const QString &separador = QStringLiteral(","));
QString IntArrayToString(const QVector<int> &values, const QString &separador = QStringLiteral(","));
bool IsNumberInArray(int value, const QVector<int> &values);
bool InteiroNoConjunto(int value, std::initializer_list<int> values);
// Destination emptied, then one row per source row with the fields copied by name.
void CopiaClientDataSet(const ClientDataSet &origem, ClientDataSet &destino);
QString FormataMinutos(unsigned minutos);
int HoraParaMin(const QString &hhmm);
// Names of the files matching a path with a pattern ("/dir/*.xml").
QStringList GetFileList(const QString &pathWithPattern);
// Version of one of the system's programs (its own version for this program; empty otherwise).
QString GetFileVersion(const QString &path);
// Creates the folder with its parents; throws when it still does not exist.
void criarDiretorio(const QString &dir);
QString FormatarCaminhoDir(const QString &path);
// The terminal's identity: the full host name, upper-cased.
QString NomeDoTerminal();
// First IPv4 address of a host; for "localhost", the address of this computer's own name.
QString GetIP(const QString &host);

// Audit row: who, what, which table and company (numbers given as text).
void Auditoria(Connection &c, const QString &usuario, const QString &operacao, const QString &descricao,
               const QString &tabela, const QString &empresa, const QString &tipo, const QString &descricao2 = {});
// Appends one line to the day's "ServerSAT_ddmmyyyy.log" in the folder (throws on I/O errors).
void GravarLog(const QString &Diretorio, const QString &Prefixo, const QString &Texto);

} // namespace core

// The settings-file functions (LerStringConfig, GravaStringConfig, ...) belong with these utilities.
#include "core/uFuncoesConfig.h"
