// The supplier NF-e import: signed files made by the NF-e writer, loaded into the import rows (checked
// against an XPath read of the same file), matched, completed with the missing registers, then written
// and launched in one transaction.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "invoices/ImportacaoNFe.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uFmSped.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConfiguracoes.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ConfereSped.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/nfe_Documentos.h"
#include "testsupport/ssl_TestCertificados.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/RespostasDialogos.h"

#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace invoices;
using core::Currency;
using core::Params;
using core::Quantity;
using dfe_test::TestCertificados;
using testsupport::db;

namespace {

using testsupport::M;

// The signing certificate is issued for this same number, and the import looks the supplier up by
// it.
const QString kCnpjFornecedor = QStringLiteral("11222333000181");
// The carrier is registered in the supplier table too, as a second row with this number.
const QString kCnpjTransportador = QStringLiteral("99888777000166");
// Real product codes with their GS1 check digits.
const QString kEan13 = QStringLiteral("7891000315507");

// The certificates are made on the first call and shared by the whole run. A failure is only
// recorded here; SetUp asserts ok() before anything is signed.
TestCertificados &certs()
{
    static std::unique_ptr<TestCertificados> c;
    if (!c) {
        c = std::make_unique<TestCertificados>();
        // The supplier's certificate is requested only when the base set was created, since
        // issuing depends on it.
        if (c->ok() && !c->emitir({"fornecedor", "/C=BR/O=ICP-Brasil/CN=DISTRIBUIDORA ALFA LTDA:11222333000181",
                                   "2.16.76.1.3.3", "11222333000181"}))
            ADD_FAILURE() << c->erro().toStdString();
    }
    return *c;
}

// The defaults describe the standard document, and a test changes just the fields it is about.
// Number and year of issue also make up the file name in arquivo().
struct Opcoes {
    int numero = 57;
    QDate emissao = QDate(2026, 11, 5);
    bool simples = false;
    bool transportador = true;
    QString descricaoB2 = QStringLiteral("FEIJAO 1KG"); // the supplier's name of its coded items
    // Matches the two installments, 300 + 200, and not the goods and taxes, which come to 237.89.
    // The SPED test replaces it with that sum.
    QString vNF = QStringLiteral("500.00");
};

// A supplier's invoice: an item with a GTIN, two items of one supplier code without GTIN (with IPI and
// ICMS-ST), one referenced NF-e, two installments of 300.00 and 200.00.
void documento(nfe::TNFe &n, const Opcoes &o)
{
    using namespace nfe;
    // Fills a complete model 55 document first; everything below overrides only what these tests
    // look at.
    nfe_test::preencherBase(n, 55);
    n.Ide.nNF = o.numero;
    n.Ide.serie = 2;
    n.Ide.natOp = QStringLiteral("VENDA DE MERCADORIAS");
    n.Ide.dEmi = QDateTime(o.emissao, QTime(9, 15));
    n.Ide.indPag = TdznIndicadorPagamento::ipPrazo;
    n.Emit.xNome = QStringLiteral("DISTRIBUIDORA ALFA LTDA");
    n.Emit.xFant = QStringLiteral("ALFA");
    // Held as a number, the postal code loses its leading zero. The import has to give 01310100
    // back.
    n.Emit.EnderEmit.CEP = 1310100;
    n.Emit.EnderEmit.cMun = 3550308;
    // The regime decides how ICMS is written: CSOSN for a Simples issuer, CST for the others. The
    // branches on o.simples below keep the items in line with it.
    n.Emit.CRT = o.simples ? TdznCRT::crtSimplesNacional : TdznCRT::crtRegimeNormal;
    // Returns a reference to the new item so the caller can add taxes to it. Each caller finishes
    // with its item before the next one is added, so nothing relies on the reference once the
    // collection grows.
    auto item = [&](const char *codigo, const QString &ean, const QString &descricao, const char *un, const char *qtd,
                    const char *unitario, const char *total, const char *cfop) -> TDetCollectionItem & {
        TDetCollectionItem &d = nfe_test::adicionarItem(n);
        d.Prod.cProd = QString::fromLatin1(codigo);
        d.Prod.cEAN = ean;
        d.Prod.cEANTrib = ean;
        d.Prod.xProd = descricao;
        d.Prod.uCom = QString::fromLatin1(un);
        d.Prod.uTrib = QString::fromLatin1(un);
        d.Prod.qCom = nfe_test::C(qtd);
        d.Prod.qTrib = nfe_test::C(qtd);
        d.Prod.vUnCom = nfe_test::D(unitario);
        d.Prod.vUnTrib = nfe_test::D(unitario);
        d.Prod.vProd = nfe_test::C(total);
        d.Prod.CFOP = QString::fromLatin1(cfop);
        if (o.simples) {
            d.Imposto.ICMS.CSOSN = dfe::TdznCSOSNIcms::csosn102;
        }
        return d;
    };
    // The only item with a barcode, and the first of the document: its CFOP, 6102, becomes the one
    // of the imported header.
    TDetCollectionItem &a = item("A1", kEan13, QStringLiteral("ARROZ 5KG"), "FDO", "2", "60", "120.00", "6102");
    if (!o.simples) {
        // A base reduced by 40 % leaves 120.00 x 0.60 = 72.00, and 18 % of that is 12.96.
        a.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst20;
        a.Imposto.ICMS.pRedBC = nfe_test::C("40");
        a.Imposto.ICMS.vBC = nfe_test::C("72.00");
        a.Imposto.ICMS.vICMS = nfe_test::C("12.96");
    }
    // The literal text "SEM GTIN" must not be searched as a barcode, so this item can be matched
    // only by the supplier's code. Its unit is in lower case and must be registered as KG.
    TDetCollectionItem &b = item("B2", QStringLiteral("SEM GTIN"), o.descricaoB2, "kg", "10", "9.99", "99.90", "5405");
    b.Imposto.IPI.CST = TdznCstIpi::ipi50;
    b.Imposto.IPI.cEnq = QStringLiteral("999");
    b.Imposto.IPI.vBC = nfe_test::C("99.90");
    // The odd rate gives 99.90 x 5.0050 % = 4.999995, which rounds to the 5.00 below.
    b.Imposto.IPI.pIPI = nfe_test::C("5.0050");
    b.Imposto.IPI.vIPI = nfe_test::C("5.00");
    // 1.65 % of 99.90 is 1.648, stored as 1.65; the COFINS below is 7.6 %, 7.592, stored as 7.59.
    b.Imposto.PIS.CST = dfe::TdznCstPis::pis01;
    b.Imposto.PIS.vBC = nfe_test::C("99.90");
    b.Imposto.PIS.pPIS = nfe_test::C("1.65");
    b.Imposto.PIS.vPIS = nfe_test::C("1.65");
    b.Imposto.COFINS.CST = dfe::TdznCstCofins::cof01;
    b.Imposto.COFINS.vBC = nfe_test::C("99.90");
    b.Imposto.COFINS.pCOFINS = nfe_test::C("7.6");
    b.Imposto.COFINS.vCOFINS = nfe_test::C("7.59");
    if (!o.simples) {
        b.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst10;
        // 18 % of 16.67 is 3.0006, so the ICMS-ST is 3.00. Together with the IPI it makes the 8.00
        // that the taxed unit cost spreads over 10 units.
        b.Imposto.ICMS.vBCST = nfe_test::C("16.67");
        b.Imposto.ICMS.pICMSST = nfe_test::C("18");
        b.Imposto.ICMS.vICMSST = nfe_test::C("3.00");
    }
    // Repeats the supplier's code and description with another quantity and CFOP. Registering must
    // create one product for both lines, not two.
    item("B2", QStringLiteral("SEM GTIN"), o.descricaoB2, "kg", "1", "9.99", "9.99", "5102");
    TNFrefCollectionItem &r = n.Ide.NFref.Add();
    r.refNFe = QStringLiteral("35261111222333000181550010000000561000000019");
    // Without a carrier the whole group stays empty, volumes included, and the import must not ask
    // for one to be registered.
    if (o.transportador) {
        n.Transp.modFrete = TdznModalidadeFrete::mfContaDestinatario;
        n.Transp.Transporta.CNPJCPF = kCnpjTransportador;
        n.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES RAPIDO LTDA");
        n.Transp.Transporta.IE = QStringLiteral("123456789");
        n.Transp.Transporta.xEnder = QStringLiteral("RUA DO PORTO 10");
        // In mixed case, while the city table holds CAMPINAS. The carrier's address has no city
        // code, so the city must be found by state and name.
        n.Transp.Transporta.xMun = QStringLiteral("Campinas");
        n.Transp.Transporta.UF = QStringLiteral("SP");
        TVolCollectionItem &v = n.Transp.Vol.Add();
        v.qVol = 3;
        v.esp = QStringLiteral("CAIXA");
        v.pesoL = nfe_test::C("30.5");
        v.pesoB = nfe_test::C("31");
    }
    n.Cobr.Fat.nFat = QStringLiteral("57");
    TDupCollectionItem &d1 = n.Cobr.Dup.Add();
    // The file numbers its installments 001 and 002; the payables are named from the invoice
    // number instead, 57/1 and 57/2.
    d1.nDup = QStringLiteral("001");
    d1.dVenc = QDateTime(QDate(2026, 12, 5), QTime());
    d1.vDup = nfe_test::C("300");
    TDupCollectionItem &d2 = n.Cobr.Dup.Add();
    d2.nDup = QStringLiteral("002");
    d2.dVenc = QDateTime(QDate(2027, 1, 5), QTime());
    d2.vDup = nfe_test::C("200");
    n.InfAdic.infCpl = QStringLiteral("PEDIDO 123");
    // The three items: 120.00 + 99.90 + 9.99.
    n.Total.ICMSTot.vProd = nfe_test::C("229.89");
    n.Total.ICMSTot.vIPI = nfe_test::C("5.00");
    n.Total.ICMSTot.vST = nfe_test::C("3.00");
    n.Total.ICMSTot.vNF = nfe_test::C(o.vNF.toLatin1().constData());
    // The payment follows the total, so changing vNF in the options keeps the two equal.
    n.pag[0].vPag = n.Total.ICMSTot.vNF;
}

// Files come from arquivo(), which builds, signs and writes a document. The screen loads one with
// carregaArquivo() into its nota, and matches suppliers and products as it loads. cadastraTudo()
// creates what is missing, and btnImportarNFe writes the invoice and launches payables and stock.
// Each step needs the one before it: importing is refused while a register is missing.
class ImportacaoNFe : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, and so before any component member is
    // built.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }

