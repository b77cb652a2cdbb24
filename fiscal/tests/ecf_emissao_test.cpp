// The fiscal-printer coupon of closed sales against the scripted printer and card-terminal client: the
// commands in order, the checks, a denied card, the write-back, cancelling, and the device library loaded by
// path.
#include "core/Database.h"
#include "core/EmissorFiscal.h"
#include "core/Projeto.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/GerarECF.h"
#include "platform/BibliotecaDispositivo.h"
#include "platform/Excecao.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/EcfRoteirizado.h"
#include "testsupport/ImprimeQt.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TefRoteirizado.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"

#include <QLocale>

#include <gtest/gtest.h>

using core::Currency;
using testsupport::VendaFechada;
namespace ch = settings_print::chaves;

namespace {

// Amounts are given as text with a dot for the decimal mark, so no double literal takes part in an
// input or an expected value.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

int proximaEmpresa()
{
    // The static counter lives for the whole process and the first call returns 1301. Every
    // fixture gets a company number not handed out before, so a query filtered by emp_001 doesn't
    // pick up a sale of an earlier test.
    static int n = 1300;
    return ++n;
}

// The deleter does nothing, so the fixture keeps ownership and code under test may drop its
// pointer at any time. The object passed in must outlive every copy of the pointer.
template <typename T>
std::shared_ptr<T> naoDono(T &t)
{
    return std::shared_ptr<T>(&t, [](T *) {});
}

// Puts one company, its products and payment forms in the database and installs the scripted
// printer and terminal in fiscal::ambienteECF(). A test saves a sale, runs the emitter on it, then
// reads the diary and the sale's row.
class Ecf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(pasta.valida());
        // The default locale decides the text of an item's rate: 12 is sold as "12,00" here, and
        // as "12.00" in the tests that switch to the C locale. The rate check uses "12.00" in
        // either case.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        core::RecProj() = {};
        core::RecProj().sInfoDevSistema1 = QStringLiteral("OBRIGADO");
        core::RecProj().sInfoDevSistema2 = QStringLiteral("VOLTE SEMPRE");
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE TESTE LTDA");
        // With the setting on, payment index 1 is looked up on the printer as "01"; with it off,
        // as "1". It is written again for each test because one of them turns it off.
        ch::CKECFINDICEFORMAPAGDUASCASAS.gravar(true);
        // Both fakes write to the same list, so the golden comparison also fixes the order between
        // printer commands and terminal commands.
        ecf.diario = &diario;
        tef.diario = &diario;
        ecf.aliquotas = {QStringLiteral("12.00"), QStringLiteral("18.00")};
        ecf.indicesFPG = {QStringLiteral("01"), QStringLiteral("02")};
        // The factories hand out the fixture's own fakes and capture this, so they must not stay
        // installed once the fixture is gone. TearDown clears them.
        fiscal::ambienteECF().impressora = [this] { return naoDono<platform::FiscalPrinter>(ecf); };
        fiscal::ambienteECF().tef = [this] { return naoDono<platform::TefClient>(tef); };
        // Waits are noted instead of slept, which keeps the tests fast and lets them check how
        // many pauses were asked for and how long each was.
        fiscal::ambienteECF().espera = [this](int ms) { esperas << ms; };

