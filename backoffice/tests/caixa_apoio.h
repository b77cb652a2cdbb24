/*
 * Sets up a fixed cash-desk scenario in the test database and the global session state the cash
 * screens read. prepara() empties the tables, inserts users, cash sessions, sales, payments and
 * cash entries, and registers the screens; atualizaSessao() then loads the open session into the
 * global session record. Teste runs both before a test and resets the record and the clock
 * afterwards. Tests that need the session open again may repeat the two calls, in that order. The
 * amounts are tied together and the report tests expect totals worked out from them, so changing
 * one row changes several expected texts.
 */
#pragma once
// The cash session fixture: session 42 of company 1, opened on 15/03/2025 at 14:30 by MARIA on this terminal
// with 100.00, holding a closed table sale (cash and card, a sale discount, an item discount, a couvert, a
// cancelled item and a returned item), a closed delivery sale of three products paid by cheque with a courier's
// change, a closed counter sale on credit account, a comanda sale cancelled and reversed, a closed PDV sale paid
// with another form, a supply, a withdrawal, another credit and another debit; session 41 of the same day is
// closed. Users: MARIA holds every cash right, JOAO opens and sees the cash screen but not every session,
// SEM holds nothing.
#include "backoffice/Telas.h"
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds PrintTo through the namespace of the argument's type, which for the Qt types is
// the global one. Inside namespace caixa these would not be found, and a failed comparison would
// not show its text in this form.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace caixa {

using apoio::db;

// An unscoped enum over int, so the names can be passed where a user id is expected. The SQL in
// prepara() repeats 10 and 13 as plain numbers; a changed value here has to be changed there too.
enum : int { MARIA = 10, JOAO = 11, SEM = 12, ENTREGADOR = 13 };

// Gives the first field of the first row. A query without rows gives an empty string, so a test
// cannot tell that apart from an empty field.
inline QString texto(const QString &sql)
{
    const core::Result r = db().exec(sql);
    return r.isEmpty() ? QString() : r.field(0, 0).asString();
}

