// The touch map driven headless: the access gates, the comanda range, the reserved table, the action states,
// the tile columns, insertion batches written from the map and the item transfer's acting user.
#include "tables/uVendaTouch.h"

#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/uTransferenciaiten.h"
#include "tables/uVendaTouchAbertura.h"
#include "tables/uVendaTouchInsercao.h"
#include "testsupport/CapturePrinter.h"

#include <QAction>
#include <QMouseEvent>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace mesa;
using tables::TfrmVendaTouch;
namespace chaves = settings_print::chaves;

namespace {

// Runs the touch map against a seeded database: tables and comandas are chosen by tile or by
// number, and actions are triggered on the selected one. The dialogs this opens are answered by
// callbacks and replies queued in dialogos beforehand, so each test has to queue what the map will
// ask before it acts. Results are read from the visible tiles, the state of the actions and the
// rows written. Sale 500 on table 1 and sale 502 on comanda 42 are open in every test.
class MapaTouch : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // User 1 is the one logged in and gets every touch access here, so the access tests need
        // only take rights away.
        db().execRaw(QStringLiteral(
            "update usuarios set b_acesso_venda_touch = true, b_acesso_venda_mesa = true, b_acesso_venda_comanda = true "
            " where usu_001 = 1; "
            "delete from promocao; delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, mat_021) values "
            " (1, 10, 'PRATO', '1', 25.00, 4, 2), (2, 10, 'SUCO', '2', 8.00, 4, 3);"));
        // Table 1 open with an item; comanda 42 open with an item.
        insereVenda(500, QStringLiteral("M"), 11, 8);
        insereItem(500, 1, QStringLiteral("25.00"));
        insereVenda(502, QStringLiteral("C"), 42, 8);
        insereItem(502, 1, QStringLiteral("10.00"));
    }

    // The waiter dialog answered by touching the user, typing the password and the counts.
    void respondeGarcom(int usuario, const QString &senha = {}, const QString &m = QStringLiteral("0"),
                        const QString &f = QStringLiteral("0"))
    {
        // The callback runs later, when the map opens the dialog, so it copies its arguments;
        // references would outlive this call.
        dialogos.answerDialog([=](QDialog *d) {
            auto *dlg = qobject_cast<tables::TfrmVendaTouchAbertura *>(d);
            EXPECT_NE(dlg, nullptr);
            // The lambda returns an int, which rules out ASSERT_NE, as that macro returns nothing.
            // The check is therefore repeated by hand to avoid using a null pointer.
            if (!dlg)
                return 0;
            dlg->selecionaGarcom(usuario);
            dlg->edSenha->setText(senha);
            dlg->edCouvertM->setText(m);
            dlg->edCouvertF->setText(f);
            dlg->btConfirma->click();
            // Tag becomes the dialog's result: 1 when accepted, 0 when refused.
            return dlg->Tag;
        });
    }
    // The insertion screen: the codes typed and added, then confirmed (none: cancelled).
    void respondeInsercao(const QStringList &codigos)
    {
        dialogos.answerDialog([=](QDialog *d) {
            auto *f = qobject_cast<tables::TfrmVendaTouchInsercao *>(d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return 0;
            // Each code is searched and then added, so it becomes one unit of the product, in the
            // order given.
            for (const QString &codigo : codigos) {
                f->edCodigo->setText(codigo);
                core::guarded([&] { f->btBuscarClick(); });
                core::guarded([&] { f->btAdicionarClick(); });
            }
            if (codigos.isEmpty())
                f->btCancelar->click();
            else
                f->btConfirmar->click();
            return f->Tag;
        });
    }
    // Tiles are addressed by position, which changes with the list, so the number is looked up
    // again after a refresh. Returns -1 when the number is not shown.
    static int posicao(const TfrmVendaTouch &f, int numero)
    {
        const QList<tables::LinhaVendaAberta> l = f.linhasVisiveis();
        for (int i = 0; i < l.size(); ++i)
            if (l[i].nro_mesa == numero)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(MapaTouch, AcessoSoAComandasAbreNaListaDeComandas)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_mesa = false where usu_001 = 1"));
    TfrmVendaTouch f(nullptr);
    EXPECT_EQ(f.tipoVendaSelecionada, QStringLiteral("C"));
    EXPECT_EQ(f.lbTipo->text(), QStringLiteral("COMANDA"));
    // Asking for the tables changes nothing for a user who lacks access to them.
    f.exibeMesas();
    EXPECT_EQ(f.tipoVendaSelecionada, QStringLiteral("C"));
    ASSERT_EQ(f.linhasVisiveis().size(), 1);
    EXPECT_EQ(f.linhasVisiveis()[0].nro_mesa, 42);
}

TEST_F(MapaTouch, SemAcessoOuSemCaixaNaoAbre)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_mesa = false, b_acesso_venda_comanda = false where usu_001 = 1"));
    EXPECT_THROW(TfrmVendaTouch(nullptr), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});
    // Access is given back first, so the missing caixa is the only thing left that can stop the
    // map.
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_mesa = true where usu_001 = 1"));
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(TfrmVendaTouch(nullptr), core::Abort);
}

