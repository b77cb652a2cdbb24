/*
 * Finds out which database server to use, keeps that in an XML file and opens two connections to
 * it. AbreDATABASE drives the rest: it checks the file's layout, asks through a dialog when the
 * file is absent or cannot be used, writes the answers, reads them back, connects and runs the
 * database update. Whatever the dialog returns passes through the file, so connecting always uses
 * values read from it.
 */
#include "core/ConexaoBanco.h"

#include "core/AppContext.h"
#include "core/DataPacket.h"
#include "core/FmScriptsSql.h"
#include "core/Dialogs.h"
#include "core/uFuncoes.h"
#include "core/uServidor.h"
#include "platform/SecretBox.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextStream>

#include <optional>

namespace core {

namespace {

QString g_senhaPadrao;
// When empty, AbreDATABASE runs TFmScriptsSql's update instead.
AtualizadorBD g_atualizador;

const QString SERVER = QStringLiteral("SERVER");
const QString USER = QStringLiteral("USER");
const QString PASS = QStringLiteral("PASS");
const QString PORT = QStringLiteral("PORT");
const QString DATABASE = QStringLiteral("DATABASE");

// The dialog prefilled with the server and the installation defaults; nothing when it was cancelled
// or its port is not a whole number (the conversion error is shown).
std::optional<DadosServidor> pedeServidor(const QString &servidor)
{
    const DadosServidor padrao = dadosServidorPadrao();
    TfrmServidor dlg;
    dlg.edServidor->setText(servidor);
    dlg.edPorta->setText(QString::number(padrao.porta));
    dlg.edDatabase->setText(padrao.banco);
    dlg.edUser->setText(padrao.usuario);
    dlg.edPass->setText(padrao.senha);
    if (dialogs().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    DadosServidor d;
    d.servidor = dlg.edServidor->text().trimmed();
    d.banco = dlg.edDatabase->text();
    d.usuario = dlg.edUser->text();
    d.senha = dlg.edPass->text();
    const QString porta = dlg.edPorta->text().trimmed();
    // A blank port means 5432, and "abc" ends the dialog as a cancel does. Zero or a negative
    // number passes here, is written to the file, and lerServidorXML turns it into 5432 when
    // reading it back.
    if (porta.isEmpty()) {
        d.porta = 5432;
    } else {
        bool ok = false;
        d.porta = porta.toInt(&ok);
        if (!ok) {
            erro(QStringLiteral("'%1' is not a valid integer value").arg(porta));
            return std::nullopt;
        }
    }
    return d;
}

// Opens both connections or neither: if the second fails, the first is closed too, so the next
// attempt starts from two closed ones. Only DbError counts as a failed attempt; other exceptions
// go on to the caller.
bool conecta(Connection &conexao, Connection &conexaoDm, const ConnectionParams &p)
{
    try {
        conexao.open(p);
        conexaoDm.open(p);
        return true;
    } catch (const DbError &) {
        conexao.close();
        conexaoDm.close();
        return false;
    }
}

} // namespace

ConnectionParams DadosServidor::params() const
{
    ConnectionParams p;
    p.host = servidor;
    p.port = porta;
    p.user = usuario;
    p.password = senha;
    p.database = banco;
    return p;
}

QString CaminhoServidorXML()
{
    return appPath(QStringLiteral("CONF/SERVER.XML"));
}

DadosServidor dadosServidorPadrao()
{
    DadosServidor d;
    // Only the password comes from setSenhaPadraoInstalacao, which must therefore be called before
    // the dialog opens; the other fields keep the struct's own defaults.
    d.senha = g_senhaPadrao;
    return d;
}

void setSenhaPadraoInstalacao(const QString &senha)
{
    g_senhaPadrao = senha;
}

// A quick text search, not a parse: each of the five words must appear somewhere in the file, in
// capitals. A file that passes can still fail in lerServidorXML, which AbreDATABASE handles by
// asking again.
bool servidorXMLLayoutAtual(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList palavras{SERVER, USER, PASS, PORT, DATABASE};
    QVector<bool> achou(palavras.size(), false);
    QTextStream in(&f);
    QString linha;
    while (in.readLineInto(&linha))
        for (int i = 0; i < palavras.size(); ++i)
            achou[i] = achou[i] || linha.contains(palavras[i]);
    return !achou.contains(false);
}

// Needs only the SERVER field and one record, so it can save the server name from a file whose
// other fields are absent. Throws PacketError otherwise.
QString lerServidorXMLLayoutAntigo(const QString &caminho)
{
    const DataPacket p = DataPacket::carregar(caminho);
    if (p.fieldIndex(SERVER) < 0 || p.recordCount() == 0)
        throw PacketError(QStringLiteral("Campo 'SERVER' não encontrado."));
    return p.value(0, SERVER).toString();
}

DadosServidor lerServidorXML(const QString &caminho, bool *senhaEmClaro)
{
    const DataPacket p = DataPacket::carregar(caminho);
    // All fields are checked before any is read, so the error names the absent field instead of an
    // empty value being used.
    for (const QString &campo : {SERVER, USER, PASS, PORT, DATABASE})
        if (p.fieldIndex(campo) < 0)
            throw PacketError(QStringLiteral("Campo '%1' não encontrado.").arg(campo));
    if (p.recordCount() == 0)
        throw PacketError(QStringLiteral("O arquivo \"%1\" não tem registro.").arg(caminho));
    DadosServidor d;
    d.servidor = p.value(0, SERVER).toString();
    d.usuario = p.value(0, USER).toString();
    const QString senha = p.value(0, PASS).toString();
    d.senha = platform::SecretBox::machine().unprotect(senha);
    // Set when a password is present but not in the protected form, so that AbreDATABASE writes
    // the file again with it protected. An empty password does not count.
    if (senhaEmClaro)
        *senhaEmClaro = !senha.isEmpty() && !platform::SecretBox::isProtected(senha);
    // toInt gives 0 for an empty or non-numeric value, which then falls to the default port.
    d.porta = p.value(0, PORT).toInt();
    if (d.porta <= 0)
        d.porta = 5432;
    d.banco = p.value(0, DATABASE).toString();
    return d;
}

void gravarServidorXML(const QString &caminho, const DadosServidor &d)
{
    // PASS holds the protected form, longer than the 20 characters of the password itself.
    DataPacket p({{SERVER, TipoCampo::String, 256, 0},
                  {USER, TipoCampo::String, 20, 0},
                  {PASS, TipoCampo::String, 255, 0},
                  {PORT, TipoCampo::Integer, 0, 0},
                  {DATABASE, TipoCampo::String, 20, 0}});
    const int row = p.appendNull();
    p.setValue(row, SERVER, d.servidor);
    p.setValue(row, USER, d.usuario);
    p.setValue(row, PASS, platform::SecretBox::machine().protect(d.senha));
    p.setValue(row, PORT, d.porta);
    p.setValue(row, DATABASE, d.banco);
    // The folder must exist before salvar can create the file in it.
    criarDiretorio(QFileInfo(caminho).absolutePath());
    p.salvar(caminho);
    // Comes after salvar because permissions can only be set on an existing file; it leaves
    // reading and writing to the owner alone.
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void setAtualizadorBD(AtualizadorBD atualizador)
{
    g_atualizador = std::move(atualizador);
}

// Returns true only when both connections opened and the update succeeded. False covers a
// cancelled dialog, a server not reached and a failed update; in the last case nothing here closes
// the connections.
bool AbreDATABASE(Connection &conexao, Connection &conexaoDm)
{
    criarDiretorio(appPath(QStringLiteral("CONF")));
    const QString caminho = CaminhoServidorXML();
    QString servidor = QStringLiteral("localhost");
    bool dialogo = true;
    if (QFileInfo::exists(caminho)) {
        if (servidorXMLLayoutAtual(caminho)) {
            dialogo = false;
        } else {
            try {
                // If the old file gives no server name, the dialog is offered "localhost".
                servidor = lerServidorXMLLayoutAntigo(caminho);
            } catch (const PacketError &) {
            }
            QFile::remove(caminho);
        }
    }

    DadosServidor d;
    // Left only by a file that reads back correctly or by a cancelled dialog; each failed read
    // opens the dialog again.
    for (;;) {
        if (dialogo) {
            const auto novo = pedeServidor(servidor);
            if (!novo)
                return false;
            gravarServidorXML(caminho, *novo);
        }
        try {
            bool senhaEmClaro = false;
            d = lerServidorXML(caminho, &senhaEmClaro);
            if (senhaEmClaro)
                gravarServidorXML(caminho, d);
            break;
        } catch (const std::exception &) {
            try {
                // Keeps the server name from the unreadable file, if it can still be found, so the
                // user need not type it again.
                servidor = lerServidorXMLLayoutAntigo(caminho);
            } catch (const PacketError &) {
            }
            dialogo = true;
        }
    }

    dialogs().notice(QStringLiteral("Conectando ao Banco de dados"));
    dialogs().notice(QString());

    // By name first, then by the server's IPv4 address.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        // A copy, so d keeps the name as written in the file for the second attempt, the reconnect
        // source and the final message.
        DadosServidor alvo = d;
        if (tentativa == 1) {
            alvo.servidor = GetIP(d.servidor);
            // No address, or one equal to the name already tried, would only repeat the first
            // attempt.
            if (alvo.servidor.isEmpty() || alvo.servidor == d.servidor)
                break;
        }
        if (!conecta(conexao, conexaoDm, alvo.params()))
            continue;
        // A connection lost later is reopened with the file's values as they are then.
        const auto fonte = [caminho, lido = d.servidor, usado = alvo.servidor] {
            const DadosServidor atual = lerServidorXML(caminho);
            ConnectionParams p = atual.params();
            // While the file still names the same server, the host that worked (name or address)
            // is used again; once the file names another, that one is taken. Everything else,
            // password included, comes from the new reading.
            if (atual.servidor == lido)
                p.host = usado;
            return p;
        };
        conexao.setReconnectSource(fonte);
        conexaoDm.setReconnectSource(fonte);
        // A failure is shown as any handler's is: the program's sentence, the server's text as detail.
        bool atualizado = false;
        // A failure handled by guarded leaves the flag false, so the function reports failure
        // without trying the address.
        guarded([&] { atualizado = g_atualizador ? g_atualizador(conexaoDm) : TFmScriptsSql().AtualizarBD(conexaoDm).ok; });
        return atualizado;
    }
    // Reached only when no attempt opened both connections.
    aviso(QStringLiteral("Houve um problema ao conectar-se ao banco de dados. Verifique:\r\n\r\n"
                         " - Há conexão de rede e as configurações estão corretas\r\n"
                         " - O servidor %1está ligado e conectado à rede\r\n"
                         " - O serviço de banco de dados (Postgres) está funcionando no servidor")
              .arg(d.servidor + QLatin1Char(' ')),
          QStringLiteral("ATENÇÃO"));
    return false;
}

} // namespace core