        testsupport::DadosEmpresa d;
        // Under regime 1 the items are sold by csosn: 500 goes out with the code FF and 102 with
        // its numeric rate. The regime 3 test sets cst instead.
        d.regime = 1;
        empresa = std::make_unique<VendaFechada>(testsupport::db(), proximaEmpresa(), d);
        testsupport::ProdutoFiscal st;
        st.descricao = QStringLiteral("REFRIGERANTE");
        st.csosn = 500;
        testsupport::ProdutoFiscal trib;
        trib.descricao = QStringLiteral("PIZZA");
        trib.csosn = 102;
        trib.icms = C("12");
        pRefri = empresa->produto(st);
        pPizza = empresa->produto(trib);
        // The rates feed the approximate taxes of the footer. On lines of 10.00 and 45.00 the 18
        // gives 1.80 + 8.10 = 9.90, and the zero gives 0.00.
        empresa->ibpt(QStringLiteral("21069090"), C("13.45"), C("18"), C("0"));
        cartao = empresa->formaCartao();
        // The card form gets printer index 2 and the terminal flag, and the company's other forms
        // get index 1 without it. These are the values behind "01" and "02" in the expected
        // commands, so the card form must exist before this update runs.
        db().exec(QStringLiteral("update formapgto set codigo_ecf = case when for_001 = :c then 2 else 1 end, "
                                 "b_tef = (for_001 = :c) where emp_001 = :e"),
                  core::Params{{QStringLiteral("c"), cartao}, {QStringLiteral("e"), empresa->empresa()}});
    }
    void TearDown() override
    {
        // The environment, the default locale and the project record are global to the process.
        // Resetting them keeps the next test from calling lambdas that point to this destroyed
        // fixture or from inheriting its number format.
        fiscal::ambienteECF() = {};
        QLocale::setDefault(QLocale::c());
        core::RecProj() = {};
    }

    static core::Connection &db() { return testsupport::db(); }

    // 2 × REFRIGERANTE 10.00 and PIZZA 45.00, discount 5.00 and surcharge 2.00, paid with a card of 20.00, cash
    // 12.00 and another card of 20.00, for MARIA with her CPF and address.
    int vendaComCartoes()
    {
        VendaFechada::Venda v;
        // The last value is the line total, not the unit price: 2 units for 10.00 are printed as
        // 2.000 at 5.00.
        v.itens = {{pRefri, Currency::fromInt(2), C("10.00")}, {pPizza, Currency::fromInt(1), C("45.00")}};
        v.desconto = C("5.00");
        v.acrescimo = C("2.00");
        // The payments add up to the sale: 10.00 + 45.00 - 5.00 + 2.00 = 52.00 = 20.00 + 12.00 +
        // 20.00. Cash stands between the cards on purpose, to show that it is registered first and
        // that the card answers skip its row.
        v.pagamentos = {{cartao, C("20.00")}, {empresa->formaDinheiro(), C("12.00")}, {cartao, C("20.00")}};
        testsupport::ConsumidorVenda k;
        k.nome = QStringLiteral("MARIA");
        k.logradouro = QStringLiteral("RUA A");
        k.numero = QStringLiteral("10");
        k.bairro = QStringLiteral("CENTRO");
        k.municipio = QStringLiteral("SAO PAULO");
        k.uf = QStringLiteral("SP");
        v.consumidor = k;
        // This number appears first in the expected AbreCupom command, before the name and the
        // address joined into one text.
        v.cpfNoFechamento = QStringLiteral("12345678909");
        return empresa->grava(v);
    }

    int vendaDinheiro()
    {
        VendaFechada::Venda v;
        v.itens = {{pPizza, Currency::fromInt(1), C("45.00")}};
        v.pagamentos = {{empresa->formaDinheiro(), C("45.00")}};
        return empresa->grava(v);
    }

    core::Result venda(int id)
    {
        // Callers read the columns by position, so their order matters: 0 is numero_cupom, 1
        // tipofiscal, 2 ven_038, 3 ven_037 and 4 ven_034. Tests take a null in column 1 as "no
        // fiscal document recorded" and a null in column 4 as "not cancelled".
        return db().exec(QStringLiteral("select numero_cupom, tipofiscal, ven_038, ven_037, ven_034 from venda "
                                        "where ven_001 = :v and emp_001 = :e"),
                         core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    }

    // The diary without the printer's answers to questions.
    QStringList comandos() const
    {
        // How often the emitter asks for the state or the totals is not part of what the tests
        // fix, so these entries are left out and only the order of the remaining commands counts.
        static const QStringList perguntas{QStringLiteral("Estado"), QStringLiteral("NumCupom"),
                                           QStringLiteral("Subtotal"), QStringLiteral("TotalPago")};
        QStringList r;
        for (const QString &c : diario)
            if (!perguntas.contains(c))
                r << c;
        return r;
    }

    testsupport::PastaAplicacao pasta;
    testsupport::EcfRoteirizado ecf;
    testsupport::TefRoteirizado tef;
    QStringList diario;
    QList<int> esperas;
    std::unique_ptr<VendaFechada> empresa;
    int pRefri = 0, pPizza = 0, cartao = 0;
};

