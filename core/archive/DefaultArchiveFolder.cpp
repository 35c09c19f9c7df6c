#include "archive/DefaultArchiveFolder.h"

#include "git/CanonicalURL.h"

#include <QFileInfo>

namespace vellumtide {

QString defaultArchiveFolder(const QString& in)
{
    const QString earlier = in + QStringLiteral("/VellumtideArchive");
    if (QFileInfo::exists(earlier)) return earlier;
    return in + QStringLiteral("/MossgateArchive");
}

QString archivedFolder(const QString& folder)
{
    return canonicalURL(folder);
}

} // namespace vellumtide
