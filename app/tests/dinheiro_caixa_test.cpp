// The money of a sale against the drawer, through the screens that close it and the figures of the register:
// change given from a card on the table, touch counter and checkout closings leaves the drawer as cash, and a
// deleted advance payment is not expected at the register's closing. Each figure is read where the program
// shows it: the drawer's balance (fn_saldo_caixa), the expected amounts of the closing (MovimentosForma and
// its amount boxes), the session list of the status screen and the acquirer's bank account.
#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatorioVendas.h"
#include "backoffice/uRelatorioVendas.h"
#include "backoffice/uRelatoriosAvulsos.h"
#include "core/Database.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesVenda.h"
#include "counter/VendaBalcao.h"
#include "counter/uPDVFechamento.h"
#include "registers/uLancamentocontas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/PagamentoAntecipado.h"
#include "tables/uControleMesaFechamento.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"
#include "testsupport/report_helpers.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/ImprimeQt.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

using core::Currency;
using testsupport::M;
namespace chaves = settings_print::chaves;

namespace platform {
inline void PrintTo(const Currency &v, std::ostream *os) { *os << v.toString(2).toStdString(); }
} // namespace platform

namespace {

constexpr int EMP = 1, OPERADOR = 10, VENDA = 50;
constexpr int DINHEIRO = 1, CREDITO = 2;

// The roads a sale closes by: the table closing screen, the same screen for the touch counter, the checkout,
// the checkout's closing for the keyboard counter and for a quote imported at the checkout.
enum class Caminho { Mesa, BalcaoTouch, Checkout, BalcaoTeclado, Orcamento };

class dinheiro_caixa : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        db().execRaw(QStringLiteral(R"(
truncate table venda, vendaitem, caixa, caixaitem, encerravenda, encerravendaitem, venda_pag_antecipado, formapgto,
  orcamento, orcamento_item, materiais, movimentoestoque, creceber, movimentocontacliente, sat_monitor, trocogarcom, reserva_id cascade;
update empresas set b_permite_troco_todas_formas = true, b_buscar_valores_fechamento_caixa = true where emp_001 = 1;
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, bandeira_cartao, sit_001) values
  (1, 1, 'DINHEIRO', 1, false, null, 4), (2, 1, 'CREDITO MASTER', 3, false, 'M', 4);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 1, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 1);
insert into materiais (mat_001, emp_001, mat_003, sit_001, id_setor) values (1, 1, 'PRATO', 4, 1);
)"));
        apoio::limpa();
        apoio::insere({OPERADOR, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op")});
        apoio::sessao(OPERADOR, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), EMP);
        backoffice::AberturaCaixa a;
        a.emp = EMP;
        a.id_usuario = OPERADOR;
        a.valor_inicial = abertura;
        a.terminal = core::NomeDoTerminal();
        caixa = backoffice::AbreCaixa(db(), a);
        core::RecProj().iIDCaixa = caixa;
        core::servicosMenu().emissorFiscal = &emissor;
        dialogos.clear();
    }
    void TearDown() override
    {
        core::servicosMenu() = {};
        core::RecProj() = {};
    }
    static core::Connection &db() { return testsupport::db(); }

    // An open sale of one item worth `total`, of kind `tipo` (checkout and keyboard counter sales are still
    // being typed).
    void venda(const QString &tipo, Currency total, int sit = -1)
    {
        if (sit < 0)
            sit = tipo == QLatin1String("P") ? 0 : 8;
        db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, ven_009, cli_001, ven_023, usu_001_1, "
                                 "dat_001_1, id_caixa_abertura) values (:v, :v, 1, :tipo, :sit, :total, 0, 'N', :usu, localtimestamp, :caixa)"),
                  core::Params{{QStringLiteral("v"), VENDA},
                               {QStringLiteral("tipo"), tipo},
                               {QStringLiteral("sit"), sit},
                               {QStringLiteral("total"), QVariant::fromValue(total)},
                               {QStringLiteral("usu"), OPERADOR},
                               {QStringLiteral("caixa"), caixa}});
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, "
                                 "sit_001, item_fracionado) values (1, :v, 1, 1, 1, :total, :total, 0, 0, 4, 0)"),
                  core::Params{{QStringLiteral("v"), VENDA}, {QStringLiteral("total"), QVariant::fromValue(total)}});
    }

    QString linhas(const QString &sql) const { return apoio::linhas(sql); }

    // The open sale of kind `tipo` worth `total`, closed by `caminho` with one card line of `cartao` that gives
    // the change (no fiscal document).
    void fechaComCartao(Caminho caminho, const char *tipo, Currency total, Currency cartao)
    {
        chaves::CKBALCAOMODOTOUCH.gravar(caminho != Caminho::BalcaoTeclado);
        chaves::CKEMITEFISCALBALCAO.gravar(false);
        id_venda = VENDA;
        if (caminho == Caminho::Orcamento) {
            // A quote of 45,00 less a discount of 2,10, imported at the checkout as the screen imports it; the
            // terminal lets the checkout close a sale with a discount.
            chaves::CKPERMITEDESCONTOFECHAMENTOPDV.gravar(true);
            const Currency desconto = M("2.10"), itens = total + desconto;
            db().exec(QStringLiteral("insert into orcamento (id_orcamento, id_empresa, id_cliente, id_usuario, valor_desconto, valor_acrescimo, "
                                     "id_situacao, tipo_fechamento) values (7, 1, 0, :usu, :desc, 0, 11, 'P')"),
                      core::Params{{QStringLiteral("usu"), OPERADOR}, {QStringLiteral("desc"), QVariant::fromValue(desconto)}});
            db().exec(QStringLiteral("insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, valor_unitario, "
                                     "valor_total, valor_desconto) values (7, 1, 1, 1, 1, :v, :v, 0)"),
                      core::Params{{QStringLiteral("v"), QVariant::fromValue(itens)}});
            id_venda = counter::importaOrcamento(db(), core::sessaoAtual(), 7, caixa, core::NomeDoTerminal(), OPERADOR);
            ASSERT_GT(id_venda, 0);
            ASSERT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = %1").arg(id_venda)), total.toString(2));
        } else {
            venda(QString::fromLatin1(tipo), total, caminho == Caminho::BalcaoTeclado ? 0 : -1);
        }
        emissor.esqueceEscolhas();
        emissor.escolhe(core::rota::IMP);
        if (caminho == Caminho::Checkout || caminho == Caminho::BalcaoTeclado || caminho == Caminho::Orcamento) {
            counter::TfrmPDVFechamento f(nullptr, id_venda);
            f.cbFormaPgto[0]->setCurrentIndex(f.cbFormaPgto[0]->findData(CREDITO));
            f.edValorPagamento[0]->setText(cartao.toBr(2));
            f.edValorPagamentoExit(1);
            ASSERT_EQ(f.cdsVenda.valor_troco, cartao - total);
            f.btConfirma->click();
            EXPECT_EQ(f.Tag, 1);
        } else {
            tables::TfrmControleMesaFechamento t(nullptr, VENDA, caminho == Caminho::BalcaoTouch);
            t.edValorPagamento->setText(cartao.toBr(2));
            t.acCreditoMaster->trigger();
            t.btConfirma->click();
            EXPECT_EQ(t.Tag, 1);
        }
        EXPECT_TRUE(apoio::mensagens(dialogos).isEmpty()) << qPrintable(apoio::mensagens(dialogos).join(QLatin1Char('|')));
        EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(id_venda)), QStringLiteral("1"));
    }

    Currency saldo() const { return saldo(caixa); }
    Currency saldo(int id_caixa) const
    {
        return db().exec(QStringLiteral("select fn_saldo_caixa(:c, 1)"), core::Params{{QStringLiteral("c"), id_caixa}}).field(0, 0).asCurrency();
    }
    // The expected amount of a form at the closing.
    Currency esperado(const QString &forma) const { return esperado(forma, caixa); }
    Currency esperado(const QString &forma, int id_caixa) const
    {
        Currency v;
        for (const backoffice::LinhaFormaCaixa &l : backoffice::MovimentosForma(db(), id_caixa, EMP, true))
            if (l.desc_forma == forma)
                v += l.total_forma;
        return v;
    }
    // The session's row of the status screen's list.
    backoffice::ResumoCaixa resumo() const { return resumo(caixa); }
    backoffice::ResumoCaixa resumo(int id_caixa) const
    {
        const QDate hoje = QDate::currentDate();
        const core::Result r = db().exec(backoffice::sqlListaCaixas(),
                                         core::Params{{QStringLiteral("data1"), QDateTime(hoje.addDays(-1), QTime(0, 0))},
                                                      {QStringLiteral("data2"), QDateTime(hoje.addDays(2), QTime(0, 0))},
                                                      {QStringLiteral("id_empresa"), EMP}});
        for (int i = 0; i < r.rowCount(); ++i)
            if (backoffice::resumoDaLinha(r, i).id_caixa == id_caixa)
                return backoffice::resumoDaLinha(r, i);
        ADD_FAILURE() << "session not listed";
        return {};
    }

    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    testsupport::EmissorFiscalRoteirizado emissor;
    const Currency abertura = M("100.00");
    int caixa = 0;
    int id_venda = VENDA; // the sale closed by fechaComCartao
};

} // namespace

