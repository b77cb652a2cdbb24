// The delivery order editor's record on the real database: a new order with its number and fee, the pickup box,
// saving through the payment step, the closing question, read-only keys, and undoing a saved order's changes.
#include "detalhe_apoio.h"

#include "core/RegistroTelas.h"
#include "core/ResultModel.h"
#include "core/uBuscaRegistro.h"
#include "delivery/RegrasDetalheVenda.h"
#include "delivery/uControleDeliveryFinaliza.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QTest>

using namespace detalhe;

namespace {

// Adds nothing to the fixture; TEST_F takes the suite's name from the class, so this gives the
// tests below a name of their own.
class DetalheVenda : public Fixture {};

} // namespace

// The register is taken out of the session after SetUp, so the refusal has to come from the
// editor's constructor: it shows the message, throws, and must leave no draft behind.
TEST_F(DetalheVenda, SemCaixaAbertoRecusaACriacao)
{
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(Editor(nullptr, 0, CLI_BAIRRO_TAXA, QStringLiteral("D"), false), core::Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!")});
    // Status 0 marks an order not yet saved. The seeded orders have status 1, so a count above
    // zero could come only from this attempt.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where sit_001 = 0")).toInt(), 0);
}

// Runs the fee rule and the two ways of numbering through the real record. Each case reads the
// stored row, compares the fee on the screen and then cancels, which must delete the draft.
TEST_F(DetalheVenda, NovoPedidoComNumeroETaxaDaRegra)
{
    struct Caso {
        int cliente;
        // porCaixa numbers the order within its register instead of by sale id, taxaPadrao forces
        // the company's default fee, and padraoNulo stores that default as null.
        bool porCaixa, taxaPadrao, padraoNulo;
        const char *taxa;
    } casos[] = {
        {CLI_BAIRRO_TAXA, false, false, false, "5.00"},    // the neighbourhood's fee
        {CLI_BAIRRO_SEM_TAXA, false, false, false, "7.00"}, // no neighbourhood fee: the company's default
        {CLI_NOVO, false, false, false, "7.00"},            // no neighbourhood at all
        {CLI_NOVO, true, false, true, "0.00"},              // and no default either
        {CLI_BAIRRO_TAXA, true, true, false, "7.00"},       // ckTaxadeliverypadrao: always the default
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.cliente);
        // Orders of an earlier case and reserved ids are removed so that the cases do not affect
        // each other's numbering.
        db().execRaw(QStringLiteral("delete from venda where ven_024 = 'D' and ven_001 > 100; delete from reserva_id; update empresas set taxadeliverypadrao = %1 "
                                    "where emp_001 = 10")
                         .arg(k.padraoNulo ? QStringLiteral("null") : QStringLiteral("7.00")));
        // Both settings are written before the editor is created, since the number and the fee are
        // already in the row when novo() returns.
        chaves::CKNUMEROVENDAPORCAIXADELIVERY.gravar(k.porCaixa);
        chaves::CKTAXADELIVERYPADRAO.gravar(k.taxaPadrao);
        auto f = novo(k.cliente);
        ASSERT_TRUE(f->qrVenda);
        const int id = f->qrVenda->ven_001;
        EXPECT_GT(id, ANTERIOR_GRUPOS);
        // The first case reads 0|D|70|5.00|t|id|5|t, where the fifth column says that the number
        // equals the sale id. The fourth case reads 0|D|72|0.00|f|1|5|t: the seeded orders name no
        // opening register, so register 5 starts at 1.
        EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_024, cli_001, ven_008, ven_029 = ven_001, ven_029, id_caixa_abertura, "
                                        "terminal_abertura = '%1' from venda where ven_001 = %2")
                             .arg(core::NomeDoTerminal())
                             .arg(id)),
                  QStringLiteral("0|D|%1|%2|%3|%4|5|t")
                      .arg(k.cliente)
                      .arg(QLatin1String(k.taxa))
                      .arg(k.porCaixa ? QStringLiteral("f") : QStringLiteral("t"))
                      .arg(k.porCaixa ? 1 : id));
        EXPECT_EQ(f->edTaxaEntrega->text(), Currency::fromString(QLatin1String(k.taxa)).toBr(2));
        f->btCancelarClick(); // a new order cancelled leaves nothing
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(id)).toInt(), 0);
    }
    EXPECT_TRUE(mensagens().isEmpty());
}

// Of the three rows only number 3 is a delivery of register 5. Number 9 belongs to register 4 and
// number 40 is of type M, so the next number is 3 + 1 = 4 and not 10 or 41.
TEST_F(DetalheVenda, NumeroPorCaixaContaSoAsEntregasDoCaixa)
{
    chaves::CKNUMEROVENDAPORCAIXADELIVERY.gravar(true);
    db().execRaw(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, id_caixa_abertura) values "
                                "(95, 3, 10, 'D', 8, 5), (96, 9, 10, 'D', 8, 4), (97, 40, 10, 'M', 8, 5)"));
    auto f = novo(CLI_BAIRRO_TAXA);
    EXPECT_EQ(f->qrVenda->nro_venda, 4);
}

