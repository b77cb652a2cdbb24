#pragma once
// The project's source folder by an absolute path, fixed at build time. Tests find the schemas, scripts and
// data files under it instead of through __FILE__, which a compiler cache may hand over as a relative path.
#include <QString>

namespace testsupport {

QString pastaFonte();

} // namespace testsupport
