// The keyboard composer of a fractional item: codes typed or chosen with F2, the refusals, the size of the
// composition, the price contexts and the list the table screens read; and its registration.
#include "core/uBuscaRegistro.h"
#include "counter/Telas.h"
#include "counter/uVendaItemFracionado.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/SeletoresItemRoteirizados.h"
#include "venda_apoio.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace core;
using namespace venda;
using counter::TfrmVendaItemFracionado;

namespace {

// Adds flavours that differ in what the composer looks at: category, printer, prices by size,
// status and company. Product 103 gets a happy hour price of 20.00 for the counter on all days and
// hours, so the result does not depend on when the test runs.
class fracionado : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        db().execRaw(QStringLiteral(R"(
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001, mat_021, b_venda_tamanho, valor_tam_p,
                       valor_tam_g, sit_001) values
  (300, 10, 'CALABRESA', '300', 40.00, 1, 2, false, 0, 0, 4),
  (301, 10, 'MARGUERITA', '301', 50.00, 2, null, false, 0, 0, 4),
  (302, 10, 'PORTUGUESA', '302', 45.00, 1, 0, false, 0, 0, 4),
  (303, 10, 'ATUM', '303', 42.00, 1, 0, false, 0, 0, 4),
  (304, 10, 'FRANGO', '304', 38.00, 2, 0, false, 0, 0, 4),
  (305, 10, 'QUATRO QUEIJOS', '305', 0, 1, 0, true, 35.00, 60.00, 4),
  (306, 10, 'BACON', '306', 0, 1, 0, true, 37.00, 64.00, 4),
  (307, 10, 'INATIVA', '307', 30.00, 1, 0, false, 0, 0, 3),
  (308, 20, 'DA FILIAL', '308', 30.00, 1, 0, false, 0, 0, 4);
update materiais set mat_004 = '103', cat_001 = 3 where mat_001 = 103;
update materiais set hh_ativar = true, hh_dia_seg = true, hh_dia_ter = true, hh_dia_qua = true, hh_dia_qui = true,
  hh_dia_sex = true, hh_dia_sab = true, hh_dia_dom = true, hh_tipo_balcao = true, hh_inicial = '00:00:00',
  hh_final = '23:59:59', hh_valor = 20.00 where mat_001 = 103;
)"));
        // Turns price selection on for all the tests; whether the picker then appears depends on
        // the price context given to the form.
        settings_print::chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    }

    // Types a code in the code box and leaves it.
    static void digita(TfrmVendaItemFracionado &f, const char *codigo)
    {
        // The exit handler is called directly and does not wait for a focus change. It runs inside
        // guarded, and the test carries on after a refused code such as 999.
        f.edCodigo->setFocus();
        f.edCodigo->setText(QString::fromLatin1(codigo));
        guarded([&] { f.edCodigoExit(); });
    }
    // Inserting takes two steps: leaving the code box opens the product, and the button adds the
    // opened product to the list.
    static void adiciona(TfrmVendaItemFracionado &f, const char *codigo)
    {
        digita(f, codigo);
        f.btInserir->click();
    }
    static QVector<int> produtos(const TfrmVendaItemFracionado &f)
    {
        QVector<int> out;
        for (const auto &it : f.cdsItens)
            out << it.id_material;
        return out;
    }

    // Stands in for the size and price pickers: it gives the scripted answers and records the
    // products it was asked about.
    testsupport::SeletoresItemRoteirizados seletores;
};

} // namespace

