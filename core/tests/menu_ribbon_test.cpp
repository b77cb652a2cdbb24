// The ribbon of the main form: tabs and buttons, the permission check before every gated screen, the
// screens each entry opens, unavailable screens and the module settings.
#include "core/AjusteTela.h"
#include "core/uConfirmacaoSenha.h"
#include "testsupport/menu_apoio.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace core;
using menu_apoio::grava;

namespace {

// The operator (user 10) is logged in without any permission, and the supervisor (user 20) holds
// all of them. The cases walk the menu table itensMenu(), trigger its entries and compare what
// aberturas and dialogos recorded, so a new table row is covered without a new test.
class menu_ribbon : public menu_apoio::Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        apoio::insere({10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op")});
        QStringList todas;
        // The permission columns come from the menu table itself, so the supervisor also gets
        // those of entries added later. A null permissao marks an entry without a check.
        for (const ItemMenu &i : itensMenu())
            if (i.permissao)
                todas << QString::fromLatin1(i.permissao);
        // Several entries may share a column, which should be listed only once.
        todas.removeDuplicates();
        // Kept so that a test can give the operator everything with concede(colunas).
        colunas = todas;
        apoio::insere({20, QStringLiteral("Supervisor"), QStringLiteral("SUPER"), QStringLiteral("sup"), true, 4, false, todas});
        apoio::sessao(10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), 1);
    }
    void concede(const QStringList &cols)
    {
        // A column name can't be a bound parameter, so it goes into the SQL text; the names come
        // only from the menu table. The tests call this before they build the form.
        for (const QString &c : cols)
            apoio::db().exec(QStringLiteral("update usuarios set %1 = true where usu_001 = 10").arg(c));
    }
    // Runs an entry as the user does: the button, or the drop-down's action.
    void aciona(TfrmMenu &f, const ItemMenu &i)
    {
        // An empty suspenso means the entry is a button of its own; otherwise it is an action
        // inside that drop-down.
        if (i.suspenso.isEmpty()) {
            QAbstractButton *b = f.botao(i.aba, i.legenda);
            // A failed ASSERT leaves only this helper, and the calling loop goes on with its next
            // step.
            ASSERT_NE(b, nullptr) << qPrintable(i.legenda);
            b->click();
        } else {
            QAction *a = f.acao(i.aba, i.legenda);
            ASSERT_NE(a, nullptr) << qPrintable(i.legenda);
            a->trigger();
        }
    }
    void confirmaSupervisor()
    {
        // Queues the answer to a dialog that opens later, so it must be called before the click.
        // The cast relies on that next dialog being the password confirmation.
        dialogos.answerDialog([](QDialog *d) {
            auto *f = static_cast<TfrmConfirmacaoSenha *>(d);
            f->edUsuario->setText(QStringLiteral("SUPER"));
            f->edSenha->setText(QStringLiteral("sup"));
            f->btConfirma->click();
            return f->result();
        });
    }
    // Every permission column that the menu uses, without repeats.
    QStringList colunas;
};

} // namespace

