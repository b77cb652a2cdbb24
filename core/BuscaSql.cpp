/*
 * Turns a typed search text into an SQL fragment plus a bound parameter, with the comparison
 * chosen by the column's type number through tipoBusca. It also reads boolean terminal settings,
 * where a failure gives the default.
 */
#include "core/BuscaSql.h"

#include "core/AppContext.h"
#include "core/uFuncoesConfig.h"

#include <QLocale>
#include <QRegularExpression>

namespace core {

TipoBusca tipoBusca(unsigned t)
{
    switch (t) {
    case 20: case 21: case 23: case 700: case 701: case 1700:
        return TipoBusca::Numero;
    case 25: case 1042: case 1043: case 18: case 19:
        return TipoBusca::Texto;
    default:
        return TipoBusca::Outro;
    }
}

std::optional<QString> CondicaoBusca(const QString &coluna, unsigned tipoColuna, const QString &texto,
                                     const QString &prefixo, Params &params, bool semAcento)
{
    // The column name goes into the SQL text itself, as a name cannot be bound, so its form is
    // checked first. Dots are allowed, as in "c.nome".
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (!nome.match(coluna).hasMatch())
        throw DbError(QStringLiteral("Nome de campo inválido: %1").arg(coluna));
    switch (tipoBusca(tipoColuna)) {
    case TipoBusca::Numero: {
        const QString t = texto.trimmed();
        bool ok = false;
        const double d = QLocale().toDouble(t, &ok);
        std::optional<Currency> v = Currency::parse(t);
        if (!ok && !v)
            return std::nullopt;
        // The text is refused only when both readers fail; the double is used only when
        // Currency::parse gives nothing.
        if (!v)
            v = Currency::fromDouble(d);
        params.append({QStringLiteral("numero"), QVariant::fromValue(*v)});
        return QStringLiteral(" and %1= :numero ").arg(coluna);
    }
    case TipoBusca::Texto:
        // Only the typed text is escaped. The prefix goes in as it is, so a "%" there makes the
        // search match anywhere in the column.
        params.append({QStringLiteral("busca"), QVariant(prefixo + escapeLike(texto) + QLatin1Char('%'))});
        // Accents are removed on both sides, or an accented search text would miss plain values.
        if (semAcento)
            return QStringLiteral(" and upper(unaccent(%1::text)) like upper(unaccent(:busca)) ").arg(coluna);
        return QStringLiteral(" and upper(%1) like upper(:busca) ").arg(coluna);
    case TipoBusca::Outro:
        params.append({QStringLiteral("busca"), QVariant(texto)});
        return QStringLiteral(" and %1= :busca ").arg(coluna);
    }
    return std::nullopt;
}

QString arquivoConfigTerminal()
{
    return appPath(QStringLiteral("CONF/CONFIGURACAO.XML"));
}

bool lerConfigTerminal(const QString &chave, bool padrao)
{
    try {
        return LerBooleanConfig(chave, arquivoConfigTerminal(), padrao);
    } catch (const std::exception &) {
        return padrao;
    }
}

} // namespace core
