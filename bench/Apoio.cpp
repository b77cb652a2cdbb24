/*
 * Builds the fixtures the benchmarks run on: a signing certificate, filled fiscal documents,
 * database connections and the helpers that turn statement counts into benchmark counters. The
 * certificate and the scratch database are made on first use and then shared for the rest of the
 * process, the database being dropped by an exit handler. A benchmark calls temServidor() before
 * servidor() or bancoBench(), because servidor() falls back to local defaults instead of reporting
 * that no server was given. For the counters it takes a snapshot, runs the work, adds the
 * difference with acumular() and publishes the sum with contadores().
 */
#include "bench/Apoio.h"

#include "core/Currency.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/Valor.h"
#include "testsupport/nfe_Documentos.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QCoreApplication>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace bench {

using core::Currency;

namespace {

using nfe_test::C;
using nfe_test::D;

// Generates the key, fills and signs the certificate with that same key, then packs both into a
// PKCS#12. Throws std::runtime_error when the key, the certificate or the PKCS#12 cannot be made.
Certificado criarCertificado()
{
    Certificado c;
    c.senha = "bench-" + QByteArray::number(qint64(QCoreApplication::applicationPid()));
    EVP_PKEY *chave = EVP_RSA_gen(2048);
    X509 *x = X509_new();
    if (!chave || !x)
        throw std::runtime_error("OpenSSL: chave ou certificado não criado");
    // X.509 versions are stored from zero, so 2 means version 3.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Validity runs from one hour before now to 365 days after, so the certificate is already
    // valid when signing starts.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 365L * 24 * 3600);
    X509_set_pubkey(x, chave);
    // This pointer belongs to x: the entries added through it change the certificate in place, and
    // it must not be freed.
    X509_NAME *nome = X509_get_subject_name(x);
    // Length -1 makes OpenSSL measure the text; position -1 with set 0 appends a new component, so
    // the order of the calls is the order in the name.
    const auto entrada = [nome](const char *campo, const char *valor) {
        X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(valor), -1,
                                   -1, 0);
    };
    entrada("C", "BR");
    entrada("O", "ICP-Brasil");
    entrada("CN", "RESTAURANTE TESTE LTDA:11222333000181");
    // The issuer is a copy of the subject, so this comes after the entries. Signing comes last
    // because the signature covers the fields set above.
    X509_set_issuer_name(x, nome);
    X509_sign(x, chave, EVP_sha256());
    PKCS12 *p12 = PKCS12_create(c.senha.constData(), "emitente", chave, x, nullptr, 0, 0, 0, 0, 0);
    unsigned char *der = nullptr;
    // With der null, i2d_PKCS12 allocates the buffer itself, hence the OPENSSL_free once the bytes
    // are copied. A null p12 gives -1, so one test covers both failures.
    const int n = p12 ? i2d_PKCS12(p12, &der) : -1;
    if (n <= 0)
        throw std::runtime_error("OpenSSL: PKCS#12 não gravado");
    c.pfx = QByteArray(reinterpret_cast<const char *>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(x);
    // The key is not freed with x and p12, because this pointer hands it to the users of the
    // certificate.
    c.chave = chave;
    return c;
}

} // namespace

QString pastaSchemas()
{
    // An empty variable counts as unset and leaves the folder fixed at build time.
    const QString env = qEnvironmentVariable("VANTORA_BENCH_SCHEMAS");
    return env.isEmpty() ? QStringLiteral(VANTORA_BENCH_SCHEMAS) : env;
}

const Certificado &certificado()
{
    // Built by the first call, even with several threads; if creation throws, the next call tries
    // again.
    static const Certificado c = criarCertificado();
    return c;
}

void carregar(dfe::TDFeSSL &ssl)
{
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    ssl.SetSenha(certificado().senha);
    ssl.SetDadosPFX(certificado().pfx);
    ssl.CarregarCertificado();
}

// The base document must already hold a payment, since pag[0] is overwritten. The totals assume
// 10.00 and 1.80 of ICMS per item: 3 items give 30.00 and 5.40.
void preencherNFe(nfe::TNFe &n, int modelo, int itens)
{
    // The writer tests' valid document, with as many of their items as asked.
    nfe_test::preencherBase(n, modelo);
    for (int k = 0; k < itens; ++k) {
        nfe::TDetCollectionItem &d = nfe_test::adicionarItem(n);
        d.Prod.cProd = QString::number(1000 + k);
        d.Prod.xProd = QStringLiteral("PIZZA MUSSARELA %1").arg(k + 1);
    }
    const Currency total = C("10.00") * itens;
    n.pag[0].vPag = total;
    n.Total.ICMSTot.vBC = total;
    n.Total.ICMSTot.vICMS = C("1.80") * itens;
    n.Total.ICMSTot.vProd = total;
    n.Total.ICMSTot.vNF = total;
}

