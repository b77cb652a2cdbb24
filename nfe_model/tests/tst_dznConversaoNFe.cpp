/*
 * Checks the NF-e code converters in both directions and then against the official XSD files. The
 * first tests describe each enumeration as a table of rows, hand the tables to verificaTabela, and
 * add single checks for empty, unknown and oddly written input. The last test reads the schemas
 * and compares the codes the converters write with those allowed for an element under a given
 * parent. Converters that read text mostly report success through an ok flag passed first and
 * still return a member on failure. A new enumeration member therefore needs its table row here
 * and must agree with the schema.
 */
#include "testsupport/EnumeracoesXsd.h"
#include "testsupport/TabelaCodigosTeste.h"
#include "nfe_model/dznConversaoNFe.h"
#include "platform/Excecao.h"

#include <gtest/gtest.h>

using namespace nfe;
using namespace testcodigos;

namespace {
// Casts the shared "not informed" number to the enumeration asked for. It serves enumerations
// whose unset state has no named member, so the result must not be expected among the enumerators.
template <typename E>
E n255()
{
    return static_cast<E>(dfe::ValorNaoInformado);
}

testxsd::Schemas &schemaNFe()
{
    // The function-local static is built on the first call and kept until the program ends, so
    // later callers share the schemas already read.
    static testxsd::Schemas xsd({QStringLiteral("tiposBasico_v4.00.xsd"), QStringLiteral("leiauteNFe_v4.00.xsd")});
    return xsd;
}

// Wraps a converter that takes its own enumeration type as a function of int. The schema check can
// then handle converters of different types alike and feed them plain numbers. Only the function
// pointer is captured, so the result may outlive this call.
template <typename E>
std::function<QString(int)> conv(QString (*f)(E))
{
    return [f](int v) { return f(E(v)); };
}
} // namespace

