// The fiscal coupon console driven headless against the fake tax authority: the list and its sending
// status, the filters and the show rule, cancellation with the supervisor and the justification, the offline
// documents, printing and e-mail by kind, the queries, recovery and re-issue, the certificate warnings and the
// pending-NFC-e panel's presets.
#include "ApoioNFCeEmitida.h"
#include "ApoioSAT.h"
#include "core/DmPrincipal.h"
#include "core/RegistroTelas.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uEnvioEmail.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "core/uMemo.h"
#include "fiscal/GerarECF.h"
#include "fiscal/Telas.h"
#include "fiscal/GerarCFe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/untConstSAT.h"
#include "fiscal/uConsVendaSAT.h"
#include "fiscal/uInutilizacaoNFCe.h"
#include "testsupport/EcfRoteirizado.h"
#include "testsupport/PastaFonte.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/fakesat/FakeSat.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QDateEdit>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using apoio_nfce::arquivosEm;
using apoio_nfce::conteudo;
using apoio_nfce::ferramenta;
using apoio_nfce::respostaConsulta;
using fiscal::TfrmConsVendaSAT;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;

namespace {

// The first two ids are repeated as literals in the delete of SetUp; change them together.
const int kSupervisor = 5801, kSemPermissao = 5802, kCliente = 5803;
// A CF-e of the SAT in homologation.
const QString kChaveCFe = QStringLiteral("33240611222333000181599000040190000425123456");

// Fixture for the console tests. It adds cash sessions, a stock sector, a customer and two users
// to what the base class provides, and hands the recording printer to the SAT environment. The
// helpers below build sales in a known state, open a searched console and queue the answers of the
// cancellation dialogs.
class Console : public apoio_nfce::NFCeEmitida {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts below use its company.
        NFCeEmitida::SetUp();
        auto &db = testsupport::db();
        const core::Params e{{QStringLiteral("e"), empresa->empresa()}};
        // Two sessions in different situations: sales on session 1 can be cancelled, while a sale
        // on session 2 is refused because its cash desk is not open.
        db.exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao) values (1, :e, null, 4), "
                               "(2, :e, null, 7)"),
                e);
        db.exec(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao) values (1, :e, 'LOJA')"), e);
        // The doubled quote stores the name as JOANA D'ARC, which the filter test later searches
        // for.
        db.exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002) values (:c, :e, 'JOANA D''ARC')"),
                core::Params{{QStringLiteral("c"), kCliente}, {QStringLiteral("e"), empresa->empresa()}});
        // Removes users left by an earlier run, so the two inserts below cannot collide with them.
        db.exec(QStringLiteral("delete from usuarios where usu_001 in (5801, 5802)"));
        core::setIteracoesDigestSenha(1000);
        // Sara may cancel counter and table sales. Rui has no permission at all, so his correct
        // password still ends in a refusal.
        apoio::insere({kSupervisor, QStringLiteral("Sara"), QStringLiteral("SARA"), QStringLiteral("s3nh@"), true, 4, false,
                       {QStringLiteral("b_cancelamento_balcao"), QStringLiteral("b_cancelamento_mesa")}});
        apoio::insere({kSemPermissao, QStringLiteral("Rui"), QStringLiteral("RUI"), QStringLiteral("s3nh@"), true, 4, false, {}});
        // Global state read by the screens: the user that movements are booked under, and the
        // company name that opens the e-mail text.
        core::RecProj().iUsuario = kSupervisor;
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE TESTE");
        fiscal::ambienteSAT() = {};
        // The hook captures this fixture and returns a pointer to its printer, so it must not
        // outlive the test; TearDown clears it.
        fiscal::ambienteSAT().impressoraCaixa = [this] { return &impressora; };
        fiscal::ambienteSAT().configuraImpressora = [](const QString &) { return true; };
    }
    void TearDown() override
    {
        // Dropped before the base tears down, while the printer the hook points to still exists.
        fiscal::ambienteSAT() = {};
        NFCeEmitida::TearDown();
    }

    // A sale of the kind, issued (offline or not), on a cash session, with its cash entry, stock exit and
    // account debit.
    int vendaNoCaixa(bool contingencia, const QString &tipo = QStringLiteral("B"), int caixa = 1)
    {
        const int id = venda();
        emitida(id, contingencia);
        // The movements come after the issue, so the document is issued on the sale as venda()
        // left it, before its type and customer are changed.
        movimentos(id, tipo, caixa);
        return id;
    }
    // Books a sale in three ledgers, so that a cancellation has something to reverse: cash in (E),
    // stock out (S) and a customer debit (S). The cancellation must then add one row of the
    // opposite type to each, which the tests count. Sector 1 and the customer come from SetUp.
    void movimentos(int id, const QString &tipo, int caixa)
    {
        auto &db = testsupport::db();
        const core::Sessao s{empresa->empresa(), kSupervisor};
        db.exec(QStringLiteral("update venda set ven_024 = :t, cli_001 = :c where ven_001 = :v and emp_001 = :e"),
                core::Params{{QStringLiteral("t"), tipo},
                             {QStringLiteral("c"), kCliente},
                             {QStringLiteral("v"), id},
                             {QStringLiteral("e"), empresa->empresa()}});
        // The entry is 40.00, the same amount as the account debit below and the value each sale
        // adds to the console's total.
        core::InserirCaixaItem(db, s, caixa, empresa->formaDinheiro(), apoio_nfce::C("40.00"), QStringLiteral("E"), QString(),
                               id, 0, 0, false, QStringLiteral("V"), 0, 0);
        core::MovimentoProduto m;
        m.id_produto = produto;
        m.quantidade = core::Quantity::fromInt(1);
        m.tipo_mov = QStringLiteral("S");
        m.id_venda = id;
        // The stock exit names item 1 of the sale, so the sale from venda() needs an item with
        // that number.
        m.id_vendaitem = 1;
        m.id_setor_movimento = 1;
        core::InserirMovimentoProduto(db, s, m);
        core::MovimentoContaCliente d;
        d.id_empresa = empresa->empresa();
        d.id_cliente = kCliente;
        d.id_usuario = kSupervisor;
        d.valor = apoio_nfce::C("40.00");
        d.tipo_movimento = QStringLiteral("S");
        d.data = QDateTime::currentDateTime();
        d.id_venda = id;
        core::InserirMovimentoContaCliente(db, d);
    }
    // A sale with a fiscal document of another kind written directly.
    int vendaFiscal(const QString &tipofiscal, const QString &chave)
    {
        const int id = venda();
        // Kind, key and time are put straight into the row without any issuer, so no document file
        // exists for the sale until a test copies one. The coupon number is 77 for each sale made
        // here; the fiscal printer test relies on it.
        testsupport::db().exec(QStringLiteral("update venda set tipofiscal = :f, ven_038 = :k, ven_037 = localtimestamp, "
                                              "numero_cupom = 77 where ven_001 = :v and emp_001 = :e"),
                               core::Params{{QStringLiteral("f"), tipofiscal},
                                            {QStringLiteral("k"), chave},
                                            {QStringLiteral("v"), id},
                                            {QStringLiteral("e"), empresa->empresa()}});
        movimentos(id, QStringLiteral("B"), 1);
        return id;
    }

    // Opens a console already searched for one fiscal kind: 0 is SAT, 1 NFC-e and 2 ECF. The
    // window is not shown, because showing it moves the kind back to SAT.
    std::unique_ptr<TfrmConsVendaSAT> console(int tipoFiscal = 1)
    {
        auto f = std::make_unique<TfrmConsVendaSAT>();
        // The kind is set before the search, which reads the filters at that moment.
        f->rgFiltroTipoFiscal->button(tipoFiscal)->setChecked(true);
        f->btPesquisarClick();
        return f;
    }
    // Gives the row of a sale in the current list, or -1 when it is not listed. Rows can move
    // after a search, so callers ask again each time.
    static int linhaDe(const TfrmConsVendaSAT &f, int id)
    {
        for (int i = 0; i < f.linhas().size(); ++i)
            if (f.linhas()[i].id_venda == id)
                return i;
        return -1;
    }
    // Column 9 holds the sending status. The sale must be listed: row -1 has no item to read.
    static QString statusNaGrade(const TfrmConsVendaSAT &f, int id) { return f.grVendas->item(linhaDe(f, id), 9)->text(); }

    // The supervisor's confirmation and the justification, as typed.
    void confirma(const QString &login, const QString &justificativa)
    {
        // Call this before the click that opens the dialogs, because it just queues answers in the
        // order they will be asked. The texts are captured by value, since the handlers run after
        // this method has returned.
        dialogos.answerDialog([login](QDialog *d) {
            auto *s = static_cast<core::TfrmConfirmacaoSenha *>(d);
            s->edUsuario->setText(login);
            s->edSenha->setText(QStringLiteral("s3nh@"));
            s->btConfirma->click();
            // A refused login leaves the dialog open. Cancelling closes it, so the cancellation
            // can go on to its refusal.
            if (s->isVisible())
                s->btCancelar->click();
            return s->result();
        });
        // A null text means that no justification dialog is expected, as with Rui, who is stopped
        // at the password. An empty but non-null text would still queue the second answer.
        if (justificativa.isNull())
            return;
        dialogos.answerDialog([justificativa](QDialog *d) {
            auto *m = static_cast<core::TfrmMemo *>(d);
            EXPECT_EQ(m->windowTitle(), QStringLiteral("Justificativa para cancelamento de Venda"));
            // The suggested text is the one for counter sales, so this helper fits sales of type B
            // when a justification is given.
            EXPECT_EQ(m->Memo1->toPlainText(), QStringLiteral("Cancelamento da Nota de Balcao"));
            m->Memo1->setPlainText(justificativa);
            m->btConfirma->click();
            return m->result();
        });
    }
    // Reads the first field of the first row as text, or an empty string when no row matches. The
    // statement must use both :v and :e, since both are bound. For a null check, the callers let
    // SQL turn the null into a letter.
    QString valorSql(const QString &sql, int id)
    {
        core::Result r = testsupport::db().exec(sql, core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
        return r.isEmpty() ? QString() : r.field(0, 0).asString();
    }
};

