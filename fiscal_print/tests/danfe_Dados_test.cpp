// The datasets of the NF-e DANFE report: a table of fixture x dataset x field x expected value over
// the fields whose rules branch (type, NULL and empty text told apart), and CollateBr.
#include "danfe_Apoio.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "fiscal_print/DAZuNFeDANFEFRDM.h"
#include "fiscal_print/TDAZuNFeDANFCEClass.h"
#include "nfe_services/DAZuNFe.h"

#include <gtest/gtest.h>

#include <map>

using namespace fiscal_print;
using danfe_teste::C;
using dfe::TdznTipoEmissao;

namespace {

// One loaded fixture with everything its datasets depend on. Either fr is set, or nfce and dmNfce
// are; the other side stays null, so an adjustment may touch only the objects of its own kind.
// SetNFe() is given the address of nota, which is why a Montagem lives on the heap and is passed
// around as a unique_ptr: moving the pointer leaves that address unchanged.
struct Montagem {
    std::unique_ptr<TDAZuNFeDANFEFR> fr;
    // Declared before dmNfce, which is built with it as owner. Members are destroyed in reverse
    // order, so the owner outlives the object that refers to it.
    std::unique_ptr<TDAZuNFeDANFCEClass> nfce;
    std::unique_ptr<TDAZuNFeFRClass> dmNfce;
    nfe::TNFe nota;
    // Not owned: points into fr for an NF-e and at dmNfce for an NFC-e, so the tests can read both
    // through one pointer.
    TDAZuNFeFRClass *dm = nullptr;
};

using Ajuste = std::function<void(Montagem &)>;

// Builds the NF-e fixture in a fixed order: report, note, adjustment, then the datasets. The
// adjustment comes before CarregaDadosNFe() because a change to the note or to the report's
// settings made after loading would not be in the records already filled.
std::unique_ptr<Montagem> nfe55(const Ajuste &ajuste = {})
{
    auto m = std::make_unique<Montagem>();
    m->fr = std::make_unique<TDAZuNFeDANFEFR>();
    // Comes back as the last line of DADOS_ENDERECO, which the issuer address test checks.
    m->fr->Site = QStringLiteral("www.vantora.com.br");
    m->dm = &m->fr->dmDanfe();
    // The qualified name picks the builder that fills the note; the unqualified one is this
    // function.
    danfe_teste::nfe55(m->nota);
    // A default std::function tests false, so the plain fixture skips this call, which would
    // otherwise throw std::bad_function_call.
    if (ajuste)
        ajuste(*m);
    m->dm->SetNFe(&m->nota);
    m->dm->CarregaDadosNFe();
    return m;
}

// Same order as nfe55(), but the dataset object is created here with the NFC-e report as its
// owner, not taken from a report that already holds one. The owner must exist first, since a null
// one makes the constructor throw, as DonoAusente checks.
std::unique_ptr<Montagem> nfce(const Ajuste &ajuste = {})
{
    auto m = std::make_unique<Montagem>();
    m->nfce = std::make_unique<TDAZuNFeDANFCEClass>();
    m->dmNfce = std::make_unique<TDAZuNFeFRClass>(m->nfce.get());
    m->dm = m->dmNfce.get();
    danfe_teste::nfce(m->nota);
    if (ajuste)
        ajuste(*m);
    m->dm->SetNFe(&m->nota);
    m->dm->CarregaDadosNFe();
    return m;
}

// Maps each fixture name used in the cases to a factory, not to a finished object. Nothing is
// loaded until a test asks for it, and every call yields a fresh Montagem, so one test can't
// disturb another's data.
const std::map<QString, std::function<std::unique_ptr<Montagem>()>> &fixtures()
{
    // Built on the first call and kept until the program ends, so returning a reference is valid.
    static const std::map<QString, std::function<std::unique_ptr<Montagem>()>> f{
        {"nfe55", [] { return nfe55(); }},
        {"fsda", [] { return nfe55([](Montagem &m) { m.nota.Ide.tpEmis = TdznTipoEmissao::teFSDA; }); }},
        {"contingencia", [] { return nfe55([](Montagem &m) { m.nota.Ide.tpEmis = TdznTipoEmissao::teContingencia; }); }},
        {"cancelada135", [] { return nfe55([](Montagem &m) { m.nota.procNFe.cStat = 135; }); }},
        {"cancelada135Dono", [] {
             return nfe55([](Montagem &m) {
                 m.nota.procNFe.cStat = 135;
                 // Status 135 alone already yields the NFE CANCELADA mark but keeps the
                 // authorisation caption. This flag on the report is what turns the caption into
                 // the one for a cancellation; the pair of fixtures separates the two effects.
                 m.fr->NFeCancelada = true;
             });
         }},
        {"denegada110", [] { return nfe55([](Montagem &m) { m.nota.procNFe.cStat = 110; }); }},
        {"homologCancelada", [] {
             return nfe55([](Montagem &m) {
                 // Three sources feed Mensagem0 at once, and the case fixes their order: test
                 // environment, cancellation, then the report's own text. Status 101 also brings
                 // the cancellation caption without the NFeCancelada flag, unlike 135.
                 m.nota.Ide.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
                 m.nota.procNFe.cStat = 101;
                 m.fr->MarcaDaguaMSG = QStringLiteral("CÓPIA DE CONFERÊNCIA");
             });
         }},
        {"semProtocolo", [] { return nfe55([](Montagem &m) { m.nota.procNFe.nProt.clear(); }); }},
        {"protocoloComTraco", [] {
             // The report's protocol text wins over the one in the note. It is shown whole, while
             // the part before the dash becomes nProt and the part after it dhRecbto. The next
             // fixture has no dash: nProt is then the trimmed text and dhRecbto a date field
             // holding an invalid QDateTime, not NULL.
             return nfe55([](Montagem &m) { m.fr->ProtocoloNFe = QStringLiteral("135999888 - 11/12/2026 09:10:11"); });
         }},
        {"protocoloSemTraco", [] { return nfe55([](Montagem &m) { m.fr->ProtocoloNFe = QStringLiteral(" 135999888 "); }); }},
        {"dpec", [] { return nfe55([](Montagem &m) { m.nota.Ide.tpEmis = TdznTipoEmissao::teDPEC; }); }},
        {"dpecSemProt", [] {
             return nfe55([](Montagem &m) {
                 m.nota.Ide.tpEmis = TdznTipoEmissao::teDPEC;
                 // With no protocol in the note, the report's text is printed as the DPEC
                 // registration number. The fixture "dpec" keeps the note's protocol and so gets
                 // the ordinary authorisation caption and value.
                 m.nota.procNFe.nProt.clear();
                 m.fr->ProtocoloNFe = QStringLiteral("REG-DPEC-1");
             });
         }},
        {"offline", [] { return nfe55([](Montagem &m) { m.nota.Ide.tpEmis = TdznTipoEmissao::teOffLine; }); }},
        {"svcan", [] {
             return nfe55([](Montagem &m) {
                 m.nota.Ide.tpEmis = TdznTipoEmissao::teSVCAN;
                 // Date and reason both appear in the contingency sentence that must open OBS,
                 // ahead of the complementary text.
                 m.nota.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0));
                 m.nota.Ide.xJust = QStringLiteral("SEFAZ fora do ar");
             });
         }},
        {"v310Vista", [] {
             return nfe55([](Montagem &m) {
                 // Version, payment indicator and the missing invoice number work together: Fatura
                 // still gets one record, reading PAGAMENTO À VISTA, with nFat and vOrig NULL. In
                 // v400SemFatura, where the version stays at 4.00, the same missing number leaves
                 // Fatura empty.
                 m.nota.infNFe.Versao = 3.10;
                 m.nota.Ide.indPag = nfe::TdznIndicadorPagamento::ipVista;
                 m.nota.Cobr.Fat.nFat.clear();
             });
         }},
        {"v400SemFatura", [] { return nfe55([](Montagem &m) { m.nota.Cobr.Fat.nFat.clear(); }); }},
        {"quadroPagamento", [] {
             return nfe55([](Montagem &m) {
                 // Without this setting the NF-e's Pagamento dataset has no records, although the
                 // note holds a payment; with it there is one.
                 m.fr->ExibeCampoDePagamento = TdznInformacoesDePagamento::eipQuadro;
                 m.fr->ImprimeDescPorPercentual = true;
                 // 8500 off a line of 85000.00 is 10%, so vDesc must read 10,00 as a percentage
                 // and the Desconto caption must be a percent sign.
                 m.nota.Det.Items(0).Prod.vDesc = C("8500");
                 // Takes the place of the CPF in the recipient's CNPJCPF field, printed without a
                 // mask.
                 m.nota.Dest.idEstrangeiro = QStringLiteral("AB123456");
             });
         }},
        {"nfce", [] { return nfce(); }},
        {"nfceContingenciaHomolog", [] {
             return nfce([](Montagem &m) {
                 m.nota.Ide.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
                 // Off-line issue without a protocol, in the test environment, makes
                 // MensagemFiscal carry both notices, the contingency one first with a blank line
                 // between them.
                 m.nota.Ide.tpEmis = TdznTipoEmissao::teOffLine;
                 m.nota.procNFe.nProt.clear();
                 m.nota.infNFeSupl.urlChave.clear();
             });
         }},
        {"nfceSemItens", [] {
             return nfce([](Montagem &m) {
                 // The note keeps its item; only the report setting changes, and DadosProdutos
                 // must then have no records.
                 m.nfce->ImprimeItens = false;
                 m.nfce->ViaConsumidor = true;
                 m.nfce->ImprimeQRCodeLateral = true;
                 // With zero change in the note, the 3.50 set on the report is used, both in
                 // CalculoImposto and as the second Pagamento record. In the plain nfce fixture
                 // the note's own 10.00 appears.
                 m.nota.pag.vTroco = C("0");
                 m.nfce->vTroco = C("3.50");
                 // The name stays filled in, yet the consumer line must read as not identified: it
                 // takes a document number to print the name.
                 m.nota.Dest.CNPJCPF.clear();
             });
         }},
    };
    return f;
}

