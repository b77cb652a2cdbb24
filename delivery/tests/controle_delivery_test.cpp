// The delivery desk on the real database: opening, caller id over a pseudo-terminal, the customer search and the
// checks before a new order, the order list's states, counts, quick filter and age colours, the courier and
// finishing dialogs, the cancel that refuses a live fiscal document, and the status reports to the fake app.
#include "core/ConfiguracaoXML.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoesConfig.h"
#include "core/uMD5.h"
#include "delivery/uControleDelivery.h"
#include "delivery/uControleDeliveryDetalheVenda.h"
#include "delivery/uControleDeliveryFechamento.h"
#include "delivery/uControleDeliveryFinaliza.h"
#include "delivery/uControleDeliverySelecaoEntregador.h"
#include "fiscal/uReimpressaoCupom.h"
#include "platform/LeitorIdChamada.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "core/ServicosMenu.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/FakeLumerio.h"
#include "testsupport/PeerIdChamada.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using apoio::db;
using apoio::linhas;
using delivery::TfrmControleDelivery;
using testsupport::FakeLumerio;
namespace chaves = settings_print::chaves;

namespace {

// These numbers are repeated as literals in the seed SQL: company 10, till 5 and opening user 1
// appear there as plain text. Changing a constant here means changing the insert statements too,
// or the session set up in SetUp points at rows that do not exist.
constexpr int EMP = 10, CAIXA = 5, ANA = 1, SUPERVISOR = 2, CAIO = 3, DITO = 4, SEM_ACESSO = 5;

QVariant valor(const QString &sql) { return apoio::valor(sql); }

// Each test starts from the same seeded database, an empty screen registry and a fresh application
// directory. A dialog runs inside the click that opens it, so a test queues its answers in
// dialogos first, then clicks, then reads what was shown and what was written to the tables.
class ControleDelivery : public ::testing::Test {
protected:
    // The temporary directory becomes the application directory before the terminal's
    // configuration file is created, and the tests write their settings after that. The seeds come
    // next, and the session last, since it names users and a till that must already be there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        apoio::limpa();
        core::limpaRegistroTelas();
        delivery::tlsAppDelivery() = {};
        // Rows that refer to a sale are deleted before venda, and customers and companies last.
        // The customers differ on purpose: 70 has a phone with area code and 71 the same number
        // without it, 72 is blocked (sit_001 = 5) with a reason, 74 has a quote in the name,
        // written doubled in SQL but stored as one, and 75 belongs to company 20. Several tests
        // expect exact result lists, so a new customer here may change them.
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber; delete from trocogarcom;
delete from movimentocontacliente; delete from movimentoestoque; delete from venda_pag_antecipado; delete from vendaitemopcional;
delete from vendaitem; delete from venda; delete from clientes; delete from bairro; delete from formapgto where emp_001 = 10;
delete from materiais where emp_001 = 10; delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003) values (10, 'PIZZARIA', 'PIZZARIA'), (20, 'FILIAL', 'FILIAL');
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, b_fiado, emite_fiscal, tipo_fiscal)
  values (1, 10, 'DINHEIRO', 4, 1, false, false, 0);
