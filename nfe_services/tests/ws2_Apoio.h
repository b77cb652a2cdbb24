/*
 * Runs one fake tax authority for a whole test suite and gives each test its own folder, component
 * and status log. SetUp resets the fake and lets configurar point the component at its service
 * table, certificates and schemas. A test then fills notes with adicionar, calls the services, and
 * reads back what the fake received through pedidos and pedidosDe. At the end TearDown fails the
 * test if the fake noted a problem or the component is not idle again.
 */
#pragma once
// Fixture of the event, distribution, register, CSC and generic-send tests: a component set up
// for NFC-e of São Paulo in homologation against the fake tax authority, with helpers that check
// saved files with xmllint and xmlsec1, apart from the program.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/FakeSefaz.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace ws2 {

using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;

inline const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
inline const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Returns a marker text when nothing is thrown, so a comparison with the expected message fails
// legibly. Exceptions of other types pass through to the test.
inline QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const dfe::EDAZuDFeException &e) {
        return e.message();
    } catch (const platform::EDAZuException &e) {
        return e.message();
    }
    return QStringLiteral("<nada lançado>");
}

// Gives -1 if the program does not start, crashes or runs past 30 seconds, so it cannot be taken
// for a result of 0. The error channel is merged in because the tools report there. After a failed
// start or a timeout saida is left unchanged.
inline int ferramenta(const QString &programa, const QStringList &args, QByteArray *saida)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(30000))
        return -1;
    *saida = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// With --nonet a schema cannot be fetched from the network. Folder and xsd are joined without a
// slash, so one of them must bring it.
inline int xmllint(const QString &arquivo, const QString &xsd, QByteArray *saida)
{
    return ferramenta(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                       FakeSefaz::pastaSchemas() + xsd, arquivo},
                      saida);
}

// noComId is the local name of the signed element, such as infNFe; xmlsec1 needs it to resolve the
// reference to its Id.
inline int xmlsec(const QString &arquivo, const QString &noComId, QByteArray *saida)
{
    return ferramenta(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), FakeSefaz::caBundle(),
                       QStringLiteral("--id-attr:Id"), kNS + QLatin1Char(':') + noComId, arquivo},
                      saida);
}

inline QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testsupport::arquivosEm;

// Tests that share the fake must run one after another, since its record of requests is common to
// all.
class Ws2 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nfe::InicializarConversaoNFe();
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
        ASSERT_TRUE(pasta.isValid());
        configurar(c);
        // Logs every status change from here on, so a test can check the sequence as well as the
        // final state.
        c.OnStatusChange = [this](dfe::TDAZuDFe &) { estados << c.Status(); };
    }

    // Applies to every test, so a bad request is caught even if the test's own checks pass.
    void TearDown() override
    {
        EXPECT_TRUE(sefaz->problemas().isEmpty()) << sefaz->problemas().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(c.Status(), nfe::TStatusDAZuNFe::stIdle);
    }

    // Puts the two consultation addresses directly under the [NFCe_SP_H] heading, since a line
    // belongs to the section above it. The extras go at the end and so need their own heading
    // unless they belong to the last section.
    QStringList tabela(const QStringList &extras = {}) const
    {
        QStringList linhas = sefaz->tabelaServicos().split(QLatin1Char('\n'));
        const int i = int(linhas.indexOf(QStringLiteral("[NFCe_SP_H]")));
        linhas.insert(i + 1, QStringLiteral("URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"));
        linhas.insert(i + 2, QStringLiteral("URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
        return linhas + extras;
    }

    // Takes the component as a parameter, so a test can set up a second one just like c.
    void configurar(nfe::TDAZuNFe &comp)
    {
        nfe::TConfiguracoesNFe &cfg = comp.Configuracoes();
        cfg.Geral().SetSSLLib(dfe::TSSLLib::libOpenSSL);
        cfg.Geral().SetModeloDF(nfe::TdznModeloDF::moNFCe);
        cfg.Geral().SetCSC(kCSC);
        cfg.Geral().SetIdCSC(QStringLiteral("000001"));
        cfg.Geral().Salvar = false;
        cfg.WebServices().SetUF(QStringLiteral("SP"));
        cfg.WebServices().Ambiente = dfe::TdznTipoAmbiente::taHomologacao;
        cfg.WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
        cfg.WebServices().Params = tabela();
        cfg.WebServices().SetArquivoCA(FakeSefaz::caBundle());
        cfg.WebServices().SetTimeOut(30000);
        cfg.Arquivos().SetPathSchemas(FakeSefaz::pastaSchemas());
        cfg.Arquivos().SetPathSalvar(pasta.path() + QStringLiteral("/salvar"));
        cfg.Arquivos().PathNFe = pasta.path() + QStringLiteral("/nfe");
        cfg.Arquivos().PathInu = pasta.path() + QStringLiteral("/inu");
        cfg.Arquivos().PathEvento = pasta.path() + QStringLiteral("/evento");
        cfg.Arquivos().Salvar = true;
        cfg.Certificados().SetArquivoPFX(FakeSefaz::clientP12());
        cfg.Certificados().SetSenha(FakeSefaz::clientP12Senha());
    }

    nfe::NotaFiscal &adicionar(int modelo, int numero = 123)
    {
        nfe::NotaFiscal &n = c.NotasFiscais().Add();
        nfe_test::preencherBase(n.NFe(), modelo);
        // Set after preencherBase, which fills in a number of its own.
        n.NFe().Ide.nNF = numero;
        nfe_test::adicionarItem(n.NFe());
        nfe_test::emitidaParaEnvio(n.NFe());
        n.NFe().Total.ICMSTot.vBC = nfe_test::C("10");
        n.NFe().Total.ICMSTot.vICMS = nfe_test::C("1.80");
        return n;
    }

    int pedidos(const QString &wsdl) const
    {
        int n = 0;
        // The slash before the name makes it match the whole last part of the path, not merely the
        // end of a longer service name.
        for (const FakeHttpRequest &r : sefaz->requests())
            n += r.path().endsWith(QByteArray("/" + wsdl.toLatin1())) ? 1 : 0;
        return n;
    }

    QList<FakeHttpRequest> pedidosDe(const QString &wsdl) const
    {
        QList<FakeHttpRequest> out;
        for (const FakeHttpRequest &r : sefaz->requests())
            if (r.path().endsWith(QByteArray("/" + wsdl.toLatin1())))
                out << r;
        return out;
    }

    static FakeSefaz *sefaz;
    QTemporaryDir pasta;
    nfe::TDAZuNFe c;
    QList<nfe::TStatusDAZuNFe> estados;
};

// inline lets several test files include this header without defining the pointer twice.
inline FakeSefaz *Ws2::sefaz = nullptr;

} // namespace ws2
