#pragma once
// Base of the writers that build a fiscal XML message as an object tree: each field is formatted
// by its type, checked against its size and occurrence, and becomes an element; every breach is
// an alert line and the value is written all the same.
#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/DAZuXmlDocument.h"

#include <QStringList>
#include <QVariant>
#include <memory>

namespace dfe {

class TSignature;

class TDAZuXmlWriterOptions {
public:
    virtual ~TDAZuXmlWriterOptions() = default;
    QChar DecimalChar = QLatin1Char('.');
    bool SomenteValidar = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false;
    bool SuprimirDecimais = false;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha = QStringLiteral(";");
};

class TDAZuXmlWriter {
public:
    TDAZuXmlWriter();
    virtual ~TDAZuXmlWriter();
    TDAZuXmlWriter(const TDAZuXmlWriter &) = delete;
    TDAZuXmlWriter &operator=(const TDAZuXmlWriter &) = delete;

    TDAZuXmlDocument &Document() { return *FDocument; }
    QStringList &ListaDeAlertas() { return FListaDeAlertas; }
    QString PrefixoPadrao;
    // The descendant's options, made on first use.
    TDAZuXmlWriterOptions &Opcoes();

    virtual std::unique_ptr<TDAZuXmlNode> CreateElement(const QString &name, const QString &ns = {},
                                                        const QString &prefixNamespace = {});
    // ocorrencias: 1 required, 0 optional, negative never written. Returns the element for the
    // caller to append, or none.
    virtual std::unique_ptr<TDAZuXmlNode> AddNode(TDAZuTipoCampo tipo, const QString &id, const QString &tag,
                                                  int min, int max, int ocorrencias, const QVariant &valor,
                                                  const QString &descricao = {}, bool parseTextoXML = true,
                                                  const QString &atributo = {});
    std::unique_ptr<TDAZuXmlNode> AddNodeCNPJCPF(const QString &id1, const QString &id2, const QString &cnpjcpf,
                                                 bool obrigatorio = true, bool preencheZeros = true);
    void wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta);
    // The Signature element with the four values (fixed C14N 1.0, RSA-SHA1 and SHA-1 methods).
    std::unique_ptr<TDAZuXmlNode> GerarSignature(const TSignature &signature);

    virtual bool GerarXml() = 0;

protected:
    virtual std::unique_ptr<TDAZuXmlWriterOptions> CreateOptions() = 0;

private:
    QStringList FListaDeAlertas;
    std::unique_ptr<TDAZuXmlDocument> FDocument;
    std::unique_ptr<TDAZuXmlWriterOptions> FOpcoes;
};

// Decimal text of a value with exactly `decimais` decimals (half away from zero), "." separator;
// empty when the value is not a number. Integers and decimal text are exact; doubles go through
// their shortest decimal form.
QString FormatarDecimalExato(const QVariant &valor, int decimais);

} // namespace dfe
