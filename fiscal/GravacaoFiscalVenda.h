#pragma once
// The fiscal classification an issued document gives back to its sale's rows: each item's tax codes and
// rates, and each payment's fiscal code. Run inside the caller's write-back transaction.
#include "core/Currency.h"

#include <QString>
#include <QVariant>

namespace core { class Connection; }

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

// The sale item `nItem` of the sale; raises when the item does not exist.
void GravarTributosItem(core::Connection &c, int venda, int empresa, const TributosItemVenda &t);
// The payment row `item` of the closing; raises when it does not exist.
void GravarCodigoFiscalPagamento(core::Connection &c, int encerramento, int empresa, int item, int sfiCodigo);

} // namespace fiscal
