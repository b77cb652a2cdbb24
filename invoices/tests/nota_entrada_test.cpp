// The incoming invoice editor and its item editor: duplicate numbers within the issue year, the item kinds,
// the save checks and the launched (read-only) invoice.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "invoices/uDetalheNotaEntrada.h"
#include "registers/Telas.h"
#include "registers/uDetalheProduto.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

Currency M(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

class NotaEntradaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        db().execRaw(QStringLiteral(
            "delete from nota_entrada_item; delete from nota_entrada_duplicata; delete from nota_entrada_doc_referenciado; "
            "delete from nota_entrada; delete from materiais where emp_001 = 1; delete from composicao where id_empresa = 1; "
            "delete from unidades where emp_001 = 1; delete from fornecedor where id_empresa = 1; "
            "delete from cfop where cfop_codigo = '1102'; "
            "update empresas set crt_codigo = 3 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('1102','COMPRA'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'QUILO', 'KG'); "
            "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, id_situacao) values "
            "  (5, 1, 'ATACADO', 'ATACADO LTDA', '11222333000181', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, sit_001) values "
            "  (10, 1, 'FARINHA', 'FAR', 5, 1, 1, '11010010', 4); "
            "insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_unidade, id_setor, id_situacao) "
            "  values (77, 1, 'FERMENTO', 3.5, 1, 1, 4)"));
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
    }
    int nota(int numero, const char *emissao, int situacao = 0)
    {
        return db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, "
                                        "data_emissao, cfop, id_situacao) values (1, 5, 7, :n, :d, '1102', :s) "
                                        "returning id_nota_entrada"),
                         Params{{"n", numero}, {"d", QDate::fromString(QString::fromLatin1(emissao), Qt::ISODate)},
                                {"s", situacao}})
            .field(0, 0)
            .asInt();
    }
    static void digita(QLineEdit *e, const QString &t)
    {
        e->setText(t);
        emit e->editingFinished();
    }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(NotaEntradaTela, DuplicateNumberWarnsOnlyWithinTheIssueYearAndStillSaves)
{
    nota(123, "2025-03-01");
    {
        TfrmDetalheNotaFiscalEntrada f(nullptr, 7, 0);
        f.show();
        f.edDataEmissao->setDate(QDate(2026, 5, 1));
        digita(f.edCodFornecedor, QStringLiteral("5"));
        EXPECT_EQ(f.edNomeFornecedor->text(), QStringLiteral("ATACADO LTDA"));
        digita(f.edNumero, QStringLiteral("123"));
        digita(f.edCfop, QStringLiteral("1102"));
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
        f.btSalvar->click();
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    }
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, 0);
    f.show();
    f.edDataEmissao->setDate(QDate(2026, 8, 1));
    digita(f.edCodFornecedor, QStringLiteral("5"));
    digita(f.edCfop, QStringLiteral("1102"));
    digita(f.edNumero, QStringLiteral("123"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Já existe uma nota com esse número para este fornecedor!"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1);
    const core::Result r = db().exec(QStringLiteral("select count(*), count(*) filter (where data_entrada = current_date) "
                                                    "from nota_entrada where numero = 123"));
    EXPECT_EQ(r.field(0, 0).asInt(), 3);
    EXPECT_EQ(r.field(0, 1).asInt(), 2); // saved without an entry date: today
}

TEST_F(NotaEntradaTela, LaunchedInvoiceOpensReadOnly)
{
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, nota(9, "2026-01-10", 1));
    f.show();
    EXPECT_FALSE(f.btSalvar->isEnabled());
    EXPECT_FALSE(f.btAdicionarItem->isEnabled());
    EXPECT_FALSE(f.btRemoverDuplicata->isEnabled());
    EXPECT_FALSE(f.edNumero->isEnabled());
}