// An invalid QVariant stands for a NULL field; the case loop checks validity alone and never
// compares its value.
const QVariant NULO;
// The expected texts contain accents, so they are decoded as UTF-8, not Latin-1.
QVariant T(const char *s) { return QVariant(QString::fromUtf8(s)); }
// Valid text, so a NULL field fails against it, and it fails against a field expected to be NULL.
const QVariant VAZIO = QVariant(QString(QLatin1String("")));
// The only kind compared with a tolerance.
QVariant D(double v) { return QVariant(v); }
// Exact amounts travel as Currency.
QVariant M(const char *s) { return QVariant::fromValue(core::Currency::fromString(QString::fromLatin1(s))); }
// The type counts as much as the number: I(1) does not match a field holding a Currency or a
// double of 1. Record counts use it too.
QVariant I(int v) { return QVariant(v); }
// Arguments run year, month, day, hour, minute, second.
QVariant DH(int a, int m, int d, int h, int mi, int s) { return QVariant(QDateTime(QDate(a, m, d), QTime(h, mi, s))); }

// One expected cell, or one expected record count. For example, {"nfe55", "DadosProdutos", 2,
// "QCom", M("40.1234")} says that the third item of the plain NF-e holds that quantity as a
// Currency. A new case needs a fixture name present in fixtures() and table and field names the
// dataset object knows; otherwise the test stops at an assertion.
struct Caso {
    const char *fixture;
    const char *tabela;
    // Counted from zero.
    int linha;
    // Null only in the record-count cases, which are settled before a field is looked up.
    const char *campo;
    // Fixes the field's type as well as its value, so choose the helper that matches what the
    // dataset stores.
    QVariant esperado;
};