TEST(CodigosNFeDocumento, TabelasDosMembros)
{
    using enum TdznIndicadorPagamento;
    using enum TdznFinalidadeNFe;
    using enum TdznModeloDF;
    using enum TdznDestinoOperacao;
    using enum TdznConsumidorFinal;
    using enum TdznPresencaComprador;
    using enum TindIntermed;
    using enum TdznCRT;
    using enum TdznTipoAutor;
    using enum TAutorizacao;
    using enum TtpMotivo;
    using enum TdznIndOperacao;
    // Each row holds the member's number, the text it writes and the text it is read from. The
    // last argument is the member returned for unknown text: ipVista closes the indPag table, and
    // reading "9" below gives ipVista with ok false. Where a member stands for no value, its row
    // has empty text.
    const std::vector<Tabela> tabelas = {
        tabela<TdznIndicadorPagamento>("indPag", IndpagToStr, StrToIndpag,
                                       {{int(ipVista), "0", "0"}, {int(ipPrazo), "1", "1"}, {int(ipOutras), "2", "2"},
                                        {int(ipNenhum), "", ""}}, ipVista),
        tabela<TdznFinalidadeNFe>("finNFe", FinNFeToStr, StrToFinNFe,
                                  {{int(fnNormal), "1", "1"}, {int(fnComplementar), "2", "2"}, {int(fnAjuste), "3", "3"},
                                   {int(fnDevolucao), "4", "4"}}, fnNormal),
        tabela<TdznModeloDF>("mod", ModeloDFToStr, StrToModeloDF, {{int(moNFe), "55", "55"}, {int(moNFCe), "65", "65"}}, moNFe),
        tabela<TdznDestinoOperacao>("idDest", DestinoOperacaoToStr, StrToDestinoOperacao,
                                    {{int(doInterna), "1", "1"}, {int(doInterestadual), "2", "2"}, {int(doExterior), "3", "3"}},
                                    doInterna),
        tabela<TdznConsumidorFinal>("indFinal", ConsumidorFinalToStr, StrToConsumidorFinal,
                                    {{int(cfNao), "0", "0"}, {int(cfConsumidorFinal), "1", "1"}}, cfNao),
        tabela<TdznPresencaComprador>("indPres", PresencaCompradorToStr, StrToPresencaComprador,
                                      {{int(pcInaplicavel), "0", "0"}, {int(pcPresencial), "1", "1"}, {int(pcInternet), "2", "2"},
                                       {int(pcTeleatendimento), "3", "3"}, {int(pcEntregaDomicilio), "4", "4"},
                                       {int(pcPresencialForaEstabelecimento), "5", "5"}, {int(pcOutros), "9", "9"}},
                                      pcInaplicavel),
        tabela<TindIntermed>("indIntermed", IndIntermedToStr, StrToIndIntermed,
                             {{int(iiSemOperacao), "", ""}, {int(iiOperacaoSemIntermediador), "0", "0"},
                              {int(iiOperacaoComIntermediador), "1", "1"}}, iiSemOperacao),
        tabela<TdznCRT>("CRT", CRTToStr, StrToCRT,
                        {{int(crtRegimeNormal), "3", "3"}, {int(crtSimplesNacional), "1", "1"},
                         {int(crtSimplesExcessoReceita), "2", "2"}, {int(crtMEI), "4", "4"}}, crtRegimeNormal),
        tabela<TdznTipoAutor>("tpAutor", TipoAutorToStr, StrToTipoAutor,
                              {{int(taEmpresaEmitente), "1", "1"}, {int(taEmpresaDestinataria), "2", "2"},
                               {int(taEmpresa), "3", "3"}, {int(taFisco), "5", "5"}, {int(taRFB), "6", "6"},
                               {int(taOutros), "9", "9"}}, taEmpresaEmitente),
        tabela<TAutorizacao>("tpAutorizacao", AutorizacaoToStr, StrToAutorizacao,
                             {{int(taNaoPermite), "0", "0"}, {int(taPermite), "1", "1"}, {int(taNaoInformar), "", ""}},
                             taNaoPermite),
        tabela<TtpMotivo>("tpMotivo", tpMotivoToStr, StrTotpMotivo,
                          {{int(tmNaoEncontrado), "1", "1"}, {int(tmRecusa), "2", "2"}, {int(tmInexistente), "3", "3"},
                           {int(tmOutro), "4", "4"}}, tmNaoEncontrado),
        tabela<TdznIndOperacao>("indOp", IndOperacaoToStr, StrToIndOperacao,
                                {{int(ioConsultaCSC), "1", "1"}, {int(ioNovoCSC), "2", "2"}, {int(ioRevogaCSC), "3", "3"}},
                                ioConsultaCSC),
    };
    // Running the tables in one loop puts every enumeration through the same checks, and the name
    // given first in each table identifies it.
    for (const Tabela &t : tabelas)
        verificaTabela(t);

    bool ok = false;
    // Empty text counts as a valid CRT and means the normal regime, with ok true, though no row of
    // the CRT table has empty text. This default therefore needs a check of its own.
    EXPECT_EQ(StrToCRT(ok, QString()), crtRegimeNormal);
    EXPECT_TRUE(ok);
    // An unknown code still returns a usable member, here the same one that "0" gives. Only ok
    // tells the two apart, so callers must look at it before using the result.
    EXPECT_EQ(StrToIndpag(ok, QStringLiteral("9")), ipVista);
    EXPECT_FALSE(ok);
    // The same rule for the model: "59" comes back as moNFe, which would pass for model 55 if ok
    // were ignored.
    EXPECT_EQ(StrToModeloDF(ok, QStringLiteral("59")), moNFe);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ModeloDFToPrefixo(moNFe), QStringLiteral("NFe"));
    EXPECT_EQ(ModeloDFToPrefixo(moNFCe), QStringLiteral("NFCe"));

    using enum TdznVersaoDF;
    // Numbers between two versions go down to the nearest one: 3.05 gives ve300, 3.99 gives ve310
    // and 4.5 gives ve400. A number below the lowest version, such as 1.5, gives ve200. The text
    // "3.10" becomes the double 3.1 before it is compared.
    const std::vector<std::tuple<double, TdznVersaoDF>> versoes = {
        {4.0, ve400}, {QStringLiteral("3.10").toDouble(), ve310}, {3.0, ve300}, {2.0, ve200}, {1.5, ve200},
        {3.05, ve300}, {3.99, ve310}, {4.5, ve400}};
    for (const auto &[d, v] : versoes) {
        // Reset on each pass so that the check after the call proves the function set ok itself,
        // and did not inherit true from the pass before.
        ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, d), v) << d;
        EXPECT_TRUE(ok);
    }
    // NaN compares false with every number, so no version threshold can match it. It is the one
    // input here that must clear ok, and the value returned with it is ve310.
    EXPECT_EQ(DblToVersaoDF(ok, std::nan("")), ve310);
    EXPECT_FALSE(ok);
    // The text form keeps two decimals, "3.10", while the numeric form of the same version is 3.1.
    // Formatting the number without a fixed precision would lose the final zero.
    EXPECT_EQ(VersaoDFToStr(ve310), QStringLiteral("3.10"));
    EXPECT_EQ(VersaoDFToStr(ve400), QStringLiteral("4.00"));
    EXPECT_EQ(VersaoDFToDbl(ve310), 3.1);
    // 9 is not a named version. The cast checks that a number from outside the enumeration gives
    // 0.0 and not the value of some real version.
    EXPECT_EQ(VersaoDFToDbl(TdznVersaoDF(9)), 0.0);
    // The QR Code version is written without decimals, "2", unlike the layout version above.
    EXPECT_EQ(VersaoQrCodeToStr(TdznVersaoQrCode::veqr200), QStringLiteral("2"));
    EXPECT_EQ(VersaoQrCodeToDbl(TdznVersaoQrCode::veqr100), 1.0);
}

