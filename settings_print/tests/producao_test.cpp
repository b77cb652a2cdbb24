// Production-ticket passes on the real database with the capture printer, a recording sleeper and a fixed clock.
#include "settings_print/ImpressaoProducao.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "testsupport/forms_apoio.h"
#include "core/ConfiguracaoXML.h"
#include "core/uFuncoesConfig.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/DisposicaoRelatorio.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;

namespace {

// EMP is the company that SetUp makes current through RecProj, and EMP2 is a second one whose
// sales have to be left alone. These ids and the material ids below appear again as plain numbers
// in the SQL of SetUp, so a change here has to be made there too.
constexpr int EMP = 10, EMP2 = 20, GARCOM = 2;
// FILE_P exists in both companies, because material 101 is seeded for 10 and for 20. A sale of
// EMP2 therefore has a real product behind it, and its silence cannot come from a missing
// material.
constexpr int FILE_P = 101, PIZZA_C = 102, PIZZA_M = 103, CHOPP = 104, BOLO = 105;

core::Connection &db()
{
    return apoio::db();
}

// Pads on the right with spaces and then cuts at n, so the result has exactly n characters. qMax
// keeps the pad count at zero for text that is already too long. "1,000  FILE A PARMEGIANA" has 24
// characters, so esq with 48 appends 24 spaces.
QString esq(const QString &s, int n)
{
    return QString(s + QString(qMax(0, n - int(s.size())), QLatin1Char(' '))).left(n);
}

// Latin-1 turns each byte into one character, so printer command bytes survive next to the
// readable text and the accented letters used here decode as they do in Windows-1252.
QString texto(const QByteArray &b)
{
    return QString::fromLatin1(b);
}

// One vendaitem row in short form. The first three fields have to be given; the rest default to
// one plain unit without a note. Quantity and total stay text until Quantity and Currency parse
// them, which avoids binary rounding. impressora is stored in ite_013, where these tests use 2 for
// the kitchen and 3 for the bar.
struct Item {
    int item, mat, impressora;
    const char *qtd = "1";
    const char *total = "10.00";
    const char *obs = nullptr;
    int fracao = 0;
};

class Producao : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, so the
    // cleanup has to cope with a setup that stopped early.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        core::setAppDir(pasta.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        apoio::limpa();
        // The deletes go from dependent rows to the rows they refer to: options of sale items,
        // then items, sales, tables and customers. The inserts go the other way, with companies
        // first. Materials and companies are removed just for 10 and 20, while the sale tables are
        // emptied completely.
        db().execRaw(QStringLiteral(R"(
delete from vendaitemopcional; delete from vendaitem; delete from venda; delete from mesa; delete from clientes;
delete from materiais_composicao; delete from composicao; delete from opcional; delete from materiais where emp_001 in (10, 20);
delete from desc_tamanho_material; delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003) values (10, 'RESTAURANTE', 'RESTAURANTE'), (20, 'FILIAL', 'FILIAL');
insert into mesa (mes_001, emp_001, mes_002, mes_003, sit_001) values (11, 10, 'MESA 1', 1, 4);
insert into materiais (mat_001, emp_001, mat_003, sit_001) values
  (101, 10, 'FILE A PARMEGIANA', 4), (102, 10, 'PIZZA CALABRESA', 4), (103, 10, 'PIZZA MUSSARELA', 4),
  (104, 10, 'CHOPP', 4), (105, 10, 'BOLO DE CENOURA COM COBERTURA DE CHOCOLATE', 4), (101, 20, 'FILE', 4);
insert into clientes (cli_001, emp_001, cli_002, cep_003, cep_004, sit_001) values (70, 10, 'MARIA', 'CENTRO', 'RUA A, 5', 4);
insert into opcional (id_opcional, id_empresa, descricao, valor, id_situacao) values (1, 10, 'BORDA RECHEADA', 5, 4);
)"));
        apoio::insere({GARCOM, QStringLiteral("Pedro"), QStringLiteral("PEDRO"), QStringLiteral("ped")});
        core::RecProj().iEmp = EMP;
        // The ticket carries its issue time, so byte comparisons need a fixed clock. The tests
        // expect "17/12/2026 20:30"; the 15 seconds set here do not show up on paper.
        core::setRelogio([] { return QDateTime(QDate(2026, 12, 17), QTime(20, 30, 15)); });
        setImpressorasPOS(&impressoras);
        // Both drivers report to the same capture, which gives one list in printing order across
        // printers. Tests rely on this when index 0 is the kitchen ticket and index 1 the bar
        // ticket.
        captura.observa(impressoras.DAZuPosPrinter1);
        captura.observa(impressoras.DAZuPosPrinter2);
        // The sleeper looks at the capture to note how many tickets had come out when a wait
        // began. That is what impressoesAntes holds, and it lets a test prove the order of waits
        // and copies without real delays.
        esperas.impressora = &captura;
        setEspera([this](int ms) { esperas(ms); });
        chaves::CKIMPRIMEPEDIDOSCOZINHA.gravar(true);
        // Gives the four logical printers a layout and the ESC/POS mode, so a test starts from a
        // working setup and changes just the one printer it is about.
        for (const char *nome : {"COZINHA", "BAR", "CAIXA", "BALCAO"})
            usaEscPos(QLatin1String(nome));
    }
    // The wait function captures this, and the printer set is a member of the fixture. Both are
    // registered in globals, so they have to be withdrawn here, before the fixture is destroyed,
    // or the next caller would reach dead objects. RecProj goes back to a default project for the
    // same reason of isolation.
    void TearDown() override
    {
        setEspera({});
        setImpressaoConta(nullptr);
        setImpressorasPOS(nullptr);
        core::setRelogio({});
        core::RecProj() = core::Projeto{};
        core::setAppDir(QString());
    }
    // ESC/POS printing needs two things for a printer: the layout file and the mode key. This
    // writes both. The name has to be one that ImpressoraLogicaPorNome knows, since its result is
    // dereferenced directly. LayoutAusenteDeixaMarcadoParaAProximaPassada removes the file alone
    // to get the mode without its layout.
    void usaEscPos(const QString &nome, int colunas = 48)
    {
        captura.gravaLayout(nome, colunas);
        core::GravaIntegerConfig(ImpressoraLogicaPorNome(nome)->chaveModo, int(mdEscPos), ArquivoConfiguracaoChaves());
    }
    // Inserts the sale with status 8, then applies extra, then adds the items. Type M gets table
    // 11 and type C gets command 7; other types leave both null. extra is pasted into the SQL as a
    // set list, so it can override what was just inserted, as "sit_001 = 21" does in the pre-bill
    // test.
    void venda(int id, const QString &tipo, QList<Item> itens, int emp = EMP, const QString &extra = {})
    {
        db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, ven_025, ven_026, ven_027, sit_001, cli_001, "
                                 "ven_023, dat_001_1) values (:id, :id, :emp, :tipo, :mesa, :com, 'joao', 8, 0, 'N', localtimestamp)"),
                  core::Params{{QStringLiteral("id"), id},
                               {QStringLiteral("emp"), emp},
                               {QStringLiteral("tipo"), tipo},
                               {QStringLiteral("mesa"), tipo == QLatin1String("M") ? QVariant(11) : QVariant()},
                               {QStringLiteral("com"), tipo == QLatin1String("C") ? QVariant(7) : QVariant()}});
        // This update finds the sale by ven_001 alone, without the company, so sale numbers must
        // not repeat between companies within a test.
        if (!extra.isEmpty())
            db().exec(QStringLiteral("update venda set %1 where ven_001 = :id").arg(extra), core::Params{{QStringLiteral("id"), id}});
        // Items start with ite_008 'N', ite_011 'S' and a printed quantity of 0, which marcas
        // shows as "N/S/0": still waiting to be printed. The same total fills ite_003 and ite_005
        // whatever the quantity, so a test that cares about unit prices cannot take them from
        // here. A null obs is stored as SQL null.
        for (const Item &i : itens)
            db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, ite_006, "
                                     "ite_008, ite_011, ite_013, sit_001, gar_001, item_fracionado, quantidade_impressao) values "
                                     "(:emp, :ven, :ite, :mat, :q, :t, :t, :obs, 'N', 'S', :imp, 4, :gar, :fr, 0)"),
                      core::Params{{QStringLiteral("emp"), emp}, {QStringLiteral("ven"), id}, {QStringLiteral("ite"), i.item},
                                   {QStringLiteral("mat"), i.mat},
                                   {QStringLiteral("q"), QVariant::fromValue(core::Quantity::fromString(QLatin1String(i.qtd)))},
                                   {QStringLiteral("t"), QVariant::fromValue(core::Currency::fromString(QLatin1String(i.total)))},
                                   {QStringLiteral("obs"), i.obs ? QVariant(QString::fromUtf8(i.obs)) : QVariant()},
                                   {QStringLiteral("imp"), i.impressora}, {QStringLiteral("gar"), GARCOM},
                                   {QStringLiteral("fr"), i.fracao}});
    }
    // ite_008/ite_011/quantidade_impressao of each item of a sale, in item order.
    QStringList marcas(int ven, int emp = EMP)
    {
        // The || operator gives null as soon as one part is null, so a missing mark would spoil
        // the whole string instead of going unnoticed. The cast to int drops decimals from the
        // quantity. The company is part of the filter, hence the second parameter for sales of
        // EMP2.
        const core::Result r = db().exec(QStringLiteral("select ite_008 || '/' || ite_011 || '/' || quantidade_impressao::int from vendaitem "
                                                        "where ven_001 = :v and emp_001 = :e order by ite_001"),
                                         core::Params{{QStringLiteral("v"), ven}, {QStringLiteral("e"), emp}});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.field(i, 0).asString();
        return out;
    }
    QStringList impressoes() const
    {
        QStringList out;
        for (const QByteArray &b : captura.impressoes())
            out << texto(b);
        return out;
    }
    // The ticket text as the driver sends it (Windows-1252 text and commands) for comparing with captures.
    QByteArray bytes(const QString &tagged)
    {
        // A fresh reference driver translates the tags, so no state from the printers under test
        // gets into the expected bytes. It reads the COZINHA layout even when the result is
        // compared with a bar ticket; that holds because SetUp gives the printers the same 48
        // columns.
        platform::TDAZuPosPrinter ref;
        AplicaLayoutImpressora(ref, LerLayoutImpressora(CaminhoLayoutImpressora(QStringLiteral("COZINHA"))), 6);
        return ref.TraduzirTagsTexto(tagged);
    }

    // Members are built in declaration order and destroyed in reverse. captura takes its path from
    // pasta, so the folder has to be declared first, and it is also removed after the objects that
    // use it.
    QTemporaryDir pasta;
    ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.path()};
    testsupport::RecordingSleeper esperas;
    testsupport::ScriptedDialogs dialogos;
    ImpressaoPedidos pedidos;
};

} // namespace