TEST_F(Console, StatusDeEnvioPelasRegrasEPeloRelogioDoBanco)
{
    // Five sales, one for each outcome: issued online, offline and recent, offline past the limit,
    // offline at exactly the limit, and offline but already sent.
    const int normal = vendaNoCaixa(false), pendente = vendaNoCaixa(true), vencida = vendaNoCaixa(true),
              exata = vendaNoCaixa(true), enviada = vendaNoCaixa(true);
    auto &db = testsupport::db();
    db.exec(QStringLiteral("update venda set ven_037 = localtimestamp - interval '25 hours' where ven_001 = :v"),
            core::Params{{QStringLiteral("v"), vencida}});
    db.exec(QStringLiteral("update venda set nfce_contingencia_enviada = true where ven_001 = :v"),
            core::Params{{QStringLiteral("v"), enviada}});
    // Exactly 24.0 hours by the database's clock: inside one transaction the clock stands still.
    core::Transaction t(db);
    // The update and the search below see the same time, so the age is 24.0 hours to the last
    // digit. Outside the transaction the search would run a moment later and find the document
    // expired.
    db.exec(QStringLiteral("update venda set ven_037 = localtimestamp - interval '24 hours' where ven_001 = :v"),
            core::Params{{QStringLiteral("v"), exata}});
    auto f = std::make_unique<TfrmConsVendaSAT>();
    // A document dated 25 hours ago lies on an earlier day, so the search has to begin before
    // today.
    f->dtpDataInicial->setDate(QDate::currentDate().addDays(-3));
    f->btPesquisarClick();
    // Less than 24 hours gives 3 and more gives 4. Exactly 24 is neither and gives 0 with a blank
    // text. A document marked as sent gives 2 whether it was issued online or offline.
    const struct {
        int id, status;
        const char *texto;
    } casos[] = {{normal, 2, "ENVIADA"}, {pendente, 3, "NÃO ENVIADA"}, {vencida, 4, "PRAZO VENCIDO"},
                 {exata, 0, ""},         {enviada, 2, "ENVIADA"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.id);
        const int i = linhaDe(*f, c.id);
        // Stops here when the sale is missing, since -1 would be used as an index below.
        ASSERT_GE(i, 0);
        EXPECT_EQ(f->linhas()[i].status_envio_sefaz, c.status);
        EXPECT_EQ(f->grVendas->item(i, 9)->text(), QString::fromUtf8(c.texto));
    }
    EXPECT_EQ(f->linhas().size(), 5);
    // Five sales of 40.00 make 200,00, including the expired one and the one without a status.
    EXPECT_EQ(f->lblValorTotal->text(), QStringLiteral("Valor Total: R$ 200,00"));
    // "Prazo Vencido" selects every unsent offline document, whatever its age.
    f->rgFiltroSituacao->button(4)->setChecked(true);
    f->btPesquisarClick();
    QList<int> ids;
    for (const auto &l : f->linhas())
        ids << l.id_venda;
    // The order of the list is not under test, so the ids are sorted. The expected list is in
    // creation order, which is ascending.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{pendente, vencida, exata}));
}

TEST_F(Console, FiltrosComValoresLigadosEKindsFiscais)
{
    // One counter sale and one table sale, so that the sale type filter has something to separate.
    const int a = vendaNoCaixa(false), b = vendaNoCaixa(false, QStringLiteral("M"));
    const int sat = vendaFiscal(QStringLiteral("SAT"), kChaveCFe), ecf = vendaFiscal(QStringLiteral("ECF"), QStringLiteral("000123"));
    auto f = console();
    // Four sales exist, but the console lists NFC-e, so the SAT and ECF ones stay out.
    EXPECT_EQ(f->linhas().size(), 2);
    // The customer's name with a quote in it is a value, not SQL.
    f->edNomeCliente->setText(QStringLiteral("D'ARC"));
    f->btPesquisarClick();
    // Both NFC-e belong to the same customer, so a matching name keeps the two rows. The stored
    // name is in capitals, and the lower-case search further down finds nothing.
    EXPECT_EQ(f->linhas().size(), 2);
    EXPECT_EQ(f->linhas()[0].nome_cliente, QStringLiteral("JOANA D'ARC"));
    f->edNomeCliente->setText(QStringLiteral("d'arc")); // case-sensitive
    f->btPesquisarClick();
    EXPECT_TRUE(f->linhas().isEmpty());
    f->edNomeCliente->clear();
    f->rgFiltroTipo->button(1)->setChecked(true); // Mesa
    f->btPesquisarClick();
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->linhas()[0].id_venda, b);
    EXPECT_EQ(f->linhas()[0].tipo_venda, QStringLiteral("Mesa"));
    // Back to every sale type before the coupon number is tried. Otherwise the table filter would
    // hide sale a, which is a counter sale.
    f->rgFiltroTipo->button(0)->setChecked(true);
    // The number is taken from the database because it was drawn during the issue.
    f->edCupom->setText(QString::number(linhaVenda(a).field(0, QStringLiteral("numero_cupom")).asInt()));
    f->btPesquisarClick();
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->linhas()[0].id_venda, a);
    // The series is shown with three digits, so series 1 reads 001.
    EXPECT_EQ(f->linhas()[0].serie, QStringLiteral("%1").arg(serie, 3, 10, QLatin1Char('0')));
    f->edCupom->clear();
    // The coupon field is cleared first, as the filters add up and the number belongs to an NFC-e.
    f->rgFiltroTipoFiscal->button(0)->setChecked(true);
    f->btPesquisarClick();
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->linhas()[0].id_venda, sat);
    // A SAT coupon counts as sent although nothing was sent to the authority in this test.
    EXPECT_EQ(f->linhas()[0].status_envio_sefaz, 2);
    f->rgFiltroTipoFiscal->button(2)->setChecked(true);
    f->btPesquisarClick();
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->linhas()[0].id_venda, ecf);
    // A coupon of the fiscal printer has no sending status, which the grid says in words instead
    // of leaving the cell blank.
    EXPECT_EQ(statusNaGrade(*f, ecf), QStringLiteral("NÃO SE APLICA"));
}