TEST(CodigosNFeDocumento, ServicosSchemasEEventos)
{
    using enum TLayOut;
    using enum TSchemaNFe;
    bool ok = false;
    // Three layouts write "RecepcaoEvento", so the way back is ambiguous. The lookup settles on
    // LayNFeEventoAN, and code that needs one of the other two cannot get it from the service
    // name.
    EXPECT_EQ(ServicoToLayOut(ok, QStringLiteral("RecepcaoEvento")), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // Service names are matched without regard to case.
    EXPECT_EQ(ServicoToLayOut(ok, QStringLiteral("recepcaoevento")), LayNFeEventoAN);
    // An unknown name falls back to LayNfeRecepcao, a real layout, and again only ok shows the
    // failure.
    EXPECT_EQ(ServicoToLayOut(ok, QStringLiteral("Nada")), LayNfeRecepcao);
    EXPECT_FALSE(ok);
    // Layout, service name and schema belong together in one row. The three URL layouts have no
    // service, which shows as an empty name and schErro.
    const std::vector<std::tuple<TLayOut, const char *, TSchemaNFe>> servicos = {
        {LayNfeRecepcao, "NfeRecepcao", schNfe}, {LayNfeRetRecepcao, "NfeRetRecepcao", schconsReciNFe},
        {LayNfeCancelamento, "NfeCancelamento", schcancNFe}, {LayNfeInutilizacao, "NfeInutilizacao", schInutNFe},
        {LayNfeConsulta, "NfeConsultaProtocolo", schconsSitNFe}, {LayNfeStatusServico, "NfeStatusServico", schconsStatServ},
        {LayNfeCadastro, "NfeConsultaCadastro", schconsCad}, {LayNFeCCe, "RecepcaoEvento", schenvEvento},
        {LayNFeEvento, "RecepcaoEvento", schenvEvento}, {LayNFeEventoAN, "RecepcaoEvento", schenvEvento},
        {LayNFeConsNFeDest, "NfeConsultaDest", schconsNFeDest}, {LayNFeDownloadNFe, "NfeDownloadNF", schdownloadNFe},
        {LayNfeAutorizacao, "NfeAutorizacao", schNfe}, {LayNfeRetAutorizacao, "NfeRetAutorizacao", schretEnviNFe},
        {LayAdministrarCSCNFCe, "AdministrarCSCNFCe", schadmCscNFCe}, {LayDistDFeInt, "NFeDistribuicaoDFe", schdistDFeInt},
        {LayNFCeEPEC, "EventoEPEC", scheventoEPEC}, {LayNFeURLQRCode, "", schErro}, {LayURLConsultaNFe, "", schErro},
        {LayURLConsultaNFCe, "", schErro}};
    for (const auto &[l, nome, sch] : servicos) {
        EXPECT_EQ(LayOutToServico(l), QLatin1String(nome)) << int(l);
        EXPECT_EQ(LayOutToSchema(l), sch) << int(l);
        // The way back is tested only where the name leads to one layout. Rows with an empty name
        // are left out by testing the first character, and LayNFeCCe and LayNFeEvento because
        // their shared name returns LayNFeEventoAN.
        if (*nome && l != LayNFeCCe && l != LayNFeEvento) {
            EXPECT_EQ(ServicoToLayOut(ok, QLatin1String(nome)), l);
            EXPECT_TRUE(ok);
        }
    }
    // The schema name is the enumerator without its "sch" prefix, with the case of the rest kept:
    // schconsStatServ gives "consStatServ" and schNfe gives "Nfe".
    EXPECT_EQ(SchemaNFeToStr(schconsStatServ), QStringLiteral("consStatServ"));
    EXPECT_EQ(SchemaNFeToStr(schNfe), QStringLiteral("Nfe"));
    EXPECT_EQ(SchemaNFeToStr(schErro), QStringLiteral("Erro"));
    EXPECT_EQ(SchemaNFeToStr(schCancConcFinanceira), QStringLiteral("CancConcFinanceira"));

    // Event detail schemas: each named schema file exists in the official package.
    int comSchema = 0;
    // The walk goes by number from 0 to schCancConcFinanceira, so a member placed after that one
    // would not be visited. The bound has to move if the enumeration grows at its end.
    for (int i = 0; i <= int(schCancConcFinanceira); ++i) {
        const QString nome = SchemaEventoToStr(TSchemaNFe(i));
        // Empty text marks a schema that describes no event detail, as schNfe does below, so there
        // is no file to look for.
        if (nome.isEmpty())
            continue;
        ++comSchema;
        // The file name is built from the converter's text: schEnvCCe gives "e110110", hence
        // e110110_v1.00.xsd in the schema folder.
        EXPECT_TRUE(QFileInfo::exists(testxsd::pastaSchemas() + QLatin1Char('/') + nome + QStringLiteral("_v1.00.xsd")))
            << nome.toStdString();
    }
    // The fixed count catches a name that was lost, which the loop would pass over as empty.
    // Giving another schema an event name means raising this number.
    EXPECT_EQ(comSchema, 19);
    EXPECT_EQ(SchemaEventoToStr(schEnvCCe), QStringLiteral("e110110"));
    EXPECT_EQ(SchemaEventoToStr(schNfe), QString());

    using enum dfe::TdznTpEvento;
    EXPECT_EQ(StrToTpEventoNFe(ok, QStringLiteral("110112")), teCancSubst);
    EXPECT_TRUE(ok);
    // A code outside the NF-e table gives teNaoMapeado with ok false, so here the member returned
    // shows the failure too.
    EXPECT_EQ(StrToTpEventoNFe(ok, QStringLiteral("110115")), teNaoMapeado);
    EXPECT_FALSE(ok);
    // Every code of the NF-e table is the code its member writes.
    const char *const codigos[] = {"-99999", "110110", "110111", "110112", "110140", "111500", "111501", "111502",
                                   "111503", "210200", "210210", "210220", "210240", "610600", "610614", "790700",
                                   "990900", "990910", "110180", "610554", "610510", "610615", "610610", "110130",
                                   "110131", "110150", "610130", "610131", "610601", "110192", "110193", "610514",
                                   "610500", "110750", "110751", "510630"};
    // Goes from text to member and back to text, so a code tied to the wrong member shows up as a
    // different string. "-99999" is in the list because it is read with ok true, unlike a code
    // missing from the table.
    for (const char *c : codigos) {
        const auto m = StrToTpEventoNFe(ok, QLatin1String(c));
        EXPECT_TRUE(ok) << c;
        EXPECT_EQ(dfe::TpEventoToStr(m), QLatin1String(c));
    }

    // Called twice on purpose: a repeated call must not register the NF-e converter again, which
    // the count at the end of this test confirms.
    InicializarConversaoNFe();
    InicializarConversaoNFe();
    // The document name is passed in lower case, while the list counted below holds it as "NFE",
    // so the lookup has to ignore case.
    EXPECT_EQ(dfe::StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("nfe")), teCancelamento);
    EXPECT_TRUE(ok);
    // Set to true first, because a document name with no registered converter must leave ok true.
    // The caller learns that nothing was found only from teNaoMapeado, even though "110111" is a
    // valid NF-e code.
    ok = true;
    EXPECT_EQ(dfe::StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("CTe")), teNaoMapeado);
    EXPECT_TRUE(ok);
    // Counts the entries by adding the comparison result, 1 for a match and 0 otherwise.
    int nfe = 0;
    for (const auto &r : dfe::StrToTpEventoDFeList())
        nfe += r.NomeDFe == QLatin1String("NFE");
    EXPECT_EQ(nfe, 1);
}

