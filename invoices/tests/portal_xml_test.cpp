// The portal page converter and the portal page import screen: pages laid out by hand from a sample document's
// values are converted into an XML whose fields equal the sample's XML and that follows the NF-e schema; the
// screen converts a saved printable page, or fetches a document by its key from the fake tax authority, and
// hands it to the supplier XML import.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "invoices/DAZuHTMLtoXML.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uFrmImportarNotaFiscal.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalFakeSefaz.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/nfe_Documentos.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace invoices;
using testsupport::db;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;
namespace chaves = settings_print::chaves;

namespace {

struct Pagina {
    bool descendente = false;
    bool cpf = false;
    bool cobranca = true;
};

// The sample document: only the elements the portal page shows, in capitals as the converter reads them.
void amostra(nfe::TNFe &n, const Pagina &p)
{
    using namespace nfe;
    n.infNFe.Versao = 4.00;
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    n.Ide.indPag = TdznIndicadorPagamento::ipVista;
    n.Ide.modelo = 55;
    n.Ide.serie = 1;
    n.Ide.nNF = 4321;
    n.Ide.dEmi = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    n.Ide.tpNF = dfe::TdznTipoNFe::tnSaida;
    n.Ide.cMunFG = 3550308;
    n.Ide.tpEmis = dfe::TdznTipoEmissao::teNormal;
    n.Ide.finNFe = TdznFinalidadeNFe::fnNormal;
    n.Ide.procEmi = dfe::TdznProcessoEmissao::peAplicativoContribuinte;
    n.Ide.verProc = QStringLiteral("FORNECEDOR 1.0");
    n.Emit.CNPJCPF = FakeSefaz::cnpjEmitenteDistribuido();
    n.Emit.xNome = QStringLiteral("PADARIA SAO JOAO LTDA");
    n.Emit.xFant = QStringLiteral("PADARIA");
    n.Emit.IE = QStringLiteral("111111111111");
    n.Emit.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    n.Emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    n.Emit.EnderEmit.cMun = 3550308;
    n.Emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    n.Emit.EnderEmit.UF = QStringLiteral("SP");
    n.Emit.EnderEmit.CEP = 1001000;
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    n.Emit.EnderEmit.fone = QStringLiteral("1133334444");
    n.Dest.CNPJCPF = p.cpf ? QStringLiteral("12345678909") : QStringLiteral("11222333000181");
    n.Dest.xNome = QStringLiteral("RESTAURANTE TESTE LTDA");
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

    n.Emit.EnderEmit.nro = QStringLiteral("S/N");
    n.Dest.EnderDest.nro = QStringLiteral("S/N");
    TpagCollectionItem &pg = n.pag.Add();
    pg.indPag = TdznIndicadorPagamento::ipVista;
    pg.tPag = TdznFormaPagamento::fpOutro;
    pg.vPag = nfe_test::C("30.00");

    // Items in the page's order.
    TDetCollectionItem &primeiro = n.Det.Add(), &segundo = n.Det.Add();
    TDetCollectionItem &a = p.descendente ? segundo : primeiro, &b = p.descendente ? primeiro : segundo;
    // Both items: CFOP 5102, no GTIN, 10 a unit, the same commercial and taxable unit and quantity.
    auto produto = [](TProd &d, int nItem, const char *cProd, const char *xProd, const char *ncm, const char *un,
                      const char *qtd, const char *total) {
        d.nItem = nItem;
        d.cProd = QString::fromLatin1(cProd);
        d.xProd = QString::fromLatin1(xProd);
        d.NCM = QString::fromLatin1(ncm);
        d.CFOP = QStringLiteral("5102");
        d.cEAN = QStringLiteral("SEM GTIN");
        d.uCom = QString::fromLatin1(un);
        d.qCom = nfe_test::C(qtd);
        d.vUnCom = nfe_test::D("10");
        d.vProd = nfe_test::C(total);
        d.cEANTrib = QStringLiteral("SEM GTIN");
        d.uTrib = QString::fromLatin1(un);
        d.qTrib = nfe_test::C(qtd);
        d.vUnTrib = nfe_test::D("10");
    };
    produto(a.Prod, 1, "001", "FARINHA DE TRIGO 5KG", "11010010", "UN", "2", "20.00");
    a.Prod.CEST = p.descendente ? QString() : QStringLiteral("1709500");
    a.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst00;
    a.Imposto.ICMS.modBC = TdznDeterminacaoBaseIcms::dbiValorOperacao;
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
    b.Imposto.ICMS.CST = dfe::TdznCSTIcms::cst40;
    b.Imposto.PIS.CST = dfe::TdznCstPis::pis07;
    b.Imposto.COFINS.CST = dfe::TdznCstCofins::cof07;

    TICMSTot &t = n.Total.ICMSTot;
    t.vBC = nfe_test::C("20.00");
    t.vICMS = nfe_test::C("3.60");
    t.vProd = nfe_test::C("30.00");
    t.vPIS = nfe_test::C("0.33");
    t.vCOFINS = nfe_test::C("1.52");
    t.vNF = nfe_test::C("30.00");
    n.Transp.modFrete = TdznModalidadeFrete::mfSemFrete;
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
    n.procNFe.nProt = QStringLiteral("135240000000001");
    n.procNFe.digVal = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0=");
    n.procNFe.dhRecbto = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    n.procNFe.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    n.procNFe.verAplic = QStringLiteral("PORTAL NFE");
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
}

// The lines of one item of the page's item table.
QStringList linhasItem(int n, bool comCest)
{
    const QString S = QStringLiteral("SEM GTIN");
    QStringList l;
    if (n == 1) {
        l = QStringList{QStringLiteral("1"), QStringLiteral("Farinha de trigo 5kg"), QStringLiteral("2,0000"),
                        QStringLiteral("UN"), QStringLiteral("20,00"), QStringLiteral("Código do Produto"),
                        QStringLiteral("001"), QStringLiteral("Código NCM"), QStringLiteral("11010010")};
        if (comCest)
            l << QStringLiteral("Código CEST") << QStringLiteral("1709500");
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
QString pagina(const QString &chave, const Pagina &p, const QString &emissao = QStringLiteral("05/03/2024 10:30:00-03:00"))
{
    QStringList l;
    QString chaveEspacada;
    for (int i = 0; i < chave.size(); i += 4)
        chaveEspacada += chave.mid(i, 4) + QLatin1Char(' ');
    const QString docDest = p.cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    const QString numDest = p.cpf ? QStringLiteral("123.456.789-09") : QStringLiteral("11.222.333/0001-81");
    l << QStringLiteral("Consulta Completa") << QStringLiteral("Chave de Acesso") << chaveEspacada.trimmed()
      << QStringLiteral("Número NF-e") << QStringLiteral("4321") << QStringLiteral("Versão") << QStringLiteral("4.00");
    l << QStringLiteral("Dados da NF-e") << QStringLiteral("Modelo") << QStringLiteral("55") << QStringLiteral("Série")
      << QStringLiteral("1") << QStringLiteral("Data de Emissão") << emissao
      << QStringLiteral("Valor Total da Nota Fiscal") << QStringLiteral("30,00");
    l << QStringLiteral("EMITENTE") << QStringLiteral("CNPJ") << QStringLiteral("11.444.777/0001-61")
      << QStringLiteral("Nome/Razão Social") << QStringLiteral("Padaria Sao Joao Ltda")
      << QStringLiteral("Inscrição Estadual") << QStringLiteral("111111111111") << QStringLiteral("UF")
      << QStringLiteral("SP");
    l << QStringLiteral("DESTINATÁRIO") << docDest << numDest << QStringLiteral("Nome/Razão Social")
      << QStringLiteral("Restaurante Teste Ltda") << QStringLiteral("UF") << QStringLiteral("SP");
    l << QStringLiteral("EMISSÃO") << QStringLiteral("Processo0 - com aplicativo do Contribuinte")
      << QStringLiteral("Versão do Processo") << QStringLiteral("Fornecedor 1.0")
      << QStringLiteral("Tipo de Emissão1 - Normal") << QStringLiteral("Finalidade1 - Normal")
      << QStringLiteral("Natureza da Operação") << QStringLiteral("Venda de mercadoria")
      << QStringLiteral("Tipo da Operação1 - Saída") << QStringLiteral("Forma de Pagamento0 - Pagamento à vista")
      << QStringLiteral("Digest Value da NF-e") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0=")
      << QStringLiteral("Autorização de Uso") << QStringLiteral("135240000000001") << QStringLiteral("05/03/2024")
      << QStringLiteral("10:31:00-03:00");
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
    if (!p.cpf)
        l << QStringLiteral("Inscrição Estadual") << QStringLiteral("222333444555");
    l << QStringLiteral("Dados dos Produtos e Serviços") << QStringLiteral("Num.") << QStringLiteral("Descrição")
      << QStringLiteral("Qtd.") << QStringLiteral("Unidade Comercial") << QStringLiteral("Valor(R$)");
    // A row of the item table after the first starts with the table's bar.
    if (p.descendente)
        l << linhasItem(2, false) << QStringLiteral("|") << linhasItem(1, false);
    else
        l << linhasItem(1, true) << QStringLiteral("|") << linhasItem(2, true);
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
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Every leaf of an XML by its path (siblings of one name numbered), with the attributes.
QMap<QString, QString> folhas(const QByteArray &xml)
{
    QMap<QString, QString> r;
    QXmlStreamReader x(xml);
    QStringList caminho;
    QList<QMap<QString, int>> contagens{{}};
    QString texto;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString nome = x.name().toString();
            const int n = ++contagens.last()[nome];
            caminho << nome + QLatin1Char('[') + QString::number(n) + QLatin1Char(']');
            contagens << QMap<QString, int>{};
            for (const QXmlStreamAttribute &a : x.attributes())
                r.insert(caminho.join(QLatin1Char('/')) + QStringLiteral("/@") + a.name().toString(), a.value().toString());
            texto.clear();
        } else if (x.isCharacters()) {
            texto += x.text();
        } else if (x.isEndElement()) {
            if (contagens.last().isEmpty())
                r.insert(caminho.join(QLatin1Char('/')), texto.trimmed());
            contagens.removeLast();
            caminho.removeLast();
            texto.clear();
        }
    }
    return r;
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The NFe element with a signature of valid form put in (the schema demands one; its value is not checked).
QByteArray nfeComAssinatura(const QByteArray &xml)
{
    const int ini = int(xml.indexOf("<NFe"));
    const int fim = int(xml.indexOf("</NFe>"));
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe1\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue>"
        "</Reference></SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
        "</X509Certificate></X509Data></KeyInfo></Signature>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml.mid(ini, fim - ini) + assinatura + "</NFe>";
}

// xmllint's verdict on the document against the NF-e schema; empty when valid.
QString validaSchema(const QByteArray &xml)
{
    QTemporaryDir d;
    const QString arq = d.path() + QStringLiteral("/nfe.xml");
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("sem arquivo");
    f.write(xml);
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        FakeSefaz::pastaSchemas() + QStringLiteral("nfe_v4.00.xsd"), arq});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("xmllint não terminou");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

class PortalXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    // The sample's XML, as the writer makes it; its key.
    static QByteArray xmlAmostra(const Pagina &p, QString &chave)
    {
        nfe::TNFe n;
        amostra(n, p);
        nfe::TNFeW w(n);
        w.GerarXml();
        chave = n.infNFe.ID.mid(3);
        n.procNFe.chNFe = chave;
        w.GerarXml();
        return w.Gerador.ArquivoFormatoXML.toUtf8();
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST(ConversorPortal, Helpers)
{
    EXPECT_EQ(RemoveEspaco(QStringLiteral("a    b  c d")), QStringLiteral("a b c d"));
    QString resto = QStringLiteral("xx Dados da NF-e yy");
    EXPECT_EQ(SeparaAte(QStringLiteral("  dados DA nf-E "), resto, resto), QStringLiteral("xx "));
    EXPECT_EQ(resto, QStringLiteral("Dados da NF-e yy"));
    EXPECT_TRUE(SeparaAte(QStringLiteral("ausente"), resto, resto).isEmpty());
    EXPECT_EQ(resto, QStringLiteral("Dados da NF-e yy"));
    const QString t = QStringLiteral("A|&|Processo0 - com|&|CEP|&|01001-000|&|Nome|&|X|&|");
    EXPECT_EQ(LerCampo(t, QStringLiteral("processo"), 1), QStringLiteral("0"));
    EXPECT_EQ(LerCampo(t, QStringLiteral("CEP")), QStringLiteral("01001-000")); // label then separator: the next field
    EXPECT_EQ(LerCampo(t, QStringLiteral("Processo")), QStringLiteral("0 - com"));
    EXPECT_EQ(LerCampo(t, QStringLiteral("Ausente")), QString());
    EXPECT_EQ(LerCampo(t, QStringList{QStringLiteral("Ausente"), QStringLiteral("CEP")}), QStringLiteral("01001-000"));
    const std::pair<const char *, const char *> numeros[] = {
        {"1.234,56", "1234.56"}, {"0,33", "0.33"}, {"10", "10"}, {"abc", "0"}, {"", "0"}, {"-2,5", "-2.5"}};
    for (const auto &c : numeros)
        EXPECT_EQ(ConverteStrToNumero(QString::fromUtf8(c.first)).texto(), QString::fromLatin1(c.second)) << c.first;
    EXPECT_EQ(ConverteStrToNumero(QStringLiteral("1,234.56"), true).texto(), QStringLiteral("1234.56"));
}

TEST_F(PortalXml, PagesBecomeTheSampleDocument)
{
    const struct {
        const char *nome;
        Pagina p;
    } casos[] = {
        {"itens em ordem crescente", {false, false, true}},
        {"itens em ordem decrescente", {true, false, true}},
        {"destinatário por CPF", {false, true, true}},
        {"sem dados de cobrança", {false, false, false}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QString chave;
        const QByteArray esperado = xmlAmostra(c.p, chave);
        const QString caminho = GerarXML(platform::paraWindows1252(pagina(chave, c.p)));
        EXPECT_EQ(caminho, core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml"));
        const QByteArray xml = ler(caminho);
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(folhas(xml).value(QStringLiteral("nfeProc[1]/NFe[1]/infNFe[1]/@Id")), QStringLiteral("NFe") + chave);
        const QMap<QString, QString> obtido = folhas(xml), amostraCampos = folhas(esperado);
        for (auto i = amostraCampos.cbegin(); i != amostraCampos.cend(); ++i)
            EXPECT_EQ(obtido.value(i.key(), QStringLiteral("<ausente>")), i.value()) << i.key().toStdString();
        for (auto i = obtido.cbegin(); i != obtido.cend(); ++i)
            EXPECT_TRUE(amostraCampos.contains(i.key())) << i.key().toStdString();
        const QString erro = validaSchema(nfeComAssinatura(xml));
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_TRUE(QFile::exists(core::appPath(QStringLiteral("file.txt"))));
        QFile::remove(caminho);
    }
}

TEST_F(PortalXml, UnreadablePagesRaiseAndWriteNothing)
{
    QString chave;
    xmlAmostra({}, chave);
    const QString normal = pagina(chave, {});
    const struct {
        const char *nome;
        QString pagina;
    } casos[] = {
        {"chave de 20 dígitos", pagina(chave.left(20), {})},
        {"data de emissão malformada", pagina(chave, {}, QStringLiteral("5/3/2024 10:30"))},
        {"ano do veículo não inteiro",
         QString(normal).replace(QStringLiteral("Valor unitário de tributação"),
                                 QStringLiteral("Chassi do veículo \r\n9BWZZZ377VT004251\r\nAno Modelo de Fabricação "
                                                "\r\nDOIS MIL\r\nValor unitário de tributação"))},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_ANY_THROW(GerarXML(platform::paraWindows1252(c.pagina)));
        EXPECT_TRUE(QDir(core::appPath(QStringLiteral("NFe/Entrada"))).entryList(QDir::Files).isEmpty());
    }
}

TEST(ImportarNotaFiscal, StripHtml)
{
    const std::pair<const char *, const char *> casos[] = {
        {"<p>texto</p>", "texto"},
        {"a > b <b>c</b>", "a > b c"},
        {"fim <sem fechar", "fim <sem fechar"},
        {"<b>x</b> e <fim", "x e <fim"},
        {"<td>1&NBSP;2</td><td>3</td>", "1&NBSP;23"},
        {"sem tags", "sem tags"},
        {"<a<b>>x", ">x"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(StripHTML(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

namespace {

class ImportarNotaFiscalTela : public PortalXml {
protected:
    static void SetUpTestSuite()
    {
        PortalXml::SetUpTestSuite();
        sefaz = new FakeSefaz();
    }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }
    void SetUp() override
    {
        sefaz->reset();
        testsupport::empresaDaNFeDeTeste();
        ASSERT_TRUE(testsupport::apontaTerminalParaFakeSefaz(*sefaz));
    }
    static FakeSefaz *sefaz;
};

FakeSefaz *ImportarNotaFiscalTela::sefaz = nullptr;

} // namespace

TEST_F(ImportarNotaFiscalTela, ASavedPrintablePageIsConvertedAndLoaded)
{
    QString chave;
    xmlAmostra({}, chave);
    // The page as a browser saves it: UTF-8 HTML, LF line ends, &nbsp; in any case, a ">" before the first tag.
    QString corpo = pagina(chave, {});
    corpo.replace(QStringLiteral("\r\n"), QStringLiteral("</span>\n<span class=\"x\">"));
    corpo.replace(QStringLiteral("Rua das Flores"), QStringLiteral("Rua das&nbsp; Flores"));
    corpo.replace(QStringLiteral("Centro"), QStringLiteral("Centro&NBSP;"));
    const QByteArray html = "<html><head><title>NF-e</title></head><body> > <div><span>" + corpo.toUtf8() +
                            "</span></div></body></html>";
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/impressao.html");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
    f.close();

    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    EXPECT_TRUE(tela.Button3->isHidden());
    dialogos.answerFile(arquivo);
    tela.btAbrirPagina->click();
    const QString caminho = core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(dialogos.messages().value(0), caminho) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(tela.result(), int(QDialog::Accepted)) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(importacao.edChaveAutorizacao->text(), chave);
    EXPECT_EQ(importacao.edFornecedorRazao->text(), QStringLiteral("PADARIA SAO JOAO LTDA"));
    EXPECT_FALSE(tela.txtMemoHtml->toPlainText().contains(QStringLiteral("nbsp"), Qt::CaseInsensitive));
    EXPECT_FALSE(ler(core::appPath(QStringLiteral("html.txt"))).contains("<span"));
    EXPECT_TRUE(ler(caminho).contains("<xLgr>RUA DAS FLORES</xLgr>")) << ler(caminho).constData();
}

TEST_F(ImportarNotaFiscalTela, APageThatCannotBeConvertedClosesWithItsError)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    tela.converterPagina("<html><body>Consulta Completa<br>Chave de Acesso<br>3524</body></html>");
    EXPECT_EQ(tela.result(), int(QDialog::Rejected));
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    EXPECT_TRUE(importacao.edChaveAutorizacao->text().isEmpty());
    EXPECT_TRUE(QDir(core::appPath(QStringLiteral("NFe/Entrada"))).entryList(QDir::Files).isEmpty());
}

TEST_F(ImportarNotaFiscalTela, ConsultarFetchesTheAuthorisedDocumentByKey)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    tela.show();

    tela.edChave->setText(QStringLiteral("0000 0000"));
    tela.btConsultar->click();
    EXPECT_EQ(dialogos.messages().value(0), QStringLiteral("Informe a Chave de acesso!!!"));

    // A key nobody authorised: the not-found text, nothing loaded.
    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    EXPECT_EQ(tela.lblInfo->text(), QStringLiteral("NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no "
                                                   "site da SEFAZ de origem."));
    EXPECT_TRUE(importacao.edChaveAutorizacao->text().isEmpty());
    EXPECT_TRUE(tela.isVisible());

    // A document the fake authorised, sent through the screen's component (set up by the query above).
    nfe::TDAZuNFe &c = *tela.DAZuNFe1;
    nfe::NotaFiscal &n = c.NotasFiscais().Add();
    nfe_test::preencherBase(n.NFe(), 55);
    nfe_test::adicionarItem(n.NFe());
    n.NFe().Total.ICMSTot.vBC = nfe_test::C("10");
    n.NFe().Total.ICMSTot.vICMS = nfe_test::C("1.80");
    ASSERT_TRUE(c.Enviar(1, false, true));
    const QString chave = n.NFe().infNFe.ID.mid(3);
    c.NotasFiscais().Clear();

    tela.edChave->setText(chave);
    tela.btConsultar->click();
    const QString caminho = core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
    EXPECT_TRUE(QFile::exists(caminho)) << dialogos.texts().join('|').toStdString();
    EXPECT_TRUE(ler(caminho).contains("<protNFe"));
    EXPECT_EQ(importacao.edChaveAutorizacao->text(), chave);
    EXPECT_EQ(tela.result(), int(QDialog::Accepted));
    int porChave = 0;
    for (const FakeHttpRequest &r : sefaz->requests())
        if (r.body.contains("<consChNFe>"))
            ++porChave;
    EXPECT_EQ(porChave, 2);
}

// The key query leaves the window's thread free: the fake holds its answer until that thread has run a
// call posted to it.
TEST_F(ImportarNotaFiscalTela, TheWindowThreadRunsWhileTheKeyQueryIsAnswered)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    tela.show();
    sefaz->setEsperaJanela(15000);
    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    EXPECT_EQ(tela.lblInfo->text(), QStringLiteral("NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no "
                                                   "site da SEFAZ de origem."));
    ASSERT_EQ(sefaz->requests().size(), 1);
    EXPECT_EQ(sefaz->janelaRodou(), QList<bool>{true});
}

TEST_F(ImportarNotaFiscalTela, NewQueryPortalAndTheManifestationScreen)
{
    TFrmImportarNotaFiscal tela(nullptr);
    QList<QUrl> abertos;
    tela.abreUrl = [&abertos](const QUrl &u) {
        abertos << u;
        return true;
    };
    tela.btAbrirPortal->click();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx?tipoConsulta=resumo&"
                             "tipoConteudo=7PhJ+gAVw2g="));

    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    EXPECT_FALSE(tela.lblInfo->text().isEmpty());
    tela.Button1->click();
    EXPECT_TRUE(tela.edChave->text().isEmpty());
    EXPECT_TRUE(tela.lblInfo->text().isEmpty());
    EXPECT_TRUE(tela.txtMemoHtml->toPlainText().isEmpty());

    // With a listed row "Importar NFe" would be enabled; opened from here it is not.
    db().execRaw(QStringLiteral("delete from nfe_manifestacao; insert into nfe_manifestacao (codigo, chave, nsu, "
                                "data_emissao, status, codigo_empresa) values (1, 'K', '1', current_date, "
                                "'ENTRADA NÃO CONFIRMADA', '1')"));
    bool importarHabilitado = true, manifestarHabilitado = false;
    QString classe;
    dialogos.answerDialog([&](QDialog *d) {
        classe = QString::fromLatin1(d->metaObject()->className());
        d->show();
        if (auto *b = d->findChild<QPushButton *>(QStringLiteral("bImportar")))
            importarHabilitado = b->isEnabled();
        if (auto *b = d->findChild<QPushButton *>(QStringLiteral("bmanifestar")))
            manifestarHabilitado = b->isEnabled();
        return int(QDialog::Rejected);
    });
    tela.Button2->click();
    EXPECT_EQ(classe, QStringLiteral("invoices::TFNotasEmitidas"));
    EXPECT_TRUE(manifestarHabilitado);
    EXPECT_FALSE(importarHabilitado);
}
