/*
 * Pins down the XML text that TGerador builds and the alerts it collects on the way. The usual
 * path is to set Opcoes, open groups with wGrupo, write fields with wCampo, and then compare
 * ArquivoFormatoXML and ListaDeAlertas with exact expected texts. Both grow from call to call, so
 * cases that must not affect one another use a generator of their own. Content of the wrong size
 * is still written and only leaves an alert, whereas an unreadable date and a failed save raise
 * exceptions. Open groups also form a trail, which is shown in the alerts and cut back when a
 * group closes.
 */
#include "dfe_base/dznGerador.h"
#include "platform/Excecao.h"

#include <QFile>
#include <QTemporaryDir>
#include "testsupport/ImprimeQt.h"

#include <gtest/gtest.h>

using namespace dfe;
using TC = TdznTipoCampo;

namespace {
// Only the fixed part of the message. Size alerts add the offending value in brackets, which the
// cases append themselves, and the closing full stop is added where the whole line is put
// together.
const QString kMaior = QStringLiteral("Tamanho maior que o máximo permitido");
const QString kMenor = QStringLiteral("Tamanho menor que o mínimo permitido");
const QString kNenhum = QStringLiteral("Nenhum valor informado");

// One call of wCampo with everything that is expected from it. The last three fields have
// defaults, so most cases leave them out.
struct CasoCampo {
    const char *nome;
    TC tipo;
    // min and max are sizes in characters, or in digits for decimals. A negative ocorrencias
    // suppresses the field, 0 makes it optional, so that empty text or a numeric zero is left out,
    // and 1 makes it required.
    qint16 min, max, ocorrencias;
    Valor valor;
    QString esperado;
    QStringList alertas; // messages (the %MSG% part)
    // Changes the options of the fresh generator before the call; nullptr keeps the defaults.
    std::function<void(TGeradorOpcoes &)> opcoes = nullptr;
    // With false the text goes out as it is, neither escaped nor trimmed, which a CDATA section
    // needs.
    bool parse = true;
    QString atributo = QString();
};
} // namespace

