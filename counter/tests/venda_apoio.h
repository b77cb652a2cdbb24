/*
 * Puts the test database into a known state before a test and gives the tests short ways to read
 * it back. The fixture's SetUp checks its temporary folder, then criaFixture empties and refills
 * the tables, creates the users and opens Ana's session in company 10. Afterwards a test compares
 * query results as one string through linhas and the message texts through mensagens. The database
 * connection is shared and keeps its rows between tests, so a derived fixture must call this SetUp
 * before adding rows of its own.
 */
#pragma once
// Fixture of the sale dialog tests: companies 10 and 20 with their size names; products with and without
// sizes and prices; users with and without the seller role; customers; held sales of both kinds; checkout
// sales with a cancelled item and with a three-flavour group; a settings file of its own.
#include "core/Database.h"
#include "core/Projeto.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace venda {

inline core::Connection &db() { return testsupport::db(); }

// These constants repeat ids written as literals in the SQL of criaFixture; change both together
// or the tests will look for rows that do not exist.
constexpr int EMP = 10, EMP2 = 20;
constexpr int ANA = 1, BRUNO = 2, CARLA = 3, DANI = 4, SUPERVISOR = 5; // Bruno and Carla are sellers
// PIZZA has its prices by size and 0 as its plain price, BRINDE has no positive price at all, and
// PIZZA_FILIAL exists in company 20 alone.
constexpr int PIZZA = 100, REFRIGERANTE = 101, BRINDE = 102, ARROZ = 103, PIZZA_FILIAL = 200;
constexpr int JOSE = 12, LUCIA = 13;
// Checkout sales in progress: 30 holds the cancelled item, 31 the pizza split into three parts.
constexpr int VENDA_ITENS = 30, VENDA_FRACIONADA = 31;

