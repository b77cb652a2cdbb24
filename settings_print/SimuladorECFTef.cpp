/*
 * Stands in for a fiscal printer towards the card-terminal client: requests are written to the log
 * and answered with fixed results, and nothing is printed. Some commands move a state shared by
 * the simulators, which informacao gives back as a letter. A caller sets log and espera if it
 * wants them, then connects the simulator with atende.
 */
#include "settings_print/SimuladorECFTef.h"

#include <exception>

namespace settings_print {

using platform::TDAZuTEFDOperacaoECF;

int &SimuladorECFTef::estado()
{
    // Held as an int, so a caller can also store a value outside Estado; informacao then answers
    // "O".
    static int e = Livre;
    return e;
}

void SimuladorECFTef::escreve(const QString &linha)
{
    if (log)
        log(linha);
}

int SimuladorECFTef::comando(TDAZuTEFDOperacaoECF op)
{
    // The log and espera functions come from the caller. A std::exception thrown by them becomes
    // the answer 0 instead of reaching the client.
    try {
        switch (op) {
        case TDAZuTEFDOperacaoECF::opeAbreGerencial: escreve(QStringLiteral("Abre Gerencial")); break;
        case TDAZuTEFDOperacaoECF::opeFechaGerencial:
        case TDAZuTEFDOperacaoECF::opeFechaVinculado: estado() = Relatorio; break;
        case TDAZuTEFDOperacaoECF::opePulaLinhas:
            escreve(QStringLiteral("PulaLinhas"));
            if (espera)
                espera(200);
            break;
        case TDAZuTEFDOperacaoECF::opeSubTotalizaCupom: escreve(QStringLiteral("Sub Totaliza")); break;
        case TDAZuTEFDOperacaoECF::opeFechaCupom: estado() = Livre; break;
        case TDAZuTEFDOperacaoECF::opeImprimePagamentos: escreve(QStringLiteral("ImprimePagamentos")); break;
        case TDAZuTEFDOperacaoECF::opeCancelaCupom: break;
        }
        // Reached by the commands that only log or change the state, and by opeCancelaCupom, which
        // does neither.
        return 1;
    } catch (const std::exception &) {
        return 0;
    }
}

int SimuladorECFTef::subTotaliza()
{
    // From here informacao answers "P" until another command changes the state.
    estado() = Pagamento;
    return 1;
}

int SimuladorECFTef::abreVinculado() { return 1; }

int SimuladorECFTef::imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto)
{
    try {
        escreve((tipo == platform::TDAZuTEFDTipoRelatorio::trGerencial ? QStringLiteral("GERENCIAL:") : QStringLiteral("VINCULADO:"))
                + texto);
        return 1;
    } catch (const std::exception &) {
        return 0;
    }
}

QString SimuladorECFTef::informacao(platform::TDAZuTEFDInfoECF info) const
{
    switch (info) {
    case platform::TDAZuTEFDInfoECF::ineEstadoECF:
        switch (estado()) {
        case Livre: return QStringLiteral("L");
        case Venda: return QStringLiteral("V");
        case Pagamento: return QStringLiteral("P");
        case Relatorio: return QStringLiteral("R");
        default: return QStringLiteral("O");
        }
    case platform::TDAZuTEFDInfoECF::ineTotalAPagar:
    // Both amounts are a constant zero, whatever was sold or subtotalled.
    case platform::TDAZuTEFDInfoECF::ineSubTotal: return QStringLiteral("0");
    }
    return QString();
}

void SimuladorECFTef::atende(platform::TefEventos &ev)
{
    // The functions keep a pointer to this simulator, so it must outlive their use by the client.
    // The amounts and texts passed to subTotaliza and abreVinculado are dropped.
    ev.comandaECF = [this](TDAZuTEFDOperacaoECF op) { return comando(op); };
    ev.subTotaliza = [this](platform::Currency) { return subTotaliza(); };
    ev.abreVinculado = [this](const QString &, const QString &, platform::Currency) { return abreVinculado(); };
    ev.imprimeVia = [this](platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto) { return imprimeVia(tipo, texto); };
    ev.infoECF = [this](platform::TDAZuTEFDInfoECF info) { return informacao(info); };
}

} // namespace settings_print
