// The SPED EFD ICMS/IPI file: a fixture month of two companies, each file read back by the conformance checker
// written from the published layout (testsupport/ConfereSped.h), and the values of the month checked one by one.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "invoices/uFmSped.h"
#include "platform/DAZuSPEDFiscal.h"
#include "platform/Validador.h"
#include "testsupport/ConfereSped.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace invoices;
using testsupport::db;
using namespace testsupport::sped;

namespace {

// ---- the fixture month: November 2026 ----

// An alphanumeric CNPJ, punctuated as it is typed.
QString cnpjAlfanumerico()
{
    return QStringLiteral("12.ABC.345/01DE-") + platform::digitosCNPJ(QStringLiteral("12ABC34501DE"));
}

void executa(const char *sql)
{
    db().execRaw(QString::fromUtf8(sql));
}

class Sped : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        executa("delete from encerravendaitem; delete from encerravenda; delete from vendaitem; delete from venda; delete from nota_entrada_item; delete from nota_entrada; "
                "delete from nota_saida_item; delete from nota_saida; delete from setor_estoque_material; "
                "delete from materiais; delete from composicao; delete from clientes; delete from fornecedor; "
                "delete from unidades; delete from empresas where emp_001 <> 1");
        executa("insert into estados (est_001, est_002, est_003) select 9135, 'São Paulo', 'SP' "
                "where not exists (select 1 from estados where est_001 = 9135); "
                "insert into cidades (cid_001, cid_002, cid_003, est_001) values (913501, 'São Paulo', '3550308', 9135) "
                "on conflict do nothing");
        executa("update empresas set emp_002 = 'Restaurante Açaí Ltda', emp_003 = 'Açaí', emp_004 = '11.222.333/0001-81', "
                "emp_005 = '123.456.789.110', cid_001 = 913501, cep_002 = '01001-000', cep_003 = 'Centro', "
                "cep_004 = ' Praça da Sé ', emp_013 = '(11) 3333-4444', serie_nfce = 1 where emp_001 = 1; "
                "insert into empresas (emp_001, emp_002, emp_003, emp_004, serie_nfce) values "
                "(2, 'Outra Empresa', 'Outra', '44.555.666/0001-73', 2)");
        for (int emp : {1, 2}) {
            const QString e = QString::number(emp);
            db().execRaw(QString(
                "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, %1, 'UNIDADE', 'UN'), (2, %1, 'QUILO', 'KG'), "
                "(3, %1, 'CAIXA', 'CX');"
                "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, ncm, icms, cst_consumidor, cfop_consumidor, "
                "mat_012, sit_001) values (10, %1, 'REFRIGERANTE|LATA', 'R10', 1, '22021000', 18, 0, '5102', 2.5, 4), "
                "(11, %1, 'CERVEJA', 'C11', 1, '22030000', 25, 60, '5405', 3.3333, 4), "
                "(12, %1, 'INATIVO', 'I12', 1, '22030000', 25, 60, '5405', 1, 3), "
                "(13, %1, 'BUFFET EXECUTIVO', 'B13', 1, '21069090', 18, 20, '5102', 12, 4), "
                "(14, %1, 'AGUA MINERAL', 'A14', 3, '22011000', 18, 0, '5102', 1.2, 4);"
                // The buffet's reduction as the product has it today (items issued keep their own).
                "update materiais set redbasecalcicms = 50 where mat_001 = 13 and emp_001 = %1;"
                // The ingredient's number is also a product's: its item code must still be its own.
                "insert into composicao (id_composicao, id_empresa, descricao, id_unidade) values (10, %1, 'FARINHA DE TRIGO', 2);"
                "insert into fornecedor (id_fornecedor, id_empresa, razao_social, cnpj, inscricao_estadual, id_cidade, "
                "endereco_logradouro, endereco_numero, endereco_complemento) values (7, %1, 'Distribuidora Ltda', "
                "'11.444.777/0001-61', '111.222', 913501, 'Rua A', '10', E'Galpão 2\r\nfundos');"
                // A farmer: a CPF and no CNPJ.
                "insert into fornecedor (id_fornecedor, id_empresa, razao_social, cnpj, cpf, inscricao_estadual, id_cidade, "
                "endereco_logradouro, endereco_numero, endereco_bairro) values (8, %1, 'Produtor José', '', "
                "'111.444.777-35', '999', 913501, 'Estrada B', 'km 3', 'Zona Rural');"
                "insert into clientes (cli_001, emp_001, cli_002, cli_004, cid_001, cep_004, cli_008, cep_003) values "
                "(3, %1, 'Cliente Três', '529.982.247-25', 913501, 'Rua B', '20', 'Bela Vista'), "
                "(4, %1, 'Eventos|Corporativos S.A.', '%2', 913501, E'Av. Paulista\t(bloco B)', '1000', 'Bela Vista'), "
                "(5, %1, 'Cliente Cancelado', '390.533.447-05', 913501, 'Rua C', '30', 'Centro'), "
                "(6, %1, 'Cliente Digitando', '123.123.123-87', 913501, 'Rua D', '40', 'Centro'), "
                "(7, %1, 'Cliente Recusado', '987.654.321-00', 913501, 'Rua E', '50', 'Centro');"
                // A product only on invoices that were never issued.
                "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, ncm, icms, cst_consumidor, "
                "cfop_consumidor, mat_012, sit_001) values (17, %1, 'MESA DOBRAVEL', 'M17', 3, '94036000', 18, 0, '5102', "
                "80, 3);"
                "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values "
                "(10, 1, %1, 12.5), (10, 2, %1, 3), (11, 1, %1, 1.001), (14, 2, %1, 10)")
                             .arg(e, cnpjAlfanumerico()));
        }
        // NFC-e: one regular with two groups and a cancelled item, one cancelled; company 2 has its own.
        executa("insert into venda (ven_001, emp_001, numero_cupom, ven_038, ven_037, ven_009, ven_007, tipofiscal) values "
                "(100, 1, 501, '35261111222333000181650010000005011000005011', '2026-11-03 12:30', 55.00, 0, 'NFCE'), "
                "(101, 1, 502, '35261111222333000181650010000005021000005021', '2026-11-04 20:00', 10.00, 0, 'NFCE'), "
                "(102, 1, 503, 'X', '2026-10-31 23:59', 10.00, 0, 'NFCE'), "
                "(200, 2, 901, '35261144555666000173650020000009011000009011', '2026-11-05 10:00', 10.00, 0, 'NFCE'); "
                "update venda set justificativa_cancelamento = 'erro de digitação do operador' where ven_001 = 101; "
                "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005, icms_valor, id_usuario_cancelamento) values "
                "(1, 100, 1, 10, 10.00, 1.80, null), (1, 100, 2, 10, 10.00, 1.80, 0), (1, 100, 3, 11, 20.00, 0, null), "
                "(1, 100, 4, 11, 99.00, 0, 5), (1, 100, 5, 10, 15.00, 2.70, null), (1, 101, 1, 10, 10.00, 1.80, null), "
                "(2, 200, 1, 10, 10.00, 1.80, null)");
        // NFC-e with a reduced-base product: one item issued at 33,33 %, one kept without its reduction (the
        // product's 50 % stands), an item at 18 % and one cancelled by its status only.
        executa("insert into venda (ven_001, emp_001, numero_cupom, ven_038, ven_037, ven_009, ven_007, ven_008, tipofiscal) values "
                "(103, 1, 504, 'K504', '2026-11-06 13:00', 52.00, 0, 0, 'NFCE'), "
                "(104, 1, 505, 'K505', '2026-11-07 19:00', 29.00, 1.50, 0.50, 'NFCE'), "
                "(105, 1, 506, 'K506', '2026-11-08 21:00', 32.00, 0, 2.00, 'NFCE'); "
                "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005, icms_valor, redbasecalcicms, sit_001) values "
                "(1, 103, 1, 13, 30.00, 3.60, 33.33, 4), (1, 103, 2, 13, 12.00, 1.08, null, 4), "
                "(1, 103, 3, 10, 10.00, 1.80, null, 4), (1, 103, 4, 10, 7.00, 1.26, null, 2), "
                // A discount of 1,50 and a surcharge of 0,50 at the last closing (an earlier closing of 9,99 left
                // behind): 1,00 over three items of 10,00, the cent left over on the first; the ICMS as the NFC-e
                // gave it, 18 % of 9,67.
                "(1, 104, 1, 11, 10.00, 0, null, 4), (1, 104, 2, 10, 10.00, 1.74, null, 4), (1, 104, 3, 10, 10.00, 1.74, null, 4), "
                // A surcharge of 2,00 over three items of 10,00: 0,67 each, the first one cent less; 18 % of 10,66
                // and of 10,67.
                "(1, 105, 1, 10, 10.00, 1.92, null, 4), (1, 105, 2, 11, 10.00, 0, null, 4), (1, 105, 3, 10, 10.00, 1.92, null, 4); "
                "insert into encerravenda (enc_001, emp_001, ven_001, enc_006, enc_007) values "
                "(1, 1, 104, 0, 9.99), (2, 1, 104, 0.50, 1.50), (3, 1, 105, 2.00, 0)");
        // A purchase: soft drinks at 18 % with a discount and freight, a beer under tax substitution and an
        // ingredient at 18 % that the supplier calls by a name of its own.
        executa("insert into nota_entrada (id_nota_entrada, id_empresa, id_fornecedor, id_usuario, numero, serie, "
                "data_emissao, data_entrada, valor_total, valor_produtos, valor_desconto, valor_frete, valor_base_icms, "
                "valor_icms, chave_autorizacao) values "
                "(1, 1, 7, 1, 3001, 1, '2026-11-01', '2026-11-02', 233, 235, 5, 3, 149, 26.82, 'CHAVEENTRADA'), "
                "(2, 2, 7, 1, 9001, 1, '2026-11-01', '2026-11-02', 10, 10, 0, 0, 10, 1.8, 'CHAVEOUTRA'); "
                // The farmer's invoice: discount, freight, insurance and other charges on its one item.
                "insert into nota_entrada (id_nota_entrada, id_empresa, id_fornecedor, id_usuario, numero, serie, "
                "data_emissao, data_entrada, valor_total, valor_produtos, valor_desconto, valor_frete, valor_seguro, "
                "valor_despesas, valor_base_icms, valor_icms, chave_autorizacao) values "
                "(3, 1, 8, 1, 3002, 1, '2026-11-04', '2026-11-05', 20.50, 20, 1, 0.50, 0.70, 0.30, 20.50, 3.69, 'CHAVEPRODUTOR'); "
                "insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, tipo_item, id_composicao, "
                "descricao_fornecedor, cst, cfop, quantidade, valor_unitario, valor_total, valor_desconto, valor_frete, "
                "valor_base_icms, icms_aliq, valor_icms, unidade, id_situacao) values "
                "(1, 1, 1, 10, 'M', null, 'REFRI LATA', 0, '5102', 10, 10, 95, 5, 3, 98, 18, 17.64, 'UN', 4), "
                "(1, 1, 2, 11, 'M', null, 'CERVEJA LATA', 60, '5405', 24, 3.5, 84, 0, 0, 0, 0, 0, 'UN', 4), "
                "(1, 1, 3, null, 'C', 10, 'FARINHA TRIGO T1 5KG', 0, '5102', 25.5, 2, 51, 0, 0, 51, 18, 9.18, 'KG', 4), "
                "(2, 2, 1, 10, 'M', null, 'REFRI', 0, '6102', 1, 10, 10, 0, 0, 10, 18, 1.8, 'UN', 4); "
                "insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, tipo_item, descricao_fornecedor, "
                "cst, cfop, quantidade, valor_unitario, valor_total, valor_desconto, valor_frete, valor_seguro, valor_despesas, "
                "valor_base_icms, icms_aliq, valor_icms, unidade, id_situacao) values "
                "(3, 1, 1, 10, 'M', 'REFRI', 0, '5102', 2, 10, 19.30, 1, 0.50, 0.70, 0.30, 20.50, 18, 3.69, 'UN', 4)");
        // A catering invoice with a reduced-base item (CST 20, 33,33 %) and a discounted item bearing the
        // freight, its cancelled second invoice, and beers sold to a person (whose header rounded the goods'
        // value of the whole, 5,01, where its items are 2,00 and 3,00); the invoice of a customer with no other,
        // cancelled; and two invoices that are no document: one still being typed, one the authority refused
        // (left being typed, without a key), each of a customer and a product of its own.
        executa("insert into nota_saida (id_nota_saida, id_empresa, id_cliente, numero, serie, data_emissao, data_saida, "
                "cfop, valor_total, valor_produtos, valor_desconto, valor_frete, valor_base_icms, valor_icms, "
                "chave_autorizacao, chave_cancelamento, id_situacao) values "
                "(1, 1, 4, 61, 1, '2026-11-10', '2026-11-10', '5102', 282, 280, 8, 10, 215.33, 38.76, 'K61', null, 11), "
                "(2, 1, 4, 62, 1, '2026-11-11', '2026-11-11', '5102', 200, 200, 0, 0, 133.33, 24, 'K62', 'CANC62', 2), "
                "(3, 1, 3, 63, 1, '2026-11-12', '2026-11-12', '5405', 5, 5.01, 0, 0, 0, 0, 'K63', null, 11), "
                "(4, 1, 5, 64, 1, '2026-11-13', '2026-11-13', '5102', 10, 10, 0, 0, 0, 0, 'K64', 'CANC64', 2), "
                "(5, 1, 6, 65, 1, '2026-11-14', '2026-11-14', '5102', 80, 80, 0, 0, 80, 14.40, null, null, 0), "
                "(6, 1, 7, 66, 1, '2026-11-15', '2026-11-15', '5102', 160, 160, 0, 0, 160, 28.80, null, null, 0); "
                "insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, cfop, quantidade, "
                "valor_unitario, valor_total, valor_desconto, valor_frete, valor_base_icms, icms_aliq, icms_aliq_reducao, "
                "valor_icms) values "
                "(1, 1, 1, 13, 20, '5102', 40, 5, 200, 0, 0, 133.33, 18, 33.33, 24), "
                "(1, 1, 2, 10, 0, '5102', 20, 4, 72, 8, 10, 82, 18, 0, 14.76), "
                "(2, 1, 1, 13, 20, '5102', 40, 5, 200, 0, 0, 133.33, 18, 33.33, 24), "
                "(3, 1, 1, 11, 60, '5405', 1, 2.005, 2, 0, 0, 0, 0, 0, 0), "
                "(3, 1, 2, 11, 60, '5405', 1, 3.005, 3, 0, 0, 0, 0, 0, 0), "
                "(5, 1, 1, 17, 0, '5102', 1, 80, 80, 0, 0, 80, 18, 0, 14.40), "
                "(6, 1, 1, 17, 0, '5102', 2, 80, 160, 0, 0, 160, 18, 0, 28.80)");
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
    }
    void TearDown() override { core::setAppDir(QString()); }

    ParametrosSped parametros(int empresa = 1)
    {
        ParametrosSped p;
        p.empresa = empresa;
        p.mes = 11;
        p.ano = 2026;
        p.pasta = dir.filePath(QStringLiteral("sped"));
        p.inventarioPeriodo = true;
        return p;
    }
    Arquivo gera(const ParametrosSped &p)
    {
        GeraSpedFiscal(db(), p);
        return le(p.pasta + '/' + p.arquivo);
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(Sped, TheMonthOfTheFirstCompanyPassesTheLayoutAndHoldsNothingOfTheSecond)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    const QStringList r0 = a.registros("0000").value(0);
    EXPECT_EQ(r0.value(1), "020");
    EXPECT_EQ(r0.value(3), "01112026");
    EXPECT_EQ(r0.value(4), "30112026");
    EXPECT_EQ(r0.value(5), QStringLiteral("Restaurante Açaí Ltda"));
    EXPECT_EQ(r0.value(6), "11222333000181");
    EXPECT_EQ(r0.value(7), "");
    EXPECT_EQ(r0.value(9), "123456789110");
    EXPECT_EQ(r0.value(10), "3550308");
    EXPECT_EQ(a.registros("0005").value(0).value(3), QStringLiteral("Praça da Sé"));
    // ISO-8859-1: "ç" is one byte.
    EXPECT_TRUE(a.bytes.contains(QByteArray("A\xe7" "a\xed", 4)));
    EXPECT_FALSE(a.bytes.contains("Outra"));
    EXPECT_FALSE(a.contem("901") && a.contem("CHAVEOUTRA"));
    EXPECT_FALSE(a.contem("44555666000173"));
}

