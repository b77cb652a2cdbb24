// The touch helper dialogs: the observation keyboard, the complement picker and the manual weight entry.
#include "core/TecladoTouch.h"
#include "counter/uObservacaoTouch.h"
#include "counter/uVendaComplementoTouch.h"
#include "counter/uVendabalcaotouchbalanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "venda_apoio.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace core;
using namespace venda;

namespace {

// Adds optional extras and two weighed products to the base fixture. Extra 1 exists in companies
// 10 and 20 under different names, and ANTIGO is linked to product 100 but carries situation 3. A
// picker that ignored the company or the situation would therefore list DA FILIAL or ANTIGO and
// fail the comparisons.
class touch : public Fixture {
protected:
    void SetUp() override
    {
        // The base set-up must run first: it deletes the products and inserts its own, so rows 310
        // and 311 added before it would be lost.
        Fixture::SetUp();
        db().execRaw(QStringLiteral(R"(
delete from materiais_opcional; delete from opcional;
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, tara_balanca, b_peso_balanca, sit_001) values
  (310, 10, 'QUEIJO KG', '310', 40.00, 0.050, true, 4),
  (311, 10, 'SEM PRECO KG', '311', 0, 0, true, 4);
insert into opcional (id_opcional, id_empresa, descricao, valor, tipo, id_situacao) values
  (1, 10, 'BORDA CATUPIRY', 8.00, 1, 4), (2, 10, 'CHEDDAR', 5.00, 2, 4), (3, 10, 'OREGANO', 0.50, 0, 4),
  (4, 10, 'ANTIGO', 1.00, 1, 3), (1, 20, 'DA FILIAL', 3.00, 1, 4);
insert into materiais_opcional (id_material, id_empresa, id_opcional) values
  (100, 10, 1), (100, 10, 2), (100, 10, 3), (100, 10, 4), (100, 20, 1);
)"));
    }

    // Shows and activates the window, then runs the pending events so that focus has reached its
    // box before a test reads focusWidget() or sends keys.
    static void ativa(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
};

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
QStringList descricoes(const QVector<counter::OpcionalSelecionado> &l)
{
    QStringList out;
    for (const auto &o : l)
        out << o.descricao;
    return out;
}

} // namespace

TEST_F(touch, ObservationGivesCapitalsFromBothKeyboards)
{
    counter::TfrmObservacaoTouch f(nullptr, QStringLiteral("sem cebola"));
    EXPECT_EQ(f.observacao(), QStringLiteral("SEM CEBOLA"));
    ativa(&f);
    ASSERT_EQ(QApplication::focusWidget(), f.edObservacaoItem);
    // The typed text has to follow the initial note, wherever the dialog leaves the cursor when it
    // opens.
    f.edObservacaoItem->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.edObservacaoItem, QStringLiteral(" e alho"));
    f.teclado->tecla(QStringLiteral(","))->click();
    f.teclado->tecla(QStringLiteral("Ç"))->click();
    EXPECT_EQ(f.observacao(), QStringLiteral("SEM CEBOLA E ALHO,Ç"));
    // tecla() gives null for a key the keyboard does not have; this one offers neither ENTER nor
    // digits.
    EXPECT_EQ(f.teclado->tecla(QStringLiteral("ENTER")), nullptr);
    EXPECT_EQ(f.teclado->tecla(QStringLiteral("5")), nullptr);
    f.btCancelar->click();
    // Tag tells the caller how the dialog ended: 0 after cancelling, although the text was
    // changed, and 1 after confirming.
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(f.result(), QDialog::Rejected);

    counter::TfrmObservacaoTouch g(nullptr, QStringLiteral("PONTO"));
    ativa(&g);
    g.teclado->tecla(QStringLiteral("LIMPAR"))->click();
    g.btConfirmar->click();
    EXPECT_EQ(g.Tag, 1);
    // An emptied note can be confirmed. Tag 1 with no text means "remove the note", which differs
    // from cancelling.
    EXPECT_TRUE(g.observacao().isEmpty());
}