// The ninth tab, index 8, exists but is hidden, so the count is 9 while only 0 to 7 are visible.
TEST_F(menu_ribbon, TabsInOrderWithHelpHiddenAndEveryEntryReachable)
{
    TfrmMenu f;
    const QStringList abas = abasMenu();
    ASSERT_EQ(f.dxRibbon1->count(), 9);
    for (int i = 0; i < abas.size(); ++i)
        EXPECT_EQ(f.dxRibbon1->tabText(i), abas[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(f.dxRibbon1->isTabVisible(i)) << i;
    EXPECT_FALSE(f.dxRibbon1->isTabVisible(8));
    // The counter guards the loop: with an empty or shortened menu table the checks inside would
    // pass without proving anything.
    int n = 0;
    for (const ItemMenu &i : itensMenu()) {
        ++n;
        if (i.suspenso.isEmpty())
            EXPECT_NE(f.botao(i.aba, i.legenda), nullptr) << qPrintable(i.legenda);
        else
            EXPECT_NE(f.acao(i.aba, i.legenda), nullptr) << qPrintable(i.legenda);
    }
    EXPECT_GT(n, 90);
}

TEST_F(menu_ribbon, EveryGatedEntryIsRefusedWithoutItsPermissionAndNothingOpens)
{
    // All screens are registered, because an unregistered one is turned away as unavailable before
    // any permission is asked, and the refusal would have the wrong reason.
    registraTodas();
    TfrmMenu f;
    int gated = 0;
    for (const ItemMenu &i : itensMenu()) {
        if (!i.permissao)
            continue;
        ++gated;
        // Both records are emptied for each entry, so the single box counted below belongs to this
        // click.
        dialogos.clear();
        aberturas.clear();
        aciona(f, i);
        EXPECT_TRUE(aberturas.isEmpty()) << qPrintable(i.legenda);
        ASSERT_EQ(dialogos.count(), 1) << qPrintable(i.legenda);
        const testsupport::ShownDialog &d = dialogos.shown()[0];
        // In the Propria mode the user's own permission decides and a message refuses at once. The
        // other modes ask somebody to identify himself; nobody answers here, so nothing opens.
        if (i.modo == ModoPermissao::Propria) {
            EXPECT_EQ(d.kind, testsupport::ShownDialog::Message);
            EXPECT_EQ(d.text, QStringLiteral("Acesso negado para o usuário Operador!")) << qPrintable(i.legenda);
            EXPECT_EQ(d.title, QStringLiteral("Atenção"));
        } else {
            EXPECT_EQ(d.kind, testsupport::ShownDialog::Modal) << qPrintable(i.legenda);
            EXPECT_EQ(d.title, QStringLiteral("Identifique-se para continuar"));
        }
    }
    // Makes sure the loop really met gated entries and did not skip them all.
    EXPECT_GT(gated, 30);
}

TEST_F(menu_ribbon, EveryGatedEntryOpensItsScreenOnceThePermissionIsGranted)
{
    registraTodas();
    // The operator holds the own-mode permissions; the confirmed ones are granted by the supervisor.
    QStringList proprias;
    // Only the columns of the Propria entries go to the operator, so the other entries still
    // depend on the supervisor's password.
    for (const ItemMenu &i : itensMenu())
        if (i.permissao && i.modo == ModoPermissao::Propria)
            proprias << QString::fromLatin1(i.permissao);
    concede(proprias);
    TfrmMenu f;
    for (const ItemMenu &i : itensMenu()) {
        if (!i.permissao)
            continue;
        dialogos.clear();
        aberturas.clear();
        // The answer is queued before the click and only for entries that ask; an unused one would
        // be applied to the screen's own dialog.
        if (i.modo != ModoPermissao::Propria)
            confirmaSupervisor();
        aciona(f, i);
        ASSERT_EQ(aberturas.size(), 1) << qPrintable(i.legenda);
        EXPECT_EQ(aberturas[0].args.permissaoVerificada, QString::fromLatin1(i.permissao));
        // The screen learns who gave the permission: the operator, 10, for his own, or the
        // supervisor, 20, after a confirmation. The logged-in user remains the operator in both
        // cases.
        EXPECT_EQ(aberturas[0].args.usuarioPermissao, i.modo == ModoPermissao::Propria ? 10 : 20) << qPrintable(i.legenda);
        EXPECT_EQ(aberturas[0].args.owner, &f);
        // The screen itself was shown modally after the check.
        EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal);
        // The last dialog is looked at, not the first, because a confirmed entry shows the
        // password dialog before its screen.
        EXPECT_EQ(dialogos.shown().last().title, aberturas[0].classe);
    }
}

// The operator has no permission in this case, so the two entries that open prove that the check
// on the reports tab leaves them out, while the financial summary is refused.
TEST_F(menu_ribbon, ReportsGateSparesLabelsAndBirthdays)
{
    registraTodas();
    TfrmMenu f;
    const QString aba = QStringLiteral("6 - RELATÓRIOS");
    f.acao(aba, QStringLiteral("Etiqueta Ribbon"))->trigger();
    // The blanks around the caption are part of the text by which the button is found.
    f.botao(aba, QStringLiteral(" ANIVERSARIANTES "))->click();
    ASSERT_EQ(aberturas.size(), 2);
    EXPECT_EQ(aberturas[0].classe, QStringLiteral("TfrmEtiquetas"));
    EXPECT_EQ(aberturas[1].classe, QStringLiteral("TfrmRelatorioAniversariantes"));
    aberturas.clear();
    dialogos.clear();
    f.botao(aba, QStringLiteral("RESUMO FINANCEIRO"))->click();
    EXPECT_TRUE(aberturas.isEmpty());
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Acesso negado para o usuário Operador!")});
}

TEST_F(menu_ribbon, EntriesOpenTheirScreensWithTheirArguments)
{
    registraTodas();
    // With every permission granted, only the choice of screen and its arguments can make a case
    // fail.
    concede(colunas);
    // numero and texto are the arguments passed to the screen; 0 and an empty text are expected
    // where an entry sets none.
    struct Caso {
        QString aba, legenda;
        bool suspenso;
        QString classe;
        int numero;
        QString texto;
    };
    const QString a1 = QStringLiteral("1 - VENDAS"), a3 = QStringLiteral("3 - ESTOQUE"),
                  a4 = QStringLiteral("4 - CAIXA ATUAL"), a6 = QStringLiteral("6 - RELATÓRIOS"),
                  a7 = QStringLiteral("7 - GRÁFICO");
    // Several entries share a class and differ only in an argument: MESA and COMANDA open the same
    // screen with "M" and "C", and the two receipt entries use "C" to cancel and "I" to reprint.
    const QList<Caso> casos{
        {a1, QStringLiteral("MESA"), false, QStringLiteral("TfrmControleMesaV1"), 0, QStringLiteral("M")},
        {a1, QStringLiteral("COMANDA"), false, QStringLiteral("TfrmControleMesaV1"), 0, QStringLiteral("C")},
        {a1, QStringLiteral("BALCÃO"), false, QStringLiteral("TfrmVendaBalcao"), 0, {}},
        {a1, QStringLiteral("MONITOR DE ENTREGA"), false, QStringLiteral("TfrmMonitorpreparo"), 2, {}},
        {a1, QStringLiteral("CANCELAR CUPOM"), false, QStringLiteral("TfrmReimpressaoCupom"), 0, QStringLiteral("C")},
        {a1, QStringLiteral("REIMPRIMIR CUPOM"), false, QStringLiteral("TfrmReimpressaoCupom"), 0, QStringLiteral("I")},
        {a3, QStringLiteral("ESTOQUE MÍNIMO"), false, QStringLiteral("TfrmRelatorioEstoque"), 6, {}},
        {a3, QStringLiteral("MOVIMENTAÇÃO DE ESTOQUE"), false, QStringLiteral("TfrmMovimentoEstoque"), 0, QStringLiteral("M")},
        {a4, QStringLiteral("FECHAMENTO DE CAIXA"), false, QStringLiteral("TfrmCaixaAberturaFechamento"), 0, QStringLiteral("F")},
        {a6, QStringLiteral("SANGRIA E SUPRIMENTO"), false, QStringLiteral("TfrmRelatorioVendas"), 21, {}},
        {a6, QStringLiteral("Caixinha dos Garçons"), true, QStringLiteral("TfrmRelatorioVendas"), 12, {}},
        {a7, QStringLiteral("FINANCEIRO ACUMULADO"), false, QStringLiteral("TfrmGraficoVendas"), 5, {}},
        {a7, QStringLiteral("20 MELHORES CLIENTES"), false, QStringLiteral("TfrmGraficoVendas"), 2, {}},
    };
    TfrmMenu f;
    for (const Caso &c : casos) {
        aberturas.clear();
        if (c.suspenso)
            f.acao(c.aba, c.legenda)->trigger();
        else
            f.botao(c.aba, c.legenda)->click();
        // An ASSERT, because the lines below read element 0.
        ASSERT_EQ(aberturas.size(), 1) << qPrintable(c.legenda);
        EXPECT_EQ(aberturas[0].classe, c.classe) << qPrintable(c.legenda);
        EXPECT_EQ(aberturas[0].args.numero, c.numero) << qPrintable(c.legenda);
        EXPECT_EQ(aberturas[0].args.texto, c.texto) << qPrintable(c.legenda);
    }

    // The terminal settings choose the newer table map and the touch counter.
    grava(QStringLiteral("CKVERSAONOVA"), true);
    // The settings change while the form already exists, so the class must be chosen at the click.
    // MESA goes from TfrmControleMesaV1 to TfrmControleMesa but keeps its "M".
    grava(QStringLiteral("CKBALCAOMODOTOUCH"), true);
    aberturas.clear();
    f.botao(a1, QStringLiteral("MESA"))->click();
    f.botao(a1, QStringLiteral("BALCÃO"))->click();
    ASSERT_EQ(aberturas.size(), 2);
    EXPECT_EQ(aberturas[0].classe, QStringLiteral("TfrmControleMesa"));
    EXPECT_EQ(aberturas[0].args.texto, QStringLiteral("M"));
    EXPECT_EQ(aberturas[1].classe, QStringLiteral("TfrmVendaBalcaoTouch"));
}

TEST_F(menu_ribbon, SingleTableListsGetTheirSqlAndTheSessionCompanyFilter)
{
    registraTodas();
    concede(colunas);
    // The company is put into the session before the form is built, and it must turn up at the end
    // of the customer filter as " emp_001=3".
    RecProj().iEmp = 3;
    TfrmMenu f;
    f.botao(QStringLiteral("2 - CADASTROS"), QStringLiteral("CLIENTES"))->click();
    f.acao(QStringLiteral("2 - CADASTROS"), QStringLiteral("CIDADES"))->trigger();
    ASSERT_EQ(aberturas.size(), 2);
    // A reference into aberturas: it stays valid only as long as nothing is added to or cleared
    // from that list.
    const ListaTabelaUnica &cli = aberturas[0].args.lista;
    EXPECT_EQ(aberturas[0].classe, QStringLiteral("TfrmConsCliente"));
    EXPECT_EQ(cli.filtroWhere, QStringLiteral(" emp_001=3"));
    EXPECT_EQ(cli.descricoes.size(), cli.camposVisiveis.size());
    // These are column positions in the query's result, counted from 0. Position 1 is read but not
    // shown.
    EXPECT_EQ(cli.camposVisiveis, (QVector<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(cli.indicePadraoFiltro, 1);
    const ListaTabelaUnica &cid = aberturas[1].args.lista;
    // Cities are shared by all companies, so this list has no filter.
    EXPECT_TRUE(cid.filtroWhere.isEmpty());
    EXPECT_EQ(cid.indicePadraoFiltro, 0);
    // Every list's SQL runs on the real schema with its filter and shows as many columns as its captions.
    for (const ItemMenu &i : itensMenu()) {
        if (i.args.lista.sql.isEmpty())
            continue;
        QString sql = i.args.lista.sql;
        // In the menu table the filter ends just before the company number, which is added on
        // opening. The "1" stands in for it, giving for instance " emp_001=1".
        if (!i.args.lista.filtroWhere.isEmpty())
            sql += QStringLiteral(" where ") + i.args.lista.filtroWhere + QStringLiteral("1");
        // Declared outside the macro because the column count is needed afterwards.
        Result r;
        EXPECT_NO_THROW(r = apoio::db().exec(sql)) << qPrintable(i.legenda);
        EXPECT_EQ(i.args.lista.descricoes.size(), i.args.lista.camposVisiveis.size()) << qPrintable(i.legenda);
        // Positions start at 0, so with 8 columns the highest valid one is 7.
        for (int c : i.args.lista.camposVisiveis)
            EXPECT_LT(c, r.columnCount()) << qPrintable(i.legenda);
    }
}

TEST_F(menu_ribbon, UnavailableScreensAreMarkedAndSaySo)
{
    // Only this one screen is registered, which leaves NFE without a screen behind its button.
    registra(QStringLiteral("TfrmPDV"));
    TfrmMenu f;
    QAbstractButton *pdv = f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("PDV"));
    QAbstractButton *nfe = f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("NFE"));
    EXPECT_FALSE(pdv->property("indisponivel").toBool());
    EXPECT_TRUE(nfe->property("indisponivel").toBool());
    // The tip must carry a text too, so that the mark on the button is explained.
    EXPECT_FALSE(nfe->toolTip().isEmpty());
    nfe->click();
    // Nothing is asked (no supervisor password) for a screen that cannot open.
    EXPECT_EQ(dialogos.texts(), QStringList{textoTelaIndisponivel()});
    // A screen registered later is offered once the ribbon is refreshed.
    registra(QStringLiteral("TfrmControleNotaFiscalSaida"));
    // Registering alone does not change a button that was already marked; this call works the
    // marks out again on the same button.
    f.atualizaDisponibilidade();
    EXPECT_FALSE(nfe->property("indisponivel").toBool());
}

// A drop-down button is greyed only when every entry in it is unavailable.
TEST_F(menu_ribbon, DropDownWithNoAvailableEntryIsGreyed)
{
    TfrmMenu f;
    QAbstractButton *outros = f.botao(QStringLiteral("2 - CADASTROS"), QStringLiteral("OUTROS CADASTROS"));
    ASSERT_NE(outros, nullptr);
    // The drop-down has no screen of its own, so its mark follows from its entries.
    EXPECT_TRUE(outros->property("indisponivel").toBool()); // no register screen of the list is registered
    EXPECT_FALSE(outros->toolTip().isEmpty());
    // One available entry is enough to clear the mark of the whole button.
    registra(QStringLiteral("TfrmConsCidade"));
    f.atualizaDisponibilidade();
    EXPECT_FALSE(outros->property("indisponivel").toBool());

    // The scale files: the layouts this version writes stay offered, the others are marked.
    const QString a8 = QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA");
    // Nothing is registered for the scale files here: "Toledo" is marked and "Toledo MGV6" is not,
    // and because of the latter their common button stays available.
    EXPECT_TRUE(f.acao(a8, QStringLiteral("Toledo"))->property("indisponivel").toBool());
    EXPECT_FALSE(f.acao(a8, QStringLiteral("Toledo MGV6"))->property("indisponivel").toBool());
    EXPECT_FALSE(f.botao(a8, QStringLiteral("EXPORTAR BALANÇA"))->property("indisponivel").toBool());
}

TEST_F(menu_ribbon, ModuleSettingsShowAndHideTheNineSaleButtons)
{
    TfrmMenu f;
    f.show();
    // Collects the captions of all modules; one module can control several buttons.
    QStringList nove;
    for (const ModuloMenu &m : modulosMenu())
        nove << m.legendas;
    // Fixes the number of buttons, so that the loops below can't pass on an empty list.
    ASSERT_EQ(nove.size(), 9);
    f.verifica_modulo_sistema();
    // No module setting has been written yet, and a missing setting counts as off. isVisibleTo
    // asks whether the button is hidden relative to the form, whichever tab is in front.
    for (const QString &l : nove)
        EXPECT_FALSE(f.botao(QStringLiteral("1 - VENDAS"), l)->isVisibleTo(&f)) << qPrintable(l);
    // NFE belongs to no module and must stay visible.
    EXPECT_TRUE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("NFE"))->isVisibleTo(&f));

    grava(QStringLiteral("ckPermiteacessomonitorpreparo"), true);
    f.verifica_modulo_sistema();
    for (const QString &l : nove) {
        // One setting governs all the buttons whose caption starts with "MONITOR DE"; the rest of
        // the nine must stay hidden.
        const bool esperado = l.startsWith(QStringLiteral("MONITOR DE"));
        EXPECT_EQ(f.botao(QStringLiteral("1 - VENDAS"), l)->isVisibleTo(&f), esperado) << qPrintable(l);
    }
}