insert into materiais (mat_001, emp_001, mat_003, sit_001) values (1, 10, 'PIZZA', 4);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
insert into bairro (bai_001, emp_001, bai_002, bai_003, sit_001) values (1, 10, 'CENTRO', 5.00, 4);
insert into clientes (cli_001, emp_001, cli_002, sit_001, cli_012, obs_bloqueio, cep_004, cep_003) values
  (70, 10, 'MARIA', 4, '(11) 98765-4321', null, 'RUA A', 'CENTRO'),
  (71, 10, 'JOAO', 4, '98765-4321', null, 'RUA B', 'CENTRO'),
  (72, 10, 'PEDRO', 5, '3333-0000', 'DEVE TRÊS PEDIDOS', null, null),
  (73, 10, 'LUCIA', 4, '4444-0000', null, null, null),
  (74, 10, 'MARIA D''ALVA', 4, '5555-0000', null, null, null),
  (75, 20, 'CARLOS DA FILIAL', 4, '6666-0000', null, null, null);
)"));
        // One permission per user keeps the checks apart: Ana can open the desk but cannot cancel,
        // Sara can cancel, Caio and Dito can be couriers, and Beto has none. The apoio:: prefix is
        // required, because inside the fixture a plain insere finds the member that inserts an
        // order.
        apoio::insere({ANA, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana"), true, 4, false,
                       {QStringLiteral("b_acesso_venda_delivery")}});
        apoio::insere({SUPERVISOR, QStringLiteral("Sara"), QStringLiteral("SARA"), QStringLiteral("sup"), true, 4, false,
                       {QStringLiteral("b_cancelamento_delivery")}});
        apoio::insere({CAIO, QStringLiteral("Caio"), QStringLiteral("CAIO"), QStringLiteral("cai"), true, 4, false,
                       {QStringLiteral("b_funcao_entregador")}});
        apoio::insere({DITO, QStringLiteral("Dito"), QStringLiteral("DITO"), QStringLiteral("dit"), true, 4, false,
                       {QStringLiteral("b_funcao_entregador")}});
        apoio::insere({SEM_ACESSO, QStringLiteral("Beto"), QStringLiteral("BETO"), QStringLiteral("bet")});
        apoio::sessao(ANA, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
        // The desk refuses to open when the session has no till, so the session gets the one
        // seeded for Ana. AberturaRecusadaSemPermissaoOuSemCaixa sets it back to 0 to reach that
        // refusal.
        core::RecProj().iIDCaixa = CAIXA;
        // The salt is the fake server's own. IntegracaoDesligadaOuLoginRecusadoNaoEnviaNada uses
        // the same salt to store the digest of another password, so the password is the one thing
        // that differs there.
        core::setSaltAplicativo(QString::fromLatin1(FakeLumerio::kSal));
    }
    // The registry, the TLS settings and the application directory outlive the fixture. Some tests
    // register screens whose lambdas hold references to local variables, so the registry has to be
    // emptied before another test can open such a screen.
    void TearDown() override
    {
        core::limpaRegistroTelas();
        delivery::tlsAppDelivery() = {};
        core::setAppDir({});
    }

    // An open order: its age in minutes, its exit some minutes ago (none: -1), delivered or collected, its origin.
    struct Pedido {
        // Tests fill this struct by position, so the order of the fields matters: {83, 71, 6, 40,
        // 10} is order 83 of customer 71 in situation 6, opened 40 minutes ago and out for 10.
        // Situations used here: 8 in process, 6 in transit, 19 scheduled, 1 finished, 2 cancelled.
        int id, cliente, situacao;
        int minutos = 5;
        int minutosSaida = -1;
        bool entrega = true;
        QString terminal = QStringLiteral("CAIXA1");
        // Zero is written as null in correlation_id_hot. The app tests give 123 here, and that
        // number comes back as the last part of the path in the status request.
        int hot = 0;
        QString chave; // ven_038
    };
    // Ages are subtracted from localtimestamp inside the statement, so they are measured on the
    // database's clock and a difference from the test machine's clock cannot shift an order across
    // a colour limit. A negative minutosSaida leaves data_saida null. The item uses material 1 and
    // the payment uses method 1, both seeded in SetUp.
    static void insere(const Pedido &p)
    {
        db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_004, data_saida, "
                                 "b_taxa_entrega, terminal_abertura, correlation_id_hot, ven_038, ven_008, ven_009, dat_001_1) "
                                 "values (:id, :id, 10, 'D', :sit, :cli, localtimestamp - make_interval(mins => :min), "
                                 "case when :saida < 0 then null else localtimestamp - make_interval(mins => :saida) end, "
                                 ":entrega, :term, :hot, :chave, 10, 60, localtimestamp)"),
                  core::Params{{QStringLiteral("id"), p.id},
                               {QStringLiteral("sit"), p.situacao},
                               {QStringLiteral("cli"), p.cliente},
                               {QStringLiteral("min"), p.minutos},
                               {QStringLiteral("saida"), p.minutosSaida},
                               {QStringLiteral("entrega"), p.entrega},
                               {QStringLiteral("term"), p.terminal},
                               {QStringLiteral("hot"), p.hot > 0 ? QVariant(p.hot) : QVariant()},
                               {QStringLiteral("chave"), p.chave.isEmpty() ? QVariant() : QVariant(p.chave)}});
        // Items of 50 and the fee of 10, paid in advance in cash.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011) "
                                 "values (10, :id, 1, 1, 1, 50, 50, 4, 'S', 'S')"),
                  core::Params{{QStringLiteral("id"), p.id}});
        // The advance payment of 60 equals items of 50 plus the fee of 10, so an order starts
        // fully paid with no change due. AlterarFormaDePagamentoMostraOsNovosValores lowers it to
        // 50 to get an order that is 10 short.
        db().exec(QStringLiteral("insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_formapgto) values (:id, 10, 60, 1)"),
                  core::Params{{QStringLiteral("id"), p.id}});
    }

    // The internet check is replaced so that results do not depend on the machine's network. It
    // can only be set once the constructor has returned, and a constructor that refuses to open
    // throws, so the tests for refusals build the form directly. The caller owns the form, which
    // closes the desk at the end of its scope.
    std::unique_ptr<TfrmControleDelivery> abre()
    {
        auto f = std::make_unique<TfrmControleDelivery>(nullptr);
        f->verificaInternet = [] { return true; };
        f->show();
        return f;
    }
    // Row i of the grid is taken to be entry i of pedidosVisiveis, so this must run after the tab
    // was changed or the list refreshed. FAIL records the failure and leaves this helper, but the
    // calling test goes on with its next line.
    static void seleciona(TfrmControleDelivery &f, int id_venda)
    {
        for (int i = 0; i < f.pedidosVisiveis.size(); ++i)
            if (f.pedidosVisiveis[i].id_venda == id_venda) {
                f.grdPedidos->setCurrentCell(i, 0);
                return;
            }
        FAIL() << "pedido " << id_venda << " fora da lista";
    }
    // The ids come in the order the list shows them, so comparisons against this result check the
    // sorting as well as the contents.
    static QList<int> ids(const TfrmControleDelivery &f)
    {
        QList<int> out;
        for (const delivery::PedidoDesk &p : f.pedidosVisiveis)
            out << p.id_venda;
        return out;
    }
    // The courier dialog answered with the courier, or left.
    void entregador(int id, bool confirma = true)
    {
        // The lambda runs later, when a click opens the dialog and after this function has
        // returned, which is why id and confirma are captured by value. Returning 0 equals
        // QDialog::Rejected, so both a cancelled courier choice and an unexpected dialog end as a
        // refusal without touching the buttons.
        dialogos.answerDialog([id, confirma](QDialog *d) {
            auto *f = dynamic_cast<delivery::TfrmControleDeliverySelecaoEntregador *>(d);
            if (!f || !confirma)
                return 0;
            for (int i = 0; i < f->qrEntregadores.size(); ++i)
                if (f->qrEntregadores[i].id == id)
                    f->grdEntregadores->setCurrentCell(i, 0);
            f->btConfirma->click();
            return f->result();
        });
    }
    // The finishing dialog answered: the courier (0 none), the confirmation question, the "Confirma" button.
    void finalizacao(int id_entregador, bool confirma = true, std::function<void(delivery::TfrmControleDeliveryFinaliza *)> antes = {})
    {
        // Like entregador, this only queues the answer and the click comes afterwards. The
        // callback `antes` runs even when the dialog is going to be left, and receives the live
        // form, so a test can read its buttons or type a note before the confirmation.
        dialogos.answerDialog([this, id_entregador, confirma, antes](QDialog *d) {
            auto *f = dynamic_cast<delivery::TfrmControleDeliveryFinaliza *>(d);
            if (!f)
                return 0;
            if (antes)
                antes(f);
            if (!confirma)
                return 0;
            // Courier 0 selects index -1, which is an empty combo box. Any other id is looked up
            // by the item's data rather than its text.
            f->cbEntregador->setCurrentIndex(id_entregador ? f->cbEntregador->findData(id_entregador) : -1);
            // The Yes is queued inside the callback, right before the click that raises the
            // question. Queued earlier by the test, it would stand in the queue together with
            // answers meant for other dialogs.
            dialogos.answer(core::MsgResult::Yes);
            f->btConfirma->click();
            return f->result();
        });
    }
    // A key typed in the control (focused first), as the form sees it.
    static void tecla(QWidget *controle, Qt::Key k)
    {
        controle->setFocus();
        QTest::keyClick(controle, k);
    }
    QStringList mensagens() const { return apoio::mensagens(dialogos); }
    // The messages with their technical details, for a failure's output.
    std::string relato() const
    {
        QStringList out;
        for (const testsupport::ShownDialog &s : dialogos.shown())
            out << s.text + (s.details.isEmpty() ? QString() : QStringLiteral(" [") + s.details + QStringLiteral("]"));
        return out.join(QLatin1Char('\n')).toStdString();
    }
    QStringList modais() const
    {
        QStringList out;
        for (const testsupport::ShownDialog &s : dialogos.shown())
            if (s.kind == testsupport::ShownDialog::Modal)
                out << s.className;
        return out;
    }
    static QStringList nomes(const TfrmControleDelivery &f)
    {
        QStringList out;
        for (const delivery::ClienteBusca &c : f.qrBuscaCliente)
            out << c.nome;
        return out;
    }
    // The app on loopback with the company's account; `servidor` in the setting with or without its "/api/".
    void ligaApp(FakeLumerio &app, bool enderecoComApi = false, const QString &senha = FakeLumerio::digestSenha())
    {
        // The fake's base address ends in "api/", and the chop takes off those four characters,
        // leaving the slash before them. Call this before abre: the setting, the account and the
        // TLS configuration must be in place when the desk opens and logs in.
        QString base = app.enderecoBase();
        if (!enderecoComApi)
            base.chop(QStringLiteral("api/").size());
        chaves::EDURLAPILUMERIO.gravar(base);
        delivery::tlsAppDelivery() = app.tlsCliente();
        db().exec(QStringLiteral("update empresas set utiliza_viviv = true, username_viviv = :u, password_viviv = :s where emp_001 = 10"),
                  core::Params{{QStringLiteral("u"), QString::fromLatin1(FakeLumerio::kEmail)}, {QStringLiteral("s"), senha}});
    }
    // Each PUT becomes one text in the order the requests arrived: a path ending in /123 with the
    // body {"status":"E"} and a token gives "123=E|Bearer ...". Comparing the whole list checks
    // the number, the status, the token, the order and that nothing was sent twice.
    static QStringList status(const FakeLumerio &app)
    {
        QStringList out;
        for (const testsupport::ChamadaLumerio &c : app.chamadas("PUT", QStringLiteral("admin/pedidos/status/")))
            out << c.caminho.section(QLatin1Char('/'), -1) + QLatin1Char('=') +
                       QJsonDocument::fromJson(c.corpo).object().value(QStringLiteral("status")).toString() + QLatin1Char('|') +
                       QString::fromLatin1(c.autorizacao);
        return out;
    }
    // Runs the event loop in slices of up to 50 ms until the condition holds or 30 seconds have
    // passed. Sleeping instead would block the notifications the tests wait for, such as data on
    // the serial port. The condition is evaluated once more at the end, so one that came true in
    // the last slice still counts.
    template <typename Cond>
    static bool espera(Cond cond)
    {
        QDeadlineTimer limite(30000);
        while (!cond() && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return cond();
    }

    QTemporaryDir dir;
    // Messages and forms shown pile up here until clear() is called, so a test clears it before a
    // step whose messages it compares as a whole list. Being a fixture member, it outlives the
    // forms that the tests create as local variables.
    testsupport::ScriptedDialogs dialogos;
};

// ---- opening ----