TEST_F(Console, AoMostrarPesquisaEPoeOTipoFiscalEmSAT)
{
    const int pendente = vendaNoCaixa(true);
    // The registry of screens is global, so it is emptied before the registration and again once
    // the window exists. Other tests then start without these entries.
    core::limpaRegistroTelas();
    fiscal::registraTelas();
    // The presets a caller passes when opening the console for pending NFC-e: start date, NFC-e
    // kind, situation 3 (not sent) and a search at once.
    core::ArgumentosTela args;
    args.extras.insert(QStringLiteral("dataInicial"), core::agora().date().addMonths(-60));
    args.extras.insert(QStringLiteral("filtroTipoFiscal"), 1);
    args.extras.insert(QStringLiteral("filtroSituacao"), 3);
    args.extras.insert(QStringLiteral("pesquisar"), true);
    // The caller owns the created window; the smart pointer destroys it at the end of the test.
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TfrmConsVendaSAT"), args));
    core::limpaRegistroTelas();
    auto *f = qobject_cast<TfrmConsVendaSAT *>(d.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->dtpDataInicial->date(), core::agora().date().addMonths(-60));
    EXPECT_EQ(f->rgFiltroSituacao->checkedId(), 3);
    // The search has already run before the window is shown, as asked for by the "pesquisar"
    // preset.
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_TRUE(f->btEnviarContingencia->isEnabled());
    f->show();
    // The pending NFC-e stay listed while the fiscal kind shows SAT and the send button waits for NFCe.
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->linhas()[0].id_venda, pendente);
    EXPECT_EQ(f->rgFiltroTipoFiscal->checkedId(), 0);
    // Sending depends on the kind selected, not on the rows listed: the pending NFC-e is still
    // there, yet the button is off until NFC-e is selected again.
    EXPECT_FALSE(f->btEnviarContingencia->isEnabled());
    // A click goes through the same signals as a user's choice, without a new search.
    f->rgFiltroTipoFiscal->button(1)->click();
    EXPECT_TRUE(f->btEnviarContingencia->isEnabled());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Consulta de vendas Fiscais"));
}

TEST_F(Console, CancelamentoDaNFCePeloSupervisorComJustificativaDe15)
{
    const int id = vendaNoCaixa(false);
    // The key is read from the sale after the issue, to be compared with the console and with the
    // event received.
    const QString chave = linhaVenda(id).field(0, QStringLiteral("ven_038")).asString();
    auto f = console();
    f->selecionaLinha(linhaDe(*f, id));
    EXPECT_EQ(f->edChaveAcesso->text(), chave);
    // Without the outer blanks the text has exactly 15 characters: 7 + 1 + 3 + 1 + 3. That is
    // accepted, while the refusal test uses 14. With the blanks counted it would be 19, so the two
    // tests together fix both the trimming and the limit.
    confirma(QStringLiteral("SARA"), QStringLiteral("  Cliente sem $$$  "));
    f->btCancelarCupom->click();
    const QList<FakeSefaz::EventoRegistrado> ev = sefaz->eventos();
    // One event must have arrived; its protocol is used below. The dialogs' messages are printed
    // on failure because a refusal shows up there.
    ASSERT_EQ(ev.size(), 1) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ev[0].chave, chave);
    // The protocol of the cancellation event, not the one of the authorisation, is stored as the
    // cancellation reference.
    EXPECT_EQ(valorSql(QStringLiteral("select ven_034 from venda where ven_001 = :v and emp_001 = :e"), id), ev[0].nProt);
    EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("2"));
    // The sale records who confirmed the cancellation.
    EXPECT_EQ(valorSql(QStringLiteral("select usu_001_2 from venda where ven_001 = :v and emp_001 = :e"), id),
              QString::number(kSupervisor));
    // Cash, stock and account reversed.
    EXPECT_EQ(valorSql(QStringLiteral("select count(*) from caixaitem where id_venda = :v and id_empresa = :e and tipo_movimento = 'S'"), id),
              QStringLiteral("1"));
    // The sale's own stock row is of type S, so a row of type E can only be the reversal. The cash
    // check above and the account check below work in the same way.
    EXPECT_EQ(valorSql(QStringLiteral("select count(*) from movimentoestoque where id_venda = :v and id_empresa = :e and tipo_movimento = 'E'"), id),
              QStringLiteral("1"));
    EXPECT_EQ(valorSql(QStringLiteral("select count(*) from movimentocontacliente where id_venda = :v and id_empresa = :e "
                                      "and tipo_movimento = 'E'"),
                       id),
              QStringLiteral("1"));
    const QStringList canc = arquivosEm(pastaNFCe(QStringLiteral("NFCeCancelamento")), QStringLiteral("*.xml"));
    ASSERT_EQ(canc.size(), 1);
    // The event file goes into a folder for the month, such as NFCeCancelamento/202406/.
    EXPECT_TRUE(canc[0].contains(QStringLiteral("/NFCeCancelamento/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMM")) +
                                 QLatin1Char('/')));
    EXPECT_TRUE(dialogos.messages().contains(QStringLiteral("Venda cancelada com sucesso!")));
    // Refreshed: cancelled, in red.
    const int i = linhaDe(*f, id);
    // The list was searched again by the cancellation, so the row has to be looked up anew before
    // its cells are read.
    ASSERT_GE(i, 0);
    EXPECT_EQ(f->grVendas->item(i, 9)->text(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(f->grVendas->item(i, 0)->background().color(), QColor(255, 200, 200));
    // The cancelled sale remains selected after the refresh, and its details show the protocol
    // just stored.
    EXPECT_EQ(f->edChaveCancelamento->text(), ev[0].nProt);
}

TEST_F(Console, EventoForaDoPrazoCancelaERecusaNaoGravaNada)
{
    // 155 is a cancellation accepted after the deadline and counts as done. 573 is a rejection for
    // a duplicate event and must leave the sale as it was.
    const struct {
        int cStat;
        bool cancela;
    } casos[] = {{155, true}, {573, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cStat);
        const int id = vendaNoCaixa(false);
        // The scenario is set after the sale is issued, so it touches the cancellation alone.
        FakeSefaz::Cenario cen;
        cen.cStatEvento = c.cStat;
        sefaz->setCenario(cen);
        auto f = console();
        f->selecionaLinha(linhaDe(*f, id));
        // Cleared before the answers are queued, so the messages counted below belong to this
        // click.
        dialogos.clear();
        confirma(QStringLiteral("SARA"), QStringLiteral("Cliente desistiu da compra"));
        f->btCancelarCupom->click();
        // The null is turned into N or S, so that an unset reference is told apart from a stored
        // text.
        EXPECT_EQ(valorSql(QStringLiteral("select case when ven_034 is null then 'N' else 'S' end from venda "
                                          "where ven_001 = :v and emp_001 = :e"),
                           id),
                  c.cancela ? QStringLiteral("S") : QStringLiteral("N"));
        EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id),
                  c.cancela ? QStringLiteral("2") : QStringLiteral("1"));
        if (!c.cancela) {
            // The rejection is the single message: no success text follows it.
            ASSERT_EQ(dialogos.messages().size(), 1);
            EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Código erro NFCe: 573\r\n")))
                << dialogos.messages()[0].toStdString();
        }
        // The default scenario is restored, because the next round issues a new sale first.
        sefaz->setCenario({});
    }
}

