#pragma once
// Shared libcurl set-up of the HTTP and SMTP clients (internal to platform/).
#include "platform/HttpClient.h"

#include <curl/curl.h>

namespace platform::curl {

// Initialises libcurl once per process.
void globalInit();
// Verified TLS (1.2 or newer) with the CA bundle and the client certificate of the options.
void applyTls(CURL *h, const TlsOptions &tls);
// Text of a libcurl result with the handle's error buffer.
QString errorText(CURLcode code, const char *errorBuffer);

} // namespace platform::curl
