// Payables: instalments, the entry and its checks, the list's situations and status, edit and cancellation
// refusals, the cancellation statement, and the report.
#include "registers/tests/financeiro_apoio.h"

#include "core/Dialogs.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "platform/reports/Output.h"
#include "registers/uControleContasPagar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace core;
using namespace registers;
using financeiro::exec;
using financeiro::m;
using financeiro::texto;
using cadastros::valor;
using cadastros::db;

namespace {

// Adds nothing to the shared fixture; the empty class gives these tests a suite name of their own.
// No cash session is set here, unlike in the payment tests.
class contas_pagar : public financeiro::Teste {};

} // namespace

// The value divided by the count is rounded to cents and the last instalment takes what is left:
// 100.00 in 3 gives 33.33, 33.33 and 33.34, while 200.00 in 3 gives 66.67 twice and 66.66. Due
// dates are counted from the issue date, not from the previous instalment: 31 January gives 28
// February and then 31 March again. Documents are `nota/n`, or just `n` without a bill number.
TEST(contas_pagar_parcelas, SplitDueDatesAndDocuments)
{
    const struct {
        const char *valor;
        int quantidade;
        QDate emissao;
        const char *nota;
        QStringList valores, vencimentos, documentos;
    } casos[] = {
        {"100.00", 3, QDate(2026, 1, 31), "123", {"33.33", "33.33", "33.34"}, {"2026-02-28", "2026-03-31", "2026-04-30"},
         {"123/1", "123/2", "123/3"}},
        {"200.00", 3, QDate(2026, 5, 10), "", {"66.67", "66.67", "66.66"}, {"2026-06-10", "2026-07-10", "2026-08-10"},
         {"1", "2", "3"}},
        // 0.025 rounds to the even cent and the last instalment takes the rest.
        {"0.05", 2, QDate(2024, 1, 31), "9", {"0.02", "0.03"}, {"2024-02-29", "2024-03-31"}, {"9/1", "9/2"}},
        {"50.00", 1, QDate(2026, 12, 15), "", {"50.00"}, {"2027-01-15"}, {"1"}},
    };
    for (const auto &c : casos) {
        const QVector<Parcela> p = GeraParcelas(c.quantidade, m(c.valor), c.emissao, QString::fromLatin1(c.nota), 5,
                                                QStringLiteral("HIST"));
        QStringList valores, vencimentos, documentos;
        for (const Parcela &x : p) {
            valores << x.valor.toString();
            vencimentos << x.data_vencimento.toString(Qt::ISODate);
            documentos << x.documento;
            EXPECT_EQ(x.especie, 5);
            EXPECT_EQ(x.descricao, QStringLiteral("HIST"));
        }
        EXPECT_EQ(valores, c.valores) << c.valor;
        EXPECT_EQ(vencimentos, c.vencimentos) << c.valor;
        EXPECT_EQ(documentos, c.documentos) << c.valor;
        EXPECT_EQ(TotalParcelas(p), m(c.valor));
    }
}