// Ticking the pickup box takes the fee from 5.00 to 0 and clears b_taxa_entrega; unticking must
// bring back the customer's fee, not leave zero.
TEST_F(DetalheVenda, RetiradaNoBalcaoZeraERestauraATaxa)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    f->ckRetirada->click();
    EXPECT_EQ(f->qrVenda->acrescimo, Currency());
    EXPECT_FALSE(f->qrVenda->b_taxa_entrega);
    f->ckRetirada->click();
    EXPECT_EQ(f->qrVenda->acrescimo, M("5.00"));
    EXPECT_TRUE(f->qrVenda->b_taxa_entrega);
    // Saved with the box ticked, the record stores the inverse.
    f->ckRetirada->click();
    // The item goes straight into the table, so the form does not know of it until CarregaListas
    // reads the items again. Without that reload the save would be refused for lack of items.
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 1, 5, 5, 4)")
                     .arg(f->qrVenda->ven_001));
    f->CarregaListas();
    pagamento(true);
    f->btConfirmar->click();
    EXPECT_EQ(linhas(QStringLiteral("select b_taxa_entrega, ven_008, sit_001 from venda where ven_001 = %1").arg(f->id_venda)),
              QStringLiteral("f|0.00|8"));
}

// The status after saving depends on three things: the status before, whether a day is scheduled,
// and whether the payment step was confirmed. Each case saves once and checks the status, the
// dialog shown and whether the editor is still editing.
TEST_F(DetalheVenda, SalvarPassaPeloPagamentoEDefineASituacao)
{
    struct Caso {
        int situacaoInicial; // -1: a new order
        bool agenda, confirma;
        int situacao;
        bool aberto;
    } casos[] = {
        {-1, false, true, 8, false},
        {-1, true, true, 19, false},
        {8, true, true, 8, false},   // a saved order keeps its status after a scheduled day is added
        {-1, false, false, 0, true}, // the payment step left: the editor stays open, nothing changes
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.situacao);
        std::unique_ptr<Editor> f;
        if (k.situacaoInicial < 0) {
            f = novo(CLI_BAIRRO_TAXA);
        } else {
            // Order 99 is inserted by hand with the status under test, then opened for editing
            // like an order saved earlier.
            db().execRaw(QStringLiteral("delete from venda where ven_001 = 99; "
                                        "insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, b_taxa_entrega, ven_008) "
                                        "values (99, 99, 10, 'D', %1, 70, true, 5)")
                             .arg(k.situacaoInicial));
            f = abre(99);
        }
        const int id = f->id_venda;
        db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                    "values (10, %1, 1, 123, 1, 5, 5, 4)")
                         .arg(id));
        f->CarregaListas();
        if (k.agenda) {
            // The schedule is filled in after the lists are loaded and before saving. The time is
            // typed as 19:30 and read back from its column as 19:30:00.
            f->edDataAgendamento->setDate(QDate(2027, 1, 15));
            f->edHoraAgendamento->setText(QStringLiteral("19:30"));
        }
        // Clears the log before the payment answer is queued, so the next check sees the dialogs
        // of this save alone.
        dialogos.clear();
        pagamento(k.confirma);
        f->btConfirmar->click();
        EXPECT_EQ(modais(), QStringList{QStringLiteral("delivery::TfrmControleDeliveryFechamento")}) ;
        // A confirmed new order becomes 8, or 19 when scheduled. The saved order stays at 8
        // despite its new schedule, and the unconfirmed one stays at 0.
        EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(id)).toInt(), k.situacao);
        EXPECT_EQ(f->editando(), k.aberto);
        if (k.agenda) {
            EXPECT_EQ(linhas(QStringLiteral("select data_agendamento::date, hora_agendamento from venda where ven_001 = %1").arg(id)),
                      QStringLiteral("2027-01-15|19:30:00"));
        }
    }
}

// The two refusals are reached one after the other: first no item, then an item but no customer.
// Both must stop before the payment step and leave the order at status 0.
TEST_F(DetalheVenda, SalvarSemItensOuSemClienteNaoGrava)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    f->btConfirmar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não foi informado nenhum item!")});
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 1, 5, 5, 4)")
                     .arg(f->id_venda));
    f->CarregaListas();
    f->AlteraCliente(0);
    // Drops what AlteraCliente(0) may have shown, so the message checked next is the one from
    // saving.
    dialogos.clear();
    f->btConfirmar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não foi informado o cliente!")});
    EXPECT_TRUE(modais().isEmpty());
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(f->id_venda)).toInt(), 0);
}

// An unknown customer clears the customer and the fee rather than keeping the previous ones, and
// choosing a known one afterwards recovers both.
TEST_F(DetalheVenda, ClienteInexistenteZeraATaxa)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    f->AlteraCliente(4242);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Cliente não encontrado!")});
    EXPECT_EQ(f->qrVenda->id_cliente, 0);
    EXPECT_EQ(f->qrVenda->acrescimo, Currency());
    f->AlteraCliente(CLI_BAIRRO_SEM_TAXA);
    EXPECT_EQ(f->qrVenda->acrescimo, M("7.00"));
    // The purchase number is the customer's closed sales plus one. JOAO has none, so this is the
    // 1st; the draft being edited is not counted.
    EXPECT_EQ(f->lbCompras->text(), QStringLiteral("Esta é a 1ª compra do cliente"));
    f->AlteraCliente(CLI_BAIRRO_TAXA); // two closed sales
    EXPECT_EQ(f->lbCompras->text(), QStringLiteral("Esta é a 3ª compra do cliente"));
    EXPECT_EQ(f->lbPontos->text(), QStringLiteral("O cliente possui 12 pontos"));
    EXPECT_EQ(f->qrVenda->cpf_cliente, QStringLiteral("52998224725"));
}