    void SetUp() override
    {
        // Every file is signed, so without certificates there is nothing to test; a fatal failure
        // here skips the test body.
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        // Registers of company 1 are emptied, so each test decides what the import can find.
        // States and cities are only added when absent, because they are not cleared here. User 7
        // has NF-e access, categories 2 and 3 exist, and costs with taxes are switched off.
        db().execRaw(QStringLiteral(
            "delete from nota_entrada_item; delete from nota_entrada_duplicata; delete from nota_entrada_doc_referenciado; "
            "delete from nota_entrada; delete from cpagar; delete from movimentoestoque; "
            "delete from movimento_estoque_composicao; delete from setor_estoque_material; "
            "delete from setor_estoque_composicao; delete from materiais_fornecedor; delete from composicao_fornecedor; "
            "delete from materiais where emp_001 = 1; delete from composicao where id_empresa = 1; "
            "delete from unidades where emp_001 = 1; delete from fornecedor where id_empresa = 1; "
            "delete from categoria where emp_001 = 1; delete from usuarios where usu_001 = 7; "
            "delete from cfop where cfop_codigo in ('5102','5405','6102'); "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'), ('5405','VENDA ST'), ('6102','VENDA FORA'); "
            "insert into usuarios (usu_001, usu_002, usu_003, sit_001, b_acesso_nfe) values (7, 'ANA', 'ANA', 4, true); "
            "insert into categoria (cat_001, emp_001, cat_002, sit_001) values (2, 1, 'MERCEARIA', 4), (3, 1, 'BEBIDAS', 4); "
            "insert into estados (est_001, est_002, est_003) values (9901, 'SAO PAULO', 'SP') on conflict do nothing; "
            "insert into cidades (cid_001, cid_002, est_001, cid_003) values (99002, 'CAMPINAS', 9901, 3509502) "
            "  on conflict do nothing; "
            "update empresas set id_conta_padrao_cpagar_nfe = 3, inserir_custos_impostos_importacao_nfe = false "
            "  where emp_001 = 1"));
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
        // With this setting off, the import test finds its stock in sector 1.
        settings_print::chaves::CKSETORESTOQUE.gravar(false);
        nfe::TConfiguracoesNFe &cfg = componente.Configuracoes();
        cfg.Geral().SetModeloDF(nfe::TdznModeloDF::moNFe);
        componente.SSL().SetSSLLib(dfe::TSSLLib::libOpenSSL);
        componente.SSL().SetSenha(TestCertificados::senha);
        // The name is the one given to the certificate issued in certs().
        componente.SSL().SetArquivoPFX(certs().pfxLegado("fornecedor"));
    }