// Row -1: the dataset's number of records.
const Caso kCasos[] = {
    // identification
    {"nfe55", "Identificacao", 0, "Id", T("35261211222333000181550010000001231123456780")},
    {"nfe55", "Identificacao", 0, "Versao", D(4.0)},
    {"nfe55", "Identificacao", 0, "Chave", T("3526 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780")},
    {"nfe55", "Identificacao", 0, "NNF", T("000.000.123")},
    {"nfe55", "Identificacao", 0, "DEmi", T("10/12/2026")},
    {"nfe55", "Identificacao", 0, "DSaiEnt", T("11/12/2026")},
    {"nfe55", "Identificacao", 0, "HoraSaida", T("08:15:00")},
    {"nfe55", "Identificacao", 0, "MensagemFiscal", VAZIO},
    {"nfe55", "Identificacao", 0, "URL", VAZIO},
    {"nfe55", "Identificacao", 0, "xPed", T("PED-778")},
    {"nfce", "Identificacao", 0, "DEmi", T("10/12/2026 10:30:00")},
    {"nfce", "Identificacao", 0, "MensagemFiscal", VAZIO},
    {"nfce", "Identificacao", 0, "URL", T("https://www.nfce.fazenda.sp.gov.br/consulta")},
    {"nfce", "Identificacao", 0, "xPed", NULO},
    {"nfce", "Identificacao", 0, "NNF", T("000.000.456")},
    {"nfceContingenciaHomolog", "Identificacao", 0, "MensagemFiscal",
     T("EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")},
    // parties
    {"nfe55", "Emitente", 0, "CNPJ", T("11.222.333/0001-81")},
    {"nfe55", "Emitente", 0, "CEP", T("01001-000")},
    {"nfe55", "Emitente", 0, "DESCR_CST", T("CST")},
    {"nfe55", "Destinatario", 0, "CNPJCPF", T("123.456.789-09")},
    {"nfe55", "Destinatario", 0, "XMun", T("SAO JOAO D'ALIANCA")},
    {"nfe55", "Destinatario", 0, "Consumidor", VAZIO},
    {"quadroPagamento", "Destinatario", 0, "CNPJCPF", T("AB123456")},
    {"nfce", "Destinatario", 0, "Consumidor", T("CONSUMIDOR CPF: 123.456.789-09 MARIA DA SILVA")},
    {"nfceSemItens", "Destinatario", 0, "Consumidor", T("CONSUMIDOR NÃO IDENTIFICADO")},
    // items
    {"nfe55", "DadosProdutos", -1, nullptr, I(3)},
    {"nfe55", "DadosProdutos", 0, "nItemPed", I(1)},
    {"nfe55", "DadosProdutos", 2, "nItemPed", I(3)},
    {"nfe55", "DadosProdutos", 2, "QCom", M("40.1234")},
    {"nfe55", "DadosProdutos", 2, "VUnCom", T("6.2308")},
    {"nfe55", "DadosProdutos", 2, "vUnTrib", T("250")},
    {"nfe55", "DadosProdutos", 0, "VProd", T("85.000,00")},
    {"nfe55", "DadosProdutos", 0, "vDesc", T("0,00")},
    {"nfe55", "DadosProdutos", 0, "genero", VAZIO},
    {"nfe55", "DadosProdutos", 1, "DescricaoProduto",
     T("DIPIRONA 500MG\nUso adulto\nRegistro ANVISA 1234567890123\nPMC: R$25,50\n")},
    {"quadroPagamento", "DadosProdutos", 0, "vDesc", T("10,00")},
    {"nfceSemItens", "DadosProdutos", -1, nullptr, I(0)},
    // parameters
    {"nfe55", "Parametros", 0, "poscanhoto", T("0")},
    {"nfe55", "Parametros", 0, "Mensagem0", VAZIO},
    {"nfe55", "Parametros", 0, "Imagem", NULO},
    {"nfe55", "Parametros", 0, "Desconto", T("VALOR")},
    {"quadroPagamento", "Parametros", 0, "Desconto", T("%")},
    {"nfe55", "Parametros", 0, "ResumoCanhoto",
     T("Emissão: 10/12/2026  Dest/Reme: CLIENTE DE TESTE  Valor Total: 85.270,00")},
    {"nfe55", "Parametros", 0, "ChaveAcesso_Descricao", T("CHAVE DE ACESSO")},
    {"nfe55", "Parametros", 0, "Contingencia_ID", VAZIO},
    {"nfe55", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE AUTORIZAÇÃO DE USO")},
    {"nfe55", "Parametros", 0, "Contingencia_Valor", T("135260000012345 10/12/2026 10:31:05")},
    {"nfe55", "Parametros", 0, "nProt", T("135260000012345")},
    {"nfe55", "Parametros", 0, "dhRecbto", DH(2026, 12, 10, 10, 31, 5)},
    {"nfe55", "Parametros", 0, "ConsultaAutenticidade",
     T("Consulta de autenticidade no portal nacional da NF-e\rwww.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora")},
    {"nfe55", "Parametros", 0, "QtdeItens", I(3)},
    {"nfe55", "Parametros", 0, "QrCodeLateral", NULO},
    {"nfe55", "Parametros", 0, "ImprimeDescAcrescItem", I(0)},
    {"nfe55", "Parametros", 0, "Usuario", VAZIO},
    {"fsda", "Parametros", 0, "Contingencia_Descricao", T("DADOS DA NF-E")},
    {"fsda", "Parametros", 0, "ConsultaAutenticidade", VAZIO},
    {"fsda", "Parametros", 0, "nProt", NULO},
    {"contingencia", "Parametros", 0, "ChaveAcesso_Descricao", T("CHAVE DE ACESSO")},
    {"contingencia", "Parametros", 0, "ConsultaAutenticidade", VAZIO},
    {"cancelada135", "Parametros", 0, "Mensagem0", T("NFE CANCELADA\n\r")},
    {"cancelada135", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE AUTORIZAÇÃO DE USO")},
    {"cancelada135Dono", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")},
    {"cancelada135Dono", "Parametros", 0, "Mensagem0", T("NFE CANCELADA\n\r")},
    {"denegada110", "Parametros", 0, "Mensagem0", T("NFe DENEGADA pelo Fisco\n\r")},
    {"denegada110", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE DENEGAÇÃO DE USO")},
    {"homologCancelada", "Parametros", 0, "Mensagem0", T("SEM VALOR FISCAL\r\nNFE CANCELADA\n\rCÓPIA DE CONFERÊNCIA")},
    {"homologCancelada", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")},
    {"semProtocolo", "Parametros", 0, "Mensagem0", T("Sem Autorização de Uso da SEFAZ\n\r")},
    {"semProtocolo", "Parametros", 0, "Contingencia_Valor", T("NFe sem Autorização de Uso da SEFAZ")},
    {"semProtocolo", "Parametros", 0, "nProt", NULO},
    {"protocoloComTraco", "Parametros", 0, "Contingencia_Valor", T("135999888 - 11/12/2026 09:10:11")},
    {"protocoloComTraco", "Parametros", 0, "nProt", T("135999888")},
    {"protocoloComTraco", "Parametros", 0, "dhRecbto", DH(2026, 12, 11, 9, 10, 11)},
    {"protocoloSemTraco", "Parametros", 0, "nProt", T("135999888")},
    {"protocoloSemTraco", "Parametros", 0, "dhRecbto", QVariant(QDateTime())},
    {"dpec", "Parametros", 0, "Contingencia_Descricao", T("PROTOCOLO DE AUTORIZAÇÃO DE USO")},
    {"dpec", "Parametros", 0, "Contingencia_Valor", T("135260000012345 10/12/2026 10:31:05")},
    {"dpec", "Parametros", 0, "ChaveAcesso_Descricao", NULO},
    {"dpecSemProt", "Parametros", 0, "Contingencia_Descricao", T("NÚMERO DE REGISTRO DPEC")},
    {"dpecSemProt", "Parametros", 0, "Contingencia_Valor", T("REG-DPEC-1")},
    {"offline", "Parametros", 0, "Contingencia_Valor", T("135260000012345 10/12/2026 10:31:05")},
    {"offline", "Parametros", 0, "nProt", T("135260000012345")},
    {"offline", "Parametros", 0, "Contingencia_Descricao", NULO},
    {"nfce", "Parametros", 0, "poscanhoto", VAZIO},
    {"nfce", "Parametros", 0, "QrCodeLateral", T("N")},
    {"nfce", "Parametros", 0, "DescricaoViaEstabelec", T("Via Estabelecimento")},
    {"nfce", "Parametros", 0, "ImprimeDescAcrescItem", I(1)},
    {"nfceSemItens", "Parametros", 0, "QrCodeLateral", T("S")},
    {"nfceSemItens", "Parametros", 0, "DescricaoViaEstabelec", T("Via Consumidor")},
    // duplicates, totals, transport
    {"nfe55", "Duplicatas", -1, nullptr, I(3)},
    {"nfe55", "Duplicatas", 2, "DVenc", T("10/03/2027")},
    {"nfe55", "Duplicatas", 2, "VDup", M("25270.0")},
    {"nfe55", "Duplicatas", 0, "ChaveNFe", T("NFe35261211222333000181550010000001231123456780")},
    {"nfce", "Duplicatas", -1, nullptr, I(0)},
    {"nfe55", "CalculoImposto", 0, "VTotTrib", M("21000.0")},
    {"nfe55", "CalculoImposto", 0, "VTribPerc", M("24.6277")},
    {"nfe55", "CalculoImposto", 0, "VTribFonte", NULO},
    {"nfe55", "CalculoImposto", 0, "vTotPago", M("85270.0")},
    {"nfce", "CalculoImposto", 0, "VTribPerc", NULO},
    {"nfce", "CalculoImposto", 0, "vTroco", M("10.0")},
    {"nfce", "CalculoImposto", 0, "vTotPago", M("20.0")},
    {"nfceSemItens", "CalculoImposto", 0, "vTroco", M("3.5")},
    {"nfe55", "Transportador", 0, "CNPJCPF", T("99.888.777/0001-66")},
    {"nfe55", "Transportador", 0, "XMun", T("SAO JOAO D'ALIANCA")},
    {"nfe55", "Veiculo", 0, "PLACA", T("ABC1D23")},
    {"nfe55", "Volumes", -1, nullptr, I(2)},
    {"nfe55", "Volumes", 1, "QVol", I(2)},
    {"nfe55", "Volumes", 1, "PesoB", M("13.75")},
    // invoice
    {"nfe55", "Fatura", -1, nullptr, I(1)},
    {"nfe55", "Fatura", 0, "Pagamento", T("DADOS DA FATURA")},
    {"nfe55", "Fatura", 0, "nFat", T("FAT-1")},
    {"nfe55", "Fatura", 0, "vDesc", M("0.0")},
    {"v400SemFatura", "Fatura", -1, nullptr, I(0)},
    {"v310Vista", "Fatura", -1, nullptr, I(1)},
    {"v310Vista", "Fatura", 0, "Pagamento", T("PAGAMENTO À VISTA")},
    {"v310Vista", "Fatura", 0, "iForma", I(0)},
    {"v310Vista", "Fatura", 0, "nFat", NULO},
    {"v310Vista", "Fatura", 0, "vOrig", NULO},
    {"v310Vista", "Identificacao", 0, "HoraSaida", T("08:15:00")},
    {"nfce", "Fatura", -1, nullptr, I(0)},
    // places
    {"nfe55", "LocalRetirada", 0, "XMun", T("GUARUJA")},
    {"nfe55", "LocalRetirada", 0, "CEP", T("11400-000")},
    {"nfe55", "LocalRetirada", 0, "CPais", NULO},
    {"nfe55", "LocalEntrega", 0, "CNPJ", T("123.456.789-09")},
    {"nfce", "LocalEntrega", -1, nullptr, I(0)},
    // additional data
    {"nfe55", "InformacoesAdicionais", 0, "OBS", T("Pedido 42\r\nEntregar pela manhã\r\n")},
    {"nfe55", "InformacoesAdicionais", 0, "LinhasOBS", I(1)},
    {"nfe55", "InformacoesAdicionais", 0, "MensagemSEFAZ", VAZIO},
    // no separator is added between the complementary text and the contingency note
    {"fsda", "InformacoesAdicionais", 0, "OBS",
     T("Pedido 42\r\nEntregar pela manhãDANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n")},
    {"svcan", "InformacoesAdicionais", 0, "OBS",
     T("<b>CONTINGÊNCIA SVC-AN Entrada em contingência em: 10/12/2026 09:00:00 com justificativa: SEFAZ fora do ar.</b>"
       "\r\nPedido 42\r\nEntregar pela manhãDANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n")},
    {"nfce", "InformacoesAdicionais", 0, "OBS", VAZIO},
    {"nfce", "InformacoesAdicionais", 0, "LinhasOBS", I(0)},
    // payments
    {"nfe55", "Pagamento", -1, nullptr, I(0)},
    {"quadroPagamento", "Pagamento", -1, nullptr, I(1)},
    {"quadroPagamento", "Pagamento", 0, "vPag", M("85270.0")},
    {"quadroPagamento", "Pagamento", 0, "vTroco", NULO},
    {"nfce", "Pagamento", -1, nullptr, I(2)},
    {"nfce", "Pagamento", 1, "tPag", T("Troco R$")},
    {"nfce", "Pagamento", 1, "vPag", M("10.0")},
    {"nfce", "Pagamento", 1, "CNPJ", NULO},
    {"nfceSemItens", "Pagamento", 1, "tPag", T("Troco R$")},
    {"nfceSemItens", "Pagamento", 1, "vPag", M("3.5")},
};

} // namespace

// Runs through kCasos, building each fixture at its first case and reusing it for the others, so
// the cases must only read. A wrong value is reported and the loop goes on; a broken case, such as
// an unknown table, a missing row or an unexpected NULL, ends the whole test, since ASSERT returns
// from it.
TEST(DanfeDados, TabelaDeCampos)
{
    nfe::InicializarConversaoNFe();
    std::map<QString, std::unique_ptr<Montagem>> montadas;
    for (const Caso &c : kCasos) {
        const QString nome = QString::fromLatin1(c.fixture);
        // operator[] adds a null entry for a new name, and the reference lets the block below fill
        // that same entry.
        auto &m = montadas[nome];
        if (!m) {
            // Checked before at(), which would throw without saying which case has the wrong name.
            ASSERT_TRUE(fixtures().count(nome)) << c.fixture;
            m = fixtures().at(nome)();
        }
        const reports::MemTable *t = m->dm->DataSet(QString::fromLatin1(c.tabela));
        ASSERT_NE(t, nullptr) << c.tabela;
        // Gives labels such as "nfe55 DadosProdutos[2].QCom", or "nfe55 Volumes[-1].(registros)"
        // for a count, so a failure can be traced to its table line.
        const std::string onde = std::string(c.fixture) + " " + c.tabela + "[" + std::to_string(c.linha) + "]." +
                                 (c.campo ? c.campo : "(registros)");
        // Has to come before the field checks, because campo is null in these cases.
        if (c.linha < 0) {
            EXPECT_EQ(t->rowCount(), c.esperado.toInt()) << onde;
            continue;
        }
        ASSERT_LT(c.linha, t->rowCount()) << onde;
        // Makes sure the field exists before its value is judged, so an expected NULL means a
        // known field without a value and not a misspelt name.
        ASSERT_GE(t->fieldIndex(QString::fromLatin1(c.campo)), 0) << onde;
        const QVariant v = t->value(c.linha, QString::fromLatin1(c.campo));
        // NULL ends here: an invalid QVariant has no type or value for the checks further down.
        if (!c.esperado.isValid()) {
            EXPECT_FALSE(v.isValid()) << onde << " = " << v.toString().toStdString();
            continue;
        }
        ASSERT_TRUE(v.isValid()) << onde << " is NULL";
        // Compared on its own because QVariant's equality converts between numeric types: an int 1
        // and a double 1.0 would otherwise pass as equal.
        EXPECT_EQ(v.userType(), c.esperado.userType()) << onde;
        // Tolerance for binary fractions only; Currency amounts go to the exact comparison below.
        if (c.esperado.userType() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.esperado.toDouble(), 1e-9) << onde;
        else
            EXPECT_EQ(v, c.esperado) << onde << " = \"" << v.toString().toStdString() << "\"";
    }
}

// Covers two values that the case table can't state as one fixed text: a contingency key checked
// by its length and its printed form, and an address whose middle part is left open.
TEST(DanfeDados, ChaveDeContingenciaEEnderecoDoEmitente)
{
    auto m = fixtures().at("fsda")();
    const QString id = m->dm->cdsParametros.value(0, "Contingencia_ID").toString();
    // An assertion, because comparing the printed form makes no sense once the length is wrong.
    ASSERT_EQ(id.size(), 36) << id.toStdString();
    // The printed value is the same key with spaces in it, so removing them must give back the ID.
    EXPECT_EQ(m->dm->cdsParametros.value(0, "Contingencia_Valor").toString().remove(QLatin1Char(' ')), id);

    const QString ender = m->dm->cdsEmitente.value(0, "DADOS_ENDERECO").toString();
    // Fixes the separators, the masked CEP and the lone carriage return before the phone. The
    // phone number itself is not compared.
    EXPECT_TRUE(ender.startsWith(QStringLiteral("RUA DAS FLORES, 100 - CENTRO - SAO PAULO - SP - CEP: 01001-000\r Fone: ")))
        << ender.toStdString();
    // The site set in nfe55() has to be the last line, again after a lone carriage return.
    EXPECT_TRUE(ender.endsWith(QStringLiteral("\rwww.vantora.com.br"))) << ender.toStdString();
}

// The constructor must refuse a null owner with this exact message. An exception of another type
// isn't caught here and makes GoogleTest fail the test.
TEST(DanfeDados, DonoAusente)
{
    try {
        TDAZuNFeFRClass dm(nullptr);
        // Reached only if the constructor accepted the null; FAIL() returns from the test and
        // doesn't throw, so it can't land in the handler below.
        FAIL() << "no error";
    } catch (const nfe::EDAZuNFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("AOwner deve ser do tipo TDAZuDFeDANFeReport"));
    }
}

// Pins the conversion as one character out for each one in: letters become capitals without
// accents, while digits, spaces and the punctuation . / - ' stay. For example, "Çàéîõü ñýÿ" gives
// "CAEIOU NYY". Characters without a plain counterpart become a space each, so "Ø€ß" gives three
// spaces.
TEST(DanfeDados, CollateBr)
{
    struct {
        QString de, para;
    } casos[] = {{QStringLiteral("São João d'Aliança-GO"), QStringLiteral("SAO JOAO D'ALIANCA-GO")},
                 {QStringLiteral("Çàéîõü ñýÿ"), QStringLiteral("CAEIOU NYY")},
                 {QStringLiteral("St. Maria/RS 2"), QStringLiteral("ST. MARIA/RS 2")},
                 {QStringLiteral("Ø€ß"), QStringLiteral("   ")}};
    for (const auto &c : casos) {
        EXPECT_EQ(TDAZuNFeFRClass::CollateBr(c.de), c.para) << c.de.toStdString();
        // States the length rule separately, so an expected text of a different length can't be
        // entered above without failing.
        EXPECT_EQ(TDAZuNFeFRClass::CollateBr(c.de).size(), c.de.size());
    }
}