TEST_F(Producao, CozinhaEBarDaoDoisTicketsEMarcamOsItens)
{
    // Items 1 and 3 go to the kitchen and item 2 to the bar. The result has to be grouped by
    // printer, with two tickets instead of three, and the kitchen ticket has to keep items 1 and 3
    // together although the beer sits between them.
    venda(500, QStringLiteral("M"),
          {{1, FILE_P, 2, "1", "45.50", "BEM PASSADO"}, {2, CHOPP, 3, "2", "16.00"}, {3, FILE_P, 2, "1", "45.50"}});
    pedidos.TmImpMobileTimer();

    const QString R = QStringLiteral("</linha_simples>"), D = QStringLiteral("</linha_dupla>");
    // An item with a note is framed by a single rule above and one below; the plain item after it
    // gets none, and neither does the beer on the bar ticket. The customer name is stored as
    // 'joao' and comes out in capitals.
    const QStringList cozinha{
        QStringLiteral("</zera>"), D, QStringLiteral("<n>1 NOME : JOAO</n>"), D,
        QStringLiteral("EMISSÃO:17/12/2026 20:30"), QStringLiteral("PEDIDO: 500"), QStringLiteral("GARÇOM: Pedro"), QString(),
        D, QStringLiteral("QTDE   DESCRIÇÃO"), D,
        R, esq(QStringLiteral("1,000  FILE A PARMEGIANA"), 48), QStringLiteral("<n>    OBS.: BEM PASSADO</n>"), R,
        esq(QStringLiteral("1,000  FILE A PARMEGIANA"), 48),
        D, QStringLiteral("</corte_total>")};
    const QStringList bar{
        QStringLiteral("</zera>"), D, QStringLiteral("<n>1 NOME : JOAO</n>"), D,
        QStringLiteral("EMISSÃO:17/12/2026 20:30"), QStringLiteral("PEDIDO: 500"), QStringLiteral("GARÇOM: Pedro"), QString(),
        D, QStringLiteral("QTDE   DESCRIÇÃO"), D,
        esq(QStringLiteral("2,000  CHOPP"), 48),
        D, QStringLiteral("</corte_total>")};
    ASSERT_EQ(captura.impressoes().size(), 2);
    // Whole tickets are compared as bytes, so a wrong command such as a lost bold or cut fails
    // here just like a wrong letter.
    EXPECT_EQ(captura.impressoes()[0], bytes(cozinha.join(QStringLiteral("\r\n"))));
    EXPECT_EQ(captura.impressoes()[1], bytes(bar.join(QStringLiteral("\r\n"))));
    // Printing flips both marks: "N/S/0" turns into "S/N/0". The second timer pass below depends
    // on this to find the items done.
    EXPECT_EQ(marcas(500), (QStringList{QStringLiteral("S/N/0"), QStringLiteral("S/N/0"), QStringLiteral("S/N/0")}));
    EXPECT_EQ(dialogos.count(), 0);
    // A second pass finds nothing.
    pedidos.TmImpMobileTimer();
    EXPECT_EQ(captura.impressoes().size(), 2);
}