// Closing an unsaved order asks a question with three answers, tried here on the same form. It
// must survive the first two, because the third needs it still open and editing.
TEST_F(DetalheVenda, PerguntaAoFecharSemSalvar)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    const int id = f->id_venda;
    // Queued before reject(), which opens the question and waits for its answer within the call.
    dialogos.answer(core::MsgResult::Cancel);
    f->reject();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->editando());
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Esta venda não foi salva, gostaria de salvá-la?")});
    // "Sim" runs "Confirmar": without items it is refused and the form stays.
    dialogos.answer(core::MsgResult::Yes);
    f->reject();
    EXPECT_TRUE(f->isVisible());
    // "Não" cancels: the new order goes.
    dialogos.answer(core::MsgResult::No);
    f->reject();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(id)).toInt(), 0);
}

// Opens a saved order for viewing and sends it the editing shortcuts. No dialog, no request to
// compose an item and no change in the stored rows may follow.
TEST_F(DetalheVenda, SomenteVisualizarIgnoraAsTeclas)
{
    // The seed stores order 91 with status 1; the test moves it to 8, the status of an order saved
    // but not finished.
    db().execRaw(QStringLiteral("update venda set sit_001 = 8 where ven_001 = 91"));
    auto f = abre(ANTERIOR_GRUPOS, true);
    // Taken after opening, so the comparison covers the keys and the closing.
    const QString antes = tudo(ANTERIOR_GRUPOS);
    // The keys go to the product code field, where the desk would be typing, so the form has to
    // catch them on behalf of its child.
    for (auto [tecla, mod] : {std::pair{Qt::Key_F2, Qt::NoModifier}, std::pair{Qt::Key_F4, Qt::NoModifier},
                              std::pair{Qt::Key_F5, Qt::NoModifier}, std::pair{Qt::Key_F6, Qt::NoModifier},
                              std::pair{Qt::Key_F8, Qt::NoModifier}, std::pair{Qt::Key_F11, Qt::NoModifier},
                              std::pair{Qt::Key_D, Qt::ControlModifier}})
        QTest::keyClick(f->edCodProduto, tecla, mod);
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_TRUE(composicao.pedidos.isEmpty());
    // Closing asks nothing and changes nothing.
    f->reject();
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(tudo(ANTERIOR_GRUPOS), antes);
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = 91")).toInt(), 8);
}

// The counterpart of the view-only test: the same keys must act while editing. Customer 72 has no
// earlier sale and the order has no item, so two keys end in a message, while the third reaches
// the composition of a fractional item.
TEST_F(DetalheVenda, AsTeclasChamamAsAcoesNaEdicao)
{
    auto f = novo(CLI_NOVO);
    QTest::keyClick(f->edCodProduto, Qt::Key_F8);
    QTest::keyClick(f->edCodProduto, Qt::Key_F11);
    QTest::keyClick(f->edCodProduto, Qt::Key_F6);
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Não existem vendas anteriores para este cliente!"),
                                        QStringLiteral("Não foi informado nenhum item!")}));
    ASSERT_EQ(composicao.pedidos.size(), 1);
    // The composition must be told that it prices for delivery, since products can have prices
    // that depend on the kind of sale.
    EXPECT_EQ(composicao.pedidos[0].contexto.tela, tables::ContextoPreco::Delivery);
}

