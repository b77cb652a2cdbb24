#pragma once
// The NF-e documents other companies address to this company: the rows of nfe_manifestacao kept from the
// national distribution service, their entry status against the incoming invoices, the last NSU per CNPJ in
// BUSCA.INI, the component settings file and the recipient's manifestation events.
#include "core/Database.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

namespace nfe {
class TDAZuNFe;
struct TdocZipCollectionItem;
} // namespace nfe

namespace invoices {

inline const QString kEntradaConfirmada = QStringLiteral("ENTRADA CONFIRMADA");
inline const QString kEntradaNaoConfirmada = QStringLiteral("ENTRADA NÃO CONFIRMADA");
inline const QString kNotaArquivada = QStringLiteral("NOTA ARQUIVADA");
inline const QString kManifestacaoRegistrada = QStringLiteral("MANIFESTACAO REGISTRADA");

// ---- files of the application folder
// The download folder of the distribution service (ComprasXML).
QString pastaComprasXML();
// The downloaded document of a key in that folder; empty for a text that is not a 44-digit key.
QString arquivoComprasXML(const QString &chave);
QString arquivoBusca();
// A value of BUSCA.INI; "0" when the file, section or key is missing.
QString LerINI(const QString &secao, const QString &chave);
void GravaINI(const QString &secao, const QString &chave, const QString &valor);

// The component settings file (vantora.ini): time-out and proxy.
struct ConfiguracaoComponente {
    int timeOut = 6000;
    QString proxyHost, proxyPorta, proxyUser, proxyPass;
};
QString arquivoConfiguracaoComponente();
// Reads the file; a proxy password found in the clear is rewritten protected.
ConfiguracaoComponente lerConfiguracaoComponente();
// Writes the proxy password protected.
void gravaSenhaProxy(const QString &senha);

// Sets the component up for the distribution and event services from the terminal settings and the component
// settings file: the certificate, libraries, state, environment, CA bundle, time-out, proxy, NF-e 4.00, the
// received files saved in ComprasXML. Throws on a setting out of its list or a missing certificate file.
struct ConfiguracaoDestinadas {
    ConfiguracaoComponente ini;
    QByteArray senha;
    QString serie, pasta, schemas;
};
ConfiguracaoDestinadas configuraComponenteDestinadas(nfe::TDAZuNFe &nfe);

// ---- company
struct EmpresaDestinataria {
    bool encontrada = false;
    QString nome, cnpj, codigoIbge;
};
EmpresaDestinataria lerEmpresa(core::Connection &c, int empresa);
// Only the letters and digits of a CNPJ.
QString somenteCnpj(const QString &cnpj);
// The authoriser state code: the first two characters of the city's IBGE code. Throws with
// "Código do Município precisa ser informado no cadastro de Cidades." when the city has none.
int GetCodigoMunicipio(core::Connection &c, int empresa);
extern const QString kSemCodigoMunicipio;

// ---- rows
// Last-NSU rule: the key is looked up in the whole table; found, the first row is updated, otherwise a row is
// inserted with a new codigo. SetNotaConfirmada follows. Returns the row's codigo.
int gravaDocumentoUltimoNSU(core::Connection &c, const nfe::TdocZipCollectionItem &item, int empresa);
// Typed-NSU rule: the key is looked up among the listed rows only (key -> codigo); status set to "ENTRADA NÃO
// CONFIRMADA". Returns the row's codigo.
int gravaDocumentoNSUDigitado(core::Connection &c, const nfe::TdocZipCollectionItem &item, int empresa,
                              const QHash<QString, int> &listadas);
// The status and entry date of the key's rows from the incoming invoice that carries the key.
void SetNotaConfirmada(core::Connection &c, const QString &chave);
// The rows of the period under a status filter ("Todas", "Entrada Confirmada", "Entrada não Confirmada",
// "Nota Arquivada", "REMOVER_SOMENTE_ARQUIVADAS"), ordered by emission date.
core::Result listaManifestacao(core::Connection &c, const QDate &inicio, const QDate &fim, const QString &filtro);
void arquivaNota(core::Connection &c, int codigo, const QDate &hoje);
void gravaManifestacao(core::Connection &c, int codigo, const QString &manifestacao);

// ---- manifestation
// The texts of "Tipo de Manifesto", in the box's order.
QStringList tiposManifesto();
struct ResultadoManifestacao {
    bool registrada = false; // 135, 136, or 573 (already registered)
    int cStat = 0;
    QString xMotivo, xEvento;
    QString texto; // the reply's fields as the log shows them
};
// Sends the manifestation event of the type text for a key to the national environment; raises when the batch
// was not processed.
ResultadoManifestacao enviaManifestacao(nfe::TDAZuNFe &nfe, const QString &chave, const QString &cnpj,
                                        const QString &tipo);
// Whether an event status counts as registered.
bool eventoRegistrado(int cStat);

// The national portal's full consultation page of a key.
QString enderecoConsultaCompleta(const QString &chave);

} // namespace invoices
