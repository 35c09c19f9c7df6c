/*
 * Swaps TMPDIR for the life of one object, keeping an unset variable apart from an empty one so
 * each returns as found.
 */
#include "support/TempFolderOn.h"

#include <QFile>

#include <cstdlib>

namespace vellumtide::test {

TempFolderOn::TempFolderOn(const QString& folder)
{
    if (const char* previous = std::getenv("TMPDIR")) m_previous = QByteArray(previous);
    qputenv("TMPDIR", QFile::encodeName(folder));
}

TempFolderOn::~TempFolderOn()
{
    if (m_previous)
        qputenv("TMPDIR", *m_previous);
    else
        qunsetenv("TMPDIR");
}

} // namespace vellumtide::test