// 42,90 paid with a 50,00 card and 7,10 given back, on each road: the card is recorded at what the acquirer
// pays, the change leaves the drawer in cash, and the drawer's balance, the closing's expected amounts and the
// session list all say so.
TEST_F(dinheiro_caixa, ChangeFromACardIsCashLeavingTheDrawerOnEveryClosing)
{
    const Currency total = M("42.90"), cartao = M("50.00");
    const Currency troco = cartao - total;
    const struct {
        const char *nome;
        Caminho caminho;
        const char *tipo;
        Currency backoffice::ResumoCaixa::*vendas;
        int backoffice::ResumoCaixa::*quantidade;
    } caminhos[] = {
        {"table closing", Caminho::Mesa, "M", &backoffice::ResumoCaixa::total_mesa, &backoffice::ResumoCaixa::qtde_vendas_mesa},
        {"touch counter", Caminho::BalcaoTouch, "B", &backoffice::ResumoCaixa::total_balcao, &backoffice::ResumoCaixa::qtde_vendas_balcao},
        {"checkout", Caminho::Checkout, "P", &backoffice::ResumoCaixa::total_pdv, &backoffice::ResumoCaixa::qtde_vendas_pdv},
        {"keyboard counter", Caminho::BalcaoTeclado, "B", &backoffice::ResumoCaixa::total_balcao,
         &backoffice::ResumoCaixa::qtde_vendas_balcao},
        {"quote to checkout", Caminho::Orcamento, "P", &backoffice::ResumoCaixa::total_pdv, &backoffice::ResumoCaixa::qtde_vendas_pdv},
    };
    for (const auto &k : caminhos) {
        SCOPED_TRACE(k.nome);
        TearDown();
        SetUp();
        fechaComCartao(k.caminho, k.tipo, total, cartao);
        ASSERT_FALSE(HasFatalFailure());
        // What the card paid of the sale and the change it gave, as the fiscal documents and the reprint read them.
        EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro, id_formapgto from encerravendaitem")),
                  QStringLiteral("%1|%2|%3").arg(total.toString(2), troco.toString(2)).arg(CREDITO));
        EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_formapgto from caixaitem where id_venda = %1 "
                                        "order by item").arg(id_venda)),
                  QStringLiteral("%1|E|V|%2;%3|S|T|%4").arg(cartao.toString(2)).arg(CREDITO).arg(troco.toString(2)).arg(DINHEIRO));
        EXPECT_EQ(saldo(), abertura + cartao - troco);
        EXPECT_EQ(esperado(QStringLiteral("DINHEIRO")), abertura - troco);
        EXPECT_EQ(esperado(QStringLiteral("CREDITO MASTER")), cartao);
        const backoffice::ValoresInformados caixaEsperado = backoffice::SomaPorCodigo(backoffice::MovimentosForma(db(), caixa, EMP, true));
        EXPECT_EQ(caixaEsperado.dinheiro, abertura - troco);
        EXPECT_EQ(caixaEsperado.cartao, cartao);
        const backoffice::ResumoCaixa r = resumo();
        EXPECT_EQ(r.total_pagamento_dinheiro, abertura - troco);
        EXPECT_EQ(r.total_pagamento_credito, cartao);
        EXPECT_EQ(r.*k.vendas, total);
        EXPECT_EQ(r.*k.quantidade, 1); // the closing was made in this session
        EXPECT_EQ(r.saldo, abertura + cartao - troco);
        // The closing printout's totalizer adds up to the sale.
        Currency totalizador;
        for (const backoffice::LinhaTotalizador &l : backoffice::TotalizadorFormaPag(db(), caixa, EMP))
            totalizador += l.total_forma;
        EXPECT_EQ(totalizador, total);

        // The sale cancelled with its cash entries reversed: nothing of it is expected any more, and the change
        // taken back is no other credit.
        dialogos.clear();
        ASSERT_TRUE(core::CancelaVenda(db(), core::sessaoAtual(), {id_venda, OPERADOR, QStringLiteral("DESISTIU"), true, true, false}));
        EXPECT_EQ(saldo(), abertura);
        EXPECT_EQ(esperado(QStringLiteral("DINHEIRO")), abertura);
        EXPECT_EQ(esperado(QStringLiteral("CREDITO MASTER")), Currency());
        const backoffice::ResumoCaixa c = resumo();
        EXPECT_EQ(c.total_pagamento_dinheiro, abertura);
        EXPECT_EQ(c.total_pagamento_credito, Currency());
        EXPECT_EQ(c.total_outros_creditos, Currency());
        EXPECT_EQ(c.*k.vendas, Currency());
        EXPECT_EQ(c.*k.quantidade, 0);
    }
}

