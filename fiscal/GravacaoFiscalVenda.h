#pragma once
// The fiscal classification an issued document gives back to its sale's rows: each item's tax codes and
// rates, and each payment's fiscal code. Run inside the caller's write-back transaction.
#include "core/Currency.h"
#include "core/Database.h"
#include "dfe_base/dznConversao.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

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

// An issued document (or an accepted cancellation) that its sale could not be given.
class DocumentoNaoGravado : public std::runtime_error {
public:
    explicit DocumentoNaoGravado(const QString &motivo) : std::runtime_error(motivo.toStdString()), motivo(motivo) {}
    QString motivo; // the database's (or the lost lock's) text
};

// An issued document written on its sale in one transaction of the closing, run again on a fresh connection
// (the closing locks held on it taken again) after a lost one, so both steps must leave what they leave when
// run twice. `situacao` (the outcome: key, number, moment, the sale's pending key cleared) must be written;
// `dados` (the classification of items and payments, may be empty) refused by the database goes back alone and
// its text, after `prefixoDados`, is returned (empty when written). When the outcome still cannot be written it
// throws DocumentoNaoGravado: the sale's pending key stays for the recovery.
QString GravarDocumentoNaVenda(core::Connection &c, const std::function<void()> &situacao, const std::function<void()> &dados,
                               const QString &prefixoDados);

} // namespace fiscal
