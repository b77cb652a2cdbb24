// The referenced-document and installment editors of both invoice kinds.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "invoices/uDetalheNotaFilhos.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

// Each test starts from one outgoing and one incoming invoice of 300, neither with installments or
// references. The editors take the parent invoice's id and an item number, where 0 opens a new row
// and another number opens that saved row. Tests fill the widgets, click save and read the tables
// back, while the scripted dialogs record the messages.
class FilhosNota : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Child rows go before their headers, so the deletes work whether or not the foreign keys
        // cascade.
        db().execRaw(QStringLiteral("delete from nota_saida_duplicata; delete from nota_saida_doc_referenciado; "
                                    "delete from nota_saida; delete from nota_entrada_duplicata; "
                                    "delete from nota_entrada_doc_referenciado; delete from nota_entrada"));
        // The project record is global, so it is reset before company and user are set; values
        // left by another test would leak in otherwise.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 1;
        saida = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_cliente, numero, cfop, valor_total) "
                                         "values (1, 1, 1, '5102', 300) returning id_nota_saida"))
                    .field(0, 0)
                    .asInt();
        entrada = db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, "
                                           "data_emissao, cfop, valor_total) values (1, 1, 1, 7, current_date, '1102', 300) "
                                           "returning id_nota_entrada"))
                      .field(0, 0)
                      .asInt();
    }
    testsupport::ScriptedDialogs dialogos;
    int saida = 0, entrada = 0;
};

} // namespace

TEST_F(FilhosNota, NewInstallmentProposesTheRestOfTheInvoice)
{
    {
        // The block destroys this editor before the next one opens, so the second proposal can
        // come only from the saved row.
        TfrmDetalheNotaSaidaDuplicata f(nullptr, saida, 0);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Nota Fiscal de Saída - Duplicata"));
        // Nothing is saved yet, so the rest is the whole total: 300 - 0.
        EXPECT_EQ(Currency::fromString(f.edValor->text()), Currency::fromInt(300));
        EXPECT_EQ(f.edVencimento->date(), QDate::currentDate());
        EXPECT_FALSE(f.btNovo->isVisible());
        f.edNumero->setText(QStringLiteral("1/2"));
        f.edValor->setText(QStringLiteral("100,00"));
        f.btSalvar->click();
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    TfrmDetalheNotaSaidaDuplicata f(nullptr, saida, 0);
    f.show();
    // 300 less the 100 just saved leaves 200.
    EXPECT_EQ(Currency::fromString(f.edValor->text()), Currency::fromInt(200));
    f.edNumero->setText(QStringLiteral("2/2"));
    // The value is not typed here: the proposed 200 itself must be what gets stored.
    f.btSalvar->click();
    const core::Result r = db().exec(QStringLiteral("select item, valor, id_situacao from nota_saida_duplicata "
                                                    "where id_nota_saida = :id order by item"),
                                     Params{{"id", saida}});
    ASSERT_EQ(r.rowCount(), 2);
    // Items are numbered from 1 within the invoice, so the second row read holds item 2.
    EXPECT_EQ(r.field(1, 0).asInt(), 2);
    EXPECT_EQ(r.field(1, 1).asCurrency(), Currency::fromInt(200));
    EXPECT_EQ(r.field(1, 2).asInt(), 4);
    // A change keeps its own value.
    TfrmDetalheNotaSaidaDuplicata g(nullptr, saida, 1);
    g.show();
    EXPECT_EQ(Currency::fromString(g.edValor->text()), Currency::fromInt(100));
}

TEST_F(FilhosNota, InstallmentChecksNameTheLabelOrTheColumn)
{
    {
        TfrmDetalheNotaSaidaDuplicata f(nullptr, saida, 0);
        f.show();
        // Value and due date come proposed, so the empty number is the one thing to complain
        // about.
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O campo obrigatório Número Duplicata não foi preenchido!"));
        f.edNumero->setText(QStringLiteral("1"));
        // A zero counts as filled in and passes the required-field check; the value check then
        // refuses it.
        f.edValor->setText(QStringLiteral("0"));
        f.btSalvar->click();
        EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Valor inválido"));
        // QDialog reports Rejected until it is accepted, so this shows that neither refused save
        // closed the editor as done.
        EXPECT_EQ(f.result(), QDialog::Rejected);
    }
    dialogos.clear();
    TfrmDetalheNotaEntradaDuplicata f(nullptr, entrada, 0);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Nota Fiscal de Entrada - Duplicata"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    // The incoming editor names the column, where the outgoing one above names the label.
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O campo obrigatório numero_duplicata não foi preenchido!"));
    EXPECT_EQ(db().exec(QStringLiteral("select count(*) from nota_entrada_duplicata")).field(0, 0).asInt(), 0);
}

TEST_F(FilhosNota, ReferencedDocumentKeyAndCouponChecks)
{
    // A null message marks a case that must save. A key of 43 characters is refused and one of 44
    // passes even with letters in it; an ECF reference needs both its numbers.
    struct Caso {
        const char *tipo, *chave, *ecf, *cupom, *mensagem;
    } casos[] = {
        {"NFE", "1234567890123456789012345678901234567890123", "", "", "A chave da NFe/SAT é inválida!"},
        {"NFE", "ABCDEFGHIJ1234567890123456789012345678901234", "", "", nullptr},
        {"ECF", "", "", "5", "Informe o número do ECF!"},
        {"ECF", "", "2", "", "Informe o número do cupom!"},
        {"ECF", "", "2", "5", nullptr},
    };
    int gravados = 0;
    for (const Caso &c : casos) {
        dialogos.clear();
        TfrmDetalheNotaEntradaDocReferenciado f(nullptr, entrada, 0);
        f.show();
        // The type is found by its stored code, so the order and captions of the list do not
        // matter.
        f.cbTipoDoc->setCurrentIndex(f.cbTipoDoc->findData(QString::fromLatin1(c.tipo)));
        f.edChaveNfe->setText(QString::fromLatin1(c.chave));
        f.edNumeroEcf->setText(QString::fromLatin1(c.ecf));
        f.edNumeroCupom->setText(QString::fromLatin1(c.cupom));
        f.btSalvar->click();
        if (c.mensagem) {
            ASSERT_EQ(dialogos.count(), 1) << c.chave;
            EXPECT_EQ(dialogos.shown()[0].text, QString::fromUtf8(c.mensagem));
        } else {
            EXPECT_EQ(dialogos.count(), 0) << dialogos.texts().join('|').toStdString();
            ++gravados;
        }
    }
    const core::Result r = db().exec(QStringLiteral("select item, tipo_doc, id_empresa from nota_entrada_doc_referenciado "
                                                    "where id_nota_entrada = :id order by item"),
                                     Params{{"id", entrada}});
    ASSERT_EQ(r.rowCount(), gravados);
    // Refused saves use up no item number: the fifth case is the second one saved and gets item 2.
    EXPECT_EQ(r.field(1, 0).asInt(), 2);
    EXPECT_EQ(r.field(1, 1).asString(), QStringLiteral("ECF"));
}