// Can run repeatedly on the same database, because it deletes what it inserts and recreates its
// trigger. Items are deleted before their sales and products, and the companies last, so dependent
// rows go first.
inline void criaFixture()
{
    apoio::limpa();
    // The rows include near misses: customer 12 exists in both companies, sale 7 is held in
    // company 20, and sale 8 is in status 0 while its neighbours are held in 21. Amounts add up:
    // item 3 of sale 30 is 2 x 25.00 - 5.00 = 45.00, and the pizza parts are 0.333 + 0.333 + 0.334
    // = 1.000. The trigger makes an item update fail when its cancellation reason is 'FALHA NO
    // BANCO', so a test can provoke a database error in the middle of an operation.
    db().execRaw(QStringLiteral(R"(
delete from vendaitem; delete from venda; delete from materiais; delete from desc_tamanho_material;
delete from clientes; delete from bairro; delete from cidades where cid_001 = 9001;
delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003, taxadeliverypadrao) values
  (10, 'RESTAURANTE', 'RESTAURANTE', 4.00), (20, 'FILIAL', 'FILIAL', 6.00);
insert into desc_tamanho_material (id_empresa, tamanho_p, tamanho_m, tamanho_g, tamanho_gg, tamanho_extra) values
  (10, 'BROTO', 'MÉDIA', 'GRANDE', 'GIGANTE', 'FAMÍLIA'), (20, 'P', 'M', 'G', 'GG', 'EXTRA');
insert into materiais (mat_001, emp_001, mat_003, tamanho_padrao, b_venda_tamanho, valor_tam_p, valor_tam_m,
                       valor_tam_g, valor_tam_gg, valor_tam_extra, mat_008, valor_tabela2, valor_atacado) values
  (100, 10, 'PIZZA CALABRESA', 'G', true, 30.00, 0, 45.00, 55.00, null, 0, 0, 0),
  (101, 10, 'REFRIGERANTE', null, false, 0, 0, 0, 0, 0, 6.50, null, 0),
  (102, 10, 'BRINDE', null, false, 0, 0, 0, 0, 0, 0, -1.00, 0),
  (103, 10, 'ARROZ 5KG', null, false, 0, 0, 0, 0, 0, 25.90, 27.50, 22.00),
  (200, 20, 'PIZZA DA FILIAL', 'M', true, 20.00, 30.00, 40.00, 50.00, 60.00, 10.00, 0, 0);
insert into cidades (cid_001, cid_002, est_001) values (9001, 'SUMARÉ', 35);
insert into bairro (bai_001, emp_001, bai_002, bai_003) values (1, 10, 'CENTRO', 7.50);
insert into clientes (cli_001, emp_001, cli_002, cli_004, cli_012, cep_004, cli_008, cli_009, cep_003, cidade_desc,
                      cep_002, cli_007, bai_001, cid_001, pontos_atuais, sit_001) values
  (12, 10, 'JOSE DA SILVA', '529.982.247-25', '3232-1000', 'RUA DAS FLORES', '120', 'APTO 3', 'CENTRO', 'CAMPINAS',
   '13010-000', 'PERTO DA PRAÇA', 1, null, 40, 4),
  (13, 10, 'LUCIA SOUZA', '', '3232-2000', 'AVENIDA BRASIL', '9', null, 'JARDIM', null, null, null, null, 9001, 0, 4),
  (14, 10, 'JOAO INATIVO', null, null, null, null, null, null, null, null, null, null, null, 0, 3),
  (12, 20, 'JOSE DA FILIAL', null, null, 'RUA DA FILIAL', null, null, null, null, null, null, null, null, 0, 4);
insert into venda (ven_001, emp_001, ven_024, sit_001, cli_001, nome_cliente, ven_009, terminal_abertura) values
  (1, 10, 'B', 21, 0, 'PRIMEIRA', 10.00, 'CAIXA1'), (2, 10, 'B', 21, 0, 'SEGUNDA', 20.00, 'CAIXA1'),
  (3, 10, 'B', 21, 0, 'TERCEIRA', 30.00, 'CAIXA1'),
  (4, 10, 'P', 21, 0, 'PDV UM', 40.00, 'CAIXA2'), (5, 10, 'P', 21, 0, 'PDV DOIS', 50.00, 'CAIXA2'),
  (6, 10, 'P', 21, 0, 'PDV TRES', 60.00, 'CAIXA2'),
  (7, 20, 'B', 21, 0, 'DA FILIAL', 70.00, 'CAIXA9'), (8, 10, 'B', 0, 0, 'EM DIGITACAO', 80.00, 'CAIXA1'),
  (20, 10, 'B', 1, 12, null, 5.00, null), (21, 10, 'P', 1, 12, null, 5.00, null), (22, 10, 'P', 2, 12, null, 5.00, null),
  (30, 10, 'P', 0, 0, null, 0, 'CAIXA2'), (31, 10, 'P', 0, 0, null, 0, 'CAIXA2');
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, sit_001,
                       item_fracionado, id_usuario_cancelamento, justificativa_cancelamento) values
  (10, 30, 1, 101, 2, 6.50, 13.00, 0, 0, 4, 0, null, null),
  (10, 30, 2, 103, 1, 25.90, 25.90, 0, 0, 2, 0, 1, 'LANCADO ERRADO'),
  (10, 30, 3, 103, 2, 25.00, 45.00, 5.00, 0, 4, 0, null, null),
  (10, 30, 4, 101, 1, 6.50, 6.50, 0, 0, 4, 0, null, null),
  (10, 31, 1, 101, 1, 6.50, 6.50, 0, 0, 4, 0, null, null),
  (10, 31, 2, 100, 0.333, 45.00, 15.00, 0, 0, 4, 1, null, null),
  (10, 31, 3, 100, 0.333, 45.00, 15.00, 0, 0, 4, 1, null, null),
  (10, 31, 4, 100, 0.334, 45.00, 15.00, 0, 0, 4, 1, null, null),
  (10, 31, 5, 103, 1, 25.90, 25.90, 0, 0, 4, 0, null, null);
create or replace function fn_teste_falha_vendaitem() returns trigger language plpgsql as $$
begin
  if new.justificativa_cancelamento = 'FALHA NO BANCO' then
    raise exception 'gravação recusada pelo banco';
  end if;
  return new;
end $$;
drop trigger if exists tg_teste_falha_vendaitem on vendaitem;
create trigger tg_teste_falha_vendaitem before update on vendaitem for each row execute function fn_teste_falha_vendaitem();
)"));
    apoio::insere({ANA, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana")});
    apoio::insere({BRUNO, QStringLiteral("Bruno"), QStringLiteral("BRUNO"), QStringLiteral("bru"), true, 4, false,
                   {QStringLiteral("b_funcao_vendedor")}});
    apoio::insere({CARLA, QStringLiteral("Carla"), QStringLiteral("CARLA"), QStringLiteral("car"), true, 4, false,
                   {QStringLiteral("b_funcao_vendedor")}});
    // Dani has the same seller right as Bruno and Carla, but 3 where they have 4, so the right
    // alone does not put her among the sellers.
    apoio::insere({DANI, QStringLiteral("Dani"), QStringLiteral("DANI"), QStringLiteral("dan"), true, 3, false,
                   {QStringLiteral("b_funcao_vendedor")}});
    apoio::insere({SUPERVISOR, QStringLiteral("Sara"), QStringLiteral("SARA"), QStringLiteral("sup")});
    // The session comes last, once Ana's user row and company 10 exist.
    apoio::sessao(ANA, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
}

// Base of the dialog tests: the fixture, a settings file in a temporary application folder, scripted dialogs.
// The rows of a query, fields joined by '|' and rows by ';'.
inline QString linhas(core::Connection &c, const QString &sql)
{
    // Values are compared as the text the database gives, so the scale of a column shows: 3 units
    // may read "3.000". Without an "order by" in the query the order of the rows is not fixed. No
    // rows give an empty string.
    const core::Result r = c.exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList campos;
        for (int k = 0; k < r.columnCount(); ++k)
            campos << r.field(i, k).asString();
        out << campos.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}
// Reads through the shared connection; pass a connection to the other form to read from a
// different one.
inline QString linhas(const QString &sql)
{
    return linhas(db(), sql);
}

// The texts of the message boxes shown, in order.
inline QStringList mensagens(const testsupport::ScriptedDialogs &d)
{
    // Other dialogs that were shown are skipped, so a test can compare the messages alone even
    // when pickers opened in between.
    QStringList out;
    for (const testsupport::ShownDialog &s : d.shown())
        if (s.kind == testsupport::ShownDialog::Message)
            out << s.text;
    return out;
}

// The test framework builds a new object for each test, so the folder and the scripted dialogs
// start fresh while the database is refilled by SetUp.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves this function at once, before the database is touched.
        ASSERT_TRUE(pasta.valida());
        criaFixture();
    }

    // Holds the settings file, so settings written by a test do not reach the next one. Tests may
    // also place files here, such as pictures for a screen.
    testsupport::PastaAplicacao pasta;
    // Answers the dialogs the code opens, in the order the answers were queued, and records what
    // was shown.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace venda
