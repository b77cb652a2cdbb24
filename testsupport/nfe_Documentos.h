#pragma once
// Documents for the NF-e writer tests: a valid base NF-e / NFC-e, one item, and small text helpers.
#include "testsupport/PastaFonte.h"
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_model/dznProcNFe.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <ostream>

// Readable QString values in test messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace nfe_test {

using core::Currency;

inline Currency C(const char *texto) { return Currency::fromString(QString::fromLatin1(texto)); }
inline dfe::Decimal D(const char *texto) { return dfe::Decimal::de(QString::fromLatin1(texto)); }

inline QString pastaSchemas()
{
    return testsupport::pastaFonte() + QStringLiteral("/data/schemas/nfe-PL_010b_V1.30");
}

// Fills a valid document of the model given (55 or 65), layout 4.00, homologation, one payment.
inline void preencherBase(nfe::TNFe &n, int modelo)
{
    using namespace nfe;
    n.infNFe.Versao = 4.00;
    TIde &i = n.Ide;
    i.cUF = 35;
    i.cNF = 12345678;
    i.natOp = QStringLiteral("VENDA DE MERCADORIA");
    i.modelo = modelo;
    i.serie = 1;
    i.nNF = 123;
    i.dEmi = QDateTime(QDate(2026, 12, 10), QTime(10, 30, 0));
    i.tpNF = dfe::TdznTipoNFe::tnSaida;
    i.idDest = TdznDestinoOperacao::doInterna;
    i.cMunFG = 3550308;
    i.tpImp = modelo == 65 ? dfe::TdznTipoImpressao::tiNFCe : dfe::TdznTipoImpressao::tiRetrato;
    i.tpEmis = dfe::TdznTipoEmissao::teNormal;
    i.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    i.finNFe = TdznFinalidadeNFe::fnNormal;
    i.indFinal = TdznConsumidorFinal::cfConsumidorFinal;
    i.indPres = TdznPresencaComprador::pcPresencial;
    i.procEmi = dfe::TdznProcessoEmissao::peAplicativoContribuinte;
    i.verProc = QStringLiteral("Vantora 2.69");

    TEmit &e = n.Emit;
    e.CNPJCPF = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("RESTAURANTE TESTE LTDA");
    e.xFant = QStringLiteral("Cantina Teste");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    e.EnderEmit.CEP = 1001000;
    e.EnderEmit.fone = QStringLiteral("(11) 3333-4444");
    e.IE = QStringLiteral("111.222.333.444");
    e.CRT = TdznCRT::crtRegimeNormal;

    if (modelo == 55) {
        TDest &d = n.Dest;
        d.CNPJCPF = QStringLiteral("12345678909");
        d.xNome = QStringLiteral("CLIENTE DE TESTE");
        d.EnderDest.xLgr = QStringLiteral("AV PAULISTA");
        d.EnderDest.nro = QStringLiteral("1000");
        d.EnderDest.xBairro = QStringLiteral("BELA VISTA");
        d.EnderDest.cMun = 3550308;
        d.EnderDest.xMun = QStringLiteral("SAO PAULO");
        d.EnderDest.UF = QStringLiteral("SP");
        d.EnderDest.CEP = 1310100;
        d.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    }
    n.Transp.modFrete = TdznModalidadeFrete::mfSemFrete;
    TpagCollectionItem &p = n.pag.Add();
    p.tPag = TdznFormaPagamento::fpDinheiro;
    p.vPag = C("10.00");
    n.Total.ICMSTot.vProd = C("10.00");
    n.Total.ICMSTot.vNF = C("10.00");
}

// A document about to be sent: an NFC-e issued normally is issued now, in the state's zone (the authority takes
// one only minutes after its issue).
inline void emitidaParaEnvio(nfe::TNFe &n)
{
    if (n.Ide.modelo == 65 && n.Ide.tpEmis == dfe::TdznTipoEmissao::teNormal)
        n.Ide.dEmi = nfe::MomentoNaUF(QDateTime::currentDateTime(), n.Ide.cUF);
}

// One goods item worth 10.00, ICMS CST 00 unless changed, PIS/COFINS not taxed.
inline nfe::TDetCollectionItem &adicionarItem(nfe::TNFe &n)
{
    using namespace nfe;
    TDetCollectionItem &d = n.Det.Add();
    TProd &p = d.Prod;
    p.nItem = n.Det.Count();
    p.cProd = QStringLiteral("001");
    p.xProd = QStringLiteral("PIZZA MUSSARELA");
    p.NCM = QStringLiteral("19059090");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = C("1");
    p.vUnCom = D("10");
    p.vProd = C("10.00");
    p.uTrib = QStringLiteral("UN");
    p.qTrib = C("1");
    p.vUnTrib = D("10");
    p.IndTot = TdznIndicadorTotal::itSomaTotalNFe;
    TICMS &icms = d.Imposto.ICMS;
    icms.orig = dfe::TdznOrigemMercadoria::oeNacional;
    icms.CST = dfe::TdznCSTIcms::cst00;
    icms.modBC = TdznDeterminacaoBaseIcms::dbiValorOperacao;
    icms.vBC = C("10.00");
    icms.pICMS = C("18");
    icms.vICMS = C("1.80");
    d.Imposto.PIS.CST = dfe::TdznCstPis::pis07;
    d.Imposto.COFINS.CST = dfe::TdznCstCofins::cof07;
    return d;
}

// Text of the first element named tag (no attributes considered), or a null string.
inline QString elemento(const QString &xml, const QString &tag)
{
    const QRegularExpression re(QStringLiteral("<%1(?: [^>]*)?>(.*?)</%1>").arg(tag));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

inline int contar(const QString &xml, const QString &texto) { return int(xml.count(texto)); }

// A filed NFC-e with number `numero`: with `status` its nfeProc carrying a protocol of that status, else the bare NFe.
inline QString nfceArquivada(int numero, int status)
{
    nfe::TNFe n;
    preencherBase(n, 65);
    adicionarItem(n);
    n.Ide.nNF = numero;
    nfe::TNFeW w(n);
    w.GerarXml();
    if (status == 0)
        return w.Gerador.ArquivoFormatoXML;
    nfe::TProcNFe p;
    p.XML_NFe = w.Gerador.ArquivoFormatoXML;
    p.XML_prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS</verAplic><chNFe>1</chNFe>"
                                "<dhRecbto>2026-11-10T10:31:02-03:00</dhRecbto><nProt>135260000000002</nProt><cStat>%1</cStat>"
                                "<xMotivo>Autorizado</xMotivo></infProt></protNFe>")
                     .arg(status);
    p.Versao = QStringLiteral("4.00");
    p.GerarXML();
    return p.Gerador.ArquivoFormatoXML;
}

} // namespace nfe_test
