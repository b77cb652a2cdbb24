// Sending a sale to production: the marks, the immediate pass on the capture printer and the reprint dialog.
#include "tables/uControleMesaImpressaoCozinha.h"

#include "mesa_apoio.h"
#include "producao_apoio.h"
#include "core/ServicosMenu.h"
#include "core/uMenu.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoProducao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"

#include <QPlainTextEdit>
#include <QTableWidget>

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

// Each test works on sale 400, which SetUp leaves empty. The tests add their own lines with item()
// and then compare marcas() and the captured prints.
class Envio : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The material names double as the probes of the tests, which search the captured bytes
        // for PICANHA and ARROZ, so a rename here must be followed in every expectation. The
        // update grants the reprint permission that the reprint dialog test relies on.
        db().execRaw(QStringLiteral(
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, sit_001) values (1, 10, 'PICANHA', 4), (2, 10, 'ARROZ', 4);"
            "update usuarios set b_permite_reimpressao_mesa_comanda = true where usu_001 = 3"));
        producao = std::make_unique<ProducaoCapturada>(dir.path());
        insereVenda(400, QStringLiteral("M"), 11, 8);
    }
    void TearDown() override
    {
        // Released before the base teardown, the reverse of the order in SetUp.
        producao.reset();
        Fixture::TearDown();
    }
    // `impresso` goes to ite_008 and `impressora` to ite_013, where 0 stands for an item without a
    // printer. ite_011 starts as 'N'. Price and line total stay at 10 whatever `qtd` is, so a line
    // of 3 still adds only 10 to the sale.
    void item(int ite, int mat, int impressora, const char *impresso, const char *qtd = "1")
    {
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                 "ite_008, ite_011, ite_013, quantidade_impressao) values (10, 400, :ite, :mat, :q, 10, 10, 4, :imp8, 'N', :imp, 0)"),
                  core::Params{{QStringLiteral("ite"), ite}, {QStringLiteral("mat"), mat},
                               {QStringLiteral("q"), QVariant::fromValue(core::Quantity::fromString(QLatin1String(qtd)))},
                               {QStringLiteral("imp8"), QString::fromLatin1(impresso)}, {QStringLiteral("imp"), impressora}});
    }
    // One two-letter string per item in item order, ite_008 followed by ite_011. "SN" is an item
    // already printed with nothing pending, "NS" one that is marked for printing but has not come
    // out yet.
    QStringList marcas()
    {
        const core::Result r = db().exec(QStringLiteral("select ite_008 || ite_011 from vendaitem where ven_001 = 400 order by ite_001"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.field(i, 0).asString();
        return out;
    }
    const testsupport::CapturePrinter &captura() const { return producao->captura; }
    std::unique_ptr<ProducaoCapturada> producao;
};

} // namespace

// With ite_008 at 'S' on both lines the send finds nothing to mark, and the last argument `false`
// means that no reprint is offered, hence no dialog either.
TEST_F(Envio, TudoImpressoNadaMarcaNemImprime)
{
    item(1, 1, 2, "S");
    item(2, 2, 2, "S");
    tables::EnviarCozinha(db(), 400, false);
    EXPECT_TRUE(captura().impressoes().isEmpty());
    EXPECT_EQ(marcas(), (QStringList{QStringLiteral("SN"), QStringLiteral("SN")}));
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Envio, ItemSemImpressoraEhMarcadoENuncaImpresso)
{
    // Printer 0 still gets the mark, so the item ends as "NS" and stays pending, while ARROZ goes
    // through the whole cycle: marked, printed, then set to "SN". Two lines of 10 give the total
    // of 20 checked at the end.
    item(1, 1, 0, "N");
    item(2, 2, 2, "N");
    tables::EnviarCozinha(db(), 400, false);
    ASSERT_EQ(captura().impressoes().size(), 1);
    EXPECT_TRUE(captura().impressoes()[0].contains("ARROZ"));
    EXPECT_FALSE(captura().impressoes()[0].contains("PICANHA"));
    EXPECT_EQ(marcas(), (QStringList{QStringLiteral("NS"), QStringLiteral("SN")}));
    // The sale total was recomputed.
    EXPECT_EQ(valor(QStringLiteral("select ven_009 from venda where ven_001 = 400")).value<core::Currency>(), core::Currency::fromInt(20));
}

TEST_F(Envio, VendaSemItensNaReimpressaoAvisa)
{
    // The same empty sale is sent twice: silently as a plain send, with the warning only when a
    // reprint is asked for. The count of 0 has to be read before the second call.
    tables::EnviarCozinha(db(), 400, false);
    EXPECT_EQ(dialogos.count(), 0);
    tables::EnviarCozinha(db(), 400, true);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda não possui itens!")});
}

TEST_F(Envio, SenhaRecusadaAindaEnviaOsNaoImpressos)
{
    item(1, 1, 2, "S");
    item(2, 2, 2, "N");
    // A wrong password only drops the reprint. The call goes on as a plain send, so PICANHA,
    // already printed, stays out and ARROZ is printed.
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("errada"));
    tables::EnviarCozinha(db(), 400, true);
    ASSERT_EQ(captura().impressoes().size(), 1);
    EXPECT_TRUE(captura().impressoes()[0].contains("ARROZ"));
    EXPECT_FALSE(captura().impressoes()[0].contains("PICANHA"));
    EXPECT_EQ(marcas(), (QStringList{QStringLiteral("SN"), QStringLiteral("SN")}));
}