// Runs a whole coupon and compares every command after it as one text, so a missing, extra or
// displaced command shows up in the difference. The later checks cover the settings given to the
// devices and the rows written back.
TEST_F(Ecf, CouponWithCashAndTwoCardsGivesTheGoldenCommandsAndWritesBack)
{
    const int id = vendaComCartoes();
    testsupport::ScriptedDialogs dialogos;
    // Starts as true so that the later EXPECT_FALSE also fails if the script never reaches the
    // question.
    bool respostaOutraForma = true;
    // The client registers each approved card on the printer; after the last it asks about other payment
    // forms, finishes the coupon, prints the voucher and confirms both transactions.
    tef.aoCRT = [&](testsupport::TefRoteirizado &t, int ordem) {
        EXPECT_EQ(t.efetuaPagamento(QStringLiteral("02"), C("20.00")), 1);
        // After the first card the coupon must stay open, because the second card is still to be
        // charged. The steps below run once, on the call with ordem 1.
        if (ordem == 0)
            return;
        // The emitter must answer this question by itself with no. The check for zero dialogs
        // further down shows that the user isn't asked.
        respostaOutraForma = t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmYesNo, fiscal::kPerguntaOutraFormaPagamento);
        EXPECT_EQ(t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaCupom), 1);
        // The voucher is tied to the coupon by its six-digit number, 000101, and repeats the
        // payment index and the amount of the card.
        EXPECT_EQ(t.abreVinculado(QStringLiteral("02"), C("20.00"), QStringLiteral("000101")), 1);
        EXPECT_EQ(t.imprimeVia(platform::TDAZuTEFDTipoRelatorio::trVinculado, QStringLiteral("VIA CLIENTE")), 1);
        t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmDestaqueVia, QStringLiteral("Destaque a 1ª via"));
        EXPECT_EQ(t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaVinculado), 1);
        // The answers arrive together at the end, in the order of the charges. That order matches
        // them to payments: NSU-A goes to the first card row and NSU-B to the second card row,
        // past the cash row between them.
        t.confirma({{QStringLiteral("NSU-A"), QStringLiteral("CRT"), QStringLiteral("11"), QStringLiteral("REDE"),
                     QStringLiteral("C11-A")},
                    {QStringLiteral("NSU-B"), QStringLiteral("CRT"), QStringLiteral("12"), QStringLiteral("CIELO"),
                     QStringLiteral("C11-B")}});
    };
    {
        // The emitter lives in its own block because "Desativar" is written when it is destroyed.
        // The golden list ends with that command, so the comparison has to come after the block.
        fiscal::GerarECF g(db());
        ASSERT_TRUE(g.Emitir(id, empresa->empresa())) << qPrintable(g.mensagem);
        EXPECT_EQ(g.numero_cupom, 101);
        // The size is asserted first because the next lines index the list.
        ASSERT_EQ(g.cds_transacoes_tef.size(), 2u);
        EXPECT_EQ(g.cds_transacoes_tef[0].indice_tef, 0);
        EXPECT_EQ(g.cds_transacoes_tef[1].indice_tef, 1);
    }
    // Product ids are given out when the products are created, so the two VendeItem lines are put
    // together at run time.
    const QString p1 = QString::number(pRefri), p2 = QString::number(pPizza);
    // Only 12.00 is looked up, since the item sold as FF needs no rate. Payment indexes are looked
    // up once per payment, so 02 comes twice. Discount and surcharge reach the printer as one
    // value, -5.00 + 2.00 = -3.00. The cash is registered before the terminal is even configured,
    // although it is the second payment of the sale.
    const QStringList golden{
        QStringLiteral("Configura |0"),
        QStringLiteral("Ativar"),
        QStringLiteral("TestaPodeAbrirCupom"),
        QStringLiteral("AchaICMSAliquota 12.00"),
        QStringLiteral("AchaFPGIndice 01"),
        QStringLiteral("AchaFPGIndice 02"),
        QStringLiteral("AchaFPGIndice 02"),
        QStringLiteral("AbreCupom 12345678909|MARIA|RUA A 10, CENTRO, SAO PAULO, SP"),
        QStringLiteral("VendeItem ") + p1 + QStringLiteral("|REFRIGERANTE|FF|2.000|5.00|0.00|$|D|UN|-1"),
        QStringLiteral("VendeItem ") + p2 + QStringLiteral("|PIZZA|12,00|1.000|45.00|0.00|$|D|UN|-1"),
        QStringLiteral("SubtotalizaCupom -3.00|VOLTE SEMPRE"),
        // Approximate taxes: 1.345 + 6.0525 federal → 1.34 + 6.05 (halves to even); 1.80 + 8.10 state.
        QStringLiteral("InfoRodape RJ=0|MG=0|PB=0|DF=00|7.39|9.90|0.00|IBPT/FECOMERCIO (kRq0X3)|compacto=1|"),
        QStringLiteral("EfetuaPagamento 01|12.00"),
        QStringLiteral("TEF Configura"),
        QStringLiteral("TEF Identifica RESTAURANTE TESTE LTDA"),
        QStringLiteral("TEF Inicializar 1"),
        QStringLiteral("TEF CRT 20.00|02|000101"),
        QStringLiteral("EfetuaPagamento 02|20.00"),
        QStringLiteral("TEF CRT 20.00|02|000101"),
        QStringLiteral("EfetuaPagamento 02|20.00"),
        QStringLiteral("FechaCupom OBRIGADO"),
        QStringLiteral("AbreCupomVinculado 000101|02|20.00"),
        QStringLiteral("LinhaCupomVinculado VIA CLIENTE"),
        QStringLiteral("FechaRelatorio"),
        QStringLiteral("Desativar"),
    };
    EXPECT_EQ(comandos().join(QLatin1Char('\n')).toStdString(), golden.join(QLatin1Char('\n')).toStdString());
    EXPECT_FALSE(respostaOutraForma);
    EXPECT_EQ(dialogos.count(), 0) << qPrintable(dialogos.texts().join(QLatin1Char('\n')));
    // Fifteen pauses of 200 ms, 3 seconds in all, none of them really waited for.
    EXPECT_EQ(esperas, QList<int>(15, 200));
    EXPECT_EQ(ecf.configuracao.Baud, 9600);
    EXPECT_EQ(ecf.configuracao.DataBits, 8);
    EXPECT_FALSE(ecf.configuracao.BloqueiaMouseTeclado);
    EXPECT_EQ(tef.configuracao.MultiplosCartoes, true);
    // With automatic payment off, the two "EfetuaPagamento 02" lines come from the script's own
    // efetuaPagamento calls, one for each approved card.
    EXPECT_FALSE(tef.configuracao.AutoEfetuarPagamento);
    EXPECT_TRUE(tef.configuracao.SuportaSaque);
    EXPECT_EQ(tef.configuracao.EsperaSleep, 250);

    // Ordering by ite_001 returns the payments as the sale listed them: card, cash, card. The row
    // numbers below rely on it.
    const core::Result pg = db().exec(
        QStringLiteral("select p.ite_001, p.tef_transacao, p.tef_confirmacao, p.tef_rede, p.tef_campo_11 "
                       "from encerravendaitem p join encerravenda ev on ev.enc_001 = p.enc_001 and ev.emp_001 = p.emp_001 "
                       "where ev.ven_001 = :v and ev.emp_001 = :e order by p.ite_001"),
        core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    ASSERT_EQ(pg.rowCount(), 3);
    EXPECT_EQ(pg.field(0, 1).asString(), QStringLiteral("NSU-A"));
    // The text is joined from the second and third values passed to confirma, "CRT" and "11".
    EXPECT_EQ(pg.field(0, 2).asString(), QStringLiteral("CRT ID: 11"));
    EXPECT_EQ(pg.field(0, 3).asString(), QStringLiteral("REDE"));
    EXPECT_EQ(pg.field(0, 4).asString(), QStringLiteral("C11-A"));
    // The cash row must keep its null. An answer stored by plain position would land here instead
    // of in row 2.
    EXPECT_TRUE(pg.field(1, 1).isNull());
    EXPECT_EQ(pg.field(2, 1).asString(), QStringLiteral("NSU-B"));
    EXPECT_EQ(pg.field(2, 2).asString(), QStringLiteral("CRT ID: 12"));
    EXPECT_EQ(pg.field(2, 3).asString(), QStringLiteral("CIELO"));

    const core::Result v = venda(id);
    EXPECT_EQ(v.field(0, 0).asInt(), 101);
    // The sale now carries the coupon in numero_cupom, the same number as text in ven_038, the
    // kind ECF and a value in ven_037.
    EXPECT_EQ(v.field(0, 1).asString(), QStringLiteral("ECF"));
    EXPECT_EQ(v.field(0, 2).asString(), QStringLiteral("101"));
    EXPECT_FALSE(v.field(0, 3).isNull());
}