// The order is changed by an insert, a copy, a new optional and a cancellation, all made directly
// in the database. Cancelling must bring back the exact rows, so the undo cannot rely on what was
// done through the form's own buttons.
TEST_F(DetalheVenda, CancelarUmPedidoSalvoRestauraItensEOpcionais)
{
    db().execRaw(QStringLiteral("update venda set sit_001 = 8 where ven_001 = 90"));
    // The reference is taken before the edit starts, so a change made by opening the order would
    // also be noticed.
    const QString antes = tudo(ANTERIOR_PIZZA);
    auto f = abre(ANTERIOR_PIZZA);
    // Add an item, copy earlier items with their optionals, cancel an item.
    delivery::NovoItemDelivery n;
    n.id_venda = ANTERIOR_PIZZA;
    n.id_material = 123;
    n.quantidade = Q("2");
    n.valor_unit = M("5");
    n.valor_total = M("10");
    delivery::insereItemDelivery(db(), core::sessaoAtual(), n);
    delivery::copiaItensAnteriores(db(), EMP, ANTERIOR_PIZZA, {{ANTERIOR_GRUPOS, 1, 1, false}}, {});
    db().execRaw(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (90, 10, 3, 2)"));
    delivery::cancelaItensDelivery(db(), EMP, ANTERIOR_PIZZA, {3}, SUPERVISOR, QStringLiteral("x"));
    // Guards against a test that proves nothing: if the steps above had changed no row, the
    // comparison after cancelling would pass by itself.
    ASSERT_NE(tudo(ANTERIOR_PIZZA), antes);
    f->btCancelar->click();
    EXPECT_EQ(tudo(ANTERIOR_PIZZA), antes);
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = 90")).toInt(), 8);
}

// Cancelling must restore the whole order or nothing. When the restore fails halfway, the rows
// stay as edited, with item 1 cancelled, one error is shown and the form goes on editing so the
// desk can try again.
TEST_F(DetalheVenda, FalhaNoMeioDoDesfazerDeixaOPedidoComoEstava)
{
    db().execRaw(QStringLiteral("update venda set sit_001 = 8 where ven_001 = 90"));
    auto f = abre(ANTERIOR_PIZZA);
    delivery::cancelaItensDelivery(db(), EMP, ANTERIOR_PIZZA, {1}, SUPERVISOR, QStringLiteral("x"));
    const QString depois = tudo(ANTERIOR_PIZZA);
    // Order 90 has four items, so raising on the third insert stops the undo with two rows already
    // written back; these must not remain. The trigger is installed after the cancellation above
    // so that this step is not counted.
    falhaNaInsercao(QStringLiteral("vendaitem"), 3);
    f->btCancelar->click();
    EXPECT_EQ(tudo(ANTERIOR_PIZZA), depois);
    EXPECT_EQ(mensagens().size(), 1); // the database error, shown
    EXPECT_TRUE(f->editando());
}

// Order 98 has no items, so nothing in the database stands against its deletion. Refusing the
// question must keep the row; accepting removes it and disables the button, as there is no record
// left.
TEST_F(DetalheVenda, ExcluirPerguntaAntes)
{
    db().execRaw(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001) values (98, 98, 10, 'D', 8, 70)"));
    // Built directly instead of through abre(), because deletion is offered on a record that is
    // not being edited.
    Editor f(nullptr, 98, 0, QStringLiteral("D"), false);
    ASSERT_TRUE(f.btExcluir->isEnabled());
    dialogos.answer(core::MsgResult::No);
    f.btExcluir->click();
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = 98")).toInt(), 1);
    dialogos.answer(core::MsgResult::Yes);
    f.btExcluir->click();
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = 98")).toInt(), 0);
    EXPECT_FALSE(f.btExcluir->isEnabled());
}

// Checks the status and fee rules as plain functions, without a form or stored rows.
TEST_F(DetalheVenda, RegrasPuras)
{
    using delivery::situacaoAposPagamento;
    // The schedule matters only while the order is at 0, where it chooses between 8 and 19. Orders
    // already at 8 or 19 keep their status, whatever the second argument says.
    EXPECT_EQ(situacaoAposPagamento(0, false), 8);
    EXPECT_EQ(situacaoAposPagamento(0, true), 19);
    EXPECT_EQ(situacaoAposPagamento(8, true), 8);
    EXPECT_EQ(situacaoAposPagamento(19, false), 19);
    delivery::ClienteDelivery c;
    c.taxa_delivery = M("5");
    // The customer's fee of 5 holds until the third argument forces the default of 7. With the
    // first argument false, or with no customer, the fee is zero even when the default is forced.
    EXPECT_EQ(delivery::taxaEntrega(true, &c, false, M("7")), M("5"));
    EXPECT_EQ(delivery::taxaEntrega(true, &c, true, M("7")), M("7"));
    EXPECT_EQ(delivery::taxaEntrega(false, &c, true, M("7")), Currency());
    EXPECT_EQ(delivery::taxaEntrega(true, nullptr, true, M("7")), Currency());
    c.taxa_delivery = M("-2");
    // A negative fee of -2 becomes zero; it neither reduces the total nor falls back to the
    // default of 7.
    EXPECT_EQ(delivery::taxaEntrega(true, &c, false, M("7")), Currency());
}

// The editor opens the customer form through the screen registry, not by its class, so the test
// can register a dialog of its own there. After it closes, the fee has to be worked out again from
// the customer's stored data.
TEST_F(DetalheVenda, EditarClienteAbreOCadastroPeloRegistroERecalculaATaxa)
{
    bool editou = false;
    core::registraTela(QStringLiteral("TfrmDetalheCliente"), [&editou](const core::ArgumentosTela &a) -> QDialog * {
        EXPECT_EQ(a.numero, CLI_BAIRRO_TAXA);
        auto *d = new QDialog(a.owner);
        auto *b = new QPushButton(QStringLiteral("Editar (F3)"), d);
        // The editor finds the button by this object name and presses it, so that the customer
        // form opens already in edit mode; editou records the press.
        b->setObjectName(QStringLiteral("btEditar"));
        QObject::connect(b, &QPushButton::clicked, d, [&editou] { editou = true; });
        return d;
    });
    // The registry is global and the registered function holds a reference to the local editou. It
    // is emptied on leaving, even after a failed assertion, or a later call would use a variable
    // that is gone.
    const auto fim = qScopeGuard([] { core::registraTela(QStringLiteral("TfrmDetalheCliente"), {}); });
    auto f = novo(CLI_BAIRRO_TAXA);
    EXPECT_EQ(f->qrVenda->acrescimo, M("5.00"));
    // The customer moves to the neighbourhood without a fee while the form is open.
    dialogos.answerDialog([](QDialog *) {
        db().execRaw(QStringLiteral("update clientes set bai_001 = 2 where cli_001 = 70"));
        return 1;
    });
    f->btEditarCliente->click();
    EXPECT_TRUE(editou);
    EXPECT_EQ(f->qrVenda->acrescimo, M("7.00"));
}

// With several windows allowed, the editor deletes itself after closing and tells its opener once
// through the callback. The setting is written before the editor is created.
TEST_F(DetalheVenda, VariasJanelasLiberaOEditorEAvisaOBalcao)
{
    chaves::CKMULTIPLASJANELASDELIVERY.gravar(true);
    // Held by a QPointer, which turns null when the object is destroyed. A unique_ptr, as novo()
    // returns, would delete it a second time.
    QPointer<Editor> f = new Editor(nullptr, 0, CLI_BAIRRO_TAXA, QStringLiteral("D"), false);
    int avisos = 0;
    f->aoFecharMultiplasJanelas = [&avisos] { ++avisos; };
    f->show();
    const int id = f->id_venda;
    f->btCancelar->click();
    EXPECT_EQ(avisos, 1);
    // Deferred deletions wait for an event loop, and none is running here, so they are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(id)).toInt(), 0);
}

// The discount can be typed as a percentage or as an amount, and each entry recalculates the
// other. The base is items plus fee, here 45 + 5 = 50.
TEST_F(DetalheVenda, DescontoDaVendaEmValorOuPercentual)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 9, 5, 45, 4)")
                     .arg(f->id_venda));
    f->AtualizaTotalVenda(); // items 45, fee 5
    f->edDescontoPercent->setText(QStringLiteral("10"));
    f->edDescontoPercentExit();
    // 10 % of 50.00 is 5.00, leaving 45.00.
    EXPECT_EQ(f->qrVenda->desconto, M("5.00"));
    EXPECT_EQ(f->qrVenda->total_venda, M("45.00"));
    f->edDesconto->setText(QStringLiteral("12,50"));
    f->edDescontoExit();
    // 12.50 of 50.00 is 25 %, leaving 37.50.
    EXPECT_EQ(f->qrVenda->desconto_percent, M("25"));
    EXPECT_EQ(f->qrVenda->total_venda, M("37.50"));
    // The pickup box: the percentage follows the new base.
    f->ckRetirada->click();
    // Without the fee the base falls to 45.00. The amount of 12.50 is kept, so the percentage
    // rises to 12.50 / 45 = 27.7778 % and the total becomes 32.50.
    EXPECT_EQ(f->qrVenda->desconto_percent, M("27.7778"));
    EXPECT_EQ(f->qrVenda->total_venda, M("32.50"));
}