TEST_F(contas_pagar, OpeningAsksTheFinancialConfirmationUnlessTheRibbonGaveIt)
{
    // Rejecting the password dialog makes the constructor throw `Abort`, so the list does not come
    // into being without a confirmed user.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_THROW(TfrmControleContasPagar(nullptr, ArgumentosTela{}), Abort);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("core::TfrmConfirmacaoSenha"));
    dialogos.clear();
    // `confirmado()` carries a user already confirmed, so the list takes user 10 from it and asks
    // nothing.
    TfrmControleContasPagar f(nullptr, financeiro::confirmado());
    EXPECT_EQ(f.id_usuario_contas_pagar, 10);
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_TRUE(f.rbTodasDatas->isChecked());
    EXPECT_FALSE(f.edDataInicial->isEnabled());
    // The interval runs from the first of the month to the tests' current day, 10 March 2026, and
    // stays disabled while all dates are chosen.
    EXPECT_EQ(f.edDataInicial->date(), QDate(2026, 3, 1));
    EXPECT_EQ(f.edDataFinal->date(), QDate(2026, 3, 10));
    EXPECT_EQ(f.cbSituacao->currentText(), QStringLiteral("Não Pagas"));

    // F2 in the supplier code opens the lookup; the chosen supplier fills the code and its name.
    f.show();
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_TRUE(b);
        b->btPesquisarClick();
        // Two rows: supplier 3 belongs to another company and is not offered. Index 1 is the
        // second row, supplier 2.
        EXPECT_EQ(b->qrBusca->rowCount(), 2);
        b->cxGrid1->setCurrentIndex(b->qrBusca->index(1, 0));
        b->btConfirmaClick();
        return int(QDialog::Accepted);
    });
    f.edFornecedor->setFocus();
    QTest::keyClick(f.edFornecedor, Qt::Key_F2);
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(f.cod_fornecedor, 2);
    EXPECT_EQ(f.lbFornecedor->text(), QStringLiteral("LUZ"));

    // The ribbon's entries open the screens without asking again.
    for (const char *classe : {"TfrmControleContasPagar", "TfrmLancamentocontas", "TfrmAnalisefinanceira"}) {
        dialogos.clear();
        // The smart pointer owns the dialog, so each screen is destroyed before the next one is
        // opened.
        std::unique_ptr<QDialog> tela(criaTela(QString::fromLatin1(classe), financeiro::confirmado()));
        EXPECT_TRUE(tela) << classe;
        EXPECT_EQ(dialogos.count(), 0) << classe;
    }
}

TEST_F(contas_pagar, APayableWithoutAccountIsListedButNotPaid)
{
    const int id = conta(QStringLiteral("10"), QDate(2026, 4, 1));
    exec(QStringLiteral("update cpagar set id_conta = null where id_cpagar = %1").arg(id));
    TfrmControleContasPagar f(nullptr, financeiro::confirmado());
    f.show();
    ASSERT_TRUE(f.marca(id));
    f.btPagamento->click();
    // No dialog handler is queued: the refusal comes from the list, before the payment dialog
    // opens.
    EXPECT_EQ(dialogos.texts(),
              QStringList{QStringLiteral("Não é possível efetuar o pagamento pois uma conta sem fornecedor ou sem conta foi selecionada!")});
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from cpagar")).toInt(), 4);
}

