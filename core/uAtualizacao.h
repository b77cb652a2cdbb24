#pragma once
// The maker's services: the version check with the download of the updater (checked against a
// published signature before it is offered), and the upload of authorised fiscal XML files to the cloud
// file server. Every exchange is HTTPS with verified certificates.
#include "platform/HttpClient.h"

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace core {

class Connection;

// Installation settings of the maker's services.
struct ServicosFabricante {
    QString urlVersao;          // base address of the version service ("https://host:port")
    QString autorizacaoVersao;  // the installation's six-digit value for the version service
    QString urlAtualizacoes;    // base address of the update folder
    QByteArray chavePublicaAtualizacao; // PEM public key the updater files are signed with
    QString caBundle;           // CA file for the services' certificates; empty: the system's store
    // Cloud file server: host and port from the terminal settings eHost and ePort, account of the installation.
    QString eHost;
    QString ePort;
    QString usuarioNuvem;
    QString senhaNuvem;
};

// Fills eHost and ePort from a terminal settings file (by default the terminal's CONF/CONFIGURACAO.XML).
void LeServidorNuvem(ServicosFabricante &cfg, const QString &caminhoXML = {});

// Compares two dotted versions number by number ("2.100" > "2.99"; missing parts count as 0).
// Negative, zero or positive as a is lower, equal or higher than b.
int ComparaVersoes(const QString &a, const QString &b);
// The version without its separators ("2.70.0.0" -> "27000").
QString VersaoSemPontos(const QString &versao);

struct VersaoDisponivel {
    QString versao;
    QString descricao;
};

// Asks the version service for the latest version. Nothing on any failure (`erro` says why).
std::optional<VersaoDisponivel> ConsultaVersao(const ServicosFabricante &cfg, QString *erro = nullptr);
// The database's version: the highest version recorded in log_versao.
QString VersaoBDLocal(Connection &c);
// The offered version when it is newer than the database's.
std::optional<VersaoDisponivel> VersaoMaisNova(const ServicosFabricante &cfg, const QString &versaoLocal);

// The update check run at start-up: when a newer version is offered, the download dialog opens through
// the dialog service. Every failure is silent. Returns the version offered, if any.
std::optional<VersaoDisponivel> UltimaVersao(const ServicosFabricante &cfg, Connection &c, QWidget *parent = nullptr);

// The maker's services of the installation's settings (instalacao()).
ServicosFabricante ServicosDaInstalacao();

// The ribbon's "UPDATE": asks the version service and creates the download dialog (not shown) for a newer
// version. Otherwise it tells why (no service configured, the service not answering, the system already up
// to date) and throws core::Abort.
class TFrmDownload;
TFrmDownload *CriaTelaDownload(const ServicosFabricante &cfg, Connection &c, QWidget *parent = nullptr);

// Address of the updater of a version ("<urlAtualizacoes>/atualizacoes/Vantora/27000.exe").
QString UrlAtualizacao(const ServicosFabricante &cfg, const QString &versao);

struct ResultadoDownload {
    bool ok = false;
    QString erro;
    QByteArray assinatura; // the checked signature (checked again before the updater runs)
};
// Downloads the updater into `destino` (an older file there is removed first), then its signature from the
// same address with ".sig" appended, and checks it. On any failure no file is left at `destino`.
ResultadoDownload BaixaAtualizacao(const ServicosFabricante &cfg, const QString &versao, const QString &destino,
                                   const platform::HttpProgress &progresso = {});

// Sends one authorised fiscal XML file to the cloud file server (event "SendReplicationFile"). True when the
// server stored it ("Upload concluído..." is then shown). A port that is not a whole number, an unreadable file
// or a failed exchange throws; an answer without success returns false silently.
bool UploadXml(const ServicosFabricante &cfg, const QString &arquivo, const QString &diretorio, const QString &chave,
               const QString &modelo, const QString &serie, const QString &numero, const QString &caminho,
               const QString &cnpj, const QString &data);

} // namespace core