// All items are checked before the refusal, so the operator sees every missing rate at once and
// not one for each attempt.
TEST_F(Ecf, MissingRatesAreListedOneALineAndNothingIsPrinted)
{
    // With no rates on the printer both taxed items must be reported, PIZZA at 12 and VINHO at 25.
    // The REFRIGERANTE has csosn 500, needs no rate and must not be listed.
    ecf.aliquotas.clear();
    testsupport::ProdutoFiscal outro;
    outro.descricao = QStringLiteral("VINHO");
    outro.icms = C("25");
    const int pVinho = empresa->produto(outro);
    VendaFechada::Venda v;
    v.itens = {{pPizza, Currency::fromInt(1), C("45.00")}, {pVinho, Currency::fromInt(1), C("80.00")},
               {pRefri, Currency::fromInt(1), C("5.00")}};
    v.pagamentos = {{empresa->formaDinheiro(), C("130.00")}};
    const int id = empresa->grava(v);

    fiscal::EmissorNFCe emissor;
    const core::ResultadoFiscal r = emissor.EmitirECF(db(), id, empresa->empresa());
    EXPECT_EQ(r.situacao, core::ResultadoFiscal::Recusado);
    EXPECT_EQ(r.mensagem, QStringLiteral("Alíquota 12,00 do produto PIZZA não encontrada no ECF!\n"
                                         "Alíquota 25,00 do produto VINHO não encontrada no ECF!"));
    // Takes what follows the last rate check and expects just the deactivation, so neither a
    // payment lookup nor AbreCupom came after it. If the 25.00 check were missing, indexOf would
    // give -1 and mid(0) would return the whole diary, which fails too.
    EXPECT_EQ(comandos().mid(comandos().indexOf(QStringLiteral("AchaICMSAliquota 25.00")) + 1),
              QStringList{QStringLiteral("Desativar")});
    EXPECT_TRUE(venda(id).field(0, 1).isNull());
}