TEST_F(menu_ribbon, SettingsScreenRefreshesModulesCompanyAndCashAfterClosing)
{
    registraTodas();
    concede(colunas);
    // The name changes in the database after the session was opened, so the session can only learn
    // it by reading the company again.
    apoio::db().exec(QStringLiteral("update empresas set emp_003 = 'Casa Nova' where emp_001 = 1"));
    TfrmMenu f;
    f.show();
    f.verifica_modulo_sistema();
    QAbstractButton *pdv = f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("PDV"));
    ASSERT_FALSE(pdv->isVisibleTo(&f));
    // Two answers are queued and used in order: first the password confirmation, then the settings
    // screen itself.
    confirmaSupervisor();
    // The settings screen turns the checkout module on while it is open.
    dialogos.answerDialog([](QDialog *d) {
        // Written while the settings screen is open, so the button can appear only if the modules
        // are read again after it closes.
        grava(QStringLiteral("ckPermiteacessopdv"), true);
        d->accept();
        return int(QDialog::Accepted);
    });
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("CONFIGURAÇÃO PRINCIPAL"))->click();
    ASSERT_EQ(aberturas.size(), 1);
    EXPECT_EQ(aberturas[0].args.numero, -1);
    EXPECT_TRUE(pdv->isVisibleTo(&f));
    // The new name has reached the session without another login.
    EXPECT_EQ(RecProj().sEmpFantasia, QStringLiteral("Casa Nova"));
}