// Goes through the field types one case at a time, covering both the formatting and the alert, if
// one is due.
TEST(Gerador, CampoPorTipo)
{
    // One character over the limit of 60 that the cases use, to show that text which is too long
    // is reported but not cut.
    const QString texto61(61, QLatin1Char('x'));
    // Decimals round half away from zero: 2.675 gives 2.68 and -2.675 gives -2.68. A double is
    // taken by its shortest decimal, so 1.005 gives 1.01 although its binary value lies slightly
    // lower. Sizes of decimals leave out the separator: 123.00 has five digits and fits a maximum
    // of 5, while 1234.00 has six and raises an alert. 1899-12-30 is day zero and counts as no
    // date, just as midnight counts as no time. From there 45730 days reach 2025-03-14, and the
    // remaining .5 is noon.
    const std::vector<CasoCampo> casos = {
        {"negative occurrence writes nothing", TC::tcStr, 1, 5, -1, QStringLiteral("abcdefgh"), QString(), {}},
        {"optional empty text", TC::tcStr, 1, 60, 0, QString(), QString(), {}},
        {"required empty text", TC::tcStr, 1, 60, 1, QString(), QStringLiteral("<f/>"), {kNenhum}},
        {"required empty text, long form", TC::tcStr, 0, 60, 1, QStringLiteral("   "), QStringLiteral("<f></f>"), {},
         [](TGeradorOpcoes &o) { o.TagVaziaNoFormatoResumido = false; }},
        {"text is trimmed", TC::tcStr, 1, 60, 1, QStringLiteral("  abc "), QStringLiteral("<f>abc</f>"), {}},
        {"too long text is written whole", TC::tcStr, 1, 60, 1, texto61, QStringLiteral("<f>") + texto61 + QStringLiteral("</f>"),
         {kMaior + QStringLiteral(" [") + texto61 + QLatin1Char(']')}},
        {"too short text", TC::tcStr, 8, 8, 1, QStringLiteral("123"), QStringLiteral("<f>123</f>"), {kMenor + QStringLiteral(" [123]")}},
        {"specials escaped, blanks collapsed", TC::tcStr, 1, 60, 1, QStringLiteral("A & B  <c>   \"d\" 'e'"),
         QStringLiteral("<f>A &amp; B &lt;c&gt; &quot;d&quot; &#39;e&#39;</f>"), {}},
        {"raw text when not parsed", TC::tcStr, 1, 60, 1, QStringLiteral("<![CDATA[a  &b]]>"),
         QStringLiteral("<f><![CDATA[a  &b]]></f>"), {}, nullptr, false},
        {"accents stripped", TC::tcStr, 1, 60, 1, QStringLiteral("Açúcar Ñandú Ü"), QStringLiteral("<f>Acucar Nandu U</f>"), {}},
        {"outside Windows-1252 becomes ?", TC::tcStr, 1, 60, 1, QStringLiteral("a→b €ºª"), QStringLiteral("<f>a?b €ºª</f>"), {}},
        {"accents kept when asked", TC::tcStr, 1, 60, 1, QStringLiteral("Ação"), QStringLiteral("<f>Ação</f>"), {},
         [](TGeradorOpcoes &o) { o.RetirarAcentos = false; }},
        {"line breaks become |", TC::tcStr, 1, 60, 1, QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("<f>a|b|c|d</f>"), {},
         [](TGeradorOpcoes &o) { o.QuebraLinha = QStringLiteral("|"); }},
        {"line breaks removed by default", TC::tcStr, 1, 60, 1, QStringLiteral("a\nb"), QStringLiteral("<f>ab</f>"), {}},
        {"untrimmed original text", TC::tcStrOrig, 1, 60, 1, QStringLiteral(" ab "), QStringLiteral("<f>ab</f>"), {},
         nullptr, true},
        {"untrimmed original text, raw", TC::tcStrOrig, 1, 60, 1, QStringLiteral(" ab "), QStringLiteral("<f> ab </f>"), {},
         nullptr, false},
        {"numeric text padded", TC::tcNumStr, 4, 6, 1, QStringLiteral("12"), QStringLiteral("<f>0012</f>"), {}},
        {"digits only", TC::tcEsp, 1, 14, 1, QStringLiteral("0123"), QStringLiteral("<f>0123</f>"), {}},
        {"digits only refused", TC::tcEsp, 1, 14, 1, QStringLiteral("12a"), QStringLiteral("<f>12a</f>"),
         {QStringLiteral("Conteúdo inválido")}},
        {"required int 0 padded to min", TC::tcInt, 2, 2, 1, 0, QStringLiteral("<f>00</f>"), {}},
        {"optional int 0", TC::tcInt, 2, 2, 0, 0, QString(), {}},
        {"int from text", TC::tcInt, 1, 9, 0, QStringLiteral(" 042 "), QStringLiteral("<f>42</f>"), {}},
        {"unreadable int is 0", TC::tcInt, 1, 9, 1, QStringLiteral("4x"), QStringLiteral("<f>0</f>"), {}},
        {"int beyond 32 bits is 0", TC::tcInt, 1, 12, 1, qint64(5000000000), QStringLiteral("<f>0</f>"), {}},
        {"int64", TC::tcInt64, 1, 12, 1, qint64(5000000000), QStringLiteral("<f>5000000000</f>"), {}},
        {"int too long", TC::tcInt, 1, 3, 1, 12345, QStringLiteral("<f>12345</f>"), {kMaior + QStringLiteral(" [12345]")}},
        {"money with two decimals", TC::tcDe2, 1, 13, 1, core::Currency::fromString(QStringLiteral("1234.5")),
         QStringLiteral("<f>1234.50</f>"), {}},
        {"half away from zero", TC::tcDe2, 1, 13, 1, core::Currency::fromString(QStringLiteral("2.675")),
         QStringLiteral("<f>2.68</f>"), {}},
        {"negative half away from zero", TC::tcDe2, 1, 13, 1, core::Currency::fromString(QStringLiteral("-2.675")),
         QStringLiteral("<f>-2.68</f>"), {}},
        {"rounding carries", TC::tcDe2, 1, 13, 1, core::Currency::fromString(QStringLiteral("9.995")),
         QStringLiteral("<f>10.00</f>"), {}},
        {"quantity with four decimals", TC::tcDe4, 1, 11, 1, core::Quantity::fromString(QStringLiteral("1.5")),
         QStringLiteral("<f>1.5000</f>"), {}},
        {"double unit price with ten decimals", TC::tcDe10, 1, 21, 1, 3.14159, QStringLiteral("<f>3.1415900000</f>"), {}},
        {"double keeps its shortest decimal", TC::tcDe2, 1, 13, 1, 1.005, QStringLiteral("<f>1.01</f>"), {}},
        {"decimal from text", TC::tcDe3, 1, 13, 1, QStringLiteral("7,1235"), QStringLiteral("<f>7.124</f>"), {}},
        {"decimal separator option", TC::tcDe2, 1, 13, 1, core::Currency::fromInt(3), QStringLiteral("<f>3,00</f>"), {},
         [](TGeradorOpcoes &o) { o.DecimalChar = QLatin1Char(','); }},
        {"whole value without decimals", TC::tcDe2, 1, 13, 1, core::Currency::fromInt(7), QStringLiteral("<f>7</f>"), {},
         [](TGeradorOpcoes &o) { o.SuprimirDecimais = true; }},
        {"fraction kept when suppressing", TC::tcDe2, 1, 13, 1, core::Currency::fromString(QStringLiteral("7.25")),
         QStringLiteral("<f>7.25</f>"), {}, [](TGeradorOpcoes &o) { o.SuprimirDecimais = true; }},
        {"not a number", TC::tcDe2, 1, 13, 1, QStringLiteral("abc"), QStringLiteral("<f>0.00</f>"), {}},
        {"optional zero decimal", TC::tcDe2, 1, 13, 0, core::Currency(), QString(), {}},
        {"optional unreadable decimal counts as zero", TC::tcDe2, 1, 13, 0, QStringLiteral("abc"), QString(), {}},
        {"decimal sizes count digits only", TC::tcDe2, 1, 5, 1, core::Currency::fromInt(123), QStringLiteral("<f>123.00</f>"), {}},
        {"decimal too long", TC::tcDe2, 1, 5, 1, core::Currency::fromInt(1234), QStringLiteral("<f>1234.00</f>"),
         {kMaior + QStringLiteral(" [1234]")}},
        {"one decimal", TC::tcDe1, 1, 5, 1, core::Currency::fromString(QStringLiteral("0.25")), QStringLiteral("<f>0.3</f>"), {}},
        {"date", TC::tcDat, 10, 10, 1, QDate(2025, 3, 14), QStringLiteral("<f>2025-03-14</f>"), {}},
        {"date whose local midnight was skipped", TC::tcDat, 10, 10, 1, QDate(2018, 11, 4),
         QStringLiteral("<f>2018-11-04</f>"), {}},
        {"date-time from text", TC::tcDatHor, 19, 19, 1, QStringLiteral("2025-03-14T09:05:07-03:00"),
         QStringLiteral("<f>2025-03-14T09:05:07</f>"), {}},
        {"date-time from Brazilian text", TC::tcDatHor, 19, 19, 1, QStringLiteral("14/03/2025 09:05:07"),
         QStringLiteral("<f>2025-03-14T09:05:07</f>"), {}},
        {"zero date optional", TC::tcDat, 10, 10, 0, QDate(), QString(), {}},
        {"zero date required", TC::tcDat, 10, 10, 1, QDate(1899, 12, 30), QStringLiteral("<f/>"), {kNenhum}},
        {"date of CF-e", TC::tcDatCFe, 8, 8, 1, QDate(2025, 3, 14), QStringLiteral("<f>20250314</f>"), {}},
        {"year below 1000 keeps four digits", TC::tcDat, 10, 10, 1, QDate(999, 1, 2), QStringLiteral("<f>0999-01-02</f>"), {}},
        {"year past 9999", TC::tcDatVcto, 10, 11, 1, QDate(12000, 1, 2), QStringLiteral("<f>02/01/12000</f>"), {}},
        {"due date", TC::tcDatVcto, 10, 10, 1, QStringLiteral("2025-03-14"), QStringLiteral("<f>14/03/2025</f>"), {}},
        {"date and time", TC::tcDatHor, 19, 19, 1, QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)),
         QStringLiteral("<f>2025-03-14T09:05:07</f>"), {}},
        {"date and time of CF-e", TC::tcDatHorCFe, 14, 14, 1, QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)),
         QStringLiteral("<f>20250314090507</f>"), {}},
        {"date-time as days since 1899", TC::tcDatHor, 19, 19, 1, 45730.5, QStringLiteral("<f>2025-03-14T12:00:00</f>"), {}},
        {"time", TC::tcHor, 8, 8, 1, QTime(23, 59, 1), QStringLiteral("<f>23:59:01</f>"), {}},
        {"time of CF-e", TC::tcHorCFe, 6, 6, 1, QTime(23, 59, 1), QStringLiteral("<f>235901</f>"), {}},
        {"midnight is empty", TC::tcHor, 8, 8, 0, QTime(0, 0), QString(), {}},
        {"boolean", TC::tcBoolStr, 4, 5, 1, true, QStringLiteral("<f>true</f>"), {}},
        {"boolean false is written", TC::tcBoolStr, 4, 5, 0, false, QStringLiteral("<f>false</f>"), {}},
        {"bank slip date is always empty", TC::tcDatBol, 0, 8, 0, QDate(2025, 1, 1), QStringLiteral("<f/>"), {}},
        {"attribute in the short form", TC::tcStr, 0, 60, 1, QString(), QStringLiteral("<f nItem=\"1\"/>"), {}, nullptr, true,
         QStringLiteral("nItem=\"1\"")},
        {"attribute in the long form", TC::tcStr, 0, 60, 1, QStringLiteral("x"), QStringLiteral("<f nItem=\"1\">x</f>"), {},
         nullptr, true, QStringLiteral(" nItem=\"1\" ")},
        {"validation only", TC::tcStr, 5, 60, 1, QString(), QString(), {kNenhum},
         [](TGeradorOpcoes &o) { o.SomenteValidar = true; }},
    };
    for (const CasoCampo &c : casos) {
        // Adds the name of the case to each failure message, since all cases fail on the same
        // lines.
        SCOPED_TRACE(c.nome);
        TGerador g;
        // Calling an empty std::function would throw, so cases without options must skip the call.
        if (c.opcoes)
            c.opcoes(g.Opcoes);
        g.wCampo(c.tipo, QStringLiteral("X01"), QStringLiteral("f"), c.min, c.max, c.ocorrencias, c.valor,
                 QStringLiteral("Campo"), c.parse, c.atributo);
        EXPECT_EQ(g.ArquivoFormatoXML, c.esperado);
        QStringList esperadas;
        // Rebuilds the default alert line around the message, for example "TAG: ID:X01/f(Campo) -
        // Nenhum valor informado." The blank after "TAG:" follows directly because no group is
        // open; otherwise the trail would stand between them.
        for (const QString &m : c.alertas)
            esperadas << QStringLiteral("TAG: ID:X01/f(Campo) - ") + m + QLatin1Char('.');
        EXPECT_EQ(g.ListaDeAlertas, esperadas);
    }
}