TEST_F(Producao, NadaQuandoOTerminalNaoImprimePedidos)
{
    chaves::CKIMPRIMEPEDIDOSCOZINHA.gravar(false);
    venda(500, QStringLiteral("M"), {{1, FILE_P, 2}});
    pedidos.TmImpMobileTimer();
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // The marks are untouched, so the item is still waiting and not lost while the terminal has
    // kitchen printing switched off.
    EXPECT_EQ(marcas(500), QStringList{QStringLiteral("N/S/0")});
}

TEST_F(Producao, TresViasCadaUmaAposEsperaEReplicaNaCozinha)
{
    chaves::SEQTDEVIASPRODUCAO.gravar(3);
    venda(500, QStringLiteral("M"), {{1, CHOPP, 3}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 3);
    ASSERT_EQ(esperas.esperas.size(), 3);
    // In ESC/POS mode each copy is preceded by a wait of 1000 ms. With three copies the waits see
    // 0, 1 and 2 tickets already printed, and the three copies are byte for byte the same.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(esperas.esperas[i].ms, 1000);
        EXPECT_EQ(esperas.esperas[i].impressoesAntes, i); // each wait before its copy
        EXPECT_EQ(captura.impressoes()[i], captura.impressoes()[0]);
    }

    // With the replica on, three copies for the bar and three for the kitchen make six, each with
    // its own wait. A new sale is needed because the item of sale 500 is already marked as
    // printed, and both recordings are cleared so that the counts start from zero.
    chaves::CKREPLICAIMPRESSAOCOZINHA.gravar(true);
    captura.limpa();
    esperas.esperas.clear();
    venda(501, QStringLiteral("M"), {{1, CHOPP, 3}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 6);
    for (const QByteArray &b : captura.impressoes())
        EXPECT_EQ(b, captura.impressoes()[0]);
    EXPECT_EQ(esperas.esperas.size(), 6);
    EXPECT_EQ(marcas(501), QStringList{QStringLiteral("S/N/0")});
}

TEST_F(Producao, PizzaFracionadaSeguidaDeItemInteiro)
{
    // The two halves carry fracao 1 and quantity 0.5, so they have to come out as one fractioned
    // block with "1/2" in the quantity column. The whole item after them shows that the block ends
    // where it should.
    venda(500, QStringLiteral("M"),
          {{1, PIZZA_C, 2, "0.5", "25.00", nullptr, 1}, {2, PIZZA_M, 2, "0.5", "25.00", nullptr, 1}, {3, FILE_P, 2, "1", "45.50"}});
    // The option hangs on the first half, yet it is expected after the second one: options are
    // printed once the halves of the pizza have been listed.
    db().execRaw(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (500, 10, 1, 1)"));
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString bloco = QStringList{
        QStringLiteral("</ce><n>") + QStringLiteral("----------------ITEM FRACIONADO-----------------") + QStringLiteral("</n>"),
        QStringLiteral("</ae>") + esq(QStringLiteral("1/2    PIZZA CALABRESA"), 48),
        esq(QStringLiteral("1/2    PIZZA MUSSARELA"), 48),
        QStringLiteral("<n>    OPC.: BORDA RECHEADA</n>"),
        QStringLiteral("</linha_simples>"),
        esq(QStringLiteral("1,000  FILE A PARMEGIANA"), 48),
        QStringLiteral("</linha_dupla>")}.join(QStringLiteral("\r\n"));
    // The first three bytes of the translated block are left out and the rest is searched for
    // anywhere in the ticket, so the heading before it plays no part. The ticket text is printed
    // on failure because raw bytes would be hard to read.
    EXPECT_TRUE(captura.impressoes()[0].contains(bytes(bloco).mid(3))) << texto(captura.impressoes()[0]).toStdString();
    // One heading has to cover both halves. A second one would mean that each half had been
    // treated as a block of its own.
    EXPECT_EQ(texto(captura.impressoes()[0]).count(QStringLiteral("ITEM FRACIONADO")), 1);
}

TEST_F(Producao, LetraGrandeQuebraEm24EIngredientesNasColunasDoArquivoMenos12)
{
    chaves::CKIMPRESSAOPRODUCAOEXPANDIDO.gravar(true);
    chaves::CKIMPRIMIRINGREDIENTESCOZINHAMESA.gravar(true);
    // The ingredient line is built from these rows: unit, composition, and the link that gives
    // product 105 an amount of 250. It prints as "250,000G", so the unit text comes from uni_003
    // and not from the longer uni_002.
    db().execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 10, 'GRAMA', 'G'); "
        "insert into composicao (id_composicao, id_empresa, descricao, id_unidade, id_situacao) values "
        "(1, 10, 'FARINHA DE TRIGO ESPECIAL PARA BOLOS E TORTAS DOCES', 1, 4); "
        "insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values (105, 10, 1, 250)"));
    venda(500, QStringLiteral("M"), {{1, BOLO, 2}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 1);
    // Expanded letters leave 24 of the 48 columns. The quantity takes 7, so the name is cut every
    // 17 characters, even inside a word: "BOLO DE CENOURA C", "OM COBERTURA DE C", "HOCOLATE". For
    // ingredients, 12 columns hold the indent and "250,000", and the remaining 36 hold unit and
    // description; "G FARINHA DE TRIGO ESPECIAL PARA BOL" fills them exactly, and the rest moves
    // to the next line under the same indent.
    const QString esperado = QStringList{
        QStringLiteral("</linha_simples>"),
        QStringLiteral("<e>1,000  BOLO DE CENOURA C"), QStringLiteral("       OM COBERTURA DE C"), QStringLiteral("       HOCOLATE         </e>"),
        QStringLiteral("<n>     INGREDIENTES"),
        QStringLiteral("     250,000G FARINHA DE TRIGO ESPECIAL PARA BOL"),
        QStringLiteral("            OS E TORTAS DOCES                   "),
        QStringLiteral("</n></linha_simples>")}.join(QStringLiteral("\r\n"));
    EXPECT_TRUE(captura.impressoes()[0].contains(bytes(esperado).mid(3))) << texto(captura.impressoes()[0]).toStdString();
}