TEST_F(menu_ribbon, WaiterCashTerminalHidesTheBackOfficeTabs)
{
    grava(QStringLiteral("ckcaixa_garcom"), true);
    TfrmMenu f;
    f.carregaCaixaUsuario();
    // Tabs 1 to 6 disappear, while sales (0) and system settings (7) stay. On the sales tab AUTO
    // PESO is only disabled, not hidden.
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(f.dxRibbon1->isTabVisible(i)) << i;
    EXPECT_TRUE(f.dxRibbon1->isTabVisible(0));
    EXPECT_TRUE(f.dxRibbon1->isTabVisible(7));
    EXPECT_FALSE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("AUTO PESO"))->isEnabled());
    EXPECT_TRUE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("ORÇAMENTO"))->isEnabled());
    // Turning the setting off must undo both effects on the same form, not just on a newly built
    // one.
    grava(QStringLiteral("ckcaixa_garcom"), false);
    f.carregaCaixaUsuario();
    EXPECT_TRUE(f.dxRibbon1->isTabVisible(3));
    EXPECT_TRUE(f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("AUTO PESO"))->isEnabled());
}

TEST_F(menu_ribbon, ExitClosesTheMainForm)
{
    TfrmMenu f;
    f.show();
    ASSERT_TRUE(f.isVisible());
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("SAIR DO SISTEMA"))->click();
    EXPECT_FALSE(f.isVisible());
    // The form closes without asking for a confirmation.
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(menu_ribbon, DeliveryDeskStaysAliveWhenIFoodAlertIsOn)
{
    registraTodas();
    concede(colunas);
    TfrmMenu f;
    QAbstractButton *delivery = f.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("DELIVERY"));
    delivery->click();
    delivery->click();
    // aberturas counts the screens created, so two clicks with two entries mean that nothing was
    // reused.
    EXPECT_EQ(aberturas.size(), 2); // freed after each use

    grava(QStringLiteral("CKALERTAIFOOD"), true);
    aberturas.clear();
    delivery->click();
    delivery->click();
    // The second click creates nothing, hence one entry for two clicks.
    EXPECT_EQ(aberturas.size(), 1); // the same desk is shown again
    // The kept desk is a child of the main form and there must be only one of them.
    EXPECT_EQ(f.findChildren<QDialog *>().size(), 1);
    // A QPointer turns null when its object is destroyed, which lets the later check prove that
    // the desk was freed and not merely hidden.
    QPointer<QDialog> mantida = telaMantida(QStringLiteral("TfrmControleDelivery"));
    ASSERT_TRUE(mantida);

    // Switched off: the kept desk is freed once and each opening frees its own desk again.
    grava(QStringLiteral("CKALERTAIFOOD"), false);
    aberturas.clear();
    // This single click does two things: it frees the desk kept from before and opens a new one,
    // which is freed on closing, so no dialog remains under the form.
    delivery->click();
    EXPECT_FALSE(mantida);
    EXPECT_EQ(aberturas.size(), 1);
    EXPECT_EQ(f.findChildren<QDialog *>().size(), 0);
    delivery->click();
    EXPECT_EQ(aberturas.size(), 2);
    EXPECT_EQ(f.findChildren<QDialog *>().size(), 0);
    // The record of the kept desk is emptied too, so no later click can reach the freed one.
    EXPECT_EQ(telaMantida(QStringLiteral("TfrmControleDelivery")), nullptr);
}

