#pragma once
// Money and quantities in the JSON answers of outside services: a number (through its decimal text, never kept
// as a double) or numeric text.
#include "platform/Currency.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace platform {

// A value as the answer wrote it: absent, null or blank is zero; empty when it does not read or does not fit
// (`mostrado` then gets it as written, a text in quotes, for the refusal).
std::optional<Currency> dinheiroJson(const QJsonValue &v, QString *mostrado = nullptr);
std::optional<Quantity> quantidadeJson(const QJsonValue &v, QString *mostrado = nullptr);

} // namespace platform