TEST_F(Producao, DeliveryRetiradaEAgendado)
{
    // The two deliveries differ in b_taxa_entrega: without the fee the ticket announces a pickup
    // at the counter, with it the pickup text must be missing. Sale 601 also has a customer and a
    // schedule.
    venda(600, QStringLiteral("D"), {{1, FILE_P, 2}}, EMP, QStringLiteral("b_taxa_entrega = false"));
    venda(601, QStringLiteral("D"), {{1, FILE_P, 2}}, EMP,
          QStringLiteral("b_taxa_entrega = true, cli_001 = 70, data_agendamento = '2026-12-18', hora_agendamento = '12:30'"));
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 2);
    EXPECT_TRUE(texto(captura.impressoes()[0]).contains(QStringLiteral("DELIVERY - RETIRADA NO BALC\u00c3O")));
    // The lines are joined by a bare line feed in the captured bytes, although the tagged text in
    // these tests uses CR LF. The schedule comes from two columns, a date and a time, merged into
    // "18/12/2026 12:30".
    EXPECT_TRUE(texto(captura.impressoes()[1]).contains(QStringLiteral("CLIENTE: MARIA\nDATA AGENDAMENTO: 18/12/2026 12:30\n")))
        << texto(captura.impressoes()[1]).toStdString();
    EXPECT_FALSE(texto(captura.impressoes()[1]).contains(QStringLiteral("RETIRADA")));
}

