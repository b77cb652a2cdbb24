#pragma once
// Sending the NFC-e issued offline: the fiscal console's button and the cash-register closing call it with
// their own rows.
#include <QString>
#include <QVector>

#include <functional>

namespace fiscal {
struct LinhaNFCeContingencia {
    int id_venda = 0;
    QString chave_acesso;
    bool sat_cancelado = false;
    int status_envio_sefaz = 0;
};
// Sends the pending contingency NFC-e among the rows (status 3, not cancelled), writes the sending log and
// offers to open it when any failed; tentadas = rows tried; true when none failed.
bool EnviaNFCeContingencia(const QVector<LinhaNFCeContingencia> &linhas, int &tentadas);

// Opens a file with the desktop's program for it (tests replace it); the default restored by an empty function.
void setAbreArquivoNoDesktop(std::function<bool(const QString &caminho)> abre);
}
