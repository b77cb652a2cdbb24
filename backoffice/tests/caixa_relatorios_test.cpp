// The cash session printouts and reports: receipt texts against golden texts, the session reports as PDF, the
// print queue and the closing's e-mail.
#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/tests/caixa_apoio.h"
#include "backoffice/uCaixaAberturaFechamento.h"
#include "backoffice/uCaixaLancaMovimento.h"
#include "backoffice/uCaixaStatus.h"
#include "core/uEnvioEmail.h"
#include "platform/reports/Output.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"
#include "testsupport/FakeSmtpServer.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TextoGolden.h"
#include "testsupport/report_helpers.h"

#include <QPushButton>
#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace caixa;
using backoffice::TfrmCaixaAberturaFechamento;
using backoffice::TfrmCaixaStatus;
using core::Currency;

namespace {

// The line end of the printouts. It is also used to frame an expected text, so that a check
// matches a whole line and not a part of it.
const QString F = QStringLiteral("\r\n");

// The golden text written with "\n" line ends (the printouts end their lines with CR LF).
QString golden(const char *texto)
{
    // The blanks at the line ends of the raw strings are part of the comparison, as the printouts
    // pad many lines. An editor that trims trailing blanks would break these tests.
    return QString::fromUtf8(texto).replace(QStringLiteral("\n"), F);
}

// Compares and keeps what was built for review when it differs.
void confere(const QString &nome, const QString &obtido, const QString &esperado)
{
    // Saves the text that was built before the check reports the difference. The check does not
    // end the test, so later texts are still compared.
    if (obtido != esperado)
        testsupport::guardaSaida(nome, obtido);
    EXPECT_EQ(obtido, esperado) << nome.toStdString();
}

// Goes through a real PDF file, so the checks see the text as the exported document carries it.
// The folder and the file disappear on return.
QString textoPdf(const reports::PreparedReport &r)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/rel.pdf");
    reports::exportPdf(r, pdf);
    return reptest::pdfText(pdf);
}

// Starts each test with session 42 closed at known amounts. Tests that need it open either call
// ReabreCaixa or rebuild the data with prepara() and atualizaSessao().
class Relatorios : public Teste {
protected:
    void SetUp() override
    {
        Teste::SetUp();
        // The amounts typed at the closing are cash 208, card 20, cheque 40 and others 40,
        // together 308. Against the balance of 273 this gives the difference of 35 in the reports,
        // 5 of it in cash.
        backoffice::FechaCaixa(db(), 1, 42,
                               {Currency::fromInt(208), Currency::fromInt(20), Currency::fromInt(40), Currency::fromInt(40)}, 1, MARIA);
        // Sets a fixed closing time, because the expected texts print 22:10.
        db().execRaw(QStringLiteral("update caixa set data_fechamento = '2025-03-15 22:10', hora_fechamento = '22:10' where id_caixa = 42"));
    }
    // The status screen on 15/03/2025 with session 42 selected.
    std::unique_ptr<TfrmCaixaStatus> status()
    {
        // The period is narrowed to the day of the fixture and the list is reloaded before the
        // session is looked up. The last check is EXPECT because the ASSERT macros cannot be used
        // in a function that returns a value.
        auto s = std::make_unique<TfrmCaixaStatus>(nullptr, false);
        s->dtpDataInicial->setDate(QDate(2025, 3, 15));
        s->dtpDataFinal->setDate(QDate(2025, 3, 15));
        s->FiltraCaixaData();
        EXPECT_TRUE(s->posicionaCaixa(42));
        return s;
    }
};

} // namespace