TEST_F(touch, ComplementPickerListsRefusesRepeatsAndFiltersByKind)
{
    // The picker starts with one extra already chosen, worth 2.00 and of kind 3, so the total is
    // 2.00 before anything is listed or added.
    counter::TfrmVendaComplementoTouch f(nullptr, {{9, QStringLiteral("EXTRA"), Currency::fromInt(2), 3}});
    // The product is set before show(), and the list is read after it; a picker shown without a
    // product lists nothing, as the last part of this test checks.
    f.iProduto = 100;
    EXPECT_EQ(f.total_opcionais().toString(2), QStringLiteral("2.00"));
    f.show();
    EXPECT_EQ(descricoes(f.qrOpcional()), (QStringList{"BORDA CATUPIRY", "CHEDDAR", "OREGANO"}));
    EXPECT_FALSE(f.btTipos.first()->isVisibleTo(&f));
    // Panels count from 0, so panel 1 is the second description of the list, CHEDDAR.
    f.grdOpcionais->painel(1)->click();
    EXPECT_EQ(f.lbOpcional->text(), QStringLiteral("CHEDDAR"));
    f.btAdicionar->click();
    // The second click meets an extra that is already chosen. It must leave the total at 2.00 +
    // 5.00 = 7.00, not 12.00.
    f.btAdicionar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Opcional já adicionado!")});
    EXPECT_EQ(dialogos.shown().first().title, QStringLiteral("Atenção"));
    // ordered by kind, then description
    EXPECT_EQ(descricoes(f.cdsOpcionaisSelecionados), (QStringList{"CHEDDAR", "EXTRA"}));
    EXPECT_EQ(f.total_opcionais().toString(2), QStringLiteral("7.00"));
    // The index refers to the sorted selection: CHEDDAR of kind 2 is at 0 and EXTRA of kind 3 at
    // 1, so EXTRA goes.
    f.removeSelecionado(1);
    EXPECT_EQ(descricoes(f.cdsOpcionaisSelecionados), QStringList{"CHEDDAR"});
    f.btConfirmar->click();
    EXPECT_EQ(f.Tag, 1);

    // with the kinds setting: kind 1 first, "Geral" lists kind 0
    settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.gravar(true);
    // A second picker is built after the setting is written, so it starts out with the kind
    // buttons.
    counter::TfrmVendaComplementoTouch g(nullptr, {});
    g.iProduto = 100;
    g.show();
    EXPECT_TRUE(g.btTipos.first()->isVisibleTo(&g));
    EXPECT_EQ(descricoes(g.qrOpcional()), QStringList{"BORDA CATUPIRY"});
    g.btTipos.last()->click();
    EXPECT_EQ(g.btTipos.last()->text(), QStringLiteral("Geral"));
    // OREGANO is the extra of kind 0. CHEDDAR, of kind 2, belongs to neither of the two lists read
    // here.
    EXPECT_EQ(descricoes(g.qrOpcional()), QStringList{"OREGANO"});

    // no product: nothing listed, nothing added
    counter::TfrmVendaComplementoTouch h(nullptr, {});
    h.show();
    h.btAdicionar->click();
    EXPECT_TRUE(h.cdsOpcionaisSelecionados.isEmpty());
}

TEST_F(touch, ManualWeightGivesNetWeightAndAmount)
{
    // Product 310 costs 40.00 a kilo and has a tare of 0.050; the dialog loads both from the
    // product id alone.
    counter::TfrmVendabalcaotouchbalanca f(nullptr, 310);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("VANTORA - PESO BALANÇA"));
    EXPECT_EQ(f.edPrecoKg->text(), QStringLiteral("40,00"));
    EXPECT_EQ(f.edTara->text(), QStringLiteral("0,050"));
    ativa(&f);
    ASSERT_EQ(QApplication::focusWidget(), f.edPeso);
    // The pad builds "1.250" key by key. Less the tare of 0.050 that is 1.200 net, and 1.200 x
    // 40.00 = 48.00.
    for (const char *t : {"1", ".", "2", "5", "0"})
        f.teclado->tecla(QString::fromLatin1(t))->click();
    f.btConfirma->click();
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(f.quantidade.toString(3), QStringLiteral("1.200"));
    EXPECT_EQ(f.resultado.toString(2), QStringLiteral("48.00"));
    EXPECT_EQ(f.edTotal->text(), QStringLiteral("48,00"));
}