TEST_F(Sped, TheCompanysRecordCarriesEachFieldOfItsForm)
{
    executa("update empresas set emp_007 = '1500', emp_008 = 'Sala 12', emp_013 = '(11)98765-4321', "
            "emp_014 = 'fiscal@acai.com.br' where emp_001 = 1");
    Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    // FANTASIA, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX (the form has none), EMAIL.
    EXPECT_EQ(a.registros("0005"), (QList<QStringList>{{"0005", QStringLiteral("Açaí"), "01001000", QStringLiteral("Praça da Sé"),
                                                        "1500", "Sala 12", "Centro", "11987654321", "", "fiscal@acai.com.br"}}));

    // The phone as the area code and the number, digits only, however it was typed.
    const QList<QPair<QString, QString>> telefones = {{"(11) 3333-4444", "1133334444"}, {"11 3333.4444", "1133334444"},
                                                      {"+55 (11) 98765-4321", "11987654321"}, {"011 3333-4444", "1133334444"},
                                                      {"(0xx21) 2222-3333", "2122223333"}, {"3333-4444", ""},
                                                      {"RAMAL 12", ""}, {"", ""}};
    for (const auto &t : telefones) {
        db().exec(QStringLiteral("update empresas set emp_013 = :fone where emp_001 = 1"),
                  core::Params{{QStringLiteral("fone"), t.first}});
        a = gera(parametros());
        EXPECT_EQ(confere(a), QStringList()) << qPrintable(t.first);
        EXPECT_EQ(a.registros("0005").value(0).value(7), t.second) << qPrintable(t.first);
        EXPECT_EQ(a.registros("0005").value(0).value(8), "") << qPrintable(t.first);
    }
}

