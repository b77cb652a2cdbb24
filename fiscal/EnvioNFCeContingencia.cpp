/*
 * Sends a list of contingency sales one after another, turning each outcome into a log line so
 * that one failure does not stop the rest. The log is then written to a file, which the user is
 * offered to open if something failed. The opening goes through a replaceable function, with the
 * desktop as the default.
 */
#include "fiscal/EnvioNFCeContingencia.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "fiscal/GerarNFCe.h"

#include <QDesktopServices>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

namespace fiscal {

namespace {

std::function<bool(const QString &)> &abridor()
{
    // Built on first use and returned by reference, so setAbreArquivoNoDesktop and abreNoDesktop
    // share the same function.
    static std::function<bool(const QString &)> a;
    return a;
}

bool abreNoDesktop(const QString &caminho)
{
    // An empty std::function throws when called, hence the test before using it.
    if (abridor())
        return abridor()(caminho);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

} // namespace

void setAbreArquivoNoDesktop(std::function<bool(const QString &)> abre)
{
    abridor() = std::move(abre);
}

// True means no attempt failed, which includes a list where nothing qualified; `tentadas` at 0
// tells that case apart.
bool EnviaNFCeContingencia(const QVector<LinhaNFCeContingencia> &linhas, int &tentadas)
{
    tentadas = 0;
    int erros = 0;
    QStringList log;
    const int empresa = core::RecProj().iEmp;
    for (const LinhaNFCeContingencia &l : linhas) {
        // Only the unsent ones still inside the 24 hours.
        if (l.status_envio_sefaz != 3 || l.sat_cancelado)
            continue;
        ++tentadas;
        bool ok = false;
        QString mensagem;
        try {
            // A new generator for each sale, built inside the try so that an error in its
            // construction also counts against this sale alone.
            GerarNFCe g(core::conexao());
            ok = g.TransmitirContingencia(l.id_venda, empresa);
            mensagem = g.mensagem;
        } catch (const core::DbError &e) {
            mensagem = e.message();
        } catch (const std::exception &e) {
            mensagem = QString::fromUtf8(e.what());
        }
        if (ok) {
            log << QStringLiteral("Venda %1, Chave %2 . OK!").arg(l.id_venda).arg(l.chave_acesso);
        } else {
            // The key and the message go in one arg call, so a "%2" inside either text is not
            // taken for a placeholder.
            log << QStringLiteral("Venda %1, Chave %2 . Erro : %3").arg(l.id_venda).arg(l.chave_acesso, mensagem);
            ++erros;
        }
    }
    if (tentadas > 0) {
        const QString pasta = core::appPath(QStringLiteral("NFCe/NFCeContingencia"));
        core::criarDiretorio(pasta);
        // The name goes down to the minute: 5 March 2024 at 14:07 gives
        // log_transmissao05_03_2024_14_07.txt.
        const QString caminho = pasta + QStringLiteral("/log_transmissao") +
                                core::agora().toString(QStringLiteral("dd_MM_yyyy_hh_mm")) + QStringLiteral(".txt");
        QSaveFile f(caminho);
        if (f.open(QIODevice::WriteOnly)) {
            f.write((log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            f.commit();
        }
        // With 3 attempts and 1 error the question appears; with 3 and 0 the log is written
        // without asking.
        if (erros > 0 &&
            core::pergunta(QStringLiteral("Erros ao transmitir NFCe's. Foi criado um arquivo  de log contendo os erros "
                                          "encontrados. Gostaria de abrir o arquivo a seguir?\r\n") +
                               caminho,
                           QStringLiteral("Atenção"), core::MsgResult::Yes))
            abreNoDesktop(caminho);
    }
    return erros == 0;
}

} // namespace fiscal
