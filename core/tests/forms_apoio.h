#pragma once
// Moved to testsupport/: the screen tests of every folder share it from there.
#include "testsupport/forms_apoio.h"