    // Writes and signs the document into a file; returns its path.
    QString arquivo(const Opcoes &o = {})
    {
        // A test may write several files, and the component is to hold only the document being
        // signed now.
        componente.NotasFiscais().Clear();
        nfe::NotaFiscal &n = componente.NotasFiscais().Add();
        documento(n.NFe(), o);
        n.Assinar();
        // The year is in the name because one test writes number 57 for two different years, and
        // the second file must not replace the first.
        const QString caminho = pasta.path() + QStringLiteral("/nfe%1-%2.xml").arg(o.numero).arg(o.emissao.year());
        // Not an ASSERT, since GoogleTest allows those only in functions that return void.
        EXPECT_TRUE(n.GravarXML(caminho));
        return caminho;
    }
    // The first value an XPath over the file gives (the file read by xmllint, apart from the program).
    static QString xpath(const QString &caminho, const QString &expr)
    {
        // The file is read by a separate process, so an error shared by the program's own writer
        // and reader cannot hide. It needs xmllint to be installed. The expressions use
        // local-name() to get past the document's namespace.
        QByteArray out;
        EXPECT_EQ(TestCertificados::run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expr, caminho}, &out), 0);
        return QString::fromUtf8(out).trimmed();
    }
    static int conta(const QString &sql) { return db().exec(sql).field(0, 0).asInt(); }
    // Answers the opening of the import screen with everything registered (Yes to the question).
    void cadastraTudo(TfrmControleNotaFiscalEntradaImportacao &f)
    {
        // The answer is queued before the click, because the question opens and must be answered
        // while click() is still running.
        dialogos.answer(core::MsgResult::Yes);
        f.btImportarCadastros->click();
    }

    testsupport::PastaAplicacao pastaApp;
    testsupport::ScriptedDialogs dialogos;
    QTemporaryDir pasta;
    nfe::TDAZuNFe componente;
};

} // namespace

