#pragma once
// Advance payments of an open table or comanda: each one is a cash entry of the open register and a
// row of `venda_pag_antecipado` (4 active, 2 deleted), written together.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace core {
class Connection;
}

namespace tables {

struct PagamentoAntecipado {
    int id = 0;
    int id_formapgto = 0;
    QString forma;       // for_002
    core::Currency valor;
    QDateTime data_hora;
    QString observacao;
    QString responsavel; // usu_002 of the row's user
    int id_caixa = 0, id_caixaitem = 0;
};

// The active advance payments of a sale, ordered by id.
QList<PagamentoAntecipado> pagamentosAntecipados(core::Connection &c, int id_empresa, int id_venda);
// Their sum (0 when none).
core::Currency somaAntecipado(core::Connection &c, int id_empresa, int id_venda);

struct NovoAntecipado {
    int id_venda = 0;
    int id_caixa = 0;
    int id_formapgto = 0;
    core::Currency valor;
    QString observacao;
    QString rotulo;      // the sale's label, part of the cash entry's note
    int id_usuario = 0;
};

// The incoming cash entry (classified 'V') and the row pointing at that very entry, in one transaction;
// returns the row's id.
int gravaPagamentoAntecipado(core::Connection &c, const core::Sessao &s, const NovoAntecipado &p);

// The reversing cash entry (outgoing, classified 'E') and status 2 with the authorising user, in one
// transaction. False (nothing written) when the payment is not an active one of the company.
bool excluiPagamentoAntecipado(core::Connection &c, const core::Sessao &s, int id_caixa, int id_pagamento,
                               int id_usuario, const QString &mesa_comanda);

} // namespace tables