TEST_F(Ecf, MissingPaymentIndexesAreListedOneALine)
{
    // The printer knows only "02", and with the two-digit setting off the emitter asks for "1" and
    // "2". Neither matches, so even the card index is reported missing.
    ecf.indicesFPG = {QStringLiteral("02")};
    ch::CKECFINDICEFORMAPAGDUASCASAS.gravar(false);
    const int id = vendaComCartoes();
    fiscal::GerarECF g(db());
    EXPECT_FALSE(g.Emitir(id, empresa->empresa()));
    // One line per payment: the card form appears twice because the sale has two card payments,
    // and cash comes first as in the lookups.
    EXPECT_EQ(g.mensagem, QStringLiteral("Índice 1 da forma de pagamento DINHEIRO não encontrada no ECF!\n"
                                         "Índice 2 da forma de pagamento CARTAO CREDITO não encontrada no ECF!\n"
                                         "Índice 2 da forma de pagamento CARTAO CREDITO não encontrada no ECF!"));
    // The emitter is still alive here, so the last command is the failed lookup and not
    // "Desativar".
    EXPECT_EQ(comandos().last(), QStringLiteral("AchaFPGIndice 2"));
    EXPECT_TRUE(tef.chamadas.isEmpty());
}

struct CasoNegado {
    const char *nome;
    // Position of the refused card charge, counted from 0: with 1 the first card is approved and
    // the second denied.
    int negada;
    QStringList depoisDoCartao; // what follows the denied CRT
    // Printer state expected in the error message. It tells whether the coupon had already been
    // cancelled when the state was read.
    const char *estado;
};

// Adds the parameter to the existing fixture, so each case goes through the same SetUp and
// TearDown.
class EcfNegado : public Ecf, public ::testing::WithParamInterface<CasoNegado> {};

TEST_P(EcfNegado, DeniedCardCancelsThePendingTransactionsAndTheCoupon)
{
    const int id = vendaComCartoes();
    tef.negadas = {GetParam().negada};
    // An approved card is only registered on the printer. The script never closes the coupon, as
    // each case ends in a denial.
    tef.aoCRT = [](testsupport::TefRoteirizado &t, int) { t.efetuaPagamento(QStringLiteral("02"), C("20.00")); };
    fiscal::EmissorNFCe emissor;
    const core::ResultadoFiscal r = emissor.EmitirECF(db(), id, empresa->empresa());
    EXPECT_EQ(r.situacao, core::ResultadoFiscal::Recusado);
    // With the first card denied the coupon is still in payment when the message is built, hence
    // estPagamento. With the second denied, it was already cancelled together with the pending
    // transaction, hence estLivre.
    EXPECT_EQ(r.mensagem, QStringLiteral("Erro : Operação TEF cancelada!\nStatus do ECF: ") +
                              QString::fromLatin1(GetParam().estado));
    const QStringList c = comandos();
    // Comparison starts after the last charge, which is the denied one, so cases with one or two
    // charges share the same check. Without any charge the index stays -1 and the whole diary
    // would be compared.
    int ultimoCRT = -1;
    for (int i = 0; i < c.size(); ++i)
        if (c[i].startsWith(QLatin1String("TEF CRT")))
            ultimoCRT = i;
    EXPECT_EQ(c.mid(ultimoCRT + 1), GetParam().depoisDoCartao);
    EXPECT_TRUE(venda(id).field(0, 1).isNull());
    EXPECT_TRUE(venda(id).field(0, 0).isNull());
}