TEST(CfopVendaImportacao, SaleCfopByDocumentCfop)
{
    // 5101, 5102 and 1102 give 5102; 5403, 5405 and both codes beginning with 6 give 5405. The
    // later tests rely on this for the rice, bought under 6102 and registered under 5405.
    const std::pair<const char *, const char *> casos[] = {
        {"5102", "5102"}, {"5405", "5405"}, {"5403", "5405"}, {"6102", "5405"}, {"6403", "5405"}, {"5101", "5102"},
        {"1102", "5102"}};
    for (const auto &c : casos)
        EXPECT_EQ(cfopVenda(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
}

// An item whose total (vProd - vDesc + vOutro) passes what an amount holds refuses the file, naming the item,
// instead of wrapping into another value.
TEST(CarregarNFeImportacao, AnItemTotalPastTheRangeRefusesTheFile)
{
    // Built in memory and handed straight to CarregarNFe, so neither a file nor a signature is
    // involved.
    nfe::TNFe n;
    nfe_test::preencherBase(n, 55);
    nfe::TDetCollectionItem &bom = nfe_test::adicionarItem(n);
    bom.Prod.vProd = M("10.00");
    bom.Prod.vDesc = M("1.00");
    bom.Prod.vOutro = M("0.50");
    nfe::TDetCollectionItem &d = nfe_test::adicionarItem(n);
    // Set so the message can show both the position in the list and the nItem of the document.
    d.Prod.nItem = 2;
    d.Prod.vProd = M("900000000000000"); // fits; with the other charges it does not
    d.Prod.vOutro = M("900000000000000");
    NotaImportacao nota;
    try {
        // Must throw. Reaching the next line means that the sum was accepted, and the failure
        // prints the value it turned into.
        CarregarNFe(n, nota);
        ADD_FAILURE() << "loaded, total " << nota.itens.value(1).valor_total.toString(2).toStdString();
    } catch (const std::runtime_error &e) {
        // The whole text is compared, because the position and nItem are what let the user find
        // the line in the supplier's document.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("O item 2 da nota (nItem 2) traz vProd - vDesc + vOutro acima do maior valor que o sistema guarda."));
    }
    // Each amount is still huge, but 900000000000000 - 900000000000000 is 0, so the result fits.
    // What counts is the result and not the size of its parts.
    d.Prod.vOutro = M("-900000000000000");
    CarregarNFe(n, nota);
    // 10.00 - 1.00 + 0.50. The same nota is loaded a second time, so the refused attempt must
    // leave nothing behind that shifts the rows.
    EXPECT_EQ(nota.itens[0].valor_total, M("9.50"));
    EXPECT_TRUE(nota.itens[1].valor_total.isZero());
}

TEST(GtinImportacao, OnlyValidCodesOfEightToThirteenCharacters)
{
    // Length is counted on the text as written, punctuation included: the hyphenated 13-digit code
    // has 14 characters and fails, while 96385-074 has 9 and passes. The check digit is worked out
    // on the digits alone, so 7891000315508 fails where the same code ending in 7 passes.
    const std::pair<const char *, bool> casos[] = {
        {"96385074", true},       {"036000291452", true},   {"7891000315507", true}, {"7891000315508", false},
        {"SEM GTIN", false},      {"9638507", false},       {"17891000315504", false}, {"789.100031550-7", false},
        {"7891-000315507", false}, {"789100031.5507", false}, {"96385-074", true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(eanValidoParaBusca(QString::fromLatin1(c.first)), c.second) << c.first;
}

TEST_F(ImportacaoNFe, LoadingFillsTheRowsAsAnXPathReadOfTheFile)
{
    const QString caminho = arquivo();
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(caminho);
    ASSERT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    const NotaImportacao &n = f.nota;
    auto x = [&](const char *e) { return xpath(caminho, QString::fromLatin1(e)); };
    // The program's value is on the left and the file's on the right. Optional fields fall back to
    // -1 or zero, so an absent one shows as a difference instead of an access to an empty
    // optional. The document's Id has "NFe" before the key, which the import leaves out, so it is
    // put back for the comparison.
    const std::pair<QString, QString> campos[] = {
        {QString::number(n.cab.numero), x("string(//*[local-name()='ide']/*[local-name()='nNF'])")},
        {QString::number(n.cab.serie), x("string(//*[local-name()='ide']/*[local-name()='serie'])")},
        {n.cab.natureza_operacao, x("string(//*[local-name()='natOp'])")},
        {QStringLiteral("NFe") + n.cab.chave_autorizacao, x("string(//*[local-name()='infNFe']/@Id)")},
        {n.cab.cfop, x("string(//*[local-name()='det'][1]//*[local-name()='CFOP'])")},
        {n.cab.fornecedor_cnpj, x("string(//*[local-name()='emit']/*[local-name()='CNPJ'])")},
        {n.cab.fornecedor_razao, x("string(//*[local-name()='emit']/*[local-name()='xNome'])")},
        {n.cab.fornecedor_nome_fantasia, x("string(//*[local-name()='emit']/*[local-name()='xFant'])")},
        {n.cab.fornecedor_cep, x("string(//*[local-name()='enderEmit']/*[local-name()='CEP'])")},
        {n.cab.fornecedor_uf, x("string(//*[local-name()='enderEmit']/*[local-name()='UF'])")},
        {QString::number(n.cab.fornecedor_cod_ibge), x("string(//*[local-name()='enderEmit']/*[local-name()='cMun'])")},
        {n.cab.valor_total.toString(2), x("string(//*[local-name()='ICMSTot']/*[local-name()='vNF'])")},
        {n.cab.valor_ipi.toString(2), x("string(//*[local-name()='ICMSTot']/*[local-name()='vIPI'])")},
        {n.cab.info_complementar, x("string(//*[local-name()='infCpl'])")},
        {n.cab.transportador_cnpj, x("string(//*[local-name()='transporta']/*[local-name()='CNPJ'])")},
        {n.cab.transportador_cidade, x("string(//*[local-name()='transporta']/*[local-name()='xMun'])")},
        {QString::number(n.cab.transp_modalidade), x("string(//*[local-name()='modFrete'])")},
        {QString::number(n.cab.transp_quantidade_volumes.value_or(-1)), x("string(//*[local-name()='qVol'])")},
        {n.cab.transp_peso_bruto.value_or(Quantity()).toString(3), x("string(//*[local-name()='pesoB'])")},
        {n.cab.numero_fatura, x("string(//*[local-name()='nFat'])")},
        {n.itens[0].codigo, x("string(//*[local-name()='det'][1]//*[local-name()='cProd'])")},
        {n.itens[0].codigo_ean, x("string(//*[local-name()='det'][1]//*[local-name()='cEAN'])")},
        {n.itens[1].codigo_ean, x("string(//*[local-name()='det'][2]//*[local-name()='cEAN'])")},
        {n.itens[0].descricao, x("string(//*[local-name()='det'][1]//*[local-name()='xProd'])")},
        {n.itens[1].valor_ipi.toString(2), x("string(//*[local-name()='det'][2]//*[local-name()='vIPI'])")},
        {n.itens[1].valor_icms_sub.toString(2), x("string(//*[local-name()='det'][2]//*[local-name()='vICMSST'])")},
        {QString::number(n.itens[0].cst_icms.value_or(-1)), x("string(//*[local-name()='det'][1]//*[local-name()='CST'])")},
        {n.docs[0].chave_nfe, x("string(//*[local-name()='refNFe'])")},
        {n.duplicatas[1].numero_duplicata, x("string(//*[local-name()='dup'][2]/*[local-name()='nDup'])")},
        {n.duplicatas[1].valor.toString(2), x("string(//*[local-name()='dup'][2]/*[local-name()='vDup'])")},
        {n.duplicatas[1].data_vencimento.toString(Qt::ISODate), x("string(//*[local-name()='dup'][2]/*[local-name()='dVenc'])")},
    };
    for (const auto &c : campos)
        EXPECT_EQ(c.first, c.second);
    // Numbers compared as values (the file carries more decimals).
    auto numero = [&](const char *e) { return Currency::fromString(x(e)); };
    // The quantity passes through text into a Currency so both sides have one type; the number of
    // decimals written in the file then makes no difference.
    EXPECT_EQ(Currency::fromString(n.itens[0].quantidade.toString(3)),
              numero("string(//*[local-name()='det'][1]//*[local-name()='qCom'])"));
    EXPECT_EQ(n.itens[1].valor_unitario, numero("string(//*[local-name()='det'][2]//*[local-name()='vUnCom'])"));
    EXPECT_EQ(n.itens[0].icms_aliq_reducao, numero("string(//*[local-name()='det'][1]//*[local-name()='pRedBC'])"));
    EXPECT_EQ(n.itens[2].valor_total, numero("string(//*[local-name()='det'][3]//*[local-name()='vProd'])"));
    EXPECT_EQ(n.cab.fornecedor_cep, QStringLiteral("01310100")); // leading zero kept
    EXPECT_EQ(n.cab.tipo_pagamento, 3); // layout 4.00 carries no payment indicator in ide
    EXPECT_EQ(n.itens.size(), 3);
    EXPECT_EQ(n.itens[0].unidade, QStringLiteral("FDO"));
    EXPECT_EQ(n.itens[0].cfop, QStringLiteral("5405")); // bought under 6102, sold under 5405
    // Until a factor is typed it equals the quantity, the value that aplicaFatorConversao takes as
    // no conversion.
    EXPECT_EQ(n.itens[0].FatorConversao, n.itens[0].quantidade);
    // No product was found, so there is no margin and the sale value starts at the unit value.
    EXPECT_EQ(n.itens[0].valor_venda, n.itens[0].valor_unitario);
    // A normal-regime issuer writes CST, so CSOSN has to stay empty and not become 0.
    EXPECT_FALSE(n.itens[0].csosn.has_value());
    EXPECT_EQ(n.itens[1].cst_pis, 1);
    EXPECT_EQ(n.docs[0].tipo_doc, QStringLiteral("NFE"));
    // The grid and the edits must show the loaded nota, not only the structure hold it.
    EXPECT_EQ(f.cxGrid1->rowCount(), 3);
    EXPECT_EQ(f.edFornecedorCnpj->text(), kCnpjFornecedor);
}

TEST_F(ImportacaoNFe, SimplesIssuerWithoutCarrierGivesCsosnAndNoCarrier)
{
    Opcoes o;
    o.simples = true;
    o.transportador = false;
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo(o));
    ASSERT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    // The other side of the regime: CSOSN is filled and CST is empty.
    EXPECT_EQ(f.nota.itens[0].csosn.value_or(-1), 102);
    EXPECT_FALSE(f.nota.itens[0].cst_icms.has_value());
    EXPECT_TRUE(f.nota.cab.transportador_cnpj.isEmpty());
    // No volumes group means no value; 0 would read as a stated quantity.
    EXPECT_FALSE(f.nota.cab.transp_quantidade_volumes.has_value());
    // A carrier is pending only when the document names one that is not registered. The supplier
    // is unknown here, so that one is pending.
    const Pendencias p = CadastrosPendentes(db(), 1, f.nota);
    EXPECT_FALSE(p.transportador);
    EXPECT_TRUE(p.fornecedor);
}

TEST_F(ImportacaoNFe, AFileThatIsNoInvoiceShowsTheLoadError)
{
    const QString caminho = pasta.path() + QStringLiteral("/lixo.xml");
    QFile arq(caminho);
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    // Well-formed XML without an invoice in it, so what fails is finding the document and not
    // parsing the text.
    arq.write("<nada/>");
    arq.close();
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(caminho);
    ASSERT_EQ(dialogos.count(), 1);
    // Only the fixed opening is compared; the details after it come from the underlying error.
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral(
        "Não foi possível carregar este arquivo, certifique-se de que o XML é de uma nota válida!\r\nDetalhes do erro: \r\n")));
}

TEST_F(ImportacaoNFe, EanMatchWinsOverASupplierLinkToAnotherProduct)
{
    // Both products have a claim to the first item: 20 has its barcode as reference code, and 21
    // is linked to the supplier's code A1. The supplier is registered, so the link could be
    // followed.
    db().execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
        "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, id_situacao) values "
        "  (5, 1, 'ALFA', 'DISTRIBUIDORA ALFA LTDA', '11222333000181', 4); "
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_018, uni_001, sit_001) values "
        "  (20, 1, 'ARROZ DA CASA', '7891000315507', 50, 25, 1, 4), (21, 1, 'OUTRO ARROZ', 'OUT', 10, 0, 1, 4); "
        "insert into materiais_fornecedor (id_material, id_empresa, id_fornecedor, codigo_fornecedor) values (21, 1, 5, 'A1')"));
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    const ItemImportacao &a = f.nota.itens[0];
    EXPECT_TRUE(a.flag_encontrado);
    // The barcode identifies the goods themselves, so it goes ahead of the link.
    EXPECT_EQ(a.id_produto_interno.value_or(0), 20);
    EXPECT_EQ(a.descricao_interna, QStringLiteral("ARROZ DA CASA"));
    // The margin comes from the register of the matched product, mat_018.
    EXPECT_EQ(a.margem, M("25"));
    EXPECT_EQ(a.valor_venda, M("75")); // 60.00 plus 25 %
    // Nothing here has the barcode-less item's code, B2, so it stays unmatched.
    EXPECT_FALSE(f.nota.itens[1].flag_encontrado);
}

