// The cashier's join-and-close of comandas: loading and joining in memory, the totals, the conference text at
// 48 and 42 columns, the save in one transaction, and additions from the touch insertion screen.
#include "tables/uJuncaoefechamentocomanda.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"
#include "tables/Telas.h"
#include "tables/uTransferenciaiten.h"
#include "tables/uVendaTouchInsercao.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/TextoGolden.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

using namespace mesa;
using tables::TfrmJuncaoefechamentocomanda;
namespace chaves = settings_print::chaves;

namespace {

// Fixture shared by the tests below. Each test starts from two open comandas of company 10: number
// 10 is sale 610 and number 12 is sale 612. The ids, item numbers and prices set here are written
// out again in the expected strings, so changing a seed row means recalculating those.
class Juncao : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The products are replaced by four with round prices, so that totals can be worked out by
        // hand. Their codes '1' to '4' (mat_004) equal their ids, and the insertion test types
        // those codes.
        db().execRaw(QStringLiteral(
            "update usuarios set b_acesso_venda_comanda = true where usu_001 = 1; "
            "update empresas set cep_004 = 'RUA DAS FLORES', emp_007 = '120', cep_003 = 'CENTRO', emp_013 = '(11) 3333-4444' "
            " where emp_001 = 10; "
            "delete from promocao; delete from caixaitem; delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001) values "
            " (1, 10, 'PICANHA NA CHAPA', '1', 30.00, 4), (2, 10, 'REFRIGERANTE LATA', '2', 5.00, 4), "
            " (3, 10, 'PIZZA CALABRESA', '3', 40.00, 4), (4, 10, 'PIZZA MUSSARELA', '4', 36.00, 4);"));
        core::RecProj().sInfoDevSistema2 = QStringLiteral("VANTORA SISTEMAS");
        // Comanda 10: a picanha and a cancelled soda. Comanda 12: two sodas with an optional, two half-and-half
        // pizzas and an advance payment.
        insereVenda(610, QStringLiteral("C"), 10, 8);
        item(610, 1, 1, "1", "30.00");
        // Status 2 marks this soda as cancelled. The row stays in the sale and keeps its item
        // number, but it must not count in the totals or in ativos().
        item(610, 2, 2, "1", "5.00", 2);
        insereVenda(612, QStringLiteral("C"), 12, 8);
        item(612, 1, 2, "2", "5.00");
        // The last argument pairs the halves: items 2 and 3 form group 1, items 4 and 5 form group
        // 2. Each pizza costs 0.5 x 40.00 + 0.5 x 36.00 = 38.00, so comanda 12 is worth 10.00 + 2
        // x 38.00 = 86.00.
        item(612, 2, 3, "0.5", "40.00", 4, 1);
        item(612, 3, 4, "0.5", "36.00", 4, 1);
        item(612, 4, 3, "0.5", "40.00", 4, 2);
        item(612, 5, 4, "0.5", "36.00", 4, 2);
        db().execRaw(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (612, 10, 1, 77)"));
        db().execRaw(QStringLiteral("update vendaitem set ite_005 = 20.00 where ven_001 = 612 and ite_001 = 2; "
                                    "update vendaitem set ite_005 = 18.00 where ven_001 = 612 and ite_001 = 3; "
                                    "update vendaitem set ite_005 = 20.00 where ven_001 = 612 and ite_001 = 4; "
                                    "update vendaitem set ite_005 = 18.00 where ven_001 = 612 and ite_001 = 5;"));
        insereAntecipado(612, QStringLiteral("10.00"));
        // Runs after the last item insert and update, because the stored sale total has to reflect
        // the finished rows.
        tables::AtualizaTotalVenda(db(), EMP, 610);
        tables::AtualizaTotalVenda(db(), EMP, 612);
        // The registry is emptied before registering, so the screens are registered from a clean
        // start in each test. TearDown empties it again.
        core::limpaRegistroTelas();
        tables::registraTelas();
    }
    void TearDown() override
    {
        core::limpaRegistroTelas();
        Fixture::TearDown();
    }
    // Inserts one item row for company 10, with the line total taken as quantity times unit price.
    // By default the status is 4 and grupo is 0, which is stored as NULL, meaning the item is not
    // part of a half-and-half product. The flags ite_008 and ite_011 start as 'S' and 'N', and the
    // insertion test watches them swap.
    static void item(int venda, int ite, int mat, const char *qtd, const char *unit, int sit = 4, int grupo = 0)
    {
        const core::Quantity q = core::Quantity::fromString(QLatin1String(qtd));
        const core::Currency u = core::Currency::fromString(QLatin1String(unit));
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                 "item_fracionado, ite_008, ite_011) values (10, :v, :i, :m, :q, :u, :t, :s, :g, 'S', 'N')"),
                  core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("i"), ite}, {QStringLiteral("m"), mat},
                               {QStringLiteral("q"), QVariant::fromValue(q)}, {QStringLiteral("u"), QVariant::fromValue(u)},
                               {QStringLiteral("t"), QVariant::fromValue(q * u)}, {QStringLiteral("s"), sit},
                               {QStringLiteral("g"), grupo ? QVariant(grupo) : QVariant()}});
    }
    // setText alone does not emit returnPressed, so the signal is emitted by hand to run what the
    // Enter key would start.
    static void digita(QLineEdit *ed, const QString &texto)
    {
        ed->setText(texto);
        emit ed->returnPressed();
    }
    // The order matters: the main comanda has to be loaded first, since the form refuses a join
    // while none is loaded.
    static void junta(TfrmJuncaoefechamentocomanda &f)
    {
        digita(f.edComanda, QStringLiteral("10"));
        digita(f.edComandaJuntar, QStringLiteral("12"));
    }
};

} // namespace

