#pragma once

#include <QString>

namespace vellumtide::Shell {

// Wraps `text` in single quotes for a POSIX shell command line; each single quote inside becomes '\''.
// Nothing else is escaped: inside single quotes the shell takes every other character literally.
QString quote(const QString& text);

} // namespace vellumtide::Shell