TEST_F(MapaTouch, TodasAsMesasAtivasOuReservadasAparecem)
{
    TfrmVendaTouch f(nullptr);
    // Each entry is number:status. Table 1 is open with 8, tables 2 and 5 are free with 4, and the
    // reserved table 3 has 19.
    QStringList numeros;
    for (const tables::LinhaVendaAberta &l : f.linhasVisiveis())
        numeros << QStringLiteral("%1:%2").arg(l.nro_mesa).arg(l.status);
    // The inactive table 4 is left out; free tables are listed.
    EXPECT_EQ(numeros.join(QLatin1Char(' ')), QStringLiteral("1:8 2:4 3:19 5:4"));
    // The one item of sale 500, counted on the tile of its table.
    EXPECT_EQ(f.linhasVisiveis()[0].nro_itens, 1);
}

TEST_F(MapaTouch, ComandaDentroDaFaixaEhOferecidaEAbertaForaDelaNao)
{
    TfrmVendaTouch f(nullptr);
    f.exibeComandas();
    // 150 is outside the comanda range, so the map refuses it without offering to open it and
    // without writing a sale.
    f.edNumero->setText(QStringLiteral("150"));
    f.btOK->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Comanda inexistente!")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_026 = 150")).toInt(), 0);

    dialogos.clear();
    // Queued in the order of the opening: yes to the question, the waiter with counts 2 and 1,
    // then the insertion screen, which is cancelled. The sale remains even though no item was
    // added.
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(GARCOM, {}, QStringLiteral("2"), QStringLiteral("1"));
    respondeInsercao({});
    f.edNumero->setText(QStringLiteral("7"));
    f.btOK->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("A comanda ainda não foi aberta, gostaria de abri-la?")});
    // Type C, status 8, 2 + 1 = 3 people, the two counts, and the waiter who was touched, not the
    // logged user.
    EXPECT_EQ(linhas(QStringLiteral("select ven_024, sit_001, nro_pessoas, nro_couvert_m, nro_couvert_f, id_garcom_abertura "
                                    "from venda where ven_026 = 7")),
              QStringLiteral("C|8|3|2|1|2"));
    EXPECT_EQ(f.nroMesaSelecionada, 7);
    EXPECT_NE(f.vendaSelecionada, 0);
}

TEST_F(MapaTouch, LocalizacaoDaComandaGravadaComoParametro)
{
    // With this setting on, opening a comanda also asks for its location, which is the prompt
    // answered below.
    chaves::CKUTILIZAMAPA.gravar(true);
    TfrmVendaTouch f(nullptr);
    f.exibeComandas();
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(GARCOM);
    dialogos.answerPrompt(QStringLiteral("JANELA'; drop table venda; --"));
    respondeInsercao({});
    f.edNumero->setText(QStringLiteral("8"));
    f.btOK->click();
    // The quote is kept as plain text, since the value travels as a parameter and not inside the
    // statement. The location is cut to its first 25 characters, which is why the end of the typed
    // text is absent.
    EXPECT_EQ(valor(QStringLiteral("select mapa from venda where ven_026 = 8")).toString(), QStringLiteral("JANELA'; drop table venda"));
}