// The lambda puts nome in the test's name, so each nome must be unique and made of letters, digits
// or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Cartoes, EcfNegado,
    ::testing::Values(
        // Nothing pending: the coupon is cancelled by the error path.
        CasoNegado{"primeiro", 0,
                   {QStringLiteral("TEF CancelarTransacoesPendentes"), QStringLiteral("CancelaCupom"),
                    QStringLiteral("Desativar")},
                   "estPagamento"},
        // The approved first card is cancelled: the client's warning cancels the coupon first.
        CasoNegado{"segundo", 1,
                   {QStringLiteral("TEF CancelarTransacoesPendentes"), QStringLiteral("CancelaCupom"),
                    QStringLiteral("Desativar")},
                   "estLivre"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Ecf, CouponWithoutCardsClosesWithTheFirstFooter)
{
    // Switching the locale after SetUp changes the rate in VendeItem from "12,00" to "12.00",
    // which is what the first check expects.
    QLocale::setDefault(QLocale::c());
    const int id = vendaDinheiro();
    fiscal::GerarECF g(db());
    ASSERT_TRUE(g.Emitir(id, empresa->empresa())) << qPrintable(g.mensagem);
    const QStringList c = comandos();
    EXPECT_TRUE(c.contains(QStringLiteral("VendeItem %1|PIZZA|12.00|1.000|45.00|0.00|$|D|UN|-1").arg(pPizza)));
    EXPECT_EQ(c.last(), QStringLiteral("FechaCupom OBRIGADO"));
    // A sale paid in cash alone must not even configure the terminal.
    EXPECT_TRUE(tef.chamadas.isEmpty());
}

TEST_F(Ecf, NormalRegimeSellsByTheItemsCstAndChecksOnlyTaxedRates)
{
    QLocale::setDefault(QLocale::c());
    testsupport::DadosEmpresa d;
    d.regime = 3;
    // A second company is needed because the regime belongs to the company, and the one from SetUp
    // has regime 1.
    VendaFechada normal(db(), proximaEmpresa(), d);
    struct Caso {
        int cst;
        const char *icms;
        const char *codigo;
    };
    // Each row pairs a cst and rate with the code expected on the coupon: 60 gives FF, 40 gives
    // II, 41 gives NN, and 0 gives its rate, 18.00.
    const std::vector<Caso> casos{{60, "0", "FF"}, {40, "0", "II"}, {41, "0", "NN"}, {0, "18", "18.00"}};
    VendaFechada::Venda v;
    for (const Caso &c : casos) {
        testsupport::ProdutoFiscal p;
        p.descricao = QStringLiteral("CST%1").arg(c.cst);
        p.cst = c.cst;
        p.icms = C(c.icms);
        v.itens.push_back({normal.produto(p), Currency::fromInt(1), C("10.00")});
    }
    v.pagamentos = {{normal.formaDinheiro(), C("40.00")}};
    // The update in SetUp reached only the first company's payment forms, so this one needs its
    // own printer index.
    db().exec(QStringLiteral("update formapgto set codigo_ecf = 1 where emp_001 = :e"),
              core::Params{{QStringLiteral("e"), normal.empresa()}});
    const int id = normal.grava(v);
    fiscal::GerarECF g(db());
    ASSERT_TRUE(g.Emitir(id, normal.empresa())) << qPrintable(g.mensagem);
    QStringList vendidos, aliquotas;
    for (const QString &c : comandos()) {
        // Sections 1 and 2 of "VendeItem id|CST60|FF|..." are the description and the code, which
        // leaves out the generated id.
        if (c.startsWith(QLatin1String("VendeItem ")))
            vendidos << c.section(QLatin1Char('|'), 1, 2);
        if (c.startsWith(QLatin1String("AchaICMSAliquota ")))
            aliquotas << c;
    }
    EXPECT_EQ(vendidos, (QStringList{QStringLiteral("CST60|FF"), QStringLiteral("CST40|II"), QStringLiteral("CST41|NN"),
                                     QStringLiteral("CST0|18.00")}));
    // Four items but one lookup: items sold as FF, II or NN don't depend on a rate programmed in
    // the printer.
    EXPECT_EQ(aliquotas, QStringList{QStringLiteral("AchaICMSAliquota 18.00")});
}

// Once the paper is out, a database error can't undo the coupon. The result must therefore still
// say Autorizado and give the number, with the error in the message, and the coupon must not be
// cancelled.
TEST_F(Ecf, CouponPrintedButNotRecordedIsStillIssuedWithTheErrorTold)
{
    const int id = vendaDinheiro();
    // The sale refuses every change made to it while the coupon is recorded.
    db().exec(QStringLiteral("create or replace function tg_ecf_recusa() returns trigger language plpgsql as "
                             "$$ begin raise exception 'venda bloqueada'; end $$"));
    // The trigger is created after the sale is saved and fires only for this sale and company, so
    // other updates on venda go through.
    db().exec(QStringLiteral("create trigger tg_ecf_recusa before update on venda for each row "
                             "when (new.ven_001 = %1 and new.emp_001 = %2) execute function tg_ecf_recusa()")
                  .arg(id)
                  .arg(empresa->empresa()));
    fiscal::EmissorNFCe emissor;
    const core::ResultadoFiscal r = emissor.EmitirECF(db(), id, empresa->empresa());
    // Dropped before the checks, so the table is free again whatever they find.
    db().exec(QStringLiteral("drop trigger tg_ecf_recusa on venda"));
    EXPECT_EQ(r.situacao, core::ResultadoFiscal::Autorizado);
    EXPECT_EQ(r.chave, QStringLiteral("101"));
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("O cupom 101 foi emitido, mas não pôde ser gravado na venda: ")))
        << qPrintable(r.mensagem);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("venda bloqueada")));
    EXPECT_FALSE(diario.contains(QStringLiteral("CancelaCupom")));
}