// Two flavours, one typed and one picked through the lookup, followed through to the list handed
// over on confirming. The fields of each entry are checked because the table screens work from
// that list.
TEST_F(fracionado, CodesTypedOrChosenWithF2GiveTheListTheTablesRead)
{
    // The first flag makes the unit price editable; it is false here, so the price box is disabled
    // and the price comes from the product.
    TfrmVendaItemFracionado f(nullptr, false, false, false);
    f.show();
    EXPECT_FALSE(f.edValor->isEnabled());
    adiciona(f, "300");
    // F2: the lookup over the company's active products, the chosen row's code looked up
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_NE(b, nullptr);
        // The lambda returns an int, so ASSERT cannot be used in it; the null case is left by hand
        // with 0, the result of a rejected dialog.
        if (!b)
            return 0;
        EXPECT_EQ(b->width(), 800);
        EXPECT_EQ(b->height(), 500);
        // Nothing listed until the start of a code is typed.
        EXPECT_EQ(b->qrBusca->rowCount(), 0);
        b->cbCampoFiltro->setCurrentIndex(0);
        // Sent as key presses, as a user would type them, because the list stays empty until there
        // is the start of a code.
        QTest::keyClicks(b->edBusca, QStringLiteral("30"));
        QStringList codigos;
        for (int r = 0; r < b->qrBusca->rowCount(); ++r) {
            codigos << b->qrBusca->result().field(r, 0).asString();
            // The row is selected while the codes are collected, so 301 is found wherever the
            // lookup sorts it.
            if (codigos.last() == QLatin1String("301"))
                b->cxGrid1->selectRow(r);
        }
        EXPECT_TRUE(codigos.contains(QStringLiteral("301")));
        EXPECT_FALSE(codigos.contains(QStringLiteral("307"))); // inactive
        EXPECT_FALSE(codigos.contains(QStringLiteral("308"))); // another company
        b->btConfirma->click();
        return b->result();
    });
    f.edCodigo->setFocus();
    QTest::keyClick(f.edCodigo, Qt::Key_F2);
    EXPECT_TRUE(f.produtoAberto());
    EXPECT_EQ(f.lbProduto->text(), QStringLiteral("MARGUERITA"));
    EXPECT_EQ(f.edValor->text(), QStringLiteral("50,00"));
    f.btInserir->click();
    // the observation of the selected flavour
    f.cxGrid->setCurrentCell(1, 0);
    f.edObservacao->setPlainText(QStringLiteral("SEM AZEITONA"));
    // Each flavour contributes its price times its share: 40.00 / 2 + 50.00 / 2 = 45.00.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 45,00"));
    dialogos.clear();
    f.btConfirmar->click();
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(f.cdsItens.size(), 2);
    const auto &a = f.cdsItens[0];
    const auto &b = f.cdsItens[1];
    EXPECT_EQ(a.nro_item, 1);
    EXPECT_EQ(a.id_material, 300);
    // The raw quantity is in thousandths, so 500 is one half.
    EXPECT_EQ(a.quantidade, Quantity::fromRaw(500));
    EXPECT_EQ(a.descricao, QStringLiteral("CALABRESA"));
    EXPECT_EQ(a.valor_unit.toString(2), QStringLiteral("40.00"));
    EXPECT_EQ(a.valor_unit_ref.toString(2), QStringLiteral("40.00"));
    EXPECT_EQ(a.valor_fracionado.toString(2), QStringLiteral("20.00"));
    EXPECT_EQ(a.cod_impressora, 2);
    EXPECT_EQ(a.cod_ref, QStringLiteral("300"));
    EXPECT_EQ(a.id_categoria, 1);
    EXPECT_TRUE(a.tamanho.isEmpty());
    EXPECT_TRUE(a.observacao.isEmpty());
    EXPECT_FALSE(a.b_70pc_valor_unit);
    EXPECT_EQ(b.nro_item, 2);
    EXPECT_EQ(b.id_material, 301);
    EXPECT_EQ(b.cod_impressora, 0); // null printer
    EXPECT_EQ(b.id_categoria, 2);
    EXPECT_EQ(b.valor_fracionado.toString(2), QStringLiteral("25.00"));
    EXPECT_EQ(b.observacao, QStringLiteral("SEM AZEITONA"));
    EXPECT_TRUE(seletores.produtosPreco.isEmpty()); // no context, no picker
}

// Text that is no number, a negative and a fraction of a cent are all turned away with a message
// naming the box. The product stays open and the text stays in place, so the user can correct the
// price without entering the code again.
TEST_F(fracionado, APriceThatDoesNotReadIsRefusedNamingTheBoxAndNothingIsAdded)
{
    TfrmVendaItemFracionado f(nullptr, true, false, false);
    f.show();
    adiciona(f, "300");
    for (const char *texto : {"abc", "1,2,3", "-5", "0,005"}) {
        SCOPED_TRACE(texto);
        // The code is entered again on each pass, so each bad price is tried on a freshly opened
        // product.
        digita(f, "301");
        ASSERT_TRUE(f.produtoAberto());
        f.edValor->setText(QString::fromLatin1(texto));
        dialogos.clear();
        f.btInserir->click();
        ASSERT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Valor unitário\""))) << dialogos.messages()[0].toStdString();
        EXPECT_EQ(produtos(f), QVector<int>{300});
        EXPECT_TRUE(f.produtoAberto()); // still there to be corrected
        EXPECT_EQ(f.edValor->text(), QString::fromLatin1(texto));
    }
    // Corrects the price of the product still open from the last pass. The point groups thousands
    // and the comma marks the decimals, giving 1052.50.
    f.edValor->setText(QStringLiteral("1.052,50"));
    f.btInserir->click();
    EXPECT_EQ(produtos(f), (QVector<int>{300, 301}));
    EXPECT_EQ(f.cdsItens[1].valor_unit.toString(2), QStringLiteral("1052.50"));
}