TEST_F(Producao, LayoutAusenteDeixaMarcadoParaAProximaPassada)
{
    // The mode key still says ESC/POS, so the pass does try this printer and finds no layout. It
    // has to tell the user once and leave the item at "N/S/0".
    QFile::remove(CaminhoLayoutImpressora(QStringLiteral("BAR")));
    venda(500, QStringLiteral("M"), {{1, CHOPP, 3}});
    pedidos.ImprimePedidoProducao();
    EXPECT_TRUE(captura.impressoes().isEmpty());
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.texts()[0].contains(QStringLiteral("Configuração do modo ESC/POS da impressora BAR não encontrada!")));
    EXPECT_EQ(marcas(500), QStringList{QStringLiteral("N/S/0")});
    // Once the layout is back, the same sale prints without being entered again. That works
    // because the failed pass did not touch the marks.
    usaEscPos(QStringLiteral("BAR"));
    pedidos.ImprimePedidoProducao();
    EXPECT_EQ(captura.impressoes().size(), 1);
    EXPECT_EQ(marcas(500), QStringList{QStringLiteral("S/N/0")});
}

TEST_F(Producao, UmaViaComFalhaEhRegistradaEAsOutrasSaem)
{
    chaves::SEQTDEVIASPRODUCAO.gravar(3);
    venda(500, QStringLiteral("M"), {{1, CHOPP, 3}});
    // The second of the three copies fails. Copies 1 and 3 still have to come out, and since
    // something reached the printer the items count as printed and no window is shown. Stopping at
    // the first failure would leave one ticket instead of two.
    captura.falhaNaImpressao(2);
    pedidos.ImprimePedidoProducao();
    EXPECT_EQ(captura.impressoes().size(), 2);
    EXPECT_EQ(captura.falhas(), 1);
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(marcas(500), QStringList{QStringLiteral("S/N/0")});
}