// Fills the print record by hand, so the layout is tested apart from the database rows. The record
// is then changed into an opening, and fields not reassigned keep their closing values.
TEST_F(Relatorios, OpeningAndClosingPrintoutsAt42Columns)
{
    backoffice::ImpressaoAberturaFechamento d;
    d.titulo = QStringLiteral("FECHAMENTO DE CAIXA");
    d.abertura = QDateTime(QDate(2025, 3, 15), QTime(14, 30));
    d.usuarioAbertura = QStringLiteral("MARIA");
    d.usuarioFechamento = QStringLiteral("JOAO");
    d.terminal = QStringLiteral("CAIXA01");
    // 20850 cents must print as 208,50. The 1234567 tests a wide amount, which has to stay
    // right-aligned without thousands separators.
    d.valores = {Currency::fromCents(20850), Currency::fromInt(20), Currency::fromInt(40), Currency::fromInt(1234567)};
    // This text has 49 characters and the paper 42 columns: the expected line ends after "NO FIM
    // D" and the rest is dropped, not wrapped.
    d.observacao = QStringLiteral("CONFERIDO PELO GERENTE DE PLANTAO NO FIM DO TURNO");
    d.fechamento = true;
    // The second name is longer than its 16-character column and is expected as "CARTAO CREDITO
    // V". The total is 30,00 + 123,45 = 153,45.
    d.totalizador = {{QStringLiteral("DINHEIRO"), QStringLiteral("E"), QStringLiteral("Mesa"), Currency::fromInt(30)},
                     {QStringLiteral("CARTAO CREDITO VISA MASTER"), QStringLiteral("E"), QStringLiteral("Delivery"), Currency::fromCents(12345)}};
    // The print time is a field of the record, which keeps the last line the same on any day.
    d.agora = QDateTime(QDate(2025, 3, 15), QTime(22, 10));
    confere(QStringLiteral("fechamento42"), backoffice::TextoAberturaFechamento(d), golden(R"(</zera>------------------------------------------
           FECHAMENTO DE CAIXA            
------------------------------------------
DATA/HORA ABERTURA: 15/03/2025 14:30
USUARIO ABERTURA:   MARIA
USUARIO FECHAMENTO: JOAO
TERMINAL:           CAIXA01
------------------------------------------
           VALOR INFORMADO                
------------------------------------------
DINHEIRO:             208,50
CARTAO:                20,00
CHEQUE:                40,00
OUTROS:           1234567,00
------------------------------------------
OBSERVACOES                               
CONFERIDO PELO GERENTE DE PLANTAO NO FIM D
------------------------------------------
     TOTALIZADOR - FORMA DE PAGAMENTO     
------------------------------------------
FORMA           E/S T.VENDA          VALOR
--------------- --- ----------- ----------
DINHEIRO         E  Mesa             30,00
CARTAO CREDITO V E  Delivery        123,45
                              -----------
TOTAL:                             153,45
------------------------------------------
DATA: 15/03/2025 22:10</corte_total>)"));
    // An opening: the closer's line empty and no totalizer.
    d.titulo = QStringLiteral("ABERTURA DE CAIXA");
    // The line for the closing user stays on the paper with nothing after its label.
    d.usuarioFechamento.clear();
    // The totalizer lines are still in the record; this flag alone has to keep them off the
    // opening printout.
    d.fechamento = false;
    // Amounts built by default count as zero and print as 0,00.
    d.valores = {Currency::fromInt(100), {}, {}, {}};
    // An empty remark still takes a line, filled with 42 blanks.
    d.observacao.clear();
    confere(QStringLiteral("abertura42"), backoffice::TextoAberturaFechamento(d), golden(R"(</zera>------------------------------------------
            ABERTURA DE CAIXA             
------------------------------------------
DATA/HORA ABERTURA: 15/03/2025 14:30
USUARIO ABERTURA:   MARIA
USUARIO FECHAMENTO: 
TERMINAL:           CAIXA01
------------------------------------------
           VALOR INFORMADO                
------------------------------------------
DINHEIRO:             100,00
CARTAO:                 0,00
CHEQUE:                 0,00
OUTROS:                 0,00
------------------------------------------
OBSERVACOES                               
                                          
------------------------------------------
DATA: 15/03/2025 22:10</corte_total>)"));
}

// Checks the withdrawal as a whole text, then reuses the record for a supply and checks just the
// lines that change.
TEST_F(Relatorios, SupplyAndWithdrawalPrintouts)
{
    backoffice::ImpressaoMovimento d;
    d.titulo = QStringLiteral("RELATÓRIO DE RETIRADA DE CAIXA");
    d.usuario = QStringLiteral("MARIA");
    d.id_caixa = 42;
    d.abertura = QDateTime(QDate(2025, 3, 15), QTime(14, 30));
    d.agora = QDateTime(QDate(2025, 3, 15), QTime(16, 5));
    d.categoria = QStringLiteral("Retirada/Sangria");
    // The amount comes as finished text and goes on the paper unchanged behind "R$", with no
    // padding or rounding.
    d.valorTexto = QStringLiteral("30,00");
    d.observacao = QStringLiteral("PAGAMENTO DO GAS");
    confere(QStringLiteral("retirada42"), backoffice::TextoMovimentoCaixa(d), golden(R"(</zera>
<n>      RELATÓRIO DE RETIRADA DE CAIXA      </n>
------------------------------------------
USUARIO DO CAIXA:  MARIA  CAIXA N:42
DATA ABERTURA:   15/03/2025 14:30
DATA LANCAMENTO :  15/03/2025 16:05
Retirada/Sangria :R$30,00
------------------------------------------
OBSERVAÇÃO
PAGAMENTO DO GAS                          



------------------------------------------
ASSINATURA
</corte_total>
)"));
    d.titulo = QStringLiteral("RELATÓRIO DE SUPRIMENTO DE CAIXA");
    d.categoria = QStringLiteral("Suprimento");
    d.valorTexto = QStringLiteral("1.000,00");
    const QString t = backoffice::TextoMovimentoCaixa(d);
    // The title is centred in 42 columns without counting the tags: 32 letters and blanks leave 5
    // on either side. The withdrawal title has 30, hence 6 on either side.
    EXPECT_TRUE(t.contains(QStringLiteral("<n>     RELATÓRIO DE SUPRIMENTO DE CAIXA     </n>") + F));
    // With the line ends on both sides this matches the whole line, so stray blanks would be
    // noticed.
    EXPECT_TRUE(t.contains(F + QStringLiteral("Suprimento :R$1.000,00") + F));
}

// Covers the whole way from the rows through the status screen to the text viewer. The text is
// taken from the viewer, which is then rejected.
TEST_F(Relatorios, DetailedReportOfTheFixtureSession)
{
    auto s = status();
    QString impresso;
    // The lambda runs while the report call below is still active, so it can write to the local
    // variable by reference.
    dialogos.answerDialog([&](QDialog *d) {
        auto *v = qobject_cast<settings_print::TfrmVisualizaRelatorioTexto *>(d);
        EXPECT_TRUE(v);
        // A dialog of another type gives null here. The failure is recorded above, and this test
        // keeps the lambda from using the pointer, as ASSERT cannot leave a function returning
        // int.
        if (v) {
            EXPECT_EQ(v->impressora, QStringLiteral("CAIXA"));
            impresso = v->str_impressao;
        }
        return int(QDialog::Rejected);
    });
    // The answer has to be queued before this call, since the viewer opens within it.
    s->ImprimeRelatorioDetalhadoCaixa();
    // Net revenue: 125 products + 10 services + 3 couvert + 100 + 5 entries = 243, less 5
    // discounts, 30 withdrawals and 2 other debits = 206; the 2,50 left with the courier is listed
    // but not deducted. With the opening of 100 the cash total is 306. Services are 10 because the
    // 8 of sale 1 includes its couvert of 3: 8 - 3 + 5. The typed amounts give 208 + 20 + 40 + 40
    // = 308, so the last difference is 308 - 273 = 35.
    confere(QStringLiteral("detalhado42"), impresso, golden(R"(</zera>************INFORMACOES CAIXA ************
RESPONSAVEL CAIXA:MARIA                 
DATA ABERTURA:    15/03/2025  HRS:14:30 
DATA FECHAMENTO:  15/03/2025  HRS:22:10
------------------------------------------
ENTRADAS(+)
------------------------------------------
Produtos:                        R$ 125,00
------------------------------------------
Servicos:                         R$ 10,00
------------------------------------------
Couvert:                           R$ 3,00
------------------------------------------
Entradas:                        R$ 100,00
------------------------------------------
Pagamentos Conta:                  R$ 5,00
------------------------------------------
Abertura:                        R$ 100,00
------------------------------------------
SAIDAS(-)
------------------------------------------
Descontos:                         R$ 5,00
------------------------------------------
Saidas:                           R$ 30,00
------------------------------------------
Outros Débitos:                    R$ 2,00
------------------------------------------
Deixado Conta:                     R$ 2,50
------------------------------------------
Resultado(=)
------------------------------------------
Faturamento Liquido:             R$ 206,00
------------------------------------------
Total Caixa:                     R$ 306,00
------------------------------------------
 
-----------POSICAO FINANCEIRA-------------
DESCRICAO                  VALOR     PERC.
------------------------------------------
Valor Abertura:        R$ 100,00
 
VENDA LIQUIDA
CARTAO CREDITO             20,00    16,00%
CHEQUE                     40,00    32,00%
CREDIARIO                  25,00    20,00%
DINHEIRO                   30,00    24,00%
VALE REFEICAO              10,00     8,00%
                    ------------
TOTAL VENDA LIQUIDA:   R$ 125,00
 
------------------------------------------
-----------ENTRADA DE CAIXA---------------
DATA/HORA           MOTIVO           VALOR
------------------------------------------
15/03/2025 14:30                  100,00
MOTIVO: TROCO                       
------------------------------------------
15/03/2025 14:30                    5,00
MOTIVO: PAGAMENTO CONTA             
------------------------------------------
TOTAL ENTRADAS:  R$ 105,00 
 
------------------SAIDA DE CAIXA----------
DATA/HORA        MOTIVO              VALOR
------------------------------------------
15/03/2025 14:30                   30,00
MOTIVO: SANGRIA                     
------------------------------------------
15/03/2025 14:30                    2,00
MOTIVO: GAS                         
------------------------------------------
TOTAL SAIDAS:    R$ 32,00  
 
------------------------------------------
---------INFORMACOES ATENDIMENTOS---------
TIPO ATEND.      QTDE.  MEDIA        TOTAL
------------------------------------------
MESA               1    50,00        50,00
DELIVERY           1    40,00        40,00
BALCAO             1    25,00        25,00
COMANDA            0     0,00         0,00
PDV                1    10,00        10,00
------------------------------------------
TOTAL:             4    31,25       125,00
------------------------------------------
TAXA DE SERVICO/ENTREGA:     R$ 10,00
COUVERT:                     R$ 3,00
------------------------------------------
---- PRODUTOS VENDIDOS POR FATURAMENTO ---
PROD/SERV.            QTDE. VL.TOTAL PERC.
------------------------------------------
X-BURGER               4,00    85,00 68,00
REFRIGERANTE           5,00    25,00 20,00
BATATA FRITA           5,00    15,00 12,00
 
-----------VENDAS POR CATEGORIA-----------
PRODUTO                QTE.    VALOR TOTAL
------------------------------------------
BEBIDAS                5,0           25,00
LANCHES                9,0          100,00
                   ------- ---------------
TOTAL PRODUTOS:       14,0          125,00
 
------------------------------------------
               AUDITORIA                  
------------------------------------------
 
-----------EXCLUSAO DE PRODUTOS-----------
ORIGEM     FUNC.             AUTORIZ.     
DATA/HORA PED.             DATA/HORA EXCL.
PRODUTO            QTDE.             VALOR
MOTIVO                                    
------------------------------------------
MESA 07    MARIA             MARIA        
15/03/2025 15:00     15/03/2025 15:00     
BATATA FRITA         1,0              3,00
MOTIVO: ERRO DO GARCOM             
------------------------------------------
           MARIA             MARIA        
15/03/2025 17:30     15/03/2025 17:30     
REFRIGERANTE         3,0             15,00
MOTIVO: DESISTIU                   
------------------------------------------
---------VALORES DE CONFERENCIA-----------
FORMA PAG.    VL SIST.  VL. INFO  DIFEREN.
------------------------------------------
CARTAO CREDIT    20,00     20,00      0,00
CHEQUE           40,00     40,00      0,00
DINHEIRO        203,00    208,00      5,00
VALE REFEICAO    10,00     10,00      0,00
             --------- --------- ---------
TOTAL GERAL     273,00    278,00      5,00
------------------------------------------
<n>SALDO DO CAIXA</n>:   <e>R$ 273,00 </e>
------------------------------------------
<n>SALDO INFORMADO:  </n><e>R$ 308,00 </e>
------------------------------------------
<n>DIFERENCA:        </n><e>R$ 35,00  </e>
------------------------------------------
</corte_total>)"));
}

// The same data is printed at two widths, then the source of the width is tested.
TEST_F(Relatorios, SummaryReportFollowsThePrinterColumns)
{
    auto s = status();
    backoffice::ResumoCaixa r = s->resumoSelecionado();
    // The session carries the name of the machine running the tests; a fixed name makes the
    // expected text the same everywhere.
    r.terminal = QStringLiteral("CAIXA01");
    // Discounts are 6,00 here and 5,00 in the detailed report: this figure also takes in the item
    // discount of 1. The reversed sale 4 shows up as ESTORNO DE VENDAS with 15,00 and not under
    // COMANDA.
    confere(QStringLiteral("resumido48"), backoffice::TextoResumidoCaixa(r, 48), golden(R"(</zera>************** INFORMACÕES CAIXA ***************
</linha_simples>
STATUS                                   FECHADA
DATA DE ABERTURA                      15/03/2025
DATA DE FECHAMENTO                    15/03/2025
HORA DE ABERTURA                           14:30
HORA DE FECHAMENTO                         22:10
CAIXA INICIAL                          R$ 100,00
</linha_simples>
VENDAS MESA                             R$ 50,00
VENDAS DELIVERY                         R$ 40,00
VENDAS BALCÃO                           R$ 25,00
VENDAS COMANDA                           R$ 0,00
VENDAS PDV                              R$ 10,00
</linha_simples>
TX. SERVIÇO / ENTREGA                   R$ 10,00
COUVERT ARTÍSTICO                        R$ 3,00
DESCONTOS                                R$ 6,00
</linha_simples>
DINHEIRO                               R$ 130,00
CARTAO DÉBITO                            R$ 0,00
CARTÃO CRÉDITO                          R$ 20,00
CHEQUE                                  R$ 40,00
CREDIÁRIO                               R$ 25,00
OUTRA FORMA                             R$ 10,00
</linha_simples>
SUPRIMENTO                             R$ 100,00
RETIRADA                                R$ 30,00
</linha_simples>
OUTROS DÉBITOS                           R$ 2,00
OUTROS CRÉDITOS                          R$ 5,00
ESTORNO DE VENDAS                       R$ 15,00
</linha_simples>
SALDO ATUAL                            R$ 273,00
SALDO INFORMADO                        R$ 308,00
DIFERENÇA                               R$ 35,00
</linha_simples>
QTD. VENDAS MESA                               1
QTD. VENDAS DELIVERY                           1
QTD. VENDAS BALCÃO                             1
QTD. VENDAS COMANDA                            0
QTD. VENDAS PDV                                1
</linha_simples>
USUÁRIO                                    MARIA
USUÁRIO FECH.                              MARIA
TERMINAL                                 CAIXA01
</linha_simples>
TURNO DA TARDE</linha_simples></corte_total>
)"));
    // At 40 columns label and value must still fill the line exactly; the blanks between them
    // shrink.
    const QString t40 = backoffice::TextoResumidoCaixa(r, 40);
    for (const QString &linha : t40.split(F)) {
        // Left out of the width check are lines that begin with a printer tag, which takes no room
        // on the paper, the line that ends with the cutting tag, and empty lines. The heading
        // begins with a tag too and is covered by the comparison below.
        if (!linha.startsWith(QLatin1String("</")) && !linha.contains(QLatin1String("</corte_total>")) && !linha.isEmpty()) {
            EXPECT_EQ(linha.size(), 40) << linha.toStdString();
        }
    }
    // Sections 0 to 9 are the first ten lines, enough to show the heading and both kinds of value
    // at this width.
    confere(QStringLiteral("resumido40"), t40.section(F, 0, 9), golden(R"(</zera>********** INFORMACÕES CAIXA ***********
</linha_simples>
STATUS                           FECHADA
DATA DE ABERTURA              15/03/2025
DATA DE FECHAMENTO            15/03/2025
HORA DE ABERTURA                   14:30
HORA DE FECHAMENTO                 22:10
CAIXA INICIAL                  R$ 100,00
</linha_simples>
VENDAS MESA                     R$ 50,00)"));
    // The column count comes from the cash printer's layout file: 48 without the file or without the key.
    EXPECT_EQ(s->numero_colunas_impressora, 48);
    // The file is written after the screen s was built, so a new screen is made for each check; s
    // would still hold 48.
    settings_print::LayoutImpressora l;
    l.COLUNAS = 40;
    settings_print::GravarLayoutImpressora(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")), l);
    EXPECT_EQ(TfrmCaixaStatus(nullptr, false).numero_colunas_impressora, 40);
    // A stored column count of 0 counts as no value and gives 48 again; a printout of width 0
    // could not be laid out.
    l.COLUNAS = 0;
    settings_print::GravarLayoutImpressora(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")), l);
    EXPECT_EQ(TfrmCaixaStatus(nullptr, false).numero_colunas_impressora, 48);
}

// Both printouts must keep their columns when there is no closing date to print.
TEST_F(Relatorios, AnOpenSessionPrintsEmptyClosingFields)
{
    // Undoes the closing made in SetUp. The status screen is built afterwards, so its summary is
    // that of the reopened session.
    backoffice::ReabreCaixa(db(), 1, 42);
    auto s = status();
    const QString resumo = backoffice::TextoResumidoCaixa(s->resumoSelecionado(), 48);
    // The label has 18 characters and 30 blanks fill the line up to 48; an invalid date printed as
    // text would break this.
    EXPECT_TRUE(resumo.contains(F + QStringLiteral("DATA DE FECHAMENTO") + QString(30, QLatin1Char(' ')) + F)) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(F + QStringLiteral("HORA DE FECHAMENTO") + QString(30, QLatin1Char(' ')) + F));
    const QString detalhado = backoffice::TextoDetalhadoCaixa(backoffice::CarregaDetalhado(db(), s->resumoSelecionado()));
    // Twelve blanks stand for the date and its two blanks before "HRS:", five for the time.
    EXPECT_TRUE(detalhado.contains(F + QStringLiteral("DATA FECHAMENTO:  ") + QString(12, QLatin1Char(' ')) + QStringLiteral("HRS:") +
                                   QString(5, QLatin1Char(' ')) + F));
}

// Runs one loop over the session reports. Each case names texts that must appear in the PDF: its
// title and values that follow from the rows in prepara().
TEST_F(Relatorios, EachSessionReportShowsItsTitleAndTotals)
{
    auto s = status();
    const backoffice::ResumoCaixa r = s->resumoSelecionado();
    // Some totals as they come from the rows: withdrawals 30 + 2 = 32,00, supplies 100 + 5 =
    // 105,00, cancelled products 3 + 15 = 18,00. The fiscal coupons are sales 1, 2 and 5, the ones
    // that stand and have a coupon number: 50 + 40 + 10 = 100,00.
    const struct {
        int numero, opcao;
        QStringList textos;
    } casos[] = {
        {backoffice::relRetiradas, 0, {QStringLiteral("RELATÓRIO DE RETIRADAS"), QStringLiteral("SANGRIA"), QStringLiteral("GAS"), QStringLiteral("32,00")}},
        {backoffice::relSuprimentos, 0, {QStringLiteral("RELATÓRIO DE SUPRIMENTOS"), QStringLiteral("TROCO"), QStringLiteral("105,00")}},
        {backoffice::relDescontoVendas, 0, {QStringLiteral("DESCONTO EM VENDAS"), QStringLiteral("101 MESA 07"), QStringLiteral("Cliente: 1 ANA CLIENTE"), QStringLiteral("55,00")}},
        {backoffice::relDescontoItens, 0, {QStringLiteral("DESCONTO NOS ITENS"), QStringLiteral("X01-X-BURGER"), QStringLiteral("1,00")}},
        {backoffice::relProdutosVendidos, 0, {QStringLiteral("PRODUTOS VENDIDOS"), QStringLiteral("CATEGORIA: LANCHES"), QStringLiteral("TOTAL LANCHES"), QStringLiteral("100,00"), QStringLiteral("125,00")}},
        {backoffice::relLucroVenda, 0, {QStringLiteral("LUCRO DE VENDA"), QStringLiteral("TOTAL BEBIDAS")}},
        {backoffice::relProdutosDevolvidos, 0, {QStringLiteral("PRODUTOS DEVOLVIDOS"), QStringLiteral("VENDA: 101"), QStringLiteral("R01 - REFRIGERANTE"), QStringLiteral("5,00")}},
        {backoffice::relProdutosCancelados, 0, {QStringLiteral("CANCELAMENTOS DE PRODUTOS"), QStringLiteral("Motivo: ERRO DO GARCOM"), QStringLiteral("Motivo: DESISTIU"), QStringLiteral("18,00")}},
        {backoffice::relMovimentoFormaPag, 0, {QStringLiteral("TOTALIZADOR POR FORMA DE PAGAMENTO"), QStringLiteral("CARTAO CREDITO"), QStringLiteral("125,00")}},
        {backoffice::relAcrescimosVendas, 0, {QStringLiteral("RESUMO DE DELIVERY E TAXA DE SERVIÇO"), QStringLiteral("Delivery"), QStringLiteral("10,00")}},
        {backoffice::relAcrescimosPorUsuario, 0, {QStringLiteral("DETALHAMENTO ENTREGAS DELIVERY E TAXA DE SERVIÇO"), QStringLiteral("CARLOS"), QStringLiteral("90,00")}},
        {backoffice::relCouvert, 0, {QStringLiteral("TAXA DE COUVERT"), QStringLiteral("Mesa"), QStringLiteral("3,00")}},
        {backoffice::relVendasCFe, 0, {QStringLiteral("CFE (CUPOM FISCAL)"), QStringLiteral("502"), QStringLiteral("100,00")}},
        {backoffice::relVendasFiado, 0, {QStringLiteral("VENDAS FIADO"), QStringLiteral("ANA CLIENTE"), QStringLiteral("25,00")}},
        {backoffice::relDetalheVendas, 0, {QStringLiteral("DETALHAMENTO DE VENDAS"), QStringLiteral("RUA DAS FLORES"), QStringLiteral("TOTAL DAS VENDAS: 40,00")}},
    };
    for (const auto &c : casos) {
        // Adds the report number to a failure message, as the checks are the same for each case.
        SCOPED_TRACE(c.numero);
        auto p = backoffice::RelatorioSessao(db(), c.numero, c.opcao, r);
        // Ends the test on a null result before it is used.
        ASSERT_TRUE(p);
        // A report without rows could still print its title, so the rows are checked first.
        ASSERT_GT(p->linhas(), 0);
        const QString t = textoPdf(p->relatorio->prepare());
        for (const QString &esperado : c.textos)
            EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
        // These three lines are expected in each report of the table, since they describe the
        // session and not the report.
        EXPECT_TRUE(t.contains(QStringLiteral("DATA DE ABERTURA: 15/03/2025"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("DATA DE FECHAMENTO: 15/03/2025")));
        EXPECT_TRUE(t.contains(QStringLiteral("STATUS: FECHADA")));
    }
    // The session summary.
    const QString resumo = textoPdf(backoffice::RepCaixa(r)->prepare());
    // The summary report is built from the summary record alone, without a further database
    // connection being passed.
    EXPECT_TRUE(resumo.contains(QStringLiteral("RESUMO DE CAIXA - CAIXA 42")));
    EXPECT_TRUE(resumo.contains(QStringLiteral("R$ 273,00")));
    EXPECT_TRUE(resumo.contains(QStringLiteral("TURNO DA TARDE")));
}

// Guards against joins that multiply rows: with 20 more sales a return or a sale joined too widely
// would be listed several times.
TEST_F(Relatorios, ReturnedAndDetailedSalesAreCountedOnce)
{
    // Twenty more sales in the session; the returned item stays listed once, under its own sale.
    for (int v = 10; v < 30; ++v)
    {
        const core::Params p{{QStringLiteral("v"), v}};
        // Ids 10 to 29 do not meet the fixture's sales 1 to 5. The kind is "B", so the delivery
        // report further down is not affected.
        db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_009, ven_024, sit_001, ven_029) values (:v, 1, 1, 'B', 1, :v)"), p);
        // The entry numbers become 110 to 129, clear of the fixture's 1 to 12 in the same session.
        db().exec(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, "
                                 "classificacao) values (42, 1, :v + 100, 'E', 1, 1, :v, 'V')"),
                  p);
    }
    // The screen is a temporary destroyed at the end of this statement; the summary is kept as a
    // copy and does not depend on it.
    const backoffice::ResumoCaixa r = status()->resumoSelecionado();
    auto dev = backoffice::RelatorioSessao(db(), backoffice::relProdutosDevolvidos, 0, r);
    // One return was recorded, so one row is right even with 25 sales in the session.
    ASSERT_EQ(dev->linhas(), 1);
    // 101 is the number of sale 1, the sale the return belongs to.
    EXPECT_EQ(dev->dados->value(0, QStringLiteral("numero_venda")).toString(), QStringLiteral("101"));
    // The delivery sale of three products: its value once in the total.
    auto det = backoffice::RelatorioSessao(db(), backoffice::relDetalheVendas, 0, r);
    // One row for each product of the delivery sale, all carrying the sale's value. A total that
    // added rows would give 3 x 40 = 120.
    ASSERT_EQ(det->linhas(), 3);
    const QString t = textoPdf(det->relatorio->prepare());
    // Exactly one occurrence: the value is printed for the sale, not for each product row.
    EXPECT_EQ(t.count(QStringLiteral("VALOR DA VENDA: 40,00")), 1) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAL DAS VENDAS: 40,00")));
    // "Delivery (retirada balcão)" has no such sale; "Não Imprime nome do Cliente" prints no customer line.
    EXPECT_EQ(backoffice::RelatorioSessao(db(), backoffice::relDetalheVendas, 1, r)->linhas(), 0);
    // The last argument but one is the option of the report. With 0, in the test above, the same
    // report does print the customer line.
    const QString semCliente = textoPdf(backoffice::RelatorioSessao(db(), backoffice::relDescontoVendas, 1, r)->relatorio->prepare());
    EXPECT_FALSE(semCliente.contains(QStringLiteral("Cliente:")));
    EXPECT_TRUE(semCliente.contains(QStringLiteral("101 MESA 07")));
}

// Takes the screen through its three outcomes in turn: a report with rows is previewed, one
// without rows gives a message, and with no session selected neither report nor printout starts.
TEST_F(Relatorios, ReportsArePreviewedAndPrintedOnTheCashQueue)
{
    testsupport::RecordingPrintTarget alvo;
    auto s = status();
    // Presses the preview's print button by its object name, then closes the preview. If the
    // button were not found, no job would be recorded and the next check would fail.
    dialogos.answerDialog([](QDialog *d) {
        if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("btImprimir")))
            b->click();
        return int(QDialog::Rejected);
    });
    s->AbreRelatorio(backoffice::relProdutosVendidos);
    ASSERT_EQ(alvo.jobs.size(), 1);
    // The queue comes from the setting written in the fixture's SetUp, not from a default printer.
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("fila-caixa"));
    EXPECT_EQ(s->ultimoRelatorio()->relatorio->title, QStringLiteral("repProdutosVendidos"));
    // No rows: the message and no preview.
    db().execRaw(QStringLiteral("delete from devolucaoitem"));
    // Drops the preview recorded above, so the count below refers to this report alone.
    dialogos.clear();
    s->AbreRelatorio(backoffice::relProdutosDevolvidos);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não existem dados para exibir neste relatório!")});
    // One dialog in all, the message itself, so no preview was opened after it.
    EXPECT_EQ(dialogos.count(), 1);
    // No session in the list.
    s->dtpDataInicial->setDate(QDate(2020, 1, 1));
    // A period before the fixture's sessions. Changing the dates is not enough; the filter has to
    // run for the list to become empty.
    s->dtpDataFinal->setDate(QDate(2020, 1, 1));
    s->FiltraCaixaData();
    dialogos.clear();
    s->AbreRelatorio(backoffice::relRetiradas);
    s->ImprimeRelatorioResumidoCaixa();
    // The two actions end with different texts, one for reports and one for printouts, in the
    // order of the calls.
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Não existe caixa selecionado para consultar!"),
                                                QStringLiteral("Não existe caixa selecionado para imprimir!")}));
}