TEST_F(contas_pagar, EntryGeneratesChecksAndInsertsTheInstalments)
{
    TfrmContasPagarInclusao f(nullptr, 10);
    f.show();
    f.edEmissao->setDate(QDate(2026, 1, 31));
    f.edQuantidade->setValue(3);
    f.edValor->setText(QStringLiteral("100,00"));
    f.btGerar->click();
    // ASSERT, because the steps below read and edit cells of these rows, and `item()` returns null
    // for a cell that does not exist.
    ASSERT_EQ(f.gdParcelas->rowCount(), 3);
    EXPECT_EQ(f.gdParcelas->item(2, 3)->text(), QStringLiteral("33,34"));
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("Valor Total: 100,00"));

    // The steps build on one another, so their order matters: what one fills in stays filled for
    // the next, and the confirmation gets as far as the following check. The last two spoil the
    // second instalment, first with text that does not read, then with 33,32, which makes the rows
    // add up to 99,99 instead of 100,00.
    const struct {
        std::function<void()> prepara;
        const char *mensagem;
    } recusas[] = {
        {[] {}, "Não foi informado o fornecedor!"},
        {[&] {
             f.edFornecedor->setText(QStringLiteral("1"));
             f.edFornecedorExit();
         },
         "Não foi informada a conta!"},
        {[&] {
             f.edConta->setText(QStringLiteral("2")); // not a payable account
             f.edContaExit();
         },
         "Conta não encontrada(o)!"},
        {[&] {
             f.edConta->setText(QStringLiteral("1"));
             f.edContaExit();
         },
         "Não foi informado o número da nota!"},
        {[&] {
             f.edNota->setText(QStringLiteral("123"));
             f.gdParcelas->item(1, 3)->setText(QStringLiteral("33,3x"));
         },
         "\"33,3x\" não é um valor válido para \"Valor da parcela 2\". Digite só números, com vírgula antes das casas "
         "decimais (ex.: 1.234,56)."},
        {[&] { f.gdParcelas->item(1, 3)->setText(QStringLiteral("33,32")); },
         "O valor informado é diferente do total das parcelas!"},
    };
    for (const auto &r : recusas) {
        dialogos.clear();
        r.prepara();
        f.btConfirma->click();
        ASSERT_FALSE(dialogos.shown().isEmpty()) << r.mensagem;
        // The first message is the one compared, since leaving a field can already report the
        // problem, as with account 2, before the confirmation adds a message of its own.
        EXPECT_EQ(dialogos.shown().first().text, QString::fromUtf8(r.mensagem));
        EXPECT_EQ(valor(QStringLiteral("select count(*) from cpagar")).toInt(), 0);
    }
    EXPECT_EQ(f.lbFornecedor->text(), QStringLiteral("ACME"));
    EXPECT_EQ(f.lbConta->text(), QStringLiteral("ALUGUEL"));
    // Restores 33,33, and with it the total of 100,00, so the next confirmation has nothing left
    // to refuse.
    f.gdParcelas->item(1, 3)->setText(QStringLiteral("33,33"));
    dialogos.clear();
    f.btConfirma->click();
    EXPECT_EQ(dialogos.count(), 0) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texto(QStringLiteral("select id_fornecedor, id_conta, nota, valor_nota, valor, data_vencimento, documento, "
                                   "parcela_nota, id_usuario, valor_pago, id_situacao, data from cpagar order by parcela_nota")),
              // Generated before the bill number was typed: the documents are the instalment numbers.
              QStringLiteral("1|1|123|100.00|33.33|2026-02-28|1|1|10|0.00|4|2026-01-31 00:00:00\n"
                             "1|1|123|100.00|33.33|2026-03-31|2|2|10|0.00|4|2026-01-31 00:00:00\n"
                             "1|1|123|100.00|33.34|2026-04-30|3|3|10|0.00|4|2026-01-31 00:00:00"));
    // A successful insert empties the generated rows; after a failure they are kept, as the next
    // test checks.
    EXPECT_TRUE(f.cdsParcelas.isEmpty());
}

TEST_F(contas_pagar, AFailureAtTheThirdInstalmentLeavesNone)
{
    // Two instalments have already been inserted when the third fails, so an empty table
    // afterwards proves that they stand or fall together.
    falhaQuando(QStringLiteral("cpagar"), QStringLiteral("before insert"), QStringLiteral("new.parcela_nota = 3"));
    TfrmContasPagarInclusao f(nullptr, 10);
    f.show();
    f.edFornecedor->setText(QStringLiteral("1"));
    f.edFornecedorExit();
    f.edConta->setText(QStringLiteral("1"));
    f.edContaExit();
    f.edNota->setText(QStringLiteral("5"));
    f.edQuantidade->setValue(4);
    f.edValor->setText(QStringLiteral("400"));
    f.btGerar->click();
    f.btConfirma->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cpagar")).toInt(), 0);
    // The rows are still in the form after the error, so the user can try again without generating
    // them anew.
    EXPECT_EQ(f.cdsParcelas.size(), 4);
    // Leaving with generated rows asks first.
    dialogos.clear();
    dialogos.answer(MsgResult::No);
    f.reject();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("As informações geradas ainda não foram lançadas. Gostaria de sair sem salvar?"));
}