TEST_F(Sped, TheItemsAreThoseTheMonthsLinesName)
{
    // A product bought only last month, one only on an NFC-e (whose lines the file does not list) and one only on
    // an invoice still being typed (17, in the fixture): none is an item of the month's lines.
    executa("insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, ncm, icms, cst_consumidor, cfop_consumidor, "
            "sit_001) values (18, 1, 'COMPRADO EM OUTUBRO', 'O18', 1, '22021000', 18, 0, '5102', 4), "
            "(19, 1, 'SO NO CUPOM', 'S19', 2, '22021000', 18, 0, '5102', 4); "
            "insert into nota_entrada (id_nota_entrada, id_empresa, id_fornecedor, id_usuario, numero, serie, "
            "data_emissao, data_entrada, valor_total, valor_produtos, valor_desconto, valor_base_icms, valor_icms, "
            "chave_autorizacao) values (4, 1, 7, 1, 3003, 1, '2026-10-30', '2026-10-31', 10, 10, 0, 0, 0, 'CHAVEOUTUBRO'); "
            "insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, tipo_item, cst, cfop, quantidade, "
            "valor_unitario, valor_total, valor_desconto, valor_base_icms, icms_aliq, valor_icms, unidade, id_situacao) "
            "values (4, 1, 1, 18, 'M', 0, '5102', 1, 10, 10, 0, 0, 0, 0, 'UN', 4); "
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005, icms_valor) values (1, 100, 6, 19, 0, 0)");
    ParametrosSped p = parametros();
    p.inventarioPeriodo = false;
    const Arquivo a = gera(p);
    EXPECT_EQ(confere(a), QStringList());
    QSet<QString> nasLinhas, itens;
    for (const auto &l : a.registros("C170"))
        nasLinhas << l.value(2);
    for (const auto &l : a.registros("0200"))
        itens << l.value(1);
    EXPECT_EQ(itens, nasLinhas);
    EXPECT_EQ(itens, (QSet<QString>{"10", "11", "13", "C10"}));
    EXPECT_EQ(a.registros("0200").size(), 4);
    // Their units, each once.
    QSet<QString> unidades;
    for (const auto &l : a.registros("0190"))
        unidades << l.value(1);
    EXPECT_EQ(unidades, (QSet<QString>{"UN", "KG"}));
    EXPECT_EQ(a.registros("0190").size(), 2);
}

