#pragma once
// Sincrolar's settings file CONF/INTEGRACAO.INI beside the program: the app's API address, the database and the
// ring tone. The database password is kept protected (platform::SecretBox).
#include "core/Database.h"
#include "platform/HttpClient.h"

#include <QString>

namespace sincrolar {

struct ConfigIntegracao {
    QString baseUrl;              // [API] BASE_URL: empty until set (the login then fails)
    platform::TlsOptions tls;     // [API] CA_BUNDLE: empty for the system's store
    QString salt;                 // [API] SALT (protected): the salt of the app's password digest
    core::ConnectionParams banco; // [BANCO] SERVER, PORT, DATABASE, USER, PASSWORD
    QString arquivoSom;           // [SOM] ARQUIVO: toque.wav beside the program by default
};

// <application folder>/CONF/INTEGRACAO.INI
QString CaminhoIntegracaoINI();

// Reads the file, writing the missing keys with their defaults: on a first run the [BANCO] values come from the
// installation's CONF/SERVER.XML in the same folder when it is there (its password written protected here). A password stored in the clear by hand or by an
// older version is still read and is rewritten protected. Throws platform::SecretError when the protected
// password does not open on this machine.
ConfigIntegracao LeConfigIntegracao(const QString &caminho = CaminhoIntegracaoINI());

// The message of a database connection that failed: the server, port and database tried and the settings file
// whose [BANCO] section names them.
QString MensagemFalhaConexao(const core::ConnectionParams &banco, const QString &caminho = CaminhoIntegracaoINI());

} // namespace sincrolar
