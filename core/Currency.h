#pragma once
// Money and quantities live in platform/ (the report layer below the core uses them too); the core's
// names stay in use everywhere.
#include "platform/Currency.h"

namespace core {

using platform::Currency;
using platform::divRound;
using platform::parseScaled;
using platform::Quantity;
using platform::RoundMode;
using platform::scaledToString;
using platform::operator*;

} // namespace core