TEST_F(MapaTouch, MesaReservadaPerguntaDuasVezesELimpaAReserva)
{
    TfrmVendaTouch f(nullptr);
    // Two answers, because the reservation is asked about twice with different words; the second
    // question is not skipped after the first yes.
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(GARCOM);
    respondeInsercao({});
    f.tocaTile(posicao(f, 3));
    EXPECT_EQ(mensagens(dialogos),
              (QStringList{QStringLiteral("A mesa encontra-se reservada, gostaria de abrir a mesa mesmo assim?"),
                           QStringLiteral("A mesa está reservada, gostaria de abrir mesmo assim?")}));
    // Name and phone are both cleared along with the reserved status; coalesce shows the nulls as
    // "-".
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, coalesce(nome_reserva, '-'), coalesce(telefone_reserva, '-') from mesa where mes_001 = 13")),
              QStringLiteral("4|-|-"));
    // ven_025 holds the table's id, 13, not the number 3 on its tile. For comandas, ven_026 holds
    // the number itself.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_025 = 13 and sit_001 = 8")).toInt(), 1);
}

TEST_F(MapaTouch, MesaLivreRecusadaNaoAbre)
{
    TfrmVendaTouch f(nullptr);
    // Refusing the question also empties the number field, so no table stays chosen.
    dialogos.answer(core::MsgResult::No);
    f.tocaTile(posicao(f, 2));
    EXPECT_TRUE(f.edNumero->text().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_025 = 12")).toInt(), 0);
}

TEST_F(MapaTouch, AcoesPorLinha)
{
    TfrmVendaTouch f(nullptr);
    f.exibeComandas();
    // An open comanda allows work on its items but neither transfer, while an open table allows
    // both.
    f.tocaTile(posicao(f, 42));
    EXPECT_TRUE(f.acCancelaItem->isEnabled());
    EXPECT_TRUE(f.acPesquisarItem->isEnabled());
    EXPECT_FALSE(f.acTranferenciaMesa->isEnabled());
    EXPECT_FALSE(f.acTranferenciaItem->isEnabled());
    EXPECT_FALSE(f.acAberturaDeMesa->isEnabled());
    f.exibeMesas();
    f.tocaTile(posicao(f, 1));
    EXPECT_TRUE(f.acTranferenciaMesa->isEnabled());
    EXPECT_TRUE(f.acTranferenciaItem->isEnabled());
    EXPECT_FALSE(f.acReabrirMesa->isEnabled());
    // The status is changed behind the map's back, so atualiza has to read it again. The selection
    // survives the refresh, and the actions follow the new status: 21 can be reopened or closed
    // but takes no more items.
    db().execRaw(QStringLiteral("update venda set sit_001 = 21 where ven_001 = 500"));
    f.atualiza();
    EXPECT_TRUE(f.acReabrirMesa->isEnabled());
    EXPECT_TRUE(f.acFecharMesa->isEnabled());
    EXPECT_FALSE(f.acPesquisarItem->isEnabled());
    EXPECT_FALSE(f.acTranferenciaMesa->isEnabled());
}

TEST_F(MapaTouch, ColunasSeguemALargura)
{
    // Tiles are 64 wide and only whole ones count: 640 / 64 = 10, 191 / 64 = 2 with 63 left over,
    // and 40 / 64 = 0, which is raised to 1 so the grid always has a column.
    EXPECT_EQ(TfrmVendaTouch::colunasPorLargura(640), 10);
    EXPECT_EQ(TfrmVendaTouch::colunasPorLargura(191), 2);
    EXPECT_EQ(TfrmVendaTouch::colunasPorLargura(40), 1);
    TfrmVendaTouch f(nullptr);
    f.resize(1200, 700);
    // The grid takes its width from the laid-out panel, so the window must be shown and its events
    // processed before the columns are read. The same goes for each resize.
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.colunasGrade(), f.pnGrade->width() / 64);
    const int antes = f.colunasGrade();
    f.resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(f.colunasGrade(), f.pnGrade->width() / 64);
    EXPECT_LT(f.colunasGrade(), antes);
    f.close();
}

