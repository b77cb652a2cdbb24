/*
 * Copies an already read tax table into the database and counts the rows inserted and updated.
 * Each record is looked up by its code, then updated or inserted with a key from NovoIdTabela, all
 * on the connection that holds the transaction. Progress is reported from inside that transaction,
 * after each record.
 */
#include "core/ImportacaoIBPT.h"

#include "core/Currency.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"

namespace core {

namespace {

// Trims the left side only: "  ab " gives "ab ". Text made only of blanks gives an empty string,
// since the index stops at the size.
QString removeBrancosIniciais(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

ResultadoImportacaoIBPT ImportaTabelaIBPT(Connection &c, const platform::TabelaIBPT &tabela,
                                          const std::function<void(int, int)> &progresso)
{
    ResultadoImportacaoIBPT r;
    const int total = tabela.registros.size();
    // All work inside must use c, including the key reservation, so that it belongs to this
    // transaction.
    c.transaction([&] {
        for (int i = 0; i < total; ++i) {
            const platform::RegistroIBPT &reg = tabela.registros.at(i);
            // These values are common to both statements. The description is added in each branch
            // because its trimming differs, and the id only where a row is inserted.
            Params p{{QStringLiteral("ncm"), reg.codigo},
                     {QStringLiteral("ex"), reg.ex},
                     {QStringLiteral("tabela"), reg.tipo},
                     {QStringLiteral("nac"), QVariant::fromValue(Currency::fromString(reg.aliqNacional))},
                     {QStringLiteral("imp"), QVariant::fromValue(Currency::fromString(reg.aliqImportado))},
                     {QStringLiteral("est"), QVariant::fromValue(Currency::fromString(reg.aliqEstadual))},
                     {QStringLiteral("mun"), QVariant::fromValue(Currency::fromString(reg.aliqMunicipal))}};
            // Asked again for each record, so a code repeated in the file is inserted the first
            // time and updated the next, and its last record wins.
            const bool existe =
                c.exec(QStringLiteral("select 1 from ibpt where ncm = :ncm limit 1"), Params{{QStringLiteral("ncm"), reg.codigo}})
                    .rowCount()
                > 0;
            if (existe) {
                p << qMakePair(QStringLiteral("descricao"), QVariant(reg.descricao.trimmed().left(255).toUpper()));
                // Adds affected rows, not records: a code held by three rows raises the count by
                // 3, so the two totals together can exceed the number of records.
                r.atualizados += c.exec(QStringLiteral("update ibpt set descricao = :descricao, ex = :ex, tabela = :tabela, "
                                                       "aliqfednacional = :nac, aliqfedimportado = :imp, "
                                                       "aliqestadual = :est, aliqmunicipal = :mun where ncm = :ncm"),
                                        p)
                                     .rowsAffected();
            } else {
                p << qMakePair(QStringLiteral("descricao"),
                               QVariant(removeBrancosIniciais(reg.descricao).left(255).toUpper()))
                  << qMakePair(QStringLiteral("id"),
                               QVariant(NovoIdTabela(c, QStringLiteral("ibpt"), QStringLiteral("ibpt_001"))));
                // The key is drawn only in this branch, so updates use up no numbers.
                r.inseridos += c.exec(QStringLiteral("insert into ibpt (ibpt_001, ncm, descricao, ex, tabela, aliqfednacional, "
                                                     "aliqfedimportado, aliqestadual, aliqmunicipal) values (:id, :ncm, "
                                                     ":descricao, :ex, :tabela, :nac, :imp, :est, :mun)"),
                                      p)
                                   .rowsAffected();
            }
            // The callback is optional and gets a count starting at 1. Reaching total means the
            // last record was written, not yet that the transaction was committed.
            if (progresso)
                progresso(i + 1, total);
        }
    });
    return r;
}

} // namespace core