TEST_F(ControleDelivery, AberturaRecusadaSemPermissaoOuSemCaixa)
{
    // Beto replaces Ana in the session. The refusal comes out of the constructor as core::Abort
    // after its message was shown, so there is no desk object left to inspect and the message list
    // is what can be checked.
    apoio::sessao(SEM_ACESSO, QStringLiteral("Beto"), QStringLiteral("BETO"), EMP);
    EXPECT_THROW(TfrmControleDelivery(nullptr), core::Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Acesso negado para o usuário Beto!")});
    dialogos.clear();
    apoio::sessao(ANA, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
    // Ana has the permission, so with the till at 0 this second attempt passes the first check and
    // stops at the one for the till.
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(TfrmControleDelivery(nullptr), core::Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!")});
}

TEST_F(ControleDelivery, PortaQueNaoAbreDeixaADeskSemIdentificador)
{
    // The path lies in the temporary directory and nothing creates it, so opening the port has to
    // fail on any machine.
    chaves::CKUTILIZAIDCHAMADA.gravar(true);
    chaves::EDPORTAIDCHAMADA.gravar(dir.filePath(QStringLiteral("nao-existe")));
    auto f = abre();
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].startsWith(QStringLiteral("Erro ao iniciar o identificador de chamada! Detalhes:\r\n"))) << mensagens()[0].toStdString();
    // The text after the heading comes from the failed opening and may differ between systems.
    // Requiring the message to be longer than its heading proves that details are given without
    // fixing their wording.
    EXPECT_GT(mensagens()[0].size(), QStringLiteral("Erro ao iniciar o identificador de chamada! Detalhes:\r\n").size());
    EXPECT_FALSE(f->leitorIdChamada->aberto());
    // The panel follows the setting and not the state of the port: caller id is turned on, so it
    // stays visible even though the reader is closed.
    EXPECT_FALSE(f->pnIdChamada->isHidden());
    // The desk works.
    insere({80, 70, 8});
    f->AtualizaLista();
    EXPECT_EQ(ids(*f), QList<int>{80});
}

// ---- caller id ----

TEST_F(ControleDelivery, IdentificadorDeChamadaPeloPseudoTerminal)
{
    // Both values of the setting that drops the area code go through the same call. The line is
    // declared before the desk in each round, so the desk is destroyed first and its reader does
    // not outlive the other end of the port.
    for (const bool ignora : {false, true}) {
        SCOPED_TRACE(ignora);
        testsupport::PeerIdChamada linha;
        ASSERT_FALSE(linha.porta().isEmpty());
        chaves::CKUTILIZAIDCHAMADA.gravar(true);
        chaves::CKIGNORADDDIDCHAMADA.gravar(ignora);
        chaves::EDPORTAIDCHAMADA.gravar(linha.porta());
        dialogos.clear();
        auto f = abre();
        ASSERT_TRUE(f->leitorIdChamada->aberto()) << relato();
        EXPECT_EQ(f->lbIdChamada->text(), QStringLiteral("AGUARDANDO CHAMADA"));
        // The digits before the E are the caller's number. What follows, up to the line end, must
        // not show up in the label or in the search.
        ASSERT_TRUE(linha.envia("11987654321E0123\r\n"));
        ASSERT_TRUE(espera([&] { return f->lbIdChamada->text() != QStringLiteral("AGUARDANDO CHAMADA"); }));
        // Without the area code the number also finds the customer stored without it.
        const QString numero = ignora ? QStringLiteral("987654321") : QStringLiteral("11987654321");
        EXPECT_EQ(f->lbIdChamada->text(), QStringLiteral("CHAMADA IDENTIFICADA\r\n") + numero);
        // With the area code dropped, 987654321 is contained in JOAO's number and in MARIA's
        // 11987654321, so both are found, sorted by name. With it kept, the eleven digits match
        // MARIA alone, because JOAO's stored number is shorter than the text searched for.
        EXPECT_EQ(nomes(*f), ignora ? (QStringList{QStringLiteral("JOAO"), QStringLiteral("MARIA")}) : QStringList{QStringLiteral("MARIA")});
        EXPECT_TRUE(f->chamadaFoiIdentificada);
        EXPECT_TRUE(mensagens().isEmpty());
    }
}

TEST_F(ControleDelivery, ChamadaSemNumeroEPresetsDasCaixasDeBusca)
{
    QVariantMap presets;
    bool aberto = false;
    // A plain dialog takes the place of the customer form and keeps the values the desk passes in.
    // The lambda writes to local variables by reference, which works because TearDown empties the
    // registry before another test can open the screen.
    core::registraTela(QStringLiteral("TfrmDetalheCliente"), [&](const core::ArgumentosTela &a) -> QDialog * {
        presets = a.extras;
        aberto = true;
        auto *d = new QDialog;
        // The desk reads the saved customer's number from this property once the dialog closes.
        // Zero means that nothing was saved, so no order is opened;
        // NovoClienteSalvoAbreOPedidoDele returns 71 for the other case.
        d->setProperty("cli_001", 0); // left without saving
        return d;
    });
    testsupport::PeerIdChamada linha;
    ASSERT_FALSE(linha.porta().isEmpty());
    chaves::CKUTILIZAIDCHAMADA.gravar(true);
    chaves::EDPORTAIDCHAMADA.gravar(linha.porta());
    auto f = abre();
    ASSERT_TRUE(f->leitorIdChamada->aberto());
    // The digits here are not a caller's number. The label has to say that the number is private,
    // and no search may start, or the desk would go on to ask about registering a customer.
    ASSERT_TRUE(linha.envia("PRIVADO 0000"));
    ASSERT_TRUE(espera([&] { return f->lbIdChamada->text() != QStringLiteral("AGUARDANDO CHAMADA"); }));
    EXPECT_EQ(f->lbIdChamada->text(), QStringLiteral("CHAMADA IDENTIFICADA\r\nNÚMERO PRIVADO"));
    EXPECT_FALSE(f->buscaAberta);
    EXPECT_TRUE(mensagens().isEmpty());
    f->edTelefone->setText(QStringLiteral("5199"));
    f->edNome->setText(QStringLiteral("JOSE"));
    // F5 is pressed in the name box, yet the phone box is filled as well. Both texts must reach
    // the new customer's form, the phone as cli_012 and the name as cli_002.
    tecla(f->edNome, Qt::Key_F5);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(presets.value(QStringLiteral("cli_012")).toString(), QStringLiteral("5199"));
    EXPECT_EQ(presets.value(QStringLiteral("cli_002")).toString(), QStringLiteral("JOSE"));
}

// ---- customers ----

TEST_F(ControleDelivery, BuscasPorTelefoneENomeEPerguntaDeCadastro)
{
    auto f = abre();
    // A null pergunta means that the search must end without a message. The table covers a number
    // without its punctuation, a customer of another company, a name typed in lower case, a name
    // holding a quote, and one miss for each kind of search with its own question.
    struct Caso {
        delivery::TipoBuscaCliente tipo;
        const char *texto;
        QStringList achados;
        const char *pergunta;
    } casos[] = {
        {delivery::TipoBuscaCliente::Telefone, "11987654321", {QStringLiteral("MARIA")}, nullptr},
        {delivery::TipoBuscaCliente::Telefone, "6666", {QStringLiteral("CARLOS DA FILIAL")}, nullptr}, // every company
        {delivery::TipoBuscaCliente::Nome, "maria", {QStringLiteral("MARIA"), QStringLiteral("MARIA D'ALVA")}, nullptr},
        {delivery::TipoBuscaCliente::Nome, "D'AL", {QStringLiteral("MARIA D'ALVA")}, nullptr},
        {delivery::TipoBuscaCliente::Telefone, "00000", {}, "Telefone não encontrado, gostaria de cadastrar?"},
        {delivery::TipoBuscaCliente::Nome, "ZEZINHO", {}, "Cliente não encontrado, gostaria de cadastrar?"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        dialogos.clear();
        // No is queued in each round, although just the two searches without a result ask
        // anything. It also keeps the desk from going on to open the registration form.
        dialogos.answer(core::MsgResult::No);
        f->buscaCliente(k.tipo, QString::fromUtf8(k.texto));
        EXPECT_EQ(nomes(*f), k.achados);
        EXPECT_EQ(mensagens(), k.pergunta ? QStringList{QString::fromUtf8(k.pergunta)} : QStringList{});
    }
    // Enter in the phone box searches what it holds.
    dialogos.clear();
    f->edTelefone->setText(QStringLiteral("33330000"));
    tecla(f->edTelefone, Qt::Key_Return);
    // PEDRO is blocked and is still found: the search shows blocked customers, and the refusal
    // comes later, in NovaVenda.
    EXPECT_EQ(nomes(*f), QStringList{QStringLiteral("PEDRO")});
}

// The phone search finds, through the phones' trigram indexes as without them, the active and blocked customers
// with the typed text in any of the five phone columns once "-", " ", "(" and ")" are taken out, whatever the case.
TEST_F(ControleDelivery, BuscaPorTelefonePelosIndicesAchaOsMesmosClientes)
{
    // Each phone column is used by someone, with null or empty text in the others, so a missing
    // phone must not hide a match in another column. FABIO has ANTONIO's number but situation 2,
    // and must stay out. The customers from SetUp are still there, which is why JOAO and MARIA
    // appear in the expectations. The analyze gives the planner current statistics.
    db().execRaw(QStringLiteral(R"(
insert into clientes (cli_001, emp_001, cli_002, sit_001, cli_012, cli_013, cli_014, celular1, celular2) values
  (80, 10, 'ANTONIO', 4, '(11) 3456-7890', null, null, null, null),
  (81, 10, 'BRUNA', 4, null, '11 2345-6789', null, null, null),
  (82, 10, 'CARLA', 4, null, null, '(21)99876-5432', null, null),
  (83, 10, 'DANIEL', 4, null, null, null, '11987650000', null),
  (84, 10, 'EDUARDO', 5, '', null, null, null, '(11) 9 8765-0001'),
  (85, 10, 'FABIO', 2, '(11) 3456-7890', null, null, null, null),
  (86, 10, 'GABRIELA', 4, '3456-7890 r.12', null, null, null, null);
analyze clientes;
)"));
    // The expected names stand in alphabetical order separated by spaces, which is readable back
    // because the names matched here are single words. An empty text means that nobody is found.
    struct Caso {
        const char *texto;
        const char *achados;
    } casos[] = {
        {"34567890", "ANTONIO GABRIELA"},        // the number without its area code, formatted or not
        {"1134567890", "ANTONIO"},               // with it; the inactive customer with the same phone is left out
        {"3456", "ANTONIO BRUNA GABRIELA"},      // part of a number, the second phone too
        {"98765", "CARLA DANIEL EDUARDO JOAO MARIA"}, // every phone column
        {"987650001", "EDUARDO"},                // spaces inside the number
        {"998765432", "CARLA"},
        {"r.12", "GABRIELA"},                    // upper-cased on both sides
        {"9", "ANTONIO BRUNA CARLA DANIEL EDUARDO GABRIELA JOAO MARIA"}, // too short for a trigram
        {"77777", ""},
    };
    // These settings belong to the connection, which other tests share through db(). The guard
    // restores them even when the test ends early, so later searches are planned normally.
    const auto fim = qScopeGuard([] { db().execRaw(QStringLiteral("reset enable_seqscan; reset enable_indexscan; reset enable_bitmapscan")); });
    // The same searches run first steered towards the indexes and then with index access off,
    // which leaves the sequential scan. Equal results in both rounds show that the indexes change
    // the speed of the search and not what it finds.
    for (const char *modo : {"set enable_seqscan = off", "set enable_indexscan = off; set enable_bitmapscan = off"}) {
        SCOPED_TRACE(modo);
        // The reset comes before each mode because the settings last for the session. Without it
        // the second round would also carry enable_seqscan = off from the first.
        db().execRaw(QStringLiteral("reset enable_seqscan; reset enable_indexscan; reset enable_bitmapscan; ") + QLatin1String(modo));
        for (const Caso &k : casos) {
            SCOPED_TRACE(k.texto);
            QStringList nomes;
            // The search function is called directly, so nothing from the form, such as the
            // question about registering, takes part in the comparison.
            for (const delivery::ClienteBusca &c : delivery::buscaClientes(db(), delivery::TipoBuscaCliente::Telefone, QString::fromUtf8(k.texto)))
                nomes << c.nome;
            EXPECT_EQ(nomes.join(QLatin1Char(' ')), QString::fromUtf8(k.achados));
        }
    }
    // The plan reads the five indexes (the planner's choice once a table is large; forced here).
    db().execRaw(QStringLiteral("reset enable_indexscan; reset enable_bitmapscan; set enable_seqscan = off"));
    // The plan is asked for with the SQL and parameters that the search itself provides, so a
    // change in the query is seen here too. Explain returns one row per line of the plan, and they
    // are joined below to be searched as one text.
    const core::Result plano = db().exec(QStringLiteral("explain ") + delivery::sqlBuscaClientes(delivery::TipoBuscaCliente::Telefone),
                                         delivery::parametrosBuscaClientes(QStringLiteral("34567890")));
    QString texto;
    for (int i = 0; i < plano.rowCount(); ++i)
        texto += plano.field(i, 0).asString() + QLatin1Char('\n');
    // The phone condition covers five columns, and PostgreSQL can answer such an alternative from
    // indexes only if each branch has a usable one. One missing index, or an expression that no
    // longer matches its index, brings back the scan of the whole table.
    for (const char *indice : {"ix_clientes_fone_cli_012", "ix_clientes_fone_cli_013", "ix_clientes_fone_cli_014", "ix_clientes_fone_celular1",
                               "ix_clientes_fone_celular2"})
        EXPECT_TRUE(texto.contains(QLatin1String(indice))) << indice << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Seq Scan"))) << texto.toStdString();
}

TEST_F(ControleDelivery, ClienteBloqueadoEVendaAgendadaNaoAbremPedido)
{
    // LUCIA gets a scheduled sale before the desk opens. It is the one row in venda, so the count
    // further down shows whether a refused attempt wrote anything.
    insere({85, 73, 19});
    auto f = abre();
    f->buscaCliente(delivery::TipoBuscaCliente::Nome, QStringLiteral("PEDRO"));
    // PEDRO is the single result, and NovaVenda works on the customer found by the search. The
    // block is checked before anything opens, and its reason from obs_bloqueio is part of the
    // message.
    f->NovaVenda();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não é possível abrir a venda para este cliente pois o mesmo encontra-se BLOQUEADO! "
                                                      "Motivo do bloqueio:\r\nDEVE TRÊS PEDIDOS")});
    dialogos.clear();
    f->buscaCliente(delivery::TipoBuscaCliente::Nome, QStringLiteral("LUCIA"));
    dialogos.answer(core::MsgResult::No);
    f->NovaVenda();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Já existe uma venda agendada para o cliente LUCIA, gostaria de abrir uma nova venda "
                                                      "mesmo assim?")});
    EXPECT_TRUE(modais().isEmpty());
    // The answer No must leave the table as it was, with the scheduled sale as its only row.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda")).toInt(), 1);
    // Yes opens the editor for a new order of the customer.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->NovaVenda();
    EXPECT_EQ(modais(), QStringList{QStringLiteral("delivery::TfrmControleDeliveryDetalheVenda")});
    // Once the editor has closed, the search boxes are empty again and ready for the next
    // customer.
    EXPECT_TRUE(f->edNome->text().isEmpty());
}