TEST(CodigosNFeTributos, TabelasDosMembros)
{
    using enum TdznDeterminacaoBaseIcms;
    using enum TdznDeterminacaoBaseIcmsST;
    using enum TdznMotivoDesoneracaoICMS;
    using enum TmotRedAdRem;
    using enum TdznCstIpi;
    using enum TdznISSQNcSitTrib;
    using enum TpcnindISS;
    using enum TIndSomaPISST;
    using enum TIndSomaCOFINSST;
    using enum TdznIndicadorProcesso;
    using enum TtpAto;
    using enum TdznIndicadorTotal;
    using enum TdznECFModRef;
    // These two enumerations have no named member for "not informed", so their empty rows use the
    // cast number instead.
    const auto st255 = n255<TdznDeterminacaoBaseIcmsST>();
    const auto mot255 = n255<TdznMotivoDesoneracaoICMS>();
    // Where the written and the read text differ, the row also tests case: "n" must be read as the
    // member that writes "N", and "2b" as the one that writes "2B". The last argument is not
    // always the first row: indTot starts with "1", but its fallback is the member that writes
    // "0".
    const std::vector<Tabela> tabelas = {
        tabela<TdznDeterminacaoBaseIcms>("modBC", modBCToStr, StrTomodBC,
                                         {{int(dbiMargemValorAgregado), "0", "0"}, {int(dbiPauta), "1", "1"},
                                          {int(dbiPrecoTabelado), "2", "2"}, {int(dbiValorOperacao), "3", "3"},
                                          {int(dbiNenhum), "", ""}}, dbiMargemValorAgregado),
        tabela<TdznDeterminacaoBaseIcmsST>("modBCST", modBCSTToStr, StrTomodBCST,
                                           {{int(dbisPrecoTabelado), "0", "0"}, {int(dbisListaNegativa), "1", "1"},
                                            {int(dbisListaPositiva), "2", "2"}, {int(dbisListaNeutra), "3", "3"},
                                            {int(dbisMargemValorAgregado), "4", "4"}, {int(dbisPauta), "5", "5"},
                                            {int(dbisValordaOperacao), "6", "6"}, {int(st255), "", ""}},
                                           dbisPrecoTabelado),
        tabela<TdznMotivoDesoneracaoICMS>("motDesICMS", motDesICMSToStr, StrTomotDesICMS,
                                          {{int(mdiTaxi), "1", "1"}, {int(mdiDeficienteFisico), "2", "2"},
                                           {int(mdiProdutorAgropecuario), "3", "3"}, {int(mdiFrotistaLocadora), "4", "4"},
                                           {int(mdiDiplomaticoConsular), "5", "5"}, {int(mdiAmazoniaLivreComercio), "6", "6"},
                                           {int(mdiSuframa), "7", "7"}, {int(mdiVendaOrgaosPublicos), "8", "8"},
                                           {int(mdiOutros), "9", "9"}, {int(mdiDeficienteCondutor), "10", "10"},
                                           {int(mdiDeficienteNaoCondutor), "11", "11"}, {int(mdiOrgaoFomento), "12", "12"},
                                           {int(mdiOlimpiadaRio2016), "16", "16"}, {int(mdiSolicitadoFisco), "90", "90"},
                                           {int(mot255), "", ""}}, mdiTaxi),
        tabela<TmotRedAdRem>("motRedAdRem", motRedAdRemToStr, StrTomotRedAdRem,
                             {{int(motTranspColetivo), "1", "1"}, {int(motOutros), "9", "9"}}, motTranspColetivo),
        tabela<TdznCstIpi>("CST IPI", CSTIPIToStr, StrToCSTIPI,
                           {{int(ipi00), "00", "00"}, {int(ipi49), "49", "49"}, {int(ipi50), "50", "50"}, {int(ipi99), "99", "99"},
                            {int(ipi01), "01", "01"}, {int(ipi02), "02", "02"}, {int(ipi03), "03", "03"}, {int(ipi04), "04", "04"},
                            {int(ipi05), "05", "05"}, {int(ipi51), "51", "51"}, {int(ipi52), "52", "52"}, {int(ipi53), "53", "53"},
                            {int(ipi54), "54", "54"}, {int(ipi55), "55", "55"}}, ipi00),
        tabela<TdznISSQNcSitTrib>("cSitTrib", ISSQNcSitTribToStr, StrToISSQNcSitTrib,
                                  {{int(ISSQNcSitTribVazio), "", ""}, {int(ISSQNcSitTribNORMAL), "N", "n"},
                                   {int(ISSQNcSitTribRETIDA), "R", "R"}, {int(ISSQNcSitTribSUBSTITUTA), "S", "S"},
                                   {int(ISSQNcSitTribISENTA), "I", "I"}}, ISSQNcSitTribVazio),
        tabela<TpcnindISS>("indISS", indISSToStr, StrToindISS,
                           {{int(iiExigivel), "1", "1"}, {int(iiNaoIncidencia), "2", "2"}, {int(iiIsencao), "3", "3"},
                            {int(iiExportacao), "4", "4"}, {int(iiImunidade), "5", "5"},
                            {int(iiExigSuspDecisaoJudicial), "6", "6"}, {int(iiExigSuspProcessoAdm), "7", "7"}}, iiExigivel),
        tabela<TIndSomaPISST>("indSomaPISST", indSomaPISSTToStr, StrToindSomaPISST,
                              {{int(ispNenhum), "", ""}, {int(ispPISSTNaoCompoe), "0", "0"}, {int(ispPISSTCompoe), "1", "1"}},
                              ispNenhum),
        tabela<TIndSomaCOFINSST>("indSomaCOFINSST", indSomaCOFINSSTToStr, StrToindSomaCOFINSST,
                                 {{int(iscNenhum), "", ""}, {int(iscCOFINSSTNaoCompoe), "0", "0"},
                                  {int(iscCOFINSSTCompoe), "1", "1"}}, iscNenhum),
        tabela<TdznIndicadorProcesso>("indProc", indProcToStr, StrToindProc,
                                      {{int(ipSEFAZ), "0", "0"}, {int(ipJusticaFederal), "1", "1"},
                                       {int(ipJusticaEstadual), "2", "2"}, {int(ipSecexRFB), "3", "3"},
                                       {int(ipCONFAZ), "4", "4"}, {int(ipOutros), "9", "9"}}, ipSEFAZ),
        tabela<TtpAto>("tpAto", tpAtoToStr, StrTotpAto,
                       {{int(taNenhum), "", ""}, {int(taTermoAcordo), "08", "08"}, {int(taRegimeEspecial), "10", "10"},
                        {int(taAutorizacaoEspecifica), "12", "12"}, {int(taAjusteSNIEF), "14", "14"},
                        {int(taConvenioICMS), "15", "15"}}, taNenhum),
        tabela<TdznIndicadorTotal>("indTot", indTotToStr, StrToindTot,
                                   {{int(itSomaTotalNFe), "1", "1"}, {int(itNaoSomaTotalNFe), "0", "0"}}, itNaoSomaTotalNFe),
        tabela<TdznECFModRef>("mod ECF", ECFModRefToStr, StrToECFModRef,
                              {{int(ECFModRefVazio), "", ""}, {int(ECFModRef2B), "2B", "2b"}, {int(ECFModRef2C), "2C", "2C"},
                               {int(ECFModRef2D), "2D", "2d"}}, ECFModRefVazio),
    };
    for (const Tabela &t : tabelas)
        verificaTabela(t);

    bool ok = false;
    // Empty and unknown text part ways here. Empty text is a valid "not informed" and returns the
    // cast number with ok true, while "7", one past the last code, returns dbisPrecoTabelado with
    // ok false.
    EXPECT_EQ(StrTomodBCST(ok, QString()), st255);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrTomodBCST(ok, QStringLiteral("7")), dbisPrecoTabelado);
    EXPECT_FALSE(ok);
    // 13 lies in the gap between 12 and 16. The reason codes are not consecutive, so a converter
    // that worked by range or by arithmetic would wrongly accept it.
    EXPECT_EQ(StrTomotDesICMS(ok, QStringLiteral("13")), mdiTaxi);
    EXPECT_FALSE(ok);
    // An unknown text falls to the member that leaves the item out of the total, not to the one
    // that adds it.
    EXPECT_EQ(StrToindTot(ok, QStringLiteral("2")), itNaoSomaTotalNFe);
    EXPECT_FALSE(ok);
    // The codes have two characters and are compared as text, so "8" is not taken for "08". It
    // falls to taNenhum, the same member empty text gives, but with ok false.
    EXPECT_EQ(StrTotpAto(ok, QStringLiteral("8")), taNenhum);
    EXPECT_FALSE(ok);
    // The description has its own wording and is separate from the code, which is "3" for this
    // member.
    EXPECT_EQ(indProcToDescrStr(ipSecexRFB), QStringLiteral("SECEX / RFB"));
    EXPECT_EQ(indProcToDescrStr(ipJusticaFederal), QStringLiteral("JUSTIÇA FEDERAL"));
}

