/*
 * Checks the conversions between enum members and the code texts used in Brazilian electronic
 * fiscal documents. Most members are covered by rows that pair a member with the text it writes
 * and a text it is read from, and verificaTabela goes through those rows. The written codes are
 * then held against the NF-e 4.00 schemas, so that a table and the layout can't drift apart
 * unnoticed. Reading converters return a fallback member for an unknown text and report the
 * failure through the bool passed to them. The event tests also fill a registry that keeps its
 * entries after the call that made them.
 */
#include "dfe_base/dznConversao.h"
#include "testsupport/EnumeracoesXsd.h"
#include "testsupport/TabelaCodigosTeste.h"
#include "platform/Excecao.h"

#include "testsupport/ImprimeQt.h"

#include <gtest/gtest.h>


using namespace dfe;
using namespace testcodigos;


// Covers the codes that describe the document itself. The tables check the known codes, and the
// lines after the loop check what happens to a text that matches no row.
TEST(CodigosDocumento, TabelasDosMembros)
{
    using enum TdznTipoAmbiente;
    using enum TdznTipoEmissao;
    using enum TdznTipoImpressao;
    using enum TdznProcessoEmissao;
    using enum TdznTipoNFe;
    using enum TpcnindIEDest;
    using enum TtpIntegra;
    // Each row holds the member as an int, the text it writes and a text it is read from. The last
    // argument is the fallback for an unknown text: for tpAmb it is taProducao, the member the
    // failing reads further down get back. tpIntegra shows that an empty text can be a code in its
    // own right, since tiNaoInformado both writes it and is read from it.
    const std::vector<Tabela> tabelas = {
        tabela<TdznTipoAmbiente>("tpAmb", TpAmbToStr, StrToTpAmb,
                                 {{int(taProducao), "1", "1"}, {int(taHomologacao), "2", "2"}}, taProducao),
        tabela<TdznTipoEmissao>("tpEmis", TpEmisToStr, StrToTpEmis,
                                {{int(teNormal), "1", "1"}, {int(teContingencia), "2", "2"}, {int(teSCAN), "3", "3"},
                                 {int(teDPEC), "4", "4"}, {int(teFSDA), "5", "5"}, {int(teSVCAN), "6", "6"},
                                 {int(teSVCRS), "7", "7"}, {int(teSVCSP), "8", "8"}, {int(teOffLine), "9", "9"}},
                                teNormal),
        tabela<TdznTipoImpressao>("tpImp", TpImpToStr, StrToTpImp,
                                  {{int(tiSemGeracao), "0", "0"}, {int(tiRetrato), "1", "1"}, {int(tiPaisagem), "2", "2"},
                                   {int(tiSimplificado), "3", "3"}, {int(tiNFCe), "4", "4"}, {int(tiMsgEletronica), "5", "5"}},
                                  tiSemGeracao),
        tabela<TdznProcessoEmissao>("procEmi", procEmiToStr, StrToprocEmi,
                                    {{int(peAplicativoContribuinte), "0", "0"}, {int(peAvulsaFisco), "1", "1"},
                                     {int(peAvulsaContribuinte), "2", "2"}, {int(peContribuinteAplicativoFisco), "3", "3"}},
                                    peAplicativoContribuinte),
        tabela<TdznTipoNFe>("tpNF", tpNFToStr, StrToTpNF, {{int(tnEntrada), "0", "0"}, {int(tnSaida), "1", "1"}}, tnEntrada),
        tabela<TpcnindIEDest>("indIEDest", indIEDestToStr, StrToindIEDest,
                              {{int(inContribuinte), "1", "1"}, {int(inIsento), "2", "2"}, {int(inNaoContribuinte), "9", "9"}},
                              inContribuinte),
        tabela<TtpIntegra>("tpIntegra", tpIntegraToStr, StrTotpIntegra,
                           {{int(tiNaoInformado), "", ""}, {int(tiPagIntegrado), "1", "1"}, {int(tiPagNaoIntegrado), "2", "2"}},
                           tiNaoInformado),
    };
    for (const Tabela &t : tabelas)
        verificaTabela(t);

    // Starts as true, so the first EXPECT_FALSE can pass only if the converter itself clears the
    // flag.
    bool ok = true;
    EXPECT_EQ(StrToTpAmb(ok, QString()), taProducao);
    EXPECT_FALSE(ok);
    // "0" is a code for tpImp and procEmi but not for tpEmis, whose codes run from 1 to 9, so the
    // read fails and falls back to teNormal.
    EXPECT_EQ(StrToTpEmis(ok, QStringLiteral("0")), teNormal);
    EXPECT_FALSE(ok);
    // A blank around the code is not trimmed away.
    EXPECT_EQ(StrToTpAmb(ok, QStringLiteral(" 2")), taProducao);
    EXPECT_FALSE(ok);
}