// Money, quantities and integers are formatted from their scaled integer: the same text, alerts
// included, as the exact decimal of the same value gives.
TEST(Gerador, ValorFixoComoODecimalExato)
{
    const TC tipos[] = {TC::tcDe1, TC::tcDe2, TC::tcDe3, TC::tcDe4, TC::tcDe6, TC::tcDe8, TC::tcDe10};
    // Values on both sides of a rounding step: at two places 0.0049 drops to 0.00 and 0.005 rises
    // to 0.01, and 9.9995 carries into a new digit at three. -922337203685477.5807 has the digits
    // of the largest signed 64-bit integer at four decimals, so widening it to six or more places
    // can't be done in 64 bits.
    const char *const textos[] = {"0", "0.0049", "0.005", "-0.005", "-0.0049", "1.2345", "-1.2355", "9.9995",
                                  "-9.9995", "123456789012.9999", "-922337203685477.5807", "10", "0.5", "7.25"};
    // Each option, type and occurrence is combined with the others, because the zero, separator
    // and suppressed-decimal rules act on the same digits.
    for (const bool suprimir : {false, true})
        for (const QChar separador : {QLatin1Char('.'), QLatin1Char(',')})
            for (const TC tipo : tipos)
                for (const qint16 ocorrencias : {qint16(0), qint16(1)}) {
                    // Joins the XML and the alerts into one text, so a single comparison covers
                    // both.
                    const auto escrever = [&](const Valor &v) -> QString {
                        TGerador g;
                        g.Opcoes.SuprimirDecimais = suprimir;
                        g.Opcoes.DecimalChar = separador;
                        // A maximum of 15 is low enough for the largest values to raise size
                        // alerts, so the comparison covers the alert text as well.
                        g.wCampo(tipo, QStringLiteral("ID"), QStringLiteral("v"), 1, 15, ocorrencias, v);
                        return g.ArquivoFormatoXML + QLatin1Char('|') + g.ListaDeAlertas.join(QLatin1Char(';'));
                    };
                    for (const char *t : textos) {
                        const core::Currency c = core::Currency::fromString(QString::fromLatin1(t));
                        // The same value goes in twice, once as Currency and once as Decimal. The
                        // expected text isn't spelled out here; the decimal route serves as the
                        // reference.
                        EXPECT_EQ(escrever(c), escrever(Decimal(c))) << t << " " << int(tipo) << " " << suprimir;
                        const core::Quantity q = core::Quantity::fromString(QString::fromLatin1(t));
                        EXPECT_EQ(escrever(q), escrever(Decimal(q))) << t << " " << int(tipo) << " " << suprimir;
                    }
                    // Integers have no decimals, so their reference is a Decimal made from the raw
                    // number with scale 0.
                    for (const qint64 i : {qint64(0), qint64(-7), qint64(42), qint64(1234567890123LL)})
                        EXPECT_EQ(escrever(i), escrever(Decimal::deRaw(i, 0))) << i << " " << int(tipo);
                }
}