// With no cash-desk printer on the terminal the screen warns when it opens, and a print from its previews says
// which setting names the printer.
TEST_F(Relatorios, WithoutTheCashPrinterThePrintNamesItsSetting)
{
    // Emptied before the screen is built, because the warning comes while it opens.
    settings_print::chaves::CAMIMPCAIXA.gravar(QString());
    dialogos.clear();
    auto s = status();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("O caminho da impressora do caixa não está definido!\r\n")));
    // One way to print from the toolbar action and one from a report button; both must end in the
    // same message. The functions hold the screen by reference and are used while it exists.
    const struct {
        const char *impressao;
        std::function<void()> imprime;
    } casos[] = {
        {"Impressão Windows", [&] { s->acImpressaoWindows->trigger(); }},
        {"Produtos Vendidos", [&] { s->botoesRelatorio.value(QStringLiteral("Produtos Vendidos"))->click(); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.impressao);
        // A new recorder for each case, so its job list starts empty and one job means one print.
        testsupport::RecordingPrintTarget alvo;
        alvo.semImpressoraPadrao = true; // whatever printers this machine has
        dialogos.clear();
        dialogos.answerPreviewPrinting();
        c.imprime();
        ASSERT_EQ(alvo.jobs.size(), 1);
        // The job is still handed over, with an empty queue name, and the message comes on top of
        // it.
        EXPECT_TRUE(alvo.jobs[0].job.printerName.isEmpty());
        ASSERT_EQ(dialogos.messages().size(), 1);
        const QString m = dialogos.messages()[0];
        EXPECT_TRUE(m.startsWith(QStringLiteral("A impressora do caixa não está configurada"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\"Impressoras\", na linha \"Caixa\""))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("(configuração CAMIMPCAIXA)"))) << m.toStdString();
    }
}

