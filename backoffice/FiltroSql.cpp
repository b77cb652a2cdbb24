/*
 * Gathers SQL conditions and their bound values side by side, so the text and the parameters of a
 * query grow together. A caller adds conditions directly or through the sale-kind and category
 * helpers, places where() or eTambem() in the query and runs it with com() of the same filter. The
 * CTE builders stand apart: they return SQL text and bind nothing.
 */
#include "backoffice/FiltroSql.h"

namespace backoffice {

FiltroSql &FiltroSql::e(const QString &condicao, const core::Params &parametros)
{
    // The parentheses keep an "or" inside one condition from mixing with the "and" that joins
    // them.
    m_condicoes << QLatin1Char('(') + condicao + QLatin1Char(')');
    m_parametros += parametros;
    return *this;
}

QString FiltroSql::where() const
{
    return m_condicoes.isEmpty() ? QStringLiteral("where true")
                                 : QStringLiteral("where ") + m_condicoes.join(QStringLiteral(" and "));
}

QString FiltroSql::eTambem() const
{
    return m_condicoes.isEmpty() ? QString() : QStringLiteral(" and ") + m_condicoes.join(QStringLiteral(" and "));
}

core::Params FiltroSql::com(core::Params base) const
{
    base += m_parametros;
    return base;
}

QString letraTipoVenda(int indice)
{
    static const char *letras[] = {"", "M", "D", "B", "C", "P"};
    // Index 3 gives "B"; 0, 6 or -1 give an empty text, which filtraTipoVenda takes as no
    // restriction.
    return indice >= 1 && indice <= 5 ? QString::fromLatin1(letras[indice]) : QString();
}

void filtraTipoVenda(FiltroSql &f, int indice, const QString &coluna)
{
    const QString letra = letraTipoVenda(indice);
    if (!letra.isEmpty())
        f.e(coluna + QStringLiteral(" = :tipo_venda"), {{QStringLiteral("tipo_venda"), letra}});
}

void filtraCategoria(FiltroSql &f, const SelecaoCategoria &s, const QString &coluna, bool exigeCategoria)
{
    if (!s.selecionada) {
        if (exigeCategoria)
            f.e(QStringLiteral("coalesce(%1, 0) > 0").arg(coluna));
        return;
    }
    // exigeCategoria has no effect from here on, so "(TODAS)" also keeps the rows without a
    // category.
    if (s.valor.isNull() || s.valor.toString().isEmpty())
        return;
    f.e(coluna + QStringLiteral(" = :id_categoria"), {{QStringLiteral("id_categoria"), s.valor.toInt()}});
}

// Origin keys 100 and 105 make the CTE hold every matching row from 100 to 105, even those the
// origin does not name, so the query must still join on the key. An empty origin gives null bounds
// and no rows.
QString cteVizinhos(const QString &nome, const QString &colunas, const QString &tabela, const QString &condicao,
                    const QString &chave, const QString &origem, const QString &coluna)
{
    // The least and the greatest value in one pass over `origem`.
    return QStringLiteral("%1_faixa as (select min(%7) as menor, max(%7) as maior from %6), "
                          "%1 as materialized (select %2 from %3 where %4 and %5 between (select menor from %1_faixa) "
                          "and (select maior from %1_faixa))")
        .arg(nome, colunas, tabela, condicao, chave, origem, coluna);
}

QString ctesDosRecebimentos(const QString &prefixo, const QString &empresa, const QString &colunasVenda,
                            const QString &condicaoVenda)
{
    const QString emp = QStringLiteral("emp_001 = :") + empresa;
    QString venda = emp;
    // Joined without parentheses between two "and"s, so a condition containing "or" must bring its
    // own.
    if (!condicaoVenda.isEmpty())
        venda += QStringLiteral(" and ") + condicaoVenda;
    // The text has no leading "with" and follows rc, which must expose id_encerravenda and
    // id_venda. The items are not tested for sit_001, so those of other closings drop out only
    // when joined to the closings.
    return cteVizinhos(prefixo + QStringLiteral("ev"), QStringLiteral("enc_001"), QStringLiteral("encerravenda"),
                       emp + QStringLiteral(" and sit_001 = 1"), QStringLiteral("enc_001"), QStringLiteral("rc"),
                       QStringLiteral("id_encerravenda")) +
           QStringLiteral(", ") +
           cteVizinhos(prefixo + QStringLiteral("ei"), QStringLiteral("enc_001, ite_001"), QStringLiteral("encerravendaitem"), emp,
                       QStringLiteral("enc_001"), QStringLiteral("rc"), QStringLiteral("id_encerravenda")) +
           QStringLiteral(", ") +
           cteVizinhos(prefixo + QStringLiteral("v"), colunasVenda, QStringLiteral("venda"), venda + QStringLiteral(" and sit_001 <> 2"),
                       QStringLiteral("ven_001"), QStringLiteral("rc"), QStringLiteral("id_venda"));
}

} // namespace backoffice
