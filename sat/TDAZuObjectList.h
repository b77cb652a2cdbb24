#pragma once
// The document models' owning object list (shared with the other fiscal documents).
#include "platform/TDAZuObjectList.h"

namespace sat {
using platform::EListError;
using platform::TDAZuObjectList;
} // namespace sat