TEST_F(ControleDelivery, NovoClienteSalvoAbreOPedidoDele)
{
    core::registraTela(QStringLiteral("TfrmDetalheCliente"), [](const core::ArgumentosTela &) -> QDialog * {
        auto *d = new QDialog;
        // A number other than zero tells the desk that the customer was saved. It goes straight on
        // to a new order for that customer, without another search.
        d->setProperty("cli_001", 71); // saved
        return d;
    });
    auto f = abre();
    dialogos.answer(core::MsgResult::Yes); // "Telefone não encontrado, gostaria de cadastrar?"
    f->buscaCliente(delivery::TipoBuscaCliente::Telefone, QStringLiteral("12121212"));
    // The order is part of the check: first the registration form, here a plain dialog, and then
    // the order editor.
    EXPECT_EQ(modais(), (QStringList{QStringLiteral("QDialog"), QStringLiteral("delivery::TfrmControleDeliveryDetalheVenda")}));
    // The fee lookup shows the neighbourhoods.
    tecla(f->edNome, Qt::Key_F1);
    // The list was not cleared after the two forms above, so the lookup opened by F1 is the third
    // entry.
    EXPECT_EQ(modais().value(2), QStringLiteral("core::TfrmBuscaRegistro"));
}

TEST_F(ControleDelivery, ConsultarIfoodPeloRegistroDeTelas)
{
    {
        // The desk is built here before the screen is registered, so its button is disabled with
        // the explanation as tooltip. The block destroys this desk, and the next one, built after
        // the registration, has the button enabled.
        auto f = abre();
        EXPECT_FALSE(f->btConsultarIfood->isEnabled());
        EXPECT_EQ(f->btConsultarIfood->toolTip(), core::textoTelaIndisponivel());
    }
    core::registraTela(QStringLiteral("TfrmifoodPedidos"), [](const core::ArgumentosTela &) -> QDialog * { return new QDialog; });
    auto f = abre();
    ASSERT_TRUE(f->btConsultarIfood->isEnabled());
    f->btConsultarIfood->click();
    EXPECT_EQ(modais(), QStringList{QStringLiteral("QDialog")});
}