TEST_F(contas_pagar, SituationsAndTheStatusColumn)
{
    // The first three payables surround the tests' current day, 10 March 2026: due the day before
    // is VENCIDO, on the day itself VENCE HOJE, and the day after PENDENTE. The last two, both due
    // on 1 March, show that a paid or cancelled payable is not reported as overdue.
    const int ontem = conta(QStringLiteral("10"), QDate(2026, 3, 9));
    const int hoje = conta(QStringLiteral("20"), QDate(2026, 3, 10));
    const int amanha = conta(QStringLiteral("30"), QDate(2026, 3, 11), 2, QStringLiteral("XYZ-9"));
    const int paga = conta(QStringLiteral("40"), QDate(2026, 3, 1));
    const int cancelada = conta(QStringLiteral("50"), QDate(2026, 3, 1));
    exec(QStringLiteral("update cpagar set id_situacao = 7, valor_pago = 40, data_pagamento = '2026-03-05' where id_cpagar = %1").arg(paga));
    exec(QStringLiteral("update cpagar set id_situacao = 2 where id_cpagar = %1").arg(cancelada));
    TfrmControleContasPagar f(nullptr, financeiro::confirmado());
    f.show();
    // Reduces the grid to `id:status` pairs in row order, so one comparison checks which payables
    // are listed, in what order and with what status. The id is read from the first column's user
    // data, not from its text.
    auto lista = [&] {
        QStringList l;
        for (int i = 0; i < f.gdContas->rowCount(); ++i)
            l << f.gdContas->item(i, 0)->data(Qt::UserRole).toString() + QLatin1Char(':') + f.gdContas->item(i, 9)->text();
        return l.join(QLatin1Char(' '));
    };
    // The stated return type forces a finished QString; with QStringBuilder enabled, deduction
    // would give an expression that refers to temporaries already gone.
    auto id = [](int i, const char *s) -> QString { return QString::number(i) + QLatin1Char(':') + QString::fromUtf8(s); };
    // Index 0 lists the unpaid, 1 what is due up to today, 2 the paid, 3 the cancelled and 4 all.
    // The search text is trimmed, so `  XYZ` finds XYZ-9, and a quote in it is matched as plain
    // text instead of changing the query.
    const struct {
        int situacao;
        QString texto;
        int campo;
        QString esperado;
    } casos[] = {
        {0, {}, 0, QStringList{id(ontem, "VENCIDO"), id(hoje, "VENCE HOJE"), id(amanha, "PENDENTE")}.join(QLatin1Char(' '))},
        {1, {}, 0, QStringList{id(ontem, "VENCIDO"), id(hoje, "VENCE HOJE")}.join(QLatin1Char(' '))},
        {2, {}, 0, id(paga, "PAGO")},
        {3, {}, 0, id(cancelada, "CANCELADO")},
        {4, QStringLiteral("  xyz"), 1, QString()}, // like is case-sensitive, as the list's pattern is
        {4, QStringLiteral("  XYZ"), 1, id(amanha, "PENDENTE")},
        {4, QStringLiteral("' or 1=1 --"), 2, QString()},
        {4, QStringLiteral("abc"), 0, QString()},
    };
    for (const auto &c : casos) {
        // The situation, the text field and the text are set anew in each case, so no filter is
        // carried over from the one before.
        f.cbSituacao->setCurrentIndex(c.situacao);
        f.cbCampoTexto->setCurrentIndex(c.campo);
        f.edTexto->setText(c.texto);
        f.btFiltrar->click();
        EXPECT_EQ(lista(), c.esperado) << c.situacao << ' ' << c.texto.toStdString();
    }
    f.edTexto->clear();
    f.cbSituacao->setCurrentIndex(4);
    f.edFornecedor->setText(QStringLiteral("2"));
    f.edFornecedorExit();
    f.btFiltrar->click();
    EXPECT_EQ(lista(), id(amanha, "PENDENTE"));
    // A code that finds no supplier resets `cod_fornecedor` to 0, which lifts the supplier filter.
    // The date search below counts on this, as the paid payable was not among those of supplier 2.
    f.edFornecedor->setText(QStringLiteral("3")); // another company's supplier
    f.edFornecedorExit();
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Fornecedor não encontrada(o)!"));
    EXPECT_EQ(f.cod_fornecedor, 0);
    f.rbIntervaloDatas->setChecked(true);
    f.cbTipoData->setCurrentIndex(2); // payment
    // Both ends of the interval are included: from 5 March to 5 March still finds the payment made
    // that day.
    f.edDataInicial->setDate(QDate(2026, 3, 5));
    f.edDataFinal->setDate(QDate(2026, 3, 5));
    f.btFiltrar->click();
    EXPECT_EQ(lista(), id(paga, "PAGO"));
}

