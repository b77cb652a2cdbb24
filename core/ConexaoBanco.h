#pragma once
// The connection file CONF/SERVER.XML and the opening of the database (both connections and the upgrade).
#include "core/Database.h"

#include <QString>

#include <functional>

namespace core {

// The five values of the connection file.
struct DadosServidor {
    QString servidor = QStringLiteral("localhost");
    QString usuario = QStringLiteral("postgres");
    QString senha;
    int porta = 5432;
    QString banco = QStringLiteral("VANTORADB");

    ConnectionParams params() const;
};

// <application folder>/CONF/SERVER.XML
QString CaminhoServidorXML();
// The values a new connection dialog shows; the password is the installation's default
// (setSenhaPadraoInstalacao, empty unless set).
DadosServidor dadosServidorPadrao();
void setSenhaPadraoInstalacao(const QString &senha);

// True when each of the words SERVER, USER, PASS, PORT and DATABASE occurs in the file's text.
bool servidorXMLLayoutAtual(const QString &caminho);
// SERVER of the first row read through the older layout (the single field SERVER). Throws PacketError.
QString lerServidorXMLLayoutAntigo(const QString &caminho);
// Reads the current layout. *senhaEmClaro tells that PASS was stored in the clear (an older file).
// Throws PacketError when the file cannot be read, platform::SecretError when PASS does not open here.
DadosServidor lerServidorXML(const QString &caminho, bool *senhaEmClaro = nullptr);
// Writes the current layout with PASS protected.
void gravarServidorXML(const QString &caminho, const DadosServidor &d);

// The schema upgrade run after connecting (on the data module's connection); false ends the program.
// By default TFmScriptsSql::AtualizarBD; an empty function restores the default.
using AtualizadorBD = std::function<bool(Connection &)>;
void setAtualizadorBD(AtualizadorBD atualizador);

// Opens the database: reads the connection file (the connection dialog when it is missing, of the older
// layout or unreadable), connects both connections with the file's values, by name and then by the
// server's IPv4 address, and runs the upgrade. True when the database is open and up to date; false after
// a cancelled dialog, a failed upgrade or the connection message.
bool AbreDATABASE(Connection &conexao, Connection &conexaoDm);

} // namespace core