TEST_F(Producao, NenhumaViaImpressaAvisaEDesmarcaOsItensDaImpressora)
{
    chaves::SEQTDEVIASPRODUCAO.gravar(2);
    // The warning quotes the configured queue, so the bar gets a name of its own that can be told
    // apart in the text checked below.
    chaves::CAMIMPBAR1.gravar(QStringLiteral("bar-fila"));
    venda(500, QStringLiteral("M"), {{1, CHOPP, 3}, {2, FILE_P, 2}});
    // An earlier printed item of the same printer is unmarked too.
    venda(501, QStringLiteral("M"), {});
    // This row goes in directly because venda starts its items as waiting, and here one is needed
    // that already reads "S/N". It belongs to sale 500 as item 3, on printer 3.
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_005, ite_008, ite_011, ite_013, sit_001) "
                                "values (10, 500, 3, 104, 1, 8, 'S', 'N', 3, 4)"));
    captura.falhaSempre();
    pedidos.ImprimePedidoProducao();
    EXPECT_EQ(captura.falhas(), 4); // two copies on each printer
    // There is one warning for each printer, not for each failed copy. The bar's is the second
    // although item 1 is the bar item, so the printers are not worked through in item order.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].icon, core::MsgIcon::Warning);
    EXPECT_TRUE(dialogos.texts()[1].startsWith(QStringLiteral("Não foi possível imprimir os pedidos na impressora bar-fila\r\nDetalhes do erro: ")))
        << dialogos.texts()[1].toStdString();
    // After a total failure both marks are off, "N/N/0". That is a different state from the
    // "N/S/0" of an item that has not been tried, and item 3 ends up in it too although it had
    // been marked as printed.
    EXPECT_EQ(marcas(500), (QStringList{QStringLiteral("N/N/0"), QStringLiteral("N/N/0"), QStringLiteral("N/N/0")}));
}

TEST_F(Producao, ModoEventoUmTicketPorUnidade)
{
    // Tickets come per whole unit: quantity 3 gives three, 0.5 gives none, the half pizza gives
    // none and 1 gives one, four altogether.
    venda(700, QStringLiteral("B"), {{1, FILE_P, 2, "3"}, {2, CHOPP, 0, "0.5"}, {3, PIZZA_C, 3, "0.5", "20.00", nullptr, 1}, {4, CHOPP, 3, "1"}});
    pedidos.ImprimePedidosModoEvento();
    // Three tickets of item 1, none of the half chopp, none of the half pizza ("1/2": no whole unit), one of item 4.
    ASSERT_EQ(captura.impressoes().size(), 4);
    EXPECT_EQ(captura.impressoes()[0], captura.impressoes()[1]);
    EXPECT_EQ(captura.impressoes()[0], captura.impressoes()[2]);
    const QString t = texto(captura.impressoes()[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("VENDA Balc\u00e3o"))) << t.toStdString();
    // A ticket for a single unit shows "1" and not "1,000". Six spaces follow, so the name still
    // starts in column 8.
    EXPECT_TRUE(t.contains(esq(QStringLiteral("1      FILE A PARMEGIANA"), 48)));
    EXPECT_TRUE(texto(captura.impressoes()[3]).contains(QStringLiteral("1      CHOPP")));
    // The two items that produced no ticket are marked as well, otherwise they would come back on
    // the next pass.
    EXPECT_EQ(marcas(700), (QStringList{QStringLiteral("S/N/0"), QStringLiteral("S/N/0"), QStringLiteral("S/N/0"), QStringLiteral("S/N/0")}));
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Producao, PreContaPedidaPeloAppImprimeUmaVezELimpaOPedido)
{
    // Stands in for the bill printer and notes the sales it is asked for. Returning true reports
    // success. It also checks that the second argument arrives as false.
    struct Conta : ImpressaoConta {
        QList<int> vendas;
        bool ImprimeVenda(int v, bool prev) override
        {
            EXPECT_FALSE(prev);
            vendas << v;
            return true;
        }
    } conta;
    setImpressaoConta(&conta);
    // Just sale 800 meets the conditions: 801 has status 8 instead of 21, and 802 belongs to the
    // other company. The three have the request flag set, so the flag alone must not be enough.
    venda(800, QStringLiteral("M"), {}, EMP, QStringLiteral("sit_001 = 21, imprimir_prefechamento_mobile = true"));
    venda(801, QStringLiteral("M"), {}, EMP, QStringLiteral("sit_001 = 8, imprimir_prefechamento_mobile = true"));
    venda(802, QStringLiteral("M"), {}, EMP2, QStringLiteral("sit_001 = 21, imprimir_prefechamento_mobile = true"));
    pedidos.TmImpMobileTimer();
    // The second tick would print sale 800 again if the first had not cleared its flag.
    pedidos.TmImpMobileTimer();
    EXPECT_EQ(conta.vendas, QList<int>{800});
    EXPECT_FALSE(apoio::db().exec(QStringLiteral("select imprimir_prefechamento_mobile from venda where ven_001 = 800")).field(0, 0).asBool());
}

TEST_F(Producao, VendaDeOutraEmpresaNaoImprime)
{
    // Both ways of printing are tried against the same sale, since each has to respect the current
    // company. The marks are read with EMP2, because marcas looks in EMP by default.
    venda(900, QStringLiteral("M"), {{1, FILE_P, 2}}, EMP2);
    pedidos.ImprimePedidoProducao();
    pedidos.ImprimePedidosModoEvento();
    EXPECT_TRUE(captura.impressoes().isEmpty());
    EXPECT_EQ(marcas(900, EMP2), QStringList{QStringLiteral("N/S/0")});
}