TEST_F(Console, CancelarNFCeOfflineNaoEnviadaGuardaOArquivoEPedeInutilizacao)
{
    const int id = vendaNoCaixa(true);
    const QString chave = linhaVenda(id).field(0, QStringLiteral("ven_038")).asString();
    const int numero = linhaVenda(id).field(0, QStringLiteral("numero_cupom")).asInt();
    // Offline files are kept by month, as in NFCeContingencia/202406/.
    const QString pasta = pastaNFCe(QStringLiteral("NFCeContingencia/")) + core::agora().toString(QStringLiteral("yyyyMM"));
    // The signed bytes are read before the cancellation, which moves the file. They must be
    // unchanged in the new place.
    const QByteArray assinado = conteudo(pasta + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml"));
    // An empty read would make the comparison below pass with two missing files.
    ASSERT_FALSE(assinado.isEmpty());
    auto f = console();
    f->selecionaLinha(linhaDe(*f, id));
    confirma(QStringLiteral("SARA"), QStringLiteral("Cliente desistiu da compra"));
    f->btCancelarCupom->click();
    // Neither the offline issue nor this cancellation contacts the authority: it never received
    // the document, so there is nothing there to cancel.
    EXPECT_TRUE(sefaz->requests().isEmpty());
    EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("2"));
    // The file must leave the month folder and appear under Descartadas, out of the place where
    // the signed documents wait.
    EXPECT_FALSE(QFile::exists(pasta + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml")));
    const QString guardado = pasta + QStringLiteral("/Descartadas/") + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(conteudo(guardado), assinado);
    // The last message gives the user what is needed next: that the number was never sent, which
    // option makes it void, the number itself and where the file was kept.
    const QString aviso = dialogos.messages().last();
    EXPECT_TRUE(aviso.contains(QStringLiteral("nunca foi enviada à SEFAZ"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("\"Inutilização de NFCe\"")));
    EXPECT_TRUE(aviso.contains(QString::number(numero)));
    EXPECT_TRUE(aviso.contains(guardado));
    EXPECT_EQ(valorSql(QStringLiteral("select status_nfce from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("CA"));
    // Cancelled, it is never offered for sending again.
    int tentadas = -1;
    // The rows are taken from the refreshed console, so they already carry the cancellation.
    QVector<fiscal::LinhaNFCeContingencia> linhas;
    for (const auto &l : f->linhas())
        linhas << fiscal::LinhaNFCeContingencia{l.id_venda, l.chave_acesso, l.sat_cancelado, l.status_envio_sefaz};
    EXPECT_TRUE(f->EnviaNFCeContingencia(linhas, tentadas));
    // The counter starts at -1, so 0 proves that the call set it. Having nothing to send is a
    // success, not an error.
    EXPECT_EQ(tentadas, 0);
}

TEST_F(Console, RecusasDoCancelamento)
{
    // One sale for each reason to refuse: already cancelled, cash session 2, unknown type X, user
    // without permission, and a justification that is too short.
    const int cancelada = vendaNoCaixa(false), fechado = vendaNoCaixa(false, QStringLiteral("B"), 2),
              outroTipo = vendaNoCaixa(false, QStringLiteral("X")), recusado = vendaNoCaixa(false),
              curta = vendaNoCaixa(false);
    // Marked as cancelled straight in the database, without movements being reversed or an event
    // sent.
    testsupport::db().exec(QStringLiteral("update venda set sit_001 = 2 where ven_001 = :v"), core::Params{{QStringLiteral("v"), cancelada}});
    // An empty login means that the refusal comes before any password is asked, so nothing is
    // queued. The last text has 14 characters once trimmed, one fewer than the accepted one: 7 + 1
    // + 3 + 1 + 2.
    const struct {
        int id;
        QString login, justificativa;
        const char *mensagem;
    } casos[] = {
        {cancelada, {}, {}, "Este cupom já foi cancelado!"},
        {fechado, {}, {}, "O caixa dessa venda não encontra-se aberto!"},
        {outroTipo, {}, {}, "Sem permissão para cancelar esse tipo de venda!"},
        {recusado, QStringLiteral("RUI"), {}, "Usuário Rui não permitido!"},
        {curta, QStringLiteral("SARA"), QStringLiteral("  Cliente sem $$  "), "É necessário uma justificativa com  mais 15 caracteres!"},
    };
    auto f = console();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Searched and selected again in each round, as the console is shared by the cases.
        f->btPesquisarClick();
        f->selecionaLinha(linhaDe(*f, c.id));
        dialogos.clear();
        if (!c.login.isEmpty())
            confirma(c.login, c.justificativa);
        f->btCancelarCupom->click();
        const QString mensagens = dialogos.messages().join(QLatin1Char('|'));
        // The text is looked for inside the joined messages, since other messages may accompany
        // it.
        EXPECT_TRUE(mensagens.contains(QString::fromUtf8(c.mensagem))) << mensagens.toStdString();
        EXPECT_FALSE(mensagens.contains(QStringLiteral("Venda cancelada com sucesso!")));
    }
    EXPECT_TRUE(sefaz->eventos().isEmpty());
    // The first sale is left out because the test itself gave it situation 2. The other four must
    // still be active.
    for (int id : {fechado, outroTipo, recusado, curta})
        EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("1"));
}

TEST_F(Console, BotaoDeContingenciaEnviaSoAsPendentes)
{
    const int pendente = vendaNoCaixa(true), vencida = vendaNoCaixa(true);
    // Issued online, so it takes the first place in the list of authorised documents and the one
    // sent by the button takes the second.
    vendaNoCaixa(false);
    testsupport::db().exec(QStringLiteral("update venda set ven_037 = localtimestamp - interval '30 hours' where ven_001 = :v"),
                           core::Params{{QStringLiteral("v"), vencida}});
    auto f = std::make_unique<TfrmConsVendaSAT>();
    // The document of 30 hours ago lies on an earlier day and would be missed by a search from
    // today.
    f->dtpDataInicial->setDate(QDate::currentDate().addDays(-3));
    f->btPesquisarClick();
    // Answers the confirmation asked before the sending begins.
    dialogos.answer(core::MsgResult::Yes);
    f->btEnviarContingencia->click();
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Confirma o envio das NFCe's em contingência à SEFAZ?"),
                                                QStringLiteral("Notas enviadas à SEFAZ!")}));
    // The one issued normally, then the pending one; not the one past the 24 hours.
    ASSERT_EQ(sefaz->autorizadas().size(), 2);
    // The key sent is the one the sale already had: an offline document is transmitted as it was
    // signed, not issued anew.
    EXPECT_EQ(sefaz->autorizadas()[1].chave, linhaVenda(pendente).field(0, QStringLiteral("ven_038")).asString());
    // Read from the same console without a new search by the test, so the button has to refresh
    // the grid itself.
    EXPECT_EQ(statusNaGrade(*f, pendente), QStringLiteral("ENVIADA"));
    EXPECT_EQ(statusNaGrade(*f, vencida), QStringLiteral("PRAZO VENCIDO"));
    // One run with something to send leaves one transmission log.
    EXPECT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt")).size(), 1);

    // Nothing pending now.
    for (const QString &l : arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt")))
        QFile::remove(l);
    // The earlier log has been deleted, so any log found from here on comes from this second run.
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->btEnviarContingencia->click();
    // The confirmation is asked before the pending documents are counted, so the notice is the
    // second message. value(1) gives an empty text when it is missing, instead of failing on the
    // index.
    EXPECT_EQ(dialogos.messages().value(1), QStringLiteral("Nenhuma nota pendente para envio com esses critérios de busca!"));
    EXPECT_EQ(dialogos.messages().size(), 2);
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeContingencia")), QStringLiteral("log_transmissao*.txt")).isEmpty());
    // The expired document is still listed, yet it was neither tried nor counted as pending.
    EXPECT_EQ(sefaz->autorizadas().size(), 2);
}

TEST_F(Console, ImpressaoPorTipo)
{
    const int nfce = vendaNoCaixa(false);
    const int sat = vendaFiscal(QStringLiteral("SAT"), kChaveCFe);
    const int ecf = vendaFiscal(QStringLiteral("ECF"), QStringLiteral("000123"));
    // Forgets whatever was printed while the sales were made, so the counts below start from zero.
    impressora.impressoes.clear();
    {
        auto f = console(0);
        f->selecionaLinha(linhaDe(*f, sat));
        f->btImprimirClick();
        // A SAT coupon is printed from its XML file, not from the sale row, so without the file
        // there is nothing to print.
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não foi possível encontrar o arquivo do CFe!")});
        // CF-e files are kept by year and month in nested folders, such as CFeVenda/2024/06,
        // unlike the single 202406 folder of the NFC-e.
        const QString pasta = this->pasta.caminho() + QStringLiteral("/CFeVenda/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM"));
        QDir().mkpath(pasta);
        // The file is found by name: CFe, the key, then .xml. The folder must exist first, since
        // the copy does not create it.
        ASSERT_TRUE(QFile::copy(testsupport::pastaFonte() + QStringLiteral("/fiscal/tests/data/cfe-venda.xml"),
                                pasta + QStringLiteral("/CFe") + kChaveCFe + QStringLiteral(".xml")));
        dialogos.clear();
        f->btImprimirClick();
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(impressora.impressoes.size(), 1);
        // The number comes from the coupon document; the number written in the sale row is 77.
        EXPECT_TRUE(impressora.impressoes[0].linhas.join(QLatin1Char('\n')).contains(QStringLiteral("000042")));
    }
    {
        auto f = console(1);
        f->selecionaLinha(linhaDe(*f, nfce));
        dialogos.clear();
        f->btImprimirClick();
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
        // The printer is the same for the whole test, so the NFC-e is the second print, at index
        // 1.
        ASSERT_EQ(impressora.impressoes.size(), 2);
        const int numero = linhaVenda(nfce).field(0, QStringLiteral("numero_cupom")).asInt();
        // The number is padded to nine digits and the series is not: number 5 of series 1 prints
        // as "000000005 Série 1".
        EXPECT_TRUE(impressora.impressoes[1].linhas.join(QLatin1Char('\n'))
                        .contains(QStringLiteral("NFC-e nº %1 Série %2").arg(numero, 9, 10, QLatin1Char('0')).arg(serie)));
    }
    {
        auto f = console(2);
        f->selecionaLinha(linhaDe(*f, ecf));
        dialogos.clear();
        f->btImprimirClick();
        // Selecting the row is allowed, but a coupon of the fiscal printer cannot be printed again
        // from here.
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Opção disponível apenas para SAT, NFCE ou MFE!")});
    }
}

// In report mode with no cash-desk printer on the terminal, the CF-e extract and the NFC-e DANFE printed from
// their previews say which setting names the printer.
TEST_F(Console, ImpressaoGraficaSemImpressoraDoCaixaNomeiaAConfiguracao)
{
    const int nfce = vendaNoCaixa(false);
    const int sat = vendaFiscal(QStringLiteral("SAT"), kChaveCFe);
    // The CF-e file has to be in its month folder, or the SAT case would stop at the missing file
    // before reaching the printer.
    const QString pastaCFe = pasta.caminho() + QStringLiteral("/CFeVenda/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM"));
    QDir().mkpath(pastaCFe);
    ASSERT_TRUE(QFile::copy(testsupport::pastaFonte() + QStringLiteral("/fiscal/tests/data/cfe-venda.xml"),
                            pastaCFe + QStringLiteral("/CFe") + kChaveCFe + QStringLiteral(".xml")));
    // Report mode with an empty printer name: both are needed, as the message under test concerns
    // this combination.
    settings_print::chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    settings_print::chaves::CAMIMPCAIXA.gravar(QString());
    // Each document is opened under its own kind, because the console lists one kind at a time.
    const struct {
        const char *documento;
        int id, tipoFiscal;
    } casos[] = {{"extrato do CF-e", sat, 0}, {"DANFE da NFC-e", nfce, 1}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.documento);
        auto f = console(c.tipoFiscal);
        f->selecionaLinha(linhaDe(*f, c.id));
        // A new target for each document, so its job list starts empty.
        testsupport::RecordingPrintTarget alvo;
        alvo.semImpressoraPadrao = true; // whatever printers this machine has
        dialogos.clear();
        // Presses print in the preview; without that there would be no job to look at.
        dialogos.answerPreviewPrinting();
        f->btImprimirClick();
        ASSERT_EQ(alvo.jobs.size(), 1);
        // The job reaches the target without a printer name, and the user is then told which
        // setting to fill in.
        EXPECT_TRUE(alvo.jobs[0].job.printerName.isEmpty());
        ASSERT_EQ(dialogos.messages().size(), 1) << dialogos.messages().join(QLatin1Char('|')).toStdString();
        const QString m = dialogos.messages()[0];
        EXPECT_TRUE(m.startsWith(QStringLiteral("A impressora do caixa não está configurada"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\"Impressoras\", na linha \"Caixa\""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("(configuração CAMIMPCAIXA)"))) << m.toStdString();
    }
}

