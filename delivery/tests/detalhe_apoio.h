/*
 * Each test here starts from the same database rows, users and terminal settings, which SetUp
 * writes after clearing what an earlier test left. The helpers then open the editor on a new or an
 * existing order, queue the answers its modal dialogs will get, and read the stored rows back as
 * text. Answers must be queued before the click that opens the dialog, because the dialog runs
 * inside that click. The session and the register id are global state, so a test that wants others
 * changes them after SetUp and before it creates the editor.
 */
#pragma once
// The fixture of the delivery order editor's tests: a company with a default fee, a neighbourhood with a fee
// and one without, customers in both, products sold by size, by weight with a tare, with a happy-hour price,
// with a promotion and with the 70 % flag, an open cash register and earlier delivery orders of a customer
// (a two-flavour pizza carrying optionals, a plain item, and an order with two fractional groups).
#include "core/ConfiguracaoXML.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"
#include "delivery/uControleDeliveryDetalheVenda.h"
#include "delivery/uControleDeliveryFechamento.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ComposicaoFracionadoRoteirizada.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SeletoresItemRoteirizados.h"
#include "testsupport/forms_apoio.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace detalhe {

using apoio::db;
using apoio::linhas;
using core::Currency;
using core::Quantity;
namespace chaves = settings_print::chaves;

// The seed in SetUp repeats company 10, register 5 and user 1 as SQL literals, so changing a
// constant here without the SQL leaves the session pointing at rows that do not exist.
constexpr int EMP = 10, CAIXA = 5, OPERADOR = 1, SUPERVISOR = 2;
constexpr int CLI_BAIRRO_TAXA = 70, CLI_BAIRRO_SEM_TAXA = 71, CLI_NOVO = 72;
// Both orders belong to customer 70. 91 is also the highest sale id in the seed, so a new order
// must get a greater one.
constexpr int ANTERIOR_PIZZA = 90, ANTERIOR_GRUPOS = 91;

// Takes the dotted form, such as "5.00", not the comma the screen uses; no floating-point number
// enters the comparison.
inline Currency M(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }
inline Quantity Q(const char *t) { return Quantity::fromString(QString::fromLatin1(t)); }

class Fixture : public ::testing::Test {
protected:
    // The order matters: the temporary directory becomes the application directory before the
    // terminal's configuration file is created, and the rows of the company and the register exist
    // before the session refers to them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        apoio::limpa();
        // The triggers go first, since one left by an interrupted test would raise on the item
        // inserts below. Dependent rows are deleted before the sales they belong to. In order 90,
        // items 1 and 2 form one fractional group: 0.5 x 30.00 = 15.00 and 0.5 x 40.00 = 20.00.
        db().execRaw(QStringLiteral(R"(
drop trigger if exists tg_falha_teste on vendaitem; drop trigger if exists tg_falha_teste on vendaitemopcional;
delete from vendaitemopcional; delete from vendaitem; delete from venda; delete from venda_pag_antecipado; delete from reserva_id;
delete from clientes; delete from bairro; delete from promocao; delete from opcional;
delete from materiais where emp_001 in (10, 20); delete from desc_tamanho_material where id_empresa = 10;
delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003, taxadeliverypadrao) values (10, 'PIZZARIA', 'PIZZARIA', 7.00), (20, 'FILIAL', 'FILIAL', 0);
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 10, 'UNIDADE', 'UN'), (2, 10, 'QUILO', 'KG');
insert into bairro (bai_001, emp_001, bai_002, bai_003) values (1, 10, 'CENTRO', 5.00), (2, 10, 'LONGE', 0);
insert into clientes (cli_001, emp_001, cli_002, sit_001, bai_001, cli_004, pontos_atuais, cep_004, cep_003) values
  (70, 10, 'MARIA', 4, 1, '52998224725', 12, 'RUA A', 'CENTRO'),
  (71, 10, 'JOAO', 4, 2, null, 0, 'RUA B', 'LONGE'),
  (72, 10, 'ANA', 4, null, null, 0, null, null);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, mat_021) values
  (123, 10, 'REFRIGERANTE', '123', 5.00, 4, 1, 3),
  (801, 10, 'CALABRESA', '801', 32.00, 4, 1, 2),
  (802, 10, 'MUSSARELA', '802', 40.00, 4, 1, 2),
  (803, 10, 'PORTUGUESA', '803', 50.00, 4, 1, 2),
  (777, 20, 'DA FILIAL', '777', 1.00, 4, null, 0);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, b_venda_tamanho, tamanho_padrao,
  valor_tam_p, valor_tam_m, valor_tam_g, valor_tam_gg, valor_tam_extra) values
  (200, 10, 'PIZZA', '200', 40.00, 4, 1, true, 'G', 30.00, 38.00, 45.00, 55.00, 60.00);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, b_peso_balanca, tara_balanca) values
  (300, 10, 'BUFFET', '300', 50.00, 4, 2, true, 0.100);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, b_exige_70pc_valor_unit) values
  (500, 10, 'PORCAO', '500', 50.00, 4, 1, true);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, hh_ativar, hh_dia_seg, hh_dia_ter,
  hh_dia_qua, hh_dia_qui, hh_dia_sex, hh_dia_sab, hh_dia_dom, hh_tipo_delivery, hh_inicial, hh_final, hh_valor) values
  (400, 10, 'CHOPP', '400', 12.00, 4, 1, true, true, true, true, true, true, true, true, true, '00:00:00', '23:59:59', 8.00);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001) values (600, 10, 'SUCO', '600', 10.00, 4, 1);