// Walks through the refusals and the two successful loads in one sitting. A refused number must
// leave the form usable, which is why bad entries are mixed with good ones.
TEST_F(Juncao, CarregaJuntaEEstados)
{
    TfrmJuncaoefechamentocomanda f(nullptr);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("FECHAMENTO DE CONTAS - JUNÇÃO DE COMANDAS"));
    EXPECT_FALSE(f.acPesquisar->isEnabled());
    EXPECT_FALSE(f.acSalvar->isEnabled());
    digita(f.edComandaJuntar, QStringLiteral("12"));
    digita(f.edComanda, QStringLiteral("99"));
    digita(f.edComanda, QStringLiteral("10"));
    EXPECT_EQ(f.venda_principal, 610);
    EXPECT_EQ(f.cdsVendaitem.size(), 2);
    // Two rows were loaded, but only the picanha is active because the soda is cancelled.
    EXPECT_EQ(f.ativos().size(), 1);
    EXPECT_TRUE(f.acPesquisar->isEnabled());
    EXPECT_FALSE(f.acConta->isEnabled());
    // Here the main comanda is offered as its own join, then one without consumption, then a valid
    // one, then the same one again. Only the third entry may add rows.
    digita(f.edComandaJuntar, QStringLiteral("10"));
    digita(f.edComandaJuntar, QStringLiteral("55"));
    digita(f.edComandaJuntar, QStringLiteral("12"));
    digita(f.edComandaJuntar, QStringLiteral("12"));
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("POR FAVOR INFORME A COMANDA ANTES DE JUNTAR ,"),
                                               QStringLiteral("Essa comanda não possui consumo!"),
                                               QStringLiteral("COMANDA JÁ SELECIONADA"),
                                               QStringLiteral("ESSA COMANDA NÃO POSSUI CONSUMO!"),
                                               QStringLiteral("COMANDA JÁ SELECIONADA")}));
    // Comanda 10's two rows plus comanda 12's five. The repeated 12 did not add its rows a second
    // time.
    EXPECT_EQ(f.cdsVendaitem.size(), 7);
    // A join not yet saved: only the account and the save.
    EXPECT_FALSE(f.acPesquisar->isEnabled());
    EXPECT_FALSE(f.acFechar->isEnabled());
    EXPECT_TRUE(f.acConta->isEnabled());
    EXPECT_TRUE(f.acSalvar->isEnabled());
    // Nothing was written.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_001 in (610, 612)")).toInt(), 2);
}

TEST_F(Juncao, TaxaAdicionalDezPorCento)
{
    chaves::TAXAADICIONALCOMANDA.gravar(true);
    // The picanha goes to 50.00 with a discount of 2.00. Products must read 50,00 and not 55,00,
    // as the cancelled soda is left out. The fee is 10% of 50.00, or 5.00, and the total is 50.00
    // + 5.00 = 55.00, with the discount shown in its own label and not taken off that figure.
    db().execRaw(QStringLiteral("update vendaitem set ite_003 = 50, ite_005 = 50, desconto = 2 where ven_001 = 610 and ite_001 = 1"));
    TfrmJuncaoefechamentocomanda f(nullptr);
    digita(f.edComanda, QStringLiteral("10"));
    EXPECT_EQ(f.lbProdutos->text(), QStringLiteral("R$ 50,00"));
    EXPECT_EQ(f.lbServicos->text(), QStringLiteral("R$ 5,00"));
    EXPECT_EQ(f.lbDescontos->text(), QStringLiteral("R$ 2,00"));
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 55,00"));
}