// Amounts of a thousand or more must show a dot for thousands and a comma for decimals in the
// labels, the fields and the grid. The amounts typed with such formatting must also be read back
// correctly.
TEST_F(DetalheVenda, TotaisEItensNaFormaDoLocal)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    // The items add up to 2.5 x 16.748 = 41.87 plus 1200, that is 1241.87. The optional's 1234.50
    // appears in the grid but is not part of this subtotal, which follows the stored item totals.
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 2.5, 16.748, 41.87, 4), (10, %1, 2, 123, 1, 1200, 1200, 4); "
                                "update opcional set valor = 1234.5 where id_opcional = 1 and id_empresa = 10; "
                                "insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (%1, 10, 1, 1)")
                     .arg(f->id_venda));
    f->CarregaListas();
    f->AtualizaTotalVenda(); // items 1.241,87, fee 5
    struct Caso {
        // A null pointer leaves the discount untouched, so the first case shows the totals as
        // loaded.
        const char *desconto;
        QStringList linha; // subtotal, fee, discount, total, sale's discount, the two discount fields
    };
    const Caso casos[] = {
        {nullptr, {"1.241,87", "5,00", "0,00", "1.246,87", "0,00 % 0,00", "0,00", "0,00"}},
        {"1200,00", {"1.241,87", "5,00", "1.200,00", "46,87", "96,24 % 1.200,00", "1.200,00", "96,24"}},
    };
    for (const Caso &c : casos) {
        if (c.desconto) {
            f->edDesconto->setText(QString::fromLatin1(c.desconto));
            f->edDescontoExit();
        }
        EXPECT_EQ((QStringList{f->lbSubTotal->text(), f->lbTaxa->text(), f->lbDesconto->text(), f->lbTotal->text(),
                               f->lbDescontoVenda->text(), f->edDesconto->text(), f->edDescontoPercent->text()}),
                  c.linha);
    }
    // The items' grid: quantity with three decimals, money with two.
    ASSERT_GE(f->grdItens->topLevelItemCount(), 2);
    const QTreeWidgetItem *it = f->grdItens->topLevelItem(0);
    // The unit price 16.748 is rounded to 16,75 for display, while the total stays the stored
    // 41.87.
    EXPECT_EQ((QStringList{it->text(3), it->text(4), it->text(5), it->text(6), it->text(7)}),
              (QStringList{"2,500", "16,75", "0,00", "0,00", "41,87"}));
    EXPECT_EQ(f->grdItens->topLevelItem(1)->text(7), QStringLiteral("1.200,00"));
    // An optional hangs below its item as a child row, so it does not count among the top-level
    // rows.
    ASSERT_EQ(it->childCount(), 1);
    EXPECT_EQ(it->child(0)->text(1), QStringLiteral("Opcional: BORDA (1.234,50)"));
}

