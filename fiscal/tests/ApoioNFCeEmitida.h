#pragma once
// Issued NFC-e for the tests of the operations after the issue: the fake authority, the terminal pointed at
// it, an application folder, a series and a company with one product, sales issued normally or offline.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalNFCe.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace apoio_nfce {

inline core::Currency C(const char *t) { return core::Currency::fromString(QString::fromLatin1(t)); }

inline QStringList arquivosEm(const QString &pasta, const QString &filtro = QStringLiteral("*-nfe.xml"))
{
    QStringList out;
    QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Runs a program with its arguments; its exit code (-1 when it did not end normally) and its merged output.
inline int ferramenta(const QString &programa, const QStringList &args, QByteArray *saida)
{
    return dfe_test::TestCertificados::run(programa, args, saida);
}

inline QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scripted answer of the protocol query: the status and reason, and a protocol of `chaveProtocolo` when given.
inline testsupport::FakeHttpResponse respostaConsulta(int cStat, const QString &motivo, const QString &chaveProtocolo = {})
{
    const QByteArray agora = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1();
    QByteArray prot;
    if (!chaveProtocolo.isEmpty())
        prot = "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000099999\"><tpAmb>2</tpAmb><verAplic>ROTEIRO</verAplic>"
               "<chNFe>" + chaveProtocolo.toLatin1() + "</chNFe><dhRecbto>" + agora +
               "</dhRecbto><nProt>135260000099999</nProt><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>" +
               QByteArray::number(cStat) + "</cStat><xMotivo>" + motivo.toUtf8() + "</xMotivo></infProt></protNFe>";
    const QByteArray ret = "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                           "<verAplic>ROTEIRO</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                           motivo.toUtf8() + "</xMotivo><cUF>35</cUF><dhRecbto>" + agora + "</dhRecbto>" +
                           (chaveProtocolo.isEmpty() ? QByteArray() : "<chNFe>" + chaveProtocolo.toLatin1() + "</chNFe>") +
                           prot + "</retConsSitNFe>";
    return testsupport::FakeHttpResponse::text(
        200, testsupport::FakeSefaz::envelopeResposta(QStringLiteral("NFeConsultaProtocolo4"), ret),
        "application/soap+xml; charset=utf-8");
}

class NFCeEmitida : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sefaz = new testsupport::FakeSefaz(); }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        sefaz->reset();
        core::RecProj() = {};
        testsupport::apontaNFCeParaFakeSefaz(*sefaz, &impressora);
        namespace ch = settings_print::chaves;
        ch::EDNFCEJUSTIFICATIVACONTINGENCIA.gravar(QStringLiteral("Sem acesso a internet no momento"));
        static int proximaSerie = 700;
        serie = ++proximaSerie;
        testsupport::db().exec(QStringLiteral("insert into series (id, serie, sequencial) "
                                              "values ((select coalesce(max(id), 0) + 1 from series), :s, 56)"),
                               core::Params{{QStringLiteral("s"), serie}});
        ch::CODSERIENFCE.gravar(QString::number(serie));
        static int proximaEmpresa = 700;
        empresa = std::make_unique<testsupport::VendaFechada>(testsupport::db(), ++proximaEmpresa);
        core::RecProj().iEmp = empresa->empresa();
        testsupport::ProdutoFiscal p;
        p.descricao = QStringLiteral("PIZZA");
        p.icms = C("18");
        produto = empresa->produto(p);
    }

    void TearDown() override
    {
        EXPECT_TRUE(sefaz->problemas().isEmpty()) << sefaz->problemas().join(QLatin1Char('\n')).toStdString();
        fiscal::ambienteNFCe() = {};
        core::RecProj() = {};
    }

    int venda()
    {
        testsupport::VendaFechada::Venda v;
        v.itens = {{produto, C("1"), C("40.00")}};
        v.pagamentos = {{empresa->formaDinheiro(), C("40.00")}};
        return empresa->grava(v);
    }

    // A sale issued (offline or not); its key.
    QString emitida(int id, bool contingencia)
    {
        fiscal::GerarNFCe g(testsupport::db());
        EXPECT_TRUE(g.Autorizar(id, empresa->empresa(), contingencia)) << g.mensagem.toStdString();
        return g.chave;
    }

    core::Result linhaVenda(int id)
    {
        return testsupport::db().exec(QStringLiteral("select * from venda where ven_001 = :v and emp_001 = :e"),
                                      core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    }

    int sequencial()
    {
        return testsupport::db()
            .exec(QStringLiteral("select sequencial from series where serie = :s"), core::Params{{QStringLiteral("s"), serie}})
            .field(0, 0)
            .asInt();
    }

    QString pastaNFCe(const QString &sub) const { return pasta.caminho() + QStringLiteral("/NFCe/") + sub; }

    static testsupport::FakeSefaz *sefaz;
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    testsupport::RecordingPosPrinter impressora;
    std::unique_ptr<testsupport::VendaFechada> empresa;
    int serie = 0, produto = 0;
};

inline testsupport::FakeSefaz *NFCeEmitida::sefaz = nullptr;

} // namespace apoio_nfce