TEST_F(Juncao, SalvarLevaItensOpcionaisEAntecipadoParaAPrincipal)
{
    TfrmJuncaoefechamentocomanda f(nullptr);
    junta(f);
    // The answer is queued before the action is triggered, because the question comes up during
    // the trigger call.
    dialogos.answer(core::MsgResult::Yes);
    f.acSalvar->trigger();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_001 = 612")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 612")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitemopcional where id_venda = 612")).toInt(), 0);
    // After comanda 10's highest item (2), in order, the pizzas paired under two new groups.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, sit_001, coalesce(item_fracionado, 0) from vendaitem "
                                    "where ven_001 = 610 order by ite_001")),
              QStringLiteral("1|1|4|0;2|2|2|0;3|2|4|0;4|3|4|1;5|4|4|1;6|3|4|2;7|4|4|2"));
    // The optional belonged to item 1 of sale 612. That item became item 3 of sale 610, so the
    // link has to follow the new number as well as the new sale.
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = 610")), QStringLiteral("3|77"));
    EXPECT_EQ(linhas(QStringLiteral("select id_venda, valor from venda_pag_antecipado")), QStringLiteral("610|10.00"));
    // 30.00 + 10.00 + 2 x 38.00 = 116.00. The cancelled soda is not counted, and the advance
    // payment of 10.00 does not reduce the stored total.
    EXPECT_EQ(valor(QStringLiteral("select ven_009 from venda where ven_001 = 610")).value<core::Currency>(), core::Currency::fromInt(116));
    // Reloaded as one sale: every action again, save and account off.
    EXPECT_EQ(f.venda_principal, 610);
    // Seven rows, less the cancelled soda.
    EXPECT_EQ(f.ativos().size(), 6);
    EXPECT_TRUE(f.acFechar->isEnabled());
    EXPECT_FALSE(f.acSalvar->isEnabled());
}

// Forces a database error in the middle of the save and checks that items, optionals and advance
// payment all remain with their own comanda.
TEST_F(Juncao, FalhaNoSalvarDeixaAsComandasComoEstavam)
{
    const QString antes = linhas(QStringLiteral("select ven_001, ite_001, mat_001, coalesce(item_fracionado, 0) from vendaitem "
                                                "where ven_001 in (610, 612) order by 1, 2"));
    // Product 4 exists only as the second half of comanda 12's pizzas, so the trigger fires only
    // when those rows are inserted into sale 610. It is created after the seeding and leaves other
    // inserts alone.
    db().execRaw(QStringLiteral(
        "create or replace function falha_juncao() returns trigger language plpgsql as $$ begin "
        " if new.ven_001 = 610 and new.mat_001 = 4 then raise exception 'falha injetada'; end if; return new; end $$; "
        "create trigger tg_falha_juncao before insert on vendaitem for each row execute function falha_juncao();"));
    TfrmJuncaoefechamentocomanda f(nullptr);
    junta(f);
    dialogos.answer(core::MsgResult::Yes);
    f.acSalvar->trigger();
    // Dropped before the checks, so a failed expectation does not leave it behind. The trigger
    // goes first because PostgreSQL will not drop a function that a trigger still uses.
    db().execRaw(QStringLiteral("drop trigger tg_falha_juncao on vendaitem; drop function falha_juncao();"));
    EXPECT_EQ(linhas(QStringLiteral("select ven_001, ite_001, mat_001, coalesce(item_fracionado, 0) from vendaitem "
                                    "where ven_001 in (610, 612) order by 1, 2")),
              antes);
    EXPECT_EQ(linhas(QStringLiteral("select id_venda, id_vendaitem from vendaitemopcional")), QStringLiteral("612|1"));
    EXPECT_EQ(linhas(QStringLiteral("select id_venda from venda_pag_antecipado")), QStringLiteral("612"));
    // The error was shown and the join is still on screen.
    EXPECT_EQ(f.cdsVendaitem.size(), 7);
}

TEST_F(Juncao, TextoDeConferenciaEm48E42Colunas)
{
    for (const int colunas : {48, 42}) {
        SCOPED_TRACE(colunas);
        testsupport::CapturePrinter captura{dir.path()};
        // The layout and the service message are stored before the form is built, as the form must
        // already know the column count right after construction.
        captura.gravaLayout(QStringLiteral("CAIXA"), colunas);
        chaves::EDMENSAGEMTXSERVICOCOMANDA.gravar(QStringLiteral("TAXA DE SERVIÇO OPCIONAL"));
        TfrmJuncaoefechamentocomanda f(nullptr);
        EXPECT_EQ(f.numero_colunas_impressora, colunas);
        junta(f);
        const QString versao = QCoreApplication::applicationVersion();
        // The version is pinned while the text is built, so the expected file does not depend on
        // the real build number. It is put back at once because it is global to the process.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.75.0"));
        const QString texto = f.textoConta();
        QCoreApplication::setApplicationVersion(versao);
        const QString nome = QStringLiteral("cupom/juncao_%1").arg(colunas);
        const QString esperado = testsupport::textoGolden(nome);
        // The produced text is kept only on a mismatch, so it can be compared with the expected
        // file.
        if (texto != esperado)
            testsupport::guardaSaida(nome, texto);
        EXPECT_EQ(texto, esperado);
        // The totals and item lines follow the printer's width (the column heading is the same at any width).
        for (const QString &linha : settings_print::removeTagsDAZU(texto, colunas).split(QStringLiteral("\r\n"))) {
            if (linha.startsWith(QLatin1String("Sub total")) || linha.startsWith(QLatin1String("PIZZA"))) {
                // QString::size counts UTF-16 units, so an accented letter counts as one column,
                // where its UTF-8 bytes would count as two.
                EXPECT_EQ(linha.size(), colunas) << linha.toStdString();
            }
        }
        dialogos.answerDialog([](QDialog *d) { d->reject(); return 0; });
        f.acConta->trigger();
        ASSERT_FALSE(dialogos.shown().isEmpty());
    }
}

