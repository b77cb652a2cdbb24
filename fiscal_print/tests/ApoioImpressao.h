#pragma once
// Helpers of the printed-document tests: test data, golden files, fixture documents and errors.
#include "platform/Excecao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport { class LeitorEscPos; }
namespace sat::dznCFe { class TCFe; }
namespace sat::dznCFeCanc { class TCFeCanc; }

namespace fiscal_print::teste {

QString PastaDados();
QByteArray LerDados(const QString &nome);
// Compares with the golden file; with VANTORA_ATUALIZAR_GOLDEN set, (re)writes it first. Empty when
// equal, else a description of the first difference.
QString CompararGolden(const QString &nome, const QByteArray &obtido);
// Driver buffer entries as golden text: one entry per line, a line break inside an entry written "\n"
// and a backslash "\\".
QByteArray LinhasGolden(const QStringList &entradas);

// Fixture documents read by the CF-e readers from tests/data.
void CarregarCFe(sat::dznCFe::TCFe &cfe, const QString &arquivo);
void CarregarCFeCanc(sat::dznCFeCanc::TCFeCanc &canc, const QString &arquivo);

// The message of the exception f raises ("<nenhum erro>" when none).
QString MensagemDe(const std::function<void()> &f);

// The data of the first QR-code store command in ESC/POS bytes (GS ( k ... 49 80 48).
QByteArray DadosQRCodeEscPos(const QByteArray &bytes);

// What a printed stream must hold to, one line each (empty when nothing): bytes the reader does not know, lines,
// bar codes and QR codes wider than their area, text without its code page after a reset, an end other than the cut.
QStringList ProblemasDoFluxo(const testsupport::LeitorEscPos &leitor);

} // namespace fiscal_print::teste
