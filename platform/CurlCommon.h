#pragma once
// Shared libcurl set-up of the HTTP and SMTP clients (internal to platform/).
#include "platform/ErroTransferencia.h"
#include "platform/HttpClient.h"

#include <curl/curl.h>

namespace platform::curl {

// Initialises libcurl once per process.
void globalInit();
// Verified TLS (1.2 or newer) with the CA bundle and the client certificate of the options.
void applyTls(CURL *h, const TlsOptions &tls);
// Portuguese text of a libcurl result; the handle's (English) error buffer goes to the warning log.
QString errorText(CURLcode code, const char *errorBuffer);

} // namespace platform::curl