// Goes through the refusals on one form and checks that earlier entries survive them: too few
// flavours, a repeated one, an unknown code, nothing to insert, a zero price and a fifth flavour.
TEST_F(fracionado, RefusalsLeaveTheListUnchanged)
{
    TfrmVendaItemFracionado f(nullptr, true, false, false);
    f.show();
    adiciona(f, "300");
    // A composition needs two flavours. With one, the form stays open and Tag remains 0, so the
    // caller does not take it as confirmed.
    f.btConfirmar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("É necessário informar pelo menos dois itens!")});
    EXPECT_EQ(f.Tag, 0);
    EXPECT_TRUE(f.isVisible());

    dialogos.clear();
    adiciona(f, "300");
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Item já informado!")});
    EXPECT_EQ(produtos(f), QVector<int>{300});

    dialogos.clear();
    digita(f, "999");
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Produto não encontrado!")});
    EXPECT_TRUE(f.edCodigo->text().isEmpty());
    // The unknown code opened no product, so the button has nothing to add and says so.
    f.btInserir->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Não foi informado nenhum item a adicionar!"));

    // the typed price: 0 is refused
    dialogos.clear();
    digita(f, "301");
    EXPECT_TRUE(f.edValor->isEnabled());
    f.edValor->setText(QStringLiteral("0,00"));
    f.btInserir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Valor unitário inválido!")});
    // The zero price did not close the product, so a new price is enough to add it.
    f.edValor->setText(QStringLiteral("52,50"));
    f.btInserir->click();
    adiciona(f, "302");
    adiciona(f, "303");
    EXPECT_EQ(f.cdsItens[1].valor_unit.toString(2), QStringLiteral("52.50"));

    dialogos.clear();
    // Four flavours are the limit, and the fifth changes nothing: the shares stay at a quarter,
    // 250 thousandths each.
    adiciona(f, "304");
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não é possível informar mais itens!")});
    EXPECT_EQ(produtos(f), (QVector<int>{300, 301, 302, 303}));
    for (const auto &it : f.cdsItens)
        EXPECT_EQ(it.quantidade, Quantity::fromRaw(250));
    for (const testsupport::ShownDialog &d : dialogos.shown())
        EXPECT_EQ(d.title, QStringLiteral("Atenção"));
}

// The size belongs to the whole composition, not to a flavour. It is asked with the first sized
// product, reused for the next ones and forgotten when the list becomes empty.
TEST_F(fracionado, SizeIsAskedOnceAndClearedWithTheList)
{
    TfrmVendaItemFracionado f(nullptr, false, false, false);
    f.show();
    seletores.escolheTamanho(QStringLiteral("G"));
    adiciona(f, "305");
    adiciona(f, "306");
    // The picker was called for 305 alone; 306 took the size G already chosen.
    EXPECT_EQ(seletores.produtosTamanho, QVector<int>{305});
    ASSERT_EQ(f.cdsItens.size(), 2);
    for (const auto &it : f.cdsItens) {
        EXPECT_EQ(it.tamanho, QStringLiteral("G"));
        EXPECT_EQ(it.tamanho_desc, QStringLiteral("GRANDE"));
    }
    EXPECT_EQ(f.cdsItens[0].valor_unit.toString(2), QStringLiteral("60.00"));
    EXPECT_EQ(f.cdsItens[1].valor_unit.toString(2), QStringLiteral("64.00"));
    // Both flavours use their price for G: 60.00 / 2 + 64.00 / 2 = 62.00.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 62,00"));

    f.btExcluirClick(1);
    EXPECT_EQ(f.tamanho, QStringLiteral("G")); // one flavour left: the size stays
    // Indexes count from 0, and the entries are removed from the end. Taking out the last flavour
    // clears the size, which lets the next composition choose another.
    f.btExcluirClick(0);
    EXPECT_TRUE(f.tamanho.isEmpty());
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 0,00"));

    // asked again; left unconfirmed, the product is not taken
    seletores.deixaTamanho();
    digita(f, "305");
    EXPECT_EQ(seletores.produtosTamanho, (QVector<int>{305, 305}));
    // Without a size there is no price to use, so the product is not opened and the form is ready
    // for another code.
    EXPECT_FALSE(f.produtoAberto());
    seletores.escolheTamanho(QStringLiteral("P"));
    adiciona(f, "306");
    ASSERT_EQ(f.cdsItens.size(), 1);
    EXPECT_EQ(f.cdsItens[0].tamanho_desc, QStringLiteral("BROTO"));
    // The new size applies from here on: 306 costs 37.00 in P, against 64.00 in G before.
    EXPECT_EQ(f.cdsItens[0].valor_unit.toString(2), QStringLiteral("37.00"));
}

