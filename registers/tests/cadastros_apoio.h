#pragma once
// Helpers of the register tests: two companies, the ribbon's list arguments, rows and values.
#include "core/RegistroTelas.h"
#include "core/tests/forms_apoio.h"
#include "core/uMenu.h"
#include "registers/Telas.h"
#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace cadastros {

using apoio::db;
using apoio::valor;

// Empties the register tables and leaves companies 1 and 2, each with its stock sector 1, and user 10
// logged in company 1.
inline void prepara()
{
    db().execRaw(QStringLiteral(
        "truncate table adquirentes, pos, despesas, formapgto, condicaopagamentoparcela, condicaopagamento, conta, "
        "movimentocontacorrente, contacorrente, materiais_composicao, setor_estoque_composicao, composicao, "
        "setor_estoque, opcional, categoria, fornecedor, reserva_id cascade"));
    apoio::limpa();
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    db().execRaw(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao) values "
                                "(1, 1, 'ALMOXARIFADO'), (1, 2, 'ALMOXARIFADO')"));
    apoio::insere({10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1")});
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    core::limpaRegistroTelas();
    registers::registraTelas();
}

// The ribbon entry that opens the class.
inline core::ItemMenu itemDoMenu(const QString &classe)
{
    for (const core::ItemMenu &i : core::itensMenu())
        if (i.tela == classe)
            return i;
    ADD_FAILURE() << "no ribbon entry for " << classe.toStdString();
    return {};
}

// The arguments the main form gives the screen (the company condition completed with the session's company).
inline core::ArgumentosTela argumentos(const QString &classe)
{
    core::ArgumentosTela a = itemDoMenu(classe).args;
    if (!a.lista.filtroWhere.isEmpty())
        a.lista.filtroWhere += QString::number(core::RecProj().iEmp);
    return a;
}

inline void exec(const QString &sql, const core::Params &p = {})
{
    db().exec(sql, p);
}

} // namespace cadastros