// Decimals read from text are written as the exact decimal formats them, whether their digits fit one
// integer or not.
TEST(Gerador, DecimalDeTextoComoFormatar)
{
    // Pairs each type with its number of places, because formatar has to be told the number that
    // wCampo derives from the type.
    const std::pair<TC, int> tipos[] = {{TC::tcDe1, 1}, {TC::tcDe2, 2}, {TC::tcDe3, 3}, {TC::tcDe4, 4},
                                        {TC::tcDe6, 6}, {TC::tcDe8, 8}, {TC::tcDe10, 10}};
    // The last two are too large for a signed 64-bit integer once their decimals are counted in,
    // and 999999999999999999.95 also carries into a new digit when rounded to one place. -0.00004
    // becomes zero at up to four places, which checks that the sign is treated as formatar treats
    // it.
    const char *const textos[] = {"0", "2.675", "-2.675", "9.995", "-0.00004", "0.5", "-0.05",
                                  "0.123456789012345", "12345678901234567890.5", "999999999999999999.95"};
    for (const QChar separador : {QLatin1Char('.'), QLatin1Char(',')})
        for (const auto &[tipo, casas] : tipos)
            for (const char *t : textos) {
                const QString texto = QString::fromLatin1(t);
                TGerador g;
                g.Opcoes.DecimalChar = separador;
                // Occurrence 1 is needed for "0" and for values that round to zero, since an
                // optional zero may be left out altogether. Only the written text is compared
                // here, not the alerts.
                g.wCampo(tipo, QStringLiteral("ID"), QStringLiteral("v"), 1, 40, 1, texto);
                EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<v>") + Decimal::de(texto).formatar(casas, separador) +
                                                   QStringLiteral("</v>"))
                    << t << " " << int(tipo);
            }
}