// Drives the real search form: the answer looks for customer 71 in the first result column,
// selects that row and confirms. The editor must then take over the customer's name and fee
// together.
TEST_F(DetalheVenda, BuscaDeClienteTrocaOClienteEATaxa)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    dialogos.answerDialog([](QDialog *d) {
        auto *b = dynamic_cast<core::TfrmBuscaRegistro *>(d);
        if (!b)
            return 0;
        // The row is found by id, not by position, so the test does not depend on how the search
        // sorts its results.
        for (int r = 0; r < b->qrBusca->rowCount(); ++r)
            if (b->qrBusca->result().field(r, 0).asInt() == CLI_BAIRRO_SEM_TAXA)
                b->cxGrid1->selectRow(r);
        b->btConfirma->click();
        return b->result();
    });
    f->btBuscaCliente->click();
    EXPECT_EQ(f->qrVenda->id_cliente, CLI_BAIRRO_SEM_TAXA);
    EXPECT_EQ(f->qrVenda->acrescimo, M("7.00"));
    EXPECT_EQ(f->lbNomeCliente->text(), QStringLiteral("JOAO"));
}

// When the database refuses the deletion, the editor offers to make the order inactive instead.
// Refusing keeps status 8, and accepting sets it to 3.
TEST_F(DetalheVenda, ExclusaoRecusadaOfereceInativar)
{
    db().execRaw(QStringLiteral(
        "insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001) values (98, 98, 10, 'D', 8, 70); "
        "create or replace function fn_recusa_teste() returns trigger as $$ begin raise exception 'em uso'; end $$ language plpgsql; "
        "create trigger tg_recusa_teste before delete on venda for each row execute function fn_recusa_teste();"));
    // The trigger blocks deletion of any sale row, so if it stayed, the deletes in the next SetUp
    // would fail as well.
    const auto fim = qScopeGuard([] { db().execRaw(QStringLiteral("drop trigger if exists tg_recusa_teste on venda")); });
    // The refusal runs first because it leaves order 98 as it was for the second round; accepting
    // changes its status.
    for (bool inativa : {false, true}) {
        Editor f(nullptr, 98, 0, QStringLiteral("D"), false);
        dialogos.clear();
        // Two answers are queued in the order of the questions: the first accepts the deletion,
        // the second replies to the offer that follows the database error.
        dialogos.answer(core::MsgResult::Yes);
        dialogos.answer(inativa ? core::MsgResult::Yes : core::MsgResult::No);
        f.btExcluir->click();
        // value(1) gives an empty string when there is no second message, so a missing question
        // fails the comparison instead of stopping the program.
        EXPECT_EQ(mensagens().value(1), QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido "
                                                       "usado no sistema. Gostaria de inativar o item?"));
        EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = 98")).toInt(), inativa ? 3 : 8);
    }
}

// Covers text that is not a number, a negative fee, a second comma and a third decimal place.
// Leaving the field and saving must both name the field in one message, and neither may change the
// order or its stored fee.
TEST_F(DetalheVenda, TaxaQueNaoSeLeERecusadaENadaSeGrava)
{
    // Must be set before the editor is created; the assertion below confirms that the field can be
    // edited, without which the rest would prove nothing.
    chaves::CKPERMITEALTERARTAXADELIVERY.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    ASSERT_FALSE(f->edTaxaEntrega->isReadOnly());
    const int id = f->id_venda;
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 1, 5, 5, 4)")
                     .arg(id));
    f->CarregaListas();
    const QString antes = linhas(QStringLiteral("select ven_008, sit_001 from venda where ven_001 = %1").arg(id));
    for (const char *texto : {"abc", "-5", "1,2,3", "0,005"}) {
        SCOPED_TRACE(texto);
        f->edTaxaEntrega->setText(QString::fromUtf8(texto));
        dialogos.clear();
        // setText does not emit editingFinished, so the signal is sent by hand to stand for
        // leaving the field.
        Q_EMIT f->edTaxaEntrega->editingFinished();
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Taxa de Entrega\""))) << mensagens()[0].toStdString();
        EXPECT_EQ(f->qrVenda->acrescimo, M("5.00")); // the total keeps its fee
        // The refused text stays in the field for the user to correct, while the order keeps its
        // last good fee of 5.00.
        EXPECT_EQ(f->edTaxaEntrega->text(), QString::fromUtf8(texto));
        // Saving refuses it too, before the payment step.
        dialogos.clear();
        f->btConfirmar->click();
        EXPECT_TRUE(modais().isEmpty());
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Taxa de Entrega\"")));
        EXPECT_TRUE(f->editando());
        EXPECT_EQ(linhas(QStringLiteral("select ven_008, sit_001 from venda where ven_001 = %1").arg(id)), antes);
    }
    // A readable fee after all the refusals must be accepted, so a rejected entry leaves no
    // lasting block.
    f->edTaxaEntrega->setText(QStringLiteral("6,50"));
    Q_EMIT f->edTaxaEntrega->editingFinished();
    EXPECT_EQ(f->qrVenda->acrescimo, M("6.50"));
    EXPECT_EQ(f->edTaxaEntrega->text(), QStringLiteral("6,50"));
}