TEST_F(menu_ribbon, BackupAsksFirst)
{
    TfrmMenu f;
    // The answer must be queued before the click, because the question is asked during it. After a
    // "No" no further box may follow, hence the count of 1.
    dialogos.answer(MsgResult::No);
    f.botao(QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("BACKUP"))->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Confirma a execução da rotina de backup?"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].buttons, MsgButtons::YesNo);
}

// At 1366 pixels (the smallest screen of a shop's terminal) no tab scrolls sideways and no caption is cut:
// neither a button's nor a group's.
TEST_F(menu_ribbon, RibbonFitsA1366PixelScreen)
{
    registraTodas();
    TfrmMenu f;
    // The size is set before show so that the first layout is already made for this width.
    f.resize(1366, 768);
    f.show();
    menu_apoio::porAbaVisivel(f, [](QTabWidget *abas, int a) {
        auto *rolagem = qobject_cast<QScrollArea *>(abas->widget(a));
        // Each tab page is expected to sit inside a scroll area. A failed ASSERT ends the check of
        // this tab only.
        ASSERT_NE(rolagem, nullptr);
        QWidget *pagina = rolagem->widget();
        // If the page needs more room than the visible part offers, it would have to scroll
        // sideways; the message prints both widths.
        EXPECT_LE(pagina->minimumSizeHint().width(), rolagem->viewport()->width())
            << abas->tabText(a).toStdString() << ": " << pagina->minimumSizeHint().width() << " > "
            << rolagem->viewport()->width();
        EXPECT_FALSE(rolagem->horizontalScrollBar()->isVisible()) << abas->tabText(a).toStdString();
        for (QToolButton *b : pagina->findChildren<QToolButton *>()) {
            // Hidden buttons are skipped, since the layout gives them no width worth comparing.
            if (!b->isVisible())
                continue;
            // Captions may be broken over several lines, so each line is measured by itself. Of
            // the button's width 4 pixels are kept free: one of 80 pixels allows a line of 76.
            for (const QString &linha : b->text().split(QLatin1Char('\n')))
                EXPECT_LE(b->fontMetrics().horizontalAdvance(linha), b->width() - 4)
                    << abas->tabText(a).toStdString() << ": " << linha.toStdString();
        }
        // Group titles get the same check with 8 pixels kept free.
        for (QGroupBox *g : pagina->findChildren<QGroupBox *>())
            EXPECT_LE(g->fontMetrics().horizontalAdvance(g->title()), g->width() - 8)
                << abas->tabText(a).toStdString() << ": " << g->title().toStdString();
    });
}