TEST_F(NotaEntradaTela, ItemByProductCodeAndTheSaveChecks)
{
    const int id = nota(9, "2026-01-10");
    TfrmDetalheNotaEntradaItem f(nullptr, id, 0);
    f.show();
    EXPECT_TRUE(f.rbProduto->isChecked());
    digita(f.edCodigoMaterial, QStringLiteral("FAR"));
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("FARINHA"));
    EXPECT_EQ(f.edCfop->text(), QStringLiteral("1102"));
    EXPECT_EQ(f.edUnidade->text(), QStringLiteral("KG"));
    digita(f.edDesconto, QStringLiteral("1"));
    digita(f.edDespesas, QStringLiteral("1"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não é possível informar desconto e acréscimo simultaneamente no item!"));
    digita(f.edDespesas, QStringLiteral("0"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1) << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select id_material, tipo_item, valor_total, descricao_fornecedor "
                                                    "from nota_entrada_item where id_nota_entrada = :id"),
                                     Params{{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asInt(), 10);
    EXPECT_EQ(r.field(0, 2).asCurrency(), M("4"));
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("FARINHA"));
}

TEST_F(NotaEntradaTela, IngredientItemIsSavedWithoutAProduct)
{
    const int id = nota(9, "2026-01-10");
    TfrmDetalheNotaEntradaItem f(nullptr, id, 0);
    f.show();
    digita(f.edCodigoMaterial, QStringLiteral("FAR")); // a product chosen first, then the kind changed
    f.rbComposicao->click();
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("Descrição"));
        b->Tag = 1;
        b->valor_retorno = 77;
        return int(QDialog::Accepted);
    });
    f.btBuscaComposicao->click();
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("FERMENTO"));
    EXPECT_EQ(f.edCodigoMaterial->text(), QStringLiteral("77"));
    emit f.edCodigoMaterial->editingFinished(); // the ingredient's id never starts the product lookup
    EXPECT_EQ(dialogos.count(), 1); // only the lookup
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select id_material, id_composicao, tipo_item, valor_unitario "
                                                    "from nota_entrada_item where id_nota_entrada = :id"),
                                     Params{{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_TRUE(r.field(0, 0).isNull());
    EXPECT_EQ(r.field(0, 1).asInt(), 77);
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("C"));
    EXPECT_EQ(r.field(0, 3).asCurrency(), M("3.50"));
}

TEST_F(NotaEntradaTela, ItemOfKindProductNeedsAProduct)
{
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    f.edDescricao->setText(QStringLiteral("AVULSO"));
    f.edUnidade->setText(QStringLiteral("UN"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não foi informado o material!"));
}

TEST_F(NotaEntradaTela, RegisteringAProductFillsItsCode)
{
    db().execRaw(QStringLiteral(
        "delete from usuarios where usu_001 = 10; delete from categoria where emp_001 = 1; "
        "insert into usuarios (usu_001, usu_002, usu_003, sit_001, b_acesso_produtos) values (10, 'MARIA', 'MARIA', 4, true); "
        "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'MERCEARIA'); "
        "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'ALMOXARIFADO') on conflict do nothing"));
    core::RecProj().iUsuario = 10;
    core::limpaRegistroTelas();
    registers::registraTelas();
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    dialogos.answerDialog([](QDialog *d) {
        auto *p = qobject_cast<registers::TfrmDetalheProduto *>(d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        p->edDescricao->setText(QStringLiteral("ACUCAR"));
        p->edCodigo->setText(QStringLiteral("ACU"));
        p->cbCategoria->setCurrentIndex(p->cbCategoria->findData(1));
        p->cbUnidade->setCurrentIndex(p->cbUnidade->findData(1));
        p->edVenda->setText(QStringLiteral("4.00"));
        p->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btCadastrarProduto->click();
    EXPECT_EQ(f.edCodigoMaterial->text(), QStringLiteral("ACU")) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("ACUCAR"));
    EXPECT_EQ(f.focusWidget(), f.edQuantidade);
}