TEST(CodigosNFePagamentoTransporte, TabelasDosMembros)
{
    using enum TdznFormaPagamento;
    using enum TdznBandeiraCartao;
    using enum TdznModalidadeFrete;
    using enum TdznTipoViaTransp;
    using enum TdznTipoIntermedio;
    using enum TdznTipoOperacao;
    using enum TdznCondicaoVeiculo;
    using enum TdznTipoArma;
    using enum TdznIndEscala;
    using enum TindImport;
    // The position in this array is the member's number, so the order must follow the enumeration.
    // The codes run from "01" to "27" and then jump: index 27 holds "99".
    const char *const bandeiras[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14",
                                     "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "99"};
    std::vector<Linha> linhasBandeira;
    // 28 is the length of the array above and has to change with it. Index 0 gives the row {0,
    // "01", "01"}.
    for (int i = 0; i < 28; ++i)
        linhasBandeira.push_back({i, bandeiras[i], bandeiras[i]});
    // The unset brand is added by hand because 255 lies far from the consecutive numbers of the
    // loop. It pairs with empty text in both directions.
    linhasBandeira.push_back({255, "", ""});
    std::vector<Linha> linhasVia;
    // Codes are one above the member's number and carry no leading zero: 0 gives "1" and 12 gives
    // "13".
    for (int i = 0; i < 13; ++i) {
        static const char *const vias[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
        linhasVia.push_back({i, vias[i], vias[i]});
    }
    // An unset value is not possible everywhere: tBand and indEscala have a row with empty text,
    // while tPag and modFrete have none. For tpOp the fallback is toVendaConcessionaria, code "1",
    // although "0" is also a valid code.
    const std::vector<Tabela> tabelas = {
        tabela<TdznFormaPagamento>("tPag", FormaPagamentoToStr, StrToFormaPagamento,
                                   {{int(fpDinheiro), "01", "01"}, {int(fpCheque), "02", "02"}, {int(fpCartaoCredito), "03", "03"},
                                    {int(fpCartaoDebito), "04", "04"}, {int(fpCreditoLoja), "05", "05"},
                                    {int(fpValeAlimentacao), "10", "10"}, {int(fpValeRefeicao), "11", "11"},
                                    {int(fpValePresente), "12", "12"}, {int(fpValeCombustivel), "13", "13"},
                                    {int(fpDuplicataMercantil), "14", "14"}, {int(fpBoletoBancario), "15", "15"},
                                    {int(fpDepositoBancario), "16", "16"}, {int(fpPagamentoInstantaneo), "17", "17"},
                                    {int(fpTransfBancario), "18", "18"}, {int(fpProgramaFidelidade), "19", "19"},
                                    {int(fpSemPagamento), "90", "90"}, {int(fpRegimeEspecial), "98", "98"},
                                    {int(fpOutro), "99", "99"}, {int(fpPagamentoInstantaneoEstatico), "20", "20"},
                                    {int(fpCreditoEmLojaPorDevolucao), "21", "21"}, {int(fpFalhaHardware), "22", "22"}},
                                   fpDinheiro),
        tabela<TdznBandeiraCartao>("tBand", BandeiraCartaoToStr, StrToBandeiraCartao, linhasBandeira, bcVisa),
        tabela<TdznModalidadeFrete>("modFrete", modFreteToStr, StrTomodFrete,
                                    {{int(mfContaEmitente), "0", "0"}, {int(mfContaDestinatario), "1", "1"},
                                     {int(mfContaTerceiros), "2", "2"}, {int(mfProprioRemetente), "3", "3"},
                                     {int(mfProprioDestinatario), "4", "4"}, {int(mfSemFrete), "9", "9"}}, mfContaEmitente),
        tabela<TdznTipoViaTransp>("tpViaTransp", TipoViaTranspToStr, StrToTipoViaTransp, linhasVia, tvMaritima),
        tabela<TdznTipoIntermedio>("tpIntermedio", TipoIntermedioToStr, StrToTipoIntermedio,
                                   {{int(tiContaPropria), "1", "1"}, {int(tiContaOrdem), "2", "2"}, {int(tiEncomenda), "3", "3"}},
                                   tiContaPropria),
        tabela<TdznTipoOperacao>("tpOp", tpOPToStr, StrTotpOP,
                                 {{int(toVendaConcessionaria), "1", "1"}, {int(toFaturamentoDireto), "2", "2"},
                                  {int(toVendaDireta), "3", "3"}, {int(toOutros), "0", "0"}}, toVendaConcessionaria),
        tabela<TdznCondicaoVeiculo>("condVeic", condVeicToStr, StrTocondVeic,
                                    {{int(cvAcabado), "1", "1"}, {int(cvInacabado), "2", "2"}, {int(cvSemiAcabado), "3", "3"}},
                                    cvAcabado),
        tabela<TdznTipoArma>("tpArma", tpArmaToStr, StrTotpArma,
                             {{int(taUsoPermitido), "0", "0"}, {int(taUsoRestrito), "1", "1"}}, taUsoPermitido),
        tabela<TdznIndEscala>("indEscala", IndEscalaToStr, StrToIndEscala,
                              {{int(ieRelevante), "S", "s"}, {int(ieNaoRelevante), "N", "N"}, {int(ieNenhum), "", ""}},
                              ieRelevante),
        tabela<TindImport>("indImport", indImportToStr, StrToindImport,
                           {{int(iiNacional), "0", "0"}, {int(iiImportado), "1", "1"}}, iiNacional),
    };
    for (const Tabela &t : tabelas)
        verificaTabela(t);

    // The caller's text replaces the description only for fpOutro. Without it the fixed "Outro" is
    // used, and for another form such as fpCartaoCredito the text is ignored.
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, QStringLiteral("Fiado")), QStringLiteral("Fiado"));
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro), QStringLiteral("Outro"));
    EXPECT_EQ(FormaPagamentoToDescricao(fpCartaoCredito, QStringLiteral("x")), QStringLiteral("Cartão de Crédito"));
    EXPECT_EQ(FormaPagamentoToDescricao(fpPagamentoInstantaneoEstatico), QStringLiteral("PIX - Estático"));
    EXPECT_EQ(BandeiraCartaoToDescStr(bcDinersClub), QStringLiteral("Diners Club"));
    // A brand that was not informed has an empty description, in line with its empty code.
    EXPECT_EQ(BandeiraCartaoToDescStr(n255<TdznBandeiraCartao>()), QString());
    // The wording for code 0 depends on the layout version: the issuer is named up to ve310 here,
    // and the sender in ve400. The code itself stays the same, so text made for one version must
    // not be reused for another.
    EXPECT_EQ(modFreteToDesStr(mfContaEmitente, TdznVersaoDF::ve310), QStringLiteral("0 - EMITENTE"));
    EXPECT_EQ(modFreteToDesStr(mfContaEmitente, TdznVersaoDF::ve400), QStringLiteral("0 - REMETENTE"));
    EXPECT_EQ(modFreteToDesStr(mfContaDestinatario, TdznVersaoDF::ve400), QStringLiteral("1 - DESTINATARIO"));
    EXPECT_EQ(modFreteToDesStr(mfSemFrete, TdznVersaoDF::ve200), QStringLiteral("9 - SEM FRETE"));
    EXPECT_EQ(VeiculosTipoOperStr(toFaturamentoDireto), QStringLiteral("2-FAT. DIRETO CONS. FINAL"));
    EXPECT_EQ(VeiculosCondicaoStr(cvSemiAcabado), QStringLiteral("3-SEMI-ACABADO"));
    EXPECT_EQ(ArmaTipoStr(taUsoRestrito), QStringLiteral("1-USO RESTRITO"));
    // For an unknown code the text is the code followed directly by the "not defined" words,
    // without the dash that known codes have: 5 gives "5NÃO DEFINIDO", 1 gives "1-ALIENAÇÃO
    // FIDUCIÁRIA".
    EXPECT_EQ(VeiculosRestricaoStr(5), QStringLiteral("5NÃO DEFINIDO"));
    EXPECT_EQ(VeiculosRestricaoStr(1), QStringLiteral("1-ALIENAÇÃO FIDUCIÁRIA"));
    // Colours are looked up by text, so the leading zero in "07" is part of the key.
    EXPECT_EQ(VeiculosCorDENATRANStr(QStringLiteral("17")), QStringLiteral("17NÃO DEFINIDA"));
    EXPECT_EQ(VeiculosCorDENATRANStr(QStringLiteral("07")), QStringLiteral("07-GRENÁ"));
    // Text that is not a number is accepted and repeated in front of the message, accented letter
    // included.
    EXPECT_EQ(VeiculosCombustivelStr(QStringLiteral("gás")), QStringLiteral("gásNÃO DEFINIDO"));
    EXPECT_EQ(VeiculosCombustivelStr(QStringLiteral("18")), QStringLiteral("18-GASOLINA/ELÉTRICO"));
    // This lookup does distinguish case: "r" is not "R". Its fallback also leaves out the code
    // that the neighbouring functions repeat.
    EXPECT_EQ(VeiculosVinStr(QStringLiteral("r")), QStringLiteral("NÃO DEFINIDA"));
    EXPECT_EQ(VeiculosVinStr(QStringLiteral("R")), QStringLiteral("R-REMARCADO"));
    // A known species is shown with two digits, so 5 gives "05-TRAÇÃO". An unknown one is shown as
    // it came, so 8 gives "8NÃO DEFINIDA" without a zero.
    EXPECT_EQ(VeiculosEspecieStr(5), QStringLiteral("05-TRAÇÃO"));
    EXPECT_EQ(VeiculosEspecieStr(8), QStringLiteral("8NÃO DEFINIDA"));
    EXPECT_EQ(VeiculosTipoStr(26), QStringLiteral("26-MOTOR-CASA"));
    // 0 is treated as an unknown type, not as an empty value, so the result is never blank for it.
    EXPECT_EQ(VeiculosTipoStr(0), QStringLiteral("0NÃO DEFINIDO"));

    EXPECT_EQ(TtpGuiaToStr(TtpGuia::tpgGuiaFlorestal), QStringLiteral("7"));
    EXPECT_EQ(TtpGuiaToStr(TtpGuia::tpgNenhum), QString());
    // This converter has no ok flag. Empty text means tpgNenhum, and a text it does not know
    // raises an exception.
    EXPECT_EQ(StrToTtpGuia(QStringLiteral("7")), TtpGuia::tpgGuiaFlorestal);
    EXPECT_EQ(StrToTtpGuia(QString()), TtpGuia::tpgNenhum);
    try {
        // FAIL is reached only if the call returns, so a converter that quietly fell back to a
        // member would fail the test. Catching the exception by type also lets its message be
        // checked, which must end with the rejected text.
        StrToTtpGuia(QStringLiteral("8"));
        FAIL();
    } catch (const platform::EDAZuException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Valor string inválido para TtpGuia: 8"));
    }
}

