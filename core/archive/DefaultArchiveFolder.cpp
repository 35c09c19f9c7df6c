#include "archive/DefaultArchiveFolder.h"

#include <QFileInfo>

namespace vellumtide {

QString defaultArchiveFolder(const QString& in)
{
    const QString earlier = in + QStringLiteral("/VellumtideArchive");
    if (QFileInfo::exists(earlier)) return earlier;
    return in + QStringLiteral("/MossgateArchive");
}

} // namespace vellumtide
