#pragma once
// Money as the tests write it: M("12.50").
#include "platform/Currency.h"

#include <QString>

namespace testsupport {

inline platform::Currency M(const char *texto) { return platform::Currency::fromString(QString::fromLatin1(texto)); }

} // namespace testsupport