TEST_F(contas_pagar, EditCancelAndTheirRefusals)
{
    const int a = conta(QStringLiteral("10"), QDate(2026, 4, 1));
    const int b = conta(QStringLiteral("20"), QDate(2026, 4, 1));
    const int paga = conta(QStringLiteral("30"), QDate(2026, 4, 1));
    exec(QStringLiteral("update cpagar set id_situacao = 7 where id_cpagar = %1").arg(paga));
    TfrmControleContasPagar f(nullptr, financeiro::confirmado());
    f.show();
    // The default filter hides the paid payable, which has to be in the list to be ticked.
    f.cbSituacao->setCurrentIndex(4);
    f.btFiltrar->click();
    // A selection is refused as a whole when one payable in it breaks the rule: {a, paga} can be
    // neither cancelled nor paid, although `a` is open.
    const struct {
        QList<int> marcadas;
        QPushButton *botao;
        const char *mensagem;
    } casos[] = {
        {{a, b}, f.btAlterar, "É necessário selecionar apenas um registro para editar!"},
        {{paga}, f.btAlterar, "Não é possível editar conta paga!"},
        {{a, paga}, f.btCancelar, "Não é possível excluir a(s) conta(s) pois uma conta paga foi selecionada!"},
        {{}, f.btCancelar, "Nenhum item selecionado!"},
        {{a, paga}, f.btPagamento, "Não é possível efetuar o pagamento pois uma conta já paga foi selecionada!"},
        {{a}, f.btEstorno, "Não é possível estornar a(s) conta(s) pois uma conta não paga foi selecionada!"},
    };
    for (const auto &c : casos) {
        // Sets or clears the tick on each of the three rows, so ticks from the preceding case do
        // not linger.
        for (int id : {a, b, paga})
            f.marca(id, c.marcadas.contains(id));
        dialogos.clear();
        c.botao->click();
        ASSERT_EQ(dialogos.count(), 1) << c.mensagem;
        EXPECT_EQ(dialogos.shown()[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cpagar where id_situacao = 2")).toInt(), 0);

    // The edit form: its checks, then the save.
    f.marca(a, true);
    f.marca(b, false);
    f.marca(paga, false);
    dialogos.clear();
    // The handler tries the checks one after the other in the same dialog: a zero value, a due
    // date of 1 February, earlier than the payable's own date, and an empty account. Each refusal
    // leaves the form open for the next correction, and the last save goes through.
    dialogos.answerDialog([](QDialog *d) {
        auto *e = qobject_cast<TfrmControleContasPagarEditar *>(d);
        EXPECT_TRUE(e);
        e->show();
        EXPECT_TRUE(e->qrCadastro.editando());
        e->edValor->setValue(0);
        e->btSalvar->click();
        e->edValor->setValue(12.5);
        e->edVencimento->setDateTime(QDateTime(QDate(2026, 2, 1), QTime()));
        e->btSalvar->click();
        e->edVencimento->setDateTime(QDateTime(QDate(2026, 5, 2), QTime()));
        e->edConta->setText(QString());
        // Emitted by hand because `setText` does not trigger it. The empty account is refused
        // here, on leaving the field, not at the save.
        Q_EMIT e->edConta->editingFinished();
        e->edConta->setText(QStringLiteral("3"));
        Q_EMIT e->edConta->editingFinished();
        e->btSalvar->click();
        return e->result();
    });
    f.btAlterar->click();
    // The first entry is the edit dialog itself, which is recorded along with the messages, so it
    // is skipped.
    EXPECT_EQ(dialogos.texts().mid(1),
              (QStringList{QStringLiteral("Valor inválido!"),
                           QStringLiteral("A data de vencimento não pode ser inferior à data do lançamento da conta!"),
                           QStringLiteral("É necessário informar uma conta!")}));
    EXPECT_EQ(texto(QStringLiteral("select valor, data_vencimento, id_conta from cpagar where id_cpagar = %1").arg(a)),
              QStringLiteral("12.50|2026-05-02|3"));

    // Cancelling the open ones writes the user and the time, in one statement.
    f.marca(a, true);
    f.marca(b, true);
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    f.btCancelar->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Confirma o cancelamento da(s) conta(s) selecionada(s)?")});
    // The cancellation time is checked only for being filled in, not for its value. The paid
    // payable was not ticked and stays at 7 with no cancellation data.
    EXPECT_EQ(texto(QStringLiteral("select id_cpagar, id_situacao, id_usuario_cancelamento, data_cancelamento is not null "
                                   "from cpagar order by id_cpagar")),
              QStringLiteral("%1|2|10|t\n%2|2|10|t\n%3|7|<null>|f").arg(a).arg(b).arg(paga));
    // A payable paid at another terminal after the list was read is not cancelled.
    EXPECT_EQ(CancelaContasPagar(db(), 1, {paga}, 10), 0);
}

TEST_F(contas_pagar, ReportHoldsTitleRowsAndTotals)
{
    // The two values, 1234.50 and 65.50, add up to the 1.300,00 expected in the report's total.
    conta(QStringLiteral("1234.50"), QDate(2026, 4, 1), 1, QStringLiteral("DOC-A"));
    const int b = conta(QStringLiteral("65.50"), QDate(2026, 4, 2), 2, QStringLiteral("DOC-B"));
    exec(QStringLiteral("update cpagar set id_situacao = 7, valor_pago = 60, data_pagamento = '2026-03-05' where id_cpagar = %1").arg(b));
    TfrmControleContasPagar f(nullptr, financeiro::confirmado());
    f.show();
    f.cbSituacao->setCurrentIndex(4);
    f.btFiltrar->click();
    f.btRelatorio->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    // The button's preview is only recorded as a modal dialog, so the report is built again from
    // the same rows and filter and exported to PDF, where its text can be read.
    const auto rel = MontaRelatorioContasPagar(f.lista(), InfoFiltroContasPagar(f.filtroAtual()));
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/cpagar.pdf");
    reports::exportPdf(rel->relatorio.prepare(), pdf);
    const QString t = financeiro::pdfTexto(pdf);
    for (const char *s : {"RELATÓRIO DE CONTAS A PAGAR", "Situação: Todas | Período de Lançamento: TODOS", "EMISSAO",
                          "VL. PAGO", "ACME", "LUZ", "DOC-A", "DOC-B", "1.234,50", "65,50", "60,00", "TOTAL", "1.300,00",
                          "Página 1 / 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << '\n' << t.toStdString();
    // Checks the order of the rows, which the `contains` tests above cannot see.
    EXPECT_LT(t.indexOf(QStringLiteral("DOC-A")), t.indexOf(QStringLiteral("DOC-B")));

    // Neither payable is cancelled, so the list comes out empty and the report is refused with a
    // message instead of opening a blank preview.
    f.cbSituacao->setCurrentIndex(3);
    f.btFiltrar->click();
    dialogos.clear();
    f.btRelatorio->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Sem dados para exibir no relatório!")});
    FiltroContasPagar filtro;
    filtro.intervalo = true;
    filtro.tipoData = FiltroContasPagar::Vencimento;
    filtro.inicial = QDate(2026, 3, 1);
    filtro.final_ = QDate(2026, 3, 31);
    filtro.situacao = FiltroContasPagar::Vencidas;
    EXPECT_EQ(InfoFiltroContasPagar(filtro), QStringLiteral("Situação: Vencidas | Período de Vencimento: 01/03/2026 a 31/03/2026"));
}

TEST_F(contas_pagar, AnEditSavedAfterThePayableWasPaidElsewhereIsRefused)
{
    const int id = conta(QStringLiteral("10"), QDate(2026, 4, 1));
    // The edit form is opened on its own, without the list, and the payment is then written to the
    // table while the form is still in edit mode. What the form read on opening is therefore stale
    // when the save comes.
    TfrmControleContasPagarEditar e(nullptr, id);
    e.show();
    ASSERT_TRUE(e.qrCadastro.editando());
    e.edHistorico->setText(QStringLiteral("ALTERADA"));
    exec(QStringLiteral("update cpagar set id_situacao = 7, valor_pago = 10 where id_cpagar = %1").arg(id));
    // The save has to look at the payable's present situation, not at the one read on opening.
    e.btSalvar->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Não é possível editar conta paga!")});
    // The typed history must not get through either: the old description stays, and so does
    // situation 7, which a save of the stale row could have undone.
    EXPECT_EQ(texto(QStringLiteral("select descricao, id_situacao from cpagar")), QStringLiteral("CONTA TESTE|7"));
}