TEST(CodigosNFe, CodigosEscritosEstaoNoSchema)
{
    const auto &xsd = schemaNFe();
    // ASSERT ends the test at once, because the comparisons below mean nothing without the
    // schema's codes.
    ASSERT_TRUE(xsd.carregou());
    using testxsd::verificaCodigos;
    // ipOutras ("2") belongs to the header's indPag of layouts before 4.00.
    verificaCodigos(xsd, "indPag", "detPag", conv(IndpagToStr), {int(TdznIndicadorPagamento::ipOutras)});
    // The arguments name the element, the parent it sits under and the converter. An optional last
    // list holds member numbers whose codes are known not to be in this schema.
    verificaCodigos(xsd, "finNFe", "ide", conv(FinNFeToStr));
    // The parent is needed because element names repeat: mod under ide is the document model,
    // while mod under refECF, checked further down, takes other codes.
    verificaCodigos(xsd, "mod", "ide", conv(ModeloDFToStr));
    verificaCodigos(xsd, "idDest", "ide", conv(DestinoOperacaoToStr));
    verificaCodigos(xsd, "indFinal", "ide", conv(ConsumidorFinalToStr));
    verificaCodigos(xsd, "indPres", "ide", conv(PresencaCompradorToStr));
    verificaCodigos(xsd, "indIntermed", "ide", conv(IndIntermedToStr));
    verificaCodigos(xsd, "CRT", "emit", conv(CRTToStr));
    verificaCodigos(xsd, "modBC", "ICMS", conv(modBCToStr));
    verificaCodigos(xsd, "modBCST", "ICMS", conv(modBCSTToStr));
    // Reason 2 left the layout in 4.00 (replaced by 10 and 11); motDesICMSST takes a subset of the
    // same codes, so the model decides which ones apply there.
    verificaCodigos(xsd, "motDesICMS", "ICMS", conv(motDesICMSToStr),
                    {int(TdznMotivoDesoneracaoICMS::mdiDeficienteFisico)});
    verificaCodigos(xsd, "motRedAdRem", "ICMS", conv(motRedAdRemToStr));
    // One converter writes the codes of both IPI groups, so the two parents are given together and
    // their codes are taken as one set.
    verificaCodigos(xsd, "CST", "IPITrib|IPINT", conv(CSTIPIToStr));
    verificaCodigos(xsd, "indISS", "ISSQN", conv(indISSToStr));
    verificaCodigos(xsd, "indSomaPISST", "PISST", conv(indSomaPISSTToStr));
    verificaCodigos(xsd, "indSomaCOFINSST", "COFINSST", conv(indSomaCOFINSSTToStr));
    verificaCodigos(xsd, "indProc", "procRef", conv(indProcToStr));
    verificaCodigos(xsd, "tpAto", "procRef", conv(tpAtoToStr));
    verificaCodigos(xsd, "indTot", "prod", conv(indTotToStr));
    verificaCodigos(xsd, "mod", "refECF", conv(ECFModRefToStr));
    verificaCodigos(xsd, "tPag", "detPag", conv(FormaPagamentoToStr));
    verificaCodigos(xsd, "tBand", "card", conv(BandeiraCartaoToStr));
    verificaCodigos(xsd, "modFrete", "transp", conv(modFreteToStr));
    verificaCodigos(xsd, "tpViaTransp", "DI", conv(TipoViaTranspToStr));
    verificaCodigos(xsd, "tpIntermedio", "DI", conv(TipoIntermedioToStr));
    verificaCodigos(xsd, "tpOp", "veicProd", conv(tpOPToStr));
    verificaCodigos(xsd, "condVeic", "veicProd", conv(condVeicToStr));
    verificaCodigos(xsd, "tpArma", "arma", conv(tpArmaToStr));
    verificaCodigos(xsd, "indEscala", "prod", conv(IndEscalaToStr));
    verificaCodigos(xsd, "indImport", "origComb", conv(indImportToStr));
    // tpgNenhum writes empty text, which is no code, so it needs no entry in a list of exceptions.
    verificaCodigos(xsd, "tpGuia", "guiaTransito", conv(TtpGuiaToStr));

    // Event details.
    testxsd::Schemas eventos({QStringLiteral("e110150_v1.00.xsd"), QStringLiteral("e110192_v1.00.xsd"),
                              QStringLiteral("e610130_v1.00.xsd"), QStringLiteral("e790700_v1.00.xsd"),
                              QStringLiteral("leiauteEvento_v1.00.xsd"), QStringLiteral("tiposBasico_v1.03.xsd")});
    // The event files are a separate set, loaded only for this test. They must be read before the
    // detail codes can be compared.
    ASSERT_TRUE(eventos.carregou());
    verificaCodigos(eventos, "tpAutorizacao", "detEvento", conv(AutorizacaoToStr));
    verificaCodigos(eventos, "tpMotivo", "detEvento", conv(tpMotivoToStr));
    // taOutros ("9") is an author of the other document models' events.
    verificaCodigos(eventos, "tpAutor", "detEvento", conv(TipoAutorToStr), {int(TdznTipoAutor::taOutros)});
    // The cast covers events of the whole shared enumeration, so the code is read back through the
    // NF-e table to see whether it belongs there. A code from outside that table becomes empty
    // text, as for a member that writes nothing.
    verificaCodigos(eventos, "tpEvento", "infEvento", [](int v) {
        bool ok = false;
        const QString c = dfe::TpEventoToStr(dfe::TdznTpEvento(v));
        // Only the codes an NF-e event reply carries.
        StrToTpEventoNFe(ok, c);
        // "-99999" has to be excluded by name because the NF-e table accepts it with ok true, as
        // the round trip in the events test shows, although it is not a real event code.
        return ok && c != QLatin1String("-99999") ? c : QString();
    });
}