TEST_F(ImportacaoNFe, InternalCodeLookupSearchesTheProductsAsTheNameIsTyped)
{
    db().execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_018, uni_001, sit_001) values "
        "  (20, 1, 'ARROZ DA CASA', 'ARZ', 50, 25, 1, 4), (21, 1, 'OUTRO ARROZ', 'OUT', 10, 0, 1, 4)"));
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // The search fills the current row of the grid, so the second item has to be selected first.
    f.cxGrid1->setCurrentCell(1, 0);
    testsupport::BuscaDigitada visto;
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("ou"), 0, QStringLiteral("OUT"), visto);
    f.btBuscaCodigo->click();
    // Nothing is listed until something is typed.
    EXPECT_EQ(visto.aoAbrir, 0);
    // The lower-case "ou" finds OUTRO ARROZ and leaves out ARROZ DA CASA, whose name does not
    // contain it.
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("OUT")});
    EXPECT_EQ(f.nota.itens[1].id_produto_interno.value_or(0), 21);
}

TEST_F(ImportacaoNFe, RegisteringEverythingMatchesEveryItemAndTheNextInvoiceMatchesByItself)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    cadastraTudo(f);
    // The confirmation must be the only dialog; anything further would be an error, and its
    // details are printed.
    ASSERT_EQ(dialogos.count(), 1) << dialogos.texts().join('|').toStdString()
                                   << dialogos.shown().last().details.toStdString();
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Confirma a importação dos dados de fornecedor e produtos desta nota?"));
    // Registering must also match the loaded lines, or the import would still refuse them without
    // a reload.
    for (const ItemImportacao &it : f.nota.itens)
        EXPECT_TRUE(it.flag_encontrado) << it.item;
    EXPECT_EQ(f.cxGrid1->item(2, TfrmControleNotaFiscalEntradaImportacao::cEncontrado)->data(Qt::UserRole).toInt(), 5);
    const core::Result forn = db().exec(QStringLiteral(
        "select cnpj, endereco_cep, razao_social, id_cidade, observacoes from fornecedor where id_empresa = 1 "
        "order by id_fornecedor"));
    // Supplier and carrier share the table, and the order by id shows that the supplier was
    // created first.
    ASSERT_EQ(forn.rowCount(), 2);
    EXPECT_EQ(forn.field(0, 0).asString(), kCnpjFornecedor);
    EXPECT_EQ(forn.field(0, 1).asString(), QStringLiteral("01310100"));
    EXPECT_EQ(forn.field(0, 4).asString(), QStringLiteral("Fornecedor cadastrado através de importação de NFe"));
    EXPECT_EQ(forn.field(1, 0).asString(), kCnpjTransportador);
    EXPECT_EQ(forn.field(1, 3).asInt(), 99002); // the carrier's city by state and name, in upper case
    // The file's kg is stored in upper case.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from unidades where emp_001 = 1 and uni_003 in ('FDO','KG')")), 2);
    // Two items of one supplier code make one product; the GTIN is the first one's reference code.
    const core::Result mat = db().exec(QStringLiteral(
        "select m.mat_004, m.mat_003, m.cat_001, m.cfop_consumidor, m.mat_012, m.cst_consumidor, m.sit_001, "
        "(select count(*) from materiais_fornecedor l where l.id_material = m.mat_001) from materiais m "
        "where m.emp_001 = 1 order by m.mat_001"));
    // Three lines give two products.
    ASSERT_EQ(mat.rowCount(), 2);
    EXPECT_EQ(mat.field(0, 0).asString(), kEan13);
    EXPECT_EQ(mat.field(0, 2).asInt(), 2); // the lowest active category
    EXPECT_EQ(mat.field(0, 3).asString(), QStringLiteral("5405"));
    EXPECT_EQ(mat.field(0, 4).asCurrency(), M("60"));
    EXPECT_EQ(mat.field(0, 5).asInt(), 20);
    // The rice has its supplier link, the one that lets a later invoice be matched by code.
    EXPECT_EQ(mat.field(0, 7).asInt(), 1);
    const core::Result semGtin = db().exec(QStringLiteral("select mat_001::text = mat_004 from materiais where mat_003 = 'FEIJAO 1KG'"));
    EXPECT_TRUE(semGtin.field(0, 0).asBool()); // "SEM GTIN": its own id as reference code
    dialogos.clear();
    // With nothing left to create, the notice appears at once, without asking for confirmation.
    f.btImportarCadastros->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Todos os dados de fornecedor e produtos já encontram-se no banco de dados!")});

    // A new screen and another number, so the matches below can come only from what the first
    // round saved: the CNPJs, the barcode and the supplier links.
    Opcoes o;
    o.numero = 58;
    TfrmControleNotaFiscalEntradaImportacao g(nullptr, 7);
    g.carregaArquivo(arquivo(o));
    EXPECT_TRUE(g.nota.cab.id_fornecedor_interno.has_value());
    EXPECT_TRUE(g.nota.cab.id_transportador_interno.has_value());
    for (const ItemImportacao &it : g.nota.itens)
        EXPECT_TRUE(it.flag_encontrado) << it.item;
}

TEST_F(ImportacaoNFe, IngredientItemsRegisterIngredientsWithTheirLinks)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // Turns all the lines to type C, ingredients. It has to come before registering, since the
    // type decides which tables the new registers go to.
    f.BtnConverte->click();
    for (const ItemImportacao &it : f.nota.itens)
        EXPECT_EQ(it.tipo_item, QStringLiteral("C"));
    cadastraTudo(f);
    for (const ItemImportacao &it : f.nota.itens)
        EXPECT_TRUE(it.flag_encontrado) << it.item;
    // Again the two B2 lines share one register, and each register gets a link to the supplier.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from composicao where id_empresa = 1")), 2);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from composicao_fornecedor")), 2);
    // The product table must stay untouched by ingredient lines.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais where emp_001 = 1")), 0);
}

