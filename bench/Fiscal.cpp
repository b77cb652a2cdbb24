// Fiscal documents: the NF-e written from the model, signed, validated against the official schema
// and read back; the CF-e written and signed; the bare RSA-2048 signature as the reference of signing.
#include "bench/Apoio.h"

#include "dfe_base/DAZuDFeOpenSSL.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/dznNFeR.h"
#include "sat/dznCFeW.h"

#include <openssl/evp.h>

#include <chrono>
#include <memory>

namespace {

// A written NF-e, and the same signed, kept for the benchmarks that start from them.
struct NFeProntas {
    QByteArray xml;
    QByteArray assinada;
};

const NFeProntas &nfe2Itens()
{
    static const NFeProntas p = [] {
        nfe::InicializarConversaoNFe();
        nfe::TNFe n;
        bench::preencherNFe(n, 55, 2);
        nfe::TNFeW w(n);
        w.GerarXml();
        dfe::TDFeSSL ssl;
        bench::carregar(ssl);
        NFeProntas r;
        r.xml = w.Gerador.ArquivoFormatoXML.toUtf8();
        r.assinada = ssl.Assinar(r.xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        return r;
    }();
    return p;
}

void gerarNFe(benchmark::State &state, int itens)
{
    nfe::InicializarConversaoNFe();
    nfe::TNFe n;
    bench::preencherNFe(n, 55, itens);
    for (auto _ : state) {
        nfe::TNFeW w(n);
        w.GerarXml();
        benchmark::DoNotOptimize(w.Gerador.ArquivoFormatoXML);
    }
    nfe::TNFeW w(n);
    if (!w.GerarXml())
        state.SkipWithError(qPrintable(w.Gerador.ListaDeAlertas.join(QLatin1Char('\n'))));
}

void BM_NFeGerar2Itens(benchmark::State &state) { gerarNFe(state, 2); }
void BM_NFeGerar50Itens(benchmark::State &state) { gerarNFe(state, 50); }

// The RSA-2048 signature (PKCS#1 v1.5, SHA-1) of one digest: what signing cannot go below. The key is the
// one the signer loaded from the same PKCS#12 file.
class AssinaturaRsa {
public:
    explicit AssinaturaRsa(dfe::TDFeSSL &ssl)
        : m_chave(static_cast<dfe::TDFeOpenSSL &>(ssl.SSLCryptClass()).ChavePrivada())
    {
        const QByteArray dados = nfe2Itens().xml.left(600);
        EVP_Digest(dados.constData(), size_t(dados.size()), m_digest, &m_tam, EVP_sha1(), nullptr);
    }

    bool assinar()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(m_chave, nullptr),
                                                                        EVP_PKEY_CTX_free);
        size_t n = sizeof m_assinatura;
        const bool ok = EVP_PKEY_sign_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) > 0 &&
                        EVP_PKEY_sign(ctx.get(), m_assinatura, &n, m_digest, m_tam) > 0;
        benchmark::DoNotOptimize(m_assinatura);
        return ok;
    }

private:
    EVP_PKEY *m_chave;
    unsigned char m_digest[20];
    unsigned int m_tam = 0;
    unsigned char m_assinatura[512];
};

void BM_Rsa2048Assinatura(benchmark::State &state)
{
    dfe::TDFeSSL ssl;
    bench::carregar(ssl);
    AssinaturaRsa rsa(ssl);
    for (auto _ : state)
        if (!rsa.assinar()) {
            state.SkipWithError("EVP_PKEY_sign falhou");
            break;
        }
}

// Each NF-e signature is followed by one bare RSA signature, timed apart: the ratio of the two sums
// ("razao") compares them at the same moments, whatever the machine's speed does during the run. The bare
// signature uses a second load of the same certificate: a key renews its blinding every 32 signatures, and
// with one key shared in strict turns the renewal would always fall on the same side.
void BM_NFeAssinar(benchmark::State &state)
{
    using Relogio = std::chrono::steady_clock;
    const QByteArray xml = nfe2Itens().xml;
    dfe::TDFeSSL ssl;
    bench::carregar(ssl);
    dfe::TDFeSSL sslReferencia;
    bench::carregar(sslReferencia);
    AssinaturaRsa rsa(sslReferencia);
    Relogio::duration assinando{}, referencia{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        benchmark::DoNotOptimize(ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")));
        const auto t1 = Relogio::now();
        if (!rsa.assinar()) {
            state.SkipWithError("EVP_PKEY_sign falhou");
            break;
        }
        const auto t2 = Relogio::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        assinando += t1 - t0;
        referencia += t2 - t1;
    }
    if (referencia.count() > 0)
        state.counters["razao"] = std::chrono::duration<double>(assinando) / std::chrono::duration<double>(referencia);
    state.SetLabel("ref=fiscal/rsa2048_assinatura");
}

void BM_NFeValidar(benchmark::State &state)
{
    const QByteArray assinada = nfe2Itens().assinada;
    const QString schema = bench::pastaSchemas() + QStringLiteral("/nfe_v4.00.xsd");
    dfe::TDFeSSL ssl;
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    QString msg;
    if (!ssl.Validar(assinada, schema, msg)) {
        state.SkipWithError(qPrintable(msg));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ssl.Validar(assinada, schema, msg));
}

void BM_NFeLerAssinada(benchmark::State &state)
{
    const QString assinada = QString::fromUtf8(nfe2Itens().assinada);
    for (auto _ : state) {
        nfe::TNFe n;
        nfe::TNFeR r(n);
        r.Leitor.Arquivo = assinada;
        benchmark::DoNotOptimize(r.LerXml());
    }
}

void BM_CFeGerarEAssinar(benchmark::State &state)
{
    sat::dznCFe::TCFe cfe;
    bench::preencherCFe(cfe, 10);
    dfe::TDFeSSL ssl;
    bench::carregar(ssl);
    for (auto _ : state) {
        sat::dznCFe::TCFeW w(cfe);
        w.GerarXml(false);
        benchmark::DoNotOptimize(
            ssl.Assinar(w.Gerador.ArquivoFormatoXML.toUtf8(), QStringLiteral("CFe"), QStringLiteral("infCFe")));
    }
}

} // namespace

BENCHMARK(BM_NFeGerar2Itens)->Name("fiscal/nfe_gerar_2_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NFeGerar50Itens)->Name("fiscal/nfe_gerar_50_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rsa2048Assinatura)->Name("fiscal/rsa2048_assinatura")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NFeAssinar)->Name("fiscal/nfe_assinar_2_itens")->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_NFeValidar)->Name("fiscal/nfe_validar_2_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NFeLerAssinada)->Name("fiscal/nfe_ler_assinada_2_itens")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CFeGerarEAssinar)->Name("fiscal/cfe_gerar_e_assinar_10_itens")->Unit(benchmark::kMicrosecond);