TEST_F(Sped, ParticipantsHaveTheirWholeCnpjOrCpfAndCleanTexts)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    // The suppliers, then the customers of the regular invoices (the catering customer's cancelled invoice
    // is beside a regular one; the customer whose only invoice is cancelled is left out).
    const QList<QStringList> p = a.registros("0150");
    ASSERT_EQ(p.size(), 4);
    const QString alfanumerico = QStringLiteral("12ABC34501DE") + platform::digitosCNPJ(QStringLiteral("12ABC34501DE"));
    const QStringList esperado[] = {
        {"0150", "7", "Distribuidora Ltda", "1058", "11444777000161", "", "111222", "3550308", "", "Rua A", "10",
         "Galpão 2  fundos", ""},
        {"0150", "8", QStringLiteral("Produtor José"), "1058", "", "11144477735", "", "3550308", "", "Estrada B", "km 3", "",
         "Zona Rural"},
        {"0150", "3", QStringLiteral("Cliente Três"), "1058", "", "52998224725", "", "3550308", "", "Rua B", "20", "",
         "Bela Vista"},
        {"0150", "4", "EventosCorporativos S.A.", "1058", alfanumerico, "", "", "3550308", "", "Av. Paulista (bloco B)",
         "1000", "", "Bela Vista"}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], esperado[i]);
    // No control character anywhere (the customer's street had a tab, the supplier's complement a line break).
    QByteArray semQuebras = a.bytes;
    semQuebras.replace("\r\n", "");
    for (const char c : semQuebras)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << int(c);
}