// ---- the list ----

TEST_F(ControleDelivery, CoresPelaIdadeDoPedido)
{
    // The limits are tested on both sides: 14 minutes is still plain and 15 is green, 29 green and
    // 30 yellow, 44 yellow and 45 red. Order 87 is a pickup and keeps its own colour although it
    // is 90 minutes old.
    const struct {
        int id, minutos;
        bool entrega;
        delivery::CorIdade cor;
    } casos[] = {
        {81, 14, true, delivery::CorIdade::Zebra},   {82, 15, true, delivery::CorIdade::Verde},
        {83, 29, true, delivery::CorIdade::Verde},   {84, 30, true, delivery::CorIdade::Amarelo},
        {85, 44, true, delivery::CorIdade::Amarelo}, {86, 45, true, delivery::CorIdade::Vermelho},
        {87, 90, false, delivery::CorIdade::Balcao},
    };
    for (const auto &k : casos)
        insere({k.id, 70, 8, k.minutos, -1, k.entrega});
    auto f = abre();
    ASSERT_EQ(f->pedidosVisiveis.size(), 7);
    for (int i = 0; i < f->pedidosVisiveis.size(); ++i) {
        const delivery::PedidoDesk &p = f->pedidosVisiveis[i];
        // Rows are matched to cases by id, so the test does not depend on how the list is sorted.
        for (const auto &k : casos)
            if (k.id == p.id_venda) {
                SCOPED_TRACE(k.minutos);
                EXPECT_EQ(delivery::corIdade(p, false), k.cor);
                // Besides the function's result, the background painted in the grid is compared,
                // so a row drawn with another rule would be noticed.
                EXPECT_EQ(f->grdPedidos->item(i, TfrmControleDelivery::colCliente)->background().color(), delivery::rgbCor(k.cor));
            }
    }
    EXPECT_EQ(delivery::rgbCor(delivery::CorIdade::Vermelho), QColor(255, 100, 100));
    EXPECT_EQ(delivery::rgbCor(delivery::CorIdade::Amarelo), QColor(255, 255, 50));
    EXPECT_EQ(delivery::rgbCor(delivery::CorIdade::Verde), QColor(100, 255, 100));
    EXPECT_EQ(delivery::rgbCor(delivery::CorIdade::Zebra), QColor(232, 243, 255));
    EXPECT_EQ(delivery::rgbCor(delivery::CorIdade::Balcao), QColor(108, 179, 255));
    // By exit time: an order not yet out is plain, one out 31 minutes ago yellow.
    delivery::PedidoDesk semSaida = f->pedidosVisiveis[0];
    // The copy is turned into a delivery, since a pickup has its own colour whatever its age. At
    // 50 minutes it would be red by opening time, so getting the plain colour proves that the exit
    // time is the one being used.
    semSaida.retirada_balcao.clear();
    semSaida.minutos = 50;
    semSaida.minutos_saida.reset();
    EXPECT_EQ(delivery::corIdade(semSaida, true), delivery::CorIdade::Zebra);
    // 31 minutes since the exit falls between 30 and 45, the same limits used for the opening
    // time.
    semSaida.minutos_saida = 31;
    EXPECT_EQ(delivery::corIdade(semSaida, true), delivery::CorIdade::Amarelo);
}

TEST_F(ControleDelivery, EstadosContagensEFiltroRapido)
{
    insere({81, 70, 8});
    insere({82, 74, 8});
    insere({83, 71, 6, 40, 10});
    insere({84, 73, 19});
    insere({85, 70, 2}); // cancelled: read, never listed
    auto f = abre();
    // Orders 81 and 82 are in process, 83 is in transit and 84 is scheduled. Order 85 is cancelled
    // and adds to none of the three counts.
    EXPECT_EQ(f->tcStatus->tabText(0), QStringLiteral("EM PROCESSO (2)"));
    EXPECT_EQ(f->tcStatus->tabText(1), QStringLiteral("EM TRÂNSITO (1)"));
    EXPECT_EQ(f->tcStatus->tabText(2), QStringLiteral("EM AGENDAMENTO (1)"));
    EXPECT_EQ(ids(*f), (QList<int>{81, 82}));
    // A quote in the filter is only text.
    f->edFiltro->setText(QStringLiteral("d'alva"));
    tecla(f->edFiltro, Qt::Key_Return);
    EXPECT_EQ(ids(*f), QList<int>{82});
    // If the text were pasted into a statement, this condition would match every order. An empty
    // list shows that it is compared as plain characters.
    f->aplicaFiltroRapido(QStringLiteral("' or 1=1 --"));
    EXPECT_TRUE(ids(*f).isEmpty());
    // The filter also looks at the phone: 5555 is in the number of customer 74, who owns order 82.
    f->aplicaFiltroRapido(QStringLiteral("5555"));
    EXPECT_EQ(ids(*f), QList<int>{82});
    // A new order counts only once the list is refreshed, and the filter stays in force across refreshes.
    insere({86, 74, 8});
    EXPECT_EQ(f->tcStatus->tabText(0), QStringLiteral("EM PROCESSO (2)"));
    f->AtualizaLista();
    // The count on the tab is of the whole situation and ignores the filter: three orders are in
    // process, while the list shows the two of customer 74.
    EXPECT_EQ(f->tcStatus->tabText(0), QStringLiteral("EM PROCESSO (3)"));
    EXPECT_EQ(ids(*f), (QList<int>{82, 86}));
    // In transit the menu has neither "Confirmar Saída" nor "Alterar".
    f->tcStatus->setCurrentIndex(1);
    // Order 83 belongs to JOAO, whose name and phone do not contain 5555. That it is listed shows
    // that the filter does not carry over to another tab.
    EXPECT_EQ(ids(*f), QList<int>{83});
    EXPECT_FALSE(f->acConfirmarSaida->isVisible());
    EXPECT_FALSE(f->acAlterar->isVisible());
    EXPECT_TRUE(f->acCancelar->isVisible() && f->acVisualizar->isVisible() && f->acFinalizar->isVisible() && f->acReimprimir->isVisible());
    // The columns change with the tab: in transit the courier is shown and the colMinutosDesc
    // column is hidden.
    EXPECT_FALSE(f->grdPedidos->isColumnHidden(TfrmControleDelivery::colEntregador));
    EXPECT_TRUE(f->grdPedidos->isColumnHidden(TfrmControleDelivery::colMinutosDesc));
    // F7 and F11 still work through the buttons.
    tecla(f->grdPedidos, Qt::Key_F7);
    tecla(f->grdPedidos, Qt::Key_F11);
    EXPECT_EQ(modais(), (QStringList{QStringLiteral("delivery::TfrmControleDeliverySelecaoEntregador"),
                                     QStringLiteral("delivery::TfrmControleDeliveryDetalheVenda")}));
    f->tcStatus->setCurrentIndex(2);
    EXPECT_EQ(ids(*f), QList<int>{84});
    EXPECT_TRUE(f->acConfirmarSaida->isVisible());
}