// State abbreviations and their numeric codes must map one to one, and the numbers must also be
// legal in the schema.
TEST(CodigosDocumento, EstadosPorSiglaECodigo)
{
    EXPECT_EQ(UFtoCUF(QStringLiteral("SP")), 35);
    // The abbreviation is matched with regard to case: "sp" fails just like the unknown "XX", and
    // both give -1. Callers have to pass upper case.
    EXPECT_EQ(UFtoCUF(QStringLiteral("sp")), -1);
    EXPECT_EQ(UFtoCUF(QStringLiteral("XX")), -1);
    EXPECT_EQ(CUFtoUF(53), QStringLiteral("DF"));
    // An unknown number gives an empty text. QString compares null and empty as equal, so this
    // doesn't fix which of the two comes back.
    EXPECT_EQ(CUFtoUF(99), QString());
    // Going from abbreviation to number and back would fail if two states shared a number, because
    // the number could lead back to only one of them. It also catches entries of DFeUF and
    // DFeUFCodigo that have slipped out of step for a single state.
    for (int i = 0; i < NumeroUFs; ++i)
        EXPECT_EQ(CUFtoUF(UFtoCUF(QLatin1String(DFeUF[i]))), QLatin1String(DFeUF[i]));

    // Every state code is one the schema accepts for cUF.
    testxsd::Schemas xsd({QStringLiteral("tiposBasico_v4.00.xsd"), QStringLiteral("leiauteNFe_v4.00.xsd")});
    ASSERT_TRUE(xsd.carregou());
    // The element is looked up by its name and an ancestor, since the same element name can occur
    // in more than one place of the layout.
    const auto r = xsd.de(QStringLiteral("cUF"), QStringLiteral("ide"));
    // Stops here when nothing was found for cUF under ide, because the loop below would then say
    // nothing about the codes themselves.
    ASSERT_FALSE(r.vazia());
    for (int i = 0; i < NumeroUFs; ++i)
        EXPECT_TRUE(r.aceita(QString::number(DFeUFCodigo[i]))) << DFeUF[i];
}

// These generic converters take the code list and the member list as arguments, and the two lists
// belong together by position.
TEST(CodigosDocumento, ConversoresGenericos)
{
    // The data is built to expose mix-ups. "3" stands at positions 1 and 3, and the first two
    // members are swapped, so a converter that returned the position instead of the member would
    // be caught: position 0 holds member 1, and position 1 holds member 0.
    const QStringList codigos = {QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("3")};
    const QList<int> membros = {1, 0, 2, 3};
    bool ok = false;
    EXPECT_EQ(StrToEnumerado(ok, QStringLiteral("3"), codigos, membros), 3); // last match wins
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToEnumerado(ok, QStringLiteral("X"), codigos, membros), 2); // case ignored
    EXPECT_EQ(StrToEnumerado(ok, QStringLiteral("9"), codigos, membros), 1); // first row's member
    EXPECT_FALSE(ok);
    // Member 0 stands at position 1, so its code is "3". Taking 0 as a position would give "0"
    // instead.
    EXPECT_EQ(EnumeradoToStr(0, codigos, membros), QStringLiteral("3"));
    EXPECT_EQ(EnumeradoToStr(7, codigos, membros), QString());
    // This variant has no member list and uses the number directly as a position: 2 selects "x".
    // Position 9 lies past the four entries and gives an empty text rather than an access out of
    // range.
    EXPECT_EQ(EnumeradoToStr2(2, codigos), QStringLiteral("x"));
    EXPECT_EQ(EnumeradoToStr2(9, codigos), QString());
}

