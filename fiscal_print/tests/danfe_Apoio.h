/*
 * Fills notes owned by the caller, in place, with values that agree with one another. nfe55() and
 * nfce() start from nfe_test::preencherBase() for their model, overwrite what the report tests
 * look at and add goods through item(), whose result veiculo(), medicamento() and combustivel()
 * then extend. The expected values in danfe_Dados_test.cpp are worked out from these numbers and
 * texts, so a change here has to be carried over there.
 */
#pragma once
// Fixture documents of the NF-e DANFE report tests: a full model-55 NF-e (carrier, vehicle, volumes,
// three duplicates, pick-up and delivery places, vehicle, medicine and fuel items), its variants, and
// an NFC-e.
#include "testsupport/nfe_Documentos.h"

#include <QString>

namespace danfe_teste {

using nfe_test::C;
using nfe_test::D;

// The model (55 or 65) and the note number (123 or 456) are embedded in the 44 digits, so a
// fixture's key and its Ide fields must change together.
inline const QString kChave55 = QStringLiteral("35261211222333000181550010000001231123456780");
inline const QString kChave65 = QStringLiteral("35261211222333000181650010000004561123456781");

// One goods item with the texts given.
inline nfe::TDetCollectionItem &item(nfe::TNFe &n, const QString &codigo, const QString &descricao, const char *valor)
{
    // The same text serves as line total and both unit prices. A caller with another quantity
    // overwrites them, as the fuel item does for vUnCom; its vUnTrib stays at 250, which the
    // dataset test expects.
    nfe::TDetCollectionItem &d = nfe_test::adicionarItem(n);
    d.Prod.cProd = codigo;
    d.Prod.xProd = descricao;
    d.Prod.vProd = C(valor);
    d.Prod.vUnCom = D(valor);
    d.Prod.vUnTrib = d.Prod.vUnCom;
    return d;
}

inline void veiculo(nfe::TDetCollectionItem &d)
{
    // The model year and the year of manufacture differ, so a report that swaps them would show
    // it.
    auto &v = d.Prod.veicProd;
    v.chassi = QStringLiteral("9BWZZZ377VT004251");
    v.cCor = QStringLiteral("01");
    v.xCor = QStringLiteral("PRATA");
    v.nSerie = QStringLiteral("SER123");
    v.tpComb = QStringLiteral("16");
    v.nMotor = QStringLiteral("MOT987");
    v.anoMod = 2026;
    v.anoFab = 2025;
    v.pot = QStringLiteral("110");
}

inline void medicamento(nfe::TDetCollectionItem &d)
{
    // Adds an entry on each call instead of replacing one. The ANVISA code and the price of 25.50
    // reappear in the item description the dataset test expects.
    auto &m = d.Prod.med.Add();
    m.cProdANVISA = QStringLiteral("1234567890123");
    m.nLote = QStringLiteral("L77");
    m.qLote = C("10");
    m.dFab = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
    m.dVal = QDateTime(QDate(2028, 1, 5), QTime(0, 0));
    m.vPMC = C("25.50");
}

inline void combustivel(nfe::TDetCollectionItem &d)
{
    auto &c = d.Prod.comb;
    c.cProdANP = 320102001;
    c.UFcons = QStringLiteral("SP");
    c.CODIF = QStringLiteral("CODIF9");
    c.qTemp = C("40.1234");
    // The group is consistent in itself: 40 x 0.1 = 4.
    c.CIDE.qBCProd = C("40");
    c.CIDE.vAliqProd = C("0.1");
    c.CIDE.vCIDE = C("4");
    c.encerrante.nBico = 2;
    c.encerrante.nBomba = 1;
    c.encerrante.nTanque = 3;
    // The readings differ by 40.123, the quantity sold of 40.1234 cut to three decimals.
    c.encerrante.vEncIni = C("1000");
    c.encerrante.vEncFin = C("1040.123");
}

// The full model-55 document, authorised in production.
inline void nfe55(nfe::TNFe &n)
{
    nfe_test::preencherBase(n, 55);
    // Drops whatever payments the base filled in, so the single one added below makes up the whole
    // amount paid, 85270.00.
    n.pag.Clear();
    n.infNFe.ID = QStringLiteral("NFe") + kChave55;
    n.Ide.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    // Equals the last digit of kChave55.
    n.Ide.cDV = 0;
    n.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 11), QTime(8, 15, 0));
    n.compra.xPed = QStringLiteral("PED-778");
    // Accents and an apostrophe are here on purpose: the datasets must show SAO JOAO D'ALIANCA.
    n.Dest.EnderDest.xMun = QStringLiteral("São João d'Aliança");
    n.Dest.EnderDest.UF = QStringLiteral("GO");
    n.Dest.IE = QStringLiteral("ISENTO");
    auto &i1 = item(n, QStringLiteral("V001"), QStringLiteral("AUTOMOVEL SEDAN"), "85000.00");
    veiculo(i1);
    auto &i2 = item(n, QStringLiteral("M002"), QStringLiteral("DIPIRONA 500MG"), "20.00");
    medicamento(i2);
    i2.infAdProd = QStringLiteral("Uso adulto");
    auto &i3 = item(n, QStringLiteral("C003"), QStringLiteral("GASOLINA COMUM"), "250.00");
    combustivel(i3);
    i3.Prod.uCom = QStringLiteral("L");
    i3.Prod.qCom = C("40.1234");
    // 40.1234 x 6.2308 = 250.0009, which rounds to the line total of 250.00.
    i3.Prod.vUnCom = D("6.2308");
    auto &t = n.Total.ICMSTot;
    // 85000.00 + 20.00 + 250.00 = 85270.00. The ICMS is 18% of that, and vTotTrib is 24.6277% of
    // it, a percentage the dataset test checks.
    t.vProd = C("85270.00");
    t.vNF = C("85270.00");
    t.vBC = C("85270.00");
    t.vICMS = C("15348.60");
    t.vTotTrib = C("21000.00");
    n.Transp.modFrete = nfe::TdznModalidadeFrete::mfContaEmitente;
    auto &tr = n.Transp.Transporta;
    tr.CNPJCPF = QStringLiteral("99888777000166");
    tr.xNome = QStringLiteral("TRANSPORTADORA RAPIDA LTDA");
    tr.IE = QStringLiteral("123456789");
    tr.xEnder = QStringLiteral("RODOVIA BR 020 KM 5");
    tr.xMun = QStringLiteral("São João d'Aliança");
    tr.UF = QStringLiteral("GO");
    n.Transp.veicTransp.placa = QStringLiteral("ABC1D23");
    n.Transp.veicTransp.UF = QStringLiteral("SP");
    n.Transp.veicTransp.RNTC = QStringLiteral("RNTC55");
    for (int i = 0; i < 2; ++i) {
        auto &v = n.Transp.Vol.Add();
        // Quantity, kind and number differ between the two volumes, so a mixed-up row shows.
        v.qVol = i + 1;
        v.esp = i == 0 ? QStringLiteral("CAIXA") : QStringLiteral("TAMBOR");
        v.marca = QStringLiteral("VANTORA");
        v.nVol = QString::number(i + 10);
        v.pesoL = C("12.500");
        v.pesoB = C("13.750");
    }
    n.Cobr.Fat.nFat = QStringLiteral("FAT-1");
    n.Cobr.Fat.vOrig = C("85270.00");
    n.Cobr.Fat.vLiq = C("85270.00");
    // The three parts add up to the invoice's 85270.00 and fall due on the 10th of January,
    // February and March 2027.
    const char *valores[] = {"30000.00", "30000.00", "25270.00"};
    for (int i = 0; i < 3; ++i) {
        auto &dp = n.Cobr.Dup.Add();
        dp.nDup = QStringLiteral("00%1").arg(i + 1);
        dp.dVenc = QDateTime(QDate(2027, 1 + i, 10), QTime(0, 0));
        dp.vDup = C(valores[i]);
    }
    auto &p = n.pag.Add();
    p.tPag = nfe::TdznFormaPagamento::fpOutro;
    p.vPag = C("85270.00");
    // A 14-digit CNPJ here and an 11-digit CPF at the delivery place exercise both masks.
    n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
    n.Retirada.xNome = QStringLiteral("DEPOSITO CENTRAL");
    n.Retirada.xLgr = QStringLiteral("RUA DO ARMAZEM");
    n.Retirada.nro = QStringLiteral("5");
    n.Retirada.xBairro = QStringLiteral("DISTRITO");
    n.Retirada.cMun = 3550308;
    n.Retirada.xMun = QStringLiteral("Guarujá");
    n.Retirada.UF = QStringLiteral("SP");
    n.Retirada.CEP = 11400000;
    n.Entrega.CNPJCPF = QStringLiteral("12345678909");
    n.Entrega.xNome = QStringLiteral("OBRA DO CLIENTE");
    n.Entrega.xLgr = QStringLiteral("ESTRADA VELHA");
    n.Entrega.nro = QStringLiteral("S/N");
    n.Entrega.xMun = QStringLiteral("Formosa");
    n.Entrega.UF = QStringLiteral("GO");
    // The bar marks a line break: the OBS field must show two lines.
    n.InfAdic.infCpl = QStringLiteral("Pedido 42|Entregar pela manhã");
    n.procNFe.cStat = 100;
    n.procNFe.nProt = QStringLiteral("135260000012345");
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 10), QTime(10, 31, 5));
    // The bare key, without the "NFe" prefix that infNFe.ID carries.
    n.procNFe.chNFe = kChave55;
}

// An authorised NFC-e of one item paid in cash, with change.
inline void nfce(nfe::TNFe &n)
{
    nfe_test::preencherBase(n, 65);
    n.infNFe.ID = QStringLiteral("NFe") + kChave65;
    n.Ide.nNF = 456;
    n.Ide.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    item(n, QStringLiteral("001"), QStringLiteral("PIZZA MUSSARELA"), "10.00");
    n.Dest.CNPJCPF = QStringLiteral("12345678909");
    n.Dest.xNome = QStringLiteral("MARIA DA SILVA");
    // Changes the payment the base already holds, so preencherBase() must supply one for model 65.
    // 20.00 paid for a 10.00 item leaves the 10.00 change set next.
    n.pag.Items(0).vPag = C("20.00");
    n.pag.vTroco = C("10.00");
    n.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + kChave65 +
                          QStringLiteral("|2|1|1|ABCDEF0123456789");
    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    n.procNFe.cStat = 100;
    n.procNFe.nProt = QStringLiteral("135260000099999");
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 10), QTime(10, 30, 30));
}

} // namespace danfe_teste
