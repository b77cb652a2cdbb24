// The rename, reservation and people dialogs, headless.
#include "core/uBuscaRegistro.h"
#include "mesa_apoio.h"
#include "tables/uControleMesaPessoas.h"
#include "tables/uControleMesaRenomear.h"
#include "tables/uControleMesaReservar.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace mesa;
using core::MsgResult;

namespace {

class telas : public Fixture {
protected:
    void TearDown() override
    {
        // The clock is global; without the reset, a time fixed by one test would carry over into
        // the next.
        core::setRelogio({});
        Fixture::TearDown();
    }
};

QVariant titulo(int venda)
{
    return valor("select ven_027 from venda where ven_001 = :v", {{"v", venda}});
}

// Scripts the customer lookup: searches everything and confirms the row of the code.
void escolheCliente(testsupport::ScriptedDialogs &d, int codigo)
{
    // The function is queued here and runs later, when the lookup opens, so codigo is captured by
    // value. The cast is unchecked: the next dialog to open must be the customer lookup.
    d.answerDialog([codigo](QDialog *dlg) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(dlg);
        b->btPesquisar->click();
        for (int r = 0; r < b->qrBusca->rowCount(); ++r)
            if (b->qrBusca->result().field(r, 0).asInt() == codigo)
                b->cxGrid1->selectRow(r);
        // Confirming closes the lookup, and its result is handed back as the answer of the
        // scripted dialog.
        b->btConfirma->click();
        return b->result();
    });
}

} // namespace