// An advance payment of 20,00 in cash deleted before the closing is not expected in the drawer; one of 15,00
// kept is.
TEST_F(dinheiro_caixa, ADeletedAdvancePaymentIsNotExpectedAtTheClosing)
{
    venda(QStringLiteral("M"), M("42.90"));
    const Currency excluido = M("20.00"), mantido = M("15.00");
    const core::Sessao s = core::sessaoAtual();
    auto antecipa = [&](Currency valor) {
        tables::NovoAntecipado n;
        n.id_venda = VENDA;
        n.id_caixa = caixa;
        n.id_formapgto = DINHEIRO;
        n.valor = valor;
        n.rotulo = QStringLiteral("MESA 1");
        n.id_usuario = OPERADOR;
        return tables::gravaPagamentoAntecipado(db(), s, n);
    };
    const int id = antecipa(excluido);
    ASSERT_TRUE(tables::excluiPagamentoAntecipado(db(), s, caixa, id, OPERADOR, QStringLiteral("MESA 1")));
    EXPECT_EQ(saldo(), abertura);
    EXPECT_EQ(esperado(QStringLiteral("DINHEIRO")), abertura);
    EXPECT_EQ(resumo().total_pagamento_dinheiro, abertura);

    antecipa(mantido);
    EXPECT_EQ(saldo(), abertura + mantido);
    EXPECT_EQ(esperado(QStringLiteral("DINHEIRO")), abertura + mantido);
    EXPECT_EQ(backoffice::SomaPorCodigo(backoffice::MovimentosForma(db(), caixa, EMP, true)).dinheiro, abertura + mantido);
    EXPECT_EQ(resumo().total_pagamento_dinheiro, abertura + mantido);
}