// Here the payment rows refuse the terminal's answers, while the sale's own row can still be
// updated. The card is already charged and the coupon closed, so neither may be undone.
TEST_F(Ecf, CardResponsesNotRecordedKeepThePaidCoupon)
{
    VendaFechada::Venda v;
    v.itens = {{pPizza, Currency::fromInt(1), C("45.00")}};
    v.pagamentos = {{cartao, C("45.00")}};
    const int id = empresa->grava(v);
    db().exec(QStringLiteral("create or replace function tg_ecf_recusa() returns trigger language plpgsql as "
                             "$$ begin raise exception 'pagamento bloqueado'; end $$"));
    db().exec(QStringLiteral("create trigger tg_ecf_recusa before update on encerravendaitem for each row "
                             "when (new.emp_001 = %1) execute function tg_ecf_recusa()")
                  .arg(empresa->empresa()));
    tef.aoCRT = [](testsupport::TefRoteirizado &t, int) {
        t.efetuaPagamento(QStringLiteral("02"), C("45.00"));
        t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaCupom);
        t.confirma({{QStringLiteral("NSU-A"), QStringLiteral("CRT"), QStringLiteral("11"), QStringLiteral("REDE"),
                     QStringLiteral("C11")}});
    };
    // The result and the message are copied out of the block because the emitter is destroyed
    // before the trigger is dropped.
    bool ok = false;
    QString mensagem;
    {
        fiscal::GerarECF g(db());
        ok = g.Emitir(id, empresa->empresa());
        mensagem = g.mensagem;
    }
    db().exec(QStringLiteral("drop trigger tg_ecf_recusa on encerravendaitem"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("As respostas do TEF não puderam ser gravadas nos pagamentos: ")))
        << qPrintable(mensagem);
    // The sale is still recorded as ECF, so the failure on the payments doesn't take the sale's
    // update with it.
    EXPECT_EQ(venda(id).field(0, 1).asString(), QStringLiteral("ECF"));
    EXPECT_FALSE(diario.contains(QStringLiteral("CancelaCupom")));
}

