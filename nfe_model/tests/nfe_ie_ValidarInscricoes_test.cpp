// The writer's registration checks (issuer, recipient and carrier), on and off.
#include "testsupport/nfe_Documentos.h"

#include "nfe_model/dznConversaoNFe.h"

#include <gtest/gtest.h>

using namespace nfe;
using namespace nfe_test;

namespace {

const QString kEmitInvalida = QStringLiteral("ID:C17/IE(Inscrição Estadual) - Conteúdo inválido.");
const QString kEmitVazia = QStringLiteral("ID:C17/IE(Inscrição Estadual) - Nenhum valor informado.");
const QString kDestInvalida = QStringLiteral("ID:E17/IE(Inscrição Estadual) - Conteúdo inválido.");
const QString kTranspInvalida = QStringLiteral("ID:X07/IE(Inscrição Estadual) - Conteúdo inválido.");

// The two SP numbers differ only in the last digit, 4 against 5, so a check of length or
// punctuation alone could not tell them apart.
const QString kValidaSP = QStringLiteral("110.042.490.114");
const QString kInvalidaSP = QStringLiteral("110.042.490.115");
const QString kValidaRJ = QStringLiteral("99.999.99-3");

class NFeIE : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the conversion tables are
    // set up before any document is written.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }

    // Issuer in SP (cUF 35), recipient contributor in SP, carrier in SP.
    static void documento(TNFe &n)
    {
        // All three registrations start out valid for SP. Each test then changes what it needs,
        // and an alert can be traced to that change.
        preencherBase(n, 55);
        adicionarItem(n);
        n.Emit.IE = kValidaSP;
        n.Dest.indIEDest = dfe::TpcnindIEDest::inContribuinte;
        n.Dest.IE = kValidaSP;
        n.Transp.modFrete = TdznModalidadeFrete::mfContaEmitente;
        n.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES TESTE");
        n.Transp.Transporta.IE = kValidaSP;
        n.Transp.Transporta.UF = QStringLiteral("SP");
    }

    static QStringList alertas(TNFe &n, bool validar)
    {
        TNFeW w(n);
        // The option has to be set before GerarXml, which fills the alert list while it writes.
        // The list is returned by value because the writer ends with this function.
        w.Opcoes.ValidarInscricoes = validar;
        w.GerarXml();
        return w.Gerador.ListaDeAlertas;
    }

    // Alerts about a registration, from their "ID:" on (the group path in front is left out).
    static QStringList alertasIE(TNFe &n, bool validar)
    {
        // Alerts on other fields are dropped, so the tests do not depend on the rest of the
        // document being free of them.
        QStringList r;
        for (const QString &a : alertas(n, validar))
            if (a.contains(QLatin1String("/IE(")))
                r << a.mid(a.indexOf(QLatin1String("ID:")));
        return r;
    }
};

TEST_F(NFeIE, RegistrosValidosNaoGeramAlerta)
{
    TNFe n;
    documento(n);
    EXPECT_EQ(alertasIE(n, true), QStringList());
}

TEST_F(NFeIE, RegistroInvalidoSoComAOpcao)
{
    // One case is a single change to the valid document and the only alert it should cause.
    struct Caso {
        const char *nome;
        std::function<void(TNFe &)> mudar;
        QString alerta;
    } casos[] = {
        {"emitente", [](TNFe &n) { n.Emit.IE = kInvalidaSP; }, kEmitInvalida},
        // The issuer's state comes from cUF: a valid RJ registration fails for an SP issuer.
        {"emitente de outro estado", [](TNFe &n) { n.Emit.IE = kValidaRJ; }, kEmitInvalida},
        {"emitente vazio", [](TNFe &n) { n.Emit.IE.clear(); }, kEmitVazia},
        {"destinatario", [](TNFe &n) { n.Dest.IE = kInvalidaSP; }, kDestInvalida},
        // The recipient's state is the one written in enderDest.
        {"destinatario no RJ", [](TNFe &n) { n.Dest.EnderDest.UF = QStringLiteral("RJ"); }, kDestInvalida},
        {"transportador", [](TNFe &n) { n.Transp.Transporta.IE = kInvalidaSP; }, kTranspInvalida},
        {"transportador no RJ", [](TNFe &n) { n.Transp.Transporta.UF = QStringLiteral("RJ"); }, kTranspInvalida},
    };
    for (const Caso &c : casos) {
        // A fresh document for each case keeps one change from leaking into the next.
        TNFe n;
        documento(n);
        c.mudar(n);
        // The whole list is compared, so a second registration alert would fail the case as well
        // as a missing one.
        EXPECT_EQ(alertasIE(n, true), QStringList{c.alerta}) << c.nome;
        // With the option off even the empty issuer registration passes without an alert.
        EXPECT_EQ(alertasIE(n, false), QStringList()) << c.nome;
    }
}

TEST_F(NFeIE, RegistroDoOutroEstadoValidoNele)
{
    TNFe n;
    documento(n);
    // State and number change together here. The issuer stays in SP with its SP number, so each
    // party is checked against its own state.
    n.Dest.EnderDest.UF = QStringLiteral("RJ");
    n.Dest.IE = kValidaRJ;
    n.Transp.Transporta.UF = QStringLiteral("RJ");
    n.Transp.Transporta.IE = kValidaRJ;
    EXPECT_EQ(alertasIE(n, true), QStringList());
}

TEST_F(NFeIE, IsentoEAvulsaDoFiscoNaoSaoVerificados)
{
    TNFe n;
    documento(n);
    n.Emit.IE = QStringLiteral("ISENTO");
    n.Dest.IE = QStringLiteral("ISENTO");
    // The blanks around the word are deliberate: the exemption must be recognised with them too.
    n.Transp.Transporta.IE = QStringLiteral(" ISENTO ");
    EXPECT_EQ(alertasIE(n, true), QStringList());

    // Recipient marked exempt: its registration is neither written nor checked.
    TNFe d;
    documento(d);
    d.Dest.indIEDest = dfe::TpcnindIEDest::inIsento;
    d.Dest.IE = kInvalidaSP;
    EXPECT_EQ(alertasIE(d, true), QStringList());

    // Issued by the tax office: the issuer's registration is not checked.
    for (const QString &ie : {kInvalidaSP, QString()}) {
        // Both an invalid and an empty registration are tried under each process, giving four
        // documents.
        for (auto proc : {dfe::TdznProcessoEmissao::peAvulsaFisco, dfe::TdznProcessoEmissao::peAplicativoContribuinte}) {
            TNFe a;
            documento(a);
            a.Ide.procEmi = proc;
            a.Emit.IE = ie;
            // Keeping only the C17 alerts limits the count to the issuer.
            const QStringList ie17 = alertasIE(a, true).filter(QStringLiteral("ID:C17/"));
            // Tax office issue expects 0 alerts. Issue by the taxpayer's application expects
            // exactly 1, either for invalid content or for no value.
            EXPECT_EQ(ie17.size(), proc == dfe::TdznProcessoEmissao::peAvulsaFisco ? 0 : 1) << ie.toStdString();
        }
    }
}

} // namespace