// Both captions of the withdrawals report open it: "Retiradas / Sangrias" and " Sangria (-)".
TEST_F(Relatorios, BothWithdrawalButtonsOpenTheWithdrawalsReport)
{
    auto s = status();
    // The second caption starts with a blank, which belongs to the key under which the button is
    // found.
    for (const QString &legenda : {QStringLiteral("Retiradas / Sangrias"), QStringLiteral(" Sangria (-)")}) {
        SCOPED_TRACE(legenda.toStdString());
        QPushButton *b = s->botoesRelatorio.value(legenda);
        // The lookup gives null for an unknown caption, so the test ends here before the click.
        ASSERT_NE(b, nullptr);
        dialogos.clear();
        dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        b->click();
        EXPECT_EQ(dialogos.count(), 1); // the preview
        ASSERT_NE(s->ultimoRelatorio(), nullptr);
        // The title alone would not tell which way the money goes, as the name covers withdrawals
        // and supplies; the printed heading and the 32,00 below settle it.
        EXPECT_EQ(s->ultimoRelatorio()->relatorio->title, QStringLiteral("repRetiradasSuprimentos"));
        const QString t = textoPdf(s->ultimoRelatorio()->relatorio->prepare());
        EXPECT_TRUE(t.contains(QStringLiteral("RELATÓRIO DE RETIRADAS"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("32,00")));
    }
}

// Follows a closing through the text printing path, from the screen to the receipt printer.
TEST_F(Relatorios, ClosingPrintsTheTotalizerOnTheReceiptPrinter)
{
    // SetUp has already closed session 42, so the rows are rebuilt and the record is reloaded to
    // have an open session to close.
    prepara();
    atualizaSessao();
    // With 1 the closing goes out as receipt text; the last test of the file uses 0, which prints
    // a report instead.
    settings_print::chaves::CXMODOIMPCAIXA.gravar(1);
    testsupport::RecordingPosPrinter impressora{42};
    impressora.setAtivo(true);
    // The hook is global and refers to the local printer, so it has to be taken out again before
    // this function ends. Returning true reports the text as printed.
    backoffice::setImpressaoTextoCaixa([&](const QString &t) {
        impressora.Imprimir(t);
        return true;
    });
    core::ArgumentosTela a;
    a.texto = QStringLiteral("F");
    a.permissaoVerificada = QStringLiteral("b_acesso_abertura_caixa");
    a.usuarioPermissao = MARIA;
    // Owned as a QDialog, which is what the factory returns; the cast in the next line relies on
    // its creating the closing screen.
    std::unique_ptr<QDialog> f(backoffice::criaCaixaAberturaFechamento(a));
    static_cast<TfrmCaixaAberturaFechamento *>(f.get())->btConfirma->click();
    backoffice::setImpressaoTextoCaixa({});
    ASSERT_EQ(impressora.impressoes.size(), 1);
    const QString t = impressora.impressoes[0].texto;
    EXPECT_TRUE(t.contains(QStringLiteral("USUARIO FECHAMENTO: MARIA") + F)) << t.toStdString();
    // The name is padded to 16 characters and the sale kind comes from the sale, here table sale 1
    // with its card part of 20.
    EXPECT_TRUE(t.contains(QStringLiteral("CARTAO CREDITO   E  Mesa             20,00") + F)) << t.toStdString();
    // 30 + 20 + 40 + 25 + 10 = 125,00, the sales that stand.
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAL:                             125,00") + F));
    // The one comanda sale is cancelled and reversed, so its kind must not appear at all.
    EXPECT_FALSE(t.contains(QStringLiteral("Comanda")));
}

// Closes twice, first without an address and then with one, to show that the address decides about
// the mail while the session is closed either way.
TEST_F(Relatorios, ClosingWithEmailSendsTheSummaryAndTheFileGoes)
{
    const auto &cert = testsupport::TestCertificates::instance();
    // The server speaks TLS from the first byte with a test certificate; the user and password
    // here must equal those put into the session record below.
    testsupport::FakeSmtpServer srv(testsupport::FakeSmtpServer::Mode::ImplicitTls, cert.serverCert, cert.serverKey,
                                    QStringLiteral("loja@exemplo.com.br"), QStringLiteral("s3nh@"));
    // Makes the mail client accept the authority that signed the test certificate. The setting is
    // global and is emptied again at the end.
    core::setCaBundleEmail(cert.caCert);
    // The name is made of the opening date and the session number. The file is temporary and is
    // expected to be gone once the mail is out.
    const QString pdf = core::appPath(QStringLiteral("tmp/Caixa15-03-2025(cod-42).pdf"));
    // The empty address comes first, so the message count of the server still starts at zero for
    // the second turn.
    for (const QString &endereco : {QString(), QStringLiteral("gerente@exemplo.com")}) {
        SCOPED_TRACE(endereco.toStdString());
        // The earlier closing, by SetUp or by the turn before, is undone; the mail settings must
        // follow, since they go into the same global record.
        prepara();
        atualizaSessao();
        core::RecProj().sEmp = QStringLiteral("RESTAURANTE BOM GOSTO");
        core::RecProj().MailHost = QStringLiteral("localhost");
        core::RecProj().MailPort = srv.port();
        core::RecProj().MailUsername = QStringLiteral("loja@exemplo.com.br");
        core::RecProj().MailPassword = QStringLiteral("s3nh@");
        settings_print::chaves::CKFECHAMENTOCAIXAEMAIL.gravar(true);
        settings_print::chaves::EDEMAILFECHAMENTOCAIXA.gravar(endereco);
        // Rejects the preview of the closing printout, which is not the subject here.
        dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        auto f = std::unique_ptr<QDialog>(backoffice::criaCaixaAberturaFechamento(
            core::ArgumentosTela{nullptr, 0, QStringLiteral("F"), false, {}, {}, QStringLiteral("b_acesso_abertura_caixa"), MARIA}));
        static_cast<TfrmCaixaAberturaFechamento *>(f.get())->btConfirma->click();
        EXPECT_EQ(texto(QStringLiteral("select id_situacao from caixa where id_caixa = 42")), QStringLiteral("1"));
        if (endereco.isEmpty()) {
            // With no address neither a mail nor a leftover PDF is expected, though sending is
            // switched on.
            EXPECT_FALSE(QFile::exists(pdf));
            continue;
        }
        ASSERT_TRUE(srv.waitForMessages(1, 60000));
        const testsupport::FakeSmtpMessage m = srv.messages().first();
        EXPECT_EQ(m.rcptTo, QList<QByteArray>{"gerente@exemplo.com"});
        EXPECT_TRUE(m.data.contains("Subject: Fechamento de caixa")) << m.data.left(600).constData();
        EXPECT_TRUE(m.data.contains("Caixa15-03-2025(cod-42).pdf"));
        // The file goes some time after the server has the message, so the test waits up to a
        // minute. qWaitFor keeps the event loop running, which the clean-up may need.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pdf); }, 60000));
        // The status screen's "Enviar por Email" sends the same summary to the typed address.
        auto st = status();
        // Queued before the action is triggered, because the address prompt opens within it.
        dialogos.answerPrompt(QStringLiteral("dono@exemplo.com"));
        st->acEnviarEmail->trigger();
        // The server keeps counting, so the second mail is awaited as a total of two and read at
        // index 1.
        ASSERT_TRUE(srv.waitForMessages(2, 60000));
        EXPECT_EQ(srv.messages().at(1).rcptTo, QList<QByteArray>{"dono@exemplo.com"});
        EXPECT_TRUE(srv.messages().at(1).data.contains("Caixa15-03-2025(cod-42).pdf"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pdf); }, 60000));
    }
    core::setCaBundleEmail(QString());
}