// Follows two insertion batches into the same sale, to show that equal items are joined on one
// line and that just the newly added quantity is marked for printing.
TEST_F(MapaTouch, LotesDoMapaAgrupamEMarcamParaImprimir)
{
    // Table 1 already holds a PRATO at 25.00: the first batch grows it, the second grows the SUCO it wrote.
    chaves::CKAGRUPARITENSIGUAISMESA.gravar(true);
    TfrmVendaTouch f(nullptr);
    f.tocaTile(posicao(f, 1));
    respondeInsercao({QStringLiteral("2"), QStringLiteral("1")});
    f.acPesquisarItem->trigger();
    // Puts every line in the state of having been printed, with nothing left to print, so any mark
    // found afterwards comes from the second batch.
    db().execRaw(QStringLiteral("update vendaitem set ite_008 = 'S', ite_011 = 'N', quantidade_impressao = 0 where ven_001 = 500"));
    respondeInsercao({QStringLiteral("2")});
    f.acPesquisarItem->trigger();
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, ite_002, numero_pedido, ite_008 || ite_011, quantidade_impressao "
                                    "from vendaitem where ven_001 = 500 order by ite_001")),
              QStringLiteral("1|1|2.000||SN|0.000;2|2|2.000|1|NS|1.000"));
    // 2 x 25.00 + 2 x 8.00 = 66.00.
    EXPECT_EQ(valor(QStringLiteral("select ven_009 from venda where ven_001 = 500")).value<core::Currency>(),
              core::Currency::fromInt(66));
}

TEST_F(MapaTouch, TransferenciaDeItensRegistraQuemAgiu)
{
    // One case for a logged user without the right, where the supervisor steps in, and one where
    // the logged user has it. usuario is the id expected in the audit row.
    struct Caso {
        bool logadoTemDireito;
        const char *usuario;
    };
    for (const Caso k : {Caso{false, "3"}, Caso{true, "1"}}) {
        SCOPED_TRACE(k.usuario);
        // Undoes the previous round, with items removed before their sale. User 3 has the right in
        // both rounds and user 1 only when the case says so.
        db().execRaw(QStringLiteral("delete from auditoria; delete from vendaitem where ven_001 = 501; delete from venda where ven_001 = 501; "
                                    "update usuarios set b_permite_transferencia_item = (usu_001 = 3 or (usu_001 = 1 and %1)); "
                                    "delete from vendaitem where ven_001 = 500; ")
                         .arg(k.logadoTemDireito ? QStringLiteral("true") : QStringLiteral("false")));
        insereItem(500, 1, QStringLiteral("25.00"));
        insereVenda(501, QStringLiteral("M"), 12, 8);
        TfrmVendaTouch f(nullptr);
        f.tocaTile(posicao(f, 1));
        // A logged user with the right is not asked to identify anyone, so no answer for the
        // waiter dialog is queued.
        if (!k.logadoTemDireito)
            respondeGarcom(SUPERVISOR, QStringLiteral("sup"));
        respondeTransferencia(dialogos);
        dialogos.answer(core::MsgResult::Yes);
        f.acTranferenciaItem->trigger();
        // The audit names the person whose right was used: 3 for the supervisor who typed a
        // password, even though user 1 is logged in.
        EXPECT_EQ(linhas(QStringLiteral("select usuario from auditoria where descricao like 'Trf. Iten:%'")), QString::fromLatin1(k.usuario));
        EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 501")).toInt(), 1);
        // The receiving sale is totalled again, so the 25.00 item shows in it.
        EXPECT_EQ(valor(QStringLiteral("select ven_009 from venda where ven_001 = 501")).value<core::Currency>(), core::Currency::fromInt(25));
    }
}

