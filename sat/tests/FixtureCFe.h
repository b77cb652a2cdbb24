#pragma once
// Sale fixtures and test-data helpers shared by the CF-e tests.
#include "sat/dznCFe.h"

#include <QByteArray>
#include <QString>

namespace sat::teste {

// Folder of the test data (VANTORA_TEST_DATA).
QString PastaDados();
QByteArray LerDados(const QString &nome);
// Compares with a golden file; with VANTORA_ATUALIZAR_GOLDEN set, (re)writes it first.
// Returns an empty text when equal, else a description of the first difference.
QString CompararGolden(const QString &nome, const QByteArray &obtido);
// Empty when the text is well-formed XML, else the parser's message.
QString ErroXml(const QByteArray &xml);

// The sale of the golden files: terminal data, issuer, a consumer with a punctuated CPF, a
// delivery address, a goods item taxed by ICMS, a fuel item, a service item with ISSQN, a subtotal
// discount, two payments, complementary information and a fiscal observation. The items' ICMS
// fields suit the regime given (CST 00/60 for the normal regime, CSOSN 102/500 for the Simples).
void PreencherVenda(dznCFe::TCFe &cfe, dfe::TdznRegTrib regime, core::Currency versaoDadosEnt);

} // namespace sat::teste