// A 100-character company name and an open cash session shorten in the status bar ("…", the whole text as
// the tip): the main window keeps the width of a 1366-pixel screen.
TEST_F(menu_ribbon, StatusBarTextsShortenAndTheWindowKeepsTheScreenWidth)
{
    registraTodas();
    TfrmMenu f;
    f.resize(1366, 768);
    f.show();
    const QString empresa = QStringLiteral("RESTAURANTE, PIZZARIA E CHOPERIA DO LARGO DA ESTAÇÃO DE SÃO JOÃO DEL REI - "
                                           "ALIMENTOS E BEBIDAS LTDA.");
    // Guards the sample text, so that nobody shortens it to a length that would fit anyway.
    ASSERT_EQ(empresa.size(), 100);
    RecProj().sEmp = empresa;
    RecProj().iIDCaixa = 12345;
    RecProj().sUsuarioCaixa = QStringLiteral("Operador de caixa do turno da noite");
    RecProj().dCaixaDataAbertura = QDateTime(QDate(2026, 12, 18), QTime(8, 0));
    RecProj().dCaixaHoraAbertura = RecProj().dCaixaDataAbertura;
    // Calls the timer's handler directly instead of waiting for the timer to fire.
    f.tmStatusTimer();
    // Lets the pending layout requests run, so the sizes below already reflect the new texts.
    QApplication::processEvents();
    // A plain label asks for the width of its whole text, which would push the window's minimum
    // beyond the screen.
    EXPECT_LE(f.minimumSizeHint().width(), 1366);
    EXPECT_LE(f.minimumWidth(), 1366);
    EXPECT_EQ(f.width(), 1366);
    auto *rotulo = qobject_cast<RotuloElidido *>(f.lblEmpresa);
    ASSERT_NE(rotulo, nullptr);
    // text() keeps the whole string; only what is painted gets shortened.
    EXPECT_EQ(rotulo->text(), QStringLiteral("LIBERADO PARA: ") + empresa);
    f.grab(); // paints the status bar
    // 0x2026 is the "…" character. The shortened text is read after grab(), because it depends on
    // the width at painting.
    EXPECT_TRUE(rotulo->textoVisivel().endsWith(QChar(0x2026))) << qPrintable(rotulo->textoVisivel());
    EXPECT_EQ(rotulo->toolTip(), rotulo->text());
    auto *caixa = qobject_cast<RotuloElidido *>(f.lblCaixaUser);
    ASSERT_NE(caixa, nullptr);
    EXPECT_TRUE(caixa->text().startsWith(QStringLiteral("CAIXA ABERTO: (12345 - Operador de caixa")));
    // No label may extend past the right edge of the window.
    for (QLabel *l : {f.lblUsuario, f.lblServidor, f.lblCaixaUser, f.lblContato, f.lblEmpresa})
        EXPECT_LE(l->geometry().right(), f.width()) << qPrintable(l->objectName());
}