TEST_F(Envio, MarcarImprimirReimprimeComAQuantidadeDoDialogo)
{
    item(1, 1, 2, "S", "3");
    item(2, 2, 2, "S");
    // The answers are queued in the order the send asks for them, first the password and then the
    // item dialog, and both must be in place before EnviarCozinha runs.
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<tables::TfrmControleMesaImpressaoCozinha *>(d);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Controle Mesa - Impressão à Cozinha"));
        // Both printed: neither ticked; tick the first and print 2 of its 3.
        EXPECT_EQ(f->grdItens->item(0, tables::TfrmControleMesaImpressaoCozinha::colImprimir)->checkState(), Qt::Unchecked);
        f->grdItens->item(0, tables::TfrmControleMesaImpressaoCozinha::colImprimir)->setCheckState(Qt::Checked);
        // The text typed here replaces the sold quantity of 3, which is why the ticket reads
        // "2,000  PICANHA".
        f->grdItens->item(0, tables::TfrmControleMesaImpressaoCozinha::colQtdeImpressao)->setText(QStringLiteral("2"));
        // The button sets the dialog's result, and returning that result makes the scripted answer
        // equal to a real click.
        f->btSalvar->click();
        return f->result();
    });
    tables::EnviarCozinha(db(), 400, true);
    ASSERT_EQ(captura().impressoes().size(), 1);
    const QString t = QString::fromLatin1(captura().impressoes()[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("2,000  PICANHA")));
    EXPECT_FALSE(t.contains(QStringLiteral("ARROZ")));
    EXPECT_EQ(marcas(), (QStringList{QStringLiteral("SN"), QStringLiteral("SN")}));
}

TEST(EnvioDialogo, ListaTemporariaUsaAQuantidadeVendidaQuandoNaoHaImpressao)
{
    testsupport::ScriptedDialogs dialogos;
    tables::ItemImpressaoCozinha a;
    a.descricao_item = QStringLiteral("SUCO");
    // `a` has no print quantity, so the dialog takes the 2 that were sold; `b` brings its own 1
    // and keeps it. ordem_item is numbered from 1, so the second entry gets 2.
    a.qtdevenda = core::Quantity::fromInt(2);
    a.ite_011 = QStringLiteral("S");
    tables::ItemImpressaoCozinha b = a;
    b.quantidade_impressao = core::Quantity::fromInt(1);
    tables::TfrmControleMesaImpressaoCozinha f(nullptr, 0, true, {a, b});
    ASSERT_EQ(f.cdsVendaItem.size(), 2);
    EXPECT_EQ(f.cdsVendaItem[0].quantidade_impressao, core::Quantity::fromInt(2));
    EXPECT_EQ(f.cdsVendaItem[1].quantidade_impressao, core::Quantity::fromInt(1));
    EXPECT_EQ(f.cdsVendaItem[1].ordem_item, 2);
    f.btCancelar->click();
    EXPECT_EQ(f.Tag, 0);
}

// A send issued while a pass is running starts no second pass; its items stay marked and print once, at the next.
TEST_F(Envio, EnvioDuranteUmaPassadaFicaParaAProxima)
{
    // The menu runs the later passes and holds the log that is read below, so it must be
    // registered before the first send.
    core::TfrmMenu menu;
    core::setFrmMenu(&menu);
    menu.PnlMonitorImpressao->setVisible(true);
    item(1, 2, 2, "N");
    insereVenda(401, QStringLiteral("M"), 12, 8);
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                "ite_008, ite_011, ite_013) values (10, 401, 1, 1, 1, 10, 10, 4, 'N', 'N', 2)"));
    int envios = 0;
    // The hook runs while the pass for sale 400 is waiting, which puts the second send inside the
    // first. The counter lets only the first wait send sale 401; without it each further wait
    // would send it again.
    settings_print::setEspera([&](int) {
        if (envios++ == 0)
            tables::EnviarCozinha(db(), 401, false);
    });
    tables::EnviarCozinha(db(), 400, false);
    ASSERT_EQ(captura().impressoes().size(), 1);
    EXPECT_TRUE(captura().impressoes()[0].contains("ARROZ"));
    // "NS" shows that the inner send did its marking but left the printing to a later pass.
    EXPECT_EQ(valor(QStringLiteral("select ite_008 || ite_011 from vendaitem where ven_001 = 401")).toString(), QStringLiteral("NS"));
    EXPECT_TRUE(menu.log->toPlainText().contains(QStringLiteral("Imprimindo Item ARROZ | Impressora: COZINHA")));
    EXPECT_TRUE(menu.log->toPlainText().contains(QStringLiteral("Item ARROZ impresso! | Impressora: COZINHA")));

    // The next pass prints the other sale once.
    EXPECT_TRUE(menu.ImprimePedidosProducao());
    // The second call finds nothing pending. The total must stay at 2 prints, one per sale, or
    // PICANHA came out twice.
    EXPECT_TRUE(menu.ImprimePedidosProducao());
    ASSERT_EQ(captura().impressoes().size(), 2);
    EXPECT_TRUE(captura().impressoes()[1].contains("PICANHA"));
    EXPECT_EQ(valor(QStringLiteral("select ite_008 || ite_011 from vendaitem where ven_001 = 401")).toString(), QStringLiteral("SN"));
    // The menu is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    core::setFrmMenu(nullptr);
}