insert into promocao (id_empresa, id_material, tipo_desconto, dia_seg, dia_ter, dia_qua, dia_qui, dia_sex, dia_sab, dia_dom,
  tipo_delivery, desconto_seg_padrao, desconto_ter_padrao, desconto_qua_padrao, desconto_qui_padrao, desconto_sex_padrao,
  desconto_sab_padrao, desconto_dom_padrao) values (10, 600, 0, true, true, true, true, true, true, true, true, 10, 10, 10, 10, 10, 10, 10);
insert into opcional (id_opcional, id_empresa, descricao, valor) values (1, 10, 'BORDA', 4.00), (2, 10, 'BACON', 3.00);
insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_004, ven_009) values
  (90, 90, 10, 'D', 1, 70, '2026-11-02 19:00', 71.00), (91, 91, 10, 'D', 1, 70, '2026-11-20 20:00', 100.00);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, item_fracionado, ite_006, ite_013) values
  (10, 90, 1, 801, 0.5, 30.00, 15.00, 4, 1, 'SEM CEBOLA', 2), (10, 90, 2, 802, 0.5, 40.00, 20.00, 4, 1, null, 2),
  (10, 90, 3, 801, 1, 30.00, 30.00, 4, null, null, 2), (10, 90, 4, 123, 1, 5.00, 5.00, 2, null, null, 3),
  (10, 91, 1, 801, 0.5, 30.00, 15.00, 4, 1, null, 2), (10, 91, 2, 802, 0.5, 40.00, 20.00, 4, 1, null, 2),
  (10, 91, 3, 802, 0.5, 40.00, 20.00, 4, 2, null, 2), (10, 91, 4, 803, 0.5, 50.00, 25.00, 4, 2, null, 2);
insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (90, 10, 1, 1), (90, 10, 1, 2), (90, 10, 2, 1);
)"));
        apoio::insere({OPERADOR, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana")});
        // Sara holds the right to cancel deliveries, which Ana, the logged-in operator, is not
        // given. Her login and password must match what senha() types.
        apoio::insere({SUPERVISOR, QStringLiteral("Sara"), QStringLiteral("SARA"), QStringLiteral("sup"), true, 4, false,
                       {QStringLiteral("b_cancelamento_delivery")}});
        apoio::sessao(OPERADOR, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
        // Without a register id in the session the editor refuses to create an order.
        core::RecProj().iIDCaixa = CAIXA;
    }
    void TearDown() override
    {
        // The trigger would otherwise outlive the test and break item inserts of whatever uses
        // this database next. The sequence and the function may stay, because falhaNaInsercao
        // recreates them.
        db().execRaw(QStringLiteral("drop trigger if exists tg_falha_teste on vendaitem; "
                                    "drop trigger if exists tg_falha_teste on vendaitemopcional;"));
        // Done while dir still exists, so the application directory does not go on naming a
        // deleted folder.
        core::setAppDir({});
    }

    using Editor = delivery::TfrmControleDeliveryDetalheVenda;

    // A new order of the customer, shown as the desk shows it.
    std::unique_ptr<Editor> novo(int cliente)
    {
        // Sale id 0 with a customer asks for a new order; abre() does the reverse, with a sale id
        // and customer 0.
        auto f = std::make_unique<Editor>(nullptr, 0, cliente, QStringLiteral("D"), false);
        f->show();
        return f;
    }
    // An existing order opened to change (the desk clicks "Editar") or to view.
    std::unique_ptr<Editor> abre(int venda, bool visualizar = false)
    {
        auto f = std::make_unique<Editor>(nullptr, venda, 0, QStringLiteral("D"), visualizar);
        // The edit action is called for view-only orders too; the caller then checks that keys and
        // closing leave the order alone.
        f->btEditarClick();
        f->show();
        return f;
    }
    // The payment step: the closing form answers confirmed (Tag 1) or left.
    void pagamento(bool confirma)
    {
        // The flag is captured by value because the answer runs after this method has returned.
        dialogos.answerDialog([confirma](QDialog *d) {
            auto *f = dynamic_cast<delivery::TfrmControleDeliveryFechamento *>(d);
            if (!f)
                return 0;
            // Tag is set directly and no button of the form is pressed, so the form's own payment
            // code does not run. A test that needs real payment rows must drive the form itself.
            f->Tag = confirma ? 1 : 0;
            return confirma ? 1 : 0;
        });
    }
    // The supervisor's confirmation: typed (login and password) or left.
    void senha(bool confirma)
    {
        // Unlike pagamento(), this fills in the real fields and clicks the button, so the form
        // checks the login and its own result is returned. Another dialog in its place is answered
        // with 0.
        dialogos.answerDialog([confirma](QDialog *dlg) {
            auto *f = dynamic_cast<core::TfrmConfirmacaoSenha *>(dlg);
            if (!f || !confirma)
                return 0;
            f->edUsuario->setText(QStringLiteral("SARA"));
            f->edSenha->setText(QStringLiteral("sup"));
            f->btConfirma->click();
            return f->result();
        });
    }
    // A failure of the database in the middle of a write: the n-th row inserted into the table raises.
    static void falhaNaInsercao(const QString &tabela, int n)
    {
        // A sequence counts the inserted rows: with n = 3, rows 1 and 2 pass and the third raises.
        // A rollback does not turn a sequence back, so later inserts go on failing until the
        // trigger is dropped. The trigger is created without a drop, so call this once per table
        // in a test.
        db().execRaw(QStringLiteral("drop sequence if exists sq_falha_teste; create sequence sq_falha_teste; "
                                    "create or replace function fn_falha_teste() returns trigger as $$ begin "
                                    " if nextval('sq_falha_teste') >= %1 then raise exception 'falha de teste'; end if; "
                                    " return new; end $$ language plpgsql; "
                                    "create trigger tg_falha_teste before insert on %2 for each row execute function fn_falha_teste();")
                         .arg(n)
                         .arg(tabela));
    }
    static QString itens(int venda)
    {
        // A null group number reads as 0, which keeps whole items apart from the groups numbered 1
        // and 2.
        return linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_003, ite_005, coalesce(item_fracionado, 0), sit_001 "
                                     "from vendaitem where ven_001 = %1 and emp_001 = 10 order by ite_001")
                          .arg(venda));
    }
    static QString opcionais(int venda)
    {
        return linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = %1 "
                                     "order by id_vendaitem, id_opcional")
                          .arg(venda));
    }
    // Every column of the sale's items and optionals, as stored.
    static QString tudo(int venda)
    {
        // Casting the whole row to text makes a change in a column no test names show up in the
        // comparison. The '#' keeps item rows apart from optional rows.
        return linhas(QStringLiteral("select vi::text from vendaitem vi where ven_001 = %1 order by ite_001").arg(venda)) + QStringLiteral("#") +
               linhas(QStringLiteral("select o::text from vendaitemopcional o where id_venda = %1 order by 1").arg(venda));
    }
    QStringList mensagens() const { return apoio::mensagens(dialogos); }
    QStringList modais() const
    {
        // Keeps the class names in the order the dialogs were shown and skips message boxes, which
        // mensagens() covers.
        QStringList out;
        for (const testsupport::ShownDialog &s : dialogos.shown())
            if (s.kind == testsupport::ShownDialog::Modal)
                out << s.className;
        return out;
    }

    QTemporaryDir dir;
    // Holds both the queued answers and the log of what was shown; a test that clears it does so
    // before queuing the next answers.
    testsupport::ScriptedDialogs dialogos;
    testsupport::SeletoresItemRoteirizados seletores;
    // Records requests to compose a fractional item in pedidos, so a test can tell whether the
    // editor asked for one.
    testsupport::ComposicaoFracionadoRoteirizada composicao;
};

} // namespace detalhe