TEST_F(Console, EmailComOPdfDoCupomApagadoDepois)
{
    const int nfce = vendaNoCaixa(false);
    const int sat = vendaFiscal(QStringLiteral("SAT"), kChaveCFe);
    const QString pastaCFe = pasta.caminho() + QStringLiteral("/CFeVenda/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM"));
    QDir().mkpath(pastaCFe);
    ASSERT_TRUE(QFile::copy(testsupport::pastaFonte() + QStringLiteral("/fiscal/tests/data/cfe-venda.xml"),
                            pastaCFe + QStringLiteral("/CFe") + kChaveCFe + QStringLiteral(".xml")));
    // The same path serves both kinds, so the attachment of the first case must be gone before the
    // second one is written.
    const QString anexo = pasta.caminho() + QStringLiteral("/tmp/cupom.pdf");
    const struct {
        int id, tipoFiscal;
        QString chave;
    } casos[] = {{nfce, 1, linhaVenda(nfce).field(0, QStringLiteral("ven_038")).asString()}, {sat, 0, kChaveCFe}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.id);
        auto f = console(c.tipoFiscal);
        f->selecionaLinha(linhaDe(*f, c.id));
        // Read before the dialog opens, because the expected message text contains it.
        const int numero = f->linhas()[linhaDe(*f, c.id)].nro_cupom;
        bool aberto = false;
        dialogos.clear();
        // Capturing by reference works here: the click below returns after the dialog has ended,
        // so the locals are still alive.
        dialogos.answerDialog([&](QDialog *d) {
            auto *e = qobject_cast<core::TfrmEnvioEmail *>(d);
            EXPECT_TRUE(e);
            // Another kind of dialog is rejected at once, as its fields could not be read.
            if (!e)
                return int(QDialog::Rejected);
            aberto = true;
            EXPECT_TRUE(e->edDestinatario->text().isEmpty());
            EXPECT_EQ(e->edAssunto->text(), QStringLiteral("Envio de cupom fiscal"));
            EXPECT_EQ(e->meMensagem->toPlainText(),
                      QStringLiteral("RESTAURANTE TESTE\n\nSegue anexo o arquivo de cupom fiscal referente à venda %1\n\n"
                                     "Mensagem automática, não responda a este email")
                          .arg(numero));
            EXPECT_EQ(e->cdsAnexos().size(), 1);
            EXPECT_EQ(QFileInfo(e->cdsAnexos().value(0).caminho).absoluteFilePath(), QFileInfo(anexo).absoluteFilePath());
            // The message carries just the coupon; the user cannot add a second attachment.
            EXPECT_FALSE(e->btAdicionarAnexo->isEnabled());
            QByteArray texto;
            // The PDF is read while the dialog is open, since it is deleted once the dialog
            // closes.
            EXPECT_EQ(ferramenta(QStringLiteral("pdftotext"), {anexo, QStringLiteral("-")}, &texto), 0);
            // Blanks are removed first, because the key may be printed in groups of digits.
            EXPECT_TRUE(QString::fromUtf8(texto).remove(QRegularExpression(QStringLiteral("\\s"))).contains(c.chave))
                << texto.constData();
            // Rejecting sends nothing, and the temporary PDF has to be removed in this case too.
            return int(QDialog::Rejected);
        });
        f->btEnviarEmail->click();
        // The checks live inside the handler, so this proves that it ran.
        EXPECT_TRUE(aberto) << dialogos.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QFile::exists(anexo));
    }
    // Without the CF-e file, and a kind without a document to send.
    QFile::remove(pastaCFe + QStringLiteral("/CFe") + kChaveCFe + QStringLiteral(".xml"));
    // The row is still listed after its file was deleted, so the missing file is noticed when the
    // e-mail is asked for and not before.
    auto f = console(0);
    f->selecionaLinha(linhaDe(*f, sat));
    dialogos.clear();
    f->btEnviarEmail->click();
    // (the set-up may warn about the test certificate's expiry first)
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Não foi possível encontrar o arquivo do CFe!"));
    const int ecf = vendaFiscal(QStringLiteral("ECF"), QStringLiteral("000123"));
    auto g = console(2);
    g->selecionaLinha(linhaDe(*g, ecf));
    dialogos.clear();
    g->btEnviarEmail->click();
    // This text ends with a full stop, while the one for printing ends with an exclamation mark.
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Opção disponível apenas para SAT, NFCE ou MFE."));
}