// Clears the document first, so one object can be refilled. The date and numbers are fixed, so
// equal item counts give equal content.
void preencherCFe(sat::dznCFe::TCFe &cfe, int itens)
{
    using namespace sat::dznCFe;
    cfe.Clear();
    cfe.infCFe.versao = C("0.08");
    cfe.infCFe.versaoDadosEnt = C("0.08");
    cfe.infCFe.versaoSB = 10000;
    cfe.ide.cUF = 35;
    cfe.ide.cNF = 654321;
    cfe.ide.modelo = 59;
    cfe.ide.nserieSAT = 900004019;
    cfe.ide.nCFe = 123;
    cfe.ide.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    cfe.ide.CNPJ = QStringLiteral("16587149000159");
    cfe.ide.signAC = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    cfe.ide.numeroCaixa = 1;
    cfe.ide.setdhEmi(QDateTime(QDate(2026, 12, 10), QTime(10, 30, 5)));
    cfe.Emit.CNPJ = QStringLiteral("11222333000181");
    cfe.Emit.xNome = QStringLiteral("Cantina Bom Sabor Ltda");
    cfe.Emit.EnderEmit.xLgr = QStringLiteral("Avenida Paulista");
    cfe.Emit.EnderEmit.nro = QStringLiteral("1000");
    cfe.Emit.EnderEmit.xBairro = QStringLiteral("Bela Vista");
    cfe.Emit.EnderEmit.xMun = QStringLiteral("São Paulo");
    cfe.Emit.EnderEmit.CEP = 1310100;
    cfe.Emit.IE = QStringLiteral("111111111111");
    cfe.Emit.cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;
    cfe.Emit.indRatISSQN = dfe::TpcnindRatISSQN::irNao;
    cfe.Dest.CNPJCPF = QStringLiteral("12345678909");
    for (int k = 1; k <= itens; ++k) {
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = k;
        d.Prod.cProd = QString::number(1000 + k);
        d.Prod.xProd = QStringLiteral("Pizza Calabresa %1").arg(k);
        d.Prod.NCM = QStringLiteral("19059090");
        d.Prod.CFOP = QStringLiteral("5102");
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.qCom = D("1");
        d.Prod.vUnCom = D("10");
        d.Prod.vProd = C("10.00");
        d.Prod.vItem = C("10.00");
        d.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeNacional;
        d.Imposto.ICMS.CSOSN = dfe::TdznCSOSNIcms::csosn102;
        d.Imposto.PIS.CST = dfe::TdznCstPis::pis49;
        d.Imposto.COFINS.CST = dfe::TdznCstCofins::cof49;
    }
    // The single cash payment equals the total: 20 items give 200.00 in both.
    cfe.Total.vCFe = C("10.00") * itens;
    TMPCollectionItem &mp = cfe.Pagto.New();
    mp.cMP = dfe::TdznCodigoMP::mpDinheiro;
    mp.vMP = cfe.Total.vCFe;
    cfe.infCFe.ID = QStringLiteral("35261211222333000181599000040190001236543218");
}

// Only looks at the variables and does not connect; an unreachable server shows up later, when a
// connection is opened. On false the caller must return.
bool temServidor(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("PGPORT")) {
        state.SkipWithError("sem servidor de banco (PGHOST/PGPORT): rode por scripts/bench.sh");
        return false;
    }
    return true;
}

core::ConnectionParams servidor(const QString &banco)
{
    core::ConnectionParams p;
    p.host = qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt();
    p.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("PGPASSWORD");
    p.database = banco;
    p.applicationName = QStringLiteral("vantora_bench");
    return p;
}

namespace {
QString g_bancoBench;

// Connects to the postgres database because PostgreSQL cannot drop the one in use. Exceptions are
// swallowed, since one leaving an exit handler would terminate the process.
void apagarBancoBench()
{
    if (g_bancoBench.isEmpty())
        return;
    try {
        core::Connection admin;
        admin.open(servidor(QStringLiteral("postgres")));
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + core::quoteIdentifier(g_bancoBench));
    } catch (...) {
    }
}
} // namespace

core::ConnectionParams bancoBench()
{
    // If the creation throws, the flag stays unset and the next call tries again.
    static std::once_flag uma;
    std::call_once(uma, [] {
        // The process id keeps simultaneous runs apart; the DROP below removes a leftover with the
        // same name.
        const QString nome = QStringLiteral("vantora_bench_%1").arg(QCoreApplication::applicationPid());
        core::Connection admin;
        admin.open(servidor(QStringLiteral("postgres")));
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + core::quoteIdentifier(nome));
        admin.execRaw(QStringLiteral("CREATE DATABASE ") + core::quoteIdentifier(nome)
                      + QStringLiteral(" TEMPLATE vantora_template"));
        // Stored only after CREATE DATABASE succeeded.
        g_bancoBench = nome;
        std::atexit(apagarBancoBench);
    });
    return servidor(g_bancoBench);
}

// `antes` is not moved forward, so each call needs a fresh snapshot or the same statements are
// added twice. From 40 to 55 commands adds 15.
void acumular(core::ContadoresBanco &soma, const core::ContadoresBanco &antes)
{
    const core::ContadoresBanco depois = core::contadoresBanco();
    soma.comandos += depois.comandos - antes.comandos;
    soma.idasEVoltas += depois.idasEVoltas - antes.idasEVoltas;
}

core::MsgResult DialogosSilenciosos::message(const core::MessageRequest &req, QWidget *)
{
    return req.buttons == core::MsgButtons::YesNo || req.buttons == core::MsgButtons::YesNoCancel ? core::MsgResult::Yes
                                                                                                 : core::MsgResult::Ok;
}

namespace {
double g_escalaHistorico = 1;
}

double escalaHistorico() { return g_escalaHistorico; }
void defineEscalaHistorico(double fracao) { g_escalaHistorico = fracao; }

void contadores(benchmark::State &state, const core::ContadoresBanco &soma, double operacoes)
{
    // Zero operations divide by 1 instead of by zero; 600 commands over 200 operations show as 3.
    const double n = operacoes > 0 ? operacoes : 1;
    state.counters["comandos"] = double(soma.comandos) / n;
    state.counters["idas_e_voltas"] = double(soma.idasEVoltas) / n;
}

} // namespace bench