// The same sale with the card credited to the acquirer's bank account, on each road: the account lists,
// forecasts and receives on the availability date what the card brought in (50,00) less the form's fee, while
// the session's card total stays 50,00 and the drawer keeps the sale's total; the cancelled sale takes the
// credit back.
TEST_F(dinheiro_caixa, ChangeFromACardReachesTheAcquirersAccountWhole)
{
    constexpr int CONTA = 1, PRAZO = 30;
    constexpr int64_t centavosCartao = 5000, taxaCentesimos = 250; // 50,00 at a fee of 2,50%
    const Currency total = M("42.90"), cartao = Currency::fromCents(centavosCartao), saldoConta = M("1000.00");
    const Currency troco = cartao - total;
    // 50,00 less 2,50% of it: 1,25 off, 48,75 to the account.
    const Currency liquido = Currency::fromCents(centavosCartao - centavosCartao * taxaCentesimos / 10000);
    const struct {
        const char *nome;
        Caminho caminho;
        const char *tipo;
    } caminhos[] = {
        {"table closing", Caminho::Mesa, "M"},
        {"touch counter", Caminho::BalcaoTouch, "B"},
        {"checkout", Caminho::Checkout, "P"},
    };
    const auto saldoDaConta = [&] {
        return db().exec(QStringLiteral("select saldo from contacorrente where id_empresa = :e and id_contacorrente = :c"),
                         core::Params{{QStringLiteral("e"), EMP}, {QStringLiteral("c"), CONTA}})
            .field(0, 0)
            .asCurrency();
    };
    for (const auto &k : caminhos) {
        SCOPED_TRACE(k.nome);
        TearDown();
        SetUp();
        db().exec(QStringLiteral("insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco, saldo) "
                                 "values (:c, :e, '0001', '123', 'ADQUIRENTE', :saldo) "
                                 "on conflict (id_contacorrente, id_empresa) do update set saldo = excluded.saldo"),
                  core::Params{{QStringLiteral("c"), CONTA}, {QStringLiteral("e"), EMP},
                               {QStringLiteral("saldo"), QVariant::fromValue(saldoConta)}});
        db().exec(QStringLiteral("update formapgto set utiliza_controle_cartao = true, taxa_cartao = :taxa, prazo_cartao = :prazo, "
                                 "id_contacorrente = :c where emp_001 = :e and for_001 = :f"),
                  core::Params{{QStringLiteral("taxa"), QVariant::fromValue(Currency::fromCents(taxaCentesimos))},
                               {QStringLiteral("prazo"), PRAZO},
                               {QStringLiteral("c"), CONTA},
                               {QStringLiteral("e"), EMP},
                               {QStringLiteral("f"), CREDITO}});
        fechaComCartao(k.caminho, k.tipo, total, cartao);
        ASSERT_FALSE(HasFatalFailure());
        const QDate hoje = db().exec(QStringLiteral("select current_date")).field(0, 0).asDate();
        const QDate disponivel = hoje.addDays(PRAZO);

        // The session counts the card at 50,00 and the drawer keeps the sale's total.
        EXPECT_EQ(esperado(QStringLiteral("CREDITO MASTER")), cartao);
        EXPECT_EQ(backoffice::SomaPorCodigo(backoffice::MovimentosForma(db(), caixa, EMP, true)).cartao, cartao);
        EXPECT_EQ(resumo().total_pagamento_credito, cartao);
        EXPECT_EQ(saldo(), abertura + cartao - troco);

        // The account lists and forecasts the card at its net value on its availability date.
        const core::Result l = registers::ListaLancamentos(db(), EMP, CONTA, hoje, disponivel);
        ASSERT_EQ(l.rowCount(), 1);
        EXPECT_EQ(l.field(0, QStringLiteral("identificador")).asString(), QStringLiteral("V"));
        EXPECT_EQ(l.field(0, QStringLiteral("data_emissao")).asDate(), disponivel);
        EXPECT_EQ(l.field(0, QStringLiteral("valor")).asCurrency(), liquido);
        EXPECT_EQ(registers::PrevisaoSaldo(db(), EMP, CONTA, hoje, disponivel), saldoConta + liquido);

        // Nothing reaches the balance before that day; on it, the net value does.
        EXPECT_EQ(registers::CompensaCartoes(db(), EMP, CONTA, disponivel.addDays(-1)), Currency());
        EXPECT_EQ(saldoDaConta(), saldoConta);
        EXPECT_EQ(registers::CompensaCartoes(db(), EMP, CONTA, disponivel), liquido);
        EXPECT_EQ(saldoDaConta(), saldoConta + liquido);

        // The cancelled sale takes back from the account what it was credited.
        dialogos.clear();
        ASSERT_TRUE(core::CancelaVenda(db(), core::sessaoAtual(), {VENDA, OPERADOR, QStringLiteral("DESISTIU"), true, true, false}));
        EXPECT_EQ(saldoDaConta(), saldoConta);
    }
}

