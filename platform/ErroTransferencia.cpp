/*
 * Turns a libcurl result code into a Portuguese sentence for the user, followed by the number
 * itself. The lookup is a plain switch without state, and the public function adds the code to
 * whatever text the switch picks.
 */
#include "platform/ErroTransferencia.h"

#include <curl/curl.h>

namespace platform {

namespace {

// Code 0, libcurl's success value, has no case and also gets the general failure text, so call
// this only after a transfer has failed.
QString texto(int codigo)
{
    // In current libcurl some older names are aliases of newer ones. Adding CURLE_SSL_CACERT
    // beside CURLE_PEER_FAILED_VERIFICATION, for example, would repeat a case value and not
    // compile.
    switch (CURLcode(codigo)) {
    case CURLE_FAILED_INIT: return QStringLiteral("Não foi possível iniciar a comunicação");
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("Protocolo não suportado");
    case CURLE_URL_MALFORMAT: return QStringLiteral("Endereço inválido");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("Não foi possível localizar o servidor proxy");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Não foi possível localizar o servidor");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Não foi possível conectar ao servidor");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("Resposta inválida do servidor");
    case CURLE_REMOTE_ACCESS_DENIED: return QStringLiteral("Acesso negado pelo servidor");
    case CURLE_HTTP_RETURNED_ERROR: return QStringLiteral("O servidor devolveu um erro");
    case CURLE_PARTIAL_FILE: return QStringLiteral("Transferência incompleta");
    case CURLE_WRITE_ERROR: return QStringLiteral("Falha ao gravar os dados recebidos");
    case CURLE_READ_ERROR: return QStringLiteral("Falha ao ler os dados a enviar");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("Memória insuficiente");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Tempo de espera esgotado");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("Falha ao estabelecer a conexão segura");
    // libcurl ends with this code when a progress callback returns nonzero, which is how
    // onProgress in HttpClient.cpp cancels a transfer.
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("Transferência interrompida");
    case CURLE_TOO_MANY_REDIRECTS: return QStringLiteral("Redirecionamentos demais");
    case CURLE_GOT_NOTHING: return QStringLiteral("O servidor não enviou resposta");
    case CURLE_SEND_ERROR: return QStringLiteral("Falha ao enviar os dados");
    case CURLE_RECV_ERROR: return QStringLiteral("Falha ao receber os dados");
    case CURLE_SSL_CERTPROBLEM: return QStringLiteral("Problema com o certificado digital do cliente");
    case CURLE_SSL_CIPHER: return QStringLiteral("Criptografia não aceita pelo servidor");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("O certificado do servidor não pôde ser verificado");
    case CURLE_BAD_CONTENT_ENCODING: return QStringLiteral("Codificação da resposta não reconhecida");
    case CURLE_FILESIZE_EXCEEDED: return QStringLiteral("Arquivo maior que o permitido");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("O servidor não aceitou conexão segura");
    case CURLE_LOGIN_DENIED: return QStringLiteral("Usuário ou senha recusados pelo servidor");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("Arquivo de certificados de autoridade inválido");
    case CURLE_AUTH_ERROR: return QStringLiteral("Falha de autenticação no servidor");
    default: return QStringLiteral("Falha de comunicação");
    }
}

} // namespace

QString descricaoErroTransferencia(int codigo)
{
    // The number keeps failures that share the general text distinguishable. arg() applies to the
    // suffix alone, before the concatenation, so the sentence in front is never searched for
    // placeholders.
    return texto(codigo) + QStringLiteral(" (código %1)").arg(codigo);
}

} // namespace platform