TEST_F(MapaTouch, TransferenciaSemConfirmacaoNaoMoveNada)
{
    TfrmVendaTouch f(nullptr);
    insereVenda(501, QStringLiteral("M"), 12, 8);
    // Sale 501 was inserted after the map had read its list, so the map must read it again to know
    // of the second table.
    f.atualiza();
    f.tocaTile(posicao(f, 1));
    dialogos.answerDialog([](QDialog *d) {
        auto *dlg = qobject_cast<tables::TfrmVendaTouchAbertura *>(d);
        EXPECT_NE(dlg, nullptr);
        if (dlg)
            dlg->btCancelar->click();
        return 0;
    });
    // Cancelling the identification stops the transfer before anything is moved or audited.
    f.acTranferenciaItem->trigger();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 501")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from auditoria where descricao like 'Trf. Iten:%'")).toInt(), 0);
}

TEST_F(MapaTouch, PreFechamentoMarcaSoQuandoAContaSaiu)
{
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
    settings_print::setImpressorasPOS(&impressoras);
    captura.observa(impressoras.DAZuPosPrinter1);
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    // Makes the pre-closing ask for a user with a password. Of the users who answer below, only
    // the supervisor is given the right for it.
    chaves::CKEXIGIRSENHAPREFECHAMENTOMESA.gravar(true);
    db().execRaw(QStringLiteral("update usuarios set b_permite_prefechamento_mesa_comanda = true where usu_001 = 3"));
    TfrmVendaTouch f(nullptr);
    f.tocaTile(posicao(f, 1));

    // The printer fails: the account did not go out and the sale stays open.
    captura.falhaNaImpressao(1);
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(SUPERVISOR, QStringLiteral("sup"));
    // The handler is called directly under core::guarded, since the printing failure has to be
    // contained for the test to continue.
    core::guarded([&] { f.acPreFechamentoImprimirExecute(); });
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 500")).toInt(), 8);

    // A waiter without the right is refused even with his password; nothing prints.
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(GARCOM, QStringLiteral("ped"));
    f.acPreFechamentoImprimir->trigger();
    EXPECT_TRUE(mensagens(dialogos).contains(QStringLiteral("Usuário Pedro não possui esta permissão!")));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 500")).toInt(), 8);

    // Still the one failure from before: the refused waiter never got as far as the printer.
    EXPECT_EQ(captura.falhas(), 1);
    dialogos.answer(core::MsgResult::Yes);
    respondeGarcom(SUPERVISOR, QStringLiteral("sup"));
    f.acPreFechamentoImprimir->trigger();
    ASSERT_EQ(captura.impressoes().size(), 1);
    // The sale goes from 8 to 21 only in the attempt that printed, so a table cannot be marked
    // while its customers have no account in hand.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 500")).toInt(), 21);
    EXPECT_TRUE(f.acReabrirMesa->isEnabled());
    // The setting points at a local object, so it is cleared before that object goes out of scope.
    settings_print::setImpressorasPOS(nullptr);
}

TEST_F(MapaTouch, ToqueDuploLiberaAMesaAguardandoLimpeza)
{
    // A sale with these last two values leaves table 2 showing status 15, waiting to be cleaned,
    // instead of free.
    insereVenda(501, QStringLiteral("M"), 12, 1, 1);
    TfrmVendaTouch f(nullptr);
    const int p = posicao(f, 2);
    ASSERT_EQ(f.linhasVisiveis()[p].status, 15);
    dialogos.answer(core::MsgResult::Yes);
    // The double click is built by hand and sent straight to the tile. sendEvent handles it before
    // returning and does not take ownership, so the same event can be sent again below.
    QMouseEvent duplo(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tile(p), &duplo);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Deseja liberar esta mesa?")});
    // Releasing the table sets ven_015 of the old sale to 0, and that brings the tile back to
    // status 4.
    EXPECT_EQ(valor(QStringLiteral("select ven_015 from venda where ven_001 = 501")).toInt(), 0);
    EXPECT_EQ(f.linhasVisiveis()[posicao(f, 2)].status, 4);
    // An open table is not released by a double touch.
    dialogos.clear();
    QCoreApplication::sendEvent(f.tile(posicao(f, 1)), &duplo);
    EXPECT_EQ(dialogos.count(), 0);
}
