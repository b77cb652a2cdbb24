#pragma once
// The fiscal classification an issued document gives back to its sale's rows: each item's tax codes and
// rates, and each payment's fiscal code. Run inside the caller's write-back transaction.
#include "core/Currency.h"
#include "core/Database.h"
#include "dfe_base/dznConversao.h"

#include <QString>
#include <QVariant>

namespace fiscal {

struct TributosItemVenda {
    int nItem = 0;
    QVariant cst;   // ICMS CST text in the normal regime, else null
    QVariant csosn; // CSOSN text under Simples Nacional, else null
    QString origem;
    core::Currency pICMS, vICMS;
    QString pisCst;
    core::Currency pPIS, vPIS;
    QString cofinsCst;
    core::Currency pCOFINS, vCOFINS;
    int modalidade = 0;
    QString cfop;
    core::Currency redBc, redBcSt;
};

// An issued document's item (NF-e/NFC-e or CF-e: the same tax group names) as its sale item keeps it.
template <typename Det>
TributosItemVenda TributosDoItem(const Det &d, bool regimeNormal, int nItem, int modalidade, core::Currency redBc,
                                 core::Currency redBcSt)
{
    TributosItemVenda t;
    t.nItem = nItem;
    t.cst = regimeNormal ? QVariant(dfe::CSTICMSToStr(d.Imposto.ICMS.CST)) : QVariant();
    t.csosn = regimeNormal ? QVariant() : QVariant(dfe::CSOSNIcmsToStr(d.Imposto.ICMS.CSOSN));
    t.origem = dfe::OrigToStr(d.Imposto.ICMS.orig);
    t.pICMS = d.Imposto.ICMS.pICMS;
    t.vICMS = d.Imposto.ICMS.vICMS;
    t.pisCst = dfe::CSTPISToStr(d.Imposto.PIS.CST);
    t.pPIS = d.Imposto.PIS.pPIS;
    t.vPIS = d.Imposto.PIS.vPIS;
    t.cofinsCst = dfe::CSTCOFINSToStr(d.Imposto.COFINS.CST);
    t.pCOFINS = d.Imposto.COFINS.pCOFINS;
    t.vCOFINS = d.Imposto.COFINS.vCOFINS;
    t.modalidade = modalidade;
    t.cfop = d.Prod.CFOP;
    t.redBc = redBc;
    t.redBcSt = redBcSt;
    return t;
}

// The query of a sale's live items (parameters VENDA and EMPRESA, aliases i, e, m, u) with the given
// columns, followed by the approximate-tax rates of the product's NCM (the company's defaults without
// one): ALIQMUNICIPAL, ALIQESTADUAL, ALIQFEDERAL.
QString SqlItensFiscaisVenda(const QString &colunas);

// The parameters VENDA and EMPRESA of a sale's queries.
core::Params ParamsVenda(int venda, int empresa);

// The sale's receivables (documento, data_vencimento, valor) by due date (parameters VENDA, EMPRESA).
QString SqlParcelasVenda();

// The sale item `nItem` of the sale; raises when the item does not exist.
void GravarTributosItem(core::Connection &c, int venda, int empresa, const TributosItemVenda &t);
// The payment row `item` of the closing; raises when it does not exist.
void GravarCodigoFiscalPagamento(core::Connection &c, int encerramento, int empresa, int item, int sfiCodigo);

} // namespace fiscal