// May be called again within a test: it starts from emptied tables, which is how the report tests
// get session 42 open after their set-up has closed it. What the global record holds of the cash
// session is not refreshed here, so atualizaSessao() has to follow.
inline void prepara()
{
    // With cascade, tables that refer to the listed ones are emptied as well. The rows below use
    // fixed ids and rely on that.
    db().execRaw(QStringLiteral(
        "truncate table venda, vendaitem, caixa, caixaitem, encerravenda, encerravendaitem, trocogarcom, "
        "venda_pag_antecipado, devolucaoitem, formapgto, materiais, categoria, mesa, clientes, reserva_id cascade"));
    apoio::limpa();
    // MARIA gets all four rights. JOAO is given two of them below, without the one for cash
    // movements and the one for seeing all sessions.
    const QStringList todos{QStringLiteral("b_acesso_abertura_caixa"), QStringLiteral("b_acesso_mov_caixa"),
                            QStringLiteral("b_acesso_caixa"), QStringLiteral("b_permite_visualizar_todos_caixas")};
    apoio::insere({MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1"), true, 4, false, todos});
    apoio::insere({JOAO, QStringLiteral("JOAO"), QStringLiteral("JOAO"), QStringLiteral("segredo2"), true, 4, false,
                   {QStringLiteral("b_acesso_abertura_caixa"), QStringLiteral("b_acesso_caixa")}});
    apoio::insere({SEM, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"), QStringLiteral("segredo3")});
    apoio::insere({ENTREGADOR, QStringLiteral("CARLOS"), QStringLiteral("CARLOS"), QStringLiteral("segredo4")});
    apoio::sessao(MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    core::RecProj().sEmp = QStringLiteral("RESTAURANTE BOM GOSTO");
    // Session 42 is open: situation 4 and no closing date. Session 41 is closed: situation 1 with
    // its closing filled in. Both carry the name of the machine running the tests, because
    // atualizaSessao() looks the session up by that name.
    db().exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, "
                             "id_situacao, periodo_abertura, terminal, observacao, data_fechamento, hora_fechamento, valor_total, "
                             "valor_informado_dinheiro, id_usuario_fechamento) values "
                             "(42, 1, '2025-03-15 14:30', '14:30', 100, 10, 4, 1, :t, 'TURNO DA TARDE', null, null, null, 0, null), "
                             "(41, 1, '2025-03-15 08:00', '08:00', 50, 10, 1, 0, :t, '', '2025-03-15 14:00', '14:00', 50, 50, 10)"),
              core::Params{{QStringLiteral("t"), core::NomeDoTerminal()}});
    // The entries of session 42 add up as follows: in 100 opening + 140 sales + 100 + 5 = 345, out
    // 15 + 30 + 2 = 47, which leaves 298. Without the 25 paid on CREDIARIO, the form flagged
    // b_fiado, this is the 273 that the reports show as balance. Sale 4 is cancelled, and its 15
    // comes in with entry 6 and goes out with entry 7. The sales that stand total 50 + 40 + 25 +
    // 10 = 125.
    db().execRaw(QStringLiteral(
        "insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado) values "
        "  (1, 1, 'DINHEIRO', 1, false), (2, 1, 'CARTAO CREDITO', 3, false), (3, 1, 'CHEQUE', 2, false), "
        "  (4, 1, 'CREDIARIO', 5, true), (5, 1, 'VALE REFEICAO', 99, false);"
        "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'BEBIDAS'), (2, 1, 'LANCHES');"
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, id_setor) values "
        "  (1, 1, 'REFRIGERANTE', 'R01', 5, 2, 1, 1), (2, 1, 'X-BURGER', 'X01', 20, 8, 2, 1), (3, 1, 'BATATA FRITA', 'B01', 3, 1, 2, 1);"
        "insert into mesa (mes_001, emp_001, mes_002) values (7, 1, 'MESA 07');"
        "insert into clientes (cli_001, emp_001, cli_002, cli_012, cli_013, cep_004, cli_008, cli_009, cep_003, cidade_desc) values "
        "  (1, 1, 'ANA CLIENTE', '11999990000', '1133330000', 'RUA DAS FLORES', '10', 'AP 2', 'CENTRO', 'SAO PAULO');"
        "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_007, ven_008, valor_couvert_f, ven_024, ven_025, ven_026, "
        "  sit_001, ven_029, numero_cupom, ven_038, usu_001_1, cli_001, b_taxa_entrega, id_entregador, "
        "  justificativa_cancelamento, id_caixa_abertura) values "
        "  (1, 1, '2025-03-15 15:00', 50, 5, 8, 3, 'M', 7, null, 1, 101, 501, 'K1', 10, 1, false, null, null, 42),"
        "  (2, 1, '2025-03-15 16:00', 40, 0, 5, 0, 'D', null, null, 1, 102, 502, 'K2', 10, 1, true, 13, null, 42),"
        "  (3, 1, '2025-03-15 17:00', 25, 0, 0, 0, 'B', null, null, 1, 103, null, null, 10, 1, false, null, null, 42),"
        "  (4, 1, '2025-03-15 17:30', 15, 0, 0, 0, 'C', null, 9, 2, 104, null, null, 10, null, false, null, 'DESISTIU', 42),"
        "  (5, 1, '2025-03-15 18:00', 10, 0, 0, 0, 'P', null, null, 1, 105, 505, 'K5', 10, null, false, null, null, 42);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, desconto, gar_001, "
        "  justificativa_cancelamento) values "
        "  (1, 1, 1, 1, 2, 5, 10, 4, 0, 11, null), (1, 1, 2, 2, 2, 20, 40, 4, 1, 11, null), "
        "  (1, 1, 3, 3, 1, 3, 3, 2, 0, 11, 'ERRO DO GARCOM'),"
        "  (1, 2, 1, 1, 1, 5, 5, 4, 0, null, null), (1, 2, 2, 2, 1, 20, 20, 4, 0, null, null), (1, 2, 3, 3, 5, 3, 15, 4, 0, null, null),"
        "  (1, 3, 1, 2, 1, 25, 25, 4, 0, null, null), (1, 4, 1, 1, 3, 5, 15, 2, 0, null, null), (1, 5, 1, 1, 2, 5, 10, 4, 0, null, null);"
        "insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001, id_caixa) values "
        "  (1, 1, 1, '2025-03-15 15:30', 50, 1, 42), (2, 1, 2, '2025-03-15 16:30', 40, 1, 42), (3, 1, 3, '2025-03-15 17:10', 25, 1, 42), "
        "  (4, 1, 4, '2025-03-15 17:40', 15, 2, 42), (5, 1, 5, '2025-03-15 18:10', 10, 1, 42);"
        "insert into encerravendaitem (enc_001, emp_001, ite_001, ite_003, id_formapgto) values "
        "  (1, 1, 1, 30, 1), (1, 1, 2, 20, 2), (2, 1, 1, 40, 3), (3, 1, 1, 25, 4), (4, 1, 1, 15, 1), (5, 1, 1, 10, 5);"
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, id_encerravenda, "
        "  item_encerravenda, classificacao, observacao) values "
        "  (42, 1, 1, 'E', 100, null, null, null, null, null, 'ABERTURA'),"
        "  (42, 1, 2, 'E', 30, 1, 1, 1, 1, 'V', 'VENDA 1'), (42, 1, 3, 'E', 20, 2, 1, 1, 2, 'V', 'VENDA 1'),"
        "  (42, 1, 4, 'E', 40, 3, 2, 2, 1, 'V', 'VENDA 2'), (42, 1, 5, 'E', 25, 4, 3, 3, 1, 'V', 'VENDA 3'),"
        "  (42, 1, 6, 'E', 15, 1, 4, 4, 1, 'V', 'VENDA 4'), (42, 1, 7, 'S', 15, 1, 4, 4, 1, 'E', 'ESTORNO VENDA 4'),"
        "  (42, 1, 8, 'E', 10, 5, 5, 5, 1, 'V', 'VENDA 5'),"
        "  (42, 1, 9, 'E', 100, 1, null, null, null, 'S', 'TROCO'), (42, 1, 10, 'S', 30, 1, null, null, null, 'R', 'SANGRIA'),"
        "  (42, 1, 11, 'E', 5, 1, null, null, null, 'C', 'PAGAMENTO CONTA'), (42, 1, 12, 'S', 2, 1, null, null, null, 'D', 'GAS'),"
        "  (41, 1, 1, 'E', 50, null, null, null, null, null, 'ABERTURA');"
        "insert into devolucaoitem (id_empresa, id_venda, id_vendaitem, numero_cupom, quantidade, valor, id_usuario, id_caixa) values "
        "  (1, 1, 1, 501, 1, 5, 10, 42);"
        "insert into trocogarcom (id_caixa, id_empresa, id_usuario, id_venda, valor) values (42, 1, 13, 2, 2.5);"));
    // The registry is global, so it is emptied first; a second prepara() then starts the
    // registration afresh instead of adding to the earlier one.
    core::limpaRegistroTelas();
    backoffice::registraTelas();
}

// The cash fields of the session record as the main form finds them.
inline void atualizaSessao()
{
    // Finds the session by user and terminal, so it must run after prepara() has logged MARIA in
    // and inserted session 42 for this machine.
    core::carregaCaixaUsuario(db(), core::RecProj(), core::NomeDoTerminal(), false);
}

// Base of the cash screen tests. A derived fixture that overrides SetUp has to call this one
// first, as its own steps need the rows and the loaded session.
class Teste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&db());
        prepara();
        // Names the cash printer's queue; the print tests look for this name in the recorded jobs.
        // A test that wants no cash printer overwrites it with an empty string.
        settings_print::chaves::CAMIMPCAIXA.gravar(QStringLiteral("fila-caixa"));
        atualizaSessao();
    }
    // Clock and session record are global. Resetting both keeps a fixed time or a logged-in user
    // from reaching the next test.
    void TearDown() override
    {
        core::setRelogio({});
        core::RecProj() = {};
    }
    // Scripts one password confirmation: login and password typed, "Confirma" pressed.
    void confirma(const QString &login, const QString &senha) { testsupport::respondeConfirmacaoSenha(dialogos, login, senha); }
    // Declared before dialogos and so destroyed after it: the folder outlasts the dialog recorder.
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace caixa
