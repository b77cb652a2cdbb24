// The outgoing invoice editor: the note stored at its first item with the next number, removal with
// renumbering, the CFOP rules, the vehicle state and the locked statuses.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "invoices/uDetalheNotaSaida.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

class NotaSaidaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        db().execRaw(QStringLiteral(
            "delete from nota_saida_item; delete from nota_saida_doc_referenciado; delete from nota_saida_duplicata; "
            "delete from nota_saida; delete from materiais where emp_001 = 1; delete from clientes where emp_001 = 1; "
            "delete from unidades where emp_001 = 1; "
            "delete from cfop where cfop_codigo in ('5102','5202','6411','1102'); "
            "update empresas set crt_codigo = 3, numero_nfe = 41, serie_nfe = 2 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'),('5202','DEVOLUCAO'),"
            "  ('6411','DEVOLUCAO ST'),('1102','COMPRA'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "insert into clientes (cli_001, emp_001, cli_002, cli_004, cep_004, cli_008, cidade_desc) values "
            "  (1, 1, 'ANA', '12345678909', 'RUA A', '10', 'CAMPINAS'); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, cst_consumidor, "
            "  cso_codigo, pis_codigo_saida, cof_codigo_saida, icms, cfop_consumidor, sit_001) values "
            "  (10, 1, 'CADEIRA', 'CAD', 25, 1, 1, '94017100', 0, 102, 1, 1, 18, '5102', 4)"));
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
    }
    static void digita(QLineEdit *e, const QString &t)
    {
        e->setText(t);
        emit e->editingFinished();
    }
    int notaComItens(int itens, const char *cfop = "5102", int situacao = 0)
    {
        const int id = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, cfop, id_situacao, "
                                                "valor_total, valor_produtos) values (1, 7, 1, 5, :c, :s, :t, :t) "
                                                "returning id_nota_saida"),
                                 Params{{"c", QString::fromLatin1(cfop)}, {"s", situacao},
                                        {"t", QVariant::fromValue(Currency::fromInt(10 * itens))}})
                           .field(0, 0)
                           .asInt();
        for (int i = 1; i <= itens; ++i)
            db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, "
                                     "valor_unitario, valor_total) values (:id, 1, :i, 10, :v, :v)"),
                      Params{{"id", id}, {"i", i}, {"v", QVariant::fromValue(Currency::fromInt(10 * i))}});
        return id;
    }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST(RegrasNotaSaida, CfopsThatNeedReferencesAndPlateStates)
{
    EXPECT_TRUE(cfopExigeReferenciado(QStringLiteral("5202")));
    EXPECT_TRUE(cfopExigeReferenciado(QStringLiteral("6556")));
    EXPECT_FALSE(cfopExigeReferenciado(QStringLiteral("6411")));
    EXPECT_FALSE(cfopExigeReferenciado(QStringLiteral("5102")));
    EXPECT_TRUE(ufPlacaValida(QString()));
    EXPECT_TRUE(ufPlacaValida(QStringLiteral("EX")));
    EXPECT_TRUE(ufPlacaValida(QStringLiteral("TO")));
    EXPECT_FALSE(ufPlacaValida(QStringLiteral("XX")));
}

