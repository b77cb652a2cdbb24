#pragma once
// Rows of the customer-side registers for the tests: companies, cities, neighbourhoods, customers, sales.
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"
#include "core/uMenu.h"
#include "testsupport/ScriptedDialogs.h"

namespace clientes_apoio {

using apoio::db;
using apoio::valor;

// Empties the tables these registers write (in an order the delete guards accept) and logs a user with the
// customer permission into company 1.
inline void limpa()
{
    apoio::limpa();
    db().execRaw(QStringLiteral(
        "delete from vendaitem; delete from venda; delete from creceber; delete from movimentocontacliente; "
        "delete from materiais; delete from clientes; delete from bairro; delete from convenio; delete from ceps; "
        "update empresas set cid_001 = null; delete from cidades; delete from reserva_id"));
    apoio::insere({10, QStringLiteral("Maria"), QStringLiteral("MARIA"), QStringLiteral("x"), true, 4, false,
                   {QStringLiteral("b_acesso_clientes")}});
    apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
}

inline void insereCidade(int id, const QString &nome, int estado)
{
    db().exec(QStringLiteral("insert into cidades (cid_001, cid_002, est_001) values (:id, :n, :e)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("n"), nome}, {QStringLiteral("e"), estado}});
}

inline void insereBairro(int id, int emp, const QString &nome, const QString &taxa = QStringLiteral("5.00"), int sit = 4)
{
    db().exec(QStringLiteral("insert into bairro (bai_001, emp_001, bai_002, bai_003, sit_001) "
                             "values (:id, :emp, :n, cast(:t as numeric), :s)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("n"), nome},
                           {QStringLiteral("t"), taxa}, {QStringLiteral("s"), sit}});
}

inline void insereCliente(int id, int emp, const QString &nome, const QString &doc = {})
{
    db().exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_004) values (:id, :emp, :n, :d)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("n"), nome},
                           {QStringLiteral("d"), doc.isEmpty() ? QVariant() : QVariant(doc)}});
}

inline void insereVenda(int id, int emp, int cliente)
{
    db().exec(QStringLiteral("insert into venda (ven_001, emp_001, cli_001) values (:id, :emp, :c)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("c"), cliente}});
}

// The texts of the message boxes shown so far, in order.
inline QStringList mensagens(const testsupport::ScriptedDialogs &d)
{
    QStringList l;
    for (const auto &s : d.shown())
        if (s.kind == testsupport::ShownDialog::Message)
            l << s.text;
    return l;
}

// The ribbon's arguments of a list screen, as the menu passes them (the company id appended).
inline core::ArgumentosTela argumentosDoMenu(const QString &classe)
{
    for (const core::ItemMenu &i : core::itensMenu())
        if (i.tela == classe) {
            core::ArgumentosTela a = i.args;
            if (!a.lista.filtroWhere.isEmpty())
                a.lista.filtroWhere += QString::number(core::RecProj().iEmp);
            return a;
        }
    return {};
}

} // namespace clientes_apoio
