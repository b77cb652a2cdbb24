#pragma once
// The tools the settings screen runs at once, outside its confirmation: the programmable-keyboard map, the
// waiter web app (its settings row, the download and start of its web-server package, the QR code of its
// address), the delivery-app token, the cloud defaults, the forced product delete and the sale-total reduction.
#include "platform/HttpClient.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace core {
class Connection;
}

namespace settings_print {

// ---- keyboard map (teclados, teclados_teclas) ----

// Inserts a keyboard; its id.
int InsereTeclado(core::Connection &c, const QString &descricao);

struct ProdutoTecla {
    int id = 0;
    QString descricao;
    QString tecla; // the key already bound to the product, empty when none
};
// A sellable product (status 3 or 4) of the company by its code, with its bound key if any.
std::optional<ProdutoTecla> BuscaProdutoTecla(core::Connection &c, int codigo, int id_empresa);

enum class ResultadoGravaTecla { Gravada, JaConfigurada };
// Binds a key on a keyboard to an action; the same key, keyboard and action already bound adds nothing.
ResultadoGravaTecla GravaTecla(core::Connection &c, int teclado_id, const QString &tecla, const QString &acao, int parametro);

// ---- waiter web application ----

// Inserts the default config_mobile row (id 1) when the table has none; true when it inserted one.
bool GaranteConfigMobile(core::Connection &c);
// "http://<ip>/comanda/".
QString EnderecoComandaMobile(const QString &ip);
// The tagged text that prints the address's QR code on the POS printer.
QString TextoQRCodeComanda(const QString &endereco);

struct PacoteMobile {
    QString url;             // the package's full address (https)
    QString sha256;          // expected SHA-256 of the archive, hexadecimal
    QString pasta;           // the program's folder: the archive goes to <pasta>/xampp.zip and is unpacked there
    platform::TlsOptions tls;
};

// A download refused ("Falha ao baixar arquivo." is shown) or an archive that cannot be unpacked safely.
class ErroPacoteMobile : public std::runtime_error {
public:
    explicit ErroPacoteMobile(const QString &m) : std::runtime_error(m.toStdString()) {}
};

// Downloads the package; false when the download failed or its SHA-256 does not match (nothing is left at
// the archive's path from this call, an earlier archive stays).
bool BaixaPacoteMobile(const PacoteMobile &p);
// Unpacks the ZIP archive into the folder. Every entry is checked first: a name that is absolute or would leave
// the folder refuses the whole archive before anything is written. A missing archive raises
// "Não encontrei: " + its path.
void ExtraiPacoteMobile(const QString &arquivoZip, const QString &pasta);

// Starts the configured web-server command detached, with its argument list, in the program's folder (no
// shell); false when there is no command or it could not start.
bool IniciaServidorMobile(const QString &comando, const QStringList &argumentos, const QString &pasta);

// ---- delivery app ----

// Logs in to the delivery app's API with the company's user and its stored password value (the digest is sent;
// an older clear value is digested first); the token of the reply. A refused login throws platform::ErroLumerio
// with the reply's body.
QString PegaTokenAplicativo(const QString &email, const QString &senhaArmazenada, const QString &enderecoBase,
                            const platform::TlsOptions &tls = {});

// ---- cloud server defaults ----

struct PadraoNuvem {
    QString host, porta, usuario, senha;
};
// The defaults of the installation for the brand; nothing for the DALVIX brand (its own server is kept).
std::optional<PadraoNuvem> PadraoNuvemInstalacao(const QString &marca);

// ---- tools of the Geral and Financeiro pages ----

// Removes a product of the company that nothing references (sale items, stock movements, purchase-invoice
// items), with its stock-sector rows, in one transaction with an audit row. A referenced or unknown product is
// refused with the message that says why (std::runtime_error) and nothing changes.
void ExcluiProdutoForcado(core::Connection &c, int id_produto, int id_empresa, const QString &usuario);

// Recomputes the totals (fn_calcula_total_venda: the company's reduction percentage applied) of the company's
// sales dated in [inicio, fim], in one transaction with an audit row; the number of sales.
int AplicaReducaoVendas(core::Connection &c, int id_empresa, const QDate &inicio, const QDate &fim, const QString &usuario);

} // namespace settings_print