// The protocol query by key answered per key: 100 with its protocol (of the document whose digest is `digest`) for
// `autorizada`, `outra` for any other.
FakeSefaz::Handler consultaPorChave(const QString &autorizada, const QString &digest,
                                    const std::function<testsupport::FakeHttpResponse()> &outra)
{
    // The values are copied into the handler, which is called long after this function has
    // returned.
    return [autorizada, digest, outra](const FakeHttpRequest &r) {
        // The key is taken from the request body, so two queries in one operation can get
        // different answers.
        if (QString::fromLatin1(FakeSefaz::valorTag(r.body, "chNFe")) == autorizada)
            return respostaConsulta(100, QStringLiteral("Autorizado o uso da NF-e"), autorizada, digest);
        return outra();
    };
}

// A key like `chave` with another numeric code (and its check digit).
QString outraChave(const QString &chave, const QString &codigo)
{
    // The first 43 digits are kept, the 8 from index 35 are replaced and the last digit is worked
    // out again. The code must have 8 digits to keep the length at 44. Series and number lie
    // before index 35 and do not change.
    QString k = chave.left(43);
    k.replace(35, 8, codigo);
    return k + QString::number(FakeSefaz::digitoChave(k));
}

TEST_F(Console, ConsultasPorArquivoEPorChave)
{
    const int id = vendaNoCaixa(false);
    const QString chave = linhaVenda(id).field(0, QStringLiteral("ven_038")).asString();
    core::TDmPrincipal dm;
    // The main data module is reached through a global pointer to this local object, so the
    // pointer is taken back once the status window has been checked.
    core::setDmPrincipal(&dm);
    auto f = console();
    f->selecionaLinha(linhaDe(*f, id));
    dialogos.clear();
    // Queries by the key of the selected row, without needing the XML file.
    f->ConsultarNFCeCHAVE1->trigger();
    // The status window showed the query and went away at the end.
    ASSERT_TRUE(dm.frmStatus());
    // The label keeps its last text after the window is hidden, which shows that the window was
    // used.
    EXPECT_EQ(dm.lblStatus()->text(), QStringLiteral("Consultando NFe..."));
    EXPECT_FALSE(dm.frmStatus()->isVisible());
    core::setDmPrincipal(nullptr);
    const QStringList linhas = dialogos.messages().last().split(QStringLiteral("\r\n"));
    // The answer is one message of ten lines; the number is checked first because the lines are
    // then read by index.
    ASSERT_EQ(linhas.size(), 10) << dialogos.messages().last().toStdString();
    EXPECT_EQ(linhas[0], QStringLiteral("Consulta situação da Nota nr. %1").arg(f->linhas()[linhaDe(*f, id)].nro_cupom));
    EXPECT_EQ(linhas[1], QStringLiteral("UF: 35"));
    EXPECT_EQ(linhas[2], QStringLiteral("Ambiente: HOMOLOGAÇÃO"));
    EXPECT_EQ(linhas[3], QStringLiteral("Status: 100"));
    EXPECT_EQ(linhas[4], QString(36, QLatin1Char('-')));
    EXPECT_EQ(linhas[5], QStringLiteral("Chave de Acesso: ") + chave);
    EXPECT_EQ(linhas[7], QString(37, QLatin1Char('-')));
    EXPECT_TRUE(linhas[9].startsWith(QStringLiteral("Protocolo: 13526"))) << linhas[9].toStdString();

    // By file: queried, then the DANFE previewed.
    dialogos.clear();
    f->ConsultarNFCe1->trigger();
    // No load error, so the file written at the issue was found. The DANFE preview is the last
    // dialog shown.
    EXPECT_EQ(dialogos.messages().filter(QStringLiteral("Não foi possível")).size(), 0);
    ASSERT_FALSE(dialogos.shown().isEmpty());
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal);
    for (const QString &a : arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))))
        QFile::remove(a);
    dialogos.clear();
    f->ConsultarNFCe1->trigger();
    // The same action fails once the files are gone, and the message names the full path it looked
    // for, month folder included.
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Não foi possível carregar o xml no caminho ") +
                                              pastaNFCe(QStringLiteral("NFCeVenda/")) +
                                              core::agora().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + chave +
                                              QStringLiteral("-nfe.xml"));
}