// With grouping on, adding a product that is already active raises its quantity, while a cancelled
// row is never revived. The picanha goes from 1 to 2 and only the added 1 is marked to print; the
// soda becomes item 3.
TEST_F(Juncao, ProdutoAgrupadoNaPrincipalVaiParaImpressao)
{
    chaves::CKAGRUPARITENSIGUAISCOMANDA.gravar(true);
    db().execRaw(QStringLiteral("update vendaitem set ite_008 = 'S', ite_011 = 'N', quantidade_impressao = 0 where ven_001 = 610"));
    TfrmJuncaoefechamentocomanda f(nullptr);
    digita(f.edComanda, QStringLiteral("10"));
    dialogos.answerDialog([](QDialog *d) {
        auto *t = qobject_cast<tables::TfrmVendaTouchInsercao *>(d);
        // ASSERT macros cannot be used in a lambda that returns a value, so a wrong dialog is
        // reported here and the null pointer is then left by the early return.
        EXPECT_NE(t, nullptr);
        if (!t)
            return 0;
        for (const char *codigo : {"1", "2"}) {
            t->edCodigo->setText(QLatin1String(codigo));
            // The search has to come before the add, since it looks up the typed code that the add
            // then uses.
            core::guarded([&] { t->btBuscarClick(); });
            core::guarded([&] { t->btAdicionarClick(); });
        }
        t->btConfirmar->click();
        // The form's Tag, read after the confirm click, is handed back as the dialog's result.
        return t->Tag;
    });
    f.acPesquisar->trigger();
    // The picanha grew and goes to print its added unit; the soda (the old one cancelled) is a new row.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_008 || ite_011, quantidade_impressao, coalesce(gar_001, 0), "
                                    "coalesce(numero_pedido, 0) from vendaitem where ven_001 = 610 order by ite_001")),
              QStringLiteral("1|1|2.000|NS|1.000|0|0;2|2|1.000|SN|0.000|0|0;3|2|1.000|NS|1.000|1|1"));
    EXPECT_EQ(f.ativos().size(), 2);
}

TEST_F(Juncao, SairComVendaCarregadaPergunta)
{
    TfrmJuncaoefechamentocomanda f(nullptr);
    // The form must be shown first, because isVisible() is false for a window that was never
    // opened and the check after answering No would fail.
    f.show();
    digita(f.edComanda, QStringLiteral("10"));
    dialogos.answer(core::MsgResult::No);
    f.btSair->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Deseja mesmo sair? Todas as alterações não salvas serão perdidas!"));
    dialogos.answer(core::MsgResult::Yes);
    f.btSair->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Juncao, TransferenciaNomeiaQuemConfirmou)
{
    // Grants user 3 the transfer permission and empties the audit table, so the one row found
    // later can only come from this transfer.
    db().execRaw(QStringLiteral("update usuarios set b_permite_transferencia_item = true where usu_001 = 3; delete from auditoria;"));
    TfrmJuncaoefechamentocomanda f(nullptr);
    digita(f.edComanda, QStringLiteral("10"));
    // The answers are queued in the order the dialogs are expected: the password, the transfer,
    // then the confirmation.
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    respondeTransferencia(dialogos);
    dialogos.answer(core::MsgResult::Yes);
    f.acTransferir->trigger();
    EXPECT_EQ(linhas(QStringLiteral("select usuario from auditoria where descricao like 'Trf. Iten:%'")), QStringLiteral("3"));
    // Comanda 12 already had items 1 to 5, so the picanha arrives as item 6.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001 from vendaitem where ven_001 = 612 and mat_001 = 1")), QStringLiteral("6|1"));
    // Reloaded without the item.
    EXPECT_TRUE(f.ativos().isEmpty());
    // Only the cancelled soda is left in comanda 10, and it adds nothing to the total.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 0,00"));
}