// A comanda of 94,11 with an advance of 20,00 in cash received in a session that was then closed, and one of
// 15,00 received and deleted in the next session, where the comanda is closed with 74,11 by card: each
// session's reports count the money it received (the 20,00 in the first, the 74,11 in the second), the sale
// once, in the session of its closing, and the deleted advance nowhere. A closing the fiscal authority refuses
// unties the advance again.
TEST_F(dinheiro_caixa, AnAdvanceFromAnEarlierSessionCountsInTheSessionThatReceivedIt)
{
    const Currency total = M("94.11"), antecipado = M("20.00"), excluido = M("15.00");
    const Currency cartao = total - antecipado;
    const Currency aberturaB = M("50.00");
    venda(QStringLiteral("C"), total);
    db().execRaw(QStringLiteral("update venda set ven_026 = 9 where ven_001 = %1").arg(VENDA));
    const core::Sessao s = core::sessaoAtual();
    auto antecipa = [&](int id_caixa, Currency valor) {
        tables::NovoAntecipado n;
        n.id_venda = VENDA;
        n.id_caixa = id_caixa;
        n.id_formapgto = DINHEIRO;
        n.valor = valor;
        n.rotulo = QStringLiteral("COMANDA 9");
        n.id_usuario = OPERADOR;
        return tables::gravaPagamentoAntecipado(db(), s, n);
    };

    // Session A receives the advance and is closed; it opened yesterday.
    const int sessaoA = caixa;
    db().execRaw(QStringLiteral("update caixa set data_abertura = data_abertura - interval '1 day' where id_caixa = %1").arg(sessaoA));
    antecipa(sessaoA, antecipado);
    backoffice::ValoresInformados declarados;
    declarados.dinheiro = abertura + antecipado;
    ASSERT_TRUE(backoffice::FechaCaixa(db(), EMP, sessaoA, declarados, 0, OPERADOR));
    const Currency saldoA = abertura + antecipado;
    ASSERT_EQ(saldo(sessaoA), saldoA);

    // Session B receives and deletes another advance, then closes the comanda.
    backoffice::AberturaCaixa b;
    b.emp = EMP;
    b.id_usuario = OPERADOR;
    b.valor_inicial = aberturaB;
    b.terminal = core::NomeDoTerminal();
    const int sessaoB = backoffice::AbreCaixa(db(), b);
    core::RecProj().iIDCaixa = sessaoB;
    const int id = antecipa(sessaoB, excluido);
    ASSERT_TRUE(tables::excluiPagamentoAntecipado(db(), s, sessaoB, id, OPERADOR, QStringLiteral("COMANDA 9")));
    ASSERT_EQ(saldo(sessaoB), aberturaB);

    auto fecha = [&](const QString &rota) {
        tables::TfrmControleMesaFechamento t(nullptr, VENDA, false);
        t.edValorPagamento->setText(cartao.toBr(2));
        t.acCreditoMaster->trigger();
        emissor.esqueceEscolhas();
        emissor.escolhe(rota);
        t.btConfirma->click();
        return t.Tag;
    };
    const QString vinculos = QStringLiteral("select count(*) from caixaitem where id_encerravenda is not null");

    // The authority refuses the NFC-e: nothing of the closing stays and the advance is untied again.
    emissor.joga(core::ResultadoFiscal::recusado(999, QStringLiteral("Rejeição")));
    EXPECT_NE(fecha(core::rota::NFCE), 1);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from encerravenda")), QStringLiteral("0"));
    EXPECT_EQ(linhas(vinculos), QStringLiteral("0"));
    EXPECT_EQ(resumo(sessaoA).total_comanda, Currency());
    EXPECT_EQ(resumo(sessaoB).total_comanda, Currency());

    dialogos.clear();
    ASSERT_EQ(fecha(core::rota::IMP), 1);
    EXPECT_TRUE(apoio::mensagens(dialogos).isEmpty()) << qPrintable(apoio::mensagens(dialogos).join(QLatin1Char('|')));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_009 from venda where ven_001 = %1").arg(VENDA)),
              QStringLiteral("1|%1").arg(total.toString(2)));
    // The kept advance and the card are tied to the closing, made in session B; the deleted one and its reversal
    // are not.
    EXPECT_EQ(linhas(QStringLiteral("select ci.id_caixa, ci.valor, ci.item_encerravenda from caixaitem ci "
                                    "join encerravenda e on e.enc_001 = ci.id_encerravenda and e.emp_001 = ci.id_empresa "
                                    "order by ci.id_caixa, ci.item")),
              QStringLiteral("%1|%2|1;%3|%4|2").arg(sessaoA).arg(antecipado.toString(2)).arg(sessaoB).arg(cartao.toString(2)));
    EXPECT_EQ(linhas(QStringLiteral("select id_caixa from encerravenda")), QString::number(sessaoB));

    // The drawers hold what they held.
    EXPECT_EQ(saldo(sessaoA), saldoA);
    EXPECT_EQ(saldo(sessaoB), aberturaB + cartao);
    EXPECT_EQ(esperado(QStringLiteral("DINHEIRO"), sessaoA), abertura + antecipado);
    EXPECT_EQ(esperado(QStringLiteral("DINHEIRO"), sessaoB), aberturaB);
    EXPECT_EQ(esperado(QStringLiteral("CREDITO MASTER"), sessaoB), cartao);

    // Each session's sales: its own money, the sale counted once in B with its products.
    const struct {
        int id;
        Currency recebido;
        int vendas;
        Currency produtos;
    } sessoes[] = {{sessaoA, antecipado, 0, Currency()}, {sessaoB, cartao, 1, total}};
    for (const auto &k : sessoes) {
        SCOPED_TRACE(k.id);
        const backoffice::ResumoCaixa r = resumo(k.id);
        EXPECT_EQ(r.total_comanda, k.recebido);
        EXPECT_EQ(r.qtde_vendas_comanda, k.vendas);
        EXPECT_EQ(r.total_mesa + r.total_balcao + r.total_delivery + r.total_pdv, Currency());
        EXPECT_EQ(r.saldo, saldo(k.id));
        Currency totalizador;
        for (const backoffice::LinhaTotalizador &l : backoffice::TotalizadorFormaPag(db(), k.id, EMP))
            totalizador += l.total_forma;
        EXPECT_EQ(totalizador, k.recebido);
        const backoffice::DadosDetalhado d = backoffice::CarregaDetalhado(db(), r);
        Currency produtos;
        for (const backoffice::ProdutoVendido &p : d.produtos)
            produtos += p.valor;
        EXPECT_EQ(produtos, k.produtos);
        const QString texto = backoffice::TextoDetalhadoCaixa(d);
        const Currency media = k.vendas > 0 ? k.recebido.divInt(k.vendas).round2() : Currency();
        EXPECT_TRUE(texto.contains(QStringLiteral("COMANDA      ") + core::AcertaTexto(QString::number(k.vendas), QStringLiteral("D"), 7) +
                                   core::AcertaTexto(media.toBr(2, false), QStringLiteral("D"), 9) +
                                   core::AcertaTexto(k.recebido.toBr(2, false), QStringLiteral("D"), 13)))
            << texto.toStdString();
    }

    // The house summary of the latest session, B.
    backoffice::TfrmResumodacasa casa(nullptr);
    casa.FormShow();
    EXPECT_EQ(casa.campos[QStringLiteral("caixa.qtde_vendas_comanda")]->text(), QStringLiteral("1"));
    EXPECT_EQ(casa.campos[QStringLiteral("caixa.total_comanda")]->text(), cartao.toBr(2));

    // The daily financial summary: each session's receipts on its own day, the forms adding up to them.
    backoffice::TfrmRelatorioVendas rel(nullptr, 32);
    rel.show();
    rel.dtpDataInicial->setDate(QDate::currentDate().addDays(-1));
    rel.dtpDataFinal->setDate(QDate::currentDate());
    rel.cbRelatorio->setCurrentIndex(32);
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    rel.btImprimir->click();
    const backoffice::RelatorioPronto *p = rel.ultimoRelatorio();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->linhas(), 2);
    auto moeda = [p](int linha) { return Currency::fromRaw(reports::toRaw4(p->dados->value(linha, QStringLiteral("total_vendas"))).value_or(0)); };
    EXPECT_EQ(moeda(0), antecipado);
    EXPECT_EQ(moeda(1), cartao);
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/rel.pdf");
    reports::exportPdf(p->relatorio->prepared(), pdf);
    const QString folha = reptest::pdfText(pdf);
    EXPECT_TRUE(folha.contains(QStringLiteral("DINHEIRO: ") + antecipado.toBr())) << folha.toStdString();
    EXPECT_TRUE(folha.contains(QStringLiteral("CREDITO MASTER: ") + cartao.toBr())) << folha.toStdString();
}