// Sends a supply, a closing and an opening through the report path, one after the other on the
// same recorder. The opening comes last because the closing leaves the terminal without an open
// session.
TEST_F(Relatorios, PrintoutsAsReportsGoToTheCashQueue)
{
    prepara();
    atualizaSessao();
    // With 0 the printouts are built as reports and previewed; the queue they go to is the cash
    // printer's.
    settings_print::chaves::CXMODOIMPCAIXA.gravar(0);
    testsupport::RecordingPrintTarget alvo;
    // Queues an answer for one preview only, so it has to be called before each confirmation that
    // prints.
    auto imprime = [this] {
        dialogos.answerDialog([](QDialog *d) {
            if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("btImprimir")))
                b->click();
            return int(QDialog::Rejected);
        });
    };
    // A supply.
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    // One password confirmation is scripted before the screen is built and another before the
    // click. The second is queued ahead of the preview answer, the order in which the dialogs are
    // expected.
    backoffice::TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
    // The check below looks for "100,5", which also matches an amount printed as 100,50.
    s.edValor->setText(QStringLiteral("100,5"));
    s.edObservacao->setText(QStringLiteral("TROCO EXTRA"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    imprime();
    s.btConfirma->click();
    ASSERT_EQ(alvo.jobs.size(), 1);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("fila-caixa"));
    // The recorder holds the last report printed; it is read after each job, before the next one
    // replaces it.
    QString t = textoPdf(alvo.ultimo);
    for (const char *esperado : {"RELATÓRIO DE SUPRIMENTO DE CAIXA", "15/03/2025", "100,5", "DINHEIRO", "TROCO EXTRA", "ASSINATURA"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    // The closing, with its totalizer.
    imprime();
    auto f = std::unique_ptr<QDialog>(backoffice::criaCaixaAberturaFechamento(
        core::ArgumentosTela{nullptr, 0, QStringLiteral("F"), false, {}, {}, QStringLiteral("b_acesso_abertura_caixa"), MARIA}));
    static_cast<TfrmCaixaAberturaFechamento *>(f.get())->btConfirma->click();
    // The jobs add up over the whole test, so the expected count grows by one with each printout.
    ASSERT_EQ(alvo.jobs.size(), 2);
    t = textoPdf(alvo.ultimo);
    for (const char *esperado : {"FECHAMENTO DE CAIXA", "USUÁRIO FECHAMENTO", "TOTALIZADOR FORMA DE PAGAMENTO", "CARTAO CREDITO", "Total",
                                 "125,00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    // An opening: no totalizer.
    imprime();
    // The new screen is built before reset destroys the closing one. "A" asks for the opening,
    // with the same right and user.
    f.reset(backoffice::criaCaixaAberturaFechamento(
        core::ArgumentosTela{nullptr, 0, QStringLiteral("A"), false, {}, {}, QStringLiteral("b_acesso_abertura_caixa"), MARIA}));
    static_cast<TfrmCaixaAberturaFechamento *>(f.get())->btConfirma->click();
    ASSERT_EQ(alvo.jobs.size(), 3);
    t = textoPdf(alvo.ultimo);
    EXPECT_TRUE(t.contains(QStringLiteral("ABERTURA DE CAIXA")));
    // The word stands in the closing's report but not here, as an opening has no payments to
    // total.
    EXPECT_FALSE(t.contains(QStringLiteral("TOTALIZADOR")));
}