TEST_F(ImportacaoNFe, ImportRefusesWhileAnythingIsMissingThenWritesAndLaunches)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // Tried with no register at all, so all three complaints must come together in a single
    // message and not one per attempt.
    f.btnImportarNFe->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("Impossível fazer a importação!\r\nFornecedor não encontrado no cadastro!\r\n"
                             "Transportador não encontrado no cadastro!\r\nProduto(s) não encontrado(s) no cadastro! Faça a "
                             "importação dos cadastros ou selecione os registros correspondentes para cada item!\r\n"));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada")), 0);
    cadastraTudo(f);
    dialogos.clear();
    // Answers the confirmation; the success notice after it needs no choice.
    dialogos.answer(core::MsgResult::Yes);
    f.CbValordeVenda->setChecked(true);
    f.btnImportarNFe->click();
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Confirma a importação desta nota?"),
                                             QStringLiteral("Nota importada com sucesso!")}));
    const core::Result n = db().exec(QStringLiteral(
        "select id_nota_entrada, numero, serie, id_situacao, cfop, valor_total, data_entrada = current_date, "
        "id_transportador is not null, chave_autorizacao, transp_quantidade_volumes from nota_entrada"));
    ASSERT_EQ(n.rowCount(), 1);
    EXPECT_EQ(n.field(0, 1).asInt(), 57);
    EXPECT_EQ(n.field(0, 2).asInt(), 2);
    EXPECT_EQ(n.field(0, 3).asInt(), 1);
    // The header keeps the CFOP of the document, while the loaded items carry the sale CFOP
    // derived from it.
    EXPECT_EQ(n.field(0, 4).asString(), QStringLiteral("6102"));
    EXPECT_EQ(n.field(0, 5).asCurrency(), M("500"));
    // The entry date is the day of the import and not the date of issue, which is 5 November 2026.
    EXPECT_TRUE(n.field(0, 6).asBool());
    EXPECT_TRUE(n.field(0, 7).asBool());
    // The bare 44-digit key, without the "NFe" that begins the Id in the file.
    EXPECT_EQ(n.field(0, 8).asString().size(), 44);
    EXPECT_EQ(n.field(0, 9).asInt(), 3);
    // All three lines are written, even the two that share one product, and each points to its
    // register.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada_item where id_situacao = 4 and tipo_item = 'M' "
                                   "and id_material is not null")),
              3);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada_doc_referenciado where tipo_doc = 'NFE'")), 1);
    const core::Result p = db().exec(QStringLiteral("select documento, valor, valor_nota from cpagar order by parcela_nota"));
    ASSERT_EQ(p.rowCount(), 2);
    // Invoice number and installment position, whatever the numbering used in the file.
    EXPECT_EQ(p.field(0, 0).asString(), QStringLiteral("57/1"));
    EXPECT_EQ(p.field(0, 1).asCurrency(), M("300"));
    EXPECT_EQ(p.field(1, 0).asString(), QStringLiteral("57/2"));
    EXPECT_EQ(p.field(1, 1).asCurrency(), M("200"));
    // Besides its own 200 the payable holds the total of the invoice it belongs to.
    EXPECT_EQ(p.field(1, 2).asCurrency(), M("500"));
    // Stock in sector 1: 2 of the rice, 10 + 1 of the beans (one product).
    EXPECT_EQ(db().exec(QStringLiteral("select string_agg(quantidade::text, ',' order by quantidade) from setor_estoque_material "
                                       "where id_setor = 1"))
                  .field(0, 0)
                  .asString(),
              QStringLiteral("2.000,11.000"));

    // The same document again is refused; the same number and series a year later imports.
    TfrmControleNotaFiscalEntradaImportacao g(nullptr, 7);
    // Rewrites and reloads the same document, number 57 of 2026.
    g.carregaArquivo(arquivo());
    dialogos.clear();
    g.btnImportarNFe->click();
    // A repeated document is refused before the confirmation, so this is the only dialog.
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Esta nota já foi cadastrada!")});
    Opcoes o;
    // A 2027 date also gives the file another name, because arquivo() puts the year in it.
    o.emissao = QDate(2027, 2, 1);
    TfrmControleNotaFiscalEntradaImportacao h(nullptr, 7);
    h.carregaArquivo(arquivo(o));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    h.btnImportarNFe->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Nota importada com sucesso!"));
    // The first invoice and the one of the next year; the refused repetition added nothing.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada")), 2);
}

TEST_F(ImportacaoNFe, FailureInTheMiddleOfTheImportLeavesNoInvoiceAndTheImportThenSucceedsOnce)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    cadastraTudo(f);
    // Items 1 and 2 go through and item 3 fails, so the header and part of the items have been
    // written when the error comes. Only one transaction around it all can undo them.
    db().execRaw(QStringLiteral(
        "create or replace function falha_item() returns trigger language plpgsql as $$ begin "
        "if new.item = 3 then raise exception 'falha injetada'; end if; return new; end $$; "
        "create trigger falha_item before insert on nota_entrada_item for each row execute function falha_item()"));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f.btnImportarNFe->click();
    // Dropped before the checks, because a failing ASSERT would leave the test early with the
    // trigger still in the shared database.
    db().execRaw(QStringLiteral("drop trigger falha_item on nota_entrada_item"));
    // The confirmation and the error.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_NE(dialogos.shown()[1].text, QStringLiteral("Nota importada com sucesso!"));
    // Payables and stock are checked along with the invoice: they belong to the same transaction
    // and must not survive on their own.
    for (const char *t : {"nota_entrada", "nota_entrada_item", "nota_entrada_duplicata", "cpagar", "movimentoestoque"})
        EXPECT_EQ(conta(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0) << t;
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    // The same screen tries again without reloading the file, so the failed attempt must have left
    // its nota fit to import.
    f.btnImportarNFe->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Nota importada com sucesso!"));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from cpagar")), 2);
    // One movement per line, three, although only two products are involved.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque")), 3);
}