TEST_F(NotaSaidaTela, NewNoteIsStoredAtItsFirstItemWithTheNextNumber)
{
    TfrmDetalheNotaSaida f(nullptr, 7, 0);
    f.show();
    EXPECT_EQ(f.edNumero->text(), QStringLiteral("42"));
    EXPECT_EQ(f.edSerie->text(), QStringLiteral("2"));
    EXPECT_EQ(frmDetalheNotaSaida, &f);
    digita(f.edCodCliente, QStringLiteral("1"));
    EXPECT_EQ(f.edNomeCliente->text(), QStringLiteral("ANA"));
    EXPECT_EQ(f.edEnderecoCliente->text(), QStringLiteral("RUA A 10 CAMPINAS"));
    digita(f.edCfop, QStringLiteral("5102"));
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("VENDA"));
    // Another terminal stores a note meanwhile: this one still gets a number of its own.
    db().exec(QStringLiteral("update empresas set numero_nfe = 42 where emp_001 = 1"));
    dialogos.answer(core::MsgResult::Yes); // save before the first item
    dialogos.answerDialog([](QDialog *d) {
        auto *item = static_cast<TfrmDetalheNotaSaidaItem *>(d);
        item->edIdMaterial->setText(QStringLiteral("10"));
        emit item->edIdMaterial->editingFinished();
        item->edQuantidade->setValue(2);
        emit item->edQuantidade->editingFinished();
        item->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btAdicionarItem->click();
    const core::Result r = db().exec(QStringLiteral("select n.numero, n.valor_total, n.id_usuario, e.numero_nfe, n.serie "
                                                    "from nota_saida n join empresas e on e.emp_001 = n.id_empresa"));
    ASSERT_EQ(r.rowCount(), 1) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(r.field(0, 0).asInt(), 43);
    EXPECT_EQ(r.field(0, 1).asCurrency(), M("50"));
    EXPECT_EQ(r.field(0, 2).asInt(), 7);
    EXPECT_EQ(r.field(0, 3).asInt(), 43);
    EXPECT_EQ(r.field(0, 4).asInt(), 2);
    EXPECT_EQ(f.qrItens->rowCount(), 1);
    // Freight typed: apportioned and added to the total on save.
    digita(f.edValorFrete, QStringLiteral("10"));
    EXPECT_EQ(Currency::fromString(f.edValorTotal->text()), M("60"));
    f.btSalvar->click();
    EXPECT_EQ(db().exec(QStringLiteral("select valor_frete from nota_saida_item")).field(0, 0).asCurrency(), M("10"));
    EXPECT_EQ(db().exec(QStringLiteral("select valor_total from nota_saida")).field(0, 0).asCurrency(), M("60"));
}

TEST_F(NotaSaidaTela, RemovingItemTwoOfThreeRenumbersAndLowersTheTotals)
{
    const int id = notaComItens(3);
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    f.grItens->setCurrentIndex(f.qrItens->index(1, 0));
    dialogos.answer(core::MsgResult::Yes);
    f.btRemoverItem->click();
    EXPECT_EQ(dialogos.texts().value(0), QStringLiteral("Confirma a exclusão do item 2?"));
    EXPECT_EQ(dialogos.texts().value(1), QStringLiteral("Item excluído!"));
    ASSERT_EQ(f.qrItens->rowCount(), 2);
    EXPECT_EQ(f.qrItens->field(1, QStringLiteral("item")).asInt(), 2);
    EXPECT_EQ(f.qrItens->field(1, QStringLiteral("valor_total")).asCurrency(), M("30"));
    EXPECT_EQ(Currency::fromString(f.edValorTotal->text()), M("40"));
    f.btSalvar->click();
    EXPECT_EQ(db().exec(QStringLiteral("select valor_total from nota_saida")).field(0, 0).asCurrency(), M("40"));
}

TEST_F(NotaSaidaTela, CfopNeedingReferencesCannotBeSavedWithoutThem)
{
    struct Caso {
        const char *cfop;
        bool salva;
    } casos[] = {{"5202", false}, {"6411", true}};
    for (const Caso &c : casos) {
        dialogos.clear();
        const int id = notaComItens(1, c.cfop);
        TfrmDetalheNotaSaida f(nullptr, 7, id);
        f.show();
        f.btSalvar->click();
        if (c.salva) {
            EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
            EXPECT_EQ(f.result(), QDialog::Accepted);
        } else {
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.shown()[0].text,
                      QStringLiteral("O CFOP 5202 exige que seja informadas as chaves dos documentos fiscais referenciados!"));
            EXPECT_EQ(f.PageControlNFE->currentIndex(), 1);
        }
    }
}

TEST_F(NotaSaidaTela, EntryCfopOnlyWithAnIncomingPurpose)
{
    TfrmDetalheNotaSaida f(nullptr, 7, notaComItens(1));
    f.show();
    digita(f.edCfop, QStringLiteral("1102"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O CFOP informado não é de saída!"));
    EXPECT_TRUE(f.edCfop->text().isEmpty());
    f.cbFinalidade->setCurrentIndex(f.cbFinalidade->findText(QStringLiteral("Normal (Entrada)")));
    digita(f.edCfop, QStringLiteral("1102"));
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("COMPRA"));
    EXPECT_FALSE(f.edChaveDevolvida->isReadOnly());
}

TEST_F(NotaSaidaTela, VehicleStateIsStoredInUpperCaseAndAnUnknownOneRefused)
{
    const int id = notaComItens(1);
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    f.edPlacaUf->setText(QStringLiteral("XX"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("UF da placa do veículo de transporte inválida!"));
    f.edPlacaUf->setText(QStringLiteral("sp"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(db().exec(QStringLiteral("select transp_placa_uf from nota_saida")).field(0, 0).asString(), QStringLiteral("SP"));
}

TEST_F(NotaSaidaTela, AuthorisedOrCancelledNoteOpensWithEveryActionDisabled)
{
    for (int situacao : {11, 2}) {
        TfrmDetalheNotaSaida f(nullptr, 7, notaComItens(1, "5102", situacao));
        f.show();
        for (QPushButton *b : {f.btSalvar, f.btAdicionarItem, f.btRemoverItem, f.btEditarItem, f.btAdicionarDoc,
                               f.btRemoverDoc, f.btEditarDoc, f.btAdicionarDuplicata, f.btRemoverDuplicata,
                               f.btEditarDuplicata, f.btBuscaCliente, f.btBuscaCFOP, f.btBuscaTransportador})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << situacao;
        EXPECT_FALSE(f.edCfop->isEnabled());
    }
}

TEST_F(NotaSaidaTela, InstallmentsStopAtTheNoteTotal)
{
    const int id = notaComItens(1);
    db().exec(QStringLiteral("insert into nota_saida_duplicata (id_nota_saida, id_empresa, item, numero_duplicata, "
                             "data_vencimento, valor) values (:id, 1, 1, '1', current_date, 10)"),
              Params{{"id", id}});
    TfrmDetalheNotaSaida f(nullptr, 7, id);
    f.show();
    f.btAdicionarDuplicata->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O valor das duplicatas já atingiu o valor total da nota!"));
}
