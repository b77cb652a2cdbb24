/*
 * Supplies the queries a sale's fiscal document is built from and writes the issued document's
 * results back to the sale's rows. The two row writers open no transaction themselves and throw
 * unless exactly one row was updated. GravarDocumentoNaVenda gives such writes their transaction:
 * the outcome runs first, the classification in a nested transaction inside it. Because both may
 * run again after a lost connection, the writers set plain values and add nothing to what is
 * stored.
 */
#include "fiscal/GravacaoFiscalVenda.h"

#include "core/Database.h"
#include "core/TravaFechamento.h"

#include <stdexcept>

namespace fiscal {

// colunas is pasted between "select" and a comma, so it must begin with whitespace and end without
// a comma.
QString SqlItensFiscaisVenda(const QString &colunas)
{
    // The lateral join takes at most one ibpt row, the lowest ibpt_001, so an NCM listed several
    // times cannot repeat the sale item. The company defaults apply only when no row matched: with
    // a state default of 18, a matched row whose aliqestadual is null still gives 0. An item with
    // a null sit_001 is left out too, since NOT IN then yields null.
    return QStringLiteral("\nselect") + colunas + QStringLiteral(R"(,
       case when t.ncm is not null then coalesce(t.aliqmunicipal, 0) else coalesce(e.aliqmunicipalpadrao, 0) end as "ALIQMUNICIPAL",
       case when t.ncm is not null then coalesce(t.aliqestadual, 0) else coalesce(e.aliqestadualpadrao, 0) end as "ALIQESTADUAL",
       case when t.ncm is not null then coalesce(t.aliqfednacional, 0) else coalesce(e.aliqfednacionalpadrao, 0) end as "ALIQFEDERAL"
  from vendaitem i
  join empresas e on e.emp_001 = i.emp_001
  join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001
  join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001
  left join lateral (select b.ncm, b.aliqmunicipal, b.aliqestadual, b.aliqfednacional
                       from ibpt b where b.ncm = m.ncm order by b.ibpt_001 limit 1) t on true
 where i.ven_001 = :VENDA and i.sit_001 not in (0, 1, 2, 3) and i.emp_001 = :EMPRESA
 order by i.ite_001)");
}

core::Params ParamsVenda(int venda, int empresa)
{
    return {{QStringLiteral("VENDA"), venda}, {QStringLiteral("EMPRESA"), empresa}};
}

QString SqlParcelasVenda()
{
    // id_creceber settles the order of receivables that share a due date.
    return QStringLiteral(R"(
select documento, data_vencimento, valor
  from creceber
 where id_empresa = :EMPRESA and id_venda = :VENDA
 order by data_vencimento, id_creceber)");
}

void GravarTributosItem(core::Connection &c, int venda, int empresa, const TributosItemVenda &t)
{
    // TributosDoItem leaves either CST or CSOSN null; writing both clears a code left from the
    // other tax regime.
    const core::Params p = {{QStringLiteral("VENDA"), venda},
                            {QStringLiteral("EMPRESA"), empresa},
                            {QStringLiteral("ITEM"), t.nItem},
                            {QStringLiteral("CST"), t.cst},
                            {QStringLiteral("CSOSN"), t.csosn},
                            {QStringLiteral("ORIGEM"), t.origem},
                            {QStringLiteral("PICMS"), QVariant::fromValue(t.pICMS)},
                            {QStringLiteral("VICMS"), QVariant::fromValue(t.vICMS)},
                            {QStringLiteral("PISCST"), t.pisCst},
                            {QStringLiteral("PPIS"), QVariant::fromValue(t.pPIS)},
                            {QStringLiteral("VPIS"), QVariant::fromValue(t.vPIS)},
                            {QStringLiteral("COFCST"), t.cofinsCst},
                            {QStringLiteral("PCOF"), QVariant::fromValue(t.pCOFINS)},
                            {QStringLiteral("VCOF"), QVariant::fromValue(t.vCOFINS)},
                            {QStringLiteral("MOD"), t.modalidade},
                            {QStringLiteral("CFOP"), t.cfop},
                            {QStringLiteral("REDBC"), QVariant::fromValue(t.redBc.roundTo(4))},
                            {QStringLiteral("REDBCST"), QVariant::fromValue(t.redBcSt.roundTo(4))}};
    const core::Result r = c.exec(QStringLiteral("update vendaitem set cst_consumidor = :CST, cso_codigo = :CSOSN, orm_codigo = :ORIGEM, "
                                                 "icms_perc = :PICMS, icms_valor = :VICMS, pis_codigo_saida = :PISCST, pis_perc = :PPIS, "
                                                 "pis_valor = :VPIS, cof_codigo_saida = :COFCST, cofins_perc = :PCOF, cofins_valor = :VCOF, "
                                                 "mod_codigo = :MOD, cfop_consumidor = :CFOP, redbasecalcicms = :REDBC, "
                                                 "redbasecalcst = :REDBCST "
                                                 "where ven_001 = :VENDA and emp_001 = :EMPRESA and ite_001 = :ITEM"),
                                  p);
    // Zero rows means nItem has no matching ite_001 in this sale; going on would leave that item
    // unclassified unnoticed.
    if (r.rowsAffected() != 1)
        throw std::runtime_error(QStringLiteral("Item %1 da venda %2 não encontrado.").arg(t.nItem).arg(venda).toStdString());
}

void GravarCodigoFiscalPagamento(core::Connection &c, int encerramento, int empresa, int item, int sfiCodigo)
{
    const core::Result r = c.exec(QStringLiteral("update encerravendaitem set sfi_codigo = :SFI "
                                                 "where enc_001 = :ENC and emp_001 = :EMPRESA and ite_001 = :ITEM"),
                                  core::Params{{QStringLiteral("SFI"), sfiCodigo},
                                               {QStringLiteral("ENC"), encerramento},
                                               {QStringLiteral("EMPRESA"), empresa},
                                               {QStringLiteral("ITEM"), item}});
    if (r.rowsAffected() != 1)
        throw std::runtime_error(QStringLiteral("Pagamento %1 do encerramento %2 não encontrado.").arg(item).arg(encerramento).toStdString());
}

QString GravarDocumentoNaVenda(core::Connection &c, const std::function<void()> &situacao, const std::function<void()> &dados,
                               const QString &prefixoDados)
{
    QString erroDados;
    try {
        core::transacaoFechamento(c, [&] {
            // This body may run a second time; a text kept from the first run would report a
            // refusal the second did not have.
            erroDados.clear();
            situacao();
            if (!dados)
                return;
            try {
                // The nested transaction confines a refusal to the classification, so the outcome
                // written just before survives it.
                c.transaction(dados);
            } catch (const core::DbError &e) {
                // A lost connection or a conflict concerns the outer transaction as well, so it
                // must leave this handler instead of being returned as a refusal text.
                if (core::conexaoPerdida(e) || e.isConflict())
                    throw;
                erroDados = prefixoDados + e.message();
            }
        }, true);
    } catch (const std::exception &e) {
        // A DbError gives its message(); another exception, such as the row writers'
        // runtime_error, gives its UTF-8 what() text.
        const auto *db = dynamic_cast<const core::DbError *>(&e);
        throw DocumentoNaoGravado(db ? db->message() : QString::fromUtf8(e.what()));
    }
    return erroDados;
}

} // namespace fiscal