TEST_F(touch, AWeightThatDoesNotReadIsRefusedNamingTheBoxAndNothingIsTaken)
{
    // Letters, a repeated comma, a repeated point and a fourth decimal place: each must be
    // refused, not rounded or read in part.
    for (const char *texto : {"abc", "1,2,3", "1.2.3", "0,0005"}) {
        SCOPED_TRACE(texto);
        dialogos.clear();
        counter::TfrmVendabalcaotouchbalanca f(nullptr, 310);
        ativa(&f);
        f.edPeso->setText(QString::fromLatin1(texto));
        f.btConfirma->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("\"Peso\""))) << dialogos.shown()[0].text.toStdString();
        EXPECT_EQ(f.Tag, 0);
        EXPECT_TRUE(f.quantidade.isZero());
        EXPECT_TRUE(f.resultado.isZero());
        EXPECT_TRUE(f.edTotal->text().isEmpty());
        // The refused text stays in the box with the focus on it, so the user can correct it
        // instead of typing it again.
        EXPECT_EQ(f.edPeso->text(), QString::fromLatin1(texto));
        EXPECT_EQ(QApplication::focusWidget(), f.edPeso);
    }
    // The pad's "." and the comma both mark the decimals.
    for (const char *texto : {"1.250", "1,250"}) {
        SCOPED_TRACE(texto);
        dialogos.clear();
        counter::TfrmVendabalcaotouchbalanca f(nullptr, 310);
        ativa(&f);
        f.edPeso->setText(QString::fromLatin1(texto));
        f.btConfirma->click();
        EXPECT_EQ(dialogos.count(), 0);
        EXPECT_EQ(f.Tag, 1);
        // Both spellings mean 1.250 kg, not 1250, and give 1.250 - 0.050 = 1.200 net.
        EXPECT_EQ(f.quantidade.toString(3), QStringLiteral("1.200"));
    }
}

TEST_F(touch, ManualWeightRefusals)
{
    const QString peso0 = QStringLiteral("VALOR DO PESO NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO PESO!");
    const QString produto0 =
        QStringLiteral("VALOR DO PRODUTO NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO PRODUTO!");
    const QString total0 = QStringLiteral("VALOR DO TOTAL NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO TOTAL, "
                                          "VERIFIQUE SE O VALOR DO PESO É MAIOR QUE O DA TARA!");
    // One refusal: the product, the weight typed, the message expected and the text that must be
    // left in the weight box.
    struct Caso {
        int produto;
        const char *peso;
        QString mensagem;
        const char *pesoDepois;
    };
    // A weight equal to the tare nets 0 and so totals 0; its text is kept. Zero and negative
    // weights share one message and empty the box. Product 311 has no price, so a valid weight is
    // refused because of the product.
    const Caso casos[] = {{310, "0,050", total0, "0,050"}, {310, "0", peso0, ""}, {310, "-5", peso0, ""},
                          {311, "1,000", produto0, "1,000"}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.peso);
        dialogos.clear();
        counter::TfrmVendabalcaotouchbalanca f(nullptr, k.produto);
        ativa(&f);
        f.edPeso->setText(QString::fromLatin1(k.peso));
        // Focus is moved away from the weight box first, so finding it there at the end proves
        // that the refusal brought it back.
        f.btConfirma->setFocus();
        f.btConfirma->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, k.mensagem);
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Alerta"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
        EXPECT_EQ(f.Tag, 0);
        EXPECT_EQ(f.edPeso->text(), QString::fromLatin1(k.pesoDepois));
        EXPECT_EQ(QApplication::focusWidget(), f.edPeso);
    }
}