TEST_F(Ecf, SaleWithLiveFiscalDocumentIsRefusedBeforeThePrinterIsUsed)
{
    const int id = vendaDinheiro();
    // Gives the sale another document directly in its row, without issuing one.
    db().exec(QStringLiteral("update venda set tipofiscal = 'NFCE', ven_038 = 'CHAVE1' where ven_001 = :v and emp_001 = :e"),
              core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    fiscal::GerarECF g(db());
    EXPECT_FALSE(g.Emitir(id, empresa->empresa()));
    EXPECT_TRUE(g.mensagem.contains(QStringLiteral("já possui documento fiscal (NFCE)")));
    // The printer is configured and activated, but the refusal comes before TestaPodeAbrirCupom
    // and before any lookup.
    EXPECT_EQ(comandos(), (QStringList{QStringLiteral("Configura |0"), QStringLiteral("Ativar")}));
}

TEST_F(Ecf, CancelsOnlyThePrintersLastCoupon)
{
    const int id = vendaDinheiro();
    db().exec(QStringLiteral("update venda set numero_cupom = 101, tipofiscal = 'ECF' where ven_001 = :v and emp_001 = :e"),
              core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    // The printer's last coupon is 102 while the sale holds 101, so a cancel would hit somebody
    // else's coupon. The second half sets the counter to 101 and the same call succeeds.
    ecf.coo = 102;
    {
        fiscal::GerarECF g(db());
        EXPECT_FALSE(g.Cancelar(id, empresa->empresa()));
        EXPECT_TRUE(g.mensagem.contains(QStringLiteral("último cupom")));
    }
    EXPECT_TRUE(venda(id).field(0, 4).isNull());
    EXPECT_FALSE(diario.contains(QStringLiteral("CancelaCupom")));

    ecf.coo = 101;
    {
        fiscal::GerarECF g(db());
        EXPECT_TRUE(g.Cancelar(id, empresa->empresa())) << qPrintable(g.mensagem);
    }
    // A successful cancel leaves the coupon number in ven_034, which was still null after the
    // refused attempt.
    EXPECT_EQ(venda(id).field(0, 4).asString(), QStringLiteral("101"));
    EXPECT_TRUE(diario.contains(QStringLiteral("CancelaCupom")));
}

// The sale has no numero_cupom. Read as 0, it would equal the unreadable counter, and that match
// must not be enough to cancel.
TEST_F(Ecf, SaleWithoutCouponIsNeverCancelledOnThePrinter)
{
    const int id = vendaDinheiro();
    ecf.falhas = {QStringLiteral("NumCupom")}; // unreadable counter counts as 0
    fiscal::GerarECF g(db());
    EXPECT_FALSE(g.Cancelar(id, empresa->empresa()));
    EXPECT_FALSE(diario.contains(QStringLiteral("CancelaCupom")));
    EXPECT_TRUE(venda(id).field(0, 4).isNull());
}

TEST_F(Ecf, PrinterErrorCancelsTheOpenCouponAndGivesItsState)
{
    const int id = vendaDinheiro();
    ecf.falhas = {QStringLiteral("EfetuaPagamento")};
    fiscal::GerarECF g(db());
    EXPECT_FALSE(g.Emitir(id, empresa->empresa()));
    // The state is read before the coupon is cancelled: the message says estPagamento although
    // CancelaCupom is the last command.
    EXPECT_EQ(g.mensagem, QStringLiteral("Erro : Falha: EfetuaPagamento\nStatus do ECF: estPagamento"));
    EXPECT_EQ(comandos().last(), QStringLiteral("CancelaCupom"));
}

TEST_F(Ecf, WithoutALibraryThePrinterCannotBeActivatedAndNothingIsWritten)
{
    // Removes the factories set in SetUp, so there is no printer to fall back on.
    fiscal::ambienteECF() = {};
    const int id = vendaDinheiro();
    // Used directly, the emitter throws from its constructor. EmitirECF turns the same situation
    // into FalhaComunicacao, which keeps it apart from Recusado, the result for a sale or card
    // that was refused.
    EXPECT_THROW(fiscal::GerarECF g(db()), platform::EDAZuException);
    fiscal::EmissorNFCe emissor;
    const core::ResultadoFiscal r = emissor.EmitirECF(db(), id, empresa->empresa());
    EXPECT_EQ(r.situacao, core::ResultadoFiscal::FalhaComunicacao);
    EXPECT_EQ(r.mensagem, QStringLiteral("Biblioteca de impressora fiscal não configurada."));
    EXPECT_TRUE(venda(id).field(0, 1).isNull());
}

TEST_F(Ecf, TheFakeBuiltAsADeviceLibraryIsLoadedByPathAndAnswers)
{
    // With the factories gone the printer comes from the library whose path is stored in the
    // setting. That library doesn't write to the fixture's diary, so the test judges by the result
    // and the sale's row.
    fiscal::ambienteECF() = {};
    ch::EDECFBIBLIOTECA.gravar(QStringLiteral(FAKEECF_PATH));
    const int id = vendaDinheiro();
    fiscal::EmissorNFCe emissor;
    const core::ResultadoFiscal r = emissor.EmitirECF(db(), id, empresa->empresa());
    ASSERT_EQ(r.situacao, core::ResultadoFiscal::Autorizado) << qPrintable(r.mensagem);
    EXPECT_EQ(r.chave, QStringLiteral("101"));
    EXPECT_EQ(venda(id).field(0, 1).asString(), QStringLiteral("ECF"));

    std::shared_ptr<platform::TefClient> t = platform::CarregaTefClient(QStringLiteral(FAKEECF_PATH));
    // The terminal must report 4 as not initialised until Inicializar(4) has been called, which
    // shows that calls and state pass through the loaded library.
    EXPECT_FALSE(t->Inicializado(4));
    t->Inicializar(4);
    EXPECT_TRUE(t->Inicializado(4));
    // A path that doesn't exist must end in an exception and not in an empty pointer.
    EXPECT_THROW(platform::CarregaFiscalPrinter(QStringLiteral(FAKEECF_PATH) + QStringLiteral(".nada")),
                 platform::EDAZuException);
}

} // namespace