TEST_F(ControleDelivery, AlterarComCupomEmitidoAvisaEAbreSoParaVer)
{
    // The last field fills ven_038, and its presence is what makes the desk treat the coupon as
    // issued. No fiscal type is set for this order.
    insere({80, 70, 8, 5, -1, true, QStringLiteral("CAIXA1"), 0, QStringLiteral("35261112345678000199650010000001231000001234")});
    auto f = abre();
    seleciona(*f, 80);
    bool somenteVer = false;
    // b_visualizar is read while the editor is open, because the form may be gone once the click
    // returns.
    dialogos.answerDialog([&](QDialog *d) {
        if (auto *e = dynamic_cast<delivery::TfrmControleDeliveryDetalheVenda *>(d))
            somenteVer = e->b_visualizar;
        return 0;
    });
    f->btAlterar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ATENÇÃO: Não é possível alterar uma Venda que já possuí SAT emitido.")});
    EXPECT_EQ(dialogos.shown().value(0).title, QStringLiteral("Aviso"));
    // The warning does not end the action: the editor opens after it, for viewing only. The fiscal
    // button below is stricter, showing its message and opening nothing.
    EXPECT_TRUE(somenteVer);
    dialogos.clear();
    f->btEmiteFiscal->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ATENÇÃO: Não é possível Emitir SAT para uma Venda que já possuí SAT emitido.")});
    EXPECT_TRUE(modais().isEmpty());
}

TEST_F(ControleDelivery, EmiteFiscalEmiteOCupomEMantemASituacao)
{
    testsupport::EmissorFiscalRoteirizado emissor;
    emissor.gravaColunas = true;
    emissor.escolhe(core::rota::NFCE);
    // The service menu keeps a bare pointer to a local object. The guard resets it when the test
    // ends, also after a failed ASSERT, so that no later test calls an emitter that no longer
    // exists.
    core::servicosMenu().emissorFiscal = &emissor;
    const auto restaura = qScopeGuard([] { core::servicosMenu().emissorFiscal = nullptr; });
    insere({80, 70, 6, 30, 20});
    auto f = abre();
    f->tcStatus->setCurrentIndex(1);
    seleciona(*f, 80);
    f->btEmiteFiscal->click();
    ASSERT_EQ(emissor.chamadas.size(), 1) << relato();
    EXPECT_EQ(emissor.chamadas[0].tipo, QStringLiteral("NFCE"));
    // The situation stays at 6: issuing the coupon records the fiscal type and one closing row,
    // but does not finish the order, which is why it must still be in the transit list at the end.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, tipofiscal, (select count(*) from encerravenda where ven_001 = 80) from venda "
                                    "where ven_001 = 80")),
              QStringLiteral("6|NFCE|1"));
    EXPECT_NE(f->frmFechamentoFiscal, nullptr);
    EXPECT_EQ(ids(*f), QList<int>{80});
}

TEST_F(ControleDelivery, VariasJanelasAtualizaAListaQuandoOEditorFecha)
{
    chaves::CKMULTIPLASJANELASDELIVERY.gravar(true);
    insere({80, 70, 8});
    auto f = abre();
    seleciona(*f, 80);
    f->btVisualizar->click();
    // The editor is not modal: the desk stays usable.
    EXPECT_TRUE(modais().isEmpty());
    // With several windows allowed, the editor is shown as a child of the desk and does not pass
    // through the scripted dialogs, so it is looked up among the desk's children.
    auto *editor = f->findChild<delivery::TfrmControleDeliveryDetalheVenda *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // This order is written while the editor is open and the desk is not told. It can appear in
    // the list only if closing the editor triggers a refresh.
    insere({81, 71, 8});
    // The QPointer turns null when the editor is destroyed, so the wait covers both the
    // destruction of the window and the refreshed list, without touching a dead pointer.
    QPointer<delivery::TfrmControleDeliveryDetalheVenda> vivo(editor);
    editor->close();
    ASSERT_TRUE(espera([&] { return vivo.isNull() && ids(*f).size() == 2; }));
    EXPECT_EQ(ids(*f), (QList<int>{80, 81}));
}

// ---- exit and finish ----

TEST_F(ControleDelivery, SaidaConfirmadaDuasVezesGravaOSegundoEntregador)
{
    insere({80, 70, 8});
    auto f = abre();
    seleciona(*f, 80);
    entregador(CAIO);
    f->btConfirmarSaida->click();
    // One confirmation writes three things: the situation goes from 8 to 6, the courier is
    // recorded and the exit time is filled.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, id_entregador, data_saida is not null from venda where ven_001 = 80")),
              QStringLiteral("6|3|t"));
    // The first exit is moved 20 minutes back so that the second one can be told from it. The
    // check that follows accepts only a time within the last minute.
    db().execRaw(QStringLiteral("update venda set data_saida = localtimestamp - interval '20 minutes' where ven_001 = 80"));
    f->tcStatus->setCurrentIndex(1);
    f->AtualizaLista();
    seleciona(*f, 80);
    entregador(DITO);
    f->btConfirmarSaida->click();
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, id_entregador, data_saida > localtimestamp - interval '1 minute' from venda "
                                    "where ven_001 = 80")),
              QStringLiteral("6|4|t"));
    // Cancelled, nothing changes; a pickup order is refused before the dialog.
    entregador(CAIO, false);
    f->btConfirmarSaida->click();
    EXPECT_EQ(valor(QStringLiteral("select id_entregador from venda where ven_001 = 80")).toInt(), DITO);
    insere({81, 71, 8, 5, -1, false});
    f->tcStatus->setCurrentIndex(0);
    // Order 81 was inserted after the list was last read, so the refresh is needed before it can
    // be selected.
    f->AtualizaLista();
    seleciona(*f, 81);
    dialogos.clear();
    f->btConfirmarSaida->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Esta venda foi marcada para retirada no balcão!")});
    EXPECT_TRUE(modais().isEmpty());
}

// A printer that refuses every job.
class ImpressoraDesligada : public reports::PrintTarget {
public:
    // The object installs itself as the print target for as long as it lives, and the destructor
    // removes it. Each block of the next test therefore gets its own printer, and the pointer does
    // not outlast the object.
    ImpressoraDesligada() { reports::setPrintTarget(this); }
    ~ImpressoraDesligada() override { reports::setPrintTarget(nullptr); }
    void print(const reports::PreparedReport &, const reports::PrintJob &) override
    {
        // The attempt is counted before the throw, so a test can tell a job that was refused from
        // one that was never sent.
        ++tentativas;
        throw reports::ReportError(QStringLiteral("Impressora desligada."));
    }
    int tentativas = 0;
};

TEST_F(ControleDelivery, SaidaComReciboNaoImpressoEhMantidaComAvisoOuDesfeita)
{
    settings_print::chaves::CXMODOIMPDELIVERY.gravar(0);
    insere({80, 70, 8});
    // The null courier is read as 0 and the three columns as one text, so "unchanged" can later be
    // checked with a single comparison.
    const QString antes = linhas(QStringLiteral("select sit_001, coalesce(id_entregador, 0), data_saida is null from venda where ven_001 = 80"));
    ASSERT_EQ(antes, QStringLiteral("8|0|t"));
    {
        // "Não": the exit is undone and the dialog stays open; "Cancelar" then leaves nothing written.
        ImpressoraDesligada impressora;
        // The dialog is used without the desk and without exec(): the click on the button runs the
        // whole exit for sale 80, and the outcome is read from Tag and the table.
        delivery::TfrmControleDeliverySelecaoEntregador d(nullptr, 80);
        d.ckImprimirRecibo->setChecked(true);
        d.grdEntregadores->setCurrentCell(0, 0);
        dialogos.answer(core::MsgResult::No);
        d.btConfirma->click();
        EXPECT_EQ(impressora.tentativas, 1);
        const QStringList m = mensagens();
        // Two messages are expected: the question, which includes the printer's own error text,
        // and the notice that the exit was undone.
        ASSERT_EQ(m.size(), 2) << relato();
        EXPECT_TRUE(m[0].contains(QStringLiteral("não foi impresso"))) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(QStringLiteral("Impressora desligada."))) << m[0].toStdString();
        EXPECT_TRUE(m[1].contains(QStringLiteral("desfeita"))) << m[1].toStdString();
        // Tag at 0 means that the exit does not count as confirmed. The row must equal the earlier
        // text in full, with the courier and exit time gone as well as the situation.
        EXPECT_EQ(d.Tag, 0);
        EXPECT_EQ(linhas(QStringLiteral("select sit_001, coalesce(id_entregador, 0), data_saida is null from venda where ven_001 = 80")), antes);
        d.btCancelar->click();
        EXPECT_EQ(linhas(QStringLiteral("select sit_001, coalesce(id_entregador, 0), data_saida is null from venda where ven_001 = 80")), antes);
    }
    dialogos.clear();
    {
        // "Sim": the exit stays, without the receipt.
        ImpressoraDesligada impressora;
        delivery::TfrmControleDeliverySelecaoEntregador d(nullptr, 80);
        d.ckImprimirRecibo->setChecked(true);
        d.grdEntregadores->setCurrentCell(0, 0);
        dialogos.answer(core::MsgResult::Yes);
        d.btConfirma->click();
        ASSERT_EQ(mensagens().size(), 1) << relato();
        EXPECT_EQ(d.Tag, 1);
        // The expected courier is read from the dialog's first row instead of a constant, so the
        // order in which couriers are listed does not matter.
        EXPECT_EQ(linhas(QStringLiteral("select sit_001, id_entregador, data_saida is not null from venda where ven_001 = 80")),
                  QStringLiteral("6|%1|t").arg(d.qrEntregadores[0].id));
    }
    dialogos.clear();
    {
        // A printer that works: no question.
        testsupport::RecordingPrintTarget alvo;
        delivery::TfrmControleDeliverySelecaoEntregador d(nullptr, 80);
        d.ckImprimirRecibo->setChecked(true);
        // The second row is chosen because the first courier is already recorded on the sale.
        // Confirming the same one would not show whether anything was written.
        d.grdEntregadores->setCurrentCell(1, 0);
        d.btConfirma->click();
        EXPECT_EQ(mensagens(), QStringList()) << relato();
        EXPECT_EQ(alvo.jobs.size(), 1);
        EXPECT_EQ(d.Tag, 1);
        EXPECT_EQ(valor(QStringLiteral("select id_entregador from venda where ven_001 = 80")).toInt(), d.qrEntregadores[1].id);
    }
}