TEST(Gerador, DataIlegivelLevantaErro)
{
    TGerador g;
    EXPECT_THROW(g.wCampo(TC::tcDat, QStringLiteral("B09"), QStringLiteral("dEmi"), 10, 10, 1, QStringLiteral("amanhã")),
                 platform::EConvertError);
}

// Shows how an open group appears in an alert, and how the format of the alert line can be
// changed.
TEST(Gerador, LinhaDeAlertaComGrupo)
{
    TGerador g;
    // Opening the group sets both the trail, which the alert shows as <ide>, and the current id
    // B01, which the field's own id B03 doesn't replace.
    g.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    g.wCampo(TC::tcStr, QStringLiteral("B03"), QStringLiteral("cNF"), 8, 8, 1, QStringLiteral("123"),
             QStringLiteral("Código do Documento Fiscal"));
    // ASSERT rather than EXPECT, because the next line reads entry 0 and must not run on an empty
    // list.
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_EQ(g.ListaDeAlertas[0],
              QStringLiteral("TAG:<ide> ID:B03/cNF(Código do Documento Fiscal) - Tamanho menor que o mínimo permitido [123]."));
    EXPECT_EQ(g.IDNivel(), QStringLiteral("B01"));

    // The placeholders may stand in any order, and the text between them is kept. The new format
    // applies only to alerts raised from now on.
    g.Opcoes.FormatoAlerta = QStringLiteral("%ID%|%TAG%|%MSG%|%DESCRICAO%|%TAGNIVEL%");
    // The description is trimmed before it goes into the line, so "  d  " arrives as "d".
    g.wAlerta(QStringLiteral("Z1"), QStringLiteral("t"), QStringLiteral("  d  "), QStringLiteral("m"));
    // A message made only of blanks adds no alert, which is why the list below holds two entries
    // and not three.
    g.wAlerta(QStringLiteral("Z2"), QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("   "));
    ASSERT_EQ(g.ListaDeAlertas.size(), 2);
    EXPECT_EQ(g.ListaDeAlertas[1], QStringLiteral("Z1|t|m|d|<ide>"));
}