TEST_F(Sped, DocumentsAgreeWithTheirItemsAndAnalyticGroups)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    ASSERT_EQ(a.registros("C100").size(), 11); // five NFC-e, two purchases, four outgoing
    ASSERT_EQ(a.registros("C170").size(), 3 + 1 + 2 + 2);
    ASSERT_EQ(a.registros("C190").size(), 2 + 2 + 2 + 2 + 2 + 1 + 2 + 1);
    QMap<QString, Documento> d = documentos(a);
    // The regular NFC-e: its ICMS are those of its groups (the cancelled items left out), no participant.
    EXPECT_EQ(d["501"].c100.mid(1, 10), (QStringList{"1", "0", "", "65", "00", "001", "501",
                                                     "35261111222333000181650010000005011000005011", "03112026", "03112026"}));
    EXPECT_EQ(valores(d["501"].c100), (QStringList{"55,00", "0", "0,00", "0,00", "55,00", "9", "", "", "", "35,00", "6,30"}));
    // The purchase: goods are the items' value, not their ICMS base; ICMS from its groups; freight kept.
    EXPECT_EQ(d["3001"].c100.value(3), "7");
    EXPECT_EQ(valores(d["3001"].c100),
              (QStringList{"233,00", "0", "5,00", "0,00", "235,00", "9", "3,00", "0,00", "0,00", "149,00", "26,82"}));
    // The farmer's invoice: insurance and other charges in the document and in its operation, not in the goods.
    EXPECT_EQ(d["3002"].c100.value(3), "8");
    EXPECT_EQ(valores(d["3002"].c100),
              (QStringList{"20,50", "0", "1,00", "0,00", "20,00", "9", "0,50", "0,70", "0,30", "20,50", "3,69"}));
    // The catering invoice.
    EXPECT_EQ(d["61"].c100.value(3), "4");
    EXPECT_EQ(valores(d["61"].c100),
              (QStringList{"282,00", "0", "8,00", "0,00", "280,00", "9", "10,00", "0,00", "0,00", "215,33", "38,76"}));
    // The beers: goods from the items.
    EXPECT_EQ(valores(d["63"].c100).value(4), "5,00");

    // NUM_ITEM .. VL_ICMS: the beer under tax substitution has its value and no own ICMS; the ingredient its
    // own code apart from the product of the same number; the farmer's item its quantity times its price.
    const QList<QStringList> &compra = d["3001"].itens;
    ASSERT_EQ(compra.size(), 3);
    EXPECT_EQ(compra[0].mid(1, 14), (QStringList{"001", "10", "REFRIGERANTELATA", "10,00000", "UN", "100,00", "5,00", "1",
                                                 "000", "1102", "", "98,00", "18,00", "17,64"}));
    EXPECT_EQ(compra[1].mid(1, 14), (QStringList{"002", "11", "CERVEJA", "24,00000", "UN", "84,00", "0,00", "1", "060",
                                                 "1403", "", "0,00", "0,00", "0,00"}));
    EXPECT_EQ(compra[2].mid(1, 14), (QStringList{"003", "C10", "FARINHA DE TRIGO", "25,50000", "KG", "51,00", "0,00", "1",
                                                 "000", "1102", "", "51,00", "18,00", "9,18"}));
    ASSERT_EQ(d["3002"].itens.size(), 1);
    EXPECT_EQ(d["3002"].itens[0].mid(1, 14), (QStringList{"001", "10", "REFRIGERANTELATA", "2,00000", "UN", "20,00", "1,00",
                                                          "1", "000", "1102", "", "20,50", "18,00", "3,69"}));
    ASSERT_EQ(d["61"].itens.size(), 2);
    EXPECT_EQ(d["61"].itens[0].mid(1, 14), (QStringList{"001", "13", "BUFFET EXECUTIVO", "40,00000", "UN", "200,00", "0,00",
                                                        "1", "020", "5102", "", "133,33", "18,00", "24,00"}));
    EXPECT_EQ(d["61"].itens[1].mid(6, 2), (QStringList{"80,00", "8,00"}));

    // C190: CST, CFOP, rate, operation (with freight, insurance and other charges, less discount), base, ICMS,
    // ST base, ST, reduction, IPI.
    const QMap<QString, QList<QStringList>> grupos = {
        {"501",
         {{"C190", "000", "5102", "18,00", "35,00", "35,00", "6,30", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "060", "5405", "25,00", "20,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}},
        {"3001",
         {{"C190", "000", "1102", "18,00", "149,00", "149,00", "26,82", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "060", "1403", "0,00", "84,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}},
        {"3002", {{"C190", "000", "1102", "18,00", "20,50", "20,50", "3,69", "0,00", "0,00", "0,00", "0,00", ""}}},
        {"61",
         {{"C190", "000", "5102", "18,00", "82,00", "82,00", "14,76", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "020", "5102", "18,00", "200,00", "133,33", "24,00", "0,00", "0,00", "66,67", "0,00", ""}}},
        {"63", {{"C190", "060", "5405", "0,00", "5,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}}};
    for (auto g = grupos.begin(); g != grupos.end(); ++g)
        EXPECT_EQ(d[g.key()].analiticos, g.value()) << qPrintable(g.key());
}

TEST_F(Sped, NfceGroupsTakeTheReducedBaseAndTheSalesDiscountAndSurcharge)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    QMap<QString, Documento> d = documentos(a);
    struct Caso {
        QString numero;
        QStringList valores; // VL_DOC .. VL_ICMS
        QList<QStringList> grupos;
    } casos[] = {
        // The items' bases reduced by 33,33 % (the item's) and 50 % (the product's, for the item kept without
        // one); the reduction is what the bases leave out; the item cancelled by its status left out.
        {"504",
         {"52,00", "0", "0,00", "0,00", "52,00", "9", "", "", "", "36,00", "6,48"},
         {{"C190", "000", "5102", "18,00", "10,00", "10,00", "1,80", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "020", "5102", "18,00", "42,00", "26,00", "4,68", "0,00", "0,00", "16,00", "0,00", ""}}},
        // The last closing's 1,50 discount less its 0,50 surcharge: 0,34 on the first item, 0,33 on the others;
        // the bases are the operations' values (less the discount, plus other charges), as the NFC-e computed its
        // ICMS.
        {"505",
         {"29,00", "0", "1,00", "0,00", "30,00", "9", "", "", "", "19,34", "3,48"},
         {{"C190", "000", "5102", "18,00", "19,34", "19,34", "3,48", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "060", "5405", "25,00", "9,66", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}},
        // A 2,00 surcharge: 0,66 on the first item, 0,67 on the others.
        {"506",
         {"32,00", "0", "0,00", "0,00", "30,00", "9", "", "", "", "21,33", "3,84"},
         {{"C190", "000", "5102", "18,00", "21,33", "21,33", "3,84", "0,00", "0,00", "0,00", "0,00", ""},
          {"C190", "060", "5405", "25,00", "10,67", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}}};
    for (const Caso &c : casos) {
        EXPECT_EQ(valores(d[c.numero].c100), c.valores) << qPrintable(c.numero);
        EXPECT_EQ(d[c.numero].analiticos, c.grupos) << qPrintable(c.numero);
        EXPECT_TRUE(d[c.numero].itens.isEmpty());
    }
}

TEST_F(Sped, AServiceChargeIssuedAsAnItemIsAGroupOfItsOwn)
{
    // The company issues its service charge as an item of the service-charge product of the lowest id.
    executa("update empresas set separa_tx_servico_nfe = true where emp_001 = 1; "
            "insert into materiais (mat_001, emp_001, mat_003, uni_001, icms, cst_consumidor, cfop_consumidor, sit_001, "
            "produto_tx_serv) values (16, 1, 'OUTRA TAXA', 1, 18, 0, '5933', 3, true), "
            "(15, 1, 'TAXA DE SERVICO', 1, 18, 41, '5102', 3, true); "
            // The NFC-e then had no surcharge on the items: 18 % of 10,00.
            "update vendaitem set icms_valor = 1.80 where emp_001 = 1 and ven_001 = 105 and mat_001 = 10");
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    QMap<QString, Documento> d = documentos(a);
    // The surcharge is the service line's whole value (no ICMS on it, as on the NFC-e), and it is in the goods.
    EXPECT_EQ(valores(d["506"].c100), (QStringList{"32,00", "0", "0,00", "0,00", "32,00", "9", "", "", "", "20,00", "3,60"}));
    EXPECT_EQ(d["506"].analiticos,
              (QList<QStringList>{{"C190", "000", "5102", "18,00", "20,00", "20,00", "3,60", "0,00", "0,00", "0,00", "0,00", ""},
                                  {"C190", "041", "5102", "0,00", "2,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""},
                                  {"C190", "060", "5405", "25,00", "10,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}}));
    // A surcharge the discount takes up leaves no service line.
    EXPECT_EQ(valores(d["505"].c100), (QStringList{"29,00", "0", "1,00", "0,00", "30,00", "9", "", "", "", "19,34", "3,48"}));
    EXPECT_EQ(d["505"].analiticos.size(), 2);
}

TEST_F(Sped, CancelledDocumentsAreInTheShortForm)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    QMap<QString, Documento> d = documentos(a);
    auto curto = [](QStringList campos) {
        while (campos.size() < 29)
            campos << QString();
        return campos;
    };
    // The NFC-e series is written as on the regular one.
    EXPECT_EQ(d["502"].c100, curto({"C100", "1", "0", "", "65", "02", "001", "502",
                                    "35261111222333000181650010000005021000005021"}));
    EXPECT_EQ(d["62"].c100, curto({"C100", "1", "0", "", "55", "02", "1", "62", "K62"}));
    EXPECT_EQ(d["64"].c100, curto({"C100", "1", "0", "", "55", "02", "1", "64", "K64"}));
    // None has children.
    for (const char *n : {"502", "62", "64"}) {
        EXPECT_TRUE(d[n].itens.isEmpty()) << n;
        EXPECT_TRUE(d[n].analiticos.isEmpty()) << n;
    }
}

TEST_F(Sped, TheInventoryHasOneLinePerItemUnderTheCodeOfBlockC)
{
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    // Each product once in 0200 with its own type (the one only in stock too), the ingredient as raw material.
    QMap<QString, QString> tipos;
    for (const auto &l : a.registros("0200"))
        tipos.insert(l.value(1), l.value(6));
    EXPECT_EQ(a.registros("0200").size(), 5);
    EXPECT_EQ(tipos, (QMap<QString, QString>{{"10", "00"}, {"11", "00"}, {"13", "00"}, {"14", "00"}, {"C10", "01"}}));
    EXPECT_EQ(a.registros("0200").last().mid(1, 7),
              (QStringList{"14", "AGUA MINERAL", "", "", "CX", "00", "22011000"}));
    EXPECT_EQ(a.registros("0190").last(), (QStringList{"0190", "CX", "CAIXA"}));
    // A product in two sectors is one line with the balances added; a product without balance is 0.
    const QList<QStringList> h010 = a.registros("H010");
    ASSERT_EQ(h010.size(), 4);
    EXPECT_EQ(h010[0].mid(1, 5), (QStringList{"14", "CX", "10,000", "1,200000", "12,00"}));
    EXPECT_EQ(h010[1].mid(1, 8), (QStringList{"13", "UN", "0,000", "12,000000", "0,00", "0", "", "BUFFET EXECUTIVO"}));
    EXPECT_EQ(h010[2].mid(1, 5), (QStringList{"11", "UN", "1,001", "3,333300", "3,34"}));
    EXPECT_EQ(h010[3].mid(1, 5), (QStringList{"10", "UN", "15,500", "2,500000", "38,75"}));
    EXPECT_EQ(a.registros("H005").value(0).mid(1), (QStringList{"30112026", "54,09", "01"}));
}

TEST_F(Sped, TheSecondCompanysFileHasOnlyItsOwnDocuments)
{
    const Arquivo a = gera(parametros(2));
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("0000").value(0).value(6), "44555666000173");
    const QList<QStringList> c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 2);
    EXPECT_EQ(c100[0].value(6), "002");
    EXPECT_EQ(c100[1].value(8), "CHAVEOUTRA");
    EXPECT_EQ(a.registros("C170").value(0).value(10), "2102");
}

TEST_F(Sped, EdgeCases)
{
    // NF-e but no NFC-e: C001 indicator 0.
    executa("delete from vendaitem; delete from venda");
    Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("C001").value(0).value(1), "0");

    // No document at all: indicator 1 and no C100.
    executa("delete from nota_entrada_item; delete from nota_entrada; delete from nota_saida_item; delete from nota_saida");
    a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("C001").value(0).value(1), "1");
    EXPECT_TRUE(a.registros("C100").isEmpty());
}

TEST_F(Sped, ProfileCLeavesOutUnitsItemsAndPurchaseLinesButKeepsOutgoingLines)
{
    ParametrosSped p = parametros();
    p.perfil = QLatin1Char('C');
    p.inventarioPeriodo = false;
    const Arquivo a = gera(p);
    EXPECT_TRUE(a.registros("0190").isEmpty());
    EXPECT_TRUE(a.registros("0200").isEmpty());
    EXPECT_TRUE(a.registros("H005").isEmpty());
    EXPECT_EQ(a.registros("H001").value(0).value(1), "1");
    const QList<QStringList> c170 = a.registros("C170");
    ASSERT_EQ(c170.size(), 4); // the outgoing ones only
    EXPECT_EQ(c170[0].value(2), "13");
    EXPECT_EQ(a.registros("0000").value(0).value(13), "C");
}

TEST_F(Sped, InventoryWithoutStockIsAHeaderOfValueZero)
{
    ParametrosSped p = parametros();
    p.inventarioPeriodo = false;
    p.inventarioSemEstoque = true;
    p.motivoInventario = QStringLiteral("05");
    const Arquivo a = gera(p);
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("H005").value(0).mid(1), (QStringList{"30112026", "0,00", "05"}));
    EXPECT_TRUE(a.registros("H010").isEmpty());
}

TEST(SpedRegras, CfopCstAndLayoutVersion)
{
    const QList<QPair<QString, QString>> cfops = {{"5405", "1403"}, {"6102", "2102"}, {"5929", "1653"}, {"1102", "1102"},
                                                  {"5.102", "1102"}, {"3101", "3101"}, {"6929", "2929"}, {"7101", "7101"}};
    for (const auto &c : cfops)
        EXPECT_EQ(ConverteCfopEntrada(c.first), c.second) << qPrintable(c.first);
    EXPECT_EQ(CstIcmsSped(0), "000");
    EXPECT_EQ(CstIcmsSped(20), "020");
    EXPECT_EQ(CstIcmsSped(60), "060");
    struct Caso {
        int ano, mes;
        bool atual;
        const char *versao;
    } casos[] = {{2021, 5, true, "015"}, {2021, 5, false, "015"}, {2022, 1, true, "016"}, {2022, 12, false, "016"},
                 {2025, 7, true, "019"}, {2025, 7, false, "019"}, {2012, 6, false, "005"}, {2012, 7, false, "006"},
                 {2026, 11, true, "020"}};
    for (const Caso &c : casos) {
        const QDate ini(c.ano, c.mes, 1);
        EXPECT_EQ(CodigoVersaoSped(ini, ini.addMonths(1).addDays(-1), c.atual), QString::fromLatin1(c.versao))
            << c.ano << "/" << c.mes;
    }
}

TEST_F(Sped, AnOlderLayoutHasTheFieldsOfItsVersion)
{
    // 2018: layout 012, without block B and with 37 fields in C170.
    executa("update venda set ven_037 = ven_037 - interval '8 years'; "
            "update nota_entrada set data_entrada = data_entrada - interval '8 years'; "
            "update nota_saida set data_saida = data_saida - interval '8 years', data_emissao = data_emissao - interval '8 years'");
    ParametrosSped p = parametros();
    p.ano = 2018;
    const Arquivo a = gera(p);
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("0000").value(0).value(1), "012");
    EXPECT_TRUE(a.registros("B001").isEmpty());
    EXPECT_EQ(a.registros("C170").value(0).size(), 37);
}

TEST_F(Sped, ThousandsOfCouponsAreWrittenThroughTheLineBuffer)
{
    executa("insert into venda (ven_001, emp_001, numero_cupom, ven_038, ven_037, ven_009, ven_007, tipofiscal) "
            "select 1000 + g, 1, 1000 + g, 'K' || g, '2026-11-20 10:00', 5, 0, 'NFCE' from generate_series(1, 3000) g; "
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005, icms_valor) "
            "select 1, 1000 + g, 1, 10, 5, 0.9 from generate_series(1, 3000) g");
    // The writer never holds more than its buffer of block C lines.
    platform::TDAZuSPEDFiscal w;
    w.Path = dir.filePath("buffer");
    w.Arquivo = "x.txt";
    w.LinhasBuffer = 1000;
    w.IniciaGeracao();
    int maior = 0;
    for (int i = 0; i < 5000; ++i) {
        platform::RegistroC100 d;
        d.NUM_DOC = QString::number(i);
        d.analiticos.resize(1);
        w.RegistroC100New(d);
        maior = qMax(maior, w.LinhasEmMemoria());
    }
    EXPECT_LT(maior, 1000);
    // And the month's file holds every coupon.
    const Arquivo a = gera(parametros());
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("C100").size(), 3000 + 11);
}

TEST_F(Sped, TheScreenProposesThePreviousMonthAndWritesTheFile)
{
    {
        TFMsped f(nullptr, QDate(2027, 1, 15));
        EXPECT_EQ(f.cbMes->currentText(), QStringLiteral("12 - Dezembro"));
        EXPECT_EQ(f.cbAno->currentText(), "2026");
    }
    TFMsped f(nullptr, QDate(2026, 12, 17));
    EXPECT_EQ(f.cbMes->currentText(), QStringLiteral("11 - Novembro"));
    EXPECT_EQ(f.cbAno->currentText(), "2026");
    EXPECT_EQ(f.EDtNomeSalvar->text(), "SpedFiscal.TXT");
    EXPECT_TRUE(f.chkVersaoAtual->isChecked());
    f.EDTPastaSalvar->setText(dir.filePath("saida/sped"));
    f.ChInventPeri->setChecked(true);
    f.gerar->click();
    ASSERT_FALSE(dialogos.shown().isEmpty());
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Arquivo EFD Gerado com sucesso!!"));
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Vantora"));
    EXPECT_EQ(dialogos.shown().last().icon, core::MsgIcon::Information); // a success, not a warning
    const Arquivo a = le(dir.filePath("saida/sped/SpedFiscal.TXT"));
    EXPECT_EQ(confere(a), QStringList());
    EXPECT_EQ(a.registros("H010").size(), 4);
}