TEST_F(Producao, ReplicaNaoImprimeTicketSemItens)
{
    // The first ticket is not limited to the printer of its own row, so it takes the kitchen and
    // the bar item and marks both. When the bar's turn comes nothing is left, and a ticket with
    // headings but no items must not come out.
    chaves::CKREPLICAIMPRESSAOCOZINHA.gravar(true);
    venda(500, QStringLiteral("M"), {{1, FILE_P, 2}, {2, CHOPP, 3}});
    pedidos.ImprimePedidoProducao();
    // The first row's ticket carries both items, on its printer and on the kitchen's; the bar row finds nothing.
    ASSERT_EQ(captura.impressoes().size(), 2);
    EXPECT_TRUE(texto(captura.impressoes()[0]).contains(QStringLiteral("CHOPP")));
    EXPECT_TRUE(texto(captura.impressoes()[0]).contains(QStringLiteral("FILE")));
    EXPECT_EQ(marcas(500), (QStringList{QStringLiteral("S/N/0"), QStringLiteral("S/N/0")}));
}

TEST_F(Producao, ModoGraficoImprimeORelatorioNaFila)
{
    testsupport::RecordingPrintTarget alvo;
    // Overrides the ESC/POS mode that SetUp chose for the kitchen. From here on its tickets go as
    // report jobs to the named queue and not through the POS driver, which is why captura stays
    // empty.
    core::GravaIntegerConfig(QStringLiteral("CXMODOIMPCOZINHA"), int(mdGrafico), ArquivoConfiguracaoChaves());
    chaves::CAMIMPCOZINHA.gravar(QStringLiteral("cozinha-fila"));
    chaves::SEQTDEVIASPRODUCAO.gravar(2);
    venda(500, QStringLiteral("M"), {{1, FILE_P, 2, "1", "45.50", "SEM SAL"}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(alvo.jobs.size(), 2);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("cozinha-fila"));
    ASSERT_EQ(esperas.esperas.size(), 2);
    // The wait before a copy is 500 ms in graphic mode, against 1000 ms in ESC/POS mode.
    EXPECT_EQ(esperas.esperas[0].ms, 500);
    EXPECT_TRUE(captura.impressoes().isEmpty());
    EXPECT_EQ(marcas(500), QStringList{QStringLiteral("S/N/0")});

    // What the kitchen reads on the graphic ticket.
    Ticket t;
    // This ticket is filled by hand, not read from the sale above, so it can cover ingredients and
    // a customer that the sale does not have. The values are already formatted text; the report
    // lays them out as given, and "joao" keeps its small letters.
    t.mesa_delivery = QStringLiteral("1");
    t.nome_mesa = QStringLiteral("joao");
    t.nro_venda = QStringLiteral("500");
    t.garcom = QStringLiteral("GARÇOM: Pedro");
    t.temCliente = true;
    t.cli_002 = QStringLiteral("MARIA");
    ItemTicket it;
    it.produto = QStringLiteral("FILE A PARMEGIANA");
    it.quantidade = QStringLiteral("1,000");
    it.valor = QStringLiteral("R$ 45,50");
    it.ingredientes << IngredienteTicket{QStringLiteral("ARROZ"), QStringLiteral("G"), QStringLiteral("150,000")};
    it.observacoes << QStringLiteral("OBS.: SEM SAL");
    t.itens << it;
    const QString pdf = pasta.filePath(QStringLiteral("ticket.pdf"));
    reports::exportPdf(repImpressaoCozinha(t, QStringLiteral("17/12/2026 20:30"))->prepare(), pdf);
    // simplified() reduces runs of spaces and line breaks to one space, so columns that lie apart
    // on paper read as one line, such as "1,000 FILE A PARMEGIANA R$ 45,50". The checks look for
    // pieces and do not depend on their order.
    const QString lido = reptest::pdfText(pdf).simplified();
    for (const char *linha : {"1 joao", "PEDIDO: 500", "EMISSÃO: 17/12/2026 20:30", "GARÇOM: Pedro", "QTDE DESCRIÇÃO",
                              "1,000 FILE A PARMEGIANA R$ 45,50", "INGREDIENTES", "150,000 G ARROZ", "OBS.: SEM SAL", "CLIENTE: MARIA"})
        EXPECT_TRUE(lido.contains(QString::fromUtf8(linha))) << linha << "\n" << lido.toStdString();
}

TEST_F(Producao, MarcacaoNaObservacaoSaiComoDigitada)
{
    // The note holds text that the driver would otherwise take as a cut command. It has to reach
    // the paper as typed and must not cut the ticket in the middle.
    venda(500, QStringLiteral("M"), {{1, FILE_P, 2, "1", "45.50", "</corte_total>"}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 1);
    EXPECT_TRUE(captura.impressoes()[0].contains("OBS.: </corte_total>"));
    // The length 3 is given because the cut command ends in a zero byte, which a plain C string
    // would lose. One occurrence is the ticket's own cut at the end.
    EXPECT_EQ(captura.impressoes()[0].count(QByteArray("\x1d" "V\x00", 3)), 1);
}

TEST_F(Producao, SegundaImpressoraRecebeTicketDeUmItem)
{
    // imp_dois gives product 101 a second printer. The pizza has none, so the kitchen gets one
    // ticket with both items and the bar one with the fillet alone.
    db().execRaw(QStringLiteral("update materiais set imp_dois = 3 where mat_001 = 101 and emp_001 = 10"));
    venda(500, QStringLiteral("M"), {{1, FILE_P, 2, "1", "45.50", "SEM SAL"}, {2, PIZZA_C, 2}});
    pedidos.ImprimePedidoProducao();
    ASSERT_EQ(captura.impressoes().size(), 2);
    const QString D = QStringLiteral("</linha_dupla>");
    // The second printer's ticket has its own layout: order and waiter share one padded line, a
    // location line follows, and the item has no single rules around it although it carries a
    // note.
    const QStringList segunda{
        QStringLiteral("</zera>"), D, QStringLiteral("<n>1 NOME : JOAO</n>"), D, QStringLiteral("EMISSÃO:17/12/2026 20:30"),
        esq(QStringLiteral("PEDIDO: 500 GARÇOM: Pedro"), 48), QStringLiteral("LOCALIZACAO:   "),
        D, QStringLiteral("QTDE   DESCRIÇÃO"), D,
        esq(QStringLiteral("1,000  FILE A PARMEGIANA"), 48), QStringLiteral("<n>    OBS.: SEM SAL</n>"),
        D, QStringLiteral("</corte_total>")};
    EXPECT_EQ(texto(captura.impressoes()[1]).toStdString(), texto(bytes(segunda.join(QStringLiteral("\r\n")))).toStdString());
    // The copy's wait, then a wait before and after the second printer.
    ASSERT_EQ(esperas.esperas.size(), 3);
    EXPECT_EQ(esperas.esperas[1].impressoesAntes, 1);
    EXPECT_EQ(esperas.esperas[2].impressoesAntes, 2);
    // The driver has to be left closed after the second printer, not still holding the port.
    EXPECT_FALSE(impressoras.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(marcas(500), (QStringList{QStringLiteral("S/N/0"), QStringLiteral("S/N/0")}));
}

TEST(TicketGrafico, LinhaQueQuebraEmpurraAsDeBaixo)
{
    // A 60-character product, its value and a long note wrap on the 72 mm roll: each line below the one before.
    Ticket t;
    t.mesa_delivery = QStringLiteral("MESA");
    t.nome_mesa = QStringLiteral("07");
    t.nro_venda = QStringLiteral("15");
    t.garcom = QStringLiteral("PEDRO");
    ItemTicket it;
    it.produto = QStringLiteral("PIZZA GRANDE DE CALABRESA COM CEBOLA AZEITONA E QUEIJO EXTRA");
    it.quantidade = QStringLiteral("1,000");
    it.valor = QStringLiteral("R$ 45,00");
    it.observacoes = {QStringLiteral("OBS.: SEM CEBOLA, COM BORDA RECHEADA DE CATUPIRY E MASSA FINA BEM ASSADA")};
    // The same item goes in twice, so the second copy shows whether the wrapped lines of the first
    // really push down what follows.
    t.itens << it << it;
    // r has to stay alive through the test, because p is a reference to what the report prepared
    // and the boxes are read from it.
    const auto r = repImpressaoCozinha(t, QStringLiteral("17/12/2026 22:10"));
    const reports::PreparedReport &p = r->prepare();
    const QStringList defeitos = testsupport::defeitosDisposicao(p);
    EXPECT_TRUE(defeitos.isEmpty()) << defeitos.join(QLatin1Char('\n')).toStdString();
    // The wrapped item takes several lines, and the note starts below the last of them.
    QMap<QString, QList<QRectF>> caixas;
    // Text that wraps yields several placed pieces under one control name. Collecting their boxes
    // in order makes first() the top line and last() the bottom line of a control.
    for (const reports::PlacedText &x : reports::placedTexts(p, 0))
        caixas[x.control] << x.box;
    ASSERT_GT(caixas.value(QStringLiteral("lbItem1")).size(), 1);
    // A line has to begin at or below the end of the one before, with half a unit of tolerance for
    // rounding. The size check above is fatal because last() needs at least one box.
    EXPECT_GE(caixas.value(QStringLiteral("lbObs1_1")).first().top(), caixas.value(QStringLiteral("lbItem1")).last().bottom() - 0.5);
    EXPECT_GE(caixas.value(QStringLiteral("lbItem2")).first().top(), caixas.value(QStringLiteral("lbObs1_1")).last().bottom() - 0.5);
}
