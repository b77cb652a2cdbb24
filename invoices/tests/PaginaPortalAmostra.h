/*
 * Builds one sample NF-e in two forms that tests can compare: an XML made from the nfe::TNFe
 * model, and the text of the portal's page. The same Pagina switches go to both sides, so they
 * describe the same variant. xmlAmostra comes first, since the access key it hands back is what
 * pagina prints at the top. folhas then flattens an XML into a map from path to value, which
 * allows a comparison leaf by leaf. The values are written out separately in amostra and in the
 * page functions, so a change to one side needs the same change in the other.
 */
#pragma once
// The sample supplier document of the portal page tests: its XML as the writer makes it and its printable
// full-consultation page as text (tags removed), laid out from the same values.
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/nfe_Documentos.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace portal_teste {

using testsupport::FakeSefaz;

// Variant of the sample; the defaults give items in ascending order, a company as recipient and a
// bill with one instalment.
struct Pagina {
    // Puts item 2 before item 1 and also leaves the CEST out of item 1, in the model as well as on
    // the page.
    bool descendente = false;
    // Identifies the recipient by CPF instead of CNPJ, and drops the state registration with it.
    bool cpf = false;
    // When false, the model has no invoice or instalment, and the page shows a payment section in
    // place of the billing one.
    bool cobranca = true;
};

// The sample document: only the elements the portal page shows, in capitals as the converter reads them.
inline void amostra(nfe::TNFe &n, const Pagina &p)
{
    using namespace nfe;
    n.infNFe.Versao = 4.00;
    // 35 is the code of São Paulo state, which also begins the municipality code 3550308 used
    // below. The state, issue month, issuer CNPJ, model, series, number, emission type and cNF
    // make up the access key, so fixed values here give the same key on each run.
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    n.Ide.indPag = TdznIndicadorPagamento::ipVista;
    n.Ide.modelo = 55;
    n.Ide.serie = 1;
    n.Ide.nNF = 4321;
    // Only the date is shared with the page: the model holds midnight, while pagina prints
    // 10:30:00-03:00 unless given another text.
    n.Ide.dEmi = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    n.Ide.tpNF = dfe::TdznTipoNFe::tnSaida;
    n.Ide.cMunFG = 3550308;
    n.Ide.tpEmis = dfe::TdznTipoEmissao::teNormal;
    n.Ide.finNFe = TdznFinalidadeNFe::fnNormal;
    n.Ide.procEmi = dfe::TdznProcessoEmissao::peAplicativoContribuinte;
    n.Ide.verProc = QStringLiteral("FORNECEDOR 1.0");
    // pagina prints this number as the literal 11.444.777/0001-61, so the two forms agree only
    // while the helper returns 11444777000161.
    n.Emit.CNPJCPF = FakeSefaz::cnpjEmitenteDistribuido();
    n.Emit.xNome = QStringLiteral("PADARIA SAO JOAO LTDA");
    n.Emit.xFant = QStringLiteral("PADARIA");
    n.Emit.IE = QStringLiteral("111111111111");
    n.Emit.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    n.Emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    n.Emit.EnderEmit.cMun = 3550308;
    n.Emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    n.Emit.EnderEmit.UF = QStringLiteral("SP");
    // The postal code is a number, so its leading zero is not kept: 1001000 here is 01001-000 on
    // the page, and 1310100 further down is 01310-100.
    n.Emit.EnderEmit.CEP = 1001000;
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    n.Emit.EnderEmit.fone = QStringLiteral("1133334444");
    n.Dest.CNPJCPF = p.cpf ? QStringLiteral("12345678909") : QStringLiteral("11222333000181");
    n.Dest.xNome = QStringLiteral("RESTAURANTE TESTE LTDA");
    // A recipient with a CPF gets an empty registration here, and pagina then omits both the label
    // and the value.
    n.Dest.IE = p.cpf ? QString() : QStringLiteral("222333444555");
    n.Dest.EnderDest.xLgr = QStringLiteral("AV PAULISTA");
    n.Dest.EnderDest.xBairro = QStringLiteral("BELA VISTA");
    n.Dest.EnderDest.cMun = 3550308;
    n.Dest.EnderDest.xMun = QStringLiteral("SAO PAULO");
    n.Dest.EnderDest.UF = QStringLiteral("SP");
    n.Dest.EnderDest.CEP = 1310100;
    n.Dest.EnderDest.cPais = 1058;
    n.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    n.Dest.EnderDest.fone = QStringLiteral("1144445555");

    // The page gives a street under "Endereço" but no house number, so both addresses carry S/N,
    // the usual mark for an address without one.
    n.Emit.EnderEmit.nro = QStringLiteral("S/N");
    n.Dest.EnderDest.nro = QStringLiteral("S/N");
    // The payment is added whether or not p.cobranca is set; its 30.00 equals the document total.
    TpagCollectionItem &pg = n.pag.Add();
    pg.indPag = TdznIndicadorPagamento::ipVista;
    pg.tPag = TdznFormaPagamento::fpOutro;
    pg.vPag = nfe_test::C("30.00");

    // Items in the page's order.
    TDetCollectionItem &primeiro = n.Det.Add(), &segundo = n.Det.Add();
    // a is the flour and b the eggs in both variants; only their position in Det changes. With
    // descendente, a refers to the second element, so the list runs 2, 1 while nItem still says 1
    // for the flour. Both references are used after the second Add, so the collection must not
    // move its elements when it grows.
    TDetCollectionItem &a = p.descendente ? segundo : primeiro, &b = p.descendente ? primeiro : segundo;
    // Both items: CFOP 5102, no GTIN, 10 a unit, the same commercial and taxable unit and quantity.
    auto produto = [](TProd &d, int nItem, const char *cProd, const char *xProd, const char *ncm, const char *un,
                      const char *qtd, const char *total) {
        // The number belongs to the product and not to its position, so descending order shows up
        // as nItem 2 followed by nItem 1.
        d.nItem = nItem;
        d.cProd = QString::fromLatin1(cProd);
        d.xProd = QString::fromLatin1(xProd);
        d.NCM = QString::fromLatin1(ncm);
        d.CFOP = QStringLiteral("5102");
        d.cEAN = QStringLiteral("SEM GTIN");
        d.uCom = QString::fromLatin1(un);
        d.qCom = nfe_test::C(qtd);
        // Goes through D, not C as the quantity and total do; the page prints unit prices with ten
        // decimals and quantities with four.
        d.vUnCom = nfe_test::D("10");
        // The total is passed in, not computed, so the caller must keep it equal to quantity times
        // 10: 2 gives 20.00 and 1 gives 10.00.
        d.vProd = nfe_test::C(total);
        d.cEANTrib = QStringLiteral("SEM GTIN");
        d.uTrib = QString::fromLatin1(un);
        d.qTrib = nfe_test::C(qtd);
        d.vUnTrib = nfe_test::D("10");
    };
    produto(a.Prod, 1, "001", "FARINHA DE TRIGO 5KG", "11010010", "UN", "2", "20.00");
    // Matches linhasItem, which prints the CEST lines only for item 1 and only when asked; pagina
    // asks for them in ascending order only.
    a.Prod.CEST = p.descendente ? QString() : QStringLiteral("1709500");
    a.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst00;
    a.Imposto.ICMS.modBC = TdznDeterminacaoBaseIcms::dbiValorOperacao;
    // The taxes of item 1 follow from its 20.00 base: 18% gives 3.60 of ICMS, 1.65% gives 0.33 of
    // PIS and 7.60% gives 1.52 of COFINS. Changing the base or a rate means changing the amounts
    // here, the totals below and the lines in linhasItem.
    a.Imposto.ICMS.vBC = nfe_test::C("20.00");
    a.Imposto.ICMS.pICMS = nfe_test::C("18");
    a.Imposto.ICMS.vICMS = nfe_test::C("3.60");
    a.Imposto.PIS.CST = dfe::TdznCstPis::pis01;
    a.Imposto.PIS.vBC = nfe_test::C("20.00");
    a.Imposto.PIS.pPIS = nfe_test::C("1.65");
    a.Imposto.PIS.vPIS = nfe_test::C("0.33");
    a.Imposto.COFINS.CST = dfe::TdznCstCofins::cof01;
    a.Imposto.COFINS.vBC = nfe_test::C("20.00");
    a.Imposto.COFINS.pCOFINS = nfe_test::C("7.60");
    a.Imposto.COFINS.vCOFINS = nfe_test::C("1.52");

    produto(b.Prod, 2, "002", "OVOS BRANCOS DZ", "04072100", "DZ", "1", "10.00");
    b.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeNacional;
    // Item 2 is exempt from the three taxes, so it gets only CST codes, with no base, rate or
    // amount; the page likewise stops at the CST for it.
    b.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst40;
    b.Imposto.PIS.CST = dfe::TdznCstPis::pis07;
    b.Imposto.COFINS.CST = dfe::TdznCstCofins::cof07;

    TICMSTot &t = n.Total.ICMSTot;
    // The tax base is item 1's alone, since item 2 is exempt, and so are the tax amounts. The
    // products add up to 20.00 + 10.00 = 30.00, and with no freight, discount or other charge the
    // document total is the same.
    t.vBC = nfe_test::C("20.00");
    t.vICMS = nfe_test::C("3.60");
    t.vProd = nfe_test::C("30.00");
    t.vPIS = nfe_test::C("0.33");
    t.vCOFINS = nfe_test::C("1.52");
    t.vNF = nfe_test::C("30.00");
    n.Transp.modFrete = TdznModalidadeFrete::mfSemFrete;
    // Invoice 001 is for 30.00 with nothing taken off, and a single instalment of the same amount
    // falls due a month after issue, on 05/04/2024.
    if (p.cobranca) {
        n.Cobr.Fat.nFat = QStringLiteral("001");
        n.Cobr.Fat.vOrig = nfe_test::C("30.00");
        n.Cobr.Fat.vLiq = nfe_test::C("30.00");
        TDupCollectionItem &d = n.Cobr.Dup.Add();
        d.nDup = QStringLiteral("001");
        d.dVenc = QDateTime(QDate(2024, 4, 5), QTime(0, 0));
        d.vDup = nfe_test::C("30.00");
    }
    n.InfAdic.infCpl = QStringLiteral("PEDIDO 123");
    // Authorisation data, with the protocol number and digest that pagina prints in its "EMISSÃO"
    // section. chNFe is not set here because the key is not known until the writer has run;
    // xmlAmostra fills it in.
    n.procNFe.nProt = QStringLiteral("135240000000001");
    n.procNFe.digVal = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0=");
    n.procNFe.dhRecbto = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    n.procNFe.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    n.procNFe.verAplic = QStringLiteral("PORTAL NFE");
    // 100 is the authority's status code for an authorised document, in agreement with the text of
    // xMotivo.
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
}

// The lines of one item of the page's item table.
inline QStringList linhasItem(int n, bool comCest)
{
    const QString S = QStringLiteral("SEM GTIN");
    QStringList l;
    // Any n other than 1 yields item 2, for which comCest has no effect.
    if (n == 1) {
        // The first five lines are the row's cells, in the order of the column titles pagina
        // writes before the table: number, description, quantity, unit and value. Label and value
        // pairs follow.
        l = QStringList{QStringLiteral("1"), QStringLiteral("Farinha de trigo 5kg"), QStringLiteral("2,0000"),
                        QStringLiteral("UN"), QStringLiteral("20,00"), QStringLiteral("Código do Produto"),
                        QStringLiteral("001"), QStringLiteral("Código NCM"), QStringLiteral("11010010")};
        // The CEST sits between the NCM and the CFOP, so without it the CFOP label comes straight
        // after the NCM value.
        if (comCest)
            l << QStringLiteral("Código CEST") << QStringLiteral("1709500");
        // "Base de Cálculo", "Alíquota" and "Valor" occur with identical text under PIS and under
        // COFINS, so only the heading before them tells which tax they belong to. The order of
        // these lines therefore matters.
        l << QStringList{QStringLiteral("CFOP"), QStringLiteral("5102"), QStringLiteral("Código EAN Comercial"), S,
                         QStringLiteral("Quantidade Comercial"), QStringLiteral("2,0000"),
                         QStringLiteral("Código EAN Tributável"), S, QStringLiteral("Unidade Tributável"),
                         QStringLiteral("UN"), QStringLiteral("Quantidade Tributável"), QStringLiteral("2,0000"),
                         QStringLiteral("Valor unitário de comercialização"), QStringLiteral("10,0000000000"),
                         QStringLiteral("Valor unitário de tributação"), QStringLiteral("10,0000000000"),
                         QStringLiteral("Origem da Mercadoria0 - Nacional"),
                         QStringLiteral("Tributação do ICMS00 - Tributada integralmente"),
                         QStringLiteral("Modalidade Definição da BC ICMS NORMAL3 - Valor da Operação"),
                         QStringLiteral("Base de Cálculo do ICMS Normal"), QStringLiteral("20,00"),
                         QStringLiteral("Alíquota do ICMS Normal"), QStringLiteral("18,0000"),
                         QStringLiteral("Valor do ICMS Normal"), QStringLiteral("3,60"), QStringLiteral("PIS"),
                         QStringLiteral("CST01 - Operação tributável"), QStringLiteral("Base de Cálculo"),
                         QStringLiteral("20,00"), QStringLiteral("Alíquota"), QStringLiteral("1,6500"),
                         QStringLiteral("Valor"), QStringLiteral("0,33"), QStringLiteral("COFINS"),
                         QStringLiteral("CST01 - Operação tributável"), QStringLiteral("Base de Cálculo"),
                         QStringLiteral("20,00"), QStringLiteral("Alíquota"), QStringLiteral("7,6000"),
                         QStringLiteral("Valor"), QStringLiteral("1,52")};
        return l;
    }
    // Ends at the COFINS CST, so the next row's bar or the "Totais" heading follows directly,
    // without base or amount lines in between.
    return QStringList{QStringLiteral("2"), QStringLiteral("Ovos brancos dz"), QStringLiteral("1,0000"),
                       QStringLiteral("DZ"), QStringLiteral("10,00"), QStringLiteral("Código do Produto"),
                       QStringLiteral("002"), QStringLiteral("Código NCM"), QStringLiteral("04072100"),
                       QStringLiteral("CFOP"), QStringLiteral("5102"), QStringLiteral("Código EAN Comercial"), S,
                       QStringLiteral("Quantidade Comercial"), QStringLiteral("1,0000"),
                       QStringLiteral("Código EAN Tributável"), S, QStringLiteral("Unidade Tributável"),
                       QStringLiteral("DZ"), QStringLiteral("Quantidade Tributável"), QStringLiteral("1,0000"),
                       QStringLiteral("Valor unitário de comercialização"), QStringLiteral("10,0000000000"),
                       QStringLiteral("Valor unitário de tributação"), QStringLiteral("10,0000000000"),
                       QStringLiteral("Origem da Mercadoria0 - Nacional"), QStringLiteral("Tributação do ICMS40 - Isenta"),
                       QStringLiteral("PIS"), QStringLiteral("CST07 - Operação isenta da contribuição"),
                       QStringLiteral("COFINS"), QStringLiteral("CST07 - Operação isenta da contribuição")};
}

// The printable page of the sample as its text (tags removed), line by line; a value that follows its label on
// the same line is glued to it, as the page's label and value elements are.
inline QString pagina(const QString &chave, const Pagina &p, const QString &emissao = QStringLiteral("05/03/2024 10:30:00-03:00"))
{
    QStringList l;
    QString chaveEspacada;
    // Splits the key into groups of four: a 44-digit key becomes eleven groups. The loop also
    // leaves a space after the last group, which trimmed() removes when the line is added.
    for (int i = 0; i < chave.size(); i += 4)
        chaveEspacada += chave.mid(i, 4) + QLatin1Char(' ');
    // Label and number are chosen once because the recipient appears twice, in the summary and in
    // the detailed section, and both must show the same document.
    const QString docDest = p.cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    const QString numDest = p.cpf ? QStringLiteral("123.456.789-09") : QStringLiteral("11.222.333/0001-81");
    l << QStringLiteral("Consulta Completa") << QStringLiteral("Chave de Acesso") << chaveEspacada.trimmed()
      << QStringLiteral("Número NF-e") << QStringLiteral("4321") << QStringLiteral("Versão") << QStringLiteral("4.00");
    // emissao replaces only this line; the authorisation date further down stays 05/03/2024
    // whatever the caller passes.
    l << QStringLiteral("Dados da NF-e") << QStringLiteral("Modelo") << QStringLiteral("55") << QStringLiteral("Série")
      << QStringLiteral("1") << QStringLiteral("Data de Emissão") << emissao
      << QStringLiteral("Valor Total da Nota Fiscal") << QStringLiteral("30,00");
    // The summary writes "Nome/Razão Social" without spaces, while the detailed sections write
    // "Nome / Razão Social" with them. The names are in mixed case here and in capitals in the
    // model.
    l << QStringLiteral("EMITENTE") << QStringLiteral("CNPJ") << QStringLiteral("11.444.777/0001-61")
      << QStringLiteral("Nome/Razão Social") << QStringLiteral("Padaria Sao Joao Ltda")
      << QStringLiteral("Inscrição Estadual") << QStringLiteral("111111111111") << QStringLiteral("UF")
      << QStringLiteral("SP");
    l << QStringLiteral("DESTINATÁRIO") << docDest << numDest << QStringLiteral("Nome/Razão Social")
      << QStringLiteral("Restaurante Teste Ltda") << QStringLiteral("UF") << QStringLiteral("SP");
    // The authorisation takes three lines after its label: protocol, date and time. The issue date
    // above differs in having date and time on a single line.
    l << QStringLiteral("EMISSÃO") << QStringLiteral("Processo0 - com aplicativo do Contribuinte")
      << QStringLiteral("Versão do Processo") << QStringLiteral("Fornecedor 1.0")
      << QStringLiteral("Tipo de Emissão1 - Normal") << QStringLiteral("Finalidade1 - Normal")
      << QStringLiteral("Natureza da Operação") << QStringLiteral("Venda de mercadoria")
      << QStringLiteral("Tipo da Operação1 - Saída") << QStringLiteral("Forma de Pagamento0 - Pagamento à vista")
      << QStringLiteral("Digest Value da NF-e") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0=")
      << QStringLiteral("Autorização de Uso") << QStringLiteral("135240000000001") << QStringLiteral("05/03/2024")
      << QStringLiteral("10:31:00-03:00");
    // Values are formatted as on a page and not as in the model: the phone 1133334444 reads (11)
    // 3333-4444, and municipality and country carry code and name together, as in "1058 - BRASIL".
    // The phone label is "Telefone Fone/Fax" for the issuer but plain "Telefone" for the
    // recipient.
    l << QStringLiteral("Dados do Emitente") << QStringLiteral("Nome / Razão Social")
      << QStringLiteral("Padaria Sao Joao Ltda") << QStringLiteral("Nome Fantasia") << QStringLiteral("Padaria")
      << QStringLiteral("CNPJ") << QStringLiteral("11.444.777/0001-61") << QStringLiteral("Endereço")
      << QStringLiteral("Rua das Flores") << QStringLiteral("Bairro / Distrito") << QStringLiteral("Centro")
      << QStringLiteral("CEP") << QStringLiteral("01001-000") << QStringLiteral("Município")
      << QStringLiteral("3550308 - SAO PAULO") << QStringLiteral("Telefone Fone/Fax") << QStringLiteral("(11) 3333-4444")
      << QStringLiteral("UF") << QStringLiteral("SP") << QStringLiteral("País") << QStringLiteral("1058 - BRASIL")
      << QStringLiteral("Inscrição Estadual") << QStringLiteral("111111111111")
      << QStringLiteral("Município da Ocorrência do Fato Gerador do ICMS") << QStringLiteral("3550308");
    l << QStringLiteral("Dados do Destinatário") << QStringLiteral("Nome / Razão Social")
      << QStringLiteral("Restaurante Teste Ltda") << docDest << numDest << QStringLiteral("Endereço")
      << QStringLiteral("Av Paulista") << QStringLiteral("Bairro / Distrito") << QStringLiteral("Bela Vista")
      << QStringLiteral("CEP") << QStringLiteral("01310-100") << QStringLiteral("Município")
      << QStringLiteral("3550308 - SAO PAULO") << QStringLiteral("Telefone") << QStringLiteral("(11) 4444-5555")
      << QStringLiteral("UF") << QStringLiteral("SP") << QStringLiteral("País") << QStringLiteral("1058 - BRASIL");
    // For a CPF the label goes too, so the recipient's section ends at the country.
    if (!p.cpf)
        l << QStringLiteral("Inscrição Estadual") << QStringLiteral("222333444555");
    // The five column titles stand together before the first row, so the cells of a row have no
    // labels of their own.
    l << QStringLiteral("Dados dos Produtos e Serviços") << QStringLiteral("Num.") << QStringLiteral("Descrição")
      << QStringLiteral("Qtd.") << QStringLiteral("Unidade Comercial") << QStringLiteral("Valor(R$)");
    // A row of the item table after the first starts with the table's bar.
    if (p.descendente)
        l << linhasItem(2, false) << QStringLiteral("|") << linhasItem(1, false);
    else
        l << linhasItem(1, true) << QStringLiteral("|") << linhasItem(2, true);
    // Figures the model leaves unset, such as freight, insurance and discounts, are still printed
    // here as 0,00; the others repeat the ICMSTot values.
    l << QStringLiteral("Totais") << QStringLiteral("Base de Cálculo ICMS") << QStringLiteral("20,00")
      << QStringLiteral("Valor do ICMS") << QStringLiteral("3,60") << QStringLiteral("Base de Cálculo ICMS ST")
      << QStringLiteral("0,00") << QStringLiteral("Valor ICMS Substituição") << QStringLiteral("0,00")
      << QStringLiteral("Valor Total dos Produtos") << QStringLiteral("30,00") << QStringLiteral("Valor do Frete")
      << QStringLiteral("0,00") << QStringLiteral("Valor do Seguro") << QStringLiteral("0,00")
      << QStringLiteral("Outras Despesas Acessórias") << QStringLiteral("0,00") << QStringLiteral("Valor Total do IPI")
      << QStringLiteral("0,00") << QStringLiteral("Valor Total da NFe") << QStringLiteral("30,00")
      << QStringLiteral("Valor Total dos Descontos") << QStringLiteral("0,00") << QStringLiteral("Valor do II")
      << QStringLiteral("0,00") << QStringLiteral("Valor do PIS") << QStringLiteral("0,33")
      << QStringLiteral("Valor da COFINS") << QStringLiteral("1,52");
    l << QStringLiteral("Dados do Transporte") << QStringLiteral("Modalidade do Frete9 - Sem Ocorrência de Transporte");
    // In the invoice each label is followed by its value, but the instalments work as a table:
    // three titles first, then the three values 001, 05/04/2024 and 30,00. The other branch
    // replaces the whole billing section with one payment of 30,00.
    if (p.cobranca)
        l << QStringLiteral("Dados de Cobrança") << QStringLiteral("Fatura") << QStringLiteral("Número")
          << QStringLiteral("001") << QStringLiteral("Valor Original") << QStringLiteral("30,00")
          << QStringLiteral("Valor Desconto") << QStringLiteral("0,00") << QStringLiteral("Valor Líquido")
          << QStringLiteral("30,00") << QStringLiteral("Duplicatas") << QStringLiteral("Número")
          << QStringLiteral("Vencimento") << QStringLiteral("Valor:") << QStringLiteral("001")
          << QStringLiteral("05/04/2024") << QStringLiteral("30,00");
    else
        l << QStringLiteral("Formas de Pagamento") << QStringLiteral("Meio de Pagamento") << QStringLiteral("Dinheiro")
          << QStringLiteral("Valor do Pagamento") << QStringLiteral("30,00");
    l << QStringLiteral("Informações Adicionais")
      << QStringLiteral("INFORMAÇÕES COMPLEMENTARES DE INTERESSE DO CONTRIBUINTE:") << QStringLiteral("Pedido 123");
    // Lines are separated by CR LF, and the last one is closed as well, since join puts the
    // separator only between elements.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Every leaf of an XML by its path (siblings of one name numbered), with the attributes.
inline QMap<QString, QString> folhas(const QByteArray &xml)
{
    // Keys look like a[1]/b[2]: for <a><b>x</b><b>y</b></a> the map holds a[1]/b[1] = x and
    // a[1]/b[2] = y. Numbering starts at 1 under each parent, so a repeated element such as a
    // second item keeps its own entries and does not overwrite the first.
    QMap<QString, QString> r;
    QXmlStreamReader x(xml);
    QStringList caminho;
    // A stack with one map of name counts per open element, plus this first one for the document
    // level, so that last() is valid when the root element opens.
    QList<QMap<QString, int>> contagens{{}};
    QString texto;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString nome = x.name().toString();
            // Counts in the parent's map, so it must run before the new element's own map is
            // pushed; a name not seen before starts at 0 and becomes 1.
            const int n = ++contagens.last()[nome];
            caminho << nome + QLatin1Char('[') + QString::number(n) + QLatin1Char(']');
            contagens << QMap<QString, int>{};
            // Attributes are recorded for any element, leaf or not, under its path plus "/@" and
            // the name without prefix.
            for (const QXmlStreamAttribute &a : x.attributes())
                r.insert(caminho.join(QLatin1Char('/')) + QStringLiteral("/@") + a.name().toString(), a.value().toString());
            // Drops what the parent had gathered so far, such as the indentation before this
            // child.
            texto.clear();
        } else if (x.isCharacters()) {
            // Appended and not assigned, because the reader may deliver one text in several
            // pieces.
            texto += x.text();
        } else if (x.isEndElement()) {
            // An empty count map means no child was opened, which is what makes this element a
            // leaf. An element without content is still recorded, with an empty string, so its
            // presence can be compared.
            if (contagens.last().isEmpty())
                r.insert(caminho.join(QLatin1Char('/')), texto.trimmed());
            // Both stacks shrink together; if one were left out, later siblings would get the
            // wrong path or number.
            contagens.removeLast();
            caminho.removeLast();
            texto.clear();
        }
    }
    // Malformed XML also ends the loop, as atEnd() turns true on an error, so the map then holds
    // just the leaves read up to that point and nothing signals the failure.
    return r;
}

// Reads a whole file; one that cannot be opened gives an empty array, the same result as an empty
// file.
inline QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sample's XML, as the writer makes it; its key.
inline QByteArray xmlAmostra(const Pagina &p, QString &chave)
{
    // The document is generated twice because the protocol part repeats the access key, which
    // exists only after the first GerarXml has put the ID into n. The writer works on this same n,
    // so n must outlive w and the change made between the two runs reaches the second.
    nfe::TNFe n;
    amostra(n, p);
    nfe::TNFeW w(n);
    w.GerarXml();
    // The ID is "NFe" followed by the 44-digit key, so skipping three characters leaves the bare
    // key, the form pagina expects.
    chave = n.infNFe.ID.mid(3);
    n.procNFe.chNFe = chave;
    // This second run is what writes the XML with chNFe filled in.
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML.toUtf8();
}

} // namespace portal_teste