// Three generators follow different concerns: g the indentation and the trail, h the rules for
// closing groups, and p the prefix.
TEST(Gerador, GruposTrilhaEIdentacao)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 3;
    // Groups listed here are written but stay out of the trail. Entries with an attribute hold the
    // text before its equals sign, so "NFe xmlns" covers the NFe group opened below, and the trail
    // starts at det.
    g.IgnorarTagNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
    // The declaration has no closing tag. The false keeps it from raising the indentation, so NFe
    // also starts at the left margin.
    g.wGrupo(QStringLiteral("?xml version=\"1.0\" encoding=\"UTF-8\"?"), QString(), false);
    g.wGrupo(QStringLiteral("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    g.wGrupo(QStringLiteral("det nItem=\"1\""), QStringLiteral("H01"));
    g.wGrupo(QStringLiteral("prod"), QStringLiteral("I01"));
    g.wCampo(TC::tcStr, QStringLiteral("I02"), QStringLiteral("cProd"), 1, 60, 1, QStringLiteral("1"));
    // The trail keeps the attributes of a group as they were given, which lets an alert say which
    // det it belongs to.
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<det nItem=\"1\"><prod>"));
    g.wCampo(TC::tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 60, 1, QString());
    // A leading slash closes a group. It lowers the indentation and takes the group out of the
    // trail.
    g.wGrupo(QStringLiteral("/prod"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<det nItem=\"1\">"));
    g.wGrupo(QStringLiteral("/det"));
    EXPECT_EQ(g.TagNivel(), QString());
    g.wGrupo(QStringLiteral("/NFe"));
    // Each group that raised the level has also lowered it; anything but 0 here would shift
    // whatever is written next.
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n"
                             "   <det nItem=\"1\">\r\n"
                             "      <prod>\r\n"
                             "         <cProd>1</cProd>\r\n"
                             "         <xProd/>\r\n"
                             "      </prod>\r\n"
                             "   </det>\r\n"
                             "</NFe>\r\n"));
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    // The alert keeps the trail as it was when xProd was written, although prod and det have been
    // closed since.
    EXPECT_EQ(g.ListaDeAlertas[0], QStringLiteral("TAG:<det nItem=\"1\"><prod> ID:I04/xProd() - Nenhum valor informado."));

    // Closing a det group cuts the trail at the first det, whatever follows it.
    TGerador h;
    h.wGrupo(QStringLiteral("infNFe"));
    h.wGrupo(QStringLiteral("det nItem=\"2\""));
    h.wGrupo(QStringLiteral("imposto"));
    // imposto is still open at this point. The trail loses it together with det, but the XML gets
    // only the closing tag that was asked for; missing ones are not filled in.
    h.wGrupo(QStringLiteral("/det"));
    EXPECT_EQ(h.TagNivel(), QStringLiteral("<infNFe>"));
    EXPECT_EQ(h.ArquivoFormatoXML, QStringLiteral("<infNFe><det nItem=\"2\"><imposto></det>"));
    // A name open twice: its first entry goes; a closing with no open entry changes nothing.
    h.wGrupo(QStringLiteral("a"));
    h.wGrupo(QStringLiteral("ab"));
    h.wGrupo(QStringLiteral("a"));
    // The trail was <infNFe><a><ab><a>. Closing a removes the entry nearest the start, leaving
    // <infNFe><ab><a>. Names are compared whole, so ab is not taken for a.
    h.wGrupo(QStringLiteral("/a"));
    EXPECT_EQ(h.TagNivel(), QStringLiteral("<infNFe><ab><a>"));
    h.wGrupo(QStringLiteral("/b"));
    // A closing name with an attribute doesn't match the open infNFe, so the trail stays as it
    // was. The plain "/infNFe" that follows does match.
    h.wGrupo(QStringLiteral("/infNFe versao=\"4.00\""));
    EXPECT_EQ(h.TagNivel(), QStringLiteral("<infNFe><ab><a>"));
    h.wGrupo(QStringLiteral("/infNFe"));
    h.wGrupo(QStringLiteral("/a"));
    EXPECT_EQ(h.TagNivel(), QStringLiteral("<ab>"));

    // Prefix in front of every name.
    TGerador p;
    // The prefix goes in front of the names in opening and closing tags, after the slash in the
    // latter. Text passed to wTexto goes out untouched, so <raw/> gets no prefix.
    p.Prefixo = QStringLiteral("nfe:");
    p.wGrupo(QStringLiteral("consStatServ versao=\"4.00\""));
    p.wCampo(TC::tcStr, QStringLiteral("CP03"), QStringLiteral("tpAmb"), 1, 1, 1, QStringLiteral("2"));
    p.wGrupo(QStringLiteral("/consStatServ"));
    p.wTexto(QStringLiteral("<raw/>"));
    EXPECT_EQ(p.ArquivoFormatoXML,
              QStringLiteral("<nfe:consStatServ versao=\"4.00\"><nfe:tpAmb>2</nfe:tpAmb></nfe:consStatServ><raw/>"));
}