// Every ribbon picture carries letters of its caption, never a bracket: "ENTRADA  (SUPRIMENTO)" is "ES".
TEST(menu_ribbon_iniciais, PicturesShowTheCaptionsLetters)
{
    EXPECT_EQ(iniciaisBotao(QStringLiteral("ENTRADA  (SUPRIMENTO)")), QStringLiteral("ES"));
    EXPECT_EQ(iniciaisBotao(QStringLiteral("SANGRIA  (SAÍDA)")), QStringLiteral("SS"));
    // "DE" is passed over, so the second letter comes from CAIXA.
    EXPECT_EQ(iniciaisBotao(QStringLiteral("ABERTURA DE CAIXA")), QStringLiteral("AC"));
    // A number counts as a word and gives its first digit, "2". Two characters are the limit, so
    // the last two words add nothing.
    EXPECT_EQ(iniciaisBotao(QStringLiteral("20 PRODUTOS MENOS VENDIDOS")), QStringLiteral("2P"));
    // Both the caption and the name of the drop-down are checked; the latter is empty for entries
    // that are buttons of their own.
    for (const ItemMenu &i : itensMenu())
        for (const QString &legenda : {i.legenda, i.suspenso}) {
            if (legenda.isEmpty())
                continue;
            const QString ini = iniciaisBotao(legenda);
            EXPECT_FALSE(ini.isEmpty()) << legenda.toStdString();
            for (QChar c : ini)
                EXPECT_TRUE(c.isLetterOrNumber()) << legenda.toStdString() << " -> " << ini.toStdString();
        }
}