// Typed as a user types it: each way out of the field (Enter, Tab, Tab again) refuses the fee again and
// brings the focus back; recomputing the totals does not put the old fee back over it; saving refuses it.
TEST_F(DetalheVenda, TaxaNegativaDigitadaERecusadaACadaSaidaENadaSeGrava)
{
    chaves::CKPERMITEALTERARTAXADELIVERY.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    f->activateWindow();
    // Keyboard focus needs an active window; without it the focus checks below would have no
    // meaning.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    const int id = f->id_venda;
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 1, 5, 5, 4)")
                     .arg(id));
    f->CarregaListas();
    const QString antes = linhas(QStringLiteral("select ven_008, sit_001 from venda where ven_001 = %1").arg(id));
    f->edTaxaEntrega->setFocus();
    f->edTaxaEntrega->selectAll();
    QTest::keyClicks(f->edTaxaEntrega, QStringLiteral("-5"));
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab}) {
        SCOPED_TRACE(int(tecla));
        dialogos.clear();
        // The key goes to whatever has the focus. If the field had failed to take it back, the
        // next key would land elsewhere and no second refusal would appear.
        QTest::keyClick(QApplication::focusWidget(), tecla);
        // Runs the event loop briefly, so that a focus change queued by the refusal takes effect
        // before the checks.
        QTest::qWait(20);
        // Exactly one message: a line edit can signal the end of editing both on Enter and on
        // losing the focus, and the user must not be told twice.
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Taxa de Entrega\""))) << mensagens()[0].toStdString();
        EXPECT_EQ(QApplication::focusWidget(), f->edTaxaEntrega);
        EXPECT_EQ(f->edTaxaEntrega->text(), QStringLiteral("-5"));
        EXPECT_EQ(f->qrVenda->acrescimo, M("5.00"));
    }
    // Recalculating refreshes the fields from the record, and must skip the one that holds refused
    // text; otherwise the old fee would hide the mistake.
    f->AtualizaTotalVenda();
    EXPECT_EQ(f->edTaxaEntrega->text(), QStringLiteral("-5"));
    dialogos.clear();
    f->btConfirmar->click();
    EXPECT_TRUE(modais().isEmpty());
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Taxa de Entrega\"")));
    EXPECT_EQ(linhas(QStringLiteral("select ven_008, sit_001 from venda where ven_001 = %1").arg(id)), antes);
    // Mended, it is taken on the way out and the focus moves on.
    dialogos.clear();
    f->edTaxaEntrega->setFocus();
    f->edTaxaEntrega->selectAll();
    QTest::keyClicks(f->edTaxaEntrega, QStringLiteral("6,50"));
    QTest::keyClick(f->edTaxaEntrega, Qt::Key_Tab);
    QTest::qWait(20);
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_NE(QApplication::focusWidget(), f->edTaxaEntrega);
    EXPECT_EQ(f->qrVenda->acrescimo, M("6.50"));
    EXPECT_EQ(f->edTaxaEntrega->text(), QStringLiteral("6,50"));
}

