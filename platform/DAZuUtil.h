#pragma once
// Text helpers of the printed fiscal documents: Brazilian number masks, padding, word wrap, dates,
// file names and the document formatters. Widths count characters, never UTF-8 bytes, and no
// result depends on the process locale.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform {

// Number masks of the form [prefix literal] pattern [suffix literal], the pattern made of "0", "#",
// "," (thousands grouping, anywhere in the integer part) and "." (decimal point): ",0.00",
// "-,0.00", "+,0.00", ",0.000", ",0.0000", "0", "000,000,000". Output uses "," for decimals and
// "." for thousands. An empty mask means ",0.00". Doubles are taken through their 15-significant-
// digit decimal text and rounded half away from zero (2.675 with two decimals gives "2,68").
QString FormatFloatBr(double valor, const QString &mascara = QString());
// The same for an exact fixed-point value: raw / 10^escala (e.g. a Currency's raw with escala 4).
QString FormatDecimalBr(qint64 raw, int escala, const QString &mascara = QString());
// The same for a wide fixed-point value (the report layer's values).
QString FormatEscaladoBr(__int128 raw, int escala, const QString &mascara = QString());
// "0" for fewer than one decimal, else ",0." (or "0." without thousands) followed by that many zeros.
QString FloatMask(int casasDecimais, bool separadorMilhar = true);

// Left-aligned in width columns, cut to its first width characters when longer.
QString PadRight(const QString &texto, int largura, QChar preencher = QLatin1Char(' '));
// Right-aligned in width columns, cut to its first width characters when longer.
QString PadLeft(const QString &texto, int largura, QChar preencher = QLatin1Char(' '));
// Centred in width columns (the odd fill character goes to the right), cut when longer.
QString PadCenter(const QString &texto, int largura, QChar preencher = QLatin1Char(' '));
// The text cut to width characters, then every separator widened into fill characters so that the
// line fills width columns (the leftmost gaps take the remainder); without a separator the text is
// padded on the right.
QString PadSpace(const QString &texto, int largura, const QString &separador = QStringLiteral("|"),
                 QChar preencher = QLatin1Char(' '));
// Lines of at most colunas characters, broken at blanks (a word longer than a line is cut); the
// text's own line breaks are kept. Lines are joined with "\n".
QString QuebraLinhas(const QString &texto, int colunas);

// "dd/mm/yyyy hh:nn:ss"; empty for an invalid date-time.
QString FormatDateTimeBr(const QDateTime &dataHora);
// "dd/mm/yyyy"; empty for an invalid date.
QString FormatDateBr(const QDate &data);

// The folder with a trailing "/" (empty stays empty).
QString PathWithDelim(const QString &pasta);
// Full file name: the custom name when given, else the default one; the extension is appended when the
// name has none; a name without a folder goes into the folder given.
QString DefinirNomeArquivo(const QString &pasta, const QString &nomePadrao, const QString &nomePersonalizado = QString(),
                           const QString &extensao = QString());
// The text without one trailing line break ("\r\n", "\n", "\r" or the break given).
QString RemoverQuebraLinhaFinal(const QString &texto, const QString &quebra = QString());

// Document formatters; a text of the wrong length comes back as given.
QString FormatarCNPJ(const QString &cnpj);   // 99.999.999/9999-99
QString FormatarCPF(const QString &cpf);     // 999.999.999-99
QString FormatarCNPJouCPF(const QString &documento);
QString FormatarCEP(const QString &cep);     // 99999-999
QString FormatarCEP(int cep);
QString FormatarFone(const QString &fone);   // (99)9999-9999 or (99)99999-9999
// The state registration with the usual grouping of the state given; others come back as digits.
QString FormatarIE(const QString &ie, const QString &uf);

} // namespace platform
