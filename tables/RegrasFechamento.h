#pragma once
// The payment checks of a closing's confirmation: the amount received against the total, and which
// payment form and which single line give the change.
#include "core/Currency.h"

#include <QList>
#include <QString>

namespace tables {

// A payment line of the closing screen.
struct LinhaPagamento {
    int id_formapgto = 0;
    QString descricao;
    core::Currency valor;
    bool dinheiro = false;   // the form's cash mark
    bool antecipado = false; // an advance payment's line
    bool fiado = false;      // credit-account form
    int id_conta = 0;
    QString nro_autorizacao;
};

struct ChecagemPagamento {
    bool aceito = false;
    QString mensagem;       // the refusal's text
    int id_forma_troco = 0; // 0: no change
    int linha_troco = -1;   // the one line that carries the change (-1: none)
};

// Checks the amount received and places the change. With a change, the cash line (the first line with
// the cash mark) gives the change form; without one, or with too little cash, only the company flag
// `permite_troco_todas_formas` lets another form give it (the first line worth more than the change). A
// credit-account line never gives the change.
// Exactly one line carries the change: the first line of the change form, not an advance line, worth at
// least the change; when there is none, the first line of that form worth at least the change.
ChecagemPagamento verificaPagamento(const QList<LinhaPagamento> &linhas, core::Currency valor, core::Currency troco,
                                    bool permite_troco_todas_formas);

// True when the change carried by this line is netted on its own cash entry (a cash line typed at the
// closing); otherwise the line's entry keeps its whole amount and the change leaves the drawer as a cash
// movement of its own.
inline bool trocoNaPropriaLinha(const LinhaPagamento &l)
{
    return l.dinheiro && !l.antecipado;
}

} // namespace tables
