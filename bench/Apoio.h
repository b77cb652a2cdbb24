#pragma once
// What the benchmarks build for themselves: a signing certificate, NF-e and CF-e documents of any
// number of items, the test server's connection and the database counters per operation.
#include "core/Database.h"
#include "core/Dialogs.h"
#include "nfe_model/dznNFe.h"
#include "sat/dznCFe.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace dfe {
class TDFeSSL;
}

namespace bench {

// Folder of the NF-e schema set (VANTORA_BENCH_SCHEMAS in the environment names another).
QString pastaSchemas();

// An RSA-2048 key and a self-signed certificate of the issuing company, as a PKCS#12 file in memory.
struct Certificado {
    QByteArray pfx;
    QByteArray senha;
    void *chave = nullptr; // EVP_PKEY, for the reference signature
};
const Certificado &certificado();
// A facade loaded with the certificate.
void carregar(dfe::TDFeSSL &ssl);

// A valid NF-e (55) or NFC-e (65) of `itens` items worth 10.00 each, layout 4.00, homologation.
void preencherNFe(nfe::TNFe &n, int modelo, int itens);
// A CF-e sale of `itens` items, as the application sends it to the device, with the device's fields.
void preencherCFe(sat::dznCFe::TCFe &cfe, int itens);

// The test server from PGHOST, PGPORT, PGUSER, PGPASSWORD; false (and the benchmark skipped) without one.
bool temServidor(benchmark::State &state);
core::ConnectionParams servidor(const QString &banco);
// The benchmarks' database, a copy of the template database the test script builds (dropped at exit).
core::ConnectionParams bancoBench();

// Adds to `soma` what was sent since `antes`; `soma` per operation as counters of the benchmark.
void acumular(core::ContadoresBanco &soma, const core::ContadoresBanco &antes);
void contadores(benchmark::State &state, const core::ContadoresBanco &soma, double operacoes);

// Answers every message with its first button and asks nothing: the operations run unattended.
class DialogosSilenciosos : public core::DialogService {
public:
    core::MsgResult message(const core::MessageRequest &req, QWidget *) override;
    std::optional<QString> prompt(const core::PromptRequest &, QWidget *) override { return std::nullopt; }
    int exec(QDialog *) override { return 0; }
};

// The size of the history benchmark's large database as a fraction of three years of a busy shop
// (`--historico=<fraction>` on the command line; 1 by default).
double escalaHistorico();
void defineEscalaHistorico(double fracao);

} // namespace bench