// Covers the tax and payment codes, where writing and reading are not always mirror images. After
// the tables come the suffixes that the ICMS groups take from the same members.
TEST(CodigosTributarios, TabelasDosMembros)
{
    using enum TdznOrigemMercadoria;
    using enum TdznCSTIcms;
    using enum TdznCSOSNIcms;
    using enum TIndicadorEx;
    using enum TpcnindIncentivo;
    using enum TdznRegTribISSQN;
    using enum TdznRegTrib;
    using enum TpcnindRatISSQN;
    using enum TpcnindRegra;
    using enum TdznCodigoMP;
    // PIS and COFINS share one list of codes, so their rows are built in a loop instead of being
    // typed twice.
    std::vector<Linha> pis, cof;
    const char *const numeros[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                   "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                                   "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
    // Relies on the members being numbered from 0 in the order of numeros: 0 is "01", 9 is "49"
    // and 32 is "99". The bound 33 must equal the number of entries in numeros, so a new code
    // means changing both, and a member inserted in the middle shifts every row after it.
    for (int i = 0; i < 33; ++i) {
        pis.push_back({i, numeros[i], numeros[i]});
        cof.push_back({i, numeros[i], numeros[i]});
    }
    // Where the two texts of a row differ, writing loses information or reading is more lenient.
    // cst90, cstICMSOutraUF and cstPart90 all write "90", but are read from "90", "91" and
    // "90part". Lower-case inputs such as "sn", "s" and "t" show that these reads ignore case. A
    // row with nullptr has no text to be read from, and its member writes an empty text.
    // RTRegimeNormal writes "3", while its row reads "0"; the lines after the loop check that "3"
    // is read as well.
    const std::vector<Tabela> tabelas = {
        tabela<TdznOrigemMercadoria>("orig", OrigToStr, StrToOrig,
                                     {{int(oeNacional), "0", "0"}, {int(oeEstrangeiraImportacaoDireta), "1", "1"},
                                      {int(oeEstrangeiraAdquiridaBrasil), "2", "2"},
                                      {int(oeNacionalConteudoImportacaoSuperior40), "3", "3"},
                                      {int(oeNacionalProcessosBasicos), "4", "4"},
                                      {int(oeNacionalConteudoImportacaoInferiorIgual40), "5", "5"},
                                      {int(oeEstrangeiraImportacaoDiretaSemSimilar), "6", "6"},
                                      {int(oeEstrangeiraAdquiridaBrasilSemSimilar), "7", "7"},
                                      {int(oeNacionalConteudoImportacaoSuperior70), "8", "8"},
                                      {int(oeReservadoParaUsoFuturo), "9", "9"}, {int(oeVazio), "", ""}},
                                     oeNacional),
        tabela<TdznCSTIcms>("CST ICMS", CSTICMSToStr, StrToCSTICMS,
                            {{int(cstVazio), "", ""}, {int(cst00), "00", "00"}, {int(cst10), "10", "10"},
                             {int(cst20), "20", "20"}, {int(cst30), "30", "30"}, {int(cst40), "40", "40"},
                             {int(cst41), "41", "41"}, {int(cst45), "45", "45"}, {int(cst50), "50", "50"},
                             {int(cst51), "51", "51"}, {int(cst60), "60", "60"}, {int(cst70), "70", "70"},
                             {int(cst80), "80", "80"}, {int(cst81), "81", "81"}, {int(cst90), "90", "90"},
                             {int(cstICMSOutraUF), "90", "91"}, {int(cstICMSSN), "SN", "sn"},
                             {int(cstPart10), "10", "10PART"}, {int(cstPart90), "90", "90part"},
                             {int(cstRep41), "41", "41rep"}, {int(cstRep60), "60", "60rep"}, {int(cst02), "02", "02"},
                             {int(cst15), "15", "15"}, {int(cst53), "53", "53"}, {int(cst61), "61", "61"},
                             {int(cst01), "", nullptr}, {int(cst12), "", nullptr}, {int(cst13), "", nullptr},
                             {int(cst14), "", nullptr}, {int(cst21), "", nullptr}, {int(cst72), "", nullptr},
                             {int(cst73), "", nullptr}, {int(cst74), "", nullptr}},
                            cstVazio),
        tabela<TdznCSOSNIcms>("CSOSN", CSOSNIcmsToStr, StrToCSOSNIcms,
                              {{int(csosnVazio), "", ""}, {int(csosn101), "101", "101"}, {int(csosn102), "102", "102"},
                               {int(csosn103), "103", "103"}, {int(csosn201), "201", "201"}, {int(csosn202), "202", "202"},
                               {int(csosn203), "203", "203"}, {int(csosn300), "300", "300"}, {int(csosn400), "400", "400"},
                               {int(csosn500), "500", "500"}, {int(csosn900), "900", "900"}},
                              csosnVazio),
        tabela<TdznCstPis>("CST PIS", CSTPISToStr, StrToCSTPIS, pis, TdznCstPis::pis01),
        tabela<TdznCstCofins>("CST COFINS", CSTCOFINSToStr, StrToCSTCOFINS, cof, TdznCstCofins::cof01),
        tabela<TIndicadorEx>("indDeduzDeson", TIndicadorExToStr, StrToTIndicadorEx,
                             {{int(tieNenhum), "", ""}, {int(tieSim), "1", "1"}, {int(tieNao), "0", "0"}}, tieNenhum),
        tabela<TpcnindIncentivo>("indIncentivo", indIncentivoToStr, StrToindIncentivo,
                                 {{int(iiSim), "1", "1"}, {int(iiNao), "2", "2"}}, iiSim),
        tabela<TdznRegTribISSQN>("cRegTrib ISSQN", RegTribISSQNToStr, StrToRegTribISSQN,
                                 {{int(RTISSNenhum), "0", "0"}, {int(RTISSMicroempresaMunicipal), "1", "1"},
                                  {int(RTISSEstimativa), "2", "2"}, {int(RTISSSociedadeProfissionais), "3", "3"},
                                  {int(RTISSCooperativa), "4", "4"}, {int(RTISSMEI), "5", "5"}, {int(RTISSMEEPP), "6", "6"}},
                                 RTISSNenhum),
        tabela<TdznRegTrib>("cRegTrib CF-e", RegTribToStr, StrToRegTrib,
                            {{int(RTRegimeNormal), "3", "0"}, {int(RTSimplesNacional), "1", "1"}}, RTRegimeNormal),
        tabela<TpcnindRatISSQN>("indRatISSQN", indRatISSQNToStr, StrToindRatISSQN,
                                {{int(irSim), "S", "s"}, {int(irNao), "N", "N"}}, irSim),
        tabela<TpcnindRegra>("indRegra", indRegraToStr, StrToindRegra,
                             {{int(irArredondamento), "A", "A"}, {int(irTruncamento), "T", "t"}}, irArredondamento),
        tabela<TdznCodigoMP>("cMP", CodigoMPToStr, StrToCodigoMP,
                             {{int(mpDinheiro), "01", "01"}, {int(mpCheque), "02", "02"}, {int(mpCartaodeCredito), "03", "03"},
                              {int(mpCartaodeDebito), "04", "04"}, {int(mpCreditoLoja), "05", "05"},
                              {int(mpValeAlimentacao), "10", "10"}, {int(mpValeRefeicao), "11", "11"},
                              {int(mpValePresente), "12", "12"}, {int(mpValeCombustivel), "13", "13"},
                              {int(mpBoletoBancario), "15", "15"}, {int(mpDepositoBancario), "16", "16"},
                              {int(mpPagamentoInstantaneo), "17", "17"}, {int(mpTransfBancario), "18", "18"},
                              {int(mpProgramaFidelidade), "19", "19"}, {int(mpSemPagamento), "90", "90"},
                              {int(mpOutros), "99", "99"}},
                             mpDinheiro),
    };
    for (const Tabela &t : tabelas)
        verificaTabela(t);

    bool ok = false;
    EXPECT_EQ(StrToCSTICMS(ok, QStringLiteral("10")), cst10); // what cstPart10 writes reads back plain
    // cst01 exists as a member, but its code is not recognised, so "01" takes the same path as an
    // unknown text and gives cstVazio.
    EXPECT_EQ(StrToCSTICMS(ok, QStringLiteral("01")), cstVazio);
    EXPECT_FALSE(ok);
    // Both "0", from the table, and "3" lead to RTRegimeNormal, and so does the unknown "2" as the
    // fallback. Only ok tells the last case from the other two.
    EXPECT_EQ(StrToRegTrib(ok, QStringLiteral("3")), RTRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToRegTrib(ok, QStringLiteral("2")), RTRegimeNormal);
    EXPECT_FALSE(ok);

    // Suffixes of the NF-e writer's ICMS group names and ids.
    const std::vector<std::pair<TdznCSTIcms, const char *>> tagPos = {
        {cst00, "02"}, {cst10, "03"}, {cst20, "04"}, {cst30, "05"}, {cst40, "06"}, {cst41, "06"},
        {cst45, ""}, {cst50, "06"}, {cst51, "07"}, {cst60, "08"}, {cst70, "09"}, {cst80, "10"},
        {cst81, "11"}, {cst90, "12"}, {cstICMSOutraUF, ""}, {cstICMSSN, ""}, {cstPart10, "10a"},
        {cstPart90, "10a"}, {cstRep41, "10b"}, {cstRep60, "10b"}, {cst02, "13"}, {cst15, "14"},
        {cst53, "15"}, {cst61, "16"}, {cstVazio, ""}, {cst01, ""}};
    // Several members may share one suffix: 40, 41 and 50 all give "06", and both partition
    // members give "10a". Members without a suffix give an empty text.
    for (const auto &[m, s] : tagPos)
        EXPECT_EQ(CSTICMSToStrTagPos(m), QLatin1String(s)) << int(m);
    // Each row holds the member, the suffix of the group name and the suffix of the id. Codes that
    // are laid out alike share a group: 103, 300 and 400 go into group 102 with id 10d, and 203
    // goes into group 202 with id 10f.
    const std::vector<std::tuple<TdznCSOSNIcms, const char *, const char *>> grupos = {
        {csosnVazio, "", ""}, {csosn101, "101", "10c"}, {csosn102, "102", "10d"}, {csosn103, "102", "10d"},
        {csosn201, "201", "10e"}, {csosn202, "202", "10f"}, {csosn203, "202", "10f"}, {csosn300, "102", "10d"},
        {csosn400, "102", "10d"}, {csosn500, "500", "10g"}, {csosn900, "900", "10h"}};
    for (const auto &[m, tag, id] : grupos) {
        EXPECT_EQ(CSOSNToStrTagPos(m), QLatin1String(tag)) << int(m);
        EXPECT_EQ(CSOSNToStrID(m), QLatin1String(id)) << int(m);
    }
    EXPECT_EQ(CodigoMPToDescricao(mpPagamentoInstantaneo), QStringLiteral("Pagamento Instantâneo (PIX)"));
    EXPECT_EQ(CodigoMPToDescricao(mpCartaodeDebito), QStringLiteral("Cartão de Débito"));
    EXPECT_EQ(CodigoMPToDescricao(mpOutros), QStringLiteral("Outros"));
}

// Runs the writing converters against the schema, so a code that the tables above accept but the
// NF-e layout refuses still fails.
TEST(CodigosTributarios, CodigosEscritosEstaoNoSchema)
{
    testxsd::Schemas xsd({QStringLiteral("tiposBasico_v4.00.xsd"), QStringLiteral("leiauteNFe_v4.00.xsd")});
    ASSERT_TRUE(xsd.carregou());
    struct Campo {
        // The ancestor is needed because CST alone is ambiguous: it is looked up once each under
        // ICMS, PIS and COFINS, with a different converter each time.
        const char *elemento;
        const char *ancestral;
        // Takes a plain int so that converters of unrelated enums fit into one list; each lambda
        // casts back to its own enum.
        std::function<QString(int)> conv;
        QList<int> naoEscritos; // members the NF-e writer never writes into this element
    };
    using enum TdznCSTIcms;
    const std::vector<Campo> campos = {
        {"tpAmb", "ide", [](int v) { return TpAmbToStr(TdznTipoAmbiente(v)); }, {}},
        // teSVCSP (8) belongs to the other document models; layout 4.00 has no such contingency.
        {"tpEmis", "ide", [](int v) { return TpEmisToStr(TdznTipoEmissao(v)); }, {int(TdznTipoEmissao::teSVCSP)}},
        {"tpImp", "ide", [](int v) { return TpImpToStr(TdznTipoImpressao(v)); }, {}},
        {"procEmi", "ide", [](int v) { return procEmiToStr(TdznProcessoEmissao(v)); }, {}},
        {"tpNF", "ide", [](int v) { return tpNFToStr(TdznTipoNFe(v)); }, {}},
        {"indIEDest", "dest", [](int v) { return indIEDestToStr(TpcnindIEDest(v)); }, {}},
        {"tpIntegra", "pag", [](int v) { return tpIntegraToStr(TtpIntegra(v)); }, {}},
        // Origin 9 is reserved: no document may carry it yet.
        {"orig", "ICMS", [](int v) { return OrigToStr(TdznOrigemMercadoria(v)); },
         {int(TdznOrigemMercadoria::oeReservadoParaUsoFuturo)}},
        // cstICMSSN goes to the CSOSN groups; 45, 80 and 81 have no ICMS group in the NF-e layout.
        {"CST", "ICMS", [](int v) { return CSTICMSToStr(TdznCSTIcms(v)); },
         {int(cstICMSSN), int(cst45), int(cst80), int(cst81)}},
        {"CSOSN", "ICMS", [](int v) { return CSOSNIcmsToStr(TdznCSOSNIcms(v)); }, {}},
        {"CST", "PIS", [](int v) { return CSTPISToStr(TdznCstPis(v)); }, {}},
        {"CST", "COFINS", [](int v) { return CSTCOFINSToStr(TdznCstCofins(v)); }, {}},
        {"indDeduzDeson", "ICMS", [](int v) { return TIndicadorExToStr(TIndicadorEx(v)); }, {}},
        {"indIncentivo", "ISSQN", [](int v) { return indIncentivoToStr(TpcnindIncentivo(v)); }, {}},
        // RTISSNenhum stands for an absent cRegTrib.
        {"cRegTrib", "ISSQNtot", [](int v) { return RegTribISSQNToStr(TdznRegTribISSQN(v)); },
         {int(TdznRegTribISSQN::RTISSNenhum)}},
    };
    for (const Campo &c : campos) {
        const auto r = xsd.de(QLatin1String(c.elemento), QLatin1String(c.ancestral));
        ASSERT_FALSE(r.vazia()) << c.elemento;
        int escritos = 0;
        // Tries every value a byte can hold instead of naming the members, so a member added later
        // is checked without touching this loop.
        for (int v = 0; v <= 255; ++v) {
            const QString codigo = c.conv(v);
            // An empty text means either that no member has this number or that the member writes
            // no code, as with cst01. Neither puts a value into the element.
            if (codigo.isEmpty() || c.naoEscritos.contains(v))
                continue;
            ++escritos;
            EXPECT_TRUE(r.aceita(codigo)) << c.elemento << " in " << c.ancestral << ": " << codigo.toStdString();
        }
        // Without this check, a converter that returned only empty texts would skip every round
        // and pass.
        EXPECT_GT(escritos, 0) << c.elemento;
    }
}

TEST(CodigosEvento, CodigosEDescricoes)
{
    using enum TdznTpEvento;
    EXPECT_EQ(TpEventoToStr(teCCe), QStringLiteral("110110"));
    EXPECT_EQ(TpEventoToStr(teNaoMapeado), QStringLiteral("-99999"));
    EXPECT_EQ(TpEventoToStr(teCTeAutorizado), QStringLiteral("000000"));
    // Two different events share 110112, so an event code alone doesn't identify a member.
    EXPECT_EQ(TpEventoToStr(teEncerramento), QStringLiteral("110112"));
    EXPECT_EQ(TpEventoToStr(teCancSubst), QStringLiteral("110112"));
    EXPECT_EQ(TpEventoToStr(teRegistroPassagemMDFe), QStringLiteral("510630"));
    EXPECT_EQ(TpEventoToStr(TdznTpEvento(200)), QString());

    // Every code is six digits (or the unmapped marker), and exactly seven codes are shared.
    QHash<QString, int> vezes;
    // Expects the members to be numbered from 0 to NumeroTpEvento - 1 without gaps. A gap would
    // have to yield a valid code too, or the pattern check fails.
    for (int i = 0; i < NumeroTpEvento; ++i) {
        const QString c = TpEventoToStr(TdznTpEvento(i));
        EXPECT_TRUE(c == QLatin1String("-99999") || QRegularExpression(QStringLiteral("^\\d{6}$")).match(c).hasMatch()) << i;
        ++vezes[c];
    }
    int repetidos = 0;
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it) {
        EXPECT_LE(it.value(), 2) << it.key().toStdString();
        // Adds 1 for each code seen exactly twice. Three uses of one code are ruled out by the
        // check before, so the total is the number of shared pairs.
        repetidos += it.value() == 2;
    }
    EXPECT_EQ(repetidos, 7);

    const std::vector<std::pair<TdznTpEvento, const char *>> descricoes = {
        {teManifDestCiencia, "ManifDestCiencia"}, {teCancSubst, "CancelamentoPorSubstituicao"},
        {teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
        {teautorizadoServMultimodal, "AutorizadoServMultimodal"}, {teNaoMapeado, "NaoMapeado"},
        {teRegistroPassagemMDFe, "RegistroPassagemMDFe"}, {teInsucessoEntregaNFe, ""}, {teComprEntrega, ""},
        {tePagamentoOperacao, ""}, {teAlteracaoPagtoServMDFe, ""}};
    for (const auto &[m, d] : descricoes)
        EXPECT_EQ(TpEventoToDescStr(m), QLatin1String(d)) << int(m);
    // Counts the events without a description, four of which are named in the list above. A new
    // event without a text changes this total, so leaving one out has to be a deliberate choice.
    int semDescricao = 0;
    for (int i = 0; i < NumeroTpEvento; ++i)
        semDescricao += TpEventoToDescStr(TdznTpEvento(i)).isEmpty();
    EXPECT_EQ(semDescricao, 11);
}

namespace {
// Accepts a single code, so a teCancelamento result proves both that this function was called and
// that the text reached it unchanged.
TdznTpEvento conversorTeste(bool &ok, const QString &s)
{
    ok = s == QLatin1String("110111");
    return ok ? TdznTpEvento::teCancelamento : TdznTpEvento::teNaoMapeado;
}
// Accepts anything and answers teCCe. If the second registration replaced the first, that member
// would show up in the result.
TdznTpEvento conversorIgnorado(bool &ok, const QString &)
{
    ok = true;
    return TdznTpEvento::teCCe;
}
} // namespace

// Model names are matched without regard to case: the three spellings below all mean the same
// entry. The registration isn't undone here, so it outlives the test.
TEST(CodigosEvento, RegistroPorModelo)
{
    RegisterStrToTpEventoDFe(&conversorTeste, QStringLiteral("TesteDFe"));
    RegisterStrToTpEventoDFe(&conversorIgnorado, QStringLiteral("TESTEDFE")); // first registration stays
    bool ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("testedfe")), TdznTpEvento::teCancelamento);
    EXPECT_TRUE(ok);
    // For a model nobody registered, ok keeps whatever the caller put in: true stays true here and
    // false stays false below. Callers must therefore look at the returned teNaoMapeado, or set ok
    // themselves before the call.
    ok = true;
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("Outro")), TdznTpEvento::teNaoMapeado);
    EXPECT_TRUE(ok); // untouched
    ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("Outro")), TdznTpEvento::teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST(CodigosEvento, DistribuicaoSchemasSituacaoModal)
{
    // The part from the underscore on is dropped, the "sch" prefix is added if it isn't there yet,
    // and case is ignored: "PROCgtve_v1.00.xsd" ends up as schprocGTVe.
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("resNFe_v1.01.xsd")), TSchemaDFe::schresNFe);
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("procNFe_v4.00.xsd")), TSchemaDFe::schprocNFe);
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("schresEvento")), TSchemaDFe::schresEvento);
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("procEventoNFe_v1.00.xsd")), TSchemaDFe::schprocEventoNFe);
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("PROCgtve_v1.00.xsd")), TSchemaDFe::schprocGTVe);
    try {
        // This converter has no ok flag, so an unknown name raises. The message quotes the name
        // after it was cut and prefixed, "schresXYZ", not the text that was passed in.
        StrToSchemaDFe(QStringLiteral("resXYZ_v1.00.xsd"));
        FAIL() << "no exception";
    } catch (const platform::EDAZuException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"schresXYZ\" não é um valor TSchemaDFe válido."));
    }

    bool ok = false;
    EXPECT_EQ(StrToSituacaoDFe(ok, QStringLiteral("3")), TSituacaoDFe::snCancelado);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToSituacaoDFe(ok, QStringLiteral("5")), TSituacaoDFe::snAutorizado);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToTpModal(ok, QStringLiteral("06")), TpcteModal::mdMultimodal);
    EXPECT_TRUE(ok);
    // The leading zero is part of the code: "06" is read, while "6" fails and falls back to
    // mdRodoviario.
    EXPECT_EQ(StrToTpModal(ok, QStringLiteral("6")), TpcteModal::mdRodoviario);
    EXPECT_FALSE(ok);
}
