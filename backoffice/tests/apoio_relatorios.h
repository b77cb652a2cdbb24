/*
 * Loads a known month into the test database and gives the report tests a way to read a produced
 * report as text. A test calls preparaMes first: it empties the tables, creates the users and the
 * logged-in session, inserts the sales and cash data, and registers the back office's screens.
 * Report output is then checked by exporting it to a temporary PDF and reading that back through
 * the external pdftotext program, which must be installed. The PrintTo overloads make failed
 * comparisons readable.
 */
#pragma once
// The fixture month of the report tests (March 2026, company 1): closed, open and cancelled sales of every
// kind with SAT and NFC-e keys, items with discounts and surcharges, a waiter, a seller and a courier,
// couverts, a tip, advance payments, two cash sessions (sale 1 has entries in both), payables paid and
// open, a launched purchase invoice and authorised and cancelled outgoing invoices.
#include "backoffice/Telas.h"
#include "core/Currency.h"
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"
#include "platform/reports/Output.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds PrintTo through the namespace of the argument's type. QString lives in the
// global namespace and Currency in core, so each overload has to stay in its own place.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
namespace core {
// Four decimals are printed so that a difference such as 2.5000 against 2.5001 is visible in the
// failure message.
inline void PrintTo(const Currency &c, std::ostream *os) { *os << c.toString(4).toStdString(); }
} // namespace core