// The same product is priced under different contexts. The counter takes the happy hour price of
// 20.00 without asking; delivery asks through the picker and falls back to 25.90 when it is left;
// with no context the price is 25.90 and nothing is asked.
TEST_F(fracionado, PriceContexts)
{
    struct Caso {
        const char *nome;
        tables::ContextoPreco contexto;
        bool roteiroPreco; // the picker's answer: left
        const char *preco;
        int vezesSeletor;
    };
    const QList<Caso> casos = {
        {"balcao: happy hour B sem seletor", tables::ContextoPreco::balcao(), false, "20.00", 0},
        {"delivery: seletor deixado", tables::ContextoPreco::delivery(), true, "25.90", 1},
        {"sem contexto", {}, false, "25.90", 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // The record is kept by the fixture across passes, so it is emptied to count the calls of
        // this case alone.
        seletores.produtosPreco.clear();
        if (k.roteiroPreco)
            seletores.deixaPreco();
        TfrmVendaItemFracionado f(nullptr, false, false, false, k.contexto);
        f.show();
        digita(f, "103");
        // The table writes prices with a point, while the box shows them with a comma.
        EXPECT_EQ(f.edValor->text(), QString::fromLatin1(k.preco).replace(QLatin1Char('.'), QLatin1Char(',')));
        EXPECT_EQ(seletores.produtosPreco.size(), k.vezesSeletor);
        f.btInserir->click();
        ASSERT_EQ(f.cdsItens.size(), 1);
        EXPECT_EQ(f.cdsItens[0].valor_unit_ref.toString(2), QString::fromLatin1(k.preco));
    }
    // a confirmed pick is taken (table map of kind 'M': no happy hour for that kind)
    seletores.escolhePreco(Currency::fromString(QStringLiteral("22.00")));
    TfrmVendaItemFracionado f(nullptr, false, false, false, tables::ContextoPreco::mapa(QStringLiteral("M")));
    f.show();
    digita(f, "103");
    EXPECT_EQ(f.edValor->text(), QStringLiteral("22,00"));
}

// With the last flag on, flavours of different categories are charged at 70 % of their price
// instead of their share: 40.00 and 50.00 give 28.00 + 35.00 = 63.00.
TEST_F(fracionado, SeventyPercentAndRemovalThroughTheScreen)
{
    TfrmVendaItemFracionado f(nullptr, false, false, true);
    f.show();
    adiciona(f, "300");
    adiciona(f, "301");
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 63,00"));
    EXPECT_TRUE(f.cdsItens[1].b_70pc_valor_unit);
    EXPECT_EQ(f.cdsItens[1].valor_fracionado.toString(2), QStringLiteral("35.00"));
    adiciona(f, "302");
    // With 301 gone, the two remaining flavours share category 1, so the 70 % no longer applies.
    // The prices return to plain halves, 20.00 + 22.50 = 42.50, and the third entry is renumbered
    // to 2.
    f.btExcluirClick(1); // MARGUERITA, the only flavour of category 2
    ASSERT_EQ(produtos(f), (QVector<int>{300, 302}));
    EXPECT_EQ(f.cdsItens[0].valor_unit.toString(2), QStringLiteral("40.00"));
    EXPECT_FALSE(f.cdsItens[0].b_70pc_valor_unit);
    EXPECT_EQ(f.cdsItens[1].nro_item, 2);
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 42,50"));
}

// Reaches the composer the way other screens do, through the registered function, and checks that
// what was composed comes back in its result.
TEST_F(fracionado, RegistrationResolvesTheComposer)
{
    counter::registraTelas();
    // The answer is queued before the call because the composer runs as a modal dialog and returns
    // once it is closed.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = qobject_cast<TfrmVendaItemFracionado *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        EXPECT_TRUE(f->edValor->isHidden() || !f->edValor->isEnabled());
        for (const char *codigo : {"300", "301"}) {
            f->edCodigo->setText(QString::fromLatin1(codigo));
            f->edCodigoExit();
            f->btInserir->click();
        }
        f->btConfirmar->click();
        return f->result();
    });
    const auto r = tables::composicaoFracionado().TfrmVendaItemFracionado(nullptr, false, true, false, {});
    // registraTelas changes registrations that outlast this test. The composer is taken out and
    // the scripted pickers are put back before the checks, so that a failing ASSERT cannot skip
    // it.
    tables::instalaComposicaoFracionado(nullptr);
    tables::instalaSeletorTamanho(&seletores);
    tables::instalaSeletorPreco(&seletores);
    EXPECT_EQ(r.Tag, 1);
    ASSERT_EQ(r.cdsItens.size(), 2);
    // The second flag charges the dearest flavour in full and the other at nothing: 40.00 counts
    // as 0.00 and 50.00 as 50.00, where plain halves would give 20.00 and 25.00.
    EXPECT_EQ(r.cdsItens[0].valor_fracionado.toString(2), QStringLiteral("0.00"));
    EXPECT_EQ(r.cdsItens[1].valor_fracionado.toString(2), QStringLiteral("50.00"));
}