// Checks that a changed ignore list takes effect and that names may come as QString, Latin-1 or
// UTF-8 text.
TEST(Gerador, ListaIgnoradaTrocadaENomesDeQualquerTexto)
{
    TGerador g;
    g.IgnorarTagNivel = QStringLiteral("|a|");
    g.wGrupo(QStringLiteral("a"));
    EXPECT_EQ(g.TagNivel(), QString());
    // A list changed after use holds from the next group on.
    g.IgnorarTagNivel = QStringLiteral("|b|");
    // This second a enters the trail because the list now names only b. The first a was opened
    // under the old list and isn't added afterwards, so the trail shows one a while the XML has
    // two.
    g.wGrupo(QStringLiteral("a"));
    // b is ignored in the trail, but its id is still taken over, in upper case: "x1" becomes "X1".
    g.wGrupo("b", "x1");
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<a>"));
    EXPECT_EQ(g.IDNivel(), QStringLiteral("X1"));
    // Sets the current id without opening a group. Upper-casing also works beyond ASCII, as ç
    // turning into Ç shows.
    g.gtNivel(QStringLiteral("çb1"));
    EXPECT_EQ(g.IDNivel(), QStringLiteral("ÇB1"));
    // Names and ids joined on the stack from any kind of text.
    EXPECT_EQ(dfe::Junta(QStringLiteral("PIS"), "Aliq", QLatin1String("\xe7"), u"ã", "é").view(), QStringLiteral("PISAliqçãé"));
    // Names given as UTF-8 or Latin-1 text.
    g.wCampo(TC::tcStr, "X02", "ação", 1, 9, 1, QStringLiteral("v"));
    // 0xE3 is ã in Latin-1. Accents in names are kept, unlike accents in content, which are
    // stripped by default.
    g.wCampo(TC::tcStr, QLatin1String("X03"), QLatin1String("n\xe3o"), 1, 9, 1, QStringLiteral("w"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<a><a><b><ação>v</ação><não>w</não>"));
}

// An empty field with an attribute must still use the short form and the indentation of its level.
// The attribute comes without a leading blank, so the generator has to supply one.
TEST(Gerador, CampoComAtributoVazioIdentado)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.wGrupo(QStringLiteral("a"));
    g.wCampo(TC::tcStr, QStringLiteral("X"), QStringLiteral("b"), 0, 9, 1, QString(), QString(), true, QStringLiteral("k=\"v\""));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<a>\r\n   <b k=\"v\"/>\r\n"));
}