TEST_F(Console, RecuperacaoPelaResposta613217OuChaveInvalida)
{
    const int id = vendaNoCaixa(false);
    const QString chave = linhaVenda(id).field(0, QStringLiteral("ven_038")).asString();
    // The counter of NFC-e numbers is kept for comparison: a recovery must never use up a new
    // number.
    const int contador = sequencial();
    QString digest;
    // The digest is taken from the file before it is deleted, because the fake authority needs it
    // to answer for this document.
    for (const QString &a : arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda")))) {
        digest = apoio_nfce::digestDe(conteudo(a));
        QFile::remove(a);
    }
    // The sale holds a wrong key of the same number.
    const QString errada = outraChave(chave, QStringLiteral("11111111"));
    // The wrong key has the right series and number and a valid check digit, so only the authority
    // can tell that it is wrong.
    testsupport::db().exec(QStringLiteral("update venda set ven_038 = :k where ven_001 = :v"),
                           core::Params{{QStringLiteral("k"), errada}, {QStringLiteral("v"), id}});
    auto f = console();
    f->selecionaLinha(linhaDe(*f, id));

    // 217: nothing is built.
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), [](const FakeHttpRequest &) {
        return respostaConsulta(217, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"));
    });
    dialogos.clear();
    f->RecuperarXML1->trigger();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Nfce Não consta na base de dados da SEFAZ"));
    int consultas = 0;
    for (const FakeHttpRequest &r : sefaz->requests())
        consultas += r.path().endsWith("/NFeConsultaProtocolo4") ? 1 : 0;
    // One query and no second try: 217 says that the authority has no such document, so there is
    // no other key to follow.
    EXPECT_EQ(consultas, 1);
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))).isEmpty());

    // 613: the key inside the brackets is rebuilt and, authorised at the authority, written.
    sefaz->reset();
    // Two queries are expected. The wrong key gets 613 with the right key in brackets, and the
    // right key then gets 100 with the digest of the original document.
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), consultaPorChave(chave, digest, [chave] {
        return respostaConsulta(613, QStringLiteral("Rejeicao: Chave de Acesso difere da existente em BD [chNFe:%1]").arg(chave));
    }));
    dialogos.clear();
    f->RecuperarXML1->trigger();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("XML recuperado com sucesso!!!"));
    // The sale now holds the key given by the authority in place of the wrong one.
    EXPECT_EQ(linhaVenda(id).field(0, QStringLiteral("ven_038")).asString(), chave);
    EXPECT_EQ(sequencial(), contador);
    ASSERT_EQ(arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))).size(), 1);
    // The progress text is cleared when the recovery is over.
    EXPECT_TRUE(f->LblInfo->text().isEmpty());

    // A malformed key: a fresh numeric code, a key the authority does not hold, nothing written.
    for (const QString &a : arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))))
        QFile::remove(a);
    // Three digits cannot be a key, so no query can be made with it and a new key has to be put
    // together.
    testsupport::db().exec(QStringLiteral("update venda set ven_038 = '123' where ven_001 = :v"), core::Params{{QStringLiteral("v"), id}});
    // The console works on the rows it has loaded, so the changed key is seen after a new search.
    f->btPesquisarClick();
    f->selecionaLinha(linhaDe(*f, id));
    sefaz->reset();
    // The key built with a new numeric code is unknown here and gets 217, so the recovery has to
    // end in failure.
    sefaz->setHandlerServico(QStringLiteral("NFeConsultaProtocolo4"), consultaPorChave(chave, digest, [] {
        return respostaConsulta(217, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"));
    }));
    dialogos.clear();
    f->RecuperarXML1->trigger();
    EXPECT_TRUE(dialogos.messages().contains(QStringLiteral("chave inválida")));
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Não foi possível Recuperar o XML!"));
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Falha"));
    // A failed recovery leaves the sale untouched, even when its key is malformed.
    EXPECT_EQ(linhaVenda(id).field(0, QStringLiteral("ven_038")).asString(), QStringLiteral("123"));
    EXPECT_TRUE(arquivosEm(pastaNFCe(QStringLiteral("NFCeVenda"))).isEmpty());
    EXPECT_EQ(sequencial(), contador);
}

TEST_F(Console, EmitirComDataDeHojeUsaONumeroDaVendaEPergunta)
{
    // Authorised at the authority: refused, nothing sent.
    const int autorizada = vendaNoCaixa(false);
    auto f = console();
    f->selecionaLinha(linhaDe(*f, autorizada));
    dialogos.clear();
    // The refusals in this test go through AdvGlowButton2 and the successful issue through
    // btEmitirNFe.
    f->AdvGlowButton2->click();
    EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("não é possível emitir outra com o mesmo número")))
        << dialogos.messages().last().toStdString();
    // The single document is the original one.
    EXPECT_EQ(sefaz->autorizadas().size(), 1);

    // Offline and never sent: issued again with today's date under the number and series drawn for it.
    const int offline = vendaNoCaixa(true);
    const QString antiga = linhaVenda(offline).field(0, QStringLiteral("ven_038")).asString();
    const int numero = linhaVenda(offline).field(0, QStringLiteral("nfce_numero")).asInt();
    // The coupon number is made different from the NFC-e number, so the new key shows which of the
    // two was used.
    testsupport::db().exec(QStringLiteral("update venda set numero_cupom = 999 where ven_001 = :v"),
                           core::Params{{QStringLiteral("v"), offline}});
    // Taken after the offline issue, which drew a number of its own.
    const int contador = sequencial();
    // This console was opened before the offline sale existed, so it must search again to list it.
    f->btPesquisarClick();
    f->selecionaLinha(linhaDe(*f, offline));
    dialogos.clear();
    f->btEmitirNFe->click();
    ASSERT_EQ(sefaz->autorizadas().size(), 2) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    const QString nova = sefaz->autorizadas()[1].chave;
    EXPECT_NE(nova, antiga);
    // In the 44 digits of a key, the number is the nine from index 25 and the series the three
    // from index 22.
    EXPECT_EQ(nova.mid(25, 9).toInt(), numero);
    EXPECT_EQ(nova.mid(22, 3).toInt(), serie);
    EXPECT_EQ(linhaVenda(offline).field(0, QStringLiteral("ven_038")).asString(), nova);
    // The sale is no longer offline once it has been issued again and authorised.
    EXPECT_FALSE(linhaVenda(offline).field(0, QStringLiteral("nfce_contingencia")).asBool());
    // No new number was drawn, so the numbering has no gap from the abandoned document.
    EXPECT_EQ(sequencial(), contador);
    EXPECT_TRUE(dialogos.messages().last().startsWith(QStringLiteral("NFC-e emitida com sucesso!")));
    EXPECT_TRUE(dialogos.messages().last().contains(nova));

    // A sale without the number drawn is refused.
    testsupport::db().exec(QStringLiteral("update venda set nfce_numero = null where ven_001 = :v"),
                           core::Params{{QStringLiteral("v"), offline}});
    // The row has to be loaded again to carry the missing number.
    f->btPesquisarClick();
    f->selecionaLinha(linhaDe(*f, offline));
    dialogos.clear();
    f->AdvGlowButton2->click();
    EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("não tem número e série de NFC-e")));
    EXPECT_EQ(sefaz->autorizadas().size(), 2);
}

