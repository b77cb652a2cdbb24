#pragma once
// Writer of the event batch request (envEvento): one evento per event with its infEvento and the
// detail group of its type. It builds and alerts; signing, validation and sending are the
// service's. It also loads one event back from an event or processed-event text.
#include "dfe_base/DAZuXmlWriter.h"
#include "nfe_services/dznEventoNFe.h"
#include "platform/Excecao.h"

#include <QString>

namespace nfe {

class EventoException : public platform::EDAZuException {
public:
    using platform::EDAZuException::EDAZuException;
};

class TEventoNFe : public dfe::TDAZuXmlWriter {
public:
    TEventoNFe();
    ~TEventoNFe() override;

    qint64 idLote = 0;
    TInfEventoCollection &Evento() { return FEvento; }
    // Replaces the batch with copies of the given events.
    void SetEvento(const TInfEventoCollection &value);
    QString Versao = QStringLiteral("1.00");
    const QString &XmlEnvio() const { return FXmlEnvio; }

    // Builds the request into XmlEnvio; problems only become alerts. Always true.
    bool GerarXml() override;
    // File name of a request of that type; raises EventoException for a type without one.
    QString ObterNomeArquivo(TdznTpEvento tipoEvento) const;
    // Reads a file's text (file errors raise) and appends the event it holds.
    bool LerXML(const QString &CaminhoArquivo);
    // Appends one event read from an event text; the reader's result.
    bool LerXMLFromString(const QString &AXML);

protected:
    std::unique_ptr<dfe::TDAZuXmlWriterOptions> CreateOptions() override;

private:
    void gerarEvento(dfe::TDAZuXmlNode *raiz, TInfEventoCollectionItem &item);
    void gerarDetalhe(dfe::TDAZuXmlNode *det, TInfEvento &e);
    void gerarDestinatarioEPEC(dfe::TDAZuXmlNode *det, TInfEvento &e);
    void gerarDetPag(dfe::TDAZuXmlNode *det, TDetEvento &d);
    void alertaMaximo(const QString &tag, int maximo);

    TInfEventoCollection FEvento;
    QString FXmlEnvio;
};

// Local date-time with the UTC offset of a state (authority codes 90 and 91 count as the
// federal district): "2024-05-10T14:30:00-03:00".
QString DataHoraEvento(const QDateTime &dataHora, int cUF);

} // namespace nfe
