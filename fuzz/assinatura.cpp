// The signature published beside the updater, checked against the publisher's key before the updater runs.
// The key and the file are fixed; the seed is the one valid signature of that file, and a signature of this
// (deterministic) scheme is either that one or refused.
#include "fuzz/Apoio.h"
#include "platform/AssinaturaArquivo.h"

#include <cstdlib>

namespace {

const QByteArray kChavePublica =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA5S2lRHj5UNuZpm4uEnt2\n"
    "aPRrUbHLnvCORR/tyyN+ABJD7F1bCbOVx0Fk4hFyy5p9unCvNRyaH1RiYgUDmj28\n"
    "nHAjDprkkMccIzNvEI55KKrOSlkal58cOEOhLRsWVbHvyQCXWmQTV09LJGkvUEdR\n"
    "Bj8gRgniaXnunKiOuO7Fhh2Af39nuyocJvbigRKna5jC4o3Nd5A8FhN5zESLoaW/\n"
    "nwIZ0tn3foT7k4HLccBA09CVABHUxytQHa50as317URI7nTW4qCVTVwV/O6RzvP3\n"
    "/bSwxP/dCF6hphVDkRz6Ia4R4vXJ49S6lKeMjX9Juie5m//BlIxMOGnrhDQWsKgv\n"
    "NQIDAQAB\n"
    "-----END PUBLIC KEY-----\n";
const QByteArray kArquivo = "AtualizaVantora: o programa de atualização\n";
// The seed corpus/assinatura/valida.sig.
const QByteArray kAssinaturaValida = QByteArray::fromHex(
    "84bf24195a1512500523cb14ea5023f1546062b14c29883964e2316c532cbfe547f3846fd313152dfcee075343227922"
    "6ce1443fff8afb5156100bed0cafd977346476001023a8d7156ddab9fe7a948c46db0a652263219541da17b330c10133"
    "4ec09a92d83a9c87a2ac8e8c35748ad9b009e8987bda6d8b57c12c488c302cd68f7a47d10252e6216ea9e3ae3db91d35"
    "3ea0ac11aa395a4b5fe2d808315c5d97610b8df36bcf35ef662a8882bd1da751cc27f4ffda016fc41e70c1937f22eaeb"
    "fb171faf4f1fd78ebc85867c8c1f5b277f9a8a349608ac0ec15f7cc23d75f748bcb4bb85762613f04fa6b9778cb376f1"
    "c3cb325648ab199cf059afe04e426a3d");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray assinatura = fuzz::entrada(dados, tamanho);
    QString erro;
    const bool valida = platform::verificaAssinaturaSha256(kArquivo, assinatura, kChavePublica, &erro);
    // Accepting anything but the one valid signature would let any file run as the updater.
    if (valida && assinatura != kAssinaturaValida)
        std::abort();
    // And the valid one must pass; a refusal says why.
    if (!valida && (assinatura == kAssinaturaValida || erro.isEmpty()))
        std::abort();
    return 0;
}