// A delivery typed in the editor, paid in the payment step and finished with its courier keeps its total in
// venda.total_venda as table and counter sales do: items + fee - discount, less the company's reduction.
TEST_F(DetalheVenda, VendaFechadaGuardaSeuTotalComTaxaEDesconto)
{
    // Prepares what closing a sale needs: one cash payment form, a stock sector if there is none
    // yet, and user 2 marked as a courier so the finishing form can offer him.
    db().execRaw(QStringLiteral(
        "delete from formapgto where emp_001 = 10; "
        "insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, b_fiado, emite_fiscal, tipo_fiscal) "
        "values (1, 10, 'DINHEIRO', 4, 1, false, false, 0); "
        "insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4 "
        " where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10); "
        "update usuarios set b_funcao_entregador = true where usu_001 = 2"));
    // The payment form and the reduction are not reset by this fixture's seed, so they are undone
    // here even if an assertion fails.
    const auto fim = qScopeGuard([] { db().execRaw(QStringLiteral("delete from formapgto where emp_001 = 10; update empresas set perc_red = 0")); });
    chaves::CKOCULTAR_MENU_FISCAL.gravar(true); // no payment form issues a fiscal document
    // Two soft drinks of 5,00 and a calabresa of 32,00, the neighbourhood's fee of 5,00 and 3,00 off.
    const int centavos = 2 * 500 + 3200 + 500 - 300;
    // Pads the cents to two digits, so 3960 gives "39.60" and 4405 would give "44.05".
    const auto reais = [](int c) { return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')); };
    for (int reducao : {0, 10}) {
        SCOPED_TRACE(reducao);
        db().execRaw(QStringLiteral("update empresas set perc_red = %1 where emp_001 = 10").arg(reducao));
        // Expected ven_009 and total_venda: 44.00|44.00 without a reduction, and 44.00|39.60 with
        // 10 %, since only total_venda takes the company's reduction.
        const QString esperado = reais(centavos) + QLatin1Char('|') + reais(centavos - centavos * reducao / 100);
        auto f = novo(CLI_BAIRRO_TAXA);
        const int id = f->id_venda;
        // "2*123" enters two units of product 123, while "801" alone enters one.
        for (const char *codigo : {"2*123", "801"}) {
            f->edCodProduto->clear();
            f->edCodProduto->setText(QString::fromLatin1(codigo));
            core::guarded([&] { f->edCodProdutoExit(); });
            f->btInserir->click();
        }
        f->edDesconto->setText(QStringLiteral("3,00"));
        f->edDescontoExit();
        dialogos.clear();
        // Here the real payment form is filled in and confirmed, unlike in pagamento(), because
        // the finishing step needs a sale that was actually paid. The amount is typed with a
        // decimal comma.
        dialogos.answerDialog([&](QDialog *d) {
            auto *p = dynamic_cast<delivery::TfrmControleDeliveryFechamento *>(d);
            if (!p)
                return 0;
            p->edValorPagamento->setText(reais(centavos).replace(QLatin1Char('.'), QLatin1Char(',')));
            p->btDinheiro->click();
            p->btConfirma->click();
            return p->Tag;
        });
        f->btConfirmar->click();
        ASSERT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(id)), QStringLiteral("8"));
        EXPECT_EQ(linhas(QStringLiteral("select ven_009, total_venda from venda where ven_001 = %1").arg(id)), esperado);
        // The closing writes it too (an order taken by the app comes without it).
        db().execRaw(QStringLiteral("update venda set total_venda = null where ven_001 = %1").arg(id));
        {
            delivery::TfrmControleDeliveryFinaliza finaliza(nullptr, id);
            // The courier is chosen by user id, not by position in the list.
            finaliza.cbEntregador->setCurrentIndex(finaliza.cbEntregador->findData(SUPERVISOR));
            dialogos.answer(core::MsgResult::Yes); // "Confirmar a finalização da venda?"
            finaliza.btConfirma->click();
            EXPECT_EQ(finaliza.Tag, 1);
        }
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Confirmar a finalização da venda?")});
        // The finished sale has status 1. The closing record keeps the full 44.00 in enc_003, and
        // the reduction shows in total_venda alone.
        EXPECT_EQ(linhas(QStringLiteral("select v.sit_001, e.enc_003, v.ven_009, v.total_venda from venda v "
                                        "join encerravenda e on e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001 where v.ven_001 = %1")
                             .arg(id)),
                  QStringLiteral("1|") + reais(centavos) + QLatin1Char('|') + esperado);
    }
}

TEST_F(DetalheVenda, DescontoQueNaoSeLeERecusadoComONomeDoCampoENadaMuda)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    const int id = f->id_venda;
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                "values (10, %1, 1, 123, 9, 5, 45, 4)")
                     .arg(id));
    f->AtualizaTotalVenda(); // items 45, fee 5
    f->edDesconto->setText(QStringLiteral("5,00"));
    f->edDescontoExit();
    ASSERT_EQ(f->qrVenda->desconto, M("5.00"));
    // Nulls read as 0, so the comparison works whether or not the draft's discount and total have
    // been written yet.
    const QString antes = linhas(QStringLiteral("select coalesce(ven_007, 0), coalesce(ven_009, 0) from venda where ven_001 = %1").arg(id));
    struct Caso {
        bool percentual;
        const char *texto;
    } casos[] = {
        {false, "abc"}, {false, "1,2,3"}, {false, "-5"}, {false, "0,005"},
        {true, "abc"}, {true, "1,2,3"}, {true, "-5"}, {true, "0,005"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.percentual ? "% " : "R$ ") + k.texto);
        core::CampoNumero *ed = k.percentual ? f->edDescontoPercent : f->edDesconto;
        ed->setText(QString::fromUtf8(k.texto));
        dialogos.clear();
        Q_EMIT ed->editingFinished();
        ASSERT_EQ(mensagens().size(), 1);
        const QString campo = k.percentual ? QStringLiteral("\"Desconto na venda (%)\"") : QStringLiteral("\"Desconto na venda\"");
        EXPECT_TRUE(mensagens()[0].contains(campo)) << mensagens()[0].toStdString();
        EXPECT_EQ(ed->text(), QString::fromUtf8(k.texto));
        EXPECT_EQ(f->qrVenda->desconto, M("5.00"));
        // The kept values still agree with each other: 5.00 of 50.00 is 10 %, leaving 45.00.
        EXPECT_EQ(f->qrVenda->desconto_percent, M("10"));
        EXPECT_EQ(f->qrVenda->total_venda, M("45.00"));
        EXPECT_EQ(f->lbDesconto->text(), QStringLiteral("5,00"));
        EXPECT_EQ(linhas(QStringLiteral("select coalesce(ven_007, 0), coalesce(ven_009, 0) from venda where ven_001 = %1").arg(id)), antes);
    }
    // An empty box is no discount.
    f->edDesconto->setText(QString());
    Q_EMIT f->edDesconto->editingFinished();
    EXPECT_EQ(f->qrVenda->desconto, Currency());
    EXPECT_EQ(f->qrVenda->total_venda, M("50.00"));
}