// wCampoCNPJCPF picks the element from the number itself, so one call serves both kinds of
// document.
TEST(Gerador, CNPJouCPF)
{
    struct Caso {
        const char *nome;
        QString doc;
        // obrigatorio makes an empty number count as a field to be written; zeros pads a short
        // number on the left to its full length.
        bool obrigatorio, zeros;
        QString xml;
        QStringList alertas;
    };
    // The alerts differ in id and name. One reports a bad CNPJ, one a bad CPF, and the third,
    // raised in addition, names both when the length fits neither.
    const QString invalidoCNPJ = QStringLiteral("TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.");
    const QString invalidoCPF = QStringLiteral("TAG: ID:C02a/CPF(CPF) - Conteúdo inválido.");
    const QString invalidoAmbos = QStringLiteral("TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.");
    // Punctuation is removed first and letters become upper case. The remaining length then
    // decides: 11 characters or fewer, but not none, make a CPF, and more make a CNPJ. So
    // "45678909" is padded to 11 digits and "222333000181" to 14. An empty required number is
    // written as a CNPJ of 14 zeros, with an alert, or as <CNPJ/> without one if zeros is off.
    const std::vector<Caso> casos = {
        {"formatted CPF", QStringLiteral("123.456.789-09"), true, true, QStringLiteral("<CPF>12345678909</CPF>"), {}},
        {"short CPF padded", QStringLiteral("45678909"), true, true, QStringLiteral("<CPF>00045678909</CPF>"), {invalidoCPF}},
        {"CNPJ", QStringLiteral("11.222.333/0001-81"), true, true, QStringLiteral("<CNPJ>11222333000181</CNPJ>"), {}},
        {"alphanumeric CNPJ", QStringLiteral("12.abc.345/01de-35"), true, true, QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ>"), {}},
        {"empty required", QString(), true, true, QStringLiteral("<CNPJ>00000000000000</CNPJ>"), {invalidoCNPJ}},
        {"empty optional", QString(), false, true, QString(), {}},
        {"empty required without zeros", QString(), true, false, QStringLiteral("<CNPJ/>"), {}},
        {"12 digits without zeros", QStringLiteral("112223330001"), true, false, QStringLiteral("<CNPJ>112223330001</CNPJ>"),
         {invalidoCNPJ, invalidoAmbos}},
        {"12 digits padded", QStringLiteral("222333000181"), true, true, QStringLiteral("<CNPJ>00222333000181</CNPJ>"),
         {invalidoCNPJ}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TGerador g;
        g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), c.doc, c.obrigatorio, c.zeros);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        EXPECT_EQ(g.ListaDeAlertas, c.alertas);
    }

    TGerador g;
    // With 1058 the number is written and checked. With 1600 the content is dropped, so "123"
    // leaves an empty tag and no alert.
    g.wCampoCNPJ(QStringLiteral("E02"), QStringLiteral("11.222.333/0001-81"), 1058, true);
    g.wCampoCNPJ(QStringLiteral("E02"), QStringLiteral("123"), 1600, true);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>11222333000181</CNPJ><CNPJ/>"));
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    // The last digit is 0 where the number accepted above has 1, which is enough for an alert.
    // Comparing the whole list works because it was still empty.
    g.wCampoCNPJ(QStringLiteral("E02"), QStringLiteral("11222333000180"), 1058, true);
    EXPECT_EQ(g.ListaDeAlertas, QStringList{QStringLiteral("TAG: ID:E02/CNPJ(CNPJ(MF)) - Conteúdo inválido.")});
}

TEST(Gerador, SalvaEmUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TGerador g;
    // Keeps the ã, so that the file holds a character taking two bytes in UTF-8. With accents
    // stripped the encoding wouldn't be tested.
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(TC::tcStr, QStringLiteral("X"), QStringLiteral("x"), 0, 9, 1, QStringLiteral("pão"));
    const QString caminho = dir.filePath(QStringLiteral("a.xml"));
    EXPECT_TRUE(g.SalvarArquivo(caminho));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as bytes, since ã must arrive as C3 A3. The saved file also ends with a line break,
    // which the text in memory doesn't show when indentation is off.
    EXPECT_EQ(f.readAll(), QByteArray("<x>p\xc3\xa3o</x>\r\n"));
    // The folder doesn't exist, and saving raises instead of returning false, so callers can't
    // rely on the return value alone.
    EXPECT_THROW(g.SalvarArquivo(dir.filePath(QStringLiteral("nao/existe/a.xml"))), platform::EDAZuException);
}