TEST_F(ControleDelivery, FinalizarRetiradaSemEntregadorPeloFechamentoCompleto)
{
    insere({80, 71, 8, 5, -1, false});
    auto f = abre();
    seleciona(*f, 80);
    finalizacao(0);
    f->btFinalizar->click();
    // A pickup has no earlier exit, so finishing fills the exit and delivery times with the same
    // moment. The complete closing also leaves one row in encerravenda, unlike the order with an
    // issued coupon below.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, data_saida is not null, data_entrega is not null, data_saida = data_entrega, "
                                    "(select count(*) from encerravenda where ven_001 = 80) from venda where ven_001 = 80")),
              QStringLiteral("1|t|t|t|1"))
        << relato();
    EXPECT_TRUE(f->pedidosVisiveis.isEmpty());
}

TEST_F(ControleDelivery, FinalizarPedidoEntregueExigeEntregador)
{
    insere({80, 70, 6, 30, 20});
    auto f = abre();
    f->tcStatus->setCurrentIndex(1);
    seleciona(*f, 80);
    dialogos.answerDialog([this](QDialog *d) {
        auto *fin = dynamic_cast<delivery::TfrmControleDeliveryFinaliza *>(d);
        if (!fin)
            return 0;
        fin->cbEntregador->setCurrentIndex(-1);
        // No Yes is queued, because the missing courier has to stop the confirmation before its
        // question. The message is checked inside the callback, while the dialog is still open.
        fin->btConfirma->click();
        EXPECT_EQ(mensagens().value(0), QStringLiteral("Não foi informado o entregador!"));
        return fin->result();
    });
    f->btFinalizar->click();
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 80")).toInt(), 6);
}

TEST_F(ControleDelivery, CupomJaEmitidoMudaSoASituacao)
{
    insere({80, 70, 6, 30, 20, true, QStringLiteral("CAIXA1"), 0, QStringLiteral("35261112345678000199650010000001231000001234")});
    auto f = abre();
    f->tcStatus->setCurrentIndex(1);
    seleciona(*f, 80);
    bool alterarHabilitado = true;
    // Before confirming, the callback reads whether the payment can still be altered, which an
    // issued coupon forbids, and types the note expected in ven_027.
    finalizacao(CAIO, true, [&](delivery::TfrmControleDeliveryFinaliza *fin) {
        alterarHabilitado = fin->btAlterarPagamento->isEnabled();
        fin->edObservacao->setPlainText(QStringLiteral("PORTÃO AZUL"));
    });
    f->btFinalizar->click();
    EXPECT_FALSE(alterarHabilitado);
    // The coupon already exists, so finishing changes the sale and adds no closing, till or item
    // rows. The counts cover whole tables, which works because SetUp empties them. The exit of 20
    // minutes ago must be kept, hence the check that it is older than 10 minutes.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, id_entregador, ven_027, data_entrega is not null, data_saida < localtimestamp - interval '10 minutes', "
                                    "(select count(*) from encerravenda), (select count(*) from caixaitem), (select count(*) from encerravendaitem) "
                                    "from venda where ven_001 = 80")),
              QStringLiteral("1|3|PORTÃO AZUL|t|t|0|0|0"));
}

TEST_F(ControleDelivery, AlterarFormaDePagamentoMostraOsNovosValores)
{
    insere({80, 70, 6, 30, 20});
    // The order is worth 60, and 50 paid gives no change and a total received of R$ 50,00. Adding
    // 30 in cash makes 80 received, and 80 - 60 gives the R$ 20,00 of change expected below.
    db().execRaw(QStringLiteral("update venda_pag_antecipado set valor = 50 where id_venda = 80"));
    auto f = abre();
    f->tcStatus->setCurrentIndex(1);
    seleciona(*f, 80);
    QString trocoAntes, totalAntes, trocoDepois, totalDepois;
    dialogos.answerDialog([&](QDialog *d) {
        auto *fin = dynamic_cast<delivery::TfrmControleDeliveryFinaliza *>(d);
        if (!fin)
            return 0;
        trocoAntes = fin->lbTroco->text();
        totalAntes = fin->lbTotalReceber->text();
        // The closing form: 30 more in cash.
        dialogos.answerDialog([](QDialog *fd) {
            auto *fe = dynamic_cast<delivery::TfrmControleDeliveryFechamento *>(fd);
            if (!fe)
                return 0;
            fe->edValorPagamento->setText(QStringLiteral("30"));
            fe->btDinheiro->click();
            fe->btConfirma->click();
            return fe->Tag;
        });
        fin->btAlterarPagamento->click();
        trocoDepois = fin->lbTroco->text();
        totalDepois = fin->lbTotalReceber->text();
        // The dialog is left without confirming, so the new payment shows in its labels but the
        // order must stay in situation 6.
        return 0;
    });
    f->btFinalizar->click();
    EXPECT_EQ(trocoAntes, QStringLiteral("R$ 0,00"));
    EXPECT_EQ(totalAntes, QStringLiteral("R$ 50,00"));
    EXPECT_EQ(trocoDepois, QStringLiteral("R$ 20,00")) << relato();
    EXPECT_EQ(totalDepois, QStringLiteral("R$ 80,00"));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 80")).toInt(), 6);
}

// ---- cancel ----

TEST_F(ControleDelivery, CancelarRecusaDocumentoFiscalVivoOuPendente)
{
    insere({80, 70, 8});
    insere({81, 71, 8});
    insere({82, 74, 8});
    // Sale 80 has an issued document with its key, and sale 81 has just a key still waiting for an
    // answer. Both must block the cancel, each with its own message.
    db().execRaw(QStringLiteral("update venda set tipofiscal = 'NFCE', ven_038 = '35261112345678000199650010000001231000001234' "
                                "where ven_001 = 80; update venda set nfce_chave_pendente = '35261112345678000199650010000001241000001235' "
                                "where ven_001 = 81"));
    auto f = abre();
    seleciona(*f, 80);
    f->btCancelarDelivery->click();
    // The expected text is built by the function that words this refusal, so the test follows a
    // change of wording and still requires the right fiscal type.
    fiscal::SituacaoFiscalVenda viva;
    viva.tipoFiscal = QStringLiteral("NFCE");
    EXPECT_EQ(mensagens(), QStringList{fiscal::textoDocumentoFiscalVivo(viva)});
    dialogos.clear();
    seleciona(*f, 81);
    f->btCancelarDelivery->click();
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("aguarda a resposta")));
    EXPECT_TRUE(modais().isEmpty());
    // Both refusals come before the supervisor's password is asked for, and leave the two sales in
    // process.
    EXPECT_EQ(linhas(QStringLiteral("select ven_001, sit_001 from venda where ven_001 in (80, 81) order by 1")), QStringLiteral("80|8;81|8"));
    // Without a fiscal document: the question, the supervisor, the justification, and the sale is cancelled.
    dialogos.clear();
    seleciona(*f, 82);
    dialogos.answer(core::MsgResult::Yes);
    // Answers are queued in the order the steps ask for them: the question, the password, the
    // justification. Ana lacks the cancel permission, so Sara's credentials are given.
    testsupport::respondeConfirmacaoSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Accepted); });
    f->btCancelarDelivery->click();
    EXPECT_EQ(modais(), (QStringList{QStringLiteral("core::TfrmConfirmacaoSenha"), QStringLiteral("core::TfrmMemo")}));
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Deseja cancelar esta venda?"), QStringLiteral("Venda cancelada com sucesso!")}));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 82")).toInt(), 2);
    EXPECT_EQ(ids(*f), (QList<int>{80, 81}));
}

