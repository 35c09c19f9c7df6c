#pragma once

#include <QString>

namespace vellumtide {

// The archive folder inside `in` (a mounted volume or share): the earlier name "VellumtideArchive"
// when something already exists under it, else "MossgateArchive". Creates nothing.
QString defaultArchiveFolder(const QString& in);

} // namespace vellumtide
