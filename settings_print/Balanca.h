#pragma once
// The serial scale and the scale labels as the item screens use them: the scale set from the terminal
// settings, one reading with the screens' messages and the tare, and a label of the mask rule priced from
// the current company's product.
#include "core/Currency.h"
#include "platform/DAZuBAL.h"
#include "platform/DAZuInStore.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace core {
class Connection;
}

namespace settings_print {

// Model, handshake, parity and stop bits (item indexes), data bits and baud (texts; a value that is not a
// number is ignored and the default kept) and the port; the log is Log/Balanca/Balanca_<ddmmyyyy>.log under
// the application folder, the folder created when missing.
void ConfiguraBalanca(platform::TDAZuBAL &bal, const QDate &hoje = QDate::currentDate());

// The same from the values the settings screen shows.
void AjustaBalanca(platform::TDAZuBAL &bal, int modelo, int handShaking, int paridade, int stopBits, const QString &dataBits,
                   const QString &baud, const QString &porta);

// Log/Balanca/Balanca_<ddmmyyyy>.log under the application folder; the folder is created when missing.
QString ArquivoLogBalanca(const QDate &hoje);

// The read time-out of the settings screen's test: the text as milliseconds, 2000 when it is no number.
int TimeOutTesteBalanca(const QString &texto);

// The status the settings screen's test shows for a reading: "Leitura OK !" for a weight above 0, else the text
// of the last-weight code (overload, negative, unstable, time-out); any other code keeps the current status.
QString StatusTesteBalanca(core::Quantity peso, core::Quantity ultimoPeso, const QString &atual);

// The three texts of a scale test's reading, as both scale tests show them: the weight ("0,000"), the scale's
// answer as readable text and the reading's outcome (StatusTesteBalanca over the current one).
struct TextosTesteBalanca {
    QString peso, resposta, mensagem;
};
TextosTesteBalanca TextosLeituraBalanca(core::Quantity peso, const QByteArray &resposta, core::Quantity ultimoPeso,
                                        const QString &mensagemAtual);

// The read time-out of the table utilities' test: 1000 ms or less reads with 2000.
int TimeOutTesteUtilitarios(int timeOutMs);

// The reason shown for a last-weight code.
QString MotivoPesoBalanca(int codigo);

// One reading (activate, read with the time-out, deactivate), done on a worker thread while the screen keeps
// painting (the scale's OnLePeso, when set, is called there). An error of the reading shows "Erro ao obter o
// peso da balança! ..." with the error's text and gives 0. A weight not above 0 is looked for in the raw
// answer as grams; still none shows "Não foi possível obter o peso da balança. Detalhes:" with the reason and
// gives 0. A positive weight less the tare, when the tare is not 0 and does not exceed it.
core::Quantity LeituraPesoBalanca(platform::TDAZuBAL &bal, int timeOutMs, core::Quantity tara);

// A 13-character label beginning with the mask's prefix, split by the mask ("2CCCC0TTTTTTDV" when empty); the
// unit price is the sale price of the company's product whose reference is the decoded code. Nothing when
// the text is not such a label; a label the decoder refuses shows its message and throws core::Abort.
std::optional<platform::EtiquetaDesmembrada> DesmembraEtiquetaBalanca(core::Connection &c, int id_empresa, const QString &texto,
                                                                      const QString &mascara);

} // namespace settings_print