TEST_F(ImportacaoNFe, ConversionFactorTaxedCostAndMargins)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // A box of 12 bought as 2 at 60.00.
    f.cxGrid1->item(0, TfrmControleNotaFiscalEntradaImportacao::cFator)->setText(QStringLiteral("12"));
    // 2 boxes x 12 = 24 units, and 60.00 / 12 = 5.00 each; the line is still worth 120.00.
    EXPECT_EQ(f.nota.itens[0].quantidade, Quantity::fromInt(24));
    EXPECT_EQ(f.nota.itens[0].valor_unitario, M("5"));
    // With no margin the sale value follows the new unit value.
    EXPECT_EQ(f.nota.itens[0].valor_venda, M("5"));
    // Factors equal to the quantity, or 0, change nothing.
    ItemImportacao it = f.nota.itens[0];
    // The quantity is already 24. Applying 24 again would multiply it to 576, so a factor equal to
    // the quantity has to count as no conversion. The 0 on the next line would otherwise divide
    // the unit value by zero.
    aplicaFatorConversao(it, Quantity::fromInt(24));
    aplicaFatorConversao(it, Quantity());
    EXPECT_EQ(it.valor_unitario, M("5"));
    // Quantity 10 at 9.99 with IPI 5.00 and ICMS-ST 3.00.
    EXPECT_EQ(custoUnitario(f.nota.itens[1], true), M("10.79"));
    // With taxes the cost is 9.99 + (5.00 + 3.00) / 10 = 10.79; without them it is the plain unit
    // value.
    EXPECT_EQ(custoUnitario(f.nota.itens[1], false), M("9.99"));
    ItemImportacao zero = f.nota.itens[1];
    // The taxes cannot be spread over no units, so the plain unit value must come back instead of
    // a division by zero.
    zero.quantidade = Quantity();
    EXPECT_EQ(custoUnitario(zero, true), M("9.99"));
    // Margin and sale value of the current item.
    f.cxGrid1->setCurrentCell(1, TfrmControleNotaFiscalEntradaImportacao::cCodRef);
    f.cxDBMargem->setText(QStringLiteral("-5"));
    // Emitted by hand, because setText() alone does not send editingFinished and the margin would
    // not be applied.
    emit f.cxDBMargem->editingFinished();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Margem Inválida, deve ser maior ou igual a Zero!"));
    // The refused margin must not reach the item.
    EXPECT_EQ(f.nota.itens[1].margem, Currency());
    f.cxDBMargem->setText(QStringLiteral("50"));
    emit f.cxDBMargem->editingFinished();
    // 9.99 x 1.50, kept at three decimals and not rounded to cents.
    EXPECT_EQ(f.nota.itens[1].valor_venda, M("14.985"));
    f.cxDBValorVenda->setText(QStringLiteral("5"));
    emit f.cxDBValorVenda->editingFinished();
    // 5 is below the unit value of 9.99, which would mean a negative margin.
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Valor de Venda Inválido, deve ser maior ou igual a Valor Unitário!"));
    f.cxDBValorVenda->setText(QStringLiteral("19,98"));
    emit f.cxDBValorVenda->editingFinished();
    // The margin is worked back from the price: 19.98 is twice 9.99, so 100 %.
    EXPECT_EQ(f.nota.itens[1].margem, M("100"));
    // A unit value of 0 with a typed sale value gives margin 0 and never fails.
    ItemImportacao gratis = f.nota.itens[1];
    gratis.valor_unitario = Currency();
    // The margin is a percentage of the unit value, so with a unit value of 0 there is nothing to
    // divide by. The price is accepted all the same.
    EXPECT_TRUE(aplicaValorVenda(gratis, M("3")));
    EXPECT_EQ(gratis.margem, Currency());
    // The one-time increase applies once per file.
    f.cxDBMargem->setText(QStringLiteral("10"));
    dialogos.clear();
    f.AdvGlowButton1->click();
    // The button adds the typed margin to the unit value itself: 9.99 x 1.10 = 10.989.
    EXPECT_EQ(f.nota.itens[1].valor_unitario, M("10.989"));
    // A second click would add 10 % on top of the increased value, so it is refused until the file
    // is loaded again.
    f.AdvGlowButton1->click();
    EXPECT_EQ(dialogos.texts(),
              QStringList{QStringLiteral("Esse operação só se aplica uma vez, localize o xml novamente e tente novamente")});
}

// A conversion factor is a quantity in the locale's form (three decimals, no minus): one that does not read is refused
// naming the column, stays in its cell, changes nothing in the item, and stops the import while it is there.
TEST_F(ImportacaoNFe, ConversionFactorsThatDoNotReadAreRefusedAndNothingIsImported)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // Everything is registered first, so the factor is the only thing left that can stop the
    // import.
    cadastraTudo(f);
    // A copy, to compare the item with after each refused text.
    const ItemImportacao antes = f.nota.itens[0]; // 2 at 60.00
    const QString invalido = QStringLiteral("\"%1\" não é um valor válido para \"Fator Conversão\". Digite só números, com "
                                            "vírgula antes das casas decimais (ex.: 1.234,567).");
    // Four kinds of refusal, each with its own message: text that is no number, a negative, too
    // many decimals, and an empty cell. "1.5" belongs to the first kind because the point
    // separates thousands in this format, and a single digit after it is no group.
    const struct {
        const char *texto;
        QString mensagem;
    } casos[] = {
        {"abc", invalido.arg(QStringLiteral("abc"))},
        {"1,2,3", invalido.arg(QStringLiteral("1,2,3"))},
        {"1.5", invalido.arg(QStringLiteral("1.5"))},
        {"-5,00", QStringLiteral("\"Fator Conversão\" não aceita valor negativo.")},
        {"0,0005", QStringLiteral("\"Fator Conversão\" aceita no máximo 3 casas decimais.")},
        {"", QStringLiteral("Informe o valor de \"Fator Conversão\".")},
    };
    // Taken once and used through all the cases, so a refusal must leave this cell in the grid and
    // not rebuild the row.
    QTableWidgetItem *celula = f.cxGrid1->item(0, TfrmControleNotaFiscalEntradaImportacao::cFator);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        dialogos.clear();
        // The grid reacts to the change inside setText(), so the message is already recorded on
        // the next line.
        celula->setText(QString::fromUtf8(c.texto));
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(celula->text(), QString::fromUtf8(c.texto)); // the text typed stays
        // The cell and the item now differ on purpose: the wrong text stays visible for correction
        // while the item keeps its last good values.
        EXPECT_EQ(f.nota.itens[0].quantidade, antes.quantidade);
        EXPECT_EQ(f.nota.itens[0].valor_unitario, antes.valor_unitario);
        dialogos.clear();
        // A Yes is ready in case the confirmation opens. The count of one below shows that it does
        // not: the factor is checked before the question.
        dialogos.answer(core::MsgResult::Yes);
        f.btnImportarNFe->click();
        ASSERT_EQ(dialogos.count(), 1);
        // The import repeats the message of the cell, so the user learns which column to correct.
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada")), 0);
    }
    // Half a unit bought: the locale's comma.
    dialogos.clear();
    celula->setText(QStringLiteral("0,5"));
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // 2 x 0.5 = 1 unit, and 60.00 / 0.5 = 120.00 each; the line total stays 120.00.
    EXPECT_EQ(f.nota.itens[0].quantidade, Quantity::fromInt(1));
    EXPECT_EQ(f.nota.itens[0].valor_unitario, M("120"));
    // An accepted factor is written back with its three decimals, unlike a refused one.
    EXPECT_EQ(celula->text(), QStringLiteral("0,500"));
}

TEST_F(ImportacaoNFe, UnknownCategoryIsRefusedAndCleared)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    // Category 3 is one of the two created in SetUp, so this entry is accepted and gives the next
    // one something to replace.
    f.cxGrid1->item(0, TfrmControleNotaFiscalEntradaImportacao::cCategoria)->setText(QStringLiteral("3"));
    EXPECT_EQ(f.nota.itens[0].id_categoria.value_or(0), 3);
    f.cxGrid1->item(0, TfrmControleNotaFiscalEntradaImportacao::cCategoria)->setText(QStringLiteral("99"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("CATEGORIA NÃO CADASTRADA, POR FAVOR INFORMAR UMA CATEGORIA CADASTRADA"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALTERTA"));
    // The refused entry leaves the item with no category; it does not go back to the 3 typed
    // before.
    EXPECT_FALSE(f.nota.itens[0].id_categoria.has_value());
}

TEST_F(ImportacaoNFe, DocumentCfopMissingFromTheTableIsRefusedClearly)
{
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo());
    cadastraTudo(f);
    // Removed only after registering, so the failure belongs to the import step and no missing
    // register can be the cause.
    db().execRaw(QStringLiteral("delete from cfop where cfop_codigo = '6102'"));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f.btnImportarNFe->click();
    // The last dialog, after the confirmation: the CFOP is checked once the user has said yes, and
    // the message names the code to add.
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("O CFOP 6102 da nota não está cadastrado na tabela de CFOP!"));
    EXPECT_EQ(conta(QStringLiteral("select count(*) from nota_entrada")), 0);
}