TEST_F(telas, RenameStoresTheTitleAsTyped)
{
    insereVenda(1, "M", 11, 8);
    db().execRaw(QStringLiteral("update venda set ven_027 = 'ANTIGO', ven_009 = 12.5 where ven_001 = 1"));
    {
        tables::TfrmControleMesaRenomear f(nullptr, 1);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle de mesa - Renomear"));
        EXPECT_EQ(f.lbNumero->text(), QStringLiteral("1"));
        EXPECT_EQ(f.lbStatus->text(), QStringLiteral("ABERTA"));
        EXPECT_EQ(f.lbValor->text(), QStringLiteral("12,50"));
        EXPECT_EQ(f.edNomeMesa->text(), QStringLiteral("ANTIGO"));
        // The quotes, the semicolon and the dashes must come back as plain text; just the spaces
        // at both ends are dropped.
        f.edNomeMesa->setText(QStringLiteral("  Mesa d'água \"VIP\"; drop table venda; --  "));
        // Enter in the title field saves and closes, the same as the save button.
        QTest::keyClick(f.edNomeMesa, Qt::Key_Return);
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(titulo(1).toString(), QStringLiteral("Mesa d'água \"VIP\"; drop table venda; --"));
    {
        tables::TfrmControleMesaRenomear f(nullptr, 1);
        f.edNomeMesa->setText(QStringLiteral("OUTRO"));
        // Cancel drops the typed OUTRO, so the earlier title is still read below.
        f.btCancelar->click();
    }
    EXPECT_EQ(titulo(1).toString(), QStringLiteral("Mesa d'água \"VIP\"; drop table venda; --"));
    {
        tables::TfrmControleMesaRenomear f(nullptr, 1);
        f.edNomeMesa->clear();
        f.btSalvar->click();
    }
    // An emptied title is stored as an empty text, not as null: for a null the comparison would
    // give null, and toBool would be false.
    EXPECT_EQ(valor("select ven_027 = '' from venda where ven_001 = 1").toBool(), true);

    // A comanda: no table data in the box, the title is saved all the same.
    insereVenda(2, "C", 9, 8);
    tables::TfrmControleMesaRenomear f(nullptr, 2);
    EXPECT_TRUE(f.lbNumero->text().isEmpty());
    f.edNomeMesa->setText(QStringLiteral("FESTA"));
    f.btSalvar->click();
    EXPECT_EQ(titulo(2).toString(), QStringLiteral("FESTA"));
    // None of the saves and the cancel above may put up a message.
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(telas, ReservationListOffersTablesWithoutAnActiveSale)
{
    // Tables 11 and 15 must be missing from the list: one has an open sale, the other waits for
    // release. Table 12 is offered again because its sale was released, and 13 is offered although
    // it is reserved, so its reservation can be changed.
    insereVenda(1, "M", 11, 8);
    insereVenda(2, "M", 15, 1, 1); // table 5 awaits release
    insereVenda(3, "M", 12, 1, 0); // table 2 was released
    const auto mesas = [](const tables::TfrmControleMesaReservar &f) {
        QList<int> ids;
        for (const auto &m : f.qrListamesa())
            ids << m.mes_001;
        return ids;
    };
    // The dialog takes the table's number, not its key: 3 is the table with mes_001 13.
    tables::TfrmControleMesaReservar f(nullptr, 3);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle de mesa - Reservar"));
    EXPECT_EQ(mesas(f), (QList<int>{12, 13}));
    EXPECT_EQ(f.cbMesas->count(), 2);
    EXPECT_EQ(f.mesaAtual(), 13); // starts on the caller's table
    EXPECT_EQ(f.edNomeReserva->text(), QStringLiteral("JOAO"));
    // Clearing is possible because the table has a reservation; saving waits for a change.
    EXPECT_TRUE(f.btLimpar->isEnabled());
    EXPECT_FALSE(f.btSalvar->isEnabled());
    // Changes are dropped when moving to another table.
    QTest::keyClicks(f.edNomeReserva, QStringLiteral("X"));
    EXPECT_TRUE(f.btSalvar->isEnabled());
    // The move loads the other table's data, which drops the typed X and turns saving off again.
    // Table 12 has no reservation, so there is nothing to clear.
    f.cbMesas->setCurrentIndex(0);
    EXPECT_EQ(f.mesaAtual(), 12);
    EXPECT_FALSE(f.btLimpar->isEnabled());
    EXPECT_FALSE(f.btSalvar->isEnabled());
    EXPECT_TRUE(f.edNomeReserva->text().isEmpty());
    f.cbMesas->setCurrentIndex(1);
    // The name is JOAO without the X, and the query below shows that nothing was written on the
    // way.
    EXPECT_EQ(f.edNomeReserva->text(), QStringLiteral("JOAO"));
    EXPECT_EQ(f.edData->date(), QDate(2026, 12, 24));
    EXPECT_EQ(f.edHora->time(), QTime(20, 30));
    EXPECT_EQ(valor("select nome_reserva from mesa where mes_001 = 13").toString(), QStringLiteral("JOAO"));

    tables::TfrmControleMesaReservar g(nullptr, 0); // not on the list: the first table
    EXPECT_EQ(g.mesaAtual(), 12);
}

TEST_F(telas, ReservationChecksInOrderThenSaves)
{
    // The clock is fixed so that the proposed date and time can be compared exactly.
    core::setRelogio([] { return QDateTime(QDate(2026, 12, 20), QTime(18, 7, 30)); });
    tables::TfrmControleMesaReservar f(nullptr, 2);
    f.show();
    // Focus events reach the fields just in an active window, and the proposals of date and time
    // below depend on them.
    QApplication::setActiveWindow(&f);
    QTest::keyClicks(f.edNomeReserva, QStringLiteral("Fulano de Tal da Silva"));
    EXPECT_EQ(f.edNomeReserva->text(), QStringLiteral("Fulano de Tal")); // 13 characters
    EXPECT_TRUE(f.btSalvar->isEnabled());
    QTest::keyClicks(f.edTelefone, QStringLiteral("99999-0000"));

    // One message is shown and the save stops there. The name is still null in the database, which
    // valor gives back as an invalid value.
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Informe a hora da reserva!"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_FALSE(valor("select nome_reserva from mesa where mes_001 = 12").isValid());

    // Entering the time while editing proposes the current time; with the date emptied, the date is missing.
    f.edHora->setFocus();
    // The clock stands at 18:07:30, and the proposal leaves out the seconds.
    EXPECT_EQ(f.edHora->time(), QTime(18, 7));
    core::limpaData(f.edData);
    f.btSalvar->click();
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Informe a data da reserva!"));
    // The second failed save added one message, so the checks stop at the first thing missing.
    EXPECT_EQ(dialogos.count(), 2);

    // Entering the date proposes today, every time.
    f.edData->setFocus();
    EXPECT_EQ(f.edData->date(), QDate(2026, 12, 20));
    f.edData->setDate(QDate(2026, 12, 31));
    // Leaving the date and coming back replaces the chosen 31st with today, so the date has to be
    // set again before the save.
    f.edHora->setFocus();
    f.edData->setFocus();
    EXPECT_EQ(f.edData->date(), QDate(2026, 12, 20));
    f.edData->setDate(QDate(2026, 12, 31));
    // The time is set directly, without entering the field again.
    f.edHora->setTime(QTime(21, 15));
    f.edTelefone->setFocus();
    f.btSalvar->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // Joining with || gives null if one part is null, so this comparison also proves that each
    // field was written. Saving moves the table to status 19.
    EXPECT_EQ(valor("select sit_001 || '|' || nome_reserva || '|' || telefone_reserva || '|' || data_reserva || '|' || "
                    "to_char(hora_reserva, 'HH24:MI') from mesa where mes_001 = 12")
                  .toString(),
              QStringLiteral("19|Fulano de Tal|99999-0000|2026-12-31|21:15"));
    // The count is still the two from the failed saves; a good save shows nothing.
    EXPECT_EQ(dialogos.count(), 2);
}

TEST_F(telas, ClearingAReservationFreesTheTable)
{
    {
        tables::TfrmControleMesaReservar f(nullptr, 3);
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        dialogos.answer(MsgResult::No);
        f.btLimpar->click();
        // After a No the table is still reserved, with status 19.
        EXPECT_EQ(valor("select sit_001 from mesa where mes_001 = 13").toInt(), 19);
    }
    tables::TfrmControleMesaReservar f(nullptr, 3);
    dialogos.answer(MsgResult::Yes);
    f.btLimpar->click();
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Confirma a limpeza dos dados de reserva?"));
    EXPECT_EQ(valor("select sit_001 from mesa where mes_001 = 13").toInt(), 4);
    // coalesce gives the first value that is not null, so an invalid result proves that all four
    // columns were emptied.
    EXPECT_FALSE(valor("select coalesce(nome_reserva, telefone_reserva, data_reserva::text, hora_reserva::text) "
                       "from mesa where mes_001 = 13")
                     .isValid());
    // A confirmed clearing also closes the dialog as accepted, with no separate save.
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST_F(telas, ChosenCustomerFillsAnEmptyCpfOnly)
{
    insereVenda(1, "M", 11, 8);
    insereVenda(2, "M", 12, 8);
    // Sale 1 has no CPF and sale 2 has its own, so the two halves of the test differ in that one
    // point.
    db().execRaw(QStringLiteral("update venda set cpf_cliente = '99988877766' where ven_001 = 2"));
    {
        tables::TfrmControleMesaPessoas f(nullptr, 1, EMP);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle de Mesa - Pessoas"));
        EXPECT_TRUE(f.lbNomeCliente->text().isEmpty());
        // The lookup runs inside the click on the next line, so its script has to be ready first.
        escolheCliente(dialogos, CLIENTE);
        f.btBuscaCliente->click();
        EXPECT_EQ(f.edCodCliente->text(), QStringLiteral("70"));
        EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("MARIA CLIENTE"));
        // The field was empty, so it takes the CPF of the chosen customer.
        EXPECT_EQ(f.edCpf->text(), QStringLiteral("12345678909"));
        f.edPessoas->setValue(3);
        f.edCouvertM->setValue(2);
        f.edCouvertF->setValue(1);
        f.btSalvar->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(valor("select cli_001 || '|' || cpf_cliente || '|' || nro_pessoas || '|' || nro_couvert_m || '|' || nro_couvert_f "
                    "from venda where ven_001 = 1")
                  .toString(),
              QStringLiteral("70|12345678909|3|2|1"));

    tables::TfrmControleMesaPessoas f(nullptr, 2, EMP);
    escolheCliente(dialogos, CLIENTE);
    f.btBuscaCliente->click();
    // The CPF already on the sale stays, while the customer code is still saved with it below.
    EXPECT_EQ(f.edCpf->text(), QStringLiteral("99988877766"));
    f.btSalvar->click();
    EXPECT_EQ(valor("select cli_001 || '|' || cpf_cliente from venda where ven_001 = 2").toString(),
              QStringLiteral("70|99988877766"));
    EXPECT_EQ(mensagens(dialogos), QStringList{});
}

// Customer 71 gives eleven bare digits. For 72 the field stays empty instead of taking part of a
// document.
TEST_F(telas, CustomerDocumentIsCopiedAsDigitsAndNeverCutShort)
{
    insereVenda(1, "M", 11, 8);
    const struct {
        int cliente;
        const char *cpf;
    } casos[] = {{71, "98765432100"}, {72, ""}};
    for (const auto &c : casos) {
        tables::TfrmControleMesaPessoas f(nullptr, 1, EMP);
        f.edCodCliente->setText(QString::number(c.cliente));
        // Setting the text from code does not leave the field, so the exit handler is called by
        // hand.
        f.edCodClienteExit();
        EXPECT_EQ(f.edCpf->text(), QString::fromLatin1(c.cpf)) << c.cliente;
        // Cancelling keeps the sale without a CPF. Had the first case been saved, the second would
        // start with a filled field, which a chosen customer does not replace.
        f.btCancelar->click();
    }
    EXPECT_FALSE(valor("select cpf_cliente from venda where ven_001 = 1").isValid());
}

TEST_F(telas, UnknownCustomerCodeIsClearedAndADeletedOneLoadsSilently)
{
    insereVenda(1, "M", 11, 8);
    // No customer has the code 555, as if it had been deleted after the sale was made.
    db().execRaw(QStringLiteral("update venda set cli_001 = 555 where ven_001 = 1"));
    tables::TfrmControleMesaPessoas f(nullptr, 1, EMP);
    f.show();
    EXPECT_EQ(dialogos.count(), 0); // the deleted customer gives no warning while loading
    EXPECT_TRUE(f.lbNomeCliente->text().isEmpty());
    EXPECT_TRUE(f.edCodCliente->text().isEmpty());

    // A valid code comes first so that a name is showing; otherwise the clearing checked below
    // would prove nothing.
    f.edCodCliente->setText(QStringLiteral("70"));
    f.edCodClienteExit();
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("MARIA CLIENTE"));
    f.edCodCliente->setText(QStringLiteral("999"));
    f.edCodClienteExit();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Cliente não encontrada(o)!")});
    // The unknown code and the name of the previous customer both go, so the screen cannot show a
    // name that does not belong to the code.
    EXPECT_TRUE(f.edCodCliente->text().isEmpty());
    EXPECT_TRUE(f.lbNomeCliente->text().isEmpty());
    f.btSalvar->click();
    // The 555 is gone from the sale. toInt gives 0 for null as well as for zero, so either would
    // pass.
    EXPECT_EQ(valor("select cli_001 from venda where ven_001 = 1").toInt(), 0);
}

TEST_F(telas, MoreThan99PeopleIsRefusedAndNothingIsWritten)
{
    insereVenda(1, "M", 11, 8);
    tables::TfrmControleMesaPessoas f(nullptr, 1, EMP);
    f.show();
    // The spin box itself accepts 100; the limit is applied when saving.
    f.edPessoas->setValue(100);
    f.edCpf->setText(QStringLiteral("11122233344"));
    f.btSalvar->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Número máximo de pessoas é 99!")});
    // The refused value is brought down to 99 and the window stays open, so the user can save
    // again or cancel.
    EXPECT_EQ(f.edPessoas->value(), 99);
    EXPECT_TRUE(f.isVisible());
    // The sale still has its 1 person, and the typed CPF was not written either: a refusal holds
    // back the whole form.
    EXPECT_EQ(valor("select nro_pessoas || '|' || coalesce(cpf_cliente, '') from venda where ven_001 = 1").toString(),
              QStringLiteral("1|"));
    f.btCancelar->click();
    // The corrected 99 was on the screen alone, and cancelling does not write it.
    EXPECT_EQ(valor("select nro_pessoas from venda where ven_001 = 1").toInt(), 1);
}