namespace relatorios {

using apoio::db;

// Sends the text as it is, with no parameters, and one string may hold several statements
// separated by semicolons.
inline void exec(const QString &sql) { db().execRaw(sql); }

// The order matters. The tables are emptied first so that the fixed ids can be inserted again on
// each call, and the users must exist before the large script refers to them. Company 1 must exist
// too: it is not inserted here, and the update of its commission would silently change no row
// without it.
inline void preparaMes()
{
    // `cascade` also empties the tables that refer to these through foreign keys, so rows left by
    // another test cannot block the truncate.
    exec(QStringLiteral(
        "truncate table venda, vendaitem, caixa, caixaitem, encerravenda, encerravendaitem, trocogarcom, "
        "venda_pag_antecipado, cpagar, nota_entrada, nota_saida, clientes, categoria, materiais, fornecedor, "
        "setor_estoque_material, formapgto, cfop, mesa cascade"));
    apoio::limpa();
    // The second company reuses ids of the first on purpose of contrast: sale 1 is worth 50 in
    // company 1 and 70 in company 2. A query or join that leaves out the company gives 120 or
    // duplicated rows instead of 50.
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    // Of the users inserted here, MARIA is the one given the reports permission, and she is also
    // the user of the session opened below.
    apoio::insere({10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1"), true, 4, false,
                   {QStringLiteral("b_permite_relatorios")}});
    // The waiter of sale 1's items, with a commission of 5 set in the script below. Sale 2's items
    // have no waiter, so reports by waiter also meet null.
    apoio::insere({11, QStringLiteral("JOAO GARCOM"), QStringLiteral("JOAO"), QStringLiteral("segredo1")});
    apoio::insere({12, QStringLiteral("PEDRO VENDEDOR"), QStringLiteral("PEDRO"), QStringLiteral("segredo1")});
    // The courier of sale 2, the one sale of kind 'D'. The other sales have a null courier.
    apoio::insere({13, QStringLiteral("CARLOS ENTREGADOR"), QStringLiteral("CARLOS"), QStringLiteral("segredo1")});
    // Inserted without a permission, for tests that need a user who is refused.
    apoio::insere({14, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"), QStringLiteral("segredo1")});
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    // Values sit on the edges of the month. Sale 2 falls on 31 March at 23:59:59 and counts; sale
    // 6 falls on 1 April at 00:00 and does not, so company 1's closed sales in March come to 50 +
    // 30 = 80, not 179. Sale 1 is paid in two parts, 30 in cash session 1 and 20 in session 2, so
    // a join through the sessions meets it twice. The payables paid are 12 + 8 = 20, with 40 still
    // open. Lookup rows come before the sales that refer to them.
    exec(QStringLiteral(
        "update empresas set comissao_vendedor = 10 where emp_001 = 1;"
        "update usuarios set comissao = 5 where usu_001 = 11;"
        "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'BEBIDAS'), (2, 1, 'LANCHES'), (1, 2, 'OUTRA');"
        "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, id_situacao) values "
        "  (1, 1, 'DISTRIBUIDORA SUL', 'DISTRIBUIDORA SUL LTDA', 4);"
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, mat_018, cat_001, id_fornecedor, id_setor) values "
        "  (1, 1, 'REFRIGERANTE LATA', 'R01', 5, 2, 150, 1, 1, 1), (2, 1, 'X-BURGER', 'X01', 20, 8, 150, 2, null, 1);"
        "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (1, 1, 1, 10);"
        "insert into clientes (cli_001, emp_001, cli_002) values (1, 1, 'ANA CLIENTE'), (2, 1, 'BRUNO CLIENTE');"
        "insert into formapgto (for_001, emp_001, for_002) values (1, 1, 'DINHEIRO');"
        "insert into cfop (cfop_codigo, cfop_descricao) values ('5102', 'VENDA'), ('5405', 'VENDA ST');"
        "insert into mesa (mes_001, emp_001, mes_002) values (7, 1, 'MESA 07');"
        // Sales
        "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_008, ven_024, sit_001, usu_001_1, usu_001_2, "
        "  id_vendedor, id_entregador, valor_couvert_f, tipofiscal, ven_038, ven_034, ven_037, numero_cupom, gorjeta, "
        "  ven_029, ven_025, total_venda, dat_001_1, cli_001) values "
        "  (1, 1, '2026-03-10 12:00', 50, 5, 'M', 1, 10, 10, 12, null, 2, 'NFCE', 'K1', null, '2026-03-10 12:30', 101, 3, 1, 7, 50, '2026-03-10 12:00', 1),"
        "  (2, 1, '2026-03-31 23:59:59', 30, 4, 'D', 1, 10, 10, null, 13, 0, 'SAT', 'K2', '', '2026-03-31 23:59:59', 102, 0, 2, null, 30, '2026-03-31 23:59:59', null),"
        "  (3, 1, '2026-03-12 10:00', 20, 0, 'B', 2, 10, 10, null, null, 0, 'NFCE', 'K3', 'C3', '2026-03-12 10:05', 103, 0, 3, null, null, null, null),"
        "  (4, 1, '2026-03-12 11:00', 5, 0, 'B', 2, 10, 10, null, null, 0, 'NFCE', 'K4', null, '2026-03-12 11:05', 104, 0, 4, null, null, null, null),"
        "  (5, 1, '2026-03-15 20:00', 50, 0, 'M', 8, 10, 10, null, null, 0, null, null, null, null, null, 0, 5, 7, null, null, null),"
        "  (6, 1, '2026-04-01 00:00', 99, 0, 'B', 1, 10, 10, 12, null, 0, 'NFCE', 'K6', null, '2026-04-01 00:00', 106, 0, 6, null, 99, '2026-04-01 00:00', null),"
        "  (1, 2, '2026-03-10 12:00', 70, 7, 'M', 1, 10, 10, 12, null, 1, 'NFCE', 'K7', null, '2026-03-10 12:00', 201, 1, 1, null, 70, '2026-03-10 13:00', null);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, gar_001, desconto, "
        "  acrescimo, data_hora_lancamento, id_usuario_cancelamento) values "
        "  (1, 1, 1, 1, 2, 5, 10, 4, 11, 1, 0, '2026-03-10 12:00', null),"
        "  (1, 1, 2, 2, 2, 20, 40, 4, 11, 0, 2, '2026-03-10 12:00', null),"
        "  (1, 1, 3, 1, 1, 5, 5, 2, 11, 0, 0, '2026-03-10 12:10', 10),"
        "  (1, 2, 1, 2, 1, 20, 20, 4, null, 0, 0, '2026-03-31 23:59:59', null),"
        "  (1, 2, 2, 1, 2, 5, 10, 4, null, 0, 0, '2026-03-31 23:59:59', null),"
        "  (1, 3, 1, 2, 1, 20, 20, 4, null, 0, 0, '2026-03-12 10:00', 10),"
        "  (1, 4, 1, 1, 1, 5, 5, 4, null, 0, 0, '2026-03-12 11:00', 10),"
        "  (1, 6, 1, 2, 1, 20, 99, 4, null, 0, 0, '2026-04-01 00:00', null),"
        "  (2, 1, 1, 1, 1, 70, 70, 4, null, 0, 0, '2026-03-10 12:00', null);"
        // Cash sessions: sale 1 has entries in both
        "insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, id_situacao) values "
        "  (1, 1, '2026-03-10 08:00', '08:00', 100, 10, 1), (2, 1, '2026-03-11 08:00', '08:00', 50, 10, 4),"
        "  (1, 2, '2026-03-10 08:00', '08:00', 10, 10, 4);"
        "insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001, id_caixa) values "
        "  (1, 1, 1, '2026-03-10 13:00', 50, 1, 1), (2, 1, 2, '2026-03-11 09:00', 30, 1, 2), (1, 2, 1, '2026-03-10 13:00', 70, 1, 1);"
        "insert into encerravendaitem (enc_001, emp_001, ite_001, ite_003, id_formapgto) values "
        "  (1, 1, 1, 30, 1), (1, 1, 2, 20, 1), (2, 1, 1, 30, 1), (1, 2, 1, 70, 1);"
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, data, id_formapgto, id_venda, "
        "  id_encerravenda, item_encerravenda, classificacao, observacao) values "
        "  (1, 1, 1, 'E', 30, '2026-03-10 13:00', 1, 1, 1, 1, 'V', 'VENDA 1'),"
        "  (1, 1, 2, 'S', 15, '2026-03-10 14:00', 1, null, null, null, 'R', 'SANGRIA DO DIA'),"
        "  (1, 1, 3, 'E', 25, '2026-03-10 09:00', 1, null, null, null, 'S', 'TROCO INICIAL'),"
        "  (2, 1, 1, 'E', 20, '2026-03-11 09:00', 1, 1, 1, 2, 'V', 'VENDA 1'),"
        "  (2, 1, 2, 'E', 30, '2026-03-11 09:00', 1, 2, 2, 1, 'V', 'VENDA 2'),"
        "  (1, 2, 1, 'E', 70, '2026-03-10 13:00', 1, 1, 1, 1, 'V', 'VENDA FILIAL');"
        "insert into trocogarcom (id_caixa, id_empresa, id_usuario, id_venda, valor) values (1, 1, 11, 1, 2.5);"
        "insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_usuario, data_hora, id_situacao) values "
        "  (1, 1, 20, 10, '2026-03-10 12:20', 4), (1, 1, 5, 10, '2026-03-10 12:25', 2);"
        "insert into cpagar (id_empresa, id_fornecedor, valor, data, data_vencimento, data_pagamento, id_situacao, documento) values "
        "  (1, 1, 12, '2026-03-01', '2026-03-10', '2026-03-10 15:00', 7, '1/1'),"
        "  (1, 1, 8, '2026-03-01', '2026-03-20', '2026-03-20 10:00', 7, '1/2'),"
        "  (1, 1, 40, '2026-03-01', '2026-03-25', null, 4, 'BOLETO 9');"
        "insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, id_situacao, numero, data_emissao, data_entrada, "
        "  cfop, valor_total) values (1, 1, 10, 1, 555, '2026-03-04', '2026-03-05', '5102', 300),"
        "  (1, 1, 10, 0, 556, '2026-03-04', '2026-03-05', '5102', 700);"
        "insert into nota_saida (id_empresa, id_cliente, numero, data_emissao, data_saida, cfop, id_situacao, valor_total) values "
        "  (1, 1, 1, '2026-03-10', '2026-03-10', '5102', 11, 100), (1, 2, 2, '2026-03-11', '2026-03-11', '5405', 2, 60),"
        "  (1, 2, 3, '2026-03-31', '2026-03-31', '5405', 11, 40), (1, 1, 4, '2026-04-01', '2026-04-01', '5102', 11, 500);"));
    // The registry outlives a single test, so it is cleared first; otherwise screens registered
    // earlier would still be there on the next call.
    core::limpaRegistroTelas();
    backoffice::registraTelas();
}

// The text of a PDF file, through pdftotext -layout.
inline QString textoArquivoPdf(const QString &pdf)
{
    // The arguments go as a list and not through a shell, so a path with spaces needs no quoting.
    // "-layout" keeps the cells of a report row on one text line, and the final "-" sends the text
    // to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 60 seconds, and the outcome is not examined: if the program cannot be started,
    // the result is an empty string and the test fails at its text comparison.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the prepared report.
inline QString textoPdf(const reports::PreparedReport &r)
{
    // The folder and the PDF are deleted when `dir` goes out of scope, so the text is read in full
    // before returning.
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/rel.pdf");
    reports::exportPdf(r, pdf);
    return textoArquivoPdf(pdf);
}

} // namespace relatorios