// ---- the delivery app ----

TEST_F(ControleDelivery, PedidoDoAplicativoInformaSaidaEFinalizacao)
{
    for (const bool enderecoComApi : {false, true}) {
        SCOPED_TRACE(enderecoComApi);
        // Both rounds use orders 80 and 81, so the first round's rows are removed, the dependent
        // ones first.
        db().execRaw(QStringLiteral("delete from venda_pag_antecipado; delete from vendaitem; delete from venda"));
        dialogos.clear();
        FakeLumerio app;
        ligaApp(app, enderecoComApi);
        // Order 80 comes from the app, with its terminal and the number 123, while 81 was taken at
        // the till. Both have a coupon key, so finishing them only changes the situation and no
        // closing gets in the way.
        insere({80, 70, 8, 5, -1, true, QStringLiteral("LUMERIO"), 123, QStringLiteral("35261112345678000199650010000001231000001234")});
        insere({81, 71, 8, 5, -1, true, QStringLiteral("CAIXA1"), 0, QStringLiteral("35261112345678000199650010000001241000001235")});
        auto f = abre();
        ASSERT_TRUE(f->integracaoApp) << relato();
        EXPECT_EQ(app.chamadas("POST", QStringLiteral("admin/usuarios/login")).size(), 1);
        // A cancelled courier dialog and a phone order send nothing.
        seleciona(*f, 80);
        entregador(CAIO, false);
        f->btConfirmarSaida->click();
        seleciona(*f, 81);
        entregador(CAIO);
        f->btConfirmarSaida->click();
        // A cancelled exit and the confirmed exit of a till order have both happened by now, and
        // neither may have reached the server.
        EXPECT_TRUE(status(app).isEmpty());
        // The app's order confirmed in both dialogs: "E", then "F", with the token.
        seleciona(*f, 80);
        entregador(CAIO);
        f->btConfirmarSaida->click();
        f->tcStatus->setCurrentIndex(1);
        seleciona(*f, 80);
        finalizacao(0, false); // left
        f->btFinalizar->click();
        seleciona(*f, 80);
        finalizacao(CAIO);
        f->btFinalizar->click();
        seleciona(*f, 81);
        finalizacao(CAIO);
        f->btFinalizar->click();
        const QString bearer = QStringLiteral("Bearer ") + QString::fromLatin1(FakeLumerio::kToken);
        // Exactly two requests in this order: E for the exit and F for the finish. The finishing
        // dialog that was left, and order 81, must add nothing to the list.
        EXPECT_EQ(status(app), (QStringList{QStringLiteral("123=E|") + bearer, QStringLiteral("123=F|") + bearer}));
        EXPECT_EQ(linhas(QStringLiteral("select ven_001, sit_001 from venda order by 1")), QStringLiteral("80|1;81|1"));
        // The question appears once per order actually finished. The dialog that was left does not
        // ask it, so there are two and not three.
        EXPECT_EQ(mensagens(), QStringList(2, QStringLiteral("Confirmar a finalização da venda?"))) << relato();
    }
}

TEST_F(ControleDelivery, IntegracaoDesligadaOuLoginRecusadoNaoEnviaNada)
{
    FakeLumerio app;
    // The account holds the digest of another password, so the server refuses the login while the
    // integration itself is turned on.
    ligaApp(app, false, core::SaltPassword(QStringLiteral("outra"), QString::fromLatin1(FakeLumerio::kSal)));
    insere({80, 70, 8, 5, -1, true, QStringLiteral("LUMERIO"), 123});
    {
        auto f = abre();
        EXPECT_FALSE(f->integracaoApp);
        // The server's answer is shown unchanged, as an error. The desk still opens, and with
        // integracaoApp false the exit below is recorded locally.
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("{\"erro\":\"Usuário ou senha inválidos\"}")});
        ASSERT_EQ(dialogos.shown().size(), 1);
        EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
        seleciona(*f, 80);
        entregador(CAIO);
        f->btConfirmarSaida->click();
        EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 80")).toInt(), 6);
    }
    EXPECT_TRUE(status(app).isEmpty());
    // Off: no request at all.
    app.limpaChamadas();
    // The order went out in the first part, so it is put back to situation 8. Otherwise it would
    // not be in the tab the new desk opens on.
    db().execRaw(QStringLiteral("update empresas set utiliza_viviv = false where emp_001 = 10; update venda set sit_001 = 8 where ven_001 = 80"));
    dialogos.clear();
    auto f = abre();
    seleciona(*f, 80);
    entregador(CAIO);
    f->btConfirmarSaida->click();
    EXPECT_TRUE(app.chamadas().isEmpty());
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST_F(ControleDelivery, AtualizacaoRespondida201EhFalhaEMantemOEstadoLocal)
{
    FakeLumerio app;
    ligaApp(app);
    // Only PUT gets the scripted 201. Returning nullopt leaves the other requests to the fake's
    // normal answers, so the login succeeds and the integration is on.
    app.setRoteiro([](const testsupport::ChamadaLumerio &c) -> std::optional<testsupport::FakeHttpResponse> {
        if (c.metodo == "PUT")
            return testsupport::FakeHttpResponse::text(201, "{\"aviso\":\"criado\"}", "application/json");
        return std::nullopt;
    });
    insere({80, 70, 8, 5, -1, true, QStringLiteral("LUMERIO"), 123, QStringLiteral("35261112345678000199650010000001231000001234")});
    auto f = abre();
    ASSERT_TRUE(f->integracaoApp);
    seleciona(*f, 80);
    entregador(CAIO);
    f->btConfirmarSaida->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("{\"aviso\":\"criado\"}")});
    // The app's failure does not undo the exit. The situation is already 6 in the database, and
    // the user just sees the server's answer.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 80")).toInt(), 6);
    dialogos.clear();
    f->tcStatus->setCurrentIndex(1);
    seleciona(*f, 80);
    finalizacao(CAIO);
    f->btFinalizar->click();
    // At the finish, the same answer is shown under a heading that names the failed update, unlike
    // at the exit. The order is finished all the same.
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Confirmar a finalização da venda?"),
                                        QStringLiteral("Erro ao atualizar o status do pedido no LUMERIO!\r\n\r\nErro: {\"aviso\":\"criado\"}")}));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 80")).toInt(), 1);
    // One request for the exit and one for the finish: a failed update is not sent again.
    EXPECT_EQ(status(app).size(), 2);
    // Without internet the exit is only warned about.
    insere({81, 71, 8, 5, -1, true, QStringLiteral("LUMERIO"), 124});
    // The check is replaced while the desk is open, so the login has already been made and only
    // the status update meets the missing connection.
    f->verificaInternet = [] { return false; };
    f->tcStatus->setCurrentIndex(0);
    f->AtualizaLista();
    seleciona(*f, 81);
    dialogos.clear();
    entregador(CAIO);
    f->btConfirmarSaida->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não foi atualizada a saída no Lumerio. Verifique a conexão com a internet!")});
    // The count is still two, so without internet the desk warns and does not try the request.
    EXPECT_EQ(status(app).size(), 2);
}

} // namespace
