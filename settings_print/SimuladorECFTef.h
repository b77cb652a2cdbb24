#pragma once
// The fiscal printer the TEF test panel of the settings screen simulates: it answers the card-terminal client's
// requests, keeps a state for the life of the program and writes what it did to a log.
#include "platform/TefClient.h"

#include <QString>

#include <functional>

namespace settings_print {

class SimuladorECFTef {
public:
    enum Estado { Livre = 0, Venda = 1, Pagamento = 4, Relatorio = 5 };

    // The state shared by every simulator of the program.
    static int &estado();

    std::function<void(const QString &linha)> log;
    std::function<void(int ms)> espera;

    // The answers: 1 success, 0 an error inside.
    int comando(platform::TDAZuTEFDOperacaoECF op);
    int subTotaliza();
    int abreVinculado();
    int imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto);
    QString informacao(platform::TDAZuTEFDInfoECF info) const;

    // The events of a client answered by this simulator (the message event is left to the caller).
    void atende(platform::TefEventos &ev);

private:
    void escreve(const QString &linha);
};

} // namespace settings_print