TEST_F(ImportacaoNFe, AnNfeProcFileLoadsLikeTheSignedDocument)
{
    const QString assinado = arquivo();
    QFile f(assinado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString nfe = QString::fromUtf8(f.readAll());
    f.close();
    // An XML declaration may stand only at the very start of a document, so it has to go before
    // the text is placed inside another element.
    nfe.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*>\\s*")));
    // Drops the "NFe" in front of the key.
    const QString chave = xpath(assinado, QStringLiteral("string(//*[local-name()='infNFe']/@Id)")).mid(3);
    // The signed invoice is put in as text and not written anew, so its content stays as it was
    // signed. The arg() call belongs to the last literal only, which keeps it from replacing
    // anything inside the invoice.
    const QString proc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                                        "xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
                         + nfe
                         + QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic>"
                                          "<chNFe>%1</chNFe><dhRecbto>2026-11-05T09:20:00-03:00</dhRecbto>"
                                          "<nProt>135260000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
                                          "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
                               .arg(chave);
    const QString caminho = pasta.path() + QStringLiteral("/proc.xml");
    QFile p(caminho);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(proc.toUtf8());
    p.close();
    TfrmControleNotaFiscalEntradaImportacao tela(nullptr, 7);
    tela.carregaArquivo(caminho);
    ASSERT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    // The wrapper changes nothing in the result: same key, number and three items as from the bare
    // document.
    EXPECT_EQ(tela.nota.cab.chave_autorizacao, chave);
    EXPECT_EQ(tela.nota.cab.numero, 57);
    EXPECT_EQ(tela.nota.itens.size(), 3);
}

// The supplier's coded items, which it calls "FARINHA TRIGO T1 5KG", are linked to the ingredient "Farinha de
// trigo": imported as that ingredient, the month's SPED file names them by its code and unit and declares it.
TEST_F(ImportacaoNFe, ALineLinkedToAnIngredientOfAnotherNameKeepsItsCodeAndUnitInTheSped)
{
    // Ingredient 5 differs from the supplier's item in name, code and unit spelling, so each value
    // found in the SPED file shows where it came from. The link on code B2 is the only thing that
    // ties the two together.
    db().execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003, sit_001) values (1, 1, 'QUILOGRAMA', 'KG', 4); "
        "insert into composicao (id_composicao, id_empresa, descricao, codigo_ref, id_unidade, id_setor, id_situacao) "
        "  values (5, 1, 'Farinha de trigo', 'FT5', 1, 1, 4); "
        "insert into fornecedor (id_fornecedor, id_empresa, razao_social, nome_fantasia, cnpj, tipo_pessoa, id_situacao) "
        "  values (50, 1, 'DISTRIBUIDORA ALFA LTDA', 'ALFA', '11222333000181', 'J', 4); "
        "insert into composicao_fornecedor (id_composicao, id_empresa, id_fornecedor, codigo_fornecedor) "
        "  values (5, 1, 50, 'B2')"));
    Opcoes o;
    // The SPED file is made for the current month, so the invoice must fall inside it.
    o.emissao = QDate::currentDate();
    o.descricaoB2 = QStringLiteral("FARINHA TRIGO T1 5KG");
    o.vNF = QStringLiteral("237.89"); // the goods 120,00 + 99,90 + 9,99, the IPI 5,00 and the ST 3,00
    TfrmControleNotaFiscalEntradaImportacao f(nullptr, 7);
    f.carregaArquivo(arquivo(o));
    // Without this the lines would stay products, and the link, which is in the ingredients'
    // table, would not apply to them.
    f.BtnConverte->click();
    cadastraTudo(f); // the carrier and the rice; the coded items match the ingredient by the supplier's link
    ASSERT_EQ(f.nota.itens.size(), 3);
    // Both B2 lines go to the existing ingredient; registering must not create a new one under the
    // supplier's name.
    EXPECT_EQ(f.nota.itens[1].id_produto_interno, 5);
    EXPECT_EQ(f.nota.itens[2].id_produto_interno, 5);
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f.btnImportarNFe->click();
    ASSERT_EQ(dialogos.shown().last().text, QStringLiteral("Nota importada com sucesso!"));

    ParametrosSped p;
    // Company, month and year choose the invoices: the current month holds the one just imported.
    p.empresa = 1;
    p.mes = QDate::currentDate().month();
    p.ano = QDate::currentDate().year();
    p.pasta = pasta.path() + QStringLiteral("/sped");
    GeraSpedFiscal(db(), p);
    const testsupport::sped::Arquivo a = testsupport::sped::le(p.pasta + QLatin1Char('/') + p.arquivo);
    // The checker returns a list of what it found wrong in the file, so it must come back empty
    // before single records are looked at.
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    const QList<QStringList> c170 = a.registros(QStringLiteral("C170"));
    ASSERT_EQ(c170.size(), 3);
    // Rows 1 and 2 are the two B2 lines; row 0 is the rice, which has its own register.
    for (int i : {1, 2}) {
        // The item code is C followed by the ingredient's id, 5. The C170 record has it third,
        // after the record name and the line number.
        EXPECT_EQ(c170[i].value(2), QStringLiteral("C5")) << i;
        EXPECT_EQ(c170[i].value(3), QStringLiteral("Farinha de trigo")) << i;
        // The registered unit in upper case, not the kg of the supplier's file.
        EXPECT_EQ(c170[i].value(5), QStringLiteral("KG")) << i;
    }
    QMap<QString, QStringList> itens;
    // Indexed by item code, the second field of the 0200 record, to look up the declaration that
    // goes with the C170 lines.
    for (const QStringList &r : a.registros(QStringLiteral("0200")))
        itens.insert(r.value(1), r);
    // An item used in C170 must be declared in 0200, and indexing an absent code would only give
    // an empty row.
    ASSERT_TRUE(itens.contains(QStringLiteral("C5")));
    // Description, barcode, former code, unit and item type, in the order of the record. The
    // ingredient has no barcode, so the two fields between name and unit are empty.
    EXPECT_EQ(itens[QStringLiteral("C5")].mid(2, 5),
              (QStringList{QStringLiteral("Farinha de trigo"), QString(), QString(), QStringLiteral("KG"), QStringLiteral("01")}));
}