TEST_F(Console, AvisosDeValidadeDoCertificado)
{
    dfe_test::TestCertificados certs;
    ASSERT_TRUE(certs.ok()) << certs.erro().toStdString();
    // The validity of the certificates is written in UTC, so today is taken in UTC as well. The
    // local date could differ by a day around midnight.
    const QDate hoje = QDateTime::currentDateTimeUtc().date();
    // The edges of the warning: expired yesterday, last valid day, tenth day, and the eleventh,
    // when no message is shown.
    const struct {
        int dias;
        const char *aviso;
    } casos[] = {{-1, "O certificado da empresa expirou!"}, {0, "O certificado expira em 0 dia(s)!"},
                 {10, "O certificado expira em 10 dia(s)!"}, {11, nullptr}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.dias);
        // Adding one avoids a minus sign in the file name: -1 gives cert0 and 11 gives cert12.
        const QString nome = QStringLiteral("cert%1").arg(c.dias + 1);
        // Valid from 30 days ago until 23:59:59 of the last day. With 0 days the certificate is
        // therefore still good today and is announced as expiring, not as expired.
        ASSERT_TRUE(certs.emitir({nome, QStringLiteral("/C=BR/O=ICP-Brasil/CN=RESTAURANTE TESTE LTDA:11222333000181"),
                                  QStringLiteral("2.16.76.1.3.3"), QStringLiteral("11222333000181"), 365,
                                  hoje.addDays(-30).toString(QStringLiteral("yyMMdd")) + QStringLiteral("000000Z"),
                                  hoje.addDays(c.dias).toString(QStringLiteral("yyMMdd")) + QStringLiteral("235959Z")}))
            << certs.erro().toStdString();
        settings_print::chaves::EDNFCECAMINHOCERTIFICADO.gravar(certs.pfx(nome));
        settings_print::chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(dfe_test::TestCertificados::senha));
        // A new form for each certificate, created after the settings point to it.
        TfrmConsVendaSAT f;
        dialogos.clear();
        // The set-up succeeds even with an expired certificate: the warning does not stop it.
        EXPECT_TRUE(f.ConfiguraNFe());
        if (c.aviso)
            EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(c.aviso)});
        else
            EXPECT_TRUE(dialogos.messages().isEmpty());
    }
    // A set-up error is shown and not fatal.
    settings_print::chaves::EDNFCETIMEOUT.gravar(QStringLiteral("vinte"));
    TfrmConsVendaSAT f;
    dialogos.clear();
    EXPECT_FALSE(f.ConfiguraNFe());
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(
        QStringLiteral("Erro ao carregar parâmetros da NFE! Verifique as configurações! Detalhes do erro:\r\n")));
}

TEST_F(Console, CancelamentoNaImpressoraFiscalSoDoUltimoCupom)
{
    testsupport::EcfRoteirizado ecf;
    QStringList diario;
    ecf.diario = &diario;
    // The printer lives on the stack of this test, so the shared pointer gets a deleter that does
    // nothing.
    fiscal::ambienteECF().impressora = [&ecf] { return std::shared_ptr<platform::FiscalPrinter>(&ecf, [](platform::FiscalPrinter *) {}); };
    const int id = vendaFiscal(QStringLiteral("ECF"), QStringLiteral("000077"));
    // The printer's last coupon is 78 while the sale holds 77, so another coupon was printed after
    // it and the cancellation is refused.
    ecf.coo = 78;
    auto f = console(2);
    f->selecionaLinha(linhaDe(*f, id));
    confirma(QStringLiteral("SARA"), QStringLiteral("Cliente desistiu da compra"));
    f->btCancelarCupom->click();
    EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("último cupom"))) << dialogos.messages().last().toStdString();
    EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("1"));

    // Now the sale's coupon is the last one printed, and the same steps go through.
    ecf.coo = 77;
    f->selecionaLinha(linhaDe(*f, id));
    dialogos.clear();
    confirma(QStringLiteral("SARA"), QStringLiteral("Cliente desistiu da compra"));
    f->btCancelarCupom->click();
    EXPECT_TRUE(diario.contains(QStringLiteral("CancelaCupom")));
    // Stored as the plain number 77, without the zeros of the key 000077.
    EXPECT_EQ(valorSql(QStringLiteral("select ven_034 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("77"));
    EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("2"));
    EXPECT_EQ(statusNaGrade(*f, id), QStringLiteral("CANCELADA"));
    // The hook refers to a local printer and must be gone before the test ends.
    fiscal::ambienteECF() = {};
}

TEST_F(Console, CancelamentoDoSATPeloEquipamento)
{
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    // Starts the fake equipment from an empty state before the settings are pointed at it.
    fake.reset();
    apoio_sat::apontaSATParaFake();
    // venda() is used alone, since vendaNoCaixa would issue the sale as an NFC-e.
    const int id = venda();
    {
        fiscal::GerarCFe g(testsupport::db());
        // The coupon is really issued by the fake equipment, because a key written by hand would
        // be unknown to it when the cancellation comes.
        ASSERT_TRUE(g.Autorizar(id, empresa->empresa(), false)) << g.mensagem.toStdString();
    }
    movimentos(id, QStringLiteral("B"), 1);
    const QString chave = linhaVenda(id).field(0, QStringLiteral("ven_038")).asString();
    auto f = console(0);
    f->selecionaLinha(linhaDe(*f, id));
    ASSERT_EQ(f->linhas()[linhaDe(*f, id)].tipofiscal, QStringLiteral("SAT"));
    dialogos.clear();
    confirma(QStringLiteral("SARA"), QStringLiteral("Cliente desistiu da compra"));
    f->btCancelarCupom->click();
    const QString canc = linhaVenda(id).field(0, QStringLiteral("ven_034")).asString();
    // Cancelling a CF-e produces a second document with its own key of 44 digits, and that key is
    // what the sale keeps as its cancellation reference.
    EXPECT_EQ(canc.size(), 44) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_NE(canc, chave);
    EXPECT_EQ(valorSql(QStringLiteral("select sit_001 from venda where ven_001 = :v and emp_001 = :e"), id), QStringLiteral("2"));
    EXPECT_EQ(statusNaGrade(*f, id), QStringLiteral("CANCELADA"));
    // The SAT route goes through the equipment and never through the NFC-e web service.
    EXPECT_TRUE(sefaz->requests().isEmpty());
    // Puts the global SAT settings back to their defaults for the tests that follow.
    fiscal::constSAT() = {};
}

TEST_F(Console, ListaVaziaNaoFazNadaEInutilizacaoAbreODialogoDeNFCe)
{
    auto f = console();
    ASSERT_TRUE(f->linhas().isEmpty());
    // -1 stands for no current row, and the actions have to cope with it.
    EXPECT_EQ(f->linhaAtual(), -1);
    for (QPushButton *b : {f->btImprimir, f->btCancelarCupom, f->btEnviarContingencia})
        b->click();
    // Printing, cancelling and sending stop in silence, without even asking for confirmation.
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(f->lblValorTotal->text(), QStringLiteral("Valor Total: R$ 0,00"));

    QString modelo;
    dialogos.answerDialog([&](QDialog *d) {
        auto *i = qobject_cast<fiscal::TfrmInutilizacaoNFCe *>(d);
        // The model is copied out while the dialog exists; another kind of dialog would leave it
        // empty and fail the last check.
        modelo = i ? i->edModelo->text() : QString();
        return int(QDialog::Rejected);
    });
    f->btInutilizacao->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Inutilização de NFe / NFCe"));
    // 65 is the document model of the NFC-e, so the dialog opens ready for it and not for the
    // NF-e, which is 55.
    EXPECT_EQ(modelo, QStringLiteral("65"));
}

} // namespace
