#pragma once
// Issued NFC-e for the tests of the operations after the issue: the fake authority, the shop issuing against it
// (testsupport/LojaNFCe.h) with an application folder, and the files, tools and scripted answers those tests use.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ArquivosTeste.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/LojaNFCe.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalNFCe.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/ssl_TestCertificados.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace apoio_nfce {

inline core::Currency C(const char *t) { return core::Currency::fromString(QString::fromLatin1(t)); }

// The documents (or the files matching `filtro`) below `pasta`, sorted.
inline QStringList arquivosEm(const QString &pasta, const QString &filtro = QStringLiteral("*-nfe.xml"))
{
    return testsupport::arquivosEm(pasta, filtro);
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

// The digest a signed document carries (empty when it has none).
inline QString digestDe(const QByteArray &xml)
{
    const qsizetype i = xml.indexOf("<DigestValue>");
    return i < 0 ? QString() : QString::fromLatin1(xml.mid(i + 13, xml.indexOf("</DigestValue>", i) - i - 13));
}

// A scripted answer of the protocol query: the status and reason, and a protocol of `chaveProtocolo` when given,
// whose digest is `digVal` (the authorised document's).
inline testsupport::FakeHttpResponse respostaConsulta(int cStat, const QString &motivo, const QString &chaveProtocolo = {},
                                                      const QString &digVal = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="))
{
    const QByteArray agora = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1();
    QByteArray prot;
    if (!chaveProtocolo.isEmpty())
        prot = "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000099999\"><tpAmb>2</tpAmb><verAplic>ROTEIRO</verAplic>"
               "<chNFe>" + chaveProtocolo.toLatin1() + "</chNFe><dhRecbto>" + agora +
               "</dhRecbto><nProt>135260000099999</nProt><digVal>" + digVal.toLatin1() + "</digVal><cStat>" +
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

class NFCeEmitida : public testsupport::TesteLojaNFCe {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        static int proximaSerie = 700, proximaEmpresa = 700;
        abreLoja(testsupport::db(), ++proximaSerie, 56, ++proximaEmpresa);
        serie = loja->serie();
        core::RecProj().iEmp = empresa->empresa();
        produto = loja->produto();
    }

    int venda() { return loja->venda(); }

    // A sale issued (offline or not); its key.
    QString emitida(int id, bool contingencia) { return loja->emitida(id, contingencia); }

    core::Result linhaVenda(int id)
    {
        return testsupport::db().exec(QStringLiteral("select * from venda where ven_001 = :v and emp_001 = :e"),
                                      core::Params{{QStringLiteral("v"), id}, {QStringLiteral("e"), empresa->empresa()}});
    }

    int sequencial() { return loja->sequencial(); }

    QString pastaNFCe(const QString &sub) const { return pasta.caminho() + QStringLiteral("/NFCe/") + sub; }

    int serie = 0, produto = 0;
};

} // namespace apoio_nfce
